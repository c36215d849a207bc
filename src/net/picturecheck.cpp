// The size check of picture files, shared by the replay and the picture imports.
#include "net/picturecheck.h"

#include "base/logtext.h"

#include <QImageReader>
#include <QtDebug>

QSize checkedPictureSize(const QString &path, const QString &refusal, bool *tooLarge)
{
    // Cleared before the first return, so a flag the caller left set cannot make an unreadable
    // file look too large.
    if (tooLarge)
        *tooLarge = false;
    QImageReader reader(path);
    if (!reader.canRead())
        return QSize();
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QSize();
    // Both limits count: 16384 x 4096 is exactly 67108864 pixels and passes, while 16384 x 4097
    // keeps within the side limit and is refused for its pixel total.
    if (size.width() > PictureLimits::kMaxSide || size.height() > PictureLimits::kMaxSide
        || qint64(size.width()) * size.height() > PictureLimits::kMaxPixels) {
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

PictureRead readCheckedPicture(const QString &path, QImage *out)
{
    bool tooLarge = false;
    if (!checkedPictureSize(path, QStringLiteral("picture refused"), &tooLarge).isValid())
        return tooLarge ? PictureRead::TooLarge : PictureRead::Unreadable;
    // Decoding goes into a local picture, so a file with a good header but broken data leaves *out
    // as it was.
    QImage picture;
    if (!picture.load(path))
        return PictureRead::Unreadable;
    *out = picture;
    return PictureRead::Loaded;
}
