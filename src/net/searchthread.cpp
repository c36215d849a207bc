#include "net/searchthread.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "base/logtext.h"
#include "net/discoverysupport.h"
#include "net/nodeprotocol.h"

#include <QMutexLocker>
#include <QUdpSocket>

#include <cstdio>
#include <poll.h>

namespace {

constexpr QAbstractSocket::BindMode kShared = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

void setReceiveOptions(QUdpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, Discovery::kReceiveBufferSize);
    socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
}

} // namespace

SearchThread::SearchThread(const DiscoveryEndpoints &endpoints, const SearchTiming &timing, QObject *parent)
    : NodeDiscoveryThread(parent), m_endpoints(endpoints), m_timing(timing), m_groupAddress(endpoints.groupAddress)
{
}

SearchThread::~SearchThread()
{
    qDebug("SearchThread::~SearchThread()");
    // Wait for the thread itself, not only for the loop's flag: a thread that was
    // started but has not reached its loop yet, or is just leaving it, must not be
    // destroyed while it runs.
    m_searching = 0;
    {
        QMutexLocker lock(&m_nodeMutex);
        m_nodeCond.wakeAll();
    }
    wait();
    closeMulticastSocket();
    m_broadcastFd = -1;
    delete m_broadcastSocket;
    m_broadcastSocket = nullptr;
    qDebug("SearchThread::~SearchThread()");
}

bool SearchThread::startSearch(int flags)
{
    if (m_searching)
        return false;
    m_replySenders.clear();
    m_repeatLogged = false;
    m_capLogged = false;
    closeMulticastSocket();
    // The previous loop clears m_searching just before its last signal. Let it return, or
    // start() would find the thread still running and start no loop for this search.
    if (isRunning())
        wait();
    {
        QMutexLocker lock(&m_nodeMutex);
        m_nodeQueue.clear();
    }
    m_finished = true;
    m_searching = 1;

    if (flags & 1)
        openMulticastSocket();
    if (flags & 2)
        openBroadcastSocket();
    start(QThread::InheritPriority);

    const QByteArray request = NodeProtocol::buildSearchRequest();
    if (flags & 1) {
        const qint64 sent = Discovery::writeTo(m_multicastSocket, request, m_groupAddress, m_endpoints.groupPort);
        if (sent == request.size())
            qDebug("SearchThread multicast send success");
        else
            qWarning("SearchThread multicast send error");
    }
    if (flags & 2) {
        // One socket per local address, so the broadcast leaves by every card; the
        // answers come back to the broadcast socket, not to these.
        const QStringList localIps = m_endpoints.localIps ? m_endpoints.localIps() : QStringList();
        for (const QString &ip : localIps) {
            QUdpSocket socket;
            socket.bind(QHostAddress(ip), 0, kShared);
            const qint64 sent =
                Discovery::writeTo(&socket, request, m_endpoints.searchTarget, m_endpoints.broadcastPort);
            if (sent == request.size())
                qDebug("SearchThread broadcast send success");
            else
                qWarning("SearchThread broadcast send error");
        }
    }
    return true;
}

void SearchThread::stopSearch()
{
    m_searching = 0;
    if (isRunning() || !m_finished) {
        {
            QMutexLocker lock(&m_nodeMutex);
            m_nodeCond.wakeAll();
        }
        quit();
        wait();
    }
    closeMulticastSocket();
}

void SearchThread::run()
{
    m_finished = false;
    int emptyWaits = 0;
    unsigned readBefore = m_datagramsRead;
    while (m_searching) {
        SearchNode node;
        bool taken = false;
        {
            QMutexLocker lock(&m_nodeMutex);
            // Wait only while nothing is queued: a wake-up missed while the last
            // answer was being handed on must not hold up the next one.
            bool woken = true;
            if (m_nodeQueue.isEmpty())
                woken = m_nodeCond.wait(&m_nodeMutex, static_cast<unsigned long>(m_timing.waitMs));
            if (!m_nodeQueue.isEmpty()) {
                node = m_nodeQueue.takeFirst();
                taken = true;
            } else if (!woken) {
                // Answers the system holds while the GUI thread is too busy to read them
                // are no silence: the search ends only once they are read. A GUI thread
                // that reads and drops (repeats, over the cap) lets the search end.
                const unsigned read = m_datagramsRead;
                const bool guiBehind = read == readBefore && answersUnread();
                readBefore = read;
                if (!guiBehind && ++emptyWaits >= m_timing.emptyWaitsToEnd)
                    break;
            }
        }
        if (taken) {
            emit signalGetNode(node);
            emptyWaits = 0;
        }
    }
    qDebug("search thread exit --->");
    // Cleared before the signal: a receiver that starts the next search on it must not
    // find this one still running.
    m_searching = 0;
    emit searchFinish();
    m_finished = true;
}

void SearchThread::getUserDefInfo(const QString &mac, const QString &ip, int broadcast)
{
    sendQuery(NodeProtocol::buildUserDefInfoRequest(ip, mac), broadcast);
}

void SearchThread::getViAttr(const QString &mac, const QString &ip, int broadcast)
{
    sendQuery(NodeProtocol::buildViAttrRequest(ip, mac), broadcast);
}

void SearchThread::getVoAttr(const QString &mac, const QString &ip, int broadcast)
{
    sendQuery(NodeProtocol::buildVoAttrRequest(ip, mac), broadcast);
}

void SearchThread::sendQuery(const QByteArray &request, int broadcast)
{
    if (broadcast == 0) {
        openMulticastSocket();
        const qint64 sent = Discovery::writeTo(m_multicastSocket, request, m_groupAddress, m_endpoints.groupPort);
        if (sent < request.size())
            qWarning("SearchThread send error");
        return;
    }
    openBroadcastSocket();
    QStringList targets = m_endpoints.broadcastList ? m_endpoints.broadcastList() : QStringList();
    targets.append(m_endpoints.queryExtraTarget);
    for (const QString &target : targets)
        Discovery::writeTo(m_broadcastSocket, request, target, m_endpoints.broadcastPort);
}

