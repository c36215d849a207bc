#include "db/dbfilereplace.h"

#include "db/dbconnection.h"
#include "db/dbguard.h"
#include "db/peerchangesmark.h"
#include "db/dbworker.h"
#include "db/tablewrites.h"

#include <QDebug>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SQLiteDB {

namespace {

// How long the swap waits for another process to end its transaction on the old file.
constexpr int kLockWaitMs = 1000;

bool writeWhole(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 20)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool copyWhole(QFile &from, int fd)
{
    char block[65536];
    for (;;) {
        const qint64 n = from.read(block, sizeof block);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!writeWhole(fd, block, n))
            return false;
    }
}

// The copy of a file replacing target is a new file beside it under this template, whose
// X's QTemporaryFile fills with letters and digits.
QString copyTemplate(const QFileInfo &target)
{
    return target.absolutePath() + "/." + target.fileName() + ".XXXXXX";
}

} // namespace

QString mainDatabasePath()
{
    return QFile::decodeName(QByteArray(g_dbFilePath, int(strnlen(g_dbFilePath, sizeof g_dbFilePath))));
}

DatabaseReplacement::DatabaseReplacement(const QString &target, DbSchema schema) : m_target(target), m_schema(schema)
{
}

DatabaseReplacement::~DatabaseReplacement()
{
    discard();
}

void DatabaseReplacement::discard()
{
    if (!m_copy.isEmpty())
        QFile::remove(m_copy);
    m_copy.clear();
    m_prepared = false;
}

bool DatabaseReplacement::prepareWith(const std::function<bool(int fd)> &write)
{
    discard();
    if (m_target.isEmpty()) {
        m_problem = QStringLiteral("no database file to replace");
        return false;
    }
    const QFileInfo target(m_target);
    // The copy goes beside the target, so the swap is one rename on one file system; a
    // new file of its own, so no link planted there is written through.
    QTemporaryFile copy(copyTemplate(target));
    if (!copy.open()) {
        m_problem = QStringLiteral("no copy can be made beside the file: ") + copy.errorString();
        return false;
    }
    copy.setAutoRemove(false);
    m_copy = copy.fileName();
    if (!write(copy.handle()) || ::fsync(copy.handle()) != 0) {
        m_problem = QStringLiteral("the copy cannot be written: ") + QString::fromLocal8Bit(std::strerror(errno));
        discard();
        return false;
    }
    if (target.exists())
        copy.setPermissions(target.permissions());
    copy.close();
    // The copy is what gets installed, so the copy is what is checked, and SQLite reads
    // it with whatever lies beside it under its name.
    m_problem = removeCompanionFiles(m_copy) ? peerDatabaseProblem(m_copy, m_schema)
                                             : QStringLiteral("files beside the copy cannot be removed");
    if (!m_problem.isEmpty()) {
        discard();
        return false;
    }
    // Made here, off the views' thread, so the views' first reads of the new file do not
    // step through whole tables; a file without them still works, only slower.
    makeOwnIndexes(m_copy, m_schema);
    m_prepared = true;
    return true;
}

bool DatabaseReplacement::prepareFrom(const QString &source)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly)) {
        discard();
        m_problem = QStringLiteral("the received file cannot be read: ") + from.errorString();
        return false;
    }
    return prepareWith([&](int fd) { return copyWhole(from, fd); });
}

bool DatabaseReplacement::prepareFrom(const char *data, qint64 size)
{
    return prepareWith([&](int fd) { return writeWhole(fd, data, size); });
}

