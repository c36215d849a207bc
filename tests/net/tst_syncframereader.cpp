// The byte handling of the management-node link, without a socket: streams cut into
// pieces of every size go in, whole frames come out.
#include "net/syncframereader.h"

#include "wirebytes.h"

#include <QtTest>

namespace {

// A frame with command 0x6300 (0x6301 with reply) and the body as given.
QByteArray frameOf(const QByteArray &body, bool reply = false)
{
    return WireBytes::framed(reply ? 0x6301 : 0x6300, body);
}

QByteArray headerFor(quint32 n)
{
    return WireBytes::header(0x6300, n);
}

struct Outcome
{
    QList<QByteArray> frames;
    int empty = 0;
    bool tooLong = false;
    int consumed = 0; // bytes the reader took in all
};

// Feeds the stream in pieces whose sizes repeat the pattern, each piece until it is used
// up or the reader refuses more.
Outcome run(SyncFrameReader &reader, const QByteArray &stream, const QList<int> &pattern)
{
    Outcome out;
    int pos = 0;
    int p = 0;
    while (pos < stream.size() && !out.tooLong) {
        const int piece = qMin(pattern.at(p++ % pattern.size()), stream.size() - pos);
        int left = piece;
        while (left > 0) {
            int used = 0;
            const auto step = reader.feed(stream.constData() + pos, left, &used);
            pos += used;
            left -= used;
            out.consumed += used;
            if (step == SyncFrameReader::Step::Frame)
                out.frames << reader.frame();
            else if (step == SyncFrameReader::Step::Empty)
                ++out.empty;
            else if (step == SyncFrameReader::Step::TooLong) {
                out.tooLong = true;
                break;
            }
        }
    }
    return out;
}

} // namespace

class TestSyncFrameReader : public QObject
{
    Q_OBJECT

private slots:
    void streamsCutIntoPieces_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<int>>("pattern");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<int>("empty");
        QTest::addColumn<bool>("tooLong");
        QTest::addColumn<int>("consumed");

