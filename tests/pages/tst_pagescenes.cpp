// The scene and plan editors of a page: opened once over the whole page for the wall
// shown, re-pointed at every opening, hidden by their exit; their requests relayed as
// page signals; scenes picked in the strip called or previewed; refusals in pre-layout
// mode; scene reports from other operator PCs; an exit reported inside the opening.
#include "core/uidata.h"
#include "db/wallplantable.h"
#include "db/wallscenetable.h"
#include "db/walltable.h"
#include "net/synctcpjsondataprocmanager.h"
#include "scenes/newplanframe.h"
#include "scenes/newsceneframe.h"
#include "scenes/scenepreviewframe.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "hangguard.h"
#include "logcapture.h"
#include "popuppage.h"
#include "wallrows.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kRefusal = QStringLiteral("提示|当前处于预布局模式，请先退出先");

QList<QVariant> args(int a, int b, int c)
{
    return {a, b, c};
}

} // namespace

class TestPageScenes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sceneEditorOpensOnceAndFollowsThePage();
    void planEditorKeepsItsSize();
    void editorsRefused_data();
    void editorsRefused();
    void editorExitHidesAndReopens();
    void exitReportedDuringOpening();
    void editorRequestsRelayed();
    void planStop_data();
    void planStop();
    void scenePickCallsDirectly();
    void scenePickPreviewsFirst();
    void syncReports_data();
    void syncReports();
    void screenshotOfSceneEditor();

private:
    // Walls 7, 8 and 9, matrices 0 and 3; scene 4 on wall 7 and plan 2 on wall 9, so the
    // editors show which wall they were given.
    void seedWalls();
    // Opens both editors for the current wall; each null when it did not open.
    std::pair<NewSceneFrame *, NewPlanFrame *> openEditors();

    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
    QScopedPointer<PopupPage> m_page;
};

void TestPageScenes::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    UIData::instance()->setLanguage(0);
}

void TestPageScenes::init()
{
    m_db.reset(new FreshDb);
    m_page.reset(new PopupPage(*m_env));
    QCOMPARE(m_page->page->size(), QSize(800, 576));
}

void TestPageScenes::cleanup()
{
    m_page.reset();
    UIData::instance()->setSceneCallMode(0);
    m_db.reset();
}

void TestPageScenes::seedWalls()
{
    for (int id : {7, 8, 9})
        QCOMPARE(addWall(id), 0);
    QCOMPARE(addMatrix(0, {}), 0);
    QCOMPARE(addMatrix(3, {}), 0);
    QCOMPARE(SQLiteDB::WallSceneTable().Sync_Scene(7, 4, "w7"), 0);
    QCOMPARE(SQLiteDB::WallPlanTable().insertOne(planInfo(2, 9, "p", 1)), 0);
}

std::pair<NewSceneFrame *, NewPlanFrame *> TestPageScenes::openEditors()
{
    m_page->page->slotOnSceneSaveButtonClick();
    m_page->page->slotOnPlanSaveButtonClick();
    return {m_page->popups<NewSceneFrame>().value(0), m_page->popups<NewPlanFrame>().value(0)};
}

