// The stream path's costs on 1080p clips (H.264 and HEVC, 60 and 30 pictures a second, no
// B-pictures), each against a plain single-threaded libavcodec decode of the same packets
// in the same run:
//  1. time: a PacketInjector feeding the ring, the decode thread, dispatchFrame to a sink
//     that counts (and to one view that copies as the video view's setFrame does), over
//     the plain decode. The machine is shared, so the two run in turns, in alternating
//     order, for a number of rounds; each round gives one ratio, and the table shows the
//     median with its quartiles, for wall time and for CPU time: the decode thread's own
//     (from its decoder's opening to its last picture) against the plain decode's thread,
//     and the same from the 30th picture on, which leaves out the set-up and the first
//     touches of fresh memory (each round starts a new decode thread, whose minor page
//     faults and system time are shown too);
//  2. decoder delay: pictures still owed after each packet, fed one at a time;
//  3. memory: resident-size growth per added 1080p main-stream client with one view, at
//     1, 4 and 8 clients, and where it goes: the decoder alone (plain contexts, pictures in
//     its pool), the ring pages the packets touched, the view's two pictures, and the
//     process's mappings by kind (malloc arenas of the threads, the main heap, large
//     blocks mapped apart, ring slots).
// Run by hand, for example:
//   build-bench/bin/bench_videoclient [pictures per clip 120 [time|delay|memory [rounds 9]]]
// and for the arenas' share, the memory part again with one arena for all threads:
//   MALLOC_ARENA_MAX=1 build-bench/bin/bench_videoclient 120 memory
// Build it optimised: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELSTRO_TESTS=ON
//   && cmake --build build-bench -j3 --target bench_videoclient
#include "preview/packetring.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"
#include "preview/videoframestore.h"

#include "benchcommon.h"
#include "packetinjector.h"
#include "streamgen.h"
#include "streamsink.h"
#include "viewenv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using bench::Clip;

constexpr int kSourceEncoder = 1;

// Wall time and CPU time, in ms, with the thread's system share and its minor page faults.
struct Cost
{
    double wall = 0;
    double cpu = 0;
    double sys = 0;
    long faults = 0;
    double steadyCpu = 0; // from the kWarmPictures-th picture on: no set-up, no first page faults
    long steadyFaults = 0;
};

constexpr int kWarmPictures = 30;

// The calling thread's system time (ms) and minor page faults so far.
std::pair<double, long> threadSysAndFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3, usage.ru_minflt};
}

// The plain decode: one context, one thread, every packet sent and every picture taken;
// its CPU time is the calling thread's own.
Cost plainDecode(const Clip &clip, int *pictures)
{
    // The decoder's opening counts, as it does on the decode thread.
    QElapsedTimer wall;
    wall.start();
    const double cpu = bench::threadCpuMs();
    const auto [sys0, faults0] = threadSysAndFaults();
    double warmCpu = 0;
    long warmFaults = 0;
    bench::PlainDecoder decoder(clip.codec); // freed after the measure, as before
    *pictures = decoder.decode(clip.packets, [&](int n) {
        if (n == kWarmPictures) {
            warmCpu = bench::threadCpuMs();
            warmFaults = threadSysAndFaults().second;
        }
    });
    const auto [sys1, faults1] = threadSysAndFaults();
    const double cpu1 = bench::threadCpuMs();
    const Cost cost{wall.nsecsElapsed() / 1e6, cpu1 - cpu, sys1 - sys0, faults1 - faults0, cpu1 - warmCpu,
                    faults1 - warmFaults};
    return cost;
}

