// Windows on a wall canvas: opening, replacing a source, the stored rows and audio state
// they leave, their previews, their levels, and the restore of the stored windows when the
// canvas first gets its size. Decoders and the audio node are fake nodes on 127.0.39.x:6004.
#include "wall/screen.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/wallaudiostatetable.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "net/devsmantain.h"
#include "net/nodecommand.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "wall/pollqueries.h"
#include "wall/unitwindow.h"

#include "dbtestutil.h"
#include "commandfence.h"
#include "fakeencoder.h"
#include "fakenode.h"
#include "infoprompt.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "stdoutcapture.h"
#include "streamgen.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// JSON text written with single quotes, for readability.
QString q(const char *text)
{
    // Every apostrophe becomes a double quote, so text passed here can't hold an apostrophe that
    // should survive.
    return QString::fromUtf8(text).replace('\'', '"');
}

constexpr int kBlock = FakeNodeBlock::WallWindows;
// Some checks spell this number out instead of using the constant: the SQL in restore() has
// "wall_id = 3", and the row expected in openOnAnEmptyWall() has 3 as its second column. Change
// them together.
constexpr int kWallId = 3;

// The argument picks the node within the block: 2 and 3 are the decoders, 4 the audio node, and 21
// and 22 the fake encoders of the last test.
QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

// A known source: id (also its name), type, relay flag.
SourceInfo sourceRecord(const char *id, int type, int relayed = 0)
{
    SourceInfo s;
    // Zeroing the record first is what terminates the strings below, since strncpy copies at most
    // size - 1 bytes. It also leaves stream_type at 0 and server_ip empty unless the source is
    // relayed.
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

// Builds the openwindow text a node should receive for a source made by sourceRecord(). It goes
// through the same wireText() as the mirror recorder, so a comparison fails on differing values
// and not on JSON formatting. winType is 0 for a window just opened and 1 for one restored from
// its row. The "type" field is 2 for source type 5 and 0 otherwise, which fits direct sources
// only: a relayed camera is stored as 1, see replaceRaisesAndStores_data().
QString windowOpenText(int id, QRect r, const char *sourceId, int type, int stream, int level, int winType)
{
    QJsonObject o{{"cmd", "openwindow"},
                  {"id", id},
                  {"x", r.x()},
                  {"y", r.y()},
                  {"width", r.width()},
                  {"height", r.height()},
                  {"devid", 30},
                  {"source_id", sourceId},
                  {"url", QStringLiteral("rtsp://10.0.0.7/%1/main").arg(sourceId)},
                  {"suburl", QStringLiteral("rtsp://10.0.0.7/%1/sub").arg(sourceId)},
                  {"stream", stream},
                  {"wintype", winType},
                  {"level", level},
                  {"protocol", 0},
                  {"source_type", type},
                  {"type", type == 5 ? 2 : 0}};
    return QString::fromUtf8(WallCommands::wireText(o));
}

} // namespace

// Each test builds its own Screen on a fresh database, while the fake nodes live for the whole
// run. Four channels are observed: commands at the nodes through drain(), messages to the mirror
// through mirrorTexts(), preview starts and stops in m_registry, and message boxes through
// prompts(). The usual order is loadWall(), then drain() and mirrorTexts() to discard what loading
// caused, then the action under test, then the checks.
class TestScreenWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openOnAnEmptyWall();
    void openRefusals_data();
    void openRefusals();
    void countLimit_data();
    void countLimit();
    void streamChoice_data();
    void streamChoice();
    void pollingGroupPlaysItsMember();
    void typeNinetyOneSendsNoWindow();
    void firstPictureAndAudioModeOne();
    void previewOffRegistersNothing();
    void replaceWithTheSameSourceDoesNothing();
    void replaceRaisesAndStores_data();
    void replaceRaisesAndStores();
    void moveWindowLevel_data();
    void moveWindowLevel();
    void saveWindowRowRefusesZeroSize();
    void windowOpenedDuringPlanLiesUnderOverlay();
    void restore_data();
    void restore();
    void restoredPreviewShowsAfterASecond();
    void restoredWindowsShowEncoderPictures();

private:
    // Wall kWallId (2 x 2 cells of 1920 x 1080; decoders .2 and .3, audio node .4) on a
    // shown canvas of 960 x 540; the first resize has restored whatever rows exist.
    // afterInsert runs on the main database once the wall's rows exist.
    void loadWall(Screen &screen, int gridStandard = 1, const QString &afterInsert = QString());
    // Puts a window straight into the screen's list without openWindow(), so no command is sent,
    // no row is stored, and neither the overlap nor the count check runs.
    UnitWindow *addWindow(Screen &screen, int id, QRect rect, int level);
    // What each node got (decoders .2, .3, audio .4) since the last call, up to a fence.
    QList<QStringList> drain();
    // Returns the messages recorded since the last call and forgets them, so a second call in a
    // row gives an empty list.
    QStringList mirrorTexts();
    // The boxes shown so far: they are posted to the event loop.
    QStringList prompts();

    // Setup creates the environment first, then the views, then the nodes; cleanupTestCase()
    // releases them in reverse.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<PlainVideoViews> m_views;
    // Index 0 is decoder .2, index 1 decoder .3 and index 2 the audio node, which is why tests
    // read drain()[0] for a decoder and drain()[2] for audio.
    std::vector<std::unique_ptr<FakeNode>> m_nodes;
    // For each node, how far into its received commands drain() has already read. The nodes
    // outlive the single tests, so this position has to as well.
    QVector<int> m_seen;
    // Wire texts handed to the mirror sender, in sending order; "wrong target" stands in for a
    // message not addressed to the test wall.
    QStringList m_mirror;
    // Preview events as "start <stream key> <url>" and "stop <stream key>". mirrorTexts() and
    // drain() don't touch it, so a test that wants only later events clears it itself.
    QStringList m_registry;
    InfoPrompt m_prompt;
};

