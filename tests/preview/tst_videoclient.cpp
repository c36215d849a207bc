// The stream clients: ring sizes by kind and stream type, every picture of generated
// H.264 and HEVC clips decoded as the reference decoder gives it, a full ring, empty,
// oversized, truncated and garbage packets, a codec change, frame-rate thinning, and a
// decode thread that ends promptly on stop. Receivers are PacketInjectors; pictures reach
// StreamSinks through the real registry.
#include "preview/packetring.h"
#include "preview/previewlimits.h"
#include "preview/videoclient.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"
#include "preview/videortspclient.h"
#include "preview/videowebclient.h"

#include "hangguard.h"
#include "logcapture.h"
#include "packetinjector.h"
#include "refdecode.h"
#include "streamgen.h"
#include "streamsink.h"
#include "threadcount.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace {

constexpr int kSourceEncoder = 1;
constexpr int kSourceCamera = 5;
constexpr int kSourceOther = 3;

void drawMoving(AVFrame *frame, int index)
{
    fillBlocks(frame, {{40, 120, 140}, {200, 90, 160}, {90, 200, 60}, {150, 60, 200}}, 2, 2);
    drawColumn(frame, (index * 7) % frame->width, 235);
}

struct Clip
{
    QList<StreamGen::Packet> packets;
    QByteArrayList md5s;
    int codecType = 0;
};

Clip makeClip(const QString &encoder, int count, int keyInterval, int width = 320, int height = 180)
{
    Clip clip;
    StreamGen gen({encoder, width, height, 25, keyInterval});
    if (!gen.isValid())
        return clip;
    clip.packets = gen.encodeClip(count, drawMoving);
    for (const RefDecode::Picture &p : RefDecode::decode(gen.codecId(), clip.packets))
        clip.md5s.append(p.md5);
    clip.codecType = gen.codecId() == AV_CODEC_ID_HEVC ? 1 : 0;
    return clip;
}

const Clip &h264Clip()
{
    static const Clip clip = makeClip(QStringLiteral("libx264"), 40, 20);
    return clip;
}

const Clip &hevcClip()
{
    static const Clip clip = makeClip(QStringLiteral("libx265"), 40, 20);
    return clip;
}

constexpr int kOwnLength = INT_MIN;

// Feeds packets straight into a client's callback from the test thread, which is then
// the ring's only producer (the client has no receiver of its own).
void feed(VideoClientBase *client, const QByteArray &data, int codecType, int length = kOwnLength, int event = 0)
{
    VideoClientBase::packetCallback(client, data.constData(), client->address(),
                                    length == kOwnLength ? data.size() : length, client->streamInfo(), codecType,
                                    event);
}

// Feeds and waits until the packet has left the ring, so nothing is dropped for a full ring.
bool feedInOrder(VideoClientBase *client, const QList<StreamGen::Packet> &packets, int codecType)
{
    for (const StreamGen::Packet &p : packets) {
        QDeadlineTimer limit(5000);
        while (!client->ring()->isWriteSlotFree() && !limit.hasExpired())
            QThread::msleep(1);
        if (limit.hasExpired())
            return false;
        feed(client, p.data, codecType);
    }
    return true;
}

// One row per client kind: the source type and relay flag that select it.
void addKindRows()
{
    QTest::addColumn<int>("sourceType");
    QTest::addColumn<bool>("viaServer");
    QTest::newRow("device") << kSourceEncoder << false;
    QTest::newRow("camera") << kSourceCamera << false;
    QTest::newRow("relayed") << kSourceOther << true;
}

} // namespace

