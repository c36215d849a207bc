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
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <atomic>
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

// A version of a file: its device, inode, length and times of change.
QString identityOf(const struct stat &st)
{
    return QStringLiteral("%1:%2:%3:%4.%5:%6.%7")
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec)
        .arg(st.st_ctim.tv_sec)
        .arg(st.st_ctim.tv_nsec);
}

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
        m_identity = identityOf(st);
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
    using ShownAt = std::function<QSize(const QSize &)>;

    PictureFileCheck(const QString &path, const QString &refusal, Logging logging, ShownAt shownAt = nullptr)
        : m_path(path), m_refusal(refusal), m_logging(logging), m_shownAt(std::move(shownAt))
    {
    }

    // The size shownAt chose, once run() passed the header (invalid without shownAt).
    QSize shownSize() const { return m_shownSize; }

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
        // A file longer than its pixels can need holds something else, which a decoder
        // would read (a PNG's chunks are read whole, each checked) at every use.
        const qint64 needed = std::min(PictureContent::fileBytesFor(header), PictureLimits::kMaxFileBytes);
        if (source.size() > needed) {
            refuse(QStringLiteral("the file holds %1 bytes, more than the %2 its %3 x %4 pixels can need")
                       .arg(source.size())
                       .arg(needed)
                       .arg(header.size.width())
                       .arg(header.size.height()),
                   true, tooLarge);
            return CheckedPictureFile();
        }

        // Only now the rest; a refusal that takes it all is remembered for this version
        // of the file.
        const QString key = refusalKey(source, head);
        Refusal known;
        if (knownRefusal(key, &known)) {
            if (!known.reason.isEmpty())
                refuse(known.reason, known.tooLarge, tooLarge);
            return CheckedPictureFile();
        }
        if (m_shownAt) {
            m_shownSize = m_shownAt(header.size);
            if (m_shownSize.isEmpty())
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
        file.m_versionKey = key;
        file.m_path = m_path;
        file.m_refusal = m_refusal;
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
        if (file->m_format == "png") {
            QString pastRows;
            file->m_bytes = PictureContent::pngForDecoder(
                file->m_bytes, PictureContent::headerOf(file->m_bytes, file->m_format).rowBytes, &pastRows);
            if (!pastRows.isEmpty())
                return {pastRows, true};
        }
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
            logPictureRefusal(m_refusal, reason, m_path);
    }

    const QString m_path;
    const QString m_refusal;
    const Logging m_logging;
    const ShownAt m_shownAt;
    QSize m_shownSize;
};

namespace {
std::atomic<int> decodesStarted{0};
} // namespace

int pictureDecodesStarted()
{
    return decodesStarted.load();
}

QImage CheckedPictureFile::decode(const std::function<void(QImageReader &)> &prepare) const
{
    if (!isValid())
        return QImage();
    // A decode of this version failed before (a damaged stream passes every check and
    // fails only at its end, after all the work).
    Refusal failed;
    if (knownRefusal(m_versionKey, &failed))
        return QImage();
    ++decodesStarted;
    QByteArray bytes = m_bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    useOnly(reader, m_format);
    if (prepare)
        prepare(reader);
    QImage picture = reader.read();
    if (picture.isNull() && !m_versionKey.isEmpty()) {
        const QString reason = QStringLiteral("its picture data could not be decoded (%1)").arg(reader.errorString());
        rememberRefusal(m_versionKey, {reason, false});
        if (firstRefusal(m_path, reason))
            logPictureRefusal(m_refusal, reason, m_path);
    }
    return picture;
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

QImage checkedPicture(const QString &path, const std::function<QSize(const QSize &own)> &shownAt,
                      bool *decodeTried)
{
    if (decodeTried)
        *decodeTried = false;
    if (path.isEmpty())
        return QImage();
    PictureFileCheck check(path, QStringLiteral("picture not shown"), Logging::OncePerFile, shownAt);
    const CheckedPictureFile file = check.run(nullptr);
    const QSize shown = check.shownSize();
    if (!file.isValid() || shown.isEmpty())
        return QImage();
    if (decodeTried)
        *decodeTried = true;
    // Never decoded larger than shown; never enlarged by the decoder.
    const QSize decoded = shown.boundedTo(file.size());
    QImage picture = file.decode([&](QImageReader &reader) {
        if (decoded != file.size())
            reader.setScaledSize(decoded);
    });
    if (picture.isNull() || picture.size() == shown)
        return picture;
    return picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString pictureFileIdentity(const QString &path)
{
    if (path.startsWith(QLatin1String(":/")))
        return QFile::exists(path) ? path : QString();
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QFileInfo(path).canonicalFilePath() + QLatin1Char('|') + identityOf(st);
}

void logPictureRefusal(const QString &refusal, const QString &reason, const QString &path)
{
    qWarning().noquote() << QStringLiteral("%1, %2:").arg(refusal, reason) << escapedForLog(path.toUtf8());
}
