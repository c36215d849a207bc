/*
 * Drives the canvas of one video wall. An edit is checked for geometry and capacity first, then
 * changes the window widgets, goes out as JSON datagrams to the wall's nodes and as a copy to the
 * mirror, and is stored as a database row. The methods share the list of widget and level pairs,
 * kept in ascending level order so that its last entry is the top window. setWallInfo loads the
 * sizes, nodes and grid the other methods read, so it comes first; a later resize starts the first
 * layout, which builds the widgets from stored rows.
 */
#include "wall/screen.h"

#include "core/globaldata.h"
#include "db/hiddenstate.h"
#include "db/wallaudiostatetable.h"
#include "db/wallwindowtable.h"
#include "net/devsmantain.h"
#include "net/screenbgimgclient.h"
#include "net/synctcpjsondataprocmanager.h"
#include "base/helpers.h"
#include "core/uidata.h"
#include "db/sourceplantable.h"
#include "preview/videoview.h"
#include "sources/sourcetreeresources.h"
#include "wall/canvashelpers.h"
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

constexpr quint16 kWallCommandPort = 6004;

} // namespace

Screen::Screen(QWidget *parent)
    : CanvasScreen(parent), labelColor(QStringLiteral("#c4c4c4"))
{
    // Zeroed so that wallData.id and the sizes read as 0, not as garbage, until setWallInfo fills
    // the record.
    std::memset(&wallData, 0, sizeof wallData);
    wallType = 1;
    setObjectName(QStringLiteral("Screen"));

    // The node icons live in the source tree's resources.
    initSourceTreeResources();
    nodeOnlineIcon.load(QStringLiteral(":/Resources/img/icon/pc.png"));
    nodeOfflineIcon.load(QStringLiteral(":/Resources/img/icon/pc_offline.png"));
    labelFontSize = GlobalData::instance()->getDefaultFontSize();
    encoderSources = DevsMantain::instance()->sources();

    bgImageClient = ScreenBGImgClientManager::instance();
    connect(bgImageClient, &ScreenBGImgClientManager::signalResult, this, &Screen::onSetBGImageResult);
    // Another PC's scene calls are paced like this wall's own.
    order()->setPace([this] { return lastSceneCallMs; });
}

// Windows are discarded while this object is still whole. The signals are cut by hand because Qt's
// own disconnect comes only in ~QObject, after the members of this class are gone, and a slot
// running in between would touch them.
Screen::~Screen()
{
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        discardWindow(entry.first);
    windows.clear();

    // The emitter is a shared instance, so this names the receiver: with a null slot it drops
    // every slot of this canvas on that signal and leaves other canvases connected.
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
    disconnect(this, &WallWidget::signalToTop, this, nullptr);
    disconnect(this, &WallWidget::signalApplyPlan, this, nullptr);
    disconnect(this, &WallWidget::signalStopPollScenes, this, nullptr);
    disconnect(PollEvents::instance(), &PollEvents::wallPlanStep, this, nullptr);
    disconnect(PollEvents::instance(), &PollEvents::sourceStepped, this, nullptr);
}

// Takes the record by value because the bounding below changes it. It resets the canvas to that
// wall's stored settings and makes no windows itself; those come with the first layout.
void Screen::setWallInfo(WallData record)
{
    // The table's readers bound it already; a record from anywhere else is bounded here.
    SQLiteDB::boundWallSizes(record);
    wallData = record;
    wallId = record.id;
    windowsHidden = SQLiteDB::readHiddenState(1, wallId);

    // No window has the wall's audio until the layout hands the stored state to takeWallAudio; a
    // win_id of -1 stands for none.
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
    // The greatest common divisor reduces the wall's size to its aspect ratio: 3840 by 2160 gives
    // 240, hence 16 to 9.
    aspectGcd = std::gcd(wallWidth, wallHeight);

    gridStandard = record.grid_standard;
    gridRows = record.grid_row;
    gridCols = record.grid_col;
    // Bounded in place, so later code reads the corrected rows and columns, not the stored ones.
    boundGridSides(&gridRows, &gridCols, QStringLiteral("stored split grid of wall %1").arg(wallId));
    gridMode = record.grid_mode;
    // A stored reference size below 1 falls back to 1920 by 1080, so neither side can be zero or
    // negative.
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
        // Rows that fail the test are skipped, so the list can be shorter than the table and an
        // index in it is not a row number.
        if (usableGridRect(row.left, row.top, row.width, row.height))
            customGridRects.append(scaleGridRect(row.left, row.top, row.width, row.height));
    }

    resetCellLoads();
    initCellLoads();

    loadNodeStates();

    // pic_path only decides whether there is a picture to load; the path passed on is
    // client_pic_path.
    if (record.pic_path[0] != '\0')
        loadBackgroundPicture(fieldText(record.client_pic_path));

    // Connected after the fields are filled, so a slot called through these signals finds this
    // wall's data. The stored plan resumes last, when the canvas can already react to it.
    connectCanvasSignals();
    resumeStoredPlan();
}

