#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// What a picture file is, read from its bytes as the decoder will read them, never from
// its name: a reader left to choose picks its decoder from the content whatever the name.
namespace PictureContent {

// A real encoder writes a few scans per picture: libjpeg's progressive script 10 for
// colour and at most 18 (four components), a sequential JPEG one per component. Every scan
// costs the decoder a pass over the whole picture, whatever few bytes it holds.
constexpr int kMaxJpegScans = 100;

// The decoder the bytes open with: "png", "jpeg" or "bmp", the formats the client reads,
// whose header's size is the size decoded. Empty for any other kind (an icon whose
// directory names one size and holds another picture, GIF, XPM, ...).
QByteArray formatOf(const QByteArray &bytes);

// What a file of a picture may hold besides its rows: the chunks or segments an encoder
// writes beside the pixels (a colour profile, EXIF, XMP, a thumbnail).
constexpr qint64 kMaxMetadataBytes = 4 * 1024 * 1024;

// The most coded data a JPEG's scans can hold for one sample of one component: a real
// encoder writes about a byte at its highest quality, the Huffman codes of a block cannot
// pass three and a half, stuffed bytes included.
constexpr qint64 kMaxJpegBytesPerSample = 4;

// What the header at the start of the bytes says the decoder will hold: the picture's size
// and the bytes decoding it takes. Size invalid when the bytes hold no such header (yet).
//  - PNG (IHDR, the first chunk): Qt decodes a 16-bit picture into 8 bytes a pixel (every
//    colour type but plain grey, and grey too when a later chunk gives transparency), any
//    other into at most 4.
//  - JPEG (the frame header): 4 bytes a pixel out, and for a progressive picture, or one
//    coded in more than one scan, libjpeg keeps every coefficient of the whole picture
//    besides: 2 bytes for each of 64 per block of each component, blocks rounded up to
//    the component's sampling as libjpeg allocates them.
//  - BMP: 4 bytes a pixel.
//
// rowBytes is what the rows take in the file's own terms: a PNG's rows once inflated (a
// filter byte each, in every interlace pass, at the header's depth and colour type), a
// BMP's stored rows (run-length coding at its worst), a JPEG's coded data at most. 0 when
// the header names no picture its decoder reads.
struct PictureHeader
{
    QSize size;
    qint64 decodedBytes = 0;
    qint64 rowBytes = 0;
};
PictureHeader headerOf(const QByteArray &bytes, const QByteArray &format);

// The scans (SOS segments) of a JPEG stream up to its end, found as libjpeg finds its
// markers: segments are stepped over by their lengths, restart markers (RST0-RST7) carry
// no length, 0xFF 0x00 in coded data is a data byte, fill bytes 0xFF are passed over, and
// bytes between segments are passed over as libjpeg passes over them.
int jpegScanCount(const QByteArray &bytes);

// The most bytes a file of this picture can need: its rows as stored, an eighth more and
// 64 KiB for what carries them (a deflate stream's block headers, a PNG's chunk headers of
// image data cut into pieces), and kMaxMetadataBytes besides.
qint64 fileBytesFor(const PictureHeader &header);

// The PNG as its decoder is to read it: the chunks libpng and Qt take from it for the
// picture (header, palette, transparency, colour and gamma, pixel size and offset), its
// image data up to the end of the compressed stream, and the end chunk; texts, private and
// other chunks are left out. Empty, with *refusal saying why, when the image data inflate
// past rowBytes, the bytes header's rows take: libpng would inflate the rest, however long,
// after the last row.
QByteArray pngForDecoder(const QByteArray &bytes, qint64 rowBytes, QString *refusal);

} // namespace PictureContent
