#pragma once

#include <QObject>
#include <QThread>
#include <atomic>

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
    int answered() const;        // calls that ran

private:
    void run();
    QObject *m_target;
    int m_interval;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_max{0};
    std::atomic<int> m_answered{0};
};
