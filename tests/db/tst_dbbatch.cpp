// Batches: the table operations of one thread sharing one connection and one transaction.
// What they write is seen by other connections only once the batch commits; an operation
// that rolls itself back still undoes only its own writes; another connection's write
// lock is reported at once instead of waited for.
#include "db/dbconnection.h"
#include "db/wallwindowtable.h"

#include "dbtestutil.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

const char kWindows[] = "SELECT id || ':' || level FROM dp_wall_window WHERE wall_id = 1 ORDER BY id";

int createWindow(int id, int level)
{
    const WindowInfo w = windowInfo(id, 1, level);
    return SQLiteDB::WallWindowTable().Create_Window(&w);
}

} // namespace

class TestDbBatch : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshDb> m_db;

    QStringList rows() const { return m_db->mainRows(kWindows); }

private slots:
    void init()
    {
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        QCOMPARE(addWall(1), 0);
        QCOMPARE(createWindow(1, 1), 0);
        QCOMPARE(createWindow(2, 2), 0);
    }
    void cleanup()
    {
        QVERIFY(!inBatch());
        QVERIFY(dbMutexFree());
        m_db.reset();
    }

    // Writes of a batch stand together at its end; a nested batch joins the outer one.
    void writesCommitTogether()
    {
        QCOMPARE(beginBatch(true, 0), SQLITE_OK);
        QVERIFY(inBatch());
        QCOMPARE(createWindow(5, 5), 0);
        QCOMPARE(beginBatch(false, 0), SQLITE_OK);
        QCOMPARE(createWindow(6, 6), 0);
        QCOMPARE(endBatch(), SQLITE_OK);
        QVERIFY(inBatch());
        // Seen inside the batch, not yet by another connection.
        std::vector<WindowInfo> seen;
        SQLiteDB::WallWindowTable().Get_Windows(1, 0, seen);
        QCOMPARE(int(seen.size()), 4);
        QCOMPARE(rows(), (QStringList{"1:1", "2:2"}));
        QCOMPARE(endBatch(), SQLITE_OK);
        QVERIFY(!inBatch());
        QCOMPARE(rows(), (QStringList{"1:1", "2:2", "5:5", "6:6"}));
    }

    // A replacement whose insert fails rolls back to its own start: the old row survives
    // and the batch's other writes are stored.
    void failedOperationUndoesOnlyItself()
    {
        QVERIFY(TempDb::addFailingTrigger(m_db->mainPath(), "BEFORE INSERT ON dp_wall_window WHEN new.id = 2"));
        QCOMPARE(beginBatch(true, 0), SQLITE_OK);
        QCOMPARE(createWindow(5, 5), 0);
        QCOMPARE(createWindow(2, 9), 4);
        QCOMPARE(createWindow(6, 6), 0);
        QCOMPARE(endBatch(), SQLITE_OK);
        QCOMPARE(rows(), (QStringList{"1:1", "2:2", "5:5", "6:6"}));
    }

    // A statement the file itself did not take (full, an I/O error, a lock met halfway)
    // fails the whole batch, even when SQLite undid only that statement and would commit
    // the rest: nothing of it is stored, and endBatch says why, so that the writer keeps it
    // all for another try. A failure of the statement alone (a trigger's refusal) does not.
    void fileFailureInsideFailsTheBatch_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("ended");
        QTest::newRow("disk full") << SQLITE_FULL << SQLITE_FULL;
        QTest::newRow("I/O error, extended code") << SQLITE_IOERR_WRITE << SQLITE_IOERR;
        QTest::newRow("lock met halfway") << SQLITE_BUSY << SQLITE_BUSY;
        QTest::newRow("statement refused") << SQLITE_CONSTRAINT << SQLITE_OK;
    }
    void fileFailureInsideFailsTheBatch()
    {
        QFETCH(int, result);
        QFETCH(int, ended);
        QCOMPARE(beginBatch(true, 0), SQLITE_OK);
        QCOMPARE(createWindow(5, 5), 0);
        noteStatementResult(result);
        QCOMPARE(createWindow(6, 6), 0);
        QCOMPARE(endBatch(), ended);
        QVERIFY(!inBatch());
        QCOMPARE(rows(), ended == SQLITE_OK ? (QStringList{"1:1", "2:2", "5:5", "6:6"}) : (QStringList{"1:1", "2:2"}));
        // Outside a batch a result marks nothing: the next batch commits.
        noteStatementResult(SQLITE_FULL);
        QCOMPARE(beginBatch(true, 0), SQLITE_OK);
        QCOMPARE(createWindow(7, 7), 0);
        QCOMPARE(endBatch(), SQLITE_OK);
    }

    void abortedBatchStoresNothing()
    {
        QCOMPARE(beginBatch(true, 0), SQLITE_OK);
        QCOMPARE(createWindow(5, 5), 0);
        abortBatch();
        QVERIFY(!inBatch());
        QCOMPARE(rows(), (QStringList{"1:1", "2:2"}));
    }

    // Another connection holding the write lock: the batch does not begin and leaves
    // nothing held; once the lock is gone it does.
    void writeLockHeldElsewhereIsReportedAtOnce()
    {
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_db->mainPath()).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(beginBatch(true, 0), SQLITE_BUSY);
        QVERIFY(!inBatch());
        QVERIFY(dbMutexFree());
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        QCOMPARE(beginBatch(true, 0), SQLITE_OK);
        QCOMPARE(createWindow(5, 5), 0);
        QCOMPARE(endBatch(), SQLITE_OK);
        QCOMPARE(rows(), (QStringList{"1:1", "2:2", "5:5"}));
    }
};

QTEST_GUILESS_MAIN(TestDbBatch)
#include "tst_dbbatch.moc"
