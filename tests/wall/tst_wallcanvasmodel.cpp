// The widget-free geometry of a wall canvas: screen cells and borders, the split grid,
// the cell under a point, snapping and alignment, the mapping between wall and canvas
// pixels, the decode load of every screen cell and the capacity rules on it.
#include "wall/wallcanvasmodel.h"

#include <QtTest>

#include <climits>
#include <cstring>

namespace {

// Row and column go into both text fields, so a cell test can tell from the ip and name alone
// which node a cell was built from. Nothing here checks the position: incompleteNodeGrid passes a
// column of -1 on purpose.
WallNodeInfo node(int row, int col, int width, int height)
{
    WallNodeInfo n;
    // Clears every field not set below, so that no test depends on leftover stack bytes. It has to
    // run before the assignments, which it would otherwise wipe out.
    std::memset(&n, 0, sizeof n);
    n.wall_id = 1;
    n.row = row;
    n.col = col;
    n.width = width;
    n.height = height;
    std::snprintf(n.ip, sizeof n.ip, "10.0.%d.%d", row, col);
    std::snprintf(n.name, sizeof n.name, "node %d-%d", row, col);
    return n;
}

// A wall of rows x cols screens, each row as high as rowHeights gives it (1080 when not
// given) and each column 3840 / cols wide, on a canvas of 960 x 540.
WallCanvasModel wall(int rows, int cols, QVector<int> rowHeights = {})
{
    // The returned model holds nodes and sizes only. Callers set their grid fields first and then
    // call buildCells, which derives the cells and lines from them.
    WallCanvasModel m;
    m.wallRows = rows;
    m.wallCols = cols;
    m.wallWidth = 0;
    m.wallHeight = 0;
    // The wall height is summed from the rows, so uneven screens still give a consistent wall:
    // heights 1180 and 980 add up to 2160. A row past the end of rowHeights counts as 1080.
    for (int r = 0; r < rows; ++r) {
        const int h = r < rowHeights.size() ? rowHeights[r] : 1080;
        m.wallHeight += h;
        for (int c = 0; c < cols; ++c)
            m.wallNodes.push_back(node(r, c, 3840 / cols, h));
    }
    // Fixed rather than summed from the nodes. With two columns the nodes are 1920 wide and fill
    // it exactly; a column count that does not divide 3840 would leave a gap at the right, because
    // 3840 / cols drops the remainder.
    m.wallWidth = 3840;
    // For the usual 3840 x 2160 wall this is a scale of exactly one quarter on both axes, so
    // expected canvas values are the wall values divided by 4.
    m.canvasWidth = 960;
    m.canvasHeight = 540;
    return m;
}

// The starting point of the load tests: cells built, every cell booked at 0 and a capacity of
// 248832000, which is four 1080p30 main streams. It is returned by value, so a test may change the
// loads freely.
WallCanvasModel wall2x2()
{
    WallCanvasModel m = wall(2, 2);
    m.buildCells();
    m.initCellLoads();
    m.cellCapacity = 248832000;
    return m;
}

// Splits the 3840 x 2160 wall evenly; 3 x 3 gives split cells of 1280 x 720 that do not line up
// with the 1920 x 1080 screens. A caller that changes a grid field afterwards has to call
// buildCells again, because the lines are derived there.
WallCanvasModel uniformGrid(int rows, int cols)
{
    WallCanvasModel m = wall(2, 2);
    m.gridStandard = 1;
    m.gridRows = rows;
    m.gridCols = cols;
    m.buildCells();
    return m;
}

// A model that knows only its wall and canvas sizes, and the table columns of the
// conversions between them.
WallCanvasModel sized(QSize wallSize, QSize canvasSize)
{
    // There are no nodes and no buildCells call: the conversions need nothing but these four
    // sizes.
    WallCanvasModel m;
    m.wallWidth = wallSize.width();
    m.wallHeight = wallSize.height();
    m.canvasWidth = canvasSize.width();
    m.canvasHeight = canvasSize.height();
    return m;
}

// Shared by toCanvasRect_data and toCellRect_data. Qt Test needs the columns before the first row,
// and each row must stream its values in this order and with these exact types.
void addConversionColumns()
{
    QTest::addColumn<QSize>("wallSize");
    QTest::addColumn<QSize>("canvasSize");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("expected");
}

// Keeps only the position of horizontal lines, so a failure prints a short list of numbers. The
// extent of a line is lost, which is why some tests also compare whole QLine values.
QVector<int> ys(const QVector<QLine> &lines)
{
    QVector<int> out;
    for (const QLine &l : lines)
        out << l.y1();
    return out;
}

// The same for vertical lines, whose position is their x.
QVector<int> xs(const QVector<QLine> &lines)
{
    QVector<int> out;
    for (const QLine &l : lines)
        out << l.x1();
    return out;
}

// Stream 0 is the main stream, whose load uses width, height and fps; stream 1 is the sub stream,
// whose load uses the sub sizes.
SourceInfo source(int width, int height, int fps, int subWidth, int subHeight, int stream)
{
    SourceInfo s;
    // Leaves the id as an empty string and all other fields at 0; hd fills in an id where a test
    // compares sources.
    std::memset(&s, 0, sizeof s);
    s.width = width;
    s.height = height;
    s.fps = fps;
    s.sub_width = subWidth;
    s.sub_height = subHeight;
    s.stream_type = stream;
    return s;
}

constexpr qint64 kMain = 62208000; // 1920 x 1080 x 30
constexpr qint64 kSub = 6912000;   // 640 x 360 x 30
// Holds exactly 4 main loads or 36 sub loads, since one main load equals 9 sub loads. The limit
// cases in the tables below are built from these ratios, then pushed over by adding 1.
constexpr qint64 kCapacity = 248832000;

// The source whose loads are kMain on stream 0 and kSub on stream 1. The id lets fitNewSource tell
// a change of stream on source "a" from a change to another source.
SourceInfo hd(int stream, const char *id = "a")
{
    SourceInfo s = source(1920, 1080, 30, 640, 360, stream);
    std::snprintf(s.id, sizeof s.id, "%s", id);
    return s;
}

// Windows with ids 0.. on the given streams, each filling the screen cell at rect, with
// their loads booked.
QVector<CapacityWindow> bookWindows(WallCanvasModel &m, QRect rect, const QVector<int> &streams, int firstId = 0)
{
    QVector<CapacityWindow> out;
    // Ids run upwards from firstId, so two calls on one model need ranges that do not meet; the
    // tests use 9, 5 or 6 for the windows they single out.
    for (int i = 0; i < streams.size(); ++i) {
        CapacityWindow w{firstId + i, rect, hd(streams[i])};
        // Books into m as a side effect, so the returned list and the loads in m belong together
        // and are passed on together. The booking itself does not refuse on capacity, as
        // loadsBeyondThirtyTwoBits shows.
        m.addWindowLoad(&w.source, w.id, w.wallRect);
        out.append(w);
    }
    return out;
}

// Exact screen rectangles: a window here loads one cell only, because the pixel at x = 1920
// already belongs to the next column.
const QRect kCell00(0, 0, 1920, 1080);
const QRect kCell01(1920, 0, 1920, 1080);
const QRect kCell11(1920, 1080, 1920, 1080);

} // namespace

// Checks the model by values alone: each test builds its own model, changes its public fields,
// calls a method and compares the result, so no state passes from one test to the next. The
// geometry tests go through buildCells and read the lines and cells it leaves behind. The load
// tests start from wall2x2, book windows into cellLoads and then check both the returned decision
// and the loads left in the map.
class TestWallCanvasModel : public QObject
{
    Q_OBJECT
private slots:
    void cellsOfTwoByTwoWall();
    // Qt Test pairs a test with its table by the _data suffix and runs the test once per row. Both
    // have to be private slots, or the pair is not found.
    void incompleteNodeGrid_data();
    void incompleteNodeGrid();
    void splitLines_data();
    void splitLines();
    void hugeSplitGrids_data();
    void hugeSplitGrids();
    void customGridEdges();
    void customGridWithoutWallSize();
    void dropRectAt_data();
    void dropRectAt();
    void snapRect_data();
    void snapRect();
    void alignRect_data();
    void alignRect();
    void rectsOverlap_data();
    void rectsOverlap();
    void rectContains_data();
    void rectContains();
    void toCanvasRect_data();
    void toCanvasRect();
    void toCellRect_data();
    void toCellRect();
    void scaleGridRect_data();
    void scaleGridRect();
    void windowLoad_data();
    void windowLoad();
    void initAndResetLoads();
    void addWindowLoadCountsEveryTouchedCell();
    void loadsBeyondThirtyTwoBits();
    void moveWindowLoad();
    void moveWindowLoadRefusesFullCell();
    void cellKeysIn();
    void cellBounds_data();
    void cellBounds();
    void fitNewWindow_data();
    void fitNewWindow();
    void fitNewSource_data();
    void fitNewSource();
    void fitMove_data();
    void fitMove();
    void releaseWindowLoad_data();
    void releaseWindowLoad();
    void reserveWindow_data();
    void reserveWindow();
    void fitCellPieces_data();
    void fitCellPieces();
    void peerBookkeeping_data();
    void peerBookkeeping();
};

