/*
 * Plays a WebSocket server whose misbehaviour is scripted by the test, on plain sockets and with
 * frames encoded and parsed by hand. The listener hands each accepted socket to serve(), which
 * reads the HTTP request, answers it, and then alternates between pump(), which records what the
 * client sends, and sendFrame(), which sends the greeting and then the queued frames. The test
 * thread talks to the connections only through the Private struct: settings, queue and records sit
 * behind one mutex, and two counters are atomic. Settings for the reply and the greeting are
 * copied once per connection, while those for splitting, fragmenting and pausing are read again
 * for each frame.
 */
#include "fakestreamserver.h"

#include "loopbacklistener.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <sys/socket.h>

namespace {

// The longest single wait for input in serve(), and so roughly how late an idle connection notices
// a stop or a newly queued frame.
constexpr int kPollMs = 5;
// Bounds the request head in serve(); 64 times this, 1048576 bytes, is the largest client payload
// takeFrame() accepts.
constexpr int kRequestLimit = 16384;
const uchar kMaskKey[4] = {0x37, 0xfa, 0x21, 0x3d};

bool waitReadable(int fd, int ms)
{
    return LoopbackListener::waitReadable(fd, ms);
}

// One frame out of the front of buf, when it is there whole.
bool takeFrame(QByteArray &buf, FakeWsClientFrame *frame)
{
    if (buf.size() < 2)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(buf.constData());
    int at = 2;
    // The low seven bits hold the length itself up to 125; 126 and 127 mean that a 16-bit or
    // 64-bit big-endian length follows. A 300-byte payload thus has 126 here, then 0x01 0x2C, and
    // its header is 4 bytes before any masking key.
    quint64 length = p[1] & 0x7F;
    if (length == 126) {
        if (buf.size() < 4)
            return false;
        length = qFromBigEndian<quint16>(p + 2);
        at = 4;
    } else if (length == 127) {
        if (buf.size() < 10)
            return false;
        length = qFromBigEndian<quint64>(p + 2);
        at = 10;
    }
    const bool masked = (p[1] & 0x80) != 0;
    const int keyAt = at;
    if (masked)
        at += 4;
    // The limit is tested first, so that the sum cannot wrap and the later int(length) casts hold.
    // Returning false leaves buf untouched, so an incomplete frame is parsed again from its start
    // once more bytes have arrived.
    if (length > quint64(kRequestLimit) * 64 || quint64(buf.size()) < quint64(at) + length)
        return false;
    frame->fin = (p[0] & 0x80) != 0;
    frame->opcode = p[0] & 0x0F;
    frame->masked = masked;
    frame->payload = buf.mid(at, int(length));
    // The key is read through p, which points into buf, so unmasking must come before the remove()
    // below.
    if (masked) {
        for (int i = 0; i < frame->payload.size(); ++i)
            frame->payload[i] = char(frame->payload[i] ^ p[keyAt + i % 4]);
    }
    buf.remove(0, at + int(length));
    return true;
}

// A text or binary frame as a message in pieces of up to pieceBytes, a ping after the
// first; any other frame, or one that fits a piece, whole.
QByteArray encodeInPieces(const FakeWsFrame &frame, int pieceBytes)
{
    const bool data = frame.opcode == 1 || frame.opcode == 2;
    // Control frames may not be fragmented in WebSocket, and a frame the test already gave a
    // missing FIN or a false length keeps that shape. pieceBytes must be positive or the loop
    // below would not advance; sendFrame() calls this only with such a value.
    if (!data || !frame.fin || frame.announce || frame.payload.size() <= pieceBytes)
        return frame.encode();
    QByteArray out;
    for (int at = 0; at < frame.payload.size(); at += pieceBytes) {
        FakeWsFrame piece = frame;
        // Only the first piece names the type; opcode 0 marks a continuation. With 2500 bytes and
        // pieces of 1000, the payloads are 1000, 1000 and 500 bytes, and only the last, at 2000,
        // gets FIN because 2000 + 1000 >= 2500.
        piece.opcode = at == 0 ? frame.opcode : 0;
        piece.payload = frame.payload.mid(at, pieceBytes);
        piece.fin = at + pieceBytes >= frame.payload.size();
        out += piece.encode();
        if (at == 0)
            out += FakeWsFrame::ping("between").encode();
    }
    return out;
}

} // namespace

