// Node on-line polling (binary, port 7000) and encoder attribute polling (JSON, port
// 6004) against fake nodes on loopback, with the database in a temp folder.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/outputtable.h"
#include "db/sourcetable.h"
#include "db/dboperation.h"
#include "db/tableslice.h"
#include "db/usertable.h"
#include "net/devsmantain.h"
#include "net/devsmantainproc.h"
#include "net/nodeprotocol.h"

#include "besidesleep.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "guiprobe.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "sourcerows.h"
#include "threadcpu.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>

namespace {

const int kBlock = FakeNodeBlock::NodePolling;
QString nodeIp(int host) { return FakeNode::address(kBlock, host); }

DevsMantainTiming fastTiming()
{
    DevsMantainTiming t;
    t.firstCycleMs = 10;
    t.stateIntervalMs = 100;
    t.encoderIntervalMs = 100;
    t.recvWaitMs = 20;
    t.recvIdleRounds = 10; // a cycle ends 200 ms after the last datagram
    t.slotWaitMs = 20;
    return t;
}

void addDecoder(const QString &ip, int sort)
{
    OutputNode node;
    std::memset(&node, 0, sizeof node);
    std::strncpy(node.ip, ip.toLatin1().constData(), sizeof node.ip - 1);
    std::strncpy(node.name, "decoder", sizeof node.name - 1);
    node.id = 100 + sort;
    node.sort = sort;
    QCOMPARE(SQLiteDB::OutputTable().insertNode(node), 0);
}

void addEncoder(const QString &id, const QString &ip)
{
    const DataQRM_Source_DevInfo row = encoderChannelRow(id.toLatin1(), "encoder", ip.toLatin1());
    QCOMPARE(SQLiteDB::SourceTable().add(&row, 0), 0);
}

// An on-line answer as a node sends it: the 20-byte header of command 0x7701
// (command word at offset 4), zero-extended to size.
QByteArray onlineAnswer(int size = 20)
{
    QByteArray b(size, '\0');
    b[4] = char(0x01);
    b[5] = char(0x77);
    return b;
}

qint64 median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The address of stored node i (1-based) in a table of many: all on loopback.
QString manyNodeIp(int i)
{
    return QStringLiteral("127.%1.%2.%3").arg(1 + i / 65536).arg((i / 256) % 256).arg(i % 256);
}

QString stateText(const QVector<DevNetState> &states)
{
    QStringList out;
    for (const DevNetState &s : states)
        out << QStringLiteral("%1=%2").arg(QString::fromLatin1(s.ip)).arg(s.state);
    return out.join(' ');
}

} // namespace

// Stands where the wall and matrix views stand: takes the changed states by reference.
class StateReceiver : public QObject
{
    Q_OBJECT
public:
    QStringList cycles;
    const QVector<DevNetState> *lastArgument = nullptr;
    bool onGuiThread = true;
    std::function<void()> afterCycle;

public slots:
    void onUpdateDevState(QVector<DevNetState> &devsList)
    {
        lastArgument = &devsList;
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        cycles << stateText(devsList);
        if (afterCycle)
            afterCycle();
    }
};

class TestDevsMantain : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FreshDb> m_db;

