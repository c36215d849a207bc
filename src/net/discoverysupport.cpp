/*
 * Shared steps of the discovery search and the unicast queries. findSelectedNic() matches the
 * selector's address against the usable entries, and its result goes to setMulticastInterface() to
 * steer a socket's multicast traffic. ipv4Text() and writeTo() convert between address text and
 * socket addresses, and emitQueryAnswer() turns a parsed reply into the matching signal.
 */
#include "net/discoverysupport.h"

#include "core/globaldata.h"
#include "core/selectednic.h"
#include "base/helpers.h"

#include <cstdio>

namespace Discovery {

ChosenNic findSelectedNic()
{
    ChosenNic chosen;
    const QString selected = selectedNicIp();
    const auto nics = GlobalData::instance()->interfaces();
    for (const NetInterfaceInfo &nic : nics) {
        for (const NetAddressEntry &entry : nic.addresses) {
            if (!GlobalData::addressEntryUsable(entry))
                continue;
            const QString ip = entry.ip.toString();
            std::printf("humanReadableName:%s \n", nic.humanName.toLocal8Bit().constData());
            std::printf("hardwareAddress:%s", nic.hardwareAddress.toLocal8Bit().constData());
            std::printf("name:%s\n", nic.name.toLocal8Bit().constData());
            std::printf("ipv4 :%s\n", ip.toLocal8Bit().constData());
            // The match is on text, after the printing, so the chosen entry is printed too and the
            // entries behind it are not.
            if (ip == selected) {
                chosen.found = true;
                chosen.humanName = nic.humanName;
                chosen.ip = ip;
                // The lookup by name can yield an invalid interface although found is already
                // true, so users of nic must check both.
                chosen.nic = QNetworkInterface::interfaceFromName(nic.name);
                std::fflush(stdout);
                return chosen;
            }
        }
    }
    std::fflush(stdout);
    return chosen;
}

void setMulticastInterface(QUdpSocket *socket, const ChosenNic &chosen)
{
    // Qt accepts a multicast interface only on a bound socket, so bind before calling this;
    // otherwise the socket keeps its default route.
    if (chosen.found && chosen.nic.isValid() && socket->state() == QAbstractSocket::BoundState)
        socket->setMulticastInterface(chosen.nic);
}

QString ipv4Text(const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(v4).toString() : QString();
}

qint64 writeTo(QUdpSocket *socket, const QByteArray &datagram, const QString &ip, quint16 port)
{
    QHostAddress address;
    if (!address.setAddress(ip))
        return -1;
    return socket->writeDatagram(datagram, address, port);
}

} // namespace Discovery

bool NodeDiscoveryThread::emitQueryAnswer(NodeProtocol::NodeReply &reply, const QString &vencIp)
{
    using NodeProtocol::NodeReply;
    switch (reply.kind) {
    case NodeReply::UserDef:
        emit siganleGetUserDefInfo(reply.ip, reply.mac, reply.userDef);
        return true;
    case NodeReply::ViAttr:
        emit signalGetViAttr(reply.attr);
        return true;
    case NodeReply::VoAttr:
        emit signalGetVoAttr(reply.attr);
        return true;
    case NodeReply::VencAttr:
        // Overwrites the ip inside the caller's reply before the emit, which is why reply is not
        // const.
        setTextField(reply.venc.ip, vencIp.toUtf8());
        emit signalGetVencAttr(reply.venc);
        return true;
    case NodeReply::InputState:
        emit signalViStateResp(reply.ip, reply.mac, reply.chn, reply.state);
        return true;
    default:
        return false;
    }
}
