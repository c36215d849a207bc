#pragma once

// What the stream benches share: busy 1080p clips, a cost meter (wall time and the
// process's CPU time), the plain single-threaded decode they are measured against, and
// a sink that notes its decode thread's CPU time.
#include "streamgen.h"
#include "streamsink.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Moving blocks and a band of fine noise, so the decoder has real work.
void drawBusy(AVFrame *frame, int index)
{
    fillBlocks(frame, {{40, 120, 140}, {200, 90, 160}, {90, 200, 60}, {150, 60, 200}}, 2, 2);
    QRandomGenerator random{quint32(index)};
    const int top = (index * 8) % (frame->height / 2);
    for (int y = top; y < top + frame->height / 4; ++y)
        for (int x = 0; x < frame->width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(96 + random.bounded(64));
    drawColumn(frame, (index * 13) % frame->width, 235);
}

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

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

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

} // namespace
