// The split-mode pop-up: what each preset and the free grid emit, the row and column
// fields, the panel's place in frames of two sizes, and which presses close it.
#include "core/uidata.h"
#include "wallsetup/allgridsettingframe.h"

#include "hangguard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// One emitted split mode.
struct Emitted
{
    GridSettingData record;
    QVector<QRect> rects;
    // Only the number of marks is kept. These tests expect it to be 0.
    int marks = 0;
};

// Records what a frame emits through signalGridModeSetting. The tests declare it after the frame,
// so it is destroyed first, and the connection ends with it because it is the context object. It
// declares no signals or slots of its own and so does without Q_OBJECT.
class Catcher : public QObject
{
public:
    explicit Catcher(AllGridSettingFrame &frame)
    {
        connect(&frame, &AllGridSettingFrame::signalGridModeSetting, this,
                [this](GridSettingData record, QVector<QRect> &rects, QVector<MarkInfo> &marks) {
                    // The two vectors arrive as references owned by the emitter. The copy made
                    // here stays valid after the signal returns, so a test can look at it later.
                    got.append({record, rects, marks.size()});
                });
    }
    QList<Emitted> got;
};

// Puts the whole record into one string, so a single QCOMPARE covers it and a failure prints the
// fields side by side. The name goes in last, so a percent sign in it cannot be taken for a place
// marker. qstrnlen keeps the read inside the array even if no zero byte ends it.
QString fields(const GridSettingData &r)
{
    // Every field but standard, row and col is the same for all split modes.
    return QStringLiteral("standard %1, %2 x %3, mode %4, frame %5 x %6, walltype %7, sort %8, id %9, name '%10'")
        .arg(r.standard)
        .arg(r.row)
        .arg(r.col)
        .arg(r.mode)
        .arg(r.tw)
        .arg(r.th)
        .arg(r.walltype)
        .arg(r.sort)
        .arg(r.id)
        .arg(QString::fromUtf8(r.name, int(qstrnlen(r.name, sizeof r.name))));
}

// Must keep the same wording as fields(), because the two strings are compared character by
// character. The frame stays 1920 x 1080 whatever the rows and columns are.
QString expected(int standard, int row, int col)
{
    return QStringLiteral("standard %1, %2 x %3, mode 0, frame 1920 x 1080, walltype 0, sort 0, id 0, name ''")
        .arg(standard)
        .arg(row)
        .arg(col);
}

// fields() stops at the first zero byte and would show a name with leftovers behind it as empty.
// This check reads the array to its end.
bool nameAllZero(const GridSettingData &r)
{
    for (char c : r.name)
        if (c != 0)
            return false;
    return true;
}

} // namespace

class TestAllGridSettingFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void form();
    void presets_data();
    void presets();
    void presetsCoverTheFrame();
    void choicesKeepItOpen();
    void fieldValidator_data();
    void fieldValidator();
    void freeGrid_data();
    void freeGrid();
    void panelGeometry_data();
    void panelGeometry();
    void pressesOutsideClose();
    void closeButton();
};

void TestAllGridSettingFrame::initTestCase()
{
    // Comes before the first frame is built, as form() compares the captions literally.
    UIData::instance()->setLanguage(0);
}

