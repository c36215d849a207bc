/*
 * Writes JPEG and PNG files in memory and rewrites PNGs already made. libjpegPicture and
 * libpngPicture drive the libraries and turn a library error into an empty array by a jump back to
 * their setjmp. zeroPng deflates its rows itself and frames the result with chunk(). The two
 * functions that alter a PNG split it with pngChunks, change the list and hand it to joinedChunks,
 * which uses the same chunk() for new lengths and checksums.
 */
#include "picturewriters.h"

#include <QVector>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace {

// manager must stay the first member: libjpeg hands back a pointer to it alone, and jumpBack casts
// that pointer to the whole struct.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

// libjpeg requires that error_exit does not return, and its default ends the process. The jump
// lands in the setjmp branch of libjpegPicture.
void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->back, 1);
}

void silent(j_common_ptr, int) {}

// Frames data as a PNG chunk: length, type, data, CRC. The length counts the data alone while the
// CRC covers type and data, so an empty IEND has length 0 and a CRC over its four letters.
QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                          crc.data());
    return out + body + crc;
}

} // namespace

QByteArray libjpegPicture(const QImage &source, JpegCoding coding, int restartInterval, int quality)
{
    // Three bytes a pixel in the order R, G, B, which is what input_components and JCS_RGB promise
    // libjpeg below.
    const QImage picture = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    error.manager.emit_message = silent;
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return QByteArray();
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the output itself and sets buffer and length when the compression
    // finishes, so the bytes are copied out before buffer is freed.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(picture.width());
    info.image_height = JDIMENSION(picture.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Declared outside the branch because info.scan_info merely points at it and libjpeg reads it
    // until the compression is finished.
    jpeg_scan_info perComponent[3];
    if (coding == JpegCoding::Progressive) {
        jpeg_simple_progression(&info);
    } else if (coding == JpegCoding::ScanPerComponent) {
        for (int c = 0; c < 3; ++c)
            perComponent[c] = jpeg_scan_info{1, {c, 0, 0, 0}, 0, 63, 0, 0};
        info.scan_info = perComponent;
        info.num_scans = 3;
    }
    // Set after jpeg_set_defaults, which puts the interval back to 0.
    info.restart_interval = unsigned(restartInterval);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray out(reinterpret_cast<const char *>(buffer), int(length));
    std::free(buffer);
    return out;
}

QImage noisePicture(const QSize &size)
{
    QImage noise(size, QImage::Format_RGB888);
    // A fixed formula, so the same size gives the same picture: pixel (1, 0) is (37, 1, 0) and
    // pixel (1, 1) is (128, 8, 13).
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 91) % 256, (x * x + y * 7) % 256, (x * y * 13) % 256));
    return noise;
}

QByteArray zeroPng(int width, int height, int bitDepth)
{
    // The 13 bytes of IHDR: width at 0, height at 4, depth at 8, colour type at 9. The last three
    // stay 0, which means deflate, the standard filters and no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = char(bitDepth);
    header[9] = 6; // RGBA
    // A row: filter byte 0, then four channels of bitDepth bits, all zero.
    const std::vector<unsigned char> row(size_t(1 + qint64(width) * 4 * bitDepth / 8), 0);
    z_stream stream{};
    if (deflateInit(&stream, 6) != Z_OK)
        return QByteArray();
    QByteArray data;
    std::vector<unsigned char> out(1 << 16);
    // A completely filled buffer may mean that deflate holds more output, so it is called again
    // until it leaves room. By then it has also taken in the whole row.
    const auto drain = [&](int flush) {
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            data.append(reinterpret_cast<const char *>(out.data()), int(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    for (int y = 0; y < height; ++y) {
        stream.next_in = const_cast<Bytef *>(row.data());
        stream.avail_in = uInt(row.size());
        drain(Z_NO_FLUSH);
    }
    // Ends the zlib stream with its last block and checksum, so it has to follow the last row.
    drain(Z_FINISH);
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", QByteArray());
}

QByteArray libpngPicture(int width, int height, PngColour colourType, int bitDepth, bool interlaced)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // A null png leaves info null too, so the one check below covers both failures.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return QByteArray();
    }
    // out, palette and row are declared before setjmp so that a jump back from a libpng error does
    // not skip their destructors.
    QByteArray out;
    std::vector<png_color> palette(256, png_color{30, 90, 128});
    std::vector<unsigned char> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return QByteArray();
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), int(length));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, int(colourType),
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The number of entries follows the depth: 1 << 4 = 16 at 4 bits, 256 at 8 bits. The cap keeps
    // the count within the 256 entries that palette holds.
    if (colourType == PngColour::Palette)
        png_set_PLTE(png, info, palette.data(), 1 << std::min(bitDepth, 8));
    png_write_info(png, info);
    // 0x55 is 01010101 in binary, so a palette pixel is index 1 at 2 bits, 5 at 4 bits and 85 at 8
    // bits, each within the palette written above.
    row.assign(png_get_rowbytes(png, info), 0x55);
    // Adam7 takes seven passes. libpng expects the full rows of the whole picture in each of them
    // and picks out the pixels of that pass itself.
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

struct PngChunk
{
    QByteArray type;
    QByteArray data;
};

