/*
 * Plays a scripted list of pictures to each client that connects, after recording its request. The
 * listener hands a connection to serve(), which reads 32 bytes, copies the settings under the
 * mutex and then works from that copy, so a setter called later reaches the next connection. The
 * hold flag and the gate are the exceptions and are read while the stream runs. Results travel
 * back through the recorded requests and an atomic count of pictures. The loops that wait also
 * watch listener.stopping(), so that a stop can end them.
 */
#include "fakeencoder.h"

#include "loopbacklistener.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <sys/socket.h>

namespace {

// Upper bound on one wait for input, and so on how late a reading loop notices that the listener
// is stopping.
constexpr int kPollMs = 20;

} // namespace

// State shared by the test's thread, which calls the setters, and the serve() calls. The listener
// is the first member and is therefore destroyed last, after the mutex and settings that serve()
// uses.
struct FakeEncoder::Private
{
    explicit Private(const QString &address)
        : listener(address)
    {
    }

    LoopbackListener listener;

    mutable QMutex mutex; // guards everything below but the atomics
    QList<FakeEncoderPicture> playlist;
    bool repeat = false;
    bool paced = false;
    bool silent = false;
    bool wrongMagic = false;
    qint64 announcedSize = -1;
    int pieceBytes = 0;
    int gapMs = 0;
    int closeIndex = -1;
    int closeBytes = 0;
    int stallIndex = -1;
    int stallBytes = 0;
    int stallMs = 0;
    std::function<bool()> gate;
    QList<QByteArray> requests;

    std::atomic<int> sent{0};
    std::atomic<bool> held{false};

    void serve(int fd);
    bool waitReadable(int fd, int ms) { return LoopbackListener::waitReadable(fd, ms); }
    bool sendBytes(int fd, const char *data, int length, int piece, int gap)
    {
        return listener.sendBytes(fd, data, length, piece, gap);
    }
    void holdUntilClosed(int fd);
};

// Keeps a finished or silent connection open until the peer closes it or the listener stops. Input
// is read and thrown away, because the close shows only as a recv of 0 bytes once earlier input is
// drained.
void FakeEncoder::Private::holdUntilClosed(int fd)
{
    char scratch[4096];
    while (!listener.stopping()) {
        if (!waitReadable(fd, kPollMs))
            continue;
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return;
    }
}

void FakeEncoder::Private::serve(int fd)
{
    // The request: 32 bytes, recorded whole (or what came before the peer closed).
    QByteArray request;
    // TCP may deliver the request in parts, for example 20 bytes and then 12. Each recv asks only
    // for what is still missing, so bytes after the 32nd are left in the socket.
    while (request.size() < 32 && !listener.stopping()) {
        if (!waitReadable(fd, kPollMs))
            continue;
        char buffer[32];
        const ssize_t n = ::recv(fd, buffer, size_t(32 - request.size()), 0);
        if (n <= 0)
            break;
        request.append(buffer, int(n));
    }
    QList<FakeEncoderPicture> list;
    bool loop, pace, quiet, badMagic;
    qint64 announce;
    int piece, gap, closeAt, closeLen, stallAt, stallLen, stallFor;
    {
        // Recording the request and taking the settings under one lock means that a test which
        // sees the request knows the settings for this connection are already fixed.
        QMutexLocker lock(&mutex);
        requests.append(request);
        list = playlist;
        loop = repeat;
        pace = paced;
        quiet = silent;
        badMagic = wrongMagic;
        announce = announcedSize;
        piece = pieceBytes;
        gap = gapMs;
        closeAt = closeIndex;
        closeLen = closeBytes;
        stallAt = stallIndex;
        stallLen = stallBytes;
        stallFor = stallMs;
        // A break inside a body is for one connection: the next one plays whole.
        closeIndex = -1;
        // Both breaks are used up here, before the length check, so a connection that sends a
        // short request takes them too.
        stallIndex = -1;
    }
    if (request.size() < 32)
        return;
    // An empty playlist counts as silent; the repeat loop below would otherwise spin without
    // sending or waiting.
    if (quiet || list.isEmpty()) {
        holdUntilClosed(fd);
        return;
    }
    // The request is already recorded at this point, so requests() shows it while the stream is
    // held.
    while (held.load() && !listener.stopping())
        QThread::msleep(1);
    QElapsedTimer since;
    since.start();
    // Milliseconds after the start at which the next picture may go; at 25 fps the schedule runs
    // 0, 40, 80.
    qint64 dueMs = 0;
    int index = 0;
    do {
        for (const FakeEncoderPicture &picture : list) {
            if (pace) {
                while (since.elapsed() < dueMs && !listener.stopping())
                    QThread::msleep(1);
                // The gate is copied for each picture and called without the mutex, so a gate that
                // calls this object's own methods does not deadlock, and a slow one does not block
                // the setters.
                std::function<bool()> mayGo;
                {
                    QMutexLocker lock(&mutex);
                    mayGo = gate;
                }
                while (mayGo && !mayGo() && !listener.stopping())
                    QThread::msleep(1);
                // After a stall of this process longer than a picture's time, a live source
                // goes on from now with its next picture, not with every one it owed at once
                // (a burst that fills the client's ring while its decoder was stalled as well).
                const qint64 intervalMs = 1000 / qMax<quint32>(picture.fps, 1);
                // At 25 fps, a picture due at 80 ms but reached at 200 moves dueMs to 200, and the
                // next is due at 240. One reached at 110 is within its 40 ms, so the next stays
                // due at 120. Time spent at the gate counts as well.
                if (since.elapsed() > dueMs + intervalMs)
                    dueMs = since.elapsed();
                dueMs += intervalMs;
            }
            // Zeroed first, so the header bytes that no field below covers go out as 0.
            char header[40] = {};
            uchar *h = reinterpret_cast<uchar *>(header);
            qToLittleEndian<quint32>(badMagic ? 0x11223345u : 0x11223344u, h);
            qToLittleEndian<quint32>(announce >= 0 ? quint32(announce) : quint32(picture.body.size()), h + 16);
            qToLittleEndian<quint32>(picture.frameType, h + 20);
            qToLittleEndian<quint32>(picture.fps, h + 24);
            qToLittleEndian<quint16>(picture.width, h + 28);
            qToLittleEndian<quint16>(picture.height, h + 30);
            h[32] = picture.codec;
            if (!sendBytes(fd, header, 40, piece, gap))
                return;
            const char *body = picture.body.constData();
            const int size = picture.body.size();
            // The index runs on over repeats: with three pictures, index 4 is the second picture
            // of the second round. The header has gone out in full, so the client is left waiting
            // for the rest of the body. The broken picture is not counted as sent.
            if (index == closeAt) {
                sendBytes(fd, body, qMin(closeLen, size), piece, gap);
                return;
            }
            int from = 0;
            // With 100 bytes set and a body of 250, 100 go out, the pause follows, and the send
            // below writes the other 150.
            if (index == stallAt) {
                from = qMin(stallLen, size);
                if (!sendBytes(fd, body, from, piece, gap))
                    return;
                QDeadlineTimer until(stallFor);
                while (!until.hasExpired() && !listener.stopping())
                    QThread::msleep(5);
            }
            if (!sendBytes(fd, body + from, size - from, piece, gap))
                return;
            // Counted once the whole body is written to the socket, which does not mean that the
            // client has read it.
            sent.fetch_add(1);
            ++index;
        }
    } while (loop && !listener.stopping());
    // Returning here instead would end the connection, and the client would see a close after the
    // last picture.
    holdUntilClosed(fd);
}

