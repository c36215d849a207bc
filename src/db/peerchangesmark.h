#pragma once

#include <QString>

namespace SQLiteDB {

// A mark beside the main database file that a close left changes of another operator PC
// unstored. The file then lacks what that PC did (a window its scene call closed is still
// a row here), so the next start takes the management nodes' state before the pages tell
// the nodes what the file holds. A file replaced by a fetched one clears it.

// The mark's path: the main database file's name plus ".unstored-peer-changes"; empty
// while no main file is set.
QString peerChangesMarkPath();
// Writes the mark naming how many changes were left; false (with a line) when it could
// not be written.
bool markPeerChangesUnstored(int count);
bool peerChangesMarked();
void clearPeerChangesMark();

} // namespace SQLiteDB
