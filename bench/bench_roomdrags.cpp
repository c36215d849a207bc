// The operator's drags of wall windows in the control room beside another PC's changes,
// and why each refused one was refused. The room of bench_controlroom (98 polled nodes, a
// 2 x 2 wall and a 3 x 3 matrix whose plan calls its scenes every 7 s, another PC's window
// changes every 250 ms through a management node, two windows of another program's disk
// writes), the wall shown at the size the shipped main page gives it. This PC keeps three
// windows of a quarter screen on the wall; the other PC opens, moves and closes windows of
// that size on the same wall, each on one of the sixteen quarter-screen cells. Every few
// seconds the operator reads the stored rows, takes one of the own windows and drags it
// onto a cell no stored row touches, placed exactly where the canvas draws that cell.
// Each drag is taken, or refused with a notice; a refused one is classed by what the
// canvas and the stored rows held then: a window the canvas still holds where the stored
// rows hold none (another PC's change stored, not yet shown), a window the stored rows
// hold there too (the other PC's change came between the look and the drag), a move that
// does not land on the cell it was dropped on, the decode capacity, or none of these.
// Counts for the whole run, the quiet stretches and the disk-write windows, and whether
// any refusal held the page (a message box instead of a notice).
// Run by hand (it isolates itself in a loopback-only namespace); the database files and
// the other program's files go to TMPDIR (or /tmp), which must be on a disk:
//   build/bin/bench_roomdrags [minutes 6] [canvas width 1200] [canvas height 675]
#include "db/wallwindowtable.h"
#include "matrix/matrix.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/screen.h"
#include "wall/unitwindow.h"

#include "benchcommon.h"
#include "controlroom.h"
#include "diskwriter.h"
#include "fakemanagementnode.h"
#include "infoprompt.h"
#include "netns.h"
#include "syncpeers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace room;

constexpr int kDragMs = 3900;   // a drag every 3.9 s: 92 in 6 minutes
constexpr int kOwnWindows = 3;
constexpr int kPeerIds = 5000; // the other PC's windows
constexpr QSize kCell(960, 540);

// The sixteen quarter-screen cells of the 3840 x 2160 wall.
QRect cellRect(int cell)
{
    return QRect(QPoint((cell % 4) * kCell.width(), (cell / 4) * kCell.height()), kCell);
}

QByteArray wallChange(const char *cmd, int id, int cell, int step)
{
    QByteArray fields = "\"cmd\":\"" + QByteArray(cmd) + "\",\"id\":" + QByteArray::number(id) + ",\"wallid\":" +
                        QByteArray::number(kWallId) + ",\"walltype\":1";
    const QRect r = cellRect(cell);
    const QByteArray place = ",\"x\":" + QByteArray::number(r.x()) + ",\"y\":" + QByteArray::number(r.y()) +
                             ",\"width\":" + QByteArray::number(r.width()) + ",\"height\":" +
                             QByteArray::number(r.height());
    if (std::strcmp(cmd, "openwindow") == 0) {
        const QByteArray source = encoderId(step % kEncoders);
        fields += ",\"devid\":1,\"level\":" + QByteArray::number(10 + step % 16) + ",\"source_id\":\"" + source +
                  "\",\"suburl\":\"rtsp://10.0.0.5/" + source + "/sub\",\"type\":1,\"url\":\"rtsp://10.0.0.5/" +
                  source + "/main\"" + place;
    } else if (std::strcmp(cmd, "changewindow") == 0) {
        fields += place;
    }
    return "{" + fields + "}";
}

