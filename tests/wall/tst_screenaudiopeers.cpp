// The audio of a wall canvas as the page's audio controls and the windows' audio buttons
// drive it, and the window and audio changes that other operator PCs make, applied to
// this PC's view only. Decoders are fake nodes on 127.0.67.11-14, the audio node on .21;
// the end-to-end case receives the changes from a fake management node on .9.
#include "wall/screen.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "core/uidata.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "db/wallnodetable.h"
#include "net/devsmantain.h"
#include "net/synctcpjsondataprocmanager.h"
#include "preview/videoclientmanager.h"
#include "wall/pollqueries.h"
#include "wall/unitwindow.h"

#include "artifacts.h"
#include "commandfence.h"
#include "currentsource.h"
#include "dbtestutil.h"
#include "fakemanagementnode.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "loadcycles.h"
#include "logcapture.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Selects the address block that addr() passes to the fake nodes, so the addresses in this file
// follow from this constant and a host number.
constexpr int kBlock = FakeNodeBlock::ScreenAudioPeers;
constexpr int kWallId = 4;
// A cell load is counted as width x height x frame rate of the stream shown, not of the window's
// size on the wall. A window touching two cells adds the full figure to both.
constexpr qint64 kMain = 62208000; // 1920 x 1080 x 30
constexpr qint64 kSub = 6912000;   // 640 x 360 x 30

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

// JSON text written with single quotes, for readability.
QString q(const char *text)
{
    // Each apostrophe becomes a double quote, so a text that needs a real apostrophe in a value
    // can't be written through this helper.
    return QString::fromUtf8(text).replace('\'', '"');
}

QJsonObject json(const char *text)
{
    // A text that doesn't parse yields an empty object rather than an error. An empty object would
    // also pass as "ignored" in the tests that expect no effect, so check a new literal for typing
    // mistakes when such a test passes at once.
    return QJsonDocument::fromJson(q(text).toUtf8()).object();
}

// A known source: id (also its name), type, relay flag.
SourceInfo known(const char *id, int type, int relayed = 0)
{
    SourceInfo s;
    // Zeroing first gives unset fields a defined value and keeps the texts terminated: strncpy
    // below copies at most size - 1 characters and leaves the last byte alone.
    std::memset(&s, 0, sizeof s);
    s.dev_id = 30;
    std::strncpy(s.id, id, sizeof s.id - 1);
    std::strncpy(s.name, id, sizeof s.name - 1);
    std::strcpy(s.ip, "10.0.0.7");
    s.type = type;
    s.width = 1920;
    s.height = 1080;
    s.fps = 30;
    s.sub_width = 640;
    s.sub_height = 360;
    std::snprintf(s.media_url, sizeof s.media_url, "rtsp://10.0.0.7/%s/main", id);
    std::snprintf(s.sub_media_url, sizeof s.sub_media_url, "rtsp://10.0.0.7/%s/sub", id);
    s.b_audio = 1;
    s.b_server = std::uint8_t(relayed);
    if (relayed)
        std::strcpy(s.server_ip, "10.0.0.99");
    return s;
}

// A peer's "openwindow" for wall kWallId with every required key.
QJsonObject peerOpen(int id, QRect r, const QString &sourceId, int level, int stream = 0)
{
    // The addresses are built from sourceId even when no such source is known, so an "unknown
    // source" case differs from a good command in nothing but its id. Tests for missing keys start
    // from this complete object and remove one key.
    return QJsonObject{{"cmd", "openwindow"},
                       {"id", id},
                       {"x", r.x()},
                       {"y", r.y()},
                       {"width", r.width()},
                       {"height", r.height()},
                       {"devid", 30},
                       {"source_id", sourceId},
                       {"url", QStringLiteral("rtsp://10.0.0.7/%1/main").arg(sourceId)},
                       {"suburl", QStringLiteral("rtsp://10.0.0.7/%1/sub").arg(sourceId)},
                       {"type", 0},
                       {"stream", stream},
                       {"level", level},
                       {"protocol", 0},
                       {"wallid", kWallId},
                       {"walltype", 1}};
}

// Delivers obj as the management link does: wall type and id read from the object.
using PeerSignal = void (SyncTcpJsonDataProcManager::*)(QJsonObject &, int, int, QString);
// The object is taken by value because the signals want a modifiable reference, and a test may
// still need its own copy. A missing key reads as 0, so a command without "walltype" also arrives
// with wall type 0. The tests check the canvas right after this call, which relies on the
// connected slots having run before it returns.
void deliver(PeerSignal signal, QJsonObject obj)
{
    (SyncTcpJsonDataProcManager::instance()->*signal)(obj, obj.value("walltype").toInt(), obj.value("wallid").toInt(),
                                                      QString());
}

using M = SyncTcpJsonDataProcManager;

} // namespace

// The fake nodes and the environment live for the whole run, while the database, the two recorders
// and the source list are renewed for each test. A test builds its own Screen on the stack, so the
// canvas is gone before cleanup() takes the database away. Traffic is compared exactly, so a test
// must drain what its preparation caused before it checks the step it is about.
class TestScreenAudioPeers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // The page's audio controls.
    void switchOnAndOff();
    void switchOnWithoutSelectedWindow();
    void switchOffWhenClosed();
    void volume();
    void mute_data();
    void mute();
    void audioMode();
    void openAudioFromCurrentSource_data();
    void openAudioFromCurrentSource();
    void audioButtonKeepsOneMark();
    void otherWallsAreIgnored();

    // Changes from other operator PCs.
    void peerOpenNewWindow();
    void peerOpenIgnored_data();
    void peerOpenIgnored();
    void peerOpenSourceId_data();
    void peerOpenSourceId();
    void peerOpenSameWindowOnlyReselects();
    void peerOpenChangesExistingWindow_data();
    void peerOpenChangesExistingWindow();
    void peerOpenPollingSource_data();
    void peerOpenPollingSource();
    void peerOpenLiesUnderPlanOverlay();
    void peerChangeWindow_data();
    void peerChangeWindow();
    void peerCloseWindowKeepsAudio();
    void peerClearWindows();
    void peerSwitchVideo_data();
    void peerSwitchVideo();
    void peerUpdateWinLevel_data();
    void peerUpdateWinLevel();
    void peerAudio();
    void fiveLargePeerWindowsOnOneCell();
    void peerChangesOverTheLink();
    void peerOpenBeforeFirstLayout();
    void peerOpenBeyondWindowLimit();
    void restoreStopsAtWindowLimit();
    void loadEndsAtZeroAfterOpenClose_data();
    void loadEndsAtZeroAfterOpenClose();

private:
    // Wall kWallId (2 x 2 cells of 1920 x 1080; decoders .11-.14, audio node .21) on a
    // shown canvas of 960 x 540, restored; the nodes' start-up datagrams are drained.
    // Without show the canvas only takes its record and is not laid out.
    void loadWall(Screen &screen, bool show = true);
    // The stored live row of window id on wall kWallId showing sourceId at rect.
    void storeRow(int id, QRect rect, const char *sourceId, int level = 0);
    // A window made from a stored-row record without sending anything; its load is booked.
    UnitWindow *addWindow(Screen &screen, int id, QRect rect, const char *sourceId, int level, int stream = 0);
    // Returns null when the wall has no window with this id; some tests use that as the proof that
    // a window was not made.
    UnitWindow *windowWithId(Screen &screen, int id);
    // What each node (.11-.14, .21) got since the last call, up to a fence.
    QList<QStringList> drain();
    // Hands over the recorded mirror commands and empties the recorder, so a second call returns
    // what was mirrored in between.
    QStringList mirrorTexts();
    // Nothing reached a node or the mirror.
    bool quiet();
    // Joins the columns win_id, volume, mute, status, source_id, source_url, b_server and
    // server_ip with bars. The closed state of a fresh wall therefore reads "-1|100|0|0|||0|": no
    // window, volume 100, not muted, closed, no source, not relayed.
    QStringList audioRow() const;
    // Lists the cells row by row as 0_0, 0_1, 1_0, 1_1, where the key is row then column. A window
    // at wall position (1920, 0) thus shows up in the second number and one at (0, 1080) in the
    // third.
    QVector<qint64> loads(const Screen &screen) const;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<PlainVideoViews> m_views;
    // The position in this list is the position in what drain() returns: the four decoders first,
    // the audio node last.
    std::vector<std::unique_ptr<FakeNode>> m_nodes;
    // How far each node's commands have been read, by the same index as m_nodes. It outlives a
    // single test because the nodes do too.
    QVector<int> m_seen;
    // Commands handed to the mirror sender, as wire text in sending order. A command for a wrong
    // wall, type or output is recorded as "wrong target", which makes the exact comparisons fail
    // instead of passing unseen.
    QStringList m_mirror;
    // Preview starts and stops in call order, as "start key url" or "stop key". The order matters:
    // a window that changes its source must stop the old preview before it starts the new one.
    QStringList m_registry;
};

void TestScreenAudioPeers::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    UIData::instance()->setLanguage(0);
    m_views.reset(new PlainVideoViews);
    // The order of these hosts fixes the meaning of the expected lists: in {{}, {}, {}, {},
    // {open}} the last entry belongs to the audio node at .21. A host added before it would shift
    // the expectations in all such comparisons.
    for (int host : {11, 12, 13, 14, 21}) {
        m_nodes.emplace_back(new FakeNode(addr(host)));
        QVERIFY(m_nodes.back()->listenCommands());
    }
    // Sized after the loop, because drain() indexes it with the node's index and needs one counter
    // for each node.
    m_seen = QVector<int>(int(m_nodes.size()), 0);
}

