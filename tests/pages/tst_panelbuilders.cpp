// The builders of the panel buttons, labels, status buttons, the wall-audio switch and
// the volume slider: what each element becomes, how it looks right after the page is
// built, and how it is wired to the page.
#include "pages/controltype.h"
#include "pages/pagewidget.h"
#include "pages/panelbuttons.h"
#include "widgets/audiovolume.h"
#include "widgets/imglabel.h"
#include "widgets/myaudiolabel.h"
#include "widgets/myqlabel.h"
#include "widgets/mystatusbutton.h"
#include "widgets/myswitchbutton.h"

#include "fixturepages.h"
#include "grabprobe.h"
#include "hangguard.h"
#include "logcapture.h"
#include "testenv.h"
#include "testfiles.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Page files here have no page element unless a case adds one: design size = page size
// (800 x 576 on the offscreen screen), so positions and sizes are taken unscaled.
namespace {

// Wraps the given elements in a "Control" array, writes them to p/page.json of the test
// environment and returns that path. Several elements are joined by commas without one at the end,
// or the JSON breaks. A failed write gives an empty string. Picture names in the elements are
// looked for beside this file, so the tests put their pictures in p too.
QString pageWith(const TestEnv &env, const QByteArray &elements)
{
    // The path is the same on every call, so a second call within one test replaces the first page
    // file.
    const QString file = env.path("p/page.json");
    return writeFile(file, "{\"Control\":[" + elements + "]}") ? file : QString();
}

// Puts the text fields of a control record in one line, so a failed comparison shows all of them
// at once. A clean button named "n1" without a ref reads "14|0|PageWidget||n1".
QString recordOf(const ControlRecord &r)
{
    // The three strings go into one arg call, which replaces them in a single pass. A name that
    // itself contains "%4" is therefore not taken for a placeholder, as it could be with chained
    // calls.
    return QString("%1|%2|%3|%4|%5").arg(r.type).arg(r.group).arg(r.ownerName, r.ref, r.name);
}

// True when sender's signal was connected to receiver's slot (the connection is cut).
bool wasConnected(const QObject *sender, const char *signal, const QObject *receiver, const char *slot)
{
    // disconnect returns true only if it found a matching connection, which makes it a query with
    // a side effect. Ask after the last step that needs the connection, since the signal no longer
    // reaches the slot afterwards.
    return QObject::disconnect(sender, signal, receiver, slot);
}

// Counts the queued slot calls that reach an object and drops them, so a queued page
// slot is seen arriving without running.
class QueuedCalls : public QObject
{
public:
    // The filter sits on the target without owning it, so the target must outlive this object. In
    // the tests it is declared after the page and in an inner block, which gives that order.
    explicit QueuedCalls(QObject *target) : m_target(target) { target->installEventFilter(this); }
    ~QueuedCalls() override { m_target->removeEventFilter(this); }
    int count = 0;

protected:
    // Qt delivers a queued slot call as a MetaCall event to the receiver, whereas a direct
    // connection calls the slot without an event and is not counted. Returning true ends the
    // delivery, so the slot body never runs. Any other queued call to the same object would be
    // counted and dropped as well.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target && event->type() == QEvent::MetaCall) {
            ++count;
            return true;
        }
        // Events of other kinds go on to the target, so it still paints, resizes and handles
        // timers as usual.
        return false;
    }

private:
    // The watched object, not owned; the destructor uses it to take the filter off again.
    QObject *m_target;
};

// The values a builder wrote into a button's own members, as one text.
QString membersOf(QWidget *w)
{
    // List members are printed as their count followed by the entries joined with semicolons. The
    // count keeps an empty list, "0 []", apart from a list that holds one empty string, "1 []".
    auto join = [](const QVector<QString> &list) { return QStringList(list.toList()).join(';'); };
    // The casts are tried from top to bottom and the first match wins. qobject_cast also accepts
    // subclasses, so a class derived from another one in this chain has to be tested before its
    // base.
    if (auto *b = qobject_cast<HomeButton *>(w))
        return QString("func %1").arg(b->funcType);
    if (auto *b = qobject_cast<OpenUrlButton *>(w))
        return QString("urls %1 [%2]").arg(b->urls.size()).arg(join(b->urls));
    if (auto *b = qobject_cast<OpenProcessButton *>(w))
        return QString("processes %1 [%2]").arg(b->processes.size()).arg(join(b->processes));
    if (auto *b = qobject_cast<ToTopButton *>(w))
        return QString("to_top %1").arg(b->toTop);
    if (auto *b = qobject_cast<PreLayoutModeButton *>(w))
        return QString("group %1 mode %2").arg(b->groupId()).arg(b->mode);
    if (auto *b = qobject_cast<PageButton *>(w))
        return QString("target [%1]").arg(b->targetPage);
    if (auto *b = qobject_cast<ShowNumButton *>(w))
        return QString("row %1 col %2").arg(b->row).arg(b->col);
    if (auto *b = qobject_cast<WallAudioModeButton *>(w))
        return QString("group %1 audio_mode %2").arg(b->groupId()).arg(b->audioMode);
    if (auto *b = qobject_cast<SourceModeButton *>(w))
        return QString("group %1 source_mode %2").arg(b->groupId()).arg(b->sourceMode);
    if (auto *b = qobject_cast<PageTurnWidgetButton *>(w))
        return QString("index %1").arg(b->index);
    if (auto *b = qobject_cast<MatrixPageButton *>(w))
        return QString("direction %1").arg(b->direction);
    if (auto *b = qobject_cast<PtzButton *>(w))
        return QString("control %1 preset %2 speed %3 classify %4")
            .arg(b->control).arg(b->preset).arg(b->speed).arg(b->classification);
    if (auto *b = qobject_cast<FilePageTurnButton *>(w))
        return QString("turn %1").arg(b->turnDirection);
    if (auto *b = qobject_cast<KvmButton *>(w))
        return QString("classify %1").arg(b->classification);
    if (auto *b = qobject_cast<FeatureButton *>(w))
        return QString("group %1 feature %2 %3 [%4]")
            .arg(b->groupId()).arg(b->featureType).arg(b->featureIntValue).arg(b->featureStringValue);
    // A class without a branch gives a question mark and its class name. That matches no expected
    // text, so the failure names the class that is still to be added.
    return QString("? %1").arg(w->metaObject()->className());
}

// The ink of light text on a dark control, away from its rounded corners.
QRect lightInk(QWidget *w)
{
    // Lightness runs from 0 to 255, so white text passes the limit of 160 and a black background
    // does not; smoothed glyph edges count from the brighter side of that limit. The border of 8
    // pixels leaves a 284 x 284 search area in a 300 x 300 control.
    return inkBounds(w->grab().toImage(), [](const QColor &c) { return c.lightness() > 160; },
                     w->rect().adjusted(8, 8, -8, -8));
}

} // namespace

// Each test writes a small page file, lets the PageWidget constructor build it and then inspects
// the resulting controls. Slots ending in _data supply the rows of the test with the same name. Qt
// Test calls init before each row, so no row sees files or settings of the one before. Records,
// members, wiring in both directions, looks and picture scaling are tested apart from each other,
// and the last test runs the builders over the fixture pages.
class TestPanelBuilders : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void buttons_data();
    void buttons();
    void members_data();
    void members();
    void gridSettingButton_data();
    void gridSettingButton();
    void clicksReachThePage_data();
    void clicksReachThePage();
    void pageSignalsReachTheControls_data();
    void pageSignalsReachTheControls();
    void verticalText_data();
    void verticalText();
    void notShownByTheBuilder();
    void labels();
    void statusButtonsStartOff_data();
    void statusButtonsStartOff();
    void muteButtonKeepsItsConstructorLook();
    void audioSwitchDataReachesButtonAndSwitch();
    void volumeSlider_data();
    void volumeSlider();
    void sliderPicturesScaledOncePerSize();
    void picturesScaledOnceAtRepaint_data();
    void picturesScaledOnceAtRepaint();
    void debugLines();
    void allJsonRecords();

