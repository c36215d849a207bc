#pragma once

// Holds the write lock of a database file from a connection of its own, on a thread of its
// own, as another process (a backup, an operator's shell) would.

#include "stallwait.h"

#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

class LockHolder
{
public:
    explicit LockHolder(const QString &path)
    {
        m_thread = std::thread([this, p = QFile::encodeName(path)] {
            sqlite3 *db = nullptr;
            if (sqlite3_open(p.constData(), &db) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
                m_locked = true;
                while (!m_release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            } else {
                m_failed = true;
            }
            sqlite3_close(db);
            m_locked = false;
            m_done = true;
        });
    }
    ~LockHolder()
    {
        release();
        m_thread.join();
    }
    bool waitLocked() { return waitBeyondStalls([this] { return m_locked.load() || m_failed.load(); }, 5000) && m_locked; }
    void release() { m_release = true; }
    bool done() const { return m_done; }

private:
    std::thread m_thread;
    std::atomic<bool> m_locked{false}, m_failed{false}, m_release{false}, m_done{false};
};

