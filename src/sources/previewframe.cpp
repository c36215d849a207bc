/*
 * Shows one page of live tiles in a list widget between two page buttons, with the rows coming
 * from a paged reader over the source table. The size, direction and style setters must run before
 * setShowItemNum(), which computes the tile size and builds the tiles; a timer then starts their
 * streams. Paging and searching create no tiles: they stop the streams, give the existing tiles
 * new sources through showSlots() and start the visible ones again. That order matters because a
 * tile stops its stream by naming the source it holds at that moment. refresh() is the one path
 * that deletes the tiles and builds them anew.
 */
#include "sources/previewframe.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/sourcetable.h"
#include "preview/videoview.h"
#include "sources/previewitemwidget.h"
#include "sources/siganllistwidget.h"
#include "widgets/myqbutton.h"
#include "widgets/myqlabel.h"

#include <QHBoxLayout>
#include <QListWidgetItem>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Counted from construction, so the setters can finish building the strip before the first streams
// start.
constexpr int kStartDelayMs = 1000;

// Encoder channels preview their third stream; everything else its sub stream.
int streamTypeFor(const SourceInfo &source)
{
    return source.type == 1 ? 2 : 1;
}

// The sources whose name holds text (all for an empty text), a page at a time.
SQLiteDB::PagedRows<SourceInfo>::Reader sourcesNamed(const QString &text)
{
    // The text is captured by copy because the reader outlives this call: m_pages runs it again
    // for later page turns.
    return [text](const SQLiteDB::SliceKey &after, int limit, std::vector<SourceInfo> &rows,
                  std::vector<SQLiteDB::SliceKey> &keys) {
        return SQLiteDB::SourceTable().getPage(text, after, limit, rows, keys);
    };
}

} // namespace

PreviewFrame::PreviewFrame(QWidget *parent)
    : MyBaseWidget(parent)
    , m_listWidget(new SiganlListWidget(this))
    , m_nextBtn(new MyQButton(this))
    , m_prevBtn(new MyQButton(this))
    , m_startTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("PreviewFrame"));
    setWindowTitle(tr("Frame"));
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_listWidget->setStyleSheet(QStringLiteral(
        // No border either: the application's style sheet gives every list one, which
        // would take its width from the items' edges.
        "QListWidget{background:transparent;border:none;}"
        "QListWidget::item{background:transparent;}"
        "QListWidget::item:selected:active{background:transparent;}"
        "QListWidget::item:selected:!active{background:transparent;}"
        "QListWidget::item:hover{background:transparent;}"));
    m_listWidget->setLineWidth(0);
    m_nextBtn->setObjectName(QStringLiteral("nextBtn"));
    m_prevBtn->setObjectName(QStringLiteral("prevBtn"));
    m_nextBtn->setIconSize(QSize(32, 32));
    m_prevBtn->setIconSize(QSize(32, 32));

    // Scaled once, here, and cut to whole pixels: a ratio of 1.5 gives 36. Labels made later take
    // this height.
    m_nameLabelHeight = static_cast<int>(24 * GlobalData::instance()->sizeRatio());
    m_prevLook.text = tr("");
    m_nextLook.text = tr("");

    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setMovement(QListView::Static);
    m_listWidget->setResizeMode(QListView::Adjust);
    m_listWidget->setItemAlignment(Qt::AlignCenter);
    m_listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without wrapping the tiles stay in a single row or column, which the size computation relies
    // on.
    m_listWidget->setWrapping(false);
    m_listWidget->clear();
    m_nextBtn->stretchImage = false;
    m_prevBtn->stretchImage = false;

    // Both targets are signals of the strip, so the list's drag signals are passed on with their
    // arguments unchanged.
    connect(m_listWidget, &SiganlListWidget::signalDragStart, this, &PreviewFrame::dragStart);
    connect(m_listWidget, &SiganlListWidget::signalDragEnd, this, &PreviewFrame::dragEnd);
    // Bound to the press, so a tile becomes current when the mouse button goes down, without
    // waiting for the release.
    connect(m_listWidget, &QListWidget::itemPressed, this, &PreviewFrame::onItemClicked);
    // Queued: a page turn never runs inside the button's own release handling.
    connect(m_prevBtn, &MyQButton::signalOnRelease, this, &PreviewFrame::onPrevBtnClicked, Qt::QueuedConnection);
    connect(m_nextBtn, &MyQButton::signalOnRelease, this, &PreviewFrame::onNextBtnClicked, Qt::QueuedConnection);
    connect(m_startTimer, &QTimer::timeout, this, &PreviewFrame::onTimerOut);
    m_startTimer->start(kStartDelayMs);
}

