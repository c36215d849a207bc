// The raw TCP client against listeners the test makes on 127.0.0.x.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/mytcpsocket.h"

#include "hangguard.h"
#include "logcapture.h"
#include "loopbackguard.h"
#include "stdoutcapture.h"

#include <QDir>
#include <QElapsedTimer>
#include "netns.h"

#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A plain listening socket, so the test controls the backlog and when it accepts.
struct RawListener
{
    int fd = -1;
    quint16 port = 0;

    bool listenOn(const QString &ip, int backlog)
    {
        LoopbackGuard::require(ip);
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ip.toLatin1().constData(), &a.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0 || ::listen(fd, backlog) < 0)
            return false;
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        return true;
    }
    // Takes the next connection and reports the address it came from.
    int accept(QString *peer = nullptr)
    {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const int c = ::accept4(fd, reinterpret_cast<sockaddr *>(&a), &len, SOCK_CLOEXEC);
        if (c >= 0 && peer) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
            *peer = QString::fromLatin1(text);
        }
        return c;
    }
    ~RawListener()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A client connected to a listener of the test, with the accepted end.
struct ConnectedPair
{
    RawListener listener;
    MyTcpSocket socket;
    int peer = -1;

    bool open(const QString &ip)
    {
        if (!listener.listenOn(ip, 4))
            return false;
        socket.createSocket(ip, listener.port);
        if (!socket.connectWithTimeout(500))
            return false;
        peer = listener.accept();
        return peer >= 0;
    }
    void closePeer()
    {
        ::close(peer);
        peer = -1;
    }
    ~ConnectedPair()
    {
        if (peer >= 0)
            ::close(peer);
        socket.close();
    }
};

int openDescriptorCount()
{
    return QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
}

int intOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t len = sizeof value;
    ::getsockopt(fd, level, name, &value, &len);
    return value;
}

// A free port on ip that nothing listens on.
quint16 closedPort(const QString &ip)
{
    RawListener l;
    l.listenOn(ip, 1);
    return l.port; // the listener closes here
}

} // namespace

