#pragma once

#include "db/sourceinfo.h"

#include <QPoint>
#include <QSize>
#include <QTouchEvent>
#include <QWidget>

class KvmControlForm;
class QLabel;
class QTimer;
class UDPClient;
class VideoView;

// The touch gesture times; only tests change them.
struct KvmGestureTiming
{
    int doubleTapMs = 220;  // a second tap within it is a double tap
    int longPressMs = 800;  // a touch held this long is a right click
    int secondTapMs = 10;   // the double tap's press follows the second tap after this
};

// The KVM window's live preview of an encoder's sub stream. Every mouse and touch action
// on it becomes one input datagram to UDP 6001 of the encoder, with the point mapped into
// the encoder's input picture and moved by the source's extension offsets.
class KvmPreviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KvmPreviewWidget(QWidget *parent = nullptr);
    ~KvmPreviewWidget() override;

    void setSourceInfo(SourceInfo source);
    void setStreamType(int streamType) { m_streamType = streamType; }
    void startPreview();
    void stopPreview();
    // One datagram; nothing without a source address or a widget area.
    void sendKvmEvent(int x, int y, int buttons, int wheel);

    void setGestureTiming(const KvmGestureTiming &timing) { m_timing = timing; }
    QSize targetSize() const { return m_target; }
    QPoint offsets() const { return m_offset; }
    VideoView *view() const { return m_view; }
    KvmControlForm *controlForm() const { return m_control; }

signals:
    void signalHide();

public slots:
    void onSetPos();
    void onReturnData(QString ip, QByteArray ba);
    void onTimerOut();
    void onRightTimerOut();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool mapToSource(const QPointF &point, QPoint *out) const;
    int buttons() const { return m_left | (m_right << 1) | (m_middle << 2); }
    void sendAt(const QPoint &p, int buttonByte, int wheel) { sendKvmEvent(p.x(), p.y(), buttonByte, wheel); }
    // The mouse press, release and move share this: map, keep as the last point, send.
    void sendMouse(const QPoint &pos);
    void touchBegin(QTouchEvent *event);
    void oneFingerStart(const QTouchEvent::TouchPoint &point);
    void oneFingerMove(const QTouchEvent::TouchPoint &point);
    void twoFingerStart(const QList<QTouchEvent::TouchPoint> &points);
    void twoFingerMove(const QList<QTouchEvent::TouchPoint> &points);
    void touchEnd(QTouchEvent *event);

    VideoView *m_view = nullptr;
    KvmControlForm *m_control = nullptr;
    QLabel *m_selectLabel = nullptr;
    UDPClient *m_udp = nullptr;
    QTimer *m_doubleTapTimer = nullptr;
    QTimer *m_longPressTimer = nullptr;
    KvmGestureTiming m_timing;

    SourceInfo m_source{};
    QString m_ip;
    int m_streamType = 1;
    bool m_previewing = false;
    QSize m_target{0, 0};
    QPoint m_offset;
    int m_left = 0;
    int m_right = 0;
    int m_middle = 0;
    QPoint m_last;
    QPoint m_firstTap;
    QPoint m_secondFinger;
    int m_taps = 0;
    bool m_touching = false;
    bool m_onTitleBar = false;
};
