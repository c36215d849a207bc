// The scene editor against real scene and plan tables: proposals, the save checks in
// their order, a save and a failed save, deleting with the plan check, apply, the name's
// byte limit, keys, the press outside and the panel's size.
#include "scenes/newsceneframe.h"

#include "core/uidata.h"
#include "db/dboperation.h"
#include "db/matrixscenetable.h"
#include "db/wallplantable.h"
#include "db/wallscenetable.h"
#include "db/wallwindowtable.h"

#include "dialogprompt.h"
#include "hangguard.h"
#include "namelimitcases.h"
#include "scenerows.h"
#include "viewenv.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A cell without an item gives an empty string, so the result has one entry per row and list
// positions match row numbers. The "more" row is included, which is why the slice test cuts the
// list with mid().
QStringList column(const QTableWidget *table, int col)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << (table->item(row, col) ? table->item(row, col)->text() : QString());
    return out;
}

// Reads the table class directly instead of asking the editor, so it shows what was really stored.
// Each entry is number and name, such as "6:morning".
QStringList storedScenes(int wallId)
{
    std::vector<SceneInfo> scenes;
    SQLiteDB::WallSceneTable().Get_SceneInfo(wallId, scenes);
    QStringList out;
    for (const SceneInfo &s : scenes)
        out << QString::number(s.id) + ":" + QString::fromUtf8(s.name);
    return out;
}

// Ticks the row's box from code. The row must have an item in column 0, because there is no null
// check.
void check(QTableWidget *table, int row)
{
    table->item(row, 0)->setCheckState(Qt::Checked);
}

// The editor set to a wall or matrix, once its list is read (by the database thread).
bool opened(NewSceneFrame &editor, int wallType, int wallId)
{
    editor.setWall(wallType, wallId);
    // The wait runs the event loop, which lets the finished read reach the editor. The result is
    // false if it is still reading after kHangGuardMs.
    return QTest::qWaitFor([&editor] { return !editor.reading(); }, kHangGuardMs);
}

// Rows read from the database while `step` runs.
quint64 readBy(const std::function<void()> &step)
{
    // The counter is a running total, so only the difference belongs to the step. A step that
    // starts a read must also wait for it to finish, or its rows are missed.
    const quint64 before = SQLiteDB::Statement::rowsStepped();
    step();
    return SQLiteDB::Statement::rowsStepped() - before;
}

// Builds the number column expected for consecutive scenes: numbers(101, 3) gives "101", "102",
// "103", and a count of 0 gives an empty list.
QStringList numbers(int first, int count)
{
    QStringList out;
    for (int i = first; i < first + count; ++i)
        out << QString::number(i);
    return out;
}

} // namespace

// The view environment and the prompt serve the whole run, while the database is rebuilt and
// seeded for each test, so stored scenes never carry over. Prompts are answered by m_prompt, which
// keeps each as "title|text" for comparison.
class TestSceneEditor : public QObject
{
    Q_OBJECT
    std::unique_ptr<ViewEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    DialogPrompt m_prompt;

    // Wall 1 with a live window; scenes 0, 1 and 5; plan 3 uses scene 5. Matrix 2.
    void seed()
    {
        // A failed check here only leaves seed(), but as init() calls it, Qt Test then skips the
        // test function.
        QCOMPARE(addWall(1), 0);
        const WindowInfo live = windowInfo(1, 1, 0);
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&live), 0);
        QCOMPARE(addWallScene(1, 0, "s0"), 0);
        QCOMPARE(addWallScene(1, 1, "s1"), 0);
        QCOMPARE(addWallScene(1, 5, "s5"), 0);
        PlanInfo plan = planInfo(3, 1, "p", 1);
        // Points the plan's step at scene 5, so deleteBlockedByPlan is refused while deleteChecked
        // can still remove scenes 0 and 1.
        plan.scenes[0].scene_id = 5;
        QCOMPARE(SQLiteDB::WallPlanTable().insertOne(plan), 0);
        QCOMPARE(addMatrix(2, {}), 0);
    }

