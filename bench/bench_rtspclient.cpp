// The camera path's costs on 1080p clips (no B-pictures), fed through the camera stream
// reader from the fake RTSP camera over loopback (H.264 and HEVC) and from the ffmpeg
// program as RTMP server (H.264), each against a plain single-threaded libavcodec decode
// of the same packets in the same run:
//  1. time: CPU of the decode thread for the stream's pictures over the plain decode's
//     CPU (the streams are paced in real time, so wall time says nothing); the whole
//     process's CPU, fake camera included, beside it;
//  2. delay: pictures sent by the server but not yet in the view, sampled while the
//     stream runs; the reader's parser holds each picture until the next one begins, so
//     1 is the least there can be.
// Run by hand, for example: build-tests/bin/bench_rtspclient [pictures per clip]
// The RTMP part needs the ffmpeg program and 127.0.0.62:19350 free.
#include "preview/videoclientmanager.h"

#include "benchcommon.h"
#include "fakertspserver.h"
#include "rtmpserverprocess.h"
#include "streamgen.h"
#include "streamsink.h"
#include "viewenv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr int kSourceCamera = 5;
constexpr int kFps = 30;

using bench::threadCpuMs;

// The plain decode's CPU for the packets, best of three.
double plainDecodeMs(AVCodecID codecId, const QList<StreamGen::Packet> &packets)
{
    double best = 1e12;
    for (int turn = 0; turn < 3; ++turn) {
        bench::PlainDecoder decoder(codecId);
        const double start = threadCpuMs();
        decoder.decode(packets);
        best = std::min(best, threadCpuMs() - start);
    }
    return best;
}

// Notes the decode thread's CPU at its first and at its wanted-th picture.
class TimingSink : public StreamSink
{
public:
    explicit TimingSink(int wanted)
        : StreamSink(false), m_wanted(wanted)
    {
    }
    void setFrame(const AVFrame *frame) override
    {
        const int n = count() + 1;
        if (n == 1)
            firstMs.store(threadCpuMs());
        if (n == m_wanted + 1)
            lastMs.store(threadCpuMs());
        StreamSink::setFrame(frame);
    }
    std::atomic<double> firstMs{0};
    std::atomic<double> lastMs{0};

private:
    int m_wanted;
};

// CPU time of the process's thread named name (Qt names threads after their class), in ms.
double namedThreadCpuMs(const QByteArray &name)
{
    const long ticks = sysconf(_SC_CLK_TCK);
    double total = 0;
    for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const int open = text.indexOf('(');
        const int close = text.lastIndexOf(')');
        if (open < 0 || close < 0 || text.mid(open + 1, close - open - 1) != name)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // Fields 14 and 15 of the line (user and system time) are 11 and 12 after the name.
        total += (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 / double(ticks);
    }
    return total;
}

// Runs one stream until wanted pictures after the first have arrived; sent() gives the
// pictures the server has sent so far (-1 when it cannot tell).
void runStream(const char *name, const QString &url, int wanted, double plainMs, const std::function<int()> &sent)
{
    TimingSink sink(wanted);
    const double cpuStart = bench::processCpuMs();
    SinkRegistration reg(&sink, QStringLiteral("bench"), kSourceCamera, 0, false, QStringLiteral("127.0.0.61"), url);
    int owedLeast = 1 << 30;
    int owedMost = 0;
    QDeadlineTimer limit(wanted * 1000 / kFps * 4 + 30000);
    while (sink.count() <= wanted && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        // Every picture sent reaches the view (the session starts at a key picture), so
        // sent minus shown is what is still on its way.
        const int shown = sink.count();
        if (shown > kFps && sent) {
            const int owed = sent() - shown;
            owedLeast = std::min(owedLeast, owed);
            owedMost = std::max(owedMost, owed);
        }
        QThread::msleep(3);
    }
    const double cpuAll = bench::processCpuMs() - cpuStart;
    const double receiverMs = namedThreadCpuMs("PreviewRtspClie"); // names are cut to 15 bytes
    reg.unregister();
    while (VideoClientManager::instance()->streamCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (sink.count() <= wanted) {
        std::printf("  %-22s only %d pictures arrived\n", name, sink.count());
        return;
    }
    const double ours = sink.lastMs.load() - sink.firstMs.load();
    std::printf("  %-22s decode thread CPU %7.1f ms, plain %7.1f ms, ratio %.3f; reader thread %6.1f ms; whole "
                "process %7.1f ms",
                name, ours, plainMs, ours / plainMs, receiverMs, cpuAll);
    if (sent)
        std::printf("; pictures sent, not yet shown: %d to %d\n", owedLeast, owedMost);
    else
        std::printf("\n");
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
    const int count = argc > 1 ? std::max(60, atoi(argv[1])) : 150;
    std::printf("CPU: %s, %d cores; %d pictures of 1080p at %d a second per clip\n",
                qPrintable(QSysInfo::currentCpuArchitecture()), QThread::idealThreadCount(), count, kFps);
    QTemporaryDir dir;
    for (const char *encoder : {"libx264", "libx265"}) {
        StreamGen gen({QString::fromLatin1(encoder), 1920, 1080, kFps, kFps});
        const QList<StreamGen::Packet> packets = gen.encodeClip(count, bench::drawBusy);
        if (packets.isEmpty()) {
            std::fprintf(stderr, "cannot encode with %s\n", encoder);
            return 1;
        }
        // Pictures 1..count-1 of the loop: the first one is timed from, not measured.
        const double plain = plainDecodeMs(gen.codecId(), packets) * (count - 1) / count;
        const bool hevc = gen.codecId() == AV_CODEC_ID_HEVC;
        {
            FakeRtspServer camera(QStringLiteral("127.0.0.61"), 18554);
            camera.setClip(packets, gen.codecId(), kFps);
            if (!camera.listen()) {
                std::fprintf(stderr, "cannot listen on 127.0.0.61:18554\n");
                return 1;
            }
            runStream(hevc ? "RTSP HEVC 1080p30" : "RTSP H.264 1080p30", QStringLiteral("rtsp://127.0.0.61:18554/live"),
                      count - 1, plain, [&camera] { return camera.videoPacketsSent(); });
        }
        if (hevc)
            continue; // FFmpeg 5.1's FLV cannot carry HEVC
        const QString flv = dir.filePath(QStringLiteral("bench.flv"));
        QString error;
        if (!RtmpServerProcess::writeFlv(packets, kFps, flv, &error)) {
            std::fprintf(stderr, "cannot write the FLV clip: %s\n", qPrintable(error));
            return 1;
        }
        RtmpServerProcess server(QStringLiteral("127.0.0.62"), 19350);
        if (!server.start(flv) || !server.waitListening(10000)) {
            std::fprintf(stderr, "the RTMP server does not start\n");
            return 1;
        }
        runStream("RTMP H.264 1080p30", server.url(), count - 1, plain, {});
        server.stop();
    }
    return 0;
}
