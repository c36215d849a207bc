/*
 * Shows the scenes of one wall or matrix as a strip of thumbnails with names, a page at a time
 * between two arrow buttons. A load or a page turn posts a read to the database thread; its answer
 * comes back to the strip, passes takeAnswer, and then either rebuilds the items or refills the
 * existing ones. Only one read is under way at a time, guarded by m_readRunning and m_readAgain.
 * The wall asked for and the wall shown are kept apart, because they differ until the rows arrive.
 * Frame size, direction and item count have to be set before the sizes come out right.
 */
#include "scenes/scenelistframe.h"

#include "core/globaldata.h"
#include "db/dbworker.h"
#include "db/matrixscenetable.h"
#include "db/wallscenetable.h"
#include "scenes/scenegeometry.h"
#include "widgets/myqbutton.h"
#include "widgets/myqlabel.h"
#include "widgets/styledpaint.h"

#include <QColor>
#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidgetItem>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kNameFontSize = 12; // design pixels

// Item data hold the widgets' addresses as integers, so T must be exactly the type stored under
// that role. A null item, or one without data for the role, gives null.
template<class T>
T *fromRole(const QListWidgetItem *item, int role)
{
    return item ? reinterpret_cast<T *>(item->data(role).toLongLong()) : nullptr;
}

QString sceneName(const SceneInfo &scene)
{
    // The length is bounded by the field, since a name that fills it may have no terminating zero.
    return QString::fromUtf8(scene.name, static_cast<int>(strnlen(scene.name, sizeof scene.name)));
}

} // namespace

// ---- MySceneItemWidget ----

MySceneItemWidget::MySceneItemWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MySceneItemWidget"));
}

// Keeps the wall's size and drops any outputs, so that a thumbnail used for a matrix before holds
// nothing of it. Which of the two mappings applies is decided by the type given to setScene.
void MySceneItemWidget::setWall(int wallId, const WallData &wall)
{
    m_wallId = wallId;
    m_wall = wall;
    m_outputs.clear();
}

void MySceneItemWidget::setMatrix(int matrixId, const std::vector<MatrixOutputInfo> &outputs)
{
    m_wallId = matrixId;
    m_outputs = outputs;
    // A zeroed wall has a width and height of 0, which wallThumbnail maps to no rectangles at all.
    std::memset(&m_wall, 0, sizeof m_wall);
}

// Type 1 reads the wall table, every other type the matrix table. It touches no widget, as
// readPage calls it on the database thread.
std::vector<SceneWindowInfo> MySceneItemWidget::readWindows(int wallType, int wallID, int sceneID)
{
    std::vector<SceneWindowInfo> windows;
    if (wallType == 1)
        SQLiteDB::WallSceneWindowTable().getSceneWindows(wallID, sceneID, windows);
    else
        SQLiteDB::MatrixSceneWindowTable().getSceneWindows(wallID, sceneID, windows);
    return windows;
}

// Only stores the scene. The rectangles follow with the next updateRects, which a resize brings
// about by itself; a thumbnail that keeps its size needs an explicit call.
void MySceneItemWidget::setScene(int wallType, int wallID, int sceneID, std::vector<SceneWindowInfo> windows)
{
    m_wallType = wallType;
    m_wallId = wallID;
    m_sceneId = sceneID;
    m_windows = std::move(windows);
}

// A thumbnail has no pressed look: the pressed colour and the pressed picture are accepted and
// ignored.
void MySceneItemWidget::setItemStyle(const QString &bgColor, const QString &, const QString &image, const QString &)
{
    m_bgColor = bgColor;
    m_bgImage.setPath(image);
}

void MySceneItemWidget::updateRects()
{
    const SceneGeometry::ThumbnailRects rects =
        m_wallType == 1 ? SceneGeometry::wallThumbnail(m_wall, m_windows, size())
                        : SceneGeometry::matrixThumbnail(m_outputs, m_windows, size());
    m_cellRects = rects.cells;
    m_windowRects = rects.windows;
    update();
}

void MySceneItemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap &picture = m_bgImage.at(size());
    // Without a picture the background colour is used, and without a colour #00ffffff, whose alpha
    // of 0 leaves what lies behind visible.
    if (!picture.isNull())
        painter.drawPixmap(0, 0, m_bgCopy.at(picture, size()));
    else
        painter.fillRect(rect(), QColor(m_bgColor.isEmpty() ? QStringLiteral("#00ffffff") : m_bgColor));
    painter.setPen(QPen(QColor(QStringLiteral("#FFFFFF")), 1));
    painter.setBrush(Qt::NoBrush);
    for (const QRect &cell : qAsConst(m_cellRects))
        painter.drawRect(cell);
    // Windows are drawn after the cells with a fill of alpha 80 out of 255, so cell borders and
    // overlapping windows stay visible through them.
    painter.setPen(QPen(QColor(QStringLiteral("#FF0000")), 1));
    painter.setBrush(QColor(0, 110, 255, 80));
    for (const QRect &window : qAsConst(m_windowRects))
        painter.drawRect(window);
}

void MySceneItemWidget::resizeEvent(QResizeEvent *event)
{
    // The rectangles are in pixels of the current size, so each resize computes them anew. For a
    // new item this is also the first time they are computed.
    updateRects();
    QWidget::resizeEvent(event);
}

// ---- MySceneListWidget ----

MySceneListWidget::MySceneListWidget(QWidget *parent) : QListWidget(parent)
{
}

void MySceneListWidget::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
}

void MySceneListWidget::mouseMoveEvent(QMouseEvent *event)
{
    QListWidget::mouseMoveEvent(event);
}

void MySceneListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
}

void MySceneListWidget::resizeEvent(QResizeEvent *event)
{
    // The strip sizes the items itself; the view's own relayout would fight it.
    QWidget::resizeEvent(event);
}

// ---- SceneListFrame ----

SceneListFrame::SceneListFrame(QWidget *parent)
    : MyBaseWidget(parent)
    , m_prevBtn(new MyQButton(this))
    , m_listWidget(new MySceneListWidget(this))
    , m_nextBtn(new MyQButton(this))
{
    setObjectName(QStringLiteral("SceneListFrame"));
    setWindowTitle(QStringLiteral("Frame"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Until the first read answers there is no wall, and zeroes make its thumbnails empty instead
    // of undefined.
    std::memset(&m_wall, 0, sizeof m_wall);
    m_prevBtn->setObjectName(QStringLiteral("prevBtn"));
    m_prevBtn->setFixedHeight(m_buttonHeight);
    m_prevBtn->setIconSize(QSize(32, 32));
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_listWidget->setStyleSheet(QStringLiteral(
        // No border either: the application's style sheet gives every list one, which
        // would take its width from the items' edges.
        "QListWidget{background:transparent;border:none;}"
        "QListWidget::item{background:transparent;}"
        "QListWidget::item:selected:active{background:transparent;}"
        "QListWidget::item:selected:!active{background:transparent;}"
        "QListWidget::item:hover{background:transparent;}"));
    m_nextBtn->setObjectName(QStringLiteral("nextBtn"));
    m_nextBtn->setMaximumHeight(m_buttonHeight);
    m_nextBtn->setIconSize(QSize(32, 32));

    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setMovement(QListView::Static);
    m_listWidget->setResizeMode(QListView::Adjust);
    m_listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listWidget->setWrapping(false);
    m_listWidget->clear();
    m_prevBtn->stretchImage = false;
    m_nextBtn->stretchImage = false;

    // Queued: the page hears of the click after the list has finished its own handling.
    // The item is looked up again by its row then; a reload in between deleted the items,
    // so a click on a list that has been rebuilt since is dropped.
    connect(m_listWidget, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_listWidget->row(item);
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, row, generation] {
                if (generation == m_generation)
                    onItemClicked(m_listWidget->item(row));
            },
            Qt::QueuedConnection);
    });
    connect(m_prevBtn, &QAbstractButton::clicked, this, &SceneListFrame::onPrevBtnClicked);
    connect(m_nextBtn, &QAbstractButton::clicked, this, &SceneListFrame::onNextBtnClicked);

    // Room for two whole lines of a name: a longer one is wrapped onto two and the rest
    // elided, never cut by the strip's edge.
    const int twoLines = 2 * QFontMetrics(StyledPaint::textFont(kNameFontSize, 0)).height();
    m_nameLabelHeight = std::max(static_cast<int>(24 * GlobalData::instance()->sizeRatio()), twoLines);
}

