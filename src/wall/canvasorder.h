#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

// The one order in which a wall or a matrix page applies what changes its windows.
//
// A scene call (this PC's, a plan's or another operator PC's) and a restore of hidden
// windows replace the windows with rows that the database thread reads right after the
// call's write: such a step waits here until its rows are in (and, for another PC's call,
// until its pace allows), then rebuilds the windows, which may take several turns of the
// event loop. Whatever comes meanwhile (another PC's later window and audio changes, an
// operator's clear or hide) waits behind it, in the order it came, and runs once
// everything before it is done; what comes while nothing waits runs at once. So the
// windows on screen, the rows the database thread stores and the commands the nodes hear
// follow one order. GUI thread only.
class CanvasOrder : public QObject
{
    Q_OBJECT
public:
    explicit CanvasOrder(QObject *parent = nullptr);
    ~CanvasOrder() override;

    using Done = std::function<void()>;
    using Start = std::function<void(Done done)>;

    class Step
    {
    public:
        // Its rows are in: it may start once it is first.
        void setReady();
        bool isReady() const { return m_ready; }

    private:
        friend class CanvasOrder;
        QString m_what;
        Start m_start;
        bool m_ready = false;
        bool m_started = false;
        bool m_finished = false;
        bool m_peerCall = false; // another PC's call: paced, and one later call replaces it
        std::function<void()> m_change; // a change run in its turn, no waiting of its own
        CanvasOrder *m_order = nullptr;
    };
    using StepPtr = std::shared_ptr<Step>;

    // A step that waits for its rows (setReady) and then for every step before it; start
    // runs then and calls done (at once or later) when the windows are rebuilt.
    StepPtr waitFor(const QString &what, Start start);
    // The same for another operator PC's scene call: it also waits for the pace of the
    // canvas's calls (lastCallMs, SceneGuard), and a later one that comes before it starts
    // replaces it (the later call's rows replace every window anyway).
    using LastCall = std::function<qint64()>;
    StepPtr waitForPeerCall(const QString &what, Start start);
    void setPace(LastCall lastCallMs);

    // Runs change now when nothing waits, else after everything queued before it. Steps
    // that a change queues (and changes queued after them from inside it) come right after
    // it, before what was queued behind it.
    void then(std::function<void()> change);

    // A running plan's scene step on the page (wallType 1 a wall, else a matrix) whose
    // calls are paced from lastCallMs: refused like the operator's call when it comes too
    // soon after the last one asked (refuse tells the operator); otherwise asked now, so
    // lastCallMs becomes now, and call runs in its turn. A step that comes while a call's
    // rows are still on their way waits for them rather than being refused: a machine
    // running late delays a plan's steps but never drops one. call does not run once the
    // plan has ended meanwhile.
    void planStep(int wallType, int wallId, qint64 &lastCallMs, const std::function<void()> &refuse,
                  std::function<void()> call);

    // Nothing waits and nothing is being rebuilt.
    bool idle() const { return m_steps.empty() && m_spliced.empty(); }
    // Steps queued (a change, a call), not yet run to their end.
    int queued() const { return int(m_steps.size() + m_spliced.size()); }
    // A change run by the order is running: it comes in its turn, so an edit it makes is
    // checked now.
    bool inChange() const { return m_changeDepth > 0; }
    // Another PC's call that waits only for its pace starts now (an operator edit is
    // about to be checked); then whatever can run runs.
    void hurry();
    // Counts every step started or finished: unchanged across a call, nothing moved on.
    quint64 progress() const { return m_progress; }
    // Another PC's call waits in the order (for its rows or its pace).
    bool waitsForPeerCall() const;
    // What the first waiting step waits for; empty when idle.
    QString waitingFor() const;

    // The pause before a paced call waiting for its pace looks again.
    static constexpr int kRetryMs = 50;
    // How long one run of waiting changes may hold the GUI thread before the event loop
    // turns.
    static constexpr int kSliceMs = 20;

private:
    void pump();
    void enqueue(const StepPtr &step);
    void runChange(const std::function<void()> &change);

    std::deque<StepPtr> m_steps;
    // What a running change queued: it goes to the front once the change is done.
    std::deque<StepPtr> m_spliced;
    int m_changeDepth = 0;
    LastCall m_lastCallMs;
    QTimer m_paceTimer;
    quint64 m_progress = 0;
    bool m_pumping = false;
    bool m_slicePosted = false;
    bool m_hurry = false;
};
