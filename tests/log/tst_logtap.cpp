// The log tap on a free port: line format, two clients at most, no history, the queue
// bound, clients that close, send or stop reading, and the separation from the log file.
#include "log/logfile.h"
#include "log/logtap.h"

#include "hangguard.h"
#include "logcapture.h"
#include "loopbackguard.h"
#include "stdoutcapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QHostAddress kLocal(QHostAddress::LocalHost);

// A tap with its server on a free port and its forwarder running.
std::unique_ptr<LogMessageClient> startedTap()
{
    std::unique_ptr<LogMessageClient> tap(new LogMessageClient(0));
    tap->startServer();
    tap->startForwarding();
    return tap;
}

std::unique_ptr<QTcpSocket> connectClient(int port)
{
    LoopbackGuard::require(kLocal);
    std::unique_ptr<QTcpSocket> s(new QTcpSocket);
    s->connectToHost(kLocal, quint16(port));
    if (!s->waitForConnected(5000))
        return nullptr;
    return s;
}

// Reads exactly n bytes, or what came within the time limit.
QByteArray readBytes(QTcpSocket &s, int n, int timeoutMs = kHangGuardMs)
{
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (out.size() < n && timer.elapsed() < timeoutMs) {
        if (s.bytesAvailable() == 0)
            s.waitForReadyRead(50);
        out += s.read(n - out.size());
    }
    return out;
}

// A plain socket connected to the tap, for clients that never read.
int connectRaw(int port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connects one more client and waits until the server counts it.
std::unique_ptr<QTcpSocket> addClient(LogMessageClient &tap)
{
    const int before = tap.server()->clientCount();
    auto s = connectClient(tap.server()->boundPort());
    if (!s || !QTest::qWaitFor([&] { return tap.server()->clientCount() == before + 1; }, 5000))
        return nullptr;
    return s;
}

} // namespace

