/*
 * Uploads background pictures to nodes, each upload on a thread of its own, so the caller does not
 * wait for the network. The manager gives a new worker a copy of the picture, starts it and lists
 * it under the caller's pointer and the host. The worker connects, sends the picture as a run of
 * frames and emits one result. That signal crosses back to the manager's thread through its event
 * loop, where the result is passed on and the entry dropped, which allows the next upload for the
 * same pair.
 */
#include "net/screenbgimgclient.h"

#include "net/mytcpsocket.h"

#include <QDebug>
#include <QtEndian>

#include <cstdio>
#include <cstring>

namespace {

// A frame that makes no progress for this long fails the upload, so a node that stops
// reading cannot keep the worker (and its entry in the manager) for ever.
constexpr qint64 kSendTimeoutUs = 3000000;

} // namespace

void BgImageFrameHeader::write(char *out, quint32 totalSize, quint32 index, bool last, quint32 dataLength)
{
    // Clears the reserved gaps, bytes 0 to 19 and 24 to 28, which none of the writes below touch;
    // the buffer is reused from frame to frame.
    std::memset(out, 0, kSize);
    qToLittleEndian<quint32>(kMark, out + 20);
    qToLittleEndian<quint16>(kWidth, out + 29);
    qToLittleEndian<quint16>(kHeight, out + 31);
    qToLittleEndian<quint32>(totalSize, out + 33);
    qToLittleEndian<quint32>(index, out + 37);
    out[41] = last ? 1 : 0;
    qToLittleEndian<quint32>(dataLength, out + 42);
}

SetScreenBGImgClient::SetScreenBGImgClient(const QString &host) : m_host(host) {}

SetScreenBGImgClient::~SetScreenBGImgClient()
{
    wait(); // the manager releases ended workers only; run is bounded in any case
    std::printf(" SetScreenBGImgClient::~SetScreenBGImgClient() \n");
    std::fflush(stdout);
}

void SetScreenBGImgClient::setImage(const char *data, int size)
{
    // Null or empty input is stored as an empty picture. It is still uploaded, as a single frame
    // with the last flag set and no data.
    if (!data || size <= 0) {
        m_data.clear();
        m_size = 0;
        return;
    }
    m_data = QByteArray(data, size);
    m_size = size;
}

void SetScreenBGImgClient::run()
{
    qDebug().noquote() << "void SetScreenBGImgClient::run()" << m_host;
    MyTcpSocket socket;
    bool connected = false;
    for (int attempt = 0; attempt < kConnectAttempts && !connected; ++attempt) {
        socket.createSocket(m_host, kPort);
        connected = socket.connectWithTimeout(kConnectTimeoutMs);
    }
    if (!connected) {
        // Every way through run emits exactly one result. A path without one would leave the
        // manager's entry in place and block later uploads for this user and host.
        emit signalResult(m_user, m_host, 1);
        return;
    }
    qDebug().noquote() << "void connecct(" << m_host << ":" << kPort << ") success";
    socket.setSendTimeout(kSendTimeoutUs);
    const int result = sendFrames(socket);
    socket.close();
    emit signalResult(m_user, m_host, result);
}

int SetScreenBGImgClient::sendFrames(MyTcpSocket &socket)
{
    QByteArray frame(BgImageFrameHeader::kSize + BgImageFrameHeader::kMaxData, '\0');
    int sent = 0;
    quint32 index = 0;
    for (;;) {
        // A picture of 150000 bytes goes out as 65536, 65536 and 18928. One of exactly 65536 is a
        // single last frame, with no empty frame after it. The sum is 64-bit so that it cannot
        // overflow near the int limit.
        const bool last = !(qint64(sent) + BgImageFrameHeader::kMaxData < m_size);
        const int dataLength = last ? m_size - sent : BgImageFrameHeader::kMaxData;
        BgImageFrameHeader::write(frame.data(), static_cast<quint32>(m_size), index, last,
                                  static_cast<quint32>(dataLength));
        if (dataLength > 0)
            std::memcpy(frame.data() + BgImageFrameHeader::kSize, m_data.constData() + sent,
                        static_cast<size_t>(dataLength));
        // Only this many bytes are sent, so what an earlier, longer frame left behind in the
        // buffer stays out of the last one.
        const int frameLength = BgImageFrameHeader::kSize + dataLength;
        int left = 0;
        // A short write ends the upload as failed; nothing is resent or resumed.
        if (socket.writeWithWait(frame.constData(), frameLength, left) != frameLength) {
            std::printf("send error sendsize: %d,readyDataSize:%d \n", frameLength, dataLength);
            std::fflush(stdout);
            return 1;
        }
        if (last)
            return 0;
        sent += dataLength;
        ++index;
    }
}

ScreenBGImgClientManager *ScreenBGImgClientManager::instance()
{
    // The manager belongs to the thread that makes the first call, and slotResult runs there, so
    // that call must come from the GUI thread.
    static ScreenBGImgClientManager *manager = new ScreenBGImgClientManager;
    return manager;
}

void ScreenBGImgClientManager::sendImage(void *user, const QString &host, const char *data, int size)
{
    // The pointer serves only as a key and is never followed, so the caller may be gone by the
    // time the result arrives.
    const quintptr key = reinterpret_cast<quintptr>(user);
    auto it = m_clients.find(key);
    if (it != m_clients.end()) {
        qDebug().noquote() << "exist user" << key << "-" << host;
        for (int i = 0; i < it->size(); ++i) {
            qDebug().noquote() << i << "," << it->at(i).host;
            if (it->at(i).host == host)
                return;
        }
    } else {
        qDebug().noquote() << "not exist user" << key << "-" << host;
        it = m_clients.insert(key, QVector<HostClient>());
    }

    auto *client = new SetScreenBGImgClient(host);
    client->setImage(data, size);
    client->setUser(user);
    connect(client, &SetScreenBGImgClient::signalResult, this, &ScreenBGImgClientManager::slotResult);
    // Released only once its thread has ended; its run ends right after the result.
    connect(client, &QThread::finished, client, &QObject::deleteLater);
    client->start(QThread::InheritPriority);
    // Listing the worker after its start is in time: its result is queued to this thread and
    // cannot be handled before sendImage returns.
    it->append(HostClient{host, client});
}

void ScreenBGImgClientManager::slotResult(void *pUser, QString host, int error)
{
    // Emitted while the entry still exists, so a directly connected receiver that calls sendImage
    // for the same user and host has its picture dropped.
    emit signalResult(host, error);
    removeClient(pUser, host);
}

void ScreenBGImgClientManager::removeClient(void *user, const QString &host)
{
    const auto it = m_clients.find(reinterpret_cast<quintptr>(user));
    if (it == m_clients.end())
        return;
    for (int i = 0; i < it->size(); ++i) {
        if (it->at(i).host != host)
            continue;
        // The worker is only cut off from slotResult, not stopped; an upload still running goes on
        // to its end.
        if (SetScreenBGImgClient *client = it->at(i).client)
            disconnect(client, &SetScreenBGImgClient::signalResult, this, &ScreenBGImgClientManager::slotResult);
        it->remove(i);
        // One match is enough, because sendImage never lists a host twice for the same user. The
        // iterator and index are not used further after the removal.
        break;
    }
    if (it->isEmpty())
        m_clients.erase(it);
}

int ScreenBGImgClientManager::pendingCount() const
{
    int count = 0;
    for (const QVector<HostClient> &clients : m_clients)
        count += clients.size();
    return count;
}
