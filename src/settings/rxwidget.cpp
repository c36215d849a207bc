/*
 * Lists the stored decoders, adds those a search finds and keeps rows, store and nodes in step.
 * loadNodes fills the table and asks each node for its video attributes and name. During a search
 * acceptReply filters the replies and puts each new decoder in the table and in m_searchList;
 * later answers complete that entry, and onSearchFinish writes the list to the store in one go.
 * Until then a new decoder exists only in memory, so answers are matched against m_searchList
 * before the table rows.
 */
#include "settings/rxwidget.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbmaintenance.h"
#include "db/dboperation.h"
#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/nodecmdtable.h"
#include "db/wallnodetable.h"
#include "net/nodecommand.h"
#include "net/searchworker.h"
#include "net/udpsearchthread.h"
#include "widgets/rowfeed.h"
#include "wallsetup/outputwidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

#include <cstring>

namespace {

const QString kAnyMac = QStringLiteral("FF:FF:FF:FF:FF:FF");

// Names go into the 256-byte field whole characters at a time.
QByteArray cutName(const QString &name)
{
    return UIData::cutUtf8(name, int(sizeof(OutputNode::name)) - 1);
}

} // namespace

RXWidget::RXWidget(QWidget *parent) : NodeListWidget(tr("IP"), tr("名称"), 35, parent)
{
    setObjectName(QStringLiteral("RXWidget"));
    // Queued connections copy their arguments into an event, which requires these types to be
    // known to the metatype system.
    qRegisterMetaType<SearchNode>();
    qRegisterMetaType<UserDefInfo>();
    qRegisterMetaType<VoAttrNode>();
    resize(1165, 591);
    SearchWorker *worker = searchWorker();
    connect(worker, &SearchWorker::siganleGetUserDefInfo, this, &RXWidget::onGetUserInfo, Qt::QueuedConnection);
    connect(worker, &SearchWorker::signalGetNode, this, &RXWidget::onSearchReturn, Qt::QueuedConnection);
    connect(worker, &SearchWorker::signalGetVoAttr, this, &RXWidget::onGetVoAttr, Qt::QueuedConnection);
    connect(worker, &SearchWorker::searchFinish, this, &RXWidget::onSearchFinish, Qt::QueuedConnection);
    UdpSearchThread *query = queryThread();
    connect(query, &NodeDiscoveryThread::siganleGetUserDefInfo, this, &RXWidget::onGetUserInfo, Qt::QueuedConnection);
    connect(query, qOverload<SearchNode>(&NodeDiscoveryThread::signalGetNode), this, &RXWidget::onUdpSearchReturn,
            Qt::QueuedConnection);
    connect(query, &NodeDiscoveryThread::signalGetVoAttr, this, &RXWidget::onGetVoAttr, Qt::QueuedConnection);
    connect(query, &NodeDiscoveryThread::searchFinish, this, &RXWidget::onSearchFinish, Qt::QueuedConnection);
    connect(refreshButton(), &QPushButton::clicked, this, &RXWidget::onSearchClicked, Qt::QueuedConnection);
    connect(deleteButton(), &QPushButton::clicked, this, &RXWidget::onDelete, Qt::QueuedConnection);
    connect(table()->horizontalHeader(), &QHeaderView::sectionClicked, this, &RXWidget::onTableWidgetHeadClicked1);
    // Comes last, so that the slots taking the nodes' answers are connected before any row asks
    // its node.
    loadNodes();
}

void RXWidget::loadNodes()
{
    readListedLater<OutputNode>(
        "decoders",
        [](int limit, std::vector<OutputNode> &rows) { SQLiteDB::OutputTable().getFirstNodes(limit, rows); },
        [] { return SQLiteDB::OutputTable().getMaxSort(); },
        [this](std::shared_ptr<const std::vector<OutputNode>> nodes, std::int64_t maxSort) {
            // An earlier feed still under way would go on adding its old rows to the emptied
            // table. The new feed runs on after this callback returns, so its lambda holds the
            // shared pointer that keeps the records alive.
            rowFeed()->stop();
            table()->clearContents();
            table()->setRowCount(0);
            m_maxSort = int(maxSort);
            // Each row asks its node as it is added.
            feedRows(int(nodes->size()), [this, nodes](int i) {
                const OutputNode &node = (*nodes)[std::size_t(i)];
                addRow(node);
                const QString ip = fieldText(node.ip);
                queryThread()->getVoAttr(kAnyMac, ip);
                queryThread()->getUserDefInfo(kAnyMac, ip);
            });
        });
}

