#pragma once

// How the C library's allocator treats a program whose preview threads start and end
// with every window an operator opens.

#include <QCoreApplication>
#include <QTimer>

#include <malloc.h>

// glibc gives each new thread an arena of its own, up to eight per core, and keeps what a
// thread freed inside its arena's heaps, which shrink only from the top. Through a day
// of windows opened and closed the process then holds more and more freed memory across
// dozens of arenas. A few shared arenas keep that spread small. Set once at the start
// of main, before any thread.
inline void boundHeapArenas()
{
    mallopt(M_ARENA_MAX, 4);
}

// What the arenas hold free goes back to the system once a minute (malloc_trim also
// releases free pages inside the heaps, which the allocator never does by itself), so
// the resident size follows what the program really uses. A few milliseconds on the GUI
// thread. Call once the application object exists.
constexpr int kHeapTrimMs = 60 * 1000;

inline void startHeapTrimming()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] { malloc_trim(0); });
    timer->start(kHeapTrimMs);
}
