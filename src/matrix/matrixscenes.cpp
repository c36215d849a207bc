// Scenes, plans, clearing, hiding and the full-output window of a matrix: the page's
// requests and the canvas routines that bring an output in line with the database.
#include "matrix/matrix.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/hiddenstate.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixplantable.h"
#include "db/matrixscenetable.h"
#include "db/matrixwindowtable.h"
#include "matrix/matrixcommands.h"
#include "matrix/matrixscreen.h"
#include "matrix/matrixunitwindow.h"
#include "net/devsmantain.h"
#include "wall/canvashelpers.h"
#include "wall/peerscenecalls.h"
#include "wall/pollqueries.h"
#include "wall/sceneguard.h"
#include "wall/wallcanvasmodel.h"

#include <QMessageBox>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kHidePaceMs = 800;

std::string ipOf(const MatrixOutputInfo &output)
{
    return fieldText(output.ip).toStdString();
}

// The live audio row of an output that plays nothing, as clearing stores it.
AudioStateInfo silentAudioRow(int matrixId, const QString &ip)
{
    AudioStateInfo row;
    std::memset(&row, 0, sizeof row);
    row.wall_id = matrixId;
    row.win_id = -1;
    row.status = 0;
    setTextField(row.ip, ip.toLatin1());
    return row;
}

void sortByLevel(QVector<QPair<MatrixUnitWindow *, int>> &windows)
{
    std::stable_sort(windows.begin(), windows.end(),
                     [](const QPair<MatrixUnitWindow *, int> &a, const QPair<MatrixUnitWindow *, int> &b) {
                         return a.second < b.second;
                     });
}

} // namespace

// --- The page's command forms ---

void Matrix::buildOpenWindowCmd(const QString &ip, int windowId, QRect rect, const SourceInfo &source, int stream,
                                int protocol, int winType)
{
    MatrixCommands::send(MatrixCommands::buildPageOpenWindowCmd(windowId, rect, source, stream, protocol, winType,
                                                                UIData::instance()->getStreamIp()),
                         ip, wallId);
}

void Matrix::buildCheckCmd(const QString &ip, const std::vector<WindowInfo> &rows)
{
    MatrixCommands::send(MatrixCommands::buildPageCheckCmd(rows), ip, wallId);
}

void Matrix::buildClearWindowsCmd(const QString &ip, bool toOutput)
{
    MatrixCommands::send(MatrixCommands::buildClearWindowsCmd(toOutput), ip, wallId);
}

void Matrix::buildOpenAudioCmd(const QString &ip, const AudioStateInfo &audio)
{
    MatrixCommands::send(MatrixCommands::buildOpenAudioCmd(audio, UIData::instance()->getStreamIp()), ip, wallId);
}

void Matrix::buildCloseAudioCmd(const QString &ip, const QString &url, int windowId)
{
    MatrixCommands::send(MatrixCommands::buildPageCloseAudioCmd(url, windowId), ip, wallId);
}

void Matrix::buildSyncSceneVideoCmd(const QString &ip, const SceneWindowInfo &row, int protocol)
{
    MatrixCommands::send(MatrixCommands::buildSyncSceneVideoCmd(row, protocol, UIData::instance()->getStreamIp()), ip,
                         wallId);
}

void Matrix::buildSyncSceneAudioCmd(const QString &ip, const AudioStateInfo &row, int protocol)
{
    MatrixCommands::send(MatrixCommands::buildSyncSceneAudioCmd(row, protocol, UIData::instance()->getStreamIp()), ip,
                         wallId);
}

// --- Helpers ---

bool Matrix::paceRefuses(qint64 now, qint64 limitMs)
{
    if (!busy && !SceneGuard::tooSoon(lastAccepted, now, limitMs))
        return false;
    GlobalData::instance()->notify(tr("提示"), tr("操作过快"), 1, 1000);
    return true;
}

MatrixScreen *Matrix::cellOf(const QString &ip) const
{
    for (MatrixScreen *cell : cells)
        if (cell->outputIp == ip)
            return cell;
    return nullptr;
}

QStringList Matrix::outputIps() const
{
    QStringList ips;
    for (const MatrixOutputInfo &output : outputs)
        ips << fieldText(output.ip);
    return ips;
}

// --- Scenes ---

