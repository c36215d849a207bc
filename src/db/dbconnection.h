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
// Main-database table operations the application's main (GUI) thread has opened so far:
// tests check that an edit or another PC's change costs that thread none.
unsigned long long guiThreadOperations();
// Closes g_SqliteDb and releases g_dbMutex; does nothing when no connection is open.
int closeDatabase();
int beginTransaction();
int commitTransaction();
int rollbackTransaction();

// The same for the log file, without a lock and without rollback.
int openLogDatabase();
void closeLogDatabase();
int beginLogTransaction();
int commitLogTransaction();

// A batch: one thread keeps the main connection open and one transaction running across
// many table operations, which then commit together instead of one by one. While it runs,
// the operations of that thread reuse the connection (each becomes a savepoint, so its own
// rollback still undoes only its writes); other threads wait for g_dbMutex as usual.
// Nested batches of the same thread join the outer one.
//
// Starts a batch whose statements (its BEGIN and COMMIT included) wait at most
// busyTimeoutMs for another connection's lock: 0 (SQLITE_OK) with the write lock taken
// when immediate, otherwise SQLite's code with nothing held: SQLITE_BUSY or SQLITE_LOCKED
// when another connection holds the write lock, 1 when the file cannot be opened.
int beginBatch(bool immediate, int busyTimeoutMs);
// Commits the outermost batch and closes (inner ones only count down): SQLITE_OK, or
// COMMIT's code after rolling everything back.
int endBatch();
// Rolls the outermost batch back and closes.
void abortBatch();
// Whether the calling thread runs a batch.
bool inBatch();
// Every statement's result, on any thread: inside this thread's batch, a failure of the
// file itself (full, an I/O error, corrupt, locked by another connection) marks the batch,
// whose endBatch then rolls everything back and returns that code, so a write the file
// did not take is never committed around or reported as stored.
void noteStatementResult(int rc);

// Row callback of an existence query run with sqlite3_exec: flag points at an int that
// ends at 1 when the query returned a row holding any non-null value.
int rowExistsCallback(void *flag, int columnCount, char **values, char **names);
