#pragma once

// How the C library's allocator treats a program whose preview threads start and end
// with every window an operator opens.

#include "base/heaptrim.h"

#include <QCoreApplication>

#include <malloc.h>

#include <chrono>
#include <utility>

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
// the resident size follows what the program really uses. On a thread of its own, never
// the GUI thread's: a trim takes tens of milliseconds in a busy room. The thread ends
// with the application object. Call once the application object exists; the trimmer is
// returned for a bench to read its times. Tests shorten the interval and give a trim.
constexpr int kHeapTrimMs = 60 * 1000;

inline const HeapTrimmer *startHeapTrimming(std::chrono::milliseconds interval = std::chrono::milliseconds(kHeapTrimMs),
                                            HeapTrimmer::Trim trim = {})
{
    // Owned by the application object, so the thread is joined when it goes.
    struct Owner : QObject
    {
        Owner(QObject *parent, std::chrono::milliseconds interval, HeapTrimmer::Trim trim)
            : QObject(parent), trimmer(interval, std::move(trim))
        {
            setObjectName(QStringLiteral("heapTrimmer"));
        }
        HeapTrimmer trimmer;
    };
    return &(new Owner(QCoreApplication::instance(), interval, std::move(trim)))->trimmer;
}
