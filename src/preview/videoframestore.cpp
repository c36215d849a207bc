#include "preview/videoframestore.h"

#include "core/uidata.h"
#include "preview/viewcount.h"

#include <QMutexLocker>
#include <QTimer>

#include <cstring>
#include <new>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

qint64 i420Bytes(qint64 width, qint64 height)
{
    return width * height * 3 / 2;
}

// Sizes of the raw pictures owners hand over without a size of their own.
QSize sizeForLength(int length)
{
    if (length == 720 * 576 * 3 / 2)
        return QSize(720, 576);
    if (length == 256 * 144 * 3 / 2)
        return QSize(256, 144);
    return QSize();
}

std::unique_ptr<unsigned char[]> allocate(qint64 bytes)
{
    if (bytes <= 0 || bytes > INT_MAX)
        return nullptr;
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size_t(bytes)]);
}

void copyRows(unsigned char *dst, const unsigned char *src, int srcStride, int rowBytes, int rows)
{
    for (int r = 0; r < rows; ++r)
        std::memcpy(dst + qint64(r) * rowBytes, src + qint64(r) * srcStride, size_t(rowBytes));
}

// The deprecated full-range formats, as their plain twins; the range is passed apart.
AVPixelFormat withoutJpegRange(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

bool isJpegFormat(AVPixelFormat format)
{
    return withoutJpegRange(format) != format;
}

} // namespace

VideoFrameStore::VideoFrameStore(QObject *parent)
    : QObject(parent)
{
    UIData *ui = UIData::instance();
    m_noinput = ui->getNosignalYuv();
    m_noinputWidth = ui->getPreviewWidth();
    m_noinputHeight = ui->getPreviewHeight();
    if (m_noinput.size() < i420Bytes(m_noinputWidth, m_noinputHeight))
        m_noinput.clear();

    m_watchdog = new QTimer(this);
    connect(m_watchdog, &QTimer::timeout, this, &VideoFrameStore::onTimerout);
}

VideoFrameStore::~VideoFrameStore()
{
    m_watchdog->stop();
    sws_freeContext(m_sws);
}

void VideoFrameStore::setWatchdogTiming(int periodMs, int firstTickMs)
{
    m_watchdogPeriodMs = periodMs;
    m_firstTickMs = firstTickMs;
}

void VideoFrameStore::startWatchdog()
{
    m_watchdog->start(m_firstTickMs);
}

void VideoFrameStore::stopWatchdog()
{
    m_watchdog->stop();
}

bool VideoFrameStore::isWatchdogActive() const
{
    return m_watchdog->isActive();
}

QSize VideoFrameStore::pictureSize() const
{
    QMutexLocker lock(&m_mutex);
    return QSize(m_width, m_height);
}

bool VideoFrameStore::hasPicture() const
{
    QMutexLocker lock(&m_mutex);
    return m_frame != nullptr;
}

bool VideoFrameStore::showsPicture(int counter, bool keyFrame) const
{
    const int mode = skipMode.load();
    if (mode == 0)
        return true;
    if (mode == 3)
        return false;
    const int views = ViewCount::current();
    const UIData *ui = UIData::instance();
    if (views > ui->getMaxWindowVideoNum(3))
        return keyFrame;
    if (views > ui->getMaxWindowVideoNum(2))
        return counter % 6 == 0;
    if (views > ui->getMaxWindowVideoNum(1))
        return counter % 5 == 0;
    if (views > ui->getMaxWindowVideoNum(0))
        return counter % 3 == 0;
    return counter % 2 == 0;
}

// Keeps the buffer when the size is unchanged; a failed allocation keeps the old
// picture and drops the new one.
bool VideoFrameStore::resizeBuffer(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    if (m_frame && width == m_width && height == m_height)
        return true;
    std::unique_ptr<unsigned char[]> fresh = allocate(i420Bytes(width, height));
    if (!fresh)
        return false;
    m_frame = std::move(fresh);
    m_width = width;
    m_height = height;
    return true;
}

void VideoFrameStore::copyPlanes(const AVFrame *frame)
{
    const int w = m_width;
    const int h = m_height;
    const int cw = w / 2;
    const int ch = h / 2;
    unsigned char *y = m_frame.get();
    unsigned char *u = y + qint64(w) * h;
    unsigned char *v = u + qint64(cw) * ch;
    // One piece per plane only when no line of any plane is padded: a decoder may pad the
    // chroma lines alone.
    if (frame->linesize[0] == w && frame->linesize[1] == cw && frame->linesize[2] == cw) {
        std::memcpy(y, frame->data[0], size_t(w) * size_t(h));
        std::memcpy(u, frame->data[1], size_t(cw) * size_t(ch));
        std::memcpy(v, frame->data[2], size_t(cw) * size_t(ch));
        return;
    }
    copyRows(y, frame->data[0], frame->linesize[0], w, h);
    copyRows(u, frame->data[1], frame->linesize[1], cw, ch);
    copyRows(v, frame->data[2], frame->linesize[2], cw, ch);
}

