/*
 * Orders table cells by the number read from their text at each comparison, so an edited cell
 * leaves no stale key.
 */
#include "widgets/sorttableitems.h"

#include <QStringList>

quint32 IPTableWidgetItem::addressValue(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    // Unsigned arithmetic: an oversized or negative part wraps instead of overflowing.
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = value * 256u + static_cast<quint32>(i < parts.size() ? parts.at(i).toInt() : 0);
    return value;
}

bool IPTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    return addressValue(text()) < addressValue(other.text());
}

bool NumberTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    return text().toInt() < other.text().toInt();
}
