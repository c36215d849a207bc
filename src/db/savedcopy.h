#pragma once

#include <string>

namespace SQLiteDB {

class DbOperation;

// The live window and audio-state tables of walls (or matrices) and the pair of tables
// that keeps copies of them under a scene id: the scenes, or the copy a hidden wall keeps
// (scene 0).
struct SavedCopyTables
{
    std::string windowTable;
    std::string savedWindowTable;
    std::string audioStateTable;
    std::string savedAudioStateTable;
    // Matrix tables: windows carry their output's ip, and restoreSavedCopy reports a failed
    // delete or copy of the live windows (a failed delete then gives 4).
    bool matrix = false;
};

// Copies every window (all users) or every audio row of a wall into the saved table.
// Both take the scene id, then the wall id. Both sides of each copy name their columns:
// a file from another operator PC may declare them in another order.
std::string saveWindowsSql(const SavedCopyTables &tables);
std::string saveAudioStatesSql(const SavedCopyTables &tables);

// On the operation's open transaction: replaces the copy a hidden wall (or matrix) keeps
// with its live windows (all users) and audio rows under scene 0, then commits. 0; 5 the
// old copy (every saved row of the wall) could not be cleared; 4 a copy failed (reported
// under `function`) or the commit failed. A failure rolls everything back.
int saveHiddenCopy(DbOperation &op, const char *function, const SavedCopyTables &tables, int wallId);

// On the operation's open transaction: replaces the user's live windows of the wall with
// those saved under the scene, and rewrites each live audio row whose (ip, wall_id) a saved
// row names; audio rows the copy does not name stay. Then commits: 0, or 4 when the commit
// fails. A failure rolls everything back and returns SQLite's code of the window step or
// audio read that failed (4 for a failed delete of matrix windows), or 4 when an audio row
// could not be rewritten (that statement is reported under `function`).
int restoreSavedCopy(DbOperation &op, const char *function, const SavedCopyTables &tables, int wallId, int sceneId,
                     int userId);

} // namespace SQLiteDB
