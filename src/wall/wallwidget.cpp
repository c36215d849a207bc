#include "wall/wallwidget.h"

WallWidget::WallWidget(QWidget *parent) : QWidget(parent)
{
}
