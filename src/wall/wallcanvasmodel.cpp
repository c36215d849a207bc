/*
 * Maps rectangles between wall pixels and the scaled canvas, snaps them to screen borders and
 * grids, and keeps the load booked on each screen cell. buildCells turns the wall's nodes and grid
 * settings into cells and lines; the snapping, lookup and capacity methods read these, so it must
 * run first and again after a change of sizes or grid. The capacity methods find the cells a
 * window overlaps and change cellLoads; those that can refuse test all cells before they book. The
 * fit methods and releaseWindowLoad also return which windows are to change stream, and the booked
 * loads already count those changes.
 */
#include "wall/wallcanvasmodel.h"

#include <QDebug>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Split lines closer than this to a screen border are moved onto it.
constexpr int kBorderSnap = 128;

// trunc(v x to / from) in double precision; 0 for a size of 0, which has no scale.
int scaleTrunc(qint64 v, int to, int from)
{
    if (from == 0)
        return 0;
    return static_cast<int>(std::trunc(double(v) * double(to) / double(from)));
}

// qRound(v x to / from); 0 for a size of 0.
int scaleRound(qint64 v, int to, int from)
{
    if (from == 0)
        return 0;
    return qRound(double(v) * double(to) / double(from));
}

// floor(v / step + 0.5) x step with the quotient in single precision.
int roundToStep(int v, int step)
{
    const float q = float(v) / float(step);
    // Halves go upward for both signs: with a step of 16, 24 gives 32 and -24 gives -16.
    return static_cast<int>(std::floor(q + 0.5f)) * step;
}

// Positions of a uniform split of `size` into `bands`, each rounded down to the step
// and moved onto a screen border closer than kBorderSnap; a position equal to the one
// before it is left out. Never more bands than pixels: a count of 2^31 would otherwise
// take for ever and give nothing more to see.
QVector<int> splitPositions(qint64 bands, int size, int step, const QVector<int> &borders)
{
    QVector<int> out;
    if (bands < 1 || size <= 0)
        return out;
    bands = std::min<qint64>(bands, size);
    // The division drops the remainder, so the last position can fall short of size; the snap to
    // the border at the wall's end makes up for it. With size 1000, 3 bands, step 16 and borders 0
    // and 1000, band is 333 and the raw positions are 0, 320, 656 and 992; 992 is 8 from the
    // border and becomes 1000.
    const qint64 band = size / bands;
    int previous = -1;
    for (qint64 i = 0; i <= bands; ++i) {
        int v = int(i * band / step * step);
        if (v != 0 && v != size) {
            // The first border in the list that is near enough wins, not the nearest one.
            for (int border : borders) {
                if (std::abs(v - border) < kBorderSnap) {
                    v = border;
                    break;
                }
            }
        }
        if (v == previous)
            continue;
        previous = v;
        out.append(v);
    }
    return out;
}

void appendUnique(QVector<QLine> &lines, const QLine &line)
{
    if (!lines.contains(line))
        lines.append(line);
}

// For lines that come in ascending order, where an equal line can only be the last one:
// linear where appendUnique searches them all.
void appendIfNew(QVector<QLine> &lines, const QLine &line)
{
    if (lines.isEmpty() || lines.last() != line)
        lines.append(line);
}

QVector<int> rowBorders(const QVector<QLine> &lines)
{
    QVector<int> out;
    for (const QLine &line : lines)
        out.append(line.y1());
    return out;
}

QVector<int> columnBorders(const QVector<QLine> &lines)
{
    QVector<int> out;
    for (const QLine &line : lines)
        out.append(line.x1());
    return out;
}

// The first band i with lines[i] <= v < lines[i + 1] (lines[i] < v when strict); -1 when
// v lies in none.
int bandOf(const QVector<int> &lines, int v, bool strict)
{
    // The lines must ascend. A band includes its first line but not its last, so a value on the
    // last line of all is in no band; when strict, a value on any line is in none.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if ((strict ? lines[i] < v : lines[i] <= v) && v < lines[i + 1])
            return i;
    }
    return -1;
}

// The clamped one-axis part of toCellRect: start and length in wall pixels.
void canvasAxisToWall(int start, int length, int wall, int canvas, int step, int &outStart, int &outLength)
{
    // Dividing by canvas x step gives a count of whole steps, which is rounded and multiplied
    // back. With wall 3840, canvas 960 and step 16, a start of 101 is 25.25 steps and becomes 400.
    const double divisor = double(canvas) * step;
    const int a = std::max(start, 0);
    const int pos = std::clamp(step * qRound(double(a) * wall / divisor), 0, wall);
    outLength = std::clamp(step * qRound(double(length) * wall / divisor), 0, wall);
    // The length is kept and the start gives way: in the same wall, start 10 and length 960 map to
    // 48 and 3840, and the start is pulled back to 0.
    outStart = pos + outLength > wall ? wall - outLength : pos;
}

} // namespace

// Both pointers must be valid. Returns false when a count was cut, which is also logged with what
// as its prefix; only the upper bound is applied, so zero and negative counts pass unchanged.
bool boundGridSides(int *rows, int *cols, const QString &what)
{
    if (*rows <= kMaxGridSide && *cols <= kMaxGridSide)
        return true;
    const int newRows = std::min(*rows, kMaxGridSide);
    const int newCols = std::min(*cols, kMaxGridSide);
    qWarning().noquote() << QStringLiteral("%1: %2 x %3 cut to %4 x %5")
                                .arg(what)
                                .arg(*rows)
                                .arg(*cols)
                                .arg(newRows)
                                .arg(newCols);
    *rows = newRows;
    *cols = newCols;
    return false;
}