// Fixes the basic layout that the other tests rely on: border lines in wall and canvas pixels, the
// order of the cells and what each cell takes over from its node.
void TestWallCanvasModel::cellsOfTwoByTwoWall()
{
    const WallCanvasModel m = wall2x2();
    // Two rows give three lines, because both outer edges of the wall count as borders. The canvas
    // lists below hold the same places divided by 4.
    QCOMPARE(ys(m.rowLines), QVector<int>({0, 1080, 2160}));
    QCOMPARE(ys(m.rowLinesView), QVector<int>({0, 270, 540}));
    QCOMPARE(xs(m.columnLines), QVector<int>({0, 1920, 3840}));
    QCOMPARE(xs(m.columnLinesView), QVector<int>({0, 480, 960}));
    // Lines end at 3840, the wall width itself, and not at the last pixel 3839. The custom grid
    // edges follow another rule and lie on the last pixel.
    QCOMPARE(m.rowLines[1], QLine(0, 1080, 3840, 1080));
    QCOMPARE(m.columnLinesView[2], QLine(960, 0, 960, 540));

    QCOMPARE(int(m.cells.size()), 4);
    // Cells are stored row by row, so on two columns index 3 is row 1, column 1.
    const ScreenCell &cell = m.cells[3];
    QCOMPARE(cell.row, 1);
    QCOMPARE(cell.col, 1);
    QCOMPARE(cell.wallRect(), QRect(1920, 1080, 1920, 1080));
    QCOMPARE(QRect(cell.viewX, cell.viewY, cell.viewWidth, cell.viewHeight), QRect(480, 270, 480, 270));
    QCOMPARE(QString::fromLatin1(cell.ip), QStringLiteral("10.0.1.1"));
    QCOMPARE(QString::fromLatin1(cell.name), QStringLiteral("node 1-1"));
}

// Which cells remain when the nodes do not fill the grid. Nodes are written as (column, row) while
// keys read row_column, so the point {1, 0} becomes "0_1".
void TestWallCanvasModel::incompleteNodeGrid_data()
{
    QTest::addColumn<QVector<QPoint>>("nodes"); // (column, row)
    QTest::addColumn<QStringList>("cellKeys");

    QTest::newRow("complete") << QVector<QPoint>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}
                              << QStringList{"0_0", "0_1", "1_0", "1_1"};
    // Column 2 has a node but column 1 has none, so the cells end at the gap and the node behind
    // it gets no cell.
    QTest::newRow("missing column") << QVector<QPoint>{{0, 0}, {2, 0}} << QStringList{"0_0"};
    // The same rule for rows: row 2 is complete, yet it is dropped because row 1 is missing.
    QTest::newRow("missing row") << QVector<QPoint>{{0, 0}, {1, 0}, {0, 2}, {1, 2}} << QStringList{"0_0", "0_1"};
    // A node left of the wall is skipped and does not disturb the valid one.
    QTest::newRow("negative position") << QVector<QPoint>{{0, 0}, {-1, 0}} << QStringList{"0_0"};
}

// The record claims 3 x 3 screens in every row of the table, more than the nodes provide, so the
// cells have to come from the nodes actually present.
void TestWallCanvasModel::incompleteNodeGrid()
{
    QFETCH(QVector<QPoint>, nodes);
    QFETCH(QStringList, cellKeys);

    WallCanvasModel m;
    m.wallRows = 3;
    m.wallCols = 3;
    m.wallWidth = 5760;
    m.wallHeight = 3240;
    m.canvasWidth = 960;
    m.canvasHeight = 540;
    // The point is turned round here: y is the row and x the column.
    for (const QPoint &p : nodes)
        m.wallNodes.push_back(node(p.y(), p.x(), 1920, 1080));
    m.buildCells();

    QStringList keys;
    for (const ScreenCell &cell : m.cells) {
        keys << WallCanvasModel::cellKey(cell.row, cell.col);
        // Every cell that is built must sit at its own grid place, so 0_1 starts at x = 1 x 1920.
        // A cell placed by its order in the list would fail once nodes are missing.
        QCOMPARE(cell.wallRect(), QRect(cell.col * 1920, cell.row * 1080, 1920, 1080));
    }
    QCOMPARE(keys, cellKeys);
}

// Where the lines of an even split fall. Mode 0 divides the whole wall into the given bands, mode
// 1 divides each screen; in both, a line close to a screen border is moved onto that border so
// that no thin strip remains beside it.
void TestWallCanvasModel::splitLines_data()
{
    QTest::addColumn<QVector<int>>("rowHeights");
    QTest::addColumn<int>("wallRows"); // of the record
    QTest::addColumn<int>("gridMode");
    QTest::addColumn<int>("gridRows");
    QTest::addColumn<int>("gridCols");
    QTest::addColumn<QVector<int>>("rowYs");
    QTest::addColumn<QVector<int>>("rowViewYs");
    QTest::addColumn<QVector<int>>("columnXs");

    // 2160 / 3 = 720 and 3840 / 3 = 1280. The lines at 720 and 1440 are 360 away from the border
    // at 1080, too far to be moved.
    QTest::newRow("whole wall 3 x 3") << QVector<int>{1080, 1080} << 2 << 0 << 3 << 3
                                      << QVector<int>{0, 720, 1440, 2160} << QVector<int>{0, 180, 360, 540}
                                      << QVector<int>{0, 1280, 2560, 3840};
    // The even split is at 1080 and the screen border at 1180, so the line takes the border's
    // place and 1180 / 4 = 295 on the canvas.
    QTest::newRow("100 from a border moves onto it")
        << QVector<int>{1180, 980} << 2 << 0 << 2 << 1 << QVector<int>{0, 1180, 2160} << QVector<int>{0, 295, 540}
        << QVector<int>{0, 3840};
    // Here the border is at 1208, which is 128 away, and the line keeps its place at 1080.
    QTest::newRow("128 from a border stays")
        << QVector<int>{1208, 952} << 2 << 0 << 2 << 1 << QVector<int>{0, 1080, 2160} << QVector<int>{0, 270, 540}
        << QVector<int>{0, 3840};
    QTest::newRow("lines snapping onto one border count once") // 102 and 2040 snap to the wall's edges
        << QVector<int>{1080, 1080} << 2 << 0 << 21 << 1
        << QVector<int>{0, 204, 306, 408, 510, 612, 714, 816, 918, 1080, 1224, 1326, 1428, 1530, 1632, 1734, 1836,
                        1938, 2160}
        << QVector<int>{0, 51, 76, 102, 127, 153, 178, 204, 229, 270, 306, 331, 357, 382, 408, 433, 459, 484, 540}
        << QVector<int>{0, 3840};
    // Each 1080 high screen is halved at 540 and each 1920 wide one at 960, so the screen borders
    // are always among the lines.
    QTest::newRow("every screen 2 x 2") << QVector<int>{1080, 1080} << 2 << 1 << 2 << 2
                                        << QVector<int>{0, 540, 1080, 1620, 2160}
                                        << QVector<int>{0, 135, 270, 405, 540}
                                        << QVector<int>{0, 960, 1920, 2880, 3840};
    // A count of 0 acts like 1: the screens stay whole and only their borders are left.
    QTest::newRow("every screen, no grid rows") << QVector<int>{1080, 1080} << 2 << 1 << 0 << 0
                                                << QVector<int>{0, 1080, 2160} << QVector<int>{0, 270, 540}
                                                << QVector<int>{0, 1920, 3840};
    // In this mode the row count comes from the wall record and not from the nodes: with 0 rows
    // there are no row lines at all, although two rows of nodes exist. The columns are not
    // affected.
    QTest::newRow("every screen of a wall without rows")
        << QVector<int>{1080, 1080} << 0 << 1 << 2 << 1 << QVector<int>{} << QVector<int>{}
        << QVector<int>{0, 1920, 3840};
    // Also in mode 0 a count of 0 acts like 1, which leaves just the two outer edges and drops the
    // screen border at 1080.
    QTest::newRow("whole wall, no grid rows is one band")
        << QVector<int>{1080, 1080} << 2 << 0 << 0 << 0 << QVector<int>{0, 2160} << QVector<int>{0, 540}
        << QVector<int>{0, 3840};
}

// Runs buildCells on a wall of two columns and compares the split lines in wall and canvas pixels.
void TestWallCanvasModel::splitLines()
{
    QFETCH(QVector<int>, rowHeights);
    QFETCH(int, wallRows);
    QFETCH(int, gridMode);
    QFETCH(int, gridRows);
    QFETCH(int, gridCols);
    QFETCH(QVector<int>, rowYs);
    QFETCH(QVector<int>, rowViewYs);
    QFETCH(QVector<int>, columnXs);

    WallCanvasModel m = wall(rowHeights.size(), 2, rowHeights);
    // Overwritten after the nodes are made, so that the record can disagree with them, as in the
    // row with 0 wall rows.
    m.wallRows = wallRows;
    m.gridStandard = 1;
    m.gridMode = gridMode;
    m.gridRows = gridRows;
    m.gridCols = gridCols;
    m.buildCells();

    QCOMPARE(ys(m.splitRowLines), rowYs);
    QCOMPARE(ys(m.splitRowLinesView), rowViewYs);
    QCOMPARE(xs(m.splitColumnLines), columnXs);
    // ys gave only the places; this checks that every row line also runs across the full wall
    // width, and the next loop that the canvas columns run from top to bottom.
    for (const QLine &line : m.splitRowLines)
        QCOMPARE(line, QLine(0, line.y1(), 3840, line.y1()));
    for (const QLine &line : m.splitColumnLinesView)
        QCOMPARE(line, QLine(line.x1(), 0, line.x1(), 540));
    // An even split and a custom grid exclude each other: with gridStandard 1 the custom results
    // have to stay empty.
    QVERIFY(m.gridRects.isEmpty());
    QVERIFY(m.gridEdgesView.isEmpty());
}

