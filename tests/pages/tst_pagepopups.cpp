// The page's pop-ups: each one's checks and messages, created once over the whole page
// and re-pointed at every opening, hidden by its exit; the settings page as GlobalData
// sees it; the source context menu and the crop editor (no credentials in the log); the
// KVM window and the source preview with the pausing of every other stream; what the
// page releases when it goes; every pop-up's stand-in, which covers the page until
// Escape or its close button lets the page go again; and the subtitle, corner-logo,
// split-mode and background pop-ups, which cover it until a press outside them or their
// close button.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "pages/panelbuttons.h"
#include "preview/videoclientmanager.h"
#include "scenes/newplanframe.h"
#include "scenes/newsceneframe.h"
#include "scenes/scenepreviewframe.h"
#include "settings/kvmcontrolform.h"
#include "settings/kvmpreviewframe.h"
#include "settings/kvmpreviewwidget.h"
#include "preview/videoview.h"
#include "settings/settinglayout.h"
#include "settings/sourcecropframe.h"
#include "wall/wallvirscreen.h"
#include "wallsetup/allgridsettingframe.h"
#include "wallsetup/newwallosdframe.h"
#include "wallsetup/outputwidget.h"
#include "wallsetup/walllayoutframe.h"
#include "wallsetup/walltablelogoframe.h"
#include "wallsetup/wallosdwidget.h"

#include "db/wallosdtable.h"

#include "dbtestutil.h"
#include "logcapture.h"
#include "packetinjector.h"
#include "popuppage.h"
#include "streamsink.h"
#include "testfiles.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

enum Opener { Grid, Background, Subtitles, Logos, Settings };

// Every way a page opens one of its pop-ups.
enum Entry { SplitModes, BackgroundEntry, SubtitlesEntry, LogosEntry, SettingsEntry, SaveScene, Plans,
             ScenePreview, Crop, Kvm, SourcePreview };

// The target of a background pop-up's preview: "wall type,wall id,address"; empty for
// every other pop-up.
QString previewTarget(QWidget *w)
{
    auto *p = qobject_cast<WallLayoutFrame *>(w);
    if (!p)
        return QString();
    const WallVirScreen *preview = p->layoutWidget()->preview();
    return QStringLiteral("%1,%2,%3").arg(preview->wallType()).arg(preview->wallId()).arg(preview->ip());
}

// What a subtitle or corner-logo editor loaded: "wall type,wall id|item ids"; empty for
// every other pop-up.
QString loadedBy(QWidget *w)
{
    const WallOsdWidget *editor = nullptr;
    if (auto *p = qobject_cast<NewWallOsdFrame *>(w))
        editor = p->editor();
    if (auto *p = qobject_cast<WallTableLogoFrame *>(w))
        editor = p->editor();
    if (!editor)
        return QString();
    QStringList ids;
    for (const OSDInfo &item : editor->items())
        ids << QString::number(item.id);
    return QStringLiteral("%1,%2|%3").arg(editor->wallType()).arg(editor->wallId()).arg(ids.join(','));
}

// Stores a subtitle item of the wall.
bool storeOsd(int wallId, int id)
{
    OSDInfo item;
    std::memset(&item, 0, sizeof item);
    item.id = id;
    item.wall_id = wallId;
    return SQLiteDB::WallOsdTable().insertOne(&item) == 0;
}

const char *kClassOf[] = {"AllGridSettingFrame", "WallLayoutFrame", "NewWallOsdFrame", "WallTableLogoFrame",
                          "SettingLayout"};

const char *kTxUrl = "127.0.0.41:9705/channel=1/stream=0";

// An encoder record with the input size its crop editor starts from.
SourceInfo sizedRecord(const char *id, int type, const char *ip, const char *url, int width, int height)
{
    SourceInfo s = sourceRecord(id, type, ip, url);
    s.width = width;
    s.height = height;
    return s;
}

// True when the live view of the KVM window or source preview is the one view the stream
// registry holds under "<id>_1" (the sub stream).
bool registeredUnder(KvmPreviewFrame *frame, const QString &id)
{
    const QVector<StreamView *> views = VideoClientManager::instance()->views(id + "_1");
    return views.size() == 1 && views.first() == static_cast<StreamView *>(frame->previewWidget()->view());
}

} // namespace

Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Entry)

class TestPagePopups : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keptPopups_data();
    void keptPopups();
    void backgroundFollowsTheNode();
    void logosRaisedAndReopened();
    void backgroundAndGridRelayed();
    void settingsPage();
    void settingsHoldWallList();
    void settingsClosedNeverOpened();
    void sourceMenuAndCrop_data();
    void sourceMenuAndCrop();
    void kvm_data();
    void kvm();
    void kvmPausesOtherStreams();
    void kvmStreamSharedWithAnotherView();
    void sourcePreview_data();
    void sourcePreview();
    void destructionReleases();
    void overlayEditorsLetThePageGo_data();
    void overlayEditorsLetThePageGo();
    void editorsLetThePageGo_data();
    void editorsLetThePageGo();
    void scenePreviewLetsThePageGo_data();
    void scenePreviewLetsThePageGo();
    void splitAndBackgroundLetThePageGo_data();
    void splitAndBackgroundLetThePageGo();
    void realPopupsLetThePageGo_data();
    void realPopupsLetThePageGo();

private:
    void open(Opener opener);
    void open(Entry entry);
    // The one pop-up of that class on the page, or null (failing when there are more).
    QWidget *popupOf(const char *className);
    // A KVM button of the given classification, clicked through the queued route the
    // builder makes.
    void clickKvm(int classification);
    // A page with one button of its own (stopping the plan of the current wall), shown
    // and active; returns the button's centre.
    QPoint pageWithPlanStop();

    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
    QScopedPointer<PopupPage> m_page;
};

void TestPagePopups::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
}