private:
    // The environment of the running row, holding its page file and pictures. It is replaced in
    // init and otherwise only read.
    QScopedPointer<TestEnv> m_env;
};

// Runs before every test function and before every data row.
void TestPanelBuilders::init()
{
    // The old environment is destroyed before the new one is created. With the second reset alone,
    // the new object would be constructed first and both would exist for a moment, with the old
    // destructor running last.
    m_env.reset();
    m_env.reset(new TestEnv);
    // A failure here makes Qt Test skip the test function for this row, so the tests may use m_env
    // without checking it.
    QVERIFY(m_env->isValid());
}

// Class, object name and record of each type built from an element named "n1".
void TestPanelBuilders::buttons_data()
{
    // The id is the number the page stores as the record's type, and the one that findControl is
    // called with in other tests.
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("className");
    // This is the object name of the widget, which differs from the element's name for some types:
    // the home, url and process buttons carry their class name in lower case, and the audio, mute
    // and two of the mode buttons carry "MyStatusButton" or "MyQButton". Style sheets and
    // findChild go by this name.
    QTest::addColumn<QString>("objectName");
    // Element type and class often differ, as with "MatrixDivBtn", which becomes a ShowNumButton.
    // A new type handled by these builders needs a row here as well as an entry in allJsonRecords.
    const struct
    {
        const char *type;
        int id;
        const char *className;
        const char *objectName;
    } rows[] = {
        {"ImageLabel", 1, "ImgLabel", "n1"},
        {"Label", 2, "MyQLabel", "n1"},
        {"AudioLabel", 4, "MyAudioLabel", "n1"},
        {"HomeButton", 6, "HomeButton", "homebutton"},
        {"OpenUrlButton", 7, "OpenUrlButton", "openurlbutton"},
        {"OpenProcessButton", 8, "OpenProcessButton", "openprocessbutton"},
        {"CleanButton", 14, "CleanButton", "n1"},
        {"ToTopButton", 15, "ToTopButton", "n1"},
        {"OSDButton", 16, "OSDButton", "n1"},
        {"BackgroundImageButton", 17, "BackgroundImageButton", "n1"},
        {"SceneSaveButton", 18, "SceneSaveButton", "n1"},
        {"PlanSaveButton", 19, "PlanSaveButton", "n1"},
        {"PlanStopButton", 20, "PlanStopButton", "n1"},
        {"CallPreLayoutButton", 21, "CallPreLayoutButton", "n1"},
        {"PreLayoutModeButton", 22, "PreLayoutModeButton", "n1"},
        {"PageButton", 23, "PageButton", "n1"},
        {"GridSettingButton", 24, "GridSettingButton", "n1"},
        {"AllGridSettingButton", 25, "AllGridSettingButton", "n1"},
        {"MatrixDivBtn", 26, "ShowNumButton", "n1"},
        {"AudioVolumeWidget", 38, "AudioVolume", "n1"},
        {"WallAudioSwitchWidget", 39, "WallAudioSwitchButton", "n1"},
        {"AudioButton", 40, "WallAudioButton", "MyStatusButton"},
        {"AudioModeButton", 41, "WallAudioModeButton", "MyQButton"},
        {"SourceModeButton", 42, "SourceModeButton", "MyQButton"},
        {"WallAudioMuteWidget", 43, "WallAudioMuteButton", "MyStatusButton"},
        {"SourceTurnButton", 46, "PageTurnWidgetButton", "n1"},
        {"MatrixPageBtn", 47, "MatrixPageButton", "n1"},
        {"CleanAllMatrixButton", 48, "CleanAllMatrixButton", "n1"},
        {"AllFullButton", 49, "AllFullButton", "n1"},
        {"PtzButton", 50, "PtzButton", "n1"},
        {"FilePageTurnButton", 51, "FilePageTurnButton", "n1"},
        {"VideoButton", 52, "VideoButton", "n1"},
        {"KvmButton", 54, "KvmButton", "n1"},
        {"FeatureButton", 57, "FeatureButton", "n1"},
    };
    // The element type doubles as the row name, so a single type can be run from the command line.
    for (const auto &row : rows)
        QTest::newRow(row.type) << row.type << row.id << row.className << row.objectName;
}

// One record per element: group 0, the page as owner, the element's name; the ref only
// for the source-turn button. Each control is a child of the page at its rectangle.
void TestPanelBuilders::buttons()
{
    QFETCH(QString, type);
    QFETCH(int, id);
    QFETCH(QString, className);
    QFETCH(QString, objectName);
    // Each type gets a "ref", including those that must not record it; only that way can the empty
    // ref expected below prove anything.
    const QByteArray element = R"({"type":")" + type.toUtf8()
                               + R"(","name":"n1","ref":"r1","x":11,"y":22,"w":133,"h":44})";
    // The constructor reads the file and builds the controls, so the records can be examined at
    // once, without showing the page or running the event loop.
    PageWidget page(1, 0, pageWith(*m_env, element));
    QCOMPARE(page.controls().size(), 1);
    const ControlRecord &record = page.controls().first();
    // Examples of the whole record: "46|0|PageWidget|r1|n1" for the source-turn button and
    // "6|0|PageWidget||n1" for the home button, whose record keeps "n1" although its widget is
    // called "homebutton".
    const QString ref = type == "SourceTurnButton" ? "r1" : "";
    QCOMPARE(recordOf(record), QString("%1|0|PageWidget|%2|n1").arg(id).arg(ref));
    QVERIFY(record.widget);
    // Comparing the class name demands the exact class, where qobject_cast would also let a
    // subclass through.
    QCOMPARE(QString(record.widget->metaObject()->className()), className);
    QCOMPARE(record.widget->objectName(), objectName);
    // The page as parent also means that Qt deletes the control together with the page.
    QCOMPARE(record.widget->parentWidget(), &page);
    QCOMPARE(record.widget->geometry(), QRect(11, 22, 133, 44));
}

