// The picture slider and the volume slider: the geometry of the four orientations, value
// limits, press, jump, drag, release and focus, the empty-range guards, the volume tip,
// and a grab of a slider drawn from four solid-colour pictures.
#include "widgets/audiovolume.h"
#include "widgets/pixmapslider.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "testenv.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Each picture gets its own solid colour, so a single pixel of a grab tells which picture painted
// it. The backdrop's blue is none of the four, so a spot the slider leaves unpainted shows too.
const QColor kBackdrop(0, 0, 255);
const QColor kGroove("#c02020");
const QColor kActiveGroove("#20c020");
const QColor kThumb("#202020");
const QColor kActiveThumb("#e0e000");

// The slider itself is abstract; this one counts its releases.
class TestSlider : public PixmapSlider
{
public:
    using PixmapSlider::PixmapSlider;
    // Counts calls of the onReleased() hook, which is how these tests see a release;
    // releaseEndsDrag() expects no sliderRelease signal alongside it.
    int releases = 0;

protected:
    void onReleased() override { ++releases; }
};

// Builds the move by hand so that the caller states which buttons are held. sendEvent() delivers
// it before returning, so the slider's value can be checked on the next line without waiting for
// the event loop.
void moveMouse(QWidget *widget, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Thumb 10 x 10 with a 10 x 10 press area, no margins, range 0 to 100.
void plain(PixmapSlider *slider, int orientation, const QSize &size, int value)
{
    slider->orientation = orientation;
    slider->resize(size);
    // The value is clamped to the limits the slider has at this moment, so a test with its own
    // minimum or maximum must set them before calling plain(). The false keeps valueChanged quiet.
    slider->setValue(value, false);
}

} // namespace

// Qt Test runs initTestCase() first and then the other slots in the order declared here. A slot
// named with _data fills a table, and the slot of the same name without it runs once per row,
// reading the row with QFETCH and QTEST. The tests build their own sliders and share only the
// environment and the picture directory.
class TestPixmapSlider : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void defaults();
    void geometry_data();
    void geometry();
    void unknownOrientationKeepsRectangles();
    void setValue_data();
    void setValue();
    void press_data();
    void press();
    void releaseEndsDrag();
    void noTravelNoCrash_data();
    void noTravelNoCrash();
    void grabbedPictures();
    void activeUntilFocusLeaves();
    void volumeTip_data();
    void volumeTip();
    void volumeSetValSilent();
    void volumeTipGoesWithSlider();

private:
    QScopedPointer<TestEnv> m_env;
    // The directory is deleted together with this object, so the picture paths handed to the
    // sliders stay valid for the whole run but not beyond it.
    QTemporaryDir m_pictures;
};

void TestPixmapSlider::initTestCase()
{
    m_env.reset(new TestEnv(false));
    QVERIFY(m_env->isValid());
    QVERIFY(m_pictures.isValid());
    // The pictures are smaller than the parts they cover, 8 x 8 against a groove of 200 x 20, so
    // the slider has to fit them to the part. Being one flat colour, they look the same however
    // they are fitted, and grabbedPictures() can compare colours exactly.
    QVERIFY(writeSolidPicture(m_pictures.filePath("groove.png"), QSize(8, 8), kGroove));
    QVERIFY(writeSolidPicture(m_pictures.filePath("active_groove.png"), QSize(8, 8), kActiveGroove));
    QVERIFY(writeSolidPicture(m_pictures.filePath("thumb.png"), QSize(4, 4), kThumb));
    QVERIFY(writeSolidPicture(m_pictures.filePath("active_thumb.png"), QSize(4, 4), kActiveThumb));
}

