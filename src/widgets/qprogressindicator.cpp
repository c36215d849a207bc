/*
 * Paints a wheel of capsules and turns it with a timer. Starting creates the timer, each tick
 * advances the angle and asks for a repaint, and painting reads the angle, colour and timer state.
 * The timer id doubles as the running flag, so stopping sets it back to -1.
 */
#include "widgets/qprogressindicator.h"

#include <QPainter>
#include <QTimerEvent>

QProgressIndicator::QProgressIndicator(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize QProgressIndicator::sizeHint() const
{
    return QSize(80, 80);
}

int QProgressIndicator::heightForWidth(int w) const
{
    return w;
}

void QProgressIndicator::startAnimation()
{
    m_angle = 0;
    // A wheel already running keeps its timer and only goes back to angle 0.
    if (m_timerId == -1)
        m_timerId = startTimer(m_delay, Qt::CoarseTimer);
}

void QProgressIndicator::stopAnimation()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
    update();
}

void QProgressIndicator::setAnimationDelay(int delay)
{
    m_delay = delay;
    if (m_timerId != -1) {
        // A running timer keeps its interval, so a new delay needs a new timer.
        killTimer(m_timerId);
        m_timerId = startTimer(m_delay, Qt::CoarseTimer);
    }
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    m_displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(QColor color)
{
    m_color = color;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    m_angle = (m_angle + 30) % 360;
    update();
}

QProgressIndicator::Capsule QProgressIndicator::capsuleFor(int side)
{
    Capsule c;
    // For side 80, outer is int(39.5) = 39, height 39 - int(12.64) = 27, width int(27 * 0.23) = 6
    // and radius 3.
    c.outer = int((side - 1) * 0.5);
    c.height = c.outer - int((side - 1) * 0.5 * 0.32);
    c.width = int(side > 32 ? c.height * 0.23 : c.height * 0.35);
    c.radius = c.width / 2;
    return c;
}

void QProgressIndicator::paintEvent(QPaintEvent *)
{
    if (!isAnimated() && !m_displayedWhenStopped)
        return;
    const Capsule c = capsuleFor(qMin(width(), height()));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre = rect().center();
    for (int i = 0; i < 12; ++i) {
        QColor colour = m_color;
        // Capsule 0 is opaque at m_angle; each next one sits 30 degrees behind it and a twelfth
        // fainter.
        colour.setAlphaF(1.0 - i / 12.0);
        p.setBrush(colour);
        p.save();
        p.translate(centre);
        p.rotate(m_angle - 30 * i);
        p.drawRoundedRect(QRectF(int(-c.width * 0.5), -c.outer, c.width, c.height), c.radius, c.radius);
        p.restore();
    }
}
