#pragma once

#include "net/nodetcpworker.h"

#include <QByteArray>
#include <QVector>

// One queued maintenance request: the worker's own copy of the bytes.
struct DevMantainRequest
{
    QByteArray data; // the copy, made when queued and released once handled or cleared
    int size = 0;    // bytes, greater than 0
    int flag = 0;    // non-zero: a node that closes without answering counts as finish(true)
};

// Sends prepared requests to one node over TCP and hands back the node's first reply.
// Each request gets its own connection: connect, send, wait up to 1000 ms for an answer,
// read once (at most kReplySize bytes), close. The bytes mean nothing to the worker.
//
// Per request at most one of: recvData (an answer came), finish(true) (no answer within
// 1000 ms, or the node closed without one and the flag is set), nothing (send failure,
// or a close with the flag clear). With finish-when-empty 1 a final finish(false)
// follows once the queue is empty, or comes instead when a connect fails; the requests
// behind a failed connect stay queued for the next StartThread.
//
// Owners: setFinishWhenEmpty(1); per batch StartThread(node, port) when !isStarted(),
// then addData for each request (requests are refused while the worker is not
// running); StopThread before deleting.
class DevMantainThread : public NodeTcpWorker
{
    Q_OBJECT
public:
    static constexpr int kReplySize = 102400;
    static constexpr int kAnswerWaitMs = 1000;

    DevMantainThread();
    // Owners call StopThread first; a worker still running is stopped here, and the
    // copies still queued are released.
    ~DevMantainThread() override;

    // Queues a copy of size bytes when size > 0 and the worker is running; else ignored.
    void addData(const char *data, int size, int flag);
    void StopThread() override;
    using NodeTcpWorker::clearQueue;

protected:
    bool takeJobLocked() override;
    void clearJobsLocked() override;
    Step handleJob(const QString &ip, int port) override;
    void loopStarting() override;
    void loopEnded() override;

private:
    // Waits up to kAnswerWaitMs for the node's answer, in short steps so a stop is seen.
    bool waitAnswer();

    QVector<DevMantainRequest> m_queue;
    DevMantainRequest m_current; // the request handleJob works on
    QByteArray m_reply;          // kReplySize bytes while the loop runs
};
