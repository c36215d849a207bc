/*
 * Keeps the canvases' pacing time: one replaceable clock, built on first use and shared by
 * setClock and nowMs, beside a gap test without state.
 */
#include "wall/sceneguard.h"

#include "base/helpers.h"
#include "wall/settableclock.h"

namespace SceneGuard {

namespace {
SettableClock &clock()
{
    static SettableClock clock([] { return currentMSecsSinceEpoch(); });
    return clock;
}
} // namespace

void setClock(Clock clock)
{
    SceneGuard::clock().set(std::move(clock));
}

qint64 nowMs()
{
    return clock().now();
}

bool tooSoon(qint64 last, qint64 now, qint64 paceMs)
{
    const qint64 gap = now - last;
    return gap >= 0 && gap < paceMs;
}

} // namespace SceneGuard
