// The plan editor against real plan tables and the real plan runner: defaults, steps
// added with their dwell, dwell edits, the save checks, saving, starting one plan while
// another runs, stopping and deleting a running plan, and the name's byte limit.
#include "scenes/newplanframe.h"
#include "scenes/pollmanager.h"

#include "core/uidata.h"
#include "db/dboperation.h"
#include "db/wallplantable.h"

#include "dialogprompt.h"
#include "hangguard.h"
#include "namelimitcases.h"
#include "scenerows.h"
#include "viewenv.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A cell without an item yields a null string instead of being skipped, so the list has one entry
// per row and comparing it also checks the row count.
QStringList column(const QTableWidget *table, int col)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << (table->item(row, col) ? table->item(row, col)->text() : QString());
    return out;
}

// Each plan comes back as "id:name:status" in id order, for example "3:p3:0" for plan 3 while
// stopped. The rows are queried from the database file, so a test sees what was stored and not
// what the editor displays.
QStringList storedPlans(int wallId)
{
    return TempDb::query(QString::fromLocal8Bit(g_dbFilePath),
                         QString("SELECT id || ':' || name || ':' || status FROM dp_wall_plan WHERE wall_id = %1 "
                                 "ORDER BY id")
                             .arg(wallId));
}

// What an operator reads of a name cell: the text as the view elides it into its column.
QString shownText(const QTableWidget *table, int row, int col)
{
    const QString text = table->item(row, col)->text();
    // Qt's item delegate keeps PM_FocusFrameHMargin + 1 pixels free on each side of the text.
    // Without taking off both margins, the text computed here would be longer than what the view
    // paints.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    return table->fontMetrics().elidedText(text, table->textElideMode(), table->columnWidth(col) - 2 * margin);
}

// The tool tip of a cell after the mouse rested on it, as its label shows it to a person.
QString hoverText(QTableWidget *table, int row, int col)
{
    // A tip left from an earlier cell would satisfy the wait below, so it is dismissed first.
    QToolTip::hideText();
    const QRect cell = table->visualRect(table->model()->index(row, col));
    // The item view answers tool tip events sent to its viewport, so the event carries the cell's
    // centre in viewport and in global coordinates. Sending it directly skips the delay of a real
    // hover.
    QHelpEvent event(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(table->viewport(), &event);
    // If no tip appears within 5 s the result is a null string, which cannot equal the non-empty
    // name the caller compares it with.
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000))
        return QString();
    // The tip is shown in a private Qt label class, so it can only be found by its class name
    // among the top-level windows.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *tip = qobject_cast<QLabel *>(w);
        if (!tip || !w->inherits("QTipLabel") || !w->isVisible())
            continue;
        // This is the decision QLabel itself makes for AutoText. A name such as "<b>Morning</b>"
        // passed unescaped as the tip would count as rich text here and lose its tags, so the
        // comparison with the full name would fail.
        const bool rich =
            tip->textFormat() == Qt::RichText || (tip->textFormat() == Qt::AutoText && Qt::mightBeRichText(tip->text()));
        if (!rich)
            return tip->text();
        // Converting through a document gives the text as rendered: tags vanish and an entity such
        // as &lt; turns back into "<".
        QTextDocument shown;
        shown.setHtml(tip->text());
        return shown.toPlainText();
    }
    return QString();
}

// Rows read from the database while `step` runs.
quint64 readBy(const std::function<void()> &step)
{
    // The counter keeps running, so only the difference belongs to the step; rows read earlier
    // drop out.
    const quint64 before = SQLiteDB::Statement::rowsStepped();
    step();
    return SQLiteDB::Statement::rowsStepped() - before;
}

// Plans 0 .. count - 1 of a wall, named so that their names sort as their numbers.
bool storePlanRows(const QString &path, int wallId, int count)
{
    // The bound number ?1 serves as id and, padded to seven digits, as name: plan 900 is "Plan
    // 0000900". Only plan rows are inserted, all with status 0 and without steps.
    return TempDb::insertNumbered(path,
                                  QStringLiteral("INSERT INTO dp_wall_plan (id, name, user_id, wall_id, status) "
                                                 "VALUES (?1, printf('Plan %07d', ?1), 0, %1, 0)")
                                      .arg(wallId),
                                  0, count);
}

