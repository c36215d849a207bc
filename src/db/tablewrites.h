#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

// Tells readers that keep rows of the main database in memory whether those rows may
// have changed. Every statement of this process that writes a table of the main file is
// seen when it is prepared on the main connection, triggers included, so no writer has
// to report itself; a replaced file and a new main path count as writes to every table.
// Writes made by another process are not seen. Any thread.
namespace SQLiteDB {

// A number that grows whenever the table may have been written; equal numbers mean the
// table was not written in between. The name in any ASCII case, as SQLite matches it.
std::uint64_t tableWriteSerial(const std::string &table);

// Called by the connection code: watches the statements prepared on db.
void watchTableWrites(sqlite3 *db);
// Called when the whole main file changed under the connection.
void noteWholeFileWritten();

} // namespace SQLiteDB
