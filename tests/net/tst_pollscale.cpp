// The node pollers at the scale of a real installation: a cycle over 4,096 stand-in nodes
// on loopback (one socket per node, each on its own 127.113.x.y) against a socket granted
// what a system of default limits grants.
#include "net/devsmantainproc.h"

#include "fakenode.h"
#include "fakenodecrowd.h"
#include "hangguard.h"
#include "netns.h"
#include "stallwatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// What a system of default limits grants a socket's receive buffer (net.core.rmem_default
// and rmem_max): about 256 small datagrams. The poller asks for half of it, as the system
// doubles what it grants.
constexpr int kDefaultGrant = 212992;
constexpr int kCrowd = 4096;

// The poller of the on-line check (false) or of the encoder attributes (true), asking for
// the default receive buffer.
std::unique_ptr<UdpPollProc> crowdPoller(bool encoders)
{
    DevsMantainTiming timing;
    timing.recvWaitMs = 20;
    timing.recvIdleRounds = 10; // a cycle ends 200 ms after the last datagram
    timing.recvBufferBytes = kDefaultGrant / 2;
    if (encoders)
        return std::make_unique<DevsMantainJsonProc>(timing);
    return std::make_unique<DevsMantainProc>(timing);
}

void runCycle(UdpPollProc *proc, bool encoders)
{
    if (encoders)
        static_cast<DevsMantainJsonProc *>(proc)->queryEncoderAttr();
    else
        static_cast<DevsMantainProc *>(proc)->queryOnline();
}

} // namespace

class TestPollScale : public QObject
{
    Q_OBJECT
private slots:
    // A cycle of 4,096 answers is taken whole by a receive thread held up for 200 ms, at
    // its first datagram and again mid-cycle, on a socket granted the system's default
    // receive buffer (about 256 small answers): the sends wait for the reader. Sent all at
    // once, thousands of the answers were dropped by the system.
    void lateReaderTakesWholeCycle_data()
    {
        QTest::addColumn<bool>("encoders");
        QTest::newRow("on-line poll of 4,096 decoders") << false;
        QTest::newRow("attribute poll of 4,096 encoders") << true;
    }
    void lateReaderTakesWholeCycle()
    {
        QFETCH(bool, encoders);
        FakeNodeCrowd crowd(FakeNodeBlock::NodePollingCrowd, kCrowd);
        QVERIFY2(encoders ? crowd.listenCommands(6004, true) : crowd.listenBinary(), qPrintable(crowd.bindError()));
        crowd.start();
        const std::unique_ptr<UdpPollProc> proc = crowdPoller(encoders);
        QVERIFY2(proc->receiveBuffer() <= kDefaultGrant, QByteArray::number(proc->receiveBuffer()));
        QMutex mutex;
        QSet<QString> answered;
        int answers = 0;
        const auto take = [&](const QString &ip) {
            QMutexLocker lock(&mutex);
            answered.insert(ip);
            ++answers;
        };
        // On the receive thread, as each answer is handled.
        if (encoders)
            connect(static_cast<DevsMantainJsonProc *>(proc.get()), &DevsMantainJsonProc::signalAllEncAttrReturn,
                    [&](AllVencAttrNode node) { take(QString::fromLatin1(node.ip)); });
        else
            connect(proc.get(), &UdpPollProc::signalOnlineReturn, take);
        std::atomic<int> reads{0}, holds{0};
        proc->setBeforeRead([&] {
            const int n = ++reads;
            if (n == 1 || n == kCrowd / 2) {
                QThread::msleep(200);
                ++holds;
            }
        });
        for (int i = 0; i < kCrowd; ++i)
            proc->addIp(crowd.ip(i));
        QSignalSpy finished(proc.get(), &UdpPollProc::finish);
        runCycle(proc.get(), encoders);
        QVERIFY(finished.wait(kHangGuardMs));
        // One datagram per node, each answered once, every answer taken.
        QCOMPARE(crowd.nodesAsked(), kCrowd);
        QCOMPARE(crowd.mostAskedOfOne(), 1);
        QCOMPARE(crowd.answers(), kCrowd);
        QMutexLocker lock(&mutex);
        QCOMPARE(answers, kCrowd);
        QCOMPARE(answered.size(), kCrowd);
        QCOMPARE(holds.load(), 2);
    }

    // The poller's socket asks for 8 MiB: the system grants what its limit allows of it
    // (net.core.rmem_max), doubled in its own accounting, beyond its default.
    void pollerAsksForLargeBuffer()
    {
        QFile limitFile(QStringLiteral("/proc/sys/net/core/rmem_max"));
        if (!limitFile.open(QIODevice::ReadOnly))
            QSKIP("the system's receive buffer limit cannot be read here");
        const qint64 limit = limitFile.readAll().trimmed().toLongLong();
        DevsMantainProc proc;
        QCOMPARE(qint64(proc.receiveBuffer()), 2 * qMin<qint64>(limit, DevsMantainTiming().recvBufferBytes));
    }

    // 4,096 nodes off line: the paced sends still reach every node once before the cycle's
    // closing silence, and the cycle ends well within the on-line period (15 s), though no
    // answer frees a place: an unanswered request frees it once the reader waits idle.
    void silentNodesEndTheCycle()
    {
        FakeNodeCrowd crowd(FakeNodeBlock::NodePollingCrowd, kCrowd);
        QVERIFY2(crowd.listenBinary(), qPrintable(crowd.bindError()));
        crowd.setAnswering(false);
        crowd.start();
        const std::unique_ptr<UdpPollProc> proc = crowdPoller(false);
        for (int i = 0; i < kCrowd; ++i)
            proc->addIp(crowd.ip(i));
        std::atomic<int> askedAtEnd{0};
        connect(proc.get(), &UdpPollProc::finish, [&] { askedAtEnd = crowd.requests(); });
        QSignalSpy finished(proc.get(), &UdpPollProc::finish);
        StallWatch stall;
        QElapsedTimer clock;
        clock.start();
        runCycle(proc.get(), false);
        QVERIFY(finished.wait(kHangGuardMs));
        const qint64 took = clock.elapsed();
        stall.stop();
        QTRY_COMPARE_WITH_TIMEOUT(crowd.requests(), kCrowd, kHangGuardMs);
        QCOMPARE(crowd.nodesAsked(), kCrowd);
        // The silence that ends a cycle counts from the last send: the nodes had nearly all
        // their requests when it ended (those of the last moments may still sit unread).
        QVERIFY2(askedAtEnd >= kCrowd / 2, QByteArray::number(askedAtEnd.load()));
        QVERIFY2(took < DevsMantainTiming().stateIntervalMs + stall.stalledMs(),
                 QByteArray::number(took) + stall.text());
        qInfo("4,096 silent nodes: cycle of %lld ms", took);
    }

};

VELSTRO_ISOLATED_TEST_MAIN(TestPollScale, QCoreApplication)
#include "tst_pollscale.moc"
