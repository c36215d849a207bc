// MyUdpSocket (the pollers' blocking socket) and UDPClient (raw requests and replies).
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/myudpsocket.h"
#include "net/nodeprotocol.h"
#include "net/udpclient.h"

#include "besidesleep.h"
#include "fakecards.h"
#include "fakenode.h"
#include "hangguard.h"
#include "stdoutcapture.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include "netns.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Block for this file's addresses: host 2 is the shared node, 3 a plain sender, 5 the selected
// card, 8 and 9 nodes made by single tests, and 77 an address no card has.
const int kBlock = FakeNodeBlock::UdpSockets;
const QString kSelected = FakeNode::address(kBlock, 5);

// The socket's local address and port as the system reports them.
QPair<QString, quint16> localOf(int fd)
{
    // A failed lookup gives an empty text and port 0, which no passing row expects. The system
    // keeps address and port in network byte order, so inet_ntop() and ntohs() convert them.
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
    return {QString::fromLatin1(text), ntohs(sa.sin_port)};
}

} // namespace

// Both socket classes are steered by two values in process-wide singletons, the vlan mode and the
// selected local address. Each test that depends on them sets them before it constructs a socket,
// then reads the effect from the outside: from the system, from what the fake node recorded, or
// from the recvData signal. Port 6004 is where the shared node takes commands, port 7000 where the
// tests' own nodes take binary requests.
class TestUdpSockets : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FakeNode> m_node;