class TestLogTap : public QObject
{
    Q_OBJECT
private slots:
    void lineFormat_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        QTest::newRow("debug") << 0 << "GL_VERSION 3.3"
                               << "Debug    | 2026-12-14 08:00:00 | video.cpp : 42 | GL_VERSION 3.3\n";
        QTest::newRow("warning") << 1 << "m" << "Warning  | 2026-12-14 08:00:00 | video.cpp : 42 | m\n";
        QTest::newRow("critical") << 2 << "m" << "Critical | 2026-12-14 08:00:00 | video.cpp : 42 | m\n";
        QTest::newRow("fatal") << 3 << "m" << "Fatal    | 2026-12-14 08:00:00 | video.cpp : 42 | m\n";
        QTest::newRow("info") << 4 << "m" << "Info     | 2026-12-14 08:00:00 | video.cpp : 42 | m\n";
        QTest::newRow("own line feed doubles") << 0 << "m\n" << "Debug    | 2026-12-14 08:00:00 | video.cpp : 42 | m\n\n";
        QTest::newRow("placeholders stay") << 0 << "%1%5" << "Debug    | 2026-12-14 08:00:00 | video.cpp : 42 | %1%5\n";
        QTest::newRow("unknown level, no name") << 9 << "m" << " | 2026-12-14 08:00:00 | video.cpp : 42 | m\n";
    }

    void lineFormat()
    {
        QFETCH(int, level);
        QFETCH(QString, message);
        QFETCH(QString, line);
        QCOMPARE(remoteLogLine(level, message, "video.cpp", 42, QDateTime(QDate(2026, 12, 14), QTime(8, 0))), line);
    }

    // Lines that find no listener are taken from the queue all the same; a client
    // receives only what is sent after it is connected, Chinese text as all its bytes.
    void clientsGetLinesFromConnectOn()
    {
        auto tap = startedTap();
        QVERIFY(tap->isServerStarted());
        const int port = tap->server()->boundPort();
        QVERIFY(port > 0);

        for (int i = 0; i < 20; ++i)
            tap->append(QStringLiteral("nobody hears %1\n").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(tap->queuedCount(), 0, kHangGuardMs);

        auto a = addClient(*tap);
        QVERIFY(a);
        const QString first = QString::fromUtf8("Info     | 视频墙 GL 渲染器 | first\n");
        tap->append(first);
        QCOMPARE(readBytes(*a, first.toUtf8().size()), first.toUtf8());

        auto b = addClient(*tap);
        QVERIFY(b);
        tap->append("second\n");
        QCOMPARE(readBytes(*b, 7), QByteArray("second\n"));
        QCOMPARE(readBytes(*a, 7), QByteArray("second\n"));
    }

    void thirdClientIsClosedAtOnce()
    {
        auto tap = startedTap();
        auto a = addClient(*tap);
        auto b = addClient(*tap);
        QVERIFY(a && b);

        auto c = connectClient(tap->server()->boundPort());
        QVERIFY(c);
        QVERIFY(c->state() == QAbstractSocket::UnconnectedState || c->waitForDisconnected(kHangGuardMs));
        QCOMPARE(tap->server()->clientCount(), 2);

        tap->append("after the third\n");
        QCOMPARE(readBytes(*a, 16), QByteArray("after the third\n"));
        QCOMPARE(readBytes(*b, 16), QByteArray("after the third\n"));
        QCOMPARE(c->readAll(), QByteArray());
    }

    // A closed client is reported on standard output and removed; the other one keeps
    // receiving, and a new client takes the free place.
    void closingClientIsRemoved()
    {
        auto tap = startedTap();
        auto a = addClient(*tap);
        auto b = addClient(*tap);
        QVERIFY(a && b);

        StdoutCapture out;
        a->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(tap->server()->clientCount(), 1, kHangGuardMs);
        QVERIFY2(QRegularExpression("^fd=\\d+,recvLen=0 error$").match(QString::fromLatin1(out.text())).hasMatch(),
                 out.text().constData());

        tap->append("still here\n");
        QCOMPARE(readBytes(*b, 11), QByteArray("still here\n"));

        auto c = addClient(*tap);
        QVERIFY(c);
        tap->append("newcomer\n");
        QCOMPARE(readBytes(*c, 9), QByteArray("newcomer\n"));
    }

    // What a client sends (more than one receive buffer) is read and dropped.
    void clientDataIsDiscarded()
    {
        auto tap = startedTap();
        auto a = addClient(*tap);
        QVERIFY(a);
        const QByteArray junk(300 * 1024, 'j');
        QCOMPARE(a->write(junk), qint64(junk.size()));
        QTRY_COMPARE_WITH_TIMEOUT(a->bytesToWrite(), qint64(0), kHangGuardMs);

        tap->append("reply\n");
        QCOMPARE(readBytes(*a, 6), QByteArray("reply\n"));
        QCOMPARE(tap->server()->clientCount(), 1);
    }

    // With the forwarder not running, at most 501 lines wait; a forwarder with no
    // server then consumes them.
    void queueBound()
    {
        LogMessageClient tap(0);
        for (int i = 0; i < 600; ++i)
            tap.append(QStringLiteral("line %1\n").arg(i));
        QCOMPARE(tap.queuedCount(), LogMessageClient::kMaxQueued + 1);

        tap.startForwarding();
        QTRY_COMPARE_WITH_TIMEOUT(tap.queuedCount(), 0, kHangGuardMs);
    }

    // A port another socket listens on: the server does not start, nothing is reported
    // and lines are still consumed.
    void portTaken()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(kLocal, 0));
        LogCapture log;
        StdoutCapture out;
        LogMessageClient tap(holder.serverPort());
        tap.startServer();
        QVERIFY(!tap.isServerStarted());
        QVERIFY(!tap.server()->isServing());
        tap.startForwarding();
        for (int i = 0; i < 50; ++i)
            tap.append("dropped\n");
        QTRY_COMPARE_WITH_TIMEOUT(tap.queuedCount(), 0, kHangGuardMs);
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(out.text(), QByteArray());
    }

    // A client that never reads must not hold up the other one: after about a second
    // without progress it is dropped, and every line still reaches the reader.
    void stalledClientIsDropped()
    {
        auto tap = startedTap();
        const int port = tap->server()->boundPort();

        const int stalled = connectRaw(port, 4096);
        QVERIFY(stalled >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(tap->server()->clientCount(), 1, kHangGuardMs);
        auto reader = addClient(*tap);
        QVERIFY(reader);

        // 160 lines of 64 KiB: more than loopback buffers can hold for the stalled client.
        QByteArray expected;
        for (int i = 0; i < 160; ++i) {
            const QString line = QStringLiteral("%1 ").arg(i, 4, 10, QLatin1Char('0'))
                + QString(64 * 1024 - 6, QLatin1Char('x')) + '\n';
            tap->append(line);
            expected += line.toUtf8();
        }
        const QByteArray got = readBytes(*reader, expected.size(), 30000);
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
        QTRY_COMPARE_WITH_TIMEOUT(tap->server()->clientCount(), 1, kHangGuardMs);

        // A stop held by the stalled client would never end, as that client closes only
        // afterwards: a hang guard.
        QElapsedTimer timer;
        timer.start();
        tap.reset();
        QVERIFY(timer.elapsed() < kHangGuardMs);
        ::close(stalled);
    }

    // Stopping while the only client has stopped reading and lines still wait returns
    // within a few seconds.
    void stopWhileClientStalls()
    {
        auto tap = startedTap();
        const int stalled = connectRaw(tap->server()->boundPort());
        QVERIFY(stalled >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(tap->server()->clientCount(), 1, kHangGuardMs);

        const QString line(100 * 1024, QLatin1Char('y'));
        for (int i = 0; i < 100; ++i) // 10 MB
            tap->append(line);
        // A stop held by the stalled client would never end, as that client closes only
        // afterwards: a hang guard.
        QElapsedTimer timer;
        timer.start();
        tap.reset();
        QVERIFY2(timer.elapsed() < kHangGuardMs, QByteArray::number(timer.elapsed()).constData());
        ::close(stalled);
    }

    // Clients that vanish (closed or reset) while lines stream: sending to them must not
    // raise SIGPIPE, each is reported on standard output and removed, however its end
    // and the sends to it meet, and the client that stays receives on.
    void vanishingClientsWhileStreaming_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("closed") << false;
        QTest::newRow("reset") << true;
    }

    void vanishingClientsWhileStreaming()
    {
        QFETCH(bool, reset);
        auto tap = startedTap();
        const int port = tap->server()->boundPort();
        auto reader = addClient(*tap);
        QVERIFY(reader);

        std::atomic<bool> streaming{true};
        QScopedPointer<QThread> feeder(QThread::create([&] {
            while (streaming.load())
                tap->append(QStringLiteral("stream\n"));
        }));
        feeder->start();
        auto stopFeeder = qScopeGuard([&] {
            streaming.store(false);
            feeder->wait(kHangGuardMs);
        });

        constexpr int kVanishing = 60;
        StdoutCapture out;
        for (int i = 0; i < kVanishing; ++i) {
            const int fd = connectRaw(port);
            QVERIFY(fd >= 0);
            QTRY_COMPARE_WITH_TIMEOUT(tap->server()->clientCount(), 2, 10000);
            if (reset) {
                const linger hard{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            }
            ::close(fd);
            QTRY_COMPARE_WITH_TIMEOUT(tap->server()->clientCount(), 1, 10000);
        }
        const QString printed = QString::fromLatin1(out.text());
        QCOMPARE(printed.count(QRegularExpression("fd=\\d+,recvLen=(0|-1) error")), kVanishing);
        streaming.store(false);
        QVERIFY(feeder->wait(kHangGuardMs));
        QTRY_COMPARE_WITH_TIMEOUT(tap->queuedCount(), 0, kHangGuardMs); // a full queue would drop the last line

        tap->append("last\n");
        QByteArray tail;
        QElapsedTimer timer;
        timer.start();
        while (!tail.endsWith("last\n") && timer.elapsed() < kHangGuardMs) {
            if (reader->bytesAvailable() == 0)
                reader->waitForReadyRead(50);
            tail += reader->readAll();
        }
        QVERIFY(tail.endsWith("last\n"));
        QVERIFY(tail.chopped(5).replace("stream\n", "").isEmpty());
    }

    // The tap and the log file are separate channels.
    void fileAndTapStaySeparate()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        LogFile::setFolderForTesting(tmp.path());
        auto back = qScopeGuard([] {
            qInstallMessageHandler(nullptr);
            LogFile::setFolderForTesting(QString());
        });
        auto tap = startedTap();
        auto a = addClient(*tap);
        QVERIFY(a);

        installLogHandler();
        qDebug("file only line");
        const QByteArray tapLine =
            remoteLogLine(0, "tap only line", "video.cpp", 7, QDateTime::currentDateTime()).toUtf8();
        tap->append(QString::fromUtf8(tapLine));
        // Lines leave the queue in order, so a file line that reached the tap would have
        // come before the tap line.
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (!got.endsWith(tapLine) && timer.elapsed() < kHangGuardMs) {
            if (a->bytesAvailable() == 0)
                a->waitForReadyRead(50);
            got += a->readAll();
        }
        back.dismiss();
        qInstallMessageHandler(nullptr);
        LogFile::setFolderForTesting(QString());
        tap.reset();

        QCOMPARE(got, tapLine);
        QFile file(tmp.path() + "/Templog.log");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.contains("file only line"));
        QVERIFY(!written.contains("tap only line"));
    }
};

QTEST_GUILESS_MAIN(TestLogTap)
#include "tst_logtap.moc"
