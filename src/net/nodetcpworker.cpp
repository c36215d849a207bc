#include "net/nodetcpworker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QTimer>
#include <QtDebug>

namespace {

// A send that makes no progress for this long fails the job, so a node that stops
// reading cannot hold the worker (and an owner's StopThread) for ever.
constexpr qint64 kSendTimeoutUs = 3000000;

} // namespace

NodeTcpWorker::NodeTcpWorker(const char *exitLine) : m_socket(new MyTcpSocket), m_exitLine(exitLine) {}

NodeTcpWorker::~NodeTcpWorker()
{
    // The subclass has stopped the loop already; its queue is gone by now.
    delete m_socket;
}

void NodeTcpWorker::setHost(const QString &ip, int port)
{
    QMutexLocker lock(&m_queueLock);
    m_ip = ip;
    m_port = port;
}

void NodeTcpWorker::setFinishWhenEmpty(int value)
{
    m_finishWhenEmpty.store(value);
}

void NodeTcpWorker::StartThread()
{
    QMutexLocker lock(&m_queueLock);
    if (m_leaving) {
        // The loop is ending and would clear running behind our back: let it end first.
        lock.unlock();
        wait();
        lock.relock();
    }
    m_leaving = false;
    m_running.store(true);
    const quint64 startCount = ++m_startCount;
    // The application's thread comes back to its loop, however long its current handler
    // holds it (a GUI thread reading megabytes of files); the run waits for that. The
    // queued turn below runs on this object's thread, so it must be the caller's.
    QThread *caller = QThread::currentThread();
    const QCoreApplication *app = QCoreApplication::instance();
    m_ownerLoopSure = app && caller == app->thread() && caller == thread();
    m_ownerThread = caller;
    start(QThread::InheritPriority);
    // A turn of another thread's loop would say nothing of when the caller has queued.
    if (m_ownerQueuesAfterStart && caller == thread()) {
        // Runs on this object's thread, the owner's, after the owner's current handler.
        QTimer::singleShot(0, this, [this, startCount] {
            QMutexLocker ownerLock(&m_queueLock);
            m_ownerQueuedStart = startCount;
            m_queueChanged.wakeAll();
        });
    }
}

void NodeTcpWorker::StartThread(const QString &ip, int port)
{
    setHost(ip, port);
    StartThread();
}

void NodeTcpWorker::clearQueue()
{
    m_running.store(false);
    QMutexLocker lock(&m_queueLock);
    clearJobsLocked();
    m_queueChanged.wakeAll();
}

void NodeTcpWorker::StopThread()
{
    clearQueue();
    if (m_started.load() || !isFinished()) {
        quit();
        wait();
    }
}

void NodeTcpWorker::run()
{
    loopStarting();
    if (m_ownerQueuesAfterStart && m_finishWhenEmpty.load() == 1)
        waitOwnerQueued();
    for (;;) {
        QString ip;
        int port = 0;
        bool queueDone = false;
        {
            QMutexLocker lock(&m_queueLock);
            if (!m_running.load()) {
                m_leaving = true;
                break;
            }
            m_started.store(true);
            if (!takeJobLocked()) {
                if (m_finishWhenEmpty.load() != 1) {
                    // Wakes early when a job is added or the worker is stopped.
                    m_queueChanged.wait(&m_queueLock, kIdleWaitMs);
                    continue;
                }
                m_leaving = true;
                queueDone = true;
            } else {
                ip = m_ip;
                port = m_port;
            }
        }
        if (queueDone) {
            emit finish(false);
            break;
        }
        if (handleJob(ip, port) == Step::LeaveLoop)
            break;
    }
    closeLink();
    m_running.store(false);
    m_started.store(false);
    loopEnded();
    qDebug("%s", m_exitLine);
}

void NodeTcpWorker::waitOwnerQueued()
{
    QDeadlineTimer deadline(kOwnerQueueWaitMs);
    QMutexLocker lock(&m_queueLock);
    // A stop wakes the wait; an owner's thread that ends before its turn stops it too.
    while (m_running.load() && m_ownerQueuedStart != m_startCount) {
        if (m_ownerLoopSure) {
            if (!m_ownerThread || m_ownerThread->isFinished())
                break;
            m_queueChanged.wait(&m_queueLock, QDeadlineTimer(kOwnerLoopCheckMs));
        } else {
            if (deadline.hasExpired())
                break;
            m_queueChanged.wait(&m_queueLock, deadline);
        }
    }
}

bool NodeTcpWorker::connectNode(const QString &ip, int port)
{
    m_socket->createSocket(ip, port);
    if (!m_socket->connectWithTimeout(kConnectTimeoutMs)) {
        closeLink();
        return false;
    }
    m_socket->setSendTimeout(kSendTimeoutUs);
    m_connected.store(true);
    return true;
}

NodeTcpWorker::Step NodeTcpWorker::connectFailed()
{
    if (m_finishWhenEmpty.load() != 1)
        return Step::NextJob;
    {
        QMutexLocker lock(&m_queueLock);
        m_leaving = true;
    }
    emit finish(false);
    return Step::LeaveLoop;
}

void NodeTcpWorker::closeLink()
{
    m_connected.store(false);
    m_socket->close();
}
