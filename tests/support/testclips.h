#pragma once

#include "refdecode.h"
#include "streamgen.h"

#include <QByteArrayList>
#include <QList>

// A short clip the stream tests send and compare: 20 pictures of 320 x 180 at 25 a
// second, a key picture every 10, flat blocks and a moving column; with the MD5s of the
// reference decode and the codec byte of the streams (1 HEVC).
struct TestClip
{
    QList<StreamGen::Packet> packets;
    QByteArrayList md5s;
    quint8 codec = 0;
};

inline TestClip makeTestClip(const QString &encoder)
{
    TestClip clip;
    StreamGen gen({encoder, 320, 180, 25, 10});
    if (!gen.isValid())
        return clip;
    clip.packets = gen.encodeClip(20, [](AVFrame *frame, int index) {
        fillBlocks(frame, {{30, 100, 150}, {210, 80, 170}, {120, 190, 70}}, 3, 1);
        drawColumn(frame, (index * 13) % frame->width, 230);
    });
    for (const RefDecode::Picture &p : RefDecode::decode(gen.codecId(), clip.packets))
        clip.md5s.append(p.md5);
    clip.codec = gen.codecId() == AV_CODEC_ID_HEVC ? 1 : 0;
    return clip;
}

// Made once per test program.
inline const TestClip &h264Clip()
{
    static const TestClip clip = makeTestClip(QStringLiteral("libx264"));
    return clip;
}

inline const TestClip &hevcClip()
{
    static const TestClip clip = makeTestClip(QStringLiteral("libx265"));
    return clip;
}
