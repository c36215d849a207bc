// The project-package receiver on an ephemeral port: packages pushed from loopback
// clients, whole, in pieces, broken off, hostile, and what lands in which folder.
#include "core/uidata.h"
#include "core/globaldata.h"
#include "db/dbconnection.h"
#include "net/dataserver.h"

#include "guihold.h"
#include "hangguard.h"
#include "logcapture.h"
#include "packagebuilder.h"
#include "packagepush.h"
#include "peerdbfiles.h"
#include "piececlient.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "testenv.h"
#include "testfiles.h"

#include "base/helpers.h"

#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

namespace {

// Working-folder paths for the three places most tests touch. An entry of type 3 lands under kImg,
// one of type 2 in kPages while the language is 2, and kConf holds the size cap that
// packetSizeCap() rewrites. Type 4 entries land straight in Resources/data.
const char kImg[] = "Resources/data/assets/img";
const char kPages[] = "Resources/data/Project/config/en";
const char kConf[] = "Resources/assets/etc/conf.ini";

// The result holds folders as well as files, as relative paths, so the expected lists in the tests
// must name each new sub-folder too.
QSet<QString> tree(const QString &root)
{
    return fileTree(root);
}

// QSet iterates in no fixed order, so a set is compared as a sorted list. Expected lists in the
// tests must be written in that same order.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list = set.values();
    list.sort();
    return list;
}

// A repeatable byte pattern: byte i is seed + 13 * i, cut to a char. With seed 'a' (97) it starts
// 97, 110, 123. As 13 is odd, the pattern repeats only after 256 bytes, so shifted or lost pieces
// show up in a comparison. A seed of 'g' also cannot pass for an SQLite file, whose first byte is
// 'S'.
QByteArray content(int size, char seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 13);
    return b;
}

// A main database of `rows` wall windows without the client's indexes (an older
// client's file): checking and indexing it takes seconds.
bool makeLargeUnindexed(const QString &path, int rows)
{
    // arg() replaces the lowest-numbered marker, here both places of %1, and leaves "%08d" for
    // SQLite's printf. A second arg() call would take that "%08" for marker 8 and spoil the
    // format. Since 7919 is prime and divides neither row count used here, i * 7919 % rows gives
    // each row its own source number in scattered order, for example 7919, 15838, 23757, which
    // gives the source index real sorting to do.
    return PeerDbFiles::makeFromMainSchema(
        path, QStringLiteral("DROP INDEX dp_wall_window_wall; DROP INDEX dp_wall_window_id; "
                             "DROP INDEX dp_wall_window_source; BEGIN; "
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO dp_wall_window (id, wall_id, user_id, left, top, width, height, level, "
                             "source_id, stream_type) SELECT i, i % 997, 0, i, 0, 960, 540, i % 7, "
                             "printf('source-%08d', i * 7919 % %1), 1 FROM n; COMMIT")
                  .arg(rows));
}

// The sending computer's part on a thread of its own, as it is another computer: a
// package too large to send from the receiver's thread. Joined when it goes.
class OtherComputer
{
public:
    // The thread keeps a reference to the package, not a copy, so the caller's bytes must stay
    // alive and unchanged until finish() has returned. The steps are chained with &&, so m_sent
    // stays false if the connection, the sending or the wait for the receiver's close fails.
    OtherComputer(quint16 port, const QByteArray &package)
        : m_thread([this, port, &package] {
              PieceClient client;
              m_sent = client.connectTo(port) && client.send(package)
                       && client.socket().waitForDisconnected(kHangGuardMs);
          })
    {
    }
    // Joining here covers a test that returns early from a failed check: destroying a std::thread
    // that is still joinable ends the process.
    ~OtherComputer() { finish(); }
    // True once all was sent and the receiver let the connection go.
    bool finish()
    {
        // join() blocks the calling thread, which is also the one the server runs on, so the tests
        // call this after the server has reported the client gone. Called earlier, the receiver
        // could not read while the sender waits for it. A second call skips the join and returns
        // the same result.
        if (m_thread.joinable())
            m_thread.join();
        // Read after the join, so the value is the sender's final one.
        return m_sent.load();
    }

private:
    // Must stay declared before m_thread: members are initialised in this order, and the thread
    // may write m_sent as soon as it starts.
    std::atomic<bool> m_sent{false};
    std::thread m_thread;
};

} // namespace

