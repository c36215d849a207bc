// A wall shown for the first time while the database file is held (another program reading
// or writing it, or a full disk) and a write of this PC waits: until its stored windows are
// read in order with the writes the canvas is not laid out, tells its decoders nothing and
// takes no open; then the canvas, the rows, the decoders and a restart agree, and an open
// takes a free id. Decoders are fake nodes on 127.0.141.11-14, the audio node on .21.
#include "wall/screen.h"

#include "base/hooks.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/walltable.h"
#include "db/wallnodetable.h"
#include "db/wallwindowtable.h"
#include "net/devsmantain.h"
#include "wall/unitwindow.h"

#include "commandfence.h"
#include "fakenode.h"
#include "filehold.h"
#include "hangguard.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "plainvideoviews.h"
#include "smallfs.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace HeldFileCase;

namespace {

constexpr int kBlock = 141;
constexpr int kWallId = 4;
// Another wall, whose audio mode is the write that waits.
constexpr int kOtherWall = 5;

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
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

QVector<int> idsOf(const Screen &screen)
{
    QVector<int> ids;
    for (const QPair<UnitWindow *, int> &entry : screen.windows)
        ids << entry.first->windowId;
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

class TestScreenHeldFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void firstShowWaitsForItsRows_data();
    void firstShowWaitsForItsRows();
    void unreadRowsAreAskedForAgain();

private:
    // The wall of kWallId with its four decoders and audio node, on a canvas not shown.
    void setUpWall(Screen &screen);
    // Per decoder, what it received since the last drain.
    QList<QStringList> drain();

    HeldFileFixture m_held;
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<PlainVideoViews> m_views;
    std::vector<std::unique_ptr<FakeNode>> m_nodes;
    QVector<int> m_seen;
    InfoPrompt m_prompt;
};

void TestScreenHeldFile::initTestCase()
{
    AppHooks::setNotifierFactory([](QObject *) -> Notifier * { return new SilentNotifier; });
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    QVERIFY(m_held.setUp());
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

void TestScreenHeldFile::cleanupTestCase()
{
    Prompt::install(nullptr);
    m_nodes.clear();
    m_views.reset();
    m_held.tearDown();
    m_env.reset();
    AppHooks::setNotifierFactory({});
}

void TestScreenHeldFile::init()
{
    QVERIFY(m_held.freshDb());
    m_prompt.shown.clear();
    m_prompt.notices.clear();
    UIData::instance()->setPreviewVal(1, 1);
    UnitWindow::setPreviewRegistry({[](StreamView *, QString, QString, int, QString, int, bool) {},
                                    [](StreamView *, QString, QString, int, int, bool) {}});
    *DevsMantain::instance()->sources() = {source("enc-1"), source("enc-2"), source("enc-3")};
    drain();
}

void TestScreenHeldFile::cleanup()
{
    UnitWindow::setPreviewRegistry({});
    DevsMantain::instance()->sources()->clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_held.dropDb();
}

void TestScreenHeldFile::setUpWall(Screen &screen)
{
    WallData wall = wall2x2(kWallId);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWallId, addr(11 + i).toLatin1().constData(), i / 2, i % 2), 0);
    WallAudioNode audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = kWallId;
    std::strcpy(audio.ip, addr(21).toLatin1().constData());
    QCOMPARE(SQLiteDB::WallAudioNodeTable().insertOne(&audio), 0);
    screen.setWallInfo(wall);
    screen.resize(960, 540);
}

QList<QStringList> TestScreenHeldFile::drain()
{
    QList<QStringList> out;
    for (size_t i = 0; i + 1 < m_nodes.size(); ++i)
        out << commandsUntilFence(*m_nodes[i], &m_seen[int(i)]);
    commandsUntilFence(*m_nodes.back(), &m_seen.back());
    return out;
}

void TestScreenHeldFile::firstShowWaitsForItsRows_data()
{
    addFileHoldRows("wall first shown");
}

