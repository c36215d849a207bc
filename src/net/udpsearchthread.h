#pragma once

#include "net/discoveryendpoints.h"
#include "net/discoverysupport.h"
#include "net/noderecords.h"

#include <QByteArray>
#include <QString>

class QUdpSocket;

// Sends the search and the queries to one node's own address and hands the answers on
// at once, on the GUI thread. Its thread is never started: the SearchNode form of
// signalGetNode and searchFinish are declared for receivers that connect to both kinds
// of search, but never emitted here.
class UdpSearchThread : public NodeDiscoveryThread
{
    Q_OBJECT
public:
    explicit UdpSearchThread(const DiscoveryEndpoints &endpoints = DiscoveryEndpoints::standard(),
                             QObject *parent = nullptr);
    ~UdpSearchThread() override;

    // The search request to ip.
    void search(const QString &ip);
    // The queries to ip; they name the node by the wildcard IP and MAC, so mac is unused.
    void getUserDefInfo(const QString &mac, const QString &ip);
    void getViAttr(const QString &mac, const QString &ip);
    void getVoAttr(const QString &mac, const QString &ip);

public slots:
    void dataReceived();

private:
    void openSocket();
    void send(const QByteArray &request, const QString &ip);
    void handleDatagram(const QByteArray &datagram, const QHostAddress &sender);

    const DiscoveryEndpoints m_endpoints;
    QUdpSocket *m_socket = nullptr;
};
