/*
 * Plays many nodes over UDP, with one epoll thread behind their sockets. The constructor prepares
 * addresses, descriptions, counters and the epoll set; the listen calls bind sockets and add them,
 * and start() hands the finished list to the thread. After that the socket list and node tables
 * are only read, while the counters and the answering switch are atomics shared with the caller. A
 * request is counted before the switch is looked at, so unanswered ones show up too. The
 * destructor wakes the thread through an eventfd, joins it and then closes the descriptors.
 */
#include "fakenodecrowd.h"

#include "loopbackguard.h"
#include "netns.h"
#include "wirebytes.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum class Kind { Binary, Command, Search };

struct Socket
{
    int fd = -1;
    int node = -1; // -1 for the search socket
    Kind kind = Kind::Binary;
};

sockaddr_in socketAddress(const QString &ip, quint16 port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, ip.toLatin1().constData(), &sa.sin_addr);
    return sa;
}

// Enough descriptors for thousands of sockets, as far as the hard limit allows.
void raiseDescriptorLimit()
{
    // Raising the soft limit up to the hard one needs no privilege. A failure is passed over here;
    // too few descriptors then show up as a socket error in add().
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

struct FakeNodeCrowd::Private
{
    int block = 0;
    int count = 0;
    std::vector<FakeNodeInfo> infos;
    std::vector<QString> ips;
    std::vector<Socket> sockets;  // owned by the thread once it runs; added before
    // Entries stay -1 until listenBinary() fills them; search answers are sent from these sockets.
    std::vector<int> binaryFd;    // node -> its binary socket
    int epollFd = -1;
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> answering{true};
    std::atomic<int> requests{0};
    std::atomic<int> answers{0};
    std::atomic<int> searches{0};
    // A plain array, since atomics can be neither copied nor moved as a growing vector would need.
    std::unique_ptr<std::atomic<int>[]> asked;
    sockaddr_in searchAnswer{};
    QString error;

    // Opens, binds and registers one socket. After a failure, error holds the reason, and sockets
    // added earlier stay in the list until the destructor closes them.
    bool add(int node, Kind kind, const QString &ip, quint16 port)
    {
        // Non-blocking, because serve() reads until nothing is left and would otherwise hang on
        // one socket.
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            error = QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        const int on = 1;
        // Must be set before bind(). It lets the search port be shared with another socket that
        // sets it too.
        if (kind == Kind::Search)
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        const sockaddr_in local = socketAddress(ip, port);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
            // The text is built before close(), which could overwrite errno.
            error = QStringLiteral("bind %1:%2: %3").arg(ip).arg(port).arg(QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return false;
        }
        sockets.push_back({fd, node, kind});
        epoll_event ev{};
        ev.events = EPOLLIN;
        // The index is stored, not a pointer, because the vector moves its elements as it grows.
        // The first socket gets 0; the all-ones value is kept for the wake descriptor.
        ev.data.u64 = sockets.size() - 1;
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev);
        if (kind == Kind::Binary)
            binaryFd[size_t(node)] = fd;
        return true;
    }

    void send(int fd, const QByteArray &bytes, const sockaddr_in &to)
    {
        if (::sendto(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to),
                     sizeof to) == bytes.size())
            ++answers;
    }

    // Drains one socket: it reads datagram after datagram until recvfrom() reports an error,
    // normally that none is waiting.
    void serve(const Socket &s)
    {
        char buffer[2048];
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = ::recvfrom(s.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
            if (n < 0)
                return;
            const QByteArray request(buffer, int(n));
            if (s.kind == Kind::Search) {
                // The request type is a 32-bit value at offset 4, so at least 8 bytes are needed
                // to read it.
                if (request.size() < 8 || WireBytes::u32At(request, 4) != 0x6598)
                    continue; // the nodes' own answers to the group, the queries
                ++searches;
                if (!answering)
                    continue;
                // One search makes every node answer, so 1000 nodes send 1000 datagrams. This
                // relies on listenBinary() having run: with a descriptor of -1 the send fails and
                // is not counted.
                for (int i = 0; i < count; ++i)
                    send(binaryFd[size_t(i)], FakeNode::replyTo(0x6598, infos[size_t(i)], ips[size_t(i)]), searchAnswer);
                continue;
            }
            ++requests;
            ++asked[size_t(s.node)];
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            // The sender goes through the guard before an answer is sent to it.
            LoopbackGuard::require(QString::fromLatin1(text));
            if (!answering)
                continue;
            const FakeNodeInfo &info = infos[size_t(s.node)];
            if (s.kind == Kind::Binary) {
                // A shorter request has been counted but gets no answer, and neither does one for
                // which replyTo() returns nothing.
                if (request.size() >= 8) {
                    const QByteArray reply = FakeNode::replyTo(WireBytes::u32At(request, 4), info, ips[size_t(s.node)]);
                    if (!reply.isEmpty())
                        send(s.fd, reply, from);
                }
            } else if (QJsonDocument::fromJson(request).object().value(QStringLiteral("cmd")).toString()
                       == QLatin1String("getvencattr")) {
                // Text that is not JSON parses to an empty object, so its cmd does not match and
                // no answer goes out.
                send(s.fd, FakeNode::vencAttrAnswer(info), from);
            }
        }
    }

    void run()
    {
        // At most 256 events per wait. Epoll is level-triggered here, so sockets beyond that are
        // reported by the next call.
        std::vector<epoll_event> events(256);
        for (;;) {
            const int n = ::epoll_wait(epollFd, events.data(), int(events.size()), -1);
            // An interrupted wait returns -1, which skips this loop and waits again.
            for (int i = 0; i < n; ++i) {
                if (events[size_t(i)].data.u64 == ~quint64(0))
                    return;
                serve(sockets[size_t(events[size_t(i)].data.u64)]);
            }
        }
    }

};

