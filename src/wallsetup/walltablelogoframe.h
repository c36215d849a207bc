#pragma once

#include "base/calllog.h"
#include "widgets/standinframe.h"

#include <QString>

// The corner-logo pop-up. For now a titled stand-in that records what the page asks of it.
class WallTableLogoFrame : public StandInFrame
{
    Q_OBJECT
public:
    explicit WallTableLogoFrame(QWidget *parent = nullptr);

    void setWallInfo(int wallType, int wallID, QString text);

    CallLog log;

signals:
    void signalExit();
};
