#include "net/syncworkers.h"

#include "net/netmsgheader.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QThread>

#include <cerrno>
#include <cstring>

namespace {

// Loops notice a cleared run flag within this time, so a removed peer ends quickly.
constexpr int kStopSliceMs = 50;
constexpr qint64 kRecvTimeoutUs = 3000000;

} // namespace

void SyncRunFlag::begin()
{
    m_run.store(true);
    if (m_stopRequested.load())
        m_run.store(false);
}

void SyncRunFlag::stop()
{
    m_stopRequested.store(true);
    m_run.store(false);
}

void SyncRunFlag::sleep(int ms) const
{
    QElapsedTimer clock;
    clock.start();
    while (isSet()) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return;
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, kStopSliceMs)));
    }
}

void SyncLink::shutdown()
{
    QMutexLocker handle(&handleLock);
    socket.shutdown();
}

QByteArray SyncFrame::build(const QJsonObject &obj)
{
    const QByteArray body = QJsonDocument(obj).toJson(QJsonDocument::Compact);
    return NetMsgHeader::encode(kCmdMessage, static_cast<quint32>(body.size())) + body;
}

SyncTCPRecvWork::SyncTCPRecvWork(SyncLink *link, const SyncLinkTiming &timing, FrameSink sink)
    : m_link(link), m_timing(timing), m_sink(std::move(sink)), m_buffer(2048, '\0')
{
}

void SyncTCPRecvWork::setPeer(const QString &ip, int port)
{
    m_ip = ip;
    m_port = port;
}

void SyncTCPRecvWork::stop()
{
    m_run.stop();
}

void SyncTCPRecvWork::doWork()
{
    m_run.begin();
    while (m_run.isSet()) {
        if (!m_link->socket.isConnected()) {
            if (!connectLink())
                m_run.sleep(m_timing.reconnectPauseMs);
            continue;
        }
        // A peer being removed shuts the link down; that is no frame to read.
        if (waitForData(m_timing.dataWaitMs) && m_run.isSet())
            readFrame();
        // A node that accepts and then closes at once, or speaks no frames, is paused for
        // like a refused one; otherwise it would be redialled thousands of times a second.
        if (!m_link->socket.isConnected() && !m_deliveredOnLink)
            m_run.sleep(m_timing.reconnectPauseMs);
    }
    m_run.end();
    emit finish();
}

bool SyncTCPRecvWork::connectLink()
{
    MyTcpSocket &socket = m_link->socket;
    {
        QMutexLocker lock(&m_link->lock);
        QMutexLocker handle(&m_link->handleLock);
        socket.createSocket(m_ip, m_port);
        if (!socket.connectWithTimeout(m_timing.connectTimeoutMs))
            return false;
    }
    m_deliveredOnLink = false;
    socket.setKeepAlive(true);
    socket.setRecvTimeout(kRecvTimeoutUs);
    return true;
}

void SyncTCPRecvWork::closeLink()
{
    QMutexLocker lock(&m_link->lock);
    QMutexLocker handle(&m_link->handleLock);
    m_link->socket.close();
}

bool SyncTCPRecvWork::waitForData(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (m_run.isSet() && m_link->socket.isConnected()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        if (m_link->socket.waitReadable(static_cast<int>(qMin<qint64>(left, kStopSliceMs))))
            return true;
    }
    return false;
}

void SyncTCPRecvWork::readFrame()
{
    char header[NetMsgHeader::kSize];
    if (m_link->socket.read(header, NetMsgHeader::kSize) != NetMsgHeader::kSize) {
        emit signalWorkState(1);
        qDebug("SyncTCPRecvWork header disconnnect");
        closeLink();
        return;
    }
    NetMsgHeader h;
    NetMsgHeader::decode(header, NetMsgHeader::kSize, h);
    if (h.length > SyncFrame::kMaxBodyLength) {
        emit signalWorkState(1);
        qDebug("SyncTCPRecvWork header valid disconnnect");
        closeLink();
        return;
    }
    const int length = static_cast<int>(h.length);
    if (m_buffer.size() < NetMsgHeader::kSize + length)
        m_buffer.resize(NetMsgHeader::kSize + length);
    std::memcpy(m_buffer.data(), header, NetMsgHeader::kSize);
    if (length == 0)
        return;
    if (!readBody(m_buffer.data() + NetMsgHeader::kSize, length)) {
        emit signalWorkState(2);
        qDebug("SyncTCPRecvWork body valid disconnnect");
        closeLink();
        return;
    }
    m_deliveredOnLink = true;
    if (m_sink)
        m_sink(QByteArray(m_buffer.constData(), NetMsgHeader::kSize + length));
}

bool SyncTCPRecvWork::readBody(char *dest, int length)
{
    MyTcpSocket &socket = m_link->socket;
    int left = length;
    while (left > 0) {
        if (!socket.waitReadable(m_timing.bodyWaitMs)) {
            if (!m_run.isSet() || !socket.isConnected())
                return false;
            continue;
        }
        const int n = socket.read(dest, left);
        if (n > 0) {
            dest += n;
            left -= n;
            continue;
        }
        if (n == 0)
            return false;
        const int err = errno;
        if (err != EINTR && err != EAGAIN && err != EWOULDBLOCK)
            return false;
        if (!m_run.isSet())
            return false;
    }
    return true;
}

SyncTCPSendWork::SyncTCPSendWork(SyncLink *link, const SyncLinkTiming &timing)
    : m_link(link), m_timing(timing)
{
}

bool SyncTCPSendWork::enqueue(const QByteArray &frame)
{
    {
        QMutexLocker lock(&m_queueLock);
        if (m_queue.size() <= kQueueBound) {
            m_queue.append(frame);
            return true;
        }
    }
    emit signalBufferFull();
    return false;
}

int SyncTCPSendWork::queueSize() const
{
    QMutexLocker lock(&m_queueLock);
    return m_queue.size();
}

void SyncTCPSendWork::stop()
{
    m_run.stop();
}

void SyncTCPSendWork::doWork()
{
    m_run.begin();
    while (m_run.isSet()) {
        if (!m_link->socket.isConnected()) {
            m_run.sleep(m_timing.sendDisconnectedSleepMs);
            continue;
        }
        // A stopped peer drops what is still queued instead of writing it.
        while (m_run.isSet()) {
            QByteArray frame;
            {
                QMutexLocker lock(&m_queueLock);
                if (m_queue.isEmpty())
                    break;
                frame = m_queue.takeFirst();
            }
            if (frame.isEmpty())
                continue;
            // A failed write loses the frame; the receive loop finds the broken link.
            QMutexLocker lock(&m_link->lock);
            if (m_link->socket.isConnected())
                m_link->socket.writeAll(frame.constData(), frame.size());
        }
        m_run.sleep(m_timing.sendIdleSleepMs);
    }
}
