// Resident size through a long run of preview windows opened and closed as another
// operator PC does it: every 1 to 2 s a window opens or closes (between 2 and --open of
// them at once), and with each the registry starts or stops the stream's client, its
// receiver and its decode thread. The streams come from fake encoders on 127.0.0.x port
// 9705, each serving a 1080p H.264 clip this bench encodes, paced at 25 pictures a
// second. The views are the real frame stores (the decode thread copies each picture
// into them) without painting. Every --sample s it prints the resident size (VmRSS),
// what malloc holds in use and free over all arenas, the arena count, threads and CPU;
// at the end the growth per hour after the first 10 minutes (after the first third in
// runs of 10 minutes or less), from the first and last samples and a least-squares fit,
// from a fit that holds the count of open windows apart, of the resident size and of
// what is resident but not allocated, and the trends of each 5 minutes' lowest sample
// and of the checkpoints, taken with every window closed (the figure to judge by).
//
// --malloc program (default) sets the allocator as the program does (its arenas bounded
// at the start of main, the free memory given back every minute); "none" keeps glibc's
// defaults; or a list: arenas=N, mmap=BYTES (a fixed mmap threshold), trim=S
// (malloc_trim(0) every S seconds), e.g. --malloc arenas=4,trim=60.
//
// Run by hand in a loopback-only namespace (the fakes bind the real port), niced:
//   nice scripts/netns-run build/bin/bench_previewchurn [--minutes 60] [--malloc program]
//     [--open 6] [--streams 10] [--sample 10] [--churn-ms 1000] [--checkpoint 5]
// --churn-ms is the shortest step (the longest is twice it); the default is what another
// PC does, a smaller one compresses a day's churn.
#include "windowchurn.h"

#include "benchcommon.h"
#include "testenv.h"

#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char *argv[])
{
    churn::Options options;
    if (!churn::prepare(argc, argv, options))
        return 2;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));
    const TestEnv env;
    bench::printMachine();
    churn::printOptions(options);

    churn::WindowChurn churn(options);
    if (!churn.startEncoders())
        return 1;
    churn.run();
    churn.printReport();
    return 0;
}
