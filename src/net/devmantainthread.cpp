#include "net/devmantainthread.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QtDebug>

namespace {

// Steps of the answer wait: the loop sees a stop within this time.
constexpr int kAnswerStepMs = 50;

} // namespace

DevMantainThread::DevMantainThread() : NodeTcpWorker("DevMantainThread::run() exit--------->")
{
    // Owners start the worker first and then queue the batch.
    setOwnerQueuesAfterStart(true);
}

DevMantainThread::~DevMantainThread()
{
    NodeTcpWorker::StopThread();
}

void DevMantainThread::addData(const char *data, int size, int flag)
{
    if (!data || size <= 0 || !isRunningFlag())
        return;
    DevMantainRequest request;
    request.data = QByteArray(data, size);
    request.size = size;
    request.flag = flag;
    QMutexLocker lock(&m_queueLock);
    m_queue.append(request);
    m_queueChanged.wakeAll();
}

void DevMantainThread::StopThread()
{
    // An ordinary end of each batch: debug level, not a warning.
    qDebug() << "DevMantainThread::StopThread0" << this;
    NodeTcpWorker::StopThread();
    qDebug() << "DevMantainThread::StopThread" << this;
}

bool DevMantainThread::takeJobLocked()
{
    if (m_queue.isEmpty())
        return false;
    m_current = m_queue.takeFirst();
    return true;
}

void DevMantainThread::clearJobsLocked()
{
    m_queue.clear();
}

void DevMantainThread::loopStarting()
{
    m_reply = QByteArray(kReplySize, '\0');
}

void DevMantainThread::loopEnded()
{
    m_reply = QByteArray();
}

DevMantainThread::Step DevMantainThread::handleJob(const QString &ip, int port)
{
    const DevMantainRequest request = m_current;
    m_current = DevMantainRequest();

    if (!connectNode(ip, port)) {
        qDebug().noquote() << "connect" << ip << " " << port << "fail";
        return connectFailed();
    }
    if (!m_socket->waitWritable(kWritableTimeoutMs)
        || m_socket->writeAll(request.data.constData(), request.size) != request.size) {
        closeLink();
        return Step::NextJob;
    }
    if (!waitAnswer()) {
        // A stop during the wait ends the loop without a report for this request.
        if (isRunningFlag())
            emit finish(true);
        closeLink();
        return Step::NextJob;
    }
    const int n = m_socket->read(m_reply.data(), kReplySize);
    if (n > 0)
        emit recvData(QByteArray(m_reply.constData(), n));
    else if (request.flag != 0)
        emit finish(true);
    closeLink();
    return Step::NextJob;
}

bool DevMantainThread::waitAnswer()
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (!isRunningFlag())
            return false;
        const int left = kAnswerWaitMs - static_cast<int>(clock.elapsed());
        if (left <= 0)
            return false;
        if (m_socket->waitReadable(qMin(left, kAnswerStepMs)))
            return true;
        // A failed wait (not a timeout) has cleared connected: no answer will come.
        if (!m_socket->isConnected())
            return false;
    }
}
