/*
 * Paints an on/off switch and slides its knob. A press or setChecked changes m_checked and hands
 * over to startSlide, which works out the target and step and either starts the timer or puts the
 * knob there at once. Each tick UpdateValue moves m_knobX and asks for a repaint, and paintEvent
 * draws track, text and knob from the stored fields and the current size. The setters repaint only
 * when the value differs from the stored one.
 */
#include "widgets/myswitchbutton.h"

#include "base/colorcontrast.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// Stores value when it differs; true when it did.
template<typename T>
bool assign(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// A colour name taken only when it is not empty and names another colour.
bool assignColorName(QColor &member, const QString &name)
{
    // The empty check has to come first: QColor of an empty name is invalid, differs from a stored
    // valid colour and would overwrite it.
    return !name.isEmpty() && assign(member, QColor(name));
}

// The track's alpha while the switch is enabled: the surface shows through.
constexpr int kTrackAlpha = 140;

QColor trackColor(QColor track, bool enabled)
{
    // Replaces the colour's own alpha while enabled; a disabled switch keeps the alpha it was
    // given, 255 for the default colours.
    if (enabled)
        track.setAlpha(kTrackAlpha);
    return track;
}

// The opaque colour of over laid on the opaque under.
QColor laidOn(const QColor &over, const QColor &under)
{
    const double a = over.alphaF();
    // With alpha 140, a is about 0.549, so the default on track's red of 21 over white gives 21 *
    // 0.549 + 255 * 0.451, rounded to 127.
    const auto mix = [a](int top, int bottom) { return qRound(top * a + bottom * (1 - a)); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

} // namespace

MySwitchButton::MySwitchButton(QWidget *parent)
    : QWidget(parent), m_textOn(tr("on")), m_textOff(tr("off")), m_timer(new QTimer(this))
{
    m_timer->setInterval(30);
    connect(m_timer, SIGNAL(timeout()), this, SLOT(UpdateValue()));
}

bool MySwitchButton::isSliding() const
{
    return m_timer->isActive();
}

void MySwitchButton::setSpace(int space)
{
    if (assign(m_space, space))
        update();
}

void MySwitchButton::setRadius(int radius)
{
    if (assign(m_radius, radius))
        update();
}

void MySwitchButton::setShowText(bool show)
{
    if (assign(m_showText, show))
        update();
}

void MySwitchButton::setShowCircle(bool show)
{
    if (assign(m_showCircle, show))
        update();
}

void MySwitchButton::setAnimation(bool ok)
{
    if (assign(m_animation, ok))
        update();
}

void MySwitchButton::setBgColorOn(const QColor &color)
{
    if (assign(m_bgColorOn, color))
        update();
}

void MySwitchButton::setBgColorOff(const QColor &color)
{
    if (assign(m_bgColorOff, color))
        update();
}

void MySwitchButton::setSliderColorOn(const QColor &color)
{
    if (assign(m_sliderColorOn, color))
        update();
}

void MySwitchButton::setSliderColorOff(const QColor &color)
{
    if (assign(m_sliderColorOff, color))
        update();
}

void MySwitchButton::setTextOnColor(const QColor &color)
{
    if (assign(m_textOnColor, color))
        update();
}

void MySwitchButton::setTextOffColor(const QColor &color)
{
    if (assign(m_textOffColor, color))
        update();
}

void MySwitchButton::setTextOn(const QString &text)
{
    if (assign(m_textOn, text))
        update();
}

void MySwitchButton::setTextOff(const QString &text)
{
    if (assign(m_textOff, text))
        update();
}

void MySwitchButton::setSurfaceColor(const QColor &color)
{
    if (assign(m_surface, color))
        update();
}

QColor MySwitchButton::shownTextColor(bool checked) const
{
    const QColor named = checked ? m_textOnColor : m_textOffColor;
    if (!m_surface.isValid())
        return named;
    QColor under = m_surface;
    under.setAlpha(255);
    const QColor shown = laidOn(trackColor(checked ? m_bgColorOn : m_bgColorOff, isEnabled()), under);
    // The text colour may be translucent as well, so it is laid on the track before the contrast
    // is measured.
    if (contrastRatio(laidOn(named, shown), shown) >= kReadableTextRatio)
        return named;
    return readableBlackOrWhite(shown);
}

void MySwitchButton::setSwitchStyle(const QString &trackOn, const QString &trackOff, const QString &knobOn,
                                    const QString &knobOff, const QString &textColorOn,
                                    const QString &textColorOff, const QString &textOn, const QString &textOff)
{
    bool changed = assignColorName(m_bgColorOn, trackOn);
    // |= and not ||: a short circuit would skip every assignment after the first change.
    changed |= assignColorName(m_bgColorOff, trackOff);
    changed |= assignColorName(m_sliderColorOn, knobOn);
    changed |= assignColorName(m_sliderColorOff, knobOff);
    changed |= assignColorName(m_textOnColor, textColorOn);
    changed |= assignColorName(m_textOffColor, textColorOff);
    changed |= assign(m_textOn, textOn);
    changed |= assign(m_textOff, textOff);
    if (changed)
        update();
}

void MySwitchButton::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    startSlide();
}

void MySwitchButton::mousePressEvent(QMouseEvent *)
{
    m_checked = !m_checked;
    // Sent after the flip, so a slot reading isChecked sees the new state, and before the slide,
    // so if a slot calls setChecked back, startSlide below works from that state.
    emit statusChanged(m_checked);
    startSlide();
}

void MySwitchButton::startSlide()
{
    // At least one pixel per tick: a switch narrower than 10 pixels would otherwise
    // never reach its target and keep the timer running.
    m_step = qMax(1, width() / 10);
    // The travel is the width less the height: at 60 by 30 the target is 30 and the step 6.
    m_knobTargetX = m_checked ? width() - height() : 0;
    if (m_animation) {
        m_timer->start();
    } else {
        m_knobX = m_knobTargetX;
        update();
    }
}

void MySwitchButton::UpdateValue()
{
    // A step may pass the target: at 64 by 30 the step is 6 and the target 34, so the knob goes to
    // 30, then 36, and the next tick puts it on 34 and stops the timer.
    if (m_checked && m_knobX < m_knobTargetX) {
        m_knobX += m_step;
    } else if (!m_checked && m_knobX > m_knobTargetX) {
        m_knobX -= m_step;
    } else {
        m_knobX = m_knobTargetX;
        m_timer->stop();
    }
    update();
}

void MySwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int w = width();
    const int h = height();

    painter.save();
    painter.setPen(Qt::NoPen);
    const QColor track = trackColor(m_checked ? m_bgColorOn : m_bgColorOff, isEnabled());
    const int d = qMin(w, h);
    // One path for the whole track, so the translucent colour is laid on once.
    QPainterPath left;
    left.addEllipse(0, 0, d, d);
    QPainterPath right;
    right.addEllipse(w - d, 0, d, d);
    QPainterPath middle;
    middle.addRect(d / 2, 0, w - d, h);
    painter.fillPath(left.united(right).united(middle), track);

    // The width kept from the text for the knob, 5 px under the knob's diameter: at 60 by 30 with
    // a space of 2, t is 21, and the text is centred in x 0 to 39 when on, 21 to 60 when off.
    const int t = qMin(w, h) - 2 * m_space - 5;
    if (m_checked) {
        painter.setPen(shownTextColor(true));
        painter.drawText(QRect(0, 0, w - t, h), Qt::AlignCenter, m_textOn);
    } else {
        painter.setPen(shownTextColor(false));
        painter.drawText(QRect(t, 0, w - t, h), Qt::AlignCenter, m_textOff);
    }
    painter.restore();

    painter.save();
    painter.setPen(Qt::NoPen);
    // Drawn last: the text changes sides as soon as the state flips, and the sliding knob passes
    // over it.
    painter.setBrush(m_checked ? m_sliderColorOn : m_sliderColorOff);
    const int k = qMin(w, h) - 2 * m_space;
    painter.drawEllipse(m_space + m_knobX, m_space, k, k);
    painter.restore();
}
