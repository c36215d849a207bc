/*
 * Computes where a window ends up when it is resized, scaled or moved on a canvas that shows a
 * wall at another scale. For a resize, edgeCode names the dragged edges, resizeProposal turns the
 * pointer position into a canvas rectangle and alignResize fits that to the wall's cells;
 * scaleProposal and getRealRectByScale pair up likewise for scaling. Fitting is done per axis in
 * wall pixels, in steps of 4 and without narrow strips in a neighbouring cell, and then converted
 * back. The functions keep no state.
 */
#include "wall/windowgeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace WindowGeometry {

namespace {

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays, and -5 becomes -4.
int up4(int v)
{
    return (v + 3) & ~3;
}

// The part of the window in the cell of its leading edge: nothing or at least 64.
int firstPart(int x, int cell)
{
    // The remainder takes the sign of x, so a negative one is moved up by a cell. p is then the
    // distance to the next cell border, from 1 to a whole cell.
    const int rest = x % cell;
    const int p = cell - (rest < 0 ? rest + cell : rest);
    const int next = x + p;
    // With cells of 1920, x 1900 leaves 20 and moves to the border at 1920, while x 1880 leaves 40
    // and is widened to 64 by moving to 1856.
    if (p < 64)
        return p >= 32 ? next - 64 : next;
    // Measured from the border, the part becomes a multiple of 4: x 1001 leaves 919, rounded to
    // 920, and moves to 1000.
    if (p % 4 != 0)
        return next - up4(p);
    return x;
}

// The part of the window in the cell of its trailing edge (exclusive): likewise.
int lastPart(int r, int cell)
{
    int p = r % cell;
    if (p < 0)
        p += cell;
    const int start = r - p;
    // With cells of 1920, an edge at 1930 reaches 10 into the cell and falls back to 1920, while
    // one at 1960 reaches 40 and is pushed out to 1984. An edge exactly on a border stays.
    if (p < 64)
        return p >= 32 ? start + 64 : start;
    if (p % 4 != 0)
        return start + up4(p);
    return r;
}

// Multiplies in 64 bits to avoid overflow and drops the fraction. scaleAxis swaps the last two
// arguments to convert back to canvas pixels.
int toWall(int v, int wall, int canvas)
{
    return int(qint64(v) * wall / canvas);
}

// Wall to canvas with rounding: on a 3840 wall and a 960 canvas, 403 gives 100.75 and so 101.
int toCanvasRounded(int v, int wall, int canvas)
{
    return int(std::lround(double(v) * canvas / wall));
}

// One direction of the wall and canvas. usable means that cell, wall and canvas are all above
// zero; the divisions and remainders depend on it.
struct Axis
{
    bool usable;
    int cell;
    int wall;
    int canvas;
};

// What alignAxis may do to one axis, chosen by edge code in alignResize. With every rule off,
// start and length are still rounded up to multiples of 4.
struct AxisRules
{
    bool first;   // first-part rule on the leading edge
    bool last;    // last-part rule on the trailing edge
    bool minimum; // 64 when nothing beyond the first cell
    bool limited; // trailing edge limited to the wall
    bool keepFar; // the new geometry keeps the trailing edge (else the leading one)
};

// Aligns one axis of a resize proposal; start and length are canvas values.
void alignAxis(const Axis &axis, const AxisRules &rules, int start, int length, int *outStart, int *outLength,
               int *wallStart, int *wallLength)
{
    const int X = up4(toWall(start, axis.wall, axis.canvas));
    const int W = up4(toWall(length, axis.wall, axis.canvas));
    int left = X;
    int right = X + W;
    // The part rules apply only to a window reaching beyond the first cell; one that ends within
    // it can only be brought up to the minimum of 64.
    if (right > axis.cell) {
        if (rules.first)
            left = firstPart(left, axis.cell);
        if (rules.last)
            right = lastPart(right, axis.cell);
    } else if (rules.minimum && W < 64) {
        right = left + 64;
    }
    // Has to follow lastPart, which can push the edge past the wall: with 1920 cells on a 3840
    // wall, 3880 becomes 3904 and is cut to 3840 here.
    if (rules.limited)
        right = std::min(right, axis.wall);
    // Never negative, even if the wall limit lies before the leading edge. With keepFar the start
    // absorbs the change: start 100, length 200 and a new size of 198 give start 102.
    const int size = std::max(0, toCanvasRounded(right - left, axis.wall, axis.canvas));
    *outLength = size;
    *outStart = rules.keepFar ? start + length - size : start;
    *wallStart = left;
    *wallLength = right - left;
}

} // namespace

// The grab band shrinks to a quarter of a narrow window but not below 10: with touch, a width of
// 120 gives 30 and a width of 20 gives 10.
int edgeBand(bool touchActive, int windowWidth)
{
    int band = touchActive ? 40 : 10;
    if (band > windowWidth / 4)
        band = windowWidth / 4;
    return std::clamp(band, 10, 60);
}

