// The database worker on a disk that is full: what the file does not take is not reported
// as stored, nor dropped. The writes wait, the worker says once that they do (its state and
// one line), tries again at least every failRetryMaxMs, and stores them, in order, with
// their reports, once there is room. A close meanwhile ends in its own time.
#include "db/dbconnection.h"
#include "db/dbworker.h"
#include "db/wallwindowtable.h"

#include "dbtestutil.h"
#include "hangguard.h"
#include "logcapture.h"
#include "smallfs.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// Stores window id of wall 1 with long texts: more than the few bytes SQLite may still
// find free in its pages. tries, when given, counts the runs.
DbWorker::Job longWindow(int id, std::atomic<int> *tries = nullptr)
{
    return [id, tries] {
        if (tries)
            ++*tries;
        WindowInfo w = windowInfo(id, 1, id);
        std::memset(w.media_url, 'u', sizeof w.media_url - 1);
        std::memset(w.sub_media_url, 's', sizeof w.sub_media_url - 1);
        SQLiteDB::WallWindowTable().Create_Window(&w);
    };
}

// One test on a full disk: main.db on the small file system (wall 1 stored, the database
// layer pointed at it), the worker's timing as set, then the file system filled. At the
// end, whatever failed, room comes, what is queued is stored and the timing is given back:
// what the queued writes use is declared before it.
class FullDisk
{
public:
    FullDisk(const QString &fs, const QString &logFolder, const std::function<void(DbWorkerTiming &)> &set)
        : mainPath(fs + QStringLiteral("/main.db")),
          m_made(TempDb::createFromSchema(mainPath, TempDb::mainSchemaPath())),
          m_paths(mainPath, logFolder + QStringLiteral("/log.db")),
          m_saved(DbWorker::instance()->timing())
    {
        m_made = m_made && addWall(1) == 0;
        DbWorkerTiming timing = m_saved;
        set(timing);
        DbWorker::instance()->setTiming(timing);
        if (m_made)
            m_filler = SmallFileSystem::fill(fs);
    }
    ~FullDisk()
    {
        makeRoom();
        settleDatabaseWrites();
        DbWorker::instance()->setTiming(m_saved);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isFull() const { return m_made && !m_filler.isEmpty(); }
    bool makeRoom() { return QFile::remove(m_filler); }

    const QString mainPath;

private:
    bool m_made;
    DbPaths m_paths;
    DbWorkerTiming m_saved;
    QString m_filler;
};

} // namespace

class TestDbWorkerDiskFull : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fs;

