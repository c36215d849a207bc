// The reader of the item records that drags from item views carry.
#include "wall/dropdata.h"

#include <QDataStream>
#include <QDebug>
#include <QMimeData>

namespace DropData {

bool lastItemRoles(const QByteArray &bytes, const QString &where, QMap<int, QVariant> *roles)
{
    QDataStream stream(bytes);
    bool found = false;
    while (!stream.atEnd()) {
        int row = 0;
        int col = 0;
        // Local to each pass, so a record that breaks off half way fills only this map and roles
        // keeps the last whole one.
        QMap<int, QVariant> map;
        stream >> row >> col >> map;
        if (stream.status() != QDataStream::Ok)
            break;
        qDebug().noquote() << where << "row: " << row << "col" << col << " data:" << map;
        *roles = map;
        found = true;
    }
    return found;
}

QStringList droppedSourceIds(const QMimeData *mime, const QString &where)
{
    constexpr int kSourceIdRole = 256;
    QStringList ids;
    if (!mime)
        return ids;
    if (mime->hasText())
        qDebug() << mime->text();
    const QStringList formats = mime->formats();
    for (const QString &format : formats) {
        // A fresh map for each format: when no whole record is read it stays empty, the id comes
        // out as an empty string and the format is skipped. That is why the result of
        // lastItemRoles can be ignored here.
        QMap<int, QVariant> roles;
        lastItemRoles(mime->data(format), where, &roles);
        const QString id = roles.value(kSourceIdRole).toString();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

} // namespace DropData
