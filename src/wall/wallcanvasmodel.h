#pragma once

#include "db/sourceinfo.h"
#include "db/wallnodetable.h"

#include <QLine>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// One screen of a wall, driven by one decoder node.
struct ScreenCell
{
    char ip[20];
    char name[128];
    int row;
    int col;
    int width; // the node's resolution, wall pixels
    int height;
    int x; // top-left corner, wall pixels
    int y;
    int viewX; // the same rectangle in canvas pixels
    int viewY;
    int viewWidth;
    int viewHeight;

    QRect wallRect() const { return QRect(x, y, width, height); }
};

// A window as the capacity rules see it: its id, wall rectangle and source record.
struct CapacityWindow
{
    int id = -1;
    QRect wallRect;
    SourceInfo source;
};

// What a capacity rule decided. The loads are booked in cellLoads when it fits; the
// canvas then applies the stream moves: toSub first, then toMain, then the window's own
// stream.
struct CapacityDecision
{
    // 0 fits, 1 refused.
    int result = 1;
    // Windows to move to their sub stream, in order.
    QVector<int> toSub;
    // Windows to move back to their main stream, in order.
    QVector<int> toMain;
    // The stream the new, changed or moved window plays from now on; -1 unchanged.
    int stream = -1;
};

// The most bands a split grid, or outputs a matrix division, has per side: as many as the
// operator's own controls give (1 to 999). A count stored in a database or a page file,
// or received, may be anything, and a canvas builds one band per count.
constexpr int kMaxGridSide = 999;
// Cuts rows and cols to kMaxGridSide, with one log line naming what (and the counts)
// when either was cut; true when nothing was cut. Counts below 1 stay as they are.
bool boundGridSides(int *rows, int *cols, const QString &what);

// The geometry of a wall canvas without its widget: the screen cells and their borders,
// the split grid, the mapping between wall and canvas pixels, snapping, the decode load
// of every screen cell and the capacity and minimum-piece rules on them. Screen derives
// from it and applies the decisions; the rules are kept here so they can be checked
// without a window system and shared by every canvas.
class WallCanvasModel
{
public:
    // Alignment step of window edges, wall pixels.
    int alignX = 2;
    int alignY = 2;
    // Decode capacity of one screen cell, pixels per second.
    int cellCapacity = 0;
    // Smallest piece of a window on one screen, wall pixels.
    int minWidth = 64;
    int minHeight = 64;

    // Split mode: 1 uniform split grid, otherwise custom grid rectangles.
    int gridStandard = 0;
    int gridRows = 1;
    int gridCols = 1;
    // 1 splits every screen into gridRows x gridCols, otherwise the whole wall.
    int gridMode = 0;
    // Resolution in which the stored custom grid rectangles are given.
    int gridRefWidth = 1920;
    int gridRefHeight = 1080;
    // Custom grid rectangles in wall pixels, as loaded.
    QVector<QRect> customGridRects;

    int wallRows = 0;
    int wallCols = 0;
    int wallWidth = 0;
    int wallHeight = 0;
    int unitWidth = 0;
    int unitHeight = 0;

    // The wall's decoder nodes ordered by row, then column.
    std::vector<WallNodeInfo> wallNodes;
    std::vector<ScreenCell> cells;
    // Load per screen cell under cellKey(row, col). Kept in 64 bits: windows restored
    // from the database are added without a limit, and a few large ones would overflow.
    QMap<QString, qint64> cellLoads;

    // Screen borders (ascending) in wall and in canvas pixels.
    QVector<QLine> columnLines;
    QVector<QLine> rowLines;
    QVector<QLine> columnLinesView;
    QVector<QLine> rowLinesView;
    // Usable custom grid rectangles (wall pixels) and their right and bottom edges (canvas).
    QVector<QRect> gridRects;
    QVector<QLine> gridEdgesView;
    // Uniform split-grid lines in canvas and in wall pixels.
    QVector<QLine> splitRowLinesView;
    QVector<QLine> splitColumnLinesView;
    QVector<QLine> splitRowLines;
    QVector<QLine> splitColumnLines;

    int canvasWidth = 0;
    int canvasHeight = 0;

    // Rebuilds cells, screen borders and grid lines from the nodes, the wall and canvas
    // sizes and the grid settings.
    void buildCells();

    // The uniform split-grid cell strictly containing the wall point; an axis whose
    // coordinate lies on a line (or without split lines) stays at -1 with size 0.
    QRect dropRectAt(int x, int y) const;
    // The rectangle a new window gets from a drawn or dropped one: the split cells it
    // touches, or the custom grid rectangle holding it; then aligned.
    QRect snapRect(QRect r) const;
    // Edges rounded to the nearest alignment step, halves upward.
    QRect alignRect(QRect r) const;

    // Wall pixels to canvas pixels, rounded to nearest. Empty while either size is 0.
    QRect toCanvasRect(QRect wallRect) const;
    // Canvas pixels to wall pixels on the alignment step, kept inside the wall. Empty
    // while either size is 0.
    QRect toCellRect(QRect canvasRect) const;
    void toCellRect(QRect canvasRect, QRect *out) const;
    // One canvas coordinate of a window edge in wall pixels: rounded to nearest (halves
    // upward), then cut down to the alignment step towards 0. 0 while either size is 0.
    int canvasToWallX(int x) const;
    int canvasToWallY(int y) const;
    // The wall rectangle a window at stored (wall pixels) asks for after the operator
    // moved its widget to geometry (canvas pixels): the size kept, the position mapped
    // and kept inside the wall. Where a canvas pixel spans several wall pixels and a screen
    // border or split-grid line is among those the dropped edge (else the far edge) is
    // drawn at, that edge goes onto the line.
    QRect movedWallRect(QRect geometry, QRect stored) const;
    // The screen borders, split-grid lines, custom grid edges and the wall's edges across
    // one axis (Qt::Horizontal: the x of vertical lines), in wall pixels, unordered.
    QVector<int> wallLines(Qt::Orientation orientation) const;
    // The same after a resize: only the edges that moved on the canvas are mapped, the
    // others keep their stored place; kept inside the wall.
    QRect resizedWallRect(QRect geometry, QRect stored) const;

