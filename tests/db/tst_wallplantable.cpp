// Wall plans: creating a plan with its steps, listing plans and steps, starting and
// stopping plans, renaming and deleting them.
#include "db/walltable.h"
#include "db/wallplantable.h"
#include "db/wallscenetable.h"
#include "dbtestcase.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>
#include <sqlite3.h>

using namespace SQLiteDB;

class TestWallPlanTable : public DbTestCase
{
    Q_OBJECT
private:
    void execOk(const QString &sql) const { QCOMPARE(exec(sql), 0); }
    void failOn(const QString &when) const { QVERIFY(TempDb::addFailingTrigger(m_db->mainPath(), when)); }
    void addWall(int id) const { QCOMPARE(::addWall(id), 0); }
    void add(const PlanInfo &p) const { QCOMPARE(WallPlanTable().insertOne(p), 0); }
    // Every plan (by wall and id) and every step (as stored), one table after the other.
    QStringList planRows() const
    {
        return rows("SELECT (SELECT ifnull(group_concat(wall_id || ':' || id || ':' || name || ':' || user_id || ':' || status, ','), '')"
                    " FROM (SELECT * FROM dp_wall_plan ORDER BY wall_id, id)) || '/' ||"
                    " (SELECT ifnull(group_concat(wall_id || ':' || plan_id || ':' || scene_id || ':' || time, ','), '')"
                    " FROM (SELECT * FROM dp_wall_plan_scene ORDER BY rowid))");
    }
    QList<int> ids(const std::vector<PlanInfo> &list) const
    {
        QList<int> out;
        for (const PlanInfo &p : list)
            out << p.id;
        return out;
    }

private slots:
    void planIsStoredWithItsSteps()
    {
        addWall(1);
        PlanInfo p = planInfo(3, 1, "巡检", 3);
        p.status = 1; // not stored: a new plan is stopped
        p.scenes[2].scene_id = 1; // a scene may come more than once
        {
            StdoutCapture out;
            QCOMPARE(WallPlanTable().insertOne(p), 0);
            QVERIFY(out.text().isEmpty());
        }
        QCOMPARE(planRows(), QStringList{"1:3:巡检:0:0/1:3:1:10,1:3:2:20,1:3:1:30"});

        QCOMPARE(WallSceneTable().Create_Scene(1, 1, "one", 1), 0);
        execOk(QStringLiteral("INSERT INTO dp_wall_scene (id, name, user_id, wall_id) VALUES (2, '%1', 0, 1),"
                            " (2, 'other wall', 0, 2)")
                 .arg(QString(70, 'n')));
        PlanSceneInfo stale;
        std::memset(&stale, 0, sizeof stale);
        std::vector<PlanSceneInfo> steps{stale};
        QCOMPARE(WallPlanTable().Get_PlanScens(1, 3, steps), 0);
        QCOMPARE(steps.size(), size_t(3));
        QCOMPARE(steps[0].scene_id, 1);
        QCOMPARE(steps[0].time, 10);
        QCOMPARE(QByteArray(steps[0].name), QByteArray("one"));
        QCOMPARE(steps[1].scene_id, 2);
        QCOMPARE(steps[1].time, 20);
        QCOMPARE(QByteArray(steps[1].name), QByteArray(63, 'n'));
        QCOMPARE(steps[2].scene_id, 1);
        QCOMPARE(steps[2].time, 30);

        // A deleted scene leaves its steps, which then have no name.
        QCOMPARE(WallSceneTable().Delete_Scene(1, 1, 0), 0);
        QCOMPARE(WallPlanTable().Get_PlanScens(1, 3, steps), 0);
        QCOMPARE(steps.size(), size_t(3));
        QCOMPARE(steps[0].scene_id, 1);
        QCOMPARE(QByteArray(steps[0].name), QByteArray());
        QCOMPARE(QByteArray(steps[2].name), QByteArray());
        QCOMPARE(WallPlanTable().Get_PlanScens(1, 4, steps), 0);
        QVERIFY(steps.empty());
    }

