#pragma once

// Pieces the busy panel and the busy dialog share. Internal to the widgets library.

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
// The empty, centred tip label.
QLabel *makeTip(QWidget *parent);
// Moves self to the centre of w (the desktop when null), in self's parent's coordinates.
void moveToCenter(QWidget *self, const QWidget *w);

} // namespace BusyParts
