// The sliding switch at its real 30 ms timing: the knob's path, where track, text and
// knob are drawn, and what setChecked and setSwitchStyle change.
#include "widgets/myswitchbutton.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "hangguard.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Drives the switch through presses and setters and compares its knob positions, signals, repaint
// counts and grabbed pixels with fixed values. Each test and data row gets a fresh 100 x 40 switch
// from init(), so the expected numbers follow from that size unless a test changes it. A press or
// setChecked starts the switch's own timer; tests then either wait until isSliding() is false or
// log each tick through recordSteps(). Grabs are in switch coordinates, with blue showing through
// the half-transparent track.
const QColor kBackdrop(0, 0, 255);
const QColor kTrackOn(21, 156, 119);
const QColor kTrackOff(111, 122, 126);

using CountingSwitch = PaintCounting<MySwitchButton>;

// Changes only its own copy, so the shared constants stay opaque. For example, kTrackOn at alpha
// 140 over the blue backdrop comes to about (12, 86, 180), which the track probes accept within 3
// per channel.
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

class TestMySwitchButton : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaults();
    void slideAtRealTiming();
    void grabs_data();
    void grabs();
    void narrowSwitchStops();
    void secondPressTurnsBack();
    void setCheckedEmitsNothing();
    void animationOffJumps();
    void setSwitchStyle_data();
    void setSwitchStyle();
    void settersRepaintOnChange();

private:
    QImage grabSwitch() const { return m_stage->grab(); }
    // Records the knob position after each step of the timer until the slide stops;
    // afterStep, when given, runs after each record.
    void recordSteps(QVector<int> *steps, const std::function<void()> &afterStep = {});

    QScopedPointer<Staged<CountingSwitch>> m_stage;
    // Points at the stage's widget; its paints counter is what the repaint tests reset and read.
    CountingSwitch *m_switch = nullptr;
};

void TestMySwitchButton::init()
{
    m_stage.reset(new Staged<CountingSwitch>(kBackdrop, QSize(120, 60), QRect(10, 10, 100, 40)));
    m_switch = m_stage->widget;
    QVERIFY(QTest::qWaitForWindowExposed(m_stage->backdrop.data()));
}

void TestMySwitchButton::cleanup()
{
    m_stage.reset();
    m_switch = nullptr;
}

// Hooks a second slot to the switch's own timer and turns the event loop until the slide ends.
// Start the slide first: with the switch at rest the wait ends at once and nothing is recorded. A
// failed check in here returns only from this helper, so callers have to look at
// currentTestFailed() themselves.
void TestMySwitchButton::recordSteps(QVector<int> *steps, const std::function<void()> &afterStep)
{
    auto *timer = m_switch->findChild<QTimer *>();
    QVERIFY(timer);
    // Connected after the switch's own connection, so it runs after each step.
    const QMetaObject::Connection recorder = QObject::connect(timer, &QTimer::timeout, m_switch, [&] {
        steps->append(m_switch->knobX());
        if (afterStep)
            afterStep();
    });
    // The lambda refers to this call's parameters, so it must be disconnected on every way out,
    // including the early return of a timed-out wait.
    auto guard = qScopeGuard([recorder] { QObject::disconnect(recorder); });
    QTRY_VERIFY_WITH_TIMEOUT(!m_switch->isSliding(), kHangGuardMs);
}

void TestMySwitchButton::defaults()
{
    QVERIFY(!m_switch->isChecked());
    QCOMPARE(m_switch->space(), 2);
    // The position leaves out the space: at 0 the knob is drawn from x = 2.
    QCOMPARE(m_switch->knobX(), 0);
    QCOMPARE(m_switch->textOn(), QString("on"));
    QCOMPARE(m_switch->textOff(), QString("off"));
    QCOMPARE(m_switch->bgColorOn(), kTrackOn);
    QCOMPARE(m_switch->bgColorOff(), kTrackOff);
    QCOMPARE(m_switch->sliderColorOn(), QColor(Qt::white));
    auto *timer = m_switch->findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 30);
    QVERIFY(!timer->isActive());
}

