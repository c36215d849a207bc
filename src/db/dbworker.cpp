#include "db/dbworker.h"

#include "db/dbconnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace {

// Set on the worker's own thread: its table operations never wait for its own queue.
thread_local bool t_onWorker = false;

// Writes committed together at most: a long queue still reports in steps.
constexpr std::size_t kMaxBatch = 2000;

// Read by every table operation, on any thread.
std::atomic<DbWorker *> s_worker{nullptr};

} // namespace

class DbWorker::Thread : public QThread
{
public:
    explicit Thread(DbWorker *owner) : m_owner(owner) { setObjectName(QStringLiteral("db worker")); }

protected:
    void run() override
    {
        t_onWorker = true;
        m_owner->workLoop();
    }

private:
    DbWorker *m_owner;
};

DbWorker *DbWorker::instance()
{
    static DbWorker *self = [] {
        auto *worker = new DbWorker;
        s_worker.store(worker);
        return worker;
    }();
    return self;
}

DbWorker *DbWorker::existing()
{
    return s_worker.load();
}

DbWorker::DbWorker() = default;

void DbWorker::post(Job write, QObject *context, Job report, const QString &label, qint64 bytes,
                    const QString &key, Job givenUp)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_thread) {
        m_thread = new Thread(this);
        m_thread->start();
    }
    Entry entry;
    entry.number = ++m_lastQueued;
    entry.write = std::move(write);
    // A report without a context of its own lives as long as the worker.
    entry.context = context ? context : this;
    entry.report = std::move(report);
    entry.givenUp = std::move(givenUp);
    entry.label = label;
    entry.bytes = bytes;
    entry.key = key;
    if (!key.isEmpty()) {
        Pending &pending = m_pendingByKey[key];
        ++pending.count;
        pending.last = entry.number;
    }
    m_queue.push_back(std::move(entry));
    ++m_unreported;
    m_unreportedBytes += bytes;
    m_wake.notify_all();
}

int DbWorker::backlog() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_unreported;
}

qint64 DbWorker::backlogBytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_unreportedBytes;
}

void DbWorker::settled(const Entry &entry)
{
    --m_unreported;
    m_unreportedBytes -= entry.bytes;
    if (!entry.key.isEmpty()) {
        const auto pending = m_pendingByKey.find(entry.key);
        if (pending != m_pendingByKey.end() && --pending->count <= 0)
            m_pendingByKey.erase(pending);
    }
}

QString DbWorker::wallKey(int wallType, int wallId)
{
    return QStringLiteral("wall %1 %2").arg(wallType).arg(wallId);
}

bool DbWorker::bringIn(const QString &key)
{
    // Inside a report the next ones may not run; its own writes come after it anyway.
    if (m_delivering || t_onWorker)
        return false;
    std::uint64_t target = 0;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const auto pending = m_pendingByKey.constFind(key);
        if (pending == m_pendingByKey.cend())
            return false;
        target = pending->last;
        m_progress.wait(lock, [&] { return m_lastDone >= target || m_heldElsewhere || !m_thread; });
    }
    runReportsFor(-1, target);
    return true;
}

bool DbWorker::bringInQueued(const QString &key)
{
    DbWorker *worker = existing();
    return worker && worker->bringIn(key);
}

void DbWorker::waitForQueued(bool evenWhileHeldElsewhere)
{
    if (t_onWorker)
        return;
    std::unique_lock<std::mutex> lock(m_lock);
    const std::uint64_t target = m_lastQueued;
    m_progress.wait(lock, [&] {
        return m_lastDone >= target || (m_heldElsewhere && !evenWhileHeldElsewhere) || !m_thread;
    });
}

void DbWorker::waitForQueuedWrites()
{
    if (DbWorker *worker = existing())
        worker->waitForQueued();
}

void DbWorker::finish()
{
    Thread *thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        thread = m_thread;
        m_stop = true;
        m_wake.notify_all();
    }
    if (thread) {
        thread->wait();
        delete thread;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_thread = nullptr;
    m_stop = false;
    m_progress.notify_all();
}

