#pragma once

#include "net/discoveryendpoints.h"
#include "net/discoverysupport.h"
#include "net/noderecords.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QWaitCondition>

#include <atomic>

class QUdpSocket;

// How long the collecting loop waits for an answer at a time, and how many empty waits
// in a row end a search (about 4 s without an answer). Only tests change them.
struct SearchTiming
{
    int waitMs = 50;
    int emptyWaitsToEnd = 81;
};

// Finds the nodes of the installation by multicast and broadcast search and asks them
// about themselves by the same routes. The object, its sockets and its receive slots
// live on the GUI thread; only the loop that hands the search answers on one by one
// runs on the object's own thread.
class SearchThread : public NodeDiscoveryThread
{
    Q_OBJECT
public:
    explicit SearchThread(const DiscoveryEndpoints &endpoints = DiscoveryEndpoints::standard(),
                          const SearchTiming &timing = SearchTiming(), QObject *parent = nullptr);
    ~SearchThread() override;

    // Most nodes one search takes in: as many as the reply's 16-bit node id can name, so
    // every node of an installation is taken; only a flood from more senders is cut.
    static constexpr int kMaxNodesPerSearch = 65536;

    // Bit 0 searches by multicast, bit 1 by broadcast. False, doing nothing, while a
    // search runs. Within a search only the first reply of each sender address is passed
    // on, and no more than kMaxNodesPerSearch replies; the others are dropped, with one
    // log line for each kind per search.
    bool startSearch(int flags);
    // Ends a running search (searchFinish follows) and closes the multicast socket.
    void stopSearch();

    // The queries: by the multicast group when broadcast is 0, else by broadcast.
    // Callers pass the from_broadcast of the node's SearchNode.
    void getUserDefInfo(const QString &mac, const QString &ip, int broadcast);
    void getViAttr(const QString &mac, const QString &ip, int broadcast);
    void getVoAttr(const QString &mac, const QString &ip, int broadcast);

    // The group is fixed when the object is built.
    const DiscoveryEndpoints &endpoints() const { return m_endpoints; }

public slots:
    void dataReceived();  // the multicast socket
    void dataReceived2(); // the broadcast socket

protected:
    void run() override;

private:
    void openMulticastSocket();
    // The card the selector chose, made the socket's multicast interface; invalid when none.
    QNetworkInterface selectMulticastInterface();
    void closeMulticastSocket();
    void openBroadcastSocket();
    void sendQuery(const QByteArray &request, int broadcast);
    void handleDatagram(const QByteArray &datagram, const QHostAddress &sender, bool fromBroadcast);
    // Whether a socket holds answers not read yet (called by the collecting loop).
    bool answersUnread() const;
    // Whether a search reply from sender is taken; counts it when it is.
    bool takeReplyFrom(const QHostAddress &sender);
    void queueNode(const SearchNode &node);

    const DiscoveryEndpoints m_endpoints;
    const SearchTiming m_timing;
    const QString m_groupAddress;

    // Shared by the GUI thread and the collecting loop.
    std::atomic<int> m_searching{0};
    std::atomic<bool> m_finished{true};
    // The sockets' descriptors (-1 while closed) and the datagrams read from them, so the
    // collecting loop can tell answers the GUI thread has not read from no answers at all.
    std::atomic<int> m_multicastFd{-1};
    std::atomic<int> m_broadcastFd{-1};
    std::atomic<unsigned> m_datagramsRead{0};

    QUdpSocket *m_multicastSocket = nullptr;
    QUdpSocket *m_broadcastSocket = nullptr;

    // The current search's replies, on the GUI thread only.
    QSet<QString> m_replySenders;
    bool m_repeatLogged = false;
    bool m_capLogged = false;

    QList<SearchNode> m_nodeQueue;
    QWaitCondition m_nodeCond;
    QMutex m_nodeMutex;
};
