#pragma once

#include "db/scenerows.h"

#include <string>
#include <vector>

namespace SQLiteDB {

// The scenes of every wall, dp_wall_scene: saved layouts of a wall's windows and, when
// asked, its audio rows, which calling a scene makes live again. A scene is
// (wall_id, id); scenes belong to user 0.
class WallSceneTable
{
public:
    WallSceneTable();

    // Saves the wall's live windows (all users) and, when withAudio is not 0, its audio rows
    // as a new scene. 0; 4 the wall is missing, the id or the name is taken on the wall, or
    // a step failed (nothing is stored); 7 null name; 1 no database.
    int Create_Scene(int wallId, int sceneId, const char *name, int withAudio);
    // Replaces the user's live windows of the wall with the scene's and rewrites each live
    // audio row the scene saved (matched on ip and wall). 0; 8 no such scene; 4 an audio
    // row could not be rewritten; SQLite's code of a window step that failed. A failure
    // changes nothing. 1.
    int Call_Scene(int wallId, int sceneId, int userId);
    // Deletes the scene's saved windows, its row and its saved audio rows; plan steps that
    // name it stay. 0; 5 a delete failed (nothing changes); 1.
    int Delete_Scene(int wallId, int sceneId, int userId);
    // The same for every scene of the wall (all users).
    int Delete_All_Scenes(int wallId);
    // Empties the list, then lists the wall's user-0 scenes by id. 0; SQLite's code when the
    // query cannot be prepared; 1.
    int Get_SceneInfo(int wallId, std::vector<SceneInfo> &out);
    // The same scenes one page at a time: at most `limit` of them after `after`, appended
    // with their keys (see PagedRows). 0; SQLite's code when the query cannot be prepared; 1.
    int Get_ScenePage(int wallId, const SliceKey &after, int limit, std::vector<SceneInfo> &out,
                      std::vector<SliceKey> &keys);
    // The number after the highest of these scenes (0 for none), without listing them:
    // 0; 8 failed; 1.
    int Get_NextSceneId(int wallId, int &nextId);
    // Whether the first of these scenes, by id, that has the id or the name has the id (1)
    // or the name (2); 0 none; 8 failed; 1.
    int findSceneClash(int wallId, int sceneId, const std::string &name);
    // Copies the user-0 scene's name into a buffer of at least 64 bytes, cut to 63. 0, also
    // when there is no such scene (the buffer stays as it was); 8 the query failed; 7 null
    // buffer; 1.
    int Get_SceneName(int wallId, int sceneId, char *name);
    // Sets the scene's name, without a transaction: 0; 3 failed; 1.
    int Rename_Scene(int wallId, int sceneId, const char *name);
    // Stores a scene row received from another operator PC in place of the row with its id;
    // its windows and audio rows come separately. 0; 4 the wall is missing or a statement
    // failed (nothing changes); 7 null name; 1.
    int Sync_Scene(int wallId, int sceneId, const char *name);

private:
    SceneTables tables() const;

    std::string m_table;
    std::string m_windowTable;
    std::string m_sceneWindowTable;
    std::string m_audioStateTable;
    std::string m_sceneAudioStateTable;
};

// The windows saved in wall scenes, dp_wall_scene_window.
class WallSceneWindowTable
{
public:
    WallSceneWindowTable();

    // Appends the scene's saved windows by ascending level: 0 (also when the query failed,
    // after its report); 1 no database.
    int getSceneWindows(int wallId, int sceneId, std::vector<SceneWindowInfo> &out);
    // Stores one saved window (every column of the table): 0; 4 failed; 7 null record; 1.
    int insertSceneWindow(const SceneWindowInfo *window);

private:
    std::string m_table;
};

// The audio rows saved in wall scenes, dp_wall_scene_audiostate.
class WallSceneAudioStateTable
{
public:
    WallSceneAudioStateTable();

    // Appends the scene's saved audio rows, wall_type 1: 0 at least one; 8 none or not
    // prepared; 1.
    int getList(int sceneId, int wallId, std::vector<AudioStateInfo> &out);
    // Stores one saved audio row with its wall_id and scene_id: 0; 4 failed; 7 null record; 1.
    int insertOne(const AudioStateInfo *audio);

private:
    std::string m_table;
    std::string m_sceneKey;
    std::string m_wallKey;
};

} // namespace SQLiteDB
