/*
 * Runs the same checks against either family of plan tables. The SQL and the expected reports are
 * written with placeholders such as $plan, which named() replaces with the family's names. A
 * typical case adds the owners, stores plans through Table, makes one call or provokes one fault,
 * and then compares the return code, the captured output and the rows left in the file. planRows
 * gives both tables as one string, so an unexpected row anywhere in them shows up. Cases that
 * compare it need empty plan tables at the start.
 */
#pragma once

// The checks that wall plans and matrix plans share: both families keep their plans and
// steps alike, each in its own tables. A test class builds a PlanTableCases for its family
// and calls one case from each of its slots (and _data slots).
#include "db/dboperation.h"
#include "db/sceneinfo.h"
#include "dbtestutil.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>
#include <functional>
#include <sqlite3.h>
#include <vector>

// What differs between the families: the names used in SQL and reports, how owners are created,
// and the code a failed rename returns. The rest is expected to be identical.
struct PlanFamily
{
    QByteArray tablePrefix; // "dp_wall" or "dp_matrix"
    QByteArray className; // "WallPlanTable" or "MatrixPlanTable"
    // Creates wall (or matrix) 1 and 2: 0 when stored.
    std::function<int()> addOwners;
    // What updatePlanName gives for an update that failed with this SQLite code.
    std::function<int(int sqliteCode)> renameFailure;
};

template <class Table, class SceneTable>
class PlanTableCases
{
public:
    // `db` is null while QtTest runs a _data function: that runs before init() makes the
    // files, and the _data cases read only the family's names.
    PlanTableCases(const FreshDb *db, PlanFamily family) : m_db(db), m_family(std::move(family)) {}

    // Stores a plan, reads its steps back with the scene names, and follows what happens to the
    // names when a scene is deleted.
    void planIsStoredWithItsSteps() const
    {
        addOwners();
        // Plan 3 of owner 1 with three steps: scenes 1, 2, 3 lasting 10, 20, 30. The last step is
        // then turned into scene 1.
        PlanInfo p = planInfo(3, 1, "巡检", 3);
        p.status = 1; // not stored: a new plan is stopped
        p.scenes[2].scene_id = 1; // a scene may come more than once
        {
            StdoutCapture out;
            QCOMPARE(Table().insertOne(p), 0);
            QVERIFY(out.text().isEmpty());
        }
        // Owner 1, plan 3, name, user 0, status 0, and behind the slash the steps as
        // owner:plan:scene:time. The status of 1 set above has not reached the file.
        QCOMPARE(planRows(), QStringList{"1:3:巡检:0:0/1:3:1:10,1:3:2:20,1:3:1:30"});

        // Scene 2 exists under both owners with different names, so the step's name shows whether
        // the lookup matches the owner as well as the id.
        QCOMPARE(SceneTable().Create_Scene(1, 1, "one", 1), 0);
        QCOMPARE(SceneTable().Create_Scene(2, 2, "same id, other owner", 1), 0);
        execOk(QStringLiteral("INSERT INTO %1 (id, name, user_id, wall_id) VALUES (2, '%2', 0, 1)")
                   .arg(sceneTable(), QString(70, 'n')));
        // A leftover element in the list: the reader has to clear it, or four steps would come
        // back instead of three.
        PlanSceneInfo stale;
        std::memset(&stale, 0, sizeof stale);
        std::vector<PlanSceneInfo> steps{stale};
        QCOMPARE(Table().Get_PlanScens(1, 3, steps), 0);
        QCOMPARE(steps.size(), size_t(3));
        QCOMPARE(steps[0].scene_id, 1);
        QCOMPARE(steps[0].time, 10);
        QCOMPARE(QByteArray(steps[0].name), QByteArray("one"));
        QCOMPARE(steps[1].scene_id, 2);
        QCOMPARE(steps[1].time, 20);
        // The stored name has 70 characters and comes back cut to 63.
        QCOMPARE(QByteArray(steps[1].name), QByteArray(63, 'n'));
        QCOMPARE(steps[2].scene_id, 1);
        QCOMPARE(steps[2].time, 30);

        // A deleted scene leaves its steps, which then have no name.
        QCOMPARE(SceneTable().Delete_Scene(1, 1, 0), 0);
        QCOMPARE(Table().Get_PlanScens(1, 3, steps), 0);
        QCOMPARE(steps.size(), size_t(3));
        QCOMPARE(steps[0].scene_id, 1);
        QCOMPARE(QByteArray(steps[0].name), QByteArray());
        QCOMPARE(QByteArray(steps[2].name), QByteArray());
        // A plan that does not exist is no error: the result is 0 and the list is emptied.
        QCOMPARE(Table().Get_PlanScens(1, 4, steps), 0);
        QVERIFY(steps.empty());
    }