private slots:
    void initTestCase()
    {
        if (!SmallFileSystem::isInside())
            QSKIP(SmallFileSystem::skipReason());
        QVERIFY(m_dir.isValid());
        m_fs = m_dir.path() + QStringLiteral("/fs");
        QVERIFY(SmallFileSystem::mount(m_fs, 512 * 1024));
    }
    // Each test starts on an empty file system: the files of the one before are gone.
    void init()
    {
        for (const QString &name : QDir(m_fs).entryList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::remove(m_fs + QLatin1Char('/') + name));
    }
    void cleanupTestCase()
    {
        if (!m_fs.isEmpty())
            SmallFileSystem::unmount(m_fs);
    }

    void fullDiskKeepsWritesUntilThereIsRoom()
    {
        QStringList seen;
        FullDisk disk(m_fs, m_dir.path(), [](DbWorkerTiming &timing) {
            timing.failRetryMs = 20;
            timing.failRetryMaxMs = 100;
        });
        QVERIFY(disk.isFull());
        LogCapture log;
        QSignalSpy states(DbWorker::instance(), &DbWorker::stateChanged);
        for (int id = 1; id <= 3; ++id)
            DbWorker::instance()->post(longWindow(id), this, [&seen, id] { seen << QString::number(id); },
                                       QStringLiteral("window %1").arg(id));
        QTRY_COMPARE_WITH_TIMEOUT(DbWorker::instance()->state(), DbWorker::State::Failing, kHangGuardMs);
        // Tried again and again meanwhile.
        QTest::qWait(1000);
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(' ')));
        QCOMPARE(DbWorker::instance()->backlog(), 3);
        QCOMPARE(log.count("database writes not stored"), 1);

        QVERIFY(disk.makeRoom());
        QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{"1", "2", "3"}), kHangGuardMs);
        QCOMPARE(DbWorker::instance()->state(), DbWorker::State::Storing);
        QCOMPARE(TempDb::query(disk.mainPath, "SELECT id FROM dp_wall_window WHERE wall_id = 1 ORDER BY id"),
                 (QStringList{"1", "2", "3"}));
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), 2, kHangGuardMs);
        QCOMPARE(states.at(0).at(0).value<DbWorker::State>(), DbWorker::State::Failing);
        QCOMPARE(states.at(1).at(0).value<DbWorker::State>(), DbWorker::State::Storing);
    }

    // However long the disk stays full, the pause between two tries never passes
    // failRetryMaxMs, so the writes go in soon after room comes. Counted in tries: pauses
    // that went on doubling past it would need many minutes for them.
    void fullDiskIsTriedAgainWithinTheLongestPause()
    {
        std::atomic<int> tries{0};
        bool reported = false;
        FullDisk disk(m_fs, m_dir.path(), [](DbWorkerTiming &timing) {
            timing.failRetryMs = 20;
            timing.failRetryMaxMs = 100;
        });
        QVERIFY(disk.isFull());
        LogCapture log;
        DbWorker::instance()->post(longWindow(1, &tries), this, [&reported] { reported = true; });
        // 20 + 40 + 80 ms, then 100 ms a try; doubling on, 14 tries take 20 x (2^14 - 1) ms.
        QTRY_VERIFY_WITH_TIMEOUT(tries.load() >= 14, kHangGuardMs);
        QVERIFY(!reported);
        QCOMPARE(log.count("database writes not stored"), 1);

        QVERIFY(disk.makeRoom());
        QTRY_VERIFY_WITH_TIMEOUT(reported, kHangGuardMs);
        QCOMPARE(TempDb::query(disk.mainPath, "SELECT count(*) FROM dp_wall_window WHERE wall_id = 1"),
                 QStringList{"1"});
    }

    // A close while commits fail does not wait out the pause the worker is in: it ends
    // once its own time is up, names what it leaves, and stores nothing of it.
    void closeWhileFailingEndsInItsTime()
    {
        bool reported = false;
        constexpr int kFinishMs = 1000;
        // One pause of sixty times the close's time.
        constexpr int kPauseMs = 60 * kFinishMs;
        FullDisk disk(m_fs, m_dir.path(), [](DbWorkerTiming &timing) {
            timing.finishMs = kFinishMs;
            timing.failRetryMs = kPauseMs;
            timing.failRetryMaxMs = kPauseMs;
        });
        QVERIFY(disk.isFull());
        LogCapture log;
        for (int id = 1; id <= 2; ++id)
            DbWorker::instance()->post(longWindow(id), this, [&reported] { reported = true; },
                                       QStringLiteral("window %1").arg(id));
        QTRY_COMPARE_WITH_TIMEOUT(DbWorker::instance()->state(), DbWorker::State::Failing, kHangGuardMs);
        QElapsedTimer closing;
        closing.start();
        DbWorker::instance()->finish();
        const qint64 took = closing.elapsed();
        QVERIFY2(took < kPauseMs / 3, qPrintable(QString::number(took)));
        for (int id = 1; id <= 2; ++id)
            QVERIFY(log.contains(QStringLiteral("database write not stored at exit: window %1").arg(id)));
        DbWorker::instance()->runReports();
        QVERIFY(!reported);
        QCOMPARE(DbWorker::instance()->backlog(), 0);
        QCOMPARE(TempDb::query(disk.mainPath, "SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rerun = SmallFileSystem::rerunInMountNamespace();
    if (rerun >= 0)
        return rerun;
    TestDbWorkerDiskFull test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dbworkerdiskfull.moc"
