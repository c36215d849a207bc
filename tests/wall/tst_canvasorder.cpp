// The one order in which a page applies what changes its windows: changes run at once
// while nothing waits and behind a waiting step otherwise; what a change queues comes right
// after it; a long run of waiting changes goes in slices unless hurried; another PC's call
// waits for its pace and gives way to a later one only before it has started.
#include "wall/canvasorder.h"
#include "wall/sceneguard.h"

#include "hangguard.h"

#include <QtTest>

#include <chrono>
#include <thread>

namespace {

// A step whose start is noted and whose done the test calls when it likes.
struct HeldStep
{
    CanvasOrder::StepPtr step;
    CanvasOrder::Done done;
    bool started() const { return bool(done); }
};

CanvasOrder::StepPtr hold(CanvasOrder &order, HeldStep &held, QStringList &seen, const QString &name,
                          bool peerCall = false)
{
    const auto start = [&held, &seen, name](CanvasOrder::Done done) {
        seen << name + " starts";
        held.done = std::move(done);
    };
    held.step = peerCall ? order.waitForPeerCall(name, start) : order.waitFor(name, start);
    return held.step;
}

} // namespace

class TestCanvasOrder : public QObject
{
    Q_OBJECT

    qint64 m_now = 1000000;

private slots:
    void init()
    {
        SceneGuard::setClock([this] { return m_now; });
    }
    void cleanup() { SceneGuard::setClock({}); }

    // Nothing waits: a change runs at once, also one queued from inside another.
    void changesRunAtOnceWhileNothingWaits()
    {
        CanvasOrder order;
        QStringList seen;
        order.then([&] {
            QVERIFY(order.inChange());
            seen << "outer";
            order.then([&] { seen << "inner"; });
            seen << "outer ends";
        });
        QCOMPARE(seen, (QStringList{"outer", "inner", "outer ends"}));
        QVERIFY(order.idle());
        QVERIFY(!order.inChange());
    }

    // Changes that come while a step waits for its rows, and while it rebuilds, run after
    // it, in the order they came.
    void changesWaitBehindAStep()
    {
        CanvasOrder order;
        QStringList seen;
        HeldStep call;
        hold(order, call, seen, "call");
        QCOMPARE(order.waitingFor(), QString("call"));
        order.then([&] { seen << "A"; });
        QCOMPARE(order.queued(), 2);
        call.step->setReady();
        QVERIFY(call.started());
        order.then([&] { seen << "B"; });
        QCOMPARE(seen, QStringList{"call starts"});
        const quint64 before = order.progress();
        call.done();
        QCOMPARE(seen, (QStringList{"call starts", "A", "B"}));
        QVERIFY(order.progress() > before);
        QVERIFY(order.idle());
        QCOMPARE(order.waitingFor(), QString());
        // A done called twice moves nothing.
        const quint64 after = order.progress();
        call.done();
        QCOMPARE(order.progress(), after);
    }

    // A change that queues a step (a scene call inside it): the changes queued after the
    // step from inside the same change come after that step, and both before what waited
    // behind the change, whether the change ran at once or in its turn.
    void whatAChangeQueuesComesRightAfterIt_data()
    {
        QTest::addColumn<bool>("changeWaits");
        QTest::newRow("change run at once") << false;
        QTest::newRow("change run in its turn") << true;
    }
    void whatAChangeQueuesComesRightAfterIt()
    {
        QFETCH(bool, changeWaits);
        CanvasOrder order;
        QStringList seen;
        HeldStep first;
        HeldStep inner;
        if (changeWaits)
            hold(order, first, seen, "first");
        order.then([&] {
            seen << "change";
            hold(order, inner, seen, "inner call");
            order.then([&] { seen << "after inner call"; });
            order.then([&] { seen << "after that"; });
            seen << "change ends";
        });
        order.then([&] { seen << "queued behind"; });
        if (changeWaits) {
            first.step->setReady();
            first.done();
        }
        inner.step->setReady();
        QVERIFY(inner.started());
        inner.done();
        QStringList expected{"change", "change ends", "inner call starts", "after inner call", "after that",
                             "queued behind"};
        if (changeWaits)
            expected.prepend("first starts");
        QCOMPARE(seen, expected);
        QVERIFY(order.idle());
    }