void Matrix::onCallScene(int type, int id, int sceneID)
{
    if (!isMine(type, id))
        return;
    const qint64 now = SceneGuard::nowMs();
    if (paceRefuses(now, SceneGuard::kCallPaceMs))
        return;
    busy = true;
    lastAccepted = now;

    // The outputs call the scene they hold; the other operator PCs hear it once, before
    // the rebuild: a command given while the rebuild is sliced (a clear) must reach them
    // after the call, as it reaches the outputs.
    MatrixCommands::send(MatrixCommands::buildCallSceneCmd(outputIps(), sceneID), QString(), wallId);

    // The call is stored by the database worker, which reads the rows of the rebuild in
    // the same transaction; the call stays busy until the rebuild is done.
    const int matrixId = wallId;
    auto polled = std::make_shared<std::vector<WindowInfo>>();
    reloadShownOutputs(
        [matrixId, sceneID, polled] {
            SQLiteDB::MatrixSceneTable().Call_Scene(matrixId, sceneID, 0);
            polled->clear();
            SQLiteDB::MatrixWindowTable().Get_Source_Plan_Windows(matrixId, *polled);
        },
        QStringLiteral("scene call %1 of matrix %2").arg(sceneID).arg(matrixId), [this, polled] {
            // A decoder that called the scene shows the polling source's stored member; it
            // is told which member is on now.
            for (const WindowInfo &row : *polled) {
                SourceInfo member;
                std::memset(&member, 0, sizeof member);
                if (PollQueries::getCurrentSource(fieldText(row.source_id), &member) == 0 || member.id[0] == '\0')
                    continue;
                buildOpenWindowCmd(fieldText(row.ip), row.id, QRect(row.left, row.top, row.width, row.height),
                                   member, row.stream_type, row.protocol, 0);
            }
            busy = false;
        });
}

void Matrix::onCallSceneProcess(QJsonObject &, int type, int id, QString)
{
    // The management link has already called the scene in the database; the call is
    // paced by the same guard as the local ones, and calls that come meanwhile are one.
    if (!isMine(type, id))
        return;
    PeerSceneCalls::of(this, [this] { return busy; }, [this] { return lastAccepted; })->request([this] {
        busy = true;
        lastAccepted = SceneGuard::nowMs();
        reloadShownOutputs({}, QStringLiteral("rows of matrix %1 after a peer's scene call").arg(wallId),
                           [this] { busy = false; });
    });
}

void Matrix::reloadShownOutputs(std::function<void()> store, const QString &label, std::function<void()> then)
{
    struct Read
    {
        CanvasScreen::RowsReader reader;
        std::shared_ptr<CanvasScreen::LiveRows> rows;
    };
    auto outputs = std::make_shared<QList<OutputToReload>>();
    std::vector<Read> reads;
    for (MatrixScreen *cell : qAsConst(cells)) {
        auto rows = std::make_shared<CanvasScreen::LiveRows>();
        rows->audio = cell->audioState;
        reads.push_back({cell->liveRowsReader(), rows});
        outputs->append({cell, rows});
    }
    DbWorker::instance()->post(
        [store, reads] {
            if (store)
                store();
            for (const Read &read : reads)
                read.reader(*read.rows);
        },
        this,
        [this, outputs, then] {
            m_outputsToReload = std::move(*outputs);
            m_outputsReloaded = then;
            m_reloadRunning = true;
            reloadNextOutput();
        },
        label, 0, DbWorker::wallKey(wallType, wallId),
        // No rows were read: the outputs stay as they are, and the call ends.
        [then] {
            if (then)
                then();
        });
}

void Matrix::reloadNextOutput()
{
    // A canvas with little to make finishes inside reloadWindows: the loop below then
    // takes the next one, rather than going one call deeper per canvas.
    if (m_reloadLoop) {
        m_reloadNext = true;
        return;
    }
    if (!m_reloadRunning)
        return;
    m_reloadLoop = true;
    do {
        m_reloadNext = false;
        while (!m_outputsToReload.isEmpty() && !m_outputsToReload.first().cell)
            m_outputsToReload.removeFirst();
        if (m_outputsToReload.isEmpty()) {
            m_reloadLoop = false;
            m_reloadRunning = false;
            m_outputReloading = nullptr;
            const std::function<void()> done = std::move(m_outputsReloaded);
            m_outputsReloaded = nullptr;
            if (done)
                done();
            return;
        }
        const OutputToReload output = m_outputsToReload.takeFirst();
        const QPointer<MatrixScreen> cell = output.cell;
        m_outputReloading = cell;
        cell->reloadWindowsFrom(
            std::move(output.rows->windows),
            [this, cell, rows = output.rows] {
                // A canvas whose run was ended by a page turn is going: its audio is not taken.
                if (cell && cell == m_outputReloading)
                    cell->reloadAudioFromRow(rows->audio, rows->audioFound);
                reloadNextOutput();
            },
            output.rows->serial);
    } while (m_reloadNext);
    m_reloadLoop = false;
}

