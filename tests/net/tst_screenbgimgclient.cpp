// Background-picture uploads against fake nodes on 127.0.124.x, port 9720.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/screenbgimgclient.h"

#include "besidesleep.h"
#include "fakenode.h"
#include "hangguard.h"
#include "logcapture.h"
#include "stallwatch.h"
#include "stdoutcapture.h"
#include "testenv.h"

#include <QDir>
#include "netns.h"

#include <QtTest>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const int kBlock = FakeNodeBlock::BgImageUpload;
const quint16 kPort = 9720;
const char *const kDestructorLine = " SetScreenBGImgClient::~SetScreenBGImgClient() \n";

int threadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

QByteArray picture(int size, char seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 13 + (i >> 16));
    return b;
}

ScreenBGImgClientManager *manager()
{
    return ScreenBGImgClientManager::instance();
}

// Stands for a wall canvas: the receiver of the manager's results, with the slot
// signature the canvases have.
class CanvasProbe : public QObject
{
    Q_OBJECT
public:
    QList<QPair<QString, int>> results;

public slots:
    void onSetBGImageResult(QString ip, int error) { results.append(qMakePair(ip, error)); }
};

// Keys stand for canvases: any distinct addresses.
int g_keyA, g_keyB;
void *const kKeyA = &g_keyA;
void *const kKeyB = &g_keyB;

} // namespace

class TestScreenBGImgClient : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env{false}; // HOME and the working folder in temp folders
    int m_threadsBefore = 0;
    std::unique_ptr<StdoutCapture> m_stdout;
    std::unique_ptr<CanvasProbe> m_canvas;

    // Every upload of the test has reported and its worker was released.
    bool allReleased(int uploads)
    {
        return QTest::qWaitFor(
            [&] {
                return manager()->pendingCount() == 0
                       && m_stdout->text().count(kDestructorLine) == uploads;
            },
            5000);
    }