// The "element" column holds only the keys, without braces; members() adds the braces, a name and
// a size. The "members" column is the text membersOf makes of the built button.
void TestPanelBuilders::members_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("members");
    QTest::newRow("home") << QByteArray(R"("type":"HomeButton","func_type":3)") << "func 3";
    // A number key that is absent reads as 0 here, and so it does in most of the rows below that
    // leave keys out; "preset" and "speed" are the exceptions.
    QTest::newRow("home without keys") << QByteArray(R"("type":"HomeButton")") << "func 0";
    QTest::newRow("url") << QByteArray(R"("type":"OpenUrlButton","url":"https://a.example/")")
                         << "urls 1 [https://a.example/]";
    // An empty url adds no entry, so the list has size 0 instead of holding one empty string. A
    // value that is not a string ends the same way.
    QTest::newRow("empty url") << QByteArray(R"("type":"OpenUrlButton","url":"")") << "urls 0 []";
    QTest::newRow("url not a string") << QByteArray(R"("type":"OpenUrlButton","url":5)") << "urls 0 []";
    // The process text is kept as one entry, with its argument: it is not split at the space while
    // the button is built.
    QTest::newRow("process") << QByteArray(R"("type":"OpenProcessButton","process":"/bin/true x")")
                             << "processes 1 [/bin/true x]";
    QTest::newRow("no process") << QByteArray(R"("type":"OpenProcessButton")") << "processes 0 []";
    QTest::newRow("to top") << QByteArray(R"("type":"ToTopButton","to_top":1)") << "to_top 1";
    QTest::newRow("to top missing") << QByteArray(R"("type":"ToTopButton")") << "to_top 0";
    QTest::newRow("pre-layout mode") << QByteArray(R"("type":"PreLayoutModeButton","m_group_id":3,"mode":2)")
                                     << "group 3 mode 2";
    // The target gets ".json" appended unless it already ends in it.
    QTest::newRow("goto without extension") << QByteArray(R"("type":"PageButton","goto":"tools")")
                                            << "target [tools.json]";
    QTest::newRow("goto with extension") << QByteArray(R"("type":"PageButton","goto":"x.json")")
                                         << "target [x.json]";
    // The check for the extension respects case, so "x.JSON" does not count as having one and
    // becomes "x.JSON.json".
    QTest::newRow("goto upper-case extension") << QByteArray(R"("type":"PageButton","goto":"x.JSON")")
                                               << "target [x.JSON.json]";
    // A missing or empty "goto" stays empty. The extension is not added to it, which would
    // otherwise give a target called ".json".
    QTest::newRow("goto missing") << QByteArray(R"("type":"PageButton")") << "target []";
    QTest::newRow("goto empty") << QByteArray(R"("type":"PageButton","goto":"")") << "target []";
    QTest::newRow("matrix split") << QByteArray(R"("type":"MatrixDivBtn","row":2,"col":3)") << "row 2 col 3";
    QTest::newRow("matrix split missing") << QByteArray(R"("type":"MatrixDivBtn")") << "row 0 col 0";
    QTest::newRow("audio mode") << QByteArray(R"("type":"AudioModeButton","m_group_id":2,"audio_mode":1)")
                                << "group 2 audio_mode 1";
    QTest::newRow("source mode") << QByteArray(R"("type":"SourceModeButton","m_group_id":1,"source_mode":1)")
                                 << "group 1 source_mode 1";
    QTest::newRow("source mode missing") << QByteArray(R"("type":"SourceModeButton")") << "group 0 source_mode 0";
    QTest::newRow("source turn") << QByteArray(R"("type":"SourceTurnButton","index":1)") << "index 1";
    QTest::newRow("source turn missing") << QByteArray(R"("type":"SourceTurnButton")") << "index 0";
    QTest::newRow("matrix page") << QByteArray(R"("type":"MatrixPageBtn","page_direction":1)") << "direction 1";
    QTest::newRow("ptz") << QByteArray(R"("type":"PtzButton","control":4,"preset":7,"speed":5,"ctrl_classify":1)")
                         << "control 4 preset 7 speed 5 classify 1";
    // "preset" and "speed" fall back to 1, while "control" and "ctrl_classify" fall back to 0.
    QTest::newRow("ptz without preset and speed") << QByteArray(R"("type":"PtzButton","control":2)")
                                                  << "control 2 preset 1 speed 1 classify 0";
    // A value of the wrong type counts as missing and is not converted: the string "3" gives
    // preset 1, not 3, and null gives speed 1.
    QTest::newRow("ptz wrong types") << QByteArray(R"("type":"PtzButton","preset":"3","speed":null)")
                                     << "control 0 preset 1 speed 1 classify 0";
    QTest::newRow("file page turn") << QByteArray(R"("type":"FilePageTurnButton","turn_direction":1)") << "turn 1";
    QTest::newRow("kvm") << QByteArray(R"("type":"KvmButton","ctrl_classify":1)") << "classify 1";
    // The feature button takes a number and a string side by side, and both are stored whatever
    // the feature type is.
    QTest::newRow("feature")
        << QByteArray(R"("type":"FeatureButton","m_group_id":4,"feature_type":4080,"feature_int_value":9,)"
                      R"("feature_string_value":"s")")
        << "group 4 feature 4080 9 [s]";
    QTest::newRow("feature without keys") << QByteArray(R"("type":"FeatureButton")") << "group 0 feature 0 0 []";
}

void TestPanelBuilders::members()
{
    QFETCH(QByteArray, element);
    QFETCH(QString, members);
    // The row's keys come first and the common ones follow after a comma, so a row must hold at
    // least one key and must not end in a comma.
    PageWidget page(1, 0, pageWith(*m_env, "{" + element + R"(,"name":"b","w":100,"h":40})"));
    QCOMPARE(page.controls().size(), 1);
    QCOMPARE(membersOf(page.controls().first().widget), members);
}

void TestPanelBuilders::gridSettingButton_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QList<int>>("values"); // standard, mode, row, col, tw, th, walltype
    QTest::addColumn<QVector<QRect>>("rects");
    // These are the defaults of a button without a layout: standard 1, mode 0, a single cell of 1
    // x 1, 1920 x 1080, walltype 0.
    QTest::newRow("no grid_layout") << QByteArray() << QList<int>{1, 0, 1, 1, 1920, 1080, 0} << QVector<QRect>();
    // An array in place of the object is treated like a missing layout, so all defaults apply.
    QTest::newRow("grid_layout not an object") << QByteArray(R"(,"grid_layout":[1,2])")
                                               << QList<int>{1, 0, 1, 1, 1920, 1080, 0} << QVector<QRect>();
    // The rectangles are taken as the file lists them and not worked out from rows and columns:
    // this 2 x 2 layout lists two, and exactly those two are expected.
    QTest::newRow("2 x 2 of a 3840 x 2160 matrix")
        << QByteArray(R"(,"grid_layout":{"standard":0,"gridmode":2,"row":2,"col":2,"tw":3840,"th":2160,)"
                      R"("walltype":2,"rect":[{"x":0,"y":0,"w":1920,"h":1080},{"x":1920,"y":0,"w":1920,"h":1080}]})")
        << QList<int>{0, 2, 2, 2, 3840, 2160, 2} << QVector<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    // Defaults fill in key by key. With only "row" given, the row is 3 and the other six values
    // keep the defaults of the first row.
    QTest::newRow("partial layout") << QByteArray(R"(,"grid_layout":{"row":3})")
                                    << QList<int>{1, 0, 3, 1, 1920, 1080, 0} << QVector<QRect>();
}

// The split record carries the seven values and nothing else; the marks stay empty.
void TestPanelBuilders::gridSettingButton()
{
    QFETCH(QByteArray, layout);
    QFETCH(QList<int>, values);
    QFETCH(QVector<QRect>, rects);
    // The layout text brings its own leading comma, so the row with empty text still yields valid
    // JSON.
    PageWidget page(1, 0, pageWith(*m_env, R"({"type":"GridSettingButton","name":"g","w":50,"h":20)" + layout + "}"));
    auto *button = qobject_cast<GridSettingButton *>(page.findControl(24));
    // The cast gives null both when no control has the type 24 and when it is of another class, so
    // this check has to come before the data is read.
    QVERIFY(button);
    const GridSettingData &d = button->gridSettingData;
    // The extra parentheses are needed because QCOMPARE is a macro: the preprocessor would split
    // the braced list at its commas. The order must stay that of the "values" column.
    QCOMPARE((QList<int>{d.standard, d.mode, d.row, d.col, d.tw, d.th, d.walltype}), values);
    QCOMPARE(d.id, 0);
    QCOMPARE(d.sort, 0);
    QCOMPARE(QByteArray(d.name), QByteArray());
    // The rectangles are kept in the button beside the split record. Its signalGridModeSetting has
    // both as parameters, together with the marks.
    QCOMPARE(button->vecRect, rects);
    QVERIFY(button->vecMark.isEmpty());
}