// Rebuilds all cells and lines from scratch. The nodes must come in row and column order, because
// a border is added only when the node of the next expected row or column turns up. A wall of 2 x
// 2 screens of 1920 x 1080 gets row lines at 0, 1080 and 2160 and column lines at 0, 1920 and
// 3840, one more line than there are bands.
void WallCanvasModel::buildCells()
{
    const int W = wallWidth;
    const int H = wallHeight;
    const int CW = canvasWidth;
    const int CH = canvasHeight;

    cells.clear();
    columnLines.clear();
    rowLines.clear();
    columnLinesView.clear();
    rowLinesView.clear();

    // Row heights come from the first node of each row, column widths from the first row.
    int r = 0;
    int c = 0;
    qint64 sumY = 0;
    qint64 sumX = 0;
    for (const WallNodeInfo &node : wallNodes) {
        if (node.row == r) {
            sumY += node.height;
            if (r == 0) {
                rowLines.append(QLine(0, 0, W, 0));
                rowLinesView.append(QLine(0, 0, CW, 0));
            }
            const int y = int(sumY);
            // The sum is scaled, not each height, so that cut fractions don't add up: three rows
            // of 1080 on a canvas 1000 high give 333, 666 and 1000, where adding up scaled heights
            // would end at 999.
            const int yView = scaleTrunc(sumY, CH, H);
            rowLines.append(QLine(0, y, W, y));
            rowLinesView.append(QLine(0, yView, CW, yView));
            ++r;
        }
        if (node.col == c) {
            sumX += node.width;
            if (c == 0) {
                columnLines.append(QLine(0, 0, 0, H));
                columnLinesView.append(QLine(0, 0, 0, CH));
            }
            const int x = int(sumX);
            const int xView = scaleTrunc(sumX, CW, W);
            columnLines.append(QLine(x, 0, x, H));
            columnLinesView.append(QLine(xView, 0, xView, CH));
            ++c;
        }
        // A node grid with a missing row or column has no border for this cell.
        if (node.row < 0 || node.row >= rowLines.size() || node.col < 0 || node.col >= columnLines.size())
            continue;

        ScreenCell cell;
        std::memset(&cell, 0, sizeof cell);
        static_assert(sizeof cell.ip == sizeof node.ip && sizeof cell.name == sizeof node.name,
                      "a cell keeps its node's texts whole");
        std::memcpy(cell.ip, node.ip, sizeof cell.ip);
        std::memcpy(cell.name, node.name, sizeof cell.name);
        // A text that fills its whole array loses its last byte here, so that readers find an end.
        cell.ip[sizeof cell.ip - 1] = '\0';
        cell.name[sizeof cell.name - 1] = '\0';
        cell.row = node.row;
        cell.col = node.col;
        cell.width = node.width;
        cell.height = node.height;
        // The position comes from the shared border lines, the size from the node itself, so a
        // node whose size differs from the first one in its row or column keeps its own size.
        cell.x = columnLines[node.col].x1();
        cell.y = rowLines[node.row].y1();
        cell.viewX = scaleTrunc(cell.x, CW, W);
        cell.viewY = scaleTrunc(cell.y, CH, H);
        cell.viewWidth = scaleTrunc(cell.width, CW, W);
        cell.viewHeight = scaleTrunc(cell.height, CH, H);
        cells.push_back(cell);
    }

    gridRects.clear();
    gridEdgesView.clear();
    splitRowLinesView.clear();
    splitColumnLinesView.clear();
    splitRowLines.clear();
    splitColumnLines.clear();

    const int stepX = std::max(alignX, 1);
    const int stepY = std::max(alignY, 1);
    if (gridStandard == 1) {
        qint64 rows = std::max(gridRows, 1);
        qint64 cols = std::max(gridCols, 1);
        // In mode 1 the counts are per screen: 2 wall rows with gridRows 3 give 6 bands. In other
        // modes they split the wall as a whole. A count below 1 stands for one band per screen or
        // one in all. The product is taken in 64 bits, as splitPositions bounds it only later.
        if (gridMode == 1) {
            rows = gridRows < 1 ? wallRows : qint64(wallRows) * gridRows;
            cols = gridCols < 1 ? wallCols : qint64(wallCols) * gridCols;
        }
        // The positions ascend, and so do their canvas places.
        for (int y : splitPositions(rows, H, stepY, rowBorders(rowLines))) {
            appendIfNew(splitRowLines, QLine(0, y, W, y));
            const int yView = scaleTrunc(y, CH, H);
            appendIfNew(splitRowLinesView, QLine(0, yView, CW, yView));
        }
        for (int x : splitPositions(cols, W, stepX, columnBorders(columnLines))) {
            appendIfNew(splitColumnLines, QLine(x, 0, x, H));
            const int xView = scaleTrunc(x, CW, W);
            appendIfNew(splitColumnLinesView, QLine(xView, 0, xView, CH));
        }
        // gridRects stays empty for the uniform split; the other standards fill it and leave the
        // split lines empty, so wallLines can read both kinds without asking which is in use.
        return;
    }

    for (const QRect &rect : customGridRects) {
        if (usableGridRect(rect.x(), rect.y(), rect.width(), rect.height()))
            gridRects.append(rect);
    }
    // Without a wall size the edges have no scale.
    if (W == 0 || H == 0)
        return;
    for (const QRect &rect : gridRects) {
        const int x1 = int(qint64(rect.left()) * CW / W);
        const int y1 = int(qint64(rect.top()) * CH / H);
        const int x2 = int(qint64(rect.right()) * CW / W);
        const int y2 = int(qint64(rect.bottom()) * CH / H);
        // Each rectangle adds its bottom and right edge. right() and bottom() are the last pixels
        // inside, so a rectangle from 0 with width 960, on a wall 1920 wide and a canvas 960 wide,
        // has its right edge at 959 x 960 / 1920 = 479.
        appendUnique(gridEdgesView, QLine(x1, y2, x2, y2));
        appendUnique(gridEdgesView, QLine(x2, y1, x2, y2));
    }
}

// Finds the split cell under a wall point, each axis on its own. With columns at 0, 960 and 1920,
// x = 1000 gives left 960 and width 960. On a line or outside the split an axis keeps -1 and size
// 0, so a caller has to check both sizes.
QRect WallCanvasModel::dropRectAt(int x, int y) const
{
    QRect result(-1, -1, 0, 0);
    const QVector<int> rows = rowBorders(splitRowLines);
    const QVector<int> cols = columnBorders(splitColumnLines);
    const int row = bandOf(rows, y, true);
    if (row >= 0) {
        result.setY(rows[row]);
        // setY moves the top edge and leaves the bottom one in place, which changes the height, so
        // the height has to be set after it.
        result.setHeight(rows[row + 1] - rows[row]);
    }
    const int col = bandOf(cols, x, true);
    if (col >= 0) {
        result.setX(cols[col]);
        result.setWidth(cols[col + 1] - cols[col]);
    }
    return result;
}

