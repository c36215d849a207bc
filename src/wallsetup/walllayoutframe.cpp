#include "wallsetup/walllayoutframe.h"

WallLayoutFrame::WallLayoutFrame(QWidget *parent) : StandInFrame(tr("背景图"), parent)
{
    connect(this, &StandInFrame::closeRequested, this, &WallLayoutFrame::signalExit);
}

void WallLayoutFrame::setWallInfo(int wallType, int wallID, QString text)
{
    log.add("setWallInfo", wallType, wallID, text);
}
