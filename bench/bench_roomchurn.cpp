// Resident size through a long run of a control room while another operator PC opens and
// closes preview windows every 1 to 2 s. The room of bench_controlroom: 98 nodes on
// loopback (90 decoders in the decoder table, 8 encoders in the source table) polled by
// the node poller at its own timing, a shown 2 x 2 wall whose two scenes a running plan
// calls every 5 s, a shown 3 x 3 matrix page on nine of the decoders whose scenes are
// called every 7 s, and a management node streaming other PCs' changes of the wall and
// the matrix (a window opened, moved or closed every 250 ms, a wall scene call every
// 20 s). Beside it the preview windows of bench_previewchurn: between 2 and --open open
// at once, one opened or closed a step, each starting or stopping its stream's client,
// receiver and decode thread, from fake encoders on 127.0.0.10 on (port 9705) serving a
// 1080p H.264 clip this bench encodes; the room's nodes are on 127.0.200.x. Every
// --sample s a row: the resident size (VmRSS), what malloc holds in use, free and mapped
// over all arenas, the arena count, threads, open windows, steps and CPU; at the end the
// growth an hour after the first 10 minutes (after the first third in runs of 10 minutes
// or less), from the first and last samples, a least-squares fit, a fit that holds the
// count of open windows apart, the trend of each 5 minutes' lowest sample, and the trend
// of the checkpoints, taken with every window closed (the figure to judge by), then the
// room's own counts.
// The fake nodes answer without keeping what they receive, so the fakes in this process
// do not grow with the run.
//
// --malloc program (default) sets the allocator as the program does (its arenas bounded
// before any thread, the free memory given back every minute); "none" keeps glibc's
// defaults; or a list: arenas=N, mmap=BYTES (a fixed mmap threshold), trim=S
// (malloc_trim(0) every S seconds). --churn-ms is the shortest window step (the longest
// is twice it).
//
// Run by hand, niced (it isolates itself in a loopback-only namespace); the database
// files go to TMPDIR (or /tmp):
//   nice build/bin/bench_roomchurn [--minutes 60] [--malloc program] [--open 6]
//     [--streams 10] [--sample 10] [--churn-ms 1000] [--checkpoint 5]
// The program's database report lines (another PC's move of a window a scene call had
// closed) come between the rows; the rows alone: awk 'NF == 10 && $1 ~ /^[0-9.]+$/'.
#include "windowchurn.h"

#include "benchcommon.h"
#include "controlroom.h"
#include "netns.h"
#include "syncpeers.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace room;

// Answers every box with OK and counts them, keeping the first text only: a run of an
// hour holds no growing list.
class CountingPrompt : public Prompt
{
public:
    QMessageBox::StandardButton information(const QString &title, const QString &text, QMessageBox::StandardButtons,
                                            QMessageBox::StandardButton, QMessageBox::StandardButton) override
    {
        count(title, text);
        return QMessageBox::Ok;
    }
    void notice(const QString &title, const QString &text) override { count(title, text); }

    int shown = 0;
    QString first;

private:
    void count(const QString &title, const QString &text)
    {
        if (shown++ == 0)
            first = title + "|" + text;
    }
};

// The room set up and at work while the windows churn; false when the encoders could not
// start or a stream thread outlived its window.
bool run(const churn::Options &options)
{
    FreshDb db;
    storeRoom();
    LiveRoom live(false);

    churn::WindowChurn windows(options);
    if (!windows.startEncoders())
        return false;
    std::fflush(stdout);
    RoomPlans &plans = *live.plans;
    plans.start();
    windows.run();
    plans.stop();
    windows.printReport();
    std::printf("own scene calls: wall %d, matrix %d; other PCs' changes sent %d, heard %d; node poll: %d on-line "
                "cycles, %d encoder cycles\n",
                plans.wallCalls, plans.matrixCalls, plans.sent.total(), plans.heard.total(), live.stateCycles,
                live.encoderCycles);
    const bool closed = windows.closeWindows();
    std::printf("stream threads left after the windows closed: %d\n", churn::WindowChurn::clientThreads());
    return closed;
}

} // namespace

int main(int argc, char *argv[])
{
    churn::Options options;
    if (!churn::prepare(argc, argv, options))
        return 2;
    QApplication app(argc, argv);
    // The room's set-up and ending take minutes on a loaded machine; past that the run hung.
    const int isolated = LoopbackNamespace::rerunIsolated(std::min(options.minutes + 30, 30000) * 60000);
    if (isolated >= 0)
        return isolated;
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));

    CountingPrompt prompt;
    bool ok = false;
    {
        const Environment environment(&prompt);
        bench::printMachine();
        churn::printOptions(options);
        ok = run(options);
    }
    if (prompt.shown > 0)
        std::printf("%d message boxes answered, the first: %s\n", prompt.shown, qPrintable(prompt.first));
    // The node poller's two pollers keep their send and receive threads, idle, for the
    // life of the process, as in the program.
    std::printf("threads at the end: %d (the node poller's 4 idle ones among them)\n", processThreadCount());
    return ok ? 0 : 1;
}