// Builds the texts a numbered column should show: numbers(101, 100) is "101" to "200".
QStringList numbers(int first, int count)
{
    QStringList out;
    for (int i = first; i < first + count; ++i)
        out << QString::number(i);
    return out;
}

// Clicks the row's first cell as the operator does, scrolled to it first.
void clickRow(QTableWidget *table, int row)
{
    QTableWidgetItem *item = table->item(row, 0);
    // The scroll must come before visualItemRect(): the rectangle is in viewport coordinates and
    // moves with scrolling, and a click outside the viewport would miss the row.
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualItemRect(item).center());
}

} // namespace

// Every test row runs on a new seeded database and builds its own editor. The plan runner and the
// installed prompt receiver outlive a row, so init() and cleanup() have to reset them.
class TestPlanEditor : public QObject
{
    Q_OBJECT
    std::unique_ptr<ViewEnv> m_env;
    // Replaced for each test row, so plans saved, started or deleted in one row are never seen by
    // the next.
    std::unique_ptr<FreshDb> m_db;
    // Collects the prompts as "title|message" strings, for example "提示|轮询编号不能为空!". It stays
    // installed from initTestCase() to cleanupTestCase(), and init() empties the list.
    DialogPrompt m_prompt;

    // Wall 1 with scenes 1, 2, 3 and plans 0, 3, 7 (one step each).
    void seed()
    {
        // A failing check returns from seed() only, but Qt Test then skips the test function
        // because init() has failed.
        QCOMPARE(addWall(1), 0);
        for (int id : {1, 2, 3})
            QCOMPARE(addWallScene(1, id, QByteArray("s" + QByteArray::number(id)).constData()), 0);
        // The gaps in 0, 3, 7 matter: they distinguish "highest plus one" (8) from the plan count
        // (3) and the first free number (1). The last argument, 2, gives plans for which
        // startStopDelete() expects two listed steps.
        for (int id : {0, 3, 7})
            QCOMPARE(SQLiteDB::WallPlanTable().insertOne(planInfo(id, 1, QByteArray("p" + QByteArray::number(id)).constData(), 2)),
                     0);
    }

private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
        // Language 0 selects the Chinese texts that the tests compare labels and messages with.
        UIData::instance()->setLanguage(0);
        Prompt::install(&m_prompt);
    }
    void cleanupTestCase()
    {
        PollManager::instance()->resetForTest();
        // Withdraws the pointer while m_prompt still exists; the member is destroyed with the test
        // object.
        Prompt::install(nullptr);
        m_env.reset();
    }
    void init()
    {
        m_db.reset(new FreshDb);
        m_prompt.shown.clear();
        // Seeding writes to the database just created, so it has to come after the reset above.
        seed();
    }
    void cleanup()
    {
        // The runner is reset while the row's database still exists. This is needed because a row
        // may end with a plan running, as the long plan lists in storedRowsCostASlice() do.
        PollManager::instance()->resetForTest();
        m_db.reset();
    }

    // The proposed number is the wall's highest plan number plus one: 7 gives 8, 99 gives 100, and
    // a wall without plans gives 0. The proposed name follows the number.
    void defaults()
    {
        NewPlanFrame editor;
        editor.setWall(1, 1);
        QCOMPARE(column(editor.pollTable(), 0), QStringList({"0", "3", "7"}));
        QCOMPARE(editor.numberEdit()->text(), QString("8"));
        QCOMPARE(editor.nameEdit()->text(), QString("轮询_8"));
        QCOMPARE(column(editor.scenesTable(), 1), QStringList({"1", "2", "3"}));
        QCOMPARE(editor.opsAt(0)->button()->text(), QString("启动"));
        QVERIFY(editor.applyButton()->isHidden());
        // -1 means that no plan's steps are listed. 0 could not say so, since it is a valid plan
        // number.
        QCOMPARE(editor.pollScensTable()->property("PollID").toInt(), -1);
        QCOMPARE(SQLiteDB::WallPlanTable().insertOne(planInfo(99, 1, "p99", 1)), 0);
        // Plan 99 was inserted behind the editor's back, so the wall is set again to make it read
        // the table anew.
        editor.setWall(1, 1);
        QCOMPARE(editor.numberEdit()->text(), QString("100"));
        QCOMPARE(addWall(2), 0);
        editor.setWall(1, 2);
        QCOMPARE(editor.numberEdit()->text(), QString("0"));
        QCOMPARE(editor.nameEdit()->text(), QString("轮询_0"));
    }

    // Adding raises an empty or too small dwell to 10 and applies no upper limit: 300 is kept
    // here, while dwellEdits() has 61 refused when typed into a step's cell.
    void addedDwell_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("dwell");
        QTest::newRow("empty") << "" << "10";
        QTest::newRow("5") << "5" << "10";
        QTest::newRow("10") << "10" << "10";
        QTest::newRow("300") << "300" << "300";
    }
    void addedDwell()
    {
        QFETCH(QString, field);
        QFETCH(QString, dwell);
        NewPlanFrame editor;
        editor.setWall(1, 1);
        editor.dwellEdit()->setText(field);
        editor.onTableWidgetHeadClicked1(0); // all three ticked
        editor.addScene();
        QCOMPARE(column(editor.selScensTable(), 1), QStringList({"1", "2", "3"}));
        QCOMPARE(column(editor.selScensTable(), 3), QStringList({dwell, dwell, dwell}));
        // The dwell is held twice, as cell text and under Qt::UserRole. Both must agree, and
        // dwellEdits() checks the same after a refused edit.
        QCOMPARE(editor.selScensTable()->item(2, 3)->data(Qt::UserRole).toString(), dwell);
        // Prompts can arrive from the event loop, so pending events run before the list is checked
        // for being empty.
        QApplication::processEvents();
        QVERIFY(m_prompt.shown.isEmpty()); // adding is no edit: 300 stands
        // Ticked steps go again.
        editor.onSelectSceneTableWidgetHeadClicked1(0);
        // Select-all ticked all three steps; unticking the middle one leaves rows 0 and 2 to
        // delete. Because they are not adjacent, a deletion that ignored the shift of later rows
        // would leave the wrong steps.
        editor.selScensTable()->item(1, 0)->setCheckState(Qt::Unchecked);
        editor.deleteScene();
        QCOMPARE(column(editor.selScensTable(), 1), QStringList{"2"});
    }

    // The accepted range is 10 to 60 with both ends included. A refused entry falls back to the
    // previous 20, which differs from either limit, so a clamped value would not pass.
    void dwellEdits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("kept");
        QTest::newRow("61") << "61" << "时间不能大于60s !" << "20";
        QTest::newRow("9") << "9" << "时间不能小于10s !" << "20";
        QTest::newRow("empty") << "" << "输入不能为空！" << "20";
        QTest::newRow("letters") << "1a" << "输入内容不合法！" << "20";
        QTest::newRow("60") << "60" << "" << "60";
        QTest::newRow("10") << "10" << "" << "10";
    }
    void dwellEdits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, kept);
        NewPlanFrame editor;
        editor.setWall(1, 1);
        editor.addPlanScene(2, 20, "s2");
        QTableWidgetItem *cell = editor.selScensTable()->item(0, 3);
        // Setting the text raises the table's change signal at once, so the next lines can already
        // expect the corrected value; only the message needs a wait.
        cell->setText(typed);
        QCOMPARE(cell->text(), kept);
        QCOMPARE(cell->data(Qt::UserRole).toInt(), kept.toInt());
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown,
                                  message.isEmpty() ? QStringList() : QStringList{"提示|" + message}, 5000);
    }

    // Each row is refused for the reason its message names. Number 3 with name p3 is taken on both
    // counts and reports the number, which fixes the order of the two checks.
    void saveRefused_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("steps");
        QTest::addColumn<QString>("message");
        QTest::newRow("no number") << "" << "n" << true << "轮询编号不能为空!";
        QTest::newRow("no name") << "9" << "" << true << "轮询名称不能为空!";
        QTest::newRow("number and name of one plan") << "3" << "p3" << true << "轮询编号不能重复!";
        QTest::newRow("name") << "9" << "p7" << true << "轮询名称不能重复!";
        QTest::newRow("no steps") << "9" << "n" << false << "未添加任何场景，无效添加。";
    }
    void saveRefused()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(bool, steps);
        QFETCH(QString, message);
        NewPlanFrame editor;
        editor.setWall(1, 1);
        QSignalSpy updated(&editor, &NewPlanFrame::updateWallPlan);
        if (steps)
            editor.addPlanScene(2, 20, "s2");
        editor.numberEdit()->setText(number);
        editor.nameEdit()->setText(name);
        editor.onSubmitClicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{"提示|" + message}, kHangGuardMs);
        // A refused save must neither announce a change nor store anything: the three seeded plans
        // stay the only ones.
        QCOMPARE(updated.count(), 0);
        QCOMPARE(storedPlans(1).size(), 3);
    }

    void nameLimit_data() { addNameLimitRows(); }
    void nameLimit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        NewPlanFrame editor;
        editor.setWall(1, 1);
        enterName(editor.nameEdit(), typed);
        // The field may be shortened only after the entry, hence the wait. The cursor must then
        // stand at the end of the kept text.
        QTRY_COMPARE_WITH_TIMEOUT(editor.nameEdit()->text(), kept, kHangGuardMs);
        QCOMPARE(editor.nameEdit()->cursorPosition(), kept.size());
    }

    // Long scene names in the editor: the names column takes the room the other columns
    // leave (the dwell column no longer takes it), the name starts readable and ends in "…",
    // and the mouse shows it whole and literally.
    void longNamesReadable_data()
    {
        // "readable" is the number of leading characters of the name that must remain visible in
        // the column.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("readable");
        QTest::newRow("21-character Chinese") << QString("大厅早间简报场景第一号大屏幕全景显示模式啊") << 5;
        QTest::newRow("34-character Russian") << QString("Утренний брифинг в главном зале №1") << 8;
        QTest::newRow("markup shown literally") << QString("<b>Morning</b><img src=x.png> briefing hall") << 8;
    }
    void longNamesReadable()
    {
        QFETCH(QString, name);
        QFETCH(int, readable);
        // Scene 4 follows the seeded 1 to 3 and so fills the last row of the scene table. The step
        // table holds it as its only row, so "last row" finds the name in both.
        QCOMPARE(addWallScene(1, 4, name.toUtf8().constData()), 0);
        NewPlanFrame editor;
        editor.setWall(1, 1);
        editor.addPlanScene(4, 10, name);
        editor.show();
        // Column and viewport widths are only meaningful once the window has been laid out and
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTableWidget *scenes = editor.scenesTable();
        QCOMPARE(scenes->item(3, 1)->text(), QString("4"));
        for (QTableWidget *table : {scenes, editor.selScensTable()}) {
            const int row = table->rowCount() - 1;
            QCOMPARE(table->item(row, 2)->text(), name);
            int others = 0;
            for (int col = 0; col < table->columnCount(); ++col)
                others += col == 2 ? 0 : table->columnWidth(col);
            // The names column must equal the viewport width less the other columns, within one
            // pixel: with a 300 px viewport and 180 px of other columns it would have to be 119 to
            // 121 px.
            QVERIFY2(qAbs(table->columnWidth(2) - (table->viewport()->width() - others)) <= 1,
                     qPrintable(QString("%1: names %2 of %3 px, other columns %4 px")
                                    .arg(table->objectName())
                                    .arg(table->columnWidth(2))
                                    .arg(table->viewport()->width())
                                    .arg(others)));
            const QString shown = shownText(table, row, 2);
            // The elided text includes the "…", so for readable = 5 it needs at least six
            // characters, the first five being those of the name.
            QVERIFY2(shown.size() > readable && shown.startsWith(name.left(readable)),
                     qPrintable(table->objectName() + ": " + shown));
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            QCOMPARE(hoverText(table, row, 2), name);
        }
        // The tip is a window of its own, so it is dismissed here and not left over for the next
        // row.
        QToolTip::hideText();
    }

    void saveStoresStopped()
    {
        NewPlanFrame editor;
        editor.setWall(1, 1);
        QSignalSpy updated(&editor, &NewPlanFrame::updateWallPlan);
        editor.addPlanScene(2, 20, "s2");
        editor.addPlanScene(3, 30, "s3");
        editor.saveButton()->click();
        QCOMPARE(updated.count(), 1);
        // Number and name are the defaults for this wall, and the final 0 shows that saving does
        // not start the plan.
        QCOMPARE(storedPlans(1), QStringList({"0:p0:0", "3:p3:0", "7:p7:0", "8:轮询_8:0"}));
        std::vector<PlanSceneInfo> steps;
        SQLiteDB::WallPlanTable().Get_PlanScens(1, 8, steps);
        QCOMPARE(int(steps.size()), 2);
        QCOMPARE(steps[1].scene_id, 3);
        QCOMPARE(steps[1].time, 30);
        QCOMPARE(editor.numberEdit()->text(), QString("9"));
        // The two steps stay in the table after saving, so the loop below brings it to 102, over
        // the limit of 100.
        QCOMPARE(editor.selScensTable()->rowCount(), 2);
        QVERIFY(!PollManager::instance()->isWallPlanRunning(1, 1));

        // A plan of more than 100 steps does not fit and is refused whole.
        for (int i = 0; i < 100; ++i)
            editor.addPlanScene(1, 10, "s1");
        editor.onSubmitClicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown, QStringList{"提示|轮询场景不能超过100个!"}, kHangGuardMs);
        QCOMPARE(storedPlans(1).size(), 4);
    }

    // Starting B while A runs: A's button and stored status go back, the runner stops A's
    // and starts B's; "停止" and delete stop it.
    void startStopDelete()
    {
        NewPlanFrame editor;
        editor.setWall(1, 1);
        QSignalSpy starts(PollManager::instance(), &PollManager::signalStartWallPlan);
        QSignalSpy ends(PollManager::instance(), &PollManager::signalEndWallPlan);
        // The two spies count their signals separately and cannot show which came first; this
        // shared list records the order across both.
        QStringList order;
        connect(PollManager::instance(), &PollManager::signalStartWallPlan, &editor, [&] { order << "start"; });
        connect(PollManager::instance(), &PollManager::signalEndWallPlan, &editor, [&] { order << "end"; });
        editor.opsAt(0)->button()->click(); // plan 0
        QCOMPARE(editor.opsAt(0)->button()->text(), QString("停止"));
        QCOMPARE(storedPlans(1), QStringList({"0:p0:1", "3:p3:0", "7:p7:0"}));
        QVERIFY(PollManager::instance()->isWallPlanRunning(1, 1));
        // Drops what starting plan 0 recorded, so the first and last entries below belong to the
        // switch to plan 3.
        order.clear();

        editor.opsAt(1)->button()->click(); // plan 3
        QCOMPARE(editor.opsAt(0)->button()->text(), QString("启动"));
        QCOMPARE(editor.opsAt(1)->button()->text(), QString("停止"));
        QCOMPARE(storedPlans(1), QStringList({"0:p0:0", "3:p3:1", "7:p7:0"}));
        // Only the ends of the sequence are fixed: the old plan must end before the new one
        // starts, and the last signal must be a start.
        QCOMPARE(order.first(), QString("end"));
        QCOMPARE(order.last(), QString("start"));
        QVERIFY(PollManager::instance()->isWallPlanRunning(1, 1));

        editor.opsAt(1)->button()->click();
        QCOMPARE(storedPlans(1), QStringList({"0:p0:0", "3:p3:0", "7:p7:0"}));
        QVERIFY(!PollManager::instance()->isWallPlanRunning(1, 1));

        // A click on a plan row lists its steps; deleting a running plan stops the runner.
        editor.opsAt(2)->button()->click(); // plan 7
        editor.onPlanItemClicked(editor.pollTable()->item(2, 1));
        QCOMPARE(editor.pollScensTable()->rowCount(), 2);
        QCOMPARE(editor.pollScensTable()->property("PollID").toInt(), 7);
        QSignalSpy updated(&editor, &NewPlanFrame::updateWallPlan);
        // Deleting acts on the table's current row, here row 2 with plan 7, which was started
        // above.
        editor.pollTable()->setCurrentCell(2, 0);
        // Earlier steps of this test have already ended plans, so only the increase by one counts.
        const int endsBefore = ends.count();
        editor.deleteButton()->click();
        QCOMPARE(ends.count(), endsBefore + 1);
        QVERIFY(!PollManager::instance()->isWallPlanRunning(1, 1));
        QCOMPARE(storedPlans(1), QStringList({"0:p0:0", "3:p3:0"}));
        QCOMPARE(editor.pollScensTable()->rowCount(), 0);
        // The deleted plan was the one whose steps were listed, so the step list is emptied and
        // goes back to the "no plan" mark.
        QCOMPARE(editor.pollScensTable()->property("PollID").toInt(), -1);
        QCOMPARE(updated.count(), 1);
    }

    // The scene choice and the plan list read and build a slice of 100 rows and a "more"
    // row when more are stored: a million stored scenes or plans cost what a hundred do,
    // and the "more" row builds the next slice, reading one slice. Ten rows list as before.
    void storedRowsCostASlice_data()
    {
        // Scenes and plans grow separately, so a read that depends on the stored total can be
        // traced to one list. The two long plan lists also let kMaxPlans decide which refusal the
        // save below expects.
        QTest::addColumn<int>("scenes");
        QTest::addColumn<int>("plans");
        QTest::newRow("ten scenes, ten plans") << 10 << 10;
        QTest::newRow("a million scenes, ten plans") << 1000000 << 10;
        QTest::newRow("ten scenes, a thousand plans") << 10 << 1000;
        QTest::newRow("ten scenes, a million plans") << 10 << 1000000;
    }
    void storedRowsCostASlice()
    {
        QFETCH(int, scenes);
        QFETCH(int, plans);
        constexpr int slice = NewPlanFrame::kSlice;
        // Wall 2 keeps the seeded rows of wall 1 out of the counts. Its scenes are numbered from 1
        // and its plans from 0, which is why the expected columns start differently.
        QCOMPARE(addWall(2), 0);
        QVERIFY(storeSceneRows(m_db->mainPath(), "dp_wall_scene", 2, 1, scenes));
        QVERIFY(storePlanRows(m_db->mainPath(), 2, plans));
        NewPlanFrame editor;
        editor.resize(742, 743);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTableWidget *sceneTable = editor.scenesTable();
        QTableWidget *planTable = editor.pollTable();
        // A slice of each and the row after it; the highest plan number.
        const quint64 sliceRows = slice + 1;
        const quint64 opened = readBy([&] { editor.setWall(1, 2); });
        // With a slice of 100 the limit is 2 * 101 + 1 = 203 rows. The one row beyond each slice
        // is enough to tell that more are stored, without counting them.
        QVERIFY2(opened <= 2 * sliceRows + 1, qPrintable(QString::number(opened)));

        const int shownScenes = std::min(scenes, slice);
        const int shownPlans = std::min(plans, slice);
        // A million scenes give 101 rows, the last being the "more" row; ten scenes give exactly
        // ten.
        QCOMPARE(sceneTable->rowCount(), shownScenes + (scenes > slice ? 1 : 0));
        QCOMPARE(column(sceneTable, 1).mid(0, shownScenes), numbers(1, shownScenes));
        QCOMPARE(planTable->rowCount(), shownPlans + (plans > slice ? 1 : 0));
        QCOMPARE(column(planTable, 0).mid(0, shownPlans), numbers(0, shownPlans));
        QCOMPARE(planTable->findChildren<PollOpsWidget *>().size(), shownPlans);
        QCOMPARE(int(editor.plans().size()), shownPlans);
        // Plans run from 0 to plans - 1, so the next number equals the count, even though at most
        // 100 of them were built.
        QCOMPARE(editor.numberEdit()->text(), QString::number(plans));
        for (QTableWidget *table : {sceneTable, planTable}) {
            const bool more = table->rowCount() > slice;
            QCOMPARE(table->item(table->rowCount() - 1, 0)->text() == "更多...", more);
        }

        // "全选" and "添加>>" take the built scenes, never the "more" row.
        editor.onTableWidgetHeadClicked1(0);
        // An invalid check state means the cell has no check box at all, which is different from
        // an unticked one.
        if (scenes > slice)
            QVERIFY(!sceneTable->item(slice, 0)->data(Qt::CheckStateRole).isValid());
        editor.addScene();
        QCOMPARE(column(editor.selScensTable(), 1), numbers(1, shownScenes));
        // Empties the step table again, so that the save further down is tried with a single step.
        editor.onSelectSceneTableWidgetHeadClicked1(0);
        editor.deleteScene();

        if (scenes > slice) {
            const quint64 next = readBy([&] { clickRow(sceneTable, slice); });
            QVERIFY2(next <= sliceRows, qPrintable(QString::number(next)));
            // Two slices and a new "more" row at the end: 201 rows. The former "more" row at index
            // 100 now holds scene 101.
            QCOMPARE(sceneTable->rowCount(), 2 * slice + 1);
            QCOMPARE(column(sceneTable, 1).mid(slice, slice), numbers(slice + 1, slice));
            QCOMPARE(sceneTable->item(2 * slice - 1, 0)->checkState(), Qt::Checked); // "全选" holds
        }
        if (plans > slice) {
            const quint64 next = readBy([&] { clickRow(planTable, slice); });
            QVERIFY2(next <= sliceRows, qPrintable(QString::number(next)));
            QCOMPARE(planTable->rowCount(), 2 * slice + 1);
            QCOMPARE(column(planTable, 0).mid(slice, slice), numbers(slice, slice));
            QCOMPARE(planTable->findChildren<PollOpsWidget *>().size(), 2 * slice);

            // The save checks and the start ask the table, not the list: the count of
            // plans, a name far past the built rows, and a plan running there stops when
            // one starts here.
            editor.addPlanScene(1, 20, "Scene 1");
            // This name belongs to plan 900, which is stored but lies outside the 200 plans built
            // so far; a check against the visible list would miss it.
            editor.nameEdit()->setText("Plan 0000900");
            editor.numberEdit()->setText("99999"); // beyond what the field lets one type
            editor.onSubmitClicked();
            QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown,
                                      QStringList{plans >= NewPlanFrame::kMaxPlans ? "提示|轮询超出数量!"
                                                                                  : "提示|轮询名称不能重复!"},
                                      5000);
            // Only the stored status says that plan 900 is running; the runner never started it
            // and the list does not show it. Starting plan 1 must still clear it, leaving 1 as the
            // wall's only running plan.
            QCOMPARE(m_db->mainExec("UPDATE dp_wall_plan SET status = 1 WHERE wall_id = 2 AND id = 900"), 0);
            editor.opsAt(1)->button()->click();
            QCOMPARE(m_db->mainRows("SELECT id FROM dp_wall_plan WHERE wall_id = 2 AND status = 1"), QStringList{"1"});
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included at the end.
QTEST_MAIN(TestPlanEditor)
#include "tst_planeditor.moc"
