/*
 * Previews a stored scene as tiles laid over a scaled-down wall or matrix grid, where the operator
 * can call the scene or dismiss it. ScenePreviewFrame passes the keys to its panel, ScenesLayout,
 * which reads the scene's windows and sources from the database and builds one tile for a window
 * whose source is found. ScenePreviewVirScreen draws the grid and keeps each tile's rectangle in
 * wall units, so a resize can place it again. Tiles last until the panel is hidden or destroyed.
 * Closing is requested through signalHide, which the frame passes on.
 */
#include "scenes/scenepreviewframe.h"

#include "core/uidata.h"
#include "db/matrixoutputtable.h"
#include "db/matrixscenetable.h"
#include "db/matrixtable.h"
#include "db/sourcetable.h"
#include "db/wallscenetable.h"
#include "db/walltable.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "scenes/scenegeometry.h"
#include "sources/previewitemwidget.h"
#include "wall/wallcanvasmodel.h"

#include <QDebug>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The stored texts are fixed arrays that may be filled to the last byte with no terminator, so the
// length is bounded by the capacity.
QString fixedText(const char *text, std::size_t capacity)
{
    return QString::fromUtf8(text, static_cast<int>(strnlen(text, capacity)));
}

// Compares no further than the smaller capacity, so neither array is read past its end. Texts that
// agree over that whole length count as equal, even if the longer array goes on.
bool sameText(const char *a, std::size_t capA, const char *b, std::size_t capB)
{
    return std::strncmp(a, b, std::min(capA, capB)) == 0;
}

} // namespace

// ---- ScenePreviewVirScreen ----

ScenePreviewVirScreen::ScenePreviewVirScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scenePreviewWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 300);
}

// Clearing drops only the stored rectangles and guarded pointers; the child widgets are deleted
// through their Qt parent.
ScenePreviewVirScreen::~ScenePreviewVirScreen()
{
    qDebug() << "ScenePreviewVirScreen::~ScenePreviewVirScreen() start";
    m_children.clear();
    qDebug() << "ScenePreviewVirScreen::~ScenePreviewVirScreen() end";
}

// Zero rows or columns means no grid lines, only the background.
void ScenePreviewVirScreen::setGrid(int rows, int cols)
{
    m_rows = rows;
    m_cols = cols;
    update();
}

// Sets the units of the rectangles given to addItem; resizeEvent scales from them. No repaint is
// asked for, as painting does not use the size.
void ScenePreviewVirScreen::setWallSize(int width, int height)
{
    m_wallWidth = width;
    m_wallHeight = height;
}

// The rectangle is in wall units, not widget pixels. The child is not placed here: the caller has
// set its geometry for the current size, and later sizes are handled by resizeEvent. The QPointer
// turns null if the child is deleted elsewhere.
void ScenePreviewVirScreen::addItem(QWidget *child, QRect rect)
{
    m_children.append(qMakePair(rect, QPointer<QWidget>(child)));
}

void ScenePreviewVirScreen::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawImage(0, 0, m_backgroundCopy.at(m_background, size()));
    else
        painter.fillRect(rect(), QColor(210, 226, 241, 255));
    // Also keeps the divisions below from dividing by zero.
    if (m_rows == 0 || m_cols == 0)
        return;
    // Whole-pixel cells leave the remainder to the last one: a width of 400 with 3 columns gives
    // cells of 133, lines at 133 and 266, and a last column of 134.
    const int cellWidth = width() / m_cols;
    const int cellHeight = height() / m_rows;
    painter.setPen(QPen(QColor(170, 255, 255, 255), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Starting at 1 draws only the inner borders: 3 rows give two lines.
    for (int i = 1; i < m_rows; ++i)
        painter.drawLine(0, i * cellHeight, width(), i * cellHeight);
    for (int j = 1; j < m_cols; ++j)
        painter.drawLine(j * cellWidth, 0, j * cellWidth, height());
}

void ScenePreviewVirScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without a wall size there is nothing to scale from, so the children stay where they are.
    if (m_wallWidth == 0 || m_wallHeight == 0)
        return;
    const QSize space(m_wallWidth, m_wallHeight);
    // Each child is mapped from its stored wall rectangle, not from its present geometry, so
    // rounding does not add up over repeated resizes.
    for (const auto &child : qAsConst(m_children))
        if (child.second)
            child.second->setGeometry(SceneGeometry::mapToArea(child.first, space, size()));
}

