/*
 * Turns colour names and design sizes into the brush, pen and font used on the caller's painter.
 * Centred text goes through drawAlignedText, which takes its font from textFont and so its size
 * from the ratio held in GlobalData. The painter's state is not saved, so what these functions set
 * on it stays set after they return.
 */
#include "widgets/styledpaint.h"

#include "base/colorcontrast.h"
#include "core/globaldata.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace StyledPaint {

QColor colorOf(const QString &name)
{
    return QColor(name.isEmpty() ? QStringLiteral("#00ffffff") : name);
}

void drawRoundedBackground(QPainter &painter, const QRect &rect, const QString &colorName, int radius)
{
    painter.setBrush(colorOf(colorName));
    painter.setPen(Qt::transparent);
    painter.drawRoundedRect(rect, radius, radius, Qt::AbsoluteSize);
}

int pixelSize(int fontSize)
{
    // The cast drops the fraction: 15 at a ratio of 0.75 is 11.25 and gives 11.
    return static_cast<int>(fontSize * GlobalData::instance()->sizeRatio());
}

QColor textColor(const QString &name, const QWidget &owner, const QString &ownBackground)
{
    const QColor named(name);
    if (named.isValid())
        return named;
    const QColor surfaceText = owner.palette().color(owner.foregroundRole());
    const QColor background(ownBackground);
    // A see-through background shows the surface beneath it, so contrast with its own colour alone
    // would not tell how the text reads.
    if (!background.isValid() || background.alpha() < 255)
        return surfaceText;
    if (contrastRatio(surfaceText, background) >= kReadableTextRatio)
        return surfaceText;
    return readableBlackOrWhite(background);
}

QFont textFont(int fontSize, int bold)
{
    QFont font = QApplication::font();
    // Qt ignores a pixel size below 1 with a warning and keeps the font's own; skip it.
    const int pixels = pixelSize(fontSize);
    if (pixels > 0)
        font.setPixelSize(pixels);
    // Any nonzero bold gives 75, which is Bold on Qt 5's weight scale, where 50 is Normal.
    font.setWeight(bold ? 75 : 50);
    return font;
}

void drawAlignedText(QPainter &painter, const QRect &rect, const QString &text, const QColor &color,
                     int fontSize, int bold, int flags)
{
    painter.setPen(color);
    painter.setFont(textFont(fontSize, bold));
    painter.drawText(rect, flags, text);
}

void drawCentredText(QPainter &painter, const QRect &rect, const QString &text, const QColor &color,
                     int fontSize, int bold, int flags)
{
    drawAlignedText(painter, rect, text, color, fontSize, bold, Qt::AlignCenter | flags);
}

} // namespace StyledPaint