void TestPagePopups::init()
{
    m_db.reset(new FreshDb);
    UIData::instance()->setCurrentSource(SourceInfo{});
    m_page.reset(new PopupPage(*m_env));
}

void TestPagePopups::cleanup()
{
    m_page.reset();
    UIData::instance()->setCurrentSource(SourceInfo{});
    GlobalData::instance()->setSettingsWindow(nullptr);
    VideoClientManager::instance()->pauseAll(false);
    m_db.reset();
}

void TestPagePopups::open(Opener opener)
{
    PageWidget &page = *m_page->page;
    switch (opener) {
    case Grid:
        page.slotOnAllGridSettingButtonClick();
        break;
    case Background:
        page.slotOnBackgroundImageButtonClick();
        break;
    case Subtitles:
        page.slotOnOSDButtonClick();
        break;
    case Logos:
        page.slotOnTableLogoButtonClick();
        break;
    case Settings:
        page.slotOpenSetting();
        break;
    }
}

QWidget *TestPagePopups::popupOf(const char *className)
{
    QWidget *found = nullptr;
    for (QWidget *w : m_page->popups<QWidget>()) {
        if (qstrcmp(w->metaObject()->className(), className) != 0)
            continue;
        if (found)
            QTest::qFail("more than one pop-up of a class", __FILE__, __LINE__);
        found = w;
    }
    return found;
}

void TestPagePopups::clickKvm(int classification)
{
    KvmButton button;
    button.classification = classification;
    QObject::connect(&button, SIGNAL(clicked()), m_page->page.data(), SLOT(slotOnKvmButtonClick()),
                     Qt::QueuedConnection);
    button.click();
    settle();
}

void TestPagePopups::keptPopups_data()
{
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<int>("wallType");
    QTest::addColumn<int>("wallId");
    QTest::addColumn<int>("nodeType");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("target");    // of a background pop-up's preview when it opens
    QTest::addColumn<QString>("loaded");    // by a subtitle or corner-logo editor
    const QString none;
    QTest::newRow("split modes") << Grid << 1 << 7 << 0 << "" << true << none << "";
    QTest::newRow("split modes, no wall") << Grid << -1 << -1 << 53 << "" << false << none << "";
    QTest::newRow("background") << Background << 0 << 3 << 53 << "" << true
                                << "0,3,127.0.0.21" << "";
    QTest::newRow("background, other node, no wall")
        << Background << -1 << -1 << 52 << "该节点类型不支持底图" << false << none << "";
    QTest::newRow("background, no wall") << Background << -1 << -1 << 53 << "" << false << none << "";
    QTest::newRow("subtitles") << Subtitles << 1 << 7 << 53 << "" << true << none << "1,7|2,5";
    QTest::newRow("subtitles, matrix of node 53") << Subtitles << 0 << 3 << 53 << "矩阵不支持字幕" << false << none << "";
    QTest::newRow("subtitles, other node") << Subtitles << 1 << 7 << 52 << "该节点类型不支持字幕" << false << none << "";
    QTest::newRow("subtitles, no wall id") << Subtitles << 1 << -1 << 53 << "" << false << none << "";
    QTest::newRow("logos") << Logos << 1 << 7 << 53 << "" << true << none << "1,7|2,5";
    QTest::newRow("logos, matrix") << Logos << 0 << 3 << 53 << "矩阵不支持标注" << false << none << "";
    QTest::newRow("logos, other node") << Logos << 1 << 7 << 0 << "该节点类型不支持标注" << false << none << "";
    QTest::newRow("settings, no wall") << Settings << -1 << -1 << 0 << "" << true << none << "";
}

void TestPagePopups::keptPopups()
{
    QFETCH(Opener, opener);
    QFETCH(int, wallType);
    QFETCH(int, wallId);
    QFETCH(int, nodeType);
    QFETCH(QString, message);
    QFETCH(bool, opens);
    QFETCH(QString, target);
    QFETCH(QString, loaded);
    QVERIFY(storeOsd(7, 2) && storeOsd(7, 5) && storeOsd(9, 1));
    SET_WALL(*m_page, wallType, wallId);
    m_page->reportNode("127.0.0.21", nodeType);
    open(opener);
    QCOMPARE(m_page->messages(), message.isEmpty() ? QStringList() : QStringList{"提示|" + message});
    QWidget *popup = popupOf(kClassOf[opener]);
    QCOMPARE(popup != nullptr, opens);
    if (!opens)
        return;
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->geometry(), QRect(0, 0, 800, 576));
    QCOMPARE(popup->minimumSize(), popup->maximumSize());
    QCOMPARE(previewTarget(popup), target);
    QCOMPARE(loadedBy(popup), loaded);
    // Its exit hides it; it stays for the next opening.
    QVERIFY(QMetaObject::invokeMethod(popup, "signalExit"));
    QVERIFY(popup->isHidden());
    open(opener);
    QCOMPARE(popupOf(kClassOf[opener]), popup);
    QVERIFY(popup->isVisible());
}

void TestPagePopups::backgroundFollowsTheNode()
{
    PageWidget &page = *m_page->page;
    SET_WALL(*m_page, 1, 7);
    m_page->reportNode("127.0.0.21", 53);
    page.slotOnBackgroundImageButtonClick();
    QCOMPARE(m_page->popups<WallLayoutFrame>().size(), 1);
    WallLayoutFrame *frame = m_page->popups<WallLayoutFrame>().first();
    QCOMPARE(previewTarget(frame), QStringLiteral("1,7,127.0.0.21"));
    SET_WALL(*m_page, 0, 4);
    m_page->reportNode("127.0.0.22", 53);
    page.slotOnBackgroundImageButtonClick();
    QCOMPARE(m_page->popups<WallLayoutFrame>().size(), 1);
    QCOMPARE(previewTarget(frame), QStringLiteral("0,4,127.0.0.22"));
}

