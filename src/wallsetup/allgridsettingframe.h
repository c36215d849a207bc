#pragma once

#include "base/calllog.h"
#include "db/gridsettingdata.h"
#include "widgets/standinframe.h"

#include <QRect>
#include <QVector>

// The split-mode pop-up. For now a titled stand-in; it offers no split modes yet.
class AllGridSettingFrame : public StandInFrame
{
    Q_OBJECT
public:
    explicit AllGridSettingFrame(QWidget *parent = nullptr);

    CallLog log;

signals:
    // The operator picked or entered a split mode.
    void signalGridModeSetting(GridSettingData gridSettingData, QVector<QRect> &vecRect, QVector<MarkInfo> &vecMark);
    void signalExit();
};
