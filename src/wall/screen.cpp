#include "wall/screen.h"

#include "core/globaldata.h"
#include "db/wallaudiostatetable.h"
#include "db/wallwindowtable.h"
#include "net/devsmantain.h"
#include "net/screenbgimgclient.h"
#include "net/synctcpjsondataprocmanager.h"
#include "base/helpers.h"
#include "core/uidata.h"
#include "db/sourceplantable.h"
#include "preview/videoview.h"
#include "wall/pollqueries.h"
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
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

Screen::MirrorSender &mirrorSender()
{
    static Screen::MirrorSender sender;
    return sender;
}

constexpr quint16 kWallCommandPort = 6004;

// A fixed-size text field up to its terminating zero (or its end), as UTF-8.
template <std::size_t N>
QString fieldText(const char (&field)[N])
{
    return QString::fromUtf8(field, int(strnlen(field, N)));
}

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
    if (restored == 1) {
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
            entry.first->setGeometry(toCanvasRect(entry.first->wallRect));
        return;
    }
    std::vector<WindowInfo> rows;
    SQLiteDB::WallWindowTable().Get_Windows(wallId, 0, rows);
    // The nodes learn every stored window before any row is dropped.
    sendCheck(rows);
    for (const WindowInfo &row : rows) {
        SourceInfo source;
        if (findSource(fieldText(row.source_id), &source)) {
            source.stream_type = row.stream_type;
            createWindowFromRow(fieldText(source.name), row, &source, true);
        } else {
            SQLiteDB::WallWindowTable().Delete_Window(row.id, wallId, 0);
        }
    }
    loadWallAudio(true);
    if (capacityCheck) {
        resetCellLoads();
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
            addWindowLoad(&entry.first->sourceInfo, entry.first->windowId, entry.first->wallRect);
    }
    restored = 1;
}

SourceInfo Screen::pollingMember(const SourceInfo &source, std::vector<SourceInfo> *members, bool emptyAnswerIsGroup)
{
    if (source.type != 92)
        return source;
    SQLiteDB::SourcePlanTable().getList(source.id, *members);
    SourceInfo current;
    std::memset(&current, 0, sizeof current);
    if (PollQueries::getCurrentSource(fieldText(source.id), &current)) {
        // The poller answers with a cleared record before its first step.
        if (emptyAnswerIsGroup && current.id[0] == '\0')
            return source;
        return current;
    }
    return members->empty() ? source : members->front();
}

void Screen::connectWindow(UnitWindow *window)
{
    connect(window, &UnitWindow::windowRectChange, this, &Screen::onWinRectChange);
    connect(window, &UnitWindow::signalDoubleClicked, this, &Screen::onWinDoubleClicked);
    connect(window, &UnitWindow::signalClose, this, &Screen::onCloseOneWin);
    connect(window, &UnitWindow::signalWindowSelect, this, &Screen::onSelectWindow);
    connect(window, &UnitWindow::signalAudioClicked, this, &Screen::onAudioBtnClicked);
    connect(window, &UnitWindow::signalLayerChange, this, &Screen::onWinLayerChanged);
    connect(window, &UnitWindow::signalSwitchSource, this, &Screen::onWinSwitchSrc);
}

UnitWindow *Screen::placeWindow(int id, const QString &name, QRect wallRect, bool previewOn)
{
    auto *window = new UnitWindow(id, name, this);
    if (!previewOn)
        window->setPreviewEnabled(false);
    if (window->previewView)
        window->previewView->skipMode = 1;
    connectWindow(window);
    const QRect canvasRect = toCanvasRect(wallRect);
    window->setGeometry(canvasRect);
    window->rectBeforeZoom = canvasRect;
    window->wallRect = wallRect;
    window->zoomState = 0;
    window->updateWinAttrInfo();
    window->gridRows = wallRows;
    window->gridCols = wallCols;
    window->cellWidth = wallData.unitw;
    window->cellHeight = wallData.unith;
    window->wallWidth = wallWidth;
    window->wallHeight = wallHeight;
    return window;
}

void Screen::refuse(const char *message)
{
    GlobalData::instance()->showInformation(tr("提示"), tr(message), QMessageBox::Ok);
}

