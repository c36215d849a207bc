#pragma once

#include <mutex>

struct sqlite3;

// Process-wide connection state of the two database files. The main connection exists
// only while one table operation runs and g_dbMutex is held for exactly that time; the
// log connection has no lock (its only user runs on the GUI thread).

// Paths of the main and the log database file, filled at start-up when still empty.
// While a buffer is empty SQLite opens a private temporary database: no file is touched.
extern char g_dbFilePath[256];
extern char g_logDbFilePath[256];

extern std::mutex g_dbMutex; // not recursive: a table operation never opens inside another
extern sqlite3 *g_SqliteDb;
extern sqlite3 *g_SqliteLogDb;

// Locks g_dbMutex and opens the main file: 0 with the mutex held, or 1 with the mutex
// released and g_SqliteDb null. A missing file in an existing folder is created empty.
// Debug builds abort with a message when the calling thread already holds the database,
// which would otherwise hang for ever.
int openDatabase();
// Closes g_SqliteDb and releases g_dbMutex; does nothing when no connection is open.
int closeDatabase();
int beginTransaction();
int commitTransaction();
int rollbackTransaction();

// Several table operations of one thread as one transaction (one sync to disk instead of
// one per operation). beginBatch opens the main file, holds g_dbMutex and begins; until
// endBatch the thread's operations reuse that connection, and their own transactions
// become savepoints inside the batch, so a failed operation still undoes only its own
// writes. Other threads wait for the whole batch. beginBatch: 0, or 1 when the file
// cannot be opened or this thread already runs a batch (nothing is held then).
// endBatch commits (or rolls back) and releases: SQLite's code of the COMMIT.
int beginBatch();
int endBatch(bool commit);

// The same for the log file, without a lock and without rollback.
int openLogDatabase();
void closeLogDatabase();
int beginLogTransaction();
int commitLogTransaction();

// Row callback of an existence query run with sqlite3_exec: flag points at an int that
// ends at 1 when the query returned a row holding any non-null value.
int rowExistsCallback(void *flag, int columnCount, char **values, char **names);
