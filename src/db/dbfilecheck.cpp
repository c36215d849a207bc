// Checks of database files that come from another computer (a fetch from a management
// node, a project package) before one may replace a database of this client.
#include "db/dbfilecheck.h"

#include "base/logtext.h"
#include "db/dbguard.h"
#include "db/sqlname.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <sqlite3.h>

// Outside any namespace, as Q_INIT_RESOURCE asks.
static void initDbResources()
{
    Q_INIT_RESOURCE(db);
}

namespace SQLiteDB {

namespace {

constexpr char kMagic[] = "SQLite format 3"; // with its terminator: 16 bytes

struct TableColumns
{
    QString name;
    QStringList columns; // filed under sqlNameKey
};
using Schema = QVector<TableColumns>;

QString text(sqlite3_stmt *stmt, int column)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return t ? QString::fromUtf8(t) : QString();
}

QString forLog(const QString &name)
{
    return escapedForLog(name.toUtf8(), 128);
}

// Column names of one ordinary table, under sqlNameKey; false when they cannot be read.
bool columnsOf(sqlite3 *db, const QString &table, QStringList &out)
{
    out.clear();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        out << sqlNameKey(text(stmt, 0));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// The tables and columns this client's own schema file creates, read once by running the
// schema bundled with the program in a private in-memory database.
Schema loadSchema(const char *resource)
{
    initDbResources();
    Schema schema;
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly))
        return schema;
    const QByteArray sql = file.readAll();
    sqlite3 *db = openGuardedDatabase(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db || sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return schema;
    }
    sqlite3_stmt *stmt = nullptr;
    QStringList names;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                               "ORDER BY name", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names << text(stmt, 0);
    }
    sqlite3_finalize(stmt);
    for (const QString &name : qAsConst(names)) {
        TableColumns table{name, {}};
        if (!columnsOf(db, name, table.columns)) {
            schema.clear();
            break;
        }
        schema << table;
    }
    sqlite3_close(db);
    return schema;
}

const Schema &clientSchema(DbSchema which)
{
    // Thread-safe once each: fetches check on the file worker's thread.
    static const Schema mainSchema = loadSchema(":/velstro/db/schema_main.sql");
    static const Schema logSchema = loadSchema(":/velstro/db/schema_log.sql");
    return which == DbSchema::Main ? mainSchema : logSchema;
}

// Empty when the file begins with the SQLite header of a rollback-journal database: the
// main file is copied and replaced whole, which a write-ahead log beside it would break.
QString headerProblem(const QString &path)
{
    QFile file(path);
    const QByteArray header = file.open(QIODevice::ReadOnly) ? file.read(20) : QByteArray();
    if (header.size() < 20 || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return QStringLiteral("not an SQLite database file");
    if (header.at(18) != 1 || header.at(19) != 1)
        return QStringLiteral("not a rollback-journal database (write-ahead log)");
    return QString();
}

// What the file's schema holds that the client never makes, or a table or column of
// the client's schema it lacks.
QString schemaProblem(sqlite3 *db, const Schema &expected)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("its schema cannot be read: ") + QString::fromUtf8(sqlite3_errmsg(db));
    QSet<QString> tables; // ordinary tables, under sqlNameKey
    QString problem;
    int rc = SQLITE_DONE;
    while (problem.isEmpty() && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString type = text(stmt, 0);
        const QString name = text(stmt, 1);
        if (type == QLatin1String("view") || type == QLatin1String("trigger")) {
            problem = QStringLiteral("it holds the %1 \"%2\"").arg(type, forLog(name));
        } else if (type == QLatin1String("table")) {
            if (text(stmt, 2).trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
                problem = QStringLiteral("it holds the virtual table \"%1\"").arg(forLog(name));
            else
                tables.insert(sqlNameKey(name));
        }
    }
    if (problem.isEmpty() && rc != SQLITE_DONE)
        problem = QStringLiteral("its schema cannot be read: ") + QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (!problem.isEmpty())
        return problem;

    for (const TableColumns &table : expected) {
        if (!tables.contains(sqlNameKey(table.name)))
            return QStringLiteral("the table \"%1\" is missing").arg(table.name);
        QStringList have;
        if (!columnsOf(db, table.name, have))
            return QStringLiteral("the columns of \"%1\" cannot be read: ").arg(table.name)
                   + QString::fromUtf8(sqlite3_errmsg(db));
        for (const QString &column : table.columns) {
            if (!have.contains(column))
                return QStringLiteral("the table \"%1\" lacks the column \"%2\"").arg(table.name, column);
        }
    }
    return QString();
}

QString quickCheckProblem(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("quick_check cannot run: ") + QString::fromUtf8(sqlite3_errmsg(db));
    QString problem;
    if (sqlite3_step(stmt) != SQLITE_ROW) {
        problem = QStringLiteral("quick_check failed: ") + QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        const QString first = text(stmt, 0);
        if (first != QLatin1String("ok") || sqlite3_step(stmt) != SQLITE_DONE)
            problem = QStringLiteral("quick_check: ") + forLog(first);
    }
    sqlite3_finalize(stmt);
    return problem;
}

} // namespace

sqlite3 *openPeerDatabase(const QString &path)
{
    sqlite3 *db = openGuardedDatabase(QFile::encodeName(path), SQLITE_OPEN_READONLY);
    if (!db)
        return nullptr;
    int on = -1;
    const bool guarded = sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &on) == SQLITE_OK && on == 0
                         && sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &on) == SQLITE_OK && on == 0;
    if (!guarded) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

QString peerDatabaseProblem(const QString &path, DbSchema which)
{
    const Schema &expected = clientSchema(which);
    if (expected.isEmpty())
        return QStringLiteral("the client's own schema cannot be read");
    QString problem = headerProblem(path);
    if (!problem.isEmpty())
        return problem;
    sqlite3 *db = openPeerDatabase(path);
    if (!db)
        return QStringLiteral("it does not open as a database");
    problem = schemaProblem(db, expected);
    if (problem.isEmpty())
        problem = quickCheckProblem(db);
    sqlite3_close(db);
    return problem;
}

} // namespace SQLiteDB
