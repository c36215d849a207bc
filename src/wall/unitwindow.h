#pragma once

#include "db/sourceinfo.h"

#include <QFrame>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class StreamView;
class VideoView;

// One window on a wall canvas. The canvas owns it as a child and reads and writes the
// records below directly; the window reports the operator's requests by its signals.
class UnitWindow : public QFrame
{
    Q_OBJECT
public:
    // id: the window id, never changed; name: the source's name; parent: the canvas.
    UnitWindow(int id, QString name, QWidget *parent);

    // Nothing when the state is unchanged; selecting raises the window first when raise
    // is set, then shows the selection overlay; deselecting hides it.
    void setSelected(bool selected, bool raise);

    // Takes a new record for the window. The same source (equal id text) only replaces
    // the stored record, e.g. with another stream flag; another source also takes its
    // device id, address and name, retitles the window "<id>-<name>" and, while the
    // preview is on, hides its video view for a source of type 91 and shows it else.
    void setSource(SourceInfo info);

    // --- Preview and records ---
    ~UnitWindow() override;
    // Shows (on) or hides the preview view; while off nothing is registered.
    void setPreviewEnabled(bool on);
    // The record for the labels and the stored copy. The view is hidden, then shown at
    // once (delayShow false) or after 1000 ms, while the preview is on; never for type 91.
    void setSourceInfo(SourceInfo info, bool delayShow);
    // Members of a polling source.
    void setSourceList(std::vector<SourceInfo> list);
    // Plays info's sub stream in the view (registered while the preview is on).
    void startPreview(SourceInfo info);
    // Moves the view to info's stream when it is another source.
    void switchPreview(SourceInfo info);
    // A raw picture shown until the stream delivers.
    void fillPicture(const char *data, int length);
    void setAudioState(bool on);
    // Rebuilds the attribute label's text.
    void updateWinAttrInfo();
    // The preview view laid over the window (its widget is videoView).
    VideoView *previewView = nullptr;
    bool audioOn = false;

    // Where windows register their previews: VideoClientManager unless a test records
    // the calls instead. Empty members restore the registry.
    struct PreviewRegistry
    {
        std::function<void(StreamView *view, QString ip, QString id, int sourceType, QString url, int streamType,
                           bool viaServer)>
            start;
        std::function<void(StreamView *view, QString ip, QString id, int sourceType, int streamType, bool viaServer)>
            stop;
    };
    static void setPreviewRegistry(PreviewRegistry registry);
    // --- End of preview and records ---

    // The canvas.
    QWidget *m_parent;
    const int windowId;
    QString sourceName;
    QString sourceIp;
    int sourceDevId = 0;
    // The title bar's text: window id, "-", source name.
    QString titleText;
    // The window's source as stored, with its stream flag (stream_type: 0 main, 1 sub).
    // A polling source stays the polling source here.
    SourceInfo sourceInfo;
    // Members of a polling source.
    std::vector<SourceInfo> memberSources;
    // The source the preview plays (for a polling source, the member on show) and the
    // preview's stream type: 2 for an encoder channel, 1 otherwise.
    SourceInfo previewSource;
    int previewStreamType = 1;
    bool previewEnabled = true;
    // The window's live view, when it has one.
    QWidget *videoView = nullptr;
    // Wall pixels, written by the canvas.
    QRect wallRect;
    // Kept for the double-click zoom; the canvas fills it with the canvas rectangle when
    // it opens the window.
    QRect rectBeforeZoom;
    int zoomState = 0;
    // The wall's grid of screen cells: rows and columns, cell and wall size (wall pixels).
    int gridRows = 1;
    int gridCols = 1;
    int cellWidth = 0;
    int cellHeight = 0;
    int wallWidth = 0;
    int wallHeight = 0;
    bool selected = false;

signals:
    void windowRectChange(int);
    void signalDoubleClicked();
    void signalClose();
    void signalWindowSelect();
    void signalSwitchSource(QString srcName);
    void signalAudioClicked(bool on);
    void signalLayerChange(bool raise);
    void signalMenuShow(int x, int y, bool isShow);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_selectLabel;
    // The stream the view is registered with, so it is left exactly once.
    bool m_previewRegistered = false;
    void registerPreview();
    void unregisterPreview();
};
