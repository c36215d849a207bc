#include "net/synctcpjsondataprocmanager.h"

#include "net/synctcpjsondataproc.h"

#include <QMutexLocker>

SyncTcpJsonDataProcManager *SyncTcpJsonDataProcManager::instance()
{
    static SyncTcpJsonDataProcManager *self = new SyncTcpJsonDataProcManager;
    return self;
}

void SyncTcpJsonDataProcManager::addManagerIp(const QString &ip)
{
    QMutexLocker lock(&m_peerLock);
    if (m_peers.contains(ip))
        return;
    auto *peer = new SyncTcpJsonDataProc(m_timing);
    connect(peer, &SyncTcpJsonDataProc::sendDBFileFinish, this, &SyncTcpJsonDataProcManager::onSendDBFileFinish);
    connect(peer, &SyncTcpJsonDataProc::recvDBFileFinish, this, &SyncTcpJsonDataProcManager::onRecvDBFileFinish);
    connect(peer, &SyncTcpJsonDataProc::signalProcessData, this, &SyncTcpJsonDataProcManager::onProcessData);
    peer->setAddress(ip);
    m_peers.insert(ip, peer);
}

bool SyncTcpJsonDataProcManager::hasManagerIp(const QString &ip)
{
    QMutexLocker lock(&m_peerLock);
    return m_peers.contains(ip);
}

void SyncTcpJsonDataProcManager::removeManagerIpsNotIn(const QStringList &ips)
{
    QMutexLocker lock(&m_peerLock);
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        if (ips.contains(it.key())) {
            ++it;
            continue;
        }
        SyncTcpJsonDataProc *peer = it.value();
        it = m_peers.erase(it);
        disconnect(peer, &SyncTcpJsonDataProc::sendDBFileFinish, this, &SyncTcpJsonDataProcManager::onSendDBFileFinish);
        disconnect(peer, &SyncTcpJsonDataProc::recvDBFileFinish, this, &SyncTcpJsonDataProcManager::onRecvDBFileFinish);
        peer->deleteLater();
    }
}

bool SyncTcpJsonDataProcManager::start(int mode)
{
    QMutexLocker lock(&m_peerLock);
    for (SyncTcpJsonDataProc *peer : qAsConst(m_peers)) {
        switch (mode) {
        case 0:
            if (peer->startedFlag() == 0) {
                peer->setStartedFlag(1);
                emit peer->startRecv();
                emit peer->startSend();
            }
            break;
        case 1:
        case 2:
        case 3:
            emit peer->startFile(mode - 1);
            break;
        default:
            break;
        }
    }
    return true;
}

bool SyncTcpJsonDataProcManager::sendJsonData(QJsonObject &obj, int wallId, int wallType, const QString &outputIp)
{
    QMutexLocker lock(&m_peerLock);
    for (SyncTcpJsonDataProc *peer : qAsConst(m_peers)) {
        obj.insert("wallid", wallId);
        if (wallType == 1) {
            obj.insert("walltype", 1);
        } else {
            obj.insert("walltype", 0);
            obj.insert("outputip", outputIp);
        }
        peer->queueFrame(SyncFrame::build(obj));
    }
    return true;
}

SyncTcpJsonDataProc *SyncTcpJsonDataProcManager::peer(const QString &ip)
{
    QMutexLocker lock(&m_peerLock);
    return m_peers.value(ip, nullptr);
}

QStringList SyncTcpJsonDataProcManager::managerIps()
{
    QMutexLocker lock(&m_peerLock);
    return m_peers.keys();
}

void SyncTcpJsonDataProcManager::onSendDBFileFinish(bool ok)
{
    emit sendDBFileFinish(ok);
}

void SyncTcpJsonDataProcManager::onRecvDBFileFinish(int result)
{
    emit recvDBFileFinish(result);
}
