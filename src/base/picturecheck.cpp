// The check of picture files: every picture the client decodes from a file it did not
// write itself goes through here.
#include "base/picturecheck.h"

#include "base/logtext.h"
#include "base/picturecontent.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QHash>
#include <QMutex>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Logging { Always, OncePerFile };

// Whether this refusal of the file is the first one to log: the pictures of buttons and
// canvases are asked for again at every press and redraw.
bool firstRefusal(const QString &path, const QString &reason)
{
    static QMutex mutex;
    static QSet<QString> logged;
    const QFileInfo info(path);
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(info.absoluteFilePath())
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(reason);
    QMutexLocker lock(&mutex);
    if (logged.contains(key))
        return false;
    logged.insert(key);
    return true;
}

enum class FileRead { Read, NoFile, TooLarge };

// A picture file read from its start as far as each check needs: its kind and header
// first, the rest only when those pass, so a large file of another kind or of a header
// past the limits costs a few kilobytes, not its length. Opened without blocking and asked
// what it is after opening, so a device or a pipe put in its place meanwhile is refused,
// never waited on.
class PictureSource
{
public:
    explicit PictureSource(const QString &path) : m_path(path) {}
    ~PictureSource()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PictureSource(const PictureSource &) = delete;
    PictureSource &operator=(const PictureSource &) = delete;

    FileRead open()
    {
        // A picture compiled into the program lies in its own memory, not in a file.
        if (m_path.startsWith(QLatin1String(":/"))) {
            QFile resource(m_path);
            if (!resource.open(QIODevice::ReadOnly))
                return FileRead::NoFile;
            if (resource.size() > PictureLimits::kMaxFileBytes)
                return FileRead::TooLarge;
            m_bytes = resource.readAll();
            m_size = m_bytes.size();
            return FileRead::Read;
        }
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return FileRead::NoFile;
        struct stat st;
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            return FileRead::NoFile;
        if (st.st_size > PictureLimits::kMaxFileBytes)
            return FileRead::TooLarge;
        m_size = st.st_size;
        m_identity = QStringLiteral("%1:%2:%3:%4.%5:%6.%7")
                         .arg(st.st_dev)
                         .arg(st.st_ino)
                         .arg(st.st_size)
                         .arg(st.st_mtim.tv_sec)
                         .arg(st.st_mtim.tv_nsec)
                         .arg(st.st_ctim.tv_sec)
                         .arg(st.st_ctim.tv_nsec);
        return FileRead::Read;
    }

    // The file's first count bytes (all of a shorter file), read only as far as not yet
    // read. A file cut meanwhile is read as far as it goes.
    const QByteArray &upTo(qint64 count)
    {
        count = std::min(count, m_size);
        if (m_fd < 0 || m_bytes.size() >= count || m_atEnd)
            return m_bytes;
        qint64 got = m_bytes.size();
        m_bytes.resize(int(count));
        while (got < count) {
            const ssize_t n = ::read(m_fd, m_bytes.data() + got, size_t(count - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_atEnd = true;
                break;
            }
            got += n;
        }
        m_bytes.resize(int(got));
        return m_bytes;
    }

    qint64 size() const { return m_size; }
    bool wholeRead() const { return m_atEnd || m_bytes.size() >= m_size; }
    // Names this version of the file: its device, inode, length and times of change.
    // Empty for a resource.
    QString identity() const { return m_identity; }

private:
    const QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    bool m_atEnd = false;
    QByteArray m_bytes;
    QString m_identity;
};

// How much of a file is read before its kind and header are judged, and how far a JPEG's
// frame header may lie behind the segments before it (an encoder writes a few of at most
// 64 kB each: EXIF, an ICC profile, XMP).
constexpr qint64 kHeadBytes = 64 * 1024;
constexpr qint64 kMaxHeaderBytes = 4 * 1024 * 1024;

// Refusals that took reading the whole file (too many scans, a decoder's buffers that only
// the scans show, headers that disagree), by the file's identity and its opening bytes:
// a control asks for its picture again at every press and hover, and the file need not
// be read again until it changes.
struct Refusal
{
    QString reason; // empty: unreadable, no line
    bool tooLarge = false;
};

QString refusalKey(const PictureSource &source, const QByteArray &head)
{
    if (source.identity().isEmpty())
        return QString();
    return source.identity() + QLatin1Char('|') + QString::number(qHashBits(head.constData(), size_t(head.size())));
}

QMutex refusalsMutex;
QHash<QString, Refusal> &refusals()
{
    static QHash<QString, Refusal> known;
    return known;
}

bool knownRefusal(const QString &key, Refusal *out)
{
    if (key.isEmpty())
        return false;
    QMutexLocker lock(&refusalsMutex);
    const auto found = refusals().constFind(key);
    if (found == refusals().constEnd())
        return false;
    *out = *found;
    return true;
}

void rememberRefusal(const QString &key, const Refusal &refusal)
{
    if (key.isEmpty())
        return;
    QMutexLocker lock(&refusalsMutex);
    if (refusals().size() >= 1024)
        refusals().clear();
    refusals().insert(key, refusal);
}

QString costReason(const PictureContent::PictureHeader &header)
{
    return QStringLiteral("decoding its %1 x %2 pixels takes %3 bytes, more than %4")
        .arg(header.size.width())
        .arg(header.size.height())
        .arg(header.decodedBytes)
        .arg(PictureLimits::kMaxDecodedBytes);
}

// A reader of the bytes with the one decoder their content names: no other is tried,
// whatever the bytes or a name say.
void useOnly(QImageReader &reader, const QByteArray &format)
{
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
}

} // namespace