// The other PC's change of a matrix output window, as in the room bench.
QByteArray matrixChange(const char *cmd, int id, int step)
{
    QByteArray fields = "\"cmd\":\"" + QByteArray(cmd) + "\",\"id\":" + QByteArray::number(id) + ",\"wallid\":" +
                        QByteArray::number(kMatrixId) + ",\"walltype\":0,\"outputip\":\"" +
                        decoderIp(step % kMatrixOutputs).toLatin1() + "\"";
    if (std::strcmp(cmd, "openwindow") == 0) {
        const QByteArray source = encoderId(step % kEncoders);
        fields += ",\"devid\":1,\"level\":" + QByteArray::number(step % 16) + ",\"source_id\":\"" + source +
                  "\",\"suburl\":\"rtsp://10.0.0.5/" + source + "/sub\",\"type\":1,\"url\":\"rtsp://10.0.0.5/" +
                  source + "/main\",\"x\":0,\"y\":0,\"width\":960,\"height\":540";
    } else if (std::strcmp(cmd, "changewindow") == 0) {
        fields += ",\"x\":960,\"y\":540,\"width\":640,\"height\":360";
    }
    return "{" + fields + "}";
}

std::vector<WindowInfo> storedRows()
{
    std::vector<WindowInfo> rows;
    SQLiteDB::WallWindowTable().Get_Windows(kWallId, 0, rows);
    return rows;
}

QRect rectOf(const WindowInfo &row)
{
    return QRect(row.left, row.top, row.width, row.height);
}

// What a refused drag met, as the canvas and the stored rows stood right after it.
QString classOf(const Screen &screen, const UnitWindow *dragged, QRect target, QRect landed,
                const std::vector<WindowInfo> &rows)
{
    QStringList held, stored;
    for (const QPair<UnitWindow *, int> &entry : screen.windows) {
        const UnitWindow *w = entry.first;
        if (w == dragged || !w->wallRect.intersects(landed))
            continue;
        const auto row = std::find_if(rows.begin(), rows.end(), [w](const WindowInfo &r) { return r.id == w->windowId; });
        if (row != rows.end() && rectOf(*row) == w->wallRect)
            stored << QString::number(w->windowId);
        else
            held << QString::number(w->windowId);
    }
    if (!held.isEmpty())
        return QStringLiteral("overlap with a window the canvas holds and the stored rows do not (a change stored, "
                              "not yet shown)");
    if (!stored.isEmpty())
        return landed != target ? QStringLiteral("overlap: the move lands off the cell onto a stored neighbour")
                                : QStringLiteral("overlap with a window stored there since the look");
    return QStringLiteral("no overlapping window");
}

struct Tally
{
    int drags = 0, taken = 0, offCell = 0, refused = 0, noFreeCell = 0, boxes = 0;
    std::map<QString, int> reasons; // notice text -> count
    std::map<QString, int> classes; // reason | class -> count
};

void printTally(const char *name, const Tally &t)
{
    std::printf("%-18s drags %3d: taken %3d (%d of them off the cell), refused %3d, no free cell %2d, message "
                "boxes %d\n",
                name, t.drags, t.taken, t.offCell, t.refused, t.noFreeCell, t.boxes);
    for (const auto &[reason, count] : t.reasons)
        std::printf("    %3d refused: %s\n", count, qPrintable(reason));
    for (const auto &[what, count] : t.classes)
        std::printf("    %3d of them: %s\n", count, qPrintable(what));
}

