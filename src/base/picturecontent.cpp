// The kind of a picture file and the scans of a JPEG, read from the bytes themselves.
#include "base/picturecontent.h"

namespace PictureContent {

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
        const qint64 length = (qint64(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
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

int jpegScanCount(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qint64 n = bytes.size();
    if (n < 2 || p[0] != 0xFF || p[1] != 0xD8)
        return 0;
    qint64 i = 2;
    int scans = 0;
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
            return scans; // the end, the image's end, or a second start libjpeg refuses
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue; // restart markers and TEM carry no length
        if (i + 2 > n)
            return scans;
        if (marker == 0xDA)
            ++scans;
        // libjpeg reads a segment by its length; a length below 2 leaves it past the
        // length bytes.
        const int length = (p[i] << 8) | p[i + 1];
        i += length >= 2 ? length : 2;
    }
}

} // namespace PictureContent
