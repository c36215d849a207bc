// The source poller: members stepped in order at their dwell, "openwindow" to every
// decoder of every window that shows the polling source, the answers the views get
// through PollQueries once the start-up has connected them.
#include "app/startup.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbfilereplace.h"
#include "db/dboperation.h"
#include "db/dbworker.h"
#include "db/matrixwindowtable.h"
#include "db/sourceplantable.h"
#include "db/sourcetable.h"
#include "db/sysconfigtable.h"
#include "db/tableslice.h"
#include "db/usertable.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "scenes/pollmanager.h"
#include "scenes/sourcepollmanager.h"
#include "wall/pollqueries.h"

#include "besidesleep.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "guihold.h"
#include "hangguard.h"
#include "heldline.h"
#include "logcapture.h"
#include "netns.h"
#include "sourcerows.h"
#include "stallwatch.h"
#include "testenv.h"
#include "threadcount.h"
#include "wallrows.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

using Members = std::vector<SourceInfo>;
Q_DECLARE_METATYPE(Members)

namespace {

constexpr int kBlock = FakeNodeBlock::SourcePolling;
const char kStreamIp[] = "127.0.0.9";
constexpr int kScale = 100; // ms per stored dwell second in the scaled tests

// Hosts: 2..5 the 2 x 2 wall 10, 6 the output of matrix 20, 7 the one bound cell of
// the 1 x 2 wall 11, 8 spare; 10..13 the one cell of walls 100..103 and 14 the output
// of matrix 30 in the test of many polling sources.
const QList<int> kHosts{2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

int pollThreads()
{
    return liveThreadsNamed({QStringLiteral("SourcePollWorke")});
}

SourceInfo member(const char *id, int type, int bServer, int dwell)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    std::strncpy(s.id, id, sizeof s.id - 1);
    std::strncpy(s.name, id, sizeof s.name - 1);
    s.dev_id = 40;
    s.type = type;
    s.b_server = std::uint8_t(bServer);
    s.time = dwell;
    std::snprintf(s.media_url, sizeof s.media_url, "rtsp://%s/main", id);
    std::snprintf(s.sub_media_url, sizeof s.sub_media_url, "rtsp://%s/sub", id);
    return s;
}

QString text(const char *field)
{
    return QString::fromUtf8(field);
}

} // namespace

class TestSourcePollManager : public QObject
{
    Q_OBJECT

private:
    TestEnv m_env{false};
    std::unique_ptr<FreshDb> m_db;
    std::map<int, std::unique_ptr<FakeNode>> m_nodes;
    std::map<int, int> m_seen;

    FakeNode &node(int host) { return *m_nodes.at(host); }

    // The openwindow commands a node received since the last call.
    QList<QJsonObject> openWindows(int host)
    {
        QList<QJsonObject> out;
        for (const QString &line : commandsUntilFence(node(host), &m_seen[host])) {
            const QJsonObject obj = QJsonDocument::fromJson(line.toUtf8()).object();
            out << (obj.value("cmd") == "openwindow" ? obj : QJsonObject{{"cmd", line}});
        }
        return out;
    }
    void drainAll()
    {
        for (auto &entry : m_nodes)
            openWindows(entry.first);
    }

    // Encoder "enc-a" (relayed by the stream server, credentials in its address) and
    // camera "cam-b", the members of every polling source here.
    void addMembers()
    {
        DataQRM_Source_DevInfo a = encoderChannelRow("enc-a", "A", "127.0.0.20");
        SET_SOURCE_TEXT(a.media_url, "rtsp://op:secret@127.0.0.20/main");
        QCOMPARE(SQLiteDB::SourceTable().add(&a, 0), 0);
        DataQRM_Source_DevInfo b = encoderChannelRow("cam-b", "B", "127.0.0.21");
        b.type = 5;
        b.b_server = 0;
        SET_SOURCE_TEXT(b.media_url, "rtsp://127.0.0.21/live");
        QCOMPARE(SQLiteDB::SourceTable().add(&b, 0), 0);
    }

