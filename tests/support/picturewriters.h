#pragma once

// Picture files made by the libraries that write real ones, for what Qt's own writer does
// not write: JPEG restart markers, interlaced PNGs and PNGs of every depth, pictures too
// large to hold in memory while writing, and image data that run on past the rows.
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

// A PNG's colour types, as its header names them.
enum class PngColour { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

// A PNG written by libpng: width x height of colourType at bitDepth, Adam7 interlaced when
// asked; every byte of its rows 0x55 (a palette holds 256 entries). Empty when libpng
// refused.
QByteArray libpngPicture(int width, int height, PngColour colourType, int bitDepth, bool interlaced);

// The PNG with its image data inflated, extraBytes zero bytes put after its rows and all
// deflated again, so the header names the same rows and the stream runs on past them.
// Runs of gigabytes cost a moment: one deflated megabyte of zeros is repeated.
QByteArray pngWithDataPastRows(const QByteArray &png, qint64 extraBytes);

// The PNG with one private ancillary chunk ("prVt") of dataBytes zero bytes after its
// header chunk.
QByteArray pngWithPrivateChunk(const QByteArray &png, qint64 dataBytes);
