// Database file push and fetch with fake management nodes on 127.0.0.20 and 127.0.0.21,
// port 6100.
#include "base/hooks.h"
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "net/syncfilework.h"
#include "net/synctcpjsondataproc.h"
#include "net/synctcpjsondataprocmanager.h"
#include "scenes/pollmanager.h"

#include "base/helpers.h"

#include "besidesleep.h"
#include "dbtestutil.h"
#include "fakemanagementnode.h"
#include "guiprobe.h"
#include "hangguard.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "netns.h"
#include "peerdbfiles.h"
#include "syncpeers.h"
#include "threadcount.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

using Reply = FakeManagementNode::Reply;

namespace {

// First argument that turns this same executable into the second process of
// secondProcessHoldingTheDatabase; main compares it before it builds a Qt application or any test
// object.
const char kHoldArgument[] = "--hold-db";
const char kNodeA[] = "127.0.0.20";
const char kNodeB[] = "127.0.0.21";
// FreshDb's schema holds no such row, so an empty result means the old main file is still in
// place, and "20", "21" or "big" tells which node's file replaced it.
const char kMarker[] = "SELECT value FROM dp_sys_config WHERE name = 'node' AND \"key\" = 'marker'";
// Gives each plan as kind, id and status in one text, sorted, so the matrix plan comes before the
// wall plan. The rows nodeFile inserts with status 1 read "m2:1", "w1:1", and after a good fetch
// "m2:0", "w1:0".
const char kPlanStates[] = "SELECT 'w' || id || ':' || status FROM dp_wall_plan UNION ALL "
                           "SELECT 'm' || id || ':' || status FROM dp_matrix_plan ORDER BY 1";
// The whole 20-byte request is compared, not just its command, so a stray byte in the zero fields
// also fails the tests.
const QByteArray kFetchRequest = QByteArray::fromHex("00000000" "a4680000" "00000000" "00000000" "00000000");
const QByteArray kVersionQuery = R"({"cmd":"getsysconfig","key":"db_version","msgtype":1,"name":"sys_setting"})";

// What the helper process holds on the main file: nothing but the open file, a read
// transaction, or an uncommitted write.
const char *holdSql(const char *mode)
{
    // BEGIN alone takes no lock in SQLite; the SELECT after it takes the shared lock, which then
    // stays for as long as the transaction is open.
    if (std::strcmp(mode, "read") == 0)
        return "BEGIN; SELECT count(*) FROM dp_sys_config;";
    // BEGIN IMMEDIATE takes the write lock at once, and the insert stays uncommitted while the
    // fetch runs. The test later looks for this 'held' row to show that the refused swap did not
    // lose the other process's data.
    if (std::strcmp(mode, "write") == 0)
        return "BEGIN IMMEDIATE; INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('held', 'x', '1');";
    // Every other mode, "open" among them, lands here: the read runs outside a transaction, so its
    // lock ends with the statement and just the open file remains.
    return "SELECT count(*) FROM dp_sys_config;";
}

SyncTcpJsonDataProcManager *manager()
{
    return SyncTcpJsonDataProcManager::instance();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that can't be opened gives the same empty array as an empty one, so a test that must
    // tell them apart checks size or existence itself, as announcedSizeCap does.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file worker on a thread of its own, as a peer holds one.
struct OwnWorker
{
    // Declared before the worker, so the worker is destroyed first, at a point where the
    // destructor body has already stopped the thread.
    QThread thread;
    SyncFileWork work;
    OwnWorker()
    {
        // The worker moves before the thread starts and before a call is queued for it, so doWork
        // runs on the worker's thread and its blocking socket waits don't hold the test's event
        // loop.
        work.moveToThread(&thread);
        thread.start();
    }
    ~OwnWorker()
    {
        // quit ends the event loop but does not interrupt a doWork in progress; wait blocks until
        // that call returns, so the worker isn't destroyed while its thread still uses it.
        thread.quit();
        thread.wait();
    }
    // Returns at once; the outcome arrives later through signalSendWorkState, so a spy must be
    // attached before this call. Mode 0 is the push. The method is looked up by name at run time,
    // so a renamed doWork still compiles but no longer runs.
    void run(int mode) { QMetaObject::invokeMethod(&work, "doWork", Qt::QueuedConnection, Q_ARG(int, mode)); }
};

// A management node that serves one fetch from a thread of its own: it reads the file
// request, then sends the answer, the file header and the file straight from disk, so
// neither the test's memory nor its thread carries a file of hundreds of megabytes.
class StreamingFileNode
{
public:
    StreamingFileNode(const char *ip, quint16 port, const QString &file)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Lets the bind succeed while closed connections of earlier tests on the same address and
        // port still linger in the system.
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        // Loopback only, as every fake node.
        m_ok = ::inet_pton(AF_INET, ip, &addr.sin_addr) == 1 && (ntohl(addr.sin_addr.s_addr) >> 24) == 127
               && ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(m_listen, 1) == 0;
        // The thread starts last, with the socket already listening, so a client that connects
        // before accept runs waits in the backlog instead of being turned away. The path is
        // captured by value because the caller's string may end before the thread does.
        if (m_ok)
            m_thread = std::thread([this, file] { serve(file); });
    }
    ~StreamingFileNode()
    {
        // The flag goes up before the join so that a poll loop ends at its next 100 ms step
        // instead of using up its 60 s. The listening socket is closed after the join because the
        // thread polls it. Without a successful listen there is no thread to join.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    bool isListening() const { return m_ok; }
    // True once the system has accepted the last byte for sending, which doesn't show that the
    // client has read it. It stays false when the request was incomplete, the file didn't open or
    // a send failed.
    bool sentWhole() const { return m_sentWhole; }

private:
    // True means that poll reported something, which may also be a hang-up or an error; the
    // accept, recv or send that follows finds out which. The 60 s budget starts anew with each
    // call, so a long transfer isn't cut off while it makes progress.
    bool waitFor(int fd, short events)
    {
        // Bounded: about 60 s in steps that see the stop flag.
        for (int i = 0; i < 600 && !m_stop; ++i) {
            pollfd p{fd, events, 0};
            if (::poll(&p, 1, 100) > 0)
                return true;
        }
        return false;
    }
    void serve(const QString &path)
    {
        if (!waitFor(m_listen, POLLIN))
            return;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        char request[20];
        int have = 0;
        // TCP may deliver the request in pieces, for example 12 bytes and then 8, so the bytes are
        // gathered until all 20 are there. A close, an error or a timeout leaves fewer, and then
        // nothing is answered and the connection is just closed.
        while (have < 20 && waitFor(client, POLLIN)) {
            const ssize_t n = ::recv(client, request + have, size_t(20 - have), 0);
            if (n <= 0)
                break;
            have += int(n);
        }
        QFile file(path);
        if (have == 20 && file.open(QIODevice::ReadOnly)) {
            bool ok = sendAll(client, FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(file.size())));
            // Sends at most 1 MiB per step, so the memory in use stays small for a file of 200
            // MiB, and stops at the first failed send.
            while (ok && !file.atEnd())
                ok = sendAll(client, file.read(1 << 20));
            m_sentWhole = ok;
        }
        ::close(client);
    }
    bool sendAll(int fd, const QByteArray &bytes)
    {
        qint64 sent = 0;
        while (sent < bytes.size()) {
            if (!waitFor(fd, POLLOUT))
                return false;
            // send may take fewer bytes than offered, so the loop goes on from the new offset.
            // MSG_NOSIGNAL turns a client that has gone into an error return; without it the
            // signal would end the whole test process.
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    int m_listen = -1;
    bool m_ok = false;
    // Written by the test's thread and read by the serving thread, hence atomic; m_sentWhole goes
    // the other way.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sentWhole{false};
    std::thread m_thread;
};

// What the scripted node does during one fetch. StallInBody and DroppedInBody send the same bytes
// and differ only in whether the node then closes the link; Silence and ClosedAtOnce differ in the
// same way with no bytes at all.
enum Fetch { Refused, SizeZero, DroppedInBody, NotSqlite, OneWrite, Split, StallInBody, Silence, ClosedAtOnce,
             ShortAnswer, ShortHeader };

} // namespace

// Needed to carry the enum through the test data table. It specializes a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Fetch)

class TestSyncFileWork : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Replaced for each test, while m_files lasts for the whole class; a file left there by one
    // test is still present in the next.
    std::unique_ptr<FreshDb> m_db;
    QTemporaryDir m_files;
    InfoPrompt m_prompt;

    // A database file as a node sends it: the schema with a marker row naming the node
    // and a running wall plan and matrix plan.
    QByteArray nodeFile(const QString &marker)
    {
        // QFile::copy does not overwrite, so a file of the same marker from an earlier test has to
        // go first. Both plans are stored with status 1, so that a later 0 proves the client
        // changed them. A failed copy gives an empty array.
        const QString path = m_files.path() + "/node_" + marker + ".db";
        QFile::remove(path);
        if (!QFile::copy(m_db->mainPath(), path))
            return QByteArray();
        TempDb::exec(path, QString("INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('node', 'marker', '%1');"
                                   "INSERT INTO dp_wall_plan (id, name, user_id, wall_id, status) VALUES (1, 'p', 0, 7, 1);"
                                   "INSERT INTO dp_matrix_plan (id, name, user_id, wall_id, status) VALUES (2, 'q', 0, 8, 1);")
                               .arg(marker));
        return readAll(path);
    }

    // Where the client keeps what it received from the peer with this address. The address in the
    // name keeps two simultaneous fetches apart.
    QString tempFile(const char *ip) const { return m_env->homeDir() + "/Documents/Tarvox/db_temp_" + ip + ".db"; }

    // Runs a start mode against the peers and returns the results the manager reported.
    QList<int> fetchResults(int mode, int count, int timeoutMs = kHangGuardMs)
    {
        // The spy exists before the start so that an early result isn't lost. The outcome of the
        // wait is dropped on purpose: after a timeout the list is just shorter, and the caller's
        // comparison shows what did arrive. Mode 2 fetches unconditionally, mode 3 asks for the
        // version first.
        QSignalSpy spy(manager(), &SyncTcpJsonDataProcManager::recvDBFileFinish);
        manager()->start(mode);
        (void)QTest::qWaitFor([&] { return spy.size() >= count; }, timeoutMs);
        QList<int> results;
        for (const QList<QVariant> &args : spy)
            results << args.at(0).toInt();
        return results;
    }

    void setLocalVersion(int version)
    {
        // Deleting first leaves exactly one version row however often this runs. The settings are
        // then loaded again so that the values in memory agree with the database.
        m_db->mainExec(QString("DELETE FROM dp_sys_config WHERE \"key\" = 'db_version';"
                               "INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('sys_setting', 'db_version', '%1')")
                           .arg(version));
        UIData::instance()->loadSysSettings();
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>(false);
        QVERIFY(m_env->isValid());
        GlobalData::instance();
        UIData::instance()->setVlanMode(0);
        Prompt::install(&m_prompt);
        // Connects the file swap to the plan runner; runningPlansStopBeforeTheFileChanges depends
        // on this hook.
        AppHooks::setRunningPlanStopper([] { PollManager::instance()->endAllWallPlan(); });
        SyncLinkTiming timing;
        // Ten minutes is well above the 180 s given to the largest fetch, so a timed keep-alive
        // doesn't slip in among the frames the tests count and compare.
        timing.keepAliveMs = 600000;
        manager()->setTiming(timing);
    }
    void cleanupTestCase()
    {
        // The hook and the prompt are global and outlive this object; the prompt in particular
        // points at a member that is destroyed with it.
        AppHooks::setRunningPlanStopper({});
        Prompt::install(nullptr);
        m_env.reset();
    }

    void init()
    {
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        // Local version 5 is the reference for conditionalFetch, where the node offers 7, 5 or 4.
        setLocalVersion(5);
        m_prompt.shown.clear();
        // The home folder is shared by all tests here, so a temporary file of the previous one
        // could satisfy a comparison or break the check that none was written.
        QFile::remove(tempFile(kNodeA));
        QFile::remove(tempFile(kNodeB));
    }
    void cleanup()
    {
        // The manager is a singleton, so a pending update left by a failed test would swallow the
        // next test's first result. Peers and plans end before the database is released because
        // both may still be using it.
        manager()->setUpdatePending(0);
        QVERIFY(endAllSyncPeers());
        PollManager::instance()->endAllWallPlan();
        QVERIFY(dbMutexFree());
        m_db.reset();
    }

    // The rows show how mode 2 reports: 0 stored, 1 no complete answer from the node, 2 refused by
    // the node, 3 failed after a good answer, whether in the header, in the body or when the file
    // was checked.
    void fetch_data()
    {
        QTest::addColumn<Fetch>("scenario");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("refused") << Refused << 2 << false;
        QTest::newRow("size 0") << SizeZero << 3 << false;
        QTest::newRow("dropped in the body") << DroppedInBody << 3 << false;
        QTest::newRow("not a database") << NotSqlite << 3 << false;
        QTest::newRow("answer, header and file in one write") << OneWrite << 0 << true;
        QTest::newRow("split inside answer and header") << Split << 0 << true;
        QTest::newRow("stall in the body") << StallInBody << 3 << false;
        QTest::newRow("silence") << Silence << 1 << false;
        QTest::newRow("closed at once") << ClosedAtOnce << 1 << false;
        QTest::newRow("answer cut short") << ShortAnswer << 1 << false;
        QTest::newRow("header cut short") << ShortHeader << 3 << false;
    }
    void fetch()
    {
        QFETCH(Fetch, scenario);
        QFETCH(int, result);
        QFETCH(bool, replaced);

        const QByteArray file = nodeFile("20");
        // Several pieces are needed so that a cut at 15000 bytes lies inside the body. It also
        // catches a failed nodeFile, which gives an empty array.
        QVERIFY(file.size() > 3 * SyncFileWork::kPieceSize);
        const QByteArray ok = FakeManagementNode::answer(0);
        const QByteArray header = FakeManagementNode::fileHeader(quint32(file.size()));
        Reply reply;
        switch (scenario) {
        case Refused: reply.writes = {FakeManagementNode::answer(1)}; break;
        case SizeZero: reply.writes = {ok + FakeManagementNode::fileHeader(0)}; break;
        case DroppedInBody: reply.writes = {ok + header + file.left(15000)}; reply.hangUp = true; break;
        case NotSqlite: reply.writes = {ok + header + QByteArray(file.size(), 'x')}; break;
        case OneWrite: reply.writes = {ok + header + file}; break;
        case Split:
            // The cuts fall inside the answer, 30 bytes into the header and 5 bytes into the file,
            // so two of the writes carry the end of one part and the start of the next. The pause
            // makes it likely that each arrives in a read of its own.
            reply.writes = {ok.left(7), ok.mid(7) + header.left(30), header.mid(30) + file.left(5), file.mid(5)};
            reply.pauseMs = 150;
            break;
        case StallInBody: reply.writes = {ok + header + file.left(15000)}; break;
        case Silence: break;
        case ClosedAtOnce: reply.hangUp = true; break;
        case ShortAnswer: reply.writes = {ok.left(10)}; reply.hangUp = true; break;
        case ShortHeader: reply.writes = {ok + header.left(50)}; reply.hangUp = true; break;
        }

        FakeManagementNode node(kNodeA, 6100);
        node.setScript({reply});
        const QByteArray before = readAll(m_db->mainPath());
        manager()->addManagerIp(kNodeA);

        // One wait of a second per step at most: timed beside a sleeping thread of the same
        // run (load delays both alike).
        QList<int> results;
        const BesideSleep fetch = timeBesideSleep(12000, [&] { results = fetchResults(2, 1); });
        QCOMPARE(results, QList<int>{result});
        QVERIFY2(fetch.within(), fetch.text().constData());
        QVERIFY(node.waitForFrames(1));
        QCOMPARE(node.frames().at(0).header, kFetchRequest);

        // The temporary file still equals the sent bytes although the plans in the main file went
        // from 1 to 0, so the statuses were not changed in the received file itself. After a
        // failure the main file must be identical byte for byte.
        if (replaced) {
            QCOMPARE(m_db->mainRows(kMarker), QStringList{"20"});
            QCOMPARE(m_db->mainRows(kPlanStates), (QStringList{"m2:0", "w1:0"}));
            QCOMPARE(readAll(tempFile(kNodeA)), file);
        } else {
            QCOMPARE(readAll(m_db->mainPath()), before);
        }
        // Of the 15000 body bytes just the first full piece is on disk; the incomplete second one
        // was not written. This holds while 15000 lies between one and two pieces, so a new piece
        // size needs a new cut here and in the script.
        if (scenario == DroppedInBody || scenario == StallInBody)
            QCOMPARE(readAll(tempFile(kNodeA)), file.left(SyncFileWork::kPieceSize));
    }

    void fetchLogsEachPiece()
    {
        const QByteArray file = nodeFile("20");
        FakeManagementNode node(kNodeA, 6100);
        node.setScript({Reply{{FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(file.size())) + file}}});
        manager()->addManagerIp(kNodeA);
        LogCapture log;
        QCOMPARE(fetchResults(2, 1), QList<int>{0});
        // Rounds up, as the last piece may be short: with pieces of 100 bytes, a file of 250 gives
        // (250 + 99) / 100 = 3 log lines.
        const int pieces = (file.size() + SyncFileWork::kPieceSize - 1) / SyncFileWork::kPieceSize;
        QTRY_COMPARE(log.count("RecvDBFile "), pieces);
    }

