// The output canvas of a matrix: its model and limits, opening and restoring windows,
// the split grid, drawing, selection and the output's audio helpers.
#include "matrix/matrixscreen.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixwindowtable.h"
#include "matrix/matrixunitwindow.h"
#include "net/devsmantain.h"
#include "net/synctcpjsondataprocmanager.h"
#include "preview/videoview.h"
#include "sources/sourcetreeresources.h"
#include "wall/canvashelpers.h"
#include "wall/pollqueries.h"
#include "wall/wallcanvasmodel.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPalette>
#include <QDebug>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>

namespace {

// A stream flag as the capacity rules count it: any non-zero flag is the sub stream.
int normalisedStream(int flag)
{
    return flag != 0 ? 1 : 0;
}

} // namespace

// Binds nothing yet: ids of -1 stand for no wall and no audio window. The texts, the limits and
// the output size come later from setOutputInfo.
MatrixScreen::MatrixScreen(QWidget *parent) : CanvasScreen(parent), textColor(QStringLiteral("#c4c4c4"))
{
    // Zeroed so that the text fields read as empty strings: resizeEvent tests pic_path[0] and may
    // run before an output is bound.
    std::memset(&outputInfo, 0, sizeof outputInfo);
    audioState.wall_id = -1;
    audioState.win_id = -1;
    wallType = 0;
    wallId = -1;
    setObjectName(QStringLiteral("MatrixScreen"));
    canvasWidth = frameSize().width();
    canvasHeight = frameSize().height();
    fontSize = GlobalData::instance()->getDefaultFontSize();
    // The node icons live in the source tree's resources.
    initSourceTreeResources();
    // Off line until its node is known to answer.
    nodeIcon.load(QStringLiteral(":/Resources/img/icon/pc_offline.png"));
}

// Gives up the windows first, then cuts the links to the shared signal senders. Qt would drop
// those links only in the QObject destructor, after the members of this class are gone; cutting
// them here keeps their signals from reaching a slot in between.
MatrixScreen::~MatrixScreen()
{
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        discardWindow(entry.first);
    windows.clear();

    using M = SyncTcpJsonDataProcManager;
    M *peers = M::instance();
    disconnect(peers, &M::signalOpenWindowProcess, this, nullptr);
    disconnect(peers, &M::signalCloseWindowProcess, this, nullptr);
    disconnect(peers, &M::signalChangeWindowProcess, this, nullptr);
    disconnect(peers, &M::signalClearWindowsProcess, this, nullptr);
    disconnect(peers, &M::signalSwitchVideoProcess, this, nullptr);
    disconnect(peers, &M::signalAdjustAudioProcess, this, nullptr);
    disconnect(peers, &M::signalOpenAudioProcess, this, nullptr);
    disconnect(peers, &M::signalCloseAudioProcess, this, nullptr);
    disconnect(PollEvents::instance(), &PollEvents::sourceStepped, this, nullptr);
}

// openWindow refuses once the count has reached this limit: with model 49, four windows may stand
// and the fifth is turned down. A model that is not listed gets 16.
int MatrixScreen::maxWindowsOfModel(int modelCode)
{
    switch (modelCode) {
    case 49:
    case 56:
        return 4;
    case 51:
        return 32;
    case 53:
    case 57:
        return 64;
    default:
        return 16;
    }
}

// The steps double: 51 and 53 get twice the default and 57 four times. The grouping differs from
// that of the window limit, where 53 and 57 share one value, so a new model has to be placed in
// both switches.
qint64 MatrixScreen::capacityOfModel(int modelCode)
{
    switch (modelCode) {
    case 51:
    case 53:
        return 248832000;
    case 57:
        return 497664000;
    default:
        return 124416000;
    }
}