// Counts far beyond what the operator's controls give, from a stored or received row:
// the lines are built in time (the test ends), ascend strictly and are never more than
// the bands (and the pixels) give.
void TestWallCanvasModel::hugeSplitGrids_data()
{
    QTest::addColumn<int>("gridMode");
    QTest::addColumn<int>("gridRows");
    QTest::addColumn<int>("gridCols");
    QTest::addColumn<int>("maxRowLines");
    QTest::addColumn<int>("maxColumnLines");

    // The wall: 2 x 2 screens, 3840 x 2160, alignment step 2.
    QTest::newRow("grid rows INT_MAX") << 0 << INT_MAX << 1 << 2160 / 2 + 1 << 2;
    // Lines lie on even pixels, so at most 2160 / 2 + 1 = 1081 rows and 3840 / 2 + 1 = 1921
    // columns can differ, however large the count is.
    QTest::newRow("grid rows and columns INT_MAX") << 0 << INT_MAX << INT_MAX << 2160 / 2 + 1 << 3840 / 2 + 1;
    // Here the bands set the limit: 999 bands have at most 1000 lines, fewer than the even pixels
    // would allow.
    QTest::newRow("999 x 999") << 0 << 999 << 999 << 1000 << 1000;
    // Two screens a side times the count passes 2^31.
    QTest::newRow("every screen, grid rows INT_MAX") << 1 << INT_MAX << 1 << 2160 / 2 + 1 << 3;
    // Two screens of 999 bands would give 1999 lines. For the rows the pixel limit of 1081 is
    // lower and applies; the columns are held to the limit from the band count.
    QTest::newRow("every screen 999 x 999") << 1 << 999 << 999 << 2160 / 2 + 1 << 1999;
}

// Checks limits and order instead of exact places, because with such counts many raw lines fall
// onto the same pixel and have to be merged.
void TestWallCanvasModel::hugeSplitGrids()
{
    QFETCH(int, gridMode);
    QFETCH(int, gridRows);
    QFETCH(int, gridCols);
    QFETCH(int, maxRowLines);
    QFETCH(int, maxColumnLines);

    WallCanvasModel m = wall(2, 2);
    m.gridStandard = 1;
    m.gridMode = gridMode;
    m.gridRows = gridRows;
    m.gridCols = gridCols;
    m.buildCells();

    // A failing QVERIFY leaves only this lambda, so the failure is recorded and the remaining
    // calls still run. The strict comparison in the loop is what proves that no line occurs twice.
    const auto check = [](const QVector<int> &places, int size, int maxLines) {
        QVERIFY2(places.size() >= 2 && places.size() <= maxLines, qPrintable(QString::number(places.size())));
        QCOMPARE(places.first(), 0);
        for (int i = 1; i < places.size(); ++i)
            QVERIFY(places[i - 1] < places[i]);
        QVERIFY(places.last() <= size);
    };
    check(ys(m.splitRowLines), 2160, maxRowLines);
    check(ys(m.splitRowLinesView), 540, maxRowLines);
    check(xs(m.splitColumnLines), 3840, maxColumnLines);
    check(xs(m.splitColumnLinesView), 960, maxColumnLines);
    // The screen borders stay split lines.
    QVERIFY(ys(m.splitRowLines).contains(1080));
    // A whole wall with one grid column is a single band without a line at 1920, so those rows are
    // let through.
    QVERIFY(xs(m.splitColumnLines).contains(1920) || gridCols == 1);
}

// Which custom rectangles are accepted and which lines are drawn for them. gridStandard keeps its
// default here, and the even split has to stay empty.
void TestWallCanvasModel::customGridEdges()
{
    WallCanvasModel m = wall(2, 2);
    // Two usable rectangles, four that must be dropped (negative x, negative y, zero width, zero
    // height) and a repeat of the first.
    m.customGridRects = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080), QRect(-2, 0, 10, 10),
                         QRect(0, -2, 10, 10), QRect(0, 0, 0, 10), QRect(0, 0, 10, 0), QRect(0, 0, 1920, 1080)};
    m.buildCells();

    // The repeat is kept in gridRects, in its original place in the order; only the edges below
    // leave out doubles.
    QCOMPARE(m.gridRects, QVector<QRect>({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080), QRect(0, 0, 1920, 1080)}));
    // Each distinct rectangle gives its bottom and its right edge, drawn on its last pixel: 1920 x
    // 1080 becomes 480 x 270 on the canvas, so the edges lie at 479 and 269. The repeated
    // rectangle would give the same pair again and adds nothing.
    QCOMPARE(m.gridEdgesView, QVector<QLine>({QLine(0, 269, 479, 269), QLine(479, 0, 479, 269),
                                              QLine(480, 269, 959, 269), QLine(959, 0, 959, 269)}));
    QVERIFY(m.splitRowLines.isEmpty());
    QVERIFY(m.splitColumnLinesView.isEmpty());
}

// Without a wall size there is no scale to the canvas. What is kept in wall pixels must survive,
// and everything that needs the scale must come out empty or 0 instead of dividing by 0.
void TestWallCanvasModel::customGridWithoutWallSize()
{
    WallCanvasModel m = wall(1, 1);
    m.wallWidth = 0;
    m.wallHeight = 0;
    m.customGridRects = {QRect(0, 0, 100, 100)};
    m.buildCells();
    QCOMPARE(m.gridRects, QVector<QRect>({QRect(0, 0, 100, 100)}));
    QVERIFY(m.gridEdgesView.isEmpty());
    // The cell still comes from its node; only its canvas size is 0.
    QCOMPARE(int(m.cells.size()), 1);
    QCOMPARE(m.cells[0].viewWidth, 0);

    // The same model switched to an even split. The second buildCells must produce no lines, as
    // there is no size to divide.
    m.gridStandard = 1;
    m.gridRows = 3;
    m.gridCols = 3;
    m.buildCells();
    QVERIFY(m.splitRowLines.isEmpty());
    QVERIFY(m.splitColumnLines.isEmpty());
}

// The split cell under a point, on cells of 1280 x 720. The axes are searched separately: an axis
// without a hit gives position -1 and size 0, and the other axis keeps its result.
void TestWallCanvasModel::dropRectAt_data()
{
    QTest::addColumn<int>("gridStandard");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("inside the first cell") << 1 << QPoint(100, 100) << QRect(0, 0, 1280, 720);
    // 3839 and 2159 are the last pixels of the wall and still belong to the third band, which
    // starts at 2560 and 1440.
    QTest::newRow("inside the last cell") << 1 << QPoint(3839, 2159) << QRect(2560, 1440, 1280, 720);
    // A point exactly on a line belongs to neither neighbour, so x fails while y = 100 still finds
    // the first band of 720.
    QTest::newRow("on a column line") << 1 << QPoint(1280, 100) << QRect(-1, 0, 0, 720);
    QTest::newRow("on a row line") << 1 << QPoint(100, 720) << QRect(0, -1, 1280, 0);
    // The outer edges are lines too, so the corner point misses on both axes.
    QTest::newRow("on the wall's corner") << 1 << QPoint(0, 0) << QRect(-1, -1, 0, 0);
    QTest::newRow("outside the wall") << 1 << QPoint(4000, 3000) << QRect(-1, -1, 0, 0);
    // Only the even split has cells to find. With gridStandard 0 the same point that hits in the
    // first row finds nothing.
    QTest::newRow("custom grid") << 0 << QPoint(100, 100) << QRect(-1, -1, 0, 0);
}

void TestWallCanvasModel::dropRectAt()
{
    QFETCH(int, gridStandard);
    QFETCH(QPoint, point);
    QFETCH(QRect, expected);

    WallCanvasModel m = uniformGrid(3, 3);
    // uniformGrid has already built the cells with gridStandard 1, so the second build is needed
    // for the table's value to take effect.
    m.gridStandard = gridStandard;
    m.buildCells();
    QCOMPARE(m.dropRectAt(point.x(), point.y()), expected);
}

