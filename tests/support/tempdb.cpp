/*
 * Makes SQLite files from the schema files and reads or changes them beside the program, over
 * connections of its own that each call opens and closes. exec() and query() first wait for the
 * program's queued writes; queryNow() and insertNumbered() do not. The trigger helpers build their
 * SQL and run it through exec(). ReadTransaction and holdDatabaseUntilStdinEnds() instead keep a
 * connection open to hold a lock, the second as the body of a separate process.
 */
#include "tempdb.h"

#include "db/dbworker.h"

#include "testenv.h"

#include <QFile>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

TempDb::TempDb()
{
    m_valid = m_dir.isValid() && createFromSchema(mainPath(), mainSchemaPath())
              && createFromSchema(logPath(), logSchemaPath());
}

QString TempDb::mainSchemaPath()
{
    return TestEnv::sourceDir() + "/src/db/schema_main.sql";
}

QString TempDb::logSchemaPath()
{
    return TestEnv::sourceDir() + "/src/db/schema_log.sql";
}

bool TempDb::createFromSchema(const QString &path, const QString &schemaFile)
{
    QFile f(schemaFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Done only after the schema could be opened, so a missing schema leaves an earlier file in
    // place. Otherwise its tables would mix with the new ones.
    QFile::remove(path);
    // One transaction: one sync for the whole schema instead of one per table.
    return exec(path, "BEGIN;\n" + QString::fromUtf8(f.readAll()) + "\nCOMMIT;") == SQLITE_OK;
}

void TempDb::writesQueuedBefore()
{
    // The program's writes go through its database thread: a look at the file, as another
    // connection's, comes after those queued so far (unless another process holds it).
    if (DbWorker *worker = DbWorker::existing())
        worker->waitForQueued();
}

namespace {

// A fixture's own connection writes without waiting for the disk: what it stores only
// sets the scene for a test, and beside another program's flushes each sync of a commit
// can take seconds. The program's connections keep SQLite's setting.
int openUnsynced(const QString &path, sqlite3 **db)
{
    const int rc = sqlite3_open(QFile::encodeName(path).constData(), db);
    return rc == SQLITE_OK ? sqlite3_exec(*db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr) : rc;
}

} // namespace

int TempDb::exec(const QString &path, const QString &sql)
{
    writesQueuedBefore();
    sqlite3 *db = nullptr;
    int rc = openUnsynced(path, &db);
    if (rc == SQLITE_OK) {
        char *err = nullptr;
        // Runs the statements in turn and stops at the first that fails. If that leaves a
        // transaction open, closing the connection rolls it back, so createFromSchema stores
        // either the whole schema or nothing.
        rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        if (err) {
            qWarning("TempDb::exec: %s", err);
            sqlite3_free(err);
        }
    }
    sqlite3_close(db);
    return rc;
}

bool TempDb::insertNumbered(const QString &path, const QString &insertSql, int first, int count)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *insert = nullptr;
    bool ok = openUnsynced(path, &db) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, insertSql.toUtf8().constData(), -1, &insert, nullptr) == SQLITE_OK;
    // Stops at the first row that fails. With first 5 and count 3 it binds 5, 6 and 7.
    for (int number = first; ok && number < first + count; ++number) {
        sqlite3_bind_int(insert, 1, number);
        // The statement must be reset before it can take the next number and run again.
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    // An unfinalized statement would keep sqlite3_close from closing the connection. A null one,
    // when preparing failed, is ignored.
    sqlite3_finalize(insert);
    // The call stands before "&& ok" so that the rollback runs too, and a rollback that works
    // still returns false.
    ok = sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(db);
    return ok;
}

QStringList TempDb::query(const QString &path, const QString &sql, int busyMs)
{
    writesQueuedBefore();
    return queryNow(path, sql, busyMs);
}

QStringList TempDb::queryNow(const QString &path, const QString &sql, int busyMs)
{
    QStringList out;
    sqlite3 *db = nullptr;
    // Read-only, so a wrong path is not created as an empty database. A failed open or query gives
    // an empty list, just like a query without rows.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        if (busyMs > 0)
            sqlite3_busy_timeout(db, busyMs);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                // The text belongs to SQLite and lasts only until the next step, so it is copied
                // at once.
                const auto *t = sqlite3_column_text(st, 0);
                out << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("<null>"));
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

bool TempDb::makeTableFail(const QString &path, const QString &table)
{
    QString sql;
    // The names, such as fail_t_INSERT for table t, must match those makeTableWork drops. A second
    // call before that returns false because the triggers exist. They fire per row, so an UPDATE
    // or DELETE that matches no row still succeeds.
    for (const char *op : {"INSERT", "UPDATE", "DELETE"})
        sql += QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'made to fail'); END;")
                   .arg(table, QLatin1String(op));
    return exec(path, sql) == SQLITE_OK;
}

// A plain BEGIN takes no lock yet; the SELECT is what makes SQLite take the shared lock.
const char ReadTransaction::kSql[] = "BEGIN; SELECT count(*) FROM sqlite_master;";

ReadTransaction::ReadTransaction(const QString &path)
{
    if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) == SQLITE_OK)
        m_holding = sqlite3_exec(m_db, kSql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// May be called again, as the destructor does: by then there is nothing to commit, and closing a
// null connection does nothing.
void ReadTransaction::release()
{
    if (m_holding)
        sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr);
    m_holding = false;
    sqlite3_close(m_db);
    m_db = nullptr;
}

bool TempDb::makeTableWork(const QString &path, const QString &table)
{
    QString sql;
    for (const char *op : {"INSERT", "UPDATE", "DELETE"})
        sql += QStringLiteral("DROP TRIGGER IF EXISTS fail_%1_%2;").arg(table, QLatin1String(op));
    return exec(path, sql) == SQLITE_OK;
}

bool TempDb::addFailingTrigger(const QString &path, const QString &when)
{
    // The name is fixed, so a database takes one such trigger at a time and a second call returns
    // false.
    return exec(path, QStringLiteral("CREATE TRIGGER f %1 BEGIN SELECT RAISE(ABORT, 'made to fail'); END;").arg(when)) == SQLITE_OK;
}

int holdDatabaseUntilStdinEnds(const char *path, const char *sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK || sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 2;
    }
    std::fputs("ready\n", stdout);
    // Standard output to a pipe is buffered, so without the flush the parent would wait for
    // "ready" while this process waits for the parent.
    std::fflush(stdout);
    char byte;
    // Only an interrupted read is repeated; a byte, the end of input or another error lets go of
    // the database.
    while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
