#pragma once

// This process's resident size, read from /proc, for tests that bound memory use.

#include <QByteArray>
#include <QFile>
#include <QString>

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when unknown.
inline qint64 procStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline qint64 residentKb() { return procStatusKb("VmRSS:"); }

// The peak resident size since the last resetPeakResident(), in kB; -1 when unknown.
inline qint64 peakResidentKb() { return procStatusKb("VmHWM:"); }

// Starts a new peak (Linux: 5 in clear_refs resets it); false where the kernel does not
// offer it.
inline bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Under AddressSanitizer the resident size also counts its shadow memory and the
// quarantine of freed blocks, so a bound on it says nothing about the program's own use:
// memory tests check their bound only where this holds.
constexpr bool kResidentSizeMeaningful =
#if defined(__SANITIZE_ADDRESS__)
    false;
#else
    true;
#endif