    // The plan runner stops its workers before the file changes, and the new file's plans
    // are marked stopped.
    void runningPlansStopBeforeTheFileChanges()
    {
        const QByteArray file = nodeFile("20");
        FakeManagementNode node(kNodeA, 6100);
        node.setScript({Reply{{FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(file.size())) + file}}});
        manager()->addManagerIp(kNodeA);

        PlanSceneInfo step;
        std::memset(&step, 0, sizeof step);
        step.scene_id = 1;
        step.time = 600;
        PollManager::instance()->startWallPlan(1, 7, 3, {step});
        // Waits until the plan's thread really runs; otherwise the later count of 0 would prove
        // nothing.
        QTRY_COMPARE(liveThreadsNamed({"PollWorker"}), 1);
        QStringList markerAtStop;
        // Starts as true so that only the signal handler can clear it: if the signal never came,
        // the check below fails. The marker list starts empty, which is also its expected value,
        // and so couldn't show that alone.
        bool runningAtStop = true;
        const QString mainPath = m_db->mainPath();
        auto conn = connect(PollManager::instance(), &PollManager::signalEndWallPlan, this, [&](int type, int id) {
            QCOMPARE(type, 1);
            QCOMPARE(id, 7);
            // Read from the main file while the signal is being delivered: the list is empty if
            // the node's file has not been swapped in by then.
            markerAtStop = TempDb::query(mainPath, kMarker);
            runningAtStop = PollManager::instance()->isWallPlanRunning(1, 7);
        });
        // The handler refers to local variables, and a failing comparison leaves the function
        // early, so the connection has to end with this scope.
        const auto guard = qScopeGuard([&] { disconnect(conn); });

