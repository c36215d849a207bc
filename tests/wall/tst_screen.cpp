// The wall canvas on database rows: construction, loading a wall record with its nodes,
// audio nodes and grid, resizing, window ids and selection, source lookup, moving loads,
// the windows around a rectangle, the level order and the two window-row writes; the
// set-up's wiring, a stored running plan, the background path, node states, the zoom
// target and the split-mode setting.
#include "wall/screen.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/sourcetable.h"
#include "db/usertable.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "db/wallplantable.h"
#include "db/wallwindowtable.h"
#include "net/devsmantain.h"
#include "net/noderecords.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/pollqueries.h"
#include "wall/unitwindow.h"

#include "dbtestutil.h"
#include "logcapture.h"
#include "sourcerows.h"
#include "testenv.h"
#include "wallrows.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

constexpr int kWallId = 3;

WallData wallRecord(int rows, int cols, int ledw, int ledh)
{
    WallData wall;
    std::memset(&wall, 0, sizeof wall);
    wall.id = kWallId;
    std::strcpy(wall.name, "wall");
    wall.rows = rows;
    wall.cols = cols;
    wall.unitw = rows > 0 && cols > 0 ? ledw / cols : 0;
    wall.unith = rows > 0 && cols > 0 ? ledh / rows : 0;
    wall.ledw = ledw;
    wall.ledh = ledh;
    wall.grid_standard = 1;
    wall.grid_row = 3;
    wall.grid_col = 3;
    wall.grid_mode = 0;
    wall.grid_tw = 1920;
    wall.grid_th = 1080;
    wall.audio_mode = 1;
    wall.node_type = 53;
    wall.protocol = 2;
    return wall;
}

void sendResize(QWidget *widget, QSize size, QSize old)
{
    QResizeEvent event(size, old);
    QCoreApplication::sendEvent(widget, &event);
}

SourceInfo windowSource(int stream)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    s.width = 1920;
    s.height = 1080;
    s.fps = 30;
    s.sub_width = 640;
    s.sub_height = 360;
    s.stream_type = stream;
    return s;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

DevNetState devState(const char *ip, int state)
{
    DevNetState s;
    std::strncpy(s.ip, ip, sizeof s.ip - 1);
    s.state = state;
    return s;
}

} // namespace

class TestScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void construction();
    void setWallInfoLoadsRecordAndLists();
    void setWallInfoGrid_data();
    void setWallInfoGrid();
    void setWallInfoResetsLoads();
    void resize_data();
    void resize();
    void laterResizeRebuildsCells();
    void nextWindowId_data();
    void nextWindowId();
    void selectedWindowId();
    void findSourceSearchesEveryKnownSource();
    void moveWindowLoadOfWindow();
    void collectWindowsNear_data();
    void collectWindowsNear();
    void sortWindowsByLevel();
    void saveWindowLevelAndRect();
    void destructionReleasesWindows();
    void setWallInfoWiresTheCanvas();
    void storedRunningPlanResumes();
    void planRunningBeforeTheCanvasCovers();
    void backgroundPath_data();
    void backgroundPath();
    void nodeStates();
    void zoomTargetUniform_data();
    void zoomTargetUniform();
    void zoomTargetCustom_data();
    void zoomTargetCustom();
    void applyGridSetting();
    void gridCountsAreCut_data();
    void gridCountsAreCut();
    void recordSizesAreBounded_data();
    void recordSizesAreBounded();

private:
    // Adds a window to the canvas's list.
    UnitWindow *addWindow(Screen &screen, int id, int level, QRect wallRect = QRect(), int stream = 0);
    // The wall stored with 2 x 2 cells of 1920 x 1080, bound nodes, audio nodes and grid.
    void storeWall(const WallData &wall);
    // A stored 2 x 2 wall of 3840 x 2160 loaded into the canvas, resized to 960 x 540.
    void loadWall(Screen &screen);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
};

void TestScreen::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
}

void TestScreen::init()
{
    m_db.reset(new FreshDb);
}

void TestScreen::cleanup()
{
    PollQueries::setPlanStarter({});
    PollQueries::setPlanRunning({});
    m_db.reset();
    QVERIFY(dbMutexFree());
}

UnitWindow *TestScreen::addWindow(Screen &screen, int id, int level, QRect wallRect, int stream)
{
    auto *window = new UnitWindow(id, QStringLiteral("win %1").arg(id), &screen);
    window->wallRect = wallRect;
    window->sourceInfo = windowSource(stream);
    screen.windows.append(qMakePair(window, level));
    return window;
}

void TestScreen::storeWall(const WallData &wall)
{
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    SQLiteDB::WallNodeTable nodes;
    QCOMPARE(nodes.addWallNode(kWallId, "10.0.0.11", 1, 1), 0);
    QCOMPARE(nodes.addWallNode(kWallId, "10.0.0.10", 0, 0), 0);
    WallAudioNode audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = kWallId;
    std::strcpy(audio.ip, "10.0.0.20");
    QCOMPARE(SQLiteDB::WallAudioNodeTable().insertOne(&audio), 0);
}

void TestScreen::loadWall(Screen &screen)
{
    const WallData wall = wallRecord(2, 2, 3840, 2160);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    screen.setWallInfo(wall);
    sendResize(&screen, QSize(960, 540), QSize(0, 0));
}

