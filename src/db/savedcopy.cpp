/*
 * Copies a wall's windows and audio rows between its live tables and its saved ones, on a
 * transaction the caller has already opened. Saving runs the two INSERT ... SELECT statements
 * built here; restoring replaces one user's windows, then updates audio rows in place. Both
 * operations close the transaction themselves, by rollback on failure or through finish() at the
 * end, so a caller only passes the result on.
 */
#include "db/savedcopy.h"

#include "db/dboperation.h"
#include "db/windowinfo.h"

#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace SQLiteDB {

// The first placeholder stands in the select list, ahead of the WHERE, which is why the scene id
// binds before the wall id.
std::string saveWindowsSql(const SavedCopyTables &tables)
{
    const std::string columns = windowColumns(tables.matrix);
    return "INSERT INTO " + quoted(tables.savedWindowTable) + " (scene_id, " + columns + ") SELECT ?, " + columns +
           " FROM " + quoted(tables.windowTable) + " WHERE wall_id = ?";
}

std::string saveAudioStatesSql(const SavedCopyTables &tables)
{
    return "INSERT INTO " + quoted(tables.savedAudioStateTable) + " (wall_id, scene_id, " + kAudioStateColumns +
           ") SELECT wall_id, ?, " + kAudioStateColumns + " FROM " + quoted(tables.audioStateTable) + " WHERE wall_id = ?";
}

int saveHiddenCopy(DbOperation &op, const char *function, const SavedCopyTables &tables, int wallId)
{
    for (const std::string *table : {&tables.savedWindowTable, &tables.savedAudioStateTable}) {
        if (Statement(op.db(), "DELETE FROM " + quoted(*table) + " WHERE wall_id = ?").bindInt(wallId).run() != SQLITE_OK) {
            op.rollback();
            return 5;
        }
    }
    for (const std::string &sql : {saveWindowsSql(tables), saveAudioStatesSql(tables)}) {
        Statement insert(op.db(), sql);
        // Scene 0, then the wall. A wall without windows or audio rows copies nothing and still
        // succeeds, leaving an empty copy.
        if (insert.bindInt(0).bindInt(wallId).run() != SQLITE_OK) {
            report(function, __LINE__, "%s \n", insert.sql());
            report(function, __LINE__, "insert scene table error: %s !\n", insert.errorMessage());
            op.rollback();
            return 4;
        }
    }
    return op.finish(4, function, __LINE__);
}

int restoreSavedCopy(DbOperation &op, const char *function, const SavedCopyTables &tables, int wallId, int sceneId,
                     int userId)
{
    const std::string columns = windowColumns(tables.matrix);
    Statement clear(op.db(), "DELETE FROM " + quoted(tables.windowTable) + " WHERE wall_id = ? AND user_id = ?");
    int rc = clear.bindInt(wallId).bindInt(userId).run();
    if (rc != SQLITE_OK) {
        if (tables.matrix) {
            report(function, __LINE__, "%s \n", clear.sql());
            rc = 4;
        }
        op.rollback();
        return rc;
    }
    // Runs after the delete, so the restored rows do not mix with the user's old ones. Other
    // users' live windows are left alone.
    Statement copy(op.db(), "INSERT INTO " + quoted(tables.windowTable) + " (" + columns + ") SELECT " + columns +
                                " FROM " + quoted(tables.savedWindowTable) +
                                " WHERE user_id = ? AND wall_id = ? AND scene_id = ?");
    rc = copy.bindInt(userId).bindInt(wallId).bindInt(sceneId).run();
    if (rc != SQLITE_OK) {
        if (tables.matrix)
            report(function, __LINE__, "%s \n", copy.sql());
        op.rollback();
        return rc;
    }

    std::vector<AudioStateInfo> saved;
    {
        // Stored order matters when two saved rows name the same ip: both update the same live
        // row, so the later one wins.
        Statement query(op.db(), std::string("SELECT wall_id, scene_id, ") + kAudioStateColumns + " FROM " +
                                     quoted(tables.savedAudioStateTable) +
                                     " WHERE wall_id = ? AND scene_id = ? ORDER BY rowid");
        query.bindInt(wallId).bindInt(sceneId);
        while ((rc = query.step()) == SQLITE_ROW) {
            AudioStateInfo audio;
            std::memset(&audio, 0, sizeof audio);
            audio.wall_id = query.intValue("wall_id");
            audio.scene_id = query.intValue("scene_id");
            readAudioStateInfo(query, audio);
            saved.push_back(audio);
        }
        // SQLITE_DONE is the normal end of the rows; any other code is a failed read and goes on
        // to the rollback below.
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }

    if (rc == SQLITE_OK) {
        const std::string sql = "UPDATE " + quoted(tables.audioStateTable) + " SET " + kAudioStateAssignments +
                                " WHERE ip = ? AND wall_id = ?";
        for (const AudioStateInfo &audio : saved) {
            Statement update(op.db(), sql);
            // The SET values bind first, then the two WHERE values. An UPDATE that matches no live
            // row still succeeds, so a saved row whose ip is gone from the wall is passed over,
            // not inserted.
            if (bindAudioStateValues(update, audio).bindText(audio.ip, sizeof audio.ip).bindInt(audio.wall_id).run() !=
                SQLITE_OK) {
                report(function, __LINE__, "%s \n", update.sql());
                rc = 4;
                break;
            }
        }
    }

    if (rc != SQLITE_OK) {
        op.rollback();
        return rc;
    }
    return op.finish(4, function, __LINE__);
}

} // namespace SQLiteDB
