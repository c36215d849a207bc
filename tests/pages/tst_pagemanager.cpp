// The page manager: the page index, showing and switching pages, node polling and the
// page-level function settings.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/walltable.h"
#include "net/devsmantain.h"
#include "pages/pageenv.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"

#include "fakecards.h"
#include "lockholder.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "loopbackguard.h"
#include "dbtestutil.h"
#include "testenv.h"
#include "testfiles.h"

#include <QLabel>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <cstring>

namespace {

// Relative to the folder that TestEnv sets up; pageList resolves it through m_env->path before it
// removes or fills anything there.
const QString kLangDir = QStringLiteral("Resources/data/Project/config/en");

// A page that records the refreshes it is asked for.
class RecordingPage : public PageWidget
{
public:
    // The log is borrowed, so it has to outlive the page. Pages given the same log write into one
    // list, which shows the order of refreshes across pages as well as within one.
    explicit RecordingPage(const QString &file, QStringList *log)
        : PageWidget(1, 0, file), m_log(log)
    {
    }
    // Writes the file name without its folder and the number asked for, so refresh(1) on a page
    // made from "a.json" adds "a.json:1".
    void refresh(int what) override
    {
        *m_log << QStringLiteral("%1:%2").arg(QFileInfo(pageFile()).fileName()).arg(what);
        // The entry is written before the page does its own refresh, so the log keeps the order in
        // which the calls came in.
        PageWidget::refresh(what);
    }

private:
    QStringList *m_log;
};

} // namespace

// Drives a PageManager mostly the way pages do, by emitting their signals, and checks the result
// by page visibility, captured log lines, the poller's reported operations or datagrams received
// on loopback. The poller, the change flags, GlobalData and UIData outlive a single test, so what
// a test changes in them has to be put back.
class TestPageManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pageList_data();
    void pageList();
    void openPage_data();
    void openPage();
    void switchPage();
    void closedPageLeavesTheList();
    void startDevsMantainOnce();
    void funcSettingRefresh_data();
    void funcSettingRefresh();
    void displayPower_data();
    void displayPower();
    void displayPowerFromSelectedCard_data();
    void displayPowerFromSelectedCard();
    void displayPowerWithoutDatabase();
    void everyPageSaysWhileTheDatabaseIsHeld();

private:
    QScopedPointer<TestEnv> m_env;
    QStringList m_pollCalls; // the poller's operations, in the order called
    // Kept so that cleanup can end the connection. Its context object is this test object, which
    // lives through all tests; without the disconnect each init would add one more connection and
    // every operation would be recorded several times.
    QMetaObject::Connection m_pollWatch;
};

void TestPageManager::init()
{
    // Runs before every data row, so each row gets a folder of its own and may delete or overwrite
    // files in it.
    m_env.reset(new TestEnv);
    m_pollCalls.clear();
    m_pollWatch = connect(DevsMantain::instance(), &DevsMantain::pollOperation, this,
                          [this](const QString &name) { m_pollCalls << name; });
    QVERIFY(m_env->isValid());
}

// Runs after a failed check too: the next test starts from the folder, the poller's
// record and the change flags as they were.
void TestPageManager::cleanup()
{
    m_env.reset();
    disconnect(m_pollWatch);
    // The poller is a singleton and is not destroyed with the PageManager that started it, so a
    // test that called startDevsMantain would otherwise leave it polling into the next one.
    DevsMantain::instance()->stopStatePoll();
    DevsMantain::instance()->stopEncoderPoll();
    // The row "arg 0 keeps the flags" ends with both flags still set; without these resets the
    // tests after it would start with changes pending.
    PageEnv::setWallsChanged(false);
    PageEnv::setSourcesChanged(false);
}

