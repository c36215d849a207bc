#pragma once

#include "base/calllog.h"
#include "widgets/standinframe.h"

#include <QString>

// The wall subtitle pop-up. For now a titled stand-in that records what the page asks of it.
class NewWallOsdFrame : public StandInFrame
{
    Q_OBJECT
public:
    explicit NewWallOsdFrame(QWidget *parent = nullptr);

    void setWallInfo(int wallType, int wallID, QString text);

    CallLog log;

signals:
    void signalExit();
};
