// Scene calls, the scene rebuild, pushing scenes, stopping a plan and hide/show on a
// wall canvas. Decoders are fake nodes on 127.0.74.11-14, the audio node on .21; one
// test puts a time-stamping sink on .15 in place of .11.
#include "wall/screen.h"

#include "base/helpers.h"
#include "base/hooks.h"
#include "base/notifier.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/wallaudiostatetable.h"
#include "db/wallplantable.h"
#include "db/wallwindowtable.h"
#include "net/devsmantain.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/cursorposition.h"
#include "wall/mywallstackedwidget.h"
#include "wall/pacedcommands.h"
#include "wall/pollqueries.h"
#include "wall/sceneguard.h"
#include "wall/unitwindow.h"

#include "canvasgestures.h"
#include "commandfence.h"
#include "currentsource.h"
#include "dbtestutil.h"
#include "fakemanagementnode.h"
#include "fakenode.h"
#include "guihold.h"
#include "guiprobe.h"
#include "hangguard.h"
#include "heldpeercall.h"
#include "infoprompt.h"
#include "lockholder.h"
#include "logcapture.h"
#include "netns.h"
#include "placedwindows.h"
#include "peercalledits.h"
#include "plainvideoviews.h"
#include "scenerows.h"
#include "streamchangecases.h"
#include "syncpeers.h"
#include "testenv.h"
#include "timedudpsink.h"
#include "turnsampler.h"
#include "wallrows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr int kBlock = FakeNodeBlock::ScreenScenes;
constexpr int kWallId = 4;

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

QStringList g_toasts;

class RecordingNotifier : public Notifier
{
public:
    void notify(const QString &title, const QString &body, const QVariantMap &) override
    {
        g_toasts << QStringLiteral("%1|%2|%3|%4").arg(title, body).arg(m_corner).arg(m_time);
    }
    void setPosition(int corner, int, int) override { m_corner = corner; }
    void setDisplayTime(int ms) override { m_time = ms; }
    void setNotifySize(int, int) override {}
    void setMaxCount(int) override {}
    void setStyleSheet(const QString &, const QString &) override {}

private:
    int m_corner = 0;
    int m_time = 0;
};

SourceInfo known(const char *id, int type)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    s.dev_id = 30;
    std::strncpy(s.id, id, sizeof s.id - 1);
    std::strncpy(s.name, id, sizeof s.name - 1);
    s.type = type;
    s.width = 1920;
    s.height = 1080;
    s.fps = 30;
    s.sub_width = 640;
    s.sub_height = 360;
    std::snprintf(s.media_url, sizeof s.media_url, "rtsp://10.0.0.7/%s/main", id);
    std::snprintf(s.sub_media_url, sizeof s.sub_media_url, "rtsp://10.0.0.7/%s/sub", id);
    return s;
}

WindowInfo liveRow(int id, QRect r, const char *sourceId, int level)
{
    WindowInfo row = windowInfo(id, kWallId, level, sourceId);
    row.left = r.x();
    row.top = r.y();
    row.width = r.width();
    row.height = r.height();
    return row;
}

// The canvas point in the middle of a wall rectangle.
QPoint toCanvasCenter(const Screen &screen, QRect wallRect)
{
    return screen.toCanvasRect(wallRect).center();
}

QString rectText(QRect r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString cmdOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().value("cmd").toString();
}


// The wall's size, for the windows of a table written by place.
const QSize kWall(3840, 2160);

} // namespace

class TestScreenScenes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void guardPacesCalls();
    void rebuildMovesOnly();
    void missingSceneChangesNothing();
    void rebuildPollingSourceAndLevels();
    void sceneChangesOnlyTheStream_data();
    void sceneChangesOnlyTheStream();
    void rebuildPollingSourceBeforeItsFirstStep_data();
    void rebuildPollingSourceBeforeItsFirstStep();
    void clearAndFullWallWindow();
    void hideThenShow();
    void hiddenBeforeRestart_data();
    void hiddenBeforeRestart();
    void deletedHiddenWallComesBackShown();
    void clearedAfterShowStaysClearedAfterRestart_data();
    void clearedAfterShowStaysClearedAfterRestart();
    void hideIgnoredWhilePolling();
    void applyPushesEveryScene();
    void applyKeepsTheGuiAnswering();
    void stopPlan();
    void sceneCallEndToEnd();
    void peerSceneCallsAreCoalesced();
    void peerCallRebuildWaitsForItsRowsOffTheGuiThread();
    void sceneCallWaitsForAHeldFile();
    void planStepWaitsForACallUnderWay_data();
    void planStepWaitsForACallUnderWay();
    void slicedRebuildReadsNoRowWhileNoOneWrote();
    void slicedRebuildInterrupted_data();
    void slicedRebuildInterrupted();
    void editDuringSlicedRebuild_data();
    void editDuringSlicedRebuild();
    void editWhileAPeerCallWaits_data();
    void editWhileAPeerCallWaits();
    void changesThatWaitedComeInSlices();
    void oneOrderForEveryEdit_data();
    void oneOrderForEveryEdit();
    void layoutIsNotEnteredTwice();
    void sceneBeyondTheWindowLimit_data();
    void sceneBeyondTheWindowLimit();
    void openAllBeforeFirstShow();

private:
    // The decoder of the first cell is at firstHost, the others at .12 to .14; show: the
    // canvas is shown and laid out.
    void loadWall(Screen &screen, int firstHost = 11, bool show = true);
    // Scene sceneId of count windows (ids 0 up, "enc-1", a 20-column grid of 192 x 108,
    // levels 0 up).
    void addGridScene(int sceneId, int count);
    // Scenes 1 and 2 of count windows each, ids scene * 1000 + n, in rows of columns
    // windows of size.
    void addScenesOfOwnIds(int count, int columns, QSize size);
    // The stored wall on a canvas built anew, as after a restart, shown and laid out.
    void rebuildWall(Screen &screen);
    // Stores the first count of three windows (ids 0 to 2, "enc-1" to "enc-3", one cell
    // each, levels 0 to 2) as live rows and lays the canvas out from them again.
    void restoreWithWindows(Screen &screen, int count);
    QList<QStringList> drain();
    QStringList mirror();
    // The canvases mirror through the real link, to the management node.
    void linkTo(FakeManagementNode &management);
    UnitWindow *windowWithId(Screen &screen, int id);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<PlainVideoViews> m_views;
    std::vector<std::unique_ptr<FakeNode>> m_nodes;
    QVector<int> m_seen;
    QStringList m_mirror;
    InfoPrompt m_prompt;
    qint64 m_now = 0;
};

void TestScreenScenes::initTestCase()
{
    AppHooks::setNotifierFactory([](QObject *) -> Notifier * { return new RecordingNotifier; });
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    GlobalData::instance();
    UIData::instance()->setLanguage(0);
    Prompt::install(&m_prompt);
    m_views.reset(new PlainVideoViews);
    for (int host : {11, 12, 13, 14, 21}) {
        m_nodes.emplace_back(new FakeNode(addr(host)));
        QVERIFY(m_nodes.back()->listenCommands());
    }
    m_seen = QVector<int>(int(m_nodes.size()), 0);
}

void TestScreenScenes::cleanupTestCase()
{
    Prompt::install(nullptr);
    m_nodes.clear();
    m_views.reset();
    m_env.reset();
    AppHooks::setNotifierFactory({});
}

void TestScreenScenes::init()
{
    m_db.reset(new FreshDb);
    m_mirror.clear();
    m_prompt.shown.clear();
    g_toasts.clear();
    m_now = 1000000;
    SceneGuard::setClock([this] { return m_now; });
    UIData::instance()->setPreviewVal(1, 1);
    Screen::setMirrorSender([this](QJsonObject &obj, int, int, const QString &) {
        m_mirror << QString::fromUtf8(WallCommands::wireText(obj));
        return true;
    });
    UnitWindow::setPreviewRegistry({[](StreamView *, QString, QString, int, QString, int, bool) {},
                                    [](StreamView *, QString, QString, int, int, bool) {}});
    *DevsMantain::instance()->sources() = {known("enc-1", 1), known("enc-2", 1), known("enc-3", 1)};
    drain();
}

void TestScreenScenes::cleanup()
{
    SceneGuard::setClock({});
    Screen::setMirrorSender({});
    UnitWindow::setPreviewRegistry({});
    PollQueries::setPlanRunning({});
    PollQueries::setPlanEnder({});
    DevsMantain::instance()->sources()->clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

void TestScreenScenes::loadWall(Screen &screen, int firstHost, bool show)
{
    WallData wall = wall2x2(kWallId);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    const int hosts[4] = {firstHost, 12, 13, 14};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWallId, addr(hosts[i]).toLatin1().constData(), i / 2, i % 2), 0);
    WallAudioNode audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = kWallId;
    std::strcpy(audio.ip, addr(21).toLatin1().constData());
    QCOMPARE(SQLiteDB::WallAudioNodeTable().insertOne(&audio), 0);
    screen.setWallInfo(wall);
    screen.resize(960, 540);
    if (show) {
        screen.show();
        QTRY_COMPARE(screen.restored, 1);
    }
    drain();
    mirror();
}

void TestScreenScenes::addGridScene(int sceneId, int count)
{
    std::vector<SceneWindowInfo> rows;
    for (int w = 0; w < count; ++w)
        rows.push_back(sceneWindow(w, kWallId, sceneId, QRect((w % 20) * 192, (w / 20) * 108, 192, 108), "enc-1", "", w));
    QCOMPARE(addWallScene(kWallId, sceneId, "s", rows), 0);
}

void TestScreenScenes::addScenesOfOwnIds(int count, int columns, QSize size)
{
    for (int scene : {1, 2}) {
        std::vector<SceneWindowInfo> rows;
        for (int w = 0; w < count; ++w) {
            const QRect rect(QPoint((w % columns) * size.width(), (w / columns) * size.height()), size);
            rows.push_back(sceneWindow(scene * 1000 + w, kWallId, scene, rect, "enc-1", "", w));
        }
        QCOMPARE(addWallScene(kWallId, scene, "s", rows), 0);
    }
}

void TestScreenScenes::rebuildWall(Screen &screen)
{
    screen.setWallInfo(wall2x2(kWallId));
    screen.resize(960, 540);
    screen.show();
    QTRY_COMPARE(screen.restored, 1);
}

void TestScreenScenes::restoreWithWindows(Screen &screen, int count)
{
    const WindowInfo rows[] = {liveRow(0, QRect(0, 0, 1920, 1080), "enc-1", 0),
                               liveRow(1, QRect(1920, 0, 1920, 1080), "enc-2", 1),
                               liveRow(2, QRect(0, 1080, 1920, 1080), "enc-3", 2)};
    for (int i = 0; i < count; ++i)
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&rows[i]), 0);
    screen.restored = 0;
    screen.restoreWindows();
    QTRY_COMPARE_WITH_TIMEOUT(screen.restored, 1, kHangGuardMs);
}

QList<QStringList> TestScreenScenes::drain()
{
    QList<QStringList> out;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        out << commandsUntilFence(*m_nodes[i], &m_seen[int(i)]);
    return out;
}

QStringList TestScreenScenes::mirror()
{
    const QStringList out = m_mirror;
    m_mirror.clear();
    return out;
}

void TestScreenScenes::linkTo(FakeManagementNode &management)
{
    Screen::setMirrorSender({});
    QVERIFY(linkToManagement(management));
}