void Matrix::endOutputReloads()
{
    if (!m_reloadRunning)
        return;
    m_outputsToReload.clear();
    const QPointer<MatrixScreen> running = m_outputReloading;
    m_outputReloading = nullptr;
    // Its slices go with it; their end ends the run.
    if (running)
        running->dropRebuildSlices();
    // A canvas already gone leaves nothing to wait for.
    reloadNextOutput();
}

void Matrix::finishOutputReloads()
{
    // Each output finished starts the next one's rebuild, which may be sliced in turn.
    // Inside the loop of reloadNextOutput the run goes on by itself.
    while (m_reloadRunning && !m_reloadLoop) {
        const QPointer<MatrixScreen> running = m_outputReloading;
        if (!running)
            return;
        running->completeRebuild();
        // A rebuild that did not move on is not waited for again.
        if (m_outputReloading == running)
            return;
    }
}

void Matrix::bringOutputsToScene()
{
    // A call of this page (another PC's, or its own) or a change of it still with the
    // database worker is heard of first.
    DbWorker::bringInQueued(DbWorker::wallKey(wallType, wallId));
    finishOutputReloads();
    // Another PC's call waiting for its pace is already in the live rows: it is rebuilt
    // now, on every shown output.
    if (PeerSceneCalls::applyWaiting(this)) {
        // Its rows are read by the database worker.
        DbWorker::bringInQueued(DbWorker::wallKey(wallType, wallId));
        finishOutputReloads();
    }
}

void Matrix::onSaveScene(int type, int id, int sceneID)
{
    if (!isMine(type, id))
        return;
    char name[129];
    std::memset(name, 0, sizeof name);
    SQLiteDB::MatrixSceneTable().Get_SceneName(wallId, sceneID, name);
    name[sizeof name - 1] = '\0';
    MatrixCommands::send(MatrixCommands::buildSaveSceneCmd(outputIps(), sceneID, QString::fromUtf8(name)), QString(),
                         wallId);
}

void Matrix::onDeleteScene(int type, int id, int sceneID)
{
    if (!isMine(type, id))
        return;
    MatrixCommands::send(MatrixCommands::buildDeleteSceneCmd(outputIps(), sceneID), QString(), wallId);
}

void Matrix::onApplyScene(int type, int id, int)
{
    if (!isMine(type, id))
        return;
    std::vector<SceneInfo> scenes;
    SQLiteDB::MatrixSceneTable().Get_SceneInfo(wallId, scenes);

    MatrixCommands::send(MatrixCommands::buildMirrorClearScenesCmd(), QString(), wallId);
    for (const SceneInfo &scene : scenes)
        MatrixCommands::send(MatrixCommands::buildMirrorSyncSceneCmd(scene.id, fieldText(scene.name)), QString(),
                             wallId);

    for (const MatrixOutputInfo &output : outputs) {
        const QString ip = fieldText(output.ip);
        MatrixCommands::send(MatrixCommands::buildClearScenesCmd(), ip, wallId);
        for (const SceneInfo &scene : scenes) {
            MatrixCommands::send(MatrixCommands::buildSyncSceneCmd(scene.id, fieldText(scene.name)), ip, wallId);
            std::vector<SceneWindowInfo> sceneWindows;
            SQLiteDB::MatrixSceneWindowTable().getSceneWindows(wallId, scene.id, ipOf(output), sceneWindows);
            for (const SceneWindowInfo &row : sceneWindows)
                buildSyncSceneVideoCmd(ip, row, output.protocol);
            std::vector<AudioStateInfo> audioRows;
            SQLiteDB::MatrixSceneAudioStateTable().getList(scene.id, ipOf(output), audioRows);
            for (const AudioStateInfo &row : audioRows)
                buildSyncSceneAudioCmd(ip, row, output.protocol);
        }
    }

    MatrixCommands::send(MatrixCommands::buildSyncSceneFinishCmd(), QString(), wallId);
    if (!outputs.empty())
        GlobalData::instance()->showInformation(tr("提示"), tr("设置成功"), QMessageBox::Ok);
}

