#include "settings/settinglayout.h"

SettingLayout::SettingLayout(QWidget *parent) : QWidget(parent)
{
}
