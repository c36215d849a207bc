/*
 * Binds the shared plan routines to the matrix tables: the methods hand over table names and,
 * where needed, a condition, a binder or a status, and return the routine's code. Plans, their
 * steps and the scenes they name are in three tables that tables() groups for most calls. Starting
 * and ending a plan only changes its status, and that status then decides which plans
 * Get_StartPlanInfo lists.
 */
#include "db/matrixplantable.h"

#include "db/dboperation.h"
#include "db/matrixtable.h"

namespace SQLiteDB {

MatrixPlanTable::MatrixPlanTable()
    : m_table("dp_matrix_plan"), m_planSceneTable("dp_matrix_plan_scene"), m_sceneTable("dp_matrix_scene"), m_key("id")
{
}

PlanTables MatrixPlanTable::tables() const
{
    // The names go in by position: plans, plan steps, scenes.
    return {m_table, m_planSceneTable, m_sceneTable};
}

int MatrixPlanTable::insertOne(PlanInfo plan)
{
    // The check runs on the connection it is handed, so it opens no second one.
    return insertPlan(__PRETTY_FUNCTION__, tables(),
                      [](sqlite3 *db, int matrixId) { return MatrixTable().checkMatrixExist(db, matrixId); }, plan);
}

int MatrixPlanTable::Get_PlanInfo(int matrixId, std::vector<PlanInfo> &out)
{
    return readPlans(__PRETTY_FUNCTION__, tables(), "", matrixId, out);
}

int MatrixPlanTable::Get_PlanPage(int matrixId, const SliceKey &after, int limit, std::vector<PlanInfo> &out,
                              std::vector<SliceKey> &keys)
{
    return readPlanPage(__PRETTY_FUNCTION__, tables(), matrixId, after, limit, out, keys);
}

int MatrixPlanTable::Get_PlanRoom(int matrixId, int most, int &nextId, bool &full)
{
    return readPlanRoom(__PRETTY_FUNCTION__, tables(), matrixId, most, nextId, full);
}

int MatrixPlanTable::findPlanClash(int matrixId, int planId, const std::string &name)
{
    // Plans are tried by name and then id, unlike scenes. With plan 5 "B" and plan 9 "A", asking
    // for id 5 and name "A" meets plan 9 first, a clash of name.
    return findIdOrName(__PRETTY_FUNCTION__, m_table, "name, id", matrixId, planId, name);
}

int MatrixPlanTable::Get_StartPlanInfo(int matrixId, std::vector<PlanInfo> &out, int limit)
{
    // The fragment starts with AND because it extends a condition that is already there; 1 is the
    // status startPlan sets.
    return readPlans(__PRETTY_FUNCTION__, tables(), " AND status = 1", matrixId, out, limit);
}

int MatrixPlanTable::Get_PlanScens(int matrixId, int planId, std::vector<PlanSceneInfo> &out)
{
    return readPlanSteps(__PRETTY_FUNCTION__, tables(), matrixId, planId, out);
}

int MatrixPlanTable::checkPlanSceneExist(int matrixId, int sceneId)
{
    return checkPlanScene(__PRETTY_FUNCTION__, tables(), matrixId, sceneId);
}

int MatrixPlanTable::startPlan(int matrixId, int planId, int userId)
{
    return setPlanStatus(__PRETTY_FUNCTION__, tables(), matrixId, planId, userId, 1);
}

int MatrixPlanTable::endPlan(int matrixId, int planId, int userId)
{
    return setPlanStatus(__PRETTY_FUNCTION__, tables(), matrixId, planId, userId, 0);
}

int MatrixPlanTable::endWallPlan(int matrixId)
{
    // One placeholder needs exactly one bind; the two must change together.
    return stopPlans(__PRETTY_FUNCTION__, tables(), "wall_id = ?", [matrixId](Statement &update) { update.bindInt(matrixId); });
}

int MatrixPlanTable::endAllWallPlan()
{
    // With no condition there is nothing to bind, so the plans of every matrix are stopped.
    return stopPlans(__PRETTY_FUNCTION__, tables(), "", [](Statement &) {});
}

int MatrixPlanTable::deletePlan(int matrixId, int planId, int userId)
{
    return deletePlanRows(tables(), matrixId, planId, userId);
}

int MatrixPlanTable::updatePlanName(PlanInfo plan)
{
    bool noDatabase = false;
    return renamePlan(tables(), plan, noDatabase);
}

} // namespace SQLiteDB
