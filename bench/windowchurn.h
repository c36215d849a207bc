#pragma once

// What the window churn benches share: preview windows opened and closed every 1 to 2 s
// as another operator PC does it (between 2 and --open of them at once), each starting or
// stopping its stream's client, receiver and decode thread in the registry, against fake
// encoders on 127.0.0.x port 9705 serving a 1080p H.264 clip encoded here; the resident
// size, the heap, the arenas, threads and CPU sampled every --sample s, and the growth an
// hour after the first minutes at the end. The allocator is set as --malloc says:
// "program" (default) as the program sets it (arenas bounded at the start of main, the
// free memory given back every minute), "none" glibc's defaults, or a list: arenas=N,
// mmap=BYTES (a fixed mmap threshold), trim=S (malloc_trim(0) every S seconds). Every
// --checkpoint minutes (5; 0 for none) all windows close for a few seconds and the resident
// size is taken in that same state each time, the steadiest measure of what the churn
// leaves behind. Header only; the benches link the test support and velstro_preview.
#include "app/heapsettings.h"
#include "preview/plainvideowidget.h"
#include "preview/videoclientmanager.h"

#include "benchcommon.h"
#include "fakeencoder.h"
#include "residentsize.h"
#include "threadcount.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QString>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <utility>
#include <vector>

namespace churn {

constexpr int kSourceEncoder = 1; // an encoder's source type: a device client
constexpr int kFps = 25;

struct Options
{
    int minutes = 60;
    QString malloc = QStringLiteral("program");
    int open = 6;
    int streams = 10;
    int sampleS = 10;
    int churnMs = 1000;
    int trimS = 0;
    bool programTrim = false;
    int checkpointMin = 5;
};

// Applies --malloc before any thread starts; false on a word it does not know.
inline bool applyMalloc(Options &options)
{
    if (options.malloc == QLatin1String("program")) {
        boundHeapArenas();
        options.programTrim = true;
        return true;
    }
    if (options.malloc == QLatin1String("none"))
        return true;
    for (const QString &item : options.malloc.split(QLatin1Char(','))) {
        const QString key = item.section(QLatin1Char('='), 0, 0);
        const int value = item.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("arenas"))
            mallopt(M_ARENA_MAX, value);
        else if (key == QLatin1String("mmap"))
            mallopt(M_MMAP_THRESHOLD, value);
        else if (key == QLatin1String("trim"))
            options.trimS = value;
        else
            return false;
    }
    return true;
}

// --minutes, --malloc, --open, --streams, --sample, --churn-ms, --checkpoint, each with
// its value.
inline Options parse(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray name = argv[i];
        const QByteArray value = argv[i + 1];
        if (name == "--minutes")
            options.minutes = std::max(1, value.toInt());
        else if (name == "--malloc")
            options.malloc = QString::fromLatin1(value);
        else if (name == "--open")
            options.open = std::max(2, value.toInt());
        else if (name == "--streams")
            options.streams = std::max(1, value.toInt());
        else if (name == "--sample")
            options.sampleS = std::max(1, value.toInt());
        else if (name == "--churn-ms")
            options.churnMs = std::max(50, value.toInt());
        else if (name == "--checkpoint")
            options.checkpointMin = std::max(0, value.toInt());
    }
    options.streams = std::max(options.streams, options.open + 1);
    return options;
}

