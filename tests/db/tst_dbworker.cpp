// The database worker: writes queued to it come before every later table operation of the
// process, their reports come after their commit and in queue order, a report whose object
// is gone is dropped, one turn of the GUI thread is one transaction, a file another
// connection holds delays writes but drops none (and the GUI thread does not wait for it),
// and a close ends in time, naming what it left.
#include "db/dbworker.h"
#include "db/wallwindowtable.h"

#include "dbtestutil.h"
#include "hangguard.h"
#include "lockholder.h"
#include "logcapture.h"
#include "stallwatch.h"
#include "wallrows.h"

#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

// A write that takes its time before it stores window id of wall 1, as a write behind a
// slow flush would.
DbWorker::Job slowWindow(int id)
{
    return [id] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const WindowInfo w = windowInfo(id, 1, id);
        SQLiteDB::WallWindowTable().Create_Window(&w);
    };
}

} // namespace

class TestDbWorker : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshDb> m_db;

    QStringList rows(const QString &sql) const { return m_db->mainRows(sql); }

private slots:
    void init()
    {
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        QCOMPARE(addWall(1), 0);
    }
    void cleanup()
    {
        QVERIFY(dbMutexFree());
        m_db.reset();
        QCOMPARE(DbWorker::instance()->backlog(), 0);
    }

    // A table operation of this thread right after a queued write, before the worker got
    // to it: a read finds the row, a delete removes it for good.
    void laterOperationsComeAfterQueuedWrites_data()
    {
        QTest::addColumn<bool>("deletes");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("read") << false << QStringList{"5"};
        QTest::newRow("delete") << true << QStringList{};
    }
    void laterOperationsComeAfterQueuedWrites()
    {
        QFETCH(bool, deletes);
        QFETCH(QStringList, stored);
        DbWorker::instance()->post(slowWindow(5));
        if (deletes) {
            QCOMPARE(SQLiteDB::WallWindowTable().Delete_Window(5, 1, 0), 0);
        } else {
            std::vector<WindowInfo> read;
            SQLiteDB::WallWindowTable().Get_Windows(1, 0, read);
            QCOMPARE(int(read.size()), 1);
            QCOMPARE(read.front().id, 5);
        }
        settleDatabaseWrites();
        QCOMPARE(rows("SELECT id FROM dp_wall_window WHERE wall_id = 1"), stored);
    }

    // Each report runs on this thread once its write is in the file, in the order the
    // writes were queued; the event loop turns between runs of them.
    void reportsFollowTheirCommitInOrder()
    {
        QStringList seen;
        for (int id = 1; id <= 30; ++id) {
            DbWorker::instance()->post(
                [id] {
                    const WindowInfo w = windowInfo(id, 1, id);
                    SQLiteDB::WallWindowTable().Create_Window(&w);
                },
                this,
                [this, id, &seen] {
                    QCOMPARE(QThread::currentThread(), thread());
                    // Read by another connection, as at the next start; the worker may be
                    // committing a later batch meanwhile, which the read waits out.
                    seen << QString::number(id) + ":" +
                                TempDb::query(m_db->files.mainPath(),
                                              QString("SELECT count(*) FROM dp_wall_window WHERE id = %1").arg(id),
                                              kHangGuardMs)
                                    .value(0);
                });
        }
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 30, 60000);
        QStringList expected;
        for (int id = 1; id <= 30; ++id)
            expected << QString::number(id) + ":1";
        QCOMPARE(seen, expected);
    }

    // The object a report belongs to is gone before the write is stored: the write is
    // stored, the report is dropped.
    void reportOfAGoneObjectIsDropped()
    {
        bool ran = false;
        auto *owner = new QObject;
        DbWorker::instance()->post(slowWindow(7), owner, [&ran] { ran = true; });
        delete owner;
        settleDatabaseWrites();
        QTRY_COMPARE_WITH_TIMEOUT(DbWorker::instance()->backlog(), 0, 60000);
        QVERIFY(!ran);
        QCOMPARE(rows("SELECT id FROM dp_wall_window WHERE wall_id = 1"), QStringList{"7"});
    }

    // The writes the GUI thread queues in one turn of its event loop (one gesture) are
    // committed together, even when the worker wakes between them.
    void oneTurnIsOneTransaction()
    {
        QSignalSpy commits(DbWorker::instance(), &DbWorker::committed);
        DbWorker::instance()->post(slowWindow(1));
        // Long enough for an idle worker to wake for the first write alone.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int id = 2; id <= 5; ++id)
            DbWorker::instance()->post(slowWindow(id));
        QTRY_COMPARE_WITH_TIMEOUT(DbWorker::instance()->backlog(), 0, kHangGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(commits.size(), 1, kHangGuardMs);
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_window WHERE wall_id = 1"), QStringList{"5"});
        // The next turn's writes are the next transaction.
        DbWorker::instance()->post(slowWindow(6));
        QTRY_COMPARE_WITH_TIMEOUT(commits.size(), 2, kHangGuardMs);
    }

    // Another connection holds the file: the queued write waits for it, but a waiter on
    // this thread is let go at once instead of waiting as long as the lock is held.
    void waitersAreLetGoWhileTheFileIsHeldElsewhere()
    {
        auto holder = std::make_unique<LockHolder>(m_db->mainPath());
        QVERIFY(holder->waitLocked());
        DbWorker::instance()->post(slowWindow(9));
        DbWorker::instance()->waitForQueued();
        QVERIFY(!holder->done());
        QCOMPARE(DbWorker::instance()->backlog(), 1);
        holder.reset();
        settleDatabaseWrites();
        QCOMPARE(rows("SELECT id FROM dp_wall_window WHERE wall_id = 1"), QStringList{"9"});
    }

    // While writes wait for a file another process holds, a table operation of this (the
    // GUI) thread does not go past them when the file is let go: it fails at once, so a
    // write reported as stored is never overwritten by an older one queued before it.
    void guiOperationDoesNotOvertakeWaitingWrites()
    {
        const WindowInfo stored = windowInfo(5, 1, 0);
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&stored), 0);
        const DbWorkerTiming saved = DbWorker::instance()->timing();
        DbWorkerTiming timing = saved;
        // The worker looks again only long after the file is free.
        timing.busyWaitMs = 5;
        timing.busyRetryMs = 1500;
        DbWorker::instance()->setTiming(timing);
        int result = -1;
        {
            LockHolder holder(m_db->mainPath());
            QVERIFY(holder.waitLocked());
            DbWorker::instance()->post([] {
                WindowInfo w = windowInfo(5, 1, 1);
                SQLiteDB::WallWindowTable().Modify_Window_Level(&w);
            });
            QTRY_COMPARE_WITH_TIMEOUT(DbWorker::instance()->state(), DbWorker::State::HeldElsewhere, kHangGuardMs);
            std::thread release([&holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                holder.release();
            });
            WindowInfo later = windowInfo(5, 1, 2);
            result = SQLiteDB::WallWindowTable().Modify_Window_Level(&later);
            release.join();
        }
        settleDatabaseWrites();
        DbWorker::instance()->setTiming(saved);
        const QStringList level = rows("SELECT level FROM dp_wall_window WHERE wall_id = 1 AND id = 5");
        // Either the later write was refused (and the queued one is what is stored) or it is
        // what the file holds: never stored, then overwritten by the older one.
        QVERIFY2(result != 0 || level == QStringList{"2"}, qPrintable(QString::number(result) + " " + level.join(' ')));
        QCOMPARE(result, 1);
        QCOMPARE(level, QStringList{"1"});
    }

    // The file stays locked for many of the worker's tries: nothing is dropped. The worker
    // says so once (the state and one line), stores everything in order when the lock goes,
    // runs the reports after that, and is back to storing; a waiter then waits again.
    void lockedFileDelaysWritesAndDropsNone()
    {
        const DbWorkerTiming saved = DbWorker::instance()->timing();
        DbWorkerTiming timing = saved;
        timing.busyWaitMs = 5;
        timing.busyRetryMs = 10;
        DbWorker::instance()->setTiming(timing);
        QSignalSpy states(DbWorker::instance(), &DbWorker::stateChanged);
        LogCapture log;
        QStringList seen;
        {
            LockHolder holder(m_db->mainPath());
            QVERIFY(holder.waitLocked());
            for (int id = 7; id <= 9; ++id)
                DbWorker::instance()->post(slowWindow(id), this, [&seen, id] { seen << QString::number(id); },
                                           QStringLiteral("window %1").arg(id));
            QTRY_COMPARE_WITH_TIMEOUT(DbWorker::instance()->state(), DbWorker::State::HeldElsewhere, kHangGuardMs);
            // Hundreds of tries while it is held.
            QTest::qWait(2000);
            QVERIFY(seen.isEmpty());
            QCOMPARE(DbWorker::instance()->backlog(), 3);
        }
        QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{"7", "8", "9"}), kHangGuardMs);
        QCOMPARE(DbWorker::instance()->state(), DbWorker::State::Storing);
        QCOMPARE(rows("SELECT id FROM dp_wall_window WHERE wall_id = 1 ORDER BY id"), (QStringList{"7", "8", "9"}));
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), 2, kHangGuardMs);
        QCOMPARE(states.at(0).at(0).value<DbWorker::State>(), DbWorker::State::HeldElsewhere);
        QCOMPARE(states.at(1).at(0).value<DbWorker::State>(), DbWorker::State::Storing);
        QCOMPARE(log.count("database held by another program"), 1);
        QVERIFY(!log.contains("not stored"));
        // Back to storing: a waiter waits for the next write again instead of being let go.
        DbWorker::instance()->post(slowWindow(10));
        DbWorker::instance()->waitForQueued();
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_window WHERE id = 10"), QStringList{"1"});
        DbWorker::instance()->setTiming(saved);
    }

    // A close while the file stays held ends within its bound, names in the log every
    // write it could not store, and stores nothing of them; a later post starts the worker
    // again.
    void closeWhileHeldEndsAndNamesWhatIsLeft()
    {
        const DbWorkerTiming saved = DbWorker::instance()->timing();
        DbWorkerTiming timing = saved;
        timing.finishMs = 1500;
        DbWorker::instance()->setTiming(timing);
        LogCapture log;
        bool reported = false;
        QElapsedTimer closing;
        {
            // Held for longer than a close may take, then let go by itself.
            LockHolder holder(m_db->mainPath());
            QVERIFY(holder.waitLocked());
            std::thread release([&holder] {
                std::this_thread::sleep_for(std::chrono::seconds(20));
                holder.release();
            });
            for (int id = 1; id <= 3; ++id)
                DbWorker::instance()->post(slowWindow(id), this, [&reported] { reported = true; },
                                           QStringLiteral("window %1 of wall 1").arg(id));
            StallWatch stall;
            closing.start();
            DbWorker::instance()->finish();
            const qint64 took = closing.elapsed();
            stall.stop();
            holder.release();
            release.join();
            QVERIFY2(took < 10000 + stall.stalledMs(), QByteArray::number(took) + stall.text());
        }
        for (int id = 1; id <= 3; ++id)
            QVERIFY(log.contains(QStringLiteral("database write not stored at exit: window %1 of wall 1").arg(id)));
        DbWorker::instance()->runReports();
        QVERIFY(!reported);
        QCOMPARE(DbWorker::instance()->backlog(), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
        DbWorker::instance()->setTiming(saved);
        DbWorker::instance()->post(slowWindow(4));
        settleDatabaseWrites();
        QCOMPARE(rows("SELECT id FROM dp_wall_window"), QStringList{"4"});
    }
};

QTEST_GUILESS_MAIN(TestDbWorker)
#include "tst_dbworker.moc"
