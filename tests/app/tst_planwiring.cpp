// The start-up's plan wiring with the real plan runner: a view hears the start and the
// end of its own wall's plan through the wall layer's relay, and only its own.
#include "app/startup.h"
#include "base/hooks.h"
#include "scenes/pollmanager.h"
#include "wall/pollqueries.h"
#include "wall/wallwidget.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

class TestPlanWiring : public QObject
{
    Q_OBJECT
private slots:
    void endOfPlanReachesItsView_data();
    void endOfPlanReachesItsView();
};

void TestPlanWiring::endOfPlanReachesItsView_data()
{
    QTest::addColumn<int>("ending");
    QTest::newRow("end this plan") << 0;
    QTest::newRow("stop all") << 1;
    QTest::newRow("the running-plan hook") << 2;
}

// A plan started through the wall layer's call greys its own wall's view only, and its
// end, however it comes, ungreys that view.
void TestPlanWiring::endOfPlanReachesItsView()
{
    QFETCH(int, ending);
    registerStartupHooks();
    connectPlanRunners();
    connectPlanRunners(); // a second call adds no second connection
    WallWidget wall5;
    wall5.wallType = 1;
    wall5.wallId = 5;
    WallWidget wall6;
    wall6.wallType = 1;
    wall6.wallId = 6;
    QSignalSpy started(PollEvents::instance(), &PollEvents::wallPlanStarted);
    QSignalSpy ended(PollEvents::instance(), &PollEvents::wallPlanEnded);

    PlanSceneInfo step;
    std::memset(&step, 0, sizeof step);
    step.scene_id = 2;
    step.time = 600;
    PollQueries::startWallPlan(1, 5, 1, {step});
    QCOMPARE(started.count(), 1);
    QCOMPARE(started[0], (QVariantList{1, 5}));
    QVERIFY(PollQueries::isWallPlanRunning(1, 5));
    QVERIFY(!wall5.planOverlay->isHidden());
    QCOMPARE(wall5.polling, 1);
    QVERIFY(wall6.planOverlay->isHidden());
    QCOMPARE(wall6.polling, 0);

    if (ending == 0)
        PollQueries::endWallPlan(1, 5);
    else if (ending == 1)
        PollManager::instance()->endAllWallPlan();
    else
        AppHooks::stopRunningPlans();

    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended[0], (QVariantList{1, 5}));
    QVERIFY(!PollQueries::isWallPlanRunning(1, 5));
    QVERIFY(wall5.planOverlay->isHidden());
    QCOMPARE(wall5.polling, 0);
    QVERIFY(wall6.planOverlay->isHidden());
}

QTEST_MAIN(TestPlanWiring)
#include "tst_planwiring.moc"
