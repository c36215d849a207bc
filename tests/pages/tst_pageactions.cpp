// What a page does for its panel buttons: the feature codes, the selection groups, the
// mode and audio relays, the page switch, and the refusal while a pre-layout mode is on.
// Buttons are made and connected here as the builders connect them, queued ones too.
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "pages/controltype.h"
#include "pages/pagelaunch.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"
#include "pages/panelbuttons.h"
#include "sources/sourcestackedwidget.h"

#include "dbtestutil.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "plainvideoviews.h"
#include "testenv.h"
#include "testfiles.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Control type ids the builders register these buttons under.
constexpr int kPreLayoutModeType = 22;
constexpr int kAudioModeType = 41;
constexpr int kSourceModeType = 42;
constexpr int kAllFullType = 49;
constexpr int kFeatureType = 57;

// The refusal box: title and text through the page's translations.
QString refusal()
{
    // The context string must equal the one the page translates with, or the two texts could
    // differ once a translator is installed; without one, translate() gives back the source text.
    // The '|' joins title and text in the form that InfoPrompt keeps in shown.
    return QCoreApplication::translate("PageWidget", "提示") + "|"
           + QCoreApplication::translate("PageWidget", "当前处于预布局模式，请先退出先");
}

// Goes through QVariant, so an int 4 becomes "4", a QString stays as it is and a bool would become
// "true" or "false", not 1 or 0. The argument type must be known to the meta-type system.
template <typename T>
QString text(const T &value)
{
    return QVariant::fromValue(value).toString();
}

// Every page signal the actions emit, as "name(args)" in the order they came.
class PageSignals
{
public:
    // Records from here on only, so where a test creates it matters: a wall change made earlier
    // leaves no wallChange entry. The connected lambdas hold this, so the recorder must stay in
    // place while the page emits.
    explicit PageSignals(PageWidget *page)
    {
        add(page, &PageWidget::signalToTop, "toTop");
        add(page, &PageWidget::signalCleanScreen, "cleanScreen");
        add(page, &PageWidget::signalCleanAllScreen, "cleanAllScreen");
        add(page, &PageWidget::signalOpenFullScreen, "openFullScreen");
        add(page, &PageWidget::signalHideAllScreen, "hideAllScreen");
        add(page, &PageWidget::signalStopPollScenes, "stopPollScenes");
        add(page, &PageWidget::signalAudioModeChange, "audioModeChange");
        add(page, &PageWidget::signalFreeOpenModeChange, "freeOpenModeChange");
        add(page, &PageWidget::signalOpenOverlayModeChange, "openOverlayModeChange");
        add(page, &PageWidget::signalFuncSetting, "funcSetting");
        add(page, &PageWidget::signalSwitchPage, "switchPage");
        add(page, &PageWidget::signalCallPreLayout, "callPreLayout");
        add(page, &PageWidget::signalPreLayoutSelect, "preLayoutSelect");
        add(page, &PageWidget::signalGetModeData, "getModeData");
        add(page, &PageWidget::signalGetAudioModeData, "getAudioModeData");
        add(page, &PageWidget::signalGetAudioSwitchData, "getAudioSwitchData");
        add(page, &PageWidget::signalGetAudioMuteData, "getAudioMuteData");
        add(page, &PageWidget::signalGetAudioVolumeData, "getAudioVolumeData");
        add(page, &PageWidget::signalGetAudioStatusData, "getAudioStatusData");
        add(page, &PageWidget::signalAudioChange, "audioChange");
        add(page, &PageWidget::signalSetMatrixDiv, "setMatrixDiv");
        add(page, &PageWidget::signalSetMatrixNext, "setMatrixNext");
        add(page, &PageWidget::signalWallChange, "wallChange");
        add(page, &PageWidget::signalGetSourceModeData, "getSourceModeData");
    }

    // Grows until a test clears it; tests with several steps clear it between them so that each
    // comparison covers one step.
    QStringList log;

private:
    // The argument types are deduced from the signal pointer, so one template serves signals with
    // no, one or several arguments. A signal whose arguments QVariant cannot turn into text would
    // be logged with empty places.
    template <typename... Args>
    void add(PageWidget *page, void (PageWidget::*signal)(Args...), const char *name)
    {
        // Page and test share a thread, so this runs inside the emit and the log is complete as
        // soon as the emitting call returns.
        QObject::connect(page, signal, page, [this, name](Args... args) {
            // A braced list is evaluated left to right, which keeps the argument order. With no
            // arguments the list is empty and the entry reads "cleanScreen()"; with 4 and 0 it
            // reads "funcSetting(4,0)".
            const QStringList parts{text(args)...};
            // The two-argument arg() fills both places in one pass, so a "%1" inside an argument's
            // own text is not replaced.
            log << QString("%1(%2)").arg(name, parts.join(','));
        });
    }
};

// Runs the application's event loop, starts action in it and returns the loop's exit
// code; 99 when nothing ended the loop within 5 s. The application loop, not a local one:
// only its end clears the quit flag that QCoreApplication::exit leaves behind.
int runLoopUntilExit(const std::function<void()> &action)
{
    // A zero timer fires only once the loop is running. Calling action before exec() would let its
    // exit() come when there is no loop to end, and the run would last until the fallback.
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, action);
    start.start(0);
    // Being local, it is destroyed on return and cannot end the loop of a later test. The callers
    // expect 0, so 99 always shows up as a failure.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    fallback.start(5000);
    return QCoreApplication::exec();
}

// Runs the slots of the queued connections that a click posted.
void runQueued()
{
    // A null receiver means every object, and the event type limits delivery to queued calls:
    // timers, paint events and deferred deletions stay where they are. The slots have finished
    // when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// Reports the current node as a wall stack does.
class StackStandIn : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The page is connected to this by its text signature, so name and argument types must stay
    // exactly (QString, int); a mismatch would show only when connect() runs.
    void signalGetCurrentNode(QString ip, int nodeType);
};

} // namespace

