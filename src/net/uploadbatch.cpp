/*
 * Runs one upload worker per target and counts their reports down to zero. m_workers holds the
 * workers still to report, and m_pending is their number once start has returned; onFinish takes a
 * worker out of both before it emits anything.
 */
#include "net/uploadbatch.h"

UploadBatch::UploadBatch(QObject *parent) : QObject(parent) {}

UploadBatch::~UploadBatch()
{
    // Disconnected first, so that stopping a worker cannot report into a batch being destroyed.
    for (FileTcpThread *worker : qAsConst(m_workers)) {
        disconnect(worker, nullptr, this, nullptr);
        worker->StopThread();
        worker->deleteLater();
    }
}

bool UploadBatch::start(const QStringList &targets, quint16 port, const FileTcpJob &job)
{
    QList<QPair<QString, FileTcpJob>> uploads;
    for (const QString &ip : targets)
        uploads.append(qMakePair(ip, job));
    return start(uploads, port);
}

bool UploadBatch::start(const QList<QPair<QString, FileTcpJob>> &uploads, quint16 port)
{
    if (uploads.isEmpty() || m_pending > 0)
        return false;
    m_pending = uploads.size();
    m_failed.clear();
    for (const auto &upload : uploads) {
        const QString &ip = upload.first;
        auto *worker = new FileTcpThread;
        // The worker rides along guarded: a report queued before its release finds it gone.
        const QPointer<FileTcpThread> guarded(worker);
        // Queued delivery brings the report to this object's thread and lets start finish its loop
        // first, so even a worker that fails at once is already in m_workers. The lambda holds its
        // own copy of ip.
        connect(
            worker, &FileTcpThread::finish, this, [this, guarded, ip](bool ok) { onFinish(guarded.data(), ip, ok); },
            Qt::QueuedConnection);
        worker->addFile(upload.second);
        worker->setHost(ip, port);
        worker->setFinishWhenEmpty(1);
        if (!worker->isStarted())
            worker->StartThread(ip, port);
        m_workers << worker;
    }
    return true;
}

void UploadBatch::onFinish(FileTcpThread *worker, const QString &target, bool ok)
{
    // Only a worker's first report counts; later ones were queued before its release.
    if (!worker || !m_workers.removeOne(worker))
        return;
    disconnect(worker, nullptr, this, nullptr);
    worker->StopThread();
    worker->deleteLater();
    // Counted before the signals, so a slot for reported() sees the new number: with three targets
    // 2, then 1, then 0.
    --m_pending;
    if (!ok)
        m_failed << target;
    emit reported(ok);
    if (m_pending == 0)
        emit allReported();
}
