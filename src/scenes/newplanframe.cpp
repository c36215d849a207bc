#include "scenes/newplanframe.h"

NewPlanFrame::NewPlanFrame(QWidget *parent) : StandInFrame(tr("预案"), parent)
{
    connect(this, &StandInFrame::closeRequested, this, &NewPlanFrame::signalExit);
}

void NewPlanFrame::setWall(int wallType, int wallID)
{
    log.add("setWall", wallType, wallID);
}
