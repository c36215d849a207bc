// The fake node's own behaviour that other tests rely on: its TCP modes and capture,
// the stream decoders, the JSON encoder answer and the route mode of its responder.
#include "fakenode.h"
#include "hangguard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUdpSocket>
#include "netns.h"

#include <QtTest>

namespace {

// Runs a FakeNode against plain Qt sockets, so that a fault in the fake shows up here rather than
// in tests built on it. Two helpers build wire frames byte by byte, independently of the decoders
// they are compared with. Each test slot makes its own node on a separate address of the block,
// sets its modes, sends traffic, then checks both what the client receives and what the node
// recorded. Nodes and sockets are locals, so no state passes from one slot to the next.
const int kBlock = FakeNodeBlock::FakeNodeSelf;

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    // Lowest byte goes first whatever the host byte order: 0x6804 becomes 04 68 00 00.
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

QByteArray fileFrame(quint32 command, const QByteArray &name, const QByteArray &content)
{
    // The length word counts what follows the first 20 bytes: 64 for the name, 4 for the size and
    // then the content, so 8 content bytes give 76.
    QByteArray b = le32(0) + le32(command) + le32(0) + le32(quint32(content.size() + 68)) + le32(0);
    // Zero padding keeps the size word at offset 84. The name must not exceed 64 bytes, or the
    // fields after it shift.
    b += name + QByteArray(64 - name.size(), '\0');
    return b + le32(quint32(content.size())) + content;
}

// The data starts at offset 46, after the fixed fields. In the test, total is 5, the sum of the 3
// and 2 data bytes in its two pieces.
QByteArray bgFrame(quint32 total, quint32 index, bool last, const QByteArray &data)
{
    QByteArray b(20, '\0');
    b += QByteArray::fromHex("66554433") + le32(0) + QByteArray(1, '\0');
    b += QByteArray::fromHex("8007") + QByteArray::fromHex("3804"); // 1920, 1080
    return b + le32(total) + le32(index) + QByteArray(1, char(last)) + le32(quint32(data.size())) + data;
}

} // namespace

