#pragma once

// Points the database layer's path buffers at test files for the life of the object,
// then gives them back what they held before (empty, unless an outer DbPaths set them).
#include "db/dbconnection.h"
#include "db/dbworker.h"
#include "tempdb.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstring>

// Waits until the database worker has stored every write queued so far, then runs the
// reports that are due (the views hear of what was stored), as the event loop would.
inline void settleDatabaseWrites()
{
    if (DbWorker *worker = DbWorker::existing()) {
        worker->waitForQueued(true);
        worker->runReports();
    }
}

class DbPaths
{
public:
    explicit DbPaths(const TempDb &db) : DbPaths(db.mainPath(), db.logPath()) {}
    DbPaths(const QString &main, const QString &log)
    {
        std::memcpy(m_oldMain, g_dbFilePath, sizeof m_oldMain);
        std::memcpy(m_oldLog, g_logDbFilePath, sizeof m_oldLog);
        set(g_dbFilePath, main);
        set(g_logDbFilePath, log);
    }
    ~DbPaths()
    {
        // Writes still queued belong to these files.
        settleDatabaseWrites();
        std::memcpy(g_dbFilePath, m_oldMain, sizeof m_oldMain);
        std::memcpy(g_logDbFilePath, m_oldLog, sizeof m_oldLog);
    }
    DbPaths(const DbPaths &) = delete;
    DbPaths &operator=(const DbPaths &) = delete;

private:
    char m_oldMain[sizeof g_dbFilePath];
    char m_oldLog[sizeof g_logDbFilePath];

    static void set(char (&buffer)[256], const QString &path)
    {
        std::memset(buffer, 0, sizeof buffer);
        const QByteArray bytes = QFile::encodeName(path);
        std::strncpy(buffer, bytes.constData(), sizeof buffer - 1);
    }
};

// True when g_dbMutex is free right now (taken and given back at once).
inline bool dbMutexFree()
{
    // The worker holds it only while it stores what is queued.
    if (DbWorker *worker = DbWorker::existing())
        worker->waitForQueued(true);
    if (!g_dbMutex.try_lock())
        return false;
    g_dbMutex.unlock();
    return true;
}

// Fresh database files from the schema, with the path buffers pointed at them; tests
// build one in init() and drop it in cleanup().
struct FreshDb
{
    TempDb files;
    DbPaths paths{files};

    QString mainPath() const { return files.mainPath(); }
    QString logPath() const { return files.logPath(); }
    QStringList mainRows(const QString &sql) const { return TempDb::query(files.mainPath(), sql); }
    int mainExec(const QString &sql) const { return TempDb::exec(files.mainPath(), sql); }
};
