// Another program holds the database file for a long time (70 s by default, 600 for ten
// minutes) while other operator PCs' changes keep coming over the management link (a
// window opened, moved and closed on the wall and on a matrix output every 250 ms, a
// wall scene call every 20 s): nothing is lost. The same changes are handed first to a
// fresh database with no lock (the reference), then in real time with the lock over the
// middle of the run; once the lock is gone and everything is stored, the live window rows
// of the wall and the matrix, the wall's canvas, and a wall canvas built anew from the
// file (as after a restart) must equal the reference. Also printed: how long the GUI
// thread took to answer at worst, and how many changes waited at most.
// Run by hand (it isolates itself in a loopback-only namespace):
//   build/bin/bench_heldfile [seconds held 70]
#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/matrixwindowtable.h"
#include "db/sourcetable.h"
#include "db/wallwindowtable.h"
#include "net/devsmantain.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/canvaswindow.h"
#include "wall/screen.h"
#include "wall/unitwindow.h"

#include "benchcommon.h"
#include "dbtestutil.h"
#include "decoderrows.h"
#include "guiprobe.h"
#include "infoprompt.h"
#include "lockholder.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "scenerows.h"
#include "sourcerows.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWallId = 1;
constexpr int kMatrixId = 7;
constexpr int kChangeMs = 250;
constexpr int kCallEvery = 80; // changes: a scene call every 20 s
const char *const kOutput = "127.0.0.41";

QByteArray encoder(int i)
{
    return "enc-" + QByteArray::number(1 + i % 4);
}

// The n-th change of the run: on the wall or the matrix output, an open, a move or a
// close; every kCallEvery-th a wall scene call.
QJsonObject change(int n)
{
    if (n % kCallEvery == kCallEvery - 1)
        return QJsonObject{{"cmd", "callscene"}, {"id", 1 + (n / kCallEvery) % 2}, {"wallid", kWallId}, {"walltype", 1}};
    const int round = n / 6;
    const int phase = n % 6;
    const bool wall = phase % 2 == 0;
    const int id = (wall ? 500 : 100) + round % 40;
    QJsonObject c{{"id", id}, {"wallid", wall ? kWallId : kMatrixId}, {"walltype", wall ? 1 : 0}};
    if (!wall)
        c.insert("outputip", QString::fromLatin1(kOutput));
    const int x = (round * 97) % 960, y = (round * 53) % 540;
    if (phase < 2) {
        const QByteArray source = encoder(round);
        c.insert("cmd", "openwindow");
        c.insert("devid", 1);
        c.insert("level", round % 16);
        c.insert("source_id", QString::fromLatin1(source));
        c.insert("url", QString::fromLatin1("rtsp://10.0.0.5/" + source + "/main"));
        c.insert("suburl", QString::fromLatin1("rtsp://10.0.0.5/" + source + "/sub"));
        c.insert("type", 1);
        c.insert("x", x);
        c.insert("y", y);
        c.insert("width", 960);
        c.insert("height", 540);
    } else if (phase < 4) {
        c.insert("cmd", "changewindow");
        c.insert("x", 960 - x);
        c.insert("y", 540 - y);
        c.insert("width", 640);
        c.insert("height", 360);
    } else {
        // The window opened three rounds before goes.
        c.insert("cmd", "closewindow");
        c.insert("id", (wall ? 500 : 100) + (round + 37) % 40);
    }
    return c;
}

void storeRoom()
{
    addAdministrator();
    for (int i = 0; i < 4; ++i) {
        const DataQRM_Source_DevInfo row =
            encoderChannelRow(encoder(i), encoder(i), QByteArray("127.0.0.") + QByteArray::number(101 + i), i + 1);
        SQLiteDB::SourceTable().add(&row, 0);
    }
    storeOutputDecoder(QString::fromLatin1(kOutput), 41);
    addWall(kWallId);
    for (int scene : {1, 2}) {
        std::vector<SceneWindowInfo> rows;
        for (int w = 0; w < 4; ++w)
            rows.push_back(sceneWindow(scene * 10 + w, kWallId, scene,
                                       QRect((w % 2) * 1920, (w / 2) * 1080, 1920, 1080),
                                       encoder((scene - 1) * 2 + w).constData(), "", w));
        addWallScene(kWallId, scene, "s", rows);
    }
    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = kMatrixId;
    std::strcpy(matrix.name, "M7");
    matrix.row = 1;
    matrix.col = 1;
    SQLiteDB::MatrixTable().insertOne(matrix);
    MatrixOutputInfo bind;
    std::memset(&bind, 0, sizeof bind);
    bind.id = 141;
    bind.wall_id = kMatrixId;
    std::strcpy(bind.ip, kOutput);
    SQLiteDB::MatrixOutputTable().bindOne(bind);
    settleDatabaseWrites();
    // The canvases know the encoders as the poller lists them.
    DevsMantain::instance()->loadEncoderList(-1);
}

QStringList liveRows()
{
    QStringList out;
    std::vector<WindowInfo> rows;
    SQLiteDB::WallWindowTable().Get_Windows(kWallId, 0, rows);
    for (const WindowInfo &r : rows)
        out << QStringLiteral("wall %1 %2,%3 %4x%5 %6 level %7")
                   .arg(r.id).arg(r.left).arg(r.top).arg(r.width).arg(r.height).arg(fieldText(r.source_id)).arg(r.level);
    rows.clear();
    SQLiteDB::MatrixWindowTable().Get_Windows(kMatrixId, std::string(kOutput), rows);
    for (const WindowInfo &r : rows)
        out << QStringLiteral("output %1 %2,%3 %4x%5 %6")
                   .arg(r.id).arg(r.left).arg(r.top).arg(r.width).arg(r.height).arg(fieldText(r.source_id));
    out.sort();
    return out;
}

