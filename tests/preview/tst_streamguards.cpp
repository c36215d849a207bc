// The stream clients' guards as pure logic: the log-flood limiter on its own clock (the
// first line at once, then one summary a second with the count) and the key-picture
// test on the NAL units of clips the test encodes (H.264 and HEVC) and of hand-made
// packets.
#include "log/floodlog.h"
#include "preview/keypicture.h"

#include "streamgen.h"

#include <QtTest>

namespace {

// A clock the test moves by hand, and the lines written.
struct Fixture
{
    qint64 now = 5000;
    QStringList lines;
    FloodLog log{[this] { return now; }, [this](const QString &line) { lines.append(line); }};
};

QByteArray nal(const QByteArray &startCode, int header, int more = 0)
{
    QByteArray b = startCode;
    b.append(char(header));
    if (more >= 0)
        b.append(char(more));
    b.append(QByteArray(20, '\x55'));
    return b;
}

const QByteArray k3("\0\0\1", 3);
const QByteArray k4("\0\0\0\1", 4);

} // namespace

class TestStreamGuards : public QObject
{
    Q_OBJECT
private slots:
    // A burst inside one second: the first line, nothing more until the second is over,
    // then one summary with the count and the latest line.
    void floodFirstLineThenSummary()
    {
        Fixture f;
        for (int i = 0; i < 500; ++i) {
            f.log.report(QStringLiteral("frameBuff is too large ,len:%1,BUFF_PACKET_SIZE:409600\n").arg(500000 + i));
            f.now += 1; // 500 ms in all
        }
        QCOMPARE(f.lines, QStringList{"frameBuff is too large ,len:500000,BUFF_PACKET_SIZE:409600\n"});
        QCOMPARE(f.log.pending(), 499);
        f.log.flush(); // still inside the second
        QCOMPARE(f.lines.size(), 1);
        f.now = 5999;
        f.log.flush();
        QCOMPARE(f.lines.size(), 1);
        f.now = 6000;
        f.log.flush();
        QCOMPARE(f.lines.size(), 2);
        QCOMPARE(f.lines.at(1), QStringLiteral("frameBuff is too large ,len:500499,BUFF_PACKET_SIZE:409600 "
                                               "(499 more since the last such line)\n"));
        QCOMPARE(f.log.pending(), 0);
        f.now += 10000;
        f.log.flush(); // nothing held back: nothing written
        f.log.finish();
        QCOMPARE(f.lines.size(), 2);
    }

    // A steady flood over ten seconds: one line a second, and the counts add up.
    void steadyFloodOneLinePerSecond()
    {
        Fixture f;
        const int perSecond = 60000;
        const int seconds = 10;
        for (int i = 0; i < perSecond * seconds; ++i) {
            f.log.report(QStringLiteral("MsgQueue is full,len:0,BUFF_PACKET_SIZE:1572864\n"));
            if (i % 60 == 59)
                f.now += 1;
        }
        f.now += 1000;
        f.log.flush();
        QVERIFY2(f.lines.size() <= seconds + 2, qPrintable(QString::number(f.lines.size())));
        QVERIFY(f.lines.size() >= seconds);
        int counted = 1;
        const QRegularExpression more(QStringLiteral("\\((\\d+) more since the last such line\\)\\n$"));
        for (const QString &line : f.lines.mid(1)) {
            const QRegularExpressionMatch m = more.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            counted += m.captured(1).toInt();
        }
        QCOMPARE(counted, perSecond * seconds);
    }

    // Lines a second or more apart are all written as they are.
    void rareLinesPassUnchanged()
    {
        Fixture f;
        for (int i = 0; i < 5; ++i) {
            f.log.report(QStringLiteral("frameBuff is empty ,len:0,BUFF_PACKET_SIZE:204800\n"));
            f.now += 1000;
        }
        QCOMPARE(f.lines.size(), 5);
        QVERIFY(f.lines.at(4) == QStringLiteral("frameBuff is empty ,len:0,BUFF_PACKET_SIZE:204800\n"));
        // Two in one second: the second waits for the summary of the next.
        f.log.report(QStringLiteral("a\n"));
        f.now += 10;
        f.log.report(QStringLiteral("b\n"));
        QCOMPARE(f.lines.size(), 6);
        f.now += 1000;
        f.log.report(QStringLiteral("c\n"));
        QCOMPARE(f.lines.last(), QStringLiteral("c (2 more since the last such line)\n"));
        // Its owner ending: what is held back is written at once.
        f.log.report(QStringLiteral("d\n"));
        f.now += 1;
        f.log.flush();
        QCOMPARE(f.lines.size(), 7);
        f.log.finish();
        QCOMPARE(f.lines.last(), QStringLiteral("d (1 more since the last such line)\n"));
    }

