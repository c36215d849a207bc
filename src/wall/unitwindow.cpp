/*
 * Turns mouse and touch input on one canvas window into geometry changes and signals. A press
 * records the start point and the window's corner, moves drag or resize from there, and the
 * release goes through reportGestureEnd, which resets the shared state and signals the outcome.
 * m_gestureMode holds the kind of gesture: 0 none, 1 move, 2 two-finger scale, 3 resize;
 * m_edgeCode, set by checkEdge before a drag begins, decides between 1 and 3. While m_touchActive
 * is set the mouse handlers do nothing, so mouse events that arrive during a touch can't drive the
 * same gesture twice.
 */
#include "wall/unitwindow.h"

#include "wall/windowgeometry.h"

#include <QApplication>
#include <QDebug>
#include <QDropEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTouchEvent>

#include <cmath>
#include <cstring>

using namespace WindowGeometry;

UnitWindow::UnitWindow(int id, QString name, QWidget *parent)
    : CanvasWindow(id, std::move(name), parent)
{
    setObjectName(QStringLiteral("UnitWindow"));
    connect(m_closeButton, &QPushButton::clicked, this, &UnitWindow::signalClose);
    // While the window still has its first child size: the mouse band.
    updateEdgeBand();
}

void UnitWindow::setSource(SourceInfo info)
{
    if (std::strncmp(info.id, sourceInfo.id, sizeof info.id) == 0) {
        sourceInfo = info;
        return;
    }
    sourceDevId = info.dev_id;
    sourceInfo = info;
    // The texts are read up to a zero byte or the end of the array, so one that fills its array
    // needs no terminator.
    sourceIp = QString::fromUtf8(info.ip, int(strnlen(info.ip, sizeof info.ip)));
    sourceName = QString::fromUtf8(info.name, int(strnlen(info.name, sizeof info.name)));
    m_titleLabel->setText(QString::number(windowId) + QLatin1Char('-') + sourceName);
    // Type 91 carries no picture of its own.
    if (previewEnabled && videoView)
        videoView->setVisible(info.type != 91);
    update();
}

QSize UnitWindow::canvasSize() const
{
    return m_parent ? m_parent->size() : QSize();
}

// The band depends on the input kind and the window's width at the time of the call, so it is
// taken anew whenever m_touchActive changes.
void UnitWindow::updateEdgeBand()
{
    m_edgeBand = WindowGeometry::edgeBand(m_touchActive, width());
}

void UnitWindow::checkEdge(QPoint pos)
{
    const QRect frame = frameGeometry();
    m_edgeCode = WindowGeometry::edgeCode(pos, m_edgeBand, frame.width(), frame.height());
    setCursor(cursorForEdge(m_edgeCode));
}

void UnitWindow::resizeWindow(QPoint pos)
{
    // The geometry is in canvas coordinates, while the pointer position is relative to this
    // window, which itself changes during the drag.
    const QPoint onCanvas = m_parent ? mapTo(m_parent, pos) : mapToParent(pos);
    const QSize canvas = canvasSize();
    const QRect proposal =
        resizeProposal(m_edgeCode, onCanvas, geometry(), canvas, QSize(m_minWidth, m_minHeight));
    QRect wall;
    const QRect next = alignResize(m_edgeCode, proposal, canvas,
                                   WallGrid{cellWidth, cellHeight, wallWidth, wallHeight}, &wall);
    qDebug() << "UnitWindow::resizeWindow wall rect" << wall;
    setGeometry(next);
    updateWinAttrInfo();
}

// Uses only the difference of the two points, so the release point must be in the same coordinates
// as m_pressPoint. False means that moveEnd refused the place: the geometry is left as dragged,
// and reportGestureEnd then asks for a close.
bool UnitWindow::moveWindow(QPoint releasePoint)
{
    QPoint placed;
    if (!moveEnd(m_pressTopLeft, releasePoint - m_pressPoint, size(), canvasSize(), &placed))
        return false;
    move(placed);
    updateWinAttrInfo();
    return true;
}