void TestAllGridSettingFrame::form()
{
    AllGridSettingFrame frame;
    QCOMPARE(frame.panel()->objectName(), QStringLiteral("PopWidget"));
    QVERIFY(frame.testAttribute(Qt::WA_TranslucentBackground));
    QStringList texts;
    QStringList names;
    // Texts and names are gathered first and compared as lists, so a missing, extra or swapped
    // button fails too.
    for (QPushButton *b : frame.presetButtons()) {
        texts << b->text();
        names << b->objectName();
        QVERIFY(b->minimumSize() == QSize(100, 36));
        QCOMPARE(b->maximumWidth(), 180);
        QVERIFY(AllGridSettingFrame::presetData(b));
    }
    QCOMPARE(texts, (QStringList{"全屏", "1x2", "2x1", "2x2", "3x3", "2x4", "4x4", "4x2", "2x7", "3x5", "4x6", "8x8",
                                 "左1大右2小", "左2小右1大", "上1大下2小", "上2小下1大", "左1大右3小", "左3小右1大",
                                 "上1大下3小", "下1大上3小"}));
    QCOMPARE(names.first(), QStringLiteral("btn1x1"));
    QCOMPARE(names.last(), QStringLiteral("btn3rx1b"));
    // Five rows of four, in that order, once shown.
    frame.resize(1920, 1080);
    // The positions compared below come from the layout, so the frame needs its size and has to be
    // on screen first.
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QVector<QPushButton *> &b = frame.presetButtons();
    // i / 4 * 4 is the index of the first button in the row. For i = 6 that is 4: button 6 must
    // share its y with button 4, lie right of button 5 and lie below button 2.
    for (int i = 0; i < b.size(); ++i) {
        QCOMPARE(b[i]->y(), b[i / 4 * 4]->y());
        if (i % 4)
            QVERIFY(b[i]->x() > b[i - 1]->x());
        if (i >= 4)
            QVERIFY(b[i]->y() > b[i - 4]->y());
    }
    auto *close = frame.findChild<QToolButton *>("btnExit");
    // isVisible() also needs the parents to be shown, so this holds only after show() above.
    QVERIFY(close && close->isVisible());
    QCOMPARE(close->size(), QSize(28, 28));
    QVERIFY(!close->icon().isNull());
    const QList<QLabel *> labels = frame.findChildren<QLabel *>();
    QStringList labelTexts;
    for (QLabel *l : labels)
        labelTexts << l->text();
    QVERIFY2(labelTexts.contains("所有布局分割模式"), qPrintable(labelTexts.join(',')));
    QVERIFY(labelTexts.contains("行") && labelTexts.contains("列"));
    QCOMPARE(frame.findChild<QPushButton *>("setGridButton")->text(), QStringLiteral("设置"));
}

void TestAllGridSettingFrame::presets_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("standard");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QVector<QRect>>("rects");
    // Regular grids have standard 1 and no rectangles. The uneven splits have standard 0, and
    // their row and column stay 1 while the rectangles carry the layout.
    const QVector<QRect> none;
    QTest::newRow("全屏") << "btn1x1" << 1 << 1 << 1 << none;
    QTest::newRow("1x2") << "btn1x2" << 1 << 1 << 2 << none;
    QTest::newRow("2x1") << "btn2x1" << 1 << 2 << 1 << none;
    QTest::newRow("4x2: rows first") << "btn4x2" << 1 << 4 << 2 << none;
    QTest::newRow("2x4") << "btn2x4" << 1 << 2 << 4 << none;
    QTest::newRow("2x7") << "btn2x7" << 1 << 2 << 7 << none;
    QTest::newRow("8x8") << "btn8x8" << 1 << 8 << 8 << none;
    // Rectangles are x, y, width, height. Two tops of 960 x 540 fill the upper half and one of
    // 1920 x 540 the lower.
    QTest::newRow("上2小下1大") << "btn2tx1b" << 0 << 1 << 1
                           << QVector<QRect>{{0, 0, 960, 540}, {960, 0, 960, 540}, {0, 540, 1920, 540}};
    // The large part takes 1440 of the 1920 columns. The remaining 480 hold three parts of 360
    // rows each, 1080 together.
    QTest::newRow("左1大右3小") << "btn1lx3r" << 0 << 1 << 1
                           << QVector<QRect>{{0, 0, 1440, 1080}, {1440, 0, 480, 360}, {1440, 360, 480, 360},
                                             {1440, 720, 480, 360}};
    // The large part comes last here, after the small ones from left to right. The order counts,
    // since presets() compares the vectors element by element.
    QTest::newRow("下1大上3小") << "btn3rx1b" << 0 << 1 << 1
                           << QVector<QRect>{{0, 0, 640, 360}, {640, 0, 640, 360}, {1280, 0, 640, 360},
                                             {0, 360, 1920, 720}};
}

// A click emits the button's record, its rectangles in order and no marks, once the
// queued connection has run.
void TestAllGridSettingFrame::presets()
{
    QFETCH(QString, button);
    QFETCH(int, standard);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QVector<QRect>, rects);
    AllGridSettingFrame frame;
    Catcher catcher(frame);
    auto *b = frame.findChild<QPushButton *>(button);
    QVERIFY(b);
    b->click();
    // Checked before the event loop runs again: an emission made directly inside click() would
    // already be counted here.
    QCOMPARE(catcher.got.size(), 0); // queued
    QTRY_COMPARE_WITH_TIMEOUT(catcher.got.size(), 1, kHangGuardMs);
    const Emitted &e = catcher.got.first();
    QCOMPARE(fields(e.record), expected(standard, row, col));
    QVERIFY(nameAllZero(e.record));
    QCOMPARE(e.rects, rects);
    QCOMPARE(e.marks, 0);
}

