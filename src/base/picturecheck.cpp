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
#include <QMutex>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QtDebug>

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

// The whole file, read once. Opened without blocking and asked what it is after opening,
// so a device or a pipe put in its place meanwhile is refused, never waited on.
FileRead readWhole(const QString &path, QByteArray *out)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileRead::NoFile;
    struct stat st;
    FileRead result = FileRead::Read;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        result = FileRead::NoFile;
    else if (st.st_size > PictureLimits::kMaxFileBytes)
        result = FileRead::TooLarge;
    if (result == FileRead::Read) {
        out->resize(int(st.st_size));
        qint64 got = 0;
        while (got < out->size()) {
            const ssize_t n = ::read(fd, out->data() + got, size_t(out->size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        out->resize(int(got)); // a file cut meanwhile is read as far as it goes
    }
    ::close(fd);
    return result;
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
        CheckedPictureFile file;
        if (tooLarge)
            *tooLarge = false;
        const FileRead read = readWhole(m_path, &file.m_bytes);
        if (read == FileRead::NoFile)
            return CheckedPictureFile();
        if (read == FileRead::TooLarge) {
            refuse(QStringLiteral("the file holds more than %1 bytes").arg(PictureLimits::kMaxFileBytes), tooLarge);
            return CheckedPictureFile();
        }
        file.m_format = PictureContent::formatOf(file.m_bytes);
        if (file.m_format.isEmpty()) {
            refuse(QStringLiteral("it holds no PNG, JPEG or BMP picture"), nullptr);
            return CheckedPictureFile();
        }
        if (file.m_format == "png")
            file.m_bytes = PictureContent::pngWithoutText(file.m_bytes);
        QBuffer buffer(&file.m_bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        useOnly(reader, file.m_format);
        const QSize size = reader.canRead() ? reader.size() : QSize();
        if (!size.isValid() || size.isEmpty())
            return CheckedPictureFile();
        if (size.width() > PictureLimits::kMaxSide || size.height() > PictureLimits::kMaxSide
            || qint64(size.width()) * size.height() > PictureLimits::kMaxPixels) {
            refuse(QStringLiteral("its header claims %1 x %2 pixels").arg(size.width()).arg(size.height()), tooLarge);
            return CheckedPictureFile();
        }
        if (file.m_format == "jpeg") {
            const int scans = PictureContent::jpegScanCount(file.m_bytes);
            if (scans > PictureContent::kMaxJpegScans) {
                refuse(QStringLiteral("its JPEG data holds %1 scans, more than %2")
                           .arg(scans)
                           .arg(PictureContent::kMaxJpegScans),
                       tooLarge);
                return CheckedPictureFile();
            }
        }
        file.m_size = size;
        return file;
    }

private:
    void refuse(const QString &reason, bool *tooLarge)
    {
        if (tooLarge)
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

QString checkedStyleSheet(const QString &sheet, const QString &copyFolder)
{
    static const QRegularExpression url(QStringLiteral(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)\s]*))\s*\))re"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    int copied = 0;
    int from = 0;
    auto matches = url.globalMatch(sheet);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += sheet.midRef(from, match.capturedStart() - from);
        from = match.capturedEnd();
        QString name;
        for (int group = 1; group <= 3 && name.isEmpty(); ++group)
            name = match.captured(group);
        if (name.isEmpty() || name.startsWith(QLatin1String(":/")) || name.startsWith(QLatin1String("qrc:"))) {
            out += match.captured(0);
            continue;
        }
        // The original's header is read first, so no lying picture is copied; then the copy
        // is checked, so the bytes Qt decodes are those checked. Only plain files: a device
        // or a pipe would never end.
        const QString refusal = QStringLiteral("style sheet picture not shown");
        QString suffix = QFileInfo(name).suffix();
        if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9]{1,8}$")).match(suffix).hasMatch())
            suffix = QStringLiteral("img");
        const QString copy = QDir(copyFolder).filePath(QStringLiteral("sheet_picture_%1.%2").arg(copied++).arg(suffix));
        QFile::remove(copy);
        if (QFileInfo(name).isFile() && checkedPictureSize(name, refusal).isValid() && QFile::copy(name, copy)
            && checkedPictureSize(copy, refusal).isValid()) {
            out += QStringLiteral("url(\"%1\")").arg(copy);
        } else {
            QFile::remove(copy);
            out += QStringLiteral("url()");
        }
    }
    out += sheet.midRef(from);
    return out;
}
