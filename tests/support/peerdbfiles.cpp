/*
 * Builds SQLite files of several shapes, each defined by a piece of SQL. shapeSql supplies the
 * SQL, make chooses whether it runs on a copy of the main schema or on an empty path, and bytes
 * goes through make in a temporary directory to return the file's contents. A failed step comes
 * back as false, or as an empty array from bytes.
 */
#include "peerdbfiles.h"

#include "tempdb.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace PeerDbFiles {

QString shapeSql(Shape shape)
{
    switch (shape) {
    case Sound:
        return QStringLiteral("INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('node', 'marker', 'sound');");
    case LoopingView:
        return QStringLiteral("DROP TABLE dp_sys_config;"
                              "CREATE VIEW dp_sys_config (name, \"key\", value) AS "
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                              "SELECT 'sys_setting', 'db_version', i FROM n;");
    case WipingTrigger:
        return QStringLiteral("CREATE TRIGGER dp_wall_window_added AFTER INSERT ON dp_wall_window BEGIN "
                              "UPDATE dp_sys_config SET value = '127.0.0.99' WHERE \"key\" = 'manager_ip';"
                              "DELETE FROM dp_user; END;");
    case ForeignTables:
        return QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                              "INSERT INTO notes (body) VALUES ('a'), ('b');");
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return QString();
}

bool makeFromMainSchema(const QString &path, const QString &sql)
{
    if (!TempDb::createFromSchema(path, TempDb::mainSchemaPath()))
        return false;
    return sql.isEmpty() || TempDb::exec(path, sql) == SQLITE_OK;
}

bool make(const QString &path, Shape shape)
{
    if (shape == ForeignTables) {
        // A file left at path could already hold a notes table, and CREATE TABLE would then fail.
        QFile::remove(path);
        return TempDb::exec(path, shapeSql(shape)) == SQLITE_OK;
    }
    return makeFromMainSchema(path, shapeSql(shape));
}

QByteArray bytes(Shape shape)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/peer.db";
    QFile file(path);
    // The order matters: make has to write the file before open can read it, and the chain stops
    // at the first failure.
    if (!dir.isValid() || !make(path, shape) || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace PeerDbFiles
