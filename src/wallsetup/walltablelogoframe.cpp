/*
 * Hands the wall on to its child editor and passes the editor's exit signal outward; nothing here
 * hides the frame, so the receiver of signalExit has to.
 */
#include "wallsetup/walltablelogoframe.h"

#include "wallsetup/newwallosdframe.h"
#include "wallsetup/wallosdwidget.h"

#include <QMouseEvent>
#include <QPainter>

WallTableLogoFrame::WallTableLogoFrame(QWidget *parent) : QFrame(parent), m_editor(new WallTableLogoWidget(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocus(Qt::OtherFocusReason);
    connect(m_editor, &WallTableLogoWidget::signalExit, this, &WallTableLogoFrame::signalExit);
}

WallTableLogoFrame::~WallTableLogoFrame() = default;

void WallTableLogoFrame::setWallInfo(int wallType, int wallID, QString text)
{
    m_editor->setWallInfo(wallType, wallID, text);
}

void WallTableLogoFrame::mousePressEvent(QMouseEvent *event)
{
    // A press the editor ignores propagates up to here too, so its position is checked against the
    // editor's geometry, both in frame coordinates.
    if (!m_editor->geometry().contains(event->pos()))
        emit signalExit();
}

void WallTableLogoFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(127, 127, 127, 1));
}

void WallTableLogoFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // No layout manages the editor, so every resize has to place it again.
    m_editor->setGeometry(overlayEditorRect(size()));
}
