/*
 * Keeps one stream client per key and fans its pictures out to the registered views. m_clients
 * maps keys to clients and m_views maps clients to views; both change together under the write
 * lock, while pictures and freezes pass under the read lock. A client that loses its last view
 * leaves both maps and is stopped, but stays in m_live until its thread signals its end and
 * videoClientExit deletes it.
 */
#include "preview/videoclientmanager.h"

#include "base/helpers.h"
#include "preview/streamview.h"
#include "preview/videoclient.h"
#include "preview/videortspclient.h"
#include "preview/videowebclient.h"
#include "preview/viewcount.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QReadLocker>
#include <QTimer>
#include <QWriteLocker>

namespace {

constexpr int kSourceEncoder = 1;
constexpr int kSourceCamera = 5;

std::atomic<VideoClientManager *> g_instance{nullptr};

void stopAllAtExit()
{
    if (VideoClientManager *registry = g_instance.load())
        registry->stopAll();
}

int currentViewCount()
{
    VideoClientManager *registry = g_instance.load();
    return registry ? registry->viewCount() : 0;
}

} // namespace

VideoClientManager *VideoClientManager::instance()
{
    // The check and the creation are separate steps, so the first call must finish before another
    // thread calls.
    VideoClientManager *registry = g_instance.load();
    if (!registry) {
        registry = new VideoClientManager;
        g_instance.store(registry);
        ViewCount::setProvider(&currentViewCount);
        // No stream thread may outlive the application object.
        if (QCoreApplication *app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, registry, [registry] { registry->stopAll(); });
        qAddPostRoutine(&stopAllAtExit);
    }
    return registry;
}

VideoClientManager::VideoClientManager()
{
    m_checkTimer = new QTimer(this);
    connect(m_checkTimer, &QTimer::timeout, this, &VideoClientManager::onTimerout);
}

QString VideoClientManager::streamKey(const QString &id, int streamType)
{
    return id + QLatin1Char('_') + QString::number(streamType);
}

// The camera test comes first, so source 5 gives Camera even with viaServer set. Source 1 gives
// Device either way; source 3, say, gives Relayed with viaServer and Device without.
int VideoClientManager::clientKind(int sourceType, bool viaServer)
{
    if (sourceType == kSourceCamera)
        return VideoClientBase::Camera;
    if (viaServer && sourceType != kSourceEncoder)
        return VideoClientBase::Relayed;
    return VideoClientBase::Device;
}

void VideoClientManager::startVideo(StreamView *view, QString ip, QString id, int sourceType, QString url,
                                    int streamType, bool viaServer)
{
    QWriteLocker lock(&m_lock);
    const QString key = streamKey(id, streamType);
    if (VideoClientBase *client = m_clients.value(key)) {
        // A shared client keeps the kind and address it was made with.
        QVector<StreamView *> &list = m_views[client];
        // A view is listed once however often it registers, because stopVideo takes out one entry
        // and stops the client when the list is empty.
        if (!list.contains(view)) {
            list.append(view);
            m_viewCount.fetch_add(1);
        }
        return;
    }

    VideoClientBase *client = nullptr;
    switch (clientKind(sourceType, viaServer)) {
    case VideoClientBase::Camera:
        client = new VideoRtspClient(url, streamType, id);
        break;
    case VideoClientBase::Relayed:
        client = new VideoWebClient(url, streamType, id);
        break;
    default:
        client = new VideoClient(ip, streamType, id);
        break;
    }
    // Every kind reports the end of its decode thread here, so no entry outlives it.
    connect(client, &VideoClientBase::exitThread, this, &VideoClientManager::videoClientExit);
    // The write lock is still held, so a first picture waits in dispatchFrame until the maps below
    // know the client.
    client->start();
    m_live.insert(client);
    m_clients.insert(key, client);
    m_views.insert(client, {view});
    m_viewCount.fetch_add(1);
}

void VideoClientManager::stopVideo(StreamView *view, QString /*ip*/, QString id, int /*sourceType*/, int streamType,
                                   bool /*viaServer*/)
{
    VideoClientBase *removed = nullptr;
    {
        QWriteLocker lock(&m_lock);
        const QString key = streamKey(id, streamType);
        VideoClientBase *client = m_clients.value(key);
        if (!client)
            return;
        QVector<StreamView *> &list = m_views[client];
        if (!list.removeOne(view))
            return;
        m_viewCount.fetch_sub(1);
        // With two views, the first to leave only shortens the list. The second empties it and
        // frees the key at once, so a startVideo right afterwards makes a new client while the old
        // one is still ending.
        if (list.isEmpty()) {
            m_views.remove(client);
            m_clients.remove(key);
            removed = client;
        }
    }
    // Outside the lock: stopping may wait for a receive callback that needs the read lock.
    if (removed)
        removed->stop();
}

