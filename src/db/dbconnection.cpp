#include "db/dbconnection.h"

#include "db/dbguard.h"
#include "db/dbworker.h"
#include "db/filewait.h"
#include "db/tablewrites.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>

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

constexpr int kBusyTimeoutMs = 300;

std::atomic<unsigned long long> s_guiThreadOperations{0};

// The batch of the thread that holds the connection: its depth (0 when none runs), how
// many operations opened inside it are still open, and the first failure of the file met
// inside it (SQLITE_OK: none).
int s_batchDepth = 0;
int s_batchOpens = 0;
int s_batchFailure = SQLITE_OK;

bool ownedByThisThread()
{
    return s_owner.load() == std::this_thread::get_id();
}

bool batchOfThisThread()
{
    return ownedByThisThread() && s_batchDepth > 0;
}

int openFile(const char (&path)[256], sqlite3 **handle)
{
    *handle = nullptr;
    const std::string name = bufferText(path);
    sqlite3 *db = SQLiteDB::openGuardedDatabase(QByteArray(name.data(), int(name.size())),
                                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db)
        return 1;
    // A short wait instead of an instant SQLITE_BUSY while another process (an operator's
    // sqlite3 shell, a backup) holds a read transaction on the file.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    *handle = db;
    return 0;
}

int execOn(sqlite3 *db, const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    noteStatementResult(rc);
    return rc;
}

bool fileFailure(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_PROTOCOL:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return true;
    default:
        return false;
    }
}

} // namespace

int openDatabase()
{
    if (batchOfThisThread()) {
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
    const QCoreApplication *app = QCoreApplication::instance();
    const bool onGui = app && app->thread() == QThread::currentThread();
    if (onGui)
        ++s_guiThreadOperations;
    // The writes queued to the worker come first: this operation reads what the views
    // were told and writes after it. While they wait for a file another process holds (or
    // one that fails), an operation of the GUI thread does not go past them: it fails as a
    // file that does not open, at once, instead of waiting on the lock and perhaps landing
    // before them.
    // Either failure keeps the operator waiting: the banners say so until the file lets
    // the database thread in.
    if (!DbWorker::waitForQueuedWrites() && onGui) {
        const DbWorker *worker = DbWorker::existing();
        DbFileWait::noteGuiFailure(worker && worker->state() == DbWorker::State::HeldElsewhere);
        return 1;
    }
    g_dbMutex.lock();
    if (openFile(g_dbFilePath, &g_SqliteDb) != 0) {
        g_dbMutex.unlock();
        if (onGui)
            DbFileWait::noteGuiFailure(false, false);
        return 1;
    }
    SQLiteDB::watchTableWrites(g_SqliteDb);
    s_owner.store(std::this_thread::get_id());
    if (onGui)
        DbFileWait::noteGuiOpened();
    return 0;
}

unsigned long long guiThreadOperations()
{
    return s_guiThreadOperations.load();
}

int closeDatabase()
{
    if (!g_SqliteDb)
        return 0;
    if (batchOfThisThread()) {
        if (s_batchOpens > 0)
            --s_batchOpens;
        return 0;
    }
    sqlite3_close(g_SqliteDb);
    g_SqliteDb = nullptr;
    s_owner.store(std::thread::id());
    g_dbMutex.unlock();
    return 0;
}

int beginTransaction()
{
    return execOn(g_SqliteDb, batchOfThisThread() ? "SAVEPOINT op;" : "BEGIN;");
}

int commitTransaction()
{
    return execOn(g_SqliteDb, batchOfThisThread() ? "RELEASE op;" : "COMMIT;");
}

int rollbackTransaction()
{
    if (batchOfThisThread()) {
        const int rc = execOn(g_SqliteDb, "ROLLBACK TO op;");
        execOn(g_SqliteDb, "RELEASE op;");
        return rc;
    }
    return execOn(g_SqliteDb, "ROLLBACK;");
}

int beginBatch(bool immediate, int busyTimeoutMs)
{
    if (batchOfThisThread()) {
        ++s_batchDepth;
        return SQLITE_OK;
    }
    if (openDatabase() != 0)
        return 1;
    // The batch's own wait for other connections' locks, its COMMIT's included; the
    // connection is closed with the batch, so later operations wait as usual.
    sqlite3_busy_timeout(g_SqliteDb, busyTimeoutMs);
    const int rc = execOn(g_SqliteDb, immediate ? "BEGIN IMMEDIATE;" : "BEGIN;");
    if (rc != SQLITE_OK) {
        closeDatabase();
        return rc;
    }
    s_batchDepth = 1;
    s_batchOpens = 0;
    s_batchFailure = SQLITE_OK;
    return SQLITE_OK;
}

namespace {

void closeBatch()
{
    s_batchDepth = 0;
    s_batchOpens = 0;
    closeDatabase();
}

} // namespace

int endBatch()
{
    if (!batchOfThisThread())
        return SQLITE_OK;
    if (--s_batchDepth > 0)
        return SQLITE_OK;
    if (s_batchFailure != SQLITE_OK) {
        // Something of the batch did not reach the file: none of it is committed.
        const int failure = s_batchFailure;
        if (!sqlite3_get_autocommit(g_SqliteDb))
            execOn(g_SqliteDb, "ROLLBACK;");
        closeBatch();
        return failure;
    }
    int rc = execOn(g_SqliteDb, "COMMIT;");
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(g_SqliteDb))
        execOn(g_SqliteDb, "ROLLBACK;");
    closeBatch();
    return rc;
}

void abortBatch()
{
    if (!batchOfThisThread())
        return;
    if (!sqlite3_get_autocommit(g_SqliteDb))
        execOn(g_SqliteDb, "ROLLBACK;");
    closeBatch();
}

bool inBatch()
{
    return batchOfThisThread();
}

void noteStatementResult(int rc)
{
    if (!fileFailure(rc))
        return;
    if (batchOfThisThread()) {
        if (s_batchFailure == SQLITE_OK)
            s_batchFailure = rc & 0xff;
        return;
    }
    // Only a main-file operation of the GUI thread (the log file has its own connection).
    if (ownedByThisThread())
        DbFileWait::noteGuiFailure((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED);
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
