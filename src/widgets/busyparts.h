#pragma once

// Pieces the busy panel and the busy dialog share. Internal to the widgets library.

class QColor;
class QLabel;
class QProgressIndicator;
class QPushButton;
class QString;
class QWidget;

namespace BusyParts {

// The hidden cancel button "cancelBtn" with its look; text and tool tip are text.
QPushButton *makeCancelButton(QWidget *parent, const QString &text);
// The wheel in the busy colour.
QProgressIndicator *makeWheel(QWidget *parent);
// The empty, centred tip label in ink, its own sheet's colour: any page sheet's text
// colour (light, for dark pages) would vanish on the light panel.
QLabel *makeTip(QWidget *parent, const QColor &ink);
// Places the wheel (80 x 80) at the centre, the tip below it at least tipWidth wide and as
// large as its text, and the cancel button (cancelWidth x 30) below the tip, all centred
// across.
void layOut(QWidget *panel, QProgressIndicator *wheel, QLabel *tip, QPushButton *cancel, int tipWidth, int cancelWidth);
// Grows panel (never shrinks it) until layOut shows the wheel, the tip's whole text and the
// cancel button, when it is not hidden, inside it.
void fitToParts(QWidget *panel, QLabel *tip, QPushButton *cancel, int cancelWidth);
// Moves self to the centre of w (the desktop when null), in self's parent's coordinates.
void moveToCenter(QWidget *self, const QWidget *w);

} // namespace BusyParts