    static void stepCount_data()
    {
        QTest::addColumn<int>("sceneCount");
        QTest::addColumn<QString>("stored");
        QTest::newRow("none") << 0 << "0";
        QTest::newRow("negative") << -1 << "0";
        QTest::newRow("full") << 100 << "100|1|100|1000";
        // Of 150 steps the first 100 are kept: scenes 1 to 100, the last with time 100 * 10 =
        // 1000. The surplus is dropped and the insert still succeeds.
        QTest::newRow("more than room") << 150 << "100|1|100|1000";
    }
    void stepCount() const
    {
        QFETCH(int, sceneCount);
        QFETCH(QString, stored);
        addOwners();
        QCOMPARE(Table().insertOne(planInfo(1, 1, "p", sceneCount)), 0);
        // Without rows min and max are null, which makes the whole joined text null; ifnull turns
        // that into an empty string and leaves just "0".
        QCOMPARE(rows("SELECT count(*) || ifnull('|' || min(scene_id) || '|' || max(scene_id) || '|' || max(time), '')"
                      " FROM $steps WHERE wall_id = 1 AND plan_id = 1"),
                 QStringList{stored});
        // The plan row is stored even when no step is.
        QCOMPARE(rows("SELECT count(*) FROM $plan"), QStringList{"1"});
    }

    // The rows are tried against a file that holds plan 3, "day", of owner 1. "id taken" brings a
    // free name and "name taken" a free id, so each of the two conditions is met alone although
    // they share one message.
    static void insertRefusals_data()
    {
        QTest::addColumn<int>("ownerId");
        QTest::addColumn<int>("planId");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("empty name") << 1 << 4 << QByteArray() << 7 << QByteArray("error:] name param is invalid \n");
        QTest::newRow("no owner") << 9 << 4 << QByteArray("new") << 4
                                  << QByteArray("error:] cann't insert the plan , because the wall(9) is not exist\n");
        QTest::newRow("id taken") << 1 << 3 << QByteArray("new") << 4
                                  << QByteArray("error:] cann't insert the plan , because the plan id(3) or name(new) is  exist\n");
        QTest::newRow("name taken") << 1 << 4 << QByteArray("day") << 4
                                    << QByteArray("error:] cann't insert the plan , because the plan id(4) or name(day) is  exist\n");
    }
    void insertRefusals() const
    {
        QFETCH(int, ownerId);
        QFETCH(int, planId);
        QFETCH(QByteArray, name);
        QFETCH(int, result);
        QFETCH(QByteArray, report);
        addOwners();
        add(planInfo(3, 1, "day", 2));
        const QStringList before = planRows();
        StdoutCapture out;
        QCOMPARE(Table().insertOne(planInfo(planId, ownerId, name.constData(), 2)), result);
        // The start and the end of the report are compared; what stands between them is left open.
        QVERIFY(out.text().startsWith(named("[SQLiteDB::$class::insertOne:")));
        QVERIFY(out.text().endsWith(report));
        // A refused insert must not have touched the plan or the steps already there.
        QCOMPARE(planRows(), before);
    }

    // Both the id 3 and the name "day" are used by owners 1 and 2 at once. Plan 4 has no steps and
    // so appears before the slash only.
    void namesAndIdsArePerOwner() const
    {
        addOwners();
        add(planInfo(3, 1, "day", 1));
        add(planInfo(3, 2, "day", 1));
        add(planInfo(4, 1, "night", 0));
        QCOMPARE(planRows(), QStringList{"1:3:day:0:0,1:4:night:0:0,2:3:day:0:0/1:3:1:10,2:3:1:10"});
    }