        const QByteArray a = "{\"cmd\":\"keepalive\",\"code\":0}";
        const QByteArray b = "{\"cmd\":\"openwindow\",\"id\":1}";
        const QList<int> whole{1 << 30};
        QTest::newRow("one frame, whole") << frameOf(a) << whole << QList<QByteArray>{frameOf(a)} << 0 << false << 48;
        QTest::newRow("header split 7 + 13")
            << frameOf(a) << QList<int>{7, 13, 1 << 30} << QList<QByteArray>{frameOf(a)} << 0 << false << 48;
        QTest::newRow("byte by byte") << frameOf(a) + frameOf(b, true) << QList<int>{1}
                                      << QList<QByteArray>{frameOf(a), frameOf(b, true)} << 0 << false << 95;
        QTest::newRow("empty frame, then a frame")
            << frameOf("") + frameOf(b) << whole << QList<QByteArray>{frameOf(b)} << 1 << false << 67;
        QTest::newRow("three frames in one piece")
            << frameOf(a) + frameOf(b) + frameOf(a) << whole << QList<QByteArray>{frameOf(a), frameOf(b), frameOf(a)}
            << 0 << false << 143;
        QTest::newRow("pieces across frame borders")
            << frameOf(a) + frameOf(b) << QList<int>{25, 30, 3} << QList<QByteArray>{frameOf(a), frameOf(b)} << 0
            << false << 95;
        QTest::newRow("first frame of 5000 bytes")
            << frameOf(QByteArray(5000, 'x')) << QList<int>{1000} << QList<QByteArray>{frameOf(QByteArray(5000, 'x'))}
            << 0 << false << 5020;
        QTest::newRow("truncated header") << frameOf(a).left(11) << whole << QList<QByteArray>{} << 0 << false << 11;
        QTest::newRow("truncated body") << frameOf(a).left(30) << whole << QList<QByteArray>{} << 0 << false << 30;
        QTest::newRow("body length 0xA00001") << headerFor(0xA00001) + "{}" << whole << QList<QByteArray>{} << 0 << true
                                              << 20;
        QTest::newRow("body length 0xFFFFFFFF") << headerFor(0xFFFFFFFF) << QList<int>{3} << QList<QByteArray>{} << 0
                                                << true << 20;
        QTest::newRow("frame after a bad header is not read")
            << headerFor(0xA00001) + frameOf(a) << whole << QList<QByteArray>{} << 0 << true << 20;
    }
    void streamsCutIntoPieces()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<int>, pattern);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(int, empty);
        QFETCH(bool, tooLong);
        QFETCH(int, consumed);
        SyncFrameReader reader;
        const Outcome out = run(reader, stream, pattern);
        QCOMPARE(out.frames, frames);
        QCOMPARE(out.empty, empty);
        QCOMPARE(out.tooLong, tooLong);
        QCOMPARE(out.consumed, consumed);
    }

    void largestBodyIsAccepted()
    {
        SyncFrameReader reader;
        const QByteArray body(0xA00000, 'b');
        const Outcome out = run(reader, frameOf(body), {65536});
        QCOMPARE(out.frames.size(), 1);
        QCOMPARE(out.frames.first().size(), 10485780);
        QVERIFY(out.frames.first().endsWith("bbbb"));
        QCOMPARE(reader.bufferSize(), 10485780);
    }

    void bufferStartsAt2048AndOnlyGrows()
    {
        SyncFrameReader reader;
        QCOMPARE(reader.bufferSize(), 2048);
        run(reader, frameOf(QByteArray(100, 'a')), {1 << 30});
        QCOMPARE(reader.bufferSize(), 2048);
        run(reader, frameOf(QByteArray(5000, 'a')), {1 << 30});
        QCOMPARE(reader.bufferSize(), 5020);
        const Outcome small = run(reader, frameOf("{}"), {1 << 30});
        QCOMPARE(small.frames, QList<QByteArray>{frameOf("{}")});
        QCOMPARE(reader.bufferSize(), 5020);
        // A refused header grows nothing.
        run(reader, headerFor(0xA00001), {1 << 30});
        QCOMPARE(reader.bufferSize(), 5020);
    }

    void wantsOnlyWhatTheFrameLacks()
    {
        SyncFrameReader reader;
        QVERIFY(reader.readingHeader());
        QCOMPARE(reader.wanted(), 20);
        const QByteArray f = frameOf("{\"cmd\":\"x\"}");
        int used = 0;
        QCOMPARE(reader.feed(f.constData(), 7, &used), SyncFrameReader::Step::NeedMore);
        QCOMPARE(reader.wanted(), 13);
        QCOMPARE(reader.feed(f.constData() + 7, f.size(), &used), SyncFrameReader::Step::NeedMore);
        QCOMPARE(used, 13);
        QVERIFY(!reader.readingHeader());
        QCOMPARE(reader.bodyLength(), 11u);
        QCOMPARE(reader.wanted(), 11);
        QCOMPARE(reader.feed(f.constData() + 20, 11, &used), SyncFrameReader::Step::Frame);
        QCOMPARE(reader.frame(), f);
        // The next frame begins with its header.
        QVERIFY(reader.readingHeader());
        QCOMPARE(reader.wanted(), 20);
    }

    void refusedHeaderTakesNothingUntilReset()
    {
        SyncFrameReader reader;
        const QByteArray bad = headerFor(0xA00001);
        int used = -1;
        QCOMPARE(reader.feed(bad.constData(), bad.size(), &used), SyncFrameReader::Step::TooLong);
        QCOMPARE(used, 20);
        const QByteArray good = frameOf("{}");
        QCOMPARE(reader.feed(good.constData(), good.size(), &used), SyncFrameReader::Step::TooLong);
        QCOMPARE(used, 0);
        QCOMPARE(reader.wanted(), 0);
        reader.reset();
        QCOMPARE(run(reader, good, {1 << 30}).frames, QList<QByteArray>{good});
    }

    void resetMidFrameStartsOver()
    {
        SyncFrameReader reader;
        const QByteArray f = frameOf("{\"a\":1}");
        int used = 0;
        reader.feed(f.constData(), 25, &used);
        reader.reset();
        QCOMPARE(reader.wanted(), 20);
        QCOMPARE(run(reader, f, {1 << 30}).frames, QList<QByteArray>{f});
    }

    void nullOrEmptyInputTakesNothing()
    {
        SyncFrameReader reader;
        int used = -1;
        QCOMPARE(reader.feed(nullptr, 10, &used), SyncFrameReader::Step::NeedMore);
        QCOMPARE(used, 0);
        QCOMPARE(reader.feed("abc", 0, &used), SyncFrameReader::Step::NeedMore);
        QCOMPARE(reader.feed("abc", -4, &used), SyncFrameReader::Step::NeedMore);
        QCOMPARE(used, 0);
        QCOMPARE(reader.wanted(), 20);
    }
};

QTEST_APPLESS_MAIN(TestSyncFrameReader)
#include "tst_syncframereader.moc"
