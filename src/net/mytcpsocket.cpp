/*
 * Wraps one IPv4 TCP connection around a single descriptor, where -1 stands for none.
 * createSocket() comes first, then connectWithTimeout(), then the transfers; the connection is
 * blocking except while it is being set up. The waits and writeWithWait() share pollFor() for
 * their time limits. close() gives up the descriptor and clears the connected flag, whereas a
 * failed wait or writeWithWait() clears at most the flag, so the descriptor must still be closed.
 */
#include "net/mytcpsocket.h"

#include "core/globaldata.h"
#include "core/uidata.h"

#include <QDebug>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool isRetryable(int err)
{
    return err == EINTR || err == EAGAIN || err == EWOULDBLOCK;
}

// Takes dotted IPv4 text only: inet_pton looks up no names, so a host name or an empty text gives
// false.
bool fillAddress(const QString &ip, int port, sockaddr_in &addr)
{
    addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<quint16>(port));
    return inet_pton(AF_INET, ip.toLatin1().constData(), &addr.sin_addr) == 1;
}

} // namespace

MyTcpSocket::MyTcpSocket() = default;

void MyTcpSocket::createSocket(const QString &ip, int port)
{
    // Releases the previous descriptor, which would leak once m_fd is overwritten.
    if (m_fd.load() >= 0)
        close();
    m_ip = ip;
    m_port = port;
    // A failed socket() stores -1 here, and connectWithTimeout() then returns false at once.
    m_fd.store(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    m_connected.store(false);
}

bool MyTcpSocket::connectWithTimeout(int timeoutMs)
{
    const int fd = m_fd.load();
    if (fd < 0)
        return false;

    const int flags = ::fcntl(fd, F_GETFL, 0);
    // Non-blocking mode makes connect() return immediately, so that timeoutMs and not the system's
    // own, far longer limit bounds the wait.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        close();
        return false;
    }

    // Pins the source address to the selected local one; port 0 lets the system pick the source
    // port.
    if (UIData::instance()->getVlanMode() == 1) {
        const QString local = GlobalData::instance()->getSelectedLocalIp();
        sockaddr_in bindAddr;
        if (!local.isEmpty() && fillAddress(local, 0, bindAddr))
            ::bind(fd, reinterpret_cast<sockaddr *>(&bindAddr), sizeof bindAddr);
    }

    bool ok = false;
    sockaddr_in peer;
    if (fillAddress(m_ip, m_port, peer)) {
        if (::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0) {
            // In both cases the handshake goes on in the background, so the code waits for its
            // outcome and does not call connect() again.
            ok = true;
        } else if (errno == EINPROGRESS || errno == EINTR) {
            short revents = 0;
            if (pollFor(POLLOUT, timeoutMs, &revents) > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                // Writable only means the attempt has ended. SO_ERROR tells how: a refused
                // connection is writable too, but leaves ECONNREFUSED here.
                ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
            }
        }
    }

    ::fcntl(fd, F_SETFL, flags);

    // After a failure m_fd is -1, so another attempt has to begin with createSocket().
    if (!ok) {
        close();
        return false;
    }
    const int size = m_recvBufferSize.load();
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    m_connected.store(true);
    return true;
}

int MyTcpSocket::close()
{
    // The exchange hands the descriptor to one caller only. A second close() gets -1 and cannot
    // close a number the system has since given to something else.
    const int fd = m_fd.exchange(-1);
    m_connected.store(false);
    if (fd < 0)
        return -1;
    return ::close(fd);
}

int MyTcpSocket::shutdown()
{
    // Ends both directions, which wakes a thread blocked in recv(), but keeps the descriptor;
    // close() is still needed.
    const int fd = m_fd.load();
    if (fd < 0)
        return -1;
    return ::shutdown(fd, SHUT_RDWR);
}

int MyTcpSocket::read(char *buffer, int size)
{
    return static_cast<int>(::recv(m_fd.load(), buffer, static_cast<size_t>(size), 0));
}

// Returns the bytes still missing, so 0 is success. If 20 are wanted and the peer closes after 12,
// the result is 8.
int MyTcpSocket::readFully(char *buffer, int size)
{
    int left = size;
    while (left > 0) {
        const ssize_t n = ::recv(m_fd.load(), buffer, static_cast<size_t>(left), 0);
        if (n > 0) {
            buffer += n;
            left -= static_cast<int>(n);
            continue;
        }
        const int err = errno;
        if (n < 0) {
            qDebug("ccccccc \n%d", err);
            // Only an interrupted call is retried: on a blocking socket would-block means
            // the receive timeout ran out, and a stalled peer must not hold the caller.
            if (err == EINTR)
                continue;
            return left;
        }
        qDebug("recv %d ret 0 %d %s", left, err, qPrintable(qt_error_string(err)));
        return left;
    }
    return 0;
}

// MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE would end
// the process by default.
int MyTcpSocket::write(const char *data, int length)
{
    return static_cast<int>(::send(m_fd.load(), data, static_cast<size_t>(length), MSG_NOSIGNAL));
}

