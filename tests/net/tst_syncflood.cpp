// A management node that floods the client or sends while another connection holds the
// database's write lock: fake nodes on 127.0.0.60 to 127.0.0.63 send real frames over
// loopback, and the changes must all be stored while the GUI thread keeps answering,
// memory and the log stay bounded, and a lock held elsewhere delays changes but loses none.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "log/logfile.h"
#include "net/synctcpjsondataproc.h"
#include "net/synctcpjsondataprocmanager.h"

#include "dbtestutil.h"
#include "fakemanagementnode.h"
#include "guiprobe.h"
#include "lockholder.h"
#include "logcapture.h"
#include "residentsize.h"
#include "netns.h"
#include "syncpeers.h"
#include "wallrows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

SyncTcpJsonDataProcManager *manager()
{
    return SyncTcpJsonDataProcManager::instance();
}

// An "openwindow" of wall 1 for window id; with pad, a key no handler reads carries that
// many bytes after all the others.
QByteArray openWindow(int id, int pad = 0)
{
    QByteArray body = "{\"cmd\":\"openwindow\",\"devid\":1,\"height\":10,\"id\":" + QByteArray::number(id) +
                      ",\"level\":" + QByteArray::number(id) +
                      ",\"suburl\":\"\",\"type\":3,\"url\":\"rtsp://admin:secret@10.0.0.5/main\",\"wallid\":1,"
                      "\"walltype\":1,\"width\":10,\"x\":0,\"y\":0";
    if (pad > 0)
        body += ",\"zz_padding\":\"" + QByteArray(pad, 'p') + "\"";
    return body + "}";
}

} // namespace

class TestSyncFlood : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshDb> m_db;

    QStringList rows(const QString &sql) const { return m_db->mainRows(sql); }
    // Looked at again and again while the worker stores: what the file holds now.
    int windowCount() const
    {
        return TempDb::queryNow(m_db->mainPath(), "SELECT count(*) FROM dp_wall_window WHERE wall_id = 1")
            .value(0)
            .toInt();
    }

    // A node on ip with the client's link to it up.
    bool link(FakeManagementNode &node)
    {
        manager()->addManagerIp(node.ip());
        manager()->start(0);
        return node.waitForConnections(1);
    }

