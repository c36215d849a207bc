/*
 * Keeps a normal and a pressed set of colours, text and picture, plus a current set that
 * paintEvent draws. Press, release and selection copy one of the two sets into the current one
 * through showLook, while the picture is chosen by a flag at paint time. The press look depends on
 * two connections from the button's own signals, which must stay in step with m_pressEnable.
 */
#include "widgets/myqbutton.h"

#include "core/globaldata.h"
#include "widgets/styledpaint.h"

#include <QEvent>
#include <QPainter>

MyQButton::MyQButton(QWidget *parent)
    : QPushButton(parent), m_fontSize(GlobalData::instance()->getDefaultFontSize())
{
    setStyleSheet(QString());
    setObjectName(QStringLiteral("MyQButton"));
    // Matches m_pressEnable's initial 1; setPressEnable returns early on an equal value, so flag
    // and connections have to agree from the start.
    connectPressLook(true);
}

MyQButton::~MyQButton()
{
    if (m_pressEnable)
        connectPressLook(false);
}

void MyQButton::connectPressLook(bool on)
{
    if (on) {
        // Unique: setPressEnable with another non-zero value must not press twice.
        connect(this, SIGNAL(pressed()), this, SLOT(onPress()), Qt::UniqueConnection);
        connect(this, SIGNAL(released()), this, SLOT(onRelease()), Qt::UniqueConnection);
    } else {
        // Only the button's own two connections are cut; other receivers of pressed() and
        // released() still hear them.
        disconnect(this, SIGNAL(pressed()), this, SLOT(onPress()));
        disconnect(this, SIGNAL(released()), this, SLOT(onRelease()));
    }
}

void MyQButton::setTextStyle(const QString &text, int fontSize, int bold, const QString &textColor,
                             const QString &pressedTextColor)
{
    m_normalTextColor = textColor;
    m_pressedTextColor = pressedTextColor;
    m_fontSize = fontSize > 0 ? fontSize : GlobalData::instance()->getDefaultFontSize();
    // The normal values become current at once, even on a button that is selected. m_selected
    // keeps its value, so onSelect(true) changes nothing there until onSelect(false) has run.
    m_textColor = textColor;
    m_normalText = text;
    m_pressText = text;
    m_text = text;
    m_bold = bold;
}

void MyQButton::setBkStyle(const QString &bgColor, const QString &pressedBgColor, const QString &imagePath,
                           const QString &pressedImagePath, int)
{
    m_normalBackground = bgColor;
    m_pressedBackground = pressedBgColor;
    m_background = bgColor;
    m_normalLook.setPath(imagePath);
    m_pressedLook.setPath(pressedImagePath);
    m_pressedPictureShown = false;
}

void MyQButton::setPressText(const QString &text)
{
    m_pressText = text;
}

void MyQButton::setDirection(int direction)
{
    m_vertical = direction > 0 ? 1 : 0;
}

void MyQButton::setGroupId(int id)
{
    m_groupId = id;
    // One way only: going back to 0 does not restore the press look, which takes a call to
    // setPressEnable.
    if (id > 0 && m_pressEnable) {
        m_pressEnable = 0;
        connectPressLook(false);
    }
}

void MyQButton::setSelfLocking(int value)
{
    m_selfLocking = value;
    if (value > 0 && m_pressEnable) {
        m_pressEnable = 0;
        connectPressLook(false);
    }
}

void MyQButton::setPressEnable(int enable)
{
    if (enable == m_pressEnable)
        return;
    m_pressEnable = enable;
    connectPressLook(enable != 0);
}

void MyQButton::setContentHidden(int hidden)
{
    if (hidden == m_contentHidden)
        return;
    m_contentHidden = hidden;
    update();
}

void MyQButton::showLook(const QString &textColor, bool pressedPicture, const QString &background,
                         const QString &text)
{
    m_textColor = textColor;
    m_pressedPictureShown = pressedPicture;
    m_background = background;
    m_text = text;
}