// A view for the benches: counts; notes its decode thread's CPU time by each picture (the
// thread is new for every run, so the last note is all its work); notes the decoder's
// picture buffers it sees (the pool in rotation); and, when copying, keeps the picture as
// the video view does (two copies).
class BenchView : public StreamSink
{
public:
    explicit BenchView(bool copying)
        : StreamSink(false), m_copying(copying)
    {
        m_store.setShown(true);
    }
    void setFrame(const AVFrame *frame) override
    {
        if (m_copying)
            m_store.setFrame(frame);
        decodeThreadMs.store(bench::threadCpuMs());
        const auto [sys, faults] = threadSysAndFaults();
        decodeThreadSysMs.store(sys);
        decodeThreadFaults.store(faults);
        if (count() + 1 == kWarmPictures) {
            warmCpuMs.store(decodeThreadMs.load());
            warmFaults.store(faults);
        }
        {
            QMutexLocker lock(&m_poolMutex);
            for (int i = 0; i < AV_NUM_DATA_POINTERS && frame->buf[i]; ++i) {
                if (!m_pool.contains(frame->buf[i]->data)) {
                    m_pool.insert(frame->buf[i]->data);
                    m_poolBytes += frame->buf[i]->size;
                }
            }
        }
        StreamSink::setFrame(frame);
    }
    // Distinct picture buffers seen (all planes) and their bytes.
    int poolBuffers() const
    {
        QMutexLocker lock(&m_poolMutex);
        return m_pool.size();
    }
    qint64 poolBytes() const
    {
        QMutexLocker lock(&m_poolMutex);
        return m_poolBytes;
    }
    bool copying() const { return m_copying; }

    std::atomic<double> decodeThreadMs{0};
    std::atomic<double> decodeThreadSysMs{0};
    std::atomic<long> decodeThreadFaults{0};
    std::atomic<double> warmCpuMs{0};
    std::atomic<long> warmFaults{0};

private:
    const bool m_copying;
    VideoFrameStore m_store;
    mutable QMutex m_poolMutex;
    QSet<const void *> m_pool;
    qint64 m_poolBytes = 0;
};

void waitStreamsGone()
{
    while (VideoClientManager::instance()->streamCount() > 0 || PacketInjector::alive().load() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Our path, from the registration (the injector starts at once) to the last picture in
// the view; CPU is the decode thread's own.
Cost streamPath(const Clip &clip, BenchView *view, int expected)
{
    InjectorReceivers receivers([&clip](PacketInjector *injector, int) {
        injector->waitForSlot = true;
        injector->push(PacketInjector::items(clip.packets, clip.codecType));
    });
    QElapsedTimer wall;
    wall.start();
    SinkRegistration reg(view, QStringLiteral("bench"), kSourceEncoder, 0, false);
    QDeadlineTimer limit(120000);
    while (view->count() < expected && !limit.hasExpired())
        QThread::usleep(200);
    const Cost cost{wall.nsecsElapsed() / 1e6,
                    view->decodeThreadMs.load(),
                    view->decodeThreadSysMs.load(),
                    view->decodeThreadFaults.load(),
                    view->decodeThreadMs.load() - view->warmCpuMs.load(),
                    view->decodeThreadFaults.load() - view->warmFaults.load()};
    reg.unregister();
    waitStreamsGone();
    return cost;
}

struct TimeResult
{
    QString clip;
    bool copying = false;
    bench::Spread wallRatio;
    bench::Spread cpuRatio;
    bench::Spread steadyRatio;
    double plainMs = 0;
    double oursMs = 0;
    double load = 0;
};

// Rounds of both in turns, the order changing each round, so a burst of load elsewhere
// hits both alike; one ratio per round.
TimeResult benchTime(const Clip &clip, bool copying, int rounds)
{
    std::vector<double> wallRatios, cpuRatios, steadyRatios, plainCpu, oursCpu, plainSys, oursSys, plainFaults,
        oursFaults, steadyFaults;
    int pictures = 0;
    plainDecode(clip, &pictures); // warm: the decoder's tables, the clip in the caches
    for (int round = 0; round < rounds; ++round) {
        Cost plain;
        Cost ours;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                plain = plainDecode(clip, &pictures);
            } else {
                BenchView view(copying);
                ours = streamPath(clip, &view, pictures);
            }
        }
        wallRatios.push_back(ours.wall / plain.wall);
        cpuRatios.push_back(ours.cpu / plain.cpu);
        steadyRatios.push_back(ours.steadyCpu / plain.steadyCpu);
        steadyFaults.push_back(double(ours.steadyFaults));
        plainCpu.push_back(plain.cpu);
        oursCpu.push_back(ours.cpu);
        plainSys.push_back(plain.sys);
        oursSys.push_back(ours.sys);
        plainFaults.push_back(double(plain.faults));
        oursFaults.push_back(double(ours.faults));
    }
    const TimeResult r{clip.name,
                       copying,
                       bench::spread(wallRatios),
                       bench::spread(cpuRatios),
                       bench::spread(steadyRatios),
                       bench::spread(plainCpu).median,
                       bench::spread(oursCpu).median,
                       bench::loadAverage()};
    std::printf("  %-16s %-14s wall ratio %.3f [%.3f-%.3f], CPU ratio %.3f [%.3f-%.3f]; CPU median plain %.1f ms, "
                "ours %.1f ms; %d rounds of %d pictures; load %.1f\n",
                qPrintable(clip.name), copying ? "copying view" : "counting sink", r.wallRatio.median,
                r.wallRatio.low, r.wallRatio.high, r.cpuRatio.median, r.cpuRatio.low, r.cpuRatio.high, r.plainMs,
                r.oursMs, rounds, pictures, r.load);
    std::printf("  %-16s %-14s of which system time plain %.1f ms, ours %.1f ms; minor page faults plain %.0f, "
                "ours %.0f (medians)\n",
                "", "", bench::spread(plainSys).median, bench::spread(oursSys).median,
                bench::spread(plainFaults).median, bench::spread(oursFaults).median);
    std::printf("  %-16s %-14s from picture %d on: CPU ratio %.3f [%.3f-%.3f], our minor page faults %.0f\n", "", "",
                kWarmPictures, r.steadyRatio.median, r.steadyRatio.low, r.steadyRatio.high,
                bench::spread(steadyFaults).median);
    std::fflush(stdout);
    return r;
}

