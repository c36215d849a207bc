/*
 * Lets a grid cell's label take dropped text: the constructor opens it to drops, the enter and
 * move handlers accept only while it stays open, and a drop with text is logged and passed on
 * through signalDrop.
 */
#include "wallsetup/celllabel.h"

#include "base/logtext.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

CellLabel::CellLabel(QWidget *parent) : QLabel(parent)
{
    setAcceptDrops(true);
}

void CellLabel::setNodeText(const QString &text)
{
    m_nodeText = text;
}

void CellLabel::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptDrops())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CellLabel::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptDrops())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CellLabel::dropEvent(QDropEvent *event)
{
    // Enter and move look only at acceptDrops(), so the kind of data is checked here; a drop
    // without text emits nothing.
    if (!event->mimeData() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const QString text = event->mimeData()->text();
    event->acceptProposedAction();
    // Dropped text comes from any program: escaped and capped in the log.
    qDebug().noquote() << "CellLabel drop:" << escapedForLog(text.toUtf8(), 256);
    emit signalDrop(text);
}

void CellLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressX = event->pos().x();
        m_pressY = event->pos().y();
    }
    QLabel::mousePressEvent(event);
}
