#include "widgets/myqlabel.h"

#include <QPainter>

MyQLabel::MyQLabel(QWidget *parent) : QLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("MyQLabel"));
}

void MyQLabel::setTextStyle(const QString &text, int fontSize, int bold, const QString &color, const QString &)
{
    setText(text);
    m_look.setText(fontSize, bold, color);
    update();
}

void MyQLabel::setBkStyle(const QString &bgColor, const QString &, const QString &imagePath, const QString &)
{
    m_look.setBackground(bgColor, imagePath);
}

void MyQLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_look.drawBackground(painter, rect(), QStringLiteral("#00000000"));
    if (text().isEmpty())
        return;
    // In the middle, whatever alignment or word wrap the label was given; a label told to
    // wrap (the strips' names) breaks a long text into the lines it has room for, and a
    // text shortened to fit shows whole in the tool tip.
    const bool elided =
        m_look.drawText(painter, *this, rect(), text(), m_wrapText ? Qt::AlignCenter | Qt::TextWordWrap : Qt::AlignCenter);
    const QString tip = elided ? text() : QString();
    if (toolTip() != tip)
        setToolTip(tip);
}
