/*
 * Draws a slider from pictures and turns mouse positions into values, for four orientations:
 * values grow rightward in 0, downward in 1, leftward in 2 and upward in 3. updateParts derives
 * the rectangles from the size, margins, thumb sizes and value, and a press and a paint both run
 * it before using them. A press in m_pressRect starts a drag, and each move then goes through
 * moveThumbTo and valueAt to setValue, which clamps, signals and repaints.
 */
#include "widgets/pixmapslider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>

#include <cstdlib>

PixmapSlider::PixmapSlider(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // Application-wide: the pages' pictures are not kept in the pixmap cache.
    QPixmapCache::setCacheLimit(1);
}

void PixmapSlider::setValue(int value, bool notify)
{
    // Clamped before the comparison: with 0 to 100, asking for 150 while at 100 neither signals
    // nor repaints. If the limits cross, the minimum wins.
    value = qMax(minimum, qMin(maximum, value));
    if (value == m_value)
        return;
    m_value = value;
    if (notify)
        emit valueChanged(value);
    update();
}

int PixmapSlider::span() const
{
    return horizontal() ? m_grooveRect.width() - thumbWidth : m_grooveRect.height() - thumbHeight;
}

// An empty range or a thumb as large as the groove has no travel: every value sits at
// the groove start and every pointer position means the minimum.
int PixmapSlider::thumbPosition(int value) const
{
    const int range = maximum - minimum;
    const int travel = span();
    if (range == 0 || travel <= 0)
        return 0;
    return static_cast<int>(double(value - minimum) / double(range) * travel);
}

// The reverse of thumbPosition, for a p where the thumb's middle should be. With a groove of 200
// from 0, a thumb of 20 and values 0 to 100, the travel is 180: p 55 in orientation 0 gives d 45
// and so 25, and in orientation 2 p 145 gives the same.
int PixmapSlider::valueAt(int p) const
{
    const int range = maximum - minimum;
    const int travel = span();
    if (range == 0 || travel <= 0)
        return minimum;
    const QRect &g = m_grooveRect;
    int d = 0;
    switch (orientation) {
    case 0: d = p - thumbWidth / 2 - g.left(); break;
    case 1: d = p - thumbHeight / 2 - g.top(); break;
    case 2: d = g.left() + g.width() - thumbWidth / 2 - p; break;
    case 3: d = g.top() + g.height() - thumbHeight / 2 - p; break;
    default: return m_value;
    }
    return static_cast<int>(double(range) * (double(d) / travel) + minimum);
}

// Keeps the thumb's middle inside the groove, 10 to 190 for a groove of 200 and a thumb of 20, so
// that valueAt stays within the travel. Notifies, since the move comes from the user.
void PixmapSlider::moveThumbTo(int p)
{
    const QRect &g = m_grooveRect;
    const int low = horizontal() ? g.left() + thumbWidth / 2 : g.top() + thumbHeight / 2;
    const int high = horizontal() ? g.left() + g.width() - thumbWidth / 2 : g.top() + g.height() - thumbHeight / 2;
    // Not qBound: with no travel the bounds cross, and the low end wins.
    p = qMax(low, qMin(high, p));
    setValue(valueAt(p), true);
}

void PixmapSlider::updateParts()
{
    const int l = grooveMarginLeft;
    const int t = grooveMarginTop;
    const int gw = width() - grooveMarginRight - l;
    const int gh = height() - grooveMarginBottom - t;
    const int tw = thumbWidth;
    const int th = thumbHeight;
    const int pw = thumbPressWidth;
    const int ph = thumbPressHeight;
    m_grooveRect = QRect(l, t, gw, gh);
    // Needs m_grooveRect set just above, since the travel is computed from it.
    const int off = thumbPosition(m_value);
    switch (orientation) {
    case 0:
        m_fillRect = QRect(l, t, off, gh);
        // Shares the thumb's middle: with l 0, off 45, a thumb of 20 and a press width of 30, it
        // starts at 40 and the thumb at 45, both centred on 55. It serves for hit testing and is
        // not drawn.
        m_pressRect = QRect(l + off + tw / 2 - pw / 2, t + gh / 2 - ph / 2, pw, ph);
        m_thumbRect = QRect(l + off, t + gh / 2 - th / 2, tw, th);
        break;
    case 1:
        m_fillRect = QRect(l, t, gw, off);
        m_pressRect = QRect(l + gw / 2 - pw / 2, t + off + th / 2 - ph / 2, pw, ph);
        m_thumbRect = QRect(l + gw / 2 - tw / 2, t + off, tw, th);
        break;
    case 2:
        m_fillRect = QRect(l - 1 + gw - off, t, off, gh);
        m_pressRect = QRect(l + gw - off - tw / 2 - pw / 2, t + gh / 2 - th / 2, pw, ph);
        // Mirrored: off counts from the right end, so at 45 in a groove of 200 from 0, a thumb of
        // 20 starts at 135.
        m_thumbRect = QRect(l + gw - off - tw, t + gh / 2 - th / 2, tw, th);
        break;
    case 3:
        m_fillRect = QRect(l, t - 1 + gh - off, gw, off);
        m_pressRect = QRect(l + gw / 2 - tw / 2, t + gh - off - th / 2 - ph / 2, pw, ph);
        m_thumbRect = QRect(l + gw / 2 - tw / 2, t + gh - off - th, tw, th);
        break;
    default:
        break;
    }
}

void PixmapSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        updateParts();
        m_pressed = true;
        // Decided before any jump, so a press elsewhere on the groove can move the thumb but
        // starts no drag.
        m_grabbed = m_pressRect.contains(event->pos());
        bool jump = false;
        if (orientation >= 0 && orientation <= 3) {
            const int p = horizontal() ? event->pos().x() : event->pos().y();
            const int start = horizontal() ? m_grooveRect.left() : m_grooveRect.top();
            const int half = horizontal() ? thumbWidth / 2 : thumbHeight / 2;
            const int edge = start + thumbPosition(m_value);
            if (std::abs(p - edge) > half) {
                m_grabOffset = 0;
                // Orientations 2 and 3 do not move on a press away from the thumb.
                jump = orientation == 0 || orientation == 1;
            } else {
                m_grabOffset = p - edge;
            }
            if (jump)
                moveThumbTo(p - m_grabOffset);
        }
        // Selects the active thumb picture until focusOutEvent clears it, which is why the slider
        // takes the focus here.
        m_active = true;
        setFocus();
        emit sliderClicked();
    }
    QWidget::mousePressEvent(event);
}

void PixmapSlider::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking delivers moves with no button down too, so only a grabbed thumb follows.
    if (m_grabbed && orientation >= 0 && orientation <= 3)
        moveThumbTo((horizontal() ? event->pos().x() : event->pos().y()) - m_grabOffset);
    QWidget::mouseMoveEvent(event);
}

void PixmapSlider::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    m_grabbed = false;
    onReleased();
    QWidget::mouseReleaseEvent(event);
}

void PixmapSlider::focusOutEvent(QFocusEvent *event)
{
    m_active = false;
    update();
    QWidget::focusOutEvent(event);
}

void PixmapSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    updateParts();
    const QSize groove = m_grooveRect.size();
    painter.drawPixmap(m_grooveRect.topLeft(), m_grooveCopy.at(m_normalGroove.at(groove), groove));
    // The fill is the filled groove squeezed into the part the value reaches.
    painter.drawPixmap(m_fillRect.topLeft(), m_fillCopy.at(m_activeGroove.at(groove), m_fillRect.size()));
    const QPixmap &thumb = (m_active ? m_activeThumb : m_normalThumb).at(m_thumbRect.size());
    painter.drawPixmap(m_thumbRect.topLeft(), m_thumbCopy.at(thumb, m_thumbRect.size()));
}

void PixmapSlider::setPictures(const QString &normalGroove, const QString &activeGroove, const QString &normalThumb,
                               const QString &activeThumb)
{
    m_normalGroove.setPath(normalGroove);
    m_activeGroove.setPath(activeGroove);
    m_normalThumb.setPath(normalThumb);
    m_activeThumb.setPath(activeThumb);
    update();
}

void PixmapSlider::preparePictures()
{
    // The picture sizes come from the rectangles, so these are computed first. The pictures are
    // asked for at the sizes paintEvent uses and the results dropped, so call this after
    // setPictures and once the slider has its size.
    updateParts();
    m_normalGroove.at(m_grooveRect.size());
    m_activeGroove.at(m_grooveRect.size());
    m_normalThumb.at(m_thumbRect.size());
    m_activeThumb.at(m_thumbRect.size());
}