// The corner-logo editor comes to the front at every opening.
void TestPagePopups::logosRaisedAndReopened()
{
    PageWidget &page = *m_page->page;
    QVERIFY(storeOsd(7, 3) && storeOsd(9, 4));
    SET_WALL(*m_page, 1, 7);
    m_page->reportNode("127.0.0.21", 53);
    page.slotOnTableLogoButtonClick();
    WallTableLogoFrame *logos = m_page->popups<WallTableLogoFrame>().value(0);
    QVERIFY(logos);
    emit logos->signalExit();
    page.slotOnOSDButtonClick();
    QWidget *subtitles = popupOf("NewWallOsdFrame");
    QVERIFY(subtitles && subtitles->isVisible());
    // A point of the cover, away from the panel in its middle.
    QCOMPARE(page.childAt(20, 20), subtitles);
    SET_WALL(*m_page, 1, 9);
    page.slotOnTableLogoButtonClick();
    QCOMPARE(page.childAt(20, 20), logos);
    // Reopened for another wall, it holds that wall's items.
    QCOMPARE(loadedBy(logos), QStringLiteral("1,9|4"));
}

void TestPagePopups::backgroundAndGridRelayed()
{
    PageWidget &page = *m_page->page;
    SET_WALL(*m_page, 1, 7);
    m_page->reportNode("127.0.0.21", 53);
    page.slotOnBackgroundImageButtonClick();
    page.slotOnAllGridSettingButtonClick();
    WallLayoutFrame *background = m_page->popups<WallLayoutFrame>().value(0);
    AllGridSettingFrame *grid = m_page->popups<AllGridSettingFrame>().value(0);
    QVERIFY(background && grid);
    QSignalSpy set(&page, &PageWidget::signalSetBackground);
    QSignalSpy clear(&page, &PageWidget::signalClearBackground);
    // The page widget inside the frame speaks; the frame and the page pass it on.
    WallLayout *layout = background->layoutWidget();
    emit layout->signalSetBackground(1, 7, "127.0.0.21", "a.jpg", "b.jpg");
    emit layout->signalClearBackground(0, 3, "127.0.0.22");
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.value(0), (QList<QVariant>{1, 7, "127.0.0.21", "a.jpg", "b.jpg"}));
    QCOMPARE(clear.count(), 1);
    QCOMPARE(clear.value(0), (QList<QVariant>{0, 3, "127.0.0.22"}));
    // A preset pressed in the split-mode pop-up reaches the page's grid signal.
    QList<std::pair<GridSettingData, QVector<QRect>>> grids;
    connect(&page, &PageWidget::signalSetWallGrid, this,
            [&grids](GridSettingData g, QVector<QRect> &rects, QVector<MarkInfo> &) { grids.append({g, rects}); });
    auto *preset = grid->findChild<QPushButton *>("btn1lx2r");
    QVERIFY(preset);
    preset->click();
    QTRY_COMPARE_WITH_TIMEOUT(grids.size(), 1, 5000);
    QCOMPARE(grids[0].first.standard, 0);
    QCOMPARE(grids[0].first.tw, 1920);
    QCOMPARE(grids[0].second, (QVector<QRect>{{0, 0, 960, 1080}, {960, 0, 960, 540}, {960, 540, 960, 540}}));
    grid->findChild<QPushButton *>("btn4x2")->click();
    QTRY_COMPARE_WITH_TIMEOUT(grids.size(), 2, 5000);
    QCOMPARE(grids[1].first.row, 4);
    QCOMPARE(grids[1].first.col, 2);
    QVERIFY(grids[1].second.isEmpty());
}

void TestPagePopups::settingsPage()
{
    PageWidget &page = *m_page->page;
    QSignalSpy func(&page, &PageWidget::signalFuncSetting);
    page.slotOpenSetting();
    SettingLayout *settings = m_page->popups<SettingLayout>().value(0);
    QVERIFY(settings);
    QVERIFY(settings->isVisible());
    QCOMPARE(GlobalData::instance()->settingsWindow(), settings);
    QCOMPARE(func.count(), 0);
    emit settings->signalExit();
    QVERIFY(settings->isHidden());
    QVERIFY(!GlobalData::instance()->settingsWindow());
    QCOMPARE(func.count(), 1);
    QCOMPARE(func.first(), (QList<QVariant>{0, 1}));
    page.slotOpenSetting();
    QCOMPARE(m_page->popups<SettingLayout>().size(), 1);
    QCOMPARE(GlobalData::instance()->settingsWindow(), settings);
}

// The settings pop-up covers the whole page and holds the wall list in its tab "屏组管理",
// then the decoder and encoder lists, node maintenance and software management; its exit
// button ends it.
void TestPagePopups::settingsHoldWallList()
{
    PageWidget &page = *m_page->page;
    QSignalSpy func(&page, &PageWidget::signalFuncSetting);
    page.slotOpenSetting();
    settle();
    SettingLayout *settings = m_page->popups<SettingLayout>().value(0);
    QVERIFY(settings);
    QTabWidget *tabs = settings->tabs();
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts << tabs->tabText(i);
    QCOMPARE(tabTexts, (QStringList{"屏组管理", "RX", "TX", "高级设置", "软件管理"}));
    auto *list = qobject_cast<OutputWidget *>(tabs->widget(0));
    QVERIFY(list);
    QVERIFY(list->isVisible());
    QVERIFY(list->findChild<QPushButton *>("wallButton")->isVisible());
    QCOMPARE(settings->geometry(), QRect(0, 0, 800, 576));
    QVERIFY(settings->exitButton()->isVisible());
    QVERIFY(settings->rect().contains(settings->exitButton()->geometry()));
    settings->exitButton()->click();
    QVERIFY(settings->isHidden());
    QCOMPARE(func.count(), 1);
    QCOMPARE(func.first(), (QList<QVariant>{0, 1}));
}