// The factors apply to the current geometry, so each touch update scales on from the result of the
// last.
void UnitWindow::scaleWindow(float sx, float sy)
{
    const QSize canvas = canvasSize();
    const QRect proposal = scaleProposal(geometry(), sx, sy, canvas);
    setGeometry(getRealRectByScale(proposal, canvas, WallGrid{cellWidth, cellHeight, wallWidth, wallHeight}));
    updateWinAttrInfo();
}

void UnitWindow::reportGestureEnd(bool moveAccepted)
{
    // The gesture is over before anything is reported: a close may end the window.
    const int mode = m_gestureMode;
    m_moved = false;
    m_edgeCode = 0;
    m_gestureMode = 0;
    // A window without width or height is closed whatever the gesture was.
    if (width() == 0 || height() == 0) {
        qDebug() << "mouseReleaseEvent:error";
        emit signalClose();
    } else if (mode == 1) {
        if (moveAccepted)
            emit windowRectChange(0);
        else
            emit signalClose();
    } else {
        // 0 reports a finished move, 1 a finished resize or scale.
        emit windowRectChange(1);
    }
}

void UnitWindow::mousePressEvent(QMouseEvent *event)
{
    if (m_touchActive || event->button() != Qt::LeftButton)
        return;
    m_toParentPos = m_parent ? mapTo(m_parent, event->pos()) : mapToParent(event->pos());
    // Global coordinates, as mouseReleaseEvent passes to moveWindow; a touch stores canvas
    // coordinates here instead.
    m_pressPoint = event->globalPos();
    m_pressTopLeft = frameGeometry().topLeft();
    m_pressed = true;
    emit signalWindowSelect();
    raise();
}

void UnitWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_touchActive)
        return;
    // The edge is picked while no button is down and then stays for the whole drag, even when the
    // pointer leaves the band.
    if (!m_pressed) {
        checkEdge(event->pos());
        return;
    }
    if (m_edgeCode != 0) {
        resizeWindow(event->pos());
        m_gestureMode = 3;
    } else {
        // Counted from the press, not from the last event, so the window keeps its place under the
        // pointer.
        move(m_pressTopLeft + (event->globalPos() - m_pressPoint));
        m_gestureMode = 1;
    }
    m_moved = true;
}

void UnitWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_touchActive)
        return;
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    // A click without a drag has no gesture to report.
    if (!m_moved)
        return;
    const bool accepted = m_gestureMode == 1 ? moveWindow(event->globalPos()) : true;
    reportGestureEnd(accepted);
}

void UnitWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    if (!m_touchActive)
        emit signalDoubleClicked();
}

void UnitWindow::clearPinch()
{
    m_prevX0 = m_prevY0 = m_prevX1 = m_prevY1 = INT_MAX;
}

bool UnitWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
        m_touchActive = true;
        updateEdgeBand();
        return processTouchBegin(static_cast<QTouchEvent *>(event));
    case QEvent::TouchUpdate: {
        auto *touch = static_cast<QTouchEvent *>(event);
        const int points = touch->touchPoints().size();
        // After a two-finger scale the finger left on the window must not start a move, so mode 2
        // only forgets the last pair; a second finger put down again then starts from a new pair
        // without a jump.
        if (points == 2)
            processTwoPoints(touch);
        else if (points == 1 && m_gestureMode != 2)
            processOnePoint(touch);
        else
            clearPinch();
        return QFrame::event(event);
    }
    case QEvent::TouchEnd:
        m_touchActive = false;
        updateEdgeBand();
        processTouchEnd(static_cast<QTouchEvent *>(event));
        return QFrame::event(event);
    case QEvent::TouchCancel:
        // The system took the touch: nothing of it is reported, and the mouse works again.
        m_touchActive = false;
        updateEdgeBand();
        m_gestureMode = 0;
        m_moved = false;
        clearPinch();
        return QFrame::event(event);
    default:
        return QFrame::event(event);
    }
}

