// SearchThread: the multicast and broadcast search, the collecting loop and the
// queries by both routes. Fake A stands for the multicast group (127.0.0.2), fake B for
// the broadcast target (127.0.0.3); the client listens on 127.0.0.1, on ports picked
// free for each test, which the fakes use on their own addresses.
#include "app/metatypes.h"
#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/selectednic.h"
#include "core/uidata.h"
#include "net/searchthread.h"

#include "besidesleep.h"
#include "dbtestutil.h"
#include "fakecards.h"
#include "fakenode.h"
#include "freeport.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "stallwatch.h"
#include "stdoutcapture.h"
#include "wirebytes.h"
#include "testenv.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace WireBytes;

const QString kClient = QStringLiteral("127.0.0.1");
const QString kGroup = QStringLiteral("127.0.0.2");
const QString kBroadcastTarget = QStringLiteral("127.0.0.3");
// endpoints() gives this address as the only entry of broadcastList, so a broadcast query goes
// here as well as to kBroadcastTarget.
const QString kNet = QStringLiteral("127.0.0.4");
const QString kMacA = QStringLiteral("02:00:00:00:00:0A");
const QString kMacB = QStringLiteral("02:00:00:00:00:0B");

const SearchTiming kFast{10, 20}; // a search ends 200 ms after its last answer
// Floods are written while the test thread holds the event loop, so nothing is read
// until they are all out: the search must outlast the writing on a slow (sanitizer) build.
const SearchTiming kFlood{10, 150};

// Only mac, type, model, id and name vary between the fakes. The other values are compared as
// literals elsewhere: queries() expects 3840x2160 at 30 for vi and 1280x720 at 50 for vo, and
// reportsAndInputStates() expects input 3 in state 1 and 1280x720 at 25. A change here has to be
// made there too.
FakeNodeInfo infoOf(const QString &mac, int devType, int devModel, int id, const QString &name)
{
    FakeNodeInfo i;
    i.mac = mac;
    i.devType = devType;
    i.devModel = devModel;
    i.id = id;
    i.userName = name;
    i.extra = QStringLiteral("ex");
    i.viChn = 2;
    i.viWidth = 3840;
    i.viHeight = 2160;
    i.viRate = 30;
    i.voWidth = 1280;
    i.voHeight = 720;
    i.voRate = 50;
    i.inputChn = 3;
    i.inputState = 1;
    i.mainWidth = 1280;
    i.mainHeight = 720;
    i.mainFps = 25;
    return i;
}

// Works for a spy on the overload whose first argument is a SearchNode. The result keeps the order
// of emission, which everyAnsweringNodeIsTaken relies on when it compares node n with host n.
QList<SearchNode> nodesOf(const QSignalSpy &spy)
{
    QList<SearchNode> out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).value<SearchNode>());
    return out;
}

// A full search reply of a decoder (model 49) naming ip and id.
QByteArray decoderReply(const QString &ip, int id)
{
    // The frame has the full 485 bytes so that both id bytes at the end exist;
    // searchFindsNodesOnBothRoutes shows that an answer one byte shorter yields id 0.
    QByteArray b = frame(0x6599, 485);
    b[28] = 2;
    putText(b, 34, ip.toLatin1());
    putText(b, 226, "V1.0.0");
    putText(b, 286, "02:00:00:00:01:00");
    b[414] = char(49);
    // The id is written low byte first: 12345 is 0x3039, so byte 483 gets 0x39 and byte 484 gets
    // 0x30. Two bytes hold at most 65535, which is why a caller with more hosts masks the id
    // first.
    b[483] = char(id & 0xFF);
    b[484] = char(id >> 8);
    return b;
}

// The n-th of the sender addresses 127.0.200.1 ... (250 per block of the third number).
QString floodSender(int n)
{
    return QStringLiteral("127.0.%1.%2").arg(200 + n / 250).arg(1 + n % 250);
}

// One datagram from a socket of its own bound to `from`, closed at once: a host of many
// answering without holding a descriptor each.
bool sendFrom(const QString &from, const QByteArray &bytes, const QString &to, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    // The port stays zero from the initialisation, so the kernel picks a free one at bind.
    // QHostAddress gives the IPv4 address in host byte order, hence the htonl.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(QHostAddress(from).toIPv4Address());
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(QHostAddress(to).toIPv4Address());
    target.sin_port = htons(port);
    // The && keeps sendto from running after a failed bind, when the datagram would leave from a
    // source address other than the wanted one. A short send counts as a failure too. The result
    // is stored first so that the descriptor is closed on both outcomes.
    const bool sent = ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0
                      && ::sendto(fd, bytes.constData(), size_t(bytes.size()), 0,
                                  reinterpret_cast<sockaddr *>(&target), sizeof target) == bytes.size();
    ::close(fd);
    return sent;
}

// Times of emissions, recorded on whichever thread emits.
struct Stamps
{
    // Guards times, because the lambdas connected with Qt::DirectConnection call add() on the
    // emitting thread while the test thread polls all().
    QMutex mutex;
    QList<qint64> times;
    void add(qint64 t)
    {
        QMutexLocker lock(&mutex);
        times.append(t);
    }
    // Returns a copy made under the lock, so the caller can index or measure the list while
    // further stamps are being added.
    QList<qint64> all()
    {
        QMutexLocker lock(&mutex);
        return times;
    }
};

} // namespace

// Stands for the decoder list and the node info pages: slots with the signatures their
// queued connections name.
class DiscoveryReceiver : public QObject
{
    Q_OBJECT
public:
    QList<SearchNode> nodes;
    QStringList userInfo;
    // Both slots append the thread they run on, so receiversGetTheSignalsQueued can check that the
    // calls were handed over to the receiver's thread and not run on the emitter's.
    QList<QThread *> threads;

public slots:
    // The string form of connect looks this slot up by name and argument types at run time. A
    // changed signature still compiles, but the connect then returns false, which the test checks
    // with QVERIFY.
    void onSearchReturn(SearchNode searchNode)
    {
        nodes.append(searchNode);
        threads.append(QThread::currentThread());
    }
    void onGetUserInfo(QString ip, QString mac, UserDefInfo info)
    {
        userInfo.append(ip + '|' + mac + '|' + QString::fromUtf8(info.name));
        threads.append(QThread::currentThread());
    }
};

// Qt Test runs init() before and cleanup() after each test and each data row. init() picks the two
// ports; a test that needs answering nodes then calls startFakes() and builds its SearchThread
// from endpoints(). Tests that send their own datagrams leave the fakes out.
class TestSearchThread : public QObject
{
    Q_OBJECT
private:
    // Picked in init(), but startFakes() may replace both ports when a bind fails. Whatever uses
    // them, endpoints() and blocking sockets included, must therefore read them after startFakes()
    // has returned.
    quint16 m_mport = 0;
    quint16 m_bport = 0;
    std::unique_ptr<FakeNode> m_a;
    std::unique_ptr<FakeNode> m_b;
    std::unique_ptr<FakeNode> m_net;

    // Copies the current ports into the result, so a thread built from it keeps them even if the
    // members change later. Call it after startFakes().
    DiscoveryEndpoints endpoints() const
    {
        DiscoveryEndpoints e;
        e.groupAddress = kGroup;
        // Sending and listening share one port number per route. This works on one machine because
        // the client and the fakes are bound to different loopback addresses.
        e.groupPort = e.multicastListenPort = m_mport;
        e.searchTarget = e.queryExtraTarget = kBroadcastTarget;
        e.broadcastPort = e.broadcastListenPort = m_bport;
        e.listenAddress = QHostAddress(kClient);
        e.localIps = [] { return QStringList{kClient}; };
        e.broadcastList = [] { return QStringList{kNet}; };
        return e;
    }

