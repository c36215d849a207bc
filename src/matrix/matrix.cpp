/*
 * Shows the outputs of one matrix wall as pages of MatrixScreen cells and passes the wall's
 * signals on to the cell they concern. setMatrixInfo comes first: it sets wallId and the division,
 * reads the outputs and builds page 0, after which page turns and new divisions tear the cells
 * down and build others from the outputs list. That list covers the whole wall while cells and
 * captions hold just the shown page, so a grid changed on a cell is written to the list too, or a
 * page turn would bring the old one back. currentCell points at a cell of the shown page and is
 * dropped before that page is torn down.
 */
#include "matrix/matrix.h"

#include "base/helpers.h"
#include "db/hiddenstate.h"
#include "db/matrixgridtable.h"
#include "db/matrixplantable.h"
#include "db/matrixwindowtable.h"
#include "matrix/matrixscreen.h"
#include "matrix/matrixunitwindow.h"
#include "net/devsmantain.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/cursorposition.h"
#include "wall/pollqueries.h"
#include "wall/wallcanvasmodel.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {
// Qt refuses a connect that repeats the same sender, signal, receiver and slot, which works for
// member functions but not for lambdas. With no other type combined it still acts as an automatic
// connection, so a signal emitted in this object's thread runs its slot at once, as slots with
// reference parameters such as onSetMatrixNodeDiv need.
const Qt::ConnectionType kOnce = Qt::UniqueConnection;

// The result is at least 1 even for a division of 0 or less; buildPage and turnPage divide by it.
int pageSide(int division)
{
    return std::clamp(division, 1, kMaxPageSide);
}

// One log line when a division has more outputs a side than a page shows.
void notePageBound(int matrixId, int row, int col)
{
    if (row <= kMaxPageSide && col <= kMaxPageSide)
        return;
    qWarning("matrix %d: division %d x %d shows %d x %d outputs a page", matrixId, row, col, pageSide(row),
             pageSide(col));
}
} // namespace

