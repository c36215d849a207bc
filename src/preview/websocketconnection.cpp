/*
 * Carries one TCP connection to the stream server and splits its bytes into WebSocket frames.
 * After open() has connected, readFrameHeader() fills m_header, and readPayload() needs that
 * header for its length and mask, so the two are called in that order. Both go through
 * readExact(), which alternates waitReadable() and receive() under limits on empty waits and
 * retried errors. Bytes given to unread() are served before the socket is touched. The descriptor
 * lives in an atomic, where -1 means closed, and m_lastError keeps the last recorded failure code.
 */
#include "preview/websocketconnection.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Counted over a whole readExact() call, not in a row: five are retried, the sixth fails.
constexpr int kRetriedErrorLimit = 5;
// The second empty wait in a row fails, so a read with 100 ms waits gives up after about 200 ms of
// silence.
constexpr int kEmptyWaitLimit = 2;

bool isRetryable(int err)
{
    return err == EINTR || err == EAGAIN || err == EWOULDBLOCK;
}

} // namespace

WebSocketConnection::~WebSocketConnection()
{
    close();
}

bool WebSocketConnection::open(const QString &ip, int port, int timeoutMs)
{
    close();
    m_readAhead.clear(); // here, not in close(), which other threads may call
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(quint16(port));
    // A host name or malformed address makes inet_pton return 0 without setting errno, so the code
    // is chosen here.
    if (inet_pton(AF_INET, ip.toLatin1().constData(), &peer.sin_addr) != 1) {
        m_lastError = EINVAL;
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    // Stored before the connection is tried, so that close() or the destructor can release the
    // descriptor after any failure below.
    m_fd.store(fd);
    // Non-blocking mode lets connect() return at once and poll() bound the wait. The old flags
    // come back afterwards, because sendAll() counts on a blocking socket: it takes EAGAIN for a
    // failure.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        m_lastError = errno;
        return false;
    }
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, timeoutMs) > 0) {
            // Writable only means that the attempt has ended, well or badly; SO_ERROR tells which.
            int err = 0;
            socklen_t len = sizeof err;
            ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
            m_lastError = err;
        } else {
            m_lastError = ETIMEDOUT;
        }
    } else if (!ok) {
        m_lastError = errno;
    }
    ::fcntl(fd, F_SETFL, flags);
    return ok;
}