// On an even split a rectangle grows to all split cells it touches; on a custom grid it takes the
// first rectangle that contains it, and otherwise it is only aligned.
void TestWallCanvasModel::snapRect_data()
{
    QTest::addColumn<int>("gridStandard");
    QTest::addColumn<QVector<QRect>>("customGrid");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("inside one split cell") << 1 << QVector<QRect>{} << QRect(100, 100, 50, 50) << QRect(0, 0, 1280, 720);
    // x runs from 1200 to 1399 and crosses the line at 1280, so two columns are taken: 2 x 1280 =
    // 2560. y stays within the first 720.
    QTest::newRow("crossing a column line")
        << 1 << QVector<QRect>{} << QRect(1200, 100, 200, 50) << QRect(0, 0, 2560, 720);
    QTest::newRow("crossing both lines")
        << 1 << QVector<QRect>{} << QRect(1200, 700, 200, 50) << QRect(0, 0, 2560, 1440);
    // The pixels 1279 and 1280 lie on both sides of the line; one pixel beyond it is enough to
    // take the next band.
    QTest::newRow("one pixel on the next band") << 1 << QVector<QRect>{} << QRect(1279, 719, 2, 2)
                                                << QRect(0, 0, 2560, 1440);
    // Both custom rectangles contain it and the earlier one wins, so the order of the list
    // matters.
    QTest::newRow("in a custom rectangle") << 0 << QVector<QRect>{QRect(0, 0, 1920, 1080), QRect(0, 0, 3840, 2160)}
                                           << QRect(10, 10, 100, 100) << QRect(0, 0, 1920, 1080);
    // The right edge is 1900 + 100 = 2000, past the first rectangle's 1920. Overlapping is not
    // enough, so the second one is taken.
    QTest::newRow("in the second custom rectangle")
        << 0 << QVector<QRect>{QRect(0, 0, 1920, 1080), QRect(0, 0, 3840, 2160)} << QRect(1900, 10, 100, 100)
        << QRect(0, 0, 3840, 2160);
    // 1901 + 101 = 2002 is past 1920, so nothing contains it, and each odd value goes up to the
    // next even one.
    QTest::newRow("in no custom rectangle is only aligned")
        << 0 << QVector<QRect>{QRect(0, 0, 1920, 1080)} << QRect(1901, 11, 101, 99) << QRect(1902, 12, 102, 100);
}

void TestWallCanvasModel::snapRect()
{
    QFETCH(int, gridStandard);
    QFETCH(QVector<QRect>, customGrid);
    QFETCH(QRect, rect);
    QFETCH(QRect, expected);

    WallCanvasModel m = uniformGrid(3, 3);
    m.gridStandard = gridStandard;
    m.customGridRects = customGrid;
    m.buildCells();
    QCOMPARE(m.snapRect(rect), expected);
}

// Alignment to a step of 2, applied to position and size one by one. Even values do not change, so
// aligning twice gives the same as aligning once.
void TestWallCanvasModel::alignRect_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("halves go up") << QRect(3, 5, 101, 99) << QRect(4, 6, 102, 100);
    QTest::newRow("already aligned") << QRect(2, 4, 100, 50) << QRect(2, 4, 100, 50);
    // Up means towards larger numbers also below 0: -3 becomes -2 and -1 becomes 0. A size of 0
    // stays 0.
    QTest::newRow("negative halves go up") << QRect(-3, -1, 2, 0) << QRect(-2, 0, 2, 0);
}

void TestWallCanvasModel::alignRect()
{
    QFETCH(QRect, rect);
    QFETCH(QRect, expected);
    // A default model is enough: the step does not depend on the wall.
    QCOMPARE(WallCanvasModel().alignRect(rect), expected);
}

// Rectangles are taken as half open, so 0 + 100 and a start at 100 only touch. If touching
// counted, windows placed side by side would be seen as overlapping.
void TestWallCanvasModel::rectsOverlap_data()
{
    QTest::addColumn<QRect>("a");
    QTest::addColumn<QRect>("b");
    QTest::addColumn<bool>("overlap");

    QTest::newRow("touching side by side") << QRect(0, 0, 100, 100) << QRect(100, 0, 100, 100) << false;
    QTest::newRow("one pixel shared") << QRect(0, 0, 100, 100) << QRect(99, 0, 100, 100) << true;
    QTest::newRow("touching one above the other") << QRect(0, 0, 100, 100) << QRect(0, 100, 100, 100) << false;
    QTest::newRow("one inside the other") << QRect(0, 0, 100, 100) << QRect(10, 10, 10, 10) << true;
    // A rectangle without width covers no pixel and overlaps nothing, even in the middle of
    // another.
    QTest::newRow("zero width inside") << QRect(0, 0, 100, 100) << QRect(50, 0, 0, 100) << false;
    QTest::newRow("apart") << QRect(0, 0, 100, 100) << QRect(300, 300, 10, 10) << false;
}

void TestWallCanvasModel::rectsOverlap()
{
    QFETCH(QRect, a);
    QFETCH(QRect, b);
    QFETCH(bool, overlap);
    QCOMPARE(WallCanvasModel::rectsOverlap(a, b), overlap);
    // The answer must not depend on the order of the two arguments.
    QCOMPARE(WallCanvasModel::rectsOverlap(b, a), overlap);
}

// Each inner rectangle is tested against (0, 0, 100, 100). Shared edges count as inside: 10 + 90 =
// 100 still fits, while a height of 101 does not.
void TestWallCanvasModel::rectContains_data()
{
    QTest::addColumn<QRect>("inner");
    QTest::addColumn<bool>("contained");

    QTest::newRow("the same") << QRect(0, 0, 100, 100) << true;
    QTest::newRow("one pixel right") << QRect(1, 0, 100, 100) << false;
    QTest::newRow("one pixel up") << QRect(0, -1, 100, 100) << false;
    QTest::newRow("smaller inside") << QRect(10, 10, 90, 90) << true;
    QTest::newRow("one pixel taller") << QRect(0, 0, 100, 101) << false;
}

void TestWallCanvasModel::rectContains()
{
    QFETCH(QRect, inner);
    QFETCH(bool, contained);
    QCOMPARE(WallCanvasModel::rectContains(QRect(0, 0, 100, 100), inner), contained);
}

// From wall to canvas pixels with rounding to the nearest pixel. A missing size on either side
// gives an empty rectangle.
void TestWallCanvasModel::toCanvasRect_data()
{
    addConversionColumns();

    // 1 x 1000 / 3840 = 0.26 goes to 0, while in the next row 2 x 1000 / 3840 = 0.52 goes to 1.
    // The odd canvas width of 1000 is there to produce such fractions.
    QTest::newRow("left 1 rounds down") << QSize(3840, 2160) << QSize(1000, 540) << QRect(1, 0, 3840, 2160)
                                        << QRect(0, 0, 1000, 540);
    // Position and size are converted on their own: the width stays 1000 although the left edge
    // moved to 1, so the result may reach past the canvas.
    QTest::newRow("left 2 rounds up") << QSize(3840, 2160) << QSize(1000, 540) << QRect(2, 0, 3840, 2160)
                                      << QRect(1, 0, 1000, 540);
    QTest::newRow("a cell") << QSize(3840, 2160) << QSize(960, 540) << QRect(1920, 1080, 1920, 1080)
                            << QRect(480, 270, 480, 270);
    QTest::newRow("wall without width") << QSize(0, 2160) << QSize(960, 540) << QRect(10, 10, 100, 100) << QRect();
    QTest::newRow("canvas not sized yet") << QSize(3840, 2160) << QSize(0, 0) << QRect(10, 10, 100, 100) << QRect();
}

void TestWallCanvasModel::toCanvasRect()
{
    QFETCH(QSize, wallSize);
    QFETCH(QSize, canvasSize);
    QFETCH(QRect, rect);
    QFETCH(QRect, expected);

    const WallCanvasModel m = sized(wallSize, canvasSize);
    QCOMPARE(m.toCanvasRect(rect), expected);
}

// The way back, from canvas to wall pixels. The rectangle is first brought inside the canvas and
// then scaled, so the result lies on the wall.
void TestWallCanvasModel::toCellRect_data()
{
    addConversionColumns();

    QTest::newRow("inside") << QSize(3840, 2160) << QSize(960, 540) << QRect(100, 50, 200, 100)
                            << QRect(400, 200, 800, 400);
    // 900 + 200 is past 960, so the rectangle is pushed left to 760 and up to 440 with its size
    // kept; times 4 that is 3040 and 1760.
    QTest::newRow("past the canvas edge") << QSize(3840, 2160) << QSize(960, 540) << QRect(900, 500, 200, 100)
                                          << QRect(3040, 1760, 800, 400);
    // It cannot fit by moving, so the width is cut to 960 and the left edge goes to 0.
    QTest::newRow("wider than the canvas") << QSize(3840, 2160) << QSize(960, 540) << QRect(10, 0, 2000, 540)
                                           << QRect(0, 0, 3840, 2160);
    // Only the position is raised to 0; the size stays 100 x 50, which gives 400 x 200 on the
    // wall.
    QTest::newRow("negative corner") << QSize(3840, 2160) << QSize(960, 540) << QRect(-10, -10, 100, 50)
                                     << QRect(0, 0, 400, 200);
    // 1 x 3840 / 2000 = 1.92 steps, 3 x 3840 / 2000 = 5.76 steps.
    QTest::newRow("rounded to the nearest step") << QSize(3840, 2160) << QSize(1000, 540) << QRect(1, 0, 3, 1)
                                                 << QRect(4, 0, 12, 4);
    QTest::newRow("wall without height") << QSize(3840, 0) << QSize(960, 540) << QRect(10, 10, 100, 100)
                                         << QRect();
    QTest::newRow("canvas not sized yet") << QSize(3840, 2160) << QSize(0, 0) << QRect(10, 10, 100, 100)
                                          << QRect();
}

void TestWallCanvasModel::toCellRect()
{
    QFETCH(QSize, wallSize);
    QFETCH(QSize, canvasSize);
    QFETCH(QRect, rect);
    QFETCH(QRect, expected);

    const WallCanvasModel m = sized(wallSize, canvasSize);
    QCOMPARE(m.toCellRect(rect), expected);
    // Starts out with values that no row expects, so a call that leaves the rectangle untouched
    // fails, also in the rows that expect an empty one.
    QRect out(7, 7, 7, 7);
    m.toCellRect(rect, &out);
    QCOMPARE(out, expected);
}

