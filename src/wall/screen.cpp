#include "wall/screen.h"

#include "core/globaldata.h"
#include "db/wallwindowtable.h"
#include "net/devsmantain.h"
#include "net/screenbgimgclient.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/unitwindow.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <numeric>

Screen::Screen(QWidget *parent)
    : WallWidget(parent), labelColor(QStringLiteral("#c4c4c4")), bandRect(-1, -1, 0, 0), pressPoint(0, 0)
{
    std::memset(&audioState, 0, sizeof audioState);
    std::memset(&wallData, 0, sizeof wallData);
    wallType = 1;
    setAcceptDrops(true);
    setObjectName(QStringLiteral("Screen"));

    selectionBand = new QLabel(this);
    selectionBand->setAutoFillBackground(true);
    QPalette bandPalette = selectionBand->palette();
    bandPalette.setColor(QPalette::Window, QColor(0, 110, 255, 80));
    selectionBand->setPalette(bandPalette);
    selectionBand->hide();

    nodeOnlineIcon.load(QStringLiteral(":/Resources/img/icon/pc.png"));
    nodeOfflineIcon.load(QStringLiteral(":/Resources/img/icon/pc_offline.png"));
    labelFontSize = GlobalData::instance()->getDefaultFontSize();
    encoderSources = DevsMantain::instance()->sources();

    bgImageClient = ScreenBGImgClientManager::instance();
    connect(bgImageClient, &ScreenBGImgClientManager::signalResult, this, &Screen::onSetBGImageResult);
}

Screen::~Screen()
{
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
        UnitWindow *window = entry.first;
        disconnect(window, &UnitWindow::windowRectChange, this, nullptr);
        disconnect(window, &UnitWindow::signalDoubleClicked, this, nullptr);
        disconnect(window, &UnitWindow::signalClose, this, nullptr);
        disconnect(window, &UnitWindow::signalWindowSelect, this, nullptr);
        disconnect(window, &UnitWindow::signalAudioClicked, this, nullptr);
        disconnect(window, &UnitWindow::signalLayerChange, this, nullptr);
        disconnect(window, &UnitWindow::signalSwitchSource, this, nullptr);
        window->deleteLater();
    }
    windows.clear();

    disconnect(bgImageClient, &ScreenBGImgClientManager::signalResult, this, nullptr);
    disconnect(DevsMantain::instance(), &DevsMantain::updateDevsState, this, nullptr);
    // The peer-change signals of the management link, whatever of them this canvas took.
    SyncTcpJsonDataProcManager::instance()->disconnect(this);

    disconnect(this, &WallWidget::signalSetWallGrid, this, nullptr);
    disconnect(this, &WallWidget::signalSetBackground, this, nullptr);
    disconnect(this, &WallWidget::signalClearBackground, this, nullptr);
    disconnect(this, &WallWidget::signalCallScene, this, nullptr);
    disconnect(this, &WallWidget::signalApplyScene, this, nullptr);
    disconnect(this, &WallWidget::signalSaveScene, this, nullptr);
    disconnect(this, &WallWidget::signalDeleteScene, this, nullptr);
    disconnect(this, &WallWidget::signalCleanScreen, this, nullptr);
    disconnect(this, &WallWidget::signalCleanAllScreen, this, nullptr);
    disconnect(this, &WallWidget::signalHideAllScreen, this, nullptr);
    disconnect(this, &WallWidget::signalOpenAllScreen, this, nullptr);
    disconnect(this, &WallWidget::signalOpenAudio, this, nullptr);
    disconnect(this, &WallWidget::signalAudioChange, this, nullptr);
    disconnect(this, &WallWidget::signalAudioModeChange, this, nullptr);
    disconnect(this, &WallWidget::signalDragSignalEnd, this, nullptr);
    disconnect(this, &WallWidget::signalCallPreLayout, this, nullptr);
}

