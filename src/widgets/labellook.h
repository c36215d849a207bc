#pragma once

#include <QPixmap>
#include <QString>

class QPainter;
class QRect;

// The look the self-drawn text labels share: text colour, a background colour or a
// stretched picture, bold flag and font size in design pixels.
struct LabelLook
{
    LabelLook();

    // Background colour and picture path, the picture loaded from it.
    void setBackground(const QString &color, const QString &path);
    // Font size (0 or less: the default size), bold flag and text colour.
    void setText(int size, int boldFlag, const QString &color);

    // The picture stretched over rect; without one, rect filled with the background
    // colour, or with emptyColor when that is empty.
    void drawBackground(QPainter &painter, const QRect &rect, const QString &emptyColor) const;
    // text in rect, in the text colour and font, with the given alignment: on one line,
    // or wrapped at word boundaries when the alignment holds Qt::TextWordWrap.
    void drawText(QPainter &painter, const QRect &rect, const QString &text, int alignment) const;

    QString textColor = QStringLiteral("#000000");
    QString bgColor;
    QString imagePath;
    QPixmap picture;
    int bold = 0;
    int fontSize;
};
