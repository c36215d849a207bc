// How the program opens its database files, and the files SQLite keeps beside them.
#include "db/dbguard.h"

#include "db/sqlname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace SQLiteDB {

sqlite3 *openGuardedDatabase(const QByteArray &path, int flags)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db); // SQLite hands out a handle even when the open fails
        return nullptr;
    }
    int on = -1;
    const bool guarded = sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &on) == SQLITE_OK && on == 1
                         && sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &on) == SQLITE_OK && on == 0
                         && sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!guarded) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

QString companionDatabaseName(const QString &fileName)
{
    // Matched with ASCII letters folded, as every name rule of the database layer is.
    static const QRegularExpression companion(QStringLiteral("^(.+)-(journal|wal|shm|mj[0-9a-f]+)$"));
    const QRegularExpressionMatch match = companion.match(sqlNameKey(fileName));
    return match.hasMatch() ? fileName.left(match.capturedLength(1)) : QString();
}

bool removeCompanionFiles(const QString &path)
{
    const QFileInfo file(path);
    QDir folder = file.absoluteDir();
    const QString name = file.fileName();
    bool clean = true;
    // Listed, not guessed: a super-journal's name ends in a random number.
    const QStringList beside = folder.entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &other : beside) {
        if (companionDatabaseName(other) == name && !folder.remove(other))
            clean = false;
    }
    return clean;
}

} // namespace SQLiteDB
