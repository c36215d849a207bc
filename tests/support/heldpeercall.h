#pragma once

// Another PC's scene call waiting for the canvas's pace is let go while another
// connection holds the database file, as another process (a backup, a shell) would.

#include "lockholder.h"

#include "wall/peerscenecalls.h"

#include <QTest>

// The guard's clock (now) moves past the pace while the file is held; held runs once the
// call has left its wait and longer than a table operation waits for another
// connection's lock has passed, still inside the hold. False when the file could not be
// held or the call never left its wait.
template <class Held>
bool letAWaitingCallGoWhileTheFileIsHeld(const QString &path, const PeerSceneCalls &calls, qint64 &now, Held held)
{
    LockHolder holder(path);
    if (!holder.waitLocked())
        return false;
    now += 500;
    if (!QTest::qWaitFor([&calls] { return !calls.waiting(); }, 30000))
        return false;
    QTest::qWait(1000);
    held();
    return true;
}
