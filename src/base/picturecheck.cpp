// The size check of picture files: every picture the client decodes from a file it did not
// write itself goes through here.
#include "base/picturecheck.h"

#include "base/logtext.h"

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

namespace {

enum class Logging { Always, OncePerFile };

// Whether this refusal of the file is the first one to log: the pictures of buttons and
// canvases are asked for again at every press and redraw.
bool firstRefusal(const QString &path, const QSize &claimed)
{
    static QMutex mutex;
    static QSet<QString> logged;
    const QFileInfo info(path);
    const QString key = QStringLiteral("%1|%2|%3|%4x%5")
                            .arg(info.absoluteFilePath())
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(claimed.width())
                            .arg(claimed.height());
    QMutexLocker lock(&mutex);
    if (logged.contains(key))
        return false;
    logged.insert(key);
    return true;
}

// The header's size when it is within the limits; the reader is left ready to decode.
QSize sizeWithinLimits(QImageReader &reader, const QString &path, const QString &refusal, Logging logging,
                       bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    // A device or a pipe named as a picture would block or never end.
    if (!QFileInfo(path).isFile() || !reader.canRead())
        return QSize();
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QSize();
    if (size.width() > PictureLimits::kMaxSide || size.height() > PictureLimits::kMaxSide
        || qint64(size.width()) * size.height() > PictureLimits::kMaxPixels) {
        if (logging == Logging::Always || firstRefusal(path, size))
            qWarning().noquote() << QStringLiteral("%1, its header claims %2 x %3 pixels:")
                                        .arg(refusal)
                                        .arg(size.width())
                                        .arg(size.height())
                                 << escapedForLog(path.toUtf8());
        if (tooLarge)
            *tooLarge = true;
        return QSize();
    }
    return size;
}

// Decodes the file with the reader that read its header, so the bytes decoded are those
// checked even when the file is replaced meanwhile.
QImage decodeChecked(const QString &path, const QString &refusal, Logging logging, bool *tooLarge)
{
    QImageReader reader(path);
    if (!sizeWithinLimits(reader, path, refusal, logging, tooLarge).isValid())
        return QImage();
    return reader.read();
}

} // namespace

QSize checkedPictureSize(const QString &path, const QString &refusal, bool *tooLarge)
{
    QImageReader reader(path);
    return sizeWithinLimits(reader, path, refusal, Logging::Always, tooLarge);
}

PictureRead readCheckedPicture(const QString &path, QImage *out)
{
    bool tooLarge = false;
    const QImage picture = decodeChecked(path, QStringLiteral("picture refused"), Logging::Always, &tooLarge);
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
    return decodeChecked(path, QStringLiteral("picture not shown"), Logging::OncePerFile, nullptr);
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