// The list the page index gives, after an entry the list held before: it is appended
// to, never cleared. Entries read "<file in the language folder> <main page> <place id>".
void TestPageManager::pageList_data()
{
    QTest::addColumn<QString>("folder"); // "shipped" as the build lays it out, "fresh" emptied, "missing"
    QTest::addColumn<QVariantMap>("files"); // written into the language folder; a name ending in '/' is a folder
    QTest::addColumn<QStringList>("expected");

    // Has to match the record that pageList places in the list beforehand: earlier.json, main page
    // 1, place id 9.
    const QString before = QStringLiteral("earlier.json 1 9");
    const QVariantMap pages{{"p1.json", "{}"}, {"p2.json", "{}"}};
    // Copies the two pages on each call and adds the index as a.projectui, so rows can extend
    // their own map without touching one another.
    const auto withIndex = [&pages](const QString &index) {
        QVariantMap files = pages;
        files.insert("a.projectui", index);
        return files;
    };

    QTest::newRow("shipped index") << "shipped" << QVariantMap()
                                   << QStringList({before, "main.json 1 1", "tools.json 0 1"});

    // The decoys surround a.projectui in name order: the folder 0.projectui sorts before it,
    // b.projectui is a valid index after it, and the two c names merely contain the suffix. Since
    // all of these name p2.json, a p2.json in the result would show that a wrong one was read.
    QVariantMap firstInNameOrder = withIndex(R"({"Page":[{"File":"p1.json"}]})");
    firstInNameOrder.insert("0.projectui/", QString()); // a folder, not an index
    firstInNameOrder.insert("b.projectui", R"({"Page":[{"File":"p2.json"}]})");
    firstInNameOrder.insert("c.projectui.bak", R"({"Page":[{"File":"p2.json"}]})");
    firstInNameOrder.insert("c.projectuix", R"({"Page":[{"File":"p2.json"}]})");
    QTest::newRow("only the first index in name order") << "fresh" << firstInNameOrder
                                                        << QStringList({before, "p1.json 0 0"});

    // A path that needs more than the record's 1023 bytes.
    QString deep;
    // Five folder names of 220 letters with a slash each make 5 * 221 = 1105 bytes, over the limit
    // even before the language folder is put in front, while each single name stays short enough
    // for common file systems.
    for (int i = 0; i < 5; ++i)
        deep += QString(220, QChar('a' + i)) + '/';
    deep += "deep.json";
    // The usable p2.json comes last, so the row also shows that a bad entry is skipped and does
    // not end the reading. $DIR is replaced in pageList when the index is written, and %1 becomes
    // the long path.
    QVariantMap unusable = withIndex(QString(R"({"Page":["p1.json", {}, {"MainPage":1}, {"File":3},
        {"File":"missing.json"}, {"File":"."}, {"File":"sub"}, {"File":"../outside.json"},
        {"File":"$DIR/p1.json"}, {"File":"$DIR/../outside.json"}, {"File":"%1"}, {"File":"p2.json"}]})")
                                         .arg(deep));
    unusable.insert("sub/", QString());
    // This file and the deep one really exist, so their entries are dropped because of where they
    // lie or how long the path is, not because the file is missing.
    unusable.insert("../outside.json", "{}");
    unusable.insert(deep, "{}");
    QTest::newRow("entries naming no usable page file") << "fresh" << unusable
                                                        << QStringList({before, "p2.json 0 0"});

    // Only JSON numbers count: the second entry gives "1" and "2" as strings and comes out as 0 0,
    // yet the page itself is kept.
    QTest::newRow("main page and place id")
        << "fresh"
        << withIndex(R"({"Page":[{"File":"p1.json","MainPage":1,"PlaceId":4},
            {"File":"p2.json","MainPage":"1","PlaceId":"2"}]})")
        << QStringList({before, "p1.json 1 4", "p2.json 0 0"});
    // A MainPage other than 1 is read as 0, while the place id 3 beside it is still taken.
    QTest::newRow("main page 2") << "fresh" << withIndex(R"({"Page":[{"File":"p2.json","MainPage":2,"PlaceId":3}]})")
                                 << QStringList({before, "p2.json 0 3"});

    // One page file however often and however spelt: the first entry wins.
    QString repeats = R"({"File":"p2.json","PlaceId":5})";
    const QStringList spellings{"p1.json", "./p1.json", "link.json", ".//p1.json", "$DIR/p1.json"};
    // Entry i uses spelling i % 5, so each of the five spellings comes up 60 times. The first, i =
    // 0, is plain p1.json with place id 0, hence the expected "p1.json 1 0"; a later entry winning
    // would show another place id.
    for (int i = 0; i < 300; ++i)
        repeats += QString(R"(,{"File":"%1","MainPage":1,"PlaceId":%2})").arg(spellings[i % spellings.size()]).arg(i);
    // Repeats p2.json without a place id; the 5 from the first entry must remain.
    repeats += R"(,{"File":"p2.json"})";
    QVariantMap repeated = withIndex(R"({"Page":[)" + repeats + "]}");
    repeated.insert("link.json", "@p1.json"); // a link to p1.json
    QTest::newRow("a page listed 300 times") << "fresh" << repeated
                                             << QStringList({before, "p2.json 0 5", "p1.json 1 0"});

    // More distinct pages than are read: the first ones in index order.
    QVariantMap many;
    QString manyEntries;
    QStringList firstPages{before};
    // Eight pages more than the limit, each with a file that exists, so only the limit can keep
    // the last ones out. The expected list stops growing at kMaxPages.
    for (int i = 0; i < PageManager::kMaxPages + 8; ++i) {
        const QString name = QString("m%1.json").arg(i, 2, 10, QChar('0'));
        many.insert(name, "{}");
        manyEntries += QString(i ? "," : "") + R"({"File":")" + name + R"("})";
        if (i < PageManager::kMaxPages)
            firstPages << name + " 0 0";
    }
    many.insert("a.projectui", R"({"Page":[)" + manyEntries + "]}");
    QTest::newRow("more pages than are read") << "fresh" << many << firstPages;

    // From this row on there is no index that can be used, and the list must come back with just
    // its earlier entry.
    QTest::newRow("no index") << "fresh" << pages << QStringList({before});
    QTest::newRow("index not JSON") << "fresh" << withIndex("{\"Page\":[") << QStringList({before});
    QTest::newRow("index an array") << "fresh" << withIndex(R"([{"File":"p1.json"}])") << QStringList({before});
    QTest::newRow("no Page") << "fresh" << withIndex(R"({"Pages":[{"File":"p1.json"}]})")
                             << QStringList({before});
    QTest::newRow("Page not an array") << "fresh" << withIndex(R"({"Page":{"File":"p1.json"}})")
                                       << QStringList({before});
    QTest::newRow("no language folder") << "missing" << QVariantMap() << QStringList({before});
}

