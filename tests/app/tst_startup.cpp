// The whole program started as an operator starts it: each run in a loopback-only
// network namespace, from its own run folder (a copy of the executable and the
// Resources tree), with its own HOME and TMPDIR.
#include "besidesleep.h"
#include "programrun.h"
#include "tempdb.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <memory>

using namespace ProgramRun;

namespace {

// What a refused start's message box shows (title|text|kept on top), by language index.
const char *const kRefusalBox[] = {
    "提示|程序已在运行，不能再次启动。|1",
    "提示|程式已在執行，不能再次啟動。|1",
    "Notice|The program is already running; it cannot be started a second time.|1",
    "Уведомление|Программа уже запущена; запустить её второй раз нельзя.|1",
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!LoopbackNamespace::available())
            QSKIP(LoopbackNamespace::skipReason());
    }

    void firstStartCreatesConfigAndReachesTheLoop()
    {
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        IpcTmp ipc;
        Program p(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "report"}});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process().exitCode(), 0);
        QSettings config(folder.path("config.ini"), QSettings::IniFormat);
        QCOMPARE(config.value("/log/on").toInt(), 1);
        // The FFmpeg line comes before the file log exists; from the config step on,
        // lines go to the file.
        const QByteArray err = p.stderrText();
        QVERIFY2(err.contains("FFmpeg version is: ffmpeg_version .\navcodec version is: "), err.constData());
        QFile log(folder.path("tarvoxen_log/Templog.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logText = log.readAll();
        QVERIFY(!logText.contains("FFmpeg version"));
        // Only loopback here: no usable card, so nothing is selected.
        QVERIFY2(logText.contains("no ip select "), logText.constData());
        QVERIFY(logText.contains("---------->exit"));
        const auto values = p.report();
        QCOMPARE(values.value("selectedIp"), QString());
        QCOMPARE(values.value("searchMode"), QString("1"));
        QCOMPARE(values.value("dbPath"), QString("./Resources/data/database/Velstro.db"));
        QCOMPARE(values.value("logDbPath"), QString("./Resources/data/database/Velstro_Log.db"));
        QCOMPARE(values.value("logTap"), QString("1"));
        QVERIFY(!logText.contains("startup_driver.cpp")); // tap lines stay off the file
        // The shipped index (C locale: English) names two pages; the first is shown.
        QCOMPARE(values.value("pages"), QString("2"));
        QCOMPARE(values.value("visiblePages"), QString("1"));
        QCOMPARE(values.value("maximizedPages"), QString("1"));
        QCOMPARE(values.value("polling"), QString("1"));
        QVERIFY2(logText.contains("MainWindow::openPage11 0"), logText.constData());
        // Set up before the services: broken pipes ignored, high-DPI scaling.
        QCOMPARE(values.value("sigpipeIgnored"), QString("1"));
        QCOMPARE(values.value("highDpi"), QString("1"));
        // The inbound ports: project packages on TCP 8861, outside control on UDP 6104,
        // whose datagrams end in the log.
        QCOMPARE(values.value("packageReceiverPort"), QString("8861"));
        QCOMPARE(values.value("outsideControl"), QString("1"));
        QVERIFY2(logText.contains("onThirdPartyServerData: driver-6104"), logText.constData());
        // Both database files were there: the user folder was not filled.
        QVERIFY(!logText.contains("GlobalData::initDefaultPorfile()"));
        QVERIFY(!QFile::exists(folder.home() + "/Documents/Tarvox"));
        // A normal end leaves no segment behind.
        QVERIFY(!removeSegment(ipc.path()));
    }

    void emptyIndexShowsNoPageAndStartsNoPolling()
    {
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        QVERIFY(QFile::remove(folder.path("Resources/data/Project/config/en/project.projectui")));
        IpcTmp ipc;
        Program p(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "report"}});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.process().exitCode(), 0);
        // No window, no polling, and still the loop ran.
        const auto values = p.report();
        QCOMPARE(values.value("pages"), QString("0"));
        QCOMPARE(values.value("visiblePages"), QString("0"));
        QCOMPARE(values.value("polling"), QString("0"));
    }

    void missingDatabaseFillsTheUserFolderAfterTheLook()
    {
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        folder.writeConfig(0);
        QVERIFY(QFile::remove(folder.path("Resources/data/database/Velstro.db")));
        IpcTmp ipc;
        Program p(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "report"}});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.process().exitCode(), 0);
        const QByteArray err = p.stderrText();
        // Style sheet and fonts first, then the copy, then the second check (which still
        // looks under the working folder, so it fails again and start-up goes on).
        const int look = err.indexOf("qsspathname: "), fonts = err.indexOf("default fontsize pt"),
                  copy = err.indexOf("GlobalData::initDefaultPorfile()");
        QVERIFY2(look >= 0 && fonts > look && copy > fonts, err.constData());
        QCOMPARE(err.count("dbfile is not exist ./Resources/data/database/Velstro.db"), 2);
        QVERIFY(err.indexOf("dbfile is not exist ", copy) > copy);
        const QString userData = folder.home() + "/Documents/Tarvox/Resources/data";
        QVERIFY(QFile::exists(userData + "/database/Velstro_Log.db"));
        QVERIFY(QFile::exists(userData + "/assets/qss/silvery.css"));
        const auto values = p.report();
        QCOMPARE(values.value("dbPath"), QString());
        QCOMPARE(values.value("searchMode"), QString("1"));
    }

    void languageFromConfig_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("storedLanguage");
        QTest::addColumn<int>("expected");
        // The locale is Simplified Chinese (0), so an ignored value stays 0 unless a
        // language is stored, which beats the locale.
        QTest::newRow("en") << "en" << QString() << 2;
        QTest::newRow("zh_tw") << "zh_tw" << QString() << 1;
        QTest::newRow("ru") << "ru" << QString() << 3;
        QTest::newRow("EN is not en") << "EN" << QString() << 0;
        QTest::newRow("zh_cn") << "zh_cn" << QString() << 0;
        QTest::newRow("zh_cn after a stored index 1") << "zh_cn" << "1" << 0;
        QTest::newRow("ZH_CN is not zh_cn") << "ZH_CN" << "1" << 1;
        QTest::newRow("no value keeps the stored index") << "" << "3" << 3;
    }
    void languageFromConfig()
    {
        QFETCH(QString, language);
        QFETCH(QString, storedLanguage);
        QFETCH(int, expected);
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        folder.writeConfig(0, language);
        if (!storedLanguage.isNull()) {
            const QString db = folder.path("Resources/data/database/Velstro.db");
            QCOMPARE(TempDb::exec(db, "DELETE FROM dp_sys_config WHERE name = 'config' AND \"key\" = 'language';"
                                      "INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('config', 'language', '"
                                          + storedLanguage + "')"),
                     0);
        }
        IpcTmp ipc;
        Program p(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "report"}, {"LC_ALL", "zh_CN.UTF-8"}});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.process().exitCode(), 0);
        const auto values = p.report();
        QCOMPARE(values.value("language").toInt(), expected);
        // No table operation ran before start-up knew the database: not one SQL error.
        const QByteArray output = p.stdoutText() + p.stderrText();
        QVERIFY2(!output.contains("error:]") && !output.contains("no such table"), output.constData());
        QVERIFY(!QFile::exists(folder.path("tarvoxen_log"))); // log switch 0: no log file
        QCOMPARE(values.value("logTap"), QString("1")); // the tap runs whatever the switch says
    }

    void earlySettingsObjectReloadsFromTheDatabase_data()
    {
        QTest::addColumn<QString>("storedLanguage");
        QTest::newRow("stored Russian") << "3";
        // The locale (C) already gives English: the choice must still be stored.
        QTest::newRow("no stored language") << QString();
    }
    void earlySettingsObjectReloadsFromTheDatabase()
    {
        // config.ini names a language, so the settings object exists before the
        // database paths are known; start-up must still read the real database.
        QFETCH(QString, storedLanguage);
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        folder.writeConfig(0, "en");
        const QString db = folder.path("Resources/data/database/Velstro.db");
        QCOMPARE(TempDb::exec(db, "DELETE FROM dp_user; DELETE FROM dp_sys_config;"
                                  "INSERT INTO dp_sys_config (name, \"key\", value) VALUES"
                                  " ('sys_setting', 'max_window_video_num', '40'),"
                                  " ('sys_setting', 'search_mode', '0')"),
                 0);
        if (!storedLanguage.isNull()) {
            QCOMPARE(TempDb::exec(db, "INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('config', 'language', '"
                                          + storedLanguage + "')"),
                     0);
        }
        IpcTmp ipc;
        Program p(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "report"}});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.process().exitCode(), 0);
        const auto values = p.report();
        QCOMPARE(values.value("language"), QString("2"));
        QVERIFY(values.value("languageDir").endsWith("/en"));
        QCOMPARE(values.value("maxWindowVideoNum"), QString("40"));
        QCOMPARE(values.value("searchMode"), QString("1"));
        QCOMPARE(values.value("currentUser"), QString("0"));
        const auto stored = [&](const char *group, const char *key) {
            return TempDb::query(db, QString("SELECT value FROM dp_sys_config WHERE name = '%1' AND \"key\" = '%2'")
                                         .arg(group, key));
        };
        QCOMPARE(stored("config", "language"), QStringList{"2"});
        QCOMPARE(stored("sys_setting", "search_mode"), QStringList{"1"});
        const QStringList admin = TempDb::query(db, "SELECT id || '|' || length(pwd) FROM dp_user WHERE name = 'admin'");
        QCOMPARE(admin, QStringList{"0|48"});
    }

    // No management node: the first page shows the search overlay, the search ends at
    // its real timing (about 4.05 s without an answer), the overlay goes and matrix 0
    // is stored. Simplified Chinese, whose translation keeps the Chinese source texts.
    void searchAtStartWithoutManagementNode()
    {
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        folder.writeConfig(0);
        const QString db = folder.path("Resources/data/database/Velstro.db");
        QCOMPARE(TempDb::exec(db, "DELETE FROM dp_matrix WHERE id = 0;"
                                  "DELETE FROM dp_sys_config WHERE \"key\" IN ('manager_ip', 'language');"
                                  "INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('config', 'manager_ip', '')"),
                 0);
        IpcTmp ipc;
        Program p(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "search"}, {"LC_ALL", "zh_CN.UTF-8"}});
        QVERIFY(p.waitForFinished(40000));
        QCOMPARE(p.process().exitCode(), 0);
        const auto values = p.report();
        QCOMPARE(values.value("searchTip"), QString("正在检索节点"));
        // Timed from before the search starts: not before the search's end; after it as
        // soon as the machine's load lets the search's timers run, the bound grown by how
        // late a thread sleeping as long beside it woke (an overlay left standing meets the
        // driver's 20-s deadline).
        const int shownMs = values.value("searchShownMs").toInt();
        const int lateMs = values.value("searchLateMs").toInt();
        QCOMPARE(values.value("searchBoundMs"), QString("12000"));
        QVERIFY2(shownMs >= 3900 && shownMs <= 12000 + lateMs,
                 qPrintable(QString("shown %1 ms, a sleeper beside it woke %2 ms late").arg(shownMs).arg(lateMs)));
        QCOMPARE(values.value("matrix0"), QString("矩阵|3|3|1"));
        QCOMPARE(TempDb::query(db, "SELECT name FROM dp_matrix WHERE id = 0"), QStringList{"矩阵"});
    }

    void inheritedScaleFactorsAreDiscarded()
    {
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        folder.writeConfig(0);
        IpcTmp ipc;
        Program p(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "report"}, {"QT_SCREEN_SCALE_FACTORS", "2"}});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.process().exitCode(), 0);
        QCOMPARE(p.report().value("scale"), QString("[]"));
    }

    // The shipped main page listed 300 times in three spellings (one a link) costs what
    // the index listing it once costs: one page, as many widgets, one line.
    void repeatedIndexEntriesBuildOnePage()
    {
        QMap<QString, QString> once, repeated;
        QByteArray repeatedErr;
        for (int times : {1, 300}) {
            RunFolder folder(STARTUP_DRIVER);
            QVERIFY(folder.ok());
            folder.writeConfig(0, "en");
            const QString dir = folder.path("Resources/data/Project/config/en");
            QVERIFY(QFile::link("main.json", dir + "/link.json"));
            const QStringList spellings{"main.json", "./main.json", "link.json"};
            QStringList entries;
            for (int i = 0; i < times; ++i)
                entries << QString(R"({"File":"%1","MainPage":1,"PlaceId":1})").arg(spellings[i % spellings.size()]);
            // Read before the shipped project.projectui, first in name order.
            QVERIFY(writeFile(dir + "/index.projectui", ("{\"Page\":[" + entries.join(',') + "]}").toUtf8()));
            IpcTmp ipc;
            Program p(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "report"}});
            QVERIFY(p.waitForFinished());
            QCOMPARE(p.process().exitCode(), 0);
            (times == 1 ? once : repeated) = p.report();
            if (times > 1)
                repeatedErr = p.stderrText();
        }
        QCOMPARE(once.value("pages"), QString("1"));
        QCOMPARE(repeated.value("pages"), QString("1"));
        QVERIFY(once.value("widgets").toInt() > 1);
        QCOMPARE(repeated.value("widgets"), once.value("widgets"));
        QCOMPARE(repeatedErr.count("299 entries repeat a page"), 1);
    }

    // The program closed while another program holds its database file and changes wait
    // for it: the close ends within seconds (not a minute per change) and names in the log
    // each change it could not store.
    void closeWithTheFileHeldEnds()
    {
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        folder.writeConfig(0, "en");
        QVERIFY(folder.writeOnePageIndex());
        IpcTmp ipc;
        Program p(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "heldclose"}});
        QDeadlineTimer started(120000);
        while (!p.report().contains(QStringLiteral("closing")) && !started.hasExpired()
               && p.process().state() != QProcess::NotRunning)
            p.process().waitForReadyRead(100);
        QVERIFY2(p.report().contains(QStringLiteral("closing")), p.stderrText().right(2000).constData());
        // A hang guard only: the bound is checked below against the close's own clock, and
        // grows by how late a thread sleeping as long beside the wait woke.
        bool finished = false;
        const BesideSleep run = timeBesideSleep(10000, [&] { finished = p.waitForFinished(120000); });
        QVERIFY(finished);
        const qint64 tookMs = QDateTime::currentMSecsSinceEpoch() - p.report().value(QStringLiteral("closing")).toLongLong();
        QVERIFY2(tookMs < 10000 + run.lateMs,
                 qPrintable(QString("%1 ms since closing; %2").arg(tookMs).arg(QString::fromLatin1(run.text()))));
        QCOMPARE(p.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process().exitCode(), 0);
        const QByteArray err = p.stderrText();
        QVERIFY(err.contains("database held by another program"));
        QCOMPARE(err.count("database write not stored at exit: incoming change cmd openwindow"), 3);
        QVERIFY2(err.trimmed().endsWith("---------->exit"), err.right(300).constData());
    }

    void onePageShownMaximizedAndClosingItExits()
    {
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        folder.writeConfig(0, "en");
        QVERIFY(folder.writeOnePageIndex());
        IpcTmp ipc;
        Program p(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "close"}});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process().exitCode(), 0);
        const auto values = p.report();
        QCOMPARE(values.value("pages"), QString("1"));
        QCOMPARE(values.value("visiblePages"), QString("1"));
        QCOMPARE(values.value("maximizedPages"), QString("1"));
        QCOMPARE(values.value("polling"), QString("1"));
        const QByteArray err = p.stderrText();
        QVERIFY(err.contains("MainWindow::openPage11 0"));
        QVERIFY2(err.trimmed().endsWith("---------->exit"), err.right(200).constData());
    }

    void secondInstanceIsRefusedAndAKilledOneDoesNotBlock()
    {
        IpcTmp ipc; // both instances share it, so they see the same segment
        RunFolder firstFolder(TARVOXEN);
        QVERIFY(firstFolder.ok());
        firstFolder.writeConfig(0);
        auto first = std::make_unique<Program>(firstFolder, ipc.path());
        QVERIFY2(first->waitForStderr("no ip select "), first->stderrText().constData());

        // The second start answers its message box at once.
        RunFolder secondFolder(STARTUP_DRIVER);
        QVERIFY(secondFolder.ok());
        {
            Program second(secondFolder, ipc.path(), {{"VELSTRO_DRIVER_PROMPT", "print"}});
            QVERIFY(second.waitForFinished());
            QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.process().exitCode(), 255);
            QVERIFY(!second.stderrText().contains("dpi: "));
            QCOMPARE(second.report().value("box"), QString(kRefusalBox[2]));
        }
        QVERIFY(!QFile::exists(secondFolder.path("config.ini")));
        QCOMPARE(refusalLines(secondFolder), 1);
        QVERIFY(first->process().state() == QProcess::Running);

        // A crash leaves the segment behind; the next start must not be blocked by it.
        first->killNow();
        first.reset();
        Program again(firstFolder, ipc.path());
        const bool started = again.waitForStderr("no ip select ");
        again.killNow();
        QVERIFY2(started, again.stderrText().constData());
    }

    // A start made while another instance holds the segment says why, on the screen in
    // the operator's language (config.ini's choice, else the one stored in the database,
    // else the locale's: C is English) and in one line of its log when the log is on, and
    // ends. It creates no config.ini and leaves the log's rotation to the running
    // instance: a log past the rotation size stays the current file.
    void refusedStartSaysWhy_data()
    {
        QTest::addColumn<int>("logOn"); // -1: no config.ini
        QTest::addColumn<QString>("configLanguage");
        QTest::addColumn<int>("storedLanguage"); // -1: none
        QTest::addColumn<bool>("fullLog");
        QTest::addColumn<int>("shownLanguage");
        QTest::newRow("no config.ini, C locale") << -1 << QString() << -1 << false << 2;
        QTest::newRow("config.ini names Russian") << 1 << "ru" << 0 << false << 3;
        QTest::newRow("config.ini names Simplified Chinese") << 1 << "zh_cn" << 3 << false << 0;
        QTest::newRow("stored Traditional Chinese") << 1 << QString() << 1 << false << 1;
        QTest::newRow("stored Traditional Chinese, no config.ini") << -1 << QString() << 1 << false << 1;
        QTest::newRow("log switched off") << 0 << QString() << -1 << false << 2;
        QTest::newRow("log past the rotation size") << 1 << QString() << -1 << true << 2;
    }
    void refusedStartSaysWhy()
    {
        QFETCH(int, logOn);
        QFETCH(QString, configLanguage);
        QFETCH(int, storedLanguage);
        QFETCH(bool, fullLog);
        QFETCH(int, shownLanguage);
        IpcTmp ipc;
        RunFolder folder(STARTUP_DRIVER);
        QVERIFY(folder.ok());
        if (logOn >= 0)
            folder.writeConfig(logOn, configLanguage.isEmpty() ? QString() : configLanguage);
        if (storedLanguage >= 0) {
            const QString db = folder.path("Resources/data/database/Velstro.db");
            QCOMPARE(TempDb::exec(db, QStringLiteral("INSERT INTO dp_sys_config (name, \"key\", value) "
                                                     "VALUES ('config', 'language', '%1')")
                                          .arg(storedLanguage)),
                     0);
        }
        const QString current = folder.path("tarvoxen_log/Templog.log");
        qint64 sizeBefore = 0;
        if (fullLog) {
            QVERIFY(QDir().mkpath(folder.path("tarvoxen_log")));
            QVERIFY(writeFile(current, QByteArray(600000, 'x') + "\n"));
            sizeBefore = QFileInfo(current).size();
        }
        HeldSegment running(ipc.path());
        QVERIFY(running.held());

        Program second(folder, ipc.path(), {{"VELSTRO_DRIVER_PROMPT", "print"}});
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 255);
        QCOMPARE(second.report().value("box"), QString(kRefusalBox[shownLanguage]));
        QCOMPARE(QFile::exists(folder.path("config.ini")), logOn >= 0);
        QCOMPARE(refusalLines(folder), logOn == 0 ? 0 : 1);
        const QStringList logs = QDir(folder.path("tarvoxen_log")).entryList({"*.log"}, QDir::Files);
        QCOMPARE(logs, logOn == 0 ? QStringList() : QStringList{"Templog.log"});
        if (fullLog)
            QVERIFY(QFileInfo(current).size() > sizeBefore);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
