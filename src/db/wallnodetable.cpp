/*
 * Keeps which output address sits in which cell of a wall, plus the wall's audio outputs and grid
 * rectangles. Binding and unbinding only rewrite the ip of existing cells, with an empty ip for a
 * free cell, so the layout survives. The cell lists go through readCells, which runs the SQL and
 * binder given to it. The per-wall lists ask for one row more than kMaxListedRows to find out
 * whether rows must be left out. Writes of several steps share one DbOperation and end with
 * DB_FINISH.
 */
#include "db/wallnodetable.h"

#include "db/tableslice.h"

#include "db/dboperation.h"
#include "db/tablewrites.h"
#include "db/windowrows.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

WallNodeTable::WallNodeTable() : m_table("dp_wall_node"), m_audioStateTable("dp_wall_audiostate"), m_outputTable("dp_output_id")
{
}

int WallNodeTable::addWallNode(int wallId, const char *ip, int row, int col)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET ip = ? WHERE wall_id = ? AND row = ? AND col = ?");
    if (update.bindText(ip).bindInt(wallId).bindInt(row).bindInt(col).run() != SQLITE_OK) {
        DB_REPORT("%s \n", update.sql());
        DB_REPORT("insert node table error: %s !\n", update.errorMessage());
        return 4;
    }
    // A cell the wall lacks matches nothing: the node would then be held by no row.
    if (sqlite3_changes(op.db()) == 0) {
        DB_REPORT("no cell %d,%d in wall %d for %s\n", row, col, wallId, ip);
        return 4;
    }
    return DB_FINISH(op, 4);
}

// Shared by the three cell lists. The SQL must give columns named wall_id, ip, row, col, width and
// height, and also name when withName is set, since values are fetched by name. Rows are appended
// to out. No rows is still 0, and a database that is not open gives 8 here, not 1.
int WallNodeTable::readCells(const char *function, const std::string &sql, const Binder &bind, bool withName,
                             std::vector<WallNodeInfo> &out)
{
    DbOperation op;
    if (!op.isOpen()) {
        report(function, __LINE__, "g_SqliteDb is NULL!\n");
        return 8;
    }
    Statement query(op.db(), sql);
    if (!query.isPrepared()) {
        report(function, __LINE__, "SQL:%s\n", query.sql());
        report(function, __LINE__, "prepare error ret : %d, \n", 8);
        return 8;
    }
    // An empty Binder would throw when called; getAllWallNodeList passes nullptr because its SQL
    // has no parameters.
    if (bind)
        bind(query);
    while (query.step() == SQLITE_ROW) {
        WallNodeInfo cell;
        // Zeroing the record leaves name an empty string for the lists that do not select it.
        std::memset(&cell, 0, sizeof cell);
        cell.wall_id = query.intValue("wall_id");
        query.textValue("ip", cell.ip, sizeof cell.ip);
        if (withName)
            query.textValue("name", cell.name, sizeof cell.name);
        cell.row = query.intValue("row");
        cell.col = query.intValue("col");
        cell.width = query.intValue("width");
        cell.height = query.intValue("height");
        out.push_back(cell);
    }
    return 0;
}

int WallNodeTable::getWallNodeList(int wallId, std::vector<WallNodeInfo> &out)
{
    // The wall's first cells in table order, each with the name of one node of its address
    // (an unbound cell, empty ip, has none): what the read costs follows the cells it gives.
    int result = 0;
    std::vector<WallNodeInfo> cells;
    // readListedRows clears the vector it fills, so the cells are gathered in a local one and
    // appended afterwards; rows the caller already had in out survive. The limit passed in is 4097
    // for 4096 kept.
    readListedRows("a wall", "cells", cells, [&](int limit, std::vector<WallNodeInfo> &rows) {
        // The name comes from a subquery, not a join, so an address shared by several output nodes
        // still gives its cell once, with the name of the node of lowest rowid. The inner SELECT
        // applies the limit in rowid order before the outer one sorts by row and column.
        result = readCells(__PRETTY_FUNCTION__,
                           "SELECT c.wall_id AS wall_id, c.ip AS ip, (SELECT o.name FROM " + quoted(m_outputTable) +
                               " AS o WHERE o.ip = c.ip AND c.ip <> '' ORDER BY o.rowid LIMIT 1) AS name, c.row AS row,"
                               " c.col AS col, c.width AS width, c.height AS height FROM (SELECT rowid AS rowid, wall_id,"
                               " ip, row, col, width, height FROM " + quoted(m_table) +
                               " WHERE wall_id = ? ORDER BY rowid LIMIT ?) AS c ORDER BY c.row, c.col, c.rowid",
                           [&](Statement &query) { query.bindInt(wallId).bindInt(limit); }, true, rows);
    });
    out.insert(out.end(), cells.begin(), cells.end());
    return result;
}

