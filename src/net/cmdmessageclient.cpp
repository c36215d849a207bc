#include "net/cmdmessageclient.h"

#include "core/globaldata.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtDebug>

#include <cstring>

namespace {

QMutex g_instanceMutex;
CmdMessageClient *g_instance = nullptr;
bool g_exitRoutineAdded = false;

// A port the page file names; anything else would wrap to a port it does not name.
bool validPort(int port)
{
    return port > 0 && port <= 65535;
}

} // namespace

CmdMessageClient::CmdMessageClient() = default;

CmdMessageClient *CmdMessageClient::instance()
{
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance) {
        g_instance = new CmdMessageClient;
        g_instance->m_running.store(true);
        g_instance->start(QThread::InheritPriority);
        if (!g_exitRoutineAdded) {
            // No sender thread may outlive the application object.
            qAddPostRoutine(&CmdMessageClient::shutdown);
            g_exitRoutineAdded = true;
        }
    }
    return g_instance;
}

void CmdMessageClient::shutdown()
{
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance)
        return;
    {
        QMutexLocker queueLock(&g_instance->m_queueMutex);
        g_instance->m_stopping.store(true);
        g_instance->m_queueWake.wakeAll();
    }
    g_instance->wait();
    delete g_instance;
    g_instance = nullptr;
}

void CmdMessageClient::addCmdList(QVector<CmdMessage> list)
{
    QMutexLocker lock(&m_queueMutex);
    m_queue.enqueue(std::move(list));
    m_queueWake.wakeAll();
}

void CmdMessageClient::run()
{
    for (;;) {
        QVector<CmdMessage> list;
        {
            QMutexLocker lock(&m_queueMutex);
            while (m_queue.isEmpty() && !stopping())
                m_queueWake.wait(&m_queueMutex);
            if (stopping())
                break;
            list = m_queue.dequeue();
        }
        for (const CmdMessage &cmd : qAsConst(list)) {
            if (stopping())
                break;
            sendCommand(cmd);
        }
    }
    m_running.store(false);
}

void CmdMessageClient::sendCommand(const CmdMessage &cmd)
{
    if (cmd.protocol != 0 && cmd.protocol != 1)
        return;
    const QString ip = QString::fromUtf8(cmd.ip, static_cast<int>(strnlen(cmd.ip, sizeof cmd.ip)));
    // Never more than the data holds.
    const QByteArray payload = cmd.data.left(qBound(0, cmd.length, cmd.data.size()));
    if (cmd.protocol == 1)
        sendTcp(cmd, ip, payload);
    else
        sendUdp(cmd, ip, payload);
}

void CmdMessageClient::sendTcp(const CmdMessage &cmd, const QString &ip, const QByteArray &payload)
{
    QTcpSocket socket;
    GlobalData::instance()->bindToSelectedNic(&socket);
    bool connected = false;
    if (validPort(cmd.port)) {
        // A host name is looked up inside the connect wait.
        socket.connectToHost(ip, static_cast<quint16>(cmd.port));
        connected = socket.waitForConnected(kConnectWaitMs);
    }
    if (connected) {
        qDebug().noquote() << "connect:" << ip << "OK";
        const int error = writeAll(socket, ip, payload);
        qDebug().noquote() << "write:" << ip << " data errno:" << error;
        pause(cmd.delay);
    } else {
        qDebug().noquote() << "connect:" << ip << ":" << cmd.port << " timeout, error:"
                           << static_cast<int>(socket.error());
    }
    socket.abort();
}

int CmdMessageClient::writeAll(QTcpSocket &socket, const QString &ip, const QByteArray &payload)
{
    // Counted as the bytes leave: a socket that fails drops what it still held.
    qint64 written = 0;
    const QMetaObject::Connection counting =
        connect(&socket, &QIODevice::bytesWritten, &socket, [&written](qint64 bytes) { written += bytes; });
    socket.write(payload);
    // A slow reader may take the whole wait; it is waited for in slices, so that the
    // end of the program still ends it at once. A slice that passes is no error.
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    QDeadlineTimer deadline(kWriteWaitMs);
    while (written < payload.size() && !stopping() && !deadline.hasExpired()
           && socket.state() == QAbstractSocket::ConnectedState) {
        if (!socket.waitForBytesWritten(int(qBound<qint64>(1, deadline.remainingTime(), kWriteSliceMs)))
            && socket.error() != QAbstractSocket::SocketTimeoutError) {
            error = socket.error();
            break;
        }
    }
    disconnect(counting);
    if (written < payload.size()) {
        qDebug().noquote() << "write:" << ip << "incomplete," << payload.size() - written << "of" << payload.size()
                           << "bytes not sent";
        if (error == QAbstractSocket::UnknownSocketError)
            error = socket.error();
    }
    return static_cast<int>(error);
}

void CmdMessageClient::sendUdp(const CmdMessage &cmd, const QString &ip, const QByteArray &payload)
{
    QUdpSocket socket;
    GlobalData::instance()->bindToSelectedNic(&socket);
    qDebug().noquote() << ip << ":" << cmd.port << "write_command:" << payload.toHex();
    // Only a dotted IPv4 address is sent to; the datagram leaves within the call.
    QHostAddress address;
    if (address.setAddress(ip) && address.protocol() == QAbstractSocket::IPv4Protocol && validPort(cmd.port))
        socket.writeDatagram(payload, address, static_cast<quint16>(cmd.port));
    pause(cmd.delay);
    socket.abort();
}

void CmdMessageClient::pause(int delayMs)
{
    // A precise deadline: a coarse one may end the pause a few milliseconds early.
    QDeadlineTimer deadline(delayMs < 1 ? kShortestPauseMs : delayMs, Qt::PreciseTimer);
    QMutexLocker lock(&m_queueMutex);
    while (!stopping() && !deadline.hasExpired())
        m_queueWake.wait(&m_queueMutex, deadline);
}