// Any other layout (10-bit, 4:2:2, 4:4:4 ...) becomes 8-bit I420 of the same size and
// range; the view shows both ranges as they come, like the 8-bit pictures.
bool VideoFrameStore::convertPlanes(const AVFrame *frame)
{
    const auto format = AVPixelFormat(frame->format);
    const AVPixelFormat source = withoutJpegRange(format);
    m_sws = sws_getCachedContext(m_sws, m_width, m_height, source, m_width, m_height, AV_PIX_FMT_YUV420P,
                                 SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!m_sws)
        return false;
    const int range = (isJpegFormat(format) || frame->color_range == AVCOL_RANGE_JPEG) ? 1 : 0;
    const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(m_sws, coefficients, range, coefficients, range, 0, 1 << 16, 1 << 16);

    const int cw = m_width / 2;
    uint8_t *dst[4] = {m_frame.get(), m_frame.get() + qint64(m_width) * m_height, nullptr, nullptr};
    dst[2] = dst[1] + qint64(cw) * (m_height / 2);
    const int dstStride[4] = {m_width, cw, cw, 0};
    return sws_scale(m_sws, frame->data, frame->linesize, 0, m_height, dst, dstStride) > 0;
}

void VideoFrameStore::refreshCopy()
{
    const qint64 bytes = i420Bytes(m_width, m_height);
    if (m_copyLength != bytes) {
        m_copy = allocate(bytes);
        m_copyLength = m_copy ? int(bytes) : 0;
    }
    if (m_copy)
        std::memcpy(m_copy.get(), m_frame.get(), size_t(m_copyLength));
}

void VideoFrameStore::setFrame(const AVFrame *frame)
{
    if (!frame || !frame->data[0] || !m_shown.load() || frozen.load())
        return;
    int counter = m_frameCounter.load();
    counter = counter < 60 ? counter + 1 : 0;
    m_frameCounter.store(counter);
    if (!showsPicture(counter, frame->key_frame == 1))
        return;

    const auto format = AVPixelFormat(frame->format);
    const bool direct = format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
    // A picture this view cannot read leaves the last one in place.
    if (direct ? (!frame->data[1] || !frame->data[2]) : !sws_isSupportedInput(withoutJpegRange(format)))
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_signalState.store(Live);
        m_placeholder.store(NotRequested);
        if (!resizeBuffer(frame->width, frame->height))
            return;
        if (direct)
            copyPlanes(frame);
        else if (!convertPlanes(frame))
            return;
        refreshCopy();
    }
    emit signalUpdate();
}

void VideoFrameStore::setYuvData(const char *data, int length)
{
    {
        QMutexLocker lock(&m_mutex);
        if (length <= 0) {
            m_signalState.store(NoSignal);
            m_placeholder.store(ByOwner);
        } else if (!data) {
            return;
        } else if (m_frame) {
            if (length != i420Bytes(m_width, m_height))
                return;
            std::memcpy(m_frame.get(), data, size_t(length));
        } else {
            // The size set by setYuvSize when it fits the length, else the size the
            // length names; a length that names no size gives no picture.
            QSize size(m_width, m_height);
            if (size.isEmpty() || i420Bytes(size.width(), size.height()) != length)
                size = sizeForLength(length);
            if (size.isEmpty() || !resizeBuffer(size.width(), size.height()))
                return;
            std::memcpy(m_frame.get(), data, size_t(length));
        }
    }
    emit signalUpdate();
}

void VideoFrameStore::setYuvSize(int width, int height)
{
    QMutexLocker lock(&m_mutex);
    if (m_frame)
        return;
    m_width = width;
    m_height = height;
}

void VideoFrameStore::getYuvData(char *dest, int *length, int capacity)
{
    QMutexLocker lock(&m_mutex);
    int copied = 0;
    if (m_signalState.load() != NoSignal && dest && m_copy && m_copyLength != 0 && m_copyLength <= capacity) {
        std::memcpy(dest, m_copy.get(), size_t(m_copyLength));
        copied = m_copyLength;
    }
    if (length)
        *length = copied;
}

void VideoFrameStore::showWaiting()
{
    m_watchdog->start(m_watchdogPeriodMs);
    m_signalState.store(NoSignal);
    m_placeholder.store(ByOwner);
    emit signalUpdate();
}

void VideoFrameStore::onTimerout()
{
    m_watchdog->start(m_watchdogPeriodMs);
    if (!m_shown.load() || frozen.load())
        return;
    if (m_signalState.load() == Live) {
        emit nosignal(false);
        m_signalState.store(Waiting);
        return;
    }
    m_signalState.store(NoSignal);
    emit nosignal(true);
    if (m_placeholder.load() == NotRequested) {
        m_placeholder.store(ByWatchdog);
        emit signalUpdate();
    }
}

bool VideoFrameStore::withPicture(const DrawFn &draw) const
{
    QMutexLocker lock(&m_mutex);
    if (m_signalState.load() == NoSignal) {
        if (m_noinput.isEmpty())
            return false;
        draw(reinterpret_cast<const unsigned char *>(m_noinput.constData()), m_noinputWidth, m_noinputHeight);
        return true;
    }
    if (!m_frame)
        return false;
    draw(m_frame.get(), m_width, m_height);
    return true;
}
