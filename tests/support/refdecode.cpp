/*
 * Decodes compressed video with libavcodec into a list of pictures, each holding a decoded frame
 * and the MD5 of its packed planes in hex. The decoding functions build a Decoder, stop with an
 * empty list if opened() rejects it, feed it packets, drain it and move its pictures out. Packets
 * come ready-cut from the caller, or a parser cuts them from a continuous byte stream.
 */
#include "refdecode.h"

#include <QCryptographicHash>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

struct Decoder
{
    AVCodecContext *ctx = nullptr;
    AVFrame *frame = nullptr;
    std::vector<RefDecode::Picture> pictures;

    explicit Decoder(AVCodecID id)
    {
        const AVCodec *codec = avcodec_find_decoder(id);
        if (!codec)
            return;
        ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        // Freeing also nulls ctx, which is how opened() later sees the failure.
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            avcodec_free_context(&ctx);
        frame = av_frame_alloc();
    }
    ~Decoder()
    {
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }

    // One packet may yield no picture or several, so this loops until the decoder has none ready.
    void receive()
    {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            RefDecode::Picture p;
            // The clone takes its own reference to the frame's buffers, so the picture survives
            // the unref below.
            p.frame.reset(av_frame_clone(frame));
            p.md5 = RefDecode::md5(frame);
            pictures.push_back(std::move(p));
            av_frame_unref(frame);
        }
    }

    // A packet the decoder refuses is skipped, as a live decoder would.
    void send(const uint8_t *data, int size)
    {
        AVPacket *pkt = av_packet_alloc();
        // The packet only borrows these bytes: with no buf set, av_packet_free leaves them alone.
        pkt->data = const_cast<uint8_t *>(data);
        pkt->size = size;
        avcodec_send_packet(ctx, pkt);
        av_packet_free(&pkt);
        receive();
    }

    // The null packet makes the decoder release pictures it still holds back for reordering. It
    // accepts no further packets afterwards, so this comes last.
    void drain()
    {
        avcodec_send_packet(ctx, nullptr);
        receive();
    }
};

bool opened(const Decoder &dec, QString *error)
{
    if (dec.ctx && dec.frame)
        return true;
    if (error)
        *error = QStringLiteral("no decoder");
    return false;
}

} // namespace

QByteArray RefDecode::md5(const AVFrame *frame)
{
    return QCryptographicHash::hash(packedPlanes(frame), QCryptographicHash::Md5).toHex();
}

std::vector<RefDecode::Picture> RefDecode::decodePackets(AVCodecID codec, const QList<QByteArray> &packets,
                                                         QString *error)
{
    Decoder dec(codec);
    if (!opened(dec, error))
        return {};
    for (const QByteArray &p : packets) {
        // The decoder may read up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the end.
        QByteArray padded = p;
        padded.append(QByteArray(AV_INPUT_BUFFER_PADDING_SIZE, '\0'));
        // The size passed excludes the padding, which is not stream data.
        dec.send(reinterpret_cast<const uint8_t *>(padded.constData()), p.size());
    }
    dec.drain();
    return std::move(dec.pictures);
}

std::vector<RefDecode::Picture> RefDecode::decode(AVCodecID codec, const QList<StreamGen::Packet> &packets,
                                                  QString *error)
{
    QList<QByteArray> data;
    for (const StreamGen::Packet &p : packets)
        data.append(p.data);
    return decodePackets(codec, data, error);
}

std::vector<RefDecode::Picture> RefDecode::decodeStream(AVCodecID codec, const QByteArray &stream, QString *error)
{
    Decoder dec(codec);
    if (!opened(dec, error))
        return {};
    AVCodecParserContext *parser = av_parser_init(codec);
    if (!parser) {
        if (error)
            *error = QStringLiteral("no parser");
        return {};
    }
    QByteArray padded = stream;
    padded.append(QByteArray(AV_INPUT_BUFFER_PADDING_SIZE, '\0'));
    const auto *data = reinterpret_cast<const uint8_t *>(padded.constData());
    int left = stream.size();
    // One pass over the bytes, then an empty call that returns the last unit.
    for (bool end = false; !end;) {
        // With 10 bytes all consumed by the first call, left becomes 0 and the second pass is the
        // flush; an empty stream gets the flush alone.
        end = left == 0;
        uint8_t *unit = nullptr;
        int unitSize = 0;
        const int used = av_parser_parse2(parser, dec.ctx, &unit, &unitSize, data, left, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        data += used;
        left -= used;
        // A unit may lie in the parser's own buffer, so it is sent before the next parse call.
        if (unitSize > 0)
            dec.send(unit, unitSize);
    }
    av_parser_close(parser);
    dec.drain();
    return std::move(dec.pictures);
}
