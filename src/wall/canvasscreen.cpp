// CanvasScreen: what the wall canvas and a matrix output's canvas share.
#include "wall/canvasscreen.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "core/prompt.h"
#include "db/dbworker.h"
#include "net/devsmantain.h"
#include "net/noderecords.h"
#include "wall/canvasorder.h"
#include "wall/canvaswindow.h"
#include "wall/cursorposition.h"
#include "wall/dropdata.h"
#include "wall/pacedcommands.h"
#include "wall/pollqueries.h"
#include "wall/wallcanvasmodel.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// What the value given with each event means: for the switch and the mute, above 0 turns it on and
// anything else off; for the volume it is the new level.
enum AudioEvent { AudioSwitch = 0, AudioVolume = 1, AudioMute = 2 };

// At most one line about ignored peer windows in this time.
constexpr qint64 kPeerLimitLogMs = 10000;

// The state the poller last reported per address, kept for the canvases made later.
QHash<QString, int> &reportedNodeStates()
{
    // Built at first use and shared by all canvases; each address keeps its latest state only.
    static QHash<QString, int> states;
    return states;
}

} // namespace

CanvasScreen::CanvasScreen(QWidget *parent) : WallWidget(parent), m_order(new CanvasOrder(this))
{
    // One listener for the life of the poller keeps every report, also those made while
    // no canvas of that node existed.
    static bool listening = false;
    if (!listening) {
        listening = true;
        DevsMantain *poller = DevsMantain::instance();
        // The poller is also the context of the connection, so it does not end with the canvas
        // that happened to be made first.
        connect(poller, &DevsMantain::updateDevsState, poller, [](QVector<DevNetState> &states) {
            for (const DevNetState &state : qAsConst(states))
                reportedNodeStates().insert(fieldText(state.ip), state.state);
        });
    }
    // All zero is the state "off": status 0, not muted, no source.
    std::memset(&audioState, 0, sizeof audioState);
    setAcceptDrops(true);
    selectionBand = new QLabel(this);
    selectionBand->setAutoFillBackground(true);
    QPalette bandPalette = selectionBand->palette();
    bandPalette.setColor(QPalette::Window, QColor(0, 110, 255, 80));
    selectionBand->setPalette(bandPalette);
    selectionBand->hide();
}

CanvasScreen::~CanvasScreen() = default;

void CanvasScreen::tellRefusal(const QString &title, const QString &text)
{
    Prompt::current()->notice(title, text);
}

// An address without a report counts as 0, so a first report of 0 is no change for
// onUpdateDevState.
int CanvasScreen::nodeState(const QString &ip) const
{
    return nodeStates.value(ip, 0);
}

// Starts from the poller's own list and then lays the kept reports over it, so where both know an
// address the report wins. Only nodes this canvas shows are taken.
void CanvasScreen::loadNodeStates()
{
    nodeStates.clear();
    for (const DevNetState &state : DevsMantain::instance()->nodeStates()) {
        if (showsNode(fieldText(state.ip)))
            nodeStates.insert(fieldText(state.ip), state.state);
    }
    const QHash<QString, int> &reported = reportedNodeStates();
    for (auto it = reported.constBegin(); it != reported.constEnd(); ++it) {
        if (showsNode(it.key()))
            nodeStates.insert(it.key(), it.value());
    }
}

// States that did not change are passed over, and nodeStatesChanged runs once for the whole batch,
// however many nodes changed.
void CanvasScreen::onUpdateDevState(QVector<DevNetState> &devsList)
{
    bool changed = false;
    for (const DevNetState &state : qAsConst(devsList)) {
        const QString ip = fieldText(state.ip);
        if (!showsNode(ip) || nodeState(ip) == state.state)
            continue;
        nodeStates.insert(ip, state.state);
        changed = true;
    }
    if (changed)
        nodeStatesChanged();
}

void CanvasScreen::nodeStatesChanged()
{
    update();
}

qint64 CanvasScreen::windowLoadOf(const SourceInfo &kept)
{
    return WallCanvasModel::windowLoad(kept);
}