// Feeds one packet at a time and notes how many pictures are still owed when the decode
// thread has caught up.
int benchDelay(const Clip &clip)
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
    waitStreamsGone();
    std::printf("  %-16s most pictures owed after a packet: %d\n", qPrintable(clip.name), worst);
    return worst;
}

// --- memory ---

// The process's mappings by kind, resident MB each.
// The kernel merges neighbouring anonymous mappings, so ring slots count among the
// blocks mapped apart.
enum MapKind { Arenas, MainHeap, MappedApart, Files, OtherMaps, MapKindCount };
const char *const kMapNames[MapKindCount] = {"thread arenas", "main heap", "mapped apart (ring slots, large blocks)",
                                             "files", "other"};

std::vector<double> mappedMb()
{
    std::vector<double> mb(MapKindCount, 0.0);
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return mb;
    const quint64 arenaAlign = 64ull << 20; // glibc's thread heaps sit at multiples of their 64 MB size
    MapKind kind = OtherMaps;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        // A mapping's header starts "start-end perms offset device inode [path]".
        const QByteArray range = line.left(line.indexOf(' '));
        const int dash = range.indexOf('-');
        bool startOk = false;
        bool endOk = false;
        const quint64 start = range.left(dash).toULongLong(&startOk, 16);
        const quint64 end = range.mid(dash + 1).toULongLong(&endOk, 16);
        if (dash > 0 && startOk && endOk) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QByteArray path = fields.value(5);
            if (path == "[heap]")
                kind = MainHeap;
            else if (path.startsWith('['))
                kind = OtherMaps;
            else if (!path.isEmpty())
                kind = Files;
            else if (start % arenaAlign == 0 && end > start)
                kind = Arenas;
            else
                kind = MappedApart;
            continue;
        }
        if (line.startsWith("Rss:"))
            mb[kind] += line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return mb;
}

// Ring pages the packets have touched, over every slot of a client.
double ringResidentMb(VideoClientBase *client)
{
    const long page = sysconf(_SC_PAGESIZE);
    PacketRing *ring = client->ring();
    std::vector<unsigned char> pages(size_t((ring->slotSize() + page - 1) / page));
    size_t resident = 0;
    PacketSlot *slot = ring->first();
    for (int i = 0; i < ring->slotCount(); ++i, slot = slot->next) {
        if (slot->buffer && mincore(slot->buffer, size_t(ring->slotSize()), pages.data()) == 0)
            resident += size_t(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; }));
    }
    return double(resident) * double(page) / (1024.0 * 1024.0);
}

// Resident size after the freed heap went back to the system.
double settledResidentMb()
{
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    malloc_trim(0);
    return bench::residentMb();
}

struct MemoryResult
{
    double perClient = 0;
    double ringPerClient = 0;
    double poolPictures = 0;
    double poolMb = 0;
    double viewMb = 0;
    std::vector<double> mapsPerClient;
    int pictures = 0;
};

