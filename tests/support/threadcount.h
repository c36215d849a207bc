#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

// Threads of this process right now, so a test can check that every worker it started
// has ended.
inline int processThreadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Stream clients' threads still alive, decode threads and receivers alike. Qt names a
// thread after its class (cut by the system to 15 characters), so this sees every one
// however it was started. A test's cleanup() waits for none to be left before it resets
// settings those threads read, and before the next test starts new ones.
inline int liveClientThreads()
{
    static const QStringList names{
        QStringLiteral("VideoClient"),     QStringLiteral("VideoRtspClient"), QStringLiteral("VideoWebClient"),
        QStringLiteral("PreviewTcpClien"), QStringLiteral("PreviewRtspClie"), QStringLiteral("WebSocketClient"),
    };
    const QString tasks = QStringLiteral("/proc/self/task");
    int live = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && names.contains(QString::fromLatin1(comm.readAll().trimmed())))
            ++live;
    }
    return live;
}
