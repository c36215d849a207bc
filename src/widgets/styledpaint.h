#pragma once

#include <QPixmap>
#include <QString>

class QPainter;
class QRect;

// The drawing shared by the styled buttons: a rounded background in a colour name (an
// empty name is transparent) and centred text whose size is given in design pixels.
namespace StyledPaint {

// The colour of a colour name; an empty name gives fully transparent white.
QColor colorOf(const QString &name);

// A picture from a file or resource path; null when the path is empty or unreadable.
QPixmap loadPicture(const QString &path);

// Fills rect with a rounded rectangle of both radii `radius` pixels, without a pen.
void drawRoundedBackground(QPainter &painter, const QRect &rect, const QString &colorName, int radius);

// The pixel size of a design size on this screen: fontSize x the size ratio, truncated.
int pixelSize(int fontSize);

// Sets pen and font (application font, pixel size from the design size, weight 75 for
// bold, else 50) and draws text in rect with the given alignment and flags.
void drawAlignedText(QPainter &painter, const QRect &rect, const QString &text, const QString &colorName,
                     int fontSize, int bold, int flags);

// drawAlignedText centred in rect, with the given extra flags.
void drawCentredText(QPainter &painter, const QRect &rect, const QString &text, const QString &colorName,
                     int fontSize, int bold, int flags);

} // namespace StyledPaint
