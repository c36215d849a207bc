#include "net/uploadbatch.h"

UploadBatch::UploadBatch(QObject *parent) : QObject(parent) {}

UploadBatch::~UploadBatch()
{
    for (FileTcpThread *worker : qAsConst(m_workers)) {
        disconnect(worker, nullptr, this, nullptr);
        worker->StopThread();
        worker->deleteLater();
    }
}

bool UploadBatch::start(const QStringList &targets, quint16 port, const FileTcpJob &job)
{
    if (targets.isEmpty() || m_pending > 0)
        return false;
    m_pending = targets.size();
    for (const QString &ip : targets) {
        auto *worker = new FileTcpThread;
        // The worker rides along guarded: a report queued before its release finds it gone.
        const QPointer<FileTcpThread> guarded(worker);
        connect(
            worker, &FileTcpThread::finish, this, [this, guarded](bool ok) { onFinish(guarded.data(), ok); },
            Qt::QueuedConnection);
        worker->addFile(job);
        worker->setHost(ip, port);
        worker->setFinishWhenEmpty(1);
        if (!worker->isStarted())
            worker->StartThread(ip, port);
        m_workers << worker;
    }
    return true;
}

void UploadBatch::onFinish(FileTcpThread *worker, bool ok)
{
    // Only a worker's first report counts; later ones were queued before its release.
    if (!worker || !m_workers.removeOne(worker))
        return;
    disconnect(worker, nullptr, this, nullptr);
    worker->StopThread();
    worker->deleteLater();
    --m_pending;
    emit reported(ok);
    if (m_pending == 0)
        emit allReported();
}
