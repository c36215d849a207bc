#include "wall/sceneguard.h"

#include "base/helpers.h"

namespace SceneGuard {

namespace {
Clock &clockSlot()
{
    static Clock clock;
    return clock;
}
} // namespace

void setClock(Clock clock)
{
    clockSlot() = std::move(clock);
}

qint64 nowMs()
{
    const Clock &clock = clockSlot();
    return clock ? clock() : currentMSecsSinceEpoch();
}

bool tooSoon(qint64 last, qint64 now)
{
    const qint64 gap = now - last;
    return gap >= 0 && gap < kCallPaceMs;
}

} // namespace SceneGuard