// What main does before the application object: the options read, the allocator set
// (before any thread), the offscreen platform unless one was chosen. False after the
// usage on stderr when --malloc holds a word it does not know.
inline bool prepare(int argc, char *argv[], Options &options)
{
    options = parse(argc, argv);
    if (!applyMalloc(options)) {
        std::fputs("--malloc: program, none, or arenas=N,mmap=BYTES,trim=S\n", stderr);
        return false;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

inline void printOptions(const Options &options)
{
    std::printf("malloc %s, %d minutes, 2 to %d windows of %d streams, a step every %d to %d ms, a checkpoint "
                "every %d min\n",
                qPrintable(options.malloc), options.minutes, options.open, options.streams, options.churnMs,
                2 * options.churnMs, options.checkpointMin);
}

// A preview window: the real frame store, which the decode thread fills, without the
// CPU conversion the plain view paints with (the program's views draw on the GPU).
class SinkView : public PlainVideoWidget
{
protected:
    void paintEvent(QPaintEvent *) override {}
};

// 127.0.0.10 on: block 0 of the fake nodes' 127.0.<block>.<host>, which no room bench uses.
inline QString encoderAddress(int i)
{
    return QStringLiteral("127.0.0.%1").arg(10 + i);
}

inline QString streamId(int i)
{
    return QStringLiteral("churn%1").arg(i);
}

// What malloc holds over all arenas, and how many arenas there are.
struct Heap
{
    double inUseMb = 0;
    double freeMb = 0;
    double mappedMb = 0;
    int arenas = 0;
};

inline Heap heap()
{
    Heap h;
    const struct mallinfo2 info = mallinfo2();
    h.inUseMb = double(info.uordblks) / 1048576.0;
    h.freeMb = double(info.fordblks) / 1048576.0;
    h.mappedMb = double(info.hblkhd) / 1048576.0;
    char *text = nullptr;
    size_t size = 0;
    if (FILE *out = open_memstream(&text, &size)) {
        malloc_info(0, out);
        std::fclose(out);
        for (const char *at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
            ++h.arenas;
        std::free(text);
    }
    return h;
}

struct Sample
{
    double minutes = 0;
    double residentMb = 0;
    double inUseMb = 0;
    int open = 0;
};

// Least-squares slope of y against time with the open windows held apart: each window
// holds its stream's pictures, so the count open at a sample moves the resident size by
// tens of MiB either way and a plain fit over an hour reads that as growth or shrinkage.
// y = a + b * minutes + c * open; returns b, or the plain slope when the count never
// changed.
inline double adjustedSlope(const std::vector<Sample> &samples, double (*y)(const Sample &))
{
    double n = 0, mt = 0, mo = 0, my = 0;
    for (const Sample &s : samples) {
        n += 1;
        mt += s.minutes;
        mo += s.open;
        my += y(s);
    }
    mt /= n;
    mo /= n;
    my /= n;
    double stt = 0, soo = 0, sto = 0, sty = 0, soy = 0;
    for (const Sample &s : samples) {
        const double t = s.minutes - mt, o = s.open - mo, v = y(s) - my;
        stt += t * t;
        soo += o * o;
        sto += t * o;
        sty += t * v;
        soy += o * v;
    }
    const double det = stt * soo - sto * sto;
    if (soo <= 0 || det <= 1e-9 * stt * soo)
        return stt > 0 ? sty / stt : 0.0;
    return (sty * soo - soy * sto) / det;
}

// A least-squares line through (minutes, MiB) points: its slope in MiB a minute and the
// slope's standard error from the residuals (0 with fewer than three points).
struct Line
{
    double slope = 0;
    double error = 0;
};

inline Line fitLine(const std::vector<std::pair<double, double>> &points)
{
    Line line;
    const double n = double(points.size());
    if (n < 2)
        return line;
    double mx = 0, my = 0;
    for (const auto &p : points) {
        mx += p.first;
        my += p.second;
    }
    mx /= n;
    my /= n;
    double sxx = 0, sxy = 0;
    for (const auto &p : points) {
        sxx += (p.first - mx) * (p.first - mx);
        sxy += (p.first - mx) * (p.second - my);
    }
    if (sxx <= 0)
        return line;
    line.slope = sxy / sxx;
    if (n < 3)
        return line;
    double residuals = 0;
    for (const auto &p : points) {
        const double r = p.second - (my + line.slope * (p.first - mx));
        residuals += r * r;
    }
    line.error = std::sqrt(residuals / (n - 2) / sxx);
    return line;
}

// The floor's trend: the lowest resident size of each 5-minute block from `from` on (a
// moment with few windows open, after a trim), fitted against the blocks' middles. The
// samples swing by a hundred MiB with the pictures in flight, which leaves a fit over all of
// them several MiB an hour either way in an hour's run; memory a run strands raises the
// floor, which swings far less. Prints the slope and its standard error from the blocks'
// residuals.
inline void printFloorTrend(const std::vector<Sample> &samples, double from)
{
    constexpr double kBlockMinutes = 5.0;
    std::vector<std::pair<double, double>> floors; // block middle, lowest resident
    for (const Sample &s : samples) {
        if (s.minutes < from)
            continue;
        const double block = std::floor((s.minutes - from) / kBlockMinutes);
        const double middle = from + (block + 0.5) * kBlockMinutes;
        if (floors.empty() || floors.back().first != middle)
            floors.push_back({middle, s.residentMb});
        else
            floors.back().second = std::min(floors.back().second, s.residentMb);
    }
    // A last block cut short by the end of the run has fewer chances of a low moment.
    if (!floors.empty() && samples.back().minutes < floors.back().first + kBlockMinutes / 2)
        floors.pop_back();
    if (floors.size() < 3) {
        std::printf("too few whole blocks of %.0f min after %.0f min for a floor trend\n", kBlockMinutes, from);
        return;
    }
    const Line line = fitLine(floors);
    std::printf("floor after %.0f min (lowest of each %.0f min, %d blocks): %.1f to %.1f MiB, %.1f MiB an hour "
                "(standard error %.1f)\n",
                from, kBlockMinutes, int(floors.size()), floors.front().second, floors.back().second,
                line.slope * 60.0, line.error * 60.0);
}

// Growth in MiB an hour from `from` minutes on: from the first and last sample, and the
// least-squares slope.
inline void printGrowth(const std::vector<Sample> &samples, double from)
{
    std::vector<Sample> after;
    for (const Sample &s : samples)
        if (s.minutes >= from)
            after.push_back(s);
    if (after.size() < 2) {
        std::printf("too few samples after %.0f min\n", from);
        return;
    }
    const Sample &first = after.front();
    const Sample &last = after.back();
    const double span = last.minutes - first.minutes;
    double mx = 0, my = 0;
    for (const Sample &s : after) {
        mx += s.minutes;
        my += s.residentMb;
    }
    mx /= double(after.size());
    my /= double(after.size());
    double sxy = 0, sxx = 0;
    for (const Sample &s : after) {
        sxy += (s.minutes - mx) * (s.residentMb - my);
        sxx += (s.minutes - mx) * (s.minutes - mx);
    }
    double lowest = first.residentMb, highest = first.residentMb;
    for (const Sample &s : after) {
        lowest = std::min(lowest, s.residentMb);
        highest = std::max(highest, s.residentMb);
    }
    std::printf("resident at %.1f min %.1f MiB, at %.1f min %.1f MiB (lowest %.1f, highest %.1f after %.0f min)\n",
                first.minutes, first.residentMb, last.minutes, last.residentMb, lowest, highest, from);
    std::printf("growth after %.0f min: %.1f MiB an hour (first to last), %.1f MiB an hour (fit)\n", from,
                span > 0 ? (last.residentMb - first.residentMb) * 60.0 / span : 0.0, sxx > 0 ? sxy / sxx * 60.0 : 0.0);
    const double resident = adjustedSlope(after, [](const Sample &s) { return s.residentMb; }) * 60.0;
    const double stranded =
        adjustedSlope(after, [](const Sample &s) { return s.residentMb - s.inUseMb; }) * 60.0;
    std::printf("growth after %.0f min with the open windows held apart: %.1f MiB an hour resident, "
                "%.1f MiB an hour resident but not in use\n",
                from, resident, stranded);
}

// The windows of --streams streams, opened and closed one a step.
class Churn
{
public:
    explicit Churn(const Options &options)
        : m_options(options), m_open(size_t(options.streams), nullptr)
    {
    }
    ~Churn() { closeAll(); }
    Churn(const Churn &) = delete;
    Churn &operator=(const Churn &) = delete;

    // One step: between 2 and --open windows stay open; otherwise a coin decides.
    void step()
    {
        const int count = openCount();
        QRandomGenerator *random = QRandomGenerator::global();
        const bool opening = count <= 2 || (count < m_options.open && random->bounded(2) == 0);
        std::vector<int> candidates;
        for (int i = 0; i < m_options.streams; ++i)
            if ((m_open[size_t(i)] == nullptr) == opening)
                candidates.push_back(i);
        if (candidates.empty())
            return;
        const int pick = candidates[size_t(random->bounded(int(candidates.size())))];
        if (opening)
            open(pick);
        else
            close(pick);
        ++m_steps;
    }
    void closeAll()
    {
        for (int i = 0; i < m_options.streams; ++i)
            close(i);
    }
    int openCount() const
    {
        return int(std::count_if(m_open.begin(), m_open.end(), [](SinkView *v) { return v != nullptr; }));
    }
    int steps() const { return m_steps; }

private:
    void open(int i)
    {
        auto *view = new SinkView;
        view->resize(480, 270);
        view->show();
        m_open[size_t(i)] = view;
        VideoClientManager::instance()->startVideo(view, encoderAddress(i), streamId(i), kSourceEncoder, QString(),
                                                   0, false);
    }
    void close(int i)
    {
        SinkView *view = m_open[size_t(i)];
        if (!view)
            return;
        VideoClientManager::instance()->stopVideo(view, encoderAddress(i), streamId(i), kSourceEncoder, 0, false);
        delete view;
        m_open[size_t(i)] = nullptr;
    }

    const Options m_options;
    std::vector<SinkView *> m_open;
    int m_steps = 0;
};

// The encoders, the windows and the sampling of one run.
class WindowChurn
{
public:
    explicit WindowChurn(const Options &options) : m_options(options), m_churn(options) {}
    WindowChurn(const WindowChurn &) = delete;
    WindowChurn &operator=(const WindowChurn &) = delete;

    // Encodes the clip and starts the encoders; false after a line on stderr.
    bool startEncoders()
    {
        const bench::Clip clip = bench::makeClip(QStringLiteral("libx264"), kFps, 2 * kFps, true);
        if (clip.packets.isEmpty()) {
            std::fprintf(stderr, "libx264 encoder missing\n");
            return false;
        }
        const QList<FakeEncoderPicture> playlist =
            FakeEncoder::pictures(clip.packets, quint8(clip.codecType), kFps, 1920, 1080);
        m_encoders = bench::startEncoders(playlist, m_options.streams, encoderAddress);
        return !m_encoders.empty();
    }

    // The table's head, then the windows opened and closed and a row every --sample s
    // for --minutes, in an event loop.
    void run()
    {
        QElapsedTimer clock;
        clock.start();
        double cpu0 = bench::processCpuMs();
        qint64 wall0 = 0;
        std::printf("%8s %9s %9s %9s %9s %6s %7s %5s %6s %5s\n", "minutes", "rss_MiB", "inuse_MiB", "free_MiB",
                    "mmap_MiB", "arenas", "threads", "open", "steps", "cpu%");
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const Heap h = heap();
            const qint64 now = clock.elapsed();
            const double cpu = bench::processCpuMs();
            const double share = now > wall0 ? (cpu - cpu0) * 100.0 / double(now - wall0) : 0;
            cpu0 = cpu;
            wall0 = now;
            const Sample s{double(now) / 60000.0, double(residentKb()) / 1024.0, h.inUseMb + h.mappedMb,
                           m_churn.openCount()};
            m_samples.push_back(s);
            std::printf("%8.2f %9.1f %9.1f %9.1f %9.1f %6d %7d %5d %6d %5.0f\n", s.minutes, s.residentMb,
                        h.inUseMb, h.freeMb, h.mappedMb, h.arenas, processThreadCount(), m_churn.openCount(),
                        m_churn.steps(), share);
            std::fflush(stdout);
        });
        sampler.start(m_options.sampleS * 1000);

        QTimer stepper;
        stepper.setSingleShot(true);
        double nextCheckpoint = m_options.checkpointMin;
        QObject::connect(&stepper, &QTimer::timeout, [&] {
            const double minutes = double(clock.elapsed()) / 60000.0;
            if (m_options.checkpointMin > 0 && minutes >= nextCheckpoint) {
                checkpoint(minutes);
                nextCheckpoint += m_options.checkpointMin;
            } else {
                m_churn.step();
            }
            stepper.start(m_options.churnMs + int(QRandomGenerator::global()->bounded(m_options.churnMs + 1)));
        });
        stepper.start(0);

        QTimer trimmer;
        QObject::connect(&trimmer, &QTimer::timeout, [] { malloc_trim(0); });
        if (m_options.trimS > 0)
            trimmer.start(m_options.trimS * 1000);
        if (m_options.programTrim)
            startHeapTrimming();

        QEventLoop loop;
        QTimer::singleShot(m_options.minutes * 60000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // The growth an hour after the first 10 minutes (after the first third in runs of 10
    // minutes or less) and the steps made.
    void printReport() const
    {
        const double from = m_options.minutes > 10 ? 10.0 : m_options.minutes / 3.0;
        printGrowth(m_samples, from);
        printFloorTrend(m_samples, from);
        printCheckpointTrend(from);
        std::printf("%d window steps\n", m_churn.steps());
    }

    // Every --checkpoint minutes the windows all close and, once their threads are gone and
    // the allocator has trimmed as the run's setting trims, the resident size is taken:
    // the same state each time, without the pictures in flight that swing the samples by a
    // hundred MiB, so what the churn strands shows as the checkpoints' trend.
    void checkpoint(double minutes)
    {
        m_churn.closeAll();
        const bool ended = QTest::qWaitFor([] { return clientThreads() == 0; }, 10000);
        QTest::qWait(2000);
        if (m_options.programTrim || m_options.trimS > 0)
            malloc_trim(0);
        const Heap h = heap();
        const double resident = double(residentKb()) / 1024.0;
        m_checkpoints.push_back({minutes, resident});
        std::printf("checkpoint at %.2f min: resident %.1f MiB, in use %.1f MiB, free %.1f MiB, mapped %.1f MiB, "
                    "%d threads%s\n",
                    minutes, resident, h.inUseMb, h.freeMb, h.mappedMb, processThreadCount(),
                    ended ? "" : ", a stream thread still running");
        std::fflush(stdout);
    }

    // The checkpoints' trend from `from` minutes on.
    void printCheckpointTrend(double from) const
    {
        std::vector<std::pair<double, double>> after;
        for (const auto &c : m_checkpoints)
            if (c.first >= from)
                after.push_back(c);
        if (after.size() < 3) {
            std::printf("too few checkpoints after %.0f min for a trend\n", from);
            return;
        }
        const Line line = fitLine(after);
        std::printf("checkpoints after %.0f min (%d, every window closed): %.1f to %.1f MiB, %.1f MiB an hour "
                    "(standard error %.1f)\n",
                    from, int(after.size()), after.front().second, after.back().second, line.slope * 60.0,
                    line.error * 60.0);
    }

    // Closes every window; true once no stream client's thread is left (bounded).
    bool closeWindows()
    {
        m_churn.closeAll();
        return QTest::qWaitFor([] { return clientThreads() == 0; }, 30000);
    }
    // Threads named as the stream clients name theirs (the room's threads that carry the
    // program's name are not counted).
    static int clientThreads()
    {
        return liveThreadsNamed(clientThreadNames());
    }

private:
    const Options m_options;
    std::vector<std::unique_ptr<FakeEncoder>> m_encoders;
    Churn m_churn; // after the encoders: its windows close before they go
    std::vector<Sample> m_samples;
    std::vector<std::pair<double, double>> m_checkpoints; // minutes, resident MiB
};

} // namespace churn
