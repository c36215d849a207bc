#pragma once

#include "refdecode.h"
#include "streamgen.h"

#include <QByteArrayList>
#include <QList>

// The small clips the stream tests send: 20 pictures of 320 x 180 at 25 a second, a key
// picture every 10, three coloured blocks and a moving column, with the reference
// decoder's MD5 of every picture. Made once per process.
struct SmallClip
{
    QList<StreamGen::Packet> packets;
    QByteArrayList md5s;
    AVCodecID codecId = AV_CODEC_ID_H264;
    quint8 codec = 0; // the stream clients' codec type: 1 HEVC, 0 H.264

    static SmallClip make(const QString &encoder)
    {
        SmallClip clip;
        StreamGen gen({encoder, 320, 180, 25, 10});
        if (!gen.isValid())
            return clip;
        clip.packets = gen.encodeClip(20, [](AVFrame *frame, int index) {
            fillBlocks(frame, {{30, 100, 150}, {210, 80, 170}, {120, 190, 70}}, 3, 1);
            drawColumn(frame, (index * 13) % frame->width, 230);
        });
        for (const RefDecode::Picture &p : RefDecode::decode(gen.codecId(), clip.packets))
            clip.md5s.append(p.md5);
        clip.codecId = gen.codecId();
        clip.codec = gen.codecId() == AV_CODEC_ID_HEVC ? 1 : 0;
        return clip;
    }
    static const SmallClip &h264()
    {
        static const SmallClip clip = make(QStringLiteral("libx264"));
        return clip;
    }
    static const SmallClip &hevc()
    {
        static const SmallClip clip = make(QStringLiteral("libx265"));
        return clip;
    }
};
