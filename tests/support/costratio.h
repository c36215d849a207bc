#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <functional>

// A cost compared with a baseline of the same run, as a factor far from both: the
// baseline is the longest of a few runs (a stall only makes it longer, which only
// widens the bound), and the measured work runs again while it passes the bound, up to
// a few times, keeping its shortest. One stall of a loaded machine so trips neither,
// while a fault that costs every run orders of magnitude more still fails each try.
struct CostRatio
{
    qint64 baselineMs = 0;
    qint64 measuredMs = 0;
    int factor = 1;
    int tries = 0;

    qint64 boundMs() const { return factor * std::max<qint64>(baselineMs, 1); }
    bool within() const { return measuredMs <= boundMs(); }
    QByteArray text() const
    {
        return QByteArray::number(measuredMs) + " ms (shortest of " + QByteArray::number(tries)
            + " tries) against a baseline of " + QByteArray::number(baselineMs) + " ms (longest of its runs) times "
            + QByteArray::number(factor);
    }
};

// Longest of the first run's figure and runs - 1 more runs.
inline qint64 longestOf(qint64 firstMs, int runs, const std::function<qint64()> &run)
{
    qint64 longest = firstMs;
    for (int i = 1; i < runs; ++i)
        longest = std::max(longest, run());
    return longest;
}

// The measured work's first figure is given; it runs again only while it passes the bound.
inline CostRatio costAgainstBaseline(int factor, qint64 baselineMs, qint64 firstMs,
                                     const std::function<qint64()> &again, int tries = 3)
{
    CostRatio r;
    r.factor = factor;
    r.baselineMs = baselineMs;
    r.measuredMs = firstMs;
    r.tries = 1;
    while (!r.within() && r.tries < tries) {
        r.measuredMs = std::min(r.measuredMs, again());
        ++r.tries;
    }
    return r;
}