void TestPagePopups::settingsClosedNeverOpened()
{
    QSignalSpy func(m_page->page.data(), &PageWidget::signalFuncSetting);
    m_page->page->slotOnSettingDlgClose();
    QCOMPARE(func.count(), 1);
    QCOMPARE(func.first(), (QList<QVariant>{0, 1}));
    QVERIFY(m_page->popups<SettingLayout>().isEmpty());
}

void TestPagePopups::sourceMenuAndCrop_data()
{
    QTest::addColumn<SourceInfo>("source");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QSize>("inputSize"); // invalid: the crop editor does not open
    QTest::newRow("encoder") << sizedRecord("src-1", 1, "127.0.0.41", kTxUrl, 1280, 720) << "裁剪"
                             << QString("PageWidget::slotOnSourceCrop ") + kTxUrl << QSize(1280, 720);
    QTest::newRow("camera with credentials")
        << sourceRecord("cam-1", 5, "127.0.0.9", "rtsp://u:secret@127.0.0.9/x") << "裁剪"
        << "PageWidget::slotOnSourceCrop rtsp://***@127.0.0.9/x" << QSize();
    QTest::newRow("no source") << sourceRecord("", 1, "127.0.0.41", kTxUrl) << "裁剪"
                               << QString("PageWidget::slotOnSourceCrop ") + kTxUrl << QSize();
    QTest::newRow("menu closed") << sourceRecord("src-1", 1, "127.0.0.41", kTxUrl) << "" << QString() << QSize();
}

void TestPagePopups::sourceMenuAndCrop()
{
    QFETCH(SourceInfo, source);
    QFETCH(QString, pick);
    QFETCH(QString, logged);
    QFETCH(QSize, inputSize);
    UIData::instance()->setCurrentSource(source);
    m_page->prompt.pick = pick;
    LogCapture log;
    m_page->page->slotOnSourceRightMenu();
    QCOMPARE(m_page->prompt.menus, QStringList{"blackMenu|1|1|裁剪"});
    QVERIFY(m_page->page->findChildren<QMenu *>().isEmpty());
    const QStringList cropLines = log.lines().filter("slotOnSourceCrop");
    QCOMPARE(cropLines, logged.isEmpty() ? QStringList() : QStringList{logged});
    QVERIFY(!log.contains("secret"));
    auto *crop = m_page->popups<SourceCropFrame>().value(0);
    if (!inputSize.isValid()) {
        QVERIFY(!crop);
        return;
    }
    QVERIFY(crop && crop->isVisible());
    QCOMPARE(crop->geometry(), QRect(0, 0, 800, 576));
    QCOMPARE(crop->inputSize(), inputSize);
    emit crop->signalExit();
    QVERIFY(crop->isHidden());
    // The same editor opens again, on the record it is given now.
    UIData::instance()->setCurrentSource(sizedRecord("src-2", 1, "127.0.0.42", kTxUrl, 3840, 2160));
    m_page->page->slotOnSourceCrop();
    QCOMPARE(m_page->popups<SourceCropFrame>(), QList<SourceCropFrame *>{crop});
    QVERIFY(crop->isVisible());
    QCOMPARE(crop->inputSize(), QSize(3840, 2160));
}

void TestPagePopups::kvm_data()
{
    QTest::addColumn<int>("classification");
    QTest::addColumn<bool>("reporter");
    QTest::addColumn<SourceInfo>("windowSource");
    QTest::addColumn<SourceInfo>("currentSource");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("opensWith"); // the source id; empty: nothing opens
    const SourceInfo none = sourceRecord("", 0, "", "");
    const SourceInfo encoder = sourceRecord("src-1", 1, "127.0.0.41", kTxUrl);
    const SourceInfo camera = sourceRecord("cam-1", 5, "127.0.0.9", "rtsp://127.0.0.9/x");
    const SourceInfo window = sourceRecord("win-2", 1, "127.0.0.42", "127.0.0.42:9705/channel=2/stream=0");
    const SourceInfo noIp = sourceRecord("win-3", 1, "", kTxUrl);
    const SourceInfo notTx = sourceRecord("src-4", 1, "127.0.0.44", "rtsp://127.0.0.44/live");
    QTest::newRow("window, no reporter") << 0 << false << window << encoder << "大屏不存在" << "";
    QTest::newRow("window, none selected") << 0 << true << none << encoder << "请选择的窗口" << "";
    QTest::newRow("window, camera") << 0 << true << camera << encoder << "信号不支持Kvm" << "";
    QTest::newRow("window, no address") << 0 << true << noIp << encoder << "" << "";
    QTest::newRow("window, encoder") << 0 << true << window << encoder << "" << "win-2";
    QTest::newRow("window, not a stream address") << 0 << true << notTx << none << "" << "src-4";
    QTest::newRow("current, camera") << 1 << true << window << camera << "信号不支持Kvm" << "";
    QTest::newRow("current, none") << 2 << false << window << none << "信号不支持Kvm" << "";
    QTest::newRow("current, not a stream address") << 1 << true << window << notTx << "" << "";
    QTest::newRow("current, no address") << 1 << true << window << noIp << "" << "";
    QTest::newRow("current, encoder") << 1 << false << none << encoder << "" << "src-1";
}

void TestPagePopups::kvm()
{
    QFETCH(int, classification);
    QFETCH(bool, reporter);
    QFETCH(SourceInfo, windowSource);
    QFETCH(SourceInfo, currentSource);
    QFETCH(QString, message);
    QFETCH(QString, opensWith);
    if (reporter)
        m_page->reportNode("127.0.0.21", 53);
    m_page->windowSource = windowSource;
    UIData::instance()->setCurrentSource(currentSource);
    clickKvm(classification);
    QCOMPARE(m_page->messages(), message.isEmpty() ? QStringList() : QStringList{"提示|" + message});
    auto *kvm = m_page->popups<KvmPreviewFrame>().value(0);
    if (opensWith.isEmpty()) {
        QVERIFY(!kvm);
        return;
    }
    QVERIFY(kvm && kvm->isVisible());
    QCOMPARE(kvm->geometry(), QRect(0, 0, 800, 576));
    // Its view shows the sub stream of the source it opened for.
    QVERIFY(registeredUnder(kvm, opensWith));
    // One KVM window at a time; a second click opens nothing and says nothing.
    clickKvm(classification);
    QCOMPARE(m_page->popups<KvmPreviewFrame>().size(), 1);
    QCOMPARE(m_page->messages(), QStringList());
}

