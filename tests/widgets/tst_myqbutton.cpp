// The styled button: its three looks, the press look and what turns it off, pictures
// stretched or kept in proportion, vertical text and the hidden content, on grabs.
#include "widgets/myqbutton.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "testenv.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Differs from the colours the tests give the button, so a blue pixel in a grab means that the
// button painted nothing there.
const QColor kBackdrop(0, 0, 255);
// Leaves a margin of 10 pixels on each side of the 180 x 80 stage. Positions in the tests count
// from the button's own corner, so its centre is (80, 30).
const QRect kButton(10, 10, 160, 60);

using CountingButton = PaintCounting<MyQButton>;

// Takes the presses that reach it.
class PressTarget : public QWidget
{
public:
    // Stays 0 for as long as the child button keeps the presses for itself.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

} // namespace

class TestMyQButton : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaults();
    void looks_data();
    void looks();
    void pressLookSignals();
    void pressLookOff_data();
    void pressLookOff();
    void pressEnableAgainPressesOnce();
    void selectRepaintsOnlyOnChange();
    void contentHiddenStillClicks();
    void pictureGeometry_data();
    void pictureGeometry();
    void pictureLooks_data();
    void pictureLooks();
    void transparentBackground();
    void verticalText();
    void emptyTextDrawsNothing();
    void disabledLetsPressesThrough();

private:
    // Grabs through the stage, so the backdrop shows wherever the button is transparent. Each call
    // paints the button once, which tests that count paints must allow for.
    QImage grabButton() const { return m_stage->grab(); }

    QScopedPointer<TestEnv> m_env;
    QScopedPointer<Staged<CountingButton>> m_stage;
    // Not owned: it points at the widget inside m_stage and is valid only between init and
    // cleanup.
    CountingButton *m_button = nullptr;
};

void TestMyQButton::initTestCase()
{
    m_env.reset(new TestEnv(false));
    QVERIFY(m_env->isValid());
}

// Qt Test calls this before each test function and each data row, so a style, selection or held
// button from one row cannot leak into the next.
void TestMyQButton::init()
{
    m_stage.reset(new Staged<CountingButton>(kBackdrop, QSize(180, 80), kButton));
    m_button = m_stage->widget;
    QVERIFY(QTest::qWaitForWindowExposed(m_stage->backdrop.data()));
}

void TestMyQButton::cleanup()
{
    // Destroys the button together with its backdrop, after which m_button must not be used.
    m_stage.reset();
    m_button = nullptr;
}

void TestMyQButton::defaults()
{
    QCOMPARE(m_button->objectName(), QString("MyQButton"));
    QCOMPARE(m_button->styleSheet(), QString());
    QVERIFY(m_button->stretchImage);
    QCOMPARE(m_button->pressEnable(), 1);
    QCOMPARE(m_button->groupId(), 0);
    // The point lies 6 pixels in from both edges, beyond the rounded corner. It is sampled again
    // while the button is held and after the release, to show that the look returns.
    QCOMPARE(m_button->grab().toImage().pixelColor(6, 6).name(), QString("#ffffff"));
    QTest::mousePress(m_button, Qt::LeftButton);
    QCOMPARE(m_button->grab().toImage().pixelColor(6, 6).name(), QString("#ecf5ff"));
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QCOMPARE(m_button->grab().toImage().pixelColor(6, 6).name(), QString("#ffffff"));
}

// Background 6 px inside the top-left corner, the text colour where the glyphs are,
// and the backdrop outside the rounded corner.
void TestMyQButton::looks_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("normal") << "normal" << QColor("#204080") << QColor("#ffff00");
    QTest::newRow("pressed") << "pressed" << QColor("#c04020") << QColor("#00ff00");
    // Selected shares its colours with pressed, but is reached through onSelect and without any
    // mouse event.
    QTest::newRow("selected") << "selected" << QColor("#c04020") << QColor("#00ff00");
}

