#include "fakeencoder.h"

#include "loopbackguard.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QtEndian>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPollMs = 20;

} // namespace

struct FakeEncoder::Private
{
    QString address;
    QElapsedTimer clock;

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
    QList<QByteArray> requests;
    QList<qint64> acceptTimes;

    std::atomic<int> sent{0};
    std::atomic<bool> stopping{false};
    int listenFd = -1;
    std::thread acceptor;
    std::vector<std::thread> workers;
    std::vector<int> connFds; // shut down on stop

    void acceptLoop();
    void serve(int fd);
    bool waitReadable(int fd, int ms);
    bool sendBytes(int fd, const char *data, int length, int pieceBytes, int gapMs);
    void holdUntilClosed(int fd);
};

bool FakeEncoder::Private::waitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

bool FakeEncoder::Private::sendBytes(int fd, const char *data, int length, int piece, int gap)
{
    int done = 0;
    while (done < length) {
        if (stopping.load())
            return false;
        const int chunk = piece > 0 ? qMin(piece, length - done) : length - done;
        const ssize_t n = ::send(fd, data + done, size_t(chunk), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue; // the send time-out ran out: look at the stop flag again
            return false;
        }
        done += int(n);
        if (piece > 0 && gap > 0 && done < length)
            QThread::msleep(unsigned(gap));
    }
    return true;
}

void FakeEncoder::Private::holdUntilClosed(int fd)
{
    char scratch[4096];
    while (!stopping.load()) {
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
    while (request.size() < 32 && !stopping.load()) {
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
        stallIndex = -1;
    }
    if (request.size() < 32)
        return;
    if (quiet || list.isEmpty()) {
        holdUntilClosed(fd);
        return;
    }
    QElapsedTimer since;
    since.start();
    qint64 dueMs = 0;
    int index = 0;
    do {
        for (const FakeEncoderPicture &picture : list) {
            if (pace) {
                while (since.elapsed() < dueMs && !stopping.load())
                    QThread::msleep(1);
                dueMs += 1000 / qMax<quint32>(picture.fps, 1);
            }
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
            if (index == closeAt) {
                sendBytes(fd, body, qMin(closeLen, size), piece, gap);
                return;
            }
            int from = 0;
            if (index == stallAt) {
                from = qMin(stallLen, size);
                if (!sendBytes(fd, body, from, piece, gap))
                    return;
                QDeadlineTimer until(stallFor);
                while (!until.hasExpired() && !stopping.load())
                    QThread::msleep(5);
            }
            if (!sendBytes(fd, body + from, size - from, piece, gap))
                return;
            sent.fetch_add(1);
            ++index;
        }
    } while (loop && !stopping.load());
    holdUntilClosed(fd);
}

void FakeEncoder::Private::acceptLoop()
{
    while (!stopping.load()) {
        if (!waitReadable(listenFd, kPollMs))
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        timeval tv{0, 100000}; // sends wake up to see the stop flag
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        QMutexLocker lock(&mutex);
        acceptTimes.append(clock.elapsed());
        connFds.push_back(fd);
        workers.emplace_back([this, fd] {
            serve(fd);
            // The peer sees the close now; the handle itself goes at stopListening.
            ::shutdown(fd, SHUT_RDWR);
        });
    }
}

FakeEncoder::FakeEncoder(const QString &address)
    : d(new Private)
{
    LoopbackGuard::require(address);
    d->address = address;
    d->clock.start();
}

FakeEncoder::~FakeEncoder()
{
    stopListening();
}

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
    stopListening();
    d->stopping.store(false);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, d->address.toLatin1().constData(), &addr.sin_addr) != 1
        || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    d->listenFd = fd;
    d->acceptor = std::thread([this] { d->acceptLoop(); });
    return true;
}

void FakeEncoder::stopListening()
{
    d->stopping.store(true);
    if (d->acceptor.joinable())
        d->acceptor.join();
    if (d->listenFd >= 0) {
        ::close(d->listenFd);
        d->listenFd = -1;
    }
    std::vector<std::thread> workers;
    std::vector<int> fds;
    {
        QMutexLocker lock(&d->mutex);
        workers.swap(d->workers);
        fds.swap(d->connFds);
    }
    for (int fd : fds)
        ::shutdown(fd, SHUT_RDWR);
    for (std::thread &t : workers)
        t.join();
    for (int fd : fds)
        ::close(fd);
}

QString FakeEncoder::ip() const
{
    return d->address;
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

void FakeEncoder::setPaced(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->paced = on;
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
    QMutexLocker lock(&d->mutex);
    return d->acceptTimes.size();
}

QList<qint64> FakeEncoder::acceptTimesMs() const
{
    QMutexLocker lock(&d->mutex);
    return d->acceptTimes;
}

qint64 FakeEncoder::elapsedMs() const
{
    return d->clock.elapsed();
}

int FakeEncoder::picturesSent() const
{
    return d->sent.load();
}

bool FakeEncoder::waitConnections(int count, int timeoutMs) const
{
    QDeadlineTimer limit(timeoutMs);
    while (connections() < count) {
        if (limit.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool FakeEncoder::waitPicturesSent(int count, int timeoutMs) const
{
    QDeadlineTimer limit(timeoutMs);
    while (picturesSent() < count) {
        if (limit.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}
