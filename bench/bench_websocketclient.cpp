// The relayed stream path on 1080p main streams (H.264 and HEVC, 30 pictures a second, no
// B-pictures): a fake stream server on loopback sends every packet as one WebSocket
// frame, the stream server's receiver hands it to the ring, the decode thread decodes it
// and a sink counts. Side by side with a plain single-threaded libavcodec decode of the
// same packets in the same run:
//  1. time: from the first frame sent to the last picture in the sink, over the plain
//     decode; the server is given the next frame only while the ring has room, so no
//     packet is dropped; the best of five turns of each counts;
//  2. decoder delay: pictures still owed after each frame, sent one at a time.
// The fake server binds 127.0.0.70 on the fixed port 9788; to keep it apart from anything
// else on the machine, run it in a loopback-only namespace, for example:
// scripts/netns-run build-tests/bin/bench_websocketclient [pictures per clip [time|delay]]
#include "db/sysconfigtable.h"
#include "preview/packetring.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"
#include "preview/websocketclient.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "benchcommon.h"
#include "fakestreamserver.h"
#include "streamsink.h"
#include "viewenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using bench::Clip;
using bench::makeClip;
using bench::processCpuMs;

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

// The plain decode, timed after the decoder is open.
Cost plainDecode(const Clip &clip, int *pictures)
{
    bench::PlainDecoder decoder(clip.codec);
    const Meter meter;
    *pictures = decoder.decode(clip.packets);
    return meter.cost();
}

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


constexpr int kRelayedSourceType = 2;
const QString kServer = QStringLiteral("127.0.0.70");

bool pointAtServer()
{
    SysConfigInfo row;
    std::memset(&row, 0, sizeof row);
    std::strcpy(row.name, "sys_setting");
    std::strcpy(row.key, "preview_server_ip");
    std::strcpy(row.value, "127.0.0.70");
    if (SQLiteDB::SysConfigTable().insertOne(row) != 0)
        return false;
    UIData::instance()->loadSysSettings();
    return UIData::instance()->getPreviewServerIp() == kServer;
}

void spin(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer limit(timeoutMs);
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

FakeWsFrame streamInfo(const Clip &clip)
{
    return FakeWsFrame::text(
        QStringLiteral("{\"cmd\":\"streaminfo\",\"data\":{\"enctype\":%1,\"w\":1920,\"h\":1080}}")
            .arg(clip.codecType)
            .toLatin1());
}

// One relayed main stream, connected and told its codec, ready for packets.
struct Relay
{
    FakeStreamServer server{kServer};
    std::unique_ptr<SinkRegistration> registration;
    VideoClientBase *client = nullptr;

    bool open(const Clip &clip, StreamSink *sink, const QString &id)
    {
        server.setGreeting({streamInfo(clip)});
        if (!server.listen())
            return false;
        registration = std::make_unique<SinkRegistration>(sink, id, kRelayedSourceType, 0, true,
                                                          QStringLiteral("127.0.0.9"),
                                                          QStringLiteral("rtsp://127.0.0.9/live"));
        client = VideoClientManager::instance()->client(registration->key());
        auto *receiver = client ? qobject_cast<WebSocketClient *>(client->receiver()) : nullptr;
        if (!receiver)
            return false;
        spin([&] { return receiver->hasStreamInfo() && receiver->framesRead() >= 1; }, 10000);
        return receiver->hasStreamInfo();
    }
    void close()
    {
        registration.reset();
        spin([] { return VideoClientManager::instance()->streamCount() == 0; }, 10000);
        server.stopListening();
    }
};

Cost relayedPath(const Clip &clip, TimingSink *sink, int expected)
{
    Relay relay;
    if (!relay.open(clip, sink, QStringLiteral("bench")))
        return {};
    PacketRing *ring = relay.client->ring();
    const Meter meter;
    for (const StreamGen::Packet &p : clip.packets) {
        // Room for this frame and the one the server may still be sending.
        spin([&] { return ring->filledCount() < ring->slotCount() - 2; }, 10000);
        relay.server.send({FakeWsFrame::binary(p.data)});
    }
    spin([&] { return sink->count() >= expected; }, 120000);
    const Cost cost = meter.cost();
    relay.close();
    return cost;
}

void benchTime(const Clip &clip)
{
    int pictures = 0;
    Cost plain;
    Cost ours;
    double decodeThread = 1e12;
    for (int turn = 0; turn < 5; ++turn) {
        plain = best(plain, plainDecode(clip, &pictures));
        TimingSink sink;
        ours = best(ours, relayedPath(clip, &sink, pictures));
        decodeThread = std::min(decodeThread, sink.decodeThreadMs.load());
    }
    std::printf("  %-16s wall: plain %7.1f ms, relayed %7.1f ms, ratio %.3f; CPU (with the fake server): plain %7.1f "
                "ms, relayed %7.1f ms, ratio %.3f (%d pictures)\n",
                qPrintable(clip.name), plain.wall, ours.wall, ours.wall / plain.wall, plain.cpu, ours.cpu,
                ours.cpu / plain.cpu, pictures);
    std::printf("  %-16s decode thread alone: CPU %7.1f ms, ratio %.3f\n", "", decodeThread,
                decodeThread / plain.cpu);
}

void benchDelay(const Clip &clip)
{
    StreamSink sink(false);
    Relay relay;
    if (!relay.open(clip, &sink, QStringLiteral("delay"))) {
        std::printf("  %-16s no connection\n", qPrintable(clip.name));
        return;
    }
    int worst = 0;
    for (int i = 0; i < clip.packets.size(); ++i) {
        relay.server.send({FakeWsFrame::binary(clip.packets.at(i).data)});
        spin([&] { return sink.count() >= i + 1; }, 500);
        worst = std::max(worst, i + 1 - sink.count());
    }
    relay.close();
    std::printf("  %-16s most pictures owed after a frame: %d\n", qPrintable(clip.name), worst);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come, also into a file
    ViewEnv env;
    if (!env.isValid() || !pointAtServer()) {
        std::fprintf(stderr, "no working folder\n");
        return 1;
    }
    const int count = argc > 1 ? std::max(10, atoi(argv[1])) : 120;
    std::printf("CPU: %s, %d cores\n", qPrintable(QSysInfo::currentCpuArchitecture()), QThread::idealThreadCount());
    std::vector<Clip> clips;
    for (const char *encoder : {"libx264", "libx265"})
        clips.push_back(makeClip(QString::fromLatin1(encoder), 30, count));
    for (const Clip &clip : clips) {
        if (clip.packets.isEmpty()) {
            std::fprintf(stderr, "cannot encode %s\n", qPrintable(clip.name));
            return 1;
        }
    }
    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    if (only.isEmpty() || only == QLatin1String("time")) {
        std::printf("time, the relayed path over the plain decode\n");
        for (const Clip &clip : clips)
            benchTime(clip);
    }
    if (only.isEmpty() || only == QLatin1String("delay")) {
        std::printf("decoder delay (goal 0)\n");
        for (const Clip &clip : clips)
            benchDelay(clip);
    }
    return 0;
}