private slots:
    void initTestCase()
    {
        // Only one card is offered, so an address such as host 77 matches none.
        GlobalData::instance()->setInterfaceProvider(
            fakeCardProvider({fakeCard("eth0", kSelected, FakeNode::address(kBlock, 255))}));
        m_node.reset(new FakeNode(FakeNode::address(kBlock, 2)));
        QVERIFY(m_node->listenCommands());
    }
    void cleanupTestCase()
    {
        m_node.reset();
        GlobalData::instance()->setInterfaceProvider({});
    }
    // Mode 0 with no address is the starting point of each row, and tests that set neither value
    // rely on it: their sockets accept datagrams sent to 127.0.0.1.
    void init()
    {
        UIData::instance()->setVlanMode(0);
        GlobalData::instance()->setSelectedLocalIp(QString());
    }
    // Resetting afterwards too keeps the last test's values from staying behind in the singletons.
    void cleanup() { init(); }

    // The selected address counts only in mode 1 and only when there is one. In the other cases
    // the socket is bound to 0.0.0.0.
    void myUdpSocketBinding_data()
    {
        QTest::addColumn<int>("vlanMode");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("local");
        QTest::newRow("vlan 1, selected ip") << 1 << kSelected << kSelected;
        QTest::newRow("vlan 1, no ip") << 1 << "" << "0.0.0.0";
        QTest::newRow("vlan 0") << 0 << kSelected << "0.0.0.0";
    }
    void myUdpSocketBinding()
    {
        QFETCH(int, vlanMode);
        QFETCH(QString, selected);
        QFETCH(QString, local);
        UIData::instance()->setVlanMode(vlanMode);
        GlobalData::instance()->setSelectedLocalIp(selected);
        MyUdpSocket socket;
        QVERIFY(socket.handle() >= 0);
        // Read before anything is sent, so a port other than 0 shows that the constructor did the
        // binding and not the first send.
        const auto bound = localOf(socket.handle());
        QCOMPARE(bound.first, local);
        QVERIFY(bound.second != 0);

        // Nodes answer to the port the request came from.
        const int before = m_node->commands().size();
        socket.sendTo("hello", 5, m_node->ip(), 6004);
        QVERIFY(m_node->waitCommands(before + 1));
        const FakeDatagram got = m_node->commands().at(before);
        QCOMPARE(got.bytes, QByteArray("hello"));
        // The node saw the same port the system reported at the start, so an answer sent there
        // reaches this socket.
        QCOMPARE(got.port, bound.second);
        if (local != "0.0.0.0")
            QCOMPARE(got.source, local);
    }

    void failedBindLeavesAnUnusableSocket()
    {
        UIData::instance()->setVlanMode(1);
        GlobalData::instance()->setSelectedLocalIp("203.0.113.7"); // not an address of this host
        // Has to exist before the socket does, because the message is written during construction.
        StdoutCapture err(stderr);
        MyUdpSocket socket;
        QVERIFY(err.text().startsWith("Bind()error."));
        QCOMPARE(socket.handle(), -1);
        QVERIFY(!socket.waitReadable(10));
        QByteArray out("kept");
        QString ip("kept");
        quint16 port = 7;
        // A result of 0 goes with an untouched buffer, which the "kept" text makes visible.
        QCOMPARE(socket.recvFrom(out, ip, port), 0);
        QCOMPARE(out, QByteArray("kept"));
        // There is no result to compare: the line passes if the call returns.
        socket.sendTo("x", 1, m_node->ip(), 6004); // fails silently
    }

    // The two larger rows sit on either side of the limit: 1024 bytes still arrive, 1025 do not.
    void myUdpSocketReadsWholeDatagramsOnly_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("1 byte") << 1 << true;
        QTest::newRow("1024 bytes") << 1024 << true;
        QTest::newRow("1025 bytes") << 1025 << false;
    }
    void myUdpSocketReadsWholeDatagramsOnly()
    {
        QFETCH(int, size);
        QFETCH(bool, delivered);
        MyUdpSocket socket;
        const quint16 port = localOf(socket.handle()).second;
        QUdpSocket sender;
        // The sender gets an address of its own, so the ip reported by recvFrom() can be told from
        // that of the host's other sockets.
        QVERIFY(sender.bind(QHostAddress(FakeNode::address(kBlock, 3)), 0));
        QByteArray payload(size, '\0');
        // Since 7 is odd, any 256 bytes in a row are all different, so a shifted or damaged copy
        // fails the comparison. The value wraps within a byte: i = 37 gives 259, stored as 3.
        for (int i = 0; i < size; ++i)
            payload[i] = char(i * 7);
        QCOMPARE(sender.writeDatagram(payload, QHostAddress::LocalHost, port), qint64(size));
        QVERIFY(socket.waitReadable(kHangGuardMs));
        // The text already in the buffer shows that recvFrom() appends to it and does not replace
        // it. The ip and port likewise start with values no real sender would give.
        QByteArray out("pre");
        QString ip("none");
        quint16 peerPort = 1;
        const int n = socket.recvFrom(out, ip, peerPort);
        if (delivered) {
            QCOMPARE(n, size);
            QCOMPARE(out, QByteArray("pre") + payload);
            QCOMPARE(ip, FakeNode::address(kBlock, 3));
            QCOMPARE(peerPort, sender.localPort());
        } else {
            // An oversized datagram is not handed over in part: the result is 0, and the buffer,
            // ip and port keep what they held.
            QCOMPARE(n, 0);
            QCOMPARE(out, QByteArray("pre"));
            QCOMPARE(ip, QString("none"));
            QCOMPARE(peerPort, quint16(1));
            QVERIFY(!socket.waitReadable(0)); // the long datagram is gone, not left behind
        }
    }

    void waitReadableTimesOut()
    {
        MyUdpSocket socket;
        // At least the wait; at most half the wait again (the wait taken twice passes it),
        // timed beside a sleeping thread of the same run, which load delays alike.
        bool readable = true;
        // The 60 is the 40 ms wait plus half of it. A wait taken twice would last about 80 ms and
        // exceed that.
        const BesideSleep wait = timeBesideSleep(60, [&] { readable = socket.waitReadable(40); });
        QVERIFY(!readable);
        // The lower bound of 38 leaves 2 ms for timer rounding, and the timing text is shown if
        // either bound fails.
        QVERIFY2(wait.tookMs >= 38 && wait.within(), wait.text().constData());
    }

    // The middle row selects an address that none of the offered cards has, and the client then
    // sends unbound rather than not at all.
    void udpClientSource_data()
    {
        QTest::addColumn<int>("vlanMode");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("fromSelected");
        QTest::newRow("vlan 1") << 1 << kSelected << true;
        QTest::newRow("vlan 1, no matching card") << 1 << FakeNode::address(kBlock, 77) << false;
        QTest::newRow("vlan 0") << 0 << kSelected << false;
    }
    // The binding decides the source; in every case the answer comes back to the client.
    void udpClientSource()
    {
        QFETCH(int, vlanMode);
        QFETCH(QString, selected);
        QFETCH(bool, fromSelected);
        UIData::instance()->setVlanMode(vlanMode);
        GlobalData::instance()->setSelectedLocalIp(selected);
        m_node->setAnswerVencAttr(true);
        // A failing QVERIFY or QCOMPARE returns from the function at once. The guard still
        // switches the answers off then, so the shared node does not keep answering in later
        // tests.
        auto stopAnswering = qScopeGuard([this] { m_node->setAnswerVencAttr(false); });
        UDPClient client;
        QSignalSpy spy(&client, &UDPClient::recvData);
        const int before = m_node->commands().size();
        const QByteArray ask(R"({"cmd":"getvencattr"})");
        client.sendData(ask.constData(), ask.size(), m_node->ip(), 6004);
        QVERIFY(m_node->waitCommands(before + 1));
        // Compares two truth values, so the rows that are not bound to the card also fail if the
        // request does come from the card's address.
        QCOMPARE(m_node->commands().at(before).source == kSelected, fromSelected);
        QVERIFY(spy.wait(kHangGuardMs));
        QCOMPARE(spy.at(0).at(0).toString(), m_node->ip());
        QVERIFY(spy.at(0).at(1).toByteArray().contains("vencattr"));
    }

    // A text that is no address must not become the null address, which the system
    // delivers to this very host.
    void udpClientBadAddressSendsNothing_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::newRow("empty") << "";
        QTest::newRow("name") << "node-1";
        QTest::newRow("octet too large") << "300.1.1.1";
    }
    void udpClientBadAddressSendsNothing()
    {
        QFETCH(QString, ip);
        QUdpSocket sink;
        // Port 0 lets the system pick a free port, which both sends below then use.
        QVERIFY(sink.bind(QHostAddress(QHostAddress::LocalHost), 0));
        UDPClient client;
        client.sendData("bad", 3, ip, sink.localPort());
        client.sendData("good", 4, QStringLiteral("127.0.0.1"), sink.localPort());
        QTRY_VERIFY_WITH_TIMEOUT(sink.hasPendingDatagrams(), kHangGuardMs);
        // Both sends aim at the same port, and the bad one goes first. Had it been delivered, it
        // would be at the head of the queue and be read here in place of "good".
        QCOMPARE(sink.receiveDatagram().data(), QByteArray("good"));
    }

    // How the client is bound decides whether an IPv6 sender reaches it: a client whose
    // selected card is missing is bound by the system on its first send, dual-stack, and
    // hands IPv6 datagrams on with an empty ip; one bound to the card or, with vlan_mode
    // 0, to any IPv4 address at construction never sees them.
    void udpClientIpv6Senders_data()
    {
        QTest::addColumn<int>("vlanMode");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("vlan 1, no matching card") << 1 << FakeNode::address(kBlock, 77) << true;
        QTest::newRow("vlan 1, bound to the card") << 1 << kSelected << false;
        QTest::newRow("vlan 0, bound to any IPv4 address") << 0 << kSelected << false;
    }
    void udpClientIpv6Senders()
    {
        QFETCH(int, vlanMode);
        QFETCH(QString, selected);
        QFETCH(bool, reaches);
        UIData::instance()->setVlanMode(vlanMode);
        GlobalData::instance()->setSelectedLocalIp(selected);
        UDPClient client;
        QSignalSpy spy(&client, &UDPClient::recvData);
        const int before = m_node->commands().size();
        // This send has two uses: it gives a client without a matching card its binding, and it
        // lets the node record the address and port that the senders below aim at.
        client.sendData("p", 1, m_node->ip(), 6004);
        QVERIFY(m_node->waitCommands(before + 1));
        const FakeDatagram sent = m_node->commands().at(before);
        QUdpSocket v6;
        // A host without IPv6 cannot show either outcome, so the row is skipped and not failed.
        if (!v6.bind(QHostAddress(QHostAddress::LocalHostIPv6), 0))
            QSKIP("no IPv6 loopback here");
        v6.writeDatagram("six", QHostAddress(QHostAddress::LocalHostIPv6), sent.port);
        // An IPv4 datagram sent after it marks the point by which it would have arrived.
        QUdpSocket v4;
        QVERIFY(v4.bind(QHostAddress(FakeNode::address(kBlock, 3)), 0));
        v4.writeDatagram("four", QHostAddress(sent.source), sent.port);
        // Waits for "four" to be the latest signal. The IPv6 datagram left earlier, so if it has
        // not been reported by then it is not coming.
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty() && spy.last().at(1).toByteArray() == "four", kHangGuardMs);
        QCOMPARE(spy.last().at(0).toString(), FakeNode::address(kBlock, 3));
        // Two signals mean both datagrams got through; one means that only the IPv4 one did.
        QCOMPARE(spy.size(), reaches ? 2 : 1);
        if (reaches) {
            QCOMPARE(spy.at(0).at(0).toString(), QString());
            QCOMPARE(spy.at(0).at(1).toByteArray(), QByteArray("six"));
        }
    }

    // Every unicast request of the protocol against a node's port 7000, read back with
    // the reply readers.
    void requestsAndRepliesOverPort7000_data()
    {
        using namespace NodeProtocol;
        // The requests are built once per row while the table is filled, and the expected kind is
        // stored as an int so that the column needs no registered enum type.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("kind");
        QTest::newRow("search") << buildSearchRequest() << int(NodeReply::Search);
        QTest::newRow("user-defined") << buildUserDefInfoRequest(kWildcardIp, kWildcardMac) << int(NodeReply::UserDef);
        QTest::newRow("video input") << buildViAttrRequest(kWildcardIp, kWildcardMac) << int(NodeReply::ViAttr);
        QTest::newRow("video output") << buildVoAttrRequest(kWildcardIp, kWildcardMac) << int(NodeReply::VoAttr);
        QTest::newRow("input state") << buildInputStateRequest(kWildcardIp, kWildcardMac)
                                     << int(NodeReply::InputState);
        QTest::newRow("on-line check") << buildOnlineCheck() << int(NodeReply::Online);
    }
    void requestsAndRepliesOverPort7000()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, kind);
        // Only some fields are set. The others keep the defaults of FakeNodeInfo, such as the
        // input height that the ViAttr case expects to be 1080.
        FakeNodeInfo info;
        info.mac = "AA:BB:CC:00:00:08";
        info.devType = 1;
        info.id = 4242;
        // Three characters that take nine bytes in UTF-8, so a reader that counts characters or
        // decodes as Latin-1 would not give the same name back.
        info.userName = QString::fromUtf8("会议室");
        info.viWidth = 1280;
        info.voHeight = 2160;
        info.inputChn = 1;
        // This test makes its own node, because the information a node answers with is passed to
        // its constructor. It stops with the end of the row.
        FakeNode node(FakeNode::address(kBlock, 8), info);
        QVERIFY(node.listenBinary());
        UDPClient client;
        QSignalSpy spy(&client, &UDPClient::recvData);
        client.sendData(request.constData(), request.size(), node.ip(), 7000);
        QVERIFY(spy.wait(kHangGuardMs));
        QCOMPARE(spy.at(0).at(0).toString(), node.ip());
        const NodeProtocol::NodeReply r = NodeProtocol::readReply(spy.at(0).at(1).toByteArray());
        // With the kind checked here, the switch can go on to the fields that belong to it.
        QCOMPARE(int(r.kind), kind);
        switch (r.kind) {
        case NodeProtocol::NodeReply::Search:
            QCOMPARE(QString(r.search.ip), node.ip());
            QCOMPARE(QString(r.search.mac), info.mac);
            QCOMPARE(r.search.id, 4242);
            QCOMPARE(r.search.dev_type, 1);
            break;
        case NodeProtocol::NodeReply::UserDef:
            QCOMPARE(QString::fromUtf8(r.userDef.name), info.userName);
            QCOMPARE(r.mac, info.mac);
            break;
        case NodeProtocol::NodeReply::ViAttr:
            QCOMPARE(r.attr.width, 1280);
            QCOMPARE(r.attr.height, 1080);
            break;
        case NodeProtocol::NodeReply::VoAttr:
            QCOMPARE(r.attr.height, 2160);
            QCOMPARE(r.attr.chn, 1);
            break;
        case NodeProtocol::NodeReply::InputState:
            // No payload address was set on this node, so the one inside the reply is the node's
            // own.
            QCOMPARE(r.ip, node.ip());
            QCOMPARE(r.chn, 1);
            QCOMPARE(r.state, 1);
            break;
        // Only the on-line check ends here: its kind has already been compared, and no fields are
        // examined.
        default:
            break;
        }
    }

    // A request to a node's port 7000 and what comes back: one recvData per datagram,
    // with the sender's address; an input state reply reports its payload address.
    void udpClientReceivesEveryDatagram()
    {
        FakeNode responder(FakeNode::address(kBlock, 9));
        QVERIFY(responder.listenBinary());
        // The payload names host 3 while the datagrams come from host 9, so the two addresses
        // cannot be mistaken for each other below.
        responder.setPayloadIp(FakeNode::address(kBlock, 3));
        UDPClient client;
        QSignalSpy spy(&client, &UDPClient::recvData);
        const QByteArray request =
            NodeProtocol::buildInputStateRequest(NodeProtocol::kWildcardIp, NodeProtocol::kWildcardMac);
        client.sendData(request.constData(), request.size(), responder.ip(), 7000);
        QVERIFY(spy.wait(kHangGuardMs));
        QCOMPARE(responder.binaryRequests().at(0).bytes, request);

        // The port is known only after a first request, so the datagrams that nobody asked for
        // have to follow it.
        const quint16 clientPort = responder.binaryRequests().at(0).port;
        responder.sendVencAttrReport(QStringLiteral("127.0.0.1"), clientPort);
        responder.sendRaw(QByteArray("x"), QStringLiteral("127.0.0.1"), clientPort);
        responder.sendRaw(QByteArray(), QStringLiteral("127.0.0.1"), clientPort);
        // Four signals: the reply to the request, the report, the single "x" and the empty
        // datagram. They are checked below in the order they were sent.
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 4, kHangGuardMs);

        QCOMPARE(spy.at(0).at(0).toString(), responder.ip());
        const NodeProtocol::NodeReply state = NodeProtocol::readReply(spy.at(0).at(1).toByteArray());
        QCOMPARE(state.kind, NodeProtocol::NodeReply::InputState);
        // The reader gives the address from the payload, whereas the signal's first argument,
        // compared above, is the sender's.
        QCOMPARE(state.ip, FakeNode::address(kBlock, 3));
        QCOMPARE(NodeProtocol::readReply(spy.at(1).at(1).toByteArray()).kind, NodeProtocol::NodeReply::VencAttr);
        QCOMPARE(spy.at(2).at(1).toByteArray(), QByteArray("x"));
        QCOMPARE(spy.at(2).at(0).toString(), responder.ip());
        // An empty datagram is still a datagram: it gets a signal of its own with the sender's
        // address and no data.
        QCOMPARE(spy.at(3).at(1).toByteArray(), QByteArray());
        QCOMPARE(spy.at(3).at(0).toString(), responder.ip());
    }
};

// Signals, spies and timed waits all run on the event loop that comes with this application
// object.
VELSTRO_ISOLATED_TEST_MAIN(TestUdpSockets, QCoreApplication)
#include "tst_udpsockets.moc"
