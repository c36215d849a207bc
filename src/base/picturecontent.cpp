// The kind of a picture file, its header and the scans of a JPEG, read from the bytes
// themselves.
#include "base/picturecontent.h"

#include <QVector>
#include <QtEndian>

#include <algorithm>

#include <zlib.h>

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

// The samples of every component, in whole blocks of the component's sampling, as libjpeg
// allocates them.
qint64 jpegSamples(const JpegLayout &layout)
{
    int maxH = 1;
    int maxV = 1;
    for (const auto &factors : layout.sampling) {
        maxH = std::max(maxH, factors.first);
        maxV = std::max(maxV, factors.second);
    }
    qint64 samples = 0;
    for (const auto &factors : layout.sampling) {
        const qint64 wide = (qint64(layout.width) * factors.first + 8 * maxH - 1) / (8 * maxH);
        const qint64 high = (qint64(layout.height) * factors.second + 8 * maxV - 1) / (8 * maxV);
        samples += roundedUp(wide, factors.first) * roundedUp(high, factors.second) * 64;
    }
    return samples;
}

PictureHeader jpegHeader(const QByteArray &bytes)
{
    const JpegLayout layout = jpegLayout(bytes);
    PictureHeader header;
    if (!layout.framed)
        return header;
    header.size = QSize(layout.width, layout.height);
    header.decodedBytes = 4 * qint64(layout.width) * layout.height;
    const qint64 samples = jpegSamples(layout);
    const bool everyCoefficientKept = layout.progressive || layout.scans > 1
                                      || (layout.scans == 1 && layout.firstScanComponents < layout.sampling.size());
    if (everyCoefficientKept)
        header.decodedBytes += samples * 2; // a coefficient of 2 bytes for every sample
    header.rowBytes = samples * kMaxJpegBytesPerSample;
    return header;
}

// The bytes a PNG's rows take inflated: a filter byte and the row's pixels at bitsPerPixel,
// for every row of every pass (Adam7: seven passes, one skipped where it holds no pixel).
qint64 pngRowBytes(qint64 width, qint64 height, int bitsPerPixel, bool interlaced)
{
    const auto rows = [&](qint64 w, qint64 h) { return w > 0 && h > 0 ? h * (1 + (w * bitsPerPixel + 7) / 8) : 0; };
    if (!interlaced)
        return rows(width, height);
    // Each pass: its first column and row, and its steps.
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto &pass : passes)
        total += rows((width - pass[0] + pass[2] - 1) / pass[2], (height - pass[1] + pass[3] - 1) / pass[3]);
    return total;
}

PictureHeader pngHeader(const QByteArray &bytes)
{
    // Signature (8), then IHDR: length 13, type, width, height, bit depth, colour type,
    // compression, filter, interlace.
    PictureHeader header;
    if (bytes.size() < 29 || bytes.mid(12, 4) != "IHDR")
        return header;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const quint32 width = bigEndian32(p + 16);
    const quint32 height = bigEndian32(p + 20);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return header;
    header.size = QSize(int(width), int(height));
    const int depth = p[24];
    header.decodedBytes = qint64(width) * height * (depth == 16 ? 8 : 4);
    // Channels by colour type: grey, -, RGB, palette, grey and alpha, -, RGBA.
    static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int colourType = p[25];
    if (colourType <= 6 && channels[colourType] > 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16))
        header.rowBytes = pngRowBytes(width, height, channels[colourType] * depth, p[28] == 1);
    return header;
}

PictureHeader bmpHeader(const QByteArray &bytes)
{
    // File header (14), then the info header's own length and the two sides: 16 bits each
    // in the oldest header, 32 in every later one, the height negative for a picture
    // stored top down; then planes and bits a pixel, and in every later header the coding.
    PictureHeader header;
    if (bytes.size() < 26)
        return header;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    int coding = 0;
    if (littleEndian32(p + 14) == 12) {
        width = qint16(p[18] | (p[19] << 8));
        height = qint16(p[20] | (p[21] << 8));
        bits = p[24] | (p[25] << 8);
    } else {
        width = littleEndian32(p + 18);
        height = littleEndian32(p + 22);
        if (bytes.size() >= 34) {
            bits = p[28] | (p[29] << 8);
            coding = littleEndian32(p + 30);
        }
    }
    height = height < 0 ? -height : height;
    if (width < 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return header;
    header.size = QSize(int(width), int(height));
    header.decodedBytes = width * height * 4;
    // Rows padded to 4 bytes; run-length coded ones take at most two bytes a pixel (runs
    // of one) and an end of line each.
    const qint64 stored = (width * std::max(1, std::min(bits, 32)) + 31) / 32 * 4;
    const bool runLength = coding == 1 || coding == 2;
    header.rowBytes = height * (runLength ? std::max(stored, 2 * width + 2) : stored) + 2;
    return header;
}

quint32 crcOf(const char *data, qint64 length)
{
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data), uInt(length)));
}