Matrix::Matrix(QWidget *parent) : WallWidget(parent)
{
    // Zeroed sides make rows() and cols() answer 1 until setMatrixInfo runs. memset is valid here
    // only while both structs stay plain data; a member such as a QString would have its internals
    // overwritten.
    std::memset(&matrixInfo, 0, sizeof matrixInfo);
    std::memset(&audio, 0, sizeof audio);
    audio.win_id = -1;
    wallType = 0;
    setObjectName(QStringLiteral("Matrix"));

    gridLayout = new QGridLayout;
    gridLayout->setContentsMargins(10, 10, 10, 10);
    gridLayout->setSpacing(10);
    prevButton = new QPushButton(tr("上一页"), this);
    nextButton = new QPushButton(tr("下一页"), this);
    for (QPushButton *button : {prevButton, nextButton}) {
        button->setMinimumSize(90, 30);
        button->setMaximumHeight(30);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    buttonLayout = new QHBoxLayout;
    buttonLayout->setContentsMargins(50, 0, 50, 0);
    buttonLayout->addWidget(prevButton);
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonLayout->addWidget(nextButton);
    pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(10);
    pageLayout->addLayout(gridLayout);
    pageLayout->addLayout(buttonLayout);

    sources = DevsMantain::instance()->sources();
    // The outputs share the page's order; another PC's calls are paced like its own.
    m_order = new CanvasOrder(this);
    // The function reads lastAccepted at the time it is called, so the order sees later changes.
    m_order->setPace([this] { return lastAccepted; });

    using W = WallWidget;
    connect(this, &W::signalSetMatrixDiv, this, &Matrix::onSetMatrixDiv, kOnce);
    connect(this, &W::signalSetMatrixNext, this, &Matrix::onSetMatrixNext, kOnce);
    connect(this, &W::signalSetWallGrid, this, &Matrix::onSetMatrixNodeDiv, kOnce);
    connect(this, &W::signalCleanScreen, this, &Matrix::onCleanScreen, kOnce);
    connect(this, &W::signalCleanAllScreen, this, &Matrix::onCleanAllScreen, kOnce);
    connect(this, &W::signalHideAllScreen, this, &Matrix::onHideAllScreen, kOnce);
    connect(this, &W::signalOpenAllScreen, this, &Matrix::onOpenllScreen, kOnce);
    connect(this, &W::signalStopPollScenes, this, &Matrix::onStopPollScene, kOnce);
    connect(this, &W::signalDragSignalEnd, this, &Matrix::onDragSignalEnd, kOnce);
    connect(this, &W::signalSetBackground, this, &Matrix::onSetBackground, kOnce);
    connect(this, &W::signalClearBackground, this, &Matrix::onClearBackground, kOnce);
    connect(this, &W::signalCallScene, this, &Matrix::onCallScene, kOnce);
    connect(this, &W::signalApplyScene, this, &Matrix::onApplyScene, kOnce);
    connect(this, &W::signalSaveScene, this, &Matrix::onSaveScene, kOnce);
    connect(this, &W::signalDeleteScene, this, &Matrix::onDeleteScene, kOnce);
    connect(this, &W::signalApplyPlan, this, &Matrix::onApplyPlan, kOnce);
    connect(this, &W::signalOpenAudio, this, &Matrix::onOpenAudio, kOnce);
    connect(this, &W::signalAudioChange, this, &Matrix::onAudioChange, kOnce);
    connect(this, &W::signalAudioModeChange, this, &Matrix::onAudioModeChange, kOnce);
    connect(SyncTcpJsonDataProcManager::instance(), &SyncTcpJsonDataProcManager::signalCallSceneProcess, this,
            &Matrix::onCallSceneProcess, kOnce);
    connect(nextButton, &QPushButton::clicked, this, &Matrix::onNextBtnClicked);
    connect(prevButton, &QPushButton::clicked, this, &Matrix::onPrevBtnClicked);
    connect(PollEvents::instance(), &PollEvents::wallPlanStep, this, &Matrix::onPlanStep, kOnce);
    connect(DevsMantain::instance(), &DevsMantain::updateDevsState, this, &Matrix::onUpdateDevState, kOnce);
}

Matrix::~Matrix()
{
    // The page turns through the panel, so the button bar left the page's layout and is
    // owned by no one else.
    if (!buttonLayout->parent())
        delete buttonLayout;
    // QObject's own destructor would cut these connections too, but only after the Matrix members
    // are gone; cutting them here keeps the shared objects from calling into a half-destroyed
    // page.
    disconnect(PollEvents::instance(), nullptr, this, nullptr);
    disconnect(DevsMantain::instance(), nullptr, this, nullptr);
    SyncTcpJsonDataProcManager::instance()->disconnect(this);
}

// May be less than matrixInfo.row, which keeps the larger stored division. Code that walks the
// shown grid uses rows() and cols(), not the stored sides.
int Matrix::rows() const
{
    return pageSide(matrixInfo.row);
}

int Matrix::cols() const
{
    return pageSide(matrixInfo.col);
}

// Expects a matrix that has no page yet, since layoutOutputs adds cells without tearing earlier
// ones down. wallId is set before it because the outputs are read by that id. info is taken by
// value so its sides can be bounded in place.
void Matrix::setMatrixInfo(MatrixInfo info)
{
    boundGridSides(&info.row, &info.col, QStringLiteral("stored division of matrix %1").arg(info.id));
    notePageBound(info.id, info.row, info.col);
    matrixInfo = info;
    wallId = info.id;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = info.id;
    audio.win_id = -1;
    layoutOutputs();
    // New child widgets stack above their older siblings, so the guard is raised after the cells
    // are built.
    inputGuard->raise();

    // The 0 passed here and to the plan calls below is the value the constructor gives wallType.
    hidden = SQLiteDB::readHiddenState(0, wallId);

    std::vector<PlanInfo> started;
    SQLiteDB::MatrixPlanTable plans;
    // Only the first plan returned is started; a failed read or an empty list starts none.
    if (plans.Get_StartPlanInfo(wallId, started, 1) == 0 && !started.empty()) {
        std::vector<PlanSceneInfo> steps;
        plans.Get_PlanScens(wallId, started.front().id, steps);
        PollQueries::startWallPlan(0, wallId, started.front().id, steps);
    }
    // A plan that already ran announces no start again, so the page shows it itself.
    if (PollQueries::isWallPlanRunning(0, wallId))
        onStartPollScenes(0, wallId);
}

void Matrix::layoutOutputs()
{
    outputs.clear();
    SQLiteDB::MatrixOutputTable table;
    // A failed read may leave part of a list behind. Emptying it builds no cells and makes
    // paintEvent show its notice.
    if (table.getList(wallId, outputs) != 0)
        outputs.clear();

    const int r = rows();
    const int c = cols();
    for (int i = 0; i < r; ++i)
        gridLayout->setRowStretch(i, 1);
    for (int i = 0; i < c; ++i)
        gridLayout->setColumnStretch(i, 1);
    page = 0;
    buildPage(0, r, c);

    // The hidden buttons stay connected; taking their bar out of pageLayout gives its height to
    // the grid.
    prevButton->hide();
    nextButton->hide();
    pageLayout->removeItem(buttonLayout);
    raisePlanOverlay();

    for (int i = 0; i < cells.size(); ++i)
        if (i != 0)
            cells[i]->setCurrent(false);
    // This runs for the first page alone. Pages built later by turnPage or onSetMatrixDiv start
    // with no such call.
    if (!cells.isEmpty())
        cells.first()->setCurrent(true);
}

void Matrix::buildCell(const MatrixOutputInfo &output, int row, int col)
{
    MatrixScreen *cell = new MatrixScreen(this);
    cell->shareOrder(m_order);
    cell->setSceneCallFinisher([this] { finishOutputReloads(); });
    cell->setOutputInfo(output);
    cell->setColor(color);
    cell->loadGrid(output);

    // Connected after loadGrid, so what the cell emits while loading does not reach the matrix.
    connect(cell, &MatrixScreen::signalClicked, this, &Matrix::onSetCurrenNode);
    connect(cell, &MatrixScreen::signalMatrixAudioChange, this, &Matrix::onWallAudioChange);

    const QString name = fieldText(output.name);
    QLabel *caption = new QLabel(name.isEmpty() ? fieldText(output.ip) : name, this);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setStyleSheet(QStringLiteral("color:#c4c4c4;"));

    QVBoxLayout *box = new QVBoxLayout;
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(cell, 1);
    box->addWidget(caption, 0);
    gridLayout->addLayout(box, row, col);
    // Both lists grow together: tearDownPage finds a cell's caption by the same index.
    cells.append(cell);
    captions.append(caption);
}

// Fills the page row by row. With 2 x 3 cells and 8 outputs, index 1 gives first 6 and end 8, so
// outputs 6 and 7 land at (0,0) and (0,1) and the other places stay empty. An index past the last
// page builds nothing.
void Matrix::buildPage(int index, int r, int c)
{
    // In 64 bits, and over the outputs that exist only: a page never holds more.
    const qint64 size = qint64(r) * c;
    const qint64 first = index * size;
    const qint64 end = std::min(first + size, qint64(outputs.size()));
    for (qint64 k = first; k < end; ++k)
        buildCell(outputs[size_t(k)], int((k - first) / c), int((k - first) % c));
}

// r and c must be the sides the page was built with, because i * c + j has to lead back to the
// index buildPage used. Callers therefore run it before they change matrixInfo.
void Matrix::tearDownPage(int r, int c)
{
    endOutputReloads();
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) {
            const int index = i * c + j;
            if (index >= cells.size())
                continue;
            QLayoutItem *item = gridLayout->itemAtPosition(i, j);
            if (!item)
                continue;
            MatrixScreen *cell = cells[index];
            QLabel *caption = captions[index];
            if (QLayout *box = item->layout()) {
                box->removeWidget(cell);
                box->removeWidget(caption);
            }
            // From here a click on the leaving cell can no longer make it current.
            disconnect(cell, nullptr, this, nullptr);
            // An output off the page hears nothing from a first layout still on its way.
            cell->leavePage();
            cell->hide();
            cell->setParent(nullptr);
            // Deletion waits for the event loop, so code of the cell that is still on the call
            // stack can finish.
            cell->deleteLater();
            caption->hide();
            caption->setParent(nullptr);
            caption->deleteLater();
            // Taken out of the grid before it is deleted, so the grid keeps no pointer to a freed
            // item.
            gridLayout->removeItem(item);
            delete item;
        }
    cells.clear();
    captions.clear();
}

