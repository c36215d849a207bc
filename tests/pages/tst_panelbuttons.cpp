// The panel-button classes on their own: start values, what their own clicks send, the
// looks set from reported state, and showing and hiding by the current wall's kind.
#include "pages/panelbuttons.h"

#include "logcapture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Checks the panel buttons one at a time, each built directly by its test and driven by a click,
// by onWallChange() or by a slot that takes reported state. The result is then read from the
// button's signals, its hidden flag, or its selected or status value. Qt Test runs the private
// slots as tests, and a slot ending in _data fills the table its partner reads through QFETCH, so
// column names and types must agree in both. Buttons are created afresh inside each test, so no
// state carries over between them.
class TestPanelButtons : public QObject
{
    Q_OBJECT
private slots:
    void startValues();
    void selectorsHaveNoPressLook();
    void ownClickSignals();
    void debugLines_data();
    void debugLines();
    void gridButtonByWallType_data();
    void gridButtonByWallType();
    void matrixOnlyButtons_data();
    void matrixOnlyButtons();
    void preLayoutButtonsWallOnly();
    void statusMapping_data();
    void statusMapping();
    void audioSwitchMapping();
    void preLayoutModeLook_data();
    void preLayoutModeLook();
    void groupReports();
    void audioAndSourceModeLook();
};

void TestPanelButtons::startValues()
{
    PtzButton ptz;
    // Preset and speed start at 1, unlike the ids, types and directions below, which start at 0.
    QCOMPARE(ptz.preset, 1);
    QCOMPARE(ptz.speed, 1);
    FeatureButton feature;
    QCOMPARE(feature.featureType, 0);
    QCOMPARE(feature.featureIntValue, 0);
    QVERIFY(feature.featureStringValue.isEmpty());
    QCOMPARE(feature.groupId(), 0);
    GridSettingButton grid;
    QCOMPARE(grid.gridSettingData.walltype, 0);
    QCOMPARE(grid.gridSettingData.row, 0);
    QVERIFY(grid.vecRect.isEmpty());
    QVERIFY(grid.vecMark.isEmpty());
    QVERIFY(OpenUrlButton().urls.isEmpty());
    QVERIFY(OpenProcessButton().processes.isEmpty());
    QVERIFY(PageButton().targetPage.isEmpty());
    QCOMPARE(KvmButton().classification, 0);
    QCOMPARE(ToTopButton().toTop, 0);
    QCOMPARE(MatrixPageButton().direction, 0);
    // Plain buttons keep the press look.
    QCOMPARE(HomeButton().pressEnable(), 1);
    QCOMPARE(feature.pressEnable(), 1);
}

void TestPanelButtons::selectorsHaveNoPressLook()
{
    // These selectors answer 0 where plain buttons answer 1. The tests further down show that
    // their selected look follows the mode reported to them.
    QCOMPARE(PreLayoutModeButton().pressEnable(), 0);
    QCOMPARE(WallAudioModeButton().pressEnable(), 0);
    QCOMPARE(SourceModeButton().pressEnable(), 0);
}