void TestPanelBuilders::clicksReachThePage_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArray>("slot");
    // True means that the slot must arrive through the event loop, which lets the click handler of
    // the button finish before the page acts. For rows with false only the connection itself is
    // tested, not its kind.
    QTest::addColumn<bool>("queued");
    // Signal and slot are the strings the SIGNAL and SLOT macros make, with full parameter types.
    // Where both sides are SIGNAL, as for the source-turn button and the audio label, the page
    // passes the signal on as its own.
    const struct
    {
        const char *type;
        const char *signal;
        const char *slot;
        bool queued;
    } rows[] = {
        {"HomeButton", SIGNAL(clicked()), SLOT(slotOnHomeButtonClick()), true},
        {"OpenUrlButton", SIGNAL(clicked()), SLOT(slotOnOpenUrlButtonClick()), true},
        {"OpenProcessButton", SIGNAL(clicked()), SLOT(slotOnOpenProcessButtonClick()), true},
        {"CleanButton", SIGNAL(clicked()), SLOT(slotOnCleanButtonClick()), false},
        {"ToTopButton", SIGNAL(clicked()), SLOT(slotOnToTopButtonClick()), false},
        {"OSDButton", SIGNAL(clicked()), SLOT(slotOnOSDButtonClick()), true},
        {"BackgroundImageButton", SIGNAL(clicked()), SLOT(slotOnBackgroundImageButtonClick()), true},
        {"SceneSaveButton", SIGNAL(clicked()), SLOT(slotOnSceneSaveButtonClick()), true},
        {"PlanSaveButton", SIGNAL(clicked()), SLOT(slotOnPlanSaveButtonClick()), true},
        {"PlanStopButton", SIGNAL(clicked()), SLOT(slotOnPlanStopButtonClick()), false},
        {"CallPreLayoutButton", SIGNAL(clicked()), SLOT(slotOnCallPreLayoutButtonClick()), false},
        {"PreLayoutModeButton", SIGNAL(clicked()), SLOT(slotOnPreLayoutModeButtonClick()), false},
        {"PageButton", SIGNAL(clicked()), SLOT(slotOnPageButtonClick()), true},
        {"GridSettingButton", SIGNAL(signalGridModeSetting(GridSettingData,QVector<QRect>&,QVector<MarkInfo>&)),
         SLOT(slotOnSetWallGrid(GridSettingData,QVector<QRect>&,QVector<MarkInfo>&)), false},
        {"AllGridSettingButton", SIGNAL(clicked()), SLOT(slotOnAllGridSettingButtonClick()), true},
        {"MatrixDivBtn", SIGNAL(signalSetMartix(int,int)), SLOT(slotOnMatricDivBtnClicked(int,int)), false},
        {"AudioModeButton", SIGNAL(clicked()), SLOT(slotAudioModeSelect()), false},
        {"SourceModeButton", SIGNAL(clicked()), SLOT(slotSourceModeSelect()), false},
        {"SourceTurnButton", SIGNAL(signalPageTurn(int)), SIGNAL(signalPageTurn(int)), false},
        {"MatrixPageBtn", SIGNAL(signalSetDirection(int)), SLOT(slotOnMatricPageBtnClicked(int)), false},
        {"CleanAllMatrixButton", SIGNAL(clicked()), SLOT(slotOnCleanAllButtonClick()), false},
        {"AllFullButton", SIGNAL(clicked()), SLOT(slotOnAllFullButtonClick()), false},
        {"PtzButton", SIGNAL(signalOnPress()), SLOT(onPtzButtonPress()), true},
        {"PtzButton", SIGNAL(signalOnRelease()), SLOT(onPtzButtonRelease()), true},
        {"FilePageTurnButton", SIGNAL(clicked()), SLOT(slotOnFilePageTurnButtonClick()), false},
        {"KvmButton", SIGNAL(clicked()), SLOT(slotOnKvmButtonClick()), true},
        {"FeatureButton", SIGNAL(clicked()), SLOT(slotOnFeatureButtonClick()), true},
        {"AudioLabel", SIGNAL(signalOpenAudio()), SIGNAL(signalOpenAudio()), false},
        {"AudioVolumeWidget", SIGNAL(valueChanged(int)), SLOT(slotOnAudioVolumeChange(int)), false},
        {"WallAudioSwitchWidget", SIGNAL(statusChanged(bool)), SLOT(slotOnAudioSwitch(bool)), false},
        {"AudioButton", SIGNAL(signalStatusChange(int)), SLOT(slotOnAudioStatusChange(int)), false},
        {"WallAudioMuteWidget", SIGNAL(signalStatusChange(int)), SLOT(slotOnAudioMute(int)), false},
        {"VideoButton", SIGNAL(signalStatusChange(int)), SLOT(slotOnVideoStatusChange(int)), false},
    };
    // The macros put a digit in front of the signature to mark signal or slot, and "+ 1" skips it.
    // The signal is part of the row name because the PTZ button has two rows, giving "PtzButton
    // signalOnPress()" and "PtzButton signalOnRelease()".
    for (const auto &row : rows)
        QTest::newRow(QByteArray(row.type) + " " + (row.signal + 1))
            << row.type << QByteArray(row.signal) << QByteArray(row.slot) << row.queued;
}

// A queued slot has not run when the click returns and arrives from the event loop;
// every control signal reaches its page slot or page signal.
void TestPanelBuilders::clicksReachThePage()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, slot);
    QFETCH(bool, queued);
    PageWidget page(1, 0, pageWith(*m_env, R"({"type":")" + type.toUtf8() + R"(","name":"b","w":60,"h":30})"));
    // value(0) gives a default record if the page built nothing, where an index would read past
    // the end of the list; the next check then stops the test.
    QWidget *control = page.controls().value(0).widget;
    QVERIFY(control);
    if (queued) {
        // The filter must be in place before the click. It swallows the call, so slots that would
        // open a program or another page do not do so during the test.
        QueuedCalls calls(&page);
        // Press and release are emitted by name through the meta-object, which needs no mouse
        // event. The page's connections see this like any other emission.
        if (signal.contains("signalOnPress"))
            QMetaObject::invokeMethod(control, "signalOnPress");
        else if (signal.contains("signalOnRelease"))
            QMetaObject::invokeMethod(control, "signalOnRelease");
        else
            static_cast<QAbstractButton *>(control)->click();
        // Still 0 once the click has returned: the call is waiting in the event queue. The next
        // line runs the event loop until it arrives or the time limit passes.
        QCOMPARE(calls.count, 0);
        QTRY_COMPARE_WITH_TIMEOUT(calls.count, 1, kHangGuardMs);
    }
    // This comes after the queued part because the check cuts the connection, and a click would
    // then reach nothing.
    QVERIFY(wasConnected(control, signal.constData(), &page, slot.constData()));
    // The same question must now get the answer no, which confirms that the first answer came from
    // a connection that really existed and was cut.
    QVERIFY(!wasConnected(control, signal.constData(), &page, slot.constData()));
}