SceneListFrame::~SceneListFrame()
{
    // The child widgets outlive this destructor's body and are deleted by the base class. Cutting
    // the connections first keeps their signals from reaching a strip that is already partly
    // destroyed.
    disconnect(m_listWidget, nullptr, this, nullptr);
    disconnect(m_prevBtn, nullptr, this, nullptr);
    disconnect(m_nextBtn, nullptr, this, nullptr);
    clearItems();
}

// Call this before setDirection, which derives the list's fixed width or height from the stored
// size. computeSizes uses the stored size along the flow and the widget's actual size across it.
void SceneListFrame::setFrameSize(int width, int height)
{
    m_frameWidth = width;
    m_frameHeight = height;
    setFixedSize(width, height);
}

// The style is only stored and reaches items when buildFrom creates them. Items already in the
// strip keep the old one, also across page turns.
void SceneListFrame::setItemStyle(const QString &color, const QString &pressedColor, const QString &bgColor,
                                  const QString &pressedBgColor, const QString &image, const QString &pressedImage)
{
    m_itemColor = color;
    m_itemPressedColor = pressedColor;
    m_itemBgColor = bgColor;
    m_itemPressedBgColor = pressedBgColor;
    m_itemImage = image;
    m_itemPressedImage = pressedImage;
}

void SceneListFrame::setDirection(int direction)
{
    m_sideMargin = 5;
    m_endMargin = 5;
    m_layoutSpacing = 5;
    m_listSpacing = 2;
    m_listWidget->setViewMode(QListView::IconMode);
    // A second call replaces the layout; the widgets stay children of the strip.
    delete m_layout;
    if (direction) {
        m_vertical = 1;
        // The 10 pixels are the two side margins of 5 set above; computeSizes later fixes the size
        // in both directions.
        m_listWidget->setFixedWidth(m_frameWidth - 10);
        m_listWidget->setFlow(QListView::TopToBottom);
        auto *layout = new QVBoxLayout(this);
        layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_prevBtn->setFixedHeight(m_buttonHeight);
        m_nextBtn->setFixedHeight(m_buttonHeight);
        m_layout = layout;
    } else {
        m_vertical = 0;
        m_listWidget->setFixedHeight(m_frameHeight - 10);
        m_listWidget->setFlow(QListView::LeftToRight);
        auto *layout = new QHBoxLayout(this);
        layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_prevBtn->setFixedWidth(m_buttonWidth);
        m_nextBtn->setFixedWidth(m_buttonWidth);
        m_layout = layout;
    }
    m_listWidget->setSpacing(m_listSpacing);
    m_layout->setContentsMargins(m_sideMargin, m_endMargin, m_sideMargin, m_endMargin);
    m_layout->setSpacing(m_layoutSpacing);
    m_listWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout->addWidget(m_prevBtn);
    m_layout->addWidget(m_listWidget);
    m_layout->addWidget(m_nextBtn);
}

void SceneListFrame::setShowItemNum(int count)
{
    // A count of 0 or less is refused because computeSizes divides by it. The reads asked for by
    // reload and onPeerScenesChanged also wait until a positive count is set.
    if (count <= 0)
        return;
    m_showItemNum = count;
    reload();
}

void SceneListFrame::setButtonText(MyQButton *button, ButtonLook &look, const QString &normalColor,
                                   const QString &pressedColor)
{
    // The paging buttons show their pictures only; the page's text is not drawn.
    look.text = QString();
    look.normalColor = normalColor;
    look.pressedColor = pressedColor;
    button->setTextStyle(look.text, GlobalData::instance()->getDefaultFontSize(), 0, normalColor, pressedColor);
}

void SceneListFrame::setButtonPicture(MyQButton *button, ButtonLook &look, const QString &bgColor,
                                      const QString &pressedBgColor, const QString &image,
                                      const QString &pressedImage)
{
    look.normalBg = bgColor;
    look.pressedBg = pressedBgColor;
    look.normalPicture = image;
    look.pressedPicture = pressedImage;
    button->setBkStyle(bgColor, pressedBgColor, image, pressedImage, 0);
}

