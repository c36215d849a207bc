#pragma once

// The three ways the main database file keeps this PC's writes waiting, as an operator PC
// meets them: another program reading it (its shared lock makes the database thread's
// commit fail busy, and the batch runs again), another program writing it (the thread
// cannot begin), and a full disk (the commit finds no room, and the batch runs again).
// A test table names them with addFileHoldRows; FileHold makes one and ends it.

#include "base/notifier.h"
#include "db/dbworker.h"
#include "db/sourceinfo.h"

#include "dbtestutil.h"
#include "lockholder.h"
#include "smallfs.h"
#include "tempdb.h"
#include "stallwait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

enum class FileHoldKind { Reader, Writer, DiskFull };
Q_DECLARE_METATYPE(FileHoldKind)

// Adds the column "hold" and one row per kind, each name prefixed by what.
inline void addFileHoldRows(const char *what)
{
    QTest::addColumn<FileHoldKind>("hold");
    const QByteArray prefix = QByteArray(what) + ", ";
    QTest::newRow((prefix + "reader's hold").constData()) << FileHoldKind::Reader;
    QTest::newRow((prefix + "writer's hold").constData()) << FileHoldKind::Writer;
    QTest::newRow((prefix + "full disk").constData()) << FileHoldKind::DiskFull;
}

class FileHold
{
public:
    // mainPath: the database file; smallFs: the small file system it lies on (a full disk
    // fills it).
    FileHold(FileHoldKind kind, const QString &mainPath, const QString &smallFs = QString())
        : m_kind(kind), m_mainPath(mainPath), m_smallFs(smallFs)
    {
    }
    ~FileHold() { release(); }
    FileHold(const FileHold &) = delete;
    FileHold &operator=(const FileHold &) = delete;

    static const char *name(FileHoldKind kind)
    {
        switch (kind) {
        case FileHoldKind::Reader:
            return "a reader's hold";
        case FileHoldKind::Writer:
            return "a writer's hold";
        case FileHoldKind::DiskFull:
            return "a full disk";
        }
        return "?";
    }

    // True once the file is held.
    bool start()
    {
        if (m_kind == FileHoldKind::DiskFull) {
            m_filler = SmallFileSystem::fill(m_smallFs);
            return !m_filler.isEmpty();
        }
        if (m_kind == FileHoldKind::Reader) {
            m_read = std::make_unique<ReadTransaction>(m_mainPath);
            return m_read->holding();
        }
        m_lock = std::make_unique<LockHolder>(m_mainPath);
        return m_lock->waitLocked();
    }
    void release()
    {
        m_lock.reset();
        m_read.reset();
        if (!m_filler.isEmpty())
            QFile::remove(m_filler);
        m_filler.clear();
    }

private:
    FileHoldKind m_kind;
    QString m_mainPath;
    QString m_smallFs;
    std::unique_ptr<LockHolder> m_lock;
    std::unique_ptr<ReadTransaction> m_read;
    QString m_filler;
};


// Fresh database files for a test of holds: the main file on the small file system when
// the test runs inside its mount namespace (so that its disk can be filled), else in
// folder; the log file in folder. Removed again when it goes, to leave the room free.
class HeldFileDb
{
public:
    HeldFileDb(const QString &smallFs, const QString &folder)
        : m_main((SmallFileSystem::isInside() ? smallFs : folder) + QStringLiteral("/main.db")),
          m_log(folder + QStringLiteral("/log.db"))
    {
        QFile::remove(m_main);
        QFile::remove(m_log);
        m_ok = TempDb::createFromSchema(m_main, TempDb::mainSchemaPath())
               && TempDb::createFromSchema(m_log, TempDb::logSchemaPath());
        m_paths = std::make_unique<DbPaths>(m_main, m_log);
    }
    ~HeldFileDb()
    {
        m_paths.reset();
        QFile::remove(m_main);
        QFile::remove(m_main + QStringLiteral("-journal"));
        QFile::remove(m_log);
    }
    bool isValid() const { return m_ok; }
    QString mainPath() const { return m_main; }
    QStringList mainRows(const QString &sql) const { return TempDb::query(m_main, sql); }

private:
    QString m_main;
    QString m_log;
    bool m_ok = false;
    std::unique_ptr<DbPaths> m_paths;
};


// One write of this PC queued to the database thread, in a turn of its own; the counter
// counts its runs (a batch the file did not take runs again).
inline std::shared_ptr<std::atomic<int>> queueOneWrite(std::function<void()> write)
{
    auto runs = std::make_shared<std::atomic<int>>(0);
    DbWorker::instance()->post(
        [runs, write] {
            ++*runs;
            write();
        },
        nullptr, {}, QStringLiteral("a write that waits"));
    return runs;
}

