// The busy wheel, the busy panel and its overlay, and the busy dialog: how they turn,
// where their parts sit, what they draw and what their cancel button reports.
#include "widgets/loading.h"
#include "widgets/progressdialog.h"
#include "widgets/qprogressindicator.h"

#include "artifacts.h"
#include "hangguard.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A parent of one known colour for the wheel to be drawn over.
class Backdrop : public QWidget
{
public:
    explicit Backdrop(QColor colour)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
        // A child widget normally paints no background of its own. With auto fill, Qt fills the
        // whole area with the Window colour first, so pixels the wheel leaves alone have a known
        // value.
        setAutoFillBackground(true);
    }
};

// Compares channel by channel and ignores alpha: red, green and blue may each differ by up to
// tolerance, inclusive. With tolerance 3, 125 matches 128 and 124 does not.
bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QByteArray describe(QColor c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toUtf8();
}

} // namespace

// Each slot builds its own widgets on the stack or under a stack parent, so no widget state passes
// from one test to the next. Where a test checks the places of child widgets, it shows the window
// first, because a resize made while hidden reaches the widget only then.
class TestBusyIndicators : public QObject
{
    Q_OBJECT
private slots:
    void wheelDefaults()
    {
        QProgressIndicator wheel;
        QCOMPARE(wheel.animationDelay(), 40);
        QVERIFY(!wheel.isAnimated());
        QVERIFY(!wheel.isDisplayedWhenStopped());
        QCOMPARE(wheel.color(), QColor(Qt::black));
        QCOMPARE(wheel.sizeHint(), QSize(80, 80));
        QCOMPARE(wheel.heightForWidth(57), 57);
        QCOMPARE(wheel.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(wheel.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(wheel.focusPolicy(), Qt::NoFocus);
    }

    void capsules_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("radius");
        // In these rows outer is (side - 1) / 2 in whole numbers: 79 / 2 gives 39, 31 / 2 gives
        // 15, 32 / 2 gives 16. The radius is half the width, rounded down: 6 gives 3, 3 gives 1
        // and 2 gives 1.
        QTest::newRow("80") << 80 << 39 << 27 << 6 << 3;
        QTest::newRow("32 uses the wider capsule") << 32 << 15 << 11 << 3 << 1;
        // One pixel past the row before, the height is still 11 but the width drops from 3 to 2,
        // so the two rows pin the side at which the proportion changes.
        QTest::newRow("33") << 33 << 16 << 11 << 2 << 1;
    }
    void capsules()
    {
        QFETCH(int, side);
        const QProgressIndicator::Capsule c = QProgressIndicator::capsuleFor(side);
        QTEST(c.outer, "outer");
        QTEST(c.height, "height");
        QTEST(c.width, "width");
        QTEST(c.radius, "radius");
    }

    // 30 degrees a tick while running; a new start begins at 0 again.
    void wheelTurns()
    {
        QProgressIndicator wheel;
        wheel.setAnimationDelay(5);
        wheel.startAnimation();
        QVERIFY(wheel.isAnimated());
        QTRY_VERIFY_WITH_TIMEOUT(wheel.angle() >= 90, kHangGuardMs);
        QCOMPARE(wheel.angle() % 30, 0);
        wheel.stopAnimation();
        QVERIFY(!wheel.isAnimated());
        const int stoppedAt = wheel.angle();
        // Long enough for several 5 ms ticks, so a timer still running would have moved the angle.
        QTest::qWait(30);
        QCOMPARE(wheel.angle(), stoppedAt);
        wheel.startAnimation();
        // No event loop runs between the start and this check, so no tick can have come in and 0
        // is the start angle itself.
        QCOMPARE(wheel.angle(), 0);
        wheel.setAnimationDelay(60000); // a running timer takes the new delay
        QCOMPARE(wheel.animationDelay(), 60000);
        // With the old 5 ms delay the angle would leave 0 in this time; at 60000 ms no tick falls
        // due.
        QTest::qWait(30);
        QCOMPARE(wheel.angle(), 0);
        QVERIFY(wheel.isAnimated());
        wheel.stopAnimation();
    }

    // A stopped wheel shows only when asked to, at its last angle: the top capsule full,
    // the bottom one at half alpha.
    void stoppedWheelGrab()
    {
        Backdrop parent(Qt::white);
        parent.resize(80, 80);
        auto *wheel = new QProgressIndicator(&parent);
        wheel->setGeometry(0, 0, 80, 80);
        wheel->setColor(QColor("#00BB9E"));

        // Taken while the wheel is stopped and not asked to show. Both points have to be white
        // here, so that the colours in the second grab can only come from the wheel.
        const QImage blank = parent.grab().toImage();
        QCOMPARE(blank.pixelColor(39, 10), QColor(Qt::white));
        QCOMPARE(blank.pixelColor(39, 65), QColor(Qt::white));

        wheel->setDisplayedWhenStopped(true);
        QVERIFY(wheel->isDisplayedWhenStopped());
        const QImage shot = parent.grab().toImage();
        QVERIFY(keepArtifact(shot, "busy_wheel_stopped.png"));
        QCOMPARE(shot.pixelColor(39, 10), QColor(0x00, 0xBB, 0x9E));
        // Half of #00BB9E over white.
        const QColor bottom = shot.pixelColor(39, 65);
        // Each channel is the mean of the wheel colour and 255: (0 + 255) / 2 = 127.5, (187 + 255)
        // / 2 = 221, (158 + 255) / 2 = 206.5. The tolerance of 3 takes up rounding in the blend.
        QVERIFY2(near(bottom, QColor(128, 221, 206), 3), describe(bottom));
        // Between two capsules near the rim nothing is drawn.
        QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::white));
    }

    void panelParts()
    {
        MyLoading panel;
        auto *cancel = panel.findChild<QPushButton *>("cancelBtn");
        auto *tip = panel.findChild<QLabel *>("loadingTipText");
        QVERIFY(cancel && tip && panel.wheel());
        QCOMPARE(cancel->text(), QString("取消"));
        QCOMPARE(cancel->toolTip(), QString("取消"));
        QCOMPARE(cancel->styleSheet(),
                 QString("QPushButton#cancelBtn{background-color: #edeef6;border-radius: 4px;font-family: "
                         "\"Microsoft YaHei\";font-size: 14px;color: #333333;}"
                         "QPushButton#cancelBtn::hover{background:#dcdeea}"));
        QVERIFY(cancel->isHidden());
        QCOMPARE(tip->alignment(), Qt::AlignCenter);
        QVERIFY(tip->text().isEmpty());
        QCOMPARE(panel.wheel()->color(), QColor("#00BB9E"));

        panel.resize(240, 240);
        panel.show(); // a hidden widget gets its resize event when shown
        // The wheel is centred: (240 - 80) / 2 = 80 both ways. The tip starts at the wheel's lower
        // edge, 80 + 80 = 160, and being wider than the panel it gets a negative x: (240 - 300) /
        // 2 = -30. The button's x is (240 - 120) / 2 = 60.
        QCOMPARE(panel.wheel()->geometry(), QRect(80, 80, 80, 80));
        QCOMPARE(tip->geometry(), QRect(-30, 160, 300, 30));
        QCOMPARE(cancel->geometry(), QRect(60, 200, 120, 30));

        panel.setTipText("busy");
        QCOMPARE(tip->text(), QString("busy"));
        panel.setCancelVisible(true);
        QVERIFY(!cancel->isHidden());
        panel.startAnimation();
        QVERIFY(panel.wheel()->isAnimated());
        QVERIFY(panel.isAnimating());
        panel.stopAnimation();
        QVERIFY(!panel.wheel()->isAnimated());
    }

    void moveToCenter_data()
    {
        QTest::addColumn<bool>("onDesktop");
        QTest::addColumn<QPoint>("at");
        // Half the space left over on each axis: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125.
        // The desktop row does the same sum with 800 x 600, so it holds only on a screen of that
        // size.
        QTest::newRow("on a widget") << false << QPoint(150, 125);
        QTest::newRow("on the desktop (800 x 600)") << true << QPoint(350, 275);
    }
    void moveToCenter()
    {
        QFETCH(bool, onDesktop);
        QWidget parent;
        parent.resize(400, 300);
        QWidget target;
        target.resize(400, 300);
        MyLoading panel(&parent);
        panel.setSize(100, 50);
        panel.moveToCenter(onDesktop ? nullptr : &target);
        QTEST(panel.pos(), "at");
        ProgressDialog dialog;
        dialog.setSize(100, 50);
        dialog.moveToCenter(onDesktop ? nullptr : &target);
        QTEST(dialog.pos(), "at");
    }

    void overlayCentresItsPanel()
    {
        QWidget page;
        page.resize(640, 480);
        Loading overlay(&page);
        // An exact comparison: no window type bit may be set, which is what leaves the overlay a
        // child inside its page.
        QCOMPARE(overlay.windowFlags(), Qt::WindowFlags(Qt::FramelessWindowHint));
        QVERIFY(!overlay.isWindow());
        QVERIFY(overlay.testAttribute(Qt::WA_TranslucentBackground));
        overlay.setSize(200, 100); // the panel, not the overlay
        QCOMPARE(overlay.panel()->size(), QSize(200, 100));
        overlay.resize(600, 400);
        page.show();
        QCOMPARE(overlay.panel()->pos(), QPoint(200, 150));
        overlay.startAnimation();
        QVERIFY(overlay.panel()->wheel()->isAnimated());
        overlay.stopAnimation();
        QVERIFY(!overlay.panel()->wheel()->isAnimated());
    }

    void cancelReportsFromPanelAndOverlay()
    {
        QWidget page;
        page.resize(400, 400);
        Loading overlay(&page);
        overlay.setSize(240, 240);
        overlay.resize(400, 400);
        overlay.setCancelVisible(true);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy fromPanel(overlay.panel(), &MyLoading::signalOnCancel);
        QSignalSpy fromOverlay(&overlay, &Loading::signalOnCancel);
        auto *cancel = overlay.findChild<QPushButton *>("cancelBtn");
        QVERIFY(cancel && cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
        // Signals within one thread arrive directly, so both counts are final when mouseClick
        // returns. A doubled connection on the way from button to overlay would show as 2.
        QCOMPARE(fromPanel.count(), 1);
        QCOMPARE(fromOverlay.count(), 1);
    }

    void dialogParts()
    {
        ProgressDialog dialog;
        // The mask keeps the window type and the frameless bit and drops other hints, which Qt may
        // add to a dialog by itself.
        QCOMPARE(dialog.windowFlags() & (Qt::WindowType_Mask | Qt::FramelessWindowHint),
                 Qt::WindowFlags(Qt::Dialog | Qt::FramelessWindowHint));
        QVERIFY(!dialog.testAttribute(Qt::WA_TranslucentBackground));
        auto *cancel = dialog.findChild<QPushButton *>("cancelBtn");
        QVERIFY(cancel && cancel->isHidden());
        QCOMPARE(cancel->text(), QString("取消"));
        const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
        // The label is picked without an object name, which works only while the dialog has a
        // single one; a second label breaks this lookup.
        QCOMPARE(labels.size(), 1);
        QLabel *tip = labels.first();
        QVERIFY(tip->isHidden());
        QCOMPARE(tip->alignment(), Qt::AlignCenter);
        // A palette holds a colour per group; if only the active one were set, the text could
        // change colour when the dialog loses focus or is disabled.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(tip->palette().color(group, QPalette::WindowText), QColor("#0240E7"));
        QCOMPARE(dialog.wheel()->color(), QColor("#00BB9E"));

        dialog.resize(240, 240);
        dialog.show();
        QCOMPARE(dialog.wheel()->geometry(), QRect(80, 80, 80, 80));
        QCOMPARE(tip->geometry(), QRect(70, 160, 100, 30));
        QCOMPARE(cancel->geometry(), QRect(80, 200, 80, 30));

        dialog.setTipText("saving");
        QVERIFY(!tip->isHidden());
        QCOMPARE(tip->text(), QString("saving"));
        QSignalSpy cancelled(&dialog, &ProgressDialog::signalOnCancel);
        dialog.setCancelVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(cancelled.count(), 1);
        dialog.startAnimation();
        QVERIFY(dialog.wheel()->isAnimated());
        dialog.stopAnimation();
        QVERIFY(!dialog.wheel()->isAnimated());
    }
};

QTEST_MAIN(TestBusyIndicators)
#include "tst_busyindicators.moc"
