#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <QString>
#include <QVector>

#include "streamgen.h"

// The colours a view must show for a picture, made by libswscale: YUV to RGB24 with
// full-range input and the inverse table set to the view's coefficients (1.13983,
// 2.03211, 0.39465, 0.58060). Null when swscale refuses the picture.
QImage referenceRgb(const AVFrame *frame);
// The same for packed I420 bytes (Y, then U, then V of (width/2) x (height/2)).
QImage referenceRgbI420(const QByteArray &i420, int width, int height);

// Largest difference of the three channels.
int colourDistance(QColor a, QColor b);

// Twelve colours for 4 x 3 block pictures, none of them clipped by the view's rule.
QVector<YuvColour> blockPalette();

// Compares the centre of every block of a cols x rows block picture in shot against
// the same place in reference (the two may differ in size). Empty when every channel is
// within tolerance, otherwise what differs.
QString compareBlockCentres(const QImage &shot, const QImage &reference, int cols, int rows, int tolerance = 3);
