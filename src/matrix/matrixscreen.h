#pragma once

#include "db/matrixgridtable.h"
#include "db/matrixoutputtable.h"
#include "db/sourceinfo.h"
#include "db/windowinfo.h"
#include "matrix/matrixcommands.h"
#include "wall/canvasscreen.h"
#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

#include <QImage>
#include <QJsonObject>
#include <QLine>
#include <QPair>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class MatrixUnitWindow;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;

// The canvas of one decoder output of a matrix: the whole output scaled to the canvas,
// its split-grid cells and its windows, under the limits of the output's model. Window
// rectangles, stored rows and commands are in output pixels; only drawing and the window
// widgets use canvas pixels. GUI thread only.
class MatrixScreen : public CanvasScreen
{
    Q_OBJECT
public:
    explicit MatrixScreen(QWidget *parent = nullptr);
    ~MatrixScreen() override;

    // Most windows and decoding capacity (pixels per second) of an output of that model.
    static int maxWindowsOfModel(int modelCode);
    static qint64 capacityOfModel(int modelCode);

    // --- Set-up by the matrix page ---
    // Takes the output, its model's limits, and the peer-change and polling signals.
    void setOutputInfo(MatrixOutputInfo output);
    // Colour of the output's label.
    void setColor(QString colour);
    // The split grid: with rows 0, columns 0 and standard 1 nothing changes; otherwise
    // the values are kept, the cells rebuilt and the canvas laid out again.
    void setGridInfo(int standard, int mode, int rows, int columns, int referenceWidth, int referenceHeight,
                     QVector<QRect> customCells);
    // The split grid the output's record names, with its stored cells scaled from the
    // record's reference size (1920 x 1080 when none) to the output's: a uniform grid at
    // once; custom cells are read by the database thread in the page's order, and until
    // they are in the output takes no edit (it says it reads its windows), so no drop
    // opens on a whole-output cell. A grid set meanwhile (the operator's) stays; cells
    // that could not be read are asked for again a little later.
    void loadGrid(const MatrixOutputInfo &output);
    // The node's on-line state shown by the icon (0 off line).
    void setNodeState(int state);

    // --- Windows ---
    // Opens a window of source at rect (output pixels) under the count, overlap and
    // capacity limits, or refuses with a message. Writes the chosen stream into source.
    // picture (may be null) is the dragged tile's picture, shown until the stream plays.
    // A sliced scene rebuild is completed first, so that the limits see every window.
    void openWindow(SourceInfo *source, QRect rect, const char *picture, int pictureSize);
    // The widget of a stored row, without any limit, row or audio change; send: its
    // "openwindow" (level 1) goes to the output and is mirrored.
    void createWindowFromRow(QString sourceName, WindowInfo row, SourceInfo *source, bool send) override;
    // Once per canvas: the stored windows of the output come back (unknown sources' rows
    // are deleted), the output hears them and its audio again; the rows are read by the
    // database thread in the page's order, and the canvas is laid out once they are in.
    void loadWindows();
    bool findSource(QString sourceId, SourceInfo *out) const override;
    // The row's stream type only, stored by the database thread; nothing is sent.
    void storeWindowStreamType(int windowId, int streamType);

    // --- The decode load booked on the output (matrixscreenload.cpp): the only writers
    // of currentLoad, each costing a window windowLoadOf its kept record ---
    // A new window of source (its stream flag chosen): beside exactly one window, that
    // window now counts on its sub stream (its record and row say so; nothing is sent)
    // and the load is the two windows'; with any other count source's load is added.
    // False, with nothing changed, when the total would pass the capacity (a total equal
    // to it fits).
    bool bookWindowLoad(const SourceInfo &source);
    // A window's kept record changes from was to now. False, with nothing changed, when
    // the new total would pass the capacity. The load stays at 0 or above.
    bool replaceWindowLoad(const SourceInfo &was, const SourceInfo &now);
    // The window's load leaves the current load, which stays at 0 or above.
    void releaseWindowLoad(MatrixUnitWindow *window);
    // Every window has gone: the load is 0.
    void releaseAllWindowLoads();

    // --- Sources put on the output (drops, bands, names dropped on windows) ---
    // Puts source into the window under the capacity rule (stream 1 when the output
    // holds more than one window, else 0), or refuses with a message.
    void replaceWindowSource(SourceInfo *source, MatrixUnitWindow *window);
    // A preview-strip tile the page routes here, dropped at globalPos: the panel's current
    // source goes into the window there, or opens on the cell there with the tile's
    // picture. cellRect (the canvas's place on the page) is not used.
    void dropSource(QRect cellRect, const char *picture, int pictureSize, QPoint globalPos);

    // --- Coordinates: the output fills the canvas, each axis scaled on its own. A zero
    // output or canvas size gives an empty rectangle and the point (0, 0). ---
    QRect toCanvasRect(QRect outputRect) const;
    void toOutputPoint(int x, int y, int *outX, int *outY) const;
    // Strictly inside: a point on the first or last pixel column or row is not.
    static bool pointInRect(QPoint p, QRect r);
    // The source part of a window row, as opening and replacing store it.
    static void fillRowSource(WindowInfo *row, const SourceInfo &source, int protocol);
    bool cellInsideOutput(QRect cell) const;

