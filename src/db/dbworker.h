#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

// How the database worker meets another connection's lock and hands its reports back.
// Only tests change them.
struct DbWorkerTiming
{
    // How long one try to take the write lock (or to commit) waits for another
    // connection, the pause before the next try, and how long the first waiting write is
    // tried before it is given up.
    int busyWaitMs = 20;
    int busyRetryMs = 100;
    int busyGiveUpMs = 60000;
    // Reports run on the GUI thread in runs of at most this long, then the event loop goes on.
    int reportSliceMs = 20;
};

// The thread that stores the writes the GUI thread must not wait for (changes other
// operator PCs made, scene calls): the GUI thread queues a write and goes on; the worker
// runs what is queued through the table classes in one transaction and commits it, on its
// own connection to the main file, so the commit's flushes never hold the GUI thread.
// Once a write is committed, its report runs on the GUI thread, in the order the writes
// were queued; a write that is never committed (given up) has no report, only its givenUp.
//
// Order with everything else: every other table operation of the process, on any thread,
// first waits until the writes queued before it are committed (see waitForQueued), so it
// reads what the views were told and writes after it. At exit, finish() stores what is
// queued; a commit cut off by the process ending is undone by SQLite's journal at the next
// open, and the file stays one rollback-journal file.
class DbWorker : public QObject
{
    Q_OBJECT
public:
    // Made on first use; its reports run on the thread that made it (the GUI thread).
    static DbWorker *instance();
    // The worker when it has been made, else null (nothing was ever queued).
    static DbWorker *existing();

    using Job = std::function<void()>;
    // Queues write (run on the worker inside its transaction; it may also read, and may
    // run again when the transaction had to be undone and repeated). report, when given,
    // runs on the GUI thread once write is committed, unless context is gone by then.
    // label names the write in the line that reports it given up; bytes is what the write
    // and its report hold in memory until reported (counted in backlogBytes); key, when
    // given, names what the write changes (see bringIn). givenUp, when given, runs on the
    // GUI thread in report's place when the write is given up (the file stayed locked by
    // another process), so whatever waits for the report is not left waiting for ever.
    void post(Job write, QObject *context = nullptr, Job report = {}, const QString &label = QString(),
              qint64 bytes = 0, const QString &key = QString(), Job givenUp = {});

    // The key of the writes that change one wall (wallType 1) or matrix (0).
    static QString wallKey(int wallType, int wallId);
    // GUI thread: when writes posted with key are queued or wait for their reports, waits
    // until the last of them is committed (not while another process holds the file's
    // lock) and runs the reports due up to it, in order. An edit of what key names takes
    // the database next anyway, and its table operation would wait for those writes; so
    // the views see them before the edit is checked. Nothing from inside a report; false
    // when nothing of key was pending.
    bool bringIn(const QString &key);
    // bringIn on the worker, when there is one.
    static bool bringInQueued(const QString &key);

    // Writes queued but not yet reported (committed or given up, and reported), and the
    // bytes their posts named.
    int backlog() const;
    qint64 backlogBytes() const;
    // Any thread but the worker: returns once every write queued before the call is
    // committed or given up. Unless told to wait throughout, returns at once while another
    // process holds the file's lock (the caller then meets that lock itself, as before).
    // Returns at once on the worker.
    void waitForQueued(bool evenWhileHeldElsewhere = false);
    // Called by every table operation before it takes the database: waitForQueued of the
    // worker, when there is one.
    static void waitForQueuedWrites();

    // Stores everything queued, then ends the thread (at exit). A later post starts it again.
    void finish();
    // Runs the reports that are due now, all of them (tests and the exit path).
    void runReports();

    void setTiming(const DbWorkerTiming &timing);
    DbWorkerTiming timing() const;

signals:
    // After each commit (queued to the GUI thread): room in the backlog.
    void committed();

private:
    DbWorker();

    struct Entry
    {
        std::uint64_t number = 0;
        Job write;
        QPointer<QObject> context;
        Job report;
        Job givenUp;
        QString label;
        qint64 bytes = 0;
        QString key;
    };
    class Thread;
    friend class Thread;

    void workLoop();
    void runBatch(std::deque<Entry> &batch);
    void deliverReports();
    // Runs reports for up to sliceMs (all when negative), of writes numbered up to upTo;
    // true when some are left.
    bool runReportsFor(int sliceMs, std::uint64_t upTo = UINT64_MAX);
    void postDelivery();
    // With m_lock held: the entry is off the backlog.
    void settled(const Entry &entry);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;     // the worker: something queued or stop
    std::condition_variable m_progress; // waiters: writes committed or given up
    std::deque<Entry> m_queue;
    std::deque<Entry> m_reports;
    std::uint64_t m_lastQueued = 0;
    std::uint64_t m_lastDone = 0; // every write up to here is committed or given up
    int m_unreported = 0;
    struct Pending
    {
        int count = 0; // posted with the key, not yet reported
        std::uint64_t last = 0; // the number of the last of them
    };
    QHash<QString, Pending> m_pendingByKey;
    qint64 m_unreportedBytes = 0;
    bool m_stop = false;
    bool m_heldElsewhere = false; // another connection holds the file's lock
    bool m_deliveryPosted = false;
    bool m_delivering = false; // GUI thread only
    DbWorkerTiming m_timing;
    Thread *m_thread = nullptr;
};
