/*
 * Receives a stream over WebSocket on its own thread. run connects, performs the upgrade, sends
 * the stream requests and reads messages until m_running is cleared, starting over after a
 * failure. readMessages joins frames into whole messages; handleText takes the codec and size from
 * the text ones, and binary ones go to deliver once stream information was seen. m_sendMutex
 * guards sending and closing, because the heartbeat uses the same connection beside the receiving
 * thread.
 */
#include "preview/websocketclient.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "core/uidata.h"
#include "preview/httpmessage.h"
#include "preview/websocketconnection.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Passed to deliver: this one goes with the bytes of a binary message, the next with null data and
// length 0.
constexpr int kEventPacket = 0;
constexpr int kEventPaused = 3;
// The upgrade reply is read up to its empty line; a reply without one this long is refused.
constexpr int kUpgradeReplyLimit = 16384;
constexpr int kKeyBytes = 16;

// Set by tests on the GUI thread while no receiver runs.
WebSocketClient::Timing g_timing;

// Makes a fresh Sec-WebSocket-Key: four random 32-bit words are 16 bytes, which become 24 Base64
// characters.
QString newKey()
{
    quint32 words[kKeyBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    char *text = base64Encode(reinterpret_cast<const char *>(words), kKeyBytes);
    const QString key = QString::fromLatin1(text);
    // The text is released with free, after fromLatin1 has copied it.
    std::free(text);
    return key;
}

} // namespace

WebSocketClient::Timing WebSocketClient::timing()
{
    return g_timing;
}

void WebSocketClient::setTiming(const Timing &timing)
{
    g_timing = timing;
}

