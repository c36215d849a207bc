// The start-up's plan wiring with the real plan runner: a view hears the end of its
// wall's plan through the wall layer's relay, and only its own.
#include "app/startup.h"
#include "base/hooks.h"
#include "scenes/pollmanager.h"
#include "wall/pollqueries.h"
#include "wall/wallwidget.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

class TestPlanWiring : public QObject
{
    Q_OBJECT
private slots:
    void endOfPlanReachesItsView_data();
    void endOfPlanReachesItsView();
};

void TestPlanWiring::endOfPlanReachesItsView_data()
{
    QTest::addColumn<bool>("throughHook");
    QTest::newRow("stop all") << false;
    QTest::newRow("the running-plan hook") << true;
}

void TestPlanWiring::endOfPlanReachesItsView()
{
    QFETCH(bool, throughHook);
    registerStartupHooks();
    connectPlanRunners();
    connectPlanRunners(); // a second call adds nothing
    WallWidget wall5;
    wall5.wallType = 1;
    wall5.wallId = 5;
    WallWidget wall6;
    wall6.wallType = 1;
    wall6.wallId = 6;
    QSignalSpy ended(PollEvents::instance(), &PollEvents::wallPlanEnded);

    emit PollEvents::instance()->wallPlanStarted(1, 5);
    emit PollEvents::instance()->wallPlanStarted(1, 6);
    QVERIFY(!wall5.planOverlay->isHidden());

    // A running plan of wall 5 in the real runner.
    auto *worker = new QThread;
    worker->start();
    PollManager::instance()->addWallPlan(1, 5, worker);
    if (throughHook)
        AppHooks::stopRunningPlans();
    else
        PollManager::instance()->endAllWallPlan();

    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended[0], (QVariantList{1, 5}));
    QVERIFY(wall5.planOverlay->isHidden());
    QCOMPARE(wall5.polling, 0);
    QVERIFY(!wall6.planOverlay->isHidden());
    QCOMPARE(wall6.polling, 1);
    QCOMPARE(PollManager::instance()->runningPlanCount(), 0);
}

QTEST_MAIN(TestPlanWiring)
#include "tst_planwiring.moc"
