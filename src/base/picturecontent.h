#pragma once

#include <QByteArray>
#include <QSize>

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

// The PNG without its text chunks (tEXt, zTXt, iTXt), which the client never shows: libpng
// inflates each compressed one up to 8 MB and Qt copies them all into the picture's text,
// so a small file of many would cost gigabytes. Other chunks stay as they are.
QByteArray pngWithoutText(const QByteArray &bytes);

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
struct PictureHeader
{
    QSize size;
    qint64 decodedBytes = 0;
};
PictureHeader headerOf(const QByteArray &bytes, const QByteArray &format);

// The scans (SOS segments) of a JPEG stream up to its end, found as libjpeg finds its
// markers: segments are stepped over by their lengths, restart markers (RST0-RST7) carry
// no length, 0xFF 0x00 in coded data is a data byte, fill bytes 0xFF are passed over, and
// bytes between segments are passed over as libjpeg passes over them.
int jpegScanCount(const QByteArray &bytes);

} // namespace PictureContent