class TestVideoClient : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(h264Clip().md5s.size() == 40);
        QVERIFY(hevcClip().md5s.size() == 40);
    }
    void cleanup()
    {
        // Every test leaves the registry empty and its clients deleted.
        QTRY_COMPARE(VideoClientManager::instance()->streamCount(), 0);
        QCOMPARE(VideoClientManager::instance()->viewCount(), 0);
        QTRY_COMPARE(PacketInjector::alive().load(), 0);
        // The seams are reset only once no client thread of this test is left to use them.
        QTRY_COMPARE(liveClientThreads(), 0);
        VideoClientBase::setDecoderLookup(nullptr);
        PreviewReceivers::setCreator({});
        PreviewLimits::setMaxPixels(0);
    }

    void layoutByKindAndStreamType_data()
    {
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<bool>("viaServer");
        QTest::addColumn<int>("streamType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("slotSize");
        QTest::addColumn<int>("codecType");
        QTest::newRow("device main") << kSourceEncoder << false << 0 << 0 << 30 << 1572864 << 1;
        QTest::newRow("device sub") << kSourceEncoder << false << 1 << 0 << 30 << 614400 << 1;
        QTest::newRow("device third") << kSourceEncoder << false << 2 << 0 << 10 << 204800 << 0;
        QTest::newRow("camera main") << kSourceCamera << false << 0 << 1 << 10 << 409600 << 0;
        QTest::newRow("camera sub") << kSourceCamera << true << 1 << 1 << 10 << 409600 << 0;
        QTest::newRow("relayed main") << kSourceOther << true << 0 << 2 << 30 << 1572864 << 1;
        QTest::newRow("relayed sub") << kSourceOther << true << 1 << 2 << 10 << 409600 << 0;
        QTest::newRow("relayed third") << kSourceOther << true << 7 << 2 << 10 << 204800 << 0;
    }
    void layoutByKindAndStreamType()
    {
        QFETCH(int, sourceType);
        QFETCH(bool, viaServer);
        QFETCH(int, streamType);
        QFETCH(int, kind);
        QFETCH(int, slotCount);
        QFETCH(int, slotSize);
        QFETCH(int, codecType);
        InjectorReceivers receivers;
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("layout"), sourceType, streamType, viaServer);
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        QCOMPARE(client->kind(), kind);
        QCOMPARE(client->ring()->slotCount(), slotCount);
        QCOMPARE(client->ring()->slotSize(), slotSize);
        QCOMPARE(client->slotSize(), slotSize);
        QCOMPARE(client->currentCodecType(), codecType);
        QCOMPARE(client->reportedCodecType(), codecType);
        QCOMPARE(receivers.count(), 1);
        QCOMPARE(receivers.at(0)->codecType(), codecType);
        QCOMPARE(receivers.at(0)->streamType(), streamType);
        if (kind == VideoClientBase::Camera) {
            QVERIFY(!client->streamInfo());
        } else {
            StreamInfoRecord *info = client->streamInfo();
            QVERIFY(info);
            QCOMPARE(int(sizeof(StreamInfoRecord)), 16);
            QCOMPARE(info->width.load(), 720);
            QCOMPARE(info->height.load(), 576);
            QCOMPARE(info->frameRate.load(), 30);
            QCOMPARE(info->codecType.load(), 0);
        }
        // The ring is one circle of free slots.
        PacketSlot *slot = client->ring()->first();
        for (int i = 0; i < slotCount; ++i, slot = slot->next) {
            QCOMPARE(slot->state, PacketSlot::kFree);
            QVERIFY(slot->buffer);
        }
        QCOMPARE(slot, client->ring()->first());
    }

    // Every picture of a clip reaches both views of one stream, as the reference decoder
    // gives it, and in order.
    void picturesMatchReference_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("kind");
        QTest::newRow("H.264 device") << "h264" << 0;
        QTest::newRow("HEVC device") << "hevc" << 0;
        QTest::newRow("H.264 camera") << "h264" << 1;
        QTest::newRow("HEVC camera") << "hevc" << 1;
        QTest::newRow("H.264 relayed") << "h264" << 2;
        QTest::newRow("HEVC relayed") << "hevc" << 2;
    }
    void picturesMatchReference()
    {
        QFETCH(QString, codec);
        QFETCH(int, kind);
        const Clip &clip = codec == QLatin1String("hevc") ? hevcClip() : h264Clip();
        const int sourceType = kind == 1 ? kSourceCamera : kind == 2 ? kSourceOther : kSourceEncoder;
        InjectorReceivers receivers([&clip](PacketInjector *injector, int) {
            injector->waitForSlot = true;
            injector->push(PacketInjector::items(clip.packets, clip.codecType));
        });
        StreamSink a;
        StreamSink b;
        SinkRegistration first(&a, QStringLiteral("clip"), sourceType, 1, kind == 2);
        SinkRegistration second(&b, QStringLiteral("clip"), sourceType, 1, kind == 2);
        QCOMPARE(receivers.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(b.count(), clip.md5s.size(), 10000);
        QCOMPARE(a.md5s(), clip.md5s);
        QCOMPARE(b.md5s(), clip.md5s);
    }

    // The decode thread is held, so the ring fills: of 31 packets queued behind the held
    // one, the last finds no free slot and is dropped; the 30 queued ones are decoded.
    void fullRingDropsAndGoesOn()
    {
        LogCapture log;
        const Clip &clip = hevcClip();
        PreviewReceivers::setCreator([](int, const QString &, int) { return nullptr; });
        StreamSink sink;
        sink.hold();
        SinkRegistration reg(&sink, QStringLiteral("full"), kSourceEncoder, 0, false);
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        feed(client, clip.packets.at(0).data, 1);
        QVERIFY(sink.waitHeld(kHangGuardMs));
        for (int i = 1; i <= 31; ++i)
            feed(client, clip.packets.at(i).data, 1);
        QCOMPARE(client->ring()->filledCount(), 30);
        const QString full = QStringLiteral("MsgQueue is full,len:%1,BUFF_PACKET_SIZE:1572864\n")
                                 .arg(clip.packets.at(31).data.size());
        QCOMPARE(log.count(QStringLiteral("MsgQueue is full")), 1);
        QVERIFY2(log.contains(full), qPrintable(log.lines().join('|')));
        sink.release();
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), 31, 10000);
        QCOMPARE(sink.md5s(), clip.md5s.mid(0, 31));
    }

    // A lost packet (a burst that overflows the ring, one too large for a slot) is
    // followed by pictures that refer to it: they are left out until the next key
    // picture, so every picture shown is the reference decoder's. Clips of 80 pictures, a
    // key picture every 20; the packets come straight through the receive callback
    // (whether a packet is key is read from its NAL units) or from a receiver that knows it.
    void lossResumesAtKeyPicture_data()
    {
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<bool>("viaServer");
        QTest::addColumn<int>("streamType");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("loss");
        QTest::newRow("device main, H.264, ring overflow") << kSourceEncoder << false << 0 << "h264" << "burst";
        QTest::newRow("device main, HEVC, ring overflow") << kSourceEncoder << false << 0 << "hevc" << "burst";
        QTest::newRow("camera, H.264, ring overflow") << kSourceCamera << false << 0 << "h264" << "burst";
        QTest::newRow("relayed sub, HEVC, ring overflow") << kSourceOther << true << 1 << "hevc" << "burst";
        QTest::newRow("device third, H.264, packet too large") << kSourceEncoder << false << 2 << "h264" << "large";
        QTest::newRow("camera, HEVC, packet too large") << kSourceCamera << false << 0 << "hevc" << "large";
        QTest::newRow("device sub, H.264, overflow with receiver's key flags")
            << kSourceEncoder << false << 1 << "h264" << "burst-hinted";
    }
    void lossResumesAtKeyPicture()
    {
        QFETCH(int, sourceType);
        QFETCH(bool, viaServer);
        QFETCH(int, streamType);
        QFETCH(QString, codec);
        QFETCH(QString, loss);
        static const Clip h264Long = makeClip(QStringLiteral("libx264"), 80, 20);
        static const Clip hevcLong = makeClip(QStringLiteral("libx265"), 80, 20);
        const Clip &clip = codec == QLatin1String("hevc") ? hevcLong : h264Long;
        QCOMPARE(clip.md5s.size(), 80);
        const bool hinted = loss == QLatin1String("burst-hinted");
        std::unique_ptr<InjectorReceivers> injectors;
        if (hinted)
            injectors.reset(new InjectorReceivers);
        else
            PreviewReceivers::setCreator([](int, const QString &, int) { return nullptr; });
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("loss"), sourceType, streamType, viaServer);
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        PacketInjector *injector = hinted ? injectors->at(0) : nullptr;
        int pushed = 0;
        const auto allDelivered = [&] {
            QDeadlineTimer limit(10000);
            while (injector->delivered.load() < pushed && !limit.hasExpired())
                QThread::msleep(1);
            return !limit.hasExpired();
        };
        // Sent in order as the ring frees, through the injector or straight in.
        const auto send = [&](int from, int to) {
            if (!injector)
                return feedInOrder(client, clip.packets.mid(from, to - from), clip.codecType);
            for (int i = from; i < to; ++i) {
                if (!allDelivered())
                    return false;
                QDeadlineTimer limit(5000);
                while (!client->ring()->isWriteSlotFree() && !limit.hasExpired())
                    QThread::msleep(1);
                injector->push(PacketInjector::items(clip.packets.mid(i, 1), clip.codecType));
                ++pushed;
            }
            return allDelivered();
        };
        int lost = 0;
        if (loss == QLatin1String("large")) {
            // Packet 25 (not a key picture) comes too large for a slot.
            QVERIFY(send(0, 25));
            feed(client, QByteArray(client->slotSize() + 1, '\x11'), clip.codecType);
            lost = 25;
        } else {
            const int slotCount = client->ring()->slotCount();
            sink.hold();
            QVERIFY(send(0, 1));
            QVERIFY(sink.waitHeld(kHangGuardMs));
            // One more than the ring holds: the last one is dropped.
            if (injector) {
                injector->push(PacketInjector::items(clip.packets.mid(1, slotCount + 1), clip.codecType));
                pushed += slotCount + 1;
                QVERIFY(allDelivered());
            } else {
                for (int i = 1; i <= slotCount + 1; ++i)
                    feed(client, clip.packets.at(i).data, clip.codecType);
            }
            QCOMPARE(client->ring()->filledCount(), slotCount);
            sink.release();
            QTRY_COMPARE_WITH_TIMEOUT(client->ring()->filledCount(), 0, 10000);
            lost = slotCount + 1;
        }
        QCOMPARE(client->droppedPackets(), 1);
        QVERIFY(!clip.packets.at(lost).key);
        QVERIFY(send(lost + 1, 80));
        const int resume = (lost / 20 + 1) * 20;
        const QByteArrayList expected = clip.md5s.mid(0, lost) + clip.md5s.mid(resume);
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), expected.size(), 10000);
        QCOMPARE(sink.md5s(), expected);
        QCOMPARE(client->skippedPackets(), resume - lost - 1);
    }

    // A stream whose pictures are larger than the cap is refused by the decoder, which
    // allocates nothing for them; the next stream within the cap decodes as the reference.
    void decoderRefusesPicturesAboveCap()
    {
        PreviewLimits::setMaxPixels(320 * 180);
        const Clip large = makeClip(QStringLiteral("libx264"), 10, 10, 640, 368);
        QCOMPARE(large.md5s.size(), 10);
        PreviewReceivers::setCreator([](int, const QString &, int) { return nullptr; });
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("cap"), kSourceEncoder, 2, false);
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        QVERIFY(feedInOrder(client, large.packets, 0));
        QTRY_COMPARE(client->ring()->filledCount(), 0);
        QVERIFY(feedInOrder(client, h264Clip().packets, 0));
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), h264Clip().md5s.size(), 10000);
        QCOMPARE(sink.md5s(), h264Clip().md5s);
        QCOMPARE(client->decoderOpens(), 1);
    }

    void emptyAndOversizedPacketsDropped_data()
    {
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<bool>("viaServer");
        QTest::addColumn<int>("streamType");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("line");
        QTest::newRow("device main, empty")
            << kSourceEncoder << false << 0 << 0 << "frameBuff is empty ,len:0,BUFF_PACKET_SIZE:1572864\n";
        QTest::newRow("device main, one byte over")
            << kSourceEncoder << false << 0 << 1572865 << "frameBuff is too large ,len:1572865,BUFF_PACKET_SIZE:1572864\n";
        QTest::newRow("device sub, negative")
            << kSourceEncoder << false << 1 << -5 << "frameBuff is empty ,len:-5,BUFF_PACKET_SIZE:614400\n";
        QTest::newRow("camera, 716800")
            << kSourceCamera << false << 0 << 716800
            << "VideoRtspClient frameBuff is too large ,len:716800,BUFF_PACKET_SIZE:409600\n";
        QTest::newRow("camera, empty")
            << kSourceCamera << false << 0 << 0 << "VideoRtspClient frameBuff is empty ,len:0,BUFF_PACKET_SIZE:409600\n";
        QTest::newRow("relayed sub, 700000")
            << kSourceOther << true << 1 << 700000 << "frameBuff is too large ,len:700000,BUFF_PACKET_SIZE:409600\n";
    }
    void emptyAndOversizedPacketsDropped()
    {
        QFETCH(int, sourceType);
        QFETCH(bool, viaServer);
        QFETCH(int, streamType);
        QFETCH(int, length);
        QFETCH(QString, line);
        LogCapture log;
        PreviewReceivers::setCreator([](int, const QString &, int) { return nullptr; });
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("sizes"), sourceType, streamType, viaServer);
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        const QByteArray big(qMax(length, 0), '\x07');
        feed(client, big, 0, length);
        QCOMPARE(client->ring()->filledCount(), 0);
        QVERIFY2(log.lines().contains(line), qPrintable(log.lines().join('|')));
        // The stream goes on.
        const Clip &clip = h264Clip();
        QVERIFY(feedInOrder(client, clip.packets, 0));
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), clip.md5s.size(), 10000);
        QCOMPARE(sink.md5s(), clip.md5s);
    }

    // A key picture of 1.0 to 1.5 MB fits a main-stream slot and is decoded; so is a
    // packet of exactly the slot size (a key picture followed by zero bytes).
    void largePackets_data()
    {
        QTest::addColumn<int>("streamType");
        QTest::addColumn<bool>("fillSlot");
        QTest::newRow("1.0-1.5 MB key picture, main stream") << 0 << false;
        QTest::newRow("exactly the slot size, third stream") << 2 << true;
        QTest::newRow("exactly the slot size, main stream") << 0 << true;
    }
    void largePackets()
    {
        QFETCH(int, streamType);
        QFETCH(bool, fillSlot);
        const bool big = streamType == 0;
        StreamGen gen({QStringLiteral("libx264"), big ? 1920 : 320, big ? 1080 : 180, 25, 25, AV_PIX_FMT_YUV420P,
                       big ? 4 : -1});
        QVERIFY2(gen.isValid(), qPrintable(gen.error()));
        QRandomGenerator random(33);
        const QList<StreamGen::Packet> packets = gen.encodeClip(2, [&](AVFrame *frame, int index) {
            drawMoving(frame, index);
            if (!big)
                return;
            // Noise over part of the picture makes the key picture large.
            for (int y = 0; y < frame->height * 7 / 20; ++y)
                for (int x = 0; x < frame->width; ++x)
                    frame->data[0][y * frame->linesize[0] + x] = uint8_t(random.bounded(256));
        });
        QCOMPARE(packets.size(), 2);
        const int keySize = packets.at(0).data.size();
        if (big && !fillSlot)
            QVERIFY2(keySize >= 1000000 && keySize <= 1500000, qPrintable(QString::number(keySize)));
        const std::vector<RefDecode::Picture> ref = RefDecode::decode(AV_CODEC_ID_H264, packets);
        QCOMPARE(int(ref.size()), 2);

        PreviewReceivers::setCreator([](int, const QString &, int) { return nullptr; });
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("large"), kSourceEncoder, streamType, false);
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        QByteArray key = packets.at(0).data;
        if (fillSlot) {
            QVERIFY(key.size() < client->slotSize());
            key.append(QByteArray(client->slotSize() - key.size(), '\0'));
            QCOMPARE(key.size(), client->slotSize());
        }
        QVERIFY(feedInOrder(client, {{key, true, 0, 0}, packets.at(1)}, 0));
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), 2, 10000);
        QCOMPARE(sink.md5s(), (QByteArrayList{ref.at(0).md5, ref.at(1).md5}));
    }

    // Truncated, garbage and wrongly addressed input never stops the stream: the next
    // key picture decodes as the reference gives it.
    void badInputThenKeyPicture_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("truncated key picture") << "truncated";
        QTest::newRow("random bytes") << "garbage";
        QTest::newRow("slot-size garbage") << "slotgarbage";
        QTest::newRow("start codes only") << "startcodes";
        QTest::newRow("other address and events") << "address";
    }
    void badInputThenKeyPicture()
    {
        QFETCH(QString, what);
        const Clip &clip = h264Clip();
        PreviewReceivers::setCreator([](int, const QString &, int) { return nullptr; });
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("bad"), kSourceEncoder, 2, false);
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        QRandomGenerator random(7);
        const auto noise = [&random](int n) {
            QByteArray b(n, '\0');
            for (char &c : b)
                c = char(random.bounded(256));
            return b;
        };
        if (what == QLatin1String("truncated")) {
            const QByteArray key = clip.packets.at(0).data;
            QVERIFY(feedInOrder(client, {{key.left(key.size() / 2), true, 0, 0}, {key.left(9), true, 0, 0}}, 0));
        } else if (what == QLatin1String("garbage")) {
            for (int n : {1, 3, 4, 100, 5000, 65536})
                QVERIFY(feedInOrder(client, {{noise(n), false, 0, 0}}, 0));
        } else if (what == QLatin1String("slotgarbage")) {
            QVERIFY(feedInOrder(client, {{noise(client->slotSize()), false, 0, 0}}, 0));
        } else if (what == QLatin1String("startcodes")) {
            QVERIFY(feedInOrder(client, {{QByteArray(5000, '\0') + QByteArray("\0\0\1", 3), false, 0, 0}}, 0));
        } else {
            const QByteArray key = clip.packets.at(0).data;
            VideoClientBase::packetCallback(client, key.constData(), QStringLiteral("127.0.0.9"), key.size(), nullptr,
                                            0, 0);
            feed(client, key, 0, kOwnLength, 1);
            feed(client, key, 0, kOwnLength, 3);
            feed(client, key, 0, kOwnLength, 7);
            QCOMPARE(client->ring()->filledCount(), 0);
            VideoClientBase::packetCallback(nullptr, key.constData(), client->address(), key.size(), nullptr, 0, 0);
        }
        // Let the decoder chew on it, then a fresh clip from its key picture.
        QTRY_COMPARE(client->ring()->filledCount(), 0);
        const int before = sink.count();
        QVERIFY(feedInOrder(client, clip.packets, 0));
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), before + clip.md5s.size(), 10000);
        QCOMPARE(sink.md5s().mid(before), clip.md5s);
    }

    // A device stream reported as H.264, then as HEVC: one reopen, and the HEVC pictures
    // from its key picture on.
    void codecChangeReopensOnce()
    {
        PreviewReceivers::setCreator([](int, const QString &, int) { return nullptr; });
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("switch"), kSourceEncoder, 2, false);
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        QTRY_COMPARE(client->decoderOpens(), 1);
        QCOMPARE(client->currentCodecType(), 0);
        QVERIFY(feedInOrder(client, h264Clip().packets, 0));
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), 40, 10000);
        QCOMPARE(client->decoderOpens(), 1);
        QVERIFY(feedInOrder(client, hevcClip().packets, 1));
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), 80, 10000);
        QCOMPARE(client->decoderOpens(), 2);
        QCOMPARE(client->currentCodecType(), 1);
        QCOMPARE(sink.md5s().mid(40), hevcClip().md5s);
    }

    // The first packet of a stream whose codec differs from the initial guess arrives
    // while the decode thread waits for it: it still goes to the reopened decoder, so
    // the clip's first key picture is not lost.
    void firstPacketOfOtherCodec_data()
    {
        QTest::addColumn<int>("streamType");
        QTest::addColumn<QString>("codec");
        QTest::newRow("HEVC on a third stream (H.264 guessed)") << 2 << "hevc";
        QTest::newRow("H.264 on a sub stream (HEVC guessed)") << 1 << "h264";
    }
    void firstPacketOfOtherCodec()
    {
        QFETCH(int, streamType);
        QFETCH(QString, codec);
        const Clip &clip = codec == QLatin1String("hevc") ? hevcClip() : h264Clip();
        PreviewReceivers::setCreator([](int, const QString &, int) { return nullptr; });
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("guess"), kSourceEncoder, streamType, false);
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        QTRY_COMPARE(client->decoderOpens(), 1);
        QTest::qWait(10); // inside its wait for the first slot
        QVERIFY(feedInOrder(client, clip.packets, clip.codecType));
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), clip.md5s.size(), 10000);
        QCOMPARE(sink.md5s(), clip.md5s);
        QCOMPARE(client->decoderOpens(), 2);
    }

    // Device and relayed streams above 30 pictures per second pass every other picture.
    void frameRateThinning_data()
    {
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<bool>("viaServer");
        QTest::addColumn<int>("frameRate");
        QTest::addColumn<int>("expected");
        QTest::newRow("device 60") << kSourceEncoder << false << 60 << 20;
        QTest::newRow("device 31") << kSourceEncoder << false << 31 << 20;
        QTest::newRow("device 30") << kSourceEncoder << false << 30 << 40;
        QTest::newRow("device 25") << kSourceEncoder << false << 25 << 40;
        QTest::newRow("relayed keeps 30") << kSourceOther << true << 0 << 40;
        QTest::newRow("camera has no record") << kSourceCamera << false << 0 << 40;
    }
    void frameRateThinning()
    {
        QFETCH(int, sourceType);
        QFETCH(bool, viaServer);
        QFETCH(int, frameRate);
        QFETCH(int, expected);
        const Clip &clip = h264Clip();
        InjectorReceivers receivers([&clip, frameRate](PacketInjector *injector, int) {
            injector->waitForSlot = true;
            injector->frameRate = frameRate;
            injector->push(PacketInjector::items(clip.packets, 0));
        });
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("rate"), sourceType, 2, viaServer);
        QTRY_COMPARE_WITH_TIMEOUT(receivers.at(0)->delivered.load(), 40, 10000);
        QTRY_COMPARE(VideoClientManager::instance()->client(reg.key())->ring()->filledCount(), 0);
        QTRY_COMPARE(sink.count(), expected);
        // The first, third, ... picture when thinned.
        QByteArrayList want;
        for (int i = 0; i < clip.md5s.size(); i += clip.md5s.size() / expected)
            want.append(clip.md5s.at(i));
        QCOMPARE(sink.md5s(), want);
    }

    // The last view's stopVideo ends the decode thread within 100 ms, stops the receiver
    // and deletes the client.
    void stopEndsDecodeThread_data()
    {
        addKindRows();
    }
    void stopEndsDecodeThread()
    {
        QFETCH(int, sourceType);
        QFETCH(bool, viaServer);
        InjectorReceivers receivers;
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("stop"), sourceType, 1, viaServer);
        QPointer<VideoClientBase> client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        QTRY_VERIFY(client->isDecoding());
        QTest::qWait(60); // the decode thread is inside its slot wait
        QPointer<PacketInjector> injector = receivers.pointer(0);
        QElapsedTimer timer;
        timer.start();
        reg.unregister();
        // Seen within one slot wait on an idle machine; the bound only has to tell a
        // bounded wait from one that lasts until the next packet, which never comes: a
        // hang guard.
        QVERIFY2(client->wait(kHangGuardMs), qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!injector || !injector->isReceiving());
        QTRY_VERIFY(client.isNull());
        QTRY_VERIFY(injector.isNull());
    }

    // A start right after construction followed at once by a stop still ends the thread.
    void stopRightAfterStart()
    {
        PreviewReceivers::setCreator([](int, const QString &, int) { return nullptr; });
        for (int i = 0; i < 20; ++i) {
            auto client = std::make_unique<VideoClient>(QStringLiteral("127.0.0.2"), 2, QStringLiteral("quick"));
            client->start();
            client->stop();
            QVERIFY(client->wait(kHangGuardMs));
        }
    }

    // Kind 1's missing decoder is reported; whatever the kind, the entry goes, the count
    // drops, the receiver stops, and a later stopVideo is harmless.
    void decoderLookupFails_data()
    {
        addKindRows();
    }
    void decoderLookupFails()
    {
        QFETCH(int, sourceType);
        QFETCH(bool, viaServer);
        LogCapture log;
        VideoClientBase::setDecoderLookup([](int) -> const AVCodec * { return nullptr; });
        InjectorReceivers receivers([](PacketInjector *injector, int) {
            injector->repeat = true;
            injector->intervalMs = 2;
            injector->push(PacketInjector::items(h264Clip().packets, 0));
        });
        StreamSink a;
        StreamSink b;
        SinkRegistration first(&a, QStringLiteral("nodecoder"), sourceType, 1, viaServer);
        SinkRegistration second(&b, QStringLiteral("nodecoder"), sourceType, 1, viaServer);
        QPointer<VideoClientBase> client = VideoClientManager::instance()->client(first.key());
        QPointer<PacketInjector> injector = receivers.pointer(0);
        QVERIFY(client);
        QTRY_COMPARE(VideoClientManager::instance()->streamCount(), 0);
        QCOMPARE(VideoClientManager::instance()->viewCount(), 0);
        QTRY_COMPARE(PacketInjector::alive().load(), 0);
        QTRY_VERIFY(client.isNull());
        QTRY_VERIFY(injector.isNull()); // stopped, ended and deleted
        QCOMPARE(log.count(QStringLiteral("Open Decode error")), sourceType == kSourceCamera ? 1 : 0);
        first.unregister();
        second.unregister();
        QCOMPARE(VideoClientManager::instance()->viewCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVideoClient)
#include "tst_videoclient.moc"
