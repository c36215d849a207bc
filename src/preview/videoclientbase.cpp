#include "preview/videoclientbase.h"

#include "preview/keypicture.h"
#include "preview/packetring.h"
#include "preview/previewlimits.h"
#include "preview/videoclientmanager.h"

#include <QDebug>
#include <QMutexLocker>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr int kEventPacket = 0;
constexpr int kEventPaused = 3;

// Lookups and pauses are set by tests on the GUI thread while no client runs.
std::atomic<VideoClientBase::DecoderLookup> g_lookup{nullptr};
VideoClientBase::Timing g_timing;

const AVCodec *findDecoder(int codecId)
{
    const VideoClientBase::DecoderLookup lookup = g_lookup.load();
    return lookup ? lookup(codecId) : avcodec_find_decoder(AVCodecID(codecId));
}

QString ringPrefix(int kind)
{
    return kind == VideoClientBase::Camera ? QStringLiteral("VideoRtspClient ") : QString();
}

} // namespace

VideoClientBase::Timing VideoClientBase::timing()
{
    return g_timing;
}

void VideoClientBase::setTiming(const Timing &timing)
{
    g_timing = timing;
}

void VideoClientBase::setDecoderLookup(DecoderLookup lookup)
{
    g_lookup.store(lookup);
}

VideoClientBase::Layout VideoClientBase::layout(int kind, int streamType)
{
    switch (kind) {
    case Device:
        if (streamType == 0)
            return {30, 1572864, 1};
        if (streamType == 1)
            return {30, 614400, 1};
        return {10, 204800, 0};
    case Camera:
        return {10, 409600, 0};
    default:
        if (streamType == 0)
            return {30, 1572864, 1};
        if (streamType == 1)
            return {10, 409600, 0};
        return {10, 204800, 0};
    }
}

