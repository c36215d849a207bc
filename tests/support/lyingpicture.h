#pragma once

// Picture files that lie about what they are or cost, and true ones to set beside them,
// for the tests of the picture checks. Every true picture is one flat colour.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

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

// The colour of every true picture made here.
inline QColor pictureColour()
{
    return QColor(30, 90, 128);
}

// A picture of size in pictureColour(), written by Qt as format ("png", "bmp", "jpeg"; a
// progressive JPEG when asked).
inline QByteArray encodedPicture(const QSize &size, const QByteArray &format, bool progressive = false)
{
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(pictureColour());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(picture) ? bytes : QByteArray();
}

// The CRC of a PNG chunk (type and data).
inline quint32 crc32Of(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose IHDR claims width x height, its CRC made right so a decoder takes it;
// it holds the pixel data of 16 x 16 only.
inline QByteArray pngClaiming(int width, int height)
{
    QByteArray bytes = encodedPicture(QSize(16, 16), "png");
    // signature (8), length (4), "IHDR" at 12, width at 16, height at 20, CRC at 29.
    if (bytes.size() < 33)
        return bytes;
    const auto put = [&bytes](int at, quint32 value) {
        char word[4];
        qToBigEndian<quint32>(value, word);
        bytes.replace(at, 4, word, 4);
    };
    put(16, quint32(width));
    put(20, quint32(height));
    put(29, crc32Of(bytes.mid(12, 17)));
    return bytes;
}

// A true 16 x 16 PNG carrying count text chunks of type (zTXt, iTXt compressed, or tEXt),
// each textBytes long once inflated: libpng inflates each compressed one (up to 8 MB) and
// Qt copies every text into the picture's text.
inline QByteArray pngWithTexts(int count, int textBytes, const QByteArray &type = "zTXt")
{
    const QByteArray png = encodedPicture(QSize(16, 16), "png");
    const QByteArray text(textBytes, 'A');
    const QByteArray deflated = qCompress(text, 9).mid(4); // a zlib stream
    QByteArray chunks;
    for (int i = 0; i < count; ++i) {
        const QByteArray keyword = "key" + QByteArray::number(i);
        QByteArray data;
        if (type == "tEXt")
            data = keyword + QByteArray(1, '\0') + text;
        else if (type == "iTXt") // keyword, compressed, deflate, no language, no translation
            data = keyword + QByteArray("\0\1\0\0\0", 5) + deflated;
        else
            data = keyword + QByteArray(2, '\0') + deflated;
        const QByteArray body = type + data;
        QByteArray chunk(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), chunk.data());
        chunk += body;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(crc32Of(body), crc.data());
        chunks += chunk + crc;
    }
    return png.left(33) + chunks + png.mid(33); // after the signature and IHDR
}

// An icon file whose one directory entry says 256 x 256 and holds the PNG bytes: Qt's icon
// reader answers the directory's size and decodes the PNG, whatever size it has.
inline QByteArray icoHolding(const QByteArray &png)
{
    QByteArray ico(22, '\0');
    char *p = ico.data();
    qToLittleEndian<quint16>(1, p + 2); // type: icon
    qToLittleEndian<quint16>(1, p + 4); // one image
    // width 0 and height 0 mean 256; colours, reserved 0
    qToLittleEndian<quint16>(1, p + 10); // planes
    qToLittleEndian<quint16>(32, p + 12); // bits per pixel
    qToLittleEndian<quint32>(quint32(png.size()), p + 14);
    qToLittleEndian<quint32>(22, p + 18);
    return ico + png;
}

// The progressive JPEG with its last scan (with the Huffman tables written just before it)
// repeated until the stream holds scans scans: each repeat refines nothing, yet the decoder
// passes over the whole picture for each. Empty when the bytes hold no such stream.
inline QByteArray jpegScansRepeated(const QByteArray &bytes, int scans)
{
    const auto at = [&](int i) { return i < bytes.size() ? int(quint8(bytes.at(i))) : -1; };
    int count = 0;
    int tables = -1; // where the Huffman tables before the current segment begin
    int groupStart = -1;
    int groupEnd = -1;
    int i = 2;
    while (at(i) == 0xFF && at(i + 1) != 0xD9 && at(i + 3) >= 0) {
        const int marker = at(i + 1);
        int next = i + 2 + ((at(i + 2) << 8) | at(i + 3));
        if (marker == 0xDA) {
            // Its coded data runs to the next marker that is no restart.
            while (at(next) >= 0 && !(at(next) == 0xFF && at(next + 1) != 0 && (at(next + 1) & 0xF8) != 0xD0))
                ++next;
            ++count;
            groupStart = tables >= 0 ? tables : i;
            groupEnd = next;
        }
        tables = marker == 0xC4 ? (tables >= 0 ? tables : i) : -1;
        i = next;
    }
    if (at(i + 1) != 0xD9 || groupStart < 0 || scans < count)
        return QByteArray();
    return bytes.left(groupEnd) + bytes.mid(groupStart, groupEnd - groupStart).repeated(scans - count) + bytes.mid(groupEnd);
}

// A progressive JPEG of one flat colour in scans scans (see jpegScansRepeated).
inline QByteArray jpegWithScans(const QSize &size, int scans)
{
    return jpegScansRepeated(encodedPicture(size, "jpeg", true), scans);
}

// The JPEG with the sizes of its frame header (any SOFn) patched to width x height: the
// decoder allocates for the sizes claimed, whatever data follows. Empty when it has none.
inline QByteArray jpegFramed(QByteArray bytes, int width, int height)
{
    for (int i = 2; i + 9 <= bytes.size() && quint8(bytes.at(i)) == 0xFF;) {
        const int marker = quint8(bytes.at(i + 1));
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            bytes[i + 5] = char(height >> 8);
            bytes[i + 6] = char(height & 0xFF);
            bytes[i + 7] = char(width >> 8);
            bytes[i + 8] = char(width & 0xFF);
            return bytes;
        }
        i += 2 + ((quint8(bytes.at(i + 2)) << 8) | quint8(bytes.at(i + 3)));
    }
    return QByteArray();
}

// A GIF of 1 x 1 pixel: a kind the client does not read.
inline QByteArray smallGif()
{
    return QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
}
