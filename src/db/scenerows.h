#pragma once

#include "db/savedcopy.h"
#include "db/sceneinfo.h"
#include "db/windowinfo.h"

#include <functional>
#include <string>
#include <vector>

struct sqlite3;

// The operations that wall scenes and matrix scenes run alike. Each takes the calling
// operation's name (`function`, its __PRETTY_FUNCTION__) for the header of its reports.
// A scene is (wall_id, id), wall_id holding the matrix id for matrix scenes.

namespace SQLiteDB {

class Statement;
struct SliceKey;

// The scene rows of a family and the live and saved window and audio tables behind them.
struct SceneTables
{
    std::string sceneTable;
    SavedCopyTables copy;
};

// Whether the wall (or matrix) exists, on the operation's open connection.
using OwnerCheck = std::function<bool(sqlite3 *db, int wallId)>;

// For the user-0 rows of a wall in a scene or plan table (id, name, wall_id, user_id), read
// without listing them: the number after the highest id (0 for none). 0; 8 the query
// failed; 1 no database.
int readNextId(const char *function, const std::string &table, int wallId, int &nextId);
// Whether the first of those rows, in the list's `order` (columns), that has the id or the
// name has the id (1) or the name (2), as a list checked row by row finds; 0 none; 8 the
// query failed; 1 no database.
int findIdOrName(const char *function, const std::string &table, const std::string &order, int wallId, int id,
                 const std::string &name);

// Saves the live windows (all users) and, when withAudio is not 0, the audio rows of the
// wall as a new scene: 0; 4 the wall is missing, the id or the name is taken on the wall,
// or a step failed (nothing is stored); 7 null name; 1 no database. `takenGap` is what the
// family prints before "exist" when the id or name is taken.
int createScene(const char *function, const SceneTables &tables, const OwnerCheck &ownerExists, const char *takenGap,
                int wallId, int sceneId, const char *name, int withAudio);
// Stores a scene row received from another operator PC in place of the row with its id:
// 0; 4 the wall is missing or a statement failed (nothing changes); 7 null name; 1.
int syncScene(const char *function, const SceneTables &tables, const OwnerCheck &ownerExists, int wallId, int sceneId,
              const char *name);
// Makes the user's scene the live state of the wall (see restoreSavedCopy): 0; 8 no such
// scene (nothing changes); otherwise restoreSavedCopy's result; 1.
int callScene(const char *function, const SceneTables &tables, int wallId, int sceneId, int userId);
// Deletes the scene's saved windows, its row and its saved audio rows, or those of every
// scene of the wall, in one transaction: 0; 5 a delete failed (nothing changes); 1.
int deleteScene(const char *function, const SceneTables &tables, int wallId, int sceneId, int userId);
int deleteAllScenes(const char *function, const SceneTables &tables, int wallId);
// Empties the list, then lists the wall's user-0 scenes by id: 0; SQLite's code when the
// query cannot be prepared; 1.
int readSceneInfo(const char *function, const std::string &sceneTable, int wallId, std::vector<SceneInfo> &out);
// The same rows, at most `limit` of them from just after `after`, appended with their keys:
// 0; SQLite's code when the query cannot be prepared; 1.
int readScenePage(const char *function, const std::string &sceneTable, int wallId, const SliceKey &after, int limit,
                  std::vector<SceneInfo> &out, std::vector<SliceKey> &keys);
// Copies the user-0 scene's name into a 64-byte buffer: 0, also when there is no such
// scene (the buffer stays as it was); 8 the query failed; 7 null buffer; 1.
int readSceneName(const char *function, const std::string &sceneTable, int wallId, int sceneId, char *name);
// Sets the scene's name in autocommit: 0 (also when no row matches); 3 failed; 1.
int renameScene(const std::string &sceneTable, int wallId, int sceneId, const char *name);

// Saved windows; `withIp` for the matrix tables, whose windows keep their output's address.
// Appends the rows that `tail` (WHERE and ORDER BY) selects, the first kMaxListedRows of
// them (one log line when more are stored: a scene holds no more windows than its wall
// or outputs can show, and each reader spends a widget or a command a row); a query that
// cannot be prepared is reported with "SQL:%s\n". false when the database could not be
// opened.
bool readSceneWindows(const char *function, const std::string &table, bool withIp, const std::string &tail,
                      const std::function<void(Statement &)> &bind, std::vector<SceneWindowInfo> &out);
// Stores one saved window, every column of the table: 0; 4 failed; 7 null record; 1.
int insertSceneWindowRow(const char *function, const std::string &table, bool withIp, const SceneWindowInfo *window);

// Saved audio rows. Appends the rows that `condition` (after WHERE) selects, in stored
// order, with their scene_id (and wall_id when `withWallId`) and the given wall_type: 0 at
// least one; 8 none or not prepared (reported); 1.
int readSavedAudio(const char *function, const std::string &table, bool withWallId, const std::string &condition,
                   const std::function<void(Statement &)> &bind, int wallType, std::vector<AudioStateInfo> &out);
// Stores one saved audio row with its wall_id and scene_id: 0; 4 failed; 7 null record; 1.
// With `logStatement` the statement, as prepared, also goes to the debug log.
int insertSavedAudio(const char *function, const std::string &table, const AudioStateInfo *audio, bool logStatement);

} // namespace SQLiteDB
