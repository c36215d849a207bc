// The free helper functions: settings files, hex text, numbers, IPv4 and the multicast
// rule, time texts, JSON member readers, stream addresses, files and folders.
#include "app/helpers.h"

#include "logcapture.h"
#include "testenv.h"

#include <QColor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

// Pins down the observable contract of the text and settings helpers: fallback values, exact bytes
// left in a buffer, and behaviour across threads. Each slot builds its own input, so the slots
// share no state and can run in any order or alone. Settings go through INI files in temporary
// folders, except for one slot that reads the shipped configuration. The slot ending in _data
// supplies rows to the slot of the same name, which Qt Test runs once per row.
class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    // ---- settings files ----
    void settingsRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The name holds a non-ASCII character as raw UTF-8 bytes, so the reader has to decode the
        // file as UTF-8 for the comparison below to hold.
        f.write("[log]\non=1\n[setting]\nappname=Name \xe5\x90\x8d\nword=abc\nneg=-7\n");
        f.close();
        QCOMPARE(readIntSetting(path, "/log/on"), 1);
        QCOMPARE(readIntSetting(path, "/setting/neg"), -7);
        QCOMPARE(readIntSetting(path, "/setting/word"), 0); // not a number
        // A missing key reads as 0, just like text that is no number, so a caller cannot tell
        // either from a stored 0.
        QCOMPARE(readIntSetting(path, "/log/missing"), 0);
        QCOMPARE(readStringSetting(path, "/setting/appname"), QString::fromUtf8("Name \xe5\x90\x8d"));
        QCOMPARE(readStringSetting(path, "/setting/missing"), QString());
        QCOMPARE(readStringSetting(dir.filePath("none.ini"), "/setting/appname"), QString());
    }

    void settingsWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("w.ini");
        writeIntSetting(path, "/log/on", 5);
        QCOMPARE(readIntSetting(path, "/log/on"), 5);
        writeIntSetting(path, "/log/on", 0);
        writeIntSetting(path, "/other/n", 42);
        // Writing a key in another section must leave this one as it was.
        QCOMPARE(readIntSetting(path, "/log/on"), 0);
        // On disk once the call has returned.
        QFile f(path);
        // Read as plain bytes, not through readIntSetting, so a value still held only in memory
        // would not pass.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("[log]"));
        QVERIFY(text.contains("on=0"));
        QVERIFY(text.contains("n=42"));
    }

    void shippedPasswordKeySetting()
    {
        // This is the shipped file itself, so a change of its key must be made here too.
        const QString conf = TestEnv::runDir() + "/Resources/assets/etc/conf.ini";
        QCOMPARE(readStringSetting(conf, "/security/password_key"),
                 QString("5c09e7a1f4d2836b90ce1a7d3f6b2e48"));
        QCOMPARE(readStringSetting(conf, "/security/admin_initial_password"), QString());
    }

    // ---- copyCString ----
    void copyCString_data()
    {
        QTest::addColumn<uint>("size");
        QTest::addColumn<QByteArray>("src");
        QTest::addColumn<QByteArray>("expected"); // the 8-byte destination afterwards
        QTest::newRow("fits") << 8u << QByteArray("abc") << QByteArray("abc#####");
        // Size counts the terminator's place though none is written: size 4 copies three bytes of
        // "abcdef", and the fourth stays '#'.
        QTest::newRow("cut to size-1") << 4u << QByteArray("abcdef") << QByteArray("abc#####");
        QTest::newRow("exactly size-1") << 4u << QByteArray("abc") << QByteArray("abc#####");
        QTest::newRow("size 1 copies nothing") << 1u << QByteArray("abc") << QByteArray("########");
        // Size is unsigned, so size - 1 would wrap round at 0; zero needs its own handling.
        QTest::newRow("size 0 copies nothing") << 0u << QByteArray("abc") << QByteArray("########");
        QTest::newRow("empty source") << 8u << QByteArray("") << QByteArray("########");
    }
    void copyCString()
    {
        QFETCH(uint, size);
        QFETCH(QByteArray, src);
        QFETCH(QByteArray, expected);
        char dst[8];
        std::memset(dst, '#', sizeof dst); // not cleared: shows that no terminator is written
        // The leading :: is needed because this slot has the helper's name and would otherwise
        // hide it.
        QCOMPARE(::copyCString(dst, size, src.constData()), static_cast<void *>(dst));
        // Compared by explicit length, since dst may hold no terminator.
        QCOMPARE(QByteArray(dst, sizeof dst), expected);
    }
    void copyCStringReadsNoFurtherThanItCopies()
    {
        // An unterminated source as long as the copy: nothing beyond it is read (the
        // sanitizer build reports a read past the heap block).
        char *src = new char[3]{'x', 'y', 'z'};
        // Zeroed because the helper adds no terminator: the fourth byte ends the string compared
        // below.
        char dst[8] = {};
        ::copyCString(dst, 4, src);
        delete[] src;
        QCOMPARE(QByteArray(dst), QByteArray("xyz"));
    }

    // ---- currentTimeText ----
    void currentTimeTextFormat()
    {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QString text = QString::fromLatin1(currentTimeText());
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d $").match(text).hasMatch(),
                 qPrintable(text));
        const QDateTime t = QDateTime::fromString(text.trimmed(), "yyyy-MM-dd hh:mm:ss");
        QVERIFY(t.isValid());
        // The text has no milliseconds, so the lower bound is cut to its whole second:
        // 12:00:05.700 becomes 12:00:05.000.
        QVERIFY(t >= before.addMSecs(-before.time().msec()) && t <= after);
    }
    void currentTimeTextOnFourThreads()
    {
        const QRegularExpression re("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d $");
        std::atomic<int> bad{0};
        std::atomic<int> ready{0};
        // Each thread writes only its own element and the main thread reads them after the joins,
        // so no lock is needed.
        std::vector<const char *> buffers(4);
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                // All four threads are alive when their buffers are compared.
                buffers[i] = currentTimeText();
                ++ready;
                // The wait is bounded so that a thread that never gets ready cannot hang the test.
                // Ending a thread early could let a later one reuse its buffer's address.
                QDeadlineTimer deadline(10000);
                while (ready.load() < 4 && !deadline.hasExpired())
                    std::this_thread::yield();
                for (int n = 0; n < 2000; ++n) {
                    // Copied into a QString at once, as the thread's next call may overwrite the
                    // buffer.
                    const QString text = QString::fromLatin1(currentTimeText());
                    if (!re.match(text).hasMatch())
                        ++bad;
                }
            });
        }
        for (auto &t : threads)
            t.join();
        QCOMPARE(bad.load(), 0);
        QCOMPARE(ready.load(), 4);
        // Compares addresses, not text: each of the six pairs must differ, so no two threads share
        // a buffer.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                QVERIFY(buffers[i] != buffers[j]);
    }
};

QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