void TestScreenAudioPeers::cleanupTestCase()
{
    // Taken down in the reverse order of setup, with the environment last, since the nodes and
    // view replacements were made inside it.
    m_nodes.clear();
    m_views.reset();
    m_env.reset();
}

void TestScreenAudioPeers::init()
{
    m_db.reset(new FreshDb);
    m_mirror.clear();
    m_registry.clear();
    UIData::instance()->setSourceMode(0);
    UIData::instance()->setPreviewVal(1, 1);
    // Stands in for the real link to the other PCs and reports success. The target is checked here
    // once, so the tests need to compare no more than the command text.
    Screen::setMirrorSender([this](QJsonObject &obj, int wallId, int wallType, const QString &outputIp) {
        if (wallId == kWallId && wallType == 1 && outputIp.isEmpty())
            m_mirror.append(QString::fromUtf8(WallCommands::wireText(obj)));
        else
            m_mirror.append(QStringLiteral("wrong target"));
        return true;
    });
    // Records the preview requests instead of opening streams. The view and the address parts that
    // are not used stay unnamed; the stream key and the url are enough to tell which source a
    // window shows.
    UnitWindow::setPreviewRegistry(
        {[this](StreamView *, QString, QString id, int, QString url, int streamType, bool) {
             m_registry << QStringLiteral("start %1 %2").arg(VideoClientManager::streamKey(id, streamType), url);
         },
         [this](StreamView *, QString, QString id, int, int streamType, bool) {
             m_registry << QStringLiteral("stop %1").arg(VideoClientManager::streamKey(id, streamType));
         }});
    // One "big" window costs 3840 x 2160 x 60 = 497664000, eight times kMain. That makes it fit
    // both for passing 2^31 with few windows and for noticing a load taken from the wrong source
    // record.
    SourceInfo big = known("big", 1);
    big.width = 3840;
    big.height = 2160;
    big.fps = 60;
    *DevsMantain::instance()->sources() = {known("enc-1", 1), known("enc-2", 1), known("cam-r", 5, 1),
                                           known("poll", 92), known("grp", 91), big};
    // Drops commands still under way from the test before, so that they aren't counted as traffic
    // of the next one.
    drain();
}

void TestScreenAudioPeers::cleanup()
{
    // The hooks write into this object's recorders or into locals of a finished test, such as the
    // list of asked ids in peerOpenPollingSource(). They are removed before the teardown below can
    // trigger them.
    Screen::setMirrorSender({});
    UnitWindow::setPreviewRegistry({});
    PollQueries::setCurrentSource({});
    PollQueries::setPlanRunning({});
    DevsMantain::instance()->sources()->clear();
    // Windows that were given up with a deferred delete are destroyed here, while the database
    // still exists. Plain event processing does not promise to run these deletes at this point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    // Checked after the database object is gone: a lock left behind by the test would make the
    // next test hang, so it is better reported here under the test that caused it.
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

// The wall, node and audio node rows are stored before the canvas gets the wall, because it looks
// them up from there on. A failed QCOMPARE in this helper leaves the helper only; the calling test
// runs on and may report later failures that merely follow from the first.
void TestScreenAudioPeers::loadWall(Screen &screen, bool show)
{
    WallData wall = wall2x2(kWallId);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    const int hosts[4] = {11, 12, 13, 14};
    // The index gives row i / 2 and column i % 2, so .11 to .14 serve the cells 0_0, 0_1, 1_0 and
    // 1_1 in that order, the same order as in loads().
    for (int i = 0; i < 4; ++i)
        QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWallId, addr(hosts[i]).toLatin1().constData(), i / 2, i % 2), 0);
    WallAudioNode audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = kWallId;
    std::strcpy(audio.ip, addr(21).toLatin1().constData());
    QCOMPARE(SQLiteDB::WallAudioNodeTable().insertOne(&audio), 0);
    screen.setWallInfo(wall);
    if (!show)
        return;
    // The wall is 3840 x 2160, so this size makes the scale exactly one quarter: a cell of 1920 x
    // 1080 becomes 480 x 270 on the canvas. The expected geometries rely on it and need no
    // rounding.
    screen.resize(960, 540);
    screen.show();
    // Restoring happens from the event loop after the canvas is shown, so it has to be awaited.
    // Windows added earlier would meet a canvas that has not yet been laid out.
    QTRY_COMPARE(screen.restored, 1);
    drain();
    mirrorTexts();
}

// Writes to the table only and leaves the canvas alone. Call it before the first layout if the
// window is to be restored; the rows carry stream 0, so a restored window books the main stream.
void TestScreenAudioPeers::storeRow(int id, QRect rect, const char *sourceId, int level)
{
    WindowInfo row = windowInfo(id, kWallId, level, sourceId);
    row.left = rect.x();
    row.top = rect.y();
    row.width = rect.width();
    row.height = rect.height();
    row.stream_type = 0;
    QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
}

UnitWindow *TestScreenAudioPeers::addWindow(Screen &screen, int id, QRect rect, const char *sourceId, int level,
                                            int stream)
{
    SourceInfo source;
    // An unknown id gives null, and the caller would then use a null window. Use ids from the list
    // set up in init().
    if (!screen.findSource(QString::fromLatin1(sourceId), &source))
        return nullptr;
    // Set before both calls below, since the load follows the stream in the record: 0 books kMain
    // and 1 books kSub for the usual sources.
    source.stream_type = stream;
    WindowInfo row = windowInfo(id, kWallId, level, sourceId);
    row.left = rect.x();
    row.top = rect.y();
    row.width = rect.width();
    row.height = rect.height();
    screen.createWindowFromRow(QString::fromLatin1(sourceId), row, &source, false);
    // Creating a window from a row does not book its load, so it is done here by hand. Without it,
    // a later move or close would take away a load that was never added, and the expected sums
    // would be wrong. No table row is written, which lets tests demand a row count of 0
    // afterwards.
    screen.addWindowLoad(&source, id, rect);
    return windowWithId(screen, id);
}

UnitWindow *TestScreenAudioPeers::windowWithId(Screen &screen, int id)
{
    // Walks the list by const reference, so that the shared Qt container is not copied while it is
    // searched. The second part of an entry is the window's level.
    for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows)) {
        if (entry.first->windowId == id)
            return entry.first;
    }
    return nullptr;
}

QList<QStringList> TestScreenAudioPeers::drain()
{
    QList<QStringList> out;
    // All nodes are read, including those from which nothing is expected. A command sent to the
    // wrong decoder then appears in the comparison rather than in the next test.
    for (size_t i = 0; i < m_nodes.size(); ++i)
        out << commandsUntilFence(*m_nodes[i], &m_seen[int(i)]);
    return out;
}

QStringList TestScreenAudioPeers::mirrorTexts()
{
    const QStringList out = m_mirror;
    m_mirror.clear();
    return out;
}

bool TestScreenAudioPeers::quiet()
{
    // Both sources are emptied even when one already shows traffic, so the warning below has the
    // full picture and a following check starts clean. Because it consumes what it finds, call it
    // after the expected commands have been compared.
    const QList<QStringList> got = drain();
    const QStringList mirrored = mirrorTexts();
    const bool silent =
        std::all_of(got.begin(), got.end(), [](const QStringList &l) { return l.isEmpty(); }) && mirrored.isEmpty();
    if (!silent)
        qWarning() << "sent:" << got << mirrored;
    return silent;
}

QStringList TestScreenAudioPeers::audioRow() const
{
    // In SQLite, joining with NULL gives NULL, so the comparison also fails when a column that
    // should hold an empty text or a number holds NULL.
    return m_db->mainRows(QStringLiteral("SELECT win_id || '|' || volume || '|' || mute || '|' || status || '|' || "
                                         "source_id || '|' || source_url || '|' || b_server || '|' || server_ip "
                                         "FROM dp_wall_audiostate WHERE wall_id = %1")
                              .arg(kWallId));
}

QVector<qint64> TestScreenAudioPeers::loads(const Screen &screen) const
{
    QVector<qint64> out;
    // A cell with no entry reads as 0, the same as one whose load was booked and fully released.
    // The tests need no distinction between the two.
    for (const char *key : {"0_0", "0_1", "1_0", "1_1"})
        out << screen.cellLoads.value(QString::fromLatin1(key));
    return out;
}

// ---- The page's audio controls ----

