#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/devsmantain.h"
#include "pages/controltype.h"
#include "pages/pageenv.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"
#include "scenes/scenelistframe.h"
#include "sources/previewframe.h"
#include "sources/previewitemwidget.h"
#include "sources/sourcestackedwidget.h"
#include "wall/mywallstackedwidget.h"
#include "wall/screen.h"
#include "wall/screenbuttonlistframe.h"
#include "widgets/audiovolume.h"
#include "widgets/loading.h"
#include "widgets/myqbutton.h"
#include "widgets/qprogressindicator.h"
#include "widgets/searchwidget.h"

#include "artifacts.h"
#include "fakesearchworker.h"
#include "grabprobe.h"
#include "logcapture.h"
#include "pagefixturedb.h"
#include "plainvideoviews.h"
#include "testenv.h"
#include "testfiles.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QtTest>

// Sizes below are those of the offscreen platform's one 800 x 600 screen; at Qt Test's
// fixed 96 dpi the Fusion style's title bar is 24 pixels high, so a page takes 800 x 576.
namespace {

QColor pixel(QWidget *w, QPoint at)
{
    return w->grab().toImage().pixelColor(at);
}

} // namespace

class TestPageWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void construction();
    void scaledFromDesignSize();
    void scaleRect_data();
    void scaleRect();
    void background_data();
    void background();
    void factoryCreatesNothingForIgnoredTypes();
    void findControlReturnsFirst();
    void resizeStoresThePageSize();
    void geometryChanges();
    void rotation_data();
    void rotation();
    void loadingOverlay();
    void loadingOverlayGrab();
    void destructorLogsAndReleases();
    void shippedPages_data();
    void shippedPages();
    void screenshotOfFirstPage();

private:
    QScopedPointer<TestEnv> m_env;
};

void TestPageWidget::init()
{
    m_env.reset();
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
}

void TestPageWidget::cleanup()
{
    PageEnv::setPortraitProbe({});
}

void TestPageWidget::construction()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    QCOMPARE(page.objectName(), QString("PageWidget"));
    QVERIFY(page.isWindow());
    QCOMPARE(page.pageWidth(), 800);
    QCOMPARE(page.pageHeight(), 576);
    QCOMPARE(page.size(), QSize(800, 576));
    QCOMPARE(page.designWidth(), 800);
    QCOMPARE(page.designHeight(), 576);
    QCOMPARE(page.mainPage(), 1);
    QCOMPARE(page.placeId(), 1);
    QCOMPARE(page.pageFolder(), QString("./"));
    QCOMPARE(page.currentWallId(), -1);
    QCOMPARE(page.currentWallType(), -1);
    QVERIFY(page.controls().isEmpty());
    QVERIFY(page.backgroundPicture().isNull());
    QWidget *drag = page.findChild<QWidget *>("dragwidget");
    QVERIFY(drag);
    QCOMPARE(drag, page.dragPicture());
    QCOMPARE(drag->size(), QSize(160, 90));
    QVERIFY(drag->isHidden());
    QVERIFY(page.loadingOverlay());
    QVERIFY(page.loadingOverlay()->isHidden());
}

// A 1920 x 1080 design on the 800 x 576 page.
void TestPageWidget::scaledFromDesignSize()
{
    const QString file = m_env->path("p/page.json");
    QVERIFY(writeFile(file, R"({"Control":[{"type":"Page","w":1920,"h":1080},{"type":"Label"}]})"));
    PageWidget page(1, 0, file);
    QCOMPARE(page.designWidth(), 1920);
    QCOMPARE(page.designHeight(), 1080);
    CommonKeys keys = PageWidget::startingKeys();
    QCOMPARE(keys.fontsize, 14);
    page.readCommonKeys(QJsonObject{{"x", 960}, {"y", 540}, {"w", 201}, {"h", 108}}, &keys);
    QCOMPARE(keys.x, 400);
    QCOMPARE(keys.y, 288);
    QCOMPARE(keys.w, 83);
    QCOMPARE(keys.h, 57);
    QCOMPARE(page.resolveImagePath("a\\b.png"), QFileInfo(file).absolutePath() + "/b.png");
}

