/*
 * Accepts loopback clients, cuts their byte stream into frames of a 20-byte header plus body, and
 * records each with its arrival time. A scripted reply may follow, chosen by the frame's position
 * within its connection. Everything runs on the owner's event loop, so frames arrive only while
 * that loop turns. Three lists, for sockets, unparsed bytes and frame counts, share one index per
 * client and must grow and shrink together. The static builders make the bytes that tests send
 * back.
 */
#include "fakemanagementnode.h"

#include "loopbackguard.h"
#include "stallwait.h"

#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Five little-endian words of 4 bytes; the body length is the fourth, at offset 12.
constexpr int kHeaderSize = 20;
// More than a client may send in one frame; a larger length means a broken stream.
constexpr quint32 kMaxBody = 0xA00000;

// Reads through unsigned char, because a plain char of 0x80 or more could be sign-extended and
// spoil the higher bytes.
quint32 readLe32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

void appendLe32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

} // namespace

// The address is checked before any socket is opened. A failed listen only warns, so a test that
// depends on it should ask isListening().
FakeManagementNode::FakeManagementNode(const QString &ip, quint16 port, bool listening)
    : m_ip(ip), m_port(port), m_server(new QTcpServer(this))
{
    LoopbackGuard::require(ip);
    m_clock.start();
    connect(m_server, &QTcpServer::newConnection, this, &FakeManagementNode::onNewConnection);
    if (listening && !setListening(true))
        qWarning("FakeManagementNode: cannot listen on %s:%u: %s", qPrintable(ip), port,
                 qPrintable(m_server->errorString()));
}

FakeManagementNode::~FakeManagementNode()
{
    // Signals are cut before abort(), which would otherwise run the disconnected handler and
    // remove entries from the list being walked. The sockets themselves go with the server, their
    // parent.
    for (QTcpSocket *client : qAsConst(m_clients)) {
        client->disconnect(this);
        client->abort();
    }
}

// Turning it off closes only the listening socket; clients already connected stay. Turning it on
// twice is harmless and returns true.
bool FakeManagementNode::setListening(bool on)
{
    if (!on) {
        m_server->close();
        return true;
    }
    if (m_server->isListening())
        return true;
    return m_server->listen(QHostAddress(m_ip), m_port);
}

bool FakeManagementNode::isListening() const
{
    return m_server->isListening();
}

void FakeManagementNode::onNewConnection()
{
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        LoopbackGuard::require(client->peerAddress());
        ++m_accepted;
        m_acceptTimes.append(m_clock.elapsed());
        m_peerAddresses.append(client->peerAddress());
        m_clients.append(client);
        m_pending.append(QByteArray());
        m_clientFrames.append(0);
        if (!m_reading) {
            // Qt stops taking bytes off the system socket once its own buffer is full.
            client->setReadBufferSize(1);
        } else {
            connect(client, &QTcpSocket::readyRead, this, [this, client] { onReadyRead(client); });
        }
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            // Looked up at the time of the signal, since earlier removals shift the positions.
            const int i = m_clients.indexOf(client);
            if (i >= 0) {
                m_clients.removeAt(i);
                m_pending.removeAt(i);
                m_clientFrames.removeAt(i);
            }
            // Deleted later because the socket is still emitting this signal.
            client->deleteLater();
        });
        if (!m_onAccept.isEmpty())
            client->write(m_onAccept);
        if (m_hangUpOnAccept)
            client->disconnectFromHost(); // after the bytes above have gone out
        else if (!m_onAccept.isEmpty())
            client->flush();
    }
}

// One read may bring part of a frame or several frames, so bytes collect per client and each
// complete frame is taken off the front.
void FakeManagementNode::onReadyRead(QTcpSocket *client)
{
    const int i = m_clients.indexOf(client);
    if (i < 0)
        return;
    QByteArray &buf = m_pending[i];
    buf.append(client->readAll());
    while (buf.size() >= kHeaderSize) {
        const quint32 length = readLe32(buf.constData() + 12);
        // Checked before waiting for the body; the limit also keeps the int conversions below in
        // range.
        if (length > kMaxBody) {
            qWarning("FakeManagementNode: frame length %u, dropping the client", length);
            // abort() emits disconnected at once, and that handler removes the buffer buf refers
            // to, so nothing may touch buf afterwards.
            client->abort();
            return;
        }
        // With a length of 10 the frame needs 30 bytes; at 25 the loop stops and the bytes wait
        // for the next read.
        if (buf.size() < kHeaderSize + int(length))
            break;
        Frame f;
        for (int w = 0; w < 5; ++w)
            f.words[w] = readLe32(buf.constData() + 4 * w);
        f.header = buf.left(kHeaderSize);
        f.body = buf.mid(kHeaderSize, int(length));
        f.arrivalMs = m_clock.elapsed();
        m_frames.append(f);
        buf.remove(0, kHeaderSize + int(length));
        // Each connection starts the script from its first reply; frames beyond its end are
        // recorded but get no answer.
        const int n = m_clientFrames[i]++;
        if (n < m_script.size())
            runReply(client, m_script.at(n));
    }
}

