/*
 * Keeps an optional last row in a table that offers more entries, known by a flag in its first
 * cell and not by its text, so the real rows can be counted without it.
 */
#include "widgets/morerow.h"

#include <QCoreApplication>
#include <QTableWidget>

namespace MoreRow {

namespace {
constexpr int kMoreRole = Qt::UserRole + 40;
}

bool isMore(const QTableWidget *table, int row)
{
    const QTableWidgetItem *item = table->item(row, 0);
    return item && item->data(kMoreRole).toBool();
}

int builtRows(const QTableWidget *table)
{
    const int rows = table->rowCount();
    return rows > 0 && isMore(table, rows - 1) ? rows - 1 : rows;
}

void set(QTableWidget *table, bool more)
{
    // An old such row goes first, so repeated calls leave one: 20 built rows become 21 and stay
    // 21.
    if (builtRows(table) != table->rowCount())
        table->removeRow(table->rowCount() - 1);
    if (!more)
        return;
    const int row = table->rowCount();
    table->insertRow(row);
    // The source tree's text, with its translations.
    auto *item = new QTableWidgetItem(QCoreApplication::translate("SrcGroupListWidget", "更多..."));
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(kMoreRole, true);
    table->setItem(row, 0, item);
    if (table->columnCount() > 1)
        table->setSpan(row, 0, 1, table->columnCount());
}

} // namespace MoreRow
