// The check of font files before they are registered.
#include "base/fontcheck.h"

#include "base/filewhole.h"
#include "base/logtext.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QVector>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>

namespace {

// Where no screen is known: the largest caption picture.
const QSize kFallbackScreen(1280, 720);

class SfntReader
{
public:
    explicit SfntReader(const QByteArray &data) : m_data(data) {}

    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset + length <= m_data.size();
    }
    quint16 u16(qint64 at) const { return qFromBigEndian<quint16>(m_data.constData() + at); }
    qint16 s16(qint64 at) const { return qFromBigEndian<qint16>(m_data.constData() + at); }
    quint32 u32(qint64 at) const { return qFromBigEndian<quint32>(m_data.constData() + at); }

    // The table tag of the face whose offset table starts at face, at least minLength bytes
    // long; false when absent or outside the bytes.
    bool table(qint64 face, const char *tag, qint64 minLength, qint64 *offset) const
    {
        if (!has(face, 12))
            return false;
        const int count = u16(face + 4);
        if (!has(face + 12, qint64(count) * 16))
            return false;
        const quint32 wanted = qFromBigEndian<quint32>(tag);
        for (int i = 0; i < count; ++i) {
            const qint64 record = face + 12 + qint64(i) * 16;
            if (u32(record) != wanted)
                continue;
            const qint64 at = u32(record + 8);
            const qint64 length = u32(record + 12);
            if (length < minLength || !has(at, length))
                return false;
            *offset = at;
            return true;
        }
        return false;
    }

private:
    const QByteArray &m_data;
};

bool isFaceTag(quint32 tag)
{
    return tag == 0x00010000u || tag == qFromBigEndian<quint32>("true") || tag == qFromBigEndian<quint32>("OTTO");
}

// How large the face's largest glyph may be, in pixels at the smallest size; empty
// problem when the tables read.
QString faceProblem(const SfntReader &font, qint64 face, const QSize &screen)
{
    qint64 head = 0;
    qint64 hhea = 0;
    if (!font.table(face, "head", 54, &head))
        return QStringLiteral("no readable head table");
    if (!font.table(face, "hhea", 36, &hhea))
        return QStringLiteral("no readable hhea table");
    const int unitsPerEm = font.u16(head + 18);
    if (unitsPerEm == 0)
        return QStringLiteral("0 units per em");
    qint64 width = qint64(font.s16(head + 40)) - font.s16(head + 36);
    qint64 height = qint64(font.s16(head + 42)) - font.s16(head + 38);
    width = std::max<qint64>(width, font.u16(hhea + 10));
    height = std::max<qint64>(height, qint64(font.s16(hhea + 4)) - font.s16(hhea + 6));
    qint64 os2 = 0;
    if (font.table(face, "OS/2", 78, &os2)) {
        height = std::max<qint64>(height, qint64(font.s16(os2 + 68)) - font.s16(os2 + 70));
        height = std::max<qint64>(height, qint64(font.u16(os2 + 74)) + font.u16(os2 + 76));
    }
    const qint64 widthPx = width * FontLimits::kSmallestPixelSize / unitsPerEm;
    const qint64 heightPx = height * FontLimits::kSmallestPixelSize / unitsPerEm;
    if (widthPx > screen.width() || heightPx > screen.height())
        return QStringLiteral("a glyph at %1 px takes up to %2 x %3 px (%4 units per em), more than the screen's %5 x %6")
            .arg(FontLimits::kSmallestPixelSize)
            .arg(widthPx)
            .arg(heightPx)
            .arg(unitsPerEm)
            .arg(screen.width())
            .arg(screen.height());
    return QString();
}

} // namespace

QString fontDataProblem(const QByteArray &data, const QSize &screen)
{
    const SfntReader font(data);
    if (!font.has(0, 12))
        return QStringLiteral("no font file");
    QVector<qint64> faces;
    const quint32 tag = font.u32(0);
    if (tag == qFromBigEndian<quint32>("ttcf")) {
        const quint32 count = font.u32(8);
        if (count == 0 || count > quint32(FontLimits::kMaxFaces))
            return QStringLiteral("a collection of %1 faces").arg(count);
        if (!font.has(12, qint64(count) * 4))
            return QStringLiteral("a collection whose faces lie outside the file");
        for (quint32 i = 0; i < count; ++i)
            faces << font.u32(12 + qint64(i) * 4);
    } else if (isFaceTag(tag)) {
        faces << 0;
    } else {
        return QStringLiteral("no TrueType or OpenType font");
    }
    for (int i = 0; i < faces.size(); ++i) {
        const QString problem = faceProblem(font, faces.at(i), screen);
        if (!problem.isEmpty())
            return faces.size() > 1 ? QStringLiteral("face %1: %2").arg(i).arg(problem) : problem;
    }
    return QString();
}

QStringList checkedFontFamilies(const QString &path)
{
    // Registering a file again at every rendering would add the same font over and over.
    static QHash<QString, QStringList> families;
    const auto known = families.constFind(path);
    if (known != families.constEnd())
        return *known;

    QStringList result;
    QByteArray data;
    QString problem;
    switch (readWhole(path, FontLimits::kMaxFileBytes, &data)) {
    case FileRead::NoFile:
        break; // the default family, as ever; the set-up may have linked no such font
    case FileRead::TooLarge:
        problem = QStringLiteral("above %1 bytes").arg(FontLimits::kMaxFileBytes);
        break;
    case FileRead::Read: {
        const QScreen *screen = QGuiApplication::primaryScreen();
        problem = fontDataProblem(data, screen ? screen->size() : kFallbackScreen);
        if (problem.isEmpty()) {
            const int id = QFontDatabase::addApplicationFontFromData(data);
            result = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
            if (result.isEmpty())
                problem = QStringLiteral("Qt reads no font family from it");
        }
        break;
    }
    }
    if (!problem.isEmpty())
        qWarning().noquote() << QStringLiteral("font file %1 not registered: %2")
                                    .arg(escapedForLog(path.toUtf8(), 256), problem);
    families.insert(path, result);
    return result;
}
