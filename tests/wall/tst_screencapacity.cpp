// The decode-capacity rules of the wall canvas (opening, replacing, moving, closing and
// the plain check) and the minimum-piece rule with its messages. The cells have no
// node bound, so nothing leaves the machine; stream switches are read from the mirror.
#include "wall/screen.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "wall/unitwindow.h"

#include "dbtestutil.h"
#include "infoprompt.h"
#include "sourcerows.h"
#include "testenv.h"

#include <QScopeGuard>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Tests write this id into the Screen, every WallNodeInfo and the dp_wall_window rows, so database
// updates made for the wall meet the rows a test created.
constexpr int kWallId = 3;
// Limit for one cell in pixels per second: exactly two 1920 x 1080 x 60 streams (2 x 124,416,000)
// or one 3840 x 2160 x 30. Several rows land exactly on it, so a load equal to the limit has to
// pass.
constexpr qint64 kCapacity = 248832000;

// 1920 x 1080 x 60 main (124,416,000), 1280 x 720 sub (27,648,000).
SourceInfo bigSource(const char *id, int stream)
{
    // The 60 counts for the main stream only. The expected loads charge the sub stream at 30
    // frames: 1280 x 720 x 30 = 27,648,000.
    return windowSourceInfo(id, 1920, 1080, 60, 1280, 720, stream);
}

// 30 frames per second.
SourceInfo sized(int width, int height, int subWidth, int subHeight, int stream)
{
    // Used where a case needs its own pixel counts: 1920 x 1080 gives 62,208,000 and 640 x 360
    // gives 6,912,000. The id is fixed, so sources that must differ from each other by id need
    // bigSource.
    return windowSourceInfo("sized", width, height, 30, subWidth, subHeight, stream);
}

} // namespace

// Each capacity test builds its own Screen, books starting loads through addWindow or straight
// into cellLoads, makes one or more calls and then compares the return value, the stream types,
// the mirrored switches and the load per cell. Checking all of them matters because a refusal must
// leave no trace in any. Qt Test runs init and cleanup around every data row, so the mirror list,
// the prompt list and the database start fresh each time.
class TestScreenCapacity : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openingTheThirdWindowSwitchesTheOthers();
    void fitCapacity_data();
    void fitCapacity();
    void windowOverTwoCellsLoadsBoth();
    void fitCapacityForSource_data();
    void fitCapacityForSource();
    void fitCapacityForMove_data();
    void fitCapacityForMove();
    void releaseCapacity_data();
    void releaseCapacity();
    void closingTheLastWindowZeroesEveryLoad();
    void reserveCapacity();
    void fitCellPieces_data();
    void fitCellPieces();

private:
    // A wall of rows x cols screens of 1920 x 1080 with no node bound.
    void setUpWall(Screen &screen, int rows, int cols);
    // A window in the list with its load booked.
    UnitWindow *addWindow(Screen &screen, int id, QRect rect, const SourceInfo &source);
    // "id:stream" of every switchvideo mirrored so far.
    QStringList switches() const;
    QStringList streams(const Screen &screen) const;

    // The environment lives for the whole run, while the database is replaced for each test or
    // data row. cleanupTestCase drops the environment only after the last cleanup has dropped the
    // database.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    // Filled by the sender lambda set in init, in sending order. The order is part of what the
    // tests compare, as in "1:1" before "0:0".
    QList<QJsonObject> m_mirror;
    InfoPrompt m_prompt;
};

void TestScreenCapacity::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    // Messages are checked in the source language (Simplified Chinese, 0), whatever the
    // machine's locale picks.
    UIData::instance()->setLanguage(0);
    // Prompt receives a pointer to a member of this object, so cleanupTestCase has to uninstall it
    // before the test object goes away.
    Prompt::install(&m_prompt);
}

void TestScreenCapacity::cleanupTestCase()
{
    Prompt::install(nullptr);
    m_env.reset();
}

void TestScreenCapacity::init()
{
    m_db.reset(new FreshDb);
    m_mirror.clear();
    m_prompt.shown.clear();
    // The sender is static and captures this, so it outlives a single Screen and stays active
    // until cleanup replaces it with an empty one. Returning true reports every message as sent.
    Screen::setMirrorSender([this](QJsonObject &obj, int, int, const QString &) {
        m_mirror.append(obj);
        return true;
    });
}

