#pragma once

#include <QColor>
#include <QIcon>

class QAbstractButton;
class QBoxLayout;
class QDialog;
class QToolButton;
class QWidget;

// The close cross of a pop-up or bar, drawn for the background it lies on in the ink that
// reads there (readableInk of white and dark grey; at least 3:1 on any background), so the
// way out can always be seen.
QIcon closeCrossIcon(const QColor &background);

// Makes button a close control: the cross on a face of its own in the colour given (the
// colour of the surface it sits on, so it shows as a cross there), whatever style sheet
// or style would draw the button.
void setCloseCross(QAbstractButton *button, const QColor &face);

// Gives a dialog a way out that a touch operator sees where no window manager draws a title
// bar: a row on top of column (the dialog's outermost vertical layout) that ends in the close
// cross (object name "closeCross"), on the dialog's own background colour as the style gives
// it, the size of the settings window's. A click rejects the dialog, as Escape does.
QToolButton *addDialogCloseCross(QDialog *dialog, QBoxLayout *column);

// Escape anywhere in panel (a pop-up over its page, not a window of its own) clicks its close
// control, and the panel takes the keyboard each time it is shown (unless a widget inside it
// has it already), so the key reaches it.
void closeOnEscape(QWidget *panel, QAbstractButton *closeControl);