void TestMyQButton::looks()
{
    QFETCH(QString, look);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    // The colours come in the order normal, pressed, followed by the pictures in the same order.
    m_button->setBkStyle("#204080", "#c04020", "", "", 0);
    m_button->setTextStyle("HH", 96, 1, "#ffff00", "#00ff00");
    if (look == "pressed")
        QTest::mousePress(m_button, Qt::LeftButton);
    else if (look == "selected")
        m_button->onSelect(true);

    // For the pressed row the mouse button is still down here; releasing it before the grab would
    // bring the normal look back.
    const QImage shot = grabButton();
    // Saved before the checks, so the picture is there to look at when one of them fails.
    QVERIFY(shot.save(artifactPath(QString("myqbutton-%1.png").arg(look))));
    QCOMPARE(shot.pixelColor(6, 6), background);
    QCOMPARE(shot.pixelColor(0, 0), kBackdrop);
    const QRect ink = inkBounds(shot, near(text, 8));
    // A few stray pixels of the right colour are not enough: the text has to cover more than 10
    // pixels in both directions.
    QVERIFY2(ink.width() > 10 && ink.height() > 10, qPrintable(QString("ink %1x%2").arg(ink.width()).arg(ink.height())));
    // The centre of a 160 x 60 button, with 4 pixels of slack because glyph shapes are not exactly
    // symmetric in their line box.
    QVERIFY2(qAbs(ink.center().x() - 80) <= 4 && qAbs(ink.center().y() - 30) <= 4,
             qPrintable(QString("ink centred at %1,%2").arg(ink.center().x()).arg(ink.center().y())));
    if (look == "pressed")
        QTest::mouseRelease(m_button, Qt::LeftButton);
}

void TestMyQButton::pressLookSignals()
{
    QSignalSpy press(m_button, &MyQButton::signalOnPress);
    QSignalSpy release(m_button, &MyQButton::signalOnRelease);
    QSignalSpy clicked(m_button, &QPushButton::clicked);
    QTest::mousePress(m_button, Qt::LeftButton);
    // The press is announced while the button is still down and the release signal must wait, so
    // the counts are taken between the two events as well as after them.
    QCOMPARE(press.count(), 1);
    QCOMPARE(release.count(), 0);
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QCOMPARE(press.count(), 1);
    QCOMPARE(release.count(), 1);
    QCOMPARE(clicked.count(), 1);
}

// What turns the press look off, and what turns it on again.
void TestMyQButton::pressLookOff_data()
{
    QTest::addColumn<int>("groupId");
    QTest::addColumn<int>("selfLocking");
    QTest::addColumn<int>("pressEnableAfter"); // -1: not called
    QTest::addColumn<bool>("pressLook");
    // A group or self-locking value above 0 turns the press look off; 0 and -1 leave it on.
    QTest::newRow("group 3") << 3 << 0 << -1 << false;
    QTest::newRow("group 0") << 0 << 0 << -1 << true;
    QTest::newRow("group -1") << -1 << 0 << -1 << true;
    QTest::newRow("self-locking 2") << 0 << 2 << -1 << false;
    QTest::newRow("self-locking -1") << 0 << -1 << -1 << true;
    // The last call wins: enabling the press look after joining a group turns it on again,
    // although the group id stays 3.
    QTest::newRow("group 3, press enable 1") << 3 << 0 << 1 << true;
    QTest::newRow("press enable 0") << 0 << 0 << 0 << false;
}

void TestMyQButton::pressLookOff()
{
    QFETCH(int, groupId);
    QFETCH(int, selfLocking);
    QFETCH(int, pressEnableAfter);
    QFETCH(bool, pressLook);
    m_button->setBkStyle("#204080", "#c04020", "", "", 0);
    m_button->setGroupId(groupId);
    m_button->setSelfLocking(selfLocking);
    // Has to follow the two setters above, since each of them can switch the press look itself.
    if (pressEnableAfter >= 0)
        m_button->setPressEnable(pressEnableAfter);
    QCOMPARE(m_button->groupId(), groupId);
    QCOMPARE(m_button->selfLocking(), selfLocking);

    QSignalSpy press(m_button, &MyQButton::signalOnPress);
    QSignalSpy release(m_button, &MyQButton::signalOnRelease);
    QSignalSpy clicked(m_button, &QPushButton::clicked);
    QTest::mousePress(m_button, Qt::LeftButton);
    // With the look off, a held button keeps its normal colour.
    QCOMPARE(grabButton().pixelColor(6, 6), pressLook ? QColor("#c04020") : QColor("#204080"));
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QCOMPARE(grabButton().pixelColor(6, 6), QColor("#204080"));
    QCOMPARE(press.count(), pressLook ? 1 : 0);
    QCOMPARE(release.count(), pressLook ? 1 : 0);
    // Expected in every row: the press look and its two signals can be off while the ordinary
    // click still arrives.
    QCOMPARE(clicked.count(), 1);
}

