// The kind of a picture file, its header and the scans of a JPEG, read from the bytes
// themselves.
#include "base/picturecontent.h"

#include <QVector>

#include <algorithm>

namespace PictureContent {

namespace {

quint32 bigEndian32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

qint32 littleEndian32(const unsigned char *p)
{
    return qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
}

// What libjpeg reads of a stream before and while it decodes: the first frame header and
// the scans.
struct JpegLayout
{
    bool framed = false; // a whole frame header was read
    bool progressive = false;
    int width = 0;
    int height = 0;
    QVector<QPair<int, int>> sampling; // per component: horizontal, vertical
    int scans = 0;
    int firstScanComponents = 0;
};

bool isFrameMarker(int marker)
{
    // SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

JpegLayout jpegLayout(const QByteArray &bytes)
{
    JpegLayout layout;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qint64 n = bytes.size();
    if (n < 2 || p[0] != 0xFF || p[1] != 0xD8)
        return layout;
    qint64 i = 2;
    for (;;) {
        // The next marker: 0xFF, any fill bytes 0xFF, then a byte other than 0. Whatever
        // lies before it (a scan's coded data, or stray bytes libjpeg warns of and skips)
        // is passed over; 0xFF 0x00 is a coded 0xFF.
        int marker = -1;
        while (i < n && marker < 0) {
            if (p[i++] != 0xFF)
                continue;
            while (i < n && p[i] == 0xFF)
                ++i;
            if (i < n && p[i] != 0)
                marker = p[i];
            ++i;
        }
        if (marker < 0 || marker == 0xD9 || marker == 0xD8)
            return layout; // the end, the image's end, or a second start libjpeg refuses
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue; // restart markers and TEM carry no length
        if (i + 2 > n)
            return layout;
        // libjpeg reads a segment by its length; a length below 2 leaves it past the
        // length bytes.
        const int length = (p[i] << 8) | p[i + 1];
        const unsigned char *payload = p + i + 2;
        const qint64 available = std::min<qint64>(length - 2, n - i - 2);
        if (marker == 0xDA) {
            if (++layout.scans == 1 && available >= 1)
                layout.firstScanComponents = payload[0];
        } else if (isFrameMarker(marker) && !layout.framed && available >= 6) {
            // libjpeg takes the first frame header and refuses a second.
            const int components = payload[5];
            if (available >= 6 + 3 * components) {
                layout.framed = true;
                layout.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
                layout.height = (payload[1] << 8) | payload[2];
                layout.width = (payload[3] << 8) | payload[4];
                for (int c = 0; c < components; ++c) {
                    const int factors = payload[6 + 3 * c + 1];
                    layout.sampling.append({std::max(1, factors >> 4), std::max(1, factors & 0x0F)});
                }
            }
        }
        i += length >= 2 ? length : 2;
    }
}

qint64 roundedUp(qint64 value, qint64 step)
{
    return (value + step - 1) / step * step;
}

PictureHeader jpegHeader(const QByteArray &bytes)
{
    const JpegLayout layout = jpegLayout(bytes);
    PictureHeader header;
    if (!layout.framed)
        return header;
    header.size = QSize(layout.width, layout.height);
    const qint64 pixels = qint64(layout.width) * layout.height;
    header.decodedBytes = 4 * pixels;
    const bool everyCoefficientKept = layout.progressive || layout.scans > 1
                                      || (layout.scans == 1 && layout.firstScanComponents < layout.sampling.size());
    if (everyCoefficientKept && !layout.sampling.isEmpty()) {
        int maxH = 1;
        int maxV = 1;
        for (const auto &factors : layout.sampling) {
            maxH = std::max(maxH, factors.first);
            maxV = std::max(maxV, factors.second);
        }
        for (const auto &factors : layout.sampling) {
            const qint64 blocksWide = (qint64(layout.width) * factors.first + 8 * maxH - 1) / (8 * maxH);
            const qint64 blocksHigh = (qint64(layout.height) * factors.second + 8 * maxV - 1) / (8 * maxV);
            header.decodedBytes +=
                roundedUp(blocksWide, factors.first) * roundedUp(blocksHigh, factors.second) * 64 * 2;
        }
    }
    return header;
}

PictureHeader pngHeader(const QByteArray &bytes)
{
    // Signature (8), then IHDR: length 13, type, width, height, bit depth, colour type.
    PictureHeader header;
    if (bytes.size() < 26 || bytes.mid(12, 4) != "IHDR")
        return header;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const quint32 width = bigEndian32(p + 16);
    const quint32 height = bigEndian32(p + 20);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return header;
    header.size = QSize(int(width), int(height));
    header.decodedBytes = qint64(width) * height * (p[24] == 16 ? 8 : 4);
    return header;
}

PictureHeader bmpHeader(const QByteArray &bytes)
{
    // File header (14), then the info header's own length and the two sides: 16 bits each
    // in the oldest header, 32 in every later one, the height negative for a picture
    // stored top down.
    PictureHeader header;
    if (bytes.size() < 26)
        return header;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    qint64 width = 0;
    qint64 height = 0;
    if (littleEndian32(p + 14) == 12) {
        width = qint16(p[18] | (p[19] << 8));
        height = qint16(p[20] | (p[21] << 8));
    } else {
        width = littleEndian32(p + 18);
        height = littleEndian32(p + 22);
    }
    height = height < 0 ? -height : height;
    if (width < 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return header;
    header.size = QSize(int(width), int(height));
    header.decodedBytes = width * height * 4;
    return header;
}

} // namespace

QByteArray formatOf(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArray::fromRawData("\x89PNG\r\n\x1a\n", 8)))
        return QByteArrayLiteral("png");
    if (bytes.startsWith(QByteArray::fromRawData("\xFF\xD8\xFF", 3)))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    return QByteArray();
}

QByteArray pngWithoutText(const QByteArray &bytes)
{
    constexpr int kSignature = 8;
    QByteArray out = bytes.left(kSignature);
    qint64 at = kSignature;
    while (at + 12 <= bytes.size()) {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + at;
        const qint64 length = bigEndian32(p);
        const qint64 whole = 12 + length; // length, type, data, CRC
        if (length > 0x7FFFFFFF || at + whole > bytes.size())
            break; // libpng refuses what follows: it stays as it is
        const QByteArray type = bytes.mid(int(at) + 4, 4);
        if (type != "tEXt" && type != "zTXt" && type != "iTXt")
            out += bytes.mid(int(at), int(whole));
        at += whole;
    }
    return out + bytes.mid(int(at));
}

PictureHeader headerOf(const QByteArray &bytes, const QByteArray &format)
{
    if (format == "png")
        return pngHeader(bytes);
    if (format == "jpeg")
        return jpegHeader(bytes);
    if (format == "bmp")
        return bmpHeader(bytes);
    return PictureHeader();
}

int jpegScanCount(const QByteArray &bytes)
{
    return jpegLayout(bytes).scans;
}

} // namespace PictureContent