// A PNG chunk of type holding data, its CRC made.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crcOf(chunk.constData() + 4, chunk.size() - 4), crc.data());
    return chunk + crc;
}

// How far a PNG's compressed image data go: inflated without keeping the output, never
// past one byte more than the rows take.
class ImageDataStream
{
public:
    explicit ImageDataStream(qint64 rowBytes) : m_rowBytes(rowBytes)
    {
        m_open = inflateInit(&m_stream) == Z_OK;
    }
    ~ImageDataStream()
    {
        if (m_open)
            inflateEnd(&m_stream);
    }
    ImageDataStream(const ImageDataStream &) = delete;
    ImageDataStream &operator=(const ImageDataStream &) = delete;

    // Feeds one chunk's data; answers how many of its bytes the stream took (all of them
    // unless it ended in them).
    qint64 feed(const char *data, qint64 length)
    {
        if (!m_open || m_ended || m_broken || m_pastRows)
            return 0;
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_stream.avail_in = uInt(length);
        unsigned char out[64 * 1024];
        while (m_stream.avail_in > 0) {
            // Never more out than one byte past the rows.
            const qint64 room = std::min<qint64>(qint64(sizeof out), m_rowBytes + 1 - m_inflated);
            m_stream.next_out = out;
            m_stream.avail_out = uInt(room);
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            m_inflated += room - m_stream.avail_out;
            if (m_inflated > m_rowBytes) {
                m_pastRows = true;
                break;
            }
            if (result == Z_STREAM_END) {
                m_ended = true;
                break;
            }
            if (result != Z_OK) {
                // Damaged: the decoder stops where this does.
                m_broken = true;
                break;
            }
        }
        return length - m_stream.avail_in;
    }

    bool ended() const { return m_ended; }
    bool pastRows() const { return m_pastRows; }
    bool taking() const { return m_open && !m_ended && !m_broken && !m_pastRows; }

private:
    z_stream m_stream{};
    const qint64 m_rowBytes;
    qint64 m_inflated = 0;
    bool m_open = false;
    bool m_ended = false;
    bool m_broken = false;
    bool m_pastRows = false;
};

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

QByteArray pngForDecoder(const QByteArray &bytes, qint64 rowBytes, QString *refusal)
{
    constexpr int kSignature = 8;
    static const QByteArray kept[] = {"IHDR", "PLTE", "tRNS", "gAMA", "cHRM", "sRGB",
                                      "iCCP", "sBIT", "pHYs", "oFFs", "IEND"};
    ImageDataStream stream(rowBytes);
    QByteArray out = bytes.left(kSignature);
    qint64 at = kSignature;
    while (at + 12 <= bytes.size()) {
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + at;
        const qint64 length = bigEndian32(p);
        const qint64 whole = 12 + length; // length, type, data, CRC
        if (length > 0x7FFFFFFF || at + whole > bytes.size())
            break; // libpng refuses what follows: it stays as it is
        const QByteArray type = bytes.mid(int(at) + 4, 4);
        if (type == "IDAT") {
            // Image data the stream still takes: whole, or cut where the stream ends.
            if (stream.taking()) {
                const qint64 taken = stream.feed(bytes.constData() + at + 8, length);
                if (stream.pastRows()) {
                    if (refusal)
                        *refusal = QStringLiteral("its image data inflate past the %1 bytes its rows take").arg(rowBytes);
                    return QByteArray();
                }
                out += taken == length ? bytes.mid(int(at), int(whole)) : pngChunk(type, bytes.mid(int(at) + 8, int(taken)));
            } else if (!stream.ended()) {
                out += bytes.mid(int(at), int(whole)); // after damage, as it is
            }
        } else if (std::find(std::begin(kept), std::end(kept), type) != std::end(kept)) {
            out += bytes.mid(int(at), int(whole));
        }
        at += whole;
        if (type == "IEND")
            return out;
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

qint64 fileBytesFor(const PictureHeader &header)
{
    return header.rowBytes + header.rowBytes / 8 + 64 * 1024 + kMaxMetadataBytes;
}

} // namespace PictureContent