// On: the selected window's source becomes the wall audio, heard on the audio node and
// mirrored; a second "on" while on changes nothing. Off closes and clears it, and says so.
void TestScreenAudioPeers::switchOnAndOff()
{
    Screen screen;
    loadWall(screen);
    UnitWindow *w0 = addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    UnitWindow *w1 = addWindow(screen, 1, QRect(1920, 0, 1920, 1080), "cam-r", 1);
    // Window 1 is selected while window 0 carries the audio mark. Switching on must therefore take
    // the source from the selection and also move the mark; with the same window in both roles
    // neither could be told apart.
    screen.selectWindowById(1);
    w0->setAudioState(true);
    QSignalSpy reported(&screen, &WallWidget::signalGetAudioData);

    // The arguments are wall type, wall id, event and value. Event 0 switches on or off, 1 sets
    // the volume and 2 mutes.
    emit screen.signalAudioChange(1, kWallId, 0, 1);
    // QJsonObject keeps its keys sorted, so the wire text has a fixed order and can be compared as
    // a string. The relayed source gets "type" 1 with "ip" and "port"; compare the command for
    // enc-1 in mute_data(), which has type 0 and neither key.
    const QString open = q("{'cmd':'openaudio','id':1,'ip':'','port':9705,'source_type':5,'type':1,"
                           "'url':'rtsp://10.0.0.7/cam-r/main','vol':100}");
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {}, {open}}));
    QCOMPARE(mirrorTexts(), QStringList{open});
    QCOMPARE(audioRow(), QStringList{"1|100|0|1|cam-r|rtsp://10.0.0.7/cam-r/main|1|10.0.0.99"});
    QVERIFY(w1->audioOn);
    QVERIFY(!w0->audioOn);
    QCOMPARE(screen.audioState.source_type, 5);

    // Already on: another selected window does not take it over.
    screen.selectWindowById(0);
    emit screen.signalAudioChange(1, kWallId, 0, 1);
    QVERIFY(quiet());
    // The selection has moved to window 0, yet the record stays with window 1. To change the
    // source, the audio must be switched off first.
    QCOMPARE(screen.audioState.win_id, 1);
    QVERIFY(w1->audioOn);

    // Earlier reports are dropped so that the count below covers the switching off alone.
    reported.clear();
    emit screen.signalAudioChange(1, kWallId, 0, 0);
    const QString close = q("{'cmd':'closeaudio','id':1,'url':'rtsp://10.0.0.7/cam-r/main'}");
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {}, {close}}));
    QCOMPARE(mirrorTexts(), QStringList{close});
    // The source columns are emptied and the window goes back to -1, but the volume stays: it
    // belongs to the wall and not to the source just closed.
    QCOMPARE(audioRow(), QStringList{"-1|100|0|0|||0|"});
    QVERIFY(!w1->audioOn);
    QCOMPARE(screen.audioState.source_type, 0);
    QCOMPARE(screen.audioState.win_id, -1);
    // The page's audio controls hear the off at once.
    QCOMPARE(reported.size(), 1);
    // The report carries wall type, wall id, status, mute, volume and url. Other tests use values
    // that differ from the defaults to show that these places are not mixed up.
    QCOMPARE(reported[0], (QVariantList{1, kWallId, 0, 0, 100, QString()}));
}

// With no window selected, the request can't be met. The canvas then reports its unchanged record,
// so the page's switch, which already shows "on", can return to the true state.
void TestScreenAudioPeers::switchOnWithoutSelectedWindow()
{
    Screen screen;
    loadWall(screen);
    addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    screen.selectWindowById(-1);
    // Values unlike the defaults prove that the report is read from the record in memory. They are
    // set directly and not through a signal, which is why the table still holds volume 100 and an
    // empty url at the end.
    screen.audioState.volume = 35;
    screen.audioState.mute = 1;
    std::strcpy(screen.audioState.source_url, "rtsp://kept");
    QSignalSpy reported(&screen, &WallWidget::signalGetAudioData);

    emit screen.signalAudioChange(1, kWallId, 0, 1);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported[0], (QVariantList{1, kWallId, 0, 1, 35, QStringLiteral("rtsp://kept")}));
    QVERIFY(quiet());
    QCOMPARE(audioRow(), QStringList{"-1|100|0|0|||0|"});
    QCOMPARE(screen.audioState.status, 0);
}

// Off while already closed still takes the stale mark off, but sends and stores nothing.
void TestScreenAudioPeers::switchOffWhenClosed()
{
    Screen screen;
    loadWall(screen);
    UnitWindow *w0 = addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    w0->setAudioState(true);
    // Builds a record that is closed (status 0) but still names a window. The mark is found
    // through that window, and the record itself must come out unchanged.
    screen.audioState.win_id = 0;
    std::strcpy(screen.audioState.source_id, "enc-1");
    // A marker that the canvas does not know about: any write of the audio record would replace
    // the text "stored" with the value held in memory.
    QCOMPARE(m_db->mainExec("UPDATE dp_wall_audiostate SET source_id = 'stored'"), 0);

    emit screen.signalAudioChange(1, kWallId, 0, 0);
    QVERIFY(!w0->audioOn);
    QVERIFY(quiet());
    QCOMPARE(audioRow(), QStringList{"-1|100|0|0|stored||0|"});
    QCOMPARE(screen.audioState.win_id, 0);
}

void TestScreenAudioPeers::volume()
{
    Screen screen;
    loadWall(screen);
    QCOMPARE(screen.audioState.volume, 100);

    // The volume can be set while the audio is closed; it is sent, mirrored and stored all the
    // same. The command then has id 0 and an empty url, although the row names window -1.
    emit screen.signalAudioChange(1, kWallId, 1, 40);
    const QString adjust = q("{'cmd':'adjustaudio','id':0,'type':0,'url':'','vol':40}");
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {}, {adjust}}));
    QCOMPARE(mirrorTexts(), QStringList{adjust});
    QCOMPARE(audioRow(), QStringList{"-1|40|0|0|||0|"});

    // The same value again: nothing goes out and nothing is stored.
    QCOMPARE(m_db->mainExec("UPDATE dp_wall_audiostate SET volume = 7"), 0);
    // The row was set to 7 behind the canvas's back while its memory holds 40. The repeated 40
    // must be dropped by comparison with memory; if it were written anyway, the row would change
    // from 7 to 40.
    emit screen.signalAudioChange(1, kWallId, 1, 40);
    QVERIFY(quiet());
    QCOMPARE(audioRow(), QStringList{"-1|7|0|0|||0|"});
    // An unknown event does nothing either.
    emit screen.signalAudioChange(1, kWallId, 3, 1);
    // Event 3 has no meaning here. The value 1 differs from the current volume, so treating it as
    // a volume by mistake would be seen.
    QVERIFY(quiet());
}

void TestScreenAudioPeers::mute_data()
{
    QTest::addColumn<int>("winId");
    QTest::addColumn<int>("startMute");
    QTest::addColumn<int>("val");
    QTest::addColumn<QString>("sent"); // to the audio node (and mirrored), empty: nothing
    QTest::addColumn<QString>("storedMute"); // empty: not stored

    // Muting has no command of its own. A window's audio is closed on the audio node to mute it
    // and opened again to unmute it, while the record keeps status 1 throughout.
    const QString close = q("{'cmd':'closeaudio','id':0,'url':'rtsp://10.0.0.7/enc-1/main'}");
    const QString open = q("{'cmd':'openaudio','id':0,'source_type':1,'type':0,'url':'rtsp://10.0.0.7/enc-1/main',"
                           "'vol':100}");
    QTest::newRow("mute a window's audio") << 0 << 0 << 1 << close << "1";
    // Audio taken from the source list has no window (win_id -1). The new mute value is then
    // stored and nothing is sent.
    QTest::newRow("mute audio from the source list") << -1 << 0 << 1 << QString() << "1";
    // When the value equals the current one, the request ends early: no command, no write. The
    // same holds for "unmute when not muted".
    QTest::newRow("mute when muted") << 0 << 1 << 1 << QString() << QString();
    QTest::newRow("unmute a window's audio") << 0 << 1 << 0 << open << "0";
    QTest::newRow("unmute audio from the source list") << -1 << 1 << 0 << QString() << "0";
    QTest::newRow("unmute when not muted") << 0 << 0 << 0 << QString() << QString();
}

void TestScreenAudioPeers::mute()
{
    QFETCH(int, winId);
    QFETCH(int, startMute);
    QFETCH(int, val);
    QFETCH(QString, sent);
    QFETCH(QString, storedMute);
    Screen screen;
    loadWall(screen);
    UnitWindow *w0 = addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    addWindow(screen, 1, QRect(1920, 0, 1920, 1080), "enc-2", 1);
    // The playing state is written straight into the record, so no open command is sent that would
    // have to be drained, and any start value of mute can be set up.
    screen.audioState.win_id = winId;
    screen.audioState.status = 1;
    screen.audioState.source_type = 1;
    screen.audioState.mute = startMute;
    std::strcpy(screen.audioState.source_url, "rtsp://10.0.0.7/enc-1/main");
    // The canvas never stores 9 as mute, so finding it afterwards proves that no write took place.
    // Comparing with 0 or 1 could not tell a skipped write from one of the same value.
    QCOMPARE(m_db->mainExec("UPDATE dp_wall_audiostate SET mute = 9"), 0);

    emit screen.signalAudioChange(1, kWallId, 2, val);
    if (sent.isEmpty()) {
        QVERIFY(quiet());
    } else {
        QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {}, {sent}}));
        QCOMPARE(mirrorTexts(), QStringList{sent});
    }
    QCOMPARE(m_db->mainRows("SELECT mute FROM dp_wall_audiostate"),
             QStringList{storedMute.isEmpty() ? QStringLiteral("9") : storedMute});
    QCOMPARE(screen.audioState.mute, storedMute.isEmpty() ? startMute : storedMute.toInt());
    // Unmuting a window's audio marks that window again.
    if (sent.contains("openaudio"))
        QVERIFY(w0->audioOn);
}

