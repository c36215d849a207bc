#pragma once

#include "net/mytcpsocket.h"

#include <QByteArray>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// The loop shared by the workers that talk to one node over TCP, one connection per
// queued job: a job queue under a mutex, start and stop, and a finish-when-empty setting
// under which the worker emits finish(false) and ends once its queue is empty. Results
// go out as signals, delivered queued to owners on other threads.
//
// A subclass holds the queue itself (its job type) and handles one job at a time; every
// queue access happens under m_queueLock. Its destructor calls StopThread before the
// subclass's members go, since the loop calls back into them.
class NodeTcpWorker : public QThread
{
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 500;
    static constexpr int kWritableTimeoutMs = 500;
    static constexpr int kIdleWaitMs = 10;

    ~NodeTcpWorker() override;

    void setFinishWhenEmpty(int value);
    // Stores the node, sets running and starts the thread with the caller's priority.
    void StartThread(const QString &ip, int port);
    // Clears running, drops the queue and waits for the loop to end. Returns at once for
    // a worker that never started.
    virtual void StopThread();

    bool isStarted() const { return m_started.load(); }

signals:
    void finish(bool success);
    void recvData(QByteArray ba);

protected:
    enum class Step { NextJob, LeaveLoop };

    // exitLine is logged when the loop ends.
    explicit NodeTcpWorker(const char *exitLine);

    void setHost(const QString &ip, int port);
    void StartThread();
    // Clears running; under the queue lock drops every queued job.
    void clearQueue();

    // Under m_queueLock: moves the first queued job into the subclass's current slot.
    // False when the queue is empty.
    virtual bool takeJobLocked() = 0;
    // Under m_queueLock: drops every queued job.
    virtual void clearJobsLocked() = 0;
    // Handles the job takeJobLocked moved out, on the worker's thread.
    virtual Step handleJob(const QString &ip, int port) = 0;
    // Called on the worker's thread when the loop begins and after it ended.
    virtual void loopStarting() {}
    virtual void loopEnded() {}

    // For a worker whose owner must start it before queueing (its queue refuses jobs
    // while it is not running): a finish-when-empty run takes its first look at the
    // queue only once the owner's thread has come back to its event loop after
    // StartThread, i.e. once the owner has queued its batch, however long that takes; a
    // stop ends the wait. The wait is unbounded only when StartThread runs on the
    // worker's own thread and that is the application's, the one thread sure to turn its
    // loop; any other caller (a QThread with its own run() has a dispatcher but may never
    // turn it) gets kOwnerQueueWaitMs, cut short by its loop's turn when it turns one.
    // Without it, a run could find the queue still empty, end, and leave the owner's
    // requests refused.
    void setOwnerQueuesAfterStart(bool on) { m_ownerQueuesAfterStart = on; }
    static constexpr int kOwnerQueueWaitMs = 1000;
    // How often a run waiting for its owner's turn looks whether that thread has ended.
    static constexpr int kOwnerLoopCheckMs = 100;

    // createSocket and connectWithTimeout; on failure the socket is closed.
    bool connectNode(const QString &ip, int port);
    // After a failed connect: with finish-when-empty 1 emits finish(false) and leaves the
    // loop, jobs still queued stay for the next start; otherwise the job is dropped.
    Step connectFailed();
    void closeLink();
    bool isRunningFlag() const { return m_running.load(); }
    bool isConnected() const { return m_connected.load(); }

    MyTcpSocket *m_socket;
    std::atomic<int> m_finishWhenEmpty{0};
    mutable QMutex m_queueLock;
    QWaitCondition m_queueChanged;

private:
    void run() override;
    void waitOwnerQueued();

    const char *m_exitLine;
    QString m_ip;
    int m_port = 0;
    bool m_ownerQueuesAfterStart = false;
    // Under m_queueLock: whether the run may wait for the owner's turn without limit
    // (StartThread ran on the application's thread, which is this object's), and that
    // thread, which a run watches for its end.
    bool m_ownerLoopSure = false;
    QPointer<QThread> m_ownerThread;
    // Under m_queueLock: counts the starts; the owner's event loop copies it into
    // m_ownerQueuedStart once the owner has queued after that start.
    quint64 m_startCount = 0;
    quint64 m_ownerQueuedStart = 0;
    // Set under m_queueLock once the loop has decided to end: a StartThread from then on
    // waits for the thread to finish and starts it anew, instead of setting running on a
    // loop that is about to clear it.
    bool m_leaving = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_connected{false};
};