// Page tests that replace the outside world with recorders: init() gives each test, and each data
// row, a new database, an empty prompt record and launchers that only write down what they are
// asked. Most tests build a page, attach a PageSignals, press buttons and compare the log. Buttons
// connected as queued need runQueued() after the click, while those connected directly have acted
// when click() returns.
class TestPageActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void featureCodes_data();
    void featureCodes();
    void featureWithoutSender();
    void featureGroupSelection_data();
    void featureGroupSelection();
    void stopPlanNeedsCurrentWall_data();
    void stopPlanNeedsCurrentWall();
    void featureExitEndsEventLoop();
    void fullScreenRefusedInPreLayout_data();
    void fullScreenRefusedInPreLayout();
    void preLayoutModes();
    void callPreLayoutNeedsCurrentWall();
    void audioModeSelect_data();
    void audioModeSelect();
    void sourceModeSelectStores();
    void selectionSlotsCheckTheSender();
    void audioDataRelaysInOrder();
    void stateRelays();
    void audioChanges_data();
    void audioChanges();
    void forwardingSlots();
    void wallGridForwardsTheSameVectors();
    void toTopButton_data();
    void toTopButton();
    void pageButtonHidesThenSwitches();
    void pageButtonWithManagerAndNoTarget();
    void displayPowerReachesManager();
    void currentNodeNeedsSender();
    void pageTurnReachesEverySourceTab_data();
    void pageTurnReachesEverySourceTab();
    void urlButton_data();
    void urlButton();
    void processButton();
    void oneLineSlots();

private:
    QString writePage(const QByteArray &elements) const;
    FeatureButton *addFeature(PageWidget &page, int code, int group);

    // Created once and shared, so files written by one test are still there for the next. It is
    // declared before m_db and so destroyed after it.
    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
    // One object for the whole run, installed by pointer in init() and taken out in cleanup();
    // only its shown list is emptied between tests.
    InfoPrompt m_prompt;
    // Addresses the page asked to open, in QUrl's own spelling, which can differ from the
    // configured text.
    QStringList m_urls;
    // One entry per started program, as "program|arg|arg", so the borders between arguments stay
    // visible when an argument contains spaces.
    QStringList m_starts;
};

// One working folder for all: copying the resources for every case costs a second each.
void TestPageActions::initTestCase()
{
    // A failed check here makes Qt Test skip the test functions, so they can rely on m_env being
    // set.
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
}

void TestPageActions::cleanupTestCase()
{
    // Runs after the last cleanup(), when the database object is already gone.
    m_env.reset();
}

void TestPageActions::init()
{
    // Emptied first on purpose: in reset(new FreshDb) alone the new object would be built before
    // the old one is destroyed, and two would exist at once.
    m_db.reset();
    m_db.reset(new FreshDb);
    m_prompt.shown.clear();
    Prompt::install(&m_prompt);
    m_urls.clear();
    m_starts.clear();
    // Returning true tells the page that the opening worked, so only its own checks can keep an
    // address out of m_urls.
    PageLaunch::setUrlOpener([this](const QUrl &url) {
        m_urls << url.toString();
        return true;
    });
    // Nothing is really started; the page is told it was. Program and arguments arrive already
    // split, so the test sees how the page cut the command line.
    PageLaunch::setProcessStarter([this](const QString &program, const QStringList &arguments) {
        m_starts << (QStringList{program} + arguments).join('|');
        return true;
    });
}

void TestPageActions::cleanup()
{
    // The installed functions hold this, so they are dropped before the test object can go away.
    PageLaunch::setUrlOpener({});
    PageLaunch::setProcessStarter({});
    Prompt::install(nullptr);
    // The settings object outlives the test; give back what the tests stored.
    UIData::instance()->setWebUrl(QString());
    // The source mode is also kept in the database, as sourceModeSelectStores() checks, so it is
    // set back before m_db is released.
    UIData::instance()->setSourceMode(0);
    m_db.reset();
}

// Takes the elements as JSON objects separated by commas, without outer brackets, and wraps them
// as {"Control":[...]}. An empty result means that writing failed, which the caller has to check.
// The path is fixed, so a second call replaces the first page.
QString TestPageActions::writePage(const QByteArray &elements) const
{
    const QString file = m_env->path("p/page.json");
    return writeFile(file, "{\"Control\":[" + elements + "]}") ? file : QString();
}

// As the builder makes it: registered under 57 with group 0, clicked queued.
FeatureButton *TestPageActions::addFeature(PageWidget &page, int code, int group)
{
    // The page is the parent and deletes the button, so the returned pointer is valid only as long
    // as the page.
    auto *button = new FeatureButton(&page);
    button->featureType = code;
    button->setGroupId(group);
    page.addControl({button, kFeatureType, 0, page.objectName(), QString(), QString()});
    // The click only posts the call. Nothing reaches the page until runQueued() or a running event
    // loop delivers it, and several clicks are delivered in the order they were made.
    QObject::connect(button, SIGNAL(clicked()), &page, SLOT(slotOnFeatureButtonClick()), Qt::QueuedConnection);
    return button;
}