void TestScreenAudioPeers::audioMode()
{
    Screen screen;
    loadWall(screen);
    QCOMPARE(screen.audioMode, 0);
    emit screen.signalAudioModeChange(1, kWallId, 1);
    QCOMPARE(screen.audioMode, 1);
    QCOMPARE(m_db->mainRows("SELECT audio_mode FROM dp_wall"), QStringList{"1"});

    // The mode it has already: nothing is stored.
    QCOMPARE(m_db->mainExec("UPDATE dp_wall SET audio_mode = 5"), 0);
    // Again a marker in the table: memory holds mode 1 and the row 5, so a repeated write would
    // show as 1.
    emit screen.signalAudioModeChange(1, kWallId, 1);
    QCOMPARE(m_db->mainRows("SELECT audio_mode FROM dp_wall"), QStringList{"5"});
    QVERIFY(quiet());
}

void TestScreenAudioPeers::openAudioFromCurrentSource_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("opens");
    // Polling types 91 and 92 stand for changing sources and are refused without a report; an
    // ordinary source opens.
    QTest::newRow("camera") << 5 << true;
    QTest::newRow("polling group (91)") << 91 << false;
    QTest::newRow("polling source (92)") << 92 << false;
}

void TestScreenAudioPeers::openAudioFromCurrentSource()
{
    QFETCH(int, type);
    QFETCH(bool, opens);
    CurrentSourceGuard current;
    SourceInfo source = known("cur", type, 1);
    current.set(source);
    Screen screen;
    loadWall(screen);
    UnitWindow *w0 = addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    // The mark on window 0 must go when the audio comes from the source list, since no window owns
    // the audio then. In the refused cases it must stay.
    w0->setAudioState(true);
    QSignalSpy reported(&screen, &WallWidget::signalGetAudioData);

    emit screen.signalOpenAudio(1, kWallId);
    if (!opens) {
        QVERIFY(quiet());
        QCOMPARE(reported.size(), 0);
        QCOMPARE(audioRow(), QStringList{"-1|100|0|0|||0|"});
        QVERIFY(w0->audioOn);
        return;
    }
    // No window: the audio node hears no "id", the mirror hears -1.
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {},
                                          {q("{'cmd':'openaudio','ip':'','port':9705,'source_type':5,'type':1,"
                                             "'url':'rtsp://10.0.0.7/cur/main','vol':100}")}}));
    QCOMPARE(mirrorTexts(), QStringList{q("{'cmd':'openaudio','id':-1,'ip':'','port':9705,'source_type':5,"
                                          "'type':1,'url':'rtsp://10.0.0.7/cur/main','vol':100}")});
    QCOMPARE(audioRow(), QStringList{"-1|100|0|1|cur|rtsp://10.0.0.7/cur/main|1|10.0.0.99"});
    QVERIFY(!w0->audioOn);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported[0], (QVariantList{1, kWallId, 1, 0, 100, QStringLiteral("rtsp://10.0.0.7/cur/main")}));

    // Asked again, the page hears the record as it is.
    screen.onWallAudioChange();
    // The second report equals the first, so asking for the state has no side effect on it.
    QCOMPARE(reported.size(), 2);
    QCOMPARE(reported[1], reported[0]);
}

void TestScreenAudioPeers::audioButtonKeepsOneMark()
{
    Screen screen;
    loadWall(screen);
    UnitWindow *w0 = addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    UnitWindow *w1 = addWindow(screen, 1, QRect(1920, 0, 1920, 1080), "enc-2", 1);
    // Two windows are marked by hand, a state the button itself would not produce, to show that
    // switching one on clears every other mark and not just the first one found.
    UnitWindow *w2 = addWindow(screen, 2, QRect(0, 1080, 1920, 1080), "enc-2", 2);
    w0->setAudioState(true);
    w2->setAudioState(true);

    // The button changes marks on the canvas only. Nothing is sent or stored by it, as the checks
    // at the end show.
    w1->onAudioBtnClicked(); // off -> on
    QVERIFY(w1->audioOn);
    QVERIFY(!w0->audioOn);
    QVERIFY(!w2->audioOn);

    w0->setAudioState(true);
    w1->onAudioBtnClicked(); // on -> off: the others stay as they are
    QVERIFY(!w1->audioOn);
    QVERIFY(w0->audioOn);
    QVERIFY(quiet());
    QCOMPARE(audioRow(), QStringList{"-1|100|0|0|||0|"});
}

void TestScreenAudioPeers::otherWallsAreIgnored()
{
    CurrentSourceGuard current;
    // The current source and the selected window below fulfil what the audio requests need.
    // Without them the calls would have no effect even on the right wall, and the test would prove
    // nothing.
    current.set(known("cur", 5));
    Screen screen;
    loadWall(screen);
    addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    screen.selectWindowById(0);
    QSignalSpy reported(&screen, &WallWidget::signalGetAudioData);
    // The first pair has the right id but wall type 0, the second the right type but the next id.
    // Both parts must be compared, since a matrix and a wall may share an id.
    for (const QPair<int, int> &wall : {qMakePair(0, kWallId), qMakePair(1, kWallId + 1)}) {
        screen.onAudioChange(wall.first, wall.second, 0, 1);
        screen.onAudioChange(wall.first, wall.second, 1, 3);
        screen.onAudioChange(wall.first, wall.second, 2, 1);
        screen.onOpenAudio(wall.first, wall.second);
        screen.onAudioModeChange(wall.first, wall.second, 1);
    }
    QVERIFY(quiet());
    QCOMPARE(reported.size(), 0);
    QCOMPARE(audioRow(), QStringList{"-1|100|0|0|||0|"});
    QCOMPARE(screen.audioMode, 0);
    QCOMPARE(m_db->mainRows("SELECT audio_mode FROM dp_wall"), QStringList{"0"});
}

// ---- Changes from other operator PCs ----

void TestScreenAudioPeers::peerOpenNewWindow()
{
    Screen screen;
    loadWall(screen);
    addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    screen.selectWindowById(0);
    m_registry.clear();

    // Level 5 and stream 1 differ from the defaults, so a key that is not taken over from the
    // command shows up in the checks below.
    deliver(&M::signalOpenWindowProcess, peerOpen(3, QRect(1920, 1080, 1920, 1080), "enc-2", 5, 1));
    UnitWindow *window = windowWithId(screen, 3);
    QVERIFY(window);
    QCOMPARE(screen.windows.size(), 2);
    // The list is kept in rising level order, so the window at level 5 comes after the one at
    // level 0.
    QCOMPARE(screen.windows.last().second, 5);
    QCOMPARE(window->wallRect, QRect(1920, 1080, 1920, 1080));
    QCOMPARE(window->geometry(), QRect(480, 270, 480, 270));
    QCOMPARE(window->sourceInfo.stream_type, 1);
    QVERIFY(window->isVisible());
    QVERIFY(window->selected);
    QVERIFY(!windowWithId(screen, 0)->selected);
    // The preview uses the sub address. It does so for windows on the main stream too, as other
    // tests show; the wall's stream and the preview's stream are separate matters.
    QCOMPARE(m_registry, QStringList{"start enc-2_2 rtsp://10.0.0.7/enc-2/sub"});
    // The new window shows the sub stream and lies in cell 1_1, so this cell gains 6912000 and not
    // 62208000. The load of the window that was there before stays as booked.
    QCOMPARE(loads(screen), (QVector<qint64>{kMain, 0, 0, kSub}));

    // The window reaches no node, no mirror and no row; the audio stays closed.
    QVERIFY(quiet());
    // The row of a mirrored window is not written by the canvas. If it were, two parties would
    // store the same window.
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
    QCOMPARE(screen.audioState.status, 0);
    QVERIFY(!window->audioOn);
}

void TestScreenAudioPeers::peerOpenIgnored_data()
{
    QTest::addColumn<QJsonObject>("obj");
    QTest::addColumn<bool>("reselected"); // got past the key check: window 3 is selected
    const QRect r(0, 0, 1920, 1080);
    // Removing the key also makes deliver() pass wall type 0, so this case fails both the key
    // check and the wall check.
    QJsonObject noWallType = peerOpen(3, r, "enc-2", 0);
    noWallType.remove("walltype");
    QJsonObject noUrl = peerOpen(3, r, "enc-2", 0);
    noUrl.remove("url");
    QJsonObject noLevel = peerOpen(3, r, "enc-2", 0);
    noLevel.remove("level");
    QJsonObject otherWall = peerOpen(3, r, "enc-2", 0);
    otherWall["wallid"] = kWallId + 1;
    QJsonObject matrix = peerOpen(3, r, "enc-2", 0);
    matrix["walltype"] = 0;
    QTest::newRow("without walltype") << noWallType << false;
    QTest::newRow("without url") << noUrl << false;
    QTest::newRow("without level") << noLevel << false;
    QTest::newRow("another wall") << otherWall << false;
    QTest::newRow("a matrix") << matrix << false;
    QTest::newRow("unknown source") << peerOpen(3, r, "nobody", 0) << true;
}

void TestScreenAudioPeers::peerOpenIgnored()
{
    QFETCH(QJsonObject, obj);
    QFETCH(bool, reselected);
    Screen screen;
    loadWall(screen);
    // The window lies in cell 0_1 and the command aims at 0_0. A load booked by mistake therefore
    // lands in a cell that should be empty.
    addWindow(screen, 0, QRect(1920, 0, 1920, 1080), "enc-1", 0);
    screen.selectWindowById(0);
    const QVector<qint64> before = loads(screen);
    m_registry.clear();

    deliver(&M::signalOpenWindowProcess, obj);
    QCOMPARE(screen.windows.size(), 1);
    QCOMPARE(loads(screen), before);
    QCOMPARE(m_registry, QStringList());
    QVERIFY(quiet());
    // A command for this wall with an unknown source still selects by its id.
    QCOMPARE(windowWithId(screen, 0)->selected, !reselected);
}

