// What a burst of peer changes and paced scene calls cost the GUI thread, quiet and beside
// another program that writes large files with a flush (the page cache fills, then every
// other flush queues behind it): a management node (a loopback fake) sends a burst of
// "openwindow" frames for a shown wall while the wall's scenes are called every second,
// by the wall itself as a running plan would, or by another PC through the management
// node (the link stores the call, the wall rebuilds it at its pace). A probe thread times
// how long the GUI thread takes to run a queued call (every 5 ms): the worst wait and the
// 99th percentile; the database worker's commits per second, and how long all rows took
// to store. The own calls are run again with a table read on the GUI thread every 250 ms
// (the worst and the 99th percentile of what it takes), as an operator's action would read.
// Run by hand (it isolates itself in a loopback-only namespace); the database files go to
// TMPDIR (or /tmp), which must be on a disk for the loaded figures to mean anything:
//   build-tests/bin/bench_peerburstdisk [frames 10000] [seconds of scene calls after the burst 10]
#include "db/dbworker.h"
#include "db/wallscenetable.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "net/devsmantain.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/screen.h"
#include "wall/unitwindow.h"

#include "benchcommon.h"
#include "dbtestutil.h"
#include "diskwriter.h"
#include "fakemanagementnode.h"
#include "guiprobe.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "scenerows.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kWallId = 1;

SourceInfo encoder(const char *id)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    s.dev_id = 30;
    std::strncpy(s.id, id, sizeof s.id - 1);
    std::strncpy(s.name, id, sizeof s.name - 1);
    s.type = 1;
    s.width = 1920;
    s.height = 1080;
    s.fps = 30;
    return s;
}

QByteArray openWindow(int id)
{
    // A source this PC does not know: the change is stored, the wall makes no window.
    return "{\"cmd\":\"openwindow\",\"devid\":1,\"height\":10,\"id\":" + QByteArray::number(1000 + id) +
           ",\"level\":" + QByteArray::number(id) +
           ",\"suburl\":\"\",\"type\":3,\"url\":\"rtsp://10.0.0.5/main\",\"wallid\":1,\"walltype\":1,\"width\":10,"
           "\"x\":0,\"y\":0}";
}

struct Figures
{
    qint64 storedMs = 0;
    qint64 worstMs = 0, p99Ms = 0;
    qint64 readWorstMs = 0, readP99Ms = 0;
    double commitsPerSecond = 0;
    int calls = 0;
    int probes = 0;
};

QByteArray peerCallScene(int scene)
{
    return "{\"cmd\":\"callscene\",\"id\":" + QByteArray::number(scene) + ",\"wallid\":1,\"walltype\":1}";
}