QByteArray FakeWsFrame::encode() const
{
    QByteArray out;
    out.append(char((fin ? 0x80 : 0) | (opcode & 0x0F)));
    // Only the header uses the announced length; the payload is still appended in full, so the two
    // can disagree on purpose.
    const quint64 length = announce ? announced : quint64(payload.size());
    int bits = lengthBits;
    // 125 bytes take the 7-bit form, 126 the 16-bit form and 65536 the 64-bit form.
    if (bits == 0)
        bits = length < 126 ? 7 : length < 65536 ? 16 : 64;
    const char maskBit = masked ? char(0x80) : char(0);
    if (bits == 7) {
        out.append(char(maskBit | char(length & 0x7F)));
    } else if (bits == 16) {
        uchar b[2];
        qToBigEndian<quint16>(quint16(length), b);
        out.append(char(maskBit | 126));
        out.append(reinterpret_cast<const char *>(b), 2);
    } else {
        uchar b[8];
        qToBigEndian<quint64>(length, b);
        out.append(char(maskBit | 127));
        out.append(reinterpret_cast<const char *>(b), 8);
    }
    if (masked) {
        out.append(reinterpret_cast<const char *>(kMaskKey), 4);
        QByteArray body = payload;
        for (int i = 0; i < body.size(); ++i)
            body[i] = char(body[i] ^ kMaskKey[i % 4]);
        out.append(body);
    } else {
        out.append(payload);
    }
    return out;
}

struct FakeStreamServer::Private
{
    explicit Private(const QString &address)
        : listener(address)
    {
    }

    LoopbackListener listener;
    mutable QMutex mutex; // guards everything below but the atomics
    QByteArray statusLine = "HTTP/1.1 101 Switching Protocols";
    bool silent = false;
    QList<FakeWsFrame> greeting;
    int pieceBytes = 0;
    int gapMs = 0;
    int frameGapMs = 0;
    int fragmentBytes = 0;
    bool greetingWithReply = false;
    int replyPadding = 0;
    QList<FakeWsFrame> queue;
    QList<QByteArray> requests;
    QList<FakeWsClientFrame> clientFrames;
    QStringList violations;

    std::atomic<int> sent{0};
    std::atomic<int> peerClosed{0};

    void serve(int fd, int index);
    bool sendBytes(int fd, const char *data, int length);
    bool sendFrame(int fd, const FakeWsFrame &frame);
    // Reads what is there and records whole client frames; false once the peer closed.
    bool pump(int fd, int index, QByteArray &in, int *framesSeen);
};

bool FakeStreamServer::Private::sendBytes(int fd, const char *data, int length)
{
    // The settings are copied and the lock released before sending, so a slow, split send does not
    // block the setters or the other connections.
    int piece, gap;
    {
        QMutexLocker lock(&mutex);
        piece = pieceBytes;
        gap = gapMs;
    }
    return listener.sendBytes(fd, data, length, piece, gap);
}

bool FakeStreamServer::Private::sendFrame(int fd, const FakeWsFrame &frame)
{
    // Sleeps in short steps so that stopping the listener cuts a long delay short.
    if (frame.delayMs > 0) {
        QDeadlineTimer until(frame.delayMs);
        while (!until.hasExpired() && !listener.stopping())
            QThread::msleep(2);
    }
    int fragment;
    {
        QMutexLocker lock(&mutex);
        fragment = fragmentBytes;
    }
    const QByteArray bytes = fragment > 0 ? encodeInPieces(frame, fragment) : frame.encode();
    // cutAfter counts encoded bytes, headers included, and applies after any fragmenting. A cut
    // frame is not added to sent, and the false result makes serve() return.
    if (frame.cutAfter >= 0) {
        sendBytes(fd, bytes.constData(), qMin(frame.cutAfter, bytes.size()));
        return false; // the connection ends here
    }
    if (!sendBytes(fd, bytes.constData(), bytes.size()))
        return false;
    // A fragmented message counts once, together with its ping. Counting before the pause lets
    // waitFramesSent() return without waiting for frameGapMs.
    sent.fetch_add(1);
    int gap;
    {
        QMutexLocker lock(&mutex);
        gap = frameGapMs;
    }
    if (gap > 0)
        QThread::msleep(unsigned(gap));
    return true;
}

