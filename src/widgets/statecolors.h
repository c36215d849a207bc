#pragma once

#include "base/colorcontrast.h"

#include <QColor>

// The colours of a node's on-line state text in the node tables: blue on line, red off
// line, light enough to read on the style sheet's dark table rows (at least 4.5:1).
inline const QColor kOnlineTextColor{0x6e, 0xa8, 0xff};
inline const QColor kOfflineTextColor{0xff, 0x80, 0x80};

// The hues of the binding dialog's states: a decoder that answers the search (green),
// one that fell silent (red), and a bound cell's node (red) and resolution (magenta).
// They are drawn in the shade of readableShade for the background under them.
inline const QColor kDecoderOnlineHue{0, 255, 0};
inline const QColor kDecoderOfflineHue{255, 0, 0};
inline const QColor kBoundNodeHue{255, 0, 0};
inline const QColor kBoundResolutionHue{255, 0, 255};