// The checks, in the order a refusal is named.
class PictureFileCheck
{
public:
    PictureFileCheck(const QString &path, const QString &refusal, Logging logging)
        : m_path(path), m_refusal(refusal), m_logging(logging)
    {
    }

    CheckedPictureFile run(bool *tooLarge)
    {
        if (tooLarge)
            *tooLarge = false;
        PictureSource source(m_path);
        const FileRead read = source.open();
        if (read == FileRead::NoFile)
            return CheckedPictureFile();
        if (read == FileRead::TooLarge) {
            refuse(QStringLiteral("the file holds more than %1 bytes").arg(PictureLimits::kMaxFileBytes), true, tooLarge);
            return CheckedPictureFile();
        }
        // The kind and the header, from the opening bytes only.
        QByteArray head = source.upTo(kHeadBytes);
        CheckedPictureFile file;
        file.m_format = PictureContent::formatOf(head);
        if (file.m_format.isEmpty()) {
            refuse(QStringLiteral("it holds no PNG, JPEG or BMP picture"), false, nullptr);
            return CheckedPictureFile();
        }
        PictureContent::PictureHeader header = PictureContent::headerOf(head, file.m_format);
        if (!header.size.isValid() && file.m_format == "jpeg" && !source.wholeRead()) {
            head = source.upTo(kMaxHeaderBytes);
            header = PictureContent::headerOf(head, file.m_format);
            if (!header.size.isValid() && !source.wholeRead()) {
                refuse(QStringLiteral("its first %1 bytes hold no JPEG frame header").arg(kMaxHeaderBytes), false,
                       nullptr);
                return CheckedPictureFile();
            }
        }
        if (!header.size.isValid() || header.size.isEmpty())
            return CheckedPictureFile();
        if (!withinLimits(header, tooLarge))
            return CheckedPictureFile();

        // Only now the rest; a refusal that takes it all is remembered for this version
        // of the file.
        const QString key = refusalKey(source, head);
        Refusal known;
        if (knownRefusal(key, &known)) {
            if (!known.reason.isEmpty())
                refuse(known.reason, known.tooLarge, tooLarge);
            return CheckedPictureFile();
        }
        file.m_bytes = source.upTo(source.size());
        const Refusal refusal = checkWhole(&file);
        if (!refusal.reason.isEmpty() || !file.m_size.isValid()) {
            rememberRefusal(key, refusal);
            if (!refusal.reason.isEmpty())
                refuse(refusal.reason, refusal.tooLarge, tooLarge);
            return CheckedPictureFile();
        }
        return file;
    }

private:
    // The picture a header describes is within the limits: its sides, its pixels and the
    // bytes its decoder holds, no more than an ordinary picture of the largest size takes.
    bool withinLimits(const PictureContent::PictureHeader &header, bool *tooLarge)
    {
        const QSize size = header.size;
        if (size.width() > PictureLimits::kMaxSide || size.height() > PictureLimits::kMaxSide
            || qint64(size.width()) * size.height() > PictureLimits::kMaxPixels) {
            refuse(QStringLiteral("its header claims %1 x %2 pixels").arg(size.width()).arg(size.height()), true,
                   tooLarge);
            return false;
        }
        if (header.decodedBytes > PictureLimits::kMaxDecodedBytes) {
            refuse(costReason(header), true, tooLarge);
            return false;
        }
        return true;
    }

