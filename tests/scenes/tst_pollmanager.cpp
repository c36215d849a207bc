// The plan runner: steps and their timing, one plan per wall key, the end signals, the
// stop-all behind the start-up's hook and at quit, and steps posted before a stop.
#include "app/startup.h"
#include "base/hooks.h"
#include "scenes/pollmanager.h"

#include "besidesleep.h"
#include "hangguard.h"
#include "heldline.h"
#include "logcapture.h"
#include "stallwatch.h"
#include "threadcount.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <climits>
#include <cstring>

using Steps = std::vector<PlanSceneInfo>;
Q_DECLARE_METATYPE(Steps)

namespace {

PlanSceneInfo step(int sceneId, int dwell, const char *name = "")
{
    PlanSceneInfo s;
    std::memset(&s, 0, sizeof s);
    s.scene_id = sceneId;
    s.time = dwell;
    std::strncpy(s.name, name, sizeof s.name - 1);
    return s;
}

int planThreads()
{
    return liveThreadsNamed({QStringLiteral("PollWorker")});
}

// Every scene the manager announces for one wall key, with the time it arrived.
struct StepLog
{
    QElapsedTimer clock;
    QList<int> scenes;
    QList<qint64> at;
    bool offGuiThread = false;
    QMetaObject::Connection conn;

    StepLog(int wallType, int wallId)
    {
        clock.start();
        conn = QObject::connect(PollManager::instance(), &PollManager::signalUpdateWindow,
                                [this, wallType, wallId](int type, int id, int scene) {
                                    if (type != wallType || id != wallId)
                                        return;
                                    scenes << scene;
                                    at << clock.elapsed();
                                    offGuiThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
                                });
    }
    ~StepLog() { QObject::disconnect(conn); }
};

} // namespace

class TestPollManager : public QObject
{
    Q_OBJECT

private:
    // Scaled dwell: one stored second lasts this many milliseconds.
    static constexpr int kScale = 150;

    static void scaled()
    {
        PlanTiming timing;
        timing.msPerDwellSecond = kScale;
        PollManager::instance()->setTiming(timing);
    }

private slots:
    void cleanup()
    {
        PollManager::instance()->resetForTest();
        AppHooks::setRunningPlanStopper({});
        QCoreApplication::processEvents();
        QTRY_COMPARE(planThreads(), 0);
    }

    // The stepping on a worker whose timer exists but never runs: index, wrap, and the
    // interval each step leaves for the next one.
    void stepping_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<int>("calls");
        QTest::addColumn<QList<int>>("scenes");
        QTest::addColumn<QList<int>>("intervals"); // after each call; -1 stopped
        QTest::addColumn<int>("warnings");
        QTest::addColumn<int>("index"); // the next step's index afterwards; it wraps when used