void TestScreenWindows::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    // Messages are checked in the source language (Simplified Chinese, 0), whatever the
    // machine's locale picks.
    UIData::instance()->setLanguage(0);
    m_views.reset(new PlainVideoViews);
    // The nodes listen before any test runs, so a Screen finds its decoders and audio node as soon
    // as a wall is loaded.
    for (int host : {2, 3, 4}) {
        m_nodes.emplace_back(new FakeNode(addr(host)));
        QVERIFY(m_nodes.back()->listenCommands());
    }
    m_seen = QVector<int>(int(m_nodes.size()), 0);
    // From here on message boxes are recorded in m_prompt, so a refusal can be checked by its text
    // without anyone closing a box.
    Prompt::install(&m_prompt);
}

void TestScreenWindows::cleanupTestCase()
{
    // The installed pointer refers to a member of this object, so it is withdrawn before the
    // object goes away.
    Prompt::install(nullptr);
    m_nodes.clear();
    m_views.reset();
    m_env.reset();
}

void TestScreenWindows::init()
{
    m_db.reset(new FreshDb);
    m_prompt.shown.clear();
    m_mirror.clear();
    m_registry.clear();
    // Mode 0 makes openWindow() choose the main stream. streamChoice() switches to 1, and
    // cleanup() sets 0 again because UIData is shared by the whole process.
    UIData::instance()->setSourceMode(0);
    UIData::instance()->setPreviewVal(1, 1);
    // Takes the place of the real mirror connection. A message for another wall, wall type or
    // output is recorded as "wrong target" and not dropped, so that the exact comparisons in the
    // tests fail on it.
    Screen::setMirrorSender([this](QJsonObject &obj, int wallId, int wallType, const QString &outputIp) {
        if (wallId == kWallId && wallType == 1 && outputIp.isEmpty())
            m_mirror.append(QString::fromUtf8(WallCommands::wireText(obj)));
        else
            m_mirror.append(QStringLiteral("wrong target"));
        return true;
    });
    // With these two recorders in place, a preview start or stop only leaves a line in m_registry.
    // The key joins the source id and a stream number: "enc-1_2" for an encoder's sub stream,
    // "cam-1_1" for a camera's.
    UnitWindow::setPreviewRegistry(
        {[this](StreamView *, QString, QString id, int, QString url, int streamType, bool) {
             m_registry << QStringLiteral("start %1 %2").arg(VideoClientManager::streamKey(id, streamType), url);
         },
         [this](StreamView *, QString, QString id, int, int streamType, bool) {
             m_registry << QStringLiteral("stop %1").arg(VideoClientManager::streamKey(id, streamType));
         }});
    // The known sources are a process-wide list, which findSource() and the restore look into.
    // Rows may name an id that is not in it, as "gone" does in restore().
    std::vector<SourceInfo> &sources = *DevsMantain::instance()->sources();
    sources = {sourceRecord("enc-1", 1), sourceRecord("enc-2", 1), sourceRecord("cam-1", 5),
               sourceRecord("cam-r", 5, 1), sourceRecord("other", 3), sourceRecord("t91", 91)};
    // Moves the read positions past anything that reached the nodes since the previous test, so it
    // can't be counted in this one.
    drain();
}

// QtTest runs this after a failed check too, so every hook a test installs is taken out here and
// not at the end of the test body.
void TestScreenWindows::cleanup()
{
    Screen::setMirrorSender({});
    UnitWindow::setPreviewRegistry({});
    // pollingGroupPlaysItsMember() installs a lambda holding a reference to one of its locals, so
    // it must not stay in place after that test returns.
    PollQueries::setCurrentSource({});
    PollQueries::setPlanRunning({});
    DevsMantain::instance()->sources()->clear();
    UIData::instance()->setSourceMode(0);
    UIData::instance()->setPreviewVal(1, 1);
    // Objects released with deleteLater() are destroyed now, while the test database still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    // Checked after the database is gone: a test that leaves the database mutex locked fails here,
    // and not as a hang in the next one.
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

// The rows must exist before the canvas gets its size, because that first resize triggers the
// restore. A test that wants windows restored stores their rows before calling this; a test that
// wants a clean start drains the nodes afterwards.
void TestScreenWindows::loadWall(Screen &screen, int gridStandard, const QString &afterInsert)
{
    WallData wall = wall2x2(kWallId);
    wall.grid_standard = gridStandard;
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWallId, addr(2).toLatin1().constData(), 0, 0), 0);
    QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWallId, addr(3).toLatin1().constData(), 1, 1), 0);
    WallAudioNode audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = kWallId;
    std::strcpy(audio.ip, addr(4).toLatin1().constData());
    QCOMPARE(SQLiteDB::WallAudioNodeTable().insertOne(&audio), 0);
    // Runs between the inserts and the restore. restore() relies on both ends of that: its UPDATE
    // needs the wall's audio state row to exist already, and the restore must then read the
    // changed values.
    if (!afterInsert.isEmpty())
        QCOMPARE(m_db->mainExec(afterInsert), 0);
    screen.setWallInfo(wall);
    // The wall is 3840 x 2160 pixels, so this canvas shows it at a quarter of its size: a cell of
    // 1920 x 1080 becomes 480 x 270.
    screen.resize(960, 540);
    screen.show();
    // The restore doesn't finish within resize() or show(), so this keeps the event loop turning
    // until it has. The expected 1 also means that it ran once only.
    QTRY_COMPARE(screen.restored, 1);
}

UnitWindow *TestScreenWindows::addWindow(Screen &screen, int id, QRect rect, int level)
{
    // The screen is the Qt parent and deletes the window, so callers must not.
    auto *window = new UnitWindow(id, QStringLiteral("win %1").arg(id), &screen);
    window->wallRect = rect;
    // Uses "enc-2", so a test that then opens "enc-1" never meets a window with the same source.
    window->sourceInfo = sourceRecord("enc-2", 1);
    // The level is stored as given and the window goes to the end of the list, so callers add
    // windows from the lowest level upwards.
    screen.windows.append(qMakePair(window, level));
    return window;
}

// Reading up to a fence is what gives an empty list its meaning: nothing was sent, as opposed to
// nothing having arrived yet. The position of each node moves on, so every command is reported
// once.
QList<QStringList> TestScreenWindows::drain()
{
    QList<QStringList> out;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        out << commandsUntilFence(*m_nodes[i], &m_seen[int(i)]);
    return out;
}