void Screen::setWallInfo(WallData record)
{
    wallData = record;
    wallId = record.id;

    std::memset(&audioState, 0, sizeof audioState);
    audioState.wall_id = wallId;
    audioState.win_id = -1;
    audioState.status = 0;

    nodeType = record.node_type;
    audioMode = record.audio_mode;
    wallRows = record.rows;
    wallCols = record.cols;
    unitWidth = record.unitw;
    unitHeight = record.unith;
    wallWidth = record.ledw;
    wallHeight = record.ledh;
    streamProtocol = record.protocol;
    aspectGcd = std::gcd(wallWidth, wallHeight);

    gridStandard = record.grid_standard;
    gridRows = record.grid_row;
    gridCols = record.grid_col;
    gridMode = record.grid_mode;
    gridRefWidth = record.grid_tw < 1 ? 1920 : record.grid_tw;
    gridRefHeight = record.grid_th < 1 ? 1080 : record.grid_th;

    cellCapacity = 248832000;
    capacityCheck = true;
    overlapAllowed = false;
    freePlacement = false;
    pieceRule = 1;
    minWidth = 64;
    minHeight = 64;

    audioNodes.clear();
    SQLiteDB::WallAudioNodeTable().getList(wallId, audioNodes);
    wallNodes.clear();
    SQLiteDB::WallNodeTable().getWallNodeList(wallId, wallNodes);

    customGridRects.clear();
    std::vector<WallGridInfo> grid;
    SQLiteDB::WallGridTable().getList(wallId, grid);
    for (const WallGridInfo &row : grid) {
        if (usableGridRect(row.left, row.top, row.width, row.height))
            customGridRects.append(scaleGridRect(row.left, row.top, row.width, row.height));
    }

    resetCellLoads();
    initCellLoads();
}

int Screen::nextWindowId() const
{
    QSet<int> used;
    for (const QPair<UnitWindow *, int> &entry : windows)
        used.insert(entry.first->windowId);
    int id = 0;
    while (used.contains(id))
        ++id;
    return id;
}

int Screen::selectedWindowId() const
{
    int id = -1;
    for (const QPair<UnitWindow *, int> &entry : windows) {
        if (entry.first->selected)
            id = entry.first->windowId;
    }
    return id;
}

bool Screen::findSource(QString sourceId, SourceInfo *out) const
{
    if (!encoderSources)
        return false;
    for (const SourceInfo &source : *encoderSources) {
        if (QString::fromUtf8(source.id, int(strnlen(source.id, sizeof source.id))) == sourceId) {
            if (out)
                *out = source;
            return true;
        }
    }
    return false;
}

void Screen::getAudioInfo(AudioStateInfo *out)
{
    if (out)
        *out = audioState;
}

bool Screen::moveWindowLoad(QRect newWallRect, UnitWindow *window)
{
    if (!window)
        return false;
    return moveWindowLoad(window->wallRect, newWallRect, windowLoad(window->sourceInfo));
}

void Screen::collectWindowsNear(QRect wallRect, int exceptId1, int exceptId2, QVector<UnitWindow *> *out,
                                int stream) const
{
    if (!out)
        return;
    const QRect area = cellBounds(wallRect);
    for (const QPair<UnitWindow *, int> &entry : windows) {
        UnitWindow *window = entry.first;
        if (window->windowId == exceptId2 || window->windowId == exceptId1)
            continue;
        if (!rectsOverlap(window->wallRect, area))
            continue;
        // 15 takes windows on any stream.
        if (stream != 15 && window->sourceInfo.stream_type != stream)
            continue;
        out->append(window);
    }
}

void Screen::sortWindowsByLevel()
{
    std::stable_sort(windows.begin(), windows.end(),
                     [](const QPair<UnitWindow *, int> &a, const QPair<UnitWindow *, int> &b) {
                         return a.second < b.second;
                     });
}

void Screen::saveWindowLevel(int windowId, int level)
{
    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = windowId;
    row.wall_id = wallData.id;
    row.level = level;
    SQLiteDB::WallWindowTable().Modify_Window_Level(&row);
}

void Screen::saveWindowRect(int windowId, QRect wallRect)
{
    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = windowId;
    row.wall_id = wallData.id;
    row.user_id = 0;
    row.left = wallRect.x();
    row.top = wallRect.y();
    row.width = wallRect.width();
    row.height = wallRect.height();
    SQLiteDB::WallWindowTable().Modify_Window_Rect(&row);
}

void Screen::restoreWindows()
{
    // The stored windows come back with the window-opening code.
}

void Screen::onSetBGImageResult(QString host, int error)
{
    // Background results are handled with the wall background display.
    Q_UNUSED(host);
    Q_UNUSED(error);
}

void Screen::resizeEvent(QResizeEvent *event)
{
    qDebug() << "old:" << event->oldSize() << "; new:" << event->size();
    const QSize size = event->size();
    if (wallRows != 0 && wallCols != 0 && wallWidth != 0 && wallHeight != 0 && size.width() >= 1
        && size.height() >= 1) {
        canvasWidth = size.width();
        canvasHeight = size.height();
        buildCells();
        restoreWindows();
    }
    WallWidget::resizeEvent(event);
}

void Screen::dragEnterEvent(QDragEnterEvent *event)
{
    event->accept();
}

void Screen::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