// The lowest id from 0 up that no window on the canvas has: with 0, 1 and 3 in use it gives 2.
// Only windows are looked at here, not stored rows.
int CanvasScreen::nextWindowId() const
{
    QSet<int> used;
    for (int i = 0; i < canvasWindowCount(); ++i)
        used.insert(canvasWindowAt(i)->windowId);
    int id = 0;
    while (used.contains(id))
        ++id;
    return id;
}

// Searches from the end of the window order, so where windows overlap the later one is returned.
CanvasWindow *CanvasScreen::topWindowAt(QPoint canvasPoint) const
{
    for (int i = canvasWindowCount() - 1; i >= 0; --i) {
        CanvasWindow *window = canvasWindowAt(i);
        if (WallCanvasModel::pointInside(canvasPoint, window->geometry()))
            return window;
    }
    return nullptr;
}

// The caller takes the window out of the canvas's list first. Disconnecting keeps its last signals
// from reaching the canvas, and deleteLater lets a window go even while one of its own handlers is
// running; until then it is only hidden.
void CanvasScreen::discardWindow(CanvasWindow *window)
{
    disconnect(window, nullptr, this, nullptr);
    window->hide();
    window->deleteLater();
}

// --- Scene rebuilds ---

bool CanvasScreen::hasWindowId(int id) const
{
    for (int i = 0; i < canvasWindowCount(); ++i) {
        if (canvasWindowAt(i)->windowId == id)
            return true;
    }
    return false;
}

// Makes the windows of rows, in slices when there are many, and calls finish once after the last
// one. Finish may therefore run before this returns or several turns of the event loop later, and
// what create and finish capture must live that long.
void CanvasScreen::createInSlices(const std::vector<WindowInfo> &rows, std::function<void(const WindowInfo &)> create,
                                  std::function<void()> finish)
{
    // A scene stored by a peer may hold more rows than the canvas may show.
    const auto beyondLimit = std::make_shared<int>(0);
    const auto make = [this, create, beyondLimit](const WindowInfo &row) {
        // Checked when the row's turn comes, not when the list is built: a window with this id may
        // have come between two slices, or the rows may hold an id twice.
        if (hasWindowId(row.id))
            return;
        if (canvasWindowCount() >= windowLimit()) {
            ++*beyondLimit;
            return;
        }
        create(row);
    };
    const auto done = [this, beyondLimit, finish] {
        if (*beyondLimit > 0)
            qWarning().noquote() << objectName() << wallId << "scene windows beyond the window limit of"
                                 << windowLimit() << "stay stored, not shown:" << *beyondLimit;
        if (finish)
            finish();
    };
    PacedCommands *slices = PacedCommands::of(this, kRebuildSlicesName, 0, kRebuildSliceWindows);
    // A list that fits one slice, or one that comes while another run is still going, is made at
    // once below.
    if (int(rows.size()) > kRebuildSliceWindows && !slices->isRunning()) {
        QVector<PacedCommands::Step> steps;
        steps.reserve(int(rows.size()));
        // Each step holds a copy of its row, since the caller's vector may be gone when a later
        // slice runs.
        for (const WindowInfo &row : rows)
            steps << [make, row] { make(row); };
        slices->start(steps, done);
        return;
    }
    for (const WindowInfo &row : rows)
        make(row);
    done();
}

void CanvasScreen::dropRebuildSlices()
{
    PacedCommands::skipRest(this, kRebuildSlicesName);
}

// Called by reloadWindowsFrom when a window that stayed now shows a member instead of the source
// its row names. Nothing to do by default.
void CanvasScreen::rebuiltWindowShowsMember(CanvasWindow *, const SourceInfo &, int)
{
}

// Called at the end of a rebuild in which a window that stayed changed its level. Nothing to do by
// default.
void CanvasScreen::restackFromLevel(int)
{
}

void CanvasScreen::completeRebuild()
{
    PacedCommands::runRest(this, kRebuildSlicesName);
}

// Marked here for translation and looked up by tr() when shown. The untranslated text also serves
// as the reason of a waiting step, and readyForEdit compares it to choose the notice.
const char *const CanvasScreen::kWaitingForScene = QT_TRANSLATE_NOOP("CanvasScreen", "正在调用场景，请稍后再操作");
const char *const CanvasScreen::kWaitingForWindows = QT_TRANSLATE_NOOP("CanvasScreen", "正在读取窗口，请稍后再操作");