int DatabaseReplacement::install(const std::function<void()> &beforeSwap)
{
    if (!m_prepared) {
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("nothing prepared");
        return 3;
    }
    if (beforeSwap)
        beforeSwap();

    // The writes queued before go into the old file, which the new one replaces.
    DbWorker::waitForQueuedWrites();
    std::lock_guard<std::mutex> lock(g_dbMutex);
    const QByteArray copyName = QFile::encodeName(m_copy);
    const QByteArray targetName = QFile::encodeName(m_target);
    // A folder or a link at a companion name would fail the old file's lock and every use
    // of the new one.
    if (moveAsideOddCompanions(m_target) < 0) {
        m_problem = QStringLiteral("what lies beside the target cannot be moved aside");
        return 3;
    }
    if (!QFileInfo::exists(m_target)) {
        if (!removeCompanionFiles(m_target)) {
            m_problem = QStringLiteral("files beside the target cannot be removed");
            return 3;
        }
        if (std::rename(copyName.constData(), targetName.constData()) != 0) {
            m_problem = QStringLiteral("rename failed: ") + QString::fromLocal8Bit(std::strerror(errno));
            return 3;
        }
        m_copy.clear();
        m_prepared = false;
        noteWholeFileWritten();
        if (m_target == mainDatabasePath())
            clearPeerChangesMark();
        return 0;
    }
    // The write lock on the old file: no other process is inside a write whose journal,
    // named after the path, would later be rolled back into the new file. Readers keep
    // the old file open and are not disturbed.
    sqlite3 *old = openGuardedDatabase(targetName, SQLITE_OPEN_READWRITE);
    if (!old) {
        m_problem = QStringLiteral("the old file cannot be opened");
        return 3;
    }
    sqlite3_busy_timeout(old, kLockWaitMs);
    int result = 3;
    if (sqlite3_exec(old, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        // Taking the lock played a hot journal into the old file; with the lock held no
        // writer has a journal of its own, so whatever still lies beside the name is stale
        // and would be read into the new file at its first open.
        if (!removeCompanionFiles(m_target)) {
            m_problem = QStringLiteral("files beside the old file cannot be removed");
        } else if (std::rename(copyName.constData(), targetName.constData()) == 0) {
            m_copy.clear();
            m_prepared = false;
            noteWholeFileWritten(); // rows kept in memory are read again
            // What another PC's changes left unstored here is now what the fetched file holds.
            if (m_target == mainDatabasePath())
                clearPeerChangesMark();
            result = 0;
        } else {
            m_problem = QStringLiteral("rename failed: ") + QString::fromLocal8Bit(std::strerror(errno));
        }
        sqlite3_exec(old, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        m_problem = QStringLiteral("the old file is busy: ") + QString::fromUtf8(sqlite3_errmsg(old));
    }
    sqlite3_close(old);
    return result;
}

bool PreparedDatabases::prepare(std::unique_ptr<DatabaseReplacement> file,
                                 const std::function<bool(DatabaseReplacement &)> &fill, QString *problem)
{
    if (!fill(*file)) {
        if (problem)
            *problem = file->problem();
        return false;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_files.push_back(std::move(file));
    return true;
}

std::unique_ptr<DatabaseReplacement> PreparedDatabases::take()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_files.empty())
        return nullptr;
    std::unique_ptr<DatabaseReplacement> file = std::move(m_files.front());
    m_files.pop_front();
    return file;
}

int removeStaleCopies(const QString &target)
{
    if (target.isEmpty())
        return 0;
    const QFileInfo file(target);
    const QDir folder = file.absoluteDir();
    QString pattern = QRegularExpression::escape(QFileInfo(copyTemplate(file)).fileName());
    pattern.replace(QStringLiteral("XXXXXX"), QStringLiteral("[A-Za-z0-9]{6}"));
    const QRegularExpression copy(QStringLiteral("^%1(-journal|-wal|-shm)?$").arg(pattern));
    QStringList removed;
    const QStringList beside = folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : beside) {
        if (!copy.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlink(path.constData()) == 0)
            removed << name;
    }
    if (!removed.isEmpty())
        qWarning().noquote() << QStringLiteral("database: removed %1 unfinished copies an earlier run left beside %2: %3")
                                    .arg(removed.size())
                                    .arg(target, removed.join(QStringLiteral(", ")));
    return removed.size();
}

int replaceMainDatabase(const QString &source, const std::function<void()> &beforeSwap)
{
    DatabaseReplacement replacement(mainDatabasePath(), DbSchema::Main);
    const int result = replacement.prepareFrom(source) ? replacement.install(beforeSwap) : 3;
    if (result != 0)
        qWarning().noquote() << QStringLiteral("replaceMainDatabase: %1 not installed: %2")
                                    .arg(source, replacement.problem());
    return result;
}

} // namespace SQLiteDB
