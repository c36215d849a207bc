#include "db/wallwindowtable.h"

#include "db/dboperation.h"
#include "db/savedcopy.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

WallWindowTable::WallWindowTable() : m_table("dp_wall_window")
{
}

int WallWindowTable::Create_Window(const WindowInfo *window)
{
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
    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) + " (" + kWindowColumns +
                                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (bindWindowInfo(insert, *window).run() != SQLITE_OK) {
        DB_REPORT("%s \n", insert.sql());
        DB_REPORT("insert window table error: %s !\n", insert.errorMessage());
        // The delete above would otherwise lose the window that was there.
        op.rollback();
        return 4;
    }
    return DB_FINISH(op, 4);
}

int WallWindowTable::Delete_Window(int id, int wallId, int /*userId*/)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement remove(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE id = ? AND wall_id = ?");
    if (remove.bindInt(id).bindInt(wallId).run() != SQLITE_OK) {
        DB_REPORT("SQL:%s \n", remove.sql());
        DB_REPORT("delete window error!\n");
        return 5;
    }
    return DB_FINISH(op, 5);
}

int WallWindowTable::Clear_Wall_Windows(int wallId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement remove(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE wall_id = ?");
    if (remove.bindInt(wallId).run() != SQLITE_OK) {
        DB_REPORT("SQL:%s \n", remove.sql());
        DB_REPORT("delete wall(%d) window error!\n", wallId);
        return 5;
    }
    return DB_FINISH(op, 5);
}

int WallWindowTable::modifyWindow(const char *function, const WindowInfo *window, const std::string &assignments,
                                  const Binder &bind)
{
    if (!window) {
        report(function, __LINE__, "param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement check(op.db(), "SELECT id FROM " + quoted(m_table) + " WHERE id = ? AND wall_id = ? LIMIT 1");
    check.bindInt(window->id).bindInt(window->wall_id);
    if (!rowExists(check, function, __LINE__, "check window table error: %s !\n")) {
        report(function, __LINE__, "the window data(id: %d wall_id:%d user_id: %d) is not exsit \n", window->id,
               window->wall_id, window->user_id);
        return 2;
    }
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET " + assignments + " WHERE id = ? AND wall_id = ?");
    bind(update);
    if (update.bindInt(window->id).bindInt(window->wall_id).run() != SQLITE_OK) {
        report(function, __LINE__, "SQL:%s \n", update.sql());
        report(function, __LINE__, "insert window table error: %s !\n", update.errorMessage());
        return 4;
    }
    return op.finish(4, function, __LINE__);
}

int WallWindowTable::Modify_Window_Level(const WindowInfo *window)
{
    return modifyWindow(__PRETTY_FUNCTION__, window, "level = ?", [&](Statement &update) { update.bindInt(window->level); });
}

int WallWindowTable::Modify_Window_Rect(const WindowInfo *window)
{
    return modifyWindow(__PRETTY_FUNCTION__, window, "left = ?, top = ?, width = ?, height = ?", [&](Statement &update) {
        update.bindInt(window->left).bindInt(window->top).bindInt(window->width).bindInt(window->height);
    });
}

int WallWindowTable::Modify_Window_Source(const WindowInfo *window)
{
    return modifyWindow(__PRETTY_FUNCTION__, window,
                        "input_id = ?, source_id = ?, source_type = ?, media_url = ?, sub_media_url = ?, stream_type = ?,"
                        " has_audio = ?, protocol = ?, b_server = ?, server_ip = ?",
                        [&](Statement &update) {
                            update.bindInt(window->input_id)
                                .bindText(window->source_id, sizeof window->source_id)
                                .bindInt(window->source_type)
                                .bindText(window->media_url, sizeof window->media_url)
                                .bindText(window->sub_media_url, sizeof window->sub_media_url)
                                .bindInt(window->stream_type)
                                .bindInt(window->has_audio)
                                .bindInt(window->protocol)
                                .bindInt(window->b_server)
                                .bindText(window->server_ip, sizeof window->server_ip);
                        });
}

int WallWindowTable::Modify_Window_Stream_Type(const WindowInfo *window)
{
    return modifyWindow(__PRETTY_FUNCTION__, window, "stream_type = ?",
                        [&](Statement &update) { update.bindInt(window->stream_type); });
}

void WallWindowTable::readWindows(const char *function, const std::string &tail, const Binder &bind,
                                  std::vector<WindowInfo> &out)
{
    DbOperation op;
    if (!op.isOpen())
        return;
    Statement query(op.db(), std::string("SELECT ") + kWindowColumns + " FROM " + quoted(m_table) + tail);
    if (!query.isPrepared()) {
        report(function, __LINE__, "SQL:%s\n", query.sql());
        return;
    }
    bind(query);
    while (query.step() == SQLITE_ROW) {
        WindowInfo window;
        std::memset(&window, 0, sizeof window);
        readWindowInfo(query, window);
        out.push_back(window);
    }
}

void WallWindowTable::Get_Windows(int wallId, int /*userId*/, std::vector<WindowInfo> &out)
{
    readWindows(__PRETTY_FUNCTION__, " WHERE wall_id = ? AND user_id = 0 ORDER BY level ASC, rowid ASC",
                [wallId](Statement &query) { query.bindInt(wallId); }, out);
}

void WallWindowTable::Get_Source_Windows(const std::string &sourceId, std::vector<WindowInfo> &out)
{
    readWindows(__PRETTY_FUNCTION__, " WHERE source_id = ? ORDER BY wall_id ASC, rowid ASC",
                [&sourceId](Statement &query) { query.bindText(sourceId); }, out);
}

WallHideWindowTable::WallHideWindowTable()
    : m_windowTable("dp_wall_window"), m_hideWindowTable("dp_wall_hide_window"), m_audioStateTable("dp_wall_audiostate"),
      m_hideAudioStateTable("dp_wall_hide_audiostate")
{
}

SavedCopyTables WallHideWindowTable::tables() const
{
    return {m_windowTable, m_hideWindowTable, m_audioStateTable, m_hideAudioStateTable};
}

int WallHideWindowTable::saveWindows(int wallId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    for (const std::string *table : {&m_hideWindowTable, &m_hideAudioStateTable}) {
        if (Statement(op.db(), "DELETE FROM " + quoted(*table) + " WHERE wall_id = ?").bindInt(wallId).run() != SQLITE_OK) {
            op.rollback();
            return 5;
        }
    }
    const SavedCopyTables copy = tables();
    for (const std::string &sql : {saveWindowsSql(copy), saveAudioStatesSql(copy)}) {
        Statement insert(op.db(), sql);
        if (insert.bindInt(0).bindInt(wallId).run() != SQLITE_OK) {
            DB_REPORT("%s \n", insert.sql());
            DB_REPORT("insert scene table error: %s !\n", insert.errorMessage());
            op.rollback();
            return 4;
        }
    }
    return DB_FINISH(op, 4);
}

int WallHideWindowTable::callWindows(int wallId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return restoreSavedCopy(op, __PRETTY_FUNCTION__, tables(), wallId, 0, 0);
}

} // namespace SQLiteDB