// The opposite direction: signals the page emits when data arrives, and the control slots that
// take them in. These connections go by strings, so a misspelt signature compiles and fails only
// at run time; here it shows as a missing connection.
void TestPanelBuilders::pageSignalsReachTheControls_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QByteArray>("slot");
    const struct
    {
        const char *type;
        const char *signal;
        const char *slot;
    } rows[] = {
        {"PreLayoutModeButton", SIGNAL(signalGetModeData(int)), SLOT(onGetModeData(int))},
        {"GridSettingButton", SIGNAL(signalWallChange(int,int)), SLOT(onWallChange(int,int))},
        {"MatrixDivBtn", SIGNAL(signalWallChange(int,int)), SLOT(onWallChange(int,int))},
        {"AudioModeButton", SIGNAL(signalGetAudioModeData(int)), SLOT(onGetAudioModeData(int))},
        {"SourceModeButton", SIGNAL(signalGetSourceModeData(int)), SLOT(onGetSourceModeData(int))},
        {"MatrixPageBtn", SIGNAL(signalWallChange(int,int)), SLOT(onWallChange(int,int))},
        {"AudioLabel", SIGNAL(signalSignalDragEnd(QRect,char*,int)), SLOT(slotOnDragSignalEnd(QRect,char*,int))},
        {"AudioLabel", SIGNAL(signalGetAudioStatusData(int,QString)), SLOT(slotOnGetAudioStatusData(int,QString))},
        {"AudioVolumeWidget", SIGNAL(signalGetAudioVolumeData(int)), SLOT(slotSetVal(int))},
        {"WallAudioSwitchWidget", SIGNAL(signalGetAudioSwitchData(int)), SLOT(slotOnGetAudioSwitchData(int))},
        {"AudioButton", SIGNAL(signalGetAudioSwitchData(int)), SLOT(slotOnGetAudioSwitchData(int))},
        {"WallAudioMuteWidget", SIGNAL(signalGetAudioMuteData(int)), SLOT(slotOnGetAudioMuteData(int))},
        {"VideoButton", SIGNAL(signalGetVideoSwitchData(int)), SLOT(slotOnSwitchData(int))},
    };
    // The audio label appears twice with different signals, so the signal is again part of the row
    // name.
    for (const auto &row : rows)
        QTest::newRow(QByteArray(row.type) + " " + (row.signal + 1)) << row.type << QByteArray(row.signal)
                                                                      << QByteArray(row.slot);
}

void TestPanelBuilders::pageSignalsReachTheControls()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, signal);
    QFETCH(QByteArray, slot);
    PageWidget page(1, 0, pageWith(*m_env, R"({"type":")" + type.toUtf8() + R"(","name":"b","w":60,"h":30})"));
    QWidget *control = page.controls().value(0).widget;
    QVERIFY(control);
    // Sender and receiver have changed places compared with clicksReachThePage: the page sends and
    // the control receives.
    QVERIFY(wasConnected(&page, signal.constData(), control, slot.constData()));
}

void TestPanelBuilders::verticalText_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("vertical");
    // Each type stands in exactly one of the two lists. A type moved to the other list changes
    // what the same page file must look like.
    const QStringList vertical = {"OSDButton",           "BackgroundImageButton", "SceneSaveButton", "PlanSaveButton",
                                  "PlanStopButton",      "CallPreLayoutButton",   "PreLayoutModeButton",
                                  "AudioModeButton",     "SourceModeButton",      "KvmButton",       "FeatureButton"};
    const QStringList horizontal = {"HomeButton",   "OpenUrlButton",        "OpenProcessButton", "CleanButton",
                                    "ToTopButton",  "PageButton",           "GridSettingButton", "AllGridSettingButton",
                                    "MatrixDivBtn", "SourceTurnButton",     "MatrixPageBtn",     "CleanAllMatrixButton",
                                    "AllFullButton", "PtzButton",           "FilePageTurnButton"};
    for (const QString &type : vertical)
        QTest::newRow(qPrintable(type)) << type << true;
    for (const QString &type : horizontal)
        QTest::newRow(qPrintable(type)) << type << false;
}

// With "direction" 1 only the listed types draw their text one character per line.
void TestPanelBuilders::verticalText()
{
    QFETCH(QString, type);
    QFETCH(bool, vertical);
    // Four wide capitals make the direction easy to tell: side by side their ink is wider than
    // high, stacked it is higher than wide. White on black suits lightInk, and the square control
    // of 300 x 300 favours neither direction.
    const QByteArray element = R"({"type":")" + type.toUtf8()
                               + R"(","name":"b","x":10,"y":10,"w":300,"h":300,"direction":1,"text":"MMMM",)"
                                 R"("fontsize":60,"bold":1,"normalColor":"#ffffff","normalBkColor":"#000000",)"
                                 R"("source_mode":5,"audio_mode":5,"mode":5})";
    PageWidget page(1, 0, pageWith(*m_env, element));
    QWidget *button = page.controls().value(0).widget;
    QVERIFY(button);
    const QRect ink = lightInk(button);
    // Without this check a horizontal type that drew no text would pass: an empty area of 0 x 0 is
    // not higher than wide, which is just what the next check expects of it.
    QVERIFY(!ink.isEmpty());
    // One comparison serves both lists: a vertical type must give true for "higher than wide" and
    // a horizontal type false.
    QVERIFY2((ink.height() > ink.width()) == vertical,
             qPrintable(QString("ink %1 x %2").arg(ink.width()).arg(ink.height())));
}

// The feature button and the audio label are left to appear with the page.
void TestPanelBuilders::notShownByTheBuilder()
{
    const QByteArray elements = R"({"type":"FeatureButton","name":"f","w":50,"h":20},)"
                                R"({"type":"AudioLabel","name":"a","y":30,"w":50,"h":20},)"
                                R"({"type":"CleanButton","name":"c","y":60,"w":50,"h":20})";
    PageWidget page(1, 0, pageWith(*m_env, elements));
    // The size is checked first because the records are then taken by index. They stand in the
    // order of the elements.
    QCOMPARE(page.controls().size(), 3);
    QWidget *feature = page.controls()[0].widget;
    QWidget *audio = page.controls()[1].widget;
    QWidget *clean = page.controls()[2].widget;
    // Qt sets this attribute when show, hide or setVisible is called on a widget. isVisible could
    // not tell the controls apart at this point, as it is false for every child of a page that is
    // not shown yet.
    QVERIFY(!feature->testAttribute(Qt::WA_WState_ExplicitShowHide));
    QVERIFY(!audio->testAttribute(Qt::WA_WState_ExplicitShowHide));
    QVERIFY(clean->testAttribute(Qt::WA_WState_ExplicitShowHide));
    // A child that was never hidden explicitly appears together with its parent, so the two
    // controls the builder did not show must be visible now as well.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(feature->isVisible());
    QVERIFY(audio->isVisible());
    QVERIFY(clean->isVisible());
}