// Fits a stored rectangle, given for a reference size, to the current wall. Each value is scaled
// on its own and then rounded down to an even number.
void TestWallCanvasModel::scaleGridRect_data()
{
    QTest::addColumn<QSize>("reference");
    QTest::addColumn<QSize>("wallSize");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("double size") << QSize(1920, 1080) << QSize(3840, 2160) << QRect(3, 5, 101, 51)
                                 << QRect(6, 10, 202, 102);
    // With a reference of 0 x 0 the result matches the row above, so a record without a reference
    // size still scales instead of dividing by 0.
    QTest::newRow("no reference scales against 1920 x 1080")
        << QSize(0, 0) << QSize(3840, 2160) << QRect(3, 5, 101, 51) << QRect(6, 10, 202, 102);
    // 1 x 1920 / 1000 = 1.92 is below the step of 2, so even the size ends at 0. A caller can
    // therefore get back an empty rectangle for a valid stored one.
    QTest::newRow("down to nothing") << QSize(1000, 1000) << QSize(1920, 1080) << QRect(1, 1, 1, 1)
                                     << QRect(0, 0, 0, 0);
    // 333 x 1920 / 1000 = 639 -> 638; 777 x 1080 / 1000 = 839 -> 838.
    QTest::newRow("rounded down to the step") << QSize(1000, 1000) << QSize(1920, 1080) << QRect(333, 777, 333, 777)
                                              << QRect(638, 838, 638, 838);
}

void TestWallCanvasModel::scaleGridRect()
{
    QFETCH(QSize, reference);
    QFETCH(QSize, wallSize);
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);

    WallCanvasModel m;
    m.gridRefWidth = reference.width();
    m.gridRefHeight = reference.height();
    m.wallWidth = wallSize.width();
    m.wallHeight = wallSize.height();
    const QRect scaled = m.scaleGridRect(stored.x(), stored.y(), stored.width(), stored.height());
    QCOMPARE(QVector<int>({scaled.x(), scaled.y(), scaled.width(), scaled.height()}),
             QVector<int>({expected.x(), expected.y(), expected.width(), expected.height()}));
}

// The load is pixels per second. The main stream uses the source's own frame rate, the sub stream
// a fixed 30.
void TestWallCanvasModel::windowLoad_data()
{
    QTest::addColumn<SourceInfo>("source");
    QTest::addColumn<qint64>("load");

    QTest::newRow("1080p30 main") << source(1920, 1080, 30, 640, 360, 0) << qint64(62208000);
    // 640 x 360 x 30 = 6912000, although the source says 60.
    QTest::newRow("sub stream ignores the frame rate") << source(1920, 1080, 60, 640, 360, 1) << qint64(6912000);
    // Twice the capacity of a cell in wall2x2, so this source could not run there on its main
    // stream even alone.
    QTest::newRow("2160p60 main") << source(3840, 2160, 60, 640, 360, 0) << qint64(497664000);
}

void TestWallCanvasModel::windowLoad()
{
    QFETCH(SourceInfo, source);
    QFETCH(qint64, load);
    QCOMPARE(WallCanvasModel::windowLoad(source), load);
}

// initCellLoads adds the keys of the wall and leaves foreign entries alone; resetCellLoads sets
// every entry to 0 but removes none.
void TestWallCanvasModel::initAndResetLoads()
{
    WallCanvasModel m = wall(2, 2);
    // A key that no screen of this 2 x 2 wall has, to show what happens to entries from elsewhere.
    m.cellLoads.insert(QStringLiteral("7_7"), 5);
    // Works without buildCells having run: all four keys are there afterwards. QMap sorts its
    // keys, which is why the lists can be compared directly.
    m.initCellLoads();
    QCOMPARE(m.cellLoads.keys(), QStringList({"0_0", "0_1", "1_0", "1_1", "7_7"}));
    QCOMPARE(m.cellLoads.value("0_1"), qint64(0));
    QCOMPARE(m.cellLoads.value("7_7"), qint64(5));

    m.cellLoads["0_1"] = 100;
    m.resetCellLoads();
    QCOMPARE(m.cellLoads.keys(), QStringList({"0_0", "0_1", "1_0", "1_1", "7_7"}));
    for (qint64 load : m.cellLoads)
        QCOMPARE(load, qint64(0));
}

void TestWallCanvasModel::addWindowLoadCountsEveryTouchedCell()
{
    WallCanvasModel m = wall2x2();
    SourceInfo s = source(1920, 1080, 30, 640, 360, 0);
    // Touches 0_0 and 0_1 with a sliver; 1_0 only along an edge.
    QVERIFY(m.addWindowLoad(&s, 0, QRect(1800, 0, 200, 1080)));
    // 120 pixels lie on 0_0 and 80 on 0_1, yet each is charged the full load: the load is not
    // shared out by area.
    QCOMPARE(m.cellLoads.value("0_0"), qint64(62208000));
    QCOMPARE(m.cellLoads.value("0_1"), qint64(62208000));
    QCOMPARE(m.cellLoads.value("1_0"), qint64(0));
    QCOMPARE(m.cellLoads.value("1_1"), qint64(0));

    // The same source struct is reused on its sub stream, to show that a second window adds to the
    // cell instead of replacing its load.
    s.stream_type = 1;
    QVERIFY(m.addWindowLoad(&s, 9, QRect(0, 0, 100, 100)));
    QCOMPARE(m.cellLoads.value("0_0"), qint64(62208000 + 6912000));
}

void TestWallCanvasModel::loadsBeyondThirtyTwoBits()
{
    WallCanvasModel m = wall2x2();
    SourceInfo s = source(3840, 2160, 60, 640, 360, 0);
    // 5 x 497664000 = 2488320000 is more than a signed 32-bit number can hold. It is also ten
    // times the cell capacity, and each call still returns true: addWindowLoad only books and does
    // not check.
    for (int i = 0; i < 5; ++i)
        QVERIFY(m.addWindowLoad(&s, i, QRect(0, 0, 1920, 1080)));
    QCOMPARE(m.cellLoads.value("0_0"), Q_INT64_C(2488320000));
    QCOMPARE(m.cellLoads.value("0_1"), qint64(0));
}

// Moves a load from the cells of the old rectangle to those of the new one. Cells in both are left
// alone, and each step here goes on from the loads of the step before.
void TestWallCanvasModel::moveWindowLoad()
{
    WallCanvasModel m = wall2x2();
    const qint64 load = 62208000;
    m.cellLoads["0_0"] = load;

    // Old and new rectangle lie in 0_0. Charging that cell again would double its load.
    QVERIFY(m.moveWindowLoad(QRect(0, 0, 500, 500), QRect(1000, 500, 500, 500), load));
    QCOMPARE(m.cellLoads.value("0_0"), load);
    QCOMPARE(m.cellLoads.value("0_1"), qint64(0));

    // The window leaves 0_0 altogether, so that cell must drop to 0 as 0_1 takes the load over.
    QVERIFY(m.moveWindowLoad(QRect(1000, 500, 500, 500), QRect(2000, 500, 500, 500), load));
    QCOMPARE(m.cellLoads.value("0_0"), qint64(0));
    QCOMPARE(m.cellLoads.value("0_1"), load);

    // Spread over two cells, then back into one: the cell it keeps is unchanged.
    QVERIFY(m.moveWindowLoad(QRect(2000, 500, 500, 500), QRect(2000, 800, 500, 500), load));
    QCOMPARE(m.cellLoads.value("0_1"), load);
    QCOMPARE(m.cellLoads.value("1_1"), load);

    // A cell that holds less than the load it gives up ends at 0.
    m.cellLoads["1_1"] = 1000;
    QVERIFY(m.moveWindowLoad(QRect(2000, 800, 500, 500), QRect(2000, 100, 500, 500), load));
    QCOMPARE(m.cellLoads.value("1_1"), qint64(0));
    QCOMPARE(m.cellLoads.value("0_1"), load);
}

// A move is all or nothing: if one newly entered cell has no room, no cell may change.
void TestWallCanvasModel::moveWindowLoadRefusesFullCell()
{
    WallCanvasModel m = wall2x2();
    SourceInfo s = source(1920, 1080, 30, 640, 360, 0);
    // The four windows end at x = 1600, so all of them lie in 0_0 and fill it to exactly 4 x
    // 62208000.
    for (int i = 0; i < 4; ++i)
        m.addWindowLoad(&s, i, QRect(i * 400, 0, 400, 400));
    QCOMPARE(m.cellLoads.value("0_0"), qint64(248832000));
    m.addWindowLoad(&s, 4, QRect(2000, 0, 400, 400));

    // The whole map is kept, so that a load already taken from 0_1 before the refusal would show
    // up too.
    const QMap<QString, qint64> before = m.cellLoads;
    QVERIFY(!m.moveWindowLoad(QRect(2000, 0, 400, 400), QRect(1000, 500, 400, 400), 62208000));
    QCOMPARE(m.cellLoads, before);
    // Entering a cell with room, while also touching the full one, is refused too.
    QVERIFY(!m.moveWindowLoad(QRect(2000, 0, 400, 400), QRect(1800, 900, 400, 400), 62208000));
    QCOMPARE(m.cellLoads, before);
}

