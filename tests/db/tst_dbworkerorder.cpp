// The database worker's turns: a turn of the GUI thread that is still open holds back only
// its own writes, never a write another thread queued before it.
#include "db/dbworker.h"
#include "db/wallwindowtable.h"

#include "dbtestutil.h"
#include "hangguard.h"
#include "wallrows.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Waits (without turning this thread's event loop) until done is true, at most a hang
// guard; true when it came.
bool waitUntil(const std::atomic<bool> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done.load()) {
        if (waited.elapsed() > kHangGuardMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

DbWorker::Job storeWindow(int id, std::atomic<bool> *ran)
{
    return [id, ran] {
        const WindowInfo w = windowInfo(id, 1, id);
        SQLiteDB::WallWindowTable().Create_Window(&w);
        ran->store(true);
    };
}

} // namespace

class TestDbWorkerOrder : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshDb> m_db;

private slots:
    // Made here: the worker's reports, and its turns, belong to the thread that made it.
    void initTestCase() { QVERIFY(DbWorker::instance()); }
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

    // Another thread's write waits in the queue (the worker is busy) when a turn of the
    // GUI thread queues one: once the worker is free it stores the other thread's write
    // while the turn is still open, and the turn's write after the turn ends.
    void openTurnHoldsOnlyItsOwnWrites()
    {
        // No turn of this thread is open at the start.
        settleDatabaseWrites();
        std::atomic<bool> busy{false};
        std::atomic<bool> release{false};
        std::atomic<bool> otherRan{false};
        std::atomic<bool> ownRan{false};
        // Whatever fails, the writes that use these are done before they go.
        const auto letGo = qScopeGuard([&release] {
            release.store(true);
            settleDatabaseWrites();
        });
        std::thread other([&] {
            DbWorker::instance()->post([&busy, &release] {
                busy.store(true);
                while (!release.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        });
        other.join();
        QVERIFY(waitUntil(busy));
        std::thread second([&otherRan] { DbWorker::instance()->post(storeWindow(2, &otherRan)); });
        second.join();
        // This turn stays open until the event loop turns again.
        DbWorker::instance()->post(storeWindow(3, &ownRan));
        release.store(true);
        QVERIFY2(waitUntil(otherRan), "the other thread's write waited for the GUI thread's turn");
        QVERIFY(!ownRan.load());
        settleDatabaseWrites();
        QVERIFY(ownRan.load());
        QCOMPARE(m_db->mainRows("SELECT id FROM dp_wall_window WHERE wall_id = 1 ORDER BY id"),
                 (QStringList{"2", "3"}));
    }
};

QTEST_GUILESS_MAIN(TestDbWorkerOrder)
#include "tst_dbworkerorder.moc"
