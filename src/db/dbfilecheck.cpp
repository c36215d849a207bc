// Checks of database files that come from another computer (a fetch from a management
// node, a project package) before one may replace a database of this client.
#include "db/dbfilecheck.h"

#include "base/logtext.h"
#include "db/dbconnection.h"
#include "db/dbfilereplace.h"
#include "db/dbguard.h"
#include "db/sqlname.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
// How long the start-up clean waits for another process's write on the file.
constexpr int kLockWaitMs = 1000;

struct TableColumns
{
    QString name;
    QStringList columns; // filed under sqlNameKey
};

struct Schema
{
    QVector<TableColumns> tables;
    // The views, triggers and virtual tables the schema file makes itself (none today),
    // as objectKey gives them.
    QSet<QString> ownObjects;
    // The indexes the schema file makes: name, statement and shape (indexShape).
    struct Index
    {
        QString name;
        QString sql;
        QString shape;
    };
    QVector<Index> indexes;
    bool isEmpty() const { return tables.isEmpty(); }
};

// A schema object that may run or show stored code: what a file from elsewhere must not
// bring unless the client's own schema makes it.
struct CodeObject
{
    QString kind; // "view", "trigger" or "virtual table"
    QString name;
};

QString text(sqlite3_stmt *stmt, int column)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return t ? QString::fromUtf8(t) : QString();
}

QString forLog(const QString &name)
{
    return escapedForLog(name.toUtf8(), 128);
}

QString objectKey(const CodeObject &object)
{
    return object.kind + QLatin1Char(':') + sqlNameKey(object.name);
}

// Walks the schema table of db: the views, triggers and virtual tables into code, the
// ordinary tables (under sqlNameKey) into tables. False, with error set, when the schema
// cannot be read.
bool readSchemaTable(sqlite3 *db, QVector<CodeObject> &code, QSet<QString> *tables, QString &error)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &stmt, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString type = text(stmt, 0);
        const QString name = text(stmt, 1);
        if (type == QLatin1String("view") || type == QLatin1String("trigger")) {
            code.append({type, name});
        } else if (type == QLatin1String("table")) {
            if (text(stmt, 2).trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
                code.append({QStringLiteral("virtual table"), name});
            else if (tables)
                tables->insert(sqlNameKey(name));
        }
    }
    if (rc != SQLITE_DONE)
        error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// The code objects of db that the client's schema does not make.
