/*
 * Edits and reads the live windows of matrix outputs, and keeps a saved copy of them for hiding a
 * matrix. MatrixWindowTable supplies conditions, binders and sort orders to shared row routines,
 * with shape() telling them how the table is keyed. MatrixHideWindowTable copies between the live
 * tables and the hide tables: saveWindows fills the copy and callWindows puts it back. The copy
 * has to be saved before it is called, and countWindows can tell beforehand whether it holds
 * windows.
 */
#include "db/matrixwindowtable.h"

#include "db/dboperation.h"
#include "db/tablewrites.h"

#include <sqlite3.h>

namespace SQLiteDB {

MatrixWindowTable::MatrixWindowTable() : m_table("dp_matrix_window"), m_sourcePlanTable("dp_source_plan")
{
}

// The one description of table and key that creating, reading and modifying share. Taking both the
// condition and its binds from it keeps placeholders and values matched.
WindowTableShape MatrixWindowTable::shape() const
{
    return {m_table, true, "matrix_id"};
}

int MatrixWindowTable::Create_Window(const WindowInfo *window)
{
    // Tested before the database is opened, so a null record gives 7 even when there is no
    // database, and the later dereferences are valid.
    if (!window) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The delete runs in the same operation that insertReplacingWindow receives, because a failed
    // insert must be able to bring the old row back. Its own result is not looked at; the insert
    // decides.
    Statement remove(op.db(), "DELETE FROM " + quoted(m_table) + shape().keyCondition());
    shape().bindKey(remove, *window).run();
    return insertReplacingWindow(op, __PRETTY_FUNCTION__, shape(), *window);
}

int MatrixWindowTable::Delete_Window(int id, int matrixId)
{
    // Without an address the condition spans outputs: if window 3 stands on two outputs of the
    // matrix, both rows go. The overload below removes just one of them.
    return deleteWindowRows(__PRETTY_FUNCTION__, m_table, "id = ? AND wall_id = ?",
                            [&](Statement &remove) { remove.bindInt(id).bindInt(matrixId); }, false, matrixId);
}

int MatrixWindowTable::Delete_Window(int id, int matrixId, const std::string &ip)
{
    return deleteWindowRows(__PRETTY_FUNCTION__, m_table, "id = ? AND wall_id = ? AND ip = ?",
                            [&](Statement &remove) { remove.bindInt(id).bindInt(matrixId).bindText(ip); }, false,
                            matrixId);
}

int MatrixWindowTable::Clear_Wall_Windows(int matrixId, const std::string &ip)
{
    return deleteWindowRows(__PRETTY_FUNCTION__, m_table, "wall_id = ? AND ip = ?",
                            [&](Statement &remove) { remove.bindInt(matrixId).bindText(ip); }, true, matrixId);
}

void MatrixWindowTable::Get_Windows(int matrixId, std::vector<WindowInfo> &out)
{
    // Equal levels fall back to stored order. Rows stored with levels 2, 1, 1 come out as the
    // second, the third and then the first.
    readWindowRows(__PRETTY_FUNCTION__, shape(), " WHERE wall_id = ? ORDER BY level ASC, rowid ASC",
                   [matrixId](Statement &query) { query.bindInt(matrixId); }, out);
}

int MatrixWindowTable::Get_Windows(int matrixId, const std::string &ip, std::vector<WindowInfo> &out)
{
    return readWindowRows(__PRETTY_FUNCTION__, shape(), " WHERE wall_id = ? AND ip = ? ORDER BY level ASC, rowid ASC",
                   [&](Statement &query) { query.bindInt(matrixId).bindText(ip); }, out);
}

void MatrixWindowTable::Get_Window(int matrixId, const std::string &ip, int id, std::vector<WindowInfo> &out)
{
    readWindowRows(__PRETTY_FUNCTION__, shape(), " WHERE wall_id = ? AND ip = ? AND id = ? ORDER BY rowid ASC",
                   [&](Statement &query) { query.bindInt(matrixId).bindText(ip).bindInt(id); }, out);
}

void MatrixWindowTable::Get_Source_Windows(const std::string &sourceId, std::vector<WindowInfo> &out)
{
    // There is no matrix condition, so sorting by matrix and then address keeps the windows of one
    // output together.
    readWindowRows(__PRETTY_FUNCTION__, shape(), " WHERE source_id = ? ORDER BY wall_id ASC, ip ASC, rowid ASC",
                   [&sourceId](Statement &query) { query.bindText(sourceId); }, out);
}

int MatrixWindowTable::Get_Sources_Windows(const std::vector<std::string> &sourceIds, std::vector<WindowInfo> &out)
{
    // Only the sort order is passed; the condition on the sources is built from the list by the
    // helper.
    return readWindowRowsOfSources(__PRETTY_FUNCTION__, shape(), sourceIds, "ORDER BY wall_id ASC, ip ASC, rowid ASC", out);
}

std::uint64_t MatrixWindowTable::writeSerial() const
{
    // Asked by table name and not by object, so separate MatrixWindowTable objects read the same
    // serial.
    return tableWriteSerial(m_table);
}

// With one window on a source that has three rows in the source plan table, this lists one row,
// where a join would list three.
void MatrixWindowTable::Get_Source_Plan_Windows(int matrixId, std::vector<WindowInfo> &out)
{
    // A sub-query, so a polling source with several members still lists each window once.
    readWindowRows(__PRETTY_FUNCTION__, shape(),
                   " WHERE wall_id = ? AND source_id IN (SELECT source_id FROM " + quoted(m_sourcePlanTable) +
                       ") ORDER BY ip ASC, rowid ASC",
                   [matrixId](Statement &query) { query.bindInt(matrixId); }, out);
}

// The record must carry the window's id, matrix and address as well as the new rectangle, because
// the key from shape() finds the row. The same holds for the two methods below, which differ only
// in the part they name.
int MatrixWindowTable::Modify_Window_Rect(const WindowInfo *window)
{
    return modifyWindowPart(__PRETTY_FUNCTION__, shape(), window, WindowPart::Rect);
}

int MatrixWindowTable::Modify_Window_Source(const WindowInfo *window)
{
    return modifyWindowPart(__PRETTY_FUNCTION__, shape(), window, WindowPart::Source);
}

int MatrixWindowTable::Modify_Window_Stream_Type(const WindowInfo *window)
{
    return modifyWindowPart(__PRETTY_FUNCTION__, shape(), window, WindowPart::StreamType);
}

MatrixHideWindowTable::MatrixHideWindowTable()
    : m_windowTable("dp_matrix_window"), m_hideWindowTable("dp_matrix_hide_window"),
      m_audioStateTable("dp_matrix_audiostate"), m_hideAudioStateTable("dp_matrix_hide_audiostate"), m_key("id")
{
}

SavedCopyTables MatrixHideWindowTable::tables() const
{
    // Each live table is followed by its saved one, the same order MatrixSceneTable uses for
    // scenes.
    return {m_windowTable, m_hideWindowTable, m_audioStateTable, m_hideAudioStateTable, true};
}

int MatrixHideWindowTable::saveWindows(int matrixId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The helper works inside the operation opened here, so clearing the old copy and writing the
    // new one succeed or fail together.
    return saveHiddenCopy(op, __PRETTY_FUNCTION__, tables(), matrixId);
}

int MatrixHideWindowTable::callWindows(int matrixId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The two zeros are the scene id the hidden copy is kept under and the user whose live windows
    // are replaced.
    return restoreSavedCopy(op, __PRETTY_FUNCTION__, tables(), matrixId, 0, 0);
}

int MatrixHideWindowTable::countWindows(int matrixId)
{
    DbOperation op;
    // Failure gives 0 here and not the usual 1, since 1 would read as one saved window.
    if (!op.isOpen())
        return 0;
    // The count is named n because values are fetched by column name. COUNT yields a row even when
    // nothing matches, so an empty copy gives 0 through the normal path.
    Statement query(op.db(), "SELECT COUNT(*) AS n FROM " + quoted(m_hideWindowTable) + " WHERE wall_id = ?");
    if (!query.isPrepared())
        return 0;
    query.bindInt(matrixId);
    return query.step() == SQLITE_ROW ? query.intValue("n") : 0;
}

} // namespace SQLiteDB
