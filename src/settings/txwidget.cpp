/*
 * Lists the encoder sources in a table and keeps the table, the database and the nodes in step.
 * The stored rows come first, and each node is asked for its details as its row is added. A search
 * passes every reply through one filter, which lists new encoders and collects them in
 * m_searchList, with the raw replies at the same indexes of m_searchReplies. Answers that arrive
 * meanwhile complete those collected records in memory; the search end writes them in one batch
 * and empties both lists. With nothing collected for an address, an answer goes to the listed row
 * and straight to the database.
 */
#include "settings/txwidget.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbmaintenance.h"
#include "db/dboperation.h"
#include "db/inputtable.h"
#include "db/nodecmdtable.h"
#include "db/sourcetable.h"
#include "db/usertable.h"
#include "net/nodecommand.h"
#include "net/searchworker.h"
#include "net/udpsearchthread.h"
#include "widgets/rowfeed.h"
#include "sources/txsourcedevinfo.h"

#include <QDebug>
#include <QHeaderView>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

#include <cstring>

namespace {

// Goes with queries that address a node by its IP alone; an encoder found by a search is asked
// with the MAC of its reply.
const QString kAnyMac = QStringLiteral("FF:FF:FF:FF:FF:FF");

// Source names go into the 64-byte field whole characters at a time.
QByteArray cutName(const QString &name)
{
    // One byte stays free for the terminating zero. A name of 22 three-byte characters (66 bytes)
    // becomes 21 characters, exactly 63 bytes.
    return UIData::cutUtf8(name, int(sizeof(DataQRM_Source_DevInfo::name)) - 1);
}

} // namespace

TXWidget::TXWidget(QWidget *parent) : NodeListWidget(tr("IP地址"), tr("设备名称"), 38, parent)
{
    setObjectName(QStringLiteral("TXWidget"));
    // The queued connections below store copies of their arguments until the slot runs, so these
    // types have to be known to the meta-type system before a signal is emitted.
    qRegisterMetaType<SearchNode>();
    qRegisterMetaType<UserDefInfo>();
    qRegisterMetaType<ViAttrNode>();
    qRegisterMetaType<VencAttrNode>();
    resize(1156, 674);
    table()->horizontalHeader()->setSectionResizeMode(CheckColumn, QHeaderView::Fixed);
    SearchWorker *worker = searchWorker();
    // Queued, so the slots run from the event loop of this widget's thread, whichever thread
    // emits: they touch table items and the search lists without a lock.
    connect(worker, &SearchWorker::signalGetNode, this, &TXWidget::onSearchReturn, Qt::QueuedConnection);
    connect(worker, &SearchWorker::signalGetViAttr, this, &TXWidget::onViAtrrReturn, Qt::QueuedConnection);
    connect(worker, &SearchWorker::siganleGetUserDefInfo, this, &TXWidget::onGetUserInfo, Qt::QueuedConnection);
    connect(worker, &SearchWorker::searchFinish, this, &TXWidget::onSearchFinish, Qt::QueuedConnection);
    UdpSearchThread *query = queryThread();
    // signalGetNode is overloaded, so the one carrying a SearchNode is picked by type. It has its
    // own slot because these replies do not name a node at once.
    connect(query, qOverload<SearchNode>(&NodeDiscoveryThread::signalGetNode), this, &TXWidget::onUdpSearchReturn,
            Qt::QueuedConnection);
    connect(query, &NodeDiscoveryThread::signalGetViAttr, this, &TXWidget::onViAtrrReturn, Qt::QueuedConnection);
    connect(query, &NodeDiscoveryThread::signalGetVencAttr, this, &TXWidget::onVencAtrrReturn, Qt::QueuedConnection);
    connect(query, &NodeDiscoveryThread::signalViStateResp, this, &TXWidget::onViStateResp, Qt::QueuedConnection);
    connect(query, &NodeDiscoveryThread::siganleGetUserDefInfo, this, &TXWidget::onGetUserInfo, Qt::QueuedConnection);
    connect(query, &NodeDiscoveryThread::searchFinish, this, &TXWidget::onSearchFinish, Qt::QueuedConnection);
    connect(refreshButton(), &QPushButton::clicked, this, &TXWidget::onSearchBtnClicked, Qt::QueuedConnection);
    connect(deleteButton(), &QPushButton::clicked, this, &TXWidget::deleteItem, Qt::QueuedConnection);
    connect(table()->horizontalHeader(), &QHeaderView::sectionClicked, this, &TXWidget::onTableWidgetHeadClicked);
    loadSources();
}

