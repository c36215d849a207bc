/*
 * Drives one window of a matrix output: mouse and touch become drags and signals, and the source
 * and preview records are swapped. A press stores the pointer and the window's corner, each move
 * places the window from those stored points, and the release goes through moveWindow, which asks
 * for a close or puts the window back at canvasRect. Mouse and touch share these fields, so
 * m_touchActive shuts the mouse handlers out while a touch lasts. The window does not close itself
 * or change its source on a drop; it emits a signal for that.
 */
#include "matrix/matrixunitwindow.h"

#include "base/helpers.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"

#include <QApplication>
#include <QDebug>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTouchEvent>

#include <cstring>

namespace MatrixWindowDrag {

// On a 1920 x 1080 canvas, a press at (100, 50) moved by (-150, 10) ends at (-50, 60): x fell and
// is below 0, so the result is true.
bool releasedOutside(QPoint pressOnCanvas, QPoint delta, QSize canvas)
{
    const QPoint at = pressOnCanvas + delta;
    // The comparisons are strict, so a release exactly on an edge still counts as inside. The sign
    // of delta matters too: a point beyond an edge does not count if the drag went the other way.
    if ((delta.x() < 0 && at.x() < 0) || (delta.y() < 0 && at.y() < 0))
        return true;
    return (delta.x() > 0 && at.x() > canvas.width()) || (delta.y() > 0 && at.y() > canvas.height());
}

} // namespace MatrixWindowDrag

MatrixUnitWindow::MatrixUnitWindow(int id, QString name, QString title, QWidget *parent)
    : CanvasWindow(id, std::move(name), parent), titleText(std::move(title))
{
    setObjectName(QStringLiteral("MatrixUnitWindow"));

    m_outputTitleLabel = new QLabel(titleText, m_titleWidget);
    m_outputTitleLabel->setObjectName(QStringLiteral("wintitle"));
    m_outputTitleLabel->setFixedHeight(30);
    m_outputTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // After the first title and the spacer, before the buttons.
    m_titleLayout->insertWidget(2, m_outputTitleLabel);

    // The no-signal text in this window's own words.
    m_noSignalLabel->setText(tr("No signal"));

    connect(m_closeButton, &QPushButton::clicked, this, &MatrixUnitWindow::signalClose);
    // One picture load per time-out here: the timer stops first.
    disconnect(m_noSignalTimer, &QTimer::timeout, this, &CanvasWindow::onTimerOut);
    connect(m_noSignalTimer, &QTimer::timeout, this, &MatrixUnitWindow::onTimerOut);

    // replaceSource and switchPreview compare against the ids in these records, so they need
    // defined bytes before the first call.
    std::memset(&sourceInfo, 0, sizeof sourceInfo);
    std::memset(&previewSource, 0, sizeof previewSource);
    previewStreamType = 1;
    connect(VideoClientManager::instance(), &VideoClientManager::signalGotDecodeImage, this,
            &MatrixUnitWindow::fillImage);
}

MatrixUnitWindow::~MatrixUnitWindow()
{
    // QObject would drop this connection only in its own destructor, so an image arriving during
    // the teardown could still reach a half-destroyed window.
    disconnect(VideoClientManager::instance(), &VideoClientManager::signalGotDecodeImage, this,
               &MatrixUnitWindow::fillImage);
    // Left here so that the last line below really is the end; the base then finds
    // nothing more to leave.
    unregisterPreview();
    qDebug() << "MatrixUnitWindow::~MatrixUnitWindow() end";
}

void MatrixUnitWindow::setSelected(bool isSelected)
{
    selected = isSelected;
    m_selectLabel->setVisible(isSelected);
}

QPoint MatrixUnitWindow::toCanvas(QPoint windowPoint) const
{
    // mapTo needs m_parent to be an ancestor of this window.
    return m_parent ? mapTo(m_parent, windowPoint) : mapToParent(windowPoint);
}

void MatrixUnitWindow::moveWindow(QPoint g)
{
    // A global difference can be added to a canvas point because both systems differ only by an
    // offset.
    const QPoint delta = g - m_pressPoint;
    const QSize canvas = m_parent ? m_parent->size() : QSize();
    qDebug() << "MatrixUnitWindow::moveWindow press" << m_toParentPos << "proposed" << m_pressTopLeft + delta
             << "window" << geometry() << "canvas" << (m_parent ? m_parent->geometry() : QRect());
    if (MatrixWindowDrag::releasedOutside(m_toParentPos, delta, canvas)) {
        // Both release handlers go on using the window after this signal, so a receiver must not
        // delete it on the spot.
        emit signalClose();
        return;
    }
    // Dragging never writes canvasRect, so it still holds the place to return to.
    move(canvasRect.topLeft());
    updateWinAttrInfo();
}

void MatrixUnitWindow::mousePressEvent(QMouseEvent *event)
{
    if (m_touchActive || event->button() != Qt::LeftButton)
        return;
    m_toParentPos = toCanvas(event->pos());
    m_pressPoint = event->globalPos();
    m_pressTopLeft = frameGeometry().topLeft();
    m_pressed = true;
    emit signalWindowSelect();
    raise();
}

void MatrixUnitWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_touchActive || event->buttons() == Qt::NoButton || !m_pressed)
        return;
    // Measured from the press, not from the last event, so skipped events add no error. With the
    // corner at (200, 100) and the press at (500, 400), a pointer at (530, 390) puts the corner at
    // (230, 90).
    move(m_pressTopLeft + (event->globalPos() - m_pressPoint));
    updateWinAttrInfo();
    m_moved = true;
    m_gestureMode = 1;
}

void MatrixUnitWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_touchActive)
        return;
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    // A plain click ends here and reports no rectangle change.
    if (!m_moved)
        return;
    if (m_gestureMode == 1)
        moveWindow(event->globalPos());
    m_moved = false;
    emit windowRectChange();
    m_gestureMode = 0;
}

void MatrixUnitWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    if (!m_touchActive)
        emit signalDoubleClicked();
}

bool MatrixUnitWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
        // Set before anything else, so mouse events the platform makes from the touch do not drag
        // the window a second time.
        m_touchActive = true;
        // Qt sends the later updates and the end of a touch only if its begin was accepted.
        return processTouchBegin(static_cast<QTouchEvent *>(event));
    case QEvent::TouchUpdate: {
        auto *touch = static_cast<QTouchEvent *>(event);
        // Two fingers do nothing on a matrix window; one finger drags.
        if (touch->touchPoints().size() == 1 && (m_gestureMode == 0 || m_gestureMode == 1))
            processOnePoint(touch);
        return QFrame::event(event);
    }
    case QEvent::TouchEnd:
        m_touchActive = false;
        processTouchEnd(static_cast<QTouchEvent *>(event));
        return QFrame::event(event);
    case QEvent::TouchCancel:
        // The system took the touch: nothing of it is reported, and the mouse works again.
        m_touchActive = false;
        m_gestureMode = 0;
        m_moved = false;
        return QFrame::event(event);
    default:
        return QFrame::event(event);
    }
}

bool MatrixUnitWindow::processTouchBegin(QTouchEvent *event)
{
    m_gestureMode = 0;
    if (!event->touchPoints().isEmpty()) {
        const QPointF first = event->touchPoints().first().pos();
        m_pressStartPoint = QPoint(int(first.x()), int(first.y()));
    }
    m_toParentPos = toCanvas(m_pressStartPoint);
    m_pressTopLeft = frameGeometry().topLeft();
    m_pressPoint = mapToGlobal(m_pressStartPoint);
    event->accept();
    emit signalWindowSelect();
    raise();
    countTap(event);
    return true;
}

void MatrixUnitWindow::processOnePoint(QTouchEvent *event)
{
    const QPointF at = event->touchPoints().first().pos();
    const QPoint point(int(at.x()), int(at.y()));
    if (m_gestureMode == 0) {
        // The finger must travel the drag distance first, so a shaky tap stays a tap. With a
        // distance of 10, a shift of (6, 5) counts 11 and starts the drag; (4, 5) counts 9 and
        // does not. The window itself first moves on the next update.
        if ((point - m_pressStartPoint).manhattanLength() >= QApplication::startDragDistance()) {
            m_gestureMode = 1;
            m_moved = false;
        }
        return;
    }
    // The touch point is relative to a window that moves under the finger, so it is mapped to the
    // screen before being compared with the press.
    move(m_pressTopLeft + (mapToGlobal(point) - m_pressPoint));
    updateWinAttrInfo();
    m_moved = true;
}

void MatrixUnitWindow::processTouchEnd(QTouchEvent *event)
{
    if (m_gestureMode == 1 && m_moved) {
        // Without a touch point, the press point mapped from the window's present place gives the
        // finger's last position, as the window followed it.
        QPoint point = m_pressStartPoint;
        if (!event->touchPoints().isEmpty()) {
            const QPointF at = event->touchPoints().first().pos();
            point = QPoint(int(at.x()), int(at.y()));
        }
        moveWindow(mapToGlobal(point));
        m_moved = false;
        emit windowRectChange();
    }
    m_gestureMode = 0;
}

void MatrixUnitWindow::reportDoubleTap()
{
    emit signalDoubleClicked();
}

void MatrixUnitWindow::onTimerOut()
{
    m_noSignalTimer->stop();
    CanvasWindow::onTimerOut();
}

void MatrixUnitWindow::onAudioBtnClicked()
{
    setAudioState(!audioOn);
    // The signal carries the state after the toggle.
    emit signalAudioClicked(audioOn);
}

void MatrixUnitWindow::onLowerAction()
{
    // Only the widget's stacking changes; signalLayerChange is not emitted.
    lower();
}

void MatrixUnitWindow::onRaiseAction()
{
    raise();
}

void MatrixUnitWindow::onMenuActionClicked(int indexItem)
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

void MatrixUnitWindow::replaceSource(SourceInfo info)
{
    if (std::strncmp(info.id, sourceInfo.id, sizeof info.id) == 0) {
        sourceInfo = info;
        return;
    }
    sourceDevId = info.dev_id;
    sourceIp = fieldText(info.ip);
    sourceName = fieldText(info.name);
    // MatrixScreen releases the load of this record later, so a load change must be booked while
    // the old record is still here, as applyOpenWindowProcess does.
    sourceInfo = info;
    // Window 7 with a source named Hall shows "7-Hall".
    m_titleLabel->setText(QString::number(windowId) + QLatin1Char('-') + sourceName);
    // Type 91 carries no picture of its own.
    if (previewEnabled && videoView)
        videoView->setVisible(info.type != 91);
    update();
}

void MatrixUnitWindow::switchPreview(SourceInfo info)
{
    if (std::strncmp(info.id, previewSource.id, sizeof info.id) == 0) {
        previewSource = info;
        return;
    }
    // The old stream is left while previewSource and previewStreamType still describe it; both are
    // renewed before registerPreview.
    unregisterPreview();
    previewSource = info;
    previewStreamType = info.type == 1 ? 2 : 1;
    if (previewView)
        previewView->showWaiting();
    registerPreview();
}

void MatrixUnitWindow::dropEvent(QDropEvent *event)
{
    const QString name = droppedSourceName(event);
    if (!name.isEmpty())
        emit signalSwitchSource(name);
}