// What each class sends by itself on a click, with its values.
void TestPanelButtons::ownClickSignals()
{
    HomeButton home;
    // The spy must exist before the click, since it records only what is emitted after its
    // construction. The signal is emitted inside click(), so the count can be read at once without
    // running an event loop.
    QSignalSpy back(&home, &HomeButton::signalBackHome);
    home.click();
    QCOMPARE(back.count(), 1);

    CleanButton clean;
    QSignalSpy closeAll(&clean, &CleanButton::CloseAllWindow);
    clean.click();
    QCOMPARE(closeAll.count(), 1);

    CleanAllMatrixButton cleanAll;
    QSignalSpy closeAllMatrix(&cleanAll, &CleanAllMatrixButton::CloseAllWindow);
    cleanAll.click();
    QCOMPARE(closeAllMatrix.count(), 1);

    AllFullButton full;
    QSignalSpy fullScreen(&full, &AllFullButton::signalOpenFullScreen);
    full.click();
    QCOMPARE(fullScreen.count(), 1);

    ShowNumButton split;
    // Row and column differ on purpose: the signal must carry {3, 2}, row first, and swapped
    // arguments would fail the comparison.
    split.row = 3;
    split.col = 2;
    QSignalSpy matrix(&split, &ShowNumButton::signalSetMartix);
    split.click();
    QCOMPARE(matrix.count(), 1);
    QCOMPARE(matrix.at(0), (QVariantList{3, 2}));

    PageTurnWidgetButton turn;
    turn.index = 1;
    QSignalSpy pageTurn(&turn, &PageTurnWidgetButton::signalPageTurn);
    turn.click();
    QCOMPARE(pageTurn.count(), 1);
    QCOMPARE(pageTurn.at(0), QVariantList{1});

    MatrixPageButton next;
    next.direction = 1;
    // The signal is declared in the base class DirectionButton, so the spy names it there while
    // watching a MatrixPageButton.
    QSignalSpy direction(&next, &DirectionButton::signalSetDirection);
    next.click();
    QCOMPARE(direction.count(), 1);
    QCOMPARE(direction.at(0), QVariantList{1});

    // The page switches on clicked(); the button's own signal stays silent.
    PageButton page;
    QSignalSpy changePage(&page, &PageButton::signalChangePage);
    page.click();
    QCOMPARE(changePage.count(), 0);

    GridSettingButton grid;
    // The empty braces value-initialise the struct, so fields this test does not set hold no
    // leftover memory.
    GridSettingData data {};
    data.mode = 4;
    data.row = 2;
    data.col = 2;
    data.tw = 1920;
    data.th = 1080;
    data.walltype = 2;
    // The rectangles are the top-left and bottom-right cells of a 2 x 2 split of 1920 x 1080: 1920
    // / 2 = 960 and 1080 / 2 = 540. No marks are passed, so the signal has to deliver an empty
    // mark list.
    grid.setGridData(data, {QRect(0, 0, 960, 540), QRect(960, 540, 960, 540)});
    int calls = 0;
    // A lambda receives this signal because its lists arrive as non-const references, which
    // QSignalSpy cannot record.
    connect(&grid, &GridSettingButton::signalGridModeSetting,
            [&](GridSettingData got, QVector<QRect> &rects, QVector<MarkInfo> &marks) {
                // Counted before the comparisons, because a failing QCOMPARE returns from the
                // lambda only. The check after the click then tells whether the signal came
                // exactly once.
                ++calls;
                QCOMPARE(got.mode, 4);
                QCOMPARE(got.tw, 1920);
                QCOMPARE(got.walltype, 2);
                QCOMPARE(rects, (QVector<QRect>{QRect(0, 0, 960, 540), QRect(960, 540, 960, 540)}));
                QVERIFY(marks.isEmpty());
            });
    grid.click();
    QCOMPARE(calls, 1);
}

void TestPanelButtons::debugLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("scene save") << "SceneSaveButton::onClicked()";
    QTest::newRow("plan save") << "PlanSaveButton::onClicked()";
    QTest::newRow("plan stop") << "PlanStopButton::onClicked()";
    QTest::newRow("kvm") << "KvmButton::onClicked()";
}

// The row's text serves twice: its prefix picks the class to build, and the whole of it is the
// expected log line. A new row needs its own branch here, or it falls through to KvmButton.
void TestPanelButtons::debugLines()
{
    QFETCH(QString, line);
    std::unique_ptr<MyQButton> button;
    if (line.startsWith("Scene"))
        button.reset(new SceneSaveButton);
    else if (line.startsWith("PlanSave"))
        button.reset(new PlanSaveButton);
    else if (line.startsWith("PlanStop"))
        button.reset(new PlanStopButton);
    else
        button.reset(new KvmButton);
    // Capture starts after the button is built, so anything logged during construction stays out.
    // The click must log this one line and nothing more.
    LogCapture log;
    button->click();
    QCOMPARE(log.lines(), QStringList{line});
}

// By number, layout 1 hides on wall types 1 and 5 and shows on 0; layout 2 hides on 0 and shows on
// 1 and -1; layout 0 shows on both 0 and 1.
void TestPanelButtons::gridButtonByWallType_data()
{
    QTest::addColumn<int>("layoutType");
    QTest::addColumn<int>("wallType");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("matrix layout on a matrix") << 2 << 0 << true;
    QTest::newRow("matrix layout on a wall") << 2 << 1 << false;
    QTest::newRow("wall layout on a wall") << 1 << 1 << true;
    QTest::newRow("wall layout on a matrix") << 1 << 0 << false;
    QTest::newRow("any layout on a wall") << 0 << 1 << false;
    QTest::newRow("any layout on a matrix") << 0 << 0 << false;
    QTest::newRow("wall layout, wall type 5") << 1 << 5 << true;
    QTest::newRow("matrix layout, wall type -1") << 2 << -1 << false;
}