void TestScreenHeldFile::firstShowWaitsForItsRows()
{
    QFETCH(FileHoldKind, hold);
    if (!HeldFileFixture::canMake(hold))
        QSKIP(SmallFileSystem::skipReason());
    QCOMPARE(addWall(kOtherWall), 0);
    const QStringList stored{"0", "1", "2"};
    for (const WindowInfo &row : {liveRow(0, QRect(0, 0, 1920, 1080), "enc-1", 0),
                                  liveRow(1, QRect(1920, 0, 1920, 1080), "enc-2", 1),
                                  liveRow(2, QRect(0, 1080, 1920, 1080), "enc-3", 2)})
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
    const auto liveRows = [this] {
        return m_held.mainRows(QStringLiteral("SELECT id FROM dp_wall_window WHERE wall_id = %1 ORDER BY id").arg(kWallId));
    };
    auto screen = std::make_unique<Screen>();
    setUpWall(*screen);
    if (QTest::currentTestFailed())
        return;
    drain();

    const std::unique_ptr<FileHold> held = m_held.hold(hold);
    QVERIFY(held->start());
    const auto runs = queueOneWrite([] { SQLiteDB::WallTable().updateAudioMode(kOtherWall, 1); });
    QVERIFY(waitUntilHeld(hold, *runs, kHangGuardMs));
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    // The held file keeps the rows from the canvas for as long as it is held.
    const int before = *runs;
    QVERIFY(QTest::qWaitFor([&] { return hold == FileHoldKind::Writer || *runs >= before + 2; }, kHangGuardMs));
    QTest::qWait(200);
    QCOMPARE(screen->restored, 0);
    QVERIFY(screen->layoutWaits());
    QVERIFY(screen->windows.isEmpty());
    for (const QStringList &sent : drain())
        QVERIFY2(sent.isEmpty(), qPrintable(sent.join(' ')));
    // An open now would take an id before the stored ones are known: refused, with why.
    SourceInfo encoder = source("enc-1");
    screen->openWindow(encoder, QRect(1920, 1080, 1920, 1080), nullptr, 0);
    QVERIFY(screen->windows.isEmpty());
    QVERIFY2(saysItWaitsForWindows(m_prompt.notices), qPrintable(m_prompt.notices.join('/')));

    held->release();
    QTRY_COMPARE_WITH_TIMEOUT(screen->restored, 1, kHangGuardMs);
    QCOMPARE(idsOf(*screen), (QVector<int>{0, 1, 2}));
    settleDatabaseWrites();
    QCOMPARE(liveRows(), stored);
    for (const QStringList &sent : drain()) {
        QCOMPARE(sentIds(sent, "check"), stored);
        QCOMPARE(sentIds(sent, "openwindow"), stored);
    }

    // The next open takes the first id no stored window has.
    screen->openWindow(encoder, QRect(1920, 1080, 1920, 1080), nullptr, 0);
    QCOMPARE(idsOf(*screen), (QVector<int>{0, 1, 2, 3}));
    settleDatabaseWrites();
    QCOMPARE(liveRows(), (QStringList{"0", "1", "2", "3"}));
    for (const QStringList &sent : drain())
        QCOMPARE(sentIds(sent, "openwindow"), QStringList{"3"});

    // A restart shows what this canvas shows.
    screen.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Screen restarted;
    WallData wall = wall2x2(kWallId);
    restarted.setWallInfo(wall);
    restarted.resize(960, 540);
    restarted.show();
    QTRY_COMPARE_WITH_TIMEOUT(restarted.restored, 1, kHangGuardMs);
    QCOMPARE(idsOf(restarted), (QVector<int>{0, 1, 2, 3}));
    for (const QStringList &sent : drain())
        QCOMPARE(sentIds(sent, "check"), (QStringList{"0", "1", "2", "3"}));
}

// Rows the database thread could not read (their table is not there) are no answer: the
// canvas stays not laid out and silent, and asks again until it can read them.
void TestScreenHeldFile::unreadRowsAreAskedForAgain()
{
    for (const WindowInfo &row : {liveRow(0, QRect(0, 0, 1920, 1080), "enc-1", 0),
                                  liveRow(1, QRect(1920, 0, 1920, 1080), "enc-2", 1)})
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
    Screen screen;
    setUpWall(screen);
    if (QTest::currentTestFailed())
        return;
    drain();
    QCOMPARE(TempDb::exec(m_held.mainPath(), "ALTER TABLE dp_wall_window RENAME TO dp_wall_window_away"), 0);
    LogCapture log;
    screen.show();
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("stored windows not read")), 2, kHangGuardMs);
    QCOMPARE(screen.restored, 0);
    QVERIFY(screen.layoutWaits());
    for (const QStringList &sent : drain())
        QVERIFY2(sent.isEmpty(), qPrintable(sent.join(' ')));

    QCOMPARE(TempDb::exec(m_held.mainPath(), "ALTER TABLE dp_wall_window_away RENAME TO dp_wall_window"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(screen.restored, 1, kHangGuardMs);
    QCOMPARE(idsOf(screen), (QVector<int>{0, 1}));
    for (const QStringList &sent : drain())
        QCOMPARE(sentIds(sent, "check"), (QStringList{"0", "1"}));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rerun = SmallFileSystem::rerunInMountNamespace();
    if (rerun >= 0)
        return rerun;
    TestScreenHeldFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenheldfile.moc"