// Run before tearDownPage, which gives the cell up for deletion. audio and currentAudioMode keep
// their last values, which getAudioData and getAudioMode return while no cell is current.
void Matrix::dropCurrent()
{
    if (currentCell)
        currentCell->setSelected(false);
    currentCell = nullptr;
}

void Matrix::turnPage(bool next)
{
    const int r = rows();
    const int c = cols();
    const qint64 size = qint64(r) * c;
    const qint64 count = qint64(outputs.size());
    // Rounds up to whole pages: 9 outputs on 2 x 2 give (9 + 3) / 4 - 1 = 2. No outputs give -1,
    // so the test below refuses to turn. Pages do not wrap round at either end.
    const qint64 last = (count + size - 1) / size - 1;
    if (next ? page >= last : page <= 0)
        return;
    dropCurrent();
    tearDownPage(r, c);
    page += next ? 1 : -1;
    buildPage(page, r, c);
    raisePlanOverlay();
}

void Matrix::onNextBtnClicked()
{
    turnPage(true);
}

void Matrix::onPrevBtnClicked()
{
    turnPage(false);
}

void Matrix::onSetMatrixNext(int type, int id, int next)
{
    if (!isMine(type, id))
        return;
    turnPage(next != 0);
    // turnPage returns early at the first and last page without raising the overlay, so it is
    // raised here in that case too.
    raisePlanOverlay();
}