void TestScreen::construction()
{
    Screen screen;
    QCOMPARE(screen.wallType, 1);
    QCOMPARE(screen.objectName(), QStringLiteral("Screen"));
    QVERIFY(screen.acceptDrops());
    QVERIFY(screen.selectionBand);
    QCOMPARE(screen.selectionBand->parentWidget(), &screen);
    QVERIFY(screen.selectionBand->isHidden());
    QVERIFY(screen.selectionBand->autoFillBackground());
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(screen.selectionBand->palette().color(group, QPalette::Window), QColor(0, 110, 255, 80));

    QCOMPARE(screen.alignX, 2);
    QCOMPARE(screen.alignY, 2);
    QCOMPARE(screen.maxWindows, 512);
    QCOMPARE(screen.cellCapacity, 0);
    QVERIFY(!screen.capacityCheck);
    QVERIFY(!screen.overlapAllowed);
    QVERIFY(!screen.freePlacement);
    QVERIFY(screen.streamBalancing);
    QCOMPARE(screen.pieceRule, 0);
    QCOMPARE(screen.minWidth, 64);
    QCOMPARE(screen.minHeight, 64);
    QCOMPARE(screen.gridStandard, 0);
    QCOMPARE(screen.gridRows, 1);
    QCOMPARE(screen.gridCols, 1);
    QCOMPARE(screen.gridRefWidth, 1920);
    QCOMPARE(screen.gridRefHeight, 1080);
    QCOMPARE(screen.labelColor, QStringLiteral("#c4c4c4"));
    QCOMPARE(screen.labelFontSize, GlobalData::instance()->getDefaultFontSize());
    QVERIFY(screen.showFrame);
    QCOMPARE(screen.restored, 0);
    QCOMPARE(screen.bandRect, QRect(-1, -1, 0, 0));
    QCOMPARE(screen.encoderSources, DevsMantain::instance()->sources());
    QCOMPARE(screen.canvasWidth, 0);
    // The two node icons come from the source tree's resources and differ.
    QVERIFY(!screen.nodeOnlineIcon.isNull());
    QVERIFY(!screen.nodeOfflineIcon.isNull());
    QVERIFY(screen.nodeOnlineIcon.toImage() != screen.nodeOfflineIcon.toImage());

    // Before the geometry is known: no cell, no split cell, snapping only aligns.
    QVERIFY(screen.cells.empty());
    QCOMPARE(screen.dropRectAt(10, 10), QRect(-1, -1, 0, 0));
    screen.gridStandard = 1;
    QCOMPARE(screen.snapRect(QRect(3, 5, 102, 100)), QRect(4, 6, 102, 100));
}

void TestScreen::setWallInfoLoadsRecordAndLists()
{
    WallData wall = wallRecord(2, 2, 3840, 2160);
    storeWall(wall);

    Screen screen;
    screen.setWallInfo(wall);

    QCOMPARE(screen.wallId, kWallId);
    QCOMPARE(screen.wallData.id, kWallId);
    QCOMPARE(QString::fromLatin1(screen.wallData.name), QStringLiteral("wall"));
    QCOMPARE(screen.audioState.wall_id, kWallId);
    QCOMPARE(screen.audioState.win_id, -1);
    QCOMPARE(screen.audioState.status, 0);
    QCOMPARE(screen.audioState.volume, 0);
    QCOMPARE(screen.nodeType, 53);
    QCOMPARE(screen.audioMode, 1);
    QCOMPARE(screen.streamProtocol, 2);
    QCOMPARE(screen.wallRows, 2);
    QCOMPARE(screen.wallCols, 2);
    QCOMPARE(screen.unitWidth, 1920);
    QCOMPARE(screen.unitHeight, 1080);
    QCOMPARE(screen.wallWidth, 3840);
    QCOMPARE(screen.wallHeight, 2160);
    QCOMPARE(screen.aspectGcd, 240);
    QCOMPARE(screen.gridStandard, 1);
    QCOMPARE(screen.gridRows, 3);
    QCOMPARE(screen.gridCols, 3);
    QCOMPARE(screen.gridMode, 0);

    QCOMPARE(screen.cellCapacity, 248832000);
    QVERIFY(screen.capacityCheck);
    QVERIFY(!screen.overlapAllowed);
    QVERIFY(!screen.freePlacement);
    QCOMPARE(screen.pieceRule, 1);
    QCOMPARE(screen.minWidth, 64);
    QCOMPARE(screen.minHeight, 64);

    QCOMPARE(int(screen.wallNodes.size()), 4);
    QStringList nodes;
    for (const WallNodeInfo &n : screen.wallNodes)
        nodes << QStringLiteral("%1_%2 %3").arg(n.row).arg(n.col).arg(QString::fromLatin1(n.ip));
    QCOMPARE(nodes, QStringList({"0_0 10.0.0.10", "0_1 ", "1_0 ", "1_1 10.0.0.11"}));
    QCOMPARE(int(screen.audioNodes.size()), 1);
    QCOMPARE(QString::fromLatin1(screen.audioNodes[0].ip), QStringLiteral("10.0.0.20"));

    QCOMPARE(screen.cellLoads.keys(), QStringList({"0_0", "0_1", "1_0", "1_1"}));
    // No cells before the first resize.
    QVERIFY(screen.cells.empty());
}

void TestScreen::setWallInfoGrid_data()
{
    QTest::addColumn<QSize>("reference");
    QTest::addColumn<QSize>("wallSize");
    QTest::addColumn<QVector<QRect>>("stored");
    QTest::addColumn<QVector<QRect>>("loaded");

    QTest::newRow("reference 1920 x 1080 on 3840 x 2160")
        << QSize(1920, 1080) << QSize(3840, 2160) << QVector<QRect>{QRect(3, 5, 101, 51)}
        << QVector<QRect>{QRect(6, 10, 202, 102)};
    QTest::newRow("no reference scales against 1920 x 1080")
        << QSize(0, 0) << QSize(3840, 2160) << QVector<QRect>{QRect(3, 5, 101, 51)}
        << QVector<QRect>{QRect(6, 10, 202, 102)};
    QTest::newRow("scaled to nothing is still stored")
        << QSize(1000, 1000) << QSize(1920, 1080) << QVector<QRect>{QRect(1, 1, 1, 1), QRect(500, 500, 500, 500)}
        << QVector<QRect>{QRect(0, 0, 0, 0), QRect(960, 540, 960, 540)};
    QTest::newRow("unusable rows are skipped")
        << QSize(1920, 1080) << QSize(1920, 1080)
        << QVector<QRect>{QRect(-2, 0, 10, 10), QRect(0, -2, 10, 10), QRect(0, 0, 0, 10), QRect(0, 0, 10, -4),
                          QRect(4, 4, 10, 10)}
        << QVector<QRect>{QRect(4, 4, 10, 10)};
}

