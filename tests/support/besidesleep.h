#pragma once

#include "stallwatch.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A piece of work timed beside a thread of the same run that sleeps boundMs: the work
// keeps within its bound when it ends before that thread woke, however late the
// machine's load made it wake. A bound a test means to prove (a stop that does not wait
// out a timer, a call that does not wait for the network) holds on a loaded machine so,
// and stays the bare figure on an idle one.
struct BesideSleep
{
    qint64 boundMs = 0;
    qint64 tookMs = 0;
    // How much later than boundMs the sleeping thread woke, or how long a thread that wakes
    // every few milliseconds was kept waiting meanwhile when that is more: a stall in the
    // middle of the bound delays the work but not the sleeper's end.
    qint64 lateMs = 0;

    bool within() const { return tookMs < boundMs + lateMs; }
    QByteArray text() const
    {
        return QByteArray("took ") + QByteArray::number(tookMs) + " ms, bound " + QByteArray::number(boundMs)
            + " ms, a thread sleeping as long beside it woke (or was kept waiting) " + QByteArray::number(lateMs)
            + " ms late";
    }
};

inline BesideSleep timeBesideSleep(int boundMs, const std::function<void()> &work)
{
    BesideSleep r;
    r.boundMs = boundMs;
    QElapsedTimer clock;
    clock.start();
    std::mutex lock;
    std::condition_variable cancelled;
    bool done = false;
    qint64 woke = -1; // stays -1 when the work ended first and the sleep was cut short
    StallWatch stall;
    std::thread sleeper([&] {
        std::unique_lock<std::mutex> held(lock);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        if (!cancelled.wait_until(held, until, [&done] { return done; }))
            woke = clock.elapsed();
    });
    work();
    r.tookMs = clock.elapsed();
    if (r.tookMs < boundMs) { // within the bound whatever the lateness: no need to wait for it
        std::lock_guard<std::mutex> held(lock);
        done = true;
        cancelled.notify_one();
    }
    sleeper.join();
    r.lateMs = qMax(woke < 0 ? 0 : qMax<qint64>(0, woke - boundMs), stall.stop());
    return r;
}
