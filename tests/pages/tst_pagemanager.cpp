#include "core/globaldata.h"
#include "core/uidata.h"
#include "pages/devsmantain.h"
#include "pages/pageenv.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"

#include "fakecards.h"
#include "logcapture.h"
#include "netns.h"
#include "loopbackguard.h"
#include "dbtestutil.h"
#include "testenv.h"
#include "testfiles.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>


namespace {

const QString kLangDir = QStringLiteral("Resources/data/Project/config/en");

// A page that records the refreshes it is asked for.
class RecordingPage : public PageWidget
{
public:
    explicit RecordingPage(const QString &file, QStringList *log)
        : PageWidget(1, 0, file), m_log(log)
    {
    }
    void refresh(int what) override
    {
        *m_log << QStringLiteral("%1:%2").arg(QFileInfo(pageFile()).fileName()).arg(what);
        PageWidget::refresh(what);
    }

private:
    QStringList *m_log;
};

} // namespace

class TestPageManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void shippedIndex();
    void firstIndexOnlyAndSkippedEntries();
    void noIndex_data();
    void noIndex();
    void openPage();
    void switchPage();
    void startDevsMantainOnce();
    void funcSettingRefresh_data();
    void funcSettingRefresh();
    void displayPower_data();
    void displayPower();
    void displayPowerFromSelectedCard_data();
    void displayPowerFromSelectedCard();
    void displayPowerWithoutDatabase();

private:
    QScopedPointer<TestEnv> m_env;
};

void TestPageManager::init()
{
    m_env.reset(); // restore the previous folder before taking a new one
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    DevsMantain::instance()->clearCalls();
    PageEnv::setWallsChanged(false);
    PageEnv::setSourcesChanged(false);
}

void TestPageManager::shippedIndex()
{
    PageManager manager;
    QVector<PageFileInfo> list;
    manager.getPageList(list);
    QCOMPARE(list.size(), 2);
    QCOMPARE(QString::fromUtf8(list[0].file), m_env->path(kLangDir + "/main.json"));
    QCOMPARE(list[0].mainPage, 1);
    QCOMPARE(list[0].placeId, 1);
    QCOMPARE(QString::fromUtf8(list[1].file), m_env->path(kLangDir + "/tools.json"));
    QCOMPARE(list[1].mainPage, 0);
    QCOMPARE(list[1].placeId, 1);
}

void TestPageManager::firstIndexOnlyAndSkippedEntries()
{
    QDir(m_env->path(kLangDir)).removeRecursively();
    QVERIFY(writeFile(m_env->path(kLangDir + "/page.json"), "{}"));
    QVERIFY(writeFile(m_env->path(kLangDir + "/other.json"), "{}"));
    QVERIFY(writeFile(m_env->path("Resources/data/Project/config/outside.json"), "{}"));
    // A path that needs more than 1023 bytes.
    QString deep;
    for (int i = 0; i < 5; ++i)
        deep += QString(220, QChar('a' + i)) + '/';
    deep += "deep.json";
    QVERIFY(writeFile(m_env->path(kLangDir + '/' + deep), "{}"));
    const QString outside = m_env->path("Resources/data/Project/config/outside.json");
    const QByteArray index = QString(R"({"Page":["page.json",{"MainPage":1},{"File":3},
        {"File":"missing.json"},{"File":"../outside.json"},{"File":"%1"},{"File":"%2"},
        {"File":"page.json","MainPage":2,"PlaceId":"3"}]})").arg(outside, deep).toUtf8();
    QVERIFY(writeFile(m_env->path(kLangDir + "/a.projectui"), index));
    QVERIFY(writeFile(m_env->path(kLangDir + "/b.projectui"), R"({"Page":[{"File":"other.json"}]})"));
    QVERIFY(writeFile(m_env->path(kLangDir + "/c.projectuix"), R"({"Page":[{"File":"other.json"}]})"));

    PageManager manager;
    QVector<PageFileInfo> list;
    manager.getPageList(list);
    QCOMPARE(list.size(), 1);
    QCOMPARE(QString::fromUtf8(list[0].file), m_env->path(kLangDir + "/page.json"));
    QCOMPARE(list[0].mainPage, 0);
    QCOMPARE(list[0].placeId, 0);
}

void TestPageManager::noIndex_data()
{
    QTest::addColumn<QByteArray>("index"); // empty: no index file at all
    QTest::newRow("no index") << QByteArray();
    QTest::newRow("not json") << QByteArray("{\"Page\":[");
    QTest::newRow("array") << QByteArray("[{\"File\":\"main.json\"}]");
    QTest::newRow("Page not an array") << QByteArray("{\"Page\":{\"File\":\"main.json\"}}");
}

void TestPageManager::noIndex()
{
    QFETCH(QByteArray, index);
    QVERIFY(QFile::remove(m_env->path(kLangDir + "/project.projectui")));
    if (!index.isEmpty())
        QVERIFY(writeFile(m_env->path(kLangDir + "/x.projectui"), index));
    PageManager manager;
    QVector<PageFileInfo> list;
    manager.getPageList(list);
    QVERIFY(list.isEmpty());
}

void TestPageManager::openPage()
{
    PageManager manager;
    QVector<PageWidget *> pages;
    for (int i = 0; i < 3; ++i) {
        pages << new PageWidget(1, 0, QString("p%1.json").arg(i));
        manager.addPage(pages.last());
    }
    LogCapture log;
    manager.openPage(0);
    QCOMPARE(log.lines().filter("openPage11"), QStringList({"MainWindow::openPage11 0"}));
    QVERIFY(pages[0]->isVisible());
    QVERIFY(pages[0]->windowState() & Qt::WindowMaximized);
    QVERIFY(pages[1]->isHidden());
    QVERIFY(pages[2]->isHidden());
    manager.openPage(2);
    QVERIFY(pages[0]->isHidden());
    QVERIFY(pages[2]->isVisible());
    manager.openPage(3);
    for (PageWidget *page : pages)
        QVERIFY(page->isHidden());
    qDeleteAll(pages);
}