// Copies the record into the members that the rest of the class reads and derives the limits from
// the model code. The cells are not rebuilt here; they follow the new size at the next setGridInfo
// or resizeEvent.
void MatrixScreen::setOutputInfo(MatrixOutputInfo output)
{
    wallType = 0;
    outputInfo = output;
    matrixId = output.wall_id;
    wallId = output.wall_id;
    nodeId = output.id;
    outputIp = fieldText(output.ip);
    nodeName = fieldText(output.name);
    audioMode = output.audio_mode;
    outputWidth = output.width;
    outputHeight = output.height;
    protocol = output.protocol;
    modelCode = output.dev_model;

    maxWindows = maxWindowsOfModel(modelCode);
    capacity = capacityOfModel(modelCode);
    loadNodeStates();
    setNodeState(CanvasScreen::nodeState(outputIp));
    connect(DevsMantain::instance(), &DevsMantain::updateDevsState, this, &MatrixScreen::onUpdateDevState,
            Qt::UniqueConnection);

    // Unique: a second record on the same canvas must not run every slot twice.
    constexpr auto kOnce = Qt::UniqueConnection;
    using M = SyncTcpJsonDataProcManager;
    M *peers = M::instance();
    connect(peers, &M::signalOpenWindowProcess, this, &MatrixScreen::onOpenWindowProcess, kOnce);
    connect(peers, &M::signalCloseWindowProcess, this, &MatrixScreen::onCloseWindowProcess, kOnce);
    connect(peers, &M::signalChangeWindowProcess, this, &MatrixScreen::onChangeWindowProcess, kOnce);
    connect(peers, &M::signalClearWindowsProcess, this, &MatrixScreen::onClearWindowsProcess, kOnce);
    connect(peers, &M::signalSwitchVideoProcess, this, &MatrixScreen::onSwitchVideoProcess, kOnce);
    connect(peers, &M::signalAdjustAudioProcess, this, &MatrixScreen::onAdjustAudioProcess, kOnce);
    connect(peers, &M::signalOpenAudioProcess, this, &MatrixScreen::onOpenAudioProcess, kOnce);
    connect(peers, &M::signalCloseAudioProcess, this, &MatrixScreen::onCloseAudioProcess, kOnce);
    connect(PollEvents::instance(), &PollEvents::sourceStepped, this, &MatrixScreen::onPollSource, kOnce);
}

void MatrixScreen::setColor(QString colour)
{
    textColor = colour;
}

void MatrixScreen::setGridInfo(int standard, int mode, int rows, int columns, int referenceWidth,
                               int referenceHeight, QVector<QRect> custom)
{
    // A standard grid without any counts carries no grid at all, so the present one stays. Another
    // standard passes even with zero counts, because its cells come from the custom list.
    if (rows == 0 && columns == 0 && standard == 1)
        return;
    ++m_gridSerial;
    // The counts go in by pointer, so the bounded values are the ones stored below and multiplied
    // in buildCells.
    boundGridSides(&rows, &columns, QStringLiteral("split grid of output %1").arg(outputIp));
    gridStandard = standard;
    gridMode = mode;
    gridRows = rows;
    gridCols = columns;
    gridRefWidth = referenceWidth;
    gridRefHeight = referenceHeight;
    customCells = custom;
    // Called directly, once all grid fields are set, because resize() to the size the widget
    // already has brings no resizeEvent to do it.
    buildCells();
    resize(canvasWidth, canvasHeight);
    update();
}

void MatrixScreen::setNodeState(int state)
{
    // An unchanged state costs neither an icon load nor a repaint, so callers may report the state
    // as often as they like.
    if (state == nodeState)
        return;
    nodeState = state;
    nodeIcon.load(state != 0 ? QStringLiteral(":/Resources/img/icon/pc.png")
                             : QStringLiteral(":/Resources/img/icon/pc_offline.png"));
    update();
}

// --- Coordinates ---

QRect MatrixScreen::toCanvasRect(QRect r) const
{
    // An output without a known size maps to nothing rather than to infinity.
    if (outputWidth <= 0 || outputHeight <= 0)
        return QRect();
    // Integer products, divided in floating point, truncated toward zero.
    const auto sx = [this](int v) { return int(double(qint64(v) * canvasWidth) / outputWidth); };
    const auto sy = [this](int v) { return int(double(qint64(v) * canvasHeight) / outputHeight); };
    // Position and size are truncated separately. With an output 1920 wide on a canvas of 500,
    // left 110 and width 110 both become 28, so the window ends at 56 while a neighbour starting
    // at 220 begins at 57. Rounding can thus leave a one-pixel gap but no overlap.
    return QRect(sx(r.left()), sy(r.top()), sx(r.width()), sy(r.height()));
}