void WebSocketConnection::setReceiveBufferSize(int bytes)
{
    const int fd = m_fd.load();
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

// Ends both directions but keeps the descriptor, so its number cannot be reused before close().
void WebSocketConnection::shutdown()
{
    const int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void WebSocketConnection::close()
{
    // The exchange lets only one of several callers get the descriptor. A second close of the same
    // number could hit one opened meanwhile elsewhere.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

int WebSocketConnection::waitReadable(int timeoutMs)
{
    const int fd = m_fd.load();
    if (fd < 0)
        return -1;
    // poll() knows nothing of bytes already taken from the socket; without this test they would
    // wait for new traffic.
    if (!m_readAhead.isEmpty())
        return 1;
    pollfd p{fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, timeoutMs);
    if (rc < 0) {
        m_lastError = errno;
        // An interrupted wait is reported as a time-out, so readExact() counts it as an empty
        // wait.
        return isRetryable(m_lastError) ? 0 : -1;
    }
    if (rc == 0)
        return 0;
    // A closed peer reads as readable (the read then gets nothing); a bare error or an
    // invalid handle does not.
    if (p.revents & POLLIN)
        return 1;
    if (p.revents & POLLHUP)
        return 1;
    // Error flags in revents come without an errno, so a general code is recorded.
    m_lastError = EIO;
    return -1;
}

int WebSocketConnection::receive(char *buffer, int size)
{
    if (!m_readAhead.isEmpty()) {
        // May return less than asked: with 10 bytes waiting and size 2, it gives 2 and keeps 8.
        // Callers that need more must loop.
        const int n = qMin(size, m_readAhead.size());
        std::memcpy(buffer, m_readAhead.constData(), size_t(n));
        m_readAhead.remove(0, n);
        return n;
    }
    const ssize_t n = ::recv(m_fd.load(), buffer, size_t(size), 0);
    if (n < 0)
        m_lastError = errno;
    return int(n);
}

// Puts the bytes in front of those still waiting, which keeps stream order when the latest bytes
// read are handed back.
void WebSocketConnection::unread(const char *data, int length)
{
    if (length > 0)
        m_readAhead.prepend(data, length);
}

// Loops because send() may take only part of the data. After false, some bytes may already be out,
// possibly ending inside a frame.
bool WebSocketConnection::sendAll(const char *data, int length)
{
    int sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(m_fd.load(), data + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n < 0) {
            m_lastError = errno;
            if (m_lastError == EINTR)
                continue;
            return false;
        }
        sent += int(n);
    }
    return true;
}

// A 5-byte text starts 0x81 0x05; a 300-byte text starts 0x81 0x7E 0x01 0x2C. Lengths from 126 up
// need the long forms, since 126 and 127 in the second byte announce a 16-bit or 64-bit length.
QByteArray WebSocketConnection::encodeFrame(int opcode, const QByteArray &payload)
{
    QByteArray frame;
    const quint64 size = quint64(payload.size());
    frame.reserve(payload.size() + 10);
    frame.append(char(0x80 | (opcode & 0x0F)));
    if (size < 126) {
        frame.append(char(size));
    } else if (size < 65536) {
        uchar length[2];
        qToBigEndian<quint16>(quint16(size), length);
        frame.append(char(126));
        frame.append(reinterpret_cast<const char *>(length), 2);
    } else {
        uchar length[8];
        qToBigEndian<quint64>(size, length);
        frame.append(char(127));
        frame.append(reinterpret_cast<const char *>(length), 8);
    }
    frame.append(payload);
    return frame;
}

bool WebSocketConnection::sendFrame(int opcode, const QByteArray &payload)
{
    const QByteArray frame = encodeFrame(opcode, payload);
    return sendAll(frame.constData(), frame.size());
}

bool WebSocketConnection::readExact(char *buffer, std::uint64_t size, int waitMs)
{
    std::uint64_t got = 0;
    int emptyWaits = 0;
    int retried = 0;
    while (got < size) {
        const int ready = waitReadable(waitMs);
        if (ready < 0) {
            std::printf("read error:%d,%s \n", m_lastError, std::strerror(m_lastError));
            return false;
        }
        if (ready == 0) {
            if (++emptyWaits >= kEmptyWaitLimit) {
                std::printf("timeout error:%d,%s \n", ETIMEDOUT, std::strerror(ETIMEDOUT));
                return false;
            }
            continue;
        }
        // Progress clears the count, so a slow sender is tolerated as long as data keeps coming.
        emptyWaits = 0;
        // At most 1 MiB a turn, so the 64-bit remainder fits the int that receive() takes.
        const std::uint64_t want = qMin<std::uint64_t>(size - got, 1u << 20);
        const int n = receive(buffer + got, int(want));
        if (n > 0) {
            got += std::uint64_t(n);
            continue;
        }
        if (n == 0) {
            std::printf("Socket Disconnet: %d \n", m_fd.load());
            return false;
        }
        if (isRetryable(m_lastError) && ++retried <= kRetriedErrorLimit)
            continue;
        std::printf("read error:%d,%s \n", m_lastError, std::strerror(m_lastError));
        return false;
    }
    return true;
}

bool WebSocketConnection::readFrameHeader(int waitMs)
{
    // Clears the previous frame's values, above all its masking key and length.
    m_header = FrameHeader();
    unsigned char head[2];
    if (!readExact(reinterpret_cast<char *>(head), 2, waitMs)) {
        std::printf("read frame header failed \n");
        return false;
    }
    m_header.fin = (head[0] & 0x80) != 0;
    m_header.opcode = head[0] & 0x0F;
    m_header.masked = (head[1] & 0x80) != 0;
    // For example, 0x82 0x7E 0x01 0x2C is a final binary frame, unmasked, with 300 bytes of
    // payload.
    const int length7 = head[1] & 0x7F;
    if (length7 == 126) {
        unsigned char length[2];
        if (!readExact(reinterpret_cast<char *>(length), 2, waitMs)) {
            std::printf("read frame payload length(16) failed \n");
            return false;
        }
        m_header.payloadLength = qFromBigEndian<quint16>(length);
    } else if (length7 == 127) {
        unsigned char length[8];
        if (!readExact(reinterpret_cast<char *>(length), 8, waitMs)) {
            std::printf("read frame payload length(64) failed \n");
            return false;
        }
        // Taken as announced, with no limit here: the caller must check it before providing the
        // buffer for readPayload().
        m_header.payloadLength = qFromBigEndian<quint64>(length);
    } else {
        m_header.payloadLength = std::uint64_t(length7);
    }
    if (m_header.masked && !readExact(reinterpret_cast<char *>(m_header.maskingKey), 4, waitMs)) {
        std::printf("read frame masking key failed \n");
        return false;
    }
    return true;
}

bool WebSocketConnection::readPayload(char *buffer, int waitMs)
{
    // Stays 0 unless the whole payload arrives, even if part of it is already in the buffer.
    m_header.payloadRead = 0;
    if (!readExact(buffer, m_header.payloadLength, waitMs))
        return false;
    m_header.payloadRead = m_header.payloadLength;
    // Unmasks in place by XOR with the four key bytes in rotation: payload byte 5 uses key byte 1.
    if (m_header.masked) {
        for (std::uint64_t i = 0; i < m_header.payloadLength; ++i)
            buffer[i] = char(buffer[i] ^ m_header.maskingKey[i % 4]);
    }
    return true;
}