UnitWindow *TestScreenScenes::windowWithId(Screen &screen, int id)
{
    for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows)) {
        if (entry.first->windowId == id)
            return entry.first;
    }
    return nullptr;
}

// Calls at 0, 300 and 500 ms: accepted, refused with the toast, accepted. A plan step
// 200 ms after an operator's call is refused, and the overlay is raised anyway.
void TestScreenScenes::guardPacesCalls()
{
    Screen screen;
    loadWall(screen);
    QCOMPARE(addWallScene(kWallId, 1, "one", {sceneWindow(0, kWallId, 1, QRect(0, 0, 1920, 1080), "enc-1")}), 0);

    emit screen.signalCallScene(1, kWallId, 1);
    settleDatabaseWrites();
    const QString call = QStringLiteral("{\"cmd\":\"callscene\",\"id\":1,\"type\":1}");
    const QString audioCall = QStringLiteral("{\"cmd\":\"callscene\",\"id\":1,\"type\":2}");
    QCOMPARE(drain(), (QList<QStringList>{{call}, {call}, {call}, {call}, {audioCall}}));
    QCOMPARE(mirror(), QStringList{QStringLiteral("{\"cmd\":\"callscene\",\"id\":1}")});
    QCOMPARE(screen.windows.size(), 1);
    QCOMPARE(screen.windows[0].first->wallRect, QRect(0, 0, 1920, 1080));
    QVERIFY(g_toasts.isEmpty());

    m_now += 300;
    emit screen.signalCallScene(1, kWallId, 1);
    settleDatabaseWrites();
    QCOMPARE(g_toasts, QStringList{QStringLiteral("提示|操作过快|1|1000")});
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {}, {}}));

    m_now += 200;
    emit screen.signalCallScene(1, kWallId, 1);
    settleDatabaseWrites();
    QCOMPARE(drain(), (QList<QStringList>{{call}, {call}, {call}, {call}, {audioCall}}));
    QCOMPARE(g_toasts.size(), 1);

    // The clock set back: accepted.
    m_now -= 10000;
    emit screen.signalCallScene(1, kWallId, 1);
    settleDatabaseWrites();
    QCOMPARE(drain()[0], QStringList{call});

    m_now += 200;
    g_toasts.clear();
    emit PollEvents::instance()->wallPlanStep(1, kWallId, 1);
    QCOMPARE(g_toasts.size(), 1);
    QCOMPARE(drain()[0], QStringList{});
}

// A scene that keeps the windows but moves one, drops one and adds one: geometry only,
// nothing but callscene on the wire; windows equal the scene's rows.
void TestScreenScenes::rebuildMovesOnly()
{
    Screen screen;
    loadWall(screen);
    restoreWithWindows(screen, 2);
    QCOMPARE(screen.windows.size(), 2);
    UnitWindow *kept = windowWithId(screen, 0);
    drain();
    mirror();
    QCOMPARE(addWallScene(kWallId, 2, "two",
                          {sceneWindow(0, kWallId, 2, QRect(0, 1080, 1920, 1080), "enc-1", "", 0),
                           sceneWindow(2, kWallId, 2, QRect(1920, 1080, 1920, 1080), "enc-3", "", 1)}),
             0);

    emit screen.signalCallScene(1, kWallId, 2);
    settleDatabaseWrites();
    const QList<QStringList> got = drain();
    for (const QStringList &node : got)
        QCOMPARE(node.size(), 1);
    QCOMPARE(cmdOf(got[0][0]), QStringLiteral("callscene"));
    QCOMPARE(mirror().size(), 1);
    QCOMPARE(screen.windows.size(), 2);
    QCOMPARE(windowWithId(screen, 0), kept);
    QCOMPARE(kept->wallRect, QRect(0, 1080, 1920, 1080));
    QCOMPARE(kept->geometry(), QRect(0, 270, 480, 270));
    QVERIFY(!windowWithId(screen, 1));
    UnitWindow *added = windowWithId(screen, 2);
    QVERIFY(added);
    QCOMPARE(fieldText(added->sourceInfo.id), QStringLiteral("enc-3"));
}

void TestScreenScenes::missingSceneChangesNothing()
{
    Screen screen;
    loadWall(screen);
    restoreWithWindows(screen, 1);
    drain();
    emit screen.signalCallScene(1, kWallId, 9);
    settleDatabaseWrites();
    QCOMPARE(cmdOf(drain()[0].value(0)), QStringLiteral("callscene"));
    QCOMPARE(screen.windows.size(), 1);
    QCOMPARE(screen.windows[0].first->wallRect, QRect(0, 0, 1920, 1080));
}

// A window that now shows a polling source gets the one openwindow, with the member on
// show, mirrored; a scene swapping two levels raises from the lowest changed level up.
void TestScreenScenes::rebuildPollingSourceAndLevels()
{
    *DevsMantain::instance()->sources() = {known("enc-1", 1), known("enc-2", 1), known("poll", 92)};
    PollQueries::setCurrentSource([](const QString &id, SourceInfo *out) {
        if (id != QLatin1String("poll"))
            return 0;
        *out = known("enc-2", 1);
        return 1;
    });
    Screen screen;
    loadWall(screen);
    restoreWithWindows(screen, 2);
    drain();
    mirror();
    QCOMPARE(addWallScene(kWallId, 3, "three",
                          {sceneWindow(0, kWallId, 3, QRect(0, 0, 1920, 1080), "poll", "", 1),
                           sceneWindow(1, kWallId, 3, QRect(1920, 0, 1920, 1080), "enc-2", "", 0)}),
             0);
    emit screen.signalCallScene(1, kWallId, 3);
    settleDatabaseWrites();
    const QList<QStringList> got = drain();
    QCOMPARE(got[0].size(), 2);
    const QJsonObject open = QJsonDocument::fromJson(got[0][1].toUtf8()).object();
    QCOMPARE(open.value("cmd").toString(), QStringLiteral("openwindow"));
    QCOMPARE(open.value("id").toInt(), 0);
    QCOMPARE(open.value("source_id").toString(), QStringLiteral("enc-2"));
    QCOMPARE(open.value("wintype").toInt(), 0);
    QStringList mirrored;
    for (const QString &t : mirror())
        mirrored << cmdOf(t);
    QCOMPARE(mirrored, (QStringList{"callscene", "openwindow"}));
    UnitWindow *w0 = windowWithId(screen, 0);
    QCOMPARE(fieldText(w0->sourceInfo.id), QStringLiteral("poll"));
    // Level order: window 1 (0) below window 0 (1), and so stacked on the canvas.
    QCOMPARE(screen.windows[0].first->windowId, 1);
    QCOMPARE(screen.windows[1].first->windowId, 0);
    const QObjectList children = screen.children();
    QVERIFY(children.indexOf(windowWithId(screen, 1)) < children.indexOf(w0));
    PollQueries::setCurrentSource({});
}

// A scene that differs from the wall only in a window's stream (main 0, sub 1): the
// same window takes the scene's stream, so a later switch back to the old stream reaches
// the decoders; a window of a polling source tells them its member on the new stream.
void TestScreenScenes::sceneChangesOnlyTheStream_data()
{
    addStreamChangeRows("poll");
}

void TestScreenScenes::sceneChangesOnlyTheStream()
{
    QFETCH(QString, sourceId);
    QFETCH(int, from);
    QFETCH(int, to);
    *DevsMantain::instance()->sources() = {known("enc-1", 1), known("enc-2", 1), known("poll", 92)};
    PollQueries::setCurrentSource([](const QString &id, SourceInfo *out) {
        if (id != QLatin1String("poll"))
            return 0;
        *out = known("enc-2", 1);
        return 1;
    });
    const auto resetPoll = qScopeGuard([] { PollQueries::setCurrentSource({}); });
    const QByteArray id = sourceId.toLatin1();
    const QRect rect(0, 0, 1920, 1080);
    Screen screen;
    loadWall(screen);
    WindowInfo live = liveRow(0, rect, id.constData(), 0);
    live.stream_type = from;
    QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&live), 0);
    screen.restored = 0;
    screen.restoreWindows();
    QTRY_COMPARE_WITH_TIMEOUT(screen.restored, 1, kHangGuardMs);
    QCOMPARE(screen.windows.size(), 1);
    UnitWindow *window = windowWithId(screen, 0);
    QVERIFY(window);
    QCOMPARE(window->sourceInfo.stream_type, from);
    drain();
    mirror();
    SceneWindowInfo saved = sceneWindow(0, kWallId, 5, rect, id.constData(), "", 0);
    saved.stream_type = to;
    QCOMPARE(addWallScene(kWallId, 5, "stream", {saved}), 0);

    emit screen.signalCallScene(1, kWallId, 5);
    settleDatabaseWrites();
    QTRY_VERIFY(!screen.busy);
    QCOMPARE(screen.windows.size(), 1);
    QCOMPARE(windowWithId(screen, 0), window);
    QCOMPARE(window->sourceInfo.stream_type, to);
    QCOMPARE(fieldText(window->sourceInfo.id), sourceId);
    const QStringList sent = drain()[0];
    QCOMPARE(cmdOf(sent.value(0)), QStringLiteral("callscene"));
    if (sourceId == QLatin1String("poll")) {
        // The decoder called the scene and shows the stored member; it hears the one on
        // show now, on the scene's stream.
        QCOMPARE(sent.size(), 2);
        checkMemberOpen(QJsonDocument::fromJson(sent[1].toUtf8()).object(), to);
    } else {
        QCOMPARE(sent.size(), 1);
    }

    // The operator switches back to the old stream: the decoders are told.
    QVERIFY(screen.switchWindowStream(window, from));
    const QStringList switched = drain()[0];
    QCOMPARE(switched.size(), 1);
    const QJsonObject back = QJsonDocument::fromJson(switched[0].toUtf8()).object();
    QCOMPARE(back.value("cmd").toString(), QStringLiteral("switchvideo"));
    QCOMPARE(back.value("stream").toInt(), from);
}

// Clear empties the wall and closes its audio; the full-wall window opens the current
// source over the whole wall, and nothing happens without one.
void TestScreenScenes::clearAndFullWallWindow()
{
    Screen screen;
    loadWall(screen);
    restoreWithWindows(screen, 1);
    drain();
    emit screen.signalCleanScreen(&screen);
    QVERIFY(screen.windows.isEmpty());
    QList<QStringList> got = drain();
    QCOMPARE(cmdOf(got[0].value(0)), QStringLiteral("clearwindows"));
    QCOMPARE(cmdOf(got[4].value(0)), QStringLiteral("closeaudio"));

    CurrentSourceGuard current;
    SourceInfo none;
    std::memset(&none, 0, sizeof none);
    current.set(none);
    emit screen.signalOpenAllScreen(&screen);
    settleDatabaseWrites();
    QVERIFY(screen.windows.isEmpty());
    QCOMPARE(drain()[0], QStringList{});

    current.set(known("enc-2", 1));
    emit screen.signalOpenAllScreen(&screen);
    settleDatabaseWrites();
    QCOMPARE(screen.windows.size(), 1);
    QCOMPARE(screen.windows[0].first->wallRect, QRect(0, 0, 3840, 2160));
    got = drain();
    QStringList cmds;
    for (const QString &t : got[0])
        cmds << cmdOf(t);
    QCOMPARE(cmds, (QStringList{"clearwindows", "openwindow"}));
}

