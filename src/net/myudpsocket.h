#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A blocking UDP socket over one system datagram socket, shared by a send worker and a
// receive worker (one only sends, the other only waits and reads), so nodes answer to
// the port the requests came from. Bound once at construction to a free port of the
// selected card (vlan_mode 1 with an IP set) or of any address.
class MyUdpSocket
{
public:
    static constexpr int kMaxDatagram = 1024;

    MyUdpSocket();
    ~MyUdpSocket();
    MyUdpSocket(const MyUdpSocket &) = delete;
    MyUdpSocket &operator=(const MyUdpSocket &) = delete;

    // One datagram to ip:port; the system's result is not examined.
    void sendTo(const char *data, int length, const QString &ip, quint16 port);
    // True when a datagram can be read within timeoutMs; a timeout or an error gives false.
    bool waitReadable(int timeoutMs);
    // Reads one datagram of at most 1024 bytes: appends it to out, sets the sender and
    // returns the count. An error or a longer datagram (dropped) gives 0, outs untouched.
    int recvFrom(QByteArray &out, QString &peerIp, quint16 &peerPort);

    // Asks for a receive buffer of bytes; the system grants at most its own limit.
    void setReceiveBuffer(int bytes);
    // The receive buffer the system granted (in its own accounting), 0 when unbound.
    int receiveBuffer() const;
    // True while a datagram waits unread; never blocks.
    bool hasPending() const;

    int handle() const { return m_socket; }

private:
    int m_socket = -1;
};
