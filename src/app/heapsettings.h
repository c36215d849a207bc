#pragma once

// How the C library's allocator treats a program whose preview threads start and end
// with every window an operator opens: set once at the start of main, before any thread.

#include <malloc.h>

// glibc gives each new thread an arena of its own, up to eight per core, and what a
// thread allocated stays in its arena after it ends; big blocks (a decoder's pictures, a
// stream's packet ring) are also kept there once one has been freed, as the allocator
// then raises its mmap threshold. Through a day of windows opened and closed the process
// then holds more and more freed memory across dozens of arenas. A few shared arenas and
// a fixed threshold, so blocks of a picture's size and above are mapped on their own and
// go back to the system when freed, keep the resident size flat.
inline void boundHeapArenas()
{
    mallopt(M_ARENA_MAX, 4);
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}
