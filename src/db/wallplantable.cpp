/*
 * Ties the shared plan functions of planrows to the three tables that hold wall plans, their steps
 * and the scenes they name. The methods hand over table names and arguments and return the shared
 * function's code; updatePlanName alone turns the result into its own codes. Nothing but the table
 * names is kept here, so one call affects another only through the database.
 */
#include "db/wallplantable.h"

#include "db/dboperation.h"
#include "db/walltable.h"

#include <sqlite3.h>

namespace SQLiteDB {

WallPlanTable::WallPlanTable() : m_table("dp_wall_plan"), m_planSceneTable("dp_wall_plan_scene"), m_sceneTable("dp_wall_scene")
{
}

PlanTables WallPlanTable::tables() const
{
    // Plan, step, scene: the three are all strings, so a swapped pair would still compile and
    // query the wrong table.
    return {m_table, m_planSceneTable, m_sceneTable};
}

int WallPlanTable::Get_PlanInfo(int wallId, std::vector<PlanInfo> &out)
{
    return readPlans(__PRETTY_FUNCTION__, tables(), "", wallId, out);
}

int WallPlanTable::Get_PlanPage(int wallId, const SliceKey &after, int limit, std::vector<PlanInfo> &out,
                              std::vector<SliceKey> &keys)
{
    return readPlanPage(__PRETTY_FUNCTION__, tables(), wallId, after, limit, out, keys);
}

int WallPlanTable::Get_PlanRoom(int wallId, int most, int &nextId, bool &full)
{
    return readPlanRoom(__PRETTY_FUNCTION__, tables(), wallId, most, nextId, full);
}

int WallPlanTable::findPlanClash(int wallId, int planId, const std::string &name)
{
    // The order decides which match counts. With plans (3, "B") and (5, "A"), asking for id 3 and
    // name "A" meets "A" first and gives 2.
    return findIdOrName(__PRETTY_FUNCTION__, m_table, "name, id", wallId, planId, name);
}

int WallPlanTable::Get_StartPlanInfo(int wallId, std::vector<PlanInfo> &out, int limit)
{
    // The text continues an existing WHERE clause, hence the leading space and AND.
    return readPlans(__PRETTY_FUNCTION__, tables(), " AND status = 1", wallId, out, limit);
}

int WallPlanTable::Get_PlanScens(int wallId, int planId, std::vector<PlanSceneInfo> &out)
{
    return readPlanSteps(__PRETTY_FUNCTION__, tables(), wallId, planId, out);
}

int WallPlanTable::checkPlanSceneExist(int wallId, int sceneId)
{
    return checkPlanScene(__PRETTY_FUNCTION__, tables(), wallId, sceneId);
}

int WallPlanTable::insertOne(PlanInfo plan)
{
    // The wall is looked up on the connection that insertPlan hands in, so the check belongs to
    // the same operation as the inserts.
    return insertPlan(__PRETTY_FUNCTION__, tables(), [](sqlite3 *db, int wallId) { return WallTable().checkWallExist(db, wallId); },
                      plan);
}

int WallPlanTable::updatePlanName(PlanInfo plan)
{
    bool noDatabase = false;
    const int rc = renamePlan(tables(), plan, noDatabase);
    // The flag is tested first because rc holds an SQLite code, in which 1 (SQLITE_ERROR) would
    // look like the missing database.
    return noDatabase ? 1 : rc == SQLITE_OK ? 0 : 3;
}

int WallPlanTable::deletePlan(int wallId, int planId, int userId)
{
    return deletePlanRows(tables(), wallId, planId, userId);
}

int WallPlanTable::startPlan(int wallId, int planId, int userId)
{
    return setPlanStatus(__PRETTY_FUNCTION__, tables(), wallId, planId, userId, 1);
}

int WallPlanTable::endPlan(int wallId, int planId, int userId)
{
    return setPlanStatus(__PRETTY_FUNCTION__, tables(), wallId, planId, userId, 0);
}

int WallPlanTable::endWallPlan(int wallId)
{
    // The condition has one placeholder and the binder fills just that one; endAllWallPlan passes
    // no condition and so binds nothing.
    return stopPlans(__PRETTY_FUNCTION__, tables(), "wall_id = ?", [wallId](Statement &update) { update.bindInt(wallId); });
}

int WallPlanTable::endAllWallPlan()
{
    return stopPlans(__PRETTY_FUNCTION__, tables(), "", [](Statement &) {});
}

} // namespace SQLiteDB
