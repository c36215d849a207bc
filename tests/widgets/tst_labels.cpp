// The page labels: MyQLabel's background, picture and centred text, ImgLabel's picture,
// MyAudioLabel's idle and audio texts, left-aligned, and its drop rule; and the readable
// text colour that labels and buttons naming none draw in.
#include "widgets/imglabel.h"
#include "widgets/myaudiolabel.h"
#include "widgets/lightsurface.h"
#include "widgets/myqbutton.h"
#include "widgets/myqlabel.h"
#include "widgets/mystatusbutton.h"
#include "widgets/styledpaint.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "logcapture.h"
#include "testenv.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QColor kBackdrop(0, 0, 255);
const QColor kPicture("#30c060");
const QColor kOtherPicture("#c060c0");
// 160 x 60 with 10 pixels of backdrop on each side of the 180 x 80 stage. Grabs of the label use
// its own coordinates: (0, 0) to (159, 59), with the middle at about (80, 30).
const QRect kLabel(10, 10, 160, 60);

} // namespace

// QtTest runs initTestCase first and the other slots after it. They share the environment and the
// two pictures made there, and each builds its own widgets. The application style sheet and the
// cursor position outlive a widget, so the tests that change them put them back.
class TestLabels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void labelDefaults();
    void labelTextStyle_data();
    void labelTextStyle();
    void labelBkStyleWaitsForRepaint();
    void labelLooks_data();
    void labelLooks();
    void labelEmptyTextDrawsNoInk();
    void noTextColourReadable_data();
    void noTextColourReadable();
    void imgLabelPicture();
    void imgLabelIgnoresStyle();
    void imgLabelSetImage();
    void audioLabelDefaults();
    void audioLabelTextLeft();
    void audioStatus_data();
    void audioStatus();
    void audioDrop_data();
    void audioDrop();

private:
    QScopedPointer<TestEnv> m_env;
    // The directory is removed with its files when the test object goes. Only initTestCase writes
    // into it; the tests just take paths from it.
    QTemporaryDir m_pictures;
};

// A failed check here keeps QtTest from running the tests, so they can rely on both pictures being
// there.
void TestLabels::initTestCase()
{
    m_env.reset(new TestEnv(false));
    QVERIFY(m_env->isValid());
    QVERIFY(m_pictures.isValid());
    // One flat colour each, so however a picture is stretched, the pixels it covers keep exactly
    // that colour and can be compared without tolerance.
    QVERIFY(writeSolidPicture(m_pictures.filePath("picture.png"), QSize(8, 8), kPicture));
    QVERIFY(writeSolidPicture(m_pictures.filePath("other.png"), QSize(8, 8), kOtherPicture));
}

void TestLabels::labelDefaults()
{
    MyQLabel label;
    QCOMPARE(label.objectName(), QString("MyQLabel"));
    QVERIFY(label.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(label.look().textColor, QString("#000000"));
    QCOMPARE(label.look().bgColor, QString());
    QCOMPARE(label.look().picture.path(), QString());
    QCOMPARE(label.look().bold, 0);
    QCOMPARE(label.look().fontSize, 14);
}

void TestLabels::labelTextStyle_data()
{
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("stored");
    QTest::newRow("given") << 22 << 22;
    // 14 is the size a new label has; a size of zero or less falls back to it instead of being
    // stored.
    QTest::newRow("zero: default") << 0 << 14;
    QTest::newRow("negative: default") << -3 << 14;
}

void TestLabels::labelTextStyle()
{
    QFETCH(int, fontSize);
    Staged<PaintCounting<MyQLabel>> stage(kBackdrop, QSize(180, 80), kLabel);
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));
    flushEvents();
    // Read after the first events are flushed, so the paints that come with showing the window do
    // not pass for the one setTextStyle has to cause.
    const int paints = stage.widget->paints;
    stage.widget->setTextStyle("Hi", fontSize, 1, "#ff0000", "#00ff00");
    QCOMPARE(stage.widget->text(), QString("Hi"));
    QTEST(stage.widget->look().fontSize, "stored");
    QCOMPARE(stage.widget->look().bold, 1);
    QCOMPARE(stage.widget->look().textColor, QString("#ff0000"));
    flushEvents();
    // More than before, not exactly one more: Qt may merge or add paints, and what matters is that
    // setTextStyle asks for a repaint by itself.
    QVERIFY(stage.widget->paints > paints);
}

