// The page base: identity fields and the command signals, in the order and with the
// arguments the page stack wires by name; the plan overlay, which follows the plan
// events of its own wall only, and the input guard of the first second.
#include "wall/wallwidget.h"

#include "wall/pollqueries.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "metasignals.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cstring>

namespace {

// A view that counts the presses that reach it.
class PressCounting : public WallWidget
{
public:
    using WallWidget::WallWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        WallWidget::mousePressEvent(event);
    }
};

QColor windowColor(const QLabel *label, QPalette::ColorGroup group)
{
    return label->palette().color(group, QPalette::Window);
}

// Index among the view's children: a later one lies above an earlier one.
int stackIndex(const QWidget *view, const QObject *child)
{
    return view->children().indexOf(const_cast<QObject *>(child));
}

} // namespace

class TestWallWidget : public QObject
{
    Q_OBJECT
private slots:
    void identity();
    void signalsInOrder();
    void coversAsBuilt();
    void planEventsForThisViewOnly_data();
    void planEventsForThisViewOnly();
    void resizeKeepsBothCovers();
    void guardThenOverlayStopPresses();
    void raisePlanOverlay();
    void destroyedWhilePlanRuns();
    void screenshotOfPlanOverlay();
    void planCallsNeedARunner();
};

void TestWallWidget::identity()
{
    WallWidget view;
    QCOMPARE(view.wallType, 0);
    QCOMPARE(view.wallId, 0);
    QCOMPARE(view.polling, 0);
}

void TestWallWidget::signalsInOrder()
{
    QCOMPARE(declaredSignals(WallWidget::staticMetaObject), QStringList({
                        "signalSetMatrixDiv(int,int,int,int)",
                        "signalSetMatrixNext(int,int,int)",
                        "signalSetWallGrid(int,int,GridSettingData,QVector<QRect>&,QVector<MarkInfo>&)",
                        "signalGetCurrentNode(QString,int)",
                        "signalSetBackground(int,int,QString,QString,QString)",
                        "signalClearBackground(int,int,QString)",
                        "signalCallScene(int,int,int)",
                        "signalApplyScene(int,int,int)",
                        "signalSaveScene(int,int,int)",
                        "signalDeleteScene(int,int,int)",
                        "signalApplyPlan(int,int,int)",
                        "signalDragSignalEnd(int,int,QRect,char*,int)",
                        "signalCleanScreen(QWidget*)",
                        "signalCleanAllScreen(QWidget*)",
                        "signalHideAllScreen(QWidget*)",
                        "signalOpenAllScreen(QWidget*)",
                        "signalToTop(QWidget*,int)",
                        "signalOpenAudio(int,int)",
                        "signalAudioChange(int,int,int,int)",
                        "signalGetAudioData(int,int,int,int,int,QString)",
                        "signalAudioModeChange(int,int,int)",
                        "signalGetAudioModeData(int,int,int)",
                        "signalStopPollScenes(int,int)",
                        "signalCallPreLayout(int,int)",
                        "signalPreLayoutSelect(int,int,int)",
                    }));
}

void TestWallWidget::coversAsBuilt()
{
    WallWidget view;
    QVERIFY(view.planOverlay && view.inputGuard && view.guardTimer);
    QVERIFY(view.planOverlay->parentWidget() == &view);
    QVERIFY(view.inputGuard->parentWidget() == &view);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(windowColor(view.planOverlay, group), QColor(80, 80, 80, 127));
        QCOMPARE(windowColor(view.inputGuard, group), QColor(80, 80, 80, 0));
    }
    for (QLabel *cover : {view.planOverlay, view.inputGuard}) {
        QVERIFY(cover->autoFillBackground());
        QVERIFY(!cover->acceptDrops());
        QVERIFY(!cover->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    QVERIFY(view.planOverlay->isHidden());
    QVERIFY(!view.inputGuard->isHidden());
    // The guard lies above the overlay.
    QVERIFY(stackIndex(&view, view.inputGuard) > stackIndex(&view, view.planOverlay));
    QVERIFY(view.guardTimer->isActive());
    QCOMPARE(view.guardTimer->interval(), 1000);
    QVERIFY(!view.guardTimer->isSingleShot());
    QVERIFY(view.guardTimer->parent() == &view);
}

void TestWallWidget::planEventsForThisViewOnly_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<int>("startType");
    QTest::addColumn<int>("startId");
    QTest::addColumn<bool>("shown");

    QTest::newRow("wall 5, its own plan") << 1 << 1 << 5 << true;
    QTest::newRow("wall 5, another wall") << 1 << 1 << 6 << false;
    QTest::newRow("wall 5, matrix 5") << 1 << 0 << 5 << false;
    QTest::newRow("matrix 5, its own plan") << 0 << 0 << 5 << true;
    QTest::newRow("matrix 5, wall 5") << 0 << 1 << 5 << false;
}

