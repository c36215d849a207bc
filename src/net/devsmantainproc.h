#pragma once

#include "net/myudpsocket.h"
#include "net/noderecords.h"

#include <QByteArray>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

// Intervals of the node pollers. Tests shorten them; the program keeps the defaults.
struct DevsMantainTiming
{
    int firstCycleMs = 10;        // from a start of a poll to its first cycle
    int stateIntervalMs = 15000;  // from the end of an on-line cycle to the next
    int encoderIntervalMs = 3000; // from the end of an encoder cycle to the next
    int recvWaitMs = 50;          // one wait of the receive worker
    int recvIdleRounds = 40;      // empty waits that end a cycle
    int slotWaitMs = 20;          // the send worker's wait for a queued message
    // The receive buffer the socket asks for. The system grants at most its own limit
    // (net.core.rmem_max), often no more than its default: the sends are paced to what
    // it granted, so asking is no mend by itself.
    int recvBufferBytes = 0x800000;
    // A request unanswered this long stops holding back the sends, once the receive
    // worker has read every answer that came (a node off line answers never).
    int answerAgeMs = 100;
};

// What the two workers of a poller tell each other about a cycle in flight.
struct PollFlow
{
    std::atomic<quint64> answersRead{0}; // datagrams the receive worker took off the socket
    std::atomic<bool> readerWaiting{false}; // the receive worker waits in the socket's wait
    std::atomic<int> sendsPending{0};    // cycles queued whose sends have not ended
};

// How many requests of a cycle may go out now: at most capacity answers may be on their
// way or waiting unread, so a cycle's answers never overflow the receive buffer. An
// answer read frees a place; a request unanswered for ageMs frees its place only while
// the receive worker waits with nothing left to read, so a reader held up holds the
// sends back however late it is.
class AnswerWindow
{
public:
    // The receive buffer the system granted, in its own accounting: each small datagram
    // costs what its card's buffer costs, up to half a page on common cards.
    static int capacityFor(int receiveBuffer);

    AnswerWindow(int capacity, int ageMs, quint64 answersRead);
    int room(quint64 answersRead, qint64 nowMs, bool readerIdle);
    void sent(qint64 nowMs) { m_outstanding.push_back(nowMs); }

private:
    int m_capacity;
    int m_ageMs;
    quint64 m_seen;
    std::deque<qint64> m_outstanding; // send times of requests not yet answered, oldest first
};

// One queued request of a poller.
struct TMsgBuf
{
    static constexpr int kCapacity = 1024;
    quint32 length = 0; // bytes used in data
    quint32 flag = 0;   // 0 binary message for port 7000, 1 JSON text for port 6004
    char data[kCapacity] = {};
};

// A fixed ring of five messages between a poller and its send worker. A writer never
// waits for a free slot: with all five unsent, the oldest is replaced.
template <typename T>
class _TMSGQueue
{
public:
    static constexpr int kSlots = 5;

    _TMSGQueue()
    {
        for (int i = 0; i < kSlots; ++i)
            m_slots[i].next = &m_slots[(i + 1) % kSlots];
        m_write = m_read = &m_slots[0];
    }
    _TMSGQueue(const _TMSGQueue &) = delete;
    _TMSGQueue &operator=(const _TMSGQueue &) = delete;

    void push(const T &msg)
    {
        QMutexLocker ring(&m_mutex);
        Slot *slot = m_write;
        QMutexLocker lock(&slot->mutex);
        slot->msg = msg;
        slot->free = false;
        slot->cond.wakeAll();
        m_write = slot->next;
    }

    // The message at the read position, waiting up to waitMs for one. Only the one
    // reader moves the read position.
    bool take(T &out, int waitMs)
    {
        Slot *slot = m_read;
        QMutexLocker lock(&slot->mutex);
        if (slot->free) {
            if (!slot->cond.wait(&slot->mutex, static_cast<unsigned long>(qMax(waitMs, 0))) || slot->free)
                return false;
        }
        out = slot->msg;
        slot->free = true;
        m_read = slot->next;
        return true;
    }

private:
    struct Slot
    {
        T msg;
        QMutex mutex;
        QWaitCondition cond;
        bool free = true;
        Slot *next = nullptr;
    };
    Slot m_slots[kSlots];
    Slot *m_write = nullptr;
    Slot *m_read = nullptr;
    QMutex m_mutex;
};

Q_DECLARE_METATYPE(_TMSGQueue<TMsgBuf> *)

// Sends the message it takes from the ring to every target of its poller, paced by the
// answers the receive worker reads (AnswerWindow).
class UDPSendWork : public QObject
{
    Q_OBJECT
public:
    UDPSendWork(MyUdpSocket *socket, std::vector<QString> *ipList, PollFlow *flow, const DevsMantainTiming &timing);