void TestScreenAudioPeers::peerOpenSourceId_data()
{
    QTest::addColumn<QJsonValue>("sourceId");
    QTest::addColumn<QString>("shown");
    const QString url = QStringLiteral("rtsp://10.0.0.7/enc-2/main");
    // The command's url names enc-2 while "source_id" names enc-1, so the window's source tells
    // which of the two keys was used. A text id wins over the address.
    QTest::newRow("text") << QJsonValue("enc-1") << "enc-1";
    QTest::newRow("number: the MD5 of url") << QJsonValue(7) << md5Hex(url);
    QTest::newRow("absent: the MD5 of url") << QJsonValue(QJsonValue::Undefined) << md5Hex(url);
}

void TestScreenAudioPeers::peerOpenSourceId()
{
    QFETCH(QJsonValue, sourceId);
    QFETCH(QString, shown);
    // A source whose id is the MD5 of its address, as another PC names a stream it only
    // knows by its address.
    SourceInfo hashed = known("x", 1);
    // The record keeps the name "x" but gets the MD5 text as id. It must be in the source list,
    // because a window is made only for a source that can be found there.
    std::strncpy(hashed.id, md5Hex("rtsp://10.0.0.7/enc-2/main").toLatin1().constData(), sizeof hashed.id - 1);
    DevsMantain::instance()->sources()->push_back(hashed);
    Screen screen;
    loadWall(screen);

    QJsonObject obj = peerOpen(2, QRect(0, 0, 1920, 1080), "enc-2", 0);
    if (sourceId.isUndefined())
        obj.remove("source_id");
    else
        obj["source_id"] = sourceId;
    deliver(&M::signalOpenWindowProcess, obj);
    UnitWindow *window = windowWithId(screen, 2);
    QVERIFY(window);
    QCOMPARE(fieldText(window->sourceInfo.id), shown);
}

void TestScreenAudioPeers::peerOpenSameWindowOnlyReselects()
{
    Screen screen;
    loadWall(screen);
    UnitWindow *w0 = addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    UnitWindow *w1 = addWindow(screen, 1, QRect(1920, 0, 1920, 1080), "enc-2", 1);
    screen.selectWindowById(1);
    // A mark for untouched geometry: accepted moves set zoomState back to 0, so a remaining 1
    // shows that the window was not placed again, not even at the same rectangle.
    w0->zoomState = 1;
    const QVector<qint64> before = loads(screen);
    m_registry.clear();

    // Source, rectangle, level and stream all equal what window 0 already has. The command is then
    // reduced to selecting it, which avoids restarting its preview.
    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(0, 0, 1920, 1080), "enc-1", 0));
    QVERIFY(w0->selected);
    QVERIFY(!w1->selected);
    QCOMPARE(w0->zoomState, 1);
    QCOMPARE(w0->geometry(), QRect(0, 0, 480, 270));
    QCOMPARE(screen.windows.size(), 2);
    QCOMPARE(screen.windows[0].first, w0);
    QCOMPARE(screen.windows[0].second, 0);
    QCOMPARE(loads(screen), before);
    QCOMPARE(m_registry, QStringList());
    QVERIFY(quiet());
}

void TestScreenAudioPeers::peerOpenChangesExistingWindow_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("sourceId");
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("registry");
    QTest::addColumn<QVector<qint64>>("loads");
    QTest::addColumn<QVector<int>>("order"); // ids in list order
    QTest::addColumn<int>("zoom");

    const QRect at(0, 0, 1920, 1080);
    // The window leaves 0_0 for 1_0. Its 62208000 is taken from the first cell and added to the
    // third, while window 1 keeps the second cell's load. The zoom state is reset because the
    // rectangle changed.
    QTest::newRow("moved") << QRect(0, 1080, 1920, 1080) << "enc-1" << 0 << 0 << QStringList()
                           << QVector<qint64>{0, kMain, kMain, 0} << QVector<int>{0, 1} << 0;
    // Both sources cost the same, so the sums don't change; the registry shows the exchange. The
    // rectangle is the same, so the zoom state survives.
    QTest::newRow("another source") << at << "cam-r" << 0 << 0
                                    << QStringList{"stop enc-1_2", "start cam-r_1 rtsp://10.0.0.7/cam-r/sub"}
                                    << QVector<qint64>{kMain, kMain, 0, 0} << QVector<int>{0, 1} << 1;
    // Changing the stream changes the load from kMain to kSub but leaves the preview running, as
    // it shows the sub address either way.
    QTest::newRow("sub stream") << at << "enc-1" << 1 << 0 << QStringList() << QVector<qint64>{kSub, kMain, 0, 0}
                                << QVector<int>{0, 1} << 1;
    // The stream asks for 1 but is not applied when the source can't be found: the window keeps
    // both its source and its stream, and so its load.
    QTest::newRow("unknown source keeps the old") << at << "nobody" << 1 << 0 << QStringList()
                                                  << QVector<qint64>{kMain, kMain, 0, 0} << QVector<int>{0, 1} << 1;
    // Level 4 is above window 1's level 1, so window 0 moves to the end of the list. The load and
    // preview don't depend on the level.
    QTest::newRow("raised") << at << "enc-1" << 0 << 4 << QStringList() << QVector<qint64>{kMain, kMain, 0, 0}
                            << QVector<int>{1, 0} << 1;
}

void TestScreenAudioPeers::peerOpenChangesExistingWindow()
{
    QFETCH(QRect, rect);
    QFETCH(QString, sourceId);
    QFETCH(int, stream);
    QFETCH(int, level);
    QFETCH(QStringList, registry);
    QFETCH(QVector<qint64>, loads);
    QFETCH(QVector<int>, order);
    QFETCH(int, zoom);
    Screen screen;
    loadWall(screen);
    UnitWindow *w0 = addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    addWindow(screen, 1, QRect(1920, 0, 1920, 1080), "enc-2", 1);
    w0->zoomState = 1;
    m_registry.clear();

    deliver(&M::signalOpenWindowProcess, peerOpen(0, rect, sourceId, level, stream));
    QCOMPARE(m_registry, registry);
    // The fetched column hides the method of the same name, so the method needs this->.
    QCOMPARE(this->loads(screen), loads);
    QVector<int> ids;
    for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows))
        ids << entry.first->windowId;
    QCOMPARE(ids, order);
    QCOMPARE(windowWithId(screen, 0)->zoomState, zoom);
    QCOMPARE(w0->wallRect, rect);
    QCOMPARE(w0->geometry(), screen.toCanvasRect(rect));
    // The unknown source is expected to leave enc-1 in place, which is why the expected id and
    // stream are derived here rather than taken from the row.
    const QString shown = sourceId == "nobody" ? QStringLiteral("enc-1") : sourceId;
    QCOMPARE(fieldText(w0->sourceInfo.id), shown);
    QCOMPARE(w0->sourceInfo.stream_type, sourceId == "nobody" ? 0 : stream);
    QCOMPARE(screen.windows.last().first == w0, level == 4);
    QVERIFY(w0->selected);
    QVERIFY(quiet());
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
}

void TestScreenAudioPeers::peerOpenPollingSource_data()
{
    QTest::addColumn<bool>("planRuns");
    QTest::addColumn<QString>("preview");
    // The two expectations differ in source and address, so they show where the member came from:
    // m-2 is supplied by the poller's answer, m-1 by the first entry of the stored plan.
    QTest::newRow("the poller's member") << true << "start m-2_1 rtsp://10.0.0.7/m-2/sub";
    QTest::newRow("no plan: the first member") << false << "start m-1_2 rtsp://m1/sub";
}

void TestScreenAudioPeers::peerOpenPollingSource()
{
    QFETCH(bool, planRuns);
    QFETCH(QString, preview);
    // The sort values 0 and 1 make m-1 the first member and m-2 the second, which the checks on
    // memberSources rely on.
    QCOMPARE(m_db->mainExec("INSERT INTO dp_source (id, name, type, media_url, sub_media_url) VALUES "
                            "('m-1', 'm-1', 1, 'rtsp://m1', 'rtsp://m1/sub'), "
                            "('m-2', 'm-2', 1, 'rtsp://m2', 'rtsp://m2/sub');"
                            "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) VALUES "
                            "('poll', 'm-1', 5, 0), ('poll', 'm-2', 5, 1)"),
             0);
    QStringList asked;
    // A return of 1 says that the record was filled in, 0 that no plan is running for the source.
    // In the second case the window falls back on its own member list.
    PollQueries::setCurrentSource([&asked, planRuns](const QString &id, SourceInfo *out) {
        asked << id;
        if (!planRuns)
            return 0;
        *out = known("m-2", 5);
        return 1;
    });
    Screen screen;
    loadWall(screen);
    UnitWindow *w0 = addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    m_registry.clear();
    // Questions asked while the wall was set up are dropped; the command itself must ask exactly
    // once.
    asked.clear();

    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(0, 0, 1920, 1080), "poll", 0));
    QCOMPARE(asked, QStringList{"poll"});
    // The window keeps the polling source as its source, although its preview shows a member.
    QCOMPARE(fieldText(w0->sourceInfo.id), QStringLiteral("poll"));
    QCOMPARE(int(w0->memberSources.size()), 2);
    QCOMPARE(fieldText(w0->memberSources[1].id), QStringLiteral("m-2"));
    QCOMPARE(m_registry, (QStringList{"stop enc-1_2", preview}));
    QVERIFY(quiet());
}

