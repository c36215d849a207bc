/*
 * Counts scaled copies for the whole process in one atomic integer.
 */
#include "widgets/scaledpicture.h"

#include <atomic>

namespace {
std::atomic<int> g_made{0};
}

int ScaledCopies::made()
{
    return g_made.load();
}

void ScaledCopies::countOne()
{
    ++g_made;
}
