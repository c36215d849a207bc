// The maintenance request worker against fake nodes on 127.0.27.x, port 8815.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/devmantainthread.h"

#include "besidesleep.h"
#include "fakenode.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "stallwatch.h"
#include "testenv.h"
#include "threadcount.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <QtTest>

#include <atomic>
#include <memory>

namespace {

const int kBlock = FakeNodeBlock::NodeMaintenance;
const quint16 kPort = 8815;

// Request bytes of a given size; no two requests of a test share their first byte.
QByteArray request(int size, char seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 3);
    return b;
}

// Records the worker's signals on the test thread, in emission order: "R<size>" for
// recvData, "T" or "F" for finish; with the time since start() of each finish(true).
class SignalLog : public QObject
{
public:
    explicit SignalLog(DevMantainThread *worker)
    {
        m_clock.start();
        connect(worker, &DevMantainThread::recvData, this, [this](const QByteArray &ba) {
            m_events << QStringLiteral("R%1").arg(ba.size());
            m_replies << ba;
        });
        connect(worker, &DevMantainThread::finish, this, [this](bool ok) {
            m_events << (ok ? QStringLiteral("T") : QStringLiteral("F"));
            if (ok)
                m_trueAt << m_clock.elapsed();
        });
    }
    void restartClock() { m_clock.restart(); }
    QString text() const { return m_events.join(','); }
    int finalCount() const { return m_events.count(QStringLiteral("F")); }
    QList<QByteArray> replies() const { return m_replies; }
    QList<qint64> trueAt() const { return m_trueAt; }

private:
    QElapsedTimer m_clock;
    QStringList m_events;
    QList<QByteArray> m_replies;
    QList<qint64> m_trueAt;
};

// The caption dialog's receiver: a slot named sendFinish(bool) that disconnects itself
// at its first call.
class CaptionReceiver : public QObject
{
    Q_OBJECT
public:
    QList<bool> calls;
public slots:
    void sendFinish(bool success)
    {
        disconnect(sender(), SIGNAL(finish(bool)), this, SLOT(sendFinish(bool)));
        calls << success;
    }
};

// Waits for the worker's thread to end and for its queued signals to arrive.
bool waitEnded(DevMantainThread &worker, int timeoutMs)
{
    const bool ended = QTest::qWaitFor([&] { return worker.isFinished(); }, timeoutMs);
    QCoreApplication::processEvents();
    return ended;
}

// One node and one worker on it, set up the way owners set a worker up (finish-when-empty
// 1); the worker is stopped before the node goes, also when a check fails.
struct Bench
{
    FakeNode fake;
    DevMantainThread worker;
    SignalLog events{&worker};

    explicit Bench(int host) : fake(FakeNode::address(kBlock, host)) { worker.setFinishWhenEmpty(1); }
    ~Bench() { worker.StopThread(); }
    bool listen(FakeNode::TcpMode mode = FakeNode::TcpMode::Listening) { return fake.listenTcp(kPort, mode); }
    void start() { worker.StartThread(fake.ip(), kPort); }
    void add(const QByteArray &bytes, int flag) { worker.addData(bytes.constData(), bytes.size(), flag); }
    bool ended(int timeoutMs = kHangGuardMs) { return waitEnded(worker, timeoutMs); }
};

} // namespace

class TestDevMantainThread : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env{false}; // HOME and the working folder in temp folders
    int m_threadsBefore = 0;

