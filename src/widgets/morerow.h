#pragma once

class QTableWidget;

// The last row of a table that lists a stored table in slices, shown while more rows are
// stored: "更多..." across every column. A click on it asks for the next slice; the
// table's own rows are the ones before it.
namespace MoreRow {

bool isMore(const QTableWidget *table, int row);
// The rows the list built, the "more" row left out.
int builtRows(const QTableWidget *table);
// Removes the "more" row, then adds it again at the end when `more`.
void set(QTableWidget *table, bool more);

} // namespace MoreRow