// Unlike mirrorTexts(), this doesn't clear the record: it returns all boxes since init(), and a
// second call repeats them.
QStringList TestScreenWindows::prompts()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return m_prompt.shown;
}

QStringList TestScreenWindows::mirrorTexts()
{
    const QStringList out = m_mirror;
    m_mirror.clear();
    return out;
}

// While a plan runs, a window the operator's drop or a restore makes is placed under the
// plan overlay, which keeps taking the clicks meant for it.
void TestScreenWindows::windowOpenedDuringPlanLiesUnderOverlay()
{
    Screen screen;
    loadWall(screen);
    screen.onEnterTimeout();
    // The signal is emitted directly, so no plan has to be stored or timed. polling is checked on
    // the next line without an event loop turn, so the slot must have run before emit returned.
    emit PollEvents::instance()->wallPlanStarted(1, kWallId);
    QCOMPARE(screen.polling, 1);

    SourceInfo source = sourceRecord("enc-1", 1);
    screen.openWindow(source, QRect(0, 0, 1920, 1080), nullptr, 0);
    QCOMPARE(screen.windows.size(), 1);
    const QPoint inside = screen.windows[0].first->geometry().center();
    // childAt() gives the topmost child at the point, so getting the overlay proves that the new
    // window was placed beneath it.
    QVERIFY(screen.childAt(inside) == screen.planOverlay);

    WindowInfo row = windowInfo(1, kWallId, 1, "enc-2");
    SourceInfo stored = sourceRecord("enc-2", 1);
    // The same call a restore makes for a stored row, so the second way of creating a window is
    // covered without loading another wall.
    screen.createWindowFromRow("enc-2", row, &stored, false);
    QCOMPARE(screen.windows.size(), 2);
    QVERIFY(screen.childAt(screen.windows[1].first->geometry().center()) == screen.planOverlay);

    emit PollEvents::instance()->wallPlanEnded(1, kWallId);
    // Once the plan has ended, the same point must reach something other than the overlay.
    QVERIFY(screen.childAt(inside) != screen.planOverlay);
    QCOMPARE(screen.polling, 0);
}

void TestScreenWindows::openOnAnEmptyWall()
{
    Screen screen;
    loadWall(screen);
    drain();
    mirrorTexts();
    // Created before the window is opened, since a spy only records signals emitted during its
    // lifetime.
    QSignalSpy audioSpy(&screen, &WallWidget::signalGetAudioData);

    SourceInfo source = sourceRecord("enc-1", 1);
    screen.openWindow(source, QRect(0, 0, 1920, 1080), nullptr, 0);

    QCOMPARE(prompts(), QStringList());
    QCOMPARE(screen.windows.size(), 1);
    UnitWindow *window = screen.windows[0].first;
    // On an empty wall both the window id and the level start at 0.
    QCOMPARE(window->windowId, 0);
    QCOMPARE(screen.windows[0].second, 0);
    QVERIFY(window->selected);
    QVERIFY(window->audioOn);
    // wallRect keeps wall pixels while the widget's geometry is in canvas pixels: 1920 / 4 = 480
    // and 1080 / 4 = 270.
    QCOMPARE(window->geometry(), QRect(0, 0, 480, 270));
    QCOMPARE(window->wallRect, QRect(0, 0, 1920, 1080));
    QCOMPARE(window->previewView->skipMode.load(), 1);

    const QString open = windowOpenText(0, QRect(0, 0, 1920, 1080), "enc-1", 1, 0, 0, 0);
    const QString audio = q("{'cmd':'openaudio','id':0,'source_type':1,'type':0,"
                            "'url':'rtsp://10.0.0.7/enc-1/main','vol':100}");
    // Both decoders get the same openwindow, whichever cell the window covers, and only the audio
    // node gets openaudio. The mirror gets one copy of each, window first.
    QCOMPARE(drain(), (QList<QStringList>{{open}, {open}, {audio}}));
    QCOMPARE(mirrorTexts(), (QStringList{open, audio}));
    QCOMPARE(m_db->mainRows(QStringLiteral("SELECT %1 FROM dp_wall_window").arg(windowRowText())),
             QStringList{"0|3|0|0|0|1920|1080|30|0|enc-1|0|rtsp://10.0.0.7/enc-1/main|rtsp://10.0.0.7/enc-1/sub|0|1|0|0|"});
    QCOMPARE(m_db->mainRows("SELECT win_id || '|' || status || '|' || source_id || '|' || source_url "
                            "FROM dp_wall_audiostate"),
             QStringList{"0|1|enc-1|rtsp://10.0.0.7/enc-1/main"});
    QCOMPARE(audioSpy.size(), 1);
    QCOMPARE(audioSpy[0][2].toInt(), 1);
    QCOMPARE(audioSpy[0][5].toString(), QStringLiteral("rtsp://10.0.0.7/enc-1/main"));
    // The preview takes the sub stream even though the decoders were told to play the main one
    // (stream 0).
    QCOMPARE(m_registry, QStringList{"start enc-1_2 rtsp://10.0.0.7/enc-1/sub"});
}

void TestScreenWindows::openRefusals_data()
{
    QTest::addColumn<int>("gridStandard");
    QTest::addColumn<QRect>("existing");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("message");
    // The first rectangle covers columns 0 to 1919 and the second starts at 1920, so they share an
    // edge but no pixel. In the next row a width of 1921 adds column 1920, and that single shared
    // column is enough for a refusal.
    QTest::newRow("touching an edge opens") << 1 << QRect(0, 0, 1920, 1080) << QRect(1920, 0, 1920, 1080) << QString();
    QTest::newRow("one pixel over") << 1 << QRect(0, 0, 1921, 1080) << QRect(1920, 0, 1920, 1080)
                                    << QStringLiteral("提示|禁止叠加");
    // The default QRect() for "existing" means that no window is placed beforehand, so the refusal
    // comes from the empty drop rectangle alone.
    QTest::newRow("empty drop without a uniform split")
        << 0 << QRect() << QRect(-1, -1, 0, 0) << QStringLiteral("提示|信源分辨率不能为空");
}

