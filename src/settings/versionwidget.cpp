/*
 * Shows the stored encoders and decoders with their firmware versions in two read-only tables, and
 * joins them with the software settings page as three tabs. Each table is read on the database
 * thread, then replaced and filled in slices by its RowFeed. A name reported by a node finds its
 * row through a TableRowIndex on the address column and is stored if it differs from the one
 * shown. The tab page reloads a table when the change flags or change counts of UIData tell of new
 * data.
 */
#include "settings/versionwidget.h"

#include "base/helpers.h"
#include "core/uidata.h"
#include "db/inputtable.h"
#include "db/outputtable.h"
#include "db/sourcetable.h"
#include "db/tableslice.h"
#include "settings/nodelistwidget.h"
#include "settings/systemsettingform.h"
#include "settings/tablerowindex.h"
#include "widgets/rowfeed.h"
#include "widgets/sorttableitems.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QScroller>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>
#include <memory>

#include <vector>

namespace {

constexpr int kRowHeight = 48;
// The order must match the header labels and the widths given to makeTable, both of which go by
// position.
enum Column { NumberColumn, IdColumn, IpColumn, NameColumn, ModelColumn, VersionColumn };

// Item decides how a column sorts, since sortItems compares through the item class. Plain items
// compare as text, which puts "10" before "9", hence the special classes for numbers and
// addresses.
template<typename Item = QTableWidgetItem>
Item *centred(const QString &text)
{
    auto *item = new Item(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// The six columns both tables share, with their widths; the last one stretches.
QTableWidget *makeTable(QWidget *owner, const QStringList &headers, const int (&widths)[5])
{
    auto *layout = new QVBoxLayout(owner);
    auto *table = new QTableWidget(owner);
    table->setObjectName(QStringLiteral("tableWidget"));
    layout->addWidget(table);
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < 5; ++c)
        table->setColumnWidth(c, widths[c]);
    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setHighlightSections(false);
    // Only the indicator is set; automatic sorting stays off. With it on, the table could move a
    // new row between two setItem calls of appendRow and the remaining cells would land in another
    // row.
    header->setSortIndicator(0, Qt::AscendingOrder);
    table->verticalHeader()->setVisible(false);
    table->setShowGrid(false);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setContextMenuPolicy(Qt::NoContextMenu);
    table->setMinimumWidth(200);
    // Dragging with the left mouse button scrolls the table as a finger would.
    QScroller::grabGesture(table, QScroller::LeftMouseButtonGesture);
    return table;
}

void appendRow(QTableWidget *table, int id, const QString &ip, const QString &name, int model, const QString &version)
{
    const int row = table->rowCount();
    table->insertRow(row);
    table->setRowHeight(row, kRowHeight);
    // The number is the place at insertion, counted from one, and moves with its row when the
    // table is sorted. Sorting by this column therefore brings back the order in which the rows
    // were read.
    table->setItem(row, NumberColumn, centred<NumberTableWidgetItem>(QString::number(row + 1)));
    table->setItem(row, IdColumn, centred<NumberTableWidgetItem>(QString::number(id)));
    table->setItem(row, IpColumn, centred<IPTableWidgetItem>(ip));
    table->setItem(row, NameColumn, centred(name));
    table->setItem(row, ModelColumn, centred(UIData::instance()->getModelName(model)));
    table->setItem(row, VersionColumn, centred(version));
}

QString nameOf(const QTableWidget *table, int row)
{
    const QTableWidgetItem *item = table->item(row, NameColumn);
    return item ? item->text() : QString();
}

void setName(QTableWidget *table, int row, const QString &name)
{
    if (QTableWidgetItem *item = table->item(row, NameColumn))
        item->setText(name);
}

// Replaces the rows of a version table by those read on the database thread: the table
// keeps what it shows until they come, a slice at a time.
template<class Row>
std::function<void(std::vector<Row> &)> showRows(QTableWidget *table, RowFeed *feed,
                                                 std::function<void(const Row &)> add)
{
    // The table and the feed are captured as plain pointers, so both have to exist before this
    // function is made and outlive its use.
    return [table, feed, add](std::vector<Row> &read) {
        feed->stop();
        table->clearContents();
        table->setRowCount(0);
        // The rows move into shared storage without being copied, and the feed's callback keeps
        // them alive after this function has returned. The caller's vector must not be used for
        // its contents afterwards.
        auto rows = std::make_shared<const std::vector<Row>>(std::move(read));
        feed->start(int(rows->size()), [rows, add](int i) { add((*rows)[std::size_t(i)]); });
        table->viewport()->update();
    };
}

} // namespace

// ---- Decoders ----

RXInfoWidget::RXInfoWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RXInfoWidget"));
    resize(1165, 591);
    m_table = makeTable(this, {tr("序号"), tr("ID"), tr("IP"), tr("名称"), tr("主板信息"), tr("固件版本")},
                        {80, 128, 260, 260, 128});
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &RXInfoWidget::onTableWidgetHeadClicked1);
    // The feed has to be created before loadNodes, which hands its pointer on by value. The index
    // needs no call when rows change: it watches the table's model and rebuilds at the next
    // lookup.
    m_feed = new RowFeed(this);
    m_ipIndex = new TableRowIndex(m_table, IpColumn);
    loadNodes();
}