void TXWidget::loadSources()
{
    readListedLater<DataQRM_Source_DevInfo>(
        "encoders",
        [](int limit, std::vector<DataQRM_Source_DevInfo> &rows) {
            // The sources granted to the administrator, whose id is read with them.
            int adminId = 0;
            // adminId keeps its 0 when the lookup writes nothing, and the sources are then read
            // for id 0.
            SQLiteDB::UserTable().getUserID("admin", &adminId);
            SQLiteDB::SourceTable().getGrantedFirst(adminId, limit, rows);
        },
        [] { return SQLiteDB::SourceTable().getMaxSort(); },
        [this](std::shared_ptr<const std::vector<DataQRM_Source_DevInfo>> sources, std::int64_t maxSort) {
            // The old rows go only now that the new ones are in hand, so the table is not empty
            // during the read.
            clearTableWidget();
            m_maxSort = maxSort;
            // Each row asks its node as it is added.
            feedRows(int(sources->size()), [this, sources](int i) {
                // The shared pointer held by the callback keeps the records alive: rows may still
                // be added after the function that started the feed has returned.
                const DataQRM_Source_DevInfo &source = (*sources)[std::size_t(i)];
                addRow(source);
                const QString ip = fieldText(source.ip);
                // The row comes before the questions, because onGetUserInfo and onVencAtrrReturn
                // match an answer to it by address and drop one that has no row.
                queryThread()->getViAttr(kAnyMac, ip);
                queryThread()->getUserDefInfo(kAnyMac, ip);
            });
        });
}

void TXWidget::clearTableWidget()
{
    // The feed stops before the rows go; otherwise it would go on adding rows of the old list to
    // the emptied table.
    rowFeed()->stop();
    table()->clearContents();
    table()->setRowCount(0);
}

void TXWidget::addRow(const DataQRM_Source_DevInfo &record, int row)
{
    // A negative row appends, any other inserts at that place. The number passed along counts from
    // one: index 4 gets number 5.
    const int at = row < 0 ? table()->rowCount() : row;
    insertRow(at, at + 1, record.dev_id, fieldText(record.ip), fieldText(record.name), QVariant::fromValue(record));
    table()->viewport()->update();
}

// Returns a copy, so a change to it is lost unless it goes back through setRowRecord. A row
// without a check item gives a default record.
DataQRM_Source_DevInfo TXWidget::rowRecord(int row) const
{
    const QTableWidgetItem *item = table()->item(row, CheckColumn);
    return item ? item->data(Qt::UserRole).value<DataQRM_Source_DevInfo>() : DataQRM_Source_DevInfo{};
}

// Changes the stored record but not the visible cells; callers that change the name also call
// setNameText.
void TXWidget::setRowRecord(int row, const DataQRM_Source_DevInfo &record)
{
    if (QTableWidgetItem *item = table()->item(row, CheckColumn))
        item->setData(Qt::UserRole, QVariant::fromValue(record));
}

void TXWidget::onSearchBtnClicked()
{
    refreshThenSearch([] { return SQLiteDB::SourceTable().getMaxSort(); },
                      [this](std::int64_t maxSort) {
                          // Both lists are emptied together because onSearchFinish pairs them by
                          // index. The highest sort value is taken afresh, so new encoders are
                          // numbered after the stored ones.
                          m_searchList.clear();
                          m_searchReplies.clear();
                          m_maxSort = maxSort;
                          m_selectAll = false;
                      });
}

// Returns true for known and new encoders alike and tells them apart through hasRow, which stays
// unwritten when the reply is dropped. Only a new encoder is added to the table and the search
// lists.
bool TXWidget::acceptReply(const SearchNode &reply, bool nameIt, bool *hasRow)
{
    // The lowest bit of dev_type must be set: type 3 passes, type 2 is dropped.
    if (!UIData::instance()->isSupportedModel(reply.dev_model) || !(reply.dev_type & 1))
        return false;
    const QString ip = fieldText(reply.ip);
    // The address becomes a table key, a stream address and a send target: it must be one.
    if (!isValidIpv4(ip))
        return false;
    // A source stored beyond the rows listed, at the same address, is known as a listed
    // one is; at another address it is listed, so the search end moves it as it moves others.
    SourceInfo stored{};
    // The ID column shows each row's dev_id.
    *hasRow = rowOfId(reply.id) >= 0 ||
              (rowsLeftOut() && SQLiteDB::SourceTable().getOneByDevId(reply.id, stored) == 0 && fieldText(stored.ip) == ip);
    // A repeated reply from a listed id also ends here, which keeps a node from being collected
    // twice in one search.
    if (*hasRow)
        return true;
    DataQRM_Source_DevInfo record{};
    fillTxSourceDevInfo(&record, ip.toUtf8().constData(), reply.id, ip);
    if (nameIt && !isValidName(fieldText(record.name))) {
        setTextField(record.name, QStringLiteral("TX_%1").arg(record.dev_id).toUtf8());
        sendUserBoardInfo(ip, fieldText(record.name));
    }
    // Counted up before use: with a highest stored value of 12, the first new encoder gets 13 and
    // the next 14.
    record.sort = ++m_maxSort;
    addRow(record);
    m_searchList.append(record);
    m_searchReplies.append(reply);
    return true;
}

