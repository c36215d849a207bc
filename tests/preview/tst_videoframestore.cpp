// The live view without OpenGL: how pictures are copied and converted, thinned by load,
// handed out for drags, and how the watchdog turns a view to the no-input picture; and
// the plain stand-in the factory makes for tests, which shows the same colours.
#include "preview/plainvideowidget.h"
#include "preview/previewlimits.h"
#include "preview/videoframestore.h"
#include "preview/videoviewfactory.h"
#include "preview/viewcount.h"

#include "core/uidata.h"

#include "hangguard.h"
#include "logcapture.h"
#include "plainvideoviews.h"
#include "refdecode.h"
#include "streamgen.h"
#include "testenv.h"
#include "viewenv.h"
#include "yuvreference.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

std::atomic<int> g_views{0};
int testViewCount()
{
    return g_views.load();
}

// The view count the thinning rule reads, for one test; put back when the test ends.
class ViewCountOverride
{
public:
    explicit ViewCountOverride(int views)
        : m_previous(ViewCount::provider())
    {
        g_views = views;
        ViewCount::setProvider(&testViewCount);
    }
    ~ViewCountOverride() { ViewCount::setProvider(m_previous); }

private:
    ViewCount::Provider m_previous;
};

AvFramePtr blocks(int width, int height, AVPixelFormat format = AV_PIX_FMT_YUV420P, int align = 64)
{
    AvFramePtr frame = makeFrame(width, height, format, align);
    if (frame)
        fillBlocks(frame.get(), blockPalette(), 4, 3);
    return frame;
}

QByteArray yuvOf(VideoFrameStore &store, int capacity = VideoFrameStore::kDragBlockBytes)
{
    QByteArray out(capacity, '\0');
    int length = -1;
    store.getYuvData(out.data(), &length, capacity);
    out.truncate(qMax(length, 0));
    return out;
}

// A colour of the no-input picture (256 x 144), as the view's rule shows it: the black
// corners of the studio-range picture, and the inside of its blue box.
const QColor kNoinputCorner(16, 16, 16);
const QColor kNoinputBox(37, 46, 122);

} // namespace

class TestVideoFrameStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
    }

    void cleanupTestCase()
    {
        m_env.reset();
    }

    // Pictures come copied whole or row by row; either way the bytes handed out for a
    // drag are the visible planes without any line padding.
    void copiesPlanes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("align");
        QTest::addColumn<QList<int>>("linesizes");
        QTest::addColumn<bool>("bottomUp");
        QTest::newRow("no padding") << 640 << 360 << 1 << QList<int>{640, 320, 320} << false;
        QTest::newRow("chroma lines padded only") << 832 << 480 << 64 << QList<int>{832, 448, 448} << false;
        QTest::newRow("luma lines padded") << 1000 << 560 << 64 << QList<int>{1024, 512, 512} << false;
        QTest::newRow("bottom-up lines") << 640 << 360 << 1 << QList<int>{-640, -320, -320} << true;
    }
    void copiesPlanes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, align);
        QFETCH(QList<int>, linesizes);
        QFETCH(bool, bottomUp);
        AvFramePtr frame = blocks(width, height, AV_PIX_FMT_YUV420P, align);
        QVERIFY(frame);
        drawColumn(frame.get(), width / 3, 235);
        if (bottomUp) {
            // Lines stored last to first, as some decoders and filters hand them over.
            for (int plane = 0; plane < 3; ++plane) {
                const int rows = plane ? height / 2 : height;
                frame->data[plane] += qint64(rows - 1) * frame->linesize[plane];
                frame->linesize[plane] = -frame->linesize[plane];
            }
        }
        QCOMPARE((QList<int>{frame->linesize[0], frame->linesize[1], frame->linesize[2]}), linesizes);

        VideoFrameStore store;
        store.setShown(true);
        store.setFrame(frame.get());
        QCOMPARE(store.pictureSize(), QSize(width, height));
        const QByteArray got = yuvOf(store);
        QCOMPARE(got.size(), width * height * 3 / 2);
        QVERIFY(got == packedPlanes(frame.get()));
    }

    // Odd sizes: chroma planes of (width/2) x (height/2), nothing read or written
    // outside the planes.
    void oddSize()
    {
        AvFramePtr frame = blocks(641, 361, AV_PIX_FMT_YUV420P, 1);
        QVERIFY(frame);
        VideoFrameStore store;
        store.setShown(true);
        store.setFrame(frame.get());
        QCOMPARE(store.pictureSize(), QSize(641, 361));
        const QByteArray got = yuvOf(store);
        QCOMPARE(got.size(), 347101); // 641 x 361 x 3/2
        QVERIFY(got.left(641 * 361) == packedPlanes(frame.get()).left(641 * 361));
        // The first chroma row: the first 320 of the source's 321 samples.
        QVERIFY(got.mid(641 * 361, 320) ==
                QByteArray(reinterpret_cast<const char *>(frame->data[1]), 320));
    }

    // A decoder that pads its lines (1000 wide, lines of 1024 bytes): the picture comes
    // through byte for byte, so a vertical line stays vertical.
    void decodedPaddedLines()
    {
        StreamGen gen({QStringLiteral("libx264"), 1000, 560, 25, 25, AV_PIX_FMT_YUV420P});
        QVERIFY2(gen.isValid(), qPrintable(gen.error()));
        const auto packets = gen.encodeClip(2, [](AVFrame *f, int) {
            fillBlocks(f, {{16, 128, 128}}, 1, 1);
            drawColumn(f, 333, 235);
        });
        auto pictures = RefDecode::decode(gen.codecId(), packets);
        QCOMPARE(int(pictures.size()), 2);
        const AVFrame *decoded = pictures.back().frame.get();
        QCOMPARE(decoded->linesize[0], 1024);

        VideoFrameStore store;
        store.setShown(true);
        store.setFrame(decoded);
        const QByteArray got = yuvOf(store);
        QCOMPARE(QCryptographicHash::hash(got, QCryptographicHash::Md5).toHex(), pictures.back().md5);
        for (int row = 0; row < 560; ++row) {
            const auto *line = reinterpret_cast<const uchar *>(got.constData()) + row * 1000;
            QVERIFY2(std::max_element(line, line + 1000) - line == 333, qPrintable(QString::number(row)));
        }
    }

    // Pictures that are not 8-bit 4:2:0 are converted to it first; the colours stay
    // those of the picture.
    void convertsOtherFormats_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("10-bit HEVC") << "hevc10";
        QTest::newRow("4:2:2 camera") << "yuv422p";
        QTest::newRow("full-range 4:2:2") << "yuvj422p";
        QTest::newRow("10-bit 4:2:0 raw") << "yuv420p10";
    }
    void convertsOtherFormats()
    {
        QFETCH(QString, source);
        AvFramePtr frame;
        std::vector<RefDecode::Picture> pictures;
        if (source == "hevc10") {
            StreamGen gen({QStringLiteral("libx265"), 640, 360, 25, 25, AV_PIX_FMT_YUV420P10LE});
            QVERIFY2(gen.isValid(), qPrintable(gen.error()));
            pictures = RefDecode::decode(gen.codecId(), gen.encodeClip(1, [](AVFrame *f, int) {
                fillBlocks(f, blockPalette(), 4, 3);
            }));
            QCOMPARE(int(pictures.size()), 1);
            QCOMPARE(pictures[0].frame->format, int(AV_PIX_FMT_YUV420P10LE));
            frame = std::move(pictures[0].frame);
        } else {
            const AVPixelFormat format = source == "yuv422p"    ? AV_PIX_FMT_YUV422P
                                         : source == "yuvj422p" ? AV_PIX_FMT_YUVJ422P
                                                                : AV_PIX_FMT_YUV420P10LE;
            frame = blocks(640, 360, format);
        }
        QVERIFY(frame);

        VideoFrameStore store;
        store.setShown(true);
        store.setFrame(frame.get());
        QCOMPARE(store.pictureSize(), QSize(640, 360));
        const QByteArray got = yuvOf(store);
        QCOMPARE(got.size(), 640 * 360 * 3 / 2);
        const QString diff = compareBlockCentres(referenceRgbI420(got, 640, 360), referenceRgb(frame.get()), 4, 3);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void unreadableFormatKeepsPicture()
    {
        VideoFrameStore store;
        store.setShown(true);
        AvFramePtr first = blocks(64, 36);
        store.setFrame(first.get());
        // A hardware surface: nothing this view can read.
        uint8_t surface[64] = {0};
        AvFramePtr hw(av_frame_alloc());
        hw->width = 32;
        hw->height = 18;
        hw->format = AV_PIX_FMT_VAAPI;
        hw->data[0] = surface;
        store.setFrame(hw.get());
        hw->data[0] = nullptr;
        QCOMPARE(store.pictureSize(), QSize(64, 36));
        QVERIFY(yuvOf(store) == packedPlanes(first.get()));
    }

    // A stream that changes size gets a buffer of the new size.
    void sizeChange()
    {
        VideoFrameStore store;
        store.setShown(true);
        AvFramePtr small = blocks(640, 360);
        AvFramePtr large = blocks(1920, 1080);
        fillBlocks(large.get(), {{200, 100, 150}}, 1, 1);
        store.setFrame(small.get());
        QCOMPARE(yuvOf(store).size(), 345600);
        store.setFrame(large.get());
        QCOMPARE(store.pictureSize(), QSize(1920, 1080));
        const QByteArray got = yuvOf(store);
        QCOMPARE(got.size(), 3110400);
        QVERIFY(got == packedPlanes(large.get()));
    }

    // Of every 61 pictures offered, how many are shown for a skip mode and a number of
    // registered views (limits 16, 24, 32, 64 by default).
    void thinning_data()
    {
        QTest::addColumn<int>("skipMode");
        QTest::addColumn<int>("views");
        QTest::addColumn<int>("shown");
        QTest::newRow("mode 1, 10 views: even counts") << 1 << 10 << 31;
        QTest::newRow("mode 1, 16 views: even counts") << 1 << 16 << 31;
        QTest::newRow("mode 1, 20 views: every third") << 1 << 20 << 21;
        QTest::newRow("mode 1, 30 views: every fifth") << 1 << 30 << 13;
        QTest::newRow("mode 1, 40 views: every sixth") << 1 << 40 << 11;
        QTest::newRow("mode 1, 70 views: key pictures") << 1 << 70 << 3;
        QTest::newRow("mode 2, 20 views: every third") << 2 << 20 << 21;
        QTest::newRow("mode 0, 70 views: all") << 0 << 70 << 61;
        QTest::newRow("mode 3: none") << 3 << 0 << 0;
    }
    void thinning()
    {
        QFETCH(int, skipMode);
        QFETCH(int, views);
        QFETCH(int, shown);
        ViewCountOverride count(views);
        VideoFrameStore store;
        store.setShown(true);
        store.skipMode = skipMode;
        QSignalSpy updates(&store, &VideoFrameStore::signalUpdate);
        AvFramePtr frame = blocks(64, 36);
        for (int i = 0; i < 61; ++i) {
            frame->key_frame = (i % 25 == 0) ? 1 : 0; // keys at 0, 25 and 50
            store.setFrame(frame.get());
        }
        QCOMPARE(updates.count(), shown);
        QCOMPARE(store.frameCounter(), 0); // 1, 2, ... 60, then 0
    }

    // The counter runs 1 .. 60, 0: with even counts shown, the first picture offered is
    // dropped and the second shown.
    void thinningStartsAtOne()
    {
        ViewCountOverride count(10);
        VideoFrameStore store;
        store.setShown(true);
        store.skipMode = 1;
        AvFramePtr frame = blocks(64, 36);
        store.setFrame(frame.get());
        QVERIFY(!store.hasPicture());
        QCOMPARE(store.frameCounter(), 1);
        store.setFrame(frame.get());
        QVERIFY(store.hasPicture());
    }

    void thinningFollowsLimits()
    {
        UIData *ui = UIData::instance();
        const int before = ui->getMaxWindowVideoNum(0);
        auto restore = qScopeGuard([&] { ui->setMaxWindowVideoNum(0, before); });
        ui->setMaxWindowVideoNum(0, 8);
        ViewCountOverride count(10);
        VideoFrameStore store;
        store.setShown(true);
        store.skipMode = 1;
        QSignalSpy updates(&store, &VideoFrameStore::signalUpdate);
        AvFramePtr frame = blocks(64, 36);
        for (int i = 0; i < 61; ++i)
            store.setFrame(frame.get());
        QCOMPARE(updates.count(), 21);
    }

    void hiddenOrFrozenDropsPictures()
    {
        VideoFrameStore store;
        AvFramePtr frame = blocks(64, 36);
        store.setFrame(frame.get());
        QVERIFY(!store.hasPicture());
        QCOMPARE(store.frameCounter(), 0);
        store.setShown(true);
        store.frozen = true;
        store.setFrame(frame.get());
        QVERIFY(!store.hasPicture());
        store.frozen = false;
        store.setFrame(frame.get());
        QVERIFY(store.hasPicture());
    }

    // Raw pictures from the owner: the size comes from setYuvSize when it fits, else
    // from the length; once a picture is held, only its own length is taken.
    void rawPictures_data()
    {
        QTest::addColumn<QSize>("yuvSize");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("secondTaken");
        QTest::addColumn<int>("repaints");
        QTest::newRow("720 x 576, then a tile picture")
            << QSize() << 622080 << 55296 << QSize(720, 576) << false << 1;
        QTest::newRow("tile picture twice") << QSize(256, 144) << 55296 << 55296 << QSize(256, 144) << true << 2;
        QTest::newRow("size given by the owner") << QSize(320, 180) << 86400 << 86400 << QSize(320, 180) << true << 2;
        QTest::newRow("length naming no size") << QSize() << 1000 << 55296 << QSize(256, 144) << true << 1;
    }
    void rawPictures()
    {
        QFETCH(QSize, yuvSize);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QSize, size);
        QFETCH(bool, secondTaken);
        QFETCH(int, repaints);
        VideoFrameStore store;
        if (yuvSize.isValid())
            store.setYuvSize(yuvSize.width(), yuvSize.height());
        QSignalSpy updates(&store, &VideoFrameStore::signalUpdate);
        store.setYuvData(QByteArray(first, 'a').constData(), first);
        store.setYuvData(QByteArray(second, 'b').constData(), second);
        QCOMPARE(store.pictureSize(), size);
        QByteArray shown;
        QVERIFY(store.withPicture([&](const uchar *data, int w, int h) {
            shown = QByteArray(reinterpret_cast<const char *>(data), w * h * 3 / 2);
        }));
        QCOMPARE(shown.at(0), secondTaken ? 'b' : 'a');
        QCOMPARE(updates.count(), repaints);
        QCOMPARE(store.signalState(), int(VideoFrameStore::Live));
        // Raw pictures are not what a drag takes.
        QCOMPARE(yuvOf(store).size(), 0);
    }

    void rawPictureSizeFixedOnceHeld()
    {
        VideoFrameStore store;
        store.setYuvData(QByteArray(55296, 'a').constData(), 55296);
        store.setYuvSize(720, 576);
        QCOMPARE(store.pictureSize(), QSize(256, 144));
    }

    void emptyRawPictureMeansNoSignal()
    {
        VideoFrameStore store;
        QSignalSpy updates(&store, &VideoFrameStore::signalUpdate);
        store.setYuvData(nullptr, 0);
        QCOMPARE(store.signalState(), int(VideoFrameStore::NoSignal));
        QCOMPARE(store.placeholderRequest(), int(VideoFrameStore::ByOwner));
        QCOMPARE(updates.count(), 1);
        QSize drawn;
        QVERIFY(store.withPicture([&](const uchar *, int w, int h) { drawn = QSize(w, h); }));
        QCOMPARE(drawn, QSize(256, 144));
    }

    // The drag picture: the last decoded picture when it fits, nothing without signal.
    void dragPicture_data()
    {
        QTest::addColumn<bool>("noSignal");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("length");
        QTest::newRow("1080p into the drag block") << false << 3110400 << 3110400;
        QTest::newRow("1080p into a smaller block") << false << 3110399 << 0;
        QTest::newRow("no signal") << true << 3110400 << 0;
    }
    void dragPicture()
    {
        QFETCH(bool, noSignal);
        QFETCH(int, capacity);
        QFETCH(int, length);
        VideoFrameStore store;
        store.setShown(true);
        AvFramePtr frame = blocks(1920, 1080);
        store.setFrame(frame.get());
        if (noSignal)
            store.showWaiting();
        QByteArray block(capacity, '\0');
        int got = -1;
        store.getYuvData(block.data(), &got, capacity);
        QCOMPARE(got, length);
        if (length)
            QVERIFY(block == packedPlanes(frame.get()));
        store.getYuvData(nullptr, &got, capacity);
        QCOMPARE(got, 0);
    }

    // The owner's picture covers a decoded one: a drag still takes the decoded one.
    void dragPictureSurvivesOwnerPicture()
    {
        VideoFrameStore store;
        store.setShown(true);
        AvFramePtr frame = blocks(256, 144);
        store.setFrame(frame.get());
        store.setYuvData(QByteArray(55296, 'r').constData(), 55296);
        QByteArray shown;
        QVERIFY(store.withPicture([&](const uchar *data, int w, int h) {
            shown = QByteArray(reinterpret_cast<const char *>(data), w * h * 3 / 2);
        }));
        QCOMPARE(shown, QByteArray(55296, 'r'));
        QVERIFY(yuvOf(store) == packedPlanes(frame.get()));
        // A second owner's picture keeps the same decoded one; a new decoded one wins.
        store.setYuvData(QByteArray(55296, 's').constData(), 55296);
        QVERIFY(yuvOf(store) == packedPlanes(frame.get()));
        AvFramePtr other = makeFrame(256, 144, AV_PIX_FMT_YUV420P, 64);
        fillBlocks(other.get(), {{200, 60, 90}}, 1, 1);
        store.setFrame(other.get());
        QVERIFY(yuvOf(store) == packedPlanes(other.get()));
    }

    // A paint reads its picture without the lock: pictures from a decode thread go on
    // meanwhile and never touch the picture being drawn; the next paint shows the newest.
    void decodeThreadNeverWaitsForPaint()
    {
        VideoFrameStore store;
        store.setShown(true);
        AvFramePtr first = makeFrame(640, 360, AV_PIX_FMT_YUV420P, 64);
        AvFramePtr second = makeFrame(640, 360, AV_PIX_FMT_YUV420P, 64);
        AvFramePtr third = makeFrame(1280, 720, AV_PIX_FMT_YUV420P, 64);
        fillBlocks(first.get(), {{50, 100, 150}}, 1, 1);
        fillBlocks(second.get(), {{150, 60, 200}}, 1, 1);
        fillBlocks(third.get(), {{220, 128, 128}}, 1, 1);
        store.setFrame(first.get());
        const QByteArray firstBytes = packedPlanes(first.get());
        bool finished = false;
        QByteArray drawnAfter;
        QVERIFY(store.withPicture([&](const uchar *data, int w, int h) {
            std::unique_ptr<QThread> decoder(QThread::create([&] {
                store.setFrame(second.get());
                store.setFrame(third.get());
            }));
            decoder->start();
            finished = decoder->wait(10000);
            drawnAfter = QByteArray(reinterpret_cast<const char *>(data), w * h * 3 / 2);
        }));
        QVERIFY2(finished, "setFrame waited for the paint");
        QVERIFY(drawnAfter == firstBytes);
        QCOMPARE(store.pictureSize(), QSize(1280, 720));
        QVERIFY(yuvOf(store) == packedPlanes(third.get()));
        QByteArray shown;
        QVERIFY(store.withPicture([&](const uchar *data, int w, int h) {
            shown = QByteArray(reinterpret_cast<const char *>(data), w * h * 3 / 2);
        }));
        QVERIFY(shown == packedPlanes(third.get()));
    }

    // Pictures above the cap are dropped before anything is allocated for them, with one
    // log line for a run of them; the view keeps its last picture.
    void picturesAboveCapDropped()
    {
        PreviewLimits::setMaxPixels(320 * 180);
        auto restore = qScopeGuard([] { PreviewLimits::setMaxPixels(0); });
        QCOMPARE(PreviewLimits::maxPixels(), qint64(320 * 180));
        LogCapture log;
        VideoFrameStore store;
        store.setShown(true);
        AvFramePtr small = blocks(320, 180);
        AvFramePtr wide = blocks(322, 180);
        store.setFrame(small.get());
        QSignalSpy updates(&store, &VideoFrameStore::signalUpdate);
        for (int i = 0; i < 50; ++i)
            store.setFrame(wide.get());
        QCOMPARE(updates.count(), 0);
        QCOMPARE(store.pictureSize(), QSize(320, 180));
        QVERIFY(yuvOf(store) == packedPlanes(small.get()));
        QCOMPARE(log.count(QStringLiteral("VideoFrameStore: picture of 322 x 180 dropped, above 57600 pixels\n")), 1);
        QCOMPARE(log.lines().size(), 1);
        // The default cap lets 4096 x 2304 through and nothing larger.
        PreviewLimits::setMaxPixels(0);
        QCOMPARE(PreviewLimits::maxPixels(), 4096LL * 2304);
    }

    // The watchdog: live -> waiting at a tick, waiting -> no signal at the next; one
    // repaint asks for the no-input picture; a picture brings the view back at once.
    void watchdogStates()
    {
        VideoFrameStore store;
        store.setWatchdogTiming(150, 20);
        store.setShown(true);
        QSignalSpy ticks(&store, &VideoFrameStore::nosignal);
        QSignalSpy updates(&store, &VideoFrameStore::signalUpdate);
        store.startWatchdog();
        QVERIFY(ticks.wait(kHangGuardMs));
        QCOMPARE(ticks.at(0).at(0).toBool(), false);
        QCOMPARE(store.signalState(), int(VideoFrameStore::Waiting));
        QCOMPARE(updates.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(ticks.count(), 3, kHangGuardMs);
        QCOMPARE(ticks.at(1).at(0).toBool(), true);
        QCOMPARE(ticks.at(2).at(0).toBool(), true);
        QCOMPARE(store.signalState(), int(VideoFrameStore::NoSignal));
        QCOMPARE(store.placeholderRequest(), int(VideoFrameStore::ByWatchdog));
        QCOMPARE(updates.count(), 1); // only the first turn asks for a repaint

        AvFramePtr frame = blocks(64, 36);
        store.setFrame(frame.get());
        QCOMPARE(store.signalState(), int(VideoFrameStore::Live));
        QCOMPARE(store.placeholderRequest(), int(VideoFrameStore::NotRequested));
        QCOMPARE(yuvOf(store).size(), 64 * 36 * 3 / 2);
        ticks.clear();
        QVERIFY(ticks.wait(kHangGuardMs));
        QCOMPARE(ticks.at(0).at(0).toBool(), false);
    }

    void watchdogDefaults()
    {
        VideoFrameStore store;
        QCOMPARE(store.watchdogPeriod(), 3000);
        QVERIFY(!store.isWatchdogActive());
        QCOMPARE(store.signalState(), int(VideoFrameStore::Live));
        QCOMPARE(store.skipMode.load(), 0);
        QCOMPARE(store.frozen.load(), false);
    }

    // A frozen or hidden view keeps its picture and never turns to no signal.
    void suspendedWatchdog_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::newRow("frozen") << true;
        QTest::newRow("hidden") << false;
    }
    void suspendedWatchdog()
    {
        QFETCH(bool, frozen);
        VideoFrameStore store;
        store.setWatchdogTiming(40, 10);
        store.setShown(true);
        AvFramePtr frame = blocks(64, 36);
        store.setFrame(frame.get());
        if (frozen)
            store.frozen = true;
        else
            store.setShown(false);
        QSignalSpy ticks(&store, &VideoFrameStore::nosignal);
        store.startWatchdog();
        QTest::qWait(400); // ten periods
        QVERIFY(store.isWatchdogActive());
        QCOMPARE(ticks.count(), 0);
        QCOMPARE(store.signalState(), int(VideoFrameStore::Live));
        QVERIFY(yuvOf(store) == packedPlanes(frame.get()));
    }

    void showWaitingAsksForPlaceholder()
    {
        VideoFrameStore store;
        store.setWatchdogTiming(100, 10);
        store.setShown(true);
        QSignalSpy updates(&store, &VideoFrameStore::signalUpdate);
        QSignalSpy ticks(&store, &VideoFrameStore::nosignal);
        store.showWaiting();
        QVERIFY(store.isWatchdogActive());
        QCOMPARE(store.signalState(), int(VideoFrameStore::NoSignal));
        QCOMPARE(store.placeholderRequest(), int(VideoFrameStore::ByOwner));
        QCOMPARE(updates.count(), 1);
        QVERIFY(ticks.wait(kHangGuardMs));
        QCOMPARE(ticks.at(0).at(0).toBool(), true);
        QCOMPARE(store.placeholderRequest(), int(VideoFrameStore::ByOwner));
        QCOMPARE(updates.count(), 1);
    }

    // Pictures from a decode thread: the view repaints on the GUI thread, and a size
    // change in the middle of reads never tears what the GUI thread gets.
    void picturesFromDecodeThread()
    {
        PlainVideoViews plain;
        std::unique_ptr<VideoView> view(VideoViewFactory::create());
        auto *widget = qobject_cast<PlainVideoWidget *>(view->widget());
        QVERIFY(widget);
        widget->resize(160, 90);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        std::atomic<int> offThread{0};
        int repaints = 0;
        connect(widget, &PlainVideoWidget::signalUpdate, widget, [&] {
            ++repaints;
            if (QThread::currentThread() != widget->thread())
                ++offThread;
        });
        AvFramePtr small = blocks(320, 180);
        AvFramePtr large = blocks(640, 360);
        std::unique_ptr<QThread> decoder(QThread::create([&] {
            for (int i = 0; i < 200; ++i)
                view->setFrame(i % 2 ? large.get() : small.get());
        }));
        auto join = qScopeGuard([&] { decoder->wait(30000); });
        decoder->start();
        while (!decoder->isFinished()) {
            const QByteArray got = yuvOf(*view->frames());
            if (got.isEmpty()) // nothing decoded yet
                continue;
            QVERIFY(got.size() == 86400 || got.size() == 345600);
            QVERIFY(got == packedPlanes(got.size() == 86400 ? small.get() : large.get()));
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(repaints > 0, kHangGuardMs);
        QCOMPARE(offThread.load(), 0);
    }

    // The stand-in: the picture converted on the CPU, first row at the top, first
    // column at the left, the colours of the swscale reference.
    void plainViewShowsPicture()
    {
        PlainVideoViews plain;
        std::unique_ptr<VideoView> view(VideoViewFactory::create());
        QVERIFY(dynamic_cast<PlainVideoWidget *>(view.get()));
        QWidget *widget = view->widget();
        widget->resize(480, 270);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        AvFramePtr frame = blocks(1920, 1080);
        view->setFrame(frame.get());
        const QImage shot = widget->grab().toImage();
        const QString diff = compareBlockCentres(shot, referenceRgb(frame.get()), 4, 3);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        view->showWaiting();
        const QImage waiting = widget->grab().toImage();
        QVERIFY(colourDistance(waiting.pixelColor(2, 2), kNoinputCorner) <= 3);
        QVERIFY(colourDistance(waiting.pixelColor(40 * 480 / 256, 50 * 270 / 144), kNoinputBox) <= 4);
    }

    void factoryMakesStandInOnlyWhileAsked()
    {
        QVERIFY(!VideoViewFactory::creator());
        {
            PlainVideoViews plain;
            QVERIFY(VideoViewFactory::creator());
        }
        QVERIFY(!VideoViewFactory::creator());
    }

private:
    std::unique_ptr<ViewEnv> m_env;
};

QTEST_MAIN(TestVideoFrameStore)
#include "tst_videoframestore.moc"
