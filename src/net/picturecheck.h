#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The largest picture the client decodes from a file: 16384 pixels a side and 64 Mpx.
// A few hundred bytes of header can claim a picture of gigabytes, so a file's size is
// read from its header first and a larger picture is refused before anything is decoded.
namespace PictureLimits {
constexpr int kMaxSide = 16384;
constexpr qint64 kMaxPixels = 64 * 1024 * 1024;
} // namespace PictureLimits

// A picture file's size as its header tells it, without decoding it. Invalid when the
// file is no picture Qt can read, when its header gives no size, or when the size passes
// the limits: then *tooLarge (when given) is set and one log line, opening with refusal,
// names the claimed size and the file.
QSize checkedPictureSize(const QString &path, const QString &refusal, bool *tooLarge = nullptr);

enum class PictureRead { Loaded, Unreadable, TooLarge };

// Reads a picture an operator chose into *out, its header's size checked first; *out is
// left as it was unless the answer is Loaded. A picture whose size its header does not
// give counts as unreadable: nothing would bound what decoding it costs.
PictureRead readCheckedPicture(const QString &path, QImage *out);