QRect WallCanvasModel::snapRect(QRect r) const
{
    if (gridStandard == 1) {
        const QVector<int> rows = rowBorders(splitRowLines);
        const QVector<int> cols = columnBorders(splitColumnLines);
        const int L = r.left();
        const int T = r.top();
        // right() is the last pixel inside the window. A window that ends exactly on a split line
        // therefore still lies in the band before the line and does not grow into the next one.
        const int R = r.right();
        const int B = r.bottom();
        int left = L;
        int top = T;
        int width = R - L;
        int height = B - T;
        // The window covers every split band its edges lie in.
        const int topBand = bandOf(rows, T, false);
        if (topBand >= 0)
            top = rows[topBand];
        const int bottomBand = bandOf(rows, B, false);
        // Measured from top as already moved to its band. On the other axis, with columns at 0,
        // 960 and 1920, a window at 100 with width 1000 has its right edge at 1099, so it goes to
        // left 0 and width 1920.
        if (bottomBand >= 0)
            height = rows[bottomBand + 1] - top;
        const int leftBand = bandOf(cols, L, false);
        if (leftBand >= 0)
            left = cols[leftBand];
        const int rightBand = bandOf(cols, R, false);
        if (rightBand >= 0)
            width = cols[rightBand + 1] - left;
        r = QRect(left, top, width, height);
    } else {
        // The first grid rectangle that holds the whole window replaces it; a window that crosses
        // grid edges keeps its place and is just aligned.
        for (const QRect &grid : gridRects) {
            if (rectContains(grid, r)) {
                r = grid;
                break;
            }
        }
    }
    return alignRect(r);
}

QRect WallCanvasModel::alignRect(QRect r) const
{
    const int stepX = std::max(alignX, 1);
    const int stepY = std::max(alignY, 1);
    // Position and size are rounded on their own: with a step of 16, left 20 and width 100 become
    // 16 and 96. A size below half a step becomes 0.
    return QRect(roundToStep(r.left(), stepX), roundToStep(r.top(), stepY), roundToStep(r.width(), stepX),
                 roundToStep(r.height(), stepY));
}

// resizedWallRect compares a window's geometry with this result to tell which edges were moved,
// and positionsDrawnAt inverts the same rounding. A change of rounding here has to be made there
// too, or edges left in place would count as moved.
QRect WallCanvasModel::toCanvasRect(QRect wallRect) const
{
    if (wallWidth == 0 || wallHeight == 0 || canvasWidth == 0 || canvasHeight == 0)
        return QRect();
    return QRect(scaleRound(wallRect.left(), canvasWidth, wallWidth), scaleRound(wallRect.top(), canvasHeight, wallHeight),
                 scaleRound(wallRect.width(), canvasWidth, wallWidth),
                 scaleRound(wallRect.height(), canvasHeight, wallHeight));
}

QRect WallCanvasModel::toCellRect(QRect canvasRect) const
{
    // Besides the division this guards std::clamp in canvasAxisToWall, which needs an upper bound
    // not below 0.
    if (wallWidth <= 0 || wallHeight <= 0 || canvasWidth <= 0 || canvasHeight <= 0)
        return QRect();
    int x = 0;
    int width = 0;
    int y = 0;
    int height = 0;
    canvasAxisToWall(canvasRect.left(), canvasRect.width(), wallWidth, canvasWidth, std::max(alignX, 1), x, width);
    canvasAxisToWall(canvasRect.top(), canvasRect.height(), wallHeight, canvasHeight, std::max(alignY, 1), y, height);
    return QRect(x, y, width, height);
}

void WallCanvasModel::toCellRect(QRect canvasRect, QRect *out) const
{
    if (out)
        *out = toCellRect(canvasRect);
}

namespace {

// round(v x to / from), halves upward, then cut to the step towards 0 (the remainder
// keeps the sign of the value).
int edgeToWall(int v, int to, int from, int step)
{
    if (from == 0)
        return 0;
    const int mapped = static_cast<int>(std::floor(double(v) * double(to) / double(from) + 0.5));
    // With wall 3840, canvas 1000 and step 16, pixel 101 maps to 387.84, rounds to 388 and is cut
    // to 384. Pixel -5 maps to -19 and is cut to -16, so negative values move up.
    return mapped - mapped % std::max(step, 1);
}

} // namespace

int WallCanvasModel::canvasToWallX(int x) const
{
    return wallWidth == 0 ? 0 : edgeToWall(x, wallWidth, canvasWidth, alignX);
}

int WallCanvasModel::canvasToWallY(int y) const
{
    return wallHeight == 0 ? 0 : edgeToWall(y, wallHeight, canvasHeight, alignY);
}

namespace {

// A window edge dropped on canvas pixel c stands at one of the wall positions drawn there,
// [first, last]; more than one where a canvas pixel is more than a wall pixel wide.
void positionsDrawnAt(int c, int wall, int canvas, int *first, int *last)
{
    // The inverse of the rounding in toCanvasRect. With wall 3840 and canvas 960 a canvas pixel is
    // 4 wall pixels wide, and pixel 10 stands for 38 to 41: 38 maps to 9.5 and rounds to 10, while
    // 42 maps to 10.5 and rounds to 11.
    const double perPixel = double(wall) / double(canvas);
    *first = int(std::ceil((c - 0.5) * perPixel));
    *last = int(std::ceil((c + 0.5) * perPixel)) - 1;
}

// The leading edge of a window of size moved to wall position at, dropped on canvas pixel
// c: where a line (screen border, split-grid line or edge of the wall) is one of the
// positions drawn at c, the edge goes onto it; else, where a line is one of those its far
// edge is drawn at, the far edge goes onto that line; else at stays. The line nearest to
// at wins. So a window dropped where the canvas draws a cell lands on the cell, not a
// few wall pixels off it over the window beside.
int ontoDrawnLine(int at, int c, int size, int wall, int canvas, const QVector<int> &lines)
{
    // Where the canvas is at least as fine as the wall, a canvas pixel offers no choice of
    // positions.
    if (canvas <= 0 || wall <= canvas)
        return at;
    int first = 0, last = 0;
    positionsDrawnAt(c, wall, canvas, &first, &last);
    // The leading edge is tried against all lines before the far edge is. With wall 5760, canvas
    // 1000 and step 16, a window dropped on pixel 333 comes in with at = 1904; pixel 333 stands
    // for 1916 to 1920, so a border at 1920 takes the edge and the window meets the screen
    // exactly.
    for (int offset : {0, size}) {
        int best = at;
        int bestDistance = -1;
        for (int line : lines) {
            const int edge = line - offset;
            if (line < first + offset || line > last + offset)
                continue;
            const int distance = std::abs(edge - at);
            // Of two lines equally near, the one earlier in the list stays.
            if (bestDistance < 0 || distance < bestDistance) {
                best = edge;
                bestDistance = distance;
            }
        }
        if (bestDistance >= 0)
            return best;
    }
    return at;
}

} // namespace