// Codes 7 and 134 have tests of their own, since 7 depends on the current wall and 134 ends the
// event loop.
void TestPageActions::featureCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("3 to top") << 3 << QStringList{"toTop(1)"};
    QTest::newRow("4 to bottom") << 4 << QStringList{"toTop(0)"};
    QTest::newRow("11 clean") << 11 << QStringList{"cleanScreen()"};
    QTest::newRow("12 clean all") << 12 << QStringList{"cleanAllScreen()"};
    QTest::newRow("13 full screen") << 13 << QStringList{"openFullScreen()"};
    // The pairs do not count the same way: 128 and 129 send 0 and 1, while 130 and 131, like 132
    // and 133, send 1 and 0.
    QTest::newRow("128 audio and video") << 128 << QStringList{"audioModeChange(0)"};
    QTest::newRow("129 video") << 129 << QStringList{"audioModeChange(1)"};
    QTest::newRow("130 free open") << 130 << QStringList{"freeOpenModeChange(1)"};
    QTest::newRow("131 adsorb") << 131 << QStringList{"freeOpenModeChange(0)"};
    QTest::newRow("132 overlay") << 132 << QStringList{"openOverlayModeChange(1)"};
    QTest::newRow("133 replace") << 133 << QStringList{"openOverlayModeChange(0)"};
    QTest::newRow("4081 hide all") << 4081 << QStringList{"hideAllScreen()"};
    QTest::newRow("4082 power on") << 4082 << QStringList{"funcSetting(4,0)"};
    QTest::newRow("4083 power off") << 4083 << QStringList{"funcSetting(5,0)"};
    // Several of these sit right beside a used code: 2 before 3, 127 before 128, 135 after 134,
    // 4084 after 4083. A range check that is one too wide would show here.
    for (int code : {0, 1, 2, 15, 127, 135, 4079, 4084, -1})
        QTest::newRow(qPrintable(QString("%1 nothing").arg(code))) << code << QStringList();
}

// A click reaches the page after the button's own handling, then emits only its code's
// signal; the unknown codes do nothing.
void TestPageActions::featureCodes()
{
    QFETCH(int, code);
    QFETCH(QStringList, expected);
    PageWidget page(1, 1, m_env->path("missing.json"));
    // With a wall set, the silence of an unknown code cannot come from a missing wall. It is done
    // before the recorder exists, so wallChange(1,7) is not in the log.
    page.slotOnWallChange(1, 7);
    PageSignals signals_(&page);
    FeatureButton *button = addFeature(page, code, 0);
    button->click();
    // Still empty straight after the click, which proves that the action waits in the queue and
    // does not run inside click().
    QVERIFY(signals_.log.isEmpty());
    runQueued();
    QCOMPARE(signals_.log, expected);
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestPageActions::featureWithoutSender()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    // In a direct call sender() is null, so the slot has no button to read a code from and must
    // return without emitting.
    page.slotOnFeatureButtonClick();
    // A sender of another class is no feature button either.
    auto *other = new MyQButton(&page);
    // A direct connection this time, so the slot has run when click() returns and runQueued() is
    // not needed.
    QObject::connect(other, SIGNAL(clicked()), &page, SLOT(slotOnFeatureButtonClick()));
    other->click();
    QVERIFY(signals_.log.isEmpty());
}

void TestPageActions::featureGroupSelection_data()
{
    QTest::addColumn<int>("clickedGroup");
    QTest::addColumn<QString>("expected");
    // Buttons: a, b, c in group 3 (b pre-selected), d in group 4 (selected), e in group 0
    // (selected), the clicked one last added to its group.
    QTest::newRow("group 3") << 3 << "a0 b0 c0 d1 e1 x1";
    // For group 0 even the clicked button stays unselected: b, d and e keep the 1 they were given
    // by hand and x keeps 0, although e has group 0 too.
    QTest::newRow("group 0: no look changes") << 0 << "a0 b1 c0 d1 e1 x0";
}

// The clicked button is selected and the others of its group deselected, in control
// order; other groups, and every button for group 0, keep their look.
void TestPageActions::featureGroupSelection()
{
    QFETCH(int, clickedGroup);
    QFETCH(QString, expected);
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    // A braced list runs its calls left to right, so a to e are registered in that order. Their
    // code 0 emits nothing.
    QVector<FeatureButton *> buttons{addFeature(page, 0, 3), addFeature(page, 0, 3), addFeature(page, 0, 3),
                                     addFeature(page, 0, 4), addFeature(page, 0, 0)};
    // A button of another type with the same group id is not a member.
    auto *stranger = new PreLayoutModeButton(&page);
    stranger->setGroupId(3);
    stranger->onSelect(true);
    page.addControl({stranger, kPreLayoutModeType, 0, page.objectName(), QString(), QString()});
    // Selected beforehand so that a change can be seen: b must lose its mark when group 3 is
    // clicked, and d and e must keep theirs in both rows.
    buttons[1]->onSelect(true);
    buttons[3]->onSelect(true);
    buttons[4]->onSelect(true);
    // Code 11 has a visible signal, so the same click shows both the selection and the action.
    FeatureButton *clicked = addFeature(page, 11, clickedGroup);
    clicked->click();
    runQueued();
    QStringList looks;
    const QString names = "abcde";
    for (int i = 0; i < buttons.size(); ++i)
        looks << QString("%1%2").arg(names[i]).arg(buttons[i]->isSelected() ? 1 : 0);
    looks << QString("x%1").arg(clicked->isSelected() ? 1 : 0);
    QCOMPARE(looks.join(' '), expected);
    QVERIFY(stranger->isSelected());
    // The action runs after the selection.
    QCOMPARE(signals_.log, QStringList{"cleanScreen()"});
}

void TestPageActions::stopPlanNeedsCurrentWall_data()
{
    QTest::addColumn<int>("wallType");
    QTest::addColumn<int>("wallId");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no wall") << -1 << -1 << QStringList();
    QTest::newRow("type unknown") << -1 << 3 << QStringList();
    QTest::newRow("id unknown") << 1 << -1 << QStringList();
    QTest::newRow("wall 7") << 1 << 7 << QStringList{"stopPollScenes(1,7)"};
    // Only -1 means unknown. Type 0 and id 0 are real values, so a check for greater than zero
    // would wrongly drop this wall.
    QTest::newRow("matrix 0") << 0 << 0 << QStringList{"stopPollScenes(0,0)"};
}

