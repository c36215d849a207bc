// The encoder preview receiver against a fake encoder on TCP 9705: the request bytes,
// the silence drop at real timing, a wrong magic, body sizes at and above each stream's
// capacity (also with the top bit set), the key-picture gate, headers and bodies that
// come split, stall or break off, pausing, stopping, and whole clips through the stream
// registry decoded as the reference decoder does, with a codec change on the way.
#include "preview/packetring.h"
#include "preview/previewtcpclient.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"
#include "sources/txsourcedevinfo.h"

#include "besidesleep.h"
#include "fakeencoder.h"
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

#include <QtTest>

#include <memory>

namespace {

using Clip = SmallClip;

const Clip &h264()
{
    return SmallClip::h264();
}

const Clip &hevc()
{
    return SmallClip::hevc();
}

QList<FakeEncoderPicture> playlist(const Clip &clip)
{
    return FakeEncoder::pictures(clip.packets, clip.codec, 25, 320, 180);
}

QByteArrayList bodies(const Clip &clip)
{
    QByteArrayList out;
    for (const StreamGen::Packet &p : clip.packets)
        out.append(p.data);
    return out;
}

// A receiver wired to a recorder; stopped and waited for however the test ends.
struct Receiver
{
    PacketRecorder recorder;
    StreamInfoRecord info;
    PreviewTcpClient client;

