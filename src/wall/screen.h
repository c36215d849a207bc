#pragma once

#include "db/gridsettingdata.h"
#include "db/walltable.h"
#include "db/wallnodetable.h"
#include "db/windowinfo.h"
#include "wall/canvasscreen.h"
#include "wall/commandmirror.h"
#include "wall/wallcanvasmodel.h"
#include "wall/wallcommands.h"
#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QMutex>
#include <QPair>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <vector>

class QLabel;
class QPaintEvent;
class ScreenBGImgClientManager;
struct DevNetState;
class UnitWindow;

// The canvas of one video wall: its wall record and nodes, the screen cells and split
// grid (WallCanvasModel), the windows with their levels and the decode load per cell.
// Window rectangles, stored rows, capacity rules and node commands are in wall pixels;
// only drawing and the window widgets use canvas pixels. GUI thread only.
class Screen : public CanvasScreen, public WallCanvasModel
{
    Q_OBJECT
public:
    explicit Screen(QWidget *parent = nullptr);
    ~Screen() override;

    // Loads the wall: the record and its copied fields, grid and capacity settings, the
    // node and audio-node lists, the custom grid in wall pixels and the cell loads, the
    // background picture; then wires the canvas's signals and resumes a running plan.
    void setWallInfo(WallData record);

    // The target of a double-click zoom on a window at windowRect (wall pixels): the
    // split bands it touches (uniform split) or the split cell holding it, with state 1,
    // or the whole wall with state 99.
    void zoomTarget(int *state, QRect windowRect, QRect *target) const;
    // A new split mode: mode 1 splits every screen cell into row x col bands; otherwise
    // standard, mode, row, col and the rectangles (in referenceWidth x referenceHeight)
    // are taken as they are. The cells are rebuilt and the windows laid out again.
    void applyGridSetting(int standard, int mode, int row, int col, int referenceWidth, int referenceHeight,
                          QVector<QRect> &rects);
    // Loads the picture the wall's client_pic_path names below the user folder as the
    // background and repaints; a name leading out of that folder loads nothing. False
    // when nothing was loaded (refused, or no such picture): the canvas then has no
    // background.
    bool loadBackgroundPicture(const QString &clientPicPath);
    QSize canvasSize() const override { return QSize(canvasWidth, canvasHeight); }

    // Id of the last selected window in list order; -1 when none is.
    int selectedWindowId() const;
    // Copies the first known source whose id text is sourceId; false when none is.
    bool findSource(QString sourceId, SourceInfo *out) const override;
    virtual void getAudioInfo(AudioStateInfo *out);

    using WallCanvasModel::moveWindowLoad;
    // The window's load moved from its wall rectangle to newWallRect.
    bool moveWindowLoad(QRect newWallRect, UnitWindow *window);
    // Windows other than the two ids whose wall rectangle overlaps the cell area of
    // wallRect, on the given stream (15: any), in list order.
    void collectWindowsNear(QRect wallRect, int exceptId1, int exceptId2, QVector<UnitWindow *> *out,
                            int stream) const;
    // The bookkeeping of the model for a window of the canvas; see WallCanvasModel.
    using WallCanvasModel::changeSourceCapacity;
    using WallCanvasModel::moveCapacity;
    using WallCanvasModel::releaseCapacityPlain;
    void moveCapacity(QRect rect, UnitWindow *window);
    void changeSourceCapacity(const SourceInfo &source, UnitWindow *window);
    void releaseCapacityPlain(UnitWindow *window);
    // Orders windows by ascending level (the last one is on top).
    void sortWindowsByLevel();
    // Level and rectangle of the window's dp_wall_window row.
    void saveWindowLevel(int windowId, int level);
    void saveWindowRect(int windowId, QRect wallRect);