void TestScreenCapacity::cleanup()
{
    Screen::setMirrorSender({});
    // A plain processEvents call does not reliably run deleteLater requests made outside an event
    // loop, so they are flushed by type. This comes before the database is dropped, so those
    // objects are destroyed while it still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    // Catches a code path that returned while still holding the database mutex, which would
    // otherwise block a later test.
    QVERIFY(dbMutexFree());
}

void TestScreenCapacity::setUpWall(Screen &screen, int rows, int cols)
{
    screen.wallId = kWallId;
    screen.wallData.id = kWallId;
    // The narrowing is harmless for this value: 248,832,000 is well below the int maximum of
    // 2,147,483,647. The load sums are kept as qint64.
    screen.cellCapacity = int(kCapacity);
    screen.capacityCheck = true;
    screen.wallRows = rows;
    screen.wallCols = cols;
    screen.unitWidth = 1920;
    screen.unitHeight = 1080;
    screen.wallWidth = 1920 * cols;
    screen.wallHeight = 1080 * rows;
    // The canvas stays 960 x 540 for every grid, so its scale to the wall varies. The tests are
    // unaffected because they give all rectangles in wall pixels.
    screen.canvasWidth = 960;
    screen.canvasHeight = 540;
    screen.wallNodes.clear();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            WallNodeInfo node;
            // Zeroing the struct leaves every field not set below at 0, the node binding among
            // them.
            std::memset(&node, 0, sizeof node);
            node.wall_id = kWallId;
            node.row = r;
            node.col = c;
            node.width = 1920;
            node.height = 1080;
            screen.wallNodes.push_back(node);
        }
    }
    // Runs after the sizes and nodes are filled in, since the cells are made from them. The loads
    // are then keyed "row_col", so the second screen of a 1 x 2 wall is "0_1".
    screen.buildCells();
    screen.initCellLoads();
}

// Books the load without asking for room, so a test can start from any state, even a full cell.
// The rectangle is in wall pixels, and the list entry pairs the window with id + 1.
UnitWindow *TestScreenCapacity::addWindow(Screen &screen, int id, QRect rect, const SourceInfo &source)
{
    auto *window = new UnitWindow(id, QStringLiteral("win %1").arg(id), &screen);
    window->wallRect = rect;
    window->sourceInfo = source;
    screen.windows.append(qMakePair(window, id + 1));
    // Passes the window's own copy of the source rather than the parameter, so the load is booked
    // from the same data later stream switches change.
    screen.addWindowLoad(&window->sourceInfo, id, rect);
    return window;
}

// Other mirrored commands are skipped, so a test fails only on an unexpected or misordered
// switchvideo, not on unrelated traffic.
QStringList TestScreenCapacity::switches() const
{
    QStringList out;
    for (const QJsonObject &obj : m_mirror) {
        if (obj.value("cmd").toString() == "switchvideo")
            out << QStringLiteral("%1:%2").arg(obj.value("id").toInt()).arg(obj.value("stream").toInt());
    }
    return out;
}

// Reads the state held by the windows themselves, in list order. Together with switches() it shows
// that the local stream type and the mirrored command agree.
QStringList TestScreenCapacity::streams(const Screen &screen) const
{
    QStringList out;
    for (const auto &entry : screen.windows)
        out << QStringLiteral("%1:%2").arg(entry.first->windowId).arg(entry.first->sourceInfo.stream_type);
    return out;
}

