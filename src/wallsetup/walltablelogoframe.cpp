#include "wallsetup/walltablelogoframe.h"

WallTableLogoFrame::WallTableLogoFrame(QWidget *parent) : StandInFrame(tr("标注"), parent)
{
    connect(this, &StandInFrame::closeRequested, this, &WallTableLogoFrame::signalExit);
}

void WallTableLogoFrame::setWallInfo(int wallType, int wallID, QString text)
{
    log.add("setWallInfo", wallType, wallID, text);
}