// Every list of rectangles covers 1920 x 1080 exactly: inside the frame, the areas add
// up, and no two intersect.
void TestAllGridSettingFrame::presetsCoverTheFrame()
{
    const QRect whole(0, 0, 1920, 1080);
    int withRects = 0;
    for (const SplitModePreset &p : splitModePresets()) {
        // A preset has either a regular grid or a list of rectangles, never both and never
        // neither.
        QCOMPARE(p.rects.isEmpty(), p.standard == 1);
        if (p.rects.isEmpty())
            continue;
        ++withRects;
        qint64 area = 0;
        for (int i = 0; i < p.rects.size(); ++i) {
            QVERIFY2(whole.contains(p.rects[i]), p.objectName);
            // Widened to 64 bits before the multiplication. With the parts inside the frame and
            // free of overlap, an area equal to the frame's leaves no room for a gap. For two tops
            // and one bottom: 518400 + 518400 + 1036800 = 2073600.
            area += qint64(p.rects[i].width()) * p.rects[i].height();
            // Starting at i + 1 tests each pair once and never a rectangle against itself.
            for (int j = i + 1; j < p.rects.size(); ++j)
                QVERIFY2(!p.rects[i].intersects(p.rects[j]), p.objectName);
        }
        QVERIFY2(area == qint64(1920) * 1080, p.objectName);
    }
    QCOMPARE(withRects, 8);
    QCOMPARE(splitModePresets().size(), 20);
}

void TestAllGridSettingFrame::choicesKeepItOpen()
{
    QWidget page;
    page.resize(800, 576);
    // As a child created before page.show(), the frame is shown together with the page.
    AllGridSettingFrame frame(&page);
    frame.setGeometry(page.rect());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    Catcher catcher(frame);
    QSignalSpy exits(&frame, &AllGridSettingFrame::signalExit);
    for (const char *name : {"btn2x2", "btn3x3", "btn1tx2b"}) {
        auto *b = frame.findChild<QPushButton *>(name);
        // Sends real mouse events, unlike click(). A press that went on from the button to the
        // frame could then show up as an exit.
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(catcher.got.size(), 3, kHangGuardMs);
    // The records come in the order of the clicks: 2x2, 3x3, then the split with three rectangles.
    QCOMPARE(catcher.got[0].record.row, 2);
    QCOMPARE(catcher.got[1].record.col, 3);
    QCOMPARE(catcher.got[2].rects.size(), 3);
    QCOMPARE(exits.count(), 0);
    QVERIFY(frame.isVisible());
}

void TestAllGridSettingFrame::fieldValidator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("57") << "57" << true;
    QTest::newRow("999") << "999" << true;
    // The accepted range is 1 to 999 without a leading zero, so both 0 and 01 are refused.
    QTest::newRow("0") << "0" << false;
    QTest::newRow("01") << "01" << false;
    QTest::newRow("1000") << "1000" << false;
    QTest::newRow("-1") << "-1" << false;
    QTest::newRow("3a") << "3a" << false;
}

// Typing into either field: an accepted text stays whole, a refused one is cut short.
void TestAllGridSettingFrame::fieldValidator()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    AllGridSettingFrame frame;
    for (const char *name : {"rowLineEdit", "colLineEdit"}) {
        auto *edit = frame.findChild<QLineEdit *>(name);
        QVERIFY(edit && edit->validator());
        // validate() takes its text and position by non-const reference and may change them, so it
        // gets a copy and the typing below still uses the original.
        QString copy = text;
        int pos = 0;
        QCOMPARE(edit->validator()->validate(copy, pos) == QValidator::Acceptable, accepted);
        edit->clear();
        QTest::keyClicks(edit, text);
        // The text is compared as well because a cut one can be valid by itself: 1000 shortened to
        // 100 would pass hasAcceptableInput() alone.
        QCOMPARE(edit->text() == text && edit->hasAcceptableInput(), accepted);
    }
}

void TestAllGridSettingFrame::freeGrid_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("cols");
    QTest::addColumn<bool>("emits");
    QTest::newRow("3 x 5") << "3" << "5" << true;
    QTest::newRow("999 x 1") << "999" << "1" << true;
    QTest::newRow("rows empty") << "" << "5" << false;
    QTest::newRow("columns empty") << "3" << "" << false;
    QTest::newRow("both empty") << "" << "" << false;
    // setText() is not held back by the validator, so a zero that cannot be typed still reaches
    // the button's own check.
    QTest::newRow("0 rows, set directly") << "0" << "4" << false;
}