// ---- ScenesLayout ----

ScenesLayout::ScenesLayout(QWidget *parent)
    : QWidget(parent)
    , m_registry(VideoClientManager::instance())
{
    setWindowTitle(QStringLiteral("Form"));
    resize(715, 480);
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("label"));
    m_title->setFixedHeight(50);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_title->setStyleSheet(QStringLiteral("color: #ffffff;"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setText(QStringLiteral("TextLabel"));
    layout->addWidget(m_title);
    m_area = new ScenePreviewVirScreen(this);
    layout->addWidget(m_area, 1);
    auto *buttons = new QHBoxLayout;
    // This spacer and the equal one after the buttons share the spare width, which keeps the
    // buttons centred.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_submit = new QPushButton(tr("确定"), this);
    m_submit->setObjectName(QStringLiteral("pushButton_2"));
    m_submit->setFixedSize(100, 28);
    buttons->addWidget(m_submit);
    m_cancel = new QPushButton(tr("取消"), this);
    m_cancel->setObjectName(QStringLiteral("pushButton"));
    m_cancel->setFixedSize(100, 28);
    buttons->addWidget(m_cancel);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(buttons);
    connect(m_submit, &QPushButton::clicked, this, &ScenesLayout::onSumbitClicked);
    connect(m_cancel, &QPushButton::clicked, this, &ScenesLayout::onCanelClicked);
    // The panel holds the keyboard focus while shown, so losing it can close the preview.
    setFocusPolicy(Qt::StrongFocus);
}

// The area is still alive here: child widgets are deleted later, by the QWidget destructor.
ScenesLayout::~ScenesLayout()
{
    qDebug() << "ScenesLayout::~ScenesLayout start";
    releaseTiles();
    qDebug() << "ScenesLayout::~ScenesLayout end";
}

// Any wall type other than 1 is taken as a matrix. The keys are kept for signalCallScene, emitted
// when the operator confirms.
void ScenesLayout::showScene(int wallType, int wallID, int sceneID)
{
    m_wallId = wallID;
    m_wallType = wallType;
    m_sceneId = sceneID;
    const int previewVal = UIData::instance()->getPreviewVal(2);
    const QSize area = m_area->size();
    // The source cache serves one scene only. Emptying it before and after the build makes the
    // next preview read the sources afresh.
    m_sourceOf.clear();
    m_tilesLeftOut = 0;
    if (wallType == 1)
        showWallScene(wallID, sceneID, previewVal, area);
    else
        showMatrixScene(wallID, sceneID, previewVal, area);
    m_sourceOf.clear();
    if (m_tilesLeftOut > 0)
        qWarning().noquote() << "scene preview: scene" << sceneID << "of" << (wallType == 1 ? "wall" : "matrix")
                             << wallID << "holds more windows than" << kMaxTiles << "tiles; left out:" << m_tilesLeftOut;
}

void ScenesLayout::showWallScene(int wallID, int sceneID, int previewVal, QSize area)
{
    WallData wall;
    std::memset(&wall, 0, sizeof wall);
    // A wall that cannot be read ends the preview here, before the title or grid is touched.
    if (SQLiteDB::WallTable().getOne(wallID, wall) != 0)
        return;
    m_area->setGrid(wall.rows, wall.cols);
    m_area->setWallSize(wall.ledw, wall.ledh);
    char name[64] = {};
    SQLiteDB::WallSceneTable().Get_SceneName(wallID, sceneID, name);
    std::vector<SceneWindowInfo> windows;
    SQLiteDB::WallSceneWindowTable().getSceneWindows(wallID, sceneID, windows);
    m_title->setText(tr("调用场景: ") + fixedText(name, sizeof name));
    // A wall of no size has nowhere to put its windows.
    if (wall.ledw == 0 || wall.ledh == 0)
        return;
    const QSize space(wall.ledw, wall.ledh);
    for (const SceneWindowInfo &window : windows) {
        // Window positions are in the wall's own units; the tile gets this rectangle as well as
        // the mapped one.
        const QRect wallRect(window.left, window.top, window.width, window.height);
        SourceInfo source;
        if (sourceOf(window, &source))
            addTile(source, previewVal, SceneGeometry::mapToArea(wallRect, space, area), wallRect);
    }
}

void ScenesLayout::showMatrixScene(int matrixID, int sceneID, int previewVal, QSize area)
{
    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    SQLiteDB::MatrixTable().getOne(matrixID, matrix);
    std::vector<MatrixOutputInfo> outputs;
    SQLiteDB::MatrixOutputTable().getList(matrixID, outputs);
    char name[64] = {};
    SQLiteDB::MatrixSceneTable().Get_SceneName(matrixID, sceneID, name);
    std::vector<SceneWindowInfo> windows;
    SQLiteDB::MatrixSceneWindowTable().getSceneWindows(matrixID, sceneID, windows);
    m_title->setText(tr("调用场景: ") + fixedText(name, sizeof name));

    const int n = static_cast<int>(outputs.size());
    if (n == 0)
        return;
    // The stored division is cut as the matrix page cuts it: the grid draws a line a column.
    int divisionRows = matrix.row;
    int divisionCols = matrix.col;
    boundGridSides(&divisionRows, &divisionCols, QStringLiteral("stored division of matrix %1").arg(matrixID));
    const SceneGeometry::Grid grid = SceneGeometry::previewGrid(n, divisionCols);
    // Each output gets a cell of the same size whatever its resolution, so the virtual space is
    // the grid times the fixed cell size.
    const QSize space(grid.cols * SceneGeometry::kCellWidth, grid.rows * SceneGeometry::kCellHeight);
    m_area->setGrid(grid.rows, grid.cols);
    m_area->setWallSize(space.width(), space.height());
    for (int i = 0; i < grid.rows; ++i) {
        for (int j = 0; j < grid.cols; ++j) {
            // Outputs fill the grid row by row: with 3 columns, row 1 and column 2 give index 5,
            // the sixth output.
            const int k = i * grid.cols + j;
            // The last row may be short: 5 outputs in a grid of 2 by 3 leave index 5 without an
            // output.
            if (k >= n)
                break;
            const MatrixOutputInfo &output = outputs[static_cast<std::size_t>(k)];
            // An output without an address or a size keeps its place in the grid but gets no
            // tiles.
            if (output.ip[0] == '\0' || output.width == 0 || output.height == 0)
                continue;
            // Windows are tied to outputs by address alone. A window whose address matches no
            // output is not shown.
            for (const SceneWindowInfo &window : windows) {
                if (!sameText(window.ip, sizeof window.ip, output.ip, sizeof output.ip))
                    continue;
                const QRect virtualRect =
                    SceneGeometry::matrixVirtualRect(window, output.width, output.height, i, j);
                SourceInfo source;
                if (sourceOf(window, &source))
                    addTile(source, previewVal, SceneGeometry::mapToArea(virtualRect, space, area), virtualRect);
            }
        }
    }
}

// Looks a source up once per scene and remembers misses as well as hits, so four windows on one
// source cost one table read. On false, the caller's structure is left untouched.
bool ScenesLayout::sourceOf(const SceneWindowInfo &window, SourceInfo *out)
{
    // The bounded copy also ends in a terminator, which QByteArray adds, so constData below is a
    // proper C string even when the field is full.
    const QByteArray id(window.source_id, int(qstrnlen(window.source_id, sizeof window.source_id)));
    auto known = m_sourceOf.find(id);
    if (known == m_sourceOf.end()) {
        SourceInfo source;
        std::memset(&source, 0, sizeof source);
        const bool found = !id.isEmpty() && SQLiteDB::SourceTable().getOne(id.constData(), source) == 0;
        known = m_sourceOf.insert(id, {found, source});
    }
    if (known->first)
        *out = known->second;
    return known->first;
}

// Takes the same place twice: areaRect in pixels for now, wallRect in wall units for later
// resizes.
void ScenesLayout::addTile(const SourceInfo &source, int previewVal, const QRect &areaRect, const QRect &wallRect)
{
    // Windows beyond the limit are only counted; showScene reports the number once the scene is
    // built.
    if (m_tiles.size() >= kMaxTiles) {
        ++m_tilesLeftOut;
        return;
    }
    // The container is what the area places and what releaseTiles deletes; the tile inside goes
    // with it.
    auto *container = new QWidget(m_area);
    container->setObjectName(QStringLiteral("SceneWin"));
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(1, 1, 1, 1);
    auto *tile = new PreviewItemWidget(QString::fromLatin1(source.ip), container);
    tile->setObjectName(QStringLiteral("SignalPreview"));
    if (previewVal == 0) {
        tile->setPreviewEnabled(false);
        tile->view()->widget()->hide();
    }
    // Every picture of a scene preview is shown: its views are never thinned.
    tile->view()->skipMode = 0;
    // Source and stream type are set before startPreview is called below.
    tile->setSource(source);
    if (source.type == 1)
        tile->setStreamType(2);
    layout->addWidget(tile);
    tile->setSelected(true);
    tile->startPreview();
    // A child added to a parent that is already visible stays hidden until shown, hence the
    // explicit show.
    container->setGeometry(areaRect);
    container->show();
    m_area->addItem(container, wallRect);
    m_tiles.append(tile);
}

// Stops each tile at once but leaves the deletion to the event loop, since this can run inside a
// hide or focus event. The lists are emptied straight away, so a second call finds nothing to
// release.
void ScenesLayout::releaseTiles()
{
    for (PreviewItemWidget *tile : qAsConst(m_tiles)) {
        tile->stopPreview();
        if (QWidget *container = tile->parentWidget())
            container->deleteLater();
        else
            tile->deleteLater();
    }
    m_tiles.clear();
    m_area->clearItems();
}

// The panel does not hide itself here: it asks for the call first, then for closing.
void ScenesLayout::onSumbitClicked()
{
    emit signalCallScene(m_wallType, m_wallId, m_sceneId);
    emit signalHide();
}

void ScenesLayout::onCanelClicked()
{
    emit signalHide();
}

void ScenesLayout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(49, 67, 105, 255));
}

