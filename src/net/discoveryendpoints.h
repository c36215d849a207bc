#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Where the discovery search and the node queries send and listen. The system uses
// standard(); tests point everything at 127.0.0.x so nothing leaves loopback.
struct DiscoveryEndpoints
{
    // Multicast route: requests to the group, answers on the socket joined to it.
    QString groupAddress;
    quint16 groupPort = 8803;
    quint16 multicastListenPort = 8803;

    // Broadcast route: the search goes to searchTarget; the queries go to every
    // address of broadcastList and then to queryExtraTarget. Answers come back to the
    // socket listening on broadcastListenPort.
    QString searchTarget = QStringLiteral("255.255.255.255");
    QString queryExtraTarget = QStringLiteral("255.255.255.255");
    quint16 broadcastPort = 8805;
    quint16 broadcastListenPort = 8805;

    // Requests to one node's own address.
    quint16 unicastPort = 7000;

    // The address both listening sockets bind to.
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);

    // The addresses the broadcast search is sent from, one socket each, and the local
    // networks' broadcast addresses for the queries.
    std::function<QStringList()> localIps;
    std::function<QStringList()> broadcastList;

    // The system's own: the group by the current mcast_version ("224.0.1.0" when it is
    // not 0, else "239.1.0.0"), the lists from GlobalData's network cards.
    static DiscoveryEndpoints standard();
};