void TestScreenWindows::openRefusals()
{
    QFETCH(int, gridStandard);
    QFETCH(QRect, existing);
    QFETCH(QRect, rect);
    QFETCH(QString, message);
    Screen screen;
    loadWall(screen, gridStandard);
    // isNull() is true when width and height are both 0, which is how a data row says "no existing
    // window".
    if (!existing.isNull())
        addWindow(screen, 5, existing, 0);
    drain();
    mirrorTexts();
    const int before = screen.windows.size();

    SourceInfo source = sourceRecord("enc-1", 1);
    screen.openWindow(source, rect, nullptr, 0);
    // The row without a message is the accepted case and ends here; the checks after this block
    // are for refusals, which must leave no trace.
    if (message.isEmpty()) {
        QCOMPARE(prompts(), QStringList());
        QCOMPARE(screen.windows.size(), before + 1);
        return;
    }
    QCOMPARE(prompts(), QStringList{message});
    QCOMPARE(screen.windows.size(), before);
    // A refusal must come before any side effect: no command to a node, no mirror message, no
    // stored row and no preview.
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}}));
    QCOMPARE(mirrorTexts(), QStringList());
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
    QCOMPARE(m_registry, QStringList());
}

void TestScreenWindows::countLimit_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<bool>("opens");
    // The count is compared before the new window is added, so 512 existing windows still admit
    // one more and the list can reach 513. With 513 present the next one is refused.
    QTest::newRow("512: a 513th opens") << 512 << true;
    QTest::newRow("513: refused") << 513 << false;
}

void TestScreenWindows::countLimit()
{
    QFETCH(int, existing);
    QFETCH(bool, opens);
    Screen screen;
    loadWall(screen);
    // The existing windows are piled up in the top left corner and the new one goes to the bottom
    // right cell, so an overlap refusal can't hide the count check. Levels run from 0 to existing
    // - 1.
    for (int i = 0; i < existing; ++i)
        addWindow(screen, i, QRect(0, 0, 64, 64), i);
    SourceInfo source = sourceRecord("enc-1", 1);
    screen.openWindow(source, QRect(1920, 1080, 1920, 1080), nullptr, 0);
    QCOMPARE(screen.windows.size(), opens ? existing + 1 : existing);
    QCOMPARE(prompts(), opens ? QStringList() : QStringList{"提示|开窗数量超过上限"});
    // The new window goes on top: with 512 windows at levels 0 to 511 it gets level 512.
    if (opens)
        QCOMPARE(screen.windows.last().second, existing);
}

void TestScreenWindows::streamChoice_data()
{
    QTest::addColumn<QByteArray>("sourceId");
    QTest::addColumn<int>("sourceMode");
    QTest::addColumn<int>("stream");
    QTest::newRow("encoder, sub mode") << QByteArray("enc-1") << 1 << 1;
    QTest::newRow("camera, sub mode") << QByteArray("cam-1") << 1 << 1;
    // Sub mode changes the stream only for some source types: type 3 stays on the main stream,
    // while the encoder (1) and the camera (5) move to stream 1.
    QTest::newRow("other type, sub mode") << QByteArray("other") << 1 << 0;
    QTest::newRow("encoder, main mode") << QByteArray("enc-1") << 0 << 0;
}

void TestScreenWindows::streamChoice()
{
    QFETCH(QByteArray, sourceId);
    QFETCH(int, sourceMode);
    QFETCH(int, stream);
    UIData::instance()->setSourceMode(sourceMode);
    Screen screen;
    loadWall(screen);
    drain();
    SourceInfo source;
    QVERIFY(screen.findSource(sourceId, &source));
    screen.openWindow(source, QRect(0, 0, 1920, 1080), nullptr, 0);
    // openWindow() writes the chosen stream into the caller's record as well. The record comes
    // from the list with stream_type 0, so a 1 here can only have been set by the call.
    QCOMPARE(source.stream_type, stream);
    QCOMPARE(screen.windows[0].first->sourceInfo.stream_type, stream);
    const QList<QStringList> got = drain();
    QCOMPARE(got[0].size(), 1);
    // The default of -1 keeps a missing "stream" field from passing as the main stream.
    QCOMPARE(QJsonDocument::fromJson(got[0][0].toUtf8()).object().value("stream").toInt(-1), stream);
    QCOMPARE(m_db->mainRows("SELECT stream_type FROM dp_wall_window"), QStringList{QString::number(stream)});
}

void TestScreenWindows::pollingGroupPlaysItsMember()
{
    // The group's members come from these rows, which gives the two entries in memberSources.
    // Which of them plays at the moment is answered separately by the query hook below.
    QCOMPARE(m_db->mainExec("INSERT INTO dp_source (id, name, type, media_url) VALUES "
                            "('m-1', 'm-1', 1, 'rtsp://m1'), ('m-2', 'm-2', 1, 'rtsp://m2');"
                            "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) VALUES "
                            "('grp', 'm-1', 5, 0), ('grp', 'm-2', 5, 1)"),
             0);
    QStringList asked;
    // Names the second member as the current one, so a window that simply took the first member
    // would fail the test.
    PollQueries::setCurrentSource([&asked](const QString &id, SourceInfo *out) {
        asked << id;
        *out = sourceRecord("m-2", 1);
        return 1;
    });
    Screen screen;
    loadWall(screen);
    drain();
    SourceInfo group = sourceRecord("grp", 92);
    screen.openWindow(group, QRect(0, 0, 1920, 1080), nullptr, 0);

    QCOMPARE(asked, QStringList{"grp"});
    UnitWindow *window = screen.windows[0].first;
    // The window keeps two identities. The group stays its source and is what the row stores, so a
    // restore finds the group again; the current member is what the decoders and the preview are
    // given.
    QCOMPARE(QByteArray(window->sourceInfo.id), QByteArray("grp"));
    QCOMPARE(QByteArray(window->previewSource.id), QByteArray("m-2"));
    QCOMPARE(int(window->memberSources.size()), 2);
    QCOMPARE(m_db->mainRows("SELECT source_id FROM dp_wall_window"), QStringList{"grp"});
    const QString open = windowOpenText(0, QRect(0, 0, 1920, 1080), "m-2", 1, 0, 0, 0);
    QCOMPARE(drain()[0], QStringList{open});
    QCOMPARE(m_registry, QStringList{"start m-2_2 rtsp://10.0.0.7/m-2/sub"});
}

