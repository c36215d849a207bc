#pragma once

#include "fakenode.h"
#include "net/nodecommand.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QStringList>
#include <QTcpSocket>
#include <QUdpSocket>

#include <functional>

// A fence proves only what was sent before it: it reaches the node after everything the
// program had put on the wire when the fence went out, nothing more. A sender on a worker
// thread or behind a queue (a request worker, a ring, a timer) may still hold a request
// then and send it after the fence. For such a sender, wait first until it is idle (its
// thread ended, its queue empty), or send the fence through the same queue.
namespace CommandFence {

// How long a fence may take to come back: a hang guard, generous for a loaded machine.
constexpr int kFenceWaitMs = 30000;

inline const QByteArray &fenceBytes()
{
    static const QByteArray fence = R"({"cmd":"fence"})";
    return fence;
}

// Sends the fence with send, then returns the texts list() holds from index *seen up to
// the fence; *seen moves past it. {"no fence"} when it does not come in time.
inline QStringList untilFence(const std::function<void()> &send, const std::function<QList<FakeDatagram>()> &list,
                              const std::function<void(int)> &waitFor, int *seen)
{
    send();
    const QDeadlineTimer limit(kFenceWaitMs);
    while (!limit.hasExpired()) {
        const QList<FakeDatagram> got = list();
        for (int k = *seen; k < got.size(); ++k) {
            if (got[k].bytes == fenceBytes()) {
                QStringList out;
                for (int i = *seen; i < k; ++i)
                    out << QString::fromUtf8(got[i].bytes);
                *seen = k + 1;
                return out;
            }
        }
        waitFor(got.size() + 1);
    }
    return {QStringLiteral("no fence")};
}

inline void sendFenceTo(const QString &ip, quint16 port)
{
    QUdpSocket socket;
    socket.writeDatagram(fenceBytes(), QHostAddress(ip), port);
}

} // namespace CommandFence

// Sends {"cmd":"fence"} to the node's command port and returns the texts it received
// from index *seen up to that fence, so that everything sent to it before has arrived;
// *seen moves past the fence. {"no fence"} when the fence does not come in time.
inline QStringList commandsUntilFence(FakeNode &node, int *seen)
{
    return CommandFence::untilFence([&] { sendJsonToNode(node.ip(), QJsonObject{{"cmd", "fence"}}); },
                                    [&] { return node.commands(); },
                                    [&](int count) { node.waitCommands(count, 10); }, seen);
}

// The same for a node whose command listener is on another port (listenCommands(port)).
inline QStringList commandsUntilFence(FakeNode &node, quint16 port, int *seen)
{
    return CommandFence::untilFence([&] { CommandFence::sendFenceTo(node.ip(), port); },
                                    [&] { return node.commands(); },
                                    [&](int count) { node.waitCommands(count, 10); }, seen);
}

// The same for the node's binary port (listenBinary): the requests it recorded before the
// fence, as bytes read as UTF-8 (for counting, not for reading).
inline QStringList binaryRequestsUntilFence(FakeNode &node, int *seen, quint16 port = 7000)
{
    return CommandFence::untilFence([&] { CommandFence::sendFenceTo(node.ip(), port); },
                                    [&] { return node.binaryRequests(); },
                                    [&](int count) { node.waitBinaryRequests(count, 10); }, seen);
}

// Opens a TCP connection of the test's own to the node's port, writes the fence and
// closes; returns the connections the node accepted on that port before it, so that a
// connection made before has been seen. One connection holding "no fence" when the
// fence connection does not come in time. Each call's fence stays in the node's list.
inline QList<FakeTcpConnection> tcpConnectionsUntilFence(FakeNode &node, quint16 port)
{
    const int before = node.tcpConnections(port).size();
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(node.ip()), port);
        if (socket.waitForConnected(CommandFence::kFenceWaitMs)) {
            socket.write(CommandFence::fenceBytes());
            socket.waitForBytesWritten(CommandFence::kFenceWaitMs);
            socket.disconnectFromHost();
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(CommandFence::kFenceWaitMs);
        }
    }
    const QDeadlineTimer limit(CommandFence::kFenceWaitMs);
    for (;;) {
        const QList<FakeTcpConnection> got = node.tcpConnections(port);
        for (int k = before; k < got.size(); ++k) {
            if (got[k].bytes == CommandFence::fenceBytes() && got[k].closed)
                return got.mid(0, k);
        }
        if (limit.hasExpired())
            break;
        node.waitTcpClosed(port, got.size() + 1, 10);
    }
    FakeTcpConnection none;
    none.bytes = "no fence";
    return {none};
}