// Steps queued in the earlier order are not carried over; from here on this canvas queues and
// checks its edits against the given one only.
void CanvasScreen::shareOrder(CanvasOrder *order)
{
    m_order = order;
}

void CanvasScreen::bringInWhatIsReady()
{
    // Each round may finish a rebuild, which lets the next waiting step start; a round that
    // moves nothing on ends it.
    while (!m_order->idle()) {
        const quint64 before = m_order->progress();
        // The order of the three matters: hurry starts a call held back only by its pace, the
        // finisher then ends a scene call under way, and the remaining window slices are made
        // last. The end of a rebuild calls done, which pumps the order on to the next step.
        m_order->hurry();
        if (m_sceneCallFinisher)
            m_sceneCallFinisher();
        // Not from inside a rebuild, which would refuse it.
        if (!m_rebuilding)
            completeRebuild();
        if (m_order->progress() == before)
            break;
    }
}

// To be asked before an operator's edit. It first finishes whatever can be finished now; what
// still waits for the database makes it refuse, with a notice and a log line, and the caller must
// then change nothing.
bool CanvasScreen::readyForEdit()
{
    // A page command or a peer change run in its turn edits the windows as they are then.
    if (m_order->inChange())
        return true;
    bringInWhatIsReady();
    // A canvas whose stored windows are not in yet takes no edit: a new window's id comes
    // from the windows and the rows together.
    if (m_order->idle() && !m_layoutAsked)
        return true;
    // With the order idle only m_layoutAsked is left as the cause: the stored windows could not be
    // read and the retry timer is running, so no step can name the reason.
    const QString waiting = m_order->idle() ? QString::fromUtf8(kWaitingForWindows) : m_order->waitingFor();
    qWarning().noquote() << objectName() << wallId << "edit refused while the page waits for:" << waiting;
    // The reason of the step that holds the page: a scene on its way, or stored windows.
    tellRefusal(tr("提示"), tr(waiting == QString::fromUtf8(kWaitingForWindows) ? kWaitingForWindows : kWaitingForScene));
    return false;
}

// Unlike an edit, a page command is not refused: what cannot be brought in now makes it wait its
// turn. Called from inside a change it has its turn already, so nothing is hurried.
void CanvasScreen::pageCommand(std::function<void()> command)
{
    if (!m_order->inChange())
        bringInWhatIsReady();
    inOrder(std::move(command));
}

// A change that waited may come up after its canvas is gone; it is then dropped, and the order
// goes on.
void CanvasScreen::inOrder(std::function<void()> change)
{
    const QPointer<CanvasScreen> self(this);
    m_order->then([self, change] {
        if (self)
            change();
    });
}

// The write is handed to the database worker and this returns at once, with no word of the result.
// It must therefore carry copies of its values and not touch the canvas.
void CanvasScreen::storeRows(std::function<void()> write, const char *what) const
{
    DbWorker::instance()->post(std::move(write), nullptr, {},
                               QStringLiteral("%1 of %2 %3")
                                   .arg(QLatin1String(what), wallType == 1 ? QStringLiteral("wall") : QStringLiteral("matrix"))
                                   .arg(wallId));
}

void CanvasScreen::setSceneCallFinisher(std::function<void()> finish)
{
    m_sceneCallFinisher = std::move(finish);
}

// Marks the canvas as making its windows for as long as the scope lives. A second scope meanwhile
// is not entered, so whoever makes one must ask entered() before touching the windows.
CanvasScreen::RebuildScope::RebuildScope(CanvasScreen *canvas, const char *what)
    : m_canvas(canvas), m_entered(!canvas->m_rebuilding)
{
    if (m_entered)
        canvas->m_rebuilding = true;
    else
        qWarning().noquote() << canvas->objectName() << canvas->wallId << what
                             << "refused: the canvas is already making its windows from its rows";
}

CanvasScreen::RebuildScope::~RebuildScope()
{
    leave();
}

// May be called before the scope ends. Clearing m_entered makes the destructor's call do nothing,
// so it cannot reset the mark of a scope entered later; a refused scope never resets it either.
void CanvasScreen::RebuildScope::leave()
{
    if (m_entered)
        m_canvas->m_rebuilding = false;
    m_entered = false;
}

