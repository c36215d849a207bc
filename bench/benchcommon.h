#pragma once

// What the preview benches share: the 1080p clips, the machine's load, CPU clocks and the
// resident size. Header only; the benches link the test support (StreamGen).

#include "fakeencoder.h"
#include "streamgen.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QSysInfo>
#include <QThread>
#include <QVector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace bench {

// Moving blocks and a band of fine noise, so the decoder has real work.
inline void drawBusy(AVFrame *frame, int index)
{
    fillBlocks(frame, {{40, 120, 140}, {200, 90, 160}, {90, 200, 60}, {150, 60, 200}}, 2, 2);
    QRandomGenerator random{quint32(index)};
    const int top = (index * 8) % (frame->height / 2);
    for (int y = top; y < top + frame->height / 4; ++y)
        for (int x = 0; x < frame->width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(96 + random.bounded(64));
    drawColumn(frame, (index * 13) % frame->width, 235);
}

// The blocks and the moving line without the noise: closer to an encoder's bit rate.
inline void drawCalm(AVFrame *frame, int index)
{
    fillBlocks(frame, {{40, 120, 140}, {200, 90, 160}, {90, 200, 60}, {150, 60, 200}}, 2, 2);
    drawColumn(frame, (index * 13) % frame->width, 235);
}

struct Clip
{
    QString name;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int codecType = 0; // as the encoders report it: 1 HEVC, 0 H.264
    int fps = 30;
    QList<StreamGen::Packet> packets;

    qint64 averageBytes() const
    {
        qint64 total = 0;
        for (const StreamGen::Packet &p : packets)
            total += p.data.size();
        return total / std::max(1, int(packets.size()));
    }
    int largestBytes() const
    {
        int largest = 0;
        for (const StreamGen::Packet &p : packets)
            largest = std::max(largest, int(p.data.size()));
        return largest;
    }
};

// count 1080p pictures at fps, a key picture every fps pictures, no B-pictures.
inline Clip makeClip(const QString &encoder, int fps, int count, bool calm = false)
{
    StreamGen gen({encoder, 1920, 1080, fps, fps});
    const bool hevc = gen.codecId() == AV_CODEC_ID_HEVC;
    Clip clip{QStringLiteral("%1 1080p%2%3").arg(hevc ? "HEVC" : "H.264").arg(fps).arg(calm ? " calm" : ""),
              gen.codecId(), hevc ? 1 : 0, fps, {}};
    if (gen.isValid())
        clip.packets = gen.encodeClip(count, calm ? drawCalm : drawBusy);
    return clip;
}

// n fake encoders, encoder i on address(i) port 9705, each serving playlist over and over
// at its pictures' rate. Empty, after a line on stderr, when one cannot listen.
inline std::vector<std::unique_ptr<FakeEncoder>> startEncoders(const QList<FakeEncoderPicture> &playlist, int n,
                                                               const std::function<QString(int)> &address)
{
    std::vector<std::unique_ptr<FakeEncoder>> encoders;
    for (int i = 0; i < n; ++i) {
        encoders.emplace_back(new FakeEncoder(address(i)));
        encoders.back()->setPlaylist(playlist);
        encoders.back()->setRepeat(true);
        encoders.back()->setPaced(true);
        if (!encoders.back()->listen()) {
            std::fprintf(stderr, "cannot listen on %s:9705 (run inside scripts/netns-run)\n", qPrintable(address(i)));
            return {};
        }
    }
    return encoders;
}

// The 1-minute load average, as /proc/loadavg gives it.
inline double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

inline QString cpuModel()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.startsWith("model name"))
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
    }
    return QSysInfo::currentCpuArchitecture();
}

inline void printMachine()
{
    std::printf("machine: %s, %d cores, load average %.2f\n", qPrintable(cpuModel()), QThread::idealThreadCount(),
                loadAverage());
}

// CPU time of the whole process (all threads) and of the calling thread, in ms.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The plain decode the benches hold our path against: one context, one thread, every
// packet sent and every picture taken. Opening happens in the constructor so a bench can
// choose whether the opening counts.
class PlainDecoder
{
public:
    explicit PlainDecoder(AVCodecID codecId)
    {
        const AVCodec *codec = avcodec_find_decoder(codecId);
        m_ctx = avcodec_alloc_context3(codec);
        m_ctx->thread_count = 1;
        avcodec_open2(m_ctx, codec, nullptr);
        m_frame = av_frame_alloc();
        m_pkt = av_packet_alloc();
    }
    ~PlainDecoder()
    {
        av_packet_free(&m_pkt);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_ctx);
    }
    PlainDecoder(const PlainDecoder &) = delete;
    PlainDecoder &operator=(const PlainDecoder &) = delete;

    // Decodes every packet; onPicture(n) runs after the n-th picture (from 1). Returns
    // the number of pictures.
    template <typename OnPicture>
    int decode(const QList<StreamGen::Packet> &packets, OnPicture onPicture)
    {
        int pictures = 0;
        for (const StreamGen::Packet &p : packets) {
            m_pkt->data = reinterpret_cast<uint8_t *>(const_cast<char *>(p.data.constData()));
            m_pkt->size = p.data.size();
            avcodec_send_packet(m_ctx, m_pkt);
            while (avcodec_receive_frame(m_ctx, m_frame) == 0) {
                onPicture(++pictures);
                av_frame_unref(m_frame);
            }
        }
        return pictures;
    }
    int decode(const QList<StreamGen::Packet> &packets)
    {
        return decode(packets, [](int) {});
    }

private:
    AVCodecContext *m_ctx = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_pkt = nullptr;
};

// The value at fraction p (0.99: the 99th percentile) of values, 0 when there are none.
inline qint64 percentile(QVector<qint64> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(int(values.size()) - 1, int(p * values.size())));
}

inline double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Median and quartiles of a few repeated figures.
struct Spread
{
    double median = 0;
    double low = 0;  // first quartile
    double high = 0; // third quartile
};

inline Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&values](double q) {
        const double pos = q * double(values.size() - 1);
        const size_t i = size_t(pos);
        const double frac = pos - double(i);
        return i + 1 < values.size() ? values[i] * (1 - frac) + values[i + 1] * frac : values[i];
    };
    return {at(0.5), at(0.25), at(0.75)};
}

} // namespace bench