// A layout names the kind it is for and hides where it does not fit; one that was hidden
// shows again.
void TestPanelButtons::gridButtonByWallType()
{
    QFETCH(int, layoutType);
    QFETCH(int, wallType);
    QFETCH(bool, hidden);
    QWidget parent;
    // The parent owns the button and keeps show() from opening it as a window of its own. The
    // parent is never shown, so the test reads isHidden(), the button's own flag, as isVisible()
    // would be false throughout.
    auto *button = new GridSettingButton(&parent);
    GridSettingData data {};
    data.walltype = layoutType;
    button->setGridData(data, {});
    button->hide();
    button->onWallChange(wallType, 3);
    QCOMPARE(button->isHidden(), hidden);
    // The second pass starts from a shown button, so the outcome must depend on the wall type and
    // not on the earlier state.
    button->show();
    button->onWallChange(wallType, 3);
    QCOMPARE(button->isHidden(), hidden);
}

void TestPanelButtons::matrixOnlyButtons_data()
{
    QTest::addColumn<int>("wallType");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("wall") << 1 << true;
    QTest::newRow("matrix") << 0 << false;
    // Type -1 hides these buttons too, whereas a grid button with layout 2 stays shown for it.
    QTest::newRow("none") << -1 << true;
}

void TestPanelButtons::matrixOnlyButtons()
{
    QFETCH(int, wallType);
    QFETCH(bool, hidden);
    QWidget parent;
    auto *split = new ShowNumButton(&parent);
    auto *paging = new MatrixPageButton(&parent);
    // Both starting states are tried: type 0 must bring a hidden button back, and types 1 and -1
    // must hide a shown one.
    for (bool startHidden : {true, false}) {
        split->setHidden(startHidden);
        paging->setHidden(startHidden);
        split->onWallChange(wallType, 1);
        paging->onWallChange(wallType, 1);
        QCOMPARE(split->isHidden(), hidden);
        QCOMPARE(paging->isHidden(), hidden);
    }
}

void TestPanelButtons::preLayoutButtonsWallOnly()
{
    QWidget parent;
    auto *call = new CallPreLayoutButton(&parent);
    auto *mode = new PreLayoutModeButton(&parent);
    call->onWallChange(0, 1);
    mode->onWallChange(0, 1);
    QVERIFY(call->isHidden());
    QVERIFY(mode->isHidden());
    // The same two buttons now get type 1, so they have to return from the hidden state just
    // checked.
    call->onWallChange(1, 1);
    mode->onWallChange(1, 1);
    QVERIFY(!call->isHidden());
    QVERIFY(!mode->isHidden());
}

// For video and audio any non-zero report gives status 1, negatives included (-3 gives 1). Mute is
// inverted: 0 gives 1, while 1 and 2 give 0.
void TestPanelButtons::statusMapping_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("status");
    QTest::newRow("video 0") << "video" << 0 << 0;
    QTest::newRow("video 1") << "video" << 1 << 1;
    QTest::newRow("video -3") << "video" << -3 << 1;
    QTest::newRow("audio 0") << "audio" << 0 << 0;
    QTest::newRow("audio 7") << "audio" << 7 << 1;
    QTest::newRow("mute 0: sound on") << "mute" << 0 << 1;
    QTest::newRow("mute 1") << "mute" << 1 << 0;
    QTest::newRow("mute 2") << "mute" << 2 << 0;
}

// Reported state sets the look without the button's own change signal.
void TestPanelButtons::statusMapping()
{
    QFETCH(QString, kind);
    QFETCH(int, reported);
    QFETCH(int, status);
    // Each report is applied from both statuses, so one run has to change the status and the other
    // has to leave it as it is.
    for (int start : {0, 1}) {
        std::unique_ptr<MyStatusButton> button;
        if (kind == "video")
            button.reset(new VideoButton);
        else if (kind == "audio")
            button.reset(new WallAudioButton);
        else
            button.reset(new WallAudioMuteButton);
        button->setStatus(start);
        // Created after setStatus(), so a signal from preparing the start value is not counted.
        QSignalSpy changed(button.get(), &MyStatusButton::signalStatusChange);
        const char *slot = kind == "video" ? "slotOnSwitchData"
                           : kind == "audio" ? "slotOnGetAudioSwitchData"
                                             : "slotOnGetAudioMuteData";
        // The slots have different names in the three classes, so they are called by name.
        // invokeMethod() returns false if no slot matches the name and the int argument, which
        // fails the test after a rename. Within one thread the call is direct, so the status can
        // be read on the next line.
        QVERIFY(QMetaObject::invokeMethod(button.get(), slot, Q_ARG(int, reported)));
        QCOMPARE(button->status(), status);
        QCOMPARE(changed.count(), 0);
    }
}

