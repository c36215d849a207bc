#include "widgets/maskwidget.h"

#include <QPainter>

MaskWidget::MaskWidget(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
}

void MaskWidget::setBgColor(QColor bgColor)
{
    m_bgColor = bgColor;
}

void MaskWidget::setOpacity(double opacity)
{
    setWindowOpacity(opacity);
}

void MaskWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_bgColor);
}

// Accepted, so the window below never sees them.
void MaskWidget::mouseReleaseEvent(QMouseEvent *) {}

void MaskWidget::mouseMoveEvent(QMouseEvent *) {}