// Returns -1 when nothing is selected. Should several windows be selected, the last in the list,
// the highest in level, wins.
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
    return CanvasHelpers::findSourceById(encoderSources, sourceId, out);
}

void Screen::getAudioInfo(AudioStateInfo *out)
{
    if (out)
        *out = audioState;
}

// Takes the old place from window->wallRect, so call it before the window is given its new
// rectangle; afterwards both rectangles would be the same and no load would move.
bool Screen::moveWindowLoad(QRect newWallRect, UnitWindow *window)
{
    if (!window)
        return false;
    return moveWindowLoad(window->wallRect, newWallRect, windowLoad(window->sourceInfo));
}

// Appends to *out without clearing it first, so a caller can gather several searches in one list.
// The two except ids let it leave out windows such as the one being moved.
void Screen::collectWindowsNear(QRect wallRect, int exceptId1, int exceptId2, QVector<UnitWindow *> *out,
                                int stream) const
{
    if (!out)
        return;
    // The rule is the model's; its records map back to the widgets by id.
    const QVector<CapacityWindow> near = windowsNear(capacityWindows(), wallRect, exceptId1, exceptId2, stream);
    for (const CapacityWindow &record : near) {
        for (const QPair<UnitWindow *, int> &entry : windows) {
            if (entry.first->windowId == record.id) {
                out->append(entry.first);
                break;
            }
        }
    }
}

// Stable, so windows that share a level keep their present order. Code that takes windows.last()
// as the top window depends on this order.
void Screen::sortWindowsByLevel()
{
    std::stable_sort(windows.begin(), windows.end(),
                     [](const QPair<UnitWindow *, int> &a, const QPair<UnitWindow *, int> &b) {
                         return a.second < b.second;
                     });
}

// Only the ids and the level are filled in the zeroed row. The closure holds its own copy of the
// row, so it does not depend on this stack frame.
void Screen::saveWindowLevel(int windowId, int level)
{
    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = windowId;
    row.wall_id = wallData.id;
    row.level = level;
    storeRows([row] { SQLiteDB::WallWindowTable().Modify_Window_Level(&row); }, "window level");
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
    storeRows([row] { SQLiteDB::WallWindowTable().Modify_Window_Rect(&row); }, "window rectangle");
}

