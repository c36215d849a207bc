// The allowances the timing tests add for a loaded machine: the stall watch counts what one
// pause of the code could have lost (the longest single stall), never the sum of every late
// tick, and the GUI probe takes only that from its longest wait.
#include "guiprobe.h"
#include "stallwatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// Threads spinning on every core (twice over) until the object goes: the busy machine the
// timing tests must pass on.
class BusyLoops
{
public:
    BusyLoops()
    {
        const unsigned n = 2 * qMax(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyLoops()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// A helper process stops this process for each of stopsMs in turn (SIGSTOP, then SIGCONT),
// a short run between two stops; the ms each stop lasted as the helper measured it, from
// just before the stop to just after the resumption (empty when the helper failed).
QList<qint64> stopThisProcess(const QList<int> &stopsMs)
{
    QStringList seconds;
    for (int ms : stopsMs)
        seconds << QString::number(ms / 1000.0, 'f', 3);
    const QString script = QStringLiteral(
        "sleep 0.2; for d in %1; do t0=$(date +%s%N); kill -STOP %2; sleep $d; kill -CONT %2; "
        "t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); sleep 0.3; done")
                               .arg(seconds.join(' '))
                               .arg(::getpid());
    QProcess helper;
    helper.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    // The event loop turns meanwhile, so a GUI probe sees only the stops. A hang guard
    // only: the helper's own sleeps end it.
    if (!QTest::qWaitFor([&helper] { return helper.state() == QProcess::NotRunning; }, 60000)
        || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return {};
    QList<qint64> took;
    for (const QByteArray &line : helper.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            took << line.trimmed().toLongLong();
    return took;
}

} // namespace

class TestStallWatch : public QObject
{
    Q_OBJECT
private slots:
    // A second with nothing to do counts a wake-up's lateness, far from the second.
    void idleWindowCountsAlmostNothing()
    {
        StallWatch stall;
        QThread::msleep(1000);
        const qint64 counted = stall.stop();
        QVERIFY2(counted < 250, stall.text().constData());
    }

    // Many late ticks beside busy loops on every core: each is a little late, and they do
    // not add up to an allowance that would excuse a pause taken twice.
    void busyLoopsDoNotAddUp()
    {
        StallWatch stall;
        {
            BusyLoops busy;
            QThread::msleep(2000);
        }
        const qint64 counted = stall.stop();
        QVERIFY2(counted < 500, stall.text().constData());
        QVERIFY2(stall.stalledMs(3) < 1000, stall.text(3).constData());
    }

    // The whole process stopped: the watch counts each stop as one stall, the longest for
    // one pause, the longest few together for as many pauses; not the sum of all stops.
    void stoppedProcessCountsTheLongestStop_data()
    {
        QTest::addColumn<QList<int>>("stopsMs");
        QTest::newRow("one stop of a second") << QList<int>{1000};
        QTest::newRow("three stops of 400 ms") << QList<int>{400, 400, 400};
        QTest::newRow("a long stop among short ones") << QList<int>{200, 800, 200};
    }
    void stoppedProcessCountsTheLongestStop()
    {
        QFETCH(QList<int>, stopsMs);
        StallWatch stall;
        const QList<qint64> took = stopThisProcess(stopsMs);
        stall.stop();
        QCOMPARE(took.size(), stopsMs.size());
        const qint64 longest = *std::max_element(took.begin(), took.end());
        qint64 all = 0;
        for (qint64 ms : took)
            all += ms;
        const QByteArray text = QByteArray("stops took ") + QByteArray::number(all) + " ms, the longest "
            + QByteArray::number(longest) + stall.text(stopsMs.size());
        // At least the stop asked for, less the ticker's own tick and slack; at most what
        // the helper measured around it (its own forks included), and a quarter on for
        // the wake after the resumption.
        const int asked = *std::max_element(stopsMs.begin(), stopsMs.end());
        int askedAll = 0;
        for (int ms : stopsMs)
            askedAll += ms;
        QVERIFY2(stall.stalledMs() >= asked - 50 && stall.stalledMs() < longest + longest / 4, text);
        // As many pauses as stops: each could have lost one stop.
        QVERIFY2(stall.stalledMs(stopsMs.size()) >= askedAll - 50 * stopsMs.size()
                     && stall.stalledMs(stopsMs.size()) < all + all / 4,
                 text);
    }

    // A GUI thread held 600 ms in a run of three seconds beside busy loops: the probe's
    // longest wait beyond the stalls still shows the hold; the run's many small stalls
    // do not excuse it.
    void guiProbeKeepsALongHoldBesideManySmallStalls()
    {
        GuiProbe probe;
        qint64 heldMs = 0;
        {
            BusyLoops busy;
            probe.start();
            QTest::qWait(1200);
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 600) {
            }
            heldMs = held.elapsed();
            QTest::qWait(1200);
            probe.stop();
        }
        const QByteArray text = QByteArray("held ") + QByteArray::number(heldMs) + " ms, longest wait "
            + QByteArray::number(probe.maxLatencyMs()) + " ms, stalled " + QByteArray::number(probe.stalledMs()) + " ms";
        QVERIFY2(probe.maxLatencyMs() >= 550, text);
        QVERIFY2(probe.longestBeyondStallsMs() >= 300, text);
    }

    // A process stopped while the probe waits: the stop is taken off the longest wait.
    void guiProbeTakesAStopOffItsLongestWait()
    {
        GuiProbe probe;
        probe.start();
        QTest::qWait(200);
        const QList<qint64> took = stopThisProcess({800});
        QTest::qWait(200);
        probe.stop();
        QCOMPARE(took.size(), 1);
        const QByteArray text = QByteArray("stopped ") + QByteArray::number(took.at(0)) + " ms, longest wait "
            + QByteArray::number(probe.maxLatencyMs()) + " ms, stalled " + QByteArray::number(probe.stalledMs()) + " ms";
        QVERIFY2(probe.stalledMs() >= 750, text);
        QVERIFY2(probe.longestBeyondStallsMs() < 400, text);
    }
};

QTEST_GUILESS_MAIN(TestStallWatch)
#include "tst_stallwatch.moc"
