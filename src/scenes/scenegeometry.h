#pragma once

// Where the scene strip's thumbnails and the scene preview put a scene's windows: plain
// integer geometry (every mapping multiplies before it divides), free of widgets.
#include "db/matrixoutputtable.h"
#include "db/sceneinfo.h"
#include "db/walltable.h"

#include <QRect>
#include <QSize>
#include <QVector>
#include <vector>

namespace SceneGeometry {

// The rectangles a thumbnail draws: the output cells (matrices only) and the windows.
struct ThumbnailRects
{
    QVector<QRect> cells;
    QVector<QRect> windows;
};

// Columns of a thumbnail's output grid: the square root of the output count rounded half
// up (5 outputs: 2, 7: 3).
int thumbnailColumns(int outputs);

// A wall's windows in a thumbnail of the given widget size. The drawable area is 3 pixels
// narrower and 1 lower than the widget; a wall of zero width or height maps nothing.
ThumbnailRects wallThumbnail(const WallData &wall, const std::vector<SceneWindowInfo> &windows, QSize widget);

// A matrix's output cells and windows in a thumbnail: outputs in rows of
// thumbnailColumns(); each window lies in the cell of the output whose address it names.
// An output of zero width or height keeps its cell and maps none of its windows.
ThumbnailRects matrixThumbnail(const std::vector<MatrixOutputInfo> &outputs,
                               const std::vector<SceneWindowInfo> &windows, QSize widget);

// The preview's grid of matrix outputs: 1 output 1 x 1, 2 outputs 2 x 1, otherwise the
// matrix's columns (3 when below 1) and as many rows as needed. (0, 0) for no outputs.
struct Grid
{
    int rows = 0;
    int cols = 0;
};
Grid previewGrid(int outputs, int matrixCols);

// Virtual size of one matrix output cell in the preview.
constexpr int kCellWidth = 1920;
constexpr int kCellHeight = 1080;

// A window of the output at (row, col) in the preview's virtual space of 1920 x 1080 per
// cell; the output's size must not be zero.
QRect matrixVirtualRect(const SceneWindowInfo &window, int outputWidth, int outputHeight, int row, int col);

// A rectangle of a space of space.width() x space.height() scaled to an area; an empty
// space maps to a null rectangle.
QRect mapToArea(const QRect &rect, QSize space, QSize area);

} // namespace SceneGeometry