// Three windows hidden, then shown again by a press on the empty wall: check listing
// three, three openwindow of window type 1 to the decoders and to the mirror.
void TestScreenScenes::hideThenShow()
{
    Screen screen;
    loadWall(screen);
    restoreWithWindows(screen, 3);
    drain();
    mirror();

    emit screen.signalHideAllScreen(&screen);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
    QVERIFY(screen.windows.isEmpty());
    QList<QStringList> got = drain();
    QCOMPARE(got[0].size(), 1);
    QCOMPARE(cmdOf(got[0][0]), QStringLiteral("clearwindows"));
    QCOMPARE(cmdOf(got[4].value(0)), QStringLiteral("closeaudio"));
    QCOMPARE(m_db->mainRows("SELECT COUNT(*) FROM dp_wall_hide_window"), QStringList{"3"});
    mirror();

    emit screen.signalHideAllScreen(&screen);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
    QCOMPARE(screen.windows.size(), 3);
    got = drain();
    QStringList cmds;
    for (const QString &t : got[0])
        cmds << cmdOf(t);
    QCOMPARE(cmds, (QStringList{"clearwindows", "check", "openwindow", "openwindow", "openwindow"}));
    QCOMPARE(QJsonDocument::fromJson(got[0][1].toUtf8()).object().value("ids").toArray().size(), 3);
    for (int i = 2; i < 5; ++i)
        QCOMPARE(QJsonDocument::fromJson(got[0][i].toUtf8()).object().value("wintype").toInt(), 1);
    int mirroredOpens = 0;
    for (const QString &t : mirror())
        mirroredOpens += cmdOf(t) == QLatin1String("openwindow");
    QCOMPARE(mirroredOpens, 3);
    QVERIFY(!screen.windowsHidden);
}

// Hidden before a restart: the new canvas starts empty, and one press shows them again
// (to the decoders too) instead of storing the empty wall over the hidden set; also when
// the set was hidden by a build that stored no hidden flag.
void TestScreenScenes::hiddenBeforeRestart_data()
{
    QTest::addColumn<bool>("withoutFlag");
    QTest::newRow("flag stored") << false;
    QTest::newRow("hidden by a build without the flag") << true;
}

void TestScreenScenes::hiddenBeforeRestart()
{
    QFETCH(bool, withoutFlag);
    {
        Screen screen;
        loadWall(screen);
        restoreWithWindows(screen, 3);
        emit screen.signalHideAllScreen(&screen);
        settleDatabaseWrites();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
        QVERIFY(screen.windows.isEmpty());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (withoutFlag)
        QCOMPARE(m_db->mainExec("DELETE FROM dp_sys_config WHERE name = 'hidden_state'"), 0);
    drain();
    mirror();
    Screen screen;
    rebuildWall(screen);
    QVERIFY(screen.windows.isEmpty());
    QVERIFY(screen.windowsHidden);
    drain();
    emit screen.signalHideAllScreen(&screen);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
    QCOMPARE(screen.windows.size(), 3);
    QCOMPARE(m_db->mainRows("SELECT COUNT(*) FROM dp_wall_hide_window"), QStringList{"3"});
    const QList<QStringList> got = drain();
    QStringList sent;
    for (const QString &text : got[0])
        sent << cmdOf(text);
    QCOMPARE(sent, (QStringList{"clearwindows", "check", "openwindow", "openwindow", "openwindow"}));
    QCOMPARE(m_db->mainRows("SELECT value FROM dp_sys_config WHERE name = 'hidden_state'"), QStringList{"0"});

    // An empty wall never hidden stores an empty set; the next press shows nothing.
    QCOMPARE(m_db->mainExec("DELETE FROM dp_wall_hide_window"), 0);
    Screen other;
    other.setWallInfo(wall2x2(kWallId));
    QCOMPARE(m_db->mainExec("DELETE FROM dp_wall_window"), 0);
    other.restored = 0;
    other.resize(960, 540);
    other.show();
    QTRY_COMPARE(other.restored, 1);
    QVERIFY(!other.windowsHidden);
    emit other.signalHideAllScreen(&other);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!other.busy, kHangGuardMs);
    QVERIFY(other.windowsHidden);
    emit other.signalHideAllScreen(&other);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!other.busy, kHangGuardMs);
    QVERIFY(other.windows.isEmpty());
}

// Hidden, shown again, then emptied: a canvas built anew must not take the emptied wall
// for a hidden one, so its first press brings nothing back and sends no window.
void TestScreenScenes::clearedAfterShowStaysClearedAfterRestart_data()
{
    QTest::addColumn<bool>("byHand");
    QTest::newRow("clear all") << false;
    QTest::newRow("every window closed by hand") << true;
}

void TestScreenScenes::clearedAfterShowStaysClearedAfterRestart()
{
    QFETCH(bool, byHand);
    {
        Screen screen;
        loadWall(screen);
        restoreWithWindows(screen, 2);
        emit screen.signalHideAllScreen(&screen);
        settleDatabaseWrites();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
        QVERIFY(screen.windowsHidden);
        emit screen.signalHideAllScreen(&screen);
        settleDatabaseWrites();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
        QVERIFY(!screen.windowsHidden);
        QCOMPARE(screen.windows.size(), 2);
        if (byHand) {
            while (!screen.windows.isEmpty())
                emit screen.windows.first().first->signalClose();
        } else {
            emit screen.signalCleanAllScreen(&screen);
        }
        QVERIFY(screen.windows.isEmpty());
        QCOMPARE(m_db->mainRows("SELECT COUNT(*) FROM dp_wall_window"), QStringList{"0"});
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drain();
    mirror();

    Screen screen;
    rebuildWall(screen);
    drain();
    emit screen.signalHideAllScreen(&screen);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
    QVERIFY(screen.windows.isEmpty());
    QCOMPARE(m_db->mainRows("SELECT COUNT(*) FROM dp_wall_window"), QStringList{"0"});
    const QList<QStringList> sent = drain();
    for (const QStringList &node : sent) {
        for (const QString &text : node) {
            const QString cmd = cmdOf(text);
            QVERIFY2(cmd != "openwindow" && cmd != "check" && cmd != "openaudio", qPrintable(text));
        }
    }
    for (const QString &text : mirror())
        QVERIFY2(cmdOf(text) != "openwindow", qPrintable(text));
    // The press hid the empty wall; a canvas built anew knows that too.
    QVERIFY(screen.windowsHidden);
    Screen again;
    again.setWallInfo(wall2x2(kWallId));
    QVERIFY(again.windowsHidden);
}

// A hidden wall deleted, and a wall made with its id: the new wall starts shown, so its
// first press hides it (an empty wall: the press stores its empty set).
void TestScreenScenes::deletedHiddenWallComesBackShown()
{
    {
        Screen screen;
        loadWall(screen);
        restoreWithWindows(screen, 2);
        emit screen.signalHideAllScreen(&screen);
        settleDatabaseWrites();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
        QVERIFY(screen.windowsHidden);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(SQLiteDB::WallTable().deleteOne(kWallId), 0);
    drain();
    mirror();

    Screen screen;
    loadWall(screen);
    QVERIFY(!screen.windowsHidden);
    emit screen.signalHideAllScreen(&screen);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
    QVERIFY(screen.windowsHidden);
    QVERIFY(screen.windows.isEmpty());
    QCOMPARE(m_db->mainRows("SELECT value FROM dp_sys_config WHERE name = 'hidden_state'"), QStringList{"1"});
}

void TestScreenScenes::hideIgnoredWhilePolling()
{
    Screen screen;
    loadWall(screen);
    restoreWithWindows(screen, 1);
    drain();
    screen.polling = 1;
    emit screen.signalHideAllScreen(&screen);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
    QCOMPARE(screen.windows.size(), 1);
    QCOMPARE(drain()[0], QStringList{});
}

// Two scenes of three windows and one audio row each, pushed in order, then the message.
void TestScreenScenes::applyPushesEveryScene()
{
    Screen screen;
    loadWall(screen);
    for (int scene : {1, 2}) {
        QCOMPARE(addWallScene(kWallId, scene, scene == 1 ? "a" : "b",
                              {sceneWindow(0, kWallId, scene, QRect(0, 0, 1920, 1080), "enc-1", "", 0),
                               sceneWindow(1, kWallId, scene, QRect(1920, 0, 1920, 1080), "enc-2", "", 1),
                               sceneWindow(2, kWallId, scene, QRect(0, 1080, 1920, 1080), "enc-3", "", 2)}),
                 0);
        QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_wall_scene_audiostate (wall_id, scene_id, ip, win_id, "
                                               "status, volume) VALUES (%1, %2, '%3', 0, 1, 50)")
                                    .arg(kWallId)
                                    .arg(scene)
                                    .arg(addr(21))),
                 0);
    }
    emit screen.signalApplyScene(1, kWallId, 0);
    settleDatabaseWrites();
    // The commands go out paced by a timer; the message comes after the last.
    QTRY_COMPARE(m_prompt.shown, QStringList{QStringLiteral("提示|设置成功")});
    const QList<QStringList> got = drain();
    QStringList wall;
    for (const QString &t : got[0])
        wall << cmdOf(t);
    QCOMPARE(wall, (QStringList{"clearscenes", "syncscene", "syncscenevideo", "syncscenevideo", "syncscenevideo",
                                "syncscene", "syncscenevideo", "syncscenevideo", "syncscenevideo"}));
    QStringList audio;
    for (const QString &t : got[4])
        audio << cmdOf(t);
    QCOMPARE(audio, (QStringList{"clearscenes", "syncscene", "syncsceneaudio", "syncscene", "syncsceneaudio"}));
    QStringList mirrored;
    for (const QString &t : mirror())
        mirrored << cmdOf(t);
    QCOMPARE(mirrored.first(), QStringLiteral("clearscenes"));
    QCOMPARE(mirrored.last(), QStringLiteral("syncscenefinish"));
    QCOMPARE(mirrored.size(), 1 + 2 * (1 + 3 + 1) + 1);
    // The message is posted to the GUI thread; the fence does not turn its event loop.
    QTRY_COMPARE(m_prompt.shown, QStringList{QStringLiteral("提示|设置成功")});
}

