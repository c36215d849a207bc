/*
 * Reads and replaces the split cells of a matrix output, selected by matrix id, address and
 * channel. Both readers go through readGridCells and differ only in their answer for an output
 * without cells: getList gives 8, readCells 0. A write deletes the old cells and inserts the new
 * ones on a single DbOperation, which is finished once after the last insert.
 */
#include "db/matrixgridtable.h"

#include "db/tableslice.h"

#include "db/dboperation.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

MatrixGridTable::MatrixGridTable() : m_table("dp_matrix_outputs_grid")
{
}

namespace {

// The cells of (matrix, address, channel) appended in stored order, at most
// kMaxListedRows; reports name function. 0 read; 8 not prepared or a step failed; 1.
int readGridCells(const char *function, const std::string &table, int matrixId, const std::string &ip, int channel,
                  std::vector<MatrixGridInfo> &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT wall_id, ip, channel, left, top, width, height FROM " + quoted(table) +
                                 " WHERE wall_id = ? AND ip = ? AND channel = ? ORDER BY rowid LIMIT ?");
    if (!query.isPrepared()) {
        reportPrepareError(function, __LINE__, query);
        return 8;
    }
    // One row more than kMaxListedRows is asked for, to tell a list that just fits from one that
    // is cut: with a maximum of 100, a 101st row would only set off the report below and not be
    // appended.
    query.bindInt(matrixId).bindText(ip).bindInt(channel).bindInt(kMaxListedRows + 1);
    int found = 0;
    int rc = SQLITE_DONE;
    while ((rc = query.step()) == SQLITE_ROW) {
        if (found == kMaxListedRows) {
            reportRowsLeftOut("a matrix output", "grid rectangles", kMaxListedRows);
            // A cut list counts as read; with SQLITE_ROW left in rc the check after the loop would
            // report an error and return 8.
            rc = SQLITE_DONE;
            break;
        }
        MatrixGridInfo cell;
        std::memset(&cell, 0, sizeof cell);
        cell.wall_id = query.intValue("wall_id");
        query.textValue("ip", cell.ip, sizeof cell.ip);
        cell.channel = query.intValue("channel");
        cell.left = query.intValue("left");
        cell.top = query.intValue("top");
        cell.width = query.intValue("width");
        cell.height = query.intValue("height");
        out.push_back(cell);
        ++found;
    }
    // Cells read before a failing step are already in out, so after an 8 the caller's list may
    // have grown.
    if (rc != SQLITE_DONE) {
        report(function, __LINE__, "SQL:%s\n", query.sql());
        report(function, __LINE__, "error: %s ,  error ret : %d, \n", query.errorMessage(), rc);
        return 8;
    }
    return 0;
}

} // namespace

int MatrixGridTable::getList(int matrixId, const std::string &ip, int channel, std::vector<MatrixGridInfo> &out)
{
    // out may hold cells from earlier calls, so only growth counts: 4 cells before and 4 after
    // give 8, 4 before and 6 after give 0.
    const std::size_t before = out.size();
    const int rc = readGridCells(__PRETTY_FUNCTION__, m_table, matrixId, ip, channel, out);
    if (rc != 0)
        return rc;
    return out.size() > before ? 0 : 8;
}

int MatrixGridTable::readCells(int matrixId, const std::string &ip, int channel, std::vector<MatrixGridInfo> &out)
{
    return readGridCells(__PRETTY_FUNCTION__, m_table, matrixId, ip, channel, out);
}

int MatrixGridTable::inserDataList(int matrixId, const std::string &ip, int channel,
                                   const std::vector<MatrixGridInfo> &cells)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // With an empty list this delete is the only statement, and the channel is left without cells.
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE wall_id = ? AND ip = ? AND channel = ?")
        .bindInt(matrixId)
        .bindText(ip)
        .bindInt(channel)
        .run();
    int result = 0;
    const std::string sql = "INSERT INTO " + quoted(m_table) +
                            " (wall_id, ip, channel, left, top, width, height) VALUES (?, ?, ?, ?, ?, ?, ?)";
    for (const MatrixGridInfo &cell : cells) {
        Statement insert(op.db(), sql);
        const int rc = insert.bindInt(cell.wall_id)
                           .bindText(cell.ip, sizeof cell.ip)
                           .bindInt(cell.channel)
                           .bindInt(cell.left)
                           .bindInt(cell.top)
                           .bindInt(cell.width)
                           .bindInt(cell.height)
                           .run();
        if (rc != SQLITE_OK) {
            DB_REPORT("SQL:%s\n", insert.sql());
            DB_REPORT("error: %s ,  error ret : %d, \n", insert.errorMessage(), rc);
        }
        // Each cell overwrites the result of the one before: stored, failed, stored ends as 0, and
        // stored, stored, failed as 4.
        result = rc == SQLITE_OK ? 0 : 4;
    }
    const int committed = DB_FINISH(op, 4);
    // A 4 from the inserts does not stop the commit, so the cells that went in are kept; it is
    // returned only when finishing gave 0.
    return committed != 0 ? committed : result;
}

} // namespace SQLiteDB