// While the KVM window is open every other live stream is paused; its hiding resumes
// them and the window goes once control is back in the event loop.
void TestPagePopups::kvmPausesOtherStreams()
{
    InjectorReceivers receivers;
    StreamSink thumbnail(false);
    SinkRegistration registration(&thumbnail, QStringLiteral("src-9"), 1, 1, false);
    QCOMPARE(receivers.count(), 1);
    QVERIFY(!thumbnail.frozen.load());

    UIData::instance()->setCurrentSource(sourceRecord("src-1", 1, "127.0.0.41", kTxUrl));
    clickKvm(1);
    QPointer<KvmPreviewFrame> kvm = m_page->popups<KvmPreviewFrame>().value(0);
    QVERIFY(kvm);
    QVERIFY(thumbnail.frozen.load());
    QVERIFY(receivers.at(0)->isPaused());
    // No source preview while it is open.
    m_page->page->slotOnShowSourcePreview(sourceRecord("src-2", 1, "127.0.0.42", kTxUrl));
    QCOMPARE(m_page->popups<KvmPreviewFrame>().size(), 1);

    LogCapture log;
    // The page's own lines: a stream thread may log its exit meanwhile.
    const auto pageLines = [&log] { return log.lines().filter(QStringLiteral("slotOn")); };
    emit kvm->signalHide();
    QCOMPARE(pageLines(), QStringList{"slotOnScenePreviewClose"});
    QVERIFY(!thumbnail.frozen.load());
    QVERIFY(!receivers.at(0)->isPaused());
    emit kvm->signalHide(); // cut off already
    QCOMPARE(pageLines().size(), 1);
    settle();
    QVERIFY(kvm.isNull());
    // The next one opens again.
    clickKvm(1);
    QCOMPARE(m_page->popups<KvmPreviewFrame>().size(), 1);
    QVERIFY(thumbnail.frozen.load());
    emit m_page->popups<KvmPreviewFrame>().first()->signalHide();
    QVERIFY(!thumbnail.frozen.load());
}

// Another view already shows the encoder's sub stream when the KVM window opens: the
// window joins that stream, which runs for it; the other view of it and every other
// stream stay paused until the window goes.
void TestPagePopups::kvmStreamSharedWithAnotherView()
{
    InjectorReceivers receivers;
    StreamSink other(false), sameStream(false);
    SinkRegistration otherRegistration(&other, QStringLiteral("src-9"), 1, 1, false);
    SinkRegistration sameRegistration(&sameStream, QStringLiteral("src-1"), 1, 1, false);
    QCOMPARE(receivers.count(), 2);

    UIData::instance()->setCurrentSource(sourceRecord("src-1", 1, "127.0.0.41", kTxUrl));
    clickKvm(1);
    KvmPreviewFrame *kvm = m_page->popups<KvmPreviewFrame>().value(0);
    QVERIFY(kvm);
    VideoView *kvmView = kvm->previewWidget()->view();
    QCOMPARE(VideoClientManager::instance()->views("src-1_1"),
             (QVector<StreamView *>{&sameStream, static_cast<StreamView *>(kvmView)}));
    // Receivers in the order the streams started: src-9, then src-1.
    QVERIFY(!receivers.at(1)->isPaused());
    QVERIFY(!kvmView->frozen.load());
    QVERIFY(sameStream.frozen.load());
    QVERIFY(receivers.at(0)->isPaused());
    QVERIFY(other.frozen.load());

    emit kvm->signalHide();
    settle();
    for (int i = 0; i < 2; ++i)
        QVERIFY(!receivers.at(i)->isPaused());
    QVERIFY(!other.frozen.load());
    QVERIFY(!sameStream.frozen.load());
}

void TestPagePopups::sourcePreview_data()
{
    QTest::addColumn<SourceInfo>("source");
    QTest::addColumn<bool>("opens");
    QTest::newRow("encoder") << sourceRecord("src-1", 1, "127.0.0.41", kTxUrl) << true;
    QTest::newRow("camera") << sourceRecord("cam-1", 5, "127.0.0.9", "rtsp://127.0.0.9/x") << false;
    QTest::newRow("no address") << sourceRecord("src-1", 1, "", kTxUrl) << false;
}

void TestPagePopups::sourcePreview()
{
    QFETCH(SourceInfo, source);
    QFETCH(bool, opens);
    InjectorReceivers receivers;
    StreamSink thumbnail(false);
    SinkRegistration registration(&thumbnail, QStringLiteral("src-9"), 1, 1, false);
    LogCapture log;
    m_page->page->slotOnShowSourcePreview(source);
    // Counted, not taken as the first line: a stream thread of an earlier test may still
    // log its exit meanwhile.
    QCOMPARE(log.count(QStringLiteral("slotOnShowSourcePreview------->")), 1);
    auto *preview = m_page->popups<KvmPreviewFrame>().value(0);
    QCOMPARE(preview != nullptr, opens);
    QVERIFY(!thumbnail.frozen.load());
    QVERIFY(m_page->messages().isEmpty());
    if (!opens)
        return;
    QCOMPARE(preview->geometry(), QRect(0, 0, 800, 576));
    QVERIFY(registeredUnder(preview, "src-1"));
    // A second preview or a KVM window waits for this one.
    m_page->page->slotOnShowSourcePreview(source);
    UIData::instance()->setCurrentSource(source);
    clickKvm(1);
    QCOMPARE(m_page->popups<KvmPreviewFrame>().size(), 1);
    QVERIFY(registeredUnder(preview, "src-1"));
}