void SceneListFrame::setPrevBtnText(const QString &, const QString &color, const QString &pressedColor)
{
    setButtonText(m_prevBtn, m_prevLook, color, pressedColor);
}

void SceneListFrame::setNextBtnText(const QString &, const QString &color, const QString &pressedColor)
{
    setButtonText(m_nextBtn, m_nextLook, color, pressedColor);
}

void SceneListFrame::setPrevBtnPicture(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                                       const QString &pressedImage)
{
    setButtonPicture(m_prevBtn, m_prevLook, bgColor, pressedBgColor, image, pressedImage);
}

void SceneListFrame::setNextBtnPicture(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                                       const QString &pressedImage)
{
    setButtonPicture(m_nextBtn, m_nextLook, bgColor, pressedBgColor, image, pressedImage);
}

void SceneListFrame::computeSizes()
{
    const int n = m_showItemNum;
    if (n <= 0)
        return;
    // Across the flow an item is the list's size less the list's spacing on both sides:
    // the list places it that far in, and a full-size item would lose its far edge (the
    // bottom of a scene's name) to the list's edge.
    if (m_vertical) {
        const int listWidth = width() - 2 * m_sideMargin;
        // Buttons, margins and gaps come off both ends. A frame 600 high with no allowance,
        // buttons of 40 and margin and spacing of 5 leaves 600 - 2 * 50 = 500; four items then get
        // 500 / 4 - 1 = 124 each.
        const int listHeight =
            m_frameHeight + 2 * m_allowance - 2 * (m_buttonHeight + m_endMargin + m_layoutSpacing);
        m_listWidget->setFixedSize(listWidth, listHeight);
        m_itemWidth = listWidth - 2 * m_listSpacing;
        m_itemHeight = listHeight / n - 1;
    } else {
        const int listHeight = height() - 2 * m_endMargin;
        // The same sum with the axes exchanged: buttons and margins now take from the width, and
        // the item count divides the width.
        const int listWidth = m_frameWidth + 2 * m_allowance - 2 * (m_buttonWidth + m_sideMargin + m_layoutSpacing);
        m_listWidget->setFixedSize(listWidth, listHeight);
        m_itemHeight = listHeight - 2 * m_listSpacing;
        m_itemWidth = listWidth / n - 1;
    }
}

void SceneListFrame::updateItemSize()
{
    computeSizes();
    const QSize size = thumbSize();
    m_listWidget->setSpacing(m_listSpacing);
    for (int row = 0; row < m_listWidget->count(); ++row) {
        QListWidgetItem *item = m_listWidget->item(row);
        // The size hint is what the list lays out by, and the container is resized with it so the
        // two agree. The container's layout passes the change on to the thumbnail, whose
        // resizeEvent then maps the windows again.
        if (QWidget *container = m_listWidget->itemWidget(item))
            container->resize(size);
        item->setSizeHint(size);
    }
}

void SceneListFrame::reload()
{
    if (m_showItemNum <= 0)
        return;
    // The sizes are computed now for the items on show, and once more when the rows arrive, as the
    // frame may have been resized meanwhile.
    computeSizes();
    loadScenes();
}

void SceneListFrame::clearItems()
{
    for (int row = 0; row < m_listWidget->count(); ++row) {
        QListWidgetItem *item = m_listWidget->item(row);
        // The container must be fetched before removeItemWidget, after which the list no longer
        // knows it. Deleting it also deletes the thumbnail and the label, so the addresses in the
        // item's roles are void until clear removes the items.
        QWidget *container = m_listWidget->itemWidget(item);
        m_listWidget->removeItemWidget(item);
        delete container;
    }
    m_listWidget->clear();
    // Clicks queued before this point carry the old number and are dropped when they arrive.
    ++m_generation;
}

SQLiteDB::PagedRows<SceneInfo>::Reader SceneListFrame::pageReader(int wallType, int wallId)
{
    // The closure captures plain values and not the strip, so it can run on the database thread. A
    // result of 0 means the page was read.
    return [wallType, wallId](const SQLiteDB::SliceKey &after, int limit, std::vector<SceneInfo> &rows,
                              std::vector<SQLiteDB::SliceKey> &keys) {
        return wallType == 1 ? SQLiteDB::WallSceneTable().Get_ScenePage(wallId, after, limit, rows, keys)
                             : SQLiteDB::MatrixSceneTable().Get_ScenePage(wallId, after, limit, rows, keys);
    };
}