void TestScreen::setWallInfoGrid()
{
    QFETCH(QSize, reference);
    QFETCH(QSize, wallSize);
    QFETCH(QVector<QRect>, stored);
    QFETCH(QVector<QRect>, loaded);

    WallData wall = wallRecord(1, 1, wallSize.width(), wallSize.height());
    wall.grid_standard = 0;
    wall.grid_tw = reference.width();
    wall.grid_th = reference.height();
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    std::vector<WallGridInfo> rows;
    for (const QRect &r : stored)
        rows.push_back(WallGridInfo{kWallId, r.x(), r.y(), r.width(), r.height()});
    QCOMPARE(SQLiteDB::WallGridTable().inserDataList(kWallId, rows), 0);

    Screen screen;
    screen.setWallInfo(wall);
    QCOMPARE(screen.gridRefWidth, reference.width() > 0 ? reference.width() : 1920);
    QCOMPARE(screen.customGridRects.size(), loaded.size());
    for (int i = 0; i < loaded.size(); ++i) {
        const QRect r = screen.customGridRects[i];
        QCOMPARE(QVector<int>({r.x(), r.y(), r.width(), r.height()}),
                 QVector<int>({loaded[i].x(), loaded[i].y(), loaded[i].width(), loaded[i].height()}));
    }
}

void TestScreen::setWallInfoResetsLoads()
{
    WallData wall = wallRecord(1, 2, 3840, 1080);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    Screen screen;
    screen.cellLoads.insert(QStringLiteral("0_1"), 77);
    screen.cellLoads.insert(QStringLiteral("5_5"), 99);
    screen.setWallInfo(wall);
    QCOMPARE(screen.cellLoads.keys(), QStringList({"0_0", "0_1", "5_5"}));
    for (qint64 load : screen.cellLoads)
        QCOMPARE(load, qint64(0));
}

void TestScreen::resize_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("ledw");
    QTest::addColumn<int>("ledh");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("cellCount");

    QTest::newRow("known geometry") << 2 << 2 << 3840 << 2160 << QSize(960, 540) << 4;
    QTest::newRow("one pixel canvas") << 2 << 2 << 3840 << 2160 << QSize(1, 1) << 4;
    // A size of 0 reads as the smallest the creation dialog makes (1 screen, 1024 x 720
    // pixels), so the stored cells are built.
    QTest::newRow("no rows") << 0 << 2 << 3840 << 2160 << QSize(960, 540) << 4;
    QTest::newRow("no columns") << 2 << 0 << 3840 << 2160 << QSize(960, 540) << 4;
    QTest::newRow("no wall width") << 2 << 2 << 0 << 2160 << QSize(960, 540) << 4;
    QTest::newRow("no wall height") << 2 << 2 << 3840 << 0 << QSize(960, 540) << 4;
    QTest::newRow("to 0 x 0") << 2 << 2 << 3840 << 2160 << QSize(0, 0) << 0;
    QTest::newRow("to 0 height") << 2 << 2 << 3840 << 2160 << QSize(960, 0) << 0;
}

void TestScreen::resize()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, ledw);
    QFETCH(int, ledh);
    QFETCH(QSize, size);
    QFETCH(int, cellCount);

    // The cells come from the stored 2 x 2 wall; the record decides whether they are built.
    const WallData stored = wallRecord(2, 2, 3840, 2160);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&stored), 0);
    WallData wall = stored;
    wall.rows = rows;
    wall.cols = cols;
    wall.ledw = ledw;
    wall.ledh = ledh;

    Screen screen;
    screen.setWallInfo(wall);
    sendResize(&screen, size, QSize(0, 0));

    QCOMPARE(int(screen.cells.size()), cellCount);
    if (cellCount == 0) {
        QCOMPARE(screen.canvasWidth, 0);
        QCOMPARE(screen.canvasHeight, 0);
        QVERIFY(screen.splitRowLines.isEmpty());
    } else {
        QCOMPARE(screen.canvasWidth, size.width());
        QCOMPARE(screen.canvasHeight, size.height());
        QCOMPARE(screen.splitRowLines.size(), 4);
    }
}

void TestScreen::laterResizeRebuildsCells()
{
    Screen screen;
    loadWall(screen);
    sendResize(&screen, QSize(1920, 1080), QSize(960, 540));
    QCOMPARE(int(screen.cells.size()), 4);
    const ScreenCell &cell = screen.cells[3];
    QCOMPARE(QRect(cell.viewX, cell.viewY, cell.viewWidth, cell.viewHeight), QRect(960, 540, 960, 540));
    // A resize to nothing keeps the last layout.
    sendResize(&screen, QSize(0, 0), QSize(1920, 1080));
    QCOMPARE(screen.canvasWidth, 1920);
    QCOMPARE(int(screen.cells.size()), 4);
}

void TestScreen::nextWindowId_data()
{
    QTest::addColumn<QVector<int>>("ids");
    QTest::addColumn<int>("next");

    QTest::newRow("none") << QVector<int>{} << 0;
    QTest::newRow("0, 1 and 3") << QVector<int>{0, 1, 3} << 2;
    QTest::newRow("out of order") << QVector<int>{2, 0, 1} << 3;
    QTest::newRow("0 free") << QVector<int>{1, 2} << 0;
}

void TestScreen::nextWindowId()
{
    QFETCH(QVector<int>, ids);
    QFETCH(int, next);
    Screen screen;
    for (int id : ids)
        addWindow(screen, id, 1);
    QCOMPARE(screen.nextWindowId(), next);
}

void TestScreen::selectedWindowId()
{
    Screen screen;
    QCOMPARE(screen.selectedWindowId(), -1);
    UnitWindow *first = addWindow(screen, 4, 1);
    UnitWindow *second = addWindow(screen, 2, 2);
    addWindow(screen, 7, 3);
    QCOMPARE(screen.selectedWindowId(), -1);
    first->setSelected(true, false);
    QCOMPARE(screen.selectedWindowId(), 4);
    second->setSelected(true, false);
    QCOMPARE(screen.selectedWindowId(), 2);
}

