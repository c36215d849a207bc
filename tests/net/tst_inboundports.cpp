// The two inbound ports as start-up opens them: the project-package receiver that
// GlobalData starts through its hook on TCP 8861, and the outside-control input on
// UDP 6104. Where the machine allows, the test runs itself again inside a private
// loopback-only network namespace, so runs in other build folders never meet its ports.
#include "app/startup.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/dataserver.h"
#include "net/myudpserverthread.h"
#include "net/thirddatamanager.h"

#include "hangguard.h"
#include "logcapture.h"
#include "loopbackguard.h"
#include "netns.h"
#include "packagebuilder.h"
#include "piececlient.h"
#include "testenv.h"
#include "testfiles.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTcpServer>
#include <QUdpSocket>
#include <QtTest>

class TestInboundPorts : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env;

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.isValid());
        QTcpServer probe;
        if (!probe.listen(QHostAddress::AnyIPv4, 8861))
            QSKIP("TCP port 8861 is in use by another process");
    }

    void startUpHookOpensThePackageReceiverOn8861()
    {
        registerStartupHooks();
        auto *server = qobject_cast<DataServer *>(GlobalData::instance()->dataServer());
        QVERIFY(server);
        QCOMPARE(server->parent(), static_cast<QObject *>(GlobalData::instance()));
        QVERIFY(server->isListening());
        QCOMPARE(server->serverPort(), quint16(8861));

        QSignalSpy gone(server, &DataServer::disconnected);
        PieceClient client;
        QVERIFY(client.connectTo(8861));
        QVERIFY(client.send(PackageBuilder(4).add("pushed/on8861.txt", "8861").bytes()));
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, kHangGuardMs);
        QCOMPARE(readFile(m_env.path("Resources/data/pushed/on8861.txt")), QByteArray("8861"));

        // A second receiver cannot have the port.
        DataServer second;
        QSignalSpy failed(&second, &DataServer::serverStartError);
        second.setPort(DataServer::kPort);
        second.openServer();
        QCOMPARE(failed.count(), 1);
    }

    void outsideControlInputListensOn6104()
    {
        ThirdDataManager *manager = ThirdDataManager::instance();
        QCOMPARE(ThirdDataManager::instance(), manager);
        auto stop = qScopeGuard([manager] { manager->stopUdpServer(); });
        manager->startUdpServer();
        QSignalSpy bound(manager->receiver(), &MyUDPServerThread::sigBound);
        QVERIFY(bound.wait(kHangGuardMs));
        QCOMPARE(bound.at(0).at(0).value<quint16>(), quint16(6104));

        LogCapture log;
        const QHostAddress to(QHostAddress::LocalHost);
        LoopbackGuard::require(to);
        QUdpSocket sender;
        sender.writeDatagram("abc", to, 6104);
        QTRY_COMPARE_WITH_TIMEOUT(log.count("onThirdPartyServerData: "), 1, kHangGuardMs);
        QCOMPARE(log.lines().filter("onThirdPartyServerData: "), QStringList{"onThirdPartyServerData: abc"});
    }
};

// A widget application, as in the program: GlobalData's toast manager makes its counter
// window when the start-up hooks create it.
VELSTRO_ISOLATED_TEST_MAIN(TestInboundPorts, QApplication)
#include "tst_inboundports.moc"
