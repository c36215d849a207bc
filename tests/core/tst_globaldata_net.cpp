// Binding to the selected card and the two address lists, over a fake card list.
#include "core/globaldata.h"
#include "core/uidata.h"

#include "fakecards.h"
#include "testenv.h"

#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

// Each card but the two eth ones has one trait that a filter may act on: the VMware name, an empty
// broadcast, loopback, or being down. All addresses lie in 127.x, so the bind tests need no real
// network card.
QList<NetInterfaceInfo> fakeCards()
{
    NetInterfaceInfo lo = fakeCard("lo", "127.0.0.1", "127.255.255.255");
    lo.isLoopBack = true;
    return {fakeCard("VMware x", "127.0.0.5", "127.0.0.255"), fakeCard("ptp", "127.0.0.6", ""),
            lo, fakeCard("eth0", "127.0.0.2", "127.0.1.255"), fakeCard("eth1", "127.0.0.3", "127.0.1.255"),
            fakeCard("down", "127.0.0.4", "127.0.2.255", false)};
}

} // namespace

// The singletons outlive each slot, so init() sets the card list, the selected address and the
// vlan mode afresh before every row.
class TestGlobalDataNet : public QObject
{
    Q_OBJECT
private:
    // HOME and the working folder private before the singletons read them.
    std::unique_ptr<TestEnv> m_env;

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>(false);
        QVERIFY(m_env->isValid());
    }
    void init()
    {
        GlobalData::instance()->setInterfaceProvider(fakeCards);
        GlobalData::instance()->setSelectedLocalIp(QString());
        UIData::instance()->setVlanMode(0);
    }
    void cleanupTestCase()
    {
        GlobalData::instance()->setInterfaceProvider({});
        GlobalData::instance()->setSelectedLocalIp(QString());
        UIData::instance()->setVlanMode(0);
        m_env.reset();
    }

    // The list is appended to, so "kept" stays in front. Of the six cards only eth0 and eth1 pass.
    void localIpList()
    {
        QStringList list{"kept"};
        GlobalData::instance()->getLocalIpList(list);
        QCOMPARE(list, (QStringList{"kept", "127.0.0.2", "127.0.0.3"}));
    }

    // This filter is looser than the address list's: the VMware card and the one that is down both
    // count, and the broadcast shared by eth0 and eth1 appears twice. Loopback and the empty
    // broadcast are left out.
    void broadcastList()
    {
        QStringList list;
        GlobalData::instance()->getLocalBroadcastList(list);
        QCOMPARE(list, (QStringList{"127.0.0.255", "127.0.1.255", "127.0.1.255", "127.0.2.255"}));
    }

    // An empty boundTo means that the socket must stay unbound. Vlan mode 0 leaves it so even for
    // a known card.
    void bindToSelectedNic_data()
    {
        QTest::addColumn<int>("vlanMode");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("boundTo");
        QTest::newRow("vlan 1, known card") << 1 << "127.0.0.2" << "127.0.0.2";
        QTest::newRow("vlan 1, VMware card still binds") << 1 << "127.0.0.5" << "127.0.0.5";
        QTest::newRow("vlan 1, unknown address") << 1 << "127.0.0.9" << "";
        QTest::newRow("vlan 1, no broadcast") << 1 << "127.0.0.6" << "";
        QTest::newRow("vlan 1, loopback address") << 1 << "127.0.0.1" << "";
        QTest::newRow("vlan 0") << 0 << "127.0.0.2" << "";
    }
    void bindToSelectedNic()
    {
        QFETCH(int, vlanMode);
        QFETCH(QString, selected);
        QFETCH(QString, boundTo);
        UIData::instance()->setVlanMode(vlanMode);
        GlobalData::instance()->setSelectedLocalIp(selected);
        QUdpSocket socket;
        GlobalData::instance()->bindToSelectedNic(&socket);
        if (boundTo.isEmpty()) {
            QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        } else {
            QCOMPARE(socket.state(), QAbstractSocket::BoundState);
            QCOMPARE(socket.localAddress().toString(), boundTo);
        }
    }

    // init() has set vlan mode 0, yet the first bind succeeds, so this call does not depend on the
    // mode. The second address belongs to no card in the list and must be reported as false.
    void bindToLocalIpReportsResult()
    {
        GlobalData::instance()->setSelectedLocalIp("127.0.0.3");
        QUdpSocket a;
        QVERIFY(GlobalData::instance()->bindToLocalIp(&a));
        GlobalData::instance()->setSelectedLocalIp("127.0.0.99");
        QUdpSocket b;
        QVERIFY(!GlobalData::instance()->bindToLocalIp(&b));
    }
};

QTEST_GUILESS_MAIN(TestGlobalDataNet)
#include "tst_globaldata_net.moc"