void Screen::openWindow(SourceInfo &source, QRect rect, const char *firstFrame, int firstFrameSize)
{
    // Tested before the new window is added, so the wall holds one more than the limit.
    if (windows.size() > maxWindows) {
        refuse(QT_TR_NOOP("开窗数量超过上限"));
        return;
    }
    std::vector<SourceInfo> members;
    SourceInfo shown = pollingMember(source, &members, true);
    source.stream_type = (source.type == 1 || source.type == 5) ? UIData::instance()->getSourceMode() : 0;

    rect = freePlacement ? alignRect(rect) : snapRect(rect);
    if (pieceRule == 1) {
        QRect fitted;
        if (fitCellPieces(&rect, &fitted, &shown, 0) != 0)
            return;
        rect = fitted;
    }
    if (!overlapAllowed) {
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
            qDebug() << "window" << entry.first->wallRect << "new" << rect;
            if (rectsOverlap(rect, entry.first->wallRect)) {
                refuse(QT_TR_NOOP("禁止叠加"));
                return;
            }
        }
    }
    if (rect.width() <= 0 || rect.height() <= 0) {
        refuse(QT_TR_NOOP("窗口大小不能为空"));
        return;
    }
    const int id = nextWindowId();
    if (capacityCheck) {
        const bool fits = streamBalancing ? fitCapacity(source, id, rect) != 1 : reserveCapacity(&source, id, rect);
        if (!fits) {
            refuse(QT_TR_NOOP("超过开窗能力上限"));
            return;
        }
    }

    UnitWindow *window = placeWindow(id, fieldText(source.name), rect, UIData::instance()->getPreviewVal(1) != 0);
    if (firstFrame && firstFrameSize != 0) {
        qDebug() << "fill stream size:" << firstFrameSize;
        window->fillPicture(firstFrame, firstFrameSize);
    }
    window->show();
    const int level = windows.isEmpty() ? 0 : windows.last().second + 1;
    windows.append(qMakePair(window, level));

    shown.stream_type = source.stream_type;
    window->setSourceList(members);
    window->setSourceInfo(source, false);
    window->startPreview(shown);
    if (shown.type != 91)
        sendCopies(WallCommands::buildOpenWindowCmd(id, rect, shown, level, 0, streamProtocol,
                                                    UIData::instance()->getStreamIp()));
    // A polling source is stored as itself, not as the member on show.
    saveWindowRow(id, rect, source, level);
    selectWindowById(id);

    if (audioMode == 0) {
        if (shown.type == 91)
            closeWallAudio();
        else
            followAudio(id, shown);
    }
}

void Screen::followAudio(int windowId, const SourceInfo &shown)
{
    audioState.win_id = windowId;
    audioState.source_type = shown.type;
    audioState.b_server = shown.b_server;
    audioState.status = 1;
    setTextField(audioState.source_id, QByteArray(shown.id, int(strnlen(shown.id, sizeof shown.id))));
    setTextField(audioState.source_url,
                 QByteArray(shown.media_url, int(strnlen(shown.media_url, sizeof shown.media_url))));
    setTextField(audioState.server_ip,
                 QByteArray(shown.server_ip, int(strnlen(shown.server_ip, sizeof shown.server_ip))));
    refreshAudioMarks(&audioState, true);
    SQLiteDB::WallAudioStateTable().updateStatus(&audioState);
    emit signalGetAudioData(1, wallId, audioState.status, audioState.mute, audioState.volume,
                            fieldText(audioState.source_url));
}

bool Screen::replaceWindowSource(SourceInfo &source, UnitWindow *window, int level, int flag)
{
    Q_UNUSED(flag);
    if (!window)
        return false;
    if (pieceRule == 1) {
        QRect fitted;
        if (fitCellPieces(&window->wallRect, &fitted, &source, 3) != 0)
            return false;
    }
    if (capacityCheck) {
        if (fitCapacityForSource(source, window) == 1) {
            refuse(QT_TR_NOOP("超过开窗能力上限"));
            return false;
        }
        if (std::strncmp(window->sourceInfo.id, source.id, sizeof source.id) == 0
            && window->sourceInfo.stream_type == source.stream_type)
            return false;
    }

    window->setSource(source);
    window->setSourceList({});
    SourceInfo shown = source;
    if (source.type == 92) {
        std::vector<SourceInfo> members;
        shown = pollingMember(source, &members, false);
        window->setSourceList(members);
    }
    window->switchPreview(shown);

    const int id = window->windowId;
    if (windows.size() > 1 && windows.last().first != window) {
        moveWindowLevel(id, true);
        window->raise();
        level = windows.last().second;
        QVector<QPair<int, int>> levels;
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
            saveWindowLevel(entry.first->windowId, entry.second);
            levels.append(qMakePair(entry.first->windowId, entry.second));
        }
        sendCopies(WallCommands::buildUpdateWinLevelCmd(1, levels));
    }
    shown.stream_type = source.stream_type;
    sendCopies(WallCommands::buildOpenWindowCmd(id, window->wallRect, shown, level, 0, streamProtocol,
                                                UIData::instance()->getStreamIp()));

    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = id;
    row.wall_id = wallId;
    fillSourceColumns(&row, source);
    SQLiteDB::WallWindowTable().Modify_Window_Source(&row);

    selectWindowById(id);
    if (audioMode == 0)
        followAudio(id, shown);
    return true;
}

