/*
 * Binds decoder outputs to matrices, reads them joined with their node's row, and updates or
 * removes the bindings. All reads end in readList, which builds one query from a condition, a
 * binder for its values and a sort order; readOne, both getOne overloads, getList and
 * checkOutputExist only choose these. bindOne and deleteNode each change several tables on one
 * DbOperation and roll back when the binding itself cannot be written. Updates keyed on matrix and
 * address share updateOutput, while updateGrid goes by address alone.
 */
#include "db/matrixoutputtable.h"

#include "db/tableslice.h"

#include "db/dboperation.h"
#include "db/walltable.h"
#include "db/windowrows.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

namespace {

// The binding's own columns, as the bounded read takes them.
const char *const kBindingColumns =
    "wall_id, ip, sort, channel, grid_standard, grid_row, grid_col, grid_mode, grid_tw, grid_th, audio_mode, protocol,"
    " open_protocol, rotation, pic_path, client_pic_path";

// The binding (a) with its node (b); an output whose node has no row still reads.
const char *const kOutputColumns =
    "b.id AS id, a.wall_id AS wall_id, a.ip AS ip, b.width AS width, b.height AS height, a.sort AS sort,"
    " a.channel AS channel, a.grid_standard AS grid_standard, a.grid_row AS grid_row, a.grid_col AS grid_col,"
    " a.grid_mode AS grid_mode, a.grid_tw AS grid_tw, a.grid_th AS grid_th, a.audio_mode AS audio_mode,"
    " a.protocol AS protocol, a.open_protocol AS open_protocol, a.rotation AS rotation, a.pic_path AS pic_path,"
    " a.client_pic_path AS client_pic_path, b.name AS name, b.dev_model AS dev_model, b.state AS state, b.hz AS hz";

// Columns are fetched by the aliases of kOutputColumns, so a column added or renamed there needs
// the same change here. grid_mode_name is not among them and keeps the zeros that readList put
// there.
void readOutput(const Statement &row, MatrixOutputInfo &out)
{
    out.id = row.intValue("id");
    out.wall_id = row.intValue("wall_id");
    row.textValue("ip", out.ip, sizeof out.ip);
    out.width = row.intValue("width");
    out.height = row.intValue("height");
    // Another PC's or a fetched file's row may hold any size; pictures are scaled to it.
    boundOutputSize(out.ip, out.width, out.height);
    out.sort = row.intValue("sort");
    out.channel = row.intValue("channel");
    out.grid_standard = row.intValue("grid_standard");
    out.grid_row = row.intValue("grid_row");
    out.grid_col = row.intValue("grid_col");
    out.grid_mode = row.intValue("grid_mode");
    out.grid_tw = row.intValue("grid_tw");
    out.grid_th = row.intValue("grid_th");
    out.audio_mode = row.intValue("audio_mode");
    out.protocol = row.intValue("protocol");
    out.open_protocol = row.intValue("open_protocol");
    out.rotation = row.intValue("rotation");
    row.textValue("pic_path", out.pic_path, sizeof out.pic_path);
    row.textValue("client_pic_path", out.client_pic_path, sizeof out.client_pic_path);
    row.textValue("name", out.name, sizeof out.name);
    out.dev_model = row.intValue("dev_model");
    out.state = row.intValue("state");
    out.hz = row.intValue("hz");
}

} // namespace

MatrixOutputTable::MatrixOutputTable()
    : m_table("dp_matrix_outputs"), m_gridTable("dp_matrix_outputs_grid"), m_windowTable("dp_matrix_window"),
      m_sceneWindowTable("dp_matrix_scene_window"), m_audioStateTable("dp_matrix_audiostate"),
      m_sceneAudioStateTable("dp_matrix_scene_audiostate"), m_hideWindowTable("dp_matrix_hide_window"),
      m_hideAudioStateTable("dp_matrix_hide_audiostate"), m_outputOsdTable("dp_matrix_output_osd"),
      m_nodeTable("dp_output_id"), m_key("id")
{
}