// The labels take the element's background, picture and text style.
void TestPanelBuilders::labels()
{
    // The folder is made here because the picture is written before pageWith writes the page file
    // into it.
    QVERIFY(QDir().mkpath(m_env->path("p")));
    QVERIFY(writeSolidPicture(m_env->path("p/pic.png"), QSize(4, 4), Qt::green));
    // In the raw string the JSON text is x\\pic.png, which stands for the path x\pic.png. The
    // folder part with its backslash is dropped and the picture is found as pic.png beside the
    // page file.
    const QByteArray elements =
        R"({"type":"ImageLabel","name":"i","w":40,"h":40,"normal_image_path":"x\\pic.png","normalBkColor":"#ff0000"},)"
        R"({"type":"Label","name":"l","x":50,"w":200,"h":40,"text":"Hello","fontsize":60,"normalColor":"#ffffff",)"
        R"("normalBkColor":"#102030"},)"
        R"({"type":"AudioLabel","name":"a","x":300,"w":200,"h":40,"text":"Idle","normalColor":"#ffffff",)"
        R"("normalBkColor":"#304050"})";
    PageWidget page(1, 0, pageWith(*m_env, elements));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *image = qobject_cast<ImgLabel *>(page.findControl(1));
    auto *label = qobject_cast<MyQLabel *>(page.findControl(2));
    auto *audio = qobject_cast<MyAudioLabel *>(page.findControl(4));
    // All three casts are checked together before any of the pointers is used.
    QVERIFY(image && label && audio);
    QCOMPARE(image->imagePath(), QFileInfo(m_env->path("p/pic.png")).absoluteFilePath());
    const QImage shot = page.grab().toImage();
    // The middle of the 40 x 40 image label is green, not the red of its "normalBkColor": the
    // picture is drawn over the background.
    QCOMPARE(shot.pixelColor(20, 20).name(), QString("#00ff00"));
    // The label starts at x 50 and, without a "y" key, at y 0. The point (53, 3) is therefore 3
    // pixels inside its corner, clear of the text; (303, 3) is the same spot in the audio label.
    QCOMPARE(shot.pixelColor(53, 3).name(), QString("#102030"));
    QCOMPARE(shot.pixelColor(303, 3).name(), QString("#304050"));
    QVERIFY(!lightInk(label).isEmpty());
    // The "text" of an audio label becomes its idle text, which is read back through its accessor
    // and not from the picture.
    QCOMPARE(audio->idleText(), QString("Idle"));
}

void TestPanelBuilders::statusButtonsStartOff_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("VideoButton") << "VideoButton";
    QTest::newRow("AudioButton") << "AudioButton";
}

// Right after the build: status 0, "off_text" in the colour of "normalBkColor" on
// "pressBkColor"; "on_text" is not the on text.
void TestPanelBuilders::statusButtonsStartOff()
{
    QFETCH(QString, type);
    // Every colour and text key has a value of its own, so the pixels show which key was used for
    // which state: red and green for on, blue with red text for off.
    const QByteArray element = R"({"type":")" + type.toUtf8()
                               + R"(","name":"v","w":300,"h":100,"text":"ON","off_text":"OFFOFF","on_text":"XX",)"
                                 R"("fontsize":30,"normalColor":"#00ff00","pressColor":"#ffff00",)"
                                 R"("normalBkColor":"#ff0000","pressBkColor":"#0000ff"})";
    PageWidget page(1, 0, pageWith(*m_env, element));
    auto *button = qobject_cast<MyStatusButton *>(page.controls().value(0).widget);
    QVERIFY(button);
    QCOMPARE(button->status(), 0);
    QImage shot = button->grab().toImage();
    // The point (6, 6) lies in the background near the corner, away from the text in the middle of
    // the 300 x 100 button.
    QCOMPARE(shot.pixelColor(6, 6).name(), QString("#0000ff"));
    // The small default font is drawn smoothed: ink is where the text colour dominates.
    auto reddish = [](const QColor &c) { return c.red() > c.blue() && c.red() > c.green(); };
    auto greenish = [](const QColor &c) { return c.green() > c.red() && c.green() > c.blue(); };
    const QRect offInk = inkBounds(shot, reddish);
    QVERIFY(!offInk.isEmpty());
    // Green is the text colour of the on state, so none of it may appear while the button is off.
    QVERIFY(inkBounds(shot, greenish).isEmpty());

    // Now the two colours swap their parts: the "normalBkColor" red that was the text when off is
    // the background when on, and the text is the green of "normalColor".
    button->setStatus(1);
    shot = button->grab().toImage();
    QCOMPARE(shot.pixelColor(6, 6).name(), QString("#ff0000"));
    const QRect onInk = inkBounds(shot, greenish);
    QVERIFY(!onInk.isEmpty());
    // "ON", not "XX" nor the six letters of the off text: narrower than "OFFOFF".
    QVERIFY2(onInk.width() < offInk.width(), qPrintable(QString("%1 / %2").arg(onInk.width()).arg(offInk.width())));
}

// No text and the constructor's white look until the first mute state; then the look
// of the state it maps to.
void TestPanelBuilders::muteButtonKeepsItsConstructorLook()
{
    // The text is black and both backgrounds are coloured, so either would stand out against the
    // white look expected at first.
    const QByteArray element = R"({"type":"WallAudioMuteWidget","name":"m","w":200,"h":80,"text":"MUTE",)"
                               R"("fontsize":30,"normalColor":"#000000","normalBkColor":"#ff0000",)"
                               R"("pressBkColor":"#0000ff"})";
    PageWidget page(1, 0, pageWith(*m_env, element));
    auto *button = qobject_cast<MyStatusButton *>(page.controls().value(0).widget);
    QVERIFY(button);
    QImage shot = button->grab().toImage();
    QCOMPARE(shot.pixelColor(6, 6).name(), QString("#ffffff"));
    // A search for anything darker than 200 in the inner 180 x 60 pixels of the 200 x 80 button.
    // Black letters would be found, so an empty result means that "MUTE" is not drawn yet.
    QVERIFY(inkBounds(shot, [](const QColor &c) { return c.lightness() < 200; }, QRect(10, 10, 180, 60)).isEmpty());

    // The mute value is turned round on its way to the status: 0 gives status 1 with the
    // "normalBkColor" red, and 1 gives status 0 with the "pressBkColor" blue. The audio switch
    // data in the next test keeps its value.
    emit page.signalGetAudioMuteData(0);
    QCOMPARE(button->status(), 1);
    QCOMPARE(button->grab().toImage().pixelColor(6, 6).name(), QString("#ff0000"));
    emit page.signalGetAudioMuteData(1);
    QCOMPARE(button->status(), 0);
    QCOMPARE(button->grab().toImage().pixelColor(6, 6).name(), QString("#0000ff"));
}

// One page report reaches both the wall-audio button and the wall-audio switch.
void TestPanelBuilders::audioSwitchDataReachesButtonAndSwitch()
{
    const QByteArray elements = R"({"type":"AudioButton","name":"a","w":100,"h":40},)"
                                R"({"type":"WallAudioSwitchWidget","name":"s","y":50,"w":100,"h":40})";
    PageWidget page(1, 0, pageWith(*m_env, elements));
    auto *button = qobject_cast<MyStatusButton *>(page.findControl(40));
    auto *toggle = qobject_cast<MySwitchButton *>(page.findControl(39));
    // Both controls are needed at once, because the test is about one emission reaching the two of
    // them.
    QVERIFY(button && toggle);
    // The spies watch the signals that clicksReachThePage finds connected to page slots. They are
    // set up before the first report so that none is missed.
    QSignalSpy buttonChanges(button, &MyStatusButton::signalStatusChange);
    QSignalSpy switchChanges(toggle, &MySwitchButton::statusChanged);
    QCOMPARE(button->status(), 0);
    QVERIFY(!toggle->isChecked());
    // The value is used as it comes: 1 switches both controls on and 0 switches both off.
    emit page.signalGetAudioSwitchData(1);
    QCOMPARE(button->status(), 1);
    QVERIFY(toggle->isChecked());
    emit page.signalGetAudioSwitchData(0);
    QCOMPARE(button->status(), 0);
    QVERIFY(!toggle->isChecked());
    // A report from the page must change the look without emitting a change. Otherwise each report
    // would run the page's own change slots, as if the user had switched the control.
    QCOMPARE(buttonChanges.count(), 0);
    QCOMPARE(switchChanges.count(), 0);
}