VideoClientBase::VideoClientBase(int kind, const QString &address, int streamType, const QString &id)
    : m_kind(kind), m_streamType(streamType), m_address(address), m_id(id), m_registry(VideoClientManager::instance())
{
    const Layout sizes = layout(kind, streamType);
    m_slotSize = sizes.slotSize;
    m_currentCodecType.store(sizes.codecType);
    m_reportedCodecType.store(sizes.codecType);
    m_ring = std::make_unique<PacketRing>(sizes.slotCount, sizes.slotSize);
    // Left unfilled: pages are committed as packets arrive. The decoder may read up to
    // AV_INPUT_BUFFER_PADDING_SIZE bytes past a packet, and those must be zero.
    m_work.reset(new unsigned char[size_t(m_slotSize) + AV_INPUT_BUFFER_PADDING_SIZE]);
    std::memset(m_work.get() + m_slotSize, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    m_picture = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (kind != Camera) {
        m_streamInfo = std::make_unique<StreamInfoRecord>();
    }

    m_receiver = PreviewReceivers::create(kind, address, streamType);
    if (m_receiver) {
        m_receiver->attach(static_cast<VideoClientBase *>(this), &VideoClientBase::packetCallback, m_streamInfo.get(),
                           sizes.codecType);
        if (kind != Device)
            connect(m_receiver.data(), &QThread::finished, m_receiver.data(), &QObject::deleteLater);
    }
}

VideoClientBase::~VideoClientBase()
{
    // The registry deletes a client only after its decode thread has ended; anyone else
    // gets the same guarantee here.
    stop();
    wait();
    if (m_receiver) {
        if (m_kind == Device) {
            m_receiver->wait();
            delete m_receiver.data();
        } else if (!m_receiver->isRunning()) {
            // Never started or already done: nothing else will delete it.
            delete m_receiver.data();
        }
        // Otherwise it deletes itself when its thread ends, after the stop.
    }
    av_frame_free(&m_picture);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
    m_ring.reset();
    m_work.reset();
    m_streamInfo.reset();
    switch (m_kind) {
    case Device:
        qDebug().noquote() << "VideoClient::~VideoClient() end " << m_address;
        break;
    case Camera:
        qDebug("VideoRtspClient::~VideoRtspClient()");
        break;
    default:
        qDebug("VideoWebClient::~VideoWebClient() end ");
        break;
    }
}

void VideoClientBase::start()
{
    if (m_receiver && !m_receiverStopped)
        m_receiver->startReceiver();
    QMutexLocker lock(&m_stopMutex);
    if (m_stop.load()) {
        // Cleared here and not by the thread, so a stop right after the start is kept.
        m_stop.store(false);
        m_running.store(true);
        QThread::start(QThread::InheritPriority);
    }
}

void VideoClientBase::stop()
{
    if (m_receiver && !m_receiverStopped)
        m_receiver->stopReceiver();
    m_receiverStopped = true;
    QMutexLocker lock(&m_stopMutex);
    m_stop.store(true);
}

void VideoClientBase::setPaused(bool paused)
{
    if (m_receiver && !m_receiverStopped)
        m_receiver->setPaused(paused);
}

void VideoClientBase::packetCallback(void *owner, const char *data, QString address, int length,
                                     StreamInfoRecord * /*info*/, int codecType, int event)
{
    if (owner)
        static_cast<VideoClientBase *>(owner)->receivePacket(data, address, length, codecType, event);
}

void VideoClientBase::receivePacket(const char *data, const QString &address, int length, int codecType, int event)
{
    if (address != m_address)
        return;
    if (event == kEventPaused) {
        if (m_kind == Relayed)
            m_registry->freezeViews(m_id, m_streamType, true);
        return;
    }
    if (event != kEventPacket)
        return;

    QMutexLocker ringLock(&m_ringMutex);
    PacketSlot *slot = m_ring->writeCursor;
    int state;
    {
        QMutexLocker slotLock(&slot->mutex);
        state = slot->state;
    }
    if (m_kind == Relayed)
        m_registry->freezeViews(m_id, m_streamType, false);
    if (state != PacketSlot::kFree) {
        // A slow decoder never blocks the receiver.
        m_droppedPackets.fetch_add(1);
        m_ringAwaitsKey = true;
        if (m_kind == Device)
            m_fullLog.report(QString::asprintf("MsgQueue is full,len:%d,BUFF_PACKET_SIZE:%d\n", length, m_slotSize));
        return;
    }
    if (length <= 0) {
        // Nothing lost that a later picture could refer to.
        m_droppedPackets.fetch_add(1);
        m_emptyLog.report(QString::asprintf("%sframeBuff is empty ,len:%d,BUFF_PACKET_SIZE:%d\n",
                                            qPrintable(ringPrefix(m_kind)), length, m_slotSize));
        return;
    }
    if (length > m_slotSize) {
        m_droppedPackets.fetch_add(1);
        m_ringAwaitsKey = true;
        m_largeLog.report(QString::asprintf("%sframeBuff is too large ,len:%d,BUFF_PACKET_SIZE:%d\n",
                                            qPrintable(ringPrefix(m_kind)), length, m_slotSize));
        return;
    }
    if (!data || !slot->buffer)
        return;

    // Every value but 1 means H.264.
    const int codec = codecType == 1 ? 1 : 0;
    const int hint = PreviewReceiver::deliveredKeyHint();
    const bool key = hint == KeyPicture::Unknown ? KeyPicture::fromNalUnits(data, length, codec)
                                                  : hint == KeyPicture::Key;
    if (m_ringAwaitsKey && !key) {
        m_skippedPackets.fetch_add(1);
        return;
    }
    m_ringAwaitsKey = false;

    m_reportedCodecType.store(codec);
    std::memcpy(slot->buffer, data, size_t(length));
    slot->length = length;
    slot->key = key;
    slot->codec = codec;

    QMutexLocker slotLock(&slot->mutex);
    if (m_ring->writeCursor == slot) {
        slot->state = PacketSlot::kFilled;
        slot->condition.wakeAll();
        m_ring->writeCursor = slot->next;
    }
}

bool VideoClientBase::stopRequested()
{
    QMutexLocker lock(&m_stopMutex);
    return m_stop.load();
}

bool VideoClientBase::openDecoder()
{
    const bool hevc = m_currentCodecType.load() == 1;
    m_decoder = findDecoder(hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    if (!m_decoder) {
        if (m_kind == Camera)
            qDebug("Open Decode error \n");
        return false;
    }
    m_context = avcodec_alloc_context3(m_decoder);
    if (!m_context)
        return false;
    m_context->refs = (m_kind == Camera && hevc) ? 2 : 1;
    // A stream that declares a huge picture is refused by the decoder before it allocates.
    m_context->max_pixels = PreviewLimits::maxPixels();
    // One thread: frame threading would hold pictures back.
    m_context->thread_count = 1;
    // Encoders send no B-pictures, so their pictures need no reordering.
    if (m_kind == Device)
        m_context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(m_context, m_decoder, nullptr) < 0) {
        avcodec_free_context(&m_context);
        return false;
    }
    m_decoderOpens.fetch_add(1);
    return true;
}

void VideoClientBase::closeDecoder()
{
    av_packet_unref(m_packet);
    av_frame_unref(m_picture);
    if (m_context)
        avcodec_flush_buffers(m_context);
    avcodec_free_context(&m_context);
}

void VideoClientBase::endDecoding()
{
    closeDecoder();
    {
        QMutexLocker lock(&m_ringMutex);
        m_ring->markAllFree();
    }
    // The receiver is stopped: what the logs still hold back is final.
    m_fullLog.finish();
    m_emptyLog.finish();
    m_largeLog.finish();
    m_running.store(false);
    {
        QMutexLocker lock(&m_stopMutex);
        m_stop.store(true);
    }
    if (m_kind == Device)
        qDebug().noquote() << m_address << "videoClient entry exit---->\n";
    else if (m_kind == Relayed)
        qDebug().noquote() << m_address << "videowebClient entry exit---->\n";
}

void VideoClientBase::decodeLoop()
{
    m_running.store(true);
    for (;;) {
        if (!openDecoder()) {
            {
                QMutexLocker lock(&m_stopMutex);
                m_stop.store(true);
            }
            m_running.store(false);
            return;
        }
        for (;;) {
            if (stopRequested()) {
                endDecoding();
                return;
            }
            m_fullLog.flush();
            m_emptyLog.flush();
            m_largeLog.flush();
            if (m_workPending) {
                m_workPending = false;
                decodeWorkBuffer();
                continue;
            }
            if (!takePacket())
                continue;
            if (m_decoderAwaitsKey && !m_workKey) {
                m_skippedPackets.fetch_add(1);
                continue;
            }
            m_decoderAwaitsKey = false;
            // Each packet carries the codec it came with: the packets of the old codec
            // still in the ring when the new one is announced go to the old decoder, and
            // the first of the new codec to the reopened one.
            if (m_workCodec != m_currentCodecType.load()) {
                m_currentCodecType.store(m_workCodec);
                closeDecoder();
                m_workPending = true;
                break; // reopen for the new codec
            }
            decodeWorkBuffer();
        }
    }
}

bool VideoClientBase::takePacket()
{
    PacketSlot *slot = m_ring->readCursor;
    {
        QMutexLocker lock(&slot->mutex);
        while (slot->state == PacketSlot::kFree) {
            if (!slot->condition.wait(&slot->mutex, g_timing.slotWaitMs) && slot->state == PacketSlot::kFree) {
                lock.unlock();
                QThread::msleep(g_timing.idleSleepMs);
                return false;
            }
        }
        m_workLength = slot->length;
        m_workKey = slot->key;
        m_workCodec = slot->codec;
        std::memcpy(m_work.get(), slot->buffer, size_t(m_workLength));
        slot->state = PacketSlot::kFree;
    }
    // Whatever an earlier, longer packet left behind the end must read as padding.
    std::memset(m_work.get() + m_workLength, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    m_ring->readCursor = slot->next;
    return true;
}

void VideoClientBase::decodeWorkBuffer()
{
    m_packet->data = m_work.get();
    m_packet->size = m_workLength;
    m_packet->pts = 0;
    // A decoder that must first give out pictures says EAGAIN: take them and send the
    // same packet again rather than lose it.
    for (int attempt = 0;; ++attempt) {
        const int rc = avcodec_send_packet(m_context, m_packet);
        if (rc == AVERROR(EAGAIN) && attempt < 2) {
            receivePictures();
            continue;
        }
        if (rc < 0) {
            // The pictures behind a refused one would refer to what it lacked.
            m_decoderAwaitsKey = true;
            av_packet_unref(m_packet);
            QThread::msleep(g_timing.rejectSleepMs);
            return;
        }
        break;
    }
    receivePictures();
    av_packet_unref(m_packet);
}

int VideoClientBase::receivePictures()
{
    int count = 0;
    for (;;) {
        const int rc = avcodec_receive_frame(m_context, m_picture);
        if (rc != 0) {
            // A picture the decoder could not make: the next ones would refer to it.
            if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
                m_decoderAwaitsKey = true;
            break;
        }
        ++count;
        bool pass = !stopRequested();
        if (pass && m_streamInfo) {
            // Streams above 30 pictures per second pass every other picture.
            m_pictureCounter = m_pictureCounter % 60 + 1;
            if (m_streamInfo->frameRate.load() > 30 && m_pictureCounter % 2 == 0)
                pass = false;
        }
        if (pass)
            m_registry->dispatchFrame(m_id, m_streamType, m_picture);
        av_frame_unref(m_picture);
    }
    return count;
}