// Clicking a button moves the focus to it; without the button checks the panel would vanish before
// the click was complete.
void ScenesLayout::focusOutEvent(QFocusEvent *event)
{
    // Hiding the pop-up also takes the focus away; that is no reason to close it again.
    if (isVisible() && !m_submit->hasFocus() && !m_cancel->hasFocus()) {
        // Hiding runs hideEvent, so the tiles are already released when signalHide goes out.
        hide();
        // The cover would stay over the page with nothing on it: close the preview.
        emit signalHide();
    }
    QWidget::focusOutEvent(event);
}

void ScenesLayout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

// Also runs when the frame around the panel is hidden. The tiles are gone afterwards, so showing
// the panel again needs a new showScene to fill it.
void ScenesLayout::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    releaseTiles();
}

// ---- ScenePreviewFrame ----

ScenePreviewFrame::ScenePreviewFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ScenePreviewFrame"));
    setWindowTitle(QStringLiteral("Frame"));
    resize(856, 571);
    // A child of the page, not a window: the page shows through the nearly clear fill.
    setAttribute(Qt::WA_TranslucentBackground);
    m_panel = new ScenesLayout(this);
    m_panel->setObjectName(QStringLiteral("PopWidget"));
    m_panel->setGeometry(60, 150, 461, 351);
    connect(m_panel, &ScenesLayout::signalCallScene, this, &ScenePreviewFrame::callScene);
    connect(m_panel, &ScenesLayout::signalHide, this, &ScenePreviewFrame::signalHide);
}