bool FakeStreamServer::Private::pump(int fd, int index, QByteArray &in, int *framesSeen)
{
    // A zero timeout drains what has already arrived without blocking, so serve() can go on to
    // send.
    while (waitReadable(fd, 0)) {
        char scratch[8192];
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
        // Zero bytes means an orderly close; errors other than an interrupted or would-block call
        // count as a close too.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            peerClosed.fetch_add(1);
            return false;
        }
        if (n > 0)
            in.append(scratch, int(n));
    }
    FakeWsClientFrame frame;
    // One read may hold several frames or end inside one; the incomplete rest stays in the
    // connection's buffer for the next call.
    while (takeFrame(in, &frame)) {
        frame.connection = index;
        QMutexLocker lock(&mutex);
        if (frame.masked)
            violations.append(QStringLiteral("masked frame, opcode %1").arg(frame.opcode));
        if (!frame.fin)
            violations.append(QStringLiteral("frame without FIN, opcode %1").arg(frame.opcode));
        clientFrames.append(frame);
        ++*framesSeen;
    }
    return true;
}

void FakeStreamServer::Private::serve(int fd, int index)
{
    QByteArray in;
    int end = -1;
    while (end < 0 && in.size() < kRequestLimit && !listener.stopping()) {
        if (!waitReadable(fd, kPollMs))
            continue;
        char scratch[2048];
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
        if (n <= 0) {
            peerClosed.fetch_add(1);
            return;
        }
        in.append(scratch, int(n));
        end = in.indexOf("\r\n\r\n");
    }
    if (end < 0)
        return;
    // Bytes after the empty line stay in the buffer, so client frames that arrived along with the
    // request reach the first pump().
    const QByteArray request = in.left(end + 4);
    in.remove(0, end + 4);
    QByteArray status;
    bool quiet;
    bool helloWithReply;
    int padding;
    QList<FakeWsFrame> hello;
    {
        QMutexLocker lock(&mutex);
        requests.append(request);
        status = statusLine;
        quiet = silent;
        hello = greeting;
        helloWithReply = greetingWithReply;
        padding = replyPadding;
    }
    QByteArray reply = status + "\r\n";
    if (padding > 0)
        reply += "X-Padding: " + QByteArray(padding, 'p') + "\r\n";
    // Any other status gets an empty body, and the connection then stays open but only reads.
    const bool upgraded = status.startsWith("HTTP/1.1 101 ");
    if (upgraded) {
        QByteArray key;
        for (const QByteArray &line : request.split('\n')) {
            // 19 is the length of the header name with its colon and space; trimmed() drops the
            // "\r" left by splitting at "\n".
            if (line.startsWith("Sec-WebSocket-Key: "))
                key = line.mid(19).trimmed();
        }
        // The WebSocket handshake requires the SHA-1 of the key joined to this fixed GUID, in
        // Base64; clients compare it with their own result.
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                .toBase64();
        reply += "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n";
    } else {
        reply += "Content-Length: 0\r\n\r\n";
    }
    if (status.isEmpty())
        reply.clear();
    bool greeted = false;
    // These frames are encoded straight into the reply, so their delayMs and cutAfter, and the
    // fragmenting and frame gap settings, do not apply. Setting greeted keeps the loop from
    // sending them again.
    if (upgraded && !quiet && helloWithReply) {
        for (const FakeWsFrame &frame : hello)
            reply += frame.encode();
        greeted = true;
    }
    // Whole, in one write.
    if (!listener.sendBytes(fd, reply.constData(), reply.size()))
        return;
    if (greeted)
        sent.fetch_add(hello.size());
    int framesSeen = 0;
    while (!listener.stopping()) {
        if (!pump(fd, index, in, &framesSeen))
            return;
        if (!upgraded || quiet) {
            waitReadable(fd, kPollMs);
            continue;
        }
        // Frames of any opcode count towards the two, since pump() counts each one it takes.
        if (!greeted && framesSeen >= 2) {
            greeted = true;
            for (const FakeWsFrame &frame : hello) {
                if (!sendFrame(fd, frame))
                    return;
            }
        }
        FakeWsFrame next;
        bool have = false;
        if (greeted) {
            QMutexLocker lock(&mutex);
            // Older connections leave the queue alone, so frames not yet sent when a client
            // reconnects go to the new connection after its greeting.
            if (index == listener.connections() - 1 && !queue.isEmpty()) {
                next = queue.takeFirst();
                have = true;
            }
        }
        // Sending happens outside the lock because sendFrame() takes the same non-recursive mutex
        // and would deadlock. One frame goes out per pass, so pump() runs between queued frames.
        if (have) {
            if (!sendFrame(fd, next))
                return;
            continue;
        }
        waitReadable(fd, kPollMs);
    }
}

