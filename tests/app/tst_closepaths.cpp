// The ways the whole program ends besides a page's close: a signal as a PC's shutdown or a
// terminal sends runs the same bounded close (what waits is stored or named, the exit line
// written), and a start refused because another instance runs writes its line in the log's
// one format.
#include "programrun.h"
#include "tempdb.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace ProgramRun;

class TestClosePaths : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!LoopbackNamespace::available())
            QSKIP(LoopbackNamespace::skipReason());
    }

    // The program holds three changes of another PC that wait for a file another program
    // holds, and gets a signal: the event loop ends, the close stores them when the file
    // is let go meanwhile, or names each and marks the file when it stays held; the exit
    // line comes last and the exit code is the loop's. A mark makes the next start ask the
    // management node before it builds the pages.
    void signalRunsTheClose_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("released");
        QTest::newRow("SIGTERM, the file let go") << int(SIGTERM) << true;
        QTest::newRow("SIGTERM, the file held") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP, the file held") << int(SIGHUP) << false;
        QTest::newRow("SIGINT, the file let go") << int(SIGINT) << true;
    }
    void signalRunsTheClose()
    {
        QFETCH(int, signal);
        QFETCH(bool, released);
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        folder.writeConfig(0, "en");
        QVERIFY(folder.writeOnePageIndex());
        IpcTmp ipc;
        QMap<QString, QString> env{{"VELSTRO_DRIVER_ACTION", "heldsignal"}};
        if (released)
            env.insert("VELSTRO_DRIVER_RELEASE", "quit");
        Program p(folder, ipc.path(), env);
        QDeadlineTimer started(120000);
        while (!p.report().contains(QStringLiteral("ready")) && !started.hasExpired()
               && p.process().state() != QProcess::NotRunning)
            p.process().waitForReadyRead(100);
        QVERIFY2(p.report().contains(QStringLiteral("ready")), p.stderrText().right(2000).constData());
        QVERIFY(p.signal(signal));
        // A hang guard only: the close's own bound is a few seconds.
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process().exitCode(), 0);
        const QByteArray err = p.stderrText();
        QVERIFY2(err.contains(QByteArray("signal ") + QByteArray::number(signal) + " ("), err.right(2000).constData());
        QVERIFY2(err.trimmed().endsWith("---------->exit"), err.right(300).constData());
        const QString db = QFileInfo(folder.path(), p.report().value("dbPath")).absoluteFilePath();
        QVERIFY2(QFile::exists(db), qPrintable(db));
        const QStringList stored = TempDb::query(db, "SELECT id FROM dp_wall_window WHERE wall_id = 1 ORDER BY id");
        const bool marked = QFile::exists(db + ".unstored-peer-changes");
        if (released) {
            QCOMPARE(stored, (QStringList{"1", "2", "3"}));
            QVERIFY(!err.contains("not stored at exit"));
            QVERIFY(!marked);
        } else {
            QCOMPARE(stored, QStringList{});
            QCOMPARE(err.count("database write not stored at exit: incoming change cmd openwindow"), 3);
            QVERIFY(marked);
        }

        // The next start, with a management node set: after another PC's changes were
        // left, no page is built (none tells the nodes what the file holds) before the
        // node has answered.
        QCOMPARE(TempDb::exec(db, "DELETE FROM dp_sys_config WHERE name = 'config' AND \"key\" = 'manager_ip';"
                                  "INSERT INTO dp_sys_config (name, \"key\", value) "
                                  "VALUES ('config', 'manager_ip', '127.0.0.20')"),
                 0);
        Program next(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "report"}});
        QVERIFY(next.waitForFinished());
        QCOMPARE(next.process().exitCode(), 0);
        QCOMPARE(next.report().value("pages"), QString(released ? "1" : "0"));
        QCOMPARE(next.stderrText().contains("the management nodes' state is fetched before the pages"), !released);
    }

    // The line a refused start writes has the empty source position of every other line.
    void refusedStartLineHasTheLogsFormat()
    {
        IpcTmp ipc;
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        folder.writeConfig(1, "en");
        HeldSegment running(ipc.path());
        QVERIFY(running.held());
        Program second(folder, ipc.path(), {{"VELSTRO_DRIVER_PROMPT", "print"}});
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.process().exitCode(), 255);
        QFile log(folder.path("tarvoxen_log/Templog.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        const QRegularExpression line(QStringLiteral("^Warning  \\| \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| :0,  \\| "
                                                     "another instance of the program is running: this start ends$"),
                                      QRegularExpression::MultilineOption);
        QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestClosePaths)
#include "tst_closepaths.moc"
