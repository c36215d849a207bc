#pragma once

#include <QByteArray>
#include <QString>

// A hot rollback journal, written by the tests' own code in SQLite's journal format, that
// plants changes in a database file when SQLite plays it back at the file's next open.
// A journal restores the pages it holds, so this one holds every page of a changed copy
// of the file: played back, it turns the file into the changed copy.
namespace HotJournal {

// What the journal plants in the main database: wall 77 "planted", wall 1 renamed to
// "renamed" and the trigger "planted" that deletes every source when a wall window goes.
// The file must hold wall 1.
extern const char kPlantSql[];

// The journal's bytes for the main database at path (left as it is); empty on failure,
// with why set.
QByteArray make(const QString &path, QString *why);

// What the plant left in the main database file at path: "<wall 77 name>|<wall 1
// name>|<triggers>", read by the tests' own connection (which plays any journal beside
// the file, as the program's next open would).
QString plantedState(const QString &path);

} // namespace HotJournal
