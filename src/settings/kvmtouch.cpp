// KvmPreviewWidget: touch gestures (tap, double tap, long press as a right click, two-finger wheel).
#include "settings/kvmpreviewwidget.h"

#include "settings/kvmcontrolform.h"

#include <QDebug>
#include <QTimer>

// Translates touch sequences into the same pointer datagrams the mouse produces. One finger
// presses left at once and drags, two fingers moving the same way scroll, and lifting releases all
// buttons. m_taps counts one-finger starts until the double tap timer or a two-finger gesture
// resets it, while the long press timer adds a right click. Touches that begin on the title bar
// are left to the default handling until they end. Points and distances are in encoder picture
// coordinates, after mapToSource.
bool KvmPreviewWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
        // Has to run before the return below, as it decides m_onTitleBar for the whole sequence.
        touchBegin(static_cast<QTouchEvent *>(event));
        // A touch on the title bar is the bar's: the default handling lets it have it.
        return m_onTitleBar ? QWidget::event(event) : true;
    case QEvent::TouchUpdate: {
        if (m_onTitleBar)
            return QWidget::event(event);
        const QList<QTouchEvent::TouchPoint> points = static_cast<QTouchEvent *>(event)->touchPoints();
        if (points.size() == 1)
            oneFingerMove(points.first());
        else if (points.size() > 1)
            twoFingerMove(points);
        event->accept();
        return true;
    }
    case QEvent::TouchEnd:
    // A cancelled touch is ended like a lifted one, or the remote button would stay pressed.
    case QEvent::TouchCancel:
        if (m_onTitleBar) {
            m_onTitleBar = false;
            return QWidget::event(event);
        }
        touchEnd(static_cast<QTouchEvent *>(event));
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

void KvmPreviewWidget::touchBegin(QTouchEvent *event)
{
    m_touching = true;
    m_onTitleBar = false;
    event->accept();
    const QList<QTouchEvent::TouchPoint> points = event->touchPoints();
    if (points.isEmpty())
        return;
    const QPointF first = points.first().pos();
    const QRect bar = m_control->geometry();
    // The comparisons are strict, so the bar's edge pixels do not count: at x = 203 with width
    // 400, right() is 602 and x must lie between the two.
    if (first.x() > bar.left() && first.x() < bar.right() && first.y() > bar.top() && first.y() < bar.bottom()) {
        m_onTitleBar = true;
        // The rest of this touch may never come here; it must not hold the mouse off.
        m_touching = false;
        return;
    }
    if (points.size() == 1)
        oneFingerStart(points.first());
    else
        twoFingerStart(points);
}

// The first tap presses immediately and starts both timers. A second one within doubleTapMs only
// shortens the wait to secondTapMs and leaves the press to onTimerOut; a further tap before that
// fires presses directly.
void KvmPreviewWidget::oneFingerStart(const QTouchEvent::TouchPoint &point)
{
    m_left = 1;
    m_right = 0;
    m_middle = 0;
    mapToSource(point.pos(), &m_last);
    qDebug() << "TouchStart m_nClickedTimes" << m_taps;
    ++m_taps;
    if (m_taps == 1) {
        m_firstTap = m_last;
        m_doubleTapTimer->start(m_timing.doubleTapMs);
        m_longPressTimer->start(m_timing.longPressMs);
        sendAt(m_last, 1, 0);
    } else if (m_taps == 2) {
        // The press of a double tap goes out shortly, at the first tap's point.
        m_doubleTapTimer->start(m_timing.secondTapMs);
        m_longPressTimer->stop();
    } else {
        m_longPressTimer->stop();
        sendAt(m_last, 1, 0);
    }
}

void KvmPreviewWidget::oneFingerMove(const QTouchEvent::TouchPoint &point)
{
    mapToSource(point.pos(), &m_last);
    // 64-bit differences keep the squares from overflowing. The limit of 400 is 20 pixels squared:
    // a move of (12, 16) gives 144 + 256 = 400 and ends the long press.
    const qint64 dx = m_last.x() - m_firstTap.x();
    const qint64 dy = m_last.y() - m_firstTap.y();
    const qint64 d2 = dx * dx + dy * dy;
    qDebug() << "TouchUpdate " << d2 << m_last << m_firstTap;
    // A finger that travelled is no long press.
    if (d2 >= 400)
        m_longPressTimer->stop();
    sendAt(m_last, buttons(), 0);
}

void KvmPreviewWidget::twoFingerStart(const QList<QTouchEvent::TouchPoint> &points)
{
    qDebug() << "TouchUpdate two";
    m_longPressTimer->stop();
    m_doubleTapTimer->stop();
    m_taps = 0;
    mapToSource(points.first().pos(), &m_last);
    m_firstTap = m_last;
    mapToSource(points.last().pos(), &m_secondFinger);
    // Sent without buttons, this only moves the remote pointer to the first finger, where the
    // scrolling then acts.
    sendAt(m_last, 0, 0);
}

void KvmPreviewWidget::twoFingerMove(const QList<QTouchEvent::TouchPoint> &points)
{
    qDebug() << "TouchUpdate";
    m_doubleTapTimer->stop();
    m_taps = 0;
    // Starting from the old points makes a finger count as unmoved if its mapping writes nothing.
    QPoint first = m_last;
    QPoint second = m_secondFinger;
    mapToSource(points.first().pos(), &first);
    mapToSource(points.last().pos(), &second);
    const int dy1 = first.y() - m_last.y();
    const int dy2 = second.y() - m_secondFinger.y();
    m_last = first;
    m_secondFinger = second;
    // Both fingers one way scroll; apart or together they do nothing.
    if ((dy1 > 0 && dy2 > 0) || (dy1 < 0 && dy2 < 0))
        sendAt(first, 0, (dy1 + dy2) / 2);
}

void KvmPreviewWidget::touchEnd(QTouchEvent *event)
{
    m_touching = false;
    qDebug() << "TouchEnd";
    // The double tap timer is left running, so a tap soon after this lift still counts as the
    // second.
    m_longPressTimer->stop();
    m_left = 0;
    m_right = 0;
    m_middle = 0;
    const QList<QTouchEvent::TouchPoint> points = event->touchPoints();
    if (!points.isEmpty())
        mapToSource(points.first().pos(), &m_last);
    sendAt(m_last, 0, 0);
}

// With one tap counted, the time for a second has run out and only the count is reset. With two,
// the press repeats the first tap's point, so a slightly shifted finger still hits the same spot.
void KvmPreviewWidget::onTimerOut()
{
    m_doubleTapTimer->stop();
    if (m_taps == 2) {
        m_left = 1;
        m_right = 0;
        m_middle = 0;
        sendAt(m_firstTap, 1, 0);
    }
    m_taps = 0;
}

void KvmPreviewWidget::onRightTimerOut()
{
    m_longPressTimer->stop();
    // m_left is 1 only while the finger is down. Byte 2 presses right without the left bit, and 0
    // releases it.
    if (m_left == 1) {
        sendAt(m_last, 2, 0);
        sendAt(m_last, 0, 0);
    }
}
