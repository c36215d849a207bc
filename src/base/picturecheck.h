#pragma once

#include <QSize>
#include <QString>

class QImage;
class QPixmap;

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

// The picture a page file, a stored record or a replaceable resource names, decoded for
// showing after the same check. Null for an empty name and for a file that is missing,
// unreadable or too large, so the caller draws without it. A refused file is logged once
// (per name, size, time and claim), not again at every press or redraw that asks for it.
QImage checkedPicture(const QString &path);
QPixmap checkedPixmap(const QString &path);

// A style sheet read from a file others can replace names pictures with url(), and Qt
// decodes those whenever it styles a widget, past any check. So each distinct picture file
// is copied once into copyFolder (the client's own), checked there, and the sheet names the
// copy; one missing, unreadable or too large is named url(), so it is drawn without it, and
// so is every picture past the bytes one sheet may copy (one log line). Qt's compiled-in
// resources (":/") stay as named. Qt decodes CSS escapes before it looks for url( and sets
// any widget property a "qproperty-" declaration names (rich text included), so a sheet
// holding a backslash, a qproperty- declaration or a url( this check cannot read is not
// applied at all: the answer is then a null string, with one log line saying why.
QString checkedStyleSheet(const QString &sheet, const QString &copyFolder);

namespace StyleSheetLimits {
// The bytes of picture copies one style sheet may make in all.
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
} // namespace StyleSheetLimits