// Switching the press look on with another non-zero value must not connect it twice.
void TestMyQButton::pressEnableAgainPressesOnce()
{
    // The press look is on by default, so this switches on what is already on. A second connection
    // would make one press count as 2 below.
    m_button->setPressEnable(2);
    QCOMPARE(m_button->pressEnable(), 2);
    QSignalSpy press(m_button, &MyQButton::signalOnPress);
    QTest::mousePress(m_button, Qt::LeftButton);
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QCOMPARE(press.count(), 1);
}

void TestMyQButton::selectRepaintsOnlyOnChange()
{
    m_button->setBkStyle("#204080", "#c04020", "", "", 0);
    // Delivers the repaint that setting the style may have queued; otherwise it would be counted
    // as an effect of onSelect.
    flushEvents();
    m_button->paints = 0;

    m_button->onSelect(false); // not selected: nothing
    flushEvents();
    QCOMPARE(m_button->paints, 0);

    m_button->onSelect(true);
    // A repaint is queued and not done inside the call, so the check waits for it. Repeating the
    // same value afterwards must queue nothing.
    QTRY_COMPARE(m_button->paints, 1);
    m_button->onSelect(true);
    flushEvents();
    QCOMPARE(m_button->paints, 1);
    QVERIFY(m_button->isSelected());
    QCOMPARE(grabButton().pixelColor(6, 6), QColor("#c04020"));

    m_button->onSelect(false);
    // One paint for selecting, one for the grab above and one for deselecting make 3.
    QTRY_COMPARE(m_button->paints, 3); // the grab painted once
    QCOMPARE(grabButton().pixelColor(6, 6), QColor("#204080"));
}

