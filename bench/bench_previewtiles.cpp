// How many 1080p preview tiles hold real time on this machine.
//
// N fake encoders, each on its own 127.0.0.x port 9705, serve a 1080p clip at 30
// pictures a second; each stream goes through the real PreviewTcpClient, VideoClient and
// VideoClientManager to one 160 x 90 WinVideoWidget in one window. N is raised (doubled,
// then halved in between) until a stream falls behind: a packet dropped at a full ring or
// a link dropped, or fewer than 99% of the pictures sent (or of the 30 a second due)
// dispatched to its view over the measured window. For the largest N that holds it
// prints the CPU used per stream (our threads by kind; the fake encoders apart) and the
// resident size per stream.
//
// The anchor, in the same run: how many plain single-threaded libavcodec decodes of the
// same clip, one thread each and paced at 30 pictures a second, hold 30 a second (99%
// of the pictures due over the window).
//
// Run by hand inside a loopback-only namespace (the fakes bind the real port) under Xvfb:
//   scripts/netns-run xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bin/bench_previewtiles
//     [h264|hevc|both] [seconds 20] [largest N 48] [busy|calm]
// Build it optimised: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELSTRO_TESTS=ON
//   && cmake --build build-bench -j3 --target bench_previewtiles
#include "preview/packetring.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"
#include "preview/winvideowidget.h"

#include "log/logtap.h"

#include "benchcommon.h"
#include "fakeencoder.h"
#include "viewenv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QMap>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using bench::Clip;

constexpr int kSourceEncoder = 1; // an encoder's source type: a device client
constexpr int kFps = 30;
constexpr int kPaceMs = 1000 / kFps; // the fake encoder's step between pictures
constexpr double kHold = 0.99;

// --- what the stream path writes on its debug channel ---

std::atomic<int> g_ringDrops{0};
std::atomic<int> g_linkDrops{0};

void countMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (text.startsWith(QLatin1String("MsgQueue is full")))
        g_ringDrops.fetch_add(1);
    else if (text.startsWith(QLatin1String("disconnect ")))
        g_linkDrops.fetch_add(1);
}

// --- CPU time per thread kind, from /proc/self/task ---

enum Group { Decode, Receive, Gui, Raster, Encoders, Other, GroupCount };

struct GroupTimes
{
    std::vector<double> cpuMs = std::vector<double>(GroupCount, 0.0);
    // Time runnable but waiting for a CPU (schedstat), the machine's load on this thread.
    std::vector<double> waitMs = std::vector<double>(GroupCount, 0.0);
};

GroupTimes groupTimes()
{
    GroupTimes times;
    const QString self = QString::number(getpid());
    QFile mainComm(QStringLiteral("/proc/self/comm"));
    mainComm.open(QIODevice::ReadOnly);
    const QByteArray mainName = mainComm.readAll().trimmed();
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        QFile schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        // On-CPU time and run-queue wait, both in ns.
        const QList<QByteArray> fields = schedstat.readAll().trimmed().split(' ');
        Group group = Other;
        if (tid == self)
            group = Gui;
        else if (name == "VideoClient")
            group = Decode;
        else if (name.startsWith("PreviewTcpClien"))
            group = Receive;
        else if (name.startsWith("llvmpipe"))
            group = Raster;
        else if (name == mainName)
            group = Encoders; // std::threads keep the name of the thread that made them
        times.cpuMs[group] += fields.value(0).toDouble() / 1e6;
        times.waitMs[group] += fields.value(1).toDouble() / 1e6;
    }
    return times;
}

// CPU time of the calling thread, in ms.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// --- the tiles ---