void RXInfoWidget::refresh()
{
    loadNodes();
}

void RXInfoWidget::loadNodes()
{
    // The first function runs on the database thread and so touches no widget; the second fills
    // the table with the result. The number of rows read is bounded by the limit that readNodeRows
    // passes in.
    m_read.read<std::vector<OutputNode>>(
        [](std::vector<OutputNode> &nodes) {
            SQLiteDB::readNodeRows("RXInfoWidget", "decoders", nodes, [](int limit, std::vector<OutputNode> &rows) {
                SQLiteDB::OutputTable().getFirstNodes(limit, rows);
            });
        },
        showRows<OutputNode>(m_table, m_feed, [this](const OutputNode &node) { addRow(node); }),
        QStringLiteral("the decoder versions of the settings"));
}

void RXInfoWidget::addRow(const OutputNode &node)
{
    appendRow(m_table, node.id, fieldText(node.ip), fieldText(node.name), node.dev_model, fieldText(node.version));
}

void RXInfoWidget::onTableWidgetHeadClicked1(int col)
{
    // Rows added after the sort would be appended at the end, out of order, so those still waiting
    // are added first.
    m_feed->finish(); // the whole list is sorted
    // Flipped before the sort, so m_sortOrder names the order now shown. The encoder table flips
    // it afterwards, and there it names the order of the next click.
    m_sortOrder = m_sortOrder == 0 ? 1 : 0;
    m_table->sortItems(col, m_sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void RXInfoWidget::onGetUserInfo(QString ip, QString mac, UserDefInfo info)
{
    Q_UNUSED(mac)
    const QString name = fieldText(info.name);
    const int row = m_ipIndex->firstRow(ip);
    // An address that is not listed or a name that is not valid changes neither the cell nor the
    // database.
    if (row < 0 || !NodeListWidget::isValidName(name))
        return;
    const QByteArray cut = UIData::cutUtf8(name, int(sizeof(OutputNode::name)) - 1);
    // The comparison uses the name cut to the stored field, so a node repeating a long name it is
    // already listed under causes no write.
    if (nameOf(m_table, row) == QString::fromUtf8(cut))
        return;
    setName(m_table, row, QString::fromUtf8(cut));
    NodeListWidget::storeReportedName(NodeListWidget::NodeKind::Decoder, ip, cut);
}

// ---- Encoders ----

TXInfoWidget::TXInfoWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TXInfoWidget"));
    resize(1156, 674);
    m_table = makeTable(this, {tr("序号"), tr("ID"), tr("IP"), tr("名称"), tr("主板信息"), tr("固件版本")},
                        {80, 80, 360, 360, 128});
    m_table->horizontalHeader()->setSectionResizeMode(NumberColumn, QHeaderView::Fixed);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &TXInfoWidget::onTableWidgetHeadClicked);
    m_feed = new RowFeed(this);
    // Names arrive by address, so the index is built on that column; setting a name does not make
    // it stale.
    m_ipIndex = new TableRowIndex(m_table, IpColumn);
    loadNodes();
}

