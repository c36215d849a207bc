/*
 * Sends and receives IPv4 datagrams through one system socket that is opened and bound in the
 * constructor. If either step fails the handle stays -1, and every later method tests it and
 * returns without effect, so callers get no exception. Reading takes two steps: wait until the
 * socket is readable, then take one datagram.
 */
#include "net/myudpsocket.h"

#include "core/globaldata.h"
#include "core/uidata.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

MyUdpSocket::MyUdpSocket()
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        std::fprintf(stderr, "socket()error. %s\n", std::strerror(errno));
        m_socket = -1;
        return;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = 0;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // The card's address replaces INADDR_ANY only in vlan mode 1 with an IP selected; port 0 lets
    // the system pick a free port.
    const QString selected = GlobalData::instance()->getSelectedLocalIp();
    if (UIData::instance()->getVlanMode() == 1 && !selected.isEmpty()) {
        // A text that is no address leaves INADDR_NONE, which the bind refuses.
        if (::inet_pton(AF_INET, selected.toLatin1().constData(), &local.sin_addr) != 1)
            local.sin_addr.s_addr = htonl(INADDR_NONE);
    }
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        std::fprintf(stderr, "Bind()error. %s\n", std::strerror(errno));
        ::close(m_socket);
        m_socket = -1;
    }
}

MyUdpSocket::~MyUdpSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

void MyUdpSocket::sendTo(const char *data, int length, const QString &ip, quint16 port)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    // The order matters: inet_pton runs last and also fills in the peer's address, so the send
    // below is reached only with a complete destination.
    if (m_socket < 0 || length < 0 || ::inet_pton(AF_INET, ip.toLatin1().constData(), &peer.sin_addr) != 1)
        return;
    ::sendto(m_socket, data, size_t(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&peer), sizeof peer);
}

namespace {

bool readableWithin(int socket, int timeoutMs)
{
    if (socket < 0)
        return false;
    pollfd fd{};
    fd.fd = socket;
    fd.events = POLLIN;
    // A negative timeout would make poll wait without limit, so it is raised to 0. An interrupted
    // poll returns -1 and reads as not readable.
    return ::poll(&fd, 1, qMax(timeoutMs, 0)) > 0 && (fd.revents & POLLIN);
}

} // namespace

bool MyUdpSocket::waitReadable(int timeoutMs)
{
    return readableWithin(m_socket, timeoutMs);
}

int MyUdpSocket::recvFrom(QByteArray &out, QString &peerIp, quint16 &peerPort)
{
    if (m_socket < 0)
        return 0;
    char buffer[kMaxDatagram];
    sockaddr_in peer{};
    iovec iov{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_name = &peer;
    msg.msg_namelen = sizeof peer;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // With no flags this blocks until a datagram arrives, so wait for readability first. recvmsg
    // is used because it reports truncation in msg_flags: 1025 bytes fill the 1024-byte buffer,
    // set MSG_TRUNC and give 0. An empty datagram also gives 0.
    const ssize_t n = ::recvmsg(m_socket, &msg, 0);
    // A longer datagram arrives cut with MSG_TRUNC: it is not delivered.
    if (n <= 0 || (msg.msg_flags & MSG_TRUNC) || peer.sin_family != AF_INET)
        return 0;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    out.append(buffer, int(n));
    peerIp = QString::fromLatin1(text);
    peerPort = ntohs(peer.sin_port);
    return int(n);
}

void MyUdpSocket::setReceiveBuffer(int bytes)
{
    if (m_socket >= 0 && bytes > 0)
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

int MyUdpSocket::receiveBuffer() const
{
    int bytes = 0;
    socklen_t len = sizeof bytes;
    if (m_socket < 0 || ::getsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &bytes, &len) != 0)
        return 0;
    return bytes;
}

bool MyUdpSocket::hasPending() const
{
    return readableWithin(m_socket, 0);
}