void TestLabels::labelBkStyleWaitsForRepaint()
{
    Staged<PaintCounting<MyQLabel>> stage(kBackdrop, QSize(180, 80), kLabel);
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));
    flushEvents();
    const int paints = stage.widget->paints;
    stage.widget->setBkStyle("#204080", "#ff0000", m_pictures.filePath("picture.png"), m_pictures.filePath("other.png"));
    QCOMPARE(stage.widget->look().bgColor, QString("#204080"));
    QCOMPARE(stage.widget->look().picture.path(), m_pictures.filePath("picture.png"));
    flushEvents();
    // The new style is stored but no paint is asked for. A caller that wants it seen at once has
    // to cause a repaint, for instance with setTextStyle, which does so.
    QCOMPARE(stage.widget->paints, paints);
}

// Background 3 px inside a corner; text ink centred on one line, whatever alignment and
// word wrap the QLabel was given; a picture stretched under the text.
void TestLabels::labelLooks_data()
{
    QTest::addColumn<QString>("bgColor");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QColor>("corner");
    QTest::newRow("colour") << "#204080" << "" << QColor("#204080");
    QTest::newRow("transparent") << "" << "" << kBackdrop;
    // Both a colour and a picture are given: the picture covers the colour, so the corner is
    // expected in the picture's.
    QTest::newRow("picture") << "#204080" << "picture.png" << kPicture;
}

void TestLabels::labelLooks()
{
    QFETCH(QString, bgColor);
    QFETCH(QString, picture);
    QFETCH(QColor, corner);
    Staged<MyQLabel> stage(kBackdrop, QSize(180, 80), kLabel);
    MyQLabel *label = stage.widget;
    // Left, top and word wrap are what the drawing has to override. If they were obeyed, the ink
    // would lie off centre or break at the space in "HH HH".
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setToolTip("tip");
    label->setBkStyle(bgColor, "#ff0000", picture.isEmpty() ? QString() : m_pictures.filePath(picture), "");
    label->setTextStyle("HH HH", 60, 1, "#ffff00", "#00ff00");
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));

    const QImage shot = stage.grab();
    QVERIFY(shot.save(artifactPath(QString("myqlabel-%1.png").arg(QTest::currentDataTag()))));
    // Three pixels in from two opposite corners, 159 - 3 = 156 and 59 - 3 = 56, where the centred
    // text is not expected to reach.
    for (const QPoint &at : {QPoint(3, 3), QPoint(156, 56)})
        QVERIFY2(shot.pixelColor(at) == corner, qPrintable(describePixel(shot, at)));
    const QRect ink = inkBounds(shot, near(QColor("#ffff00"), 40));
    QVERIFY2(ink.width() > 40 && ink.height() > 10, qPrintable(QString("ink %1x%2").arg(ink.width()).arg(ink.height())));
    QVERIFY2(qAbs(ink.center().x() - 80) <= 3 && qAbs(ink.center().y() - 30) <= 3,
             qPrintable(QString("ink centred at %1,%2").arg(ink.center().x()).arg(ink.center().y())));
    // One line: less tall than the font's pixel size, which two lines would exceed.
    QVERIFY2(ink.height() < StyledPaint::pixelSize(60), qPrintable(QString::number(ink.height())));
    QCOMPARE(label->toolTip(), QString());
}

void TestLabels::labelEmptyTextDrawsNoInk()
{
    Staged<MyQLabel> stage(kBackdrop, QSize(180, 80), kLabel);
    stage.widget->setBkStyle("#204080", "", "", "");
    stage.widget->setToolTip("tip");
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));
    const QImage shot = stage.grab();
    QCOMPARE(inkBounds(shot, [](const QColor &c) { return c != QColor("#204080"); }), QRect());
    // The tool tip is cleared only where text is drawn.
    QCOMPARE(stage.widget->toolTip(), QString("tip"));
}