// A negative row appends. The number column counts from 1, so a row inserted at 4 shows 5, and the
// whole record travels in the check item for rowRecord to read back.
void RXWidget::addRow(const OutputNode &node, int row)
{
    const int at = row < 0 ? table()->rowCount() : row;
    insertRow(at, at + 1, node.id, fieldText(node.ip), fieldText(node.name), QVariant::fromValue(node));
}

// Gives a zeroed record, with an empty address, when the row has no check item.
OutputNode RXWidget::rowRecord(int row) const
{
    const QTableWidgetItem *item = table()->item(row, CheckColumn);
    return item ? item->data(Qt::UserRole).value<OutputNode>() : OutputNode{};
}

void RXWidget::setRowRecord(int row, const OutputNode &node)
{
    if (QTableWidgetItem *item = table()->item(row, CheckColumn))
        item->setData(Qt::UserRole, QVariant::fromValue(node));
}

void RXWidget::onSearchClicked()
{
    refreshThenSearch([] { return SQLiteDB::OutputTable().getMaxSort(); },
                      [this](std::int64_t maxSort) {
                          // Runs just before the search starts: entries left from an earlier
                          // search are dropped, and new sort keys continue from the highest stored
                          // one.
                          m_selectAll = false;
                          m_searchList.clear();
                          m_maxSort = int(maxSort);
                      });
}

// Passes only supported models whose dev_type has the bit of value 2 set: 2 and 3 pass, 1 is
// dropped. hasRow is written only once the address has passed as well, so callers initialise it.
// The id lookup needs a complete table, which refreshThenSearch provides before the search begins.
bool RXWidget::acceptReply(const SearchNode &reply, bool *hasRow)
{
    if (!UIData::instance()->isSupportedModel(reply.dev_model) || !(reply.dev_type & 2))
        return false;
    const QString ip = fieldText(reply.ip);
    // The address becomes a table key and a send target: it must be one.
    if (!isValidIpv4(ip))
        return false;
    // A node stored beyond the rows listed, at the same address, is known as a listed one
    // is; at another address it is listed, so the search end moves it as it moves others.
    OutputNode stored{};
    *hasRow = rowOfId(reply.id) >= 0 || (rowsLeftOut() && SQLiteDB::OutputTable().getOneById(reply.id, stored) == 0 &&
                                         fieldText(stored.ip) == ip);
    if (*hasRow)
        return true;
    // A repeated reply does not get here, because the first one added a row with this id. The
    // address serves as the name and 1920x1080 at 60 as the video mode until the node's own
    // answers replace them. With a highest stored key of 7, the first new decoder gets 8 and the
    // next 9, so they sort last.
    OutputNode node{};
    setTextField(node.ip, ip.toUtf8());
    setTextField(node.name, ip.toUtf8());
    node.id = reply.id;
    node.dev_type = reply.dev_type;
    node.dev_model = reply.dev_model;
    node.width = 1920;
    node.height = 1080;
    node.hz = 60;
    node.state = 0;
    node.sort = ++m_maxSort;
    setTextField(node.mac, fieldText(reply.mac).toUtf8());
    setTextField(node.version, fieldText(reply.version).toUtf8());
    addRow(node);
    m_searchList.append(node);
    return true;
}

void RXWidget::onSearchReturn(SearchNode searchNode)
{
    bool hasRow = false;
    if (!acceptReply(searchNode, &hasRow))
        return;
    const QString ip = fieldText(searchNode.ip);
    const QString mac = fieldText(searchNode.mac);
    searchWorker()->getVoAttr(mac, ip, searchNode.from_broadcast);
    searchWorker()->getUserDefInfo(mac, ip, searchNode.from_broadcast);
}

