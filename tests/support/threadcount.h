#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

// Threads of this process right now, so a test can check that every worker it started
// has ended.
inline int processThreadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Threads of this process named one of names (as the system keeps them: cut to 15
// characters), counting also threads just started. Qt names a thread after its class, but
// a thread just started still carries the name of the thread that started it until Qt
// renames it: those are counted too (the main thread's name, any thread but the main
// one), or a check made in that moment would read none and the renamed thread would turn
// up a moment later.
inline int liveThreadsStartedAs(const QStringList &names)
{
    const QString tasks = QStringLiteral("/proc/self/task");
    const auto nameOf = [&tasks](const QString &task) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        return comm.open(QIODevice::ReadOnly) ? QString::fromLatin1(comm.readAll().trimmed()) : QString();
    };
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QString mainName = nameOf(self);
    int live = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name = nameOf(task);
        if (names.contains(name) || (task != self && !mainName.isEmpty() && name == mainName))
            ++live;
    }
    return live;
}

// The names stream clients' threads carry, decode threads and receivers alike.
inline QStringList clientThreadNames()
{
    return {
        QStringLiteral("VideoClient"),     QStringLiteral("VideoRtspClient"), QStringLiteral("VideoWebClient"),
        QStringLiteral("PreviewTcpClien"), QStringLiteral("PreviewRtspClie"), QStringLiteral("WebSocketClient"),
    };
}

// Stream clients' threads still alive, however they were started. A test's cleanup()
// waits for none to be left before it resets settings those threads read, and before the
// next test starts new ones.
inline int liveClientThreads()
{
    return liveThreadsStartedAs(clientThreadNames());
}

// Threads of this process whose name is one of names (as the system keeps it: cut to
// 15 characters), e.g. the plan runner's "PollWorker" threads.
inline int liveThreadsNamed(const QStringList &names)
{
    const QString tasks = QStringLiteral("/proc/self/task");
    int live = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && names.contains(QString::fromLatin1(comm.readAll().trimmed())))
            ++live;
    }
    return live;
}