void TestPageWidget::scaleRect_data()
{
    QTest::addColumn<QRect>("in");
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QRect>("out");
    QTest::newRow("1920x1080 to 1280x720") << QRect(100, 50, 201, 33) << QSize(1920, 1080) << QSize(1280, 720)
                                          << QRect(67, 33, 134, 22);
    QTest::newRow("halves away from zero") << QRect(-1, 1, 3, 5) << QSize(2, 2) << QSize(3, 3)
                                          << QRect(-2, 2, 5, 8);
    QTest::newRow("swap 1920x1040") << QRect(960, 520, 192, 104) << QSize(1920, 1040) << QSize(1040, 1920)
                                   << QRect(520, 960, 104, 192);
    QTest::newRow("old size 0 leaves the value") << QRect(5, 6, 7, 8) << QSize(0, 0) << QSize(100, 100)
                                                << QRect(5, 6, 7, 8);
}

void TestPageWidget::scaleRect()
{
    QFETCH(QRect, in);
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(QRect, out);
    QCOMPARE(PageWidget::scaleRect(in, from.width(), to.width(), from.height(), to.height()), out);
}

void TestPageWidget::background_data()
{
    QTest::addColumn<QByteArray>("pageElement");
    QTest::addColumn<QString>("expected"); // colour at a free point; empty: none drawn
    QTest::addColumn<bool>("picture");
    QTest::newRow("no page element") << QByteArray() << QString() << false;
    QTest::newRow("colour only") << QByteArray(R"({"type":"Page","normalBkColor":"#1b1f2a"},)")
                                 << QString("#1b1f2a") << false;
    QTest::newRow("neither: default picture") << QByteArray(R"({"type":"Page","w":1920},)")
                                              << QString() << true;
    QTest::newRow("picture from the page folder")
        << QByteArray(R"({"type":"Page","normalBkColor":"#000000","normal_image_path":"pics\\bg.png"},)")
        << QString("#ff0000") << true;
}

void TestPageWidget::background()
{
    QFETCH(QByteArray, pageElement);
    QFETCH(QString, expected);
    QFETCH(bool, picture);
    const QString file = m_env->path("p/page.json");
    QVERIFY(writeFile(file, "{\"Control\":[" + pageElement + R"({"type":"Label"}]})"));
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(m_env->path("p/bg.png")));
    PageWidget page(1, 0, file);
    QCOMPARE(!page.backgroundPicture().isNull(), picture);
    if (!expected.isEmpty())
        QCOMPARE(pixel(&page, QPoint(5, 5)).name(), expected);
    if (picture && expected.isEmpty()) {
        // The bundled picture, decoded at the page's size.
        const QImage bg(m_env->path("Resources/data/assets/img/main_bg.jpg"));
        QVERIFY(!bg.isNull());
        QCOMPARE(page.backgroundPicture().size(), page.size());
    }
}

void TestPageWidget::factoryCreatesNothingForIgnoredTypes()
{
    PageWidget page(1, 0, "none.json");
    for (const char *type : {"Button", "TimeLabel", "PreviewFrame", "VideoWidget", "Matrix", "Page", "",
                             " VirWall", "NoSuchType"})
        QCOMPARE(page.createControl(type, QJsonObject{{"type", type}, {"x", 1}, {"w", 5}}), 0);
    QVERIFY(page.controls().isEmpty());
    QVERIFY(!page.findControl(CtVirWall));
}

void TestPageWidget::findControlReturnsFirst()
{
    PageWidget page(1, 0, "none.json");
    QVERIFY(!page.findControl(29));
    QWidget *first = new QWidget(&page);
    QWidget *second = new QWidget(&page);
    page.addControl({nullptr, 31, 0, "PageWidget", "", "null"});
    page.addControl({first, 29, 0, "PageWidget", "", "a"});
    page.addControl({second, 29, 0, "PageWidget", "", "b"});
    QCOMPARE(page.findControl(29), first);
    QCOMPARE(page.findControl(31), static_cast<QWidget *>(nullptr));
    QCOMPARE(page.controls().size(), 3);
    QCOMPARE(page.controls()[2].name, QString("b"));
}

// Other parts read the size of the page last resized from GlobalData.
void TestPageWidget::resizeStoresThePageSize()
{
    GlobalData *global = GlobalData::instance();
    const int oldWidth = global->pageWidth(), oldHeight = global->pageHeight();
    const auto restore = qScopeGuard([=] {
        global->setPageWidth(oldWidth);
        global->setPageHeight(oldHeight);
    });
    PageWidget page(1, 1, "page.json");
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.resize(640, 360);
    QTRY_COMPARE(global->pageWidth(), 640);
    QCOMPARE(global->pageHeight(), 360);
}

void TestPageWidget::geometryChanges()
{
    PageWidget page(1, 0, "none.json");
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QWidget *control = new QWidget(&page);
    control->setGeometry(100, 50, 200, 100);
    page.addControl({control, 2, 0, "PageWidget", "", "c"});
    QCOMPARE(page.size(), QSize(800, 576));

    page.onAvailableGeometryChanged(QRect(0, 0, 800, 616)); // width kept
    QCOMPARE(page.size(), QSize(800, 576));
    QCOMPARE(control->geometry(), QRect(100, 50, 200, 100));
    page.onAvailableGeometryChanged(QRect(0, 0, 400, 576)); // height kept
    QCOMPARE(page.size(), QSize(800, 576));

    LogCapture log;
    page.onAvailableGeometryChanged(QRect(0, 0, 400, 288));
    QTRY_COMPARE(page.size(), QSize(400, 288));
    QCOMPARE(control->geometry(), QRect(50, 25, 100, 50));
    QCOMPARE(page.pageWidth(), 400);
    QCOMPARE(page.pageHeight(), 288);
    const QStringList lines = log.lines().filter("onAvailableGeometryChanged");
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("onAvailableGeometryChanged 0 0 QRect(0,0 400x288) QRect("), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("onAvailableGeometryChanged 0 0 QRect("), qPrintable(lines[1]));
    QCOMPARE(log.types().count(QtWarningMsg), 2);
}