Figures runOnce(int frames, int callSeconds, bool loaded, bool guiReads, bool peerCalls, int round)
{
    Figures f;
    FreshDb db;
    addWall(kWallId);
    // Two scenes of four full-screen windows each, of a known source.
    for (int scene : {1, 2}) {
        addWallScene(kWallId, scene, "s");
        for (int w = 0; w < 4; ++w) {
            const SceneWindowInfo row = sceneWindow(scene * 10 + w, kWallId, scene,
                                                    QRect((w % 2) * 1920, (w / 2) * 1080, 1920, 1080), "enc-1", "", w);
            SQLiteDB::WallSceneWindowTable().insertSceneWindow(&row);
        }
    }
    std::unique_ptr<DiskWriter> writer;
    if (loaded) {
        writer = std::make_unique<DiskWriter>(db.files.dir());
        if (!writer->waitStarted())
            std::fprintf(stderr, "the disk writer did not start\n");
    }

    Screen screen;
    screen.setWallInfo(wall2x2(kWallId));
    screen.resize(960, 540);
    screen.show();
    QElapsedTimer wait;
    wait.start();
    while (!screen.restored && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    FakeManagementNode node(QStringLiteral("127.0.0.%1").arg(70 + round));
    linkToManagement(node);

    int heard = 0;
    QObject::connect(SyncTcpJsonDataProcManager::instance(), &SyncTcpJsonDataProcManager::signalOpenWindowProcess,
                     &screen, [&heard](QJsonObject &, int, int, QString) { ++heard; });
    int commits = 0;
    QObject::connect(DbWorker::instance(), &DbWorker::committed, &screen, [&commits] { ++commits; });

    // A scene call every second, alternating.
    QTimer calls;
    int scene = 1;
    QObject::connect(&calls, &QTimer::timeout, &screen, [&] {
        if (peerCalls)
            node.sendFrame(0x6300, peerCallScene(scene));
        else
            emit screen.signalCallScene(1, kWallId, scene);
        scene = 3 - scene;
        ++f.calls;
    });
    // A GUI-thread read every 250 ms.
    QVector<qint64> reads;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, &screen, [&reads] {
        QElapsedTimer t;
        t.start();
        WallData wall;
        SQLiteDB::WallTable().getOne(kWallId, wall);
        reads << t.elapsed();
    });

    GuiProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    calls.start(1000);
    if (guiReads)
        reader.start(250);
    for (int id = 1; id <= frames; ++id)
        node.sendFrame(0x6300, openWindow(id));
    while (heard < frames && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    f.storedMs = clock.elapsed();
    // The scene calls go on for a while after the burst.
    const qint64 until = clock.elapsed() + callSeconds * 1000LL;
    while (clock.elapsed() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    calls.stop();
    reader.stop();
    const double seconds = clock.elapsed() / 1000.0;
    probe.stop();
    settleDatabaseWrites();

    const QVector<qint64> waits = probe.waits();
    f.worstMs = probe.maxLatencyMs();
    f.p99Ms = bench::percentile(waits, 0.99);
    f.readWorstMs = reads.isEmpty() ? 0 : *std::max_element(reads.constBegin(), reads.constEnd());
    f.readP99Ms = bench::percentile(reads, 0.99);
    f.commitsPerSecond = commits / seconds;
    f.probes = int(waits.size());
    if (writer)
        std::printf("  disk writer: %lld flushes of 256 MiB\n", writer->syncs());
    std::printf("  %s%s: %d frames heard and stored, %d %s scene calls\n", loaded ? "loaded" : "quiet",
                guiReads ? " with GUI reads" : "", heard, f.calls, peerCalls ? "peer" : "own");
    endAllSyncPeers();
    return f;
}

void print(const char *name, const Figures &f)
{
    std::printf("%-7s burst stored in %6lld ms | GUI worst %5lld ms, 99th %4lld ms (%d probes) | GUI read worst %5lld "
                "ms, 99th %4lld ms | %.1f commits/s\n",
                name, f.storedMs, f.worstMs, f.p99Ms, f.probes, f.readWorstMs, f.readP99Ms, f.commitsPerSecond);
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
    const QStringList args = app.arguments();
    const int frames = args.value(1, QStringLiteral("10000")).toInt();
    const int callSeconds = args.value(2, QStringLiteral("10")).toInt();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));

    TestEnv env;
    PlainVideoViews views;
    UnitWindow::setPreviewRegistry({[](StreamView *, QString, QString, int, QString, int, bool) {},
                                    [](StreamView *, QString, QString, int, int, bool) {}});
    *DevsMantain::instance()->sources() = {encoder("enc-1")};
    bench::printMachine();
    {
        FreshDb probe;
        std::printf("database folder %s on %s\n", qPrintable(probe.files.dir()),
                    QStorageInfo(probe.files.dir()).fileSystemType().constData());
    }
    std::printf("%d openwindow frames, a scene call every second until %d s after the burst\n", frames, callSeconds);
    const Figures quiet = runOnce(frames, callSeconds, false, false, false, 0);
    const Figures loaded = runOnce(frames, callSeconds, true, false, false, 1);
    const Figures quietPeer = runOnce(frames, callSeconds, false, false, true, 2);
    const Figures loadedPeer = runOnce(frames, callSeconds, true, false, true, 3);
    const Figures quietReads = runOnce(frames, callSeconds, false, true, false, 4);
    const Figures loadedReads = runOnce(frames, callSeconds, true, true, false, 5);
    std::printf("this PC's scene calls (a running plan):\n");
    print("quiet", quiet);
    print("loaded", loaded);
    std::printf("another PC's scene calls, through the management node:\n");
    print("quiet", quietPeer);
    print("loaded", loadedPeer);
    std::printf("this PC's calls, with a table read on the GUI thread every 250 ms:\n");
    print("quiet", quietReads);
    print("loaded", loadedReads);
    DbWorker::instance()->finish();
    return 0;
}