    // --- Windows: opening, replacing, restoring, levels and audio marks ---
    // Opens a window for source at rect (wall pixels) with every rule of the canvas, or
    // refuses with a message; writes the chosen stream into source. firstFrame, when not
    // null, is the dragged preview tile's picture, shown until the stream delivers. Before
    // the first layout only the commands, the row and the audio are made; the layout then
    // makes the widget. A sliced scene rebuild is completed first.
    void openWindow(SourceInfo &source, QRect rect, const char *firstFrame, int firstFrameSize);
    // Puts source into window; true when the window now shows it. level: the window's
    // current level; flag is not used.
    bool replaceWindowSource(SourceInfo &source, UnitWindow *window, int level, int flag);
    // First call: the stored windows and the audio state are read by the database thread
    // in the wall's order, and the canvas is laid out from them once they are in; later
    // calls only move the window widgets to the canvas scale.
    void restoreWindows();
    // One window from a stored row; source is the record it shows (stream flag set).
    // send: "openwindow" (wintype 1) to the wall's nodes.
    void createWindowFromRow(QString name, WindowInfo row, SourceInfo *source, bool send) override;
    // Takes audioState from a row read by the database thread (found: the wall has one);
    // resend brings the audio nodes into line with it.
    void takeWallAudio(const AudioStateInfo &row, bool found, bool resend);
    // Selects the windows with that id (without raising), deselects the others.
    void selectWindowById(int id);
    // Audio mark on the window audioState names; send: "openaudio" for record.
    void refreshAudioMarks(AudioStateInfo *record, bool send) override;
    // Stores a newly opened window's row; a zero size shows a message and stores nothing.
    void saveWindowRow(int id, QRect rect, const SourceInfo &source, int level);
    // Raises (or lowers) the window with that id to the top (bottom) level, rotating the
    // set of levels, and re-sorts the list.
    void moveWindowLevel(int id, bool raise);
    using WallCanvasModel::checkReplaceCapacity;
    // Capacity for putting source into window without moving any stream: false with the
    // loads unchanged when a cell the window covers cannot take the difference.
    bool checkReplaceCapacity(const SourceInfo &source, UnitWindow *window);

public slots:
    // The page commands addressed to this canvas (through its own WallWidget signals).
    void onSetGrid(int wallType, int wallID, GridSettingData gridSettingData, QVector<QRect> &vecRect,
                   QVector<MarkInfo> &vecMark);
    void onSetBackground(int wallType, int wallID, QString ip, QString picPath, QString clientPicPath);
    void onClearBackground(int wallType, int wallID, QString ip);
    void onCallScene(int wallType, int wallID, int sceneID);
    void onApplyScene(int wallType, int wallID, int sceneID);
    void onSaveScene(int wallType, int wallID, int sceneID);
    void onDeleteScene(int wallType, int wallID, int sceneID);
    void onApplyPlan(int wallType, int wallID, int planID);
    void onClearScreen(QWidget *page);
    void onCleanAllScreen(QWidget *page);
    void onHideAllScreen(QWidget *page);
    void onOpenllScreen(QWidget *page);
    void onToTop(QWidget *page, int raise);
    void onOpenAudio(int wallType, int wallID);
    void onAudioChange(int wallType, int wallID, int audioEvent, int val);
    void onAudioModeChange(int wallType, int wallID, int val);
    void onStopPollScene(int wallType, int wallID);
    void onCallPreLayout(int wallType, int wallID);
    // A running plan calls its scene sceneId on (wallType, wallId).
    void onRunPollScene(int wallType, int wallId, int sceneId);
    // The polling source pollingId shows its member memberId now.
    void onPollSource(QString pollingId, QString memberId);
    // Changes other operator PCs made, relayed by the management link.
    void onOpenWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onCloseWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onChangeWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onClearWindowsProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onSwitchVideoProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onSyncUpdateWinLevelProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onAdjustAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onOpenAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onCloseAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void onCallSceneProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    // Reports the audio record to the page again (signalGetAudioData).
    void onWallAudioChange();