void SearchThread::openMulticastSocket()
{
    if (m_multicastSocket)
        return;
    m_multicastSocket = new QUdpSocket;
    if (!m_multicastSocket->bind(m_endpoints.listenAddress, m_endpoints.multicastListenPort, kShared))
        qWarning("search multicast bind error");
    const QNetworkInterface nic = selectMulticastInterface();

    // Only a real group is joined; a unicast address (tests) counts as joined.
    const QHostAddress group(m_groupAddress);
    bool joined = true;
    if (group.isMulticast())
        joined = nic.isValid() ? m_multicastSocket->joinMulticastGroup(group, nic)
                               : m_multicastSocket->joinMulticastGroup(group);
    if (!joined) {
        qWarning("joinMulticastGroup error");
        return;
    }
    setReceiveOptions(m_multicastSocket);
    connect(m_multicastSocket, &QUdpSocket::readyRead, this, &SearchThread::dataReceived);
    m_multicastFd = int(m_multicastSocket->socketDescriptor());
}

QNetworkInterface SearchThread::selectMulticastInterface()
{
    const Discovery::ChosenNic chosen = Discovery::findSelectedNic();
    if (!chosen.found)
        return QNetworkInterface();
    std::printf("Search thread udp server bind network device is: %s ,ip: %s \n",
                chosen.humanName.toLocal8Bit().constData(), chosen.ip.toLocal8Bit().constData());
    std::fflush(stdout);
    Discovery::setMulticastInterface(m_multicastSocket, chosen);
    return chosen.nic;
}

void SearchThread::closeMulticastSocket()
{
    if (!m_multicastSocket)
        return;
    m_multicastFd = -1;
    disconnect(m_multicastSocket, &QUdpSocket::readyRead, this, &SearchThread::dataReceived);
    m_multicastSocket->abort();
    delete m_multicastSocket;
    m_multicastSocket = nullptr;
}

void SearchThread::openBroadcastSocket()
{
    if (m_broadcastSocket)
        return;
    m_broadcastSocket = new QUdpSocket;
    if (!m_broadcastSocket->bind(m_endpoints.listenAddress, m_endpoints.broadcastListenPort, kShared)) {
        // Kept unconnected: broadcast answers are not read for the rest of the object's life.
        qWarning("search broadcast bind error");
        qWarning("listen broadcast error");
        return;
    }
    setReceiveOptions(m_broadcastSocket);
    connect(m_broadcastSocket, &QUdpSocket::readyRead, this, &SearchThread::dataReceived2);
    m_broadcastFd = int(m_broadcastSocket->socketDescriptor());
}

void SearchThread::dataReceived()
{
    Discovery::readPending(m_multicastSocket, [this](const QByteArray &datagram, const QHostAddress &sender) {
        handleDatagram(datagram, sender, false);
    });
}

void SearchThread::dataReceived2()
{
    Discovery::readPending(m_broadcastSocket, [this](const QByteArray &datagram, const QHostAddress &sender) {
        handleDatagram(datagram, sender, true);
    });
}

bool SearchThread::answersUnread() const
{
    // Only the GUI thread closes a socket, and only once this loop has returned.
    pollfd fds[2] = {{m_multicastFd, POLLIN, 0}, {m_broadcastFd, POLLIN, 0}};
    return ::poll(fds, 2, 0) > 0 && ((fds[0].revents | fds[1].revents) & POLLIN);
}

bool SearchThread::takeReplyFrom(const QHostAddress &sender)
{
    // One host answers once per search, whatever addresses its replies name: a flood of
    // replies would otherwise become as many nodes stored and named.
    QString key = Discovery::ipv4Text(sender);
    if (key.isEmpty())
        key = sender.toString();
    if (m_replySenders.contains(key)) {
        if (!m_repeatLogged) {
            m_repeatLogged = true;
            qWarning().noquote() << "SearchThread: further search replies from" << escapedForLog(key.toUtf8(), 64)
                                 << "are dropped; one reply per sender and search";
        }
        return false;
    }
    if (m_replySenders.size() >= kMaxNodesPerSearch) {
        if (!m_capLogged) {
            m_capLogged = true;
            qWarning("SearchThread: more than %d nodes answered this search; further replies are dropped",
                     kMaxNodesPerSearch);
        }
        return false;
    }
    m_replySenders.insert(key);
    return true;
}

void SearchThread::handleDatagram(const QByteArray &datagram, const QHostAddress &sender, bool fromBroadcast)
{
    ++m_datagramsRead;
    NodeProtocol::NodeReply reply = NodeProtocol::readReply(datagram);
    if (reply.kind != NodeProtocol::NodeReply::Search) {
        // Encoder reports on these sockets carry no address of their own.
        emitQueryAnswer(reply, QString());
        return;
    }
    if (m_searching && !takeReplyFrom(sender))
        return;
    SearchNode node = reply.search;
    node.from_broadcast = fromBroadcast ? 1 : 0;
    if (fromBroadcast && datagram.size() >= NodeProtocol::kSearchReplyFull)
        emit signalGetNode(QString::fromUtf8(node.ip), QString::fromUtf8(node.mac), node.dev_type, node.dev_model);
    queueNode(node);
}

void SearchThread::queueNode(const SearchNode &node)
{
    if (!m_searching)
        return;
    QMutexLocker lock(&m_nodeMutex);
    m_nodeQueue.append(node);
    m_nodeCond.wakeAll();
}
