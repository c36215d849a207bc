#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Counts how long a thread of this run that wants to wake every few milliseconds was kept
// waiting beyond that, from construction until stop(): what a loaded machine (busy
// processes, a flushing disk, a host that takes the processor away) does to a thread of
// the code under test at any moment of the window, not only at its end. A time bound a test
// means to prove adds what was counted, so it holds on a loaded machine and stays the bare
// figure on an idle one.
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
                const auto late = std::chrono::steady_clock::now() - before - m_tick;
                if (late > slack)
                    m_stalledUs += std::chrono::duration_cast<std::chrono::microseconds>(late - slack).count();
            }
        });
    }
    ~StallWatch() { stop(); }
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

    // Ends the count; the milliseconds counted. Later calls return the same.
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
    qint64 stalledMs() const { return m_stalledUs.load() / 1000; }
    QByteArray text() const
    {
        return QByteArray("; a thread beside it was kept waiting ") + QByteArray::number(stalledMs()) + " ms";
    }

private:
    const std::chrono::milliseconds m_tick;
    std::mutex m_lock;
    std::condition_variable m_stopped;
    bool m_stop = false; // under m_lock
    std::atomic<qint64> m_stalledUs{0};
    std::thread m_thread;
};
