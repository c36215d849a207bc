/*
 * Passes received frames from the peers' receive threads to the GUI thread and queues outgoing
 * JSON to the peers. A frame enters m_queue through enqueueFrame, postRun posts a single runQueue,
 * and that hands frames to onProcessData until its time slice is used up or the database worker is
 * full. The bounds work backwards: a full worker leaves frames in m_queue, and a full m_queue
 * makes waitForRoom hold the receive loops. m_peerLock guards the peer map, m_queueLock the queue
 * and its byte count; runQueue holds neither while a frame is handled.
 */
#include "net/synctcpjsondataprocmanager.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "net/synctcpjsondataproc.h"

#include <QMessageBox>

#include <QMetaObject>
#include <QMutexLocker>
#include <QTimer>

SyncTcpJsonDataProcManager *SyncTcpJsonDataProcManager::instance()
{
    // Created on first use and not deleted. Queued calls and the retry timer run on the thread
    // that makes this first call, so it has to be the GUI thread.
    static SyncTcpJsonDataProcManager *self = new SyncTcpJsonDataProcManager;
    return self;
}

SyncTcpJsonDataProcManager::SyncTcpJsonDataProcManager()
{
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &SyncTcpJsonDataProcManager::runQueue);
}

void SyncTcpJsonDataProcManager::addManagerIp(const QString &ip)
{
    QMutexLocker lock(&m_peerLock);
    if (m_peers.contains(ip))
        return;
    auto *peer = new SyncTcpJsonDataProc(m_timing);
    connect(peer, &SyncTcpJsonDataProc::sendDBFileFinish, this, &SyncTcpJsonDataProcManager::onSendDBFileFinish);
    connect(peer, &SyncTcpJsonDataProc::recvDBFileFinish, this, &SyncTcpJsonDataProcManager::onRecvDBFileFinish);
    // Frames go into the manager's own queue on the receive thread; the GUI thread works
    // through it in slices, and the receive loop waits while it is full.
    connect(
        peer, &SyncTcpJsonDataProc::signalProcessData, this,
        [this](QString from, QByteArray ba, int) { enqueueFrame(from, ba); }, Qt::DirectConnection);
    peer->setReceiveGate([this](int waitMs) { return waitForRoom(waitMs); });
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
        m_fetchWaiting.remove(peer);
        disconnect(peer, &SyncTcpJsonDataProc::sendDBFileFinish, this, &SyncTcpJsonDataProcManager::onSendDBFileFinish);
        disconnect(peer, &SyncTcpJsonDataProc::recvDBFileFinish, this, &SyncTcpJsonDataProcManager::onRecvDBFileFinish);
        // Deferred, because the destructor waits for the worker threads; run here it would do so
        // with m_peerLock held.
        peer->deleteLater();
    }
}

void SyncTcpJsonDataProcManager::setManagerIps(const QStringList &ips)
{
    // Both steps take m_peerLock themselves and the mutex is not recursive, so it must not be held
    // here.
    removeManagerIpsNotIn(ips);
    for (const QString &ip : ips)
        addManagerIp(ip);
}

QStringList SyncTcpJsonDataProcManager::validManagerIps(const QString &list)
{
    QStringList ips;
    for (const QString &part : list.split(QLatin1Char(','))) {
        const QString ip = part.trimmed();
        // Duplicates are compared after trimming: with valid addresses A and B, "A, B,A" gives A,
        // B.
        if (isValidIpv4(ip) && !ips.contains(ip))
            ips << ip;
    }
    return ips;
}

bool SyncTcpJsonDataProcManager::connectConfiguredManagers()
{
    const QStringList ips = validManagerIps(UIData::instance()->getManagerIp());
    setManagerIps(ips);
    if (ips.isEmpty())
        return false;
    start(0);
    return true;
}

