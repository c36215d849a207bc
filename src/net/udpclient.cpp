#include "net/udpclient.h"

#include "core/globaldata.h"
#include "core/uidata.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

UDPClient::UDPClient(QObject *parent) : QObject(parent), m_socket(new QUdpSocket)
{
    if (UIData::instance()->getVlanMode() == 1)
        GlobalData::instance()->bindToLocalIp(m_socket);
    else
        m_socket->bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::ShareAddress);
    connect(m_socket, &QUdpSocket::readyRead, this, &UDPClient::dataReceived);
}

UDPClient::~UDPClient()
{
    disconnect(m_socket, &QUdpSocket::readyRead, this, &UDPClient::dataReceived);
    m_socket->abort();
    delete m_socket;
}

void UDPClient::sendData(const char *data, int length, const QString &ip, quint16 port)
{
    // A text that is no address would give the null address, which the system reads as
    // this very host: send nothing instead.
    QHostAddress address;
    if (!address.setAddress(ip))
        return;
    m_socket->writeDatagram(data, length, address, port);
}

void UDPClient::dataReceived()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        // A socket the system bound on its first send is dual-stack: IPv4 senders
        // arrive as IPv4-mapped IPv6 addresses and still count as IPv4.
        bool isIpv4 = false;
        const quint32 v4 = datagram.senderAddress().toIPv4Address(&isIpv4);
        const QString ip = isIpv4 ? QHostAddress(v4).toString() : QString();
        emit recvData(ip, datagram.data());
    }
}