void TXInfoWidget::refresh()
{
    loadNodes();
}

void TXInfoWidget::loadNodes()
{
    m_read.read<std::vector<InputNodeInfo>>(
        [](std::vector<InputNodeInfo> &nodes) {
            SQLiteDB::readNodeRows("TXInfoWidget", "encoder channels", nodes,
                                     [](int limit, std::vector<InputNodeInfo> &rows) {
                                         SQLiteDB::InputTable().getSourceTableList(rows, limit);
                                     });
        },
        showRows<InputNodeInfo>(m_table, m_feed, [this](const InputNodeInfo &node) { addRow(node); }),
        QStringLiteral("the encoder versions of the settings"));
}

void TXInfoWidget::addRow(const InputNodeInfo &node)
{
    appendRow(m_table, node.id, fieldText(node.ip), fieldText(node.name), node.dev_model, fieldText(node.version));
}

void TXInfoWidget::onTableWidgetHeadClicked(int col)
{
    m_feed->finish(); // the whole list is sorted
    m_table->sortItems(col, m_sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_sortOrder = m_sortOrder == 0 ? 1 : 0;
}

void TXInfoWidget::onGetUserInfo(QString ip, QString mac, UserDefInfo info)
{
    Q_UNUSED(mac)
    const QString name = fieldText(info.name);
    const int row = m_ipIndex->firstRow(ip);
    if (row < 0)
        return;
    // Has to be read before the cell is overwritten. The encoder table shows even a name that is
    // not valid, but stores only a valid one that differs from the cell.
    const bool changed = nameOf(m_table, row) != name;
    setName(m_table, row, name);
    if (!changed || !NodeListWidget::isValidName(name))
        return;
    // The cell keeps the full name, while the database gets it cut to the name field of a source
    // record, less one byte for the terminating zero.
    const QByteArray cut = UIData::cutUtf8(name, int(sizeof(DataQRM_Source_DevInfo::name)) - 1);
    NodeListWidget::storeReportedName(NodeListWidget::NodeKind::Encoder, ip, cut);
}

void TXInfoWidget::onUdpSearchReturn(SearchNode node)
{
    Q_UNUSED(node)
}

// ---- The software management tab ----

VersionWidget::VersionWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VersionWidget"));
    resize(602, 410);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(tabs);
    // Both tables start their first read in their constructors, so the page needs no refresh after
    // it is built. The tab order comes from the addTab calls, not from the order of creation.
    m_tx = new TXInfoWidget(tabs);
    m_rx = new RXInfoWidget(tabs);
    m_system = new SystemSettingForm(tabs);
    // These three labels read the same in every language.
    tabs->addTab(m_system, QStringLiteral("App"));
    tabs->addTab(m_tx, QStringLiteral("TX"));
    tabs->addTab(m_rx, QStringLiteral("RX"));
    // The tables have just been asked to load, so the present counts are taken as seen; otherwise
    // the first visit could read everything again.
    m_sourcesSeen = UIData::instance()->sourcesChangeCount();
    m_wallsSeen = UIData::instance()->wallsChangeCount();
}

void VersionWidget::refresh()
{
    // The flags stay set until the page manager has reacted to them, so every visit of
    // the tab while the settings window is open reloads again. A page's settings frame
    // outlives that reaction: the counts tell of changes made in an earlier opening.
    UIData *ui = UIData::instance();
    // Either sign is enough. With a count of 5 seen and 7 now, the encoders reload even if the
    // flag is already cleared; 7 is then remembered, and the next visit reloads only on a set flag
    // or a new count.
    if (ui->getSourcesChanged() || ui->sourcesChangeCount() != m_sourcesSeen) {
        m_sourcesSeen = ui->sourcesChangeCount();
        m_tx->refresh();
    }
    // The decoder table follows the wall changes and is judged apart from the encoders, so a
    // change to one kind does not reload the other. The software page is not reloaded here.
    if (ui->getWallsChanged() || ui->wallsChangeCount() != m_wallsSeen) {
        m_wallsSeen = ui->wallsChangeCount();
        m_rx->refresh();
    }
}
