// Scenes, plans, clearing, hiding and the full-wall window of the wall canvas.
#include "wall/screen.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/hiddenstate.h"
#include "db/sourceplantable.h"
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
#include <QSet>

#include <algorithm>
#include <cstring>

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
    // as they are, and the rebuild below then finds nothing to change.
    SQLiteDB::WallSceneTable().Call_Scene(wallId, sceneId, 0);
    reloadWindows([this] {
        reloadAudio();
        busy = false;
    });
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
        reloadWindows([this] {
            reloadAudio();
            busy = false;
        });
    });
}

void Screen::reloadWindows(std::function<void()> then)
{
    if (restored != 1) {
        if (then)
            then();
        return;
    }
    std::vector<WindowInfo> rows;
    SQLiteDB::WallWindowTable().Get_Windows(wallId, 0, rows);
    std::vector<WindowInfo> newRows;
    bool relevel = false;
    int lowest = 0;
    QSet<int> rowIds;
    for (const WindowInfo &row : rows) {
        rowIds.insert(row.id);
        const auto found = std::find_if(windows.begin(), windows.end(), [&row](const QPair<UnitWindow *, int> &e) {
            return e.first->windowId == row.id;
        });
        if (found == windows.end()) {
            newRows.push_back(row);
            continue;
        }
        UnitWindow *window = found->first;
        const QRect rect(row.left, row.top, row.width, row.height);
        if (window->wallRect != rect) {
            window->wallRect = rect;
            window->updateWinAttrInfo();
            window->setGeometry(toCanvasRect(rect));
        }
        const QString rowSource = fieldText(row.source_id);
        const bool sameSource = rowSource == fieldText(window->sourceInfo.id);
        SourceInfo source;
        if ((!sameSource || window->sourceInfo.stream_type != row.stream_type) && findSource(rowSource, &source)) {
            source.stream_type = row.stream_type;
            window->setSource(source);
            window->memberSources.clear();
            if (source.type == 92) {
                std::vector<SourceInfo> steps;
                // Before the poller's first step it answers an empty record: the group
                // stands for it then, and nothing is sent for it.
                SourceInfo member = PollQueries::pollingMember(source, &steps, true);
                window->setSourceList(steps);
                if (fieldText(member.id) != fieldText(source.id)) {
                    member.stream_type = row.stream_type;
                    window->switchPreview(member);
                    // The level the window had before this rebuild.
                    sendCopies(WallCommands::buildOpenWindowCmd(window->windowId, window->wallRect, member,
                                                                found->second, 0, streamProtocol,
                                                                UIData::instance()->getStreamIp()));
                } else {
                    window->switchPreview(source);
                }
            } else {
                window->switchPreview(source);
            }
        }
        if (found->second != row.level) {
            if (!relevel) {
                relevel = true;
                lowest = row.level;
            }
            found->second = row.level;
        }
    }
    // The windows of no row go first, so that the new ones can come in slices.
    for (int i = 0; i < windows.size();) {
        if (rowIds.contains(windows[i].first->windowId)) {
            ++i;
            continue;
        }
        discardWindow(windows[i].first);
        windows.removeAt(i);
        i = 0;
    }
    const auto create = [this](const WindowInfo &row) {
        SourceInfo source;
        if (!findSource(fieldText(row.source_id), &source))
            return;
        source.stream_type = row.stream_type;
        createWindowFromRow(fieldText(source.name), row, &source, false);
    };
    const auto finish = [this, relevel, lowest, then] {
        sortWindowsByLevel();
        if (relevel) {
            for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
                if (entry.second >= lowest)
                    entry.first->raise();
            }
        }
        if (capacityCheck) {
            resetCellLoads();
            for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
                addWindowLoad(&entry.first->sourceInfo, entry.first->windowId, entry.first->wallRect);
        }
        if (then)
            then();
    };
    createInSlices(newRows, create, finish);
}

void Screen::reloadAudio()
{
    AudioStateInfo row = audioState;
    if (SQLiteDB::WallAudioStateTable().getOne(wallId, row) == 0)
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
    if (capacityCheck) {
        resetCellLoads();
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
            addWindowLoad(&entry.first->sourceInfo, entry.first->windowId, entry.first->wallRect);
    }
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
    clearWindows();
    openWindow(source, QRect(0, 0, wallWidth, wallHeight), nullptr, 0);
}