void TestPanelBuilders::volumeSlider_data()
{
    // The keys are appended to the slider element, so each row starts with a comma or is empty.
    QTest::addColumn<QByteArray>("keys");
    // min, max, step, orientation, tip w, tip h, thumb w, thumb h, press w, press h,
    // groove margins left, top, right, bottom
    QTest::addColumn<QList<int>>("values");
    // A 1600 x 1152 design on the 800 x 576 page: design pixels are halved.
    QTest::newRow("no slider keys") << QByteArray()
                                    << QList<int>{0, 100, 1, 0, 24, 12, 5, 10, 5, 10, 0, 0, 0, 1};
    // Thumb and margins are halved, so thumb_w 20 becomes 10 and groove_margin_bottom 40 becomes
    // 20. The label size stays at 30 x 16, and min, max, step and direction are plain numbers that
    // do not scale.
    QTest::newRow("every key")
        << QByteArray(R"(,"min":5,"max":50,"step":5,"direction":3,"label_w":30,"label_h":16,)"
                      R"("groove_margin_left":10,"groove_margin_top":20,"groove_margin_right":30,)"
                      R"("groove_margin_bottom":40,"thumb_w":20,"thumb_h":24,"thumb_press_w":28,"thumb_press_h":32)")
        << QList<int>{5, 50, 5, 3, 30, 16, 10, 12, 14, 16, 5, 10, 15, 20};
    // The press area is never smaller than the thumb. Here 20 x 10 would be halved to 10 x 5 but
    // is raised to the thumb's 20 x 20.
    QTest::newRow("press area below the thumb")
        << QByteArray(R"(,"thumb_w":40,"thumb_h":40,"thumb_press_w":20,"thumb_press_h":10)")
        << QList<int>{0, 100, 1, 0, 24, 12, 20, 20, 20, 20, 0, 0, 0, 1};
    QTest::newRow("common direction") << QByteArray(R"(,"direction":1)")
                                      << QList<int>{0, 100, 1, 1, 24, 12, 5, 10, 5, 10, 0, 0, 0, 1};
    // The slider is 200 x 30 on the page, the screen 800 x 576.
    QTest::newRow("sizes beyond the slider")
        << QByteArray(R"(,"label_w":30000,"label_h":30000,"thumb_w":30000,"thumb_h":30000,)"
                      R"("groove_margin_left":30000,"groove_margin_top":-50)")
        << QList<int>{0, 100, 1, 0, 800, 576, 200, 30, 200, 30, 200, 0, 0, 1};
}

void TestPanelBuilders::volumeSlider()
{
    QFETCH(QByteArray, keys);
    QFETCH(QList<int>, values);
    QVERIFY(QDir().mkpath(m_env->path("p")));
    // Only two pictures are written. "normal_thumb_pic" names a file that does not exist and
    // "active_groove_pic" is left out, so both ways of having no picture are covered.
    QVERIFY(writeSolidPicture(m_env->path("p/groove.png"), QSize(8, 4), Qt::red));
    QVERIFY(writeSolidPicture(m_env->path("p/thumb.png"), QSize(4, 4), Qt::blue));
    // The page element sets a design of 1600 x 1152 for a page of 800 x 576, a factor of one half.
    // The slider at 100, 100 with 400 x 60 therefore lands at 50, 50 with 200 x 30.
    const QByteArray elements = R"({"type":"Page","w":1600,"h":1152},)"
                                R"({"type":"AudioVolumeWidget","name":"vol","x":100,"y":100,"w":400,"h":60,)"
                                R"("normal_groove_pic":"groove.png","active_thumb_pic":"thumb.png",)"
                                R"("normal_thumb_pic":"missing.png")"
                                + keys + "}";
    PageWidget page(1, 0, pageWith(*m_env, elements));
    auto *volume = qobject_cast<AudioVolume *>(page.findControl(38));
    QVERIFY(volume);
    QCOMPARE(volume->objectName(), QString("vol"));
    QCOMPARE(volume->geometry(), QRect(50, 50, 200, 30));
    // The members are listed in the order of the "values" column. The fourteen numbers are
    // compared as one list, and a mismatch is reported by its index.
    const QList<int> actual = {volume->minimum,          volume->maximum,          volume->step,
                               volume->orientation,      volume->tipWidth,         volume->tipHeight,
                               volume->thumbWidth,       volume->thumbHeight,      volume->thumbPressWidth,
                               volume->thumbPressHeight, volume->grooveMarginLeft, volume->grooveMarginTop,
                               volume->grooveMarginRight, volume->grooveMarginBottom};
    QCOMPARE(actual, values);
    QVERIFY(volume->tip());
    // Equal minimum and maximum sizes fix the tip at the expected size, whatever text it shows.
    QCOMPARE(volume->tip()->minimumSize(), QSize(values[4], values[5]));
    QCOMPARE(volume->tip()->maximumSize(), QSize(values[4], values[5]));
    // Each picture decoded while the page was built, at the size it is drawn: the groove
    // inside the slider's margins, the thumb at its own size.
    // (None where the margins leave no groove.)
    volume->updateParts();
    // For a place with no area the picture must be null; for any other place it must have exactly
    // that size. The first case is met in the last row, where a left margin of 200 uses up the
    // whole width.
    const auto shownAt = [](const QPixmap &picture, const QRect &place) {
        return place.isEmpty() ? picture.isNull() : picture.size() == place.size();
    };
    QVERIFY(shownAt(volume->normalGroovePicture(), volume->grooveRect()));
    // A picture that is not named and one whose file is missing both end as a null pixmap, and the
    // slider is still built.
    QVERIFY(volume->activeGroovePicture().isNull());
    QVERIFY(volume->normalThumbPicture().isNull());
    QVERIFY(shownAt(volume->activeThumbPicture(), volume->thumbRect()));
}

// A thumb of 30000 design pixels is drawn at the slider's size, and a repaint scales
// nothing again; a new size scales once more.
void TestPanelBuilders::sliderPicturesScaledOncePerSize()
{
    QVERIFY(QDir().mkpath(m_env->path("p")));
    QVERIFY(writeSolidPicture(m_env->path("p/groove.png"), QSize(64, 8), Qt::red));
    QVERIFY(writeSolidPicture(m_env->path("p/thumb.png"), QSize(64, 64), Qt::blue));
    // There is no page element here, so nothing is halved: the slider is 300 x 40 and the thumb
    // asks for 30000 x 30000.
    const QByteArray elements = R"({"type":"AudioVolumeWidget","name":"vol","x":10,"y":10,"w":300,"h":40,)"
                                R"("normal_groove_pic":"groove.png","active_groove_pic":"groove.png",)"
                                R"("normal_thumb_pic":"thumb.png","thumb_w":30000,"thumb_h":30000})";
    PageWidget page(1, 0, pageWith(*m_env, elements));
    auto *volume = qobject_cast<AudioVolume *>(page.findControl(38));
    QVERIFY(volume);
    volume->setValue(50, false);
    // The grab paints the slider, so scaling that is left to the first paint has been done before
    // the counter is read below.
    volume->grab();
    // An empty size would mean that no thumb was scaled at all, and the size check below would
    // then have nothing to judge.
    QVERIFY(!volume->scaledThumbSize().isEmpty());
    // Both rectangles start at the origin, so "contains" compares only the sizes: the scaled thumb
    // may be at most as large as the slider.
    QVERIFY2(QRect(QPoint(), volume->size()).contains(QRect(QPoint(), volume->scaledThumbSize())),
             qPrintable(QString("thumb scaled to %1 x %2").arg(volume->scaledThumbSize().width())
                            .arg(volume->scaledThumbSize().height())));
    // The counter is static and goes on through the whole program run, so only the difference
    // between two readings says something.
    const int made = ScaledCopies::made();
    volume->grab();
    volume->grab();
    QCOMPARE(ScaledCopies::made(), made);
    // Half the width, 150 instead of 300, changes the groove, so the copies made for the old size
    // no longer fit.
    volume->resize(volume->width() / 2, volume->height());
    volume->grab();
    // Only an increase is required, since the number of copies depends on how many pictures the
    // slider shows.
    QVERIFY(ScaledCopies::made() > made);
    const int afterResize = ScaledCopies::made();
    volume->grab();
    QCOMPARE(ScaledCopies::made(), afterResize);
}