void TestWallWidget::planEventsForThisViewOnly()
{
    QFETCH(int, viewType);
    QFETCH(int, startType);
    QFETCH(int, startId);
    QFETCH(bool, shown);
    WallWidget view;
    view.wallType = viewType;
    view.wallId = 5;
    view.resize(400, 300);
    PollEvents *events = PollEvents::instance();

    emit events->wallPlanStarted(startType, startId);
    QCOMPARE(!view.planOverlay->isHidden(), shown);
    QCOMPARE(view.polling, shown ? 1 : 0);
    if (shown)
        QCOMPARE(view.planOverlay->geometry(), QRect(0, 0, 400, 300));

    // The end of the other kind's plan, or of another wall's, changes nothing.
    emit events->wallPlanEnded(1 - viewType, 5);
    emit events->wallPlanEnded(viewType, 6);
    QCOMPARE(!view.planOverlay->isHidden(), shown);
    QCOMPARE(view.polling, shown ? 1 : 0);

    // Its own end hides it, whether a start came or not, and again.
    for (int i = 0; i < 2; ++i) {
        emit events->wallPlanEnded(viewType, 5);
        QVERIFY(view.planOverlay->isHidden());
        QCOMPARE(view.polling, 0);
    }
}

void TestWallWidget::resizeKeepsBothCovers()
{
    WallWidget view;
    view.wallType = 1;
    view.wallId = 5;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    emit PollEvents::instance()->wallPlanStarted(1, 5);
    QVERIFY(view.planOverlay->isVisible());

    view.resize(640, 200);
    QTRY_COMPARE(view.size(), QSize(640, 200));
    QCOMPARE(view.planOverlay->geometry(), QRect(0, 0, 640, 200));
    QCOMPARE(view.inputGuard->geometry(), QRect(0, 0, 640, 200));
    QVERIFY(view.planOverlay->isVisible());
    // The resize raised the guard.
    QVERIFY(view.children().constLast() == view.inputGuard);
    emit PollEvents::instance()->wallPlanEnded(1, 5);
}

// Presses go through the window, as the platform delivers them: the covers on top take
// them. The guard timer runs at its real interval.
void TestWallWidget::guardThenOverlayStopPresses()
{
    PressCounting view;
    // Held until the window is on screen, which may take longer than a second here.
    view.guardTimer->stop();
    view.wallType = 1;
    view.wallId = 5;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QWindow *window = view.windowHandle();
    QVERIFY(window);
    const QPoint centre(200, 150);

    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(view.presses, 0);

    view.guardTimer->start();
    QTRY_VERIFY_WITH_TIMEOUT(view.inputGuard->isHidden(), 5000);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(view.presses, 1);

    emit PollEvents::instance()->wallPlanStarted(1, 5);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(view.presses, 1);

    emit PollEvents::instance()->wallPlanEnded(1, 5);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(view.presses, 2);
    // Later ticks leave the guard hidden.
    QVERIFY(view.guardTimer->isActive());
}