// One cell: two 1920 x 1080 x 60 main windows fill it; a third opens on its main stream
// once the two others moved to their 1280 x 720 sub streams.
void TestScreenCapacity::openingTheThirdWindowSwitchesTheOthers()
{
    Screen screen;
    setUpWall(screen, 1, 1);
    addWindow(screen, 0, QRect(0, 0, 960, 540), bigSource("a", 0));
    addWindow(screen, 1, QRect(960, 0, 960, 540), bigSource("b", 0));
    // The windows need database rows here because the test ends by reading stream_type back. The
    // zeroed rows start at stream 0, so a later 1 can only come from the switch.
    for (int id : {0, 1}) {
        WindowInfo row;
        std::memset(&row, 0, sizeof row);
        row.id = id;
        row.wall_id = kWallId;
        row.width = 960;
        row.height = 540;
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
    }
    QCOMPARE(screen.cellLoads.value("0_0"), kCapacity);

    SourceInfo third = bigSource("c", 0);
    QCOMPARE(screen.fitCapacity(third, 2, QRect(0, 540, 960, 540)), 0);
    QCOMPARE(third.stream_type, 0);
    QCOMPARE(switches(), QStringList({"0:1", "1:1"}));
    QCOMPARE(streams(screen), QStringList({"0:1", "1:1"}));
    // Two sub streams and one main stream: 2 x 27,648,000 + 124,416,000 = 179,712,000. The third
    // window's load is already included, so a successful fitCapacity also books it.
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(179712000));
    QCOMPARE(m_db->mainRows("SELECT id || ':' || stream_type FROM dp_wall_window ORDER BY id"),
             QStringList({"0:1", "1:1"}));
}

// The rows walk through the order of attempts: keep everything as it is, move the neighbour to its
// sub stream, move the new window too, then refuse. A result of 0 means accepted and 1 refused.
void TestScreenCapacity::fitCapacity_data()
{
    QTest::addColumn<qint64>("extra");    // load in the cell besides the main window
    QTest::addColumn<int>("newStream");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("newStreamAfter");
    QTest::addColumn<QStringList>("switched");
    QTest::addColumn<qint64>("load");

    QTest::newRow("fits, neighbour stays on main") << qint64(0) << 0 << 0 << 0 << QStringList() << qint64(248832000);
    // On main streams the cell would hold 124,416,000 + 50,000,000 + 124,416,000 = 298,832,000,
    // over the limit. With the neighbour on sub it is 27,648,000 + 50,000,000 + 124,416,000 =
    // 202,064,000.
    QTest::newRow("neighbour to sub makes room") << qint64(50000000) << 0 << 0 << 0 << QStringList{"0:1"}
                                                 << qint64(202064000);
    // Moving only the neighbour still leaves 262,064,000, so the new window drops to sub as well:
    // 2 x 27,648,000 + 110,000,000 = 165,296,000.
    QTest::newRow("new window on sub too") << qint64(110000000) << 0 << 0 << 1 << QStringList{"0:1"}
                                           << qint64(165296000);
    // Even with both windows on sub the cell would need 275,296,000. The load therefore stays at
    // 124,416,000 + 220,000,000, and neither the neighbour nor the new source keeps a trial
    // switch.
    QTest::newRow("refused") << qint64(220000000) << 0 << 1 << 0 << QStringList() << qint64(344416000);
    QTest::newRow("already on sub, fits") << qint64(110000000) << 1 << 0 << 1 << QStringList{"0:1"}
                                          << qint64(165296000);
    QTest::newRow("already on sub, refused") << qint64(220000000) << 1 << 1 << 1 << QStringList() << qint64(344416000);
}

void TestScreenCapacity::fitCapacity()
{
    QFETCH(qint64, extra);
    QFETCH(int, newStream);
    QFETCH(int, result);
    QFETCH(int, newStreamAfter);
    QFETCH(QStringList, switched);
    QFETCH(qint64, load);

    Screen screen;
    setUpWall(screen, 1, 1);
    addWindow(screen, 0, QRect(0, 0, 960, 540), bigSource("a", 0));
    // This load belongs to no window, so no stream switch can lower it. It sets exactly how much
    // room the switches have to find.
    screen.cellLoads["0_0"] += extra;

    SourceInfo source = bigSource("n", newStream);
    QCOMPARE(screen.fitCapacity(source, 1, QRect(960, 0, 960, 540)), result);
    QCOMPARE(source.stream_type, newStreamAfter);
    QCOMPARE(switches(), switched);
    QCOMPARE(streams(screen), QStringList{switched.isEmpty() ? "0:0" : "0:1"});
    QCOMPARE(screen.cellLoads.value("0_0"), load);
}