    // Walls 10 (2 x 2, all four cells bound) and 11 (1 x 2, one cell bound), matrix 20
    // on one output; encoder "enc-a" (5 s, relayed by the stream server, credentials in
    // its address) and camera "cam-b" (8 s) as members of polling source "poll-1",
    // shown in window 3 of wall 10, window 1 of wall 11 and window 4 of matrix 20.
    void buildInstallation(int dwellA = 5, int dwellB = 8)
    {
        WallData wall = wall2x2(10);
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        int host = 2;
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 2; ++c)
                QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(10, addr(host++).toLatin1().constData(), r, c), 0);
        }
        WallData strip = wall2x2(11);
        strip.rows = 1;
        strip.cols = 2;
        QCOMPARE(SQLiteDB::WallTable().insertOne(&strip), 0);
        QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(11, addr(7).toLatin1().constData(), 0, 0), 0);
        QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_node WHERE wall_id = 11 AND ip = ''"), QStringList{"1"});
        QCOMPARE(addMatrix(20, {addr(6).toLatin1().constData()}), 0);
        addMembers();
        // The source table's writer refuses type 92, so the polling source goes in by hand.
        QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_source (id, name, type) VALUES ('poll-1', '轮询', 92);"
                                               "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) "
                                               "VALUES ('poll-1', 'cam-b', %2, 2), ('poll-1', 'enc-a', %1, 1)")
                                    .arg(dwellA)
                                    .arg(dwellB)),
                 0);

        WindowInfo w = windowInfo(3, 10, 2, "poll-1");
        w.left = 100;
        w.top = 200;
        w.width = 1920;
        w.height = 1080;
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&w), 0);
        WindowInfo other = windowInfo(5, 10, 1, "enc-a");
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&other), 0);
        WindowInfo s = windowInfo(1, 11, 1, "poll-1");
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&s), 0);
        WindowInfo m = windowInfo(4, 20, 3, "poll-1");
        std::strcpy(m.ip, addr(6).toLatin1().constData());
        m.stream_type = 0;
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&m), 0);
    }

    static void scaled(int firstStepMs = 1)
    {
        SourcePollTiming timing;
        timing.firstStepMs = firstStepMs;
        timing.msPerDwellSecond = kScale;
        SourcePollManager::setTiming(timing);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.isValid());
        {
            const FreshDb settingsDb; // UIData reads and stores its settings on creation
            GlobalData::instance();
            UIData::instance()->setVlanMode(0);
        }
        for (int host : kHosts) {
            m_nodes[host] = std::make_unique<FakeNode>(addr(host));
            QVERIFY(m_nodes[host]->listenCommands());
            m_seen[host] = 0;
        }
    }
    void cleanupTestCase() { m_nodes.clear(); }

    void init()
    {
        SourcePollManager::resetForTest();
        m_db = std::make_unique<FreshDb>();
        UserInfo admin{};
        std::strcpy(admin.name, "admin");
        QCOMPARE(SQLiteDB::UserTable().insertAdmin(&admin), 0);
        SysConfigInfo row;
        std::memset(&row, 0, sizeof row);
        std::strcpy(row.name, "sys_setting");
        std::strcpy(row.key, "stream_ip");
        std::strcpy(row.value, kStreamIp);
        QCOMPARE(SQLiteDB::SysConfigTable().insertOne(row), 0);
        UIData::instance()->loadSysSettings();
        QCOMPARE(UIData::instance()->getStreamIp(), QString(kStreamIp));
    }
    void cleanup()
    {
        SourcePollManager::resetForTest();
        PollManager::instance()->resetForTest();
        PollQueries::setCurrentSource({});
        PollQueries::setPlanRunning({});
        QCoreApplication::processEvents();
        drainAll();
        QTRY_COMPARE(pollThreads(), 0);
        QTRY_COMPARE(liveThreadsNamed({QStringLiteral("PollWorker")}), 0);
        QVERIFY(dbMutexFree());
        m_db.reset();
    }

    // The stepping on a worker whose thread never runs.
    void stepping_data()
    {
        QTest::addColumn<Members>("members");
        QTest::addColumn<int>("calls");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<int>>("intervals"); // after each call; -1 stopped
        QTest::addColumn<int>("warnings");

        QTest::newRow("two members wrap") << Members{member("a", 1, 0, 5), member("b", 5, 0, 8)} << 3
                                          << QStringList{"a", "b", "a"} << QList<int>{5000, 8000, 5000} << 0;
        QTest::newRow("one member") << Members{member("a", 1, 0, 3)} << 2 << QStringList{"a", "a"}
                                    << QList<int>{3000, 3000} << 0;
        QTest::newRow("no members") << Members{} << 2 << QStringList{} << QList<int>{-1, -1} << 0;
        QTest::newRow("zero and negative dwell") << Members{member("a", 1, 0, 0), member("b", 1, 0, -3)} << 2
                                                 << QStringList{"a", "b"} << QList<int>{1000, 1000} << 2;
    }
    void stepping()
    {
        QFETCH(Members, members);
        QFETCH(int, calls);
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, intervals);
        QFETCH(int, warnings);

        SourcePollWorker worker;
        worker.setPlanSourceId("grp");
        worker.setSteps(members);
        SourceInfo current;
        std::memset(&current, 0x55, sizeof current);
        if (members.empty()) {
            QCOMPARE(worker.getCurrentSource(&current), 0);
        } else {
            // Before the first step: a whole zeroed record.
            QCOMPARE(worker.getCurrentSource(&current), 1);
            SourceInfo zero;
            std::memset(&zero, 0, sizeof zero);
            QCOMPARE(std::memcmp(&current, &zero, sizeof zero), 0);
        }
        QSignalSpy spy(&worker, &SourcePollWorker::signalUpdateState);
        LogCapture log;
        QList<int> gotIntervals;
        QStringList currents;
        for (int i = 0; i < calls; ++i) {
            worker.doCallNext();
            gotIntervals << worker.pendingIntervalMs();
            if (worker.getCurrentSource(&current)) {
                const auto it = std::find_if(members.begin(), members.end(),
                                             [&](const SourceInfo &m) { return text(m.id) == text(current.id); });
                QVERIFY(it != members.end());
                QCOMPARE(std::memcmp(&*it, &current, sizeof current), 0);
                currents << text(current.id);
            }
        }
        QStringList got;
        for (const QList<QVariant> &args : spy) {
            QCOMPARE(args.at(0).toString(), QString("grp"));
            got << args.at(1).toString();
        }
        QCOMPARE(got, shown);
        QCOMPARE(currents, shown);
        QCOMPARE(gotIntervals, intervals);
        QCOMPARE(log.count("taken as 1 s"), warnings);
        if (!members.empty())
            QCOMPARE(worker.nextIndex(), calls % int(members.size()));
    }

    // The operator's view of it: after the start-up has connected the runners, every
    // decoder of the wall window gets A, B, then A again at the scaled dwells, with the
    // window's id and rectangle; the views' question answers the member last sent.
    void decodersCycleThroughTheMembers()
    {
        buildInstallation();
        drainAll();
        scaled();
        QCOMPARE(PollQueries::getCurrentSource("poll-1", nullptr), 0); // nothing answers yet
        StallWatch stall;
        connectPlanRunners();
        for (int host : {2, 3, 4, 5, 6, 7})
            QVERIFY(node(host).waitCommands(m_seen[host] + 5, 10000));
        stall.stop();
        // The third A is in; the next step is 500 ms away.
        SourceInfo current;
        std::memset(&current, 0, sizeof current);
        QCOMPARE(PollQueries::getCurrentSource("poll-1", &current), 1);
        QCOMPARE(text(current.id), QString("enc-a"));
        QCOMPARE(text(current.media_url), QString("rtsp://op:secret@127.0.0.20/main"));
        QCOMPARE(current.time, 5);
        QCOMPARE(int(current.b_server), 1);

        for (int host = 2; host <= 7; ++host) {
            const QList<FakeDatagram> got = node(host).commands().mid(m_seen[host], 5);
            QStringList ids;
            for (const FakeDatagram &d : got) {
                const QJsonObject obj = d.json();
                QCOMPARE(obj.value("cmd").toString(), QString("openwindow"));
                ids << obj.value("source_id").toString();
                const bool matrix = host == 6;
                const bool strip = host == 7;
                QCOMPARE(obj.value("id").toInt(), matrix ? 4 : strip ? 1 : 3);
                QCOMPARE(obj.value("x").toInt(), matrix || strip ? 10 : 100);
                QCOMPARE(obj.value("y").toInt(), matrix || strip ? 20 : 200);
                QCOMPARE(obj.value("width").toInt(), matrix || strip ? 960 : 1920);
                QCOMPARE(obj.value("height").toInt(), matrix || strip ? 540 : 1080);
                QCOMPARE(obj.value("level").toInt(), matrix ? 3 : strip ? 1 : 2);
                QCOMPARE(obj.value("stream").toInt(), matrix ? 0 : 1);
            }
            QCOMPARE(ids, (QStringList{"enc-a", "cam-b", "enc-a", "cam-b", "enc-a"}));
            // Timed from the second A: the first steps may wait for the poller's windows
            // read on the database thread (a step sent late shortens the next gap by as
            // much), later ones only for the GUI thread. Each dwell is the member's own,
            // B's the longer: a gap may lose one stall and gain two (the poller's wake and
            // the GUI's send); a dwell taken twice passes half of it again.
            for (int i = 3; i < 5; ++i) {
                const qint64 gap = got[i].msecs - got[i - 1].msecs;
                const qint64 dwell = (i % 2 ? 5 : 8) * kScale;
                QVERIFY2(gap >= dwell - 200 - stall.stalledMs() && gap < dwell + dwell / 2 + stall.stalledMs(2),
                         QStringLiteral("step %1 of host %2: %3 ms, dwell %4 ms").arg(i).arg(host).arg(gap).arg(dwell).toUtf8()
                             + stall.text(2));
            }
        }
        QCOMPARE(PollQueries::getCurrentSource("enc-a", &current), 0);
        QCOMPARE(PollQueries::getCurrentSource("nope", &current), 0);
    }

    // One step: one datagram per bound decoder of each wall window's wall (the unbound
    // cell skipped) and one per matrix window, to its output; then the signal, once the
    // decoders have been told. The window of another source gets nothing.
    void oneStepReachesEveryWindow()
    {
        buildInstallation(600, 600);
        drainAll();
        LogCapture log;
        SourcePollManager *poller = SourcePollManager::instance();
        QSignalSpy updated(poller, &SourcePollManager::signalUpdateState);
        QTRY_COMPARE(updated.size(), 1);
        QCOMPARE(updated.at(0), (QList<QVariant>{"poll-1", "enc-a"}));
        for (int host = 2; host <= 7; ++host) {
            const QList<QJsonObject> got = openWindows(host);
            QCOMPARE(got.size(), 1);
            QCOMPARE(got[0].value("source_id").toString(), QString("enc-a"));
            QCOMPARE(got[0].value("url").toString(), QString("rtsp://op:secret@127.0.0.20/main"));
        }
        // Sent before the signal.
        const QStringList lines = log.lines();
        int lastSend = -1;
        int signalLine = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].contains("open video "))
                lastSend = i;
            if (lines[i].contains("signalUpdateState poll-1 enc-a"))
                signalLine = i;
        }
        QVERIFY(lastSend >= 0 && signalLine > lastSend);
        QCOMPARE(log.count("open video "), 5);
        QVERIFY(log.contains("open video " + addr(2)));
        QVERIFY(!log.contains("secret"));
        QCOMPARE(log.count("signalUpdateState poll-1 enc-a"), 1);
    }

    // The command's members for a member with or without the stream server.
    void openWindowMembers_data()
    {
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<int>("bServer");
        QTest::addColumn<int>("type");

        QTest::newRow("encoder, stream server") << 1 << 1 << 1;
        QTest::newRow("camera, stream server") << 5 << 1 << 1;
        QTest::newRow("camera") << 5 << 0 << 2;
        QTest::newRow("encoder") << 1 << 0 << 0;
    }
    void openWindowMembers()
    {
        QFETCH(int, sourceType);
        QFETCH(int, bServer);
        QFETCH(int, type);

        WindowInfo window = windowInfo(4, 20, 3, "poll-1");
        const SourceInfo m = member("m-1", sourceType, bServer, 5);
        SourcePollManager::instance()->sendOpenWindow(&window, m, addr(6));
        const QList<QJsonObject> got = openWindows(6);
        QCOMPARE(got.size(), 1);
        QJsonObject expected{{"cmd", "openwindow"},   {"id", 4},       {"x", 10},
                             {"y", 20},               {"width", 960},  {"height", 540},
                             {"devid", 40},           {"source_id", "m-1"}, {"url", "rtsp://m-1/main"},
                             {"suburl", "rtsp://m-1/sub"}, {"stream", 1}, {"level", 3},
                             {"source_type", sourceType}, {"type", type}};
        if (bServer == 1) {
            expected.insert("port", 9705);
            expected.insert("ip", kStreamIp);
        }
        QCOMPARE(got[0], expected);
    }

    // instance() starts a worker for every polling source, members or not; addPlan
    // announces each start and ignores an id it already runs.
    void startsEveryPollingSource()
    {
        buildInstallation(600, 600);
        QCOMPARE(m_db->mainExec("INSERT INTO dp_source (id, name, type) VALUES ('poll-empty', 'e', 92)"), 0);
        SourcePollManager *poller = SourcePollManager::instance();
        QTRY_COMPARE(pollThreads(), 2);
        SourceInfo current;
        std::memset(&current, 0, sizeof current);
        QTRY_COMPARE(poller->getCurrentSource("poll-1", &current), 1);
        QCOMPARE(poller->getCurrentSource("poll-empty", &current), 0);

        QSignalSpy started(poller, &SourcePollManager::signalStartSourcePlan);
        poller->addPlan("poll-1", Members{member("x", 1, 0, 1)});
        QCOMPARE(started.size(), 0);
        poller->addPlan("poll-2", Members{member("x", 1, 0, 600)});
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0), QList<QVariant>{"poll-2"});
        QTRY_COMPARE(pollThreads(), 3);
        QTRY_VERIFY(poller->getCurrentSource("poll-2", &current) == 1 && text(current.id) == "x");
    }

    // A database from outside holding a million polling sources, and one of them a plan of
    // more steps than the lists show: the polls start a worker (a thread) for each of the
    // first kMaxThreadRows only, that one polls its share of the steps of all (one log line
    // each), every window showing it reads the first kMaxListedRows, and reading costs
    // about that many rows.
    void storedPollsCostTheCap()
    {
        QCOMPARE(m_db->mainExec("INSERT INTO dp_source (id, name, type) VALUES ('m', 'member', 1)"), 0);
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_source (id, name, type) VALUES ('poll-' || ?1, 'p', 92)", 1,
                                       1000000));
        constexpr int steps = SQLiteDB::kMaxListedRows + 10;
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) "
                                       "VALUES ('poll-1', 'm', 600, ?1)",
                                       1, steps));
        LogCapture log;
        const quint64 before = SQLiteDB::Statement::rowsStepped();
        SourcePollManager *poller = SourcePollManager::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!poller->isLoading(), kHangGuardMs);
        const quint64 read = SQLiteDB::Statement::rowsStepped() - before;
        QTRY_COMPARE_WITH_TIMEOUT(pollThreads(), SQLiteDB::kMaxThreadRows, kHangGuardMs);
        const int share = SourcePollManager::kMaxSteps / SQLiteDB::kMaxThreadRows;
        QVERIFY2(read <= quint64(SQLiteDB::kMaxThreadRows + 1 + share + 1), qPrintable(QString::number(read)));
        QCOMPARE(log.count("more than 1024 polling sources are stored; the first 1024 are read"), 1);
        QCOMPARE(log.count("hold more than 32768 steps in all; 1 of 1024 poll only their first ones"), 1);
        QCOMPARE(poller->stepCount("poll-1"), share);
        SourceInfo current;
        std::memset(&current, 0, sizeof current);
        QTRY_COMPARE_WITH_TIMEOUT(poller->getCurrentSource("poll-1", &current), 1, kHangGuardMs);
        QCOMPARE(text(current.id), QStringLiteral("m"));
        QCOMPARE(poller->getCurrentSource(QStringLiteral("poll-%1").arg(SQLiteDB::kMaxThreadRows + 1), &current), 0);
        std::vector<SourceInfo> members;
        QCOMPARE(SQLiteDB::SourcePlanTable().getList("poll-1", members), 0);
        QCOMPARE(int(members.size()), SQLiteDB::kMaxListedRows);
        QCOMPARE(log.count("more than 4096 steps are stored; the first 4096 are read"), 1);
    }

    // The steps of all polling sources come out of one total: each takes an even share of
    // what is left, so one with fewer steps leaves more to those after it, and reading
    // costs about the total whatever the sources hold.
    void stepsOfAllPollsComeOutOfOneTotal_data()
    {
        QTest::addColumn<int>("shortOnes"); // the first sources, of one step each
        QTest::addColumn<int>("stepsEach"); // the others
        QTest::addColumn<int>("firstShare");
        QTest::addColumn<int>("lastShare");
        QTest::addColumn<int>("cut");
        const int sources = SQLiteDB::kMaxThreadRows;
        const int total = SourcePollManager::kMaxSteps;
        QTest::newRow("all within the total") << 0 << total / sources << total / sources << total / sources << 0;
        QTest::newRow("all past the total") << 0 << 2 * total / sources << total / sources << total / sources
                                            << sources;
        // Half of one step each: the other half share the rest.
        QTest::newRow("short ones leave more to the others")
            << sources / 2 << 100 << 1 << (total - sources / 2) / (sources / 2) << sources / 2;
    }
    void stepsOfAllPollsComeOutOfOneTotal()
    {
        QFETCH(int, shortOnes);
        QFETCH(int, stepsEach);
        QFETCH(int, firstShare);
        QFETCH(int, lastShare);
        QFETCH(int, cut);
        const int sources = SQLiteDB::kMaxThreadRows;
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_source (id, name, type) VALUES ('m' || ?1, 'member', 1)", 1,
                                       stepsEach));
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_source (id, name, type) VALUES ('poll-' || ?1, 'p', 92)", 1,
                                       sources));
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       QStringLiteral("INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) "
                                                      "SELECT 'poll-' || ?1, 'm' || n.i, 600, n.i FROM (WITH RECURSIVE "
                                                      "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                                      "CASE WHEN ?1 <= %1 THEN 1 ELSE %2 END) SELECT i FROM n) AS n")
                                           .arg(shortOnes)
                                           .arg(stepsEach),
                                       1, sources));
        LogCapture log;
        const quint64 before = SQLiteDB::Statement::rowsStepped();
        SourcePollManager *poller = SourcePollManager::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!poller->isLoading(), kHangGuardMs);
        const quint64 read = SQLiteDB::Statement::rowsStepped() - before;
        QVERIFY2(read <= quint64(SourcePollManager::kMaxSteps + 2 * sources + 1), qPrintable(QString::number(read)));
        QCOMPARE(poller->stepCount("poll-1"), firstShare);
        QCOMPARE(poller->stepCount(QStringLiteral("poll-%1").arg(sources)), lastShare);
        QCOMPARE(log.count(QStringLiteral("hold more than 32768 steps in all; %1 of 1024 poll only").arg(cut)),
                 cut > 0 ? 1 : 0);
        int total = 0;
        for (int i = 1; i <= sources; ++i)
            total += poller->stepCount(QStringLiteral("poll-%1").arg(i));
        QVERIFY2(total <= SourcePollManager::kMaxSteps, qPrintable(QString::number(total)));
    }

    // The 1,024 polls of the case above start in a process whose descriptors are capped at
    // 1,024 (a common desktop default, soft and hard): a poller needs none of its own.
    void thousandPollsUnderACommonDescriptorLimit()
    {
        const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
        if (prlimit.isEmpty())
            QSKIP("prlimit (util-linux) is not installed");
        // A namespace of its own: this process's fake nodes hold their addresses here.
        if (!LoopbackNamespace::available())
            QSKIP(LoopbackNamespace::skipReason());
        QStringList args;
        const QString program = LoopbackNamespace::wrap(
            prlimit,
            {QStringLiteral("--nofile=1024:1024"), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
             QStringLiteral("stepsOfAllPollsComeOutOfOneTotal:all within the total")},
            args);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(program, args);
        QVERIFY(child.waitForStarted(kHangGuardMs));
        const bool ended = child.waitForFinished(600000);
        if (!ended) {
            child.kill();
            child.waitForFinished(kHangGuardMs);
        }
        const QByteArray output = child.readAll();
        QVERIFY2(ended, output.right(2000).constData());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.right(2000).constData());
        QVERIFY2(output.contains("PASS   : TestSourcePollManager::stepsOfAllPollsComeOutOfOneTotal(all within the total)"),
                 output.right(2000).constData());
    }

    // The views' plan question reaches the plan runner once connected.
    void planQuestionReachesTheRunner()
    {
        QVERIFY(!PollQueries::isWallPlanRunning(1, 5));
        connectPlanRunners();
        QVERIFY(!PollQueries::isWallPlanRunning(1, 5));
        PlanSceneInfo step;
        std::memset(&step, 0, sizeof step);
        step.scene_id = 2;
        step.time = 600;
        PollManager::instance()->startWallPlan(1, 5, 1, {step});
        QVERIFY(PollQueries::isWallPlanRunning(1, 5));
        QVERIFY(!PollQueries::isWallPlanRunning(0, 5));
        PollManager::instance()->endWallPlan(1, 5);
        QVERIFY(!PollQueries::isWallPlanRunning(1, 5));
    }

    // The real timing once: the first member 1 ms after the start, the next one second
    // later. A one-second timer of this thread, run beside it, shows how late the
    // machine's load makes such a timer in the same run.
    void realTiming()
    {
        buildInstallation(1, 1);
        drainAll();
        QElapsedTimer clock;
        clock.start();
        qint64 beside = -1;
        QTimer::singleShot(1000, this, [&] { beside = clock.elapsed(); });
        const qint64 startedAt = node(6).elapsedMs();
        SourcePollManager::instance();
        QVERIFY(node(6).waitCommands(m_seen[6] + 2, kHangGuardMs));
        QTRY_VERIFY_WITH_TIMEOUT(beside >= 0, kHangGuardMs);
        const qint64 late = beside - 1000;
        const QList<FakeDatagram> got = node(6).commands().mid(m_seen[6], 2);
        QCOMPARE(got[0].json().value("source_id").toString(), QString("enc-a"));
        QCOMPARE(got[1].json().value("source_id").toString(), QString("cam-b"));
        const qint64 gap = got[1].msecs - got[0].msecs;
        // The next member a second after the start at least, timed from before the start so
        // that a late first member cannot shorten it (a coarse timer may fire 5 % early);
        // well short of two seconds, whatever the load, beyond the lateness it adds.
        QVERIFY2(got[1].msecs - startedAt >= 950 && gap < 1600 + 2 * late,
                 qPrintable(QStringLiteral("second member %1 ms after the start, gap %2 ms, a one-second timer %3 ms late")
                                .arg(got[1].msecs - startedAt).arg(gap).arg(late)));
    }

    // A change to the windows or the walls' decoders, made on any road while the poller
    // runs, shows at its next step. "poll-1" steps to A, then to B 1 s later, then rests:
    // the change is made right after A's step, before the event loop turns again, so B's
    // step is the first one after it. Expected: B's datagrams as "host:window id@x".
    void changesShowAtTheNextStep_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");

        const QStringList wall10{"2:3@100", "3:3@100", "4:3@100", "5:3@100"};
        const QStringList rest{"6:4@10", "7:1@10"};
        QTest::newRow("nothing") << "nothing" << wall10 + rest;
        QTest::newRow("window moved") << "window moved"
                                      << QStringList{"2:3@300", "3:3@300", "4:3@300", "5:3@300"} + rest;
        QTest::newRow("window opened") << "window opened" << wall10 + rest + QStringList{"7:9@10"};
        QTest::newRow("window closed") << "window closed" << rest;
        QTest::newRow("matrix window shows another source") << "matrix window source" << wall10 + QStringList{"7:1@10"};
        QTest::newRow("decoder unbound") << "node unbound"
                                         << QStringList{"3:3@100", "4:3@100", "5:3@100"} + rest;
        QTest::newRow("decoder bound") << "node bound" << wall10 + rest + QStringList{"8:1@10"};
        QTest::newRow("database replaced") << "file replaced"
                                           << QStringList{"2:3@500", "3:3@500", "4:3@500", "5:3@500"} + rest;
        // Wall 12's decoder was bound before the poller started, and the wall showed no
        // polled source, so its decoders were not among those kept.
        QTest::newRow("window opened on a wall that showed none") << "window on wall 12" << wall10 + rest + QStringList{"8:2@10"};
        // The running file, replaced before the poller started, spells the window table
        // as SQLite and the replacement check accept it.
        QTest::newRow("window closed, table spelled DP_WALL_WINDOW") << "window closed, upper case" << rest;
    }
    void changesShowAtTheNextStep()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);

        buildInstallation(10, 6000);
        if (change == "window on wall 12") {
            WallData wall = wall2x2(12);
            wall.rows = 1;
            wall.cols = 1;
            QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
            QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(12, addr(8).toLatin1().constData(), 0, 0), 0);
        } else if (change == "window closed, upper case") {
            QTemporaryDir spelled;
            const QString path = spelled.path() + "/spelled.db";
            QVERIFY(QFile::copy(m_db->mainPath(), path));
            QCOMPARE(TempDb::exec(path, "ALTER TABLE dp_wall_window RENAME TO spelled_tmp;"
                                        "ALTER TABLE spelled_tmp RENAME TO DP_WALL_WINDOW"),
                     0);
            SQLiteDB::DatabaseReplacement file(m_db->mainPath(), SQLiteDB::DbSchema::Main);
            QVERIFY2(file.prepareFrom(path), qPrintable(file.problem()));
            QCOMPARE(file.install(), 0);
        }
        drainAll();
        scaled();
        SourcePollManager *poller = SourcePollManager::instance();
        QSignalSpy updated(poller, &SourcePollManager::signalUpdateState);
        QVERIFY(updated.wait(10000));
        QCOMPARE(updated.size(), 1); // A's step only: B is 1 s away
        QCOMPARE(updated.at(0).at(1).toString(), QString("enc-a"));

        QTemporaryDir peer;
        const QString peerPath = peer.path() + "/peer.db";
        if (change == "file replaced") {
            // Made before A's step returns control: copying is slow, installing is not.
            QVERIFY(QFile::copy(m_db->mainPath(), peerPath));
            QCOMPARE(TempDb::exec(peerPath, "UPDATE dp_wall_window SET left = 500 WHERE id = 3 AND wall_id = 10"), 0);
        }
        WindowInfo w = windowInfo(3, 10, 2, "poll-1");
        if (change == "window moved") {
            w.left = 300;
            w.top = 200;
            w.width = 1920;
            w.height = 1080;
            QCOMPARE(SQLiteDB::WallWindowTable().Modify_Window_Rect(&w), 0);
        } else if (change == "window opened") {
            const WindowInfo opened = windowInfo(9, 11, 2, "poll-1");
            QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&opened), 0);
        } else if (change == "window on wall 12") {
            const WindowInfo opened = windowInfo(2, 12, 1, "poll-1");
            QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&opened), 0);
        } else if (change == "window closed" || change == "window closed, upper case") {
            QCOMPARE(SQLiteDB::WallWindowTable().Delete_Window(3, 10, 0), 0);
        } else if (change == "matrix window source") {
            WindowInfo m = windowInfo(4, 20, 3, "enc-a");
            std::strcpy(m.ip, addr(6).toLatin1().constData());
            QCOMPARE(SQLiteDB::MatrixWindowTable().Modify_Window_Source(&m), 0);
        } else if (change == "node unbound") {
            QCOMPARE(SQLiteDB::WallNodeTable().unbind(addr(2).toLatin1().constData()), 0);
        } else if (change == "node bound") {
            QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(11, addr(8).toLatin1().constData(), 0, 1), 0);
        } else if (change == "file replaced") {
            SQLiteDB::DatabaseReplacement file(m_db->mainPath(), SQLiteDB::DbSchema::Main);
            QVERIFY2(file.prepareFrom(peerPath), qPrintable(file.problem()));
            QCOMPARE(file.install(), 0);
        }
        QVERIFY2(updated.size() == 1, "B's step came before the change was made");

        QVERIFY(updated.wait(10000));
        QCOMPARE(updated.at(1).at(1).toString(), QString("cam-b"));
        QStringList got;
        for (int host : kHosts) {
            for (const QJsonObject &obj : openWindows(host)) {
                if (obj.value("source_id").toString() == "cam-b")
                    got << QStringLiteral("%1:%2@%3").arg(host).arg(obj.value("id").toInt()).arg(obj.value("x").toInt());
            }
        }
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    // 300 polling sources whose members all dwell 1 s step together, once a second, as
    // stored: the GUI thread keeps answering within a small part of a step, and every step
    // of every source reaches each window that shows it, in order. The installation around
    // them is a large one (20 more walls of 100 screens, 2,000 windows of other sources).
    void manySourcesKeepTheGuiAnswering()
    {
        constexpr int kSources = 300;
        constexpr int kRounds = 5; // rounds of steps measured
        const int stepMs = SourcePollManager::timing().msPerDwellSecond;
        addMembers();
        QStringList sql;
        sql << "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
               "INSERT INTO dp_source (id, name, type) SELECT printf('pp-%03d', i), printf('p%d', i), 92 FROM n"
            << "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) "
               "SELECT id, 'enc-a', 1, 1 FROM dp_source WHERE type = 92 UNION ALL "
               "SELECT id, 'cam-b', 1, 2 FROM dp_source WHERE type = 92"
            // Source i in window i + 1 of wall 100 + i % 4 (one bound screen each), and every
            // tenth also in window i + 1 of matrix 30.
            << QStringLiteral("INSERT INTO dp_wall_node (ip, wall_id, row, col) VALUES ('%1', 100, 0, 0), "
                              "('%2', 101, 0, 0), ('%3', 102, 0, 0), ('%4', 103, 0, 0)")
                   .arg(addr(10), addr(11), addr(12), addr(13))
            << "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
               "INSERT INTO dp_wall_window (id, wall_id, user_id, left, top, width, height, level, source_id, "
               "stream_type) SELECT i + 1, 100 + i % 4, 0, i, 0, 960, 540, 1, printf('pp-%03d', i), 1 FROM n"
            << QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 10 FROM n WHERE i < 290) "
                              "INSERT INTO dp_matrix_window (id, wall_id, ip, user_id, left, top, width, height, "
                              "level, source_id, stream_type) "
                              "SELECT i + 1, 30, '%1', 0, i, 0, 960, 540, 1, printf('pp-%03d', i), 0 FROM n")
                   .arg(addr(14))
            << "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
               "INSERT INTO dp_wall_node (ip, wall_id, row, col) SELECT '', 200 + i / 100, (i % 100) / 10, i % 10 FROM n"
            << "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
               "INSERT INTO dp_wall_window (id, wall_id, user_id, left, top, width, height, level, source_id, "
               "stream_type) SELECT i % 100 + 1, 200 + i / 100, 0, 0, 0, 960, 540, 1, 'enc-a', 1 FROM n";
        QCOMPARE(m_db->mainExec(sql.join(";\n")), 0);
        QCOMPARE(addMatrix(30, {addr(14).toLatin1().constData()}), 0);
        drainAll();

        // What one round of steps read from the database on the GUI thread when each
        // step read its windows and the decoders itself (taken for every tenth source):
        // the figure to compare with.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kSources; i += 10) {
            const std::string id = QStringLiteral("pp-%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
            std::vector<WindowInfo> wallRows;
            std::vector<WindowInfo> matrixRows;
            std::vector<WallNodeInfo> nodes;
            SQLiteDB::WallWindowTable().Get_Source_Windows(id, wallRows);
            SQLiteDB::MatrixWindowTable().Get_Source_Windows(id, matrixRows);
            SQLiteDB::WallNodeTable().getAllWallNodeList(nodes);
        }
        const qint64 readsPerRoundMs = clock.elapsed() * 10;

        // Two debug lines a step would pass the test log's limit and hide the figure.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        struct DebugBack
        {
            ~DebugBack() { QLoggingCategory::setFilterRules(QString()); }
        } debugBack;

        // The idle GUI thread, before the pollers start.
        GuiHoldCheck hold;
        QVERIFY(hold.takeBaseline());
        SourcePollManager *poller = SourcePollManager::instance();
        QHash<QString, QStringList> stepped; // members in the order the poller announced them
        connect(poller, &SourcePollManager::signalUpdateState, this,
                [&stepped](const QString &id, const QString &member) { stepped[id] << member; });
        const auto fewestSteps = [&stepped] {
            int fewest = stepped.size() < kSources ? 0 : INT_MAX;
            for (const QStringList &members : qAsConst(stepped))
                fewest = std::min(fewest, int(members.size()));
            return fewest;
        };
        // Measured from the end of the first round: the start-up is not a step.
        QTRY_VERIFY_WITH_TIMEOUT(fewestSteps() >= 1, 120000);
        QHash<QString, int> startUpSteps; // handled before the measuring began
        for (auto it = stepped.cbegin(); it != stepped.cend(); ++it)
            startUpSteps.insert(it.key(), it.value().size());
        // The GUI thread keeps answering, judged against its idle waits in the same run;
        // a second attempt measures the rounds after the first.
        const GuiHoldFigures figures = hold.measure([&](int) {
            const int target = fewestSteps() + kRounds;
            QTRY_VERIFY_WITH_TIMEOUT(fewestSteps() >= target, 120000);
        });
        if (QTest::currentTestFailed())
            return;
        SourcePollManager::resetForTest(); // a step still queued is dropped, not sent
        QCoreApplication::processEvents();
        poller->disconnect(this);
        int steps = 0;
        for (const QStringList &members : qAsConst(stepped))
            steps += members.size();
        qInfo("%d polling sources stepping every %d ms, %d steps: longest GUI wait %lld ms; "
              "the database reads of one round when each step read for itself: %lld ms",
              kSources, stepMs, steps, figures.longestMs, readsPerRoundMs);
        QVERIFY2(!figures.held(), qPrintable(figures.text()));

        // Each window's datagrams are its source's steps, one for one.
        QHash<QString, QStringList> sent; // "host:window id" -> members
        int datagrams = 0;
        for (int host : {10, 11, 12, 13, 14}) {
            for (const QJsonObject &obj : openWindows(host)) {
                QCOMPARE(obj.value("cmd").toString(), QString("openwindow"));
                sent[QStringLiteral("%1:%2").arg(host).arg(obj.value("id").toInt())] << obj.value("source_id").toString();
                ++datagrams;
            }
        }
        int expectedDatagrams = 0;
        for (int i = 0; i < kSources; ++i) {
            const QString id = QStringLiteral("pp-%1").arg(i, 3, 10, QLatin1Char('0'));
            const QStringList members = stepped.value(id);
            QCOMPARE(members.mid(0, 3), (QStringList{"enc-a", "cam-b", "enc-a"}));
            QStringList windows{QStringLiteral("%1:%2").arg(10 + i % 4).arg(i + 1)};
            if (i % 10 == 0)
                windows << QStringLiteral("14:%1").arg(i + 1);
            for (const QString &window : qAsConst(windows)) {
                const QStringList got = sent.value(window);
                QCOMPARE(got.size(), members.size());
                // A step sends the member on show when it is handled: steps queued while the
                // start-up read the polling sources may be handled after the next member came
                // up; once the GUI thread keeps up, each sends its own.
                QCOMPARE(got.mid(startUpSteps.value(id)), members.mid(startUpSteps.value(id)));
                expectedDatagrams += members.size();
            }
        }
        QCOMPARE(datagrams, expectedDatagrams);
    }

    // The polls stopped and started again while a batch of polling sources read for the
    // polls before the stop is on its way back from the database thread: that batch is
    // dropped, and the polls run the steps read after the start.
    void batchReadBeforeAStopIsDropped()
    {
        buildInstallation(600, 600);
        SourcePollManager *poller = SourcePollManager::instance();
        // The batch is read; its answer waits for the event loop.
        QVERIFY(DbWorker::instance()->waitForQueued(true));
        QVERIFY(poller->isLoading());
        // poll-1 now polls cam-b alone.
        QCOMPARE(m_db->mainExec("DELETE FROM dp_source_plan WHERE source_id = 'poll-1' AND sub_source_id = 'enc-a'"),
                 0);
        SourcePollManager::resetForTest();
        poller = SourcePollManager::instance();
        QSignalSpy loaded(poller, &SourcePollManager::plansLoaded);
        QTRY_VERIFY_WITH_TIMEOUT(!poller->isLoading(), kHangGuardMs);
        settleDatabaseWrites();
        QCoreApplication::processEvents();
        std::vector<SourceInfo> steps;
        QVERIFY(poller->stepsOf("poll-1", &steps));
        QStringList ids;
        for (const SourceInfo &step : steps)
            ids << text(step.id);
        QCOMPARE(ids, QStringList{"cam-b"});
        QCOMPARE(loaded.count(), 1);
        QTRY_COMPARE(pollThreads(), 1);
    }

    // No polling thread outlives the event loop.
    void quitStopsEveryWorker()
    {
        buildInstallation(600, 600);
        SourcePollManager *poller = SourcePollManager::instance();
        QTRY_COMPARE(pollThreads(), 1);
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QTRY_COMPARE(pollThreads(), 0);
        SourceInfo current;
        QCOMPARE(poller->getCurrentSource("poll-1", &current), 0);
    }

    // A close with many pollers tells each to stop before it waits for any, so their ends
    // overlap: here each poller's thread takes kEndMs to end (its last line is held), and
    // the close takes a few of those, not one per poller.
    void stopAllTellsEveryPollerBeforeWaiting()
    {
        constexpr int kPollers = 16;
        constexpr int kEndMs = 100;
        SourcePollManager *poller = SourcePollManager::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!poller->isLoading(), kHangGuardMs);
        for (int i = 0; i < kPollers; ++i)
            poller->addPlan(QStringLiteral("slow-%1").arg(i), {member("slow", 3, 0, 600)});
        QTRY_COMPARE_WITH_TIMEOUT(pollThreads(), kPollers, kHangGuardMs);
        const HeldLine lastLine(QStringLiteral("work poll task exit"), kEndMs);
        const BesideSleep close = timeBesideSleep(4 * kEndMs, [&] { poller->stopAll(); });
        QCOMPARE(lastLine.held(), kPollers);
        QVERIFY2(close.within(), close.text().constData());
        QCOMPARE(pollThreads(), 0);
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestSourcePollManager, QGuiApplication)
#include "tst_sourcepollmanager.moc"
