#pragma once

#include <QColor>

// The colours the program paints its own pop-up panels in. A panel paints with the
// constant and the controls on it (a close cross) are drawn for the same one.
inline const QColor kLightPanelColor{250, 250, 250};
inline const QColor kDarkPanelColor{36, 41, 51};