// A control that names no text colour draws its text readable (4.5:1 or more) where it
// lies, under the program's style sheet: a label on a dark page or a light dialog takes
// the text colour the sheet gives that surface; a control with a background of its own
// that this colour does not read on takes black or white.
void TestLabels::noTextColourReadable_data()
{
    QTest::addColumn<QColor>("surface");
    QTest::addColumn<bool>("lightSurface");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("background");
    const QColor dark("#232838"), light("#efefef");
    QTest::newRow("label on a dark page") << dark << false << "label" << "";
    QTest::newRow("label on a light dialog") << light << true << "label" << "";
    QTest::newRow("label with a light background") << dark << false << "label" << "#dfe7f2";
    QTest::newRow("button, dark background") << dark << false << "button" << "#1d6b43";
    QTest::newRow("button, light background") << dark << false << "button" << "#dfe7f2";
    QTest::newRow("two-state button, light background") << dark << false << "status" << "#dfe7f2";
}

void TestLabels::noTextColourReadable()
{
    QFETCH(QColor, surface);
    QFETCH(bool, lightSurface);
    QFETCH(QString, control);
    QFETCH(QString, background);
    QFile sheet(TestEnv::runDir() + "/Resources/data/assets/qss/silvery.css");
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromLatin1(sheet.readAll()));
    // The sheet applies to the whole application. The guard takes it off on every return,
    // including the early one of a failed QVERIFY; otherwise the pixel tests that follow would be
    // drawn under it.
    const auto unstyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    QScopedPointer<QWidget> backdrop(makeBackdrop(surface, QSize(180, 80)));
    if (lightSurface)
        markLightSurface(backdrop.data());
    QWidget *widget = nullptr;
    if (control == "label") {
        auto *label = new MyQLabel(backdrop.data());
        label->setBkStyle(background, QString(), QString(), QString());
        // The two null colours are the case under test: the control is told nothing about its text
        // colour and has to find a readable one itself.
        label->setTextStyle("Lobby HH", 20, 1, QString(), QString());
        widget = label;
    } else if (control == "button") {
        auto *button = new MyQButton(backdrop.data());
        button->setBkStyle(background, background, QString(), QString(), 0);
        button->setTextStyle("Lobby HH", 20, 1, QString(), QString());
        widget = button;
    } else {
        auto *button = new MyStatusButton(backdrop.data());
        button->setBkStyle(background, background, QString(), QString(), 0);
        button->setOffTextStyle("Lobby HH", 20, 1, QString());
        // Status 0 goes with the off text, the only text this button has been given.
        button->setStatus(0);
        widget = button;
    }
    widget->setGeometry(kLabel);
    backdrop->show();
    QVERIFY(QTest::qWaitForWindowExposed(backdrop.data()));
    flushEvents();
    // The backdrop is grabbed, not the control, so that a control without a background is seen
    // with the surface behind its text. Coordinates are therefore the backdrop's, and kLabel can
    // be used as it stands.
    const QImage shot = backdrop->grab().toImage();
    QVERIFY(keepArtifact(shot, QStringLiteral("no-text-colour-%1.png").arg(QTest::currentDataTag()).replace(' ', '-')));
    QColor back, ink;
    // Inside the corners, which a button rounds off.
    const double ratio = inkContrast(shot, kLabel.adjusted(6, 6, -6, -6), &back, &ink);
    const QString figure = QStringLiteral("%1 on %2: %3:1").arg(ink.name(), back.name()).arg(ratio, 0, 'f', 2);
    qInfo().noquote() << figure;
    QVERIFY2(ratio >= 4.5, qPrintable(figure));
}

void TestLabels::imgLabelPicture()
{
    Staged<ImgLabel> stage(kBackdrop, QSize(180, 80), kLabel);
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));
    // Without a picture nothing is drawn.
    QCOMPARE(stage.grab().pixelColor(80, 30), kBackdrop);
    stage.widget->setBkStyle("#ff0000", "#00ff00", m_pictures.filePath("picture.png"),
                             m_pictures.filePath("other.png"), 3);
    QCOMPARE(stage.widget->imagePath(), m_pictures.filePath("picture.png"));
    const QImage shot = stage.grab();
    QVERIFY(shot.save(artifactPath("imglabel.png")));
    // Stretched over the whole label, corners included.
    for (const QPoint &at : {QPoint(0, 0), QPoint(159, 59), QPoint(80, 30)})
        QVERIFY2(shot.pixelColor(at) == kPicture, qPrintable(describePixel(shot, at)));
    // An unreadable file leaves no picture.
    stage.widget->setBkStyle("", "", m_pictures.filePath("missing.png"), "", 0);
    // No such file was written to the directory, so loading fails. The picture set before has to
    // go as well, and the backdrop shows again.
    QVERIFY(stage.widget->picture().isNull());
    QCOMPARE(stage.grab().pixelColor(80, 30), kBackdrop);
}

