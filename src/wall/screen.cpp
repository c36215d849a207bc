#include "wall/screen.h"

#include "core/globaldata.h"
#include "db/wallaudiostatetable.h"
#include "db/wallwindowtable.h"
#include "net/devsmantain.h"
#include "net/screenbgimgclient.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/unitwindow.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QHostAddress>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QResizeEvent>
#include <QSet>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

Screen::MirrorSender &mirrorSender()
{
    static Screen::MirrorSender sender;
    return sender;
}

constexpr quint16 kWallCommandPort = 6004;

qint64 mainLoad(const SourceInfo &source)
{
    return qint64(source.width) * source.height * source.fps;
}

qint64 subLoad(const SourceInfo &source)
{
    return qint64(source.sub_width) * source.sub_height * 30;
}

// A piece of d pixels is thinner than the minimum.
bool thin(int d, int minimum)
{
    return 0 < d && d < minimum;
}

// The smallest piece a source may show on one screen: the minimum scaled up by how far
// the window enlarges the source, then to the next step above.
int minimumPiece(int minimum, int windowSize, int sourceSize, int step)
{
    const qint64 s = qint64(minimum) * windowSize / sourceSize;
    if (s > minimum)
        return int(s + step - (s % step));
    return minimum;
}

int floorToStep(int v, int step)
{
    return int(std::floor(double(v) / step)) * step;
}

// One axis of the minimum-piece rule: start and end (exclusive) against the screen
// borders; 3 when mode 3 finds a thin piece, else 0.
int fitAxis(int mode, const QVector<int> &borders, int limit, int piece, int &start, int &end)
{
    const int size = end - start;
    if (mode == 3) {
        for (int c : borders) {
            if (thin(c - start, piece) || thin(end - c, piece))
                return 3;
        }
        return 0;
    }
    if (mode == 1) {
        for (int c : borders) {
            if (thin(c - start, piece)) {
                start = c;
                end = c + size;
                for (int c2 : borders) {
                    if (thin(end - c2, piece)) {
                        end = std::min(c2, limit);
                        break;
                    }
                }
                break;
            }
            if (thin(end - c, piece)) {
                end = std::min(c, limit);
                start = std::max(end - size, 0);
                for (int c2 : borders) {
                    if (thin(c2 - start, piece)) {
                        start = c2;
                        break;
                    }
                }
                break;
            }
        }
        return 0;
    }
    // Modes 0 and 2: each edge moves at most once, onto the border it is thin against.
    bool startMoved = false;
    bool endMoved = false;
    for (int c : borders) {
        if (thin(c - start, piece) && !startMoved) {
            start = mode == 2 ? c : std::max(c, 0);
            startMoved = true;
        }
        if (thin(end - c, piece) && !endMoved) {
            end = mode == 2 ? c : std::min(c, limit);
            endMoved = true;
        }
        if (mode == 2) {
            start = std::max(start, 0);
            end = std::min(end, limit);
        }
    }
    return 0;
}

} // namespace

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
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        releaseWindow(entry.first);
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

    connectDropSignals();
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

void Screen::setMirrorSender(MirrorSender sender)
{
    mirrorSender() = std::move(sender);
}

void Screen::sendToWall(QJsonObject &command)
{
    sendToNodes(command);
}

void Screen::sendToNodes(const QJsonObject &command)
{
    sendDatagrams(command, WallCommands::nodeTargets(wallNodes));
}

void Screen::sendToAudioNodes(QJsonObject &command)
{
    sendDatagrams(command, WallCommands::audioTargets(audioNodes));
}

void Screen::sendDatagrams(const QJsonObject &command, const QStringList &ips)
{
    if (ips.isEmpty())
        return;
    const QByteArray text = WallCommands::wireText(command);
    QUdpSocket socket;
    GlobalData::instance()->bindToSelectedNic(&socket);
    for (const QString &ip : ips) {
        // Only dotted IPv4: anything else would go to the null address.
        QHostAddress address;
        if (address.setAddress(ip) && address.protocol() == QAbstractSocket::IPv4Protocol)
            socket.writeDatagram(text, address, kWallCommandPort);
    }
}