// --- Plans ---

void Matrix::onApplyPlan(int type, int id, int)
{
    if (!isMine(type, id))
        return;
    // What a plan would push to the outputs is not settled: the plans are only read.
    std::vector<PlanInfo> plans;
    SQLiteDB::MatrixPlanTable().Get_PlanInfo(wallId, plans);
}

void Matrix::onStopPollScene(int type, int id)
{
    if (!isMine(type, id))
        return;
    // Stored as stopped first, so that a restart does not resume it.
    SQLiteDB::MatrixPlanTable().endWallPlan(wallId);
    PollQueries::endWallPlan(0, wallId);
}

// --- Clearing ---

void Matrix::onCleanScreen(QWidget *w)
{
    if (w != this || !currentCell)
        return;
    currentCell->cleanScreen();
}

void Matrix::clearEveryOutput()
{
    for (const MatrixOutputInfo &output : outputs) {
        const QString ip = fieldText(output.ip);
        buildClearWindowsCmd(ip, true);
        buildCloseAudioCmd(ip, QString(), -1);
    }
    for (const MatrixOutputInfo &output : outputs) {
        const QString ip = fieldText(output.ip);
        SQLiteDB::MatrixWindowTable().Clear_Wall_Windows(wallId, ip.toStdString());
        SQLiteDB::MatrixAudioStateTable().updateStatus(silentAudioRow(wallId, ip));
    }
    for (MatrixScreen *cell : qAsConst(cells)) {
        cell->clearWindows();
        cell->clearAudioState();
    }
}

void Matrix::onCleanAllScreen(QWidget *w)
{
    if (w != this)
        return;
    clearEveryOutput();
}

// --- Hide and show ---

void Matrix::onHideAllScreen(QWidget *w)
{
    if (w != this || polling)
        return;
    const qint64 now = SceneGuard::nowMs();
    if (paceRefuses(now, kHidePaceMs))
        return;
    busy = true;
    lastAccepted = now;

    std::vector<WindowInfo> live;
    SQLiteDB::MatrixWindowTable().Get_Windows(wallId, live);
    if (!live.empty() || !hidden) {
        hidden = true;
        SQLiteDB::MatrixHideWindowTable().saveWindows(wallId);
        clearEveryOutput();
    } else {
        hidden = false;
        clearEveryOutput();
        SQLiteDB::MatrixHideWindowTable().callWindows(wallId);
        for (const MatrixOutputInfo &output : outputs) {
            const QString ip = fieldText(output.ip);
            if (cellOf(ip))
                continue;
            buildCloseAudioCmd(ip, QString(), -1);
            restoreOutputWindows(wallId, ip, output.protocol);
            AudioStateInfo row = silentAudioRow(wallId, ip);
            SQLiteDB::MatrixAudioStateTable().getOne(wallId, ip.toStdString(), row);
            if (row.status == 1 && row.win_id >= 0)
                buildOpenAudioCmd(ip, row);
            else
                buildCloseAudioCmd(ip, fieldText(row.source_url), row.win_id);
        }
        for (MatrixScreen *cell : qAsConst(cells)) {
            cell->resetAudio();
            cell->restoreWindows();
            cell->restoreAudio();
        }
    }
    SQLiteDB::storeHiddenState(0, wallId, hidden);
    busy = false;
}

void Matrix::restoreOutputWindows(int matrixId, const QString &ip, int protocol)
{
    std::vector<WindowInfo> stored;
    SQLiteDB::MatrixWindowTable().Get_Windows(matrixId, ip.toStdString(), stored);
    std::vector<WindowInfo> rows;
    std::vector<SourceInfo> found;
    for (const WindowInfo &row : stored) {
        SourceInfo source;
        // A row of an unknown source stays in the table; the output does not hear it.
        if (!CanvasHelpers::findSourceById(DevsMantain::instance()->sources(), fieldText(row.source_id), &source))
            continue;
        rows.push_back(row);
        found.push_back(source);
    }
    buildCheckCmd(ip, rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const WindowInfo &row = rows[i];
        SourceInfo &source = found[i];
        source.stream_type = row.stream_type;
        MatrixCommands::send(MatrixCommands::buildPageOpenWindowCmd(row.id,
                                                                    QRect(row.left, row.top, row.width, row.height),
                                                                    source, row.stream_type, protocol, 0,
                                                                    UIData::instance()->getStreamIp()),
                             ip, matrixId);
    }
}

