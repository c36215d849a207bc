#pragma once

#include <QDir>

// Threads of this process right now, as the system lists them; a thread that has just
// been waited for may stay listed for a moment, so compare with QTRY_*.
inline int processThreadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}
