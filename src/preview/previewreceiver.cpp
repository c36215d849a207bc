/*
 * Holds what the stream receivers share: the running flag, interruptible pauses and the handover
 * of packets to the client, followed by the factory that picks a receiver by kind. deliver() calls
 * the client with the mutex held, so stopReceiver() waits for a callback in progress. The mutex is
 * not recursive: a callback that calls stopReceiver() or attach() on its own receiver would
 * deadlock.
 */
#include "preview/previewreceiver.h"

#include "preview/previewrtspclient.h"
#include "preview/previewtcpclient.h"
#include "preview/websocketclient.h"

#include <QElapsedTimer>
#include <QMutexLocker>

PreviewReceiver::PreviewReceiver(const QString &address, int streamType, QObject *parent)
    : QThread(parent), m_address(address), m_streamType(streamType)
{
}

PreviewReceiver::~PreviewReceiver() = default;

void PreviewReceiver::attach(void *owner, PacketCallback callback, StreamInfoRecord *info, int codecType)
{
    QMutexLocker lock(&m_mutex);
    m_owner = owner;
    m_callback = callback;
    m_info = info;
    m_codecType.store(codecType);
}

void PreviewReceiver::startReceiver()
{
    // Set before the thread starts, since a run() that finds the flag false would end at once.
    m_running.store(true);
    start(QThread::InheritPriority);
}

void PreviewReceiver::stopReceiver()
{
    // Cleared before the mutex is taken, so pauses end and new deliveries are refused even while a
    // callback still holds it.
    m_running.store(false);
    QMutexLocker lock(&m_mutex);
    m_callback = nullptr;
}

void PreviewReceiver::setPaused(bool paused)
{
    m_paused.store(paused);
}

void PreviewReceiver::pauseWhileRunning(int ms, int stepMs)
{
    QElapsedTimer clock;
    clock.start();
    while (m_running.load()) {
        // Measured against the clock, so sleeps that overrun do not add up. With ms 120 and stepMs
        // 50 the sleeps are about 50, 50 and 20.
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            break;
        msleep(unsigned(qMin<qint64>(left, stepMs)));
    }
}

namespace {
// The callback's signature is fixed; what a receiver knows of the packet rides beside it.
thread_local int t_keyHint = -1;
} // namespace

int PreviewReceiver::deliveredKeyHint()
{
    return t_keyHint;
}

bool PreviewReceiver::deliver(const char *data, int length, int codecType, int event, int keyHint)
{
    if (!m_running.load())
        return false;
    QMutexLocker lock(&m_mutex);
    // Tested again under the mutex, because a stop may have cleared the callback since the flag
    // was read.
    if (!m_callback)
        return false;
    t_keyHint = keyHint;
    m_callback(m_owner, data, m_address, length, m_info, codecType, event);
    // Back to unknown, so a hint does not outlive its packet on this thread.
    t_keyHint = -1;
    return true;
}

namespace PreviewReceivers {

namespace {
Creator &current()
{
    static Creator creator;
    return creator;
}
} // namespace

PreviewReceiver *create(int kind, const QString &address, int streamType)
{
    const Creator &make = current();
    // An empty std::function tests false, which selects the built-in receivers.
    if (make)
        return make(kind, address, streamType);
    if (kind == 0)
        return new PreviewTcpClient(address, streamType);
    if (kind == 1)
        return new PreviewRtspClient(address, streamType);
    if (kind == 2)
        return new WebSocketClient(address, streamType);
    // An unknown kind gives null, so callers must test the result. The built-in receivers get no
    // parent here, which leaves their deletion to the caller.
    return nullptr;
}

void setCreator(Creator creator)
{
    current() = std::move(creator);
}

Creator creator()
{
    return current();
}

} // namespace PreviewReceivers
