// The receive loop of one management-node link against a fake node on 127.0.0.50 that
// splits, truncates, oversizes, stalls and closes its frames.
#include "net/syncworkers.h"

#include "besidesleep.h"
#include "fakemanagementnode.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "wirebytes.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <QtTest>

namespace {

const char kNodeIp[] = "127.0.0.50";

QByteArray frameOf(const QByteArray &body, quint32 cmd = 0x6300)
{
    return WireBytes::framed(cmd, body);
}

SyncLinkTiming fastTiming()
{
    SyncLinkTiming t;
    t.connectTimeoutMs = 200;
    t.reconnectPauseMs = 150;
    t.dataWaitMs = 200;
    t.keepAliveMs = 600000;
    return t;
}

// One receive loop on its own thread, as a peer runs it; frames and reported states are
// collected on the test's thread.
class RecvLoop : public QObject
{
public:
    explicit RecvLoop(const SyncLinkTiming &timing = fastTiming())
    {
        m_work = new SyncTCPRecvWork(&m_link, timing, [this](const QByteArray &frame) {
            QMutexLocker lock(&m_mutex);
            m_frames << frame;
        });
        m_work->setPeer(kNodeIp, 6102);
        // Queued to this object, so the list is only touched here.
        connect(m_work, &SyncTCPRecvWork::signalWorkState, this, [this](int state) { m_states << state; });
        m_work->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(m_work, &SyncTCPRecvWork::doWork, Qt::QueuedConnection);
    }
    ~RecvLoop() override
    {
        stop();
        delete m_work;
    }
    // Ends the loop the way a removed peer does; true when its thread ended within the time.
    bool stop(int timeoutMs = 3000)
    {
        if (m_thread.isFinished())
            return true;
        m_work->stop();
        m_link.shutdown();
        m_thread.quit();
        const bool ended = m_thread.wait(static_cast<unsigned long>(timeoutMs));
        if (!ended)
            m_thread.wait(); // a failed check must not leave the thread running
        m_link.socket.close();
        return ended;
    }

    QList<QByteArray> frames()
    {
        QMutexLocker lock(&m_mutex);
        return m_frames;
    }
    QList<int> states() const { return m_states; }

private:
    SyncLink m_link;
    SyncTCPRecvWork *m_work = nullptr;
    QThread m_thread;
    QMutex m_mutex;
    QList<QByteArray> m_frames;
    QList<int> m_states;
};

} // namespace

class TestSyncFrames : public QObject
{
    Q_OBJECT

private slots:
    // Each row's pieces go out one after another, gapMs apart; with close the node then
    // hangs up.
    void framesFromANode_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("close");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QString>("logLine");

        const QByteArray a = "{\"cmd\":\"openwindow\",\"id\":1}";
        const QByteArray b = "{\"cmd\":\"keepalive\",\"code\":0}";
        const QByteArray fa = frameOf(a), fb = frameOf(b, 0x6301);
        const QByteArray big = frameOf(QByteArray(5000, 'x'));
        using Pieces = QList<QByteArray>;
        using Frames = QList<QByteArray>;