void TestPageManager::pageList()
{
    QFETCH(QString, folder);
    QFETCH(QVariantMap, files);
    QFETCH(QStringList, expected);
    const QString dir = m_env->path(kLangDir);
    // "fresh" and "missing" both remove the folder as laid out; only "fresh" creates it again.
    // Rows for "missing" therefore must not list files.
    if (folder != "shipped")
        QVERIFY(QDir(dir).removeRecursively());
    if (folder == "fresh")
        QVERIFY(QDir().mkpath(dir));
    // The key and value choose what is made: a key ending in '/' a folder, a value starting with
    // '@' a link to the rest of the value, anything else a file with that content. The map runs in
    // key order, so link.json is made before the p1.json it points to; the link resolves once that
    // file is written.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.key().endsWith('/'))
            QVERIFY(QDir().mkpath(dir + '/' + it.key()));
        else if (it.value().toString().startsWith('@'))
            QVERIFY(QFile::link(it.value().toString().mid(1), dir + '/' + it.key()));
        else
            QVERIFY(writeFile(dir + '/' + it.key(), it.value().toString().replace("$DIR", dir).toUtf8()));
    }

    PageManager manager;
    QVector<PageFileInfo> list(1);
    std::strcpy(list[0].file, "earlier.json");
    list[0].mainPage = 1;
    list[0].placeId = 9;
    // Started just before the call, so that only lines logged from here on are counted.
    LogCapture log;
    manager.getPageList(list);
    // One line for what was left out, none when nothing was.
    const QByteArray tag = QTest::currentDataTag();
    // Compares with the row names in pageList_data, so renaming either row there has to be
    // followed here. The same message covers repeated pages and pages beyond the limit, and it
    // must come once however many entries were dropped.
    const bool leftOut = tag == "a page listed 300 times" || tag == "more pages than are read";
    QCOMPARE(log.count("entries repeat a page"), leftOut ? 1 : 0);
    QStringList entries;
    for (const PageFileInfo &info : qAsConst(list)) {
        QString file = QString::fromUtf8(info.file);
        // Strips the test folder, which differs between runs, so that rows can name files relative
        // to it. The earlier entry has no such prefix and stays as it is.
        if (file.startsWith(dir + '/'))
            file = file.mid(dir.size() + 1);
        entries << QStringLiteral("%1 %2 %3").arg(file).arg(info.mainPage).arg(info.placeId);
    }
    QCOMPARE(entries, expected);
}

