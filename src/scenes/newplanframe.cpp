#include "scenes/newplanframe.h"

NewPlanFrame::NewPlanFrame(QWidget *parent) : QWidget(parent)
{
}

void NewPlanFrame::setWall(int wallType, int wallID)
{
    log.add("setWall", wallType, wallID);
}
