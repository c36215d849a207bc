// The database worker on a disk that is full: what the file does not take is not reported
// as stored, nor dropped. The writes wait, the worker says once that they do (its state and
// one line), tries again, and stores them, in order, with their reports, once there is room.
#include "db/dbconnection.h"
#include "db/dbworker.h"
#include "db/wallwindowtable.h"

#include "dbtestutil.h"
#include "hangguard.h"
#include "logcapture.h"
#include "smallfs.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QTemporaryDir>
#include <QtTest>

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
    void cleanupTestCase()
    {
        if (!m_fs.isEmpty())
            SmallFileSystem::unmount(m_fs);
    }

    void fullDiskKeepsWritesUntilThereIsRoom()
    {
        const QString mainPath = m_fs + QStringLiteral("/main.db");
        QVERIFY(TempDb::createFromSchema(mainPath, TempDb::mainSchemaPath()));
        DbPaths paths(mainPath, m_dir.path() + QStringLiteral("/log.db"));
        QCOMPARE(addWall(1), 0);
        const DbWorkerTiming saved = DbWorker::instance()->timing();
        DbWorkerTiming timing = saved;
        timing.failRetryMs = 20;
        timing.failRetryMaxMs = 100;
        DbWorker::instance()->setTiming(timing);

        const QString filler = SmallFileSystem::fill(m_fs);
        QVERIFY(!filler.isEmpty());
        LogCapture log;
        QSignalSpy states(DbWorker::instance(), &DbWorker::stateChanged);
        QStringList seen;
        for (int id = 1; id <= 3; ++id)
            DbWorker::instance()->post(
                [id] {
                    // A window row with long texts: more than the few bytes SQLite may
                    // still find free in its pages.
                    WindowInfo w = windowInfo(id, 1, id);
                    std::memset(w.media_url, 'u', sizeof w.media_url - 1);
                    std::memset(w.sub_media_url, 's', sizeof w.sub_media_url - 1);
                    SQLiteDB::WallWindowTable().Create_Window(&w);
                },
                this, [&seen, id] { seen << QString::number(id); }, QStringLiteral("window %1").arg(id));
        QTRY_COMPARE_WITH_TIMEOUT(DbWorker::instance()->state(), DbWorker::State::Failing, kHangGuardMs);
        // Tried again and again meanwhile.
        QTest::qWait(1000);
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(' ')));
        QCOMPARE(DbWorker::instance()->backlog(), 3);
        QCOMPARE(log.count("database writes not stored"), 1);

        QVERIFY(QFile::remove(filler));
        QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{"1", "2", "3"}), kHangGuardMs);
        QCOMPARE(DbWorker::instance()->state(), DbWorker::State::Storing);
        QCOMPARE(TempDb::query(mainPath, "SELECT id FROM dp_wall_window WHERE wall_id = 1 ORDER BY id"),
                 (QStringList{"1", "2", "3"}));
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), 2, kHangGuardMs);
        QCOMPARE(states.at(0).at(0).value<DbWorker::State>(), DbWorker::State::Failing);
        QCOMPARE(states.at(1).at(0).value<DbWorker::State>(), DbWorker::State::Storing);
        DbWorker::instance()->setTiming(saved);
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