// The way back from canvas to output, widened to 64 bits so that the product cannot overflow. It
// does not restore the exact pixel: with 500 canvas pixels for 1920, output x 110 shows at 28, and
// 28 comes back as 107.
void MatrixScreen::toOutputPoint(int x, int y, int *outX, int *outY) const
{
    // A canvas without a size would divide by zero, so the point becomes the origin.
    if (canvasWidth <= 0 || canvasHeight <= 0) {
        *outX = 0;
        *outY = 0;
        return;
    }
    *outX = int(qint64(x) * outputWidth / canvasWidth);
    *outY = int(qint64(y) * outputHeight / canvasHeight);
}

// Fills only the part of the row that describes the source. Ids, geometry and level are the
// caller's task, as is clearing the row beforehand. Each text copy is given the size of its target
// field.
void MatrixScreen::fillRowSource(WindowInfo *row, const SourceInfo &source, int protocol)
{
    copyCString(row->source_id, sizeof row->source_id, source.id);
    row->source_type = WallCanvasModel::relayKind(source);
    copyCString(row->media_url, sizeof row->media_url, source.media_url);
    copyCString(row->sub_media_url, sizeof row->sub_media_url, source.sub_media_url);
    row->stream_type = source.stream_type;
    row->has_audio = source.b_audio;
    row->protocol = protocol;
    row->b_server = source.b_server;
    copyCString(row->server_ip, sizeof row->server_ip, source.server_ip);
}

bool MatrixScreen::pointInRect(QPoint p, QRect r)
{
    return WallCanvasModel::pointInside(p, r);
}

bool MatrixScreen::cellInsideOutput(QRect cell) const
{
    // Adds the width instead of using QRect::right(), which is one less, so a cell that ends
    // exactly on the edge counts as inside: left 960 and width 960 fit an output 1920 wide.
    return cell.left() >= 0 && cell.top() >= 0 && cell.left() + cell.width() <= outputWidth
           && cell.top() + cell.height() <= outputHeight;
}

// --- Windows ---

bool MatrixScreen::findSource(QString sourceId, SourceInfo *out) const
{
    return CanvasHelpers::findSourceById(DevsMantain::instance()->sources(), sourceId, out);
}

// Builds a row with just the window's key and the new stream; the other fields stay zero, so it is
// of use only to an update of that one column.
void MatrixScreen::storeWindowStreamType(int windowId, int streamType)
{
    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = windowId;
    row.wall_id = matrixId;
    setTextField(row.ip, outputIp.toLatin1());
    row.stream_type = streamType;
    // The row is captured by value, so the job owns its data and does not depend on this stack
    // frame.
    storeRows([row] { SQLiteDB::MatrixWindowTable().Modify_Window_Stream_Type(&row); }, "window stream");
}

void MatrixScreen::refuse(const char *message)
{
    // Callers mark their text with QT_TR_NOOP, which only registers it for translation; the lookup
    // happens here, when the message is shown.
    tellRefusal(tr("提示"), tr(message));
}

// The part shared by new and restored windows: construction, signals and geometry. The result is
// not yet visible, not in the windows list and has no source, so the caller must see to all three.
// The canvas is its Qt parent.
MatrixUnitWindow *MatrixScreen::placeWindow(int id, const QString &name, QRect outputRect)
{
    const QString title = nodeName.isEmpty() ? outputIp : nodeName;
    auto *window = new MatrixUnitWindow(id, name, title, this);
    if (UIData::instance()->getPreviewVal(1) == 0)
        window->setPreviewEnabled(false);
    // A window view: its frames are thinned under load.
    if (window->previewView)
        window->previewView->skipMode = 1;
    connect(window, &MatrixUnitWindow::windowRectChange, this, &MatrixScreen::onWinRectChange);
    connect(window, &MatrixUnitWindow::signalDoubleClicked, this, &MatrixScreen::onWinDoubleClicked);
    connect(window, &MatrixUnitWindow::signalAudioClicked, this, &MatrixScreen::onAudioBtnClicked);
    connect(window, &MatrixUnitWindow::signalClose, this, &MatrixScreen::onCloseOneWin);
    connect(window, &MatrixUnitWindow::signalWindowSelect, this, &MatrixScreen::onSelectWindow);
    connect(window, &MatrixUnitWindow::signalSwitchSource, this, &MatrixScreen::onWinSwitchSrc);

    const QRect canvasRect = toCanvasRect(outputRect);
    window->setGeometry(canvasRect);
    // Both rectangles are kept, but outputRect is the lasting one: layoutWindows derives the
    // canvas rectangle from it again after each resize.
    window->canvasRect = canvasRect;
    window->outputRect = outputRect;
    window->updateWinAttrInfo();
    // The window starts as a single cell that covers the whole output, in output pixels.
    window->gridRows = 1;
    window->gridCols = 1;
    window->cellWidth = outputWidth;
    window->cellHeight = outputHeight;
    window->wallWidth = outputWidth;
    window->wallHeight = outputHeight;
    // A window opened while a plan runs stays under the plan overlay.
    raisePlanOverlay();
    return window;
}