FakeStreamServer::FakeStreamServer(const QString &address)
    : d(new Private(address))
{
}

FakeStreamServer::~FakeStreamServer()
{
    // Stops the listener while the state used by serve() still exists.
    stopListening();
}

bool FakeStreamServer::listen(quint16 port)
{
    // Records, counters and queued frames held here are not reset, so they carry over a stop and a
    // new listen().
    return d->listener.listen(port, [this](int fd, int index) { d->serve(fd, index); });
}

void FakeStreamServer::stopListening()
{
    d->listener.stop();
}

QString FakeStreamServer::ip() const
{
    return d->listener.address();
}

void FakeStreamServer::setStatusLine(const QByteArray &line)
{
    QMutexLocker lock(&d->mutex);
    d->statusLine = line;
}

void FakeStreamServer::setSilent(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->silent = on;
}

void FakeStreamServer::setGreeting(const QList<FakeWsFrame> &frames)
{
    QMutexLocker lock(&d->mutex);
    d->greeting = frames;
}

void FakeStreamServer::setSplit(int pieceBytes, int gapMs)
{
    QMutexLocker lock(&d->mutex);
    d->pieceBytes = pieceBytes;
    d->gapMs = gapMs;
}

void FakeStreamServer::setFrameGapMs(int ms)
{
    QMutexLocker lock(&d->mutex);
    d->frameGapMs = ms;
}

void FakeStreamServer::setFragmentBytes(int bytes)
{
    QMutexLocker lock(&d->mutex);
    d->fragmentBytes = bytes;
}

void FakeStreamServer::setGreetingWithReply(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->greetingWithReply = on;
}

void FakeStreamServer::setReplyPadding(int bytes)
{
    QMutexLocker lock(&d->mutex);
    d->replyPadding = bytes;
}

void FakeStreamServer::send(const QList<FakeWsFrame> &frames)
{
    QMutexLocker lock(&d->mutex);
    d->queue += frames;
}

void FakeStreamServer::dropConnections()
{
    d->listener.shutdownConnections();
}

int FakeStreamServer::connections() const
{
    return d->listener.connections();
}

QList<qint64> FakeStreamServer::acceptTimesMs() const
{
    return d->listener.acceptTimesMs();
}

qint64 FakeStreamServer::elapsedMs() const
{
    return d->listener.elapsedMs();
}

QList<QByteArray> FakeStreamServer::requests() const
{
    // The copy is made under the lock, so the caller can go through it while connections keep
    // appending.
    QMutexLocker lock(&d->mutex);
    return d->requests;
}

QList<FakeWsClientFrame> FakeStreamServer::clientFrames() const
{
    QMutexLocker lock(&d->mutex);
    return d->clientFrames;
}

QStringList FakeStreamServer::violations() const
{
    QMutexLocker lock(&d->mutex);
    return d->violations;
}

int FakeStreamServer::framesSent() const
{
    return d->sent.load();
}

int FakeStreamServer::closedByPeer() const
{
    return d->peerClosed.load();
}

bool FakeStreamServer::waitConnections(int count, int timeoutMs) const
{
    return LoopbackListener::waitUntil(timeoutMs, [&] { return connections() >= count; });
}

bool FakeStreamServer::waitClientFrames(int count, int timeoutMs) const
{
    // Each check takes the lock only for its own copy, leaving the connections free to record
    // frames between checks.
    return LoopbackListener::waitUntil(timeoutMs, [&] { return clientFrames().size() >= count; });
}

bool FakeStreamServer::waitFramesSent(int count, int timeoutMs) const
{
    return LoopbackListener::waitUntil(timeoutMs, [&] { return framesSent() >= count; });
}