void TestLabels::imgLabelIgnoresStyle()
{
    Staged<PaintCounting<ImgLabel>> stage(kBackdrop, QSize(180, 80), kLabel);
    stage.widget->setBkStyle("", "", m_pictures.filePath("picture.png"), "", 0);
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));
    // With a picture already showing, the two grabs are equal only if neither the text nor its
    // colours leave a trace.
    const QImage before = stage.grab();
    stage.widget->setTextStyle("HHHH", 40, 1, "#ffff00", "#00ff00");
    QCOMPARE(stage.widget->text(), QString());
    QCOMPARE(stage.grab(), before);
}

void TestLabels::imgLabelSetImage()
{
    Staged<PaintCounting<ImgLabel>> stage(kBackdrop, QSize(180, 80), kLabel);
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));
    flushEvents();
    const int paints = stage.widget->paints;
    // Twice as wide as high, unlike the label: kept in proportion it would cover only 120 x 60 and
    // could not reach both (0, 0) and (159, 59). Both corners in the image's colour show that it
    // is stretched to fill.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(kOtherPicture);
    stage.widget->setImage(image);
    flushEvents();
    QVERIFY(stage.widget->paints > paints);
    const QImage shot = stage.grab();
    QCOMPARE(shot.pixelColor(0, 0), kOtherPicture);
    QCOMPARE(shot.pixelColor(159, 59), kOtherPicture);
}

void TestLabels::audioLabelDefaults()
{
    MyAudioLabel label;
    QCOMPARE(label.idleText(), QString());
    QCOMPARE(label.audioText(), QString());
    QCOMPARE(label.look().fontSize, 14);
    label.setTextStyle("idle", 0, 0, "#ffffff", "");
    QCOMPARE(label.idleText(), QString("idle"));
    // The idle text is kept apart from the QLabel text, which stays empty, so text() does not tell
    // what this label draws.
    QCOMPARE(label.text(), QString());
    QCOMPARE(label.look().fontSize, 14);
}

// The text ink starts at the left edge and is centred vertically; an empty background
// colour lets the backdrop through.
void TestLabels::audioLabelTextLeft()
{
    Staged<MyAudioLabel> stage(kBackdrop, QSize(180, 80), kLabel);
    stage.widget->setBkStyle("#204080", "", "", "");
    stage.widget->setTextStyle("HHH", 24, 1, "#ffff00", "");
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));
    QImage shot = stage.grab();
    QVERIFY(shot.save(artifactPath("myaudiolabel.png")));
    QCOMPARE(shot.pixelColor(156, 3), QColor("#204080"));
    const QRect ink = inkBounds(shot, near(QColor("#ffff00"), 40));
    QVERIFY2(ink.left() >= 0 && ink.left() <= 4, qPrintable(QString("ink starts at %1").arg(ink.left())));
    QVERIFY2(qAbs(ink.center().y() - 30) <= 3, qPrintable(QString("ink middle at %1").arg(ink.center().y())));

    stage.widget->setBkStyle("", "", "", "");
    // Status 0 selects the idle text and the next line empties it, so with no background colour
    // either there is nothing left to draw.
    stage.widget->slotOnGetAudioStatusData(0, "");
    stage.widget->setTextStyle("", 24, 1, "#ffff00", "");
    shot = stage.grab();
    QCOMPARE(shot.pixelColor(80, 30), kBackdrop);
}

// Non-zero status: the name shows; 0: the idle text shows, whatever the name.
void TestLabels::audioStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("audioText");
    QTest::addColumn<bool>("showsName");
    QTest::newRow("off") << 0 << "WWWWWWW" << "" << false;
    QTest::newRow("on") << 1 << "WWWWWWW" << "WWWWWWW" << true;
    QTest::newRow("other status") << 2 << "WWWWWWW" << "WWWWWWW" << true;
    // A non-zero status with an empty name still draws the idle text.
    QTest::newRow("on, no name") << 1 << "" << "" << false;
}