// --- The current source on every output ---

void Matrix::onOpenllScreen(QWidget *w)
{
    if (w != this)
        return;
    SourceInfo source = UIData::instance()->getCurrentSource();
    if (source.id[0] == '\0')
        return;
    bringOutputsToScene();
    const int stream = UIData::instance()->getSourceMode();

    for (const MatrixOutputInfo &output : outputs) {
        const QString ip = fieldText(output.ip);
        // A canvas not laid out yet takes these rows at its first layout.
        const MatrixScreen *cell = cellOf(ip);
        if (cell && cell->windowsLoaded)
            continue;
        const std::string ipText = ip.toStdString();
        const QRect whole(0, 0, output.width, output.height);

        SQLiteDB::MatrixAudioStateTable().updateStatus(silentAudioRow(wallId, ip));
        buildCloseAudioCmd(ip, QString(), -1);
        SQLiteDB::MatrixWindowTable().Clear_Wall_Windows(wallId, ipText);
        buildClearWindowsCmd(ip, false);
        WindowInfo row;
        std::memset(&row, 0, sizeof row);
        row.id = 0;
        buildCheckCmd(ip, {row});
        buildOpenWindowCmd(ip, 0, whole, source, stream, output.protocol, 0);

        row.wall_id = wallId;
        row.user_id = 0;
        setTextField(row.ip, ip.toLatin1());
        row.left = 0;
        row.top = 0;
        row.width = output.width;
        row.height = output.height;
        row.input_id = source.dev_id;
        row.level = 0;
        MatrixScreen::fillRowSource(&row, source, output.protocol);
        SQLiteDB::MatrixWindowTable().Create_Window(&row);

        AudioStateInfo audioRow = silentAudioRow(wallId, ip);
        SQLiteDB::MatrixAudioStateTable().getOne(wallId, ipText, audioRow);
        audioRow.wall_id = wallId;
        audioRow.win_id = 0;
        audioRow.status = 1;
        audioRow.protocol = output.protocol;
        audioRow.b_server = source.b_server;
        setTextField(audioRow.ip, ip.toLatin1());
        setTextField(audioRow.source_id, fieldText(source.id).toUtf8());
        setTextField(audioRow.source_url, fieldText(source.media_url).toUtf8());
        setTextField(audioRow.server_ip, fieldText(source.server_ip).toUtf8());
        buildOpenAudioCmd(ip, audioRow);
        SQLiteDB::MatrixAudioStateTable().updateStatus(audioRow);
    }
    for (MatrixScreen *cell : qAsConst(cells)) {
        if (cell->windowsLoaded)
            cell->openFullScreen(source);
    }
}

// --- The canvas routines ---

void MatrixScreen::dropWindow(MatrixUnitWindow *window)
{
    SQLiteDB::MatrixWindowTable().Delete_Window(window->windowId, matrixId, outputIp.toStdString());
    discardWindow(window);
}

void MatrixScreen::dropAllWindows()
{
    // A scene rebuild still making windows would bring them back after the clear.
    dropRebuildSlices();
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        dropWindow(entry.first);
    windows.clear();
    releaseAllWindowLoads();
}

namespace {

// An output's audio row; one of no row names no window.
AudioStateInfo outputAudioRow(int matrixId, const QString &outputIp)
{
    AudioStateInfo row;
    std::memset(&row, 0, sizeof row);
    row.wall_id = matrixId;
    row.win_id = -1;
    setTextField(row.ip, outputIp.toLatin1());
    SQLiteDB::MatrixAudioStateTable().getOne(matrixId, outputIp.toStdString(), row);
    return row;
}

} // namespace

AudioStateInfo MatrixScreen::readAudioRow() const
{
    return outputAudioRow(matrixId, outputIp);
}

// --- What the scene rebuild asks of the output ---

int MatrixScreen::canvasWindowLevel(int index) const
{
    return windows[index].second;
}

void MatrixScreen::setCanvasWindowLevel(int index, int level)
{
    windows[index].second = level;
}

