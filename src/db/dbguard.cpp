// How the program opens its database files, and the files SQLite keeps beside them.
#include "db/dbguard.h"

#include "db/sqlname.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace SQLiteDB {

// Caller owns the handle and closes it with sqlite3_close, as DatabaseReplacement::install does
// once its transaction has ended.
sqlite3 *openGuardedDatabase(const QByteArray &path, int flags)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db); // SQLite hands out a handle even when the open fails
        return nullptr;
    }
    // Starts at a value neither test accepts, so a setting counts only when SQLite writes back its
    // state.
    int on = -1;
    // Each call sets an option and reads back what is now in force; the first one that fails ends
    // the chain, and the connection is given up rather than used half guarded.
    const bool guarded = sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &on) == SQLITE_OK && on == 1
                         && sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &on) == SQLITE_OK && on == 0
                         && sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!guarded) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// The greedy first group strips one suffix only: "a.db-wal" gives "a.db", "a.db-wal-shm" gives
// "a.db-wal", and a bare "-wal" gives an empty string.
QString companionDatabaseName(const QString &fileName)
{
    // Matched with ASCII letters folded, as every name rule of the database layer is.
    static const QRegularExpression companion(QStringLiteral("^(.+)-(journal|wal|shm|mj[0-9a-f]+)$"));
    const QRegularExpressionMatch match = companion.match(sqlNameKey(fileName));
    // The length comes from the folded key but cuts the original name, so the database part keeps
    // its case; this needs sqlNameKey to leave the length unchanged.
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
        // The database part must match in exact case. A failed removal does not end the loop, so
        // the other companions still go.
        if (companionDatabaseName(other) == name && !folder.remove(other))
            clean = false;
    }
    return clean;
}

int moveAsideOddCompanions(const QString &path)
{
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    const QString name = file.fileName();
    int moved = 0;
    const QStringList beside = folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &other : beside) {
        if (companionDatabaseName(other) != name)
            continue;
        const QByteArray from = QFile::encodeName(folder.filePath(other));
        struct stat st;
        // lstat looks at the link itself, so a link to a plain file is moved aside too.
        if (::lstat(from.constData(), &st) != 0 || S_ISREG(st.st_mode))
            continue;
        // The new name ends in no companion suffix, so SQLite never looks at it again.
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss"));
        QString aside = other + QStringLiteral(".aside-") + stamp;
        // exists() follows links and is false for a dangling one, hence the second test; rename
        // would silently replace a file already holding the name.
        for (int n = 1; QFileInfo(folder.filePath(aside)).exists() || QFileInfo(folder.filePath(aside)).isSymLink(); ++n)
            aside = other + QStringLiteral(".aside-%1-%2").arg(stamp).arg(n);
        const QString kind = S_ISDIR(st.st_mode) ? QStringLiteral("a folder")
                             : S_ISLNK(st.st_mode) ? QStringLiteral("a link")
                                                   : QStringLiteral("no plain file");
        if (std::rename(from.constData(), QFile::encodeName(folder.filePath(aside)).constData()) != 0) {
            qWarning().noquote() << QStringLiteral("database: %1 beside %2 is %3 and cannot be moved aside: %4")
                                        .arg(other, name, kind, QString::fromLocal8Bit(std::strerror(errno)));
            // Entries renamed before this one stay moved; install then stops before touching the
            // target.
            return -1;
        }
        qWarning().noquote() << QStringLiteral("database: %1 beside %2 is %3; moved aside to %4").arg(other, name, kind, aside);
        ++moved;
    }
    return moved;
}

} // namespace SQLiteDB