class TestFakeNode : public QObject
{
    Q_OBJECT
private slots:
    void tcpCaptureAndDecoders()
    {
        FakeNode node(FakeNode::address(kBlock, 2));
        QVERIFY(node.listenTcp(9720));
        node.setTcpAnswer(9720, FakeNode::TcpAnswer::Bytes, "ok");
        const QByteArray stream = fileFrame(0x6804, "logo.jpg", "JPEGDATA") + fileFrame(0x6802, "osd.bmp", "");
        QTcpSocket client;
        client.connectToHost(node.ip(), 9720);
        QVERIFY(client.waitForConnected(kHangGuardMs));
        client.write(stream);
        // Data may already be buffered, so bytesAvailable is checked before waiting for more.
        QTRY_VERIFY_WITH_TIMEOUT(client.bytesAvailable() > 0 || client.waitForReadyRead(10), kHangGuardMs);
        QCOMPARE(client.readAll(), QByteArray("ok"));
        client.disconnectFromHost();
        // The capture is read only after the close, when no more bytes can be added to it.
        QVERIFY(node.waitTcpClosed(9720, 1));
        const QList<FakeTcpConnection> conns = node.tcpConnections(9720);
        QCOMPARE(conns.size(), 1);
        QCOMPARE(conns.at(0).bytes, stream);

        bool complete = false;
        const QList<FakeFileFrame> files = FakeNode::decodeFiles(stream, &complete);
        QVERIFY(complete);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).command, 0x6804u);
        QCOMPARE(files.at(0).name, QString("logo.jpg"));
        QCOMPARE(files.at(0).length, 8u + 68u);
        QCOMPARE(files.at(0).content, QByteArray("JPEGDATA"));
        QCOMPARE(files.at(1).name, QString("osd.bmp"));
        // The second file is empty, so the missing byte is the last one of its size word. The flag
        // still holds true from the first call, so the decoder has to clear it.
        FakeNode::decodeFiles(stream.left(stream.size() - 1), &complete);
        QVERIFY(!complete);

        const QByteArray bg = bgFrame(5, 0, false, "abc") + bgFrame(5, 1, true, "de");
        const QList<FakeBgFrame> frames = FakeNode::decodeBackgroundFrames(bg, &complete);
        QVERIFY(complete);
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.at(0).width, 1920);
        QCOMPARE(frames.at(0).height, 1080);
        QCOMPARE(frames.at(1).index, 1u);
        QCOMPARE(frames.at(1).last, 1);
        QCOMPARE(frames.at(0).data + frames.at(1).data, QByteArray("abcde"));
    }

    void tcpModes()
    {
        FakeNode node(FakeNode::address(kBlock, 3));
        QVERIFY(node.listenTcp(8815, FakeNode::TcpMode::BacklogFull));
        QVERIFY(node.listenTcp(9720, FakeNode::TcpMode::NotListening));
        QVERIFY(node.listenTcp(6100));
        node.setTcpAnswer(6100, FakeNode::TcpAnswer::CloseAtOnce);

        QTcpSocket full;
        full.connectToHost(node.ip(), 8815);
        QVERIFY(!full.waitForConnected(300)); // no answer to the SYN: a real time-out
        QCOMPARE(full.error(), QAbstractSocket::SocketTimeoutError);
        full.abort();

        QTcpSocket refused;
        refused.connectToHost(node.ip(), 9720);
        QVERIFY(!refused.waitForConnected(2000));
        QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);

        QTcpSocket closed;
        closed.connectToHost(node.ip(), 6100);
        QVERIFY(closed.waitForConnected(kHangGuardMs));
        // The state changes only once the socket has processed the peer's close, hence polling
        // with the event loop running.
        QTRY_COMPARE_WITH_TIMEOUT(closed.state(), QAbstractSocket::UnconnectedState, kHangGuardMs);
        QVERIFY(node.waitTcpClosed(6100, 1));
    }

    void encoderAnswer()
    {
        FakeNodeInfo info;
        info.mainWidth = 3840;
        FakeNode node(FakeNode::address(kBlock, 4), info);
        QVERIFY(node.listenCommands());
        node.setAnswerVencAttr(true);
        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress(QHostAddress::LocalHost), 0));
        // Sent first, so an answer to this unrelated command would be the datagram read below and
        // fail the checks.
        client.writeDatagram(R"({"cmd":"other"})", QHostAddress(node.ip()), 6004);
        client.writeDatagram(R"({"cmd":"getvencattr"})", QHostAddress(node.ip()), 6004);
        QTRY_VERIFY_WITH_TIMEOUT(client.hasPendingDatagrams(), kHangGuardMs);
        const QJsonObject reply = QJsonDocument::fromJson(client.receiveDatagram().data()).object();
        // The default of -1 keeps a missing code from passing as 0.
        QCOMPARE(reply.value("code").toInt(-1), 0);
        const QJsonArray streams = reply.value("vencattr").toArray();
        QCOMPARE(streams.size(), 2);
        QCOMPARE(streams.at(0).toObject().value("width").toInt(), 3840);
        QCOMPARE(streams.at(1).toObject().value("id").toInt(), 1);
        // Both commands are recorded, including the one without an encoder answer.
        QCOMPARE(node.commands().size(), 2);
    }

    void responderOptions()
    {
        QUdpSocket sink;
        QVERIFY(sink.bind(QHostAddress(FakeNode::address(kBlock, 1)), 0));
        FakeNode node(FakeNode::address(kBlock, 5));
        // Replies go to the sink's address and system-chosen port, not back to the asker, so the
        // sink must be bound first.
        QVERIFY(node.listenBinaryRoute(FakeNode::address(kBlock, 200), 8805, sink.localAddress().toString(),
                                       sink.localPort()));
        node.setReplyLength(0x6599, 480);
        node.setReplyDelay(60);
        QUdpSocket asker;
        QByteArray search(36, '\0');
        // Bytes 4 and 5 hold the command low byte first, giving 0x6598; the reply length above is
        // set under 0x6599.
        search[4] = char(0x98);
        search[5] = char(0x65);
        QElapsedTimer t;
        t.start();
        asker.writeDatagram(search, QHostAddress(FakeNode::address(kBlock, 200)), 8805);
        QTRY_VERIFY_WITH_TIMEOUT(sink.hasPendingDatagrams(), kHangGuardMs);
        // Allows 10 ms of slack below the 60 ms delay.
        QVERIFY(t.elapsed() >= 50);
        const QNetworkDatagram reply = sink.receiveDatagram();
        QCOMPARE(reply.data().size(), 480);
        QCOMPARE(reply.senderAddress().toString(), node.ip());

        node.setBinaryAnswering(false);
        asker.writeDatagram(search, QHostAddress(FakeNode::address(kBlock, 200)), 8805);
        // The count includes the first request, so 2 means this one has arrived and silence is not
        // just a lost datagram.
        QVERIFY(node.waitBinaryRequests(2));
        // Twice the reply delay, so a wrongly sent reply would have time to show up.
        QTest::qWait(120);
        QVERIFY(!sink.hasPendingDatagrams());
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestFakeNode, QCoreApplication)
#include "tst_fakenode.moc"