// Takes the tiles down while the strip is still whole. Left to the QWidget destructor, the
// children would go only after this class's own members. The connections are cut first so that
// nothing emitted during the removal reaches a slot here.
PreviewFrame::~PreviewFrame()
{
    disconnect(m_listWidget, nullptr, this, nullptr);
    disconnect(m_prevBtn, nullptr, this, nullptr);
    disconnect(m_nextBtn, nullptr, this, nullptr);
    m_startTimer->stop();
    removeAllTiles();
}

// Only stores the values. assignSlot() applies them, so tiles that already exist keep their look
// until they are next given a source.
void PreviewFrame::setItemStyle(QString textColor, QString secondColor, int fontSize, int bold)
{
    m_nameColor = textColor;
    m_nameSecondColor = secondColor;
    m_nameFontSize = fontSize;
    m_nameBold = bold;
}

// Tiles that already exist keep their size until updateItemSize() is called.
void PreviewFrame::setFrameSize(int width, int height)
{
    m_frameWidth = width;
    m_frameHeight = height;
    setFixedSize(width, height);
}

// Sets the axis the tiles run along, together with the margins and spacings computeItemSize()
// subtracts, so it has to come before the sizes are computed.
void PreviewFrame::setDirection(int direction)
{
    m_lrMargin = 5;
    m_tbMargin = 5;
    m_listSpacing = 2;
    m_layoutSpacing = 5;
    // Icon mode changes only those list properties that were not set explicitly, so the static
    // movement, the resize mode and the missing wrapping from the constructor stay. The flow is
    // set for each direction below.
    m_listWidget->setViewMode(QListView::IconMode);
    // A second call replaces the layout; the widgets stay children of the strip.
    delete m_layout;
    // 0 is horizontal; any other value is taken as vertical and stored as 1.
    if (direction == 0) {
        m_direction = 0;
        m_listWidget->setFlow(QListView::LeftToRight);
        m_listWidget->setSpacing(m_listSpacing);
        auto *layout = new QHBoxLayout(this);
        layout->setObjectName(QStringLiteral("horizontalLayout"));
        layout->setContentsMargins(m_lrMargin, m_tbMargin, m_lrMargin, m_tbMargin);
        layout->setSpacing(m_layoutSpacing);
        layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Fixed along the strip's axis only, at the width computeItemSize() leaves free for each
        // button.
        m_prevBtn->setFixedWidth(m_buttonWidth);
        m_nextBtn->setFixedWidth(m_buttonWidth);
        m_layout = layout;
    } else {
        m_direction = 1;
        m_listWidget->setFlow(QListView::TopToBottom);
        m_listWidget->setSpacing(m_listSpacing);
        auto *layout = new QVBoxLayout(this);
        layout->setObjectName(QStringLiteral("verticalLayout"));
        layout->setSpacing(m_layoutSpacing);
        layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        layout->setContentsMargins(0, 0, 0, 0);
        m_prevBtn->setFixedHeight(m_buttonHeight);
        m_nextBtn->setFixedHeight(m_buttonHeight);
        m_layout = layout;
    }
    m_listWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout->addWidget(m_prevBtn);
    m_layout->addWidget(m_listWidget);
    m_layout->addWidget(m_nextBtn);
}

