#include "scenes/newsceneframe.h"

NewSceneFrame::NewSceneFrame(QWidget *parent) : StandInFrame(tr("保存场景"), parent)
{
    connect(this, &StandInFrame::closeRequested, this, &NewSceneFrame::signalExit);
}

void NewSceneFrame::setWall(int wallType, int wallID)
{
    log.add("setWall", wallType, wallID);
}
