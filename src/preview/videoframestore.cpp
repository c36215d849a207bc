/*
 * Holds the picture that a live view shows and decides when it changes. A writer (setFrame,
 * setYuvData or showPicture) takes the back buffer with takeBack, fills it with no lock on the
 * picture mutex, and returns it with putBack; withPicture then draws the front buffer. The writer
 * mutex is locked before the picture mutex, and signals are emitted with neither held, so a
 * directly connected slot may call back in. The watchdog slot moves the signal state from Live
 * over Waiting to NoSignal, and setFrame and showPicture return it to Live.
 */
#include "preview/videoframestore.h"

#include "core/uidata.h"
#include "preview/previewlimits.h"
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

// A full-size Y plane plus two quarter-size chroma planes: 640 x 480 gives 307200 + 2 * 76800 =
// 460800 bytes. The 64-bit parameters keep the product from overflowing int.
qint64 i420Bytes(qint64 width, qint64 height)
{
    return width * height * 3 / 2;
}

// Sizes of the raw pictures owners hand over without a size of their own.
QSize sizeForLength(int length)
{
    // 622080 bytes; the other known length below is 55296. Any other length gives an empty size,
    // which fillOwnerPicture refuses.
    if (length == 720 * 576 * 3 / 2)
        return QSize(720, 576);
    if (length == 256 * 144 * 3 / 2)
        return QSize(256, 144);
    return QSize();
}

// Returns null for a size of 0 or less, for one an int length could not hold, and when memory runs
// out, so callers test the pointer instead of catching an exception. The bytes are not
// initialised.
std::unique_ptr<unsigned char[]> allocate(qint64 bytes)
{
    if (bytes <= 0 || bytes > INT_MAX)
        return nullptr;
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size_t(bytes)]);
}

// Drops the padding behind each source row. With 720 bytes per row and a stride of 768, row 2 is
// read at 1536 and written at 1440.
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
    // withPicture hands out the buffer with this width and height, so one too short for them would
    // be read past its end. Emptied, it makes withPicture return false in the no-signal state.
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

// Only stores the values: a running timer keeps its interval until the next start.
void VideoFrameStore::setWatchdogTiming(int periodMs, int firstTickMs)
{
    m_watchdogPeriodMs = periodMs;
    m_firstTickMs = firstTickMs;
}

void VideoFrameStore::startWatchdog()
{
    // The timer would repeat at this interval; onTimerout restarts it with the full period on the
    // first tick.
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
    const Picture &newest = newestLocked();
    // Without a picture this is the size from setYuvSize, or an invalid QSize when none was set.
    return newest.data ? QSize(newest.width, newest.height) : m_yuvSize;
}

bool VideoFrameStore::hasPicture() const
{
    QMutexLocker lock(&m_mutex);
    return newestLocked().data != nullptr;
}

const VideoFrameStore::Picture &VideoFrameStore::newestLocked() const
{
    return m_backNewer ? m_back : m_front;
}

// Until putBack, the writer alone owns the buffer and newestLocked answers with the front picture.
// m_backNewer must be cleared here, or a paint would swap the emptied back into the front.
VideoFrameStore::Picture VideoFrameStore::takeBack()
{
    QMutexLocker lock(&m_mutex);
    Picture back = std::move(m_back);
    m_back = Picture();
    m_backNewer = false;
    return back;
}

void VideoFrameStore::putBack(Picture picture, bool filled)
{
    QMutexLocker lock(&m_mutex);
    // The buffer returns as a spare; m_backNewer is still false from takeBack, so its contents are
    // not shown.
    if (!filled) {
        m_back = std::move(picture);
        return;
    }
    // With no paint reading, the new picture goes to the front and the old front buffer becomes
    // the next spare. During a paint of A, picture B waits in the back; if C comes before the next
    // paint, it is written into B's buffer and that paint shows C.
    if (m_painting == 0) {
        std::swap(m_front, picture);
        m_back = std::move(picture);
        m_backNewer = false;
    } else {
        // The front picture is being uploaded: this one waits for the next paint.
        m_back = std::move(picture);
        m_backNewer = true;
    }
}

// Thins pictures more strongly as more views are registered. The highest limit is tested first,
// because a count above it normally exceeds the lower ones too. Counter 10 passes the rules for 2
// and 5 but not those for 3 and 6.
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
bool VideoFrameStore::resizePicture(Picture *picture, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    if (picture->data && width == picture->width && height == picture->height)
        return true;
    std::unique_ptr<unsigned char[]> fresh = allocate(i420Bytes(width, height));
    if (!fresh)
        return false;
    // Size and buffer change together and only after the allocation succeeded, so width and height
    // keep describing the bytes in data.
    picture->data = std::move(fresh);
    picture->width = width;
    picture->height = height;
    return true;
}