void TestAllGridSettingFrame::freeGrid()
{
    QFETCH(QString, rows);
    QFETCH(QString, cols);
    QFETCH(bool, emits);
    AllGridSettingFrame frame;
    Catcher catcher(frame);
    frame.findChild<QLineEdit *>("rowLineEdit")->setText(rows);
    frame.findChild<QLineEdit *>("colLineEdit")->setText(cols);
    auto *set = frame.findChild<QPushButton *>("setGridButton");
    set->click();
    // A preset clicked after it shows that the queued "设置" has run by then.
    frame.findChild<QPushButton *>("btn1x1")->click();
    // Waiting for the preset's record makes the refused case testable without a fixed delay: one
    // record means the set button emitted nothing.
    QTRY_COMPARE_WITH_TIMEOUT(catcher.got.size(), emits ? 2 : 1, kHangGuardMs);
    // Makes sure the last record is the preset's. In the refused cases it is also the only one, so
    // the checks below would look at the wrong record and are skipped.
    QCOMPARE(catcher.got.last().record.row, 1);
    if (!emits)
        return;
    const Emitted &e = catcher.got.first();
    QCOMPARE(fields(e.record), expected(1, rows.toInt(), cols.toInt()));
    QVERIFY(nameAllZero(e.record));
    QVERIFY(e.rects.isEmpty());
    QCOMPARE(e.marks, 0);
}

void TestAllGridSettingFrame::panelGeometry_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("panel");
    // The panel gets 60 % of the width and 80 % of the height, centred: 1152 x 864, with (1920 -
    // 1152) / 2 = 384 and (1080 - 864) / 2 = 108 around it.
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << QRect(384, 108, 1152, 864);
    QTest::newRow("700 x 500: both shares below 480") << QSize(700, 500) << QRect(0, 0, 700, 500);
    // Each axis is decided by itself. A share below 480 gives way to the frame's full length: 576
    // * 0.8 is cut to 460, so the height becomes 576, while a width of exactly 480 stays.
    QTest::newRow("800 x 576: width share 480 kept, height share 460 not") << QSize(800, 576)
                                                                          << QRect(160, 0, 480, 576);
    QTest::newRow("1000 x 700: height share 560") << QSize(1000, 700) << QRect(200, 70, 600, 560);
}

void TestAllGridSettingFrame::panelGeometry()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, panel);
    // The calculation is checked alone first, then the geometry the shown panel really has.
    QCOMPARE(splitPanelRect(frame), panel);
    QWidget page;
    page.resize(frame);
    AllGridSettingFrame popup(&page);
    popup.setGeometry(QRect(QPoint(0, 0), frame));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(popup.panel()->geometry(), panel);
}

// Outside the panel a press closes it, once per press; on the panel's margin, edges
// included, nothing happens.
void TestAllGridSettingFrame::pressesOutsideClose()
{
    QWidget page;
    page.resize(1920, 1080);
    AllGridSettingFrame frame(&page);
    frame.setGeometry(page.rect());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QRect panel = frame.panel()->geometry();
    QCOMPARE(panel, QRect(384, 108, 1152, 864));
    QSignalSpy exits(&frame, &AllGridSettingFrame::signalExit);
    // QRect's bottomRight() is the last pixel inside, here (1535, 971), so both corners still
    // belong to the panel. The presses go to the frame itself, in its own coordinates.
    for (const QPoint &p : {panel.topLeft(), panel.bottomRight(), panel.topLeft() + QPoint(3, 3),
                            QPoint(panel.right() - 2, panel.center().y())})
        QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, p);
    QCOMPARE(exits.count(), 0);
    // One pixel left of the panel's first column, 384. The count is read at once, so the signal
    // has to come from the press itself, without a release or a queued call.
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(383, 500));
    QCOMPARE(exits.count(), 1);
    // Below the panel's last row, 971. Nothing here hides the frame on signalExit, so it can still
    // take a second press.
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(900, 1075));
    QCOMPARE(exits.count(), 2);
}

void TestAllGridSettingFrame::closeButton()
{
    AllGridSettingFrame frame;
    QSignalSpy exits(&frame, &AllGridSettingFrame::signalExit);
    // click() works without showing the frame. The exit is counted immediately, unlike the queued
    // split modes.
    frame.findChild<QToolButton *>("btnExit")->click();
    QCOMPARE(exits.count(), 1);
}

// Creates a QApplication, which the widgets built in these tests need.
QTEST_MAIN(TestAllGridSettingFrame)
#include "tst_allgridsettingframe.moc"