bool foreignCodeObjects(sqlite3 *db, const Schema &expected, QVector<CodeObject> &foreign, QSet<QString> *tables,
                        QString &error)
{
    QVector<CodeObject> code;
    if (!readSchemaTable(db, code, tables, error))
        return false;
    foreign.clear();
    for (const CodeObject &object : qAsConst(code)) {
        if (!expected.ownObjects.contains(objectKey(object)))
            foreign.append(object);
    }
    return true;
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

// What an index of db indexes, as a text to compare: its table and key columns in order
// (names under sqlNameKey, with their direction and collation), whether it is unique and
// whether partial. Empty when it cannot be read.
QString indexShape(sqlite3 *db, const QString &index)
{
    const QByteArray name = index.toUtf8();
    QString table;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?1", -1, &stmt,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            table = text(stmt, 0);
    }
    sqlite3_finalize(stmt);
    if (table.isEmpty())
        return QString();
    QString shape = sqlNameKey(table) + QLatin1Char('(');
    if (sqlite3_prepare_v2(db, "SELECT name, \"desc\", coll FROM pragma_index_xinfo(?1) WHERE \"key\" = 1 ORDER BY seqno",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const bool expression = sqlite3_column_type(stmt, 0) == SQLITE_NULL;
            shape += (expression ? QStringLiteral("<expression>") : sqlNameKey(text(stmt, 0))) + QLatin1Char(' ')
                     + QString::number(sqlite3_column_int(stmt, 1)) + QLatin1Char(' ') + text(stmt, 2).toUpper()
                     + QLatin1Char(',');
        }
    }
    sqlite3_finalize(stmt);
    shape += QLatin1Char(')');
    const QByteArray tableName = table.toUtf8();
    if (sqlite3_prepare_v2(db, "SELECT \"unique\", partial FROM pragma_index_list(?1) WHERE name = ?2", -1, &stmt,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, tableName.constData(), tableName.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, name.constData(), name.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            shape += QStringLiteral(" unique %1 partial %2").arg(sqlite3_column_int(stmt, 0)).arg(sqlite3_column_int(stmt, 1));
        else
            shape.clear();
    }
    sqlite3_finalize(stmt);
    return shape;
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
                               "AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names << text(stmt, 0);
    }
    sqlite3_finalize(stmt);
    for (const QString &name : qAsConst(names)) {
        TableColumns table{name, {}};
        if (!columnsOf(db, name, table.columns)) {
            schema.tables.clear();
            break;
        }
        schema.tables << table;
    }
    QVector<CodeObject> code;
    QString error;
    if (readSchemaTable(db, code, nullptr, error)) {
        for (const CodeObject &object : qAsConst(code))
            schema.ownObjects.insert(objectKey(object));
    } else {
        schema.tables.clear();
    }
    if (sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            schema.indexes.append({text(stmt, 0), text(stmt, 1), QString()});
    }
    sqlite3_finalize(stmt);
    for (Schema::Index &index : schema.indexes)
        index.shape = indexShape(db, index.name);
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
    QVector<CodeObject> foreign;
    QSet<QString> tables; // ordinary tables, under sqlNameKey
    QString error;
    if (!foreignCodeObjects(db, expected, foreign, &tables, error))
        return QStringLiteral("its schema cannot be read: ") + error;
    if (!foreign.isEmpty())
        return QStringLiteral("it holds the %1 \"%2\"").arg(foreign.first().kind, forLog(foreign.first().name));

    for (const TableColumns &table : expected.tables) {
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

// A connection on which no stored view or trigger runs.
sqlite3 *openWithoutStoredCode(const QString &path, int flags)
{
    sqlite3 *db = openGuardedDatabase(QFile::encodeName(path), flags);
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

} // namespace

sqlite3 *openPeerDatabase(const QString &path)
{
    return openWithoutStoredCode(path, SQLITE_OPEN_READONLY);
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

int dropForeignCodeObjects(const QString &path, DbSchema which)
{
    const Schema &expected = clientSchema(which);
    if (expected.isEmpty()) {
        qWarning().noquote() << QStringLiteral("database: %1 not looked at: the client's own schema cannot be read").arg(path);
        return -1;
    }
    sqlite3 *db = openWithoutStoredCode(path, SQLITE_OPEN_READWRITE);
    if (!db) {
        qWarning().noquote() << QStringLiteral("database: %1 does not open to be looked at").arg(path);
        return -1;
    }
    sqlite3_busy_timeout(db, kLockWaitMs);
    QVector<CodeObject> foreign;
    QString error;
    int dropped = 0;
    if (!foreignCodeObjects(db, expected, foreign, nullptr, error)) {
        qWarning().noquote() << QStringLiteral("database: the schema of %1 cannot be read: %2").arg(path, error);
        dropped = -1;
    } else if (!foreign.isEmpty() && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        for (const CodeObject &object : qAsConst(foreign)) {
            const QString quoted = QLatin1Char('"') + QString(object.name).replace(QLatin1Char('"'), QStringLiteral("\"\""))
                                   + QLatin1Char('"');
            const QString kind = object.kind == QLatin1String("virtual table") ? QStringLiteral("TABLE")
                                                                               : object.kind.toUpper();
            const QByteArray sql = QStringLiteral("DROP %1 IF EXISTS %2").arg(kind, quoted).toUtf8();
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
                qWarning().noquote() << QStringLiteral("database: the %1 \"%2\" of %3 is not the client's own; dropped")
                                            .arg(object.kind, forLog(object.name), path);
                ++dropped;
            } else {
                qWarning().noquote() << QStringLiteral("database: the %1 \"%2\" of %3 is not the client's own and "
                                                       "cannot be dropped: %4")
                                            .arg(object.kind, forLog(object.name), path,
                                                 QString::fromUtf8(sqlite3_errmsg(db)));
            }
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            qWarning().noquote() << QStringLiteral("database: the drops in %1 are not stored: %2")
                                        .arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            dropped = -1;
        }
    } else if (!foreign.isEmpty()) {
        qWarning().noquote() << QStringLiteral("database: %1 is busy; its schema is not cleaned: %2")
                                    .arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
        dropped = -1;
    }
    sqlite3_close(db);
    return dropped;
}

namespace {

using PresentNames = QHash<QString, QPair<QString, QString>>; // name key -> type, name

// The client's indexes that db lacks (or holds in another form), and what it holds under
// each name, in any case: its type and, for an index, what it indexes. Our index renamed
// along with its table (SQLite rewrites the statement) still counts as ours. False when
// the schema cannot be read.
bool missingIndexes(sqlite3 *db, const Schema &expected, QVector<Schema::Index> &missing, PresentNames &present)
{
    sqlite3_stmt *stmt = nullptr;
    bool read = false;
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &stmt, nullptr) == SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            present.insert(sqlNameKey(text(stmt, 1)), {text(stmt, 0), text(stmt, 1)});
        read = rc == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    for (const Schema::Index &index : expected.indexes) {
        const auto found = present.constFind(sqlNameKey(index.name));
        if (found == present.constEnd() || found->first != QLatin1String("index")
            || indexShape(db, found->second) != index.shape)
            missing.append(index);
    }
    return read;
}

} // namespace

int missingOwnIndexes(const QString &path, DbSchema which)
{
    const Schema &expected = clientSchema(which);
    if (expected.isEmpty() || expected.indexes.isEmpty())
        return 0;
    sqlite3 *db = openWithoutStoredCode(path, SQLITE_OPEN_READONLY);
    if (!db)
        return 0;
    sqlite3_busy_timeout(db, kLockWaitMs);
    QVector<Schema::Index> missing;
    PresentNames present;
    const bool read = missingIndexes(db, expected, missing, present);
    sqlite3_close(db);
    return read ? missing.size() : 0;
}

int makeOwnIndexes(const QString &path, DbSchema which)
{
    const Schema &expected = clientSchema(which);
    if (expected.isEmpty())
        return -1;
    if (expected.indexes.isEmpty())
        return 0;
    sqlite3 *db = openWithoutStoredCode(path, SQLITE_OPEN_READWRITE);
    if (!db) {
        qWarning().noquote() << QStringLiteral("database: %1 does not open to make its indexes").arg(path);
        return -1;
    }
    sqlite3_busy_timeout(db, kLockWaitMs);
    QVector<Schema::Index> missing;
    PresentNames present;
    int made = missingIndexes(db, expected, missing, present) ? 0 : -1;
    if (made < 0) {
        qWarning().noquote() << QStringLiteral("database: the schema of %1 cannot be read: %2")
                                    .arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
    } else if (!missing.isEmpty() && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        QElapsedTimer clock;
        clock.start();
        for (const Schema::Index &index : qAsConst(missing)) {
            const auto found = present.constFind(sqlNameKey(index.name));
            // An index of another form under our name is made anew; anything else of the
            // name is left, and the index is not made.
            const bool other = found != present.constEnd() && found->first == QLatin1String("index");
            const QByteArray drop =
                QStringLiteral("DROP INDEX \"%1\"").arg(QString(other ? found->second : QString()).replace('"', "\"\"")).toUtf8();
            if ((!other || sqlite3_exec(db, drop.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                && sqlite3_exec(db, index.sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
                ++made;
            } else {
                qWarning().noquote() << QStringLiteral("database: the index \"%1\" cannot be made in %2: %3")
                                            .arg(index.name, path, QString::fromUtf8(sqlite3_errmsg(db)));
            }
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
            if (made > 0)
                qWarning().noquote() << QStringLiteral("database: %1 lacked %2 of the client's %3 indexes; made in %4 ms")
                                            .arg(path)
                                            .arg(made)
                                            .arg(expected.indexes.size())
                                            .arg(clock.elapsed());
        } else {
            qWarning().noquote() << QStringLiteral("database: the indexes of %1 are not stored: %2")
                                        .arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            made = -1;
        }
    } else if (!missing.isEmpty()) {
        qWarning().noquote() << QStringLiteral("database: %1 is busy; its indexes are not made: %2")
                                    .arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
        made = -1;
    }
    sqlite3_close(db);
    return made;
}

void readyLiveDatabase(const QString &path, DbSchema which, bool makeIndexes)
{
    if (path.isEmpty())
        return;
    // A close while a received file was being prepared left its copy, up to the whole
    // file's size, beside the live one.
    removeStaleCopies(path);
    if (!QFileInfo::exists(path))
        return;
    // No table operation of this process runs meanwhile.
    std::lock_guard<std::mutex> lock(g_dbMutex);
    // A fifo left at the journal's name would hold the schema read for ever.
    if (moveAsideOddCompanions(path) >= 0 && dropForeignCodeObjects(path, which) >= 0 && makeIndexes)
        makeOwnIndexes(path, which);
}

} // namespace SQLiteDB
