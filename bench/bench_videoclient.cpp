// The stream path's costs on 1080p clips (H.264 and HEVC, 60 and 30 pictures a second, no
// B-pictures), each against a plain single-threaded libavcodec decode of the same packets
// in the same run:
//  1. time: a PacketInjector feeding the ring, the decode thread, dispatchFrame to a sink
//     that counts (and to one view that copies as the video view's setFrame does), over
//     the plain decode; the machine is shared, so the two run in turns and the best of
//     each counts;
//  2. decoder delay: pictures still owed after each packet, fed one at a time;
//  3. memory: resident-size growth per added 1080p main-stream client with one view, at
//     1, 4 and 8 clients.
// Run by hand, for example: build-tests/bin/bench_videoclient [pictures per clip [time|delay|memory]]
#include "preview/packetring.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"
#include "preview/videoframestore.h"

#include "benchutil.h"
#include "packetinjector.h"
#include "streamgen.h"
#include "streamsink.h"
#include "viewenv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ctime>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr int kSourceEncoder = 1;

struct Clip
{
    QString name;
    AVCodecID codec;
    int codecType;
    QList<StreamGen::Packet> packets;
};

Clip makeClip(const QString &encoder, int fps, int count)
{
    StreamGen gen({encoder, 1920, 1080, fps, fps});
    Clip clip{QStringLiteral("%1 1080p%2").arg(encoder == QLatin1String("libx265") ? "HEVC" : "H.264").arg(fps),
              gen.codecId(), gen.codecId() == AV_CODEC_ID_HEVC ? 1 : 0, {}};
    if (gen.isValid())
        clip.packets = gen.encodeClip(count, drawBusy);
    return clip;
}

// Wall time and the CPU time of the whole process (all threads), in ms.
struct Cost
{
    double wall = 1e12;
    double cpu = 1e12;
};

class Meter
{
public:
    Meter()
        : m_cpu(processCpuMs())
    {
        m_wall.start();
    }
    Cost cost() const { return {m_wall.nsecsElapsed() / 1e6, processCpuMs() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

Cost best(const Cost &a, const Cost &b)
{
    return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)};
}

// The plain decode: one context, one thread, every packet sent and every picture taken.
Cost plainDecode(const Clip &clip, int *pictures)
{
    const AVCodec *codec = avcodec_find_decoder(clip.codec);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVFrame *frame = av_frame_alloc();
    AVPacket *pkt = av_packet_alloc();
    const Meter meter;
    *pictures = 0;
    for (const StreamGen::Packet &p : clip.packets) {
        pkt->data = reinterpret_cast<uint8_t *>(const_cast<char *>(p.data.constData()));
        pkt->size = p.data.size();
        avcodec_send_packet(ctx, pkt);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            ++*pictures;
            av_frame_unref(frame);
        }
    }
    const Cost cost = meter.cost();
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return cost;
}

// A view that keeps its picture as the video view does (two copies per picture).
class CopyingView : public StreamSink
{
public:
    CopyingView()
        : StreamSink(false)
    {
        m_store.setShown(true);
    }
    void setFrame(const AVFrame *frame) override
    {
        m_store.setFrame(frame);
        StreamSink::setFrame(frame);
    }

private:
    VideoFrameStore m_store;
};

// A sink that counts and notes how much CPU its decode thread has used by each picture;
// the decode thread is new for every run, so the last note is its whole work.
class TimingSink : public StreamSink
{
public:
    TimingSink()
        : StreamSink(false)
    {
    }
    void setFrame(const AVFrame *frame) override
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        decodeThreadMs.store(now.tv_sec * 1e3 + now.tv_nsec / 1e6);
        StreamSink::setFrame(frame);
    }
    std::atomic<double> decodeThreadMs{0};
};

