#include "preview/previewrtspclient.h"

#include "base/helpers.h"

#include <QDebug>

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace {

// Set by tests on the GUI thread while no receiver runs.
PreviewRtspClient::Timing g_timing;
std::atomic<PreviewRtspClient::FilterInit> g_filterInit{nullptr};

void logWithAddress(const char *what, const QString &address)
{
    // Camera addresses may carry a password: never log one in the clear.
    qDebug().noquote() << (QLatin1String(what) + maskUrlCredentials(address));
}

} // namespace

PreviewRtspClient::Timing PreviewRtspClient::timing()
{
    return g_timing;
}

void PreviewRtspClient::setTiming(const Timing &timing)
{
    g_timing = timing;
}

void PreviewRtspClient::setFilterInit(FilterInit init)
{
    g_filterInit.store(init);
}

bool PreviewRtspClient::isRtmpAddress(const QString &url)
{
    return url.startsWith(QLatin1String("RTMP://"), Qt::CaseInsensitive);
}

PreviewRtspClient::Options PreviewRtspClient::openOptions(bool rtmp)
{
    Options options;
    const auto add = [&options](const char *key, const char *value) {
        options.append(qMakePair(QByteArray(key), QByteArray(value)));
    };
    // Addresses come from a database that other PCs and project packages can replace,
    // and libavformat would open any protocol it knows (files, pipes, concatenations):
    // network protocols only.
    add("protocol_whitelist", "rtsp,rtsps,rtmp,rtmps,rtp,srtp,udp,tcp,tls,http,https");
    if (rtmp) {
        add("stimeout", "500000");
        add("listen_timeout", "500000");
    } else {
        add("stimeout", "200000");
        // FFmpeg 5.1 knows the RTSP socket time-out only by this name and ignores the old
        // one; without it a silent camera would block the reader. It is also how long an
        // RTP read waits, so it must exceed the gap between a slow camera's pictures
        // (a camera sending two a second was otherwise reopened over and over); a stop
        // still ends the wait at once through the interrupt callback. Never for RTMP,
        // where "timeout" turns the client into a listening server.
        add("timeout", "3000000");
    }
    add("analyzeduration", "100000");
    add("probesize", "102400");
    if (rtmp)
        add("rtmp_transport", "tcp");
    else
        add("rtsp_transport", "udp");
    return options;
}

const char *PreviewRtspClient::filterName(bool rtmp, int codecId)
{
    if (!rtmp)
        return nullptr;
    if (codecId == AV_CODEC_ID_H264)
        return "h264_mp4toannexb";
    if (codecId == AV_CODEC_ID_HEVC)
        return "hevc_mp4toannexb";
    return nullptr;
}

int PreviewRtspClient::retryPauseMs(int failures)
{
    return failures <= g_timing.shortPauseCount ? g_timing.shortPauseMs : g_timing.longPauseMs;
}

PreviewRtspClient::PreviewRtspClient(const QString &url, int streamType, QObject *parent)
    : PreviewReceiver(url, streamType, parent), m_rtmp(isRtmpAddress(url))
{
}

PreviewRtspClient::~PreviewRtspClient()
{
    stopReceiver();
    wait();
    freeFilter();
    closeInput();
    av_packet_free(&m_packet);
    logWithAddress("PreviewRtspClient::~PreviewRtspClient end ", address());
}

int PreviewRtspClient::isStopped(void *self)
{
    return static_cast<PreviewRtspClient *>(self)->m_running.load() ? 0 : 1;
}

