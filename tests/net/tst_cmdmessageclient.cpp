// The user-command sender against capturing fake nodes on 127.0.127.x.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/cmdmessageclient.h"
#include "pages/pagefile.h"

#include "besidesleep.h"
#include "fakecards.h"
#include "fakenode.h"
#include "hangguard.h"
#include "logcapture.h"
#include "loopbacklistener.h"
#include "netns.h"
#include "stallwatch.h"
#include "testenv.h"
#include "threadcount.h"
#include "timedudpsink.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScopeGuard>

#include <QtTest>

#include <sys/socket.h>

#include <cstring>
#include <thread>

namespace {

const int kBlock = FakeNodeBlock::UserCommands;

CmdMessage command(int protocol, const QString &ip, int port, const QByteArray &data, int delay)
{
    CmdMessage cmd;
    cmd.protocol = protocol;
    cmd.port = port;
    const QByteArray text = ip.toUtf8().left(31);
    std::memcpy(cmd.ip, text.constData(), size_t(text.size()));
    cmd.data = data;
    cmd.length = data.size();
    cmd.delay = delay;
    return cmd;
}

CmdMessage tcp(const QString &ip, int port, const QByteArray &data, int delay)
{
    return command(1, ip, port, data, delay);
}

CmdMessage udp(const QString &ip, int port, const QByteArray &data, int delay)
{
    return command(0, ip, port, data, delay);
}

// A TCP node that reads at most bytesPerSecond (0: stops reading after its first
// stopAfter bytes) and keeps what it read until the client closes.
class SlowReader
{
public:
    SlowReader(const QString &ip, int bytesPerSecond, int stopAfter = 0)
        : m_listener(ip), m_rate(bytesPerSecond), m_stopAfter(stopAfter)
    {
    }
    ~SlowReader() { m_listener.stop(); } // its thread goes before the members it uses
    QString ip() const { return m_listener.address(); }
    bool listen(quint16 port)
    {
        return m_listener.listen(port, [this](int fd, int) { serve(fd); });
    }
    QByteArray bytes() const
    {
        QMutexLocker lock(&m_mutex);
        return m_bytes;
    }
    bool closed() const { return m_closed.load(); }
    bool waitClosed(int timeoutMs) const
    {
        return LoopbackListener::waitUntil(timeoutMs, [this] { return closed(); });
    }
    bool waitBytes(int count, int timeoutMs) const
    {
        return LoopbackListener::waitUntil(timeoutMs, [this, count] { return bytes().size() >= count; });
    }

private:
    void serve(int fd)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 total = 0;
        char buffer[16384];
        while (!m_listener.stopping()) {
            if (m_rate == 0 && total >= m_stopAfter) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            if (m_rate > 0) {
                // Not ahead of the rate: the bytes read so far may have taken this long.
                const qint64 dueMs = total * 1000 / m_rate;
                if (clock.elapsed() < dueMs) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(20, dueMs - clock.elapsed())));
                    continue;
                }
            }
            if (!LoopbackListener::waitReadable(fd, 100))
                continue;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                m_closed.store(true);
                return;
            }
            total += got;
            QMutexLocker lock(&m_mutex);
            m_bytes.append(buffer, int(got));
        }
    }

    LoopbackListener m_listener;
    const int m_rate;
    const int m_stopAfter;
    mutable QMutex m_mutex;
    QByteArray m_bytes;
    std::atomic<bool> m_closed{false};
};

// A payload whose every 4-byte word differs, so a lost or repeated piece shows.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i + 4 <= size; i += 4)
        qToLittleEndian<quint32>(quint32(i / 4), bytes.data() + i);
    return bytes;
}

} // namespace

