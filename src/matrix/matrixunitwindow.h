#pragma once

#include "wall/canvaswindow.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QTouchEvent;

namespace MatrixWindowDrag {

// The end of a drag on a matrix output: true when the release point, pressOnCanvas moved
// by delta, has left the canvas (left or above 0, right or below its size) in the
// direction of the drag. The pointer decides, not the window.
bool releasedOutside(QPoint pressOnCanvas, QPoint delta, QSize canvas);

} // namespace MatrixWindowDrag

// One window on the canvas of a matrix output. It looks like a wall window, with the
// output's name as a second title, but it cannot be resized or scaled and a drag does
// not move it for good: released with the pointer off the canvas it asks to be closed,
// released on it the window goes back to the place the canvas gave it.
class MatrixUnitWindow : public CanvasWindow
{
    Q_OBJECT
public:
    // id: the window id; name: the source's name; title: the output node's name (or its
    // address); parent: the canvas.
    MatrixUnitWindow(int id, QString name, QString title, QWidget *parent);
    ~MatrixUnitWindow() override;

    // The window's new source record: the same source id only replaces the record;
    // another source also takes its device id, address and name into the window and the
    // title, and shows (hides, for type 91) the view while previews are on.
    void replaceSource(SourceInfo info);
    // The window's new preview: the same source id only replaces the preview record;
    // another stops the old stream, shows the waiting picture and starts the new one.
    // Unlike the base's, the window's device id and address stay.
    void switchPreview(SourceInfo info);

    // Stores the flag and shows or hides the selection overlay, every time.
    void setSelected(bool selected);

    // The title shown after the spacer.
    const QString titleText;
    // The window's rectangle in output pixels (written by the canvas, shown by the
    // attribute text): the base's single rectangle field under its matrix name.
    QRect &outputRect = wallRect;
    // The window's rectangle in canvas pixels as the canvas placed it.
    QRect canvasRect;
    // Written by the canvas (one cell the output's size); not used by the window.
    int gridRows = 1;
    int gridCols = 1;
    int cellWidth = 0;
    int cellHeight = 0;
    int wallWidth = 0;
    int wallHeight = 0;

    // Gesture state, read by tests: 0 at rest, 1 while a drag moves the window.
    int gestureMode() const { return m_gestureMode; }

signals:
    void windowRectChange();
    void signalDoubleClicked();
    void signalClose();
    void signalWindowSelect();
    void signalSwitchSource(QString srcName);
    void signalAudioClicked(bool on);
    void signalLayerChange(bool raise);
    void signalMenuShow(int x, int y, bool isShow);

public slots:
    void onAudioBtnClicked();
    void onLowerAction();
    void onRaiseAction();
    void onMenuActionClicked(int indexItem);
    // Stops the no-signal timer, then loads the offline picture.
    void onTimerOut();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void reportDoubleTap() override;

private:
    // The end of a drag at the release point g (global): close or go back.
    void moveWindow(QPoint g);
    bool processTouchBegin(QTouchEvent *event);
    void processOnePoint(QTouchEvent *event);
    void processTouchEnd(QTouchEvent *event);
    QPoint toCanvas(QPoint windowPoint) const;

    QLabel *m_outputTitleLabel;
    // Press point on the canvas and on the screen, and the window's top-left then.
    QPoint m_toParentPos;
    QPoint m_pressPoint;
    QPoint m_pressTopLeft;
    // The first touch point, in window coordinates.
    QPoint m_pressStartPoint;
    bool m_pressed = false;
    bool m_moved = false;
    int m_gestureMode = 0;
    bool m_touchActive = false;
};