void Screen::sendToMirror(QJsonObject &command)
{
    if (mirrorSender())
        mirrorSender()(command, wallId, 1, QString());
    else
        SyncTcpJsonDataProcManager::instance()->sendJsonData(command, wallId, 1, QString());
}

void Screen::sendCopies(const WallCommands::Copies &copies)
{
    for (const WallCommands::Copy &copy : copies) {
        QJsonObject command = copy.object;
        switch (copy.target) {
        case WallCommands::Target::Wall:
            sendToWall(command);
            break;
        case WallCommands::Target::AudioNodes:
            sendToAudioNodes(command);
            break;
        case WallCommands::Target::Mirror:
            sendToMirror(command);
            break;
        }
    }
}

bool Screen::switchWindowStream(UnitWindow *window, int stream)
{
    if (!window)
        return false;
    if (window->sourceInfo.stream_type == stream)
        return true;
    SourceInfo record = window->sourceInfo;
    record.stream_type = stream;
    window->setSource(record);
    sendCopies(WallCommands::buildSwitchVideoCmd(window->windowId, stream));

    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = window->windowId;
    row.wall_id = wallData.id;
    row.stream_type = stream;
    SQLiteDB::WallWindowTable().Modify_Window_Stream_Type(&row);
    return true;
}

void Screen::clearWindows()
{
    sendCopies(WallCommands::buildClearWindowsCmd());
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        releaseWindow(entry.first);
    windows.clear();
    SQLiteDB::WallWindowTable().Clear_Wall_Windows(wallData.id);
    if (capacityCheck)
        resetCellLoads();
}

void Screen::sendCallScene(int sceneId)
{
    sendCopies(WallCommands::buildCallSceneCmd(sceneId));
}

void Screen::sendDeleteScene(int sceneId)
{
    sendCopies(WallCommands::buildDeleteSceneCmd(sceneId));
}

void Screen::sendClearScenes()
{
    sendCopies(WallCommands::buildClearScenesCmd());
}

void Screen::sendAdjustAudio(int volume, QString url, int windowId, int type)
{
    sendCopies(WallCommands::buildAdjustAudioCmd(volume, url, windowId, type));
}

void Screen::sendCloseAudio(QString url, int windowId)
{
    sendCopies(WallCommands::buildCloseAudioCmd(url, windowId));
}

void Screen::closeWallAudio()
{
    sendCloseAudio(QString::fromUtf8(audioState.source_url, int(strnlen(audioState.source_url, sizeof audioState.source_url))),
                   audioState.win_id);
    audioState.win_id = -1;
    audioState.status = 0;
    audioState.source_type = 0;
    audioState.b_server = 0;
    std::memset(audioState.source_id, 0, sizeof audioState.source_id);
    std::memset(audioState.source_url, 0, sizeof audioState.source_url);
    std::memset(audioState.server_ip, 0, sizeof audioState.server_ip);
    SQLiteDB::WallAudioStateTable().updateStatus(&audioState);
    emit signalGetAudioData(1, wallId, audioState.status, audioState.mute, audioState.volume, QString());
}

void Screen::sendCheck(const std::vector<WindowInfo> &rows)
{
    sendCopies(WallCommands::buildCheckCmd(rows));
}

QVector<Screen::TouchedCell> Screen::touchedCells(QRect wallRect) const
{
    QVector<TouchedCell> touched;
    for (const ScreenCell &cell : cells) {
        if (rectsOverlap(cell.wallRect(), wallRect))
            touched.append({cell.wallRect(), cellKey(cell.row, cell.col)});
    }
    return touched;
}

QVector<qint64> Screen::loadsWithGains(const QVector<TouchedCell> &touched, const QVector<UnitWindow *> &candidates)
{
    QVector<qint64> totals;
    for (const TouchedCell &cell : touched) {
        qint64 t = cellLoads[cell.key];
        for (UnitWindow *candidate : candidates) {
            if (rectsOverlap(candidate->wallRect, cell.rect))
                t += subLoad(candidate->sourceInfo) - mainLoad(candidate->sourceInfo);
        }
        totals.append(t);
    }
    return totals;
}

