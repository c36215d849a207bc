#pragma once

#include "db/dbfilecheck.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace SQLiteDB {

// The main database file (g_dbFilePath); empty while it is not set.
QString mainDatabasePath();

// A database file from another computer on its way to replace one of this client's: a
// copy beside the target, flushed to disk and checked (peerDatabaseProblem), then renamed
// over the target. The slow part, prepareFrom, may run on any thread; install takes the
// database lock. The copy is removed unless it was installed, so a refused or abandoned
// file never touches the target.
class DatabaseReplacement
{
public:
    DatabaseReplacement(const QString &target, DbSchema schema);
    ~DatabaseReplacement();
    DatabaseReplacement(const DatabaseReplacement &) = delete;
    DatabaseReplacement &operator=(const DatabaseReplacement &) = delete;

    // Copies the file at source (or size bytes at data) beside the target, flushes the
    // copy, checks it and makes the client's indexes it lacks (makeOwnIndexes). False
    // with problem() saying why; the target is untouched then.
    bool prepareFrom(const QString &source);
    bool prepareFrom(const char *data, qint64 size);
    bool isPrepared() const { return m_prepared; }

    // Renames the prepared copy over the target while g_dbMutex is held and no other
    // process is writing the old file; beforeSwap runs first, outside the lock. 0 replaced;
    // 3 not replaced (problem() says why), the old file whole.
    int install(const std::function<void()> &beforeSwap = {});

    QString target() const { return m_target; }
    QString problem() const { return m_problem; }

private:
    // Makes the sibling file and hands its open descriptor to write, which fills it.
    bool prepareWith(const std::function<bool(int fd)> &write);
    void discard();

    QString m_target;
    DbSchema m_schema;
    QString m_copy; // the sibling file while it exists
    QString m_problem;
    bool m_prepared = false;
};

// The road by which database files from other computers reach the live ones: each is
// prepared (copied, flushed, checked and indexed: seconds for a large file) on a thread
// that is not the GUI thread and waits here, in the order prepared, until the GUI thread
// takes it and only renames it over the live file (install). The copies nobody took are
// removed with the queue.
class PreparedDatabases
{
public:
    // Any thread but the GUI thread: fill prepares file (one of its prepareFrom); true when
    // file now waits to be taken, else false with *problem saying why (the target untouched).
    bool prepare(std::unique_ptr<DatabaseReplacement> file, const std::function<bool(DatabaseReplacement &)> &fill,
                 QString *problem);
    // The oldest prepared file, or null.
    std::unique_ptr<DatabaseReplacement> take();

private:
    std::mutex m_lock;
    std::deque<std::unique_ptr<DatabaseReplacement>> m_files;
};

// Removes the copies an earlier run left beside target when it ended while one was being
// prepared (their names are made only by DatabaseReplacement), with whatever SQLite kept
// beside them; plain files only, links and folders are left. One log line when any was
// there. The number removed. Start-up only: no replacement may be under way.
int removeStaleCopies(const QString &target);

// Puts a checked copy of the database file source in place of the main database file:
// DatabaseReplacement prepared and installed at once, a refusal logged on one line.
// 0 replaced; 3 not replaced. beforeSwap runs once the copy is ready, just before the swap.
int replaceMainDatabase(const QString &source, const std::function<void()> &beforeSwap = {});

} // namespace SQLiteDB
