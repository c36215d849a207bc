#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Watches how late a thread of this run that wants to wake every few milliseconds wakes,
// from construction until stop(): what a loaded machine (busy processes, a flushing disk,
// a host that takes the processor away) does to a thread of the code under test at any
// moment of the window, not only at its end.
//
// A time bound adds what one pause of the code could have lost: the longest single stall
// (stalledMs), or the longest few for a bound over several pauses in a row (stalledMs(n)).
// Never the sum of every late wake: on a busy machine each tick is a little late, and that
// sum grows with the window far beyond what any pause of the code lost, so it excuses the
// very doubled pause a bound is there to catch.
class StallWatch
{
public:
    explicit StallWatch(int tickMs = 5) : m_tick(std::chrono::milliseconds(tickMs))
    {
        m_thread = std::thread([this] {
            // A wake up to a millisecond late is the timer's own slack, not a stall.
            const auto slack = std::chrono::milliseconds(1);
            std::unique_lock<std::mutex> held(m_lock);
            while (!m_stop) {
                const auto before = std::chrono::steady_clock::now();
                // Woken at once by stop(), so that a watch ends without waiting out a tick.
                if (m_stopped.wait_for(held, m_tick, [this] { return m_stop; }))
                    break;
                // Only what came after the tick: the tick itself is the wait asked for.
                const auto late = std::chrono::steady_clock::now() - before - m_tick;
                if (late > slack)
                    note(std::chrono::duration_cast<std::chrono::microseconds>(late - slack).count());
            }
        });
    }
    ~StallWatch() { stop(); }
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

    // Ends the watch; the longest single stall in ms. Later calls return the same.
    qint64 stop()
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> held(m_lock);
                m_stop = true;
            }
            m_stopped.notify_one();
            m_thread.join();
        }
        return stalledMs();
    }

    // The longest `pauses` single stalls together, in ms: what as many pauses of the code
    // in a row could have lost at most. One pause: the longest stall.
    qint64 stalledMs(int pauses = 1) const
    {
        std::lock_guard<std::mutex> held(m_longestLock);
        qint64 us = 0;
        for (int i = 0; i < qBound(0, pauses, kKept); ++i)
            us += m_longestUs[std::size_t(i)];
        return us / 1000;
    }

    // Every late wake added up, in ms. Only for a hang guard's time-out, which may be
    // generous: never the allowance of a bound, which it would swallow.
    qint64 summedForGuardMs() const { return m_summedUs.load() / 1000; }

    QByteArray text(int pauses = 1) const
    {
        return QByteArray("; a thread beside it stalled at most ") + QByteArray::number(stalledMs(1)) + " ms at once"
            + (pauses > 1 ? QByteArray(", its ") + QByteArray::number(pauses) + " longest stalls "
                               + QByteArray::number(stalledMs(pauses)) + " ms"
                          : QByteArray());
    }

private:
    static constexpr int kKept = 16;

    void note(qint64 us)
    {
        m_summedUs += us;
        std::lock_guard<std::mutex> held(m_longestLock);
        // Kept longest first; the shortest kept one gives way.
        auto &kept = m_longestUs;
        if (us <= kept.back())
            return;
        kept.back() = us;
        std::sort(kept.begin(), kept.end(), std::greater<qint64>());
    }

    const std::chrono::milliseconds m_tick;
    std::mutex m_lock;
    std::condition_variable m_stopped;
    bool m_stop = false; // under m_lock
    mutable std::mutex m_longestLock;
    std::array<qint64, kKept> m_longestUs{}; // under m_longestLock, longest first
    std::atomic<qint64> m_summedUs{0};
    std::thread m_thread;
};
