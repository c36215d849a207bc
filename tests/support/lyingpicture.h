#pragma once

// A picture file whose header lies about its size, for the tests of the size checks.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// A small JPEG whose frame header (SOF0) claims width x height: the bytes of a 16 x 16
// picture with the two sizes patched. Empty when the encoder wrote no SOF0.
inline QByteArray jpegClaiming(int width, int height)
{
    QImage picture(16, 16, QImage::Format_RGB888);
    picture.fill(QColor(30, 90, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPG", 50))
        return QByteArray();
    // FF C0, length (2), precision (1), height (2), width (2).
    const int sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0 || sof + 9 > bytes.size())
        return QByteArray();
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}
