#pragma once

#include <QString>

struct sqlite3;

namespace SQLiteDB {

// Opens a database file with SQLite's defensive setting on and the schema untrusted
// (SQLITE_DBCONFIG_DEFENSIVE, trusted_schema off): a schema object that came in with a
// file cannot reach functions with side effects or write the schema itself. Every
// connection the program opens to a database file goes through here. flags as for
// sqlite3_open_v2; null when the file does not open or a setting is refused.
sqlite3 *openGuardedDatabase(const QByteArray &path, int flags);

// The file name of the database that fileName would be a companion of, as SQLite names
// them beside a database: "<db>-journal", "<db>-wal", "<db>-shm" and the super-journal
// "<db>-mj<hex>", suffixes in any ASCII case. Empty when fileName is no such name.
QString companionDatabaseName(const QString &fileName);

// Removes the companion files (named as above) beside the database file at path; true
// when none is left. Only for a file no connection is writing.
bool removeCompanionFiles(const QString &path);

// Moves aside, by a rename beside it, whatever lies at a companion name of the database
// file at path but is not a plain file (a folder, a link, a fifo...): SQLite fails on
// every use of a database with such a thing beside it. Never deletes; one log line for
// each. Plain files stay (a hot journal is SQLite's own to play). The number moved; -1
// when one could not be moved. Only while no connection uses the file.
int moveAsideOddCompanions(const QString &path);

} // namespace SQLiteDB
