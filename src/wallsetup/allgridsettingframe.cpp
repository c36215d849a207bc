#include "wallsetup/allgridsettingframe.h"

AllGridSettingFrame::AllGridSettingFrame(QWidget *parent) : QWidget(parent)
{
}