void TestPixmapSlider::defaults()
{
    TestSlider slider;
    QCOMPARE(slider.orientation, 0);
    QCOMPARE(slider.step, 1);
    QCOMPARE(slider.value(), 0);
    QCOMPARE(slider.maximum, 100);
    QCOMPARE(slider.minimum, 0);
    QCOMPARE(slider.thumbPressHeight, 10);
    QCOMPARE(slider.thumbPressWidth, 10);
    QCOMPARE(slider.thumbHeight, 10);
    QCOMPARE(slider.thumbWidth, 10);
    QCOMPARE(slider.grooveMarginLeft + slider.grooveMarginTop + slider.grooveMarginRight + slider.grooveMarginBottom, 0);
    QVERIFY(!slider.isActive() && !slider.isPressed() && !slider.isGrabbed());
    QCOMPARE(slider.cursor().shape(), Qt::PointingHandCursor);
    // Click focus is what ties the active look to the mouse: the press brings the focus, and
    // activeUntilFocusLeaves() relies on its later loss.
    QCOMPARE(slider.focusPolicy(), Qt::ClickFocus);
    QVERIFY(slider.hasMouseTracking());
    // The limit is counted in kilobytes and belongs to the process, so it applies to the whole
    // pixmap cache and not just to this slider.
    QCOMPARE(QPixmapCache::cacheLimit(), 1);
}

void TestPixmapSlider::geometry_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("uneven"); // margins 4, 3, 6, 5; thumb 12 x 8; press 16 x 14
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QRect>("groove");
    QTest::addColumn<QRect>("fill");
    QTest::addColumn<QRect>("press");
    QTest::addColumn<QRect>("thumb");
    const QSize wide(200, 20), tall(20, 200);
    // The thumb travels 200 - 10 = 190 px, so 50 of 0..100 puts its leading edge at 95. Across the
    // groove it is centred: (20 - 10) / 2 = 5. The fill ends where the thumb begins.
    QTest::newRow("0 middle") << 0 << wide << false << 0 << 50 << QRect(0, 0, 200, 20) << QRect(0, 0, 95, 20)
                              << QRect(95, 5, 10, 10) << QRect(95, 5, 10, 10);
    QTest::newRow("1 middle") << 1 << tall << false << 0 << 50 << QRect(0, 0, 20, 200) << QRect(0, 0, 20, 95)
                              << QRect(5, 95, 10, 10) << QRect(5, 95, 10, 10);
    // Orientation 2 counts from the right end. The fill is again 95 wide but starts at 200 - 95 -
    // 1 = 104, so it covers columns 104 to 198 and shares column 104 with the thumb, which covers
    // 95 to 104.
    QTest::newRow("2 middle") << 2 << wide << false << 0 << 50 << QRect(0, 0, 200, 20) << QRect(104, 0, 95, 20)
                              << QRect(95, 5, 10, 10) << QRect(95, 5, 10, 10);
    QTest::newRow("3 middle") << 3 << tall << false << 0 << 50 << QRect(0, 0, 20, 200) << QRect(0, 104, 20, 95)
                              << QRect(5, 95, 10, 10) << QRect(5, 95, 10, 10);
    // 25 of 0..100 over a span of 178 (horizontal) or 184 (vertical): offsets 44 and 46.
    QTest::newRow("0 uneven") << 0 << QSize(200, 30) << true << 0 << 25 << QRect(4, 3, 190, 22)
                              << QRect(4, 3, 44, 22) << QRect(46, 7, 16, 14) << QRect(48, 10, 12, 8);
    // The offset 46 is added to the top margin: 3 + 46 = 49 for the thumb. Its x is 4 + (20 - 12)
    // / 2 = 8. The 16 x 14 press area is centred on the 12 x 8 thumb, so it starts 2 px further
    // left and 3 px higher, at 6 and 46.
    QTest::newRow("1 uneven") << 1 << QSize(30, 200) << true << 0 << 25 << QRect(4, 3, 20, 192)
                              << QRect(4, 3, 20, 46) << QRect(6, 46, 16, 14) << QRect(8, 49, 12, 8);
    // From the right end of the groove at 4 + 190 = 194, the thumb starts at 194 - 44 - 12 = 138
    // and the fill at 194 - 44 - 1 = 149. The press area is centred only along the travel (138 - 2
    // = 136); across it, it starts level with the thumb at 10, unlike the 7 of orientation 0.
    QTest::newRow("2 uneven") << 2 << QSize(200, 30) << true << 0 << 25 << QRect(4, 3, 190, 22)
                              << QRect(149, 3, 44, 22) << QRect(136, 10, 16, 14) << QRect(138, 10, 12, 8);
    // The same as orientation 2 turned upright: the thumb is at 195 - 46 - 8 = 141, the fill at
    // 195 - 46 - 1 = 148, and the press area keeps the thumb's x of 8.
    QTest::newRow("3 uneven") << 3 << QSize(30, 200) << true << 0 << 25 << QRect(4, 3, 20, 192)
                              << QRect(4, 148, 20, 46) << QRect(8, 138, 16, 14) << QRect(8, 141, 12, 8);
    // -50..100 at 0: a third of 190 is 63.3, truncated.
    QTest::newRow("0 negative minimum") << 0 << wide << false << -50 << 0 << QRect(0, 0, 200, 20)
                                        << QRect(0, 0, 63, 20) << QRect(63, 5, 10, 10) << QRect(63, 5, 10, 10);
    // At the minimum the fill has no width but keeps its position and height, and QRect compares
    // all of these.
    QTest::newRow("0 at minimum") << 0 << wide << false << 0 << 0 << QRect(0, 0, 200, 20) << QRect(0, 0, 0, 20)
                                  << QRect(0, 5, 10, 10) << QRect(0, 5, 10, 10);
    // At the maximum the fill stops at 190, where the thumb starts, and does not run on to the end
    // of the groove.
    QTest::newRow("0 at maximum") << 0 << wide << false << 0 << 100 << QRect(0, 0, 200, 20)
                                  << QRect(0, 0, 190, 20) << QRect(190, 5, 10, 10) << QRect(190, 5, 10, 10);
}

