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
#include "wall/pollqueries.h"
#include "wall/sceneguard.h"
#include "wall/unitwindow.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>

bool Screen::callSceneGuarded(int sceneId)
{
    if (busy || SceneGuard::tooSoon(lastSceneCallMs, SceneGuard::nowMs())) {
        refuseSceneCall();
        return false;
    }
    lastSceneCallMs = SceneGuard::nowMs();
    callScene(sceneId);
    return true;
}

void Screen::refuseSceneCall()
{
    GlobalData::instance()->notify(tr("提示"), tr("操作过快"), 1, 1000);
}

void Screen::callScene(int sceneId)
{
    busy = true;
    sendCallScene(sceneId);
    // The nodes call the scene themselves; a scene that does not exist leaves the rows
    // as they are, and the rebuild then finds nothing to change. The call is stored by
    // the database worker, which reads the rows the rebuild takes in the same
    // transaction. The call stays busy until the rebuild is done.
    const int id = wallId;
    reloadOnWorker([id, sceneId] { SQLiteDB::WallSceneTable().Call_Scene(id, sceneId, 0); },
                   QStringLiteral("scene call %1 of wall %2").arg(sceneId).arg(id), kWaitingForScene, {},
                   [this] { busy = false; });
}

void Screen::onCallScene(int wallType, int wallID, int sceneID)
{
    if (wallType != this->wallType || wallID != wallId)
        return;
    callSceneGuarded(sceneID);
}

void Screen::onRunPollScene(int wallType, int wallId, int sceneId)
{
    if (wallType == this->wallType && wallId == this->wallId) {
        // In its turn: after a call whose rows are still on their way, not refused for it.
        const QPointer<Screen> self(this);
        order()->planStep(wallType, wallId, lastSceneCallMs, [] { refuseSceneCall(); }, [self, sceneId] {
            if (!self)
                return;
            self->callScene(sceneId);
            self->raisePlanOverlay();
        });
    }
    // Whatever happened, the overlay stays above the windows.
    raisePlanOverlay();
}

