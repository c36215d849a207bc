/*
 * Sends requests to one node at a time and turns the replies into signals. Every request goes
 * through send, which opens the one shared socket on first use, so nothing is bound until
 * something is asked. Replies come back through readyRead to dataReceived and on to
 * handleDatagram, which separates search answers from query answers. No request waits for its
 * reply or is matched to it.
 */
#include "net/udpsearchthread.h"

#include "core/globaldata.h"
#include "net/discoverysupport.h"
#include "net/nodeprotocol.h"

#include <QUdpSocket>

UdpSearchThread::UdpSearchThread(const DiscoveryEndpoints &endpoints, QObject *parent)
    : NodeDiscoveryThread(parent), m_endpoints(endpoints)
{
}

UdpSearchThread::~UdpSearchThread()
{
    qDebug("UdpSearchThread::~UdpSearchThread()");
    // The socket is created without a parent, so it is released here; the pointer is still null if
    // nothing was ever sent.
    delete m_socket;
    qDebug("UdpSearchThread::~UdpSearchThread()");
}

void UdpSearchThread::search(const QString &ip)
{
    send(NodeProtocol::buildSearchRequest(), ip);
}

void UdpSearchThread::getUserDefInfo(const QString &, const QString &ip)
{
    send(NodeProtocol::buildUserDefInfoRequest(NodeProtocol::kWildcardIp, NodeProtocol::kWildcardMac), ip);
}

void UdpSearchThread::getViAttr(const QString &, const QString &ip)
{
    send(NodeProtocol::buildViAttrRequest(NodeProtocol::kWildcardIp, NodeProtocol::kWildcardMac), ip);
}

void UdpSearchThread::getVoAttr(const QString &, const QString &ip)
{
    send(NodeProtocol::buildVoAttrRequest(NodeProtocol::kWildcardIp, NodeProtocol::kWildcardMac), ip);
}

void UdpSearchThread::openSocket()
{
    // Later sends reuse the first socket, so the selected local address is read only once.
    if (m_socket)
        return;
    m_socket = new QUdpSocket;
    // An empty or unknown address is a failed bind too; the system then binds the
    // socket on its first send.
    QHostAddress local;
    // bind is tried only when the address text parses; port 0 lets the system pick a free port.
    const bool bound = local.setAddress(GlobalData::instance()->getSelectedLocalIp())
                       && m_socket->bind(local, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    if (!bound)
        qWarning("search bind error");
    Discovery::setMulticastInterface(m_socket, Discovery::findSelectedNic());
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, Discovery::kReceiveBufferSize);
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpSearchThread::dataReceived);
}

void UdpSearchThread::send(const QByteArray &request, const QString &ip)
{
    openSocket();
    const qint64 sent = Discovery::writeTo(m_socket, request, ip, m_endpoints.unicastPort);
    // A failed or short write is only logged: there is no retry, and the caller is not told.
    if (sent < request.size())
        qWarning("UdpSearchThread send error");
}

void UdpSearchThread::dataReceived()
{
    Discovery::readPending(m_socket, [this](const QByteArray &datagram, const QHostAddress &sender) {
        handleDatagram(datagram, sender);
    });
}

void UdpSearchThread::handleDatagram(const QByteArray &datagram, const QHostAddress &sender)
{
    NodeProtocol::NodeReply reply = NodeProtocol::readReply(datagram);
    // Query answers are reported under the address the datagram came from, while a search answer
    // below is reported under the address written inside it.
    if (reply.kind != NodeProtocol::NodeReply::Search) {
        emitQueryAnswer(reply, Discovery::ipv4Text(sender));
        return;
    }
    // Only an answer that carries the node ID is handed on.
    if (datagram.size() >= NodeProtocol::kSearchReplyFull) {
        const SearchNode &node = reply.search;
        emit signalGetNode(QString::fromUtf8(node.ip), QString::fromUtf8(node.mac), node.dev_type, node.dev_model);
    }
}
