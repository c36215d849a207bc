#pragma once

#include "db/sourceinfo.h"
#include "db/windowinfo.h"
#include "wall/canvasorder.h"
#include "wall/wallwidget.h"
#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CanvasWindow;
class QColor;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QPainter;
struct DevNetState;

// What the wall canvas (Screen) and a matrix output's canvas (MatrixScreen) share: the
// window widgets' lifecycle (the first layout from the stored rows, the discard of a
// window, the "laid out" state), the audio switch, mute and volume, the reading of
// drops, the band drawn with the mouse, the on-line state of the canvas's nodes by
// address, and the drawing of the background and the frame. The canvases keep their tables, command forms, cells, capacity rules and
// window class; they answer the hooks below. GUI thread only.
class CanvasScreen : public WallWidget
{
    Q_OBJECT
public:
    explicit CanvasScreen(QWidget *parent = nullptr);
    ~CanvasScreen() override;

    // 1 once the stored windows have been laid out (the canvas's first layout).
    int laidOut = 0;
    // 0: the canvas's audio follows the last opened window.
    int audioMode = 0;
    AudioStateInfo audioState;
    // On-line state (1 on line) of the canvas's nodes by address, as last reported.
    QHash<QString, int> nodeStates;
    // The band drawn with the mouse (canvas pixels) and its label.
    QLabel *selectionBand;
    QRect bandRect{-1, -1, 0, 0};
    QPoint pressPoint;
    bool drawing = false;
    bool bandMoved = false;

    // 1 when the node at ip was last reported on line; an address not reported is off line.
    int nodeState(const QString &ip) const;
    // The stored background: a shared decode at the canvas's size.
    PictureLook bgPicture;
    // The background at the canvas's size; null without one or before the canvas has a
    // size.
    const QPixmap &backgroundPicture() { return bgPicture.at(canvasSize()); }
    // The part of the widget the canvas draws on, from its top left corner.
    virtual QSize canvasSize() const = 0;
    // The load a window costs its decoder: a function of the record the window keeps
    // (a polling source stays itself), at its stream flag. Booking, replacing, releasing
    // and recounting all use it, so what is booked is what is released.
    static qint64 windowLoadOf(const SourceInfo &kept);
    // Smallest non-negative id no window has.
    int nextWindowId() const;
    // Copies the first known source whose id text is sourceId; false when none is.
    virtual bool findSource(QString sourceId, SourceInfo *out) const = 0;
    // The widget of a stored row, without any limit, row or audio change; source is the
    // record it shows (stream flag set); send: its "openwindow" goes to the nodes.
    virtual void createWindowFromRow(QString name, WindowInfo row, SourceInfo *source, bool send) = 0;
    // Audio mark on the window record names; send: "openaudio" for record.
    virtual void refreshAudioMarks(AudioStateInfo *record, bool send) = 0;

    // The canvas was cleared (or is going) under a sliced scene rebuild: the rows not yet
    // made are dropped and the rebuild's finish runs now. Nothing when none is sliced.
    void dropRebuildSlices();
    // The rows of the canvas's own sliced scene rebuild not yet made are made now and its
    // finish runs. Nothing when none is sliced.
    void completeRebuild();

    // The order in which the page applies what changes its windows (see CanvasOrder): the
    // wall's own, or the matrix page's, shared by its outputs.
    CanvasOrder *order() const { return m_order; }
    void shareOrder(CanvasOrder *order);
    // The one step every operator edit on the canvas passes before it is checked (open,
    // drops, band, replace, move, resize, zoom, stacking, close, a window's audio mark):
    // what can be finished now is (a sliced rebuild, the page's rebuild of its other
    // outputs, another PC's call waiting only for its pace, and the changes queued behind
    // them), so the edit is checked against the windows the page will show. True when
    // nothing waits any more; otherwise the edit is refused with the reason (a scene's rows
    // are still on their way from the database thread) and false is returned.
    bool readyForEdit();
    // change (another PC's change) runs now when the page waits for nothing, else once
    // everything queued before it is done, unless the canvas is gone.
    void inOrder(std::function<void()> change);
    // A command of the page (clear, hide, open-all, the audio controls): what can be
    // finished now is, as for an edit; the command then runs in its turn, after a scene
    // whose rows are still on their way.
    void pageCommand(std::function<void()> command);
    // What the page holding the canvas finishes at readyForEdit; empty: nothing more.
    void setSceneCallFinisher(std::function<void()> finish);

