#pragma once

#include <QString>

struct sqlite3;

namespace SQLiteDB {

// The schema a database file must follow: the main file or the log file.
enum class DbSchema { Main, Log };

// Opens a database file that came from another computer, read-only, with
// SQLITE_DBCONFIG_DEFENSIVE on, trusted_schema off and views and triggers disabled, so
// nothing stored in the file runs while it is looked at. Null when it does not open.
sqlite3 *openPeerDatabase(const QString &path);

// Empty when the file at path may take the place of a database of the given schema:
// it begins with the SQLite header, holds every table of the client's schema as an
// ordinary table with at least the client's columns (more tables and columns, from a
// newer client, are fine), holds no view, trigger or virtual table, and passes
// PRAGMA quick_check. Otherwise a short reason, one line, for the log.
QString peerDatabaseProblem(const QString &path, DbSchema schema);

} // namespace SQLiteDB
