/*
 * Runs the trim function on a worker thread, one interval after the last run ended, and records
 * how long each run took. One mutex guards the stop flag and the times; the destructor sets the
 * flag, wakes the thread and joins it, so it waits for a trim under way.
 */
#include "base/heaptrim.h"

#include <malloc.h>
#include <pthread.h>

namespace {
constexpr std::size_t kTimesKept = 1024;
} // namespace

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds interval, Trim trim)
    : m_interval(interval), m_trim(trim ? std::move(trim) : Trim([] { malloc_trim(0); }))
{
    m_thread = std::thread([this] { run(); });
}

HeapTrimmer::~HeapTrimmer()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::vector<double> HeapTrimmer::trimTimesMs() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_times;
}

void HeapTrimmer::run()
{
    pthread_setname_np(pthread_self(), "HeapTrimmer");
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        if (m_wake.wait_for(lock, m_interval, [this] { return m_stop; }))
            return;
        // The trim runs unlocked, so a caller of trimTimesMs() is not held up by it.
        lock.unlock();
        const auto start = std::chrono::steady_clock::now();
        m_trim();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        lock.lock();
        if (m_times.size() == kTimesKept)
            m_times.erase(m_times.begin());
        m_times.push_back(took.count());
    }
}
