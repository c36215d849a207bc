#include "settings/settinglayout.h"

SettingLayout::SettingLayout(QWidget *parent) : StandInFrame(tr("设置"), parent)
{
    connect(this, &StandInFrame::closeRequested, this, &SettingLayout::signalExit);
}
