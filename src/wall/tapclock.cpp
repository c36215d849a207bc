#include "wall/tapclock.h"

#include "wall/settableclock.h"

#include <QElapsedTimer>

namespace TapClock {

namespace {
SettableClock &clock()
{
    static SettableClock clock([] {
        static const QElapsedTimer since = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return since.elapsed();
    });
    return clock;
}
} // namespace

void setClock(Clock clock)
{
    TapClock::clock().set(std::move(clock));
}

qint64 nowMs()
{
    return clock().now();
}

int leftMs(qint64 firstTapMs)
{
    const qint64 gone = nowMs() - firstTapMs;
    // A clock set back counts as a new start, so no tap waits longer than the double-tap time.
    if (gone < 0)
        return kDoubleTapMs;
    return gone >= kDoubleTapMs ? 0 : int(kDoubleTapMs - gone);
}

} // namespace TapClock