// Resident growth with clients streaming the clip at 60 packets a second, one view each.
MemoryResult residentGrowth(const Clip &clip, int clients, bool copying)
{
    MemoryResult r;
    const std::vector<double> mapsBefore = mappedMb();
    const double before = settledResidentMb();
    InjectorReceivers receivers([&clip](PacketInjector *injector, int) {
        injector->repeat = true;
        injector->intervalMs = 16;
        injector->push(PacketInjector::items(clip.packets, clip.codecType));
    });
    std::vector<std::unique_ptr<BenchView>> views;
    std::vector<std::unique_ptr<SinkRegistration>> regs;
    for (int i = 0; i < clients; ++i) {
        views.emplace_back(new BenchView(copying));
        regs.emplace_back(
            new SinkRegistration(views.back().get(), QStringLiteral("mem%1").arg(i), kSourceEncoder, 0, false));
    }
    // Long enough for every slot to have held packets.
    QDeadlineTimer run(4000);
    while (!run.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double after = bench::residentMb();
    const std::vector<double> mapsAfter = mappedMb();
    r.perClient = (after - before) / clients;
    for (int i = 0; i < clients; ++i) {
        if (VideoClientBase *client = VideoClientManager::instance()->client(regs[size_t(i)]->key()))
            r.ringPerClient += ringResidentMb(client) / clients;
        r.poolPictures += double(views[size_t(i)]->poolBuffers()) / clients;
        r.poolMb += views[size_t(i)]->poolBytes() / (1024.0 * 1024.0) / clients;
        r.pictures += views[size_t(i)]->count();
    }
    // The view's picture and its drag copy, each one I420 picture.
    r.viewMb = copying ? 2 * 1920.0 * 1080 * 3 / 2 / (1024.0 * 1024.0) : 0;
    for (int k = 0; k < MapKindCount; ++k)
        r.mapsPerClient.push_back((mapsAfter[size_t(k)] - mapsBefore[size_t(k)]) / clients);
    regs.clear();
    waitStreamsGone();
    return r;
}

// The decoder alone: contexts opened on this thread, each fed the whole clip and kept
// open; resident growth per context and the picture buffers each came to use.
void decoderAlone(const Clip &clip, int contexts)
{
    const double before = settledResidentMb();
    std::vector<AVCodecContext *> open;
    QSet<const void *> pool;
    qint64 poolBytes = 0;
    AVFrame *frame = av_frame_alloc();
    AVPacket *pkt = av_packet_alloc();
    for (int c = 0; c < contexts; ++c) {
        const AVCodec *codec = avcodec_find_decoder(clip.codec);
        AVCodecContext *ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
        avcodec_open2(ctx, codec, nullptr);
        for (const StreamGen::Packet &p : clip.packets) {
            pkt->data = reinterpret_cast<uint8_t *>(const_cast<char *>(p.data.constData()));
            pkt->size = p.data.size();
            avcodec_send_packet(ctx, pkt);
            while (avcodec_receive_frame(ctx, frame) == 0) {
                for (int i = 0; c == 0 && i < AV_NUM_DATA_POINTERS && frame->buf[i]; ++i) {
                    if (!pool.contains(frame->buf[i]->data)) {
                        pool.insert(frame->buf[i]->data);
                        poolBytes += frame->buf[i]->size;
                    }
                }
                av_frame_unref(frame);
            }
        }
        open.push_back(ctx);
    }
    const double grown = bench::residentMb() - before;
    av_packet_free(&pkt);
    av_frame_free(&frame);
    for (AVCodecContext *ctx : open)
        avcodec_free_context(&ctx);
    std::printf("    decoder alone (%d plain contexts on one thread): +%.1f MB per context; %d picture buffers "
                "(one per plane) seen (%.1f MB)\n",
                contexts, grown / contexts, pool.size(), poolBytes / (1024.0 * 1024.0));
}

void benchMemory(const Clip &clip, std::vector<QString> *summary)
{
    std::printf("  %s: packets %lld bytes on average, %d at most; load %.1f\n", qPrintable(clip.name),
                clip.averageBytes(), clip.largestBytes(), bench::loadAverage());
    decoderAlone(clip, 4);
    residentGrowth(clip, 1, true); // warm-up: libraries, tables, first heap
    for (bool copying : {false, true}) {
        for (int clients : {1, 4, 8}) {
            const MemoryResult r = residentGrowth(clip, clients, copying);
            QString maps;
            for (int k = 0; k < MapKindCount; ++k)
                maps += QStringLiteral("%1%2 %3").arg(k ? ", " : "").arg(kMapNames[k]).arg(r.mapsPerClient[size_t(k)], 0, 'f', 1);
            std::printf("    %d client(s), %-14s +%5.1f MB per client: ring pages %.1f, decoder picture buffers "
                        "seen %.1f (%.1f MB), view pictures %.1f; by mapping: %s (%d pictures)\n",
                        clients, copying ? "copying view:" : "counting sink:", r.perClient, r.ringPerClient,
                        r.poolPictures, r.poolMb, r.viewMb, qPrintable(maps), r.pictures);
            std::fflush(stdout);
            if (clients == 8)
                summary->push_back(QStringLiteral("  %1 %2 %3 MB per client at 8 (ring %4, decoder picture buffers %5 MB)")
                                       .arg(clip.name, -18)
                                       .arg(copying ? "copying view " : "counting sink")
                                       .arg(r.perClient, 5, 'f', 1)
                                       .arg(r.ringPerClient, 0, 'f', 1)
                                       .arg(r.poolMb, 0, 'f', 1));
        }
    }
}

// The clients' debug lines would bury the figures; FFmpeg's own messages still show.
void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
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
    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 9;
    const auto wanted = [&only](const char *part) { return only.isEmpty() || only == QLatin1String(part); };
    qInstallMessageHandler(quietDebug);
    bench::printMachine();
    if (const char *arenas = std::getenv("MALLOC_ARENA_MAX"))
        std::printf("MALLOC_ARENA_MAX=%s\n", arenas);

    std::vector<Clip> clips;
    for (const char *encoder : {"libx264", "libx265"})
        for (int fps : {60, 30})
            clips.push_back(bench::makeClip(QString::fromLatin1(encoder), fps, count));
    for (const Clip &clip : clips) {
        if (clip.packets.isEmpty()) {
            std::fprintf(stderr, "cannot encode %s\n", qPrintable(clip.name));
            return 1;
        }
    }

    std::vector<TimeResult> times;
    if (wanted("time")) {
        std::printf("time, our path over the plain decode (goal at most 1.05): median [quartiles]\n");
        for (const Clip &clip : clips) {
            times.push_back(benchTime(clip, false, rounds));
            times.push_back(benchTime(clip, true, rounds));
        }
    }
    std::vector<int> delays;
    if (wanted("delay")) {
        std::printf("decoder delay (goal 0)\n");
        for (const Clip &clip : clips)
            delays.push_back(benchDelay(clip));
    }
    std::vector<QString> memory;
    if (wanted("memory")) {
        std::printf("memory per 1080p main-stream client with one view (goal at most 20 MB)\n");
        benchMemory(clips.at(0), &memory);
        benchMemory(clips.at(2), &memory);
        // The same at an encoder-like rate: the blocks and the moving line, without the noise.
        for (const char *encoder : {"libx264", "libx265"})
            benchMemory(bench::makeClip(QString::fromLatin1(encoder), 60, count, true), &memory);
    }

    std::printf("\nsummary\n");
    bench::printMachine();
    if (!times.empty()) {
        std::printf("  %-16s %-14s %-24s %-24s %-24s %s\n", "clip", "view", "wall ratio med [q1-q3]",
                    "CPU ratio med [q1-q3]", "CPU ratio after warm-up", "load");
        for (const TimeResult &r : times)
            std::printf("  %-16s %-14s %.3f [%.3f-%.3f]      %.3f [%.3f-%.3f]      %.3f [%.3f-%.3f]      %.1f\n",
                        qPrintable(r.clip), r.copying ? "copying view" : "counting sink", r.wallRatio.median,
                        r.wallRatio.low, r.wallRatio.high, r.cpuRatio.median, r.cpuRatio.low, r.cpuRatio.high,
                        r.steadyRatio.median, r.steadyRatio.low, r.steadyRatio.high, r.load);
    }
    for (size_t i = 0; i < delays.size(); ++i)
        std::printf("  %-16s pictures owed after a packet: %d\n", qPrintable(clips.at(i).name), delays[i]);
    for (const QString &line : memory)
        std::printf("%s\n", qPrintable(line));
    return 0;
}