void TestPageManager::openPage_data()
{
    QTest::addColumn<int>("before"); // the page open first; -1 none
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shown"); // -1: every page hidden
    QTest::addColumn<QStringList>("log");
    QTest::newRow("page 0 first") << -1 << 0 << 0 << QStringList({"MainWindow::openPage11 0"});
    QTest::newRow("page 1 after page 0") << 0 << 1 << 1 << QStringList({"MainWindow::openPage11 1"});
    QTest::newRow("page 0 after page 2") << 2 << 0 << 0 << QStringList({"MainWindow::openPage11 0"});
    // Three pages are added, so 3 is the first index past the end. Such an index still hides the
    // page that was open, but logs no opening.
    QTest::newRow("past the list") << 1 << 3 << -1 << QStringList();
    QTest::newRow("negative") << 0 << -1 << -1 << QStringList();
}

void TestPageManager::openPage()
{
    QFETCH(int, before);
    QFETCH(int, index);
    QFETCH(int, shown);
    QFETCH(QStringList, log);
    PageManager manager;
    // Declared after the manager and so destroyed before it; the manager has to cope with pages
    // that go first, which closedPageLeavesTheList checks on its own.
    PageWidget p0(1, 0, "p0.json"), p1(1, 0, "p1.json"), p2(1, 0, "p2.json");
    PageWidget *const pages[] = {&p0, &p1, &p2};
    for (PageWidget *page : pages)
        manager.addPage(page);
    if (before >= 0)
        manager.openPage(before);
    // Begins after the preparing openPage, so the log holds only the call under test.
    LogCapture capture;
    manager.openPage(index);
    QCOMPARE(capture.lines().filter("openPage11"), log);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(pages[i]->isVisible(), i == shown);
    // windowState is a set of flags, so the maximized bit is tested alone and other bits may be
    // set beside it.
    if (shown >= 0)
        QVERIFY(pages[shown]->windowState() & Qt::WindowMaximized);
}

void TestPageManager::switchPage()
{
    PageManager manager;
    // x and y have the same file name in different folders. The signal carries only the file name,
    // and the page added first, x, is the one chosen.
    PageWidget x(1, 0, "/data/x/b.json"), y(1, 0, "/data/y/b.json"), z(1, 0, "/data/z/c.json");
    manager.addPage(&x);
    manager.addPage(&y);
    manager.addPage(&z);
    manager.openPage(2);
    emit z.signalSwitchPage("b.json");
    QVERIFY(z.isHidden());
    QVERIFY(x.isVisible());
    QVERIFY(y.isHidden());

    emit x.signalSwitchPage("B.json"); // names compare case-sensitively
    LogCapture log;
    // An unknown name must leave the shown page in place and only log, unlike openPage with a bad
    // index, which hides every page.
    emit x.signalSwitchPage("nowhere.json");
    QVERIFY(x.isVisible());
    QVERIFY(y.isHidden() && z.isHidden());
    QVERIFY(log.lines().contains("PageManager::slotSwitchPage no page nowhere.json"));
}

// A page closed before the manager is not reached again (a store's report coming later
// would otherwise call a page that is gone), and switching goes to the pages left.
void TestPageManager::closedPageLeavesTheList()
{
    PageManager manager;
    PageWidget x(1, 0, "/data/x/a.json");
    // On the heap so that it can be deleted while the manager is still alive.
    auto *y = new PageWidget(1, 0, "/data/y/b.json");
    manager.addPage(&x);
    manager.addPage(y);
    QCOMPARE(manager.pages().size(), 2);
    delete y;
    QCOMPARE(manager.pages(), QVector<PageWidget *>{&x});
    LogCapture log;
    emit x.signalSwitchPage("b.json");
    QVERIFY(x.isVisible());
    QVERIFY(log.lines().contains("PageManager::slotSwitchPage no page b.json"));
}