        QCOMPARE(fetchResults(2, 1), QList<int>{0});
        QCOMPARE(markerAtStop, QStringList());
        QVERIFY(!runningAtStop);
        QTRY_COMPARE(liveThreadsNamed({"PollWorker"}), 0);
        QCOMPARE(m_db->mainRows(kMarker), QStringList{"20"});
    }

    // In this table 99 stands for a version reply that leads to no fetch: equal, older or not a
    // number. The other failures give 1 or 2, and 0 means the file was then fetched and stored.
    void conditionalFetch_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("requested");
        const auto reply = [](const QByteArray &json) { return FakeManagementNode::frame(0x6301, json); };
        const QByteArray v7 = R"({"cmd":"getsysconfig","key":"db_version","name":"sys_setting","value":"7"})";
        QTest::newRow("newer") << QList<QByteArray>{reply(v7)} << 0 << true;
        // Cuts at bytes 9 and 39: the first falls inside the 20-byte frame header, and the middle
        // write carries the rest of the header and 19 bytes of the body.
        QTest::newRow("newer, split") << QList<QByteArray>{reply(v7).left(9), reply(v7).mid(9, 30), reply(v7).mid(39)}
                                      << 0 << true;
        QTest::newRow("equal") << QList<QByteArray>{reply(QByteArray(v7).replace("\"7\"", "\"5\""))} << 99 << false;
        QTest::newRow("older") << QList<QByteArray>{reply(QByteArray(v7).replace("\"7\"", "\"4\""))} << 99 << false;
        QTest::newRow("not a number") << QList<QByteArray>{reply(QByteArray(v7).replace("\"7\"", "\"x\""))} << 99
                                      << false;
        // The text has a single opening brace, so the replacement adds the code exactly once, as
        // the first member.
        QTest::newRow("code 1") << QList<QByteArray>{reply(QByteArray(v7).replace("{", "{\"code\":1,"))} << 1 << false;
        QTest::newRow("code 0") << QList<QByteArray>{reply(QByteArray(v7).replace("{", "{\"code\":0,"))} << 0 << true;
        QTest::newRow("other key") << QList<QByteArray>{reply(QByteArray(v7).replace("db_version", "vlan_mode"))} << 1
                                   << false;
        QTest::newRow("value not a text") << QList<QByteArray>{reply(QByteArray(v7).replace("\"7\"", "7"))} << 1
                                          << false;
        QTest::newRow("not JSON") << QList<QByteArray>{reply("{\"cmd\":")} << 1 << false;
        QTest::newRow("empty body") << QList<QByteArray>{reply("")} << 2 << false;
        // 40 bytes are the full header and 20 bytes of body, whereas the "header cut off" row
        // stops after 12. The first gives 2 and the second 1, so the result tells whether a whole
        // header came.
        QTest::newRow("body cut off") << QList<QByteArray>{reply(v7).left(40)} << 2 << false;
        // Just the 20 header bytes go out, with four of them overwritten to announce too long a
        // body. The node keeps the link open, and the fetch has to end with 2 although no body
        // comes.
        QTest::newRow("body over the bound") << QList<QByteArray>{FakeManagementNode::frame(0x6301, "{}").left(20).replace(
                                                    12, 4, QByteArray::fromHex("0100a000"))}
                                             << 2 << false;
        QTest::newRow("header cut off") << QList<QByteArray>{reply(v7).left(12)} << 1 << false;
    }
    void conditionalFetch()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(int, result);
        QFETCH(bool, requested);

        const QByteArray file = nodeFile("20");
        Reply version{writes, 100, false};
        // The cut-off rows close the link once their bytes are out.
        version.hangUp = QByteArray(QTest::currentDataTag()).contains("cut off");
        FakeManagementNode node(kNodeA, 6100);
        // The file reply is scripted for every row, even where it must not be requested, so a
        // wrong request would be served and show up in the frame count and the main file.
        node.setScript({version, Reply{{FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(file.size()))
                                        + file}}});
        const QByteArray before = readAll(m_db->mainPath());
        manager()->addManagerIp(kNodeA);

        QCOMPARE(fetchResults(3, 1), QList<int>{result});
        // Once the connection has closed, no further request can arrive on it, so the frame count
        // below is final.
        QVERIFY(node.waitForNoConnection());
        QVERIFY(node.waitForFrames(1));
        const FakeManagementNode::Frame query = node.frames().at(0);
        QCOMPARE(query.command(), 0x6300u);
        QCOMPARE(query.body, kVersionQuery);
        QCOMPARE(node.frames().size(), requested ? 2 : 1);
        if (requested) {
            QCOMPARE(node.frames().at(1).header, kFetchRequest);
            QCOMPARE(m_db->mainRows(kMarker), QStringList{"20"});
        } else {
            QCOMPARE(readAll(m_db->mainPath()), before);
        }
    }

    void conditionalFetchStallInReplyEnds()
    {
        FakeManagementNode node(kNodeA, 6100);
        // The header and 10 body bytes arrive and then nothing, with the link left open. The
        // result is the same 2 as for a body cut off by a close, but here it takes the client's
        // own time limit to get there.
        node.setScript({Reply{{FakeManagementNode::frame(0x6301, R"({"cmd":"getsysconfig"})").left(30)}}});
        manager()->addManagerIp(kNodeA);
        // Timed beside a sleeping thread of the same run: load delays both alike.
        QList<int> results;
        const BesideSleep fetch = timeBesideSleep(12000, [&] { results = fetchResults(3, 1); });
        QCOMPARE(results, QList<int>{2});
        QVERIFY2(fetch.within(), fetch.text().constData());
    }

    void push_data()
    {
        QTest::addColumn<quint32>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("accepted") << 0u << true;
        QTest::newRow("refused") << 1u << false;
    }
    void push()
    {
        QFETCH(quint32, status);
        QFETCH(bool, ok);
        FakeManagementNode node(kNodeA, 6100);
        node.setScript({Reply{{FakeManagementNode::answer(status)}}});
        manager()->addManagerIp(kNodeA);
        // Read before the push starts, as the reference for the bytes the node receives.
        const QByteArray file = readAll(m_db->mainPath());

        QSignalSpy spy(manager(), &SyncTcpJsonDataProcManager::sendDBFileFinish);
        manager()->start(1);
        QVERIFY(spy.wait(15000));
        QCOMPARE(spy.at(0).at(0).toBool(), ok);
        QVERIFY(node.waitForNoConnection());
        QCOMPARE(node.frames().at(0).header, QByteArray::fromHex("00000000" "a0680000" "00000000" "00000000" "00000000"));
        // After a refusal the announcement must remain the only frame: neither the file header nor
        // the file may follow.
        if (!ok) {
            QCOMPARE(node.frames().size(), 1);
            return;
        }
        QCOMPARE(node.frames().size(), 2);
        const FakeManagementNode::Frame sent = node.frames().at(1);
        // The file goes out as one frame: the 20-byte frame header, 68 more bytes of file header
        // starting with the name, then the contents unchanged. The body is therefore 68 bytes
        // longer than the file.
        QCOMPARE(sent.header, FakeManagementNode::fileHeader(quint32(file.size())).left(20));
        QCOMPARE(sent.body.left(68), FakeManagementNode::fileHeader(quint32(file.size()), "Velstro.db").mid(20));
        QCOMPARE(sent.body.mid(68), file);
    }

    void pushSilenceGivesFalse()
    {
        FakeManagementNode node(kNodeA, 6100);
        manager()->addManagerIp(kNodeA);
        QSignalSpy spy(manager(), &SyncTcpJsonDataProcManager::sendDBFileFinish);
        manager()->start(1);
        QVERIFY(spy.wait(15000));
        QCOMPARE(spy.at(0).at(0).toBool(), false);
        // The node was given no script and stays silent, so the file frame must not have been sent
        // ahead of its answer.
        QCOMPARE(node.frames().size(), 1);
    }

    // A worker on its own: a file name of 70 bytes goes out as its first 63; a missing
    // file fails with 3.
    void pushNameCutAndMissingFile()
    {
        const QString longName = m_files.path() + "/" + QString(70, 'n');
        QVERIFY(QFile::copy(m_db->mainPath(), longName));
        FakeManagementNode node(kNodeA, 6100);
        node.setScript({Reply{{FakeManagementNode::answer(0)}}});
        OwnWorker worker;
        SyncFileWork &work = worker.work;
        QSignalSpy spy(&work, &SyncFileWork::signalSendWorkState);

        // setPeer runs on the test's thread while doWork runs on the worker's, so it is called
        // only before a run or after the spy has seen the previous one end.
        work.setPeer(kNodeA, 6100, longName, QString());
        worker.run(0);
        QVERIFY(spy.wait(15000));
        QCOMPARE(spy.at(0).at(0).toInt(), 0);
        QVERIFY(node.waitForFrames(2));
        // The name field has 64 bytes: 63 of the 70 characters and a closing zero byte.
        QCOMPARE(node.frames().at(1).body.left(64), QByteArray(63, 'n') + QByteArray(1, '\0'));

        LogCapture log;
        work.setPeer(kNodeA, 6100, m_files.path() + "/missing.db", QString());
        worker.run(0);
        QVERIFY(spy.wait(15000));
        // The spy still holds the first run's result, so this run's is at index 1.
        QCOMPARE(spy.at(1).at(0).toInt(), 3);
        QVERIFY(log.contains("文件打开失败"));
    }

    // A node that takes the announcement, agrees and then reads nothing more: the push
    // ends with 3 once the system buffers are full, instead of blocking its thread.
    void pushToANodeThatStopsReading()
    {
        const QString big = m_files.path() + "/big.db";
        {
            // The inner scope closes the file, and so writes out what is buffered, before the
            // worker opens it. 32 MiB is meant to exceed what the socket buffers on both sides
            // take in; a smaller file could be sent whole with nobody reading.
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray block(1 << 20, 'b');
            for (int i = 0; i < 32; ++i)
                QCOMPARE(f.write(block), qint64(block.size()));
        }
        FakeManagementNode node(kNodeA, 6100);
        // The answer goes out on accept because this node reads nothing, and so would not see the
        // request that a scripted reply waits for.
        node.setOnAccept(FakeManagementNode::answer(0), false);
        node.setReading(false);
        OwnWorker worker;
        SyncFileWork &work = worker.work;
        QSignalSpy spy(&work, &SyncFileWork::signalSendWorkState);
        work.setPeer(kNodeA, 6100, big, QString());
        // Timed beside a sleeping thread of the same run (load delays both alike); the wait
        // for the end is only a hang guard.
        bool ended = false;
        const BesideSleep send = timeBesideSleep(20000, [&] {
            worker.run(0);
            ended = spy.wait(kHangGuardMs);
        });
        QVERIFY(ended);
        QCOMPARE(spy.at(0).at(0).toInt(), 3);
        QVERIFY2(send.within(), send.text().constData());
    }

    // Two nodes: each fetch fills its own temporary file and each complete file is
    // copied; a push reports once per node.
    void twoNodes()
    {
        const QByteArray fileA = nodeFile("20");
        const QByteArray fileB = nodeFile("21");
        FakeManagementNode a(kNodeA, 6100), b(kNodeB, 6100);
        a.setScript({Reply{{FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(fileA.size())) + fileA}}});
        b.setScript({Reply{{FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(fileB.size())) + fileB}}});
        manager()->addManagerIp(kNodeA);
        manager()->addManagerIp(kNodeB);

        QCOMPARE(fetchResults(2, 2), (QList<int>{0, 0}));
        QCOMPARE(readAll(tempFile(kNodeA)), fileA);
        QCOMPARE(readAll(tempFile(kNodeB)), fileB);
        const QStringList marker = m_db->mainRows(kMarker);
        // Both files are complete and both get copied, so the one that finishes last stays, and
        // that order isn't fixed.
        QVERIFY2(marker == QStringList{"20"} || marker == QStringList{"21"}, qPrintable(marker.join(',')));

        a.setScript({Reply{{FakeManagementNode::answer(0)}}});
        b.setScript({Reply{{FakeManagementNode::answer(0)}}});
        QSignalSpy pushed(manager(), &SyncTcpJsonDataProcManager::sendDBFileFinish);
        manager()->start(1);
        // spy.wait would return after the first signal, so this waits until the reports of both
        // nodes are in.
        QTRY_COMPARE_WITH_TIMEOUT(pushed.size(), 2, 15000);
        QVERIFY(pushed.at(0).at(0).toBool() && pushed.at(1).at(0).toBool());
    }

    // After the operator accepted an update, the first good result asks for a restart
    // instead of being reported; the next results are reported.
    void updatePendingShowsOneMessage()
    {
        const QByteArray file = nodeFile("20");
        FakeManagementNode a(kNodeA, 6100);
        const Reply good{{FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(file.size())) + file}};
        a.setScript({good});
        manager()->addManagerIp(kNodeA);
        manager()->setUpdatePending(1);

        QSignalSpy spy(manager(), &SyncTcpJsonDataProcManager::recvDBFileFinish);
        manager()->start(2);
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{"提示|更新数据成功，请重启程序!"}, 15000);
        // The flag is used up by the first good result, which shows the message in place of the
        // signal. That is why the second fetch is reported normally and the number of messages
        // stays at 1.
        QCOMPARE(manager()->updatePending(), 0);
        QCOMPARE(spy.size(), 0);

        QCOMPARE(fetchResults(2, 1), QList<int>{0});
        QCOMPARE(m_prompt.shown.size(), 1);
    }

    // A second process holding the main file: a reader does not stop the swap; a writer
    // in the middle of its transaction does, and both its data and the old file stay.
    void secondProcessHoldingTheDatabase_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("result");
        // The mode texts are those holdSql compares; "open" matches neither and takes its last
        // return.
        QTest::newRow("open") << "open" << 0;
        QTest::newRow("read transaction") << "read" << 0;
        QTest::newRow("write transaction") << "write" << 3;
    }
    void secondProcessHoldingTheDatabase()
    {
        QFETCH(QString, mode);
        QFETCH(int, result);
        const QByteArray file = nodeFile("20");
        FakeManagementNode node(kNodeA, 6100);
        node.setScript({Reply{{FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(file.size())) + file}}});
        manager()->addManagerIp(kNodeA);

        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {kHoldArgument, mode, m_db->mainPath()});
        // A failed check leaves the function early, and the holder would otherwise live on with
        // its lock. Closing its input asks it to end; after 5 s it is killed.
        const auto guard = qScopeGuard([&] {
            holder.closeWriteChannel();
            if (!holder.waitForFinished(5000))
                holder.kill();
            holder.waitForFinished(5000);
        });
        // Generous: a sanitized build on a busy machine takes seconds to start the holder.
        QVERIFY(holder.waitForStarted(30000));
        QVERIFY(holder.waitForReadyRead(30000));
        // The fetch must not begin before the holder reports ready, or the swap could happen
        // before the lock is there.
        QCOMPARE(holder.readAllStandardOutput(), QByteArray("ready\n"));

        QCOMPARE(fetchResults(2, 1), QList<int>{result});
        // The holder ends before the database is read, so its transaction is over and the 'held'
        // row of the write case can be seen.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(kHangGuardMs));
        QCOMPARE(holder.exitCode(), 0);
        if (result == 0) {
            QCOMPARE(m_db->mainRows(kMarker), QStringList{"20"});
        } else {
            QCOMPARE(m_db->mainRows(kMarker), QStringList());
            QCOMPARE(m_db->mainRows("SELECT name FROM dp_sys_config WHERE name = 'held'"), QStringList{"held"});
            QCOMPARE(m_db->mainRows("PRAGMA quick_check"), QStringList{"ok"});
        }
        // SQLite would treat a journal left beside the main file as an unfinished transaction and
        // could roll its old pages into the new file.
        QVERIFY(!QFile::exists(m_db->mainPath() + "-journal"));
    }

    // Files that would hang or wipe the client: each refused with 3 and one log line,
    // the main file byte for byte as it was, no copy left beside it.
    void hostileFilesAreRefused_data()
    {
        // The shape travels as an int because its enum isn't registered as a metatype here; the
        // test converts it back.
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("reason");
        QTest::newRow("view in place of dp_sys_config") << int(PeerDbFiles::LoopingView) << "view \"dp_sys_config\"";
        QTest::newRow("trigger on dp_wall_window") << int(PeerDbFiles::WipingTrigger) << "trigger \"dp_wall_window_added\"";
        QTest::newRow("none of the client's tables") << int(PeerDbFiles::ForeignTables) << "is missing";
    }
    void hostileFilesAreRefused()
    {
        QFETCH(int, shape);
        QFETCH(QString, reason);
        const QByteArray file = PeerDbFiles::bytes(PeerDbFiles::Shape(shape));
        QVERIFY(!file.isEmpty());
        FakeManagementNode node(kNodeA, 6100);
        node.setScript({Reply{{FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(file.size())) + file}}});
        manager()->addManagerIp(kNodeA);
        const QByteArray before = readAll(m_db->mainPath());

        LogCapture log;
        QCOMPARE(fetchResults(2, 1), QList<int>{3});
        QCOMPARE(readAll(m_db->mainPath()), before);
        // The temporary file is complete, so the refusal came from checking the contents and not
        // from a broken transfer.
        QCOMPARE(readAll(tempFile(kNodeA)), file);
        QCOMPARE(log.count("SyncFileWork: database file from 127.0.0.20 refused: "), 1);
        QVERIFY2(log.contains(reason), qPrintable(log.lines().filter("refused").join('\n')));
        // Hidden files are listed too, so a half-made copy or a journal would show up as an extra
        // name.
        QCOMPARE(QDir(m_db->files.dir()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Velstro.db", "Velstro_Log.db"}));
    }

    // The announced size against "/database/max_size": above it the fetch ends before
    // anything is written; at it the file is taken. Unset, 0 or too big: 1 GiB.
    void announcedSizeCap()
    {
        const QString conf = m_env->path("Resources/assets/etc/conf.ini");
        QVERIFY(QDir().mkpath(QFileInfo(conf).absolutePath()));
        // The file would also limit the fetches of later tests, so it is removed even when a check
        // here fails.
        const auto restore = qScopeGuard([&] { QFile::remove(conf); });
        QCOMPARE(SyncFileWork::maxFileSize(), qint64(1) << 30);
        writeIntSetting(conf, "/database/max_size", 0);
        QCOMPARE(SyncFileWork::maxFileSize(), qint64(1) << 30);
        writeIntSetting(conf, "/database/max_size", 2147483647);
        QCOMPARE(SyncFileWork::maxFileSize(), qint64(1) << 30);

        const QByteArray file = nodeFile("20");
        const QByteArray whole = FakeManagementNode::answer(0) + FakeManagementNode::fileHeader(quint32(file.size())) + file;
        // One byte below the file's size is the tightest limit that must refuse it; the second
        // half sets exactly the size, which must pass. Together they fix the comparison at the
        // boundary.
        writeIntSetting(conf, "/database/max_size", file.size() - 1);
        const QByteArray before = readAll(m_db->mainPath());
        {
            FakeManagementNode node(kNodeA, 6100);
            node.setScript({Reply{{whole}}});
            manager()->addManagerIp(kNodeA);
            LogCapture log;
            QCOMPARE(fetchResults(2, 1), QList<int>{3});
            QVERIFY(!QFile::exists(tempFile(kNodeA)));
            QCOMPARE(readAll(m_db->mainPath()), before);
            QCOMPARE(log.count(QStringLiteral("refused: %1 bytes announced, the limit is %2").arg(file.size()).arg(file.size() - 1)),
                     1);
            // The peer ends before the node of this block is destroyed, and the block ends before
            // the second node listens on the same address and port.
            QVERIFY(endAllSyncPeers());
        }

        writeIntSetting(conf, "/database/max_size", file.size());
        FakeManagementNode node(kNodeA, 6100);
        node.setScript({Reply{{whole}}});
        manager()->addManagerIp(kNodeA);
        QCOMPARE(fetchResults(2, 1), QList<int>{0});
        QCOMPARE(m_db->mainRows(kMarker), QStringList{"20"});
    }

    // A 200 MB file: received, copied and checked on the file worker's thread; the GUI
    // thread keeps answering throughout and only swaps the checked copy in.
    void largeFileKeepsTheGuiAnswering()
    {
        const QString big = m_files.path() + "/big.db";
        // Without journal and syncing the file is built faster. The recursive query gives 200 rows
        // of 1048576 zero bytes, 209715200 bytes in all, which is above the 200000000 checked
        // below.
        QVERIFY(PeerDbFiles::makeFromMainSchema(
            big, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 "INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('node', 'marker', 'big');"
                 "CREATE TABLE big (b BLOB);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                 "INSERT INTO big (b) SELECT zeroblob(1048576) FROM n;"));
        QVERIFY(QFileInfo(big).size() > 200 * 1000 * 1000);
        StreamingFileNode node(kNodeA, 6100, big);
        QVERIFY(node.isListening());
        manager()->addManagerIp(kNodeA);

        GuiProbe probe;
        probe.start();
        QElapsedTimer clock;
        clock.start();
        const QList<int> results = fetchResults(2, 1, 180000);
        // Sets the scale for the responsiveness check: ten times the longest wait, less the stalls
        // of the process, must stay below this time. A fetch of 5000 ms thus allows waits of less
        // than 500 ms.
        const qint64 tookMs = clock.elapsed();
        // Stopped before the checks below, whose database reads on this thread would count as
        // waits.
        probe.stop();
        QCOMPARE(results, QList<int>{0});
        QVERIFY(node.sentWhole());
        QCOMPARE(m_db->mainRows(kMarker), QStringList{"big"});
        QCOMPARE(QFileInfo(m_db->mainPath()).size(), QFileInfo(big).size());
        // If the probe had had no answer at all, its longest wait would say nothing.
        QVERIFY(probe.answered() > 0);
        // Copying or checking the file on the GUI thread holds one call for a large part
        // of the fetch; the swap alone is a small part of it, however loaded the machine.
        QVERIFY2(probe.longestBeyondStallsMs() * 10 < tookMs,
                 qPrintable(QString("longest wait %1 ms of %2 ms, the process stalled %3 ms")
                                .arg(probe.maxLatencyMs())
                                .arg(tookMs)
                                .arg(probe.stalledMs())));
        // Two files of more than 200 MB would otherwise stay on disk until the temporary folders
        // are removed.
        QFile::remove(big);
        QFile::remove(tempFile(kNodeA));
    }
};

int main(int argc, char *argv[])
{
    // This branch comes first so that the holder process neither isolates itself again nor runs
    // tests. It needs exactly three arguments: the switch, the mode and the database path.
    if (argc == 4 && std::strcmp(argv[1], kHoldArgument) == 0)
        return holdDatabaseUntilStdinEnds(argv[3], holdSql(argv[2]));
    QCoreApplication app(argc, argv);
    // A result of 0 or more is the exit code to pass on, and this process then runs no tests
    // itself; a negative one means that the tests run here.
    const int isolated = LoopbackNamespace::rerunIsolated();
    if (isolated >= 0)
        return isolated;
    // Built after the isolation step, so its temporary folder is created just in the process that
    // runs the tests.
    TestSyncFileWork test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_syncfilework.moc"
