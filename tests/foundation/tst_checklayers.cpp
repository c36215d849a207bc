// The layering check: no target of a lower src/ folder links one of a higher folder,
// on this tree and on small projects made to break the rule.
#include "testenv.h"
#include "testfiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The exit code stays -1 unless the script ended by itself, so a run that timed out, crashed or
// never started cannot match the 0, 1 or 2 the tests expect.
struct CheckRun
{
    int exitCode = -1;
    QString output; // standard output and error
};

// Runs the script of the project's own tree with sourceDir as its one argument, so the small
// projects are judged by the same script as the real one. Blocks until the script ends or
// timeoutMs runs out.
CheckRun runCheck(const QString &sourceDir, int timeoutMs)
{
    QProcess process;
    // setProcessEnvironment replaces the whole environment. Starting from the inherited one keeps
    // PATH and the like, with CMAKE added on top.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CMAKE", VELSTRO_CMAKE);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(TestEnv::sourceDir() + "/scripts/check-layers", {sourceDir});
    CheckRun run;
    // After the kill a second, bounded wait lets the process go before its output is read, so what
    // it printed up to then still reaches the failure message.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.output = "timed out: " + QString::fromUtf8(process.readAll());
        return run;
    }
    run.output = QString::fromUtf8(process.readAll());
    // exitCode() means nothing after a crash, so -1 is left standing then.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

} // namespace

class TestCheckLayers : public QObject
{
    Q_OBJECT
private slots:
    void projectTreeHasNoUpwardLink()
    {
        const CheckRun run = runCheck(TestEnv::sourceDir(), 240000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(!run.output.contains("upward link"), qPrintable(run.output));
    }

    // The expected codes are 0 for a clean project, 1 for an upward link and 2 when the project
    // could not be judged.
    void smallProjects_data()
    {
        QTest::addColumn<QString>("layers");   // src/CMakeLists.txt's folder list
        QTest::addColumn<QVariantMap>("folders"); // folder -> its CMakeLists.txt
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line"); // a line the check must print; empty: none expected

        // With the order base, core, app every link in these three texts points down. INTERFACE
        // libraries need no source files.
        const QString base = "add_library(velstro_base INTERFACE)\n";
        const QString core = "add_library(velstro_core INTERFACE)\n"
                             "target_link_libraries(velstro_core INTERFACE velstro_base)\n";
        const QString app = "add_library(velstro_app INTERFACE)\n"
                            "target_link_libraries(velstro_app INTERFACE velstro_core velstro_base)\n";
        QTest::newRow("links down only") << "base core app" << QVariantMap{{"base", base}, {"core", core}, {"app", app}}
                                         << 0 << QString();
        // velstro_base names velstro_core before that folder is added, which CMake accepts because
        // it resolves link names only when generating.
        QTest::newRow("interface link up")
            << "base core app"
            << QVariantMap{{"base", base + "target_link_libraries(velstro_base INTERFACE velstro_core)\n"},
                           {"core", core}, {"app", app}}
            << 1 << "upward link: velstro_base (src/base) links velstro_core (src/core)";
        // The link is PRIVATE and the target is not named after its folder, so looking only at
        // interface links or at one library per folder would miss it.
        QTest::newRow("private link up from a folder's second library")
            << "base core app"
            << QVariantMap{{"base", base},
                           {"core", core + "add_library(velstro_core_logic STATIC logic.c)\n"
                                           "target_link_libraries(velstro_core_logic PRIVATE velstro_app)\n"},
                           {"app", app}}
            << 1 << "upward link: velstro_core_logic (src/core) links velstro_app (src/app)";
        // The same three folders as in the first row. Only the list differs: app now stands below
        // core, so its unchanged link to core points up.
        QTest::newRow("order comes from the folder list")
            << "base app core" << QVariantMap{{"base", base}, {"core", core}, {"app", app}}
            << 1 << "upward link: velstro_app (src/app) links velstro_core (src/core)";
        QTest::newRow("link inside one folder")
            << "base pages"
            << QVariantMap{{"base", base},
                           {"pages", "add_library(velstro_pagefile INTERFACE)\n"
                                     "add_library(velstro_pages INTERFACE)\n"
                                     "target_link_libraries(velstro_pages INTERFACE velstro_pagefile velstro_base)\n"}}
            << 0 << QString();
        // The generated src/CMakeLists.txt adds only the listed folders, so CMake never reads
        // src/extra, yet the check must still report it.
        QTest::newRow("folder missing from the list")
            << "base core" << QVariantMap{{"base", base}, {"core", core}, {"extra", "add_library(velstro_extra INTERFACE)\n"}}
            << 2 << "check-layers: src/extra declares targets but is not in the layer list of src/CMakeLists.txt";
        QTest::newRow("project that does not configure")
            << "base core" << QVariantMap{{"base", base}, {"core", core + "message(FATAL_ERROR \"broken\")\n"}}
            << 2 << QString();
    }
    void smallProjects()
    {
        QFETCH(QString, layers);
        QFETCH(QVariantMap, folders);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(writeFile(dir.path() + "/CMakeLists.txt",
                          "cmake_minimum_required(VERSION 3.25)\nproject(layered C)\nadd_subdirectory(src)\n"));
        // The list is pasted into the loop, as in foreach(sub base core app). Nothing here creates
        // src/ first, so writeFile must make parent folders.
        QVERIFY(writeFile(dir.path() + "/src/CMakeLists.txt",
                          ("foreach(sub " + layers + ")\n  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub})\n"
                           "    add_subdirectory(${sub})\n  endif()\nendforeach()\n").toUtf8()));
        for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
            const QString folder = dir.path() + "/src/" + it.key();
            QVERIFY(writeFile(folder + "/CMakeLists.txt", it.value().toString().toUtf8()));
            QVERIFY(writeFile(folder + "/logic.c", "int logic(void) { return 0; }\n"));
        }
        const CheckRun run = runCheck(dir.path(), 120000);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.output));
        // Splitting first makes contains() compare whole lines, so the expected text inside a
        // longer line is not enough.
        if (!line.isEmpty())
            QVERIFY2(run.output.split('\n').contains(line), qPrintable(run.output));
        // Only exit code 1 may come with a reported link. A clean or unjudged project must not
        // print one.
        if (exitCode != 1)
            QVERIFY2(!run.output.contains("upward link"), qPrintable(run.output));
    }
};

QTEST_GUILESS_MAIN(TestCheckLayers)
#include "tst_checklayers.moc"