void TXWidget::onSearchReturn(SearchNode searchNode)
{
    bool hasRow = false;
    // hasRow is not looked at here: known and new nodes are asked in the same way, with the MAC of
    // their reply.
    if (!acceptReply(searchNode, true, &hasRow))
        return;
    const QString ip = fieldText(searchNode.ip);
    const QString mac = fieldText(searchNode.mac);
    searchWorker()->getViAttr(mac, ip, searchNode.from_broadcast);
    searchWorker()->getUserDefInfo(mac, ip, searchNode.from_broadcast);
}

void TXWidget::onUdpSearchReturn(SearchNode searchNode)
{
    // No name is sent to the node at this point. If it reports no valid one before the search
    // ends, onSearchFinish gives it one.
    bool hasRow = false;
    if (!acceptReply(searchNode, false, &hasRow))
        return;
    const QString ip = fieldText(searchNode.ip);
    if (hasRow) {
        queryThread()->getViAttr(kAnyMac, ip);
        queryThread()->getUserDefInfo(kAnyMac, ip);
    } else {
        const QString mac = fieldText(searchNode.mac);
        queryThread()->getViAttr(mac, ip);
        queryThread()->getUserDefInfo(mac, ip);
    }
}

// Encoders collected by the running search are tried first. Their name changes only the record and
// the row, as the search end stores it. For other listed rows a changed name is written at once.
void TXWidget::onGetUserInfo(QString ip, QString mac, UserDefInfo info)
{
    Q_UNUSED(mac)
    const QString name = fieldText(info.name);
    const bool valid = isValidName(name);
    for (DataQRM_Source_DevInfo &record : m_searchList) {
        if (fieldText(record.ip) != ip)
            continue;
        // An invalid name leaves the record as it was, although the cell still shows what the node
        // reported.
        if (valid)
            setTextField(record.name, cutName(name));
        if (record.dev_id < 0)
            return;
        const int row = rowOfId(record.dev_id);
        if (row >= 0) {
            setNameText(row, name);
            if (valid)
                setRowRecord(row, record);
        }
        return;
    }
    const int row = rowOfIp(ip);
    if (row < 0)
        return;
    setNameText(row, name);
    if (!valid)
        return;
    // Every opening asks every node: most answer the name they are stored under, which
    // costs no write.
    const QByteArray cut = cutName(name);
    DataQRM_Source_DevInfo record = rowRecord(row);
    // The cut form is compared because that is what the record holds; a longer name compared whole
    // would differ at every answer and be written each time.
    if (fieldText(record.name) == QString::fromUtf8(cut))
        return;
    setTextField(record.name, cut);
    setRowRecord(row, record);
    storeReportedName(NodeKind::Encoder, ip, cut);
}

void TXWidget::onVencAtrrReturn(VencAttrNode vencAttr)
{
    const QString ip = fieldText(vencAttr.ip);
    // For an encoder of the running search the values wait in the record, which onSearchFinish
    // hands to the database; no update is made here.
    for (DataQRM_Source_DevInfo &record : m_searchList) {
        if (fieldText(record.ip) == ip) {
            record.width = std::uint16_t(vencAttr.width);
            record.height = std::uint16_t(vencAttr.height);
            record.fps = std::uint8_t(vencAttr.fps);
            return;
        }
    }
    // An answer with a zero width, height or rate leaves the stored values alone.
    if (rowOfIp(ip) >= 0 && vencAttr.width > 0 && vencAttr.height != 0 && vencAttr.fps > 0)
        SQLiteDB::SourceTable().updateSourceEncMainByIP(ip.toUtf8().constData(), vencAttr.width, vencAttr.height,
                                                        vencAttr.fps);
}

void TXWidget::onViAtrrReturn(ViAttrNode viAttr)
{
    Q_UNUSED(viAttr)
}

void TXWidget::onViStateResp(QString ip, QString mac, int chn, int state)
{
    Q_UNUSED(ip)
    Q_UNUSED(mac)
    Q_UNUSED(chn)
    Q_UNUSED(state)
}

