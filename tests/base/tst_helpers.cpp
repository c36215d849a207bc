// The free helper functions: settings files, hex text, numbers, IPv4 and the multicast
// rule, time texts, JSON member readers, stream addresses, files and folders.
#include "base/helpers.h"

#include "logcapture.h"
#include "testenv.h"
#include "testfiles.h"

#include <QColor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    // ---- settings files ----
    void settingsRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        QVERIFY(writeFile(path, "[log]\non=1\n[setting]\nappname=Name \xe5\x90\x8d\nword=abc\nneg=-7\n"
                                "commas=ab,cd,e\nquoted=\"x,y\"\n"));
        QCOMPARE(readIntSetting(path, "/log/on"), 1);
        QCOMPARE(readIntSetting(path, "/setting/neg"), -7);
        QCOMPARE(readIntSetting(path, "/setting/word"), 0); // not a number
        QCOMPARE(readIntSetting(path, "/log/missing"), 0);
        QCOMPARE(readStringSetting(path, "/setting/appname"), QString::fromUtf8("Name \xe5\x90\x8d"));
        QCOMPARE(readStringSetting(path, "/setting/missing"), QString());
        // A hand-edited value with commas (a password, a name) comes back whole.
        QCOMPARE(readStringSetting(path, "/setting/commas"), QString("ab,cd,e"));
        QCOMPARE(readStringSetting(path, "/setting/quoted"), QString("x,y"));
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
        QCOMPARE(readIntSetting(path, "/log/on"), 0);
        // On disk once the call has returned.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("[log]"));
        QVERIFY(text.contains("on=0"));
        QVERIFY(text.contains("n=42"));
    }

    void shippedPasswordKeySetting()
    {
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
        QTest::newRow("cut to size-1") << 4u << QByteArray("abcdef") << QByteArray("abc#####");
        QTest::newRow("exactly size-1") << 4u << QByteArray("abc") << QByteArray("abc#####");
        QTest::newRow("size 1 copies nothing") << 1u << QByteArray("abc") << QByteArray("########");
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
        QCOMPARE(::copyCString(dst, size, src.constData()), static_cast<void *>(dst));
        QCOMPARE(QByteArray(dst, sizeof dst), expected);
    }
    void copyCStringReadsNoFurtherThanItCopies()
    {
        // An unterminated source as long as the copy: nothing beyond it is read (the
        // sanitizer build reports a read past the heap block).
        char *src = new char[3]{'x', 'y', 'z'};
        char dst[8] = {};
        ::copyCString(dst, 4, src);
        delete[] src;
        QCOMPARE(QByteArray(dst), QByteArray("xyz"));
    }

    // ---- setTextField ----
    void setTextField_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected"); // the 4-byte field afterwards
        QTest::newRow("fits, rest cleared") << QByteArray("ab") << QByteArray("ab\0\0", 4);
        QTest::newRow("exactly capacity-1") << QByteArray("abc") << QByteArray("abc\0", 4);
        QTest::newRow("cut to capacity-1") << QByteArray("abcdef") << QByteArray("abc\0", 4);
        QTest::newRow("empty clears") << QByteArray() << QByteArray(4, '\0');
    }
    void setTextField()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        char field[4];
        std::memset(field, '#', sizeof field);
        ::setTextField(field, text);
        QCOMPARE(QByteArray(field, sizeof field), expected);
    }

    // ---- fitUtf8: texts from outside cut at whole characters, bad bytes replaced ----
    void fitUtf8_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray zhong("\xE4\xB8\xAD");        // 中
        const QByteArray fffd("\xEF\xBF\xBD");         // U+FFFD
        const QByteArray emoji("\xF0\x9F\x98\x80");   // U+1F600
        QTest::newRow("ascii fits") << QByteArray("abc") << 8 << QByteArray("abc");
        QTest::newRow("ascii cut") << QByteArray("abcdef") << 3 << QByteArray("abc");
        QTest::newRow("a + 30 x 3-byte, 63") << "a" + zhong.repeated(30) << 63 << "a" + zhong.repeated(20);
        QTest::newRow("ab + 30 x 3-byte, 63") << "ab" + zhong.repeated(30) << 63 << "ab" + zhong.repeated(20);
        QTest::newRow("30 x 3-byte, 63") << zhong.repeated(30) << 63 << zhong.repeated(21);
        QTest::newRow("4-byte not split") << "abc" + emoji << 6 << QByteArray("abc");
        QTest::newRow("4-byte fits exactly") << "ab" + emoji << 6 << "ab" + emoji;
        QTest::newRow("2-byte kept") << QByteArray("\xC3\xA9x") << 8 << QByteArray("\xC3\xA9x");
        QTest::newRow("FF FE replaced") << QByteArray("V\xFF\xFE") << 31 << "V" + fffd + fffd;
        QTest::newRow("line feed replaced") << QByteArray("AA:BB\n") << 19 << "AA:BB" + fffd;
        QTest::newRow("tab, DEL and C1 replaced")
            << QByteArray("a\tb\x7F\xC2\x85") << 31 << "a" + fffd + "b" + fffd + fffd;
        QTest::newRow("NUL replaced") << QByteArray("a\0b", 3) << 8 << "a" + fffd + "b";
        QTest::newRow("lead byte cut short") << QByteArray("ab\xE4\xB8") << 8 << "ab" + fffd + fffd;
        QTest::newRow("stray continuation") << QByteArray("\x80x") << 8 << fffd + "x";
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << 8 << fffd + fffd;
        QTest::newRow("overlong 3-byte") << QByteArray("\xE0\x80\xAF") << 9 << fffd.repeated(3);
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << 9 << fffd.repeated(3);
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 12 << fffd.repeated(4);
        QTest::newRow("replacement that does not fit") << QByteArray("ab\xFF") << 4 << QByteArray("ab");
        QTest::newRow("U+FFFD itself kept") << fffd << 3 << fffd;
        QTest::newRow("no room") << QByteArray("abc") << 0 << QByteArray();
        QTest::newRow("empty") << QByteArray() << 8 << QByteArray();
    }
    void fitUtf8()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, maxBytes);
        QFETCH(QByteArray, expected);
        const QByteArray fitted = ::fitUtf8(text, maxBytes);
        QCOMPARE(fitted, expected);
        QVERIFY(fitted.size() <= qMax(0, maxBytes));
        // Valid UTF-8: the round trip through QString changes nothing.
        QCOMPARE(QString::fromUtf8(fitted).toUtf8(), fitted);

        // A 64-byte record field holds what fits 63 bytes, zeros after it.
        if (maxBytes == 63) {
            char field[64];
            std::memset(field, '#', sizeof field);
            ::setTextField(field, text);
            QCOMPARE(QByteArray(field, 64), expected + QByteArray(64 - expected.size(), '\0'));
        }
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
        QVERIFY(t >= before.addMSecs(-before.time().msec()) && t <= after);
    }
    void currentTimeTextOnFourThreads()
    {
        const QRegularExpression re("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d $");
        std::atomic<int> bad{0};
        std::atomic<int> ready{0};
        std::vector<const char *> buffers(4);
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                // All four threads are alive when their buffers are compared.
                buffers[i] = currentTimeText();
                ++ready;
                QDeadlineTimer deadline(10000);
                while (ready.load() < 4 && !deadline.hasExpired())
                    std::this_thread::yield();
                for (int n = 0; n < 2000; ++n) {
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
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                QVERIFY(buffers[i] != buffers[j]);
    }

    // ---- text and bytes ----
    void bytesToHexString_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("three bytes") << QByteArray("\x0a\xff\x00", 3) << "0A FF 00 ";
        QTest::newRow("none") << QByteArray() << "";
        QTest::newRow("high bit, not sign-extended") << QByteArray("\x80\x7f", 2) << "80 7F ";
    }
    void bytesToHexString()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(::bytesToHexString(bytes), text);
        QCOMPARE(::hexStringToByteArray(text), bytes); // the inverse
    }

    void hexStringToByteArray_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("spaces and a bad token") << "  0a  ff zz 1 " << QByteArray("\x0a\xff\x01", 3);
        QTest::newRow("tabs and line ends") << "\t41\n42\r\n43" << QByteArray("ABC");
        QTest::newRow("value cut to 8 bits") << "1ff 100" << QByteArray("\xff\x00", 2);
        QTest::newRow("lower and upper case") << "aB Cd" << QByteArray("\xab\xcd", 2);
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("only bad tokens") << "g hh -" << QByteArray();
    }
    void hexStringToByteArray()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(::hexStringToByteArray(text), bytes);
    }

    void colorToHexText_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("withAlpha");
        QTest::addColumn<QString>("text");
        QTest::newRow("rgb") << QColor(0x0a, 0xb0, 0xff) << false << "#0ab0ff";
        QTest::newRow("argb") << QColor(0x0a, 0xb0, 0xff, 0x08) << true << "#080ab0ff";
        QTest::newRow("alpha ignored") << QColor(1, 2, 3, 4) << false << "#010203";
    }
    void colorToHexText()
    {
        QFETCH(QColor, color);
        QFETCH(bool, withAlpha);
        QFETCH(QString, text);
        QCOMPARE(::colorToHexText(color, withAlpha), text);
    }

    void isAllDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digits");
        QTest::newRow("digits") << "0123456789" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("sign") << "-1" << false;
        QTest::newRow("space") << "12 " << false;
        QTest::newRow("fullwidth digit") << QString::fromUtf8("\xef\xbc\x91") << false;
    }
    void isAllDigits()
    {
        QFETCH(QString, text);
        QFETCH(bool, digits);
        QCOMPARE(::isAllDigits(text), digits);
    }

    void gcd_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("result");
        QTest::newRow("16:9") << 1920 << 1080 << 120;
        QTest::newRow("smaller first") << 1080 << 1920 << 120;
        QTest::newRow("coprime") << 7 << 5 << 1;
        QTest::newRow("b zero") << 12 << 0 << 12;
        QTest::newRow("a zero") << 0 << 5 << 5;
    }
    void gcd()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, result);
        QCOMPARE(::gcd(a, b), result);
    }

    // ---- stream addresses ----
    void isTxStreamUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("tx");
        QTest::newRow("encoder channel") << "192.168.1.5:9705/channel=0/stream=0" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("camera") << "rtsp://10.0.0.8:554/live" << false;
        QTest::newRow("case-sensitive") << "1.2.3.4:9705/Channel=0" << false;
    }
    void isTxStreamUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, tx);
        QCOMPARE(::isTxStreamUrl(url), tx);
    }

    void parseStreamUrl_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("kind");
        QTest::newRow("full rtsp") << QByteArray("rtsp://u:p@10.0.0.8:8554/live") << 0 << QByteArray("u")
                                   << QByteArray("p") << QByteArray("10.0.0.8") << 8554 << 0;
        QTest::newRow("user, @, no password")
            << QByteArray("rtsp://admin@192.168.1.10/stream1") << 0 << QByteArray("admin")
            << QByteArray("") << QByteArray("192.168.1.10") << 554 << 0;
        QTest::newRow("rtmp, host only") << QByteArray("rtmp://10.0.0.9") << 0 << QByteArray("")
                                         << QByteArray("") << QByteArray("10.0.0.9") << 554 << 1;
        QTest::newRow("rtmp with path") << QByteArray("rtmp://10.0.0.9/live/a") << 0 << QByteArray("")
                                        << QByteArray("") << QByteArray("10.0.0.9") << 554 << 1;
        QTest::newRow("password holds a colon")
            << QByteArray("rtsp://u:p:ss@h:10/x") << 0 << QByteArray("u") << QByteArray("p:ss")
            << QByteArray("h") << 10 << 0;
        QTest::newRow("port without digits") << QByteArray("rtsp://h:/x") << 0 << QByteArray("")
                                             << QByteArray("") << QByteArray("h") << 0 << 0;
        QTest::newRow("port leading digits") << QByteArray("rtsp://h:12ab/x") << 0 << QByteArray("")
                                             << QByteArray("") << QByteArray("h") << 12 << 0;
        QTest::newRow("capital scheme") << QByteArray("RTSP://x") << -1 << QByteArray("#")
                                        << QByteArray("#") << QByteArray("#") << -5 << -5;
        QTest::newRow("http") << QByteArray("http://x/y") << -1 << QByteArray("#") << QByteArray("#")
                              << QByteArray("#") << -5 << -5;
    }
    void parseStreamUrl()
    {
        QFETCH(QByteArray, url);
        QFETCH(int, result);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, host);
        QFETCH(int, port);
        QFETCH(int, kind);
        // Untouched fields keep "#"; -5 marks an integer that must stay unwritten.
        char u[64] = "#", p[64] = "#", h[32] = "#";
        int outPort = -5, outKind = -5;
        QCOMPARE(::parseStreamUrl(url.constData(), u, p, h, &outPort, &outKind), result);
        QCOMPARE(QByteArray(u), user);
        QCOMPARE(QByteArray(p), password);
        QCOMPARE(QByteArray(h), host);
        QCOMPARE(outPort, port);
        QCOMPARE(outKind, kind);
    }
    void parseStreamUrlNull()
    {
        char u[8] = "#", p[8] = "#", h[8] = "#";
        int port = -5, kind = -5;
        QCOMPARE(::parseStreamUrl(nullptr, u, p, h, &port, &kind), -1);
        QCOMPARE(port, -5);
        QCOMPARE(QByteArray(u), QByteArray("#"));
    }
    // Fields of the camera client's sizes (32/32/20) with parts that do not fit: each is
    // cut to capacity - 1 and terminated, and nothing lands in the guard bytes after it
    // (the sanitizer build reports any write past the fields too).
    void parseStreamUrlFieldCapacity()
    {
        const QByteArray longUser(100, 'u');
        const QByteArray longPassword(70, 'p');
        const QByteArray longHost(40, 'h');
        const QByteArray url = "rtsp://" + longUser + ":" + longPassword + "@" + longHost + ":8554/x";
        struct Fields {
            char user[32];
            char guard1[8];
            char password[32];
            char guard2[8];
            char host[20];
            char guard3[8];
        } f;
        std::memset(&f, 'G', sizeof f);
        int port = 0, kind = -1;
        QCOMPARE(::parseStreamUrl(url.constData(), f.user, f.password, f.host, &port, &kind), 0);
        QCOMPARE(QByteArray(f.user), QByteArray(31, 'u'));
        QCOMPARE(QByteArray(f.password), QByteArray(31, 'p'));
        QCOMPARE(QByteArray(f.host), QByteArray(19, 'h'));
        QCOMPARE(port, 8554); // the cut host does not hide the port
        QCOMPARE(kind, 0);
        QCOMPARE(QByteArray(f.guard1, 8), QByteArray(8, 'G'));
        QCOMPARE(QByteArray(f.guard2, 8), QByteArray(8, 'G'));
        QCOMPARE(QByteArray(f.guard3, 8), QByteArray(8, 'G'));

        // Exactly heap-sized fields, so an overflow shows in the sanitizer build.
        char *user = new char[32];
        char *password = new char[32];
        char *host = new char[20];
        QCOMPARE(::parseStreamUrl(url.constData(), user, 32, password, 32, host, 20, &port, &kind), 0);
        QCOMPARE(qstrlen(user), 31u);
        QCOMPARE(qstrlen(password), 31u);
        QCOMPARE(qstrlen(host), 19u);
        delete[] user;
        delete[] password;
        delete[] host;
    }

    void urlEncode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("unreserved") << QByteArray("azAZ09-_.~") << "azAZ09-_.~";
        QTest::newRow("space") << QByteArray("a b") << "a+b";
        QTest::newRow("reserved") << QByteArray(":@/%+?#") << "%3A%40%2F%25%2B%3F%23";
        QTest::newRow("utf-8 bytes") << QByteArray("\xe4\xb8\xad") << "%E4%B8%AD";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void urlEncode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(::urlEncode(bytes), text);
    }

    void encodeUrlCredentials_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("colon in password") << QByteArray("rtsp://u:p:ss@h/x") << QByteArray("rtsp://u:p%3Ass@h/x");
        QTest::newRow("user s, scheme kept")
            << QByteArray("rtsp://s:a b@h/x") << QByteArray("rtsp://s:a+b@h/x");
        QTest::newRow("password inside user name")
            << QByteArray("rtsp://ab#:b#@h/x") << QByteArray("rtsp://ab%23:b%23@h/x");
        QTest::newRow("user and password equal")
            << QByteArray("rtsp://x y:x y@h:554/x") << QByteArray("rtsp://x+y:x+y@h:554/x");
        QTest::newRow("no password") << QByteArray("rtsp://u@h/x") << QByteArray("rtsp://u@h/x");
        QTest::newRow("no credentials") << QByteArray("rtsp://h:554/x") << QByteArray("rtsp://h:554/x");
        QTest::newRow("other scheme") << QByteArray("http://u:p@h/x") << QByteArray("http://u:p@h/x");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // Parts longer than their 64-byte fields cannot be encoded whole: kept as given.
        QTest::newRow("overlong password")
            << "rtsp://u:" + QByteArray(70, '#') + "@h/x" << "rtsp://u:" + QByteArray(70, '#') + "@h/x";
        QTest::newRow("63-byte password fits")
            << "rtsp://u:" + QByteArray(63, ' ') + "@h/x" << "rtsp://u:" + QByteArray(63, '+') + "@h/x";
    }
    void encodeUrlCredentials()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, encoded);
        QCOMPARE(QByteArray::fromStdString(::encodeUrlCredentials(url.toStdString())), encoded);
    }

    void maskUrlCredentials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("user and password") << "rtsp://admin:pa55@10.0.0.5:554/main" << "rtsp://***@10.0.0.5:554/main";
        QTest::newRow("user only") << "rtmp://admin@h/live" << "rtmp://***@h/live";
        QTest::newRow("no credentials") << "rtsp://10.0.0.5/main" << "rtsp://10.0.0.5/main";
        QTest::newRow("@ in the path") << "rtsp://h/a@b" << "rtsp://***@b";
        QTest::newRow("/ and @ in the password") << "rtsp://u:p/w@x@h/x" << "rtsp://***@h/x";
        QTest::newRow("two addresses") << "main rtsp://a:b@h1/x sub rtsp://c:d@h2/y"
                                       << "main rtsp://***@h1/x sub rtsp://***@h2/y";
        QTest::newRow("other scheme") << "http://u:p@h/" << "http://***@h/";
        QTest::newRow("no address") << "user:pass@host" << "user:pass@host";
        QTest::newRow("scheme at the end") << "rtsp://" << "rtsp://";
        QTest::newRow("empty") << "" << "";
    }
    void maskUrlCredentials()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(::maskUrlCredentials(text), masked);
    }

    // ---- IPv4 and multicast ----
    void isValidIpv4_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("1.0.0.0") << "1.0.0.0" << true;
        QTest::newRow("255.255.255.255") << "255.255.255.255" << true;
        QTest::newRow("192.168.100.9") << "192.168.100.9" << true;
        QTest::newRow("first 0") << "0.1.2.3" << false;
        QTest::newRow("leading zero") << "1.2.3.04" << false;
        QTest::newRow("trailing space") << "1.2.3.4 " << false;
        QTest::newRow("leading space") << " 1.2.3.4" << false;
        QTest::newRow("trailing line feed") << "1.2.3.4\n" << false;
        QTest::newRow("256") << "1.2.3.256" << false;
        QTest::newRow("three numbers") << "1.2.3" << false;
        QTest::newRow("five numbers") << "1.2.3.4.5" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("1.2.3.\xd9\xa4") << false;
    }
    void isValidIpv4()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(::isValidIpv4(text), valid);
    }

    void makeTxMulticastAddr_data()
    {
        QTest::addColumn<QByteArray>("ip");
        QTest::addColumn<uint>("channel");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("port");
        QTest::newRow("main") << QByteArray("192.168.5.20") << 1u << 0 << "239.231.5.20" << 1000;
        QTest::newRow("sub") << QByteArray("192.168.5.20") << 1u << 1 << "239.241.5.20" << 2000;
        QTest::newRow("sub flag not 1") << QByteArray("10.0.7.8") << 0u << 5 << "239.240.7.8" << 2000;
        QTest::newRow("second byte wraps") << QByteArray("10.0.7.8") << 30u << 0 << "239.4.7.8" << 1000;
        QTest::newRow("octets cut to 8 bits") << QByteArray("1.2.300.257") << 0u << 0 << "239.230.44.1" << 1000;
        QTest::newRow("unreadable text") << QByteArray("abc") << 2u << 0 << "239.232.0.0" << 1000;
        QTest::newRow("two numbers") << QByteArray("10.20") << 2u << 0 << "239.232.0.0" << 1000;
    }
    void makeTxMulticastAddr()
    {
        QFETCH(QByteArray, ip);
        QFETCH(uint, channel);
        QFETCH(int, sub);
        QFETCH(QString, group);
        QFETCH(int, port);
        unsigned address = 0;
        int outPort = 0;
        ::makeTxMulticastAddr(ip.constData(), channel, sub, &address, &outPort);
        QCOMPARE(QHostAddress(quint32(address)).toString(), group);
        QCOMPARE(outPort, port);
    }

    // ---- time ----
    void epochTimes()
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 ms = currentMSecsSinceEpoch();
        const quint32 secs = currentUnixTime();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(ms >= before && ms <= after);
        QVERIFY(secs >= quint32(before / 1000) && secs <= quint32(after / 1000));
    }

    void parseResolutionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rate");
        QTest::newRow("full") << "1920x1080P60" << true << 1920 << 1080 << 60;
        QTest::newRow("no size") << "1920P60" << true << 0 << 0 << 60;
        QTest::newRow("rate not a number") << "1280x720Pxx" << true << 1280 << 720 << 0;
        QTest::newRow("three size parts") << "1x2x3P30" << true << 0 << 0 << 30;
        QTest::newRow("no P") << "1920x1080" << false << -1 << -1 << -1;
        QTest::newRow("lower-case p") << "1920x1080p60" << false << -1 << -1 << -1;
        QTest::newRow("two Ps") << "1920x1080P60P" << false << -1 << -1 << -1;
        QTest::newRow("empty") << "" << false << -1 << -1 << -1;
    }
    void parseResolutionText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, rate);
        int w = -1, h = -1, r = -1;
        QCOMPARE(::parseResolutionText(text, &w, &h, &r), ok);
        QCOMPARE(w, width);
        QCOMPARE(h, height);
        QCOMPARE(r, rate);
    }

    // ---- JSON members ----
    void jsonGetIntAndString()
    {
        const QJsonObject obj = QJsonDocument::fromJson(
            R"({"n": 42, "s": "text", "neg": -3, "null": null, "arr": [1]})").object();
        int n = -1;
        QCOMPARE(jsonGetInt(obj, "n", &n), 0);
        QCOMPARE(n, 42);
        QCOMPARE(jsonGetInt(obj, "neg", &n), 0);
        QCOMPARE(n, -3);
        n = -1;
        QCOMPARE(jsonGetInt(obj, "s", &n), 2);
        QCOMPARE(jsonGetInt(obj, "null", &n), 2);
        QCOMPARE(jsonGetInt(obj, "arr", &n), 2);
        QCOMPARE(jsonGetInt(obj, "missing", &n), 1);
        QCOMPARE(n, -1);

        QString s = "kept";
        QCOMPARE(jsonGetString(obj, "s", &s), 0);
        QCOMPARE(s, QString("text"));
        s = "kept";
        QCOMPARE(jsonGetString(obj, "n", &s), 2);
        QCOMPARE(jsonGetString(obj, "missing", &s), 1);
        QCOMPARE(s, QString("kept"));
    }

    void jsonGetRectList()
    {
        const QJsonObject obj = QJsonDocument::fromJson(R"({
            "rects": [
                {"x": 10, "y": 20, "w": 300, "h": 400},
                5, "text", [1, 2], null,
                {"x": -1, "y": 7, "w": -5, "h": 9},
                {"x": "1", "y": 2, "w": 30, "h": 40},
                {},
                {"x": 5, "y": 6},
                {"w": 30, "x": 5}
            ],
            "empty": [],
            "notArray": {"x": 1}
        })").object();
        QVector<QRect> rects{QRect(1, 1, 1, 1)};
        QCOMPARE(::jsonGetRectList(obj, "rects", &rects), 0);
        QCOMPARE(rects.size(), 7); // appended after what was there; non-objects skipped
        QCOMPARE(rects.at(1), QRect(10, 20, 300, 400));
        QCOMPARE(rects.at(2), QRect(0, 7, 0, 9));  // negative x and w not applied
        QCOMPARE(rects.at(3), QRect(0, 2, 30, 40)); // string x not applied
        QCOMPARE(rects.at(4), QRect(0, 0, 0, 0));
        // "x" and "y" move the left and top edges of the empty start rectangle (its right
        // and bottom stay), then "w" and "h" set the size from there.
        QCOMPARE(rects.at(5), QRect(QPoint(5, 6), QPoint(-1, -1)));
        QCOMPARE(rects.at(6), QRect(5, 0, 30, 0));

        QVector<QRect> none;
        QCOMPARE(::jsonGetRectList(obj, "empty", &none), 0);
        QVERIFY(none.isEmpty());
        QCOMPARE(::jsonGetRectList(obj, "notArray", &none), 2);
        QCOMPARE(::jsonGetRectList(obj, "missing", &none), 1);
        QVERIFY(none.isEmpty());
    }

    // ---- files and folders ----
    void copyFile()
    {
        QTemporaryDir dir;
        QByteArray content;
        for (int i = 0; i < 5000; ++i) // several 1024-byte blocks and a partial one
            content.append(char(i * 7));
        QVERIFY(writeFile(dir.filePath("src.bin"), content));
        QVERIFY(writeFile(dir.filePath("dest.bin"), QByteArray(9000, 'x'))); // longer: emptied
        QVERIFY(::copyFile(dir.filePath("src.bin"), dir.filePath("dest.bin")));
        QCOMPARE(readFile(dir.filePath("dest.bin")), content);

        QVERIFY(writeFile(dir.filePath("empty"), QByteArray()));
        QVERIFY(::copyFile(dir.filePath("empty"), dir.filePath("empty.copy")));
        QVERIFY(QFile::exists(dir.filePath("empty.copy")));

        // One line each: the text, the file name, the error text.
        LogCapture log;
        QVERIFY(!::copyFile(dir.filePath("missing"), dir.filePath("x")));
        QVERIFY(!QFile::exists(dir.filePath("x")));
        QVERIFY(!::copyFile(dir.filePath("src.bin"), dir.filePath("no/such/folder/x")));
        const QStringList lines = log.lines();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith("src file open failed " + dir.filePath("missing") + " ")
                     && lines.at(0).size() > ("src file open failed " + dir.filePath("missing") + " ").size(),
                 qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).startsWith("dest file open failed " + dir.filePath("no/such/folder/x") + " ")
                     && lines.at(1).size() > ("dest file open failed " + dir.filePath("no/such/folder/x") + " ").size(),
                 qPrintable(lines.at(1)));
    }

    void generateDirectorys()
    {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const bool relative = ::generateDirectorys("a/b/c");
        QDir::setCurrent(old);
        QVERIFY(relative);
        QVERIFY(QFileInfo(dir.filePath("a")).isDir());
        QVERIFY(QFileInfo(dir.filePath("a/b")).isDir());
        QVERIFY(QFileInfo(dir.filePath("a/b/c")).isDir());

        QVERIFY(::generateDirectorys(dir.filePath("x/y/z"))); // absolute
        QVERIFY(QFileInfo(dir.filePath("x/y/z")).isDir());
        QVERIFY(::generateDirectorys(dir.filePath("x/y/z"))); // exists already
        QVERIFY(::generateDirectorys(dir.filePath("x//w/"))); // empty levels
        QVERIFY(QFileInfo(dir.filePath("x/w")).isDir());

        QVERIFY(writeFile(dir.filePath("file"), "f"));
        LogCapture log;
        QVERIFY(!::generateDirectorys(dir.filePath("file/sub")));
        // The level that failed, as given and in its absolute form.
        QCOMPARE(log.lines(), QStringList("generateDirectorys fail: " + dir.filePath("file") + " "
                                          + dir.filePath("file")));
    }

    void removeDirRecursively()
    {
        QTemporaryDir dir;
        QVERIFY(makeTree(dir.filePath("t")));
        QVERIFY(::removeDirRecursively(dir.filePath("t")));
        QVERIFY(!QFileInfo::exists(dir.filePath("t")));
    }

    // A link to an outside folder (and one to an outside file) inside the tree: the
    // links go, what they point to stays.
    void removeDirRecursivelyKeepsLinkTargets()
    {
        QTemporaryDir dir;
        QVERIFY(makeOutside(dir.filePath("outside")));
        QVERIFY(makeTree(dir.filePath("t")));
        QVERIFY(QFile::link(dir.filePath("outside"), dir.filePath("t/sub/dirlink")));
        QVERIFY(QFile::link(dir.filePath("outside/keep.txt"), dir.filePath("t/filelink")));
        QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("t/dangling")));
        QVERIFY(::removeDirRecursively(dir.filePath("t")));
        QVERIFY(!QFileInfo::exists(dir.filePath("t")));
        QCOMPARE(readFile(dir.filePath("outside/keep.txt")), QByteArray("keep"));
        QCOMPARE(readFile(dir.filePath("outside/inner/keep2.txt")), QByteArray("keep2"));
    }

    void clearDirectory()
    {
        QTemporaryDir dir;
        QVERIFY(makeOutside(dir.filePath("outside")));
        QVERIFY(makeTree(dir.filePath("t")));
        QVERIFY(QFile::link(dir.filePath("outside"), dir.filePath("t/dirlink")));
        QVERIFY(::clearDirectory(dir.filePath("t")));
        QVERIFY(QFileInfo(dir.filePath("t")).isDir());
        QVERIFY(QDir(dir.filePath("t")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                  | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(readFile(dir.filePath("outside/inner/keep2.txt")), QByteArray("keep2"));
    }

    // An entry that cannot be removed ends the walk with false. Every level it passes
    // through logs its line: the folder that stayed (its own last step), then each
    // parent's entry on the way up. The entries after it stay.
    void removeFailureStops()
    {
        QTemporaryDir dir;
        QVERIFY(makeTree(dir.filePath("t")));
        const QString locked = dir.filePath("t/sub");
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        LogCapture log;
        // Root ignores file modes; on a thread that has given up that right the read-only
        // folder holds for everyone (the rest of the process keeps its rights).
        bool dropped = false;
        bool removed = true;
        std::thread worker([&] {
            dropped = dropFileModeOverride();
            if (dropped)
                removed = ::removeDirRecursively(dir.filePath("t"));
        });
        worker.join();
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!dropped)
            QSKIP("cannot give up the right to ignore file modes on this thread");
        QVERIFY(!removed);
        const QString deeper = dir.filePath("t/sub/deeper");
        QCOMPARE(log.lines(), QStringList({"remove dir fail: " + deeper, "remove dir fail: " + deeper,
                                           "remove dir fail: " + locked}));
        QVERIFY(QFileInfo(deeper).isDir());
        QVERIFY(!QFileInfo::exists(dir.filePath("t/sub/deeper/b.txt")));
        QCOMPARE(readFile(dir.filePath("t/file.txt")), QByteArray("1"));
        QCOMPARE(readFile(dir.filePath("t/.hidden")), QByteArray("2"));
    }

    // Both removers report a missing folder with one line and false.
    void removeMissingFolder_data()
    {
        QTest::addColumn<bool>("keepFolder");
        QTest::newRow("removeDirRecursively") << false;
        QTest::newRow("clearDirectory") << true;
    }
    void removeMissingFolder()
    {
        QFETCH(bool, keepFolder);
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing");
        LogCapture log;
        QVERIFY(!(keepFolder ? ::clearDirectory(missing) : ::removeDirRecursively(missing)));
        QCOMPARE(log.lines(), QStringList("dir is not exist: " + missing));
    }

    // The path itself a link to an outside folder: only the link goes, the folder it
    // points to keeps everything.
    void removeTopLevelLink_data() { removeMissingFolder_data(); }
    void removeTopLevelLink()
    {
        QFETCH(bool, keepFolder);
        QTemporaryDir dir;
        QVERIFY(makeOutside(dir.filePath("outside")));
        const QString link = dir.filePath("link");
        QVERIFY(QFile::link(dir.filePath("outside"), link));
        QVERIFY(keepFolder ? ::clearDirectory(link) : ::removeDirRecursively(link));
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(readFile(dir.filePath("outside/keep.txt")), QByteArray("keep"));
        QCOMPARE(readFile(dir.filePath("outside/inner/keep2.txt")), QByteArray("keep2"));
    }

    void removeFileIfExists()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("f"), "x"));
        QVERIFY(::removeFileIfExists(dir.filePath("f")));
        QVERIFY(!QFile::exists(dir.filePath("f")));
        QVERIFY(::removeFileIfExists(dir.filePath("f")));
    }

private:
    // Clears, for the calling thread only, the capabilities that let root write into a
    // read-only folder. Without them (a plain user) there is nothing to clear.
    static bool dropFileModeOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) != 0)
            return false;
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            data[cap / 32].effective &= ~(1u << (cap % 32));
        // The raw call, not a library wrapper that would apply it to every thread.
        return ::syscall(SYS_capset, &header, data) == 0;
    }
    // root/{file.txt, .hidden, sub/{a.txt, deeper/b.txt}}
    static bool makeTree(const QString &root)
    {
        return QDir().mkpath(root + "/sub/deeper") && writeFile(root + "/file.txt", "1")
               && writeFile(root + "/.hidden", "2") && writeFile(root + "/sub/a.txt", "3")
               && writeFile(root + "/sub/deeper/b.txt", "4");
    }
    static bool makeOutside(const QString &root)
    {
        return QDir().mkpath(root + "/inner") && writeFile(root + "/keep.txt", "keep")
               && writeFile(root + "/inner/keep2.txt", "keep2");
    }
};

QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
