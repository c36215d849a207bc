/*
 * Turns a raw I420 buffer into an RGB32 image one pixel at a time in floating point, scaling
 * samples to 0..1 and results back to bytes.
 */
#include "preview/yuvimage.h"

#include <algorithm>
#include <cmath>

namespace {

int toByte(float value)
{
    return std::clamp(int(std::lround(value * 255.0f)), 0, 255);
}

} // namespace

QImage i420ToImage(const unsigned char *data, int width, int height)
{
    if (!data || width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // Halves round down: a width of 5 gives 2 chroma columns, so column 4 takes chroma column 1.
    const int cw = width / 2;
    const int ch = height / 2;
    const unsigned char *yPlane = data;
    const unsigned char *uPlane = yPlane + qint64(width) * height;
    const unsigned char *vPlane = uPlane + qint64(cw) * ch;
    for (int row = 0; row < height; ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        // Chroma is sampled like a texture clamped at its edge.
        const int crow = std::min(row / 2, std::max(ch - 1, 0));
        for (int col = 0; col < width; ++col) {
            const int ccol = std::min(col / 2, std::max(cw - 1, 0));
            const float y = yPlane[qint64(row) * width + col] / 255.0f;
            float u = 0.0f;
            float v = 0.0f;
            // With no chroma samples u and v stay zero and the pixel is grey.
            if (cw > 0 && ch > 0) {
                u = uPlane[qint64(crow) * cw + ccol] / 255.0f - 0.5f;
                v = vPlane[qint64(crow) * cw + ccol] / 255.0f - 0.5f;
            }
            // Y 128 with V 255 gives red 0.502 + 0.570, above 1, which toByte clamps to 255.
            line[col] = qRgb(toByte(y + 1.13983f * v), toByte(y - 0.39465f * u - 0.58060f * v),
                             toByte(y + 2.03211f * u));
        }
    }
    return image;
}