    QMutex &mutex() { return m_mutex; }
    void stop() { m_running = false; }

public slots:
    void doSendWrok(_TMSGQueue<TMsgBuf> *pMsgQueue);

private:
    QMutex m_mutex; // guards the target list and the ring's read side; never held while sending
    MyUdpSocket *m_socket;
    std::vector<QString> *m_ipList;
    PollFlow *m_flow;
    int m_slotWaitMs;
    int m_answerAgeMs;
    // Written by the owner on the GUI thread, read on the send thread.
    std::atomic<bool> m_running{false};
};

// Listens on the poller's socket until a stretch of silence ends the cycle.
class UDPRecvWork : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QByteArray &datagram, const QString &sender)>;
    UDPRecvWork(MyUdpSocket *socket, Handler handler, PollFlow *flow, int waitMs, int idleRounds);

    void stop() { m_running = false; }
    // Called on the receive thread before each datagram is read; tests hold the reader
    // up through it. Set while no cycle runs.
    void setBeforeRead(std::function<void()> hook) { m_beforeRead = std::move(hook); }

signals:
    void finish();

public slots:
    void recvMsg();

private:
    MyUdpSocket *m_socket;
    Handler m_handler;
    PollFlow *m_flow;
    std::function<void()> m_beforeRead;
    int m_waitMs;
    int m_idleRounds;
    // Written by the owner on the GUI thread, read on the receive thread.
    std::atomic<bool> m_running{true};
};

// The shared machinery of both pollers: a socket, the ring, and a send and a receive
// worker on threads of their own for the life of the poller.
class UdpPollProc : public QObject
{
    Q_OBJECT
public:
    ~UdpPollProc() override;

    void addIp(const QString &ip);
    void clearIpList();
    std::vector<QString> ipList();
    // The target list as it stands, and the same handed back whole: a caller that keeps a
    // loaded list puts it back without adding 100,000 addresses one by one.
    struct Targets
    {
        std::vector<QString> list;
        QSet<QString> set;
    };
    Targets targets();
    void setTargets(const Targets &targets);
    // The receive buffer the socket was granted.
    int receiveBuffer() const { return m_socket.receiveBuffer(); }
    // See UDPRecvWork::setBeforeRead.
    void setBeforeRead(std::function<void()> hook) { m_recvWork->setBeforeRead(std::move(hook)); }

signals:
    void signalOnlineReturn(QString ip);
    void finish();
    void startRecv();
    void startSend(_TMSGQueue<TMsgBuf> *pMsgQueue);

protected:
    explicit UdpPollProc(const DevsMantainTiming &timing, QObject *parent);
    // Runs on the receive thread and only emits signals.
    virtual void handleReply(const QByteArray &datagram, const QString &sender) = 0;
    // Queues one request and wakes both workers; a request over 1024 bytes is dropped.
    void runCycle(const QByteArray &message, quint32 flag);
    // Ends both threads; every subclass calls it first in its destructor, so no reply
    // reaches a half-destroyed handler.
    void shutdown();

private:
    std::vector<QString> m_ipList;
    // The same addresses, so adding one is not a search of the whole list: a database of
    // 100,000 nodes would make the start quadratic.
    QSet<QString> m_ipSet;
    MyUdpSocket m_socket;
    PollFlow m_flow;
    _TMSGQueue<TMsgBuf> m_queue;
    UDPRecvWork *m_recvWork = nullptr;
    UDPSendWork *m_sendWork = nullptr;
    QThread *m_recvThread = nullptr;
    QThread *m_sendThread = nullptr;
};

// The binary poller (port 7000): on-line checks and input states.
class DevsMantainProc : public UdpPollProc
{
    Q_OBJECT
public:
    static DevsMantainProc *instance();
    explicit DevsMantainProc(const DevsMantainTiming &timing = DevsMantainTiming(), QObject *parent = nullptr);
    ~DevsMantainProc() override;

    void queryOnline();
    void queryInputState();

signals:
    void signalReturn(QString ip, int inputstate);

protected:
    void handleReply(const QByteArray &datagram, const QString &sender) override;
};

// The JSON poller (port 6004): encoder attributes.
class DevsMantainJsonProc : public UdpPollProc
{
    Q_OBJECT
public:
    static DevsMantainJsonProc *instance();
    explicit DevsMantainJsonProc(const DevsMantainTiming &timing = DevsMantainTiming(),
                                 QObject *parent = nullptr);
    ~DevsMantainJsonProc() override;

    void queryEncoderAttr();

signals:
    void signalAllEncAttrReturn(AllVencAttrNode node);

protected:
    void handleReply(const QByteArray &datagram, const QString &sender) override;
};