bool PreviewRtspClient::openInput(const QByteArray &url)
{
    if (url.isEmpty())
        return false;
    m_input = avformat_alloc_context();
    if (!m_input) {
        logWithAddress("avformat_alloc_context error: ", address());
        return false;
    }
    m_input->interrupt_callback.callback = &PreviewRtspClient::isStopped;
    m_input->interrupt_callback.opaque = this;

    AVDictionary *options = nullptr;
    for (const auto &option : openOptions(m_rtmp))
        av_dict_set(&options, option.first.constData(), option.second.constData(), 0);
    const int opened = avformat_open_input(&m_input, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        // The context is freed by a failed open.
        m_input = nullptr;
        logWithAddress("avformat_open_input error: ", address());
        return false;
    }
    if (avformat_find_stream_info(m_input, nullptr) < 0) {
        logWithAddress("avformat_find_stream_info error: ", address());
        closeInput();
        return false;
    }
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        const AVMediaType type = m_input->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO)
            m_videoIndex = int(i);
        else if (type == AVMEDIA_TYPE_AUDIO)
            m_audioIndex = int(i); // noted, never read
    }
    if (m_videoIndex < 0) {
        closeInput();
        return false;
    }
    m_videoCodecId = m_input->streams[m_videoIndex]->codecpar->codec_id;
    return true;
}

void PreviewRtspClient::closeInput()
{
    if (m_input)
        avformat_close_input(&m_input);
}

bool PreviewRtspClient::openFilter()
{
    const char *name = filterName(m_rtmp, m_videoCodecId);
    if (!name)
        return true;
    const AVBitStreamFilter *kind = av_bsf_get_by_name(name);
    if (!kind || av_bsf_alloc(kind, &m_filter) < 0) {
        qDebug("av_bsf_alloc error");
        m_filter = nullptr;
        return false;
    }
    const FilterInit init = g_filterInit.load();
    if (avcodec_parameters_copy(m_filter->par_in, m_input->streams[m_videoIndex]->codecpar) < 0 ||
        (init ? init(m_filter) : av_bsf_init(m_filter)) < 0) {
        qDebug("av_bsf_init error \n");
        freeFilter();
        return false;
    }
    return true;
}

void PreviewRtspClient::freeFilter()
{
    av_bsf_free(&m_filter);
}

void PreviewRtspClient::readPackets()
{
    while (m_running.load()) {
        if (av_read_frame(m_input, m_packet) < 0)
            return;
        if (m_paused.load()) {
            // Resuming starts again at a key packet.
            m_gateOpen = false;
            av_packet_unref(m_packet);
            continue;
        }
        if (m_packet->stream_index != m_videoIndex) {
            av_packet_unref(m_packet);
            continue;
        }
        if (m_packet->flags & AV_PKT_FLAG_KEY)
            m_gateOpen = true;
        if (m_filter) {
            // One packet in, one out. A packet the filter refuses is dropped rather than
            // passed on in a form the decoder cannot read.
            if (av_bsf_send_packet(m_filter, m_packet) < 0 || av_bsf_receive_packet(m_filter, m_packet) < 0) {
                av_packet_unref(m_packet);
                continue;
            }
        }
        if (m_videoCodecId == AV_CODEC_ID_HEVC)
            setCodecType(1);
        else if (m_videoCodecId == AV_CODEC_ID_H264)
            setCodecType(0);
        if (m_gateOpen)
            deliver(reinterpret_cast<const char *>(m_packet->data), m_packet->size, codecType(), 0);
        av_packet_unref(m_packet);
    }
}

void PreviewRtspClient::run()
{
    // Credentials percent-encoded, so that a password holding ":", "/" or "@" reaches
    // the camera whole.
    const QByteArray url = QByteArray::fromStdString(encodeUrlCredentials(address().toStdString()));
    if (!m_packet)
        m_packet = av_packet_alloc();
    int failures = 0;
    while (m_running.load() && m_packet) {
        m_gateOpen = false;
        m_videoIndex = -1;
        m_audioIndex = -1;
        if (!openInput(url)) {
            ++failures;
            pauseWhileRunning(retryPauseMs(failures), g_timing.checkStepMs);
            continue;
        }
        failures = 0;
        if (m_rtmp && !openFilter()) {
            closeInput();
            continue;
        }
        readPackets();
        freeFilter();
        closeInput();
    }
    freeFilter();
    closeInput();
    m_running.store(false);
}
