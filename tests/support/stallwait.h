#pragma once

#include "stallwatch.h"

#include <QElapsedTimer>
#include <QTest>

// QTest::qWaitFor whose time-out grows by how long the process was stalled meanwhile: a
// wait for an event that must come, given as long again as the stalls took from it. A hang
// guard, which may be generous, never a bound a test means to prove.
template <typename Predicate>
bool waitBeyondStalls(Predicate predicate, int timeoutMs)
{
    // As qWaitFor: no event loop turned, and no watch started, when it holds already.
    if (predicate())
        return true;
    StallWatch stall;
    QElapsedTimer clock;
    clock.start();
    bool met = QTest::qWaitFor(predicate, timeoutMs);
    while (!met) {
        const qint64 left = timeoutMs + stall.summedForGuardMs() - clock.elapsed();
        if (left <= 0)
            break;
        met = QTest::qWaitFor(predicate, int(left));
    }
    return met;
}
