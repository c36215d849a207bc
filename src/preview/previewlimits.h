#pragma once

#include <QtGlobal>

// Bounds on what a stream may make the client allocate.
namespace PreviewLimits {

// Largest decoded picture, in pixels (width x height), shown when the setting is missing,
// not a number or not above 0: 4096 x 2304.
constexpr qint64 kDefaultMaxPixels = 4096LL * 2304;

// The largest picture a decoder opens for and a view takes: "/preview/max_pixels" of
// ./Resources/assets/etc/conf.ini, read once. Any thread.
qint64 maxPixels();
// Tests set their own; 0 returns to the setting.
void setMaxPixels(qint64 pixels);

} // namespace PreviewLimits