// The offscreen screen cannot turn, so the orientation comes through the probe. A page
// that the page manager hid turns as well, and the next change starts from the turned size.
void TestPageWidget::rotation_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown page") << true;
    QTest::newRow("hidden page") << false;
}

void TestPageWidget::rotation()
{
    QFETCH(bool, shown);
    bool portrait = false;
    PageEnv::setPortraitProbe([&portrait] { return portrait; });
    PageWidget page(1, 0, "none.json");
    QVERIFY(!page.isPortrait());
    if (shown) {
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }
    QWidget *control = new QWidget(&page);
    control->setGeometry(40, 30, 80, 60);
    page.addControl({control, 2, 0, "PageWidget", "", "c"});
    QCOMPARE(page.size(), QSize(800, 576));

    portrait = true;
    LogCapture log;
    page.onAvailableGeometryChanged(QRect(0, 0, 800, 600));
    QVERIFY(page.isPortrait());
    QTRY_COMPARE(page.size(), QSize(576, 800));
    QCOMPARE(control->geometry(), QRect(29, 42, 58, 83));
    QCOMPARE(page.pageWidth(), 576);
    QCOMPARE(page.pageHeight(), 800);
    const QStringList lines = log.lines().filter("onAvailableGeometryChanged");
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("onAvailableGeometryChanged 1 0 QRect("), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("onAvailableGeometryChanged 1 1 QRect(0,0 576x800) "), qPrintable(lines[1]));

    // A second portrait report changes nothing when the area keeps its width.
    page.onAvailableGeometryChanged(QRect(0, 0, 576, 10));
    QCOMPARE(page.size(), QSize(576, 800));
    QCOMPARE(control->geometry(), QRect(29, 42, 58, 83));

    // A later change of both sides maps from the turned size.
    page.onAvailableGeometryChanged(QRect(0, 0, 596, 830));
    QTRY_COMPARE(page.size(), QSize(596, 830));
    QCOMPARE(control->geometry(), QRect(30, 44, 60, 86));
}

