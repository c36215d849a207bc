// The two-state status button: its looks on grabs, and what a click and setStatus emit.
#include "widgets/mystatusbutton.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Checks the button by pixel colours and recorded signals. Before each test and each data row,
// init() builds a fresh stage with a 160 x 60 button on a blue backdrop, and cleanup() drops it,
// so no status or style carries over; only the environment with its picture file is shared. A test
// sets a look, then calls setStatus to put it on screen, and samples a grab in button coordinates.
const QColor kBackdrop(0, 0, 255);

} // namespace

class TestMyStatusButton : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void constructorLook();
    void looks_data();
    void looks();
    void setStatusThenClicks();
    void anyNonZeroStatusIsOn();
    void pictures_data();
    void pictures();

private:
    QImage grabButton() const { return m_stage->grab(); }
    // Gives the two statuses different background and text colours, so one sampled pixel tells
    // which look is shown. A setStatus call has to follow before a grab shows them.
    void style()
    {
        m_button->setBkStyle("#204080", "#c04020", "", "", 0);
        m_button->setOnTextStyle("ON", 96, 1, "#ffff00");
        m_button->setOffTextStyle("OFF", 96, 0, "#00ff00");
    }

    QScopedPointer<TestEnv> m_env;
    QScopedPointer<Staged<MyStatusButton>> m_stage;
    // Points at the stage's widget, so it is valid only between init() and cleanup().
    MyStatusButton *m_button = nullptr;
};

void TestMyStatusButton::initTestCase()
{
    m_env.reset(new TestEnv(false));
    QVERIFY(m_env->isValid());
}

void TestMyStatusButton::init()
{
    m_stage.reset(new Staged<MyStatusButton>(kBackdrop, QSize(180, 80), QRect(10, 10, 160, 60)));
    m_button = m_stage->widget;
    QVERIFY(QTest::qWaitForWindowExposed(m_stage->backdrop.data()));
}

void TestMyStatusButton::cleanup()
{
    m_stage.reset();
    m_button = nullptr;
}

// Status 1, white, no text until a look is applied; the style setters change nothing
// on screen.
void TestMyStatusButton::constructorLook()
{
    QCOMPARE(m_button->objectName(), QString("MyStatusButton"));
    QCOMPARE(m_button->status(), 1);
    style();
    const QImage shot = grabButton();
    QCOMPARE(shot.pixelColor(6, 6), QColor("#ffffff"));
    QCOMPARE(shot.pixelColor(0, 0), kBackdrop);
    // Leaves out a 5 px rim (160 - 2 * 5 by 60 - 2 * 5), so the backdrop showing at the corners
    // does not count as ink.
    QCOMPARE(inkBounds(shot, [](const QColor &c) { return c != QColor("#ffffff"); }, QRect(5, 5, 150, 50)),
             QRect());
}

void TestMyStatusButton::looks_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("status 1") << 1 << QColor("#204080") << QColor("#ffff00");
    QTest::newRow("status 0") << 0 << QColor("#c04020") << QColor("#00ff00");
}

void TestMyStatusButton::looks()
{
    QFETCH(int, status);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    style();
    // Needed for status 1 too, although the button already has it: this call applies the look that
    // style() set.
    m_button->setStatus(status);
    const QImage shot = grabButton();
    QVERIFY(shot.save(artifactPath(QString("mystatusbutton-%1.png").arg(status))));
    QCOMPARE(shot.pixelColor(6, 6), background);
    QCOMPARE(shot.pixelColor(0, 0), kBackdrop);
    const QRect ink = inkBounds(shot, near(text, 8));
    QVERIFY2(ink.width() > 10 && ink.height() > 10, "no text ink");
    // QRect(0, 0, 160, 60).center() is (79, 29) in integers; the 4 px of play leave room for
    // uneven glyph shapes.
    QVERIFY2(qAbs(ink.center().x() - 80) <= 4 && qAbs(ink.center().y() - 30) <= 4,
             qPrintable(QString("ink centred at %1,%2").arg(ink.center().x()).arg(ink.center().y())));
}

void TestMyStatusButton::setStatusThenClicks()
{
    style();
    QSignalSpy changes(m_button, &MyStatusButton::signalStatusChange);
    m_button->setStatus(0);
    // The spy was connected before setStatus(0), so a count of 0 shows that the call is silent.
    // The clicks then go from 0 to 1 and back to 0, each emitting the new value.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(grabButton().pixelColor(6, 6), QColor("#c04020"));

    QTest::mouseClick(m_button, Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), 1);
    QCOMPARE(m_button->status(), 1);
    QCOMPARE(grabButton().pixelColor(6, 6), QColor("#204080"));

    QTest::mouseClick(m_button, Qt::LeftButton);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(1).at(0).toInt(), 0);
    QCOMPARE(grabButton().pixelColor(6, 6), QColor("#c04020"));
}

// setStatus keeps any non-zero value, which shows the status-1 look; a click from it
// goes to 0.
void TestMyStatusButton::anyNonZeroStatusIsOn()
{
    style();
    m_button->setStatus(5);
    QCOMPARE(m_button->status(), 5);
    QCOMPARE(grabButton().pixelColor(6, 6), QColor("#204080"));
    // Connected after setStatus(5), so the one recorded signal comes from the click.
    QSignalSpy changes(m_button, &MyStatusButton::signalStatusChange);
    QTest::mouseClick(m_button, Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), 0);
}

// A status picture fills the whole button; without one the status colour shows, and
// an empty colour is transparent.
void TestMyStatusButton::pictures_data()
{
    QTest::addColumn<QString>("onColor");
    QTest::addColumn<QString>("onPicture");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("picture") << "#204080" << "green.png" << QColor(Qt::green);
    QTest::newRow("unreadable picture") << "#204080" << "missing.png" << QColor("#204080");
    QTest::newRow("no picture, no colour") << "" << "" << kBackdrop;
}

void TestMyStatusButton::pictures()
{
    QFETCH(QString, onColor);
    QFETCH(QString, onPicture);
    QFETCH(QColor, expected);
    QVERIFY(writeSolidPicture(m_env->path("green.png"), QSize(8, 8), Qt::green));
    // An empty name is passed on as it is and not turned into a path, so the last row really means
    // no picture.
    m_button->setBkStyle(onColor, "#c04020", onPicture.isEmpty() ? onPicture : m_env->path(onPicture), "", 0);
    m_button->setStatus(1);
    const QImage shot = grabButton();
    QCOMPARE(shot.pixelColor(6, 6), expected);
    QCOMPARE(shot.pixelColor(80, 30), expected);
    // The 8 x 8 picture is stretched until it reaches all four edges of the button, where a colour
    // look leaves the corner open.
    if (expected == QColor(Qt::green))
        QCOMPARE(inkBounds(shot, near(Qt::green, 0)), QRect(0, 0, 160, 60));
}

QTEST_MAIN(TestMyStatusButton)
#include "tst_mystatusbutton.moc"