    // A canvas's live window rows and its audio row, as a scene rebuild takes them.
    struct LiveRows
    {
        std::vector<WindowInfo> windows;
        // Zeroed: the reader fills the stored columns only (source_type is the view's).
        AudioStateInfo audio{};
        bool audioFound = false;
        // The window rows were read: false is no answer, never "no windows".
        bool windowsRead = true;
    };
    // Reads this canvas's live rows on any thread (the database worker's): it holds the
    // canvas's ids, never the canvas.
    using RowsReader = std::function<void(LiveRows &)>;
    virtual RowsReader liveRowsReader() const = 0;
    // The window widgets made equal to rows, the live rows read after a scene call, and
    // the audio row taken as reloadAudio would take it; then runs after (also when the
    // canvas had no layout yet). Each window of a row is moved, takes the row's source and
    // level; a window of no row goes; a row of no window makes one. Nothing is sent but
    // what rebuiltWindowShowsMember sends. A row whose source is not known keeps its
    // window's source, or, where dropsRowsOfUnknownSources, loses its window and its row.
    // Many new windows are made in slices between turns of the event loop.
    void reloadFrom(LiveRows rows, std::function<void()> then = {});
    // The windows alone made equal to rows, as reloadFrom does; then runs after.
    void reloadWindowsFrom(std::vector<WindowInfo> rows, std::function<void()> then);
    // A scene rebuild whose rows the database worker reads right after store (a scene
    // call's write; may be empty), in the order of every write queued before: a step of the
    // page's order (a call of another operator PC waits for its pace and gives way to a
    // later one). begin runs when the step starts, then once the windows are rebuilt.
    // reason names, for an operator whose edit is refused meanwhile, what the page waits
    // for; label names the write in the log.
    void reloadOnWorker(std::function<void()> store, const QString &label, const char *reason,
                        std::function<void()> begin, std::function<void()> then, bool peerCall = false);
    // The same step with its own use of the rows read (apply calls done once it is
    // finished): a restore of hidden windows, which tells the nodes of them as well.
    using ApplyRows = std::function<void(LiveRows &rows, CanvasOrder::Done done)>;
    void rowsInOrder(std::function<void()> store, const QString &label, const char *reason, bool peerCall,
                     ApplyRows apply);

    // Why an edit is refused while a scene's rows are on their way.
    static const char *const kWaitingForScene;
    // Why an edit is refused while the canvas's stored windows are on their way.
    static const char *const kWaitingForWindows;

    // The canvas is going (its page turned away): a first layout still on its way makes
    // nothing and sends nothing.
    void leavePage() { m_leaving = true; }
    // The first layout's rows are on their way from the database thread.
    bool layoutWaits() const { return m_layoutAsked; }

public slots:
    // Stores the reported on-line state of the canvas's nodes; nodeStatesChanged when one
    // changed.
    void onUpdateDevState(QVector<DevNetState> &devsList);
    // A window's audio button: pressing it on clears the mark of every other window; the
    // switch turns the audio on.
    void onAudioBtnClicked(bool on);

protected:
    // The background at the canvas's size (a clear fill without one), what the canvas
    // draws over it (paintOverBackground), then a frame of 2 pixels in frameColor.
    void paintEvent(QPaintEvent *event) override;
    // Drawn over the background and under the frame; canvas: the canvas's rectangle.
    virtual void paintOverBackground(QPainter &painter, const QRect &canvas) = 0;
    // Green unless told otherwise.
    virtual QColor frameColor() const;

    // Tells the operator why a gesture on the canvas was refused (texts translated): a
    // notice that holds nothing, so the page goes on taking the operator's gestures.
    static void tellRefusal(const QString &title, const QString &text);

    // --- The window list as the shared code sees it, in level order ---
    virtual int canvasWindowCount() const = 0;
    virtual CanvasWindow *canvasWindowAt(int index) const = 0;
    // The topmost window whose inner part (its border pixels excluded) holds the canvas point.
    CanvasWindow *topWindowAt(QPoint canvasPoint) const;
    // The window's signals leave the canvas, it is hidden and the widget is deleted later.
    void discardWindow(CanvasWindow *window);