void TestScreen::findSourceSearchesEveryKnownSource()
{
    DataQRM_Source_DevInfo encoder = encoderChannelRow("enc-1", "encoder", "10.0.0.31");
    DataQRM_Source_DevInfo camera = encoderChannelRow("cam-1", "camera", "10.0.0.32");
    camera.type = 5;
    UserInfo admin{};
    std::strcpy(admin.name, "admin");
    QCOMPARE(SQLiteDB::UserTable().insertAdmin(&admin), 0); // sources are granted to user 0
    for (const DataQRM_Source_DevInfo *row : {&encoder, &camera})
        QCOMPARE(SQLiteDB::SourceTable().add(row, 0), 0);
    const auto clearList = qScopeGuard([] { DevsMantain::instance()->sources()->clear(); });
    DevsMantain::instance()->loadEncoderList(-1);

    Screen screen;
    SourceInfo found;
    std::memset(&found, 0, sizeof found);
    QVERIFY(screen.findSource(QStringLiteral("cam-1"), &found));
    QCOMPARE(QString::fromLatin1(found.name), QStringLiteral("camera"));
    QCOMPARE(found.type, 5);
    QVERIFY(screen.findSource(QStringLiteral("enc-1"), &found));
    QCOMPARE(QString::fromLatin1(found.ip), QStringLiteral("10.0.0.31"));

    SourceInfo untouched;
    std::memset(&untouched, 0, sizeof untouched);
    untouched.dev_id = 42;
    QVERIFY(!screen.findSource(QStringLiteral("enc"), &untouched));
    QVERIFY(!screen.findSource(QString(), &untouched));
    QCOMPARE(untouched.dev_id, 42);
}

void TestScreen::moveWindowLoadOfWindow()
{
    Screen screen;
    loadWall(screen);

    UnitWindow *window = addWindow(screen, 0, 1, QRect(0, 0, 400, 400), 1);
    screen.addWindowLoad(&window->sourceInfo, 0, window->wallRect);
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(6912000));

    QVERIFY(screen.moveWindowLoad(QRect(2000, 0, 400, 400), window));
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(0));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(6912000));

    // The cell it would enter is full: refused, nothing changes.
    screen.cellLoads["1_1"] = 248832000 - 6912000 + 1;
    window->wallRect = QRect(2000, 0, 400, 400);
    QVERIFY(!screen.moveWindowLoad(QRect(2000, 1200, 400, 400), window));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(6912000));
    QCOMPARE(screen.cellLoads.value("1_1"), qint64(248832000 - 6912000 + 1));
}

void TestScreen::collectWindowsNear_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("except1");
    QTest::addColumn<int>("except2");
    QTest::addColumn<int>("stream");
    QTest::addColumn<QVector<int>>("ids");

    // Windows: 0 main in 0_0, 1 sub in 0_1, 2 main in 1_0, 3 sub in 1_1.
    QTest::newRow("right column, any stream") << QRect(2000, 100, 100, 100) << -1 << -1 << 15 << QVector<int>{1, 3};
    QTest::newRow("right column, main only") << QRect(2000, 100, 100, 100) << -1 << -1 << 0 << QVector<int>{};
    QTest::newRow("right column, sub only") << QRect(2000, 100, 100, 100) << -1 << -1 << 1 << QVector<int>{1, 3};
    QTest::newRow("whole wall, main only") << QRect(100, 100, 100, 100) << -1 << -1 << 0 << QVector<int>{0, 2};
    QTest::newRow("whole wall, two left out") << QRect(100, 100, 100, 100) << 0 << 3 << 15 << QVector<int>{1, 2};
    QTest::newRow("lower row") << QRect(100, 1200, 100, 100) << 2 << -1 << 15 << QVector<int>{3};
}

void TestScreen::collectWindowsNear()
{
    QFETCH(QRect, rect);
    QFETCH(int, except1);
    QFETCH(int, except2);
    QFETCH(int, stream);
    QFETCH(QVector<int>, ids);

    Screen screen;
    loadWall(screen);
    addWindow(screen, 0, 1, QRect(100, 100, 200, 200), 0);
    addWindow(screen, 1, 2, QRect(2000, 100, 200, 200), 1);
    addWindow(screen, 2, 3, QRect(100, 1200, 200, 200), 0);
    addWindow(screen, 3, 4, QRect(2000, 1200, 200, 200), 1);

    QVector<UnitWindow *> out;
    screen.collectWindowsNear(rect, except1, except2, &out, stream);
    QVector<int> found;
    for (UnitWindow *w : out)
        found << w->windowId;
    QCOMPARE(found, ids);
}

void TestScreen::sortWindowsByLevel()
{
    Screen screen;
    addWindow(screen, 0, 3);
    addWindow(screen, 1, 1);
    addWindow(screen, 2, 2);
    addWindow(screen, 3, 1);
    screen.sortWindowsByLevel();
    QVector<int> levels;
    for (const auto &entry : screen.windows)
        levels << entry.second;
    QCOMPARE(levels, QVector<int>({1, 1, 2, 3}));
    QCOMPARE(screen.windows.last().first->windowId, 0);
    QCOMPARE(screen.windows[2].first->windowId, 2);
}

void TestScreen::saveWindowLevelAndRect()
{
    const WallData wall = wallRecord(2, 2, 3840, 2160);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    const WindowInfo row = windowInfo(1, kWallId, 1);
    QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
    const WindowInfo other = windowInfo(1, kWallId + 1, 1);
    QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&other), 0);

    Screen screen;
    screen.setWallInfo(wall);
    const QString query = QStringLiteral("SELECT %1 FROM dp_wall_window WHERE wall_id = %2")
                              .arg(QString::fromLatin1(windowRowText()));

    screen.saveWindowLevel(1, 7);
    QCOMPARE(m_db->mainRows(query.arg(kWallId)),
             QStringList({"1|3|0|10|20|960|540|30|7|src-1|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|"
                          "10.0.0.9"}));

    screen.saveWindowRect(1, QRect(4, 6, 102, 100));
    QCOMPARE(m_db->mainRows(query.arg(kWallId)),
             QStringList({"1|3|0|4|6|102|100|30|7|src-1|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|"
                          "10.0.0.9"}));
    // The same window id of another wall is not touched.
    QCOMPARE(m_db->mainRows(query.arg(kWallId + 1)),
             QStringList({"1|4|0|10|20|960|540|30|1|src-1|2|rtsp://user:secret@10.0.0.5/main|rtsp://10.0.0.5/sub|1|1|3|1|"
                          "10.0.0.9"}));
}

