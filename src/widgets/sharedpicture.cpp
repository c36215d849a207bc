// The shared decodes of the pictures the pages show, and their budget.
#include "widgets/sharedpicture.h"

#include "base/logtext.h"
#include "base/picturecheck.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTimer>
#include <QWeakPointer>
#include <QWidget>
#include <QtDebug>

struct SharedPicture::Entry
{
    QString key;
    QPixmap pixmap;
    qint64 bytes = 0;
    qint64 decodedPixels = 0;
};

namespace {

// What every holder holds, and those left out since the last line about them.
struct Store
{
    QHash<QString, QWeakPointer<const SharedPicture::Entry>> entries;
    qint64 heldBytes = 0;
    qint64 heldPixels = 0;
    int decodes = 0;
    int leftOut = 0;
    QString firstLeftOut;
};

// Never destroyed: holders may go after static objects do.
Store &store()
{
    static Store *const held = new Store;
    return *held;
}

void release(const SharedPicture::Entry *entry)
{
    Store &s = store();
    s.heldBytes -= entry->bytes;
    s.heldPixels -= entry->decodedPixels;
    const auto found = s.entries.constFind(entry->key);
    if (found != s.entries.constEnd() && found->isNull())
        s.entries.erase(found);
    delete entry;
}

// One line for the pictures left out in one turn of the event loop (a page set being
// built leaves them out together).
void noteLeftOut(const QString &path)
{
    Store &s = store();
    if (s.leftOut++ > 0)
        return;
    s.firstLeftOut = path;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        Store &later = store();
        qWarning().noquote() << QStringLiteral("pictures not shown, past the %1 bytes and %2 decoded pixels the "
                                               "pictures shown at once may take: %3, the first")
                                    .arg(PictureBudget::maxHeldBytes())
                                    .arg(PictureBudget::maxDecodedPixels())
                                    .arg(later.leftOut)
                             << escapedForLog(later.firstLeftOut.toUtf8());
        later.leftOut = 0;
        later.firstLeftOut.clear();
    });
}

} // namespace

namespace PictureBudget {

qint64 maxHeldBytes()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->size() * screen->devicePixelRatio() : QSize(1920, 1080);
    return qint64(kScreens) * pixels.width() * pixels.height() * 4;
}

qint64 maxDecodedPixels()
{
    return 2 * PictureLimits::kMaxPixels;
}

qint64 heldBytes()
{
    return store().heldBytes;
}

qint64 heldDecodedPixels()
{
    return store().heldPixels;
}

int decodes()
{
    return store().decodes;
}

} // namespace PictureBudget

SharedPicture SharedPicture::of(const QString &path, const QSize &size, Qt::AspectRatioMode mode)
{
    if (path.isEmpty() || size.isEmpty())
        return SharedPicture();
    const QString identity = pictureFileIdentity(path);
    if (identity.isEmpty())
        return SharedPicture();
    const QString key =
        QStringLiteral("%1|%2x%3|%4").arg(identity).arg(size.width()).arg(size.height()).arg(int(mode));
    Store &s = store();
    if (QSharedPointer<const Entry> held = s.entries.value(key).toStrongRef())
        return SharedPicture(held);

    qint64 bytes = 0;
    qint64 decodedPixels = 0;
    bool leftOut = false;
    bool charged = false;
    bool decoded = false;
    QImage picture = checkedPicture(path, [&](const QSize &own) {
        const QSize shown = mode == Qt::IgnoreAspectRatio ? size : own.scaled(size, mode).expandedTo(QSize(1, 1));
        bytes = qint64(shown.width()) * shown.height() * 4;
        decodedPixels = qint64(own.width()) * own.height();
        leftOut = s.heldBytes + bytes > PictureBudget::maxHeldBytes()
                  || s.heldPixels + decodedPixels > PictureBudget::maxDecodedPixels();
        if (leftOut)
            return QSize();
        // Charged before the decode starts: what it costs is spent whether it succeeds or not.
        s.heldBytes += bytes;
        s.heldPixels += decodedPixels;
        charged = true;
        return shown;
    }, &decoded);
    if (leftOut)
        noteLeftOut(path);
    if (!charged)
        return SharedPicture();
    if (!decoded) {
        // Refused after its header (the whole file's checks): nothing was decoded.
        s.heldBytes -= bytes;
        s.heldPixels -= decodedPixels;
        return SharedPicture();
    }
    ++s.decodes;
    if (picture.isNull()) {
        // A failed decode holds no picture, but its decoder's work stays charged while
        // controls name it, as a shown picture's does, so a page set of damaged files
        // costs no more than one of true ones.
        s.heldBytes -= bytes;
        bytes = 0;
    }
    auto *entry = new Entry{key, picture.isNull() ? QPixmap() : QPixmap::fromImage(std::move(picture)), bytes,
                            decodedPixels};
    const QSharedPointer<const Entry> shared(entry, release);
    s.entries.insert(key, shared);
    return SharedPicture(shared);
}

bool SharedPicture::isNull() const
{
    return !m_entry || m_entry->pixmap.isNull();
}

const QPixmap &SharedPicture::pixmap() const
{
    static const QPixmap none;
    return m_entry ? m_entry->pixmap : none;
}

void PictureLook::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_asked = false;
    m_picture = SharedPicture();
}

const QPixmap &PictureLook::at(const QSize &size, Qt::AspectRatioMode mode)
{
    if (!m_asked || size != m_size || mode != m_mode) {
        // Let go of the old size first, so its bytes count for nothing while the new one
        // is decoded.
        m_picture = SharedPicture();
        m_picture = SharedPicture::of(m_path, size, mode);
        m_size = size;
        m_mode = mode;
        m_asked = true;
    }
    return m_picture.pixmap();
}

void PictureHolder::prepareAll(QWidget *widget)
{
    QList<QWidget *> widgets = widget->findChildren<QWidget *>();
    widgets.prepend(widget);
    // Only those given their size: a layout sizes the others when they are first shown,
    // and they ask at their first paint.
    for (QWidget *each : qAsConst(widgets))
        if (auto *holder = dynamic_cast<PictureHolder *>(each))
            if (each->testAttribute(Qt::WA_Resized))
                holder->preparePictures();
}
