#pragma once

#include "wall/canvaswindow.h"

#include <QPoint>

#include <climits>

class QTouchEvent;

// One window on a wall canvas. The canvas owns it as a child and reads and writes the
// records directly; the window turns the operator's mouse and touch gestures into
// requests (select, move, resize, two-finger scale, double click, close, switch source
// by a drop) and reports them by its signals. Move, resize and scale are applied to its
// own geometry at once, under the wall's alignment rules (windowgeometry.h).
class UnitWindow : public CanvasWindow
{
    Q_OBJECT
public:
    // id: the window id, never changed; name: the source's name; parent: the canvas.
    UnitWindow(int id, QString name, QWidget *parent);

    // Takes a new record for the window. The same source (equal id text) only replaces
    // the stored record, e.g. with another stream flag; another source also takes its
    // device id, address and name, retitles the window "<id>-<name>" and, while the
    // preview is on, hides its video view for a source of type 91 and shows it else.
    void setSource(SourceInfo info);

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

    // Gesture state, read by tests.
    int edgeBand() const { return m_edgeBand; }
    int edgeCode() const { return m_edgeCode; }
    int gestureMode() const { return m_gestureMode; }

signals:
    void windowRectChange(int);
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

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void reportDoubleTap() override;

private:
    void updateEdgeBand();
    void checkEdge(QPoint pos);
    void resizeWindow(QPoint pos);
    // The end of a move at the release point (global for the mouse, canvas for touch).
    bool moveWindow(QPoint releasePoint);
    void scaleWindow(float sx, float sy);
    // The outcome of a gesture: windowRectChange or signalClose.
    void reportGestureEnd(bool moveAccepted);
    bool processTouchBegin(QTouchEvent *event);
    void processOnePoint(QTouchEvent *event);
    void processTwoPoints(QTouchEvent *event);
    void processTouchEnd(QTouchEvent *event);
    void clearPinch();
    QSize canvasSize() const;

    QPoint m_toParentPos;
    QPoint m_pressTopLeft;
    QPoint m_pressPoint;
    bool m_pressed = false;
    bool m_moved = false;
    int m_gestureMode = 0;
    int m_edgeBand = 10;
    int m_edgeCode = 0;
    int m_minWidth = 16;
    int m_minHeight = 16;
    bool m_touchActive = false;
    QPoint m_touchStart;
    int m_prevX0 = INT_MAX;
    int m_prevY0 = INT_MAX;
    int m_prevX1 = INT_MAX;
    int m_prevY1 = INT_MAX;
};
