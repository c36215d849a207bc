// The source poller: members stepped in order at their dwell, "openwindow" to every
// decoder of every window that shows the polling source, the answers the views get
// through PollQueries once the start-up has connected them.
#include "app/startup.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixwindowtable.h"
#include "db/sourceplantable.h"
#include "db/sourcetable.h"
#include "db/sysconfigtable.h"
#include "db/usertable.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "scenes/pollmanager.h"
#include "scenes/sourcepollmanager.h"
#include "wall/pollqueries.h"

#include "commandfence.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "logcapture.h"
#include "netns.h"
#include "sourcerows.h"
#include "testenv.h"
#include "threadcount.h"
#include "wallrows.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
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
// the 1 x 2 wall 11.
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

        DataQRM_Source_DevInfo a = encoderChannelRow("enc-a", "A", "127.0.0.20");
        SET_SOURCE_TEXT(a.media_url, "rtsp://op:secret@127.0.0.20/main");
        QCOMPARE(SQLiteDB::SourceTable().add(&a, 0), 0);
        DataQRM_Source_DevInfo b = encoderChannelRow("cam-b", "B", "127.0.0.21");
        b.type = 5;
        b.b_server = 0;
        SET_SOURCE_TEXT(b.media_url, "rtsp://127.0.0.21/live");
        QCOMPARE(SQLiteDB::SourceTable().add(&b, 0), 0);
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
        for (int host = 2; host <= 7; ++host) {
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

    // The stepping on a worker whose timer exists but never runs.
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
        worker.createIdleTimer();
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
        connectPlanRunners();
        for (int host : {2, 3, 4, 5, 6, 7})
            QVERIFY(node(host).waitCommands(m_seen[host] + 3, 10000));
        // The third A is in; the next step is 500 ms away.
        SourceInfo current;
        std::memset(&current, 0, sizeof current);
        QCOMPARE(PollQueries::getCurrentSource("poll-1", &current), 1);
        QCOMPARE(text(current.id), QString("enc-a"));
        QCOMPARE(text(current.media_url), QString("rtsp://op:secret@127.0.0.20/main"));
        QCOMPARE(current.time, 5);
        QCOMPARE(int(current.b_server), 1);

        for (int host = 2; host <= 7; ++host) {
            const QList<FakeDatagram> got = node(host).commands().mid(m_seen[host], 3);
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
            QCOMPARE(ids, (QStringList{"enc-a", "cam-b", "enc-a"}));
            const qint64 first = got[1].msecs - got[0].msecs;
            const qint64 second = got[2].msecs - got[1].msecs;
            // Sent from the GUI thread: a step sent late shortens the next gap, so both
            // bounds leave room for a loaded machine; B's longer dwell still shows.
            QVERIFY2(first >= 5 * kScale - 200 && first <= 5 * kScale + 800, qPrintable(QString::number(first)));
            QVERIFY2(second >= 8 * kScale - 200 && second <= 8 * kScale + 800, qPrintable(QString::number(second)));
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
    // later.
    void realTiming()
    {
        buildInstallation(1, 1);
        drainAll();
        QElapsedTimer clock;
        clock.start();
        SourcePollManager::instance();
        QVERIFY(node(6).waitCommands(m_seen[6] + 2, 10000));
        const QList<FakeDatagram> got = node(6).commands().mid(m_seen[6], 2);
        QCOMPARE(got[0].json().value("source_id").toString(), QString("enc-a"));
        QCOMPARE(got[1].json().value("source_id").toString(), QString("cam-b"));
        const qint64 gap = got[1].msecs - got[0].msecs;
        QVERIFY2(gap >= 800 && gap < 2500, qPrintable(QString::number(gap)));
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
};

VELSTRO_ISOLATED_TEST_MAIN(TestSourcePollManager, QGuiApplication)
#include "tst_sourcepollmanager.moc"