// Our path, from the first packet handed to the receiver to the last picture in the sink.
Cost streamPath(const Clip &clip, StreamSink *sink, int expected)
{
    InjectorReceivers receivers([&clip](PacketInjector *injector, int) {
        injector->waitForSlot = true;
        injector->push(PacketInjector::items(clip.packets, clip.codecType));
    });
    const Meter meter;
    SinkRegistration reg(sink, QStringLiteral("bench"), kSourceEncoder, 0, false);
    QDeadlineTimer limit(120000);
    while (sink->count() < expected && !limit.hasExpired())
        QThread::msleep(1);
    const Cost cost = meter.cost();
    reg.unregister();
    while (VideoClientManager::instance()->streamCount() > 0 || receivers.pointer(0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return cost;
}

void benchTime(const Clip &clip, bool copying)
{
    int pictures = 0;
    Cost plain;
    Cost ours;
    double decodeThread = 1e12;
    for (int turn = 0; turn < 5; ++turn) {
        plain = best(plain, plainDecode(clip, &pictures));
        if (copying) {
            CopyingView view;
            ours = best(ours, streamPath(clip, &view, pictures));
        } else {
            TimingSink sink;
            ours = best(ours, streamPath(clip, &sink, pictures));
            decodeThread = std::min(decodeThread, sink.decodeThreadMs.load());
        }
    }
    std::printf("  %-16s %-22s wall: plain %7.1f ms, ours %7.1f ms, ratio %.3f; CPU: plain %7.1f ms, ours %7.1f ms, "
                "ratio %.3f (%d pictures)\n",
                qPrintable(clip.name), copying ? "view copying pictures" : "counting sink", plain.wall, ours.wall,
                ours.wall / plain.wall, plain.cpu, ours.cpu, ours.cpu / plain.cpu, pictures);
    if (!copying)
        std::printf("  %-16s %-22s decode thread alone: CPU %7.1f ms, ratio %.3f\n", "", "", decodeThread,
                    decodeThread / plain.cpu);
}

// Feeds one packet at a time and notes how many pictures are still owed when the decode
// thread has caught up.
void benchDelay(const Clip &clip)
{
    PreviewReceivers::setCreator([](int, const QString &, int) { return nullptr; });
    StreamSink sink(false);
    SinkRegistration reg(&sink, QStringLiteral("delay"), kSourceEncoder, 0, false);
    VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
    int worst = 0;
    for (int i = 0; i < clip.packets.size(); ++i) {
        const QByteArray &data = clip.packets.at(i).data;
        VideoClientBase::packetCallback(client, data.constData(), client->address(), data.size(), nullptr,
                                        clip.codecType, 0);
        // Caught up: the slot is taken and the decoder has had its packet.
        QDeadlineTimer limit(500);
        while (sink.count() < i + 1 && !limit.hasExpired())
            QThread::usleep(100);
        worst = std::max(worst, i + 1 - sink.count());
    }
    reg.unregister();
    PreviewReceivers::setCreator({});
    while (VideoClientManager::instance()->streamCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("  %-16s most pictures owed after a packet: %d\n", qPrintable(clip.name), worst);
}

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Resident size after the freed heap went back to the system.
double settledResidentMb()
{
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    malloc_trim(0);
    return residentMb();
}

// Resident growth with clients streaming the clip at 60 packets a second, one view each.
double residentGrowth(const Clip &clip, int clients, bool copying, int *pictures)
{
    const double before = settledResidentMb();
    InjectorReceivers receivers([&clip](PacketInjector *injector, int) {
        injector->repeat = true;
        injector->intervalMs = 16;
        injector->push(PacketInjector::items(clip.packets, clip.codecType));
    });
    std::vector<std::unique_ptr<StreamSink>> views;
    std::vector<std::unique_ptr<SinkRegistration>> regs;
    for (int i = 0; i < clients; ++i) {
        views.emplace_back(copying ? new CopyingView : new StreamSink(false));
        regs.emplace_back(
            new SinkRegistration(views.back().get(), QStringLiteral("mem%1").arg(i), kSourceEncoder, 0, false));
    }
    // Long enough for every slot to have held packets.
    QDeadlineTimer run(4000);
    while (!run.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double after = residentMb();
    *pictures = 0;
    for (const auto &view : views)
        *pictures += view->count();
    regs.clear();
    while (VideoClientManager::instance()->streamCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return after - before;
}

void benchMemory(const Clip &clip)
{
    qint64 total = 0;
    int largest = 0;
    for (const StreamGen::Packet &p : clip.packets) {
        total += p.data.size();
        largest = std::max(largest, int(p.data.size()));
    }
    std::printf("  %s: packets %lld bytes on average, %d at most\n", qPrintable(clip.name),
                total / std::max(1, int(clip.packets.size())), largest);
    int pictures = 0;
    residentGrowth(clip, 1, true, &pictures); // warm-up: libraries, tables, first heap
    for (bool copying : {false, true}) {
        for (int clients : {1, 4, 8}) {
            const double grown = residentGrowth(clip, clients, copying, &pictures);
            std::printf("    %d client(s), %-22s resident +%6.1f MB, %5.1f MB per client (%d pictures)\n", clients,
                        copying ? "view copying pictures:" : "counting sink:", grown, grown / clients, pictures);
        }
    }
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
    const int count = argc > 1 ? std::max(10, atoi(argv[1])) : 120;
    std::printf("CPU: %s, %d cores\n", qPrintable(QSysInfo::currentCpuArchitecture()), QThread::idealThreadCount());
    std::vector<Clip> clips;
    for (const char *encoder : {"libx264", "libx265"})
        for (int fps : {60, 30})
            clips.push_back(makeClip(QString::fromLatin1(encoder), fps, count));
    for (const Clip &clip : clips) {
        if (clip.packets.isEmpty()) {
            std::fprintf(stderr, "cannot encode %s\n", qPrintable(clip.name));
            return 1;
        }
    }

    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    const auto wanted = [&only](const char *part) { return only.isEmpty() || only == QLatin1String(part); };
    if (wanted("time"))
        std::printf("time, our path over the plain decode (goal at most 1.05)\n");
    for (const Clip &clip : clips) {
        if (!wanted("time"))
            break;
        benchTime(clip, false);
        benchTime(clip, true);
    }
    if (wanted("delay")) {
        std::printf("decoder delay (goal 0)\n");
        for (const Clip &clip : clips)
            benchDelay(clip);
    }
    if (!wanted("memory"))
        return 0;
    std::printf("memory per 1080p main-stream client with one view (goal at most 20 MB)\n");
    benchMemory(clips.at(0));
    benchMemory(clips.at(2));
    // The same at an encoder-like rate: the blocks and the moving line, without the noise.
    for (const char *encoder : {"libx264", "libx265"}) {
        StreamGen gen({QString::fromLatin1(encoder), 1920, 1080, 60, 60});
        Clip calm{QStringLiteral("%1 calm").arg(encoder), gen.codecId(), gen.codecId() == AV_CODEC_ID_HEVC ? 1 : 0,
                  gen.encodeClip(count, [](AVFrame *frame, int index) {
                      fillBlocks(frame, {{40, 120, 140}, {200, 90, 160}, {90, 200, 60}, {150, 60, 200}}, 2, 2);
                      drawColumn(frame, (index * 13) % frame->width, 235);
                  })};
        benchMemory(calm);
    }
    return 0;
}
