#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QMimeData;

// The item records a view's drag carries ("application/x-qabstractitemmodeldatalist" and
// the like): a row, a column and a role map per item, as QDataStream writes them.
namespace DropData {

// Reads the records of bytes one by one and writes the role map of the last whole one to
// roles; a broken or cut record ends the reading there (the records before it count).
// Each item goes to the debug log after where. False when no whole record was read
// (roles untouched).
bool lastItemRoles(const QByteArray &bytes, const QString &where, QMap<int, QVariant> *roles);

// The source ids (item role 256 of a source-tree item) a drop onto a canvas carries: one
// per data format whose last record holds one, in format order. The dropped text, if
// any, goes to the debug log first.
QStringList droppedSourceIds(const QMimeData *mime, const QString &where);

} // namespace DropData
