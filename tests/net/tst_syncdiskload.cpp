// Changes from a management node while another program keeps the disk busy with flushed
// writes: the GUI thread goes on answering (it waits for no commit), every change is
// stored, and a stop right after a burst stores every change the GUI thread took.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "net/synctcpjsondataprocmanager.h"

#include "dbtestutil.h"
#include "diskwriter.h"
#include "fakemanagementnode.h"
#include "guihold.h"
#include "lockholder.h"
#include "netns.h"
#include "syncpeers.h"
#include "wallrows.h"

#include <QLoggingCategory>
#include <QStorageInfo>
#include <QtTest>

#include <memory>

namespace {

SyncTcpJsonDataProcManager *manager()
{
    return SyncTcpJsonDataProcManager::instance();
}

QByteArray openWindow(int id)
{
    return "{\"cmd\":\"openwindow\",\"devid\":1,\"height\":10,\"id\":" + QByteArray::number(id) +
           ",\"level\":" + QByteArray::number(id) +
           ",\"suburl\":\"\",\"type\":3,\"url\":\"rtsp://10.0.0.5/main\",\"wallid\":1,\"walltype\":1,\"width\":10,"
           "\"x\":0,\"y\":0}";
}

} // namespace

class TestSyncDiskLoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshDb> m_db;

    int storedWindows() const
    {
        return m_db->mainRows("SELECT count(*) FROM dp_wall_window WHERE wall_id = 1").value(0).toInt();
    }

private slots:
    void initTestCase()
    {
        // One debug line per message would bury the figures.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        GlobalData::instance();
        UIData::instance()->setVlanMode(0);
    }

    void init()
    {
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        // Flushes cost nothing in memory: the files must be where a disk has to write them.
        if (QStorageInfo(m_db->files.dir()).fileSystemType() == "tmpfs")
            QSKIP("the temporary folder is in memory (tmpfs): no disk to keep busy");
        QCOMPARE(addWall(1), 0);
        manager()->setApplyTiming(SyncApplyTiming());
    }
    void cleanup()
    {
        QVERIFY(endAllSyncPeers());
        QTRY_COMPARE_WITH_TIMEOUT(manager()->waitingFrames(), 0, 120000);
        QVERIFY(dbMutexFree());
        m_db.reset();
    }

    // A burst of openwindow frames beside a program writing and flushing 1 MiB at a time:
    // the GUI thread answers as it does when idle, judged against this run's own idle
    // baseline, and every change the views heard of is stored.
    void burstBesideADiskWriterKeepsTheGuiAnswering()
    {
        FakeManagementNode node("127.0.0.64");
        QVERIFY(linkToManagement(node));
        int heard = 0;
        connect(manager(), &SyncTcpJsonDataProcManager::signalOpenWindowProcess, this,
                [&heard](QJsonObject &, int, int, QString) { ++heard; });
        DiskWriter writer(m_db->files.dir());
        QVERIFY(writer.waitStarted());
        constexpr int kFrames = 3000;
        // The views' work per change is small here; the holds are what a commit on the GUI
        // thread would add, a flush beside the writer taking many times the idle answer.
        GuiHoldCheck hold(50);
        const GuiHoldFigures figures = hold.measure([&](int attempt) {
            const int first = attempt * kFrames;
            for (int id = first + 1; id <= first + kFrames; ++id)
                node.sendFrame(0x6300, openWindow(id));
            QTRY_COMPARE_WITH_TIMEOUT(heard, first + kFrames, 600000);
        });
        const qint64 syncs = writer.syncs();
        writer.stop();
        qInfo("%lld flushes of the disk writer during the test", syncs);
        QVERIFY2(!figures.held(), qPrintable(figures.text()));
        QCOMPARE(storedWindows(), heard);
        manager()->disconnect(this);
    }

    // The GUI thread took a whole burst while another connection kept the file locked, so
    // none of it is stored yet; the exit path (the worker's finish) stores all of it before
    // it returns, and a fresh connection, as at the next start, reads every row.
    void stopRightAfterTheBurstStoresEveryTakenChange()
    {
        FakeManagementNode node("127.0.0.65");
        QVERIFY(linkToManagement(node));
        auto holder = std::make_unique<LockHolder>(m_db->mainPath());
        QVERIFY(holder->waitLocked());
        constexpr int kFrames = 500;
        for (int id = 1; id <= kFrames; ++id)
            node.sendFrame(0x6300, openWindow(id));
        QTRY_COMPARE_WITH_TIMEOUT(DbWorker::instance()->backlog(), kFrames, 60000);
        QCOMPARE(manager()->waitingFrames(), 0);
        // The lock ends a little later, on the holder's own thread, while the stop waits.
        std::thread release([&holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder->release();
        });
        DbWorker::instance()->finish();
        release.join();
        QCOMPARE(storedWindows(), kFrames);
        QCOMPARE(m_db->mainRows("SELECT max(level) FROM dp_wall_window WHERE wall_id = 1"),
                 QStringList{QString::number(kFrames)});
        holder.reset();
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestSyncDiskLoad, QCoreApplication)
#include "tst_syncdiskload.moc"