void CanvasScreen::reloadFrom(LiveRows rows, std::function<void()> then)
{
    // Kept apart from rows, which the callback may outlive when the windows come in slices. The
    // audio is applied last because its mark belongs on a window that has to exist by then.
    auto audio = std::make_shared<std::pair<AudioStateInfo, bool>>(rows.audio, rows.audioFound);
    reloadWindowsFrom(std::move(rows.windows), [this, audio, then] {
        reloadAudioFromRow(audio->first, audio->second);
        if (then)
            then();
    });
}

// Stores, reads the rows back and rebuilds from them. begin runs when the step's turn comes,
// before any window changes; then runs after the rebuild but before done, so its work still
// precedes the next step.
void CanvasScreen::reloadOnWorker(std::function<void()> store, const QString &label, const char *reason,
                                  std::function<void()> begin, std::function<void()> then, bool peerCall)
{
    rowsInOrder(std::move(store), label, reason, peerCall,
                [this, begin, then](LiveRows &rows, CanvasOrder::Done done) {
                    if (begin)
                        begin();
                    reloadFrom(std::move(rows), [then, done] {
                        if (then)
                            then();
                        done();
                    });
                });
}

void CanvasScreen::rowsInOrder(std::function<void()> store, const QString &label, const char *reason, bool peerCall,
                               ApplyRows apply)
{
    // Shared by the worker, which fills it, and the step, which reads it only after setReady; the
    // two never use it at the same time. It starts with the current audio state.
    auto read = std::make_shared<LiveRows>();
    read->audio = audioState;
    // Fetched here on the GUI thread, so that the worker's job holds no pointer to the canvas.
    const RowsReader reader = liveRowsReader();
    const QPointer<CanvasScreen> self(this);
    const auto start = [self, read, apply](CanvasOrder::Done done) {
        // A canvas gone meanwhile (a matrix output paged away) lets the next step go.
        if (!self) {
            done();
            return;
        }
        apply(*read, done);
    };
    // Queued before the read is posted, so the step's place is that of the moment it was asked
    // for, not of the moment the database answers.
    const CanvasOrder::StepPtr step =
        peerCall ? m_order->waitForPeerCall(reason, start) : m_order->waitFor(reason, start);
    // store runs before reader in one job, so the rows read include that write. The answer goes to
    // the order and not to the canvas: a canvas gone meanwhile would otherwise leave its step
    // unready and block those behind it.
    DbWorker::instance()->post(
        [read, reader, store] {
            if (store)
                store();
            reader(*read);
        },
        m_order, [step] { step->setReady(); }, label, 0,
        peerCall ? DbWorker::Origin::OtherPc : DbWorker::Origin::ThisPc);
}