const QPixmap &MyQButton::shownPicture()
{
    return (m_pressedPictureShown ? m_pressedLook : m_normalLook).at(size(), pictureFit());
}

void MyQButton::preparePictures()
{
    // Size and fit must be the ones shownPicture asks for, or the prepared pictures are not those
    // painted. A later resize or change of stretchImage asks for different ones.
    m_normalLook.at(size(), pictureFit());
    m_pressedLook.at(size(), pictureFit());
}

void MyQButton::onPress()
{
    // A receiver of signalOnPress may cause another press; the guard ends that inner call before
    // it emits again.
    if (m_pressGuard)
        return;
    m_pressGuard = true;
    // The look is set before the signal, so a receiver that picks another look, for example
    // through onSelect, has the last word.
    showLook(m_pressedTextColor, true, m_pressedBackground, m_pressText);
    emit signalOnPress();
    m_pressGuard = false;
    update();
}

void MyQButton::onRelease()
{
    if (m_releaseGuard)
        return;
    m_releaseGuard = true;
    // Goes back to the normal look without asking m_selected. As with the press, a look chosen by
    // a receiver of the signal stays.
    showLook(m_normalTextColor, false, m_normalBackground, m_normalText);
    emit signalOnRelease();
    update();
    m_releaseGuard = false;
}

void MyQButton::onSelect(bool bFlag)
{
    if (bFlag == m_selected)
        return;
    m_selected = bFlag;
    if (bFlag)
        showLook(m_pressedTextColor, true, m_pressedBackground, m_pressText);
    else
        showLook(m_normalTextColor, false, m_normalBackground, m_normalText);
    update();
}

void MyQButton::onHover(bool bFlag)
{
    // A selected button keeps its look while the cursor passes over it.
    if (!m_hoverLook || m_selected)
        return;
    // The hover look keeps the normal picture over the pressed colour.
    m_pressedPictureShown = false;
    m_background = bFlag ? m_pressedBackground : m_normalBackground;
    update();
}

bool MyQButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter)
        onHover(true);
    else if (event->type() == QEvent::HoverLeave)
        onHover(false);
    return QWidget::event(event);
}

void MyQButton::paintEvent(QPaintEvent *)
{
    if (m_contentHidden)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = rect();
    const QPixmap &picture = shownPicture();

    if (picture.isNull()) {
        StyledPaint::drawRoundedBackground(painter, area, m_background, 4);
    } else if (stretchImage) {
        // The copy is made at the full button size, so the picture covers the whole area and no
        // background is drawn under it.
        painter.drawPixmap(area.topLeft(), m_pictureCopy.at(picture, area.size(), Qt::SmoothTransformation));
    } else {
        // Fitted inside the button with its aspect kept (as it was decoded), centred on the
        // free axis.
        const QSize fitted = picture.size();
        // shownPicture has already fitted the picture, so its own size gives the margins: 100 x
        // 100 in a button of 200 x 100 is drawn at x 50, y 0.
        painter.drawPixmap((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2,
                           m_pictureCopy.at(picture, fitted));
    }

    if (m_text.isEmpty())
        return;
    // The background colour is passed on only when it was really painted; under a picture it would
    // say nothing about what lies behind the text.
    const QColor ink = StyledPaint::textColor(m_textColor, *this, picture.isNull() ? m_background : QString());
    if (m_vertical) {
        // Splitting at an empty separator yields each character with an empty string before the
        // first and after the last. "AB" becomes a blank line, A, B and a blank line, and the
        // equal blanks keep the column centred.
        const QString column = m_text.split(QString(), Qt::KeepEmptyParts).join(QLatin1Char('\n'));
        StyledPaint::drawCentredText(painter, area, column, ink, m_fontSize, m_bold, Qt::TextWordWrap);
    } else {
        StyledPaint::drawCentredText(painter, area, m_text, ink, m_fontSize, m_bold, Qt::TextSingleLine);
    }
}