QVector<UnitWindow *> Screen::mainStreamCandidates(QRect wallRect, int exceptId) const
{
    QVector<UnitWindow *> candidates;
    collectWindowsNear(wallRect, exceptId, exceptId, &candidates, 0);
    return candidates;
}

void Screen::moveToSubStream(const QVector<UnitWindow *> &candidates)
{
    for (UnitWindow *candidate : candidates) {
        const qint64 gain = subLoad(candidate->sourceInfo) - mainLoad(candidate->sourceInfo);
        for (const QString &key : cellKeysIn(candidate->wallRect))
            cellLoads[key] += gain;
        switchWindowStream(candidate, 1);
    }
}

int Screen::fitCapacity(SourceInfo &source, int /*id*/, QRect rect)
{
    const QVector<TouchedCell> touched = touchedCells(rect);
    const qint64 load = windowLoad(source);
    auto book = [&](qint64 amount) {
        for (const TouchedCell &cell : touched)
            cellLoads[cell.key] += amount;
    };

    bool fits = true;
    for (const TouchedCell &cell : touched) {
        if (cellCapacity < cellLoads[cell.key] + load)
            fits = false;
    }
    if (fits) {
        book(load);
        return 0;
    }

    // Make room by moving the main-stream windows around it to their sub stream.
    const QVector<UnitWindow *> candidates = mainStreamCandidates(rect, -1);
    const QVector<qint64> totals = loadsWithGains(touched, candidates);
    auto allFit = [&](qint64 amount) {
        return std::all_of(totals.begin(), totals.end(), [&](qint64 t) { return t + amount <= cellCapacity; });
    };
    if (allFit(load)) {
        moveToSubStream(candidates);
        book(load);
        return 0;
    }
    if (source.stream_type == 0) {
        const qint64 sub = subLoad(source);
        if (allFit(sub)) {
            moveToSubStream(candidates);
            book(sub);
            source.stream_type = 1;
            return 0;
        }
    }
    return 1;
}

int Screen::fitCapacityForSource(SourceInfo &source, UnitWindow *window)
{
    if (!window)
        return 1;
    const QVector<TouchedCell> touched = touchedCells(window->wallRect);
    const qint64 old = windowLoad(window->sourceInfo);
    const qint64 delta = windowLoad(source) - old;
    auto book = [&](qint64 amount) {
        for (const TouchedCell &cell : touched)
            cellLoads[cell.key] += amount;
    };

    bool fits = true;
    for (const TouchedCell &cell : touched) {
        if (cellLoads[cell.key] + delta > cellCapacity)
            fits = false;
    }
    if (fits) {
        book(delta);
        return 0;
    }

    const QVector<UnitWindow *> candidates = mainStreamCandidates(window->wallRect, window->windowId);
    const QVector<qint64> totals = loadsWithGains(touched, candidates);
    auto allFit = [&](qint64 amount) {
        return std::all_of(totals.begin(), totals.end(), [&](qint64 t) { return t + amount <= cellCapacity; });
    };
    if (allFit(delta)) {
        moveToSubStream(candidates);
        book(delta);
        return 0;
    }
    if (source.stream_type != 0)
        return 1;
    source.stream_type = 1;
    if (std::strncmp(source.id, window->sourceInfo.id, sizeof source.id) == 0
        && source.stream_type == window->sourceInfo.stream_type)
        return 0;
    const qint64 subDelta = subLoad(source) - old;
    if (allFit(subDelta)) {
        moveToSubStream(candidates);
        book(subDelta);
        return 0;
    }
    return 1;
}

