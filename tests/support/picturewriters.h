#pragma once

// Picture files made by the libraries that write real ones, for what Qt's own writer does
// not write: JPEG restart markers, and pictures too large to hold in memory while writing.
#include <QByteArray>
#include <QImage>

// How libjpeg codes the picture: one interleaved scan, its progressive script (10 scans for
// colour), or one sequential scan per component.
enum class JpegCoding { Baseline, Progressive, ScanPerComponent };

// The picture coded by libjpeg (the library Qt's reader decodes with), with a restart marker
// after every restartInterval MCUs (0: none). Empty when libjpeg failed.
QByteArray libjpegPicture(const QImage &picture, JpegCoding coding, int restartInterval = 0, int quality = 90);

// A picture whose colours change from pixel to pixel, so coded data holds stuffed 0xFF
// bytes and restart intervals hold real data.
QImage noisePicture(const QSize &size);

// An RGBA PNG of width x height at bitDepth (8 or 16) bits a channel, every pixel zero,
// its rows deflated by zlib as they are made, so no picture is held while writing.
QByteArray zeroPng(int width, int height, int bitDepth);
