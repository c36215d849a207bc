#include "wallsetup/allgridsettingframe.h"

AllGridSettingFrame::AllGridSettingFrame(QWidget *parent) : StandInFrame(tr("分屏模式"), parent)
{
    connect(this, &StandInFrame::closeRequested, this, &AllGridSettingFrame::signalExit);
}
