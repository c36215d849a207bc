#pragma once

#include "base/calllog.h"
#include "db/matrixtable.h"
#include "db/sourceinfo.h"
#include "db/windowinfo.h"
#include "wall/wallwidget.h"

#include <QString>

// The matrix page of the wall stack: the outputs of one matrix, page by page. For now a
// stand-in that keeps its record and the colour the page gives it.
class Matrix : public WallWidget
{
    Q_OBJECT
public:
    explicit Matrix(QWidget *parent = nullptr);

    // Stores the matrix record; the page sets the colour first.
    void setMatrixInfo(MatrixInfo info);

    // The page's "VirWall" "normalColor".
    QString color = QStringLiteral("#ffffff");
    MatrixInfo matrixInfo;

    // What the page stack reads of the current output. Until the outputs are laid out
    // these answer the values below, which start as "no output is current".
    void getAudioData(AudioStateInfo *out) override;
    int getAudioMode() const override;
    QString getCurrentNodeIp() const override;
    int getCurrentNodeModel() const override;
    void getSelectedSourceInfo(SourceInfo *out) override;

    // The matrix's own audio row, given when no output is current.
    AudioStateInfo audioData;
    int audioMode = 0;
    QString currentNodeIp;
    int currentNodeModel = 0;
    // The source of the selected window; only given while hasSelectedSource is set.
    SourceInfo selectedSource;
    bool hasSelectedSource = false;

    CallLog log;
};