// Every check comes before the window is built, so a refusal leaves the list, the database and the
// output as they were. The caller's record is altered, though: its stream_type is set to the
// stream chosen here, even if a later check refuses.
void MatrixScreen::openWindow(SourceInfo *source, QRect rect, const char *picture, int pictureSize)
{
    if (!source || !readyForEdit())
        return;
    if (windows.size() >= maxWindows) {
        refuse(QT_TR_NOOP("开窗数量超过上限"));
        return;
    }
    // Read before the new window joins the list, since the choice of stream depends on whether
    // others were already there.
    const bool hadWindows = !windows.isEmpty();
    if (hadWindows)
        source->stream_type = 1;
    std::vector<SourceInfo> members;
    SourceInfo shown = PollQueries::pollingMember(*source, &members, true);
    // The stream the window plays: the source mode for the only window, the sub stream
    // beside others. The window keeps the source at this flag, and its load is the load
    // of that record, booked here and released by the same function.
    source->stream_type = hadWindows ? 1 : normalisedStream(UIData::instance()->getSourceMode());

    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows)) {
        // Compared in output pixels, so the rounding of a small canvas cannot make neighbours seem
        // to overlap.
        if (WallCanvasModel::rectsOverlap(rect, entry.first->outputRect)) {
            refuse(QT_TR_NOOP("禁止叠加"));
            return;
        }
    }
    const int id = nextWindowId();

    // The last check, because success books the load: a refusal after this point would have to
    // release it again.
    if (!bookWindowLoad(*source)) {
        refuse(QT_TR_NOOP("超过开窗能力上限"));
        return;
    }

    MatrixUnitWindow *window = placeWindow(id, fieldText(source->name), rect);
    if (picture && pictureSize != 0) {
        qDebug() << "fill stream size:" << pictureSize;
        window->fillPicture(picture, pictureSize);
    }
    window->show();
    // One above the level of the last entry rather than the count: if levels 0, 1 and 2 lose the
    // middle one, the next is 3, where the count would give 2 a second time.
    const int level = windows.isEmpty() ? 0 : windows.last().second + 1;
    windows.append(qMakePair(window, level));

    // The member on show takes the stream chosen for the source, so the preview, the open command
    // and the stored row agree.
    shown.stream_type = source->stream_type;
    window->setSourceList(members);
    window->setSourceInfo(*source, false);
    window->startPreview(shown);
    // Type 91 gets a window, a preview and a stored row, but no open command goes to the output.
    if (shown.type != 91)
        buildOpenWindowCmd(id, rect, shown, 0, 0);

    // A polling source is stored as itself, not as the member on show.
    WindowInfo row;
    // Cleared first, so that fields not set below are stored as zero or empty text instead of
    // stack contents.
    std::memset(&row, 0, sizeof row);
    row.id = id;
    row.wall_id = matrixId;
    row.user_id = 0;
    setTextField(row.ip, outputIp.toLatin1());
    // Stored in output pixels, which makes the row independent of the canvas size at the time.
    row.left = rect.x();
    row.top = rect.y();
    row.width = rect.width();
    row.height = rect.height();
    row.input_id = source->dev_id;
    row.level = level;
    fillRowSource(&row, *source, protocol);
    storeRows([row] { SQLiteDB::MatrixWindowTable().Create_Window(&row); }, "new window");

    emit signalClicked();

    // Only in mode 0 does opening a window touch the audio: type 91 closes it, another type hands
    // the new window to followAudio. In other modes the audio stays as it was.
    if (audioMode == 0) {
        if (shown.type == 91) {
            closeAudio();
        } else {
            followAudio(id, shown);
        }
    }
    emit signalMatrixAudioChange(1);
    // signalClicked went out earlier, which lets a listener make this output current; on an output
    // that is not current this call does nothing.
    selectWindowById(id);
}

