/*
 * Maps the windows of a scene from wall or output pixels to the pixels of a thumbnail or to the
 * preview's virtual space. The functions keep no state: thumbnails get a near-square grid of
 * cells, the preview a grid of the matrix's columns, and both place a window by scaling it to one
 * cell and adding the cell's offset. Sizes that would be divisors are checked for zero first,
 * except in matrixVirtualRect, whose caller must do it.
 */
#include "scenes/scenegeometry.h"

#include <cmath>
#include <cstring>

namespace SceneGeometry {

namespace {

int ceilDiv(int count, int per)
{
    // Rounds up: 7 outputs in rows of 3 give (7 + 3 - 1) / 3 = 3 rows.
    return per > 0 ? static_cast<int>((static_cast<qint64>(count) + per - 1) / per) : 0;
}

// 64-bit products: a large wall times a large widget stays exact.
int scale(int value, int numerator, int denominator)
{
    // The division truncates towards zero: 960 on a wall 1920 wide, drawn 197 wide, lands at 98.
    return static_cast<int>(static_cast<qint64>(value) * numerator / denominator);
}

} // namespace

int thumbnailColumns(int outputs)
{
    if (outputs <= 0)
        return 0;
    // For one output or more the result is at least 1, so matrixThumbnail can divide by it.
    return static_cast<int>(std::floor(std::sqrt(static_cast<double>(outputs)) + 0.5));
}

ThumbnailRects wallThumbnail(const WallData &wall, const std::vector<SceneWindowInfo> &windows, QSize widget)
{
    ThumbnailRects out;
    const int w = widget.width() - 3;
    const int h = widget.height() - 1;
    if (wall.ledw == 0 || wall.ledh == 0)
        return out;
    for (const SceneWindowInfo &win : windows)
        out.windows.append(QRect(scale(win.left, w, wall.ledw), scale(win.top, h, wall.ledh),
                                 scale(win.width, w, wall.ledw), scale(win.height, h, wall.ledh)));
    return out;
}

ThumbnailRects matrixThumbnail(const std::vector<MatrixOutputInfo> &outputs,
                               const std::vector<SceneWindowInfo> &windows, QSize widget)
{
    ThumbnailRects out;
    const int n = static_cast<int>(outputs.size());
    if (n == 0)
        return out;
    const int w = widget.width() - 3;
    const int h = widget.height() - 1;
    const int c = thumbnailColumns(n);
    const int r = ceilDiv(n, c);
    // Whole pixels only: a width of 197 over 3 columns gives cells of 65 and leaves 2 pixels free
    // at the right.
    const int cellW = w / c;
    const int cellH = h / r;
    for (int i = 0; i < r; ++i) {
        for (int j = 0; j < c; ++j) {
            const int k = i * c + j;
            // The last row may be short: 5 outputs in 2 columns leave its second place empty.
            if (k >= n)
                break;
            out.cells.append(QRect(j * cellW, i * cellH, cellW, cellH));
            const MatrixOutputInfo &output = outputs[static_cast<std::size_t>(k)];
            if (output.width == 0 || output.height == 0)
                continue;
            for (const SceneWindowInfo &win : windows) {
                // Windows are matched by address, not by position, so one whose address fits no
                // output is not drawn.
                if (std::strncmp(win.ip, output.ip, sizeof win.ip) != 0)
                    continue;
                out.windows.append(QRect(scale(win.left, cellW, output.width) + j * cellW,
                                         scale(win.top, cellH, output.height) + i * cellH,
                                         scale(win.width, cellW, output.width),
                                         scale(win.height, cellH, output.height)));
            }
        }
    }
    return out;
}

Grid previewGrid(int outputs, int matrixCols)
{
    Grid grid;
    if (outputs <= 0)
        return grid;
    if (outputs == 1) {
        grid.rows = 1;
        grid.cols = 1;
    } else if (outputs == 2) {
        grid.rows = 1;
        grid.cols = 2;
    } else {
        // With 5 outputs and a column count of 0 this gives 3 columns and 2 rows.
        grid.cols = matrixCols < 1 ? 3 : matrixCols;
        grid.rows = ceilDiv(outputs, grid.cols);
    }
    return grid;
}

QRect matrixVirtualRect(const SceneWindowInfo &window, int outputWidth, int outputHeight, int row, int col)
{
    // A window at left 1920 of an output 3840 wide, in column 1, starts at 960 + 1920 = 2880.
    return QRect(scale(window.left, kCellWidth, outputWidth) + col * kCellWidth,
                 scale(window.top, kCellHeight, outputHeight) + row * kCellHeight,
                 scale(window.width, kCellWidth, outputWidth), scale(window.height, kCellHeight, outputHeight));
}

QRect mapToArea(const QRect &rect, QSize space, QSize area)
{
    if (space.width() == 0 || space.height() == 0)
        return QRect();
    // Position and size are truncated separately, so a mapped right or bottom edge can fall a
    // pixel short of the exact one.
    return QRect(scale(rect.x(), area.width(), space.width()), scale(rect.y(), area.height(), space.height()),
                 scale(rect.width(), area.width(), space.width()), scale(rect.height(), area.height(), space.height()));
}

} // namespace SceneGeometry