// A window another PC opens while a plan runs here lies under the plan overlay, and
// so does one it raises.
void TestScreenAudioPeers::peerOpenLiesUnderPlanOverlay()
{
    Screen screen;
    loadWall(screen);
    screen.onEnterTimeout();
    addWindow(screen, 0, QRect(1920, 0, 1920, 1080), "enc-1", 0);
    // The overlay appears in response to this signal, after window 0 exists. The two commands
    // below then add and raise windows above that point, and the overlay has to be put on top
    // again each time.
    emit PollEvents::instance()->wallPlanStarted(1, kWallId);
    QCOMPARE(screen.polling, 1);

    deliver(&M::signalOpenWindowProcess, peerOpen(1, QRect(0, 0, 1920, 1080), "enc-2", 1));
    QVERIFY(windowWithId(screen, 1));
    // childAt returns the topmost visible child at a point. (240, 135) is the centre of cell 0_0,
    // where the new window lies, so finding the overlay there proves that it covers the window.
    QVERIFY(screen.childAt(QPoint(240, 135)) == screen.planOverlay);
    // Window 0 goes from level 0 to 2, past window 1 at level 1. Raising a widget puts it above
    // its siblings, the overlay included, unless the overlay is raised afterwards.
    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(1920, 0, 1920, 1080), "enc-1", 2));
    QCOMPARE(screen.windows.last().first->windowId, 0);
    QVERIFY(screen.childAt(QPoint(720, 135)) == screen.planOverlay);
    emit PollEvents::instance()->wallPlanEnded(1, kWallId);
    QVERIFY(screen.childAt(QPoint(720, 135)) != screen.planOverlay);
}

void TestScreenAudioPeers::peerChangeWindow_data()
{
    QTest::addColumn<QJsonObject>("obj");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QVector<qint64>>("loads");
    QTest::addColumn<int>("zoom");

    // The load of window 0 in cell 0_0, expected in the cases whose command must be dropped. They
    // also expect zoom 99, the start value.
    const QVector<qint64> unchanged{kMain, 0, 0, 0};
    QTest::newRow("moved to the next cell")
        << json("{'cmd':'changewindow','id':0,'x':1920,'y':0,'width':1920,'height':1080,'wallid':4,'walltype':1}")
        << QRect(1920, 0, 1920, 1080) << QVector<qint64>{0, kMain, 0, 0} << 0;
    // The window reaches two pixels into the next cell, and that cell still carries the full
    // 62208000: a decoder must handle the whole stream however small its part is.
    QTest::newRow("spread over two cells")
        << json("{'cmd':'changewindow','id':0,'x':0,'y':0,'width':1922,'height':1080,'wallid':4,'walltype':1}")
        << QRect(0, 0, 1922, 1080) << QVector<qint64>{kMain, kMain, 0, 0} << 0;
    QTest::newRow("unknown id")
        << json("{'cmd':'changewindow','id':5,'x':1920,'y':0,'width':1920,'height':1080,'wallid':4,'walltype':1}")
        << QRect(0, 0, 1920, 1080) << unchanged << 99;
    QTest::newRow("without wallid")
        << json("{'cmd':'changewindow','id':0,'x':1920,'y':0,'width':1920,'height':1080,'walltype':1}")
        << QRect(0, 0, 1920, 1080) << unchanged << 99;
    QTest::newRow("another wall")
        << json("{'cmd':'changewindow','id':0,'x':1920,'y':0,'width':1920,'height':1080,'wallid':3,'walltype':1}")
        << QRect(0, 0, 1920, 1080) << unchanged << 99;
}

void TestScreenAudioPeers::peerChangeWindow()
{
    QFETCH(QJsonObject, obj);
    QFETCH(QRect, rect);
    QFETCH(QVector<qint64>, loads);
    QFETCH(int, zoom);
    Screen screen;
    loadWall(screen);
    UnitWindow *w0 = addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    // A value the canvas would not set in this test. A command that is carried out resets it to 0;
    // one that is ignored leaves 99.
    w0->zoomState = 99;

    deliver(&M::signalChangeWindowProcess, obj);
    QCOMPARE(w0->wallRect, rect);
    QCOMPARE(w0->geometry(), screen.toCanvasRect(rect));
    QCOMPARE(w0->zoomState, zoom);
    QCOMPARE(this->loads(screen), loads);
    QVERIFY(quiet());
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
}

void TestScreenAudioPeers::peerCloseWindowKeepsAudio()
{
    Screen screen;
    loadWall(screen);
    UnitWindow *w0 = addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    addWindow(screen, 1, QRect(1920, 0, 1920, 1080), "enc-2", 1);
    screen.selectWindowById(0);
    // Uses the normal way to switch on, so memory, table and mark agree before the window is
    // closed.
    emit screen.signalAudioChange(1, kWallId, 0, 1);
    drain();
    mirrorTexts();
    const QStringList row = audioRow();
    QCOMPARE(row, QStringList{"0|100|0|1|enc-1|rtsp://10.0.0.7/enc-1/main|0|"});
    // The cell holds less than the window's load: it ends at 0, not below.
    screen.cellLoads["0_0"] = 1000;
    // The pointer becomes null when the window is really destroyed, which happens later than its
    // removal from the list. That is why the list is checked at once and this pointer with a
    // waiting check.
    QPointer<UnitWindow> gone(w0);
    m_registry.clear();

    deliver(&M::signalCloseWindowProcess, json("{'cmd':'closewindow','id':0,'wallid':4,'walltype':1}"));
    QCOMPARE(screen.windows.size(), 1);
    QCOMPARE(screen.windows[0].first->windowId, 1);
    QTRY_VERIFY(gone.isNull());
    QCOMPARE(m_registry, QStringList{"stop enc-1_2"});
    // The cell held 1000 and the window's load is 62208000; the difference would be negative and
    // is held at 0. The other cell is not touched.
    QCOMPARE(loads(screen), (QVector<qint64>{0, kMain, 0, 0}));
    // The record still names window 0, which no longer exists. The audio keeps running until a
    // separate close command arrives, so code that uses win_id must cope with an id that no window
    // has.
    QCOMPARE(screen.audioState.win_id, 0);
    QCOMPARE(screen.audioState.status, 1);
    QCOMPARE(audioRow(), row);
    QVERIFY(quiet());

    // An id no window has changes nothing.
    deliver(&M::signalCloseWindowProcess, json("{'cmd':'closewindow','id':0,'wallid':4,'walltype':1}"));
    QCOMPARE(screen.windows.size(), 1);
    QCOMPARE(loads(screen), (QVector<qint64>{0, kMain, 0, 0}));
}

void TestScreenAudioPeers::peerClearWindows()
{
    Screen screen;
    loadWall(screen);
    addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    // This window is two cells high, so it books its load in 0_1 and again in 1_1; clearing has to
    // release both.
    addWindow(screen, 1, QRect(1920, 0, 1920, 2160), "enc-2", 1);
    QCOMPARE(loads(screen), (QVector<qint64>{kMain, kMain, 0, kMain}));

    // Another wall's clearing leaves this one.
    deliver(&M::signalClearWindowsProcess, json("{'cmd':'clearwindows','wallid':3,'walltype':1}"));
    QCOMPARE(screen.windows.size(), 2);

    deliver(&M::signalClearWindowsProcess, json("{'cmd':'clearwindows','wallid':4,'walltype':1}"));
    QCOMPARE(screen.windows.size(), 0);
    QCOMPARE(loads(screen), (QVector<qint64>{0, 0, 0, 0}));
    // The list is empty at once, but the widgets are deleted from the event loop, so their number
    // needs a waiting check.
    QTRY_COMPARE(screen.findChildren<UnitWindow *>().size(), 0);
    QVERIFY(quiet());
}

void TestScreenAudioPeers::peerSwitchVideo_data()
{
    QTest::addColumn<int>("stream");
    QTest::addColumn<QVector<qint64>>("loads");
    // The extra 3 survives the change: the cell goes from kMain + 3 to kSub + 3. The load is
    // adjusted by taking away the old stream's figure and adding the new one, not by summing up
    // the cell afresh.
    QTest::newRow("to the sub stream") << 1 << QVector<qint64>{kSub + 3, kSub, 0, 0};
    QTest::newRow("to the stream it shows") << 0 << QVector<qint64>{kMain + 3, kMain, 0, 0};
}

void TestScreenAudioPeers::peerSwitchVideo()
{
    QFETCH(int, stream);
    QFETCH(QVector<qint64>, loads);
    Screen screen;
    loadWall(screen);
    // The rectangle runs from 1800 to 2040 and so crosses the cell border at 1920; both cells must
    // follow the change.
    UnitWindow *w0 = addWindow(screen, 0, QRect(1800, 0, 240, 1080), "enc-1", 0);
    // Odd loads show that nothing is recounted when nothing changes.
    screen.cellLoads["0_0"] += 3;

    QJsonObject obj = json("{'cmd':'switchvideo','id':0,'wallid':4,'walltype':1}");
    obj["stream"] = stream;
    deliver(&M::signalSwitchVideoProcess, obj);
    QCOMPARE(w0->sourceInfo.stream_type, stream);
    QCOMPARE(this->loads(screen), loads);
    QVERIFY(quiet());
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
}

