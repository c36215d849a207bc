#pragma once

#include "stallwatch.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <chrono>
#include <atomic>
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
    // How much later than boundMs the sleeping thread woke, or the longest single stall of a
    // thread that wakes every few milliseconds meanwhile when that is more: a stall in the
    // middle of the bound delays the work but not the sleeper's end. Never a sum of stalls,
    // which grows with the bound and would excuse a pause of the work taken twice.
    qint64 lateMs = 0;

    bool within() const { return tookMs < boundMs + lateMs; }
    QByteArray text() const
    {
        return QByteArray("took ") + QByteArray::number(tookMs) + " ms, bound " + QByteArray::number(boundMs)
            + " ms, a thread sleeping as long beside it woke (or stalled at once) " + QByteArray::number(lateMs)
            + " ms late";
    }
};

// pieces: how many pauses in a row the work's time is made of (a loop of short waits). The
// thread beside then sleeps the bound in as many equal pieces, each from the end of the
// last, so it wakes as often as the work and loses what the work's wakes lose on this
// machine, no more.
inline BesideSleep timeBesideSleep(int boundMs, const std::function<void()> &work, int pieces = 1)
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
        const int count = qMax(1, pieces);
        for (int i = 0; i < count; ++i) {
            // The last piece takes what the division left over.
            const int pieceMs = i + 1 < count ? boundMs / count : boundMs - (count - 1) * (boundMs / count);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(pieceMs);
            if (cancelled.wait_until(held, until, [&done] { return done; }))
                return;
        }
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

// A thread of this run that, until stop(), sleeps rounds of `pauses` pauses of pauseMs
// each, every pause from the end of the last, as a loop of the code under test does: the
// most one round ran late is what that loop could have lost to the machine's load in the
// same window. The allowance of a bound on such a loop; never a sum over the window.
class SleeperBeside
{
public:
    SleeperBeside(int pauseMs, int pauses)
    {
        m_thread = std::thread([this, pauseMs, pauses] {
            while (!m_stop) {
                const auto start = std::chrono::steady_clock::now();
                // A round is not cut short by stop(): the round under way counts too.
                for (int i = 0; i < pauses; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                const auto late = std::chrono::steady_clock::now() - start - std::chrono::milliseconds(pauseMs) * pauses;
                m_lateMs = qMax<qint64>(m_lateMs, std::chrono::duration_cast<std::chrono::milliseconds>(late).count());
            }
        });
    }
    ~SleeperBeside() { stop(); }
    SleeperBeside(const SleeperBeside &) = delete;
    SleeperBeside &operator=(const SleeperBeside &) = delete;

    // Ends the rounds once the one under way is over (it may take a round's length); the
    // most one round ran late, in ms.
    qint64 stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        return m_lateMs;
    }
    QByteArray text() const
    {
        return QByteArray("; a round of as many pauses beside it ran at most ") + QByteArray::number(m_lateMs)
            + " ms late";
    }

private:
    std::atomic<bool> m_stop{false};
    qint64 m_lateMs = 0; // written by the thread, read after the join
    std::thread m_thread;
};