// Top is tested before bottom and left before right, so in a window small enough for the bands to
// overlap, top and left win. In a 100 x 80 window with band 10, point 95, 40 gives the right edge.
int edgeCode(QPoint point, int band, int w, int h)
{
    const int x = point.x();
    const int y = point.y();
    const bool nearLeft = x < band;
    const bool nearRight = std::abs(x - w) < band;
    if (y < band)
        return nearLeft ? EdgeTop | EdgeLeft : nearRight ? EdgeTop | EdgeRight : EdgeTop;
    if (std::abs(y - h) < band)
        return nearLeft ? EdgeBottom | EdgeLeft : nearRight ? EdgeBottom | EdgeRight : EdgeBottom;
    return nearLeft ? EdgeLeft : nearRight ? EdgeRight : EdgeNone;
}

Qt::CursorShape cursorForEdge(int code)
{
    switch (code) {
    case EdgeTop:
    case EdgeBottom:
        return Qt::SizeVerCursor;
    case EdgeLeft:
    case EdgeRight:
        return Qt::SizeHorCursor;
    case EdgeTop | EdgeLeft:
    case EdgeBottom | EdgeRight:
        return Qt::SizeFDiagCursor;
    case EdgeBottom | EdgeLeft:
    case EdgeTop | EdgeRight:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Moves only the edges named in the code, so a corner moves two. An edge that would come too close
// to its opposite stops at the minimum distance from it.
QRect resizeProposal(int code, QPoint canvasPos, QRect geometry, QSize canvas, QSize minimum)
{
    const int px = std::max(canvasPos.x(), 0);
    const int py = std::max(canvasPos.y(), 0);
    int left = geometry.left();
    int top = geometry.top();
    int right = geometry.right();
    int bottom = geometry.bottom();
    const int minW = minimum.width();
    const int minH = minimum.height();
    if (code & EdgeLeft)
        left = px + minW < right ? std::min(px, canvas.width()) : right - minW;
    if (code & EdgeTop)
        top = py + minH < bottom ? py : bottom - minH;
    if (code & EdgeRight)
        right = px > left + minW ? std::min(px, canvas.width()) : left + minW;
    if (code & EdgeBottom)
        bottom = py > top + minH ? std::min(py, canvas.height()) : top + minH;
    // QRect's right and bottom are the last pixels inside, hence the added 1: dragging the left
    // edge from 100 to 150 with right at 299 gives width 150.
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

QRect alignResize(int code, QRect proposal, QSize canvas, const WallGrid &grid, QRect *wallRect)
{
    const Axis cols{grid.cellWidth > 0 && grid.wallWidth > 0 && canvas.width() > 0, grid.cellWidth, grid.wallWidth,
                    canvas.width()};
    const Axis rows{grid.cellHeight > 0 && grid.wallHeight > 0 && canvas.height() > 0, grid.cellHeight,
                    grid.wallHeight, canvas.height()};
    // Per edge code: the column rules, the row rules (first part, last part, minimum 64),
    // whether the far edges are limited to the wall, and which edges the result keeps.
    struct Row
    {
        int code;
        bool colFirst, colLast, colMin, rowFirst, rowLast, rowMin, limited, keepRight, keepBottom;
    };
    // The edge opposite the dragged one is kept, so codes with the left edge keep the right and
    // codes with the top keep the bottom. The wall limit is set for the codes that include right
    // or bottom.
    static const Row table[] = {
        {EdgeTop, false, false, false, true, false, true, false, false, true},
        {EdgeBottom, false, false, false, true, true, true, true, false, false},
        {EdgeLeft, true, false, true, false, false, false, false, true, false},
        {EdgeRight, true, true, true, false, false, false, true, false, false},
        {EdgeTop | EdgeLeft, true, false, true, true, false, true, false, true, true},
        {EdgeBottom | EdgeLeft, true, false, true, false, true, true, true, true, false},
        {EdgeTop | EdgeRight, false, true, true, true, false, true, true, false, true},
        {EdgeBottom | EdgeRight, true, true, true, true, true, true, true, false, false},
    };
    // Stays in force for a code not in the table: no part rules, no limit, and the leading edges
    // kept.
    Row rule{code, false, false, false, false, false, false, false, false, false};
    for (const Row &row : table) {
        if (row.code == code)
            rule = row;
    }

    // An axis that is not usable keeps the proposal's values, and its part of the wall rectangle
    // stays 0.
    int x = proposal.x();
    int w = proposal.width();
    int y = proposal.y();
    int h = proposal.height();
    int wx = 0;
    int ww = 0;
    int wy = 0;
    int wh = 0;
    if (cols.usable)
        alignAxis(cols, AxisRules{rule.colFirst, rule.colLast, rule.colMin, rule.limited, rule.keepRight},
                  proposal.x(), proposal.width(), &x, &w, &wx, &ww);
    if (rows.usable)
        alignAxis(rows, AxisRules{rule.rowFirst, rule.rowLast, rule.rowMin, rule.limited, rule.keepBottom},
                  proposal.y(), proposal.height(), &y, &h, &wy, &wh);
    if (wallRect)
        *wallRect = QRect(wx, wy, ww, wh);
    return QRect(x, y, w, h);
}

// Scales about the centre: 200 x 100 at 100, 100 with factors of 1.5 becomes 300 x 150 at 50, 75.
// A corner beyond the canvas origin is set to 0, and a size running past the far side is cut
// there.
QRect scaleProposal(QRect g, float sx, float sy, QSize canvas)
{
    const int cx = g.x() + g.width() / 2;
    const int cy = g.y() + g.height() / 2;
    const int nw = int(sx * float(g.width()));
    const int nh = int(sy * float(g.height()));
    const int left = cx - nw / 2 > 0 ? cx - nw / 2 : 0;
    const int top = cy - nh / 2 > 0 ? cy - nh / 2 : 0;
    const int width = float(left) + sx * float(g.width()) <= float(canvas.width()) ? nw : canvas.width() - left;
    const int height = float(top) + sy * float(g.height()) <= float(canvas.height()) ? nh : canvas.height() - top;
    return QRect(left, top, width, height);
}

namespace {

// One axis of getRealRectByScale, in wall pixels; the result in canvas pixels.
void scaleAxis(const Axis &axis, int start, int length, int *outStart, int *outLength)
{
    if (!axis.usable) {
        *outStart = start;
        *outLength = length;
        return;
    }
    int X = up4(toWall(start, axis.wall, axis.canvas));
    const int W = up4(toWall(length, axis.wall, axis.canvas));
    const int R = X + W;
    if (R > axis.cell) {
        // Only the position changes and W is kept. The trailing edge has the last word: X 1000
        // with W 960 ends at 1960, which moves to 1984 for cells of 1920, so X becomes 1024.
        X = firstPart(X, axis.cell);
        const int moved = lastPart(R, axis.cell);
        if (moved != R)
            X = moved - W;
    }
    // A window at or past the wall's end is set flush with it: W 960 on a 3840 wall starts at
    // 2880.
    if (X + W >= axis.wall)
        X = axis.wall - W;
    *outStart = toWall(X, axis.canvas, axis.wall);
    *outLength = toWall(W, axis.canvas, axis.wall);
}

} // namespace

QRect getRealRectByScale(QRect proposal, QSize canvas, const WallGrid &grid)
{
    const Axis cols{grid.cellWidth > 0 && grid.wallWidth > 0 && canvas.width() > 0, grid.cellWidth, grid.wallWidth,
                    canvas.width()};
    const Axis rows{grid.cellHeight > 0 && grid.wallHeight > 0 && canvas.height() > 0, grid.cellHeight,
                    grid.wallHeight, canvas.height()};
    int x = 0;
    int w = 0;
    int y = 0;
    int h = 0;
    scaleAxis(cols, proposal.x(), proposal.width(), &x, &w);
    scaleAxis(rows, proposal.y(), proposal.height(), &y, &h);
    return QRect(x, y, w, h);
}

// Growth of the distance between two points along one axis. The new distance is cut to whole
// pixels like the old one: 150.5 after 100 gives 1.5. Equal old positions give 1, which avoids a
// division by zero.
float pinchFactor(qreal now0, qreal now1, int prev0, int prev1)
{
    const int before = std::abs(prev0 - prev1);
    if (before == 0)
        return 1.0f;
    return float(std::trunc(std::abs(now0 - now1))) / float(before);
}

bool moveEnd(QPoint pressTopLeft, QPoint d, QSize size, QSize canvas, QPoint *placed)
{
    const QPoint n = pressTopLeft + d;
    const int t = size.width() / 3;
    const int u = size.height() / 3;
    // Refuses a move that leaves more than a third of the window outside, checking only the sides
    // it moves towards. At width 300, a leftward move to -150 is refused and placed stays
    // untouched, while one to -70 is accepted and put at 0.
    if ((d.x() < 0 && n.x() < -t) || (d.y() < 0 && n.y() < -u) || (d.x() > 0 && n.x() + size.width() > canvas.width() + t)
        || (d.y() > 0 && n.y() + size.height() > canvas.height() + u))
        return false;
    int x = std::max(n.x(), 0);
    if (x + size.width() >= canvas.width())
        x = canvas.width() - size.width();
    int y = std::max(n.y(), 0);
    if (y + size.height() >= canvas.height())
        y = canvas.height() - size.height();
    if (placed)
        *placed = QPoint(x, y);
    return true;
}

} // namespace WindowGeometry