int Screen::fitCapacityForMove(QRect newRect, UnitWindow *window, int mayReturnToMain)
{
    if (!window)
        return 1;
    enum Class { Left, Kept, Entered };
    struct Cell
    {
        QRect rect;
        QString key;
        Class cls;
    };
    QVector<Cell> classed;
    for (const ScreenCell &cell : cells) {
        const bool before = rectsOverlap(cell.wallRect(), window->wallRect);
        const bool after = rectsOverlap(cell.wallRect(), newRect);
        if (before || after)
            classed.append({cell.wallRect(), cellKey(cell.row, cell.col), before && after ? Kept : before ? Left : Entered});
    }
    // The kept and entered cells, which the capacity is tested on.
    QVector<TouchedCell> tested;
    QVector<Class> testedClass;
    for (const Cell &cell : classed) {
        if (cell.cls != Left) {
            tested.append({cell.rect, cell.key});
            testedClass.append(cell.cls);
        }
    }

    const qint64 current = windowLoad(window->sourceInfo);
    const qint64 main = mainLoad(window->sourceInfo);
    const qint64 sub = subLoad(window->sourceInfo);
    // Books the window's move: left cells lose current, kept cells change by keptDelta,
    // entered cells gain enteredLoad.
    auto book = [&](qint64 keptDelta, qint64 enteredLoad) {
        for (const Cell &cell : classed) {
            qint64 &load = cellLoads[cell.key];
            if (cell.cls == Left)
                load = std::max<qint64>(load - current, 0);
            else if (cell.cls == Kept)
                load += keptDelta;
            else
                load += enteredLoad;
        }
    };
    // Every kept and entered cell holds base + its added amount.
    auto allFit = [&](const QVector<qint64> &base, qint64 keptAdd, qint64 enteredAdd) {
        for (int i = 0; i < tested.size(); ++i) {
            if (base[i] + (testedClass[i] == Kept ? keptAdd : enteredAdd) > cellCapacity)
                return false;
        }
        return true;
    };
    QVector<qint64> loads;
    for (const TouchedCell &cell : tested)
        loads.append(cellLoads[cell.key]);

    if (mayReturnToMain == 1 && window->sourceInfo.stream_type == 1) {
        if (allFit(loads, main - current, main)) {
            book(main - current, main);
            switchWindowStream(window, 0);
            return 0;
        }
        const QVector<UnitWindow *> candidates = mainStreamCandidates(newRect, window->windowId);
        const QVector<qint64> totals = loadsWithGains(tested, candidates);
        if (allFit(totals, main - current, main)) {
            moveToSubStream(candidates);
            book(main - current, main);
            switchWindowStream(window, 0);
            return 0;
        }
        if (allFit(totals, 0, current)) {
            moveToSubStream(candidates);
            book(0, current);
            return 0;
        }
        return 1;
    }

    // Only the entered cells are tested: the kept ones carry the window already.
    bool entersFit = true;
    for (int i = 0; i < tested.size(); ++i) {
        if (testedClass[i] == Entered && loads[i] + current > cellCapacity)
            entersFit = false;
    }
    if (entersFit) {
        book(0, current);
        return 0;
    }
    const QVector<UnitWindow *> candidates = mainStreamCandidates(newRect, window->windowId);
    const QVector<qint64> totals = loadsWithGains(tested, candidates);
    if (allFit(totals, 0, current)) {
        moveToSubStream(candidates);
        book(0, current);
        return 0;
    }
    if (window->sourceInfo.stream_type == 0 && allFit(totals, sub - current, sub)) {
        moveToSubStream(candidates);
        book(sub - current, sub);
        switchWindowStream(window, 1);
        return 0;
    }
    return 1;
}