// One working folder serves the whole run, while init() and cleanup() give each test function, and
// each of its data rows, a fresh server on a new port. The server shares the test's thread, so it
// makes progress only while a test waits in a way that processes events. Files written by one test
// can remain for the next, which is why tests compare against a snapshot taken just before the
// push instead of expecting an empty folder.
class TestDataServer : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    // Stands for the rest of the disk: absolute names and links point into it, so a file that gets
    // out of the working folder is seen by added().
    QTemporaryDir m_outside; // a folder no package may reach
    std::unique_ptr<DataServer> m_server;
    // The port the system picked for the current server; init() sets it anew for each test.
    quint16 m_port = 0;

    // Turns a path relative to the working folder, as the constants above are, into one the test
    // can open.
    QString work(const QString &relative) const { return m_env->path(relative); }

    // Sends bytes from a fresh client; true once the server has let the client go. When
    // the package completed, its files are written by then.
    bool push(const QByteArray &bytes) { return pushPackage(*m_server, m_port, bytes); }

    // Files and folders that appeared anywhere in the working folder or outside it.
    struct Snapshot
    {
        // Both sets hold paths relative to their own root, so they are kept apart and not merged
        // into one.
        QSet<QString> work, outside;
    };
    Snapshot snapshot() const { return {tree(m_env->workDir()), tree(m_outside.path())}; }
    // The set difference shows new paths only. A file that vanished is found by the opposite
    // difference, before.work minus the present tree, and a file overwritten in place shows in
    // neither, so tests that care about it read its content. Paths from the outside folder come
    // last, marked "OUTSIDE/", so one expected list covers both roots.
    QStringList added(const Snapshot &before) const
    {
        QStringList out = sorted(tree(m_env->workDir()) - before.work);
        for (const QString &p : sorted(tree(m_outside.path()) - before.outside))
            out << "OUTSIDE/" + p;
        return out;
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        QVERIFY(m_outside.isValid());
        // Settings live in the working folder's database copy.
        QVERIFY(GlobalData::instance()->checkDbFiles());
        // The language picks both the page folder that type 2 packages replace and the wording of
        // the error messages, so the expected texts in this class depend on it. A test that
        // changes it has to set it back to 2.
        UIData::instance()->setLanguage(2); // English page folder
    }
    void cleanupTestCase()
    {
        // Writing a zero to the first character empties the global path strings in place. It is
        // done before the environment goes, so that they do not go on naming files in it.
        g_dbFilePath[0] = '\0';
        g_logDbFilePath[0] = '\0';
        m_env.reset();
    }
    void init()
    {
        m_server = std::make_unique<DataServer>();
        // Port 0 lets the system choose a free port, so runs side by side do not collide. The real
        // number is known only after openServer(), hence the later serverPort() call.
        m_server->setPort(0);
        m_server->openServer();
        QVERIFY(m_server->isListening());
        m_port = m_server->serverPort();
        QVERIFY(m_port != 0);
    }
    void cleanup()
    {
        m_server.reset();
        // Objects passed to deleteLater() are destroyed only when their event is delivered.
        // Delivering it here keeps leftovers of this server from living on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- Listening ----

    void listensOnEveryIpv4AddressAndCloses()
    {
        for (const char *address : {"127.0.0.1", "127.0.28.2"}) {
            PieceClient client;
            QVERIFY2(client.connectTo(m_port, QHostAddress(address)), address);
        }
        m_server->closeServer();
        QVERIFY(!m_server->isListening());
        PieceClient late;
        QVERIFY(!late.connectTo(m_port));
    }

    // The port is the one the fixture's server already holds, so the second openServer() must
    // fail. The failure has to show in three places: one signal with a message, isListening()
    // staying false, and a log line naming the port. The message is only checked for not being
    // empty.
    void portTakenReportsServerStartError()
    {
        DataServer second;
        QSignalSpy failed(&second, &DataServer::serverStartError);
        LogCapture log;
        second.setPort(m_port);
        second.openServer();
        QCOMPARE(failed.count(), 1);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        QVERIFY(!second.isListening());
        QVERIFY(log.contains(QString("DataServer: cannot listen on port %1").arg(m_port)));
    }

    // ---- Receiving ----

    void headerInTwoPieces()
    {
        StdoutCapture out;
        QSignalSpy gone(m_server.get(), &DataServer::disconnected);
        // Without entries the package is just its 76-byte header, so the 40 and 36 bytes sent
        // below are the whole of it, and it completes as soon as the header does.
        const QByteArray header = PackageBuilder(3, "split").header(); // no entries
        PieceClient client;
        QVERIFY(client.connectTo(m_port));
        QVERIFY(client.send(header.left(40)));
        // The second piece must wait until the server has reported the first. Sent back to back,
        // the two could arrive in one read, and the short-header path would not run.
        QTRY_VERIFY_WITH_TIMEOUT(out.text().contains("get lenght:40 < sizeof(PackProjectName):76 \n"), kHangGuardMs);
        QVERIFY(!out.text().contains("get projectMessage"));
        QVERIFY(client.send(header.mid(40)));
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, kHangGuardMs);
        QCOMPARE(gone.at(0).at(0).toBool(), true);
        // The whole output is compared, so the line for the short read must come exactly once and
        // the header must be parsed exactly once.
        QCOMPARE(out.text(), QByteArray("get lenght:40 < sizeof(PackProjectName):76 \n"
                                        "get projectMessage :\n"
                                        "name :split\n"
                                        "file numbers :0 \n"
                                        "file packetSize :0 \n"));
    }

    void wholePackageInOneWriteWithItsLines()
    {
        StdoutCapture out;
        LogCapture log;
        QSignalSpy done(m_server.get(), &DataServer::recvCompleted);
        QSignalSpy errors(m_server.get(), &DataServer::writeDataError);
        // The packetSize of 77 printed below is the 72-byte entry header plus the 5 bytes of
        // "PNG!!". The 76-byte package header is not counted in it.
        QVERIFY(push(PackageBuilder(3).add("icons/a.png", "PNG!!").bytes()));
        QCOMPARE(done.count(), 1);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(readFile(work("Resources/data/assets/img/icons/a.png")), QByteArray("PNG!!"));
        QCOMPARE(out.text(), QByteArray("get projectMessage :\n"
                                        "name :project\n"
                                        "file numbers :1 \n"
                                        "file packetSize :77 \n"
                                        "write name;icons/a.png , length 5 \n"));
        QCOMPARE(log.count("---------->./Resources/data/assets/img/icons/a.png"), 1);
    }

    void clientIsGoneBeforeTheFilesAreWritten()
    {
        QSignalSpy connected(m_server.get(), &DataServer::connected);
        QStringList seen;
        QObject context;
        // The slot runs at the moment the signal is emitted and notes whether the file exists
        // then. The expected "1 0" means success reported, file not there yet. The context object
        // is declared after the list, so it is destroyed first and cuts the connection before the
        // list goes, while the server lives on until cleanup().
        connect(m_server.get(), &DataServer::disconnected, &context, [&](bool success) {
            seen << QString("%1 %2").arg(success).arg(QFile::exists(work("Resources/data/order.txt")));
        });
        PieceClient client;
        QVERIFY(client.connectTo(m_port));
        // Bytes past packetSize are no part of the package.
        QVERIFY(client.send(PackageBuilder(4).add("order.txt", "12345").bytes() + "trailing"));
        QVERIFY(client.waitClosedByPeer());
        QCOMPARE(seen, QStringList{"1 0"});
        QCOMPARE(readFile(work("Resources/data/order.txt")), QByteArray("12345"));
        QCOMPARE(connected.count(), 1);
        QCOMPARE(connected.at(0).at(0).toString(), QString("127.0.0.1"));
    }

    void pageFilesReplaceTheLanguageFolder()
    {
        // The folder must hold something beforehand, or finding only the two new names afterwards
        // would not show that the old pages were removed.
        QVERIFY(!tree(work(kPages)).isEmpty());
        QVERIFY(push(PackageBuilder(2).add("main.json", "{\"a\":1}").add("other.projectui", "x").bytes()));
        // An exact comparison of the folder, not a search for the new names: anything left of the
        // old pages fails it.
        QCOMPARE(sorted(tree(work(kPages))), (QStringList{"main.json", "other.projectui"}));
        QCOMPARE(readFile(work(QString(kPages) + "/main.json")), QByteArray("{\"a\":1}"));
        QCOMPARE(readFile(work(QString(kPages) + "/other.projectui")), QByteArray("x"));
    }

    void nothingToWrite_data()
    {
        QTest::addColumn<QByteArray>("package");
        // A type 2 package normally empties the page folder first. With no entries it must leave
        // that folder alone, which the test checks through the files that vanished.
        QTest::newRow("count 0") << PackageBuilder(2).bytes();
        QTest::newRow("count 0, bytes follow") << PackageBuilder(3).appendRaw("abc").bytes();
        // Types 0, 1 and 5 each carry a real entry, yet the package is taken without an error and
        // without writing a file.
        QTest::newRow("type 0") << PackageBuilder(0).add("t0.png", "x").bytes();
        QTest::newRow("type 1") << PackageBuilder(1).add("t1.png", "x").bytes();
        QTest::newRow("type 5") << PackageBuilder(5).add("t5.png", "x").bytes();
    }
    void nothingToWrite()
    {
        QFETCH(QByteArray, package);
        const Snapshot before = snapshot();
        QSignalSpy errors(m_server.get(), &DataServer::writeDataError);
        QVERIFY(push(package));
        QCOMPARE(added(before), QStringList());
        // The opposite difference to added(): paths that were there before the push and are gone
        // after it.
        QCOMPARE(sorted(before.work - tree(m_env->workDir())), QStringList()); // page folder kept
        QCOMPARE(errors.count(), 0);
    }

    // ---- Entry names ----

    void entryNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QStringList>("expectedAdded");
        QTest::addColumn<QStringList>("expectedErrors");

        const QString img = "Resources/data/assets/img/";
        const QStringList firstOnly{img + "first.png"};
        // An absolute path into the outside folder, so if the name were followed, the file would
        // appear in the snapshot as "OUTSIDE/x".
        const QByteArray absolute = QFile::encodeName(m_outside.path()) + "/x";
        // The literals with \x01 and \x7f are split in two because a hex escape takes in every hex
        // digit that follows, and 'b' is one: "\x01b" would be a single character.
        const QList<QByteArray> escapes{"../x", absolute, "a/../../x", "C:x", "a\x01" "b", ".", "..",
                                        "a/..", "a\nb", "a\x7f" "b", ""};
        // For type 3 a bad name ends the package quietly: first.png is already written, later.png
        // is not, and no error is signalled. The row titles are percent-encoded to keep control
        // characters readable, with "/" left as it is.
        for (const QByteArray &name : escapes)
            QTest::addRow("type 3 \"%s\" stops", name.toPercentEncoding("/").constData())
                << 3 << name << firstOnly << QStringList();
        QTest::newRow("type 4 \"../x\" stops")
            << 4 << QByteArray("../x") << QStringList{"Resources/data/first.png"} << QStringList();
        // Type 2 treats the same names differently: the bad entry is reported as a file that could
        // not be opened, and the entries after it are still written.
        for (const QByteArray &name : {QByteArray("../x"), QByteArray("a\nb"), QByteArray(), QByteArray("C:x")})
            QTest::addRow("type 2 \"%s\" reported", name.toPercentEncoding("/").constData())
                << 2 << name << QStringList() << QStringList{"Open file failed: " + QString::fromUtf8(name)};
        // Folders count as added paths too, so "new" and "new/deeper" stand in the list beside the
        // file.
        QTest::newRow("type 3 sub-folders made")
            << 3 << QByteArray("new/deeper/x.png")
            << QStringList{img + "first.png", img + "later.png", img + "new", img + "new/deeper",
                           img + "new/deeper/x.png"}
            << QStringList();
        // "./dot//x.png" must come out as dot/x.png: a "." part and a doubled slash inside the
        // name are harmless, and later.png shows that the package went on.
        QTest::newRow("type 3 dot parts inside")
            << 3 << QByteArray("./dot//x.png")
            << QStringList{img + "dot", img + "dot/x.png", img + "first.png", img + "later.png"} << QStringList();
        // Unlike type 3, type 2 makes no sub-folders, so opening sub/x.json fails for want of the
        // folder and is reported.
        QTest::newRow("type 2 sub-folder is not made")
            << 2 << QByteArray("sub/x.json") << QStringList() << QStringList{"Open file failed: sub/x.json"};
    }
    void entryNames()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, name);
        QFETCH(QStringList, expectedAdded);
        QFETCH(QStringList, expectedErrors);
        const Snapshot before = snapshot();
        QSignalSpy errors(m_server.get(), &DataServer::writeDataError);
        // A guard, since a failed check returns from the function at once. QFile::remove() does
        // not delete folders, so those made below the picture folder go with the removal of that
        // folder, which is then copied afresh from the run folder.
        auto removeAdded = qScopeGuard([&] {
            for (const QString &p : sorted(tree(m_env->workDir()) - before.work))
                QFile::remove(work(p));
            QDir(work(kImg)).removeRecursively(); // the copy is made again below
            TestEnv::copyTree(TestEnv::runDir() + "/" + kImg, work(kImg));
        });
        // The entry under test stands between two plain ones. first.png tells whether work had
        // begun, later.png whether the package went on after the middle entry.
        QVERIFY(push(PackageBuilder(type).add("first.png", "1").add(name, "bad").add("later.png", "3").bytes()));
        QStringList got;
        for (const QVariantList &args : errors)
            got << args.at(0).toString();
        QCOMPARE(got, expectedErrors);
        QStringList addedElsewhere = added(before);
        if (type == 2) {
            // The page folder was emptied first: it holds exactly what was written.
            QCOMPARE(sorted(tree(work(kPages))), (QStringList{"first.png", "later.png"}));
            // Keeps the paths that do not begin with the page folder, by a negative lookahead. Its
            // content was checked just above, so expectedAdded lists only what landed elsewhere,
            // which for the type 2 rows is nothing.
            addedElsewhere = addedElsewhere.filter(QRegularExpression("^(?!" + QString(kPages) + "/)"));
        }
        QCOMPARE(addedElsewhere, expectedAdded);
    }

    void linksInThePath_data()
    {
        QTest::addColumn<QString>("link");       // below the picture folder
        QTest::addColumn<QString>("linkTarget"); // "OUTSIDE/..." or relative to the link
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QStringList>("expectedAdded");

        const QString img = "Resources/data/assets/img/";
        // "OUTSIDE/" becomes the outside folder's path when the row runs. The entry sub/x.png
        // looks harmless by its name alone; only the link on disk takes it out of the picture
        // folder.
        QTest::newRow("folder link outside") << "sub" << "OUTSIDE/" << QByteArray("sub/x.png")
                                             << QStringList{img + "first.png"};
        // Here the sub-folder would have to be made first. A folder created through the link would
        // show as "OUTSIDE/new" even if no file followed.
        QTest::newRow("new folder through a link outside")
            << "sub" << "OUTSIDE/" << QByteArray("sub/new/x.png") << QStringList{img + "first.png"};
        QTest::newRow("file link outside") << "t.png" << "OUTSIDE/t.png" << QByteArray("t.png")
                                           << QStringList{img + "first.png"};
        // The target does not exist, so a plain test for existence finds nothing at this name,
        // while opening it for writing would create the file outside.
        QTest::newRow("dangling file link") << "d.png" << "OUTSIDE/none.png" << QByteArray("d.png")
                                            << QStringList{img + "first.png"};
        // A link in place of the file itself stops the package even when it points inside. Its
        // target is the first.png that the same package has just written.
        QTest::newRow("file link inside") << "in.png" << "first.png" << QByteArray("in.png")
                                          << QStringList{img + "first.png"};
        // A folder link that stays inside is followed. The file is listed under its real place,
        // icons/x.png, and later.png shows that the package went on.
        QTest::newRow("folder link inside")
            << "in" << "icons" << QByteArray("in/x.png")
            << QStringList{img + "first.png", img + "icons/x.png", img + "later.png"};
    }
    void linksInThePath()
    {
        QFETCH(QString, link);
        QFETCH(QString, linkTarget);
        QFETCH(QByteArray, name);
        QFETCH(QStringList, expectedAdded);
        QVERIFY(QDir().mkpath(work(QString(kImg) + "/icons")));
        // Gives the outside folder a file with known content. Writing through the link would
        // change the content without adding a path, which added() cannot see, so the content is
        // read again at the end.
        QVERIFY(writeFile(m_outside.filePath("t.png"), "keep"));
        QString target = linkTarget;
        target.replace("OUTSIDE", m_outside.path());
        QVERIFY(QFile::link(target, work(QString(kImg) + "/" + link)));
        // Taken after the link and its targets are set up, so they do not count as added by the
        // package.
        const Snapshot before = snapshot();
        // removeRecursively() deletes links themselves and does not go into their targets. The
        // outside folder is then emptied and made again under the same path, because the following
        // rows still use it.
        auto restore = qScopeGuard([&] {
            QDir(work(kImg)).removeRecursively();
            TestEnv::copyTree(TestEnv::runDir() + "/" + kImg, work(kImg));
            QDir(m_outside.path()).removeRecursively();
            QDir().mkpath(m_outside.path());
        });
        QVERIFY(push(PackageBuilder(3).add("first.png", "1").add(name, "bad").add("later.png", "3").bytes()));
        QCOMPARE(added(before), expectedAdded);
        QCOMPARE(readFile(m_outside.filePath("t.png")), QByteArray("keep"));
        QVERIFY(!QFileInfo(m_outside.filePath("none.png")).exists());
    }

    // ---- Whole-package checks ----

    void malformedPackagesWriteNothing_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::newRow("negative packetSize")
            << PackageBuilder(2).add("a.json", "x").setPacketSize(-1).bytes();
        QTest::newRow("negative count") << PackageBuilder(2).add("a.json", "x").setCount(-1).bytes();
        QTest::newRow("negative length") << PackageBuilder(2).add("a.json", "x").setLength(0, -5).bytes();
        // A packetSize of 50 cannot hold even one 72-byte entry header.
        QTest::newRow("entry header past packetSize")
            << PackageBuilder(2).add("a.json", "abc").setPacketSize(50).bytes();
        // The packet has room for the entry header and 50 data bytes, while the entry claims 100.
        QTest::newRow("entry data past packetSize")
            << PackageBuilder(2).add("a.json", content(100, 'a')).setPacketSize(72 + 50).bytes();
        // One entry of one byte makes a packetSize of 73. After it nothing is left in which a
        // second entry could start.
        QTest::newRow("more entries counted than sent")
            << PackageBuilder(2).add("a.json", "x").setCount(2).bytes();
        QTest::newRow("length past the end, type 3")
            << PackageBuilder(3).add("a.png", "abc").setLength(0, 1000).bytes();
        // The second entry claims 4 bytes where 3 remain. The first entry is sound, so good.txt
        // staying away shows that the whole package is checked before the first file is written.
        QTest::newRow("good entry, then one past the end, type 4")
            << PackageBuilder(4).add("good.txt", "ok").add("b.txt", "abc").setLength(1, 4).bytes();
    }
    void malformedPackagesWriteNothing()
    {
        QFETCH(QByteArray, package);
        const Snapshot before = snapshot();
        QSignalSpy errors(m_server.get(), &DataServer::writeDataError);
        LogCapture log;
        // The sender is let go as usual; the refusal shows on the receiving side, as one signal
        // and one log line.
        QVERIFY(push(package));
        QCOMPARE(added(before), QStringList());
        QCOMPARE(sorted(before.work - tree(m_env->workDir())), QStringList()); // page folder intact
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QString("Malformed package: project"));
        QCOMPARE(log.count("DataServer: package \"project\" refused, nothing written: "), 1);
    }

    void packetSizeCap()
    {
        // 1073741824 is 2 to the power of 30, one gibibyte. It serves both as the default and as
        // the ceiling: a setting of 0 gives it, and so does 2147483647, the largest 32-bit int.
        QCOMPARE(DataServer::maxPacketSize(), 1073741824); // the shipped setting
        writeIntSetting(work(kConf), "/package/max_size", 0);
        QCOMPARE(DataServer::maxPacketSize(), 1073741824); // unset: the default
        writeIntSetting(work(kConf), "/package/max_size", 2147483647);
        QCOMPARE(DataServer::maxPacketSize(), 1073741824); // never more than memory allows
        writeIntSetting(work(kConf), "/package/max_size", 200);
        auto restore = qScopeGuard([&] { writeIntSetting(work(kConf), "/package/max_size", 1073741824); });
        QCOMPARE(DataServer::maxPacketSize(), 200);

        // At the cap: taken.
        QVERIFY(push(PackageBuilder(4).add("cap.bin", content(128, 'c')).bytes()));
        // 72 bytes of entry header and 128 of data make exactly 200, the cap set above.
        QCOMPARE(readFile(work("Resources/data/cap.bin")), content(128, 'c'));

        // One byte over: the header alone ends the connection, nothing is kept.
        const Snapshot before = snapshot();
        QSignalSpy gone(m_server.get(), &DataServer::disconnected);
        QSignalSpy errors(m_server.get(), &DataServer::writeDataError);
        PieceClient client;
        QVERIFY(client.connectTo(m_port));
        // Here packetSize is 72 + 129 = 201. Only the header is sent and no data ever follows, so
        // the close can come from nothing but the announced size.
        QVERIFY(client.send(PackageBuilder(4).add("over.bin", content(129, 'o')).header()));
        QVERIFY(client.waitClosedByPeer());
        QCOMPARE(gone.count(), 1);
        QCOMPARE(gone.at(0).at(0).toBool(), false);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QString("Malformed package: project"));
        QCOMPARE(added(before), QStringList());

        // The next client starts clean.
        QVERIFY(push(PackageBuilder(4).add("after.bin", "after").bytes()));
        QCOMPARE(readFile(work("Resources/data/after.bin")), QByteArray("after"));
    }

    void hugeHeaderClosesAtOnce()
    {
        QSignalSpy gone(m_server.get(), &DataServer::disconnected);
        PieceClient client;
        QVERIFY(client.connectTo(m_port));
        // 0x7FFFFFFF is 2147483647, about twice the cap. Only the header goes out, so the server
        // has to decide on the announced size without waiting for the data.
        QVERIFY(client.send(PackageBuilder(4).setCount(1).setPacketSize(0x7FFFFFFF).header()));
        QVERIFY(client.waitClosedByPeer());
        QCOMPARE(gone.count(), 1);
        QCOMPARE(gone.at(0).at(0).toBool(), false);
    }

    // ---- Peers that break off, stall or crowd in ----

    void earlyDisconnectThenACleanClient_data()
    {
        // The cuts count from the start of the package: 76 bytes of package header, 72 of entry
        // header, then 10 of data. So 106 ends inside the entry header, and 150 leaves 2 of the 10
        // data bytes delivered.
        QTest::addColumn<int>("cut");
        QTest::addColumn<QByteArray>("stdoutMark");
        QTest::newRow("mid header") << 40 << QByteArray("get lenght:40");
        QTest::newRow("header only") << 76 << QByteArray("get projectMessage");
        QTest::newRow("mid entry header") << 76 + 30 << QByteArray("get projectMessage");
        QTest::newRow("mid data") << 76 + 72 + 2 << QByteArray("get projectMessage");
    }
    void earlyDisconnectThenACleanClient()
    {
        QFETCH(int, cut);
        QFETCH(QByteArray, stdoutMark);
        StdoutCapture out;
        const Snapshot before = snapshot();
        QSignalSpy gone(m_server.get(), &DataServer::disconnected);
        {
            PieceClient client;
            QVERIFY(client.connectTo(m_port));
            QVERIFY(client.send(PackageBuilder(2).add("broken.json", "0123456789").bytes().left(cut)));
            // Closing before the server has read anything would test a different case, so the test
            // waits for the line that shows it got as far as the package header, or part of it in
            // the first row.
            QTRY_VERIFY_WITH_TIMEOUT(out.text().contains(stdoutMark), kHangGuardMs);
            client.close();
        }
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, kHangGuardMs);
        QCOMPARE(gone.at(0).at(0).toBool(), false);
        QCOMPARE(added(before), QStringList());
        QCOMPARE(sorted(before.work - tree(m_env->workDir())), QStringList());

        // The same server takes the next client, so the bytes kept from the broken package must be
        // gone, or they would be read as the start of this one.
        QVERIFY(push(PackageBuilder(3).add("after.png", "AFTER").bytes()));
        QCOMPARE(gone.count(), 2);
        QCOMPARE(gone.at(1).at(0).toBool(), true);
        QCOMPARE(readFile(work("Resources/data/assets/img/after.png")), QByteArray("AFTER"));
    }

    void stalledClientHoldsTheSlotAndOthersAreSentAway()
    {
        StdoutCapture out;
        const Snapshot before = snapshot();
        QSignalSpy connected(m_server.get(), &DataServer::connected);
        QSignalSpy gone(m_server.get(), &DataServer::disconnected);
        // The package is 76 + 72 + 1000 = 1148 bytes. Its first 500 hold both headers and 352
        // bytes of data, so the transfer is well under way when it stalls.
        const QByteArray package = PackageBuilder(3).add("slow.png", content(1000, 's')).bytes();
        PieceClient first;
        QVERIFY(first.connectTo(m_port));
        QVERIFY(first.send(package.left(500)));
        // Makes sure the first client holds the slot before the second one connects.
        QTRY_VERIFY_WITH_TIMEOUT(out.text().contains("get projectMessage"), kHangGuardMs);

        PieceClient second;
        QVERIFY(second.connectTo(m_port));
        // The result is not checked, because the server may close the connection while the bytes
        // are still going out.
        second.send(PackageBuilder(3).add("intruder.png", "x").bytes());
        QVERIFY(second.waitClosedByPeer());
        // A client turned away for a busy slot causes neither a connected nor a disconnected
        // signal; both counts still belong to the first client alone.
        QCOMPARE(connected.count(), 1);
        QCOMPARE(gone.count(), 0);
        QCOMPARE(added(before), QStringList());

        QVERIFY(first.send(package.mid(500)));
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, kHangGuardMs);
        QCOMPARE(gone.at(0).at(0).toBool(), true);
        QCOMPARE(added(before), QStringList{"Resources/data/assets/img/slow.png"});
        QCOMPARE(readFile(work("Resources/data/assets/img/slow.png")), content(1000, 's'));
    }

    void byteByByte()
    {
        StdoutCapture out; // one "get lenght" line per byte of the header
        // 224 bytes in all: the 76-byte header, 72 + 4 for the first entry and 72 + 0 for the
        // second. The empty last entry means that the package ends with an entry header, and it
        // must still produce an empty file.
        const QByteArray package = PackageBuilder(4).add("dir/trickle.txt", "drip").add("b.txt", "").bytes();
        QSignalSpy gone(m_server.get(), &DataServer::disconnected);
        QSignalSpy done(m_server.get(), &DataServer::recvCompleted);
        PieceClient client;
        QVERIFY(client.connectTo(m_port));
        for (int i = 0; i < package.size(); ++i) {
            QVERIFY(client.send(package.mid(i, 1)));
            // The server shares this thread, so events are processed as the sending goes on, which
            // lets it read many small pieces instead of one large one.
            if (i % 16 == 0)
                QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, kHangGuardMs);
        QCOMPARE(done.count(), 1);
        QCOMPARE(readFile(work("Resources/data/dir/trickle.txt")), QByteArray("drip"));
        QCOMPARE(readFile(work("Resources/data/b.txt")), QByteArray(""));
    }

    // ---- Write failures ----

    void writeFailuresAreReported_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expectedErrors");
        QTest::addColumn<QStringList>("expectedWritten");
        // The name needs a folder called "blocker", but a plain file has that name. Only this
        // entry fails; after.png is still written.
        QTest::newRow("open") << "open" << 2 << QStringList{"Open file failed: blocker/x.png"}
                              << QStringList{"after.png"};
        QTest::newRow("open, zh_CN") << "open" << 0 << QStringList{"打开文件失败: blocker/x.png"}
                                     << QStringList{"after.png"};
        // With the picture folder itself missing and a file in its place there is nowhere to write
        // any entry, so the package ends here. The message names the folder and not an entry.
        QTest::newRow("make dir") << "mkdir" << 2
                                  << QStringList{"Make dir failed: ./Resources/data/assets/img"} << QStringList();
        QTest::newRow("write") << "write" << 2 << QStringList{"Writing file failed: big.bin"}
                               << QStringList{"after.png"};
    }
    void writeFailuresAreReported()
    {
        QFETCH(QString, failure);
        QFETCH(int, language);
        QFETCH(QStringList, expectedErrors);
        QFETCH(QStringList, expectedWritten);
        UIData::instance()->setLanguage(language);
        // After the "make dir" row kImg is a plain file, in the other rows a folder.
        // QFile::remove() deals with the first and removeRecursively() with the second, so the
        // fresh copy starts from nothing either way.
        auto restore = qScopeGuard([&] {
            UIData::instance()->setLanguage(2);
            QFile::remove(work(kImg));
            QDir(work(kImg)).removeRecursively();
            TestEnv::copyTree(TestEnv::runDir() + "/" + kImg, work(kImg));
        });
        PackageBuilder package(3);
        struct rlimit oldLimit = {};
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        // Writing past the file size limit raises SIGXFSZ, which by default ends the process.
        // While it is ignored, the write just fails, and that failure is what the server has to
        // report.
        auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        // Guards run in reverse order of declaration, so the limit is lifted before the other
        // guard copies the picture folder back.
        auto restoreLimit = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &oldLimit);
            std::signal(SIGXFSZ, oldSignal);
        });
        if (failure == "open") {
            QVERIFY(writeFile(work(QString(kImg) + "/blocker"), "a file, not a folder"));
            package.add("blocker/x.png", "x");
        } else if (failure == "mkdir") {
            QVERIFY(QDir(work(kImg)).removeRecursively());
            QVERIFY(writeFile(work(kImg), "a file where the folder belongs"));
        } else {
            package.add("big.bin", content(70000, 'b'));
            struct rlimit small = oldLimit;
            // Only the soft limit is lowered; a process may raise that again up to its hard limit
            // without special rights. big.bin, at 70000 bytes, crosses 65536, while the 5 bytes of
            // after.png stay far below.
            small.rlim_cur = 65536;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        package.add("after.png", "after");
        QSignalSpy errors(m_server.get(), &DataServer::writeDataError);
        QVERIFY(push(package.bytes()));
        QStringList got;
        for (const QVariantList &args : errors)
            got << args.at(0).toString();
        QCOMPARE(got, expectedErrors);
        for (const QString &name : expectedWritten)
            QCOMPARE(readFile(work(QString(kImg) + "/" + name)), QByteArray("after"));
    }

    // ---- Live database files ----

    QStringList databaseFolder() const
    {
        // Hidden files are listed as well, so a temporary copy left under a dot name would also
        // show up when the folder is compared before and after.
        return QDir(work("Resources/data/database")).entryList(QDir::Files | QDir::Hidden);
    }

    // A sound file for each: the main one made from the main schema, the log one from
    // the log schema.
    static QByteArray soundFile(const QByteArray &name)
    {
        // "database/Velstro_Log.db" does not end in "Velstro.db", so the suffix alone tells the
        // two apart.
        if (name.endsWith("Velstro.db"))
            return PeerDbFiles::bytes(PeerDbFiles::Sound);
        // The bytes are read into the result before the temporary folder is removed at the end of
        // the function. A failure gives an empty array, which the caller has to check for.
        QTemporaryDir dir;
        const QString path = dir.path() + "/log.db";
        if (!TempDb::createFromSchema(path, TempDb::logSchemaPath())
            || TempDb::exec(path, "INSERT INTO dp_op_log (id, action) VALUES (1, 'sound')") != 0)
            return QByteArray();
        return readFile(path);
    }

    void databaseFileIsInstalledUnderTheDatabaseLock_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("main") << QByteArray("database/Velstro.db");
        QTest::newRow("log") << QByteArray("database/Velstro_Log.db");
    }
    void databaseFileIsInstalledUnderTheDatabaseLock()
    {
        QFETCH(QByteArray, name);
        const QString file = work("Resources/data/" + QString::fromUtf8(name));
        const QByteArray old = readFile(file);
        // readFile() gives this text for a file that is not there. Without the check the guard
        // below would write the marker itself as the database.
        QVERIFY(old != "<missing>");
        auto restore = qScopeGuard([&] { writeFile(file, old); });
        const QByteArray sound = soundFile(name);
        QVERIFY(!sound.isEmpty());
        const QStringList folderBefore = databaseFolder();

        LogCapture log;
        // Atomic, as the reader thread and the test thread both use them.
        std::atomic<bool> locked{false}, sawOld{true};
        // A table operation's stand-in: holds the lock while the receiver reaches the file,
        // and the file must not change under it.
        std::thread reader([&] {
            std::lock_guard<std::mutex> hold(g_dbMutex);
            locked = true;
            // Limits how long the lock is held if the log line does not come, so that a failing
            // run ends in a failed check and not in a hang.
            QDeadlineTimer deadline(5000);
            while (!log.contains("---------->./Resources/data/" + QString::fromUtf8(name)) && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The log line shows that the receiver has reached the file. The further 200 ms, still
            // under the lock, give a write that ignored the lock time to show before the content
            // is compared.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            sawOld = readFile(file) == old;
        });
        // Destroying a joinable std::thread ends the process, so a check that returns early must
        // still join. On the normal path the guard is dismissed and the join made by hand, because
        // sawOld is final only after it.
        auto join = qScopeGuard([&] { reader.join(); });
        // The push must not start until the lock is held, or the receiver could install the file
        // first and the test would show nothing.
        QTRY_VERIFY_WITH_TIMEOUT(locked.load(), kHangGuardMs);
        QSignalSpy errors(m_server.get(), &DataServer::writeDataError);
        QVERIFY(push(PackageBuilder(4).add(name, sound).bytes()));
        join.dismiss();
        reader.join();
        QVERIFY(sawOld.load());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(readFile(file), sound);
        // No file more in the database folder: the copy went over the old file.
        QCOMPARE(databaseFolder(), folderBefore);
    }

    // What may not replace a live database: reported, logged once, the old file whole
    // and no copy left; the package's other entries are still written.
    void databaseEntriesThatAreRefused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");
        QTest::newRow("garbage") << QByteArray("database/Velstro.db") << content(5000, 'g') << "not an SQLite database file";
        QTest::newRow("view in place of dp_sys_config")
            << QByteArray("database/Velstro.db") << PeerDbFiles::bytes(PeerDbFiles::LoopingView)
            << "it holds the view \"dp_sys_config\"";
        QTest::newRow("trigger on dp_wall_window")
            << QByteArray("database/Velstro.db") << PeerDbFiles::bytes(PeerDbFiles::WipingTrigger)
            << "it holds the trigger";
        // A sound database in itself, but the wrong one for the name it is sent under: the check
        // depends on which file is to be replaced.
        QTest::newRow("main file as the log database")
            << QByteArray("database/Velstro_Log.db") << PeerDbFiles::bytes(PeerDbFiles::Sound)
            << "the table \"dp_op_log\" is missing";
        // For a database even an empty entry is refused, while byteByByte() shows that an ordinary
        // entry of length 0 is written as an empty file.
        QTest::newRow("empty entry") << QByteArray("database/Velstro.db") << QByteArray() << "not an SQLite database file";
    }
    void databaseEntriesThatAreRefused()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        const QString file = work("Resources/data/" + QString::fromUtf8(name));
        const QByteArray old = readFile(file);
        QVERIFY(old != "<missing>");
        auto restore = qScopeGuard([&] { writeFile(file, old); QFile::remove(work("Resources/data/after.bin")); });
        const QStringList folderBefore = databaseFolder();

        QSignalSpy errors(m_server.get(), &DataServer::writeDataError);
        LogCapture log;
        QVERIFY(push(PackageBuilder(4).add(name, data).add("after.bin", "after").bytes()));
        QCOMPARE(readFile(file), old);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), "Writing file failed: " + QString::fromUtf8(name));
        QCOMPARE(log.count("DataServer: entry \"" + QString::fromUtf8(name) + "\" not installed: "), 1);
        // The reason is looked for anywhere in the log; if it is absent, the refusal lines that
        // were logged are printed with the failure.
        QVERIFY2(log.contains(reason), qPrintable(log.lines().filter("not installed").join('\n')));
        QCOMPARE(readFile(work("Resources/data/after.bin")), QByteArray("after"));
        QCOMPARE(databaseFolder(), folderBefore);
        // The live file still works for the client.
        QCOMPARE(TempDb::query(work("Resources/data/database/Velstro.db"), "PRAGMA quick_check"), QStringList{"ok"});
    }

    // A database file refused in its preparation leaves nothing waiting to be installed:
    // the sound file of the next package replaces the live one.
    void soundFileAfterARefusedOne_data()
    {
        QTest::addColumn<QByteArray>("refused");
        QTest::newRow("garbage") << content(5000, 'g');
        QTest::newRow("trigger") << PeerDbFiles::bytes(PeerDbFiles::WipingTrigger);
    }
    void soundFileAfterARefusedOne()
    {
        QFETCH(QByteArray, refused);
        const QString file = work("Resources/data/database/Velstro.db");
        const QByteArray old = readFile(file);
        QVERIFY(old != "<missing>");
        auto restore = qScopeGuard([&] { writeFile(file, old); });
        const QStringList folderBefore = databaseFolder();
        const QByteArray sound = PeerDbFiles::bytes(PeerDbFiles::Sound);
        // The sound file must differ from the live one, or the final comparison would hold without
        // anything having been installed.
        QVERIFY(!sound.isEmpty() && sound != old);

        QSignalSpy errors(m_server.get(), &DataServer::writeDataError);
        QVERIFY(push(PackageBuilder(4).add("database/Velstro.db", refused).bytes()));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(readFile(file), old);
        QVERIFY(push(PackageBuilder(4).add("database/Velstro.db", sound).bytes()));
        // Still 1: the spy spans both packages, so the second one added no error of its own.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(readFile(file), sound);
        QCOMPARE(databaseFolder(), folderBefore);
    }

    // While a database file of one package is being prepared, the next package is refused
    // at its header with one line, so no package waits in memory behind it; once the first
    // is installed a package is taken again.
    void packageRefusedWhileADatabaseIsPrepared()
    {
        const QString file = work("Resources/data/database/Velstro.db");
        const QByteArray old = readFile(file);
        QVERIFY(old != "<missing>");
        auto restore = qScopeGuard([&] { writeFile(file, old); QFile::remove(work(QString(kImg) + "/later.bin")); });
        // Large enough to take a while to check and index (seconds), so the next package
        // comes while it is prepared.
        QTemporaryDir dir;
        // The file is built outside the working folder, so making it leaves the live database
        // alone.
        const QString large = dir.path() + "/large.db";
        QVERIFY(makeLargeUnindexed(large, 300000));
        const QByteArray largePackage = PackageBuilder(4).add("database/Velstro.db", readFile(large)).bytes();
        const QByteArray later = PackageBuilder(3).add("later.bin", content(4000, 'l')).bytes();

        LogCapture log;
        QSignalSpy gone(m_server.get(), &DataServer::disconnected);
        OtherComputer sender(m_port, largePackage);
        // The receiver lets the client go once the package is in, before the database is
        // installed. That opens the span in which the second package has to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!gone.isEmpty(), kHangGuardMs);
        QCOMPARE(m_server->databasesPending(), 1);

        PieceClient second;
        QVERIFY(second.connectTo(m_port) && second.send(later));
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 2, kHangGuardMs);
        // In contrast to a client turned away for a busy slot, this one is accepted and then ended
        // with disconnected(false), so the count goes up to 2.
        QCOMPARE(gone.at(1).at(0).toBool(), false);
        QCOMPARE(log.count("DataServer: package \"project\" refused, nothing written: a database file of an earlier "
                           "package is still being prepared"),
                 1);
        QVERIFY(!QFileInfo::exists(work(QString(kImg) + "/later.bin")));

        // Up to ten minutes instead of the usual guard time, as checking and indexing 300000 rows
        // can be slow on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->databasesPending(), 0, 600000);
        QVERIFY(sender.finish());
        // Rows are counted instead of comparing bytes, since the preparation adds the missing
        // indexes and the installed file is no longer the one that was sent.
        QCOMPARE(TempDb::query(file, "SELECT count(*) FROM dp_wall_window"), QStringList{"300000"});
        // The very same bytes that were refused a moment ago are taken now, so the refusal
        // depended on the time and not on the package.
        QVERIFY(push(later));
        QCOMPARE(readFile(work(QString(kImg) + "/later.bin")), content(4000, 'l'));
    }

    // A large main database in a package, without the client's indexes (an older client's
    // file): writing, flushing, checking and indexing it takes seconds, none of them on the
    // GUI thread, which only renames the copy; judged against the same run's idle GUI, and
    // shown beside the small sound file's figures. The large file is installed whole, with
    // the indexes made.
    void largeDatabaseIsPreparedOffTheGuiThread()
    {
        const QString file = work("Resources/data/database/Velstro.db");
        const QByteArray old = readFile(file);
        QVERIFY(old != "<missing>");
        auto restore = qScopeGuard([&] { writeFile(file, old); });
        QTemporaryDir dir;
        const QString large = dir.path() + "/large.db";
        constexpr int kRows = 600000;
        QVERIFY(makeLargeUnindexed(large, kRows));
        const QByteArray largeBytes = readFile(large);
        const QByteArray smallBytes = PeerDbFiles::bytes(PeerDbFiles::Sound);
        QVERIFY(!smallBytes.isEmpty());
        const QByteArray largePackage = PackageBuilder(4).add("database/Velstro.db", largeBytes).bytes();
        const QByteArray smallPackage = PackageBuilder(4).add("database/Velstro.db", smallBytes).bytes();

        QSignalSpy errors(m_server.get(), &DataServer::writeDataError);
        // Sent and waited for until installed; the GUI thread's waits meanwhile are measured.
        const auto install = [&](const QByteArray &package) {
            QSignalSpy gone(m_server.get(), &DataServer::disconnected);
            OtherComputer sender(m_port, package);
            QTRY_VERIFY_WITH_TIMEOUT(!gone.isEmpty(), kHangGuardMs);
            QTRY_COMPARE_WITH_TIMEOUT(m_server->databasesPending(), 0, 600000);
            // Joining blocks the GUI thread, so it comes after the client was let go, when the
            // sender has next to nothing left to do.
            QVERIFY(sender.finish());
        };
        GuiHoldCheck hold;
        // The small file takes the same path first. Its figures are printed for comparison, and
        // only those of the large file are judged.
        const GuiHoldFigures small = hold.measure([&](int) { install(smallPackage); });
        QCOMPARE(readFile(file), smallBytes);
        const GuiHoldFigures figures = hold.measure([&](int) { install(largePackage); });
        qInfo("small file (%d bytes): %s", smallBytes.size(), qPrintable(small.text()));
        qInfo("large file (%d bytes): %s", largeBytes.size(), qPrintable(figures.text()));
        QVERIFY2(!figures.held(), qPrintable(figures.text()));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(TempDb::query(file, "SELECT count(*) FROM dp_wall_window"), QStringList{QString::number(kRows)});
        // The three indexes are those that makeLargeUnindexed() dropped, on wall, id and source.
        // Indexes that SQLite makes by itself are named sqlite_autoindex_..., so the pattern does
        // not count them.
        QCOMPARE(TempDb::query(file, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'dp_wall_window_%' AND "
                                     "type = 'index'"),
                 QStringList{"3"});
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDataServer)
#include "tst_dataserver.moc"
