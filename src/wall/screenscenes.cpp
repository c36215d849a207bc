// Scenes (and what the shared scene rebuild asks of the wall), plans, clearing, hiding
// and the full-wall window of the wall canvas.
#include "wall/screen.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/hiddenstate.h"
#include "db/wallaudiostatetable.h"
#include "db/wallplantable.h"
#include "db/wallscenetable.h"
#include "db/wallwindowtable.h"
#include "wall/pacedcommands.h"
#include "wall/peerscenecalls.h"
#include "wall/pollqueries.h"
#include "wall/sceneguard.h"
#include "wall/unitwindow.h"

#include <QMessageBox>

#include <memory>

bool Screen::callSceneGuarded(int sceneId)
{
    if (busy || SceneGuard::tooSoon(lastSceneCallMs, SceneGuard::nowMs())) {
        GlobalData::instance()->notify(tr("提示"), tr("操作过快"), 1, 1000);
        return false;
    }
    busy = true;
    lastSceneCallMs = SceneGuard::nowMs();
    sendCallScene(sceneId);
    // The nodes call the scene themselves; a scene that does not exist leaves the rows
    // as they are, and the rebuild then finds nothing to change. The call is stored by
    // the database worker, which reads the rows the rebuild takes in the same
    // transaction. The call stays busy until the rebuild is done.
    const int id = wallId;
    reloadOnWorker([id, sceneId] { SQLiteDB::WallSceneTable().Call_Scene(id, sceneId, 0); },
                   QStringLiteral("scene call %1 of wall %2").arg(sceneId).arg(id), [this] { busy = false; });
    return true;
}

void Screen::onCallScene(int wallType, int wallID, int sceneID)
{
    if (wallType != this->wallType || wallID != wallId)
        return;
    callSceneGuarded(sceneID);
}

void Screen::onRunPollScene(int wallType, int wallId, int sceneId)
{
    if (wallType == this->wallType && wallId == this->wallId)
        callSceneGuarded(sceneId);
    // Whatever happened, the overlay stays above the windows.
    raisePlanOverlay();
}

void Screen::onCallSceneProcess(QJsonObject &, int wall_type, int wall_id, QString)
{
    // The management link has already called the scene in the database; the call is
    // paced by the same guard as the local ones, and calls that come meanwhile are one.
    if (wall_type != wallType || wall_id != wallId)
        return;
    PeerSceneCalls::of(this, [this] { return busy; }, [this] { return lastSceneCallMs; })->request([this] {
        busy = true;
        lastSceneCallMs = SceneGuard::nowMs();
        reloadOnWorker({}, QStringLiteral("rows of wall %1 after a peer's scene call").arg(wallId),
                       [this] { busy = false; });
    });
}

// --- What the scene rebuild asks of the wall ---

int Screen::canvasWindowLevel(int index) const
{
    return windows[index].second;
}

void Screen::setCanvasWindowLevel(int index, int level)
{
    windows[index].second = level;
}

void Screen::takeCanvasWindowAt(int index)
{
    windows.removeAt(index);
}

void Screen::sortCanvasWindowsByLevel()
{
    sortWindowsByLevel();
}

void Screen::moveRebuiltWindow(CanvasWindow *window, QRect rect)
{
    window->wallRect = rect;
    window->updateWinAttrInfo();
    window->setGeometry(toCanvasRect(rect));
}

void Screen::takeRebuiltSource(CanvasWindow *window, const SourceInfo &source)
{
    static_cast<UnitWindow *>(window)->setSource(source);
}

void Screen::rebuiltWindowShowsMember(CanvasWindow *window, const SourceInfo &member, int level)
{
    sendCopies(WallCommands::buildOpenWindowCmd(window->windowId, window->wallRect, member, level, 0, streamProtocol,
                                                UIData::instance()->getStreamIp()));
}

bool Screen::dropsRowsOfUnknownSources() const
{
    return false;
}

void Screen::restackFromLevel(int lowest)
{
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
        if (entry.second >= lowest)
            entry.first->raise();
    }
}

void Screen::recountWindowLoads()
{
    if (!capacityCheck)
        return;
    resetCellLoads();
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        addWindowLoad(&entry.first->sourceInfo, entry.first->windowId, entry.first->wallRect);
}

CanvasScreen::RowsReader Screen::liveRowsReader() const
{
    const int id = wallId;
    return [id](LiveRows &rows) {
        rows.windows.clear();
        SQLiteDB::WallWindowTable().Get_Windows(id, 0, rows.windows);
        rows.serial = SQLiteDB::WallWindowTable().writeSerial();
        rows.audioFound = SQLiteDB::WallAudioStateTable().getOne(id, rows.audio) == 0;
    };
}

void Screen::reloadAudioFromRow(const AudioStateInfo &row, bool found)
{
    reloadAudioFrom(row, found);
}

void Screen::reloadAudioFrom(const AudioStateInfo &row, bool found)
{
    if (found)
        audioState = row;
    refreshAudioMarks(&audioState, false);
    emit signalGetAudioData(1, wallId, audioState.status, audioState.mute, audioState.volume,
                            fieldText(audioState.source_url));
    selectWindowById(audioState.win_id);
}