void TestMyQButton::contentHiddenStillClicks()
{
    m_button->setBkStyle("#204080", "#c04020", "", "", 0);
    m_button->setTextStyle("HH", 96, 1, "#ffff00", "#00ff00");
    flushEvents();
    m_button->paints = 0;
    // Follows the same rule as selection: the first call repaints once, and the repeated value
    // does not.
    m_button->setContentHidden(1);
    QTRY_COMPARE(m_button->paints, 1);
    m_button->setContentHidden(1);
    flushEvents();
    QCOMPARE(m_button->paints, 1);

    const QImage shot = grabButton();
    QVERIFY(shot.save(artifactPath("myqbutton-hidden.png")));
    // An empty QRect means that no pixel differs from the backdrop, so background and text are
    // both gone.
    QCOMPARE(inkBounds(shot, [](const QColor &c) { return c != kBackdrop; }), QRect());
    QSignalSpy clicked(m_button, &QPushButton::clicked);
    QTest::mouseClick(m_button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

// Pictures with the aspect ratio kept sit centred; stretched ones fill the button.
void TestMyQButton::pictureGeometry_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QRect>("drawn");
    // In a button of 40 x 40 the picture scales by 0.4 to 40 x 20, and the 20 rows left over are
    // split into 10 above and 10 below.
    QTest::newRow("100x50 kept") << QSize(100, 50) << false << QRect(0, 10, 40, 20);
    QTest::newRow("50x100 kept") << QSize(50, 100) << false << QRect(10, 0, 20, 40);
    QTest::newRow("square kept") << QSize(80, 80) << false << QRect(0, 0, 40, 40);
    QTest::newRow("100x50 stretched") << QSize(100, 50) << true << QRect(0, 0, 40, 40);
}

void TestMyQButton::pictureGeometry()
{
    QFETCH(QSize, picture);
    QFETCH(bool, stretch);
    QFETCH(QRect, drawn);
    const QString path = m_env->path("picture.png");
    QVERIFY(writeSolidPicture(path, picture, Qt::green));
    m_button->setGeometry(10, 10, 40, 40);
    // A public field without a setter, set here before the picture and the first grab.
    m_button->stretchImage = stretch;
    // A background colour is given as well, so that the check beside the picture can show it is
    // not painted.
    m_button->setBkStyle("#204080", "#c04020", path, "", 0);
    const QImage shot = grabButton();
    // Tolerance 0 counts only pure green pixels, so a blended edge would shrink the rectangle and
    // fail.
    QCOMPARE(inkBounds(shot, near(Qt::green, 0)), drawn);
    // No background under a picture: the backdrop shows beside it.
    if (drawn != QRect(0, 0, 40, 40))
        QCOMPARE(shot.pixelColor(drawn.left() == 0 ? QPoint(20, 5) : QPoint(5, 20)), kBackdrop);
    // A second paint keeps the place.
    QCOMPARE(inkBounds(grabButton(), near(Qt::green, 0)), drawn);
}

// The picture of a look wins over its colour; a look without a readable picture shows
// its colour.
void TestMyQButton::pictureLooks_data()
{
    QTest::addColumn<QString>("normalPicture");
    QTest::addColumn<QString>("pressedPicture");
    QTest::addColumn<QColor>("normal");
    QTest::addColumn<QColor>("held");
    QTest::newRow("pressed picture only") << "" << "green.png" << QColor("#204080") << QColor(Qt::green);
    // The pressed look does not borrow the normal picture: while held, the button falls back to
    // its own colour.
    QTest::newRow("normal picture only") << "green.png" << "" << QColor(Qt::green) << QColor("#c04020");
    // Two ways to be unreadable: missing.png is never created, while broken.png exists but holds
    // plain text.
    QTest::newRow("unreadable pictures") << "missing.png" << "broken.png" << QColor("#204080") << QColor("#c04020");
}

void TestMyQButton::pictureLooks()
{
    QFETCH(QString, normalPicture);
    QFETCH(QString, pressedPicture);
    QFETCH(QColor, normal);
    QFETCH(QColor, held);
    // Eight pixels square is enough, as pictures are stretched by default and the sampled point is
    // covered.
    QVERIFY(writeSolidPicture(m_env->path("green.png"), QSize(8, 8), Qt::green));
    QFile broken(m_env->path("broken.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closing writes the buffered text out, so the button finds the broken content and not an
    // empty file.
    broken.close();
    // An empty name has to stay empty to mean "no picture"; joined with the directory it would
    // become a path.
    auto resolve = [this](const QString &name) { return name.isEmpty() ? name : m_env->path(name); };
    m_button->setBkStyle("#204080", "#c04020", resolve(normalPicture), resolve(pressedPicture), 0);
    QCOMPARE(grabButton().pixelColor(6, 6), normal);
    QTest::mousePress(m_button, Qt::LeftButton);
    QCOMPARE(grabButton().pixelColor(6, 6), held);
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QCOMPARE(grabButton().pixelColor(6, 6), normal);
}

// Neither colour nor picture: only the text on the parent's background.
void TestMyQButton::transparentBackground()
{
    m_button->setBkStyle("", "", "", "", 0);
    m_button->setTextStyle("HH", 96, 1, "#ffff00", "#00ff00");
    const QImage shot = grabButton();
    // One point near each corner, 6 pixels in from the edges of the 160 x 60 button: 159 - 6 = 153
    // and 59 - 6 = 53.
    for (const QPoint &free : {QPoint(6, 6), QPoint(153, 6), QPoint(6, 53), QPoint(153, 53)})
        QVERIFY2(shot.pixelColor(free) == kBackdrop, qPrintable(describePixel(shot, free)));
    // Without this a button that drew nothing at all would pass the test.
    QVERIFY(!inkBounds(shot, near(QColor("#ffff00"), 8)).isEmpty());
}

// "IW" one character per line: the narrow I above the wide W, both centred across.
void TestMyQButton::verticalText()
{
    m_button->setGeometry(10, 10, 60, 120);
    // The stage is only 80 pixels high, so it has to grow or the taller button would be cut off in
    // the grab.
    m_stage->backdrop->resize(80, 140);
    m_button->setBkStyle("#204080", "#c04020", "", "", 0);
    m_button->setTextStyle("IW", 48, 1, "#ffff00", "#00ff00");
    m_button->setDirection(1);
    const QImage shot = grabButton();
    QVERIFY(shot.save(artifactPath("myqbutton-vertical.png")));
    auto ink = near(QColor("#ffff00"), 60);
    const QRect all = inkBounds(shot, ink);
    QVERIFY(!all.isEmpty());
    // The blank row between the two lines splits the ink.
    int gap = -1;
    // Walks down one row at a time and stops at the first row without ink. The topmost row has ink
    // by definition, so a gap found here always lies below it; -1 means that the ink never breaks.
    for (int y = all.top(); y <= all.bottom() && gap < 0; ++y)
        if (inkBounds(shot, ink, QRect(0, y, shot.width(), 1)).isEmpty())
            gap = y;
    QVERIFY2(gap > all.top(), "one block of ink, not two lines");
    const QRect top = inkBounds(shot, ink, QRect(0, 0, shot.width(), gap));
    const QRect bottom = inkBounds(shot, ink, QRect(0, gap, shot.width(), shot.height() - gap));
    QVERIFY(!top.isEmpty() && !bottom.isEmpty());
    // Tells the order of the characters without reading them: the block above must be less than
    // half as wide as the one below.
    QVERIFY2(top.width() * 2 < bottom.width(), "the first character is not above the second");
    // Half of the button's width of 60, with 3 pixels of slack.
    QVERIFY(qAbs(top.center().x() - 30) <= 3);
    QVERIFY(qAbs(bottom.center().x() - 30) <= 3);
    // Both lines lie wholly inside the button, the first above the second.
    QVERIFY(top.top() > 0 && bottom.bottom() < 119 && top.bottom() < bottom.top());

    m_button->setDirection(0);
    const QRect line = inkBounds(grabButton(), ink);
    // One line must be no taller than about half of the two-line block; the 2 pixels absorb
    // rounding.
    QVERIFY2(line.height() < all.height() / 2 + 2, "horizontal text still on two lines");
}

void TestMyQButton::emptyTextDrawsNothing()
{
    m_button->setBkStyle("#204080", "#c04020", "", "", 0);
    for (int direction : {0, 1}) {
        m_button->setDirection(direction);
        m_button->setTextStyle("", 96, 1, "#ffff00", "#00ff00");
        const QImage shot = grabButton();
        // The probed area starts 5 pixels inside the 160 x 60 button, which leaves out the rounded
        // corners where the backdrop shows through.
        QCOMPARE(inkBounds(shot, [](const QColor &c) { return c != QColor("#204080"); }, QRect(5, 5, 150, 50)),
                 QRect());
    }
}

// The push button's own event handling is bypassed: a disabled button does not swallow
// presses, they reach its parent.
void TestMyQButton::disabledLetsPressesThrough()
{
    PressTarget parent;
    parent.resize(100, 100);
    // Owned by the parent widget, which deletes it at the end of the function.
    auto *button = new MyQButton(&parent);
    button->setGeometry(10, 10, 50, 50);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy clicked(button, &QPushButton::clicked);
    button->setEnabled(false);
    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(parent.presses, 1);
    QCOMPARE(clicked.count(), 0);
    // The counterpart: once enabled, the button takes the press itself, so the parent's count
    // stays at 1 and the click is emitted.
    button->setEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(parent.presses, 1);
    QCOMPARE(clicked.count(), 1);
}

// Provides main with a QApplication, needed for painting and grabbing widgets.
QTEST_MAIN(TestMyQButton)
#include "tst_myqbutton.moc"