void TestScreenWindows::typeNinetyOneSendsNoWindow()
{
    Screen screen;
    loadWall(screen);
    drain();
    mirrorTexts();
    SourceInfo source = sourceRecord("t91", 91);
    screen.openWindow(source, QRect(0, 0, 1920, 1080), nullptr, 0);
    QCOMPARE(screen.windows.size(), 1);
    // The two receivers get different texts: the mirror's closeaudio carries the id -1, while the
    // one for the audio node has no id at all.
    const QString close = q("{'cmd':'closeaudio','id':-1,'url':''}");
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {q("{'cmd':'closeaudio','url':''}")}}));
    QCOMPARE(mirrorTexts(), QStringList{close});
    QCOMPARE(m_db->mainRows("SELECT status FROM dp_wall_audiostate"), QStringList{"0"});
    QVERIFY(!screen.windows[0].first->videoView->isVisible());
    // The window still exists and is stored; only the openwindow command is left out.
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_window"), QStringList{"1"});
}

// A dragged tile's picture shows until the stream delivers; with the audio not following
// the windows, opening one leaves the wall's audio alone.
void TestScreenWindows::firstPictureAndAudioModeOne()
{
    Screen screen;
    loadWall(screen);
    // Set after loadWall(), so the restore itself has run with the mode the screen starts in.
    screen.audioMode = 1;
    drain();
    mirrorTexts();
    // One 256 x 144 picture in planar YUV 4:2:0: 36864 bytes of luma plus half as much chroma,
    // 55296 in all. 0x80 everywhere is a plain mid grey.
    const QByteArray picture(256 * 144 * 3 / 2, char(0x80));
    SourceInfo source = sourceRecord("enc-1", 1);
    screen.openWindow(source, QRect(0, 0, 1920, 1080), picture.constData(), picture.size());
    QCOMPARE(screen.windows.size(), 1);
    QVERIFY(screen.windows[0].first->previewView->frames()->hasPicture());
    QCOMPARE(drain()[2], QStringList());
    const QStringList mirror = mirrorTexts();
    QCOMPARE(mirror.size(), 1);
    QVERIFY(mirror[0].contains("openwindow"));
    // The audio state is still what loading left: no window (-1) and status 0, both in memory and
    // in the table.
    QCOMPARE(screen.audioState.win_id, -1);
    QCOMPARE(m_db->mainRows("SELECT win_id || '|' || status FROM dp_wall_audiostate"), QStringList{"-1|0"});
    QVERIFY(!screen.windows[0].first->audioOn);
}

void TestScreenWindows::previewOffRegistersNothing()
{
    {
        QWidget canvas;
        // Declared after its parent, so it is destroyed first and removes itself from the canvas,
        // which then doesn't try to delete an object on the stack.
        UnitWindow window(1, "w", &canvas);
        window.setPreviewEnabled(false);
        window.startPreview(sourceRecord("enc-1", 1));
        canvas.show();
        window.setSourceInfo(sourceRecord("enc-1", 1), true);
        // Longer than the delay of about one second after which a preview normally appears (see
        // restoredPreviewShowsAfterASecond()), so a view still hidden now is hidden because
        // previews are off.
        QTest::qWait(1200);
        QVERIFY(!window.videoView->isVisible());
    }
    QCOMPARE(m_registry, QStringList());

    // The registered stream is left when the window goes, once.
    {
        QWidget canvas;
        UnitWindow window(1, "w", &canvas);
        window.startPreview(sourceRecord("cam-1", 5));
        // Switching leaves the old stream before joining the new one. The last "stop" in the
        // expected list comes from the window's destruction, so the comparison has to stand after
        // this block.
        window.switchPreview(sourceRecord("enc-1", 1));
    }
    QCOMPARE(m_registry, (QStringList{"start cam-1_1 rtsp://10.0.0.7/cam-1/sub", "stop cam-1_1",
                                      "start enc-1_2 rtsp://10.0.0.7/enc-1/sub", "stop enc-1_2"}));
}

void TestScreenWindows::replaceWithTheSameSourceDoesNothing()
{
    Screen screen;
    loadWall(screen);
    SourceInfo first = sourceRecord("enc-1", 1);
    screen.openWindow(first, QRect(0, 0, 1920, 1080), nullptr, 0);
    drain();
    mirrorTexts();
    // Drops the "start" that opening the window recorded, so an empty list below means that the
    // preview was left running untouched.
    m_registry.clear();
    const QStringList rowBefore = m_db->mainRows(QStringLiteral("SELECT %1 FROM dp_wall_window").arg(windowRowText()));

    // A separate record with the same id, so the sources must be recognised as equal by content
    // and not by address.
    SourceInfo again = sourceRecord("enc-1", 1);
    QVERIFY(!screen.replaceWindowSource(again, screen.windows[0].first, 0, 1));
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}}));
    QCOMPARE(mirrorTexts(), QStringList());
    QCOMPARE(m_registry, QStringList());
    QCOMPARE(m_db->mainRows(QStringLiteral("SELECT %1 FROM dp_wall_window").arg(windowRowText())), rowBefore);
    // A null window is turned down with the same false.
    QVERIFY(!screen.replaceWindowSource(again, nullptr, 0, 1));
}

void TestScreenWindows::replaceRaisesAndStores_data()
{
    QTest::addColumn<QByteArray>("sourceId");
    QTest::addColumn<QString>("columns");
    // The values follow the column order of the SELECT in the test. The third is the stored source
    // type: 2 for a camera reached directly, 1 for a relayed one, whose row also has b_server set
    // and the relay's address at the end.
    QTest::newRow("camera") << QByteArray("cam-1") << "30|cam-1|2|rtsp://10.0.0.7/cam-1/main|0|1|0|";
    QTest::newRow("relayed camera") << QByteArray("cam-r") << "30|cam-r|1|rtsp://10.0.0.7/cam-r/main|0|1|1|10.0.0.99";
}

