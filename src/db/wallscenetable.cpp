/*
 * Connects the shared scene functions of scenerows with the tables of the walls. Operations that
 * move data between live and saved rows get the whole table set from tables(), while the plain
 * scene queries get only dp_wall_scene. The two smaller classes read and insert the saved windows
 * and audio rows one table at a time, which is how the contents of a scene stored by Sync_Scene
 * can follow its row.
 */
#include "db/wallscenetable.h"

#include "db/dboperation.h"
#include "db/walltable.h"

namespace SQLiteDB {

namespace {

// Gives createScene and syncScene a plain function for the wall check, run on the connection they
// pass in.
bool wallExists(sqlite3 *db, int wallId)
{
    return WallTable().checkWallExist(db, wallId);
}

} // namespace

WallSceneTable::WallSceneTable()
    : m_table("dp_wall_scene"), m_windowTable("dp_wall_window"), m_sceneWindowTable("dp_wall_scene_window"),
      m_audioStateTable("dp_wall_audiostate"), m_sceneAudioStateTable("dp_wall_scene_audiostate")
{
}

SceneTables WallSceneTable::tables() const
{
    // The inner group alternates live and saved: windows, saved windows, audio, saved audio. All
    // are strings, so a wrong order would compile and exchange live rows with saved ones.
    return {m_table, {m_windowTable, m_sceneWindowTable, m_audioStateTable, m_sceneAudioStateTable}};
}

int WallSceneTable::Create_Scene(int wallId, int sceneId, const char *name, int withAudio)
{
    return createScene(__PRETTY_FUNCTION__, tables(), wallExists, "\t", wallId, sceneId, name, withAudio);
}

int WallSceneTable::Call_Scene(int wallId, int sceneId, int userId)
{
    return callScene(__PRETTY_FUNCTION__, tables(), wallId, sceneId, userId);
}

int WallSceneTable::Delete_Scene(int wallId, int sceneId, int userId)
{
    return deleteScene(__PRETTY_FUNCTION__, tables(), wallId, sceneId, userId);
}

int WallSceneTable::Delete_All_Scenes(int wallId)
{
    return deleteAllScenes(__PRETTY_FUNCTION__, tables(), wallId);
}

int WallSceneTable::Get_SceneInfo(int wallId, std::vector<SceneInfo> &out)
{
    return readSceneInfo(__PRETTY_FUNCTION__, m_table, wallId, out);
}

int WallSceneTable::Get_ScenePage(int wallId, const SliceKey &after, int limit, std::vector<SceneInfo> &out,
                              std::vector<SliceKey> &keys)
{
    return readScenePage(__PRETTY_FUNCTION__, m_table, wallId, after, limit, out, keys);
}

int WallSceneTable::Get_NextSceneId(int wallId, int &nextId)
{
    return readNextId(__PRETTY_FUNCTION__, m_table, wallId, nextId);
}

int WallSceneTable::findSceneClash(int wallId, int sceneId, const std::string &name)
{
    // Scenes are searched by id, unlike plans, which go by name first. With scenes (3, "B") and
    // (5, "A"), asking for id 3 and name "A" meets scene 3 first and gives 1.
    return findIdOrName(__PRETTY_FUNCTION__, m_table, "id", wallId, sceneId, name);
}

int WallSceneTable::Get_SceneName(int wallId, int sceneId, char *name)
{
    return readSceneName(__PRETTY_FUNCTION__, m_table, wallId, sceneId, name);
}

int WallSceneTable::Rename_Scene(int wallId, int sceneId, const char *name)
{
    return renameScene(m_table, wallId, sceneId, name);
}

int WallSceneTable::Sync_Scene(int wallId, int sceneId, const char *name)
{
    return syncScene(__PRETTY_FUNCTION__, tables(), wallExists, wallId, sceneId, name);
}

WallSceneWindowTable::WallSceneWindowTable() : m_table("dp_wall_scene_window")
{
}

int WallSceneWindowTable::getSceneWindows(int wallId, int sceneId, std::vector<SceneWindowInfo> &out)
{
    // The row order settles equal levels: rows 1, 2, 3 with levels 2, 1, 1 are listed as 2, 3, 1.
    // The result only tells whether the database was open, so a caller can't take 0 with an empty
    // list as proof that the scene has no windows.
    const bool opened =
        readSceneWindows(__PRETTY_FUNCTION__, m_table, false, " WHERE wall_id = ? AND scene_id = ? ORDER BY level ASC, rowid ASC",
                         [&](Statement &query) { query.bindInt(wallId).bindInt(sceneId); }, out);
    return opened ? 0 : 1;
}

int WallSceneWindowTable::insertSceneWindow(const SceneWindowInfo *window)
{
    return insertSceneWindowRow(__PRETTY_FUNCTION__, m_table, false, window);
}

// The key columns are held as text because getList builds its condition from them.
WallSceneAudioStateTable::WallSceneAudioStateTable()
    : m_table("dp_wall_scene_audiostate"), m_sceneKey("scene_id"), m_wallKey("wall_id")
{
}

int WallSceneAudioStateTable::getList(int sceneId, int wallId, std::vector<AudioStateInfo> &out)
{
    // The binder must follow the condition, scene first and then wall; both are plain numbers, so
    // a swap would go unnoticed and select another scene's rows.
    return readSavedAudio(__PRETTY_FUNCTION__, m_table, true, m_sceneKey + " = ? AND " + m_wallKey + " = ?",
                          [&](Statement &query) { query.bindInt(sceneId).bindInt(wallId); }, 1, out);
}

int WallSceneAudioStateTable::insertOne(const AudioStateInfo *audio)
{
    return insertSavedAudio(__PRETTY_FUNCTION__, m_table, audio, false);
}

} // namespace SQLiteDB
