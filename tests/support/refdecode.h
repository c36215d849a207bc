#pragma once

#include "streamgen.h"

#include <vector>

// A plain single-threaded libavcodec decode: the reference the views are measured
// against.
class RefDecode
{
public:
    struct Picture
    {
        AvFramePtr frame;
        QByteArray md5; // MD5 of packedPlanes(frame), as hex text
    };

    // Decodes the packets one by one, then drains the decoder.
    static std::vector<Picture> decodePackets(AVCodecID codec, const QList<QByteArray> &packets,
                                              QString *error = nullptr);
    static std::vector<Picture> decode(AVCodecID codec, const QList<StreamGen::Packet> &packets,
                                       QString *error = nullptr);
    // Splits a byte stream with FFmpeg's parser first.
    static std::vector<Picture> decodeStream(AVCodecID codec, const QByteArray &stream, QString *error = nullptr);

    static QByteArray md5(const AVFrame *frame);
};
