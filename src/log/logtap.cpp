#include "log/logtap.h"

#include "log/logfile.h"

#include <QMutexLocker>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kRecvBufferSize = 102400;
constexpr int kListenBacklog = 10;

QBasicMutex g_instanceMutex;
LogMessageClient *g_instance = nullptr;

enum class SendResult { Sent, Failed, TimedOut };

// Blocks until the system has taken every byte, or the socket's send timeout passes
// without progress.
SendResult sendAll(int fd, const char *data, int length)
{
    while (length > 0) {
        const ssize_t n = ::send(fd, data, size_t(length), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return (errno == EAGAIN || errno == EWOULDBLOCK) ? SendResult::TimedOut : SendResult::Failed;
        }
        data += n;
        length -= int(n);
    }
    return SendResult::Sent;
}

} // namespace

QString remoteLogLine(int level, const QString &message, const QString &file, int line,
                      const QDateTime &time)
{
    // One multi-argument arg(): a "%1" inside the message or file stays as it is.
    return QStringLiteral("%1 | %2 | %3 : %4 | %5\n")
        .arg(logLevelName(level), time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), file,
             QString::number(line), message);
}

void remoteLog(int level, const QString &message, const QString &file, int line)
{
    LogMessageClient::instance()->append(
        remoteLogLine(level, message, file, line, QDateTime::currentDateTime()));
}

// ---------------------------------------------------------------------------------------

MyLogTcpServerThread::MyLogTcpServerThread(int maxClients, QObject *parent)
    : QThread(parent), m_maxClients(maxClients), m_recvBuffer(kRecvBufferSize, '\0')
{
}

MyLogTcpServerThread::~MyLogTcpServerThread()
{
    stop();
}

void MyLogTcpServerThread::start(const QString &address, int port)
{
    if (m_started.load() || QThread::isRunning())
        return;
    m_address = address;
    m_port = port;
    if (port < 0 || port > 65535)
        return;

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    if (address.isEmpty())
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
    else if (::inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr) != 1)
        return;

    // Close-on-exec: programs the system starts must not keep the port open.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Listening here rather than on the thread: the port is open once start returns, and
    // a port another socket listens on leaves the server not started.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(fd, kListenBacklog) != 0) {
        ::close(fd);
        m_listenFd = -1;
        return;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len) == 0)
        m_boundPort.store(ntohs(bound.sin_port));

    m_listenFd = fd;
    m_started.store(true);
    // Set before the thread runs, so a stop that comes first is never undone.
    m_running.store(true);
    QThread::start();
}

void MyLogTcpServerThread::stop()
{
    m_started.store(false);
    m_running.store(false);
    wait();
}

int MyLogTcpServerThread::clientCount() const
{
    QMutexLocker lock(&m_clientsMutex);
    return int(m_clients.size());
}

void MyLogTcpServerThread::run()
{
    std::vector<pollfd> fds;
    while (m_running.load()) {
        fds.clear();
        fds.push_back({m_listenFd, POLLIN, 0});
        {
            QMutexLocker lock(&m_clientsMutex);
            for (const Client &c : m_clients)
                fds.push_back({c.fd, POLLIN, 0});
        }
        // Only this thread closes client sockets, so the descriptors stay valid here.
        if (::poll(fds.data(), nfds_t(fds.size()), kPollMs) <= 0)
            continue;
        if (fds[0].revents != 0) {
            acceptClient();
            continue;
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents != 0) {
                serveClient(fds[i].fd);
                break; // one client per pass
            }
        }
    }
    closeAll();
}