// Collects what a dropped edge may stick to: the ends of the wall, screen borders, split lines and
// both sides of each custom rectangle. The list is unsorted and may hold a line twice, which does
// no harm to the search for the nearest. The far sides are left + width, one past right(), because
// a neighbouring window starts there.
QVector<int> WallCanvasModel::wallLines(Qt::Orientation orientation) const
{
    const bool columns = orientation == Qt::Horizontal;
    QVector<int> lines{0, columns ? wallWidth : wallHeight};
    for (const QLine &line : columns ? columnLines : rowLines)
        lines.append(columns ? line.x1() : line.y1());
    for (const QLine &line : columns ? splitColumnLines : splitRowLines)
        lines.append(columns ? line.x1() : line.y1());
    for (const QRect &rect : gridRects) {
        lines.append(columns ? rect.left() : rect.top());
        lines.append(columns ? rect.left() + rect.width() : rect.top() + rect.height());
    }
    return lines;
}

// Takes the place from the canvas and the size from stored. The size is never mapped back from
// canvas pixels, so moving a window again and again can't make it grow or shrink.
QRect WallCanvasModel::movedWallRect(QRect geometry, QRect stored) const
{
    int x = std::max(canvasToWallX(geometry.left()), 0);
    int y = std::max(canvasToWallY(geometry.top()), 0);
    x = ontoDrawnLine(x, geometry.left(), stored.width(), wallWidth, canvasWidth, wallLines(Qt::Horizontal));
    y = ontoDrawnLine(y, geometry.top(), stored.height(), wallHeight, canvasHeight, wallLines(Qt::Vertical));
    // Putting the far edge onto a line gives line - size, which can be below 0, so the lower bound
    // has to be applied again.
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x + stored.width() > wallWidth)
        x = wallWidth - stored.width();
    if (y + stored.height() > wallHeight)
        y = wallHeight - stored.height();
    return QRect(x, y, stored.width(), stored.height());
}

QRect WallCanvasModel::resizedWallRect(QRect geometry, QRect stored) const
{
    // The geometry the stored rectangle would have on the canvas; an edge that differs from it has
    // been dragged.
    const QRect shown = toCanvasRect(stored);
    // Edges compared on the canvas; an edge left in place keeps its exact wall value,
    // so a resize by one edge never shifts the opposite one.
    int left = stored.left();
    int top = stored.top();
    int right = stored.left() + stored.width();
    int bottom = stored.top() + stored.height();
    if (geometry.left() != shown.left())
        left = canvasToWallX(geometry.left());
    if (geometry.top() != shown.top())
        top = canvasToWallY(geometry.top());
    if (geometry.left() + geometry.width() != shown.left() + shown.width())
        right = canvasToWallX(geometry.left() + geometry.width() - 1);
    if (geometry.top() + geometry.height() != shown.top() + shown.height())
        bottom = canvasToWallY(geometry.top() + geometry.height() - 1);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, wallWidth);
    bottom = std::min(bottom, wallHeight);
    // The size is taken from the bounded edges, so cutting one edge at the wall's end shortens the
    // window and doesn't shift it.
    return QRect(left, top, right - left, bottom - top);
}

QRect WallCanvasModel::scaleGridRect(int left, int top, int width, int height) const
{
    const int stepX = std::max(alignX, 1);
    const int stepY = std::max(alignY, 1);
    const int refW = gridRefWidth > 0 ? gridRefWidth : 1920;
    const int refH = gridRefHeight > 0 ? gridRefHeight : 1080;
    // Multiplies before dividing, in 64 bits, so that small values keep their precision, then cuts
    // down to the step. With a reference of 1920, a wall of 3840 and a step of 16, 960 gives 1920,
    // while 101 gives 202 and then 192.
    auto scaled = [](int v, int to, int from, int step) { return int(qint64(v) * to / from / step * step); };
    return QRect(scaled(left, wallWidth, refW, stepX), scaled(top, wallHeight, refH, stepY),
                 scaled(width, wallWidth, refW, stepX), scaled(height, wallHeight, refH, stepY));
}

bool WallCanvasModel::usableGridRect(int left, int top, int width, int height)
{
    return width > 0 && height > 0 && left >= 0 && top >= 0;
}

// Pixels per second of the stream the source is on; the sub stream is always counted at 30 frames.
// 1920 x 1080 at 60 frames is 124416000, a sub stream of 640 x 360 is 6912000. The first cast
// makes the whole product 64 bits wide.
qint64 WallCanvasModel::windowLoad(const SourceInfo &source)
{
    if (source.stream_type == 1)
        return qint64(source.sub_width) * source.sub_height * 30;
    return qint64(source.width) * source.height * source.fps;
}

// Strict on all four sides, so the outermost pixels don't count: in a rectangle from 0 with width
// 100, x may be 1 to 98.
bool WallCanvasModel::pointInside(QPoint p, QRect r)
{
    const qint64 right = qint64(r.left()) + r.width() - 1;
    const qint64 bottom = qint64(r.top()) + r.height() - 1;
    return r.left() < p.x() && p.x() < right && r.top() < p.y() && p.y() < bottom;
}

// The server flag goes before the type: a source of type 5 with b_server 1 gives 1, not 2.
int WallCanvasModel::relayKind(const SourceInfo &source)
{
    return source.b_server == 1 ? 1 : (source.type == 5 ? 2 : 0);
}

// Two rectangles overlap when the span that covers both is shorter than their sizes added, on both
// axes. Neighbours from 0 to 100 and from 100 to 200 span 200 of 200 and don't overlap, so a
// window that ends on a screen border puts no load on the next screen. A rectangle without width
// or height overlaps nothing.
bool WallCanvasModel::rectsOverlap(QRect a, QRect b)
{
    const qint64 spanX = std::max(qint64(a.left()) + a.width(), qint64(b.left()) + b.width())
                         - std::min(a.left(), b.left());
    const qint64 spanY = std::max(qint64(a.top()) + a.height(), qint64(b.top()) + b.height())
                         - std::min(a.top(), b.top());
    return spanX < qint64(a.width()) + b.width() && spanY < qint64(a.height()) + b.height();
}

// Shared edges count as inside, so a rectangle contains itself.
bool WallCanvasModel::rectContains(QRect outer, QRect inner)
{
    return inner.left() >= outer.left() && inner.top() >= outer.top() && inner.right() <= outer.right()
           && inner.bottom() <= outer.bottom();
}