void SceneListFrame::readStrip(int wallType, int wallId, int perPage, StripRows &out)
{
    out = StripRows();
    const int rc = wallType == 1 ? SQLiteDB::WallTable().getOne(wallId, out.wall)
                                 : SQLiteDB::MatrixOutputTable().getList(wallId, out.outputs);
    // readPage sets out.read itself, so the result of the wall or output query can be applied only
    // after it; the other way round a failure would be overwritten.
    readPage(wallType, wallId, SQLiteDB::SliceKey(), perPage, out);
    // 8 is a wall not found or a matrix without outputs: its scenes still show.
    if (rc == 1)
        out.read = false;
}

void SceneListFrame::readPage(int wallType, int wallId, const SQLiteDB::SliceKey &after, int perPage,
                              StripRows &out)
{
    out.scenes.clear();
    out.keys.clear();
    out.windows.clear();
    const int pageRows = perPage > 0 ? perPage : 1;
    // One row more than the page holds is asked for. With 4 per page and 10 scenes, 5 rows come
    // back: windows are read for the first 4, and the fifth goes to m_pages with the rest, which
    // answers hasNext.
    out.read = pageReader(wallType, wallId)(after, pageRows + 1, out.scenes, out.keys) == 0;
    const std::size_t shown = std::min(out.scenes.size(), static_cast<std::size_t>(pageRows));
    for (std::size_t i = 0; i < shown; ++i)
        out.windows.push_back(MySceneItemWidget::readWindows(wallType, wallId, out.scenes[i].id));
}

void SceneListFrame::loadScenes()
{
    // Read by the database thread, in order with the writes queued before it: a read of
    // the GUI thread fails while those wait on the file, and an empty answer would empty
    // the strip. The strip keeps what it shows until the rows come. A request while a read
    // is on its way makes one more read once it is back (a hundred changes of another PC
    // make one, not a hundred), and only the newest is shown.
    if (m_readRunning) {
        m_readAgain = true;
        return;
    }
    m_readRunning = true;
    // The values are copied because the job runs on another thread, while the members may change
    // on the GUI thread before the answer is back.
    const int wallType = m_wallType;
    const int wallId = m_wallId;
    const int perPage = m_showItemNum;
    // Shared by the job and the answer: the database thread fills it, and the GUI thread takes the
    // rows out only after the job has finished.
    auto rows = std::make_shared<StripRows>();
    DbWorker::instance()->post([wallType, wallId, perPage, rows] { readStrip(wallType, wallId, perPage, *rows); },
                               this,
                               [this, wallType, wallId, rows] {
                                   if (!takeAnswer(rows->read, [this] { loadScenes(); }))
                                       return;
                                   // This check comes after takeAnswer, which has to release
                                   // m_readRunning even when the rows belong to a wall no longer
                                   // wanted.
                                   if (wallType != m_wallType || wallId != m_wallId)
                                       return;
                                   computeSizes();
                                   buildFrom(std::move(*rows));
                               },
                               QStringLiteral("scene strip of %1 %2").arg(wallType).arg(wallId));
}

// Decides whether an answer may be shown, and true is the only result that allows it. A failed
// read is repeated after a pause by calling again; a good one is discarded if a newer load was
// requested meanwhile, and that load starts from here.
bool SceneListFrame::takeAnswer(bool read, std::function<void()> again)
{
    if (!read) {
        qWarning() << "scene strip of" << m_wallType << m_wallId
                   << "scenes not read: the strip keeps what it shows and reads them again";
        // Still reading meanwhile: a request that comes waits for the pause.
        QTimer::singleShot(kReadRetryMs, this, [this, again] {
            m_readRunning = false;
            // A load requested during the pause replaces the retry, so a failed page turn is given
            // up in favour of the newer request.
            if (m_readAgain) {
                m_readAgain = false;
                loadScenes();
                return;
            }
            again();
        });
        return false;
    }
    m_readRunning = false;
    if (m_readAgain) {
        m_readAgain = false;
        loadScenes();
        return false;
    }
    return true;
}

