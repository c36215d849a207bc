// The ways the whole program ends besides a page's close: a signal as a PC's shutdown or a
// terminal sends runs the same bounded close (what waits is stored or named, the exit line
// written), and a start refused because another instance runs writes its line in the log's
// one format.
#include "besidesleep.h"
#include "programrun.h"
#include "tempdb.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace ProgramRun;

namespace {

// The close stores for at most 5 s; what follows it (the exit line, the process's end) is
// quick. Twice that leaves room without reaching the minutes a start that ran on took.
constexpr int kCloseBoundMs = 10000;

} // namespace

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
        QVERIFY2(p.waitForReport(QStringLiteral("ready")), p.stderrText().right(2000).constData());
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

    // A quit from the pages while changes of another PC wait for a file another program
    // holds asks how to go on, with their number: told to wait, the program stays until
    // the file is let go and everything is stored, then ends; told to quit, it ends within
    // the close's bound and its account names the writes it drops (a read waiting beside
    // them is counted apart). Nothing waiting: no question.
    void quitWhileChangesWait_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("told to wait") << "wait";
        QTest::newRow("told to quit without them") << "drop";
        QTest::newRow("nothing waits") << "";
    }
    void quitWhileChangesWait()
    {
        QFETCH(QString, answer);
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        folder.writeConfig(0, "en");
        QVERIFY(folder.writeOnePageIndex());
        IpcTmp ipc;
        Program p(folder, ipc.path(),
                  {{"VELSTRO_DRIVER_ACTION", answer.isEmpty() ? "close" : "heldquit"}, {"VELSTRO_DRIVER_QUIT", answer}});
        if (!answer.isEmpty()) {
            QVERIFY2(p.waitForReport(QStringLiteral("quitting")), p.stderrText().right(2000).constData());
        }
        // A hang guard only: the bound of a quit without them is checked below against the
        // close's own clock.
        bool finished = false;
        const BesideSleep run = timeBesideSleep(kCloseBoundMs, [&] { finished = p.waitForFinished(120000); });
        QVERIFY(finished);
        const qint64 endedAt = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(p.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process().exitCode(), 0);
        const QByteArray out = p.stdoutText();
        const QByteArray err = p.stderrText();
        QVERIFY2(err.trimmed().endsWith("---------->exit"), err.right(300).constData());
        if (answer.isEmpty()) {
            QVERIFY2(!out.contains("quitAsked="), out.constData());
            QVERIFY(!err.contains("not stored at exit"));
            return;
        }
        QVERIFY2(out.contains("quitAsked=3 changes are not stored yet"), out.constData());
        const QString db = QFileInfo(folder.path(), p.report().value("dbPath")).absoluteFilePath();
        const QStringList stored = TempDb::query(db, "SELECT id FROM dp_wall_window WHERE wall_id = 1 ORDER BY id");
        const bool marked = QFile::exists(db + ".unstored-peer-changes");
        if (answer == QLatin1String("wait")) {
            QVERIFY(out.contains("quitWaiting=1"));
            QCOMPARE(stored, (QStringList{"1", "2", "3"}));
            QVERIFY2(!err.contains("not stored at exit"), err.right(2000).constData());
            QVERIFY(!marked);
        } else {
            const qint64 tookMs = endedAt - p.report().value(QStringLiteral("quitting")).toLongLong();
            QVERIFY2(tookMs < kCloseBoundMs + run.lateMs,
                     qPrintable(QString("%1 ms since quitting; %2").arg(tookMs).arg(QString::fromLatin1(run.text()))));
            QVERIFY(!out.contains("quitWaiting=1"));
            QCOMPARE(stored, QStringList{});
            QCOMPARE(err.count("database write not stored at exit: incoming change cmd openwindow"), 3);
            QCOMPARE(err.count("database write not stored at exit: "), 3);
            QVERIFY2(err.contains("database writes not stored at exit: 3,"), err.right(2000).constData());
            QVERIFY2(err.contains("database reads not made at exit, nothing of them to store: "),
                     err.right(2000).constData());
            QVERIFY(marked);
        }
    }

    // A signal while the start waits (its indexes being made, the polling sources being
    // read) or works on (the pages about to be built) stops the start and runs the close:
    // the program ends within the close's bound instead of running on.
    void signalDuringTheStartCloses_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("indexes being made") << "indexes";
        QTest::newRow("polling sources being read") << "polling sources";
        QTest::newRow("pages about to be built") << "pages";
    }
    void signalDuringTheStartCloses()
    {
        QFETCH(QString, moment);
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        folder.writeConfig(0, "en");
        QVERIFY(folder.writeOnePageIndex());
        const QString db = folder.path("Resources/data/database/Velstro.db");
        // A file that lacks one of the client's indexes has them made at start.
        if (moment == QLatin1String("indexes"))
            QCOMPARE(TempDb::exec(db, "DROP INDEX dp_wall_order"), 0);
        IpcTmp ipc;
        Program p(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "moment"}, {"VELSTRO_DRIVER_MOMENT", moment}});
        QVERIFY2(p.waitForReport(QStringLiteral("moment"), moment), p.stderrText().right(2000).constData());
        QVERIFY(p.signal(SIGTERM));
        bool finished = false;
        const BesideSleep run = timeBesideSleep(kCloseBoundMs, [&] { finished = p.waitForFinished(120000); });
        QVERIFY(finished);
        QVERIFY2(run.within(), run.text().constData());
        QCOMPARE(p.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process().exitCode(), 0);
        const QByteArray err = p.stderrText();
        QVERIFY2(err.contains("the start stopped at a signal"), err.right(2000).constData());
        QVERIFY2(err.trimmed().endsWith("---------->exit"), err.right(300).constData());
        // The signal came before the pages: none is built.
        QCOMPARE(p.report().value("pagesAtExit"), QString("0"));
        if (moment == QLatin1String("indexes")) {
            QVERIFY2(err.contains("are not made, the program closes"), err.right(2000).constData());
            QCOMPARE(TempDb::query(db, "SELECT count(*) FROM sqlite_master WHERE name = 'dp_wall_order'"),
                     QStringList{"0"});
        }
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
