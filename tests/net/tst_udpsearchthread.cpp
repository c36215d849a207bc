// UdpSearchThread: the search and the queries to one node's own port 7000, from a
// socket bound to the selected card, with the answers handed on at once.
#include "app/metatypes.h"
#include "core/globaldata.h"
#include "core/selectednic.h"
#include "net/udpsearchthread.h"

#include "dbtestutil.h"
#include "fakecards.h"
#include "fakenode.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "stdoutcapture.h"
#include "wirebytes.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using namespace WireBytes;

const int kBlock = FakeNodeBlock::Discovery;
const QString kSelected = FakeNode::address(kBlock, 1);
const QString kNodeMac = QStringLiteral("02:00:00:00:21:02");

} // namespace

// Stands for the node info pages: a slot with the signature their queued connection names.
class InfoReceiver : public QObject
{
    Q_OBJECT
public:
    // One "ip|mac|name" string per call, so the list's size counts the deliveries and a single
    // comparison checks all three arguments.
    QStringList userInfo;

public slots:
    // The parameter types must match the text in the SLOT() macro below, because a string
    // connection is resolved by name only at run time. The name bytes are decoded as UTF-8.
    void onGetUserInfo(QString ip, QString mac, UserDefInfo info)
    {
        userInfo.append(ip + '|' + mac + '|' + QString::fromUtf8(info.name));
    }
    // The empty body is enough: the test only needs the connection to this signature to succeed.
    void onSearchReturn(SearchNode) {}
};

// Each test builds its own UdpSearchThread and never starts it, so requests and answers are
// handled in the test's own thread while the QTRY and wait calls run the event loop. The fake node
// is shared and records each request it gets, and signal spies count what comes back. A test that
// expects silence sends something that is answered afterwards and waits for that, instead of
// sleeping.
class TestUdpSearchThread : public QObject
{
    Q_OBJECT
private:
    // Lives from initTestCase() to cleanupTestCase(), so its list of requests grows across tests.
    // A test therefore notes the size before sending and indexes from there.
    std::unique_ptr<FakeNode> m_node;
    std::unique_ptr<FreshDb> m_db; // for the settings the system's endpoints read

    // The client's own port, as the node saw it on the last request.
    quint16 clientPort() const { return m_node->binaryRequests().last().port; }

private slots:
    // If a check fails in here, Qt Test runs none of the test functions, so they may rely on the
    // node listening and the cards being in place.
    void initTestCase()
    {
        // Must come before the first spy or queued connection, since both look up the signals'
        // argument types by name.
        registerMetaTypes();
        m_db.reset(new FreshDb);
        // The card whose address is selected. Its readable name, interface name and hardware
        // address are the values the card walk test expects to see printed.
        NetInterfaceInfo card = fakeCard("Card 21", kSelected, FakeNode::address(kBlock, 255));
        card.name = "lo";
        card.hardwareAddress = "02:00:00:00:21:01";
        // Listed after the selected card, so that its absence from the printed text shows the walk
        // stopped in time.
        NetInterfaceInfo after = fakeCard("Card 22", FakeNode::address(kBlock, 9), FakeNode::address(kBlock, 255));
        GlobalData::instance()->setInterfaceProvider(fakeCardProvider({card, after}));
        FakeNodeInfo info;
        info.mac = kNodeMac;
        info.devType = 3;
        info.devModel = 55;
        info.id = 77;
        info.userName = "Lobby";
        // Input, output and main stream get three different sizes, so an answer filled from the
        // wrong group fails its comparison.
        info.viWidth = 3840;
        info.viHeight = 2160;
        info.voWidth = 1280;
        info.voHeight = 1024;
        info.voRate = 75;
        info.mainWidth = 1920;
        info.mainHeight = 1080;
        info.mainFps = 50;
        m_node.reset(new FakeNode(FakeNode::address(kBlock, 2), info));
        QVERIFY(m_node->listenBinary(7000));
    }
    void cleanupTestCase()
    {
        m_node.reset();
        GlobalData::instance()->setInterfaceProvider({});
        m_db.reset();
    }
    // Runs before each data row as well as each plain test. The selected address, the length of
    // the search answer and the payload address are shared state that some tests change, so
    // restoring them here keeps a row independent of what ran before it, even if that failed.
    void init()
    {
        setSelectedNicIp(kSelected);
        m_node->setReplyLength(0x6599, -1);
        m_node->setPayloadIp(QString());
    }
    void cleanup()
    {
        setSelectedNicIp(QString());
    }