// 100 x 40 with space 2: knob 36, from 0 to 60 in steps of 10 every 30 ms; its left edge
// ends at 62.
void TestMySwitchButton::slideAtRealTiming()
{
    QSignalSpy changed(m_switch, &MySwitchButton::statusChanged);
    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(m_switch, Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QVERIFY(m_switch->isChecked());
    // The step is a tenth of the width, 100 / 10, and the target is width minus height, 100 - 40.
    QCOMPARE(m_switch->step(), 10);
    QCOMPARE(m_switch->knobTargetX(), 60);
    QVERIFY(m_switch->isSliding());
    QVector<int> steps;
    recordSteps(&steps);
    if (QTest::currentTestFailed())
        return;
    // The sixth tick reaches 60, and the seventh finds the knob there and stops the timer, so 60
    // is recorded twice.
    QCOMPARE(steps, (QVector<int>{10, 20, 30, 40, 50, 60, 60}));
    // Seven ticks take about 210 ms; asking for only 180 allows for timers that fire a little
    // early.
    QVERIFY2(clock.elapsed() >= 6 * 30, qPrintable(QString("%1 ms").arg(clock.elapsed())));
    QCOMPARE(m_switch->knobX(), 60);

    const QImage shot = grabSwitch();
    QVERIFY(shot.save(artifactPath("myswitchbutton-after-slide.png")));
    QCOMPARE(shot.pixelColor(80, 20), QColor(Qt::white)); // knob centre
    QVERIFY2(colorNear(shot.pixelColor(64, 20), Qt::white, 8), qPrintable(describePixel(shot, {64, 20})));
    // The knob covers x from 62 to 98, so 64 is just inside its left edge and 60 is still track.
    QVERIFY2(colorNear(shot.pixelColor(60, 20), blendOver(withAlpha(kTrackOn, 140), kBackdrop), 3),
             qPrintable(describePixel(shot, {60, 20})));
    QCOMPARE(changed.count(), 1);
}

// Track colour laid on at alpha 140 (own alpha when disabled), the text on the free side,
// the knob white.
void TestMySwitchButton::grabs_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("track");     // expected at the track probe
    QTest::addColumn<QPoint>("trackProbe");
    QTest::addColumn<QPoint>("knobCentre");
    QTest::addColumn<QRect>("textRect");
    // The knob's centre is space plus radius, 2 + 18 = 20, and 60 further right when checked. The
    // track probe sits near the end away from the knob, clear of the centred text.
    QTest::newRow("unchecked") << false << true << blendOver(withAlpha(kTrackOff, 140), kBackdrop) << QPoint(90, 20)
                               << QPoint(20, 20) << QRect(31, 0, 69, 40);
    QTest::newRow("checked") << true << true << blendOver(withAlpha(kTrackOn, 140), kBackdrop) << QPoint(10, 20)
                             << QPoint(80, 20) << QRect(0, 0, 69, 40);
    QTest::newRow("checked, disabled") << true << false << kTrackOn << QPoint(10, 20) << QPoint(80, 20)
                                       << QRect(0, 0, 69, 40);
}