void TestScreen::destructionReleasesWindows()
{
    auto *screen = new Screen;
    QPointer<UnitWindow> first = addWindow(*screen, 0, 1);
    QPointer<UnitWindow> second = addWindow(*screen, 1, 2);
    QPointer<Screen> guard(screen);
    delete screen;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QVERIFY(second.isNull());
    QVERIFY(guard.isNull());
}

// Every connection the set-up makes exists once, also after a second record.
void TestScreen::setWallInfoWiresTheCanvas()
{
    const WallData wall = wallRecord(2, 2, 3840, 2160);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    auto cut = [](Screen &s) {
        using W = WallWidget;
        using M = SyncTcpJsonDataProcManager;
        M *peers = M::instance();
        PollEvents *events = PollEvents::instance();
        return QVector<bool>{
            QObject::disconnect(&s, &W::signalSetWallGrid, &s, &Screen::onSetGrid),
            QObject::disconnect(&s, &W::signalSetBackground, &s, &Screen::onSetBackground),
            QObject::disconnect(&s, &W::signalClearBackground, &s, &Screen::onClearBackground),
            QObject::disconnect(&s, &W::signalCallScene, &s, &Screen::onCallScene),
            QObject::disconnect(&s, &W::signalApplyScene, &s, &Screen::onApplyScene),
            QObject::disconnect(&s, &W::signalSaveScene, &s, &Screen::onSaveScene),
            QObject::disconnect(&s, &W::signalDeleteScene, &s, &Screen::onDeleteScene),
            QObject::disconnect(&s, &W::signalApplyPlan, &s, &Screen::onApplyPlan),
            QObject::disconnect(&s, &W::signalDragSignalEnd, &s, &Screen::onDragSignalEnd),
            QObject::disconnect(&s, &W::signalCleanScreen, &s, &Screen::onClearScreen),
            QObject::disconnect(&s, &W::signalCleanAllScreen, &s, &Screen::onCleanAllScreen),
            QObject::disconnect(&s, &W::signalHideAllScreen, &s, &Screen::onHideAllScreen),
            QObject::disconnect(&s, &W::signalOpenAllScreen, &s, &Screen::onOpenllScreen),
            QObject::disconnect(&s, &W::signalToTop, &s, &Screen::onToTop),
            QObject::disconnect(&s, &W::signalOpenAudio, &s, &Screen::onOpenAudio),
            QObject::disconnect(&s, &W::signalAudioChange, &s, &Screen::onAudioChange),
            QObject::disconnect(&s, &W::signalAudioModeChange, &s, &Screen::onAudioModeChange),
            QObject::disconnect(&s, &W::signalStopPollScenes, &s, &Screen::onStopPollScene),
            QObject::disconnect(&s, &W::signalCallPreLayout, &s, &Screen::onCallPreLayout),
            QObject::disconnect(events, &PollEvents::wallPlanStep, &s, &Screen::onRunPollScene),
            QObject::disconnect(DevsMantain::instance(), &DevsMantain::updateDevsState, &s,
                                &Screen::onUpdateDevState),
            QObject::disconnect(events, &PollEvents::sourceStepped, &s, &Screen::onPollSource),
            QObject::disconnect(peers, &M::signalOpenWindowProcess, &s, &Screen::onOpenWindowProcess),
            QObject::disconnect(peers, &M::signalCloseWindowProcess, &s, &Screen::onCloseWindowProcess),
            QObject::disconnect(peers, &M::signalChangeWindowProcess, &s, &Screen::onChangeWindowProcess),
            QObject::disconnect(peers, &M::signalClearWindowsProcess, &s, &Screen::onClearWindowsProcess),
            QObject::disconnect(peers, &M::signalSwitchVideoProcess, &s, &Screen::onSwitchVideoProcess),
            QObject::disconnect(peers, &M::signalSyncUpdateWinLevelProcess, &s,
                                &Screen::onSyncUpdateWinLevelProcess),
            QObject::disconnect(peers, &M::signalAdjustAudioProcess, &s, &Screen::onAdjustAudioProcess),
            QObject::disconnect(peers, &M::signalOpenAudioProcess, &s, &Screen::onOpenAudioProcess),
            QObject::disconnect(peers, &M::signalCloseAudioProcess, &s, &Screen::onCloseAudioProcess),
            QObject::disconnect(peers, &M::signalCallSceneProcess, &s, &Screen::onCallSceneProcess),
        };
    };
    Screen screen;
    const QVector<bool> before = cut(screen);
    QCOMPARE(before, QVector<bool>(before.size(), false));
    screen.setWallInfo(wall);
    screen.setWallInfo(wall);
    const QVector<bool> wired = cut(screen);
    QCOMPARE(wired, QVector<bool>(wired.size(), true));
    // Each was made once: nothing is left after one disconnect.
    const QVector<bool> after = cut(screen);
    QCOMPARE(after, QVector<bool>(after.size(), false));
}