        QTest::newRow("two steps wrap") << Steps{step(3, 5), step(4, 8)} << 3 << QList<int>{3, 4, 3}
                                        << QList<int>{5000, 8000, 5000} << 0 << 1;
        QTest::newRow("one step repeats") << Steps{step(7, 2)} << 2 << QList<int>{7, 7} << QList<int>{2000, 2000}
                                          << 0 << 1;
        QTest::newRow("no steps") << Steps{} << 2 << QList<int>{} << QList<int>{-1, -1} << 0 << 0;
        QTest::newRow("zero dwell") << Steps{step(3, 0)} << 2 << QList<int>{3, 3} << QList<int>{1000, 1000} << 2
                                    << 1;
        QTest::newRow("negative dwell") << Steps{step(3, -4), step(5, 2)} << 2 << QList<int>{3, 5}
                                        << QList<int>{1000, 2000} << 1 << 2;
        QTest::newRow("dwell beyond the timer") << Steps{step(3, INT_MAX)} << 1 << QList<int>{3}
                                                << QList<int>{INT_MAX} << 0 << 1;
    }
    void stepping()
    {
        QFETCH(Steps, steps);
        QFETCH(int, calls);
        QFETCH(QList<int>, scenes);
        QFETCH(QList<int>, intervals);
        QFETCH(int, warnings);
        QFETCH(int, index);

        PollWorker worker;
        worker.setWall(1, 5);
        worker.setScenes(steps);
        worker.createIdleTimer();
        QSignalSpy spy(&worker, &PollWorker::signalUpdateWindow);
        LogCapture log;
        QList<int> gotIntervals;
        for (int i = 0; i < calls; ++i) {
            worker.doCallNextScene();
            gotIntervals << worker.pendingIntervalMs();
        }
        QList<int> gotScenes;
        for (const QList<QVariant> &args : spy) {
            QCOMPARE(args.at(0).toInt(), 1);
            QCOMPARE(args.at(1).toInt(), 5);
            gotScenes << args.at(2).toInt();
        }
        QCOMPARE(gotScenes, scenes);
        QCOMPARE(gotIntervals, intervals);
        QCOMPARE(log.count("taken as 1 s"), warnings);
        QCOMPARE(worker.nextIndex(), index);
    }

    // On a running thread, scaled: the first scene 100 ms after the start, then each
    // step's own dwell, and the first step again after the last.
    void timedSteps_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QList<int>>("scenes");
        QTest::addColumn<QList<int>>("gaps"); // ms: from the start, then between scenes
        QTest::addColumn<bool>("warns");

        QTest::newRow("two steps") << Steps{step(3, 5), step(4, 8)} << QList<int>{3, 4, 3}
                                   << QList<int>{100, 5 * kScale, 8 * kScale} << false;
        QTest::newRow("one step") << Steps{step(7, 2)} << QList<int>{7, 7, 7}
                                  << QList<int>{100, 2 * kScale, 2 * kScale} << false;
        QTest::newRow("zero dwell") << Steps{step(3, 0)} << QList<int>{3, 3, 3} << QList<int>{100, kScale, kScale}
                                    << true;
        QTest::newRow("none") << Steps{} << QList<int>{} << QList<int>{} << false;
    }
    void timedSteps()
    {
        QFETCH(Steps, steps);
        QFETCH(QList<int>, scenes);
        QFETCH(QList<int>, gaps);
        QFETCH(bool, warns);

        scaled();
        LogCapture warnings;
        PollManager *runner = PollManager::instance();
        QSignalSpy started(runner, &PollManager::signalStartWallPlan);
        StepLog log(1, 5);
        StallWatch stall;
        runner->startWallPlan(1, 5, 2, steps);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0), (QList<QVariant>{1, 5}));
        QVERIFY(runner->isWallPlanRunning(1, 5));

        if (scenes.isEmpty()) {
            // Runs, and never steps.
            QTest::qWait(600);
            QVERIFY(log.scenes.isEmpty());
            QVERIFY(runner->isWallPlanRunning(1, 5));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(log.scenes.size() >= scenes.size(), 10000);
        stall.stop();
        QCOMPARE(log.scenes.mid(0, scenes.size()), scenes);
        QVERIFY(!log.offGuiThread);
        qint64 previous = 0;
        for (int i = 0; i < gaps.size(); ++i) {
            const qint64 gap = log.at.at(i) - previous;
            previous = log.at.at(i);
            // Timed where the views get it: a step delivered late shortens the next gap,
            // one delivered late lengthens it by the runner's wake and the GUI's turn, two
            // stalls at most. A pause taken twice passes half of it again.
            QVERIFY2(gap >= gaps.at(i) - qMin(200, gaps.at(i) / 2)
                         && gap < gaps.at(i) + gaps.at(i) / 2 + stall.stalledMs(2),
                     QStringLiteral("step %1: %2 ms, expected %3").arg(i).arg(gap).arg(gaps.at(i)).toUtf8()
                         + stall.text(2));
        }
        QCOMPARE(warnings.count("taken as 1 s") > 0, warns);
    }

    // The real timing once: 100 ms to the first scene, then its dwell of one second.
    void realTiming()
    {
        StepLog log(0, 8);
        StallWatch stall;
        PollManager::instance()->startWallPlan(0, 8, 1, Steps{step(6, 1)});
        QTRY_VERIFY_WITH_TIMEOUT(log.scenes.size() >= 2, 10000);
        stall.stop();
        QCOMPARE(log.scenes.mid(0, 2), (QList<int>{6, 6}));
        // Each pause taken twice passes half of it again, grown by the two stalls (the
        // runner's wake, the GUI's turn) a step could lose.
        QVERIFY2(log.at[0] >= 90 && log.at[0] < 150 + stall.stalledMs(2),
                 QByteArray::number(log.at[0]) + stall.text(2));
        const qint64 dwell = log.at[1] - log.at[0];
        QVERIFY2(dwell >= 800 && dwell < 1500 + stall.stalledMs(2), QByteArray::number(dwell) + stall.text(2));
    }

    // One plan per wall key: a second start is ignored, a matrix with the same id is a
    // key of its own.
    void onePlanPerWallKey()
    {
        scaled();
        PollManager *runner = PollManager::instance();
        QSignalSpy started(runner, &PollManager::signalStartWallPlan);
        StepLog wall(1, 5);
        StepLog matrix(0, 5);
        runner->startWallPlan(1, 5, 2, Steps{step(3, 1)});
        runner->startWallPlan(1, 5, 9, Steps{step(9, 1)});
        runner->startWallPlan(0, 5, 4, Steps{step(11, 1)});
        QCOMPARE(started.size(), 2);
        QCOMPARE(started.at(1), (QList<QVariant>{0, 5}));
        QVERIFY(runner->isWallPlanRunning(1, 5));
        QVERIFY(runner->isWallPlanRunning(0, 5));
        QVERIFY(!runner->isWallPlanRunning(1, 4));
        QTRY_VERIFY_WITH_TIMEOUT(wall.scenes.size() >= 3 && matrix.scenes.size() >= 3, 10000);
        QCOMPARE(wall.scenes.mid(0, 3), (QList<int>{3, 3, 3}));
        QCOMPARE(matrix.scenes.mid(0, 3), (QList<int>{11, 11, 11}));
    }

    // endWallPlan announces the end once, running or not; no step of the plan comes after.
    void endWallPlan()
    {
        scaled();
        PollManager *runner = PollManager::instance();
        QSignalSpy ended(runner, &PollManager::signalEndWallPlan);
        runner->endWallPlan(1, 4);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0), (QList<QVariant>{1, 4}));

        StepLog wall(1, 5);
        StepLog matrix(0, 5);
        runner->startWallPlan(1, 5, 2, Steps{step(3, 1)});
        runner->startWallPlan(0, 5, 2, Steps{step(4, 1)});
        QTRY_VERIFY_WITH_TIMEOUT(!wall.scenes.isEmpty(), 10000);
        runner->endWallPlan(1, 5);
        QCOMPARE(ended.size(), 2);
        QCOMPARE(ended.at(1), (QList<QVariant>{1, 5}));
        QVERIFY(!runner->isWallPlanRunning(1, 5));
        QVERIFY(runner->isWallPlanRunning(0, 5));
        const int seen = wall.scenes.size();
        const int matrixSeen = matrix.scenes.size();
        // The matrix goes on stepping meanwhile; the wall does not.
        QTRY_VERIFY_WITH_TIMEOUT(matrix.scenes.size() >= matrixSeen + 3, 10000);
        QCOMPARE(wall.scenes.size(), seen);
        QTRY_COMPARE(planThreads(), 1);
    }

    // endAllWallPlan: one end per running plan, in start order, each worker stopped
    // before its signal; nothing when nothing runs. Reached also through the start-up's
    // hook, as a fetched database file uses it.
    void endAllWallPlan_data()
    {
        QTest::addColumn<bool>("throughHook");
        QTest::newRow("direct") << false;
        QTest::newRow("start-up hook") << true;
    }
    void endAllWallPlan()
    {
        QFETCH(bool, throughHook);
        if (throughHook)
            registerStartupHooks();
        const auto clearOthers = qScopeGuard([] {
            AppHooks::setPackageReceiverStarter({});
            AppHooks::setNotifierFactory({});
        });
        const auto stopAll = [throughHook] {
            if (throughHook)
                AppHooks::stopRunningPlans();
            else
                PollManager::instance()->endAllWallPlan();
        };
        PollManager *runner = PollManager::instance();
        QSignalSpy ended(runner, &PollManager::signalEndWallPlan);
        stopAll();
        QCOMPARE(ended.size(), 0);

        runner->startWallPlan(1, 3, 1, Steps{step(1, 600)});
        runner->startWallPlan(0, 9, 1, Steps{step(2, 600)});
        runner->startWallPlan(1, 9, 1, Steps{});
        QList<bool> runningAtSignal;
        connect(runner, &PollManager::signalEndWallPlan, this,
                [&](int type, int id) { runningAtSignal << runner->isWallPlanRunning(type, id); });
        stopAll();
        runner->disconnect(this);

        QCOMPARE(ended.size(), 3);
        QCOMPARE(ended.at(0), (QList<QVariant>{1, 3}));
        QCOMPARE(ended.at(1), (QList<QVariant>{0, 9}));
        QCOMPARE(ended.at(2), (QList<QVariant>{1, 9}));
        QCOMPARE(runningAtSignal, (QList<bool>{false, false, false}));
        QTRY_COMPARE(planThreads(), 0);
        stopAll();
        QCOMPARE(ended.size(), 3);
    }

    // Ending every plan tells each runner to stop before it waits for any, so their ends
    // overlap: here each runner's thread takes kEndMs to end (its last line is held), and
    // all of them end in a few of those, not one per plan.
    void endAllWallPlanTellsEveryRunnerFirst()
    {
        constexpr int kPlans = 8;
        constexpr int kEndMs = 100;
        PollManager *runner = PollManager::instance();
        for (int id = 1; id <= kPlans; ++id)
            runner->startWallPlan(1, id, 1, Steps{step(id, 600)});
        QTRY_COMPARE_WITH_TIMEOUT(planThreads(), kPlans, kHangGuardMs);
        QSignalSpy ended(runner, &PollManager::signalEndWallPlan);
        const HeldLine lastLine(QStringLiteral("work poll task exit"), kEndMs);
        const BesideSleep close = timeBesideSleep(4 * kEndMs, [&] { runner->endAllWallPlan(); });
        QCOMPARE(lastLine.held(), kPlans);
        QCOMPARE(ended.size(), kPlans);
        QVERIFY2(close.within(), close.text().constData());
        QCOMPARE(planThreads(), 0);
    }

    // A step the worker posted just before the stop never reaches the views: the plan
    // overlay would come back and one more scene be called.
    void stepPostedBeforeTheEndIsDropped_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("stopped") << false;
        // The same wall key runs again before the old step is delivered.
        QTest::newRow("started again at once") << true;
    }
    void stepPostedBeforeTheEndIsDropped()
    {
        QFETCH(bool, restart);
        PlanTiming timing;
        timing.firstStepMs = 1;
        PollManager::instance()->setTiming(timing);
        PollManager *runner = PollManager::instance();
        QSignalSpy steps(runner, &PollManager::signalUpdateWindow);
        LogCapture log;
        runner->startWallPlan(1, 5, 2, Steps{step(3, 600)});
        // Wait without running the event loop, so the step stays posted.
        QElapsedTimer waited;
        waited.start();
        while (log.count("call scene wallType: 1") == 0 && waited.elapsed() < kHangGuardMs)
            QThread::msleep(5);
        QCOMPARE(log.count("call scene wallType: 1"), 1);
        runner->endWallPlan(1, 5); // the worker has emitted once it returns
        if (restart) {
            runner->startWallPlan(1, 5, 2, Steps{step(8, 600)});
            QTRY_COMPARE(steps.size(), 1);
            QCOMPARE(steps.at(0), (QList<QVariant>{1, 5, 8}));
        }
        QTest::qWait(100);
        QCOMPARE(steps.size(), restart ? 1 : 0);
    }

    // The debug lines of a step and of the end of a worker.
    void debugLines()
    {
        PlanTiming timing;
        timing.firstStepMs = 1;
        PollManager::instance()->setTiming(timing);
        LogCapture log;
        StepLog wall(1, 5);
        PollManager::instance()->startWallPlan(1, 5, 2, Steps{step(3, 5, "早班 %1")});
        QTRY_COMPARE(wall.scenes.size(), 1);
        PollManager::instance()->endWallPlan(1, 5);
        QCOMPARE(log.count("doCallNextScene() threadid:"), 1);
        const QStringList lines = log.lines().filter("call scene wallType:");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(QRegularExpression("call scene wallType: 1 wallID : 5 sceneID : 3 scnenNam : 早班 %1 playTime: 5 "
                                    "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")
                     .match(lines.first())
                     .hasMatch(),
                 qPrintable(lines.first()));
        QCOMPARE(log.count("work poll task exit!!!!"), 1);
    }

    // No plan thread outlives the event loop.
    void quitStopsEveryPlan()
    {
        PollManager *runner = PollManager::instance();
        runner->startWallPlan(1, 2, 1, Steps{step(1, 600)});
        runner->startWallPlan(0, 2, 1, Steps{step(1, 600)});
        QTRY_COMPARE(planThreads(), 2);
        QSignalSpy ended(runner, &PollManager::signalEndWallPlan);
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QCOMPARE(ended.size(), 2);
        QVERIFY(!runner->isWallPlanRunning(1, 2));
        QTRY_COMPARE(planThreads(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPollManager)
#include "tst_pollmanager.moc"
