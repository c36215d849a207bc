#pragma once

namespace SQLiteDB {

// Whether a wall (wallType 1) or a matrix (any other type) was left hidden by its
// hide/show press: a settings row per wall and matrix, set by a hide and cleared by a
// show. The page reads it when it is built, so a restart neither forgets a hidden set
// nor takes a wall emptied by "clear all" for a hidden one.
bool readHiddenState(int wallType, int wallId);
// 0, or the settings table's code (4 the write failed, 1 no database).
int storeHiddenState(int wallType, int wallId, bool hidden);

} // namespace SQLiteDB
