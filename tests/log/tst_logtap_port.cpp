// The log tap as start-up creates it: the process's one log client on TCP 8863. Where
// the machine allows, the test runs itself again inside a private loopback-only network
// namespace, so test runs in other build folders never compete for the port.
#include "log/logtap.h"

#include "hangguard.h"
#include "loopbackguard.h"
#include "netns.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

class TestLogTapPort : public QObject
{
    Q_OBJECT
private slots:
    void instanceServesPort8863()
    {
        {
            // Someone outside this test run holds the port: nothing to learn here.
            QTcpServer probe;
            if (!probe.listen(QHostAddress::AnyIPv4, 8863))
                QSKIP("TCP port 8863 is in use by another process");
        }

        LogMessageClient *client = LogMessageClient::instance();
        QCOMPARE(LogMessageClient::instance(), client);
        QVERIFY(client->isServerStarted());
        QCOMPARE(client->server()->boundPort(), 8863);

        const QHostAddress local(QHostAddress::LocalHost);
        LoopbackGuard::require(local);
        QTcpSocket socket;
        socket.connectToHost(local, 8863);
        QVERIFY(socket.waitForConnected(kHangGuardMs));
        QTRY_COMPARE_WITH_TIMEOUT(client->server()->clientCount(), 1, kHangGuardMs);

        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        remoteLog(1, "OpenGL version 3.3", "winvideowidget.cpp", 120);
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (!got.endsWith('\n') && timer.elapsed() < kHangGuardMs) {
            socket.waitForReadyRead(50);
            got += socket.readAll();
        }
        const QRegularExpression re("^Warning  \\| (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) \\| "
                                    "winvideowidget\\.cpp : 120 \\| OpenGL version 3\\.3\\n$");
        const auto m = re.match(QString::fromUtf8(got));
        QVERIFY2(m.hasMatch(), got.constData());
        const QDateTime at = QDateTime::fromString(m.captured(1), "yyyy-MM-dd hh:mm:ss");
        QVERIFY(at >= before.addSecs(-1) && at <= QDateTime::currentDateTime().addSecs(1));

        delete client; // stops both threads and closes the port
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, kHangGuardMs);
        QTcpSocket late;
        late.connectToHost(local, 8863);
        QVERIFY(!late.waitForConnected(2000));
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestLogTapPort, QCoreApplication)
#include "tst_logtap_port.moc"
