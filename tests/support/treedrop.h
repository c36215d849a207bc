#pragma once

// A source dragged from a page's source tree and dropped on a widget: the model's drag
// record (row, column and roles, the source id in the display and user roles) as Qt's
// item views write it, entered and dropped at a point of the widget.
#include <QApplication>
#include <QDataStream>
#include <QDropEvent>
#include <QMap>
#include <QMimeData>
#include <QVariant>
#include <QWidget>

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
