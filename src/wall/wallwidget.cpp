#include "wall/wallwidget.h"

WallWidget::WallWidget(QWidget *parent) : QWidget(parent)
{
}

void WallWidget::getAudioData(AudioStateInfo *)
{
}

int WallWidget::getAudioMode() const
{
    return 0;
}

QString WallWidget::getCurrentNodeIp() const
{
    return QString();
}

int WallWidget::getCurrentNodeModel() const
{
    return 0;
}

void WallWidget::getSelectedSourceInfo(SourceInfo *)
{
}