// Rebuilds a window from its row, keeping the stored id, level and geometry. It makes no limit or
// overlap check, books no load and stores nothing; layOutFrom has the loads recounted once its
// rows are laid out.
void MatrixScreen::createWindowFromRow(QString sourceName, WindowInfo row, SourceInfo *source, bool send)
{
    if (!source)
        return;
    std::vector<SourceInfo> members;
    SourceInfo shown = PollQueries::pollingMember(*source, &members, false);
    // The member plays on the stream stored for the window.
    shown.stream_type = source->stream_type;
    const QRect outputRect(row.left, row.top, row.width, row.height);

    MatrixUnitWindow *window = placeWindow(row.id, sourceName, outputRect);
    window->show();
    windows.append(qMakePair(window, row.level));
    window->setSourceList(members);
    window->setSourceInfo(*source, true);
    window->startPreview(shown);
    // Without send only the canvas is rebuilt and the output is told nothing.
    if (send) {
        buildOpenWindowCmd(row.id, outputRect, *source, 1, 0);
        qDebug() << "open window " << row.id << outputRect;
    }
}

void MatrixScreen::loadWindows()
{
    layOutWhenRead();
}

void MatrixScreen::layOutFrom(const LiveRows &rows)
{
    // The scope object lives until the method returns and so spans all the steps below. If it
    // cannot be entered, nothing is laid out and laidOut keeps its value.
    const RebuildScope scope(this, "first layout");
    if (!scope.entered())
        return;
    // The windows come first, because the audio state is marked and selected on them and the loads
    // are counted from them. laidOut is set last, when all of that is done.
    layOutRows(rows.windows);
    takeAudioState(rows.audio, true);
    recountWindowLoads();
    laidOut = 1;
}

// --- Audio helpers ---

void MatrixScreen::refreshAudioMarks(AudioStateInfo *record, bool send)
{
    if (!record)
        return;
    // Sets the mark on the matching window and takes it from the others, so a win_id that no
    // window has clears them all.
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        entry.first->setAudioState(entry.first->windowId == record->win_id);
    if (send)
        buildOpenAudioCmd(*record);
}

void MatrixScreen::closeAudio()
{
    // Cleared before the rest, because the marks and the close command below read this record.
    audioState.clearSource();
    storeAudio(AudioStatusColumn);
    // No window carries the audio any more.
    refreshAudioMarks(&audioState, false);
    buildCloseAudioCmd(QString(), audioState.win_id);
    emit signalMatrixAudioChange(1);
}

// Replaces the whole record. With resend the output gets exactly one command: open when the status
// is 1 and a window is named, close otherwise, so status 1 with win_id -1 still sends a close.
// Without resend only the selection and the signal follow.
void MatrixScreen::takeAudioState(const AudioStateInfo &row, bool resend)
{
    audioState = row;
    selectWindowById(audioState.win_id);
    emit signalMatrixAudioChange(1);
    if (resend) {
        if (audioState.status == 1 && audioState.win_id >= 0)
            refreshAudioMarks(&audioState, true);
        else
            buildCloseAudioCmd(fieldText(audioState.source_url), audioState.win_id);
    }
}

// --- Commands ---

void MatrixScreen::buildOpenWindowCmd(int windowId, QRect rect, const SourceInfo &source, int level, int winType)
{
    sendToOutput(MatrixCommands::buildOpenWindowCmd(windowId, rect, source, level, winType,
                                                    UIData::instance()->getStreamIp()));
}

void MatrixScreen::buildCheckCmd(const std::vector<WindowInfo> &rows)
{
    sendToOutput(MatrixCommands::buildCheckCmd(rows));
}

void MatrixScreen::buildOpenAudioCmd(const AudioStateInfo &audio)
{
    sendToOutput(MatrixCommands::buildOpenAudioCmd(audio, UIData::instance()->getStreamIp()));
}

void MatrixScreen::buildCloseAudioCmd(const QString &url, int windowId)
{
    sendToOutput(MatrixCommands::buildCloseAudioCmd(url, windowId));
}

void MatrixScreen::buildAdjustAudioCmd(int volume, const QString &url, int windowId, int type)
{
    sendToOutput(MatrixCommands::buildAdjustAudioCmd(volume, url, windowId, type));
}