// 20 scenes of 16 windows: 340 commands, each followed by 10 ms at the node, go out while
// the GUI keeps answering; a second push meanwhile is refused with the toast.
void TestScreenScenes::applyKeepsTheGuiAnswering()
{
    // The decoder of the first cell is a sink that stamps each arrival as the system took it.
    TimedUdpSink sink;
    QVERIFY(sink.listen(addr(15), 6004));
    Screen screen;
    loadWall(screen, 15);
    constexpr int kScenes = 20;
    constexpr int kWindows = 16;
    for (int scene = 1; scene <= kScenes; ++scene) {
        std::vector<SceneWindowInfo> rows;
        for (int w = 0; w < kWindows; ++w)
            rows.push_back(sceneWindow(w, kWallId, scene, QRect((w % 4) * 960, (w / 4) * 540, 960, 540), "enc-1", "", w));
        QCOMPARE(addWallScene(kWallId, scene, "s", rows), 0);
    }
    // Sleeping between the commands held the GUI for the whole push; paced by a timer,
    // its waits stay near the idle ones. A second push, when the first was held, starts
    // at the next datagram.
    int pushedFrom = 0;
    GuiHoldCheck hold;
    const GuiHoldFigures figures = hold.measure(
        [&](int) {
            emit screen.signalApplyScene(1, kWallId, 0);
            settleDatabaseWrites();
            emit screen.signalApplyScene(1, kWallId, 0);
            settleDatabaseWrites();
            QCOMPARE(g_toasts, QStringList{QStringLiteral("提示|操作过快|1|1000")});
            QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{QStringLiteral("提示|设置成功")}, 120000);
        },
        [&](int attempt) {
            if (attempt > 0) {
                m_now += 60000;
                g_toasts.clear();
                m_prompt.shown.clear();
            }
            pushedFrom = sink.arrivals().size();
        });
    if (QTest::currentTestFailed())
        return;

    // clearscenes, then per scene one syncscene and its 16 windows, each 10 ms apart.
    // What the wall sent the node when it loaded comes before.
    constexpr int kPaced = kScenes * (1 + kWindows);
    const auto firstPushed = [&sink, &pushedFrom] {
        const QList<TimedUdpSink::Arrival> got = sink.arrivals();
        for (int i = pushedFrom; i < got.size(); ++i) {
            if (cmdOf(QString::fromUtf8(got[i].bytes)) == QLatin1String("clearscenes"))
                return i;
        }
        return -1;
    };
    QTRY_VERIFY(firstPushed() >= 0 && sink.arrivals().size() >= firstPushed() + 1 + kPaced);
    const int first = firstPushed();
    const QList<TimedUdpSink::Arrival> got = sink.arrivals().mid(first);
    QCOMPARE(got.size(), 1 + kPaced);
    QStringList names;
    for (const TimedUdpSink::Arrival &a : got)
        names << cmdOf(QString::fromUtf8(a.bytes));
    QCOMPARE(names.count("syncscene"), kScenes);
    QCOMPARE(names.count("syncscenevideo"), kScenes * kWindows);
    QCOMPARE(names.mid(0, 3), (QStringList{"clearscenes", "syncscene", "syncscenevideo"}));
    QCOMPARE(names.last(), QStringLiteral("syncscenevideo"));
    double shortest = 1e9;
    for (int i = first + 2; i < first + got.size(); ++i)
        shortest = qMin(shortest, sink.gapMs(i - 1, i));
    QVERIFY2(shortest >= 10.0, qPrintable(QString::number(shortest)));
    QCOMPARE(cmdOf(mirror().last()), QStringLiteral("syncscenefinish"));

    QVERIFY2(!figures.held(), qPrintable(figures.text()));
}

void TestScreenScenes::stopPlan()
{
    Screen screen;
    loadWall(screen);
    QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_wall_plan (id, wall_id, user_id, name, status) VALUES "
                                           "(1, %1, 0, 'p', 1)")
                                .arg(kWallId)),
             0);
    QStringList ended;
    PollQueries::setPlanEnder([&ended](int type, int id) { ended << QStringLiteral("%1/%2").arg(type).arg(id); });
    emit screen.signalStopPollScenes(1, kWallId);
    QCOMPARE(ended, QStringList{QStringLiteral("1/%1").arg(kWallId)});
    QCOMPARE(m_db->mainRows("SELECT status FROM dp_wall_plan"), QStringList{"0"});
}

// The stack's scene call reaches the canvas of the current page: the decoders, the
// audio node and the management node hear it, and the canvas shows the scene.
void TestScreenScenes::sceneCallEndToEnd()
{
    FakeManagementNode management(addr(9));
    linkTo(management);
    if (QTest::currentTestFailed())
        return;

    MyWallStackedWidget stack;
    auto *screen = new Screen;
    stack.addPage(screen, QStringLiteral("wall"));
    stack.setCurrentWidget(screen);
    // Smaller than the canvas loadWall sets, so that the canvas sees its own size.
    stack.resize(800, 450);
    stack.show();
    loadWall(*screen);
    QCOMPARE(addWallScene(kWallId, 1, "one",
                          {sceneWindow(0, kWallId, 1, QRect(0, 0, 1920, 1080), "enc-1", "", 0),
                           sceneWindow(1, kWallId, 1, QRect(1920, 1080, 1920, 1080), "enc-2", "", 1)}),
             0);
    QCOMPARE(addWallScene(kWallId, 2, "two", {sceneWindow(0, kWallId, 2, QRect(0, 0, 3840, 2160), "enc-3")}), 0);
    management.clearFrames();

    stack.slotOnCallScene(1, kWallId, 1);
    settleDatabaseWrites();
    const QString call = QStringLiteral("{\"cmd\":\"callscene\",\"id\":1,\"type\":1}");
    QCOMPARE(drain(), (QList<QStringList>{{call}, {call}, {call}, {call},
                                          {QStringLiteral("{\"cmd\":\"callscene\",\"id\":1,\"type\":2}")}}));
    // Other frames of the link may come first: wait for the mirrored call itself.
    const auto mirroredCalls = [&management] {
        QList<QJsonObject> calls;
        for (const FakeManagementNode::Frame &f : management.frames()) {
            const QJsonObject o = QJsonDocument::fromJson(f.body).object();
            if (f.command() == 0x6300 && o.value("cmd").toString() == QLatin1String("callscene"))
                calls << o;
        }
        return calls;
    };
    QTRY_COMPARE_WITH_TIMEOUT(mirroredCalls().size(), 1, 10000);
    QCOMPARE(mirroredCalls().first().value("id").toInt(), 1);
    QCOMPARE(mirroredCalls().first().value("wallid").toInt(), kWallId);
    QCOMPARE(screen->windows.size(), 2);
    QCOMPARE(screen->windows[0].first->windowId, 0);
    QCOMPARE(screen->windows[0].first->wallRect, QRect(0, 0, 1920, 1080));
    QCOMPARE(fieldText(screen->windows[0].first->sourceInfo.id), QStringLiteral("enc-1"));
    QCOMPARE(screen->windows[1].first->windowId, 1);
    QCOMPARE(screen->windows[1].first->wallRect, QRect(1920, 1080, 1920, 1080));
    QCOMPARE(fieldText(screen->windows[1].first->sourceInfo.id), QStringLiteral("enc-2"));

    m_now += 300;
    stack.slotOnCallScene(1, kWallId, 2);
    settleDatabaseWrites();
    QCOMPARE(g_toasts, QStringList{QStringLiteral("提示|操作过快|1|1000")});
    QCOMPARE(screen->windows.size(), 2);
    QVERIFY(endAllSyncPeers());
}

// Another PC calls two large scenes in turn, ten calls in one read of the link. The
// calls go through the canvas's guard: the first is rebuilt at once (as far as its rows
// still stand), the nine that come meanwhile are one, rebuilt in slices between which
// the GUI answers once the guard's 500 ms have passed; the last scene called is the one
// shown.
void TestScreenScenes::peerSceneCallsAreCoalesced()
{
    FakeManagementNode management(addr(9));
    linkTo(management);
    if (QTest::currentTestFailed())
        return;

    Screen screen;
    loadWall(screen);
    // Scene 1 and scene 2 each hold 400 windows of their own ids.
    constexpr int kWindows = 400;
    addScenesOfOwnIds(kWindows, 20, QSize(192, 108));
    QSignalSpy rebuilds(&screen, &Screen::signalGetAudioData);
    const QByteArray frames = alternatingSceneCalls(1, kWallId, 10);
    const auto shownIds = [&screen] {
        QSet<int> ids;
        for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows))
            ids.insert(entry.first->windowId / 1000);
        return ids;
    };
    GuiProbe probe;
    probe.start();
    TurnSampler counts([&screen] { return int(screen.windows.size()); });
    QElapsedTimer run;
    run.start();
    // The first call, scene 1, is rebuilt at once, from the rows the database thread read
    // once it was stored; the others come once its first slice is made. Its rows not made
    // yet when the link stores the later calls are gone from the live table, and are not
    // made.
    const QByteArray first = alternatingSceneCalls(1, kWallId, 1);
    management.sendRaw(first);
    QTRY_VERIFY_WITH_TIMEOUT(screen.busy && !screen.windows.isEmpty(), 60000);
    management.sendRaw(frames.mid(first.size()));
    QTRY_COMPARE_WITH_TIMEOUT(rebuilds.count(), 1, 60000);
    const qint64 firstMs = run.elapsed();
    counts.stop();
    QVERIFY(!screen.windows.isEmpty());
    QVERIFY(screen.windows.size() <= kWindows);
    QCOMPARE(shownIds(), QSet<int>{1});
    // The others wait for the guard's 500 ms, then are one rebuild of the last call,
    // which replaces every window; the GUI answers between its slices.
    TurnSampler secondCounts([&screen] { return int(screen.windows.size()); });
    m_now += 500;
    QTRY_COMPARE_WITH_TIMEOUT(rebuilds.count(), 2, 60000);
    secondCounts.stop();
    probe.stop();
    QVERIFY(probe.answered() > 1);
    // Rebuilt in one piece, the event loop never turned between the first new window and
    // the last (the counts seen would be 0 and 400 only). Counted in turns, not in time:
    // on a loaded machine one turn can last longer than all the others together.
    QVERIFY2(secondCounts.between(0, kWindows) >= 5,
             qPrintable(QString::number(secondCounts.between(0, kWindows))));
    QCOMPARE(screen.windows.size(), kWindows);
    QCOMPARE(shownIds(), QSet<int>{2});
    QCOMPARE(fieldText(screen.windows.first().first->sourceInfo.id), QStringLiteral("enc-1"));
    QVERIFY(!screen.busy);
    // No call is left waiting for a third.
    QVERIFY(screen.order()->idle());
    qInfo("first rebuild %lld ms, %d and %d window counts seen, longest GUI wait %lld ms, %d probe calls", firstMs,
          int(counts.seen().size()), int(secondCounts.seen().size()), probe.maxLatencyMs(), probe.answered());
    QVERIFY(endAllSyncPeers());
}

// Another PC's call is rebuilt from rows the database worker reads right after the call's
// write: while another process holds the file, the wall keeps the scene it shows and the
// GUI thread goes on (a read of its own would wait on the file, then find nothing and
// empty the wall); once the file is free, the called scene is shown.
void TestScreenScenes::peerCallRebuildWaitsForItsRowsOffTheGuiThread()
{
    FakeManagementNode management(addr(9));
    linkTo(management);
    if (QTest::currentTestFailed())
        return;
    Screen screen;
    loadWall(screen);
    addScenesOfOwnIds(4, 2, QSize(1920, 1080));
    const auto shownScenes = [&screen] {
        QSet<int> scenes;
        for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows))
            scenes.insert(entry.first->windowId / 1000);
        return scenes;
    };
    QSignalSpy rebuilds(&screen, &Screen::signalGetAudioData);
    const QByteArray calls = alternatingSceneCalls(1, kWallId, 2);
    const QByteArray first = alternatingSceneCalls(1, kWallId, 1);
    management.sendRaw(first);
    QTRY_COMPARE_WITH_TIMEOUT(rebuilds.count(), 1, kHangGuardMs);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
    QCOMPARE(shownScenes(), QSet<int>{1});
    m_now += SceneGuard::kCallPaceMs;

    QVERIFY(callWhileTheFileIsHeld(
        m_db->mainPath(),
        [&] {
            management.sendRaw(calls.mid(first.size()));
            QTRY_VERIFY_WITH_TIMEOUT(screen.order()->waitsForPeerCall(), kHangGuardMs);
        },
        [&] {
            QVERIFY(screen.order()->waitsForPeerCall());
            QCOMPARE(shownScenes(), QSet<int>{1});
            QCOMPARE(int(screen.windows.size()), 4);
            QCOMPARE(rebuilds.count(), 1);
        }));
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(rebuilds.count(), 2, kHangGuardMs);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
    QCOMPARE(shownScenes(), QSet<int>{2});
    QCOMPARE(int(screen.windows.size()), 4);
    QCOMPARE(m_db->mainRows(QStringLiteral("SELECT count(*) FROM dp_wall_window WHERE id >= 2000")),
             QStringList{QStringLiteral("4")});
    QVERIFY(endAllSyncPeers());
}

