#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

// A TCP client on loopback that writes what a test gives it piece by piece, each piece
// handed to the system before send() returns, so the receiver on the test's own thread
// sees the pieces apart once the test lets its event loop run between them.
class PieceClient
{
public:
    // Connects to 127.0.0.1:port (any 127.0.0.0/8 address may be given); bounded wait.
    bool connectTo(quint16 port, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    bool send(const QByteArray &piece);
    // True once the peer has closed the connection (within timeoutMs, event loop running).
    bool waitClosedByPeer(int timeoutMs = 5000);
    void close();
    QTcpSocket &socket() { return m_socket; }

    static constexpr int kTimeoutMs = 5000;

private:
    QTcpSocket m_socket;
};
