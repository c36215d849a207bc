#pragma once

#include "base/calllog.h"
#include "db/matrixtable.h"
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

    CallLog log;
};
