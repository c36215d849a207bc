// Scenes, plans, clearing, hiding and the full-output window of a matrix: the page's
// requests, in the order the page applies what changes its outputs.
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
#include "wall/pollqueries.h"
#include "wall/sceneguard.h"
#include "wall/wallcanvasmodel.h"

#include <QMessageBox>
#include <QPointer>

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
    tellTooFast();
    return true;
}

void Matrix::tellTooFast()
{
    GlobalData::instance()->notify(tr("提示"), tr("操作过快"), 1, 1000);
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

void Matrix::storePage(std::function<void()> write, const char *what) const
{
    DbWorker::instance()->post(std::move(write), nullptr, {},
                               QStringLiteral("%1 of matrix %2").arg(QLatin1String(what)).arg(wallId));
}

void Matrix::onCallScene(int type, int id, int sceneID)
{
    if (!isMine(type, id))
        return;
    const qint64 now = SceneGuard::nowMs();
    if (paceRefuses(now, SceneGuard::kCallPaceMs))
        return;
    lastAccepted = now;
    callScene(sceneID);
}

void Matrix::onPlanStep(int type, int id, int sceneID)
{
    if (!isMine(type, id))
        return;
    // In its turn: after a call whose rows are still on their way, not refused for it.
    const QPointer<Matrix> self(this);
    m_order->planStep(
        type, id, lastAccepted, [] { tellTooFast(); },
        [self, sceneID] {
            if (self)
                self->callScene(sceneID);
        });
}

void Matrix::callScene(int sceneID)
{
    busy = true;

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
        QStringLiteral("scene call %1 of matrix %2").arg(sceneID).arg(matrixId), false, {},
        [this, polled] {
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
    // The management link has queued the call's write just now; the rows are read right
    // after it. The rebuild is paced by the same guard as the local calls, and calls that
    // come meanwhile are one; what comes after the call waits for its rebuild.
    if (!isMine(type, id))
        return;
    reloadShownOutputs({}, QStringLiteral("rows of matrix %1 after a peer's scene call").arg(wallId), true,
                       [this] {
                           busy = true;
                           lastAccepted = SceneGuard::nowMs();
                       },
                       [this] { busy = false; });
}

void Matrix::reloadShownOutputs(std::function<void()> store, const QString &label, bool peerCall,
                                std::function<void()> begin, std::function<void()> then)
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
    const auto start = [this, outputs, begin, then](CanvasOrder::Done done) {
        if (begin)
            begin();
        m_outputsToReload = std::move(*outputs);
        m_outputsReloaded = [then, done] {
            if (then)
                then();
            done();
        };
        m_reloadRunning = true;
        reloadNextOutput();
    };
    const CanvasOrder::StepPtr step = peerCall ? m_order->waitForPeerCall(CanvasScreen::kWaitingForScene, start)
                                               : m_order->waitFor(CanvasScreen::kWaitingForScene, start);
    DbWorker::instance()->post(
        [store, reads] {
            if (store)
                store();
            for (const Read &read : reads)
                read.reader(*read.rows);
        },
        m_order, [step] { step->setReady(); }, label, 0,
        peerCall ? DbWorker::Origin::OtherPc : DbWorker::Origin::ThisPc);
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
        cell->reloadWindowsFrom(std::move(output.rows->windows), [this, cell, rows = output.rows] {
            // A canvas whose run was ended by a page turn is going: its audio is not taken.
            if (cell && cell == m_outputReloading)
                cell->reloadAudioFromRow(rows->audio, rows->audioFound);
            reloadNextOutput();
        });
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

void Matrix::onSaveScene(int type, int id, int sceneID)
{
    if (!isMine(type, id))
        return;
    // The name is read by the database thread, after the scene's own write.
    auto name = std::make_shared<std::array<char, 129>>();
    name->fill('\0');
    const int matrixId = wallId;
    DbWorker::instance()->post(
        [name, matrixId, sceneID] {
            name->fill('\0');
            SQLiteDB::MatrixSceneTable().Get_SceneName(matrixId, sceneID, name->data());
            name->back() = '\0';
        },
        this,
        [this, name, sceneID] {
            MatrixCommands::send(MatrixCommands::buildSaveSceneCmd(outputIps(), sceneID, QString::fromUtf8(name->data())),
                                 QString(), wallId);
        },
        QStringLiteral("name of scene %1 of matrix %2").arg(sceneID).arg(matrixId));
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
    // The scenes of every output are read by the database thread, after every write queued
    // before; then they are pushed.
    struct Stored
    {
        std::vector<SceneInfo> scenes;
        // Per output, per scene.
        std::vector<std::vector<std::vector<SceneWindowInfo>>> windows;
        std::vector<std::vector<std::vector<AudioStateInfo>>> audio;
    };
    auto stored = std::make_shared<Stored>();
    const int matrixId = wallId;
    std::vector<std::string> ips;
    for (const MatrixOutputInfo &output : outputs)
        ips.push_back(ipOf(output));
    DbWorker::instance()->post(
        [stored, matrixId, ips] {
            // Read afresh each run: a repeated transaction runs it again.
            *stored = Stored();
            SQLiteDB::MatrixSceneTable().Get_SceneInfo(matrixId, stored->scenes);
            for (const std::string &ip : ips) {
                stored->windows.emplace_back();
                stored->audio.emplace_back();
                for (const SceneInfo &scene : stored->scenes) {
                    stored->windows.back().emplace_back();
                    SQLiteDB::MatrixSceneWindowTable().getSceneWindows(matrixId, scene.id, ip,
                                                                        stored->windows.back().back());
                    stored->audio.back().emplace_back();
                    SQLiteDB::MatrixSceneAudioStateTable().getList(scene.id, ip, stored->audio.back().back());
                }
            }
        },
        this, [this, stored, ips] { pushScenes(stored->scenes, stored->windows, stored->audio, ips); },
        QStringLiteral("scenes of matrix %1 read for a push").arg(matrixId));
}

void Matrix::pushScenes(const std::vector<SceneInfo> &scenes,
                        const std::vector<std::vector<std::vector<SceneWindowInfo>>> &windows,
                        const std::vector<std::vector<std::vector<AudioStateInfo>>> &audioRows,
                        const std::vector<std::string> &ips)
{
    MatrixCommands::send(MatrixCommands::buildMirrorClearScenesCmd(), QString(), wallId);
    for (const SceneInfo &scene : scenes)
        MatrixCommands::send(MatrixCommands::buildMirrorSyncSceneCmd(scene.id, fieldText(scene.name)), QString(),
                             wallId);

    for (std::size_t o = 0; o < ips.size(); ++o) {
        const QString ip = QString::fromStdString(ips[o]);
        // The output's protocol as the page knows it now.
        int protocol = 0;
        for (const MatrixOutputInfo &output : outputs) {
            if (ipOf(output) == ips[o])
                protocol = output.protocol;
        }
        MatrixCommands::send(MatrixCommands::buildClearScenesCmd(), ip, wallId);
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            MatrixCommands::send(MatrixCommands::buildSyncSceneCmd(scenes[i].id, fieldText(scenes[i].name)), ip,
                                 wallId);
            for (const SceneWindowInfo &row : windows[o][i])
                buildSyncSceneVideoCmd(ip, row, protocol);
            for (const AudioStateInfo &row : audioRows[o][i])
                buildSyncSceneAudioCmd(ip, row, protocol);
        }
    }

    MatrixCommands::send(MatrixCommands::buildSyncSceneFinishCmd(), QString(), wallId);
    if (!ips.empty())
        GlobalData::instance()->showInformation(tr("提示"), tr("设置成功"), QMessageBox::Ok);
}

// --- Plans ---

void Matrix::onApplyPlan(int type, int id, int)
{
    if (!isMine(type, id))
        return;
    // What a plan would push to the outputs is not settled: the plans are only read, by the
    // database thread.
    const int matrixId = wallId;
    DbWorker::instance()->post(
        [matrixId] {
            std::vector<PlanInfo> plans;
            SQLiteDB::MatrixPlanTable().Get_PlanInfo(matrixId, plans);
        },
        nullptr, {}, QStringLiteral("plans of matrix %1 read").arg(matrixId));
}

void Matrix::onStopPollScene(int type, int id)
{
    if (!isMine(type, id))
        return;
    // Stored as stopped first, so that a restart does not resume it.
    storePage([matrixId = wallId] { SQLiteDB::MatrixPlanTable().endWallPlan(matrixId); }, "plan stopped");
    PollQueries::endWallPlan(0, wallId);
}

// --- Clearing ---

void Matrix::onCleanScreen(QWidget *w)
{
    if (w != this || !currentCell)
        return;
    // The output's own part of a scene being made ends where it is: what it would make is
    // cleared anyway. After a scene still on its way, as the outputs and the rows take it.
    const QPointer<MatrixScreen> cell = currentCell;
    if (m_outputReloading == cell)
        cell->dropRebuildSlices();
    pageCommand([cell] {
        if (cell)
            cell->cleanScreen();
    });
}

void Matrix::clearEveryOutput()
{
    std::vector<std::string> ips;
    for (const MatrixOutputInfo &output : outputs) {
        const QString ip = fieldText(output.ip);
        buildClearWindowsCmd(ip, true);
        buildCloseAudioCmd(ip, QString(), -1);
        ips.push_back(ip.toStdString());
    }
    // The outputs not shown too; a shown one's canvas stores the same again.
    storePage(
        [matrixId = wallId, ips] {
            for (const std::string &ip : ips) {
                SQLiteDB::MatrixWindowTable().Clear_Wall_Windows(matrixId, ip);
                SQLiteDB::MatrixAudioStateTable().updateStatus(silentAudioRow(matrixId, QString::fromStdString(ip)));
            }
        },
        "clear");
    for (MatrixScreen *cell : qAsConst(cells)) {
        cell->clearWindows();
        cell->clearAudioState();
    }
}

void Matrix::onCleanAllScreen(QWidget *w)
{
    if (w != this)
        return;
    // A scene being made ends where it is (its rows are in): what it would make is
    // cleared anyway. After a scene still on its way, as the outputs and the rows take it.
    endOutputReloads();
    pageCommand([this] { clearEveryOutput(); });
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
    // What can be finished now is; then whether the matrix has windows (outputs not shown
    // count too) is read by the database thread in the page's order, and the hide or show
    // runs in its turn.
    bringInWhatIsReady();
    auto hasWindows = std::make_shared<bool>(false);
    const int matrixId = wallId;
    const CanvasOrder::StepPtr step =
        m_order->waitFor(CanvasScreen::kWaitingForScene, [this, hasWindows](CanvasOrder::Done done) {
            hideOrShow(*hasWindows, done);
        });
    DbWorker::instance()->post(
        [hasWindows, matrixId] {
            std::vector<WindowInfo> live;
            SQLiteDB::MatrixWindowTable().Get_Windows(matrixId, live);
            *hasWindows = !live.empty();
        },
        m_order, [step] { step->setReady(); }, QStringLiteral("windows of matrix %1 read for a hide").arg(matrixId));
}

void Matrix::bringInWhatIsReady()
{
    if (m_order->inChange())
        return;
    // Each round may finish a rebuild, which lets the next waiting step start; a round that
    // moves nothing on ends it.
    while (!m_order->idle()) {
        const quint64 before = m_order->progress();
        m_order->hurry();
        finishOutputReloads();
        if (m_order->progress() == before)
            break;
    }
}

void Matrix::pageCommand(std::function<void()> command)
{
    bringInWhatIsReady();
    m_order->then(std::move(command));
}

void Matrix::hideOrShow(bool hasWindows, CanvasOrder::Done done)
{
    const int matrixId = wallId;
    if (hasWindows || !hidden) {
        hidden = true;
        storePage([matrixId] { SQLiteDB::MatrixHideWindowTable().saveWindows(matrixId); }, "hidden copy");
        clearEveryOutput();
        storePage([matrixId] { SQLiteDB::storeHiddenState(0, matrixId, true); }, "hidden state");
        busy = false;
        done();
        return;
    }
    hidden = false;
    clearEveryOutput();
    storePage([matrixId] { SQLiteDB::storeHiddenState(0, matrixId, false); }, "hidden state");
    // The hidden copy comes back as the live rows; the database thread reads every output's
    // rows and audio right after, and the outputs hear of them from those (this step holds
    // the page's order until then).
    struct Output
    {
        std::string ip;
        int protocol = 0;
        std::vector<WindowInfo> rows;
        AudioStateInfo audio;
    };
    auto read = std::make_shared<std::vector<Output>>();
    for (const MatrixOutputInfo &output : outputs)
        read->push_back({ipOf(output), output.protocol, {}, silentAudioRow(matrixId, fieldText(output.ip))});
    DbWorker::instance()->post(
        [read, matrixId] {
            SQLiteDB::MatrixHideWindowTable().callWindows(matrixId);
            // Read afresh each run: a repeated transaction runs it again.
            for (Output &output : *read) {
                output.rows.clear();
                SQLiteDB::MatrixWindowTable().Get_Windows(matrixId, output.ip, output.rows);
                output.audio = silentAudioRow(matrixId, QString::fromStdString(output.ip));
                SQLiteDB::MatrixAudioStateTable().getOne(matrixId, output.ip, output.audio);
            }
        },
        m_order,
        [this, read, done] {
            for (const Output &output : *read) {
                const QString ip = QString::fromStdString(output.ip);
                MatrixScreen *cell = cellOf(ip);
                if (!cell) {
                    buildCloseAudioCmd(ip, QString(), -1);
                    restoreOutputWindows(ip, output.rows, output.protocol);
                    if (output.audio.status == 1 && output.audio.win_id >= 0)
                        buildOpenAudioCmd(ip, output.audio);
                    else
                        buildCloseAudioCmd(ip, fieldText(output.audio.source_url), output.audio.win_id);
                    continue;
                }
                cell->resetAudio();
                cell->restoreWindows(output.rows, output.audio);
                cell->restoreAudio(output.audio);
            }
            busy = false;
            done();
        },
        QStringLiteral("hidden windows of matrix %1 called back").arg(matrixId));
}

void Matrix::restoreOutputWindows(const QString &ip, const std::vector<WindowInfo> &stored, int protocol)
{
    const int matrixId = wallId;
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
    const SourceInfo source = UIData::instance()->getCurrentSource();
    if (source.id[0] == '\0')
        return;
    // After a scene still on its way, as the outputs and the rows take it.
    pageCommand([this, source] { openEveryOutput(source); });
}

void Matrix::openEveryOutput(SourceInfo source)
{
    const int stream = UIData::instance()->getSourceMode();
    // The outputs without a laid-out canvas: their rows are written by the database
    // thread, which also takes each one's stored volume and mute into its audio row; the
    // output hears that row once it is stored.
    struct Output
    {
        QString ip;
        WindowInfo row;
        AudioStateInfo audio;
    };
    auto written = std::make_shared<std::vector<Output>>();
    for (const MatrixOutputInfo &output : outputs) {
        const QString ip = fieldText(output.ip);
        // A canvas not laid out yet takes these rows at its first layout.
        const MatrixScreen *cell = cellOf(ip);
        if (cell && cell->windowsLoaded)
            continue;
        const QRect whole(0, 0, output.width, output.height);

        buildCloseAudioCmd(ip, QString(), -1);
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

        AudioStateInfo audioRow = silentAudioRow(wallId, ip);
        audioRow.protocol = output.protocol;
        written->push_back({ip, row, audioRow});
    }
    if (!written->empty()) {
        const int matrixId = wallId;
        DbWorker::instance()->post(
            [written, matrixId, source] {
                for (Output &output : *written) {
                    const std::string ipText = output.ip.toStdString();
                    SQLiteDB::MatrixAudioStateTable().updateStatus(silentAudioRow(matrixId, output.ip));
                    SQLiteDB::MatrixWindowTable().Clear_Wall_Windows(matrixId, ipText);
                    SQLiteDB::MatrixWindowTable().Create_Window(&output.row);
                    AudioStateInfo audioRow = silentAudioRow(matrixId, output.ip);
                    SQLiteDB::MatrixAudioStateTable().getOne(matrixId, ipText, audioRow);
                    audioRow.wall_id = matrixId;
                    audioRow.win_id = 0;
                    audioRow.status = 1;
                    audioRow.protocol = output.audio.protocol;
                    audioRow.b_server = source.b_server;
                    setTextField(audioRow.ip, output.ip.toLatin1());
                    setTextField(audioRow.source_id, fieldText(source.id).toUtf8());
                    setTextField(audioRow.source_url, fieldText(source.media_url).toUtf8());
                    setTextField(audioRow.server_ip, fieldText(source.server_ip).toUtf8());
                    SQLiteDB::MatrixAudioStateTable().updateStatus(audioRow);
                    output.audio = audioRow;
                }
            },
            this,
            [this, written] {
                for (const Output &output : *written)
                    buildOpenAudioCmd(output.ip, output.audio);
            },
            QStringLiteral("current source on every output of matrix %1").arg(matrixId));
    }
    for (MatrixScreen *cell : qAsConst(cells)) {
        if (cell->windowsLoaded)
            cell->openFullScreen(source);
    }
}
