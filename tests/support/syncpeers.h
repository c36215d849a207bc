#pragma once

// For tests of the management-node link (they link velstro_net).
#include "net/synctcpjsondataproc.h"
#include "net/synctcpjsondataprocmanager.h"

#include <QList>
#include <QPointer>
#include <QTest>

#include <algorithm>

// Removes every peer of the manager and waits until each one (and with it its threads)
// is gone; false when one is still there after timeoutMs.
inline bool endAllSyncPeers(int timeoutMs = 10000)
{
    SyncTcpJsonDataProcManager *manager = SyncTcpJsonDataProcManager::instance();
    QList<QPointer<SyncTcpJsonDataProc>> peers;
    for (const QString &ip : manager->managerIps())
        peers << manager->peer(ip);
    manager->removeManagerIpsNotIn({});
    return QTest::qWaitFor([&] {
        return std::all_of(peers.begin(), peers.end(), [](const auto &p) { return p.isNull(); });
    }, timeoutMs);
}