void TestScreenAudioPeers::peerUpdateWinLevel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<int>>("order"); // ids, lowest level first
    QTest::addColumn<int>("selected");

    // Windows 0, 1, 2 at levels 1, 2, 3.
    QTest::newRow("raise 0 lowers the first entry")
        << "{'cmd':'updatewinlevel','raise':0,'list':[{'id':2,'level':1},{'id':0,'level':2},{'id':1,'level':3}],"
           "'wallid':4,'walltype':1}"
        << QVector<int>{2, 0, 1} << 2;
    // The last usable entry, window 0, goes to the top: 0, 1, 2 becomes 1, 2, 0. A missing "raise"
    // therefore acts like 1.
    QTest::newRow("without raise the last entry is raised")
        << "{'cmd':'updatewinlevel','list':[{'id':1,'level':1},{'id':2,'level':2},{'id':0,'level':3}],"
           "'wallid':4,'walltype':1}"
        << QVector<int>{1, 2, 0} << 0;
    // Window 1 stands last but has no level, so window 0 before it counts as the last entry and is
    // raised.
    QTest::newRow("entries lacking level are skipped")
        << "{'cmd':'updatewinlevel','raise':1,'list':[{'id':2,'level':1},{'id':0,'level':2},{'id':1}],"
           "'wallid':4,'walltype':1}"
        << QVector<int>{1, 2, 0} << 0;
    // Window 1 is lowered and ends at level 1 although its entry says 3. The entries decide which
    // window moves; the levels come from the resulting order.
    QTest::newRow("entries that are no objects are skipped")
        << "{'cmd':'updatewinlevel','raise':0,'list':[5,'x',{'id':1,'level':3}],'wallid':4,'walltype':1}"
        << QVector<int>{1, 0, 2} << 1;
    // An entry without "id" is not usable either. With nothing left to move, the order and the
    // selection stay as they were.
    QTest::newRow("no usable entry") << "{'cmd':'updatewinlevel','list':[{'level':1}],'wallid':4,'walltype':1}"
                                     << QVector<int>{0, 1, 2} << -1;
    QTest::newRow("list is no array") << "{'cmd':'updatewinlevel','list':{'id':0,'level':3},'wallid':4,'walltype':1}"
                                      << QVector<int>{0, 1, 2} << -1;
    QTest::newRow("without walltype") << "{'cmd':'updatewinlevel','list':[{'id':0,'level':3}],'wallid':4}"
                                      << QVector<int>{0, 1, 2} << -1;
}

void TestScreenAudioPeers::peerUpdateWinLevel()
{
    QFETCH(QString, text);
    QFETCH(QVector<int>, order);
    QFETCH(int, selected);
    Screen screen;
    loadWall(screen);
    for (int id = 0; id < 3; ++id)
        addWindow(screen, id, QRect(id * 1200, 0, 1200, 1080), "enc-1", id + 1);
    // Starts with no selection, so the value -1 in the data means that the command selected
    // nothing.
    screen.selectWindowById(-1);

    deliver(&M::signalSyncUpdateWinLevelProcess, json(text.toUtf8().constData()));
    QVector<int> ids;
    QVector<int> levels;
    for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows)) {
        ids << entry.first->windowId;
        levels << entry.second;
    }
    QCOMPARE(ids, order);
    // The windows are renumbered after the move, so the same three levels remain and there are no
    // gaps or duplicates.
    QCOMPARE(levels, (QVector<int>{1, 2, 3}));
    QCOMPARE(screen.selectedWindowId(), selected);
    QVERIFY(quiet());
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
}

// Audio another PC changed: only the volume is stored; the page hears each change.
void TestScreenAudioPeers::peerAudio()
{
    Screen screen;
    loadWall(screen);
    UnitWindow *w0 = addWindow(screen, 0, QRect(0, 0, 1920, 1080), "enc-1", 0);
    UnitWindow *w1 = addWindow(screen, 1, QRect(1920, 0, 1920, 1080), "enc-2", 1);
    w0->setAudioState(true);
    QSignalSpy reported(&screen, &WallWidget::signalGetAudioData);
    const QStringList closedRow{"-1|100|0|0|||0|"};

    // Missing keys: ignored.
    deliver(&M::signalOpenAudioProcess, json("{'cmd':'openaudio','id':1,'vol':30,'url':'rtsp://a','wallid':4,"
                                             "'walltype':1}"));
    // Lacks "vol". The open command above lacks "type". Neither may change the record or cause a
    // report.
    deliver(&M::signalAdjustAudioProcess, json("{'cmd':'adjustaudio','wallid':4,'walltype':1}"));
    QCOMPARE(reported.size(), 0);
    QCOMPARE(screen.audioState.status, 0);

    deliver(&M::signalOpenAudioProcess, json("{'cmd':'openaudio','id':1,'type':2,'vol':30,'url':'rtsp://a',"
                                             "'wallid':4,'walltype':1}"));
    QCOMPARE(screen.audioState.win_id, 1);
    QCOMPARE(screen.audioState.status, 1);
    QCOMPARE(screen.audioState.volume, 30);
    // The received "type" becomes the source type of the record. The value 2 differs from the
    // record's start value, so the transfer can be seen.
    QCOMPARE(screen.audioState.source_type, 2);
    QCOMPARE(fieldText(screen.audioState.source_url), QStringLiteral("rtsp://a"));
    // The command carries no source id, so the id is derived from the url, the same way as for
    // windows opened without one.
    QCOMPARE(fieldText(screen.audioState.source_id), md5Hex("rtsp://a"));
    QVERIFY(w1->audioOn);
    QVERIFY(!w0->audioOn);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported[0], (QVariantList{1, kWallId, 1, 0, 30, QStringLiteral("rtsp://a")}));
    // The volume of 30 that came with the open command stays in memory; the row keeps 100. A
    // volume reaches the table with the adjust command below.
    QCOMPARE(audioRow(), closedRow);

    deliver(&M::signalAdjustAudioProcess, json("{'cmd':'adjustaudio','vol':55,'wallid':4,'walltype':1}"));
    QCOMPARE(screen.audioState.volume, 55);
    QCOMPARE(reported.size(), 2);
    QCOMPARE(reported[1], (QVariantList{1, kWallId, 1, 0, 55, QStringLiteral("rtsp://a")}));
    // Only the volume column differs from the closed row, although the audio is open in memory.
    QCOMPARE(audioRow(), QStringList{"-1|55|0|0|||0|"});

    deliver(&M::signalCloseAudioProcess, json("{'cmd':'closeaudio','wallid':4,'walltype':1}"));
    QVERIFY(!w1->audioOn);
    QCOMPARE(screen.audioState.win_id, -1);
    QCOMPARE(screen.audioState.status, 0);
    QCOMPARE(screen.audioState.source_type, 0);
    QCOMPARE(fieldText(screen.audioState.source_url), QString());
    QCOMPARE(reported.size(), 3);
    // Closing clears the source and the url but keeps the volume of 55, as switching off on this
    // PC does.
    QCOMPARE(reported[2], (QVariantList{1, kWallId, 0, 0, 55, QString()}));
    QCOMPARE(audioRow(), QStringList{"-1|55|0|0|||0|"});

    // A volume while closed reports the audio as closed.
    deliver(&M::signalAdjustAudioProcess, json("{'cmd':'adjustaudio','vol':60,'wallid':4,'walltype':1}"));
    QCOMPARE(reported.size(), 4);
    QCOMPARE(reported[3], (QVariantList{1, kWallId, 0, 0, 60, QString()}));

    // Without "id" the audio belongs to no window.
    w0->setAudioState(true);
    deliver(&M::signalOpenAudioProcess, json("{'cmd':'openaudio','type':0,'vol':60,'url':'rtsp://b','wallid':4,"
                                             "'walltype':1}"));
    QCOMPARE(screen.audioState.win_id, -1);
    QVERIFY(!w0->audioOn);
    QVERIFY(!w1->audioOn);
    QVERIFY(quiet());
}

// Loads of mirrored windows are only added: five 4K60 windows on one cell pass 2^31
// without wrapping and without a refusal.
void TestScreenAudioPeers::fiveLargePeerWindowsOnOneCell()
{
    Screen screen;
    loadWall(screen);
    // The last window ends at 4 x 200 + 200 = 1000, well inside the cell width of 1920, so all
    // five loads fall on cell 0_0.
    for (int id = 0; id < 5; ++id)
        deliver(&M::signalOpenWindowProcess, peerOpen(id, QRect(id * 200, 0, 200, 200), "big", id));
    QCOMPARE(screen.windows.size(), 5);
    // 5 x 3840 x 2160 x 60 = 2488320000, while a signed 32-bit number ends at 2147483647. The sum
    // has to be kept in 64 bits.
    QCOMPARE(loads(screen), (QVector<qint64>{Q_INT64_C(2488320000), 0, 0, 0}));
    QVERIFY(quiet());
}