// A view that counts the pictures dispatched to it and its paints.
class CountingTile : public WinVideoWidget
{
public:
    void setFrame(const AVFrame *frame) override
    {
        dispatched.fetch_add(1);
        QElapsedTimer clock;
        clock.start();
        WinVideoWidget::setFrame(frame);
        const qint64 ns = clock.nsecsElapsed();
        inSetFrameNs.fetch_add(ns);
        qint64 longest = longestSetFrameNs.load();
        while (ns > longest && !longestSetFrameNs.compare_exchange_weak(longest, ns)) {
        }
    }
    std::atomic<int> dispatched{0};
    // Time the decode thread spent handing pictures to the view (copies and waits).
    std::atomic<qint64> inSetFrameNs{0};
    std::atomic<qint64> longestSetFrameNs{0};
    int paints = 0;

protected:
    void paintGL() override
    {
        ++paints;
        WinVideoWidget::paintGL();
    }
};

struct Step
{
    int n = 0;
    bool held = false;
    double worstRatio = 0;  // lowest dispatched / sent of any stream
    double worstRate = 0;   // lowest dispatched per second of any stream
    int ringDrops = 0;
    int linkDrops = 0;
    int deepestBacklog = 0; // most ring slots filled at once, any stream
    double shownPerSecond = 0; // paints per tile per second (not part of the verdict)
    double setFrameMs = 0;     // mean time of the view's setFrame over the window
    double longestSetFrameMs = 0;
    std::vector<double> cpuMs; // per group over the window
    double decodeWaitMsPerS = 0; // each decode thread's run-queue wait per second
    double windowMs = 0;
    double residentPerStreamMb = 0;
    double load = 0;
};

QString streamId(int i)
{
    return QStringLiteral("tile%1").arg(i);
}

QString encoderAddress(int i)
{
    return QStringLiteral("127.0.0.%1").arg(10 + i);
}

