/*
 * Shows a strip with one button per wall and matrix, moves through them page by page with two
 * arrows, and reports the entry the user picks. Entries come from the database or from the caller;
 * item sizes are then worked out from the strip's length and the entries per page, and the list is
 * built from both. List item and button refer to each other, so a click can be traced to its entry
 * and a row to its button. The size has to be set before the direction, and both before the list
 * is filled, because each step computes from the earlier values.
 */
#include "wall/screenbuttonlistframe.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixtable.h"
#include "db/walltable.h"
#include "widgets/myqbutton.h"
#include "widgets/mystatusbutton.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

namespace {

// The two arrows take 20 pixels each along the strip.
constexpr int kArrowSide = 20;
// Both directions subtract this total, plus two spacings, from the strip's length to get the
// list's share.
constexpr int kArrowsLength = 2 * kArrowSide;
// A name fills a 64-byte field with its terminating zero.
constexpr int kNameBytes = 63;
// Used when the caller gives zero or a negative count; m_perPage is a divisor and must not be
// zero.
constexpr int kDefaultPerPage = 5;

// Dynamic property of each button that holds the address of its list item as a number.
const char *const kItemProperty = "item";

// The array reference lets the compiler supply the field's size, so a field without a terminating
// zero is not read past its end.
template<std::size_t N>
QString entryName(const char (&field)[N])
{
    const QString stored = QString::fromUtf8(field, int(strnlen(field, N)));
    return QString::fromUtf8(UIData::cutUtf8(stored, kNameBytes));
}

// A strip shorter than its arrows and spacings gives a negative length, which Qt widgets do not
// accept as a size: 30 - 40 = -10 becomes 0 here.
QSize nonNegative(int w, int h)
{
    return QSize(qMax(0, w), qMax(0, h));
}

} // namespace

// Creates the widgets as children of frame, which therefore deletes them. No layout is made here;
// the widgets get their places in setDirection.
void ScreenButtonListFrameForm::setupUi(QWidget *frame)
{
    // A name the owner has already set is kept.
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("ScreenButtonListFrame"));
    frame->resize(375, 110);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Never a window of its own, so the title is not shown and not translated.
    frame->setWindowTitle(QStringLiteral("Frame"));
    listWidget = new QListWidget(frame);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    prevBtn = new MyQButton(frame);
    prevBtn->setObjectName(QStringLiteral("prevBtn"));
    prevBtn->setText(QString());
    nextBtn = new MyQButton(frame);
    nextBtn->setObjectName(QStringLiteral("nextBtn"));
    nextBtn->setText(QString());
}

ScreenButtonListFrame::ScreenButtonListFrame(QWidget *parent) : QWidget(parent)
{
    m_ui.setupUi(this);
    QListWidget *list = m_ui.listWidget;
    list->setFrameShape(QFrame::NoFrame);
    // Scroll bars stay off because the arrows do the paging, by hiding rows.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setItemAlignment(Qt::AlignCenter);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setWrapping(false);
    // The list draws neither background nor selection of its own: the selected look comes from the
    // button's status, and the panel colour painted by the strip shows through.
    list->setStyleSheet(QStringLiteral("QListView{background:transparent;}"
                                       "QListView::item:selected:!active{background:transparent;}"
                                       "QListView::item:selected:active{background:transparent;}"
                                       "QListView::item:hover{background:transparent;}"));
    // These string-based connections are resolved at run time, so renaming a slot without changing
    // the string still compiles but leaves the arrow dead.
    connect(m_ui.prevBtn, SIGNAL(clicked()), this, SLOT(onPrevClicked()));
    connect(m_ui.nextBtn, SIGNAL(clicked()), this, SLOT(onNextClicked()));
    list->clear();
}

// Only the strip itself changes here. The list, arrows and items follow when setDirection or
// resizeItems is called afterwards.
void ScreenButtonListFrame::setSize(int w, int h)
{
    m_width = w;
    m_height = h;
    setFixedSize(nonNegative(w, h));
}