// The common exit of the build methods above: it adds the address and the matrix id, so they need
// only put the command together.
void MatrixScreen::sendToOutput(const MatrixCommands::Copies &copies)
{
    MatrixCommands::send(copies, outputIp, matrixId);
}

// --- Grid, layout, drawing ---

void MatrixScreen::buildCells()
{
    // Without a known output size the earlier cells and lines stay, since the scaling below would
    // divide by zero.
    if (outputWidth <= 0 || outputHeight <= 0)
        return;
    // Rounds down to a multiple of alignStep, which must not be zero.
    const auto down = [this](int v) { return v - (v % alignStep); };
    // The 64-bit parameter widens the product, so large outputs do not overflow it.
    const auto sx = [this](qint64 v) { return int(v * canvasWidth / outputWidth); };
    const auto sy = [this](qint64 v) { return int(v * canvasHeight / outputHeight); };
    if (gridStandard == 1) {
        // Never more bands than pixels.
        const int r = std::min(gridRows > 0 ? gridRows : 1, outputHeight);
        const int c = std::min(gridCols > 0 ? gridCols : 1, outputWidth);
        // The remainder of the division stays outside the grid: 1920 in 7 columns gives cells of
        // 274, which cover 1918 pixels.
        const int w = outputWidth / c;
        const int h = outputHeight / r;
        cells.clear();
        cells.reserve(r * c);
        for (int i = 0; i < r; ++i) {
            for (int j = 0; j < c; ++j) {
                const int y0 = i * h;
                const int y1 = y0 + h;
                const int x0 = j * w;
                const int x1 = x0 + w;
                const int left = down(x0);
                const int top = down(y0);
                // The edges are aligned first and the size is their difference, so neighbours meet
                // without a gap. For a cell width of 341 and an alignStep of 2 the edges are 0,
                // 340, 682 and 1022, and the widths 340, 342 and 340.
                cells.append(QRect(left, top, down(x1) - left, down(y1) - top));
            }
        }
        // The cells' bottom and right edges joined into one line per band, built from the
        // counts: searching the lines once per cell would be quadratic in the cells.
        gridLines.clear();
        // One less than the edge, because a line's end point belongs to it: for an edge at 1920
        // and a canvas of 500, 1919 maps to 499, the last visible column.
        const int right = sx(down(c * w) - 1);
        const int bottom = sy(down(r * h) - 1);
        for (int i = 0; i < r; ++i) {
            const int y = sy(down((i + 1) * h) - 1);
            // Bands finer than a canvas pixel land on the same y. As y does not fall while i
            // grows, comparing with the last line is enough to drop the repeats.
            if (gridLines.isEmpty() || gridLines.last().y1() != y)
                gridLines.append(QLine(0, y, right, y));
        }
        // Marks where the vertical lines begin. The first of them must not be compared with a
        // horizontal line, whose x1 is 0, or a vertical line at 0 would be taken for a repeat.
        const int rowLineCount = gridLines.size();
        for (int j = 0; j < c; ++j) {
            const int x = sx(down((j + 1) * w) - 1);
            if (gridLines.size() == rowLineCount || gridLines.last().x1() != x)
                gridLines.append(QLine(x, 0, x, bottom));
        }
        // The standard grid has its lines by now; the search per cell further down serves the
        // custom cells.
        return;
    } else {
        cells.clear();
        for (const QRect &r : qAsConst(customCells)) {
            // Cells without an area or with a negative origin are dropped. The rest are rounded
            // down to even numbers: 101, 51 with size 333 by 201 becomes 100, 50 with size 332 by
            // 200.
            if (r.width() > 0 && r.x() >= 0 && r.y() >= 0 && r.height() > 0)
                cells.append(QRect(2 * (r.x() / 2), 2 * (r.y() / 2), 2 * (r.width() / 2), 2 * (r.height() / 2)));
        }
        // A freshly bound output has no split grid yet; without a cell no drop, band or
        // tree item could open a window on it, so the whole output counts as one cell.
        if (cells.isEmpty())
            cells.append(QRect(0, 0, down(outputWidth), down(outputHeight)));
    }

    gridLines.clear();
    for (const QRect &cell : qAsConst(cells)) {
        const int x1 = sx(cell.left());
        const int y1 = sy(cell.top());
        // The sum is made in 64 bits, and the 1 taken off gives the last pixel inside the cell.
        const int x2 = sx(qint64(cell.left()) + cell.width() - 1);
        const int y2 = sy(qint64(cell.top()) + cell.height() - 1);
        const QLine bottom(x1, y2, x2, y2);
        // Only bottom and right edges are collected, and an identical line is added once, so a
        // dashed edge is not drawn over itself.
        if (!gridLines.contains(bottom))
            gridLines.append(bottom);
        const QLine right(x2, y1, x2, y2);
        if (!gridLines.contains(right))
            gridLines.append(right);
    }
}

