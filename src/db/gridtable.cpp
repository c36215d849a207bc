/*
 * Replaces one saved grid layout across three tables as a unit. A single DbOperation carries the
 * work: the rows held under the grid's id are deleted, then the grid row, its rectangles and its
 * marks are inserted in turn. The first insert that fails rolls the operation back and ends the
 * call with its code, so the commit is reached only after every insert succeeded.
 */
#include "db/gridtable.h"

#include "db/dboperation.h"

#include <sqlite3.h>

namespace SQLiteDB {

GridTable::GridTable() : m_table("dp_grid"), m_layoutTable("dp_grid_layout"), m_markTable("dp_grid_mark"), m_key("id")
{
}

int GridTable::insertOne(const GridSettingData &grid, const std::vector<QRect> &rects, const std::vector<MarkInfo> &marks)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // Clearing the id first lets the same path serve new and existing layouts: for an unused id
    // the deletes match no rows.
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE " + m_key + " = ?").bindInt(grid.id).run();
    Statement(op.db(), "DELETE FROM " + quoted(m_layoutTable) + " WHERE grid_id = ?").bindInt(grid.id).run();
    Statement(op.db(), "DELETE FROM " + quoted(m_markTable) + " WHERE grid_id = ?").bindInt(grid.id).run();

    // Any failed insert undoes the whole replacement, so a half-written layout never stays.
    Statement insertGrid(op.db(), "INSERT INTO " + quoted(m_table) +
                                      " (id, name, grid_standard, grid_mode, grid_row, grid_col, grid_tw, grid_th, sort, wall_type)"
                                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Values follow the column list, not the struct: sort is bound before walltype, though
    // GridSettingData declares them the other way round.
    insertGrid.bindInt(grid.id)
        .bindText(grid.name, sizeof grid.name)
        .bindInt(grid.standard)
        .bindInt(grid.mode)
        .bindInt(grid.row)
        .bindInt(grid.col)
        .bindInt(grid.tw)
        .bindInt(grid.th)
        .bindInt(grid.sort)
        .bindInt(grid.walltype);
    int rc = insertGrid.run();
    if (rc != SQLITE_OK) {
        op.rollback();
        return rc;
    }

    const std::string layoutSql = "INSERT INTO " + quoted(m_layoutTable) + " (grid_id, left, top, width, height) VALUES (?, ?, ?, ?, ?)";
    // An empty list stores no rows, so earlier rectangles of this id are simply gone. QRect(0, 0,
    // 960, 540) is stored as 0, 0, 960, 540, although its right() is 959.
    for (const QRect &rect : rects) {
        rc = Statement(op.db(), layoutSql)
                 .bindInt(grid.id)
                 .bindInt(rect.left())
                 .bindInt(rect.top())
                 .bindInt(rect.width())
                 .bindInt(rect.height())
                 .run();
        if (rc != SQLITE_OK) {
            op.rollback();
            return rc;
        }
    }

    const std::string markSql = "INSERT INTO " + quoted(m_markTable) +
                                " (grid_id, left, top, width, height, text, font, fcolor, bcolor, opacity)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // MarkInfo holds h before w, but the columns take width first: h = 40, w = 200 binds 200, then
    // 40.
    for (const MarkInfo &mark : marks) {
        rc = Statement(op.db(), markSql)
                 .bindInt(grid.id)
                 .bindInt(mark.x)
                 .bindInt(mark.y)
                 .bindInt(mark.w)
                 .bindInt(mark.h)
                 .bindText(mark.text, sizeof mark.text)
                 .bindInt(mark.font)
                 .bindText(mark.fcolor, sizeof mark.fcolor)
                 .bindText(mark.bcolor, sizeof mark.bcolor)
                 .bindInt(mark.opacity)
                 .run();
        if (rc != SQLITE_OK) {
            op.rollback();
            return rc;
        }
    }
    // The last statement run is the COMMIT: its code is the result.
    return DB_FINISH_SQLITE(op);
}

} // namespace SQLiteDB