// A plan stored as running is started again with its steps; the overlay covers the
// canvas from its first layout on, and follows its size.
void TestScreen::storedRunningPlanResumes()
{
    const WallData wall = wallRecord(2, 2, 3840, 2160);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    SQLiteDB::WallPlanTable plans;
    for (int id : {4, 5}) {
        PlanInfo plan;
        std::memset(&plan, 0, sizeof plan);
        plan.id = id;
        std::snprintf(plan.name, sizeof plan.name, "plan %d", id);
        plan.wall_id = kWallId;
        plan.scene_count = 2;
        plan.scenes[0].scene_id = id * 10 + 1;
        plan.scenes[0].time = 10;
        plan.scenes[1].scene_id = id * 10 + 2;
        plan.scenes[1].time = 20;
        QCOMPARE(plans.insertOne(plan), 0);
    }
    QCOMPARE(plans.startPlan(kWallId, 5, 0), 0);

    QStringList starts;
    bool running = false;
    PollQueries::setPlanStarter([&](int type, int id, int planId, const std::vector<PlanSceneInfo> &steps) {
        QString text = QString("%1 %2 %3:").arg(type).arg(id).arg(planId);
        for (const PlanSceneInfo &step : steps)
            text += QString(" %1/%2").arg(step.scene_id).arg(step.time);
        starts.append(text);
        running = true;
    });
    PollQueries::setPlanRunning([&](int type, int id) { return running && type == 1 && id == kWallId; });

    Screen screen;
    screen.setWallInfo(wall);
    QCOMPARE(starts, QStringList{"1 3 5: 51/10 52/20"});
    // The starter announced nothing: the overlay waits for the layout.
    QVERIFY(screen.planOverlay->isHidden());
    // The layout comes once the stored windows are read by the database thread; the
    // overlay then takes the canvas's own size.
    screen.resize(960, 540);
    sendResize(&screen, QSize(960, 540), QSize(0, 0));
    QTRY_COMPARE(screen.restored, 1);
    QVERIFY(!screen.planOverlay->isHidden());
    QCOMPARE(screen.polling, 1);
    QCOMPARE(screen.planOverlay->geometry(), QRect(0, 0, 960, 540));
    sendResize(&screen, QSize(1200, 700), QSize(960, 540));
    QCOMPARE(screen.planOverlay->geometry(), QRect(0, 0, 1200, 700));
    QVERIFY(!screen.planOverlay->isHidden());
    QCOMPARE(starts.size(), 1);
}

// A canvas made after its wall's plan started (no start signal reaches it) covers itself
// at its first layout; a canvas of another wall does not.
void TestScreen::planRunningBeforeTheCanvasCovers()
{
    int starts = 0;
    PollQueries::setPlanStarter([&](int, int, int, const std::vector<PlanSceneInfo> &) { ++starts; });
    PollQueries::setPlanRunning([](int type, int id) { return type == 1 && id == kWallId; });
    WallData wall = wallRecord(2, 2, 3840, 2160);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    WallData other = wall;
    other.id = kWallId + 1;
    QCOMPARE(SQLiteDB::WallTable().insertOne(&other), 0);

    Screen screen;
    screen.setWallInfo(wall);
    Screen otherScreen;
    otherScreen.setWallInfo(other);
    screen.resize(960, 540);
    otherScreen.resize(960, 540);
    sendResize(&screen, QSize(960, 540), QSize(0, 0));
    sendResize(&otherScreen, QSize(960, 540), QSize(0, 0));
    QTRY_COMPARE(screen.restored, 1);
    QTRY_COMPARE(otherScreen.restored, 1);
    QCOMPARE(starts, 0);
    QVERIFY(!screen.planOverlay->isHidden());
    QCOMPARE(screen.polling, 1);
    QCOMPARE(screen.planOverlay->geometry(), QRect(0, 0, 960, 540));
    QVERIFY(otherScreen.planOverlay->isHidden());
    QCOMPARE(otherScreen.polling, 0);
}

void TestScreen::backgroundPath_data()
{
    QTest::addColumn<QByteArray>("picPath");
    QTest::addColumn<QString>("clientPath"); // %1: the user folder
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("refused");

    QTest::newRow("inside the user folder") << QByteArray("bg.png") << "pics/bg.png" << true << false;
    QTest::newRow("no pic_path: not loaded") << QByteArray() << "pics/bg.png" << false << false;
    QTest::newRow("missing file") << QByteArray("bg.png") << "pics/none.png" << false << false;
    QTest::newRow("up and out") << QByteArray("x.png") << "../x.png" << false << true;
    QTest::newRow("absolute, inside") << QByteArray("bg.png") << "%1/pics/bg.png" << false << true;
    QTest::newRow("absolute, /etc") << QByteArray("x.jpg") << "/etc/x.jpg" << false << true;
    QTest::newRow("through a folder link") << QByteArray("x.png") << "out/x.png" << false << true;
}

// The background is read only from below the user folder; other names load nothing and
// leave one log line.
void TestScreen::backgroundPath()
{
    QFETCH(QByteArray, picPath);
    QFETCH(QString, clientPath);
    QFETCH(bool, loaded);
    QFETCH(bool, refused);

    const QString userDir = GlobalData::instance()->userDir();
    QVERIFY(userDir.startsWith(QDir::homePath()));
    QVERIFY(QDir().mkpath(userDir + "/pics"));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(userDir + "/pics/bg.png"));
    // Real pictures wait outside: a refused name must not reach them.
    QVERIFY(red.save(userDir + "/../x.png"));
    QVERIFY(QDir().mkpath(userDir + "/../outside"));
    QVERIFY(red.save(userDir + "/../outside/x.png"));
    QFile::remove(userDir + "/out");
    QVERIFY(QFile::link(userDir + "/../outside", userDir + "/out"));

    WallData wall = wallRecord(2, 2, 3840, 2160);
    std::strncpy(wall.pic_path, picPath.constData(), sizeof wall.pic_path - 1);
    const QByteArray client = (clientPath.contains("%1") ? clientPath.arg(userDir) : clientPath).toUtf8();
    std::strncpy(wall.client_pic_path, client.constData(), sizeof wall.client_pic_path - 1);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("background picture refused"));
    Screen screen;
    screen.setWallInfo(wall);
    // Shown at the canvas's size; asked for at the file's own here.
    QCOMPARE(!screen.bgPicture.at(QSize(8, 8)).isNull(), loaded);
    if (loaded) {
        QCOMPARE(screen.bgPicture.at(QSize(8, 8)).toImage().pixelColor(4, 4), QColor(Qt::red));
        QCOMPARE(screen.bgImagePath, userDir + "/pics/bg.png");
    }
    if (refused)
        QVERIFY(screen.bgImagePath.isEmpty());
}

