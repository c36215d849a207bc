// The search box (form, when it searches, the clear action and its cross drawn for the
// field it sits in, button width, layout and style) and the panel stack that passes
// a search to the panel shown.
#include "widgets/commonstackedwidget.h"
#include "widgets/mybasewidget.h"
#include "widgets/myqbutton.h"
#include "widgets/searchwidget.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "logcapture.h"
#include "testenv.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QColor kBackdrop(0, 0, 255);
// Must stay the same colour as the one grabbedLayouts() passes to setButtonBkStyle(), since the
// button is found in the image by it.
const QColor kButton("#c04020");

// A panel that records what it was asked to search for.
class RecordingPanel : public MyBaseWidget
{
public:
    using MyBaseWidget::MyBaseWidget;
    // Kept in order of arrival, so a comparison with a list checks the number of searches as well
    // as their texts.
    QStringList searches;
    void searchText(QString text) override { searches << text; }
};

// Takes the first argument of each recorded signal in the order of emission, so one comparison
// covers both how often the box searched and for what.
QStringList searched(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &call : spy)
        texts << call.at(0).toString();
    return texts;
}

// Gives null unless the field has exactly one action, so a second action added to the field makes
// the callers' check fail instead of triggering the wrong one.
QAction *clearAction(const SearchWidget &box)
{
    const QList<QAction *> actions = box.lineEdit()->actions();
    return actions.size() == 1 ? actions.first() : nullptr;
}

} // namespace

class TestSearchWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void form();
    void clearCrossReadsOnTheField_data();
    void clearCrossReadsOnTheField();
    void typingDoesNotSearch();
    void clearActionSearchesTwice();
    void emptyingByHandSearchesOnce();
    void buttonWidth_data();
    void buttonWidth();
    void layoutSide_data();
    void layoutSide();
    void grabbedLayouts_data();
    void grabbedLayouts();
    void stackIndex_data();
    void stackIndex();
    void stackSearchGoesToShownPanel();
    void stackSearchSkipsOtherPanels();
    void stackBackground();

private:
    QScopedPointer<TestEnv> m_env;
};

void TestSearchWidget::initTestCase()
{
    m_env.reset(new TestEnv(false));
    QVERIFY(m_env->isValid());
}

void TestSearchWidget::form()
{
    SearchWidget box;
    QCOMPARE(box.objectName(), QString("SearchWidget"));
    QCOMPARE(box.size(), QSize(339, 46));
    QCOMPARE(box.lineEdit()->objectName(), QString("lineEdit"));
    QCOMPARE(box.lineEdit()->geometry(), QRect(108, 12, 171, 21));
    QCOMPARE(box.lineEdit()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(box.button()->objectName(), QString("pushButton"));
    QCOMPARE(box.button()->geometry(), QRect(9, 9, 93, 28));
    // The names are looked up as well as the accessors, because findChild() and style sheet
    // selectors reach these widgets by object name.
    QCOMPARE(box.findChild<MyQButton *>("pushButton"), box.button());
    QCOMPARE(box.findChild<QLineEdit *>("lineEdit"), box.lineEdit());
    // Without a layout the widgets keep the fixed places checked above; setSearchLayout() is what
    // installs one.
    QVERIFY(!box.layout());
}

void TestSearchWidget::clearCrossReadsOnTheField_data()
{
    QTest::addColumn<QString>("field");
    // The dark and the white field need opposite crosses: a light one that reads on #262b38 would
    // vanish on #ffffff, so one fixed colour cannot pass every row easily.
    QTest::newRow("dark field of the pages") << "#262b38";
    QTest::newRow("white field of a light dialog") << "#ffffff";
    QTest::newRow("mid grey") << "#777777";
    QTest::newRow("page's blue") << "#3d6fd1";
}

// The clear action's cross, as drawn in the field a style sheet colours: it stands out from
// the field around it (3:1), a cross, not a speck.
void TestSearchWidget::clearCrossReadsOnTheField()
{
    QFETCH(QString, field);
    QWidget holder;
    holder.resize(400, 60);
    SearchWidget box(&holder);
    // No border, so the measured square holds nothing but the field's colour and the cross.
    box.lineEdit()->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: none; }").arg(field));
    box.lineEdit()->setText(QStringLiteral("abc"));
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    flushEvents();
    QLineEdit *edit = box.lineEdit();
    const QImage shot = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The trailing action sits at the field's right end, a square of the field's height.
    const QRect area(edit->width() - edit->height(), 0, edit->height(), edit->height());
    QColor back, ink;
    const double ratio = inkContrast(shot, area, &back, &ink);
    // Only pixels that themselves reach 3:1 against the field count towards the size, so faint
    // smoothed edges do not make the mark look larger than it reads.
    const QRect marked = inkBounds(shot, [&back](const QColor &c) { return contrastRatio(c, back) >= 3; }, area);
    // Put together before the checks, so the measured figures are logged on success and shown with
    // a failure of the ratio or the size.
    const QString figure = QStringLiteral("%1 on %2: %3:1, mark %4x%5").arg(ink.name(), back.name())
                               .arg(ratio, 0, 'f', 2).arg(marked.width()).arg(marked.height());
    qInfo().noquote() << figure;
    // The ratio means something only if the background found is the field's own colour, so this
    // comes first.
    QCOMPARE(back, QColor(field));
    QVERIFY2(ratio >= 3, qPrintable(figure));
    // A few strong pixels would satisfy the ratio alone; the extent of 6 x 6 rules out a dot or a
    // thin line.
    QVERIFY2(marked.width() >= 6 && marked.height() >= 6, qPrintable(figure));
}

