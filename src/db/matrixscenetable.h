#pragma once

#include "db/scenerows.h"

#include <string>
#include <vector>

namespace SQLiteDB {

// The scenes of every matrix, dp_matrix_scene: saved windows of every output and, when
// asked, the outputs' audio rows, which calling a scene makes live again. A scene is
// (wall_id, id), wall_id holding the matrix id; scenes belong to user 0.
class MatrixSceneTable
{
public:
    MatrixSceneTable();

    // Saves the live windows of every output (all users) and, when withAudio is not 0, the
    // audio rows of every output as a new scene. 0; 4 the matrix is missing, the id or the
    // name is taken on the matrix, or a step failed (nothing is stored); 7 null name; 1.
    int Create_Scene(int matrixId, int sceneId, const char *name, int withAudio);
    // Replaces the user's live windows on every output with the scene's and rewrites the
    // audio row of each output the scene saved (matched on ip and matrix). 0; 8 no such
    // scene; 4 the live windows could not be deleted or an audio row not rewritten;
    // SQLite's code when the windows could not be copied or the saved audio not read. A
    // failure changes nothing. 1.
    int Call_Scene(int matrixId, int sceneId, int userId);
    // Stores a scene row received from another operator PC in place of the row with its id;
    // its windows and audio rows come separately. 0; 4 the matrix is missing or a statement
    // failed (nothing changes); 7 null name; 1.
    int Sync_Scene(int matrixId, int sceneId, const char *name);
    // Empties the list, then lists the matrix's user-0 scenes by id. 0; SQLite's code when
    // the query cannot be prepared; 1.
    int Get_SceneInfo(int matrixId, std::vector<SceneInfo> &out);
    // The same scenes one page at a time: at most `limit` of them after `after`, appended
    // with their keys (see PagedRows). 0; SQLite's code when the query cannot be prepared; 1.
    int Get_ScenePage(int matrixId, const SliceKey &after, int limit, std::vector<SceneInfo> &out,
                      std::vector<SliceKey> &keys);
    // The number after the highest of these scenes (0 for none), without listing them:
    // 0; 8 failed; 1.
    int Get_NextSceneId(int matrixId, int &nextId);
    // Whether the first of these scenes, by id, that has the id or the name has the id (1)
    // or the name (2); 0 none; 8 failed; 1.
    int findSceneClash(int matrixId, int sceneId, const std::string &name);
    // Copies the user-0 scene's name into a 64-byte buffer. 0, also when there is no such
    // scene (the buffer stays as it was); 8 the query failed; 7 null buffer; 1.
    int Get_SceneName(int matrixId, int sceneId, char *name);
    // Sets the scene's name, without a transaction: 0; 3 failed; 1.
    int Rename_Scene(int matrixId, int sceneId, const char *name);
    // Deletes the scene's saved windows, its row and its saved audio rows; plan steps that
    // name it stay. 0; 5 a delete failed (nothing changes); 1.
    int Delete_Scene(int matrixId, int sceneId, int userId);
    // The same for every scene of the matrix (all users).
    int Delete_All_Scenes(int matrixId);

private:
    SceneTables tables() const;

    std::string m_table;
    std::string m_windowTable;
    std::string m_sceneWindowTable;
    std::string m_audioStateTable;
    std::string m_sceneAudioStateTable;
    std::string m_key;
};

// The windows saved in matrix scenes, dp_matrix_scene_window, each with its output's
// address.
class MatrixSceneWindowTable
{
public:
    MatrixSceneWindowTable();

    // Appends the scene's saved windows of every output by ascending level: 0 (also when
    // the query failed, after its report); 1 no database.
    int getSceneWindows(int matrixId, int sceneId, std::vector<SceneWindowInfo> &out);
    // Appends the scene's saved windows of one output by ascending level.
    void getSceneWindows(int matrixId, int sceneId, const std::string &ip, std::vector<SceneWindowInfo> &out);
    // Stores one saved window (every column of the table): 0; 4 failed; 7 null record; 1.
    int insertSceneWindow(const SceneWindowInfo *window);

private:
    std::string m_table;
    std::string m_sourceTable;
};

// The audio rows saved in matrix scenes, dp_matrix_scene_audiostate, one per output.
class MatrixSceneAudioStateTable
{
public:
    MatrixSceneAudioStateTable();

    // Appends the scene's saved audio rows of the output (its address names the matrix),
    // wall_type 0: 0 at least one; 8 none or not prepared; 1.
    int getList(int sceneId, const std::string &ip, std::vector<AudioStateInfo> &out);
    // Stores one saved audio row with its wall_id and scene_id: 0; 4 failed; 7 null record; 1.
    int insertOne(const AudioStateInfo *audio);

private:
    std::string m_table;
    std::string m_liveTable;
    std::string m_sceneKey;
    std::string m_wallKey;
};

} // namespace SQLiteDB
