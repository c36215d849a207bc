// The database worker: writes queued to it come before every later table operation of the
// process, their reports come after their commit and in queue order, a report whose object
// is gone is dropped, and while another connection holds the file the GUI thread does not
// wait for the worker.
#include "db/dbworker.h"
#include "db/wallwindowtable.h"

#include "dbtestutil.h"
#include "hangguard.h"
#include "lockholder.h"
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

    // Writes of one key brought in before an edit of what it names: once its last is
    // stored, the reports up to it run at once, in order, those of other writes between
    // them too; a later write's report waits for the event loop. Inside a report nothing
    // is brought in, and a key with nothing left is not waited for.
    void bringInRunsTheReportsUpToTheKeysLast()
    {
        const QString wall = DbWorker::wallKey(1, 1);
        QStringList seen;
        bool nested = true;
        const auto post = [this, &seen](int id, const QString &key, std::function<void()> also = {}) {
            DbWorker::instance()->post(
                slowWindow(id), this,
                [id, &seen, also] {
                    seen << QString::number(id);
                    if (also)
                        also();
                },
                QString(), 0, key);
        };
        post(1, wall, [&nested, wall] { nested = DbWorker::instance()->bringIn(wall); });
        post(2, QString());
        post(3, wall);
        post(4, DbWorker::wallKey(0, 1));
        QVERIFY(!DbWorker::instance()->bringIn(DbWorker::wallKey(1, 2)));
        QVERIFY(DbWorker::instance()->bringIn(wall));
        QCOMPARE(seen, (QStringList{"1", "2", "3"}));
        QVERIFY(!nested);
        QCOMPARE(rows("SELECT id FROM dp_wall_window WHERE wall_id = 1 AND id <= 3 ORDER BY id"),
                 (QStringList{"1", "2", "3"}));
        QVERIFY(!DbWorker::instance()->bringIn(wall));
        QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{"1", "2", "3", "4"}), 60000);
        QVERIFY(!DbWorker::instance()->bringIn(DbWorker::wallKey(0, 1)));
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

    // The file stays locked past the worker's limit: the first waiting write is given up;
    // its givenUp runs in its report's place (in queue order), a write given up without one
    // has nothing run, and the writes after them are stored and reported once the file is
    // free.
    void givenUpWriteRunsItsGivenUpInstead()
    {
        DbWorkerTiming timing = DbWorker::instance()->timing();
        const DbWorkerTiming saved = timing;
        timing.busyGiveUpMs = 300;
        DbWorker::instance()->setTiming(timing);
        QStringList seen;
        {
            LockHolder holder(m_db->mainPath());
            QVERIFY(holder.waitLocked());
            DbWorker::instance()->post(slowWindow(7), this, [&seen] { seen << "7 stored"; }, "window 7", 0, QString(),
                                       [&seen] { seen << "7 given up"; });
            DbWorker::instance()->post(slowWindow(8), this, [&seen] { seen << "8 stored"; }, "window 8");
            QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList{"7 given up"}, kHangGuardMs);
            QTRY_COMPARE_WITH_TIMEOUT(DbWorker::instance()->backlog(), 0, kHangGuardMs);
            DbWorker::instance()->post(slowWindow(9), this, [&seen] { seen << "9 stored"; }, "window 9", 0, QString(),
                                       [&seen] { seen << "9 given up"; });
        }
        DbWorker::instance()->setTiming(saved);
        QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{"7 given up", "9 stored"}), kHangGuardMs);
        QCOMPARE(rows("SELECT id FROM dp_wall_window WHERE wall_id = 1"), QStringList{"9"});
    }
};

QTEST_GUILESS_MAIN(TestDbWorker)
#include "tst_dbworker.moc"