// A page that goes with its pop-ups open leaves no stream paused and no settings page
// behind in GlobalData.
void TestPagePopups::destructionReleases()
{
    InjectorReceivers receivers;
    StreamSink thumbnail(false);
    SinkRegistration registration(&thumbnail, QStringLiteral("src-9"), 1, 1, false);
    PageWidget &page = *m_page->page;
    SET_WALL(*m_page, 1, 7);
    UIData::instance()->setSceneCallMode(1);
    auto restore = qScopeGuard([] { UIData::instance()->setSceneCallMode(0); });
    page.slotOnSceneSaveButtonClick();
    page.slotOnPlanSaveButtonClick();
    page.slotOnShowScenePreview(7, 1);
    page.slotOnAllGridSettingButtonClick();
    page.slotOpenSetting();
    UIData::instance()->setCurrentSource(sourceRecord("src-1", 1, "127.0.0.41", kTxUrl));
    clickKvm(1);
    const QList<QPointer<QWidget>> popups = {
        page.findChild<NewSceneFrame *>(), page.findChild<NewPlanFrame *>(), page.findChild<ScenePreviewFrame *>(),
        page.findChild<AllGridSettingFrame *>(), page.findChild<SettingLayout *>(),
        page.findChild<KvmPreviewFrame *>()};
    for (const QPointer<QWidget> &w : popups)
        QVERIFY(w);
    QVERIFY(thumbnail.frozen.load());
    QVERIFY(GlobalData::instance()->settingsWindow());
    m_page->page.reset();
    for (const QPointer<QWidget> &w : popups)
        QVERIFY(w.isNull());
    QVERIFY(!thumbnail.frozen.load());
    QVERIFY(!GlobalData::instance()->settingsWindow());
}

void TestPagePopups::open(Entry entry)
{
    PageWidget &page = *m_page->page;
    switch (entry) {
    case SplitModes:
        page.slotOnAllGridSettingButtonClick();
        break;
    case BackgroundEntry:
        page.slotOnBackgroundImageButtonClick();
        break;
    case SubtitlesEntry:
        page.slotOnOSDButtonClick();
        break;
    case LogosEntry:
        page.slotOnTableLogoButtonClick();
        break;
    case SettingsEntry:
        page.slotOpenSetting();
        break;
    case SaveScene:
        page.slotOnSceneSaveButtonClick();
        break;
    case Plans:
        page.slotOnPlanSaveButtonClick();
        break;
    case ScenePreview:
        page.slotOnShowScenePreview(7, 2);
        break;
    case Crop:
        m_page->prompt.pick = QStringLiteral("裁剪");
        page.slotOnSourceRightMenu();
        break;
    case Kvm:
        clickKvm(1);
        break;
    case SourcePreview:
        page.slotOnShowSourcePreview(sourceRecord("src-1", 1, "127.0.0.41", kTxUrl));
        break;
    }
    settle();
}

void TestPagePopups::overlayEditorsLetThePageGo_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("byPress"); // outside the editor; else by its close button
    for (const bool press : {true, false}) {
        const char *how = press ? "press outside" : "close button";
        QTest::addRow("subtitles, %s", how) << SubtitlesEntry << "NewWallOsdFrame" << press;
        QTest::addRow("corner logos, %s", how) << LogosEntry << "WallTableLogoFrame" << press;
    }
}

// The subtitle and corner-logo editors sit in the middle of a cover over the whole page,
// a child of it. A press inside the editor keeps it; a press outside it or its close
// button closes it, and a press that closes it does not reach the page's button under
// it. Then the page's buttons work again, and the editor opens again.
void TestPagePopups::overlayEditorsLetThePageGo()
{
    QFETCH(Entry, entry);
    QFETCH(QString, className);
    QFETCH(bool, byPress);

    const QString file = m_env->path("buttons/page.json");
    QVERIFY(writeFile(file, R"({"Control":[{"type":"Page","w":800,"h":576},)"
                            R"({"type":"PlanStopButton","name":"planstop","x":20,"y":500,"w":120,"h":50}]})"));
    m_page.reset();
    m_page.reset(new PopupPage(*m_env, file));
    PageWidget &page = *m_page->page;
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    auto *planStop = page.findChild<PlanStopButton *>();
    QVERIFY(planStop);
    const QPoint onButton = planStop->geometry().center();
    QSignalSpy stops(&page, &PageWidget::signalStopPollScenes);
    SET_WALL(*m_page, 1, 7);
    m_page->reportNode("127.0.0.21", 53);

    for (int round = 0; round < 2; ++round) {
        open(entry);
        QCOMPARE(m_page->messages(), QStringList());
        QWidget *frame = popupOf(className.toLatin1().constData());
        QVERIFY(frame && frame->isVisible());
        QVERIFY(!frame->isWindow());
        QCOMPARE(frame->geometry(), QRect(0, 0, 800, 576));
        auto *editor = frame->findChild<WallOsdWidget *>();
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->geometry(), QRect(160, 115, 480, 345));
        QSignalSpy exits(frame, SIGNAL(signalExit()));

        // Inside the editor, edges included, it stays.
        for (const QPoint &p : {QPoint(160, 115), QPoint(639, 459), QPoint(400, 300)})
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
        settle();
        QCOMPARE(exits.count(), 0);
        QVERIFY(frame->isVisible());

        if (byPress) {
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
        } else {
            auto *close = editor->findChild<QToolButton *>(QStringLiteral("newSFrameExBtn"));
            QVERIFY(close && close->isVisible());
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              close->mapTo(&page, close->rect().center()));
        }
        settle();
        QCOMPARE(exits.count(), 1);
        QVERIFY(frame->isHidden());
        QCOMPARE(stops.count(), round);

        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
        QCOMPARE(stops.count(), round + 1);
    }
}