    void stepCount_data()
    {
        QTest::addColumn<int>("sceneCount");
        QTest::addColumn<QString>("stored");
        QTest::newRow("none") << 0 << "0";
        QTest::newRow("negative") << -1 << "0";
        QTest::newRow("full") << 100 << "100|1|100|1000";
        QTest::newRow("more than room") << 150 << "100|1|100|1000";
    }
    void stepCount()
    {
        QFETCH(int, sceneCount);
        QFETCH(QString, stored);
        addWall(1);
        QCOMPARE(WallPlanTable().insertOne(planInfo(1, 1, "p", sceneCount)), 0);
        QCOMPARE(rows("SELECT count(*) || ifnull('|' || min(scene_id) || '|' || max(scene_id) || '|' || max(time), '')"
                      " FROM dp_wall_plan_scene WHERE wall_id = 1 AND plan_id = 1"),
                 QStringList{stored});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_plan"), QStringList{"1"});
    }

    void insertRefusals_data()
    {
        QTest::addColumn<int>("wallId");
        QTest::addColumn<int>("planId");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("empty name") << 1 << 4 << QByteArray() << 7 << QByteArray("error:] name param is invalid \n");
        QTest::newRow("no wall") << 9 << 4 << QByteArray("new") << 4
                                 << QByteArray("error:] cann't insert the plan , because the wall(9) is not exist\n");
        QTest::newRow("id taken") << 1 << 3 << QByteArray("new") << 4
                                  << QByteArray("error:] cann't insert the plan , because the plan id(3) or name(new) is  exist\n");
        QTest::newRow("name taken") << 1 << 4 << QByteArray("day") << 4
                                    << QByteArray("error:] cann't insert the plan , because the plan id(4) or name(day) is  exist\n");
    }
    void insertRefusals()
    {
        QFETCH(int, wallId);
        QFETCH(int, planId);
        QFETCH(QByteArray, name);
        QFETCH(int, result);
        QFETCH(QByteArray, report);
        addWall(1);
        addWall(2);
        add(planInfo(3, 1, "day", 2));
        const QStringList before = planRows();
        StdoutCapture out;
        QCOMPARE(WallPlanTable().insertOne(planInfo(planId, wallId, name.constData(), 2)), result);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallPlanTable::insertOne:"));
        QVERIFY(out.text().endsWith(report));
        QCOMPARE(planRows(), before);
    }

    void namesAndIdsArePerWall()
    {
        addWall(1);
        addWall(2);
        add(planInfo(3, 1, "day", 1));
        add(planInfo(3, 2, "day", 1));
        add(planInfo(4, 1, "night", 0));
        QCOMPARE(planRows(), QStringList{"1:3:day:0:0,1:4:night:0:0,2:3:day:0:0/1:3:1:10,2:3:1:10"});
    }