class TestCmdMessageClient : public QObject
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
        // No sender outlives a test.
        CmdMessageClient::shutdown();
        QTRY_VERIFY_WITH_TIMEOUT(processThreadCount() <= m_threadsBefore, kHangGuardMs);
    }

    // TCP to a listener, TCP to nothing, UDP: the first and third arrive, the refused
    // one costs no pause.
    void threeCommands()
    {
        TimedUdpSink udpSink;
        const QString udpIp = FakeNode::address(kBlock, 4);
        QVERIFY(udpSink.listen(udpIp, 5003));
        FakeNode tcpSink(FakeNode::address(kBlock, 2));
        QVERIFY(tcpSink.listenTcp(5001));
        FakeNode nothing(FakeNode::address(kBlock, 3));
        QVERIFY(nothing.listenTcp(5002, FakeNode::TcpMode::NotListening));

        LogCapture log;
        StallWatch stall;
        const qint64 queuedAt = TimedUdpSink::nowNs();
        CmdMessageClient::instance()->addCmdList({tcp(tcpSink.ip(), 5001, "PWR ON\r\n", 300),
                                                  tcp(nothing.ip(), 5002, "never", 1000),
                                                  udp(udpIp, 5003, QByteArray::fromHex("0102ff"), 0)});
        QVERIFY(udpSink.waitCount(1));
        stall.stop();
        QVERIFY(tcpSink.waitTcpClosed(5001, 1));

        const QList<FakeTcpConnection> conns = tcpSink.tcpConnections(5001);
        QCOMPARE(conns.size(), 1);
        QCOMPARE(conns.at(0).bytes, QByteArray("PWR ON\r\n"));
        const QList<TimedUdpSink::Arrival> datagrams = udpSink.arrivals();
        QCOMPARE(datagrams.size(), 1);
        QCOMPARE(datagrams.at(0).bytes.toHex(), QByteArray("0102ff"));
        // The first command's 300 ms pause, and none for the refused one: below half the
        // pause again, which the pause taken twice passes (and the refused one's 1000 ms
        // taken), grown by the longest stall a thread beside it saw.
        const double arrival = double(datagrams.at(0).ns - queuedAt) / 1e6;
        QVERIFY2(arrival >= 299 && arrival < 450 + stall.stalledMs(), QByteArray::number(arrival) + stall.text());

        QTRY_VERIFY_WITH_TIMEOUT(log.lines().contains("127.0.127.4 : 5003 write_command: 0102ff"), kHangGuardMs);
        const QStringList lines = log.lines();
        QVERIFY2(lines.contains("connect: 127.0.127.2 OK"), qPrintable(lines.join('\n')));
        QCOMPARE(lines.filter(QRegularExpression("^write: 127\\.0\\.127\\.2  data errno: -?\\d+$")).size(), 1);
        QCOMPARE(lines.filter(QRegularExpression("^connect: 127\\.0\\.127\\.3 : 5002  timeout, error: -?\\d+$")).size(),
                 1);
        QVERIFY(lines.indexOf("connect: 127.0.127.2 OK") < lines.indexOf("127.0.127.4 : 5003 write_command: 0102ff"));
    }

    // A connect that is not accepted gives up after 200 ms, without a pause.
    void connectTimeout()
    {
        TimedUdpSink udpSink;
        const QString udpIp = FakeNode::address(kBlock, 5);
        QVERIFY(udpSink.listen(udpIp, 5003));
        FakeNode full(FakeNode::address(kBlock, 6));
        QVERIFY(full.listenTcp(5001, FakeNode::TcpMode::BacklogFull));

        LogCapture log;
        StallWatch stall;
        const qint64 queuedAt = TimedUdpSink::nowNs();
        CmdMessageClient::instance()->addCmdList({tcp(full.ip(), 5001, "x", 2000), udp(udpIp, 5003, "after", 0)});
        QVERIFY(udpSink.waitCount(1));
        stall.stop();
        const double arrival = double(udpSink.arrivals().at(0).ns - queuedAt) / 1e6;
        // Kernel arrival times from the queueing on: load only delays them, by the longest
        // stall a thread beside it saw. The connect's 200-ms wait taken twice passes 300,
        // the command's 2-s pause taken after the failed connect far more.
        QVERIFY2(arrival >= 195 && arrival < 300 + stall.stalledMs(), QByteArray::number(arrival) + stall.text());
        QCOMPARE(log.lines().filter(QRegularExpression("^connect: 127\\.0\\.127\\.6 : 5001  timeout, error: -?\\d+$"))
                     .size(),
                 1);
        QVERIFY(!log.contains("connect: 127.0.127.6 OK"));
    }

    // The pause after a command: its delay, 20 ms when below 1; a skipped protocol
    // costs nothing. The arrival times are the kernel's, so a late reading thread does
    // not stretch a gap, but a loaded machine can wake the sender late. The upper bound is
    // half the pause again, so a pause taken twice passes it: it grows by the most a
    // thread of this run sleeping the same pause beside the list woke late. The skipped
    // command's pause is an hour, so taking it shows as a list that never ends.
    void pauses_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("skippedBetween"); // a protocol-2 command with an hour's delay
        QTest::addColumn<int>("pauseMs");         // the pause expected
        QTest::newRow("delay 0 is 20 ms") << 0 << false << 20;
        QTest::newRow("negative delay is 20 ms") << -7 << false << 20;
        QTest::newRow("delay 500") << 500 << false << 500;
        QTest::newRow("protocol 2 skipped, no pause") << 0 << true << 20;
    }
    void pauses()
    {
        QFETCH(int, delay);
        QFETCH(bool, skippedBetween);
        QFETCH(int, pauseMs);
        const int maxGap = pauseMs + pauseMs / 2;
        TimedUdpSink sink;
        const QString ip = FakeNode::address(kBlock, 7);
        QVERIFY(sink.listen(ip, 5003));
        QVector<CmdMessage> list{udp(ip, 5003, "one", delay)};
        if (skippedBetween)
            list << command(2, ip, 5003, "skipped", 3600 * 1000);
        list << udp(ip, 5003, "two", 0) << udp(ip, 5003, "end", 0);
        // "end" follows the last pause, so nothing of the list is still to come.
        SleeperBeside beside(pauseMs, 1);
        CmdMessageClient::instance()->addCmdList(list);
        QVERIFY(sink.waitCount(3, kHangGuardMs));
        const qint64 lateMs = beside.stop();
        const QList<TimedUdpSink::Arrival> got = sink.arrivals();
        QCOMPARE(got.size(), 3);
        QCOMPARE(got.at(0).bytes, QByteArray("one"));
        QCOMPARE(got.at(1).bytes, QByteArray("two"));
        const double measured = sink.gapMs(0, 1);
        QVERIFY2(measured >= pauseMs - 1, qPrintable(QString::number(measured)));
        QVERIFY2(measured < maxGap + lateMs,
                 qPrintable(QString("gap %1 ms").arg(measured).toUtf8() + beside.text()));
    }

    // Two lists queued back to back go out in order, the second after the last pause of
    // the first; queueing never waits for the network.
    void listsInOrder()
    {
        TimedUdpSink sink;
        const QString ip = FakeNode::address(kBlock, 8);
        QVERIFY(sink.listen(ip, 5003));
        CmdMessageClient *sender = CmdMessageClient::instance();
        // Below the first pause: queueing that waited for the wire would take at least it
        // (timed beside a sleeping thread of the same run, which load delays alike).
        const BesideSleep queueing = timeBesideSleep(95, [&] {
            sender->addCmdList({udp(ip, 5003, "a1", 100), udp(ip, 5003, "a2", 400)});
            sender->addCmdList({udp(ip, 5003, "b1", 0)});
        });
        QVERIFY2(queueing.within(), queueing.text().constData());
        // The second list follows the first's last pause of 400 ms: one that waited a
        // pause of its own, or the 400 taken twice, passes 600, grown by how late a sleeper
        // beside it woke.
        bool arrived = false;
        const BesideSleep lists = timeBesideSleep(600, [&] { arrived = sink.waitCount(3, 30000); });
        QVERIFY(arrived);
        const QList<TimedUdpSink::Arrival> got = sink.arrivals();
        QCOMPARE(got.size(), 3);
        QCOMPARE(got.at(0).bytes + got.at(1).bytes + got.at(2).bytes, QByteArray("a1a2b1"));
        QVERIFY2(sink.gapMs(0, 1) >= 99, qPrintable(QString::number(sink.gapMs(0, 1))));
        QVERIFY2(sink.gapMs(1, 2) >= 399 && sink.gapMs(1, 2) < 600 + lists.lateMs,
                 qPrintable(QString("gap %1 ms; %2").arg(sink.gapMs(1, 2)).arg(QString::fromLatin1(lists.text()))));
    }

    // Only the first length bytes go out, never more than the data holds; a command whose
    // address or port the page file cannot name sends nothing.
    void whatGoesOut()
    {
        FakeNode sink(FakeNode::address(kBlock, 9));
        QVERIFY(sink.listenCommands(5003));
        QVERIFY(sink.listenTcp(5001));
        // 70000 would wrap to 4464: nothing may arrive there.
        QVERIFY(sink.listenTcp(4464));
        FakeNode wrapSink(FakeNode::address(kBlock, 10));
        QVERIFY(wrapSink.listenCommands(4464));

        CmdMessage shorter = udp(sink.ip(), 5003, QByteArray("\x00\x01\x02\x03", 4), 0);
        shorter.length = 2;
        CmdMessage longer = tcp(sink.ip(), 5001, QByteArray("ab\x00z", 4), 0);
        longer.length = 100;
        CmdMessage negative = tcp(sink.ip(), 5001, "zzz", 0);
        negative.length = -1;
        LogCapture log;
        CmdMessageClient::instance()->addCmdList({shorter, longer, negative,
                                                  udp("not-an-address", 5003, "x", 0),
                                                  udp(wrapSink.ip(), 70000, "wrapped", 0),
                                                  tcp(sink.ip(), 70000, "wrapped", 0),
                                                  udp(sink.ip(), 5003, "last", 0)});
        QVERIFY(sink.waitCommands(2, kHangGuardMs));
        QVERIFY(sink.waitTcpClosed(5001, 2));
        const QList<FakeDatagram> got = sink.commands();
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0).bytes, QByteArray("\x00\x01", 2));
        QCOMPARE(got.at(1).bytes, QByteArray("last"));
        QCOMPARE(sink.tcpConnections(5001).size(), 2);
        QCOMPARE(sink.tcpConnections(5001).at(0).bytes, QByteArray("ab\x00z", 4));
        QCOMPARE(sink.tcpConnections(5001).at(1).bytes, QByteArray());
        QCOMPARE(sink.tcpConnections(4464).size(), 0);
        QCOMPARE(wrapSink.commands().size(), 0);
        QVERIFY(log.lines().contains("not-an-address : 5003 write_command: 78"));
        QCOMPARE(log.lines().filter(QRegularExpression("^connect: 127\\.0\\.127\\.9 : 70000  timeout, error:")).size(), 1);
    }

    // With vlan_mode 1 both kinds of command leave from the selected card's address.
    void fromSelectedCard_data()
    {
        QTest::addColumn<int>("vlanMode");
        QTest::addColumn<bool>("fromCard");
        QTest::newRow("vlan_mode 1") << 1 << true;
        QTest::newRow("vlan_mode 0") << 0 << false;
    }
    void fromSelectedCard()
    {
        QFETCH(int, vlanMode);
        QFETCH(bool, fromCard);
        const QString card = FakeNode::address(kBlock, 5);
        auto restore = qScopeGuard([] {
            CmdMessageClient::shutdown();
            GlobalData::instance()->setInterfaceProvider({});
            GlobalData::instance()->setSelectedLocalIp(QString());
            UIData::instance()->setVlanMode(0);
        });
        GlobalData::instance()->setInterfaceProvider(fakeCardProvider({fakeCard("eth0", card, "127.0.127.255")}));
        GlobalData::instance()->setSelectedLocalIp(card);
        UIData::instance()->setVlanMode(vlanMode);

        FakeNode sink(FakeNode::address(kBlock, 11));
        QVERIFY(sink.listenCommands(5003));
        QVERIFY(sink.listenTcp(5001));
        CmdMessageClient::instance()->addCmdList(
            {tcp(sink.ip(), 5001, "tcp", 0), udp(sink.ip(), 5003, "udp", 0)});
        QVERIFY(sink.waitCommands(1, kHangGuardMs));
        QVERIFY(sink.waitTcpClosed(5001, 1));
        QCOMPARE(sink.tcpConnections(5001).value(0).bytes, QByteArray("tcp"));
        QCOMPARE(sink.tcpConnections(5001).value(0).source == card, fromCard);
        QCOMPARE(sink.commands().value(0).source == card, fromCard);
    }

    // The commands of a page entry as the page reader makes them: hex text decoded with
    // data_type 0, taken as UTF-8 without it.
    void fromPageEntry()
    {
        FakeNode sink(FakeNode::address(kBlock, 12));
        QVERIFY(sink.listenCommands(5003));
        QVERIFY(sink.listenTcp(5001));
        const QByteArray entry = R"({"on_cmd_data_list":[
            {"ip":"127.0.127.12","data":"01 02 ff","protocol":0,"port":5003,"ms":0,"data_type":0},
            {"ip":"127.0.127.12","data":"01 02 ff","protocol":0,"port":5003,"ms":0},
            {"ip":"127.0.127.12","data":"Grüße","protocol":1,"port":5001,"ms":0}]})";
        QVector<CmdMessage> on, off;
        PageFileReader::readCmdLists(QJsonDocument::fromJson(entry).object(), &on, &off);
        QCOMPARE(on.size(), 3);
        CmdMessageClient::instance()->addCmdList(on);
        QVERIFY(sink.waitCommands(2, kHangGuardMs));
        QVERIFY(sink.waitTcpClosed(5001, 1));
        QCOMPARE(sink.commands().at(0).bytes.toHex(), QByteArray("0102ff"));
        QCOMPARE(sink.commands().at(1).bytes, QByteArray("01 02 ff"));
        QCOMPARE(sink.tcpConnections(5001).value(0).bytes, QByteArray("Gr\xc3\xbc\xc3\x9f" "e"));
    }

    // A command larger than the socket buffers, to a node that reads slowly, arrives
    // whole: the sender waits until all of it has left instead of dropping the rest.
    void largeCommandToSlowReader()
    {
        SlowReader reader(FakeNode::address(kBlock, 14), 1024 * 1024);
        QVERIFY(reader.listen(5001));
        const QByteArray payload = pattern(4 * 1024 * 1024);
        LogCapture log;
        CmdMessageClient::instance()->addCmdList({tcp(reader.ip(), 5001, payload, 0)});
        QVERIFY(reader.waitClosed(30000));
        QCOMPARE(reader.bytes().size(), payload.size());
        QVERIFY(reader.bytes() == payload);
        QCOMPARE(log.lines().filter(QRegularExpression("^write: 127\\.0\\.127\\.14  data errno: -1$")).size(), 1);
        QVERIFY(!log.contains("not sent"));
    }

    // A reader that stops reading holds the sender in its write wait; a shutdown ends
    // the wait at once, and the shortfall is one log line with the bytes missing.
    void shutdownEndsWriteWait()
    {
        SlowReader reader(FakeNode::address(kBlock, 15), 0, 64 * 1024);
        QVERIFY(reader.listen(5001));
        const int size = 16 * 1024 * 1024;
        LogCapture log;
        CmdMessageClient::instance()->addCmdList({tcp(reader.ip(), 5001, pattern(size), 0)});
        QVERIFY(reader.waitBytes(64 * 1024, kHangGuardMs));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("connect: 127.0.127.15 OK"), kHangGuardMs);
        // Timed beside a sleeping thread of the same run: load delays both alike.
        const BesideSleep stop = timeBesideSleep(2000, [] { CmdMessageClient::shutdown(); });
        QVERIFY2(stop.within(), stop.text().constData());
        const QStringList lines =
            log.lines().filter(QRegularExpression("^write: 127\\.0\\.127\\.15 incomplete, (\\d+) of 16777216 bytes not sent$"));
        QCOMPARE(lines.size(), 1);
        const int missing = QRegularExpression("(\\d+) of").match(lines.first()).captured(1).toInt();
        QVERIFY2(missing > 0 && missing < size - 64 * 1024, qPrintable(lines.first()));
    }

    // The stop seam: a pause ends at once, the thread is gone, and a later instance()
    // starts a fresh sender.
    void shutdownDuringPause()
    {
        FakeNode sink(FakeNode::address(kBlock, 13));
        QVERIFY(sink.listenCommands(5003));
        CmdMessageClient::instance()->addCmdList({udp(sink.ip(), 5003, "first", 10000), udp(sink.ip(), 5003, "never", 0)});
        QVERIFY(sink.waitCommands(1, kHangGuardMs));
        const int withSender = processThreadCount();
        // Well inside the pause of 10 s, timed beside a sleeping thread of the same run
        // (load delays both alike).
        const BesideSleep stop = timeBesideSleep(500, [] { CmdMessageClient::shutdown(); });
        QVERIFY2(stop.within(), stop.text().constData());
        QTRY_COMPARE_WITH_TIMEOUT(processThreadCount(), withSender - 1, kHangGuardMs);
        CmdMessageClient::shutdown(); // a second call does nothing

        CmdMessageClient::instance()->addCmdList({udp(sink.ip(), 5003, "again", 0)});
        QVERIFY(sink.waitCommands(2, kHangGuardMs));
        QCOMPARE(sink.commands().at(1).bytes, QByteArray("again"));
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestCmdMessageClient, QCoreApplication)

#include "tst_cmdmessageclient.moc"