void TestPageActions::stopPlanNeedsCurrentWall()
{
    QFETCH(int, wallType);
    QFETCH(int, wallId);
    QFETCH(QStringList, expected);
    PageWidget page(1, 1, m_env->path("missing.json"));
    if (wallType != -1 || wallId != -1)
        page.slotOnWallChange(wallType, wallId);
    // Made after the wall change, so the log holds only what code 7 causes. In the first row the
    // wall slot is not called at all, which tests the state of a new page.
    PageSignals signals_(&page);
    addFeature(page, 7, 0)->click();
    runQueued();
    QCOMPARE(signals_.log, expected);
}

// Code 134 ends the running event loop with 0.
void TestPageActions::featureExitEndsEventLoop()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    FeatureButton *button = addFeature(page, 134, 0);
    // The click happens inside the loop and its queued slot is delivered by the same loop, so
    // runQueued() is not called. If code 134 did not end the loop, the result would be 99.
    QCOMPARE(runLoopUntilExit([button] { button->click(); }), 0);
}

void TestPageActions::fullScreenRefusedInPreLayout_data()
{
    QTest::addColumn<bool>("feature");
    QTest::newRow("feature code 13") << true;
    QTest::newRow("all-full button") << false;
}

void TestPageActions::fullScreenRefusedInPreLayout()
{
    QFETCH(bool, feature);
    PageWidget page(1, 1, m_env->path("missing.json"));
    // The third argument is the mode, and any of the non-zero modes 1 to 3 can be reported; 1 puts
    // the page into pre-layout mode. The recorder comes later, so the getModeData(1) of this
    // report is not logged.
    page.slotGetPreLayoutData(1, 7, 1);
    PageSignals signals_(&page);
    QAbstractButton *button = nullptr;
    if (feature) {
        button = addFeature(page, 13, 0);
    } else {
        // The other way to full screen, connected directly, so both routes must make the same
        // check. The runQueued() below matters only for the feature button.
        button = new AllFullButton(&page);
        page.addControl({button, kAllFullType, 0, page.objectName(), QString(), QString()});
        QObject::connect(button, SIGNAL(clicked()), &page, SLOT(slotOnAllFullButtonClick()));
    }
    button->click();
    runQueued();
    // Waits with the event loop running, since the box need not have come up by the time the click
    // is handled.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{refusal()}, 5000);
    QVERIFY(signals_.log.isEmpty());

    // Out of pre-layout mode the same click goes through.
    page.slotGetPreLayoutData(1, 7, 0);
    // Leaving the mode is a report too and emits getModeData(0), which would otherwise stand
    // before openFullScreen() in the comparison.
    signals_.log.clear();
    button->click();
    runQueued();
    QCOMPARE(signals_.log, QStringList{"openFullScreen()"});
    // Gives a late second box the chance to appear before the count; the 1 is the box from the
    // refused click.
    QCoreApplication::processEvents();
    QCOMPARE(m_prompt.shown.size(), 1);
}

// A click sets the mode, tells the stack and selects the clicked button among every
// pre-layout button of the page; a report from the stack sets the mode and reaches the
// buttons through the page.
void TestPageActions::preLayoutModes()
{
    // Covers two routes to the same look. A click emits preLayoutSelect and the page marks the
    // buttons itself, while a report emits getModeData and each button compares the number with
    // its own mode.
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    QVector<PreLayoutModeButton *> buttons;
    for (int mode : {1, 2, 3}) {
        auto *button = new PreLayoutModeButton(&page);
        button->mode = mode;
        // Group ids do not limit this group.
        button->setGroupId(mode);
        page.addControl({button, kPreLayoutModeType, 0, page.objectName(), QString(), QString()});
        QObject::connect(button, SIGNAL(clicked()), &page, SLOT(slotOnPreLayoutModeButtonClick()));
        // Needed only for the report: without it the second half would leave the third button
        // selected.
        QObject::connect(&page, SIGNAL(signalGetModeData(int)), button, SLOT(onGetModeData(int)));
        buttons << button;
    }
    buttons[0]->onSelect(true);
    // Index 2 holds mode 3, hence preLayoutSelect(3). The first button was selected before, so its
    // deselection is visible.
    buttons[2]->click();
    QCOMPARE(page.preLayoutMode(), 3);
    QCOMPARE(signals_.log, QStringList{"preLayoutSelect(3)"});
    QCOMPARE(QVector<bool>({buttons[0]->isSelected(), buttons[1]->isSelected(), buttons[2]->isSelected()}),
             QVector<bool>({false, false, true}));

    signals_.log.clear();
    // Mode 2 belongs to index 1, so the mark moves from the third button to the second. No
    // preLayoutSelect follows, so the report is not sent back to where it came from.
    page.slotGetPreLayoutData(1, 7, 2);
    QCOMPARE(page.preLayoutMode(), 2);
    QCOMPARE(signals_.log, QStringList{"getModeData(2)"});
    QCOMPARE(QVector<bool>({buttons[0]->isSelected(), buttons[1]->isSelected(), buttons[2]->isSelected()}),
             QVector<bool>({false, true, false}));

    page.slotGetPreLayoutData(1, 7, 0);
    QCOMPARE(page.preLayoutMode(), 0);
}

