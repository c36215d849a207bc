#pragma once

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QVector>
#include <atomic>
#include <memory>

class StallWatch;

// Measures how long the GUI thread takes to answer: a thread of its own posts a queued
// call to the probed thread every few milliseconds and times how long it waits for its
// run. While a test floods the client, maxLatencyMs() says whether the event loop kept
// answering. Start it before the flood, stop it (or let it go out of scope) after.
class GuiProbe
{
public:
    explicit GuiProbe(QObject *target = nullptr, int intervalMs = 5);
    ~GuiProbe();
    GuiProbe(const GuiProbe &) = delete;
    GuiProbe &operator=(const GuiProbe &) = delete;

    void start();
    void stop();                 // joins the probe thread; a pending call still counts
    qint64 maxLatencyMs() const; // longest wait seen, including a call still waiting
    // The longest single stall, between start and stop, of a thread beside the probe: a
    // machine that stalls the whole process (a flushing disk, a host taking the processor)
    // lengthens one GUI wait by as much without the code under test holding the loop. Not
    // the sum of the run's stalls: many small ones do not lengthen one wait.
    qint64 stalledMs() const;
    // The longest wait less that stall: what a bound on the code's own hold checks.
    qint64 longestBeyondStallsMs() const;
    int answered() const;        // calls that ran
    // Calls that waited longer than ms. On a machine loaded by other work a lone wait can
    // exceed a bound that the code keeps; a test of "keeps answering" can then bound how
    // many calls were late besides the longest wait.
    int slowerThan(qint64 ms) const;
    // Every wait of a call that ran, in ms, in order.
    QVector<qint64> waits() const;
    // The longest wait over ms of an event loop with nothing to do: what the machine's
    // load alone costs a call in this run, the baseline a bound on a GUI wait adds to.
    static qint64 idleBaselineMs(QObject *target = nullptr, int ms = 1000);

private:
    void run();
    QObject *m_target;
    int m_interval;
    QThread *m_thread = nullptr;
    std::unique_ptr<StallWatch> m_stall;
    qint64 m_stalledMs = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_max{0};
    std::atomic<int> m_answered{0};
    mutable QMutex m_lock;
    QVector<qint64> m_waits;
};