private slots:
    void initTestCase()
    {
        GlobalData::instance();
        UIData::instance()->setVlanMode(0);
    }
    void init()
    {
        m_threadsBefore = threadCount();
        m_stdout.reset(new StdoutCapture);
        m_canvas.reset(new CanvasProbe);
        QVERIFY(connect(manager(), SIGNAL(signalResult(QString,int)), m_canvas.get(),
                        SLOT(onSetBGImageResult(QString,int))));
    }
    void cleanup()
    {
        QTRY_COMPARE_WITH_TIMEOUT(manager()->pendingCount(), 0, kHangGuardMs);
        m_canvas.reset();
        // The capture also took the test's own messages; show them when it failed.
        const QByteArray captured = m_stdout->text();
        m_stdout.reset();
        if (QTest::currentTestFailed())
            std::fputs(captured.constData(), stdout);
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= m_threadsBefore, kHangGuardMs);
    }

    void headerBytes()
    {
        char out[46];
        std::memset(out, 0x7F, sizeof out);
        BgImageFrameHeader::write(out, 150000, 2, true, 18928);
        QCOMPARE(QByteArray(out, 46).toHex(),
                 QByteArray(QByteArray(20, '\0').toHex() + "66554433" "00000000" "00" "8007" "3804"
                            "f0490200" "02000000" "01" "f0490000"));
    }

    void frames_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<QList<int>>("lasts");
        QTest::newRow("empty") << 0 << QList<int>{0} << QList<int>{1};
        QTest::newRow("1 byte") << 1 << QList<int>{1} << QList<int>{1};
        QTest::newRow("65536") << 65536 << QList<int>{65536} << QList<int>{1};
        QTest::newRow("65537") << 65537 << QList<int>{65536, 1} << QList<int>{0, 1};
        QTest::newRow("150000") << 150000 << QList<int>{65536, 65536, 18928} << QList<int>{0, 0, 1};
    }
    void frames()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, lengths);
        QFETCH(QList<int>, lasts);
        FakeNode node(FakeNode::address(kBlock, 2));
        QVERIFY(node.listenTcp(kPort));
        LogCapture log;

        QByteArray bytes = picture(size, 'p');
        const QByteArray original = bytes;
        manager()->sendImage(kKeyA, node.ip(), bytes.constData(), bytes.size());
        bytes.fill('\0'); // the manager took its own copy
        QTRY_COMPARE_WITH_TIMEOUT(m_canvas->results.size(), 1, kHangGuardMs);
        QCOMPARE(m_canvas->results.at(0), qMakePair(node.ip(), 0));
        QVERIFY(allReleased(1));

        QVERIFY(node.waitTcpClosed(kPort, 1));
        const QList<FakeTcpConnection> conns = node.tcpConnections(kPort);
        QCOMPARE(conns.size(), 1);
        QCOMPARE(conns.at(0).bytes.size(), 46 * lengths.size() + size);
        bool complete = false;
        const QList<FakeBgFrame> frames = FakeNode::decodeBackgroundFrames(conns.at(0).bytes, &complete);
        QVERIFY(complete);
        QCOMPARE(frames.size(), lengths.size());
        QByteArray joined;
        for (int i = 0; i < frames.size(); ++i) {
            QCOMPARE(frames.at(i).index, quint32(i));
            QCOMPARE(frames.at(i).data.size(), lengths.at(i));
            QCOMPARE(frames.at(i).last, lasts.at(i));
            QCOMPARE(frames.at(i).totalSize, quint32(size));
            QCOMPARE(frames.at(i).width, 1920);
            QCOMPARE(frames.at(i).height, 1080);
            joined += frames.at(i).data;
        }
        QVERIFY(joined == original);
        // Reserved bytes of the first header.
        const QByteArray first = conns.at(0).bytes.left(46);
        QCOMPARE(first.left(20), QByteArray(20, '\0'));
        QCOMPARE(first.mid(24, 5), QByteArray(5, '\0'));

        QVERIFY(log.contains("not exist user"));
        QVERIFY(log.contains("void SetScreenBGImgClient::run() " + node.ip()));
        QVERIFY(log.contains("void connecct( " + node.ip() + " : 9720 ) success"));
    }

    // Three attempts of 500 ms, one right after the other, then result 1.
    void connectFailure_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::newRow("refused") << int(FakeNode::TcpMode::NotListening) << 0 << 1200;
        QTest::newRow("no answer") << int(FakeNode::TcpMode::BacklogFull) << 1450 << 2300;
    }
    void connectFailure()
    {
        QFETCH(int, mode);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        FakeNode node(FakeNode::address(kBlock, 3));
        QVERIFY(node.listenTcp(kPort, FakeNode::TcpMode(mode)));
        LogCapture log;
        // Timed from before the send, so load only lengthens it; the upper bound grows by
        // how late a thread sleeping as long beside the run woke.
        bool answered = false;
        const BesideSleep run = timeBesideSleep(maxMs, [&] {
            manager()->sendImage(kKeyA, node.ip(), "jpeg", 4);
            answered = QTest::qWaitFor([&] { return !m_canvas->results.isEmpty(); }, kHangGuardMs);
        });
        QVERIFY(answered);
        QCOMPARE(m_canvas->results.size(), 1);
        QCOMPARE(m_canvas->results.at(0), qMakePair(node.ip(), 1));
        QVERIFY2(run.tookMs >= minMs && run.within(), run.text().constData());
        QVERIFY(!log.contains("success"));
        QVERIFY(allReleased(1));
    }

    // The same canvas asking again for a node whose upload runs: only the first picture
    // goes, one result comes; afterwards the pair is free again.
    void sameCallerSameHost()
    {
        FakeNode node(FakeNode::address(kBlock, 4));
        QVERIFY(node.listenTcp(kPort));
        // The node takes the first frame, then stops reading: the first upload is still
        // running when the second picture is handed in.
        node.setTcpCut(kPort, FakeNode::TcpCut::StopReading, 46);
        FakeNode other(FakeNode::address(kBlock, 5));
        QVERIFY(other.listenTcp(kPort));
        LogCapture log;

        const QByteArray first = picture(16 << 20, 'a');
        StallWatch stall;
        QElapsedTimer clock;
        clock.start();
        manager()->sendImage(kKeyA, other.ip(), "x", 1);
        manager()->sendImage(kKeyA, node.ip(), first.constData(), first.size());
        manager()->sendImage(kKeyA, node.ip(), "second", 6);
        QVERIFY(log.contains(QString("exist user %1 - %2").arg(quintptr(kKeyA)).arg(node.ip())));
        QVERIFY(log.contains("0 , " + other.ip()));
        QVERIFY(log.contains("1 , " + node.ip()));
        QCOMPARE(manager()->pendingCount(), 2);

        // The stalled upload fails in bounded time, about 9 s on an idle machine (each send
        // times out after 3 s, and the system buffers take a little more between them); one
        // result per node. A send without its time-out never ends, one of 10 s takes three
        // times as long: the bound sits between, the wait is the hang guard.
        QTRY_COMPARE_WITH_TIMEOUT(m_canvas->results.size(), 2, kHangGuardMs);
        const qint64 took = clock.elapsed();
        stall.stop();
        QVERIFY2(took < 20000 + stall.stalledMs(), QByteArray::number(took) + stall.text());
        QVERIFY(m_canvas->results.contains(qMakePair(other.ip(), 0)));
        QVERIFY(m_canvas->results.contains(qMakePair(node.ip(), 1)));
        QVERIFY(m_stdout->text().contains("send error sendsize: "));
        QVERIFY(allReleased(2));
        QCOMPARE(node.tcpConnections(kPort).size(), 1);
        QCOMPARE(node.tcpConnections(kPort).at(0).bytes.mid(33, 4).toHex(), QByteArray("00000001"));

        // Free again: a new picture for the same pair goes.
        node.setTcpCut(kPort, FakeNode::TcpCut::StopReading, 1 << 30);
        manager()->sendImage(kKeyA, node.ip(), "third", 5);
        QTRY_COMPARE_WITH_TIMEOUT(m_canvas->results.size(), 3, kHangGuardMs);
        QCOMPARE(m_canvas->results.at(2), qMakePair(node.ip(), 0));
        QVERIFY(allReleased(3));
        QTRY_COMPARE_WITH_TIMEOUT(node.tcpConnections(kPort).size(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(node.tcpConnections(kPort).at(1).bytes.size(), 46 + 5, 30000);
        QCOMPARE(node.tcpConnections(kPort).at(1).bytes.mid(46), QByteArray("third"));
    }

    // Two canvases asking for one node get two uploads and two results; every connected
    // receiver sees every result.
    void twoCallersOneNode()
    {
        FakeNode node(FakeNode::address(kBlock, 6));
        QVERIFY(node.listenTcp(kPort));
        CanvasProbe secondCanvas;
        QVERIFY(connect(manager(), SIGNAL(signalResult(QString,int)), &secondCanvas,
                        SLOT(onSetBGImageResult(QString,int))));

        const QByteArray a = picture(70000, 'a');
        const QByteArray b = picture(300, 'b');
        manager()->sendImage(kKeyA, node.ip(), a.constData(), a.size());
        manager()->sendImage(kKeyB, node.ip(), b.constData(), b.size());
        QCOMPARE(manager()->pendingCount(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_canvas->results.size(), 2, kHangGuardMs);
        QCOMPARE(m_canvas->results.value(0), qMakePair(node.ip(), 0));
        QCOMPARE(m_canvas->results.value(1), qMakePair(node.ip(), 0));
        QCOMPARE(secondCanvas.results, m_canvas->results);
        QVERIFY(allReleased(2));

        QVERIFY(node.waitTcpClosed(kPort, 2));
        QList<QByteArray> received;
        for (const FakeTcpConnection &c : node.tcpConnections(kPort)) {
            QByteArray joined;
            for (const FakeBgFrame &f : FakeNode::decodeBackgroundFrames(c.bytes))
                joined += f.data;
            received << joined;
        }
        QCOMPARE(received.size(), 2);
        QVERIFY(received.contains(a));
        QVERIFY(received.contains(b));
    }

    // A canvas gets one result per node it handed a picture for, also for nodes that
    // fail, and the results of other canvases' nodes as well.
    void oneResultPerNode()
    {
        FakeNode up1(FakeNode::address(kBlock, 7));
        FakeNode up2(FakeNode::address(kBlock, 8));
        FakeNode down(FakeNode::address(kBlock, 9));
        QVERIFY(up1.listenTcp(kPort));
        QVERIFY(up2.listenTcp(kPort));
        QVERIFY(down.listenTcp(kPort, FakeNode::TcpMode::NotListening));
        const QByteArray jpeg = picture(100000, 'j');
        for (FakeNode *n : {&up1, &up2, &down})
            manager()->sendImage(kKeyA, n->ip(), jpeg.constData(), jpeg.size());
        manager()->sendImage(kKeyB, up1.ip(), "b", 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_canvas->results.size(), 4, kHangGuardMs);
        QCOMPARE(m_canvas->results.count(qMakePair(up1.ip(), 0)), 2);
        QCOMPARE(m_canvas->results.count(qMakePair(up2.ip(), 0)), 1);
        QCOMPARE(m_canvas->results.count(qMakePair(down.ip(), 1)), 1);
        QVERIFY(allReleased(4));
    }

    // A node that resets the connection part way: error 1 and the frame's line.
    void nodeResetsMidPicture()
    {
        FakeNode node(FakeNode::address(kBlock, 10));
        QVERIFY(node.listenTcp(kPort));
        node.setTcpCut(kPort, FakeNode::TcpCut::Reset, 100000);
        const QByteArray big = picture(24 << 20, 'r');
        manager()->sendImage(kKeyA, node.ip(), big.constData(), big.size());
        QTRY_COMPARE_WITH_TIMEOUT(m_canvas->results.size(), 1, kHangGuardMs);
        QCOMPARE(m_canvas->results.at(0), qMakePair(node.ip(), 1));
        QVERIFY(m_stdout->text().contains("send error sendsize: 65582,readyDataSize:65536 \n"));
        QVERIFY(allReleased(1));
    }

    void removeUnknownChangesNothing()
    {
        manager()->removeClient(kKeyA, "127.0.124.99");
        QCOMPARE(manager()->pendingCount(), 0);
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestScreenBGImgClient, QCoreApplication)

#include "tst_screenbgimgclient.moc"
