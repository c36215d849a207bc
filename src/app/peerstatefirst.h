#pragma once

#include <functional>

// After a close that left changes of another operator PC unstored (the database file is
// marked, see peerchangesmark.h), the file lacks what that PC did: a window its scene call
// closed is still a row here. Such a start takes the management nodes' state first: the
// start-up fetch runs before the pages are built, which tell the nodes what the file holds.
//
// Returns false, starting nothing, when the file is not marked or no management node is
// set (the caller builds the pages and fetches later, as at every start). Otherwise starts
// the fetch and returns true; buildPages runs once the fetch has a good file (which
// clears the mark with the old file), or once every node has failed (a line says the
// pages show the file as it is; the mark stays, so the next start fetches first again).
bool takeManagersStateFirst(std::function<void()> buildPages);