// Splits a well-formed PNG into types and data. It starts behind the 8-byte signature, and 12 is
// the size of length, type and CRC: IHDR at 8 with 13 bytes puts the next chunk at 33. The CRCs
// are dropped, as joinedChunks computes new ones.
QVector<PngChunk> pngChunks(const QByteArray &png)
{
    QVector<PngChunk> chunks;
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        chunks.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

QByteArray joinedChunks(const QVector<PngChunk> &chunks)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    for (const PngChunk &c : chunks)
        out += chunk(c.type, c.data);
    return out;
}

// Deflates what it is given into one zlib stream, keeping what it wrote.
class Deflater
{
public:
    Deflater() { deflateInit(&m_stream, 6); }
    ~Deflater() { deflateEnd(&m_stream); }
    // The stream's state lives on between calls, so the results joined in call order form one zlib
    // stream. After Z_SYNC_FLUSH the output ends on a byte boundary and other bytes can be put
    // behind it.
    QByteArray take(const QByteArray &in, int flush)
    {
        QByteArray out;
        std::vector<unsigned char> buffer(1 << 16);
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        m_stream.avail_in = uInt(in.size());
        do {
            m_stream.next_out = buffer.data();
            m_stream.avail_out = uInt(buffer.size());
            deflate(&m_stream, flush);
            out.append(reinterpret_cast<const char *>(buffer.data()), int(buffer.size() - m_stream.avail_out));
        } while (m_stream.avail_out == 0 || m_stream.avail_in > 0);
        return out;
    }

private:
    // Zeroed so that deflateInit finds null allocation functions and uses zlib's own.
    z_stream m_stream{};
};

} // namespace

QByteArray pngWithDataPastRows(const QByteArray &png, qint64 extraBytes)
{
    QVector<PngChunk> chunks = pngChunks(png);
    QByteArray compressed;
    // The IDAT chunks of a PNG are pieces of one zlib stream, so they are joined before inflating.
    for (const PngChunk &c : chunks)
        if (c.type == "IDAT")
            compressed += c.data;
    // The rows as the encoder wrote them.
    QByteArray rows;
    {
        z_stream in{};
        inflateInit(&in);
        std::vector<unsigned char> buffer(1 << 16);
        in.next_in = reinterpret_cast<Bytef *>(compressed.data());
        in.avail_in = uInt(compressed.size());
        int result = Z_OK;
        // Z_STREAM_END leaves the loop, and so does an error; rows then holds what was inflated up
        // to there.
        while (result == Z_OK) {
            in.next_out = buffer.data();
            in.avail_out = uInt(buffer.size());
            result = inflate(&in, Z_NO_FLUSH);
            rows.append(reinterpret_cast<const char *>(buffer.data()), int(buffer.size() - in.avail_out));
        }
        inflateEnd(&in);
    }
    Deflater deflater;
    QByteArray data;
    constexpr qint64 kRun = 1 << 20;
    if (extraBytes < 4 * kRun) {
        data = deflater.take(rows + QByteArray(int(extraBytes), '\0'), Z_FINISH);
    } else {
        // After one megabyte of zeros the window holds nothing else, so the next one's
        // coding stands for any megabyte of zeros that follows a zero: it is repeated.
        const QByteArray zeros(int(kRun), '\0');
        data = deflater.take(rows, Z_NO_FLUSH) + deflater.take(zeros, Z_SYNC_FLUSH);
        const QByteArray run = deflater.take(zeros, Z_SYNC_FLUSH);
        // With 5 MiB and 10 bytes, runs is 5: the first megabyte is already in data, run is added
        // four times, and the last 10 bytes follow.
        const qint64 runs = extraBytes / kRun;
        data += run.repeated(int(runs - 1));
        data += deflater.take(QByteArray(int(extraBytes - runs * kRun), '\0'), Z_SYNC_FLUSH);
        // An empty last block, then the checksum of all that inflates.
        uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(rows.constData()), uInt(rows.size()));
        const uLong runSum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(zeros.constData()), uInt(kRun));
        // adler32_combine needs just the two checksums and the length of the second part, so no
        // repeated megabyte is read again.
        for (qint64 i = 0; i < runs; ++i)
            sum = adler32_combine(sum, runSum, kRun);
        const QByteArray rest(int(extraBytes - runs * kRun), '\0');
        sum = adler32_combine(sum, adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(rest.constData()), uInt(rest.size())),
                              rest.size());
        // The stream is ended by hand because Z_FINISH would write the checksum of what deflater
        // was given, without the repeated runs. The Adler-32 goes big-endian into the four bytes
        // after the block.
        QByteArray tail("\x03\x00", 2);
        tail.resize(6);
        qToBigEndian<quint32>(quint32(sum), tail.data() + 2);
        data += tail;
    }
    QVector<PngChunk> out;
    for (const PngChunk &c : chunks) {
        if (c.type == "IDAT")
            continue;
        // The new data goes in right before IEND, in pieces of at most 1 MiB, so the IDAT chunks
        // stay next to each other as PNG demands.
        if (c.type == "IEND")
            for (int at = 0; at < data.size(); at += 1 << 20)
                out.append({"IDAT", data.mid(at, 1 << 20)});
        out.append(c);
    }
    return joinedChunks(out);
}

QByteArray pngWithPrivateChunk(const QByteArray &png, qint64 dataBytes)
{
    QVector<PngChunk> chunks = pngChunks(png);
    // Index 1 is the place behind IHDR, which must come first. The lower-case p marks the chunk as
    // ancillary and the lower-case r as private, so a decoder that does not know it can pass over
    // it.
    chunks.insert(1, {"prVt", QByteArray(int(dataBytes), '\0')});
    return joinedChunks(chunks);
}