void PreviewFrame::setShowItemNum(int n)
{
    // A count of 0 or less would divide the strip by zero; the builder never sends one.
    if (n <= 0)
        return;
    // The count is stored first because the size depends on it, and the size is computed before
    // the page is loaded because new tiles take it from tileSize().
    m_showItemNum = n;
    computeItemSize();
    loadFirstPage(n, QString());
}

void PreviewFrame::setButtonText(MyQButton *button, ButtonLook &look, const QString &text,
                                 const QString &normalColor, const QString &pressedColor)
{
    look.text = text;
    look.normalColor = normalColor;
    look.pressedColor = pressedColor;
    button->setTextStyle(text, GlobalData::instance()->getDefaultFontSize(), 0, normalColor, pressedColor);
}

void PreviewFrame::setButtonPicture(MyQButton *button, ButtonLook &look, const QString &normalBg,
                                    const QString &pressedBg, const QString &normalPicture,
                                    const QString &pressedPicture)
{
    look.normalBg = normalBg;
    look.pressedBg = pressedBg;
    look.normalPicture = normalPicture;
    look.pressedPicture = pressedPicture;
    button->setBkStyle(normalBg, pressedBg, normalPicture, pressedPicture, 0);
}

void PreviewFrame::setPrevBtnText(QString text, QString normalColor, QString pressedColor)
{
    setButtonText(m_prevBtn, m_prevLook, text, normalColor, pressedColor);
}

void PreviewFrame::setPrevBtnPicture(QString normalBg, QString pressedBg, QString normalPicture,
                                     QString pressedPicture)
{
    setButtonPicture(m_prevBtn, m_prevLook, normalBg, pressedBg, normalPicture, pressedPicture);
}

void PreviewFrame::setNextBtnText(QString text, QString normalColor, QString pressedColor)
{
    setButtonText(m_nextBtn, m_nextLook, text, normalColor, pressedColor);
}

void PreviewFrame::setNextBtnPicture(QString normalBg, QString pressedBg, QString normalPicture,
                                     QString pressedPicture)
{
    setButtonPicture(m_nextBtn, m_nextLook, normalBg, pressedBg, normalPicture, pressedPicture);
}

// Returns to the first page of all sources, so a search in effect is dropped. As the tiles are
// built anew, their number can grow up to the set count when sources have been added.
void PreviewFrame::refresh()
{
    stopAllPreviews();
    removeAllTiles();
    loadFirstPage(m_showItemNum, QString());
    startVisiblePreviews();
}

// Divides the length left between the buttons by the tile count. Vertical example: a frame height
// of 600 with border 1, buttons of 30 and margin and spacing of 5 leaves 602 - 80 = 522; for 5
// tiles that is 522 / 5 = 104 in whole numbers, less 1, so 103 each. The pixel taken off and the
// dropped remainder keep the sum of the tile heights below the list's height.
void PreviewFrame::computeItemSize()
{
    const int n = m_showItemNum;
    if (n <= 0)
        return;
    if (m_direction == 1) {
        const int listHeight = m_frameHeight + 2 * m_border - 2 * (m_buttonHeight + m_tbMargin + m_layoutSpacing);
        // Across the axis the size comes from the widget itself, which setFrameSize() has fixed.
        m_itemWidth = width() - 2 * m_lrMargin;
        m_itemHeight = listHeight / n - 1;
        m_listWidget->setFixedSize(m_itemWidth, listHeight);
    } else {
        const int listWidth = m_frameWidth + 2 * m_border - 2 * (m_buttonWidth + m_lrMargin + m_layoutSpacing);
        m_itemHeight = height() - 2 * m_tbMargin;
        m_itemWidth = listWidth / n - 1;
        m_listWidget->setFixedSize(listWidth, m_itemHeight);
    }
}

void PreviewFrame::updateItemSize()
{
    computeItemSize();
    const QSize size = tileSize();
    m_listWidget->setSpacing(m_listSpacing);
    for (int row = 0; row < m_listWidget->count(); ++row) {
        QListWidgetItem *item = m_listWidget->item(row);
        // The size hint reserves the space in the list and the container is what fills it, so both
        // have to change together.
        if (QWidget *container = m_listWidget->itemWidget(item))
            container->resize(size);
        item->setSizeHint(size);
    }
    m_listWidget->setSizeIncrement(size);
}

