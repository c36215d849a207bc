// The plan runner's stop of every running plan, as a fetched database file needs it.
#include "app/startup.h"
#include "base/hooks.h"
#include "scenes/pollmanager.h"

#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

class TestPollManager : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        PollManager::instance()->endAllWallPlan();
        AppHooks::setRunningPlanStopper({});
    }

    // Reached through the start-up's hook: every worker is stopped, disconnected and
    // deleted, with one signal per plan naming its wall.
    void endAllWallPlanThroughTheHook()
    {
        registerStartupHooks();
        const auto clearOthers = qScopeGuard([] {
            AppHooks::setPackageReceiverStarter({});
            AppHooks::setNotifierFactory({});
        });
        PollManager *runner = PollManager::instance();
        QPointer<QThread> wall = new QThread;
        QPointer<QThread> matrix = new QThread;
        wall->start();
        matrix->start();
        runner->addWallPlan(1, 3, wall);
        runner->addWallPlan(0, 9, matrix);
        QSignalSpy ended(runner, &PollManager::signalEndWallPlan);
        QList<bool> runningAtSignal;
        connect(runner, &PollManager::signalEndWallPlan, this, [&](int type) {
            runningAtSignal << (type == 1 ? wall->isRunning() : matrix->isRunning());
        });

        AppHooks::stopRunningPlans();

        QCOMPARE(ended.size(), 2);
        QCOMPARE(ended.at(0), (QList<QVariant>{1, 3}));
        QCOMPARE(ended.at(1), (QList<QVariant>{0, 9}));
        QCOMPARE(runningAtSignal, (QList<bool>{false, false}));
        QVERIFY(wall.isNull());
        QVERIFY(matrix.isNull());
        QCOMPARE(runner->runningPlanCount(), 0);
        runner->disconnect(this);

        // Nothing running: nothing to say.
        AppHooks::stopRunningPlans();
        QCOMPARE(ended.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPollManager)
#include "tst_pollmanager.moc"
