#include "wallsetup/newwallosdframe.h"

NewWallOsdFrame::NewWallOsdFrame(QWidget *parent) : StandInFrame(tr("字幕"), parent)
{
    connect(this, &StandInFrame::closeRequested, this, &NewWallOsdFrame::signalExit);
}

void NewWallOsdFrame::setWallInfo(int wallType, int wallID, QString text)
{
    log.add("setWallInfo", wallType, wallID, text);
}