void TestPageManager::switchPage()
{
    PageManager manager;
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
    emit x.signalSwitchPage("nowhere.json");
    QVERIFY(x.isVisible());
    QVERIFY(y.isHidden() && z.isHidden());
    QVERIFY(log.lines().contains("PageManager::slotSwitchPage no page nowhere.json"));
}

void TestPageManager::startDevsMantainOnce()
{
    PageManager manager;
    manager.startDevsMantain();
    manager.startDevsMantain();
    QCOMPARE(DevsMantain::instance()->calls(),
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
    QTest::newRow("both") << true << true << 1
                          << QStringList({"a.json:1", "a.json:0", "b.json:1", "b.json:0"}) << true << true;
    QTest::newRow("neither") << false << false << 1 << QStringList() << false << true;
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
    QStringList log;
    RecordingPage a("a.json", &log), b("b.json", &log);
    manager.addPage(&a);
    manager.addPage(&b);
    manager.startDevsMantain();
    DevsMantain::instance()->clearCalls();
    PageEnv::setWallsChanged(walls);
    PageEnv::setSourcesChanged(sources);
    emit a.signalFuncSetting(0, arg);
    QCOMPARE(log, refreshes);
    const QStringList restartCalls = {"stopStatePoll", "stopEncoderPoll", "clearNodeList", "clearEncoderList",
                                      "loadEncoderList(-1)", "loadNodeList(-1)", "startStatePoll",
                                      "startEncoderPoll"};
    QCOMPARE(DevsMantain::instance()->calls(), restart ? restartCalls : QStringList());
    QCOMPARE(PageEnv::wallsChanged(), cleared ? false : walls);
    QCOMPARE(PageEnv::sourcesChanged(), cleared ? false : sources);
}

void TestPageManager::displayPower_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("toFirst");
    QTest::addColumn<QByteArray>("toSecond");
    QTest::newRow("on") << 4 << QByteArray("PWR ON") << QByteArray("\xAA\x01\xFF", 3);
    QTest::newRow("off, empty command") << 5 << QByteArray() << QByteArray("\x02", 1);
}

void TestPageManager::displayPower()
{
    QFETCH(int, type);
    QFETCH(QByteArray, toFirst);
    QFETCH(QByteArray, toSecond);
    const QStringList addresses = {"127.0.0.2", "127.0.0.3"};
    QUdpSocket sinks[2];
    for (int i = 0; i < 2; ++i) {
        LoopbackGuard::require(addresses[i]);
        QVERIFY(sinks[i].bind(QHostAddress(addresses[i]), PageManager::kDisplayPowerPort));
    }
    FreshDb db;
    QVERIFY(db.files.isValid());
    QCOMPARE(db.mainExec("INSERT INTO dp_node_cmd (ip, on_cmd, off_cmd, type) VALUES "
                                     "('127.0.0.2', 'PWR ON', '', 1), ('127.0.0.3', 'AA 01 ff', 'zz 2', 0)"),
             0);
    PageManager manager;
    PageWidget page(1, 0, "p.json");
    manager.addPage(&page);
    emit page.signalFuncSetting(type, 0);
    const QByteArray expected[2] = {toFirst, toSecond};
    for (int i = 0; i < 2; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(sinks[i].hasPendingDatagrams(), 5000);
        const QNetworkDatagram datagram = sinks[i].receiveDatagram();
        QCOMPARE(datagram.data(), expected[i]);
        QVERIFY(!sinks[i].hasPendingDatagrams());
    }
    emit page.signalFuncSetting(6, 0); // any other type sends nothing
    QTest::qWait(50);
    QVERIFY(!sinks[0].hasPendingDatagrams() && !sinks[1].hasPendingDatagrams());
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
    GlobalData::instance()->setInterfaceProvider(fakeCardProvider({fakeCard("eth0", card, "127.0.0.255")}));
    GlobalData::instance()->setSelectedLocalIp(card);
    UIData::instance()->setVlanMode(vlanMode);
    PageManager manager;
    manager.slotFuncSetting(5, 0);
    UIData::instance()->setVlanMode(0);
    GlobalData::instance()->setSelectedLocalIp(QString());
    GlobalData::instance()->setInterfaceProvider({});
    QTRY_VERIFY_WITH_TIMEOUT(sink.hasPendingDatagrams(), 5000);
    const QNetworkDatagram datagram = sink.receiveDatagram();
    QCOMPARE(datagram.data(), QByteArray("OFF"));
    QCOMPARE(datagram.senderAddress() == QHostAddress(card), fromSelected);
}

void TestPageManager::displayPowerWithoutDatabase()
{
    QUdpSocket sink;
    QVERIFY(sink.bind(QHostAddress("127.0.0.2"), PageManager::kDisplayPowerPort));
    {
        DbPaths paths("/nonexistent/folder/Velstro.db", QString());
        PageManager manager;
        manager.slotFuncSetting(4, 0);
    }
    QTest::qWait(50);
    QVERIFY(!sink.hasPendingDatagrams());
}

VELSTRO_ISOLATED_TEST_MAIN(TestPageManager, QApplication)
#include "tst_pagemanager.moc"
