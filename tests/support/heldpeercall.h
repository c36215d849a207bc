#pragma once

// Scene calls met by another connection holding the database file, as another process (a
// backup, a shell) would.

#include "lockholder.h"

#include "db/dbworker.h"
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

// A call made (call) while the file stays locked past the database worker's limit
// (shortened to 300 ms here): true when busy held once the call was made and ended
// within the hang guard, the file still held.
template <class Call, class Busy>
bool callGivenUpWhileTheFileIsHeld(const QString &path, Call call, Busy busy)
{
    const DbWorkerTiming saved = DbWorker::instance()->timing();
    DbWorkerTiming timing = saved;
    timing.busyGiveUpMs = 300;
    DbWorker::instance()->setTiming(timing);
    bool ended = false;
    {
        LockHolder holder(path);
        if (holder.waitLocked()) {
            call();
            ended = busy() && QTest::qWaitFor([&busy] { return !busy(); }, 30000);
        }
    }
    DbWorker::instance()->setTiming(saved);
    return ended;
}