void Screen::fillSourceColumns(WindowInfo *row, const SourceInfo &source) const
{
    row->input_id = source.dev_id;
    copyCString(row->source_id, sizeof row->source_id, source.id);
    // A relayed stream wins over the camera type.
    row->source_type = source.b_server == 1 ? 1 : (source.type == 5 ? 2 : 0);
    copyCString(row->media_url, sizeof row->media_url, source.media_url);
    copyCString(row->sub_media_url, sizeof row->sub_media_url, source.sub_media_url);
    row->stream_type = source.stream_type;
    row->has_audio = source.b_audio;
    row->b_server = source.b_server;
    copyCString(row->server_ip, sizeof row->server_ip, source.server_ip);
}

void Screen::createWindowFromRow(QString name, WindowInfo row, SourceInfo *source, bool send)
{
    if (!source)
        return;
    const int preview = UIData::instance()->getPreviewVal(1);
    std::vector<SourceInfo> members;
    SourceInfo shown = pollingMember(*source, &members, false);
    // The member plays on the stream stored for the window.
    shown.stream_type = source->stream_type;
    const QRect wallRect(row.left, row.top, row.width, row.height);

    UnitWindow *window = placeWindow(row.id, name, wallRect, preview != 0);
    window->show();
    windows.append(qMakePair(window, row.level));
    window->setSourceList(members);
    window->setSourceInfo(*source, true);
    window->startPreview(shown);
    if (send)
        sendCopies(WallCommands::buildOpenWindowCmd(row.id, wallRect, shown, row.level, 1, streamProtocol,
                                                    UIData::instance()->getStreamIp()));
}

void Screen::loadWallAudio(bool resend)
{
    std::memset(&audioState, 0, sizeof audioState);
    audioState.wall_id = wallId;
    audioState.win_id = -1;
    audioState.status = 0;
    SQLiteDB::WallAudioStateTable().getOne(wallId, audioState);
    const QString url = fieldText(audioState.source_url);
    if (resend) {
        if (audioState.status == 1 && audioState.win_id >= 0) {
            selectWindowById(audioState.win_id);
            refreshAudioMarks(&audioState, true);
        } else {
            sendCloseAudio(url, audioState.win_id);
        }
    }
    emit signalGetAudioData(1, wallId, audioState.status, audioState.mute, audioState.volume, url);
}

void Screen::selectWindowById(int id)
{
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        entry.first->setSelected(entry.first->windowId == id, false);
}

void Screen::refreshAudioMarks(AudioStateInfo *record, bool send)
{
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        entry.first->setAudioState(entry.first->windowId == audioState.win_id);
    if (send && record)
        sendCopies(WallCommands::buildOpenAudioCmd(*record, UIData::instance()->getStreamIp()));
}

void Screen::saveWindowRow(int id, QRect rect, const SourceInfo &source, int level)
{
    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = id;
    row.wall_id = wallId;
    row.user_id = 0;
    row.left = rect.x();
    row.top = rect.y();
    row.width = rect.width();
    row.height = rect.height();
    row.level = level;
    row.protocol = streamProtocol;
    fillSourceColumns(&row, source);
    if (row.width != 0 && row.height != 0)
        SQLiteDB::WallWindowTable().Create_Window(&row);
    else
        refuse(QT_TR_NOOP("窗口宽度不能为0,窗口非法！"));
}

void Screen::moveWindowLevel(int id, bool raise)
{
    if (windows.isEmpty())
        return;
    int index = -1;
    for (int i = 0; i < windows.size() && index < 0; ++i) {
        if (windows[i].first->windowId == id)
            index = i;
    }
    if (index >= 0) {
        // The set of levels stays: the window takes the end level and the ones it
        // passes each shift one place towards it.
        const int target = raise ? windows.last().second : windows.first().second;
        if (windows[index].second == target)
            return;
        int carried = windows[index].second;
        windows[index].second = target;
        const int step = raise ? 1 : -1;
        for (int j = index + step; j >= 0 && j < windows.size(); j += step)
            std::swap(windows[j].second, carried);
    }
    sortWindowsByLevel();
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        std::printf("id:%d, level:%d \n", entry.first->windowId, entry.second);
    std::fflush(stdout);
}

// The window slots get their bodies with the window editing gestures.
void Screen::onWinRectChange(int resized)
{
    Q_UNUSED(resized);
}

void Screen::onWinDoubleClicked() {}

void Screen::onCloseOneWin() {}

void Screen::onSelectWindow() {}

void Screen::onAudioBtnClicked(bool on)
{
    Q_UNUSED(on);
}

void Screen::onWinLayerChanged(bool raise)
{
    Q_UNUSED(raise);
}

void Screen::onWinSwitchSrc(QString name)
{
    Q_UNUSED(name);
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