void settle(int ms)
{
    QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

Step runTiles(const Clip &clip, int n, int seconds)
{
    Step step;
    step.n = n;
    step.cpuMs.assign(GroupCount, 0.0);
    const QList<FakeEncoderPicture> playlist = FakeEncoder::pictures(clip.packets, quint8(clip.codecType), kFps, 1920, 1080);
    std::vector<std::unique_ptr<FakeEncoder>> encoders = bench::startEncoders(playlist, n, encoderAddress);
    if (encoders.empty())
        return step;
    settle(200);
    malloc_trim(0);
    const double residentBefore = bench::residentMb();

    QWidget window;
    auto *grid = new QGridLayout(&window);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    std::vector<CountingTile *> tiles;
    for (int i = 0; i < n; ++i) {
        auto *tile = new CountingTile;
        tile->setFixedSize(160, 90);
        grid->addWidget(tile, i / 12, i % 12);
        tiles.push_back(tile);
    }
    window.show();
    settle(100);
    VideoClientManager *registry = VideoClientManager::instance();
    for (int i = 0; i < n; ++i)
        registry->startVideo(tiles[size_t(i)], encoderAddress(i), streamId(i), kSourceEncoder, QString(), 0, false);

    // Every stream connected and showing, then one more second to settle.
    QDeadlineTimer first(20000);
    const auto allStarted = [&tiles] {
        return std::all_of(tiles.begin(), tiles.end(), [](CountingTile *t) { return t->dispatched.load() > 0; });
    };
    while (!allStarted() && !first.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settle(1000);

    g_ringDrops.store(0);
    g_linkDrops.store(0);
    std::vector<int> sent0(tiles.size()), got0(tiles.size()), paints0(tiles.size());
    for (int i = 0; i < n; ++i) {
        tiles[size_t(i)]->inSetFrameNs.store(0);
        tiles[size_t(i)]->longestSetFrameNs.store(0);
        sent0[size_t(i)] = encoders[size_t(i)]->picturesSent();
        got0[size_t(i)] = tiles[size_t(i)]->dispatched.load();
        paints0[size_t(i)] = tiles[size_t(i)]->paints;
    }
    const GroupTimes times0 = groupTimes();
    // The GUI thread sleeps in its event loop between events, so its CPU time is what the
    // tiles cost it (paints, queued repaints), less the backlog samples taken here.
    QEventLoop loop;
    QTimer sampler;
    double samplingMs = 0;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const double before = threadCpuMs();
        for (int i = 0; i < n; ++i)
            if (VideoClientBase *client = registry->client(VideoClientManager::streamKey(streamId(i), 0)))
                step.deepestBacklog = std::max(step.deepestBacklog, client->ring()->filledCount());
        samplingMs += threadCpuMs() - before;
    });
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double gui0 = threadCpuMs();
    QElapsedTimer window_;
    window_.start();
    sampler.start(100);
    loop.exec();
    sampler.stop();
    step.windowMs = window_.nsecsElapsed() / 1e6;
    const double guiMs = threadCpuMs() - gui0 - samplingMs;
    const GroupTimes times1 = groupTimes();
    step.residentPerStreamMb = (bench::residentMb() - residentBefore) / n;
    step.load = bench::loadAverage();
    step.ringDrops = g_ringDrops.load();
    step.linkDrops = g_linkDrops.load();
    step.worstRatio = 1e9;
    step.worstRate = 1e9;
    double paints = 0;
    qint64 inSetFrame = 0;
    qint64 dispatchedInWindow = 0;
    for (int i = 0; i < n; ++i) {
        inSetFrame += tiles[size_t(i)]->inSetFrameNs.load();
        step.longestSetFrameMs = std::max(step.longestSetFrameMs, tiles[size_t(i)]->longestSetFrameNs.load() / 1e6);
        dispatchedInWindow += tiles[size_t(i)]->dispatched.load() - got0[size_t(i)];
        const int sent = encoders[size_t(i)]->picturesSent() - sent0[size_t(i)];
        const int got = tiles[size_t(i)]->dispatched.load() - got0[size_t(i)];
        step.worstRatio = std::min(step.worstRatio, sent > 0 ? double(got) / sent : 0.0);
        step.worstRate = std::min(step.worstRate, got * 1000.0 / step.windowMs);
        paints += tiles[size_t(i)]->paints - paints0[size_t(i)];
    }
    step.shownPerSecond = paints / n * 1000.0 / step.windowMs;
    step.setFrameMs = dispatchedInWindow > 0 ? inSetFrame / 1e6 / double(dispatchedInWindow) : 0;
    for (int g = 0; g < GroupCount; ++g)
        step.cpuMs[size_t(g)] = times1.cpuMs[size_t(g)] - times0.cpuMs[size_t(g)];
    step.cpuMs[Gui] = guiMs;
    step.decodeWaitMsPerS = (times1.waitMs[Decode] - times0.waitMs[Decode]) / n * 1000.0 / step.windowMs;
    const double due = 1000.0 / kPaceMs;
    step.held = step.ringDrops == 0 && step.linkDrops == 0 && step.worstRatio >= kHold &&
                step.worstRate >= kHold * due;

    for (int i = 0; i < n; ++i)
        registry->stopVideo(tiles[size_t(i)], encoderAddress(i), streamId(i), kSourceEncoder, 0, false);
    QDeadlineTimer gone(10000);
    while (registry->streamCount() > 0 && !gone.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    encoders.clear();
    window.hide();
    return step;
}

// --- the anchor: plain decodes, one thread each, paced at 30 a second ---

Step runPlain(const Clip &clip, int n, int seconds)
{
    Step step;
    step.n = n;
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::vector<std::atomic<int>> decoded(static_cast<size_t>(std::max(n, 0)));
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&clip, &measuring, &stop, counter = &decoded[size_t(i)]] {
            const AVCodec *codec = avcodec_find_decoder(clip.codec);
            AVCodecContext *ctx = avcodec_alloc_context3(codec);
            ctx->thread_count = 1;
            avcodec_open2(ctx, codec, nullptr);
            AVFrame *frame = av_frame_alloc();
            AVPacket *pkt = av_packet_alloc();
            QElapsedTimer clock;
            clock.start();
            qint64 index = 0;
            while (!stop.load()) {
                for (const StreamGen::Packet &p : clip.packets) {
                    const qint64 due = index++ * 1000 / kFps;
                    while (clock.elapsed() < due && !stop.load())
                        QThread::msleep(1);
                    if (stop.load())
                        break;
                    pkt->data = reinterpret_cast<uint8_t *>(const_cast<char *>(p.data.constData()));
                    pkt->size = p.data.size();
                    avcodec_send_packet(ctx, pkt);
                    while (avcodec_receive_frame(ctx, frame) == 0) {
                        if (measuring.load())
                            counter->fetch_add(1);
                        av_frame_unref(frame);
                    }
                }
            }
            av_packet_free(&pkt);
            av_frame_free(&frame);
            avcodec_free_context(&ctx);
        });
    }
    QThread::msleep(1000);
    const double cpu0 = bench::processCpuMs();
    const GroupTimes times0 = groupTimes();
    QElapsedTimer window;
    window.start();
    measuring.store(true);
    QThread::msleep(unsigned(seconds) * 1000);
    measuring.store(false);
    step.windowMs = window.nsecsElapsed() / 1e6;
    step.cpuMs = {bench::processCpuMs() - cpu0};
    // The decodes are std::threads, named as the main thread: the fake encoders' group.
    step.decodeWaitMsPerS = (groupTimes().waitMs[Encoders] - times0.waitMs[Encoders]) / n * 1000.0 / step.windowMs;
    stop.store(true);
    for (std::thread &t : threads)
        t.join();
    step.load = bench::loadAverage();
    const double due = step.windowMs * kFps / 1000.0;
    step.worstRate = 1e9;
    for (const std::atomic<int> &count : decoded)
        step.worstRate = std::min(step.worstRate, count.load() * 1000.0 / step.windowMs);
    step.worstRatio = step.worstRate * step.windowMs / 1000.0 / due;
    step.held = step.worstRatio >= kHold;
    return step;
}