void TestPageManager::startDevsMantainOnce()
{
    PageManager manager;
    QVERIFY(!manager.devsMantainStarted());
    manager.startDevsMantain();
    // The second call must do nothing: the exact comparison below would fail on any operation
    // recorded twice. It also fixes the order, both lists loaded before either poll starts.
    manager.startDevsMantain();
    QVERIFY(manager.devsMantainStarted());
    QCOMPARE(m_pollCalls,
             QStringList({"loadEncoderList(-1)", "loadNodeList(-1)", "startStatePoll", "startEncoderPoll"}));
}

void TestPageManager::funcSettingRefresh_data()
{
    QTest::addColumn<bool>("walls");
    QTest::addColumn<bool>("sources");
    QTest::addColumn<int>("arg");
    QTest::addColumn<QStringList>("refreshes");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("walls only") << true << false << 1 << QStringList({"a.json:0", "b.json:0"}) << false << true;
    QTest::newRow("sources only") << false << true << 1 << QStringList({"a.json:1", "b.json:1"}) << true << true;
    // With both flags set, each page is refreshed with 1 for the sources and then 0 for the walls,
    // and the first page is finished before the next begins.
    QTest::newRow("both") << true << true << 1
                          << QStringList({"a.json:1", "a.json:0", "b.json:1", "b.json:0"}) << true << true;
    QTest::newRow("neither") << false << false << 1 << QStringList() << false << true;
    // With arg 0 no page is refreshed and the flags stay set, but the changed sources still
    // restart the polling.
    QTest::newRow("arg 0 keeps the flags") << true << true << 0 << QStringList() << true << false;
}

void TestPageManager::funcSettingRefresh()
{
    QFETCH(bool, walls);
    QFETCH(bool, sources);
    QFETCH(int, arg);
    QFETCH(QStringList, refreshes);
    QFETCH(bool, restart);
    QFETCH(bool, cleared);
    PageManager manager;
    // Declared before the pages, which keep a pointer to it.
    QStringList log;
    RecordingPage a("a.json", &log), b("b.json", &log);
    manager.addPage(&a);
    manager.addPage(&b);
    // Polling has to be running before it can be restarted. Its own start operations are then
    // cleared, so the list compared below holds the restart alone.
    manager.startDevsMantain();
    m_pollCalls.clear();
    PageEnv::setWallsChanged(walls);
    PageEnv::setSourcesChanged(sources);
    emit a.signalFuncSetting(0, arg);
    QCOMPARE(log, refreshes);
    // Polling stops before the lists are emptied and starts again only after they are reloaded.
    const QStringList restartCalls = {"stopStatePoll", "stopEncoderPoll", "clearNodeList", "clearEncoderList",
                                      "loadEncoderList(-1)", "loadNodeList(-1)", "startStatePoll",
                                      "startEncoderPoll"};
    QCOMPARE(m_pollCalls, restart ? restartCalls : QStringList());
    QCOMPARE(PageEnv::wallsChanged(), cleared ? false : walls);
    QCOMPARE(PageEnv::sourcesChanged(), cleared ? false : sources);
}

void TestPageManager::displayPower_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("toFirst");
    QTest::addColumn<QByteArray>("toSecond");
    QTest::newRow("on") << 4 << QByteArray("PWR ON") << QByteArray("\xAA\x01\xFF", 3);
    // An empty command is still sent, as a datagram without content. For the second display the
    // stored text is "zz 2": the letters are not hex digits and add nothing, and the single digit
    // 2 becomes the byte 02.
    QTest::newRow("off, empty command") << 5 << QByteArray() << QByteArray("\x02", 1);
}

