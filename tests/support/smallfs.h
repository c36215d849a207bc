#pragma once

#include <QString>

// A file system of a few hundred kilobytes of its own, to fill up: a memory file system
// mounted in a private mount namespace (unshare -rm), so a test can make the disk under a
// database full without touching the machine's own.
namespace SmallFileSystem {

// Runs this same executable again inside a fresh user and mount namespace and returns its
// exit code, or -1 when the caller should run the tests itself (already inside, or no
// namespace to be had: the tests then skip).
int rerunInMountNamespace();
// True inside the namespace rerunInMountNamespace made.
bool isInside();
// Inside only: mounts a memory file system of bytes at dir (made when missing).
bool mount(const QString &dir, qint64 bytes);
// Takes it away again (at the end of the test).
void unmount(const QString &dir);
// Fills the file system holding dir with a file of its own until nothing is left; the
// file's path, or empty when it could not be made.
QString fill(const QString &dir);
// Message for QSKIP when the namespace cannot be made.
const char *skipReason();

} // namespace SmallFileSystem