bool UnitWindow::processTouchBegin(QTouchEvent *event)
{
    // Qt sends the later events of a touch only to a widget that accepted its begin.
    event->accept();
    emit signalWindowSelect();
    raise();
    if (!event->touchPoints().isEmpty()) {
        const QPointF first = event->touchPoints().first().pos();
        m_touchStart = QPoint(int(first.x()), int(first.y()));
    }
    clearPinch();
    countTap(event);
    checkEdge(m_touchStart);
    m_pressTopLeft = frameGeometry().topLeft();
    m_pressPoint = m_parent ? mapTo(m_parent, m_touchStart) : mapToParent(m_touchStart);
    return true;
}

void UnitWindow::processOnePoint(QTouchEvent *event)
{
    const QPointF at = event->touchPoints().first().pos();
    const QPoint point(int(at.x()), int(at.y()));
    // The kind is chosen once, when the finger has gone the drag distance from its start, and kept
    // to the end; a shorter way leaves mode 0, so a tap neither moves the window nor reports a
    // change.
    if (m_gestureMode != 1 && m_gestureMode != 3
        && (point - m_touchStart).manhattanLength() >= QApplication::startDragDistance())
        m_gestureMode = m_edgeCode != 0 ? 3 : 1;
    if (m_gestureMode == 1) {
        const QPoint onCanvas = m_parent ? mapTo(m_parent, point) : mapToParent(point);
        move(m_pressTopLeft + (onCanvas - m_pressPoint));
        m_moved = true;
    } else if (m_gestureMode == 3) {
        resizeWindow(point);
        m_moved = true;
    }
    clearPinch();
}

void UnitWindow::processTwoPoints(QTouchEvent *event)
{
    cancelTaps();
    const QPointF p0 = event->touchPoints().first().pos();
    const QPointF p1 = event->touchPoints().last().pos();
    // The first event with two points has no pair to compare with and is just stored; INT_MAX in
    // all four marks that.
    if (m_prevX0 != INT_MAX || m_prevY0 != INT_MAX || m_prevX1 != INT_MAX || m_prevY1 != INT_MAX) {
        m_gestureMode = 2;
        const float sx = pinchFactor(p0.x(), p1.x(), m_prevX0, m_prevX1);
        const float sy = pinchFactor(p0.y(), p1.y(), m_prevY0, m_prevY1);
        scaleWindow(sx, sy);
    }
    m_prevX0 = int(p0.x());
    m_prevY0 = int(p0.y());
    m_prevX1 = int(p1.x());
    m_prevY1 = int(p1.y());
    update();
}

void UnitWindow::processTouchEnd(QTouchEvent *event)
{
    if (m_gestureMode == 1) {
        // An end event without points falls back to the point in the window where the touch began.
        QPoint point = m_touchStart;
        if (!event->touchPoints().isEmpty()) {
            const QPointF at = event->touchPoints().first().pos();
            point = QPoint(int(at.x()), int(at.y()));
        }
        const QPoint onCanvas = m_parent ? mapTo(m_parent, point) : mapToParent(point);
        reportGestureEnd(moveWindow(onCanvas));
    } else if (m_gestureMode == 2 || m_gestureMode == 3) {
        reportGestureEnd(true);
    }
    m_gestureMode = 0;
    m_moved = false;
}

void UnitWindow::reportDoubleTap()
{
    emit signalDoubleClicked();
}

void UnitWindow::onAudioBtnClicked()
{
    setAudioState(!audioOn);
    emit signalAudioClicked(audioOn);
}

void UnitWindow::onLowerAction()
{
    lower();
    emit signalLayerChange(false);
}

void UnitWindow::onRaiseAction()
{
    raise();
    emit signalLayerChange(true);
}

void UnitWindow::onMenuActionClicked(int indexItem)
{
    switch (indexItem) {
    case 0:
        emit signalClose();
        break;
    case 1:
        onRaiseAction();
        break;
    case 2:
        onLowerAction();
        break;
    case 3:
        onWinAttrShow();
        break;
    default:
        break;
    }
}

void UnitWindow::dropEvent(QDropEvent *event)
{
    const QString name = droppedSourceName(event);
    if (!name.isEmpty())
        emit signalSwitchSource(name);
}