private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
        // The expected texts below are those of language 0, so it is set before any editor is
        // built.
        UIData::instance()->setLanguage(0);
        Prompt::install(&m_prompt);
    }
    void cleanupTestCase()
    {
        // The installed pointer refers to a member of this object, so it is taken back before the
        // object goes away.
        Prompt::install(nullptr);
        m_env.reset();
    }
    void init()
    {
        // reset() builds the new database before it drops the old one. cleanup() has already
        // emptied the pointer, so two never exist together.
        m_db.reset(new FreshDb);
        // The prompt outlives each test, so old messages and a changed reply must be cleared or
        // they would leak into the next one.
        m_prompt.shown.clear();
        m_prompt.reply = QMessageBox::Yes;
        seed();
    }
    // Runs after the test function has returned, so its local editor is destroyed before the
    // database goes.
    void cleanup() { m_db.reset(); }

    void proposals()
    {
        NewSceneFrame editor;
        QVERIFY(opened(editor, 1, 1));
        QCOMPARE(column(editor.table(), 1), QStringList({"0", "1", "5"}));
        QCOMPARE(column(editor.table(), 2), QStringList({"s0", "s1", "s5"}));
        // The proposal is one above the highest number, not the first gap: 0, 1 and 5 give 6, not
        // 2.
        QCOMPARE(editor.numberEdit()->text(), QString("6"));
        QCOMPARE(editor.nameEdit()->text(), QString("场景_6"));
        QCOMPARE(editor.table()->item(0, 0)->data(Qt::UserRole).toInt(), 0);
        // The flag only stops editing in the view. Code can still call setText() on the item, as
        // renameCutsWholeCharacters does.
        QVERIFY(!(editor.table()->item(0, 2)->flags() & Qt::ItemIsEditable));
        // The matrix's own (empty) list.
        QVERIFY(opened(editor, 0, 2));
        QCOMPARE(editor.table()->rowCount(), 0);
        QCOMPARE(editor.numberEdit()->text(), QString("0"));
        QCOMPARE(editor.nameEdit()->text(), QString("场景_0"));
    }

    void saveRefused_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("number taken") << "1" << "new" << "场景编号不能重复!";
        // Number 7 is free, so only the name can refuse this save.
        QTest::newRow("name taken") << "7" << "s5" << "场景名称不能重复!";
        // Scene 0 comes first: its name decides before scene 1's number.
        QTest::newRow("number of 1, name of 0") << "1" << "s0" << "场景名称不能重复!";
        QTest::newRow("no number") << "" << "new" << "场景编号不能为空!";
        QTest::newRow("no name") << "7" << "" << "场景名称不能为空!";
    }
    void saveRefused()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, message);
        NewSceneFrame editor;
        QVERIFY(opened(editor, 1, 1));
        QSignalSpy saved(&editor, &NewSceneFrame::signalSaveWallScene);
        QSignalSpy updated(&editor, &NewSceneFrame::updateWallScene);
        editor.numberEdit()->setText(number);
        editor.nameEdit()->setText(name);
        editor.onSubmitClicked();
        // The answer arrives later, hence the wait. Comparing the whole list also proves that only
        // one message was shown.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{"提示|" + message}, kHangGuardMs);
        QCOMPARE(saved.count() + updated.count(), 0);
        QCOMPARE(storedScenes(1).size(), 3);
    }

    // The save button stores the live layout; the list and proposal follow; the page hears
    // of it in order. With select-all set the new row is checked too.
    void save()
    {
        NewSceneFrame editor;
        QVERIFY(opened(editor, 1, 1));
        // Both signals write to one list, because two separate spies could count them but not show
        // which came first.
        QStringList order;
        connect(&editor, &NewSceneFrame::updateWallScene, this, [&] { order << "update"; });
        connect(&editor, &NewSceneFrame::signalSaveWallScene, this,
                [&](int t, int w, int s) { order << QString("save %1 %2 %3").arg(t).arg(w).arg(s); });
        editor.onTableWidgetHeadClicked(0);
        QVERIFY(editor.selectAll());
        editor.nameEdit()->setText("morning");
        editor.saveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(order, QStringList({"update", "save 1 1 6"}), kHangGuardMs);
        QCOMPARE(storedScenes(1), QStringList({"0:s0", "1:s1", "5:s5", "6:morning"}));
        // The seed gave wall 1 one live window, so the new scene must hold exactly one window row.
        QCOMPARE(m_db->mainRows("SELECT COUNT(*) FROM dp_wall_scene_window WHERE scene_id = 6"), QStringList{"1"});
        QCOMPARE(editor.table()->rowCount(), 4);
        QCOMPARE(editor.table()->item(3, 0)->checkState(), Qt::Checked);
        QCOMPARE(editor.numberEdit()->text(), QString("7"));
        QVERIFY(m_prompt.shown.isEmpty());
    }

    // Nothing stored: no save reaches the nodes, and the operator is told.
    void saveFails()
    {
        NewSceneFrame editor;
        // The read for the unknown wall still ends, with an empty list. The proposed number and
        // name fill both fields, so the save gets past the empty-field checks and fails at the
        // store.
        QVERIFY(opened(editor, 1, 9)); // no such wall
        QSignalSpy saved(&editor, &NewSceneFrame::signalSaveWallScene);
        QSignalSpy updated(&editor, &NewSceneFrame::updateWallScene);
        editor.onSubmitClicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{"提示|场景保存失败!"}, kHangGuardMs);
        QCOMPARE(saved.count() + updated.count(), 0);
        QCOMPARE(editor.table()->rowCount(), 0);
    }

    void deleteBlockedByPlan()
    {
        NewSceneFrame editor;
        QVERIFY(opened(editor, 1, 1));
        QSignalSpy deleted(&editor, &NewSceneFrame::signalDeleteWallScene);
        QSignalSpy updated(&editor, &NewSceneFrame::updateWallScene);
        // Only scene 5 is in a plan, yet all three are checked: one blocked scene refuses the
        // whole deletion, and scenes 0 and 1 stay as well.
        for (int row = 0; row < 3; ++row)
            check(editor.table(), row);
        editor.onDeleteBtnClicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{"提示|场景存在轮询中,先删除轮询再删除场景!"}, kHangGuardMs);
        QCOMPARE(deleted.count() + updated.count(), 0);
        QCOMPARE(storedScenes(1).size(), 3);
    }

    void deleteChecked()
    {
        NewSceneFrame editor;
        QVERIFY(opened(editor, 1, 1));
        QSignalSpy deleted(&editor, &NewSceneFrame::signalDeleteWallScene);
        QSignalSpy updated(&editor, &NewSceneFrame::updateWallScene);
        editor.onDeleteBtnClicked(); // nothing checked: nothing happens
        QCOMPARE(deleted.count() + updated.count(), 0);
        check(editor.table(), 0);
        check(editor.table(), 1);
        editor.onDeleteBtnClicked();
        // The delete signal comes once per scene, in row order, while the update signal comes once
        // for the whole batch.
        QTRY_COMPARE_WITH_TIMEOUT(deleted.count(), 2, kHangGuardMs);
        QCOMPARE(deleted.at(0), QVariantList({1, 1, 0}));
        QCOMPARE(deleted.at(1), QVariantList({1, 1, 1}));
        QCOMPARE(updated.count(), 1);
        QCOMPARE(storedScenes(1), QStringList{"5:s5"});
        QCOMPARE(column(editor.table(), 1), QStringList{"5"});
        // Gives a late prompt the chance to appear before the list is checked for being empty.
        QApplication::processEvents();
        QVERIFY(m_prompt.shown.isEmpty());
    }

    void apply()
    {
        NewSceneFrame editor;
        QVERIFY(opened(editor, 1, 1));
        QSignalSpy applied(&editor, &NewSceneFrame::signalApplyWallScene);
        m_prompt.reply = QMessageBox::No;
        editor.onApplyBtnClicked();
        // There is no wait here, so the question must be answered and any signal sent within the
        // click handler itself.
        QCOMPARE(applied.count(), 0);
        m_prompt.reply = QMessageBox::Yes;
        editor.onApplyBtnClicked();
        QCOMPARE(applied.count(), 1);
        QCOMPARE(applied.first(), QVariantList({1, 1, 0}));
        QCOMPARE(m_prompt.shown.last(), QString("提示|确定要将所有场景应用下发到节点吗？"));
    }

    void nameLimit_data() { addNameLimitRows(); }
    void nameLimit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        NewSceneFrame editor;
        QVERIFY(opened(editor, 1, 1));
        enterName(editor.nameEdit(), typed);
        QTRY_COMPARE_WITH_TIMEOUT(editor.nameEdit()->text(), kept, kHangGuardMs);
        // After the cut the cursor must stand behind the last kept character, so that typing goes
        // on at the end.
        QCOMPARE(editor.nameEdit()->cursorPosition(), kept.size());
    }

    // A name typed into the table past the limit is cut at a whole character once the
    // operator agrees, and stored so.
    void renameCutsWholeCharacters()
    {
        NewSceneFrame editor;
        QVERIFY(opened(editor, 1, 1));
        QTableWidget *table = editor.table();
        // Looks the row up by name, so the test does not depend on the order of the list.
        const int row = column(table, 2).indexOf("s1");
        QVERIFY(row >= 0);
        m_prompt.reply = QMessageBox::Yes;
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        // The emoji takes four bytes in UTF-8, making 62 + 4 = 66. Only the 62 letters remain, so
        // the emoji is dropped whole and no part of its bytes is kept.
        table->item(row, 2)->setText(QString(62, 'a') + emoji);
        QTRY_COMPARE_WITH_TIMEOUT(table->item(row, 2)->text(), QString(62, 'a'), kHangGuardMs);
        QCOMPARE(m_prompt.shown.last(), QString("提示|场景名称过长，是否需要自动截取到合适的长度保存呢？"));
        QVERIFY(storedScenes(1).contains("1:" + QString(62, 'a')));
    }

    // Return saves, Escape does nothing; a press outside the panel exits; the panel is
    // 3/5 x 4/5 of the frame, centred, or the full size where that is below 480.
    void keysPressAndSize()
    {
        QWidget page;
        page.resize(1920, 1080);
        // The page owns the editor as its parent and deletes it when the test ends.
        auto *editor = new NewSceneFrame(&page);
        editor->setFixedSize(1920, 1080);
        QVERIFY(opened(*editor, 1, 1));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // 1920 x 3/5 = 1152 and 1080 x 4/5 = 864. Centring leaves (1920 - 1152) / 2 = 384 on the
        // left and (1080 - 864) / 2 = 108 on top.
        QCOMPARE(editor->panel()->geometry(), QRect(384, 108, 1152, 864));
        QSignalSpy saved(editor, &NewSceneFrame::signalSaveWallScene);
        QSignalSpy exits(editor, &NewSceneFrame::signalExit);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(editor->isVisible());
        QCOMPARE(exits.count(), 0);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, kHangGuardMs);
        // This is the panel's own top left pixel, which still counts as inside. The next press, at
        // x = 383, is one pixel outside.
        QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, QPoint(384, 108));
        QCOMPARE(exits.count(), 0);
        QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, QPoint(383, 500));
        QCOMPARE(exits.count(), 1);
        editor->closeButton()->click();
        QCOMPARE(exits.count(), 2);
        editor->setFixedSize(700, 500);
        // The shares would be 420 x 400, both below 480, so the panel takes the whole frame.
        QCOMPARE(editor->panel()->geometry(), QRect(0, 0, 700, 500));
    }

    // The list reads and builds a slice of 100 scenes and a "more" row when more are
    // stored: a million scenes cost what a hundred do, the "more" row builds the next slice
    // reading one slice, and the proposal and the save checks ask the table. Ten list as
    // before.
    void storedScenesCostASlice_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("none") << 0;
        QTest::newRow("ten") << 10;
        QTest::newRow("a million") << 1000000;
    }
    void storedScenesCostASlice()
    {
        QFETCH(int, stored);
        constexpr int slice = NewSceneFrame::kSlice;
        QCOMPARE(addWall(2), 0);
        // The rows go to wall 2, numbered from 1, so wall 1's seeded scenes do not disturb the
        // counts.
        QVERIFY(storeSceneRows(m_db->mainPath(), "dp_wall_scene", 2, 1, stored));
        NewSceneFrame editor;
        editor.resize(1000, 1000);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTableWidget *table = editor.table();
        // A slice and the row after it; the highest number.
        const quint64 sliceRows = slice + 1;
        // The QVERIFY inside the lambda leaves only the lambda when it fails. The budget is one
        // slice, one row that tells whether more follow, and one for the highest number.
        const quint64 read = readBy([&] { QVERIFY(opened(editor, 1, 2)); });
        QVERIFY2(read <= sliceRows + 1, qPrintable(QString::number(read)));
        const int shown = std::min(stored, slice);
        const bool more = stored > slice;
        QCOMPARE(table->rowCount(), shown + (more ? 1 : 0));
        QCOMPARE(column(table, 1).mid(0, shown), numbers(1, shown));
        QCOMPARE(int(editor.scenes().size()), shown);
        // With nothing stored the proposal is 0, with ten it is 11, and with a million it is
        // 1000001, far beyond the rows that were read.
        QCOMPARE(editor.numberEdit()->text(), QString::number(stored > 0 ? stored + 1 : 0));
        if (stored > 0)
            QCOMPARE(table->item(table->rowCount() - 1, 0)->text() == "更多...", more);
        // Select-all is set before the next slice is built, so the check at the end can show that
        // later rows take it over.
        editor.onTableWidgetHeadClicked(0);
        if (!more)
            return;
        // The "more" row has no check state at all, so select-all cannot tick it as if it were a
        // scene.
        QVERIFY(!table->item(slice, 0)->data(Qt::CheckStateRole).isValid());

        // The click needs the row on screen, and visualItemRect() gives viewport positions that
        // change with scrolling, so the scroll comes first.
        table->scrollToItem(table->item(slice, 0));
        const QPoint moreRow = table->visualItemRect(table->item(slice, 0)).center();
        const quint64 next = readBy([&] {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, moreRow);
            // The wait belongs inside the measured step, or the rows of the pending read would not
            // be counted. The new scenes take the place of the old "more" row, and a new one
            // follows them.
            QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 2 * slice + 1, kHangGuardMs);
        });
        // One row less than for the first read, as the highest number is not asked for again.
        QVERIFY2(next <= sliceRows, qPrintable(QString::number(next)));
        QCOMPARE(table->rowCount(), 2 * slice + 1);
        QCOMPARE(column(table, 1).mid(slice, slice), numbers(slice + 1, slice));
        QCOMPARE(table->item(2 * slice - 1, 0)->checkState(), Qt::Checked); // "全选" holds

        editor.numberEdit()->setText("2000000"); // beyond what the field lets one type
        // This scene lies far beyond the two slices shown, so the clash can only be found by
        // asking the table. The number is free, which leaves the name as the only reason to
        // refuse.
        editor.nameEdit()->setText("Scene 900000");
        editor.onSubmitClicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{"提示|场景名称不能重复!"}, 5000);
    }
};

// Widgets need a QApplication, which this macro creates. The guiless variant would not do here.
QTEST_MAIN(TestSceneEditor)
#include "tst_sceneeditor.moc"