// A child made while the overlay shows lies under it once raised; while the overlay is
// hidden, raising it changes nothing.
void TestWallWidget::raisePlanOverlay()
{
    WallWidget view;
    view.wallType = 1;
    view.wallId = 5;
    view.resize(400, 300);
    view.onEnterTimeout();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    auto *before = new QWidget(&view);
    before->setGeometry(10, 10, 100, 100);
    before->show();
    view.raisePlanOverlay();
    QVERIFY(view.planOverlay->isHidden());
    QCOMPARE(view.childAt(50, 50), before);

    emit PollEvents::instance()->wallPlanStarted(1, 5);
    QVERIFY(view.childAt(50, 50) == view.planOverlay);
    auto *during = new QWidget(&view);
    during->setGeometry(200, 100, 100, 100);
    during->show();
    QCOMPARE(view.childAt(250, 150), during);
    view.raisePlanOverlay();
    QVERIFY(view.childAt(250, 150) == view.planOverlay);
    QVERIFY(view.childAt(50, 50) == view.planOverlay);
    emit PollEvents::instance()->wallPlanEnded(1, 5);
    QCOMPARE(view.childAt(250, 150), during);
}

// A view destroyed while its plan runs leaves nothing behind on the relay: the end of the
// plan, and a new start, reach no freed object (the sanitizer build checks it).
void TestWallWidget::destroyedWhilePlanRuns()
{
    auto *view = new WallWidget;
    view->wallType = 1;
    view->wallId = 5;
    emit PollEvents::instance()->wallPlanStarted(1, 5);
    QCOMPARE(view->polling, 1);
    QPointer<QLabel> overlay = view->planOverlay;
    delete view;
    QVERIFY(overlay.isNull());

    WallWidget other;
    other.wallType = 1;
    other.wallId = 5;
    emit PollEvents::instance()->wallPlanEnded(1, 5);
    emit PollEvents::instance()->wallPlanStarted(1, 5);
    QCOMPARE(other.polling, 1);
    emit PollEvents::instance()->wallPlanEnded(1, 5);
    QCOMPARE(other.polling, 0);
}

// The grey overlay over a white backdrop, shown through the relay.
void TestWallWidget::screenshotOfPlanOverlay()
{
    Staged<WallWidget> staged(Qt::white, QSize(400, 300), QRect(0, 0, 400, 300));
    staged.widget->wallType = 1;
    staged.widget->wallId = 5;
    QVERIFY(QTest::qWaitForWindowExposed(staged.backdrop.data()));
    const QImage before = staged.grab();
    QVERIFY(colorNear(before.pixelColor(200, 150), Qt::white, 2));

    emit PollEvents::instance()->wallPlanStarted(1, 5);
    flushEvents();
    const QImage shot = staged.grab();
    QVERIFY(keepArtifact(shot, QStringLiteral("wallwidget_plan_overlay.png")));
    const QColor expected = blendOver(QColor(80, 80, 80, 127), Qt::white);
    for (const QPoint &at : {QPoint(200, 150), QPoint(1, 1), QPoint(398, 298)})
        QVERIFY2(colorNear(shot.pixelColor(at), expected, 2), qPrintable(describePixel(shot, at)));
    emit PollEvents::instance()->wallPlanEnded(1, 5);
}

// Starting and ending a plan from a view does nothing until the runner registers; then
// the calls reach it with their arguments.
void TestWallWidget::planCallsNeedARunner()
{
    PlanSceneInfo step;
    std::memset(&step, 0, sizeof step);
    step.scene_id = 3;
    step.time = 5;
    PollQueries::startWallPlan(1, 5, 2, {step});
    PollQueries::endWallPlan(1, 5);

    QStringList calls;
    PollQueries::setPlanStarter([&calls](int type, int id, int plan, const std::vector<PlanSceneInfo> &steps) {
        QStringList scenes;
        for (const PlanSceneInfo &s : steps)
            scenes << QString("%1/%2").arg(s.scene_id).arg(s.time);
        calls << QString("start %1 %2 %3 %4").arg(type).arg(id).arg(plan).arg(scenes.join(','));
    });
    PollQueries::setPlanEnder([&calls](int type, int id) { calls << QString("end %1 %2").arg(type).arg(id); });
    const auto reset = qScopeGuard([] {
        PollQueries::setPlanStarter({});
        PollQueries::setPlanEnder({});
    });
    PollQueries::startWallPlan(0, 7, 2, {step, step});
    PollQueries::endWallPlan(0, 7);
    QCOMPARE(calls, QStringList({"start 0 7 2 3/5,3/5", "end 0 7"}));
}

QTEST_MAIN(TestWallWidget)
#include "tst_wallwidget.moc"
