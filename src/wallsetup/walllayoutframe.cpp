#include "wallsetup/walllayoutframe.h"

WallLayoutFrame::WallLayoutFrame(QWidget *parent) : QWidget(parent)
{
}

void WallLayoutFrame::setWallInfo(int wallType, int wallID, QString text)
{
    log.add("setWallInfo", wallType, wallID, text);
}