void printTiles(const Step &s)
{
    const double cores = 1.0 / s.windowMs; // ms of CPU per ms of wall time
    double ours = 0;
    for (int g : {Decode, Receive, Gui, Raster, Other})
        ours += s.cpuMs[size_t(g)];
    std::printf("    N %3d %-5s worst dispatched/sent %.3f, %.1f/s; ring drops %d, link drops %d, deepest ring %d; "
                "shown %.1f/s per tile; view's setFrame %.2f ms, at most %.1f ms; CPU per stream %.1f%% of a core (decode %.1f, receive %.1f, GUI %.1f, "
                "GL raster %.1f, other %.1f; fake encoders %.1f in all); decode thread waited for a CPU %.0f ms/s; "
                "resident +%.1f MB per stream; load %.1f\n",
                s.n, s.held ? "holds" : "FAILS", s.worstRatio, s.worstRate, s.ringDrops, s.linkDrops,
                s.deepestBacklog, s.shownPerSecond, s.setFrameMs, s.longestSetFrameMs, ours * cores * 100 / s.n, s.cpuMs[Decode] * cores * 100 / s.n,
                s.cpuMs[Receive] * cores * 100 / s.n, s.cpuMs[Gui] * cores * 100 / s.n,
                s.cpuMs[Raster] * cores * 100 / s.n, s.cpuMs[Other] * cores * 100 / s.n,
                s.cpuMs[Encoders] * cores * 100, s.decodeWaitMsPerS, s.residentPerStreamMb, s.load);
    std::fflush(stdout);
}

void printPlain(const Step &s)
{
    std::printf("    K %3d %-5s worst %.1f decoded/s (%.3f of due); CPU per decode %.1f%% of a core; each waited for "
                "a CPU %.0f ms/s; load %.1f\n",
                s.n, s.held ? "holds" : "FAILS", s.worstRate, s.worstRatio, s.cpuMs[0] / s.windowMs * 100 / s.n,
                s.decodeWaitMsPerS, s.load);
    std::fflush(stdout);
}

