#pragma once

#include <QImage>

// One I420 picture (Y plane, then U, then V of (width/2) x (height/2) each) as an RGB
// image, converted with the view's own rule: Y taken as full range and the BT.601
// coefficients R = Y + 1.13983 v, G = Y - 0.39465 u - 0.58060 v, B = Y + 2.03211 u,
// with u and v the chroma values less one half. Both views show the same colours.
QImage i420ToImage(const unsigned char *data, int width, int height);
