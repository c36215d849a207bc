/*
 * Shows the stored walls in a table and carries out what the row buttons ask. The database thread
 * reads the walls, the GUI thread then replaces m_walls and the rows together, and each row
 * carries its wall's id, from which a slot finds the record again. Changes are written directly
 * and then shown by a reload or, for a rename, by updating the one row; UIData is told that walls
 * changed. The static functions need no page: they remove a wall, tell its decoders and rebind
 * them to the default matrix.
 */
#include "wallsetup/outputwidget.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/outputtable.h"
#include "db/wallnodetable.h"
#include "net/nodecommand.h"
#include "net/replaycommands.h"
#include "scenes/pollmanager.h"
#include "wallsetup/bindnodedlg.h"
#include "wallsetup/createscreendlg.h"
#include "wallsetup/genmatrixwalldlg.h"
#include "widgets/maskwidget.h"
#include "widgets/rowbuttons.h"
#include "widgets/myinputdlg.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScroller>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

namespace {


// Fills a fixed text field and always leaves a terminator: with N = 16, 20 bytes are cut to 15 and
// the last byte stays zero. The cut ignores character boundaries, so text that may be too long
// goes through UIData::cutUtf8 first.
template<std::size_t N>
void setField(char (&field)[N], const QByteArray &bytes)
{
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), qMin<std::size_t>(N - 1, std::size_t(bytes.size())));
}

QTableWidgetItem *centredItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

OutputWidget::OutputWidget(QWidget *parent) : QWidget(parent)
{
    qRegisterMetaType<WallInfoUserData>();
    buildForm();
    // Queued, so the button has finished handling its click before the slot opens a dialog with
    // its own event loop.
    connect(m_wallButton, &QPushButton::clicked, this, &OutputWidget::onGenWallBtnClicked, Qt::QueuedConnection);
    connect(m_matrixButton, &QPushButton::clicked, this, &OutputWidget::onGenMatrixWallBtnClicked,
            Qt::QueuedConnection);
    setupTable();
    // Only starts the read; the table is still empty when the constructor returns.
    loadWalls();
}

OutputWidget::~OutputWidget()
{
    // The QPointer is null if the mask has been destroyed already.
    if (m_mask)
        m_mask->deleteLater();
}

void OutputWidget::buildForm()
{
    setObjectName(QStringLiteral("OutputWidget"));
    resize(1165, 591);
    auto *outer = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    m_wallButton = new QPushButton(tr("创建屏组"), this);
    m_wallButton->setObjectName(QStringLiteral("wallButton"));
    m_wallButton->setMinimumSize(120, 35);
    top->addWidget(m_wallButton);
    m_matrixButton = new QPushButton(tr("管理矩阵"), this);
    m_matrixButton->setObjectName(QStringLiteral("genMatrixWallButton"));
    m_matrixButton->setMinimumSize(120, 35);
    top->addWidget(m_matrixButton);
    top->addStretch(1);
    outer->addLayout(top);

    m_title = new QLabel(tr("大屏列表"), this);
    m_title->setObjectName(QStringLiteral("label_2"));
    m_title->setMinimumHeight(30);
    outer->addWidget(m_title);

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    outer->addWidget(m_table, 1);
}

void OutputWidget::setupTable()
{
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({tr("ID"), tr("名称"), tr("行和列"), tr("操作")});
    m_table->verticalHeader()->setVisible(false);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    m_table->setColumnWidth(0, 100);
    m_table->setColumnWidth(2, 240);
    m_table->setColumnWidth(3, 400);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignCenter);
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::Box);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Sorting itself is not enabled, so rows stay in the order addRow appends them and do not move
    // while their cells are being filled.
    header->setSortIndicator(0, Qt::AscendingOrder);
    m_table->setMinimumWidth(200);
    // Lets the user scroll by dragging with the left mouse button.
    QScroller::grabGesture(m_table, QScroller::LeftMouseButtonGesture);
    connect(m_table, &QTableWidget::itemClicked, this, &OutputWidget::onItemClicked);
}

void OutputWidget::loadWalls()
{
    // Read by the database thread after the writes queued before it: a read of the GUI
    // thread fails while they wait on the file, and would list no walls. The table keeps
    // what it shows until the rows come; only the newest read is shown.
    const quint64 serial = ++m_readSerial;
    m_reading = true;
    // Shared by both callbacks: the reading one fills it, the showing one moves it out. It stays
    // alive until the last of them is gone, even when the result is dropped.
    auto walls = std::make_shared<std::vector<WallData>>();
    DbWorker::instance()->postRead(
        [walls] {
            walls->clear();
            SQLiteDB::WallTable().getAll(*walls);
        },
        this,
        [this, serial, walls] {
            // With two calls in a row, serials 1 and 2, the first result finds m_readSerial at 2
            // and is dropped. m_reading then stays true until the second arrives.
            if (serial != m_readSerial)
                return;
            m_reading = false;
            m_table->clearContents();
            m_table->setRowCount(0);
            // Replaces every record, so pointers from findWall are invalid from here on. Slots
            // that open a dialog therefore copy what they need first.
            m_walls = std::move(*walls);
            for (int i = 0; i < int(m_walls.size()); ++i)
                addRow(m_walls[std::size_t(i)], i);
        },
        QStringLiteral("the walls of the settings"));
}

