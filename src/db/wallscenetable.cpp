#include "db/wallscenetable.h"

#include "db/dboperation.h"
#include "db/walltable.h"

#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

WallSceneTable::WallSceneTable()
    : m_table("dp_wall_scene"), m_windowTable("dp_wall_window"), m_sceneWindowTable("dp_wall_scene_window"),
      m_audioStateTable("dp_wall_audiostate"), m_sceneAudioStateTable("dp_wall_scene_audiostate")
{
}

SavedCopyTables WallSceneTable::tables() const
{
    return {m_windowTable, m_sceneWindowTable, m_audioStateTable, m_sceneAudioStateTable};
}

namespace {

// The scene row of a new or received scene; a failure is reported under `function`.
bool insertSceneRow(sqlite3 *db, const char *function, const std::string &table, int wallId, int sceneId,
                    const char *name)
{
    Statement insert(db, "INSERT INTO " + quoted(table) + " (id, name, user_id, wall_id) VALUES (?, ?, ?, ?)");
    if (insert.bindInt(sceneId).bindText(name).bindInt(0).bindInt(wallId).run() == SQLITE_OK)
        return true;
    report(function, __LINE__, "%s \n", insert.sql());
    report(function, __LINE__, "insert scene table error: %s !\n", insert.errorMessage());
    return false;
}

} // namespace

int WallSceneTable::storeScene(const char *function, int wallId, const char *name, const Body &body)
{
    if (!name) {
        report(function, __LINE__, "name param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    if (!WallTable().checkWallExist(op.db(), wallId)) {
        report(function, __LINE__, "cann't insert the scene , because the wall(%d) is not exist\n", wallId);
        op.rollback();
        return 4;
    }
    return body(op);
}

int WallSceneTable::Create_Scene(int wallId, int sceneId, const char *name, int withAudio)
{
    // Reports inside the body name this operation.
    return storeScene(__PRETTY_FUNCTION__, wallId, name, [&](DbOperation &op) {
        Statement taken(op.db(), "SELECT id FROM " + quoted(m_table) + " WHERE wall_id = ? AND (id = ? OR name = ?) LIMIT 1");
        taken.bindInt(wallId).bindInt(sceneId).bindText(name);
        if (rowExists(taken, __PRETTY_FUNCTION__, __LINE__)) {
            DB_REPORT("cann't insert the scene , because the scene id(%d) or name(%s) is\texist\n", sceneId, name);
            op.rollback();
            return 4;
        }
        if (!insertSceneRow(op.db(), __PRETTY_FUNCTION__, m_table, wallId, sceneId, name)) {
            op.rollback();
            return 4;
        }
        std::vector<std::string> copies{saveWindowsSql(tables())};
        if (withAudio != 0)
            copies.push_back(saveAudioStatesSql(tables()));
        for (const std::string &sql : copies) {
            Statement copy(op.db(), sql);
            if (copy.bindInt(sceneId).bindInt(wallId).run() != SQLITE_OK) {
                DB_REPORT("%s \n", copy.sql());
                DB_REPORT("insert scene table error: %s !\n", copy.errorMessage());
                op.rollback();
                return 4;
            }
        }
        return DB_FINISH(op, 4);
    });
}

int WallSceneTable::Call_Scene(int wallId, int sceneId, int userId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement scene(op.db(), "SELECT id FROM " + quoted(m_table) + " WHERE id = ? AND wall_id = ? AND user_id = ? LIMIT 1");
    scene.bindInt(sceneId).bindInt(wallId).bindInt(userId);
    if (!rowExists(scene, __PRETTY_FUNCTION__, __LINE__)) {
        DB_REPORT("cann't call the scene's information , because the wall(%d) scene(%d) is not exist\n", wallId, sceneId);
        op.rollback();
        return 8;
    }
    return restoreSavedCopy(op, __PRETTY_FUNCTION__, tables(), wallId, sceneId, userId);
}

int WallSceneTable::deleteInOrder(const std::vector<BoundDelete> &deletes)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    for (const BoundDelete &remove : deletes) {
        Statement statement(op.db(), remove.first);
        for (int value : remove.second)
            statement.bindInt(value);
        if (statement.run() != SQLITE_OK) {
            // The scene stays whole rather than half-deleted.
            op.rollback();
            return 5;
        }
    }
    return DB_FINISH(op, 5);
}

int WallSceneTable::Delete_Scene(int wallId, int sceneId, int userId)
{
    return deleteInOrder({
        {"DELETE FROM " + quoted(m_sceneWindowTable) + " WHERE wall_id = ? AND scene_id = ? AND user_id = ?",
         {wallId, sceneId, userId}},
        {"DELETE FROM " + quoted(m_table) + " WHERE id = ? AND wall_id = ? AND user_id = ?", {sceneId, wallId, userId}},
        {"DELETE FROM " + quoted(m_sceneAudioStateTable) + " WHERE wall_id = ? AND scene_id = ?", {wallId, sceneId}},
    });
}

int WallSceneTable::Delete_All_Scenes(int wallId)
{
    std::vector<BoundDelete> deletes;
    for (const std::string *table : {&m_sceneWindowTable, &m_table, &m_sceneAudioStateTable})
        deletes.push_back({"DELETE FROM " + quoted(*table) + " WHERE wall_id = ?", {wallId}});
    return deleteInOrder(deletes);
}

