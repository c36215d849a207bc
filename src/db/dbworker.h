#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

// How the database worker meets another connection's lock or a failing file, and hands its
// reports back. Only tests change them.
struct DbWorkerTiming
{
    // How long one try to take the write lock (or to commit) waits for another
    // connection, and the pause before the next try. A locked file is tried for as long as
    // it stays locked: nothing queued is dropped.
    int busyWaitMs = 20;
    int busyRetryMs = 100;
    // A batch whose commit failed for another reason (a full disk, an I/O error) is tried
    // again after this pause, which doubles up to failRetryMaxMs while it keeps failing.
    int failRetryMs = 500;
    int failRetryMaxMs = 8000;
    // How long finish() goes on storing what is queued at exit; what is left then is named
    // in the log and not stored.
    int finishMs = 5000;
    // Reports run on the GUI thread in runs of at most this long, then the event loop goes on.
    int reportSliceMs = 20;
};

// The one thread that writes the main database file while the program runs: the GUI thread
// and the links queue every write (an operator's edit, a change another operator PC made, a
// scene call) and go on; the worker runs what is queued through the table classes in one
// transaction and commits it on its own connection, so the commit's flushes never hold the
// GUI thread. The views apply a change before they queue its write, so the queue's order is
// the order the views show; a report (a read the view needs from the file after a change)
// runs on the GUI thread once its write is committed, in queue order.
//
// Writes queued by the GUI thread in one turn of its event loop (one gesture) are committed
// together. A file another process holds locked delays the writes, for as long as it is
// held, and a commit that fails for another reason is tried again: neither drops anything,
// and no report runs for what is not stored. Only a close that cannot store everything
// within DbWorkerTiming::finishMs leaves writes unstored, each named in the log.
//
// Order with everything else: a table operation of another thread first waits until the
// writes queued before it are committed (see waitForQueued), so it reads what the views
// were told and writes after it.
class DbWorker : public QObject
{
    Q_OBJECT
public:
    // Made on first use; its reports run on the thread that made it (the GUI thread).
    static DbWorker *instance();
    // The worker when it has been made, else null (nothing was ever queued).
    static DbWorker *existing();

    using Job = std::function<void()>;
    // Whose change a write stores: this PC's, or another operator PC's (which a close that
    // leaves it unstored marks, see peerchangesmark.h).
    enum class Origin { ThisPc, OtherPc };
    // Queues write (run on the worker inside its transaction; it may also read, and runs
    // again when the transaction had to be undone and repeated). report, when given, runs on
    // the GUI thread once write is committed, unless context is gone by then. label names
    // the write in the lines about it; bytes is what the write and its report hold in memory
    // until reported (counted in backlogBytes).
    void post(Job write, QObject *context = nullptr, Job report = {}, const QString &label = QString(),
              qint64 bytes = 0, Origin origin = Origin::ThisPc);

    // Writes queued but not yet reported (committed and reported, or left at exit), and the
    // bytes their posts named.
    int backlog() const;
    qint64 backlogBytes() const;
    // Any thread but the worker: returns once every write queued before the call is
    // committed. Unless told to wait throughout, returns at once while the file is held by
    // another process or its commits fail. True when nothing queued before is left (also
    // on the worker, and when there is no thread).
    // The GUI thread's turn still open (a gesture) is one transaction: the GUI thread
    // itself ends it here (its own operation reads what it queued), another thread waits
    // only for what was queued before that turn began (unless it queued writes of its own
    // behind it), so it neither splits the gesture nor waits for a turn the GUI thread may
    // not end while it waits for that thread.
    bool waitForQueued(bool throughout = false);
    // Called by every table operation before it takes the database: waitForQueued of the
    // worker, when there is one.
    static bool waitForQueuedWrites();

    // Stores what is queued, for at most DbWorkerTiming::finishMs, then ends the thread (at
    // exit); what could not be stored by then is named in the log, in one account written
    // whole (kMaxUnstoredNamed names at most, and the count), and when it holds changes of
    // another operator PC the file is marked (markPeerChangesUnstored). A later post starts
    // the thread again. The reports of what was stored are not run.
    void finish();
    // Names listed by a close's account at most; the rest are counted.
    static constexpr int kMaxUnstoredNamed = 500;
    // Runs the reports that are due now, all of them (tests and the exit path).
    void runReports();

    void setTiming(const DbWorkerTiming &timing);
    DbWorkerTiming timing() const;

    // What keeps queued writes from the file now.
    enum class State { Storing, HeldElsewhere, Failing };
    State state() const;

signals:
    // After each commit (queued to the GUI thread): room in the backlog.
    void committed();
    // The state changed (queued to the GUI thread).
    void stateChanged(DbWorker::State state);

private:
    DbWorker();

    struct Entry
    {
        std::uint64_t number = 0;
        std::uint64_t gesture = 0; // the GUI thread's turn that queued it; 0 another thread
        Job write;
        QPointer<QObject> context;
        Job report;
        QString label;
        qint64 bytes = 0;
        Origin origin = Origin::ThisPc;
    };
    class Thread;
    friend class Thread;

    void workLoop();
    // False when the batch was left unstored (the close's time ran out).
    bool runBatch(std::deque<Entry> &batch);
    // With m_lock held: the worker waits for what keeps the file, or for the close.
    // False when the close's time is up.
    bool pauseFor(std::unique_lock<std::mutex> &lock, int ms);
    void setState(State state, const char *reason = nullptr);
    // Names what a close leaves unstored and takes it off the backlog.
    void leaveUnstored(std::deque<Entry> &entries);
    void deliverReports();
    // Runs reports for up to sliceMs (all when negative); true when some are left.
    bool runReportsFor(int sliceMs);
    void postDelivery();
    // The writes of the GUI thread's turn may now be taken (any thread).
    void closeGesture();
    // With m_lock held: the entry is off the backlog.
    void settled(const Entry &entry);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;     // the worker: something queued, a turn ended, or stop
    std::condition_variable m_progress; // waiters: writes committed, or the state changed
    std::deque<Entry> m_queue;
    std::deque<Entry> m_reports;
    std::uint64_t m_lastQueued = 0;
    std::uint64_t m_lastDone = 0; // every write up to here is committed or left at exit
    int m_unreported = 0;
    qint64 m_unreportedBytes = 0;
    bool m_stop = false;
    qint64 m_stopDeadline = 0; // steady-clock ms by which a close ends
    State m_state = State::Storing;
    bool m_gestureOpen = false;
    std::uint64_t m_gesture = 0;
    std::uint64_t m_gestureFirst = 0; // the first write of the open turn
    bool m_deliveryPosted = false;
    bool m_delivering = false; // GUI thread only
    DbWorkerTiming m_timing;
    Thread *m_thread = nullptr;
};

Q_DECLARE_METATYPE(DbWorker::State)