int Screen::releaseCapacity(UnitWindow *window)
{
    if (!window)
        return 0;
    if (windows.size() == 1 && windows.first().first == window) {
        resetCellLoads();
        return 0;
    }
    const qint64 current = windowLoad(window->sourceInfo);
    for (const QString &key : cellKeysIn(window->wallRect))
        cellLoads[key] = std::max<qint64>(cellLoads[key] - current, 0);

    QVector<UnitWindow *> onSub;
    collectWindowsNear(window->wallRect, window->windowId, window->windowId, &onSub, 1);
    for (UnitWindow *other : qAsConst(onSub)) {
        QVector<UnitWindow *> neighbours;
        collectWindowsNear(other->wallRect, other->windowId, window->windowId, &neighbours, 15);
        if (!neighbours.isEmpty())
            continue;
        // Back to main only where every cell it touches can take the difference.
        const qint64 gain = mainLoad(other->sourceInfo) - subLoad(other->sourceInfo);
        const QStringList keys = cellKeysIn(other->wallRect);
        const bool fits = std::all_of(keys.begin(), keys.end(),
                                      [&](const QString &key) { return cellLoads[key] + gain <= cellCapacity; });
        if (!fits)
            continue;
        for (const QString &key : keys)
            cellLoads[key] += gain;
        switchWindowStream(other, 0);
    }
    return 0;
}

bool Screen::reserveCapacity(SourceInfo *source, int /*id*/, QRect rect)
{
    if (!source)
        return false;
    const qint64 load = windowLoad(*source);
    const QVector<TouchedCell> touched = touchedCells(rect);
    for (const TouchedCell &cell : touched) {
        if (cellLoads[cell.key] + load > cellCapacity)
            return false;
    }
    for (const TouchedCell &cell : touched)
        cellLoads[cell.key] += load;
    return true;
}

int Screen::fitCellPieces(const QRect *rect, QRect *result, SourceInfo *source, int mode)
{
    int x = rect ? rect->x() : 0;
    int y = rect ? rect->y() : 0;
    const int w = rect ? rect->width() : 0;
    const int h = rect ? rect->height() : 0;
    int right = x + w;
    int bottom = y + h;
    const int stepX = std::max(alignX, 1);
    const int stepY = std::max(alignY, 1);
    auto finish = [&](int code) {
        if (result) {
            const int left = floorToStep(x, stepX);
            const int top = floorToStep(y, stepY);
            *result = QRect(left, top, floorToStep(right, stepX) - left, floorToStep(bottom, stepY) - top);
        }
        static const char *const messages[] = {nullptr, QT_TR_NOOP("信源分辨率不能为空"), QT_TR_NOOP("信源分辨率太小"),
                                               QT_TR_NOOP("替换失败，替换后单节点窗口信源大小须大于64")};
        if (code > 0)
            GlobalData::instance()->showInformation(tr("提示"), tr(messages[code]), QMessageBox::Ok);
        return code;
    };

    int sw = 0;
    int sh = 0;
    if (source) {
        sw = source->stream_type == 1 ? source->sub_width : source->width;
        sh = source->stream_type == 1 ? source->sub_height : source->height;
    }
    if (sw == 0 || sh == 0 || w == 0 || h == 0)
        return finish(1);
    const int pieceW = minimumPiece(minWidth, w, sw, stepX);
    const int pieceH = minimumPiece(minHeight, h, sh, stepY);
    if (pieceW > unitWidth / 2 || pieceH > unitHeight / 2)
        return finish(2);

    QVector<int> columns;
    for (const QLine &line : qAsConst(columnLines))
        columns.append(line.x1());
    QVector<int> rows;
    for (const QLine &line : qAsConst(rowLines))
        rows.append(line.y1());
    const int codeX = fitAxis(mode, columns, wallWidth, pieceW, x, right);
    const int codeY = fitAxis(mode, rows, wallHeight, pieceH, y, bottom);
    return finish(codeX ? codeX : codeY);
}

void Screen::releaseWindow(UnitWindow *window)
{
    disconnect(window, &UnitWindow::windowRectChange, this, nullptr);
    disconnect(window, &UnitWindow::signalDoubleClicked, this, nullptr);
    disconnect(window, &UnitWindow::signalClose, this, nullptr);
    disconnect(window, &UnitWindow::signalWindowSelect, this, nullptr);
    disconnect(window, &UnitWindow::signalAudioClicked, this, nullptr);
    disconnect(window, &UnitWindow::signalLayerChange, this, nullptr);
    disconnect(window, &UnitWindow::signalSwitchSource, this, nullptr);
    window->deleteLater();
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