// Brings the windows in line with the stored rows, matched by window id: windows without a row go,
// those with one are changed in place, and only the rest are made anew. then is called on every
// path, since the order may be waiting for it.
void CanvasScreen::reloadWindowsFrom(std::vector<WindowInfo> stored, std::function<void()> then)
{
    // Nothing to bring in line yet; the first layout reads the rows itself.
    if (!laidOut) {
        if (then)
            then();
        return;
    }
    RebuildScope scope(this, "scene rebuild");
    if (!scope.entered()) {
        // The caller is not left waiting.
        if (then)
            then();
        return;
    }
    std::vector<WindowInfo> rows;
    QSet<int> rowIds;
    // Rows of an unknown source that the canvas drops, by window id.
    QHash<int, WindowInfo> unknownRows;
    for (const WindowInfo &row : stored) {
        // Only whether the source is known counts here; the record found is not used. Where the
        // canvas keeps such rows they pass without a lookup, and create skips them later without
        // deleting them.
        SourceInfo probe;
        if (dropsRowsOfUnknownSources() && !findSource(fieldText(row.source_id), &probe)) {
            unknownRows.insert(row.id, row);
            continue;
        }
        rows.push_back(row);
        rowIds.insert(row.id);
    }

    // The windows of no row go first, so that the new ones can come in slices. The audio
    // marks are read again after the rebuild.
    for (int i = 0; i < canvasWindowCount();) {
        CanvasWindow *window = canvasWindowAt(i);
        window->setAudioState(false);
        if (rowIds.contains(window->windowId)) {
            ++i;
            continue;
        }
        // Only a row of an unknown source is left to delete; a window of no row costs no
        // write (a scene of hundreds of windows would write once per window).
        const auto unknown = unknownRows.constFind(window->windowId);
        if (unknown != unknownRows.constEnd())
            deleteLiveRow(*unknown);
        // The next window moves up to index i, so i is not raised after a removal.
        takeCanvasWindowAt(i);
        discardWindow(window);
    }

    // The windows that stay are brought in line at once; the new ones may come in slices.
    QHash<int, int> indexOfId;
    // Positions by id; of two windows with one id the first counts. They must hold through the
    // loop below, so sorting by level is left to finish.
    for (int i = 0; i < canvasWindowCount(); ++i) {
        if (!indexOfId.contains(canvasWindowAt(i)->windowId))
            indexOfId.insert(canvasWindowAt(i)->windowId, i);
    }
    std::vector<WindowInfo> newRows;
    bool relevel = false;
    int lowest = 0;
    for (const WindowInfo &row : rows) {
        const auto found = indexOfId.constFind(row.id);
        if (found == indexOfId.constEnd()) {
            newRows.push_back(row);
            continue;
        }
        const int index = *found;
        CanvasWindow *window = canvasWindowAt(index);
        const QRect rect(row.left, row.top, row.width, row.height);
        if (window->wallRect != rect)
            moveRebuiltWindow(window, rect);
        const QString rowSource = fieldText(row.source_id);
        const int stream = storedStream(row.stream_type);
        SourceInfo source;
        // A window whose source and stream are unchanged keeps its preview running. One whose new
        // source is not known keeps the old source.
        if ((rowSource != fieldText(window->sourceInfo.id) || window->sourceInfo.stream_type != stream)
            && findSource(rowSource, &source)) {
            source.stream_type = stream;
            takeRebuiltSource(window, source);
            window->memberSources.clear();
            SourceInfo shown = source;
            // A source of this type has members: the window keeps the source itself as its own and
            // previews the member on show.
            if (source.type == 92) {
                std::vector<SourceInfo> members;
                shown = PollQueries::memberOnShow(source, &members);
                window->setSourceList(members);
                // The member's record replaced the one that carried the row's stream, so the
                // stream is set again.
                shown.stream_type = stream;
            }
            window->switchPreview(shown);
            if (fieldText(shown.id) != rowSource)
                rebuiltWindowShowsMember(window, shown, canvasWindowLevel(index));
        }
        if (canvasWindowLevel(index) != row.level) {
            if (!relevel) {
                relevel = true;
                lowest = row.level;
            }
            setCanvasWindowLevel(index, row.level);
        }
    }
    // Each new window enters a scope of its own, and some may be made before createInSlices
    // returns; with this one still held they would all be refused.
    scope.leave();

    const auto create = [this](const WindowInfo &row) {
        const RebuildScope slice(this, "scene rebuild slice");
        if (!slice.entered())
            return;
        SourceInfo source;
        if (!findSource(fieldText(row.source_id), &source))
            return;
        source.stream_type = storedStream(row.stream_type);
        createWindowFromRow(fieldText(source.name), row, &source, false);
    };
    // Runs after the last new window, so that sorting, restacking and the load count take in old
    // and new windows alike.
    const auto finish = [this, relevel, lowest, then] {
        sortCanvasWindowsByLevel();
        if (relevel)
            restackFromLevel(lowest);
        recountWindowLoads();
        if (then)
            then();
    };
    createInSlices(newRows, create, finish);
}

// --- First layout ---

int CanvasScreen::storedStream(int flag) const
{
    // By default the stored flag is the stream number itself.
    return flag;
}

// Several places may ask for the first layout; m_layoutAsked lets only the first start a read. It
// stays set through failed reads, which also keeps readyForEdit refusing.
void CanvasScreen::layOutWhenRead()
{
    if (laidOut || m_layoutAsked || m_leaving)
        return;
    m_layoutAsked = true;
    askLayoutRows();
}