// Every control that shows a picture at its own size, and the page's background: the
// first paint scales, a repaint does not.
void TestPanelBuilders::picturesScaledOnceAtRepaint_data()
{
    // Each row puts the same two picture keys on a different type, so all of them go through one
    // test body.
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("id"); // 0: the page itself
    QTest::newRow("styled button") << QByteArray("CleanButton") << 14;
    QTest::newRow("image label") << QByteArray("ImageLabel") << 1;
    QTest::newRow("label") << QByteArray("Label") << 2;
    QTest::newRow("status button") << QByteArray("AudioButton") << 40;
    QTest::newRow("page background") << QByteArray("Page") << 0;
}

void TestPanelBuilders::picturesScaledOnceAtRepaint()
{
    QFETCH(QByteArray, type);
    QFETCH(int, id);
    QVERIFY(QDir().mkpath(m_env->path("p")));
    // At 1000 x 700 the picture does not match the 300 x 40 given in the element, so showing it
    // takes a scaled copy.
    QVERIFY(writeSolidPicture(m_env->path("p/big.png"), QSize(1000, 700), Qt::darkGreen));
    const QByteArray element = R"({"type":")" + type + R"(","name":"pic","x":0,"y":0,"w":300,"h":40,)"
                               R"("normal_image_path":"big.png","press_image_path":"big.png"})";
    PageWidget page(1, 0, pageWith(*m_env, element));
    // The page itself has no control record here, so id 0 selects the page widget and any other id
    // is looked up among the controls.
    QWidget *widget = id ? page.findControl(id) : &page;
    QVERIFY(widget);
    // Read after the page is built and before the first paint, so copies made during the build
    // cannot pass for those of the paint.
    const int before = ScaledCopies::made();
    widget->grab();
    // This shows that the counter really moves for this widget. Without it, the last check would
    // also hold for a control that never drew the picture.
    QVERIFY(ScaledCopies::made() > before);
    const int made = ScaledCopies::made();
    widget->grab();
    // update() marks the whole widget as needing a paint; even then the copy from the first paint
    // has to be used again.
    widget->update();
    widget->grab();
    QCOMPARE(ScaledCopies::made(), made);
}

// The page button and the source-turn button log their resolved normal picture.
void TestPanelBuilders::debugLines()
{
    // The capture starts before the page is created, because the lines are written while the
    // constructor builds the buttons.
    LogCapture log;
    // The picture files are never written: the log shows the resolved path, which does not depend
    // on the file being there. The clean button also names a picture but must log no such line,
    // which is why two lines are expected for three elements.
    const QByteArray elements = R"({"type":"PageButton","name":"p","normal_image_path":"a\\pb.png"},)"
                                R"({"type":"SourceTurnButton","name":"s","normal_image_path":"st.png"},)"
                                R"({"type":"CleanButton","name":"c","normal_image_path":"cl.png"})";
    PageWidget page(1, 0, pageWith(*m_env, elements));
    // The folder of the page file. "a\pb.png" resolves to pb.png directly in it, without the
    // folder "a".
    const QString folder = QFileInfo(m_env->path("p/page.json")).absolutePath();
    QStringList lines;
    for (const QString &line : log.lines())
        if (line.contains("normal_image_path: "))
            lines.append(line);
    // The number is checked before lines[0] and lines[1] are read.
    QCOMPARE(lines.size(), 2);
    // Only the end of the line is compared, so whatever the log puts in front of the message does
    // not matter.
    QVERIFY2(lines[0].endsWith("normal_image_path: " + folder + "/pb.png"), qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith("normal_image_path: " + folder + "/st.png"), qPrintable(lines[1]));
}

// Every element of all.json that these builders handle leaves its record, in order; the
// shipped pages and all.json build without a connection warning.
void TestPanelBuilders::allJsonRecords()
{
    // An empty result means that the copy failed, and the test stops before it builds anything
    // from a wrong path.
    const QString pages = copyFixturePages(*m_env);
    QVERIFY(!pages.isEmpty());
    // Started before the first page and kept to the end, so the check at the bottom covers all
    // three pages built here.
    LogCapture log;
    PageWidget page(1, 0, pages + "/all.json");
    QStringList built;
    // The ids these builders handle, the same as in buttons_data. The file holds elements for
    // other builders too, and their records are left out of the comparison.
    const QSet<int> ours = {1, 2, 4, 6, 7, 8, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                            38, 39, 40, 41, 42, 43, 46, 47, 48, 49, 50, 51, 52, 54, 57};
    // The records keep the order of the elements in the file, and the list is compared in that
    // order, so a control built twice, left out or moved shows up.
    for (const ControlRecord &record : page.controls())
        if (ours.contains(record.type))
            built.append(QString("%1 %2").arg(record.type).arg(record.name));
    const QStringList expected = {
        "1 imagelabel",         "2 label",
        "4 audiolabel",         "6 homebutton",
        "7 openurlbutton",      "8 openprocessbutton",
        "14 cleanbutton",       "15 totopbutton",
        "16 osdbutton",         "17 backgroundimagebutton",
        "18 scenesavebutton",   "19 plansavebutton",
        "20 planstopbutton",    "21 callprelayoutbutton",
        "22 prelayoutmodebutton", "23 pagebutton",
        "24 gridsettingbutton", "25 allgridsettingbutton",
        "26 matrixdivbtn",      "38 audiovolumewidget",
        "39 wallaudioswitchwidget", "40 audiobutton",
        "41 audiomodebutton",   "42 sourcemodebutton",
        "43 wallaudiomutewidget", "46 sourceturnbutton",
        "47 matrixpagebtn",     "48 cleanallmatrixbutton",
        "49 allfullbutton",     "50 ptzbutton",
        "51 filepageturnbutton", "52 videobutton",
        "54 kvmbutton",         "57 featurebutton",
    };
    QCOMPARE(built, expected);
    // Each page is built and destroyed straight away, so warnings that come up while it is taken
    // down are captured as well.
    for (const char *file : {"Resources/data/Project/config/en/main.json", "Resources/data/Project/config/en/tools.json"})
        delete new PageWidget(1, 0, m_env->path(file));
    // Objects released with deleteLater would otherwise wait for an event loop that does not run
    // here. This deletes them now, before the log is examined.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Qt starts its warnings about failed connections with "QObject::connect", so no line may
    // contain "QObject::". If one does, the whole log is printed with the failure.
    QVERIFY2(log.count("QObject::") == 0, qPrintable(log.lines().join('\n')));
}

// Supplies main() with a QApplication, which the widgets need, and runs the private slots. The moc
// file is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestPanelBuilders)
#include "tst_panelbuilders.moc"
