// The reader of the item records that drags from item views carry.
#include "wall/dropdata.h"

#include <QDataStream>
#include <QDebug>

namespace DropData {

bool lastItemRoles(const QByteArray &bytes, const QString &where, QMap<int, QVariant> *roles)
{
    QDataStream stream(bytes);
    bool found = false;
    while (!stream.atEnd()) {
        int row = 0;
        int col = 0;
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

} // namespace DropData