    // The checks that take the whole file; sets the file's size when it passes them.
    Refusal checkWhole(CheckedPictureFile *file)
    {
        if (file->m_format == "png")
            file->m_bytes = PictureContent::pngWithoutText(file->m_bytes);
        QBuffer buffer(&file->m_bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        useOnly(reader, file->m_format);
        const QSize size = reader.canRead() ? reader.size() : QSize();
        if (!size.isValid() || size.isEmpty())
            return Refusal();
        const PictureContent::PictureHeader header = PictureContent::headerOf(file->m_bytes, file->m_format);
        if (size != header.size)
            return {QStringLiteral("its headers disagree on its size, %1 x %2 and %3 x %4")
                        .arg(header.size.width())
                        .arg(header.size.height())
                        .arg(size.width())
                        .arg(size.height()),
                    false};
        if (file->m_format == "jpeg") {
            const int scans = PictureContent::jpegScanCount(file->m_bytes);
            if (scans > PictureContent::kMaxJpegScans)
                return {QStringLiteral("its JPEG data holds %1 scans, more than %2")
                            .arg(scans)
                            .arg(PictureContent::kMaxJpegScans),
                        true};
            // Its scans show whether libjpeg keeps every coefficient.
            if (header.decodedBytes > PictureLimits::kMaxDecodedBytes)
                return {costReason(header), true};
        }
        file->m_size = size;
        return Refusal();
    }

    void refuse(const QString &reason, bool costly, bool *tooLarge)
    {
        if (tooLarge && costly)
            *tooLarge = true;
        if (m_logging == Logging::Always || firstRefusal(m_path, reason))
            qWarning().noquote() << QStringLiteral("%1, %2:").arg(m_refusal, reason) << escapedForLog(m_path.toUtf8());
    }

    const QString m_path;
    const QString m_refusal;
    const Logging m_logging;
};

QImage CheckedPictureFile::decode(const std::function<void(QImageReader &)> &prepare) const
{
    if (!isValid())
        return QImage();
    QByteArray bytes = m_bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    useOnly(reader, m_format);
    if (prepare)
        prepare(reader);
    return reader.read();
}

CheckedPictureFile checkedPictureFile(const QString &path, const QString &refusal, bool *tooLarge)
{
    return PictureFileCheck(path, refusal, Logging::Always).run(tooLarge);
}

QSize checkedPictureSize(const QString &path, const QString &refusal, bool *tooLarge)
{
    return checkedPictureFile(path, refusal, tooLarge).size();
}

PictureRead readCheckedPicture(const QString &path, QImage *out)
{
    bool tooLarge = false;
    const QImage picture = checkedPictureFile(path, QStringLiteral("picture refused"), &tooLarge).decode();
    if (tooLarge)
        return PictureRead::TooLarge;
    if (picture.isNull())
        return PictureRead::Unreadable;
    *out = picture;
    return PictureRead::Loaded;
}

QImage checkedPicture(const QString &path)
{
    if (path.isEmpty())
        return QImage();
    return PictureFileCheck(path, QStringLiteral("picture not shown"), Logging::OncePerFile).run(nullptr).decode();
}

QPixmap checkedPixmap(const QString &path)
{
    return QPixmap::fromImage(checkedPicture(path));
}

namespace {

// Where Qt could read the sheet otherwise than the check below, or empty. Qt's scanner
// decodes escapes ("\75rl(", "u\rl(", "\url(") before it looks for url(, so any backslash
// could spell one; and a qproperty- declaration sets any widget property, rich text that
// names a picture or a whole nested sheet included. The shipped sheet holds neither.
QString unreadableBy(const QString &sheet)
{
    int at = sheet.indexOf(QLatin1Char('\\'));
    if (at >= 0)
        return QStringLiteral("a backslash escape at character %1").arg(at);
    at = sheet.indexOf(QLatin1String("qproperty-"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        return QStringLiteral("a qproperty- declaration at character %1").arg(at);
    return QString();
}

// Copies at most limit bytes of from into to (a new file); false, and no copy left, when
// the file is longer (then *tooLong) or cannot be read or written. The length is counted
// as read, so a file that grows meanwhile is cut all the same.
bool copyAtMost(const QString &from, const QString &to, qint64 limit, bool *tooLong)
{
    *tooLong = false;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    if (in.size() > limit) {
        *tooLong = true;
        return false;
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = in.read(chunk.data(), qMin<qint64>(chunk.size(), limit - total + 1));
        if (got == 0)
            break;
        total += qMax<qint64>(got, 0);
        if (got < 0 || total > limit || out.write(chunk.constData(), got) != got) {
            *tooLong = got > 0 && total > limit;
            out.remove();
            return false;
        }
    }
    return out.flush();
}

// The url() a sheet names each distinct picture file by: a checked copy or url(). Each
// file is looked at once however often the sheet names it.
class SheetPictures
{
public:
    explicit SheetPictures(const QString &folder) : m_folder(folder) {}

    QString urlFor(const QString &name)
    {
        const QFileInfo info(name);
        const QString key = info.canonicalFilePath().isEmpty() ? name : info.canonicalFilePath();
        auto known = m_urls.constFind(key);
        if (known != m_urls.constEnd())
            return *known;
        const QString url = copied(name);
        m_urls.insert(key, url);
        return url;
    }

    // One line for the pictures the byte bound left out.
    void logCut() const
    {
        if (m_cut > 0)
            qWarning().noquote()
                << QStringLiteral("style sheet pictures not shown, past the %1 bytes one sheet may copy: %2, the first")
                       .arg(StyleSheetLimits::kMaxPictureBytes)
                       .arg(m_cut)
                << escapedForLog(m_firstCut.toUtf8());
    }

private:
    QString copied(const QString &name)
    {
        const QString none = QStringLiteral("url()");
        // A name the copy could not be quoted with would not name it.
        if (m_folder.isEmpty() || m_folder.contains(QRegularExpression(QStringLiteral("[\"\\\\\\n\\r\\f]"))))
            return none;
        // The original's header is read first, so no lying picture is copied; then the copy
        // is checked, so the bytes Qt decodes are those checked. Only plain files: a device
        // or a pipe would never end.
        const QString refusal = QStringLiteral("style sheet picture not shown");
        QString suffix = QFileInfo(name).suffix();
        if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9]{1,8}$")).match(suffix).hasMatch())
            suffix = QStringLiteral("img");
        const QString copy = QDir(m_folder).filePath(QStringLiteral("sheet_picture_%1.%2").arg(m_count++).arg(suffix));
        QFile::remove(copy);
        if (!QFileInfo(name).isFile() || !checkedPictureSize(name, refusal).isValid())
            return none;
        bool tooLong = false;
        if (!copyAtMost(name, copy, StyleSheetLimits::kMaxPictureBytes - m_bytes, &tooLong)) {
            if (tooLong && m_cut++ == 0)
                m_firstCut = name;
            return none;
        }
        if (!checkedPictureSize(copy, refusal).isValid()) {
            QFile::remove(copy);
            return none;
        }
        m_bytes += QFileInfo(copy).size();
        return QStringLiteral("url(\"%1\")").arg(copy);
    }

    QString m_folder;
    QHash<QString, QString> m_urls;
    int m_count = 0;
    qint64 m_bytes = 0;
    int m_cut = 0;
    QString m_firstCut;
};

} // namespace

QString checkedStyleSheet(const QString &sheet, const QString &copyFolder)
{
    const QString unreadable = unreadableBy(sheet);
    if (!unreadable.isEmpty()) {
        qWarning().noquote() << QStringLiteral("style sheet not applied, it holds %1").arg(unreadable);
        return QString();
    }
    // Every url( in any case, wherever it stands (a string or a comment too): each is
    // rewritten, or the sheet is not applied, so Qt never reads a name this did not check.
    static const QRegularExpression url(QStringLiteral(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)\s"']*))\s*\))re"),
                                        QRegularExpression::CaseInsensitiveOption);
    SheetPictures pictures(copyFolder);
    QString out = QLatin1String("");
    int from = 0;
    for (int at = sheet.indexOf(QLatin1String("url("), 0, Qt::CaseInsensitive); at >= 0;
         at = sheet.indexOf(QLatin1String("url("), from, Qt::CaseInsensitive)) {
        const QRegularExpressionMatch match =
            url.match(sheet, at, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
        if (!match.hasMatch()) {
            qWarning().noquote()
                << QStringLiteral("style sheet not applied, it holds a url( not read here at character %1").arg(at);
            return QString();
        }
        out += sheet.midRef(from, at - from);
        from = match.capturedEnd();
        QString name;
        for (int group = 1; group <= 3 && name.isEmpty(); ++group)
            name = match.captured(group);
        if (name.isEmpty())
            out += QStringLiteral("url()");
        else if (name.startsWith(QLatin1String(":/")))
            out += match.captured(0);
        else
            out += pictures.urlFor(name);
    }
    out += sheet.midRef(from);
    pictures.logCut();
    return out;
}
