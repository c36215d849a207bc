// The page manager at start-up: the database fetch from the management nodes or one
// node search, and the nodes the search found written to the database. Fake nodes sit
// on 127.0.51.x (the node command port 6004, the management ports 6100 and 6102); the
// search is a FakeSearchWorker, or the real one pointed at those addresses.
#include "core/uidata.h"
#include "net/devsmantain.h"
#include "net/searchworker.h"
#include "net/synctcpjsondataproc.h"
#include "net/synctcpjsondataprocmanager.h"
#include "db/sourcetable.h"
#include "pages/controltype.h"
#include "pages/pageenv.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"
#include "sources/previewframe.h"
#include "sources/srcgrouplistwidget.h"
#include "widgets/myqlabel.h"
#include "widgets/loading.h"

#include "dbtestutil.h"
#include "fakemanagementnode.h"
#include "fakenode.h"
#include "fakesearchworker.h"
#include "freeport.h"
#include "guiprobe.h"
#include "hangguard.h"
#include "lockholder.h"
#include "logcapture.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "sourcerows.h"
#include "syncpeers.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTreeWidgetItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

QString at(int host)
{
    return FakeNode::address(FakeNodeBlock::StartupDiscovery, host);
}

const QString kMacD = QStringLiteral("02:00:00:00:00:0D");
const QString kMacE = QStringLiteral("02:00:00:00:00:0E");
constexpr int kEncoderModel = 48;
constexpr int kDecoderModel = 49;

// A page that records the refreshes it is asked for.
class RecordingPage : public PageWidget
{
public:
    RecordingPage(const QString &file, QStringList *log) : PageWidget(1, 0, file), m_log(log) {}
    void refresh(int what) override
    {
        *m_log << QStringLiteral("%1:%2").arg(QFileInfo(pageFile()).fileName()).arg(what);
        PageWidget::refresh(what);
    }

private:
    QStringList *m_log;
};

// Pages "a.json" and "b.json" registered with a manager, the first one shown.
struct TwoPages
{
    RecordingPage first;
    RecordingPage second;
    TwoPages(PageManager &manager, QStringList *log) : first("a.json", log), second("b.json", log)
    {
        manager.addPage(&first);
        manager.addPage(&second);
        manager.openPage(0);
    }
};

// The poller's operations when the polling restarts.
const QStringList kPollRestart = {"stopStatePoll", "stopEncoderPoll", "clearNodeList", "clearEncoderList",
                                  "loadEncoderList(-1)", "loadNodeList(-1)", "startStatePoll", "startEncoderPoll"};

} // namespace

