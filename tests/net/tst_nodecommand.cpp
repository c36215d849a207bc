// The node command channel: JSON datagrams and F5 frames as a fake node on port 6004
// receives them.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/nodecommand.h"
#include "net/udpclient.h"

#include "fakecards.h"
#include "fakenode.h"
#include "logcapture.h"

#include <QJsonArray>
#include "netns.h"

#include <QtTest>

namespace {

const int kBlock = FakeNodeBlock::NodeCommand;

} // namespace

// Both fake nodes live as long as the class, so their command lists keep growing from test to
// test. A test therefore takes the list's size before it sends and looks only at what comes after
// that index; an absolute count would depend on which tests ran earlier.
class TestNodeCommand : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FakeNode> m_node;
    std::unique_ptr<FakeNode> m_node2;

private slots:
    void initTestCase()
    {
        // GlobalData is a shared instance, so the fake card stays in force for all tests until
        // cleanupTestCase hands over an empty provider.
        GlobalData::instance()->setInterfaceProvider(
            fakeCardProvider({fakeCard("eth0", FakeNode::address(kBlock, 5), FakeNode::address(kBlock, 255))}));
        m_node.reset(new FakeNode(FakeNode::address(kBlock, 2)));
        m_node2.reset(new FakeNode(FakeNode::address(kBlock, 3)));
        QVERIFY(m_node->listenCommands());
        QVERIFY(m_node2->listenCommands());
    }
    void cleanupTestCase()
    {
        m_node.reset();
        m_node2.reset();
        GlobalData::instance()->setInterfaceProvider({});
    }
    void init()
    {
        // Both settings are shared state that some tests change. Qt Test runs init and cleanup
        // around every data row, so no row sees the mode or address of the one before.
        UIData::instance()->setVlanMode(0);
        GlobalData::instance()->setSelectedLocalIp(QString());
    }
    void cleanup() { init(); }

    void jsonText_data()
    {
        QTest::addColumn<QJsonObject>("command");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("cmd only") << QJsonObject{{"cmd", "deletewall"}} << QByteArray(R"({"cmd":"deletewall"})");
        // The keys go in as cols, cmd, allres; QJsonObject keeps its keys sorted, so the text must
        // come out as allres, cmd, cols.
        QTest::newRow("keys in ascending order")
            << QJsonObject{{"cols", 2}, {"cmd", "newwall"}, {"allres", QJsonArray()}}
            << QByteArray(R"({"allres":[],"cmd":"newwall","cols":2})");
        QTest::newRow("Chinese name as UTF-8")
            << QJsonObject{{"cmd", "setname"}, {"name", QString::fromUtf8("大厅屏")}}
            << QString::fromUtf8(R"({"cmd":"setname","name":"大厅屏"})").toUtf8();
    }
    void jsonText()
    {
        QFETCH(QJsonObject, command);
        QFETCH(QByteArray, expected);
        // The size before sending is also the index of the datagram about to arrive.
        const int before = m_node->commands().size();
        sendJsonToNode(m_node->ip(), command);
        QVERIFY(m_node->waitCommands(before + 1));
        const FakeDatagram got = m_node->commands().at(before);
        QCOMPARE(got.bytes, expected);
        QVERIFY(got.isJson() && !got.isF5());
    }

    void badAddressSendsNothingAndLogsNothing_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::newRow("empty") << "";
        QTest::newRow("name") << "node-1";
        QTest::newRow("octet too large") << "300.1.1.1";
        // The text begins with a well-formed address, so a reader that stops at the first odd
        // character would accept it.
        QTest::newRow("trailing text") << "127.0.10.2x";
    }
    // Sent from the selected card, a datagram to the null address that a bad text
    // would give lands on that card's own port 6004, where a node listens here.
    void badAddressSendsNothingAndLogsNothing()
    {
        QFETCH(QString, ip);
        UIData::instance()->setVlanMode(1);
        // With VLAN mode 1 this address becomes the datagrams' source, which is the situation
        // described above; the extra node listens on that same address.
        GlobalData::instance()->setSelectedLocalIp(FakeNode::address(kBlock, 5));
        FakeNode self(FakeNode::address(kBlock, 5));
        QVERIFY(self.listenCommands());
        const int before = m_node->commands().size();
        LogCapture log;
        // The bad command goes first and a good one to both listeners follows, so by the time the
        // good ones are in, a stray bad one has had its chance to arrive. The short wait below
        // leaves room for one that comes late.
        sendJsonToNode(ip, QJsonObject{{"cmd", "bad"}});
        sendJsonToNode(m_node->ip(), QJsonObject{{"cmd", "good"}});
        sendJsonToNode(self.ip(), QJsonObject{{"cmd", "good"}});
        QVERIFY(m_node->waitCommands(before + 1));
        QVERIFY(self.waitCommands(1));
        QTest::qWait(20);
        QCOMPARE(m_node->commands().size(), before + 1);
        QCOMPARE(m_node->commands().last().json().value("cmd").toString(), QString("good"));
        QCOMPARE(self.commands().size(), 1);
        QCOMPARE(self.commands().at(0).json().value("cmd").toString(), QString("good"));
        QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join('\n')));
    }

    void sourceFollowsVlanMode_data()
    {
        QTest::addColumn<int>("vlanMode");
        QTest::addColumn<bool>("fromSelected");
        QTest::newRow("vlan 1") << 1 << true;
        QTest::newRow("vlan 0") << 0 << false;
    }
    void sourceFollowsVlanMode()
    {
        QFETCH(int, vlanMode);
        QFETCH(bool, fromSelected);
        UIData::instance()->setVlanMode(vlanMode);
        GlobalData::instance()->setSelectedLocalIp(FakeNode::address(kBlock, 5));
        const int before = m_node->commands().size();
        sendJsonToNode(m_node->ip(), QJsonObject{{"cmd", "ping"}});
        QVERIFY(m_node->waitCommands(before + 1));
        // The selected address is set in both rows, so the mode alone decides: with mode 0 the
        // source has to be something other than that address.
        QCOMPARE(m_node->commands().at(before).source == FakeNode::address(kBlock, 5), fromSelected);
    }

    void f5Frame_data()
    {
        QTest::addColumn<int>("dataSize");
        QTest::addColumn<QByteArray>("expected");
        // A frame is f5, the two code bytes, a one-byte data count, the data and a closing 5f. One
        // byte of 0a gives f5 03 07 01 0a 5f. An empty expected value stands for a refused frame.
        QTest::newRow("no data") << 0 << QByteArray::fromHex("f50307005f");
        QTest::newRow("one byte") << 1 << QByteArray::fromHex("f50307010a5f");
        QByteArray seven = QByteArray::fromHex("f5030707") + QByteArray(7, '\x0a') + QByteArray::fromHex("5f");
        QTest::newRow("7 bytes") << 7 << seven;
        QByteArray full = QByteArray::fromHex("f50307ff") + QByteArray(255, '\x0a') + QByteArray::fromHex("5f");
        QTest::newRow("255 bytes") << 255 << full;
        // The count byte ends at ff, which is 255, so 256 bytes cannot be described and no frame
        // is built.
        QTest::newRow("256 bytes refused") << 256 << QByteArray();
    }
    void f5Frame()
    {
        QFETCH(int, dataSize);
        QFETCH(QByteArray, expected);
        LogCapture log;
        const QByteArray frame = buildF5Frame(0x03, 0x07, QByteArray(dataSize, '\x0a'));
        QCOMPARE(frame.toHex(), expected.toHex());
        // A refusal leaves exactly one log line; a frame that is built leaves none.
        QCOMPARE(log.lines().size(), expected.isEmpty() ? 1 : 0);
    }

    void matrixDeletionSendsTwoFramesPerOutput()
    {
        const int before1 = m_node->commands().size();
        const int before2 = m_node2->commands().size();
        UDPClient client;
        sendMatrixDeletionFrames(client, {m_node->ip(), m_node2->ip()});
        for (FakeNode *node : {m_node.get(), m_node2.get()}) {
            // The nodes may have received different numbers of commands in earlier tests, so each
            // needs its own starting index.
            const int before = node == m_node.get() ? before1 : before2;
            QVERIFY(node->waitCommands(before + 2));
            const QList<FakeDatagram> got = node->commands().mid(before);
            QCOMPARE(got.size(), 2);
            // Both frames carry a single zero data byte, and their order matters: code 11 00
            // first, then 03 07.
            QCOMPARE(got.at(0).bytes.toHex(), QByteArray("f5110001005f"));
            QCOMPARE(got.at(1).bytes.toHex(), QByteArray("f5030701005f"));
            QVERIFY(got.at(0).isF5() && got.at(1).isF5());
        }
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestNodeCommand, QCoreApplication)
#include "tst_nodecommand.moc"