    // A long run of changes that waited goes in slices, the event loop turning between
    // them, in order; hurry takes what is left at once.
    void longRunsGoInSlices_data()
    {
        QTest::addColumn<bool>("hurried");
        QTest::newRow("sliced") << false;
        QTest::newRow("hurried") << true;
    }
    void longRunsGoInSlices()
    {
        QFETCH(bool, hurried);
        CanvasOrder order;
        QStringList seen;
        HeldStep call;
        hold(order, call, seen, "call");
        QStringList expected{"call starts"};
        for (int i = 0; i < 5; ++i) {
            order.then([&seen, i] {
                // Each longer than a slice.
                std::this_thread::sleep_for(std::chrono::milliseconds(CanvasOrder::kSliceMs + 5));
                seen << QString::number(i);
            });
            expected << QString::number(i);
        }
        call.step->setReady();
        call.done();
        // At most one change a slice, each being longer than one.
        QVERIFY2(seen.size() <= 2, qPrintable(seen.join(' ')));
        QVERIFY(!order.idle());
        if (hurried) {
            order.hurry();
            QCOMPARE(seen, expected);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(seen, expected, kHangGuardMs);
        }
        QVERIFY(order.idle());
    }

    // Another PC's calls that come before the first starts are one: only the latest
    // starts, after the pace of the canvas's calls allows; hurry starts it at once.
    void peerCallWaitsForItsPaceAndGivesWay_data()
    {
        QTest::addColumn<bool>("hurried");
        QTest::newRow("pace passes") << false;
        QTest::newRow("hurried") << true;
    }
    void peerCallWaitsForItsPaceAndGivesWay()
    {
        QFETCH(bool, hurried);
        CanvasOrder order;
        qint64 lastCall = m_now;
        order.setPace([&lastCall] { return lastCall; });
        QStringList seen;
        HeldStep earlier;
        HeldStep later;
        hold(order, earlier, seen, "earlier", true);
        earlier.step->setReady();
        QVERIFY(!earlier.started());
        QVERIFY(order.waitsForPeerCall());
        order.then([&] { seen << "behind earlier"; });
        hold(order, later, seen, "later", true);
        later.step->setReady();
        order.then([&] { seen << "behind later"; });
        // The earlier call gave way: what waited behind it runs, the later call waits.
        QCOMPARE(seen, QStringList{"behind earlier"});
        if (hurried) {
            order.hurry();
        } else {
            // Still too soon: looked at again and again, not started.
            QTest::qWait(3 * CanvasOrder::kRetryMs);
            QCOMPARE(seen, QStringList{"behind earlier"});
            m_now += SceneGuard::kCallPaceMs;
        }
        QTRY_VERIFY_WITH_TIMEOUT(later.started(), kHangGuardMs);
        QVERIFY(!earlier.started());
        QVERIFY(!order.waitsForPeerCall());
        QCOMPARE(seen, (QStringList{"behind earlier", "later starts"}));
        later.done();
        QCOMPARE(seen, (QStringList{"behind earlier", "later starts", "behind later"}));
        QVERIFY(order.idle());
    }

    // A call whose rebuild has started (sliced, not done yet) is not replaced by a later
    // one: the later call starts once the first is done, and the changes between them run
    // between them.
    void startedPeerCallIsNotReplaced()
    {
        CanvasOrder order;
        order.setPace([] { return qint64(0); });
        QStringList seen;
        HeldStep first;
        HeldStep second;
        hold(order, first, seen, "first", true);
        first.step->setReady();
        QVERIFY(first.started());
        order.then([&] { seen << "between"; });
        hold(order, second, seen, "second", true);
        second.step->setReady();
        QCOMPARE(seen, QStringList{"first starts"});
        QVERIFY(!second.started());
        QCOMPARE(order.waitingFor(), QString("first"));
        first.done();
        QCOMPARE(seen, (QStringList{"first starts", "between", "second starts"}));
        second.done();
        QVERIFY(order.idle());
    }

    // An order gone before a step's done: the late done touches nothing.
    void doneAfterTheOrderIsGone()
    {
        QStringList seen;
        HeldStep call;
        {
            CanvasOrder order;
            hold(order, call, seen, "call");
            call.step->setReady();
            QVERIFY(call.started());
        }
        call.done();
        call.step->setReady();
        QCOMPARE(seen, QStringList{"call starts"});
    }
};

QTEST_GUILESS_MAIN(TestCanvasOrder)
#include "tst_canvasorder.moc"