    void failedInsertsStoreNothing_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QByteArray>("statement");
        QTest::newRow("plan row") << "BEFORE INSERT ON dp_wall_plan"
                                  << QByteArray("error:] INSERT INTO `dp_wall_plan` (id, name, user_id, wall_id) VALUES (?, ?, ?, ?) \n");
        QTest::newRow("first step") << "BEFORE INSERT ON dp_wall_plan_scene"
                                    << QByteArray("error:] INSERT INTO `dp_wall_plan_scene` (wall_id, plan_id, scene_id, time) "
                                                  "VALUES (?, ?, ?, ?) \n");
        QTest::newRow("third step") << "BEFORE INSERT ON dp_wall_plan_scene WHEN new.scene_id = 3"
                                    << QByteArray("error:] INSERT INTO `dp_wall_plan_scene` (wall_id, plan_id, scene_id, time) "
                                                  "VALUES (?, ?, ?, ?) \n");
    }
    void failedInsertsStoreNothing()
    {
        QFETCH(QString, trigger);
        QFETCH(QByteArray, statement);
        addWall(1);
        failOn(trigger);
        {
            StdoutCapture out;
            QCOMPARE(WallPlanTable().insertOne(planInfo(3, 1, "day", 4)), 4);
            const QByteArray text = out.text();
            QVERIFY(text.startsWith("[SQLiteDB::WallPlanTable::insertOne:"));
            QVERIFY(text.contains(statement));
            QVERIFY(text.endsWith("error:] insert plan table error: made to fail !\n"));
        }
        QCOMPARE(planRows(), QStringList{"/"});
        // Nothing is left behind to refuse the same plan once the fault is gone.
        execOk("DROP TRIGGER f");
        QCOMPARE(WallPlanTable().insertOne(planInfo(3, 1, "day", 4)), 0);
        QCOMPARE(planRows(), QStringList{"1:3:day:0:0/1:3:1:10,1:3:2:20,1:3:3:30,1:3:4:40"});
    }

    void plansAreListedByNameThenId()
    {
        addWall(1);
        addWall(2);
        add(planInfo(2, 1, "b", 3));
        add(planInfo(3, 1, "a", 1));
        add(planInfo(4, 2, "a", 1));
        // Rows that insertOne would refuse but a file from elsewhere may hold: a name twice,
        // another user's plan, a null name.
        execOk("INSERT INTO dp_wall_plan (id, name, user_id, wall_id) VALUES (1, 'b', 0, 1);"
             "INSERT INTO dp_wall_plan (id, name, user_id, wall_id, status) VALUES (5, '0', 1, 1, 1);"
             "INSERT INTO dp_wall_plan (id, name, user_id, wall_id) VALUES (6, NULL, 0, 1)");
        std::vector<PlanInfo> list{planInfo(99, 9, "stale", 0)};
        QCOMPARE(WallPlanTable().Get_PlanInfo(1, list), 0);
        QCOMPARE(ids(list), (QList<int>{6, 3, 1, 2}));
        QCOMPARE(QByteArray(list[0].name), QByteArray());
        QCOMPARE(QByteArray(list[1].name), QByteArray("a"));
        QCOMPARE(list[3].wall_id, 1);
        QCOMPARE(list[3].status, 0);
        QCOMPARE(list[3].scene_count, 0);
        QCOMPARE(list[3].scenes[0].scene_id, 0);
        QCOMPARE(WallPlanTable().Get_StartPlanInfo(1, list), 0);
        QVERIFY(list.empty());

        QCOMPARE(WallPlanTable().startPlan(1, 2, 0), 0);
        QCOMPARE(WallPlanTable().startPlan(1, 3, 0), 0);
        QCOMPARE(WallPlanTable().startPlan(2, 4, 0), 0);
        QCOMPARE(WallPlanTable().Get_StartPlanInfo(1, list), 0);
        QCOMPARE(ids(list), (QList<int>{3, 2}));
        QCOMPARE(list[1].status, 1);
        QCOMPARE(WallPlanTable().endPlan(1, 3, 0), 0);
        QCOMPARE(WallPlanTable().Get_StartPlanInfo(1, list), 0);
        QCOMPARE(ids(list), QList<int>{2});

        QCOMPARE(WallPlanTable().endWallPlan(1), 0);
        QCOMPARE(WallPlanTable().Get_StartPlanInfo(1, list), 0);
        QVERIFY(list.empty());
        QCOMPARE(WallPlanTable().Get_StartPlanInfo(2, list), 0);
        QCOMPARE(ids(list), QList<int>{4});
        QCOMPARE(WallPlanTable().endAllWallPlan(), 0);
        QCOMPARE(WallPlanTable().Get_StartPlanInfo(2, list), 0);
        QVERIFY(list.empty());
        QCOMPARE(rows("SELECT group_concat(status) FROM dp_wall_plan"), QStringList{"0,0,0,0,0,0"});
    }

    void startingAndStoppingWhatIsNotThere()
    {
        addWall(1);
        add(planInfo(3, 1, "day", 0));
        execOk("INSERT INTO dp_wall_plan (id, name, user_id, wall_id) VALUES (4, 'other user', 1, 1)");
        const QStringList before = planRows();
        for (const auto &call : {std::make_pair(9, 0), std::make_pair(4, 0), std::make_pair(3, 1)}) {
            for (bool start : {true, false}) {
                StdoutCapture out;
                WallPlanTable table;
                QCOMPARE(start ? table.startPlan(1, call.first, call.second) : table.endPlan(1, call.first, call.second), 8);
                QVERIFY(out.text().startsWith(start ? "[SQLiteDB::WallPlanTable::startPlan:" : "[SQLiteDB::WallPlanTable::endPlan:"));
                QVERIFY(out.text().endsWith(QStringLiteral("error:] cann't call the plan's information , because the "
                                                           "wall(1) plan(%1) is not exist\n")
                                                .arg(call.first)
                                                .toLatin1()));
            }
        }
        QCOMPARE(planRows(), before);
    }

    void failedStatusUpdates_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("statement");
        QTest::newRow("startPlan") << "startPlan" << QByteArray("UPDATE `dp_wall_plan` SET status = ? WHERE id = ? AND wall_id = ? \n");
        QTest::newRow("endPlan") << "endPlan" << QByteArray("UPDATE `dp_wall_plan` SET status = ? WHERE id = ? AND wall_id = ? \n");
        QTest::newRow("endWallPlan") << "endWallPlan" << QByteArray("UPDATE `dp_wall_plan` SET status = ? WHERE wall_id = ? \n");
        QTest::newRow("endAllWallPlan") << "endAllWallPlan" << QByteArray("UPDATE `dp_wall_plan` SET status = ? \n");
    }
    void failedStatusUpdates()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, statement);
        addWall(1);
        add(planInfo(3, 1, "day", 0));
        QCOMPARE(WallPlanTable().startPlan(1, 3, 0), 0);
        failOn("BEFORE UPDATE ON dp_wall_plan");
        StdoutCapture out;
        WallPlanTable table;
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
        QVERIFY(out.text().startsWith("[SQLiteDB::WallPlanTable::" + operation.toLatin1() + ':'));
        QVERIFY(out.text().contains("error:] " + statement));
        QVERIFY(out.text().endsWith("error:] insert plan table error: made to fail !\n"));
        QCOMPARE(rows("SELECT status FROM dp_wall_plan"), QStringList{"1"});
    }

    void whetherAPlanUsesAScene()
    {
        addWall(1);
        addWall(2);
        add(planInfo(3, 1, "day", 2)); // scenes 1 and 2
        add(planInfo(3, 2, "day", 3)); // scenes 1, 2 and 3
        QCOMPARE(WallPlanTable().checkPlanSceneExist(1, 2), 0);
        QCOMPARE(WallPlanTable().checkPlanSceneExist(1, 3), 11); // used on wall 2 only
        QCOMPARE(WallPlanTable().checkPlanSceneExist(1, 42), 11); // no such scene at all
        QCOMPARE(WallPlanTable().checkPlanSceneExist(2, 3), 0);
    }

    void readersWithoutTheirTables()
    {
        execOk("DROP TABLE dp_wall_plan_scene");
        std::vector<PlanSceneInfo> steps(2);
        StdoutCapture out;
        QCOMPARE(WallPlanTable().Get_PlanScens(1, 1, steps), SQLITE_ERROR);
        QVERIFY(steps.empty());
        QCOMPARE(WallPlanTable().checkPlanSceneExist(1, 1), 8);
        execOk("DROP TABLE dp_wall_plan");
        std::vector<PlanInfo> plans{planInfo(1, 1, "p", 0)};
        QCOMPARE(WallPlanTable().Get_PlanInfo(1, plans), SQLITE_ERROR);
        QVERIFY(plans.empty());
        plans.push_back(planInfo(1, 1, "p", 0));
        QCOMPARE(WallPlanTable().Get_StartPlanInfo(1, plans), SQLITE_ERROR);
        QVERIFY(plans.empty());
        const QByteArray text = out.text();
        QVERIFY(text.startsWith("[SQLiteDB::WallPlanTable::Get_PlanScens:"));
        QVERIFY(text.contains("error:] SQL:SELECT step.scene_id AS scene_id, step.time AS time, scene.name AS name FROM "
                              "`dp_wall_plan_scene` AS step LEFT JOIN `dp_wall_scene` AS scene ON scene.id = step.scene_id AND "
                              "scene.wall_id = step.wall_id WHERE step.plan_id = ? AND step.wall_id = ? ORDER BY step.rowid\n"));
        QVERIFY(text.contains("error:] SELECT scene_id FROM `dp_wall_plan_scene` WHERE wall_id = ? AND scene_id = ? LIMIT 1 \n"
                              "[SQLiteDB::WallPlanTable::Get_PlanInfo:"));
        QVERIFY(text.contains("error:] SQL:SELECT id, name, wall_id, status FROM `dp_wall_plan` WHERE wall_id = ? AND "
                              "user_id = 0 ORDER BY name ASC, id ASC, rowid ASC\n"));
        QVERIFY(text.contains("[SQLiteDB::WallPlanTable::Get_StartPlanInfo:"));
        QVERIFY(text.contains("user_id = 0 AND status = 1 ORDER BY name ASC, id ASC, rowid ASC\n"));
        QCOMPARE(text.count("error:] Get user's plan error\n"), 3);
    }

    void renamingAndDeleting()
    {
        addWall(1);
        addWall(2);
        add(planInfo(3, 1, "day", 2));
        add(planInfo(4, 1, "night", 1));
        add(planInfo(3, 2, "day", 1));
        QCOMPARE(WallPlanTable().updatePlanName(planInfo(3, 1, "白天", 0)), 0);
        QCOMPARE(WallPlanTable().updatePlanName(planInfo(9, 1, "none", 0)), 0);
        QCOMPARE(planRows(), QStringList{"1:3:白天:0:0,1:4:night:0:0,2:3:day:0:0/1:3:1:10,1:3:2:20,1:4:1:10,2:3:1:10"});

        QCOMPARE(WallPlanTable().deletePlan(1, 3, 0), 0);
        QCOMPARE(planRows(), QStringList{"1:4:night:0:0,2:3:day:0:0/1:4:1:10,2:3:1:10"});
        QCOMPARE(WallPlanTable().deletePlan(1, 9, 0), 0);
        QCOMPARE(planRows(), QStringList{"1:4:night:0:0,2:3:day:0:0/1:4:1:10,2:3:1:10"});
    }

    void failedRenameAndDelete()
    {
        addWall(1);
        add(planInfo(3, 1, "day", 2));
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_wall_plan"));
        StdoutCapture out;
        QCOMPARE(WallPlanTable().updatePlanName(planInfo(3, 1, "night", 0)), 3);
        QCOMPARE(WallPlanTable().deletePlan(1, 3, 0), 5);
        QVERIFY(out.text().isEmpty());
        // Without a transaction the steps are gone; the plan row stays.
        QCOMPARE(planRows(), QStringList{"1:3:day:0:0/"});
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        WallPlanTable table;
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
    void writesThatCannotCommitFail_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("commitReported");
        for (const char *name : {"insertOne", "startPlan", "endPlan", "endWallPlan", "endAllWallPlan"})
            QTest::newRow(name) << name << 4 << true;
        // No transaction: the statements themselves are refused.
        QTest::newRow("updatePlanName") << "updatePlanName" << 3 << false;
        QTest::newRow("deletePlan") << "deletePlan" << 5 << false;
    }
    void writesThatCannotCommitFail()
    {
        QFETCH(QString, operation);
        QFETCH(int, failure);
        QFETCH(bool, commitReported);
        addWall(1);
        add(planInfo(3, 1, "day", 2));
        QCOMPARE(WallPlanTable().startPlan(1, 3, 0), 0);
        const QStringList before = planRows();

        ReadTransaction reader(m_db->mainPath());
        QVERIFY(reader.holding());
        StdoutCapture out;
        WallPlanTable table;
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
        QCOMPARE(out.text().contains("error:] COMMIT database is locked\n"), commitReported);
        QVERIFY(dbMutexFree());
        QCOMPARE(planRows(), before);
    }
};

QTEST_GUILESS_MAIN(TestWallPlanTable)
#include "tst_wallplantable.moc"
