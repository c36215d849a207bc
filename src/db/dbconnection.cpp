#include "db/dbconnection.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <thread>

char g_dbFilePath[256] = {};
char g_logDbFilePath[256] = {};
std::mutex g_dbMutex;
sqlite3 *g_SqliteDb = nullptr;
sqlite3 *g_SqliteLogDb = nullptr;

namespace {

// The thread whose operation holds the main connection (debug check of nested opens).
std::atomic<std::thread::id> s_owner{std::thread::id()};

// A buffer filled by someone else may lack its terminator: never read past it.
std::string bufferText(const char (&buffer)[256])
{
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

// The thread running a batch, and how many operations of it are open (0 or 1; only that
// thread reads or writes the count).
std::atomic<std::thread::id> s_batchOwner{std::thread::id()};
int s_batchOpens = 0;

bool inBatch()
{
    return s_batchOwner.load() == std::this_thread::get_id();
}

constexpr int kBusyTimeoutMs = 300;

int openFile(const char (&path)[256], sqlite3 **handle)
{
    *handle = nullptr;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open(bufferText(path).c_str(), &db);
    if (rc != SQLITE_OK) {
        sqlite3_close(db); // sqlite3_open hands out a handle even when it fails
        return 1;
    }
    // A short wait instead of an instant SQLITE_BUSY while another process (an operator's
    // sqlite3 shell, a backup) holds a read transaction on the file.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    *handle = db;
    return 0;
}

int execOn(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

} // namespace

int openDatabase()
{
    if (inBatch()) {
#ifndef NDEBUG
        if (s_batchOpens > 0) {
            std::fprintf(stderr, "openDatabase: a table operation was called inside another one in a batch\n");
            std::fflush(stderr);
            std::abort();
        }
#endif
        ++s_batchOpens;
        return 0;
    }
#ifndef NDEBUG
    if (s_owner.load() == std::this_thread::get_id()) {
        std::fprintf(stderr, "openDatabase: this thread already holds the main database; a table "
                             "operation was called inside another one and would wait for ever\n");
        std::fflush(stderr);
        std::abort();
    }
#endif
    g_dbMutex.lock();
    if (openFile(g_dbFilePath, &g_SqliteDb) != 0) {
        g_dbMutex.unlock();
        return 1;
    }
    s_owner.store(std::this_thread::get_id());
    return 0;
}

int closeDatabase()
{
    if (inBatch()) {
        if (s_batchOpens > 0)
            --s_batchOpens;
        return 0;
    }
    if (!g_SqliteDb)
        return 0;
    sqlite3_close(g_SqliteDb);
    g_SqliteDb = nullptr;
    s_owner.store(std::thread::id());
    g_dbMutex.unlock();
    return 0;
}

int beginTransaction()
{
    return execOn(g_SqliteDb, inBatch() ? "SAVEPOINT operation;" : "BEGIN;");
}

int commitTransaction()
{
    return execOn(g_SqliteDb, inBatch() ? "RELEASE operation;" : "COMMIT;");
}

int rollbackTransaction()
{
    if (inBatch()) {
        const int rc = execOn(g_SqliteDb, "ROLLBACK TO operation;");
        execOn(g_SqliteDb, "RELEASE operation;");
        return rc;
    }
    return execOn(g_SqliteDb, "ROLLBACK;");
}

int beginBatch()
{
    if (inBatch())
        return 1;
    if (openDatabase() != 0)
        return 1;
    if (execOn(g_SqliteDb, "BEGIN;") != SQLITE_OK) {
        closeDatabase();
        return 1;
    }
    s_batchOpens = 0;
    s_batchOwner.store(std::this_thread::get_id());
    return 0;
}

int endBatch(bool commit)
{
    if (!inBatch())
        return SQLITE_MISUSE;
    s_batchOwner.store(std::thread::id());
    s_batchOpens = 0;
    int rc = execOn(g_SqliteDb, commit ? "COMMIT;" : "ROLLBACK;");
    // A failed COMMIT leaves the transaction open: undo it so nothing half-written stays.
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(g_SqliteDb))
        execOn(g_SqliteDb, "ROLLBACK;");
    closeDatabase();
    return rc;
}

int openLogDatabase()
{
    return openFile(g_logDbFilePath, &g_SqliteLogDb);
}

void closeLogDatabase()
{
    if (!g_SqliteLogDb)
        return;
    sqlite3_close(g_SqliteLogDb);
    g_SqliteLogDb = nullptr;
}

int beginLogTransaction()
{
    return execOn(g_SqliteLogDb, "BEGIN;");
}

int commitLogTransaction()
{
    return execOn(g_SqliteLogDb, "COMMIT;");
}

int rowExistsCallback(void *flag, int columnCount, char **values, char ** /*names*/)
{
    int *exists = static_cast<int *>(flag);
    *exists = 0;
    for (int i = 0; i < columnCount; ++i) {
        if (values && values[i]) {
            *exists = 1;
            break;
        }
    }
    return 0;
}
