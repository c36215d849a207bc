#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

class QFont;
class QPainter;
class QRect;
class QWidget;

// The look the self-drawn text labels share: text colour, a background colour or a
// stretched picture (a shared decode at the label's size), bold flag and font size in
// design pixels.
struct LabelLook
{
    LabelLook();

    // Background colour and picture path; the picture is asked for at the size it is drawn.
    void setBackground(const QString &color, const QString &path);
    // The picture at size (null when there is none).
    const QPixmap &pictureAt(const QSize &size) const { return picture.at(size); }
    // Font size (0 or less: the default size), bold flag and text colour.
    void setText(int size, int boldFlag, const QString &color);

    // The picture stretched over rect; without one, rect filled with the background
    // colour, or with emptyColor when that is empty.
    void drawBackground(QPainter &painter, const QRect &rect, const QString &emptyColor) const;
    // text in rect, in the text colour (StyledPaint::textColor for owner) and font, with
    // the given alignment: on one line, or, when the alignment holds Qt::TextWordWrap,
    // wrapped at word boundaries (anywhere inside a word wider than rect) on as many whole
    // lines as rect holds, the last one ending in "..." when the text needs more. True
    // when the text was shortened so.
    bool drawText(QPainter &painter, const QWidget &owner, const QRect &rect, const QString &text,
                  int alignment) const;

    // The lines text takes when wrapped into width at most maxLines (at least 1) lines,
    // the last one elided when it needs more; *elided tells whether it was.
    static QStringList wrapLines(const QString &text, const QFont &font, int width, int maxLines, bool *elided);

    QString textColor = QStringLiteral("#000000");
    QString bgColor;
    mutable PictureLook picture;
    mutable ScaledPicture pictureCopy;
    int bold = 0;
    int fontSize;
};
