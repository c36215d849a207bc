// The stream server's WebSocket receiver against a fake server on 127.0.0.x:9788: the
// upgrade request byte for byte, the two stream requests, a refused upgrade at real
// timing, long upgrade replies and frames behind them in the same segment, the server's
// JSON messages, frames in every length form, masked, split, messages in pieces, frames
// that stall, break off or announce absurd lengths, pings and close frames, stopping,
// and whole clips through the stream registry decoded as the reference decoder does.
#include "db/sysconfigtable.h"
#include "preview/httpmessage.h"
#include "preview/packetring.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"
#include "preview/websocketclient.h"
#include "preview/websocketconnection.h"

#include "besidesleep.h"
#include "fakestreamserver.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "packetrecorder.h"
#include "refdecode.h"
#include "smallclip.h"
#include "stdoutcapture.h"
#include "streamgen.h"
#include "streamsink.h"
#include "threadcount.h"
#include "viewenv.h"

#include <QRegularExpression>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

constexpr int kRelayedSourceType = 2;
const QString kUrl = QStringLiteral("rtsp://127.0.0.9/live");

QList<FakeWsFrame> binaries(const QList<StreamGen::Packet> &packets)
{
    QList<FakeWsFrame> out;
    for (const StreamGen::Packet &p : packets)
        out.append(FakeWsFrame::binary(p.data));
    return out;
}

FakeWsFrame streamInfo(int enctype)
{
    return FakeWsFrame::text(
        QStringLiteral("{\"cmd\":\"streaminfo\",\"data\":{\"enctype\":%1,\"w\":1920,\"h\":1080}}").arg(enctype).toLatin1());
}

QByteArray pattern(int size, int seed)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char(i * 31 + seed + (i >> 9));
    return out;
}

// The two stream requests for an address as the server must see them.
QByteArrayList requestTexts(const QString &url)
{
    return {QStringLiteral("{\"cmd\":\"requeststream\",\"url\":\"%1\"}").arg(url).toLatin1(),
            QStringLiteral("{\"cmd\":\"openstream\",\"protocol\":0,\"streamtype\":0,\"url\":\"%1\"}")
                .arg(url)
                .toLatin1()};
}

bool setServerIp(const QString &ip)
{
    SysConfigInfo row;
    std::memset(&row, 0, sizeof row);
    std::strcpy(row.name, "sys_setting");
    std::strcpy(row.key, "preview_server_ip");
    std::strncpy(row.value, ip.toLatin1().constData(), sizeof row.value - 1);
    if (SQLiteDB::SysConfigTable().insertOne(row) != 0)
        return false;
    UIData::instance()->loadSysSettings();
    return UIData::instance()->getPreviewServerIp() == ip;
}

// A receiver wired to a recorder; its destructor stops and waits for it however the
// test ends.
struct Receiver
{
    PacketRecorder recorder;
    StreamInfoRecord info;
    WebSocketClient client;

    explicit Receiver(const QString &url = kUrl, int streamType = 1, int codecType = 0)
        : client(url, streamType)
    {
        client.attach(&recorder, &PacketRecorder::callback, &info, codecType);
    }
};

// A relayed stream through the registry, fed by a fake server; the sink is unregistered
// however the test ends.
struct RelayedStream
{
    FakeStreamServer server;
    StreamSink sink;
    std::unique_ptr<SinkRegistration> registration;

    explicit RelayedStream(const QString &serverIp)
        : server(serverIp)
    {
    }
    // The server greets with these frames; the setting points at it; the sink registers.
    bool start(const QList<FakeWsFrame> &greeting, const QString &id, int streamType)
    {
        server.setGreeting(greeting);
        if (!server.listen() || !setServerIp(server.ip()))
            return false;
        registration = std::make_unique<SinkRegistration>(&sink, id, kRelayedSourceType, streamType, true,
                                                          QStringLiteral("127.0.0.9"), kUrl);
        return receiver() != nullptr;
    }
    // Sends the packets one at a time, never more than a few ahead of the pictures shown,
    // as a real stream's pace leaves its decode thread time: the ring never fills, however
    // loaded the machine. False when the pictures stop coming.
    bool feed(const QList<StreamGen::Packet> &packets, int shownBefore = 0)
    {
        constexpr int kAhead = 4;
        for (int i = 0; i < packets.size(); ++i) {
            if (!QTest::qWaitFor([&] { return sink.count() >= shownBefore + i - kAhead; }, 20000))
                return false;
            server.send(binaries(packets.mid(i, 1)));
        }
        return true;
    }
    VideoClientBase *client() const { return VideoClientManager::instance()->client(registration->key()); }
    WebSocketClient *receiver() const
    {
        VideoClientBase *c = client();
        return c ? qobject_cast<WebSocketClient *>(c->receiver()) : nullptr;
    }
};

WebSocketClient::Timing fastTiming()
{
    WebSocketClient::Timing timing;
    timing.pauseMs = 300;
    return timing;
}

} // namespace

Q_DECLARE_METATYPE(FakeWsFrame)

class TestWebSocketClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
        QCOMPARE(SmallClip::h264().md5s.size(), 20);
        QCOMPARE(SmallClip::hevc().md5s.size(), 20);
    }
    void init() { WebSocketClient::setTiming(fastTiming()); }
    void cleanup()
    {
        // The timing is reset only once no receiver of this test is left to read it.
        QTRY_COMPARE(VideoClientManager::instance()->streamCount(), 0);
        QTRY_COMPARE(liveClientThreads(), 0);
        WebSocketClient::setTiming({});
        VideoClientManager::instance()->checkTimer()->stop();
    }

    void requestText()
    {
        const QByteArray text = WebSocketClient::upgradeRequest(QStringLiteral("127.0.0.51"),
                                                                QStringLiteral("AAECAwQFBgcICQoLDA0ODw=="))
                                    .toText();
        QCOMPARE(text, QByteArray("GET / HTTP/1.1\r\n"
                                  "Cache-Control: no-cache\r\n"
                                  "Connection: keep-alive, Upgrade\r\n"
                                  "Host: 127.0.0.51:9788\r\n"
                                  "Pragma: no-cache\r\n"
                                  "Sec-WebSocket-Key: AAECAwQFBgcICQoLDA0ODw==\r\n"
                                  "Sec-WebSocket-Version: 13\r\n"
                                  "User-Agent: Mozilla / 5.0 (Windows NT 10.0; WOW64) AppleWebKit / 537.36 "
                                  "(KHTML, like Gecko) Chrome / 70.0.3538.110 Safari / 537.36\r\n"
                                  "\r\n"));
    }

    void upgradeReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("101") << QByteArray("HTTP/1.1 101 Switching Protocols\r\n\r\n") << true;
        QTest::newRow("101 bare") << QByteArray("HTTP/1.1 101 ") << true;
        QTest::newRow("no space after 101") << QByteArray("HTTP/1.1 101") << false;
        QTest::newRow("200") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << false;
        QTest::newRow("lower case") << QByteArray("http/1.1 101 Switching Protocols\r\n") << false;
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 101 Switching Protocols\r\n") << false;
        QTest::newRow("1010") << QByteArray("HTTP/1.1 1010 x\r\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void upgradeReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        const HttpResponse response(reply.constData(), reply.size());
        QCOMPARE(response.isUpgradeAccepted(), accepted);
        QCOMPARE(response.length(), reply.size());
        QCOMPARE(response.data()[reply.size()], '\0');
    }

    void frameEncoding_data()
    {
        QTest::addColumn<int>("opcode");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("empty ping") << 9 << 0 << QByteArray::fromHex("8900");
        QTest::newRow("text 125") << 1 << 125 << QByteArray::fromHex("817d");
        QTest::newRow("text 126") << 1 << 126 << QByteArray::fromHex("817e007e");
        QTest::newRow("binary 65535") << 2 << 65535 << QByteArray::fromHex("827effff");
        QTest::newRow("binary 65536") << 2 << 65536 << QByteArray::fromHex("827f0000000000010000");
    }
    void frameEncoding()
    {
        QFETCH(int, opcode);
        QFETCH(int, size);
        QFETCH(QByteArray, head);
        const QByteArray payload = pattern(size, 5);
        QCOMPARE(WebSocketConnection::encodeFrame(opcode, payload), head + payload);
    }

    void streamRequests_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("sent"); // the address as requested; none when empty
        QTest::newRow("stcpm") << "stcpm://127.0.0.9:5000/ch1" << "s_stcpm://127.0.0.9:5000/ch1";
        QTest::newRow("rtsp") << "rtsp://127.0.0.9/live" << "rtsp://127.0.0.9/live";
        QTest::newRow("stcpm inside") << "xstcpm://a" << "xstcpm://a";
        QTest::newRow("upper case") << "STCPM://a" << "STCPM://a";
        QTest::newRow("bare stcpm") << "stcpm" << "s_stcpm";
        QTest::newRow("empty") << "" << "";
    }
    void streamRequests()
    {
        QFETCH(QString, address);
        QFETCH(QString, sent);
        QCOMPARE(WebSocketClient::streamRequests(address), sent.isEmpty() ? QByteArrayList() : requestTexts(sent));
    }

    // The request on the wire, the two requests as unmasked text frames with FIN, a new
    // key on the next attempt, and the ping slot.
    void upgradeAndRequest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("streamType");
        QTest::newRow("stcpm main") << "stcpm://127.0.0.9:5000/ch0" << "s_stcpm://127.0.0.9:5000/ch0" << 0;
        QTest::newRow("rtsp sub") << "rtsp://127.0.0.9/sub" << "rtsp://127.0.0.9/sub" << 1;
    }
    void upgradeAndRequest()
    {
        QFETCH(QString, address);
        QFETCH(QString, sent);
        QFETCH(int, streamType);
        FakeStreamServer server(QStringLiteral("127.0.0.51"));
        QVERIFY(server.listen());
        QVERIFY(setServerIp(server.ip()));
        Receiver receiver(address, streamType);
        QCOMPARE(receiver.client.serverUrl(), QStringLiteral("ws://127.0.0.51:9788"));
        receiver.client.Start();
        QVERIFY(server.waitClientFrames(2, 10000));

        const QList<QByteArray> lines = server.requests().first().split('\n');
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.at(0), QByteArray("GET / HTTP/1.1\r"));
        QCOMPARE(lines.at(1), QByteArray("Cache-Control: no-cache\r"));
        QCOMPARE(lines.at(2), QByteArray("Connection: keep-alive, Upgrade\r"));
        QCOMPARE(lines.at(3), QByteArray("Host: 127.0.0.51:9788\r"));
        QCOMPARE(lines.at(4), QByteArray("Pragma: no-cache\r"));
        QVERIFY(lines.at(5).startsWith("Sec-WebSocket-Key: "));
        QCOMPARE(lines.at(6), QByteArray("Sec-WebSocket-Version: 13\r"));
        QCOMPARE(lines.at(7), QByteArray("User-Agent: Mozilla / 5.0 (Windows NT 10.0; WOW64) AppleWebKit / 537.36 "
                                         "(KHTML, like Gecko) Chrome / 70.0.3538.110 Safari / 537.36\r"));
        QCOMPARE(lines.at(8), QByteArray("\r"));
        QCOMPARE(lines.at(9), QByteArray());
        const QByteArray key = lines.at(5).mid(19).chopped(1);
        QCOMPARE(key.size(), 24);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]{22}==$")).match(QString::fromLatin1(key)).hasMatch());
        QCOMPARE(QByteArray::fromBase64(key).size(), 16);

        const QList<FakeWsClientFrame> frames = server.clientFrames();
        QCOMPARE(frames.size(), 2);
        const QByteArrayList expected = requestTexts(sent);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(frames.at(i).opcode, 1);
            QCOMPARE(frames.at(i).payload, expected.at(i));
        }
        QCOMPARE(server.violations(), QStringList());
        QTRY_VERIFY(receiver.client.isConnected());

        receiver.client.onSendHeartbeat();
        QVERIFY(server.waitClientFrames(3, 10000));
        QCOMPARE(server.clientFrames().at(2).opcode, 9);
        QCOMPARE(server.clientFrames().at(2).payload, QByteArray("ping"));

        // The server drops the link: the next attempt brings a new key.
        server.dropConnections();
        QVERIFY(server.waitClientFrames(5, 10000));
        QCOMPARE(server.requests().size(), 2);
        const QByteArray again = server.requests().at(1).split('\n').at(5);
        QVERIFY(again.startsWith("Sec-WebSocket-Key: "));
        QVERIFY(again != lines.at(5));
        QCOMPARE(server.clientFrames().at(3).payload, expected.at(0));
        QCOMPARE(server.violations(), QStringList());
    }

    // Real timing: a refused upgrade sends no request and the next attempt comes after
    // two pauses of 2 s.
    void refusedUpgradeRealTiming()
    {
        WebSocketClient::setTiming({});
        FakeStreamServer server(QStringLiteral("127.0.0.52"));
        QVERIFY(server.listen());
        server.setStatusLine("HTTP/1.1 200 OK");
        QVERIFY(setServerIp(server.ip()));
        Receiver receiver;
        // The first accept is stamped before the refusal is sent, so before the pauses: the
        // gap is two pauses at least however late either is seen. Two pauses doubled (8 s)
        // pass the upper bound, which grows by how late a sleeper beside the run woke.
        bool connected = false;
        const BesideSleep run = timeBesideSleep(6500, [&] {
            receiver.client.Start();
            connected = server.waitConnections(2, 30000);
        });
        QVERIFY(connected);
        const QList<qint64> at = server.acceptTimesMs();
        const qint64 gap = at.at(1) - at.at(0);
        QVERIFY2(gap >= 3900 && gap < 6500 + run.lateMs,
                 qPrintable(QString("gap %1 ms; %2").arg(gap).arg(QString::fromLatin1(run.text()))));
        QCOMPARE(server.clientFrames().size(), 0);
    }

    // Other refusals with short pauses: the upgrade waits up to five times 200 ms.
    void refusedUpgrade_data()
    {
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<int>("minGapMs");
        QTest::newRow("HTTP/1.0 101") << QByteArray("HTTP/1.0 101 Switching Protocols") << 600;
        QTest::newRow("lower case") << QByteArray("http/1.1 101 Switching Protocols") << 600;
        QTest::newRow("no reply") << QByteArray() << 1600;
    }
    void refusedUpgrade()
    {
        QFETCH(QByteArray, statusLine);
        QFETCH(int, minGapMs);
        FakeStreamServer server(QStringLiteral("127.0.0.52"));
        QVERIFY(server.listen());
        server.setStatusLine(statusLine);
        QVERIFY(setServerIp(server.ip()));
        Receiver receiver;
        // The upper bound stops real pauses (2 s each) and grows by how late a sleeper
        // beside the run woke.
        bool connected = false;
        const BesideSleep run = timeBesideSleep(minGapMs + 2500, [&] {
            receiver.client.Start();
            connected = server.waitConnections(2, 10000);
        });
        QVERIFY(connected);
        const QList<qint64> at = server.acceptTimesMs();
        const qint64 gap = at.at(1) - at.at(0);
        QVERIFY2(gap >= minGapMs - 50 && gap <= minGapMs + 2500 + run.lateMs,
                 qPrintable(QString("gap %1 ms; %2").arg(gap).arg(QString::fromLatin1(run.text()))));
        QCOMPARE(server.clientFrames().size(), 0);
    }

    // Text messages before a data frame: what sets the codec and when data starts to pass.
    void jsonMessages_data()
    {
        QTest::addColumn<QByteArrayList>("texts");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<int>("codec");
        QTest::addColumn<int>("width");
        const QByteArray info1 = "{\"cmd\":\"streaminfo\",\"data\":{\"enctype\":1,\"w\":1920,\"h\":1080}}";
        QTest::newRow("streaminfo") << QByteArrayList{info1} << true << 1 << 1920;
        QTest::newRow("other first, streaminfo ignored")
            << QByteArrayList{"{\"cmd\":\"hello\"}", info1} << true << 0 << 0;
        QTest::newRow("pausestream first only sets the flag")
            << QByteArrayList{"{\"cmd\":\"pausestream\",\"data\":{\"status\":1}}"} << true << 0 << 0;
        QTest::newRow("enctype as text") << QByteArrayList{"{\"cmd\":\"streaminfo\",\"data\":{\"enctype\":\"1\",\"w\":640}}"}
                                         << true << 0 << 640;
        QTest::newRow("data not an object") << QByteArrayList{"{\"cmd\":\"streaminfo\",\"data\":[1]}"} << true << 0 << 0;
        QTest::newRow("broken json") << QByteArrayList{"{\"cmd\":\"streaminfo\""} << false << 0 << 0;
        QTest::newRow("leading space") << QByteArrayList{" " + info1} << false << 0 << 0;
        QTest::newRow("array") << QByteArrayList{"[1,2]"} << false << 0 << 0;
    }
    void jsonMessages()
    {
        QFETCH(QByteArrayList, texts);
        QFETCH(bool, passes);
        QFETCH(int, codec);
        QFETCH(int, width);
        FakeStreamServer server(QStringLiteral("127.0.0.53"));
        QVERIFY(server.listen());
        QList<FakeWsFrame> greeting;
        for (const QByteArray &text : texts)
            greeting.append(FakeWsFrame::text(text));
        greeting << FakeWsFrame::binary("packet") << FakeWsFrame::binary("second");
        server.setGreeting(greeting);
        QVERIFY(setServerIp(server.ip()));
        Receiver receiver;
        receiver.client.Start();
        QVERIFY(server.waitFramesSent(greeting.size(), 10000));
        if (passes) {
            QTRY_COMPARE_WITH_TIMEOUT(receiver.recorder.count(), 2, 10000);
            QCOMPARE(receiver.recorder.bodies(), (QByteArrayList{"packet", "second"}));
            QCOMPARE(receiver.recorder.codecs(), (QList<int>{codec, codec}));
            QCOMPARE(receiver.recorder.events(), (QList<int>{0, 0}));
        } else {
            // Nothing passes until a JSON object comes.
            server.send({FakeWsFrame::text("{\"cmd\":\"x\"}"), FakeWsFrame::binary("third")});
            QTRY_COMPARE_WITH_TIMEOUT(receiver.recorder.count(), 1, 10000);
            QCOMPARE(receiver.recorder.bodies(), QByteArrayList{"third"});
        }
        QVERIFY(receiver.client.hasStreamInfo());
        QCOMPARE(receiver.client.width(), width);
        QCOMPARE(receiver.client.height(), width == 1920 ? 1080 : 0);
        QCOMPARE(receiver.info.codecType.load(), 0); // the record is not written here
    }

    // Frames in every form the server may use; all come out as sent.
    void serverFrames_data()
    {
        QTest::addColumn<QList<FakeWsFrame>>("frames");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::addColumn<int>("splitBytes");
        QTest::addColumn<QByteArray>("stdoutText");
        const QByteArray small = pattern(100, 1);
        const QByteArray mid = pattern(65535, 2);
        const QByteArray big = pattern(70000, 3);
        const QByteArray two = pattern(2000, 7);
        auto masked = [](FakeWsFrame f) {
            f.masked = true;
            return f;
        };
        auto bits = [](FakeWsFrame f, int b) {
            f.lengthBits = b;
            return f;
        };
        auto noFin = [](FakeWsFrame f) {
            f.fin = false;
            return f;
        };
        QTest::newRow("masked") << QList<FakeWsFrame>{masked(streamInfo(1)), masked(FakeWsFrame::binary(small)),
                                                      masked(FakeWsFrame::binary(big))}
                                << QByteArrayList{small, big} << 0 << QByteArray();
        QTest::newRow("16- and 64-bit forms of small lengths")
            << QList<FakeWsFrame>{streamInfo(1), bits(FakeWsFrame::binary(small), 16),
                                  bits(FakeWsFrame::binary(small), 64)}
            << QByteArrayList{small, small} << 0 << QByteArray();
        QTest::newRow("shortest forms") << QList<FakeWsFrame>{streamInfo(1), FakeWsFrame::binary(mid),
                                                              FakeWsFrame::binary(big), FakeWsFrame::binary("")}
                                        << QByteArrayList{mid, big, QByteArray()} << 0 << QByteArray();
        // A message in pieces: a first frame without FIN, continuations (opcode 0) up to
        // one with FIN, control frames between them.
        auto piece = [](const QByteArray &payload, int at, int size, bool first, bool last) {
            FakeWsFrame f = FakeWsFrame::binary(payload.mid(at, size));
            f.opcode = first ? 2 : 0;
            f.fin = last;
            return f;
        };
        QTest::newRow("message in pieces")
            << QList<FakeWsFrame>{streamInfo(1), piece(big, 0, 30000, true, false), FakeWsFrame::ping(),
                                  piece(big, 30000, 30000, false, false), FakeWsFrame{10, "pong"},
                                  piece(big, 60000, 10000, false, true), FakeWsFrame::binary(small)}
            << QByteArrayList{big, small} << 0 << QByteArray();
        QTest::newRow("masked pieces of every length form, split")
            << QList<FakeWsFrame>{streamInfo(1), masked(bits(piece(two, 0, 100, true, false), 64)),
                                  masked(bits(piece(two, 100, 1500, false, false), 16)),
                                  masked(piece(two, 1600, 400, false, true))}
            << QByteArrayList{two} << 7 << QByteArray();
        FakeWsFrame infoHead = streamInfo(1);
        FakeWsFrame infoTail = infoHead;
        infoHead.payload = infoHead.payload.left(20);
        infoHead.fin = false;
        infoTail.payload = infoTail.payload.mid(20);
        infoTail.opcode = 0;
        QTest::newRow("text message in pieces names the codec")
            << QList<FakeWsFrame>{infoHead, FakeWsFrame::ping(), infoTail, FakeWsFrame::binary(small)}
            << QByteArrayList{small} << 0 << QByteArray();
        QTest::newRow("empty last piece") << QList<FakeWsFrame>{streamInfo(1), piece(small, 0, 100, true, false),
                                                                piece(small, 100, 0, false, true)}
                                          << QByteArrayList{small} << 0 << QByteArray();
        // Pieces that break the rules are dropped, and the link stays.
        QTest::newRow("without FIN, then a new message")
            << QList<FakeWsFrame>{streamInfo(1), noFin(FakeWsFrame::binary(small)), FakeWsFrame::binary(big)}
            << QByteArrayList{big} << 0 << QByteArray("message without its last frame dropped, opcode:2, len:100");
        QTest::newRow("continuation without a message")
            << QList<FakeWsFrame>{streamInfo(1), piece(small, 0, 100, false, true), FakeWsFrame::binary(mid)}
            << QByteArrayList{mid} << 0 << QByteArray("continuation frame without a message dropped, len:100");
        QTest::newRow("split in 7-byte pieces")
            << QList<FakeWsFrame>{masked(streamInfo(1)), FakeWsFrame::binary(small),
                                  masked(FakeWsFrame::binary(pattern(2000, 6)))}
            << QByteArrayList{small, pattern(2000, 6)} << 7 << QByteArray();
        QTest::newRow("ping and pong ignored")
            << QList<FakeWsFrame>{streamInfo(1), FakeWsFrame::ping(), FakeWsFrame::binary(small),
                                  FakeWsFrame{10, "pong"}, FakeWsFrame{3, "reserved"}, FakeWsFrame::binary(mid)}
            << QByteArrayList{small, mid} << 0 << QByteArray();
    }
    void serverFrames()
    {
        QFETCH(QList<FakeWsFrame>, frames);
        QFETCH(QByteArrayList, expected);
        QFETCH(int, splitBytes);
        QFETCH(QByteArray, stdoutText);
        StdoutCapture out;
        FakeStreamServer server(QStringLiteral("127.0.0.54"));
        QVERIFY(server.listen());
        server.setGreeting(frames);
        server.setSplit(splitBytes, splitBytes > 0 ? 1 : 0);
        QVERIFY(setServerIp(server.ip()));
        Receiver receiver;
        receiver.client.Start();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.recorder.count(), expected.size(), 20000);
        QCOMPARE(receiver.recorder.bodies(), expected);
        QCOMPARE(receiver.recorder.codecs(), QVector<int>(expected.size(), 1).toList());
        QCOMPARE(server.connections(), 1);
        QCOMPARE(server.clientFrames().size(), 2); // no pong, no close
        if (!stdoutText.isEmpty())
            QVERIFY(out.text().contains(stdoutText));
    }

    // A frame of 700,000 bytes grows the buffer to 700,416 and passes whole; the buffer
    // then stays.
    void bufferGrows()
    {
        FakeStreamServer server(QStringLiteral("127.0.0.55"));
        QVERIFY(server.listen());
        const QByteArray large = pattern(700000, 9);
        const QByteArray exact = pattern(614399, 4); // with its terminating byte it just fits
        server.setGreeting({streamInfo(0), FakeWsFrame::binary(exact)});
        QVERIFY(setServerIp(server.ip()));
        Receiver receiver(kUrl, 0, 1);
        QCOMPARE(receiver.client.receiveBufferSize(), 614400);
        receiver.client.Start();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.recorder.count(), 1, 10000);
        QCOMPARE(receiver.client.receiveBufferSize(), 614400);
        server.send({FakeWsFrame::binary(large), FakeWsFrame::binary("x")});
        QTRY_COMPARE_WITH_TIMEOUT(receiver.recorder.count(), 3, 10000);
        QCOMPARE(receiver.recorder.bodies(), (QByteArrayList{exact, large, "x"}));
        QCOMPARE(receiver.client.receiveBufferSize(), 700416);
    }

    // Frames that break: each drops the link, and the next connection starts afresh.
    void brokenFrames_data()
    {
        QTest::addColumn<QList<FakeWsFrame>>("broken");
        QTest::addColumn<QByteArray>("stdoutText");
        FakeWsFrame huge = FakeWsFrame::binary("");
        huge.announce = true;
        huge.announced = quint64(1) << 40;
        QTest::newRow("length 2^40") << QList<FakeWsFrame>{huge} << QByteArray("frame too large:1099511627776");
        FakeWsFrame all = huge;
        all.announced = ~quint64(0);
        QTest::newRow("length 2^64-1") << QList<FakeWsFrame>{all} << QByteArray("frame too large:18446744073709551615");
        FakeWsFrame above = huge;
        above.announced = 8388609;
        QTest::newRow("one above 8 MiB") << QList<FakeWsFrame>{above} << QByteArray("frame too large:8388609");
        FakeWsFrame stall = FakeWsFrame::binary(pattern(500, 1));
        stall.announce = true;
        stall.announced = 1000;
        QTest::newRow("payload stalls") << QList<FakeWsFrame>{stall} << QByteArray("timeout error:");
        FakeWsFrame cut = FakeWsFrame::binary(pattern(1000, 2));
        cut.cutAfter = 500;
        QTest::newRow("closed in payload") << QList<FakeWsFrame>{cut} << QByteArray("Socket Disconnet:");
        FakeWsFrame cutHead = FakeWsFrame::binary(pattern(70000, 3));
        cutHead.cutAfter = 5;
        QTest::newRow("closed in header") << QList<FakeWsFrame>{cutHead} << QByteArray("read frame payload length(64) failed");
        QTest::newRow("close frame") << QList<FakeWsFrame>{FakeWsFrame::close()} << QByteArray();
        // The cap holds for a whole message: its pieces together may not pass 8 MiB.
        FakeWsFrame head = FakeWsFrame::binary(pattern(1000, 4));
        head.fin = false;
        FakeWsFrame tail{0, ""};
        tail.announce = true;
        tail.announced = 8388608 - 1000 + 1;
        QTest::newRow("message one above 8 MiB") << QList<FakeWsFrame>{head, FakeWsFrame::ping(), tail}
                                                 << QByteArray("message too large:8388609");
    }
    void brokenFrames()
    {
        QFETCH(QList<FakeWsFrame>, broken);
        QFETCH(QByteArray, stdoutText);
        StdoutCapture out;
        FakeStreamServer server(QStringLiteral("127.0.0.56"));
        QVERIFY(server.listen());
        server.setGreeting(QList<FakeWsFrame>{streamInfo(1), FakeWsFrame::binary("first")} + broken);
        QVERIFY(setServerIp(server.ip()));
        Receiver receiver;
        receiver.client.Start();
        QVERIFY(server.waitConnections(2, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.recorder.count(), 2, 10000);
        QCOMPARE(receiver.recorder.bodies(), (QByteArrayList{"first", "first"}));
        QCOMPARE(receiver.client.receiveBufferSize(), 614400);
        if (!stdoutText.isEmpty())
            QVERIFY2(out.text().contains(stdoutText), out.text().constData());
        // The client never answers with a close frame.
        for (const FakeWsClientFrame &frame : server.clientFrames())
            QCOMPARE(frame.opcode, 1);
    }

    // After a close frame the next attempt follows one pause later; a ping changes nothing.
    void closeFramePause()
    {
        WebSocketClient::Timing timing = fastTiming();
        timing.pauseMs = 1000;
        WebSocketClient::setTiming(timing);
        FakeStreamServer server(QStringLiteral("127.0.0.57"));
        QVERIFY(server.listen());
        server.setGreeting({streamInfo(1), FakeWsFrame::ping(), FakeWsFrame::binary("a")});
        QVERIFY(setServerIp(server.ip()));
        Receiver receiver;
        receiver.client.Start();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.recorder.count(), 1, 10000);
        // One pause: two would put it beyond 2 s. The bound lies halfway between and grows
        // by how late a thread sleeping as long beside the wait woke.
        qint64 closedAt = 0;
        bool again = false;
        const BesideSleep run = timeBesideSleep(1500, [&] {
            closedAt = server.elapsedMs();
            server.send({FakeWsFrame::close()});
            again = server.waitConnections(2, 10000);
        });
        QVERIFY(again);
        QVERIFY(server.closedByPeer() >= 1);
        const qint64 sinceClose = server.acceptTimesMs().at(1) - closedAt;
        QVERIFY2(sinceClose >= 950 && sinceClose <= 1500 + run.lateMs,
                 qPrintable(QString("%1 ms since the close; %2").arg(sinceClose).arg(QString::fromLatin1(run.text()))));
        QVERIFY(server.waitClientFrames(4, 10000));
        for (const FakeWsClientFrame &frame : server.clientFrames())
            QCOMPARE(frame.opcode, 1);
    }

    // No server host: the loop only pauses.
    void emptyServerIpNeverConnects()
    {
        FakeStreamServer server(QStringLiteral("127.0.0.58"));
        QVERIFY(server.listen());
        QVERIFY(setServerIp(QString()));
        Receiver receiver;
        QCOMPARE(receiver.client.serverUrl(), QString());
        receiver.client.Start();
        QTest::qWait(1000);
        QCOMPARE(server.connections(), 0);
        QVERIFY(!receiver.client.isConnected());
        receiver.client.Stop();
        QVERIFY(receiver.client.wait(kHangGuardMs));
    }

    // No callback once Stop has returned; the thread ends soon, also without a server.
    void stopWhileStreaming()
    {
        FakeStreamServer server(QStringLiteral("127.0.0.59"));
        QVERIFY(server.listen());
        QList<FakeWsFrame> frames{streamInfo(0)};
        for (int i = 0; i < 400; ++i)
            frames.append(FakeWsFrame::binary(pattern(2000, i)));
        server.setGreeting(frames);
        server.setFrameGapMs(5);
        QVERIFY(setServerIp(server.ip()));
        Receiver receiver;
        receiver.client.Start();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.recorder.count() > 10, 10000);
        receiver.client.Stop();
        const int atStop = receiver.recorder.count();
        QVERIFY(receiver.client.wait(kHangGuardMs));
        QCOMPARE(receiver.recorder.count(), atStop);
        QVERIFY(!receiver.client.isConnected());
        QVERIFY(!receiver.client.isPlaying());
    }
    void stopWhileUnreachable()
    {
        QVERIFY(setServerIp(QStringLiteral("127.0.0.60"))); // nothing listens
        Receiver receiver;
        receiver.client.Start();
        QTest::qWait(300);
        receiver.client.Stop();
        QVERIFY(receiver.client.wait(kHangGuardMs));
    }

    // Credentials in the stream address never reach the log.
    void debugLinesMaskCredentials()
    {
        LogCapture log;
        QVERIFY(setServerIp(QStringLiteral("127.0.0.60")));
        {
            Receiver receiver(QStringLiteral("rtsp://admin:s3cret@127.0.0.9/live"));
            receiver.client.Start();
            receiver.client.Stop();
            QVERIFY(receiver.client.wait(kHangGuardMs));
        }
        QCOMPARE(log.count(QStringLiteral("WebSocketClient::Start ws://127.0.0.60:9788 rtsp://***@127.0.0.9/live")), 1);
        QCOMPARE(log.count(QStringLiteral("WebSocketClient::Stop ws://127.0.0.60:9788 rtsp://***@127.0.0.9/live")), 1);
        QCOMPARE(log.count(QStringLiteral("WebSocketClient::~WebSocketClient end  rtsp://***@127.0.0.9/live")), 1);
        QVERIFY(!log.contains(QStringLiteral("s3cret")));
    }

    // Whole clips through the registry: the relayed client gets this receiver, and its
    // pictures are the reference decoder's; "enctype" 1 makes them HEVC. A server may send
    // every packet as a message in pieces, with pings between them.
    void registryDecodesClip_data()
    {
        QTest::addColumn<bool>("useHevc");
        QTest::addColumn<int>("streamType");
        QTest::addColumn<int>("pieceBytes");
        QTest::newRow("h264 main") << false << 0 << 0;
        QTest::newRow("hevc main") << true << 0 << 0;
        QTest::newRow("h264 sub") << false << 1 << 0;
        QTest::newRow("hevc sub") << true << 1 << 0;
        QTest::newRow("h264 main in pieces") << false << 0 << 100;
        QTest::newRow("hevc sub in pieces") << true << 1 << 100;
    }
    void registryDecodesClip()
    {
        QFETCH(bool, useHevc);
        QFETCH(int, streamType);
        QFETCH(int, pieceBytes);
        const SmallClip &clip = useHevc ? SmallClip::hevc() : SmallClip::h264();
        RelayedStream stream(QStringLiteral("127.0.0.61"));
        stream.server.setFragmentBytes(pieceBytes);
        // Frames that come before the first JSON message are dropped.
        QVERIFY(stream.start(binaries(clip.packets.mid(0, 3)) + QList<FakeWsFrame>{streamInfo(useHevc ? 1 : 0)},
                             QStringLiteral("relay"), streamType));
        VideoClientBase *client = stream.client();
        QCOMPARE(client->kind(), int(VideoClientBase::Relayed));
        QVERIFY(stream.feed(clip.packets));
        StreamSink &sink = stream.sink;
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), 20, 20000);
        QCOMPARE(sink.md5s(), clip.md5s);
        QCOMPARE(client->reportedCodecType(), useHevc ? 1 : 0);
        QCOMPARE(client->currentCodecType(), useHevc ? 1 : 0);
        // Every frame read: a packet longer than a piece came as its pieces and a ping.
        int frames = 1; // "streaminfo"
        for (const StreamGen::Packet &p : clip.packets.mid(0, 3) + clip.packets) {
            const int size = p.data.size();
            frames += pieceBytes > 0 && size > pieceBytes ? (size + pieceBytes - 1) / pieceBytes + 1 : 1;
        }
        QTRY_COMPARE(stream.receiver()->framesRead(), qint64(frames));
        if (pieceBytes > 0) // most packets came in pieces
            QVERIFY2(frames > 2 * (3 + 20 + 1), qPrintable(QString::number(frames)));
    }

    // The upgrade reply is read up to its empty line, however long (up to 16 KB), and the
    // frames a server writes behind it in the same segment are the stream's first.
    void upgradeReplyWithFrames_data()
    {
        QTest::addColumn<bool>("framesWithReply");
        QTest::addColumn<int>("padding");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("frames in the reply's segment") << true << 0 << true;
        QTest::newRow("reply of 3,000 bytes") << false << 3000 << true;
        // 142 bytes besides the padding: the empty line spans bytes 2046 to 2049, across
        // the end of the first read.
        QTest::newRow("empty line across two reads") << true << 1908 << true;
        QTest::newRow("reply of 16,000 bytes and frames") << true << 16000 << true;
        QTest::newRow("reply beyond 16 KB") << false << 16400 << false;
    }
    void upgradeReplyWithFrames()
    {
        QFETCH(bool, framesWithReply);
        QFETCH(int, padding);
        QFETCH(bool, accepted);
        const SmallClip &clip = SmallClip::h264();
        RelayedStream stream(QStringLiteral("127.0.0.65"));
        stream.server.setGreetingWithReply(framesWithReply);
        stream.server.setReplyPadding(padding);
        QVERIFY(stream.start(QList<FakeWsFrame>{streamInfo(0)} + binaries(clip.packets.mid(0, 3)),
                             QStringLiteral("upgrade"), 0));
        FakeStreamServer &server = stream.server;
        if (!accepted) {
            QVERIFY(server.waitConnections(2, 10000));
            QCOMPARE(server.clientFrames().size(), 0);
            QCOMPARE(stream.sink.count(), 0);
            return;
        }
        QVERIFY(server.waitClientFrames(2, 10000));
        QVERIFY(stream.feed(clip.packets.mid(3), 3));
        QTRY_COMPARE_WITH_TIMEOUT(stream.sink.count(), 20, 20000);
        QCOMPARE(stream.sink.md5s(), clip.md5s);
        QCOMPARE(server.connections(), 1);
    }

    // A 700,000-byte key picture: a main-stream client queues and decodes it, a
    // sub-stream client (slots of 409,600 bytes) drops it.
    void largePacketBySlotSize_data()
    {
        QTest::addColumn<int>("streamType");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("main") << 0 << true;
        QTest::newRow("sub") << 1 << false;
    }
    void largePacketBySlotSize()
    {
        QFETCH(int, streamType);
        QFETCH(bool, decoded);
        LogCapture log;
        const SmallClip &clip = SmallClip::h264();
        QByteArray key = clip.packets.first().data;
        QVERIFY(clip.packets.first().key);
        key.append(QByteArray(700000 - key.size(), '\0')); // trailing zero bytes of the stream
        RelayedStream stream(QStringLiteral("127.0.0.62"));
        QVERIFY(stream.start(QList<FakeWsFrame>{streamInfo(0), FakeWsFrame::binary(key)}
                                 + binaries(clip.packets.mid(1, 9)),
                             QStringLiteral("large"), streamType));
        WebSocketClient *receiver = stream.receiver();
        StreamSink &sink = stream.sink;
        QTRY_COMPARE_WITH_TIMEOUT(receiver->receiveBufferSize(), 700416, 10000);
        const QString tooLarge = QStringLiteral("frameBuff is too large ,len:700000,BUFF_PACKET_SIZE:409600");
        if (decoded) {
            QTRY_COMPARE_WITH_TIMEOUT(sink.count(), 10, 10000);
            QCOMPARE(sink.md5s(), clip.md5s.mid(0, 10));
            QVERIFY(!log.contains(QStringLiteral("frameBuff is too large")));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(tooLarge), 10000);
            QCOMPARE(sink.count(), 0);
        }
    }

    // "pausestream" freezes the views, whatever its status; the next packet thaws them.
    void pauseFreezesViews_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("status 0") << 0;
        QTest::newRow("status 1") << 1;
    }
    void pauseFreezesViews()
    {
        QFETCH(int, status);
        const SmallClip &clip = SmallClip::h264();
        RelayedStream stream(QStringLiteral("127.0.0.63"));
        QVERIFY(stream.start(QList<FakeWsFrame>{streamInfo(0)} + binaries(clip.packets.mid(0, 10)),
                             QStringLiteral("pause"), 1));
        WebSocketClient *receiver = stream.receiver();
        StreamSink &sink = stream.sink;
        FakeStreamServer &server = stream.server;
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), 10, 10000);
        QVERIFY(!sink.frozen.load());
        server.send({FakeWsFrame::text(QStringLiteral("{\"cmd\":\"pausestream\",\"data\":{\"status\":%1}}")
                                           .arg(status)
                                           .toLatin1())});
        QTRY_VERIFY_WITH_TIMEOUT(sink.frozen.load(), 10000);
        QCOMPARE(receiver->pauseStatus(), status);
        QCOMPARE(sink.count(), 10);
        server.send(binaries(clip.packets.mid(10, 1)));
        QTRY_VERIFY_WITH_TIMEOUT(!sink.frozen.load(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), 11, 10000);
        QCOMPARE(sink.md5s(), clip.md5s.mid(0, 11));
    }

    // While the registry pauses the stream, text and data frames are ignored (a
    // "pausestream" too) and the link stays; after resuming, packets pass again.
    void pausedByRegistry()
    {
        const SmallClip &clip = SmallClip::h264();
        RelayedStream stream(QStringLiteral("127.0.0.64"));
        QVERIFY(stream.start(QList<FakeWsFrame>{streamInfo(0)} + binaries(clip.packets.mid(0, 10)),
                             QStringLiteral("paused"), 1));
        VideoClientBase *client = stream.client();
        WebSocketClient *receiver = stream.receiver();
        StreamSink &sink = stream.sink;
        FakeStreamServer &server = stream.server;
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), 10, 10000);
        client->setPaused(true);
        QVERIFY(!receiver->isPlaying());
        const qint64 before = receiver->framesRead();
        server.send(QList<FakeWsFrame>{FakeWsFrame::text("{\"cmd\":\"pausestream\",\"data\":{\"status\":9}}")}
                    + binaries(clip.packets.mid(15, 5)));
        QTRY_COMPARE_WITH_TIMEOUT(receiver->framesRead(), before + 6, 10000);
        QVERIFY(!sink.frozen.load());
        QCOMPARE(receiver->pauseStatus(), 0);
        client->setPaused(false);
        QVERIFY(receiver->isPlaying());
        server.send(binaries(clip.packets.mid(10, 5)));
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), 15, 10000);
        QCOMPARE(sink.md5s(), clip.md5s.mid(0, 15));
        QCOMPARE(client->reportedCodecType(), 0);
        QCOMPARE(server.connections(), 1);
    }

private:
    std::unique_ptr<ViewEnv> m_env;
};

VELSTRO_ISOLATED_TEST_MAIN(TestWebSocketClient, QCoreApplication)
#include "tst_websocketclient.moc"