void TestScreenCapacity::windowOverTwoCellsLoadsBoth()
{
    Screen screen;
    setUpWall(screen, 1, 2);
    SourceInfo source = bigSource("a", 0);
    // The rectangle spans x 1800 to 2040, 120 pixels on each screen. Each cell is charged the full
    // 124,416,000, because the load is not divided by the area covered.
    QCOMPARE(screen.fitCapacity(source, 0, QRect(1800, 0, 240, 200)), 0);
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(124416000));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(124416000));
    QVERIFY(screen.reserveCapacity(&source, 1, QRect(1920, 0, 100, 100)));
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(124416000));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(248832000));
}

// The old source's load is taken out before the new one is tried, and only the replacing source
// may change stream. The neighbours are not asked to make room.
void TestScreenCapacity::fitCapacityForSource_data()
{
    QTest::addColumn<SourceInfo>("current"); // the window's source
    QTest::addColumn<qint64>("extra");
    QTest::addColumn<SourceInfo>("next");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("nextStreamAfter");
    QTest::addColumn<qint64>("load");

    // 3840 x 2160 x 30 main: 248,832,000; its 1280 x 720 sub: 27,648,000.
    const SourceInfo large = sized(3840, 2160, 1280, 720, 0);
    QTest::newRow("fits as it is") << bigSource("a", 0) << qint64(0) << bigSource("b", 0) << 0 << 0
                                   << qint64(124416000);
    // Without the old source, the main stream would need 100,000,000 + 248,832,000, which is too
    // much. The sub stream gives 100,000,000 + 27,648,000 = 127,648,000.
    QTest::newRow("new source on its sub stream") << bigSource("a", 0) << qint64(100000000) << large << 0 << 1
                                                  << qint64(127648000);
    // The cell is already over its limit at 230,000,000 + 27,648,000 = 257,648,000. The call still
    // returns 0, because falling back to sub ends at the source and stream the window already
    // shows and adds no load.
    QTest::newRow("same source forced to sub: nothing changes")
        << bigSource("a", 1) << qint64(230000000) << bigSource("a", 0) << 0 << 1 << qint64(257648000);
    // Main and sub are the same size here, so the fallback gains nothing: 124,416,000 +
    // 248,832,000 is over the limit either way. A caller must not read next.stream_type as
    // unchanged after a refusal, since it is left at 1.
    QTest::newRow("refused, flag still set") << bigSource("a", 0) << qint64(124416000) << sized(3840, 2160, 3840, 2160, 0)
                                             << 1 << 1 << qint64(248832000);
    // The rest of the cell holds 221,184,000, and a 1920 x 1080 x 30 sub stream adds 62,208,000,
    // giving 283,392,000. The old booking of 248,832,000 has to be back in place afterwards.
    QTest::newRow("new source already on sub, refused")
        << bigSource("a", 1) << qint64(221184000) << sized(3840, 2160, 1920, 1080, 1) << 1 << 1 << qint64(248832000);
}

void TestScreenCapacity::fitCapacityForSource()
{
    QFETCH(SourceInfo, current);
    QFETCH(qint64, extra);
    QFETCH(SourceInfo, next);
    QFETCH(int, result);
    QFETCH(int, nextStreamAfter);
    QFETCH(qint64, load);

    Screen screen;
    setUpWall(screen, 1, 1);
    UnitWindow *window = addWindow(screen, 0, QRect(0, 0, 960, 540), current);
    screen.cellLoads["0_0"] += extra;
    QCOMPARE(screen.fitCapacityForSource(next, window), result);
    QCOMPARE(next.stream_type, nextStreamAfter);
    QCOMPARE(screen.cellLoads.value("0_0"), load);
    // The window itself is never switched here.
    QCOMPARE(window->sourceInfo.stream_type, current.stream_type);
    QVERIFY(switches().isEmpty());
}

