/*
 * Keeps the matrix rows and clears up what hangs on them. The readers share one column list and
 * one row reader, so they fill the same fields. insertOne and deleteOne each run several
 * statements inside one DbOperation, which is rolled back when the matrix row itself cannot be
 * written or removed and is otherwise finished by DB_FINISH. checkMatrixExist works on a
 * connection the caller already holds, which lets the plan and scene code test for a matrix in the
 * middle of their own work.
 */
#include "db/matrixtable.h"

#include "db/tableslice.h"

#include "db/dboperation.h"
#include "db/hiddenstate.h"
#include "db/usertable.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

namespace {

// Each column readMatrix asks for must be listed here. It reads by name, so the order is free, but
// a column missing from this list could not be found in the row.
const char *const kMatrixColumns = "id, name, sort, place_id, row, col, audio_mode";

// Every stored field but protocol; a null name reads as empty.
void readMatrix(const Statement &row, MatrixInfo &out)
{
    out.id = row.intValue("id");
    // Clearing first leaves no tail of a longer name when the caller reuses a record, as getOne
    // allows.
    std::memset(out.name, 0, sizeof out.name);
    row.textValue("name", out.name, sizeof out.name);
    out.sort = row.intValue("sort");
    out.place_id = row.intValue("place_id");
    out.row = row.intValue("row");
    out.col = row.intValue("col");
    out.audio_mode = row.intValue("audio_mode");
}

} // namespace

MatrixTable::MatrixTable()
    : m_table("dp_matrix"), m_sceneTable("dp_matrix_scene"), m_sceneWindowTable("dp_matrix_scene_window"),
      m_sceneAudioStateTable("dp_matrix_scene_audiostate"), m_hideWindowTable("dp_matrix_hide_window"),
      m_hideAudioStateTable("dp_matrix_hide_audiostate"), m_windowTable("dp_matrix_window"),
      m_outputTable("dp_matrix_outputs"), m_outputGridTable("dp_matrix_outputs_grid"),
      m_userMatrixTable("dp_user_matrix"), m_audioStateTable("dp_matrix_audiostate"), m_planTable("dp_matrix_plan"),
      m_planSceneTable("dp_matrix_plan_scene"), m_outputOsdTable("dp_matrix_output_osd"),
      m_layoutWindowTable("dp_matrix_layout_window"), m_layoutAudioStateTable("dp_matrix_layout_audiostate"),
      m_key("id"), m_adminName("admin")
{
}

// Rows are gathered in a local list and reach the caller's only at the end, so what the caller
// already holds is neither counted nor changed. The callback sets the result through its capture,
// since it returns nothing itself.
int MatrixTable::readList(const char *function, std::vector<MatrixInfo> &out)
{
    // Starting at 8 covers a failed prepare, where the callback leaves without setting a result.
    int result = 8;
    std::vector<MatrixInfo> matrices;
    readListedRows(
        "matrices", "matrices", matrices,
        [&](int limit, std::vector<MatrixInfo> &rows) {
            DbOperation op;
            if (!op.isOpen()) {
                result = 1;
                return;
            }
            // The limit comes from readListedRows. Ordering by rowid makes a shortened list hold
            // the earliest stored matrices instead of an arbitrary choice.
            Statement query(op.db(), std::string("SELECT ") + kMatrixColumns + " FROM " + quoted(m_table) +
                                         " ORDER BY rowid LIMIT ?");
            if (!query.isPrepared()) {
                reportPrepareError(function, __LINE__, query);
                return;
            }
            query.bindInt(limit);
            while (query.step() == SQLITE_ROW) {
                MatrixInfo matrix;
                // readMatrix does not set protocol, so without this it would hold an indeterminate
                // value.
                std::memset(&matrix, 0, sizeof matrix);
                readMatrix(query, matrix);
                rows.push_back(matrix);
            }
            result = rows.empty() ? 8 : 0;
        },
        kMaxCanvasRows);
    out.insert(out.end(), matrices.begin(), matrices.end());
    return result;
}

int MatrixTable::getAll(std::vector<MatrixInfo> &out)
{
    // Passing this method's own signature makes a prepare error name the public method that was
    // called, not readList.
    return readList(__PRETTY_FUNCTION__, out);
}

int MatrixTable::getList(int /*placeId*/, std::vector<MatrixInfo> &out, int /*userId*/)
{
    return readList(__PRETTY_FUNCTION__, out);
}

