/*
 * Saves, recalls and edits matrix scenes through shared scene routines, which get the matrix table
 * names from here. MatrixSceneTable handles a scene as a whole, copying between the live tables
 * and the saved ones. The other two classes read and add single rows in those same saved tables. A
 * scene that arrives from elsewhere therefore takes Sync_Scene for its row, then insertSceneWindow
 * and insertOne for its contents.
 */
#include "db/matrixscenetable.h"

#include "db/dboperation.h"
#include "db/matrixtable.h"

namespace SQLiteDB {

namespace {

// Handed as a callback to createScene and syncScene, so the shared code can test for the matrix on
// the connection it already holds.
bool matrixExists(sqlite3 *db, int matrixId)
{
    return MatrixTable().checkMatrixExist(db, matrixId);
}

} // namespace

MatrixSceneTable::MatrixSceneTable()
    : m_table("dp_matrix_scene"), m_windowTable("dp_matrix_window"), m_sceneWindowTable("dp_matrix_scene_window"),
      m_audioStateTable("dp_matrix_audiostate"), m_sceneAudioStateTable("dp_matrix_scene_audiostate"), m_key("id")
{
}

SceneTables MatrixSceneTable::tables() const
{
    // Inside the inner group each live table comes before its saved counterpart, windows first and
    // then audio. Swapping a pair would turn the copying round and treat saved rows as live ones.
    return {m_table, {m_windowTable, m_sceneWindowTable, m_audioStateTable, m_sceneAudioStateTable, true}};
}

int MatrixSceneTable::Create_Scene(int matrixId, int sceneId, const char *name, int withAudio)
{
    return createScene(__PRETTY_FUNCTION__, tables(), matrixExists, "  ", matrixId, sceneId, name, withAudio);
}

int MatrixSceneTable::Call_Scene(int matrixId, int sceneId, int userId)
{
    // No matrix check is passed here, unlike in Create_Scene and Sync_Scene: it is a missing scene
    // that stops the call.
    return callScene(__PRETTY_FUNCTION__, tables(), matrixId, sceneId, userId);
}

int MatrixSceneTable::Sync_Scene(int matrixId, int sceneId, const char *name)
{
    return syncScene(__PRETTY_FUNCTION__, tables(), matrixExists, matrixId, sceneId, name);
}

int MatrixSceneTable::Get_SceneInfo(int matrixId, std::vector<SceneInfo> &out)
{
    return readSceneInfo(__PRETTY_FUNCTION__, m_table, matrixId, out);
}

int MatrixSceneTable::Get_ScenePage(int matrixId, const SliceKey &after, int limit, std::vector<SceneInfo> &out,
                              std::vector<SliceKey> &keys)
{
    return readScenePage(__PRETTY_FUNCTION__, m_table, matrixId, after, limit, out, keys);
}

int MatrixSceneTable::Get_NextSceneId(int matrixId, int &nextId)
{
    // With scenes 1, 2 and 7 the next id is 8; the gap from 3 to 6 is not filled.
    return readNextId(__PRETTY_FUNCTION__, m_table, matrixId, nextId);
}

int MatrixSceneTable::findSceneClash(int matrixId, int sceneId, const std::string &name)
{
    // The order by id decides which clash is told when two scenes match. With scene 3 "A" and
    // scene 5 "B", asking for id 5 and name "A" meets scene 3 first and gives 2, not 1.
    return findIdOrName(__PRETTY_FUNCTION__, m_table, "id", matrixId, sceneId, name);
}

int MatrixSceneTable::Get_SceneName(int matrixId, int sceneId, char *name)
{
    return readSceneName(__PRETTY_FUNCTION__, m_table, matrixId, sceneId, name);
}

int MatrixSceneTable::Rename_Scene(int matrixId, int sceneId, const char *name)
{
    // Only the scene table is needed, because saved windows and audio rows refer to the scene by
    // id and not by name.
    return renameScene(m_table, matrixId, sceneId, name);
}

int MatrixSceneTable::Delete_Scene(int matrixId, int sceneId, int userId)
{
    return deleteScene(__PRETTY_FUNCTION__, tables(), matrixId, sceneId, userId);
}

int MatrixSceneTable::Delete_All_Scenes(int matrixId)
{
    return deleteAllScenes(__PRETTY_FUNCTION__, tables(), matrixId);
}

MatrixSceneWindowTable::MatrixSceneWindowTable() : m_table("dp_matrix_scene_window"), m_sourceTable("dp_source")
{
}

int MatrixSceneWindowTable::getSceneWindows(int matrixId, int sceneId, std::vector<SceneWindowInfo> &out)
{
    // Windows on the same level follow in stored order through rowid, so repeated reads give the
    // same stacking. The helper's answer tells only whether the database opened.
    const bool opened = readSceneWindows(__PRETTY_FUNCTION__, m_table, true,
                                         " WHERE wall_id = ? AND scene_id = ? ORDER BY level ASC, rowid ASC",
                                         [&](Statement &query) { query.bindInt(matrixId).bindInt(sceneId); }, out);
    return opened ? 0 : 1;
}

void MatrixSceneWindowTable::getSceneWindows(int matrixId, int sceneId, const std::string &ip,
                                             std::vector<SceneWindowInfo> &out)
{
    // The address is the third placeholder and so must be bound last. Nothing is returned, so an
    // unchanged list does not tell an empty output from a failed read.
    readSceneWindows(__PRETTY_FUNCTION__, m_table, true,
                     " WHERE wall_id = ? AND scene_id = ? AND ip = ? ORDER BY level ASC, rowid ASC",
                     [&](Statement &query) { query.bindInt(matrixId).bindInt(sceneId).bindText(ip); }, out);
}

int MatrixSceneWindowTable::insertSceneWindow(const SceneWindowInfo *window)
{
    return insertSceneWindowRow(__PRETTY_FUNCTION__, m_table, true, window);
}

MatrixSceneAudioStateTable::MatrixSceneAudioStateTable()
    : m_table("dp_matrix_scene_audiostate"), m_liveTable("dp_matrix_audiostate"), m_sceneKey("scene_id"),
      m_wallKey("wall_id")
{
}

int MatrixSceneAudioStateTable::getList(int sceneId, const std::string &ip, std::vector<AudioStateInfo> &out)
{
    // The condition is given without WHERE, unlike the window queries above, and its binds follow
    // its placeholders: scene, then address.
    return readSavedAudio(__PRETTY_FUNCTION__, m_table, false, m_sceneKey + " = ? AND ip = ?",
                          [&](Statement &query) { query.bindInt(sceneId).bindText(ip); }, 0, out);
}

int MatrixSceneAudioStateTable::insertOne(const AudioStateInfo *audio)
{
    return insertSavedAudio(__PRETTY_FUNCTION__, m_table, audio, true);
}

} // namespace SQLiteDB
