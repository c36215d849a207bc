#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

// The geometry rules of a wall window's gestures, free of widgets: the resize band along
// its edges, which edge the pointer is on, the resize and two-finger scale proposals, the
// wall-pixel alignment of their results and the end of a move. Canvas pixels are those of
// the wall canvas widget; wall pixels those of the wall record.
namespace WindowGeometry {

// Edge codes: a bit set of the edges under the pointer.
enum Edge { EdgeNone = 0, EdgeTop = 1, EdgeBottom = 2, EdgeLeft = 4, EdgeRight = 8 };

// The wall's screen cells and size in wall pixels (the window's grid fields).
struct WallGrid
{
    int cellWidth = 0;
    int cellHeight = 0;
    int wallWidth = 0;
    int wallHeight = 0;
};

// Width of the resize band: 40 pixels during a touch, 10 otherwise, at most a quarter of
// the window's width, kept within 10 to 60.
int edgeBand(bool touchActive, int windowWidth);

// The edge code of the point (window coordinates) on a window of size w x h.
int edgeCode(QPoint point, int band, int w, int h);
Qt::CursorShape cursorForEdge(int code);

// The canvas rectangle a resize drag proposes: the edges of the code follow canvasPos
// (the pointer on the canvas), keeping at least minimum.
QRect resizeProposal(int code, QPoint canvasPos, QRect geometry, QSize canvas, QSize minimum);

// Aligns a resize proposal to the wall: edges on multiples of 4 wall pixels, and the part
// of the window in the screen cell of a treated edge either nothing or at least 64 wall
// pixels. Returns the window's new canvas geometry; *wallRect (when given) gets the
// aligned wall rectangle. An axis whose cell, wall or canvas size is 0 keeps the proposal.
QRect alignResize(int code, QRect proposal, QSize canvas, const WallGrid &grid, QRect *wallRect = nullptr);

// The canvas rectangle of a two-finger scale by sx, sy about the window's centre.
QRect scaleProposal(QRect geometry, float sx, float sy, QSize canvas);
// Aligns a scale proposal to the wall: the window shifts to the cell rules and keeps its
// aligned size. Same zero rule as alignResize.
QRect getRealRectByScale(QRect proposal, QSize canvas, const WallGrid &grid);

// One axis's scale factor of a two-finger update: the new distance of the points over
// the previous one; 1 when the previous points had the same coordinate.
float pinchFactor(qreal now0, qreal now1, int prev0, int prev1);

// The end of a move: d is the drag, pressTopLeft the window's top-left at the press. A
// release more than a third of the window beyond a canvas edge, in the direction of the
// drag, is rejected; otherwise *placed gets the top-left kept inside the canvas.
bool moveEnd(QPoint pressTopLeft, QPoint d, QSize size, QSize canvas, QPoint *placed);

} // namespace WindowGeometry
