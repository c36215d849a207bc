#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

// Font files the client registers come from a folder a project package can write, and a
// font's own numbers decide how large every glyph is drawn: a head table of 16 units per
// em makes each glyph over a hundred times its pixel size.
namespace FontLimits {
// The smallest pixel size the program draws a text picture at (the captions' smallest).
constexpr int kSmallestPixelSize = 16;
// Larger than any font the set-up links (a CJK collection takes some tens of MiB).
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
// Faces of one collection file.
constexpr int kMaxFaces = 16;
} // namespace FontLimits

// Why the font file bytes may not be registered: no TrueType or OpenType font (or
// collection) whose tables lie inside the bytes, more faces than kMaxFaces, or a face whose
// metrics (head's box and units per em, hhea's and OS/2's ascent, descent and widest
// advance) make one glyph at kSmallestPixelSize larger than screen. Empty when none.
QString fontDataProblem(const QByteArray &data, const QSize &screen);

// The families of the font file at path, registered (QFontDatabase::addApplicationFont)
// once per path after fontDataProblem found nothing against it on the primary screen; the
// check reads the file's table directories and the tables it looks at, not the whole
// file. Empty for a missing file or one that is no plain file (the default family, as
// ever), and, with one log line, for one above kMaxFileBytes, refused, or not read by Qt. Every font file the client
// registers goes through here. GUI thread only.
QStringList checkedFontFamilies(const QString &path);
