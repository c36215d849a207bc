// Contrast of colours and the choice of the ink that reads on a background.
#include "base/colorcontrast.h"

#include <algorithm>
#include <cmath>

double relativeLuminance(const QColor &color)
{
    const QColor c = color.toRgb();
    auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableInk(const QColor &background, const QColor &oneInk, const QColor &otherInk)
{
    const double one = contrastRatio(oneInk, background), other = contrastRatio(otherInk, background);
    if (one != other)
        return one > other ? oneInk : otherInk;
    return relativeLuminance(oneInk) <= relativeLuminance(otherInk) ? oneInk : otherInk;
}

QColor readableBlackOrWhite(const QColor &background)
{
    return readableInk(background, QColor(Qt::black), QColor(Qt::white));
}

QColor readableShade(const QColor &hue, const QColor &background, double ratio)
{
    const QColor base = hue.toRgb();
    if (contrastRatio(base, background) >= ratio)
        return base;
    const QColor toward = readableBlackOrWhite(background);
    // The contrast need not grow steadily with the mix (a dark hue on a dark background
    // first loses it on the way to white), so walk up from the hue.
    constexpr int kSteps = 64;
    for (int step = 1; step < kSteps; ++step) {
        const double t = double(step) / kSteps;
        auto mix = [t](int from, int to) { return qRound(from + (to - from) * t); };
        const QColor shade(mix(base.red(), toward.red()), mix(base.green(), toward.green()),
                           mix(base.blue(), toward.blue()));
        if (contrastRatio(shade, background) >= ratio)
            return shade;
    }
    return toward;
}