void TestSearchWidget::typingDoesNotSearch()
{
    SearchWidget box;
    QSignalSpy search(&box, &SearchWidget::signalSearch);
    LogCapture log;
    QTest::keyClicks(box.lineEdit(), "abc");
    QCOMPARE(search.count(), 0);
    // One log line per key shows that the text change was noticed each time, so the absence of a
    // search is a decision and not a missing connection.
    QCOMPARE(log.count("slotTextChanged"), 3);
    QVERIFY(log.contains("slotTextChanged abc"));
    QTest::mouseClick(box.button(), Qt::LeftButton);
    QCOMPARE(searched(search), QStringList{"abc"});
}

void TestSearchWidget::clearActionSearchesTwice()
{
    SearchWidget box;
    box.lineEdit()->setText("abc");
    // The spy is created after the text is set, so it records only what the clear action causes.
    QSignalSpy search(&box, &SearchWidget::signalSearch);
    LogCapture log;
    QAction *clear = clearAction(box);
    QVERIFY(clear);
    clear->trigger();
    QCOMPARE(box.lineEdit()->text(), QString());
    // One search comes from the text becoming empty and one from the action itself. The log count
    // below shows that the action's slot ran once, so the second search is not a double trigger.
    QCOMPARE(searched(search), (QStringList{"", ""}));
    QCOMPARE(log.count("slotOperateActTrigged"), 1);
    // On an empty box the clear action still searches once (the text does not change).
    search.clear();
    clear->trigger();
    QCOMPARE(searched(search), QStringList{""});
}

void TestSearchWidget::emptyingByHandSearchesOnce()
{
    SearchWidget box;
    box.lineEdit()->setText("ab");
    QSignalSpy search(&box, &SearchWidget::signalSearch);
    // Puts the cursor behind the last character; Backspace at the start of the text would delete
    // nothing.
    QTest::keyClick(box.lineEdit(), Qt::Key_End);
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
    // The text is now "a". Only the change to an empty text searches by itself, as the next
    // Backspace shows.
    QCOMPARE(search.count(), 0);
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
    QCOMPARE(searched(search), QStringList{""});
}

void TestSearchWidget::buttonWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("0 leaves it") << 0 << 93 << false;
    QTest::newRow("negative leaves it") << -4 << 93 << false;
    QTest::newRow("80 fixes it") << 80 << 80 << true;
}

void TestSearchWidget::buttonWidth()
{
    QFETCH(int, width);
    QFETCH(bool, fixed);
    SearchWidget box;
    box.setButtonWidth(width);
    QTEST(box.button()->width(), "shown");
    // A fixed width shows as equal minimum and maximum; for 0 and negative widths the button keeps
    // the form's 93 and remains resizable.
    QCOMPARE(box.button()->minimumWidth() == box.button()->maximumWidth(), fixed);
}