void DbWorker::setTiming(const DbWorkerTiming &timing)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_timing = timing;
}

DbWorkerTiming DbWorker::timing() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_timing;
}

void DbWorker::workLoop()
{
    for (;;) {
        std::deque<Entry> batch;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return; // stopped with nothing left
            while (!m_queue.empty() && batch.size() < kMaxBatch) {
                batch.push_back(std::move(m_queue.front()));
                m_queue.pop_front();
            }
        }
        runBatch(batch);
    }
}

void DbWorker::runBatch(std::deque<Entry> &batch)
{
    QElapsedTimer heldSince;
    // Another connection holds the lock: wait and try again, or give the first write up
    // once it has waited long enough. Writers waiting on the worker go on meanwhile.
    const auto holdForBusy = [&] {
        const DbWorkerTiming timing = this->timing();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_heldElsewhere = true;
            m_progress.notify_all();
        }
        if (!heldSince.isValid())
            heldSince.start();
        if (heldSince.elapsed() < timing.busyGiveUpMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timing.busyRetryMs));
            return;
        }
        Entry first = std::move(batch.front());
        batch.pop_front();
        qWarning("database write given up, the database stayed locked for %d ms: %s", timing.busyGiveUpMs,
                 qUtf8Printable(first.label.isEmpty() ? QStringLiteral("(unnamed)") : first.label));
        bool deliver = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lastDone = first.number;
            if (first.givenUp) {
                first.report = std::move(first.givenUp);
                m_reports.push_back(std::move(first));
                deliver = true;
            } else {
                settled(first);
            }
            m_progress.notify_all();
        }
        if (deliver)
            postDelivery();
        heldSince.invalidate();
    };

    while (!batch.empty()) {
        const int begun = beginBatch(true, timing().busyWaitMs);
        if (begun == SQLITE_BUSY || begun == SQLITE_LOCKED) {
            holdForBusy();
            continue;
        }
        // A file that does not open leaves each write to fail on its own, as it would anywhere.
        const bool batched = begun == SQLITE_OK;
        for (Entry &entry : batch)
            entry.write();
        if (batched) {
            const int committed = endBatch();
            if (committed == SQLITE_BUSY || committed == SQLITE_LOCKED) {
                // Rolled back: the whole batch runs again, in the same order.
                holdForBusy();
                continue;
            }
            if (committed != SQLITE_OK)
                qWarning("database writes not stored, COMMIT failed: %s", sqlite3_errstr(committed));
        }
        break;
    }
    if (batch.empty())
        return;

    bool deliver = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastDone = batch.back().number;
        m_heldElsewhere = false;
        for (Entry &entry : batch) {
            if (entry.report) {
                m_reports.push_back(std::move(entry));
                deliver = true;
            } else {
                settled(entry);
            }
        }
        m_progress.notify_all();
    }
    if (deliver)
        postDelivery();
    emit committed();
}

void DbWorker::postDelivery()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_deliveryPosted)
            return;
        m_deliveryPosted = true;
    }
    QMetaObject::invokeMethod(this, &DbWorker::deliverReports, Qt::QueuedConnection);
}

void DbWorker::deliverReports()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_deliveryPosted = false;
    }
    if (runReportsFor(timing().reportSliceMs))
        postDelivery();
}

void DbWorker::runReports()
{
    runReportsFor(-1);
}

bool DbWorker::runReportsFor(int sliceMs, std::uint64_t upTo)
{
    // A report that turns the event loop must not have the next one run inside it.
    if (m_delivering)
        return false;
    m_delivering = true;
    QElapsedTimer slice;
    slice.start();
    bool more = false;
    for (;;) {
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_reports.empty() || m_reports.front().number > upTo)
                break;
            if (sliceMs >= 0 && slice.elapsed() >= sliceMs) {
                more = true;
                break;
            }
            entry = std::move(m_reports.front());
            m_reports.pop_front();
        }
        if (entry.context)
            entry.report();
        std::lock_guard<std::mutex> lock(m_lock);
        settled(entry);
    }
    m_delivering = false;
    return more;
}