void TestMySwitchButton::grabs()
{
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(QColor, track);
    QFETCH(QPoint, trackProbe);
    QFETCH(QPoint, knobCentre);
    QFETCH(QRect, textRect);
    // Yellow gives red minus blue = 255, white gives 0 and both track colours give less than 0, so
    // the threshold of 60 picks out the text alone.
    const QColor yellow(255, 255, 0);
    m_switch->setTextOnColor(yellow);
    m_switch->setTextOffColor(yellow);
    m_switch->setEnabled(enabled);
    if (checked) {
        // Works on a disabled switch as well; the grab has to wait until the knob is at its final
        // place.
        m_switch->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_switch->isSliding(), kHangGuardMs);
    }
    const QImage shot = grabSwitch();
    QVERIFY(shot.save(artifactPath(QString("myswitchbutton-%1.png").arg(QTest::currentDataTag()).replace(", ", "-"))));
    QVERIFY2(colorNear(shot.pixelColor(trackProbe), track, 3), qPrintable(describePixel(shot, trackProbe)));
    QCOMPARE(shot.pixelColor(knobCentre), QColor(Qt::white));
    // Text ink: yellowish pixels, which neither the white knob nor the track are.
    const QRect ink = inkBounds(shot, [](const QColor &c) { return c.red() - c.blue() > 60; });
    QVERIFY2(!ink.isEmpty(), "no text drawn");
    QVERIFY2(textRect.contains(ink), qPrintable(QString("ink at %1,%2 %3x%4").arg(ink.x()).arg(ink.y())
                                                     .arg(ink.width()).arg(ink.height())));
    QVERIFY(qAbs(ink.center().x() - textRect.center().x()) <= 3);
    QVERIFY(qAbs(ink.center().y() - textRect.center().y()) <= 4);
}