    // --- Grid, layout, current output and selection ---
    void buildCells();
    void layoutWindows();
    // true asks the page (signalClicked) to make this output current; false deselects.
    void setCurrent(bool current);
    void setSelected(bool selected);
    // While current: only the window with that id shows the selection.
    void selectWindowById(int id);

    // --- Audio of the output ---
    // Audio indicators on the window audio record names; send: its "openaudio".
    void refreshAudioMarks(AudioStateInfo *record, bool send) override;
    // Clears, stores and sends the output's audio ("closeaudio"), and reports it.
    void closeAudio();
    // Takes the output's audio row read by the database thread; resend sends it to the
    // output again.
    void takeAudioState(const AudioStateInfo &row, bool resend);

    // --- Bringing the canvas in line with the database (scenes, hide/show, clearing) ---
    // (reloadWindows, the shared scene rebuild: a row of an unknown source loses its
    // window and its row.)
    // Takes the audio row a rebuild read and marks the window that plays it.
    void reloadAudioFromRow(const AudioStateInfo &row, bool found) override;
    RowsReader liveRowsReader() const override;
    // "check" and an "openwindow" for every live row again (rows of unknown sources are
    // deleted), then the audio row is sent again; rows and audio as the database thread
    // read them after the hidden copy came back.
    void restoreWindows(const std::vector<WindowInfo> &rows, const AudioStateInfo &audio);
    // Takes that audio row and sends openaudio or closeaudio.
    void restoreAudio(const AudioStateInfo &row);
    // Forgets the audio state in memory and sends closeaudio; the row stays.
    void resetAudio();
    // Forgets the audio state and stores that; nothing is sent.
    void clearAudioState();
    // Every window and its live row go; nothing is sent.
    void clearWindows();
    // "clearwindows" (mirrored), every window and row go, and in audio mode 0 the audio.
    void cleanScreen();
    // One window of source over the whole output instead of all the others.
    void openFullScreen(SourceInfo source);

    // --- Commands to the output (and mirrored where their form says) ---
    void buildOpenWindowCmd(int windowId, QRect rect, const SourceInfo &source, int level, int winType);
    void buildCheckCmd(const std::vector<WindowInfo> &rows);
    void buildOpenAudioCmd(const AudioStateInfo &audio);
    void buildCloseAudioCmd(const QString &url, int windowId);
    void buildAdjustAudioCmd(int volume, const QString &url, int windowId, int type);
    void sendToOutput(const MatrixCommands::Copies &copies);

    // --- State ---
    MatrixOutputInfo outputInfo;
    int matrixId = -1;
    int nodeId = 0;
    QString outputIp;
    QString nodeName;
    int protocol = 0;
    int modelCode = 0;
    int outputWidth = 1920;
    int outputHeight = 1080;
    int canvasWidth = 0;
    int canvasHeight = 0;
    int maxWindows = 64;
    qint64 capacity = 248832000;
    // Sum of the windows' loads, pixels per second; written only by the booking above.
    const qint64 &currentLoad = m_currentLoad;
    // Windows in ascending level order; the last pair is the top window.
    QVector<QPair<MatrixUnitWindow *, int>> windows;

    int gridStandard = 1;
    int gridMode = 0;
    int gridRows = 0;
    int gridCols = 0;
    int gridRefWidth = 0;
    int gridRefHeight = 0;
    QVector<QRect> customCells;
    int alignStep = 2;
    QVector<QRect> cells;
    QVector<QLine> gridLines;

    bool current = false;
    int nodeState = 0;
    QPixmap nodeIcon;
    QString textColor;
    int fontSize = 0;
    QSize canvasSize() const override { return QSize(canvasWidth, canvasHeight); }
    // The laid-out state under the name the matrix code reads.
    const int &windowsLoaded = laidOut;
    // The band's label under the name the matrix code reads.
    QLabel *const &bandLabel = selectionBand;
    // A background change is being applied; a nested one is refused.
    bool backgroundBusy = false;

signals:
    void signalClicked();
    void signalMatrixAudioChange(int value);

public slots:
    // --- Audio of the output, as the panel's controls drive it ---
    // event 0: value > 0 switches the audio on from the first selected window, else off;
    // 1: the volume; 2: value > 0 mutes, else unmutes. Other events do nothing.
    void onAudioChange(int event, int value);
    // 0: the audio follows the window opened last; stored, nothing is sent.
    void onAudioModeChange(int mode);
    // The panel's current source is heard on the output without a window.
    void onOpenAudio();

