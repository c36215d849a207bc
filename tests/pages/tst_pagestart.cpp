// The page index and the page windows as start-up uses them.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "logcapture.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"
#include "testenv.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStyle>
#include <QtTest>

#include <memory>

// Checks how page files are found through a project index and how page windows are sized, shown
// and hidden. The index tests write small project files into one config folder, let PageManager
// read them and compare the entries appended to the list. The window tests build real PageWidget
// objects and look at their size and visibility. PageManager, UIData and GlobalData are single
// instances for the whole process, so pages added or flags set by one test are still there for the
// next.
class TestPageManager : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    // Dereferences m_env, so it can be called only after initTestCase has created it.
    QString enDir() const { return m_env->path("Resources/data/Project/config/en"); }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        // Language 2 goes with the "en" folder that enDir() names; change the two together.
        UIData::instance()->setLanguage(2);
    }
    void init()
    {
        // Empties the folder before each test: a leftover a.projectui would come first by name and
        // be read instead of the new test's index.
        QDir(enDir()).removeRecursively();
        QVERIFY(QDir().mkpath(enDir()));
    }

    void readsOnlyTheFirstIndexInNameOrder()
    {
        QVERIFY(writeFile(enDir() + "/p1.json", "{}"));
        QVERIFY(writeFile(enDir() + "/p2.json", "{}"));
        QVERIFY(writeFile(enDir() + "/b.projectui", R"({"Page":[{"File":"p2.json"}]})"));
        QVERIFY(writeFile(enDir() + "/c.projectui.bak", R"({"Page":[{"File":"p2.json"}]})"));
        QVERIFY(QDir().mkpath(enDir() + "/0.projectui")); // a folder, not an index
        // Of the seven entries only the last two count: a bare string, an object without File, a
        // numeric File, a missing file and a folder are skipped.
        QVERIFY(writeFile(enDir() + "/a.projectui", R"({"Page":[
            "p1.json", {}, {"File": 3}, {"File": "missing.json"}, {"File": "."},
            {"File": "p1.json", "MainPage": 1, "PlaceId": 4},
            {"File": "p2.json", "MainPage": "1", "PlaceId": "2"}]})"));
        QVector<PageFileInfo> list;
        PageManager::instance()->getPageList(list);
        QCOMPARE(list.size(), 2);
        QCOMPARE(QString::fromUtf8(list[0].file), QFileInfo(enDir() + "/p1.json").absoluteFilePath());
        QCOMPARE(list[0].mainPage, 1);
        QCOMPARE(list[0].placeId, 4);
        QCOMPARE(QString::fromUtf8(list[1].file), QFileInfo(enDir() + "/p2.json").absoluteFilePath());
        // MainPage "1" and PlaceId "2" are strings, not numbers, so both read as 0.
        QCOMPARE(list[1].mainPage, 0);
        QCOMPARE(list[1].placeId, 0);
    }

    void unusableIndexAddsNothing_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::newRow("not JSON") << QByteArray("{\"Page\":[");
        QTest::newRow("an array") << QByteArray(R"([{"File":"p1.json"}])");
        QTest::newRow("no Page") << QByteArray(R"({"Pages":[{"File":"p1.json"}]})");
        QTest::newRow("Page not an array") << QByteArray(R"({"Page":{"File":"p1.json"}})");
    }
    void unusableIndexAddsNothing()
    {
        QFETCH(QByteArray, index);
        // The page file exists, so an empty result can only come from the index itself.
        QVERIFY(writeFile(enDir() + "/p1.json", "{}"));
        QVERIFY(writeFile(enDir() + "/a.projectui", index));
        QVector<PageFileInfo> list(1);
        PageManager::instance()->getPageList(list);
        QCOMPARE(list.size(), 1); // appended to, never cleared
    }

    void missingLanguageFolderAddsNothing()
    {
        QVERIFY(QDir(enDir()).removeRecursively());
        QVector<PageFileInfo> list;
        PageManager::instance()->getPageList(list);
        QVERIFY(list.isEmpty());
    }

    void pageFrameTakesTheAvailableArea()
    {
        PageWidget page(1, 1, "page.json");
        QCOMPARE(page.objectName(), QString("PageWidget"));
        QVERIFY(page.isWindow());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // With 1080 pixels available and a title bar of 30, for example, the page is 1050 high.
        QCOMPARE(page.size(), QSize(area.width(), area.height() - page.style()->pixelMetric(QStyle::PM_TitleBarHeight)));
        page.show();
        page.resize(640, 360);
        // The resize may arrive later, hence the wait; the height is then expected along with the
        // width.
        QTRY_COMPARE(GlobalData::instance()->pageWidth(), 640);
        QCOMPARE(GlobalData::instance()->pageHeight(), 360);
    }

    void openPageShowsOneMaximizedAndHidesTheOthers()
    {
        PageManager *manager = PageManager::instance();
        QList<PageWidget *> pages;
        for (int i = 0; i < 3; ++i) {
            // Indexes 0 to 2 match these pages only because no earlier test adds a page to the
            // shared manager.
            pages.append(new PageWidget(1, 0, QString("p%1.json").arg(i)));
            manager->addPage(pages.last());
        }
        LogCapture log;
        manager->openPage(1);
        QCOMPARE(log.lines().filter("openPage11"), QStringList({"MainWindow::openPage11 1"}));
        QVERIFY(!pages[0]->isVisible());
        QVERIFY(pages[1]->isVisible());
        QVERIFY(pages[1]->isMaximized());
        QVERIFY(!pages[2]->isVisible());

        manager->openPage(0);
        QVERIFY(pages[0]->isVisible());
        QVERIFY(!pages[1]->isVisible());

        manager->openPage(3); // outside the list: every page hidden
        for (PageWidget *page : pages)
            QVERIFY(!page->isVisible());
    }

    void devsMantainStartsOnce()
    {
        PageManager *manager = PageManager::instance();
        // Holds only while nothing earlier in this process has started it.
        QVERIFY(!manager->devsMantainStarted());
        manager->startDevsMantain();
        manager->startDevsMantain();
        QVERIFY(manager->devsMantainStarted());
    }
};

QTEST_MAIN(TestPageManager)
#include "tst_pagestart.moc"
