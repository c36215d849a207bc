#pragma once

// Operator gestures on a wall or matrix canvas, sent as the widget receives them: a source
// dragged from a page's source tree and dropped, a band drawn with the mouse.
#include <QApplication>
#include <QDataStream>
#include <QDropEvent>
#include <QMap>
#include <QMimeData>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>

// The model's drag record (row, column and roles, the source id in the display and user
// roles) as Qt's item views write it, entered and dropped at a point of the widget.
inline void treeDrop(QWidget *target, QPoint at, const QString &sourceId)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << 0 << 0 << QMap<int, QVariant>{{0, sourceId}, {256, sourceId}};
    QMimeData mime;
    mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), bytes);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Pressed at from, moved to to and released there, with the left button.
inline void drawBand(QWidget *target, QPoint from, QPoint to)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}