class TestStartupDiscovery : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    QPointer<FakeSearchWorker> m_worker;
    QStringList m_pollCalls;
    QMetaObject::Connection m_pollWatch;
    QStringList m_refreshes;

    QStringList rows(const QString &sql) const { return m_db->mainRows(sql); }

    // The GUI probe's longest wait while the GUI thread idles a moment and then does what
    // the writer does for `count` new nodes, in one transaction in a scratch file beside
    // the database: per node a look-up, two bound inserts and one datagram to a loopback
    // port (the name sent to an unnamed node). What one store pass costs on this machine,
    // loaded as it is in this run. Never less than 1 ms.
    qint64 storePassBaselineMs(int count)
    {
        const QString path = QFileInfo(m_db->mainPath()).absolutePath() + "/baseline.db";
        QFile::remove(path);
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            return 1;
        }
        sqlite3_exec(db,
                     "CREATE TABLE node (id INTEGER PRIMARY KEY, ip TEXT, name TEXT, mac TEXT, version TEXT);"
                     "CREATE TABLE place (id INTEGER, ip TEXT, width INTEGER, height INTEGER)",
                     nullptr, nullptr, nullptr);
        const char *sql[3] = {"SELECT id FROM node WHERE id = ?", "INSERT INTO node (id, ip, name, mac, version) "
                                                                  "VALUES (?, ?, 'N/A', '02:00:00:00:00:0D', '1.0')",
                              "INSERT INTO place (id, ip, width, height) VALUES (?, ?, 1920, 1080)"};
        sqlite3_stmt *stmt[3] = {};
        for (int k = 0; k < 3; ++k)
            sqlite3_prepare_v2(db, sql[k], -1, &stmt[k], nullptr);
        GuiProbe probe;
        probe.start();
        QTest::qWait(200); // the idle part: the machine's own delays
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            const QByteArray ip = QStringLiteral("127.0.%1.%2").arg(203 + i / 250).arg(1 + i % 250).toLatin1();
            for (sqlite3_stmt *one : stmt) {
                if (!one)
                    continue;
                sqlite3_bind_int(one, 1, i + 1);
                if (sqlite3_bind_parameter_count(one) > 1)
                    sqlite3_bind_text(one, 2, ip.constData(), ip.size(), SQLITE_TRANSIENT);
                sqlite3_step(one);
                sqlite3_reset(one);
            }
            QUdpSocket socket;
            socket.writeDatagram(QByteArray(R"({"cmd":"setuserboardinfo","name":"RX"})"), QHostAddress(at(4)), 9);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        QTest::qWait(50);
        probe.stop();
        for (sqlite3_stmt *one : stmt)
            sqlite3_finalize(one);
        sqlite3_close(db);
        QFile::remove(path);
        return qMax<qint64>(1, probe.maxLatencyMs());
    }

    // Settles the writes of the last test before the next starts, and takes the
    // translations away so the texts under test are the source texts.
    void untranslated()
    {
        if (QTranslator *t = UIData::instance()->getTranslator())
            QCoreApplication::removeTranslator(t);
    }

    // Runs the manager's start-up shot and waits until it has fired: a shot of the
    // same length armed just after it fires after it.
    void fireStartupShot(PageManager &manager)
    {
        manager.startGetDataLater();
        bool after = false;
        QObject context;
        QTimer::singleShot(300, &context, [&after] { after = true; });
        QVERIFY(m_worker->calls.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(after, 5000);
    }

    // The names a node was sent on 6004 ("setuserboardinfo"; the restarted polling sends
    // commands of its own), up to a marker sent after the code under test: what came
    // before the marker is all the code sent.
    static QList<QJsonObject> commandsBeforeMarker(PageManager &manager, FakeNode &node)
    {
        manager.sendUserBoardInfo(node.ip(), QStringLiteral("marker"));
        const auto names = [&node] {
            QList<QJsonObject> out;
            for (const FakeDatagram &d : node.commands())
                if (d.json().value("cmd").toString() == "setuserboardinfo")
                    out << d.json();
            return out;
        };
        const bool seen = QTest::qWaitFor([&] {
            const QList<QJsonObject> got = names();
            return !got.isEmpty() && got.last().value("name").toString() == "marker";
        }, 5000);
        if (!seen)
            return {QJsonObject{{"marker", "missing"}}};
        QList<QJsonObject> out = names();
        out.removeLast();
        return out;
    }

    // What a node was sent of the names it is given and of the matrix set-up, as compact
    // JSON in arrival order, up to a marker sent after the code under test.
    static QStringList setupBeforeMarker(PageManager &manager, FakeNode &node)
    {
        static const QStringList kNames{"setuserboardinfo", "newmatrix", "setprotocol", "setvoattr", "setkeylock"};
        manager.sendUserBoardInfo(node.ip(), QStringLiteral("setup marker"));
        const auto isMarker = [](const QJsonObject &c) {
            return c.value("cmd").toString() == "setuserboardinfo" && c.value("name").toString().endsWith("marker");
        };
        const auto isSetupMarker = [](const FakeDatagram &d) {
            return d.json().value("name").toString() == "setup marker";
        };
        // The restarted polling may send commands of its own after the marker.
        const bool seen = QTest::qWaitFor([&] {
            const QList<FakeDatagram> got = node.commands();
            return std::any_of(got.begin(), got.end(), isSetupMarker);
        }, 5000);
        if (!seen)
            return {"marker missing"};
        QStringList out;
        for (const FakeDatagram &d : node.commands()) {
            if (isSetupMarker(d))
                break;
            if (kNames.contains(d.json().value("cmd").toString()) && !isMarker(d.json()))
                out << QString::fromUtf8(d.bytes);
        }
        return out;
    }

    // The set-up a new decoder gets as an output of matrix 0.
    static QStringList matrixSetup(int width, int height, int hz)
    {
        return {R"({"cmd":"newmatrix"})", R"({"cmd":"setprotocol","protocol":0})",
                QStringLiteral(R"({"chn":0,"cmd":"setvoattr","height":%2,"hz":%3,"width":%1})")
                    .arg(width)
                    .arg(height)
                    .arg(hz),
                R"({"cmd":"setkeylock","lock":1})"};
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<SearchNode>();
        qRegisterMetaType<UserDefInfo>();
        qRegisterMetaType<ViAttrNode>();
        SyncLinkTiming timing;
        timing.keepAliveMs = 600000;
        timing.reconnectPauseMs = 200;
        timing.fileWaitMs = 3000; // a silent node keeps a fetch open while the tests look
        SyncTcpJsonDataProcManager::instance()->setTiming(timing);
    }

    void init()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        QCOMPARE(m_db->mainExec("INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', '')"), 0);
        UIData::instance()->setManagerIp(QString());
        UIData::instance()->setVlanMode(0);
        untranslated();
        PageManager::setSearchWorkerFactory([this] {
            auto *worker = new FakeSearchWorker;
            m_worker = worker;
            return worker;
        });
        m_pollCalls.clear();
        m_refreshes.clear();
        m_pollWatch = connect(DevsMantain::instance(), &DevsMantain::pollOperation, this,
                              [this](const QString &name) { m_pollCalls << name; });
    }

    // Runs after a failed check too.
    void cleanup()
    {
        PageManager::setSearchWorkerFactory({});
        disconnect(m_pollWatch);
        DevsMantain::instance()->stopStatePoll();
        DevsMantain::instance()->stopEncoderPoll();
        QVERIFY(endAllSyncPeers());
        UIData::instance()->setManagerIp(QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dbMutexFree());
        m_db.reset();
        m_env.reset();
    }

    // --- the start-up shot ---

    void startupShot_data()
    {
        QTest::addColumn<QString>("managerIp");
        QTest::addColumn<bool>("searchStarts");
        QTest::addColumn<QStringList>("workerCalls");
        QTest::addColumn<QString>("overlayTip"); // "-": no overlay
        QTest::addColumn<QStringList>("registered");
        QTest::newRow("no management node") << "" << true << QStringList{"startSearch(3)"} << "正在检索节点"
                                            << QStringList();
        QTest::newRow("a search already runs") << "" << false << QStringList{"startSearch(3)"} << "-"
                                               << QStringList();
        QTest::newRow("address out of range") << "127.0.0.300" << true << QStringList{"startSearch(3)"}
                                              << "正在检索节点" << QStringList();
        QTest::newRow("one management node") << at(5) << true << QStringList() << "" << QStringList{at(5)};
        QTest::newRow("two management nodes and a word")
            << at(5) + "," + at(6) + ",x" << true << QStringList() << "" << QStringList{at(5), at(6)};
    }
    void startupShot()
    {
        QFETCH(QString, managerIp);
        QFETCH(bool, searchStarts);
        QFETCH(QStringList, workerCalls);
        QFETCH(QString, overlayTip);
        QFETCH(QStringList, registered);
        // A node registered before that the setting no longer names is dropped.
        SyncTcpJsonDataProcManager::instance()->addManagerIp(at(9));
        UIData::instance()->setManagerIp(managerIp);
        FakeManagementNode fileNode5(at(5), 6100), fileNode6(at(6), 6100);

        PageManager manager;
        QVERIFY(m_worker);
        m_worker->startResult = searchStarts;
        TwoPages pages(manager, &m_refreshes);
        RecordingPage &first = pages.first;
        fireStartupShot(manager);

        QCOMPARE(m_worker->calls, workerCalls);
        QCOMPARE(SyncTcpJsonDataProcManager::instance()->managerIps(), registered);
        Loading *overlay = first.loadingOverlay();
        QCOMPARE(overlay->isVisible(), overlayTip != "-");
        if (overlayTip != "-") {
            QCOMPARE(overlay->panel()->tipText(), overlayTip);
            QVERIFY(overlay->panel()->isAnimating());
        }
        QVERIFY(pages.second.loadingOverlay()->isHidden());
        // A fetch asks each management node for its database file on 6100.
        if (!registered.isEmpty()) {
            QVERIFY(fileNode5.waitForFrames(1));
            QCOMPARE(fileNode5.frames().at(0).command(), 0x68A4u);
        }
        if (registered.size() == 2)
            QVERIFY(fileNode6.waitForFrames(1));
        QVERIFY(m_refreshes.isEmpty());
    }

    // The whole fetch: the management node sends its database, the pages reload from it
    // and the link to the node starts.
    void fetchReloadsThePagesAndStartsTheLink()
    {
        const QString node = at(5);
        // The node's file names the node too, or the link would end with the fetch.
        UIData::instance()->setManagerIp(node);
        UIData::instance()->setWebUrl("http://local/");
        const QString nodeFile = m_env->workDir() + "/node.db";
        QVERIFY(QFile::copy(m_db->mainPath(), nodeFile));
        QCOMPARE(TempDb::exec(nodeFile, "UPDATE dp_sys_config SET value = 'http://fetched/' WHERE \"key\" = 'web_url'"),
                 0);
        QFile f(nodeFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray file = f.readAll();
        FakeManagementNode fileNode(node, 6100);
        FakeManagementNode::Reply reply;
        reply.writes = {FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(file.size())) + file};
        fileNode.setScript({reply});
        FakeManagementNode link(node, 6102);

        // Whether the overlay showed when the fetch ended, seen before the manager's own
        // slot (connected when it is built) hides it.
        QObject context;
        Loading *overlay = nullptr;
        QList<int> results;
        bool overlayAtEnd = false;
        connect(SyncTcpJsonDataProcManager::instance(), &SyncTcpJsonDataProcManager::recvDBFileFinish, &context,
                [&](int result) {
                    results << result;
                    overlayAtEnd = overlay && overlay->isVisible();
                });
        PageManager manager;
        TwoPages pages(manager, &m_refreshes);
        RecordingPage &first = pages.first;
        overlay = first.loadingOverlay();
        manager.startDevsMantain();
        m_pollCalls.clear();
        fireStartupShot(manager);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 15000);
        QCOMPARE(results.at(0), 0);
        QVERIFY(overlayAtEnd);
        QCOMPARE(overlay->panel()->tipText(), QString());

        QVERIFY(first.loadingOverlay()->isHidden());
        QCOMPARE(UIData::instance()->getWebUrl(), QString("http://fetched/"));
        QCOMPARE(m_refreshes, (QStringList{"a.json:1", "b.json:1", "a.json:0", "b.json:0"}));
        QCOMPARE(m_pollCalls, kPollRestart);
        QVERIFY(link.waitForConnections(1, 10000));
        QCOMPARE(SyncTcpJsonDataProcManager::instance()->peer(node)->startedFlag(), 1);
        QVERIFY(m_worker->calls.isEmpty());
    }

    void recvFileFinish_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("refreshes");
        QTest::addColumn<bool>("pollingRestarted");
        QTest::newRow("new database") << 0 << QStringList{"a.json:1", "b.json:1", "a.json:0", "b.json:0"} << true;
        QTest::newRow("fetch failed") << 3 << QStringList() << false;
    }
    void recvFileFinish()
    {
        QFETCH(int, result);
        QFETCH(QStringList, refreshes);
        QFETCH(bool, pollingRestarted);
        const QString node = at(5);
        UIData::instance()->setManagerIp(node);
        UIData::instance()->setWebUrl("http://local/");
        QCOMPARE(m_db->mainExec("UPDATE dp_sys_config SET value = 'http://reloaded/' WHERE \"key\" = 'web_url'"), 0);
        FakeManagementNode link(node, 6102);
        PageManager manager;
        TwoPages pages(manager, &m_refreshes);
        RecordingPage &first = pages.first;
        first.showLoading(true, QString());
        QVERIFY(first.loadingOverlay()->isVisible());
        manager.startDevsMantain();
        m_pollCalls.clear();

        emit SyncTcpJsonDataProcManager::instance()->recvDBFileFinish(result);
        QVERIFY(first.loadingOverlay()->isHidden());
        QCOMPARE(m_refreshes, refreshes);
        QCOMPARE(m_pollCalls, pollingRestarted ? kPollRestart : QStringList());
        QCOMPARE(UIData::instance()->getWebUrl() == "http://reloaded/", pollingRestarted);
        // In every case the link to the management node starts.
        QCOMPARE(SyncTcpJsonDataProcManager::instance()->managerIps(), QStringList{node});
        QCOMPARE(SyncTcpJsonDataProcManager::instance()->peer(node)->startedFlag(), 1);
        QVERIFY(link.waitForConnections(1, 10000));
    }

    void connectSyncServersWithoutNodeDoesNothing()
    {
        SyncTcpJsonDataProcManager::instance()->addManagerIp(at(9));
        UIData::instance()->setManagerIp("not an address");
        PageManager manager;
        manager.connectSyncServers();
        QVERIFY(SyncTcpJsonDataProcManager::instance()->managerIps().isEmpty());
        QVERIFY(!manager.startGetFileData());
    }

    // --- replies during the search ---

    void replies_data()
    {
        QTest::addColumn<QList<SearchNode>>("replies");
        QTest::addColumn<QStringList>("workerCalls");
        QTest::addColumn<int>("decoders");
        QTest::addColumn<int>("encoders");
        QTest::addColumn<int>("replyLines");
        const QString e = at(3);
        QTest::newRow("encoder, then a decoder reply from the same address")
            << QList<SearchNode>{FakeSearchWorker::node(e, kMacE, 1, kEncoderModel, 3, 1),
                                 FakeSearchWorker::node(e, kMacD, 2, kDecoderModel, 7, 0)}
            << QStringList{"getViAttr(" + kMacE + "," + e + ",1)", "getUserDefInfo(" + kMacE + "," + e + ",1)"}
            << 0 << 1 << 2;
        QTest::newRow("both capability bits")
            << QList<SearchNode>{FakeSearchWorker::node(e, kMacE, 3, kEncoderModel, 3, 0)}
            << QStringList{"getVoAttr(" + kMacE + "," + e + ",0)", "getViAttr(" + kMacE + "," + e + ",0)",
                           "getUserDefInfo(" + kMacE + "," + e + ",0)"}
            << 1 << 1 << 1;
        QTest::newRow("unmanaged model") << QList<SearchNode>{FakeSearchWorker::node(e, kMacE, 2, 52, 3)}
                                         << QStringList() << 0 << 0 << 1;
        QTest::newRow("invalid address") << QList<SearchNode>{FakeSearchWorker::node("1.2.3", kMacE, 2, 49, 3)}
                                         << QStringList() << 0 << 0 << 1;
        QTest::newRow("address too long for the field")
            << QList<SearchNode>{FakeSearchWorker::node("127.0.51.3.127.0.51.3", kMacE, 2, 49, 3)} << QStringList()
            << 0 << 0 << 1;
        // A rejected reply does not take the address: a later good one is accepted.
        QTest::newRow("unmanaged model, then a managed one")
            << QList<SearchNode>{FakeSearchWorker::node(e, kMacE, 2, 52, 3),
                                 FakeSearchWorker::node(e, kMacD, 2, kDecoderModel, 7)}
            << QStringList{"getVoAttr(" + kMacD + "," + e + ",0)", "getUserDefInfo(" + kMacD + "," + e + ",0)"}
            << 1 << 0 << 2;
    }
    void replies()
    {
        QFETCH(QList<SearchNode>, replies);
        QFETCH(QStringList, workerCalls);
        QFETCH(int, decoders);
        QFETCH(int, encoders);
        QFETCH(int, replyLines);
        PageManager manager;
        LogCapture log;
        for (const SearchNode &n : replies)
            m_worker->reply(n);
        QCOMPARE(m_worker->calls, workerCalls);
        QCOMPARE(manager.decoderRows().size(), decoders);
        QCOMPARE(manager.encoderRows().size(), encoders);
        QCOMPARE(log.count("PageManager::onSearchReturn mac: "), replyLines);
        const QString first = QStringLiteral("PageManager::onSearchReturn mac: %1 ip: %2 broadcast: %3")
                                  .arg(QString(replies.at(0).mac), QString(replies.at(0).ip))
                                  .arg(replies.at(0).from_broadcast);
        QVERIFY2(log.contains(first), qPrintable(log.lines().join('\n')));
        // Ordinary events: at debug level, never warnings.
        for (int i = 0; i < log.lines().size(); ++i) {
            if (log.lines().at(i).contains("PageManager::onSearchReturn"))
                QCOMPARE(log.types().at(i), QtDebugMsg);
        }
    }

    // The rows built from a reply, before anything is stored.
    void rowsBuiltFromReplies()
    {
        PageManager manager;
        m_worker->reply(FakeSearchWorker::node(at(3), kMacE, 3, kEncoderModel, 4, 1, "V2.3.4"));
        QCOMPARE(manager.decoderRows().size(), 1);
        const OutputNode &d = manager.decoderRows().at(0);
        QCOMPARE(QString(d.ip), at(3));
        QCOMPARE(QString(d.name), QString("N/A"));
        QCOMPARE(d.id, 4);
        QCOMPARE(d.dev_type, 3);
        QCOMPARE(d.dev_model, kEncoderModel);
        QCOMPARE(d.width, 1920);
        QCOMPARE(d.height, 1080);
        QCOMPARE(d.hz, 60);
        QCOMPARE(d.state, 0);
        QCOMPARE(QString(d.mac), kMacE);
        QCOMPARE(QString(d.version), QString("V2.3.4"));
        QCOMPARE(manager.encoderRows().size(), 1);
        const DataQRM_Source_DevInfo &e = manager.encoderRows().at(0);
        QCOMPARE(QString(e.name), QString("N/A")); // not replaced by the address
        QCOMPARE(QString(e.ip), at(3));
        QCOMPARE(e.dev_id, 4);
        QCOMPARE(e.type, quint16(1));
        QCOMPARE(QString(e.media_url), QString("127.0.51.3:9705/channel=0/stream=0"));
        QCOMPARE(QString(e.sub_media_url), QString("127.0.51.3:9705/channel=0/stream=1"));
        QCOMPARE(QString(e.id), QString("1ea1dc18be31e1e44dadc9bd08f1e2f3")); // MD5 of the main stream address

        // Names and output attributes go to the first row of their address.
        m_worker->name(at(3), kMacE, "Hall");
        m_worker->name(at(3), kMacE, "N/A");
        m_worker->name(at(3), kMacE, "");
        m_worker->outputAttr(FakeSearchWorker::voAttr(at(3), 3840, 2160, 30));
        m_worker->outputAttr(FakeSearchWorker::voAttr(at(8), 1280, 720, 50));
        QCOMPARE(QString(manager.decoderRows().at(0).name), QString("Hall"));
        QCOMPARE(QString(manager.encoderRows().at(0).name), QString("Hall"));
        QCOMPARE(manager.decoderRows().at(0).width, 3840);
        QCOMPARE(manager.decoderRows().at(0).height, 2160);
        QCOMPARE(manager.decoderRows().at(0).hz, 30);
    }

    // --- the end of the search ---

    void newNodes_data()
    {
        QTest::addColumn<QString>("decoderName"); // empty: none arrives
        QTest::addColumn<QString>("encoderName");
        QTest::addColumn<bool>("outputAttr");     // 3840 x 2160 at 30 before the end
        QTest::addColumn<QStringList>("decoderCommands");
        QTest::addColumn<QStringList>("encoderCommands");
        QTest::addColumn<QString>("decoderRow");
        QTest::addColumn<QList<int>>("output"); // width, height, hz sent as matrix output
        QTest::newRow("no names") << "" << "" << false << QStringList{"RX_7"} << QStringList{"TX_3"}
                                  << "127.0.51.2|RX_7|7|2|49|1920|1080|0|60|02:00:00:00:00:0D|6|V1.0.0"
                                  << QList<int>{1920, 1080, 60};
        QTest::newRow("output attributes") << "" << "" << true << QStringList{"RX_7"} << QStringList{"TX_3"}
                                           << "127.0.51.2|RX_7|7|2|49|3840|2160|0|30|02:00:00:00:00:0D|6|V1.0.0"
                                           << QList<int>{3840, 2160, 30};
        QTest::newRow("names during the search")
            << "Wall left" << "Lobby" << false << QStringList() << QStringList()
            << "127.0.51.2|Wall left|7|2|49|1920|1080|0|60|02:00:00:00:00:0D|6|V1.0.0"
            << QList<int>{1920, 1080, 60};
    }
    void newNodes()
    {
        QFETCH(QString, decoderName);
        QFETCH(QString, encoderName);
        QFETCH(bool, outputAttr);
        QFETCH(QStringList, decoderCommands);
        QFETCH(QStringList, encoderCommands);
        QFETCH(QString, decoderRow);
        QFETCH(QList<int>, output);
        FakeNode decoder(at(2)), encoder(at(3));
        QVERIFY(decoder.listenCommands());
        QVERIFY(encoder.listenCommands());
        // Stored sorts before: the new rows come after them.
        QCOMPARE(m_db->mainExec("INSERT INTO dp_output_id (id, ip, name, sort) VALUES (1, '127.0.51.40', 'old', 5);"
                                "INSERT INTO dp_source (id, dev_id, name, type, ip, sort) "
                                "VALUES ('s1', 1, 'old', 1, '127.0.51.41', 11)"),
                 0);

        PageManager manager;
        TwoPages pages(manager, &m_refreshes);
        RecordingPage &first = pages.first;
        first.showLoading(true, "x");
        m_worker->reply(FakeSearchWorker::node(at(2), kMacD, 2, kDecoderModel, 7));
        m_worker->reply(FakeSearchWorker::node(at(3), kMacE, 1, kEncoderModel, 3, 1, "V9"));
        if (!decoderName.isEmpty())
            m_worker->name(at(2), kMacD, decoderName);
        if (!encoderName.isEmpty())
            m_worker->name(at(3), kMacE, encoderName);
        if (outputAttr)
            m_worker->outputAttr(FakeSearchWorker::voAttr(at(2), 3840, 2160, 30));
        m_worker->finish();
        // The nodes are stored by the database thread; what follows comes once they are.
        settleDatabaseWrites();

        QVERIFY(first.loadingOverlay()->isHidden());
        QCOMPARE(rows("SELECT ip || '|' || name || '|' || id || '|' || dev_type || '|' || dev_model || '|' || "
                      "width || '|' || height || '|' || state || '|' || hz || '|' || mac || '|' || sort || '|' || "
                      "version FROM dp_output_id WHERE id = 7"),
                 QStringList{decoderRow});
        QCOMPARE(rows("SELECT wall_id || '|' || ip || '|' || channel || '|' || audio_mode FROM dp_matrix_outputs"),
                 QStringList{"0|127.0.51.2|0|0"});
        const QString txName = encoderName.isEmpty() ? QString("TX_3") : encoderName;
        QCOMPARE(rows("SELECT name || '|' || ip || '|' || dev_id || '|' || type || '|' || sort || '|' || media_url "
                      "FROM dp_source WHERE dev_id = 3"),
                 QStringList{txName + "|127.0.51.3|3|1|12|127.0.51.3:9705/channel=0/stream=0"});
        QCOMPARE(rows("SELECT us.user_id || '|' || us.trans_type FROM dp_user_source us JOIN dp_source s "
                      "ON s.id = us.source_id WHERE s.dev_id = 3"),
                 QStringList{"0|7"});
        QCOMPARE(rows("SELECT ip || '|' || name || '|' || id || '|' || dev_type || '|' || dev_model || '|' || mac "
                      "|| '|' || version FROM dp_input_id"),
                 QStringList{"127.0.51.3|" + txName + "|3|1|48|02:00:00:00:00:0E|V9"});
        // The generated names, and only they, went to the nodes.
        QStringList toDecoder, toEncoder;
        for (const QJsonObject &c : commandsBeforeMarker(manager, decoder))
            toDecoder << QJsonDocument(c).toJson(QJsonDocument::Compact);
        for (const QJsonObject &c : commandsBeforeMarker(manager, encoder))
            toEncoder << QJsonDocument(c).toJson(QJsonDocument::Compact);
        QStringList expectedD, expectedE;
        for (const QString &n : decoderCommands)
            expectedD << QString(R"({"cmd":"setuserboardinfo","name":"%1"})").arg(n);
        for (const QString &n : encoderCommands)
            expectedE << QString(R"({"cmd":"setuserboardinfo","name":"%1"})").arg(n);
        QCOMPARE(toDecoder, expectedD);
        QCOMPARE(toEncoder, expectedE);
        // The new decoder became an output of matrix 0 after it was named.
        QCOMPARE(setupBeforeMarker(manager, decoder), expectedD + matrixSetup(output[0], output[1], output[2]));
        QCOMPARE(setupBeforeMarker(manager, encoder), expectedE);
        // The datagram as it travels.
        if (!decoderCommands.isEmpty())
            QCOMPARE(decoder.commands().at(0).bytes, QByteArray(R"({"cmd":"setuserboardinfo","name":"RX_7"})"));

        QCOMPARE(m_pollCalls, kPollRestart);
        QCOMPARE(m_refreshes, (QStringList{"a.json:1", "b.json:1", "a.json:0", "b.json:0"}));
    }

    // The search ends while another program holds the database file: the GUI goes on
    // answering, nothing is sent or read anew before the nodes are stored, and once the
    // file is free they are, and their names and set-up go out.
    void searchEndWhileTheFileIsHeld()
    {
        FakeNode decoder(at(2));
        QVERIFY(decoder.listenCommands());
        PageManager manager;
        TwoPages pages(manager, &m_refreshes);
        m_worker->reply(FakeSearchWorker::node(at(2), kMacD, 2, kDecoderModel, 7));
        auto holder = std::make_unique<LockHolder>(m_db->mainPath());
        QVERIFY(holder->waitLocked());
        const qint64 baselineMs = GuiProbe::idleBaselineMs(&manager);
        GuiProbe probe(&manager);
        probe.start();
        m_worker->finish();
        QTest::qWait(1500);
        QVERIFY(pages.first.loadingOverlay()->isHidden());
        QVERIFY(m_refreshes.isEmpty());
        QVERIFY(m_pollCalls.isEmpty());
        QCOMPARE(decoder.commands().size(), 0);
        holder->release();
        holder.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!m_refreshes.isEmpty(), 20000);
        probe.stop();
        QCOMPARE(m_db->mainRows("SELECT ip || '|' || name FROM dp_output_id"), QStringList{at(2) + "|RX_7"});
        QCOMPARE(m_db->mainRows("SELECT wall_id || '|' || ip FROM dp_matrix_outputs"), QStringList{"0|" + at(2)});
        QVERIFY(decoder.waitCommands(1));
        QCOMPARE(decoder.commands().at(0).bytes, QByteArray(R"({"cmd":"setuserboardinfo","name":"RX_7"})"));
        QCOMPARE(m_pollCalls, kPollRestart);
        // Held for 1.5 s: a store on the GUI thread would have held it as long. Load alone
        // costs a free thread the baseline the same probe saw idle in this run.
        QVERIFY2(probe.longestBeyondStallsMs() < 1000 + baselineMs,
                 qPrintable(QString("longest wait %1 ms, idle %2 ms, the process stalled %3 ms")
                                .arg(probe.maxLatencyMs())
                                .arg(baselineMs)
                                .arg(probe.stalledMs())));
    }

    // The walls and matrices are reloaded when a decoder was stored or the default
    // matrix was made (its page then comes at once, not at the next start).
    void refreshesFollowTheRowsFound_data()
    {
        QTest::addColumn<int>("devType"); // 0: no reply
        QTest::addColumn<bool>("matrixStored");
        QTest::addColumn<QStringList>("refreshes");
        const QStringList walls{"a.json:0", "b.json:0"};
        const QStringList sources{"a.json:1", "b.json:1"};
        QTest::newRow("nothing found, first start") << 0 << false << walls;
        QTest::newRow("nothing found, matrix stored") << 0 << true << QStringList();
        QTest::newRow("an encoder, first start") << 1 << false << sources + walls;
        QTest::newRow("an encoder, matrix stored") << 1 << true << sources;
        QTest::newRow("a decoder") << 2 << false << walls;
        QTest::newRow("a decoder, matrix stored") << 2 << true << walls;
    }
    void refreshesFollowTheRowsFound()
    {
        QFETCH(int, devType);
        QFETCH(bool, matrixStored);
        QFETCH(QStringList, refreshes);
        if (matrixStored)
            QCOMPARE(m_db->mainExec("INSERT INTO dp_matrix (id, name, sort, row, col, place_id, audio_mode, protocol) "
                                    "VALUES (0, 'Matrix', 0, 3, 3, 1, 0, 0)"),
                     0);
        PageManager manager;
        TwoPages pages(manager, &m_refreshes);
        if (devType)
            m_worker->reply(FakeSearchWorker::node(at(30), kMacD, devType, kDecoderModel, 30));
        m_worker->finish();
        settleDatabaseWrites();
        QCOMPARE(m_refreshes, refreshes);
        QCOMPARE(m_pollCalls, kPollRestart); // in every case
        // Matrix 0 is there even when nothing was found.
        QCOMPARE(rows("SELECT name || '|' || sort || '|' || row || '|' || col || '|' || place_id || '|' || "
                      "audio_mode || '|' || protocol FROM dp_matrix WHERE id = 0"),
                 QStringList{"Matrix|0|3|3|1|0|0"});
        if (!matrixStored)
            QCOMPARE(rows("SELECT u.name FROM dp_user_matrix um JOIN dp_user u ON u.id = um.user_id "
                          "WHERE um.wall_id = 0"),
                     QStringList{"admin"});
    }

    void sourcesReachTheTreeAndTheStrip_data()
    {
        QTest::addColumn<bool>("bySearch"); // false: the settings window closed after the change
        QTest::newRow("start-up search") << true;
        QTest::newRow("settings closed") << false;
    }
    // A source found and a source renamed reach the page's source tree and the names
    // under the preview strip's tiles without a restart.
    void sourcesReachTheTreeAndTheStrip()
    {
        QFETCH(bool, bySearch);
        DataQRM_Source_DevInfo stored = encoderChannelRow("s1", "Old name", at(3).toLatin1());
        stored.dev_id = 3;
        stored.group_id = 0; // directly under the tree's top, as a search stores it
        QCOMPARE(SQLiteDB::SourceTable().add(&stored, 0), 0);
        PlainVideoViews plainViews;
        PageManager manager;
        PageWidget page(1, 1, TestEnv::runDir() + "/Resources/data/Project/config/en/main.json");
        manager.addPage(&page);
        manager.openPage(0);
        auto *tree = qobject_cast<SrcGroupListWidget *>(page.findControl(CtSourceGroup));
        auto *strip = qobject_cast<PreviewFrame *>(page.findControl(CtPreviewFrame));
        QVERIFY(tree && strip);
        const auto treeNames = [tree] {
            QStringList names;
            for (const QTreeWidgetItem *item : tree->sourceItems())
                names << item->text(0);
            return names;
        };
        const auto stripNames = [strip] {
            QStringList names;
            for (int row = 0; row < strip->tileCount(); ++row)
                names << strip->labelAt(row)->text();
            return names;
        };
        QCOMPARE(treeNames(), QStringList{"Old name"});
        QCOMPARE(stripNames(), QStringList{"Old name"});

        if (bySearch) {
            m_worker->reply(FakeSearchWorker::node(at(3), kMacE, 1, kEncoderModel, 3));
            m_worker->reply(FakeSearchWorker::node(at(4), kMacD, 1, kEncoderModel, 4));
            m_worker->name(at(3), kMacE, "Lobby");
            m_worker->name(at(4), kMacD, "Fresh");
            m_worker->finish();
            settleDatabaseWrites();
        } else {
            // What the encoder list of the settings window stores, then its closing.
            QCOMPARE(SQLiteDB::SourceTable().updateSourceNameByIP(at(3).toLatin1().constData(), "Lobby"), 0);
            DataQRM_Source_DevInfo found = encoderChannelRow("s2", "Fresh", at(4).toLatin1(), 2);
            found.dev_id = 4;
            found.group_id = 0;
            QCOMPARE(SQLiteDB::SourceTable().add(&found, 0), 0);
            PageEnv::setSourcesChanged(true);
            manager.slotFuncSetting(0, 1);
        }
        QCOMPARE(treeNames(), (QStringList{"Lobby", "Fresh"}));
        QCOMPARE(stripNames(), (QStringList{"Lobby", "Fresh"}));
        // A record taken from the tree is the stored one.
        QCOMPARE(tree->sourceItems().last()->data(0, SrcGroupListWidget::RoleIp).toString(), at(4));
    }

    // A stored matrix 0 stays as it is, and its audio mode goes with each new decoder.
    void existingMatrixKeepsItsAudioMode()
    {
        QCOMPARE(m_db->mainExec("INSERT INTO dp_matrix (id, name, sort, row, col, place_id, audio_mode) "
                                "VALUES (0, 'Mine', 4, 2, 2, 3, 2)"),
                 0);
        FakeNode decoder(at(2));
        QVERIFY(decoder.listenCommands());
        PageManager manager;
        m_worker->reply(FakeSearchWorker::node(at(2), kMacD, 2, kDecoderModel, 7));
        m_worker->finish();
        settleDatabaseWrites();
        QCOMPARE(rows("SELECT name || '|' || row || '|' || col || '|' || place_id FROM dp_matrix"),
                 QStringList{"Mine|2|2|3"});
        QCOMPARE(rows("SELECT wall_id || '|' || ip || '|' || audio_mode || '|' || protocol FROM dp_matrix_outputs"),
                 QStringList{"0|127.0.51.2|2|0"});
        QCOMPARE(setupBeforeMarker(manager, decoder),
                 QStringList{R"({"cmd":"setuserboardinfo","name":"RX_7"})"} + matrixSetup(1920, 1080, 60));
    }

    // Nodes already stored under their id: moved ones follow their new address, the
    // others are left alone; none is added again or renamed on the node.
    void storedNodes()
    {
        FakeNode decoder(at(2)), encoder(at(3)), stay(at(4));
        QVERIFY(decoder.listenCommands());
        QVERIFY(encoder.listenCommands());
        QVERIFY(stay.listenCommands());
        QCOMPARE(m_db->mainExec(
                     "INSERT INTO dp_output_id (id, ip, name, mac, sort) VALUES (9, '127.0.51.20', 'D9', 'old', 1);"
                     "INSERT INTO dp_output_id (id, ip, name, mac, sort) VALUES (8, '127.0.51.4', 'D8', 'm8', 2);"
                     "INSERT INTO dp_matrix_outputs (wall_id, ip) VALUES (0, '127.0.51.20');"
                     "INSERT INTO dp_source (id, dev_id, name, type, ip, media_url) VALUES "
                     "('oldid', 3, 'Lobby', 1, '127.0.51.21', '127.0.51.21:9705/channel=0/stream=0');"
                     "INSERT INTO dp_user_source (user_id, source_id) VALUES (0, 'oldid');"),
                 0);
        PageManager manager;
        m_worker->reply(FakeSearchWorker::node(at(2), kMacD, 2, kDecoderModel, 9));
        m_worker->reply(FakeSearchWorker::node(at(3), kMacE, 1, kEncoderModel, 3));
        m_worker->reply(FakeSearchWorker::node(at(4), "02:00:00:00:00:04", 2, kDecoderModel, 8));
        // A name for a node already stored is stored at once.
        m_worker->name(at(4), "02:00:00:00:00:04", "Renamed");
        QCOMPARE(rows("SELECT name FROM dp_output_id WHERE id = 8"), QStringList{"Renamed"});
        m_worker->finish();
        settleDatabaseWrites();

        QCOMPARE(rows("SELECT id || '|' || ip || '|' || name || '|' || mac FROM dp_output_id ORDER BY id"),
                 (QStringList{"8|127.0.51.4|Renamed|m8", "9|127.0.51.2|D9|02:00:00:00:00:0D"}));
        QCOMPARE(rows("SELECT ip FROM dp_matrix_outputs"), QStringList{"127.0.51.2"});
        QCOMPARE(rows("SELECT dev_id || '|' || name || '|' || ip || '|' || media_url FROM dp_source"),
                 QStringList{"3|Lobby|127.0.51.3|127.0.51.3:9705/channel=0/stream=0"});
        QCOMPARE(rows("SELECT count(*) FROM dp_user_source"), QStringList{"1"});
        QCOMPARE(rows("SELECT count(*) FROM dp_input_id"), QStringList{"0"});
        QVERIFY(setupBeforeMarker(manager, decoder).isEmpty());
        QVERIFY(setupBeforeMarker(manager, encoder).isEmpty());
        QVERIFY(setupBeforeMarker(manager, stay).isEmpty());
    }

    // The polling restart after the search reads the decoders and the encoders again only
    // when the search wrote their table: rows slipped in by another connection (which the
    // program's write serials do not see) come with the next read, so they show in the
    // polled lists exactly when their table was read again. A search that stored nothing
    // reads nothing.
    void restartReadsWhatTheSearchWrote_data()
    {
        QTest::addColumn<QList<SearchNode>>("answered");
        QTest::addColumn<bool>("decodersRead");
        QTest::addColumn<bool>("encodersRead");
        const SearchNode storedDecoder = FakeSearchWorker::node(at(20), kMacD, 2, kDecoderModel, 20);
        const SearchNode storedEncoder = FakeSearchWorker::node(at(21), kMacE, 1, kEncoderModel, 21);
        QTest::newRow("nothing answered") << QList<SearchNode>() << false << false;
        QTest::newRow("stored nodes at their addresses") << QList<SearchNode>{storedDecoder, storedEncoder} << false
                                                         << false;
        QTest::newRow("a new decoder")
            << QList<SearchNode>{storedEncoder, FakeSearchWorker::node(at(30), kMacD, 2, kDecoderModel, 30)} << true
            << false;
        QTest::newRow("a new encoder")
            << QList<SearchNode>{storedDecoder, FakeSearchWorker::node(at(31), kMacE, 1, kEncoderModel, 31)} << false
            << true;
    }
    void restartReadsWhatTheSearchWrote()
    {
        QFETCH(QList<SearchNode>, answered);
        QFETCH(bool, decodersRead);
        QFETCH(bool, encodersRead);
        QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_output_id (id, ip, name, sort) VALUES (20, '%1', 'D', 1);"
                                               "INSERT INTO dp_source (id, dev_id, name, type, ip, media_url, sort) VALUES "
                                               "('e21', 21, 'E', 1, '%2', '%2:9705/channel=0/stream=0', 1);"
                                               "INSERT INTO dp_user_source (user_id, source_id) VALUES (0, 'e21')")
                                    .arg(at(20), at(21))),
                 0);
        PageManager manager;
        manager.startDevsMantain();
        QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_output_id (id, ip, name, sort) VALUES (22, '%1', 'S', 2);"
                                               "INSERT INTO dp_source (id, dev_id, name, type, ip, media_url, sort) VALUES "
                                               "('e23', 23, 'S', 1, '%2', '%2:9705/channel=0/stream=0', 2)")
                                    .arg(at(22), at(23))),
                 0);
        for (const SearchNode &node : answered)
            m_worker->reply(node);
        m_pollCalls.clear();
        m_worker->finish();
        settleDatabaseWrites();
        QCOMPARE(m_pollCalls, kPollRestart);

        QStringList decoders{at(20)};
        if (decodersRead)
            decoders << at(22) << at(30);
        QStringList encoders{at(21)};
        if (encodersRead)
            encoders << at(23) << at(31);
        DevsMantain *poller = DevsMantain::instance();
        QStringList polled;
        for (const DevNetState &state : poller->nodeStates())
            polled << QString::fromLatin1(state.ip);
        QCOMPARE(polled, decoders);
        polled.clear();
        for (const SourceInfo &source : poller->encoders())
            polled << QString::fromLatin1(source.ip);
        QCOMPARE(polled, encoders);
        QCOMPARE(int(poller->sources()->size()), encoders.size());
    }

    // A failed write is not reported and the other rows are still stored.
    void failedWriteLeavesTheRest()
    {
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_source"));
        FakeNode decoder(at(2)), encoder(at(3));
        QVERIFY(decoder.listenCommands());
        QVERIFY(encoder.listenCommands());
        PageManager manager;
        m_worker->reply(FakeSearchWorker::node(at(3), kMacE, 1, kEncoderModel, 3));
        m_worker->reply(FakeSearchWorker::node(at(2), kMacD, 2, kDecoderModel, 7));
        m_worker->finish();
        settleDatabaseWrites();
        QCOMPARE(rows("SELECT count(*) FROM dp_source"), QStringList{"0"});
        QCOMPARE(rows("SELECT name FROM dp_output_id"), QStringList{"RX_7"});
        QCOMPARE(rows("SELECT wall_id || '|' || ip FROM dp_matrix_outputs"), QStringList{"0|127.0.51.2"});
    }

    // --- the worker's life ---

    void destructorStopsTheSearchAndLetsTheWorkerGo()
    {
        QPointer<FakeSearchWorker> worker;
        {
            PageManager manager;
            worker = m_worker;
            QVERIFY(worker);
            QCOMPARE(worker->parent(), nullptr);
        }
        QVERIFY(worker);
        QCOMPARE(worker->calls, QStringList{"stopSearch"});
        // Nothing is connected any more: a late reply reaches no manager.
        worker->reply(FakeSearchWorker::node(at(3), kMacE, 1, kEncoderModel, 3));
        emit SyncTcpJsonDataProcManager::instance()->recvDBFileFinish(0);
        QCOMPARE(worker->calls, QStringList{"stopSearch"});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(worker.isNull());
    }

    // Search replies over loopback, sent from a thread of its own while a probe times the
    // GUI thread: one host's 2,000 replies (each naming another address) store one node;
    // 4,096 hosts, the encoders answering first, are stored every one, encoders and
    // decoders alike; the rows go in one transaction and the GUI keeps answering. The
    // hosts answer a slice at a time, each waiting until the search passed the one before
    // on, so that a small receive buffer of this machine loses none of them.
    void searchFloodStoresBoundedNodes_data()
    {
        QTest::addColumn<int>("senders");
        QTest::addColumn<int>("repliesEach");
        QTest::addColumn<int>("encoders"); // the first hosts answer as encoders
        QTest::addColumn<int>("stored");
        QTest::newRow("2,000 replies from one host") << 1 << 2000 << 0 << 1;
        QTest::newRow("4,096 hosts, encoders first") << 4096 << 1 << 2048 << 4096;
    }
    void searchFloodStoresBoundedNodes()
    {
        QFETCH(int, senders);
        QFETCH(int, repliesEach);
        QFETCH(int, encoders);
        QFETCH(int, stored);
        const QString client = at(1);
        const quint16 mport = freeUdpPort(client);
        const quint16 bport = freeUdpPort(client, mport);
        QVERIFY(mport && bport);
        DiscoveryEndpoints e;
        e.groupAddress = at(2);
        e.groupPort = e.multicastListenPort = mport;
        e.searchTarget = e.queryExtraTarget = at(3);
        e.broadcastPort = e.broadcastListenPort = bport;
        e.listenAddress = QHostAddress(client);
        e.localIps = [client] { return QStringList{client}; };
        e.broadcastList = [] { return QStringList(); };
        QPointer<SearchThreadWorker> real;
        PageManager::setSearchWorkerFactory([&] {
            real = new SearchThreadWorker(e, SearchTiming{10, 50});
            return real.data();
        });
        PageManager manager;
        QVERIFY(real);
        QSignalSpy finished(real.data(), &SearchWorker::searchFinish);
        std::atomic<int> passed{0};
        connect(real->thread(), QOverload<SearchNode>::of(&NodeDiscoveryThread::signalGetNode), real->thread(),
                [&passed] { ++passed; }, Qt::DirectConnection);
        // The baseline, taken first with the same probe: the GUI thread stores as many
        // rows as the search will, in one transaction, on this machine as loaded as it is.
        const qint64 baselineMs = storePassBaselineMs(stored);
        LogCapture log;
        GuiProbe probe;
        probe.start();
        QElapsedTimer clock;
        clock.start();
        m_pollCalls.clear();
        QVERIFY(real->startSearch(3));

        // Hosts 127.0.203.1 ... (250 per block), each reply a node of its own id.
        const auto senderAt = [](int n) { return QStringLiteral("127.0.%1.%2").arg(203 + n / 250).arg(1 + n % 250); };
        std::atomic<int> sendFailures{0};
        std::atomic<qint64> allPassedMs{-1};
        std::thread flood([&] {
            QElapsedTimer guard;
            guard.start();
            for (int n = 0; n < senders; ++n) {
                const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
                sockaddr_in local{};
                local.sin_family = AF_INET;
                local.sin_addr.s_addr = htonl(QHostAddress(senderAt(n)).toIPv4Address());
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(QHostAddress(client).toIPv4Address());
                to.sin_port = htons(bport);
                if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
                    ++sendFailures;
                    if (fd >= 0)
                        ::close(fd);
                    continue;
                }
                for (int i = 0; i < repliesEach; ++i) {
                    const int id = n * repliesEach + i + 1;
                    const QString named = repliesEach == 1 ? senderAt(n) : QStringLiteral("127.0.206.%1").arg(1 + i % 250);
                    QByteArray b(485, '\0');
                    b[4] = char(0x99);
                    b[5] = char(0x65);
                    b[12] = char((485 - 20) & 0xFF);
                    b[13] = char((485 - 20) >> 8);
                    b[28] = n < encoders ? 1 : 2;
                    b.replace(34, named.size(), named.toLatin1());
                    b.replace(286, kMacD.size(), kMacD.toLatin1());
                    b[414] = char(n < encoders ? kEncoderModel : kDecoderModel);
                    b[483] = char(id & 0xFF);
                    b[484] = char(id >> 8);
                    if (::sendto(fd, b.constData(), size_t(b.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to)
                        != b.size())
                        ++sendFailures;
                }
                ::close(fd);
                if ((n + 1) % 128 == 0 || n + 1 == senders) {
                    while (passed < n + 1 && guard.elapsed() < kHangGuardMs)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    if (n + 1 == senders)
                        allPassedMs = clock.elapsed();
                }
            }
        });
        auto joinFlood = qScopeGuard([&] { flood.join(); });
        QVERIFY(finished.wait(2 * kHangGuardMs));
        const qint64 searchMs = clock.elapsed();
        joinFlood.dismiss();
        flood.join();
        // Stored: the polls start again, on the GUI thread, after the rows are written.
        QTRY_VERIFY_WITH_TIMEOUT(m_pollCalls.contains("startEncoderPoll"), kHangGuardMs);
        const qint64 storedMs = clock.elapsed();
        probe.stop();
        settleDatabaseWrites();
        QCOMPARE(sendFailures.load(), 0);

        const QString decoders = QString::number(stored - encoders);
        QCOMPARE(rows("SELECT count(DISTINCT id) FROM dp_output_id"), QStringList{decoders});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_outputs WHERE wall_id = 0"), QStringList{decoders});
        QCOMPARE(rows("SELECT count(DISTINCT dev_id) FROM dp_source"), QStringList{QString::number(encoders)});
        QCOMPARE(rows("SELECT count(*) FROM dp_input_id"), QStringList{QString::number(encoders)});
        QCOMPARE(log.count("nodes answered this search; further replies are dropped"), 0);
        QCOMPARE(log.count("further search replies from"), repliesEach > 1 ? 1 : 0);
        qInfo("%d hosts: all passed on after %lld ms, the search ended after %lld ms, stored after %lld ms", senders,
              allPassedMs.load(), searchMs, storedMs);
        qInfo("GUI probe: longest wait %lld ms, baseline %lld ms", probe.maxLatencyMs(), baselineMs);
        // The search's store is one pass of the writer: some times the baseline (up to
        // about 13 times on a loaded machine). A sync per node holds it for well over a
        // hundred times the baseline, as would every reply handled on the GUI thread at once.
        QVERIFY2(probe.longestBeyondStallsMs() < 50 * baselineMs,
                 qPrintable(QString("longest wait %1 ms, baseline %2 ms, the process stalled %3 ms")
                                .arg(probe.maxLatencyMs())
                                .arg(baselineMs)
                                .arg(probe.stalledMs())));
        QVERIFY(probe.answered() > 0);
    }

    // The real search over loopback: one decoder answers by the multicast route, one
    // encoder by the broadcast route; their names and attributes come by the same
    // routes, and the search ends by itself.
    void realSearchStoresWhatAnswered()
    {
        const QString client = at(1);
        const quint16 mport = freeUdpPort(client);
        const quint16 bport = freeUdpPort(client, mport);
        QVERIFY(mport && bport);
        DiscoveryEndpoints e;
        e.groupAddress = at(2);
        e.groupPort = e.multicastListenPort = mport;
        e.searchTarget = e.queryExtraTarget = at(3);
        e.broadcastPort = e.broadcastListenPort = bport;
        e.listenAddress = QHostAddress(client);
        e.localIps = [client] { return QStringList{client}; };
        e.broadcastList = [] { return QStringList(); };
        QPointer<SearchThreadWorker> real;
        PageManager::setSearchWorkerFactory([&] {
            real = new SearchThreadWorker(e, SearchTiming{10, 50});
            return real.data();
        });

        FakeNodeInfo d;
        d.mac = kMacD;
        d.devType = 2;
        d.devModel = kDecoderModel;
        d.id = 7;
        d.voWidth = 1280;
        d.voHeight = 720;
        d.voRate = 50;
        FakeNodeInfo en;
        en.mac = kMacE;
        en.devType = 1;
        en.devModel = kEncoderModel;
        en.id = 3;
        en.userName = "Lobby";
        FakeNode decoder(at(2), d), encoder(at(3), en);
        QVERIFY(decoder.listenBinaryRoute(at(2), mport, client, mport));
        QVERIFY(encoder.listenBinaryRoute(at(3), bport, client, bport));
        QVERIFY(decoder.listenCommands());
        QVERIFY(encoder.listenCommands());

        PageManager manager;
        QVERIFY(real);
        RecordingPage first("a.json", &m_refreshes);
        manager.addPage(&first);
        manager.openPage(0);
        QSignalSpy finished(real.data(), &SearchWorker::searchFinish);
        manager.startGetDataLater();
        QTRY_VERIFY_WITH_TIMEOUT(first.loadingOverlay()->isVisible(), 3000);
        QCOMPARE(first.loadingOverlay()->panel()->tipText(), QString("正在检索节点"));
        QVERIFY(finished.wait(10000));
        QVERIFY(first.loadingOverlay()->isHidden());
        settleDatabaseWrites();

        QCOMPARE(rows("SELECT ip || '|' || name || '|' || width || '|' || height || '|' || hz FROM dp_output_id"),
                 QStringList{"127.0.51.2|RX_7|1280|720|50"});
        QCOMPARE(rows("SELECT ip || '|' || name || '|' || dev_id FROM dp_source"),
                 QStringList{"127.0.51.3|Lobby|3"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix WHERE id = 0"), QStringList{"1"});
        QCOMPARE(rows("SELECT wall_id || '|' || ip FROM dp_matrix_outputs"), QStringList{"0|127.0.51.2"});
        QCOMPARE(m_refreshes, (QStringList{"a.json:1", "a.json:0"}));
        QVERIFY(decoder.waitCommands(1));
        QCOMPARE(decoder.commands().at(0).bytes, QByteArray(R"({"cmd":"setuserboardinfo","name":"RX_7"})"));
        QCOMPARE(setupBeforeMarker(manager, decoder),
                 QStringList{R"({"cmd":"setuserboardinfo","name":"RX_7"})"} + matrixSetup(1280, 720, 50));
        QVERIFY(commandsBeforeMarker(manager, encoder).isEmpty());
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestStartupDiscovery, QApplication)
#include "tst_startupdiscovery.moc"