int WallNodeTable::getAllWallNodeList(std::vector<WallNodeInfo> &out)
{
    return readCells(__PRETTY_FUNCTION__,
                     "SELECT wall_id, ip, row, col, width, height FROM " + quoted(m_table) +
                         " ORDER BY wall_id, row, col, rowid",
                     nullptr, false, out);
}

int WallNodeTable::getBoundCells(const std::vector<int> &wallIds, std::vector<WallNodeInfo> &out)
{
    // The ids go in batches of kIdsPerStatement, as SQLite limits the parameters of a statement:
    // twice that number plus 3 ids make three statements, the last with count 3. Cells are sorted
    // within a batch only, and an id repeated in two batches gives its cells twice. An empty list
    // runs nothing and returns 0.
    for (std::size_t first = 0; first < wallIds.size(); first += kIdsPerStatement) {
        const std::size_t count = std::min(kIdsPerStatement, wallIds.size() - first);
        const int rc = readCells(__PRETTY_FUNCTION__,
                                 "SELECT wall_id, ip, row, col, width, height FROM " + quoted(m_table) +
                                     " WHERE ip <> '' AND wall_id" + inList(count) + " ORDER BY wall_id, row, col, rowid",
                                 [&](Statement &query) {
                                     for (std::size_t i = first; i < first + count; ++i)
                                         query.bindInt(wallIds[i]);
                                 },
                                 false, out);
        // Cells from earlier batches stay in out when a later one fails.
        if (rc != 0)
            return rc;
    }
    return 0;
}

std::uint64_t WallNodeTable::writeSerial() const
{
    // The serial moves when a writing statement is prepared, even if it then changes no row. Equal
    // numbers therefore mean the cells are unchanged, while a larger one only means they should be
    // read again.
    return tableWriteSerial(m_table);
}

int WallNodeTable::unbind(int wallId, const char *ip)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // Clears each cell of this wall that holds the address, should it sit in more than one.
    const int cells = Statement(op.db(), "UPDATE " + quoted(m_table) + " SET ip = '' WHERE wall_id = ? AND ip = ?")
                          .bindInt(wallId)
                          .bindText(ip)
                          .run();
    Statement(op.db(), "UPDATE " + quoted(m_audioStateTable) + " SET ip = '' WHERE wall_id = ?").bindInt(wallId).run();
    if (cells != SQLITE_OK)
        return 4;
    return DB_FINISH(op, 4);
}

// Frees the address in the cells of all walls at once; unlike the form above, it does not touch
// the audio state table.
int WallNodeTable::unbind(const char *ip)
{
    return DB_SINGLE_WRITE("UPDATE " + quoted(m_table) + " SET ip = '' WHERE ip = ?",
                           [&](Statement &update) { update.bindText(ip); }, 4);
}

WallAudioNodeTable::WallAudioNodeTable() : m_table("dp_wall_audio_node"), m_outputTable("dp_output_id")
{
}

int WallAudioNodeTable::getList(int wallId, std::vector<WallAudioNode> &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The wall's first audio outputs in table order, each with the id of one node of its
    // address: what the read costs follows the outputs it gives.
    Statement query(op.db(), "SELECT a.wall_id AS wall_id, a.ip AS ip, (SELECT o.id FROM " + quoted(m_outputTable) +
                                 " AS o WHERE o.ip = a.ip ORDER BY o.rowid LIMIT 1) AS id FROM " + quoted(m_table) +
                                 " AS a WHERE a.wall_id = ? ORDER BY a.rowid LIMIT ?");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(wallId).bindInt(kMaxListedRows + 1);
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        WallAudioNode node;
        std::memset(&node, 0, sizeof node);
        node.wall_id = query.intValue("wall_id");
        node.id = query.intValue("id");
        query.textValue("ip", node.ip, sizeof node.ip);
        out.push_back(node);
        ++found;
    }
    // The cap counts only rows read by this call. With 10 rows already in out and 4097 found, the
    // size is 4107 and the cap 4107 - 4097 + 4096 = 4106, so one row is dropped and reported. With
    // 3 found the cap is also 4106, above the size of 13, and nothing is cut.
    if (keepAtMost(out, int(out.size()) - found + kMaxListedRows))
        reportRowsLeftOut("a wall", "audio outputs", kMaxListedRows);
    // A wall without audio outputs gives 8, the same code as a query that could not be prepared.
    return found > 0 ? 0 : 8;
}

