#pragma once

#include <QString>

#include <functional>

namespace SQLiteDB {

// True when path holds a sound SQLite database: the file begins with "SQLite format 3\0",
// opens read-only and PRAGMA quick_check answers "ok".
bool isSoundDatabaseFile(const QString &path);

// Puts a copy of the database file source in place of the main database file
// (g_dbFilePath). The file is checked, copied to a sibling of the main file and renamed
// over it while g_dbMutex is held and no other process is writing the old file, so a
// failure at any step leaves the old file whole. 0 replaced; 3 not replaced.
// beforeSwap runs once the copy is ready, just before the swap.
int replaceMainDatabase(const QString &source, const std::function<void()> &beforeSwap = {});

} // namespace SQLiteDB
