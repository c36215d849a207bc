#pragma once

#include "refdecode.h"
#include "streamgen.h"

#include <QByteArrayList>
#include <QList>
#include <QString>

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
    // What a client that loses pictures under load still promises of a looped clip: every
    // picture is one of the clip's, decoded whole, and the pictures come in runs, each
    // beginning at a key picture and going on in the clip's order (round the loop). A
    // picture out of order, repeated, or after a gap that does not begin at a key picture
    // is a fault. Returns what is wrong (empty when nothing), and the number of runs
    // after the first (each one follows a loss) in breaks.
    QString runsError(const QByteArrayList &pictures, int *breaks) const
    {
        *breaks = 0;
        int previous = -1;
        for (int i = 0; i < pictures.size(); ++i) {
            const int index = md5s.indexOf(pictures.at(i));
            if (index < 0)
                return QStringLiteral("picture %1 is none of the clip's").arg(i);
            if (previous >= 0 && index == (previous + 1) % md5s.size()) {
                previous = index;
                continue;
            }
            if (!packets.at(index).key)
                return QStringLiteral("picture %1 is clip picture %2 after clip picture %3, not a key picture")
                    .arg(i)
                    .arg(index)
                    .arg(previous);
            if (previous >= 0)
                ++*breaks;
            previous = index;
        }
        return QString();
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
