#pragma once

// Keeps a database file from this program's writes in the three ways an operator PC
// meets: another program reading it (a backup: a read transaction, the shared lock),
// another program writing it (the exclusive lock), and a full disk (the small file system
// under the file filled to its last byte; see smallfs.h). Header only.

#include "lockholder.h"
#include "smallfs.h"

#include <QFile>
#include <QString>

#include <memory>

enum class FileHoldKind { Reader, Writer, FullDisk };

class FileHold
{
public:
    // fsDir: the small file system that holds the file (FullDisk only).
    FileHold(FileHoldKind kind, const QString &dbPath, const QString &fsDir = QString())
        : m_kind(kind), m_path(dbPath), m_fs(fsDir)
    {
    }
    ~FileHold() { release(); }
    FileHold(const FileHold &) = delete;
    FileHold &operator=(const FileHold &) = delete;

    static const char *name(FileHoldKind kind)
    {
        switch (kind) {
        case FileHoldKind::Reader:
            return "a reader's hold";
        case FileHoldKind::Writer:
            return "a writer's hold";
        case FileHoldKind::FullDisk:
            return "a full disk";
        }
        return "?";
    }

    // True once the file is held.
    bool take()
    {
        if (m_kind == FileHoldKind::FullDisk) {
            m_filler = SmallFileSystem::fill(m_fs);
            return !m_filler.isEmpty();
        }
        m_lock = std::make_unique<LockHolder>(
            m_path, m_kind == FileHoldKind::Reader ? "BEGIN; SELECT count(*) FROM sqlite_master;" : "BEGIN EXCLUSIVE;");
        return m_lock->waitLocked();
    }

    void release()
    {
        if (!m_filler.isEmpty()) {
            QFile::remove(m_filler);
            m_filler.clear();
        }
        m_lock.reset();
    }

private:
    FileHoldKind m_kind;
    QString m_path;
    QString m_fs;
    QString m_filler;
    std::unique_ptr<LockHolder> m_lock;
};
