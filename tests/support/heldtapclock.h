#pragma once

#include "wall/tapclock.h"

// Holds the canvas windows' double-tap clock at the time the test sets in `now`, so taps
// are as far apart as the test says however slowly the machine runs; the system's clock
// comes back when it goes.
struct HeldTapClock
{
    qint64 now = 100000;
    HeldTapClock()
    {
        TapClock::setClock([this] { return now; });
    }
    ~HeldTapClock() { TapClock::setClock({}); }
    HeldTapClock(const HeldTapClock &) = delete;
    HeldTapClock &operator=(const HeldTapClock &) = delete;
};