// A tenth of 9 px is 0: the step is held at 1 px, so the knob still arrives and the
// timer stops.
void TestMySwitchButton::narrowSwitchStops()
{
    // The target becomes 9 - 4 = 5, reached in five steps of 1. With a step of 0 the knob would
    // never get there and the wait below would time out.
    m_switch->setGeometry(10, 10, 9, 4);
    QTest::mousePress(m_switch, Qt::LeftButton);
    QCOMPARE(m_switch->step(), 1);
    QCOMPARE(m_switch->knobTargetX(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(!m_switch->isSliding(), kHangGuardMs);
    QCOMPARE(m_switch->knobX(), 5);
}

// A press during the slide turns it around toward the new target.
void TestMySwitchButton::secondPressTurnsBack()
{
    QSignalSpy changed(m_switch, &MySwitchButton::statusChanged);
    QTest::mousePress(m_switch, Qt::LeftButton);
    QVector<int> steps;
    int target = -1;
    recordSteps(&steps, [&] {
        // The helper has already recorded 20 when this runs, so the next records are 10 and 0,
        // then 0 again on the tick that stops the timer. The check on target lets the press happen
        // only once.
        if (m_switch->knobX() == 20 && target < 0) {
            QTest::mousePress(m_switch, Qt::RightButton); // any button toggles
            target = m_switch->knobTargetX();
        }
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(target, 0);
    QCOMPARE(steps, (QVector<int>{10, 20, 10, 0, 0}));
    QCOMPARE(m_switch->knobX(), 0);
    QVERIFY(!m_switch->isChecked());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
}

void TestMySwitchButton::setCheckedEmitsNothing()
{
    QSignalSpy changed(m_switch, &MySwitchButton::statusChanged);
    m_switch->setChecked(false); // already unchecked: nothing
    QVERIFY(!m_switch->isSliding());
    m_switch->setChecked(true);
    QVERIFY(m_switch->isSliding());
    QTRY_VERIFY_WITH_TIMEOUT(!m_switch->isSliding(), kHangGuardMs);
    // Repeating the current state must not start another slide.
    m_switch->setChecked(true);
    QVERIFY(!m_switch->isSliding());
    QCOMPARE(m_switch->knobX(), 60);
    QCOMPARE(changed.count(), 0);
}

void TestMySwitchButton::animationOffJumps()
{
    m_switch->setAnimation(false);
    m_switch->setChecked(true);
    // Checked without turning the event loop, so the jump has to happen inside the call itself.
    QCOMPARE(m_switch->knobX(), 60);
    QVERIFY(!m_switch->isSliding());
    QTest::mousePress(m_switch, Qt::LeftButton);
    QCOMPARE(m_switch->knobX(), 0);
    QVERIFY(!m_switch->isSliding());
}

// Empty colour strings keep the colour, texts are always taken, one repaint when
// anything changed and none otherwise.
void TestMySwitchButton::setSwitchStyle_data()
{
    // The rows show the order: the first is the track colour when on, the fourth the knob colour
    // when off, and the last two are the on and off texts.
    QTest::addColumn<QStringList>("args"); // the eight arguments in order
    QTest::addColumn<QColor>("trackOn");
    QTest::addColumn<QColor>("knobOff");
    QTest::addColumn<QString>("textOn");
    QTest::addColumn<QString>("textOff");
    QTest::addColumn<int>("paints");
    QTest::newRow("one colour empty, one text empty")
        << QStringList{"", "#101010", "#202020", "#303030", "#404040", "#505050", "", "OFF"} << kTrackOn
        << QColor("#303030") << QString() << QString("OFF") << 1;
    // The colours stay, but both texts change from their defaults to empty, hence one repaint.
    QTest::newRow("all empty") << QStringList{"", "", "", "", "", "", "", ""} << kTrackOn << QColor(Qt::white)
                               << QString() << QString() << 1;
    QTest::newRow("nothing new") << QStringList{"", "", "", "", "", "", "on", "off"} << kTrackOn
                                 << QColor(Qt::white) << QString("on") << QString("off") << 0;
    // #159c77 is (21, 156, 119), the same as kTrackOn, so colours are compared by value and not by
    // spelling.
    QTest::newRow("same colour by another name")
        << QStringList{"#159c77", "", "", "white", "", "", "on", "off"} << kTrackOn << QColor(Qt::white)
        << QString("on") << QString("off") << 0;
    QTest::newRow("colours only") << QStringList{"#ff0000", "", "", "", "", "", "on", "off"} << QColor("#ff0000")
                                  << QColor(Qt::white) << QString("on") << QString("off") << 1;
}

void TestMySwitchButton::setSwitchStyle()
{
    QFETCH(QStringList, args);
    QFETCH(QColor, trackOn);
    QFETCH(QColor, knobOff);
    QFETCH(QString, textOn);
    QFETCH(QString, textOff);
    QFETCH(int, paints);
    // Lets pending paints finish first, so that the counter sees only those caused by
    // setSwitchStyle.
    flushEvents();
    m_switch->paints = 0;
    m_switch->setSwitchStyle(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
    // Waits for the expected repaint; the flush after it then brings out any extra one, which the
    // exact comparison would catch. For 0 paints the flush alone does the work.
    if (paints > 0)
        QTRY_COMPARE(m_switch->paints, paints);
    flushEvents();
    QCOMPARE(m_switch->paints, paints);
    QCOMPARE(m_switch->bgColorOn(), trackOn);
    QCOMPARE(m_switch->sliderColorOff(), knobOff);
    QCOMPARE(m_switch->textOn(), textOn);
    QCOMPARE(m_switch->textOff(), textOff);
}

void TestMySwitchButton::settersRepaintOnChange()
{
    flushEvents();
    m_switch->paints = 0;
    // These three values equal the current ones, so none of the calls may cause a repaint.
    m_switch->setSpace(2);
    m_switch->setTextOff("off");
    m_switch->setBgColorOff(kTrackOff);
    flushEvents();
    QCOMPARE(m_switch->paints, 0);
    m_switch->setSpace(4);
    QTRY_COMPARE(m_switch->paints, 1);
    QCOMPARE(m_switch->space(), 4);
    // The knob follows the space: diameter 40 - 8 at (4, 4).
    const QImage shot = grabSwitch();
    QCOMPARE(shot.pixelColor(20, 20), QColor(Qt::white));
    // With the old space of 2 the knob would cover x = 3; with 4 it starts just right of it. The
    // centre stays at 4 + 32 / 2 = 20.
    QVERIFY(!colorNear(shot.pixelColor(3, 20), Qt::white, 40));
}

QTEST_MAIN(TestMySwitchButton)
#include "tst_myswitchbutton.moc"
