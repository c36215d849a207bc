// The rotating log file: line format, rotation at 512,000 bytes, same-second clashes,
// removal of old rotated files, and several threads logging at once.
#include "log/logfile.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(8, 0, 0));

bool setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

void logDebug(const QString &text)
{
    logMessageHandler(QtDebugMsg, QMessageLogContext(), text);
}

// The line the handler writes for a debug message at kNow.
QByteArray debugLine(const QString &text)
{
    return ("Debug    | 2026-12-14 08:00:00 | :0,  | " + text + "\n").toUtf8();
}

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> m_tmp;
    QString m_dir;
    QDateTime m_clock;

    QString logPath(const QString &name) const { return m_dir + '/' + name; }
    QStringList logFiles() const
    {
        return QDir(m_dir).entryList({"*.log"}, QDir::Files, QDir::Name);
    }

private slots:
    void init()
    {
        m_tmp.reset(new QTemporaryDir);
        QVERIFY(m_tmp->isValid());
        m_dir = m_tmp->path() + "/run/tarvoxen_log";
        m_clock = kNow;
        LogFile::setFolderForTesting(m_dir);
        LogFile::setClockForTesting([this] { return m_clock; });
    }

    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        LogFile::setFolderForTesting(QString());
        LogFile::setClockForTesting({});
        m_tmp.reset();
    }

    void defaultFolderIsNextToTheExecutable()
    {
        LogFile::setFolderForTesting(QString());
        QCOMPARE(LogFile::folder(), QCoreApplication::applicationDirPath() + "/tarvoxen_log");
        QCOMPARE(LogFile::currentFile(), QCoreApplication::applicationDirPath() + "/tarvoxen_log/Templog.log");
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("debug") << int(QtDebugMsg) << "text"
                               << QByteArray("Debug    | 2026-12-14 08:00:00 | :0,  | text\n");
        QTest::newRow("warning") << int(QtWarningMsg) << "w"
                                 << QByteArray("Warning  | 2026-12-14 08:00:00 | :0,  | w\n");
        QTest::newRow("critical") << int(QtCriticalMsg) << "c"
                                  << QByteArray("Critical | 2026-12-14 08:00:00 | :0,  | c\n");
        QTest::newRow("fatal") << int(QtFatalMsg) << "f"
                               << QByteArray("Fatal    | 2026-12-14 08:00:00 | :0,  | f\n");
        QTest::newRow("info") << int(QtInfoMsg) << "i"
                              << QByteArray("Info     | 2026-12-14 08:00:00 | :0,  | i\n");
        QTest::newRow("placeholders stay") << int(QtDebugMsg) << "%1 %2 %6 done"
                                           << QByteArray("Debug    | 2026-12-14 08:00:00 | :0,  | %1 %2 %6 done\n");
        QTest::newRow("chinese utf-8") << int(QtDebugMsg) << QString::fromUtf8("视频墙 已连接")
                                       << QByteArray("Debug    | 2026-12-14 08:00:00 | :0,  | \xe8\xa7\x86\xe9\xa2\x91\xe5\xa2\x99 \xe5\xb7\xb2\xe8\xbf\x9e\xe6\x8e\xa5\n");
    }

    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QByteArray, line);
        QVERIFY(QDir().mkpath(m_dir));
        logMessageHandler(QtMsgType(type), QMessageLogContext(), message);
        QCOMPARE(readFile(logPath("Templog.log")), line);
    }

    // The real route: installLogHandler makes the missing folders and Qt's own message
    // functions carry no source position.
    void installedHandlerWritesQtMessages()
    {
        QVERIFY(!QFileInfo::exists(m_tmp->path() + "/run"));
        installLogHandler();
        QVERIFY(QFileInfo(m_dir).isDir());
        qDebug("first %d", 1);
        qWarning() << "second";
        qInstallMessageHandler(nullptr);
        QCOMPARE(readFile(logPath("Templog.log")),
                 QByteArray("Debug    | 2026-12-14 08:00:00 | :0,  | first 1\n"
                            "Warning  | 2026-12-14 08:00:00 | :0,  | second\n"));
    }

    // A line that cannot be written is lost, and the handler makes no folder of its own.
    void missingFolderLosesTheLine()
    {
        logDebug("lost");
        QVERIFY(!QFileInfo::exists(m_tmp->path() + "/run"));
    }

    void rotationAtTheLimit_data()
    {
        QTest::addColumn<qint64>("sizeAfter");
        QTest::addColumn<bool>("rotated");
        QTest::newRow("exactly 512,000 stays") << qint64(512000) << false;
        QTest::newRow("512,001 is renamed") << qint64(512001) << true;
    }

    void rotationAtTheLimit()
    {
        QFETCH(qint64, sizeAfter);
        QFETCH(bool, rotated);
        QVERIFY(QDir().mkpath(m_dir));
        const QByteArray line = debugLine("x");
        const QByteArray filler(int(sizeAfter - line.size() - 1), 'f');
        QVERIFY(writeFile(logPath("Templog.log"), filler + '\n'));

        logDebug("x");
        if (!rotated) {
            QCOMPARE(logFiles(), QStringList{"Templog.log"});
            QCOMPARE(QFileInfo(logPath("Templog.log")).size(), sizeAfter);
            return;
        }
        QCOMPARE(logFiles(), QStringList{"20261214080000.log"});
        QCOMPARE(readFile(logPath("20261214080000.log")), filler + '\n' + line);

        m_clock = m_clock.addSecs(1);
        logDebug("next");
        QCOMPARE(logFiles(), (QStringList{"20261214080000.log", "Templog.log"}));
        QCOMPARE(readFile(logPath("Templog.log")),
                 QByteArray("Debug    | 2026-12-14 08:00:01 | :0,  | next\n"));
    }

    void newFileIsNeverRotated()
    {
        QVERIFY(QDir().mkpath(m_dir));
        const QString big(600000, QLatin1Char('a'));
        logDebug(big);
        QCOMPARE(logFiles(), QStringList{"Templog.log"});
        QCOMPARE(readFile(logPath("Templog.log")), debugLine(big));
    }

    // A rotated file of the same second blocks the rename: the current file keeps the
    // lines and the first message of a later second rotates it.
    void sameSecondClashKeepsGrowing()
    {
        QVERIFY(QDir().mkpath(m_dir));
        QVERIFY(writeFile(logPath("20261214080000.log"), "older rotation\n"));
        const QByteArray start(512000, 'f');
        QVERIFY(writeFile(logPath("Templog.log"), start));

        logDebug("one");
        logDebug("two");
        QCOMPARE(logFiles(), (QStringList{"20261214080000.log", "Templog.log"}));
        QCOMPARE(readFile(logPath("20261214080000.log")), QByteArray("older rotation\n"));
        QCOMPARE(readFile(logPath("Templog.log")), start + debugLine("one") + debugLine("two"));

        m_clock = m_clock.addSecs(1);
        logDebug("three");
        QCOMPARE(logFiles(), (QStringList{"20261214080000.log", "20261214080001.log"}));
        QVERIFY(readFile(logPath("20261214080001.log")).endsWith("| three\n"));
        QCOMPARE(QFileInfo(logPath("20261214080001.log")).size(),
                 start.size() + 3 * debugLine("one").size() + 2);
    }

    // Ages count in calendar days: 00:30 today against 23:59 on the day 31 days back is
    // only 30 days and 31 minutes, but 31 midnights.
    void oldLogsRemovedAtRotationOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<bool>("kept");
        const QDateTime now(QDate(2026, 12, 14), QTime(0, 30));
        QTest::newRow("31 days, late evening") << "a.log" << QDateTime(QDate(2026, 11, 13), QTime(23, 59)) << false;
        QTest::newRow("30 days, midnight") << "b.log" << QDateTime(QDate(2026, 11, 14), QTime(0, 0)) << true;
        QTest::newRow("30 days, late evening") << "c.log" << QDateTime(QDate(2026, 11, 14), QTime(23, 59)) << true;
        QTest::newRow("31 days, in a sub-folder") << "sub/deeper/d.log" << now.addDays(-31) << false;
        QTest::newRow("30 days, in a sub-folder") << "sub/e.log" << now.addDays(-30) << true;
        QTest::newRow("a year, not a log") << "notes.txt" << now.addDays(-365) << true;
        QTest::newRow("a year, rotated name") << "20251201000000.log" << now.addDays(-365) << false;
    }

    void oldLogsRemovedAtRotationOnly()
    {
        QFETCH(QString, name);
        QFETCH(QDateTime, modified);
        QFETCH(bool, kept);
        m_clock = QDateTime(QDate(2026, 12, 14), QTime(0, 30));
        const QString path = logPath(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeFile(path, "old\n"));
        QVERIFY(setModified(path, modified));

        installLogHandler(); // nothing is deleted at start-up
        qInstallMessageHandler(nullptr);
        QVERIFY(QFileInfo::exists(path));

        QVERIFY(writeFile(logPath("Templog.log"), QByteArray(512000, 'f')));
        logDebug("rotate");
        QVERIFY(QFileInfo::exists(logPath("20261214003000.log")));
        QCOMPARE(QFileInfo::exists(path), kept);
    }

    // Links are never followed: neither a linked folder nor a linked file outside the
    // log folder is touched, though both hold old ".log" files.
    void removalFollowsNoLinks()
    {
        const QString outside = m_tmp->path() + "/outside";
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QDir().mkpath(m_dir + "/sub"));
        const QDateTime old = kNow.addDays(-60);
        for (const QString &path : {outside + "/old.log", outside + "/target.log", logPath("sub/own.log")}) {
            QVERIFY(writeFile(path, "old\n"));
            QVERIFY(setModified(path, old));
        }
        QVERIFY(QFile::link(outside, logPath("sub/linkdir")));
        QVERIFY(QFile::link(outside + "/target.log", logPath("linked.log")));

        removeOldLogs();
        QVERIFY(!QFileInfo::exists(logPath("sub/own.log")));
        QVERIFY(QFileInfo::exists(outside + "/old.log"));
        QVERIFY(QFileInfo::exists(outside + "/target.log"));
        QVERIFY(QFileInfo(logPath("linked.log")).isSymLink());
        QVERIFY(QFileInfo(logPath("sub/linkdir")).isSymLink());
    }

    void removalWithoutFolderMakesNone()
    {
        removeOldLogs();
        QVERIFY(!QFileInfo::exists(m_tmp->path() + "/run"));
    }

    // Several threads crossing the limit together: every line arrives whole, exactly
    // once, and every rotated file really passed the limit (no second rename of a fresh
    // file).
    void threadsShareOneFile()
    {
        QVERIFY(QDir().mkpath(m_dir));
        std::atomic<int> tick{0};
        LogFile::setClockForTesting([&tick] { return kNow.addSecs(tick.fetch_add(1)); });

        constexpr int kThreads = 4;
        constexpr int kLines = 1500;
        const QString pad(900, QLatin1Char('p'));
        QList<QThread *> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads << QThread::create([t, &pad] {
                for (int i = 0; i < kLines; ++i)
                    logDebug(QStringLiteral("t%1 n%2 ").arg(t).arg(i) + pad);
            });
            threads.last()->start();
        }
        for (QThread *th : threads) {
            QVERIFY(th->wait(60000));
            delete th;
        }

        const QRegularExpression lineRe("^Debug    \\| \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| :0,  \\| t(\\d) n(\\d+) p{900}$");
        QSet<QString> seen;
        int rotatedFiles = 0;
        for (const QString &name : logFiles()) {
            const QByteArray bytes = readFile(logPath(name));
            if (name != "Templog.log") {
                ++rotatedFiles;
                QVERIFY2(bytes.size() > LogFile::kRotateSize, qPrintable(name));
            }
            QVERIFY(bytes.endsWith('\n'));
            for (const QByteArray &line : bytes.chopped(1).split('\n')) {
                const auto m = lineRe.match(QString::fromUtf8(line));
                QVERIFY2(m.hasMatch(), line.left(80).constData());
                const QString key = m.captured(1) + '/' + m.captured(2);
                QVERIFY2(!seen.contains(key), qPrintable(key));
                seen.insert(key);
            }
        }
        QCOMPARE(seen.size(), kThreads * kLines);
        QVERIFY(rotatedFiles >= 8);
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
