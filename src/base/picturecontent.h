#pragma once

#include <QByteArray>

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

// The scans (SOS segments) of a JPEG stream up to its end, found as libjpeg finds its
// markers: segments are stepped over by their lengths, 0xFF 0x00 in coded data is a data
// byte, and bytes between segments are passed over as libjpeg passes over them.
int jpegScanCount(const QByteArray &bytes);

} // namespace PictureContent
