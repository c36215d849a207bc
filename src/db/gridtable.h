#pragma once

#include "db/gridsettingdata.h"

#include <QRect>
#include <string>
#include <vector>

namespace SQLiteDB {

// Saved grid layouts: dp_grid with its rectangles (dp_grid_layout) and text marks
// (dp_grid_mark).
class GridTable
{
public:
    GridTable();

    // Replaces the layout with the grid's id, its rectangles and its marks, in one
    // transaction. 0 success; when an insert fails everything is rolled back (the old
    // layout stays) and that insert's SQLite code is returned; 1 no database.
    int insertOne(const GridSettingData &grid, const std::vector<QRect> &rects, const std::vector<MarkInfo> &marks);

private:
    std::string m_table;
    std::string m_layoutTable;
    std::string m_markTable;
    std::string m_key;
};

} // namespace SQLiteDB