// Appends one row. The same info goes on the id item, where findRow looks, and on each button,
// where senderInfo looks; both are needed for the slots to work.
void OutputWidget::addRow(const WallData &wall, int index)
{
    WallInfoUserData info;
    info.wallId = wall.id;
    info.wallType = 1;
    info.index = index;
    const QVariant infoValue = QVariant::fromValue(info);

    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setRowHeight(row, kRowHeight);
    QTableWidgetItem *idItem = centredItem(QString::number(wall.id));
    idItem->setData(Qt::UserRole, infoValue);
    m_table->setItem(row, 0, idItem);
    m_table->setItem(row, 1, centredItem(fieldText(wall.name)));
    m_table->setItem(row, 2, centredItem(QStringLiteral("%1x%2").arg(wall.rows).arg(wall.cols)));

    QList<QPushButton *> made;
    QWidget *cell = makeRowButtonCell(
        m_table, {{"editButton", tr("编辑")}, {"bindButton", tr("绑定")}, {"deleteButton", tr("删除")}}, &made);
    // Matched to the buttons by position: edit, bind, delete. A button added to the list above
    // needs its slot at the same place here, or the loop reads past the array.
    void (OutputWidget::*const handlers[])() = {&OutputWidget::onEditWall, &OutputWidget::onBindOneWall,
                                              &OutputWidget::onDeleteOneWall};
    for (int i = 0; i < made.size(); ++i) {
        made.at(i)->setProperty(kWallInfoProperty, infoValue);
        // Queued because deleting removes the row, and with it the very button that was clicked.
        connect(made.at(i), &QPushButton::clicked, this, handlers[i], Qt::QueuedConnection);
    }
    m_table->setCellWidget(row, 3, cell);
}

// Works only inside a slot started by a signal, since otherwise sender() is null. On false, *info
// is left unchanged.
bool OutputWidget::senderInfo(WallInfoUserData *info) const
{
    const QObject *from = sender();
    if (!from)
        return false;
    const QVariant value = from->property(kWallInfoProperty);
    if (!value.canConvert<WallInfoUserData>())
        return false;
    *info = value.value<WallInfoUserData>();
    return true;
}

// Returns a pointer into m_walls, null when the wall is no longer listed; the next finished read
// invalidates it.
const WallData *OutputWidget::findWall(int wallId) const
{
    for (const WallData &wall : m_walls)
        if (wall.id == wallId)
            return &wall;
    return nullptr;
}

// Searches by type and id instead of using the stored index, because removing a row shifts the
// rows below it. Returns -1 when the wall is not shown.
int OutputWidget::findRow(int wallType, int wallId) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, 0);
        if (!item)
            continue;
        const auto info = item->data(Qt::UserRole).value<WallInfoUserData>();
        if (info.wallType == wallType && info.wallId == wallId)
            return row;
    }
    return -1;
}

void OutputWidget::showMask(bool show)
{
    MaskWidget::shadeWindowOf(m_mask, this, show);
}

void OutputWidget::placeDialog(QWidget *dialog)
{
    // On a 1920x1080 screen the dialog becomes 1536x864 at (192, 108), which centres it.
    const int w = GlobalData::instance()->screenWidth();
    const int h = GlobalData::instance()->screenHeight();
    dialog->resize(w * 8 / 10, h * 8 / 10);
    dialog->move(w / 10, h / 10);
}

// Blocks until the dialog closes. The caller must pass a record that outlives that, not a
// reference into m_walls, which a reload may replace meanwhile.
void OutputWidget::runBindDialog(const WallData &wall)
{
    BindNodeDlg dialog(this);
    placeDialog(&dialog);
    dialog.setWall(wall.id, wall.node_type);
    dialog.setGrid(wall.rows, wall.cols, wall.unitw, wall.unith);
    Prompt::current()->exec(&dialog);
}

