#pragma once

// Points the database layer's path buffers at test files for the life of the object.
#include "db/dbconnection.h"
#include "tempdb.h"

#include <QFile>
#include <QString>
#include <cstring>

class DbPaths
{
public:
    explicit DbPaths(const TempDb &db) : DbPaths(db.mainPath(), db.logPath()) {}
    DbPaths(const QString &main, const QString &log)
    {
        set(g_dbFilePath, main);
        set(g_logDbFilePath, log);
    }
    ~DbPaths()
    {
        std::memset(g_dbFilePath, 0, sizeof g_dbFilePath);
        std::memset(g_logDbFilePath, 0, sizeof g_logDbFilePath);
    }
    DbPaths(const DbPaths &) = delete;
    DbPaths &operator=(const DbPaths &) = delete;

private:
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
    if (!g_dbMutex.try_lock())
        return false;
    g_dbMutex.unlock();
    return true;
}
