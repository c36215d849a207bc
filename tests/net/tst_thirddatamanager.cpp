// The outside-control input: the panel switch store in "mid_ctrl.json" and the UDP
// receiver (on an ephemeral port here) that logs every datagram.
#include "core/globaldata.h"
#include "net/myudpserverthread.h"
#include "net/thirddatamanager.h"

#include "hangguard.h"
#include "logcapture.h"
#include "loopbackguard.h"
#include "testenv.h"
#include "testfiles.h"
#include "threadcount.h"

#include <QDir>
#include <QFile>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Joined with a QString below to build whole expected lines, and also used alone to count how many
// log lines came from datagrams.
const char kPrefix[] = "onThirdPartyServerData: ";

} // namespace

// Each test builds its own manager, and all of them share one file path under the temporary home.
// init() empties that folder and notes the thread count, and cleanup() waits for the count to come
// back down, so neither a saved switch nor a receiver thread leaks from one test into the next.
class TestThirdDataManager : public QObject
{
    Q_OBJECT
private:
    // Being a member, it is built before any slot runs, so the temporary home is already in place
    // when initTestCase() first touches GlobalData.
    TestEnv m_env{false}; // HOME and the working folder in temp folders
    int m_threadsBefore = 0;

    QString userDir() const { return m_env.homeDir() + "/Documents/Tarvox"; }
    QString jsonPath() const { return userDir() + "/mid_ctrl.json"; }