void VideoClientManager::pauseAll(bool pause)
{
    QReadLocker lock(&m_lock);
    // Pausing the receiver only stops new packets; those already in the ring are still decoded,
    // and the frozen flag makes the views ignore them.
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        for (StreamView *view : it.value())
            view->setFrozen(pause);
        it.key()->setPaused(pause);
    }
}

void VideoClientManager::resumeView(StreamView *view)
{
    QReadLocker lock(&m_lock);
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        if (!it.value().contains(view))
            continue;
        view->setFrozen(false);
        it.key()->setPaused(false);
        return;
    }
}

void VideoClientManager::dispatchFrame(QString id, int streamType, AVFrame *frame)
{
    // Held through the setFrame calls: stopVideo needs the write lock, so once it returns, no
    // picture of this stream is still being handed to the removed view.
    QReadLocker lock(&m_lock);
    VideoClientBase *client = m_clients.value(streamKey(id, streamType));
    if (!client)
        return;
    for (StreamView *view : m_views.value(client))
        view->setFrame(frame);
}

void VideoClientManager::freezeViews(QString id, int streamType, bool frozen)
{
    // A relayed client calls this for a packet with its ring mutex held, so the order is ring
    // mutex first, then m_lock.
    QReadLocker lock(&m_lock);
    VideoClientBase *client = m_clients.value(streamKey(id, streamType));
    if (!client)
        return;
    for (StreamView *view : m_views.value(client))
        view->setFrozen(frozen);
}

void VideoClientManager::onTimerout()
{
    m_checkTimer->start(m_checkInterval);
    onCheckStream();
}

void VideoClientManager::onCheckStream()
{
    QReadLocker lock(&m_lock);
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        bool visible = false;
        for (StreamView *view : it.value())
            visible = visible || view->isViewVisible();
        // One visible view keeps the shared receiver running; the frozen flags stay as they are.
        it.key()->setPaused(!visible);
    }
}

void VideoClientManager::videoClientExit()
{
    auto *client = qobject_cast<VideoClientBase *>(sender());
    if (!client)
        return;
    disconnect(client, &VideoClientBase::exitThread, this, &VideoClientManager::videoClientExit);
    {
        // A decode thread that ended by itself (no decoder) leaves its entry behind.
        QWriteLocker lock(&m_lock);
        // A client dropped by stopVideo or stopAll has no entry here. Searching by pointer and not
        // by key spares a newer client that has taken over the same key.
        auto it = m_views.find(client);
        if (it != m_views.end()) {
            m_viewCount.fetch_sub(it.value().size());
            m_views.erase(it);
            m_clients.remove(m_clients.key(client));
        }
        m_live.remove(client);
    }
    // Its receiver must not call into it once it is gone.
    client->stop();
    // The thread's last act was the signal, so this returns at once.
    client->wait();
    client->deleteLater();
}

void VideoClientManager::stopAll(int waitMs)
{
    QList<VideoClientBase *> clients;
    {
        QWriteLocker lock(&m_lock);
        // Taken from m_live and not m_clients, so clients already stopped but still ending are
        // waited for too.
        clients = m_live.values();
        // No picture goes to a view from here on.
        m_views.clear();
        m_clients.clear();
        m_viewCount.store(0);
    }
    m_checkTimer->stop();
    // All are asked to stop before the first wait, so the threads wind down side by side within
    // one deadline: if the first wait uses 1000 of 3000 ms, 2000 remain for the rest.
    for (VideoClientBase *client : qAsConst(clients))
        client->stop();
    // The clients themselves stay until their exit reaches videoClientExit, should the
    // event loop turn again.
    const QDeadlineTimer deadline(waitMs);
    for (VideoClientBase *client : qAsConst(clients)) {
        PreviewReceiver *receiver = client->receiver();
        const bool decodeEnded = client->wait(deadline);
        const bool receiverEnded = !receiver || receiver->wait(deadline);
        if (!decodeEnded || !receiverEnded) {
            qWarning().noquote() << "stream" << maskUrlCredentials(client->address()) << client->streamType()
                                 << (decodeEnded ? "receiver" : "decode") << "thread did not end at quit";
        }
    }
}

VideoClientBase *VideoClientManager::client(const QString &key)
{
    QReadLocker lock(&m_lock);
    return m_clients.value(key);
}

QVector<StreamView *> VideoClientManager::views(const QString &key)
{
    QReadLocker lock(&m_lock);
    // An unknown key yields a null client, which m_views does not hold, so the result is empty.
    return m_views.value(m_clients.value(key));
}

int VideoClientManager::streamCount()
{
    QReadLocker lock(&m_lock);
    return m_clients.size();
}