// Appends to the list, so it must be empty here; refresh() empties it first. The text is not used:
// the first page covers all sources, and searchText() narrows them later. No stream is started
// here.
void PreviewFrame::loadFirstPage(int n, QString /*text*/)
{
    m_pages.reset(sourcesNamed(QString()), n);
    const QSize size = tileSize();
    // One tile per row read, not per place: with n = 5 and 3 stored sources the strip gets 3
    // tiles, and later pages and searches work with those 3.
    for (const SourceInfo &source : m_pages.rows()) {
        auto *item = new QListWidgetItem;
        auto *container = new QWidget;
        auto *layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *tile = new PreviewItemWidget(QString::fromLatin1(source.ip), container);
        tile->setObjectName(QStringLiteral("SignalPreview"));
        tile->view()->skipMode = 1;
        auto *label = new MyQLabel(container);
        label->setFixedHeight(m_nameLabelHeight);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // A name wider than the tile takes the lines the label holds and ends in "...",
        // whole in the tool tip, instead of being cut at both ends.
        label->setWrapText(true);
        layout->addWidget(tile, 1);
        layout->addWidget(label, 0);
        // Done before the item joins the list, so a tile reachable through tileAt() already has
        // its source and stream type.
        assignSlot(tile, label, source);
        container->resize(size);
        item->setSizeHint(size);
        // The item keeps plain addresses and owns neither widget. They are valid only as long as
        // the container lives, so container and item have to be removed together.
        item->setData(kTileRole, QVariant::fromValue<qlonglong>(reinterpret_cast<qlonglong>(tile)));
        item->setData(kLabelRole, QVariant::fromValue<qlonglong>(reinterpret_cast<qlonglong>(label)));
        item->setTextAlignment(Qt::AlignCenter);
        m_listWidget->addItem(item);
        m_listWidget->setSizeIncrement(size);
        m_listWidget->setItemWidget(item, container);
    }
    showPageButtons();
}

void PreviewFrame::startVisiblePreviews()
{
    for (int row = 0; row < m_listWidget->count(); ++row) {
        QListWidgetItem *item = m_listWidget->item(row);
        if (!item->isHidden())
            tileAt(row)->startPreview();
    }
}

// Includes hidden tiles. Call it before assignSlot(): a tile that already holds a new source would
// ask to stop that one, and the old stream would stay registered.
void PreviewFrame::stopAllPreviews()
{
    for (int row = 0; row < m_listWidget->count(); ++row)
        tileAt(row)->stopPreview();
}

int PreviewFrame::tileCount() const
{
    return m_listWidget->count();
}

// Null for a row outside the list, as QListWidget::item() returns null there.
PreviewItemWidget *PreviewFrame::tileAt(int row) const
{
    QListWidgetItem *item = m_listWidget->item(row);
    return item ? reinterpret_cast<PreviewItemWidget *>(item->data(kTileRole).toLongLong()) : nullptr;
}

MyQLabel *PreviewFrame::labelAt(int row) const
{
    QListWidgetItem *item = m_listWidget->item(row);
    return item ? reinterpret_cast<MyQLabel *>(item->data(kLabelRole).toLongLong()) : nullptr;
}

// Changes what an existing tile stands for without starting or stopping anything; the callers do
// that around it.
void PreviewFrame::assignSlot(PreviewItemWidget *tile, MyQLabel *label, const SourceInfo &source)
{
    const QString name = QString::fromUtf8(source.name);
    label->setTextStyle(name, m_nameFontSize, m_nameBold, m_nameColor, m_nameSecondColor);
    tile->setSource(source);
    tile->setStreamType(streamTypeFor(source));
    tile->setTitle(name);
}