// This PC's call while another process keeps the file locked: the nodes hear the call at
// once; the wall waits for the scene's rows (busy, its windows as they were), and an
// operator's drop meanwhile is refused with the reason and sends nothing, so the nodes do
// not show a window the wall and the file would not hold. Once the file is free the scene
// is shown, stored, and the next call is taken.
void TestScreenScenes::sceneCallWaitsForAHeldFile()
{
    Screen screen;
    loadWall(screen);
    addScenesOfOwnIds(4, 2, QSize(1920, 1080));
    screen.capacityCheck = false;
    CurrentSourceGuard current;
    current.set(known("enc-2", 1));
    drain();
    mirror();
    QVERIFY(callWhileTheFileIsHeld(
        m_db->mainPath(), [&screen] { emit screen.signalCallScene(1, kWallId, 1); },
        [&] {
            QVERIFY(screen.busy);
            QVERIFY(screen.windows.isEmpty());
            const QPoint cursor = screen.mapToGlobal(toCanvasCenter(screen, QRect(0, 0, 1920, 1080)));
            WallCursor::setReader([cursor] { return cursor; });
            screen.onDragSignalDrop(QRect(0, 0, 48, 27), nullptr, 0);
            WallCursor::setReader({});
            QVERIFY(screen.windows.isEmpty());
            QTRY_COMPARE(m_prompt.shown, QStringList{QStringLiteral("提示|正在调用场景，请稍后再操作")});
        }));
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
    QCOMPARE(int(screen.windows.size()), 4);
    QVERIFY(windowWithId(screen, 1000));
    settleDatabaseWrites();
    QCOMPARE(m_db->mainRows(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM dp_wall_window ORDER BY id)")),
             QStringList{QStringLiteral("1000,1001,1002,1003")});
    QStringList heard;
    for (const QStringList &node : drain())
        for (const QString &text : node)
            heard << cmdOf(text);
    heard.removeDuplicates();
    QCOMPARE(heard, QStringList{QStringLiteral("callscene")});
    m_now += 500;
    emit screen.signalCallScene(1, kWallId, 2);
    QVERIFY(screen.busy);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
    QVERIFY(windowWithId(screen, 2000));
}

// A plan's step that comes while the last step's rows are still on their way (another
// process holds the file) waits for them and is called in its turn, not refused: the
// nodes hear the plan's scenes in its order however late the machine runs. One whose plan
// ended while it waited is dropped.
void TestScreenScenes::planStepWaitsForACallUnderWay_data()
{
    QTest::addColumn<bool>("planEnds");
    QTest::newRow("plan still running") << false;
    QTest::newRow("plan ended meanwhile") << true;
}

void TestScreenScenes::planStepWaitsForACallUnderWay()
{
    QFETCH(bool, planEnds);
    Screen screen;
    loadWall(screen);
    addScenesOfOwnIds(2, 2, QSize(1920, 1080));
    screen.capacityCheck = false;
    bool running = true;
    PollQueries::setPlanRunning([&running](int type, int id) { return running && type == 1 && id == kWallId; });
    drain();
    mirror();
    QVERIFY(callWhileTheFileIsHeld(
        m_db->mainPath(), [] { emit PollEvents::instance()->wallPlanStep(1, kWallId, 1); },
        [&] {
            QVERIFY(screen.busy);
            // The plan's next step, a dwell later.
            m_now += 1000;
            emit PollEvents::instance()->wallPlanStep(1, kWallId, 2);
            running = !planEnds;
        }));
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy && screen.order()->idle(), kHangGuardMs);
    settleDatabaseWrites();
    QVERIFY2(g_toasts.isEmpty(), qPrintable(g_toasts.join('\n')));
    QList<int> called;
    for (const QString &text : drain().value(0)) {
        const QJsonObject obj = QJsonDocument::fromJson(text.toUtf8()).object();
        if (obj.value("cmd").toString() == QLatin1String("callscene") && obj.value("type").toInt() == 1)
            called << obj.value("id").toInt();
    }
    QCOMPARE(called, planEnds ? QList<int>{1} : QList<int>({1, 2}));
    QVERIFY(windowWithId(screen, planEnds ? 1000 : 2000));
}

// The slices of a large scene take the rows the database thread read while no one wrote
// the windows since: another process holding the file from the first slice on does not
// hold them up (a row read of the GUI thread's own would wait on the file and find
// nothing), and the whole scene is made.
void TestScreenScenes::slicedRebuildReadsNoRowWhileNoOneWrote()
{
    constexpr int kWindows = 400;
    Screen screen;
    loadWall(screen);
    addGridScene(1, kWindows);
    emit screen.signalCallScene(1, kWallId, 1);
    settleDatabaseWrites();
    const auto *slices = screen.findChild<PacedCommands *>(kRebuildSlicesName);
    QVERIFY(slices && slices->isRunning());
    {
        LockHolder holder(m_db->mainPath());
        QVERIFY(holder.waitLocked());
        QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
        QCOMPARE(int(screen.windows.size()), kWindows);
    }
    QVERIFY(windowWithId(screen, kWindows - 1));
}

// A scene of 400 new windows is made in slices. Between two slices: clearing the wall
// drops the rest and the call ends there; a peer's close or move of a window not made
// yet waits for the rebuild and is what the wall shows at the end; a drop where a window
// not made yet will be brings the rebuild to its end first and lands on that window of
// the scene.
void TestScreenScenes::slicedRebuildInterrupted_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("clear the wall") << "clear";
    QTest::newRow("peer closes a queued window") << "peer close";
    QTest::newRow("peer moves a queued window") << "peer move";
    QTest::newRow("drop on a queued window's cell") << "drop";
}

void TestScreenScenes::slicedRebuildInterrupted()
{
    QFETCH(QString, what);
    constexpr int kWindows = 400;
    constexpr int kLast = kWindows - 1;
    Screen screen;
    loadWall(screen);
    addGridScene(1, kWindows);
    if (QTest::currentTestFailed())
        return;
    const auto liveRows = [this] {
        return m_db->mainRows(QStringLiteral("SELECT count(*) FROM dp_wall_window WHERE wall_id = %1").arg(kWallId));
    };
    emit screen.signalCallScene(1, kWallId, 1);
    settleDatabaseWrites();
    QVERIFY(screen.busy);
    QVERIFY(!screen.windows.isEmpty());
    QVERIFY(screen.windows.size() < kWindows);
    QVERIFY(!windowWithId(screen, kLast));
    const auto *slices = screen.findChild<PacedCommands *>(kRebuildSlicesName);
    QVERIFY(slices && slices->isRunning());

    if (what == QLatin1String("clear")) {
        emit screen.signalCleanScreen(&screen);
        QVERIFY(screen.windows.isEmpty());
        QVERIFY(!screen.busy);
        QVERIFY(!slices->isRunning());
        QCOMPARE(liveRows(), QStringList{"0"});
        return;
    }
    if (what == QLatin1String("drop")) {
        // What the wall's decode capacity allows is not this row's question.
        screen.capacityCheck = false;
        CurrentSourceGuard current;
        current.set(known("enc-2", 1));
        // The cursor on the middle of the last window of the scene, on the canvas.
        const QRect last(3648, 2052, 192, 108);
        const QPoint cursor = screen.mapToGlobal(toCanvasCenter(screen, last));
        WallCursor::setReader([cursor] { return cursor; });
        mirror();
        screen.onDragSignalDrop(QRect(0, 0, 48, 27), nullptr, 0);
        WallCursor::setReader({});
        // The rebuild was brought to its end first: the drop landed on that window.
        QVERIFY(!screen.busy);
        QVERIFY(m_prompt.shown.isEmpty());
        QCOMPARE(screen.windows.size(), kWindows);
        for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows))
            QCOMPARE(fieldText(entry.first->sourceInfo.id),
                     entry.first->windowId == kLast ? QStringLiteral("enc-2") : QStringLiteral("enc-1"));
        QCOMPARE(liveRows(), QStringList{QString::number(kWindows)});
        QCOMPARE(m_db->mainRows(QStringLiteral("SELECT source_id FROM dp_wall_window WHERE wall_id = %1 AND id = %2")
                                    .arg(kWallId)
                                    .arg(kLast)),
                 QStringList{QStringLiteral("enc-2")});
        QStringList opened;
        for (const QString &text : mirror()) {
            const QJsonObject command = QJsonDocument::fromJson(text.toUtf8()).object();
            if (command.value("cmd").toString() == QLatin1String("openwindow"))
                opened << QStringLiteral("%1 %2")
                              .arg(command.value("id").toInt())
                              .arg(rectText(QRect(command.value("x").toInt(), command.value("y").toInt(),
                                                  command.value("width").toInt(), command.value("height").toInt())));
        }
        QCOMPARE(opened, QStringList{QStringLiteral("%1 %2").arg(kLast).arg(rectText(last))});
        return;
    }
    const bool close = what == QLatin1String("peer close");
    QJsonObject command{{"cmd", close ? "closewindow" : "changewindow"}, {"id", kLast}, {"wallid", kWallId},
                        {"walltype", 1}};
    if (!close) {
        command.insert("x", 0);
        command.insert("y", 1080);
        command.insert("width", 960);
        command.insert("height", 540);
    }
    commandFromPeer(addr(9), command);
    // The change is heard of once stored, here while the rebuild still has slices to make.
    settleDatabaseWrites();
    QVERIFY(slices->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, 60000);
    if (close) {
        QCOMPARE(screen.windows.size(), kLast);
        QVERIFY(!windowWithId(screen, kLast));
        QCOMPARE(liveRows(), QStringList{QString::number(kLast)});
    } else {
        QCOMPARE(screen.windows.size(), kWindows);
        UnitWindow *moved = windowWithId(screen, kLast);
        QVERIFY(moved);
        QCOMPARE(moved->wallRect, QRect(0, 1080, 960, 540));
        QCOMPARE(moved->geometry(), QRect(0, 270, 240, 135));
    }
}

// A scene of 400 windows is made in slices; window 399, on the wall before the call,
// already stands at its place in the scene (the bottom right corner), the first slice's
// windows along the top. An edit before the last slice is checked against every window
// of the scene, the rebuild brought to its end first: a window moved onto a queued
// window's place, one resized over queued windows and window 399 zoomed over the queued
// windows of its quarter are refused, nothing is sent, and the windows, their rows and
// the nodes agree.
void TestScreenScenes::editDuringSlicedRebuild_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("move onto a queued window") << "move" << QStringLiteral("提示|无法叠加！");
    // A resize that keeps the top left corner snaps back without a message.
    QTest::newRow("resize over queued windows") << "resize" << QString();
    QTest::newRow("zoom over queued windows")
        << "zoom" << QStringLiteral("提示|窗口无法叠加，请先关闭其他窗口再进行双击放大!");
}

