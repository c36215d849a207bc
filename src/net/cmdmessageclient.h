#pragma once

#include "net/cmdmessage.h"

#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

class QTcpSocket;

// Sends the user commands of the panel buttons: whole lists are queued and sent one after
// another on the sender's thread, each command over a fresh TCP connection or UDP socket
// bound to the selected network card, followed by its pause. Nothing is read back; the
// outcome shows only in the debug log.
class CmdMessageClient : public QThread
{
    Q_OBJECT
public:
    static constexpr int kConnectWaitMs = 200;
    static constexpr int kWriteWaitMs = 30000;
    // The write wait is cut into slices this long, so a shutdown ends it early.
    static constexpr int kWriteSliceMs = 100;
    static constexpr int kShortestPauseMs = 20;

    // The one sender, created and started on the first call.
    static CmdMessageClient *instance();
    // Ends the sender's loop (a pause, an idle wait or the wait for a slow reader ends at
    // once), waits for its thread and releases it; lists still queued are dropped. The
    // next instance() starts a fresh sender. Runs at exit, and in tests.
    static void shutdown();

    // Queues a copy of the list and returns at once.
    void addCmdList(QVector<CmdMessage> list);

protected:
    void run() override;

private:
    CmdMessageClient();

    void sendCommand(const CmdMessage &cmd);
    void sendTcp(const CmdMessage &cmd, const QString &ip, const QByteArray &payload);
    void sendUdp(const CmdMessage &cmd, const QString &ip, const QByteArray &payload);
    // Writes the payload and waits until all of it has left or kWriteWaitMs passed; a
    // shortfall is one log line with the bytes missing. The socket's error number.
    int writeAll(QTcpSocket &socket, const QString &ip, const QByteArray &payload);
    // Sleeps for the command's delay (kShortestPauseMs below 1); a shutdown ends it early.
    void pause(int delayMs);
    bool stopping() const { return m_stopping.load(); }

    QQueue<QVector<CmdMessage>> m_queue;
    QMutex m_queueMutex;
    QWaitCondition m_queueWake;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
};