// Writes the planes without gaps: for 1280 x 720, Y starts at 0, U at 921600 and V at 1152000.
void VideoFrameStore::copyPlanes(Picture *picture, const AVFrame *frame)
{
    const int w = picture->width;
    const int h = picture->height;
    const int cw = w / 2;
    const int ch = h / 2;
    unsigned char *y = picture->data.get();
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
bool VideoFrameStore::convertPlanes(Picture *picture, const AVFrame *frame)
{
    const int w = picture->width;
    const int h = picture->height;
    const auto format = AVPixelFormat(frame->format);
    const AVPixelFormat source = withoutJpegRange(format);
    // The cached context is reused while sizes and format stay the same; otherwise it is freed and
    // replaced, so the result has to overwrite m_sws. The context is shared, and setFrame calls
    // this with the writer mutex held.
    m_sws = sws_getCachedContext(m_sws, w, h, source, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND,
                                 nullptr, nullptr, nullptr);
    if (!m_sws)
        return false;
    // 1 means full range, 0 limited. The same value goes in for source and target below, so the
    // levels are not stretched or compressed.
    const int range = (isJpegFormat(format) || frame->color_range == AVCOL_RANGE_JPEG) ? 1 : 0;
    const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    // Brightness 0, and contrast and saturation of 1 << 16, which is 1.0 in 16.16 fixed point,
    // leave the picture unadjusted.
    sws_setColorspaceDetails(m_sws, coefficients, range, coefficients, range, 0, 1 << 16, 1 << 16);

    const int cw = w / 2;
    uint8_t *dst[4] = {picture->data.get(), picture->data.get() + qint64(w) * h, nullptr, nullptr};
    dst[2] = dst[1] + qint64(cw) * (h / 2);
    const int dstStride[4] = {w, cw, cw, 0};
    // sws_scale returns the number of rows written.
    return sws_scale(m_sws, frame->data, frame->linesize, 0, h, dst, dstStride) > 0;
}

void VideoFrameStore::setFrame(const AVFrame *frame)
{
    // These tests need no lock, so a hidden or frozen view costs the decode thread almost nothing.
    // The watchdog state stays untouched too.
    if (!frame || !frame->data[0] || !m_shown.load() || frozen.load())
        return;
    int counter = m_frameCounter.load();
    // Runs from 0 to 60 and starts again, counting thinned-out pictures as well.
    counter = counter < 60 ? counter + 1 : 0;
    m_frameCounter.store(counter);
    if (!showsPicture(counter, frame->key_frame == 1))
        return;

    const auto format = AVPixelFormat(frame->format);
    const bool direct = format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
    // A picture this view cannot read leaves the last one in place.
    if (direct ? (!frame->data[1] || !frame->data[2]) : !sws_isSupportedInput(withoutJpegRange(format)))
        return;
    // A stream can declare any size: above the cap nothing is allocated and the view
    // keeps its last picture.
    const qint64 limit = PreviewLimits::maxPixels();
    // Widened before multiplying: 65536 x 65536 does not fit an int.
    if (qint64(frame->width) * frame->height > limit) {
        m_tooLargeLog.report(QString::asprintf("VideoFrameStore: picture of %d x %d dropped, above %lld pixels\n",
                                               frame->width, frame->height, static_cast<long long>(limit)));
        return;
    }
    bool filled = false;
    {
        // Held from takeBack to putBack, so a second writer cannot find the back buffer missing.
        // The picture mutex is not held while pixels are copied or converted, so paints go on.
        QMutexLocker writer(&m_writerMutex);
        m_signalState.store(Live);
        m_placeholder.store(NotRequested);
        Picture work = takeBack();
        filled = resizePicture(&work, frame->width, frame->height);
        if (filled) {
            if (direct)
                copyPlanes(&work, frame);
            else
                filled = convertPlanes(&work, frame);
        }
        work.decoded = true;
        putBack(std::move(work), filled);
    }
    if (filled)
        emit signalUpdate();
}

void VideoFrameStore::setYuvData(const char *data, int length)
{
    // Works without data, and the watchdog is not restarted. A picture taken below leaves the
    // signal state alone, so in the no-signal state the no-input picture stays on view;
    // showPicture is the call that ends that state.
    if (length <= 0) {
        m_signalState.store(NoSignal);
        m_placeholder.store(ByOwner);
        emit signalUpdate();
        return;
    }
    if (fillOwnerPicture(data, length))
        emit signalUpdate();
}

void VideoFrameStore::showPicture(const char *data, int length)
{
    if (length <= 0 || !fillOwnerPicture(data, length))
        return;
    // Shown as the current picture: live pictures replace it, and without them the
    // watchdog turns it to the no-input picture as for any silent stream.
    m_signalState.store(Live);
    m_placeholder.store(NotRequested);
    // With a period of 3000 ms and no live picture, the state turns to Waiting after 3 seconds and
    // to NoSignal after 6.
    m_watchdog->start(m_watchdogPeriodMs);
    emit signalUpdate();
}

bool VideoFrameStore::fillOwnerPicture(const char *data, int length)
{
    if (!data)
        return false;
    bool filled = false;
    {
        QMutexLocker writer(&m_writerMutex);
        QSize size;
        {
            // Released before takeBack, which locks the same non-recursive mutex. The newest
            // picture cannot be replaced in between, since writers are serialised by the writer
            // mutex.
            QMutexLocker lock(&m_mutex);
            const Picture &newest = newestLocked();
            if (newest.data) {
                // Once a picture is held only its own length is taken.
                if (length != i420Bytes(newest.width, newest.height))
                    return false;
                size = QSize(newest.width, newest.height);
                // A second owner picture in a row finds decoded false here and leaves the kept
                // copy as it is.
                if (newest.decoded) {
                    // A drag takes the last decoded picture: kept before the owner's covers it.
                    if (m_copyLength != length) {
                        m_copy = allocate(length);
                        // A failed allocation leaves no copy and length 0, so getYuvData gives
                        // nothing rather than an older picture.
                        m_copyLength = m_copy ? length : 0;
                    }
                    if (m_copy)
                        std::memcpy(m_copy.get(), newest.data.get(), size_t(length));
                }
            } else {
                // The size set by setYuvSize when it fits the length, else the size the
                // length names; a length that names no size gives no picture.
                size = m_yuvSize;
                if (size.isEmpty() || i420Bytes(size.width(), size.height()) != length)
                    size = sizeForLength(length);
                if (size.isEmpty())
                    return false;
            }
        }
        Picture work = takeBack();
        filled = resizePicture(&work, size.width(), size.height());
        if (filled)
            std::memcpy(work.data.get(), data, size_t(length));
        // Tells getYuvData to hand out m_copy instead of this picture.
        work.decoded = false;
        putBack(std::move(work), filled);
    }
    return filled;
}

void VideoFrameStore::setYuvSize(int width, int height)
{
    QMutexLocker lock(&m_mutex);
    if (newestLocked().data)
        return;
    m_yuvSize = QSize(width, height);
}

// Takes the newest picture when it was decoded, the kept copy when an owner's picture covers it,
// and nothing when no picture is held.
void VideoFrameStore::getYuvData(char *dest, int *length, int capacity)
{
    QMutexLocker lock(&m_mutex);
    int copied = 0;
    if (m_signalState.load() != NoSignal && dest) {
        const Picture &newest = newestLocked();
        const unsigned char *source = m_copy.get();
        qint64 bytes = m_copyLength;
        if (newest.data && newest.decoded) {
            source = newest.data.get();
            bytes = i420Bytes(newest.width, newest.height);
        } else if (!newest.data) {
            source = nullptr;
        }
        // All or nothing: the default capacity of 3110400 bytes holds 1920 x 1080, while a 3840 x
        // 2160 picture needs 12441600 and gives length 0.
        if (source && bytes != 0 && bytes <= capacity) {
            std::memcpy(dest, source, size_t(bytes));
            copied = int(bytes);
        }
    }
    if (length)
        *length = copied;
}

void VideoFrameStore::showWaiting()
{
    m_watchdog->start(m_watchdogPeriodMs);
    m_signalState.store(NoSignal);
    // Marks the request as already made, so the watchdog does not ask for the same repaint again.
    m_placeholder.store(ByOwner);
    emit signalUpdate();
}

// A view is silent only after two ticks without a picture: the first turns Live into Waiting, and
// setFrame turns it back to Live if a picture arrives before the second. With the default timing
// and no picture, the ticks at about 200 and 3200 ms lead to NoSignal.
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
    // Only the first silent tick asks for a repaint; later ones just repeat nosignal(true).
    if (m_placeholder.load() == NotRequested) {
        m_placeholder.store(ByWatchdog);
        emit signalUpdate();
    }
}

bool VideoFrameStore::withPicture(const DrawFn &draw)
{
    // Drawn without the mutex, since m_noinput and its size are set only in the constructor.
    if (m_signalState.load() == NoSignal) {
        if (m_noinput.isEmpty())
            return false;
        draw(reinterpret_cast<const unsigned char *>(m_noinput.constData()), m_noinputWidth, m_noinputHeight);
        return true;
    }
    const unsigned char *data = nullptr;
    int width = 0;
    int height = 0;
    {
        QMutexLocker lock(&m_mutex);
        // A picture that arrived during an earlier paint moves to the front now; the old front
        // becomes the spare.
        if (m_backNewer) {
            std::swap(m_front, m_back);
            m_backNewer = false;
        }
        if (!m_front.data)
            return false;
        data = m_front.data.get();
        width = m_front.width;
        height = m_front.height;
        // While this is above 0, putBack leaves the front alone, and takeBack only ever takes the
        // back, so the raw pointer stays valid through draw.
        ++m_painting;
    }
    // Writers fill the back buffer meanwhile; none replaces this one before the end.
    draw(data, width, height);
    QMutexLocker lock(&m_mutex);
    --m_painting;
    return true;
}