void OutputWidget::onGenWallBtnClicked()
{
    showMask(true);
    {
        // The inner block destroys the dialog before the mask is taken away.
        CreateScreenDlg dialog(this);
        WallData empty;
        std::memset(&empty, 0, sizeof empty);
        // A zeroed record, id 0, is the starting point for a new wall.
        dialog.setMode(empty, 0);
        placeDialog(&dialog);
        if (Prompt::current()->exec(&dialog) == QDialog::Accepted) {
            const WallData wall = dialog.wallData();
            // After "屏组已存在" or a failed save nothing was stored: a grid would bind
            // nodes to a stored wall of another size, or to none.
            if (wall.id != 0 && dialog.stored())
                runBindDialog(wall);
            loadWalls();
            UIData::instance()->setWallsChanged(true);
        }
    }
    showMask(false);
}

void OutputWidget::onGenMatrixWallBtnClicked()
{
    GenMatrixWallDlg dialog;
    Prompt::current()->exec(&dialog);
    if (dialog.changed()) {
        UIData::instance()->setDbChanged();
        // A deleted matrix must leave the pages too, or they keep sending to its outputs.
        UIData::instance()->setWallsChanged(true);
    }
}

void OutputWidget::onBindOneWall()
{
    WallInfoUserData info;
    if (!senderInfo(&info) || info.wallType != 1)
        return;
    const WallData *found = findWall(info.wallId);
    if (!found)
        return;
    // A copy, because the dialog's event loop can deliver a finished read that replaces m_walls.
    const WallData wall = *found;
    showMask(true);
    runBindDialog(wall);
    // Set however the dialog was closed, as its result is not looked at here.
    UIData::instance()->setWallsChanged(true);
    showMask(false);
}

void OutputWidget::onEditWall()
{
    WallInfoUserData info;
    if (!senderInfo(&info) || info.wallType != 1)
        return;
    const WallData *found = findWall(info.wallId);
    if (!found)
        return;
    // The id is kept instead of the pointer, which may be stale once the input dialog has run.
    const int wallId = found->id;
    showMask(true);
    MyInputDlg dialog(this);
    dialog.setInputInfo(tr("重命名"), tr("请输入名称"), QLineEdit::Normal, fieldText(found->name));
    // OK and cancel both accept the input dialog; isSubmitted tells them apart.
    if (Prompt::current()->exec(&dialog) == QDialog::Accepted && dialog.isSubmitted()) {
        const QString name = dialog.text();
        if (name.isEmpty())
            GlobalData::instance()->showInformation(tr("提示"), tr("名称不能为空"), QMessageBox::Ok);
        else
            storeName(wallId, name);
    }
    showMask(false);
}

void OutputWidget::onRename(int wallId, int unused, QString name)
{
    Q_UNUSED(unused)
    if (findWall(wallId))
        storeName(wallId, name);
}

// Writes the database first and touches m_walls and the table only on success, so the page never
// shows a name that was not stored.
void OutputWidget::storeName(int wallId, const QString &name)
{
    // Cut at a character boundary to what a wall record holds.
    const QByteArray bytes = UIData::cutUtf8(name, int(sizeof(WallData::name)) - 1);
    if (SQLiteDB::WallTable().updateName({wallId, bytes.toStdString()}) != 0) {
        // The list keeps showing what is stored.
        qWarning().noquote() << "OutputWidget: wall" << wallId << "could not be renamed";
        return;
    }
    for (WallData &wall : m_walls)
        if (wall.id == wallId)
            setField(wall.name, bytes);
    const int row = findRow(1, wallId);
    // Shows the cut bytes, not the typed text, so the row matches the stored name. The row can be
    // missing while the record exists, hence the check.
    if (row >= 0)
        m_table->setItem(row, 1, centredItem(QString::fromUtf8(bytes)));
    UIData::instance()->setWallsChanged(true);
}

void OutputWidget::onDeleteOneWall()
{
    WallInfoUserData info;
    if (!senderInfo(&info))
        return;
    const int answer = GlobalData::instance()->showMessageBox(tr("提示"), tr("确定删除吗?"),
                                                              QMessageBox::Yes | QMessageBox::Default,
                                                              QMessageBox::No | QMessageBox::Escape);
    if (answer != QMessageBox::Yes)
        return;
    // Looked up after the question, since the table may have been reloaded while it was open. If
    // the wall is gone from the table, nothing is deleted.
    const int row = findRow(info.wallType, info.wallId);
    if (row < 0)
        return;
    // Also destroys the row's buttons; info is a copy and stays usable.
    m_table->removeRow(row);
    // The wall's plans stop before its rows go.
    PollManager::instance()->endWallPlan(1, info.wallId);
    deleteWall(1, info.wallId);
    // Reads the walls again, which brings m_walls and the table back in line with the database.
    loadWalls();
    UIData::instance()->setWallsChanged(true);
}

void OutputWidget::onItemClicked(QTableWidgetItem *item)
{
    Q_UNUSED(item)
}

