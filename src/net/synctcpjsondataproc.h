#pragma once

#include "net/syncworkers.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QThread;
class QTimer;
class SyncFileWork;

// One configured management node: the lasting connection to its port 6102 with a receive
// and a send worker, the file worker for database transfers, each on a thread of its own,
// and the keep-alive timer. Lives on the GUI thread.
class SyncTcpJsonDataProc : public QObject
{
    Q_OBJECT
public:
    explicit SyncTcpJsonDataProc(const SyncLinkTiming &timing = SyncLinkTiming());
    // Stops and waits for the three workers (the receive loop finishes its current
    // connect attempt first), then closes the connection. The connection is shut down
    // before the waits, so a write blocked on a node that stopped reading ends at once.
    // Queued frames are dropped.
    ~SyncTcpJsonDataProc() override;

    // Gives the address to the peer, its receive worker (port 6102) and file worker (6100),
    // with the main database file and this node's temporary file for fetches.
    void setAddress(const QString &ip);
    QString address() const { return m_ip; }
    QString tempFilePath() const { return m_tempPath; }

    // The main database file: g_dbFilePath once filled, else GlobalData's path.
    static QString mainDbPath();
    // <user folder>/db_temp_<ip>.db
    static QString tempFilePath(const QString &ip);

    // What the receive loop asks before it reads the next frame (SyncTCPRecvWork::RoomGate);
    // set before the connection is started.
    void setReceiveGate(SyncTCPRecvWork::RoomGate gate);

    // 1 once the connection workers have been started.
    int startedFlag() const { return m_started; }
    void setStartedFlag(int started) { m_started = started; }

    // Queues one frame while the send thread runs; a full queue drops it with
    // SyncTCPSendWork::signalBufferFull().
    bool queueFrame(const QByteArray &frame);
    int queuedFrameCount() const;
    SyncTCPSendWork *sendWork() const { return m_sendWork; }

signals:
    void finish();
    void startRecv();
    void startSend();
    void startFile(int mode);
    void sendDBFileFinish(bool ok);
    void recvDBFileFinish(int result);
    // Emitted on the receive thread with the whole frame, header included.
    void signalProcessData(QString ip, QByteArray ba, int len);

public slots:
    void onSendDBFileState(int result);
    // Result 0: puts the copy the file worker checked in place of the main database file
    // (3 when that fails) and marks every plan stopped; then emits recvDBFileFinish.
    void onRecvDBFileState(int result);
    void onTimerOut();

private:
    void deliverFrame(const QByteArray &frame);

    QString m_ip;
    QString m_tempPath;
    int m_started = 0;
    SyncLink *m_link = nullptr;
    SyncTCPRecvWork *m_recvWork = nullptr;
    SyncTCPSendWork *m_sendWork = nullptr;
    SyncFileWork *m_fileWork = nullptr;
    QThread *m_recvThread = nullptr;
    QThread *m_sendThread = nullptr;
    QThread *m_fileThread = nullptr;
    QTimer *m_keepAliveTimer = nullptr;
};
