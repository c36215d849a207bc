#include "wallsetup/walltablelogoframe.h"

WallTableLogoFrame::WallTableLogoFrame(QWidget *parent) : QWidget(parent)
{
}

void WallTableLogoFrame::setWallInfo(int wallType, int wallID, QString text)
{
    log.add("setWallInfo", wallType, wallID, text);
}