class TestMyTcpSocket : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        GlobalData::instance();
        UIData::instance();
    }
    void init()
    {
        UIData::instance()->setVlanMode(0);
        GlobalData::instance()->setSelectedLocalIp(QString());
    }
    void cleanup() { init(); }

    void connectOutcome_data()
    {
        QTest::addColumn<QString>("listener"); // "open", "closed", "backlog-full"
        QTest::addColumn<int>("vlanMode");
        QTest::addColumn<QString>("selectedIp");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("seenFrom");
        QTest::newRow("open port") << "open" << 0 << "127.0.0.5" << true << "127.0.0.1";
        QTest::newRow("closed port") << "closed" << 0 << "" << false << "";
        QTest::newRow("backlog full") << "backlog-full" << 0 << "" << false << "";
        QTest::newRow("vlan 1 binds the selected card") << "open" << 1 << "127.0.0.5" << true << "127.0.0.5";
        QTest::newRow("vlan 1, no selected card: unbound") << "open" << 1 << "" << true << "127.0.0.1";
    }
    void connectOutcome()
    {
        QFETCH(QString, listener);
        QFETCH(int, vlanMode);
        QFETCH(QString, selectedIp);
        QFETCH(bool, connected);
        QFETCH(QString, seenFrom);
        const QString ip = "127.0.0.40";
        const int timeoutMs = 300;

        RawListener l;
        QList<int> fillers;
        auto closeFillers = qScopeGuard([&] {
            for (int fd : qAsConst(fillers))
                ::close(fd);
        });
        quint16 port = 0;
        if (listener == "closed") {
            port = closedPort(ip);
        } else {
            QVERIFY(l.listenOn(ip, listener == "backlog-full" ? 0 : 8));
            port = l.port;
        }
        if (listener == "backlog-full") {
            // Fill the accept queue; further handshakes go unanswered.
            for (int i = 0; i < 3; ++i) {
                MyTcpSocket filler;
                filler.createSocket(ip, port);
                filler.connectWithTimeout(100);
                if (filler.descriptor() >= 0)
                    fillers << ::dup(filler.descriptor());
                filler.close();
            }
        }
        UIData::instance()->setVlanMode(vlanMode);
        GlobalData::instance()->setSelectedLocalIp(selectedIp);

        const int fdsBefore = openDescriptorCount();
        MyTcpSocket socket;
        socket.createSocket(ip, port);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(socket.connectWithTimeout(timeoutMs), connected);
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(socket.isConnected(), connected);
        // Without its timeout a connect to a full backlog waits for the system's SYN
        // retries, about two minutes.
        QVERIFY2(elapsed < timeoutMs + kHangGuardMs, qPrintable(QString::number(elapsed)));
        if (listener == "backlog-full")
            QVERIFY2(elapsed >= timeoutMs - 20, qPrintable(QString::number(elapsed)));

        if (connected) {
            QString peer;
            const int c = l.accept(&peer);
            QVERIFY(c >= 0);
            QCOMPARE(peer, seenFrom);
            ::close(c);
            QVERIFY(socket.close() == 0);
        } else {
            // The failed connect left no socket open, and without a new socket a
            // second attempt cannot succeed.
            QCOMPARE(socket.descriptor(), -1);
            QCOMPARE(openDescriptorCount(), fdsBefore);
            QVERIFY(!socket.connectWithTimeout(timeoutMs));
        }
    }

    void createSocketClosesAnEarlierOne()
    {
        const int before = openDescriptorCount();
        MyTcpSocket socket;
        socket.createSocket("127.0.0.40", 1);
        socket.createSocket("127.0.0.40", 1);
        QCOMPARE(openDescriptorCount(), before + 1);
        QCOMPARE(socket.close(), 0);
        QCOMPARE(socket.close(), -1);
        QCOMPARE(openDescriptorCount(), before);
    }

    void readFullyReturnsWhatIsMissingWhenThePeerCloses()
    {
        ConnectedPair pair;
        QVERIFY(pair.open("127.0.0.41"));
        MyTcpSocket &socket = pair.socket;
        const int peer = pair.peer;

        // All bytes there: nothing missing.
        QCOMPARE(::send(peer, "abcd", 4, 0), ssize_t(4));
        char buf[16] = {};
        QCOMPARE(socket.readFully(buf, 4), 0);
        QCOMPARE(QByteArray(buf, 4), QByteArray("abcd"));

        QCOMPARE(::send(peer, "12345", 5, 0), ssize_t(5));
        pair.closePeer();
        LogCapture log;
        QCOMPARE(socket.readFully(buf, 10), 5);
        QCOMPARE(QByteArray(buf, 5), QByteArray("12345"));
        const QStringList lines = log.lines();
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [](const QString &s) { return s.startsWith("recv 5 ret 0"); }),
                 qPrintable(lines.join('|')));
    }

    // A peer that splits its bytes, stalls, or hangs up part way: readFully returns what
    // is still missing, and a stall ends with the receive timeout instead of hanging.
    void readFullyAgainstAPeer_data()
    {
        QTest::addColumn<QList<int>>("chunks"); // one send each, 20 ms apart
        QTest::addColumn<bool>("hangsUp");      // afterwards; otherwise it stays open and silent
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("missing");
        QTest::newRow("all at once") << QList<int>{10} << false << 100 << 0;
        QTest::newRow("split in three") << QList<int>{3, 4, 3} << false << 1000 << 0;
        QTest::newRow("one byte at a time") << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1} << false << 1000 << 0;
        QTest::newRow("stalls after half") << QList<int>{5} << false << 100 << 5;
        QTest::newRow("stalls after a split half") << QList<int>{2, 3} << false << 300 << 5;
        QTest::newRow("stalls before any byte") << QList<int>{} << false << 100 << 10;
        QTest::newRow("hangs up after a split half") << QList<int>{2, 3} << true << 1000 << 5;
        QTest::newRow("hangs up before any byte") << QList<int>{} << true << 1000 << 10;
    }
    void readFullyAgainstAPeer()
    {
        QFETCH(QList<int>, chunks);
        QFETCH(bool, hangsUp);
        QFETCH(int, timeoutMs);
        QFETCH(int, missing);
        ConnectedPair pair;
        QVERIFY(pair.open("127.0.0.46"));
        MyTcpSocket &socket = pair.socket;
        QCOMPARE(socket.setRecvTimeout(qint64(timeoutMs) * 1000), 0);
        const int peer = pair.peer;
        const QByteArray bytes("0123456789");
        // The first chunk is there before the read begins, so a slow start of the writer
        // cannot pass for a stall.
        if (!chunks.isEmpty())
            QCOMPARE(::send(peer, bytes.constData(), size_t(chunks[0]), MSG_NOSIGNAL), ssize_t(chunks[0]));
        std::thread writer([=] {
            int at = chunks.isEmpty() ? 0 : chunks[0];
            for (int i = 1; i < chunks.size(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ::send(peer, bytes.constData() + at, size_t(chunks[i]), MSG_NOSIGNAL);
                at += chunks[i];
            }
            if (hangsUp)
                ::shutdown(peer, SHUT_WR);
        });
        auto joinWriter = qScopeGuard([&] { writer.join(); });

        LogCapture log;
        char buf[10] = {};
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(socket.readFully(buf, 10), missing);
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(QByteArray(buf, 10 - missing), bytes.left(10 - missing));
        const int timeouts = log.count(QString("ccccccc \n%1").arg(EAGAIN));
        if (!hangsUp && missing > 0) {
            // One timed-out receive ends the read: it is not retried.
            QCOMPARE(timeouts, 1);
            QVERIFY2(elapsed >= timeoutMs - 5 && elapsed < timeoutMs + kHangGuardMs, qPrintable(QString::number(elapsed)));
        } else {
            QCOMPARE(timeouts, 0);
        }
        // The stalled peer is still there; only the read gave up.
        QVERIFY(socket.isConnected());
    }

    void writeWithWaitStopsWhenTheSocketStaysFull()
    {
        ConnectedPair pair;
        QVERIFY(pair.open("127.0.0.47"));
        MyTcpSocket &socket = pair.socket;
        // A send timeout makes the blocking send report would-block once the peer, which
        // never reads, has filled every buffer on the way.
        timeval tv{0, 50000};
        QCOMPARE(::setsockopt(socket.descriptor(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv), 0);
        const QByteArray data(16 * 1024 * 1024, 'z');
        int left = -1;
        StdoutCapture out;
        QElapsedTimer clock;
        clock.start();
        const int sent = socket.writeWithWait(data.constData(), data.size(), left);
        QVERIFY2(clock.elapsed() < kHangGuardMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(sent > 0 && sent < data.size(), qPrintable(QString::number(sent)));
        QCOMPARE(left, data.size() - sent);
        QCOMPARE(out.text(), QByteArray("send timout: ") + QByteArray::number(EAGAIN) + "\n");
        // A full socket is no broken connection.
        QVERIFY(socket.isConnected());
    }

    void writesOnAResetConnection()
    {
        ConnectedPair pair;
        QVERIFY(pair.open("127.0.0.42"));
        MyTcpSocket &socket = pair.socket;
        const int peer = pair.peer;
        // Close with a reset, so the next send fails at once.
        linger hard{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        pair.closePeer();
        QVERIFY(socket.waitReadable(1000));
        QVERIFY(socket.isConnected());

        const QByteArray data(64, 'x');
        int left = -1;
        StdoutCapture out;
        QCOMPARE(socket.writeWithWait(data.constData(), data.size(), left), 0);
        QCOMPARE(left, data.size());
        QVERIFY(!socket.isConnected());
        QVERIFY2(out.text().startsWith("send error: "), out.text().constData());

        // Further sends on the dead connection report errors; the process is not
        // killed by a broken-pipe signal.
        QCOMPARE(socket.writeAll(data.constData(), data.size()), -EPIPE);
        QVERIFY(socket.write(data.constData(), data.size()) < 0);
        QCOMPARE(socket.writeWithWait(data.constData(), 0, left), 0);
        QCOMPARE(left, 0);
        socket.close();
    }

    // A failed writeAll is negative, so it never reads as complete, not even for a
    // length that equals the error code (ECONNRESET 104, EPIPE 32 here).
    void writeAllOnAResetLinkNeverReadsAsComplete()
    {
        ConnectedPair pair;
        QVERIFY(pair.open("127.0.0.48"));
        MyTcpSocket &socket = pair.socket;
        linger hard{1, 0};
        ::setsockopt(pair.peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        pair.closePeer();
        QVERIFY(socket.waitReadable(1000));

        const QByteArray data(104, 'r');
        // The first send learns of the reset, every later one finds the pipe broken.
        QCOMPARE(socket.writeAll(data.constData(), 104), -104);
        QCOMPARE(socket.writeAll(data.constData(), 32), -32);
        QCOMPARE(socket.writeAll(data.constData(), 32), -32);
        QVERIFY(socket.isConnected()); // left for the owner to close
    }

    // A peer that takes part of a long write and then resets: the partly sent write
    // reports the failure, not the count that went out.
    void writeAllCutShortByAReset()
    {
        ConnectedPair pair;
        QVERIFY(pair.open("127.0.0.49"));
        MyTcpSocket &socket = pair.socket;
        const int peer = pair.peer;
        // Far more than the buffers of both ends hold. Made before the resetter starts:
        // filling it takes seconds on a loaded machine.
        const QByteArray data(64 * 1024 * 1024, 'w');
        std::atomic<bool> reset{false};
        std::thread resetter([&] {
            // Reset once the write is under way (bytes are waiting at this end).
            QElapsedTimer clock;
            clock.start();
            int waiting = 0;
            while (waiting < 65536 && clock.elapsed() < kHangGuardMs) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ::ioctl(peer, FIONREAD, &waiting);
            }
            // Closing with unread bytes resets the link, and so also ends a write that
            // would otherwise block for ever.
            linger hard{1, 0};
            ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            // Noted before the close: the write may end, and be checked, before this
            // thread runs again on a loaded machine.
            reset.store(true);
            pair.closePeer();
        });
        auto joinResetter = qScopeGuard([&] { resetter.join(); });
        const int result = socket.writeAll(data.constData(), data.size());
        QVERIFY(reset.load());
        QVERIFY2(result == -ECONNRESET || result == -EPIPE, qPrintable(QString::number(result)));
    }

    // A peer that stops reading: with a send timeout, writeAll gives up with -EAGAIN
    // instead of retrying for ever.
    void writeAllGivesUpOnAPeerThatStopsReading()
    {
        ConnectedPair pair;
        QVERIFY(pair.open("127.0.0.50"));
        MyTcpSocket &socket = pair.socket;
        QCOMPARE(socket.setSendTimeout(50000), 0);
        // Made before the rescue's clock starts: filling it takes seconds on a loaded
        // machine.
        const QByteArray data(64 * 1024 * 1024, 'w');
        // Should the write hang after all, a reset ends it, so the test fails, not hangs.
        std::atomic<bool> done{false};
        std::atomic<bool> rescued{false};
        std::thread rescue([&] {
            QElapsedTimer clock;
            clock.start();
            while (!done.load() && clock.elapsed() < kHangGuardMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done.load())
                return;
            rescued.store(true);
            linger hard{1, 0};
            ::setsockopt(pair.peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            pair.closePeer();
        });
        auto joinRescue = qScopeGuard([&] {
            done.store(true);
            rescue.join();
        });
        const int result = socket.writeAll(data.constData(), data.size());
        done.store(true);
        QVERIFY(!rescued.load());
        QCOMPARE(result, -EAGAIN);
        QVERIFY(socket.isConnected());
    }

    void writesAndReadsOnALiveConnection()
    {
        ConnectedPair pair;
        QVERIFY(pair.open("127.0.0.43"));
        MyTcpSocket &socket = pair.socket;
        const int peer = pair.peer;
        QVERIFY(socket.waitWritable(500));
        QVERIFY(!socket.waitReadable(50));
        QCOMPARE(socket.bytesAvailable(), 0);

        int left = -1;
        QCOMPARE(socket.writeWithWait("hello", 5, left), 5);
        QCOMPARE(left, 0);
        QCOMPARE(socket.writeAll("world", 5), 5);
        char buf[16] = {};
        int got = 0;
        while (got < 10) {
            const ssize_t n = ::recv(peer, buf + got, sizeof buf - size_t(got), 0);
            QVERIFY(n > 0);
            got += int(n);
        }
        QCOMPARE(QByteArray(buf, got), QByteArray("helloworld"));

        QCOMPARE(::send(peer, "xyz", 3, 0), ssize_t(3));
        QVERIFY(socket.waitReadable(1000));
        QTRY_COMPARE_WITH_TIMEOUT(socket.bytesAvailable(), 3, kHangGuardMs);
        QCOMPARE(socket.read(buf, sizeof buf), 3);
        pair.closePeer();
        QVERIFY(socket.waitReadable(1000));
        QCOMPARE(socket.read(buf, sizeof buf), 0);
        socket.close();
        QVERIFY(!socket.waitReadable(10));
    }

    void recvBufferSizeAppliesAtTheNextConnect()
    {
        RawListener l;
        QVERIFY(l.listenOn("127.0.0.44", 4));
        MyTcpSocket socket;
        socket.createSocket("127.0.0.44", l.port);
        QVERIFY(socket.connectWithTimeout(500));
        // The system reports twice the size asked for.
        const int first = intOption(socket.descriptor(), SOL_SOCKET, SO_RCVBUF);
        QCOMPARE(first, 2 * MyTcpSocket::kDefaultRecvBufferSize);
        QCOMPARE(socket.setRecvBufferSize(40000), 0);
        QCOMPARE(intOption(socket.descriptor(), SOL_SOCKET, SO_RCVBUF), first);
        ::close(l.accept());
        socket.close();

        socket.createSocket("127.0.0.44", l.port);
        QVERIFY(socket.connectWithTimeout(500));
        QCOMPARE(intOption(socket.descriptor(), SOL_SOCKET, SO_RCVBUF), 80000);
        ::close(l.accept());
        socket.close();
    }

    void keepAliveAndReceiveTimeout()
    {
        RawListener l;
        QVERIFY(l.listenOn("127.0.0.45", 4));
        MyTcpSocket socket;
        QCOMPARE(socket.setKeepAlive(true), -1); // no socket yet
        socket.createSocket("127.0.0.45", l.port);
        QVERIFY(socket.connectWithTimeout(500));
        const int fd = socket.descriptor();
        QCOMPARE(socket.setKeepAlive(true), 0);
        QCOMPARE(intOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 3);
        QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 1);
        QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);

        QCOMPARE(socket.setRecvTimeout(1500000), 0);
        timeval tv{};
        socklen_t len = sizeof tv;
        ::getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &len);
        QCOMPARE(qint64(tv.tv_sec), qint64(1));
        QCOMPARE(qint64(tv.tv_usec), qint64(500000));

        // A receive that waits longer than the timeout fails instead of hanging.
        QCOMPARE(socket.setRecvTimeout(100000), 0);
        const int peer = l.accept();
        char c;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(socket.read(&c, 1) < 0);
        QVERIFY(clock.elapsed() < kHangGuardMs);
        ::close(peer);
        socket.close();
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestMyTcpSocket, QCoreApplication)
#include "tst_mytcpsocket.moc"
