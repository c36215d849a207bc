/*
 * Times queued calls from a private thread to the probed object's thread. start() creates that
 * thread with a StallWatch beside it, run() posts one call after another and polls for each, and
 * stop() ends both and keeps the worst stall. The maximum and the count are atomics and m_lock
 * guards the list, so they can be read while the probe runs. start() resets none of them, so a
 * restarted probe goes on accumulating.
 */
#include "guiprobe.h"

#include "stallwatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTest>
#include <memory>

GuiProbe::GuiProbe(QObject *target, int intervalMs)
    : m_target(target ? target : QCoreApplication::instance()), m_interval(intervalMs)
{
}

GuiProbe::~GuiProbe() { stop(); }

void GuiProbe::start()
{
    if (m_thread)
        return;
    m_stop = false;
    m_stall = std::make_unique<StallWatch>();
    m_thread = QThread::create([this] { run(); });
    m_thread->start();
}

void GuiProbe::stop()
{
    if (!m_thread)
        return;
    m_stop = true;
    // When the probed thread itself calls this, it cannot run the pending call while it waits
    // here; the join returns because run()'s inner loop also watches m_stop.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_stalledMs = qMax(m_stalledMs, m_stall->stop());
    m_stall.reset();
}

qint64 GuiProbe::maxLatencyMs() const { return m_max.load(); }

qint64 GuiProbe::stalledMs() const { return m_stall ? qMax(m_stalledMs, m_stall->stalledMs()) : m_stalledMs; }

qint64 GuiProbe::longestBeyondStallsMs() const { return qMax<qint64>(0, maxLatencyMs() - stalledMs()); }

int GuiProbe::answered() const { return m_answered.load(); }

int GuiProbe::slowerThan(qint64 ms) const
{
    QMutexLocker lock(&m_lock);
    int count = 0;
    for (qint64 wait : m_waits)
        count += wait > ms ? 1 : 0;
    return count;
}

QVector<qint64> GuiProbe::waits() const
{
    QMutexLocker lock(&m_lock);
    return m_waits;
}

qint64 GuiProbe::idleBaselineMs(QObject *target, int ms)
{
    GuiProbe probe(target);
    probe.start();
    QTest::qWait(ms);
    probe.stop();
    return probe.maxLatencyMs();
}

void GuiProbe::run()
{
    // One call in flight at a time: the next is posted once the last one ran, so a
    // stalled loop shows as one long wait rather than a pile of short ones.
    while (!m_stop) {
        // Shared ownership, since stop() can end the loop with the call still queued; a late call
        // then sets a live flag, not a dead local.
        auto done = std::make_shared<std::atomic<bool>>(false);
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(
            m_target, [done] { done->store(true); }, Qt::QueuedConnection);
        while (!done->load() && !m_stop) {
            const qint64 waited = timer.elapsed();
            if (waited > m_max)
                m_max = waited;
            QThread::usleep(500);
        }
        if (done->load()) {
            const qint64 waited = timer.elapsed();
            if (waited > m_max)
                m_max = waited;
            ++m_answered;
            QMutexLocker lock(&m_lock);
            m_waits.append(waited);
        }
        QThread::msleep(m_interval);
    }
}