    // --- First layout: the live rows become windows (a row of an unknown source is
    // deleted), after the nodes heard "check" for every row ---
    // The rows are read by the database thread, after every write queued before, and the
    // canvas is laid out from them (layOutFrom) in the page's order. Until they are in, the
    // canvas stays not laid out, sends nothing to its nodes and refuses edits with the
    // reason; what the page does meanwhile waits behind it. A second call meanwhile does
    // nothing. Rows that could not be read are asked for again a little later: a failed
    // read is never taken for a canvas without windows.
    void layOutWhenRead();
    // The canvas laid out from the rows read (windows, audio, loads), laidOut set.
    virtual void layOutFrom(const LiveRows &rows) = 0;
    // The windows of the first layout made from the rows.
    void layOutRows(const std::vector<WindowInfo> &rows);
    // The pause before rows that could not be read are asked for again.
    static constexpr int kLayoutRetryMs = 1000;
    // The audio row a rebuild read (found: the row exists) taken as reloadAudio takes it.
    virtual void reloadAudioFromRow(const AudioStateInfo &row, bool found) = 0;
    virtual void sendCheckRows(const std::vector<WindowInfo> &rows) = 0;
    virtual void deleteLiveRow(const WindowInfo &row) = 0;
    // The stream flag a stored row's window plays on.
    virtual int storedStream(int flag) const;

    // Queues write (of the page's rows) to the database thread, after every write queued
    // before it and in one transaction with the rest of this gesture; what names it in the
    // log. The GUI thread goes on: the windows in memory are what later edits are checked
    // against.
    void storeRows(std::function<void()> write, const char *what) const;

    // --- Scene rebuilds ---
    // New windows of a scene rebuild made in one turn of the event loop.
    static constexpr int kRebuildSliceWindows = 16;
    // Runs create for every row whose id no window has yet (a peer may open one between
    // two slices) while the canvas holds fewer windows than its limit, then finish; the
    // rows beyond the limit stay stored, with one log line. More than kRebuildSliceWindows
    // rows are made that many per turn of the event loop, from the canvas's own queue,
    // each as its row stands when its turn comes (a peer may have closed or moved it
    // meanwhile), and finish follows the last slice; fewer, or a rebuild while one is
    // still sliced, are made at once.
    // The rows were read by the database thread in the page's order, and what changes the
    // windows meanwhile waits behind the rebuild in that order: a slice takes its row as read.
    void createInSlices(const std::vector<WindowInfo> &rows, std::function<void(const WindowInfo &)> create,
                        std::function<void()> finish);
    // A window of the canvas has that id.
    bool hasWindowId(int id) const;
    // What the rebuild asks of the canvas. The window at index in level order: its level,
    // a new level (the list is sorted at the end), its removal from the list only.
    virtual int canvasWindowLevel(int index) const = 0;
    virtual void setCanvasWindowLevel(int index, int level) = 0;
    virtual void takeCanvasWindowAt(int index) = 0;
    virtual void sortCanvasWindowsByLevel() = 0;
    // The window's rectangle (wall or output pixels) becomes rect: its widget follows.
    virtual void moveRebuiltWindow(CanvasWindow *window, QRect rect) = 0;
    // The window keeps source as its record from now on (labels and attribute text).
    virtual void takeRebuiltSource(CanvasWindow *window, const SourceInfo &source) = 0;
    // The window now shows member of its polling source; level: its level before the
    // rebuild. Nothing by default.
    virtual void rebuiltWindowShowsMember(CanvasWindow *window, const SourceInfo &member, int level);
    // A row of an unknown source loses its window and its row; otherwise the window keeps
    // its source and a new row of that kind stays stored without a window.
    virtual bool dropsRowsOfUnknownSources() const = 0;
    // The levels changed from lowest up: the canvas may restack. Nothing by default.
    virtual void restackFromLevel(int lowest);
    // The decode loads counted again from the windows there are.
    virtual void recountWindowLoads() = 0;
    // Held while the canvas makes its windows from its rows (the first layout, a restore,
    // each piece of a scene rebuild). The canvases live on the GUI thread, so nothing
    // runs beside it; but a hook reached meanwhile (a signal emitted while the audio is
    // read back) that makes windows from the rows again would make them twice: that
    // second entry is refused, with a log line naming what, and entered() is false.
    class RebuildScope
    {
    public:
        RebuildScope(CanvasScreen *canvas, const char *what);
        ~RebuildScope();
        RebuildScope(const RebuildScope &) = delete;
        RebuildScope &operator=(const RebuildScope &) = delete;
        bool entered() const { return m_entered; }
        // Left before the end of the block (entered() is false from now on).
        void leave();

