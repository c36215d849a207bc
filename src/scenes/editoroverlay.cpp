#include "scenes/editoroverlay.h"

#include <QKeyEvent>
#include <QMouseEvent>

EditorOverlay::EditorOverlay(QWidget *parent) : QFrame(parent) {}

void EditorOverlay::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel || !m_panel->geometry().contains(event->pos()))
        emit signalExit();
}

void EditorOverlay::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        submit();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void EditorOverlay::paintEvent(QPaintEvent *)
{
    // Nothing outside the panel: the page shows through there.
}

void EditorOverlay::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // A child gets key presses only with the focus.
    setFocus(Qt::OtherFocusReason);
}
