// The management-node peers against fake nodes on 127.0.0.20 to 127.0.0.36, port 6102.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/synctcpjsondataproc.h"
#include "net/synctcpjsondataprocmanager.h"

#include "fakemanagementnode.h"
#include "logcapture.h"
#include "stallwatch.h"
#include "syncpeers.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include "netns.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

namespace {

// JSON text written with single quotes, for readability.
QByteArray q(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

const QByteArray kKeepAliveFrame = QByteArray::fromHex("0000000000630000000000001f00000000000000")
                                   + q("{'cmd':'keepalive','msgtype':1}");

SyncLinkTiming fastTiming()
{
    SyncLinkTiming t;
    t.connectTimeoutMs = 200;
    t.reconnectPauseMs = 150;
    t.dataWaitMs = 200;
    t.keepAliveMs = 600000; // out of the way unless a test wants it
    t.sendIdleSleepMs = 10;
    t.sendDisconnectedSleepMs = 20;
    return t;
}

int threadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The thread count once it holds still for a quarter of a second: threads of an earlier
// test that are still ending would otherwise leave the count after it was taken.
int settledThreadCount()
{
    QElapsedTimer guard;
    guard.start();
    int last = threadCount();
    int same = 0;
    while (same < 5 && guard.elapsed() < 10000) {
        QTest::qWait(50);
        const int now = threadCount();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

SyncTcpJsonDataProcManager *manager()
{
    return SyncTcpJsonDataProcManager::instance();
}

QJsonObject change(const QString &cmd, int id)
{
    return QJsonObject{{"cmd", cmd}, {"id", id}};
}

QByteArray compact(const QJsonObject &obj)
{
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

// Connect attempts that this network namespace saw fail (refused or timed out), as the
// system counts them: the Tcp AttemptFails column of /proc/net/snmp.
int failedConnectAttempts()
{
    QFile f("/proc/net/snmp");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A /proc file reports no size, so it is read whole rather than line by line.
    QList<QByteArray> names;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0) != "Tcp:")
            continue;
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        const int at = names.indexOf("AttemptFails");
        return at > 0 ? fields.value(at).toInt() : -1;
    }
    return -1;
}

// Waits until at least count more connect attempts than before have failed.
bool waitForFailedConnects(int before, int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return failedConnectAttempts() >= before + count; }, timeoutMs);
}

// Should a removal hang on a node that stopped reading, this reads that node's
// connections from a thread of its own after a grace time, so the hung write ends and the
// test fails instead of hanging.
class RescueReader
{
public:
    RescueReader(const QList<qintptr> &fds, int graceMs)
        : m_thread([this, fds, graceMs] { run(fds, graceMs); })
    {
    }
    ~RescueReader() { finish(); }
    // Stops the thread; true when it had to read.
    bool finish()
    {
        m_done.store(true);
        if (m_thread.joinable())
            m_thread.join();
        return m_used.load();
    }

private:
    void run(const QList<qintptr> &fds, int graceMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_done.load() && clock.elapsed() < graceMs)
            QThread::msleep(20);
        if (m_done.load())
            return;
        m_used.store(true);
        QByteArray sink(1 << 16, '\0');
        while (!m_done.load()) {
            for (qintptr fd : fds) {
                pollfd p{int(fd), POLLIN, 0};
                if (::poll(&p, 1, 10) > 0)
                    ::recv(int(fd), sink.data(), size_t(sink.size()), MSG_DONTWAIT);
            }
        }
    }

    std::atomic<bool> m_done{false};
    std::atomic<bool> m_used{false};
    std::thread m_thread;
};

} // namespace

class TestSyncManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        GlobalData::instance();
        UIData::instance()->setVlanMode(0);
    }
    void init() { manager()->setTiming(fastTiming()); }
    void cleanup() { QVERIFY(endAllSyncPeers()); }

    // The stored list gives the peers: each valid address once, every other peer dropped,
    // the links started. A list without a valid address leaves no peer.
    void configuredManagersBecomeThePeers()
    {
        FakeManagementNode a("127.0.0.40"), b("127.0.0.41");
        manager()->addManagerIp("127.0.0.42");
        UIData::instance()->setManagerIp(" 127.0.0.41,127.0.0.40,x,127.0.0.41,127.0.0.300");
        QCOMPARE(SyncTcpJsonDataProcManager::validManagerIps(UIData::instance()->getManagerIp()),
                 (QStringList{"127.0.0.41", "127.0.0.40"}));
        QVERIFY(manager()->connectConfiguredManagers());
        QCOMPARE(manager()->managerIps(), (QStringList{"127.0.0.40", "127.0.0.41"}));
        QVERIFY(a.waitForConnections(1));
        QVERIFY(b.waitForConnections(1));
        // A listed peer stays as it is.
        SyncTcpJsonDataProc *kept = manager()->peer("127.0.0.40");
        manager()->setManagerIps({"127.0.0.40"});
        QCOMPARE(manager()->managerIps(), QStringList{"127.0.0.40"});
        QCOMPARE(manager()->peer("127.0.0.40"), kept);
        UIData::instance()->setManagerIp("x");
        QVERIFY(!manager()->connectConfiguredManagers());
        QVERIFY(manager()->managerIps().isEmpty());
        UIData::instance()->setManagerIp(QString());
    }

    void withoutPeersNothingHappens()
    {
        QCOMPARE(manager()->updatePending(), 0);
        FakeManagementNode node("127.0.0.20");
        QJsonObject obj = change("closewindow", 3);
        const QJsonObject before = obj;
        QVERIFY(manager()->sendJsonData(obj, 7, 1, ""));
        QCOMPARE(obj, before);
        QVERIFY(manager()->start(0));
        QVERIFY(manager()->managerIps().isEmpty());
        QVERIFY(!node.waitForConnections(1, 300));
    }

    void changeIsFramedWithWallKeys_data()
    {
        QTest::addColumn<int>("wallType");
        QTest::addColumn<QString>("outputIp");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("wall") << 1 << "" << q("{'cmd':'closewindow','id':3,'wallid':7,'walltype':1}");
        QTest::newRow("wall ignores output")
            << 1 << "10.0.0.9" << q("{'cmd':'closewindow','id':3,'wallid':7,'walltype':1}");
        QTest::newRow("matrix")
            << 0 << "10.0.0.9"
            << q("{'cmd':'closewindow','id':3,'outputip':'10.0.0.9','wallid':7,'walltype':0}");
        QTest::newRow("type 2 counts as matrix")
            << 2 << "10.0.0.9"
            << q("{'cmd':'closewindow','id':3,'outputip':'10.0.0.9','wallid':7,'walltype':0}");
        QTest::newRow("matrix, empty output")
            << 0 << "" << q("{'cmd':'closewindow','id':3,'outputip':'','wallid':7,'walltype':0}");
    }
    void changeIsFramedWithWallKeys()
    {
        QFETCH(int, wallType);
        QFETCH(QString, outputIp);
        QFETCH(QByteArray, body);
        FakeManagementNode node("127.0.0.21");
        manager()->addManagerIp("127.0.0.21");
        manager()->start(0);
        QJsonObject obj = change("closewindow", 3);
        manager()->sendJsonData(obj, 7, wallType, outputIp);
        QCOMPARE(compact(obj), body); // the caller sees the added keys
        QVERIFY(node.waitForFrames(1));
        const auto frame = node.frames().first();
        QByteArray header = QByteArray::fromHex("000000000063000000000000") + QByteArray(8, '\0');
        header[12] = char(body.size()); // bodies here are shorter than 256 bytes
        QCOMPARE(frame.header, header);
        QCOMPARE(frame.body, body);
    }

    void everyPeerGetsTheChange()
    {
        FakeManagementNode a("127.0.0.22"), b("127.0.0.23");
        manager()->addManagerIp("127.0.0.23");
        manager()->addManagerIp("127.0.0.22");
        QCOMPARE(manager()->managerIps(), (QStringList{"127.0.0.22", "127.0.0.23"}));
        manager()->start(0);
        QJsonObject obj = change("openaudio", 1);
        manager()->sendJsonData(obj, 4, 0, "127.0.0.99");
        const QByteArray body = q("{'cmd':'openaudio','id':1,'outputip':'127.0.0.99','wallid':4,'walltype':0}");
        QCOMPARE(compact(obj), body);
        QVERIFY(a.waitForFrames(1));
        QVERIFY(b.waitForFrames(1));
        QCOMPARE(a.frames().first().body, body);
        QCOMPARE(b.frames().first().body, body);
    }

    void addTwiceAndStartTwice()
    {
        FakeManagementNode node("127.0.0.24");
        manager()->addManagerIp("127.0.0.24");
        SyncTcpJsonDataProc *peer = manager()->peer("127.0.0.24");
        manager()->addManagerIp("127.0.0.24");
        QCOMPARE(manager()->peer("127.0.0.24"), peer);
        QCOMPARE(manager()->managerIps().size(), 1);
        QVERIFY(manager()->hasManagerIp("127.0.0.24"));
        QVERIFY(!manager()->hasManagerIp("127.0.0.25"));

        QSignalSpy recv(peer, &SyncTcpJsonDataProc::startRecv);
        QSignalSpy send(peer, &SyncTcpJsonDataProc::startSend);
        manager()->start(0);
        manager()->start(0);
        QCOMPARE(recv.count(), 1);
        QCOMPARE(send.count(), 1);
        QCOMPARE(peer->startedFlag(), 1);
        QVERIFY(node.waitForConnections(1));
        QJsonObject obj = change("clearwindows", 0);
        manager()->sendJsonData(obj, 1, 1, "");
        QVERIFY(node.waitForFrames(1));
        QCOMPARE(node.acceptedCount(), 1);
    }

    void peerAddedAfterStartWaitsForTheNextStart()
    {
        FakeManagementNode early("127.0.0.25"), late("127.0.0.26");
        manager()->addManagerIp("127.0.0.25");
        manager()->start(0);
        manager()->addManagerIp("127.0.0.26");
        QJsonObject obj = change("callscene", 2);
        manager()->sendJsonData(obj, 1, 1, "");
        manager()->sendJsonData(obj, 1, 1, "");
        // By the time the started peer has delivered twice, the new one has not even
        // connected.
        QVERIFY(early.waitForFrames(2));
        QCOMPARE(late.acceptedCount(), 0);
        QCOMPARE(manager()->peer("127.0.0.26")->queuedFrameCount(), 2);

        manager()->start(0);
        QVERIFY(late.waitForFrames(2));
        QCOMPARE(early.acceptedCount(), 1);
    }

    void keepAlivesGatherUntilStarted()
    {
        SyncLinkTiming t = fastTiming();
        t.keepAliveMs = 40;
        manager()->setTiming(t);
        FakeManagementNode node("127.0.0.27");
        manager()->addManagerIp("127.0.0.27");
        SyncTcpJsonDataProc *peer = manager()->peer("127.0.0.27");
        QTRY_VERIFY_WITH_TIMEOUT(peer->queuedFrameCount() >= 3, 3000);
        QCOMPARE(node.acceptedCount(), 0);
        const int gathered = peer->queuedFrameCount();

        manager()->start(0);
        QVERIFY(node.waitForFrames(gathered));
        for (const auto &f : node.frames())
            QCOMPARE(f.header + f.body, kKeepAliveFrame);
    }

    void nodeDownQueueIsBoundedAndDrainsOldestFirst()
    {
        // The keep-alive timer is out of the way; the test fires it itself, so the counts
        // are exact.
        FakeManagementNode node("127.0.0.28", 6102, false);
        manager()->addManagerIp("127.0.0.28");
        SyncTcpJsonDataProc *peer = manager()->peer("127.0.0.28");
        QSignalSpy full(peer->sendWork(), &SyncTCPSendWork::signalBufferFull);
        manager()->start(0);
        for (int i = 0; i < 3; ++i)
            peer->onTimerOut();
        QCOMPARE(peer->queuedFrameCount(), 3);

        for (int i = 0; i < 250; ++i) {
            QJsonObject obj = change("changewindow", i);
            manager()->sendJsonData(obj, 1, 1, "");
        }
        QCOMPARE(peer->queuedFrameCount(), 201);
        QCOMPARE(full.count(), 52);
        // Keep-alives are dropped the same way while the node is down.
        peer->onTimerOut();
        QCOMPARE(full.count(), 53);
        QCOMPARE(peer->queuedFrameCount(), 201);

        QVERIFY(node.setListening(true));
        QVERIFY(node.waitForConnections(1, 3000));
        QVERIFY(node.waitForFrames(201, 5000));
        const auto frames = node.frames();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(frames[i].header + frames[i].body, kKeepAliveFrame);
        for (int i = 3; i < 201; ++i) {
            const QJsonObject obj = QJsonDocument::fromJson(frames[i].body).object();
            QCOMPARE(obj.value("cmd").toString(), QString("changewindow"));
            QCOMPARE(obj.value("id").toInt(), i - 3);
        }
    }

    void reconnectsAfterTheNodeDropsTheLink()
    {
        FakeManagementNode node("127.0.0.29");
        manager()->addManagerIp("127.0.0.29");
        manager()->start(0);
        QVERIFY(node.waitForConnections(1));
        // Timed from the drop, so a late accept only lengthens it: a drop noticed only at the
        // 3-s receive time-out would come after the bound, a quick redial (150 ms) far before.
        node.dropConnection();
        StallWatch stall;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(node.waitForConnections(2, 10000));
        const qint64 took = clock.elapsed();
        stall.stop();
        QVERIFY2(took < 2500 + stall.stalledMs(), QByteArray::number(took) + stall.text());
        QJsonObject obj = change("deletescene", 5);
        manager()->sendJsonData(obj, 2, 1, "");
        QVERIFY(node.waitForFrames(1));
        QCOMPARE(node.frames().first().body, q("{'cmd':'deletescene','id':5,'wallid':2,'walltype':1}"));
    }

    void downNodeIsTriedAgainAfterThePause()
    {
        if (!LoopbackNamespace::isInside())
            QSKIP("the refused attempt is seen in the connection counters of a private namespace only");
        // Real timing: a refused attempt is followed by the 2000 ms pause, then the next.
        manager()->setTiming(SyncLinkTiming());
        FakeManagementNode node("127.0.0.36", 6102, false);
        manager()->addManagerIp("127.0.0.36");
        const int before = failedConnectAttempts();
        QVERIFY(before >= 0);
        // The pause is at least this long whenever the refusal is seen: timed from before the
        // start, never later than the refusal. Its upper bound is timed from the refusal seen
        // here, never earlier than the true one: a pause left out shows as ~0 and the
        // refusals counted below, a pause doubled as 4 s.
        QElapsedTimer sinceStart;
        sinceStart.start();
        manager()->start(0);
        QVERIFY(waitForFailedConnects(before, 1, 10000));
        StallWatch stall;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(node.setListening(true));
        QVERIFY(node.waitForConnections(1, 10000));
        const qint64 fromStart = sinceStart.elapsed();
        const qint64 fromRefusal = clock.elapsed();
        stall.stop();
        QVERIFY2(fromStart >= 1950 && fromRefusal < 3600 + stall.stalledMs(),
                 QString("%1 ms from the start, %2 ms from the refusal").arg(fromStart).arg(fromRefusal).toUtf8()
                     + stall.text());
        QCOMPARE(failedConnectAttempts(), before + 1);
    }

    // A connection that ends before the node delivered a frame is followed by the same
    // pause as a refused connect; one that delivered a frame is redialled at once.
    void linkEndingWithoutAFrameIsRedialledAfterThePause_data()
    {
        QTest::addColumn<QByteArray>("onAccept");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<bool>("paused");
        const QByteArray reply = q("{'cmd':'keepalive','code':0}");
        const QByteArray replyHeader = QByteArray::fromHex("0000000001630000000000001c00000000000000");
        QTest::newRow("hangs up at once") << QByteArray() << true << true;
        QTest::newRow("length above the bound")
            << QByteArray::fromHex("0000000000630000000000000100a00000000000") << false << true;
        QTest::newRow("short header, then hangs up") << replyHeader.left(10) << true << true;
        QTest::newRow("body cut short, then hangs up") << replyHeader + reply.left(10) << true << true;
        QTest::newRow("empty frame, then hangs up")
            << QByteArray::fromHex("0000000000630000000000000000000000000000") << true << true;
        QTest::newRow("one frame, then hangs up") << replyHeader + reply << true << false;
    }
    void linkEndingWithoutAFrameIsRedialledAfterThePause()
    {
        QFETCH(QByteArray, onAccept);
        QFETCH(bool, hangUp);
        QFETCH(bool, paused);
        SyncLinkTiming t = fastTiming();
        t.reconnectPauseMs = 1500;
        manager()->setTiming(t);
        FakeManagementNode node("127.0.0.37");
        node.setOnAccept(onAccept, hangUp);
        manager()->addManagerIp("127.0.0.37");
        QSignalSpy data(manager()->peer("127.0.0.37"), &SyncTcpJsonDataProc::signalProcessData);
        StallWatch stall;
        manager()->start(0);
        QVERIFY(node.waitForConnections(2, 10000));
        stall.stop();
        const QList<qint64> at = node.acceptTimesMs();
        const qint64 gap = at[1] - at[0];
        const QByteArray text = QByteArray::number(gap) + stall.text();
        // The first accept is stamped before the node answers or hangs up, so before the
        // pause begins: a pause taken makes the gap 1500 or more however late either accept
        // is seen. A pause doubled makes it 3000 or more.
        if (paused)
            QVERIFY2(gap >= 1500 && gap < 2800 + stall.stalledMs(), text);
        else
            QVERIFY2(gap < 1500 + stall.stalledMs(), text);
        QCOMPARE(data.isEmpty(), paused);
    }

    // A node that hangs up at once, or sends a broken header, at the real pause: a few
    // connections in 3 s, not thousands, and as few log lines.
    void nodeThatHangsUpIsNotRedialledInAStorm_data()
    {
        QTest::addColumn<QByteArray>("onAccept");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("hangs up at once") << QByteArray() << true << "SyncTCPRecvWork header disconnnect";
        QTest::newRow("bad header") << QByteArray::fromHex("0000000000630000000000000100a00000000000") << false
                                    << "SyncTCPRecvWork header valid disconnnect";
    }
    void nodeThatHangsUpIsNotRedialledInAStorm()
    {
        QFETCH(QByteArray, onAccept);
        QFETCH(bool, hangUp);
        QFETCH(QString, logLine);
        manager()->setTiming(SyncLinkTiming());
        FakeManagementNode node("127.0.0.38");
        node.setOnAccept(onAccept, hangUp);
        manager()->addManagerIp("127.0.0.38");
        LogCapture log;
        manager()->start(0);
        QTest::qWait(3000); // the span watched, not a wait for an event
        // Load only delays the redials, so the most the span holds is load-proof; the
        // second redial is waited for on its own.
        const int accepted = node.acceptedCount();
        const int lines = log.count(logLine);
        QVERIFY2(accepted <= 3, qPrintable(QString::number(accepted)));
        QVERIFY2(lines <= 3, qPrintable(QString::number(lines)));
        QTRY_VERIFY_WITH_TIMEOUT(node.acceptedCount() >= 2, 10000);
    }

    void removingAPeerWhoseNodeStoppedReading()
    {
        FakeManagementNode node("127.0.0.35");
        node.setReading(false);
        manager()->addManagerIp("127.0.0.35");
        QPointer<SyncTcpJsonDataProc> peer = manager()->peer("127.0.0.35");
        // Far more than the system buffers of both ends hold.
        const int queued = 4;
        for (int i = 0; i < queued; ++i) {
            QJsonObject obj{{"cmd", "savescene"}, {"id", i}, {"name", QString(4 * 1024 * 1024, 'n')}};
            manager()->sendJsonData(obj, 1, 1, "");
        }
        manager()->start(0);
        QVERIFY(node.waitForConnections(1));
        // The send loop has taken a frame and stays inside its write: the system buffers
        // take the first frames whole, so wait until the queue stops shrinking.
        QTRY_VERIFY_WITH_TIMEOUT(peer->queuedFrameCount() < queued, 3000);
        int stuck = -1;
        QVERIFY(QTest::qWaitFor([&] {
            const int seen = peer->queuedFrameCount();
            QTest::qWait(300);
            if (peer->queuedFrameCount() != seen)
                return false;
            stuck = seen;
            return true;
        }, 5000));
        QVERIFY(stuck > 0);

        RescueReader rescue(node.connectionDescriptors(), 8000);
        StallWatch stall;
        QElapsedTimer clock;
        clock.start();
        manager()->removeManagerIpsNotIn({});
        QTRY_VERIFY_WITH_TIMEOUT(peer.isNull(), 15000);
        const qint64 elapsed = clock.elapsed();
        stall.stop();
        QVERIFY2(!rescue.finish(), "the removal hung until the node was read");
        // A removal that waits for the stuck write ends only when the rescue reads, 8 s on.
        QVERIFY2(elapsed < 6000 + stall.stalledMs(), QByteArray::number(elapsed) + stall.text());
    }

    void framesFromTheNodeReachThePeer()
    {
        FakeManagementNode node("127.0.0.30");
        manager()->addManagerIp("127.0.0.30");
        SyncTcpJsonDataProc *peer = manager()->peer("127.0.0.30");
        QSignalSpy data(peer, &SyncTcpJsonDataProc::signalProcessData);
        manager()->start(0);
        QVERIFY(node.waitForConnections(1));

        // An empty frame is consumed and delivers nothing; the link stays.
        node.sendFrame(0x6300, QByteArray());
        // A frame larger than the first buffer, its body split over two writes.
        const QByteArray body = q("{'cmd':'keepalive','code':0,'pad':'") + QByteArray(3000, 'p') + "\"}";
        node.sendFrame(0x6301, body, 30);
        // The empty frame went first on the same stream, so by now it has been read.
        QTRY_COMPARE_WITH_TIMEOUT(data.count(), 1, 3000);
        QCOMPARE(data.at(0).at(0).toString(), QString("127.0.0.30"));
        const QByteArray frame = data.at(0).at(1).toByteArray();
        QCOMPARE(frame.size(), 20 + body.size());
        QCOMPARE(data.at(0).at(2).toInt(), 20 + body.size());
        QCOMPARE(frame.mid(4, 4), QByteArray::fromHex("01630000"));
        QCOMPARE(frame.mid(20), body);
        QCOMPARE(node.acceptedCount(), 1);

        // A body length above the bound ends the link before any body is read.
        node.sendRaw(QByteArray::fromHex("0000000000630000000000000100a00000000000"));
        QVERIFY(node.waitForConnections(2, 3000));
        QCOMPARE(data.count(), 1);
    }

    void fileModesReachEveryPeer()
    {
        manager()->addManagerIp("127.0.0.31");
        manager()->addManagerIp("127.0.0.32");
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const QString &ip : manager()->managerIps())
            spies.emplace_back(new QSignalSpy(manager()->peer(ip), &SyncTcpJsonDataProc::startFile));
        QCOMPARE(int(spies.size()), 2);
        for (int mode : {1, 2, 3, 0, 4, -1})
            manager()->start(mode);
        for (const auto &spy : spies) {
            QCOMPARE(spy->count(), 3);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(spy->at(i).at(0).toInt(), i);
        }
    }

    void removingPeersEndsTheirThreads()
    {
        // The node is down, so the receive loop sits in its reconnect pause, made a minute
        // long: a removal that waits the pause out is far from any load.
        SyncLinkTiming t;
        t.reconnectPauseMs = 60000;
        manager()->setTiming(t);
        const int before = settledThreadCount();
        manager()->addManagerIp("127.0.0.33");
        manager()->addManagerIp("127.0.0.34");
        QCOMPARE(threadCount(), before + 6);
        const int failedBefore = failedConnectAttempts();
        manager()->start(0);
        // Both loops have been refused and sit in their pause.
        QVERIFY(waitForFailedConnects(failedBefore, 2, 10000));

        QPointer<SyncTcpJsonDataProc> kept = manager()->peer("127.0.0.34");
        QPointer<SyncTcpJsonDataProc> removed = manager()->peer("127.0.0.33");
        StallWatch stall;
        QElapsedTimer clock;
        clock.start();
        manager()->removeManagerIpsNotIn({"127.0.0.34", "127.0.0.99"});
        QVERIFY(!manager()->hasManagerIp("127.0.0.33"));
        QTRY_VERIFY_WITH_TIMEOUT(removed.isNull(), 30000);
        const qint64 took = clock.elapsed();
        stall.stop();
        QVERIFY2(took < 20000 + stall.stalledMs(), QByteArray::number(took) + stall.text());
        QVERIFY(!kept.isNull());
        // A joined thread leaves the task list a moment after it signalled its end.
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), before + 3, 10000);
        QCOMPARE(manager()->managerIps(), QStringList{"127.0.0.34"});

        QVERIFY(endAllSyncPeers());
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), before, 10000);
    }

    void keepAliveAtRealTiming()
    {
        manager()->setTiming(SyncLinkTiming());
        StallWatch stall;
        FakeManagementNode node("127.0.0.20");
        manager()->addManagerIp("127.0.0.20");
        manager()->start(0);
        QVERIFY(node.waitForFrames(2, 15000));
        stall.stop();
        const auto frames = node.frames();
        QCOMPARE(frames[0].header + frames[0].body, kKeepAliveFrame);
        QCOMPARE(frames[1].header + frames[1].body, kKeepAliveFrame);
        // Both timed from the fake's making, before the keep-alive timer started, so load
        // only delays them: one and two periods (a timer may fire 5 % early) at least; a
        // period doubled puts the first at 4 s, one halved the second at 2 s, doubled at 8 s.
        const QByteArray at = QString("%1 and %2 ms").arg(frames[0].arrivalMs).arg(frames[1].arrivalMs).toUtf8()
                              + stall.text();
        QVERIFY2(frames[0].arrivalMs >= 1800 && frames[0].arrivalMs < 3600 + stall.stalledMs(), at);
        QVERIFY2(frames[1].arrivalMs >= 3800 && frames[1].arrivalMs < 7200 + stall.stalledMs(), at);
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestSyncManager, QCoreApplication)
#include "tst_syncmanager.moc"
