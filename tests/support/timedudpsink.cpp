#include "timedudpsink.h"

#include "loopbackguard.h"
#include "stallwait.h"

#include <QMutexLocker>
#include <QTest>

#include <arpa/inet.h>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

qint64 TimedUdpSink::nowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

TimedUdpSink::~TimedUdpSink()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TimedUdpSink::listen(const QString &ip, quint16 port)
{
    LoopbackGuard::require(ip);
    if (m_fd >= 0)
        return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, ip.toLatin1().constData(), &sa.sin_addr) != 1)
        return false;
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (m_fd < 0 || ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one) != 0
        || ::bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
        return false;
    m_thread = std::thread([this] { receive(); });
    return true;
}

void TimedUdpSink::receive()
{
    QByteArray buffer(65536, '\0');
    while (!m_stop.load()) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        sockaddr_in from{};
        iovec iov{buffer.data(), size_t(buffer.size())};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(m_fd, &msg, 0);
        if (n < 0)
            continue;
        Arrival a;
        a.bytes = buffer.left(int(n));
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        a.source = QString::fromLatin1(text);
        a.ns = nowNs();
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec ts{};
                std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                a.ns = qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
            }
        }
        QMutexLocker lock(&m_mutex);
        m_arrivals.append(a);
    }
}

QList<TimedUdpSink::Arrival> TimedUdpSink::arrivals() const
{
    QMutexLocker lock(&m_mutex);
    return m_arrivals;
}

bool TimedUdpSink::waitCount(int count, int timeoutMs) const
{
    return waitBeyondStalls([&] { return arrivals().size() >= count; }, timeoutMs);
}

double TimedUdpSink::gapMs(int from, int to) const
{
    const QList<Arrival> got = arrivals();
    if (from < 0 || to >= got.size())
        return -1;
    return double(got.at(to).ns - got.at(from).ns) / 1e6;
}
