#pragma once

#include "net/mytcpsocket.h"
#include "net/syncframereader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

// Frames on the lasting management-node connection: the 20-byte header with command
// 0x6300 (0x6301 for the node's replies) and a compact JSON body.
namespace SyncFrame {
constexpr quint32 kCmdMessage = 0x6300;
constexpr quint32 kCmdReply = 0x6301;
constexpr quint32 kMaxBodyLength = 0xA00000;
constexpr int kJsonPort = 6102;
constexpr int kFilePort = 6100;

// The header plus obj as compact JSON (keys in ascending order), command 0x6300.
QByteArray build(const QJsonObject &obj);
} // namespace SyncFrame

// Cadences of one management-node link. Only tests change them.
struct SyncLinkTiming
{
    int connectTimeoutMs = 500;
    // After a refused connect, and after a connection that ended before it delivered a
    // frame.
    int reconnectPauseMs = 2000;
    int dataWaitMs = 2000;
    int bodyWaitMs = 200;
    int keepAliveMs = 2000;
    int sendIdleSleepMs = 50;
    int sendDisconnectedSleepMs = 200;
    // Database transfers on port 6100 (connectTimeoutMs and bodyWaitMs as above): the wait
    // until writable before a request, for the node's answer, the file header and each
    // piece of the file; and until writable before each piece of a push.
    int fileWaitMs = 1000;
    int fileSendWaitMs = 500;
};

// The connection shared by a peer's receive worker (which creates, connects, reads and
// closes it) and its send worker (which writes on it). The lock is held around each write
// and around each close or re-create, so no frame goes to a socket being closed.
// handleLock is taken inside lock around each close or re-create as well, and alone by
// shutdown: a write blocked on a node that stopped reading holds lock, so the peer's
// removal could never take it, yet the handle it shuts down is never one being replaced.
struct SyncLink
{
    MyTcpSocket socket;
    QMutex lock;
    QMutex handleLock;

    // Makes a blocked send or receive on the connection return at once.
    void shutdown();
};

// The run flag of a worker loop. A stop also holds when it comes before the loop begins,
// so a start request still queued behind a removal cannot start an endless loop.
class SyncRunFlag
{
public:
    void begin();
    void stop();
    void end() { m_run.store(false); }
    bool isSet() const { return m_run.load(); }
    // Sleeps ms in short slices and returns early once the flag is cleared.
    void sleep(int ms) const;

private:
    std::atomic<bool> m_run{false};
    std::atomic<bool> m_stopRequested{false};
};

// Keeps the link to one management node up and reads its frames.
class SyncTCPRecvWork : public QObject
{
    Q_OBJECT
public:
    using FrameSink = std::function<void(const QByteArray &frame)>;
    // Asked before each frame is read: waits up to waitMs for room among the frames that
    // wait for the GUI thread and says whether there is some. While there is none the
    // loop reads nothing, so TCP flow control slows the node down instead of the queue
    // growing.
    using RoomGate = std::function<bool(int waitMs)>;

    SyncTCPRecvWork(SyncLink *link, const SyncLinkTiming &timing, FrameSink sink);

    void setPeer(const QString &ip, int port);
    // Set before the loop starts.
    void setRoomGate(RoomGate gate) { m_gate = std::move(gate); }
    // Clears the run flag; the loop leaves at its next wait. Safe from any thread, also
    // before the loop has begun.
    void stop();

signals:
    void signalWorkState(int state);
    void finish();

public slots:
    void doWork();

private:
    bool connectLink();
    void closeLink();
    bool waitForData(int timeoutMs);
    // Reads one frame into the reader and hands it to the sink; a broken frame closes the
    // link.
    void readFrame();
    // One receive of at most size bytes once data is there, waiting bodyWaitMs at a time
    // while the run flag stays set: the count, or 0 when the node closed, the link broke
    // or the loop was stopped.
    int receiveSome(char *dest, int size);
    void dropLink(int state, const char *line);

    SyncLink *m_link;
    const SyncLinkTiming m_timing;
    FrameSink m_sink;
    RoomGate m_gate;
    QString m_ip;
    int m_port = SyncFrame::kJsonPort;
    SyncFrameReader m_reader;
    // What one receive takes, at most; the reader copies it into its frame buffer.
    QByteArray m_chunk;
    // Whether the current connection has handed on a frame; one that ends before it did
    // is followed by the reconnect pause.
    bool m_deliveredOnLink = false;
    SyncRunFlag m_run;
};

// Sends the queued frames of one management node while the link is up.
class SyncTCPSendWork : public QObject
{
    Q_OBJECT
public:
    static constexpr int kQueueBound = 200; // appended while the queue holds at most this many

    SyncTCPSendWork(SyncLink *link, const SyncLinkTiming &timing);

    // Appends frame, or drops it with signalBufferFull() when the queue is full.
    bool enqueue(const QByteArray &frame);
    int queueSize() const;
    void stop();

signals:
    void signalBufferFull();

public slots:
    void doWork();

private:
    SyncLink *m_link;
    const SyncLinkTiming m_timing;
    mutable QMutex m_queueLock;
    QList<QByteArray> m_queue;
    SyncRunFlag m_run;
};