// Reported node states are kept by address for the wall's own nodes; only a change
// repaints.
void TestScreen::nodeStates()
{
    const WallData wall = wallRecord(2, 2, 3840, 2160);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    SQLiteDB::WallNodeTable nodes;
    QCOMPARE(nodes.addWallNode(kWallId, "127.0.65.11", 0, 0), 0);
    QCOMPARE(nodes.addWallNode(kWallId, "127.0.65.12", 1, 1), 0);

    Screen screen;
    screen.setWallInfo(wall);
    screen.resize(480, 270);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    PaintCounter counter;
    screen.installEventFilter(&counter);
    QCOMPARE(screen.nodeState("127.0.65.11"), 0);

    auto report = [](std::initializer_list<DevNetState> states) {
        QVector<DevNetState> list(states);
        emit DevsMantain::instance()->updateDevsState(list);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    report({devState("10.9.9.9", 1), devState("127.0.65.11", 1)});
    QCOMPARE(screen.nodeState("127.0.65.11"), 1);
    QCOMPARE(screen.nodeState("127.0.65.12"), 0);
    // Not a node of this wall: not kept.
    QVERIFY(!screen.nodeStates.contains("10.9.9.9"));
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 5000);

    counter.paints = 0;
    report({devState("127.0.65.11", 1), devState("127.0.65.12", 0), devState("10.9.9.9", 0)});
    QCOMPARE(counter.paints, 0);
    QCOMPARE(screen.nodeState("127.0.65.11"), 1);

    report({devState("127.0.65.11", 0)});
    QCOMPARE(screen.nodeState("127.0.65.11"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 5000);
    screen.removeEventFilter(&counter);
}

void TestScreen::zoomTargetUniform_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("target");
    QTest::addColumn<int>("state");

    // Split 3 x 3: lines at 0, 1280, 2560, 3840 and 0, 720, 1440, 2160.
    const QRect whole(0, 0, 3840, 2160);
    QTest::newRow("fills one band each way") << QRect(1280, 720, 1280, 720) << whole << 99;
    QTest::newRow("fills two bands exactly") << QRect(0, 0, 2560, 1440) << whole << 99;
    QTest::newRow("inside one band") << QRect(1300, 800, 400, 300) << QRect(1280, 720, 1280, 720) << 1;
    QTest::newRow("across two columns") << QRect(1300, 800, 1500, 300) << QRect(1280, 720, 2560, 720) << 1;
    QTest::newRow("touches every band") << QRect(10, 10, 3820, 2140) << whole << 99;
}

void TestScreen::zoomTargetUniform()
{
    QFETCH(QRect, window);
    QFETCH(QRect, target);
    QFETCH(int, state);
    Screen screen;
    loadWall(screen);
    QRect out;
    int outState = -1;
    screen.zoomTarget(&outState, window, &out);
    QCOMPARE(out, target);
    QCOMPARE(outState, state);
}

void TestScreen::zoomTargetCustom_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("target");
    QTest::addColumn<int>("state");

    const QRect whole(0, 0, 3840, 2160);
    QTest::newRow("inside a split cell") << QRect(100, 100, 500, 500) << QRect(0, 0, 1920, 1080) << 1;
    QTest::newRow("equal to a split cell") << QRect(1920, 0, 1920, 1080) << whole << 99;
    QTest::newRow("in no split cell") << QRect(0, 1080, 500, 500) << whole << 99;
    QTest::newRow("across two split cells") << QRect(1800, 100, 400, 400) << whole << 99;
}

void TestScreen::zoomTargetCustom()
{
    QFETCH(QRect, window);
    QFETCH(QRect, target);
    QFETCH(int, state);
    Screen screen;
    loadWall(screen);
    // Two halves of the top row, given in 1920 x 1080.
    QVector<QRect> rects{QRect(0, 0, 960, 540), QRect(960, 0, 960, 540)};
    screen.applyGridSetting(0, 0, 0, 0, 1920, 1080, rects);
    QCOMPARE(screen.gridRects, QVector<QRect>({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}));
    QRect out;
    int outState = -1;
    screen.zoomTarget(&outState, window, &out);
    QCOMPARE(out, target);
    QCOMPARE(outState, state);
}

// A new split mode rebuilds the grid and puts every window back on its canvas rectangle.
void TestScreen::applyGridSetting()
{
    const WallData wall = wallRecord(2, 3, 5760, 2160);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    Screen screen;
    screen.setWallInfo(wall);
    sendResize(&screen, QSize(960, 360), QSize(0, 0));
    UnitWindow *window = addWindow(screen, 0, 1, QRect(1920, 1080, 1920, 1080));
    window->setGeometry(1, 1, 10, 10);

    QVector<QRect> rects{QRect(3, 5, 101, 51)};
    screen.applyGridSetting(0, 1, 2, 2, 0, 0, rects);
    QCOMPARE(screen.gridStandard, 1);
    QCOMPARE(screen.gridMode, 0);
    QCOMPARE(screen.gridRows, 4);
    QCOMPARE(screen.gridCols, 6);
    QCOMPARE(screen.gridRefWidth, 1920);
    QCOMPARE(screen.gridRefHeight, 1080);
    QVERIFY(screen.customGridRects.isEmpty());
    QCOMPARE(screen.splitRowLines.size(), 5);
    QCOMPARE(screen.splitColumnLines.size(), 7);
    QCOMPARE(screen.splitColumnLinesView[1], QLine(160, 0, 160, 360));
    QCOMPARE(window->geometry(), QRect(320, 180, 320, 180));

    // A custom split: the usable rectangles in wall pixels, on the alignment step.
    rects = {QRect(3, 5, 101, 51), QRect(-1, 0, 10, 10), QRect(0, 0, 0, 10)};
    window->setGeometry(1, 1, 10, 10);
    screen.applyGridSetting(2, 0, 3, 4, 1920, 1080, rects);
    QCOMPARE(screen.gridStandard, 2);
    QCOMPARE(screen.gridMode, 0);
    QCOMPARE(screen.gridRows, 3);
    QCOMPARE(screen.gridCols, 4);
    QCOMPARE(screen.customGridRects, QVector<QRect>{QRect(8, 10, 302, 102)});
    QCOMPARE(screen.gridRects, QVector<QRect>{QRect(8, 10, 302, 102)});
    QVERIFY(screen.splitColumnLines.isEmpty());
    QCOMPARE(window->geometry(), QRect(320, 180, 320, 180));
}