QString FakeNodeCrowd::address(int block, int index)
{
    // The last part stays within 1 to 254: index 253 gives 1.254 at the end, index 254 gives 2.1.
    return QStringLiteral("127.%1.%2.%3").arg(block).arg(1 + index / 254).arg(1 + index % 254);
}

FakeNodeCrowd::FakeNodeCrowd(int block, int count, std::function<FakeNodeInfo(int)> info) : d(new Private)
{
    raiseDescriptorLimit();
    d->block = block;
    d->count = count;
    d->asked.reset(new std::atomic<int>[size_t(count)]);
    d->binaryFd.assign(size_t(count), -1);
    for (int i = 0; i < count; ++i) {
        d->ips.push_back(address(block, i));
        LoopbackGuard::require(d->ips.back());
        d->infos.push_back(info ? info(i) : FakeNodeInfo());
        d->asked[size_t(i)] = 0;
    }
    d->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    d->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    // No socket index can reach this value, so run() takes it as the signal to end.
    ev.data.u64 = ~quint64(0);
    ::epoll_ctl(d->epollFd, EPOLL_CTL_ADD, d->wakeFd, &ev);
}

FakeNodeCrowd::~FakeNodeCrowd()
{
    if (d->thread.joinable()) {
        const quint64 one = 1;
        if (::write(d->wakeFd, &one, sizeof one) != sizeof one)
            std::abort(); // the thread would never end
        d->thread.join();
    }
    // Closed only after the join, when the thread can no longer be using them.
    for (const Socket &s : d->sockets)
        ::close(s.fd);
    ::close(d->wakeFd);
    ::close(d->epollFd);
}

int FakeNodeCrowd::count() const
{
    return d->count;
}

QString FakeNodeCrowd::ip(int index) const
{
    return d->ips[size_t(index)];
}

bool FakeNodeCrowd::listenBinary(quint16 port)
{
    if (d->thread.joinable())
        return false; // sockets are added before the thread runs
    // Stops at the first node that cannot bind; those before it keep their sockets.
    for (int i = 0; i < d->count; ++i) {
        if (!d->add(i, Kind::Binary, d->ips[size_t(i)], port))
            return false;
    }
    return true;
}

bool FakeNodeCrowd::listenCommands(quint16 port, bool all)
{
    if (d->thread.joinable())
        return false;
    for (int i = 0; i < d->count; ++i) {
        // With all off, devType 3 (binary 11) gets a socket and devType 2 (binary 10) does not.
        if ((all || (d->infos[size_t(i)].devType & 1)) && !d->add(i, Kind::Command, d->ips[size_t(i)], port))
            return false;
    }
    return true;
}

bool FakeNodeCrowd::listenSearch(quint16 searchPort, const QString &group, const QString &answerIp, quint16 answerPort)
{
    if (d->thread.joinable())
        return false;
    // Ends the process before a socket is opened.
    if (!LoopbackGuard::isLoopback(answerIp) && !LoopbackNamespace::isInside())
        qFatal("FakeNodeCrowd: answers to %s only inside a loopback-only namespace", qPrintable(answerIp));
    d->searchAnswer = socketAddress(answerIp, answerPort);
    if (!d->add(-1, Kind::Search, QStringLiteral("0.0.0.0"), searchPort))
        return false;
    const int fd = d->sockets.back().fd;
    // Asks for 8 MiB, so that a burst of datagrams can wait while the thread is busy; the kernel
    // may grant less.
    const int buffer = 0x800000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (!group.isEmpty()) {
        ip_mreq join{};
        ::inet_pton(AF_INET, group.toLatin1().constData(), &join.imr_multiaddr);
        // Leaves the choice of interface to the kernel.
        join.imr_interface.s_addr = htonl(INADDR_ANY);
        if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
            d->error = QStringLiteral("join %1: %2").arg(group, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

void FakeNodeCrowd::start()
{
    if (!d->thread.joinable())
        d->thread = std::thread([this] { d->run(); });
}

QString FakeNodeCrowd::bindError() const
{
    return d->error;
}

void FakeNodeCrowd::setAnswering(bool on)
{
    // Read again for each datagram, so it takes effect while the thread runs.
    d->answering = on;
}

int FakeNodeCrowd::requests() const
{
    return d->requests;
}

int FakeNodeCrowd::nodesAsked() const
{
    int n = 0;
    for (int i = 0; i < d->count; ++i)
        n += d->asked[size_t(i)] > 0 ? 1 : 0;
    return n;
}

int FakeNodeCrowd::mostAskedOfOne() const
{
    int most = 0;
    for (int i = 0; i < d->count; ++i)
        most = std::max(most, d->asked[size_t(i)].load());
    return most;
}

int FakeNodeCrowd::answers() const
{
    return d->answers;
}

int FakeNodeCrowd::searchesHeard() const
{
    return d->searches;
}

void FakeNodeCrowd::resetCounts()
{
    // The counters are cleared one after another, not in one step, so call this while no requests
    // are under way.
    d->requests = 0;
    d->answers = 0;
    d->searches = 0;
    for (int i = 0; i < d->count; ++i)
        d->asked[size_t(i)] = 0;
}