void TestPageWidget::loadingOverlay()
{
    PageWidget page(1, 0, "none.json");
    Loading *overlay = page.loadingOverlay();
    page.showLoading(true, "wait");
    QVERIFY(overlay->isHidden()); // a hidden page shows no overlay
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.showLoading(true, "wait");
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->geometry(), QRect(0, 0, 800, 576));
    // Four tenths of the screen's shorter side.
    QCOMPARE(overlay->panel()->size(), QSize(240, 240));
    QCOMPARE(overlay->panel()->tipText(), QString("wait"));
    QCOMPARE(overlay->panel()->pos(), QPoint(280, 168)); // centred on the page
    QVERIFY(overlay->findChild<QWidget *>("loadingTipText")->isVisible());
    QVERIFY(overlay->findChild<QWidget *>("cancelBtn")->isHidden());
    QVERIFY(overlay->panel()->isAnimating());
    QVERIFY(overlay->panel()->wheel()->isAnimated());
    QVERIFY(overlay->panel()->wheel()->isVisible());
    QTRY_VERIFY(overlay->panel()->wheel()->angle() != 0); // it turns
    page.showLoading(false, QString());
    QVERIFY(overlay->isHidden());
    QVERIFY(!overlay->panel()->isAnimating());
    QVERIFY(!overlay->panel()->wheel()->isAnimated());
}

