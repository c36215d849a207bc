/*
 * Checks the control type table and the name lookup that page elements depend on. One test walks
 * the table itself, holding its ids, its exact spellings and its round trip through the lookup to
 * a fixed list. The other feeds the lookup single names, row by row, including ones that must not
 * match. Neither test changes any state, so they can run in any order.
 */
#include "pages/controltype.h"

#include <QSet>
#include <QtTest>

class TestControlType : public QObject
{
    Q_OBJECT
private slots:
    void tableIsFixed();
    void lookup_data();
    void lookup();
};

void TestControlType::tableIsFixed()
{
    const ControlTypeInfo *table = controlTypeTable();
    QSet<int> ids;
    QSet<QString> names;
    for (int i = 0; i < kControlTypeCount; ++i) {
        ids.insert(table[i].id);
        // Lower case makes names that differ only in case collapse into one, as the lookup cannot
        // tell them apart.
        names.insert(table[i].name.toLower());
        QCOMPARE(getControlType(table[i].name), table[i].id);
    }
    QCOMPARE(ids.size(), 59);
    QCOMPARE(names.size(), 59);
    QVERIFY(!ids.contains(32));
    // With exactly 59 distinct ids, finding 0 to 59 except 32 also rules out any id outside that
    // range.
    for (int id = 0; id <= 59; ++id)
        QCOMPARE(ids.contains(id), id != 32);

    // The names page files use, in id order; "" marks the id without a name.
    const QStringList names59 = {
        "Page", "ImageLabel", "Label", "TimeLabel", "AudioLabel", "Button", "HomeButton", "OpenUrlButton",
        "OpenProcessButton", "CmdButton", "CmdPressButton", "CmdProgress", "MoreCmdButton", "MatrixButton",
        "CleanButton", "ToTopButton", "OSDButton", "BackgroundImageButton", "SceneSaveButton", "PlanSaveButton",
        "PlanStopButton", "CallPreLayoutButton", "PreLayoutModeButton", "PageButton", "GridSettingButton",
        "AllGridSettingButton", "MatrixDivBtn", "MatrixNodeDivBtn", "Screenbuttongroup", "VirWall", "Matrix",
        "SceneList", "", "SourceTab", "PreviewFrame", "SourceGroup", "SourceList", "SearchWidget",
        "AudioVolumeWidget", "WallAudioSwitchWidget", "AudioButton", "AudioModeButton", "SourceModeButton",
        "WallAudioMuteWidget", "WinInfoButton", "WinToBottomButton", "SourceTurnButton", "MatrixPageBtn",
        "CleanAllMatrixButton", "AllFullButton", "PtzButton", "FilePageTurnButton", "VideoButton",
        "VideoProgress", "KvmButton", "CmdStatusButton", "CmdCommonStatusButton", "FeatureButton",
        "MouseKeyButton", "VideoWidget"};
    // The position in this list is the id, so a dropped entry would shift all later names; the
    // blank at 32 keeps "SourceTab" at 33.
    QCOMPARE(names59.size(), 60);
    for (int i = 0; i < kControlTypeCount; ++i)
        QCOMPARE(table[i].name, names59.at(table[i].id));
}

void TestControlType::lookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::newRow("exact") << "VirWall" << 29;
    QTest::newRow("lower") << "virwall" << 29;
    QTest::newRow("upper") << "VIRWALL" << 29;
    // Case is ignored but spaces are not trimmed; -1 means no match.
    QTest::newRow("leading space") << " VirWall" << -1;
    QTest::newRow("trailing space") << "VirWall " << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("unknown") << "Slider" << -1;
    // 0 is a real id, so a failed lookup must be tested against -1, not zero.
    QTest::newRow("page") << "page" << 0;
    QTest::newRow("group mixed case") << "ScreenButtonGroup" << 28;
    QTest::newRow("matrix") << "Matrix" << 30;
    QTest::newRow("scene list") << "SceneList" << 31;
    QTest::newRow("preview frame") << "PreviewFrame" << 34;
    QTest::newRow("last") << "VideoWidget" << 59;
}

void TestControlType::lookup()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QCOMPARE(getControlType(name), id);
}

QTEST_APPLESS_MAIN(TestControlType)
#include "tst_controltype.moc"
