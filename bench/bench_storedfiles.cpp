// What a hostile stored database costs the whole program beside its harmless twin: each
// case is a copy of the bundled run folder whose database holds
//   twin      a small installation: ten rows in every table, 4 polling sources of 16 steps
//   polls     the twin plus 1,024 polling sources of 4,096 steps each
//   tables    a million rows in every table of both files, each wall, matrix, node and
//             source of its own (StoredTables::Shape::Spread)
//   defaults  a million rows in every table, all on wall and matrix 0 (Shape::Defaults)
//   decoders  the twin plus a million decoders
//   sources   the twin plus a million encoder sources
// and the program (program_probe: the real start-up with a probe) is started on it, in a
// loopback-only namespace, several times. For each run: the time to the GUI's first
// answer, the longest GUI wait in the seconds after, the time to open the settings window
// and the longest wait after that, and the resident peak.
// The client's indexes are made in each file first, and how long that took is printed: the
// first start on a file without them pays it once.
// The files are made once into the folder given (kept for later runs; about 3 GB with
// "tables"). Run by hand, for example:
//   build-tests/bin/bench_storedfiles /var/tmp/storedfiles [repeats 3] [case ...]
#include "db/dbfilecheck.h"
#include "netns.h"
#include "storedtables.h"
#include "tempdb.h"
#include "testenv.h"

#include "benchcommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int kTwinRows = 10;
constexpr int kMillion = 1000000;

// Makes the case's two database files in folder from the bundled ones, unless made before.
bool makeCase(const QString &name, const QString &folder)
{
    if (QFileInfo::exists(folder + "/done"))
        return true;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString bundled = TestEnv::runDir() + "/Resources/data/database/";
    if (!QFile::copy(bundled + "Velstro.db", folder + "/Velstro.db") ||
        !QFile::copy(bundled + "Velstro_Log.db", folder + "/Velstro_Log.db"))
        return false;
    bool ok = true;
    for (const QString file : {"Velstro.db", "Velstro_Log.db"}) {
        sqlite3 *db = nullptr;
        sqlite3_open(QString(folder + "/" + file).toUtf8().constData(), &db);
        ok = ok && StoredTables::exec(db, "BEGIN");
        const bool main = file == QLatin1String("Velstro.db");
        if (name == "tables")
            ok = ok && StoredTables::fillEveryTable(db, kMillion, StoredTables::Shape::Spread);
        else if (name == "defaults")
            ok = ok && StoredTables::fillEveryTable(db, kMillion, StoredTables::Shape::Defaults);
        else
            ok = ok && StoredTables::fillEveryTable(db, kTwinRows, StoredTables::Shape::Spread);
        if (main && name == "polls")
            ok = ok && StoredTables::storePolls(db, 1024, 4096);
        else if (main && name != "tables" && name != "defaults")
            ok = ok && StoredTables::storePolls(db, 4, 16);
        if (main && name == "decoders")
            ok = ok && StoredTables::storeDecoders(db, kMillion);
        if (main && name == "sources")
            ok = ok && StoredTables::storeEncoders(db, kMillion);
        ok = ok && StoredTables::exec(db, "COMMIT");
        sqlite3_close(db);
    }
    return ok && QFile(folder + "/done").open(QIODevice::WriteOnly);
}

struct Run
{
    QMap<QString, qint64> values;
    QString error;
};

Run runProgram(const QString &caseFolder)
{
    Run run;
    QTemporaryDir dir(QDir::tempPath() + "/storedfiles-XXXXXX");
    QTemporaryDir home;
    const QString db = dir.path() + "/Resources/data/database/";
    if (!TestEnv::copyTree(TestEnv::runDir() + "/Resources", dir.path() + "/Resources") ||
        !QFile::remove(db + "Velstro.db") || !QFile::remove(db + "Velstro_Log.db") ||
        !QFile::copy(caseFolder + "/Velstro.db", db + "Velstro.db") ||
        !QFile::copy(caseFolder + "/Velstro_Log.db", db + "Velstro_Log.db")) {
        run.error = "could not make the run folder";
        return run;
    }
    QFile config(dir.path() + "/config.ini");
    config.open(QIODevice::WriteOnly);
    config.write("[log]\non=0\nlangauge=en\n");
    config.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_SCREEN_SCALE_FACTORS");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("TMPDIR", home.path());
    env.insert("LC_ALL", "C");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(PROGRAM_PROBE), QStringList());
    // The program's own lines are not wanted; its report is.
    if (!program.waitForFinished(600000)) {
        program.kill();
        program.waitForFinished();
        run.error = "no report within 600 s";
    }
    for (const QByteArray &line : program.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            run.values.insert(QString::fromUtf8(line.left(eq)), line.mid(eq + 1).toLongLong());
    }
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int isolated = LoopbackNamespace::rerunIsolated();
    if (isolated >= 0)
        return isolated;
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_storedfiles FOLDER [repeats] [case ...]\n");
        return 2;
    }
    const QString folder = args.takeFirst();
    const int repeats = args.isEmpty() ? 3 : std::max(1, args.takeFirst().toInt());
    const QStringList cases = args.isEmpty() ? QStringList{"twin", "polls", "tables", "defaults", "decoders", "sources"} : args;
    bench::printMachine();
    for (const QString &name : cases) {
        QElapsedTimer making;
        making.start();
        if (!makeCase(name, folder + "/" + name)) {
            std::fprintf(stderr, "%s: could not make the files\n", qPrintable(name));
            return 1;
        }
        const qint64 bytes = QFileInfo(folder + "/" + name + "/Velstro.db").size();
        std::printf("%-9s %6lld MB file (%lld s to make or find)\n", qPrintable(name), bytes >> 20,
                    making.elapsed() / 1000);
        // The first start on a file that lacks the client's indexes makes them, once (one
        // line in the log); the runs below start on the file as that start left it.
        QElapsedTimer indexing;
        indexing.start();
        const int made = SQLiteDB::makeOwnIndexes(folder + "/" + name + "/Velstro.db", SQLiteDB::DbSchema::Main) +
                         SQLiteDB::makeOwnIndexes(folder + "/" + name + "/Velstro_Log.db", SQLiteDB::DbSchema::Log);
        std::printf("  the client's indexes: %d made in %lld ms (what the first start on such a file adds)\n", made,
                    indexing.elapsed());
        for (int i = 0; i < repeats; ++i) {
            const Run run = runProgram(folder + "/" + name);
            const auto v = [&run](const char *key) { return run.values.value(key, -1); };
            std::printf("  run %d: first answer %lld ms, worst wait after %lld ms, settings %lld ms, worst wait "
                        "after %lld ms, resident peak %lld MB%s%s\n",
                        i + 1, v("answerMs"), v("startWorstMs"), v("settingsMs"), v("settingsWorstMs"),
                        v("peakKb") < 0 ? -1 : v("peakKb") / 1024, run.error.isEmpty() ? "" : ", ",
                        qPrintable(run.error));
            std::fflush(stdout);
        }
    }
    std::printf("machine load average at the end %.2f\n", bench::loadAverage());
    return 0;
}