// The scene and plan editors cover the whole page and paint only their panel. A press
// outside the panel or the close button sends the exit and the page hides the editor;
// then the page's buttons work again, and the editor opens again.
void TestPagePopups::editorsLetThePageGo_data()
{
    QTest::addColumn<bool>("plans");
    QTest::addColumn<bool>("byPress"); // outside the panel; else by its close button
    QTest::newRow("scenes, press outside") << false << true;
    QTest::newRow("scenes, close button") << false << false;
    QTest::newRow("plans, press outside") << true << true;
    QTest::newRow("plans, close button") << true << false;
}

void TestPagePopups::editorsLetThePageGo()
{
    QFETCH(bool, plans);
    QFETCH(bool, byPress);
    const QString file = m_env->path("buttons/page.json");
    QVERIFY(writeFile(file, R"({"Control":[{"type":"Page","w":800,"h":576},)"
                            R"({"type":"PlanStopButton","name":"planstop","x":660,"y":540,"w":120,"h":30}]})"));
    m_page.reset();
    m_page.reset(new PopupPage(*m_env, file));
    PageWidget &page = *m_page->page;
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    auto *planStop = page.findChild<PlanStopButton *>();
    QVERIFY(planStop);
    const QPoint onButton = planStop->geometry().center();
    QSignalSpy stops(&page, &PageWidget::signalStopPollScenes);
    SET_WALL(*m_page, 1, 7);

    for (int round = 0; round < 2; ++round) {
        open(plans ? Plans : SaveScene);
        QWidget *frame = popupOf(plans ? "NewPlanFrame" : "NewSceneFrame");
        QVERIFY(frame && frame->isVisible());
        QVERIFY(!frame->isWindow());
        QCOMPARE(frame->geometry(), QRect(0, 0, 800, 576));
        QWidget *panel = frame->findChild<QWidget *>(QStringLiteral("PopWidget"));
        QVERIFY(panel);
        QCOMPARE(panel->geometry(), plans ? QRect(9, 9, 622, 724) : QRect(160, 0, 480, 576));
        QSignalSpy exits(frame, SIGNAL(signalExit()));
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, panel->geometry().topLeft());
        settle();
        QCOMPARE(exits.count(), 0);
        if (byPress) {
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 300));
        } else {
            auto *close = frame->findChild<QToolButton *>(QStringLiteral("newSFrameExBtn"));
            QVERIFY(close && close->isVisible());
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              close->mapTo(&page, close->rect().center()));
        }
        settle();
        QCOMPARE(exits.count(), 1);
        QVERIFY(frame->isHidden());
        QCOMPARE(stops.count(), round);
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
        QCOMPARE(stops.count(), round + 1);
    }
}

// The scene preview covers the whole page with its panel at 9/10 in the middle. A press
// inside the panel keeps it; a press outside or "取消" closes it without a call, and the
// press that closes it does not reach the page's button under it. Then the page's
// buttons work again, and the preview opens again.
void TestPagePopups::scenePreviewLetsThePageGo_data()
{
    QTest::addColumn<bool>("byPress"); // outside the panel; else by "取消"
    QTest::newRow("press outside") << true;
    QTest::newRow("cancel") << false;
}

void TestPagePopups::scenePreviewLetsThePageGo()
{
    QFETCH(bool, byPress);
    const QString file = m_env->path("buttons/page.json");
    QVERIFY(writeFile(file, R"({"Control":[{"type":"Page","w":800,"h":576},)"
                            R"({"type":"PlanStopButton","name":"planstop","x":20,"y":540,"w":120,"h":30}]})"));
    m_page.reset();
    m_page.reset(new PopupPage(*m_env, file));
    PageWidget &page = *m_page->page;
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    auto *planStop = page.findChild<PlanStopButton *>();
    QVERIFY(planStop);
    const QPoint onButton = planStop->geometry().center();
    QSignalSpy stops(&page, &PageWidget::signalStopPollScenes);
    QSignalSpy calls(&page, &PageWidget::signalCallScene);
    SET_WALL(*m_page, 1, 7);
    UIData::instance()->setSceneCallMode(1);
    auto restore = qScopeGuard([] { UIData::instance()->setSceneCallMode(0); });

    for (int round = 0; round < 2; ++round) {
        open(ScenePreview);
        QPointer<ScenePreviewFrame> frame = m_page->popups<ScenePreviewFrame>().value(0);
        QVERIFY(frame && frame->isVisible());
        QVERIFY(!frame->isWindow());
        QCOMPARE(frame->geometry(), QRect(0, 0, 800, 576));
        QCOMPARE(frame->panel()->geometry(), QRect(40, 29, 720, 518));
        QSignalSpy hides(frame.data(), &ScenePreviewFrame::signalHide);

        for (const QPoint &p : {QPoint(40, 29), QPoint(759, 546), QPoint(400, 300)})
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
        settle();
        QCOMPARE(hides.count(), 0);
        QVERIFY(frame->isVisible());

        if (byPress) {
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
        } else {
            QPushButton *cancel = frame->panel()->cancelButton();
            QCOMPARE(cancel->text(), QStringLiteral("取消"));
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              cancel->mapTo(&page, cancel->rect().center()));
        }
        QCOMPARE(hides.count(), 1);
        settle();
        QVERIFY(frame.isNull());
        QCOMPARE(stops.count(), round);
        QCOMPARE(calls.count(), 0);

        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
        QCOMPARE(stops.count(), round + 1);
    }
}

void TestPagePopups::splitAndBackgroundLetThePageGo_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("closeName");
    QTest::addColumn<bool>("byPress"); // outside the panel; else by its close button
    for (const bool press : {true, false}) {
        const char *how = press ? "press outside" : "close button";
        QTest::addRow("split modes, %s", how) << SplitModes << "AllGridSettingFrame" << "btnExit" << press;
        QTest::addRow("background, %s", how) << BackgroundEntry << "WallLayoutFrame" << "exitBtn" << press;
    }
}