// The read is a step of the order like a scene call, without a write before it, so changes that
// come meanwhile wait until the windows are made.
void CanvasScreen::askLayoutRows()
{
    rowsInOrder({}, QStringLiteral("stored windows of %1 %2 read for its first layout")
                        .arg(wallType == 1 ? QStringLiteral("wall") : QStringLiteral("matrix"))
                        .arg(wallId),
                kWaitingForWindows, false, [this](LiveRows &rows, CanvasOrder::Done done) {
                    // Another way to the layout was quicker, or the canvas is going: the rows are
                    // left unused, but the step must still end.
                    if (m_leaving || laidOut) {
                        m_layoutAsked = false;
                        done();
                        return;
                    }
                    if (!rows.windowsRead) {
                        // Still not laid out: edits stay refused until the rows are in.
                        qWarning().noquote() << objectName() << wallId
                                             << "stored windows not read: the canvas waits and reads them again";
                        // The timer has the canvas as its context and dies with it. done follows
                        // at once rather than after the retry, so the other steps are not held up
                        // for the pause.
                        QTimer::singleShot(kLayoutRetryMs, this, [this] {
                            if (!m_leaving && !laidOut)
                                askLayoutRows();
                        });
                        done();
                        return;
                    }
                    // Asked until laid out: a hook reached meanwhile asks for nothing more.
                    layOutFrom(rows);
                    m_layoutAsked = false;
                    done();
                });
}

void CanvasScreen::layOutRows(const std::vector<WindowInfo> &rows)
{
    // The nodes learn every stored window before any row is dropped.
    sendCheckRows(rows);
    // Rows beyond the canvas's own limit stay stored but make no window: a database
    // filled by a peer must not cost a window widget per row at every start.
    // So are rows past as many as the limit looked at: each row whose source is gone costs
    // a lookup and a delete.
    int beyondLimit = 0;
    // Counts rows looked at, with or without a window made. With a limit of 3 and five rows, the
    // first two of gone sources, those two are deleted, the third makes a window, and the last two
    // stay stored and are logged as 2.
    int looked = 0;
    for (const WindowInfo &row : rows) {
        if (canvasWindowCount() >= windowLimit() || looked >= windowLimit()) {
            ++beyondLimit;
            continue;
        }
        ++looked;
        SourceInfo source;
        if (findSource(fieldText(row.source_id), &source)) {
            source.stream_type = storedStream(row.stream_type);
            createWindowFromRow(fieldText(source.name), row, &source, true);
        } else {
            deleteLiveRow(row);
        }
    }
    if (beyondLimit > 0)
        qWarning().noquote() << objectName() << wallId << "stored windows beyond the window limit of" << windowLimit()
                             << "stay stored, not shown:" << beyondLimit;
}

// --- Peers ---

bool CanvasScreen::peerWindowsOpen() const
{
    // By default windows of other PCs are taken once the stored ones are laid out.
    return laidOut != 0;
}

bool CanvasScreen::admitsPeerWindow()
{
    if (canvasWindowCount() < windowLimit())
        return true;
    // Counts since the last log line. The first refusal is logged at once as 1; 40 more within the
    // next 10 seconds are only counted, and the first one after that logs 41.
    ++m_peerWindowsIgnored;
    if (!m_peerLimitLogged.isValid() || m_peerLimitLogged.elapsed() >= kPeerLimitLogMs) {
        qWarning().noquote() << objectName() << wallId << "peer windows beyond the window limit of" << windowLimit()
                             << "ignored:" << m_peerWindowsIgnored;
        m_peerWindowsIgnored = 0;
        m_peerLimitLogged.start();
    }
    return false;
}

// --- Audio ---

void CanvasScreen::clearAudioSource()
{
    audioState.clearSource();
}

void CanvasScreen::audioFollowed()
{
}

void CanvasScreen::audioSwitchedOff()
{
}

