#include "db/dbfilereplace.h"

#include "db/dbconnection.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

namespace SQLiteDB {

namespace {

constexpr char kMagic[] = "SQLite format 3"; // with its terminator: 16 bytes
// How long the swap waits for another process to end its transaction on the old file.
constexpr int kLockWaitMs = 1000;

bool copyWhole(QFile &from, QFile &to)
{
    char block[65536];
    for (;;) {
        const qint64 n = from.read(block, sizeof block);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (to.write(block, n) != n)
            return false;
    }
}

} // namespace

bool isSoundDatabaseFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.read(sizeof kMagic) != QByteArray(kMagic, sizeof kMagic))
        return false;
    file.close();

    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = false;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        ok = text && std::strcmp(text, "ok") == 0 && sqlite3_step(stmt) == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok;
}

int replaceMainDatabase(const QString &source, const std::function<void()> &beforeSwap)
{
    const QString target = QFile::decodeName(QByteArray(g_dbFilePath, int(strnlen(g_dbFilePath, sizeof g_dbFilePath))));
    if (target.isEmpty() || !isSoundDatabaseFile(source)) {
        qDebug().noquote() << "replaceMainDatabase: not a sound database file:" << source;
        return 3;
    }

    // The copy goes beside the main file, so the swap is one rename on one file system.
    QTemporaryFile copy(QFileInfo(target).absolutePath() + "/.Velstro.db.XXXXXX");
    QFile from(source);
    if (!copy.open() || !from.open(QIODevice::ReadOnly) || !copyWhole(from, copy) || !copy.flush()
        || ::fsync(copy.handle()) != 0) {
        qDebug().noquote() << "replaceMainDatabase: copy failed:" << copy.errorString() << from.errorString();
        return 3;
    }
    if (QFileInfo::exists(target))
        copy.setPermissions(QFileInfo(target).permissions());
    copy.close();
    if (beforeSwap)
        beforeSwap();

    std::lock_guard<std::mutex> lock(g_dbMutex);
    const QByteArray copyName = QFile::encodeName(copy.fileName());
    if (!QFileInfo::exists(target)) {
        if (std::rename(copyName.constData(), g_dbFilePath) != 0)
            return 3;
        copy.setAutoRemove(false);
        return 0;
    }
    // The write lock on the old file: no other process is inside a write whose journal,
    // named after the path, would later be rolled back into the new file. Readers keep
    // the old file open and are not disturbed.
    sqlite3 *old = nullptr;
    if (sqlite3_open_v2(g_dbFilePath, &old, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(old);
        qDebug() << "replaceMainDatabase: cannot open the main file";
        return 3;
    }
    sqlite3_busy_timeout(old, kLockWaitMs);
    int result = 3;
    if (sqlite3_exec(old, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        if (std::rename(copyName.constData(), g_dbFilePath) == 0) {
            copy.setAutoRemove(false);
            result = 0;
        } else {
            qDebug() << "replaceMainDatabase: rename failed" << errno;
        }
        sqlite3_exec(old, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        qDebug() << "replaceMainDatabase: the main file is busy:" << sqlite3_errmsg(old);
    }
    sqlite3_close(old);
    return result;
}

} // namespace SQLiteDB