// The split-mode and background pop-ups cover the whole page, children of it. A press on
// their panel keeps them; a press outside it or their close button closes them without
// reaching the page. Then the page's buttons work again, and they open again.
void TestPagePopups::splitAndBackgroundLetThePageGo()
{
    QFETCH(Entry, entry);
    QFETCH(QString, className);
    QFETCH(QString, closeName);
    QFETCH(bool, byPress);
    const QPoint onButton = pageWithPlanStop();
    if (QTest::currentTestFailed())
        return;
    PageWidget &page = *m_page->page;
    QSignalSpy stops(&page, &PageWidget::signalStopPollScenes);
    SET_WALL(*m_page, 1, 7);
    m_page->reportNode("127.0.0.21", 53);

    for (int round = 0; round < 2; ++round) {
        open(entry);
        QCOMPARE(m_page->messages(), QStringList());
        QWidget *frame = popupOf(className.toLatin1().constData());
        QVERIFY(frame && frame->isVisible());
        QVERIFY(!frame->isWindow());
        QCOMPARE(frame->geometry(), QRect(0, 0, 800, 576));
        auto *panel = frame->findChild<QWidget *>(QStringLiteral("PopWidget"), Qt::FindDirectChildrenOnly);
        QVERIFY(panel && panel->isVisible());
        QSignalSpy exits(frame, SIGNAL(signalExit()));

        const QRect box = panel->geometry();
        for (const QPoint &p : {box.topLeft(), box.bottomRight()})
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
        settle();
        QCOMPARE(exits.count(), 0);
        QVERIFY(frame->isVisible());

        if (byPress) {
            QVERIFY(!box.contains(QPoint(10, 10)));
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        } else {
            auto *close = frame->findChild<QToolButton *>(closeName);
            QVERIFY(close && close->isVisible());
            QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              close->mapTo(&page, close->rect().center()));
        }
        settle();
        QCOMPARE(exits.count(), 1);
        QVERIFY(frame->isHidden());
        QCOMPARE(stops.count(), round);

        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
        QCOMPARE(stops.count(), round + 1);
    }
}

QPoint TestPagePopups::pageWithPlanStop()
{
    const QString file = m_env->path("buttons/page.json");
    if (!writeFile(file, R"({"Control":[{"type":"Page","w":800,"h":576},)"
                         R"({"type":"PlanStopButton","name":"planstop","x":20,"y":500,"w":120,"h":50}]})")) {
        QTest::qFail("page file not written", __FILE__, __LINE__);
        return QPoint();
    }
    m_page.reset();
    m_page.reset(new PopupPage(*m_env, file));
    PageWidget &page = *m_page->page;
    page.activateWindow();
    if (!QTest::qWaitForWindowActive(&page))
        QTest::qFail("page not active", __FILE__, __LINE__);
    auto *planStop = page.findChild<PlanStopButton *>();
    if (!planStop) {
        QTest::qFail("no plan stop button", __FILE__, __LINE__);
        return QPoint();
    }
    return planStop->geometry().center();
}

void TestPagePopups::realPopupsLetThePageGo_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::newRow("crop from the source menu") << Crop;
    QTest::newRow("KVM of the current encoder") << Kvm;
    QTest::newRow("source preview") << SourcePreview;
    QTest::newRow("settings") << SettingsEntry;
}

// The crop editor, the KVM window and the settings cover the page until their own close
// buttons send their exits; then a click on a page button reaches the page's slot again, and the
// pop-up opens again.
void TestPagePopups::realPopupsLetThePageGo()
{
    QFETCH(Entry, entry);
    const QPoint onButton = pageWithPlanStop();
    if (QTest::currentTestFailed())
        return;
    PageWidget &page = *m_page->page;
    QSignalSpy stops(&page, &PageWidget::signalStopPollScenes);
    SET_WALL(*m_page, 1, 7);
    UIData::instance()->setCurrentSource(sourceRecord("src-1", 1, "127.0.0.41", kTxUrl));

    for (int round = 0; round < 2; ++round) {
        open(entry);
        QCOMPARE(m_page->messages(), QStringList());
        QPointer<QWidget> popup;
        QAbstractButton *close = nullptr;
        const char *exitSignal = nullptr;
        if (entry == SettingsEntry) {
            SettingLayout *settings = m_page->popups<SettingLayout>().value(0);
            QVERIFY(settings && settings->isVisible());
            popup = settings;
            close = settings->exitButton();
            exitSignal = SIGNAL(signalExit());
        } else if (entry == Crop) {
            SourceCropFrame *crop = m_page->popups<SourceCropFrame>().value(0);
            QVERIFY(crop && crop->isVisible());
            popup = crop;
            close = crop->findChild<QPushButton *>("ExBtn");
            exitSignal = SIGNAL(signalExit());
        } else {
            KvmPreviewFrame *kvm = m_page->popups<KvmPreviewFrame>().value(0);
            QVERIFY(kvm && kvm->isVisible());
            popup = kvm;
            close = kvm->previewWidget()->controlForm()->closeButton();
            exitSignal = SIGNAL(signalHide());
        }
        QCOMPARE(popup->geometry(), QRect(0, 0, 800, 576));
        QVERIFY(!popup->isWindow());
        QVERIFY(close && close->isVisible());

        // While it is open the page's buttons are out of reach.
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
        QCOMPARE(stops.count(), round);
        QVERIFY(popup && popup->isVisible());

        QSignalSpy exits(popup.data(), exitSignal);
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          close->mapTo(&page, close->rect().center()));
        QCOMPARE(exits.count(), 1);
        settle();
        QVERIFY(popup.isNull() || popup->isHidden());

        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
        QCOMPARE(stops.count(), round + 1);
        QCOMPARE(stops.last(), (QList<QVariant>{1, 7}));
    }
}

QTEST_MAIN(TestPagePopups)
#include "tst_pagepopups.moc"