void SceneListFrame::turnPage(bool forward)
{
    // The page is read by the database thread in order with the writes, as the first one
    // is: a read of the GUI thread fails while they wait on the file, and its empty answer
    // would empty the strip and hide both arrows. The strip shows its page until the next
    // one comes; a turn asked meanwhile is not taken (the page it starts from is not
    // shown yet).
    SQLiteDB::SliceKey after;
    // turnStart is asked only when no read is under way. It fills in the key the page is read
    // from, and false means there is no page to turn to.
    if (m_readRunning || !m_pages.turnStart(forward, after))
        return;
    m_readRunning = true;
    // A turn goes on from the page on show, so it uses the shown wall and the page size of
    // m_pages; the wanted wall or m_showItemNum may already be different.
    const int wallType = m_shownType;
    const int wallId = m_shownId;
    const int perPage = m_pages.perPage();
    auto rows = std::make_shared<StripRows>();
    DbWorker::instance()->post(
        [wallType, wallId, after, perPage, rows] {
            *rows = StripRows();
            readPage(wallType, wallId, after, perPage, *rows);
        },
        this,
        [this, forward, rows] {
            // A change of wall during the turn has set m_readAgain through loadScenes, so
            // takeAnswer rejects this page and no comparison of walls is needed here.
            if (!takeAnswer(rows->read, [this, forward] { turnPage(forward); }))
                return;
            if (!m_pages.turnWith(forward, std::move(rows->scenes), rows->keys)) {
                // The scenes of that page went away since: the strip starts again.
                loadScenes();
                return;
            }
            showPage(std::move(rows->windows));
            // The argument 1 hides an arrow and 0 shows it; page 0 has nothing before it.
            m_prevBtn->setContentHidden(m_pages.page() > 0 ? 0 : 1);
            m_nextBtn->setContentHidden(m_pages.hasNext() ? 0 : 1);
        },
        QStringLiteral("scene strip of %1 %2 turned").arg(wallType).arg(wallId));
}

void SceneListFrame::onPeerScenesChanged()
{
    if (m_showItemNum <= 0)
        return;
    loadScenes();
}

void SceneListFrame::buildFrom(StripRows read)
{
    m_wall = read.wall;
    m_outputs = std::move(read.outputs);
    std::vector<std::vector<SceneWindowInfo>> windows = std::move(read.windows);
    // From here on the wanted and the shown wall agree, which lets onItemClicked accept clicks
    // again.
    m_shownType = m_wallType;
    m_shownId = m_wallId;
    m_pages.resetWithFirstPage(pageReader(m_wallType, m_wallId), m_showItemNum, std::move(read.scenes),
                               std::move(read.keys));

    clearItems();
    const QSize size = thumbSize();
    // The scenes were moved into m_pages above and are read back from there; windows[i] belongs to
    // row i of this page.
    const std::vector<SceneInfo> &scenes = m_pages.rows();
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const SceneInfo &scene = scenes[i];
        auto *item = new QListWidgetItem;
        auto *container = new QWidget;
        auto *layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *thumb = new MySceneItemWidget(container);
        if (m_wallType == 1)
            thumb->setWall(m_wallId, m_wall);
        else
            thumb->setMatrix(m_wallId, m_outputs);
        thumb->setScene(m_wallType, m_wallId, scene.id, i < windows.size() ? std::move(windows[i])
                                                                          : std::vector<SceneWindowInfo>());
        thumb->setItemStyle(m_itemBgColor, m_itemPressedBgColor, m_itemImage, m_itemPressedImage);
        auto *label = new MyQLabel(container);
        label->setTextStyle(sceneName(scene), kNameFontSize, 0, m_itemColor, m_itemPressedColor);
        label->setFixedHeight(m_nameLabelHeight);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // A long name goes onto more lines rather than being cut at both ends.
        label->setWrapText(true);
        layout->addWidget(thumb, 1);
        layout->addWidget(label, 0);
        container->resize(size);
        item->setSizeHint(size);
        item->setTextAlignment(Qt::AlignCenter);
        // The addresses are stored as qlonglong, the form fromRole reads back. They are not
        // owning: the container deletes both widgets.
        item->setData(kThumbRole, QVariant::fromValue<qlonglong>(reinterpret_cast<qlonglong>(thumb)));
        item->setData(kLabelRole, QVariant::fromValue<qlonglong>(reinterpret_cast<qlonglong>(label)));
        item->setData(kSceneRole, scene.id);
        // The item has to be in the list before setItemWidget, which finds its place through the
        // item's index.
        m_listWidget->addItem(item);
        m_listWidget->setItemWidget(item, container);
    }
    // A rebuilt strip starts at its first page, so there is nothing to go back to.
    m_prevBtn->setContentHidden(1);
    m_nextBtn->setContentHidden(m_pages.hasNext() ? 0 : 1);
}