// Makes the shown source the one heard and leaves volume and mute as they are. The record is
// filled before the marks are refreshed and the status stored, since both work from it.
void CanvasScreen::followAudio(int windowId, const SourceInfo &shown)
{
    audioState.win_id = windowId;
    audioState.source_type = shown.type;
    audioState.b_server = shown.b_server;
    audioState.status = 1;
    setTextField(audioState.source_id, fieldText(shown.id).toUtf8());
    setTextField(audioState.source_url, fieldText(shown.media_url).toUtf8());
    setTextField(audioState.server_ip, fieldText(shown.server_ip).toUtf8());
    refreshAudioMarks(&audioState, true);
    storeAudio(AudioStatusColumn);
    audioFollowed();
}

void CanvasScreen::applyAudioEvent(int event, int value)
{
    // A page command: it waits for a scene still on its way, then applies to its windows.
    pageCommand([this, event, value] { applyAudioEventNow(event, value); });
}

// Each event first checks whether it would change anything; one that would not sends no command
// and writes nothing.
void CanvasScreen::applyAudioEventNow(int event, int value)
{
    switch (event) {
    case AudioSwitch:
        if (value > 0) {
            // Already on: the operator switches off before choosing another window.
            if (audioState.status != 0)
                return;
            CanvasWindow *chosen = nullptr;
            // The loop ends at the first selected window in the window order.
            for (int i = 0; i < canvasWindowCount() && !chosen; ++i) {
                if (canvasWindowAt(i)->selected)
                    chosen = canvasWindowAt(i);
            }
            if (!chosen) {
                // Nothing to hear: the page puts its switch back.
                audioSwitchRefused();
                return;
            }
            followAudio(chosen->windowId, chosen->sourceInfo);
            return;
        }
        // The mark and the close command need the window id and source address still in
        // audioState, so both come before clearAudioSource.
        for (int i = 0; i < canvasWindowCount(); ++i) {
            if (canvasWindowAt(i)->windowId == audioState.win_id)
                canvasWindowAt(i)->setAudioState(false);
        }
        if (audioState.status == 1)
            sendCloseAudioCommand(fieldText(audioState.source_url), audioState.win_id);
        // A status that is neither 0 nor 1 is cleared and stored as well, but no close command
        // goes out for it.
        if (audioState.status != 0) {
            clearAudioSource();
            storeAudio(AudioStatusColumn);
        }
        audioSwitchedOff();
        return;
    case AudioVolume:
        if (value == audioState.volume)
            return;
        audioState.volume = value;
        sendVolumeCommand(value);
        storeAudio(AudioVolumeColumn);
        return;
    case AudioMute:
        if (value > 0) {
            if (audioState.mute != 0)
                return;
            audioState.mute = 1;
            // Audio heard without a window keeps playing; only a window's is closed.
            if (audioState.win_id >= 0)
                sendCloseAudioCommand(fieldText(audioState.source_url), audioState.win_id);
        } else {
            if (audioState.mute != 1)
                return;
            audioState.mute = 0;
            // Sound comes back through the same call followAudio uses; the source and window were
            // kept while muted.
            if (audioState.win_id >= 0)
                refreshAudioMarks(&audioState, true);
        }
        storeAudio(AudioMuteColumn);
        return;
    default:
        return;
    }
}

void CanvasScreen::onAudioBtnClicked(bool on)
{
    if (!on || !readyForEdit())
        return;
    // The button only marks the window meant; the switch turns the audio on.
    QObject *clicked = sender();
    // Called directly, not by a signal, sender() is null and every window loses its mark.
    for (int i = 0; i < canvasWindowCount(); ++i) {
        if (canvasWindowAt(i) != clicked)
            canvasWindowAt(i)->setAudioState(false);
    }
}

// --- Audio changes of other operator PCs ---

void CanvasScreen::takePeerVolume(const QJsonObject &obj)
{
    // Another PC made this change, so the volume is taken over and stored here but no command is
    // sent. A missing key reads as 0.
    audioState.wall_id = obj.value("wallid").toInt();
    audioState.volume = obj.value("vol").toInt();
    storeAudio(AudioVolumeColumn);
}

