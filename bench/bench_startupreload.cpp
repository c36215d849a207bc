// What the start-up costs the GUI thread with a large installation stored: 100,000
// decoders and 100,000 encoders in the database, the node poller's first load (before the
// GUI first answers), then the start-up search (a search worker that finds nothing and
// ends after the real search time) and the polling restart it ends with, while both
// polls run at their real timing. A probe thread times how long the GUI thread takes to
// run a queued call from the first answer on, for 30 s: the longest waits, how many were
// above 250 ms, and the restart's own wall and GUI-thread CPU time, step by step.
// Run by hand (it isolates itself in a loopback-only namespace, as the polls send to every
// stored address), for example:
//   build-tests/bin/bench_startupreload [decoders 100000] [encoders 100000] [seconds 30]
#include "net/devsmantain.h"
#include "pages/pagemanager.h"

#include "benchcommon.h"
#include "dbtestutil.h"
#include "fakesearchworker.h"
#include "guiprobe.h"
#include "netns.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kSearchMs = 4050; // the real search's end
constexpr qint64 kLongWaitMs = 250;

bool store(FreshDb &db, int decoders, int encoders)
{
    const auto numbers = [](int count) {
        return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
            .arg(count);
    };
    // Loopback addresses outside the blocks the tests' fake nodes use.
    const QString address = QStringLiteral("'127.' || (1 + i / 65536) || '.' || ((i / 256) % 256) || '.' || (i % 256)");
    return db.mainExec(numbers(decoders) + "INSERT INTO dp_output_id (id, ip, name, sort) SELECT i, " + address +
                       ", 'RX_' || i, i FROM n") == 0 &&
           db.mainExec(numbers(encoders) + "INSERT INTO dp_source (id, dev_id, name, type, ip, media_url, sort, width, "
                                           "height, fps, sub_width, sub_height) SELECT 'enc-' || i, i, 'TX_' || i, 1, " +
                       address + ", 'rtsp://' || " + address + " || ':9705/main', i, 1920, 1080, 30, 640, 360 FROM n") == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int isolated = LoopbackNamespace::rerunIsolated();
    if (isolated >= 0)
        return isolated;
    const QStringList args = app.arguments();
    const int decoders = args.value(1, QStringLiteral("100000")).toInt();
    const int encoders = args.value(2, QStringLiteral("100000")).toInt();
    const int seconds = args.value(3, QStringLiteral("30")).toInt();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));

    TestEnv env;
    FreshDb db;
    if (!env.isValid() || !store(db, decoders, encoders)) {
        std::fprintf(stderr, "could not store the nodes\n");
        return 1;
    }
    bench::printMachine();
    std::printf("%d decoders, %d encoders stored\n", decoders, encoders);

    QPointer<FakeSearchWorker> worker;
    PageManager::setSearchWorkerFactory([&worker] {
        worker = new FakeSearchWorker;
        return worker.data();
    });
    PageManager manager;

    // The restart's steps: each operation on the poller, from the search's end on, with
    // the wall and GUI-thread CPU time from the previous one.
    DevsMantain *poller = DevsMantain::instance();
    QElapsedTimer restartClock;
    double lastCpu = 0;
    qint64 lastMs = 0;
    QStringList steps;
    qint64 restartMs = -1;
    double restartCpuMs = 0;
    QObject::connect(poller, &DevsMantain::pollOperation, &manager, [&](const QString &name) {
        if (!restartClock.isValid())
            return;
        const qint64 now = restartClock.elapsed();
        const double cpu = bench::threadCpuMs();
        steps << QStringLiteral("%1 ms (CPU %2 ms) before %3").arg(now - lastMs).arg(cpu - lastCpu, 0, 'f', 0).arg(name);
        restartCpuMs += cpu - lastCpu;
        lastMs = now;
        lastCpu = cpu;
        if (name == QLatin1String("startEncoderPoll"))
            restartMs = now;
    });

    // The start: the first load, then the start-up shot that starts the search.
    QElapsedTimer sinceStart;
    sinceStart.start();
    const double loadCpu = bench::threadCpuMs();
    manager.startDevsMantain();
    const double firstLoadCpuMs = bench::threadCpuMs() - loadCpu;
    const qint64 firstLoadMs = sinceStart.elapsed();
    manager.startGetDataLater();
    // The search starts 300 ms after the shot is armed and ends kSearchMs later.
    QTimer::singleShot(300 + kSearchMs, &manager, [&] {
        restartClock.start();
        lastCpu = bench::threadCpuMs();
        if (worker)
            worker->finish();
    });

    GuiProbe probe;
    probe.start();
    QElapsedTimer window;
    window.start();
    while (window.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    probe.stop();

    QVector<qint64> waits = probe.waits();
    std::sort(waits.begin(), waits.end());
    const int n = waits.size();
    std::printf("first load: %lld ms (GUI thread CPU %.0f ms)\n", firstLoadMs, firstLoadCpuMs);
    std::printf("search end to the restarted polls: %lld ms (GUI thread CPU %.0f ms)\n", restartMs, restartCpuMs);
    for (const QString &step : qAsConst(steps))
        std::printf("  %s\n", qPrintable(step));
    std::printf("GUI waits over %d s after the first answer: %d answered, longest %lld ms, 99th percentile %lld ms, "
                "median %lld ms, %d above %lld ms\n",
                seconds, n, probe.maxLatencyMs(), n ? waits.at(qMin(n - 1, int(n * 0.99))) : 0,
                n ? waits.at(n / 2) : 0, probe.slowerThan(kLongWaitMs), kLongWaitMs);
    std::printf("machine load average at the end %.2f\n", bench::loadAverage());
    DevsMantain::instance()->stopStatePoll();
    DevsMantain::instance()->stopEncoderPoll();
    return 0;
}
