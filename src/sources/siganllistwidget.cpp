#include "sources/siganllistwidget.h"

SiganlListWidget::SiganlListWidget(QWidget *parent)
    : QListWidget(parent)
{
}

void SiganlListWidget::mousePressEvent(QMouseEvent *event) { QListWidget::mousePressEvent(event); }
void SiganlListWidget::mouseMoveEvent(QMouseEvent *) {}
void SiganlListWidget::mouseReleaseEvent(QMouseEvent *event) { QListWidget::mouseReleaseEvent(event); }
