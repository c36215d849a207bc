#pragma once

#include "base/helpers.h"
#include "db/sourceinfo.h"
#include "widgets/sharedpicture.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QTouchEvent;
class StreamView;
class VideoView;

// What a window on a wall canvas and one on a matrix output share: the live preview
// beneath everything, the 30-pixel title bar with its buttons, the attribute, selection
// and no-signal labels, the translucent fill, the window's source records and the
// registration of its preview. The derived windows add their gestures and signals.
class CanvasWindow : public QFrame
{
    Q_OBJECT
public:
    // id: the window id, never changed; name: the source's name; parent: the canvas.
    CanvasWindow(int id, QString name, QWidget *parent);
    ~CanvasWindow() override;

    // Nothing when the state is unchanged; selecting raises the window first when raise
    // is set, then shows the selection overlay; deselecting hides it.
    void setSelected(bool selected, bool raise);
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
    // A raw picture (the dragged tile's last one) shown as the current picture until the
    // stream delivers.
    void fillPicture(const char *data, int length);
    // The audio button: shown with the playing icon while on, hidden while off.
    void setAudioState(bool on);
    // Rebuilds the attribute label's text.
    void updateWinAttrInfo();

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

    // The preview view laid over the window (its widget is videoView).
    VideoView *previewView = nullptr;
    bool audioOn = false;
    // The canvas.
    QWidget *m_parent;
    const int windowId;
    QString sourceName;
    QString sourceIp;
    int sourceDevId = 0;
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
    bool selected = false;
    bool infoShown = false;

public slots:
    // Shows or hides the attribute label.
    void onWinAttrShow();
    // The view's no-signal report; the view draws its own placeholder, so nothing here.
    void showNoSignal(bool show);
    // Opens the caption dialog of the window's encoder.
    void onEncoderFontSet();
    // Stops the no-signal timer when the picture is of this window's source.
    void fillImage(QString address, QImage image);
    // Loads the offline picture.
    void onTimerOut();
    // The tap timer woke: reports a double tap when two taps were counted in time.
    void onTimer1Out();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Every drag is welcome; what a drop brings is read by droppedSourceName.
    void dragEnterEvent(QDragEnterEvent *event) override;
    // The display text of the last item record a source tree's drop carries; empty when
    // there is none. A broken record ends the reading.
    QString droppedSourceName(const QDropEvent *event) const;
    // Leaves the preview registry, once; the destructor does it too.
    void unregisterPreview();
    // Registers previewSource with the preview registry while the preview is on.
    void registerPreview();
    // Counts a touch begin toward a double tap: the second one within the double-tap
    // time marks the event not accepted and has the tap timer report it 10 ms later.
    void countTap(QTouchEvent *event);
    // Forgets the taps counted so far (a two-finger touch on a wall window).
    void cancelTaps();
    // Emits the derived window's double-click signal.
    virtual void reportDoubleTap() = 0;

    QWidget *m_titleWidget;
    QHBoxLayout *m_titleLayout;
    QLabel *m_titleLabel;
    QPushButton *m_fontButton;
    QPushButton *m_audioButton;
    QPushButton *m_closeButton;
    QLabel *m_attrLabel;
    QLabel *m_selectLabel;
    QLabel *m_noSignalLabel;
    QTimer *m_noSignalTimer;
    SharedPicture m_offlinePicture;

private:
    // The stream the view is registered with, so it is left exactly once.
    bool m_previewRegistered = false;
    int m_nClickedTimes = 0;
    qint64 m_firstTapMs = 0; // TapClock time of the first tap
    QTimer *m_clickTimer;
};

// Registers the window pictures compiled into the wall library (wall.qrc) and the
// widgets' pictures it uses. Calling again does nothing more.
void initWallResources();

// A polling window's preview follows the member the poller stepped to; other windows and
// a member already on show are left alone. The poller sends the member's "openwindow"
// itself, so only the preview changes. A template: the matrix window plays its preview its
// own way (its switchPreview hides the base's).
template <class Window>
void followPolledMember(Window *window, const QString &pollingId, const QString &memberId)
{
    if (window->sourceInfo.type != 92 || fieldText(window->sourceInfo.id) != pollingId ||
        fieldText(window->previewSource.id) == memberId)
        return;
    for (const SourceInfo &member : window->memberSources)
        if (fieldText(member.id) == memberId) {
            window->switchPreview(member);
            return;
        }
}