// The largest n up to limit for which run holds: doubling, then halving the gap.
Step largestHolding(const std::function<Step(int)> &run, const std::function<void(const Step &)> &print, int limit)
{
    Step best;
    int low = 0;
    int high = limit + 1;
    for (int n = 1; n <= limit; n = std::min(limit, n * 2)) {
        const Step s = run(n);
        print(s);
        if (!s.held) {
            high = n;
            break;
        }
        best = s;
        low = n;
        if (n == limit)
            break;
    }
    while (high - low > 1 && high <= limit) {
        const int n = (low + high) / 2;
        const Step s = run(n);
        print(s);
        if (s.held) {
            best = s;
            low = n;
        } else {
            high = n;
        }
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ViewEnv env;
    if (!env.isValid()) {
        std::fprintf(stderr, "no working folder\n");
        return 1;
    }
    const QString which = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("both");
    const int seconds = argc > 2 ? std::max(2, atoi(argv[2])) : 20;
    const int limit = argc > 3 ? std::clamp(atoi(argv[3]), 1, 240) : 48;
    const bool calm = argc > 4 && QLatin1String(argv[4]) == QLatin1String("calm");
    bench::printMachine();
    qInstallMessageHandler(countMessages);

    std::vector<Clip> clips;
    if (which != QLatin1String("hevc"))
        clips.push_back(bench::makeClip(QStringLiteral("libx264"), kFps, 60, calm));
    if (which != QLatin1String("h264"))
        clips.push_back(bench::makeClip(QStringLiteral("libx265"), kFps, 60, calm));

    struct Result
    {
        QString clip;
        Step tiles;
        Step plain;
    };
    std::vector<Result> results;
    for (const Clip &clip : clips) {
        if (clip.packets.isEmpty()) {
            std::fprintf(stderr, "cannot encode %s\n", qPrintable(clip.name));
            return 1;
        }
        std::printf("%s: %lld bytes per picture on average, %d at most; %d s windows\n", qPrintable(clip.name),
                    clip.averageBytes(), clip.largestBytes(), seconds);
        std::printf("  tiles (encoder -> PreviewTcpClient -> VideoClient -> 160 x 90 WinVideoWidget)\n");
        // Unmeasured: the first window pays once for the GL libraries, contexts and shaders.
        runTiles(clip, 1, 2);
        const Step tiles = largestHolding([&](int n) { return runTiles(clip, n, seconds); }, printTiles, limit);
        std::printf("  anchor (plain single-threaded decodes paced at 30/s)\n");
        const Step plain = largestHolding([&](int n) { return runPlain(clip, n, seconds); }, printPlain, limit);
        results.push_back({clip.name, tiles, plain});
    }

    std::printf("\nsummary (%s)\n", calm ? "calm clips" : "busy clips");
    bench::printMachine();
    std::printf("  %-18s %8s %12s %14s %12s %10s %10s\n", "clip", "tiles N", "plain K", "CPU/stream %",
                "plain CPU %", "RSS/stream", "load");
    for (const Result &r : results) {
        const double ours = r.tiles.n ? (r.tiles.cpuMs[Decode] + r.tiles.cpuMs[Receive] + r.tiles.cpuMs[Gui] +
                                         r.tiles.cpuMs[Raster] + r.tiles.cpuMs[Other]) /
                                            r.tiles.windowMs * 100 / r.tiles.n
                                      : 0;
        const double plain = r.plain.n ? r.plain.cpuMs[0] / r.plain.windowMs * 100 / r.plain.n : 0;
        std::printf("  %-18s %8d %12d %14.1f %12.1f %7.1f MB %10.1f\n", qPrintable(r.clip), r.tiles.n, r.plain.n, ours,
                    plain, r.tiles.residentPerStreamMb, r.tiles.load);
    }
    qInstallMessageHandler(nullptr);
    delete LogMessageClient::instance(); // the views' set-up started the log tap
    return 0;
}
