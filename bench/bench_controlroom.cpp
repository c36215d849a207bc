// How the GUI thread answers in a control room over a long run: 98 nodes on loopback (90
// decoders in the decoder table, 8 encoders in the source table) polled by the node poller
// at its own timing, a shown 2 x 2 wall whose two scenes a running plan calls every 5 s, a
// shown 3 x 3 matrix page on nine of the decoders whose two scenes are called every 7 s,
// and a management node streaming other operator PCs' changes of the wall and the matrix
// (a few opened, moved and closed windows a second, a wall scene call every 20 s). During
// two windows of the run another program writes large files with a flush (each a quarter
// of the run, from 1/6 and from 4/6 of it), and inside each a burst of 2,000 "openwindow"
// frames arrives. A probe thread times how long the GUI thread takes to run a queued call
// (every 5 ms) all along; the figures are given for the whole run, the quiet stretches and
// the disk-write windows: median, 99th percentile, worst, and how many waited over 500 ms
// and over 1 s. The program's allocator settings and heap trim run as in the program, and
// the trims' own times are given at the end. An operator drags a wall window every 20 to 30 s (a press, a move by half
// the canvas, a release): each of the three is timed as the GUI thread handles it, and
// whether the window moved or was refused (and why) is counted. Besides: the changes sent
// against those the views heard of, the database worker's commits per second, and at the
// end whether every canvas shows what its rows hold. A burst counts as stored once every
// frame of it was heard and the database thread has nothing left to store.
// Run by hand (it isolates itself in a loopback-only namespace); the database files and
// the other program's files go to TMPDIR (or /tmp), which must be on a disk:
//   build/bin/bench_controlroom [minutes 6]
#include "app/heapsettings.h"
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/matrixoutputtable.h"
#include "db/matrixscenetable.h"
#include "db/matrixtable.h"
#include "db/sourcetable.h"
#include "db/wallscenetable.h"
#include "matrix/matrix.h"
#include "matrix/matrixscreen.h"
#include "net/devsmantain.h"
#include "net/synctcpjsondataprocmanager.h"
#include "db/matrixwindowtable.h"
#include "db/wallwindowtable.h"
#include "matrix/matrixunitwindow.h"
#include "wall/canvaswindow.h"
#include "wall/screen.h"
#include "wall/unitwindow.h"

#include "benchcommon.h"
#include "controlroom.h"
#include "dbtestutil.h"
#include "decoderrows.h"
#include "diskwriter.h"
#include "fakemanagementnode.h"
#include "fakenode.h"
#include "guiprobe.h"
#include "infoprompt.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "scenerows.h"
#include "sourcerows.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMap>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace room;

constexpr int kBurst = 2000;

// A burst window: a source this PC does not know, so the change is stored and the wall
// makes no window.
QByteArray burstOpen(int id)
{
    return "{\"cmd\":\"openwindow\",\"devid\":1,\"height\":10,\"id\":" + QByteArray::number(100000 + id) +
           ",\"level\":" + QByteArray::number(id % 64) +
           ",\"suburl\":\"\",\"type\":3,\"url\":\"rtsp://10.0.0.5/main\",\"wallid\":1,\"walltype\":1,\"width\":10,"
           "\"x\":0,\"y\":0}";
}

struct Stretch
{
    QString name;
    bool disk = false;
    qint64 startMs = 0, endMs = 0;
    int firstProbe = 0, endProbe = 0; // probe waits [firstProbe, endProbe)
    int firstCommit = 0, endCommit = 0;
};

void printWaits(const QString &name, const QVector<qint64> &waits, double seconds, int commits)
{
    const auto over = [&waits](qint64 ms) {
        return int(std::count_if(waits.begin(), waits.end(), [ms](qint64 w) { return w > ms; }));
    };
    const qint64 worst = waits.isEmpty() ? 0 : *std::max_element(waits.begin(), waits.end());
    std::printf("%-22s %7.0f s %8d probes | median %3lld ms, 99th %4lld ms, worst %5lld ms | over 500 ms %4d, "
                "over 1 s %3d | %6.1f commits/s\n",
                qPrintable(name), seconds, int(waits.size()), bench::percentile(waits, 0.5),
                bench::percentile(waits, 0.99), worst, over(500), over(1000), seconds > 0 ? commits / seconds : 0.0);
}

