#pragma once

#include <functional>

// After a close that left changes of another operator PC unstored (the database file is
// marked, see peerchangesmark.h), the file lacks what that PC did: a window its scene call
// closed is still a row here. Such a start takes the management nodes' state first: the
// start-up fetch runs before the pages are built, which tell the nodes what the file holds.
//
// Returns false, starting nothing, when the file is not marked or no management node is
// set (the caller builds the pages and fetches later, as at every start). Otherwise starts
// the fetch from every management node, with a window saying what the start waits for,
// and returns true; buildPages runs once a node's fetch has a good file (which clears the
// mark with the old file), or once every node has failed, or at the fetch's deadline
// (conf.ini: [database] fetch_base_s plus the announced size at fetch_min_rate bytes a
// second), a line saying the pages show the file as it is. Then the mark stays, so the
// next start fetches first again, unless a file that comes later is installed.
bool takeManagersStateFirst(std::function<void()> buildPages);
