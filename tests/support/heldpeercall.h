#pragma once

// Scene calls met by another connection holding the database file, as another process (a
// backup, a shell) would.

#include "lockholder.h"

#include <QTest>

// Holds the file at path, runs call, lets the database worker try a while (longer than a
// table operation waits for another connection's lock), runs held, still inside the hold,
// and lets the file go. False when the file could not be held.
template <class Call, class Held>
bool callWhileTheFileIsHeld(const QString &path, Call call, Held held)
{
    LockHolder holder(path);
    if (!holder.waitLocked())
        return false;
    call();
    QTest::qWait(1000);
    held();
    return true;
}
