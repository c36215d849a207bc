// The settings window opened on an installation of 4,096 nodes (2,048 decoders and 2,048
// encoders by default), every one answering its name query on loopback, half of them with
// a name other than the stored one: how long until both lists show every node's name (the
// time the operator waits to see them all), how long until the file holds the changed
// names, and how long the GUI thread took to answer at worst meanwhile (a tap's wait),
// beside its idle figure. One responder answers for every node: a socket on port 7000 of
// every loopback address, replying from the address asked with the bytes a node sends.
// Run by hand (it isolates itself in a loopback-only namespace):
//   build/bin/bench_settingslists [nodes 4096]
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "settings/rxwidget.h"
#include "settings/settinglayout.h"
#include "settings/txwidget.h"

#include "dbtestutil.h"
#include "fakenode.h"
#include "guiprobe.h"
#include "infoprompt.h"
#include "netns.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QTableWidget>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

QString reportedName(int n)
{
    return n % 2 ? QStringLiteral("Stored %1").arg(n) : QStringLiteral("Node %1").arg(n);
}

// Answers every binary query sent to port 7000 of any loopback address as the node of
// that address would, from that address, on a thread of its own.
class Responder : public QThread
{
public:
    explicit Responder(int nodes) : m_nodes(nodes) {}
    ~Responder() override
    {
        m_stop = true;
        wait();
    }
    std::atomic<int> answered{0};
    std::atomic<bool> bound{false};

protected:
    void run() override
    {
        QUdpSocket socket;
        if (!socket.bind(QHostAddress::AnyIPv4, 7000))
            return;
        bound = true;
        // One node description per address, its replies built by the fake node's code.
        FakeNode node(QStringLiteral("127.66.0.1"));
        while (!m_stop) {
            if (!socket.waitForReadyRead(50))
                continue;
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram request = socket.receiveDatagram();
                const QByteArray bytes = request.data();
                if (bytes.size() < 20)
                    continue;
                const quint32 command = quint32(quint8(bytes[4])) | quint32(quint8(bytes[5])) << 8
                                        | quint32(quint8(bytes[6])) << 16 | quint32(quint8(bytes[7])) << 24;
                const QString to = request.destinationAddress().toString();
                const QStringList parts = to.split('.');
                const int n = parts.size() == 4 ? parts[2].toInt() * 256 + parts[3].toInt() : 0;
                if (n < 1 || n > m_nodes)
                    continue;
                FakeNodeInfo info;
                info.id = n;
                info.devType = n <= m_nodes / 2 ? 2 : 1;
                info.devModel = n <= m_nodes / 2 ? 51 : 53;
                info.userName = reportedName(n);
                node.setInfo(info);
                node.setPayloadIp(to);
                const QByteArray reply = node.buildReply(command);
                if (reply.isEmpty())
                    continue;
                // From the address asked, as the node itself answers.
                QNetworkDatagram answer(reply, request.senderAddress(), quint16(request.senderPort()));
                answer.setSender(request.destinationAddress(), 7000);
                if (socket.writeDatagram(answer) == reply.size())
                    ++answered;
            }
        }
    }

private:
    int m_nodes;
    std::atomic<bool> m_stop{false};
};

// The rows of a list that show their node's reported name.
int namesShown(const QTableWidget *table, int first)
{
    int shown = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, NodeListWidget::NameColumn);
        shown += item && item->text() == reportedName(first + row) ? 1 : 0;
    }
    return shown;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int isolated = LoopbackNamespace::rerunIsolated();
    if (isolated >= 0)
        return isolated;
    const int nodes = std::max(2, app.arguments().value(1, QStringLiteral("4096")).toInt()) / 2 * 2;
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    TestEnv env;
    InfoPrompt prompt;
    Prompt::install(&prompt);
    GlobalData::instance()->setSelectedLocalIp(QStringLiteral("127.0.0.1"));
    UIData::instance()->setLanguage(0);
    FreshDb db;
    const int half = nodes / 2;
    // Node n (1-based) lies on 127.66.<n / 256>.<n % 256>.
    const QString address = QStringLiteral("'127.66.' || (?1 / 256) || '.' || (?1 % 256)");
    if (db.mainExec("INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', '')") != 0
        || !TempDb::insertNumbered(db.mainPath(),
                                   QStringLiteral("INSERT INTO dp_output_id (id, ip, name, dev_type, dev_model, sort) "
                                                  "VALUES (?1, %1, 'Stored ' || ?1, 2, 51, ?1)")
                                       .arg(address),
                                   1, half)
        || !TempDb::insertNumbered(db.mainPath(),
                                   QStringLiteral("INSERT INTO dp_source (id, dev_id, name, type, ip, sort) "
                                                  "VALUES ('src-' || ?1, ?1, 'Stored ' || ?1, 1, %1, ?1)")
                                       .arg(address),
                                   half + 1, half)
        || !TempDb::insertNumbered(db.mainPath(),
                                   "INSERT INTO dp_user_source (user_id, source_id) VALUES (0, 'src-' || ?1)", half + 1,
                                   half)) {
        std::fprintf(stderr, "could not store the nodes\n");
        return 1;
    }
    Responder responder(nodes);
    responder.start();
    if (!QTest::qWaitFor([&responder] { return responder.bound.load(); }, 5000)) {
        std::fprintf(stderr, "the responder could not bind port 7000\n");
        return 1;
    }
    const qint64 idle = GuiProbe::idleBaselineMs(nullptr, 1000);
    std::printf("%d nodes (%d decoders, %d encoders), half of them reporting a new name\n", nodes, half, half);

    QWidget top;
    top.resize(1280, 720);
    QElapsedTimer clock;
    clock.start();
    auto *settings = new SettingLayout(&top);
    settings->setGeometry(top.rect());
    top.show();
    const qint64 built = clock.elapsed();
    GuiProbe probe;
    probe.start();
    // Until every name shows, or none more came for 5 s (an answer lost on the way is
    // not asked again).
    int shown = 0;
    qint64 lastMs = 0;
    QElapsedTimer quiet;
    quiet.start();
    while (shown < nodes && quiet.elapsed() < 5000) {
        QTest::qWait(20);
        const int now = namesShown(settings->decoderList()->table(), 1) +
                        namesShown(settings->encoderList()->table(), half + 1);
        if (now != shown) {
            shown = now;
            lastMs = clock.elapsed();
            quiet.restart();
        }
    }
    probe.stop();
    settleDatabaseWrites();
    const QStringList changed = db.mainRows("SELECT (SELECT count(*) FROM dp_output_id WHERE name LIKE 'Node %') + "
                                            "(SELECT count(*) FROM dp_source WHERE name LIKE 'Node %')");
    std::printf("window built in %lld ms; %d of %d names shown %lld ms after opening; %s of %d changed names "
                "stored\n",
                built, shown, nodes, lastMs, qPrintable(changed.value(0)), nodes / 2);
    std::printf("longest GUI wait while they filled: %lld ms (%lld ms of it the whole process stalled); idle: %lld ms; "
                "%d answers sent\n",
                probe.maxLatencyMs(), probe.stalledMs(), idle, responder.answered.load());
    const bool complete = shown == nodes;
    delete settings;
    return complete ? 0 : 1;
}