void ScreenButtonListFrame::setPrevBtnText(const QString &text, const QString &color, const QString &pressedColor)
{
    m_ui.prevBtn->setTextStyle(text, GlobalData::instance()->getDefaultFontSize(), 0, color, pressedColor);
}

void ScreenButtonListFrame::setPrevBtnStyle(const QString &bgColor, const QString &pressedBgColor,
                                            const QString &image, const QString &pressedImage)
{
    m_ui.prevBtn->setBkStyle(bgColor, pressedBgColor, image, pressedImage, 0);
}

void ScreenButtonListFrame::setNextBtnText(const QString &text, const QString &color, const QString &pressedColor)
{
    m_ui.nextBtn->setTextStyle(text, GlobalData::instance()->getDefaultFontSize(), 0, color, pressedColor);
}

void ScreenButtonListFrame::setNextBtnStyle(const QString &bgColor, const QString &pressedBgColor,
                                            const QString &image, const QString &pressedImage)
{
    m_ui.nextBtn->setBkStyle(bgColor, pressedBgColor, image, pressedImage, 0);
}

// The style is stored for buttons built later and applied at once to those already in the list,
// which keep their text and their mark.
void ScreenButtonListFrame::setButtonStyle(int fontSize, int bold, const QString &normalTextColor,
                                           const QString &selectedTextColor, const QString &normalBkColor,
                                           const QString &selectedBkColor, const QString &normalBkImage,
                                           const QString &selectedBkImage)
{
    m_style.fontSize = fontSize;
    m_style.bold = bold;
    m_style.normalTextColor = normalTextColor;
    m_style.selectedTextColor = selectedTextColor;
    m_style.normalBkColor = normalBkColor;
    m_style.selectedBkColor = selectedBkColor;
    m_style.normalBkImage = normalBkImage;
    m_style.selectedBkImage = selectedBkImage;
    for (int row = 0; row < m_ui.listWidget->count(); ++row)
        if (MyStatusButton *button = buttonAt(row))
            styleButton(button, button->text(), row);
}

// The colour also becomes the normal button background, but only for buttons styled from now on; a
// later setButtonStyle replaces it again.
void ScreenButtonListFrame::setPanelColor(const QString &color)
{
    m_panelColor = color;
    m_style.normalBkColor = color;
    update();
}