void TestSearchWidget::layoutSide_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("laidOut");
    QTest::addColumn<bool>("buttonFirst");
    QTest::newRow("0: button left") << 0 << true << true;
    QTest::newRow("1: button right") << 1 << true << false;
    // The last column has no effect in this row and the next, since layoutSide() returns before
    // using it when there is no layout.
    QTest::newRow("2: no layout") << 2 << false << true;
    QTest::newRow("-1: no layout") << -1 << false << true;
}

void TestSearchWidget::layoutSide()
{
    QFETCH(int, side);
    QFETCH(bool, laidOut);
    QFETCH(bool, buttonFirst);
    SearchWidget box;
    box.setButtonWidth(80);
    box.setSearchLayout(side);
    // The side is stored as given, even when it is one that installs no layout.
    QCOMPARE(box.searchLayout(), side);
    auto *layout = qobject_cast<QHBoxLayout *>(box.layout());
    QCOMPARE(layout != nullptr, laidOut);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QRect button = box.button()->geometry();
    const QRect edit = box.lineEdit()->geometry();
    if (!laidOut) {
        // The form's own places stay.
        QCOMPARE(edit, QRect(108, 12, 171, 21));
        // Only the corner is compared, because setButtonWidth(80) has already changed the form's
        // width of 93.
        QCOMPARE(button.topLeft(), QPoint(9, 9));
        return;
    }
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(layout->spacing(), 5);
    QCOMPARE(layout->indexOf(box.button()), buttonFirst ? 0 : 1);
    const QRect left = buttonFirst ? button : edit;
    const QRect right = buttonFirst ? edit : button;
    QCOMPARE(left.left(), 0);
    // QRect::right() is the last column inside the rectangle, hence the extra 1. For the same
    // reason the right edge of the 339 px box is 338.
    QCOMPARE(right.left() - left.right() - 1, 5);
    QCOMPARE(right.right(), 338);
}

// The button in its colour lies right of the line edit with layout 1, left of it with 0.
void TestSearchWidget::grabbedLayouts_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("layout 1") << 1;
    QTest::newRow("layout 0") << 0;
}

void TestSearchWidget::grabbedLayouts()
{
    QFETCH(int, side);
    Staged<SearchWidget> stage(kBackdrop, QSize(359, 66), QRect(10, 10, 339, 46));
    SearchWidget *box = stage.widget;
    // Here the layout comes before the width, the other way round from layoutSide(), so both
    // orders are exercised.
    box->setSearchLayout(side);
    box->setButtonWidth(80);
    box->setButtonTextStyle("Go", 16, 1, "#ffffff", "#000000");
    box->setButtonBkStyle("#c04020", "#20c040", "", "", 0);
    QCOMPARE(box->button()->pressText(), QString("Go"));
    box->lineEdit()->setText("camera");
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));

    const QImage shot = stage.grab();
    QVERIFY(shot.save(artifactPath(QString("searchwidget-layout%1.png").arg(side))));
    const QRect button = inkBounds(shot, near(kButton, 4));
    const QRect edit = box->lineEdit()->geometry();
    // The button is fixed at 80 px. Up to 9 px may be missing from its colour, for instance at its
    // edges, but none may lie outside that width.
    QVERIFY2(button.width() > 70 && button.width() <= 80, qPrintable(QString("button %1 wide").arg(button.width())));
    if (side == 1)
        QVERIFY2(button.left() > edit.right(), qPrintable(QString("button at %1, edit ends %2").arg(button.left()).arg(edit.right())));
    else
        QVERIFY2(button.right() < edit.left(), qPrintable(QString("button ends %1, edit at %2").arg(button.right()).arg(edit.left())));
    // The button's white text, inside the button.
    const QRect text = inkBounds(shot, near(QColor("#ffffff"), 30), button.adjusted(4, 4, -4, -4));
    QVERIFY(!text.isEmpty());
}