    void onTimeout();
    // A window's close button (or a drag released off the canvas) closes it everywhere.
    void onCloseOneWin();
    void onWinRectChange();
    void onWinDoubleClicked();
    void onSelectWindow();
    void onWinSwitchSrc(QString name);
    void onPollSource(QString sourceId, QString subSourceId);
    // A background set or cleared on the background page for this output: only what the
    // canvas shows changes; nothing is sent.
    void onSetBackGround(QString picPath, QString clientPicPath);
    void onClearBackground();
    // Changes other operator PCs made, relayed by the management link.
    void onOpenWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onCloseWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onChangeWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onClearWindowsProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onSwitchVideoProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onAdjustAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onOpenAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onCloseAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);

protected:
    void leaveEvent(QEvent *event) override;
    // Over the background: the node icon, the output's label and the split lines.
    void paintOverBackground(QPainter &painter, const QRect &canvas) override;
    // Green on the current output, black on the others.
    QColor frameColor() const override;
    void resizeEvent(QResizeEvent *event) override;
    // A source-tree item dropped: into the window under the cursor, or a new window on
    // the cell there. Ignored while a plan runs on the matrix.
    void dropSourceAt(SourceInfo source, QPoint canvasPoint) override;
    // A left-button band drawn outside the windows opens the current source on the cell
    // under the press point when it covers at least 64 x 64 output pixels.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // A peer change is for this canvas's output and carries every key named.
    bool acceptsPeerCommand(const QJsonObject &obj, int wall_type, int wall_id, const QString &ip,
                            std::initializer_list<const char *> keys) const;
    // The window shows source already, on the stream source_mode names.
    static bool showsAlready(const MatrixUnitWindow *window, const SourceInfo &source);
    // The first cell strictly holding the output point; null when none does.
    const QRect *cellAt(QPoint outputPoint) const;
    // openWindow on the whole cell under the output point, when it lies inside the output.
    void openOnCell(SourceInfo *source, QPoint outputPoint, const char *picture, int pictureSize);
    // A window widget at outputRect, connected to the canvas, placed and shown.
    MatrixUnitWindow *placeWindow(int id, const QString &name, QRect outputRect);
    void refuse(const char *message);
    // --- Peer changes, applied in the page's order ---
    using PeerApply = void (MatrixScreen::*)(QJsonObject &obj, int wall_type, int wall_id, const QString &ip);
    // apply runs in the page's order when the change is for this output.
    void peerChange(PeerApply apply, const QJsonObject &obj, int wall_type, int wall_id, const QString &ip);
    void applyOpenWindowProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip);
    void applyCloseWindowProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip);
    void applyClearWindowsProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip);
    void applyAdjustAudioProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip);
    void applyOpenAudioProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip);
    void applyCloseAudioProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip);
    // The window goes: its connections to the canvas, its live row and the widget (later).
    void dropWindow(MatrixUnitWindow *window);
    // Every window goes as dropWindow says, the list is emptied and the load is 0.
    void dropAllWindows();
    // The background picture the output record names, below the user folder; a refused
    // name is tried (and logged) once.
    void loadBackground();

    // --- What the shared canvas asks of the output ---
    int canvasWindowCount() const override;
    CanvasWindow *canvasWindowAt(int index) const override;
    void layOutFrom(const LiveRows &rows) override;
    void sendCheckRows(const std::vector<WindowInfo> &rows) override;
    void deleteLiveRow(const WindowInfo &row) override;
    int storedStream(int flag) const override;
    void storeAudio(AudioColumn column) override;
    void sendCloseAudioCommand(const QString &url, int windowId) override;
    void sendVolumeCommand(int volume) override;
    void audioSwitchRefused() override;
    void audioSwitchedOff() override;
    bool showsNode(const QString &ip) const override;
    void nodeStatesChanged() override;
    int windowLimit() const override;
    // --- What the scene rebuild asks of the output (matrixscenes.cpp) ---
    int canvasWindowLevel(int index) const override;
    void setCanvasWindowLevel(int index, int level) override;
    void takeCanvasWindowAt(int index) override;
    void sortCanvasWindowsByLevel() override;
    void moveRebuiltWindow(CanvasWindow *window, QRect rect) override;
    void takeRebuiltSource(CanvasWindow *window, const SourceInfo &source) override;
    bool dropsRowsOfUnknownSources() const override;
    // The load counted again from the windows there are (matrixscreenload.cpp).
    void recountWindowLoads() override;

    // --- The stored split grid (matrixscreenrows.cpp) ---
    struct GridRead
    {
        std::vector<MatrixGridInfo> cells;
        bool read = false;
    };
    // Reads the output's stored cells into read on the database thread; report then.
    void postGridRead(const std::shared_ptr<GridRead> &read, std::function<void()> report) const;
    // The cells read become the grid, unless a grid was set since serial; done once they
    // did (or were passed over). Cells not read are read again first.
    void takeGridRows(const std::shared_ptr<GridRead> &read, const MatrixOutputInfo &output, quint64 serial,
                      CanvasOrder::Done done);
    // Counts the grids set: a stored grid read before the last one is not taken.
    quint64 m_gridSerial = 0;

    QString m_refusedPicture;
    // Held in 64 bits: a sum of many large windows passes 2^31.
    qint64 m_currentLoad = 0;
};