void TestPageManager::displayPower()
{
    QFETCH(int, type);
    QFETCH(QByteArray, toFirst);
    QFETCH(QByteArray, toSecond);
    // Two loopback addresses let both sockets bind the same port, and show which display each
    // datagram was meant for.
    const QStringList addresses = {"127.0.0.2", "127.0.0.3"};
    QUdpSocket sinks[2];
    for (int i = 0; i < 2; ++i) {
        LoopbackGuard::require(addresses[i]);
        // Bound before the signal is emitted, so the datagrams wait in the sockets until they are
        // read.
        QVERIFY(sinks[i].bind(QHostAddress(addresses[i]), PageManager::kDisplayPowerPort));
    }
    FreshDb db;
    QVERIFY(db.files.isValid());
    // The type column decides how a command is sent: with 1 the text goes out as it stands, with 0
    // it is read as hex, so "AA 01 ff" becomes the three bytes AA 01 FF.
    QCOMPARE(db.mainExec("INSERT INTO dp_node_cmd (ip, on_cmd, off_cmd, type) VALUES "
                                     "('127.0.0.2', 'PWR ON', '', 1), ('127.0.0.3', 'AA 01 ff', 'zz 2', 0)"),
             0);
    PageManager manager;
    PageWidget page(1, 0, "p.json");
    manager.addPage(&page);
    emit page.signalFuncSetting(type, 0);
    const QByteArray expected[2] = {toFirst, toSecond};
    for (int i = 0; i < 2; ++i) {
        // Asks whether a datagram waits, not how many bytes it has, because the empty "off"
        // command arrives with size 0.
        QTRY_VERIFY_WITH_TIMEOUT(sinks[i].hasPendingDatagrams(), 5000);
        const QNetworkDatagram datagram = sinks[i].receiveDatagram();
        QCOMPARE(datagram.data(), expected[i]);
        // Each display gets its command exactly once.
        QVERIFY(!sinks[i].hasPendingDatagrams());
    }
    // Any other type sends nothing: the next datagrams are those of the next "on".
    emit page.signalFuncSetting(6, 0);
    emit page.signalFuncSetting(4, 0);
    const QByteArray on[2] = {QByteArray("PWR ON"), QByteArray("\xAA\x01\xFF", 3)};
    for (int i = 0; i < 2; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(sinks[i].hasPendingDatagrams(), 5000);
        QCOMPARE(sinks[i].receiveDatagram().data(), on[i]);
        QVERIFY(!sinks[i].hasPendingDatagrams());
    }
}

void TestPageManager::displayPowerFromSelectedCard_data()
{
    QTest::addColumn<int>("vlanMode");
    QTest::addColumn<bool>("fromSelected");
    QTest::newRow("network mode 1: the selected card") << 1 << true;
    QTest::newRow("network mode 0: any card") << 0 << false;
}

void TestPageManager::displayPowerFromSelectedCard()
{
    QFETCH(int, vlanMode);
    QFETCH(bool, fromSelected);
    const QString card = QStringLiteral("127.0.0.5");
    LoopbackGuard::require(card);
    QUdpSocket sink;
    QVERIFY(sink.bind(QHostAddress("127.0.0.2"), PageManager::kDisplayPowerPort));
    FreshDb db;
    QVERIFY(db.files.isValid());
    QCOMPARE(db.mainExec("INSERT INTO dp_node_cmd (ip, on_cmd, off_cmd, type) "
                                     "VALUES ('127.0.0.2', 'ON', 'OFF', 1)"),
             0);
    // A made-up card list stands in for the PC's real ones; its card carries a loopback address,
    // so sending from it needs no real network.
    GlobalData::instance()->setInterfaceProvider(fakeCardProvider({fakeCard("eth0", card, "127.0.0.255")}));
    GlobalData::instance()->setSelectedLocalIp(card);
    UIData::instance()->setVlanMode(vlanMode);
    PageManager manager;
    manager.slotFuncSetting(5, 0);
    // Put back before the checks below, since a failing check returns from the function at once
    // and would leave these shared settings to the next test.
    UIData::instance()->setVlanMode(0);
    GlobalData::instance()->setSelectedLocalIp(QString());
    GlobalData::instance()->setInterfaceProvider({});
    QTRY_VERIFY_WITH_TIMEOUT(sink.hasPendingDatagrams(), 5000);
    const QNetworkDatagram datagram = sink.receiveDatagram();
    QCOMPARE(datagram.data(), QByteArray("OFF"));
    // In mode 0 the command must still arrive, but from some address other than the selected
    // card's.
    QCOMPARE(datagram.senderAddress() == QHostAddress(card), fromSelected);
}

