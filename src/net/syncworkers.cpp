/*
 * Runs the two loops that share one TCP connection: one connects, reads whole frames and hands
 * them to a sink, the other writes queued frames. Of the two, only the receive loop creates and
 * closes the socket; the send loop sleeps while it is down. Close and re-create take both locks of
 * SyncLink, lock before handleLock, while a write holds lock alone and shutdown handleLock alone.
 * Each loop runs until its SyncRunFlag is cleared, and a stopped flag cannot be begun again.
 */
#include "net/syncworkers.h"

#include "net/netmsgheader.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QThread>

#include <cerrno>

namespace {

// Loops notice a cleared run flag within this time, so a removed peer ends quickly.
constexpr int kStopSliceMs = 50;
constexpr qint64 kRecvTimeoutUs = 3000000;
// The most one receive call takes.
constexpr int kReceiveChunk = 64 * 1024;

} // namespace

void SyncRunFlag::begin()
{
    // Set first, then checked: were the request checked first, a stop falling between the two
    // steps would be overwritten and the loop would run on.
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
        // Measured against the clock, so overlong slices do not add up. 120 ms is slept as about
        // 50, 50 and 20.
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
    // The length counts UTF-8 bytes, not characters: {"a":1} is 7 bytes, which makes a frame of 27
    // with the 20-byte header.
    return NetMsgHeader::encode(kCmdMessage, static_cast<quint32>(body.size())) + body;
}

SyncTCPRecvWork::SyncTCPRecvWork(SyncLink *link, const SyncLinkTiming &timing, FrameSink sink)
    : m_link(link), m_timing(timing), m_sink(std::move(sink)), m_chunk(kReceiveChunk, '\0')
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
        if (m_gate && !m_gate(kStopSliceMs))
            continue;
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
        // Both locks stay held through the connect, so a write or a shutdown can wait for up to
        // connectTimeoutMs.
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
    // Header and body are both read to the end with bounded waits: a header split over
    // two segments is still one frame.
    m_reader.reset();
    for (;;) {
        const bool inHeader = m_reader.readingHeader();
        const int n = receiveSome(m_chunk.data(), qMin(m_reader.wanted(), m_chunk.size()));
        // An orderly close by the node ends here too: it makes the socket readable and the read
        // returns 0. So can a stop in mid-frame.
        if (n <= 0) {
            if (inHeader)
                dropLink(1, "SyncTCPRecvWork header disconnnect");
            else
                dropLink(2, "SyncTCPRecvWork body valid disconnnect");
            return;
        }
        int used = 0;
        switch (m_reader.feed(m_chunk.constData(), n, &used)) {
        case SyncFrameReader::Step::NeedMore:
            continue;
        case SyncFrameReader::Step::Empty:
            return;
        // Once a body is refused, its bytes would be taken for the next header, so the link is
        // closed.
        case SyncFrameReader::Step::TooLong:
            dropLink(1, "SyncTCPRecvWork header valid disconnnect");
            return;
        case SyncFrameReader::Step::Frame:
            m_deliveredOnLink = true;
            if (m_sink)
                m_sink(m_reader.frame());
            return;
        }
    }
}

void SyncTCPRecvWork::dropLink(int state, const char *line)
{
    emit signalWorkState(state);
    qDebug("%s", line);
    closeLink();
}

int SyncTCPRecvWork::receiveSome(char *dest, int size)
{
    MyTcpSocket &socket = m_link->socket;
    for (;;) {
        if (!socket.waitReadable(m_timing.bodyWaitMs)) {
            // A timeout alone is no failure; a slow node is waited for until the link breaks or
            // the loop is stopped.
            if (!m_run.isSet() || !socket.isConnected())
                return 0;
            continue;
        }
        const int n = socket.read(dest, size);
        if (n > 0)
            return n;
        if (n == 0)
            return 0;
        // Saved at once, since later calls may change errno. The three codes below mean an
        // interrupted call or no data yet, so the wait starts over.
        const int err = errno;
        if (err != EINTR && err != EAGAIN && err != EWOULDBLOCK)
            return 0;
        if (!m_run.isSet())
            return 0;
    }
}

SyncTCPSendWork::SyncTCPSendWork(SyncLink *link, const SyncLinkTiming &timing)
    : m_link(link), m_timing(timing)
{
}

bool SyncTCPSendWork::enqueue(const QByteArray &frame)
{
    {
        QMutexLocker lock(&m_queueLock);
        // At 200 frames one more is still taken, so the queue can hold 201.
        if (m_queue.size() <= kQueueBound) {
            m_queue.append(frame);
            return true;
        }
    }
    // Emitted after the lock is released, so a directly connected slot may call queueSize.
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
        // Nothing is taken from the queue here, so frames queued before the first connect wait for
        // it.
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
            // Asked again under the lock: the receive loop may have closed the link since the
            // check above.
            if (m_link->socket.isConnected())
                m_link->socket.writeAll(frame.constData(), frame.size());
        }
        m_run.sleep(m_timing.sendIdleSleepMs);
    }
}
