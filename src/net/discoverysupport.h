#pragma once

// Pieces the discovery search (SearchThread) and the unicast queries (UdpSearchThread)
// share: the card walk, datagram reading and the query answers' signals.

#include "net/nodeprotocol.h"
#include "net/noderecords.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QString>
#include <QThread>
#include <QUdpSocket>

namespace Discovery {

// Every receiving socket of the search and the queries asks for this much, so a burst
// of answers from a large installation is not dropped.
constexpr int kReceiveBufferSize = 0x800000;

// The card whose address the selector chose, as the walk found it.
struct ChosenNic
{
    bool found = false;
    QString humanName;
    QString ip;
    QNetworkInterface nic; // invalid when the system has no card of that name
};

// Walks every card and address entry in the order the system lists them and prints
// four lines for each usable IPv4 entry; stops at the first whose address is the
// selector's (selectedNicIp()).
ChosenNic findSelectedNic();

// Makes the chosen card the socket's multicast interface, when there is one.
void setMulticastInterface(QUdpSocket *socket, const ChosenNic &chosen);

// The dotted IPv4 text of a sender; empty when it is not IPv4. A socket the system
// bound on its first send is dual-stack, and its IPv4 senders come IPv4-mapped.
QString ipv4Text(const QHostAddress &address);

// Sends one datagram to ip:port and returns the bytes sent. A text that is no address
// sends nothing (-1): the null address it would give means this very host.
qint64 writeTo(QUdpSocket *socket, const QByteArray &datagram, const QString &ip, quint16 port);

// Reads every pending datagram whole and hands each with its sender to handle.
template <typename Handler>
void readPending(QUdpSocket *socket, Handler handle)
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        handle(datagram.data(), datagram.senderAddress());
    }
}

} // namespace Discovery

// The signals of the search and of the unicast queries, one set for SearchThread and
// UdpSearchThread, so that receivers connect to either the same way.
class NodeDiscoveryThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;

signals:
    void signalGetNode(QString ip, QString mac, int devType, int devModel);
    void signalGetNode(SearchNode searchNode);
    void signalGetViAttr(ViAttrNode viAttrNode);
    void signalGetVencAttr(VencAttrNode vencAttr);
    void signalGetVoAttr(VoAttrNode voAttrNode);
    void searchFinish();
    void signalViStateResp(QString ip, QString mac, int chn, int state);
    void siganleGetUserDefInfo(QString ip, QString mac, UserDefInfo userDefInfo);

protected:
    // Emits the signal of an answer to a query (user-defined information, video input
    // and output attributes, encoder report, input state); vencIp becomes the ip of an
    // encoder report. False for any other kind of reply.
    bool emitQueryAnswer(NodeProtocol::NodeReply &reply, const QString &vencIp);
};
