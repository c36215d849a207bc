#pragma once

#include <QFont>
#include <QString>

class QColor;
class QPainter;
class QRect;
class QWidget;

// The drawing shared by the styled buttons: a rounded background in a colour name (an
// empty name is transparent) and centred text whose size is given in design pixels.
namespace StyledPaint {

// The colour of a colour name; an empty name gives fully transparent white.
QColor colorOf(const QString &name);

// Fills rect with a rounded rectangle of both radii `radius` pixels, without a pen.
void drawRoundedBackground(QPainter &painter, const QRect &rect, const QString &colorName, int radius);

// The pixel size of a design size on this screen: fontSize x the size ratio, truncated.
int pixelSize(int fontSize);

// The colour a control draws its text in. A colour the control names is used as named.
// One that names none (or a name that is no colour) gets the page's readable default: the text
// colour the style sheet gives the control's surface (its palette's foreground; light on
// the dark panels, dark on light dialogs). When the control fills its own background
// (ownBackground, a colour name; empty when it has none) and that colour does not read on
// it, black or white, whichever reads better (readableBlackOrWhite).
QColor textColor(const QString &name, const QWidget &owner, const QString &ownBackground = QString());

// The application font at the pixel size of a design size (below 1: left as it is) and
// weight 75 for bold, else 50.
QFont textFont(int fontSize, int bold);

// Sets pen and font (textFont) and draws text in rect with the given alignment and flags.
void drawAlignedText(QPainter &painter, const QRect &rect, const QString &text, const QColor &color,
                     int fontSize, int bold, int flags);

// drawAlignedText centred in rect, with the given extra flags.
void drawCentredText(QPainter &painter, const QRect &rect, const QString &text, const QColor &color,
                     int fontSize, int bold, int flags);

} // namespace StyledPaint
