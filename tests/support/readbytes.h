#pragma once

// What this process has read, from /proc, for tests that bound what a check or a control
// reads.

#include <QByteArray>
#include <QFile>

// Bytes the process has read from files and sockets so far; -1 where unknown.
inline qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