    // Connected to every window the canvas creates.
    void onWinRectChange(int resized);
    void onWinDoubleClicked();
    void onCloseOneWin();
    void onSelectWindow();
    void onWinLayerChanged(bool raise);
    void onWinSwitchSrc(QString name);
    // The window's menu request: nothing to do on a wall.
    void onWinNotityMenuShow(int x, int y, bool isShow);

private:
    // A new window widget at wallRect, connected to the canvas, with the wall's geometry.
    UnitWindow *placeWindow(int id, const QString &name, QRect wallRect, bool previewOn);
    void connectWindow(UnitWindow *window);
    // The source columns of a window row.
    void fillSourceColumns(WindowInfo *row, const SourceInfo &source) const;
    void refuse(const char *message);
    // --- Peer changes (screenpeers.cpp), applied in the page's order ---
    using PeerApply = void (Screen::*)(QJsonObject &obj, int wall_type, int wall_id);
    // apply runs in the page's order when the change is for this wall.
    void peerChange(PeerApply apply, const QJsonObject &obj, int wall_type, int wall_id);
    void applyOpenWindowProcess(QJsonObject &obj, int wall_type, int wall_id);
    void applyCloseWindowProcess(QJsonObject &obj, int wall_type, int wall_id);
    void applyChangeWindowProcess(QJsonObject &obj, int wall_type, int wall_id);
    void applyClearWindowsProcess(QJsonObject &obj, int wall_type, int wall_id);
    void applySwitchVideoProcess(QJsonObject &obj, int wall_type, int wall_id);
    void applySyncUpdateWinLevelProcess(QJsonObject &obj, int wall_type, int wall_id);
    void applyAdjustAudioProcess(QJsonObject &obj, int wall_type, int wall_id);
    void applyOpenAudioProcess(QJsonObject &obj, int wall_type, int wall_id);
    void applyCloseAudioProcess(QJsonObject &obj, int wall_type, int wall_id);
    // A peer's command is for this wall and holds every key named.
    bool acceptsPeerCommand(const QJsonObject &obj, int wall_type, int wall_id,
                            std::initializer_list<const char *> keys) const;
    // The window shows source from now on: its record and its preview (a polling source
    // its members and the member on show).
    void showPeerSource(UnitWindow *window, const SourceInfo &source);
    // --- Scenes and hide/show (screenscenes.cpp) ---
    // The operator's paced scene call; true when accepted. A plan's step is paced by
    // CanvasOrder::planStep and waits for a call under way instead.
    bool callSceneGuarded(int sceneId);
    // The call itself, once accepted: busy until its rows have rebuilt the windows.
    void callScene(int sceneId);
    // The notice of a call refused for its pace.
    static void refuseSceneCall();
    // The audio record taken from its row read already (found: there is one), its marks
    // and its report to the page.
    void reloadAudioFrom(const AudioStateInfo &row, bool found);
    RowsReader liveRowsReader() const override;
    // Hide, or show again what was hidden (the page's hide command, in its turn).
    void hideOrShow();
    // The live rows called back from the hidden copy re-created, with "check" first.
    void restoreHiddenWindows(const LiveRows &rows);
    // A push of the stored scenes is waiting for them to be read.
    bool pushReading = false;
    // --- Audio (screenaudio.cpp) ---
    void reportAudio(int status);

public:
    // --- End of the window operations ---

    // --- Senders: one socket per command, bound to the selected card when vlan_mode
    // asks for it; one datagram to UDP 6004 per listed address, in list order. ---
    // Every decoder node of the wall (through sendToNodes).
    void sendToWall(QJsonObject &command);
    void sendToNodes(const QJsonObject &command);
    // Every audio node of the wall.
    void sendToAudioNodes(QJsonObject &command);
    // The management nodes: the mirror sender with this wall's id, wall type 1 and no
    // output address; the default sender adds "wallid" and "walltype" to command.
    void sendToMirror(QJsonObject &command);
    // Each copy to its target, in order.
    void sendCopies(const WallCommands::Copies &copies);

    // Replaces SyncTcpJsonDataProcManager::sendJsonData for every canvas and matrix
    // output (tests read the mirrored copies through it); an empty function restores it.
    // Forwards to CommandMirror::setSender.
    using MirrorSender = CommandMirror::Sender;
    static void setMirrorSender(MirrorSender sender);