void Screen::onCallSceneProcess(QJsonObject &, int wall_type, int wall_id, QString)
{
    // The management link has queued the call's write just now; the rows are read right
    // after it. The rebuild is paced by the same guard as the local calls, and calls that
    // come meanwhile are one; what comes after the call waits for its rebuild.
    if (wall_type != wallType || wall_id != wallId)
        return;
    reloadOnWorker({}, QStringLiteral("rows of wall %1 after a peer's scene call").arg(wallId), kWaitingForScene,
                   [this] {
                       busy = true;
                       lastSceneCallMs = SceneGuard::nowMs();
                   },
                   [this] { busy = false; }, true);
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
    // Each run fills the rows afresh: a repeated transaction runs it again.
    return [id](LiveRows &rows) {
        rows.windows.clear();
        rows.windowsRead = SQLiteDB::WallWindowTable().Get_Windows(id, 0, rows.windows) == 0;
        AudioStateInfo audio{};
        rows.audioFound = SQLiteDB::WallAudioStateTable().getOne(id, audio) == 0;
        if (rows.audioFound)
            rows.audio = audio;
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
    if (push->isRunning() || pushReading) {
        GlobalData::instance()->notify(tr("提示"), tr("操作过快"), 1, 1000);
        return;
    }
    // The scenes are read by the database thread, after every write queued before.
    struct Stored
    {
        std::vector<SceneInfo> scenes;
        std::vector<std::vector<SceneWindowInfo>> windows;
        std::vector<std::vector<AudioStateInfo>> audio;
    };
    auto stored = std::make_shared<Stored>();
    const int id = wallId;
    pushReading = true;
    DbWorker::instance()->post(
        [stored, id] {
            // Read afresh each run: a repeated transaction runs it again.
            *stored = Stored();
            SQLiteDB::WallSceneTable().Get_SceneInfo(id, stored->scenes);
            for (const SceneInfo &scene : stored->scenes) {
                stored->windows.emplace_back();
                SQLiteDB::WallSceneWindowTable().getSceneWindows(id, scene.id, stored->windows.back());
                stored->audio.emplace_back();
                SQLiteDB::WallSceneAudioStateTable().getList(scene.id, id, stored->audio.back());
            }
        },
        this,
        [this, stored, push] {
            pushReading = false;
            sendMirrorClearScenes();
            sendClearScenes();
            QVector<PacedCommands::Step> steps;
            for (std::size_t i = 0; i < stored->scenes.size(); ++i) {
                const int sceneId = stored->scenes[i].id;
                const QString name = fieldText(stored->scenes[i].name);
                steps << [this, sceneId, name] { sendSyncScene(sceneId, name); };
                for (const SceneWindowInfo &row : stored->windows[i])
                    steps << [this, row] { sendSyncSceneVideo(row); };
                for (const AudioStateInfo &row : stored->audio[i])
                    steps << [this, row] { sendSyncSceneAudio(row); };
            }
            push->start(steps, [this] {
                sendSyncSceneFinish();
                GlobalData::instance()->showInformation(tr("提示"), tr("设置成功"), QMessageBox::Ok);
            });
        },
        QStringLiteral("scenes of wall %1 read for a push").arg(id));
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
    storeRows([id = wallId] { SQLiteDB::WallPlanTable().endWallPlan(id); }, "plan stopped");
    PollQueries::endWallPlan(1, wallId);
}

void Screen::onClearScreen(QWidget *page)
{
    if (page != this)
        return;
    // A scene being made ends where it is (its rows are in): what it would make is
    // cleared anyway. After a scene still on its way, as the nodes and the rows take it.
    dropRebuildSlices();
    pageCommand([this] {
        clearWindows();
        if (audioMode == 0)
            closeWallAudio();
    });
}

void Screen::onCleanAllScreen(QWidget *page)
{
    onClearScreen(page);
}

void Screen::onHideAllScreen(QWidget *page)
{
    if (page != this || polling == 1)
        return;
    // After a scene or a change still on its way: the hidden copy is of the windows shown.
    pageCommand([this] { hideOrShow(); });
}

void Screen::hideOrShow()
{
    // A hide or show whose windows are still coming back is not pressed again.
    if (busy)
        return;
    const int id = wallId;
    if (!windows.isEmpty() || !windowsHidden) {
        windowsHidden = true;
        storeRows([id] { SQLiteDB::WallHideWindowTable().saveWindows(id); }, "hidden copy");
        clearWindows();
        closeWallAudio();
        storeRows([id] { SQLiteDB::storeHiddenState(1, id, true); }, "hidden state");
        return;
    }
    windowsHidden = false;
    clearWindows();
    closeWallAudio();
    storeRows([id] { SQLiteDB::storeHiddenState(1, id, false); }, "hidden state");
    if (restored != 1) {
        storeRows([id] { SQLiteDB::WallHideWindowTable().callWindows(id); }, "hidden copy called");
        return;
    }
    // The hidden copy comes back as the live rows; the database thread reads them right
    // after, and the windows are made from them in the page's order.
    busy = true;
    rowsInOrder([id] { SQLiteDB::WallHideWindowTable().callWindows(id); },
                QStringLiteral("hidden windows of wall %1 called back").arg(id), kWaitingForScene, false,
                [this](LiveRows &rows, CanvasOrder::Done done) {
                    restoreHiddenWindows(rows);
                    busy = false;
                    done();
                });
}

void Screen::restoreHiddenWindows(const LiveRows &stored)
{
    if (restored != 1)
        return;
    const RebuildScope scope(this, "restore");
    if (!scope.entered())
        return;
    const std::vector<WindowInfo> &rows = stored.windows;
    sendCheck(rows);
    for (const WindowInfo &row : rows) {
        SourceInfo source;
        if (!findSource(fieldText(row.source_id), &source)) {
            deleteLiveRow(row);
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
    takeWallAudio(stored.audio, stored.audioFound, true);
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
    // After a scene still on its way, as the nodes and the rows take it.
    pageCommand([this, source]() mutable {
        clearWindows();
        openWindow(source, QRect(0, 0, wallWidth, wallHeight), nullptr, 0);
    });
}
