#pragma once

// Points the database layer's path buffers at test files for the life of the object.
#include "db/dbconnection.h"
#include "tempdb.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstring>
#include <sqlite3.h>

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

// Another process reading the file: holds a shared lock while it lives, so no COMMIT can
// take the file.
class FileReader
{
public:
    explicit FileReader(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK)
            return;
        m_holding = sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM dp_sys_config;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~FileReader() { sqlite3_close(m_db); }
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;
    bool isHolding() const { return m_holding; }

private:
    sqlite3 *m_db = nullptr;
    bool m_holding = false;
};