    private:
        CanvasScreen *m_canvas;
        bool m_entered;
    };

    // --- Audio ---
    // event 0: value > 0 switches the audio on from the first selected window, else off;
    // 1: the volume; 2: value > 0 mutes, else unmutes. Other events do nothing.
    // A page command: it runs once what the page waits for is done (see CanvasOrder).
    void applyAudioEvent(int event, int value);
    // The audio goes to the window (-1: none) that now plays shown: state, marks,
    // "openaudio", its row.
    void followAudio(int windowId, const SourceInfo &shown);
    // The record no longer names a source: no window, closed, source fields cleared.
    void clearAudioSource();
    enum AudioColumn { AudioStatusColumn, AudioVolumeColumn, AudioMuteColumn };
    virtual void storeAudio(AudioColumn column) = 0;
    virtual void sendCloseAudioCommand(const QString &url, int windowId) = 0;
    virtual void sendVolumeCommand(int volume) = 0;
    // The switch was pressed on with no window selected.
    virtual void audioSwitchRefused() = 0;
    // The audio followed a window or a source.
    virtual void audioFollowed();
    // The switch turned the audio off (also when it was off already).
    virtual void audioSwitchedOff();

    // --- Window changes other operator PCs made ---
    // Until the first layout a peer's window change does nothing: the link stores its
    // row, and the first layout brings the window from it (once).
    bool peerWindowsOpen() const;
    // A peer's window for a new id is taken only below the canvas's own window limit;
    // beyond it the window is ignored, with one log line at most every ten seconds.
    bool admitsPeerWindow();
    // Most windows the canvas holds by its own rule.
    virtual int windowLimit() const = 0;

    // --- Audio changes other operator PCs made: this PC's view and the stored volume
    // only; nothing is sent ---
    // "adjustaudio": the volume ("vol") of the wall or matrix ("wallid"), stored.
    void takePeerVolume(const QJsonObject &obj);
    // "openaudio": the audio plays "url" from window "id" (-1 without one), marked.
    void takePeerAudio(const QJsonObject &obj);
    // "closeaudio": no window carries the audio; it is off.
    void takePeerAudioClose();

    // --- Nodes ---
    // Every canvas starts from the last known state of its nodes: the poller's list,
    // overlaid with the last state the poller reported for each address (it reports only
    // changes, so a canvas made after a report would not hear it again). An address never
    // reported counts as off line.
    void loadNodeStates();
    // The canvas shows the node at ip.
    virtual bool showsNode(const QString &ip) const = 0;
    virtual void nodeStatesChanged();

    // --- Band drawn with the mouse ---
    // A left press at p starts a band unless it lands on a window.
    void startBand(QPoint p);
    // The band follows the cursor, kept on the canvas of that size.
    void extendBand(QPoint p, int canvasWidth, int canvasHeight);
    // The band is hidden and forgotten.
    void endBand();

    // --- Drops ---
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    // A source-tree item dropped: each known source it carries goes to dropSourceAt at
    // the cursor. Ignored while a plan runs on the canvas.
    void dropEvent(QDropEvent *event) override;
    virtual void dropSourceAt(SourceInfo source, QPoint canvasPoint) = 0;

private:
    void applyAudioEventNow(int event, int value);
    // Finishes what can be finished now: a sliced rebuild, the page's rebuild of its other
    // outputs, another PC's call waiting only for its pace, and what waited behind them.
    void bringInWhatIsReady();
    // When the last "window limit" line about peers was written, and the peer windows
    // ignored since.
    QElapsedTimer m_peerLimitLogged;
    int m_peerWindowsIgnored = 0;
    std::function<void()> m_sceneCallFinisher;
    // A RebuildScope is entered.
    bool m_rebuilding = false;
    ScaledPicture m_backgroundCopy;
    // The first layout's rows are asked for; the canvas is leaving its page.
    bool m_layoutAsked = false;
    bool m_leaving = false;
    // Reads the first layout's rows in the page's order (again after a failed read).
    void askLayoutRows();
    CanvasOrder *m_order;
};