void MyLogTcpServerThread::acceptClient()
{
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
    qDebug("log tap: new client fd=%d, %s:%d", fd, ip, int(ntohs(peer.sin_port)));

    QMutexLocker lock(&m_clientsMutex);
    if (int(m_clients.size()) >= m_maxClients) {
        ::close(fd);
        return;
    }
    // A client that stops reading would otherwise block every send, and with it the
    // other clients, the server thread and stop.
    timeval tv{};
    tv.tv_sec = kSendTimeoutMs / 1000;
    tv.tv_usec = (kSendTimeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    m_clients.push_back({fd, false});
}

void MyLogTcpServerThread::serveClient(int fd)
{
    bool dropped = false;
    {
        QMutexLocker lock(&m_clientsMutex);
        for (const Client &c : m_clients)
            if (c.fd == fd)
                dropped = c.dropped;
    }
    if (!dropped) {
        const ssize_t n = ::recv(fd, m_recvBuffer.data(), size_t(m_recvBuffer.size()), MSG_DONTWAIT);
        if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
            return; // what clients send is not used
        std::printf("fd=%d,recvLen=%d error", fd, int(n));
        std::fflush(stdout);
    }
    {
        QMutexLocker lock(&m_clientsMutex);
        for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
            if (it->fd == fd) {
                m_clients.erase(it);
                break;
            }
        }
    }
    ::close(fd);
}

void MyLogTcpServerThread::closeAll()
{
    QMutexLocker lock(&m_clientsMutex);
    for (const Client &c : m_clients)
        ::close(c.fd);
    m_clients.clear();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
}

void MyLogTcpServerThread::sendToAll(const char *data, int length)
{
    if (!m_running.load() || length <= 0)
        return;
    QMutexLocker lock(&m_clientsMutex);
    for (Client &c : m_clients) {
        if (c.dropped)
            continue;
        // A client that has gone is left alone: its socket is readable, so the server
        // thread reads its end, reports it and removes it.
        if (sendAll(c.fd, data, length) == SendResult::TimedOut) {
            // Took nothing for a second: skip it from now on and let the server thread
            // (which the shutdown wakes) close it.
            c.dropped = true;
            ::shutdown(c.fd, SHUT_RDWR);
        }
    }
}

// ---------------------------------------------------------------------------------------

LogMessageClient *LogMessageClient::instance()
{
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance) {
        g_instance = new LogMessageClient(kDefaultPort);
        g_instance->startServer();
        g_instance->startForwarding();
    }
    return g_instance;
}

LogMessageClient::LogMessageClient(int port, QObject *parent)
    : QThread(parent), m_server(new MyLogTcpServerThread(kMaxClients)), m_port(port)
{
}

LogMessageClient::~LogMessageClient()
{
    {
        QMutexLocker lock(&g_instanceMutex);
        if (g_instance == this)
            g_instance = nullptr;
    }
    stopForwarding();
    m_server->stop();
}

void LogMessageClient::startServer()
{
    m_server->start(QString(), m_port);
    m_serverStarted.store(m_server->isStarted());
}

void LogMessageClient::startForwarding()
{
    if (QThread::isRunning())
        return;
    // Set before the thread runs, so a stop that comes first is never undone.
    m_running.store(true);
    QThread::start();
}

void LogMessageClient::stopForwarding()
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_running.store(false);
        m_queueCond.wakeAll();
    }
    wait();
}

void LogMessageClient::append(const QString &line)
{
    QMutexLocker lock(&m_queueMutex);
    if (m_queue.size() > kMaxQueued)
        return;
    m_queue.append(line);
    m_queueCond.wakeOne();
}

int LogMessageClient::queuedCount() const
{
    QMutexLocker lock(&m_queueMutex);
    return m_queue.size();
}

void LogMessageClient::run()
{
    QMutexLocker lock(&m_queueMutex);
    while (m_running.load()) {
        while (m_queue.isEmpty() && m_running.load())
            m_queueCond.wait(&m_queueMutex, 50);
        while (!m_queue.isEmpty() && m_running.load()) {
            const QString line = m_queue.takeFirst();
            lock.unlock();
            const QByteArray bytes = line.toUtf8();
            m_server->sendToAll(bytes.constData(), bytes.size());
            lock.relock();
        }
    }
}