void TestWallCanvasModel::cellKeysIn()
{
    const WallCanvasModel m = wall2x2();
    // The rectangle crosses both inner borders. The keys come row by row.
    QCOMPARE(m.cellKeysIn(QRect(1000, 1000, 2000, 200)), QStringList({"0_0", "0_1", "1_0", "1_1"}));
    // Starting exactly at 1920 it belongs to the right-hand screen only.
    QCOMPARE(m.cellKeysIn(QRect(1920, 0, 100, 100)), QStringList({"0_1"}));
    QCOMPARE(m.cellKeysIn(QRect(4000, 0, 100, 100)), QStringList());
}

// Left and top are the last screen border at or before the rectangle's corner, so 2000 gives 1920
// and exactly 1920 gives 1920 as well.
void TestWallCanvasModel::cellBounds_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QVector<int>>("edges"); // left, top, inclusive right, inclusive bottom

    QTest::newRow("second screen") << QRect(2000, 100, 100, 100) << QVector<int>{1920, 0, 3841, 2161};
    QTest::newRow("first screen") << QRect(10, 10, 100, 100) << QVector<int>{0, 0, 3841, 2161};
    QTest::newRow("on a border") << QRect(1920, 1080, 100, 100) << QVector<int>{1920, 1080, 3841, 2161};
    // No border lies at or before -5, and -1 marks that.
    QTest::newRow("before the first border") << QRect(-5, -5, 10, 10) << QVector<int>{-1, -1, 3841, 2161};
    // The rectangle ends at 3900 and 2200, beyond the last borders, and -2 marks the missing right
    // and bottom.
    QTest::newRow("past the wall") << QRect(3800, 2100, 100, 100) << QVector<int>{1920, 1080, -2, -2};
}

void TestWallCanvasModel::cellBounds()
{
    QFETCH(QRect, rect);
    QFETCH(QVector<int>, edges);
    const QRect area = wall2x2().cellBounds(rect);
    // Compared by edges, since -2 is a mark and not a place: width() and height() would mix it
    // with the left and top.
    QCOMPARE(QVector<int>({area.left(), area.top(), area.right(), area.bottom()}), edges);
}

// Cell 0_0 holds main-stream windows filling it, plus an extra load; a new window of a
// 1920 x 1080 x 30 source opens on the whole cell.
void TestWallCanvasModel::fitNewWindow_data()
{
    QTest::addColumn<int>("mainWindows");
    QTest::addColumn<qint64>("extra");
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("result");
    QTest::addColumn<QVector<int>>("toSub");
    QTest::addColumn<int>("newStream");
    QTest::addColumn<qint64>("loadAfter");

    QTest::newRow("room") << 0 << qint64(0) << 0 << 0 << QVector<int>{} << -1 << kMain;
    // 3 x kMain plus the new kMain is the capacity itself: a full cell is allowed, only more than
    // that is refused.
    QTest::newRow("fills the cell exactly") << 3 << qint64(0) << 0 << 0 << QVector<int>{} << -1 << kCapacity;
    // A fifth main stream does not fit, so the four neighbours go to their sub streams first and
    // the new window keeps its main stream. The stream of -1 means that its own stream was not
    // changed.
    QTest::newRow("neighbours move to sub") << 4 << qint64(0) << 0 << 0 << QVector<int>{0, 1, 2, 3} << -1
                                            << 4 * kSub + kMain;
    // There is no neighbour window to move, only a bare load, so the new window itself goes to sub
    // and fills the cell exactly.
    QTest::newRow("own sub stream") << 0 << kCapacity - kSub << 0 << 0 << QVector<int>{} << 1 << kCapacity;
    // With the three neighbours on sub the cell holds kCapacity - kSub - 1. That is still too full
    // for a main stream, but a sub stream fits and leaves 1 free, so both measures are needed
    // together.
    QTest::newRow("neighbours and own sub") << 3 << kCapacity - 3 * kMain - kSub + 3 * (kMain - kSub) - 1 << 0 << 0
                                            << QVector<int>{0, 1, 2} << 1 << kCapacity - 1;
    // One more than in the case of its own sub stream: even that is too much now. The load must
    // stay as it was.
    QTest::newRow("refused") << 0 << kCapacity - kSub + 1 << 0 << 1 << QVector<int>{} << -1
                             << kCapacity - kSub + 1;
    // The source is already on its sub stream, so there is no smaller one to fall back on.
    QTest::newRow("sub source refused") << 0 << kCapacity - kSub + 1 << 1 << 1 << QVector<int>{} << -1
                                        << kCapacity - kSub + 1;
    QTest::newRow("sub source fits") << 0 << kCapacity - kSub << 1 << 0 << QVector<int>{} << -1 << kCapacity;
}

void TestWallCanvasModel::fitNewWindow()
{
    QFETCH(int, mainWindows);
    QFETCH(qint64, extra);
    QFETCH(int, stream);
    QFETCH(int, result);
    QFETCH(QVector<int>, toSub);
    QFETCH(int, newStream);
    QFETCH(qint64, loadAfter);

    WallCanvasModel m = wall2x2();
    const QVector<CapacityWindow> windows = bookWindows(m, kCell00, QVector<int>(mainWindows, 0));
    // Stands for load that no window in the list accounts for, so it cannot be reduced by moving
    // neighbours to sub.
    m.cellLoads["0_0"] += extra;
    const CapacityDecision d = m.fitNewWindow(hd(stream), kCell00, windows);
    QCOMPARE(d.result, result);
    QCOMPARE(d.toSub, toSub);
    QCOMPARE(d.toMain, QVector<int>());
    QCOMPARE(d.stream, newStream);
    QCOMPARE(m.cellLoads.value("0_0"), loadAfter);
    QCOMPARE(m.cellLoads.value("0_1"), qint64(0));
}

// Window 9 fills cell 0_0 on the given stream of source "a" beside main-stream windows
// 0..; it takes source newId on newStream.
void TestWallCanvasModel::fitNewSource_data()
{
    QTest::addColumn<int>("windowStream");
    QTest::addColumn<int>("mainWindows");
    QTest::addColumn<qint64>("extra");
    QTest::addColumn<QString>("newId");
    QTest::addColumn<int>("newStream");
    QTest::addColumn<int>("result");
    QTest::addColumn<QVector<int>>("toSub");
    QTest::addColumn<int>("stream");
    QTest::addColumn<qint64>("loadAfter");

    // The cell is full with four main streams, yet the change passes: the old load of window 9 is
    // given back before the new one is counted.
    QTest::newRow("same load") << 0 << 3 << qint64(0) << "b" << 0 << 0 << QVector<int>{} << -1 << kCapacity;
    QTest::newRow("sub to main with room") << 1 << 0 << qint64(0) << "b" << 0 << 0 << QVector<int>{} << -1 << kMain;
    // Four main streams and window 9 on sub are already over the capacity. Moving the neighbours
    // brings the cell to 4 x kSub + kMain, which leaves room for the new main stream.
    QTest::newRow("sub to main, neighbours move") << 1 << 4 << qint64(0) << "b" << 0 << 0
                                                  << QVector<int>{0, 1, 2, 3} << -1 << 4 * kSub + kMain;
    // The main stream would not fit, so the new source opens on sub. It replaces one sub load by
    // another and the total stays at the capacity.
    QTest::newRow("sub to main, own sub") << 1 << 0 << kCapacity - kSub << "b" << 0 << 0 << QVector<int>{} << 1
                                          << kCapacity;
    QTest::newRow("same source on its sub stream") << 1 << 0 << kCapacity - kSub << "a" << 0 << 0 << QVector<int>{}
                                                   << 1 << kCapacity;
    // The cell is at kCapacity + 1 and even the sub stream does not fit. The loads stay, but the
    // decision still carries stream 1, so a caller has to look at the result before the stream.
    QTest::newRow("refused, flag on sub") << 1 << 0 << kCapacity - kSub + 1 << "b" << 0 << 1 << QVector<int>{} << 1
                                          << kCapacity + 1;
    // The cell starts at kCapacity + 1, but the change lowers it. Giving back kMain and adding
    // kSub ends below the capacity, so the start value is no reason to refuse.
    QTest::newRow("smaller sub source on a cell over capacity")
        << 0 << 0 << kCapacity - kMain + 1 << "b" << 1 << 0 << QVector<int>{} << -1 << kCapacity - kMain + 1 + kSub;
}

void TestWallCanvasModel::fitNewSource()
{
    QFETCH(int, windowStream);
    QFETCH(int, mainWindows);
    QFETCH(qint64, extra);
    QFETCH(QString, newId);
    QFETCH(int, newStream);
    QFETCH(int, result);
    QFETCH(QVector<int>, toSub);
    QFETCH(int, stream);
    QFETCH(qint64, loadAfter);

    WallCanvasModel m = wall2x2();
    // Window 9 is booked last, so windows.last() is the window that changes. The full list is
    // passed as well, since the neighbours to move are picked from it.
    QVector<CapacityWindow> windows = bookWindows(m, kCell00, QVector<int>(mainWindows, 0));
    windows += bookWindows(m, kCell00, {windowStream}, 9);
    m.cellLoads["0_0"] += extra;
    // The temporary byte array lives until the end of this statement, and hd copies the id into
    // the struct, so the pointer does not outlive it.
    const CapacityDecision d = m.fitNewSource(hd(newStream, newId.toLatin1().constData()), windows.last(), windows);
    QCOMPARE(d.result, result);
    QCOMPARE(d.toSub, toSub);
    QCOMPARE(d.stream, stream);
    QCOMPARE(m.cellLoads.value("0_0"), loadAfter);
}

