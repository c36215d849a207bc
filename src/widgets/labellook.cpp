#include "widgets/labellook.h"

#include "core/globaldata.h"
#include "widgets/styledpaint.h"

#include <QColor>
#include <QPainter>

LabelLook::LabelLook() : fontSize(GlobalData::instance()->getDefaultFontSize()) {}

void LabelLook::setBackground(const QString &color, const QString &path)
{
    bgColor = color;
    imagePath = path;
    picture = StyledPaint::loadPicture(path);
}

void LabelLook::setText(int size, int boldFlag, const QString &color)
{
    bold = boldFlag;
    textColor = color;
    fontSize = size > 0 ? size : GlobalData::instance()->getDefaultFontSize();
}

void LabelLook::drawBackground(QPainter &painter, const QRect &rect, const QString &emptyColor) const
{
    if (!picture.isNull())
        painter.drawPixmap(rect, picture);
    else
        painter.fillRect(rect, QColor(bgColor.isEmpty() ? emptyColor : bgColor));
}

void LabelLook::drawText(QPainter &painter, const QRect &rect, const QString &text, int alignment) const
{
    // One line unless the caller asks for word wrap.
    const int lines = (alignment & Qt::TextWordWrap) ? 0 : Qt::TextSingleLine;
    StyledPaint::drawAlignedText(painter, rect, text, textColor, fontSize, bold, alignment | lines);
}