void TestScreenCapacity::fitCapacityForMove_data()
{
    QTest::addColumn<int>("stream");       // the moving window's
    QTest::addColumn<int>("mayReturn");
    QTest::addColumn<QRect>("to");
    QTest::addColumn<qint64>("extra");     // added to cell 0_1, which holds main window 1
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("switched");
    QTest::addColumn<qint64>("load00");
    QTest::addColumn<qint64>("load01");

    // Window 0 starts at (0, 0, 960, 540) in cell 0_0; window 1, main, sits in 0_1.
    const QRect intoNext(2880, 540, 960, 540);
    // A move inside one cell can also raise the stream. The window's own 27,648,000 is replaced by
    // 124,416,000, not added to it.
    QTest::newRow("sub window returns to main where it fits")
        << 1 << 1 << QRect(960, 540, 960, 540) << qint64(0) << 0 << QStringList{"0:0"} << qint64(124416000)
        << qint64(124416000);
    QTest::newRow("sub window stays on sub without the return asked")
        << 1 << 0 << QRect(960, 540, 960, 540) << qint64(0) << 0 << QStringList() << qint64(27648000)
        << qint64(124416000);
    QTest::newRow("sub window returns to main into the next cell")
        << 1 << 1 << intoNext << qint64(0) << 0 << QStringList{"0:0"} << qint64(0) << qint64(248832000);
    // The neighbour is switched down before the moving window is switched up, and the expected
    // list fixes that order. The new cell ends at 27,648,000 + 50,000,000 + 124,416,000 =
    // 202,064,000.
    QTest::newRow("sub window returns, neighbour to sub")
        << 1 << 1 << intoNext << qint64(50000000) << 0 << QStringList{"1:1", "0:0"} << qint64(0) << qint64(202064000);
    // A return to main would need 302,064,000 even with the neighbour on sub, so the window keeps
    // its sub stream: 2 x 27,648,000 + 150,000,000 = 205,296,000. No switch is mirrored for the
    // window that did not change.
    QTest::newRow("sub window enters on sub, neighbour to sub")
        << 1 << 1 << intoNext << qint64(150000000) << 0 << QStringList{"1:1"} << qint64(0) << qint64(205296000);
    // Both on sub would still need 285,296,000. The window's load then has to remain in the cell
    // it came from, with nothing added to the target.
    QTest::newRow("sub window refused") << 1 << 1 << intoNext << qint64(230000000) << 1 << QStringList()
                                        << qint64(27648000) << qint64(354416000);
    QTest::newRow("main window enters") << 0 << 1 << intoNext << qint64(0) << 0 << QStringList() << qint64(0)
                                        << qint64(248832000);
    QTest::newRow("main window enters, neighbour to sub")
        << 0 << 1 << intoNext << qint64(50000000) << 0 << QStringList{"1:1"} << qint64(0) << qint64(202064000);
    QTest::newRow("main window enters on sub") << 0 << 1 << intoNext << qint64(110000000) << 0
                                               << QStringList{"1:1", "0:1"} << qint64(0) << qint64(165296000);
    QTest::newRow("main window refused") << 0 << 1 << intoNext << qint64(220000000) << 1 << QStringList()
                                         << qint64(124416000) << qint64(344416000);
    QTest::newRow("move within its cell") << 0 << 0 << QRect(960, 540, 960, 540) << qint64(0) << 0 << QStringList()
                                          << qint64(124416000) << qint64(124416000);
}

void TestScreenCapacity::fitCapacityForMove()
{
    QFETCH(int, stream);
    QFETCH(int, mayReturn);
    QFETCH(QRect, to);
    QFETCH(qint64, extra);
    QFETCH(int, result);
    QFETCH(QStringList, switched);
    QFETCH(qint64, load00);
    QFETCH(qint64, load01);

    Screen screen;
    setUpWall(screen, 1, 2);
    UnitWindow *moving = addWindow(screen, 0, QRect(0, 0, 960, 540), bigSource("a", stream));
    addWindow(screen, 1, QRect(1920, 0, 960, 540), bigSource("b", 0));
    screen.cellLoads["0_1"] += extra;
    // Taken after the extra load is added and before the call, so a refused move can be compared
    // with the exact earlier streams.
    const QStringList before = streams(screen);

    QCOMPARE(screen.fitCapacityForMove(to, moving, mayReturn), result);
    QCOMPARE(switches(), switched);
    if (result == 1)
        QCOMPARE(streams(screen), before);
    QCOMPARE(screen.cellLoads.value("0_0"), load00);
    QCOMPARE(screen.cellLoads.value("0_1"), load01);
}

