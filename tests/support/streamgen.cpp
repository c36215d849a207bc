/*
 * Draws planar YUV test pictures and turns them into H.264 or HEVC packets with libavcodec. The
 * constructor opens the encoder, encode() sends one picture and collects what drain() finds ready,
 * and flush() ends the stream. encodeClip() runs that whole path, so after it, as after flush(),
 * the encoder takes no further pictures. When opening fails the context stays null, and the
 * encoding calls then return empty lists. The free functions work on a frame alone, apart from any
 * encoder.
 */
#include "streamgen.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

void AvFrameFree::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

int bytesPerSample(const AVPixFmtDescriptor *desc)
{
    // The first component's depth stands for all planes: 8 bits take one byte per sample, 10 bits
    // take two.
    return desc->comp[0].depth > 8 ? 2 : 1;
}

void setSample(uint8_t *row, int x, int bytes, int value)
{
    if (bytes == 1) {
        row[x] = uint8_t(value);
    } else {
        const auto v = uint16_t(value);
        // x counts samples, not bytes, hence the doubled offset. The value goes out in the host's
        // byte order, so the pixel format must use that order too.
        std::memcpy(row + 2 * x, &v, 2);
    }
}

} // namespace

AvFramePtr makeFrame(int width, int height, AVPixelFormat format, int align)
{
    AvFramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    // av_frame_get_buffer works out the plane sizes from these three fields, so they must be set
    // before it is called.
    frame->width = width;
    frame->height = height;
    frame->format = format;
    if (av_frame_get_buffer(frame.get(), align) < 0)
        return nullptr;
    return frame;
}

// colours must hold at least cols * rows entries, as the block index goes straight into at().
void fillBlocks(AVFrame *frame, const QVector<YuvColour> &colours, int cols, int rows)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    const int bytes = bytesPerSample(desc);
    // Colours are given on the 8-bit scale. At 10 bits the shift is 2, so 210 is stored as 840.
    const int shift = desc->comp[0].depth - 8;
    for (int plane = 0; plane < 3; ++plane) {
        const int sx = plane ? desc->log2_chroma_w : 0;
        const int sy = plane ? desc->log2_chroma_h : 0;
        // Subsampled planes round up: a picture 5 wide has 3 chroma samples per row when
        // log2_chroma_w is 1.
        const int pw = AV_CEIL_RSHIFT(frame->width, sx);
        const int ph = AV_CEIL_RSHIFT(frame->height, sy);
        for (int y = 0; y < ph; ++y) {
            uint8_t *row = frame->data[plane] + qint64(y) * frame->linesize[plane];
            const int blockRow = qMin(rows - 1, (y << sy) * rows / frame->height);
            for (int x = 0; x < pw; ++x) {
                // A chroma position is scaled back to luma before the block is chosen, so the
                // colour edges of the planes line up. With width 320 and 3 columns, luma x 107 is
                // the first in block 1 (321 / 320); in 4:2:0 it is chroma x 54, which stands for
                // luma 108.
                const int blockCol = qMin(cols - 1, (x << sx) * cols / frame->width);
                const YuvColour &c = colours.at(blockRow * cols + blockCol);
                const int value = plane == 0 ? c.y : (plane == 1 ? c.u : c.v);
                setSample(row, x, bytes, value << shift);
            }
        }
    }
}

void drawColumn(AVFrame *frame, int x, int value)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    const int bytes = bytesPerSample(desc);
    // Only luma changes, so the column keeps the chroma of the blocks below it. The value is
    // scaled as in fillBlocks: 230 becomes 920 at 10 bits.
    for (int y = 0; y < frame->height; ++y)
        setSample(frame->data[0] + qint64(y) * frame->linesize[0], x, bytes, value << (desc->comp[0].depth - 8));
}

QByteArray packedPlanes(const AVFrame *frame)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!desc)
        return QByteArray();
    const int bytes = bytesPerSample(desc);
    QByteArray out;
    // Stops at the first plane without data, so a luma-only picture gives just its luma rows.
    for (int plane = 0; plane < 3 && frame->data[plane]; ++plane) {
        const int sx = plane ? desc->log2_chroma_w : 0;
        const int sy = plane ? desc->log2_chroma_h : 0;
        // Only the visible bytes are taken, as linesize may be larger. A 10-bit 4:2:0 picture 320
        // wide has chroma rows of 160 * 2 = 320 bytes.
        const int rowBytes = AV_CEIL_RSHIFT(frame->width, sx) * bytes;
        const int rows = AV_CEIL_RSHIFT(frame->height, sy);
        for (int y = 0; y < rows; ++y)
            out.append(reinterpret_cast<const char *>(frame->data[plane] + qint64(y) * frame->linesize[plane]), rowBytes);
    }
    return out;
}

// ---------------------------------------------------------------------------------------

