#pragma once

// For tests of the management-node link (they link velstro_net).
#include "net/synctcpjsondataproc.h"
#include "net/synctcpjsondataprocmanager.h"

#include "fakemanagementnode.h"
#include "wirebytes.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// The link to the fake management node started, with no keep-alive within a test; true
// once the node took the connection.
inline bool linkToManagement(FakeManagementNode &management)
{
    SyncLinkTiming timing;
    timing.keepAliveMs = 600000;
    SyncTcpJsonDataProcManager::instance()->setTiming(timing);
    SyncTcpJsonDataProcManager::instance()->addManagerIp(management.ip());
    SyncTcpJsonDataProcManager::instance()->start(0);
    return management.waitForConnections(1);
}

// Another PC's "callscene" frames for scenes 1 and 2 in turn, count of them, as one read
// of the link (wallType 1 a wall, 0 a matrix).
inline QByteArray alternatingSceneCalls(int wallType, int wallId, int count)
{
    QByteArray frames;
    for (int i = 0; i < count; ++i) {
        const int scene = i % 2 == 0 ? 1 : 2;
        frames += WireBytes::framed(0x6300, QStringLiteral("{\"cmd\":\"callscene\",\"id\":%1,\"wallid\":%2,"
                                                           "\"walltype\":%3}")
                                                .arg(scene)
                                                .arg(wallId)
                                                .arg(wallType)
                                                .toUtf8());
    }
    return frames;
}

// A peer's command as the link reads it from the management node at from, handled at
// once by the link's own code (its stored rows and its signals to the canvases).
inline void commandFromPeer(const QString &from, const QJsonObject &command)
{
    const QByteArray frame = WireBytes::framed(0x6300, QJsonDocument(command).toJson(QJsonDocument::Compact));
    SyncTcpJsonDataProcManager::instance()->onProcessData(from, frame, frame.size());
}
