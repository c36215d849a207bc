/*
 * Shows a wall as a grid of cells and keeps the database, the cells on screen and the decoders in
 * step when a node is bound or freed. setWallId loads the wall record and its stored cells,
 * setGrid builds the widgets from them, and the slots then work on the result. A drop runs through
 * onDragSignalEnd, which stores the cell, frees the previous occupant with removeNode and sets up
 * the new one with bindNodeToCell. Cell sizes come from m_nodeRows, the snapshot taken by
 * setWallId, so that call has to come first.
 */
#include "wallsetup/virwall1.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "db/matrixoutputtable.h"
#include "net/nodecommand.h"
#include "net/replaycommands.h"
#include "wall/cursorposition.h"
#include "wallsetup/cellframe.h"
#include "wallsetup/outputwidget.h"

#include <QGridLayout>
#include <QJsonObject>
#include <QMessageBox>

#include <cstring>

namespace {

QString sizeText(int width, int height)
{
    return QString::asprintf("%dx%d", width, height);
}

// Strictly inside: a point on the edge belongs to neither side.
bool strictlyInside(const QRect &rect, const QPoint &p)
{
    // The far edges are computed as left + width because QRect::right() is one pixel less. With
    // left 10 and width 30, x from 11 to 39 is inside, while 10 and 40 are not; a neighbour
    // starting at 40 does not claim 40 either.
    return rect.left() < p.x() && p.x() < rect.left() + rect.width() && rect.top() < p.y() &&
           p.y() < rect.top() + rect.height();
}

QRect globalRect(const QWidget *widget)
{
    // Screen coordinates, because the cursor it is compared with is global while a widget's own
    // geometry is relative to its parent.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

VirWall1::VirWall1(QWidget *parent) : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VirWall1"));
    resize(508, 383);
    setWindowTitle(QStringLiteral("Frame"));
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // A zeroed record stands for "no wall loaded": onDragSignalEnd refuses to bind while rows or
    // cols is 0.
    std::memset(&m_wall, 0, sizeof m_wall);
}

void VirWall1::setWallId(int wallId)
{
    m_wallId = wallId;
    // Zeroed before the load because the result of getOne is not looked at: if it writes nothing,
    // no field of the previous wall remains.
    std::memset(&m_wall, 0, sizeof m_wall);
    SQLiteDB::WallTable().getOne(wallId, m_wall);
    m_nodeRows.clear();
    SQLiteDB::WallNodeTable().getWallNodeList(wallId, m_nodeRows);
}

CellFrame *VirWall1::cellAt(int row, int col) const
{
    if (row < 0 || col < 0 || row >= m_gridRows || col >= m_gridCols)
        return nullptr;
    // Cells are stored row by row, so in a grid of 3 columns cell (1, 2) is at index 1 * 3 + 2 =
    // 5. setGrid must append them in that order.
    return m_cells[std::size_t(row) * std::size_t(m_gridCols) + std::size_t(col)];
}

int VirWall1::setGrid(int rows, int cols, int unitWidth, int unitHeight, bool highlightEnabled)
{
    Q_UNUSED(unitWidth)
    Q_UNUSED(unitHeight)
    // A second call replaces the grid rather than stacking cells on the old ones.
    for (CellFrame *cell : m_cells)
        delete cell;
    // The deleted pointers must go before new cells are added, or cellAt would hand out dead
    // widgets.
    m_cells.clear();
    // A negative count becomes 0, which leaves an empty grid for which cellAt returns null
    // everywhere.
    m_gridRows = qMax(0, rows);
    m_gridCols = qMax(0, cols);
    m_highlightEnabled = highlightEnabled;

    for (int i = 0; i < m_gridRows; ++i) {
        for (int j = 0; j < m_gridCols; ++j) {
            auto *cell = new CellFrame(this);
            cell->setMinimumSize(30, 30);
            cell->setHighlightEnabled(highlightEnabled);
            cell->setRowCol(i, j);
            cell->setIndexText(QString::asprintf("%d-%d", i, j));
            connect(cell, &CellFrame::signalClicked, this, &VirWall1::onCellClicked);
            connect(cell, &CellFrame::signalUnbindClicked, this, &VirWall1::onUnbindClicked);
            m_layout->addWidget(cell, i, j);
            m_cells.push_back(cell);
            // The first stored row with this position fills the cell; a cell with no stored row is
            // left without a node.
            for (const WallNodeInfo &row : m_nodeRows) {
                if (row.row == i && row.col == j) {
                    cell->setNode(fieldText(row.ip), fieldText(row.name));
                    cell->setResolutionText(sizeText(row.width, row.height));
                    break;
                }
            }
        }
    }

    // A stored cell sets the width of its whole column and the height of its whole row.
    for (const WallNodeInfo &row : m_nodeRows) {
        // Stored rows outside the requested grid are skipped, so the cellAt calls below cannot
        // return null.
        if (row.row < 0 || row.col < 0 || row.row >= m_gridRows || row.col >= m_gridCols)
            continue;
        // With (0, 0) stored as 1920x1080 and (1, 1) as 1280x720, cell (0, 1) ends up 1280x1080
        // and cell (1, 0) 1920x720. When stored cells of one column or row disagree, the last one
        // in the list wins.
        for (int i = 0; i < m_gridRows; ++i) {
            CellFrame *cell = cellAt(i, row.col);
            cell->cellWidth = row.width;
            cell->setResolutionText(sizeText(cell->cellWidth, cell->cellHeight));
        }
        for (int j = 0; j < m_gridCols; ++j) {
            CellFrame *cell = cellAt(row.row, j);
            cell->cellHeight = row.height;
            cell->setResolutionText(sizeText(cell->cellWidth, cell->cellHeight));
        }
    }
    return int(m_nodeRows.size());
}

void VirWall1::onCellClicked(int row, int col)
{
    // Every mark is reset first, then the rest of the clicked row and column get level 1 and the
    // clicked cell level 2.
    for (CellFrame *cell : m_cells)
        cell->setHighlight(0);
    for (CellFrame *cell : m_cells) {
        if (cell->row() == row && cell->col() == col)
            continue;
        if (cell->row() == row || cell->col() == col)
            cell->setHighlight(1);
    }
    CellFrame *clicked = cellAt(row, col);
    // For a position outside the grid the emitting cell is used instead; a direct call has no
    // sender, so nothing is emitted then.
    if (!clicked)
        clicked = qobject_cast<CellFrame *>(sender());
    if (!clicked)
        return;
    clicked->setHighlight(2);
    emit signalCellClick(row, col, clicked->cellWidth, clicked->cellHeight);
}

void VirWall1::onDragSignalEnd(QRect rect, QString ip, QString name)
{
    Q_UNUSED(rect)
    // The cursor when this runs, not when the drag was released: the drop arrives queued.
    const QPoint cursor = WallCursor::globalPos();
    if (!strictlyInside(globalRect(this), cursor))
        return;
    if (m_wall.rows == 0 || m_wall.cols == 0) {
        GlobalData::instance()->showInformation(tr("提示"), tr("屏组数据错误，无法绑定!"), QMessageBox::Ok);
        return;
    }
    CellFrame *target = nullptr;
    for (CellFrame *cell : m_cells) {
        if (strictlyInside(globalRect(cell), cursor)) {
            target = cell;
            break;
        }
    }
    if (!target)
        return;

    // The cell is written before anything else: when it cannot be stored the node stays
    // where it was (a free output of the default matrix) and the cell as it was, rather
    // than showing a binding the database does not hold.
    const QByteArray ipBytes = ip.toUtf8();
    if (SQLiteDB::WallNodeTable().addWallNode(m_wallId, ipBytes.constData(), target->row(), target->col()) != 0) {
        GlobalData::instance()->showInformation(tr("提示"), tr("绑定失败"), QMessageBox::Ok);
        return;
    }

    // The old address and name are read before setNode overwrites them, since removeNode and the
    // signal need both.
    const QString oldIp = target->ip();
    if (!oldIp.isEmpty()) {
        const QString oldName = target->name();
        removeNode(oldIp);
        emit unBindNode(oldIp, oldName);
    }
    target->setNode(ip, name);
    bindNodeToCell(ip, target->row(), target->col());
    // Emitted last, when the database, the cell and the decoder commands are all done.
    emit bindNode(ip, name);
}

void VirWall1::onUnbindClicked()
{
    auto *cell = qobject_cast<CellFrame *>(sender());
    if (!cell)
        return;
    const QString ip = cell->ip();
    const QString name = cell->name();
    if (ip.isEmpty()) {
        GlobalData::instance()->showInformation(tr("提示"), tr("IP为空，解绑失败!"), QMessageBox::Ok);
        return;
    }
    // The cell is emptied first; the copies taken above still carry the address and name for the
    // steps that follow.
    cell->setNode(QString(), QString());
    removeNode(ip);
    emit unBindNode(ip, name);
}

bool VirWall1::removeAllNodes(QVector<WallNodeInfo> &out)
{
    // Works in two passes: the cells are recorded and emptied first, then the collected addresses
    // are released. unBindNode is not emitted here, so the caller learns of the freed nodes from
    // out alone.
    QStringList freed;
    for (CellFrame *cell : m_cells) {
        if (cell->ip().isEmpty())
            continue;
        WallNodeInfo info;
        std::memset(&info, 0, sizeof info);
        info.wall_id = m_wallId;
        const QByteArray ip = cell->ip().toUtf8();
        const QByteArray name = cell->name().toUtf8();
        // Copying at most size - 1 bytes into a zeroed record leaves the last byte 0, so a long
        // text is cut but still terminated.
        std::strncpy(info.ip, ip.constData(), sizeof info.ip - 1);
        std::strncpy(info.name, name.constData(), sizeof info.name - 1);
        info.row = cell->row();
        info.col = cell->col();
        out.append(info);
        freed << cell->ip();
        cell->setNode(QString(), QString());
    }
    for (const QString &ip : freed)
        removeNode(ip);
    return !out.isEmpty();
}

void VirWall1::releaseNode(const QString &ip)
{
    // Takes the node out of the matrix outputs before it joins a wall; removeNode makes the
    // opposite move with addNodeToDefaultMatrix.
    SQLiteDB::MatrixOutputTable().deleteNode(ip.toStdString());
    sendJsonToNode(ip, ReplayCommands::plain("deletewall"));
    sendJsonToNode(ip, ReplayCommands::plain("clearwindows"));
    sendJsonToNode(ip, ReplayCommands::plain("closeaudio"));
}

void VirWall1::bindNodeToCell(const QString &ip, int row, int col)
{
    releaseNode(ip);
    // The cell itself was written by the caller, which checked it.
    WallAudioNode audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = m_wallId;
    const QByteArray ipBytes = ip.toUtf8();
    std::strncpy(audio.ip, ipBytes.constData(), sizeof audio.ip - 1);
    // The audio row is stored before the decoder is told to bind its audio.
    SQLiteDB::WallAudioNodeTable().insertOne(&audio);
    sendJsonToNode(ip, ReplayCommands::plain("bindaudio"));
    sendWallSetup(ip, row, col);
}

void VirWall1::sendWallSetup(const QString &ip, int row, int col)
{
    sendJsonToNode(ip, ReplayCommands::plain("clearscene"));
    sendJsonToNode(ip, ReplayCommands::plain("clearwindows"));
    sendJsonToNode(ip, ReplayCommands::plain("closeaudio"));
    // The cell's stored size; a cell the wall lacks runs the unit size.
    WallNodeInfo cell;
    // Starts from the wall's unit size; a stored cell at this position then replaces the whole
    // record, not just the two sizes.
    std::memset(&cell, 0, sizeof cell);
    cell.wall_id = m_wallId;
    cell.row = row;
    cell.col = col;
    cell.width = m_wall.unitw;
    cell.height = m_wall.unith;
    for (const WallNodeInfo &each : m_nodeRows) {
        if (each.row == row && each.col == col) {
            cell = each;
            break;
        }
    }
    sendJsonToNode(ip, ReplayCommands::newWall(m_wall, cell, m_nodeRows));
    sendJsonToNode(ip, ReplayCommands::setProtocol(m_wall.protocol));
    sendJsonToNode(ip, ReplayCommands::setStreamDelay(m_wall.node_r_level));
    sendJsonToNode(ip, ReplayCommands::setKeyLock());
}

void VirWall1::removeNode(const QString &ip)
{
    sendJsonToNode(ip, ReplayCommands::plain("unbindaudio"));
    QJsonObject deleteWall = ReplayCommands::plain("deletewall");
    // The id names the wall to delete, whereas the deletewall sent by releaseNode carries none.
    deleteWall.insert(QStringLiteral("id"), m_wall.id);
    sendJsonToNode(ip, deleteWall);
    const QByteArray ipBytes = ip.toUtf8();
    SQLiteDB::WallAudioNodeTable().deleteData(m_wallId, ipBytes.constData());
    SQLiteDB::WallNodeTable().unbind(m_wallId, ipBytes.constData());
    // Done last, after the wall's audio and cell tables have let go of the node.
    OutputWidget::addNodeToDefaultMatrix(ip);
}
