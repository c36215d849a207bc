#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct AVCodecContext;

struct AvFrameFree
{
    void operator()(AVFrame *frame) const;
};
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameFree>;

// One colour in the picture's own sample values (8-bit scale; 10-bit pictures get the
// values times 4).
struct YuvColour
{
    int y = 0;
    int u = 128;
    int v = 128;
};

// A picture with its planes allocated by av_frame_get_buffer with that alignment; null
// when FFmpeg refuses.
AvFramePtr makeFrame(int width, int height, AVPixelFormat format, int align = 64);

// Fills a planar YUV picture (8 or 10 bit, any chroma subsampling) with cols x rows flat
// blocks, colours row by row from the top left. Line padding is left untouched.
void fillBlocks(AVFrame *frame, const QVector<YuvColour> &colours, int cols, int rows);

// Sets the samples of one picture column (luma, full height) to value.
void drawColumn(AVFrame *frame, int x, int value);

// The same picture as packed bytes: every plane's visible rows one after another, no
// padding (for 8-bit 4:2:0 of even size the width x height x 3/2 bytes of I420).
QByteArray packedPlanes(const AVFrame *frame);

// Encodes clips at test time the way the encoders send them: the chosen size, rate and
// key-picture interval, no B-pictures, one reference picture, Annex B with the parameter
// sets in band before every key picture, IDR key pictures (also for HEVC).
class StreamGen
{
public:
    struct Options
    {
        QString encoder = QStringLiteral("libx264"); // or "libx265"
        int width = 640;
        int height = 360;
        int fps = 25;
        int keyInterval = 25;
        AVPixelFormat format = AV_PIX_FMT_YUV420P;
        int qp = -1; // a fixed quantiser when 0 or more (large key pictures), else the encoder's rate control
    };
    struct Packet
    {
        QByteArray data;
        bool key = false;
        qint64 pts = 0;
        qint64 dts = 0;
    };

    explicit StreamGen(const Options &options);
    ~StreamGen();
    StreamGen(const StreamGen &) = delete;
    StreamGen &operator=(const StreamGen &) = delete;

    bool isValid() const { return m_context != nullptr; }
    QString error() const { return m_error; }
    AVCodecID codecId() const;
    const Options &options() const { return m_options; }

    // A blank picture of the stream's size and format, for the caller to draw on.
    AvFramePtr newPicture() const;
    // Encodes one picture (its time stamp is set here) and returns what came out.
    QList<Packet> encode(const AVFrame *picture);
    // Ends the stream and returns what was still held.
    QList<Packet> flush();
    // count pictures, each drawn by draw(picture, index), then the end of the stream.
    QList<Packet> encodeClip(int count, const std::function<void(AVFrame *, int)> &draw);

    // The packets as one Annex B byte stream.
    static QByteArray join(const QList<Packet> &packets);
    // NAL unit types in an Annex B buffer, in order (H.264 or HEVC numbering).
    static QList<int> nalTypes(const QByteArray &annexB, AVCodecID codec);

private:
    QList<Packet> drain();

    Options m_options;
    AVCodecContext *m_context = nullptr;
    qint64 m_nextPts = 0;
    QString m_error;
};