void TestScreenWindows::replaceRaisesAndStores()
{
    QFETCH(QByteArray, sourceId);
    QFETCH(QString, columns);
    Screen screen;
    loadWall(screen);
    SourceInfo a = sourceRecord("enc-1", 1);
    screen.openWindow(a, QRect(0, 0, 1920, 1080), nullptr, 0);
    SourceInfo b = sourceRecord("enc-2", 1);
    screen.openWindow(b, QRect(1920, 1080, 1920, 1080), nullptr, 0);
    drain();
    mirrorTexts();
    m_registry.clear();

    // Keeps the pointer, because replacing the source raises the window and so changes its index:
    // it is at 0 before the call and at 1 after it.
    UnitWindow *window0 = screen.windows[0].first;
    SourceInfo replacement;
    QVERIFY(screen.findSource(sourceId, &replacement));
    QVERIFY(screen.replaceWindowSource(replacement, window0, 0, 1));

    QCOMPARE(screen.windows.last().first, window0);
    // Levels belong to places in the list. The order goes from W0, W1 to W1, W0, and the levels
    // are given out again as 0 and 1.
    QCOMPARE(screen.windows[0].second, 0);
    QCOMPARE(screen.windows[1].second, 1);
    QVERIFY(window0->selected);
    QVERIFY(!screen.windows[0].first->selected);
    const QList<QStringList> got = drain();
    // The decoders get a single command: the new openwindow already carries the raised level. The
    // separate updatewinlevel message goes to the mirror only, ahead of the openwindow.
    QCOMPARE(got[0].size(), 1);
    const QJsonObject open = QJsonDocument::fromJson(got[0][0].toUtf8()).object();
    QCOMPARE(open.value("cmd").toString(), QStringLiteral("openwindow"));
    QCOMPARE(open.value("id").toInt(), 0);
    QCOMPARE(open.value("level").toInt(), 1);
    QCOMPARE(open.value("source_id").toString(), QString::fromLatin1(sourceId));
    const QStringList mirror = mirrorTexts();
    QCOMPARE(mirror.size(), 3);
    QCOMPARE(mirror[0], q("{'cmd':'updatewinlevel','list':[{'id':1,'level':0},{'id':0,'level':1}],'raise':1}"));
    QCOMPARE(mirror[1], got[0][0]);
    QVERIFY(mirror[2].contains("openaudio"));
    // The row of the window that was not replaced has to change too, or the next restore would
    // find both at level 1.
    QCOMPARE(m_db->mainRows("SELECT id || ':' || level FROM dp_wall_window ORDER BY id"), (QStringList{"0:1", "1:0"}));
    QCOMPARE(m_db->mainRows("SELECT input_id || '|' || source_id || '|' || source_type || '|' || media_url || '|' || "
                            "stream_type || '|' || has_audio || '|' || b_server || '|' || server_ip "
                            "FROM dp_wall_window WHERE id = 0"),
             QStringList{columns});
    // The stopped key ends in _2 for the encoder and the started one in _1 for the camera.
    QCOMPARE(m_registry, (QStringList{"stop enc-1_2",
                                      QStringLiteral("start %1_1 rtsp://10.0.0.7/%1/sub").arg(QString(sourceId))}));
}

void TestScreenWindows::moveWindowLevel_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("raise");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QByteArray>("printed");
    // Raising goes right to the top, not one step up. W1 leaves its place, W2 and W3 move down to
    // levels 1 and 2, and W1 takes 3. Lowering mirrors this: W3 takes 1 and the others move up.
    QTest::newRow("raise W1") << 1 << true << "2:1 3:2 1:3"
                              << QByteArray("id:2, level:1 \nid:3, level:2 \nid:1, level:3 \n");
    QTest::newRow("lower W3") << 3 << false << "3:1 1:2 2:3"
                              << QByteArray("id:3, level:1 \nid:1, level:2 \nid:2, level:3 \n");
    // A window already at the end it is sent to changes nothing, and nothing is printed either.
    QTest::newRow("raise the top one") << 3 << true << "1:1 2:2 3:3" << QByteArray();
    QTest::newRow("lower the bottom one") << 1 << false << "1:1 2:2 3:3" << QByteArray();
}

void TestScreenWindows::moveWindowLevel()
{
    QFETCH(int, id);
    QFETCH(bool, raise);
    QFETCH(QString, order);
    QFETCH(QByteArray, printed);
    Screen screen;
    // No wall is loaded here: reordering works on the list alone, so the empty rectangles don't
    // matter.
    for (int i = 1; i <= 3; ++i)
        addWindow(screen, i, QRect(), i);
    QByteArray text;
    {
        StdoutCapture capture;
        screen.moveWindowLevel(id, raise);
        text = capture.text();
    }
    QStringList got;
    for (const QPair<UnitWindow *, int> &entry : screen.windows)
        got << QStringLiteral("%1:%2").arg(entry.first->windowId).arg(entry.second);
    QCOMPARE(got.join(' '), order);
    QCOMPARE(text, printed);
}

void TestScreenWindows::saveWindowRowRefusesZeroSize()
{
    Screen screen;
    loadWall(screen);
    // Calls the storing step directly with a width of 0 and a valid height; the invalid row must
    // be reported and not written.
    screen.saveWindowRow(2, QRect(0, 0, 0, 1080), sourceRecord("enc-1", 1), 0);
    QCOMPARE(prompts(), QStringList{"提示|窗口宽度不能为0,窗口非法！"});
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
}