// One operator drag of a wall window, its three events timed as the GUI thread handles them.
struct Drags
{
    QVector<qint64> pressUs, moveUs, releaseUs;
    int made = 0, moved = 0, stayed = 0, closed = 0;
    QMap<QString, int> refusals; // by the text the operator was shown
};

void dragOnce(Screen &screen, Drags &drags, InfoPrompt &prompt, int n)
{
    if (screen.windows.isEmpty())
        return;
    ++drags.made;
    UnitWindow *window = screen.windows[n % screen.windows.size()].first;
    const QRect before = window->wallRect;
    const QPoint from = window->rect().center();
    const QPoint fromGlobal = window->mapToGlobal(from);
    // Half the canvas across, to the cell beside, on the canvas.
    const bool leftHalf = window->geometry().center().x() < screen.width() / 2;
    const QPoint by((leftHalf ? 1 : -1) * screen.width() / 2, 0);
    const int shownBefore = int(prompt.shown.size());
    QElapsedTimer t;
    const auto send = [&t](QWidget *to, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
                           Qt::MouseButtons buttons, QVector<qint64> &into) {
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        t.start();
        QCoreApplication::sendEvent(to, &event);
        into << t.nsecsElapsed() / 1000;
    };
    const QPointer<UnitWindow> alive = window;
    send(window, QEvent::MouseButtonPress, from, fromGlobal, Qt::LeftButton, Qt::LeftButton, drags.pressUs);
    if (!alive)
        return;
    send(window, QEvent::MouseMove, from + by, fromGlobal + by, Qt::NoButton, Qt::LeftButton, drags.moveUs);
    if (!alive)
        return;
    send(window, QEvent::MouseButtonRelease, from + by, fromGlobal + by, Qt::LeftButton, Qt::NoButton,
         drags.releaseUs);
    const bool kept = std::any_of(screen.windows.begin(), screen.windows.end(),
                                  [window](const QPair<UnitWindow *, int> &e) { return e.first == window; });
    if (int(prompt.shown.size()) > shownBefore)
        drags.refusals[prompt.shown.last()] += 1;
    else if (!kept)
        drags.closed += 1;
    else if (alive && alive->wallRect != before)
        drags.moved += 1;
    else
        drags.stayed += 1;
}

void printHandled(const char *name, const QVector<qint64> &us)
{
    QVector<qint64> ms;
    for (qint64 u : us)
        ms << u / 1000;
    const qint64 worst = ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end());
    std::printf("  %-8s %4d handled | median %3lld ms, 99th %4lld ms, worst %5lld ms | over 100 ms %d\n", name,
                int(ms.size()), bench::percentile(ms, 0.5), bench::percentile(ms, 0.99), worst,
                int(std::count_if(ms.begin(), ms.end(), [](qint64 v) { return v > 100; })));
}

// Each canvas against its rows (after everything was stored): windows whose id, rectangle
// or source differ, counted.
int canvasAgainstRows(const Screen &screen, const Matrix &matrix)
{
    int differ = 0;
    std::vector<WindowInfo> rows;
    SQLiteDB::WallWindowTable().Get_Windows(kWallId, 0, rows);
    QMap<int, QString> stored, shown;
    for (const WindowInfo &row : rows)
        stored[row.id] = QStringLiteral("%1,%2 %3x%4 %5").arg(row.left).arg(row.top).arg(row.width).arg(row.height)
                             .arg(QString::fromLatin1(row.source_id));
    for (const QPair<UnitWindow *, int> &entry : screen.windows) {
        const QRect r = entry.first->wallRect;
        shown[entry.first->windowId] = QStringLiteral("%1,%2 %3x%4 %5").arg(r.x()).arg(r.y()).arg(r.width())
                                           .arg(r.height()).arg(QString::fromLatin1(entry.first->sourceInfo.id));
    }
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        differ += shown.value(it.key()) != it.value() ? 1 : 0;
    for (auto it = shown.constBegin(); it != shown.constEnd(); ++it)
        differ += stored.contains(it.key()) ? 0 : 1;
    for (const MatrixScreen *cell : matrix.cells) {
        std::vector<WindowInfo> outputRows;
        SQLiteDB::MatrixWindowTable().Get_Windows(kMatrixId, cell->outputIp.toStdString(), outputRows);
        QSet<int> storedIds, shownIds;
        for (const WindowInfo &row : outputRows)
            storedIds.insert(row.id);
        for (const QPair<MatrixUnitWindow *, int> &entry : cell->windows)
            shownIds.insert(entry.first->windowId);
        differ += int((storedIds - shownIds).size() + (shownIds - storedIds).size());
    }
    return differ;
}