StreamGen::StreamGen(const Options &options)
    : m_options(options)
{
    const QByteArray name = options.encoder.toLatin1();
    const AVCodec *codec = avcodec_find_encoder_by_name(name.constData());
    if (!codec) {
        m_error = QStringLiteral("encoder %1 is not in this libavcodec").arg(options.encoder);
        return;
    }
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->width = options.width;
    ctx->height = options.height;
    ctx->pix_fmt = options.format;
    // One tick is one picture, so time stamps simply count 0, 1, 2 and so on.
    ctx->time_base = AVRational{1, options.fps};
    ctx->framerate = AVRational{options.fps, 1};
    ctx->gop_size = options.keyInterval;
    ctx->keyint_min = options.keyInterval;
    ctx->max_b_frames = 0;
    ctx->refs = 1;
    ctx->thread_count = 1;
    // Private options must be set before avcodec_open2, which hands them to the encoder library.
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    const QByteArray interval = QByteArray::number(options.keyInterval);
    // Zero is a real quantiser and is passed on; only a negative qp leaves the choice to rate
    // control.
    const QByteArray quantiser = options.qp >= 0 ? ":qp=" + QByteArray::number(options.qp) : QByteArray();
    // Both libraries take the same settings under different option names. Equal keyint and
    // min-keyint with scenecut=0 keep a sudden change in the drawing from adding a key picture,
    // and open-gop=0 makes x265 start each group with an IDR picture.
    if (options.encoder == QLatin1String("libx265")) {
        const QByteArray params = "repeat-headers=1:keyint=" + interval + ":min-keyint=" + interval +
                                  ":scenecut=0:bframes=0:ref=1:open-gop=0:log-level=error:pools=1:frame-threads=1" + quantiser;
        av_opt_set(ctx->priv_data, "x265-params", params.constData(), 0);
    } else {
        const QByteArray params = "repeat-headers=1:keyint=" + interval + ":min-keyint=" + interval +
                                  ":scenecut=0:bframes=0:ref=1:annexb=1:log=-1" + quantiser;
        av_opt_set(ctx->priv_data, "x264-params", params.constData(), 0);
    }
    const int rc = avcodec_open2(ctx, codec, nullptr);
    if (rc < 0) {
        m_error = QStringLiteral("cannot open %1: %2").arg(options.encoder, avError(rc));
        avcodec_free_context(&ctx);
        return;
    }
    // Stored only once the encoder is open, so a non-null m_context is what isValid() and the
    // encoding calls can go by.
    m_context = ctx;
}

StreamGen::~StreamGen()
{
    avcodec_free_context(&m_context);
}

AVCodecID StreamGen::codecId() const
{
    return m_options.encoder == QLatin1String("libx265") ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
}

// Nothing here fills the samples, so the caller must draw every one it relies on.
AvFramePtr StreamGen::newPicture() const
{
    return makeFrame(m_options.width, m_options.height, m_options.format);
}

// Needs an open context, which its callers check. The loop ends on any non-zero code: more input
// needed, end of stream or an error.
QList<StreamGen::Packet> StreamGen::drain()
{
    QList<Packet> out;
    AVPacket *pkt = av_packet_alloc();
    while (avcodec_receive_packet(m_context, pkt) == 0) {
        Packet p;
        // This constructor copies the bytes, so the packet can be unreferenced below.
        p.data = QByteArray(reinterpret_cast<const char *>(pkt->data), pkt->size);
        p.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
        p.pts = pkt->pts;
        p.dts = pkt->dts;
        out.append(p);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    return out;
}

QList<StreamGen::Packet> StreamGen::encode(const AVFrame *picture)
{
    if (!m_context || !picture)
        return {};
    // The clone shares the sample buffers but has its own fields, so the time stamp and picture
    // type can be set without touching the caller's frame.
    AvFramePtr frame(av_frame_clone(picture));
    if (!frame)
        return {};
    frame->pts = m_nextPts++;
    // Clears any type the picture brought along, so the key interval decides which pictures become
    // key pictures.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    const int rc = avcodec_send_frame(m_context, frame.get());
    if (rc < 0) {
        m_error = avError(rc);
        return {};
    }
    return drain();
}

QList<StreamGen::Packet> StreamGen::flush()
{
    if (!m_context)
        return {};
    // A null frame marks the end of the stream and makes the encoder give up the pictures it still
    // holds.
    avcodec_send_frame(m_context, nullptr);
    return drain();
}

QList<StreamGen::Packet> StreamGen::encodeClip(int count, const std::function<void(AVFrame *, int)> &draw)
{
    QList<Packet> out;
    for (int i = 0; i < count && m_context; ++i) {
        // A new picture each turn, because the encoder may still hold a reference to the samples
        // of the last one.
        AvFramePtr picture = newPicture();
        if (!picture)
            return out;
        draw(picture.get(), i);
        out += encode(picture.get());
    }
    out += flush();
    return out;
}

QByteArray StreamGen::join(const QList<Packet> &packets)
{
    QByteArray out;
    for (const Packet &p : packets)
        out += p.data;
    return out;
}

QList<int> StreamGen::nalTypes(const QByteArray &annexB, AVCodecID codec)
{
    QList<int> types;
    const auto *d = reinterpret_cast<const uint8_t *>(annexB.constData());
    const int n = annexB.size();
    // The bound guarantees a header byte after the start code; a buffer under four bytes gives an
    // empty list. A four-byte start code is matched from its second byte on.
    for (int i = 0; i + 3 < n; ++i) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
            const uint8_t header = d[i + 3];
            // HEVC keeps the type in the six bits above the lowest one, H.264 in the low five:
            // 0x40 gives 32 and 0x67 gives 7.
            types.append(codec == AV_CODEC_ID_HEVC ? (header >> 1) & 0x3F : header & 0x1F);
            i += 2;
        }
    }
    return types;
}