        QTest::newRow("empty frame, then a frame")
            << Pieces{frameOf(""), fa} << 50 << false << Frames{fa} << QList<int>{} << "";
        QTest::newRow("header split 7 + 13") << Pieces{fa.left(7), fa.mid(7)} << 300 << false << Frames{fa}
                                             << QList<int>{} << "";
        QTest::newRow("header split 19 + 1, body split") << Pieces{fa.left(19), fa.mid(19, 5), fa.mid(24)} << 250
                                                         << false << Frames{fa} << QList<int>{} << "";
        QTest::newRow("first frame of 5000 bytes")
            << Pieces{big.left(3000), big.mid(3000)} << 100 << false << Frames{big} << QList<int>{} << "";
        QTest::newRow("three frames in one write") << Pieces{fa + fb + fa} << 0 << false << Frames{fa, fb, fa}
                                                   << QList<int>{} << "";
        QTest::newRow("stall of 900 ms inside the header")
            << Pieces{fa.left(11), fa.mid(11)} << 900 << false << Frames{fa} << QList<int>{} << "";
        QTest::newRow("stall of 900 ms inside the body")
            << Pieces{fa.left(30), fa.mid(30)} << 900 << false << Frames{fa} << QList<int>{} << "";
        QTest::newRow("header cut short, then closed")
            << Pieces{fa.left(7)} << 0 << true << Frames{} << QList<int>{1} << "SyncTCPRecvWork header disconnnect";
        QTest::newRow("body cut short, then closed") << Pieces{fa.left(30)} << 0 << true << Frames{} << QList<int>{2}
                                                     << "SyncTCPRecvWork body valid disconnnect";
        QTest::newRow("frame, then a header cut short and closed")
            << Pieces{fa + fb.left(12)} << 0 << true << Frames{fa} << QList<int>{1}
            << "SyncTCPRecvWork header disconnnect";
        // Only the header goes out: the link ends without waiting for a body.
        QTest::newRow("body length 0xA00001") << Pieces{WireBytes::header(0x6300, 0xA00001)} << 0 << false << Frames{}
                                              << QList<int>{1} << "SyncTCPRecvWork header valid disconnnect";
        QTest::newRow("body length 0xFFFFFFFF after a frame")
            << Pieces{fb + WireBytes::header(0x6300, 0xFFFFFFFF) + a} << 0 << false << Frames{fb} << QList<int>{1}
            << "SyncTCPRecvWork header valid disconnnect";
    }
    void framesFromANode()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, gapMs);
        QFETCH(bool, close);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QList<int>, states);
        QFETCH(QString, logLine);

        FakeManagementNode node(kNodeIp);
        LogCapture log;
        RecvLoop loop;
        QVERIFY(node.waitForConnections(1));
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                QTest::qWait(gapMs); // the pause the row is about
            node.sendRaw(pieces.at(i));
        }
        if (close)
            node.dropConnection();

        if (states.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(loop.frames().size(), frames.size(), kHangGuardMs);
            // The link stays: nothing more comes, nothing is reported.
            QTest::qWait(300);
            QCOMPARE(node.acceptedCount(), 1);
        } else {
            // The loop drops the link and dials again.
            QVERIFY(node.waitForConnections(2, kHangGuardMs));
        }
        QCOMPARE(loop.frames(), frames);
        QCOMPARE(loop.states(), states);
        if (!logLine.isEmpty())
            QCOMPARE(log.count(logLine), 1);
        QVERIFY(loop.stop());
    }

    void largestFrameIsDeliveredWhole()
    {
        FakeManagementNode node(kNodeIp);
        RecvLoop loop;
        QVERIFY(node.waitForConnections(1));
        QByteArray body(0xA00000, 'z');
        body[0] = '{';
        body[0xA00000 - 1] = '}';
        node.sendRaw(frameOf(body));
        QTRY_COMPARE_WITH_TIMEOUT(loop.frames().size(), 1, 15000);
        const QByteArray frame = loop.frames().first();
        QCOMPARE(frame.size(), 10485780);
        QCOMPARE(frame.left(20), QByteArray::fromHex("0000000000630000000000000000a00000000000"));
        QVERIFY(frame.mid(20) == body);
        QVERIFY(loop.states().isEmpty());
        QCOMPARE(node.acceptedCount(), 1);
    }

    // A node that stalls mid-frame holds the loop no longer than a stop takes.
    void stallMidFrameEndsOnStop_data()
    {
        QTest::addColumn<int>("cut");
        QTest::newRow("inside the header") << 9;
        QTest::newRow("inside the body") << 25;
    }
    void stallMidFrameEndsOnStop()
    {
        QFETCH(int, cut);
        FakeManagementNode node(kNodeIp);
        RecvLoop loop;
        QVERIFY(node.waitForConnections(1));
        node.sendRaw(frameOf("{\"cmd\":\"closewindow\"}").left(cut));
        QTest::qWait(400); // the loop is now inside the frame
        // Timed beside a sleeping thread of the same run: load delays both alike.
        bool stopped = false;
        const BesideSleep stop = timeBesideSleep(1000, [&] { stopped = loop.stop(); });
        QVERIFY(stopped);
        QVERIFY2(stop.within(), stop.text().constData());
        QVERIFY(loop.frames().isEmpty());
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestSyncFrames, QCoreApplication)
#include "tst_syncframes.moc"
