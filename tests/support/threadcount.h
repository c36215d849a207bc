#pragma once

#include <QDir>

// Threads of this process right now, so a test can check that every worker it started
// has ended.
inline int processThreadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}