void TestPageManager::displayPowerWithoutDatabase()
{
    QUdpSocket sink;
    QVERIFY(sink.bind(QHostAddress("127.0.0.2"), PageManager::kDisplayPowerPort));
    {
        // The path names a folder that does not exist, so the display commands cannot be read.
        DbPaths paths("/nonexistent/folder/Velstro.db", QString());
        PageManager manager;
        manager.slotFuncSetting(4, 0);
    }
    // Nothing was sent: the first datagram to arrive is the one sent after it.
    QUdpSocket marker;
    // Waiting for nothing to arrive would need an arbitrary delay; a known datagram sent
    // afterwards settles it instead. The 6 is the length of "marker", which confirms that it was
    // sent whole.
    QCOMPARE(marker.writeDatagram("marker", QHostAddress("127.0.0.2"), PageManager::kDisplayPowerPort), qint64(6));
    QTRY_VERIFY_WITH_TIMEOUT(sink.hasPendingDatagrams(), 5000);
    QCOMPARE(sink.receiveDatagram().data(), QByteArray("marker"));
}

// Another program holds the database file while this PC's changes wait for it: every
// page shows so, on top and in the operator's language, for as long as it lasts, and
// clicks still reach the page beneath; the banner goes once the changes are stored.
void TestPageManager::everyPageSaysWhileTheDatabaseIsHeld()
{
    FreshDb db;
    PageManager manager;
    PageWidget a(1, 0, "/data/a.json"), b(1, 0, "/data/b.json");
    manager.addPage(&a);
    manager.addPage(&b);
    manager.openPage(0);
    const auto bannerOf = [](PageWidget &page) { return page.findChild<QLabel *>(QStringLiteral("stateBanner")); };
    // Both pages already own a banner before anything goes wrong; it is only hidden.
    QVERIFY(bannerOf(a) && bannerOf(b));
    QVERIFY(bannerOf(a)->isHidden());
    {
        LockHolder holder(db.mainPath());
        // The lock must be in place before the write is posted, otherwise the write could succeed
        // at once and no banner would appear.
        QVERIFY(holder.waitLocked());
        // The write runs on the database thread, so the wait on the lock does not block this one,
        // which has to process events to show the banner.
        DbWorker::instance()->post([] { SQLiteDB::WallTable().updateAudioMode(1, 1); });
        QTRY_VERIFY_WITH_TIMEOUT(bannerOf(a)->isVisible(), kHangGuardMs);
        // In the language of the test's environment, once the database thread has met the
        // lock (a read of the page that failed meanwhile may first say the file fails).
        QTRY_COMPARE_WITH_TIMEOUT(
            bannerOf(a)->text(),
            QStringLiteral("The database is held by another program; changes are saved once it is released."),
            kHangGuardMs);
        // Page b is not the open page, so its banner cannot be visible on screen; its text is
        // compared instead.
        QCOMPARE(bannerOf(b)->text(), bannerOf(a)->text());
        QCOMPARE(bannerOf(a)->geometry().top(), 0);
        QCOMPARE(bannerOf(a)->width(), a.width());
        QVERIFY(bannerOf(a)->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // The holder has gone out of scope and released the file, so the waiting write can finish and
    // the banner must go without any further call.
    QTRY_VERIFY_WITH_TIMEOUT(bannerOf(a)->isHidden(), kHangGuardMs);
    // isHidden looks at the banner's own state, not at its parent's, so the check means something
    // even though page b itself is not shown.
    QVERIFY(bannerOf(b)->isHidden());
}

// The tests create widgets, so they need a QApplication and not a plain core application.
VELSTRO_ISOLATED_TEST_MAIN(TestPageManager, QApplication)
#include "tst_pagemanager.moc"