// Window 9 on cell 0_0 moves to `to`; cell 0_1 holds main-stream windows 0.. and an extra load.
void TestWallCanvasModel::fitMove_data()
{
    QTest::addColumn<int>("windowStream");
    QTest::addColumn<QRect>("to");
    QTest::addColumn<bool>("mayReturn");
    QTest::addColumn<int>("mainWindows");
    QTest::addColumn<qint64>("extra");
    QTest::addColumn<int>("result");
    QTest::addColumn<QVector<int>>("toSub");
    QTest::addColumn<int>("stream");
    QTest::addColumn<QVector<qint64>>("loads"); // 0_0, 0_1

    // A quarter of cell 0_0: moving here changes the rectangle but not the cell.
    const QRect half(0, 0, 960, 540);
    QTest::newRow("room") << 0 << kCell01 << false << 0 << qint64(0) << 0 << QVector<int>{} << -1
                          << QVector<qint64>{0, kMain};
    QTest::newRow("fills the cell exactly") << 0 << kCell01 << false << 3 << qint64(0) << 0 << QVector<int>{} << -1
                                            << QVector<qint64>{0, kCapacity};
    QTest::newRow("neighbours move to sub") << 0 << kCell01 << false << 4 << qint64(0) << 0
                                            << QVector<int>{0, 1, 2, 3} << -1 << QVector<qint64>{0, 4 * kSub + kMain};
    // The target has room for kSub only, so the window switches to sub as part of the move and
    // fills the cell exactly.
    QTest::newRow("own sub stream") << 0 << kCell01 << false << 0 << kCapacity - kSub << 0 << QVector<int>{} << 1
                                    << QVector<qint64>{0, kCapacity};
    // Not even the sub stream fits. Window 9 keeps its load on 0_0: the old cell must not be
    // released when the new one refuses.
    QTest::newRow("refused, nothing changed") << 0 << kCell01 << false << 0 << kCapacity - kSub + 1 << 1
                                              << QVector<int>{} << -1 << QVector<qint64>{kMain, kCapacity - kSub + 1};
    QTest::newRow("within its cell") << 0 << half << false << 0 << qint64(0) << 0 << QVector<int>{} << -1
                                             << QVector<qint64>{kMain, 0};
    // There is room for the main stream, but without mayReturn a window on sub stays there.
    QTest::newRow("sub stays without return") << 1 << kCell01 << false << 0 << qint64(0) << 0 << QVector<int>{} << -1
                                              << QVector<qint64>{0, kSub};
    QTest::newRow("sub returns to main") << 1 << kCell01 << true << 0 << qint64(0) << 0 << QVector<int>{} << 0
                                         << QVector<qint64>{0, kMain};
    // The return does not need a change of cell. Here 0_0 goes from kSub to kMain in place.
    QTest::newRow("returns while resized in place") << 1 << half << true << 0 << qint64(0) << 0 << QVector<int>{} << 0
                                                    << QVector<qint64>{kMain, 0};
    // Returning to main may cost the neighbours theirs: four main streams fill the cell, so they
    // go to sub to let window 9 back.
    QTest::newRow("returns, neighbours move") << 1 << kCell01 << true << 4 << qint64(0) << 0
                                              << QVector<int>{0, 1, 2, 3} << 0
                                              << QVector<qint64>{0, 4 * kSub + kMain};
    // The main stream does not fit, but that must not fail the move: it falls back to the stream
    // it had, and -1 reports no change.
    QTest::newRow("return refused, stays on sub") << 1 << kCell01 << true << 0 << kCapacity - kSub << 0
                                                  << QVector<int>{} << -1 << QVector<qint64>{0, kCapacity};
    QTest::newRow("return and sub refused") << 1 << kCell01 << true << 0 << kCapacity - kSub + 1 << 1
                                            << QVector<int>{} << -1 << QVector<qint64>{kSub, kCapacity - kSub + 1};
}

void TestWallCanvasModel::fitMove()
{
    QFETCH(int, windowStream);
    QFETCH(QRect, to);
    QFETCH(bool, mayReturn);
    QFETCH(int, mainWindows);
    QFETCH(qint64, extra);
    QFETCH(int, result);
    QFETCH(QVector<int>, toSub);
    QFETCH(int, stream);
    QFETCH(QVector<qint64>, loads);

    WallCanvasModel m = wall2x2();
    // The neighbours belong to the target cell and the moving window to 0_0; window 9 is booked
    // last so that windows.last() finds it.
    QVector<CapacityWindow> windows = bookWindows(m, kCell01, QVector<int>(mainWindows, 0));
    windows += bookWindows(m, kCell00, {windowStream}, 9);
    m.cellLoads["0_1"] += extra;
    const CapacityDecision d = m.fitMove(to, windows.last(), mayReturn, windows);
    QCOMPARE(d.result, result);
    QCOMPARE(d.toSub, toSub);
    QCOMPARE(d.stream, stream);
    QCOMPARE(QVector<qint64>({m.cellLoads.value("0_0"), m.cellLoads.value("0_1")}), loads);
}

// Window 9 (main, cell 0_0) closes beside a sub-stream window 5 on cell 0_1.
void TestWallCanvasModel::releaseWindowLoad_data()
{
    QTest::addColumn<bool>("third");     // a main-stream window 6 on cell 1_1
    QTest::addColumn<qint64>("extra");   // on cell 0_1
    QTest::addColumn<QVector<int>>("toMain");
    QTest::addColumn<QVector<qint64>>("loads"); // 0_0, 0_1

    // Closing a window can bring a neighbour back to main, even one on another cell: window 5
    // grows from kSub to kMain on 0_1 while 0_0 drops to 0.
    QTest::newRow("sub neighbour returns") << false << qint64(0) << QVector<int>{5} << QVector<qint64>{0, kMain};
    QTest::newRow("returns to a full cell") << false << kCapacity - kMain << QVector<int>{5}
                                            << QVector<qint64>{0, kCapacity};
    // With one more than above, the main stream would pass the capacity by 1, so window 5 keeps
    // its sub stream and 0_1 its load.
    QTest::newRow("no room for main") << false << kCapacity - kMain + 1 << QVector<int>{}
                                      << QVector<qint64>{0, kCapacity - kMain + 1 + kSub};
    // There would be room on 0_1, but window 6 on the screen below keeps window 5 on sub. Capacity
    // alone does not decide the return.
    QTest::newRow("another window near it") << true << qint64(0) << QVector<int>{} << QVector<qint64>{0, kSub};
}

void TestWallCanvasModel::releaseWindowLoad()
{
    QFETCH(bool, third);
    QFETCH(qint64, extra);
    QFETCH(QVector<int>, toMain);
    QFETCH(QVector<qint64>, loads);

    WallCanvasModel m = wall2x2();
    QVector<CapacityWindow> windows = bookWindows(m, kCell00, {0}, 9);
    windows += bookWindows(m, kCell01, {1}, 5);
    if (third)
        windows += bookWindows(m, kCell11, {0}, 6);
    m.cellLoads["0_1"] += extra;
    const CapacityDecision d = m.releaseWindowLoad(windows.first(), windows);
    QCOMPARE(d.result, 0);
    QCOMPARE(d.toMain, toMain);
    QCOMPARE(d.toSub, QVector<int>());
    QCOMPARE(QVector<qint64>({m.cellLoads.value("0_0"), m.cellLoads.value("0_1")}), loads);

    // The last window leaves every cell empty, whatever was booked.
    WallCanvasModel last = wall2x2();
    const QVector<CapacityWindow> only = bookWindows(last, kCell00, {0});
    // A load that no window accounts for. Once the last window closes it has to go too, so errors
    // in the bookkeeping cannot outlast the windows.
    last.cellLoads["1_1"] = 5;
    QCOMPARE(last.releaseWindowLoad(only.first(), only).result, 0);
    for (qint64 load : last.cellLoads)
        QCOMPARE(load, qint64(0));
}

void TestWallCanvasModel::reserveWindow_data()
{
    QTest::addColumn<qint64>("extra"); // on cell 0_1
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QVector<qint64>>("loads"); // 0_0, 0_1

    QTest::newRow("room") << qint64(0) << true << QVector<qint64>{kMain, kMain};
    QTest::newRow("exactly full") << kCapacity - kMain << true << QVector<qint64>{kMain, kCapacity};
    // 0_0 has plenty of room and would be enough for its part, but as 0_1 is over by 1 neither
    // cell is charged.
    QTest::newRow("one cell too full, nothing booked") << kCapacity - kMain + 1 << false
                                                       << QVector<qint64>{0, kCapacity - kMain + 1};
}