void Matrix::onSetMatrixDiv(int type, int id, int row, int col)
{
    if (!isMine(type, id) || row < 1 || col < 1)
        return;
    boundGridSides(&row, &col, QStringLiteral("division of matrix %1").arg(wallId));
    notePageBound(wallId, row, col);
    // Remembered before dropCurrent clears the pointer, so the new division can open on the page
    // that holds this output.
    const QString ip = currentCell ? currentCell->outputIp : QString();
    dropCurrent();
    const int oldRows = rows();
    const int oldCols = cols();
    tearDownPage(oldRows, oldCols);
    // A stretch left at 1 would keep claiming room for a row that is gone: going from 3 x 3 to 2 x
    // 2, row 2 would still take its share of the height.
    for (int i = 0; i < oldRows; ++i)
        gridLayout->setRowStretch(i, 0);
    for (int i = 0; i < oldCols; ++i)
        gridLayout->setColumnStretch(i, 0);
    const int pageRows = pageSide(row);
    const int pageCols = pageSide(col);
    for (int i = 0; i < pageRows; ++i)
        gridLayout->setRowStretch(i, 1);
    for (int i = 0; i < pageCols; ++i)
        gridLayout->setColumnStretch(i, 1);

    page = 0;
    if (!ip.isEmpty())
        for (size_t k = 0; k < outputs.size(); ++k)
            if (fieldText(outputs[k].ip) == ip) {
                // Output 7 on a 2 x 3 page gives 7 / 6 = 1, the second page. Without a current
                // cell or a match, page stays 0.
                page = int(qint64(k) / (qint64(pageRows) * pageCols));
                break;
            }
    buildPage(page, pageRows, pageCols);

    // Changed only now, after the old sides were needed for the teardown. The bounded division is
    // kept and stored, not the smaller one a page may show.
    matrixInfo.row = row;
    matrixInfo.col = col;
    storePage([id = wallId, row, col] { SQLiteDB::MatrixTable().updateDiv(id, row, col); }, "division");
    raisePlanOverlay();
}