void TestScreenScenes::editDuringSlicedRebuild()
{
    QFETCH(QString, what);
    QFETCH(QString, refusal);
    constexpr int kWindows = 400;
    Screen screen;
    loadWall(screen);
    addGridScene(1, kWindows);
    const WindowInfo before = liveRow(kWindows - 1, QRect(0, 1080, 1920, 1080), "enc-2", 0);
    QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&before), 0);
    screen.restored = 0;
    screen.restoreWindows();
    QTRY_COMPARE_WITH_TIMEOUT(screen.restored, 1, kHangGuardMs);
    if (QTest::currentTestFailed())
        return;
    drain();
    mirror();
    // From the call to the edit the event loop does not turn: the call is still running.
    emit screen.signalCallScene(1, kWallId, 1);
    settleDatabaseWrites();
    QVERIFY(screen.busy);
    const auto *slices = screen.findChild<PacedCommands *>(kRebuildSlicesName);
    QVERIFY(slices && slices->isRunning());
    UnitWindow *corner = windowWithId(screen, kWindows - 1);
    UnitWindow *topLeft = windowWithId(screen, 0);
    UnitWindow *topRight = windowWithId(screen, 15);
    QVERIFY(corner && topLeft && topRight);
    QVERIFY(!windowWithId(screen, 16));
    QCOMPARE(corner->wallRect, QRect(3648, 2052, 192, 108));

    UnitWindow *edited = nullptr;
    if (what == QLatin1String("move")) {
        // Onto the place of window 398, not made yet.
        edited = topLeft;
        edited->setGeometry(screen.toCanvasRect(QRect(3456, 2052, 192, 108)));
        emit edited->windowRectChange(0);
    } else if (what == QLatin1String("resize")) {
        // Three windows wide: over windows 16 and 17, not made yet.
        edited = topRight;
        edited->setGeometry(screen.toCanvasRect(QRect(2880, 0, 576, 108)));
        emit edited->windowRectChange(1);
    } else {
        // Its quarter holds 99 windows not made yet.
        edited = corner;
        emit edited->signalDoubleClicked();
    }
    const QRect kept = QRect((edited->windowId % 20) * 192, (edited->windowId / 20) * 108, 192, 108);

    // The call ended with the edit.
    const bool endedWithTheEdit = !screen.busy;
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, 60000);
    QCOMPARE(screen.windows.size(), kWindows);
    if (refusal.isEmpty())
        QVERIFY(m_prompt.shown.isEmpty());
    else
        QTRY_COMPARE(m_prompt.shown, QStringList{refusal});
    QCOMPARE(edited->wallRect, kept);
    QCOMPARE(edited->geometry(), screen.toCanvasRect(kept));
    std::vector<WindowInfo> rows;
    SQLiteDB::WallWindowTable().Get_Windows(kWallId, 0, rows);
    QCOMPARE(int(rows.size()), kWindows);
    for (const WindowInfo &row : rows) {
        const UnitWindow *window = windowWithId(screen, row.id);
        QVERIFY(window);
        QCOMPARE(window->wallRect, QRect(row.left, row.top, row.width, row.height));
    }
    for (int i = 0; i < screen.windows.size(); ++i)
        for (int j = i + 1; j < screen.windows.size(); ++j)
            QVERIFY(!screen.windows[i].first->wallRect.intersects(screen.windows[j].first->wallRect));
    for (const QStringList &sent : drain())
        for (const QString &text : sent)
            QVERIFY2(cmdOf(text) != QLatin1String("changewindow"), qPrintable(text));
    for (const QString &text : mirror())
        QVERIFY2(cmdOf(text) != QLatin1String("changewindow"), qPrintable(text));
    QVERIFY(endedWithTheEdit);
}

// Another PC calls a scene while the wall's own call is not 500 ms old: the link queues
// the call's write, the rows are read right after it, and the canvas's rebuild waits for
// its pace. Every operator edit road brings a call whose rows are in to the scene first and
// is checked against it; while the rows are still on their way (another process holds the
// file) an edit on the canvas is refused with the reason and a page command waits for the
// scene. Each row runs the same edit while the call waits for its pace, while its rows are
// on their way, as its control after it was applied, and while this PC's own call is on
// its way. Either way the wall ends as after: its windows, their stored rows and what the
// decoders hold (the scene the peer called, then the commands this PC sent) agree, and no
// two windows overlap.
void TestScreenScenes::editWhileAPeerCallWaits_data()
{
    const QString before = windowZeroAlone();
    const QString scene = sceneOfThree();
    const QString raised = QStringLiteral("1 TR enc-1; 2 TL enc-1; 0 BL enc-1");
    // With the rows both canvases share.
    addPeerCallEdits({
        {"band over a window of the scene", "band", before, scene, scene, "", "提示|禁止叠加"},
        {"open-all", "open all", before, scene, QStringLiteral("0 ALL enc-2"), "clearwindows, openwindow 0", ""},
        {"move onto a window of the scene", "move", before, scene, scene, "", "提示|无法叠加！"},
        // Gone with the scene: the drag is not judged, nothing is refused or sent.
        {"move a window the scene leaves out", "move gone", QStringLiteral("0 BL enc-3; 3 BR enc-3"),
         QStringLiteral("0 BL enc-1; 1 TR enc-1"), QStringLiteral("0 BL enc-1; 1 TR enc-1"), "", ""},
        {"zoom over windows of the scene", "zoom", before, scene, scene, "",
         "提示|窗口无法叠加，请先关闭其他窗口再进行双击放大!"},
        {"select raises among the scene", "select", before, scene, raised, "top 0", ""},
        {"raise among the scene", "raise", before, scene, raised, "top 0", ""},
        // The scene keeps the windows and changes their order: window 0 goes to the top of
        // the scene's order, not of the one before.
        {"to the top of the scene's order", "to top", QStringLiteral("0 BL enc-1; 1 TR enc-1; 2 TL enc-1"),
         QStringLiteral("0 BL enc-1; 2 TL enc-1; 1 TR enc-1"), QStringLiteral("2 TL enc-1; 1 TR enc-1; 0 BL enc-1"),
         "top 0", ""},
    });
}

void TestScreenScenes::editWhileAPeerCallWaits()
{
    const auto [edit, before, scene, after, sent, refusal, sceneAudio, audio, stage] = fetchPeerCallEdit();
    constexpr int kScene = 2;
    Screen screen;
    loadWall(screen);
    // Which windows may share a place is not these rows' question, nor is the decoders'
    // capacity; the stacking order is (to the top is offered only where windows overlap).
    screen.capacityCheck = false;
    if (edit == QLatin1String("to top"))
        screen.overlapAllowed = true;
    int level = 0;
    for (const PlacedWindow &w : placedWindows(before, kWall)) {
        const WindowInfo row = liveRow(w.id, w.rect, w.source.toLatin1().constData(), level++);
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
    }
    screen.restored = 0;
    screen.restoreWindows();
    QTRY_COMPARE_WITH_TIMEOUT(screen.restored, 1, kHangGuardMs);
    QCOMPARE(addWallScene(kWallId, kScene, "peer"), 0);
    const QVector<PlacedWindow> sceneWindows = placedWindows(scene, kWall);
    level = 0;
    for (const PlacedWindow &w : sceneWindows) {
        const SceneWindowInfo row =
            sceneWindow(w.id, kWallId, kScene, w.rect, w.source.toLatin1().constData(), "", level++);
        QCOMPARE(SQLiteDB::WallSceneWindowTable().insertSceneWindow(&row), 0);
    }
    // The scene's audio belongs to a window (window 0 when off): the call selects it.
    const QStringList heard = sceneAudioOf(sceneAudio);
    QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_wall_scene_audiostate (wall_id, scene_id, win_id, status, "
                                           "source_id, source_url) VALUES (%1, %2, %3, %4, 'enc-1', "
                                           "'rtsp://10.0.0.7/enc-1/main')")
                                .arg(kWallId)
                                .arg(kScene)
                                .arg(heard.value(1).toInt())
                                .arg(heard.value(0).toInt())),
             0);
    if (QTest::currentTestFailed())
        return;
    UnitWindow *zero = windowWithId(screen, 0);
    QVERIFY(zero);
    const int editedId = edit == QLatin1String("switch")                                        ? 1
                         : edit == QLatin1String("close") || edit == QLatin1String("move gone") ? 3
                                                                                                : 0;
    // The window is taken before the call: the call may move it or let it go.
    const QPointer<UnitWindow> edited = windowWithId(screen, editedId);
    QVERIFY(edited);

    // This PC called a scene a moment ago: the peer's call waits for its pace. Where it is
    // still with the worker, nothing turns the event loop until the edit: its report
    // cannot run before. Where the call is this PC's own, the last one is long enough ago.
    const bool own = stage == PeerCallStage::OwnQueued;
    const bool onItsWay = stage == PeerCallStage::Queued || own;
    screen.lastSceneCallMs = own ? m_now - SceneGuard::kCallPaceMs : m_now;
    // The call's rows are kept on their way by another process holding the file.
    std::unique_ptr<LockHolder> holder;
    if (onItsWay) {
        drain();
        mirror();
        holder = std::make_unique<LockHolder>(m_db->mainPath());
        QVERIFY(holder->waitLocked());
    }
    if (own) {
        emit screen.signalCallScene(1, kWallId, kScene);
        QVERIFY(screen.busy);
    } else {
        commandFromPeer(addr(9),
                        QJsonObject{{"cmd", "callscene"}, {"id", kScene}, {"wallid", kWallId}, {"walltype", 1}});
        if (!onItsWay)
            settleDatabaseWrites();
    }
    const auto callDone = [&screen] { return !screen.busy && screen.order()->idle(); };
    QVERIFY(!screen.order()->idle());
    QCOMPARE(screen.order()->waitsForPeerCall(), !own);
    const auto shown = [&screen] {
        QStringList out;
        for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows))
            out << placedText(entry.first->windowId, entry.first->wallRect, fieldText(entry.first->sourceInfo.id),
                              kWall);
        return out.join(QLatin1String("; "));
    };
    QCOMPARE(shown(), before);
    if (stage == PeerCallStage::Applied) {
        m_now += SceneGuard::kCallPaceMs;
        QTRY_VERIFY_WITH_TIMEOUT(callDone(), 30000);
    }
    if (stage != PeerCallStage::Queued && !own) {
        drain();
        mirror();
    }

    CurrentSourceGuard current;
    current.set(known("enc-2", 1));
    // The middle of the top left cell, on the canvas and on the desktop.
    const QPoint topLeft = toCanvasCenter(screen, placeRect(QStringLiteral("TL"), kWall));
    const QPoint global = screen.mapToGlobal(topLeft);
    if (edit == QLatin1String("band")) {
        // From the free bottom right cell up into the top right one.
        const QPoint from = toCanvasCenter(screen, placeRect(QStringLiteral("BR"), kWall)) + QPoint(-150, 60);
        const QPoint to = toCanvasCenter(screen, placeRect(QStringLiteral("TR"), kWall)) + QPoint(150, -60);
        drawBand(&screen, from, to);
    } else if (edit == QLatin1String("tree drop")) {
        WallCursor::setReader([global] { return global; });
        treeDrop(&screen, topLeft, QStringLiteral("enc-2"));
        WallCursor::setReader({});
    } else if (edit == QLatin1String("strip drop")) {
        WallCursor::setReader([global] { return global; });
        screen.onDragSignalDrop(QRect(0, 0, 48, 27), nullptr, 0);
        WallCursor::setReader({});
    } else if (edit == QLatin1String("open all")) {
        emit screen.signalOpenAllScreen(&screen);
    } else if (edit == QLatin1String("move")) {
        zero->setGeometry(screen.toCanvasRect(placeRect(QStringLiteral("TL"), kWall)));
        emit zero->windowRectChange(0);
    } else if (edit == QLatin1String("move gone")) {
        // Onto the scene's window 1. After the call the window is no longer on the wall.
        if (edited) {
            edited->setGeometry(screen.toCanvasRect(placeRect(QStringLiteral("TR"), kWall)));
            emit edited->windowRectChange(0);
        }
    } else if (edit == QLatin1String("zoom")) {
        emit zero->signalDoubleClicked();
    } else if (edit == QLatin1String("select")) {
        emit zero->signalWindowSelect();
    } else if (edit == QLatin1String("raise")) {
        emit zero->signalLayerChange(true);
    } else if (edit == QLatin1String("to top")) {
        // Window 0 is the one selected.
        for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows))
            entry.first->setSelected(entry.first == edited, false);
        screen.onToTop(&screen, 1);
    } else if (edit == QLatin1String("close")) {
        // After the call the window is no longer on the wall; its widget may still be.
        if (edited)
            emit edited->signalClose();
    } else if (edit == QLatin1String("switch")) {
        emit edited->signalSwitchSource(QStringLiteral("enc-2"));
    } else if (edit == QLatin1String("audio switch")) {
        // Window 0 is the one selected.
        for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows))
            entry.first->setSelected(entry.first == edited, false);
        emit screen.signalAudioChange(1, kWallId, 0, 1);
    } else if (edit == QLatin1String("audio button")) {
        emit edited->signalAudioClicked(true);
    } else if (edit == QLatin1String("open audio")) {
        emit screen.signalOpenAudio(1, kWallId);
    }
    // The edit brought the call in where its rows were in: nothing of it is left to come.
    const bool broughtIn = callDone();
    holder.reset();
    m_now += SceneGuard::kCallPaceMs;
    QTRY_VERIFY_WITH_TIMEOUT(callDone(), 30000);
    // Waiting for what the nodes received turns the event loop: a refusal shows meanwhile.
    QStringList received = drain().first();
    // The decoders call the scene themselves: this PC's own call tells them so once.
    const int sceneCalls = int(received.size());
    received.erase(std::remove_if(received.begin(), received.end(),
                                  [](const QString &text) {
                                      return QJsonDocument::fromJson(text.toUtf8()).object().value("cmd") ==
                                             QLatin1String("callscene");
                                  }),
                   received.end());
    QCOMPARE(sceneCalls - int(received.size()), own ? 1 : 0);

    if (refusal.isEmpty())
        QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.shown.join(QLatin1String("; "))));
    else
        QTRY_COMPARE(m_prompt.shown, QStringList{refusal});
    QCOMPARE(shown(), after);
    for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows))
        QCOMPARE(entry.first->geometry(), screen.toCanvasRect(entry.first->wallRect));
    // The stored rows, in level order.
    std::vector<WindowInfo> rows;
    SQLiteDB::WallWindowTable().Get_Windows(kWallId, 0, rows);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const WindowInfo &a, const WindowInfo &b) { return a.level < b.level; });
    QStringList stored;
    for (const WindowInfo &row : rows)
        stored << placedText(row.id, QRect(row.left, row.top, row.width, row.height), fieldText(row.source_id),
                             kWall);
    QCOMPARE(stored.join(QLatin1String("; ")), after);
    for (int i = 1; i < screen.windows.size(); ++i)
        QVERIFY(screen.windows[i - 1].second < screen.windows[i].second);

    // What a decoder holds: the scene the peer called, then what this PC sent it.
    QVector<PlacedWindow> held = sceneWindows;
    QStringList commands;
    for (const QString &text : received)
        commands << applyWindowCommand(&held, QJsonDocument::fromJson(text.toUtf8()).object());
    QCOMPARE(commands.join(QLatin1String(", ")), sent);
    QCOMPARE(placedList(held, kWall), after);
    for (int i = 0; i < screen.windows.size(); ++i)
        for (int j = i + 1; j < screen.windows.size(); ++j)
            QVERIFY(!screen.windows[i].first->wallRect.intersects(screen.windows[j].first->wallRect));
    if (!audio.isEmpty()) {
        QStringList marked;
        for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows))
            if (entry.first->audioOn)
                marked << QString::number(entry.first->windowId);
        QCOMPARE(QStringLiteral("%1 %2 [%3]")
                     .arg(screen.audioState.status)
                     .arg(screen.audioState.win_id)
                     .arg(marked.join(QLatin1Char(' '))),
                 audio);
        AudioStateInfo row;
        std::memset(&row, 0, sizeof row);
        QCOMPARE(SQLiteDB::WallAudioStateTable().getOne(kWallId, row), 0);
        QCOMPARE(QStringLiteral("%1 %2").arg(row.status).arg(row.win_id), audio.section(QLatin1Char(' '), 0, 1));
    }
    QCOMPARE(broughtIn, !onItsWay);
}