void ScenePreviewFrame::showScene(int wallType, int wallID, int sceneID)
{
    m_panel->showScene(wallType, wallID, sceneID);
}

// Presses the panel does not accept travel up to this frame, so the position is tested and only
// those outside the panel close the preview.
void ScenePreviewFrame::mousePressEvent(QMouseEvent *event)
{
    qDebug() << "ScenePreviewFrame::mousePressEvent" << event->pos() << m_panel->geometry();
    if (!m_panel->geometry().contains(event->pos()))
        emit signalHide();
}

void ScenePreviewFrame::paintEvent(QPaintEvent *)
{
    qDebug() << "ScenePreviewFrame::paintEvent ";
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 127, 127, 1));
}

// Centres the panel at nine tenths of the frame: 856 by 571 gives 770 by 513 at (43, 29). The
// panel's layout then resizes the area, which places the tiles again.
void ScenePreviewFrame::resizeEvent(QResizeEvent *event)
{
    qDebug() << "ScenePreviewFrame::resizeEvent " << event->size();
    QFrame::resizeEvent(event);
    const int w = width() * 9 / 10;
    const int h = height() * 9 / 10;
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

// The panel must hold the focus from the start, or its focusOutEvent would have no loss of focus
// to react to.
void ScenePreviewFrame::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    m_panel->setFocus(Qt::OtherFocusReason);
}
