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

// Drops from the database file at path every view, trigger and virtual table the client's
// own schema does not make (the rule peerDatabaseProblem holds a file from elsewhere to),
// one log line each, in one transaction. The number dropped; -1 when the file could not be
// looked at or the drops not stored. Only while no table operation runs.
int dropForeignCodeObjects(const QString &path, DbSchema schema);

// Makes in the database file at path every index of the client's schema that it lacks
// (one of our name but another form is made anew), in one transaction, with one log line
// saying how many and how long: a file from an older client holds none, and its readers
// would step through whole tables. The number made; -1 when the file could not be looked
// at or the indexes not stored. Only while no table operation runs on the file.
int makeOwnIndexes(const QString &path, DbSchema schema);
// How many of the client's indexes the database file at path lacks (0 also when it cannot
// be read): what makeOwnIndexes would make. Reads the schema only.
int missingOwnIndexes(const QString &path, DbSchema schema);

// What the start-up does to each live database file before its first use: copies an
// earlier run left unfinished beside it are removed (removeStaleCopies), what lies at a
// companion name beside it and is no plain file is moved aside (moveAsideOddCompanions),
// then, when that succeeded, schema objects the client does not make are dropped
// (dropForeignCodeObjects) and, unless told not to, the client's indexes made
// (makeOwnIndexes; the start-up makes them apart, off the GUI thread). Takes g_dbMutex;
// nothing more when the file does not exist.
void readyLiveDatabase(const QString &path, DbSchema schema, bool makeIndexes = true);

} // namespace SQLiteDB