// Write k is timed at k * pauseMs and the hang-up one step after the last: two writes with a pause
// of 50 go at 0 and 50, the hang-up at 100. The guard turns the remaining steps into nothing once
// the socket is deleted.
void FakeManagementNode::runReply(QTcpSocket *client, const Reply &reply)
{
    QPointer<QTcpSocket> guard(client);
    const auto step = [guard, reply](int k) {
        if (!guard)
            return;
        if (k < reply.writes.size()) {
            guard->write(reply.writes.at(k));
            guard->flush();
        } else if (reply.hangUp) {
            guard->disconnectFromHost();
        }
    };
    // From the event loop, never inside the read handler, whose connection a hang-up
    // would remove under it.
    for (int k = 0; k <= reply.writes.size(); ++k)
        QTimer::singleShot(k * qMax(0, reply.pauseMs), this, [step, k] { step(k); });
}

QByteArray FakeManagementNode::answer(quint32 status, quint32 command)
{
    QByteArray bytes;
    for (quint32 w : {0u, command, status, 0u, 0u})
        appendLe32(bytes, w);
    return bytes;
}

// The length word covers the 64-byte name field, the 4-byte size and the file bytes, which the
// caller must send itself: size 1000 gives 1068. Names are cut to 63 bytes so that a zero byte
// ends the field.
QByteArray FakeManagementNode::fileHeader(quint32 size, const QByteArray &name)
{
    QByteArray bytes;
    for (quint32 w : {0u, 0x68A0u, 0u, size + 68, 0u})
        appendLe32(bytes, w);
    bytes.append(name.left(63).leftJustified(64, '\0', true));
    appendLe32(bytes, size);
    return bytes;
}

QByteArray FakeManagementNode::frame(quint32 cmd, const QByteArray &body)
{
    QByteArray bytes;
    for (quint32 w : {0u, cmd, 0u, quint32(body.size()), 0u})
        appendLe32(bytes, w);
    return bytes + body;
}

bool FakeManagementNode::waitForFrames(int count, int timeoutMs)
{
    return waitBeyondStalls([&] { return m_frames.size() >= count; }, timeoutMs);
}

bool FakeManagementNode::waitForConnections(int accepted, int timeoutMs)
{
    return waitBeyondStalls([&] { return m_accepted >= accepted; }, timeoutMs);
}

bool FakeManagementNode::waitForNoConnection(int timeoutMs)
{
    return waitBeyondStalls([&] { return m_clients.isEmpty(); }, timeoutMs);
}

// A split outside the frame sends it whole. Otherwise a split at 12 breaks it just before the
// length word. The event loop runs during the pause, so the second part goes to the clients
// connected by then.
void FakeManagementNode::sendFrame(quint32 cmd, const QByteArray &body, int splitAt, int splitDelayMs)
{
    const QByteArray bytes = frame(cmd, body);
    if (splitAt <= 0 || splitAt >= bytes.size()) {
        sendRaw(bytes);
        return;
    }
    sendRaw(bytes.left(splitAt));
    QTest::qWait(splitDelayMs);
    sendRaw(bytes.mid(splitAt));
}

void FakeManagementNode::sendRaw(const QByteArray &bytes)
{
    for (QTcpSocket *client : qAsConst(m_clients)) {
        client->write(bytes);
        client->flush();
    }
}

// Counts only what Qt still buffers; bytes already handed to the system are not included.
qint64 FakeManagementNode::bytesToWrite() const
{
    qint64 total = 0;
    for (const QTcpSocket *client : m_clients)
        total += client->bytesToWrite();
    return total;
}

QList<qintptr> FakeManagementNode::connectionDescriptors() const
{
    QList<qintptr> fds;
    for (const QTcpSocket *client : m_clients)
        fds << client->socketDescriptor();
    return fds;
}

void FakeManagementNode::dropConnection()
{
    // Walks a copy, because a disconnect that completes at once removes the client from m_clients.
    const QList<QTcpSocket *> clients = m_clients;
    for (QTcpSocket *client : clients)
        client->disconnectFromHost();
}
