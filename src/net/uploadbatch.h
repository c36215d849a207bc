#pragma once

#include "net/filetcpthread.h"

#include <QList>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QStringList>

// One file put onto several nodes at once: one FileTcpThread per node, each counted at
// its first report (success or not) and released right then. Owners read the count
// from pending() in their slot for reported(), or wait for allReported(). GUI thread;
// the workers' reports arrive queued.
class UploadBatch : public QObject
{
    Q_OBJECT
public:
    explicit UploadBatch(QObject *parent = nullptr);
    // Stops and releases the workers that have not reported.
    ~UploadBatch() override;

    // One worker per target with the one job, to target:port. An empty or unreachable
    // address gets its worker too: it fails and is counted like the others. False
    // (nothing started) for no targets or while an earlier batch still runs.
    bool start(const QStringList &targets, quint16 port, const FileTcpJob &job);
    // One worker per (target, job) pair, each with its own file.
    bool start(const QList<QPair<QString, FileTcpJob>> &uploads, quint16 port);

    // Targets of this batch whose worker reported a failure, in report order; emptied
    // by the next start.
    QStringList failed() const { return m_failed; }

    // Workers that have not reported yet.
    int pending() const { return m_pending; }
    bool running() const { return m_pending > 0; }

signals:
    // A worker's first report, counted already.
    void reported(bool ok);
    // The last worker has reported.
    void allReported();

private:
    void onFinish(FileTcpThread *worker, const QString &target, bool ok);

    QList<FileTcpThread *> m_workers;
    QStringList m_failed;
    int m_pending = 0;
};