    Receiver(const QString &ip, int streamType, int codecType = 1)
        : client(ip, streamType)
    {
        client.attach(&recorder, &PacketRecorder::callback, &info, codecType);
    }
    void start() { client.startReceiver(); }
};

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class TestPreviewTcpClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
        QCOMPARE(h264().md5s.size(), 20);
        QCOMPARE(hevc().md5s.size(), 20);
    }
    void cleanup()
    {
        // The timing is reset only once no receiver of this test is left to read it.
        QTRY_COMPARE(VideoClientManager::instance()->streamCount(), 0);
        QTRY_COMPARE(liveClientThreads(), 0);
        PreviewTcpClient::setTiming({});
        VideoClientManager::instance()->checkTimer()->stop();
    }

    void requestBytes_data()
    {
        QTest::addColumn<int>("streamType");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("main") << 0 << hex("67452301 01A00000 00000000 0C000000 00000000 00000000 00000000 00000000");
        QTest::newRow("sub") << 1 << hex("67452301 01A00000 00000000 0C000000 00000000 00000000 01000000 00000000");
        QTest::newRow("third") << 2 << hex("67452301 01A00000 00000000 0C000000 00000000 00000000 02000000 00000000");
        QTest::newRow("other") << 7 << hex("67452301 01A00000 00000000 0C000000 00000000 00000000 02000000 00000000");
    }
    void requestBytes()
    {
        QFETCH(int, streamType);
        QFETCH(QByteArray, request);
        FakeEncoder encoder(QStringLiteral("127.0.0.21"));
        QVERIFY(encoder.listen());
        encoder.setSilent(true);
        Receiver receiver(encoder.ip(), streamType);
        receiver.start();
        QVERIFY(encoder.waitConnections(1, 10000));
        QTRY_COMPARE(encoder.requests().size(), 1);
        QCOMPARE(encoder.requests().first(), request);
    }

    // Real timing: 52 empty waits of 100 ms drop the link, and the next connect follows
    // at once.
    void silentEncoderDropped()
    {
        FakeEncoder encoder(QStringLiteral("127.0.0.22"));
        QVERIFY(encoder.listen());
        encoder.setSilent(true);
        Receiver receiver(encoder.ip(), 0);
        // The waits begin at the connect, which the first accept may be seen long after:
        // the second accept is timed from the fake's making, before the connect, so the 52
        // waits are in it however late it is seen. A pause before the redial (2 s) or
        // waits twice as long pass the upper bound, grown by how late a sleeper beside woke.
        bool connected = false;
        const BesideSleep run = timeBesideSleep(6500, [&] {
            receiver.start();
            connected = encoder.waitConnections(2, 30000);
        });
        QVERIFY(connected);
        const QList<qint64> at = encoder.acceptTimesMs();
        const qint64 gap = at.at(1) - at.at(0);
        QVERIFY2(at.at(1) >= 5000 && gap < 6500 + run.lateMs,
                 qPrintable(QString("second accept at %1 ms, gap %2 ms; %3").arg(at.at(1)).arg(gap).arg(QString::fromLatin1(run.text()))));
        QTRY_COMPARE(encoder.requests().size(), 2);
        QCOMPARE(receiver.recorder.count(), 0);
    }

    void wrongMagic()
    {
        LogCapture log;
        FakeEncoder encoder(QStringLiteral("127.0.0.23"));
        QVERIFY(encoder.listen());
        encoder.setWrongMagic(true);
        encoder.setPlaylist(playlist(h264()).mid(0, 2));
        Receiver receiver(encoder.ip(), 0);
        // The first accept is stamped before the wrong header goes out, so before the pause:
        // the gap is the pause at least however late either is seen. A link left until the
        // silence drops it (5.2 s) passes the upper bound, grown by how late a sleeper woke.
        bool connected = false;
        const BesideSleep run = timeBesideSleep(4000, [&] {
            receiver.start();
            connected = encoder.waitConnections(2, 30000);
        });
        QVERIFY(connected);
        const QList<qint64> at = encoder.acceptTimesMs();
        const qint64 gap = at.at(1) - at.at(0);
        QVERIFY2(gap >= 1000 && gap < 4000 + run.lateMs,
                 qPrintable(QString("gap %1 ms; %2").arg(gap).arg(QString::fromLatin1(run.text()))));
        QVERIFY(log.contains(QStringLiteral("disconnect doRecvHead :127.0.0.23  \n")));
        QCOMPARE(receiver.recorder.count(), 0);
    }

    void bodySize_data()
    {
        QTest::addColumn<int>("streamType");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("main at capacity") << 0 << 1572824 << qint64(-1) << true;
        QTest::newRow("main one above") << 0 << 1572825 << qint64(-1) << false;
        QTest::newRow("main top bit set") << 0 << 4096 << qint64(0x80000000) << false;
        QTest::newRow("main all bits set") << 0 << 4096 << qint64(0xFFFFFFFF) << false;
        QTest::newRow("sub at capacity") << 1 << 614360 << qint64(-1) << true;
        QTest::newRow("sub one above") << 1 << 614361 << qint64(-1) << false;
        QTest::newRow("third at capacity") << 2 << 204760 << qint64(-1) << true;
        QTest::newRow("third one above") << 2 << 204761 << qint64(-1) << false;
        QTest::newRow("empty body") << 0 << 0 << qint64(-1) << true;
    }
    void bodySize()
    {
        QFETCH(int, streamType);
        QFETCH(int, bodyBytes);
        QFETCH(qint64, announced);
        QFETCH(bool, accepted);
        LogCapture log;
        FakeEncoder encoder(QStringLiteral("127.0.0.24"));
        QVERIFY(encoder.listen());
        QByteArray body(bodyBytes, '\0');
        for (int i = 0; i < body.size(); ++i)
            body[i] = char(i * 7 + 3);
        FakeEncoderPicture picture{body, 0, 25, 1920, 1080, 0};
        encoder.setPlaylist({picture});
        encoder.setAnnouncedSize(announced);
        Receiver receiver(encoder.ip(), streamType);
        receiver.start();
        if (accepted) {
            QTRY_COMPARE_WITH_TIMEOUT(receiver.recorder.count(), 1, 10000);
            QCOMPARE(receiver.recorder.bodies().first(), body);
            QCOMPARE(receiver.recorder.events(), QList<int>{0});
            QCOMPARE(encoder.connections(), 1);
            QVERIFY(!log.contains(QStringLiteral("frmSize error")));
        } else {
            QVERIFY(encoder.waitConnections(2, 10000));
            QVERIFY(log.contains(QStringLiteral("disconnect doRecvBody frmSize error :127.0.0.24  \n")));
            QCOMPARE(receiver.recorder.count(), 0);
        }
    }

    // Pictures before the first key picture are dropped; from the key picture on every
    // picture goes on, with the header's codec byte and size in the stream info.
    void keyPictureGate()
    {
        FakeEncoder encoder(QStringLiteral("127.0.0.25"));
        QVERIFY(encoder.listen());
        const QList<FakeEncoderPicture> clip = playlist(h264());
        QVERIFY(clip.at(0).frameType == 0 && clip.at(1).frameType != 0);
        encoder.setPlaylist(clip.mid(1, 4) + clip);
        Receiver receiver(encoder.ip(), 0, 1);
        receiver.start();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.recorder.count(), 20, 10000);
        QCOMPARE(receiver.recorder.bodies(), bodies(h264()));
        QCOMPARE(receiver.recorder.codecs(), QVector<int>(20, 0).toList());
        QCOMPARE(receiver.info.width.load(), 320);
        QCOMPARE(receiver.info.height.load(), 180);
        QCOMPARE(receiver.info.frameRate.load(), 25);
        QCOMPARE(receiver.info.codecType.load(), 0);
        QCOMPARE(encoder.connections(), 1);
    }

    // A peer that splits, stalls or breaks off: split and short stalls change nothing; a
    // body that breaks off or stalls past the limit, or a header that stalls, drops the
    // link, and the next connection starts again at a key picture.
    void brokenPeer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("logText");
        QTest::addColumn<int>("brokenAt"); // pictures passed on before the break; -1 none
        QTest::newRow("split in 7-byte pieces") << "split7" << QString() << -1;
        QTest::newRow("split with gaps") << "splitGaps" << QString() << -1;
        QTest::newRow("short stall in body") << "stallShort" << QString() << -1;
        QTest::newRow("long stall in body") << "stallLong" << "disconnect doRecvBody error :127.0.0.26  \n" << 3;
        QTest::newRow("close in body") << "close" << "disconnect doRecvBody error :127.0.0.26  \n" << 3;
        QTest::newRow("stall in header") << "headerStall" << "disconnect doRecvHead :127.0.0.26  \n" << 0;
    }
    void brokenPeer()
    {
        QFETCH(QString, mode);
        QFETCH(QString, logText);
        QFETCH(int, brokenAt);
        PreviewTcpClient::Timing timing;
        timing.bodyStallMs = 400;
        timing.retryPauseMs = 200;
        timing.headerStepMs = 500; // splits under heavy load must not fail a header
        LogCapture log;
        FakeEncoder encoder(QStringLiteral("127.0.0.26"));
        QVERIFY(encoder.listen());
        const QList<FakeEncoderPicture> clip = playlist(h264()).mid(0, 10);
        encoder.setPlaylist(clip);
        if (mode == QLatin1String("split7")) {
            encoder.setSplit(7, 0);
        } else if (mode == QLatin1String("splitGaps")) {
            encoder.setSplit(13, 2);
            encoder.setPlaylist(clip.mid(0, 4));
        } else if (mode == QLatin1String("stallShort")) {
            encoder.setStallInBody(3, 100, 150);
            timing.bodyStallMs = 2000;
        } else if (mode == QLatin1String("stallLong")) {
            encoder.setStallInBody(3, 100, 3000);
        } else if (mode == QLatin1String("close")) {
            encoder.setCloseInBody(3, 100);
        } else if (mode == QLatin1String("headerStall")) {
            timing.headerStepMs = 20;
            encoder.setSplit(20, 400);
            encoder.setPlaylist(clip.mid(0, 1));
        }
        PreviewTcpClient::setTiming(timing);
        Receiver receiver(encoder.ip(), 0);
        receiver.start();
        const QByteArrayList whole = bodies(h264()).mid(0, clip.size());
        if (brokenAt < 0) {
            const int expected = mode == QLatin1String("splitGaps") ? 4 : 10;
            QTRY_COMPARE_WITH_TIMEOUT(receiver.recorder.count(), expected, 20000);
            QCOMPARE(receiver.recorder.bodies(), whole.mid(0, expected));
            QCOMPARE(encoder.connections(), 1);
            return;
        }
        QVERIFY(encoder.waitConnections(2, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(logText), kHangGuardMs);
        if (mode == QLatin1String("headerStall"))
            return; // every connection stalls the same way: nothing ever passes
        QTRY_COMPARE_WITH_TIMEOUT(receiver.recorder.count(), brokenAt + 10, 10000);
        QCOMPARE(receiver.recorder.bodies(), whole.mid(0, brokenAt) + whole);
    }

    // Paused: the link stays up however long, nothing is passed on; after resuming, the
    // first picture passed on is a key picture.
    void pausedKeepsLink()
    {
        // About 0.8 s of silence drops a link. The pictures come 100 ms apart, so only a
        // link whose dropped pictures did not count as traffic falls silent within the
        // 3 s it stays paused, and a loaded machine has far more than one gap to spare.
        PreviewTcpClient::Timing timing;
        timing.dataWaitMs = 50;
        timing.silenceLimit = 15;
        PreviewTcpClient::setTiming(timing);
        FakeEncoder encoder(QStringLiteral("127.0.0.27"));
        QVERIFY(encoder.listen());
        encoder.setPlaylist(FakeEncoder::pictures(h264().packets, 0, 10, 320, 180));
        encoder.setPaced(true);
        encoder.setRepeat(true);
        Receiver receiver(encoder.ip(), 0);
        receiver.client.setPaused(true);
        receiver.start();
        QVERIFY(encoder.waitPicturesSent(25, 15000));
        QCOMPARE(encoder.connections(), 1);
        QCOMPARE(receiver.recorder.count(), 0);
        // Resumed mid-clip: the first picture passed on is a key picture.
        QVERIFY(encoder.waitPicturesSent(33, 15000));
        receiver.client.setPaused(false);
        QTRY_VERIFY_WITH_TIMEOUT(receiver.recorder.count() >= 3, 10000);
        const QByteArray first = receiver.recorder.bodies().first();
        const QList<StreamGen::Packet> &packets = h264().packets;
        const int index = bodies(h264()).indexOf(first);
        QVERIFY(index >= 0);
        QVERIFY(packets.at(index).key);
        QCOMPARE(encoder.connections(), 1);
    }

    // No callback once stop has returned; the thread ends within 2 s.
    void stopWhileReceiving()
    {
        LogCapture log;
        FakeEncoder encoder(QStringLiteral("127.0.0.28"));
        QVERIFY(encoder.listen());
        encoder.setPlaylist(playlist(h264()));
        encoder.setRepeat(true);
        Receiver receiver(encoder.ip(), 0);
        receiver.start();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.recorder.count() > 50, 10000);
        QSignalSpy exited(&receiver.client, &PreviewTcpClient::exitThread);
        receiver.client.stop();
        const int atStop = receiver.recorder.count();
        QVERIFY(receiver.client.wait(kHangGuardMs));
        QCOMPARE(receiver.recorder.count(), atStop);
        QCOMPARE(exited.count(), 1);
        QVERIFY(!receiver.client.isReceiving());
        QVERIFY(log.contains(QStringLiteral("127.0.0.28,9705 PreviewTcpClient::run()--->exit \n")));
    }

    void stopWhileUnreachable()
    {
        // Nothing listens: the receiver sits in its pauses between attempts.
        Receiver receiver(QStringLiteral("127.0.0.29"), 0);
        receiver.start();
        QTest::qWait(300);
        receiver.client.stop();
        QVERIFY(receiver.client.wait(kHangGuardMs));
    }

    // The encoder's row gives the registry key; whole clips come out as the reference
    // decoder gives them, and the stream info holds the headers' size and rate.
    void registryDecodesClip_data()
    {
        QTest::addColumn<bool>("useHevc");
        QTest::newRow("h264") << false;
        QTest::newRow("hevc") << true;
    }
    void registryDecodesClip()
    {
        QFETCH(bool, useHevc);
        const Clip &clip = useHevc ? hevc() : h264();
        FakeEncoder encoder(QStringLiteral("127.0.0.30"));
        QVERIFY(encoder.listen());
        encoder.setPlaylist(playlist(clip));
        encoder.setPaced(true);
        DataQRM_Source_DevInfo row;
        {
            StdoutCapture out;
            fillTxSourceDevInfo(&row, "127.0.0.30", 1, QStringLiteral("N/A"));
        }
        StreamSink sink;
        SinkRegistration reg(&sink, QString::fromLatin1(row.id), row.type, 0, false, QString::fromLatin1(row.ip));
        QCOMPARE(reg.key(), QString::fromLatin1(row.id) + QStringLiteral("_0"));
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        QVERIFY(qobject_cast<PreviewTcpClient *>(client->receiver()));
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), 20, 20000);
        QCOMPARE(sink.md5s(), clip.md5s);
        QCOMPARE(client->streamInfo()->width.load(), 320);
        QCOMPARE(client->streamInfo()->height.load(), 180);
        QCOMPARE(client->streamInfo()->frameRate.load(), 25);
        QCOMPARE(encoder.requests().first().mid(24, 4), hex("00000000"));
    }

    // H.264 pictures (codec byte 0), then HEVC ones (1): the decoder, first opened for the
    // main stream's HEVC guess and reopened for H.264, is reopened once more, and every
    // picture of both codecs comes out, also when the decode thread is behind and the
    // ring holds the last H.264 packets behind the first HEVC one. The link is never
    // dropped for silence here, so the encoder plays its playlist once.
    void codecChangeReopensOnce_data()
    {
        QTest::addColumn<int>("firstH264");
        QTest::addColumn<bool>("decoderBehind");
        QTest::newRow("paced") << 0 << false;
        // From the second key picture, so the whole playlist fits the ring behind the
        // held first picture.
        QTest::newRow("decoder behind") << 10 << true;
    }
    void codecChangeReopensOnce()
    {
        QFETCH(int, firstH264);
        QFETCH(bool, decoderBehind);
        PreviewTcpClient::Timing timing;
        timing.silenceLimit = 1000000;
        PreviewTcpClient::setTiming(timing);
        const QList<FakeEncoderPicture> pictures = playlist(h264()).mid(firstH264) + playlist(hevc());
        QVERIFY(pictures.first().frameType == 0);
        FakeEncoder encoder(QStringLiteral("127.0.0.31"));
        QVERIFY(encoder.listen());
        encoder.setPlaylist(pictures);
        encoder.setPaced(!decoderBehind);
        StreamSink sink;
        if (decoderBehind)
            sink.hold();
        SinkRegistration reg(&sink, QStringLiteral("codecswitch"), 1, 0, false, encoder.ip());
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        // Paced, the encoder waits while the ring is half full (a loaded machine may hold
        // the decoder back for seconds), and stops before the registration ends the client.
        auto stopEncoder = qScopeGuard([&encoder] { encoder.stopListening(); });
        if (!decoderBehind)
            encoder.setGate(
                [client] { return client->ring()->filledCount() < qMax(1, client->ring()->slotCount() / 2); });
        if (decoderBehind) {
            QVERIFY(sink.waitHeld(20000));
            QCOMPARE(sink.md5s().first(), h264().md5s.at(firstH264));
            QVERIFY(encoder.waitPicturesSent(pictures.size(), 20000));
            // Everything sent waits in the ring but what the decoder took before its first
            // picture (how many differs between builds): so some H.264 packets still wait
            // behind the first HEVC one. Taken once the count holds still.
            const int hevcCount = hevc().md5s.size();
            int last = -1;
            QVERIFY(QTest::qWaitFor([&] {
                const int now = client->ring()->filledCount();
                const bool settled = now == last && now > hevcCount;
                last = now;
                if (!settled)
                    QTest::qWait(200);
                return settled;
            }, 20000));
            sink.release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), pictures.size(), 20000);
        QCOMPARE(sink.md5s(), h264().md5s.mid(firstH264) + hevc().md5s);
        QCOMPARE(encoder.connections(), 1);
        QCOMPARE(client->droppedPackets(), 0);
        QCOMPARE(client->decoderOpens(), 3);
        QCOMPARE(client->currentCodecType(), 1);
        QCOMPARE(client->streamInfo()->codecType.load(), 1); // held before the last header
    }

private:
    std::unique_ptr<ViewEnv> m_env;
};

VELSTRO_ISOLATED_TEST_MAIN(TestPreviewTcpClient, QCoreApplication)
#include "tst_previewtcpclient.moc"