void CanvasScreen::takePeerAudio(const QJsonObject &obj)
{
    const QString url = obj.value("url").toString();
    // Without an id the audio belongs to no window: -1 matches none in the loop below, and the
    // mute event sends no close command for it.
    audioState.win_id = obj.contains("id") ? obj.value("id").toInt() : -1;
    audioState.wall_id = obj.value("wallid").toInt();
    audioState.volume = obj.value("vol").toInt();
    audioState.source_type = obj.value("type").toInt();
    setTextField(audioState.source_url, url.toUtf8());
    // The message brings no id, so it is made from the address the way fillTxSourceDevInfo makes
    // it; it finds a source only when url is that source's main stream address.
    setTextField(audioState.source_id, md5Hex(url).toUtf8());
    audioState.status = 1;
    for (int i = 0; i < canvasWindowCount(); ++i)
        canvasWindowAt(i)->setAudioState(canvasWindowAt(i)->windowId == audioState.win_id);
}

void CanvasScreen::takePeerAudioClose()
{
    // The marks go first, while win_id still names the window. Volume and mute are kept for the
    // next source.
    for (int i = 0; i < canvasWindowCount(); ++i) {
        if (canvasWindowAt(i)->windowId == audioState.win_id)
            canvasWindowAt(i)->setAudioState(false);
    }
    audioState.win_id = -1;
    audioState.status = 0;
    audioState.source_type = 0;
    std::memset(audioState.source_id, 0, sizeof audioState.source_id);
    std::memset(audioState.source_url, 0, sizeof audioState.source_url);
}

// --- Band ---

void CanvasScreen::startBand(QPoint p)
{
    drawing = true;
    bandRect.moveTopLeft(p);
    // The corner that stays put while extendBand follows the pointer.
    pressPoint = p;
    // A press on a window draws nothing.
    if (topWindowAt(p))
        drawing = false;
}

void CanvasScreen::extendBand(QPoint e, int canvasWidth, int canvasHeight)
{
    bandMoved = true;
    // The band may be drawn in any direction from the press, and is cut at the right and bottom
    // edges. Pressed at (300,200) and moved to (100,260) on a canvas 1000 by 250: left 100, top
    // 200, width 200, and the height of 60 is cut to 50.
    const int left = std::min(e.x(), pressPoint.x());
    const int top = std::min(e.y(), pressPoint.y());
    int width = std::abs(e.x() - pressPoint.x());
    int height = std::abs(e.y() - pressPoint.y());
    if (left + width > canvasWidth)
        width = canvasWidth - left;
    if (top + height > canvasHeight)
        height = canvasHeight - top;
    bandRect = QRect(left, top, width, height);
    selectionBand->show();
    selectionBand->raise();
    selectionBand->setGeometry(bandRect);
    update();
}

// bandRect keeps its last value, so the area drawn can still be read after this.
void CanvasScreen::endBand()
{
    selectionBand->hide();
    drawing = false;
    bandMoved = false;
    update();
}

// --- Drops ---

void CanvasScreen::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag is accepted here; whether it carries known sources shows only at the drop.
    event->accept();
}

void CanvasScreen::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CanvasScreen::dropEvent(QDropEvent *event)
{
    // While the canvas is polling a drop is ignored without a notice.
    if (polling)
        return;
    // Where the drop lands (a window or a free cell) is read from the scene's windows.
    if (!readyForEdit())
        return;
    const QStringList sourceIds = DropData::droppedSourceIds(event->mimeData(), QStringLiteral("Screen::dropEvent "));
    for (const QString &sourceId : sourceIds) {
        SourceInfo source;
        std::memset(&source, 0, sizeof source);
        // An id that is not known is skipped and the other sources still land.
        if (!findSource(sourceId, &source))
            continue;
        // Uses the pointer's position at this moment, not the one in the event, and asks again for
        // each source.
        dropSourceAt(source, mapFromGlobal(WallCursor::globalPos()));
    }
}

void CanvasScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect canvas(QPoint(0, 0), canvasSize());

    const QPixmap &background = backgroundPicture();
    if (background.isNull())
        painter.fillRect(canvas, QColor(210, 226, 241, 0));
    else
        painter.drawPixmap(canvas.topLeft(), m_backgroundCopy.at(background, canvas.size()));

    paintOverBackground(painter, canvas);

    // The frame is drawn last, so neither the background nor what paintOverBackground adds can
    // cover it.
    painter.setPen(QPen(frameColor(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(canvas);
}

QColor CanvasScreen::frameColor() const
{
    return QColor(QStringLiteral("#00FF00"));
}