void TestPageScenes::sceneEditorOpensOnceAndFollowsThePage()
{
    PageWidget &page = *m_page->page;
    seedWalls();
    SET_WALL(*m_page, 1, 7);
    page.slotOnSceneSaveButtonClick();
    QCOMPARE(m_page->popups<NewSceneFrame>().size(), 1);
    NewSceneFrame *editor = m_page->popups<NewSceneFrame>().first();
    QVERIFY(editor->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(editor->table()->rowCount(), 1, kHangGuardMs); // wall 7's scene 4
    QCOMPARE(editor->numberEdit()->text(), QString("5"));
    QCOMPARE(editor->geometry(), QRect(0, 0, 800, 576));
    QCOMPARE(editor->minimumSize(), editor->maximumSize());

    // A second click while it is open, after the page changed size and wall.
    page.resize(640, 480);
    QCOMPARE(page.pageWidth(), 640);
    SET_WALL(*m_page, 0, 3);
    page.slotOnSceneSaveButtonClick();
    QCOMPARE(m_page->popups<NewSceneFrame>(), QList<NewSceneFrame *>{editor});
    // Pointed at matrix 3 now: its scenes, not wall 7's.
    QTRY_VERIFY_WITH_TIMEOUT(!editor->reading(), kHangGuardMs);
    QCOMPARE(editor->table()->rowCount(), 0);
    QCOMPARE(editor->numberEdit()->text(), QString("0"));
    QCOMPARE(editor->geometry(), QRect(0, 0, 640, 480));
    QVERIFY(editor->isVisible());
    // A re-layout of the page takes the editor along.
    page.relayout(640, 720, 480, 400);
    QCOMPARE(editor->size(), QSize(720, 400));
    QVERIFY(m_page->messages().isEmpty());
}

void TestPageScenes::planEditorKeepsItsSize()
{
    PageWidget &page = *m_page->page;
    seedWalls();
    SET_WALL(*m_page, 0, 0);
    page.slotOnPlanSaveButtonClick();
    QCOMPARE(m_page->popups<NewPlanFrame>().size(), 1);
    NewPlanFrame *editor = m_page->popups<NewPlanFrame>().first();
    QCOMPARE(editor->geometry(), QRect(0, 0, 800, 576));
    page.resize(640, 480);
    SET_WALL(*m_page, 1, 9);
    page.slotOnPlanSaveButtonClick();
    QCOMPARE(m_page->popups<NewPlanFrame>(), QList<NewPlanFrame *>{editor});
    // Pointed at wall 9 now: its plan 2, not matrix 0's none.
    QCOMPARE(editor->pollTable()->rowCount(), 1);
    QCOMPARE(editor->numberEdit()->text(), QString("3"));
    QCOMPARE(editor->size(), QSize(800, 576));
    QVERIFY(editor->isVisible());
}

void TestPageScenes::editorsRefused_data()
{
    QTest::addColumn<bool>("plan");
    QTest::addColumn<int>("wallType");
    QTest::addColumn<int>("wallId");
    QTest::addColumn<int>("preLayout");
    QTest::addColumn<QStringList>("messages");
    const QStringList box{kRefusal};
    QTest::newRow("scene, pre-layout") << false << 1 << 7 << 1 << box;
    QTest::newRow("plan, pre-layout") << true << 0 << 3 << 2 << box;
    QTest::newRow("plan, pre-layout, no wall") << true << -1 << -1 << 1 << QStringList();
    QTest::newRow("scene, no wall") << false << -1 << -1 << 0 << QStringList();
    QTest::newRow("scene, matrix without id") << false << 0 << -1 << 0 << QStringList();
    QTest::newRow("plan, no wall type") << true << -1 << 4 << 0 << QStringList();
}

void TestPageScenes::editorsRefused()
{
    QFETCH(bool, plan);
    QFETCH(int, wallType);
    QFETCH(int, wallId);
    QFETCH(int, preLayout);
    QFETCH(QStringList, messages);
    SET_WALL(*m_page, wallType, wallId);
    SET_PRE_LAYOUT(*m_page, preLayout);
    QCOMPARE(m_page->page->preLayoutMode(), preLayout);
    if (plan)
        m_page->page->slotOnPlanSaveButtonClick();
    else
        m_page->page->slotOnSceneSaveButtonClick();
    QCOMPARE(m_page->messages(), messages);
    QVERIFY(m_page->popups<NewSceneFrame>().isEmpty());
    QVERIFY(m_page->popups<NewPlanFrame>().isEmpty());
}

void TestPageScenes::editorExitHidesAndReopens()
{
    PageWidget &page = *m_page->page;
    seedWalls();
    SET_WALL(*m_page, 1, 7);
    auto [scenes, plans] = openEditors();
    QVERIFY(scenes && plans);
    QTRY_COMPARE_WITH_TIMEOUT(scenes->table()->rowCount(), 1, kHangGuardMs);
    emit scenes->signalExit();
    emit plans->signalExit();
    settle();
    QVERIFY(scenes->isHidden());
    QVERIFY(plans->isHidden());
    // Kept, and shown again for the wall now current.
    SET_WALL(*m_page, 1, 8);
    page.slotOnSceneSaveButtonClick();
    page.slotOnPlanSaveButtonClick();
    QCOMPARE(m_page->popups<NewSceneFrame>(), QList<NewSceneFrame *>{scenes});
    QCOMPARE(m_page->popups<NewPlanFrame>(), QList<NewPlanFrame *>{plans});
    QVERIFY(scenes->isVisible());
    QVERIFY(plans->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!scenes->reading(), kHangGuardMs);
    QCOMPARE(scenes->table()->rowCount(), 0); // wall 8 has no scene
    QCOMPARE(scenes->numberEdit()->text(), QString("0"));
    QCOMPARE(plans->scenesTable()->rowCount(), 0);
}

// The editor reports its exit while the page is still pointing it at the wall: the page
// must neither hang on its own pop-up lock nor make a second editor, and it must stay
// able to open pop-ups afterwards.
void TestPageScenes::exitReportedDuringOpening()
{
    PageWidget &page = *m_page->page;
    seedWalls();
    SET_WALL(*m_page, 1, 7);
    page.slotOnSceneSaveButtonClick();
    NewSceneFrame *editor = m_page->popups<NewSceneFrame>().value(0);
    QVERIFY(editor);
    emit editor->signalExit();
    // The table rebuild of setWall sets the number field: the exit comes from there.
    editor->numberEdit()->clear();
    int exits = 0;
    auto exitOnce = connect(editor->numberEdit(), &QLineEdit::textChanged, editor, [&] {
        ++exits;
        emit editor->signalExit();
    });
    page.slotOnSceneSaveButtonClick();
    // The list is read by the database thread: it comes (and the exit with it) after
    // the opening, and hides the editor again.
    QTRY_COMPARE_WITH_TIMEOUT(exits, 1, kHangGuardMs);
    QCOMPARE(m_page->popups<NewSceneFrame>().size(), 1);
    QVERIFY(editor->isHidden());
    disconnect(exitOnce);
    page.slotOnPlanSaveButtonClick();
    QCOMPARE(m_page->popups<NewPlanFrame>().size(), 1);
    emit editor->signalExit();
    QVERIFY(editor->isHidden());
}

void TestPageScenes::editorRequestsRelayed()
{
    PageWidget &page = *m_page->page;
    SET_WALL(*m_page, 1, 7);
    auto [scenes, plans] = openEditors();
    QVERIFY(scenes && plans);
    QSignalSpy update(&page, &PageWidget::signalUpdateScene);
    QSignalSpy apply(&page, &PageWidget::signalApplyScene);
    QSignalSpy save(&page, &PageWidget::signalSaveScene);
    QSignalSpy remove(&page, &PageWidget::signalDeleteScene);
    QSignalSpy call(&page, &PageWidget::signalCallScene);
    QSignalSpy updatePlan(&page, &PageWidget::signalUpdatePlan);
    QSignalSpy applyPlan(&page, &PageWidget::signalApplyPlan);

    emit scenes->updateWallScene();
    emit scenes->signalApplyWallScene(1, 7, 2);
    emit scenes->signalSaveWallScene(0, 3, 4);
    emit scenes->signalDeleteWallScene(1, 5, 6);
    emit scenes->signalCallWallScene(0, 8, 9);
    emit plans->updateWallPlan();
    emit plans->signalApplyWallPlan(1, 7, 11);
    QCOMPARE(update.count(), 1);
    QCOMPARE(apply.value(0), args(1, 7, 2));
    QCOMPARE(save.value(0), args(0, 3, 4));
    QCOMPARE(remove.value(0), args(1, 5, 6));
    QCOMPARE(call.value(0), args(0, 8, 9));
    QCOMPARE(updatePlan.count(), 1);
    QCOMPARE(applyPlan.value(0), args(1, 7, 11));

    // A call from the editor waits while a pre-layout is arranged; the others pass.
    SET_PRE_LAYOUT(*m_page, 1);
    emit scenes->signalCallWallScene(1, 7, 3);
    emit scenes->signalSaveWallScene(1, 7, 3);
    QCOMPARE(call.count(), 1);
    QCOMPARE(save.count(), 2);
    QCOMPARE(m_page->messages(), QStringList{kRefusal});
}

void TestPageScenes::planStop_data()
{
    QTest::addColumn<int>("wallType");
    QTest::addColumn<int>("wallId");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("matrix 0") << 0 << 0 << true;
    QTest::newRow("wall 7") << 1 << 7 << true;
    QTest::newRow("no wall") << -1 << -1 << false;
    QTest::newRow("no wall id") << 1 << -1 << false;
}

void TestPageScenes::planStop()
{
    QFETCH(int, wallType);
    QFETCH(int, wallId);
    QFETCH(bool, emitted);
    SET_WALL(*m_page, wallType, wallId);
    QSignalSpy stop(m_page->page.data(), &PageWidget::signalStopPollScenes);
    m_page->page->slotOnPlanStopButtonClick();
    QCOMPARE(stop.count(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(stop.first(), (QList<QVariant>{wallType, wallId}));
}

void TestPageScenes::scenePickCallsDirectly()
{
    PageWidget &page = *m_page->page;
    UIData::instance()->setSceneCallMode(0);
    SET_WALL(*m_page, 0, 3);
    QSignalSpy call(&page, &PageWidget::signalCallScene);
    // The strip names the wall id; the type is the page's.
    page.slotOnShowScenePreview(5, 2);
    QCOMPARE(call.count(), 1);
    QCOMPARE(call.first(), args(0, 5, 2));
    QVERIFY(m_page->popups<ScenePreviewFrame>().isEmpty());

    SET_PRE_LAYOUT(*m_page, 1);
    page.slotOnShowScenePreview(3, 4);
    QCOMPARE(call.count(), 1);
    QCOMPARE(m_page->messages(), QStringList{kRefusal});
    QVERIFY(m_page->popups<ScenePreviewFrame>().isEmpty());
}

void TestPageScenes::scenePickPreviewsFirst()
{
    PageWidget &page = *m_page->page;
    UIData::instance()->setSceneCallMode(1);
    const WallData wall = wall2x2(7);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    QCOMPARE(SQLiteDB::WallSceneTable().Sync_Scene(7, 2, "Morning"), 0);
    QCOMPARE(SQLiteDB::WallSceneTable().Sync_Scene(7, 6, "Evening"), 0);
    SET_WALL(*m_page, 1, 7);
    QSignalSpy call(&page, &PageWidget::signalCallScene);
    page.slotOnShowScenePreview(7, 2);
    QCOMPARE(m_page->popups<ScenePreviewFrame>().size(), 1);
    QPointer<ScenePreviewFrame> preview = m_page->popups<ScenePreviewFrame>().first();
    QCOMPARE(preview->panel()->titleLabel()->text(), QString("调用场景: Morning"));
    QCOMPARE(preview->geometry(), QRect(0, 0, 800, 576));
    QVERIFY(preview->isVisible());
    QCOMPARE(call.count(), 0);

    // A second pick while it is open does nothing.
    page.slotOnShowScenePreview(7, 5);
    QCOMPARE(m_page->popups<ScenePreviewFrame>().size(), 1);
    QCOMPARE(preview->panel()->titleLabel()->text(), QString("调用场景: Morning"));

    // Calling from the preview passes the pre-layout check.
    emit preview->callScene(1, 7, 2);
    QCOMPARE(call.count(), 1);
    QCOMPARE(call.first(), args(1, 7, 2));
    SET_PRE_LAYOUT(*m_page, 1);
    emit preview->callScene(1, 7, 2);
    QCOMPARE(call.count(), 1);
    QCOMPARE(m_page->messages(), QStringList{kRefusal});
    SET_PRE_LAYOUT(*m_page, 0);

    LogCapture log;
    emit preview->signalHide();
    QVERIFY(preview->isHidden());
    QVERIFY(log.lines().contains("slotOnScenePreviewClose false"));
    QVERIFY(log.lines().contains("slotOnScenePreviewClose end false"));
    // Cut off at once, destroyed once control is back in the event loop.
    emit preview->callScene(1, 7, 2);
    QCOMPARE(call.count(), 1);
    settle();
    QVERIFY(preview.isNull());

    page.slotOnShowScenePreview(7, 6);
    QCOMPARE(m_page->popups<ScenePreviewFrame>().size(), 1);
    ScenePreviewFrame *next = m_page->popups<ScenePreviewFrame>().first();
    QCOMPARE(next->panel()->titleLabel()->text(), QString("调用场景: Evening"));
    // Its "确定" calls the scene shown through the page, then closes it.
    QSignalSpy closed(next, &ScenePreviewFrame::signalHide);
    next->panel()->submitButton()->click();
    QCOMPARE(call.count(), 2);
    QCOMPARE(call.last(), args(1, 7, 6));
    QCOMPARE(closed.count(), 1);
    QVERIFY(next->isHidden());
    // Closing with no preview open still logs the end line.
    page.slotOnScenePreviewClose();
    log.clear();
    page.slotOnScenePreviewClose();
    // The page's own lines: a stream thread may log its exit meanwhile.
    QCOMPARE(log.lines().filter(QStringLiteral("slotOn")), QStringList{"slotOnScenePreviewClose end false"});
}

void TestPageScenes::syncReports_data()
{
    QTest::addColumn<int>("report"); // 0 save, 1 delete, 2 sync finished, 3 scenes cleared
    QTest::addColumn<int>("wallType");
    QTest::addColumn<int>("wallId");
    QTest::addColumn<int>("updates");
    const char *names[] = {"save", "delete", "finished"};
    for (int r = 0; r < 3; ++r) {
        QTest::addRow("%s, this wall", names[r]) << r << 1 << 7 << 1;
        QTest::addRow("%s, other wall", names[r]) << r << 1 << 8 << 0;
        QTest::addRow("%s, matrix of the same id", names[r]) << r << 0 << 7 << 0;
    }
    QTest::newRow("cleared, this wall") << 3 << 1 << 7 << 0;
}

void TestPageScenes::syncReports()
{
    QFETCH(int, report);
    QFETCH(int, wallType);
    QFETCH(int, wallId);
    QFETCH(int, updates);
    SET_WALL(*m_page, 1, 7);
    QSignalSpy update(m_page->page.data(), &PageWidget::signalPeerScenesChanged);
    SyncTcpJsonDataProcManager *sync = SyncTcpJsonDataProcManager::instance();
    QJsonObject obj{{"cmd", "savescene"}};
    const QString ip = QStringLiteral("127.0.0.5");
    switch (report) {
    case 0:
        emit sync->signalSaveSceneProcess(obj, wallType, wallId, ip);
        break;
    case 1:
        emit sync->signalDeleteSceneProcess(obj, wallType, wallId, ip);
        break;
    case 2:
        emit sync->signalSyncSceneFinishProcess(obj, wallType, wallId, ip);
        break;
    default:
        emit sync->signalClearScenesProcess(obj, wallType, wallId, ip);
    }
    QCOMPARE(update.count(), updates);
}

// The editor covers the page exactly but paints only its panel, in the middle: the page
// shows through around it; without it the page shows its own face again.
void TestPageScenes::screenshotOfSceneEditor()
{
    PageWidget &page = *m_page->page;
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage bare = page.grab().toImage();
    SET_WALL(*m_page, 1, 7);
    page.slotOnSceneSaveButtonClick();
    settle();
    const QImage shot = page.grab().toImage();
    QVERIFY(keepArtifact(shot, "page_scene_editor.png"));
    QCOMPARE(shot.size(), QSize(800, 576));
    for (const QPoint corner : {QPoint(0, 0), QPoint(799, 0), QPoint(0, 575), QPoint(799, 575)})
        QCOMPARE(shot.pixelColor(corner), bare.pixelColor(corner));
    NewSceneFrame *editor = m_page->popups<NewSceneFrame>().first();
    // 800 x 576: 3/5 of the width is 480, 4/5 of the height below 480, so full height.
    QCOMPARE(editor->panel()->geometry(), QRect(160, 0, 480, 576));
    const QPoint inPanel = editor->panel()->geometry().topLeft() + QPoint(3, 3);
    QCOMPARE(shot.pixelColor(inPanel).name(), QString("#fafafa"));
    QCOMPARE(shot.pixelColor(QPoint(158, 300)), bare.pixelColor(QPoint(158, 300)));
    emit editor->signalExit();
    QCOMPARE(page.grab().toImage().pixelColor(0, 0), bare.pixelColor(0, 0));
}

QTEST_MAIN(TestPageScenes)
#include "tst_pagescenes.moc"
