#pragma once

#include "net/syncworkers.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class SyncTcpJsonDataProc;

// The process-wide link to the management nodes, which pass every persistent wall and
// matrix change on to the other operator PCs. One peer per configured node, kept in
// ascending order of the address text. All operations run on the GUI thread.
class SyncTcpJsonDataProcManager : public QObject
{
    Q_OBJECT
public:
    static SyncTcpJsonDataProcManager *instance();

    // Creates the peer (its threads run at once, its loops wait for start) unless one
    // with this address exists.
    void addManagerIp(const QString &ip);
    bool hasManagerIp(const QString &ip);
    // Releases every peer whose address is not listed.
    void removeManagerIpsNotIn(const QStringList &ips);
    // 0: start the connection loops of peers not yet started; 1 push, 2 fetch, 3 fetch
    // when newer (the file worker's modes 0, 1, 2); other modes do nothing.
    bool start(int mode);
    // Adds "wallid", "walltype" (1 wall, 0 otherwise) and, for matrices, "outputip" to
    // obj and queues it to every peer. With no peer obj stays unchanged.
    bool sendJsonData(QJsonObject &obj, int wallId, int wallType, const QString &outputIp);

    // 1 while the operator has accepted an incoming data update that is not yet fetched.
    int updatePending() const { return m_updatePending; }
    void setUpdatePending(int pending) { m_updatePending = pending; }

    // Cadences given to peers created from now on.
    void setTiming(const SyncLinkTiming &timing) { m_timing = timing; }
    SyncLinkTiming timing() const { return m_timing; }

    // The peer of ip, or null. The pointer stays valid until the peer is removed.
    SyncTcpJsonDataProc *peer(const QString &ip);
    QStringList managerIps();

signals:
    void sendDBFileFinish(bool ok);
    void recvDBFileFinish(int result);

public slots:
    void onSendDBFileFinish(bool ok);
    void onRecvDBFileFinish(int result);
    void onProcessData(QString ip, QByteArray ba, int len);

private:
    SyncTcpJsonDataProcManager() = default;

    QMutex m_peerLock;
    QMap<QString, SyncTcpJsonDataProc *> m_peers;
    int m_updatePending = 0;
    SyncLinkTiming m_timing;
};