void TestSearchWidget::stackIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shown");
    QTest::newRow("inside") << 2 << 2;
    // Three panels have the indexes 0 to 2, so 3 is the first one out of range. Such an index
    // leaves the shown panel as it was.
    QTest::newRow("the count") << 3 << 1;
    QTest::newRow("beyond") << 9 << 1;
    QTest::newRow("negative") << -1 << 1;
}

void TestSearchWidget::stackIndex()
{
    QFETCH(int, index);
    CommonStackedWidget stack;
    QCOMPARE(stack.contentsMargins(), QMargins(0, 0, 0, 0));
    for (int i = 0; i < 3; ++i)
        stack.addWidget(new RecordingPanel);
    // Starts from panel 1 and not 0, so that an ignored index can be told from a fall back to the
    // first panel.
    stack.onChnageIndex(1);
    QCOMPARE(stack.currentIndex(), 1);
    stack.onChnageIndex(index);
    QTEST(stack.currentIndex(), "shown");
}

void TestSearchWidget::stackSearchGoesToShownPanel()
{
    CommonStackedWidget stack;
    auto *first = new RecordingPanel;
    auto *second = new RecordingPanel;
    stack.addWidget(first);
    stack.addWidget(second);
    stack.onChnageIndex(1);
    LogCapture log;
    stack.onSearch("cam");
    QCOMPARE(second->searches, QStringList{"cam"});
    QCOMPARE(first->searches, QStringList());
    QVERIFY(log.lines().contains("NewTabWidget::onSearch cam"));

    // Wired as a page does: the box's search reaches the panel shown.
    SearchWidget box;
    // Connected by name, so the signature is matched at run time: after a rename this still
    // compiles, and only a warning and the failed comparison below would show it.
    QObject::connect(&box, SIGNAL(signalSearch(QString)), &stack, SLOT(onSearch(QString)));
    box.lineEdit()->setText("x");
    QTest::mouseClick(box.button(), Qt::LeftButton);
    QCOMPARE(second->searches, (QStringList{"cam", "x"}));
}

void TestSearchWidget::stackSearchSkipsOtherPanels()
{
    CommonStackedWidget stack;
    LogCapture log;
    // The stack has no panel yet, so there is no current widget to pass the search to. The call
    // must still log and return.
    stack.onSearch("empty");
    QVERIFY(log.lines().contains("NewTabWidget::onSearch empty"));
    // A plain QWidget is not a MyBaseWidget and has no searchText(), so the stack has to check the
    // panel's type before passing the text on.
    stack.addWidget(new QWidget);
    stack.onSearch("plain");
    QVERIFY(log.lines().contains("NewTabWidget::onSearch plain"));
}

void TestSearchWidget::stackBackground()
{
    Staged<PaintCounting<CommonStackedWidget>> stage(kBackdrop, QSize(120, 80), QRect(10, 10, 100, 60));
    QVERIFY(QTest::qWaitForWindowExposed(stage.backdrop.data()));
    QCOMPARE(stage.grab().pixelColor(50, 30), kBackdrop);
    flushEvents();
    // Read after the first grab and a flush, so that neither counts towards the comparison below.
    const int paints = stage.widget->paints;
    stage.widget->setBgColor("#208040");
    QCOMPARE(stage.widget->bgColor(), QString("#208040"));
    flushEvents();
    // Setting the colour does not schedule a repaint. It appears with the next paint, here the one
    // made by grab(), so a caller that needs it at once has to ask for an update.
    QCOMPARE(stage.widget->paints, paints);
    const QImage shot = stage.grab();
    QVERIFY(shot.save(artifactPath("commonstackedwidget.png")));
    // The two opposite corners of the 100 x 60 stack, to show that the colour reaches the edges
    // and not just the middle.
    QCOMPARE(shot.pixelColor(0, 0), QColor("#208040"));
    QCOMPARE(shot.pixelColor(99, 59), QColor("#208040"));
    // An empty name, as a page file may give, is transparent too, not black.
    stage.widget->setBgColor("");
    QCOMPARE(stage.grab().pixelColor(50, 30), kBackdrop);
}

QTEST_MAIN(TestSearchWidget)
#include "tst_searchwidget.moc"