void MatrixScreen::takeCanvasWindowAt(int index)
{
    windows.removeAt(index);
}

void MatrixScreen::sortCanvasWindowsByLevel()
{
    // The list stays in level order; the widgets keep their stacking.
    sortByLevel(windows);
}

void MatrixScreen::moveRebuiltWindow(CanvasWindow *window, QRect rect)
{
    auto *output = static_cast<MatrixUnitWindow *>(window);
    const QRect mapped = toCanvasRect(rect);
    output->outputRect = rect;
    output->updateWinAttrInfo();
    output->setGeometry(mapped);
    output->canvasRect = mapped;
}

void MatrixScreen::takeRebuiltSource(CanvasWindow *window, const SourceInfo &source)
{
    static_cast<MatrixUnitWindow *>(window)->replaceSource(source);
    window->updateWinAttrInfo();
}

bool MatrixScreen::dropsRowsOfUnknownSources() const
{
    return true;
}

CanvasScreen::RowsReader MatrixScreen::liveRowsReader() const
{
    const int id = matrixId;
    const QString ip = outputIp;
    return [id, ip](LiveRows &rows) {
        rows.windows.clear();
        SQLiteDB::MatrixWindowTable().Get_Windows(id, ip.toStdString(), rows.windows);
        rows.serial = SQLiteDB::MatrixWindowTable().writeSerial();
        rows.audio = outputAudioRow(id, ip);
        rows.audioFound = true;
    };
}

void MatrixScreen::reloadAudioFromRow(const AudioStateInfo &row, bool)
{
    if (!windowsLoaded)
        return;
    audioState = row;
    const bool playing = audioState.status == 1 && audioState.win_id >= 0;
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        entry.first->setAudioState(playing && entry.first->windowId == audioState.win_id);
    emit signalMatrixAudioChange(1);
}

void MatrixScreen::restoreWindows()
{
    if (!windowsLoaded)
        return;
    const RebuildScope scope(this, "restore");
    if (!scope.entered())
        return;
    createStoredWindows();
}

void MatrixScreen::restoreAudio()
{
    audioState = readAudioRow();
    if (audioState.status == 1)
        refreshAudioMarks(&audioState, true);
    else
        buildCloseAudioCmd(fieldText(audioState.source_url), audioState.win_id);
    emit signalMatrixAudioChange(1);
}

void MatrixScreen::resetAudio()
{
    audioState.win_id = -1;
    audioState.status = 0;
    audioState.source_type = 0;
    audioState.b_server = 0;
    std::memset(audioState.source_id, 0, sizeof audioState.source_id);
    std::memset(audioState.source_url, 0, sizeof audioState.source_url);
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        entry.first->setAudioState(false);
    buildCloseAudioCmd(QString(), -1);
}

void MatrixScreen::clearAudioState()
{
    audioState.wall_id = matrixId;
    setTextField(audioState.ip, outputIp.toLatin1());
    audioState.win_id = -1;
    audioState.status = 0;
    audioState.source_type = 0;
    std::memset(audioState.source_id, 0, sizeof audioState.source_id);
    std::memset(audioState.source_url, 0, sizeof audioState.source_url);
    SQLiteDB::MatrixAudioStateTable().updateStatus(audioState);
    emit signalMatrixAudioChange(1);
}

void MatrixScreen::clearWindows()
{
    dropAllWindows();
    SQLiteDB::MatrixWindowTable().Clear_Wall_Windows(matrixId, outputIp.toStdString());
}

void MatrixScreen::cleanScreen()
{
    sendToOutput(MatrixCommands::buildClearWindowsCmd(true));
    clearWindows();
    if (audioMode == 0)
        closeAudio();
}

void MatrixScreen::openFullScreen(SourceInfo source)
{
    dropAllWindows();
    closeAudio();
    SQLiteDB::MatrixWindowTable().Clear_Wall_Windows(matrixId, outputIp.toStdString());
    sendToOutput(MatrixCommands::buildClearWindowsCmd(false));
    const QRect whole(0, 0, outputWidth, outputHeight);
    WindowInfo only;
    std::memset(&only, 0, sizeof only);
    only.id = 0;
    only.width = outputWidth;
    only.height = outputHeight;
    buildCheckCmd({only});
    openWindow(&source, whole, nullptr, 0);
}