void TestPixmapSlider::geometry()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(bool, uneven);
    QFETCH(int, minimum);
    QFETCH(int, value);
    TestSlider slider;
    if (uneven) {
        slider.grooveMarginLeft = 4;
        slider.grooveMarginTop = 3;
        slider.grooveMarginRight = 6;
        slider.grooveMarginBottom = 5;
        slider.thumbWidth = 12;
        slider.thumbHeight = 8;
        slider.thumbPressWidth = 16;
        slider.thumbPressHeight = 14;
    }
    // Set before plain(), which clamps: with the default minimum of 0 a negative value would be
    // lost.
    slider.minimum = minimum;
    plain(&slider, orientation, size, value);
    QCOMPARE(slider.value(), value);
    // Computed at paint time, from the real size.
    slider.grab();
    // QTEST compares with the column of that name in the current row, so these strings must match
    // the names given in geometry_data().
    QTEST(slider.grooveRect(), "groove");
    QTEST(slider.fillRect(), "fill");
    QTEST(slider.pressRect(), "press");
    QTEST(slider.thumbRect(), "thumb");
}

void TestPixmapSlider::unknownOrientationKeepsRectangles()
{
    TestSlider slider;
    plain(&slider, 0, QSize(200, 20), 50);
    // updateParts() computes the rectangles without painting. This first call stores those for the
    // value 50 in orientation 0, which the later checks expect to find untouched.
    slider.updateParts();
    slider.orientation = 4;
    // At 10 in orientation 0 the thumb would move to 19. Finding it still at 95 shows that an
    // orientation outside 0 to 3 leaves the stored rectangles alone, even though the value has
    // changed.
    slider.setValue(10, false);
    slider.updateParts();
    QCOMPARE(slider.fillRect(), QRect(0, 0, 95, 20));
    QCOMPARE(slider.thumbRect(), QRect(95, 5, 10, 10));
    QCOMPARE(slider.pressRect(), QRect(95, 5, 10, 10));
}

void TestPixmapSlider::setValue_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("notify");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("signals");
    QTest::newRow("inside") << 0 << 100 << 40 << true << 40 << 1;
    QTest::newRow("inside, silent") << 0 << 100 << 40 << false << 40 << 0;
    QTest::newRow("above maximum") << 0 << 100 << 150 << true << 100 << 1;
    QTest::newRow("below minimum") << 10 << 100 << 3 << true << 10 << 1;
    // With the limits crossed, the minimum wins: 7 becomes 10, not 5.
    QTest::newRow("minimum above maximum") << 10 << 5 << 7 << true << 10 << 1;
    // A new slider already holds 0, so this sets the value it has, and neither a signal nor a
    // repaint is expected.
    QTest::newRow("unchanged") << -20 << 100 << 0 << true << 0 << 0;
}