void ScreenButtonListFrame::setDirection(int vertical)
{
    m_vertical = vertical;
    m_ui.prevBtn->setDirection(vertical);
    m_ui.nextBtn->setDirection(vertical);
    QListWidget *list = m_ui.listWidget;
    // Changing the view mode resets only list properties that were not set explicitly, so the
    // static movement, adjusting and missing wrap chosen in the constructor stay in force.
    list->setViewMode(QListView::IconMode);
    list->setFlow(vertical ? QListView::TopToBottom : QListView::LeftToRight);
    list->setSpacing(m_spacing);

    // A second call lays the strip out anew; the widgets stay children of the strip.
    delete layout();
    // Limits from an earlier call are lifted first; otherwise arrows fixed at 20 pixels wide for a
    // horizontal strip would stay that narrow in a vertical one.
    for (MyQButton *arrow : {m_ui.prevBtn, m_ui.nextBtn}) {
        arrow->setMinimumSize(0, 0);
        arrow->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (vertical) {
        list->setFixedSize(nonNegative(m_width, m_height - 2 * m_spacing - kArrowsLength));
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // A widget accepts a layout only while it has none, which is why the old one had to be
        // deleted above.
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(m_spacing);
        box->addWidget(list);
        auto *arrows = new QHBoxLayout;
        arrows->setContentsMargins(0, 0, 0, 0);
        arrows->setSpacing(0);
        // Only the height is fixed: the two arrows share one row below the list and take their
        // width from the layout.
        m_ui.prevBtn->setFixedHeight(kArrowSide);
        m_ui.nextBtn->setFixedHeight(kArrowSide);
        arrows->addWidget(m_ui.prevBtn);
        arrows->addWidget(m_ui.nextBtn);
        box->addLayout(arrows);
    } else {
        // With a width of 375 and a spacing of 5 the list gets 375 - 10 - 40 = 325 pixels; the two
        // spacings are the gaps between the list and the arrows.
        list->setFixedSize(nonNegative(m_width - 2 * m_spacing - kArrowsLength, m_height));
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(m_spacing);
        m_ui.prevBtn->setFixedSize(nonNegative(kArrowSide, m_height));
        m_ui.nextBtn->setFixedSize(nonNegative(kArrowSide, m_height));
        box->addWidget(m_ui.prevBtn);
        box->addWidget(list);
        box->addWidget(m_ui.nextBtn);
    }
}

// Meant for an empty list: buildList appends rows and nothing is cleared here. To fill the strip
// again, use refreshList.
void ScreenButtonListFrame::setPlaceId(int placeId, int perPage)
{
    m_placeId = placeId;
    m_perPage = perPage > 0 ? perPage : kDefaultPerPage;
    loadEntries();
    computeItemSize();
    buildList();
}

// Reads the entries again and starts over on the first page with the first row marked; no
// selection is signalled.
void ScreenButtonListFrame::refreshList()
{
    // Clearing the list deletes its items, so the pointer to the current one has to be dropped
    // first.
    m_currentItem = nullptr;
    m_ui.listWidget->clear();
    loadEntries();
    computeItemSize();
    buildList();
}

// Same rebuild from records the caller has already read, without touching the database.
void ScreenButtonListFrame::refreshList(const std::vector<WallData> &walls, const std::vector<MatrixInfo> &matrices)
{
    m_currentItem = nullptr;
    m_ui.listWidget->clear();
    setEntries(walls, matrices);
    computeItemSize();
    buildList();
}

// Fits the existing rows to a new strip size without rebuilding them, so the page, the marks and
// the current entry survive. Call it after setSize.
void ScreenButtonListFrame::resizeItems()
{
    computeItemSize();
    QListWidget *list = m_ui.listWidget;
    if (m_vertical) {
        list->setFixedSize(nonNegative(m_width, m_height - 2 * m_spacing - kArrowsLength));
    } else {
        list->setFixedSize(nonNegative(m_width - 2 * m_spacing - kArrowsLength, m_height));
        // The arrows stay as high as the strip.
        m_ui.prevBtn->setFixedSize(nonNegative(kArrowSide, m_height));
        m_ui.nextBtn->setFixedSize(nonNegative(kArrowSide, m_height));
    }
    list->setSpacing(m_spacing);
    const QSize itemSize = nonNegative(m_itemWidth, m_itemHeight);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        // The container and the item's size hint are changed together, since the hint decides the
        // space the list reserves for the row.
        if (QWidget *container = list->itemWidget(item))
            container->resize(itemSize);
        item->setSizeHint(itemSize);
    }
}

// Null for a row outside the list, because item() then returns null.
MyStatusButton *ScreenButtonListFrame::buttonAt(int row) const
{
    const QListWidgetItem *item = m_ui.listWidget->item(row);
    return item ? qobject_cast<MyStatusButton *>(item->data(ButtonRole).value<QObject *>()) : nullptr;
}

// Walls in their stored sort order, then matrices in table order. Both readers list every
// wall and matrix whatever the place and the user: everything is granted to the one user.
void ScreenButtonListFrame::loadEntries()
{
    std::vector<WallData> walls;
    SQLiteDB::WallTable().getList(walls);
    std::vector<MatrixInfo> matrices;
    SQLiteDB::MatrixTable().getList(m_placeId, matrices, UIData::instance()->getCurrentUserId());
    setEntries(walls, matrices);
}

