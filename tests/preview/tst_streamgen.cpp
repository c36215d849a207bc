// The clips the preview tests encode for themselves look like what the encoders send:
// Annex B, parameter sets before every key picture, IDR keys at the chosen interval, no
// B-pictures; and the reference decoder returns every picture with its MD5, whether it
// gets the packets or the whole byte stream.
#include "refdecode.h"
#include "streamgen.h"

#include <QtTest>

namespace {

// NAL unit types (H.264 / HEVC numbering).
const QList<int> kH264KeyStart = {7, 8, 5};      // SPS, PPS, IDR slice
const QList<int> kHevcKeyStart = {32, 33, 34};   // VPS, SPS, PPS
const int kHevcIdrWRadl = 19;
const int kHevcIdrNLp = 20;

void drawMoving(AVFrame *frame, int index)
{
    fillBlocks(frame, {{40, 120, 140}, {200, 90, 160}}, 2, 1);
    drawColumn(frame, (index * 7) % frame->width, 235);
}

} // namespace

class TestStreamGen : public QObject
{
    Q_OBJECT
private slots:
    void clipsLikeTheEncoders_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<int>("format");
        QTest::newRow("H.264") << "libx264" << int(AV_PIX_FMT_YUV420P);
        QTest::newRow("HEVC") << "libx265" << int(AV_PIX_FMT_YUV420P);
        QTest::newRow("HEVC Main10") << "libx265" << int(AV_PIX_FMT_YUV420P10LE);
    }
    void clipsLikeTheEncoders()
    {
        QFETCH(QString, encoder);
        QFETCH(int, format);
        StreamGen gen({encoder, 320, 180, 30, 10, AVPixelFormat(format)});
        QVERIFY2(gen.isValid(), qPrintable(gen.error()));
        const QList<StreamGen::Packet> packets = gen.encodeClip(25, drawMoving);
        QCOMPARE(packets.size(), 25);

        const bool hevc = gen.codecId() == AV_CODEC_ID_HEVC;
        for (int i = 0; i < packets.size(); ++i) {
            const StreamGen::Packet &p = packets.at(i);
            QVERIFY(p.data.startsWith(QByteArray("\0\0\0\1", 4)) || p.data.startsWith(QByteArray("\0\0\1", 3)));
            QCOMPARE(p.pts, qint64(i)); // no B-pictures: output in display order
            QCOMPARE(p.dts, p.pts);
            QCOMPARE(p.key, i % 10 == 0);
            const QList<int> types = StreamGen::nalTypes(p.data, gen.codecId());
            if (!p.key) {
                QVERIFY(!types.contains(hevc ? 33 : 7));
                continue;
            }
            // Parameter sets in band, in order, before the IDR picture.
            const QList<int> start = hevc ? kHevcKeyStart : kH264KeyStart;
            int at = 0;
            for (int type : types) {
                if (at < start.size() && type == start.at(at))
                    ++at;
            }
            QVERIFY2(at == start.size(), qPrintable(QString("packet %1: %2").arg(i).arg(types.size())));
            if (hevc)
                QVERIFY(types.contains(kHevcIdrWRadl) || types.contains(kHevcIdrNLp));
        }

        auto pictures = RefDecode::decode(gen.codecId(), packets);
        QCOMPARE(int(pictures.size()), 25);
        QCOMPARE(pictures.front().frame->width, 320);
        QCOMPARE(pictures.front().frame->height, 180);
        QCOMPARE(pictures.front().frame->format, format);
    }

    // Decoding can start at any key picture: the parameter sets come with it.
    void decodesFromAnyKeyPicture()
    {
        StreamGen gen({QStringLiteral("libx265"), 320, 180, 25, 5, AV_PIX_FMT_YUV420P});
        QVERIFY2(gen.isValid(), qPrintable(gen.error()));
        const QList<StreamGen::Packet> packets = gen.encodeClip(15, drawMoving);
        const auto whole = RefDecode::decode(gen.codecId(), packets);
        const auto late = RefDecode::decode(gen.codecId(), packets.mid(10));
        QCOMPARE(int(whole.size()), 15);
        QCOMPARE(int(late.size()), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(late[size_t(i)].md5, whole[size_t(10 + i)].md5);
    }

    // The whole byte stream, split by the parser, gives the same pictures as the packets.
    void byteStreamParsed_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::newRow("H.264") << "libx264";
        QTest::newRow("HEVC") << "libx265";
    }
    void byteStreamParsed()
    {
        QFETCH(QString, encoder);
        StreamGen gen({encoder, 320, 180, 25, 8, AV_PIX_FMT_YUV420P});
        QVERIFY2(gen.isValid(), qPrintable(gen.error()));
        const QList<StreamGen::Packet> packets = gen.encodeClip(12, drawMoving);
        const auto reference = RefDecode::decode(gen.codecId(), packets);
        QCOMPARE(int(reference.size()), 12);
        const auto parsed = RefDecode::decodeStream(gen.codecId(), StreamGen::join(packets));
        QCOMPARE(int(parsed.size()), 12);
        for (size_t i = 0; i < parsed.size(); ++i)
            QCOMPARE(parsed[i].md5, reference[i].md5);
        QCOMPARE(reference[0].md5, RefDecode::md5(reference[0].frame.get()));
        QCOMPARE(reference[0].md5.size(), 32);
        QVERIFY(reference[0].md5 != reference[1].md5); // the column moves
    }

    // A stream cut short: the pictures before the cut, and nothing made up.
    void truncatedStream()
    {
        StreamGen gen({QStringLiteral("libx264"), 320, 180, 25, 5, AV_PIX_FMT_YUV420P});
        QVERIFY2(gen.isValid(), qPrintable(gen.error()));
        const QList<StreamGen::Packet> packets = gen.encodeClip(10, drawMoving);
        const auto reference = RefDecode::decode(gen.codecId(), packets);
        const auto cut = RefDecode::decode(gen.codecId(), packets.mid(0, 6));
        QCOMPARE(int(cut.size()), 6);
        for (size_t i = 0; i < cut.size(); ++i)
            QCOMPARE(cut[i].md5, reference[i].md5);
        QCOMPARE(int(RefDecode::decodeStream(gen.codecId(), QByteArray()).size()), 0);
        QCOMPARE(int(RefDecode::decodeStream(gen.codecId(), packets[0].data.left(40)).size()), 0);
    }

    void unknownEncoder()
    {
        StreamGen gen({QStringLiteral("no-such-encoder"), 320, 180, 25, 5, AV_PIX_FMT_YUV420P});
        QVERIFY(!gen.isValid());
        QVERIFY(gen.error().contains("no-such-encoder"));
        QVERIFY(gen.encodeClip(3, drawMoving).isEmpty());
    }
};

QTEST_MAIN(TestStreamGen)
#include "tst_streamgen.moc"