int WallSceneTable::Get_SceneInfo(int wallId, std::vector<SceneInfo> &out)
{
    out.clear();
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT wall_id, id, name FROM " + quoted(m_table) +
                                 " WHERE wall_id = ? AND user_id = 0 ORDER BY id ASC, rowid ASC");
    if (!query.isPrepared()) {
        DB_REPORT("SQL:%s\n", query.sql());
        DB_REPORT("Get user's scene error\n");
        return query.prepareResult();
    }
    query.bindInt(wallId);
    while (query.step() == SQLITE_ROW) {
        SceneInfo scene;
        std::memset(&scene, 0, sizeof scene);
        scene.wall_id = query.intValue("wall_id");
        scene.id = query.intValue("id");
        query.textValue("name", scene.name, sizeof scene.name);
        out.push_back(scene);
    }
    return 0;
}

int WallSceneTable::Get_SceneName(int wallId, int sceneId, char *name)
{
    if (!name) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT name FROM " + quoted(m_table) +
                                 " WHERE wall_id = ? AND id = ? AND user_id = 0 ORDER BY rowid LIMIT 1");
    query.bindInt(wallId).bindInt(sceneId);
    const int rc = query.step();
    if (rc == SQLITE_ROW) {
        // A null name reads as empty.
        std::memset(name, 0, sizeof SceneInfo::name);
        query.textValue("name", name, sizeof SceneInfo::name);
        return 0;
    }
    if (rc != SQLITE_DONE) {
        DB_REPORT("%s \n", query.sql());
        return 8;
    }
    return 0;
}

int WallSceneTable::Rename_Scene(int wallId, int sceneId, const char *name)
{
    DbOperation op(DbOperation::Autocommit);
    if (!op.isOpen())
        return 1;
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET name = ? WHERE wall_id = ? AND id = ?");
    return update.bindText(name).bindInt(wallId).bindInt(sceneId).run() == SQLITE_OK ? 0 : 3;
}

int WallSceneTable::Sync_Scene(int wallId, int sceneId, const char *name)
{
    return storeScene(__PRETTY_FUNCTION__, wallId, name, [&](DbOperation &op) {
        Statement remove(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE id = ? AND wall_id = ?");
        if (remove.bindInt(sceneId).bindInt(wallId).run() != SQLITE_OK) {
            DB_REPORT("%s \n", remove.sql());
            op.rollback();
            return 4;
        }
        if (!insertSceneRow(op.db(), __PRETTY_FUNCTION__, m_table, wallId, sceneId, name)) {
            // The received row replaces the old one, or the old one stays.
            op.rollback();
            return 4;
        }
        return DB_FINISH(op, 4);
    });
}

WallSceneWindowTable::WallSceneWindowTable() : m_table("dp_wall_scene_window")
{
}

int WallSceneWindowTable::getSceneWindows(int wallId, int sceneId, std::vector<SceneWindowInfo> &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), std::string("SELECT scene_id, ") + kWindowColumns + " FROM " + quoted(m_table) +
                                 " WHERE wall_id = ? AND scene_id = ? ORDER BY level ASC, rowid ASC");
    if (!query.isPrepared()) {
        DB_REPORT("SQL:%s\n", query.sql());
        return 0;
    }
    query.bindInt(wallId).bindInt(sceneId);
    while (query.step() == SQLITE_ROW) {
        SceneWindowInfo window;
        std::memset(&window, 0, sizeof window);
        window.scene_id = query.intValue("scene_id");
        readWindowInfo(query, window);
        out.push_back(window);
    }
    return 0;
}

int WallSceneWindowTable::insertSceneWindow(const SceneWindowInfo *window)
{
    if (!window) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) + " (scene_id, " + kWindowColumns +
                                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bindInt(window->scene_id);
    if (bindWindowInfo(insert, *window).run() != SQLITE_OK) {
        DB_REPORT("%s \n", insert.sql());
        DB_REPORT("insert window table error: %s !\n", insert.errorMessage());
        return 4;
    }
    return DB_FINISH(op, 4);
}

WallSceneAudioStateTable::WallSceneAudioStateTable()
    : m_table("dp_wall_scene_audiostate"), m_sceneKey("scene_id"), m_wallKey("wall_id")
{
}

int WallSceneAudioStateTable::getList(int sceneId, int wallId, std::vector<AudioStateInfo> &out)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT " + m_wallKey + ", " + m_sceneKey + ", " + kAudioStateColumns + " FROM " +
                                 quoted(m_table) + " WHERE " + m_sceneKey + " = ? AND " + m_wallKey +
                                 " = ? ORDER BY rowid");
    if (!query.isPrepared()) {
        DB_REPORT_PREPARE(query);
        return 8;
    }
    query.bindInt(sceneId).bindInt(wallId);
    const std::size_t before = out.size();
    while (query.step() == SQLITE_ROW) {
        AudioStateInfo audio;
        std::memset(&audio, 0, sizeof audio);
        audio.wall_id = query.intValue(m_wallKey.c_str());
        audio.scene_id = query.intValue(m_sceneKey.c_str());
        readAudioStateInfo(query, audio);
        audio.wall_type = 1;
        out.push_back(audio);
    }
    return out.size() > before ? 0 : 8;
}

int WallSceneAudioStateTable::insertOne(const AudioStateInfo *audio)
{
    if (!audio) {
        DB_REPORT("param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement insert(op.db(), "INSERT INTO " + quoted(m_table) + " (" + m_wallKey + ", " + m_sceneKey + ", " +
                                  kAudioStateColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bindInt(audio->wall_id).bindInt(audio->scene_id).bindText(audio->ip, sizeof audio->ip);
    const int rc = bindAudioStateValues(insert, *audio).run();
    if (rc != SQLITE_OK) {
        DB_REPORT("SQL:%s, error: %s ,  error ret : %d, \n", insert.sql(), insert.errorMessage(), rc);
        return 4;
    }
    return DB_FINISH(op, 4);
}

} // namespace SQLiteDB