// The panel is nearly white and the page shows through the rest of the overlay.
void TestPageWidget::loadingOverlayGrab()
{
    const QString file = m_env->path("p/page.json");
    QVERIFY(writeFile(file, R"({"Control":[{"type":"Page","normalBkColor":"#1b1f2a"}]})"));
    PageWidget page(1, 0, file);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.showLoading(true, "x");
    const QImage shot = page.grab().toImage();
    QVERIFY(keepArtifact(shot, "page_loading.png"));
    const auto near = [](QColor c, int r, int g, int b) {
        return qAbs(c.red() - r) <= 2 && qAbs(c.green() - g) <= 2 && qAbs(c.blue() - b) <= 2;
    };
    // The 240 x 240 panel spans (280, 168) to (519, 407): white at alpha 230 over the page.
    for (const QPoint at : {QPoint(283, 171), QPoint(516, 171), QPoint(283, 404), QPoint(516, 404)})
        QVERIFY2(near(shot.pixelColor(at), 233, 233, 234), qPrintable(shot.pixelColor(at).name()));
    for (const QPoint at : {QPoint(277, 165), QPoint(522, 165), QPoint(277, 410), QPoint(522, 410)})
        QVERIFY2(near(shot.pixelColor(at), 0x1b, 0x1f, 0x2a), qPrintable(shot.pixelColor(at).name()));
}

void TestPageWidget::destructorLogsAndReleases()
{
    auto *page = new PageWidget(1, 0, "gone.json");
    QPointer<QWidget> control = new QWidget(page);
    // A registered widget that is no child of the page goes too, on the next turn of the loop.
    QPointer<QWidget> loose = new QWidget;
    page->addControl({control, 2, 0, "PageWidget", "", "c"});
    page->addControl({loose, 2, 0, "PageWidget", "", "loose"});
    page->addControl({nullptr, 31, 0, "PageWidget", "", "none"});
    LogCapture log;
    delete page;
    QVERIFY(log.lines().contains("PageWidget::~PageWidget() gone.json"));
    QVERIFY(!control);
    QVERIFY(loose);
    QTRY_VERIFY(!loose);
}

void TestPageWidget::shippedPages_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("picture");
    for (const char *lang : {"zh_cn", "zh_tw", "en", "ru"}) {
        QTest::newRow(qPrintable(QString("%1/main").arg(lang)))
            << QString("Resources/data/Project/config/%1/main.json").arg(lang) << "#1b1f2a" << false;
        QTest::newRow(qPrintable(QString("%1/tools").arg(lang)))
            << QString("Resources/data/Project/config/%1/tools.json").arg(lang) << "" << true;
    }
}

void TestPageWidget::shippedPages()
{
    QFETCH(QString, file);
    QFETCH(QString, color);
    QFETCH(bool, picture);
    PageWidget page(1, 0, m_env->path(file));
    QCOMPARE(page.designWidth(), 1920);
    QCOMPARE(page.designHeight(), 1080);
    QCOMPARE(page.backgroundColor(), color);
    QCOMPARE(!page.backgroundPicture().isNull(), picture);
    QCOMPARE(page.pageFolder(), QFileInfo(m_env->path(file)).absolutePath());
}

// Page 0 of the shipped English index, shown and grabbed; the picture is kept.
void TestPageWidget::screenshotOfFirstPage()
{
    QPointer<FakeSearchWorker> search;
    PageManager::setSearchWorkerFactory([&search] { return search = new FakeSearchWorker; });
    // The end of the search restarts the node polling: it stops again with the test.
    auto restore = qScopeGuard([] {
        PageManager::setSearchWorkerFactory({});
        DevsMantain::instance()->stopStatePoll();
        DevsMantain::instance()->stopEncoderPoll();
    });
    PageManager manager;
    QVector<PageFileInfo> list;
    manager.getPageList(list);
    QVERIFY(!list.isEmpty());
    DbPaths shipped(m_env->path("Resources/data/database/Velstro.db"),
                    m_env->path("Resources/data/database/Velstro_Log.db"));
    PageWidget page(1, list[0].mainPage, QString::fromUtf8(list[0].file));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage shot = page.grab().toImage();
    QVERIFY(keepArtifact(shot, "page0.png"));

    QCOMPARE(shot.size(), QSize(800, 576));
    // A point that no control covers: left of the wall, above the scene strip
    // ((340, 835) of the 1920 x 1080 design).
    QCOMPARE(shot.pixelColor(QPoint(141, 445)).name(), QString("#1b1f2a"));
    QVERIFY(page.loadingOverlay()->isHidden());

    // With no wall or matrix in the shipped database the wall stack shows its own colour
    // and no wall is current.
    auto *stack = qobject_cast<MyWallStackedWidget *>(page.findControl(CtVirWall));
    QVERIFY(stack);
    QCOMPARE(stack->count(), 0);
    QCOMPARE(shot.pixelColor(stack->geometry().center()).name(), QString("#101318"));
    QCOMPARE(page.currentWallType(), -1);
    QCOMPARE(page.currentWallId(), -1);

    // The search box: the button right of the line edit and 80 pixels wide, whatever the
    // page's scale; its background inside the rounded corner.
    auto *searchBox = qobject_cast<SearchWidget *>(page.findControl(CtSearchWidget));
    QVERIFY(searchBox);
    const QRect edit = searchBox->lineEdit()->geometry().translated(searchBox->pos());
    const QRect button = searchBox->button()->geometry().translated(searchBox->pos());
    QVERIFY2(button.left() > edit.right(), qPrintable(QString("%1 / %2").arg(button.left()).arg(edit.right())));
    QCOMPARE(button.width(), 80);
    QCOMPARE(shot.pixelColor(QPoint(button.left() + 4, button.center().y())).name(), QString("#325bab"));

    // The source tab shows its preview strip first.
    auto *sourceTab = qobject_cast<SourceStackedWidget *>(page.findControl(CtSourceTab));
    QVERIFY(sourceTab);
    QCOMPARE(sourceTab->currentIndex(), 0);
    QVERIFY(qobject_cast<PreviewFrame *>(sourceTab->currentWidget()));
    QCOMPARE(sourceTab->currentWidget(), page.findControl(CtPreviewFrame));

    // The wall selector's arrows left and right of its list, drawn with their pictures
    // stretched over them; with no wall or matrix yet, the new strip stays shown.
    auto *selector = qobject_cast<ScreenButtonListFrame *>(page.findControl(CtScreenButtonGroup));
    QVERIFY(selector);
    QVERIFY(selector->isVisible());
    for (const MyQButton *arrow : {selector->prevButton(), selector->nextButton()}) {
        const QRect r(arrow->mapTo(&page, QPoint(0, 0)), arrow->size());
        QCOMPARE(r.width(), 20);
        QCOMPARE(r.height(), selector->height());
        const QImage picture = QImage(arrow->normalPicturePath()).scaled(r.size());
        QVERIFY2(!picture.isNull(), qPrintable(arrow->normalPicturePath()));
        const QColor drawn = shot.pixelColor(r.center());
        QVERIFY2(drawn != QColor("#1b1f2a"), "the page background shows through");
        QVERIFY2(colorNear(drawn, picture.pixelColor(r.center() - r.topLeft()), 16), qPrintable(drawn.name()));
    }
    QVERIFY(selector->prevButton()->x() < selector->listWidget()->x());
    QVERIFY(selector->nextButton()->x() > selector->listWidget()->geometry().right());

    // The paging buttons of the scene strip at its two ends. The shipped database holds no
    // scene, so neither has a page to turn to and both leave their place to the page's
    // background; shown, each draws its arrow picture (the wall selector's) in the middle.
    auto *sceneStrip = qobject_cast<SceneListFrame *>(page.findControl(CtSceneList));
    QVERIFY(sceneStrip);
    QCOMPARE(sceneStrip->pageCount(), 0);
    const struct
    {
        MyQButton *button;
        const char *color;
    } pagingButtons[] = {{sceneStrip->prevBtn(), "#5a4a82"}, {sceneStrip->nextBtn(), "#3f7a66"}};
    for (const auto &paging : pagingButtons) {
        MyQButton *button = paging.button;
        QVERIFY(button->isVisible());
        QCOMPARE(button->contentHidden(), 1);
        const QRect r(button->mapTo(&page, QPoint(0, 0)), button->size());
        QCOMPARE(shot.pixelColor(r.center()).name(), QString("#1b1f2a"));
        QCOMPARE(button->normalBackground(), QString(paging.color));
        button->setContentHidden(0);
        const QImage face = button->grab().toImage();
        button->setContentHidden(1);
        QVERIFY2(!QImage(button->normalPicturePath()).isNull(), qPrintable(button->normalPicturePath()));
        QCOMPARE(face.pixelColor(face.rect().center()).name(), QString("#c8d0e0"));
    }
    QVERIFY(sceneStrip->prevBtn()->x() < sceneStrip->listWidget()->x());
    QVERIFY(sceneStrip->nextBtn()->x() > sceneStrip->listWidget()->geometry().right());

    // The panel buttons of the bottom row and the right column, 6 pixels inside their
    // top-left corner, left of their text: their normal colour, except the source-mode
    // button of the stored mode (0) and the wall-audio button, which starts off.
    const struct
    {
        const char *name;
        const char *color;
    } buttonLooks[] = {
        {"clean", "#3e672e"},      {"totop", "#924170"},       {"tobottom", "#31656e"},
        {"allfull", "#685e2e"},    {"grid2x2", "#76479e"},     {"allgrid", "#2f693e"},
        {"scenesave", "#964446"},  {"plansave", "#425d94"},    {"planstop", "#4f642d"},
        {"osd", "#8e4086"},        {"bgimage", "#2e675c"},     {"kvm", "#785736"},
        {"gototools", "#59479e"},  {"settings", "#34692f"},    {"srcmode0", "#325bab"},
        {"srcmode1", "#37637a"},   {"audiomode0", "#5e612c"},  {"audiomode1", "#824498"},
        {"audiobutton", "#dfe7f2"}, {"audiomute", "#ffffff"},  {"matrixdiv", "#904179"},
        {"matrixdiv3", "#5e479e"}, {"matrixprev", "#2e6667"},  {"matrixnext", "#6d5c31"},
        {"cleanallmatrix", "#6b479e"}, {"hideshow", "#2a6380"},
    };
    auto controlNamed = [](const PageWidget &p, const QString &name) -> QWidget * {
        for (const ControlRecord &record : p.controls())
            if (record.name == name)
                return record.widget;
        return nullptr;
    };
    for (const auto &look : buttonLooks) {
        QWidget *button = controlNamed(page, look.name);
        QVERIFY2(button, look.name);
        const QPoint at = button->geometry().topLeft() + QPoint(6, 6);
        QVERIFY2(shot.pixelColor(at).name() == look.color,
                 qPrintable(QString("%1 at %2").arg(look.name, describePixel(shot, at))));
    }
    // The wall-audio switch is off: its white knob at the left end.
    QWidget *audioSwitch = controlNamed(page, "audioswitch");
    QVERIFY(audioSwitch);
    const QRect switchRect = audioSwitch->geometry();
    const QPoint knob = switchRect.topLeft() + QPoint(switchRect.height() / 2, switchRect.height() / 2);
    QVERIFY2(shot.pixelColor(knob).name() == "#ffffff", qPrintable(describePixel(shot, knob)));
    // The volume slider at 0: the thumb picture's disc at the thumb, the groove picture's
    // bar beyond it.
    auto *volume = qobject_cast<AudioVolume *>(controlNamed(page, "volume"));
    QVERIFY(volume);
    QCOMPARE(volume->value(), 0);
    const QRect thumb = volume->thumbRect().translated(volume->pos());
    const QRect groove = volume->grooveRect().translated(volume->pos());
    QVERIFY2(shot.pixelColor(thumb.center()).name() == "#c8d0e0", qPrintable(describePixel(shot, thumb.center())));
    const QPoint bar((thumb.right() + groove.right()) / 2, groove.center().y());
    QVERIFY2(shot.pixelColor(bar).name() == "#4a5570", qPrintable(describePixel(shot, bar)));
    // The audio label's background, away from its left-aligned text; the logo's middle
    // bar at the picture label's centre.
    QWidget *audioLabel = controlNamed(page, "audiolabel");
    QVERIFY(audioLabel);
    const QPoint labelFree = audioLabel->geometry().bottomRight() - QPoint(6, 6);
    QVERIFY2(shot.pixelColor(labelFree).name() == "#232838", qPrintable(describePixel(shot, labelFree)));
    QWidget *logo = controlNamed(page, "logo");
    QVERIFY(logo);
    const QPoint logoCentre = logo->geometry().center();
    QVERIFY2(shot.pixelColor(logoCentre).name() == "#e8ecf4", qPrintable(describePixel(shot, logoCentre)));

    {
        // With the page fixture database the first wall's canvas is the current page. Its
        // sources get tiles: their views are plain widgets here, without OpenGL.
        PlainVideoViews plainViews;
        PageFixtureDb fixture;
        QVERIFY(fixture.fill());
        PageWidget filled(1, list[0].mainPage, QString::fromUtf8(list[0].file));
        auto *filledStack = qobject_cast<MyWallStackedWidget *>(filled.findControl(CtVirWall));
        QVERIFY(filledStack);
        auto *canvas = qobject_cast<Screen *>(filledStack->currentWidget());
        QVERIFY(canvas);
        QCOMPARE(canvas->wallId, PageFixtureDb::kWallId);
        QCOMPARE(filled.currentWallType(), 1);
        QCOMPARE(filled.currentWallId(), PageFixtureDb::kWallId);
        // The screen-cell borders, drawn over the middle lines when shown, stay off here.
        const int showGrid = UIData::instance()->getShowWallNodeGrid();
        UIData::instance()->setShowWallNodeGrid(0);
        auto restoreGrid = qScopeGuard([showGrid] { UIData::instance()->setShowWallNodeGrid(showGrid); });
        // A wall is current: matrix splitting and paging are hidden, so the page shows
        // through where they stand.
        filled.show();
        QVERIFY(QTest::qWaitForWindowExposed(&filled));
        const QImage filledShot = filled.grab().toImage();
        QVERIFY(keepArtifact(filledShot, "page0_filled.png"));
        // The 2 x 2 split grid: dashes of (200, 200, 200) on the canvas's middle lines.
        QCOMPARE(canvas->splitColumnLinesView.size(), 3);
        QCOMPARE(canvas->splitRowLinesView.size(), 3);
        const int middleX = canvas->splitColumnLinesView[1].x1();
        const int middleY = canvas->splitRowLinesView[1].y1();
        QVERIFY(middleX > 0 && middleX < canvas->width() - 1);
        QVERIFY(middleY > 0 && middleY < canvas->height() - 1);
        int dashesX = 0;
        int dashesY = 0;
        for (int y = 2; y < canvas->height() - 2; ++y)
            dashesX += filledShot.pixelColor(canvas->mapTo(&filled, QPoint(middleX, y))) == QColor(200, 200, 200);
        for (int x = 2; x < canvas->width() - 2; ++x)
            dashesY += filledShot.pixelColor(canvas->mapTo(&filled, QPoint(x, middleY))) == QColor(200, 200, 200);
        QVERIFY2(dashesX > canvas->height() / 4, qPrintable(QString::number(dashesX)));
        QVERIFY2(dashesY > canvas->width() / 4, qPrintable(QString::number(dashesY)));
        // Dashed: gaps between the dashes.
        QVERIFY2(dashesX < canvas->height() - 4, qPrintable(QString::number(dashesX)));
        // The source tab's strip shows its first tile wider than tall: a picture above
        // its name, not a sliver.
        auto *filledStrip = qobject_cast<PreviewFrame *>(filled.findControl(CtPreviewFrame));
        QVERIFY(filledStrip);
        QVERIFY(filledStrip->tileCount() > 0);
        QWidget *firstTile = filledStrip->tileAt(0);
        QVERIFY(firstTile->isVisible());
        QVERIFY2(firstTile->width() > firstTile->height(),
                 qPrintable(QString("%1 x %2").arg(firstTile->width()).arg(firstTile->height())));
        for (const char *name : {"matrixdiv", "matrixprev", "matrixnext"}) {
            QWidget *button = controlNamed(filled, name);
            QVERIFY2(button, name);
            QVERIFY2(button->isHidden(), name);
            const QPoint at = button->geometry().topLeft() + QPoint(6, 6);
            QVERIFY2(filledShot.pixelColor(at).name() == "#1b1f2a",
                     qPrintable(QString("%1 at %2").arg(name, describePixel(filledShot, at))));
        }
    }

    // While the start-up search runs, its busy panel sits at the page centre; once the
    // search has ended no panel is left.
    manager.addPage(&page);
    manager.startGetDataLater();
    QTRY_VERIFY_WITH_TIMEOUT(page.loadingOverlay()->isVisible(), 5000);
    const QWidget *panel = page.loadingOverlay()->panel();
    const QRect panelRect(panel->mapTo(&page, QPoint(0, 0)), panel->size());
    QVERIFY2((panelRect.center() - QPoint(400, 288)).manhattanLength() <= 2,
             qPrintable(QStringLiteral("panel at %1,%2 %3x%4").arg(panelRect.x()).arg(panelRect.y())
                            .arg(panelRect.width()).arg(panelRect.height())));
    const QImage searching = page.grab().toImage();
    QVERIFY(keepArtifact(searching, "page0_searching.png"));
    const QPoint inPanel = panelRect.topLeft() + QPoint(8, 8);
    QVERIFY2(searching.pixelColor(inPanel).lightness() > 200, qPrintable(searching.pixelColor(inPanel).name()));
    QVERIFY(search);
    search->finish();
    QVERIFY(page.loadingOverlay()->isHidden());
    const QImage after = page.grab().toImage();
    QCOMPARE(after.pixelColor(inPanel), shot.pixelColor(inPanel));
    QCOMPARE(after.pixelColor(QPoint(141, 445)).name(), QString("#1b1f2a"));
}

QTEST_MAIN(TestPageWidget)
#include "tst_pagewidget.moc"