void Screen::onSaveScene(int wallType, int wallID, int sceneID)
{
    if (wallType != this->wallType || wallID != wallId)
        return;
    sendSaveScene(sceneID);
}

void Screen::onDeleteScene(int wallType, int wallID, int sceneID)
{
    if (wallType != this->wallType || wallID != wallId)
        return;
    sendDeleteScene(sceneID);
}

void Screen::onApplyScene(int wallType, int wallID, int)
{
    if (wallType != this->wallType || wallID != wallId)
        return;
    // The nodes take the pushed rows one at a time: each command gets 10 ms to itself,
    // paced by a timer. A second push while one goes out is refused.
    PacedCommands *push = PacedCommands::of(this, QStringLiteral("scenePush"), 10);
    if (push->isRunning()) {
        GlobalData::instance()->notify(tr("提示"), tr("操作过快"), 1, 1000);
        return;
    }
    std::vector<SceneInfo> scenes;
    SQLiteDB::WallSceneTable().Get_SceneInfo(wallId, scenes);
    sendMirrorClearScenes();
    sendClearScenes();
    QVector<PacedCommands::Step> steps;
    for (const SceneInfo &scene : scenes) {
        const int id = scene.id;
        const QString name = fieldText(scene.name);
        steps << [this, id, name] { sendSyncScene(id, name); };
        std::vector<SceneWindowInfo> sceneWindows;
        SQLiteDB::WallSceneWindowTable().getSceneWindows(wallId, scene.id, sceneWindows);
        for (const SceneWindowInfo &row : sceneWindows)
            steps << [this, row] { sendSyncSceneVideo(row); };
        std::vector<AudioStateInfo> audioRows;
        SQLiteDB::WallSceneAudioStateTable().getList(scene.id, wallId, audioRows);
        for (const AudioStateInfo &row : audioRows)
            steps << [this, row] { sendSyncSceneAudio(row); };
    }
    push->start(steps, [this] {
        sendSyncSceneFinish();
        GlobalData::instance()->showInformation(tr("提示"), tr("设置成功"), QMessageBox::Ok);
    });
}

void Screen::onApplyPlan(int, int, int)
{
    // Plans are pushed with the scenes they call; a wall has nothing more to do.
}

void Screen::onStopPollScene(int wallType, int wallID)
{
    if (wallType != this->wallType || wallID != wallId)
        return;
    // Stored as stopped first, so that a restart does not resume it.
    SQLiteDB::WallPlanTable().endWallPlan(wallId);
    PollQueries::endWallPlan(1, wallId);
}

void Screen::onClearScreen(QWidget *page)
{
    if (page != this)
        return;
    clearWindows();
    if (audioMode == 0)
        closeWallAudio();
}

void Screen::onCleanAllScreen(QWidget *page)
{
    onClearScreen(page);
}

void Screen::onHideAllScreen(QWidget *page)
{
    if (page != this || polling == 1 || busy)
        return;
    busy = true;
    if (!windows.isEmpty() || !windowsHidden) {
        windowsHidden = true;
        SQLiteDB::WallHideWindowTable().saveWindows(wallId);
        clearWindows();
        closeWallAudio();
    } else {
        windowsHidden = false;
        clearWindows();
        closeWallAudio();
        SQLiteDB::WallHideWindowTable().callWindows(wallId);
        restoreHiddenWindows();
    }
    SQLiteDB::storeHiddenState(1, wallId, windowsHidden);
    busy = false;
}

void Screen::restoreHiddenWindows()
{
    if (restored != 1)
        return;
    const RebuildScope scope(this, "restore");
    if (!scope.entered())
        return;
    std::vector<WindowInfo> rows;
    SQLiteDB::WallWindowTable().Get_Windows(wallId, 0, rows);
    sendCheck(rows);
    for (const WindowInfo &row : rows) {
        SourceInfo source;
        if (!findSource(fieldText(row.source_id), &source)) {
            SQLiteDB::WallWindowTable().Delete_Window(row.id, wallId, 0);
            continue;
        }
        source.stream_type = row.stream_type;
        createWindowFromRow(fieldText(source.name), row, &source, true);
        // The hide mirrored "clearwindows": the other operator PCs learn of the windows
        // shown again as of any window opened here (the nodes were served above).
        const QRect rect(row.left, row.top, row.width, row.height);
        std::vector<SourceInfo> members;
        SourceInfo shown = PollQueries::pollingMember(source, &members, false);
        shown.stream_type = source.stream_type;
        for (const WallCommands::Copy &copy :
             WallCommands::buildOpenWindowCmd(row.id, rect, shown, row.level, 1, streamProtocol,
                                              UIData::instance()->getStreamIp())) {
            if (copy.target == WallCommands::Target::Wall) {
                QJsonObject object = copy.object;
                sendToMirror(object);
            }
        }
    }
    loadWallAudio(true);
    recountWindowLoads();
    if (PollQueries::isWallPlanRunning(1, wallId))
        raisePlanOverlay();
}

void Screen::onOpenllScreen(QWidget *page)
{
    if (page != this)
        return;
    SourceInfo source = UIData::instance()->getCurrentSource();
    if (source.id[0] == '\0')
        return;
    bringToScene();
    clearWindows();
    openWindow(source, QRect(0, 0, wallWidth, wallHeight), nullptr, 0);
}