void TestScreenCapacity::releaseCapacity_data()
{
    QTest::addColumn<bool>("thirdWindow"); // another window in the sub window's cell area
    QTest::addColumn<SourceInfo>("subSource");
    QTest::addColumn<QStringList>("switched");
    QTest::addColumn<qint64>("load");

    QTest::newRow("alone: back to main") << false << bigSource("b", 1) << QStringList{"1:0"} << qint64(124416000);
    // Going back to main would fit, at 124,416,000 + 6,912,000. The window stays on sub because of
    // the other window in its cell, not for lack of room.
    QTest::newRow("another window near: stays on sub") << true << bigSource("b", 1) << QStringList()
                                                       << qint64(27648000 + 6912000);
    // 3840 x 2160 x 60 would overload the decoder on its main stream: it stays on sub.
    QTest::newRow("main stream too large: stays on sub") << false << windowSourceInfo("b", 3840, 2160, 60, 1280, 720, 1) << QStringList()
                                                         << qint64(27648000);
}

void TestScreenCapacity::releaseCapacity()
{
    QFETCH(bool, thirdWindow);
    QFETCH(SourceInfo, subSource);
    QFETCH(QStringList, switched);
    QFETCH(qint64, load);

    Screen screen;
    setUpWall(screen, 1, 1);
    UnitWindow *closing = addWindow(screen, 0, QRect(0, 0, 960, 540), bigSource("a", 0));
    addWindow(screen, 1, QRect(960, 0, 960, 540), subSource);
    if (thirdWindow)
        addWindow(screen, 2, QRect(0, 540, 640, 360), sized(640, 360, 640, 360, 1));

    QCOMPARE(screen.releaseCapacity(closing), 0);
    QCOMPARE(switches(), switched);
    QCOMPARE(screen.cellLoads.value("0_0"), load);
}

void TestScreenCapacity::closingTheLastWindowZeroesEveryLoad()
{
    Screen screen;
    setUpWall(screen, 1, 2);
    UnitWindow *only = addWindow(screen, 0, QRect(0, 0, 960, 540), bigSource("a", 0));
    // The window never touched this cell, so only a reset of all loads can clear the 5. Taking off
    // the window's own load would leave it.
    screen.cellLoads["0_1"] = 5; // left over from elsewhere
    QCOMPARE(screen.releaseCapacity(only), 0);
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(0));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(0));

    // Closing one of two: its load leaves only its cells, never below 0.
    addWindow(screen, 1, QRect(1920, 0, 960, 540), bigSource("b", 0));
    UnitWindow *left = addWindow(screen, 2, QRect(0, 0, 960, 540), bigSource("c", 0));
    // Less than the 124,416,000 the window gives back, so a plain subtraction would go negative.
    // The result has to stop at 0.
    screen.cellLoads["0_0"] = 1000;
    QCOMPARE(screen.releaseCapacity(left), 0);
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(0));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(124416000));
}

void TestScreenCapacity::reserveCapacity()
{
    Screen screen;
    setUpWall(screen, 1, 2);
    addWindow(screen, 0, QRect(1920, 0, 960, 540), bigSource("a", 0));
    screen.cellLoads["0_1"] += 100000000;
    SourceInfo source = bigSource("n", 0);
    // The second cell is short: refused, no cell booked, no stream changed.
    QVERIFY(!screen.reserveCapacity(&source, 1, QRect(1800, 0, 400, 400)));
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(0));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(224416000));
    QVERIFY(switches().isEmpty());
    QVERIFY(screen.reserveCapacity(&source, 1, QRect(0, 0, 400, 400)));
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(124416000));
}