void TestPixmapSlider::setValue()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(bool, notify);
    PaintCounting<TestSlider> slider;
    slider.minimum = minimum;
    slider.maximum = maximum;
    slider.resize(200, 20);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    flushEvents();
    // The baseline is read only after the window is exposed and the pending events are handled;
    // otherwise the paints from showing it would count as caused by setValue().
    const int paints = slider.paints;
    QSignalSpy changed(&slider, &PixmapSlider::valueChanged);
    slider.setValue(value, notify);
    QTEST(slider.value(), "expected");
    QTEST(int(changed.count()), "signals");
    // The signal carries the clamped value, not the one asked for: 150 is reported as 100.
    if (!changed.isEmpty())
        QTEST(changed.at(0).at(0).toInt(), "expected");
    flushEvents();
    // Each row starts from 0, so a value other than 0 means it changed. A change must repaint even
    // when the signal is suppressed, and setting the same value again must not.
    QCOMPARE(slider.paints > paints, slider.value() != 0);
}

// A press at x (or y) on a 200 x 20 (or 20 x 200) slider at 50, then a move.
void TestPixmapSlider::press_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("valueAfterPress");
    QTest::addColumn<bool>("grabbed");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<int>("valueAfterMove");
    // The thumb covers 95 to 104, so 98 grabs it 3 px in and the value stays. The move to 150
    // takes off that offset and half a thumb: (150 - 3 - 5) / 190 is 74.7 percent, truncated to
    // 74.
    QTest::newRow("0 on the thumb's left half, dragged") << 0 << 98 << 50 << true << 3 << 150 << 74;
    // 91 is 4 px before the thumb, closer than half its length of 5. The press neither jumps nor
    // grabs, though the offset of -4 is recorded, and the following move changes nothing.
    QTest::newRow("0 left of the thumb within half a thumb") << 0 << 91 << 50 << false << -4 << 150 << 50;
    // A jump centres the thumb on the pointer: (101 - 5) / 190 is 50.5 percent, so the value is
    // still 50 and no signal follows. The thumb is grabbed with offset 0, and the move gives (150
    // - 5) / 190, 76.3, truncated to 76.
    QTest::newRow("0 right half of the thumb jumps") << 0 << 101 << 50 << true << 0 << 150 << 76;
    // The jump goes to 76, but the thumb was not under the pointer when the button went down, so
    // the move to 20 does not drag it.
    QTest::newRow("0 away jumps, not grabbed") << 0 << 150 << 76 << false << 0 << 20 << 76;
    // Centring on 199 gives 194 / 190, beyond the maximum, and centring on 0 in the next row gives
    // a negative position. Both are clamped to the limits.
    QTest::newRow("0 past the end clamps") << 0 << 199 << 100 << false << 0 << 20 << 100;
    QTest::newRow("0 at the start clamps") << 0 << 0 << 0 << false << 0 << 150 << 0;
    QTest::newRow("1 away jumps") << 1 << 150 << 76 << false << 0 << 20 << 76;
    QTest::newRow("1 on the thumb, dragged") << 1 << 98 << 50 << true << 3 << 150 << 74;
    QTest::newRow("2 away stays") << 2 << 20 << 50 << false << 0 << 150 << 50;
    // No jump here, so the offset stays 5. The move to 60 puts the leading edge at 60 - 5 - 5 = 50
    // by the same sum, and counted from the right end that is (190 - 50) / 190, 73.7, truncated to
    // 73.
    QTest::newRow("2 on the thumb, dragged left") << 2 << 100 << 50 << true << 5 << 60 << 73;
    QTest::newRow("3 away stays") << 3 << 20 << 50 << false << 0 << 150 << 50;
    QTest::newRow("3 on the thumb, dragged up") << 3 << 100 << 50 << true << 5 << 60 << 73;
}