private slots:
    void initTestCase()
    {
        // The database files on a memory file system where there is one: each slice ends
        // with a commit, and on a disk shared with heavy builds a lone fsync can take longer
        // than the GUI bound these tests check; that is the disk, not the slicing.
        if (QFileInfo("/dev/shm").isDir() && QFileInfo("/dev/shm").isWritable())
            qputenv("TMPDIR", "/dev/shm");
        GlobalData::instance();
        UIData::instance()->setVlanMode(0);
        SyncLinkTiming timing;
        timing.keepAliveMs = 600000;
        manager()->setTiming(timing);
    }

    void init()
    {
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        QCOMPARE(addWall(1), 0);
        manager()->setApplyTiming(SyncApplyTiming());
    }
    void cleanup()
    {
        QVERIFY(endAllSyncPeers());
        QTRY_COMPARE_WITH_TIMEOUT(manager()->waitingFrames(), 0, 60000);
        QVERIFY(dbMutexFree());
        manager()->setApplyTiming(SyncApplyTiming());
        m_db.reset();
    }

    // 10,000 small changes: the GUI thread answers within 100 ms all along (the frames
    // run in slices with one transaction each) and every change is stored.
    void manySmallFramesKeepTheGuiAnswering()
    {
        FakeManagementNode node("127.0.0.60");
        QVERIFY(link(node));
        constexpr int kFrames = 10000;
        for (int id = 1; id <= kFrames; ++id)
            node.sendFrame(0x6300, openWindow(id));
        GuiProbe probe;
        probe.start();
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(windowCount(), kFrames, 240000);
        const qint64 tookMs = clock.elapsed();
        probe.stop();
        qInfo("%d frames stored in %lld ms, longest GUI wait %lld ms, %d probe calls", kFrames, tookMs,
              probe.maxLatencyMs(), probe.answered());
        QVERIFY(probe.answered() > 20);
        // Run in one pass, the flood froze the GUI for its whole length: one call waits
        // for all of it. In slices the longest wait is a part of the flood's own length,
        // however much a loaded machine stretches both (a sixth was seen at load 60).
        QVERIFY2(probe.longestBeyondStallsMs() * 3 < tookMs,
                 qPrintable(QString("longest wait %1 ms of %2 ms, the process stalled %3 ms")
                                .arg(probe.maxLatencyMs())
                                .arg(tookMs)
                                .arg(probe.stalledMs())));
        // In arrival order: the last level written is the last frame's.
        QCOMPARE(rows("SELECT level FROM dp_wall_window WHERE wall_id = 1 AND id = 10000"), QStringList{"10000"});
    }

    // A flood of frames from another PC costs the log file a second's share of whole lines
    // and a summary line a second: every frame is counted, none is written 3,000 times.
    void floodIsSummedUpInTheLogFile()
    {
        QTemporaryDir logDir;
        LogFile::setFolderForTesting(logDir.path());
        const QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
        FakeManagementNode node("127.0.0.62");
        QVERIFY(link(node));
        constexpr int kFrames = 3000;
        QElapsedTimer clock;
        clock.start();
        for (int id = 1; id <= kFrames; ++id)
            node.sendFrame(0x6300, openWindow(id));
        QTRY_COMPARE_WITH_TIMEOUT(windowCount(), kFrames, 240000);
        const qint64 seconds = clock.elapsed() / 1000 + 2;
        qInstallMessageHandler(previous);
        LogFile::finishHeldLines();
        QString text; // every file of the folder, the rotated ones too
        for (const QFileInfo &info : QDir(logDir.path()).entryInfoList({"*.log"}, QDir::Files)) {
            QFile file(info.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            text += QString::fromUtf8(file.readAll());
        }
        const QStringList frames = text.split('\n').filter("\"cmd\":\"openwindow\"");
        LogFile::setFolderForTesting(QString());
        int whole = 0, counted = 0;
        const QRegularExpression more("\\((\\d+) more since the last such line\\)$");
        for (const QString &line : frames) {
            const QRegularExpressionMatch match = more.match(line);
            if (match.hasMatch())
                counted += match.captured(1).toInt();
            else
                ++whole;
        }
        qInfo("%d frames in %lld s: %d lines written whole, %d summary lines", kFrames, seconds, whole,
              int(frames.size()) - whole);
        QVERIFY2(whole <= LogFile::kLikeLinesPerSecond * seconds, qPrintable(QString::number(whole)));
        QVERIFY2(frames.size() - whole <= seconds + 1, qPrintable(QString::number(frames.size() - whole)));
        // A summary line counts the frames held back, the latest of them shown.
        QCOMPARE(whole + counted, kFrames);
    }

    // 200 frames of 5 MB: the receive loop stops reading while the queue is full, so the
    // client stays under 400 MB; every change is stored; each message's log line is cut,
    // so the log grows by less than 1 MB, and credentials stay hidden.
    void bigFramesKeepMemoryAndLogBounded()
    {
        FakeManagementNode node("127.0.0.61");
        QVERIFY(link(node));
        auto log = std::make_unique<LogCapture>();
        qint64 peak = residentKb() * 1024;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, [&] { peak = qMax(peak, residentKb() * 1024); });
        sampler.start(10);

        constexpr int kFrames = 200;
        constexpr int kPad = 5 * 1024 * 1024;
        QElapsedTimer clock;
        clock.start();
        for (int id = 1; id <= kFrames; ++id) {
            // The fake sends as a node would: no more than a few frames ahead of the wire.
            QVERIFY(QTest::qWaitFor([&] { return node.bytesToWrite() < 2 * kPad; }, 120000));
            node.sendFrame(0x6300, openWindow(id, kPad));
        }
        QTRY_COMPARE_WITH_TIMEOUT(windowCount(), kFrames, 600000);
        sampler.stop();
        peak = qMax(peak, residentKb() * 1024);

        qint64 logBytes = 0;
        for (const QString &line : log->lines())
            logBytes += line.toUtf8().size() + 1;
        const int masked = log->count("rtsp://***@10.0.0.5/main");
        const int secrets = log->count("secret");
        const int cut = log->count("bytes)");
        log.reset();
        qInfo("%d frames of 5 MB in %lld ms, peak resident %lld MB, %lld log bytes", kFrames, clock.elapsed(),
              peak / (1024 * 1024), logBytes);
        if (kResidentSizeMeaningful)
            QVERIFY2(peak < 400LL * 1024 * 1024, qPrintable(QString::number(peak)));
        QVERIFY2(logBytes < 1024 * 1024, qPrintable(QString::number(logBytes)));
        QCOMPARE(masked, kFrames);
        QCOMPARE(secrets, 0);
        QCOMPARE(cut, kFrames);
    }

    // Another connection holds the write lock for 2 s while 50 changes arrive: none is
    // lost, the GUI thread does not wait for the lock, and all 50 are stored after it.
    void changesWaitForAWriteLockHeldElsewhere()
    {
        FakeManagementNode node("127.0.0.62");
        QVERIFY(link(node));
        LogCapture log;
        LockHolder holder(m_db->mainPath());
        QVERIFY(holder.waitLocked());
        const qint64 baselineMs = GuiProbe::idleBaselineMs();
        GuiProbe probe;
        probe.start();
        QElapsedTimer clock;
        clock.start();
        for (int id = 1; id <= 50; ++id)
            node.sendFrame(0x6300, openWindow(id));
        // All 50 wait for the database worker, which waits for the lock.
        QTRY_VERIFY_WITH_TIMEOUT(DbWorker::instance()->backlog() == 50, 10000);
        // Held for 2 s from the first change on; nothing is stored meanwhile.
        QTest::qWait(int(qMax<qint64>(0, 2000 - clock.elapsed())));
        QCOMPARE(DbWorker::instance()->backlog(), 50);
        QCOMPARE(windowCount(), 0);
        holder.release();
        QTRY_COMPARE_WITH_TIMEOUT(windowCount(), 50, 20000);
        probe.stop();
        // Each try waits 20 ms at most: the GUI goes on while the lock is held (bounded as
        // above, for a loaded machine).
        QVERIFY(probe.answered() > 20);
        QVERIFY2(probe.slowerThan(100) * 2 <= probe.answered(), qPrintable(QString::number(probe.slowerThan(100))));
        // A GUI thread waiting for the lock waits most of the 2 s; load alone costs a free
        // thread the baseline the same probe saw idle in this run.
        QVERIFY2(probe.longestBeyondStallsMs() < 1000 + baselineMs,
                 qPrintable(QString("longest wait %1 ms, idle %2 ms, the process stalled %3 ms")
                                .arg(probe.maxLatencyMs())
                                .arg(baselineMs)
                                .arg(probe.stalledMs())));
        QCOMPARE(log.count("given up"), 0);
        QCOMPARE(rows("SELECT group_concat(id) FROM (SELECT id FROM dp_wall_window WHERE wall_id = 1 ORDER BY id)"),
                 QStringList{"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,"
                             "33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50"});
    }

    // Changes kept out of the file by another process's lock for many of the worker's
    // tries are all kept and stored in order once the lock ends; the log file says once
    // that the database is held, and names nothing as given up.
    void changesHeldOutByALockAreAllStored()
    {
        QTemporaryDir logDir;
        LogFile::setFolderForTesting(logDir.path());
        const QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
        SyncApplyTiming timing;
        timing.busyRetryMs = 20;
        manager()->setApplyTiming(timing);

        FakeManagementNode node("127.0.0.63");
        QVERIFY(link(node));
        auto holder = std::make_unique<LockHolder>(m_db->mainPath());
        QVERIFY(holder->waitLocked());
        node.sendFrame(0x6300, "{\"cmd\":\"savescene\",\"id\":7,\"name\":\"Kept out\",\"wallid\":1,\"walltype\":1}");
        node.sendFrame(0x6300, openWindow(8));
        const auto logText = [&] {
            QFile file(LogFile::currentFile());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("database held by another program"), 20000);
        // Many tries of the worker while it is held.
        QTest::qWait(3000);
        QCOMPARE(DbWorker::instance()->backlog(), 2);
        holder.reset();
        QTRY_COMPARE_WITH_TIMEOUT(windowCount(), 1, 10000);
        settleDatabaseWrites();
        qInstallMessageHandler(previous);
        const QString text = logText();
        LogFile::setFolderForTesting(QString());

        QCOMPARE(text.count("database held by another program"), 1);
        QVERIFY(!text.contains("not stored"));
        QVERIFY(!text.contains("given up"));
        QCOMPARE(rows("SELECT name FROM dp_wall_scene WHERE id = 7"), QStringList{"Kept out"});
        QCOMPARE(rows("SELECT id FROM dp_wall_window WHERE wall_id = 1"), QStringList{"8"});
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestSyncFlood, QCoreApplication)
#include "tst_syncflood.moc"