void run(int minutes, QSize canvas, InfoPrompt &prompt)
{
    FreshDb db;
    storeRoom();
    std::printf("database folder %s on %s\n", qPrintable(db.files.dir()),
                QStorageInfo(db.files.dir()).fileSystemType().constData());
    const std::vector<std::unique_ptr<FakeNode>> nodes = startNodes();
    int stateCycles = 0, encoderCycles = 0;
    DevsMantain *poller = startPolls(&stateCycles, &encoderCycles);

    Screen screen;
    // Split in the quarter-screen cells the windows take.
    WallData wall = wall2x2(kWallId);
    wall.grid_row = wall.grid_col = 4;
    screen.setWallInfo(wall);
    screen.resize(canvas);
    screen.show();
    Matrix matrix;
    showMatrix(matrix);
    QElapsedTimer wait;
    wait.start();
    while (!screen.restored && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("wall canvas %d x %d for %d x %d wall pixels\n", screen.canvasWidth, screen.canvasHeight,
                screen.wallWidth, screen.wallHeight);

    // This PC's own windows, on cells 0, 5 and 10.
    for (int i = 0; i < kOwnWindows; ++i) {
        SourceInfo source;
        if (screen.findSource(QString::fromLatin1(encoderId(i)), &source))
            screen.openWindow(source, cellRect(i * 5), nullptr, 0);
    }
    settleDatabaseWrites();
    std::printf("own windows opened: %d%s%s\n", int(screen.windows.size()), prompt.shown.isEmpty() ? "" : ", told: ",
                qPrintable(prompt.shown.join(QStringLiteral(", "))));
    prompt.shown.clear();
    prompt.boxes.clear();
    prompt.notices.clear();

    FakeManagementNode management(FakeNode::address(kBlock, 250));
    if (!linkToManagement(management))
        std::printf("the management node was not reached\n");

    int matrixCalls = 0;
    QTimer matrixPlan, changes, drags;
    QObject::connect(&matrixPlan, &QTimer::timeout, &screen, [&] {
        emit matrix.signalCallScene(0, kMatrixId, 1 + matrixCalls % 2);
        ++matrixCalls;
    });
    // The other PC: on the wall a window opened on a cell, moved to another, closed; the
    // same on a matrix output in between.
    int step = 0;
    QObject::connect(&changes, &QTimer::timeout, &screen, [&] {
        const int round = step / 6;
        const int phase = step % 6;
        const char *cmd = phase < 2 ? "openwindow" : phase < 4 ? "changewindow" : "closewindow";
        if (phase % 2 == 0)
            management.sendFrame(0x6300, wallChange(cmd, kPeerIds + round % 1000, phase < 2 ? (round * 7) % 16
                                                                                            : (round * 7 + 3) % 16,
                                                    round));
        else
            management.sendFrame(0x6300, matrixChange(cmd, 100 + round % 1000, round));
        ++step;
        if (step % 400 == 0)
            management.clearFrames();
    });

    const qint64 totalMs = qint64(minutes) * 60000;
    const qint64 windowMs = totalMs / 4;
    const qint64 firstDisk = totalMs / 6, secondDisk = totalMs * 4 / 6;
    const auto inDisk = [&](qint64 now) {
        return (now >= firstDisk && now < firstDisk + windowMs) || (now >= secondDisk && now < secondDisk + windowMs);
    };
    Tally all, quiet, disk;
    QElapsedTimer clock;
    int turn = 0;
    QObject::connect(&drags, &QTimer::timeout, &screen, [&] {
        Tally &part = inDisk(clock.elapsed()) ? disk : quiet;
        const std::vector<WindowInfo> rows = storedRows();
        std::vector<UnitWindow *> own;
        for (const QPair<UnitWindow *, int> &entry : screen.windows)
            if (entry.first->windowId < kPeerIds)
                own.push_back(entry.first);
        if (own.empty())
            return;
        UnitWindow *dragged = own[size_t(turn) % own.size()];
        std::vector<int> free;
        for (int cell = 0; cell < 16; ++cell) {
            const QRect r = cellRect(cell);
            if (r == dragged->wallRect)
                continue;
            if (std::none_of(rows.begin(), rows.end(), [&](const WindowInfo &row) {
                    return row.id != dragged->windowId && rectOf(row).intersects(r);
                }))
                free.push_back(cell);
        }
        ++turn;
        for (Tally *t : {&all, &part})
            ++t->drags;
        if (free.empty()) {
            for (Tally *t : {&all, &part})
                ++t->noFreeCell;
            return;
        }
        const QRect target = cellRect(free[size_t(turn) % free.size()]);
        const QRect drawn = screen.toCanvasRect(target);
        const QRect landed = screen.movedWallRect(drawn, dragged->wallRect);
        const int noticesBefore = prompt.notices.size();
        const int boxesBefore = prompt.boxes.size();
        const QRect before = dragged->wallRect;
        dragged->setGeometry(drawn);
        emit dragged->windowRectChange(0);
        const bool boxed = prompt.boxes.size() > boxesBefore;
        const bool noticed = prompt.notices.size() > noticesBefore;
        if (!boxed && !noticed && dragged->wallRect != before) {
            for (Tally *t : {&all, &part}) {
                ++t->taken;
                t->offCell += dragged->wallRect != target ? 1 : 0;
            }
            return;
        }
        const QString reason = noticed ? prompt.notices.last() : boxed ? prompt.boxes.last()
                                                                        : QStringLiteral("(snapped back, no word)");
        const QString what = reason + " | " + classOf(screen, dragged, target, landed, storedRows());
        // Each refusal with the windows around the place it landed on.
        QStringList near;
        for (const QPair<UnitWindow *, int> &entry : screen.windows) {
            const QRect r = entry.first->wallRect;
            if (entry.first != dragged && r.intersects(landed.adjusted(-8, -8, 8, 8)))
                near << QStringLiteral("%1 at %2,%3").arg(entry.first->windowId).arg(r.x()).arg(r.y());
        }
        std::printf("  refused at %.1f s: window %d from %d,%d onto %d,%d, drawn at %d,%d, landing at %d,%d (%s); "
                    "beside: %s\n",
                    clock.elapsed() / 1000.0, dragged->windowId, before.x(), before.y(), target.x(), target.y(),
                    drawn.x(), drawn.y(), landed.x(), landed.y(), qPrintable(reason), qPrintable(near.join(", ")));
        for (Tally *t : {&all, &part}) {
            ++t->refused;
            t->boxes += boxed ? 1 : 0;
            ++t->reasons[reason];
            ++t->classes[what];
        }
    });

    std::printf("%d min: disk writes from %.1f to %.1f min and from %.1f to %.1f min; a drag every %.1f s\n", minutes,
                firstDisk / 60000.0, (firstDisk + windowMs) / 60000.0, secondDisk / 60000.0,
                (secondDisk + windowMs) / 60000.0, kDragMs / 1000.0);
    std::fflush(stdout);
    std::vector<std::unique_ptr<DiskWriter>> writers;
    clock.start();
    matrixPlan.start(kMatrixCallMs);
    changes.start(kChangeMs);
    drags.start(kDragMs);
    bool writing[2] = {false, false};
    while (clock.elapsed() < totalMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const qint64 now = clock.elapsed();
        for (int w = 0; w < 2; ++w) {
            const qint64 start = w == 0 ? firstDisk : secondDisk;
            if (!writing[w] && now >= start) {
                writing[w] = true;
                const QString folder = QDir(db.files.dir()).filePath(QStringLiteral("writer-%1").arg(w + 1));
                QDir().mkpath(folder);
                writers.emplace_back(new DiskWriter(folder, windowMs));
            }
        }
    }
    matrixPlan.stop();
    changes.stop();
    drags.stop();
    settleDatabaseWrites();

    printTally("whole run", all);
    printTally("quiet", quiet);
    printTally("disk writes", disk);
    std::printf("matrix scene calls %d; node poll: %d on-line cycles, %d encoder cycles\n", matrixCalls, stateCycles,
                encoderCycles);
    stopRoom(poller);
    writers.clear();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int isolated = LoopbackNamespace::rerunIsolated();
    if (isolated >= 0)
        return isolated;
    const int minutes = std::max(1, app.arguments().value(1, QStringLiteral("6")).toInt());
    const QSize canvas(std::max(16, app.arguments().value(2, QStringLiteral("1200")).toInt()),
                       std::max(9, app.arguments().value(3, QStringLiteral("675")).toInt()));
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));

    InfoPrompt prompt;
    const Environment environment(&prompt);
    bench::printMachine();
    run(minutes, canvas, prompt);
    return 0;
}