// The order matters: the addresses are read while the wall's rows exist, the nodes are told, the
// rows go, and only then do the cell decoders join the default matrix. Types other than 1 are
// ignored.
void OutputWidget::deleteWall(int wallType, int wallId)
{
    if (wallType != 1)
        return;
    QJsonObject command = ReplayCommands::plain("deletewall");
    command.insert(QStringLiteral("id"), wallId);

    std::vector<WallNodeInfo> cells;
    SQLiteDB::WallNodeTable().getWallNodeList(wallId, cells);
    QStringList cellIps;
    for (const WallNodeInfo &cell : cells) {
        const QString ip = fieldText(cell.ip);
        // A cell without an address has no decoder to tell or to move.
        if (ip.isEmpty())
            continue;
        cellIps << ip;
        sendJsonToNode(ip, command);
    }
    // Audio nodes get the command but are not added to cellIps, so they are not moved to the
    // default matrix. An address that is both a cell and an audio node gets the command twice.
    std::vector<WallAudioNode> audioNodes;
    SQLiteDB::WallAudioNodeTable().getList(wallId, audioNodes);
    for (const WallAudioNode &node : audioNodes) {
        const QString ip = fieldText(node.ip);
        if (!ip.isEmpty())
            sendJsonToNode(ip, command);
    }
    SQLiteDB::WallTable().deleteOne(wallId);
    for (const QString &ip : qAsConst(cellIps))
        addNodeToDefaultMatrix(ip);
}

// Makes sure matrix 0 exists before looking for the decoder, so the matrix is created even when
// the address turns out to be unknown and nothing is bound.
void OutputWidget::addNodeToDefaultMatrix(const QString &ip)
{
    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    SQLiteDB::MatrixTable matrices;
    if (matrices.getOne(0, matrix) != 0) {
        // Cleared again so that nothing a failed read may have left in the record is stored.
        std::memset(&matrix, 0, sizeof matrix);
        matrix.id = 0;
        setField(matrix.name, UIData::cutUtf8(tr("Matrix"), int(sizeof matrix.name) - 1));
        matrix.sort = 0;
        matrix.row = 3;
        matrix.col = 3;
        matrix.place_id = 0;
        matrix.audio_mode = 0;
        matrix.protocol = 0;
        matrices.insertOne(matrix);
    }
    OutputNode node;
    std::memset(&node, 0, sizeof node);
    if (SQLiteDB::OutputTable().getOne(ip.toStdString(), node) != 0)
        return;
    // Passes on the audio mode and protocol of matrix 0 as stored, or the zeros of a matrix just
    // created, together with the decoder's own resolution.
    addNodeToMatrix(ip, node.id, node.width, node.height, node.hz, 0, matrix.audio_mode, matrix.protocol);
}

void OutputWidget::addNodeToMatrix(const QString &ip, int nodeId, int width, int height, int hz, int matrixId,
                                   int audioMode, int protocol)
{
    // The binding is stored before the decoder is told to set itself up.
    storeNodeInMatrix(ip, nodeId, matrixId, audioMode, protocol);
    sendMatrixSetup(ip, width, height, hz, protocol);
}

void OutputWidget::storeNodeInMatrix(const QString &ip, int nodeId, int matrixId, int audioMode, int protocol)
{
    const QByteArray address = ip.toUtf8();
    SQLiteDB::MatrixOutputTable outputs;
    // Removes the decoder's earlier binding first, so that it ends up as an output of this matrix
    // alone.
    outputs.deleteNode(address.toStdString());
    MatrixOutputInfo output;
    std::memset(&output, 0, sizeof output);
    output.id = nodeId;
    // In this table the matrix id goes into the field named wall_id.
    output.wall_id = matrixId;
    output.channel = 0;
    setField(output.ip, address);
    output.sort = 0;
    output.audio_mode = audioMode;
    output.protocol = protocol;
    outputs.bindOne(output);
}

void OutputWidget::sendMatrixSetup(const QString &ip, int width, int height, int hz, int protocol)
{
    sendJsonToNode(ip, ReplayCommands::plain("newmatrix"));
    sendJsonToNode(ip, ReplayCommands::setProtocol(protocol));
    // Sets the output on channel 0, the same channel storeNodeInMatrix records.
    sendVoAttr(ip, width, height, hz, 0);
    sendJsonToNode(ip, ReplayCommands::setKeyLock());
}

void OutputWidget::sendVoAttr(const QString &ip, int width, int height, int hz, int chn)
{
    QJsonObject command = ReplayCommands::setVoAttr(width, height, hz);
    // The channel is not among the arguments of setVoAttr, so it is added to the command before
    // sending.
    command.insert(QStringLiteral("chn"), chn);
    sendJsonToNode(ip, command);
}