// Works from outputRect and not from the previous canvas rectangle, so rounding errors do not add
// up over many resizes.
void MatrixScreen::layoutWindows()
{
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows)) {
        const QRect r = toCanvasRect(entry.first->outputRect);
        entry.first->setGeometry(r);
        entry.first->canvasRect = r;
    }
}

// Runs at each resize while a picture is set. A name that could not be resolved is remembered, so
// later resizes return early instead of trying it again; onSetBackGround forgets it when a new
// picture is chosen.
void MatrixScreen::loadBackground()
{
    const QString name = fieldText(outputInfo.client_pic_path);
    if (name == m_refusedPicture)
        return;
    QString path;
    if (!CanvasHelpers::resolveUserPicture(name, QStringLiteral("matrix %1 output %2").arg(matrixId).arg(outputIp),
                                           &path)) {
        m_refusedPicture = name;
        return;
    }
    bgPicture.setPath(path);
}

void MatrixScreen::paintOverBackground(QPainter &painter, const QRect &canvas)
{
    if (!nodeIcon.isNull())
        painter.drawPixmap(QRect(5, 5, 32, 32), nodeIcon);

    // An output without an address gets no label. Otherwise a node named A with id 7 shows "A-7",
    // and one without a name shows just "7".
    if (!outputIp.isEmpty()) {
        painter.setPen(QColor(textColor));
        QFont font = QApplication::font();
        // Qt accepts only point sizes above zero; with any other value the application font keeps
        // its own size.
        if (fontSize > 0)
            font.setPointSize(fontSize);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        const QString label = nodeName.isEmpty() ? QString::number(nodeId)
                                                 : nodeName + QStringLiteral("-") + QString::number(nodeId);
        painter.drawText(canvas, int(Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignVCenter), label);
    }

    // Drawn last, so the dashes lie over the icon and the label.
    QPen gridPen(QBrush(QColor(100, 100, 100)), 1, Qt::DashLine);
    painter.setPen(gridPen);
    painter.drawLines(gridLines);
}

QColor MatrixScreen::frameColor() const
{
    return QColor(current ? QStringLiteral("#00FF00") : QStringLiteral("#000000"));
}

void MatrixScreen::resizeEvent(QResizeEvent *event)
{
    qDebug() << "old:" << event->oldSize() << "; new:" << event->size();
    const QSize size = event->size();
    // A resize to nothing is ignored, so the last usable canvas size and the mapping built on it
    // remain.
    if (size.width() > 0 && size.height() > 0) {
        canvasWidth = size.width();
        canvasHeight = size.height();
        // Needs the canvas size just stored. layoutWindows comes after loadWindows so that windows
        // already in the list by then are fitted to the new size as well.
        buildCells();
        loadWindows();
        layoutWindows();
        if (outputInfo.pic_path[0] != '\0')
            loadBackground();
    }
    WallWidget::resizeEvent(event);
}

void MatrixScreen::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
}

// --- Current output and selection ---

void MatrixScreen::setCurrent(bool on)
{
    // Switching on only reports a click and leaves current unchanged; switching off takes effect
    // at once.
    if (on)
        emit signalClicked();
    else
        setSelected(false);
}

void MatrixScreen::setSelected(bool on)
{
    if (on) {
        if (current)
            return;
        for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
            entry.first->setSelected(entry.first->windowId == audioState.win_id);
        // Must be set before the next call, because selectWindowById returns at once on an output
        // that is not current.
        current = true;
        selectWindowById(audioState.win_id);
    } else {
        if (!current)
            return;
        for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
            entry.first->setSelected(false);
        current = false;
    }
    update();
}

// An id that no window has clears the selection. On an output that is not current nothing changes,
// so an audio update arriving there does not highlight a window.
void MatrixScreen::selectWindowById(int id)
{
    if (!current)
        return;
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        entry.first->setSelected(entry.first->windowId == id);
}

// --- Window slots ---