// Splits the current output alone. The rectangles arrive in a tw x th space; the cell gets them
// scaled to the output's pixels, while the database gets them as they came.
void Matrix::onSetMatrixNodeDiv(int type, int id, GridSettingData setting, QVector<QRect> &rects,
                                QVector<MarkInfo> &marks)
{
    Q_UNUSED(marks);
    if (!isMine(type, id) || setting.walltype == 2 || !currentCell)
        return;
    if (currentCell->outputWidth <= 0 || currentCell->outputHeight <= 0)
        return;
    const int tw = setting.tw > 0 ? setting.tw : 1920;
    const int th = setting.th > 0 ? setting.th : 1080;
    // For an output 3840 wide and tw 1920, sx is 2, so a rectangle at x 960 with width 960 goes to
    // x 1920 with width 1920. Fractions are cut off by the int casts.
    const double sx = double(currentCell->outputWidth) / tw;
    const double sy = double(currentCell->outputHeight) / th;
    QVector<QRect> scaled;
    for (const QRect &r : qAsConst(rects))
        scaled.append(QRect(int(r.x() * sx), int(r.y() * sy), int(r.width() * sx), int(r.height() * sy)));
    currentCell->setGridInfo(setting.standard, setting.mode, setting.row, setting.col, tw, th, scaled);

    const QString ip = currentCell->outputIp;
    const std::string ipText = ip.toStdString();
    // buildCell loads a cell's grid from this list, so the entry must follow the change for the
    // next time the page is built.
    for (MatrixOutputInfo &o : outputs)
        if (fieldText(o.ip) == ip) {
            o.grid_standard = setting.standard;
            o.grid_mode = setting.mode;
            o.grid_row = setting.row;
            o.grid_col = setting.col;
            o.grid_tw = tw;
            o.grid_th = th;
            break;
        }

    std::vector<MatrixGridInfo> stored;
    for (const QRect &r : qAsConst(rects)) {
        MatrixGridInfo g;
        std::memset(&g, 0, sizeof g);
        g.wall_id = wallId;
        setTextField(g.ip, ip.toUtf8());
        g.channel = 0;
        g.left = r.x();
        g.top = r.y();
        g.width = r.width();
        g.height = r.height();
        stored.push_back(g);
    }
    // Everything is captured by value, so the write depends neither on the current cell nor on
    // rects, which belongs to the caller.
    storePage(
        [id = wallId, ipText, setting, tw, th, stored]() mutable {
            SQLiteDB::MatrixOutputTable().updateGrid(ipText, setting.standard, setting.mode, setting.row, setting.col,
                                                     tw, th);
            SQLiteDB::MatrixGridTable().inserDataList(id, ipText, 0, stored);
        },
        "split grid of an output");
}

// Works only as a slot of a cell's signal: called directly, sender() is null and nothing happens.
// A cell no longer in cells is refused, so currentCell stays on the shown page.
void Matrix::onSetCurrenNode()
{
    MatrixScreen *cell = qobject_cast<MatrixScreen *>(sender());
    if (!cell || cell == currentCell || !cells.contains(cell))
        return;
    if (currentCell)
        currentCell->setSelected(false);
    currentCell = cell;
    cell->setSelected(true);

    // currentCell and these copies are set before the emits, so a handler that asks the getters
    // already gets the new cell's values.
    audio = cell->audioState;
    currentAudioMode = cell->audioMode;
    emit signalGetAudioModeData(0, wallId, currentAudioMode);
    emit signalGetCurrentNode(cell->outputIp, cell->modelCode);
    // Audio plays on an output without a window too; status alone says it is on.
    emit signalGetAudioData(0, audio.wall_id, audio.status == 1 ? 1 : 0, audio.mute, audio.volume,
                            fieldText(audio.source_url));
}

