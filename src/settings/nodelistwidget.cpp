// The table, buttons, overlay and row operations the decoder and encoder lists share.
#include "settings/nodelistwidget.h"

#include "widgets/rowfeed.h"

#include "core/globaldata.h"
#include "core/prompt.h"
#include "db/outputtable.h"
#include "db/sourcetable.h"
#include "net/nodecommand.h"
#include "net/searchworker.h"
#include "net/udpsearchthread.h"
#include "settings/tablerowindex.h"
#include "widgets/loading.h"
#include "widgets/maskwidget.h"
#include "widgets/rowbuttons.h"
#include "widgets/sorttableitems.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScroller>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Holds one factory for all lists. The function-local static is created on first use, so setting
// it does not depend on the initialisation order of other files. While it is empty, the
// constructor makes a SearchThreadWorker.
NodeListWidget::SearchWorkerFactory &workerFactory()
{
    static NodeListWidget::SearchWorkerFactory factory;
    return factory;
}

// The item class is a parameter because the number, id and IP columns use item types of their own,
// while the others use the plain one.
template<class Item = QTableWidgetItem>
Item *centred(const QString &text)
{
    auto *item = new Item(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

MaskWidget *NodeListWidget::mask() const
{
    return m_mask;
}

// Affects lists constructed afterwards; an existing list keeps the worker it made in its
// constructor.
void NodeListWidget::setSearchWorkerFactory(SearchWorkerFactory factory)
{
    workerFactory() = std::move(factory);
}

NodeListWidget::NodeListWidget(const QString &ipHeader, const QString &nameHeader, int buttonHeight,
                               QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_refreshButton = new QPushButton(tr("刷新"), this);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshButton->setMinimumSize(120, buttonHeight);
    m_deleteButton = new QPushButton(tr("删除"), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setMinimumSize(120, buttonHeight);
    top->addWidget(m_refreshButton);
    top->addWidget(m_deleteButton);
    top->addStretch(1);
    outer->addLayout(top);

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    outer->addWidget(m_table, 1);
    m_table->setColumnCount(6);
    m_table->setHorizontalHeaderLabels({tr("全选"), tr("序号"), tr("ID"), ipHeader, nameHeader, tr("操作")});
    // Five widths for six columns: the last one, with the row buttons, stretches over what is
    // left.
    const int widths[] = {50, 80, 128, 260, 260};
    for (int c = 0; c < 5; ++c)
        m_table->setColumnWidth(c, widths[c]);
    QHeaderView *header = m_table->horizontalHeader();
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setHighlightSections(false);
    header->setSortIndicator(0, Qt::AscendingOrder);
    m_table->verticalHeader()->setVisible(false);
    m_table->setShowGrid(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setContextMenuPolicy(Qt::NoContextMenu);
    m_table->setMinimumWidth(200);
    QScroller::grabGesture(m_table, QScroller::LeftMouseButtonGesture);

    m_worker = workerFactory() ? workerFactory()() : new SearchThreadWorker;
    m_worker->setParent(this);
    m_query = new UdpSearchThread;

    m_loading = new Loading(this);
    m_loading->hide();
    m_feed = new RowFeed(this);
    m_ipIndex = new TableRowIndex(m_table, IpColumn);
    m_idIndex = new TableRowIndex(m_table, IdColumn);
}

void NodeListWidget::feedRows(int count, std::function<void(int)> add)
{
    m_feed->start(count, std::move(add));
}

bool NodeListWidget::rowsComing() const
{
    return m_feed->busy();
}

// Adds the rows still waiting in the feed at once. Methods that work on the whole table or on its
// last row call this first, since rowCount() is too small while rows are still coming.
void NodeListWidget::completeRows()
{
    m_feed->finish();
}

NodeListWidget::~NodeListWidget()
{
    if (m_mask)
        m_mask->deleteLater();
    // Disconnecting comes before stopping, so signals sent while the search ends cannot reach a
    // list that is being destroyed.
    m_worker->disconnect(this);
    m_worker->stopSearch();
    delete m_worker;
    m_query->disconnect(this);
    // The query was created without a parent, so it is deleted here by hand.
    delete m_query;
    delete m_loading;
}

void NodeListWidget::insertRow(int row, int number, int id, const QString &ip, const QString &name,
                               const QVariant &userData)
{
    m_table->insertRow(row);
    m_table->setRowHeight(row, kRowHeight);
    auto *check = centred(QString());
    check->setCheckState(Qt::Unchecked);
    // The caller's data for the row is kept on the check item and so travels with that item.
    check->setData(Qt::UserRole, userData);
    m_table->setItem(row, CheckColumn, check);
    m_table->setItem(row, NumberColumn, centred<NumberTableWidgetItem>(QString::number(number)));
    m_table->setItem(row, IdColumn, centred<NumberTableWidgetItem>(QString::number(id)));
    m_table->setItem(row, IpColumn, centred<IPTableWidgetItem>(ip));
    m_table->setItem(row, NameColumn, centred(name));

    QList<QPushButton *> made;
    QWidget *cell = makeRowButtonCell(
        m_table, {{"editButton", tr("编辑")}, {"upButton", tr("上移")}, {"downButton", tr("下移")}}, &made);
    // Handlers pair with the buttons by position: 0 edit, 1 up, 2 down. A button added to the cell
    // needs a handler at the same index, or the loop below reads past this array.
    void (NodeListWidget::*const handlers[])() = {&NodeListWidget::onEditClicked, &NodeListWidget::onUpClicked,
                                                &NodeListWidget::onDownClicked};
    // Queued, the slot runs after the button has finished its own click handling; sender() still
    // names the button there.
    for (int i = 0; i < made.size(); ++i)
        connect(made.at(i), &QPushButton::clicked, this, handlers[i], Qt::QueuedConnection);
    m_table->setCellWidget(row, ButtonColumn, cell);
}

// Works only inside a slot started by a row button's signal; a direct call has no sender and gives
// -1. The button must be a direct child of the cell widget, because its parent is what is
// compared.
int NodeListWidget::senderRow() const
{
    auto *button = qobject_cast<QWidget *>(sender());
    if (!button || !button->parentWidget())
        return -1;
    // The row whose cell widget holds the button; rows move, so it is looked up.
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->cellWidget(r, ButtonColumn) == button->parentWidget())
            return r;
    return -1;
}

int NodeListWidget::rowOfId(int id) const
{
    // The index is searched by text, so the id is formatted exactly as insertRow wrote it into the
    // column.
    return m_idIndex->firstRow(QString::number(id));
}

int NodeListWidget::rowOfIp(const QString &ip) const
{
    return m_ipIndex->firstRow(ip);
}

void NodeListWidget::storeReportedName(NodeKind kind, const QString &ip, const QByteArray &name)
{
    // The closure owns copies of both byte arrays, so the pointers from constData() are still
    // valid when the write runs later. It uses no member of the list and can therefore outlast it.
    const QByteArray address = ip.toUtf8();
    DbWorker::instance()->post(
        [kind, address, name] {
            if (kind == NodeKind::Decoder)
                SQLiteDB::OutputTable().updateNodeNameByIP(address.constData(), name.constData());
            else
                SQLiteDB::SourceTable().updateSourceNameByIP(address.constData(), name.constData());
        },
        nullptr, {}, QStringLiteral("the name %1 reported for itself").arg(ip));
}

void NodeListWidget::refreshThenSearch(std::function<std::int64_t()> maxSort, std::function<void(std::int64_t)> begin)
{
    // A refresh asked for while the previous read is under way is dropped, so begin does not run
    // twice for overlapping requests.
    if (m_refreshRead.reading())
        return;
    // maxSort runs in the reading callback and must not touch widgets; begin receives its result
    // in the second callback, where the table may be changed.
    m_refreshRead.read<std::int64_t>(
        [maxSort](std::int64_t &max) { max = maxSort(); },
        [this, begin](std::int64_t &max) {
            // The order matters: begin sees the full table, and the search starts only after begin
            // has received the highest sort key. The overlay appears only if the worker reports a
            // start, so a refused search does not block the list.
            completeRows();
            begin(max);
            if (m_worker->startSearch(3))
                showLoading();
        },
        QStringLiteral("the sort keys of the %1").arg(QLatin1String(metaObject()->className())));
}

void NodeListWidget::setNameText(int row, const QString &name)
{
    if (QTableWidgetItem *item = m_table->item(row, NameColumn))
        item->setText(name);
}

QString NodeListWidget::nameText(int row) const
{
    const QTableWidgetItem *item = m_table->item(row, NameColumn);
    return item ? item->text() : QString();
}

bool NodeListWidget::isChecked(int row) const
{
    const QTableWidgetItem *item = m_table->item(row, CheckColumn);
    return item && item->checkState() == Qt::Checked;
}

// Returns true when the click was on the check column and has been dealt with, and false for any
// other column, which is left to the caller.
bool NodeListWidget::headerClickedSelectAll(int col)
{
    if (col != CheckColumn)
        return false;
    // Rows are inserted unchecked, so any still to come would miss the new state if they were not
    // added first.
    completeRows();
    // The toggle follows its own flag and not the boxes: after a click that checked everything,
    // the next one unchecks everything, even if some boxes were changed by hand in between.
    m_selectAll = !m_selectAll;
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (QTableWidgetItem *item = m_table->item(r, CheckColumn))
            item->setCheckState(m_selectAll ? Qt::Checked : Qt::Unchecked);
    return true;
}

void NodeListWidget::showLoading()
{
    showMask(true);
    m_loading->setSize(100, 100);
    // The overlay covers the whole list widget, buttons included, while its animation is centred
    // on the table.
    m_loading->setFixedSize(size());
    m_loading->move(0, 0);
    m_loading->moveToCenter(m_table);
    m_loading->setCancelVisible(false);
    m_loading->startAnimation();
    // Raised after the mask is shown, since the mask would otherwise lie over the animation.
    m_loading->raise();
    m_loading->show();
}

void NodeListWidget::hideLoading()
{
    showMask(false);
    m_loading->stopAnimation();
    m_loading->hide();
}

void NodeListWidget::showMask(bool show)
{
    MaskWidget::shadeWindowOf(m_mask, this, show);
    // The overlay stays above the shade of its own window.
    if (show && m_loading->isVisible())
        m_loading->raise();
}

QString NodeListWidget::askName(const QString &initial)
{
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("renameDialog"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(tr("重命名"));
    dialog.setLabelText(tr("请输入名称"));
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(initial);
    if (Prompt::current()->exec(&dialog) != QDialog::Accepted)
        return QString();
    // Accepted with an empty text is told apart from a cancel by being non-null.
    const QString text = dialog.textValue();
    return text.isNull() ? QStringLiteral("") : text;
}

void NodeListWidget::onEditClicked()
{
    completeRows();
    const int row = senderRow();
    if (row < 0)
        return;
    m_table->selectRow(row);
    showMask(true);
    const QString text = askName(rowName(row));
    // Null means the dialog was cancelled and passes silently; an accepted empty text gets the
    // message instead of a rename.
    if (!text.isNull()) {
        if (text.isEmpty())
            GlobalData::instance()->showInformation(tr("提示"), tr("名称不能为空"), QMessageBox::Ok);
        else
            renameRow(row, text);
    }
    showMask(false);
}

void NodeListWidget::onUpClicked()
{
    completeRows();
    const int row = senderRow();
    // Leaves out both the first row, which has nothing above it, and -1 for no row found.
    if (row > 0)
        onMoveRow(row, -1);
}

void NodeListWidget::onDownClicked()
{
    completeRows();
    const int row = senderRow();
    // With five rows, row 3 can still move down and row 4 cannot.
    if (row >= 0 && row < m_table->rowCount() - 1)
        onMoveRow(row, 1);
}

// Asks once, then calls deleteRow for each checked row. The callback removes the row's data and
// reports success; it must leave the table row alone, because that is removed here.
void NodeListWidget::deleteCheckedRows(const std::function<bool(int row)> &deleteRow)
{
    const int answer = GlobalData::instance()->showMessageBox(tr("提示"), tr("确定删除吗?"),
                                                              QMessageBox::Yes | QMessageBox::Default,
                                                              QMessageBox::No | QMessageBox::Escape);
    if (answer != QMessageBox::Yes)
        return;
    completeRows();
    bool failed = false;
    // The index advances only past rows that stay. With rows 0 and 1 checked, removing row 0 moves
    // the old row 1 to index 0, where the next pass finds it.
    for (int row = 0; row < m_table->rowCount();) {
        if (!isChecked(row)) {
            ++row;
            continue;
        }
        if (!deleteRow(row)) {
            failed = true;
            // A row that could not be deleted stays checked and is stepped over; without the step
            // the loop would retry it for ever. However many fail, one message follows at the end.
            ++row;
            continue;
        }
        m_table->removeRow(row);
    }
    if (failed)
        GlobalData::instance()->showInformation(tr("提示"), tr("删除失败"), QMessageBox::Ok);
}

void NodeListWidget::sendUserBoardInfo(const QString &ip, const QString &name)
{
    sendJsonToNode(ip, QJsonObject{{QStringLiteral("cmd"), QStringLiteral("setuserboardinfo")},
                                   {QStringLiteral("name"), name}});
}
