/*
 * Holds one complete style per status and copies the matching one into the current fields whenever
 * the status is set or toggled by a click. The style setters only store, so setStatus has to
 * follow them for the first look to appear. Until then the button paints its default background,
 * with no picture and no text.
 */
#include "widgets/mystatusbutton.h"

#include "core/globaldata.h"
#include "widgets/styledpaint.h"

#include <QPainter>

namespace {

int defaultFontSize()
{
    return GlobalData::instance()->getDefaultFontSize();
}

} // namespace

MyStatusButton::MyStatusButton(QWidget *parent)
    : QPushButton(parent), m_onFontSize(defaultFontSize()), m_offFontSize(m_onFontSize), m_fontSize(m_onFontSize)
{
    setObjectName(QStringLiteral("MyStatusButton"));
    connect(this, SIGNAL(clicked()), this, SLOT(onClicked()));
}

MyStatusButton::~MyStatusButton()
{
    disconnect(this, SIGNAL(clicked()), this, SLOT(onClicked()));
}

void MyStatusButton::setBkStyle(const QString &onColor, const QString &offColor, const QString &onImage,
                                const QString &offImage, int)
{
    m_onBackground = onColor;
    m_offBackground = offColor;
    m_onLook.setPath(onImage);
    m_offLook.setPath(offImage);
}

void MyStatusButton::preparePictures()
{
    m_onLook.at(size());
    m_offLook.at(size());
}

void MyStatusButton::setOnTextStyle(const QString &text, int fontSize, int bold, const QString &color)
{
    m_onText = text;
    m_onFontSize = fontSize > 0 ? fontSize : defaultFontSize();
    m_onBold = bold;
    m_onTextColor = color;
}

void MyStatusButton::setOffTextStyle(const QString &text, int fontSize, int bold, const QString &color)
{
    m_offText = text;
    m_offFontSize = fontSize > 0 ? fontSize : defaultFontSize();
    m_offBold = bold;
    m_offTextColor = color;
}

void MyStatusButton::setStatus(int status)
{
    // Stored as given, so status() returns 5 after setStatus(5), though it looks the same as 1.
    m_status = status;
    applyLook();
}

void MyStatusButton::applyLook()
{
    const bool on = m_status != 0;
    m_background = on ? m_onBackground : m_offBackground;
    m_textColor = on ? m_onTextColor : m_offTextColor;
    m_text = on ? m_onText : m_offText;
    m_bold = on ? m_onBold : m_offBold;
    m_fontSize = on ? m_onFontSize : m_offFontSize;
    m_lookApplied = true;
    update();
}

void MyStatusButton::onClicked()
{
    // Any non-zero status turns to 0, so a button whose status was never set reports 0 on its
    // first click. The look is applied before the signal, and a receiver may call setStatus to
    // undo the toggle without starting a loop, as that emits nothing.
    m_status = m_status == 0 ? 1 : 0;
    applyLook();
    emit signalStatusChange(m_status);
    update();
}

void MyStatusButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Gives the reference below a null pixmap that outlives the expression. Being local, it is
    // built at the first paint, when the application object that pixmaps need already exists.
    static const QPixmap none;
    const QPixmap &picture = !m_lookApplied ? none : (m_status != 0 ? m_onLook : m_offLook).at(size());
    if (picture.isNull())
        StyledPaint::drawRoundedBackground(painter, rect(), m_background, m_radius);
    else
        painter.drawPixmap(0, 0, m_pictureCopy.at(picture, size(), Qt::SmoothTransformation));
    // The colour behind the text is handed over only when no picture covers it, so that the text
    // colour is not chosen against a hidden background.
    if (!m_text.isEmpty())
        StyledPaint::drawCentredText(painter, rect(), m_text,
                                     StyledPaint::textColor(m_textColor, *this, picture.isNull() ? m_background : QString()),
                                     m_fontSize, m_bold, Qt::TextSingleLine);
}