// A split grid stored (or sent by a page's split button) with counts beyond the 999 a
// side the operator's controls give is cut to 999, with one log line; the received one
// is stored cut. The wall is 2 x 2 screens of 3840 x 2160 pixels.
void TestScreen::gridCountsAreCut_data()
{
    QTest::addColumn<bool>("received");
    QTest::addColumn<int>("gridMode");
    QTest::addColumn<int>("gridRows");
    QTest::addColumn<int>("gridCols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("cutLines");

    QTest::newRow("stored grid rows INT_MAX") << false << 0 << INT_MAX << 3 << 999 << 3 << 1;
    QTest::newRow("stored 999 x 999") << false << 0 << 999 << 999 << 999 << 999 << 0;
    QTest::newRow("stored every screen 100000 x 100000") << false << 1 << 100000 << 100000 << 999 << 999 << 1;
    QTest::newRow("received 100000 x 100000") << true << 0 << 100000 << 100000 << 999 << 999 << 1;
    // Per screen: the wall's two rows and columns times 999.
    QTest::newRow("received every screen INT_MAX x 999") << true << 1 << INT_MAX << 999 << 1998 << 1998 << 1;
}

void TestScreen::gridCountsAreCut()
{
    QFETCH(bool, received);
    QFETCH(int, gridMode);
    QFETCH(int, gridRows);
    QFETCH(int, gridCols);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, cutLines);

    WallData wall = wallRecord(2, 2, 3840, 2160);
    if (!received) {
        wall.grid_mode = gridMode;
        wall.grid_row = gridRows;
        wall.grid_col = gridCols;
    }
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    LogCapture log;
    Screen screen;
    screen.setWallInfo(wall);
    sendResize(&screen, QSize(960, 540), QSize(0, 0));
    if (received) {
        GridSettingData setting;
        std::memset(&setting, 0, sizeof setting);
        setting.standard = 1;
        setting.mode = gridMode;
        setting.row = gridRows;
        setting.col = gridCols;
        QVector<QRect> rects;
        QVector<MarkInfo> marks;
        screen.onSetGrid(1, kWallId, setting, rects, marks);
        WallData stored;
        QCOMPARE(SQLiteDB::WallTable().getOne(kWallId, stored), 0);
        QCOMPARE(stored.grid_row, std::min(gridRows, 999));
        QCOMPARE(stored.grid_col, std::min(gridCols, 999));
    }
    QCOMPARE(log.count(QStringLiteral("cut to")), cutLines);
    const bool perScreen = gridMode == 1 && !received;
    QCOMPARE(screen.gridRows, perScreen ? std::min(gridRows, 999) : rows);
    QCOMPARE(screen.gridCols, perScreen ? std::min(gridCols, 999) : cols);
    // Never more lines than bands a side, and never more than the pixels on the step.
    QVERIFY(screen.splitRowLines.size() <= std::min(rows + 1, 2160 / 2 + 1));
    QVERIFY(screen.splitColumnLines.size() <= std::min(cols + 1, 3840 / 2 + 1));
    QVERIFY(screen.splitRowLines.size() >= 3);
}

// A record handed to the canvas whole (not read from the table) has its sizes bounded
// as the table's readers bound them, with one log line: a width of INT_MIN no longer
// reaches std::gcd, and 2^31 - 1 rows split on every screen give 20 x 999 bands. The
// canvas is 960 x 540; the wall keeps 2 x 2 cells of 1920 x 1080 stored.
void TestScreen::recordSizesAreBounded_data()
{
    QTest::addColumn<QVector<int>>("stored"); // rows, cols, ledw, ledh
    QTest::addColumn<QVector<int>>("read");
    QTest::addColumn<int>("sizeLines");
    QTest::newRow("as made") << QVector<int>{2, 2, 3840, 2160} << QVector<int>{2, 2, 3840, 2160} << 0;
    QTest::newRow("rows and ledh INT_MAX") << QVector<int>{INT_MAX, 2, 3840, INT_MAX}
                                           << QVector<int>{20, 2, 3840, 43200} << 1;
    QTest::newRow("ledw INT_MIN") << QVector<int>{2, 2, INT_MIN, 2160} << QVector<int>{2, 2, 1024, 2160} << 1;
    QTest::newRow("ledh INT_MIN, rows 0") << QVector<int>{0, 2, 3840, INT_MIN} << QVector<int>{1, 2, 3840, 720} << 1;
}

void TestScreen::recordSizesAreBounded()
{
    QFETCH(QVector<int>, stored);
    QFETCH(QVector<int>, read);
    QFETCH(int, sizeLines);

    WallData wall = wallRecord(2, 2, 3840, 2160);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    wall.grid_mode = 1;
    wall.grid_row = wall.grid_col = 999;
    const auto withSizes = [wall](const QVector<int> &sizes) {
        WallData out = wall;
        out.rows = sizes[0];
        out.cols = sizes[1];
        out.ledw = sizes[2];
        out.ledh = sizes[3];
        return out;
    };
    LogCapture log;
    Screen screen;
    screen.setWallInfo(withSizes(stored));
    sendResize(&screen, QSize(960, 540), QSize(0, 0));
    QCOMPARE(log.count(QStringLiteral("wall 3: stored sizes")), sizeLines);
    QCOMPARE((QVector<int>{screen.wallRows, screen.wallCols, screen.wallWidth, screen.wallHeight}), read);
    QCOMPARE((QVector<int>{screen.wallData.rows, screen.wallData.cols, screen.wallData.ledw, screen.wallData.ledh}),
             read);
    QVERIFY(screen.splitRowLines.size() <= read[0] * 999 + 1);

    // The canvas is the one a record of the read sizes gives.
    Screen same;
    same.setWallInfo(withSizes(read));
    sendResize(&same, QSize(960, 540), QSize(0, 0));
    QCOMPARE(log.count(QStringLiteral("wall 3: stored sizes")), sizeLines);
    QCOMPARE(screen.splitRowLines, same.splitRowLines);
    QCOMPARE(screen.splitColumnLines, same.splitColumnLines);
    QCOMPARE(screen.splitRowLinesView, same.splitRowLinesView);
    QCOMPARE(screen.aspectGcd, same.aspectGcd);
}

QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
