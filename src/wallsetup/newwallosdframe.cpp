/*
 * Keeps the editor fitted to the frame on every resize and reports a wish to close, from a press
 * beside the editor or from the editor itself, through signalExit; hiding or deleting the frame is
 * left to the receiver.
 */
#include "wallsetup/newwallosdframe.h"

#include "wallsetup/wallosdwidget.h"

#include <QMouseEvent>

QRect overlayEditorRect(const QSize &frame)
{
    // Integer arithmetic: a 1000x500 frame gives a 600x300 editor at (200, 100).
    const int w = frame.width() * 3 / 5;
    const int h = frame.height() * 3 / 5;
    return QRect((frame.width() - w) / 2, (frame.height() - h) / 2, w, h);
}

NewWallOsdFrame::NewWallOsdFrame(QWidget *parent) : QFrame(parent), m_editor(new WallOsdWidget(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocus(Qt::OtherFocusReason);
    connect(m_editor, &WallOsdWidget::signalExit, this, &NewWallOsdFrame::signalExit);
}

NewWallOsdFrame::~NewWallOsdFrame() = default;

void NewWallOsdFrame::setWallInfo(int wallType, int wallID, QString text)
{
    m_editor->setWallInfo(wallType, wallID, text);
}

void NewWallOsdFrame::mousePressEvent(QMouseEvent *event)
{
    // Edges count as inside.
    if (!m_editor->geometry().contains(event->pos()))
        emit signalExit();
}

// Left empty so that QFrame draws nothing around the editor.
void NewWallOsdFrame::paintEvent(QPaintEvent *) {}

void NewWallOsdFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_editor->setGeometry(overlayEditorRect(size()));
}
