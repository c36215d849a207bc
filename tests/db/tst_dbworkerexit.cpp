// The database worker at a close and across threads: what a close leaves unstored is one
// account in the log file, written whole past the rule that folds lines that flood; a
// close that leaves another operator PC's changes marks the file for the next start; and
// a table operation of another thread in the middle of a GUI turn leaves that turn one
// transaction.
#include "db/dbworker.h"
#include "db/peerchangesmark.h"
#include "db/wallwindowtable.h"
#include "log/logfile.h"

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

DbWorker::Job window(int id)
{
    return [id] {
        const WindowInfo w = windowInfo(id, 1, id);
        SQLiteDB::WallWindowTable().Create_Window(&w);
    };
}

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The file log of the process, in a folder of the test's own, for as long as it lives.
class FileLog
{
public:
    FileLog()
    {
        LogFile::setFolderForTesting(m_dir.path());
        m_previous = qInstallMessageHandler(logMessageHandler);
    }
    ~FileLog()
    {
        qInstallMessageHandler(m_previous);
        LogFile::setFolderForTesting(QString());
    }
    QStringList lines() const { return fileLines(m_dir.path() + "/Templog.log"); }

private:
    QTemporaryDir m_dir;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestDbWorkerExit : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshDb> m_db;
    DbWorkerTiming m_saved;

    QStringList rows(const QString &sql) const { return m_db->mainRows(sql); }

    // Queues writes, then closes the worker; with held, another connection holds the file
    // from before the first write on, so everything queued is left.
    void queueAndClose(bool held, const std::function<void()> &queue)
    {
        std::unique_ptr<LockHolder> holder;
        if (held) {
            holder = std::make_unique<LockHolder>(m_db->mainPath());
            QVERIFY(holder->waitLocked());
        }
        queue();
        DbWorker::instance()->finish();
    }

private slots:
    void init()
    {
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        QCOMPARE(addWall(1), 0);
        m_saved = DbWorker::instance()->timing();
        DbWorkerTiming timing = m_saved;
        timing.busyWaitMs = 5;
        timing.busyRetryMs = 20;
        timing.finishMs = 300;
        DbWorker::instance()->setTiming(timing);
    }
    void cleanup()
    {
        DbWorker::instance()->setTiming(m_saved);
        QVERIFY(dbMutexFree());
        SQLiteDB::clearPeerChangesMark();
        m_db.reset();
        QCOMPARE(DbWorker::instance()->backlog(), 0);
    }

    // Every write a close left is named in the log file, up to the account's bound, and the
    // count says how many there were; nothing of it is folded into a flood summary.
    void closeAccountIsWrittenWhole_data()
    {
        QTest::addColumn<int>("left");
        QTest::newRow("60 writes") << 60;
        QTest::newRow("past the bound") << DbWorker::kMaxUnstoredNamed + 40;
    }
    void closeAccountIsWrittenWhole()
    {
        QFETCH(int, left);
        FileLog log;
        queueAndClose(true, [left] {
            for (int id = 1; id <= left; ++id)
                DbWorker::instance()->post(window(id), nullptr, {}, QStringLiteral("window %1 of wall 1").arg(id));
        });
        const QStringList lines = log.lines();
        const int named = std::min(left, int(DbWorker::kMaxUnstoredNamed));
        QStringList expected;
        for (int id = 1; id <= named; ++id)
            expected << QStringLiteral("database write not stored at exit: window %1 of wall 1").arg(id);
        QStringList seen;
        for (const QString &line : lines) {
            const int at = line.indexOf(QLatin1String("database write not stored at exit: "));
            if (at >= 0)
                seen << line.mid(at);
            QVERIFY2(!line.contains(QLatin1String("more since")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("lines of several kinds")), qPrintable(line));
        }
        QCOMPARE(seen, expected);
        QCOMPARE(lines.filter(QStringLiteral("database writes not stored at exit: %1,").arg(left)).size(), 1);
        // The log's one format: no source position.
        for (const QString &line : lines.filter(QLatin1String("not stored at exit")))
            QVERIFY2(line.contains(QLatin1String(" | :0,  | ")), qPrintable(line));
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
    }

    // Another PC's change that a close leaves unstored marks the file (the next start then
    // takes the management nodes' state first); this PC's own writes left, or another PC's
    // stored, do not.
    void peerChangesLeftMarkTheFile_data()
    {
        QTest::addColumn<bool>("fromPeer");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("marked");
        QTest::newRow("another PC's change left") << true << true << true;
        QTest::newRow("this PC's write left") << false << true << false;
        QTest::newRow("another PC's change stored") << true << false << false;
    }
    void peerChangesLeftMarkTheFile()
    {
        QFETCH(bool, fromPeer);
        QFETCH(bool, held);
        QFETCH(bool, marked);
        QVERIFY(!SQLiteDB::peerChangesMarked());
        queueAndClose(held, [fromPeer] {
            DbWorker::instance()->post(window(1), nullptr, {}, QStringLiteral("own window"));
            DbWorker::instance()->post(window(2), nullptr, {}, QStringLiteral("incoming change"), 0,
                                       fromPeer ? DbWorker::Origin::OtherPc : DbWorker::Origin::ThisPc);
        });
        QCOMPARE(SQLiteDB::peerChangesMarked(), marked);
        QCOMPARE(QFile::exists(m_db->mainPath() + ".unstored-peer-changes"), marked);
    }

    // Another thread's table operation while the GUI thread's turn (one gesture) is open
    // waits only for what was queued before that turn: it sees the earlier write, the
    // gesture stays one commit, and the GUI thread may wait for that thread meanwhile.
    void gestureStaysOneCommitAcrossAnotherThreadsOperation()
    {
        DbWorker *worker = DbWorker::instance();
        QSignalSpy commits(worker, &DbWorker::committed);
        worker->post(window(9));
        // That turn ends; its write is committed alone.
        QTRY_COMPARE_WITH_TIMEOUT(worker->backlog(), 0, kHangGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(commits.size(), 1, kHangGuardMs);
        // A turn of its own, not yet ended: the thread's read must not need it.
        worker->post(window(1));
        QStringList seen;
        std::thread other([&seen] {
            std::vector<WindowInfo> read;
            SQLiteDB::WallWindowTable().Get_Windows(1, 0, read);
            for (const WindowInfo &w : read)
                seen << QString::number(w.id);
        });
        other.join();
        worker->post(window(2));
        QCOMPARE(seen, QStringList{"9"});
        QTRY_COMPARE_WITH_TIMEOUT(worker->backlog(), 0, kHangGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(commits.size(), 2, kHangGuardMs);
        QTest::qWait(100);
        QCOMPARE(commits.size(), 2);
        QCOMPARE(rows("SELECT id FROM dp_wall_window ORDER BY id"), (QStringList{"1", "2", "9"}));
    }

    // A thread that queued a write of its own behind the open turn reads it back: its
    // operation does not wait for the GUI thread's turn to end.
    void threadReadsItsOwnWriteBehindAnOpenTurn()
    {
        DbWorker *worker = DbWorker::instance();
        worker->post(window(1));
        QStringList seen;
        std::thread other([&seen] {
            DbWorker::instance()->post(window(5));
            std::vector<WindowInfo> read;
            SQLiteDB::WallWindowTable().Get_Windows(1, 0, read);
            for (const WindowInfo &w : read)
                seen << QString::number(w.id);
        });
        other.join();
        seen.sort();
        QCOMPARE(seen, (QStringList{"1", "5"}));
        settleDatabaseWrites();
    }
};

QTEST_GUILESS_MAIN(TestDbWorkerExit)
#include "tst_dbworkerexit.moc"