void TestPanelButtons::audioSwitchMapping()
{
    WallAudioSwitchButton button;
    QSignalSpy changed(&button, &MySwitchButton::statusChanged);
    // The order 5, 0, -1 makes each later report reverse the state before it, and shows that
    // negative values count as on. The signal must stay silent through all three.
    button.slotOnGetAudioSwitchData(5);
    QVERIFY(button.isChecked());
    button.slotOnGetAudioSwitchData(0);
    QVERIFY(!button.isChecked());
    button.slotOnGetAudioSwitchData(-1);
    QVERIFY(button.isChecked());
    QCOMPARE(changed.count(), 0);
}

void TestPanelButtons::preLayoutModeLook_data()
{
    QTest::addColumn<bool>("startSelected");
    QTest::addColumn<int>("reported");
    QTest::addColumn<bool>("selected");
    QTest::newRow("2 selects") << false << 2 << true;
    QTest::newRow("3 deselects") << true << 3 << false;
    QTest::newRow("2 stays") << true << 2 << true;
}

void TestPanelButtons::preLayoutModeLook()
{
    QFETCH(bool, startSelected);
    QFETCH(int, reported);
    QFETCH(bool, selected);
    PreLayoutModeButton button;
    button.mode = 2;
    // Sets the look before the report. In the row "2 stays" the button is already selected and
    // gets its own mode again, so a slot that merely toggled would fail.
    button.onSelect(startSelected);
    button.onGetModeData(reported);
    QCOMPARE(button.isSelected(), selected);
}

// A group report reaches only the buttons of that group.
void TestPanelButtons::groupReports()
{
    PreLayoutModeButton inGroup;
    inGroup.setGroupId(4);
    inGroup.mode = 1;
    PreLayoutModeButton otherGroup;
    otherGroup.setGroupId(5);
    otherGroup.mode = 1;
    // Arguments are the group, then the mode. Both buttons have mode 1, so only the group, 4
    // against 5, can keep the second one unselected.
    inGroup.onModeChange(4, 1);
    otherGroup.onModeChange(4, 1);
    QVERIFY(inGroup.isSelected());
    QVERIFY(!otherGroup.isSelected());
    // The right group with another mode clears the selection.
    inGroup.onModeChange(4, 2);
    QVERIFY(!inGroup.isSelected());

    SourceModeButton source;
    source.setGroupId(2);
    source.sourceMode = 1;
    // Mode 1 matches but group 3 is not the button's group 2, so the report is ignored.
    source.onSourceModeChange(3, 1);
    QVERIFY(!source.isSelected());
    source.onSourceModeChange(2, 1);
    QVERIFY(source.isSelected());
    source.onSourceModeChange(2, 0);
    QVERIFY(!source.isSelected());
}

void TestPanelButtons::audioAndSourceModeLook()
{
    WallAudioModeButton audio0;
    audio0.audioMode = 0;
    WallAudioModeButton audio2;
    audio2.audioMode = 2;
    // These reports carry no group: both buttons receive the same value, and only the one whose
    // mode equals it ends up selected.
    for (WallAudioModeButton *b : {&audio0, &audio2})
        b->onGetAudioModeData(2);
    QVERIFY(!audio0.isSelected());
    QVERIFY(audio2.isSelected());

    SourceModeButton main;
    main.sourceMode = 0;
    SourceModeButton sub;
    sub.sourceMode = 1;
    // Mode 0 is a real mode, not "none": a report of 0 selects the button whose sourceMode is 0.
    for (SourceModeButton *b : {&main, &sub})
        b->onGetSourceModeData(0);
    QVERIFY(main.isSelected());
    QVERIFY(!sub.isSelected());
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPanelButtons)
#include "tst_panelbuttons.moc"