private slots:
    void initTestCase()
    {
        GlobalData::instance();
        UIData::instance()->setVlanMode(0);
    }
    void init() { m_threadsBefore = processThreadCount(); }
    void cleanup()
    {
        // Every worker of the test has ended; only the fakes' threads may have gone too.
        QTRY_VERIFY_WITH_TIMEOUT(processThreadCount() <= m_threadsBefore, kHangGuardMs);
    }

    // One request to a node that behaves as scripted, on a finish-when-empty worker.
    void oneRequest_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("answerSize");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("signalText");
        QTest::addColumn<int>("minMs"); // bounds of the whole run
        QTest::addColumn<int>("maxMs");

        const int bytes = int(FakeNode::TcpAnswer::Bytes);
        const int silence = int(FakeNode::TcpAnswer::Silence);
        const int closes = int(FakeNode::TcpAnswer::CloseAtOnce);
        const int split = int(FakeNode::TcpAnswer::Split);
        QTest::newRow("answers 300 bytes") << bytes << 300 << 0 << "R300,F" << 0 << 900;
        QTest::newRow("answers 300 bytes, flag 1") << bytes << 300 << 1 << "R300,F" << 0 << 900;
        QTest::newRow("silent") << silence << 0 << 0 << "T,F" << 950 << 2500;
        QTest::newRow("silent, flag 1") << silence << 0 << 1 << "T,F" << 950 << 2500;
        QTest::newRow("closes at once") << closes << 0 << 0 << "F" << 0 << 900;
        QTest::newRow("closes at once, flag 1") << closes << 0 << 1 << "T,F" << 0 << 900;
        // The reply is what one read returns: the second half, 300 ms later, is not
        // collected.
        QTest::newRow("answer split in two") << split << 300 << 0 << "R150,F" << 0 << 900;
    }
    void oneRequest()
    {
        QFETCH(int, answer);
        QFETCH(int, answerSize);
        QFETCH(int, flag);
        QFETCH(QString, signalText);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);

        Bench bench(2);
        QVERIFY(bench.listen());
        const QByteArray reply = request(answerSize, 'r');
        bench.fake.setTcpAnswer(kPort, FakeNode::TcpAnswer(answer), reply);
        const QByteArray sent = request(158, 'a');

        LogCapture log;
        // Timed from before the start, so load only lengthens it; the upper bound grows by
        // how late a thread sleeping as long beside the run woke.
        bool ended = false;
        const BesideSleep run = timeBesideSleep(maxMs, [&] {
            bench.start();
            bench.add(sent, flag);
            ended = bench.ended(kHangGuardMs);
        });
        QVERIFY(ended);

        QCOMPARE(bench.events.text(), signalText);
        QVERIFY2(run.tookMs >= minMs && run.within(), run.text().constData());
        for (const QByteArray &got : bench.events.replies())
            QVERIFY(got == reply.left(got.size()));
        QCOMPARE(log.lines().count("DevMantainThread::run() exit--------->"), 1);

        QVERIFY(bench.fake.waitTcpClosed(kPort, 1));
        const QList<FakeTcpConnection> conns = bench.fake.tcpConnections(kPort);
        QCOMPARE(conns.size(), 1);
        if (answer != int(FakeNode::TcpAnswer::CloseAtOnce))
            QVERIFY(conns.at(0).bytes == sent);
    }

    // The no-answer report comes after the 1000 ms wait, not before.
    void silentNodeTakesOneSecond()
    {
        Bench bench(3);
        QVERIFY(bench.listen());
        StallWatch stall;
        bench.events.restartClock();
        bench.start();
        bench.add("x", 0);
        QVERIFY(bench.ended());
        stall.stop();
        QCOMPARE(bench.events.text(), QString("T,F"));
        QCOMPARE(bench.events.trueAt().size(), 1);
        const qint64 at = bench.events.trueAt().at(0);
        // The wait taken twice passes half of it again, grown by the longest stall.
        QVERIFY2(at >= 990 && at < 1500 + stall.stalledMs(), QByteArray::number(at) + stall.text());
    }

    // An answer far larger than the reply buffer: one read, at most 102,400 bytes, a
    // prefix of what the node sent.
    void oversizedAnswerIsOneRead()
    {
        Bench bench(4);
        QVERIFY(bench.listen());
        const QByteArray reply = request(300000, 'o');
        bench.fake.setTcpAnswer(kPort, FakeNode::TcpAnswer::Bytes, reply);
        bench.start();
        bench.add("q", 0);
        QVERIFY(bench.ended());
        QCOMPARE(bench.events.replies().size(), 1);
        const QByteArray got = bench.events.replies().at(0);
        QVERIFY2(got.size() >= 1 && got.size() <= 102400, qPrintable(QString::number(got.size())));
        QVERIFY(got == reply.left(got.size()));
        QCOMPARE(bench.events.text(), QStringLiteral("R%1,F").arg(got.size()));
    }

    // A connect that is not accepted within 500 ms ends the run; the requests behind it
    // stay queued and go out first, in order, at the next start.
    void connectFailureKeepsQueue()
    {
        Bench bench(5);
        QVERIFY(bench.listen(FakeNode::TcpMode::BacklogFull));
        FakeNode alive(FakeNode::address(kBlock, 6));
        QVERIFY(alive.listenTcp(kPort));
        alive.setTcpAnswer(kPort, FakeNode::TcpAnswer::Bytes, QByteArray("ok"));
        const QByteArray r1 = request(10, 'a'), r2 = request(20, 'b'), r3 = request(30, 'c'), r4 = request(5, 'd');

        LogCapture log;
        // One time-out, not one per queued request (1500 ms), timed beside a sleeping thread
        // of the same run.
        bool ended = false;
        const BesideSleep run = timeBesideSleep(1400, [&] {
            bench.start();
            bench.add(r1, 0);
            bench.add(r2, 0);
            bench.add(r3, 0);
            ended = bench.ended(kHangGuardMs);
        });
        QVERIFY(ended);
        QVERIFY2(run.tookMs >= 450 && run.within(), run.text().constData());
        QCOMPARE(bench.events.text(), QString("F"));
        QVERIFY(!bench.worker.isStarted());
        QCOMPARE(log.lines().count(QStringLiteral("connect %1   8815 fail").arg(bench.fake.ip())), 1);

        // The worker has ended: requests are refused until it is started again.
        bench.add(r4, 0);
        bench.worker.StartThread(alive.ip(), kPort);
        bench.add(r4, 0);
        QVERIFY(bench.ended());
        QCOMPARE(bench.events.text(), QString("F,R2,R2,R2,F"));
        QVERIFY(alive.waitTcpClosed(kPort, 3));
        const QList<FakeTcpConnection> conns = alive.tcpConnections(kPort);
        QCOMPARE(conns.size(), 3);
        QVERIFY(conns.at(0).bytes == r2);
        QVERIFY(conns.at(1).bytes == r3);
        QVERIFY(conns.at(2).bytes == r4);
    }

    // A refused connect reports at once, not after the timeout.
    void refusedConnect()
    {
        Bench bench(7);
        QVERIFY(bench.listen(FakeNode::TcpMode::NotListening));
        LogCapture log;
        // Below the connect timeout, timed beside a sleeping thread of the same run (load
        // delays both alike); the wait for the end is only a hang guard.
        bool ended = false;
        const BesideSleep report = timeBesideSleep(450, [&] {
            bench.start();
            bench.add("z", 1);
            ended = bench.ended(kHangGuardMs);
        });
        QVERIFY(ended);
        QVERIFY2(report.within(), report.text().constData());
        QCOMPARE(bench.events.text(), QString("F"));
        QCOMPARE(log.lines().count(QStringLiteral("connect %1   8815 fail").arg(bench.fake.ip())), 1);
    }

    // Requests before the start, or without bytes, are not queued.
    void refusedRequests()
    {
        Bench bench(8);
        QVERIFY(bench.listen());
        bench.add("early", 1);
        bench.start();
        bench.worker.addData("empty", 0, 1);
        bench.worker.addData("negative", -4, 1);
        bench.worker.addData(nullptr, 3, 1);
        QVERIFY(bench.ended());
        QCOMPARE(bench.events.text(), QString("F"));
        QCOMPARE(bench.fake.tcpConnections(kPort).size(), 0);
    }

    // StopThread ends a worker waiting for an answer within bounded time, logs its two
    // lines, and releases the requests still queued: a new start finds nothing.
    void stopDropsQueue()
    {
        Bench bench(9);
        QVERIFY(bench.listen());
        bench.start();
        bench.add("1", 0);
        bench.add("2", 0);
        bench.add("3", 0);
        QTRY_COMPARE_WITH_TIMEOUT(bench.fake.tcpConnections(kPort).size(), 1, kHangGuardMs);

        LogCapture log;
        // Below the answer wait of 1000 ms, which a stop that waits it out would take
        // (timed beside a sleeping thread of the same run, which load delays alike).
        const BesideSleep stop = timeBesideSleep(800, [&] { bench.worker.StopThread(); });
        QVERIFY2(stop.within(), stop.text().constData());
        QVERIFY(bench.worker.isFinished());
        const QStringList lines = log.lines();
        const int first = lines.indexOf(QRegularExpression("DevMantainThread::StopThread0 DevMantainThread\\(0x\\w+\\)"));
        const int last = lines.indexOf(QRegularExpression("DevMantainThread::StopThread DevMantainThread\\(0x\\w+\\)"));
        QVERIFY2(first >= 0 && last > first, qPrintable(lines.join('\n')));
        // An ordinary stop: said at debug level.
        QCOMPARE(log.types().at(first), QtDebugMsg);
        QCOMPARE(log.types().at(last), QtDebugMsg);
        QCOMPARE(lines.count("DevMantainThread::run() exit--------->"), 1);
        QCoreApplication::processEvents();
        QCOMPARE(bench.events.text(), QString()); // the stopped request has no report

        bench.start();
        QVERIFY(bench.ended());
        QCOMPARE(bench.events.text(), QString("F"));
        QCOMPARE(bench.fake.tcpConnections(kPort).size(), 1);
    }

    void stopNeverStarted()
    {
        DevMantainThread worker;
        // No thread to wait for: a stop that waits for one would take its whole timeout
        // (timed beside a sleeping thread of the same run, which load delays alike).
        const BesideSleep stop = timeBesideSleep(1000, [&] { worker.StopThread(); });
        QVERIFY2(stop.within(), stop.text().constData());
        QVERIFY(!worker.isRunning());
    }

    // Without finish-when-empty the worker idles and takes requests as they come.
    void idleWorkerTakesLateRequests()
    {
        Bench bench(10);
        QVERIFY(bench.listen());
        bench.fake.setTcpAnswer(kPort, FakeNode::TcpAnswer::Bytes, QByteArray("pong"));
        bench.worker.setFinishWhenEmpty(0);
        bench.start();
        QTest::qWait(100);
        QVERIFY(bench.worker.isRunning());
        bench.add("ping", 0);
        QTRY_COMPARE_WITH_TIMEOUT(bench.events.text(), QString("R4"), kHangGuardMs);
        QCOMPARE(bench.events.replies().value(0), QByteArray("pong"));
        QVERIFY(bench.worker.isRunning());
        bench.worker.StopThread();
        QCoreApplication::processEvents();
        QCOMPARE(bench.events.text(), QString("R4")); // no final finish without finish-when-empty
    }

    // A node that resets the connection, or stops reading, while a large request goes
    // out: that request is lost without a report, in bounded time.
    void nodeBreaksWhileSending_data()
    {
        QTest::addColumn<int>("cut");
        QTest::newRow("resets") << int(FakeNode::TcpCut::Reset);
        QTest::newRow("stops reading") << int(FakeNode::TcpCut::StopReading);
    }
    void nodeBreaksWhileSending()
    {
        QFETCH(int, cut);
        Bench bench(11);
        QVERIFY(bench.listen());
        bench.fake.setTcpCut(kPort, FakeNode::TcpCut(cut), 1000);
        const QByteArray big = request(1000, 'b') + QByteArray((24 << 20) - 1000, 'z');
        bench.start();
        bench.add(big, 1);
        // A stalled send ends with the socket's 3 s send time-out, met once or twice.
        QVERIFY(bench.ended(20000));
        QCOMPARE(bench.events.text(), QString("F"));
        QCOMPARE(bench.fake.tcpConnections(kPort).value(0).bytes, big.left(1000));
    }

    // The caption dialog's receiver connected after the requests were queued gets the
    // first finish emitted after that: finish(true) for an unanswered request, else the
    // final finish(false).
    void receiverConnectedAfterQueueing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("silent node") << int(FakeNode::TcpAnswer::Silence) << true;
        QTest::newRow("answering node") << int(FakeNode::TcpAnswer::Bytes) << false;
    }
    void receiverConnectedAfterQueueing()
    {
        QFETCH(int, answer);
        QFETCH(bool, expected);
        Bench bench(12);
        QVERIFY(bench.listen());
        bench.fake.setTcpAnswer(kPort, FakeNode::TcpAnswer(answer), QByteArray("ack"));
        CaptionReceiver receiver;
        bench.start();
        bench.add("caption-1", 0);
        bench.add("caption-2", 0);
        QVERIFY(connect(&bench.worker, SIGNAL(finish(bool)), &receiver, SLOT(sendFinish(bool))));
        QVERIFY(bench.ended());
        QCOMPARE(receiver.calls, QList<bool>{expected});
        QCOMPARE(bench.events.text(), expected ? QString("T,T,F") : QString("R3,R3,F"));
    }

    // A start the moment the started flag clears, while the ended run's thread is still
    // on its way out, is a new run and sends its batch.
    void restartTheMomentStartedClears()
    {
        // Counted on the worker's thread, so the test sees a run's end without waiting
        // for queued signals; it outlives the worker.
        std::atomic<int> finals{0};
        Bench bench(15);
        QVERIFY(bench.listen());
        bench.fake.setTcpAnswer(kPort, FakeNode::TcpAnswer::Bytes, QByteArray("ok"));
        connect(&bench.worker, &DevMantainThread::finish, &bench.worker,
                [&finals](bool ok) { finals += ok ? 0 : 1; }, Qt::DirectConnection);
        const int rounds = 30;
        for (int i = 0; i < rounds; ++i) {
            bench.start();
            bench.add("r", 0);
            QElapsedTimer bound;
            bound.start();
            // The run picks the request up once this thread's event loop turned over.
            while (finals.load() < i + 1 && bound.elapsed() < kHangGuardMs)
                QCoreApplication::processEvents();
            QCOMPARE(finals.load(), i + 1);
            while (bench.worker.isStarted() && bound.elapsed() < 2 * kHangGuardMs) {
            }
        }
        QVERIFY(bench.ended());
        QCOMPARE(bench.events.finalCount(), rounds);
        QCOMPARE(bench.fake.tcpConnections(kPort).size(), rounds);
    }

    // An owner that takes its time between StartThread and queueing (in the same
    // handler) still has its batch sent: the run begins once the owner is done, also when
    // the owner holds its thread for longer than a second (a GUI thread reading megabytes
    // of caption files, or one on a loaded machine).
    void slowOwnerQueuesAfterStart_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::newRow("300 ms") << 300;
        QTest::newRow("2 s") << 2000;
    }
    void slowOwnerQueuesAfterStart()
    {
        QFETCH(int, holdMs);
        Bench bench(14);
        QVERIFY(bench.listen());
        bench.fake.setTcpAnswer(kPort, FakeNode::TcpAnswer::Bytes, QByteArray("ok"));
        bench.start();
        QThread::msleep(holdMs); // busy owner: no event loop turn
        bench.add("late-1", 0);
        bench.add("late-2", 0);
        QVERIFY(bench.ended());
        QCOMPARE(bench.events.text(), QString("R2,R2,F"));
    }

    // An owner that is a thread of its own with its own run(), never turning its event
    // loop, starts the worker and queues its batch: the batch goes out after the short
    // wait, whether the worker was made on that thread or on the application's. Such a
    // thread has an event dispatcher from its start, and the run used to wait for its
    // turn as long as it lived.
    void threadOwnerWithoutLoop_data()
    {
        QTest::addColumn<bool>("madeOnOwner");
        QTest::newRow("worker made on the owner's thread") << true;
        QTest::newRow("worker made on the application's thread") << false;
    }
    void threadOwnerWithoutLoop()
    {
        QFETCH(bool, madeOnOwner);
        FakeNode fake(FakeNode::address(kBlock, 15));
        QVERIFY(fake.listenTcp(kPort, FakeNode::TcpMode::Listening));
        fake.setTcpAnswer(kPort, FakeNode::TcpAnswer::Bytes, QByteArray("ok"));
        std::unique_ptr<DevMantainThread> madeHere(madeOnOwner ? nullptr : new DevMantainThread);
        std::atomic<bool> ended{false};
        std::atomic<int> finals{-1};
        // The owner lives until its worker has ended or a generous guard runs out, and
        // looks at nothing else meanwhile.
        std::unique_ptr<QThread> owner(QThread::create([&] {
            std::unique_ptr<DevMantainThread> madeThere(madeOnOwner ? new DevMantainThread : nullptr);
            DevMantainThread &worker = madeOnOwner ? *madeThere : *madeHere;
            std::atomic<int> seen{0};
            QObject::connect(&worker, &DevMantainThread::finish, [&](bool ok) {
                if (!ok)
                    seen.fetch_add(1);
            });
            worker.setFinishWhenEmpty(1);
            worker.StartThread(fake.ip(), kPort);
            const QByteArray bytes = request(6, 'q');
            worker.addData(bytes.constData(), bytes.size(), 0);
            QDeadlineTimer guard(15000);
            while (!worker.isFinished() && !guard.hasExpired())
                QThread::msleep(10);
            worker.StopThread();
            finals.store(seen.load());
            ended.store(true);
        }));
        owner->start();
        QTRY_VERIFY_WITH_TIMEOUT(ended.load(), 20000);
        QVERIFY(owner->wait(kHangGuardMs));
        QCOMPARE(finals.load(), 1);
        QVERIFY(fake.waitTcpClosed(kPort, 1));
        const QList<FakeTcpConnection> conns = fake.tcpConnections(kPort);
        QCOMPARE(conns.size(), 1);
        QCOMPARE(conns.at(0).bytes, request(6, 'q'));
    }

    // An owner restarts the worker for every batch as soon as the started flag is clear;
    // each batch's request goes out, even when the previous run is still ending.
    void batchAfterBatch()
    {
        Bench bench(13);
        QVERIFY(bench.listen());
        bench.fake.setTcpAnswer(kPort, FakeNode::TcpAnswer::Bytes, QByteArray("ok"));
        const int batches = 20;
        for (int i = 0; i < batches; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(!bench.worker.isStarted(), kHangGuardMs);
            bench.start();
            bench.add(request(4, char('A' + i)), 0);
            QTRY_COMPARE_WITH_TIMEOUT(bench.events.finalCount(), i + 1, kHangGuardMs);
        }
        QStringList expected;
        for (int i = 0; i < batches; ++i)
            expected << "R2" << "F";
        QCOMPARE(bench.events.text(), expected.join(','));
        QVERIFY(bench.fake.waitTcpClosed(kPort, batches));
        const QList<FakeTcpConnection> conns = bench.fake.tcpConnections(kPort);
        QCOMPARE(conns.size(), batches);
        for (int i = 0; i < batches; ++i)
            QVERIFY(conns.at(i).bytes == request(4, char('A' + i)));
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestDevMantainThread, QCoreApplication)

#include "tst_devmantainthread.moc"