    // Fake A answers the multicast route, fake B the broadcast route; the node on the
    // local network's broadcast address only listens.
    // The ports were free when picked; another process on this machine may have taken one
    // since (an unbound sender gets any free port), so a failed bind picks new ones.
    bool startFakes()
    {
        // The first round uses the ports from init(). After a failure new ports are picked and the
        // next round replaces all three fakes, which closes whatever the failed round had bound.
        // After five failed rounds the result is false and the calling test fails on its QVERIFY.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_a.reset(new FakeNode(kGroup, infoOf(kMacA, 2, 48, 12345, "Hall A")));
            m_b.reset(new FakeNode(kBroadcastTarget, infoOf(kMacB, 1, 49, 54321, "Hall B")));
            m_net.reset(new FakeNode(kNet, infoOf("02:00:00:00:00:0C", 2, 48, 1, "Net")));
            // If this node answered as well, a broadcast query would bring two answers, from here
            // and from fake B, and queries() expects exactly one.
            m_net->setBinaryAnswering(false);
            if (m_a->listenBinaryRoute(kGroup, m_mport, kClient, m_mport)
                && m_b->listenBinaryRoute(kBroadcastTarget, m_bport, kClient, m_bport)
                && m_net->listenBinaryRoute(kNet, m_bport, kClient, m_bport))
                return true;
            m_mport = freeUdpPort(kClient);
            m_bport = freeUdpPort(kClient, m_mport);
        }
        return false;
    }

    static QList<FakeDatagram> requestsOf(const FakeNode &node, quint32 command)
    {
        QList<FakeDatagram> out;
        for (const FakeDatagram &d : node.binaryRequests())
            if (d.bytes.size() >= 8 && u32At(d.bytes, 4) == command)
                out.append(d);
        return out;
    }