void TestPixmapSlider::press()
{
    QFETCH(int, orientation);
    QFETCH(int, at);
    QFETCH(int, valueAfterPress);
    QFETCH(int, moveTo);
    QFETCH(int, valueAfterMove);
    const bool horizontal = orientation == 0 || orientation == 2;
    auto point = [horizontal](int along) { return horizontal ? QPoint(along, 10) : QPoint(10, along); };
    TestSlider slider;
    plain(&slider, orientation, horizontal ? QSize(200, 20) : QSize(20, 200), 50);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy clicked(&slider, &PixmapSlider::sliderClicked);
    QSignalSpy changed(&slider, &PixmapSlider::valueChanged);

    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, point(at));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(slider.isPressed());
    QVERIFY(slider.isActive());
    QTEST(slider.isGrabbed(), "grabbed");
    QTEST(slider.grabOffset(), "offset");
    QCOMPARE(slider.value(), valueAfterPress);
    // sliderClicked comes with each of these presses, valueChanged only when the press really
    // moves the value away from 50.
    QCOMPARE(changed.count(), valueAfterPress == 50 ? 0 : 1);
    if (valueAfterPress != 50)
        QCOMPARE(changed.at(0).at(0).toInt(), valueAfterPress);

    // Cleared so that the next count covers the move alone. The sliderClicked spy is left as it
    // is, to show that the move adds no click.
    changed.clear();
    moveMouse(&slider, point(moveTo), Qt::LeftButton);
    QCOMPARE(slider.value(), valueAfterMove);
    QCOMPARE(changed.count(), valueAfterMove == valueAfterPress ? 0 : 1);
    QCOMPARE(clicked.count(), 1);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, point(moveTo));
}

void TestPixmapSlider::releaseEndsDrag()
{
    TestSlider slider;
    plain(&slider, 0, QSize(200, 20), 50);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy released(&slider, &PixmapSlider::sliderRelease);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    QVERIFY(slider.isGrabbed());
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    QVERIFY(!slider.isPressed());
    QVERIFY(!slider.isGrabbed());
    // The release arrives through the onReleased() override, and the base slider does not emit
    // sliderRelease on its own.
    QCOMPARE(slider.releases, 1);
    QCOMPARE(released.count(), 0);
    // Mouse tracking is on, but a move after the release no longer drags.
    moveMouse(&slider, QPoint(150, 10), Qt::NoButton);
    QCOMPARE(slider.value(), 50);
    // A right press neither presses nor grabs; its release still ends the press state.
    QTest::mousePress(&slider, Qt::RightButton, Qt::NoModifier, QPoint(100, 10));
    QVERIFY(!slider.isPressed());
    QTest::mouseRelease(&slider, Qt::RightButton, Qt::NoModifier, QPoint(100, 10));
    QCOMPARE(slider.releases, 2);
}

// An empty range, a minimum above the maximum, or a thumb as large as the groove: the
// slider paints, presses and drags without dividing by zero, and a pointer position
// means the minimum.
void TestPixmapSlider::noTravelNoCrash_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("thumbLength");
    QTest::addColumn<int>("pressAt"); // then dragged to half of it
    QTest::addColumn<int>("expected");
    for (int orientation = 0; orientation < 4; ++orientation) {
        const bool reversed = orientation >= 2;
        // In this row and the next, setValue() has already clamped the value to 7 or 10, so the
        // press and the drag only have to leave it there.
        QTest::addRow("%d, 7 to 7", orientation) << orientation << 7 << 7 << 10 << 150 << 7;
        QTest::addRow("%d, 10 to 5", orientation) << orientation << 10 << 5 << 10 << 150 << 10;
        // Reversed orientations do not jump: the press hits the press area and drags.
        QTest::addRow("%d, thumb as long as the groove", orientation)
            << orientation << 0 << 100 << 200 << (reversed ? 100 : 150) << 0;
        // The travel is 200 - 260 = -60 here. A reversed thumb that ends at the groove's end, 200,
        // has its middle at 200 - 130 = 70, and the 10 px press area lies around that point; for
        // the thumb of 200 it lies around 100.
        QTest::addRow("%d, thumb longer than the groove", orientation)
            << orientation << 0 << 100 << 260 << (reversed ? 70 : 150) << 0;
    }
}

