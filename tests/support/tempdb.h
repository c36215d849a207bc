#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct sqlite3;

// Fresh main and log database files, made from the schema files, in a private folder.
class TempDb
{
public:
    TempDb();
    bool isValid() const { return m_valid; }
    QString dir() const { return m_dir.path(); }
    QString mainPath() const { return m_dir.path() + "/Velstro.db"; }
    QString logPath() const { return m_dir.path() + "/Velstro_Log.db"; }

    static QString mainSchemaPath();
    static QString logSchemaPath();

    // Creates a database file at path from the given schema file.
    static bool createFromSchema(const QString &path, const QString &schemaFile);

    // Runs SQL directly on a file, outside the code under test. Returns SQLite's code.
    static int exec(const QString &path, const QString &sql);
    // Returns once the program's database thread has stored what was queued so far.
    static void writesQueuedBefore();
    // Runs insertSql once for each number first .. first + count - 1, bound to ?1, in one
    // transaction with one prepared statement (a million rows in about a second): true
    // when all were stored.
    static bool insertNumbered(const QString &path, const QString &insertSql, int first, int count);
    // First column of every row of a query, as text ("<null>" for NULL). With busyMs, a read
    // that meets another connection's commit waits for it that long instead of reading
    // nothing.
    static QStringList query(const QString &path, const QString &sql, int busyMs = 0);
    // The same as the file holds it now, without waiting for the program's queued writes
    // (a look taken again and again while they go on).
    static QStringList queryNow(const QString &path, const QString &sql, int busyMs = 0);
    // Makes every INSERT, UPDATE or DELETE on table fail with SQLITE_CONSTRAINT.
    static bool makeTableFail(const QString &path, const QString &table);
    static bool makeTableWork(const QString &path, const QString &table);
    // Adds the trigger "f" that fails a statement with SQLITE_CONSTRAINT ("made to fail")
    // when `when` says, e.g. "BEFORE INSERT ON dp_wall_plan_scene WHEN new.scene_id = 3".
    static bool addFailingTrigger(const QString &path, const QString &when);

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// Another connection reading a database file (an operator's sqlite3 shell, a backup): a
// read transaction whose shared lock keeps any COMMIT on the file waiting until
// release() or the end of the object.
class ReadTransaction
{
public:
    explicit ReadTransaction(const QString &path);
    ~ReadTransaction() { release(); }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

    bool holding() const { return m_holding; }
    void release();

    // The statements that begin such a transaction, for a helper process.
    static const char kSql[];

private:
    sqlite3 *m_db = nullptr;
    bool m_holding = false;
};

// The body of a helper process that holds a database file: opens path, runs sql, says
// "ready" on standard output, waits until its standard input ends or brings a byte,
// then commits whatever sql began and closes. 0, or 2 when the file or sql failed.
int holdDatabaseUntilStdinEnds(const char *path, const char *sql);