    void keyFromNalUnits_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("codecType");
        QTest::addColumn<bool>("key");
        QTest::newRow("H.264 IDR") << nal(k4, 0x65) << 0 << true;
        QTest::newRow("H.264 non-IDR") << nal(k4, 0x41) << 0 << false;
        QTest::newRow("H.264 AUD, SEI, then non-IDR") << nal(k4, 0x09) + nal(k3, 0x06) + nal(k3, 0x01) << 0 << false;
        QTest::newRow("H.264 SPS, PPS, IDR") << nal(k4, 0x67) + nal(k4, 0x68) + nal(k3, 0x65) << 0 << true;
        QTest::newRow("H.264 parameter sets alone") << nal(k4, 0x67) + nal(k4, 0x68) << 0 << true;
        QTest::newRow("H.264 data partition A") << nal(k3, 0x02) << 0 << false;
        QTest::newRow("no start code") << QByteArray(100, '\x33') << 0 << true;
        QTest::newRow("empty") << QByteArray() << 0 << false;
        QTest::newRow("HEVC IDR_W_RADL") << nal(k4, 19 << 1, 1) << 1 << true;
        QTest::newRow("HEVC CRA") << nal(k4, 21 << 1, 1) << 1 << true;
        QTest::newRow("HEVC BLA") << nal(k4, 16 << 1, 1) << 1 << true;
        QTest::newRow("HEVC TRAIL_R") << nal(k4, 1 << 1, 1) << 1 << false;
        QTest::newRow("HEVC VPS, SPS, PPS, IDR_N_LP")
            << nal(k4, 32 << 1, 1) + nal(k4, 33 << 1, 1) + nal(k4, 34 << 1, 1) + nal(k4, 20 << 1, 1) << 1 << true;
        QTest::newRow("HEVC AUD, TRAIL_N") << nal(k4, 35 << 1, 1) + nal(k3, 0, 1) << 1 << false;
        // The codec type decides how the header byte reads: the HEVC IDR byte 0x26 is an
        // H.264 SEI (no picture in the packet), the H.264 byte 0x02 an HEVC TRAIL_R.
        QTest::newRow("HEVC IDR byte read as H.264") << nal(k4, 0x26, 1) << 0 << true;
        QTest::newRow("H.264 SEI byte read as HEVC") << nal(k4, 0x02, 1) << 1 << false;
    }
    void keyFromNalUnits()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, codecType);
        QFETCH(bool, key);
        QCOMPARE(KeyPicture::fromNalUnits(packet.constData(), packet.size(), codecType), key);
    }

    // The encoders' own packets: the key flag libavcodec gives agrees with the NAL test.
    void keyAgreesWithEncoder_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::newRow("libx264") << "libx264";
        QTest::newRow("libx265") << "libx265";
    }
    void keyAgreesWithEncoder()
    {
        QFETCH(QString, encoder);
        StreamGen gen({encoder, 320, 180, 25, 7});
        QVERIFY2(gen.isValid(), qPrintable(gen.error()));
        const QList<StreamGen::Packet> packets = gen.encodeClip(30, [](AVFrame *frame, int index) {
            fillBlocks(frame, {{40, 120, 140}, {200, 90, 160}}, 2, 1);
            drawColumn(frame, (index * 11) % frame->width, 235);
        });
        QCOMPARE(packets.size(), 30);
        const int codecType = gen.codecId() == AV_CODEC_ID_HEVC ? 1 : 0;
        int keys = 0;
        for (const StreamGen::Packet &p : packets) {
            QCOMPARE(KeyPicture::fromNalUnits(p.data.constData(), p.data.size(), codecType), p.key);
            keys += p.key ? 1 : 0;
        }
        QCOMPARE(keys, 5);
    }
};

QTEST_GUILESS_MAIN(TestStreamGuards)
#include "tst_streamguards.moc"