void Matrix::onDragSignalEnd(int type, int id, QRect rect, char *fillStream, int size)
{
    Q_UNUSED(rect);
    if (polling || !isMine(type, id))
        return;
    const QPoint global = WallCursor::globalPos();
    // The drop place comes from the cursor, not from rect. Cells are direct children of the
    // matrix, so their geometry shares the coordinates of p.
    const QPoint p = mapFromGlobal(global);
    for (MatrixScreen *cell : qAsConst(cells)) {
        const QRect g = cell->geometry();
        if (MatrixScreen::pointInRect(p, g)) {
            cell->dropSource(g, fillStream, size, global);
            return;
        }
    }
}

// Reaches the shown cells only; a state for an output on another page is not kept here.
void Matrix::onUpdateDevState(QVector<DevNetState> &states)
{
    for (const DevNetState &state : qAsConst(states))
        for (MatrixScreen *cell : qAsConst(cells))
            if (cell->outputIp == fieldText(state.ip)) {
                cell->setNodeState(state.state);
                break;
            }
}

// A picture for any output but the current one is ignored, even when that output is on the page.
void Matrix::onSetBackground(int type, int id, QString ip, QString picPath, QString clientPicPath)
{
    if (isMine(type, id) && currentCell && currentCell->outputIp == ip)
        currentCell->onSetBackGround(picPath, clientPicPath);
}

void Matrix::onClearBackground(int type, int id, QString ip)
{
    if (isMine(type, id) && currentCell && currentCell->outputIp == ip)
        currentCell->onClearBackground();
}

// Refreshes audio from the current cell even when out is null.
void Matrix::getAudioData(AudioStateInfo *out)
{
    if (currentCell)
        audio = currentCell->audioState;
    if (out)
        *out = audio;
}

int Matrix::getAudioMode() const
{
    return currentCell ? currentCell->audioMode : currentAudioMode;
}

QString Matrix::getCurrentNodeIp() const
{
    return currentCell ? currentCell->outputIp : QString();
}

int Matrix::getCurrentNodeModel() const
{
    return currentCell ? currentCell->modelCode : 0;
}

// Returns -1 when nothing is selected. With several selected windows the last in the list answers,
// whereas getSelectedSourceInfo takes the first; the two agree while at most one is selected.
int Matrix::getSelectedWindowId() const
{
    int id = -1;
    if (currentCell)
        for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(currentCell->windows))
            if (entry.first->selected)
                id = entry.first->windowId;
    return id;
}

// Leaves *out untouched when there is no current cell or selected window, so the caller gives it a
// starting value.
void Matrix::getSelectedSourceInfo(SourceInfo *out)
{
    if (!currentCell || !out)
        return;
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(currentCell->windows))
        if (entry.first->selected) {
            *out = entry.first->sourceInfo;
            return;
        }
}

void Matrix::paintEvent(QPaintEvent *event)
{
    WallWidget::paintEvent(event);
    // Tests the whole list rather than cells, so the notice means the wall has no outputs or they
    // could not be read. It is drawn after the base class has painted, and so lies on top.
    if (!outputs.empty())
        return;
    QPainter painter(this);
    QFont font = painter.font();
    font.setPointSize(18);
    font.setWeight(75);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#ff0000")));
    painter.drawText(rect(), Qt::AlignCenter, tr("矩阵节点不存在，请绑定矩阵节点"));
}