// Differs from onSearchReturn in who asks next: the search worker asks a decoder already known,
// the query thread one just added. The answers of both arrive in the same slots.
void RXWidget::onUdpSearchReturn(SearchNode searchNode)
{
    bool hasRow = false;
    if (!acceptReply(searchNode, &hasRow))
        return;
    const QString ip = fieldText(searchNode.ip);
    const QString mac = fieldText(searchNode.mac);
    if (hasRow) {
        searchWorker()->getVoAttr(mac, ip, searchNode.from_broadcast);
        searchWorker()->getUserDefInfo(mac, ip, searchNode.from_broadcast);
    } else {
        queryThread()->getVoAttr(mac, ip);
        queryThread()->getUserDefInfo(mac, ip);
    }
}

// The pointer leads into m_searchList, so use it before the list is changed again.
OutputNode *RXWidget::searchRecordOfIp(const QString &ip)
{
    for (OutputNode &node : m_searchList)
        if (fieldText(node.ip) == ip)
            return &node;
    return nullptr;
}

// Only decoders waiting in m_searchList take these values, which onSearchFinish then stores and
// passes to the matrix. An answer from any other decoder is ignored here.
void RXWidget::onGetVoAttr(VoAttrNode node)
{
    if (OutputNode *record = searchRecordOfIp(fieldText(node.ip))) {
        record->width = node.width;
        record->height = node.height;
        record->hz = node.rate;
    }
}

// A decoder still in m_searchList gets the name in its entry and its row, without a database
// write, since the search end stores the entry. A decoder found only in the table is taken as
// stored, so a changed name is also queued for the database.
void RXWidget::onGetUserInfo(QString ip, QString mac, UserDefInfo info)
{
    Q_UNUSED(mac)
    const QString name = fieldText(info.name);
    const bool valid = isValidName(name);
    const QByteArray cut = cutName(name);
    if (OutputNode *record = searchRecordOfIp(ip)) {
        if (valid)
            setTextField(record->name, cut);
        if (record->id < 0)
            return;
        const int row = rowOfId(record->id);
        if (row >= 0 && valid) {
            setNameText(row, QString::fromUtf8(cut));
            setRowRecord(row, *record);
        }
        return;
    }
    const int row = rowOfIp(ip);
    if (row < 0 || !valid)
        return;
    // Every opening asks every node: most answer the name they are stored under, which
    // costs no write.
    OutputNode record = rowRecord(row);
    // Compares the cut name, not the reported one: a name too long for the field would otherwise
    // differ from its stored form at every answer and be written again each time.
    if (fieldText(record.name) == QString::fromUtf8(cut) && nameText(row) == QString::fromUtf8(cut))
        return;
    setNameText(row, QString::fromUtf8(cut));
    setTextField(record.name, cut);
    setRowRecord(row, record);
    storeReportedName(NodeKind::Decoder, ip, cut);
}

// Both the search worker and the query thread end here. A second run finds m_searchList empty and
// adds no decoder.
void RXWidget::onSearchFinish()
{
    hideLoading();
    bool changed = false;
    {
        // One transaction for the whole search end: many new decoders would otherwise
        // each cost a sync to disk while the GUI waits.
        SQLiteDB::DbBatch batch;
        MatrixInfo matrix{};
        // Matrix 0 must exist before decoders are added to it, and its audio mode is handed to
        // each of them. When it cannot be read, a 3 by 3 default is inserted.
        if (SQLiteDB::MatrixTable().getOne(0, matrix) != 0) {
            matrix = MatrixInfo{};
            matrix.id = 0;
            setTextField(matrix.name, UIData::cutUtf8(tr("Matrix"), int(sizeof matrix.name) - 1));
            matrix.sort = 0;
            matrix.row = 3;
            matrix.col = 3;
            matrix.place_id = 0;
            matrix.audio_mode = 0;
            matrix.protocol = 0;
            SQLiteDB::MatrixTable().insertOne(matrix);
        }
        for (OutputNode &node : m_searchList) {
            OutputNode stored{};
            const QString ip = fieldText(node.ip);
            // An id not in the store is inserted and joins the matrix; an id stored under another
            // address only has its address updated. An entry that matches the store leaves the
            // changed flag alone.
            if (SQLiteDB::OutputTable().getOneById(node.id, stored) != 0) {
                if (!isValidName(fieldText(node.name))) {
                    setTextField(node.name, QStringLiteral("RX_%1").arg(node.id).toUtf8());
                    sendUserBoardInfo(ip, fieldText(node.name));
                }
                SQLiteDB::OutputTable().insertNode(node);
                OutputWidget::addNodeToMatrix(ip, node.id, node.width, node.height, node.hz, 0, matrix.audio_mode, 0);
                changed = true;
            } else if (fieldText(stored.ip) != ip) {
                DbMaintenance().updateOutputNodeIp(node.id, stored.ip, node.ip, node.mac);
                changed = true;
            }
        }
    }
    if (changed)
        UIData::instance()->setWallsChanged(true);
    // From here on, a late name answer takes the path for listed rows in onGetUserInfo and is
    // stored from there.
    m_searchList.clear();
}

