/*
 * Draws the background and text of labels from a few stored style values. The setters only store:
 * the picture is fetched at the rectangle's size when drawBackground runs, and drawText then looks
 * at the picture held to choose its ink, so the background is to be drawn first. Wrapped text goes
 * through wrapLines, which cuts it into lines that drawText centres as one block.
 */
#include "widgets/labellook.h"

#include "core/globaldata.h"
#include "widgets/styledpaint.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QVector>

#include <algorithm>

LabelLook::LabelLook() : fontSize(GlobalData::instance()->getDefaultFontSize()) {}

void LabelLook::setBackground(const QString &color, const QString &path)
{
    bgColor = color;
    picture.setPath(path);
}

void LabelLook::setText(int size, int boldFlag, const QString &color)
{
    bold = boldFlag;
    textColor = color;
    fontSize = size > 0 ? size : GlobalData::instance()->getDefaultFontSize();
}

void LabelLook::drawBackground(QPainter &painter, const QRect &rect, const QString &emptyColor) const
{
    const QPixmap &shown = picture.at(rect.size());
    if (!shown.isNull())
        painter.drawPixmap(rect.topLeft(), pictureCopy.at(shown, rect.size()));
    else
        painter.fillRect(rect, QColor(bgColor.isEmpty() ? emptyColor : bgColor));
}

QStringList LabelLook::wrapLines(const QString &text, const QFont &font, int width, int maxLines, bool *elided)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QVector<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
    }
    layout.endLayout();
    // The text's end closes the list, so line i runs from starts[i] to starts[i + 1]: entries 0,
    // 6, 11 are two lines.
    starts << text.size();
    // A rect lower than one line asks for 0 lines; one is still kept.
    const int kept = std::max(1, maxLines);
    *elided = starts.size() - 1 > kept;
    QStringList lines;
    for (int i = 0; i + 1 < starts.size() && i < kept; ++i) {
        const bool last = i + 1 == kept && *elided;
        // The last kept line takes all the text left, not just its own share, so elidedText has
        // the overflow to shorten.
        const QString rest = text.mid(starts[i], last ? -1 : starts[i + 1] - starts[i]).trimmed();
        lines << (last ? QFontMetrics(font).elidedText(rest, Qt::ElideRight, width) : rest);
    }
    return lines;
}

bool LabelLook::drawText(QPainter &painter, const QWidget &owner, const QRect &rect, const QString &text,
                         int alignment) const
{
    // Over a picture the background colour is not what lies behind the text, so an empty one is
    // passed.
    const QColor ink = StyledPaint::textColor(textColor, owner, picture.held().isNull() ? bgColor : QString());
    if (!(alignment & Qt::TextWordWrap)) {
        StyledPaint::drawAlignedText(painter, rect, text, ink, fontSize, bold, alignment | Qt::TextSingleLine);
        return false;
    }
    // Whole lines only: a line cut by the bottom edge would be half read.
    const QFont font = StyledPaint::textFont(fontSize, bold);
    const QFontMetrics metrics(font);
    bool elided = false;
    const QStringList lines = wrapLines(text, font, rect.width(), rect.height() / metrics.height(), &elided);
    const int lineAlignment = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine;
    // Centred in height whatever vertical alignment was asked: 3 lines of 20 in a rect 100 high
    // start 20 below its top.
    int top = rect.top() + (rect.height() - lines.size() * metrics.height()) / 2;
    for (const QString &line : lines) {
        StyledPaint::drawAlignedText(painter, QRect(rect.left(), top, rect.width(), metrics.height()), line, ink,
                                     fontSize, bold, lineAlignment);
        top += metrics.height();
    }
    return elided;
}