// A hook reached while the wall makes its windows from its rows (a receiver of the audio
// report that lays the canvas out again) asks for nothing: every window is made once.
void TestScreenScenes::layoutIsNotEnteredTwice()
{
    int hooks = 0;
    Screen screen;
    loadWall(screen);
    connect(&screen, &Screen::signalGetAudioData, &screen, [&screen, &hooks] {
        if (hooks++ == 0)
            screen.restoreWindows();
    });
    LogCapture log;
    restoreWithWindows(screen, 3);
    QCOMPARE(screen.windows.size(), 3);
    QCOMPARE(screen.restored, 1);
    QCOMPARE(hooks, 1);
    settleDatabaseWrites();
    QCoreApplication::processEvents();
    QCOMPARE(screen.windows.size(), 3);
    QCOMPARE(log.count(QStringLiteral("read for its first layout")), 0);
}

// A scene holding more windows than the wall may show (a peer's scene): the rebuild
// stops at the limit, the rows beyond stay stored, one line says so. A scene within the
// limit is made whole, without that line.
void TestScreenScenes::sceneBeyondTheWindowLimit_data()
{
    QTest::addColumn<int>("beyond");
    QTest::newRow("limit + 100") << 100;
    QTest::newRow("below the limit") << -1;
}

void TestScreenScenes::sceneBeyondTheWindowLimit()
{
    QFETCH(int, beyond);
    Screen screen;
    loadWall(screen);
    // A lower limit than the wall's own keeps the scene small; the rule is the same.
    screen.maxWindows = 40;
    const int rows = screen.maxWindows + beyond;
    addGridScene(1, rows);
    if (QTest::currentTestFailed())
        return;
    LogCapture log;
    emit screen.signalCallScene(1, kWallId, 1);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, 60000);
    QCOMPARE(screen.windows.size(), qMin(rows, screen.maxWindows));
    QCOMPARE(log.count(QStringLiteral("beyond the window limit")), beyond > 0 ? 1 : 0);
    if (beyond > 0)
        QVERIFY(log.contains(QStringLiteral("stay stored, not shown: %1").arg(beyond)));
    QCOMPARE(m_db->mainRows(QStringLiteral("SELECT count(*) FROM dp_wall_window WHERE wall_id = %1").arg(kWallId)),
             QStringList{QString::number(rows)});
}

// Open-all on a wall never shown stores the row and sends the commands only; its first
// show makes the one window 0: one preview, its load booked once, and closing it leaves
// no window behind.
void TestScreenScenes::openAllBeforeFirstShow()
{
    int previewStarts = 0;
    UnitWindow::setPreviewRegistry({[&previewStarts](StreamView *, QString, QString, int, QString, int, bool) {
                                        ++previewStarts;
                                    },
                                    [](StreamView *, QString, QString, int, int, bool) {}});
    Screen screen;
    loadWall(screen, 11, false);
    QCOMPARE(screen.restored, 0);
    {
        CurrentSourceGuard current;
        current.set(known("enc-2", 1));
        emit screen.signalOpenAllScreen(&screen);
        settleDatabaseWrites();
    }
    QVERIFY(screen.windows.isEmpty());
    QVERIFY(screen.findChildren<UnitWindow *>().isEmpty());
    const QList<QStringList> got = drain();
    QStringList sent;
    for (const QString &t : got[0])
        sent << cmdOf(t);
    QCOMPARE(sent, (QStringList{"clearwindows", "openwindow"}));
    const auto liveRows = [this] {
        return m_db->mainRows(QStringLiteral("SELECT id FROM dp_wall_window WHERE wall_id = %1").arg(kWallId));
    };
    QCOMPARE(liveRows(), QStringList{"0"});

    screen.show();
    QTRY_COMPARE(screen.restored, 1);
    QCOMPARE(screen.windows.size(), 1);
    UnitWindow *only = screen.windows[0].first;
    QCOMPARE(only->windowId, 0);
    QCOMPARE(only->wallRect, QRect(0, 0, 3840, 2160));
    QCOMPARE(screen.findChildren<UnitWindow *>().size(), 1);
    QCOMPARE(previewStarts, 1);
    const qint64 load = WallCanvasModel::windowLoad(only->sourceInfo);
    QVERIFY(load > 0);
    QCOMPARE(screen.cellLoads.size(), 4);
    for (qint64 cellLoad : qAsConst(screen.cellLoads))
        QCOMPARE(cellLoad, load);

    emit only->signalClose();
    QVERIFY(screen.windows.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(screen.findChildren<UnitWindow *>().isEmpty());
    QVERIFY(liveRows().isEmpty());
    for (qint64 cellLoad : qAsConst(screen.cellLoads))
        QCOMPARE(cellLoad, 0);
}

VELSTRO_ISOLATED_TEST_MAIN(TestScreenScenes, QApplication)
#include "tst_screenscenes.moc"

// Before the poller's first step it answers an empty record: a window that now shows the
// polling source shows its first step and the decoders hear that step, or, without
// steps, the group and nothing but the call; never an openwindow with empty addresses.
void TestScreenScenes::rebuildPollingSourceBeforeItsFirstStep_data()
{
    QTest::addColumn<bool>("withSteps");
    QTest::newRow("no steps: the group") << false;
    QTest::newRow("two steps: the first") << true;
}

void TestScreenScenes::rebuildPollingSourceBeforeItsFirstStep()
{
    QFETCH(bool, withSteps);
    *DevsMantain::instance()->sources() = {known("enc-1", 1), known("enc-2", 1), known("poll", 92)};
    if (withSteps)
        QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_source (id, name, type, media_url) VALUES "
                                               "('enc-2', 'enc-2', 1, 'rtsp://10.0.0.7/enc-2/main'), "
                                               "('enc-3', 'enc-3', 1, 'rtsp://10.0.0.7/enc-3/main');"
                                               "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) "
                                               "VALUES ('poll', 'enc-2', 10, 1), ('poll', 'enc-3', 10, 2)")),
                 0);
    PollQueries::setCurrentSource([](const QString &, SourceInfo *out) {
        std::memset(out, 0, sizeof *out);
        return 1;
    });
    auto noPoller = qScopeGuard([] { PollQueries::setCurrentSource({}); });
    Screen screen;
    loadWall(screen);
    restoreWithWindows(screen, 1);
    drain();
    mirror();
    QCOMPARE(addWallScene(kWallId, 3, "three", {sceneWindow(0, kWallId, 3, QRect(0, 0, 1920, 1080), "poll", "", 0)}),
             0);
    emit screen.signalCallScene(1, kWallId, 3);
    settleDatabaseWrites();
    const QList<QStringList> got = drain();
    QStringList sent;
    for (const QString &t : got[0])
        sent << cmdOf(t);
    UnitWindow *window = windowWithId(screen, 0);
    QVERIFY(window);
    QCOMPARE(fieldText(window->sourceInfo.id), QStringLiteral("poll"));
    if (!withSteps) {
        QCOMPARE(sent, QStringList{"callscene"});
        QCOMPARE(fieldText(window->previewSource.id), QStringLiteral("poll"));
        return;
    }
    QCOMPARE(sent, (QStringList{"callscene", "openwindow"}));
    const QJsonObject open = QJsonDocument::fromJson(got[0][1].toUtf8()).object();
    QCOMPARE(open.value("source_id").toString(), QStringLiteral("enc-2"));
    QCOMPARE(open.value("url").toString(), QStringLiteral("rtsp://10.0.0.7/enc-2/main"));
    QCOMPARE(fieldText(window->previewSource.id), QStringLiteral("enc-2"));
}