void Screen::setMirrorSender(MirrorSender sender)
{
    CommandMirror::setSender(std::move(sender));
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

// Sends the same bytes to each address from one short-lived socket and waits for no answer. An
// empty list returns before any text is built or socket opened.
void Screen::sendDatagrams(const QJsonObject &command, const QStringList &ips)
{
    if (ips.isEmpty())
        return;
    const QByteArray text = WallCommands::wireText(command);
    QUdpSocket socket;
    // Bound before the first write: an unbound UDP socket is bound by the system when it first
    // sends, and the selected network card would then have no say.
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
    CommandMirror::send(command, wallId, 1, QString());
}

void Screen::sendCopies(const WallCommands::Copies &copies)
{
    for (const WallCommands::Copy &copy : copies) {
        // The send functions take a non-const reference, so each gets its own copy and the const
        // list stays as built.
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

// Changes the widget, then tells the wall, then stores the row. A window already on that stream
// returns true with nothing sent or stored; only a null window gives false, which lets
// applyCapacity pass the result of a failed id lookup. Stream 0 is the main stream and 1 the sub
// stream.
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
    storeRows([row] { SQLiteDB::WallWindowTable().Modify_Window_Stream_Type(&row); }, "window stream");
    return true;
}

// Pending rebuild slices are dropped before the windows go, so none is left to work on the emptied
// list. The cell loads are reset last, when no window remains to account for them.
void Screen::clearWindows()
{
    dropRebuildSlices();
    sendCopies(WallCommands::buildClearWindowsCmd());
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        discardWindow(entry.first);
    windows.clear();
    // Captures the id alone, so the closure does not reach back into the canvas.
    storeRows([id = wallData.id] { SQLiteDB::WallWindowTable().Clear_Wall_Windows(id); }, "clear");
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

// The close command goes out first because it needs the URL and window id that the lines below
// wipe. Mute and volume are left alone, so they still hold for the next window that takes the
// audio, and they go out with the closing signal.
void Screen::closeWallAudio()
{
    // strnlen stops at the end of the array, so a URL that fills the whole field without a
    // terminating zero is read no further.
    sendCloseAudio(QString::fromUtf8(audioState.source_url, int(strnlen(audioState.source_url, sizeof audioState.source_url))),
                   audioState.win_id);
    audioState.win_id = -1;
    audioState.status = 0;
    audioState.source_type = 0;
    audioState.b_server = 0;
    std::memset(audioState.source_id, 0, sizeof audioState.source_id);
    std::memset(audioState.source_url, 0, sizeof audioState.source_url);
    std::memset(audioState.server_ip, 0, sizeof audioState.server_ip);
    storeAudio(AudioStatusColumn);
    emit signalGetAudioData(1, wallId, audioState.status, audioState.mute, audioState.volume, QString());
}

void Screen::sendCheck(const std::vector<WindowInfo> &rows)
{
    sendCopies(WallCommands::buildCheckCmd(rows));
}

// A snapshot in list order, with wall coordinates. The capacity rules work on these plain records
// and answer with ids, so they never hold a widget pointer that could go stale.
QVector<CapacityWindow> Screen::capacityWindows() const
{
    QVector<CapacityWindow> records;
    records.reserve(windows.size());
    for (const QPair<UnitWindow *, int> &entry : windows)
        records.append({entry.first->windowId, entry.first->wallRect, entry.first->sourceInfo});
    return records;
}

CapacityWindow Screen::capacityWindow(const UnitWindow *window)
{
    return {window->windowId, window->wallRect, window->sourceInfo};
}

// Carries out what the capacity rules decided. An id that is no longer in the list gives a null
// window, which switchWindowStream ignores.
void Screen::applyCapacity(const CapacityDecision &decision, UnitWindow *window)
{
    auto byId = [this](int id) -> UnitWindow * {
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
            if (entry.first->windowId == id)
                return entry.first;
        }
        return nullptr;
    };
    // Moves to the sub stream come before returns to the main stream, so load is shed before other
    // windows take more.
    for (int id : decision.toSub)
        switchWindowStream(byId(id), 1);
    for (int id : decision.toMain)
        switchWindowStream(byId(id), 0);
    // The window's own switch happens only when the change was accepted, and a negative stream
    // means that the decision names none. Callers whose window is new or about to change its
    // source pass null and take the stream through the source record.
    if (window && decision.result == 0 && decision.stream >= 0)
        switchWindowStream(window, decision.stream);
}

// For a window not yet in the list: other windows may be switched at once, while the new one's
// stream is written into source for the caller to send and store. A result of 1 means refused; the
// id is not used.
int Screen::fitCapacity(SourceInfo &source, int /*id*/, QRect rect)
{
    const CapacityDecision decision = fitNewWindow(source, rect, capacityWindows());
    applyCapacity(decision, nullptr);
    if (decision.stream >= 0)
        source.stream_type = decision.stream;
    return decision.result;
}

// Judges the new source at the window's present place. The window keeps its old source, and the
// chosen stream goes into source, until the caller applies it. A null window counts as refused.
int Screen::fitCapacityForSource(SourceInfo &source, UnitWindow *window)
{
    if (!window)
        return 1;
    const CapacityDecision decision = fitNewSource(source, capacityWindow(window), capacityWindows());
    applyCapacity(decision, nullptr);
    if (decision.stream >= 0)
        source.stream_type = decision.stream;
    return decision.result;
}

// Unlike the two above, this passes the window on to applyCapacity, since it keeps its source and
// has to switch stream itself if the new place asks for it. Only a mayReturnToMain of exactly 1
// permits the way back to the main stream.
int Screen::fitCapacityForMove(QRect newRect, UnitWindow *window, int mayReturnToMain)
{
    if (!window)
        return 1;
    const CapacityDecision decision = fitMove(newRect, capacityWindow(window), mayReturnToMain == 1, capacityWindows());
    applyCapacity(decision, window);
    return decision.result;
}

// Lets the remaining windows change stream once this one's load is gone. The return value is 0 in
// every case and carries no verdict.
int Screen::releaseCapacity(UnitWindow *window)
{
    if (!window)
        return 0;
    applyCapacity(releaseWindowLoad(capacityWindow(window), capacityWindows()), nullptr);
    return 0;
}

bool Screen::reserveCapacity(SourceInfo *source, int /*id*/, QRect rect)
{
    return source && reserveWindow(*source, rect);
}

// Accepts null for rect and source and replaces them with an empty rectangle and a zeroed record.
// The user is told of a failure here, so callers just stop on a non-zero result and show no
// message of their own.
int Screen::fitCellPieces(const QRect *rect, QRect *result, SourceInfo *source, int mode)
{
    SourceInfo none;
    std::memset(&none, 0, sizeof none);
    // Qualified because this overload hides the model's function of the same name.
    const int code = WallCanvasModel::fitCellPieces(rect ? *rect : QRect(), source ? *source : none, mode, result);
    // The model's code is the index: 0 is success and has no text, 1 to 3 pick a message. A
    // further code needs an entry here, or the lookup below runs past the array. The macro only
    // marks the texts; refuse translates them.
    static const char *const messages[] = {nullptr, QT_TR_NOOP("信源分辨率不能为空"), QT_TR_NOOP("信源分辨率太小"),
                                           QT_TR_NOOP("替换失败，替换后单节点窗口信源大小须大于64")};
    if (code > 0)
        refuse(messages[code]);
    return code;
}

// After the first layout a resize only rescales: each widget is placed again from its wall
// rectangle, which itself stays unchanged, so rounding does not build up over many resizes. Before
// it, the layout has to be made from the stored rows.
void Screen::restoreWindows()
{
    if (restored == 1) {
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
            entry.first->setGeometry(toCanvasRect(entry.first->wallRect));
        return;
    }
    layOutWhenRead();
}

// Windows come first because taking the audio selects and marks a window by id, and the loads are
// counted over the finished list. If the scope refuses entry, restored stays unset, so a later
// resize asks for the layout again.
void Screen::layOutFrom(const LiveRows &rows)
{
    const RebuildScope scope(this, "first layout");
    if (!scope.entered())
        return;
    layOutRows(rows.windows);
    takeWallAudio(rows.audio, rows.audioFound, true);
    recountWindowLoads();
    // A canvas made while its plan already runs heard no start: it covers itself here,
    // as the start would have.
    if (PollQueries::isWallPlanRunning(1, wallId))
        onStartPollScenes(wallType, wallId);
    restored = 1;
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

// Shared by newly opened and stored windows. It returns the widget hidden and outside the list:
// the caller shows it, appends it with its level and gives it a source. The canvas is its Qt
// parent.
UnitWindow *Screen::placeWindow(int id, const QString &name, QRect wallRect, bool previewOn)
{
    auto *window = new UnitWindow(id, name, this);
    if (!previewOn)
        window->setPreviewEnabled(false);
    // A window may have no preview view, so it is tested before use.
    if (window->previewView)
        window->previewView->skipMode = 1;
    connectWindow(window);
    // Two coordinate systems meet here: the widget is placed in canvas pixels, while wallRect
    // keeps the wall's own, which are what gets sent, stored and compared for overlap.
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
    // A window opened or mirrored while a plan runs stays under the plan overlay.
    raisePlanOverlay();
    return window;
}

// The text is translated at this point, so callers pass a literal marked with QT_TR_NOOP; an
// unmarked one would not be picked up for translation.
void Screen::refuse(const char *message)
{
    tellRefusal(tr("提示"), tr(message));
}

// Runs its checks before it adds, sends or stores the window, so a refusal leaves no half-opened
// one. Two records run side by side: source is what the window is and gets stored, shown is what
// it plays and gets sent. They differ for a polling source with a member on show.
void Screen::openWindow(SourceInfo &source, QRect rect, const char *firstFrame, int firstFrameSize)
{
    if (!readyForEdit())
        return;
    // Tested before the new window is added, so the wall holds one more than the limit.
    if (windows.size() > maxWindows) {
        refuse(QT_TR_NOOP("开窗数量超过上限"));
        return;
    }
    std::vector<SourceInfo> members;
    SourceInfo shown = PollQueries::pollingMember(source, &members, true);
    // Types 1 and 5 start on the stream chosen in the interface, all others on stream 0. This
    // writes to the caller's record.
    source.stream_type = (source.type == 1 || source.type == 5) ? UIData::instance()->getSourceMode() : 0;

    rect = freePlacement ? alignRect(rect) : snapRect(rect);
    // Fitting comes after snapping and may change the rectangle again, so the overlap and size
    // tests below work on the final one.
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
    // This is the last check because it can have effects: balancing may already switch other
    // windows to another stream, and the other branch reserves load for this one. A refusal placed
    // after it would leave those behind.
    if (capacityCheck) {
        const bool fits = streamBalancing ? fitCapacity(source, id, rect) != 1 : reserveCapacity(&source, id, rect);
        if (!fits) {
            refuse(QT_TR_NOOP("超过开窗能力上限"));
            return;
        }
    }

    // The list is in level order, so its last entry has the highest level: with levels 0, 1 and 4
    // the new window gets 5. Appending it below therefore keeps the order without a sort.
    const int level = windows.isEmpty() ? 0 : windows.last().second + 1;
    // Copied only now, since the capacity check may have replaced the stream picked above.
    shown.stream_type = source.stream_type;
    // A canvas not laid out yet (open-all on a wall never shown) makes no widget: its
    // first layout makes the one window from the row stored below.
    if (laidOut) {
        UnitWindow *window = placeWindow(id, fieldText(source.name), rect, UIData::instance()->getPreviewVal(1) != 0);
        if (firstFrame && firstFrameSize != 0) {
            qDebug() << "fill stream size:" << firstFrameSize;
            window->fillPicture(firstFrame, firstFrameSize);
        }
        window->show();
        windows.append(qMakePair(window, level));
        window->setSourceList(members);
        window->setSourceInfo(source, false);
        window->startPreview(shown);
    }
    // A source of type 91 gets its widget and row but no open command, and further down it closes
    // the wall's audio where another source would take it over.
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

// Keeps the window's id and rectangle and puts it on top with the new source. It returns false
// both when refused, which the user is told, and when the window already plays that source on that
// stream, which passes silently.
bool Screen::replaceWindowSource(SourceInfo &source, UnitWindow *window, int level, int flag)
{
    Q_UNUSED(flag);
    if (!window)
        return false;
    if (pieceRule == 1) {
        // Only the verdict counts; the fitted rectangle is dropped because the window stays where
        // it is.
        QRect fitted;
        if (fitCellPieces(&window->wallRect, &fitted, &source, 3) != 0)
            return false;
    }
    if (capacityCheck) {
        if (streamBalancing) {
            if (fitCapacityForSource(source, window) == 1) {
                refuse(QT_TR_NOOP("超过开窗能力上限"));
                return false;
            }
            // Compared after fitting, because that may have changed source.stream_type. The
            // comparison is bounded by the field's size, so an id that fills it completely is
            // handled too.
            if (std::strncmp(window->sourceInfo.id, source.id, sizeof source.id) == 0
                && window->sourceInfo.stream_type == source.stream_type)
                return false;
        } else if (!checkReplaceCapacity(source, window)) {
            refuse(QT_TR_NOOP("超过开窗能力上限"));
            return false;
        }
    }

    window->setSource(source);
    // Clears the members of the previous source; only a polling source gets a new list below.
    window->setSourceList({});
    SourceInfo shown = source;
    if (source.type == 92) {
        std::vector<SourceInfo> members;
        shown = PollQueries::pollingMember(source, &members, false);
        window->setSourceList(members);
    }
    window->switchPreview(shown);

    const int id = window->windowId;
    // A window that is alone or already on top skips this and keeps the level the caller passed.
    // Otherwise raising it shifts the windows it passes, so every level is stored and sent again,
    // and the new top level replaces the parameter.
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
    // The member plays on the stream that capacity allowed for the source as a whole.
    shown.stream_type = source.stream_type;
    sendCopies(WallCommands::buildOpenWindowCmd(id, window->wallRect, shown, level, 0, streamProtocol,
                                                UIData::instance()->getStreamIp()));

    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = id;
    row.wall_id = wallId;
    fillSourceColumns(&row, source);
    storeRows([row] { SQLiteDB::WallWindowTable().Modify_Window_Source(&row); }, "window source");

    selectWindowById(id);
    if (audioMode == 0)
        followAudio(id, shown);
    return true;
}

// Used for new rows and replaced sources alike, so both store the same columns. The type column
// holds the result of relayKind, not source.type, and the sized copies keep each text within its
// field.
void Screen::fillSourceColumns(WindowInfo *row, const SourceInfo &source) const
{
    row->input_id = source.dev_id;
    copyCString(row->source_id, sizeof row->source_id, source.id);
    row->source_type = WallCanvasModel::relayKind(source);
    copyCString(row->media_url, sizeof row->media_url, source.media_url);
    copyCString(row->sub_media_url, sizeof row->sub_media_url, source.sub_media_url);
    row->stream_type = source.stream_type;
    row->has_audio = source.b_audio;
    row->b_server = source.b_server;
    copyCString(row->server_ip, sizeof row->server_ip, source.server_ip);
}

// Builds a window from a stored row at its stored place and level, without the snapping, overlap
// and capacity checks of openWindow. It stores nothing, and with send false the nodes hear nothing
// either. The list is appended to but not sorted here.
void Screen::createWindowFromRow(QString name, WindowInfo row, SourceInfo *source, bool send)
{
    if (!source)
        return;
    const int preview = UIData::instance()->getPreviewVal(1);
    std::vector<SourceInfo> members;
    SourceInfo shown = PollQueries::pollingMember(*source, &members, false);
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

// Starts from the no-audio state, which stays if no row was found. With resend, a playing state
// selects and marks its window and opens the audio on the nodes again, and any other state sends a
// close, so the nodes match the stored state. Without it, only the state and the signal change.
void Screen::takeWallAudio(const AudioStateInfo &row, bool found, bool resend)
{
    std::memset(&audioState, 0, sizeof audioState);
    audioState.wall_id = wallId;
    audioState.win_id = -1;
    audioState.status = 0;
    if (found)
        audioState = row;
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

// Exactly the windows with this id end up selected; an id that matches none, such as -1, clears
// the selection.
void Screen::selectWindowById(int id)
{
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        entry.first->setSelected(entry.first->windowId == id, false);
}

// The marks follow audioState, not record, so update audioState before calling; record only
// supplies the open command.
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
    // A zero width or height is refused instead of stored, so the table gets no window that could
    // not be seen.
    if (row.width != 0 && row.height != 0)
        storeRows([row] { SQLiteDB::WallWindowTable().Create_Window(&row); }, "new window");
    else
        refuse(QT_TR_NOOP("窗口宽度不能为0,窗口非法！"));
}

// Moves a window to the top or bottom level within the list only; raising the widget, storing and
// sending the levels are left to the caller. The list has to be in level order on entry, since its
// ends are taken as the highest and lowest level.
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
        // Each window passed takes the level of its neighbour on the side the moved window came
        // from. Raising B among A0 B1 C2 D3: B takes 3, C takes B's old 1, D takes C's old 2, and
        // the sort then gives A0 C1 D2 B3.
        for (int j = index + step; j >= 0 && j < windows.size(); j += step)
            std::swap(windows[j].second, carried);
    }
    sortWindowsByLevel();
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        std::printf("id:%d, level:%d \n", entry.first->windowId, entry.second);
    std::fflush(stdout);
}

void Screen::onSetBGImageResult(QString host, int error)
{
    // Every canvas hears every upload result; only its own waiting nodes count, and the
    // error does not keep a node waiting.
    bool done = false;
    {
        QMutexLocker lock(&bgMutex);
        qDebug() << "set bg image" << host << error;
        bgHosts.removeAll(host);
        done = bgHosts.isEmpty();
    }
    // Emitted unlocked: a receiver may start the next upload.
    if (done)
        emit signalBackImageSetOK();
}

// Layout waits until the wall has its rows, columns and size and the canvas has an area, which
// avoids scaling by zero. The new canvas size and the cells are set before the windows are placed
// by them. The base class gets the event in either case.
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

// --- What the shared canvas asks of the wall ---

int Screen::canvasWindowCount() const
{
    return windows.size();
}

// The index is not checked, so it has to lie from 0 to canvasWindowCount() - 1.
CanvasWindow *Screen::canvasWindowAt(int index) const
{
    return windows[index].first;
}

void Screen::sendCheckRows(const std::vector<WindowInfo> &rows)
{
    sendCheck(rows);
}

int Screen::windowLimit() const
{
    return maxWindows;
}

// Removes the stored row only; the list of widgets is not touched. Both ids are copied into the
// closure, so it needs neither the row nor the canvas.
void Screen::deleteLiveRow(const WindowInfo &row)
{
    storeRows([id = row.id, wall = wallId] { SQLiteDB::WallWindowTable().Delete_Window(id, wall, 0); },
              "window of an unknown source");
}
