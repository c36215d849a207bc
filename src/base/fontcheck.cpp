// The check of font files before they are registered.
#include "base/fontcheck.h"

#include "base/logtext.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QVector>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where no screen is known: the largest caption picture.
const QSize kFallbackScreen(1280, 720);

// The bytes of a font, in memory or in an open file: the check reads only the table
// directories and the few tables it looks at, so a font of tens of megabytes costs a few
// reads, and the file stays where FreeType reads it from.
class FontSource
{
public:
    explicit FontSource(const QByteArray &bytes) : m_bytes(&bytes), m_size(bytes.size()) {}
    FontSource(int fd, qint64 size) : m_fd(fd), m_size(size) {}

    qint64 size() const { return m_size; }
    bool has(qint64 offset, qint64 length) const { return offset >= 0 && length >= 0 && offset + length <= m_size; }
    // The length bytes at offset; empty when they lie outside or cannot be read.
    QByteArray read(qint64 offset, qint64 length) const
    {
        if (!has(offset, length))
            return QByteArray();
        if (m_bytes)
            return m_bytes->mid(int(offset), int(length));
        QByteArray out(int(length), Qt::Uninitialized);
        qint64 got = 0;
        while (got < length) {
            const ssize_t n = ::pread(m_fd, out.data() + got, size_t(length - got), off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return QByteArray();
            got += n;
        }
        return out;
    }

private:
    const QByteArray *m_bytes = nullptr;
    int m_fd = -1;
    qint64 m_size = 0;
};

quint16 u16(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}
qint16 s16(const QByteArray &bytes, int at)
{
    return qFromBigEndian<qint16>(bytes.constData() + at);
}
quint32 u32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The first minLength bytes of the face's table tag; empty when the table is absent,
// shorter, or lies outside the bytes.
QByteArray table(const FontSource &font, qint64 face, const char *tag, int minLength)
{
    const QByteArray directory = font.read(face, 12);
    if (directory.size() < 12)
        return QByteArray();
    const int count = u16(directory, 4);
    const QByteArray records = font.read(face + 12, qint64(count) * 16);
    if (records.size() != count * 16)
        return QByteArray();
    const quint32 wanted = qFromBigEndian<quint32>(tag);
    for (int i = 0; i < count; ++i) {
        if (u32(records, i * 16) != wanted)
            continue;
        const qint64 at = u32(records, i * 16 + 8);
        const qint64 length = u32(records, i * 16 + 12);
        if (length < minLength || !font.has(at, length))
            return QByteArray();
        return font.read(at, minLength);
    }
    return QByteArray();
}

bool isFaceTag(quint32 tag)
{
    return tag == 0x00010000u || tag == qFromBigEndian<quint32>("true") || tag == qFromBigEndian<quint32>("OTTO");
}

// Empty when the face's largest glyph, as its tables give it, fits the screen at the
// smallest size.
QString faceProblem(const FontSource &font, qint64 face, const QSize &screen)
{
    const QByteArray head = table(font, face, "head", 54);
    if (head.isEmpty())
        return QStringLiteral("no readable head table");
    const QByteArray hhea = table(font, face, "hhea", 36);
    if (hhea.isEmpty())
        return QStringLiteral("no readable hhea table");
    const int unitsPerEm = u16(head, 18);
    if (unitsPerEm == 0)
        return QStringLiteral("0 units per em");
    qint64 width = qint64(s16(head, 40)) - s16(head, 36);
    qint64 height = qint64(s16(head, 42)) - s16(head, 38);
    width = std::max<qint64>(width, u16(hhea, 10));
    height = std::max<qint64>(height, qint64(s16(hhea, 4)) - s16(hhea, 6));
    const QByteArray os2 = table(font, face, "OS/2", 78);
    if (!os2.isEmpty()) {
        height = std::max<qint64>(height, qint64(s16(os2, 68)) - s16(os2, 70));
        height = std::max<qint64>(height, qint64(u16(os2, 74)) + u16(os2, 76));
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

QString sourceProblem(const FontSource &font, const QSize &screen)
{
    const QByteArray start = font.read(0, 12);
    if (start.size() < 12)
        return QStringLiteral("no font file");
    QVector<qint64> faces;
    const quint32 tag = u32(start, 0);
    if (tag == qFromBigEndian<quint32>("ttcf")) {
        const quint32 count = u32(start, 8);
        if (count == 0 || count > quint32(FontLimits::kMaxFaces))
            return QStringLiteral("a collection of %1 faces").arg(count);
        const QByteArray offsets = font.read(12, qint64(count) * 4);
        if (offsets.size() != int(count) * 4)
            return QStringLiteral("a collection whose faces lie outside the file");
        for (quint32 i = 0; i < count; ++i)
            faces << u32(offsets, int(i) * 4);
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

// The problem of the font file at path, read through one descriptor; *missing is set when
// there is no plain file to read.
QString fileProblem(const QString &path, const QSize &screen, bool *missing)
{
    // Without blocking, and asked what it is once open: a pipe or a device is no font.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        *missing = true;
        return QString();
    }
    *missing = false;
    QString problem;
    if (st.st_size > FontLimits::kMaxFileBytes)
        problem = QStringLiteral("above %1 bytes").arg(FontLimits::kMaxFileBytes);
    else
        problem = sourceProblem(FontSource(fd, st.st_size), screen);
    ::close(fd);
    return problem;
}

} // namespace

QString fontDataProblem(const QByteArray &data, const QSize &screen)
{
    return sourceProblem(FontSource(data), screen);
}

QStringList checkedFontFamilies(const QString &path)
{
    // Registering a file again at every rendering would add the same font over and over.
    static QHash<QString, QStringList> families;
    const auto known = families.constFind(path);
    if (known != families.constEnd())
        return *known;

    QStringList result;
    const QScreen *screen = QGuiApplication::primaryScreen();
    bool missing = false;
    QString problem = fileProblem(path, screen ? screen->size() : kFallbackScreen, &missing);
    if (!missing && problem.isEmpty()) {
        // Registered by name, so FreeType reads the file as it needs it and the program
        // holds no copy. The package receiver writes on this same thread: no package
        // changes the file between the check and this line.
        const int id = QFontDatabase::addApplicationFont(path);
        result = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (result.isEmpty())
            problem = QStringLiteral("Qt reads no font family from it");
    }
    if (!problem.isEmpty())
        qWarning().noquote() << QStringLiteral("font file %1 not registered: %2")
                                    .arg(escapedForLog(path.toUtf8(), 256), problem);
    families.insert(path, result);
    return result;
}