void TestWallCanvasModel::reserveWindow()
{
    QFETCH(qint64, extra);
    QFETCH(bool, fits);
    QFETCH(QVector<qint64>, loads);

    WallCanvasModel m = wall2x2();
    // Main-stream neighbours are not moved by the plain check.
    const QVector<CapacityWindow> windows = bookWindows(m, kCell01, {0});
    Q_UNUSED(windows);
    // bookWindows has already charged kMain to 0_1. Taking it off again makes the cell start at
    // exactly extra, the value the table reckons with.
    m.cellLoads["0_1"] += extra - kMain;
    // x runs from 1800 to 2039, so both upper cells are charged.
    QCOMPARE(m.reserveWindow(hd(0), QRect(1800, 0, 240, 200)), fits);
    QCOMPARE(QVector<qint64>({m.cellLoads.value("0_0"), m.cellLoads.value("0_1")}), loads);
}

// How a window is trimmed when it leaves a thin strip on a screen. The modes are 0 open, 1 move, 2
// resize and 3 replace; code 0 accepts, 1 means a missing size, 2 a source that is too small and 3
// a piece that is too thin.
void TestWallCanvasModel::fitCellPieces_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QSize>("sourceSize");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QRect>("result");

    const QRect whole(0, 0, 1920, 1080);
    // 1110 + 840 = 1950, which is 30 past the screen border at 1920.
    const QRect sliverRight(1110, 0, 840, 540); // 30 pixels on the second screen
    QTest::newRow("small source passes") << whole << QSize(320, 180) << 0 << 0 << whole;
    QTest::newRow("source too small") << whole << QSize(100, 56) << 0 << 2 << whole;
    // A size of 0 x 0 is reported as missing, not as too small.
    QTest::newRow("no source size") << whole << QSize(0, 0) << 0 << 1 << whole;
    QTest::newRow("empty window") << QRect(10, 10, 0, 100) << QSize(1920, 1080) << 0 << 1 << QRect(10, 10, 0, 100);
    // The width is cut to 1920 - 1110 = 810 and the left edge stays.
    QTest::newRow("open: sliver cut off") << sliverRight << QSize(1920, 1080) << 0 << 0 << QRect(1110, 0, 810, 540);
    // A move must not change the size, so the window goes back by the 30 pixels: 1110 - 30 = 1080.
    QTest::newRow("move: sliver shifted back") << sliverRight << QSize(1920, 1080) << 1 << 0
                                               << QRect(1080, 0, 840, 540);
    QTest::newRow("resize: sliver cut off") << sliverRight << QSize(1920, 1080) << 2 << 0 << QRect(1110, 0, 810, 540);
    // A new source takes the window as it is, so here the strip cannot be trimmed and the
    // rectangle comes back unchanged.
    QTest::newRow("replace: thin piece refused") << sliverRight << QSize(1920, 1080) << 3 << 3 << sliverRight;
    // The edges are rounded, not the size: left 1 goes to 0, while right 1 + 641 = 642 is even and
    // stays. So the width grows to 642.
    QTest::newRow("edges rounded down") << QRect(1, 1, 641, 361) << QSize(1920, 1080) << 0 << 0
                                        << QRect(0, 0, 642, 362);
}

void TestWallCanvasModel::fitCellPieces()
{
    QFETCH(QRect, rect);
    QFETCH(QSize, sourceSize);
    QFETCH(int, mode);
    QFETCH(int, code);
    QFETCH(QRect, result);

    WallCanvasModel m = wall2x2();
    // wall2x2 does not set the unit size, so it is given here to match one screen.
    m.unitWidth = 1920;
    m.unitHeight = 1080;
    // A value no row expects: the rectangle has to be written for every code, also when the window
    // is refused.
    QRect out(-5, -5, 1, 1);
    const SourceInfo s = source(sourceSize.width(), sourceSize.height(), 30, 640, 360, 0);
    QCOMPARE(m.fitCellPieces(rect, s, mode, &out), code);
    QCOMPARE(out, result);
    // The output is optional; without it the code must be the same.
    QCOMPARE(m.fitCellPieces(rect, s, mode, nullptr), code);
}

// The loads of windows another operator PC changed: moved, given another source or
// closed. Nothing is ever refused, even past the capacity, and no cell goes below 0.
void TestWallCanvasModel::peerBookkeeping_data()
{
    QTest::addColumn<QString>("change"); // move, source, release
    QTest::addColumn<QRect>("from");
    QTest::addColumn<QRect>("to");       // move: the new rectangle
    QTest::addColumn<int>("newStream");  // source: the window's source on this stream
    QTest::addColumn<QVector<qint64>>("before"); // 0_0, 0_1, 1_0, 1_1
    QTest::addColumn<QVector<qint64>>("after");

    const QRect left(1000, 0, 500, 500); // in 0_0
    const QRect straddling(1800, 0, 400, 500); // in 0_0 and 0_1
    QTest::newRow("move to another cell")
        << "move" << left << QRect(2000, 1200, 500, 500) << 0 << QVector<qint64>{kMain, 0, 0, 0}
        << QVector<qint64>{0, 0, 0, kMain};
    // The cell is in both the old and the new set, so its load is neither given back nor added
    // again.
    QTest::newRow("move within the cell") << "move" << left << QRect(0, 0, 500, 500) << 0
                                          << QVector<qint64>{kMain, 0, 0, 0} << QVector<qint64>{kMain, 0, 0, 0};
    // Both upper cells give up the load and both lower ones take it, each in full.
    QTest::newRow("move keeps the shared cell") << "move" << straddling << QRect(1800, 1200, 400, 500) << 0
                                                << QVector<qint64>{kMain, kMain, 0, 0}
                                                << QVector<qint64>{0, 0, kMain, kMain};
    // The cell ends at five main loads, one above the capacity. The change has already happened
    // elsewhere, so the books have to follow it.
    QTest::newRow("move into a full cell")
        << "move" << left << QRect(2000, 0, 500, 500) << 0 << QVector<qint64>{kMain, kCapacity, 0, 0}
        << QVector<qint64>{0, kCapacity + kMain, 0, 0};
    // Only 1000 can be taken from 0_0, but 0_1 still receives the full load: the two sides are not
    // balanced against each other.
    QTest::newRow("move out of a short cell floors at 0")
        << "move" << left << QRect(2000, 0, 500, 500) << 0 << QVector<qint64>{1000, 0, 0, 0}
        << QVector<qint64>{0, kMain, 0, 0};
    // Only the difference between the streams is booked, so the extra 5 on 0_1 survives.
    QTest::newRow("source to sub") << "source" << straddling << QRect() << 1
                                   << QVector<qint64>{kMain, kMain + 5, 0, 0} << QVector<qint64>{kSub, kSub + 5, 0, 0};
    // 0_0 grows by kMain - kSub past the capacity, and 0_1 goes from kSub to kMain.
    QTest::newRow("source to main past the capacity")
        << "source" << straddling << QRect() << 0 << QVector<qint64>{kCapacity, kSub, 0, 0}
        << QVector<qint64>{kCapacity + kMain - kSub, kMain, 0, 0};
    // 1000 less the difference between main and sub would be negative and is held at 0.
    QTest::newRow("source to sub floors at 0") << "source" << left << QRect() << 1
                                               << QVector<qint64>{1000, 0, 0, 0} << QVector<qint64>{0, 0, 0, 0};
    // The window's load leaves both cells it covers; the other 7 on 0_0 and the load on 1_0, which
    // it does not touch, stay.
    QTest::newRow("release") << "release" << straddling << QRect() << 0
                             << QVector<qint64>{kMain + 7, kMain, kMain, 0} << QVector<qint64>{7, 0, kMain, 0};
    QTest::newRow("release floors at 0") << "release" << left << QRect() << 0
                                         << QVector<qint64>{1000, 0, 0, 0} << QVector<qint64>{0, 0, 0, 0};
}

void TestWallCanvasModel::peerBookkeeping()
{
    QFETCH(QString, change);
    QFETCH(QRect, from);
    QFETCH(QRect, to);
    QFETCH(int, newStream);
    QFETCH(QVector<qint64>, before);
    QFETCH(QVector<qint64>, after);
    WallCanvasModel m = wall2x2();
    // In the sorted order of a QMap, so that the list can be compared with cellLoads.keys() at the
    // end.
    const QStringList keys{"0_0", "0_1", "1_0", "1_1"};
    // The loads are written directly instead of booking windows, which allows start values that do
    // not match the window, such as 1000.
    for (int i = 0; i < keys.size(); ++i)
        m.cellLoads[keys[i]] = before[i];
    // A window at from; a source change moves it to the other stream.
    const CapacityWindow window{3, from, source(1920, 1080, 30, 640, 360, change == "source" ? 1 - newStream : 0)};

    if (change == "move") {
        m.moveCapacity(window, to);
    } else if (change == "source") {
        // A copy that differs from the window's source in the stream only, so the change in load
        // comes from the stream alone.
        SourceInfo next = window.source;
        next.stream_type = newStream;
        m.changeSourceCapacity(next, window);
    } else {
        // This call gets no window list, so unlike releaseWindowLoad it has no neighbours to bring
        // back to main.
        m.releaseCapacityPlain(window);
    }
    QVector<qint64> loads;
    for (const QString &key : keys)
        loads << m.cellLoads.value(key);
    QCOMPARE(loads, after);
    // Neither call may add a key or drop one, even where a load ends at 0.
    QCOMPARE(m.cellLoads.keys(), keys);
}

// Runs with a core application and no display, which is enough because the points, lines and
// rectangles used here are plain QtCore types.
QTEST_GUILESS_MAIN(TestWallCanvasModel)
#include "tst_wallcanvasmodel.moc"
