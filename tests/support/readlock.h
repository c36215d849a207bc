#pragma once

// Holds a read transaction on a database file from a connection of its own, as another
// process reading the file would: writers there can still write, but their COMMIT waits
// out its busy timeout and fails with SQLITE_BUSY. Released when the object goes.
#include <QFile>
#include <QString>
#include <sqlite3.h>

class ReadLock
{
public:
    explicit ReadLock(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return;
        // A read transaction takes its lock only with its first read.
        m_held = sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReadLock()
    {
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    ReadLock(const ReadLock &) = delete;
    ReadLock &operator=(const ReadLock &) = delete;

    bool isHeld() const { return m_held; }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};