    // Not static, unlike the other data functions above, because the expected statements carry the
    // family's names. It needs no database, which does not exist yet when it runs.
    void failedInsertsStoreNothing_data() const
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QByteArray>("statement");
        const QByteArray step = named("error:] INSERT INTO `$steps` (wall_id, plan_id, scene_id, time) VALUES (?, ?, ?, ?) \n");
        QTest::newRow("plan row") << namedText("BEFORE INSERT ON $plan")
                                  << named("error:] INSERT INTO `$plan` (id, name, user_id, wall_id) VALUES (?, ?, ?, ?) \n");
        QTest::newRow("first step") << namedText("BEFORE INSERT ON $steps") << step;
        // Fires on the third step, when the plan row and two steps have already been inserted, so
        // the case shows that these are rolled back as well.
        QTest::newRow("third step") << namedText("BEFORE INSERT ON $steps WHEN new.scene_id = 3") << step;
    }
    void failedInsertsStoreNothing() const
    {
        QFETCH(QString, trigger);
        QFETCH(QByteArray, statement);
        addOwners();
        failOn(trigger);
        {
            StdoutCapture out;
            // Four steps, so that the trigger for scene 3 is reached with one more step to come.
            QCOMPARE(Table().insertOne(planInfo(3, 1, "day", 4)), 4);
            const QByteArray text = out.text();
            QVERIFY(text.startsWith(named("[SQLiteDB::$class::insertOne:")));
            QVERIFY(text.contains(statement));
            QVERIFY(text.endsWith("error:] insert plan table error: made to fail !\n"));
        }
        // A lone slash means that both tables are empty.
        QCOMPARE(planRows(), QStringList{"/"});
        // Nothing is left behind to refuse the same plan once the fault is gone.
        execOk("DROP TRIGGER f");
        QCOMPARE(Table().insertOne(planInfo(3, 1, "day", 4)), 0);
        QCOMPARE(planRows(), QStringList{"1:3:day:0:0/1:3:1:10,1:3:2:20,1:3:3:30,1:3:4:40"});
    }

    // A file from another operator PC may lack the status default: a plan without a status
    // still reads as stopped.
    void statusIsLeftToTheColumnDefault() const
    {
        // The rebuilt status column has no default, and insertOne does not name status, so the new
        // row holds null there.
        execOk("DROP TABLE $plan; CREATE TABLE $plan (id INTEGER, name TEXT, user_id INTEGER, wall_id INTEGER,"
               " status INTEGER)");
        addOwners();
        add(planInfo(3, 1, "day", 0));
        QCOMPARE(planRows(), QStringList{"1:3:day:0:null/"});
        std::vector<PlanInfo> list;
        QCOMPARE(Table().Get_PlanInfo(1, list), 0);
        QCOMPARE(ids(list), QList<int>{3});
        // The null is read as 0, and since null = 1 is not true in SQL, the plan is not among the
        // started ones either.
        QCOMPARE(list[0].status, 0);
        QCOMPARE(Table().Get_StartPlanInfo(1, list), 0);
        QVERIFY(list.empty());
    }

    // Checks the order of the lists, which plans belong in them, and how starting and stopping
    // changes the list of started plans.
    void plansAreListedByNameThenId() const
    {
        addOwners();
        add(planInfo(2, 1, "b", 3));
        add(planInfo(3, 1, "a", 1));
        add(planInfo(4, 2, "a", 1));
        // Rows that insertOne would refuse but a file from elsewhere may hold: a name twice,
        // another user's plan, a null name.
        execOk("INSERT INTO $plan (id, name, user_id, wall_id) VALUES (1, 'b', 0, 1);"
               "INSERT INTO $plan (id, name, user_id, wall_id, status) VALUES (5, '0', 1, 1, 1);"
               "INSERT INTO $plan (id, name, user_id, wall_id) VALUES (6, NULL, 0, 1)");
        // The list starts with a stale plan, which must be gone after the call.
        std::vector<PlanInfo> list{planInfo(99, 9, "stale", 0)};
        QCOMPARE(Table().Get_PlanInfo(1, list), 0);
        // SQLite sorts null first, so plan 6 leads; then comes "a" (3), then the two named "b" by
        // id (1, 2). Plan 4 belongs to owner 2 and plan 5 to user 1, so both are missing.
        QCOMPARE(ids(list), (QList<int>{6, 3, 1, 2}));
        QCOMPARE(QByteArray(list[0].name), QByteArray());
        QCOMPARE(QByteArray(list[1].name), QByteArray("a"));
        QCOMPARE(list[3].wall_id, 1);
        QCOMPARE(list[3].status, 0);
        // Plan 2 was stored with three steps, yet the list reports none: it carries the plan rows
        // alone, and the steps come from Get_PlanScens.
        QCOMPARE(list[3].scene_count, 0);
        QCOMPARE(list[3].scenes[0].scene_id, 0);
        // Plan 5 has status 1 but belongs to user 1, so it does not count as started here.
        QCOMPARE(Table().Get_StartPlanInfo(1, list), 0);
        QVERIFY(list.empty());
        list.push_back(planInfo(99, 9, "stale", 0));
        QCOMPARE(Table().Get_PlanInfo(3, list), 0); // an owner without plans
        QVERIFY(list.empty());

        QCOMPARE(Table().startPlan(1, 2, 0), 0);
        QCOMPARE(Table().startPlan(1, 3, 0), 0);
        QCOMPARE(Table().startPlan(2, 4, 0), 0);
        QCOMPARE(Table().Get_StartPlanInfo(1, list), 0);
        // Plan 2 was started first, but the list goes by name: "a" (3) comes before "b" (2).
        QCOMPARE(ids(list), (QList<int>{3, 2}));
        QCOMPARE(list[1].status, 1);
        QCOMPARE(Table().endPlan(1, 3, 0), 0);
        QCOMPARE(Table().Get_StartPlanInfo(1, list), 0);
        QCOMPARE(ids(list), QList<int>{2});

        // Stops the plans of owner 1; plan 4 of owner 2 must keep running, which the next checks
        // confirm.
        QCOMPARE(Table().endWallPlan(1), 0);
        QCOMPARE(Table().Get_StartPlanInfo(1, list), 0);
        QVERIFY(list.empty());
        QCOMPARE(Table().Get_StartPlanInfo(2, list), 0);
        QCOMPARE(ids(list), QList<int>{4});
        // Started again so that both owners have a running plan when all of them are stopped.
        QCOMPARE(Table().startPlan(1, 2, 0), 0);
        QCOMPARE(Table().endAllWallPlan(), 0);
        for (int ownerId : {1, 2}) {
            QCOMPARE(Table().Get_StartPlanInfo(ownerId, list), 0);
            QVERIFY(list.empty());
        }
        // Six plans, six zeros: plan 5 of user 1 is reset too, because the stopping statements do
        // not filter by user.
        QCOMPARE(rows("SELECT group_concat(status) FROM $plan"), QStringList{"0,0,0,0,0,0"});
    }

    // Starting or stopping a plan that does not match must return 8, report the plan id and leave
    // the rows alone.
    void startingAndStoppingWhatIsNotThere() const
    {
        addOwners();
        add(planInfo(3, 1, "day", 0));
        execOk("INSERT INTO $plan (id, name, user_id, wall_id) VALUES (4, 'other user', 1, 1)");
        const QStringList before = planRows();
        // Pairs of plan id and user id: plan 9 does not exist, plan 4 belongs to user 1, and plan
        // 3 belongs to user 0. The last two exist but are reported as missing all the same.
        for (const auto &call : {std::make_pair(9, 0), std::make_pair(4, 0), std::make_pair(3, 1)}) {
            for (bool start : {true, false}) {
                StdoutCapture out;
                Table table;
                QCOMPARE(start ? table.startPlan(1, call.first, call.second) : table.endPlan(1, call.first, call.second), 8);
                QVERIFY(out.text().startsWith(named(start ? "[SQLiteDB::$class::startPlan:" : "[SQLiteDB::$class::endPlan:")));
                QVERIFY(out.text().endsWith(QStringLiteral("error:] cann't call the plan's information , because the "
                                                           "wall(1) plan(%1) is not exist\n")
                                                .arg(call.first)
                                                .toLatin1()));
            }
        }
        QCOMPARE(planRows(), before);
    }

    // Names the operation to call and the statement its report must quote. startPlan and endPlan
    // share one statement and differ in the status bound to it.
    void failedStatusUpdates_data() const
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("statement");
        const QByteArray onePlan = named("UPDATE `$plan` SET status = ? WHERE id = ? AND wall_id = ? \n");
        QTest::newRow("startPlan") << "startPlan" << onePlan;
        QTest::newRow("endPlan") << "endPlan" << onePlan;
        QTest::newRow("endWallPlan") << "endWallPlan" << named("UPDATE `$plan` SET status = ? WHERE wall_id = ? \n");
        QTest::newRow("endAllWallPlan") << "endAllWallPlan" << named("UPDATE `$plan` SET status = ? \n");
    }
    void failedStatusUpdates() const
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, statement);
        addOwners();
        add(planInfo(3, 1, "day", 0));
        // The plan runs before the fault is set up, so the final check for status 1 shows that a
        // failed stop changed nothing. After the trigger exists this start would fail itself.
        QCOMPARE(Table().startPlan(1, 3, 0), 0);
        failOn(namedText("BEFORE UPDATE ON $plan"));
        StdoutCapture out;
        Table table;
        int rc = -1;
        if (operation == "startPlan")
            rc = table.startPlan(1, 3, 0);
        else if (operation == "endPlan")
            rc = table.endPlan(1, 3, 0);
        else if (operation == "endWallPlan")
            rc = table.endWallPlan(1);
        else
            rc = table.endAllWallPlan();
        QCOMPARE(rc, 4);
        QVERIFY(out.text().startsWith(named("[SQLiteDB::$class::") + operation.toLatin1() + ':'));
        QVERIFY(out.text().contains("error:] " + statement));
        // The closing line speaks of an insert although an update failed; the status calls end
        // their report with the same text as insertOne.
        QVERIFY(out.text().endsWith("error:] insert plan table error: made to fail !\n"));
        QCOMPARE(rows("SELECT status FROM $plan"), QStringList{"1"});
    }

    // 0 means that some plan of the owner uses the scene, 11 that none does. Scene 3 is used by
    // owner 2 alone, so the two owners get different answers.
    void whetherAPlanUsesAScene() const
    {
        addOwners();
        add(planInfo(3, 1, "day", 2)); // scenes 1 and 2
        add(planInfo(3, 2, "day", 3)); // scenes 1, 2 and 3
        QCOMPARE(Table().checkPlanSceneExist(1, 2), 0);
        QCOMPARE(Table().checkPlanSceneExist(1, 3), 11); // used on owner 2 only
        QCOMPARE(Table().checkPlanSceneExist(1, 42), 11); // no such scene at all
        QCOMPARE(Table().checkPlanSceneExist(2, 3), 0);
    }

    // What a start resumes reads what it uses, however many rows the file holds: the first
    // of 20,000 started plans (in the list's order), and no more steps than a plan can
    // hold, with one line for the rest.
    void storedRowsCostWhatIsUsed() const
    {
        addOwners();
        // Plan n is named "p" followed by 30000 - n: plan 1 is "p29999" and plan 20000 is
        // "p10000". The names all have five digits, so text order is the reverse of id order and
        // the plan inserted last comes first.
        QVERIFY(TempDb::insertNumbered(db().mainPath(),
                                       namedText("INSERT INTO $plan (id, name, user_id, wall_id, status) "
                                                 "VALUES (?1, 'p' || (30000 - ?1), 0, 1, 1)"),
                                       1, 20000));
        QVERIFY(TempDb::insertNumbered(db().mainPath(),
                                       namedText("INSERT INTO $steps (wall_id, plan_id, scene_id, time) "
                                                 "VALUES (1, 20000, ?1, 10)"),
                                       1, 20000));
        std::vector<PlanInfo> started;
        // rowsStepped is a running total, so the cost of a call is the difference before and after
        // it.
        quint64 before = SQLiteDB::Statement::rowsStepped();
        QCOMPARE(Table().Get_StartPlanInfo(1, started, 1), 0);
        QCOMPARE(SQLiteDB::Statement::rowsStepped() - before, quint64(1));
        QCOMPARE(started.size(), size_t(1));
        QCOMPARE(started.front().id, 20000); // "p10000", first by name
        // Without the third argument there is no limit, and all 20,000 started plans are returned.
        QCOMPARE(Table().Get_StartPlanInfo(1, started), 0);
        QCOMPARE(started.size(), size_t(20000));

        std::vector<PlanSceneInfo> steps;
        StdoutCapture out;
        before = SQLiteDB::Statement::rowsStepped();
        QCOMPARE(Table().Get_PlanScens(1, 20000, steps), 0);
        // One row beyond the limit may be read, since that is how the reader learns that there are
        // more steps than a plan can hold.
        QVERIFY(SQLiteDB::Statement::rowsStepped() - before <= quint64(kPlanMaxScenes + 1));
        QCOMPARE(steps.size(), size_t(kPlanMaxScenes));
        QCOMPARE(steps.back().scene_id, kPlanMaxScenes);
        // However many steps are left over, a single line reports them.
        QCOMPARE(out.text().count("holds more than 100 steps"), 1);
    }

    // Drops the steps table first and the plan table later, so that each reader meets its own
    // missing table. The list readers return SQLite's code and empty the list, while
    // checkPlanSceneExist returns its own code 8.
    void readersWithoutTheirTables() const
    {
        execOk("DROP TABLE $steps");
        std::vector<PlanSceneInfo> steps(2);
        StdoutCapture out;
        QCOMPARE(Table().Get_PlanScens(1, 1, steps), SQLITE_ERROR);
        QVERIFY(steps.empty());
        QCOMPARE(Table().checkPlanSceneExist(1, 1), 8);
        execOk("DROP TABLE $plan");
        std::vector<PlanInfo> plans{planInfo(1, 1, "p", 0)};
        QCOMPARE(Table().Get_PlanInfo(1, plans), SQLITE_ERROR);
        QVERIFY(plans.empty());
        plans.push_back(planInfo(1, 1, "p", 0));
        QCOMPARE(Table().Get_StartPlanInfo(1, plans), SQLITE_ERROR);
        QVERIFY(plans.empty());
        // One capture spans all four calls, so the text holds their reports in call order.
        const QByteArray text = out.text();
        QVERIFY(text.startsWith(named("[SQLiteDB::$class::Get_PlanScens:")));
        QVERIFY(text.contains(named("error:] SQL:SELECT step.scene_id AS scene_id, step.time AS time, scene.name AS name FROM "
                                    "`$steps` AS step LEFT JOIN `$scene` AS scene ON scene.id = step.scene_id AND "
                                    "scene.wall_id = step.wall_id WHERE step.plan_id = ? AND step.wall_id = ? ORDER BY "
                                    "step.rowid LIMIT ?\n")));
        QVERIFY(text.contains(named("error:] SELECT scene_id FROM `$steps` WHERE wall_id = ? AND scene_id = ? LIMIT 1 \n"
                                    "[SQLiteDB::$class::Get_PlanInfo:")));
        QVERIFY(text.contains(named("error:] SQL:SELECT id, name, wall_id, status FROM `$plan` WHERE wall_id = ? AND "
                                    "user_id = 0 ORDER BY name ASC, id ASC, rowid ASC\n")));
        QVERIFY(text.contains(named("[SQLiteDB::$class::Get_StartPlanInfo:")));
        QVERIFY(text.contains("user_id = 0 AND status = 1 ORDER BY name ASC, id ASC, rowid ASC\n"));
        // Three, not four: the line comes from the three list readers. The report of
        // checkPlanSceneExist ends with its statement, as the check above that runs on into
        // Get_PlanInfo shows.
        QCOMPARE(text.count("error:] Get user's plan error\n"), 3);
    }

    // Checks that renaming and deleting reach just the plan with the given owner and id, and that
    // a plan that is not there counts as success.
    void renamingAndDeleting() const
    {
        addOwners();
        add(planInfo(3, 1, "day", 2));
        add(planInfo(4, 1, "night", 1));
        add(planInfo(3, 2, "day", 1));
        // The same plan id of the other owner keeps its name.
        QCOMPARE(Table().updatePlanName(planInfo(3, 1, "白天", 0)), 0);
        // Plan 9 does not exist: the update matches no row and still returns 0.
        QCOMPARE(Table().updatePlanName(planInfo(9, 1, "none", 0)), 0);
        QCOMPARE(planRows(), QStringList{"1:3:白天:0:0,1:4:night:0:0,2:3:day:0:0/1:3:1:10,1:3:2:20,1:4:1:10,2:3:1:10"});

        // Removes plan 3 of owner 1 with its two steps; plan 3 of owner 2 keeps its row and step.
        QCOMPARE(Table().deletePlan(1, 3, 0), 0);
        QCOMPARE(planRows(), QStringList{"1:4:night:0:0,2:3:day:0:0/1:4:1:10,2:3:1:10"});
        QCOMPARE(Table().deletePlan(1, 9, 0), 0);
        QCOMPARE(planRows(), QStringList{"1:4:night:0:0,2:3:day:0:0/1:4:1:10,2:3:1:10"});
        QCOMPARE(Table().deletePlan(1, 4, 1), 0); // another user's: the steps go, the row stays
        QCOMPARE(planRows(), QStringList{"1:4:night:0:0,2:3:day:0:0/2:3:1:10"});
    }

    // Makes writes to the plan table fail while the steps table still works, which separates the
    // two halves of a delete.
    void failedRenameAndDelete() const
    {
        addOwners();
        add(planInfo(3, 1, "day", 2));
        QVERIFY(TempDb::makeTableFail(db().mainPath(), namedText("$plan")));
        StdoutCapture out;
        // The rename code depends on the family, so it is asked for; the code 5 of a failed delete
        // is common to both. Neither call prints anything.
        QCOMPARE(Table().updatePlanName(planInfo(3, 1, "night", 0)), m_family.renameFailure(SQLITE_CONSTRAINT));
        QCOMPARE(Table().deletePlan(1, 3, 0), 5);
        QVERIFY(out.text().isEmpty());
        // Without a transaction the steps are gone; the plan row stays.
        QCOMPARE(planRows(), QStringList{"1:3:day:0:0/"});
    }

    // The folder in both paths does not exist, so no database can be opened or created there.
    // Every operation must then return 1 and leave the database mutex free.
    void noDatabase() const
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        Table table;
        std::vector<PlanInfo> plans;
        std::vector<PlanSceneInfo> steps;
        QCOMPARE(table.Get_PlanInfo(1, plans), 1);
        QCOMPARE(table.Get_StartPlanInfo(1, plans), 1);
        QCOMPARE(table.Get_PlanScens(1, 1, steps), 1);
        QCOMPARE(table.checkPlanSceneExist(1, 1), 1);
        QCOMPARE(table.insertOne(planInfo(1, 1, "p", 1)), 1);
        QCOMPARE(table.updatePlanName(planInfo(1, 1, "p", 1)), 1);
        QCOMPARE(table.deletePlan(1, 1, 0), 1);
        QCOMPARE(table.startPlan(1, 1, 0), 1);
        QCOMPARE(table.endPlan(1, 1, 0), 1);
        QCOMPARE(table.endWallPlan(1), 1);
        QCOMPARE(table.endAllWallPlan(), 1);
        QVERIFY(dbMutexFree());
    }

    // While another process reads the file no plan write can be stored: each says so
    // with its failure code, and nothing changes.
    void writesThatCannotCommitFail_data() const
    {
        // failure is the code the call returns; commitReported tells whether the output must
        // mention the failed COMMIT.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("commitReported");
        for (const char *name : {"insertOne", "startPlan", "endPlan", "endWallPlan", "endAllWallPlan"})
            QTest::newRow(name) << name << 4 << true;
        // No transaction: the statements themselves are refused.
        QTest::newRow("updatePlanName") << "updatePlanName" << m_family.renameFailure(SQLITE_BUSY) << false;
        QTest::newRow("deletePlan") << "deletePlan" << 5 << false;
    }
    void writesThatCannotCommitFail() const
    {
        QFETCH(QString, operation);
        QFETCH(int, failure);
        QFETCH(bool, commitReported);
        addOwners();
        add(planInfo(3, 1, "day", 2));
        // The plan is running, so that stopping it would be a visible change if it were stored by
        // mistake.
        QCOMPARE(Table().startPlan(1, 3, 0), 0);
        const QStringList before = planRows();

        // Taken after the set-up, whose own writes could not be stored while the file is being
        // read.
        ReadTransaction reader(db().mainPath());
        QVERIFY(reader.holding());
        StdoutCapture out;
        Table table;
        int rc = -1;
        if (operation == "insertOne")
            rc = table.insertOne(planInfo(4, 1, "night", 2));
        else if (operation == "startPlan")
            rc = table.startPlan(1, 3, 0);
        else if (operation == "endPlan")
            rc = table.endPlan(1, 3, 0);
        else if (operation == "endWallPlan")
            rc = table.endWallPlan(1);
        else if (operation == "endAllWallPlan")
            rc = table.endAllWallPlan();
        else if (operation == "updatePlanName")
            rc = table.updatePlanName(planInfo(3, 1, "night", 0));
        else
            rc = table.deletePlan(1, 3, 0);
        QCOMPARE(rc, failure);
        // Compared in both directions: rename and delete run without a transaction, so their
        // output must not mention a COMMIT.
        QCOMPARE(out.text().contains("error:] COMMIT database is locked\n"), commitReported);
        QVERIFY(dbMutexFree());
        // Reading still works beside the other reader, so the rows can be compared while it holds
        // the file.
        QCOMPARE(planRows(), before);
    }