int MatrixTable::getOne(int id, MatrixInfo &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // Should several rows share the id, the first one stored is read.
    Statement query(op.db(), std::string("SELECT ") + kMatrixColumns + " FROM " + quoted(m_table) + " WHERE " + m_key +
                                 " = ? ORDER BY rowid LIMIT 1");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(id);
    if (query.step() != SQLITE_ROW)
        return 8;
    readMatrix(query, out);
    return 0;
}

// Replacing is delete and insert in one transaction. Grants of the old matrix go too, so users who
// had access to it lose it.
int MatrixTable::insertOne(const MatrixInfo &matrix)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE " + m_key + " = ?").bindInt(matrix.id).run();
    Statement(op.db(), "DELETE FROM " + quoted(m_userMatrixTable) + " WHERE wall_id = ?").bindInt(matrix.id).run();
    // The binds follow the column list one for one, eight of each; a new column needs its name,
    // its placeholder and its bind at the same position.
    int result = Statement(op.db(), "INSERT INTO " + quoted(m_table) +
                                        " (id, name, sort, place_id, row, col, audio_mode, protocol)"
                                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                     .bindInt(matrix.id)
                     .bindText(matrix.name, sizeof matrix.name)
                     .bindInt(matrix.sort)
                     .bindInt(matrix.place_id)
                     .bindInt(matrix.row)
                     .bindInt(matrix.col)
                     .bindInt(matrix.audio_mode)
                     .bindInt(matrix.protocol)
                     .run();
    if (result != SQLITE_OK) {
        // The deletes above would otherwise lose the matrix that was there.
        op.rollback();
        return result;
    }

    // A negative id means no administrator was found. The grant is then skipped and result keeps
    // the SQLITE_OK of the matrix insert.
    int adminId = -1;
    UserTable().getUserID(op.db(), m_adminName, &adminId);
    if (adminId >= 0)
        result = Statement(op.db(), "INSERT INTO " + quoted(m_userMatrixTable) + " (user_id, wall_id) VALUES (?, ?)")
                     .bindInt(adminId)
                     .bindInt(matrix.id)
                     .run();

    // A failed commit outranks the grant's code. If the grant insert gives 19 (SQLITE_CONSTRAINT)
    // and the commit succeeds, 19 is returned although the matrix is stored.
    const int committed = DB_FINISH(op, 4);
    return committed != 0 ? committed : result;
}

int MatrixTable::deleteOne(int id)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // A file from another operator PC may lack some of these tables: their results do not count.
    const std::string *const dependents[] = {
        &m_userMatrixTable,   &m_sceneTable,          &m_sceneWindowTable,  &m_sceneAudioStateTable,
        &m_hideWindowTable,   &m_hideAudioStateTable, &m_windowTable,       &m_outputTable,
        &m_outputGridTable,   &m_audioStateTable,     &m_layoutWindowTable, &m_layoutAudioStateTable,
        &m_planSceneTable,    &m_planTable,           &m_outputOsdTable,
    };
    for (const std::string *table : dependents)
        Statement(op.db(), "DELETE FROM " + quoted(*table) + " WHERE wall_id = ?").bindInt(id).run();
    // Takes the open operation, so that the rollback below can bring the hidden state back as
    // well.
    deleteHiddenState(op, 0, id);
    // The matrix row goes last, and its result alone decides between keeping and undoing the
    // deletes. An unknown id matches no row, which is no error in SQL.
    if (Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE " + m_key + " = ?").bindInt(id).run() != SQLITE_OK) {
        // The matrix stays: keep everything that belongs to it.
        op.rollback();
        return 5;
    }
    return DB_FINISH(op, 5);
}

int MatrixTable::updateDiv(int id, int row, int col)
{
    // Binds follow the placeholders: the two new values first, the id for the WHERE last.
    return DB_SINGLE_WRITE("UPDATE " + quoted(m_table) + " SET row = ?, col = ? WHERE " + m_key + " = ?",
                           [&](Statement &update) { update.bindInt(row).bindInt(col).bindInt(id); }, 4);
}

bool MatrixTable::checkMatrixExist(sqlite3 *db, int id)
{
    if (!db)
        return false;
    // No DbOperation is opened, because the caller may be inside a transaction and the answer has
    // to come from that same connection.
    Statement query(db, "SELECT " + m_key + " FROM " + quoted(m_table) + " WHERE " + m_key + " = ? LIMIT 1");
    query.bindInt(id);
    return rowExists(query, __PRETTY_FUNCTION__, __LINE__);
}

} // namespace SQLiteDB
