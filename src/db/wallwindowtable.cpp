/*
 * Runs the SQL behind a wall's live windows and behind the copy kept while the wall is hidden. The
 * live-window methods mostly supply a WHERE clause, a binder for its placeholders and the table's
 * shape, and leave the work to shared routines. The hiding class passes one set of four table
 * names to both saving and restoring, so the two directions work on the same rows. A restore reads
 * what an earlier saveWindows left for that wall.
 */
#include "db/wallwindowtable.h"

#include "db/dboperation.h"
#include "db/savedcopy.h"
#include "db/tablewrites.h"
#include "db/windowrows.h"

#include <sqlite3.h>

namespace SQLiteDB {

WallWindowTable::WallWindowTable() : m_table("dp_wall_window")
{
}

int WallWindowTable::Create_Window(const WindowInfo *window)
{
    // Checked before the database is opened, so a null record gives 7 even when there is no
    // database.
    if (!window) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE id = ? AND wall_id = ? AND user_id = ?")
        .bindInt(window->id)
        .bindInt(window->wall_id)
        .bindInt(window->user_id)
        .run();
    return insertReplacingWindow(op, __PRETTY_FUNCTION__, shape(), *window);
}

int WallWindowTable::Delete_Window(int id, int wallId, int /*userId*/)
{
    // Placeholders are filled left to right, so id is bound before wallId. Swapped, a request for
    // window 7 of wall 2 would delete window 2 of wall 7.
    return deleteWindowRows(__PRETTY_FUNCTION__, m_table, "id = ? AND wall_id = ?",
                            [&](Statement &remove) { remove.bindInt(id).bindInt(wallId); }, false, wallId);
}

int WallWindowTable::Clear_Wall_Windows(int wallId)
{
    return deleteWindowRows(__PRETTY_FUNCTION__, m_table, "wall_id = ?",
                            [&](Statement &remove) { remove.bindInt(wallId); }, true, wallId);
}

WindowTableShape WallWindowTable::shape() const
{
    // Modifying, inserting and reading take the table from here, while the two delete methods pass
    // m_table themselves.
    return {m_table, false, "wall_id"};
}

// The modify methods differ only in the WindowPart they pass on.
int WallWindowTable::Modify_Window_Level(const WindowInfo *window)
{
    return modifyWindowPart(__PRETTY_FUNCTION__, shape(), window, WindowPart::Level);
}

int WallWindowTable::Modify_Window_Rect(const WindowInfo *window)
{
    return modifyWindowPart(__PRETTY_FUNCTION__, shape(), window, WindowPart::Rect);
}

int WallWindowTable::Modify_Window_Source(const WindowInfo *window)
{
    return modifyWindowPart(__PRETTY_FUNCTION__, shape(), window, WindowPart::Source);
}

int WallWindowTable::Modify_Window_Stream_Type(const WindowInfo *window)
{
    return modifyWindowPart(__PRETTY_FUNCTION__, shape(), window, WindowPart::StreamType);
}

int WallWindowTable::Get_Windows(int wallId, int /*userId*/, std::vector<WindowInfo> &out)
{
    // Equal levels fall back to rowid, which keeps the stacking stable between loads: rowids 1, 2,
    // 3 with levels 2, 1, 1 come out as 2, 3, 1.
    return readWindowRows(__PRETTY_FUNCTION__, shape(), " WHERE wall_id = ? AND user_id = 0 ORDER BY level ASC, rowid ASC",
                   [wallId](Statement &query) { query.bindInt(wallId); }, out);
}

void WallWindowTable::Get_Window(int wallId, int id, std::vector<WindowInfo> &out)
{
    // The result code is dropped, so an unchanged out can mean no such window or a failed read.
    readWindowRows(__PRETTY_FUNCTION__, shape(), " WHERE wall_id = ? AND user_id = 0 AND id = ? ORDER BY rowid ASC",
                   [wallId, id](Statement &query) { query.bindInt(wallId).bindInt(id); }, out);
}

void WallWindowTable::Get_Source_Windows(const std::string &sourceId, std::vector<WindowInfo> &out)
{
    // No user condition here, unlike the two readers above.
    readWindowRows(__PRETTY_FUNCTION__, shape(), " WHERE source_id = ? ORDER BY wall_id ASC, rowid ASC",
                   [&sourceId](Statement &query) { query.bindText(sourceId); }, out);
}

int WallWindowTable::Get_Sources_Windows(const std::vector<std::string> &sourceIds, std::vector<WindowInfo> &out)
{
    return readWindowRowsOfSources(__PRETTY_FUNCTION__, shape(), sourceIds, "ORDER BY wall_id ASC, rowid ASC", out);
}

std::uint64_t WallWindowTable::writeSerial() const
{
    return tableWriteSerial(m_table);
}

WallHideWindowTable::WallHideWindowTable()
    : m_windowTable("dp_wall_window"), m_hideWindowTable("dp_wall_hide_window"), m_audioStateTable("dp_wall_audiostate"),
      m_hideAudioStateTable("dp_wall_hide_audiostate")
{
}

SavedCopyTables WallHideWindowTable::tables() const
{
    // The order is live windows, saved windows, live audio, saved audio; a swapped pair would turn
    // a save into a restore.
    return {m_windowTable, m_hideWindowTable, m_audioStateTable, m_hideAudioStateTable};
}

int WallHideWindowTable::saveWindows(int wallId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return saveHiddenCopy(op, __PRETTY_FUNCTION__, tables(), wallId);
}

int WallHideWindowTable::callWindows(int wallId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return restoreSavedCopy(op, __PRETTY_FUNCTION__, tables(), wallId, 0, 0);
}

int WallHideWindowTable::countWindows(int wallId)
{
    DbOperation op;
    if (!op.isOpen())
        return 0;
    Statement query(op.db(), "SELECT COUNT(*) AS n FROM " + quoted(m_hideWindowTable) + " WHERE wall_id = ?");
    if (!query.isPrepared())
        return 0;
    query.bindInt(wallId);
    // COUNT(*) yields a row even for a wall without a copy, so anything but SQLITE_ROW is a failed
    // read.
    return query.step() == SQLITE_ROW ? query.intValue("n") : 0;
}

} // namespace SQLiteDB