int MatrixOutputTable::bindOne(const MatrixOutputInfo &output)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // Looked up by address without the matrix id, so an output that belongs to another matrix is
    // refused as well. The check uses the same operation as the inserts that depend on it.
    Statement bound(op.db(), "SELECT " + m_key + " FROM " + quoted(m_table) + " WHERE ip = ? LIMIT 1");
    bound.bindText(output.ip, sizeof output.ip);
    if (rowExists(bound, __PRETTY_FUNCTION__, __LINE__))
        return 4;

    // Only these seven fields of the record are stored; the table's other columns, such as
    // rotation and the picture paths, get their column defaults.
    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) +
                                  " (wall_id, ip, channel, sort, grid_mode_name, audio_mode, protocol)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?)");
    int rc = insert.bindInt(output.wall_id)
                 .bindText(output.ip, sizeof output.ip)
                 .bindInt(output.channel)
                 .bindInt(output.sort)
                 .bindText(output.grid_mode_name, sizeof output.grid_mode_name)
                 .bindInt(output.audio_mode)
                 .bindInt(output.protocol)
                 .run();
    if (rc == SQLITE_OK) {
        // A new output hears nothing.
        Statement audio(op.db(), newAudioRowInsert(m_audioStateTable));
        // rc is reused so that the single check below covers both inserts: a failed audio row
        // undoes the binding too.
        rc = bindNewAudioRow(audio, output.wall_id, output.ip, sizeof output.ip).run();
        if (rc != SQLITE_OK)
            DB_REPORT("SQL:%s, error: %s ,  error ret : %d, \n", audio.sql(), audio.errorMessage(), rc);
    } else {
        DB_REPORT("SQL:%s, error: %s ,  error ret : %d, \n", insert.sql(), insert.errorMessage(), rc);
    }
    if (rc != SQLITE_OK) {
        // Half a binding would refuse every later attempt: nothing is bound.
        op.rollback();
        return 4;
    }
    return DB_FINISH(op, 4);
}

int MatrixOutputTable::checkOutputExist(int matrixId)
{
    std::vector<MatrixOutputInfo> found;
    // One row is enough to answer, and found is thrown away. The final false keeps a query that
    // cannot be prepared out of the reports; it then answers 8, like a matrix without outputs.
    return readList(__PRETTY_FUNCTION__, "a.wall_id = ?", [matrixId](Statement &query) { query.bindInt(matrixId); },
                    "b.sort ASC, a.rowid ASC", 1, found, false);
}

int MatrixOutputTable::deleteNode(const std::string &ip)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // A DELETE that matches nothing still gives SQLITE_OK, so for an address that is not bound the
    // rows left in the other tables are removed all the same.
    if (Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE ip = ?").bindText(ip).run() != SQLITE_OK) {
        // The address stays bound: keep everything that belongs to it.
        op.rollback();
        return 5;
    }
    // A file from another operator PC may lack some of these tables: their results do not count.
    const std::string *const dependents[] = {
        &m_gridTable,           &m_windowTable,     &m_sceneWindowTable,    &m_audioStateTable,
        &m_sceneAudioStateTable, &m_hideWindowTable, &m_hideAudioStateTable, &m_outputOsdTable,
    };
    // Matched by address alone, so rows stored under any matrix id go, those of scenes and hidden
    // sets included.
    for (const std::string *table : dependents)
        Statement(op.db(), "DELETE FROM " + quoted(*table) + " WHERE ip = ?").bindText(ip).run();
    return DB_FINISH(op, 5);
}

// condition is placed inside the inner SELECT, where only the binding table is visible as a, so it
// cannot name node columns; order is applied after the join and may use both a and b. Both become
// part of the SQL text, so values belong in bind, one for each placeholder of condition.
int MatrixOutputTable::readList(const char *function, const std::string &condition, const Binder &bind,
                                const char *order, int limit, std::vector<MatrixOutputInfo> &out, bool reportPrepare)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The first bindings of the condition in table order, each with one node of its
    // address: what the read costs follows the bindings it gives, however many rows a
    // file from elsewhere holds for one matrix or one address.
    const int first = limit > 0 ? limit : kMaxNodeRows + 1;
    // The limit cuts by rowid before the outer ORDER BY sorts. With binding rowid 5 of node sort 2
    // and rowid 9 of node sort 1, a limit of 1 gives rowid 5, while a limit of 2 gives 9 and then
    // 5. The join takes the node row with the lowest rowid for the address, so duplicate node rows
    // do not repeat an output, and as a LEFT JOIN it keeps a binding whose node is absent.
    Statement query(op.db(), std::string("SELECT ") + kOutputColumns + " FROM (SELECT rowid AS rowid, " +
                                 kBindingColumns + " FROM " + quoted(m_table) + " AS a WHERE " + condition +
                                 " ORDER BY rowid LIMIT " + std::to_string(first) + ") AS a LEFT JOIN " +
                                 quoted(m_nodeTable) + " b ON b.rowid = (SELECT rowid FROM " + quoted(m_nodeTable) +
                                 " WHERE ip = a.ip ORDER BY rowid LIMIT 1) ORDER BY " + order);
    if (!query.isPrepared()) {
        if (reportPrepare)
            reportPrepareError(function, __LINE__, query);
        return 8;
    }
    bind(query);
    int found = 0;
    while (query.step() == SQLITE_ROW) {
        MatrixOutputInfo output;
        // Clears the fields that no column fills and the bytes behind each string, as the record
        // is copied whole.
        std::memset(&output, 0, sizeof output);
        readOutput(query, output);
        out.push_back(output);
        ++found;
    }
    return found > 0 ? 0 : 8;
}