// The second value is the wall type that signalsSelWall later reports: 1 for a wall, 0 for a
// matrix. Ids alone would not do, as a wall and a matrix may share one.
void ScreenButtonListFrame::setEntries(const std::vector<WallData> &walls, const std::vector<MatrixInfo> &matrices)
{
    m_entries.clear();
    for (const WallData &wall : walls)
        m_entries.append({wall.id, 1, entryName(wall.name)});
    for (const MatrixInfo &matrix : matrices)
        m_entries.append({matrix.id, 0, entryName(matrix.name)});
}

// Along the strip an item gets an equal share of the list less one pixel: 325 pixels with 5 per
// page give 325 / 5 - 1 = 64. Across it, the item takes the widget's actual extent. A tiny strip
// can give a negative result, which the callers clamp.
void ScreenButtonListFrame::computeItemSize()
{
    if (m_vertical) {
        m_itemWidth = width();
        m_itemHeight = (m_height - 2 * m_spacing - kArrowsLength) / m_perPage - 1;
    } else {
        m_itemHeight = height();
        m_itemWidth = (m_width - 2 * m_spacing - kArrowsLength) / m_perPage - 1;
    }
}

// The row number doubles as the index into m_entries, which holds only when the list was empty
// before.
void ScreenButtonListFrame::buildList()
{
    m_currentItem = nullptr;
    m_page = 0;
    m_pageCount = 0;
    QListWidget *list = m_ui.listWidget;
    const QSize itemSize = nonNegative(m_itemWidth, m_itemHeight);
    for (int row = 0; row < m_entries.size(); ++row) {
        const WallButtonEntry &entry = m_entries.at(row);
        auto *container = new QWidget(list);
        auto *box = new QVBoxLayout(container);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        auto *button = new MyStatusButton(container);
        box->addWidget(button);
        // Constructing the item with the list as parent already appends it, so no separate insert
        // follows.
        auto *item = new QListWidgetItem(list);
        // After the button's own toggle, which it connected first.
        connect(button, SIGNAL(clicked()), this, SLOT(onBtnClicked()));

        button->setText(entry.name);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        styleButton(button, entry.name, row);

        item->setData(ButtonRole, QVariant::fromValue(static_cast<QObject *>(button)));
        item->setData(IdRole, uint(entry.id));
        item->setData(WallTypeRole, uint(entry.wallType));
        // The way back from button to item, stored as a plain number that itemOfButton only
        // compares.
        button->setProperty(kItemProperty, QVariant::fromValue(quintptr(item)));
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(itemSize);
        container->resize(itemSize);
        // From here the list owns the container and removes it together with the item.
        list->setItemWidget(item, container);
    }
    const int n = m_entries.size();
    // Rounds up: 12 entries with 5 per page give 16 / 5 = 3 pages, and no entries give 0.
    m_pageCount = (n + m_perPage - 1) / m_perPage;
    m_page = 0;
    // With one entry or none there is nothing to choose, so the whole strip is hidden.
    setVisible(n > 1);
}

// Status 1 shows the normal look, status 0 the selected one.
void ScreenButtonListFrame::styleButton(MyStatusButton *button, const QString &text, int row) const
{
    // The "on" text carries the normal colour and the "off" text the selected one, matching the
    // inverted status values.
    button->setOnTextStyle(text, m_style.fontSize, m_style.bold, m_style.normalTextColor);
    button->setOffTextStyle(text, m_style.fontSize, m_style.bold, m_style.selectedTextColor);
    button->setBkStyle(m_style.normalBkColor, m_style.selectedBkColor, m_style.normalBkImage,
                       m_style.selectedBkImage, 0);
    button->setStatus(row == markedRow() ? 0 : 1);
}

// Without a current entry row 0 counts as marked, so the first button looks selected although no
// selection was signalled for it.
int ScreenButtonListFrame::markedRow() const
{
    const int row = m_currentItem ? m_ui.listWidget->row(m_currentItem) : -1;
    return row < 0 ? 0 : row;
}

