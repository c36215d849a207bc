#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>

class QImage;
class QImageReader;
class QPixmap;

// The largest picture the client decodes from a file: 16384 pixels a side and 64 Mpx.
// A few hundred bytes of header can claim a picture of gigabytes, so a file's size is
// read from its header first and a larger picture is refused before anything is decoded.
namespace PictureLimits {
constexpr int kMaxSide = 16384;
constexpr qint64 kMaxPixels = 64 * 1024 * 1024;
// A true picture of the largest size takes at most 4 bytes a pixel in its file (a 32-bit
// BMP) and some header, so a larger file is no picture the client reads. A file is bound
// tighter by its own header: what its rows take and some metadata
// (PictureContent::fileBytesFor).
constexpr qint64 kMaxFileBytes = 4 * kMaxPixels + 1024 * 1024;
// What the decoder may hold for one picture: what an ordinary picture of the largest size
// takes, 4 bytes a pixel. A 16-bit PNG takes 8 and a progressive JPEG its coefficients
// besides, so of those a smaller picture reaches the bound.
constexpr qint64 kMaxDecodedBytes = 4 * kMaxPixels;
} // namespace PictureLimits

// A picture file read once into memory and checked by its content: a PNG, JPEG or BMP by
// its opening bytes, whatever its name, of a size and a decoding cost within the limits as
// that decoder reads them, no longer than its pixels can need, and a JPEG of no more scans
// than a real encoder writes; a PNG keeps only the chunks its picture needs, and image
// data that inflate past the rows its header names are refused. Its kind, header and
// length are judged on its opening bytes, before the rest is read. Decoding uses the bytes checked, with that decoder only, so a file replaced on disk
// meanwhile changes nothing.
class CheckedPictureFile
{
public:
    bool isValid() const { return m_size.isValid(); }
    QSize size() const { return m_size; }
    QByteArray format() const { return m_format; }
    QByteArray bytes() const { return m_bytes; }
    // Decodes the checked bytes; prepare may set a clip, a scaled size or a quality on the
    // reader first. Null when invalid, and when the decoder fails: a failure is remembered
    // for this version of the file like a refusal (one line), so no decode of it is tried
    // again, here or through any other check of the file, until the file changes.
    QImage decode(const std::function<void(QImageReader &)> &prepare = nullptr) const;

private:
    friend class PictureFileCheck;
    QByteArray m_bytes;
    QByteArray m_format;
    QSize m_size;
    // What a failed decode is remembered and logged by.
    QString m_versionKey;
    QString m_path;
    QString m_refusal;
};

// How many decodes of checked bytes the process has started, failed ones too; tests ask.
int pictureDecodesStarted();

// Reads and checks a picture file. Invalid when the file is missing or no plain file, when
// its header gives no size, or when it is refused: a file above kMaxFileBytes or above what
// its header's pixels can need, any kind but PNG, JPEG and BMP, a size or a decoder's bytes
// past the limits, a JPEG of too many scans, a PNG whose image data inflate past its rows,
// headers that disagree. A refusal gives one log line, opening with refusal, that names
// why and the file; *tooLarge (when given) is set when decoding would cost too much (the
// file's, the picture's, the decoder's bytes or the scans' number). A refusal that took
// reading the whole file is remembered until the file changes, so asking again reads
// only its opening bytes.
CheckedPictureFile checkedPictureFile(const QString &path, const QString &refusal, bool *tooLarge = nullptr);

// A picture file's size after the checks of checkedPictureFile, without decoding it.
QSize checkedPictureSize(const QString &path, const QString &refusal, bool *tooLarge = nullptr);

enum class PictureRead { Loaded, Unreadable, TooLarge };

// Reads a picture an operator chose into *out, checked first; *out is left as it was
// unless the answer is Loaded. A picture whose size its header does not give, or of a
// kind the client does not read, counts as unreadable.
PictureRead readCheckedPicture(const QString &path, QImage *out);

// The picture a page file, a stored record or a replaceable resource names, decoded for
// showing after the same check. Null for an empty name and for a file that is missing,
// unreadable or refused, so the caller draws without it. A refused file is logged once
// (per name, size, time and reason), not again at every press or redraw that asks for it.
QImage checkedPicture(const QString &path);
QPixmap checkedPixmap(const QString &path);

// The picture at path for showing: checked as checkedPicture checks it; once its header has
// passed, and before the rest of the file is read, shownAt is given the picture's own size
// and answers the size to show it at (an empty size leaves it undecoded, with no line). It
// is decoded at no more than that size on either side where its decoder can (a JPEG in its
// coefficients, a PNG row by row), so a large picture shown small never lies whole in
// memory, and scaled the rest of the way, its aspect as shownAt chose. *decodeTried (when
// given) tells whether a decode was started.
QImage checkedPicture(const QString &path, const std::function<QSize(const QSize &own)> &shownAt,
                      bool *decodeTried = nullptr);

// Names this version of the file at path: its canonical path, device, inode, length and
// times of change; a compiled-in resource by its name. Empty when there is no such file.
QString pictureFileIdentity(const QString &path);

// The one line a refused picture gives: "<refusal>, <reason>: <path>".
void logPictureRefusal(const QString &refusal, const QString &reason, const QString &path);

// A style sheet read from a file others can replace names pictures with url(), and Qt
// decodes those whenever it styles a widget, once for every widget a rule styles, past any
// check. So each distinct picture file is checked once, and one of no more pixels than the
// screen (screen: its size in device pixels) is decoded and written anew, as an 8-bit PNG
// without any text, into copyFolder (the client's own); the sheet names the copy. One
// missing, unreadable or refused (a line each) is named url(), so it is drawn without it,
// and so is every picture past the bytes one sheet may copy (one log line). Qt's
// compiled-in resources (":/") stay as named. Qt decodes CSS escapes before it looks for
// url( and sets any widget property a "qproperty-" declaration names (rich text included),
// and it gives every widget a rule styles the sizes the rule names, so a sheet holding a
// backslash, a qproperty- declaration, a url( this check cannot read, or sizes larger
// than the screen is not applied at all: the answer is then a null string, with one log
// line saying why. Sizes are read as Qt reads them (a number, a percentage, a quoted
// number, "inf", with px, em or ex; points for fonts), each bounded by the screen side it
// runs along, and so is what one widget adds up along each side: its content size, and
// padding, border and margin of both edges, the largest any rule of the sheet gives, since
// every rule that styles a widget adds to the others.
QString checkedStyleSheet(const QString &sheet, const QString &copyFolder, const QSize &screen);

namespace StyleSheetLimits {
// The bytes of picture copies one style sheet may make in all.
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
} // namespace StyleSheetLimits
