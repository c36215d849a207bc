#pragma once

#include <QColor>

// How well one colour reads on another (WCAG 2), and the one rule that picks the ink for
// a background: every place that draws text or a mark on a colour it knows asks here.

// The contrast normal text needs against its background, and a mark (a cross, a state
// sign) against the background around it.
constexpr double kReadableTextRatio = 4.5;
constexpr double kReadableMarkRatio = 3.0;

// The relative luminance of an opaque colour: 0 (black) to 1 (white).
double relativeLuminance(const QColor &color);

// The contrast ratio of two opaque colours: 1 (none) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

// Of two inks, the one that stands out more on background. Where both stand out alike the
// darker one is taken, so the answer never depends on the order they are named in.
QColor readableInk(const QColor &background, const QColor &oneInk, const QColor &otherInk);

// Black or white, whichever reads better on background (readableInk's rule).
QColor readableBlackOrWhite(const QColor &background);

// The shade of hue that reads on background: hue itself when it reaches ratio against it;
// otherwise hue mixed with the readable one of black and white, the least mix that reaches
// ratio (that black or white itself at the most).
QColor readableShade(const QColor &hue, const QColor &background, double ratio = kReadableTextRatio);
