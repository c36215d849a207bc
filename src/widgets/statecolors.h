#pragma once

#include <QColor>

// The colours of a node's on-line state text in the node tables: blue on line, red off
// line, light enough to read on the style sheet's dark table rows (at least 4.5:1).
inline const QColor kOnlineTextColor{0x6e, 0xa8, 0xff};
inline const QColor kOfflineTextColor{0xff, 0x80, 0x80};