private:
    // `text` with $plan, $steps, $scene and $class replaced by the family's names.
    QByteArray named(QByteArray text) const
    {
        // With the prefix "dp_wall", $steps becomes dp_wall_plan_scene. The replacements contain
        // no $ sign and no placeholder is the start of another, so the order does not matter.
        return text.replace("$steps", m_family.tablePrefix + "_plan_scene")
            .replace("$plan", m_family.tablePrefix + "_plan")
            .replace("$scene", m_family.tablePrefix + "_scene")
            .replace("$class", m_family.className);
    }
    QString namedText(const char *text) const { return QString::fromUtf8(named(text)); }
    QString sceneTable() const { return namedText("$scene"); }
    QStringList rows(const char *sql) const { return db().mainRows(namedText(sql)); }
    // The two overloads differ: this one replaces the placeholders, while the QString one runs the
    // text as it is, so its callers put the names in first.
    void execOk(const char *sql) const { QCOMPARE(db().mainExec(namedText(sql)), 0); }
    void execOk(const QString &sql) const { QCOMPARE(db().mainExec(sql), 0); }
    // when is used as given, so callers pass it through namedText first.
    void failOn(const QString &when) const { QVERIFY(TempDb::addFailingTrigger(db().mainPath(), when)); }
    void addOwners() const { QCOMPARE(m_family.addOwners(), 0); }
    void add(const PlanInfo &p) const { QCOMPARE(Table().insertOne(p), 0); }
    // Every plan (by owner and id) and every step (as stored), one table after the other.
    QStringList planRows() const
    {
        // The sorted subqueries set the order that group_concat joins. An empty table gives an
        // empty string and a null status reads as "null", but a plan with a null name would be
        // left out, since joining null makes the entry null.
        return rows("SELECT (SELECT ifnull(group_concat(wall_id || ':' || id || ':' || name || ':' || user_id || ':' || "
                    "ifnull(status, 'null'), ','), '') FROM (SELECT * FROM $plan ORDER BY wall_id, id)) || '/' ||"
                    " (SELECT ifnull(group_concat(wall_id || ':' || plan_id || ':' || scene_id || ':' || time, ','), '')"
                    " FROM (SELECT * FROM $steps ORDER BY rowid))");
    }
    // Keeps the order of the list, so a comparison checks the sorting as well as the members.
    static QList<int> ids(const std::vector<PlanInfo> &list)
    {
        QList<int> out;
        for (const PlanInfo &p : list)
            out << p.id;
        return out;
    }

    // For cases that use the files; a data function must not come here, because m_db is null while
    // it runs.
    const FreshDb &db() const
    {
        Q_ASSERT(m_db);
        return *m_db;
    }

    // Not owned: the test's FreshDb has to outlive the calls made through this object.
    const FreshDb *m_db;
    PlanFamily m_family;
};