int WallAudioNodeTable::insertOne(const WallAudioNode *node)
{
    if (!node) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) + " (ip, wall_id) VALUES (?, ?)");
    const int rc = insert.bindText(node->ip, sizeof node->ip).bindInt(node->wall_id).run();
    if (rc != SQLITE_OK) {
        DB_REPORT("SQL:%s, error: %s ,  error ret : %d, \n", insert.sql(), insert.errorMessage(), rc);
        return 4;
    }
    return DB_FINISH(op, 4);
}

// Removes every row pairing this wall with the address. insertOne does not look for an existing
// pair, so there may be several.
int WallAudioNodeTable::deleteData(int wallId, const char *ip)
{
    return DB_SINGLE_WRITE("DELETE FROM " + quoted(m_table) + " WHERE wall_id = ? AND ip = ?",
                           [&](Statement &remove) { remove.bindInt(wallId).bindText(ip); }, 5);
}

int WallAudioNodeTable::deleteData(const char *ip)
{
    return DB_SINGLE_WRITE("DELETE FROM " + quoted(m_table) + " WHERE ip = ?",
                           [&](Statement &remove) { remove.bindText(ip); }, 5);
}

WallGridTable::WallGridTable() : m_table("dp_wall_grid")
{
}

int WallGridTable::getList(int wallId, std::vector<WallGridInfo> &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The wall's first grid rectangles, at most kMaxListedRows.
    Statement query(op.db(), "SELECT wall_id, left, top, width, height FROM " + quoted(m_table) +
                                 " WHERE wall_id = ? ORDER BY rowid LIMIT ?");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(wallId).bindInt(kMaxListedRows + 1);
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        // At this point the step has delivered row 4097, which only proves that more are stored;
        // it is reported and not appended. Rows that out held before the call do not count, as
        // found starts at 0.
        if (found == kMaxListedRows) {
            reportRowsLeftOut("a wall", "grid rectangles", kMaxListedRows);
            break;
        }
        WallGridInfo rect;
        std::memset(&rect, 0, sizeof rect);
        rect.wall_id = query.intValue("wall_id");
        rect.left = query.intValue("left");
        rect.top = query.intValue("top");
        rect.width = query.intValue("width");
        rect.height = query.intValue("height");
        out.push_back(rect);
        ++found;
    }
    return found > 0 ? 0 : 8;
}

int WallGridTable::inserDataList(int wallId, const std::vector<WallGridInfo> &list)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The old rectangles go first, in the same operation as the inserts, so the list replaces the
    // wall's grid. An empty list leaves the wall with none. The delete goes by wallId but the
    // inserts by each rectangle's own wall_id, so the caller must have filled in the same wall.
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE wall_id = ?").bindInt(wallId).run();
    const std::string insertSql = "INSERT INTO " + quoted(m_table) + " (wall_id, left, top, width, height) VALUES (?, ?, ?, ?, ?)";
    int result = 0;
    for (const WallGridInfo &rect : list) {
        Statement insert(op.db(), insertSql);
        const int rc =
            insert.bindInt(rect.wall_id).bindInt(rect.left).bindInt(rect.top).bindInt(rect.width).bindInt(rect.height).run();
        result = rc == SQLITE_OK ? 0 : 4;
        if (rc != SQLITE_OK) {
            DB_REPORT("SQL:%s\n", insert.sql());
            DB_REPORT("error: %s ,  error ret : %d, \n", insert.errorMessage(), rc);
        }
    }
    const int finished = DB_FINISH(op, 4);
    return result != 0 ? result : finished;
}

} // namespace SQLiteDB
