// The whole program (nodescale_probe: the real start-up with a probe) on a fresh copy of
// the bundled run folder, in a loopback-only namespace, against crowds of stand-in nodes
// (FakeNodeCrowd: half decoders, half encoders, each on its own 127.201.x.y, answering the
// start-up search on the multicast group, the on-line check and the encoder query). For
// each crowd it reports:
//   - the nodes stored after the fresh start's search (decoder and encoder rows);
//   - the poll answers taken per cycle against the nodes polled (all of them answer);
//   - the GUI's longest wait, the resident size, threads and CPU while the operator idles;
//   - the time until the settings window's decoder and encoder lists hold the polled
//     nodes, and the longest GUI wait meanwhile.
// Run by hand, for example:
//   build-tests/bin/bench_nodescale [--nodes 98,512,2048,4096,10000] [--seconds 60] [--busy]
//                                   [--stored-only]
// --busy runs a busy loop on every core beside the program (nice 0, as the program);
// --stored-only leaves out the fresh starts.
#include "fakenodecrowd.h"
#include "netns.h"
#include "programrun.h"

#include "benchcommon.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kBlock = FakeNodeBlock::NodeScaleBench;
const QString kGroup = QStringLiteral("239.1.0.0");

// Multicast and broadcast on loopback: the namespace holds nothing else, so the program's
// start-up search reaches the stand-ins and no one beyond.
bool routeSearchOverLoopback()
{
    const QList<QStringList> commands = {{"link", "set", "lo", "multicast", "on"},
                                         {"route", "add", "224.0.0.0/4", "dev", "lo"},
                                         {"route", "add", "255.255.255.255", "dev", "lo"}};
    for (const QStringList &args : commands) {
        if (QProcess::execute(QStringLiteral("ip"), args) != 0)
            return false;
    }
    return true;
}