void MatrixScreen::onSelectWindow()
{
    // sender() is valid only while a signal is being delivered; in a direct call it is null and
    // all windows would be deselected. No test of current is made here, since the click is
    // reported below.
    auto *sent = qobject_cast<MatrixUnitWindow *>(sender());
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        entry.first->setSelected(entry.first == sent);
    emit signalClicked();
}

void MatrixScreen::onWinDoubleClicked()
{
    // A double click does not resize a matrix window.
    qDebug() << "void MatrixScreen::onWinDoubleClicked() end";
}

void MatrixScreen::onWinRectChange()
{
    // A window dragged on an output is neither stored nor sent: it goes back by itself
    // or asks to be closed.
}

void MatrixScreen::onTimeout()
{
    // Both values are in global coordinates, so the log shows whether the cursor is over the
    // canvas.
    qDebug() << "mousePos" << QCursor::pos();
    qDebug() << "virScreen gloal rect" << QRect(mapToGlobal(QPoint(0, 0)), size());
}

void MatrixScreen::onPollSource(QString sourceId, QString subSourceId)
{
    // No filtering happens here: each window is handed on with both ids.
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        followPolledMember(entry.first, sourceId, subSourceId);
}

void MatrixScreen::onSetBackGround(QString picPath, QString clientPicPath)
{
    // A call that arrives while another background change is under way is dropped, not queued.
    if (backgroundBusy)
        return;
    backgroundBusy = true;
    setTextField(outputInfo.pic_path, picPath.left(127).toUtf8());
    setTextField(outputInfo.client_pic_path, clientPicPath.left(127).toUtf8());
    // Only pictures under the user folder are read; anything else leaves no background.
    QString path;
    // Read back from the field, so the name resolved here is the very text that loadBackground
    // will read at the next resize.
    const QString name = fieldText(outputInfo.client_pic_path);
    if (!CanvasHelpers::resolveUserPicture(name, QStringLiteral("matrix %1 output %2").arg(matrixId).arg(outputIp),
                                           &path))
        path.clear();
    bgPicture.setPath(path);
    // A new choice deserves a new attempt, so the refusal remembered for an earlier name is
    // dropped.
    m_refusedPicture.clear();
    backgroundBusy = false;
    update();
}

void MatrixScreen::onClearBackground()
{
    if (backgroundBusy)
        return;
    backgroundBusy = true;
    if (outputInfo.pic_path[0] != '\0') {
        // Both names go, not just the picture: with pic_path left in place the next resize would
        // load the background again.
        std::memset(outputInfo.pic_path, 0, sizeof outputInfo.pic_path);
        std::memset(outputInfo.client_pic_path, 0, sizeof outputInfo.client_pic_path);
        // Asked before the path is emptied, so that a repaint follows only if an image was held.
        const bool hadImage = !bgPicture.held().isNull();
        bgPicture.setPath(QString());
        if (hadImage)
            update();
    }
    backgroundBusy = false;
}

// --- What the shared canvas asks of the output ---

int MatrixScreen::canvasWindowCount() const
{
    return windows.size();
}

CanvasWindow *MatrixScreen::canvasWindowAt(int index) const
{
    // The index must be at least 0 and below canvasWindowCount(); it is not checked here.
    return windows[index].first;
}

void MatrixScreen::sendCheckRows(const std::vector<WindowInfo> &rows)
{
    buildCheckCmd(rows);
}

void MatrixScreen::deleteLiveRow(const WindowInfo &row)
{
    // Takes copies of the key and not this, so the job does not depend on the canvas still
    // existing or still being bound to the same output.
    storeRows([id = row.id, matrix = matrixId, ip = outputIp.toStdString()] {
        SQLiteDB::MatrixWindowTable().Delete_Window(id, matrix, ip);
    }, "window of an unknown source");
}

int MatrixScreen::storedStream(int flag) const
{
    // Applies the rule openWindow uses for a lone window, so a flag of 2 counts as 1 here too.
    return normalisedStream(flag);
}

int MatrixScreen::windowLimit() const
{
    return maxWindows;
}

void MatrixScreen::nodeStatesChanged()
{
    // setNodeState drops an unchanged value, so news about other nodes causes no repaint here.
    setNodeState(CanvasScreen::nodeState(outputIp));
}

bool MatrixScreen::showsNode(const QString &ip) const
{
    return ip == outputIp;
}