QStringList canvasWindows(const Screen &screen)
{
    QStringList out;
    for (const QPair<UnitWindow *, int> &e : screen.windows) {
        const QRect r = e.first->wallRect;
        out << QStringLiteral("wall %1 %2,%3 %4x%5 %6")
                   .arg(e.first->windowId).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                   .arg(fieldText(e.first->sourceInfo.id));
    }
    out.sort();
    return out;
}

QStringList wallOnly(QStringList rows)
{
    QStringList out;
    for (const QString &row : rows)
        if (row.startsWith(QLatin1String("wall ")))
            out << row.left(row.lastIndexOf(QLatin1String(" level ")));
    return out;
}

void showWall(Screen &screen)
{
    screen.setWallInfo(wall2x2(kWallId));
    screen.resize(960, 540);
    screen.show();
    QElapsedTimer wait;
    wait.start();
    while (!screen.restored && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The run: the wall shown, the changes of a run of totalChanges handed to the link every
// paceMs (0: all at once), the file held from holdFrom for holdMs.
struct Result
{
    QStringList rows, canvas, restarted;
    qint64 worstGuiMs = 0;
    int mostWaiting = 0;
};

Result run(int totalChanges, int paceMs, int holdFrom, qint64 holdMs)
{
    FreshDb db;
    storeRoom();
    Result result;
    {
        Screen screen;
        showWall(screen);
        GuiProbe probe;
        probe.start();
        std::unique_ptr<LockHolder> holder;
        QElapsedTimer held;
        int sent = 0;
        QElapsedTimer clock;
        clock.start();
        while (sent < totalChanges || holder) {
            if (sent == holdFrom && !holder && holdMs > 0) {
                holder = std::make_unique<LockHolder>(db.mainPath());
                holder->waitLocked();
                held.start();
                std::printf("file held at change %d\n", sent);
                std::fflush(stdout);
            }
            if (holder && held.elapsed() >= holdMs) {
                holder.reset();
                std::printf("file let go after %.1f s, %d changes waited\n", held.elapsed() / 1000.0,
                            DbWorker::instance()->backlog());
                std::fflush(stdout);
            }
            if (sent < totalChanges && (paceMs == 0 || clock.elapsed() >= qint64(sent) * paceMs)) {
                commandFromPeer(QStringLiteral("127.0.0.9"), change(sent));
                ++sent;
            }
            result.mostWaiting = std::max(result.mostWaiting, DbWorker::instance()->backlog());
            QCoreApplication::processEvents(QEventLoop::AllEvents, paceMs == 0 ? 0 : 10);
        }
        QElapsedTimer drain;
        drain.start();
        while ((DbWorker::instance()->backlog() > 0 || !screen.order()->idle() || screen.busy) &&
               drain.elapsed() < 600000) {
            settleDatabaseWrites();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        probe.stop();
        result.worstGuiMs = probe.maxLatencyMs();
        result.rows = liveRows();
        result.canvas = canvasWindows(screen);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Screen restarted;
    showWall(restarted);
    result.restarted = canvasWindows(restarted);
    return result;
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
    const int heldSeconds = std::max(1, app.arguments().value(1, QStringLiteral("70")).toInt());
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    TestEnv env;
    PlainVideoViews views;
    InfoPrompt prompt;
    Prompt::install(&prompt);
    GlobalData::instance();
    UIData::instance()->setLanguage(0);
    CanvasWindow::setPreviewRegistry({[](StreamView *, QString, QString, int, QString, int, bool) {},
                                      [](StreamView *, QString, QString, int, int, bool) {}});
    bench::printMachine();

    // Ten seconds of changes before the lock, the lock, ten seconds after.
    const int changes = (heldSeconds + 20) * 1000 / kChangeMs;
    const int holdFrom = 10000 / kChangeMs;
    std::printf("%d changes of other operator PCs, one every %d ms; the file held for %d s from change %d\n", changes,
                kChangeMs, heldSeconds, holdFrom);
    std::fflush(stdout);
    const Result reference = run(changes, 0, -1, 0);
    const Result locked = run(changes, kChangeMs, holdFrom, qint64(heldSeconds) * 1000);
    std::printf("reference: %d live rows, %d wall windows\n", int(reference.rows.size()), int(reference.canvas.size()));
    std::printf("held:      %d live rows, %d wall windows; at most %d changes waited; GUI worst %lld ms\n",
                int(locked.rows.size()), int(locked.canvas.size()), locked.mostWaiting, locked.worstGuiMs);
    const bool rowsEqual = locked.rows == reference.rows;
    const bool canvasEqual = locked.canvas == wallOnly(locked.rows) && locked.canvas == reference.canvas;
    const bool restartEqual = locked.restarted == reference.canvas;
    std::printf("rows equal the reference: %s\ncanvas equals its rows and the reference: %s\n"
                "a restart shows the reference: %s\n",
                rowsEqual ? "yes" : "NO", canvasEqual ? "yes" : "NO", restartEqual ? "yes" : "NO");
    if (!rowsEqual) {
        for (const QString &row : reference.rows)
            if (!locked.rows.contains(row))
                std::printf("  missing: %s\n", qPrintable(row));
        for (const QString &row : locked.rows)
            if (!reference.rows.contains(row))
                std::printf("  extra:   %s\n", qPrintable(row));
    }
    Prompt::install(nullptr);
    CanvasWindow::setPreviewRegistry({});
    DbWorker::instance()->finish();
    return rowsEqual && canvasEqual && restartEqual ? 0 : 1;
}
