#include "wallsetup/newwallosdframe.h"

NewWallOsdFrame::NewWallOsdFrame(QWidget *parent) : QWidget(parent)
{
}

void NewWallOsdFrame::setWallInfo(int wallType, int wallID, QString text)
{
    log.add("setWallInfo", wallType, wallID, text);
}
