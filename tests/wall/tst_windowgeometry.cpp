// The geometry rules of a wall window's gestures: resize band, edges, resize and scale
// proposals, their wall alignment and the end of a move.
#include "wall/windowgeometry.h"

#include <QtTest>

using namespace WindowGeometry;

namespace {
// A wall of 2 x 2 screen cells of 1920 x 1080 on a canvas of 960 x 540 (4 wall pixels
// to one canvas pixel).
const WallGrid kGrid{1920, 1080, 3840, 2160};
const QSize kCanvas(960, 540);
} // namespace

Q_DECLARE_METATYPE(WindowGeometry::WallGrid)

class TestWindowGeometry : public QObject
{
    Q_OBJECT
private slots:
    void band_data();
    void band();
    void edges_data();
    void edges();
    void resizeProposals_data();
    void resizeProposals();
    void alignedResize_data();
    void alignedResize();
    void scaleAlignment_data();
    void scaleAlignment();
    void pinchWithoutDistanceKeepsTheAxis();
    void moveEnds_data();
    void moveEnds();
};

void TestWindowGeometry::band_data()
{
    QTest::addColumn<bool>("touch");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("band");
    QTest::newRow("new window, mouse") << false << 100 << 10;
    QTest::newRow("mouse, wide window") << false << 1000 << 10;
    QTest::newRow("touch, 100 wide") << true << 100 << 25;
    QTest::newRow("touch, 1000 wide") << true << 1000 << 40;
    QTest::newRow("touch, narrow: at least 10") << true << 20 << 10;
    QTest::newRow("no width yet") << false << 0 << 10;
}

void TestWindowGeometry::band()
{
    QFETCH(bool, touch);
    QFETCH(int, width);
    QFETCH(int, band);
    QCOMPARE(edgeBand(touch, width), band);
}

void TestWindowGeometry::edges_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("cursor");
    QTest::newRow("bottom-left") << QPoint(3, 97) << 6 << int(Qt::SizeBDiagCursor);
    QTest::newRow("top") << QPoint(50, 5) << 1 << int(Qt::SizeVerCursor);
    QTest::newRow("inside") << QPoint(50, 50) << 0 << int(Qt::ArrowCursor);
    QTest::newRow("top-left") << QPoint(3, 3) << 5 << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right") << QPoint(97, 3) << 9 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-right") << QPoint(97, 97) << 10 << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom") << QPoint(50, 91) << 2 << int(Qt::SizeVerCursor);
    QTest::newRow("left") << QPoint(9, 50) << 4 << int(Qt::SizeHorCursor);
    QTest::newRow("right") << QPoint(91, 50) << 8 << int(Qt::SizeHorCursor);
    QTest::newRow("just inside the band's end") << QPoint(10, 90) << 0 << int(Qt::ArrowCursor);
}

void TestWindowGeometry::edges()
{
    QFETCH(QPoint, point);
    QFETCH(int, code);
    QFETCH(int, cursor);
    QCOMPARE(edgeCode(point, 10, 100, 100), code);
    QCOMPARE(int(cursorForEdge(code)), cursor);
}

void TestWindowGeometry::resizeProposals_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("proposal");
    // The window: (100, 100) to (299, 199).
    QTest::newRow("left edge out") << 4 << QPoint(50, 150) << QRect(50, 100, 250, 100);
    QTest::newRow("left edge past the minimum") << 4 << QPoint(295, 150) << QRect(283, 100, 17, 100);
    QTest::newRow("right edge beyond the canvas") << 8 << QPoint(2000, 150) << QRect(100, 100, 861, 100);
    QTest::newRow("top edge above the canvas") << 1 << QPoint(150, -40) << QRect(100, 0, 200, 200);
    QTest::newRow("bottom-right corner") << 10 << QPoint(400, 300) << QRect(100, 100, 301, 201);
}

void TestWindowGeometry::resizeProposals()
{
    QFETCH(int, code);
    QFETCH(QPoint, pointer);
    QFETCH(QRect, proposal);
    QCOMPARE(resizeProposal(code, pointer, QRect(100, 100, 200, 100), kCanvas, QSize(16, 16)), proposal);
}

void TestWindowGeometry::alignedResize_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QRect>("proposal");
    QTest::addColumn<WallGrid>("grid");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QRect>("wall");
    // Wall 1900 to 2500: 20 wall pixels left in the first column are given up.
    QTest::newRow("left edge, 20 kept") << 4 << QRect(475, 50, 150, 100) << kGrid << QRect(480, 50, 145, 100)
                                        << QRect(1920, 200, 580, 400);
    // Wall 1880 to 2500: 40 kept are widened to 64.
    QTest::newRow("left edge, 40 kept") << 4 << QRect(470, 50, 155, 100) << kGrid << QRect(464, 50, 161, 100)
                                        << QRect(1856, 200, 644, 400);
    QTest::newRow("width 40 in the first cell") << 8 << QRect(100, 50, 10, 100) << kGrid << QRect(100, 50, 16, 100)
                                                << QRect(400, 200, 64, 400);
    // Wall 3600 to 3880: the last part (40) is widened, then limited to the wall.
    QTest::newRow("right edge beyond the wall") << 8 << QRect(900, 50, 70, 100) << kGrid << QRect(900, 50, 60, 100)
                                                << QRect(3600, 200, 240, 400);
    // Wall rows 1000 to 1100: the top keeps the bottom edge, its first part (80) stays.
    QTest::newRow("top edge across a row") << 1 << QRect(100, 250, 100, 25) << kGrid << QRect(100, 250, 100, 25)
                                           << QRect(400, 1000, 400, 100);
    QTest::newRow("top edge, 20 kept above the row") << 1 << QRect(100, 265, 100, 25) << kGrid
                                                     << QRect(100, 270, 100, 20) << QRect(400, 1080, 400, 80);
    // A wall record without a cell width or a wall width: that axis keeps the proposal.
    QTest::newRow("no cell width") << 8 << QRect(100, 50, 10, 100) << WallGrid{0, 1080, 3840, 2160}
                                   << QRect(100, 50, 10, 100) << QRect(0, 200, 0, 400);
    QTest::newRow("no wall size") << 10 << QRect(100, 50, 10, 10) << WallGrid{1920, 1080, 0, 0}
                                  << QRect(100, 50, 10, 10) << QRect(0, 0, 0, 0);
}

