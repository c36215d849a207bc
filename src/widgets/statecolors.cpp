// The shade of a state's hue that reads on the background it is drawn on.
#include "widgets/statecolors.h"

#include "widgets/styledpaint.h"

QColor readableShade(const QColor &hue, const QColor &background, double ratio)
{
    const QColor base = hue.toRgb();
    if (StyledPaint::contrastRatio(base, background) >= ratio)
        return base;
    const QColor white(Qt::white), black(Qt::black);
    const QColor toward = StyledPaint::contrastRatio(white, background) >= StyledPaint::contrastRatio(black, background)
                              ? white
                              : black;
    // The contrast need not grow steadily with the mix (a dark hue on a dark background
    // first loses it on the way to white), so walk up from the hue.
    constexpr int kSteps = 64;
    for (int step = 1; step < kSteps; ++step) {
        const double t = double(step) / kSteps;
        auto mix = [t](int from, int to) { return qRound(from + (to - from) * t); };
        const QColor shade(mix(base.red(), toward.red()), mix(base.green(), toward.green()),
                           mix(base.blue(), toward.blue()));
        if (StyledPaint::contrastRatio(shade, background) >= ratio)
            return shade;
    }
    return toward;
}
