/*
 * Draws one source as a tile: a video view with a title bar and a selection overlay, all placed by
 * hand in resizeEvent(). Starting and stopping register and release the view with the client
 * manager under the source's address, id, type, stream type and server flag, so these must not
 * change while a preview runs. For a drag, the current picture is copied into one buffer shared by
 * all tiles.
 */
#include "sources/previewitemwidget.h"

#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "preview/videoviewfactory.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>

#include <cstring>

static_assert(PreviewItemWidget::kDragBlockBytes == VideoFrameStore::kDragBlockBytes,
              "the tile's drag block and the view's copy limit must agree");

PreviewItemWidget::PreviewItemWidget(QString text, QWidget *parent)
    : QWidget(parent)
{
    Q_UNUSED(text);
    m_titleWidget = new QWidget(this);
    m_titleWidget->setObjectName(QStringLiteral("titleWidget"));
    m_titleWidget->setFixedHeight(30);
    auto *titleLayout = new QHBoxLayout(m_titleWidget);
    titleLayout->setObjectName(QStringLiteral("horizontalLayout"));
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    m_titleLabel = new QLabel(m_titleWidget);
    m_titleLabel->setObjectName(QStringLiteral("wintitle"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // Equal expanding spacers on both sides keep the label centred at its own width.
    titleLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    titleLayout->addWidget(m_titleLabel);
    titleLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_titleWidget->hide();

    m_view = VideoViewFactory::create(this);
    // A starting size only; resizeEvent() stretches the view over the whole tile.
    m_view->widget()->resize(160, 90);
    m_view->setYuvSize(256, 144);

    m_noSignalLabel = new QLabel(QStringLiteral("No signal"), this);
    m_noSignalLabel->setAlignment(Qt::AlignCenter);
    m_noSignalLabel->hide();

    // Created last, so it lies above its sibling widgets; mouse events pass through it to what is
    // below.
    m_selectLabel = new QLabel(this);
    m_selectLabel->setObjectName(QStringLiteral("WinSelectLabel"));
    m_selectLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selectLabel->setMouseTracking(true);
    m_selectLabel->hide();

    m_registry = VideoClientManager::instance();
    // Connected by name because the signal is not part of QWidget, the type used here. A wrong
    // name or signature shows up only at run time.
    connect(m_view->widget(), SIGNAL(nosignal(bool)), this, SLOT(showNosignal(bool)));
}

// Deleting a tile ends its stream, which the strip relies on when it removes tiles. The view's
// widget still exists here, as Qt deletes child widgets after this body.
PreviewItemWidget::~PreviewItemWidget()
{
    qDebug("~PreviewItemWidget::stop :%s  \n", m_source.ip);
    disconnect(m_view->widget(), SIGNAL(nosignal(bool)), this, SLOT(showNosignal(bool)));
    stopPreview();
}

void PreviewItemWidget::setTitle(QString title)
{
    m_title = title;
    m_titleLabel->setText(title);
}

void PreviewItemWidget::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    m_selectLabel->setVisible(selected);
}

void PreviewItemWidget::startPreview()
{
    if (!m_previewEnabled)
        return;
    // An empty id means the tile has no source; it then only shows the waiting picture.
    if (m_source.id[0] != '\0')
        m_registry->startVideo(m_view, QString::fromLatin1(m_source.ip), QString::fromLatin1(m_source.id),
                               m_source.type, QString::fromUtf8(m_source.sub_media_url), m_streamType,
                               m_source.b_server != 0);
    m_view->showWaiting();
}

// Passes the same identifying values as startPreview(). The enabled flag must also be as it was at
// the start, or this returns without releasing the view.
void PreviewItemWidget::stopPreview()
{
    if (!m_previewEnabled)
        return;
    m_registry->stopVideo(m_view, QString::fromLatin1(m_source.ip), QString::fromLatin1(m_source.id), m_source.type,
                          m_streamType, m_source.b_server != 0);
}

char *PreviewItemWidget::dragBlock()
{
    // Kept for the whole process: every drag payload points into it.
    static char *const block = [] {
        char *bytes = new char[kDragBlockBytes];
        std::memset(bytes, 0, kDragBlockBytes);
        return bytes;
    }();
    // Allocated and zeroed on the first call and never freed, so a payload pointer stays valid
    // even after its tile is gone.
    return block;
}

// The next grab, from any tile, overwrites the picture, so a receiver must use or copy it before
// then and must not free it.
char *PreviewItemWidget::grabDragPicture(int *length)
{
    char *block = dragBlock();
    m_view->getYuvData(block, length, kDragBlockBytes);
    return block;
}

void PreviewItemWidget::onShowVideo()
{
    m_view->widget()->show();
}

void PreviewItemWidget::fillImage(QString, QImage) {}

void PreviewItemWidget::showNosignal(bool) {}

void PreviewItemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 255, 248, 80));
}

void PreviewItemWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_view->widget()->setGeometry(0, 0, w, h);
    m_selectLabel->setGeometry(0, 0, w, h);
    // The title takes the bottom 30 pixels, matching its fixed height: in a tile 120 high it
    // starts at 90.
    m_titleWidget->setGeometry(0, h - 30, w, 30);
    m_noSignalLabel->setGeometry(0, 30, w, h);
}
