#include "db/dbworker.h"

#include "db/dbconnection.h"
#include "db/peerchangesmark.h"
#include "log/logfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sqlite3.h>

namespace {

// Set on the worker's own thread: its table operations never wait for its own queue.
thread_local bool t_onWorker = false;
// The number of the last write this thread queued.
thread_local std::uint64_t t_lastPosted = 0;

// Writes committed together at most (a gesture is never split): a long queue still
// reports in steps.
constexpr std::size_t kMaxBatch = 2000;

// Characters of a write's label in a close's account.
constexpr int kMaxLabelLength = 200;

// Read by every table operation, on any thread.
std::atomic<DbWorker *> s_worker{nullptr};

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
        qRegisterMetaType<DbWorker::State>("DbWorker::State");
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

void DbWorker::post(Job write, QObject *context, Job report, const QString &label, qint64 bytes, Origin origin)
{
    const bool fromGui = QThread::currentThread() == thread();
    bool openTurn = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_thread) {
            m_thread = new Thread(this);
            m_thread->start();
        }
        Entry entry;
        entry.number = ++m_lastQueued;
        if (fromGui) {
            // The writes of one turn of the GUI thread (one gesture) go into one transaction:
            // the worker takes them once the turn has ended.
            if (!m_gestureOpen) {
                m_gestureOpen = true;
                ++m_gesture;
                m_gestureFirst = entry.number;
                openTurn = true;
            }
            entry.gesture = m_gesture;
        }
        t_lastPosted = entry.number;
        entry.write = std::move(write);
        // A report without a context of its own lives as long as the worker.
        entry.context = context ? context : this;
        entry.report = std::move(report);
        entry.label = label;
        entry.bytes = bytes;
        entry.origin = origin;
        m_queue.push_back(std::move(entry));
        ++m_unreported;
        m_unreportedBytes += bytes;
        m_wake.notify_all();
    }
    if (openTurn)
        QMetaObject::invokeMethod(this, &DbWorker::closeGesture, Qt::QueuedConnection);
}

void DbWorker::closeGesture()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_gestureOpen)
        return;
    m_gestureOpen = false;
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

DbWorker::State DbWorker::state() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_state;
}

void DbWorker::settled(const Entry &entry)
{
    --m_unreported;
    m_unreportedBytes -= entry.bytes;
}

bool DbWorker::waitForQueued(bool throughout)
{
    if (t_onWorker)
        return true;
    const bool onGui = QThread::currentThread() == thread();
    // The GUI thread's own operation reads what its turn queued: the turn ends here.
    if (onGui)
        closeGesture();
    std::unique_lock<std::mutex> lock(m_lock);
    std::uint64_t target = m_lastQueued;
    if (!onGui && m_gestureOpen) {
        if (t_lastPosted < m_gestureFirst) {
            // Another thread waits for what came before the GUI thread's open turn: the
            // turn stays one transaction, and the GUI thread may be waiting for this thread.
            target = m_gestureFirst - 1;
        } else {
            // Its own writes lie behind the turn and are stored only after it.
            m_gestureOpen = false;
            m_wake.notify_all();
        }
    }
    m_progress.wait(lock, [&] {
        return m_lastDone >= target || (m_state != State::Storing && !throughout) || !m_thread;
    });
    return m_lastDone >= target || !m_thread;
}

bool DbWorker::waitForQueuedWrites()
{
    DbWorker *worker = existing();
    return !worker || worker->waitForQueued();
}

void DbWorker::finish()
{
    if (QThread::currentThread() == thread())
        closeGesture();
    Thread *thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        thread = m_thread;
        m_stop = true;
        m_stopDeadline = steadyMs() + m_timing.finishMs;
        m_wake.notify_all();
    }
    if (thread) {
        thread->wait();
        delete thread;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_thread = nullptr;
    m_stop = false;
    // What kept the file is met anew by the next thread.
    m_state = State::Storing;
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
            m_wake.wait(lock, [this] {
                return m_stop || (!m_queue.empty() && (!m_gestureOpen || m_queue.front().gesture != m_gesture));
            });
            if (m_queue.empty())
                return; // stopped with nothing left
            if (m_stop && steadyMs() >= m_stopDeadline) {
                std::deque<Entry> rest = std::move(m_queue);
                m_queue.clear();
                lock.unlock();
                leaveUnstored(rest);
                return;
            }
            // A turn still open at a close is taken as it is: nothing more will come.
            while (!m_queue.empty() && (!m_gestureOpen || m_stop || m_queue.front().gesture != m_gesture)) {
                Entry &next = m_queue.front();
                if (batch.size() >= kMaxBatch && (next.gesture == 0 || next.gesture != batch.back().gesture))
                    break;
                batch.push_back(std::move(next));
                m_queue.pop_front();
            }
        }
        if (batch.empty())
            continue;
        if (!runBatch(batch)) {
            // One account of everything left: the batch, then what was queued behind it.
            {
                std::lock_guard<std::mutex> lock(m_lock);
                for (Entry &entry : m_queue)
                    batch.push_back(std::move(entry));
                m_queue.clear();
            }
            leaveUnstored(batch);
            return;
        }
    }
}