// A clear, a hide or an edit made while a scene call or another PC's change is still on
// its way (another process holds the file, or the call waits for its pace) comes after it,
// as the nodes take it: once everything is stored, the windows on the wall, their stored
// rows, what the decoders hold (the scene they called, the other PC's commands as it sent
// them, then this PC's) and a wall built anew from the file, as after a restart, agree.
void TestScreenScenes::oneOrderForEveryEdit_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("after");
    const QString scene = sceneOfThree();
    QTest::newRow("clear while this PC's call is on its way") << "clear own call" << QString();
    QTest::newRow("clear while this PC's call is behind 1,000 changes of another PC")
        << "clear own call behind peers" << QString();
    QTest::newRow("clear while another PC's call waits only for its pace") << "clear paced peer call" << QString();
    QTest::newRow("clear while another PC's openwindow is on its way") << "clear peer open" << QString();
    QTest::newRow("hide while another PC's openwindow is on its way, then show")
        << "hide peer open" << QStringLiteral("0 BL enc-3; 5 TR enc-2");
    QTest::newRow("move after another PC's move on its way, the file let go 100 ms later")
        << "move after peer move" << QStringLiteral("0 TL enc-3");
    QTest::newRow("drop while this PC's call is on its way") << "drop during own call" << scene;
}

void TestScreenScenes::oneOrderForEveryEdit()
{
    QFETCH(QString, what);
    QFETCH(QString, after);
    constexpr int kScene = 2;
    Screen screen;
    loadWall(screen);
    screen.capacityCheck = false;
    const QString before = windowZeroAlone();
    int level = 0;
    for (const PlacedWindow &w : placedWindows(before, kWall)) {
        const WindowInfo row = liveRow(w.id, w.rect, w.source.toLatin1().constData(), level++);
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
    }
    screen.restored = 0;
    screen.restoreWindows();
    QTRY_COMPARE_WITH_TIMEOUT(screen.restored, 1, kHangGuardMs);
    const QVector<PlacedWindow> sceneWindows = placedWindows(sceneOfThree(), kWall);
    std::vector<SceneWindowInfo> sceneRows;
    level = 0;
    for (const PlacedWindow &w : sceneWindows)
        sceneRows.push_back(sceneWindow(w.id, kWallId, kScene, w.rect, w.source.toLatin1().constData(), "", level++));
    QCOMPARE(addWallScene(kWallId, kScene, "s", sceneRows), 0);
    if (QTest::currentTestFailed())
        return;
    drain();
    mirror();

    // What the decoders hold: the wall before, then every command as it reached them.
    QVector<PlacedWindow> decoder = placedWindows(before, kWall);
    const auto heard = [&] {
        const QStringList received = drain().first();
        for (const QString &text : received) {
            const QJsonObject command = QJsonDocument::fromJson(text.toUtf8()).object();
            if (command.value("cmd").toString() == QLatin1String("callscene"))
                decoder = sceneWindows;
            else
                applyWindowCommand(&decoder, command);
        }
    };
    // Another PC's change: it told the decoders itself, then its link told this PC.
    const auto fromPeer = [&](QJsonObject command) {
        command.insert("wallid", kWallId);
        command.insert("walltype", 1);
        if (command.value("cmd").toString() == QLatin1String("callscene"))
            decoder = sceneWindows;
        else
            applyWindowCommand(&decoder, command);
        commandFromPeer(addr(9), command);
    };
    const QJsonObject peerOpen{{"cmd", "openwindow"}, {"id", 5}, {"x", 1920}, {"y", 0}, {"width", 1920},
                               {"height", 1080}, {"devid", 2}, {"source_id", "enc-2"},
                               {"url", "rtsp://10.0.0.7/enc-2/main"}, {"suburl", "rtsp://10.0.0.7/enc-2/sub"},
                               {"type", 1}, {"level", 5}};

    auto holder = std::make_unique<LockHolder>(m_db->mainPath());
    QVERIFY(holder->waitLocked());
    const auto letGo = [&holder] { holder.reset(); };
    if (what == QLatin1String("clear own call") || what == QLatin1String("clear own call behind peers")) {
        if (what.endsWith(QLatin1String("peers"))) {
            // The decoders and the rows follow them; the wall's window 0 goes back and forth.
            for (int i = 0; i < 1000; ++i)
                fromPeer(QJsonObject{{"cmd", "changewindow"}, {"id", 0}, {"x", i % 2 ? 0 : 1920}, {"y", 1080},
                                     {"width", 1920}, {"height", 1080}});
        }
        screen.lastSceneCallMs = m_now - SceneGuard::kCallPaceMs;
        emit screen.signalCallScene(1, kWallId, kScene);
        QVERIFY(screen.busy);
        heard();
        emit screen.signalCleanScreen(&screen);
        heard();
        letGo();
    } else if (what == QLatin1String("clear paced peer call")) {
        letGo();
        screen.lastSceneCallMs = m_now;
        fromPeer(QJsonObject{{"cmd", "callscene"}, {"id", kScene}});
        settleDatabaseWrites();
        QVERIFY(screen.order()->waitsForPeerCall());
        // Its pace is over; the event loop has not turned since.
        m_now += SceneGuard::kCallPaceMs;
        emit screen.signalCleanScreen(&screen);
        heard();
    } else if (what == QLatin1String("clear peer open")) {
        fromPeer(peerOpen);
        emit screen.signalCleanScreen(&screen);
        heard();
        letGo();
    } else if (what == QLatin1String("hide peer open")) {
        fromPeer(peerOpen);
        emit screen.signalHideAllScreen(&screen);
        heard();
        letGo();
        settleDatabaseWrites();
        QVERIFY(screen.windows.isEmpty());
        emit screen.signalHideAllScreen(&screen);
        settleDatabaseWrites();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.busy, kHangGuardMs);
        heard();
    } else if (what == QLatin1String("move after peer move")) {
        fromPeer(QJsonObject{{"cmd", "changewindow"}, {"id", 0}, {"x", 1920}, {"y", 0}, {"width", 1920},
                             {"height", 1080}});
        std::thread release([&holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            holder->release();
        });
        UnitWindow *zero = windowWithId(screen, 0);
        QVERIFY(zero);
        zero->setGeometry(screen.toCanvasRect(placeRect(QStringLiteral("TL"), kWall)));
        emit zero->windowRectChange(0);
        heard();
        release.join();
        letGo();
    } else if (what == QLatin1String("drop during own call")) {
        screen.lastSceneCallMs = m_now - SceneGuard::kCallPaceMs;
        emit screen.signalCallScene(1, kWallId, kScene);
        heard();
        CurrentSourceGuard current;
        current.set(known("enc-2", 1));
        const QPoint cursor = screen.mapToGlobal(toCanvasCenter(screen, placeRect(QStringLiteral("BR"), kWall)));
        WallCursor::setReader([cursor] { return cursor; });
        screen.onDragSignalDrop(QRect(0, 0, 48, 27), nullptr, 0);
        WallCursor::setReader({});
        QTRY_COMPARE(m_prompt.shown, QStringList{QStringLiteral("提示|正在调用场景，请稍后再操作")});
        heard();
        letGo();
    }
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.busy && screen.order()->idle(), kHangGuardMs);
    settleDatabaseWrites();
    heard();

    const auto sorted = [](QStringList list) {
        list.sort();
        return list.join(QLatin1String("; "));
    };
    const auto windowsOf = [](const Screen &canvas) {
        QStringList out;
        for (const QPair<UnitWindow *, int> &entry : qAsConst(canvas.windows))
            out << placedText(entry.first->windowId, entry.first->wallRect, fieldText(entry.first->sourceInfo.id),
                              kWall);
        return out;
    };
    std::vector<WindowInfo> rows;
    SQLiteDB::WallWindowTable().Get_Windows(kWallId, 0, rows);
    QStringList stored;
    for (const WindowInfo &row : rows)
        stored << placedText(row.id, QRect(row.left, row.top, row.width, row.height), fieldText(row.source_id), kWall);
    QStringList held;
    for (const PlacedWindow &w : decoder)
        held << placedText(w.id, w.rect, w.source, kWall);
    Screen restarted;
    rebuildWall(restarted);
    const QString expected = after.isEmpty() ? QString() : sorted(after.split(QLatin1String("; ")));
    QCOMPARE(sorted(windowsOf(screen)), expected);
    QCOMPARE(sorted(stored), expected);
    QCOMPARE(sorted(held), expected);
    QCOMPARE(sorted(windowsOf(restarted)), expected);
}

// Another PC's changes that waited behind a scene call kept on its way by a held file (a
// long lock lets thousands come) are applied in their order once the scene is in, a slice
// at a time with the event loop turning between, not in one stretch of the GUI thread; an
// edit that comes meanwhile takes them all first.
void TestScreenScenes::changesThatWaitedComeInSlices()
{
    constexpr int kChanges = 20000;
    Screen screen;
    loadWall(screen);
    restoreWithWindows(screen, 1);
    QCOMPARE(addWallScene(kWallId, 2, "s", {sceneWindow(0, kWallId, 2, QRect(0, 0, 1920, 1080), "enc-1")}), 0);
    if (QTest::currentTestFailed())
        return;
    {
        LockHolder holder(m_db->mainPath());
        QVERIFY(holder.waitLocked());
        screen.lastSceneCallMs = m_now - SceneGuard::kCallPaceMs;
        emit screen.signalCallScene(1, kWallId, 2);
        for (int i = 0; i < kChanges; ++i)
            commandFromPeer(addr(9), QJsonObject{{"cmd", "changewindow"}, {"id", 0}, {"x", i % 2 ? 1920 : 0},
                                                 {"y", 0}, {"width", 1920}, {"height", 1080}, {"wallid", kWallId},
                                                 {"walltype", 1}});
        QCOMPARE(screen.order()->queued(), kChanges + 1);
    }
    TurnSampler left([&screen] { return screen.order()->queued(); });
    QTRY_VERIFY_WITH_TIMEOUT(screen.order()->idle(), kHangGuardMs);
    left.stop();
    // The last change moved window 0 to the right half: canvas and rows agree.
    QCOMPARE(windowWithId(screen, 0)->wallRect, QRect(1920, 0, 1920, 1080));
    settleDatabaseWrites();
    QCOMPARE(m_db->mainRows(QStringLiteral("SELECT left FROM dp_wall_window WHERE id = 0")), QStringList{"1920"});
    // Counted in turns, not in time: in one stretch the counts seen would be the whole
    // queue and nothing.
    QVERIFY2(left.between(0, kChanges) >= 3, qPrintable(QString::number(left.between(0, kChanges))));
}
