// How much a shown video view holds up the decode thread that feeds it:
//  1. setFrame times: a thread of the bench hands 3840 x 2160 pictures to a shown view at
//     30 a second while the GUI thread paints every one; the longest, the 99th percentile
//     and the median of the setFrame calls, and the paints done. As the anchor, the same
//     thread copies each picture once more into a block of its own (av_image_copy) right
//     after the call: on a busy machine both see the same scheduling delays, and what
//     setFrame takes beyond its anchor is waiting for the view;
//  2. a 3840 x 2160 stream at 30 pictures a second through the real ring and decode thread
//     for some seconds, with a shown view and without one: packets sent, pictures decoded,
//     and the pictures lost on the way (packets dropped at a full ring, and those skipped
//     until the next key picture behind a drop).
// Run by hand under a display with OpenGL, for example:
//   scripts/netns-run xvfb-run -a -s "-screen 0 1920x1080x24" build-tests/bin/bench_viewpaint [seconds 12]
#include "preview/packetring.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"
#include "preview/videoviewfactory.h"
#include "preview/winvideowidget.h"

#include "log/logtap.h"

#include "packetinjector.h"
#include "streamgen.h"
#include "streamsink.h"
#include "viewenv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kSourceEncoder = 1;

std::unique_ptr<WinVideoWidget> shownView()
{
    VideoView *made = VideoViewFactory::create();
    std::unique_ptr<WinVideoWidget> view(dynamic_cast<WinVideoWidget *>(made));
    if (!view) {
        delete made;
        return view;
    }
    view->resize(960, 540);
    view->show();
    QDeadlineTimer limit(5000);
    while (!view->isVisible() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return view;
}

void spin(int ms)
{
    QDeadlineTimer limit(ms);
    while (!limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void drawMoving(AVFrame *frame, int index)
{
    fillBlocks(frame, {{40, 120, 140}, {200, 90, 160}, {90, 200, 60}, {150, 60, 200}}, 2, 2);
    for (int x = 0; x < 8; ++x)
        drawColumn(frame, (index * 13 + x * 97) % frame->width, 235);
}

void setFrameTimes(int seconds)
{
    std::unique_ptr<WinVideoWidget> view = shownView();
    if (!view) {
        std::printf("no OpenGL view\n");
        return;
    }
    AvFramePtr frame = makeFrame(kWidth, kHeight, AV_PIX_FMT_YUV420P, 64);
    fillBlocks(frame.get(), {{40, 120, 140}, {200, 90, 160}, {90, 200, 60}, {150, 60, 200}}, 2, 2);
    std::atomic<int> paints{0};
    QObject::connect(view.get(), &WinVideoWidget::frameSwapped, view.get(), [&paints] { paints.fetch_add(1); });

    std::vector<qint64> times;
    std::vector<qint64> anchors;
    std::vector<uint8_t> block(size_t(kWidth) * kHeight * 3 / 2);
    std::atomic<bool> done{false};
    QThread *feeder = QThread::create([&] {
        QElapsedTimer clock;
        clock.start();
        qint64 next = 0;
        while (clock.elapsed() < seconds * 1000) {
            QElapsedTimer one;
            one.start();
            view->setFrame(frame.get());
            times.push_back(one.nsecsElapsed());
            uint8_t *dst[4] = {block.data(), block.data() + kWidth * kHeight,
                               block.data() + kWidth * kHeight * 5 / 4, nullptr};
            int dstStride[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
            one.restart();
            av_image_copy(dst, dstStride, const_cast<const uint8_t **>(frame->data), frame->linesize,
                          AV_PIX_FMT_YUV420P, kWidth, kHeight);
            anchors.push_back(one.nsecsElapsed());
            next += 33;
            const qint64 wait = next - clock.elapsed();
            if (wait > 0)
                QThread::msleep(unsigned(wait));
        }
        done.store(true);
    });
    feeder->start();
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    feeder->wait();
    delete feeder;
    std::sort(times.begin(), times.end());
    std::sort(anchors.begin(), anchors.end());
    const auto ms = [](qint64 ns) { return ns / 1e6; };
    std::printf("setFrame of %d x %d while the view paints, %d s: %zu calls, longest %.1f ms, 99th percentile %.1f ms, "
                "median %.1f ms; %d paints\n",
                kWidth, kHeight, seconds, times.size(), ms(times.back()), ms(times[times.size() * 99 / 100]),
                ms(times[times.size() / 2]), paints.load());
    std::printf("  anchor (one plain copy of the picture on the same thread): longest %.1f ms, 99th percentile %.1f ms, "
                "median %.1f ms\n",
                ms(anchors.back()), ms(anchors[anchors.size() * 99 / 100]), ms(anchors[anchors.size() / 2]));
}

void streamDrops(const QList<StreamGen::Packet> &packets, bool withView, int seconds)
{
    InjectorReceivers receivers([&packets](PacketInjector *injector, int) {
        injector->repeat = true;
        injector->intervalMs = 33;
        injector->frameRate = 30;
        injector->push(PacketInjector::items(packets, 0));
    });
    std::unique_ptr<WinVideoWidget> view;
    VideoClientManager *registry = VideoClientManager::instance();
    const QString ip = QStringLiteral("127.0.0.2");
    const QString id = QStringLiteral("bench4k");
    if (withView) {
        view = shownView();
        if (!view) {
            std::printf("no OpenGL view\n");
            return;
        }
        registry->startVideo(view.get(), ip, id, kSourceEncoder, QString(), 0, false);
    }
    StreamSink sink(false);
    registry->startVideo(&sink, ip, id, kSourceEncoder, QString(), 0, false);
    spin(seconds * 1000);
    PacketInjector *injector = receivers.at(0);
    injector->setPaused(true);
    VideoClientBase *client = registry->client(VideoClientManager::streamKey(id, 0));
    QDeadlineTimer drain(10000);
    while (client && client->ring()->filledCount() > 0 && !drain.hasExpired())
        spin(20);
    spin(200);
    const int sent = injector->delivered.load();
    const int shown = sink.count();
    registry->stopVideo(&sink, ip, id, kSourceEncoder, 0, false);
    if (view)
        registry->stopVideo(view.get(), ip, id, kSourceEncoder, 0, false);
    std::printf("%d x %d stream at 30 pictures a second, %d s, %s: %d packets sent, %d pictures decoded, %d lost\n",
                kWidth, kHeight, seconds, withView ? "one shown view" : "no view", sent, shown, sent - shown);
    spin(300);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ViewEnv env;
    if (!env.isValid()) {
        std::printf("no test environment\n");
        return 1;
    }
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 12;

    setFrameTimes(qMin(seconds, 6));

    // A main stream: 30 slots of 1,572,864 bytes.
    StreamGen gen({QStringLiteral("libx264"), kWidth, kHeight, 30, 30});
    if (!gen.isValid()) {
        std::printf("%s\n", qPrintable(gen.error()));
        return 1;
    }
    const QList<StreamGen::Packet> packets = gen.encodeClip(60, drawMoving);
    int largest = 0;
    for (const StreamGen::Packet &p : packets)
        largest = qMax(largest, p.data.size());
    std::printf("clip: %d packets, largest %d bytes\n", packets.size(), largest);
    streamDrops(packets, false, seconds);
    streamDrops(packets, true, seconds);
    streamDrops(packets, false, seconds);
    streamDrops(packets, true, seconds);

    delete LogMessageClient::instance(); // the view's set-up started the log tap
    return 0;
}
