// The rotating log file: line format, rotation at 512,000 bytes, same-second clashes,
// removal of old rotated files, and several threads logging at once.
#include "log/logfile.h"

#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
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
    // What the log's own rotated files in the folder hold.
    qint64 ownBytes() const
    {
        qint64 total = 0;
        for (const QFileInfo &info : QDir(m_dir).entryInfoList({"??????????????.log"}, QDir::Files))
            total += info.size();
        return total;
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
        LogFile::setMaxFolderBytes(0);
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

    // The log's own files hold at most the folder's bound: at a rotation the oldest go
    // first (never the one being written), with one line saying how much was there and how
    // much is left; a folder within its bound loses nothing and gets no line.
    void folderBoundRemovesOldestFirst_data()
    {
        QTest::addColumn<int>("fileKb");   // each of three rotated files, written oldest first
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("within the bound")
            << 100 << QStringList{"20261201000000.log", "20261202000000.log", "20261203000000.log"};
        QTest::newRow("past it: the two oldest go") << 400 << QStringList{"20261201000000.log"};
    }
    void folderBoundRemovesOldestFirst()
    {
        QFETCH(int, fileKb);
        QFETCH(QStringList, kept);
        LogFile::setMaxFolderBytes(LogFile::kMinFolderBytes);
        QVERIFY(QDir().mkpath(m_dir));
        // Named against their age, so the order is the files' times, not their names.
        const QStringList names{"20261203000000.log", "20261202000000.log", "20261201000000.log"};
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY(writeFile(logPath(names[i]), QByteArray(fileKb * 1024, 'o')));
            QVERIFY(setModified(logPath(names[i]), kNow.addSecs(-3600 * (3 - i))));
        }
        QVERIFY(writeFile(logPath("Templog.log"), QByteArray(int(LogFile::kRotateSize), 'f')));
        logDebug("rotate");
        QStringList left;
        for (const QString &name : names)
            if (QFileInfo::exists(logPath(name)))
                left << name;
        left.sort();
        QCOMPARE(left, kept);
        QVERIFY(QFileInfo::exists(logPath("20261214080000.log")));
        const qint64 total = ownBytes();
        QVERIFY2(total <= LogFile::kMinFolderBytes, qPrintable(QString::number(total)));
        const QByteArray current = readFile(logPath("Templog.log"));
        QCOMPARE(current.count("log: the log's own files held"), kept.size() == 3 ? 0 : 1);
        if (kept.size() < 3)
            QVERIFY2(current.contains(QStringLiteral("above its bound of 1048576; the 2 oldest are removed, %1 bytes "
                                                     "of them are left")
                                          .arg(total)
                                          .toUtf8()),
                     current.constData());
    }

    // Another program's files in the log folder (a 300 MB one among them, older than the
    // log's own) are neither counted nor removed by the bound: the log's own files alone
    // are trimmed to it, the line says what they held and what of them is left, and the
    // largest other file is named once, not again at the next rotation. Names that only
    // hold a rotated name (an operator's copy) are not the log's either.
    void folderBoundLeavesOtherFiles()
    {
        LogFile::setMaxFolderBytes(LogFile::kMinFolderBytes);
        QVERIFY(QDir().mkpath(m_dir + "/sub"));
        const qint64 large = 300LL * 1024 * 1024;
        const QStringList foreign{"other.log", "core", "sub/20261210000000.log", "copy-20261210000000.log",
                                  "20261210000000-copy.log"};
        for (const QString &name : foreign) {
            QFile file(logPath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(name == "other.log" ? large : 1000)); // sparse
            file.close();
            QVERIFY(setModified(logPath(name), kNow.addDays(-2)));
        }
        const QStringList own{"20261213000000.log", "20261213010000.log"};
        for (int i = 0; i < own.size(); ++i) {
            QVERIFY(writeFile(logPath(own[i]), QByteArray(400 * 1024, 'o')));
            QVERIFY(setModified(logPath(own[i]), kNow.addSecs(-3600 * (2 - i))));
        }
        QVERIFY(writeFile(logPath("Templog.log"), QByteArray(int(LogFile::kRotateSize), 'f')));
        logDebug("rotate");
        for (const QString &name : foreign)
            QVERIFY2(QFileInfo::exists(logPath(name)), qPrintable(name));
        QCOMPARE(QFileInfo(logPath("other.log")).size(), large);
        QVERIFY(!QFileInfo::exists(logPath(own[0])));
        QVERIFY(QFileInfo::exists(logPath(own[1])));
        const qint64 left = ownBytes();
        QCOMPARE(left, qint64(400 * 1024 + LogFile::kRotateSize + debugLine("rotate").size()));
        QByteArray current = readFile(logPath("Templog.log"));
        QVERIFY2(current.contains(QStringLiteral("log: the log's own files held %1 bytes, above its bound of 1048576; "
                                                 "the 1 oldest are removed, %2 bytes of them are left")
                                      .arg(left + 400 * 1024)
                                      .arg(left)
                                      .toUtf8()),
                 current.constData());
        const QByteArray named = QStringLiteral("log: the log folder also holds 5 files of %1 bytes that are not the "
                                                "log's own, which its bound neither counts nor removes; the largest, "
                                                "%2 bytes: %3")
                                     .arg(large + 4000)
                                     .arg(large)
                                     .arg(logPath("other.log"))
                                     .toUtf8();
        QVERIFY2(current.contains(named), current.constData());

        // The next rotation names it no more.
        QVERIFY(writeFile(logPath("Templog.log"), QByteArray(int(LogFile::kRotateSize), 'f')));
        m_clock = m_clock.addSecs(1);
        logDebug("again");
        current = readFile(logPath("Templog.log"));
        QVERIFY(QFileInfo::exists(logPath("other.log")));
        QCOMPARE(current.count("log: the log folder also holds"), 0);
        QVERIFY2(ownBytes() <= LogFile::kMinFolderBytes, qPrintable(QString::number(ownBytes())));
    }

    // The bound comes from conf.ini when the handler is installed, as the other limits do.
    void folderBoundFromTheSettings_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("bound");
        QTest::newRow("missing") << QString() << LogFile::kDefaultMaxFolderBytes;
        QTest::newRow("zero") << "max_folder_size=0" << LogFile::kDefaultMaxFolderBytes;
        QTest::newRow("not a number") << "max_folder_size=much" << LogFile::kDefaultMaxFolderBytes;
        QTest::newRow("below the least") << "max_folder_size=4096" << LogFile::kMinFolderBytes;
        QTest::newRow("set") << "max_folder_size=5000000" << qint64(5000000);
    }
    void folderBoundFromTheSettings()
    {
        QFETCH(QString, line);
        QFETCH(qint64, bound);
        const QString old = QDir::currentPath();
        QVERIFY(QDir().mkpath(m_tmp->path() + "/cwd/Resources/assets/etc"));
        QVERIFY(writeFile(m_tmp->path() + "/cwd/Resources/assets/etc/conf.ini", ("[log]\n" + line + "\n").toUtf8()));
        QVERIFY(QDir::setCurrent(m_tmp->path() + "/cwd"));
        installLogHandler();
        qInstallMessageHandler(nullptr);
        QDir::setCurrent(old);
        QCOMPARE(LogFile::maxFolderBytes(), bound);
    }

    // Lines alike that flood (the same words, other numbers) are written whole up to a
    // second's share, the rest summed up in one line once the second is over; as many
    // lines of as many kinds are written whole up to the share of all kinds; a few lines
    // are written as they come.
    void floodOfLikeLinesIsSummedUp_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("alike");
        QTest::addColumn<int>("whole");
        QTest::newRow("a few alike") << 5 << true << 5;
        QTest::newRow("a flood alike") << 1000 << true << LogFile::kLikeLinesPerSecond;
        // Past the share of all kinds, the first of the rest is written, saying so.
        QTest::newRow("a flood of kinds") << 1000 << false << LogFile::kLinesPerSecond + 1;
    }
    void floodOfLikeLinesIsSummedUp()
    {
        QFETCH(int, lines);
        QFETCH(bool, alike);
        QFETCH(int, whole);
        QVERIFY(QDir().mkpath(m_dir));
        for (int i = 0; i < lines; ++i) {
            // A frame from another PC as the sync log writes it; the kinds differ in a word.
            const QString cmd = alike ? QStringLiteral("openwindow") : QStringLiteral("cmd%1x").arg(QChar('a' + i % 26)) +
                                                                          QString(QChar('a' + i / 26 % 26));
            logDebug(QStringLiteral("{\"cmd\":\"%1\",\"id\":%2,\"wallid\":1,\"x\":%3}").arg(cmd).arg(i).arg(i * 7));
        }
        const int flooded = readFile(logPath("Templog.log")).count('\n');
        QCOMPARE(flooded, whole);
        m_clock = m_clock.addSecs(1);
        logDebug("a later line");
        const QStringList written = QString::fromUtf8(readFile(logPath("Templog.log"))).split('\n');
        const QStringList summaries = written.filter("more since the last such line");
        QCOMPARE(summaries.size(), lines > whole ? 1 : 0);
        if (!summaries.isEmpty())
            QVERIFY2(summaries.first().contains(QStringLiteral("(%1 more").arg(lines - whole)),
                     qPrintable(summaries.first()));
        QCOMPARE(written.filter("a later line").size(), 1);
    }

    // What a flood held back is written when the program ends.
    void heldLinesWrittenAtTheEnd()
    {
        QVERIFY(QDir().mkpath(m_dir));
        for (int i = 0; i < 50; ++i)
            logDebug(QStringLiteral("peer frame %1").arg(i));
        QCOMPARE(readFile(logPath("Templog.log")).count('\n'), LogFile::kLikeLinesPerSecond);
        LogFile::finishHeldLines();
        QVERIFY(readFile(logPath("Templog.log")).contains("peer frame 49 (40 more since the last such line)"));
    }

    // A flood that lasts several seconds: its kind stays known while it floods, so each
    // later second is one summary line, never a second's share of whole lines again; every
    // line is counted once.
    void floodOverSecondsIsOneSummaryASecond()
    {
        QVERIFY(QDir().mkpath(m_dir));
        constexpr int kSeconds = 4;
        constexpr int kPerSecond = 100;
        for (int second = 0; second < kSeconds; ++second) {
            for (int i = 0; i < kPerSecond; ++i)
                logDebug(QStringLiteral("peer frame %1").arg(second * kPerSecond + i));
            m_clock = m_clock.addSecs(1);
        }
        // Brings the last second's summary.
        logDebug("a later line");
        const QStringList written = QString::fromUtf8(readFile(logPath("Templog.log"))).split('\n');
        QCOMPARE(written.filter(QRegularExpression("peer frame \\d+$")).size(), LogFile::kLikeLinesPerSecond);
        const QStringList summaries = written.filter("more since the last such line");
        QCOMPARE(summaries.size(), kSeconds);
        const QRegularExpression count("\\((\\d+) more since");
        int counted = 0;
        for (const QString &line : summaries)
            counted += count.match(line).captured(1).toInt();
        QCOMPARE(counted, kSeconds * kPerSecond - LogFile::kLikeLinesPerSecond);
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