void TestScreenWindows::restore_data()
{
    QTest::addColumn<int>("audioStatus");
    QTest::addColumn<QString>("audioCommand");
    QTest::addColumn<QString>("mirrored");
    QTest::addColumn<int>("selected");
    // The URL and the source type 0 come from the stored audio state and not from window 2's
    // source, which is "enc-1" with type 1. The window with sound also becomes the selected one;
    // with audio off nothing is selected (-1).
    QTest::newRow("audio on window 2")
        << 1 << q("{'cmd':'openaudio','id':2,'source_type':0,'type':0,'url':'rtsp://a/b','vol':100}")
        << q("{'cmd':'openaudio','id':2,'source_type':0,'type':0,'url':'rtsp://a/b','vol':100}") << 2;
    QTest::newRow("audio off") << 0 << q("{'cmd':'closeaudio','id':2,'url':'rtsp://a/b'}")
                               << q("{'cmd':'closeaudio','id':2,'url':'rtsp://a/b'}") << -1;
}

void TestScreenWindows::restore()
{
    QFETCH(int, audioStatus);
    QFETCH(QString, audioCommand);
    QFETCH(QString, mirrored);
    QFETCH(int, selected);
    struct Stored
    {
        int id;
        QRect rect;
        int level;
        const char *source;
        int stream;
    };
    // "gone" is not among the known sources, so window 7 can't be restored. The ids are out of
    // order and the levels have a gap, which shows that the list follows the levels and that
    // stored levels are kept as they are.
    const Stored stored[] = {{2, QRect(0, 0, 1920, 1080), 1, "enc-1", 0},
                             {7, QRect(1920, 0, 1920, 1080), 2, "gone", 0},
                             {0, QRect(0, 1080, 1920, 1080), 3, "cam-1", 1},
                             {4, QRect(1920, 1080, 1920, 1080), 5, "enc-2", 1}};
    for (const Stored &s : stored) {
        WindowInfo row = windowInfo(s.id, kWallId, s.level, s.source);
        row.left = s.rect.x();
        row.top = s.rect.y();
        row.width = s.rect.width();
        row.height = s.rect.height();
        row.stream_type = s.stream;
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
    }
    // Created after the rows are stored, since loadWall() triggers the only restore this screen
    // does.
    Screen screen;
    loadWall(screen, 1,
             QStringLiteral("UPDATE dp_wall_audiostate SET win_id = 2, status = %1, source_url = 'rtsp://a/b' "
                            "WHERE wall_id = 3")
                 .arg(audioStatus));
    // The check command comes first and lists all four stored windows, window 7 included; the
    // openwindow commands after it leave 7 out.
    const QString check = q("{'cmd':'check','ids':[{'h':1080,'id':2,'w':1920,'x':0,'y':0},"
                            "{'h':1080,'id':7,'w':1920,'x':1920,'y':0},{'h':1080,'id':0,'w':1920,'x':0,'y':1080},"
                            "{'h':1080,'id':4,'w':1920,'x':1920,'y':1080}]}");
    const QStringList decoder{check, windowOpenText(2, QRect(0, 0, 1920, 1080), "enc-1", 1, 0, 1, 1),
                              windowOpenText(0, QRect(0, 1080, 1920, 1080), "cam-1", 5, 1, 3, 1),
                              windowOpenText(4, QRect(1920, 1080, 1920, 1080), "enc-2", 1, 1, 5, 1)};
    const QList<QStringList> nodes = drain();
    QCOMPARE(nodes[0], decoder);
    QCOMPARE(nodes[1], decoder);
    QCOMPARE(nodes[2], QStringList{audioCommand});
    QCOMPARE(mirrorTexts(), QStringList{mirrored});

    QStringList got;
    for (const QPair<UnitWindow *, int> &entry : screen.windows)
        got << QStringLiteral("%1:%2").arg(entry.first->windowId).arg(entry.second);
    // Levels are not closed up after the loss of window 7: 1, 3 and 5 remain.
    QCOMPARE(got, (QStringList{"2:1", "0:3", "4:5"}));
    QCOMPARE(screen.windows[1].first->wallRect, QRect(0, 1080, 1920, 1080));
    // Window 0 starts at wall row 1080, which is canvas row 270 at a quarter of the size.
    QCOMPARE(screen.windows[1].first->geometry(), QRect(0, 270, 480, 270));
    QCOMPARE(screen.windows[2].first->sourceInfo.stream_type, 1);
    QCOMPARE(screen.selectedWindowId(), selected);
    QCOMPARE(screen.windows[0].first->audioOn, audioStatus == 1);
    // Exactly the audio window shows its audio button.
    for (int i = 0; i < screen.windows.size(); ++i) {
        auto *audioButton = screen.windows[i].first->findChild<QPushButton *>(QStringLiteral("windowAudioBtn"));
        QVERIFY(audioButton);
        // isHidden() tells whether the button itself was hidden, without depending on its parents
        // being visible. Index 0 is window 2, so the button shows only there and only with audio
        // status 1.
        QCOMPARE(audioButton->isHidden(), i != 0 || audioStatus != 1);
    }
    // The restore also deletes the row whose source is unknown.
    QCOMPARE(m_db->mainRows("SELECT id FROM dp_wall_window ORDER BY id"), (QStringList{"0", "2", "4"}));
    // The previews take the sub streams for all three windows, although window 2 was stored with
    // the main stream for the wall.
    QCOMPARE(m_registry, (QStringList{"start enc-1_2 rtsp://10.0.0.7/enc-1/sub",
                                      "start cam-1_1 rtsp://10.0.0.7/cam-1/sub",
                                      "start enc-2_2 rtsp://10.0.0.7/enc-2/sub"}));

    // A later resize only moves the windows.
    screen.resize(1920, 1080);
    // The canvas is now half the wall's size, so window 0 goes from (0, 1080) with 1920 x 1080 to
    // (0, 540) with 960 x 540. No command, no mirror message and no extra window may follow, which
    // shows that the restore isn't repeated.
    QTRY_COMPARE(screen.windows[1].first->geometry(), QRect(0, 540, 960, 540));
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}}));
    QCOMPARE(mirrorTexts(), QStringList());
    QCOMPARE(screen.windows.size(), 3);
}