void TestPageActions::callPreLayoutNeedsCurrentWall()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    // Called directly: this slot needs a current wall but no sending button.
    page.slotOnCallPreLayoutButtonClick();
    QVERIFY(signals_.log.isEmpty());
    page.slotOnWallChange(1, 2);
    // Drops the wallChange(1,2) entry of the line above.
    signals_.log.clear();
    page.slotOnCallPreLayoutButtonClick();
    QCOMPARE(signals_.log, QStringList{"callPreLayout()"});
}

void TestPageActions::audioModeSelect_data()
{
    QTest::addColumn<int>("audioMode");
    QTest::addColumn<int>("sent");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 2;
    // Modes 0 to 2 are sent as they are; a value on either side of that range falls back to 0 and
    // is still sent, not ignored.
    QTest::newRow("5 taken as 0") << 5 << 0;
    QTest::newRow("-1 taken as 0") << -1 << 0;
}

void TestPageActions::audioModeSelect()
{
    QFETCH(int, audioMode);
    QFETCH(int, sent);
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    // Selected in advance with a mode of its own, so the test can see it lose the mark. It is
    // never clicked, so its 9 is not sent.
    auto *other = new WallAudioModeButton(&page);
    other->audioMode = 9;
    other->onSelect(true);
    auto *button = new WallAudioModeButton(&page);
    button->audioMode = audioMode;
    for (WallAudioModeButton *b : {other, button}) {
        // Neither button is given a group id, yet the selection moves from one to the other.
        page.addControl({b, kAudioModeType, 0, page.objectName(), QString(), QString()});
        QObject::connect(b, SIGNAL(clicked()), &page, SLOT(slotAudioModeSelect()));
    }
    button->click();
    QCOMPARE(signals_.log, QStringList{QString("audioModeChange(%1)").arg(sent)});
    QVERIFY(button->isSelected());
    QVERIFY(!other->isSelected());
}

// The chosen stream is stored as the setting; the page sends nothing.
void TestPageActions::sourceModeSelectStores()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    QVector<SourceModeButton *> buttons;
    for (int mode : {0, 1}) {
        auto *button = new SourceModeButton(&page);
        button->sourceMode = mode;
        page.addControl({button, kSourceModeType, 0, page.objectName(), QString(), QString()});
        QObject::connect(button, SIGNAL(clicked()), &page, SLOT(slotSourceModeSelect()));
        buttons << button;
    }
    buttons[0]->onSelect(true);
    buttons[1]->click();
    QCOMPARE(UIData::instance()->getSourceMode(), 1);
    // Reads the row itself, so the value is known to be written out and not only held by the
    // settings object. Comparing with a list of one entry also demands exactly one row.
    QCOMPARE(m_db->mainRows("SELECT value FROM dp_sys_config WHERE name = 'sys_setting' AND \"key\" = 'source_mode'"),
             QStringList{"1"});
    QVERIFY(!buttons[0]->isSelected());
    QVERIFY(buttons[1]->isSelected());
    QVERIFY(signals_.log.isEmpty());
}

// Slots that read a button's values do nothing for a sender of another class.
void TestPageActions::selectionSlotsCheckTheSender()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    // Registered under the audio mode type although its class is another, so a slot that trusted
    // the registered type would read values the button does not have.
    auto *wrong = new FeatureButton(&page);
    wrong->onSelect(true);
    page.addControl({wrong, kAudioModeType, 0, page.objectName(), QString(), QString()});
    // One click runs all six slots, in the order they are connected.
    for (const char *slot : {SLOT(slotOnPreLayoutModeButtonClick()), SLOT(slotAudioModeSelect()),
                             SLOT(slotSourceModeSelect()), SLOT(slotOnToTopButtonClick()),
                             SLOT(slotOnPageButtonClick()), SLOT(slotOnOpenProcessButtonClick())})
        QObject::connect(wrong, SIGNAL(clicked()), &page, slot);
    // Shown so that the checks below can tell: the page button slot would hide the page, the
    // pre-layout slot would change the mode and the process slot would fill m_starts.
    page.show();
    wrong->click();
    QVERIFY(signals_.log.isEmpty());
    QVERIFY(wrong->isSelected());
    QVERIFY(page.isVisible());
    QCOMPARE(page.preLayoutMode(), 0);
    QVERIFY(m_starts.isEmpty());
}

void TestPageActions::audioDataRelaysInOrder()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    LogCapture log;
    // From the third argument on: status 1, mute 0, volume 35 and the text "x". Status is used
    // twice, first alone for the switch and last together with the text. No current wall is set,
    // and the relay works all the same.
    page.slotAudioData(1, 7, 1, 0, 35, "x");
    QCOMPARE(signals_.log, (QStringList{"getAudioSwitchData(1)", "getAudioMuteData(0)", "getAudioVolumeData(35)",
                                        "getAudioStatusData(1,x)"}));
    QVERIFY(log.lines().contains("PageWidget::slotAudioData status: 1 mute: 0 volume: 35"));
}

// Reports of the stack and the wall selector reach the page's state and its buttons.
void TestPageActions::stateRelays()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    page.slotOnWallChange(0, 4);
    QCOMPARE(page.currentWallType(), 0);
    QCOMPARE(page.currentWallId(), 4);
    // The report names wall 1/7 while the current wall is 0/4, and the mode is still passed on:
    // the relay does not filter by current wall.
    page.slotAudioModeData(1, 7, 2);
    QCOMPARE(signals_.log, (QStringList{"wallChange(0,4)", "getAudioModeData(2)"}));
}