QString WallCanvasModel::cellKey(int row, int col)
{
    // The separator keeps row 1, column 11 apart from row 11, column 1.
    return QString::number(row) + QLatin1Char('_') + QString::number(col);
}

void WallCanvasModel::initCellLoads()
{
    for (const WallNodeInfo &node : wallNodes)
        cellLoads[cellKey(node.row, node.col)] = 0;
}

void WallCanvasModel::resetCellLoads()
{
    for (auto it = cellLoads.begin(); it != cellLoads.end(); ++it)
        it.value() = 0;
}

// Books the window's load on each cell it overlaps without asking for the capacity, so the result
// is true in every case; a null record books nothing.
bool WallCanvasModel::addWindowLoad(SourceInfo *record, int /*windowId*/, QRect wallRect)
{
    if (!record)
        return true;
    const qint64 load = windowLoad(*record);
    for (const ScreenCell &cell : cells) {
        if (rectsOverlap(cell.wallRect(), wallRect))
            cellLoads[cellKey(cell.row, cell.col)] += load;
    }
    return true;
}

bool WallCanvasModel::moveWindowLoad(QRect oldRect, QRect newRect, qint64 load)
{
    QStringList left;
    QStringList entered;
    // This pass only collects keys, so a refusal halfway through leaves all loads as they were.
    // Cells the window stays on appear in neither list, since their load doesn't change.
    for (const ScreenCell &cell : cells) {
        const bool wasIn = rectsOverlap(cell.wallRect(), oldRect);
        const bool isIn = rectsOverlap(cell.wallRect(), newRect);
        const QString key = cellKey(cell.row, cell.col);
        if (wasIn && !isIn) {
            left.append(key);
        } else if (isIn && !wasIn) {
            if (cellLoads.value(key) + load > cellCapacity)
                return false;
            entered.append(key);
        }
    }
    // Bounded at 0, so that taking off more than was booked can't leave a negative load that would
    // let too much in later.
    for (const QString &key : left)
        cellLoads[key] = std::max<qint64>(cellLoads.value(key) - load, 0);
    for (const QString &key : entered)
        cellLoads[key] += load;
    return true;
}

QStringList WallCanvasModel::cellKeysIn(QRect wallRect) const
{
    QStringList keys;
    for (const ScreenCell &cell : cells) {
        if (rectsOverlap(cell.wallRect(), wallRect))
            keys.append(cellKey(cell.row, cell.col));
    }
    return keys;
}