    // --- Wall commands ---
    // Moves the window to its main (0) or sub (1) stream: its record, "switchvideo" to
    // the wall and the management nodes, and its row's stream type. Nothing when it is
    // already there. True unless window is null.
    bool switchWindowStream(UnitWindow *window, int stream);
    // "clearwindows", then every window, its rows and (with capacityCheck) the loads go.
    // The audio state stays.
    void clearWindows();
    void sendCallScene(int sceneId);
    void sendDeleteScene(int sceneId);
    void sendClearScenes();
    void sendAdjustAudio(int volume, QString url, int windowId, int type);
    void sendCloseAudio(QString url, int windowId);
    // Closes the audio of the wall's playing window and resets, stores and reports the
    // audio state; volume, mute and delay stay.
    void closeWallAudio();
    void sendCheck(const std::vector<WindowInfo> &rows);
    // Window editing: "changewindow" and "closewindow" (wall, then mirrored), "top" /
    // "bottom" (wall only).
    void sendChangeWindow(int windowId, QRect wallRect);
    void sendCloseWindow(int windowId);
    void sendTopBottom(int windowId, int raise);
    // "savescene" with the stored name of this wall's scene sceneId.
    void sendSaveScene(int sceneId);
    // Pushing a scene: its "syncscene" (the name also goes to the debug log), its
    // stored windows and its audio row, with the wall's protocol and the stream server.
    void sendSyncScene(int sceneId, const QString &name);
    void sendSyncSceneVideo(const SceneWindowInfo &row);
    void sendSyncSceneAudio(const AudioStateInfo &row);
    // The mirrored "clearscenes" and "syncscenefinish" around a push of all scenes.
    void sendMirrorClearScenes();
    void sendSyncSceneFinish();
    // The split-grid labels: "clearosdlabel", and "setosdlabel" unless marks is empty,
    // scaled from the grid's reference size to the wall's.
    void sendClearOsdLabel();
    void sendSetOsdLabel(const QVector<MarkInfo> &marks, int referenceWidth, int referenceHeight);

    // --- Decode capacity: the model's rules on the current windows, their stream moves
    // applied here. 0 fits (loads booked, windows may have moved to their sub stream),
    // 1 refused with nothing changed. ---
    // A new window; may set source's stream flag to 1. id is not used.
    int fitCapacity(SourceInfo &source, int id, QRect rect);
    // Another source in the window; may set source's stream flag to 1, also when refused.
    int fitCapacityForSource(SourceInfo &source, UnitWindow *window);
    // The window moved or resized to newRect; with mayReturnToMain 1 a sub-stream window
    // tries its main stream first.
    int fitCapacityForMove(QRect newRect, UnitWindow *window, int mayReturnToMain);
    // The window is closing: its load leaves its cells, and a sub-stream window with no
    // other window in its cell area returns to its main stream where its cells can take
    // it. Always 0.
    int releaseCapacity(UnitWindow *window);
    // The plain check of a new window, without stream changes: true and booked when it fits.
    bool reserveCapacity(SourceInfo *source, int id, QRect rect);
    // The minimum-piece rule (mode 0 open, 1 move, 2 resize, 3 replace): writes the fitted
    // rectangle to result and returns 0, or shows its message and returns 1 (no source
    // resolution), 2 (source too small for the window) or 3 (replacement leaves a thin piece).
    int fitCellPieces(const QRect *rect, QRect *result, SourceInfo *source, int mode);

    QPixmap nodeOnlineIcon;
    QPixmap nodeOfflineIcon;
    // Held while a background-upload result is handled.
    QMutex bgMutex;
    bool multicastMode = false;
    int maxWindows = 512;
    bool capacityCheck = false;
    bool overlapAllowed = false;
    bool freePlacement = false;
    bool streamBalancing = true;
    bool busy = false;
    // The laid-out state under the name the wall code reads.
    int &restored = laidOut;
    QString labelColor;
    int labelFontSize = 0;
    int labelBold = 0;
    bool showFrame = true;
    int nodeType = 0;
    int streamProtocol = 0;
    int aspectGcd = 0;
    WallData wallData;
    // Every known source (DevsMantain's list), read in place.
    std::vector<SourceInfo> *encoderSources;
    std::vector<WallAudioNode> audioNodes;
    // Windows in level order; the last pair is the topmost window.
    QVector<QPair<UnitWindow *, int>> windows;
    int pieceRule = 0;
    QObject *imageWorker = nullptr;
    ScreenBGImgClientManager *bgImageClient;
    QVector<QString> bgHosts;
    QString bgImagePath;
    bool windowsHidden = false;
    qint64 lastSceneCallMs = 0;