MySceneItemWidget *SceneListFrame::thumbAt(int row) const
{
    return fromRole<MySceneItemWidget>(m_listWidget->item(row), kThumbRole);
}

MyQLabel *SceneListFrame::labelAt(int row) const
{
    return fromRole<MyQLabel>(m_listWidget->item(row), kLabelRole);
}

// Refills the items made by buildFrom instead of creating new ones, so the strip keeps as many
// items as its first page had rows.
void SceneListFrame::showPage(std::vector<std::vector<SceneWindowInfo>> windows)
{
    const std::vector<SceneInfo> &scenes = m_pages.rows();
    for (int row = 0; row < m_listWidget->count(); ++row) {
        QListWidgetItem *item = m_listWidget->item(row);
        MySceneItemWidget *thumb = thumbAt(row);
        MyQLabel *label = labelAt(row);
        const std::size_t index = static_cast<std::size_t>(row);
        // A short page leaves items over: with 3 scenes for 4 items, row 3 is hidden and its scene
        // set to -1, so that it no longer carries the id of the previous page.
        if (index >= scenes.size()) {
            item->setHidden(true);
            item->setData(kSceneRole, -1);
            label->setText(QString());
            continue;
        }
        const SceneInfo &scene = scenes[index];
        // An earlier short page or a search may have hidden this item, so it is shown again
        // explicitly.
        item->setHidden(false);
        if (m_shownType == 1)
            thumb->setWall(m_shownId, m_wall);
        else
            thumb->setMatrix(m_shownId, m_outputs);
        thumb->setScene(m_shownType, m_shownId, scene.id,
                        index < windows.size() ? std::move(windows[index]) : std::vector<SceneWindowInfo>());
        // The thumbnail keeps its size on a page turn, so no resizeEvent comes to map the new
        // windows.
        thumb->updateRects();
        item->setData(kSceneRole, scene.id);
        label->setText(sceneName(scene));
    }
}

void SceneListFrame::onNextBtnClicked()
{
    turnPage(true);
}

void SceneListFrame::onPrevBtnClicked()
{
    turnPage(false);
}

void SceneListFrame::onItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    // The items of the wall shown before: the strip's own wall is still being read.
    if (m_shownType != m_wallType || m_shownId != m_wallId)
        return;
    const int scene = item->data(kSceneRole).toInt();
    emit signalScenePrevewShow(m_wallId, scene);
    qDebug() << "SceneListFrame::onItemClicked: " << scene;
}

void SceneListFrame::onSearch(QString text)
{
    m_searchText = text;
}

// Filters only the items in the list and reads nothing, so scenes on other pages are not found.
// The filter does not last either: a page turn or a reload sets the visibility anew.
void SceneListFrame::searchText(QString text)
{
    qDebug() << "SceneListFrame::searchText " << text;
    for (int row = 0; row < m_listWidget->count(); ++row) {
        QListWidgetItem *item = m_listWidget->item(row);
        MyQLabel *label = labelAt(row);
        // The match ignores case and position, so "hall" finds "Main Hall 2". An empty text shows
        // each item, while an item without a label matches no other text.
        const bool shown = text.isEmpty() || (label && label->text().contains(text, Qt::CaseInsensitive));
        item->setHidden(!shown);
    }
}

void SceneListFrame::onScreenChange(int wallType, int wallID)
{
    // Only the wanted wall changes here. The old items stay visible until buildFrom runs, and
    // onItemClicked ignores clicks on them because the shown wall still differs.
    m_wallType = wallType;
    m_wallId = wallID;
    reload();
}

void SceneListFrame::onUpdateScene()
{
    // The reload ends in buildFrom, so a changed scene brings the strip back to its first page.
    reload();
}
