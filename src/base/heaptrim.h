#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Gives what the allocator's arenas hold free back to the system at an interval, on a
// thread of its own: malloc_trim walks every free chunk of every arena (tens of
// milliseconds in a busy room, hundreds on a loaded machine), which on the GUI thread
// delayed every tap that met it. The thread ends with the object.
class HeapTrimmer
{
public:
    using Trim = std::function<void()>;
    // trim defaults to malloc_trim(0); tests give their own.
    explicit HeapTrimmer(std::chrono::milliseconds interval, Trim trim = {});
    ~HeapTrimmer();
    HeapTrimmer(const HeapTrimmer &) = delete;
    HeapTrimmer &operator=(const HeapTrimmer &) = delete;

    // How long each trim took so far, in milliseconds, oldest first (the last 1,024).
    std::vector<double> trimTimesMs() const;

private:
    void run();

    const std::chrono::milliseconds m_interval;
    const Trim m_trim;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::vector<double> m_times;
    std::thread m_thread;
};