FakeEncoder::FakeEncoder(const QString &address)
    : d(new Private(address))
{
}

// Stops the listener while the private data still exists, since its handler calls serve() on that
// data.
FakeEncoder::~FakeEncoder()
{
    stopListening();
}

// Key packets become frame type 0 and the others 1; codec, rate and size are the same for the
// whole list.
QList<FakeEncoderPicture> FakeEncoder::pictures(const QList<StreamGen::Packet> &packets, quint8 codec, int fps,
                                                int width, int height)
{
    QList<FakeEncoderPicture> out;
    for (const StreamGen::Packet &p : packets)
        out.append({p.data, p.key ? 0u : 1u, quint32(fps), quint16(width), quint16(height), codec});
    return out;
}

bool FakeEncoder::listen(quint16 port)
{
    return d->listener.listen(port, [this](int fd, int) { d->serve(fd); });
}

void FakeEncoder::stopListening()
{
    d->listener.stop();
}

QString FakeEncoder::ip() const
{
    return d->listener.address();
}

void FakeEncoder::setPlaylist(const QList<FakeEncoderPicture> &pictures)
{
    QMutexLocker lock(&d->mutex);
    d->playlist = pictures;
}

void FakeEncoder::setRepeat(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->repeat = on;
}

void FakeEncoder::setGate(std::function<bool()> mayGo)
{
    QMutexLocker lock(&d->mutex);
    d->gate = std::move(mayGo);
}

void FakeEncoder::setPaced(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->paced = on;
}

// Takes no lock: the flag is atomic because waiting connections poll it.
void FakeEncoder::setHeld(bool on)
{
    d->held.store(on);
}

void FakeEncoder::setSilent(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->silent = on;
}

void FakeEncoder::setWrongMagic(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->wrongMagic = on;
}

void FakeEncoder::setAnnouncedSize(qint64 size)
{
    QMutexLocker lock(&d->mutex);
    d->announcedSize = size;
}

// Both values change under one lock, so a connection cannot pair a new piece size with an old gap.
void FakeEncoder::setSplit(int pieceBytes, int gapMs)
{
    QMutexLocker lock(&d->mutex);
    d->pieceBytes = pieceBytes;
    d->gapMs = gapMs;
}

void FakeEncoder::setCloseInBody(int index, int bytes)
{
    QMutexLocker lock(&d->mutex);
    d->closeIndex = index;
    d->closeBytes = bytes;
}

void FakeEncoder::setStallInBody(int index, int bytes, int stallMs)
{
    QMutexLocker lock(&d->mutex);
    d->stallIndex = index;
    d->stallBytes = bytes;
    d->stallMs = stallMs;
}

QList<QByteArray> FakeEncoder::requests() const
{
    QMutexLocker lock(&d->mutex);
    return d->requests;
}

int FakeEncoder::connections() const
{
    return d->listener.connections();
}

QList<qint64> FakeEncoder::acceptTimesMs() const
{
    return d->listener.acceptTimesMs();
}

qint64 FakeEncoder::elapsedMs() const
{
    return d->listener.elapsedMs();
}

// A running total that is not reset by a new playlist or by stopListening(); to wait for further
// pictures, add to the count read before.
int FakeEncoder::picturesSent() const
{
    return d->sent.load();
}

bool FakeEncoder::waitConnections(int count, int timeoutMs) const
{
    return LoopbackListener::waitUntil(timeoutMs, [&] { return connections() >= count; });
}

bool FakeEncoder::waitPicturesSent(int count, int timeoutMs) const
{
    return LoopbackListener::waitUntil(timeoutMs, [&] { return picturesSent() >= count; });
}