void TXWidget::onSearchFinish()
{
    hideLoading();
    {
        // One transaction for the whole search end.
        SQLiteDB::DbBatch batch;
        // An unknown dev_id is added as a source and a node, a known one at another address is
        // moved, and a known one at the same address is left as stored.
        for (int i = 0; i < m_searchList.size(); ++i) {
            DataQRM_Source_DevInfo &record = m_searchList[i];
            SourceInfo stored{};
            if (SQLiteDB::SourceTable().getOneByDevId(record.dev_id, stored) != 0) {
                if (!isValidName(fieldText(record.name))) {
                    // Reached by encoders that have no valid name by now: dev_id 17 becomes TX_17,
                    // in the record and on the node.
                    setTextField(record.name, QStringLiteral("TX_%1").arg(record.dev_id).toUtf8());
                    sendUserBoardInfo(fieldText(record.ip), fieldText(record.name));
                }
                SQLiteDB::SourceTable().add(&record, 0);
                if (i < m_searchReplies.size()) {
                    const SearchNode &reply = m_searchReplies.at(i);
                    // The name comes from the record, not the reply, since an answer or the
                    // default above may have set it after the reply came.
                    InputNodeInfo node{};
                    setTextField(node.ip, fieldText(reply.ip).toUtf8());
                    setTextField(node.name, fieldText(record.name).toUtf8());
                    node.id = reply.id;
                    node.dev_type = reply.dev_type;
                    node.dev_model = reply.dev_model;
                    setTextField(node.mac, fieldText(reply.mac).toUtf8());
                    setTextField(node.version, fieldText(reply.version).toUtf8());
                    SQLiteDB::InputTable().inserNode(node);
                }
            } else if (fieldText(stored.ip) != fieldText(record.ip)) {
                DbMaintenance().updateSourceId(stored.id, record);
            }
        }
    }
    if (!m_searchList.isEmpty())
        UIData::instance()->setSourcesChanged(true);
    // From here on, late answers find no collected record and take the path of the listed rows.
    m_searchList.clear();
    m_searchReplies.clear();
}

QString TXWidget::rowName(int row) const
{
    return fieldText(rowRecord(row).name);
}

// Passes the source id rather than the row, since onRename first completes the list and then
// searches it.
void TXWidget::renameRow(int row, const QString &name)
{
    onRename(fieldText(rowRecord(row).id), name);
}

void TXWidget::onRename(QString id, QString name)
{
    // Rows still waiting to be added would be missed by the loop below.
    completeRows();
    const QByteArray cut = cutName(name);
    for (int row = 0; row < table()->rowCount(); ++row) {
        DataQRM_Source_DevInfo record = rowRecord(row);
        if (fieldText(record.id) != id)
            continue;
        // The same cut name goes to the database, the cell, the row's record and the node, so a
        // node that later reports it causes no further write.
        SQLiteDB::SourceTable().updateSourceName(record.id, cut.constData());
        setNameText(row, QString::fromUtf8(cut));
        setTextField(record.name, cut);
        setRowRecord(row, record);
        sendUserBoardInfo(fieldText(record.ip), QString::fromUtf8(cut));
        UIData::instance()->setSourcesChanged(true);
    }
}

void TXWidget::onMoveRow(int row, int step)
{
    // The base class does the swap; the callbacks tell it how to read a row's record, insert one
    // at a given place and store its new sort value.
    swapWithNeighbour<DataQRM_Source_DevInfo>(
        row, step, [this](int r) { return rowRecord(r); },
        [this](const DataQRM_Source_DevInfo &r, int at) { addRow(r, at); },
        [](const DataQRM_Source_DevInfo &r) { SQLiteDB::SourceTable().updateSort(r.id, r.sort); });
    UIData::instance()->setSourcesChanged(true);
}

void TXWidget::deleteItem()
{
    deleteCheckedRows([this](int row) {
        const DataQRM_Source_DevInfo record = rowRecord(row);
        // The source goes first: when that fails, the node and its commands are kept, so a source
        // that stays does not lose them.
        if (SQLiteDB::SourceTable().del(record.id) != 0) {
            qWarning().noquote() << "TXWidget: source" << fieldText(record.id) << "could not be deleted";
            return false;
        }
        SQLiteDB::InputTable().deleteNode(record.ip);
        SQLiteDB::NodeCmdTable().deleteData(record.ip);
        UIData::instance()->setSourcesChanged(true);
        return true;
    });
}

void TXWidget::onTableWidgetHeadClicked(int col)
{
    if (headerClickedSelectAll(col))
        return;
    // m_sortOrder holds the order of the coming click, 0 for ascending, and flips after the sort.
    // It is shared by the columns, so a click on another column continues the alternation.
    table()->sortItems(col, m_sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_sortOrder = m_sortOrder == 0 ? 1 : 0;
}