QRect WallCanvasModel::cellBounds(QRect wallRect) const
{
    // Every matching border overwrites the one before: left and top end at the nearest
    // border at or before the rectangle, right and bottom at the last border.
    int left = -1;
    int top = -1;
    int right = -2; // inclusive edges of QRect(-1, -1, 0, 0)
    int bottom = -2;
    const qint64 rectRight = qint64(wallRect.left()) + wallRect.width();
    const qint64 rectBottom = qint64(wallRect.top()) + wallRect.height();
    // With borders at 0, 1920, 3840 and 5760 and a rectangle from 2000 to 3000, left ends at 1920,
    // while right is set for 3840 and then again for 5760. The area so reaches from the
    // rectangle's own column to the end of the wall.
    for (const QLine &line : columnLines) {
        const int x = line.x1();
        if (wallRect.left() >= x)
            left = x;
        if (rectRight <= x)
            right = x + 1;
    }
    for (const QLine &line : rowLines) {
        const int y = line.y1();
        if (wallRect.top() >= y)
            top = y;
        if (rectBottom <= y)
            bottom = y + 1;
    }
    // With no borders at all this is an empty rectangle, which overlaps nothing, so windowsNear
    // then finds no windows.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

namespace {

// mainLoad and subLoad are the two branches of windowLoad, chosen by the caller and not by the
// stream in use. The three must keep the same formulas: the fit methods book differences between
// them, and any deviation would stay behind in cellLoads.
qint64 mainLoad(const SourceInfo &source)
{
    return qint64(source.width) * source.height * source.fps;
}

qint64 subLoad(const SourceInfo &source)
{
    return qint64(source.sub_width) * source.sub_height * 30;
}

// A piece of d pixels is thinner than the minimum.
bool thin(int d, int minimum)
{
    // A distance of 0 or less means that the edge is on the border or the window lies on one side
    // of it, so there is no piece to judge.
    return 0 < d && d < minimum;
}

// The smallest piece a source may show on one screen: the minimum scaled up by how far
// the window enlarges the source, then to the next step above.
int minimumPiece(int minimum, int windowSize, int sourceSize, int step)
{
    // With minimum 64, a window of 3840 on a source of 1920 and step 16, s is 128 and the result
    // 144: a value already on the step also goes one step up. A window no larger than its source
    // keeps the minimum. sourceSize must not be 0; fitCellPieces sorts that out before the call.
    const qint64 s = qint64(minimum) * windowSize / sourceSize;
    if (s > minimum)
        return int(s + step - (s % step));
    return minimum;
}

int floorToStep(int v, int step)
{
    // Goes down for negative values too: -5 with a step of 16 gives -16.
    return int(std::floor(double(v) / step)) * step;
}

// One axis of the minimum-piece rule: start and end (exclusive) against the screen
// borders; 3 when mode 3 finds a thin piece, else 0.
int fitAxis(int mode, const QVector<int> &borders, int limit, int piece, int &start, int &end)
{
    const int size = end - start;
    // Mode 3 only judges and leaves both ends as they are.
    if (mode == 3) {
        for (int c : borders) {
            if (thin(c - start, piece) || thin(end - c, piece))
                return 3;
        }
        return 0;
    }
    // Mode 1 shifts the window and keeps its size where it can. With a border at 1920 and a piece
    // of 64, a window from 1900 to 2900 has 20 pixels before the border and moves to 1920 to 2920;
    // one from 1000 to 1940 moves back to 980 to 1920. Only the first border with a thin piece
    // causes a shift.
    if (mode == 1) {
        for (int c : borders) {
            if (thin(c - start, piece)) {
                start = c;
                end = c + size;
                // The shift can leave a thin piece at the other end. That end is then cut back to
                // its border, and only here does the size change.
                for (int c2 : borders) {
                    if (thin(end - c2, piece)) {
                        end = std::min(c2, limit);
                        break;
                    }
                }
                break;
            }
            if (thin(end - c, piece)) {
                end = std::min(c, limit);
                start = std::max(end - size, 0);
                for (int c2 : borders) {
                    if (thin(c2 - start, piece)) {
                        start = c2;
                        break;
                    }
                }
                break;
            }
        }
        return 0;
    }
    // Modes 0 and 2: each edge moves at most once, onto the border it is thin against.
    bool startMoved = false;
    bool endMoved = false;
    // Nothing is shifted here, so the window shrinks or grows: from 1900 to 2900 with a border at
    // 1920 and a piece of 64 it becomes 1920 to 2900. The flags keep a later border from moving an
    // end again.
    for (int c : borders) {
        if (thin(c - start, piece) && !startMoved) {
            start = mode == 2 ? c : std::max(c, 0);
            startMoved = true;
        }
        if (thin(end - c, piece) && !endMoved) {
            end = mode == 2 ? c : std::min(c, limit);
            endMoved = true;
        }
        // Mode 2 brings both ends into the wall at each border, even when neither has moved; mode
        // 0 bounds only an end it moves.
        if (mode == 2) {
            start = std::max(start, 0);
            end = std::min(end, limit);
        }
    }
    return 0;
}

} // namespace

// Picks the windows whose stream may be changed to make or use room near wallRect. Two ids can be
// left out; callers with one window to skip pass its id twice, and fitNewWindow, whose window has
// no id yet, passes -1.
QVector<CapacityWindow> WallCanvasModel::windowsNear(const QVector<CapacityWindow> &windows, QRect wallRect,
                                                     int exceptId1, int exceptId2, int stream) const
{
    QVector<CapacityWindow> out;
    // The area is that of cellBounds, which is wider than the cells wallRect touches, so windows
    // farther right or down can be picked as well.
    const QRect area = cellBounds(wallRect);
    for (const CapacityWindow &window : windows) {
        if (window.id == exceptId2 || window.id == exceptId1)
            continue;
        if (!rectsOverlap(window.wallRect, area))
            continue;
        // 15 takes windows on any stream.
        if (stream != 15 && window.source.stream_type != stream)
            continue;
        out.append(window);
    }
    return out;
}

QVector<WallCanvasModel::TouchedCell> WallCanvasModel::touchedCells(QRect wallRect) const
{
    QVector<TouchedCell> touched;
    for (const ScreenCell &cell : cells) {
        if (rectsOverlap(cell.wallRect(), wallRect))
            touched.append({cell.wallRect(), cellKey(cell.row, cell.col)});
    }
    return touched;
}

// What each touched cell would hold if all candidates went from main to sub stream; the booked
// loads keep their values. The candidates must be on their main stream, as their main load is
// taken off. One of 1920 x 1080 at 60 frames with a 640 x 360 sub stream changes a cell by
// -117504000. The totals have the order of touched, which fitMove relies on when it indexes them.
QVector<qint64> WallCanvasModel::loadsWithGains(const QVector<TouchedCell> &touched,
                                                const QVector<CapacityWindow> &candidates)
{
    QVector<qint64> totals;
    for (const TouchedCell &cell : touched) {
        qint64 t = cellLoads[cell.key];
        for (const CapacityWindow &candidate : candidates) {
            if (rectsOverlap(candidate.wallRect, cell.rect))
                t += subLoad(candidate.source) - mainLoad(candidate.source);
        }
        totals.append(t);
    }
    return totals;
}

// Books what loadsWithGains worked out, but on every cell a candidate overlaps, also those outside
// the tested ones. Call it only once the totals are known to fit, as there is no way back. The
// candidates' own records stay on main; the ids in toSub tell the caller which to switch.
void WallCanvasModel::moveToSubStream(const QVector<CapacityWindow> &candidates, CapacityDecision *decision)
{
    for (const CapacityWindow &candidate : candidates) {
        const qint64 gain = subLoad(candidate.source) - mainLoad(candidate.source);
        for (const QString &key : cellKeysIn(candidate.wallRect))
            cellLoads[key] += gain;
        decision->toSub.append(candidate.id);
    }
}

// Tries three ways in order and books the first that fits: the window as asked, the same with the
// main-stream windows around it on their sub streams, and last with the new window on its sub
// stream too. When none fits, no load has been changed and result keeps its initial value.
CapacityDecision WallCanvasModel::fitNewWindow(const SourceInfo &source, QRect rect,
                                               const QVector<CapacityWindow> &windows)
{
    CapacityDecision decision;
    const QVector<TouchedCell> touched = touchedCells(rect);
    const qint64 load = windowLoad(source);
    // Called once, on the way out: it adds the amount to each touched cell and marks the decision
    // as a success.
    auto book = [&](qint64 amount) {
        for (const TouchedCell &cell : touched)
            cellLoads[cell.key] += amount;
        decision.result = 0;
        return decision;
    };

    bool fits = true;
    for (const TouchedCell &cell : touched) {
        if (cellCapacity < cellLoads[cell.key] + load)
            fits = false;
    }
    if (fits)
        return book(load);

    // Make room by moving the main-stream windows around it to their sub stream.
    const QVector<CapacityWindow> candidates = windowsNear(windows, rect, -1, -1, 0);
    const QVector<qint64> totals = loadsWithGains(touched, candidates);
    // The totals hold the candidates' changes already, so only the window's own amount is added.
    // With a capacity of 100, a cell at 80 refuses a load of 30; a candidate that changes it by
    // -20 brings it to 60, and 90 fits.
    auto allFit = [&](qint64 amount) {
        return std::all_of(totals.begin(), totals.end(), [&](qint64 t) { return t + amount <= cellCapacity; });
    };
    if (allFit(load)) {
        moveToSubStream(candidates, &decision);
        return book(load);
    }
    // A source already on its sub stream has no smaller one to fall back to.
    if (source.stream_type == 0) {
        const qint64 sub = subLoad(source);
        if (allFit(sub)) {
            moveToSubStream(candidates, &decision);
            // Tells the caller to open the window on its sub stream, since that is the load booked
            // next.
            decision.stream = 1;
            return book(sub);
        }
    }
    return decision;
}

// The same order of attempts as fitNewWindow for a window that stays in place and changes its
// source. The cells carry the old source already, so differences are tested and booked. window
// must still hold the old source, or the wrong load would be taken off.
CapacityDecision WallCanvasModel::fitNewSource(const SourceInfo &source, const CapacityWindow &window,
                                               const QVector<CapacityWindow> &windows)
{
    CapacityDecision decision;
    const QVector<TouchedCell> touched = touchedCells(window.wallRect);
    const qint64 old = windowLoad(window.source);
    const qint64 delta = windowLoad(source) - old;
    auto book = [&](qint64 amount) {
        for (const TouchedCell &cell : touched)
            cellLoads[cell.key] += amount;
        decision.result = 0;
        return decision;
    };

    bool fits = true;
    for (const TouchedCell &cell : touched) {
        if (cellLoads[cell.key] + delta > cellCapacity)
            fits = false;
    }
    if (fits)
        return book(delta);

    // The window itself is left out: its load is replaced as a whole, and as a candidate it would
    // be counted twice.
    const QVector<CapacityWindow> candidates = windowsNear(windows, window.wallRect, window.id, window.id, 0);
    const QVector<qint64> totals = loadsWithGains(touched, candidates);
    auto allFit = [&](qint64 amount) {
        return std::all_of(totals.begin(), totals.end(), [&](qint64 t) { return t + amount <= cellCapacity; });
    };
    if (allFit(delta)) {
        moveToSubStream(candidates, &decision);
        return book(delta);
    }
    if (source.stream_type != 0)
        return decision;
    // From here on the decision names the sub stream, also when it ends in a refusal.
    decision.stream = 1;
    // The window's own source on its own (sub) stream: nothing changes.
    if (std::strncmp(source.id, window.source.id, sizeof source.id) == 0 && window.source.stream_type == 1) {
        decision.result = 0;
        return decision;
    }
    // Measured against the load booked now, not against the new source's main load: from 60 to a
    // sub load of 10 the cells change by -50.
    const qint64 subDelta = subLoad(source) - old;
    if (allFit(subDelta)) {
        moveToSubStream(candidates, &decision);
        return book(subDelta);
    }
    return decision;
}

// Sorts the cells into left, kept and entered ones, since a move changes each kind by another
// amount, then looks for a stream choice that fits. window must hold the old rectangle and the
// stream now booked. Loads change only in book and moveToSubStream, both after a successful test.
CapacityDecision WallCanvasModel::fitMove(QRect newRect, const CapacityWindow &window, bool mayReturnToMain,
                                          const QVector<CapacityWindow> &windows)
{
    CapacityDecision decision;
    enum Class { Left, Kept, Entered };
    struct Cell
    {
        QRect rect;
        QString key;
        Class cls;
    };
    QVector<Cell> classed;
    for (const ScreenCell &cell : cells) {
        const bool before = rectsOverlap(cell.wallRect(), window.wallRect);
        const bool after = rectsOverlap(cell.wallRect(), newRect);
        if (before || after)
            classed.append({cell.wallRect(), cellKey(cell.row, cell.col), before && after ? Kept : before ? Left : Entered});
    }
    // The kept and entered cells, which the capacity is tested on.
    QVector<TouchedCell> tested;
    QVector<Class> testedClass;
    for (const Cell &cell : classed) {
        // Left cells lose load and can't overflow, so they are not tested. tested, testedClass,
        // loads and totals share one index and have to be filled in the same order.
        if (cell.cls != Left) {
            tested.append({cell.rect, cell.key});
            testedClass.append(cell.cls);
        }
    }

    const qint64 current = windowLoad(window.source);
    const qint64 main = mainLoad(window.source);
    const qint64 sub = subLoad(window.source);
    // Books the window's move: left cells lose current, kept cells change by keptDelta,
    // entered cells gain enteredLoad.
    auto book = [&](qint64 keptDelta, qint64 enteredLoad) {
        for (const Cell &cell : classed) {
            qint64 &load = cellLoads[cell.key];
            // The left cells give back what the window had booked, even when it changes stream
            // with the move.
            if (cell.cls == Left)
                load = std::max<qint64>(load - current, 0);
            else if (cell.cls == Kept)
                load += keptDelta;
            else
                load += enteredLoad;
        }
        decision.result = 0;
        return decision;
    };
    // Every kept and entered cell holds base + its added amount.
    auto allFit = [&](const QVector<qint64> &base, qint64 keptAdd, qint64 enteredAdd) {
        for (int i = 0; i < tested.size(); ++i) {
            if (base[i] + (testedClass[i] == Kept ? keptAdd : enteredAdd) > cellCapacity)
                return false;
        }
        return true;
    };
    QVector<qint64> loads;
    for (const TouchedCell &cell : tested)
        loads.append(cellLoads[cell.key]);

    // A window on its sub stream that may return to main tries that first: as things are, then
    // with the windows around it moved to their sub streams. A kept cell changes by main -
    // current, an entered one takes the full main load. With main 60 and current 10, these are 50
    // and 60.
    if (mayReturnToMain && window.source.stream_type == 1) {
        if (allFit(loads, main - current, main)) {
            decision.stream = 0;
            return book(main - current, main);
        }
        const QVector<CapacityWindow> candidates = windowsNear(windows, newRect, window.id, window.id, 0);
        const QVector<qint64> totals = loadsWithGains(tested, candidates);
        if (allFit(totals, main - current, main)) {
            moveToSubStream(candidates, &decision);
            decision.stream = 0;
            return book(main - current, main);
        }
        // Even with the others moved down there is no room for main, so the window stays on its
        // sub stream and the others still make way.
        if (allFit(totals, 0, current)) {
            moveToSubStream(candidates, &decision);
            return book(0, current);
        }
        return decision;
    }

    // Only the entered cells are tested: the kept ones carry the window already.
    bool entersFit = true;
    for (int i = 0; i < tested.size(); ++i) {
        if (testedClass[i] == Entered && loads[i] + current > cellCapacity)
            entersFit = false;
    }
    if (entersFit)
        return book(0, current);
    const QVector<CapacityWindow> candidates = windowsNear(windows, newRect, window.id, window.id, 0);
    const QVector<qint64> totals = loadsWithGains(tested, candidates);
    // Unlike the test above this one includes the kept cells, with nothing added, so one that is
    // still over the capacity after the stream changes refuses the move.
    if (allFit(totals, 0, current)) {
        moveToSubStream(candidates, &decision);
        return book(0, current);
    }
    // The last way out puts the window itself on its sub stream: kept cells change by sub -
    // current and entered ones take sub. With current 60 and sub 10, these are -50 and 10.
    if (window.source.stream_type == 0 && allFit(totals, sub - current, sub)) {
        moveToSubStream(candidates, &decision);
        decision.stream = 1;
        return book(sub - current, sub);
    }
    return decision;
}

// Takes the window's load off and uses the room to bring windows on their sub streams back to
// main; it can't fail, so result is 0 from the start. windows may still contain the closed window,
// which is left out by its id.
CapacityDecision WallCanvasModel::releaseWindowLoad(const CapacityWindow &window, const QVector<CapacityWindow> &windows)
{
    CapacityDecision decision;
    decision.result = 0;
    // With the last window gone all loads must be 0; setting them outright also removes any
    // remainder that bounded subtractions left behind.
    if (windows.size() == 1 && windows.first().id == window.id) {
        resetCellLoads();
        return decision;
    }
    const qint64 current = windowLoad(window.source);
    // Comes before the search below, so that the tests there already see the freed room.
    for (const QString &key : cellKeysIn(window.wallRect))
        cellLoads[key] = std::max<qint64>(cellLoads[key] - current, 0);

    const QVector<CapacityWindow> onSub = windowsNear(windows, window.wallRect, window.id, window.id, 1);
    for (const CapacityWindow &other : onSub) {
        // A window returns to main only when no window is near it on either stream, apart from
        // itself and the closed one.
        if (!windowsNear(windows, other.wallRect, other.id, window.id, 15).isEmpty())
            continue;
        // Back to main only where every cell it touches can take the difference.
        const qint64 gain = mainLoad(other.source) - subLoad(other.source);
        const QStringList keys = cellKeysIn(other.wallRect);
        const bool fits = std::all_of(keys.begin(), keys.end(),
                                      [&](const QString &key) { return cellLoads[key] + gain <= cellCapacity; });
        if (!fits)
            continue;
        // Booked inside the loop, so the next window is tested against what this one has taken.
        for (const QString &key : keys)
            cellLoads[key] += gain;
        decision.toMain.append(other.id);
    }
    return decision;
}

// Moves the load like moveWindowLoad but without a capacity test, so a cell can end above
// cellCapacity. window must still hold the old rectangle.
void WallCanvasModel::moveCapacity(const CapacityWindow &window, QRect newRect)
{
    const qint64 load = windowLoad(window.source);
    for (const ScreenCell &cell : cells) {
        const bool wasIn = rectsOverlap(cell.wallRect(), window.wallRect);
        const bool isIn = rectsOverlap(cell.wallRect(), newRect);
        qint64 &cellLoad = cellLoads[cellKey(cell.row, cell.col)];
        if (wasIn && !isIn)
            cellLoad = std::max<qint64>(cellLoad - load, 0);
        else if (isIn && !wasIn)
            cellLoad += load;
    }
}

// Replaces the old source's load by the new one's without a capacity test; window must still hold
// the old source.
void WallCanvasModel::changeSourceCapacity(const SourceInfo &source, const CapacityWindow &window)
{
    const qint64 delta = windowLoad(source) - windowLoad(window.source);
    for (const QString &key : cellKeysIn(window.wallRect))
        cellLoads[key] = std::max<qint64>(cellLoads[key] + delta, 0);
}

void WallCanvasModel::releaseCapacityPlain(const CapacityWindow &window)
{
    const qint64 load = windowLoad(window.source);
    for (const QString &key : cellKeysIn(window.wallRect))
        cellLoads[key] = std::max<qint64>(cellLoads[key] - load, 0);
}

// Either books all touched cells or none: the first loop only tests, so a full cell at the end of
// the list can't leave a part of the load on those before it. No streams are changed to make room.
bool WallCanvasModel::reserveWindow(const SourceInfo &source, QRect rect)
{
    const qint64 load = windowLoad(source);
    const QVector<TouchedCell> touched = touchedCells(rect);
    for (const TouchedCell &cell : touched) {
        if (cellLoads[cell.key] + load > cellCapacity)
            return false;
    }
    for (const TouchedCell &cell : touched)
        cellLoads[cell.key] += load;
    return true;
}

// The counterpart of reserveWindow for a new source in an open window: the difference is tested on
// all touched cells and then booked, bounded at 0.
bool WallCanvasModel::checkReplaceCapacity(const SourceInfo &source, const CapacityWindow &window)
{
    const qint64 change = windowLoad(source) - windowLoad(window.source);
    const QVector<TouchedCell> touched = touchedCells(window.wallRect);
    for (const TouchedCell &cell : touched) {
        if (qint64(cellCapacity) < cellLoads[cell.key] + change)
            return false;
    }
    for (const TouchedCell &cell : touched) {
        const qint64 load = cellLoads[cell.key] + change;
        cellLoads[cell.key] = load < 1 ? 0 : load;
    }
    return true;
}

// Adjusts a window so that no screen shows too thin a piece of it. Returns 0 when done, 1 when the
// source or the window has no size, 2 when the piece needed is over half a unit, and 3 when mode 3
// finds a thin piece. result may be null; else it is written for every code, so the return value
// has to be checked.
int WallCanvasModel::fitCellPieces(QRect rect, const SourceInfo &source, int mode, QRect *result) const
{
    int x = rect.x();
    int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    int right = x + w;
    int bottom = y + h;
    const int stepX = std::max(alignX, 1);
    const int stepY = std::max(alignY, 1);
    // Reads x, y, right and bottom at the time of the call, so it returns the edges fitAxis has
    // moved. The edges are cut to the step and the size is their difference, which keeps both
    // sides on the step.
    auto finish = [&](int code) {
        if (result) {
            const int left = floorToStep(x, stepX);
            const int top = floorToStep(y, stepY);
            *result = QRect(left, top, floorToStep(right, stepX) - left, floorToStep(bottom, stepY) - top);
        }
        return code;
    };

    const int sw = source.stream_type == 1 ? source.sub_width : source.width;
    const int sh = source.stream_type == 1 ? source.sub_height : source.height;
    // Comes before minimumPiece, which divides by the source size.
    if (sw == 0 || sh == 0 || w == 0 || h == 0)
        return finish(1);
    const int pieceW = minimumPiece(minWidth, w, sw, stepX);
    const int pieceH = minimumPiece(minHeight, h, sh, stepY);
    // With a unit 1920 wide a piece of 960 is still accepted and one of 976 is not.
    if (pieceW > unitWidth / 2 || pieceH > unitHeight / 2)
        return finish(2);

    QVector<int> columns;
    for (const QLine &line : qAsConst(columnLines))
        columns.append(line.x1());
    QVector<int> rows;
    for (const QLine &line : qAsConst(rowLines))
        rows.append(line.y1());
    // Both axes are fitted even when the first reports a thin piece; the code of the horizontal
    // one goes first.
    const int codeX = fitAxis(mode, columns, wallWidth, pieceW, x, right);
    const int codeY = fitAxis(mode, rows, wallHeight, pieceH, y, bottom);
    return finish(codeX ? codeX : codeY);
}
