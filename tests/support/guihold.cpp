#include "guihold.h"

#include "guiprobe.h"

#include <QElapsedTimer>
#include <QTest>
#include <QVector>

#include <algorithm>

namespace {

// The value below which the share p of values lie.
qint64 percentile(QVector<qint64> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, int(p * values.size())));
}

} // namespace

QString GuiHoldFigures::text() const
{
    return QStringLiteral("run %1 ms; GUI waits above %2 ms (%3 x the idle 90th percentile, and %10 ms a thread "
                          "beside stalled at once) %4 ms in all; "
                          "%5 holds above a tenth of the run, the longest %6 ms; %7 probe calls, their median "
                          "%8 ms, 90th percentile %9 ms")
        .arg(runMs)
        .arg(longWaitMs)
        .arg(factor)
        .arg(heldMs)
        .arg(veryLong)
        .arg(longestMs)
        .arg(answered)
        .arg(medianMs)
        .arg(ninetiethMs)
        .arg(stalledMs);
}

bool GuiHoldCheck::takeBaseline()
{
    GuiProbe idle;
    idle.start();
    const bool answered = QTest::qWaitFor([&idle] { return idle.answered() >= 100; }, 30000);
    idle.stop();
    m_idleMs = percentile(idle.waits(), 0.9);
    return answered;
}

GuiHoldFigures GuiHoldCheck::measure(const std::function<void(int attempt)> &work,
                                     const std::function<void(int attempt)> &before)
{
    GuiHoldFigures figures;
    if (m_idleMs < 0 && !takeBaseline()) {
        QTest::qFail("the idle GUI thread did not answer the probe", __FILE__, __LINE__);
        return figures;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (before) {
            before(attempt);
            if (QTest::currentTestFailed())
                return GuiHoldFigures();
        }
        figures = GuiHoldFigures();
        figures.idleMs = m_idleMs;
        figures.factor = m_factor;
        figures.longWaitMs = m_factor * qMax<qint64>(m_idleMs, 1);
        GuiProbe probe;
        probe.start();
        QElapsedTimer clock;
        clock.start();
        work(attempt);
        figures.runMs = clock.elapsed();
        probe.stop();
        // What load alone could have cost one call in this run: a free thread of the same
        // process stalled as long at once. A wait counts as a hold only beyond it.
        figures.stalledMs = probe.stalledMs();
        figures.longWaitMs += figures.stalledMs;
        if (QTest::currentTestFailed())
            return GuiHoldFigures();
        // A call still waiting when the work ended (a hold to its end) counts with the rest.
        QVector<qint64> waits = probe.waits();
        const qint64 longestRan = waits.isEmpty() ? -1 : *std::max_element(waits.constBegin(), waits.constEnd());
        if (probe.maxLatencyMs() > longestRan)
            waits.append(probe.maxLatencyMs());
        for (qint64 wait : waits) {
            figures.heldMs += wait > figures.longWaitMs ? wait : 0;
            // Only a hold counts: on a loaded machine the scheduler alone makes waits of a
            // tenth of a short run, which the idle baseline taken beside the same load
            // already shows.
            figures.veryLong += wait > figures.longWaitMs && wait > figures.runMs / 10 ? 1 : 0;
        }
        figures.longestMs = probe.maxLatencyMs();
        figures.answered = probe.answered();
        figures.medianMs = percentile(waits, 0.5);
        figures.ninetiethMs = percentile(waits, 0.9);
        qInfo("attempt %d: %s", attempt + 1, qPrintable(figures.text()));
        if (!figures.held())
            break;
    }
    return figures;
}