// By the row names, mode 0 opens, 1 moves, 2 resizes and 3 replaces. Code 0 accepts, 1 means an
// empty source or window, 2 a source that is too small and 3 a piece that is too thin. With a
// non-zero code the result is the rectangle as given.
void TestScreenCapacity::fitCellPieces_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<SourceInfo>("source");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QRect>("result");
    QTest::addColumn<QString>("message");

    const SourceInfo full = sized(1920, 1080, 640, 360, 0);
    const QString tooSmall = QString::fromUtf8("提示|信源分辨率太小");
    const QString empty = QString::fromUtf8("提示|信源分辨率不能为空");
    const QString thin = QString::fromUtf8("提示|替换失败，替换后单节点窗口信源大小须大于64");
    const QRect whole(0, 0, 1920, 1080);
    const QRect sliverRight(1110, 0, 840, 540); // 30 pixels on the second screen
    QTest::newRow("320 x 180 passes (P 386)") << whole << sized(320, 180, 0, 0, 0) << 0 << 0 << whole << QString();
    QTest::newRow("100 x 56 too small (P 1230)") << whole << sized(100, 56, 0, 0, 0) << 0 << 2 << whole << tooSmall;
    QTest::newRow("0 x 0") << whole << sized(0, 0, 0, 0, 0) << 0 << 1 << whole << empty;
    // The main stream has a valid size, but stream 1 is selected, so the size of the selected
    // stream decides.
    QTest::newRow("empty sub stream") << whole << sized(1920, 1080, 0, 0, 1) << 1 << 1 << whole << empty;
    QTest::newRow("empty window") << QRect(10, 10, 0, 100) << full << 0 << 1 << QRect(10, 10, 0, 100) << empty;
    // The window ends at 1110 + 840 = 1950, 30 pixels past the screen edge at 1920. A move keeps
    // the size and shifts x to 1080, while opening and resizing keep x and cut the width to 810.
    QTest::newRow("move: sliver shifted back") << sliverRight << full << 1 << 0 << QRect(1080, 0, 840, 540)
                                               << QString();
    QTest::newRow("move: left sliver shifted on") << QRect(1890, 0, 840, 540) << full << 1 << 0
                                                  << QRect(1920, 0, 840, 540) << QString();
    QTest::newRow("open: sliver cut off") << sliverRight << full << 0 << 0 << QRect(1110, 0, 810, 540) << QString();
    QTest::newRow("open: left sliver cut off") << QRect(1890, 0, 840, 540) << full << 0 << 0
                                               << QRect(1920, 0, 810, 540) << QString();
    QTest::newRow("resize: sliver cut off") << sliverRight << full << 2 << 0 << QRect(1110, 0, 810, 540) << QString();
    QTest::newRow("open: sliver below cut off") << QRect(0, 600, 960, 510) << full << 0 << 0 << QRect(0, 600, 960, 480)
                                                << QString();
    QTest::newRow("replace: thin piece refused") << sliverRight << full << 3 << 3 << sliverRight << thin;
    // The piece on the first screen is 1920 - 1820 = 100 pixels wide, under the 386 that a 320 x
    // 180 source needs at this window size. The next row passes the same rectangle with a larger
    // source.
    QTest::newRow("replace: piece under the source's P refused")
        << QRect(1820, 0, 1920, 1080) << sized(320, 180, 0, 0, 0) << 3 << 3 << QRect(1820, 0, 1920, 1080) << thin;
    QTest::newRow("replace: same piece passes a small P")
        << QRect(1820, 0, 1920, 1080) << full << 3 << 0 << QRect(1820, 0, 1920, 1080) << QString();
    // The left and top edges go from 1 to 0, while the far edges at 642 and 362 are already even
    // and stay. The size therefore grows by one pixel each way.
    QTest::newRow("edges rounded down") << QRect(1, 1, 641, 361) << full << 0 << 0 << QRect(0, 0, 642, 362)
                                        << QString();
}

void TestScreenCapacity::fitCellPieces()
{
    QFETCH(QRect, rect);
    QFETCH(SourceInfo, source);
    QFETCH(int, mode);
    QFETCH(int, code);
    QFETCH(QRect, result);
    QFETCH(QString, message);

    Screen screen;
    setUpWall(screen, 2, 2);
    // Preset to a rectangle no row expects, so a path that returns without writing the output
    // fails the comparison, refusals included.
    QRect out(-5, -5, 1, 1);
    QCOMPARE(screen.fitCellPieces(&rect, &out, &source, mode), code);
    QCOMPARE(out, result);
    // The box is posted to the event loop.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Compares the whole list, so a second message, or any message on an accepted case, fails too.
    QCOMPARE(m_prompt.shown, message.isEmpty() ? QStringList() : QStringList{message});
}


QTEST_MAIN(TestScreenCapacity)
#include "tst_screencapacity.moc"