    // Starts the receiver of manager on a free port and returns it (0 on failure).
    static quint16 startOnFreePort(ThirdDataManager &manager)
    {
        manager.startUdpServer(0);
        QSignalSpy bound(manager.receiver(), &MyUDPServerThread::sigBound);
        // 0 can stand for failure because a bound socket never reports port 0. The callers check
        // for it before they send anything.
        if (!bound.wait(kHangGuardMs))
            return 0;
        return bound.at(0).at(0).value<quint16>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.isValid());
        GlobalData::instance();
        // The tests write and read jsonPath() directly, so the path the program uses must be the
        // same one. A failure here stops the whole run before any test.
        QCOMPARE(GlobalData::instance()->getMidCtrlJsonPath(), jsonPath());
    }
    void init()
    {
        // Also clears the folder named "mid_ctrl.json" that unopenableFileLosesTheChangeQuietly()
        // leaves behind.
        QDir(userDir()).removeRecursively();
        QVERIFY(QDir().mkpath(userDir()));
        // Taken anew for each test, so a thread that a library started earlier and kept is part of
        // the baseline.
        m_threadsBefore = processThreadCount();
    }
    void cleanup()
    {
        // No receiver thread outlives its test.
        QTRY_VERIFY_WITH_TIMEOUT(processThreadCount() <= m_threadsBefore, kHangGuardMs);
    }

    // ---- The switch store ----

    void withoutAFileEverySwitchIsOff()
    {
        // Made before the manager, so that the line written on loading is caught.
        LogCapture log;
        ThirdDataManager manager;
        QCOMPARE(manager.getInt("sw1"), 0);
        QCOMPARE(manager.getInt(""), 0);
        QVERIFY(log.lines().contains(jsonPath())); // loading names its file
        QVERIFY(!QFile::exists(jsonPath()));
    }

    void savedBytes_data()
    {
        // Each change is split at its first '=': "level=-25" sets "level" to -25.
        QTest::addColumn<QStringList>("changes"); // "name=value", in order
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one switch") << QStringList{"sw1=1"} << QByteArray("{\n    \"sw1\": 1\n}\n");
        QTest::newRow("two changes, one save, names in order")
            << QStringList{"sw_b=0", "sw_a=1"} << QByteArray("{\n    \"sw_a\": 1,\n    \"sw_b\": 0\n}\n");
        // Names are ordered by character code and case counts: 'S' (0x53) comes before 'a' (0x61),
        // which comes before 's' (0x73). "Sw" and "sw" are two switches.
        QTest::newRow("upper case sorts first")
            << QStringList{"sw=1", "Sw=2", "a=3"} << QByteArray("{\n    \"Sw\": 2,\n    \"a\": 3,\n    \"sw\": 1\n}\n");
        QTest::newRow("last value wins") << QStringList{"sw1=1", "sw1=0"} << QByteArray("{\n    \"sw1\": 0\n}\n");
        QTest::newRow("any integer") << QStringList{"level=-25"} << QByteArray("{\n    \"level\": -25\n}\n");
    }
    void savedBytes()
    {
        QFETCH(QStringList, changes);
        QFETCH(QByteArray, expected);
        {
            // The manager is gone before the file is read, so the bytes compared are the ones left
            // after its destruction too.
            ThirdDataManager manager;
            for (const QString &change : changes)
                manager.setValue(change.section('=', 0, 0), change.section('=', 1).toInt());
            QVERIFY(!QFile::exists(jsonPath())); // nothing before the save
            manager.slotSaveFile();
        }
        QCOMPARE(readFile(jsonPath()), expected);
        // Written aside and renamed: nothing else is left in the folder.
        QCOMPARE(QDir(userDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"mid_ctrl.json"});
        // A new manager reads the states back.
        ThirdDataManager again;
        // Only the last change is read back, since an earlier one may have been overwritten: after
        // "sw1=1", "sw1=0" the file holds 0.
        const QString last = changes.last();
        QCOMPARE(again.getInt(last.section('=', 0, 0)), last.section('=', 1).toInt());
    }

    void onlyAChangeIsSaved()
    {
        ThirdDataManager manager;
        manager.slotSaveFile();
        QVERIFY(!QFile::exists(jsonPath())); // no change yet
        manager.setValue("sw1", 1);
        manager.slotSaveFile();
        // Replaces the file behind the manager's back. Had the next save written anything, the
        // sentinel would be gone.
        QVERIFY(writeFile(jsonPath(), "sentinel"));
        manager.slotSaveFile();
        QCOMPARE(readFile(jsonPath()), QByteArray("sentinel"));
        manager.setValue("sw2", 1);
        manager.slotSaveFile();
        // The save writes the whole store from memory and does not merge with the file: "sw1" is
        // back although the sentinel had replaced it.
        QCOMPARE(readFile(jsonPath()), QByteArray("{\n    \"sw1\": 1,\n    \"sw2\": 1\n}\n"));
    }

    void loading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("sw1");
        QTest::addColumn<QString>("logLine"); // empty: none expected
        // Shows what loading kept: the file after "new" is set to 1 and saved.
        QTest::addColumn<QByteArray>("savedAfterASet");
        QTest::newRow("object") << QByteArray("{\"sw1\": 1, \"zz\": 7}") << 1 << QString()
                                << QByteArray("{\n    \"new\": 1,\n    \"sw1\": 1,\n    \"zz\": 7\n}\n");
        QTest::newRow("array is ignored") << QByteArray("[{\"sw1\": 1}]") << 0 << QString()
                                          << QByteArray("{\n    \"new\": 1\n}\n");
        // Nothing of a broken file is kept, so the next save replaces it with the new switch
        // alone.
        QTest::newRow("parse error") << QByteArray("{\"sw1\" 1}") << 0 << QString("missing name separator")
                                     << QByteArray("{\n    \"new\": 1\n}\n");
        // A string reads as 0 but stays in the store, and is saved again as the string it was.
        QTest::newRow("not a number") << QByteArray("{\"sw1\": \"1\"}") << 0 << QString()
                                      << QByteArray("{\n    \"new\": 1,\n    \"sw1\": \"1\"\n}\n");
        QTest::newRow("empty file") << QByteArray("") << 0 << QString("illegal value")
                                    << QByteArray("{\n    \"new\": 1\n}\n");
    }
    void loading()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, sw1);
        QFETCH(QString, logLine);
        QFETCH(QByteArray, savedAfterASet);
        QVERIFY(writeFile(jsonPath(), file));
        LogCapture log;
        ThirdDataManager manager;
        QCOMPARE(manager.getInt("sw1"), sw1);
        QStringList expectedLog{jsonPath()};
        if (!logLine.isEmpty())
            expectedLog << logLine;
        // The whole list is compared: the path first, then the parser's message if one is
        // expected. Any further line fails the test.
        QCOMPARE(log.lines(), expectedLog);
        manager.setValue("new", 1);
        manager.slotSaveFile();
        QCOMPARE(readFile(jsonPath()), savedAfterASet);
    }

    void unopenableFileLosesTheChangeQuietly()
    {
        // A file cannot be opened or renamed over a folder, so the save has to fail, while the
        // value in memory stays readable.
        QVERIFY(QDir().mkpath(jsonPath())); // a folder where the file belongs
        ThirdDataManager manager;
        manager.setValue("sw1", 1);
        manager.slotSaveFile();
        QVERIFY(QFileInfo(jsonPath()).isDir());
        QCOMPARE(manager.getInt("sw1"), 1);
    }

    void missingUserFolderIsMade()
    {
        // Undoes the folder made by init(), so the save has to create it.
        QVERIFY(QDir(userDir()).removeRecursively());
        ThirdDataManager manager;
        manager.setValue("sw1", 1);
        manager.slotSaveFile();
        QCOMPARE(readFile(jsonPath()), QByteArray("{\n    \"sw1\": 1\n}\n"));
    }

    // ---- The UDP input ----

    void datagramBecomesOneEscapedLogLine_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("line");
        QTest::newRow("text") << QByteArray("abc") << QString("onThirdPartyServerData: abc");
        // The length is given because the constructor would otherwise stop at the zero byte and
        // drop the "c".
        QTest::newRow("line end and zero") << QByteArray("a\nb\0c", 5)
                                           << QString("onThirdPartyServerData: a\\x0Ab\\x00c");
        QTest::newRow("carriage return, tab, delete") << QByteArray("\r\t\x7f")
                                                      << QString("onThirdPartyServerData: \\x0D\\x09\\x7F");
        // The bytes sent are a backslash, "x41", 0xFF and 0xE4. The backslash is escaped as well,
        // so sent text that looks like an escape cannot be confused with a real one.
        QTest::newRow("backslash and high bytes") << QByteArray("\\x41\xff\xe4")
                                                  << QString("onThirdPartyServerData: \\x5Cx41\\xFF\\xE4");
        QTest::newRow("empty") << QByteArray() << QString("onThirdPartyServerData: ");
        // Exactly at the limit: 2048 bytes are logged in full, with no size added.
        QTest::newRow("2048 bytes whole") << QByteArray(2048, 'y')
                                          << "onThirdPartyServerData: " + QString(2048, 'y');
        // Past the limit the first 2048 bytes are logged, followed by the full size of the
        // datagram.
        QTest::newRow("5000 bytes capped") << QByteArray(5000, 'z')
                                           << "onThirdPartyServerData: " + QString(2048, 'z') + "... (5000 bytes)";
    }
    void datagramBecomesOneEscapedLogLine()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, line);
        ThirdDataManager manager;
        // Set but not saved, so the check at the end would notice a datagram that caused a save.
        manager.setValue("sw1", 1);
        const quint16 port = startOnFreePort(manager);
        QVERIFY(port != 0);
        QSignalSpy received(manager.receiver(), &MyUDPServerThread::sigReceiveData);
        // Starts after the bind, so messages from starting the receiver do not count towards the
        // one expected line.
        LogCapture log;

        const QHostAddress to(QHostAddress::LocalHost);
        LoopbackGuard::require(to);
        QUdpSocket sender;
        // For the empty row this is 0: a datagram without data is still sent and must still be
        // received.
        QCOMPARE(sender.writeDatagram(datagram, to, port), qint64(datagram.size()));
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kHangGuardMs);
        // The signal carries every byte, even for 5000: the cap and the escaping apply to the log
        // line only.
        QCOMPARE(received.at(0).at(0).toByteArray(), datagram);

        QCOMPARE(log.lines(), QStringList{line});
        QCOMPARE(log.types(), QList<QtMsgType>{QtDebugMsg});
        // Nothing else changes: the store and its file stay as they were.
        QCOMPARE(manager.getInt("sw1"), 1);
        // The text of the first row must not have become a switch name.
        QCOMPARE(manager.getInt("abc"), 0);
        QVERIFY(!QFile::exists(jsonPath()));
    }

    void everyDatagramOfABurstArrives()
    {
        ThirdDataManager manager;
        const quint16 port = startOnFreePort(manager);
        QVERIFY(port != 0);
        LogCapture log;
        QUdpSocket sender;
        // Sent back to back without waiting, so several datagrams can be queued at the receiver at
        // once.
        for (int i = 0; i < 20; ++i)
            sender.writeDatagram(QByteArray::number(i), QHostAddress(QHostAddress::LocalHost), port);
        // The count alone could hide a duplicate that makes up for a loss, so each number is then
        // looked up as a whole line, where "1" is not satisfied by "10". The order is not checked.
        QTRY_COMPARE_WITH_TIMEOUT(log.count(kPrefix), 20, kHangGuardMs);
        for (int i = 0; i < 20; ++i)
            QVERIFY(log.lines().contains(kPrefix + QString::number(i)));
    }

    void stopEndsTheReceiverThread()
    {
        // On the heap, so that the stop and the destruction are separate steps and the thread's
        // end is seen before the delete.
        auto *manager = new ThirdDataManager;
        const quint16 port = startOnFreePort(*manager);
        QVERIFY(port != 0);
        QVERIFY(manager->receiver()->isRunning());
        QCOMPARE(processThreadCount(), m_threadsBefore + 1);
        manager->startUdpServer(0); // only the first start counts
        QCOMPARE(processThreadCount(), m_threadsBefore + 1);
        manager->stopUdpServer();
        QVERIFY(!manager->receiver()->isRunning());
        // The system thread is gone a moment after the wait has returned.
        QTRY_COMPARE_WITH_TIMEOUT(processThreadCount(), m_threadsBefore, kHangGuardMs);
        delete manager;

        // A manager that goes while its receiver runs takes the thread with it.
        {
            ThirdDataManager running;
            QVERIFY(startOnFreePort(running) != 0);
            QCOMPARE(processThreadCount(), m_threadsBefore + 1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(processThreadCount(), m_threadsBefore, kHangGuardMs);
    }

    void receiverThatNeverRanIsReleased()
    {
        // The destructor at the end of the scope is part of the test: it has to return although no
        // thread was ever started, even with a bind request emitted.
        MyUDPServerThread receiver;
        emit receiver.sigBind(quint16(0));
        QVERIFY(!receiver.isRunning());
    }
};

// No window is needed, but an application object is, for the event loop behind the signal waits.
QTEST_GUILESS_MAIN(TestThirdDataManager)
#include "tst_thirddatamanager.moc"