void TestScreenWindows::restoredPreviewShowsAfterASecond()
{
    WindowInfo row = windowInfo(1, kWallId, 1, "enc-1");
    QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
    // Source type 91, whose picture stays hidden (see typeNinetyOneSendsNoWindow()).
    WindowInfo typeless = windowInfo(2, kWallId, 2, "t91");
    typeless.left = 1920;
    QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&typeless), 0);
    Screen screen;
    // From before the restore: its delay starts as the windows are made, and the wait
    // for the restore may end well after that on a loaded machine.
    QElapsedTimer clock;
    clock.start();
    loadWall(screen);
    QCOMPARE(screen.windows.size(), 2);
    QWidget *view = screen.windows[0].first->videoView;
    QWidget *hidden = screen.windows[1].first->videoView;
    QVERIFY(!view->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 3000);
    // The bound of 900 ms leaves a little slack below the nominal second. The clock started before
    // the windows existed, so a slow machine can only make the measured time longer.
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    // Both windows came from the same restore, so the second one's delay is over by now as well,
    // and it must still be hidden.
    QTest::qWait(300);
    QVERIFY(!hidden->isVisible());
}

// The real stream registry: restored windows of a 2 x 2 wall, each fed by its own fake
// encoder on the sub-stream selector, draw their pictures at their canvas rectangles. The
// canvas is kept as a PNG (VELSTRO_ARTIFACT_DIR, else beside the test) for inspection.
void TestScreenWindows::restoredWindowsShowEncoderPictures()
{
    // init() installed the recording functions; an empty registry puts the real one back for this
    // test.
    UnitWindow::setPreviewRegistry({});
    // One encoder and the window it feeds: the colour it encodes as YUV, and the RGB colour
    // expected on the canvas.
    struct Feed
    {
        int host;
        QRect rect;
        YuvColour colour;
        QRgb expected;
    };
    const Feed feeds[] = {{21, QRect(0, 0, 1920, 1080), {76, 85, 255}, qRgb(255, 0, 0)},
                          {22, QRect(1920, 1080, 1920, 1080), {29, 255, 107}, qRgb(0, 0, 255)}};
    std::vector<std::unique_ptr<FakeEncoder>> encoders;
    std::vector<SourceInfo> &sources = *DevsMantain::instance()->sources();
    // Serves as both window id and level, so the two windows are 0 and 1.
    int windowId = 0;
    for (const Feed &feed : feeds) {
        encoders.emplace_back(new FakeEncoder(addr(feed.host)));
        FakeEncoder &encoder = *encoders.back();
        QVERIFY(encoder.listen());
        StreamGen gen({QStringLiteral("libx264"), 256, 144, 25, 10});
        QVERIFY(gen.isValid());
        const YuvColour colour = feed.colour;
        encoder.setPlaylist(FakeEncoder::pictures(
            gen.encodeClip(10, [&](AVFrame *frame, int) { fillBlocks(frame, {colour}, 1, 1); }), 0, 25, 256, 144));
        // The clip has only ten pictures, while the waits below run for up to 15 seconds, so it is
        // sent over and over.
        encoder.setRepeat(true);
        encoder.setPaced(true);
        const QByteArray id = "feed-" + QByteArray::number(feed.host);
        SourceInfo source = sourceRecord(id.constData(), 1);
        // Replaces the default address from sourceRecord(), so the preview connects to this feed's
        // own fake encoder.
        std::strcpy(source.ip, addr(feed.host).toLatin1().constData());
        // Added before the screen exists: the restore drops rows whose source isn't in this list.
        sources.push_back(source);
        WindowInfo row = windowInfo(windowId, kWallId, windowId, id.constData());
        row.left = feed.rect.x();
        row.top = feed.rect.y();
        row.width = feed.rect.width();
        row.height = feed.rect.height();
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
        ++windowId;
    }
    {
        Screen screen;
        loadWall(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.windows.size(), 2);
        for (const auto &entry : screen.windows)
            QTRY_VERIFY_WITH_TIMEOUT(entry.first->previewView->frames()->hasPicture(), 15000);
        // These four bytes of the first request hold the stream selector, a little-endian 2, the
        // same number that ends the encoder keys such as "enc-1_2".
        for (const auto &encoder : encoders)
            QCOMPARE(encoder->requests().first().mid(24, 4), QByteArray::fromHex("02000000"));
        for (const auto &entry : screen.windows)
            QTRY_VERIFY_WITH_TIMEOUT(entry.first->videoView->isVisible(), 3000);

        // Allows a difference below 60 per channel, because lossy coding and the conversion from
        // YUV shift the colours slightly. Red and blue still can't be confused: they differ by 255
        // in two channels.
        const auto near = [](QRgb got, QRgb want) {
            return qAbs(qRed(got) - qRed(want)) < 60 && qAbs(qGreen(got) - qGreen(want)) < 60
                   && qAbs(qBlue(got) - qBlue(want)) < 60;
        };
        QImage shot;
        // Takes a new picture of the canvas on each call, as the frames may not be painted yet.
        // When the wait below succeeds, shot holds the last grab, which is the one saved and
        // examined afterwards.
        const auto probe = [&](int i) {
            shot = screen.grab().toImage();
            return near(shot.pixel(screen.toCanvasRect(feeds[i].rect).center()), feeds[i].expected);
        };
        QTRY_VERIFY_WITH_TIMEOUT(probe(0) && probe(1), 5000);
        QString dir = qEnvironmentVariable("VELSTRO_ARTIFACT_DIR");
        if (dir.isEmpty())
            dir = QCoreApplication::applicationDirPath() + QStringLiteral("/artifacts");
        // QImage::save() doesn't create missing directories.
        QDir().mkpath(dir);
        QVERIFY(shot.save(dir + QStringLiteral("/wall_restored_windows.png")));
        // A cell without a window shows neither picture.
        const QRgb empty = shot.pixel(screen.toCanvasRect(QRect(1920, 0, 1920, 1080)).center());
        QVERIFY(!near(empty, feeds[0].expected) && !near(empty, feeds[1].expected));
    }
    // Checked once the screen is destroyed, since its windows hold the streams. The count may
    // reach 0 a little later, hence the wait; the encoders are declared outside the block and are
    // still running at this point.
    QTRY_COMPARE(VideoClientManager::instance()->streamCount(), 0);
}

VELSTRO_ISOLATED_TEST_MAIN(TestScreenWindows, QApplication)
#include "tst_screenwindows.moc"
