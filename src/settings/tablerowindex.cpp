// The constant-time row lookup of the node lists and version tables.
#include "settings/tablerowindex.h"

#include <QAbstractItemModel>
#include <QTableWidget>

namespace {
std::uint64_t s_rowsIndexed = 0;
} // namespace

TableRowIndex::TableRowIndex(QTableWidget *table, int column) : QObject(table), m_table(table), m_column(column)
{
    // Any change of the rows' places makes the index stale; a text set in place (a name)
    // is in another column.
    QAbstractItemModel *model = table->model();
    const auto stale = [this] { m_stale = true; };
    connect(model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(model, &QAbstractItemModel::rowsMoved, this, stale);
    connect(model, &QAbstractItemModel::layoutChanged, this, stale);
    connect(model, &QAbstractItemModel::modelReset, this, stale);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                if (from.column() <= m_column && m_column <= to.column())
                    m_stale = true;
            });
}

int TableRowIndex::firstRow(const QString &text)
{
    if (m_stale)
        rebuild();
    return m_rows.value(text, -1);
}

void TableRowIndex::rebuild()
{
    m_rows.clear();
    const int rows = m_table->rowCount();
    m_rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QTableWidgetItem *item = m_table->item(row, m_column);
        if (item && !m_rows.contains(item->text()))
            m_rows.insert(item->text(), row);
    }
    s_rowsIndexed += std::uint64_t(rows);
    m_stale = false;
}

std::uint64_t TableRowIndex::rowsIndexed()
{
    return s_rowsIndexed;
}