private slots:
    void init()
    {
        m_db.reset(new FreshDb);
        UserInfo admin{};
        std::strcpy(admin.name, "admin");
        QCOMPARE(SQLiteDB::UserTable().insertAdmin(&admin), 0); // sources are granted to user 0
    }
    void cleanup()
    {
        m_db.reset();
        QVERIFY(dbMutexFree());
    }

    void ringReplacesOldestUnsent()
    {
        _TMSGQueue<TMsgBuf> ring;
        for (quint32 i = 1; i <= 6; ++i) {
            TMsgBuf msg;
            msg.length = i;
            ring.push(msg);
        }
        QList<quint32> taken;
        TMsgBuf out;
        while (ring.take(out, 0))
            taken << out.length;
        QCOMPARE(taken, QList<quint32>({6, 2, 3, 4, 5}));
    }

    // A database of many nodes: the node and encoder lists load in a time of the order of
    // reading their rows (measured in the same run), and the GUI thread answers after.
    // Each address used to be searched for in the whole list before it was added.
    void manyStoredNodesLoad_data()
    {
        QTest::addColumn<bool>("encoders");
        QTest::newRow("50,000 decoders") << false;
        QTest::newRow("50,000 encoders") << true;
    }
    void manyStoredNodesLoad()
    {
        QFETCH(bool, encoders);
        constexpr int kCount = 50000;
        const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                                    .arg(kCount);
        const QString address = QStringLiteral("'10.0.' || (i / 256) || '.' || (i % 256)");
        if (encoders) {
            QCOMPARE(m_db->mainExec(numbers + "INSERT INTO dp_source (id, name, type, ip) SELECT 'enc-' || i, "
                                              "'encoder', 1, " + address + " FROM n"),
                     0);
        } else {
            QCOMPARE(m_db->mainExec(numbers + "INSERT INTO dp_output_id (id, ip, name, sort) SELECT i, " + address
                                    + ", 'decoder', i FROM n"),
                     0);
        }
        DevsMantainProc stateProc(fastTiming());
        DevsMantainJsonProc encoderProc(fastTiming());
        DevsMantain poller(&stateProc, &encoderProc, fastTiming());

        // The reads the load makes, on their own, in CPU time of this thread: a loaded
        // machine taking the core away, or another process holding the disk, counts in
        // neither figure.
        const qint64 readStartUs = threadCpuUs();
        if (encoders) {
            std::vector<SourceInfo> rows;
            std::vector<SourceInfo> all;
            SQLiteDB::SourceTable().getAllEncoder(rows);
            SQLiteDB::SourceTable().getAll(all);
            QCOMPARE(int(rows.size()), kCount);
        } else {
            std::vector<OutputNode> rows;
            SQLiteDB::OutputTable().getTableList(rows);
            QCOMPARE(int(rows.size()), kCount);
        }
        const qint64 readUs = threadCpuUs() - readStartUs;

        GuiProbe probe;
        probe.start();
        QTRY_VERIFY(probe.answered() >= 3);
        // Until the GUI answers again: whatever the load left to the event loop counts.
        const qint64 loadStartUs = threadCpuUs();
        if (encoders)
            poller.loadEncoderList(-1);
        else
            poller.loadNodeList(-1);
        const int answered = probe.answered();
        QTRY_VERIFY(probe.answered() > answered);
        const qint64 loadUs = threadCpuUs() - loadStartUs;
        probe.stop();

        // The lists take every one of them.
        UdpPollProc &proc = encoders ? static_cast<UdpPollProc &>(encoderProc) : stateProc;
        const std::vector<QString> ips = proc.ipList();
        QCOMPARE(int(ips.size()), kCount);
        QCOMPARE(ips.front(), QStringLiteral("10.0.0.1"));
        QCOMPARE(ips.back(), QStringLiteral("10.0.195.80"));
        if (!encoders)
            QCOMPARE(poller.nodeStates().size(), kCount);
        const QString figures = QStringLiteral("load %1 ms, reads %2 ms of GUI thread CPU, GUI held %3 ms")
                                    .arg(loadUs / 1000)
                                    .arg(readUs / 1000)
                                    .arg(probe.maxLatencyMs());
        qInfo("%s", qPrintable(figures));
        // The GUI thread spent on the load a few times the reads, not thousands of times
        // (20 ms for the event loop's own turns while it waited).
        QVERIFY2(loadUs <= 4 * readUs + 20000, qPrintable(figures));
    }

    // Every stored node is polled up to the id space (more than a table of the old cut,
    // 4,096, holds); past it each list takes as many as the decoder and encoder lists
    // show, the first in their order (the encoders among the first sources, in table
    // order), reading about that many rows; each read that leaves rows out says so once,
    // and a reload of a table nothing wrote reads and says nothing. A reply from a polled
    // encoder still updates its source.
    void storedNodesCostTheCap_data()
    {
        QTest::addColumn<bool>("encoders");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("polled");
        for (bool encoders : {false, true}) {
            const char *list = encoders ? "encoders" : "decoders";
            QTest::addRow("%s, ten", list) << encoders << 10 << 10;
            QTest::addRow("%s, 5,000", list) << encoders << 5000 << 5000;
            QTest::addRow("%s, a million", list) << encoders << 1000000 << 65536;
        }
    }
    void storedNodesCostTheCap()
    {
        QFETCH(bool, encoders);
        QFETCH(int, stored);
        QFETCH(int, polled);
        constexpr int cap = SQLiteDB::kMaxNodeRows;
        // Node i on 10.x.y.z; the encoders stored in reverse of their list order, so that
        // the cut follows the list order and the poll the table order.
        const QString address = QStringLiteral("'10.' || (?1 / 65536) || '.' || (?1 / 256 % 256) || '.' || (?1 % 256)");
        if (encoders) {
            QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                           "INSERT INTO dp_source (id, name, type, ip, sort) VALUES ('enc-' || ?1, "
                                           "'encoder', 1, " + address + ", -?1)",
                                           1, stored));
        } else {
            QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                           "INSERT INTO dp_output_id (id, ip, name, sort) VALUES (?1, " + address
                                               + ", 'decoder', ?1)",
                                           1, stored));
        }
        DevsMantainProc stateProc(fastTiming());
        DevsMantainJsonProc encoderProc(fastTiming());
        DevsMantain poller(&stateProc, &encoderProc, fastTiming());
        UdpPollProc &proc = encoders ? static_cast<UdpPollProc &>(encoderProc) : stateProc;
        const auto load = [&] {
            if (encoders)
                poller.loadEncoderList(-1);
            else
                poller.loadNodeList(-1);
        };
        const auto ip = [](int i) { return QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256); };

        LogCapture log;
        quint64 before = SQLiteDB::Statement::rowsStepped();
        load();
        const quint64 read = SQLiteDB::Statement::rowsStepped() - before;
        QVERIFY2(read <= quint64(cap) + 1 + 16, qPrintable(QString::number(read)));
        const std::vector<QString> ips = proc.ipList();
        QCOMPARE(int(ips.size()), polled);
        // Decoders: the first by sort. Encoders: the last stored come first in the list, and
        // are polled in table order.
        const int first = encoders ? stored - polled + 1 : 1;
        QCOMPARE(ips.front(), ip(first));
        QCOMPARE(ips.back(), ip(first + polled - 1));
        if (encoders) {
            QCOMPARE(int(poller.sources()->size()), polled);
            QCOMPARE(int(poller.encoders().size()), polled);
            QCOMPARE(poller.sourcesLeftOut(), stored > cap);
        } else {
            QCOMPARE(poller.nodeStates().size(), polled);
            QCOMPARE(poller.lastStates().size(), polled);
        }
        const int lines = stored > cap ? 1 : 0;
        QCOMPARE(log.count("are stored; the first"), lines);

        // Nothing written: taken as read.
        before = SQLiteDB::Statement::rowsStepped();
        load();
        QCOMPARE(SQLiteDB::Statement::rowsStepped() - before, quint64(0));
        QCOMPARE(log.count("are stored; the first"), lines);
        QCOMPARE(int(proc.ipList().size()), polled);

        // Written: read again, and said again.
        if (encoders)
            addEncoder("enc-new", nodeIp(30));
        else
            addDecoder(nodeIp(30), stored + 1);
        load();
        QCOMPARE(log.count("are stored; the first"), 2 * lines);
        QCOMPARE(int(proc.ipList().size()), std::min(stored + 1, cap));

        if (encoders) {
            // The attributes of the last polled encoder come back changed.
            poller.startEncoderPoll();
            AllVencAttrNode node;
            std::strncpy(node.ip, ips.back().toLatin1().constData(), sizeof node.ip - 1);
            node.width = 1280;
            node.height = 720;
            node.fps = 25;
            node.sub_width = 640;
            node.sub_height = 360;
            poller.onEncoderSourceAttr(node);
            poller.stopEncoderPoll();
            settleDatabaseWrites();
            QCOMPARE(m_db->mainRows(QStringLiteral("SELECT width || 'x' || height || '@' || fps FROM dp_source "
                                                   "WHERE ip = '%1'")
                                        .arg(ips.back())),
                     QStringList{"1280x720@25"});
            const QByteArray lastIp = ips.back().toLatin1();
            const std::vector<SourceInfo> &sources = *poller.sources();
            QVERIFY(std::any_of(sources.begin(), sources.end(),
                                [&](const SourceInfo &s) { return lastIp == s.ip && s.width == 1280; }));
        }
    }

    // A reload reads a table only when a statement of this process wrote it since the last
    // load: rows slipped in by another connection (which the program's write serials do
    // not see) come with the next read, so they show exactly in the lists that were read
    // again. The one read of the sources gives them in list order (sort, then name) and
    // the encoders in table order, as the poll has always sent to them.
    void reloadReadsOnlyWrittenTables_data()
    {
        QTest::addColumn<bool>("decodersWritten");
        QTest::addColumn<bool>("encodersWritten");
        QTest::newRow("nothing written") << false << false;
        QTest::newRow("decoders written") << true << false;
        QTest::newRow("encoders written") << false << true;
        QTest::newRow("both written") << true << true;
    }
    void reloadReadsOnlyWrittenTables()
    {
        QFETCH(bool, decodersWritten);
        QFETCH(bool, encodersWritten);
        addDecoder(nodeIp(11), 2);
        addDecoder(nodeIp(12), 1);
        const DataQRM_Source_DevInfo zeta = encoderChannelRow("enc-z", "zeta", nodeIp(21).toLatin1());
        const DataQRM_Source_DevInfo alpha = encoderChannelRow("enc-a", "alpha", nodeIp(22).toLatin1());
        QCOMPARE(SQLiteDB::SourceTable().add(&zeta, 0), 0);
        QCOMPARE(SQLiteDB::SourceTable().add(&alpha, 0), 0);
        DevsMantainProc stateProc(fastTiming());
        DevsMantainJsonProc encoderProc(fastTiming());
        DevsMantain poller(&stateProc, &encoderProc, fastTiming());
        const auto names = [&poller] {
            QStringList out;
            for (const SourceInfo &source : *poller.sources())
                out << QString::fromLatin1(source.name);
            return out;
        };
        const auto ips = [](UdpPollProc &proc) {
            const std::vector<QString> list = proc.ipList();
            return QStringList(list.begin(), list.end());
        };
        poller.loadEncoderList(-1);
        poller.loadNodeList(-1);
        QCOMPARE(names(), (QStringList{"alpha", "zeta"}));
        QCOMPARE(ips(encoderProc), (QStringList{nodeIp(21), nodeIp(22)}));
        QCOMPARE(ips(stateProc), (QStringList{nodeIp(12), nodeIp(11)}));

        QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_output_id (id, ip, name, sort) VALUES "
                                               "(300, '%1', 'slipped', 3);"
                                               "INSERT INTO dp_source (id, name, type, ip, sort) VALUES "
                                               "('enc-s', 'slipped', 1, '%2', 1)")
                                    .arg(nodeIp(13), nodeIp(23))),
                 0);
        QStringList decoders{nodeIp(12), nodeIp(11)};
        QStringList encoders{nodeIp(21), nodeIp(22)};
        QStringList sources{"alpha", "zeta"};
        if (decodersWritten) {
            addDecoder(nodeIp(14), 4);
            decoders << nodeIp(13) << nodeIp(14);
        }
        if (encodersWritten) {
            addEncoder("enc-w", nodeIp(24));
            encoders << nodeIp(23) << nodeIp(24);
            sources = QStringList{"alpha", "encoder", "slipped", "zeta"};
        }
        // The restart of the polls.
        poller.clearNodeList();
        poller.clearEncoderList();
        QVERIFY(poller.nodeStates().isEmpty());
        QVERIFY(stateProc.ipList().empty());
        QVERIFY(encoderProc.ipList().empty());
        poller.loadEncoderList(-1);
        poller.loadNodeList(-1);
        QCOMPARE(ips(stateProc), decoders);
        QCOMPARE(stateText(poller.nodeStates()), stateText(poller.lastStates()));
        QCOMPARE(poller.nodeStates().size(), decoders.size());
        QCOMPARE(QString::fromLatin1(poller.nodeStates().last().ip), decoders.last());
        QCOMPARE(ips(encoderProc), encoders);
        QCOMPARE(int(poller.encoders().size()), encoders.size());
        QCOMPARE(names(), sources);
    }

    // One poll cycle's cost on the GUI thread grows with the nodes, not with their square:
    // the replies of a fake poll (queued from another thread, as the receive worker sends
    // them) and the cycle's end over 4,000 nodes (about as many as a list takes) cost about
    // 100 times a cycle over 40 nodes of the same run. Each reply and each node at the end
    // used to be a search of the whole list: seconds of frozen GUI per cycle.
    void pollCycleScalesLinearly_data()
    {
        QTest::addColumn<bool>("encoders");
        QTest::newRow("on-line poll of decoders") << false;
        QTest::newRow("attribute poll of encoders") << true;
    }
    void pollCycleScalesLinearly()
    {
        QFETCH(bool, encoders);
        QString failure;
        const auto fail = [&](const QString &why) -> qint64 {
            failure = why;
            return -1;
        };
        // The median cycle; a cycle above budgetUs ends the run (a search per node took
        // a minute per cycle of 100,000 nodes).
        const auto cycleCost = [&](int count, int cycles, qint64 budgetUs) -> qint64 {
            QVector<qint64> costs;
            const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                   "WHERE i < %1) ").arg(count);
            const QString address = QStringLiteral("'127.' || (1 + i / 65536) || '.' || ((i / 256) % 256) || '.' || "
                                                   "(i % 256)");
            if (encoders) {
                if (m_db->mainExec("DELETE FROM dp_source") != 0
                    || m_db->mainExec(numbers + "INSERT INTO dp_source (id, name, type, ip, width, height, fps, "
                                                "sub_width, sub_height) SELECT 'enc-' || i, 'encoder', 1, " + address
                                      + ", 1920, 1080, 30, 640, 360 FROM n") != 0)
                    return fail("storing the encoders failed");
            } else if (m_db->mainExec("DELETE FROM dp_output_id") != 0
                       || m_db->mainExec(numbers + "INSERT INTO dp_output_id (id, ip, name, sort) SELECT i, " + address
                                         + ", 'decoder', i FROM n") != 0) {
                return fail("storing the decoders failed");
            }
            // The real cycles the poller starts send to nobody and never end on their own:
            // the test's replies and cycle ends are the only ones.
            DevsMantainTiming timing = fastTiming();
            timing.recvIdleRounds = 1 << 30;
            timing.encoderIntervalMs = 1 << 30;
            DevsMantainProc stateProc(timing);
            DevsMantainJsonProc encoderProc(timing);
            DevsMantain poller(&stateProc, &encoderProc, timing);
            qint64 endCpu = 0;
            int ends = 0;
            QVector<DevNetState> changed;
            QObject context;
            connect(&poller, &DevsMantain::updateDevsState, &context, [&](QVector<DevNetState> &states) {
                endCpu = threadCpuUs();
                changed = states;
                ++ends;
            });
            connect(&poller, &DevsMantain::sourceAttrFinish, &context, [&] {
                endCpu = threadCpuUs();
                ++ends;
            });
            if (encoders) {
                poller.loadEncoderList(-1);
                poller.clearEncoderList();
                poller.startEncoderPoll();
            } else {
                poller.loadNodeList(-1);
                stateProc.clearIpList();
            }
            if ((encoders ? int(poller.encoders().size()) : poller.nodeStates().size()) != count)
                return fail("the list did not load whole");
            for (int cycle = 0; cycle < cycles; ++cycle) {
                // Decoders: every other node answers, the other half in the next cycle, so
                // every cycle after the first reports every node as changed. Encoders: the
                // stored attributes come back, but for the last encoder, stored once.
                const int parity = cycle % 2;
                QThread *feeder = QThread::create([&, parity] {
                    for (int i = 1; i <= count; ++i) {
                        if (encoders) {
                            AllVencAttrNode node;
                            std::strncpy(node.ip, manyNodeIp(i).toLatin1().constData(), sizeof node.ip - 1);
                            node.width = 1920;
                            node.height = 1080;
                            node.fps = i == count ? 25 : 30;
                            node.sub_width = 640;
                            node.sub_height = 360;
                            emit encoderProc.signalAllEncAttrReturn(node);
                        } else if (i % 2 == parity) {
                            emit stateProc.signalOnlineReturn(manyNodeIp(i));
                        }
                    }
                    if (encoders)
                        emit encoderProc.finish();
                    else
                        emit stateProc.finish();
                });
                const int endsBefore = ends;
                const qint64 startCpu = threadCpuUs();
                if (!encoders)
                    poller.onTimeOut();
                feeder->start();
                const bool ended = QTest::qWaitFor([&] { return ends > endsBefore; }, 120000);
                feeder->wait();
                delete feeder;
                if (!ended)
                    return fail(QStringLiteral("cycle %1 did not end").arg(cycle));
                costs << endCpu - startCpu;
                if (costs.last() > budgetUs)
                    return costs.last();
                if (!encoders) {
                    const int expected = cycle == 0 ? count / 2 : count;
                    if (changed.size() != expected || changed.last().state != (count % 2 == parity ? 1 : 0)
                        || QString::fromLatin1(changed.last().ip) != manyNodeIp(count))
                        return fail(QStringLiteral("cycle %1 reported %2 changes").arg(cycle).arg(changed.size()));
                }
            }
            if (encoders) {
                const QStringList fps = m_db->mainRows(QStringLiteral("SELECT fps FROM dp_source WHERE ip = '%1' "
                                                                      "OR ip = '%2' ORDER BY id")
                                                           .arg(manyNodeIp(1), manyNodeIp(count)));
                const std::vector<SourceInfo> &sources = *poller.sources();
                const QByteArray lastIp = manyNodeIp(count).toLatin1();
                const auto last = std::find_if(sources.begin(), sources.end(),
                                               [&](const SourceInfo &s) { return lastIp == s.ip; });
                if (fps != QStringList({"30", "25"}) || last == sources.end() || last->fps != 25)
                    return fail(QStringLiteral("the changed attributes were not stored: %1, %2")
                                    .arg(fps.join(QLatin1Char(' ')))
                                    .arg(last == sources.end() ? -1 : last->fps));
            }
            return median(costs);
        };

        const qint64 small = cycleCost(40, 5, std::numeric_limits<qint64>::max());
        QVERIFY2(small >= 0, qPrintable(failure));
        // 100 times the nodes: about 100 times the cost (a cold cache and a loaded machine
        // make it up to a few hundred); a search per node makes it 10,000. The bound sits
        // between the two.
        const qint64 bound = 1000 * qMax<qint64>(small, 1);
        const qint64 large = cycleCost(4000, 3, bound);
        QVERIFY2(large >= 0, qPrintable(failure));
        qInfo("GUI thread CPU per cycle: 40 nodes %.2f ms, 4,000 nodes %.2f ms (x%.0f)", small / 1000.0,
              large / 1000.0, double(large) / qMax<qint64>(small, 1));
        QVERIFY2(large < bound,
                 qPrintable(QStringLiteral("40 nodes %1 us, 4,000 nodes %2 us").arg(small).arg(large)));
    }

    void addIpKeepsOneOfEach()
    {
        DevsMantainProc proc(fastTiming());
        proc.addIp("127.0.0.2");
        proc.addIp("127.0.0.3");
        proc.addIp("127.0.0.2");
        QCOMPARE(proc.ipList(), std::vector<QString>({"127.0.0.2", "127.0.0.3"}));
        proc.clearIpList();
        QVERIFY(proc.ipList().empty());
    }

    void inputStateQuery()
    {
        FakeNodeInfo info;
        info.inputState = 7;
        FakeNode node(nodeIp(20), info);
        node.setPayloadIp("10.9.8.7");
        QVERIFY(node.listenBinary());
        node.setBinaryAnswering(true);
        DevsMantainProc proc(fastTiming());
        QSignalSpy returns(&proc, &DevsMantainProc::signalReturn);
        QSignalSpy finished(&proc, &DevsMantainProc::finish);
        proc.addIp(node.ip());
        proc.queryInputState();
        QVERIFY(finished.wait(kHangGuardMs));
        const QList<FakeDatagram> requests = node.binaryRequests();
        QCOMPARE(requests.size(), 1);
        const QByteArray sent = requests.at(0).bytes;
        QCOMPARE(sent.size(), 156);
        QCOMPARE(NodeProtocol::commandOf(sent), quint32(0x7646));
        QVERIFY(sent.contains("255.255.255.255"));
        QVERIFY(sent.contains("FF:FF:FF:FF:FF:FF"));
        QCOMPARE(returns.size(), 1);
        QCOMPARE(returns.at(0).at(0).toString(), QString("10.9.8.7"));
        QCOMPARE(returns.at(0).at(1).toInt(), 7);
    }

    // Replies to the on-line check as they may come back; only a whole 0x7701 counts.
    void binaryReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("online");
        QTest::newRow("answer") << onlineAnswer() << 1;
        QTest::newRow("answer with trailing bytes") << onlineAnswer(600) << 1;
        QTest::newRow("cut to 4 bytes") << onlineAnswer().left(4) << 0;
        QTest::newRow("other command") << QByteArray::fromHex("0000000099650000") << 0;
        QTest::newRow("1025 bytes") << onlineAnswer(1025) << 0;
    }
    void binaryReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, online);
        FakeNode node(nodeIp(21));
        QVERIFY(node.listenBinary());
        node.setBinaryAnswering(false);
        DevsMantainProc proc(fastTiming());
        QSignalSpy answers(&proc, &DevsMantainProc::signalOnlineReturn);
        QSignalSpy finished(&proc, &DevsMantainProc::finish);
        proc.addIp(node.ip());
        proc.queryOnline();
        QVERIFY(node.waitBinaryRequests(1));
        const FakeDatagram request = node.binaryRequests().at(0);
        QCOMPARE(request.bytes.size(), 25);
        QCOMPARE(NodeProtocol::commandOf(request.bytes), quint32(0x7700));
        node.sendRaw(reply, "127.0.0.1", request.port);
        // The cycle goes on after a reply it drops: a later answer still counts.
        node.sendRaw(onlineAnswer(), "127.0.0.1", request.port);
        QVERIFY(finished.wait(kHangGuardMs));
        QCOMPARE(answers.size(), online + 1);
        QCOMPARE(answers.at(0).at(0).toString(), node.ip());
    }

    void jsonReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("attr"); // "w h fps sw sh sr", empty when none
        const QByteArray main = R"({"id":0,"width":1920,"height":1080,"fps":30})";
        const QByteArray sub = R"({"id":1,"width":640,"height":360,"fps":25})";
        const auto reply = [](const QByteArray &elements, const QByteArray &head = R"("cmd":"getvencattr","code":0)") {
            return "{" + head + R"(,"vencattr":[)" + elements + "]}";
        };
        QTest::newRow("both streams") << reply(main + "," + sub) << "1920 1080 30 640 360 25";
        QTest::newRow("main stream only") << reply(main) << "1920 1080 30 0 0 0";
        QTest::newRow("other id counts as found") << reply(R"({"id":5,"width":1,"height":2,"fps":3})")
                                                  << "0 0 0 0 0 0";
        QTest::newRow("code 2") << reply(main + "," + sub, R"("cmd":"getvencattr","code":2)") << "";
        QTest::newRow("code not a number") << reply(main, R"("cmd":"getvencattr","code":"x")")
                                           << "1920 1080 30 0 0 0";
        QTest::newRow("other cmd") << reply(main, R"("cmd":"getvoattr","code":0)") << "";
        QTest::newRow("cmd missing") << reply(main, R"("code":0)") << "";
        QTest::newRow("vencattr not an array") << QByteArray(R"({"cmd":"getvencattr","vencattr":{}})") << "";
        QTest::newRow("not json") << QByteArray("getvencattr 1920") << "";
        QTest::newRow("array at top") << QByteArray("[" + main + "]") << "";
        QTest::newRow("element without fps, non-object")
            << reply(R"({"id":0,"width":1920,"height":1080},7,)" + sub) << "0 0 0 640 360 25";
        QTest::newRow("width as text") << reply(R"({"id":0,"width":"1920","height":1080,"fps":30})") << "";
        QTest::newRow("no complete element") << reply("") << "";
    }
    void jsonReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, attr);
        FakeNode node(nodeIp(22));
        QVERIFY(node.listenCommands());
        node.setAnswerVencAttr(false);
        DevsMantainJsonProc proc(fastTiming());
        QSignalSpy attrs(&proc, &DevsMantainJsonProc::signalAllEncAttrReturn);
        QSignalSpy others(&proc, &DevsMantainJsonProc::signalOnlineReturn);
        QSignalSpy finished(&proc, &DevsMantainJsonProc::finish);
        proc.addIp(node.ip());
        proc.queryEncoderAttr();
        QVERIFY(node.waitCommands(1));
        const FakeDatagram request = node.commands().at(0);
        QCOMPARE(request.bytes, QByteArray(R"({"cmd":"getvencattr"})"));
        node.sendRaw(reply, "127.0.0.1", request.port);
        QVERIFY(finished.wait(kHangGuardMs));
        if (attr.isEmpty()) {
            QCOMPARE(attrs.size(), 0);
            QCOMPARE(others.size(), 1);
            QCOMPARE(others.at(0).at(0).toString(), node.ip());
            return;
        }
        QCOMPARE(others.size(), 0);
        QCOMPARE(attrs.size(), 1);
        const AllVencAttrNode got = attrs.at(0).at(0).value<AllVencAttrNode>();
        QCOMPARE(QString::fromLatin1(got.ip), node.ip());
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(got.width).arg(got.height).arg(got.fps)
                     .arg(got.sub_width).arg(got.sub_height).arg(got.sub_rate),
                 attr);
    }

    // Changed states only, cycle by cycle, handed straight to the view on the GUI thread.
    void onlineSequence()
    {
        addDecoder(nodeIp(2), 1);
        addDecoder(nodeIp(3), 2);
        addDecoder(nodeIp(4), 3);
        FakeNode a(nodeIp(2)), b(nodeIp(3));
        QVERIFY(a.listenBinary());
        QVERIFY(b.listenBinary());
        a.setBinaryAnswering(true);
        b.setBinaryAnswering(true);
        DevsMantainProc stateProc(fastTiming());
        DevsMantainJsonProc encoderProc(fastTiming());
        DevsMantain poller(&stateProc, &encoderProc, fastTiming());
        StateReceiver view;
        connect(&poller, SIGNAL(updateDevsState(QVector<DevNetState>&)), &view,
                SLOT(onUpdateDevState(QVector<DevNetState>&)));
        poller.loadNodeList(-1);
        QCOMPARE(stateText(poller.nodeStates()), nodeIp(2) + "=0 " + nodeIp(3) + "=0 " + nodeIp(4) + "=0");
        // .3 falls silent before the third cycle starts.
        view.afterCycle = [&] {
            if (view.cycles.size() == 2)
                b.setBinaryAnswering(false);
        };
        poller.startStatePoll();
        QTRY_COMPARE_WITH_TIMEOUT(view.cycles.size(), 3, kHangGuardMs);
        poller.stopStatePoll();
        QCOMPARE(view.cycles.at(0), nodeIp(2) + "=1 " + nodeIp(3) + "=1");
        QCOMPARE(view.cycles.at(1), QString());
        QCOMPARE(view.cycles.at(2), nodeIp(3) + "=0");
        QVERIFY(view.onGuiThread);
        QCOMPARE(view.lastArgument, &poller.changedStates());
        QCOMPARE(a.binaryRequests().size(), 3);
    }

    void stopDuringOnlineCycle()
    {
        addDecoder(nodeIp(5), 1);
        FakeNode node(nodeIp(5));
        QVERIFY(node.listenBinary());
        node.setBinaryAnswering(true);
        DevsMantainProc stateProc(fastTiming());
        DevsMantainJsonProc encoderProc(fastTiming());
        DevsMantain poller(&stateProc, &encoderProc, fastTiming());
        QSignalSpy updates(&poller, &DevsMantain::updateDevsState);
        poller.loadNodeList(-1);
        poller.startStatePoll();
        QVERIFY(node.waitBinaryRequests(1));
        poller.stopStatePoll();
        QVERIFY(updates.wait(kHangGuardMs));
        QCOMPARE(stateText(poller.changedStates()), nodeIp(5) + "=1");
        // Three intervals and cycles would have passed by now.
        QTest::qWait(3 * (100 + 200));
        QCOMPARE(node.binaryRequests().size(), 1);
        QCOMPARE(updates.size(), 1);
    }

    void emptyListsSendNothing()
    {
        FakeNode node(nodeIp(6));
        QVERIFY(node.listenBinary());
        QVERIFY(node.listenCommands());
        DevsMantainProc stateProc(fastTiming());
        DevsMantainJsonProc encoderProc(fastTiming());
        DevsMantain poller(&stateProc, &encoderProc, fastTiming());
        QSignalSpy updates(&poller, &DevsMantain::updateDevsState);
        QSignalSpy finishes(&poller, &DevsMantain::sourceAttrFinish);
        poller.loadNodeList(-1);
        poller.loadEncoderList(-1);
        poller.startStatePoll();
        poller.startEncoderPoll();
        QTest::qWait(500);
        QCOMPARE(updates.size(), 0);
        QCOMPARE(finishes.size(), 0);
        QCOMPARE(node.binaryRequests().size(), 0);
        QCOMPARE(node.commands().size(), 0);
    }

    // The selected card is gone: the socket cannot bind, cycles end at once, every node
    // reads as off line and polling keeps going.
    void unboundSocketKeepsPace()
    {
        const auto restore = qScopeGuard([] {
            UIData::instance()->setVlanMode(0);
            GlobalData::instance()->setSelectedLocalIp(QString());
        });
        UIData::instance()->setVlanMode(1);
        GlobalData::instance()->setSelectedLocalIp("192.0.2.1");
        addDecoder(nodeIp(7), 1);
        FakeNode node(nodeIp(7));
        QVERIFY(node.listenBinary());
        node.setBinaryAnswering(true);
        DevsMantainTiming timing = fastTiming();
        // Each cycle would take a minute of silence were the socket listening: three
        // cycles within the hang guard show it is not.
        timing.recvIdleRounds = 3000;
        DevsMantainProc stateProc(timing);
        DevsMantainJsonProc encoderProc(timing);
        DevsMantain poller(&stateProc, &encoderProc, timing);
        QSignalSpy updates(&poller, &DevsMantain::updateDevsState);
        poller.loadNodeList(-1);
        QElapsedTimer clock;
        clock.start();
        poller.startStatePoll();
        QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 3, kHangGuardMs);
        poller.stopStatePoll();
        QVERIFY(clock.elapsed() >= 2 * timing.stateIntervalMs);
        QCOMPARE(stateText(poller.nodeStates()), nodeIp(7) + "=0");
        QCOMPARE(node.binaryRequests().size(), 0);
    }

    void encoderPollUpdatesOnce()
    {
        addEncoder("enc-10", nodeIp(10));
        addEncoder("enc-11", nodeIp(11));
        FakeNode node(nodeIp(10));
        QVERIFY(node.listenCommands());
        node.setAnswerVencAttr(true);
        DevsMantainProc stateProc(fastTiming());
        DevsMantainJsonProc encoderProc(fastTiming());
        DevsMantain poller(&stateProc, &encoderProc, fastTiming());
        QSignalSpy finishes(&poller, &DevsMantain::sourceAttrFinish);
        poller.loadEncoderList(-1);
        QCOMPARE(int(poller.encoders().size()), 2);
        poller.startEncoderPoll();
        QVERIFY(finishes.wait(kHangGuardMs));
        const QString sql = QStringLiteral("SELECT ip || ' ' || width || 'x' || height || '@' || fps || ' ' || "
                                           "sub_width || 'x' || sub_height FROM dp_source ORDER BY ip");
        QCOMPARE(m_db->mainRows(sql), QStringList({nodeIp(10) + " 1920x1080@30 640x360",
                                                   nodeIp(11) + " 1920x1080@60 640x360"}));
        const SourceInfo *cached = nullptr;
        for (const SourceInfo &s : *poller.sources())
            if (QString::fromLatin1(s.ip) == nodeIp(10))
                cached = &s;
        QVERIFY(cached);
        QCOMPARE(cached->fps, 30);
        // The same reply again matches the cached source: the row is not written.
        QCOMPARE(m_db->mainExec("UPDATE dp_source SET fps = 99"), 0);
        QVERIFY(finishes.wait(kHangGuardMs));
        poller.stopEncoderPoll();
        QVERIFY(node.commands().size() >= 2);
        QCOMPARE(m_db->mainRows("SELECT fps FROM dp_source"), QStringList({"99", "99"}));
    }

    void stopDiscardsEncoderReply()
    {
        addEncoder("enc-12", nodeIp(12));
        FakeNode node(nodeIp(12));
        QVERIFY(node.listenCommands());
        node.setAnswerVencAttr(false);
        DevsMantainProc stateProc(fastTiming());
        DevsMantainJsonProc encoderProc(fastTiming());
        DevsMantain poller(&stateProc, &encoderProc, fastTiming());
        QSignalSpy finishes(&poller, &DevsMantain::sourceAttrFinish);
        poller.loadEncoderList(-1);
        poller.startEncoderPoll();
        QVERIFY(node.waitCommands(1));
        poller.stopEncoderPoll();
        const QByteArray late = R"({"cmd":"getvencattr","code":0,"vencattr":[)"
                                R"({"id":0,"width":1280,"height":720,"fps":25},)"
                                R"({"id":1,"width":320,"height":180,"fps":25}]})";
        node.sendRaw(late, "127.0.0.1", node.commands().at(0).port);
        QVERIFY(finishes.wait(kHangGuardMs));
        QTest::qWait(3 * (100 + 200));
        QCOMPARE(finishes.size(), 1);
        QCOMPARE(node.commands().size(), 1);
        QCOMPARE(m_db->mainRows("SELECT width || 'x' || height || '@' || fps FROM dp_source"),
                 QStringList({"1920x1080@60"}));
    }

    // One encoder cycle at the program's own timing: first query after 10 ms, end after
    // 40 waits of 50 ms without a datagram.
    void encoderCycleAtRealTiming()
    {
        addEncoder("enc-13", nodeIp(13));
        FakeNode node(nodeIp(13));
        QVERIFY(node.listenCommands());
        node.setAnswerVencAttr(true);
        DevsMantainProc stateProc;
        DevsMantainJsonProc encoderProc;
        DevsMantain poller(&stateProc, &encoderProc);
        QSignalSpy finishes(&poller, &DevsMantain::sourceAttrFinish);
        poller.loadEncoderList(-1);
        // As many waits beside the poll: what its own silent waits can lose to load.
        SleeperBeside waits(50, 40);
        QElapsedTimer clock;
        clock.start();
        poller.startEncoderPoll();
        QVERIFY(node.waitCommands(1, kHangGuardMs));
        QVERIFY(finishes.wait(kHangGuardMs));
        const qint64 took = clock.elapsed();
        poller.stopEncoderPoll();
        // At least the 2 s of silence; a loaded machine may stretch the waits by what the
        // waits beside lost, but not by half the silence again: waits taken twice pass.
        QVERIFY2(took >= 2000 && took < 3000 + waits.stop(), QByteArray::number(took) + waits.text());
        QCOMPARE(m_db->mainRows("SELECT fps FROM dp_source"), QStringList({"30"}));
    }

    // Destroying a poller mid-cycle ends both threads without waiting for the silence.
    void destroyDuringCycle()
    {
        FakeNode node(nodeIp(14));
        QVERIFY(node.listenBinary());
        // The program's waits, with a minute of silence to end a cycle: the end must not
        // wait for it.
        DevsMantainTiming timing;
        timing.recvIdleRounds = 1200;
        auto proc = std::make_unique<DevsMantainProc>(timing);
        proc->addIp(node.ip());
        proc->queryOnline();
        QVERIFY(node.waitBinaryRequests(1));
        QElapsedTimer clock;
        clock.start();
        proc.reset();
        QVERIFY2(clock.elapsed() < kHangGuardMs, QByteArray::number(clock.elapsed()));
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestDevsMantain, QCoreApplication)
#include "tst_devsmantain.moc"