bool DbWorker::pauseFor(std::unique_lock<std::mutex> &lock, int ms)
{
    const qint64 until = steadyMs() + ms;
    for (;;) {
        const qint64 now = steadyMs();
        if (m_stop && now >= m_stopDeadline)
            return false;
        if (now >= until)
            return true;
        // A close that comes meanwhile shortens the pause to its own end.
        const qint64 end = m_stop ? std::min(until, m_stopDeadline) : until;
        m_wake.wait_for(lock, std::chrono::milliseconds(end - now));
    }
}

void DbWorker::setState(State state, const char *reason)
{
    bool changed = false;
    int waiting = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        changed = m_state != state;
        m_state = state;
        waiting = m_unreported;
        if (changed)
            m_progress.notify_all();
    }
    if (!changed)
        return;
    switch (state) {
    case State::HeldElsewhere:
        qWarning("database held by another program: %d changes wait to be stored", waiting);
        break;
    case State::Failing:
        qWarning("database writes not stored (%s): %d changes wait and are tried again", reason ? reason : "?",
                 waiting);
        break;
    case State::Storing:
        qWarning("database writes stored again");
        break;
    }
    emit stateChanged(state);
}

void DbWorker::leaveUnstored(std::deque<Entry> &entries)
{
    // One account, written whole: the log's rule for lines that flood would otherwise
    // fold most of it into a count.
    const int total = int(entries.size());
    QStringList account;
    account << (total > kMaxUnstoredNamed
                    ? QStringLiteral("database writes not stored at exit: %1, the first %2 named below")
                          .arg(total)
                          .arg(kMaxUnstoredNamed)
                    : QStringLiteral("database writes not stored at exit: %1, each named below").arg(total));
    int fromPeers = 0;
    for (const Entry &entry : entries) {
        if (entry.origin == Origin::OtherPc)
            ++fromPeers;
        if (account.size() > kMaxUnstoredNamed)
            continue;
        QString label = entry.label.isEmpty() ? QStringLiteral("(unnamed)") : entry.label;
        if (label.size() > kMaxLabelLength)
            label = label.left(kMaxLabelLength) + QStringLiteral("...");
        account << QStringLiteral("database write not stored at exit: ") + label;
    }
    // The file lacks what another PC did: the next start must not tell the nodes it.
    if (fromPeers > 0 && SQLiteDB::markPeerChangesUnstored(fromPeers))
        account << QStringLiteral("%1 of them changes of another operator PC: the next start takes the management "
                                  "nodes' state before it tells the nodes what the file holds")
                       .arg(fromPeers);
    logWholeLines(QtWarningMsg, account);
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Entry &entry : entries) {
        m_lastDone = std::max(m_lastDone, entry.number);
        settled(entry);
    }
    entries.clear();
    m_progress.notify_all();
}

bool DbWorker::runBatch(std::deque<Entry> &batch)
{
    int failPause = timing().failRetryMs;
    for (;;) {
        const DbWorkerTiming timing = this->timing();
        const int begun = beginBatch(true, timing.busyWaitMs);
        int outcome = begun;
        if (begun == SQLITE_OK) {
            for (Entry &entry : batch)
                entry.write();
            outcome = endBatch();
            if (outcome == SQLITE_OK)
                break;
        }
        // Not stored: the batch is run again, in the same order, once the file lets it.
        // Another process holding the lock delays it; a failing file (full, an I/O error,
        // one that does not open) is tried again less and less often. Nothing is reported
        // as stored meanwhile.
        int pause = timing.busyRetryMs;
        if (outcome == SQLITE_BUSY || outcome == SQLITE_LOCKED) {
            setState(State::HeldElsewhere);
        } else {
            setState(State::Failing, begun == 1 ? "the file does not open" : sqlite3_errstr(outcome));
            pause = failPause;
            failPause = std::min(failPause * 2, std::max(timing.failRetryMaxMs, timing.failRetryMs));
        }
        std::unique_lock<std::mutex> lock(m_lock);
        if (!pauseFor(lock, pause))
            return false;
    }

    bool deliver = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastDone = batch.back().number;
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
    setState(State::Storing);
    if (deliver)
        postDelivery();
    emit committed();
    return true;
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

bool DbWorker::runReportsFor(int sliceMs)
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
            if (m_reports.empty())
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
