#pragma once

#include <QPixmap>
#include <QSharedPointer>
#include <QSize>
#include <QString>

// The pictures the pages and their views show, decoded from files others can replace. A
// picture is decoded once for every control that shows one file at one size, at that size
// (a large file shown small never lies whole in memory), and kept while a control holds it.
// What all of them hold at once is bounded as a total: their bytes by a few screens' worth,
// and the pixels their decoders passed over by twice the largest picture, so a page set of
// many controls naming many large files costs a bounded start. A picture past either bound
// is left out (its control draws without it), with one line for those left out together.
namespace PictureBudget {
// The screens' worth of pixels, at 4 bytes each, the pictures held at once may take.
constexpr int kScreens = 8;
// The bytes that makes on the primary screen.
qint64 maxHeldBytes();
// The pixels the decoders of the pictures held at once may pass over: twice the largest
// picture the check lets through.
qint64 maxDecodedPixels();
// What the pictures held now take (a decode that failed holds its decoded pixels while
// controls name it), and how many decodes the store has started; tests ask.
qint64 heldBytes();
qint64 heldDecodedPixels();
int decodes();
} // namespace PictureBudget

// One shared decode, or none.
class SharedPicture
{
public:
    SharedPicture() = default;

    // The checked picture file at path shown at size: scaled to fill it (IgnoreAspectRatio)
    // or fitted inside it (KeepAspectRatio), decoded at no more than that. Null when the
    // path or size is empty, the file is missing or refused by the check (one line, once a
    // file), its decode fails (tried once for a version of the file, its cost charged to
    // the budget before it starts), or the picture is past the budget. GUI thread only.
    static SharedPicture of(const QString &path, const QSize &size, Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

    bool isNull() const;
    // The decoded picture; a null pixmap when there is none.
    const QPixmap &pixmap() const;

    struct Entry;

private:
    explicit SharedPicture(QSharedPointer<const Entry> entry) : m_entry(std::move(entry)) {}
    QSharedPointer<const Entry> m_entry;
};

// One picture a control shows: its path, and the shared picture at the size it was last
// asked for, kept (a press, a hover or a repaint asks nothing of the store) until the
// path, the size or the way it fits changes.
class PictureLook
{
public:
    // A new path drops the picture held.
    void setPath(const QString &path);
    const QString &path() const { return m_path; }

    // The picture at size (null when there is none).
    const QPixmap &at(const QSize &size, Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);
    // The picture last asked for.
    const QPixmap &held() const { return m_picture.pixmap(); }

private:
    QString m_path;
    QSize m_size;
    Qt::AspectRatioMode m_mode = Qt::IgnoreAspectRatio;
    bool m_asked = false;
    SharedPicture m_picture;
};

// A control that shows pictures through the store. preparePictures asks for them at the
// size the control has now, so a page decodes its controls' pictures while it is built
// and neither a press, a hover nor a first paint decodes anything later.
class PictureHolder
{
public:
    virtual ~PictureHolder() = default;
    virtual void preparePictures() = 0;

    // Prepares every holder among widget and its descendants that was given its size.
    static void prepareAll(class QWidget *widget);
};
