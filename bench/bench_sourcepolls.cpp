// The start with many polling sources beside one: 1,024 sources (each 32 steps, the even
// share of the total) against a single one, on the same machine in the same run. For each:
// how long from the poller's first use until every poll runs, the GUI thread's longest
// wait meanwhile, then what the waiting pollers cost (CPU of the whole process over a
// quiet spell, every member dwelling ten minutes, so no step falls in it) and the open
// descriptors they hold.
// Run by hand (it isolates itself in a loopback-only namespace):
//   build/bin/bench_sourcepolls [quiet seconds 10]
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/tableslice.h"
#include "db/usertable.h"
#include "scenes/sourcepollmanager.h"

#include "benchcommon.h"
#include "dbtestutil.h"
#include "guiprobe.h"
#include "netns.h"
#include "tempdb.h"
#include "testenv.h"
#include "threadcount.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size();
}

struct Figures
{
    qint64 startMs = 0;
    qint64 longestWaitMs = 0;
    double idleCpuPercent = 0;
    int descriptors = 0;
    int threads = 0;
};

Figures run(int sources, int quietSeconds)
{
    Figures f;
    SourcePollManager::resetForTest();
    FreshDb db;
    UserInfo admin{};
    std::strcpy(admin.name, "admin");
    SQLiteDB::UserTable().insertAdmin(&admin);
    const int steps = SourcePollManager::kMaxSteps / SQLiteDB::kMaxThreadRows;
    db.mainExec(QStringLiteral("BEGIN;"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO dp_source (id, name, type) SELECT 'm' || i, 'member', 1 FROM n;"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                               "INSERT INTO dp_source (id, name, type) SELECT 'poll-' || i, 'p', 92 FROM n;"
                               "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %2), "
                               "k(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM k WHERE j < %1) "
                               "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) "
                               "SELECT 'poll-' || i, 'm' || j, 600, j FROM s, k; COMMIT")
                    .arg(steps)
                    .arg(sources));
    const int descriptorsBefore = openDescriptors();

    GuiProbe probe(qApp, 5);
    probe.start();
    QElapsedTimer clock;
    clock.start();
    SourcePollManager *poller = SourcePollManager::instance();
    const bool started = QTest::qWaitFor([&] { return !poller->isLoading(); }, 600000);
    f.startMs = started ? clock.elapsed() : -1;
    probe.stop();
    f.longestWaitMs = probe.maxLatencyMs();
    f.threads = liveThreadsNamed({QStringLiteral("SourcePollWorke")});
    f.descriptors = openDescriptors() - descriptorsBefore;

    // Every first step (1 ms after each start) has passed; the next ones are ten minutes
    // away.
    QTest::qWait(500);
    const double cpuBefore = bench::processCpuMs();
    QElapsedTimer quiet;
    quiet.start();
    QTest::qWait(quietSeconds * 1000);
    f.idleCpuPercent = 100.0 * (bench::processCpuMs() - cpuBefore) / double(quiet.elapsed());
    SourcePollManager::resetForTest();
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int isolated = LoopbackNamespace::rerunIsolated();
    if (isolated >= 0)
        return isolated;
    const int quietSeconds = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    TestEnv env(false);
    {
        const FreshDb settings;
        GlobalData::instance();
        UIData::instance()->setVlanMode(0);
    }
    bench::printMachine();
    std::printf("%-22s %10s %16s %16s %12s %8s\n", "polling sources", "start ms", "longest GUI ms",
                "idle CPU %core", "descriptors", "threads");
    for (int sources : {1, SQLiteDB::kMaxThreadRows}) {
        const Figures f = run(sources, quietSeconds);
        std::printf("%-22d %10lld %16lld %16.2f %12d %8d\n", sources, f.startMs, f.longestWaitMs, f.idleCpuPercent,
                    f.descriptors, f.threads);
        std::fflush(stdout);
    }
    return 0;
}