// A tile is shown only if its row is below both shown and the number of rows in the page. With 5
// tiles and a page of 2, rows 0 and 1 get sources and rows 2 to 4 are hidden, still holding their
// former source.
void PreviewFrame::showSlots(int shown)
{
    const int tiles = tileCount();
    for (int row = 0; row < tiles; ++row) {
        const std::size_t index = static_cast<std::size_t>(row);
        const bool show = row < shown && index < m_pages.rows().size();
        if (show)
            assignSlot(tileAt(row), labelAt(row), m_pages.rows()[index]);
        m_listWidget->item(row)->setHidden(!show);
    }
}

void PreviewFrame::showPageButtons()
{
    // Pages count from 0, so there is something before the current page only from page 1 on.
    m_prevBtn->setContentHidden(m_pages.page() > 0 ? 0 : 1);
    m_nextBtn->setContentHidden(m_pages.hasNext() ? 0 : 1);
}

void PreviewFrame::searchText(QString text)
{
    stopAllPreviews();
    // Paged by the tiles the strip holds: a strip loaded while fewer sources existed has
    // fewer tiles than the setting, and paging by the setting would skip sources.
    // A strip without tiles has nothing to page.
    m_pages.reset(tileCount() > 0 ? sourcesNamed(text) : nullptr, tileCount());
    showSlots(tileCount());
    showPageButtons();
    startVisiblePreviews();
}

void PreviewFrame::onItemClicked(QListWidgetItem *item)
{
    // The guard drops a press that arrives while the current source is still being set, for
    // instance from a handler of that change.
    if (m_clickGuard || !item)
        return;
    m_clickGuard = true;
    m_currentItem = item;
    // Every row is visited because no record of the formerly selected tile is kept; setSelected()
    // returns at once where nothing changes.
    for (int row = 0; row < m_listWidget->count(); ++row) {
        PreviewItemWidget *tile = tileAt(row);
        if (m_listWidget->item(row) != item) {
            tile->setSelected(false);
            continue;
        }
        tile->setSelected(true);
        // The tile's own record: the strip is built anew whenever the stored sources
        // change, and a read here would wait on the file (or fail while it is held) under
        // the operator's press.
        UIData::instance()->setCurrentSource(tile->source());
    }
    m_clickGuard = false;
}

void PreviewFrame::onNextBtnClicked()
{
    // A page turn that arrives while another is still running is dropped, not queued.
    if (m_pageGuard)
        return;
    m_pageGuard = 1;
    // The pages have already moved on here, but the tiles still hold the old sources, so stopping
    // now still names the old streams.
    if (m_pages.next())
        stopAllPreviews();
    showSlots(static_cast<int>(m_pages.rows().size()));
    showPageButtons();
    startVisiblePreviews();
    m_pageGuard = 0;
}

void PreviewFrame::onPrevBtnClicked()
{
    if (m_pageGuard)
        return;
    m_pageGuard = 1;
    if (m_pages.previous()) {
        stopAllPreviews();
        // tileCount() is only the upper limit; showSlots() also stops at the rows the page really
        // has.
        showSlots(tileCount());
        showPageButtons();
        startVisiblePreviews();
    }
    m_pageGuard = 0;
}

void PreviewFrame::onTimerOut()
{
    std::printf("start preview \n");
    std::fflush(stdout);
    startVisiblePreviews();
    // The timer repeats by default; stopping it here makes this a single start.
    m_startTimer->stop();
}

void PreviewFrame::removeAllTiles()
{
    // Each container goes at once (not later through the view), so its tile's view is
    // unregistered before anything new is registered.
    for (int row = 0; row < m_listWidget->count(); ++row) {
        QListWidgetItem *item = m_listWidget->item(row);
        // Fetched before removeItemWidget(), after which the item no longer leads to its
        // container.
        QWidget *container = m_listWidget->itemWidget(item);
        m_listWidget->removeItemWidget(item);
        delete container;
    }
    m_listWidget->clear();
    // clear() has deleted the items, so the pointer kept from the last press would dangle.
    m_currentItem = nullptr;
}
