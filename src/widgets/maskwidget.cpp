/*
 * Lays a tinted shade over a top window, reusing the one in the caller's pointer until that window
 * changes.
 */
#include "widgets/maskwidget.h"

#include "core/globaldata.h"

#include <QPainter>

MaskWidget::MaskWidget(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
}

void MaskWidget::shadeWindowOf(QPointer<MaskWidget> &mask, QWidget *owner, bool show)
{
    if (!show) {
        if (mask)
            mask->hide();
        return;
    }
    QWidget *top = owner->window();
    // The pointer is null at first use, and again after a top window took its child shade with it,
    // as QPointer clears itself.
    if (!mask || mask->parentWidget() != top) {
        if (mask)
            mask->deleteLater();
        mask = new MaskWidget(top);
    }
    mask->setGeometry(0, 0, GlobalData::instance()->screenWidth(), GlobalData::instance()->screenHeight());
    // Raised on each show, since siblings added or raised in the meantime would lie above it.
    mask->raise();
    mask->show();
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