void TestWindowGeometry::alignedResize()
{
    QFETCH(int, code);
    QFETCH(QRect, proposal);
    QFETCH(WallGrid, grid);
    QFETCH(QRect, geometry);
    QFETCH(QRect, wall);
    QRect aligned;
    QCOMPARE(alignResize(code, proposal, kCanvas, grid, &aligned), geometry);
    QCOMPARE(aligned, wall);
}

void TestWindowGeometry::scaleAlignment_data()
{
    QTest::addColumn<QRect>("proposal");
    QTest::addColumn<WallGrid>("grid");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("inside the first cell") << QRect(0, 50, 400, 200) << kGrid << QRect(0, 50, 400, 200);
    // Wall 1880 to 2280: the first part (40) is widened to 64, the width stays.
    QTest::newRow("first part widened") << QRect(470, 50, 100, 100) << kGrid << QRect(464, 50, 100, 100);
    // Wall 400 to 1940: the last part (20) is given up, the window shifts left.
    QTest::newRow("last part given up") << QRect(100, 50, 385, 100) << kGrid << QRect(95, 50, 385, 100);
    QTest::newRow("past the wall's end") << QRect(900, 500, 100, 100) << kGrid << QRect(860, 440, 100, 100);
    QTest::newRow("no cell size") << QRect(470, 50, 100, 100) << WallGrid{0, 0, 3840, 2160}
                                  << QRect(470, 50, 100, 100);
}

void TestWindowGeometry::scaleAlignment()
{
    QFETCH(QRect, proposal);
    QFETCH(WallGrid, grid);
    QFETCH(QRect, geometry);
    QCOMPARE(getRealRectByScale(proposal, kCanvas, grid), geometry);
}

void TestWindowGeometry::pinchWithoutDistanceKeepsTheAxis()
{
    QCOMPARE(pinchFactor(10, 110, 50, 50), 1.0f);
    QCOMPARE(pinchFactor(0, 200.7, 0, 100), 2.0f);
    QCOMPARE(pinchFactor(100, 50, 0, 100), 0.5f);
    // Doubled about its centre (200, 150): left 0, top 50.
    QCOMPARE(scaleProposal(QRect(100, 100, 200, 100), 2.0f, 2.0f, kCanvas), QRect(0, 50, 400, 200));
    // Beyond the canvas's right end the width is cut there.
    QCOMPARE(scaleProposal(QRect(850, 100, 100, 100), 2.0f, 1.0f, kCanvas), QRect(800, 100, 160, 100));
}

void TestWindowGeometry::moveEnds_data()
{
    QTest::addColumn<QPoint>("pressTopLeft");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QPoint>("placed");
    // A 300 x 180 window on the 960 x 540 canvas; a third is 100 by 60.
    QTest::newRow("left, -100") << QPoint(50, 100) << QPoint(-150, 0) << true << QPoint(0, 100);
    QTest::newRow("left, -101") << QPoint(50, 100) << QPoint(-151, 0) << false << QPoint();
    QTest::newRow("right, a third out") << QPoint(600, 100) << QPoint(160, 0) << true << QPoint(660, 100);
    QTest::newRow("right, beyond a third") << QPoint(600, 100) << QPoint(161, 0) << false << QPoint();
    QTest::newRow("up, beyond a third") << QPoint(50, 10) << QPoint(0, -71) << false << QPoint();
    QTest::newRow("down, a third out") << QPoint(50, 300) << QPoint(0, 120) << true << QPoint(50, 360);
    // Out to the left while dragging right: only the direction of the drag counts.
    QTest::newRow("dragged right, still out left") << QPoint(-200, 100) << QPoint(10, 0) << true << QPoint(0, 100);
    QTest::newRow("inside") << QPoint(50, 100) << QPoint(20, 30) << true << QPoint(70, 130);
}

void TestWindowGeometry::moveEnds()
{
    QFETCH(QPoint, pressTopLeft);
    QFETCH(QPoint, drag);
    QFETCH(bool, accepted);
    QFETCH(QPoint, placed);
    QPoint at;
    QCOMPARE(moveEnd(pressTopLeft, drag, QSize(300, 180), kCanvas, &at), accepted);
    if (accepted)
        QCOMPARE(at, placed);
}

QTEST_APPLESS_MAIN(TestWindowGeometry)
#include "tst_windowgeometry.moc"