    // --- Drops and drawing ---
    // Copies the source record of the first selected window (list order) into out;
    // out stays as it is when no window is selected.
    void windowSourceInfo(SourceInfo *out);
    // A preview-strip tile dropped: rect is the drag picture's rectangle in global
    // coordinates, fillStream and size its picture block, shown by the new window until
    // its stream plays. The source is UIData's current source.
    void onDragSignalDrop(QRect rect, char *fillStream, int size);

signals:
    // The last node this canvas waited for reported its background upload.
    void signalBackImageSetOK();

public slots:
    // An upload result of ScreenBGImgClientManager: host no longer waited for.
    void onSetBGImageResult(QString host, int error);
    // The page stack's end of a strip drag: dropped here unless a plan polls this wall
    // or the drag is meant for another wall.
    void onDragSignalEnd(int wallType, int wallID, QRect rect, char *fillStream, int size);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Over the background: split lines, screen-cell borders (with show_wall_node_grid),
    // and the bound cells' labels and node icons.
    void paintOverBackground(QPainter &painter, const QRect &canvas) override;
    // A source-tree item dropped: a new window on the split cell under the cursor, or
    // the source put into the window there.
    void dropSourceAt(SourceInfo source, QPoint canvasPoint) override;
    // A left-button band drawn on a free part of the canvas opens a window of the
    // current source.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Connects the canvas's own command signals, the plan and source events, the node
    // states and the peer changes to its slots (once).
    void connectCanvasSignals();
    // Starts the first running plan stored for the wall.
    void resumeStoredPlan();
    // Rebuilds the cells and moves every window to its canvas rectangle.
    void relayout();
    // The window whose inner part (its border pixels excluded) holds the canvas point:
    // scanning from the topmost window down, or from the lowest up.
    UnitWindow *windowAt(QPoint canvasPoint, bool topmostFirst) const;
    // A drop on a window: nothing when it shows that source on the stream source_mode
    // names; otherwise the source goes into the window.
    void dropOnWindow(SourceInfo source, UnitWindow *window);

private:
    // The text once, then one datagram per address to UDP 6004 from one socket.
    static void sendDatagrams(const QJsonObject &command, const QStringList &ips);
    // The windows as the capacity rules see them, in level order.
    QVector<CapacityWindow> capacityWindows() const;
    static CapacityWindow capacityWindow(const UnitWindow *window);
    // Applies a capacity decision's stream moves; window (when given) takes its new stream.
    void applyCapacity(const CapacityDecision &decision, UnitWindow *window);

    // --- What the shared canvas asks of the wall ---
    int canvasWindowCount() const override;
    CanvasWindow *canvasWindowAt(int index) const override;
    void layOutFrom(const LiveRows &rows) override;
    void reloadAudioFromRow(const AudioStateInfo &row, bool found) override;
    void sendCheckRows(const std::vector<WindowInfo> &rows) override;
    void deleteLiveRow(const WindowInfo &row) override;
    void storeAudio(AudioColumn column) override;
    void sendCloseAudioCommand(const QString &url, int windowId) override;
    void sendVolumeCommand(int volume) override;
    void audioSwitchRefused() override;
    void audioFollowed() override;
    void audioSwitchedOff() override;
    bool showsNode(const QString &ip) const override;
    int windowLimit() const override;
    // --- What the scene rebuild asks of the wall (screenscenes.cpp) ---
    int canvasWindowLevel(int index) const override;
    void setCanvasWindowLevel(int index, int level) override;
    void takeCanvasWindowAt(int index) override;
    void sortCanvasWindowsByLevel() override;
    void moveRebuiltWindow(CanvasWindow *window, QRect rect) override;
    void takeRebuiltSource(CanvasWindow *window, const SourceInfo &source) override;
    // The window's "openwindow" with the member, to the decoders and mirrored.
    void rebuiltWindowShowsMember(CanvasWindow *window, const SourceInfo &member, int level) override;
    bool dropsRowsOfUnknownSources() const override;
    // The windows from that level up are raised again in level order.
    void restackFromLevel(int lowest) override;
    // With the capacity check on: the cell loads cleared and every window's added again.
    void recountWindowLoads() override;
};
