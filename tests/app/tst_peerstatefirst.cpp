// A start after a close that left another operator PC's changes unstored: the pages, which
// tell the nodes what the file holds, are built only once the management node's file has
// come (a fake node on 127.0.0.20, port 6100); a start without the mark fetches nothing
// first.
#include "app/peerstatefirst.h"
#include "base/hooks.h"
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/peerchangesmark.h"
#include "net/synctcpjsondataprocmanager.h"
#include "scenes/pollmanager.h"

#include "dbtestutil.h"
#include "fakemanagementnode.h"
#include "hangguard.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "syncpeers.h"
#include "testenv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Reply = FakeManagementNode::Reply;

namespace {

const char kNode[] = "127.0.0.20";
const char kMarker[] = "SELECT value FROM dp_sys_config WHERE name = 'node' AND \"key\" = 'marker'";

} // namespace

class TestPeerStateFirst : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    QTemporaryDir m_files;
    InfoPrompt m_prompt;

    // The file the node sends: this schema with a marker row.
    QByteArray nodeFile()
    {
        const QString path = m_files.path() + "/node.db";
        QFile::remove(path);
        if (!QFile::copy(m_db->mainPath(), path))
            return QByteArray();
        TempDb::exec(path, "INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('node', 'marker', 'node')");
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>(false);
        QVERIFY(m_env->isValid());
        GlobalData::instance();
        UIData::instance()->setVlanMode(0);
        Prompt::install(&m_prompt);
        AppHooks::setRunningPlanStopper([] { PollManager::instance()->endAllWallPlan(); });
        SyncLinkTiming timing;
        timing.keepAliveMs = 600000;
        SyncTcpJsonDataProcManager::instance()->setTiming(timing);
    }
    void cleanupTestCase()
    {
        AppHooks::setRunningPlanStopper({});
        Prompt::install(nullptr);
        m_env.reset();
    }
    void init()
    {
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
    }
    void cleanup()
    {
        QVERIFY(endAllSyncPeers());
        SQLiteDB::clearPeerChangesMark();
        QVERIFY(dbMutexFree());
        m_db.reset();
    }

    // Marked, with a management node set: the pages wait for the node's answer. A good
    // file is in place (and the mark gone with the old file) when they are built; a refusal
    // builds them on the file as it is, says so, and keeps the mark for the next start.
    void markedStartFetchesBeforeThePages_data()
    {
        QTest::addColumn<bool>("nodeSends");
        QTest::newRow("the node sends its file") << true;
        QTest::newRow("the node refuses") << false;
    }
    void markedStartFetchesBeforeThePages()
    {
        QFETCH(bool, nodeSends);
        const QByteArray file = nodeFile();
        QVERIFY(!file.isEmpty());
        FakeManagementNode node(kNode, 6100);
        node.setScript({Reply{{nodeSends ? FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(file.size()))
                                                 + file
                                           : FakeManagementNode::answer(1)}}});
        UIData::instance()->setManagerIp(kNode);
        QVERIFY(SQLiteDB::markPeerChangesUnstored(2));
        LogCapture log;

        int built = 0;
        QStringList seenAtBuild;
        QVERIFY(takeManagersStateFirst([&] {
            ++built;
            seenAtBuild = m_db->mainRows(kMarker);
        }));
        QCOMPARE(built, 0);
        QTRY_COMPARE_WITH_TIMEOUT(built, 1, kHangGuardMs);
        QVERIFY(node.waitForFrames(1));
        if (nodeSends) {
            QCOMPARE(seenAtBuild, QStringList{"node"});
            QVERIFY(!SQLiteDB::peerChangesMarked());
        } else {
            QCOMPARE(seenAtBuild, QStringList{});
            QVERIFY(SQLiteDB::peerChangesMarked());
            QVERIFY(log.contains("the management nodes' state was not fetched"));
        }
        QTest::qWait(200);
        QCOMPARE(built, 1);
    }

    // No mark, or no management node to ask: nothing is fetched first, the caller builds
    // the pages at once.
    void otherStartsFetchNothingFirst_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("managers");
        QTest::newRow("not marked") << false << QString(kNode);
        QTest::newRow("marked, no management node") << true << QString();
    }
    void otherStartsFetchNothingFirst()
    {
        QFETCH(bool, marked);
        QFETCH(QString, managers);
        FakeManagementNode node(kNode, 6100);
        UIData::instance()->setManagerIp(managers);
        if (marked)
            QVERIFY(SQLiteDB::markPeerChangesUnstored(1));
        bool built = false;
        QVERIFY(!takeManagersStateFirst([&] { built = true; }));
        QTest::qWait(300);
        QVERIFY(!built);
        QCOMPARE(node.acceptedCount(), 0);
        QCOMPARE(SQLiteDB::peerChangesMarked(), marked);
    }
};

QTEST_MAIN(TestPeerStateFirst)
#include "tst_peerstatefirst.moc"