// Returns length or a negative error, never a partial count, so callers can compare the result
// with length.
int MyTcpSocket::writeAll(const char *data, int length)
{
    int sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(m_fd.load(), data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        const int err = errno;
        // As in readFully, would-block on a blocking socket means the send timeout ran
        // out; only an interrupted call is retried.
        if (n < 0 && err == EINTR)
            continue;
        // Negative, so a failure can never be taken for the length of a short write.
        return n < 0 && err != 0 ? -err : -EIO;
    }
    return length;
}

int MyTcpSocket::writeWithWait(const char *data, int length, int &left)
{
    left = length;
    if (length <= 0) {
        left = 0;
        return 0;
    }
    while (left > 0) {
        // The offset is what has already gone out: with length 65536 and 40000 bytes taken by the
        // first send, left is 25536 and the next send starts at 40000.
        const ssize_t n = ::send(m_fd.load(), data + (length - left), static_cast<size_t>(left), MSG_NOSIGNAL);
        if (n > 0) {
            left -= static_cast<int>(n);
            continue;
        }
        int err = errno;
        if (n < 0 && err == EINTR)
            continue;
        if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK)) {
            short revents = 0;
            const int r = pollFor(POLLOUT, 100, &revents);
            // Room or a pending socket error both lead back to send(), which then makes progress
            // or reports that error.
            if (r > 0 && !(revents & POLLNVAL))
                continue;
            if (r < 0) {
                err = errno;
                if (!isRetryable(err))
                    m_connected.store(false);
            }
            // Giving up for lack of room leaves the connected flag set; the caller sees the
            // shortfall in left and in the returned count.
            std::printf("send timout: %d\n", err);
            std::fflush(stdout);
            break;
        }
        m_connected.store(false);
        std::printf("send error: %d\n", n < 0 ? err : 0);
        std::fflush(stdout);
        break;
    }
    return length - left;
}

int MyTcpSocket::pollFor(short events, int timeoutMs, short *revents)
{
    pollfd p{m_fd.load(), events, 0};
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Recomputed on every round so that signals cannot stretch the wait: interrupted after 60
        // of 100 ms, the next poll gets 40. A negative timeout becomes 0, never an endless wait.
        const int remaining = qMax(0, timeoutMs - static_cast<int>(clock.elapsed()));
        const int r = ::poll(&p, 1, remaining);
        if (r < 0 && errno == EINTR && remaining > 0)
            continue;
        *revents = p.revents;
        return r;
    }
}

bool MyTcpSocket::waitFor(short events, int timeoutMs, bool wantReadable)
{
    if (m_fd.load() < 0) {
        // No handle: the system would report an invalid socket.
        m_connected.store(false);
        return false;
    }
    short revents = 0;
    const int r = pollFor(events, timeoutMs, &revents);
    // A plain timeout says nothing about the connection, so the flag stays as it is.
    if (r == 0)
        return false;
    if (r < 0) {
        if (!isRetryable(errno))
            m_connected.store(false);
        return false;
    }
    if (revents & POLLNVAL) {
        m_connected.store(false);
        return false;
    }
    if (!wantReadable)
        return true;
    // A closed or failed connection counts as readable: the next receive reports it.
    return revents & (POLLIN | POLLHUP | POLLERR);
}

bool MyTcpSocket::waitReadable(int timeoutMs)
{
    return waitFor(POLLIN, timeoutMs, true);
}

bool MyTcpSocket::waitWritable(int timeoutMs)
{
    return waitFor(POLLOUT, timeoutMs, false);
}

int MyTcpSocket::bytesAvailable() const
{
    // A failed query also gives 0, so 0 does not prove that the connection is alive.
    int count = 0;
    if (::ioctl(m_fd.load(), FIONREAD, &count) < 0)
        return 0;
    return count;
}

int MyTcpSocket::setKeepAlive(bool on)
{
    const int fd = m_fd.load();
    const int flag = on ? 1 : 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &flag, sizeof flag) < 0)
        return -1;
    // An idle connection is probed after 3 seconds, then every second; three unanswered probes
    // drop it, so a vanished peer is noticed after about 6 seconds.
    const int idle = 3, interval = 1, probes = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    return 0;
}

int MyTcpSocket::setRecvBufferSize(int bytes)
{
    // Only stored here; connectWithTimeout() applies it after the next successful connect, so it
    // survives createSocket(), unlike the timeouts.
    m_recvBufferSize.store(bytes);
    return 0;
}

int MyTcpSocket::setRecvTimeout(qint64 microseconds)
{
    return setTimeoutOption(SO_RCVTIMEO, microseconds);
}

int MyTcpSocket::setSendTimeout(qint64 microseconds)
{
    return setTimeoutOption(SO_SNDTIMEO, microseconds);
}

// Acts on the current descriptor, so it must follow createSocket(). 1500000 becomes 1 s and 500000
// µs; 0 means no time limit.
int MyTcpSocket::setTimeoutOption(int option, qint64 microseconds)
{
    timeval tv;
    tv.tv_sec = static_cast<time_t>(microseconds / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(microseconds % 1000000);
    return ::setsockopt(m_fd.load(), SOL_SOCKET, option, &tv, sizeof tv) < 0 ? -1 : 0;
}