int MatrixOutputTable::readOne(const char *function, const std::string &condition, const Binder &bind,
                               MatrixOutputInfo &out)
{
    std::vector<MatrixOutputInfo> found;
    // Should several bindings match, the one with the lowest rowid is taken. Reading into a local
    // list keeps out as it was unless a row is found.
    const int rc = readList(function, condition, bind, "a.rowid ASC", 1, found);
    if (rc == 0)
        out = found.front();
    return rc;
}

int MatrixOutputTable::getList(int matrixId, std::vector<MatrixOutputInfo> &out)
{
    int result = 8;
    std::vector<MatrixOutputInfo> outputs;
    // The helper chooses the limit and calls the lambda, so the read's code has to leave through
    // result: it holds that of the latest call, or 8 if there was none. The rows gather in a list
    // of their own, apart from what out already holds.
    readNodeRows("a matrix", "outputs", outputs, [&](int limit, std::vector<MatrixOutputInfo> &rows) {
        result = readList(__PRETTY_FUNCTION__, "a.wall_id = ?", [matrixId](Statement &query) { query.bindInt(matrixId); },
                          "b.sort ASC, a.rowid ASC", limit, rows);
    });
    out.insert(out.end(), outputs.begin(), outputs.end());
    return result;
}

int MatrixOutputTable::getOne(int matrixId, const std::string &ip, MatrixOutputInfo &out)
{
    return readOne(__PRETTY_FUNCTION__, "a.wall_id = ? AND a.ip = ?",
                   [&](Statement &query) { query.bindInt(matrixId).bindText(ip); }, out);
}

int MatrixOutputTable::getOne(const std::string &ip, MatrixOutputInfo &out)
{
    return readOne(__PRETTY_FUNCTION__, "a.ip = ?", [&](Statement &query) { query.bindText(ip); }, out);
}

// Like readList, this takes SQL text and a binder: bind fills the placeholders of assignments,
// then the matrix id and address follow. For updatePic these are parameters 1 and 2, then 3 and 4.
// An output that is not bound is no error here, because an UPDATE without a matching row succeeds;
// 6 means that SQLite refused the write or the operation could not be finished. function is the
// public method's name, so that reports point to it.
int MatrixOutputTable::updateOutput(const char *function, int matrixId, const std::string &ip,
                                    const std::string &assignments, const Binder &bind)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET " + assignments + " WHERE wall_id = ? AND ip = ?");
    bind(update);
    const int rc = update.bindInt(matrixId).bindText(ip).run();
    if (rc != SQLITE_OK) {
        report(function, __LINE__, "SQL:%s, error: %s ,  error ret : %d, \n", update.sql(), update.errorMessage(), rc);
        return 6;
    }
    return op.finish(6, function, __LINE__);
}

int MatrixOutputTable::updateAudioMode(int matrixId, const std::string &ip, int audioMode)
{
    return updateOutput(__PRETTY_FUNCTION__, matrixId, ip, "audio_mode = ?",
                        [audioMode](Statement &update) { update.bindInt(audioMode); });
}

int MatrixOutputTable::updateGrid(const std::string &ip, int gridStandard, int gridMode, int gridRow, int gridCol,
                                  int gridTw, int gridTh)
{
    return DB_SINGLE_WRITE("UPDATE " + quoted(m_table) +
                               " SET grid_standard = ?, grid_mode = ?, grid_row = ?, grid_col = ?, grid_tw = ?,"
                               " grid_th = ? WHERE ip = ?",
                           [&](Statement &update) {
                               // The order must follow the placeholders in the text above, where
                               // grid_mode comes before grid_row and the address is last; swapping
                               // two of these integers would store them in the wrong columns
                               // without any error.
                               update.bindInt(gridStandard)
                                   .bindInt(gridMode)
                                   .bindInt(gridRow)
                                   .bindInt(gridCol)
                                   .bindInt(gridTw)
                                   .bindInt(gridTh)
                                   .bindText(ip);
                           },
                           6);
}

// Only the two paths are stored; the picture files themselves are not opened or checked here.
int MatrixOutputTable::updatePic(int matrixId, const std::string &ip, const std::string &picPath,
                                 const std::string &clientPicPath)
{
    return updateOutput(__PRETTY_FUNCTION__, matrixId, ip, "pic_path = ?, client_pic_path = ?",
                        [&](Statement &update) { update.bindText(picPath).bindText(clientPicPath); });
}

// Goes through the same UPDATE as updatePic, so the binding and its other columns stay, and no
// picture file is removed here.
int MatrixOutputTable::deletePic(int matrixId, const std::string &ip)
{
    return updateOutput(__PRETTY_FUNCTION__, matrixId, ip, "pic_path = ?, client_pic_path = ?",
                        [](Statement &update) { update.bindText("").bindText(""); });
}

} // namespace SQLiteDB