    // A stored grid rectangle (in the reference resolution) in wall pixels, each value
    // truncated and then rounded down to its alignment step.
    QRect scaleGridRect(int left, int top, int width, int height) const;
    // Grid rectangles with a non-positive size or a negative position are not used.
    static bool usableGridRect(int left, int top, int width, int height);

    // Pixels per second a source costs a decoder on the stream its flag names.
    static qint64 windowLoad(const SourceInfo &source);
    // The source_type column of a stored window row: 1 relayed through the stream
    // server (which wins over the camera type), 2 a camera (type 5), else 0.
    static int relayKind(const SourceInfo &source);
    // The point lies strictly inside r: a point on its first or last pixel column or row
    // is not.
    static bool pointInside(QPoint p, QRect r);
    // Both rectangles share a positive area (touching edges do not count).
    static bool rectsOverlap(QRect a, QRect b);
    static bool rectContains(QRect outer, QRect inner);
    // "row_col" in decimal.
    static QString cellKey(int row, int col);

    // One load entry 0 per node.
    void initCellLoads();
    // Every existing entry back to 0.
    void resetCellLoads();
    // Adds the record's load to every cell the rectangle touches; no limit. Always true.
    bool addWindowLoad(SourceInfo *record, int windowId, QRect wallRect);
    // Moves a load from the cells only oldRect touches to those only newRect touches.
    // False, with nothing changed, when an entered cell would pass the capacity.
    bool moveWindowLoad(QRect oldRect, QRect newRect, qint64 load);
    // Keys of the cells the rectangle touches, in cell order.
    QStringList cellKeysIn(QRect wallRect) const;
    // From the screen border at or before the rectangle's top-left to one pixel past the
    // wall's right and bottom edges; -1 on a side before the first border.
    QRect cellBounds(QRect wallRect) const;

    // --- Decode capacity. windows holds every window of the canvas in level order. A
    // window with too little room makes it by moving the main-stream windows in its cell
    // area to their sub stream, and then by playing its own sub stream. ---
    // Windows other than the two ids whose wall rectangle overlaps the cell area of
    // wallRect, on the given stream (15: any), in list order.
    QVector<CapacityWindow> windowsNear(const QVector<CapacityWindow> &windows, QRect wallRect, int exceptId1,
                                        int exceptId2, int stream) const;
    // A new window of source at rect.
    CapacityDecision fitNewWindow(const SourceInfo &source, QRect rect, const QVector<CapacityWindow> &windows);
    // The window takes source in place of its own. The stream may be 1 also when refused.
    CapacityDecision fitNewSource(const SourceInfo &source, const CapacityWindow &window,
                                  const QVector<CapacityWindow> &windows);
    // The window moved or resized to newRect; with mayReturnToMain a sub-stream window
    // tries its main stream first.
    CapacityDecision fitMove(QRect newRect, const CapacityWindow &window, bool mayReturnToMain,
                             const QVector<CapacityWindow> &windows);
    // The window is closing: its load leaves its cells, and a sub-stream window with no
    // other window in its cell area returns to its main stream where its cells can take
    // it. Always fits.
    CapacityDecision releaseWindowLoad(const CapacityWindow &window, const QVector<CapacityWindow> &windows);
    // The plain check of a new window, without stream changes: true and booked when it fits.
    bool reserveWindow(const SourceInfo &source, QRect rect);
    // Another source in the window, without stream changes: false with nothing changed
    // when a cell the window covers would pass the capacity; otherwise every such cell
    // takes the difference of the two loads (never below 0) and the answer is true.
    bool checkReplaceCapacity(const SourceInfo &source, const CapacityWindow &window);
    // --- Bookkeeping of changes other operator PCs made: never refused, every result
    // floored at 0. ---
    // The window's load leaves the cells only its old rectangle touches and enters those
    // only newRect touches; cells touching both keep theirs.
    void moveCapacity(const CapacityWindow &window, QRect newRect);
    // The window now shows source: every cell it touches gains (new load - old load).
    void changeSourceCapacity(const SourceInfo &source, const CapacityWindow &window);
    // The window's load leaves every cell it touches; no stream moves.
    void releaseCapacityPlain(const CapacityWindow &window);
    // The minimum-piece rule (mode 0 open, 1 move, 2 resize, 3 replace): writes the fitted
    // rectangle to result (when given) and returns 0, or 1 (no source or window size),
    // 2 (source too small for the window) or 3 (replacement leaves a thin piece).
    int fitCellPieces(QRect rect, const SourceInfo &source, int mode, QRect *result) const;

private:
    struct TouchedCell
    {
        QRect rect;
        QString key;
    };
    QVector<TouchedCell> touchedCells(QRect wallRect) const;
    // Per touched cell: its load plus the gains (sub load - main load) of the candidates
    // that touch it.
    QVector<qint64> loadsWithGains(const QVector<TouchedCell> &touched, const QVector<CapacityWindow> &candidates);
    // Books each candidate's sub load in place of its main load and lists it in toSub.
    void moveToSubStream(const QVector<CapacityWindow> &candidates, CapacityDecision *decision);
};
