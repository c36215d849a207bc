#pragma once

// The double-tap rows both canvas windows (wall and matrix) are checked against, and the
// check itself: a second touch that begins within the double-tap time of the first is a
// double tap, reported by the window's tap timer. The taps' distance is set on the held
// tap clock, so a slow machine does not move them apart.
#include "heldtapclock.h"

#include <QSignalSpy>
#include <QTouchDevice>
#include <QtTest>

inline void addDoubleTapRows()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("timerRuns");
    QTest::addColumn<bool>("doubled");
    QTest::newRow("150 ms apart") << 150 << false << true;
    QTest::newRow("219 ms apart") << 219 << false << true;
    QTest::newRow("220 ms apart") << 220 << false << false;
    QTest::newRow("300 ms apart") << 300 << false << false;
    // The first tap's timer runs out while the double-tap time is not over by the clock
    // (a timer that came early): the first tap still pairs with the second.
    QTest::newRow("200 ms apart, the timer ran") << 200 << true << true;
}

// Taps the shown window (a child of the shown canvas) in its middle as the row says.
template <class Window>
void checkDoubleTap(QWidget *canvas, Window *window, QTouchDevice *touch)
{
    QFETCH(int, gapMs);
    QFETCH(bool, timerRuns);
    QFETCH(bool, doubled);
    HeldTapClock clock;
    QSignalSpy dbl(window, &Window::signalDoubleClicked);
    QSignalSpy select(window, &Window::signalWindowSelect);
    const QPoint at = window->geometry().center();
    QTest::touchEvent(canvas, touch).press(0, at, canvas);
    QTest::touchEvent(canvas, touch).release(0, at, canvas);
    if (timerRuns)
        QTest::qWait(TapClock::kDoubleTapMs + 100); // real time: the held clock stands still
    clock.now += gapMs;
    QTest::touchEvent(canvas, touch).press(0, at, canvas);
    // The double tap is reported by the 10 ms timer, not at the touch itself.
    QCOMPARE(dbl.count(), 0);
    QTest::touchEvent(canvas, touch).release(0, at, canvas);
    if (!doubled) {
        // Too late for the first tap: the second is a first tap of its own, which a third
        // tap soon after makes a double tap (with the first counted in, three taps are none).
        clock.now += 100;
        QTest::touchEvent(canvas, touch).press(0, at, canvas);
        QTest::touchEvent(canvas, touch).release(0, at, canvas);
    }
    QVERIFY(dbl.count() == 1 || dbl.wait(10000));
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(select.count(), doubled ? 2 : 3);
}
