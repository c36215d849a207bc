// What the start-up readies before the pages: the open-file limit and the client's indexes.
#include "app/startupprep.h"

#include "db/dbconnection.h"
#include "widgets/loading.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>

#include <sys/resource.h>

#include <mutex>
#include <thread>

namespace {

// Open files the program may hold at its caps: node links and stream clients, plan
// threads' event loops and the database files, with room to spare.
constexpr rlim_t kDescriptorsWanted = 4096;

} // namespace

void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kDescriptorsWanted)
        qWarning().noquote() << QStringLiteral("open files: the process may hold %1 (its hard limit is %2); at its "
                                               "caps it may need up to %3")
                                    .arg(quint64(limit.rlim_cur))
                                    .arg(limit.rlim_max == RLIM_INFINITY ? QStringLiteral("none")
                                                                         : QString::number(quint64(limit.rlim_max)))
                                    .arg(quint64(kDescriptorsWanted));
}

void makeIndexesAside(const QVector<QPair<QString, SQLiteDB::DbSchema>> &files)
{
    QVector<QPair<QString, SQLiteDB::DbSchema>> lacking;
    for (const auto &file : files) {
        if (!file.first.isEmpty() && SQLiteDB::missingOwnIndexes(file.first, file.second) > 0)
            lacking.append(file);
    }
    if (lacking.isEmpty())
        return;

    MyLoading window;
    window.showAsWindow(QCoreApplication::translate("DatabasePreparing", "正在准备数据库，请稍候……"));

    QEventLoop loop;
    // The lock keeps every table operation of this process (none should come before the
    // pages) from the file until its indexes are stored.
    std::thread maker([&lacking, &loop] {
        {
            std::lock_guard<std::mutex> lock(g_dbMutex);
            for (const auto &file : qAsConst(lacking))
                SQLiteDB::makeOwnIndexes(file.first, file.second);
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    maker.join();
    window.stopAnimation();
}

void makeLiveIndexesAside()
{
    makeIndexesAside({{QString::fromLocal8Bit(g_dbFilePath), SQLiteDB::DbSchema::Main},
                      {QString::fromLocal8Bit(g_logDbFilePath), SQLiteDB::DbSchema::Log}});
}
