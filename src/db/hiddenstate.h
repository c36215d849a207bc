#pragma once

namespace SQLiteDB {

class DbOperation;

// Whether a wall (wallType 1) or a matrix (any other type) was left hidden by its
// hide/show press: a settings row per wall and matrix, set by a hide and cleared by a
// show. The page reads it when it is built, so a restart neither forgets a hidden set
// nor takes a wall emptied by "clear all" for a hidden one.
// A wall or matrix without the row (one stored by a build that kept no flag, where a
// hidden set showed only as an empty wall beside a saved copy) is read from its tables
// once: hidden when it has no live window and a non-empty hidden copy. That answer is
// queued to the database thread (DbWorker) to be stored, and the row holds from then on.
bool readHiddenState(int wallType, int wallId);
// 0, or the settings table's code (4 the write failed, 1 no database).
int storeHiddenState(int wallType, int wallId, bool hidden);
// On the operation's open transaction, for the delete of the wall or matrix itself: a new
// one made with the same id then starts shown. SQLite's code of the delete.
int deleteHiddenState(DbOperation &op, int wallType, int wallId);

} // namespace SQLiteDB
