/*
 * Drives a TCP socket with blocking waits: connectTo puts the address to LoopbackGuard before
 * connecting, and send returns true once the socket's own buffer is empty.
 */
#include "piececlient.h"

#include "loopbackguard.h"
#include "stallwait.h"

#include <QtTest>

bool PieceClient::connectTo(quint16 port, const QHostAddress &address)
{
    LoopbackGuard::require(address);
    m_socket.connectToHost(address, port);
    return m_socket.waitForConnected(kTimeoutMs);
}

bool PieceClient::send(const QByteArray &piece)
{
    if (m_socket.write(piece) != piece.size())
        return false;
    // One wait may cover just part of the piece, so it repeats; the timeout bounds each wait and
    // not the whole send.
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(kTimeoutMs))
            return false;
    }
    return true;
}

bool PieceClient::waitClosedByPeer(int timeoutMs)
{
    return waitBeyondStalls([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

void PieceClient::close()
{
    m_socket.abort();
}