void TestPixmapSlider::noTravelNoCrash()
{
    QFETCH(int, orientation);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, thumbLength);
    QFETCH(int, pressAt);
    const bool horizontal = orientation == 0 || orientation == 2;
    auto point = [horizontal](int along) { return horizontal ? QPoint(along, 10) : QPoint(10, along); };
    TestSlider slider;
    slider.minimum = minimum;
    slider.maximum = maximum;
    (horizontal ? slider.thumbWidth : slider.thumbHeight) = thumbLength;
    // The limits and the thumb length are already in place, so 50 is clamped to them here.
    plain(&slider, orientation, horizontal ? QSize(200, 20) : QSize(20, 200), 50);
    // The order is groove, active groove, thumb, active thumb. The fill and the thumb get a
    // picture, so that painting them is exercised even when there is no travel.
    slider.setPictures(QString(), m_pictures.filePath("thumb.png"), m_pictures.filePath("thumb.png"), QString());
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    slider.grab();
    // A sweep over both ends, the middle and points between, each with a drag to half the position
    // and a repaint. No value is compared here; getting through the loop is the check.
    for (int along : {0, 3, 100, 150, 199}) {
        QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, point(along));
        moveMouse(&slider, point(along / 2), Qt::LeftButton);
        QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, point(along));
        slider.grab();
    }
    // Back to 50, or the limit nearest to it, since the sweep has moved the value. In the rows
    // with an oversized thumb the last press and drag must therefore bring it to 0 themselves.
    slider.setValue(50, false);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, point(pressAt));
    moveMouse(&slider, point(pressAt / 2), Qt::LeftButton);
    QTEST(slider.value(), "expected");
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, point(pressAt));
}

// A 200 x 20 slider at 30: groove past the thumb, fill and thumb in their pictures'
// colours; the pressed thumb picture while the slider is active.
void TestPixmapSlider::grabbedPictures()
{
    // The backdrop leaves 10 px around the slider. Points read from stage.grab() are in the
    // slider's own coordinates, so its rectangles can be used on the image directly.
    Staged<TestSlider> stage(kBackdrop, QSize(220, 40), QRect(10, 10, 200, 20));
    TestSlider *slider = stage.widget;
    slider->setPictures(m_pictures.filePath("groove.png"), m_pictures.filePath("active_groove.png"),
                        m_pictures.filePath("thumb.png"), m_pictures.filePath("active_thumb.png"));
    slider->preparePictures();
    // Checked before any colour is compared, so that a picture that failed to load is not mistaken
    // for one painted wrongly.
    QVERIFY(!slider->activeThumbPicture().isNull());
    slider->setValue(30, false);
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));

    QImage shot = stage.grab();
    QVERIFY(shot.save(artifactPath("pixmapslider.png")));
    // 30 of 0..100 over a span of 190: the thumb's leading edge at 57.
    QCOMPARE(slider->thumbRect(), QRect(57, 5, 10, 10));
    QCOMPARE(slider->fillRect(), QRect(0, 0, 57, 20));
    const QRect thumb = slider->thumbRect();
    const QRect fill = slider->fillRect();
    // Halfway between the thumb's right edge at 66 and the width of 200, so x is 133. Row 2 lies
    // above the thumb, which covers rows 5 to 14.
    const QPoint pastThumb((thumb.right() + slider->width()) / 2, 2);
    QVERIFY2(shot.pixelColor(pastThumb) == kGroove, qPrintable(describePixel(shot, pastThumb)));
    QVERIFY2(shot.pixelColor(fill.center()) == kActiveGroove, qPrintable(describePixel(shot, fill.center())));
    QVERIFY2(shot.pixelColor(thumb.center()) == kThumb, qPrintable(describePixel(shot, thumb.center())));
    // The groove under the thumb's rows but outside it is still groove.
    QCOMPARE(shot.pixelColor(thumb.right() + 3, thumb.center().y()), kGroove);

    // The press can only give the slider the focus in an active window, and the active look ends
    // when the focus is lost.
    stage.backdrop->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(stage.backdrop.data()));
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, thumb.center());
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, thumb.center());
    // Taken after the release, so the active thumb picture must follow isActive() and not
    // isPressed(). The press was 4 px into the thumb, in its left half, so the thumb has not moved
    // and its centre is still the right place to look.
    shot = stage.grab();
    QVERIFY(shot.save(artifactPath("pixmapslider-active.png")));
    QVERIFY2(shot.pixelColor(thumb.center()) == kActiveThumb, qPrintable(describePixel(shot, thumb.center())));
}

