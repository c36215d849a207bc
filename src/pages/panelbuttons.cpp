#include "pages/panelbuttons.h"

PtzButton::PtzButton(QWidget *parent)
    : MyQButton(parent)
{
}
