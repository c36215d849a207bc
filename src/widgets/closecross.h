#pragma once

#include <QColor>
#include <QIcon>

// The close cross of a pop-up or bar, drawn for the background it lies on: white on a
// dark one, dark grey on a light one, whichever stands out more (at least 3:1 on any
// background), so the way out can always be seen.
QIcon closeCrossIcon(const QColor &background);