QString RXWidget::rowName(int row) const
{
    return fieldText(rowRecord(row).name);
}

void RXWidget::renameRow(int row, const QString &name)
{
    onRename(fieldText(rowRecord(row).ip), name);
}

// Rows are searched by address, so the ones still to be fed must be in the table first. Each match
// is updated in the store, the name cell, the row's record and the node itself, all with the same
// cut name.
void RXWidget::onRename(QString ip, QString name)
{
    completeRows();
    const QByteArray cut = cutName(name);
    for (int row = 0; row < table()->rowCount(); ++row) {
        OutputNode record = rowRecord(row);
        if (fieldText(record.ip) != ip)
            continue;
        SQLiteDB::OutputTable().updateNodeNameByIP(record.ip, cut.constData());
        setNameText(row, QString::fromUtf8(cut));
        setTextField(record.name, cut);
        setRowRecord(row, record);
        sendUserBoardInfo(ip, QString::fromUtf8(cut));
        UIData::instance()->setWallsChanged(true);
    }
}

// Moving row 4 by -1 exchanges the sort keys of rows 4 and 3 and puts each record in the other's
// place. The row passed to addRow makes it insert there rather than append.
void RXWidget::onMoveRow(int row, int step)
{
    swapWithNeighbour<OutputNode>(
        row, step, [this](int r) { return rowRecord(r); }, [this](const OutputNode &n, int r) { addRow(n, r); },
        [](const OutputNode &n) { SQLiteDB::OutputTable().updateSort(n.ip, n.sort); });
    UIData::instance()->setWallsChanged(true);
}

void RXWidget::onDelete()
{
    // The wall, audio and matrix entries for the address go before the decoder's own record.
    // Returning false keeps the row listed; the stored commands are deleted and the node is told
    // only after the record is gone.
    deleteCheckedRows([this](int row) {
        const QByteArray ip = table()->item(row, IpColumn)->text().toUtf8();
        SQLiteDB::WallNodeTable().unbind(ip.constData());
        SQLiteDB::WallAudioNodeTable().deleteData(ip.constData());
        SQLiteDB::MatrixOutputTable().deleteNode(ip.toStdString());
        if (SQLiteDB::OutputTable().deleteNode(ip.constData()) != 0) {
            qWarning().noquote() << "RXWidget: decoder" << ip << "could not be deleted";
            return false;
        }
        SQLiteDB::NodeCmdTable().deleteData(ip.constData());
        sendJsonToNode(QString::fromUtf8(ip), QJsonObject{{QStringLiteral("cmd"), QStringLiteral("deletewall")}});
        UIData::instance()->setWallsChanged(true);
        return true;
    });
}

// One direction is shared by all columns and flips before sorting: the first click sorts
// descending, the next ascending, even on another column. Only the table is reordered; the stored
// sort keys stay as they are.
void RXWidget::onTableWidgetHeadClicked1(int col)
{
    if (headerClickedSelectAll(col))
        return;
    m_sortOrder = m_sortOrder == 0 ? 1 : 0;
    table()->sortItems(col, m_sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}