// The heap trims' own times, on the trimmer's thread (the GUI waits above are beside them).
void printTrims(const std::vector<double> &ms)
{
    QVector<qint64> us;
    for (double m : ms)
        us.append(qint64(m * 1000));
    const qint64 worst = us.isEmpty() ? 0 : *std::max_element(us.begin(), us.end());
    std::printf("heap trims (every %d s, off the GUI thread): %d | median %.1f ms, worst %.1f ms\n",
                kHeapTrimMs / 1000, int(us.size()), bench::percentile(us, 0.5) / 1000.0, worst / 1000.0);
}

void run(int minutes, InfoPrompt &prompt)
{
    FreshDb db;
    storeRoom();
    std::printf("database folder %s on %s\n", qPrintable(db.files.dir()),
                QStorageInfo(db.files.dir()).fileSystemType().constData());

    LiveRoom live;
    Screen &screen = live.screen;
    Matrix &matrix = live.matrix;
    FakeManagementNode &management = live.management;
    RoomPlans &plans = *live.plans;
    Counts &sent = plans.sent;
    const Counts &heard = plans.heard;
    int commits = 0;
    QObject::connect(DbWorker::instance(), &DbWorker::committed, &screen, [&commits] { ++commits; });

    const qint64 totalMs = qint64(minutes) * 60000;
    const qint64 windowMs = totalMs / 4;
    const qint64 firstDisk = totalMs / 6, secondDisk = totalMs * 4 / 6;
    std::vector<Stretch> stretches = {
        {QStringLiteral("quiet 1"), false, 0, firstDisk},
        {QStringLiteral("disk writes 1"), true, firstDisk, firstDisk + windowMs},
        {QStringLiteral("quiet 2"), false, firstDisk + windowMs, secondDisk},
        {QStringLiteral("disk writes 2"), true, secondDisk, secondDisk + windowMs},
        {QStringLiteral("quiet 3"), false, secondDisk + windowMs, totalMs},
    };
    std::printf("%d min: disk writes from %.1f to %.1f min and from %.1f to %.1f min, a burst of %d openwindow "
                "frames a third into each\n",
                minutes, firstDisk / 60000.0, (firstDisk + windowMs) / 60000.0, secondDisk / 60000.0,
                (secondDisk + windowMs) / 60000.0, kBurst);
    std::fflush(stdout);

    std::vector<std::unique_ptr<DiskWriter>> writers;
    // The program's heap trim, at its interval, timed where it runs.
    const HeapTrimmer *trimmer = startHeapTrimming();
    GuiProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    plans.start();
    // The operator's drags, every 20 to 30 s.
    Drags drags;
    int dragCount = 0;
    QTimer operatorDrags;
    operatorDrags.setSingleShot(true);
    QObject::connect(&operatorDrags, &QTimer::timeout, &screen, [&] {
        dragOnce(screen, drags, prompt, dragCount++);
        operatorDrags.start(20000 + (dragCount * 3331) % 10000);
    });
    operatorDrags.start(20000);
    size_t current = 0;
    bool burstSent[2] = {false, false};
    qint64 burstStart[2] = {0, 0}, burstHeard[2] = {-1, -1};
    int openBeforeBurst[2] = {0, 0};
    while (current < stretches.size()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const qint64 now = clock.elapsed();
        Stretch &s = stretches[current];
        if (s.disk) {
            const int w = s.startMs == firstDisk ? 0 : 1;
            if (!burstSent[w] && now >= s.startMs + windowMs / 3) {
                burstSent[w] = true;
                burstStart[w] = now;
                openBeforeBurst[w] = sent.open;
                for (int id = 1; id <= kBurst; ++id)
                    management.sendFrame(0x6300, burstOpen(w * kBurst + id));
                sent.open += kBurst;
            }
            if (burstSent[w] && burstHeard[w] < 0 && heard.open >= openBeforeBurst[w] + kBurst
                && DbWorker::instance()->backlog() == 0)
                burstHeard[w] = now - burstStart[w];
        }
        if (now < s.endMs)
            continue;
        s.endProbe = probe.answered();
        s.endCommit = commits;
        if (++current == stretches.size())
            break;
        Stretch &next = stretches[current];
        next.firstProbe = s.endProbe;
        next.firstCommit = s.endCommit;
        if (next.disk) {
            // Each window writes in a folder of its own; the writer stops by itself at the
            // window's end.
            const QString folder = QDir(db.files.dir()).filePath(QStringLiteral("writer-%1").arg(writers.size() + 1));
            QDir().mkpath(folder);
            writers.emplace_back(new DiskWriter(folder, next.endMs - next.startMs));
        }
    }
    plans.stop();
    operatorDrags.stop();
    probe.stop();
    const QVector<qint64> waits = probe.waits();

    // Everything sent is heard once stored; bounded.
    QElapsedTimer drain;
    drain.start();
    while (heard.total() < sent.total() && drain.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 drainMs = drain.elapsed();
    settleDatabaseWrites();

    std::printf("GUI waits (a queued call every 5 ms):\n");
    QVector<qint64> quiet, disk;
    for (const Stretch &s : stretches) {
        const QVector<qint64> part = waits.mid(s.firstProbe, std::max(0, std::min(int(waits.size()), s.endProbe) -
                                                                             s.firstProbe));
        printWaits(s.name, part, (s.endMs - s.startMs) / 1000.0, s.endCommit - s.firstCommit);
        (s.disk ? disk : quiet) += part;
    }
    const auto commitsIn = [&stretches](bool diskStretch) {
        int n = 0;
        for (const Stretch &s : stretches)
            n += s.disk == diskStretch ? s.endCommit - s.firstCommit : 0;
        return n;
    };
    printWaits(QStringLiteral("quiet, all"), quiet, (totalMs - 2 * windowMs) / 1000.0, commitsIn(false));
    printWaits(QStringLiteral("disk writes, all"), disk, 2 * windowMs / 1000.0, commitsIn(true));
    printWaits(QStringLiteral("whole run"), waits, totalMs / 1000.0, stretches.back().endCommit);
    std::printf("probe worst including a call still waiting at its stop: %lld ms\n", probe.maxLatencyMs());
    for (size_t i = 0; i < writers.size(); ++i)
        std::printf("disk writer %zu: %lld flushes of 256 MiB\n", i + 1, writers[i]->syncs());
    for (int w = 0; w < 2; ++w)
        std::printf("burst %d: %d openwindow frames heard and stored %.1f s after the first was sent\n", w + 1, kBurst,
                    burstHeard[w] < 0 ? -1.0 : burstHeard[w] / 1000.0);
    std::printf("changes sent / heard: openwindow %d / %d, changewindow %d / %d, closewindow %d / %d, "
                "callscene %d / %d; %d lost (last heard %.1f s after the run)\n",
                sent.open, heard.open, sent.change, heard.change, sent.close, heard.close, sent.call, heard.call,
                sent.total() - heard.total(), drainMs / 1000.0);
    std::printf("own scene calls: wall %d, matrix %d; node poll: %d on-line cycles, %d encoder cycles\n",
                plans.wallCalls, plans.matrixCalls, live.stateCycles, live.encoderCycles);
    std::printf("operator drags: %d of %d tries found a window (moved %d, snapped back %d, gone %d, refused %d)\n",
                drags.made, dragCount, drags.moved, drags.stayed, drags.closed,
                drags.made - drags.moved - drags.stayed - drags.closed);
    for (auto it = drags.refusals.constBegin(); it != drags.refusals.constEnd(); ++it)
        std::printf("  refused %d times: %s\n", it.value(), qPrintable(it.key()));
    printHandled("press", drags.pressUs);
    printHandled("move", drags.moveUs);
    printHandled("release", drags.releaseUs);
    std::printf("windows whose canvas and rows differ at the end: %d\n", canvasAgainstRows(screen, matrix));
    printTrims(trimmer->trimTimesMs());

    writers.clear();
}

} // namespace

int main(int argc, char *argv[])
{
    boundHeapArenas(); // as the program does, before any thread
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int isolated = LoopbackNamespace::rerunIsolated();
    if (isolated >= 0)
        return isolated;
    const int minutes = std::max(1, app.arguments().value(1, QStringLiteral("6")).toInt());
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));

    InfoPrompt prompt;
    const Environment environment(&prompt);
    bench::printMachine();
    run(minutes, prompt);
    if (!prompt.shown.isEmpty())
        std::printf("%d message boxes answered, the first: %s\n", int(prompt.shown.size()),
                    qPrintable(prompt.shown.first()));
    return 0;
}