// The active look lasts from the press until the slider loses focus, not until release.
void TestPixmapSlider::activeUntilFocusLeaves()
{
    QWidget window;
    window.resize(300, 100);
    auto *slider = new PaintCounting<TestSlider>(&window);
    slider->setGeometry(10, 10, 200, 20);
    // A second widget that accepts the focus, so the slider can lose it while the window stays
    // active.
    auto *other = new QLineEdit(&window);
    other->setGeometry(10, 50, 100, 20);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    QVERIFY(slider->hasFocus());
    QVERIFY(slider->isActive());
    flushEvents();
    const int paints = slider->paints;
    other->setFocus();
    QTRY_VERIFY(!slider->hasFocus());
    QVERIFY(!slider->isActive());
    flushEvents();
    // Losing the focus must cause a repaint by itself; the value did not change, so nothing else
    // would remove the active look from the screen.
    QVERIFY(slider->paints > paints);
}

// A press that changes the value shows the tip 2 px below the thumb's left-bottom
// corner (horizontal) or right of its right-top corner (vertical), in the parent's
// coordinates; the release hides it.
void TestPixmapSlider::volumeTip_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("tipAt");
    // The slider at (20, 30); 76 puts the thumb's leading edge at 144.
    QTest::newRow("horizontal") << 0 << QPoint(150, 10) << QPoint(20 + 144, 30 + 14 + 2);
    // The 14 is the far edge of a 10 px thumb starting at 5, as QRect counts it: 5 + 10 - 1.
    QTest::newRow("vertical") << 1 << QPoint(10, 150) << QPoint(20 + 14 + 2, 30 + 144);
}

void TestPixmapSlider::volumeTip()
{
    QFETCH(int, orientation);
    QFETCH(QPoint, press);
    QWidget page;
    page.resize(400, 300);
    auto *volume = new AudioVolume(&page);
    volume->orientation = orientation;
    volume->setGeometry(QRect(QPoint(20, 30), orientation == 0 ? QSize(200, 20) : QSize(20, 200)));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QLabel *tip = volume->tip();
    QVERIFY(tip);
    // The tip is a child of the page, not of the slider, because a child would be clipped to the
    // slider's 20 px. That is also why its position is in page coordinates.
    QCOMPARE(tip->parentWidget(), &page);
    QCOMPARE(tip->size(), QSize(24, 20));
    QCOMPARE(tip->alignment(), Qt::AlignCenter);
    QVERIFY(tip->autoFillBackground());
    QCOMPARE(tip->palette().color(QPalette::Inactive, QPalette::Window), QColor(Qt::white));
    QVERIFY(!tip->isVisible());

    QSignalSpy changed(volume, &PixmapSlider::valueChanged);
    QTest::mousePress(volume, Qt::LeftButton, Qt::NoModifier, press);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(volume->value(), 76);
    QCOMPARE(volume->lastValue(), 76);
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QString("76"));
    QTEST(tip->pos(), "tipAt");
    QTest::mouseRelease(volume, Qt::LeftButton, Qt::NoModifier, press);
    QVERIFY(!tip->isVisible());
}

void TestPixmapSlider::volumeSetValSilent()
{
    QWidget page;
    page.resize(300, 100);
    auto *volume = new AudioVolume(&page);
    volume->setGeometry(20, 30, 200, 20);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy changed(volume, &PixmapSlider::valueChanged);
    volume->slotSetVal(30);
    QCOMPARE(volume->value(), 30);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!volume->tip()->isVisible());
    // The slot clamps as setValue() does, so 130 ends at 100, still without a signal or a tip.
    volume->slotSetVal(130);
    QCOMPARE(volume->value(), 100);
    // The rectangles are computed at paint time, so a grab has to come before thumbRect() is read.
    volume->grab();
    QCOMPARE(volume->thumbRect(), QRect(190, 5, 10, 10));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!volume->tip()->isVisible());
    // slotSetVal() leaves lastValue() at its start, whereas the press in volumeTip() sets it to
    // 76.
    QCOMPARE(volume->lastValue(), 0);
}

void TestPixmapSlider::volumeTipGoesWithSlider()
{
    QWidget page;
    auto *volume = new AudioVolume(&page);
    QPointer<QLabel> tip = volume->tip();
    // The page owns the tip as its parent and is still alive here, so the slider's destructor has
    // to remove it. QPointer turns null when the label is destroyed, which makes this visible
    // without touching freed memory.
    delete volume;
    QVERIFY(tip.isNull());
}

QTEST_MAIN(TestPixmapSlider)
#include "tst_pixmapslider.moc"