void TestPageActions::audioChanges_data()
{
    // The slot is given by name because the slots differ in parameter type. In audioChange the
    // first number tells what changed: 0 the switch, 1 the volume, 2 the mute.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("line");
    QTest::newRow("switch on") << "slotOnAudioSwitch" << 1 << "audioChange(0,1)" << "slotOnAudioSwitch: true";
    QTest::newRow("switch off") << "slotOnAudioSwitch" << 0 << "audioChange(0,0)" << "slotOnAudioSwitch: false";
    // Any status but 0 counts as on, so 5 is sent as 1 while the log keeps the 5 that came in.
    QTest::newRow("status 5") << "slotOnAudioStatusChange" << 5 << "audioChange(0,1)" << "slotOnAudioStatusChange: 5";
    QTest::newRow("status 0") << "slotOnAudioStatusChange" << 0 << "audioChange(0,0)" << "slotOnAudioStatusChange: 0";
    // The mute value is turned round: status 0 is sent as 1 and status 1 as 0.
    QTest::newRow("mute status 0") << "slotOnAudioMute" << 0 << "audioChange(2,1)" << "slotOnAudioMute: 0";
    QTest::newRow("mute status 1") << "slotOnAudioMute" << 1 << "audioChange(2,0)" << "slotOnAudioMute: 1";
    QTest::newRow("volume 35") << "slotOnAudioVolumeChange" << 35 << "audioChange(1,35)"
                               << "slotOnAudioVolumeChange: 35";
}

void TestPageActions::audioChanges()
{
    QFETCH(QString, slot);
    QFETCH(int, value);
    QFETCH(QString, expected);
    QFETCH(QString, line);
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    LogCapture log;
    // Kept in a variable because invokeMethod() takes a plain char pointer. The Q_ARG type must
    // match the slot's parameter, bool for the switch and int for the rest, or the call returns
    // false.
    const QByteArray name = slot.toLatin1();
    if (slot == "slotOnAudioSwitch")
        QVERIFY(QMetaObject::invokeMethod(&page, name.constData(), Q_ARG(bool, value != 0)));
    else
        QVERIFY(QMetaObject::invokeMethod(&page, name.constData(), Q_ARG(int, value)));
    QCOMPARE(signals_.log, QStringList{expected});
    // On failure the captured log is printed, which shows the wording that was really written.
    QVERIFY2(log.lines().contains(line), qPrintable(log.lines().join('\n')));
}

// The mute button reaches the page through its own status signal.
void TestPageActions::forwardingSlots()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    auto *mute = new WallAudioMuteButton(&page);
    QObject::connect(mute, SIGNAL(signalStatusChange(int)), &page, SLOT(slotOnAudioMute(int)));
    // Given a known status before the click, so the button does not start from whatever its
    // default is.
    mute->setStatus(1);
    mute->click();
    auto *rows = new ShowNumButton(&page);
    rows->row = 3;
    rows->col = 4;
    QObject::connect(rows, SIGNAL(signalSetMartix(int, int)), &page, SLOT(slotOnMatricDivBtnClicked(int, int)));
    rows->click();
    auto *next = new MatrixPageButton(&page);
    next->direction = -1;
    QObject::connect(next, SIGNAL(signalSetDirection(int)), &page, SLOT(slotOnMatricPageBtnClicked(int)));
    next->click();
    // The mute value is worked out from the status the button has after the click, so the test
    // does not fix how a click changes it: status 0 gives audioChange(2,1), any other gives
    // audioChange(2,0). The direction -1 passes through with its sign.
    QCOMPARE(signals_.log, (QStringList{QString("audioChange(2,%1)").arg(mute->status() == 0 ? 1 : 0),
                                        "setMatrixDiv(3,4)", "setMatrixNext(-1)"}));
}

// The grid record goes on by value and both vectors by reference.
void TestPageActions::wallGridForwardsTheSameVectors()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    auto *button = new GridSettingButton(&page);
    // The empty braces zero the fields that are not set below.
    GridSettingData data {};
    data.row = 2;
    data.col = 3;
    data.walltype = 1;
    button->setGridData(data, {QRect(0, 0, 10, 10), QRect(10, 0, 10, 10)});
    // The vectors are non-const references, which works only with a direct connection; a queued
    // one would have to copy them.
    QObject::connect(button, SIGNAL(signalGridModeSetting(GridSettingData, QVector<QRect> &, QVector<MarkInfo> &)),
                     &page, SLOT(slotOnSetWallGrid(GridSettingData, QVector<QRect> &, QVector<MarkInfo> &)));
    int calls = 0;
    QObject::connect(&page, &PageWidget::signalSetWallGrid,
                     [&](GridSettingData got, QVector<QRect> &rects, QVector<MarkInfo> &marks) {
                         // Counted before the checks because a failed QCOMPARE in a lambda leaves
                         // only the lambda. The count afterwards proves that the handler ran, and
                         // ran once.
                         ++calls;
                         QCOMPARE(got.row, 2);
                         QCOMPARE(got.col, 3);
                         QCOMPARE(got.walltype, 1);
                         // Compares addresses, not contents: a receiver that writes to the vectors
                         // changes the button's own.
                         QCOMPARE(&rects, &button->vecRect);
                         QCOMPARE(&marks, &button->vecMark);
                     });
    button->click();
    QCOMPARE(calls, 1);
}

void TestPageActions::toTopButton_data()
{
    QTest::addColumn<int>("toTop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1") << 1 << "toTop(1)";
    QTest::newRow("no to_top key: 0") << 0 << "toTop(0)";
    // The value is neither limited to 0 and 1 nor turned into a yes or no.
    QTest::newRow("7 as given") << 7 << "toTop(7)";
}

void TestPageActions::toTopButton()
{
    QFETCH(int, toTop);
    QFETCH(QString, expected);
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    auto *button = new ToTopButton(&page);
    // The row for a missing key depends on this default.
    QCOMPARE(button->toTop, 0);
    button->toTop = toTop;
    QObject::connect(button, SIGNAL(clicked()), &page, SLOT(slotOnToTopButtonClick()));
    button->click();
    QCOMPARE(signals_.log, QStringList{expected});
}