FakeNodeInfo standIn(int i)
{
    FakeNodeInfo info;
    info.devType = i % 2 == 0 ? 2 : 1; // decoders and encoders in turn
    info.devModel = 48;
    info.id = 1 + i;
    info.mac = QString::asprintf("02:00:00:%02X:%02X:%02X", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
    return info;
}

QByteArray systemValue(const char *name)
{
    QFile file(QStringLiteral("/proc/sys/net/core/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

struct Cycle
{
    qint64 atMs = 0;
    int taken = 0;
    int polled = 0;
};

struct Run
{
    QMap<QString, qint64> values;
    QByteArray droppedAt;
    QVector<Cycle> state, encoder;
    int decodersStored = -1, encodersStored = -1;
    QString error;
};

int countRows(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

Cycle cycleOf(const QByteArray &value)
{
    const QList<QByteArray> parts = value.split(' ');
    Cycle c;
    c.atMs = parts.value(0).toLongLong();
    c.taken = parts.value(1).toInt();
    c.polled = parts.value(2).toInt();
    return c;
}

// The crowd's nodes written into the run folder's database as a search would have
// stored them: decoders in the decoder table, encoders as encoder sources.
bool storeCrowd(const QString &file, const FakeNodeCrowd &crowd)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK
              && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt *decoder = nullptr, *encoder = nullptr, *grant = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO dp_output_id (id, ip, name, sort) VALUES (?1, ?2, ?3, ?1)", -1,
                                  &decoder, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO dp_source (id, dev_id, name, type, ip, sort, width, height, fps, "
                                      "sub_width, sub_height) VALUES (?1, ?2, ?1, 1, ?3, ?2, 1920, 1080, 30, 640, 360)",
                                  -1, &encoder, nullptr) == SQLITE_OK;
    // Granted to the administrator (id 0), as the search stores them.
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO dp_user_source (user_id, source_id, source_name, trans_type) "
                                      "VALUES (0, ?1, ?1, 0)", -1, &grant, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < crowd.count(); ++i) {
        const QByteArray ip = crowd.ip(i).toLatin1();
        sqlite3_stmt *row = i % 2 == 0 ? decoder : encoder;
        if (row == decoder) {
            sqlite3_bind_int(row, 1, 1 + i);
            sqlite3_bind_text(row, 2, ip.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(row, 3, QByteArray("RX_" + QByteArray::number(i)).constData(), -1, SQLITE_TRANSIENT);
        } else {
            const QByteArray id = "TX_" + QByteArray::number(i);
            sqlite3_bind_text(row, 1, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(row, 2, 1 + i);
            sqlite3_bind_text(row, 3, ip.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(grant, 1, id.constData(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(grant) == SQLITE_DONE;
            sqlite3_reset(grant);
        }
        ok = ok && sqlite3_step(row) == SQLITE_DONE;
        sqlite3_reset(row);
    }
    sqlite3_finalize(decoder);
    sqlite3_finalize(encoder);
    sqlite3_finalize(grant);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

Run runProgram(int seconds, const FakeNodeCrowd *stored)
{
    Run run;
    ProgramRun::RunFolder folder(QStringLiteral(NODESCALE_PROBE));
    ProgramRun::IpcTmp ipc;
    if (!folder.ok() || (stored && !storeCrowd(folder.path("Resources/data/database/Velstro.db"), *stored))) {
        run.error = "could not make the run folder";
        return run;
    }
    folder.writeConfig(0, QStringLiteral("en"));
    ProgramRun::Program program(folder, ipc.path(), {{"VELSTRO_NODESCALE_SECONDS", QString::number(seconds)}},
                                ProgramRun::Program::Namespace::Callers);
    // The settings lists may take minutes at the largest crowds; this bound only ends a hang.
    if (!program.waitForFinished((seconds + 900) * 1000)) {
        program.killNow();
        run.error = "no report in time";
    }
    for (const QByteArray &line : program.stdoutText().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "stateCycle")
            run.state << cycleOf(value);
        else if (key == "encoderCycle")
            run.encoder << cycleOf(value);
        else if (key == "droppedAt")
            run.droppedAt = value;
        else
            run.values.insert(QString::fromLatin1(key), value.toLongLong());
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(folder.path("Resources/data/database/Velstro.db").toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        run.decodersStored = countRows(db, "SELECT COUNT(*) FROM dp_output_id");
        run.encodersStored = countRows(db, "SELECT COUNT(*) FROM dp_source WHERE type = 1");
    }
    sqlite3_close(db);
    return run;
}

// The cycles that polled a list, as "taken/polled" each, and how many lost an answer.
QString cycleText(const QVector<Cycle> &cycles, int *short_)
{
    QStringList out;
    *short_ = 0;
    for (const Cycle &c : cycles) {
        if (c.polled == 0)
            continue;
        out << QStringLiteral("%1/%2").arg(c.taken).arg(c.polled);
        *short_ += c.taken < c.polled ? 1 : 0;
    }
    return out.join(' ');
}

void report(int count, bool stored, const Run &run, const FakeNodeCrowd &crowd, int seconds)
{
    const auto v = [&run](const char *key) { return run.values.value(key, -1); };
    int stateShort = 0, encoderShort = 0;
    const QString states = cycleText(run.state, &stateShort);
    const QString encoders = cycleText(run.encoder, &encoderShort);
    std::printf("%d stand-ins (%d decoders, %d encoders), %s%s%s\n", count, (count + 1) / 2, count / 2,
                stored ? "stored in the file before the start" : "a fresh start", run.error.isEmpty() ? "" : ": ",
                qPrintable(run.error));
    std::printf("  stored after the search: %d decoders, %d encoders (searches heard %d); the poller's receive "
                "buffer %lld bytes\n",
                run.decodersStored, run.encodersStored, crowd.searchesHeard(), v("pollBuffer"));
    std::printf("  on-line cycles, answers taken/nodes polled: %s (%d short)\n", qPrintable(states), stateShort);
    std::printf("  encoder cycles: %d, %d short; taken/polled: %s\n", int(run.encoder.size()), encoderShort,
                qPrintable(encoders.left(120)));
    std::printf("  stand-ins: %d requests, %d answers sent; datagrams the system dropped for full receive "
                "buffers: %lld (at %s)\n",
                crowd.requests(), crowd.answers(), v("udpBufferDrops"), run.droppedAt.constData());
    std::printf("  first answer %lld ms, longest GUI wait over the first %d s %lld ms; idle: CPU %.1f %% of a core, "
                "resident %lld MB, %lld threads\n",
                v("answerMs"), seconds - 20, v("startWorstMs"), v("idleCpuPermille") / 10.0,
                v("residentKb") < 0 ? -1 : v("residentKb") / 1024, v("threads"));
    std::printf("  settings lists complete after %lld ms (%lld decoder rows, %lld encoder rows), longest GUI "
                "wait meanwhile %lld ms; resident peak %lld MB\n",
                v("settingsListsMs"), v("decoderRows"), v("encoderRows"), v("settingsWorstMs"),
                v("peakKb") < 0 ? -1 : v("peakKb") / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int isolated = LoopbackNamespace::rerunIsolated();
    if (isolated >= 0)
        return isolated;
    if (!LoopbackNamespace::isInside()) {
        std::fprintf(stderr, "%s\n", LoopbackNamespace::skipReason());
        return 2;
    }
    QList<int> counts = {98, 512, 2048, 4096, 10000};
    int seconds = 60;
    bool busy = false;
    QList<bool> starts = {false, true};
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--nodes" && i + 1 < args.size()) {
            counts.clear();
            for (const QString &n : args[++i].split(','))
                counts << n.toInt();
        } else if (args[i] == "--seconds" && i + 1 < args.size()) {
            seconds = std::max(40, args[++i].toInt()); // the last 20 s measure the idle CPU
        } else if (args[i] == "--busy") {
            busy = true;
        } else if (args[i] == "--stored-only") {
            starts = {true};
        } else {
            std::fprintf(stderr, "usage: bench_nodescale [--nodes 98,512,...] [--seconds 60] [--busy] [--stored-only]\n");
            return 2;
        }
    }
    if (!routeSearchOverLoopback()) {
        std::fprintf(stderr, "could not route multicast over loopback in the namespace\n");
        return 1;
    }
    bench::printMachine();
    std::printf("receive buffer limits: default %s, max %s bytes\n", systemValue("rmem_default").constData(),
                systemValue("rmem_max").constData());
    std::atomic<bool> spinning{busy};
    std::vector<std::thread> loops;
    if (busy) {
        for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i)
            loops.emplace_back([&spinning] {
                volatile unsigned long n = 0;
                while (spinning.load(std::memory_order_relaxed))
                    n = n + 1;
            });
        std::printf("a busy loop on each of %zu cores\n", loops.size());
    }
    for (int count : counts) {
        FakeNodeCrowd crowd(kBlock, count, standIn);
        if (!crowd.listenBinary() || !crowd.listenCommands() || !crowd.listenSearch(8803, kGroup, kGroup, 8803)) {
            std::fprintf(stderr, "%d stand-ins: %s\n", count, qPrintable(crowd.bindError()));
            return 1;
        }
        crowd.start();
        // A fresh start finds the nodes by its search; a start on a file that holds them
        // already polls them all, whatever the search keeps.
        for (const bool stored : starts) {
            crowd.resetCounts();
            report(count, stored, runProgram(seconds, stored ? &crowd : nullptr), crowd, seconds);
        }
    }
    spinning = false;
    for (std::thread &t : loops)
        t.join();
    std::printf("machine load average at the end %.2f\n", bench::loadAverage());
    return 0;
}