HttpRequest WebSocketClient::upgradeRequest(const QString &host, const QString &key)
{
    // No "Upgrade" header: the stream server expects the request so.
    HttpRequest request;
    request.setHeader(QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
    request.setHeader(QStringLiteral("Connection"), QStringLiteral("keep-alive, Upgrade"));
    request.setHeader(QStringLiteral("Host"), host + QStringLiteral(":") + QString::number(kPort));
    request.setHeader(QStringLiteral("Pragma"), QStringLiteral("no-cache"));
    request.setHeader(QStringLiteral("Sec-WebSocket-Key"), key);
    request.setHeader(QStringLiteral("Sec-WebSocket-Version"), QStringLiteral("13"));
    request.setHeader(QStringLiteral("User-Agent"),
                      QStringLiteral("Mozilla / 5.0 (Windows NT 10.0; WOW64) AppleWebKit / 537.36 (KHTML, like "
                                     "Gecko) Chrome / 70.0.3538.110 Safari / 537.36"));
    return request;
}

QByteArrayList WebSocketClient::streamRequests(const QString &address)
{
    QString url = address;
    // Only the first five characters are replaced: stcpm/x becomes s_stcpm/x, and other addresses
    // stay as they are.
    if (url.startsWith(QLatin1String("stcpm")))
        url = QStringLiteral("s_stcpm") + url.mid(5);
    // With no address the list is empty; requestStream then sends nothing and still succeeds.
    if (url.isEmpty())
        return {};
    // QJsonObject keeps its keys in alphabetical order, as the server expects them.
    const QJsonObject request{{QStringLiteral("cmd"), QStringLiteral("requeststream")},
                              {QStringLiteral("url"), url}};
    const QJsonObject open{{QStringLiteral("cmd"), QStringLiteral("openstream")},
                           {QStringLiteral("protocol"), 0},
                           {QStringLiteral("streamtype"), 0},
                           {QStringLiteral("url"), url}};
    // Sent in this order, requeststream before openstream, each as its own text frame.
    return {QJsonDocument(request).toJson(QJsonDocument::Compact),
            QJsonDocument(open).toJson(QJsonDocument::Compact)};
}

WebSocketClient::WebSocketClient(const QString &url, int streamType, QObject *parent)
    : PreviewReceiver(url, streamType, parent),
      m_connection(new WebSocketConnection),
      m_serverHost(UIData::instance()->getPreviewServerIp()),
      m_buffer(new char[kInitialBufferSize]),
      m_bufferSize(kInitialBufferSize)
{
    // In this code the URL serves the log lines; run connects with the host and port.
    if (!m_serverHost.isEmpty())
        m_serverUrl = QStringLiteral("ws://") + m_serverHost + QStringLiteral(":") + QString::number(kPort);
    m_paused.store(true); // not playing until started
}

WebSocketClient::~WebSocketClient()
{
    // The order matters: clear the running flag, wait for the thread to leave run, and only then
    // free the buffer and the connection it works with.
    PreviewReceiver::stopReceiver();
    wait();
    m_buffer.reset();
    {
        // onSendHeartbeat tests m_connection under this mutex, so it sees either a usable
        // connection or null.
        QMutexLocker lock(&m_sendMutex);
        m_connection->shutdown();
        m_connection->close();
        m_connection.reset();
    }
    qDebug().noquote() << "WebSocketClient::~WebSocketClient end " << maskUrlCredentials(address());
}

void WebSocketClient::Start()
{
    // Set before the thread starts, since run leaves at once when it finds the flag cleared.
    m_running.store(true);
    m_paused.store(false);
    qDebug().noquote() << "WebSocketClient::Start" << maskUrlCredentials(m_serverUrl)
                       << maskUrlCredentials(address()) << QThread::currentThreadId();
    start(QThread::InheritPriority);
}

// Does not wait for the thread: run ends at its next look at m_running, and the destructor waits
// for it.
void WebSocketClient::Stop()
{
    m_paused.store(true);
    PreviewReceiver::stopReceiver(); // running cleared, callback cleared under its mutex
    qDebug().noquote() << "WebSocketClient::Stop" << maskUrlCredentials(m_serverUrl) << maskUrlCredentials(address())
                       << QThread::currentThreadId();
}

void WebSocketClient::onSendHeartbeat()
{
    // Keeps the ping from being mixed into a request being sent and the connection from being
    // closed halfway through.
    QMutexLocker lock(&m_sendMutex);
    if (m_running.load() && m_connected.load() && m_connection)
        m_connection->sendFrame(WebSocketConnection::Ping, QByteArrayLiteral("ping"));
}

// Sleeps in short steps so that a stop is noticed within about one step. With pauseMs 1000 and
// pauseStepMs 300 the sleeps are about 300, 300, 300 and 100 ms.
void WebSocketClient::pause()
{
    QElapsedTimer clock;
    clock.start();
    while (m_running.load()) {
        const qint64 left = g_timing.pauseMs - clock.elapsed();
        if (left <= 0)
            break;
        msleep(unsigned(qMin<qint64>(left, g_timing.pauseStepMs)));
    }
}

// Clears the flag and closes in one locked step, so the heartbeat cannot pass its test and then
// send on a closed connection. Also used after a failed open.
void WebSocketClient::dropConnection()
{
    QMutexLocker lock(&m_sendMutex);
    m_connected.store(false);
    m_connection->close();
}

void WebSocketClient::run()
{
    while (m_running.load()) {
        // The host is read once, in the constructor; without one the thread only idles until it is
        // stopped.
        if (m_serverHost.isEmpty()) {
            pause();
            continue;
        }
        if (!m_connection->open(m_serverHost, m_serverPort, g_timing.connectTimeoutMs)) {
            dropConnection();
            // A failed connection or upgrade waits two pauses before the next try; a failed
            // request or a connection lost while reading waits one.
            pause();
            pause();
            continue;
        }
        m_connection->setReceiveBufferSize(kInitialBufferSize);
        m_connected.store(true);
        if (!handshake()) {
            dropConnection();
            pause();
            pause();
            continue;
        }
        if (!requestStream()) {
            dropConnection();
            pause();
            continue;
        }
        readMessages();
        // Still connected means that reading ended because of a stop, so there is nothing to wait
        // for.
        if (!m_connected.load())
            pause();
    }
    QMutexLocker lock(&m_sendMutex);
    m_connected.store(false);
    m_connection->shutdown();
    m_connection->close();
}

// Sends the upgrade request and reads the reply in pieces until its empty line. Returns false on a
// send or receive error, on a timeout, on a reply that is too long and on a refused upgrade; run
// then drops the connection.
bool WebSocketClient::handshake()
{
    const QByteArray text = upgradeRequest(m_serverHost, newKey()).toText();
    {
        // Held for sending only, so waiting for the reply does not block other users of the mutex.
        QMutexLocker lock(&m_sendMutex);
        if (!m_connection->sendAll(text.constData(), text.size()))
            return false;
    }
    // The server may write its first frames in the same segment as the reply: read up to
    // the reply's empty line and hand what lies behind it back to the frame reader. The
    // time limit ends only a wait that found nothing: bytes already received are read
    // however late a loaded machine let this thread turn to them.
    QDeadlineTimer limit(qint64(g_timing.upgradeWaits) * g_timing.upgradeWaitMs);
    QByteArray reply;
    int end = -1;
    while (end < 0) {
        // Once the limit has passed this is 0, and the wait below becomes a single look for bytes
        // already there.
        const qint64 left = qMax<qint64>(0, limit.remainingTime());
        const int ready = m_connection->waitReadable(int(qMin<qint64>(left, g_timing.upgradeWaitMs)));
        if (ready < 0)
            return false;
        if (ready == 0 && limit.hasExpired())
            return false;
        if (ready > 0) {
            char chunk[2048];
            // Stops exactly at the limit: with 16000 bytes held, at most 384 more are read. It
            // cannot reach 0, because a reply that fills the limit is refused below.
            const int room = qMin<int>(int(sizeof chunk), kUpgradeReplyLimit - reply.size());
            const int n = m_connection->receive(chunk, room);
            if (n <= 0)
                return false;
            // The search starts a little before the new bytes: the empty line may straddle them.
            const int from = qMax(0, reply.size() - 3);
            reply.append(chunk, n);
            // With 100 bytes held that end in CR LF CR, the search starts at 97, and a single
            // further LF completes the match there.
            end = reply.indexOf("\r\n\r\n", from);
            if (end >= 0)
                break;
            if (reply.size() >= kUpgradeReplyLimit)
                return false;
        }
    }
    // The empty line's four bytes belong to the reply. With end at 300 and 350 bytes received, the
    // reply is 304 bytes long and 46 go back to the connection.
    const int replyLength = end + 4;
    m_connection->unread(reply.constData() + replyLength, reply.size() - replyLength);
    return HttpResponse(reply.constData(), replyLength).isUpgradeAccepted();
}

bool WebSocketClient::requestStream()
{
    // Held across both requests, so no ping gets between them.
    QMutexLocker lock(&m_sendMutex);
    for (const QByteArray &text : streamRequests(address())) {
        if (!m_connection->sendFrame(WebSocketConnection::Text, text))
            return false;
    }
    return true;
}

// Makes room for length bytes and a closing zero, keeping the first keep bytes. Sizes are rounded
// up to whole KiB: 5000 needs 5001 and gets 5120, while 1024 needs 1025 and gets 2048. The buffer
// never shrinks here, and a failed allocation leaves it unchanged. Growing moves it, so pointers
// into it must be fetched again afterwards.
bool WebSocketClient::reserveBuffer(std::uint64_t length, std::uint64_t keep)
{
    const std::uint64_t need = length + 1;
    if (need <= std::uint64_t(m_bufferSize.load()))
        return true;
    const std::uint64_t size = (need + 1023) / 1024 * 1024;
    char *grown = new (std::nothrow) char[size];
    if (!grown)
        return false;
    if (keep > 0)
        std::memcpy(grown, m_buffer.get(), size_t(keep));
    m_buffer.reset(grown);
    m_bufferSize.store(qint64(size));
    return true;
}

// Runs until a stop, an error or a close frame. For example, a text frame of 100 bytes without FIN
// sets joined to 100, a ping of 4 bytes is read at offset 100 and forgotten, and a last
// continuation of 50 bytes overwrites it from 100 on, giving one message of 150 bytes.
void WebSocketClient::readMessages()
{
    // A data message may come in pieces: a first frame without FIN, then continuation
    // frames up to one with FIN, control frames allowed between them. The pieces are
    // joined in the receive buffer; a control frame between them is read behind them.
    bool joining = false;
    int messageOpcode = 0;
    std::uint64_t joined = 0;
    while (m_running.load() && m_connected.load()) {
        const int ready = m_connection->waitReadable(g_timing.dataWaitMs);
        // A quiet stream is no error; the loop only looks at the flags again.
        if (ready == 0)
            continue;
        if (ready < 0 || !m_connection->readFrameHeader(g_timing.readWaitMs)) {
            dropConnection();
            return;
        }
        const WebSocketConnection::FrameHeader &header = m_connection->header();
        if (header.opcode == WebSocketConnection::Close) {
            dropConnection();
            return;
        }
        // Tested alone before the sum with offset below, which a huge 64-bit length could
        // otherwise wrap round to a small value.
        if (header.payloadLength > kMaxMessageBytes) {
            std::printf("frame too large:%llu \n", static_cast<unsigned long long>(header.payloadLength));
            dropConnection();
            return;
        }
        // Control opcodes start at Close (8) in the WebSocket protocol; data opcodes lie below it.
        const bool control = header.opcode >= WebSocketConnection::Close;
        const bool continuation = header.opcode == WebSocketConnection::Continuation;
        // A new data message in the middle of another one discards the pieces joined so far and
        // starts at offset 0.
        if (!control && !continuation && joining) {
            std::printf("message without its last frame dropped, opcode:%d, len:%llu \n", messageOpcode,
                        static_cast<unsigned long long>(joined));
            joining = false;
            joined = 0;
        }
        if (continuation && !joining)
            std::printf("continuation frame without a message dropped, len:%llu \n",
                        static_cast<unsigned long long>(header.payloadLength));
        // Whatever this frame is, it is read behind the pieces joined so far.
        const std::uint64_t offset = joined;
        if (offset + header.payloadLength > kMaxMessageBytes) {
            std::printf("message too large:%llu \n", static_cast<unsigned long long>(offset + header.payloadLength));
            dropConnection();
            return;
        }
        if (!reserveBuffer(offset + header.payloadLength, offset)) {
            dropConnection();
            return;
        }
        // Read even for frames that are dropped afterwards, because the next header begins right
        // behind this payload.
        if (!m_connection->readPayload(m_buffer.get() + offset, g_timing.readWaitMs)) {
            dropConnection();
            return;
        }
        // Ping and pong get no answer; other control frames and stray pieces are dropped.
        if (control || (continuation && !joining)) {
            m_framesRead.fetch_add(1);
            continue;
        }
        if (continuation) {
            joined += header.payloadLength;
        } else {
            // Kept from the first frame, since continuation frames do not carry the message's
            // type.
            messageOpcode = header.opcode;
            joined = header.payloadLength;
            joining = true;
        }
        if (!header.fin) {
            m_framesRead.fetch_add(1);
            continue;
        }
        const int length = int(joined);
        joining = false;
        joined = 0;
        // Uses the extra byte reserveBuffer adds; length does not count it.
        m_buffer[size_t(length)] = '\0';
        handleMessage(messageOpcode, m_buffer.get(), length);
        m_framesRead.fetch_add(1);
    }
}

void WebSocketClient::handleMessage(int opcode, const char *data, int length)
{
    switch (opcode) {
    case WebSocketConnection::Text:
        handleText(data, length);
        break;
    case WebSocketConnection::Binary:
        // Without stream information the codec is not yet known, so earlier binary messages are
        // dropped.
        if (m_streamInfoSeen.load() && isPlaying())
            deliver(data, length, codecType(), kEventPacket);
        break;
    default:
        break; // messages of other opcodes are dropped
    }
}

// Accepts only JSON objects, and only while playing. The first one is used up as stream
// information; later ones matter only when they carry pausestream.
void WebSocketClient::handleText(const char *text, int length)
{
    if (!isPlaying())
        return;
    const QString message = QString::fromLatin1(text, length);
    if (!message.startsWith(QLatin1Char('{')))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    const QJsonValue data = object.value(QStringLiteral("data"));
    const QString cmd = object.value(QStringLiteral("cmd")).toString();
    if (!m_streamInfoSeen.load()) {
        if (cmd == QLatin1String("streaminfo") && data.isObject()) {
            const QJsonObject info = data.toObject();
            const QJsonValue codec = info.value(QStringLiteral("enctype"));
            const QJsonValue w = info.value(QStringLiteral("w"));
            const QJsonValue h = info.value(QStringLiteral("h"));
            // A field that is missing or not a number leaves the earlier value in place.
            if (codec.isDouble())
                setCodecType(codec.toInt());
            if (w.isDouble())
                m_width.store(w.toInt());
            if (h.isDouble())
                m_height.store(h.toInt());
        }
        // Set by the first object whatever its command, and from then on binary messages are
        // delivered.
        m_streamInfoSeen.store(true);
        return;
    }
    if (cmd == QLatin1String("pausestream") && data.isObject()) {
        const QJsonValue status = data.toObject().value(QStringLiteral("status"));
        if (status.isDouble()) {
            // Stored before deliver, so a receiver that reads the status on this event finds the
            // new value.
            m_pauseStatus.store(status.toInt());
            // Asked again because Stop may have been called since the test at the top.
            if (isPlaying())
                deliver(nullptr, 0, codecType(), kEventPaused);
        }
    }
}