void ScreenButtonListFrame::markRows()
{
    const int marked = markedRow();
    for (int row = 0; row < m_ui.listWidget->count(); ++row)
        if (MyStatusButton *button = buttonAt(row))
            button->setStatus(row == marked ? 0 : 1);
}

// Shows the rows from first up to but not including end: page 1 with 5 per page shows rows 5 to 9.
void ScreenButtonListFrame::showPageRows()
{
    QListWidget *list = m_ui.listWidget;
    const int first = m_perPage * m_page;
    const int end = m_perPage * (m_page + 1);
    for (int row = 0; row < list->count(); ++row)
        list->setRowHidden(row, row < first || row >= end);
}

void ScreenButtonListFrame::onNextClicked()
{
    // Also covers an empty list: the page count is 0 and page 0 is already past -1.
    if (m_page >= m_pageCount - 1)
        return;
    ++m_page;
    showPageRows();
    if (m_page > 0)
        m_ui.prevBtn->setContentHidden(0);
    // Going from page 0 to 1 of two pages reveals the previous arrow and hides the next one in the
    // same click.
    if (m_page == m_pageCount - 1)
        m_ui.nextBtn->setContentHidden(1);
}

void ScreenButtonListFrame::onPrevClicked()
{
    if (m_page <= 0)
        return;
    --m_page;
    showPageRows();
    if (m_page == 0)
        m_ui.prevBtn->setContentHidden(1);
    if (m_page < m_pageCount - 1)
        m_ui.nextBtn->setContentHidden(0);
}

// Null when there is no button, or when its property is missing and reads as 0, which no item's
// address equals.
QListWidgetItem *ScreenButtonListFrame::itemOfButton(const QObject *button) const
{
    if (!button)
        return nullptr;
    const quintptr wanted = button->property(kItemProperty).value<quintptr>();
    // Matched against the list's own items, so a stale value is never followed.
    QListWidget *list = m_ui.listWidget;
    for (int row = 0; row < list->count(); ++row)
        if (quintptr(list->item(row)) == wanted)
            return list->item(row);
    return nullptr;
}

void ScreenButtonListFrame::onBtnClicked()
{
    // The button toggled its own look before this slot: the marks are set again from the
    // current entry, so a click on the current one leaves it selected.
    QListWidgetItem *item = itemOfButton(sender());
    // A first click on row 0 still counts as a change when it was marked only by default, because
    // m_currentItem is null until then.
    const bool changed = item && item != m_currentItem;
    if (changed)
        m_currentItem = item;
    markRows();
    // Comes last because a slot that refreshes the list deletes item; the marks are already right
    // when the slots run.
    if (changed)
        emit signalsSelWall(item->data(WallTypeRole).toInt(), item->data(IdRole).toInt());
}

// Follows a selection made elsewhere. It emits nothing, so the choice is not echoed back, and it
// leaves the page as it is; an unknown entry changes nothing.
void ScreenButtonListFrame::onWallShown(int wallType, int id)
{
    QListWidget *list = m_ui.listWidget;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        if (item->data(WallTypeRole).toInt() == wallType && item->data(IdRole).toInt() == id) {
            m_currentItem = item;
            markRows();
            return;
        }
    }
}

// Lets the owner set an arrow directly (non-zero which means next); otherwise the arrows change
// only when a page is turned.
void ScreenButtonListFrame::onButtonStatus(int which, int hidden)
{
    (which ? m_ui.nextBtn : m_ui.prevBtn)->setContentHidden(hidden);
}

// Overrides the visibility buildList chose, until the next rebuild decides it again.
void ScreenButtonListFrame::onListStatus(int visible)
{
    setVisible(visible != 0);
}

void ScreenButtonListFrame::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Without a panel colour the strip paints nothing of its own, and whatever lies behind it
    // stays visible.
    if (m_panelColor.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(m_panelColor));
}