void TestLabels::audioStatus()
{
    QFETCH(int, status);
    QFETCH(QString, name);
    QFETCH(bool, showsName);
    Staged<PaintCounting<MyAudioLabel>> stage(kBackdrop, QSize(180, 80), kLabel);
    stage.widget->setTextStyle("i", 40, 0, "#ffff00", "");
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));
    // Measured before any status arrives, as the width that the rows showing the idle text must
    // match exactly.
    const int idleWidth = inkBounds(stage.grab(), near(QColor("#ffff00"), 40)).width();
    // Every row starts from a label holding another name, so "off" has to clear it and "on" has to
    // replace it.
    stage.widget->slotOnGetAudioStatusData(1, "something");
    flushEvents();
    const int paints = stage.widget->paints;
    stage.widget->slotOnGetAudioStatusData(status, name);
    QTEST(stage.widget->audioText(), "audioText");
    flushEvents();
    QVERIFY(stage.widget->paints > paints);
    const int width = inkBounds(stage.grab(), near(QColor("#ffff00"), 40)).width();
    // "i" is a few pixels wide, seven W's far more.
    QCOMPARE(width > idleWidth + 40, showsName);
    // With the check before, this leaves no middle: the ink is either exactly as wide as the idle
    // text or more than 40 pixels wider. A width 10 pixels over fails in every row, here when the
    // idle text is expected and above when the name is.
    QCOMPARE(width == idleWidth, !showsName);
}

// A label at global (10, 10), 100 x 30: the drop counts only strictly inside.
void TestLabels::audioDrop_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<bool>("opens");
    QTest::newRow("left edge") << QPoint(10, 20) << false;
    QTest::newRow("one inside the left edge") << QPoint(11, 20) << true;
    // 109 is the label's last column, 10 + 100 - 1, and counts, while its first column, 10, does
    // not: the bounds 10 and 110 are both excluded. Vertically the bounds are 10 and 40, so 11 to
    // 39 count.
    QTest::newRow("one inside the right edge") << QPoint(109, 20) << true;
    QTest::newRow("right edge") << QPoint(110, 20) << false;
    QTest::newRow("top edge") << QPoint(50, 10) << false;
    QTest::newRow("one inside the top edge") << QPoint(50, 11) << true;
    QTest::newRow("one inside the bottom edge") << QPoint(50, 39) << true;
    QTest::newRow("bottom edge") << QPoint(50, 40) << false;
    QTest::newRow("far away") << QPoint(500, 300) << false;
}

void TestLabels::audioDrop()
{
    QFETCH(QPoint, cursor);
    QFETCH(bool, opens);
    QWidget window;
    window.setGeometry(0, 0, 300, 200);
    auto *label = new MyAudioLabel(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The platform may keep a frame around the window: place the label by its global spot.
    label->setGeometry(QRect(QPoint(10, 10) - window.mapToGlobal(QPoint(0, 0)), QSize(100, 30)));
    // Subtracting the window's global origin has to land the label here: with the content at (4,
    // 24), it was placed at (6, -14) in the window. The cursor rows are global points, so they
    // mean what they say only if this holds.
    QCOMPARE(label->mapToGlobal(QPoint(0, 0)), QPoint(10, 10));

    const QPoint before = QCursor::pos();
    // The test moves the real pointer; the guard puts it back even when a check fails and returns
    // early.
    auto restore = qScopeGuard([before] { QCursor::setPos(before); });
    QCursor::setPos(cursor);
    // Some platforms do not let a program move the pointer; without this check the rows that
    // expect no signal could pass for the wrong reason.
    QCOMPARE(QCursor::pos(), cursor);

    LogCapture log;
    QSignalSpy open(label, &MyAudioLabel::signalOpenAudio);
    char payload[4] = {1, 2, 3, 4};
    // The rectangle and payload are not looked at; only the cursor counts.
    label->slotOnDragSignalEnd(QRect(11, 11, 5, 5), payload, int(sizeof payload));
    QCOMPARE(open.count(), opens ? 1 : 0);
    QCOMPARE(log.count("audio slotOnDragSignalEnd"), opens ? 1 : 0);
}

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