bool SyncTcpJsonDataProcManager::start(int mode)
{
    QMutexLocker lock(&m_peerLock);
    for (SyncTcpJsonDataProc *peer : qAsConst(m_peers)) {
        switch (mode) {
        case 0:
            // The flag makes mode 0 repeatable after peers were added: those at 1 get no second
            // start signal.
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
        // Each pass writes the same values again, so the frame is the same for every peer.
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
    m_fetchWaiting.remove(qobject_cast<SyncTcpJsonDataProc *>(sender()));
    // The first good fetch after the operator accepted an update asks for a restart
    // instead of reporting.
    if (m_updatePending == 1 && result == 0) {
        // Cleared before the dialog, so another good fetch reported while it is open is passed on
        // by the signal instead of asking again.
        m_updatePending = 0;
        GlobalData::instance()->showInformation(tr("提示"), tr("更新数据成功，请重启程序!"), QMessageBox::Ok);
        return;
    }
    emit recvDBFileFinish(result);
}

// ---- The queue of received frames ----

void SyncTcpJsonDataProcManager::enqueueFrame(const QString &ip, const QByteArray &frame)
{
    {
        QMutexLocker lock(&m_queueLock);
        // No bound is checked here: the receive loops asked waitForRoom before reading. With 64
        // frames waiting the gate still opens, so three peers that pass it together can bring the
        // queue to 67.
        m_queue.enqueue(Pending{ip, frame});
        m_waitingBytes += frame.size();
    }
    postRun();
}

bool SyncTcpJsonDataProcManager::waitForRoom(int waitMs)
{
    QMutexLocker lock(&m_queueLock);
    const auto full = [this] { return m_queue.size() > kMaxWaitingFrames || m_waitingBytes > kMaxWaitingBytes; };
    if (full())
        m_room.wait(&m_queueLock, static_cast<unsigned long>(qMax(waitMs, 0)));
    // Tested again because the wait also ends by timeout, and another peer's frame may have taken
    // the room.
    return !full();
}

int SyncTcpJsonDataProcManager::waitingFrames() const
{
    QMutexLocker lock(&m_queueLock);
    return m_queue.size();
}

bool SyncTcpJsonDataProcManager::queueEmpty() const
{
    QMutexLocker lock(&m_queueLock);
    return m_queue.isEmpty();
}

bool SyncTcpJsonDataProcManager::takeFirst(Pending &out)
{
    QMutexLocker lock(&m_queueLock);
    if (m_queue.isEmpty())
        return false;
    out = m_queue.dequeue();
    m_waitingBytes -= out.frame.size();
    m_room.wakeAll();
    return true;
}

void SyncTcpJsonDataProcManager::postRun()
{
    if (!m_runPosted.exchange(true))
        QMetaObject::invokeMethod(this, &SyncTcpJsonDataProcManager::runQueue, Qt::QueuedConnection);
}

void SyncTcpJsonDataProcManager::runQueue()
{
    // Cleared before the queue is looked at: a frame added after that posts a new run. Were it
    // cleared at the end, a frame arriving just after the last check would find the flag set and
    // be left waiting.
    m_runPosted.store(false);
    // A nested event loop inside a handler (or a pending retry) leaves the queue to the
    // run already under way.
    if (m_applying || m_retryTimer->isActive() || queueEmpty())
        return;
    // While the worker has much to store, the frames wait here and the receive loops
    // wait for room: memory stays bounded however slow the disk is.
    if (workerFull()) {
        m_retryTimer->start(kWriteWaitRetryMs);
        return;
    }
    m_applying = true;
    QElapsedTimer slice;
    slice.start();
    Pending next;
    // At least one frame runs whatever the slice length. With 20 ms and frames of 8 ms the checks
    // come at 8, 16 and 24 ms, so three run.
    do {
        if (!takeFirst(next))
            break;
        onProcessData(next.ip, next.frame, next.frame.size());
    } while (slice.elapsed() < m_applyTiming.sliceMs && !workerFull());
    m_applying = false;
    // Posting again instead of looping lets other GUI events in between. This also picks up frames
    // whose own run returned early because m_applying was set.
    if (!queueEmpty())
        postRun();
}

bool SyncTcpJsonDataProcManager::workerFull() const
{
    const DbWorker *worker = DbWorker::instance();
    return worker->backlog() >= kMaxWaitingWrites || worker->backlogBytes() >= kMaxWaitingWriteBytes;
}

void SyncTcpJsonDataProcManager::setApplyTiming(const SyncApplyTiming &timing)
{
    m_applyTiming = timing;
    // Read, changed and written back, so the worker's other timing fields keep their values.
    DbWorkerTiming worker = DbWorker::instance()->timing();
    worker.busyWaitMs = timing.busyWaitMs;
    worker.busyRetryMs = timing.busyRetryMs;
    worker.reportSliceMs = timing.sliceMs;
    DbWorker::instance()->setTiming(worker);
}