// The page is hidden before the switch is asked for.
void TestPageActions::pageButtonHidesThenSwitches()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    // A page that was never shown counts as hidden already, so without this the check would prove
    // nothing.
    page.show();
    auto *button = new PageButton(&page);
    button->targetPage = "b.json";
    QObject::connect(button, SIGNAL(clicked()), &page, SLOT(slotOnPageButtonClick()), Qt::QueuedConnection);
    QStringList seen;
    // The state is read inside the handler, at the moment of the signal; looking only after the
    // click could not tell which of the two came first.
    QObject::connect(&page, &PageWidget::signalSwitchPage,
                     [&](const QString &file) { seen << QString("%1 hidden=%2").arg(file).arg(page.isHidden()); });
    button->click();
    runQueued();
    QCOMPARE(seen, QStringList{"b.json hidden=1"});
    QVERIFY(page.isHidden());
}

// The manager shows the page again when no page has the target file.
void TestPageActions::pageButtonWithManagerAndNoTarget()
{
    // Declared before the page so that it outlives it.
    PageManager manager;
    PageWidget page(1, 1, m_env->path("missing.json"));
    QObject::connect(&page, &PageWidget::signalSwitchPage, &manager, &PageManager::slotSwitchPage);
    page.show();
    auto *button = new PageButton(&page);
    button->targetPage = "nowhere.json";
    QObject::connect(button, SIGNAL(clicked()), &page, SLOT(slotOnPageButtonClick()), Qt::QueuedConnection);
    button->click();
    runQueued();
    // The page slot hides the page before it emits, so being visible here means that the manager
    // brought it back. Otherwise a wrong target would leave no page on the screen.
    QVERIFY(!page.isHidden());
}

// Codes 4082 and 4083 reach the manager's function-setting slot.
void TestPageActions::displayPowerReachesManager()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    QSignalSpy spy(&page, &PageWidget::signalFuncSetting);
    addFeature(page, 4082, 0)->click();
    addFeature(page, 4083, 0)->click();
    // Both clicks are waiting by now; one call delivers them in click order, so 4 is recorded
    // before 5.
    runQueued();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0), (QVariantList{4, 0}));
    QCOMPARE(spy.at(1), (QVariantList{5, 0}));
}

// Only a stack's report counts, and the page remembers which stack made it; a wall
// change keeps the node.
void TestPageActions::currentNodeNeedsSender()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    // A direct call has no sender, so the report is dropped: the address stays empty and the type
    // 0.
    page.slotGetCurrentNode("127.0.0.5", 53);
    QCOMPARE(page.currentNodeIp(), QString());
    QCOMPARE(page.currentNodeType(), 0);
    QVERIFY(!page.nodeReporter());

    auto *stack = new StackStandIn(&page);
    // The result is checked because a text-based connect() that finds no match only prints a
    // warning, and the later checks would then fail for an unclear reason.
    QVERIFY(QObject::connect(stack, SIGNAL(signalGetCurrentNode(QString, int)), &page,
                             SLOT(slotGetCurrentNode(QString, int))));
    emit stack->signalGetCurrentNode("127.0.0.6", 53);
    QCOMPARE(page.currentNodeIp(), QString("127.0.0.6"));
    QCOMPARE(page.currentNodeType(), 53);
    QCOMPARE(page.nodeReporter(), stack);
    page.slotOnWallChange(0, 2);
    QCOMPARE(page.currentNodeIp(), QString("127.0.0.6"));
    QCOMPARE(page.nodeReporter(), stack);
    // The page does not own its reporter, so the stored pointer has to become null when the stack
    // goes; a plain pointer would dangle.
    delete stack;
    QVERIFY(!page.nodeReporter());
}

void TestPageActions::pageTurnReachesEverySourceTab_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shown");
    QTest::newRow("index 1: the source tree") << 1 << 1;
    // An index without a panel leaves the tab on the one it shows, here 0.
    QTest::newRow("index 2: no such panel") << 2 << 0;
}

void TestPageActions::pageTurnReachesEverySourceTab()
{
    QFETCH(int, index);
    QFETCH(int, shown);
    PlainVideoViews plainViews;
    QCOMPARE(m_db->mainExec("INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', 'x')"), 0);
    // The two literals join into one text; the comma at the end of the first separates the
    // elements. The second tab starts at x 300, where the first, 300 wide, ends.
    const QString file = writePage(R"({"type":"SourceTab","name":"t1","w":300,"h":400},)"
                                   R"({"type":"SourceTab","name":"t2","x":300,"w":300,"h":400})");
    QVERIFY(!file.isEmpty());
    PageWidget page(1, 1, file);
    QVector<SourceStackedWidget *> tabs;
    // Picked by class from the control records, so the test does not rely on the order or names of
    // the controls.
    for (const ControlRecord &record : page.controls())
        if (auto *tab = qobject_cast<SourceStackedWidget *>(record.widget))
            tabs << tab;
    // Must come before tabs[0] and tabs[1] are used, since indexing past the end is undefined.
    QCOMPARE(tabs.size(), 2);
    auto *button = new PageTurnWidgetButton(&page);
    button->index = index;
    // Signal to signal: the button's number is emitted again by the page, and both tabs follow
    // that one page signal.
    QObject::connect(button, SIGNAL(signalPageTurn(int)), &page, SIGNAL(signalPageTurn(int)));
    button->click();
    QCOMPARE(tabs[0]->currentIndex(), shown);
    QCOMPARE(tabs[1]->currentIndex(), shown);
}

