#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>

class QTableWidget;

// The first row of a table whose cell in one column reads a given text (an address, a
// node id), found in constant time: thousands of node answers each look up their row
// while the lists fill. Rebuilt once after rows were added, removed or sorted, at the next
// lookup. GUI thread only.
class TableRowIndex : public QObject
{
    Q_OBJECT
public:
    TableRowIndex(QTableWidget *table, int column);

    // The first row (lowest index) whose cell reads text, or -1.
    int firstRow(const QString &text);

    // Rows looked at to build the index, over every index of the process: a lookup costs
    // none unless rows changed since the last one.
    static std::uint64_t rowsIndexed();

private:
    void rebuild();

    QTableWidget *m_table;
    int m_column;
    bool m_stale = true;
    QHash<QString, int> m_rows;
};