    // The size is that of the whole datagram, including the 20 bytes that come before the
    // length-counted part.
    void requestsGoToTheNodesOwnPort_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<quint32>("command");
        QTest::addColumn<int>("size");
        QTest::newRow("search") << "search" << 0x6598u << 36;
        QTest::newRow("user-defined information") << "userdef" << 0x5002u << 76;
        QTest::newRow("video input attributes") << "vi" << 0x679Au << 156;
        QTest::newRow("video output attributes") << "vo" << 0x679Cu << 156;
    }
    void requestsGoToTheNodesOwnPort()
    {
        QFETCH(QString, request);
        QFETCH(quint32, command);
        QFETCH(int, size);
        UdpSearchThread t;
        // The string form picks one of the two signalGetNode overloads by its argument list, so
        // each overload gets its own spy.
        QSignalSpy fourArg(&t, SIGNAL(signalGetNode(QString, QString, int, int)));
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        QSignalSpy finished(&t, SIGNAL(searchFinish()));
        QSignalSpy userDef(&t, SIGNAL(siganleGetUserDefInfo(QString, QString, UserDefInfo)));
        QSignalSpy vi(&t, SIGNAL(signalGetViAttr(ViAttrNode)));
        QSignalSpy vo(&t, SIGNAL(signalGetVoAttr(VoAttrNode)));
        const int before = m_node->binaryRequests().size();
        const QString ip = m_node->ip();
        // Serves as a tracer: the request must carry the wildcard text and the signal the node's
        // own mac, so this value turning up in either place would fail a comparison.
        const QString otherMac = QStringLiteral("AA:BB:CC:DD:EE:FF"); // not used
        if (request == "search")
            t.search(ip);
        else if (request == "userdef")
            t.getUserDefInfo(otherMac, ip);
        else if (request == "vi")
            t.getViAttr(otherMac, ip);
        else
            t.getVoAttr(otherMac, ip);

        QVERIFY(m_node->waitBinaryRequests(before + 1));
        // A sum of 1 says that one of the four answer signals came, and the branches below then
        // read the spy that belongs to the command. Reading at(0) is valid only after this wait.
        QTRY_COMPARE_WITH_TIMEOUT(fourArg.count() + userDef.count() + vi.count() + vo.count(), 1, kHangGuardMs);
        const FakeDatagram got = m_node->binaryRequests().at(before);
        // The source address shows that the socket was bound to the selected card and not left to
        // the system's choice.
        QCOMPARE(got.source, kSelected);
        const QByteArray &r = got.bytes;
        QCOMPARE(r.size(), size);
        QCOMPARE(u32At(r, 4), command);
        // The field at offset 12 counts only what follows the first 20 bytes: 16 for the 36-byte
        // search, 56 for the 76-byte request and 136 for the 156-byte ones.
        QCOMPARE(u32At(r, 12), quint32(size - 20));
        if (command == 0x5002) {
            // The address field takes bytes 20 to 39 and the mac field bytes 40 to 75, which
            // together fill the 76 bytes. Both hold wildcards although a real address was passed
            // in, so the destination alone decides which node answers.
            QCOMPARE(textAt(r, 20, 20), QByteArray("255.255.255.255"));
            QCOMPARE(textAt(r, 40, 36), QByteArray("FF:FF:FF:FF:FF:FF"));
            QCOMPARE(userDef.at(0).at(0).toString(), ip);
            QCOMPARE(userDef.at(0).at(1).toString(), kNodeMac);
            QCOMPARE(QString(userDef.at(0).at(2).value<UserDefInfo>().name), QStringLiteral("Lobby"));
        } else if (command == 0x679A || command == 0x679C) {
            // Both attribute requests share one layout, and besides the command this value tells
            // them apart: 1 for input, 2 for output. The two 64-byte texts then start at 24 and
            // 88.
            QCOMPARE(u32At(r, 20), command == 0x679A ? 1u : 2u);
            QCOMPARE(textAt(r, 24, 64), QByteArray("255.255.255.255"));
            QCOMPARE(textAt(r, 88, 64), QByteArray("FF:FF:FF:FF:FF:FF"));
            // The output signal's VoAttrNode is read as a ViAttrNode too. That works only while a
            // value of the one can be taken as the other; otherwise value() gives a default object
            // and the sizes below do not match.
            const ViAttrNode attr = (command == 0x679A ? vi : vo).at(0).at(0).value<ViAttrNode>();
            QCOMPARE(QString(attr.ip), ip);
            QCOMPARE(attr.width, command == 0x679A ? 3840 : 1280);
            QCOMPARE(attr.height, command == 0x679A ? 2160 : 1024);
        } else {
            QCOMPARE(u32At(r, 28), 3u);
            QCOMPARE(fourArg.at(0).at(0).toString(), ip);
            QCOMPARE(fourArg.at(0).at(1).toString(), kNodeMac);
            QCOMPARE(fourArg.at(0).at(2).toInt(), 3);
            QCOMPARE(fourArg.at(0).at(3).toInt(), 55);
        }
        // Its thread never runs: the collecting loop's signals never come.
        QCOMPARE(nodes.count(), 0);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!t.isRunning());
    }

    // The limit lies between 484 and 485 bytes, so these two rows catch an off-by-one in either
    // direction.
    void shortSearchAnswersAreDropped_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        QTest::newRow("480 bytes") << 480 << 0;
        QTest::newRow("484 bytes") << 484 << 0;
        QTest::newRow("485 bytes") << 485 << 1;
        QTest::newRow("600 bytes") << 600 << 1;
    }
    void shortSearchAnswersAreDropped()
    {
        QFETCH(int, length);
        QFETCH(int, expected);
        m_node->setReplyLength(0x6599, length);
        UdpSearchThread t;
        QSignalSpy fourArg(&t, SIGNAL(signalGetNode(QString, QString, int, int)));
        QSignalSpy nodes(&t, SIGNAL(signalGetNode(SearchNode)));
        QSignalSpy vo(&t, SIGNAL(signalGetVoAttr(VoAttrNode)));
        t.search(m_node->ip());
        t.getVoAttr(QString(), m_node->ip()); // answered after the search answer
        // By the time this signal comes, the earlier search answer has been read too. A count of 0
        // below therefore means dropped, not merely late.
        QTRY_COMPARE_WITH_TIMEOUT(vo.count(), 1, kHangGuardMs);
        QCOMPARE(fourArg.count(), expected);
        // Even an accepted answer goes out only through the four-argument overload.
        QCOMPARE(nodes.count(), 0);
    }

    void reportsAndStatesByTheSender()
    {
        UdpSearchThread t;
        QSignalSpy venc(&t, SIGNAL(signalGetVencAttr(VencAttrNode)));
        QSignalSpy state(&t, SIGNAL(signalViStateResp(QString, QString, int, int)));
        QSignalSpy fourArg(&t, SIGNAL(signalGetNode(QString, QString, int, int)));
        const int before = m_node->binaryRequests().size();
        // The search makes the socket send, which is how the node learns the port for the
        // unrequested datagrams below. clientPort() reads the last recorded request, so the wait
        // for it has to come first.
        t.search(m_node->ip());
        QVERIFY(m_node->waitBinaryRequests(before + 1));
        QTRY_COMPARE_WITH_TIMEOUT(fourArg.count(), 1, kHangGuardMs);

        m_node->sendVencAttrReport(kSelected, clientPort(), 4, 5);
        // Set after the first report and before buildReply(), so the state reply's payload address
        // differs from its sender and shows which of the two is reported.
        m_node->setPayloadIp(QStringLiteral("10.9.8.7"));
        m_node->sendRaw(m_node->buildReply(0x7646), kSelected, clientPort());
        // The state reply was sent second, so its arrival means the report before it has been
        // handled and can be checked without a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(state.count(), 1, kHangGuardMs);
        QCOMPARE(venc.count(), 1);
        const VencAttrNode v = venc.at(0).at(0).value<VencAttrNode>();
        QCOMPARE(QString(v.ip), m_node->ip()); // the sender's address
        // The search answer did bring the node's mac, yet it is not filled in here from that
        // earlier answer.
        QCOMPARE(QString(v.mac), QString());
        QCOMPARE(v.tag, 4);
        QCOMPARE(v.param, 5);
        QCOMPARE(v.width, 1920);
        QCOMPARE(v.height, 1080);
        QCOMPARE(v.fps, 50);
        QCOMPARE(state.at(0).at(0).toString(), QStringLiteral("10.9.8.7")); // the payload's
        QCOMPARE(state.at(0).at(1).toString(), kNodeMac);
    }

    // One row has no address to bind to, the other a documentation address that the host does not
    // own.
    void failedBindStillSends_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::newRow("no card selected") << "";
        QTest::newRow("address of no card here") << "203.0.113.7";
    }
    void failedBindStillSends()
    {
        QFETCH(QString, selected);
        setSelectedNicIp(selected);
        LogCapture log;
        UdpSearchThread t;
        QSignalSpy fourArg(&t, SIGNAL(signalGetNode(QString, QString, int, int)));
        t.search(m_node->ip());
        // The answer arriving shows that the request left and that the node could reply to the
        // port it came from, despite the failed bind.
        QTRY_COMPARE_WITH_TIMEOUT(fourArg.count(), 1, kHangGuardMs);
        QCOMPARE(log.count("search bind error"), 1);
        QCOMPARE(log.count("UdpSearchThread send error"), 0);
        t.search(m_node->ip()); // the socket is made once
        QTRY_COMPARE_WITH_TIMEOUT(fourArg.count(), 2, kHangGuardMs);
        // The count stays at 1 after a second search, so the failed bind is not tried again for
        // each request.
        QCOMPARE(log.count("search bind error"), 1);
    }

    void textThatIsNoAddressSendsNothing()
    {
        // The null address such a text gives would mean this very host.
        QUdpSocket here;
        QVERIFY(here.bind(QHostAddress::LocalHost, 7000));
        LogCapture log;
        UdpSearchThread t;
        t.search(QStringLiteral("not an address"));
        t.getViAttr(QString(), QString());
        // One error for each of the two calls, the empty text included.
        QCOMPARE(log.count("UdpSearchThread send error"), 2);
        t.search(QStringLiteral("127.0.0.1")); // the same socket does reach this host
        QTRY_VERIFY_WITH_TIMEOUT(here.hasPendingDatagrams(), kHangGuardMs);
        // A search wrongly sent for the bad text would also be 36 bytes long, so the size alone
        // proves little. It is the empty queue after this one datagram that shows neither bad call
        // reached the host.
        QCOMPARE(here.receiveDatagram().data().size(), 36);
        QVERIFY(!here.hasPendingDatagrams());
    }

    void cardWalkPrintsEveryEntryUpToTheSelectedOne()
    {
        LogCapture log;
        UdpSearchThread t;
        QByteArray out;
        {
            StdoutCapture capture;
            t.search(m_node->ip());
            // The text is taken while the capture is alive, and the comparison runs after its
            // scope has ended.
            out = capture.text();
        }
        // Compared byte for byte: there is no separator between the hardware address and "name:",
        // and nothing of Card 22 may follow.
        QCOMPARE(out, QByteArray("humanReadableName:Card 21 \nhardwareAddress:02:00:00:00:21:01name:lo\n"
                                 "ipv4 :127.0.21.1\n"));
    }

    // Odd datagrams from the node: empty, cut before the command, unknown, below their
    // minimum, oversized. Only what the readers accept reaches a signal.
    void oddDatagramsAreReadSafely()
    {
        UdpSearchThread t;
        QSignalSpy fourArg(&t, SIGNAL(signalGetNode(QString, QString, int, int)));
        QSignalSpy userDef(&t, SIGNAL(siganleGetUserDefInfo(QString, QString, UserDefInfo)));
        QSignalSpy vi(&t, SIGNAL(signalGetViAttr(ViAttrNode)));
        QSignalSpy vo(&t, SIGNAL(signalGetVoAttr(VoAttrNode)));
        QSignalSpy venc(&t, SIGNAL(signalGetVencAttr(VencAttrNode)));
        QSignalSpy state(&t, SIGNAL(signalViStateResp(QString, QString, int, int)));
        const int before = m_node->binaryRequests().size();
        // This search only makes the client's port known. Its answer is cut to 480 bytes and so
        // dropped, which keeps the four-argument count at 0 before the odd datagrams go out.
        m_node->setReplyLength(0x6599, 480);
        t.search(m_node->ip());
        QVERIFY(m_node->waitBinaryRequests(before + 1));

        QByteArray huge = frame(0x6599, 65000);
        // The '9' lands where the reader takes the address from, so the signal's first argument
        // identifies this datagram as the one that was accepted.
        huge[34] = '9';
        // The command sits in bytes 4 to 7, so the 7-byte frame ends one byte short of it. Only
        // the last two entries are expected to give a signal; the final one goes through
        // signalGetVoAttr and marks the end of the series, so it must stay last.
        const QList<QByteArray> datagrams{
            QByteArray(),       QByteArray(3, '\x01'), frame(0x6599, 7),  frame(0x1234, 20),
            frame(0x679B, 203), frame(0x67BB, 59),     frame(0x6599, 484), frame(0x7701, 20),
            huge,               frame(0x679D, 168),
        };
        for (const QByteArray &d : datagrams)
            m_node->sendRaw(d, kSelected, clientPort());
        QTRY_COMPARE_WITH_TIMEOUT(vo.count(), 1, kHangGuardMs);
        QCOMPARE(fourArg.count(), 1);
        QCOMPARE(fourArg.at(0).at(0).toString(), QStringLiteral("9"));
        QCOMPARE(userDef.count(), 0);
        QCOMPARE(vi.count(), 0);
        QCOMPARE(venc.count(), 0);
        QCOMPARE(state.count(), 0);
    }

    // A string-based connect that does not match fails at run time with a false result, which is
    // why each one is verified. With a queued connection the slot runs only once the event loop
    // does, so the list is polled.
    void receiversConnectQueued()
    {
        InfoReceiver receiver;
        UdpSearchThread t;
        QVERIFY(connect(&t, SIGNAL(siganleGetUserDefInfo(QString, QString, UserDefInfo)), &receiver,
                        SLOT(onGetUserInfo(QString, QString, UserDefInfo)), Qt::QueuedConnection));
        QVERIFY(connect(&t, SIGNAL(signalGetNode(SearchNode)), &receiver, SLOT(onSearchReturn(SearchNode)),
                        Qt::QueuedConnection));
        t.getUserDefInfo(QString(), m_node->ip());
        QTRY_COMPARE_WITH_TIMEOUT(receiver.userInfo.size(), 1, kHangGuardMs);
        QCOMPARE(receiver.userInfo.at(0), m_node->ip() + "|" + kNodeMac + "|Lobby");
    }

    void destructorLogsTwice()
    {
        LogCapture log;
        {
            UdpSearchThread unused;
        }
        {
            UdpSearchThread used;
            used.search(m_node->ip());
        }
        // Two objects, two lines each, whether or not a socket was ever made. The inner scopes
        // make both destructors run before this count.
        QCOMPARE(log.count("UdpSearchThread::~UdpSearchThread()"), 4);
    }
};

// The application object is a QCoreApplication, as the tests need an event loop but no windows.
VELSTRO_ISOLATED_TEST_MAIN(TestUdpSearchThread, QCoreApplication)
#include "tst_udpsearchthread.moc"
