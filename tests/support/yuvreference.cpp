#include "yuvreference.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

QImage convert(const uint8_t *const planes[], const int strides[], int width, int height, AVPixelFormat format)
{
    SwsContext *sws = sws_getContext(width, height, format, width, height, AV_PIX_FMT_RGB24,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_BITEXACT, nullptr,
                                     nullptr, nullptr);
    if (!sws)
        return QImage();
    // swscale scales the chroma terms of the table by 224/255 for full-range input (it
    // assumes the table is meant for studio range), so the table is given the inverse.
    const double k = 65536.0 * 255.0 / 224.0;
    const int table[4] = {int(std::lround(1.13983 * k)), int(std::lround(2.03211 * k)),
                          int(std::lround(0.39465 * k)), int(std::lround(0.58060 * k))};
    const int *rgbTable = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(sws, table, 1, rgbTable, 1, 0, 1 << 16, 1 << 16);
    QImage image(width, height, QImage::Format_RGB888);
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, planes, strides, 0, height, dst, dstStride);
    sws_freeContext(sws);
    return image;
}

} // namespace

QImage referenceRgb(const AVFrame *frame)
{
    // The full-range formats as their plain twins: the range is set apart anyway.
    AVPixelFormat format = AVPixelFormat(frame->format);
    if (format == AV_PIX_FMT_YUVJ420P)
        format = AV_PIX_FMT_YUV420P;
    else if (format == AV_PIX_FMT_YUVJ422P)
        format = AV_PIX_FMT_YUV422P;
    else if (format == AV_PIX_FMT_YUVJ444P)
        format = AV_PIX_FMT_YUV444P;
    return convert(frame->data, frame->linesize, frame->width, frame->height, format);
}

QImage referenceRgbI420(const QByteArray &i420, int width, int height)
{
    const auto *y = reinterpret_cast<const uint8_t *>(i420.constData());
    const uint8_t *u = y + width * height;
    const uint8_t *v = u + (width / 2) * (height / 2);
    const uint8_t *planes[4] = {y, u, v, nullptr};
    const int strides[4] = {width, width / 2, width / 2, 0};
    return convert(planes, strides, width, height, AV_PIX_FMT_YUV420P);
}

int colourDistance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QVector<YuvColour> blockPalette()
{
    return {{16, 128, 128},  {235, 128, 128}, {81, 90, 240},   {145, 54, 34},
            {41, 200, 110},  {210, 60, 146},  {170, 166, 16},  {106, 190, 222},
            {128, 128, 128}, {60, 150, 100},  {190, 100, 160}, {100, 180, 60}};
}

QString compareBlockCentres(const QImage &shot, const QImage &reference, int cols, int rows, int tolerance)
{
    if (shot.isNull() || reference.isNull())
        return QStringLiteral("no picture");
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QPoint atShot((2 * c + 1) * shot.width() / (2 * cols), (2 * r + 1) * shot.height() / (2 * rows));
            const QPoint atRef((2 * c + 1) * reference.width() / (2 * cols),
                               (2 * r + 1) * reference.height() / (2 * rows));
            const QColor got = shot.pixelColor(atShot);
            const QColor want = reference.pixelColor(atRef);
            if (colourDistance(got, want) > tolerance)
                return QStringLiteral("block %1,%2: shown %3, reference %4").arg(c).arg(r).arg(got.name(), want.name());
        }
    }
    return QString();
}
