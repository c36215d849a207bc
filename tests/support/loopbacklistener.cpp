/*
 * Runs a TCP server on plain sockets: an accepting thread hands each new descriptor to a serving
 * thread, which runs the caller's function and then shuts the socket down. Descriptors stay open
 * until stop(), so their numbers cannot be reused while a thread or shutdownConnections() still
 * holds them. The threads share the lists under one mutex and watch an atomic stop flag.
 */
#include "loopbacklistener.h"

#include "loopbackguard.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackListener::LoopbackListener(const QString &address)
    : m_address(address)
{
    LoopbackGuard::require(address);
    m_clock.start();
}

LoopbackListener::~LoopbackListener()
{
    stop();
}

bool LoopbackListener::waitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

bool LoopbackListener::waitUntil(int timeoutMs, const std::function<bool()> &probe)
{
    QDeadlineTimer limit(timeoutMs);
    // The probe runs before the deadline is looked at, so a time-out of 0 still tests it once.
    while (!probe()) {
        if (limit.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool LoopbackListener::sendBytes(int fd, const char *data, int length, int pieceBytes, int gapMs)
{
    int done = 0;
    while (done < length) {
        if (m_stopping.load())
            return false;
        // With length 10 and pieceBytes 4 the chunks are 4, 4 and 2; send() may take less, and the
        // rest goes in the next round.
        const int chunk = pieceBytes > 0 ? qMin(pieceBytes, length - done) : length - done;
        const ssize_t n = ::send(fd, data + done, size_t(chunk), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue; // the send time-out ran out: look at the stop flag again
            return false;
        }
        done += int(n);
        if (pieceBytes > 0 && gapMs > 0 && done < length)
            QThread::msleep(unsigned(gapMs));
    }
    return true;
}

void LoopbackListener::acceptLoop()
{
    while (!m_stopping.load()) {
        // The short wait bounds how long stop() waits for this thread when nobody connects.
        if (!waitReadable(m_listenFd, 20))
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        timeval tv{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // Called before the lock below, since it takes m_mutex itself and the mutex is not
        // recursive.
        joinFinishedWorkers();
        QMutexLocker lock(&m_mutex);
        const int index = m_acceptTimes.size();
        m_acceptTimes.append(m_clock.elapsed());
        m_fds.push_back(fd);
        m_workers.emplace_back();
        Worker &worker = m_workers.back();
        // m_mutex is held here, so the new thread cannot mark itself finished before its handle is
        // stored in the entry.
        worker.thread = std::thread([this, fd, index, &worker] {
            m_serve(fd, index);
            // The peer sees the close now; the handle itself goes at stop().
            ::shutdown(fd, SHUT_RDWR);
            QMutexLocker done(&m_mutex);
            worker.finished = true;
        });
    }
}

// A thread that ended keeps its stack until it is joined: a fake that serves a
// connection for every window a long bench opens would otherwise hold thousands.
void LoopbackListener::joinFinishedWorkers()
{
    std::list<Worker> finished;
    {
        QMutexLocker lock(&m_mutex);
        for (auto i = m_workers.begin(); i != m_workers.end();) {
            // Taken before the splice, after which i belongs to the other list.
            const auto next = std::next(i);
            if (i->finished)
                finished.splice(finished.end(), m_workers, i);
            i = next;
        }
    }
    for (Worker &w : finished)
        w.thread.join();
}

bool LoopbackListener::listen(quint16 port, Serve serve)
{
    // Ends an earlier run first, so no thread is using m_serve when it is replaced. The accept
    // times are kept, so a later run goes on with their count.
    stop();
    m_stopping.store(false);
    m_serve = std::move(serve);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, m_address.toLatin1().constData(), &addr.sin_addr) != 1
        || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

void LoopbackListener::stop()
{
    m_stopping.store(true);
    if (m_acceptor.joinable())
        m_acceptor.join();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    // The acceptor has ended, so no entry can be added any more. The lists are moved out so that
    // the joins run without m_mutex, which each serving thread needs to mark itself finished.
    std::list<Worker> workers;
    std::vector<int> fds;
    {
        QMutexLocker lock(&m_mutex);
        workers.swap(m_workers);
        fds.swap(m_fds);
    }
    // Wakes a serving thread that is blocked reading from its socket.
    for (int fd : fds)
        ::shutdown(fd, SHUT_RDWR);
    for (Worker &w : workers)
        w.thread.join();
    // Only after the joins: a number closed earlier could be given to another file while a thread
    // still used it.
    for (int fd : fds)
        ::close(fd);
}

void LoopbackListener::shutdownConnections()
{
    QMutexLocker lock(&m_mutex);
    for (int fd : m_fds)
        ::shutdown(fd, SHUT_RDWR);
}

int LoopbackListener::connections() const
{
    QMutexLocker lock(&m_mutex);
    return m_acceptTimes.size();
}

QList<qint64> LoopbackListener::acceptTimesMs() const
{
    QMutexLocker lock(&m_mutex);
    return m_acceptTimes;
}
