#pragma once

#include <QColor>
#include <QIcon>

class QAbstractButton;

// The close cross of a pop-up or bar, drawn for the background it lies on in the ink that
// reads there (readableInk of white and dark grey; at least 3:1 on any background), so the
// way out can always be seen.
QIcon closeCrossIcon(const QColor &background);

// Makes button a close control: the cross on a face of its own in the colour given (the
// colour of the surface it sits on, so it shows as a cross there), whatever style sheet
// or style would draw the button.
void setCloseCross(QAbstractButton *button, const QColor &face);