// The whole road: a management node sends the changes over the real link; the canvas
// shows, moves and removes the window, and no decoder hears of it.
void TestScreenAudioPeers::peerChangesOverTheLink()
{
    Screen::setMirrorSender({});
    SyncLinkTiming timing;
    // Ten minutes, far longer than the test runs, so no keep-alive falls between the frames. It is
    // set before the link starts.
    timing.keepAliveMs = 600000;
    SyncTcpJsonDataProcManager::instance()->setTiming(timing);
    FakeManagementNode management(addr(9));
    SyncTcpJsonDataProcManager::instance()->addManagerIp(addr(9));
    SyncTcpJsonDataProcManager::instance()->start(0);
    // A frame sent before the link is up would have no receiver, and the waits below would then
    // run out.
    QVERIFY(management.waitForConnections(1));

    Screen screen;
    loadWall(screen);
    flushEvents();
    // The reference picture of the empty wall. Later pictures are compared with it at single
    // pixels, so the canvas must be fully drawn first.
    const QImage empty = screen.grab().toImage();
    const QPoint first(240, 135);  // centre of cell 0_0 on the canvas
    const QPoint second(720, 405); // centre of cell 1_1
    // A second picture without any change must give the same colour. Otherwise a difference found
    // later would not prove that a window is there.
    QCOMPARE(screen.grab().toImage().pixelColor(second), empty.pixelColor(second));

    auto frame = [](const char *text) { return q(text).toUtf8(); };
    management.sendFrame(0x6300, frame("{'cmd':'openwindow','id':6,'x':0,'y':0,'width':1920,'height':1080,"
                                       "'devid':30,'source_id':'enc-1','url':'rtsp://10.0.0.7/enc-1/main',"
                                       "'suburl':'rtsp://10.0.0.7/enc-1/sub','type':0,'stream':0,'level':0,"
                                       "'wallid':4,'walltype':1}"));
    // The frame travels over a real socket and through the event loop, so the result is awaited,
    // with a limit of ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(screen.windows.size(), 1, 10000);
    // This pointer is used again after the move, which relies on the window being moved in place
    // and not made anew.
    UnitWindow *window = screen.windows[0].first;
    QCOMPARE(window->windowId, 6);
    QCOMPARE(window->geometry(), QRect(0, 0, 480, 270));
    flushEvents();
    QImage shot = screen.grab().toImage();
    keepArtifact(shot, QStringLiteral("peer-window-opened.png"));
    QVERIFY2(shot.pixelColor(first) != empty.pixelColor(first), qPrintable(describePixel(shot, first)));

    management.sendFrame(0x6300, frame("{'cmd':'changewindow','id':6,'x':1920,'y':1080,'width':1920,"
                                       "'height':1080,'wallid':4,'walltype':1}"));
    QTRY_COMPARE_WITH_TIMEOUT(window->wallRect, QRect(1920, 1080, 1920, 1080), 10000);
    QCOMPARE(window->geometry(), QRect(480, 270, 480, 270));
    flushEvents();
    shot = screen.grab().toImage();
    keepArtifact(shot, QStringLiteral("peer-window-moved.png"));
    // The old place must look empty again, not only the new one filled: a move that left a picture
    // behind would fail here.
    QCOMPARE(shot.pixelColor(first), empty.pixelColor(first));
    QVERIFY2(shot.pixelColor(second) != empty.pixelColor(second), qPrintable(describePixel(shot, second)));

    management.sendFrame(0x6300, frame("{'cmd':'closewindow','id':6,'wallid':4,'walltype':1}"));
    QTRY_COMPARE_WITH_TIMEOUT(screen.windows.size(), 0, 10000);
    // The closed window may still be a child of the canvas until its deferred delete has run. It
    // is destroyed now, so that the next picture can't contain it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    flushEvents();
    shot = screen.grab().toImage();
    QCOMPARE(shot.pixelColor(second), empty.pixelColor(second));
    QCOMPARE(loads(screen), (QVector<qint64>{0, 0, 0, 0}));

    const QList<QStringList> got = drain();
    QCOMPARE(got, (QList<QStringList>{{}, {}, {}, {}, {}}));
    // Ends the link while the fake management node, a local of this test, still exists.
    QVERIFY(endAllSyncPeers());
}

// The class is declared in this source file, so the generated moc code has to be included here as
// well. It needs only the declarations, which is why test functions may still be defined below.
VELSTRO_ISOLATED_TEST_MAIN(TestScreenAudioPeers, QApplication)
#include "tst_screenaudiopeers.moc"

// Before its first layout a wall has no windows of its own: a peer's window comes with
// its stored row at the first layout, once, with one preview and its load booked once.
void TestScreenAudioPeers::peerOpenBeforeFirstLayout()
{
    Screen screen;
    loadWall(screen, false);
    QCOMPARE(screen.restored, 0);
    // The link stores the row as it relays the change.
    storeRow(3, QRect(0, 0, 1920, 1080), "enc-1");
    deliver(&M::signalOpenWindowProcess, peerOpen(3, QRect(0, 0, 1920, 1080), "enc-1", 0));
    // The command is dropped and not queued; the stored row is what brings the window later.
    // Making it here too would give two windows with id 3 after the restore.
    QVERIFY(screen.windows.isEmpty());
    QCOMPARE(m_registry, QStringList());

    screen.resize(960, 540);
    screen.show();
    QTRY_COMPARE(screen.restored, 1);
    QCOMPARE(screen.windows.size(), 1);
    QCOMPARE(screen.windows[0].first->windowId, 3);
    QCOMPARE(m_registry, QStringList{"start enc-1_2 rtsp://10.0.0.7/enc-1/sub"});
    // A load booked twice would read 124416000 here.
    QCOMPARE(loads(screen), (QVector<qint64>{kMain, 0, 0, 0}));
}

// A peer's new windows stop at the wall's own window limit: the one beyond it is
// ignored with one log line; a window the wall has still follows the peer.
void TestScreenAudioPeers::peerOpenBeyondWindowLimit()
{
    Screen screen;
    loadWall(screen);
    // The limit is lowered by hand so that four commands are enough to pass it: ids 0, 1 and 2 are
    // taken and id 3 is refused.
    screen.maxWindows = 3;
    LogCapture log;
    for (int id = 0; id < 4; ++id)
        deliver(&M::signalOpenWindowProcess, peerOpen(id, QRect(100 * id, 0, 100, 100), "enc-1", id));
    QCOMPARE(screen.windows.size(), 3);
    QVERIFY(!windowWithId(screen, 3));
    QCOMPARE(log.count(QStringLiteral("window limit")), 1);
    // A window the wall has still moves.
    deliver(&M::signalOpenWindowProcess, peerOpen(2, QRect(1920, 0, 100, 100), "enc-1", 2));
    QCOMPARE(windowWithId(screen, 2)->wallRect, QRect(1920, 0, 100, 100));
    // Still one line: the limit applies to new windows, so a change to window 2 on a full wall is
    // neither refused nor logged.
    QCOMPARE(log.count(QStringLiteral("window limit")), 1);
}

// Stored rows beyond the limit stay stored and are logged once; the first ones come back.
void TestScreenAudioPeers::restoreStopsAtWindowLimit()
{
    Screen screen;
    loadWall(screen, false);
    // Set before the canvas is shown, because the restore that reads it runs with the first
    // layout.
    screen.maxWindows = 3;
    for (int id = 0; id < 13; ++id)
        storeRow(id, QRect(10 * id, 0, 10, 10), "enc-1", id);
    LogCapture log;
    screen.resize(960, 540);
    screen.show();
    QTRY_COMPARE(screen.restored, 1);
    QCOMPARE(screen.windows.size(), 3);
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_window"), QStringList{"13"});
    // Ten of the thirteen rows are left out, and they share a single log line.
    QCOMPARE(log.count(QStringLiteral("window limit")), 1);
}

void TestScreenAudioPeers::loadEndsAtZeroAfterOpenClose_data()
{
    // The shared rows supply the columns sourceMode and sourceId that the test fetches.
    addLoadCycleRows();
}

// Open and close three times on an empty wall: nothing is refused and every cell's load
// ends where it began, whatever the source mode and source.
void TestScreenAudioPeers::loadEndsAtZeroAfterOpenClose()
{
    QFETCH(int, sourceMode);
    QFETCH(QString, sourceId);
    // At 497664000 this member costs 435456000 more than the polling source's own record. If
    // opening booked the one and closing released the other, that difference would stay in the
    // cell.
    SourceInfo big = known("big", 1);
    big.width = 3840;
    big.height = 2160;
    big.fps = 60;
    // The member on show costs another load than the polling source's own record.
    PollQueries::setCurrentSource([big](const QString &, SourceInfo *out) {
        *out = big;
        return 1;
    });
    // Set before the canvas is made and before a window is opened, so the whole cycle runs in one
    // mode.
    UIData::instance()->setSourceMode(sourceMode);
    Screen screen;
    loadWall(screen);
    // A remainder left by one round would be there when the next begins and grow with it, until an
    // open could be refused for lack of capacity.
    for (int round = 0; round < 3; ++round) {
        SourceInfo source;
        QVERIFY(screen.findSource(sourceId, &source));
        screen.openWindow(source, QRect(0, 0, 1920, 1080), nullptr, 0);
        QCOMPARE(screen.windows.size(), 1);
        // Emits the window's close signal by name, as if the user had closed it. The window must
        // be out of the list when the call returns, since the next line checks without waiting.
        QMetaObject::invokeMethod(screen.windows[0].first, "signalClose");
        QCOMPARE(screen.windows.size(), 0);
        QCOMPARE(loads(screen), (QVector<qint64>{0, 0, 0, 0}));
    }
}