void TestPageActions::urlButton_data()
{
    QTest::addColumn<QString>("webUrl");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("refused");
    // Empty means that no address is configured: nothing is opened, and it is not logged as a
    // refusal either.
    QTest::newRow("empty: nothing") << "" << QStringList() << false;
    QTest::newRow("https") << "https://example.org/" << QStringList{"https://example.org/"} << false;
    // QUrl writes the scheme in lower case, so the opened text differs from the setting; port,
    // path and query stay the same.
    QTest::newRow("http upper-case scheme") << "HTTP://127.0.0.1:8080/a?b=1"
                                            << QStringList{"http://127.0.0.1:8080/a?b=1"} << false;
    QTest::newRow("file") << "file:///etc/passwd" << QStringList() << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << QStringList() << true;
    // Read as a relative path with an empty scheme; the page does not add http by itself.
    QTest::newRow("no scheme") << "example.org" << QStringList() << true;
    // The scheme alone is not enough: with three slashes the host is empty and the rest is a path.
    QTest::newRow("http without host") << "http:///etc/passwd" << QStringList() << true;
}

// The configured address is opened, not the button's own list, and only over the web.
void TestPageActions::urlButton()
{
    QFETCH(QString, webUrl);
    QFETCH(QStringList, opened);
    QFETCH(bool, refused);
    UIData::instance()->setWebUrl(webUrl);
    PageWidget page(1, 1, m_env->path("missing.json"));
    auto *button = new OpenUrlButton(&page);
    // Differs from each configured address, so opening this list by mistake would show up in
    // m_urls.
    button->urls = {"https://own.example/"};
    QObject::connect(button, SIGNAL(clicked()), &page, SLOT(slotOnOpenUrlButtonClick()), Qt::QueuedConnection);
    // Started before the direct call, so a refusal logged there would be counted as well.
    LogCapture log;
    // Called without a click it does nothing.
    page.slotOnOpenUrlButtonClick();
    QVERIFY(m_urls.isEmpty());
    button->click();
    runQueued();
    QCOMPARE(m_urls, opened);
    QCOMPARE(log.count("Refused to open a web address"), refused ? 1 : 0);
}

// Each command line runs without a shell; a program in the data folder, which packages
// write, is refused, also when reached through a link.
void TestPageActions::processButton()
{
    PageWidget page(1, 1, m_env->path("missing.json"));
    const QString dataDir = m_env->path("Resources/data");
    QVERIFY(QDir().mkpath(dataDir + "/bin"));
    QVERIFY(writeFile(dataDir + "/bin/tool", "#!/bin/sh\n"));
    // Made executable so that a refusal comes from where the file lies and not from a missing
    // permission.
    QVERIFY(QFile::setPermissions(dataDir + "/bin/tool", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The link lies outside the data folder and points into it, so comparing the written path
    // alone would let it through.
    QVERIFY(QFile::link(dataDir + "/bin/tool", m_env->path("outside-link")));
    auto *button = new OpenProcessButton(&page);
    // Of seven entries one is empty and skipped, three start and three are refused: the plain
    // path, the one with "..", and the link. Double quotes keep "two words" together as one
    // argument; single quotes are ordinary characters and stay in 'x;rm', and the ';' ends
    // nothing. A bare name such as printf is accepted.
    button->processes = {"/bin/echo a b", "", "\"/bin/echo\" \"two words\" 'x;rm'", "./Resources/data/bin/tool -v",
                         "Resources/data/../data/bin/tool", "./outside-link", "printf %s"};
    QObject::connect(button, SIGNAL(clicked()), &page, SLOT(slotOnOpenProcessButtonClick()), Qt::QueuedConnection);
    LogCapture log;
    button->click();
    runQueued();
    QCOMPARE(m_starts, (QStringList{"/bin/echo|a|b", "/bin/echo|two words|'x;rm'", "printf|%s"}));
    QCOMPARE(log.count("Refused to start a program from the data folder"), 3);
}

void TestPageActions::oneLineSlots()
{
    // These slots are called without a sender and with no wall set, so they must not need either.
    PageWidget page(1, 1, m_env->path("missing.json"));
    PageSignals signals_(&page);
    for (const char *slot :
         {"slotOnToTop", "slotOnToBottom", "slotAudioVideoModeClick", "slotVideoModeClick", "slotFreeOpenModeClick",
          "slotAdsorbModeClick", "slotOpenOverlayModeClick", "slotOpenRelaceModeClick", "slotHideAllScreen",
          "slotRS232Open", "slotRS232Close", "slotOnCleanButtonClick", "slotOnCleanAllButtonClick",
          "slotOnAllFullButtonClick", "slotOnHomeButtonClick", "slotOnFilePageTurnButtonClick"})
        QVERIFY(QMetaObject::invokeMethod(&page, slot));
    // Like the home and file page slots in the list above, this one must be callable but emits
    // none of the recorded signals: 17 calls leave 14 entries.
    QVERIFY(QMetaObject::invokeMethod(&page, "slotOnVideoStatusChange", Q_ARG(int, 1)));
    QCOMPARE(signals_.log,
             (QStringList{"toTop(1)", "toTop(0)", "audioModeChange(0)", "audioModeChange(1)", "freeOpenModeChange(1)",
                          "freeOpenModeChange(0)", "openOverlayModeChange(1)", "openOverlayModeChange(0)",
                          "hideAllScreen()", "funcSetting(4,0)", "funcSetting(5,0)", "cleanScreen()",
                          "cleanAllScreen()", "openFullScreen()"}));

    // Called from inside the loop, as exit() needs one to end; the result is 0, the same as for
    // feature code 134.
    QCOMPARE(runLoopUntilExit([&page] { page.slotExit(); }), 0);
}

// Creates the application object that widgets need and that runLoopUntilExit() runs. The moc
// include has to follow the two Q_OBJECT classes, since it contains their generated code.
QTEST_MAIN(TestPageActions)
#include "tst_pageactions.moc"