private slots:
    // Before any other test sets it.
    void selectedNicTextEmptyUntilSet()
    {
        // Holds only while this slot is declared ahead of the other tests, since Qt Test runs them
        // in the order of declaration and later ones set the address.
        QVERIFY(selectedNicIp().isEmpty());
        auto reset = qScopeGuard([] { setSelectedNicIp(QString()); });
        // Puts a different address into GlobalData first, so the comparison below proves that
        // setSelectedNicIp() overwrites the value there and does not merely find it already right.
        GlobalData::instance()->setSelectedLocalIp(QStringLiteral("127.0.0.8"));
        setSelectedNicIp(QStringLiteral("127.0.0.5"));
        QCOMPARE(selectedNicIp(), QStringLiteral("127.0.0.5"));
        QCOMPARE(GlobalData::instance()->getSelectedLocalIp(), QStringLiteral("127.0.0.5"));
        setSelectedNicIp(QString());
        QCOMPARE(GlobalData::instance()->getSelectedLocalIp(), QString());
    }

    void initTestCase()
    {
        // The tests carry SearchNode, UserDefInfo and the attribute structs through QSignalSpy and
        // queued connections, which need the types registered under the names used in the signal
        // signatures. Qt Test calls this once, before the first test.
        registerMetaTypes();
    }

    void init()
    {
        m_mport = freeUdpPort(kClient);
        m_bport = freeUdpPort(kClient, m_mport);
        // A port of zero counts as none found. A failed check in init() keeps the test function
        // from running with unusable ports.
        QVERIFY(m_mport != 0 && m_bport != 0);
    }

    void cleanup()
    {
        // The SearchThread objects are locals of the test functions, so they are gone before the
        // fakes are destroyed here. The selected address and the interface provider are global
        // state, and clearing them keeps one test's cards out of the next.
        m_a.reset();
        m_b.reset();
        m_net.reset();
        setSelectedNicIp(QString());
        GlobalData::instance()->setInterfaceProvider({});
    }

    void searchFindsNodesOnBothRoutes_data()
    {
        QTest::addColumn<int>("replyLength");
        QTest::addColumn<int>("fourArgSignals");
        QTest::addColumn<int>("idB");
        // The id occupies bytes 483 and 484, so only the 485-byte answer holds both. With 484
        // bytes the low byte is still there (54321 is 0xD431, so 0x31), yet the expected id is 0
        // and not 0x31. The short answers also raise no four-argument signal.
        QTest::newRow("485-byte answers") << 485 << 1 << 54321;
        QTest::newRow("484-byte broadcast answer") << 484 << 0 << 0;
        QTest::newRow("480-byte broadcast answer") << 480 << 0 << 0;
    }
    void searchFindsNodesOnBothRoutes()
    {
        QFETCH(int, replyLength);
        QFETCH(int, fourArgSignals);
        QFETCH(int, idB);
        QVERIFY(startFakes());
        // Only fake B's answer is shortened. Fake A keeps its full length, so the id 12345 of the
        // multicast answer is checked in each row.
        m_b->setReplyLength(0x6599, replyLength);
        LogCapture log;
        SearchThread t(endpoints(), kFast);
        // signalGetNode is overloaded, so the argument list in the string selects which of the two
        // signals the spy records.
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        QSignalSpy fourArg(&t, SIGNAL(signalGetNode(QString, QString, int, int)));
        QSignalSpy finished(&t, SIGNAL(searchFinish()));

        // The request carries the time in whole seconds at offset 20. Reading the clock before and
        // after the start gives a range that still holds when the second changes in between.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QVERIFY(t.startSearch(3));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QTRY_COMPARE_WITH_TIMEOUT(nodes.count(), 2, kHangGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kHangGuardMs);

        // One search request to the group, from the multicast socket ...
        const QList<FakeDatagram> toGroup = m_a->binaryRequests();
        QCOMPARE(toGroup.size(), 1);
        const QByteArray request = toGroup.at(0).bytes;
        // The size is a 20-byte header plus the payload length found at offset 12: 20 + 16 = 36.
        // The queries follow the same sum, 20 + 56 = 76 and 20 + 136 = 156.
        QCOMPARE(request.size(), 36);
        QCOMPARE(u32At(request, 4), 0x6598u);
        QCOMPARE(u32At(request, 12), 16u);
        QVERIFY(u32At(request, 20) >= quint32(before) && u32At(request, 20) <= quint32(after));
        QCOMPARE(u32At(request, 28), 3u);
        QCOMPARE(toGroup.at(0).source, kClient);
        QCOMPARE(toGroup.at(0).port, m_mport);
        // ... and one to the broadcast target from a socket of the local address.
        const QList<FakeDatagram> toBroadcast = m_b->binaryRequests();
        QCOMPARE(toBroadcast.size(), 1);
        QCOMPARE(toBroadcast.at(0).bytes, request);
        QCOMPARE(toBroadcast.at(0).source, kClient);
        // The search request to the broadcast target must not leave from the listening port,
        // unlike a broadcast query, which queries() expects to come from m_bport.
        QVERIFY(toBroadcast.at(0).port != m_bport);
        QCOMPARE(log.count("SearchThread multicast send success"), 1);
        QCOMPARE(log.count("SearchThread broadcast send success"), 1);
        QCOMPARE(log.count("search thread exit --->"), 1);

        // Both answers, one per route, not merged.
        const QList<SearchNode> found = nodesOf(nodes);
        // Either route may answer first, so the nodes are told apart by from_broadcast. Should
        // both carry the same flag, one of the two comparisons that follow fails: two zeros fail
        // on b, two ones fail on a.
        const SearchNode &a = found.at(0).from_broadcast == 0 ? found.at(0) : found.at(1);
        const SearchNode &b = found.at(0).from_broadcast == 0 ? found.at(1) : found.at(0);
        QCOMPARE(a.from_broadcast, 0);
        QCOMPARE(b.from_broadcast, 1);
        QCOMPARE(QString(a.ip), kGroup);
        QCOMPARE(QString(a.mac), kMacA);
        QCOMPARE(a.dev_type, 2);
        QCOMPARE(a.dev_model, 48);
        QCOMPARE(a.id, 12345);
        QCOMPARE(QString(a.version), QStringLiteral("V1.0.0"));
        QCOMPARE(QString(b.ip), kBroadcastTarget);
        QCOMPARE(QString(b.mac), kMacB);
        QCOMPARE(b.dev_type, 1);
        QCOMPARE(b.dev_model, 49);
        QCOMPARE(b.id, idB);

        // Both fakes answer, but the expected count is at most one: the four-argument signal comes
        // with the full broadcast answer and not with the multicast one.
        QCOMPARE(fourArg.count(), fourArgSignals);
        if (fourArgSignals) {
            const QList<QVariant> args = fourArg.at(0);
            QCOMPARE(args.at(0).toString(), kBroadcastTarget);
            QCOMPARE(args.at(1).toString(), kMacB);
            QCOMPARE(args.at(2).toInt(), 1);
            QCOMPARE(args.at(3).toInt(), 49);
        }
    }

    void answersKeepTheSearchAlive()
    {
        QVERIFY(startFakes());
        // Ends 1 s after the last answer: far beyond the 100 ms between answers, so a test
        // thread that a loaded machine keeps waiting still answers in time.
        const SearchTiming timing{20, 50};
        SearchThread t(endpoints(), timing);
        QElapsedTimer clock;
        Stamps nodeTimes;
        Stamps finishTimes;
        // The direct connection stamps the time on the emitting thread at the moment of emission.
        // A queued one would add the time the call waited for the test thread's event loop, and
        // the bounds below would measure that as well.
        connect(&t, QOverload<SearchNode>::of(&SearchThread::signalGetNode), this,
                [&](SearchNode) { nodeTimes.add(clock.elapsed()); }, Qt::DirectConnection);
        connect(&t, &SearchThread::searchFinish, this, [&] { finishTimes.add(clock.elapsed()); },
                Qt::DirectConnection);
        // A loop of 50 waits of 20 ms beside the search: what its own quiet waits can lose.
        SleeperBeside waits(timing.waitMs, timing.emptyWaitsToEnd);
        // The clock must be started before the search, because the connected lambdas read it as
        // soon as the first signal is emitted.
        clock.start();
        QVERIFY(t.startSearch(3));
        QTRY_COMPARE_WITH_TIMEOUT(nodeTimes.all().size(), 2, kHangGuardMs);
        // Each from a host of its own: a host's repeated replies are dropped.
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(100);
            QVERIFY2(finishTimes.all().isEmpty(), "the search ended while answers kept coming");
            QUdpSocket peer;
            QVERIFY(peer.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(20 + i)), 0));
            const QByteArray reply = m_b->buildReply(0x6598);
            QCOMPARE(peer.writeDatagram(reply, QHostAddress(kClient), m_bport), qint64(reply.size()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(finishTimes.all().size(), 1, kHangGuardMs);
        waits.stop();
        const QList<qint64> nodes = nodeTimes.all();
        // Two answers from the fakes plus five sent by the loop.
        QCOMPARE(nodes.size(), 7);
        // The quiet second after the last answer; its waits taken twice, or twice as many,
        // make it two.
        const qint64 quiet = finishTimes.all().at(0) - nodes.last();
        // The window is 20 ms times 50, so 1,000 ms. If it were counted from the fakes' answers,
        // the five sends 100 ms apart would already have used about 500 ms of it, and the rest
        // would fall below the lower bound of 950. The upper bound grows by the time the parallel
        // sleeper lost.
        QVERIFY2(quiet >= 950 && quiet < 1500 + waits.stop(), QByteArray::number(quiet) + waits.text());
    }

    void noAnswerEndsAfterTheRealWaits()
    {
        QVERIFY(startFakes());
        m_a->setBinaryAnswering(false);
        m_b->setBinaryAnswering(false);
        SearchThread t(endpoints());
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        QElapsedTimer clock;
        Stamps finishTimes;
        connect(&t, &SearchThread::searchFinish, this, [&] { finishTimes.add(clock.elapsed()); },
                Qt::DirectConnection);
        // Default constructed, as is the timing of the thread above, which is given none. The
        // sleeper therefore runs with the same wait length and count as the search it is compared
        // with.
        const SearchTiming real;
        SleeperBeside waits(real.waitMs, real.emptyWaitsToEnd);
        clock.start();
        QVERIFY(t.startSearch(3));
        QTRY_COMPARE_WITH_TIMEOUT(finishTimes.all().size(), 1, 60000);
        waits.stop();
        // 81 waits of 50 ms make 4,050 ms, and half as much again gives the 6,075 in the bound.
        const qint64 end = finishTimes.all().at(0);
        // Never before the real waits (81 of 50 ms); a loaded machine may run late by what
        // as many waits beside it lost, but not by half the waits again: waits run twice
        // (8.1 s) pass the bound.
        QVERIFY2(end >= 4000 && end < 6075 + waits.stop(), QByteArray::number(end) + waits.text());
        QCOMPARE(nodes.count(), 0);
        // The stamp is taken inside the signal, while the thread may still be on its way out, so
        // its real end is awaited separately.
        QVERIFY(t.wait(30000));
    }

    void secondStartDuringASearchSendsNothing()
    {
        QVERIFY(startFakes());
        LogCapture log;
        // Uses the default timing, which keeps the search open for about four seconds without
        // answers. With kFast it could end within the 200 ms pause below, and the later check that
        // no finish was signalled would fail.
        SearchThread t(endpoints());
        QSignalSpy finished(&t, SIGNAL(searchFinish()));
        QVERIFY(t.startSearch(3));
        // The first search's requests must have arrived before the second start is tried.
        // Otherwise a count of one below could not be told from a late first request.
        QVERIFY(m_a->waitBinaryRequests(1));
        QVERIFY(m_b->waitBinaryRequests(1));
        QVERIFY(!t.startSearch(3));
        QVERIFY(!t.startSearch(1));
        // Gives an unwanted second request time to arrive before the counts are read.
        QTest::qWait(200);
        QCOMPARE(m_a->binaryRequests().size(), 1);
        QCOMPARE(m_b->binaryRequests().size(), 1);
        QCOMPARE(log.count("SearchThread multicast send success"), 1);
        QCOMPARE(log.count("SearchThread broadcast send success"), 1);
        QCOMPARE(finished.count(), 0);
    }

    void stopSearchEndsItOnce()
    {
        QVERIFY(startFakes());
        SearchThread t(endpoints());
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        QSignalSpy finished(&t, SIGNAL(searchFinish()));
        QVERIFY(t.startSearch(3));
        QTRY_COMPARE_WITH_TIMEOUT(nodes.count(), 2, kHangGuardMs);

        // Timed beside a sleeping thread of the same run: load delays both alike.
        const BesideSleep stop = timeBesideSleep(500, [&] { t.stopSearch(); });
        QVERIFY2(stop.within(), stop.text().constData());
        // Read directly after stopSearch() without returning to the event loop, so the finish must
        // have been signalled and the thread ended by the time the call returns.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!t.isRunning());
        {
            // The multicast socket is closed: its port is free for a socket that shares nothing.
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress(kClient), m_mport, QAbstractSocket::DontShareAddress));
        }
        // Runs the event loop for a while, so that a second searchFinish delivered late would
        // still show up in the count.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);

        // A new search may start at once, and reaches both fakes again.
        QVERIFY(t.startSearch(3));
        // The spy goes on counting from the first search, so two more answers make four. It also
        // shows that a host heard in the last search is heard again in a new one.
        QTRY_COMPARE_WITH_TIMEOUT(nodes.count(), 4, kHangGuardMs);
        t.stopSearch();
        QCOMPARE(finished.count(), 2);
        QVERIFY(!t.isRunning());
    }

    void aSearchStartsAgainRightAfterTheLast()
    {
        QVERIFY(startFakes());
        SearchThread t(endpoints(), kFast);
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        int finishes = 0;
        bool restarted = false;
        // The queued connection makes the lambda run on the test thread from the event loop, so
        // startSearch() is not called from inside the emission. Only the first finish restarts the
        // search; the second one just raises the counter to 2, which ends the wait below.
        connect(&t, &SearchThread::searchFinish, this, [&] {
            if (++finishes == 1)
                restarted = t.startSearch(3);
        }, Qt::QueuedConnection);
        QVERIFY(t.startSearch(3));
        QTRY_COMPARE_WITH_TIMEOUT(finishes, 2, kHangGuardMs);
        QVERIFY(restarted);
        QCOMPARE(nodes.count(), 4);
        QCOMPARE(m_a->binaryRequests().size(), 2);
        QCOMPARE(m_b->binaryRequests().size(), 2);
    }

    void stopWithoutSearchAndDestructor()
    {
        LogCapture log;
        int finishes = 0;
        {
            SearchThread idle(endpoints());
            idle.stopSearch(); // nothing runs: no searchFinish, nothing to wait for
            QVERIFY(!idle.isRunning());
        }
        {
            // Destroyed right after the start, before or while its loop runs.
            auto *t = new SearchThread(endpoints());
            // Must be direct: the object is deleted with no turn of the event loop in between, so
            // a queued call would not have run by the time finishes is compared. The counter is
            // read only after the delete has returned.
            connect(t, &SearchThread::searchFinish, this, [&] { ++finishes; }, Qt::DirectConnection);
            QVERIFY(t->startSearch(3));
            delete t;
        }
        QCOMPARE(finishes, 1);
        // Two objects are destroyed in this test and four lines with this text are expected, so
        // the count is not one per object.
        QCOMPARE(log.count("SearchThread::~SearchThread()"), 4);
    }

    void queries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("broadcast");
        // Three queries by two routes make six rows.
        for (const char *q : {"userdef", "vi", "vo"}) {
            QTest::addRow("%s by multicast", q) << QString(q) << 0;
            QTest::addRow("%s by broadcast", q) << QString(q) << 1;
        }
    }
    void queries()
    {
        QFETCH(QString, query);
        QFETCH(int, broadcast);
        QVERIFY(startFakes());
        SearchThread t(endpoints(), kFast);
        QSignalSpy userDef(&t, SIGNAL(siganleGetUserDefInfo(QString, QString, UserDefInfo)));
        QSignalSpy vi(&t, SIGNAL(signalGetViAttr(ViAttrNode)));
        QSignalSpy vo(&t, SIGNAL(signalGetVoAttr(VoAttrNode)));

        const QString mac = QStringLiteral("AA:BB:CC:DD:EE:FF");
        const QString ip = QStringLiteral("10.1.2.3");
        quint32 command = 0;
        if (query == "userdef") {
            command = 0x5002;
            t.getUserDefInfo(mac, ip, broadcast);
        } else if (query == "vi") {
            command = 0x679A;
            t.getViAttr(mac, ip, broadcast);
        } else {
            command = 0x679C;
            t.getVoAttr(mac, ip, broadcast);
        }

        FakeNode &answering = broadcast ? *m_b : *m_a;
        QVERIFY(answering.waitBinaryRequests(1));
        if (broadcast)
            QVERIFY(m_net->waitBinaryRequests(1));
        // Adds up the three spies because the row decides which one fires. A sum of one also rules
        // out a second signal of another kind; the checks further down confirm that it was the
        // right one.
        QTRY_COMPARE_WITH_TIMEOUT(userDef.count() + vi.count() + vo.count(), 1, kHangGuardMs);
        // A multicast query has one destination. A broadcast query has two, the entry of
        // broadcastList and the extra target, and both must receive the same bytes.
        QCOMPARE(m_a->binaryRequests().size(), broadcast ? 0 : 1);
        QCOMPARE(m_b->binaryRequests().size(), broadcast ? 1 : 0);
        QCOMPARE(m_net->binaryRequests().size(), broadcast ? 1 : 0);

        const FakeDatagram request = answering.binaryRequests().at(0);
        QCOMPARE(request.source, kClient);
        QCOMPARE(request.port, broadcast ? m_bport : m_mport); // from the listening socket
        if (broadcast)
            QCOMPARE(m_net->binaryRequests().at(0).bytes, request.bytes);
        const QByteArray &r = request.bytes;
        QCOMPARE(u32At(r, 4), command);
        const QString expectedIp = broadcast ? kBroadcastTarget : kGroup;
        const QString expectedMac = broadcast ? kMacB : kMacA;
        if (command == 0x5002) {
            // The payload consists of a 20-byte address field and a 36-byte mac field, together
            // 56, and starts after the 20-byte header.
            QCOMPARE(r.size(), 76);
            QCOMPARE(u32At(r, 12), 56u);
            QCOMPARE(textAt(r, 20, 20), QByteArray("10.1.2.3"));
            QCOMPARE(textAt(r, 40, 36), QByteArray("AA:BB:CC:DD:EE:FF"));
            QCOMPARE(userDef.count(), 1);
            QCOMPARE(userDef.at(0).at(0).toString(), expectedIp);
            QCOMPARE(userDef.at(0).at(1).toString(), expectedMac);
            const UserDefInfo info = userDef.at(0).at(2).value<UserDefInfo>();
            QCOMPARE(QString(info.name), broadcast ? QStringLiteral("Hall B") : QStringLiteral("Hall A"));
            QCOMPARE(QString(info.extra), QStringLiteral("ex"));
            return;
        }
        // The vi and vo queries share one layout. A number at offset 20 tells them apart, 1 for vi
        // and 2 for vo, followed by two 64-byte text fields at 24 and 88.
        QCOMPARE(r.size(), 156);
        QCOMPARE(u32At(r, 12), 136u);
        QCOMPARE(u32At(r, 20), command == 0x679A ? 1u : 2u);
        QCOMPARE(textAt(r, 24, 64), QByteArray("10.1.2.3"));
        QCOMPARE(textAt(r, 88, 64), QByteArray("AA:BB:CC:DD:EE:FF"));
        QSignalSpy &spy = command == 0x679A ? vi : vo;
        QCOMPARE(spy.count(), 1);
        // Also reads the argument of the vo signal as a ViAttrNode. That works only while both
        // names stand for the same type; with two separate types value() would give a default
        // object and the comparisons would fail.
        const ViAttrNode attr = spy.at(0).at(0).value<ViAttrNode>();
        QCOMPARE(QString(attr.ip), expectedIp);
        QCOMPARE(QString(attr.mac), expectedMac);
        if (command == 0x679A) {
            QCOMPARE(attr.type, 1);
            QCOMPARE(attr.chn, 2);
            QCOMPARE(attr.width, 3840);
            QCOMPARE(attr.height, 2160);
            QCOMPARE(attr.rate, 30);
        } else {
            QCOMPARE(attr.type, 2);
            // infoOf() sets no output channel, so unlike the size and the rate, this value does
            // not come from the helper.
            QCOMPARE(attr.chn, 1);
            QCOMPARE(attr.width, 1280);
            QCOMPARE(attr.height, 720);
            QCOMPARE(attr.rate, 50);
        }
    }

    void broadcastQueriesGoToEveryNetworkThenTheExtraTarget()
    {
        DiscoveryEndpoints e = endpoints();
        // Two networks instead of one, so that their order in the list shows up in the order of
        // sending.
        e.broadcastList = [] { return QStringList{QStringLiteral("127.0.0.4"), QStringLiteral("127.0.0.5")}; };
        QUdpSocket sink; // every address of the port, in arrival order
        QVERIFY(sink.bind(QHostAddress::AnyIPv4, m_bport,
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        SearchThread t(e, kFast);
        t.getVoAttr(QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("10.1.2.3"), 1);
        QStringList destinations;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // QTRY evaluates this lambda repeatedly, so the destinations are collected in a
                // list outside it and each call adds what has arrived since. Size and command
                // filter out foreign datagrams. The exact comparison afterwards also fails if a
                // fourth destination turns up in the same pass.
                while (sink.hasPendingDatagrams()) {
                    const QNetworkDatagram d = sink.receiveDatagram();
                    if (d.data().size() == 156 && u32At(d.data(), 4) == 0x679C)
                        destinations << d.destinationAddress().toString();
                }
                return destinations.size() >= 3;
            }(),
            3000);
        QCOMPARE(destinations, (QStringList{"127.0.0.4", "127.0.0.5", "127.0.0.3"}));
    }

    void queryAnswersAfterTheSearchEnded()
    {
        QVERIFY(startFakes());
        SearchThread t(endpoints(), kFast);
        QSignalSpy finished(&t, SIGNAL(searchFinish()));
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        QSignalSpy userDef(&t, SIGNAL(siganleGetUserDefInfo(QString, QString, UserDefInfo)));
        QVERIFY(t.startSearch(3));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kHangGuardMs);
        // No search is running any more, so these answers show that the listening sockets are
        // still open and read after searchFinish.
        t.getUserDefInfo(kMacA, kGroup, 0);
        t.getUserDefInfo(kMacB, kBroadcastTarget, 1);
        QTRY_COMPARE_WITH_TIMEOUT(userDef.count(), 2, kHangGuardMs);
        QStringList names;
        for (const QList<QVariant> &args : userDef)
            names << QString(args.at(2).value<UserDefInfo>().name);
        // The two answers come by different sockets in no fixed order, so they are sorted before
        // comparing.
        names.sort();
        QCOMPARE(names, (QStringList{"Hall A", "Hall B"}));

        // A search answer that arrives now is not queued.
        m_b->sendRaw(m_b->buildReply(0x6598), kClient, m_bport);
        // Serves as a marker: this answer reaches the same socket after the search reply, so once
        // it has been signalled the reply before it has been read. Without it, a count of two
        // nodes could just mean that the reply had not been looked at yet.
        t.getUserDefInfo(kMacB, kBroadcastTarget, 1); // answered after it, on the same route
        QTRY_COMPARE_WITH_TIMEOUT(userDef.count(), 3, kHangGuardMs);
        QTest::qWait(50);
        QCOMPARE(nodes.count(), 2);
    }

    void reportsAndInputStates_data()
    {
        QTest::addColumn<int>("route");
        QTest::newRow("multicast socket") << 0;
        QTest::newRow("broadcast socket") << 1;
    }
    void reportsAndInputStates()
    {
        QFETCH(int, route);
        QVERIFY(startFakes());
        // With the automatic answers off, the only datagrams that reach the client are the two
        // sent by hand below. The search is started to open the listening sockets.
        m_a->setBinaryAnswering(false);
        m_b->setBinaryAnswering(false);
        SearchThread t(endpoints(), kFast);
        QSignalSpy venc(&t, SIGNAL(signalGetVencAttr(VencAttrNode)));
        QSignalSpy state(&t, SIGNAL(signalViStateResp(QString, QString, int, int)));
        QVERIFY(t.startSearch(3));

        FakeNode &node = route ? *m_b : *m_a;
        const quint16 port = route ? m_bport : m_mport;
        node.sendVencAttrReport(kClient, port, 7, 9);
        // Sets a payload address that differs from the fake's own, so the test can tell which of
        // the two ends up in the signal.
        node.setPayloadIp(QStringLiteral("10.9.8.7"));
        node.sendRaw(node.buildReply(0x7646), kClient, port);
        // The report was sent before the state datagram to the same socket, so waiting for the
        // state is enough and the report's count can be compared directly.
        QTRY_COMPARE_WITH_TIMEOUT(state.count(), 1, kHangGuardMs);
        QCOMPARE(venc.count(), 1);
        const VencAttrNode v = venc.at(0).at(0).value<VencAttrNode>();
        // An encoder report is expected with empty ip and mac, although its sender is known to be
        // the fake's address.
        QCOMPARE(QString(v.ip), QString());
        QCOMPARE(QString(v.mac), QString());
        QCOMPARE(v.tag, 7);
        QCOMPARE(v.param, 9);
        QCOMPARE(v.width, 1280);
        QCOMPARE(v.height, 720);
        QCOMPARE(v.fps, 25);
        const QList<QVariant> s = state.at(0);
        QCOMPARE(s.at(0).toString(), QStringLiteral("10.9.8.7")); // the payload's, not the sender's
        QCOMPARE(s.at(1).toString(), route ? kMacB : kMacA);
        QCOMPARE(s.at(2).toInt(), 3);
        QCOMPARE(s.at(3).toInt(), 1);
    }

    // Odd datagrams from a peer: empty, cut before the command, unknown, below their
    // minimum, cut mid-field, oversized. Only what the readers accept reaches a signal.
    void oddDatagramsAreReadSafely_data()
    {
        QTest::addColumn<int>("route");
        QTest::addColumn<int>("fourArgSignals");
        QTest::newRow("multicast socket") << 0 << 0;
        QTest::newRow("broadcast socket") << 1 << 1;
    }
    void oddDatagramsAreReadSafely()
    {
        QFETCH(int, route);
        QFETCH(int, fourArgSignals);
        SearchThread t(endpoints(), kFast);
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        QSignalSpy fourArg(&t, SIGNAL(signalGetNode(QString, QString, int, int)));
        QSignalSpy userDef(&t, SIGNAL(siganleGetUserDefInfo(QString, QString, UserDefInfo)));
        QSignalSpy vi(&t, SIGNAL(signalGetViAttr(ViAttrNode)));
        QSignalSpy vo(&t, SIGNAL(signalGetVoAttr(VoAttrNode)));
        QSignalSpy venc(&t, SIGNAL(signalGetVencAttr(VencAttrNode)));
        QSignalSpy state(&t, SIGNAL(signalViStateResp(QString, QString, int, int)));
        QVERIFY(t.startSearch(3));

        // Only the first 485 bytes matter to a search reply. The id bytes 0x39 and 0x30 make
        // 0x3039, so 12345, which is checked below to show that the surplus does no harm to the
        // fields.
        QByteArray huge = frame(0x6599, 65000);
        putText(huge, 34, "127.0.0.77");
        huge[483] = char(0x39);
        huge[484] = char(0x30);
        // 30 bytes leave ten after offset 20. They hold the nine characters of the address, but
        // the mac is cut off entirely, so the signal is expected with the address and an empty
        // mac.
        QByteArray cutUserDef = frame(0x5003, 30);
        putText(cutUserDef, 20, "127.0.0.2");
        // Sent last, so its vo signal shows that the earlier datagrams of the same peer have been
        // read. At 168 bytes it is also one byte longer than the frame of the same command that
        // must be refused.
        QByteArray sentinel = frame(0x679D, 168);
        putText(sentinel, 24, "127.0.0.99");
        // Four of these are expected to raise a signal: the 8-byte search reply, the huge one, the
        // cut user info and the sentinel. The command sits at offsets 4 to 7, so the 7-byte frame
        // ends before it is complete while the 8-byte one just holds it.
        const QList<QByteArray> datagrams{
            QByteArray(),
            QByteArray(3, '\x01'),
            frame(0x6599, 7),
            frame(0x1234, 20),
            frame(0x6598, 36), // a request, as the group echoes it
            frame(0x679B, 203),
            frame(0x679D, 167),
            frame(0x67BB, 59),
            frame(0x7701, 20),
            frame(0x6599, 8),
            huge,
            cutUserDef,
            sentinel,
        };
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
        // The oversized search reply from a second host: one search reply per host.
        QUdpSocket secondPeer;
        QVERIFY(secondPeer.bind(QHostAddress(QStringLiteral("127.0.0.10")), 0));
        const quint16 port = route ? m_bport : m_mport;
        for (const QByteArray &d : datagrams) {
            // Picks the second host by size; no other datagram in the list is 65,000 bytes long.
            // From the first host the huge reply would be dropped, because the 8-byte one has
            // already used up that host's single reply.
            QUdpSocket &from = d.size() == huge.size() ? secondPeer : peer;
            QCOMPARE(from.writeDatagram(d, QHostAddress(kClient), port), qint64(d.size()));
        }

        QTRY_COMPARE_WITH_TIMEOUT(vo.count(), 1, kHangGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(nodes.count(), 2, kHangGuardMs);
        QCOMPARE(QString(vo.at(0).at(0).value<VoAttrNode>().ip), QStringLiteral("127.0.0.99"));
        const QList<SearchNode> found = nodesOf(nodes);
        // The 8-byte reply has a command but no fields, and it is still passed on, as a node with
        // an empty address and id 0.
        QCOMPARE(QString(found.at(0).ip), QString());
        QCOMPARE(found.at(0).id, 0);
        QCOMPARE(QString(found.at(1).ip), QStringLiteral("127.0.0.77"));
        QCOMPARE(found.at(1).id, 12345);
        QCOMPARE(found.at(1).from_broadcast, route);
        // Only the huge reply can account for the four-argument signal, and only on the broadcast
        // route; the fieldless reply raises none.
        QCOMPARE(fourArg.count(), fourArgSignals);
        QCOMPARE(userDef.count(), 1);
        QCOMPARE(userDef.at(0).at(0).toString(), QStringLiteral("127.0.0.2"));
        QCOMPARE(userDef.at(0).at(1).toString(), QString());
        QCOMPARE(vi.count(), 0);
        QCOMPARE(venc.count(), 0);
        QCOMPARE(state.count(), 0);
    }

    // One host floods the search with replies naming other addresses: only its first
    // reply is passed on, and one line says the rest were dropped.
    void oneReplyPerSender_data()
    {
        QTest::addColumn<int>("route");
        QTest::newRow("multicast socket") << 0;
        QTest::newRow("broadcast socket") << 1;
    }
    void oneReplyPerSender()
    {
        QFETCH(int, route);
        LogCapture log;
        SearchThread t(endpoints(), kFlood);
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        QSignalSpy finished(&t, SIGNAL(searchFinish()));
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
        QVERIFY(t.startSearch(3));
        const quint16 port = route ? m_bport : m_mport;
        for (int i = 0; i < 2000; ++i) {
            const QByteArray reply = decoderReply(QStringLiteral("10.9.%1.%2").arg(i / 250).arg(1 + i % 250), i + 1);
            QCOMPARE(peer.writeDatagram(reply, QHostAddress(kClient), port), qint64(reply.size()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 15000);
        // The result does not depend on how many of the 2,000 replies the receive buffer holds,
        // since the first one is kept and a handful more is enough to trigger the log line.
        QCOMPARE(nodes.count(), 1);
        QCOMPARE(QString(nodesOf(nodes).at(0).ip), QStringLiteral("10.9.0.1"));
        QCOMPARE(log.count("further search replies from"), 1);
        QVERIFY(log.contains("SearchThread: further search replies from 127.0.0.9 are dropped"));

        // The next search starts afresh: the host is heard again, once.
        nodes.clear();
        finished.clear();
        QVERIFY(t.startSearch(3));
        for (int i = 0; i < 3; ++i) {
            const QByteArray reply = decoderReply(QStringLiteral("10.8.0.%1").arg(i + 1), i + 1);
            QCOMPARE(peer.writeDatagram(reply, QHostAddress(kClient), port), qint64(reply.size()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 15000);
        QCOMPARE(nodes.count(), 1);
        // One line from the first search and one from this one: the notice is logged once per
        // search and host, not once per dropped reply.
        QCOMPARE(log.count("further search replies from"), 2);
    }

    // Every node that answers one search is passed on, in the order they came, up to as
    // many as the reply's 16-bit node id can name; one line says when more hosts answered.
    // The hosts answer a slice at a time, each slice waiting until the one before was
    // passed on, so that a small receive buffer of this machine loses none of them.
    void everyAnsweringNodeIsTaken_data()
    {
        QTest::addColumn<int>("senders");
        QTest::addColumn<int>("taken");
        QTest::newRow("4,096 hosts") << 4096 << 4096;
        // Ids of 16 bits can name 65,536 nodes, so with 65,537 hosts exactly one must be refused,
        // and that one raises the log line checked below.
        QTest::newRow("one host past the id space") << 65537 << 65536;
    }
    void everyAnsweringNodeIsTaken()
    {
        QFETCH(int, senders);
        QFETCH(int, taken);
        // Host n on 127.(1 + n / 62500).x.y, none on another test's addresses.
        const auto hostAt = [](int n) {
            return QStringLiteral("127.%1.%2.%3").arg(1 + n / 62500).arg(n / 250 % 250).arg(1 + n % 250);
        };
        LogCapture log;
        // The search ends 2 s after the last answer: a slice held up that long by a loaded
        // machine would end it early.
        SearchThread t(endpoints(), SearchTiming{10, 200});
        // The sending thread needs a count it may read while the search is emitting. A QSignalSpy
        // is not made for reading from another thread, so a direct connection keeps this atomic
        // counter beside it.
        std::atomic<int> passed{0};
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        connect(&t, QOverload<SearchNode>::of(&NodeDiscoveryThread::signalGetNode), &t, [&passed] { ++passed; },
                Qt::DirectConnection);
        QSignalSpy finished(&t, SIGNAL(searchFinish()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(t.startSearch(3));

        constexpr int kSlice = 128;
        std::atomic<int> sendFailures{0};
        std::atomic<qint64> lastPassedMs{-1};
        const quint16 port = m_bport;
        std::thread hosts([&] {
            QElapsedTimer guard;
            guard.start();
            for (int n = 0; n < senders; ++n) {
                // The mask keeps the id within two bytes: host 65535 gets id 0 and host 65536 gets
                // id 1 again. The hosts are told apart by address, not by id.
                const QByteArray reply = decoderReply(hostAt(n), (n + 1) & 0xFFFF);
                if (!sendFrom(hostAt(n), reply, kClient, port))
                    ++sendFailures;
                if ((n + 1) % kSlice == 0 || n + 1 == senders) {
                    // Capped at taken, because the host past the limit is never passed on. Without
                    // the cap the last slice would wait for a 65,537th node until the guard runs
                    // out.
                    const int wanted = qMin(n + 1, taken);
                    // The time limit ends the waiting if a reply is lost, so the thread can always
                    // be joined and the failure shows up in the counts.
                    while (passed < wanted && guard.elapsed() < kHangGuardMs)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    // Records only the first time the full number is reached. With 65,537 hosts
                    // that is the slice ending at 65,536, and the slice of the one extra host must
                    // not overwrite it.
                    if (passed == taken && lastPassedMs < 0)
                        lastPassedMs = clock.elapsed();
                }
            }
        });
        // A failing QTRY returns from the function at once, and destroying a std::thread that has
        // not been joined terminates the program. The guard joins on that path. On the normal one
        // it is dismissed first, since a second join would throw.
        auto joinHosts = qScopeGuard([&] { hosts.join(); });
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 4 * kHangGuardMs);
        joinHosts.dismiss();
        hosts.join();
        // Checked here and not in the sending thread, because a Qt Test macro there would only
        // return from the lambda and would not end the test.
        QCOMPARE(sendFailures.load(), 0);
        qInfo("%d hosts: %d passed on %lld ms after the search began; the search ended after %lld ms", senders,
              passed.load(), lastPassedMs.load(), clock.elapsed());
        QCOMPARE(nodes.count(), taken);
        QCOMPARE(log.count("nodes answered this search; further replies are dropped"), senders > taken ? 1 : 0);
        const QList<SearchNode> found = nodesOf(nodes);
        for (int n = 0; n < taken; ++n)
            QCOMPARE(QString(found.at(n).ip), hostAt(n));
    }

    // Answers that came while the GUI thread was busy for many times the search's end
    // window are still taken: they waited unread, they were not late.
    void answersWaitingForABusyGuiThreadAreTaken()
    {
        std::vector<std::unique_ptr<QUdpSocket>> peers;
        for (int n = 0; n < 3; ++n) {
            peers.push_back(std::make_unique<QUdpSocket>());
            QVERIFY(peers.back()->bind(QHostAddress(floodSender(n)), 0));
        }
        SearchThread t(endpoints(), kFast);
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        QSignalSpy finished(&t, SIGNAL(searchFinish()));
        QVERIFY(t.startSearch(3));
        for (int n = 0; n < 3; ++n) {
            const QByteArray reply = decoderReply(floodSender(n), n + 1);
            // The middle host answers on the multicast port and the other two on the broadcast
            // port, so both sockets have something waiting unread.
            QCOMPARE(peers[size_t(n)]->writeDatagram(reply, QHostAddress(kClient), n == 1 ? m_mport : m_bport),
                     qint64(reply.size()));
        }
        // Five times 10 ms times 20, so one second against a window of 200 ms. msleep() blocks the
        // thread without running the event loop; qWait() would let the answers be read and defeat
        // the test.
        QThread::msleep(5 * kFast.waitMs * kFast.emptyWaitsToEnd);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 15000);
        QCOMPARE(nodes.count(), 3);
    }

    void listenPortTaken_data()
    {
        QTest::addColumn<bool>("broadcastPort");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<int>("answeringRoute");
        // A taken broadcast port is expected to log two lines and a taken multicast port one. The
        // route that answers is the one whose port is still free.
        QTest::newRow("broadcast port") << true
                                        << QStringList{"search broadcast bind error", "listen broadcast error"} << 0;
        QTest::newRow("multicast port") << false << QStringList{"search multicast bind error"} << 1;
    }
    void listenPortTaken()
    {
        QFETCH(bool, broadcastPort);
        QFETCH(QStringList, logged);
        QFETCH(int, answeringRoute);
        QVERIFY(startFakes());
        QUdpSocket blocker;
        // Comes after startFakes(), which may still change the ports, and before the search opens
        // its sockets. The exclusive bind makes the thread's own bind fail even if it asks to
        // share the address. The fakes use other addresses and are not affected.
        QVERIFY(blocker.bind(QHostAddress(kClient), broadcastPort ? m_bport : m_mport,
                             QAbstractSocket::DontShareAddress));
        LogCapture log;
        SearchThread t(endpoints(), kFast);
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        QSignalSpy finished(&t, SIGNAL(searchFinish()));
        QVERIFY(t.startSearch(3));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kHangGuardMs);
        for (const QString &line : logged)
            QCOMPARE(log.count(line), 1);
        QCOMPARE(log.count("joinMulticastGroup error"), 0); // a unicast group counts as joined
        QCOMPARE(nodes.count(), 1);
        QCOMPARE(nodesOf(nodes).at(0).from_broadcast, answeringRoute);

        // The queries still go out; the blocked route's answers are not read.
        t.getUserDefInfo(kMacA, kGroup, 0);
        t.getUserDefInfo(kMacB, kBroadcastTarget, 1);
        // The second request is the query; the first came from the search. A taken listening port
        // therefore stops neither of them from being sent on that route.
        QVERIFY(m_a->waitBinaryRequests(2));
        QVERIFY(m_b->waitBinaryRequests(2));
        // Still one line after the queries, so they do not report the failed bind again.
        QCOMPARE(log.count(broadcastPort ? "search broadcast bind error" : "search multicast bind error"), 1);
    }

    void groupFollowsMcastVersionAtConstruction()
    {
        TestEnv env;
        QVERIFY(env.isValid());
        FreshDb db;
        // Deletes the row before inserting it, so that only one value exists for the key, and then
        // makes UIData read the table again; a write to the database alone would not change
        // getMcastVersion().
        const auto setVersion = [&](const char *value) {
            db.mainExec("DELETE FROM dp_sys_config WHERE \"key\" = 'mcast_version'");
            db.mainExec(QString("INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('sys_setting', "
                                "'mcast_version', '%1')")
                            .arg(value));
            UIData::instance()->reloadSettings();
        };
        setVersion("0");
        // Declared after env and db, so it runs before they are destroyed and the database is
        // still there to write to, also when a comparison fails halfway.
        auto restore = qScopeGuard([&] { setVersion("0"); });
        QCOMPARE(UIData::instance()->getMcastVersion(), 0);

        SearchThread before;
        setVersion("1");
        QCOMPARE(UIData::instance()->getMcastVersion(), 1);
        SearchThread after;
        QCOMPARE(before.endpoints().groupAddress, QStringLiteral("239.1.0.0"));
        QCOMPARE(after.endpoints().groupAddress, QStringLiteral("224.0.1.0"));
        // The setting goes back to 0 while both threads exist. Each keeps the group it was built
        // with, so a changed version only takes effect in a thread made afterwards.
        setVersion("0");
        QCOMPARE(before.endpoints().groupAddress, QStringLiteral("239.1.0.0"));
        QCOMPARE(after.endpoints().groupAddress, QStringLiteral("224.0.1.0"));

        // The rest of the system's endpoints.
        GlobalData::instance()->setInterfaceProvider(
            fakeCardProvider({fakeCard("eth0", "127.0.0.5", "127.255.255.255"),
                              fakeCard("eth1", "127.1.0.5", "127.1.255.255")}));
        // The fake cards were installed after this thread was built, yet its two lists name them.
        // Unlike the group, these are looked up when called and not fixed at construction.
        const DiscoveryEndpoints e = after.endpoints();
        QCOMPARE(e.groupPort, quint16(8803));
        QCOMPARE(e.multicastListenPort, quint16(8803));
        QCOMPARE(e.broadcastPort, quint16(8805));
        QCOMPARE(e.broadcastListenPort, quint16(8805));
        QCOMPARE(e.unicastPort, quint16(7000));
        QCOMPARE(e.searchTarget, QStringLiteral("255.255.255.255"));
        QCOMPARE(e.queryExtraTarget, QStringLiteral("255.255.255.255"));
        QCOMPARE(e.listenAddress, QHostAddress(QHostAddress::AnyIPv4));
        QCOMPARE(e.localIps(), (QStringList{"127.0.0.5", "127.1.0.5"}));
        QCOMPARE(e.broadcastList(), (QStringList{"127.255.255.255", "127.1.255.255"}));
    }

    void multicastCardFollowsTheSelector_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QByteArray>("printed");
        const QByteArray e6 = "humanReadableName:Card 1 \nhardwareAddress:02:00:00:00:00:0Aname:lo\nipv4 :127.0.0.6\n";
        const QByteArray e5 = "humanReadableName:Card 1 \nhardwareAddress:02:00:00:00:00:0Aname:lo\nipv4 :127.0.0.5\n";
        const QByteArray e7 =
            "humanReadableName:Card 2 \nhardwareAddress:02:00:00:00:00:0Bname:card2\nipv4 :127.0.0.7\n";
        QTest::newRow("first card") << "127.0.0.5"
                                    << e6 + e5
                                           + "Search thread udp server bind network device is: Card 1 ,ip: 127.0.0.5 \n";
        QTest::newRow("second card") << "127.0.0.7"
                                     << e6 + e5 + e7
                                            + "Search thread udp server bind network device is: Card 2 ,ip: 127.0.0.7 \n";
        QTest::newRow("nothing selected") << "" << e6 + e5 + e7;
        QTest::newRow("skipped entry selected") << "127.0.0.9" << e6 + e5 + e7;
    }
    void multicastCardFollowsTheSelector()
    {
        QFETCH(QString, selected);
        QFETCH(QByteArray, printed);
        NetInterfaceInfo card1 = fakeCard("Card 1", "127.0.0.1", "127.255.255.255");
        card1.name = "lo";
        card1.hardwareAddress = "02:00:00:00:00:0A";
        card1.addresses.append({QHostAddress("127.0.0.9"), QHostAddress()});            // no broadcast
        card1.addresses.append({QHostAddress(), QHostAddress("127.255.255.255")});     // no address
        card1.addresses.append({QHostAddress("fe80::1"), QHostAddress("fe80::ffff")}); // not IPv4
        card1.addresses.append({QHostAddress("127.0.0.6"), QHostAddress("127.255.255.255")});
        card1.addresses.append({QHostAddress("127.0.0.5"), QHostAddress("127.255.255.255")});
        NetInterfaceInfo card2 = fakeCard("Card 2", "127.0.0.7", "127.255.255.255", false);
        card2.name = "card2";
        card2.hardwareAddress = "02:00:00:00:00:0B";
        GlobalData::instance()->setInterfaceProvider(fakeCardProvider({card1, card2}));
        // The provider and the selected address must both be in place before the first query,
        // because opening the socket is what reads them.
        setSelectedNicIp(selected);

        LogCapture log; // keeps log lines off the captured output
        SearchThread t(endpoints(), kFast);
        QByteArray out;
        {
            StdoutCapture capture;
            t.getViAttr(kMacA, kGroup, 0); // opens the multicast socket
            out = capture.text();
        }
        QCOMPARE(out, printed);
        // The walk runs once, when the socket opens.
        StdoutCapture again;
        // Uses the same route as the query before, so the socket is already open and nothing may
        // be printed.
        t.getVoAttr(kMacA, kGroup, 0);
        QCOMPARE(again.text(), QByteArray());
    }

    void receiversGetTheSignalsQueued()
    {
        QVERIFY(startFakes());
        DiscoveryReceiver receiver;
        SearchThread t(endpoints(), kFast);
        // A string connection is only resolved at run time, so its result is checked. Queued
        // delivery copies the SearchNode into an event and needs the type registered, which
        // initTestCase() has done.
        QVERIFY(connect(&t, SIGNAL(signalGetNode(SearchNode)), &receiver, SLOT(onSearchReturn(SearchNode)),
                        Qt::QueuedConnection));
        QVERIFY(connect(&t, SIGNAL(siganleGetUserDefInfo(QString, QString, UserDefInfo)), &receiver,
                        SLOT(onGetUserInfo(QString, QString, UserDefInfo)), Qt::QueuedConnection));
        QVERIFY(t.startSearch(3));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.nodes.size(), 2, kHangGuardMs);
        // Each node asked by the route it answered on.
        for (const SearchNode &n : receiver.nodes)
            t.getUserDefInfo(QString(n.mac), QString(n.ip), n.from_broadcast);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.userInfo.size(), 2, kHangGuardMs);
        // Sorted because the answers of the two routes may arrive in either order.
        QStringList info = receiver.userInfo;
        info.sort();
        QCOMPARE(info, (QStringList{"127.0.0.2|02:00:00:00:00:0A|Hall A", "127.0.0.3|02:00:00:00:00:0B|Hall B"}));
        // The receiver lives on the test thread, so queued calls have to run there, for the search
        // answers as well as for the query answers.
        for (QThread *thread : receiver.threads)
            QCOMPARE(thread, QThread::currentThread());
    }

    // The system's own group and ports, joined and broadcast for real, inside this
    // process's private loopback-only namespace.
    void realMulticastAndBroadcastInsideTheNamespace()
    {
        // Without the namespace the test would use the real group, ports and broadcast address of
        // the machine, so it is skipped. The loop below then checks the interfaces themselves as
        // well.
        if (!qEnvironmentVariableIsSet("VELSTRO_TEST_IN_NETNS"))
            QSKIP(LoopbackNamespace::skipReason());
        for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces())
            if (!nic.flags().testFlag(QNetworkInterface::IsLoopBack))
                QSKIP("the namespace holds more than loopback");
        for (const QStringList &args : {QStringList{"link", "set", "lo", "multicast", "on"},
                                        QStringList{"route", "replace", "224.0.0.0/4", "dev", "lo"}}) {
            QProcess ip;
            ip.start("ip", args);
            QVERIFY(ip.waitForFinished(kHangGuardMs));
            QCOMPARE(ip.exitCode(), 0);
        }
        NetInterfaceInfo lo = fakeCard("lo", "127.0.0.5", "127.255.255.255");
        lo.name = "lo";
        GlobalData::instance()->setInterfaceProvider(fakeCardProvider({lo}));
        // Matches the address of the fake card, so the thread has a selected card to use for its
        // multicast socket.
        setSelectedNicIp("127.0.0.5");

        // The nodes' side: one socket on the group, one on the broadcast address.
        QUdpSocket group;
        QVERIFY(group.bind(QHostAddress("239.1.0.0"), 8803, QAbstractSocket::ShareAddress));
        QVERIFY(group.joinMulticastGroup(QHostAddress("239.1.0.0"), QNetworkInterface::interfaceFromName("lo")));
        QUdpSocket broadcast;
        QVERIFY(broadcast.bind(QHostAddress(QHostAddress::Broadcast), 8805, QAbstractSocket::ShareAddress));

        DiscoveryEndpoints e = DiscoveryEndpoints::standard();
        // The group is written out by hand in the bind and join above. This check stops the test
        // early if the standard endpoints name another group, instead of letting it wait for a
        // request that cannot arrive.
        QCOMPARE(e.groupAddress, QStringLiteral("239.1.0.0"));
        LogCapture log;
        SearchThread t(e, kFast);
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        QVERIFY(t.startSearch(3));
        QCOMPARE(log.count("joinMulticastGroup error"), 0);
        QCOMPARE(log.count("SearchThread multicast send success"), 1);
        QCOMPARE(log.count("SearchThread broadcast send success"), 1);

        // Waits until both requests are there, since the two sockets are read right afterwards and
        // an empty one would give an invalid datagram.
        QTRY_VERIFY_WITH_TIMEOUT(group.hasPendingDatagrams() && broadcast.hasPendingDatagrams(), kHangGuardMs);
        const QNetworkDatagram viaGroup = group.receiveDatagram();
        const QNetworkDatagram viaBroadcast = broadcast.receiveDatagram();
        QCOMPARE(viaGroup.data().size(), 36);
        QCOMPARE(viaBroadcast.data().size(), 36);
        QCOMPARE(viaGroup.senderPort(), 8803);
        QCOMPARE(viaBroadcast.senderAddress().toString(), QStringLiteral("127.0.0.5"));

        // Two nodes, one per route: a host's second reply in a search would be dropped.
        FakeNode node(kGroup, infoOf(kMacA, 2, 48, 7, "Hall A"));
        FakeNode other(kBroadcastTarget, infoOf(kMacB, 2, 48, 8, "Hall B"));
        node.sendRaw(node.buildReply(0x6598), kClient, 8803);
        other.sendRaw(other.buildReply(0x6598), kClient, 8805);
        QTRY_COMPARE_WITH_TIMEOUT(nodes.count(), 2, kHangGuardMs);
        const QList<SearchNode> found = nodesOf(nodes);
        // The flags are 0 and 1, so a sum of one means one answer per route, in whichever order
        // they came.
        QCOMPARE(found.at(0).from_broadcast + found.at(1).from_broadcast, 1);
        t.stopSearch();
    }
};

// The moc include after this line is needed because the classes with Q_OBJECT are defined in this
// source file and not in a header.
VELSTRO_ISOLATED_TEST_MAIN(TestSearchThread, QCoreApplication)
#include "tst_searchthread.moc"