// Until the file keeps the queued writes waiting: the worker says so, and (but under a
// writer's hold, where nothing begins) it has run the batch again.
inline bool waitUntilHeld(FileHoldKind kind, const std::atomic<int> &runs, int timeoutMs)
{
    const DbWorker::State held =
        kind == FileHoldKind::DiskFull ? DbWorker::State::Failing : DbWorker::State::HeldElsewhere;
    return waitBeyondStalls(
        [&] { return DbWorker::instance()->state() == held && (kind == FileHoldKind::Writer || runs >= 2); },
        timeoutMs);
}

// What a test of canvases under a held file keeps around it: a folder, the small file
// system (inside the mount namespace only), quick retries of a failing file (a full disk
// is tried again soon after room comes), and fresh database files per test.
class HeldFileFixture
{
public:
    // initTestCase.
    bool setUp()
    {
        if (!m_dir.isValid())
            return false;
        if (SmallFileSystem::isInside()) {
            m_fs = m_dir.path() + QStringLiteral("/fs");
            if (!SmallFileSystem::mount(m_fs, 2 * 1024 * 1024))
                return false;
        }
        m_timing = DbWorker::instance()->timing();
        DbWorkerTiming quick = m_timing;
        quick.failRetryMs = 20;
        quick.failRetryMaxMs = 100;
        DbWorker::instance()->setTiming(quick);
        return true;
    }
    // cleanupTestCase.
    void tearDown()
    {
        m_db.reset();
        DbWorker::instance()->setTiming(m_timing);
        if (!m_fs.isEmpty())
            SmallFileSystem::unmount(m_fs);
        m_fs.clear();
    }
    // init and cleanup.
    bool freshDb()
    {
        m_db.reset(new HeldFileDb(m_fs, m_dir.path()));
        return m_db->isValid();
    }
    void dropDb() { m_db.reset(); }
    // A full disk needs the small file system.
    static bool canMake(FileHoldKind kind) { return kind != FileHoldKind::DiskFull || SmallFileSystem::isInside(); }
    std::unique_ptr<FileHold> hold(FileHoldKind kind) const
    {
        return std::make_unique<FileHold>(kind, m_db->mainPath(), m_fs);
    }
    QStringList mainRows(const QString &sql) const { return m_db->mainRows(sql); }
    QString mainPath() const { return m_db->mainPath(); }

private:
    QTemporaryDir m_dir;
    QString m_fs;
    DbWorkerTiming m_timing;
    std::unique_ptr<HeldFileDb> m_db;
};

// What the canvases under a held file are checked with.
namespace HeldFileCase {

// A main-stream encoder source of 1920 x 1080 named as its id.
inline SourceInfo source(const char *id)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    s.dev_id = 30;
    std::strncpy(s.id, id, sizeof s.id - 1);
    std::strncpy(s.name, id, sizeof s.name - 1);
    s.type = 1;
    s.width = 1920;
    s.height = 1080;
    s.fps = 30;
    std::snprintf(s.media_url, sizeof s.media_url, "rtsp://10.0.0.7/%s/main", id);
    return s;
}

// The ids of the sent commands cmd (texts of JSON), sorted; for "check", the ids it lists,
// and "no ids" for a check without them.
inline QStringList sentIds(const QStringList &sent, const char *cmd)
{
    QStringList out;
    for (const QString &text : sent) {
        const QJsonObject obj = QJsonDocument::fromJson(text.toUtf8()).object();
        if (obj.value("cmd").toString() != QLatin1String(cmd))
            continue;
        if (QLatin1String(cmd) != QLatin1String("check")) {
            out << QString::number(obj.value("id").toInt());
            continue;
        }
        if (!obj.contains("ids"))
            out << QStringLiteral("no ids");
        for (const QJsonValue &entry : obj.value("ids").toArray())
            out << QString::number(entry.toObject().value("id").toInt());
    }
    out.sort();
    return out;
}

// "0" .. count - 1.
inline QStringList numbers(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(i);
    return out;
}

// A notifier that shows nothing (the canvases' toasts).
class SilentNotifier : public Notifier
{
public:
    void notify(const QString &, const QString &, const QVariantMap &) override {}
    void setPosition(int, int, int) override {}
    void setDisplayTime(int) override {}
    void setNotifySize(int, int) override {}
    void setMaxCount(int) override {}
    void setStyleSheet(const QString &, const QString &) override {}
};

// The notice an operator gets for an edit refused while a canvas waits for its windows.
inline bool saysItWaitsForWindows(const QStringList &notices)
{
    return notices.size() == 1 && notices.first().contains(QStringLiteral("正在读取窗口"));
}

} // namespace HeldFileCase
