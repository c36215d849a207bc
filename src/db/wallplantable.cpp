#include "db/wallplantable.h"

#include "db/dboperation.h"
#include "db/walltable.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

WallPlanTable::WallPlanTable() : m_table("dp_wall_plan"), m_planSceneTable("dp_wall_plan_scene"), m_sceneTable("dp_wall_scene")
{
}

int WallPlanTable::readPlans(const char *function, const std::string &condition, int wallId, std::vector<PlanInfo> &out)
{
    out.clear();
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT id, name, wall_id, status FROM " + quoted(m_table) + " WHERE wall_id = ? AND user_id = 0" +
                                 condition + " ORDER BY name ASC, id ASC, rowid ASC");
    if (!query.isPrepared()) {
        report(function, __LINE__, "SQL:%s\n", query.sql());
        report(function, __LINE__, "Get user's plan error\n");
        return query.prepareResult();
    }
    query.bindInt(wallId);
    while (query.step() == SQLITE_ROW) {
        PlanInfo plan;
        std::memset(&plan, 0, sizeof plan);
        plan.id = query.intValue("id");
        query.textValue("name", plan.name, sizeof plan.name);
        plan.wall_id = query.intValue("wall_id");
        plan.status = query.intValue("status");
        out.push_back(plan);
    }
    return 0;
}

int WallPlanTable::Get_PlanInfo(int wallId, std::vector<PlanInfo> &out)
{
    return readPlans(__PRETTY_FUNCTION__, "", wallId, out);
}

int WallPlanTable::Get_StartPlanInfo(int wallId, std::vector<PlanInfo> &out)
{
    return readPlans(__PRETTY_FUNCTION__, " AND status = 1", wallId, out);
}

int WallPlanTable::Get_PlanScens(int wallId, int planId, std::vector<PlanSceneInfo> &out)
{
    out.clear();
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT step.scene_id AS scene_id, step.time AS time, scene.name AS name FROM " +
                                 quoted(m_planSceneTable) + " AS step LEFT JOIN " + quoted(m_sceneTable) +
                                 " AS scene ON scene.id = step.scene_id AND scene.wall_id = step.wall_id"
                                 " WHERE step.plan_id = ? AND step.wall_id = ? ORDER BY step.rowid");
    if (!query.isPrepared()) {
        DB_REPORT("SQL:%s\n", query.sql());
        DB_REPORT("Get user's plan error\n");
        return query.prepareResult();
    }
    query.bindInt(planId).bindInt(wallId);
    while (query.step() == SQLITE_ROW) {
        PlanSceneInfo step;
        std::memset(&step, 0, sizeof step);
        step.scene_id = query.intValue("scene_id");
        step.time = query.intValue("time");
        query.textValue("name", step.name, sizeof step.name);
        out.push_back(step);
    }
    return 0;
}

int WallPlanTable::checkPlanSceneExist(int wallId, int sceneId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT scene_id FROM " + quoted(m_planSceneTable) + " WHERE wall_id = ? AND scene_id = ? LIMIT 1");
    query.bindInt(wallId).bindInt(sceneId);
    const int rc = query.step();
    if (rc == SQLITE_ROW)
        return 0;
    if (rc == SQLITE_DONE)
        return 11;
    DB_REPORT("%s \n", query.sql());
    return 8;
}

int WallPlanTable::insertOne(PlanInfo plan)
{
    if (plan.name[0] == '\0') {
        DB_REPORT("name param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    if (!WallTable().checkWallExist(op.db(), plan.wall_id)) {
        DB_REPORT("cann't insert the plan , because the wall(%d) is not exist\n", plan.wall_id);
        op.rollback();
        return 4;
    }
    Statement taken(op.db(), "SELECT id FROM " + quoted(m_table) + " WHERE wall_id = ? AND (id = ? OR name = ?) LIMIT 1");
    taken.bindInt(plan.wall_id).bindInt(plan.id).bindText(plan.name, sizeof plan.name);
    if (rowExists(taken, __PRETTY_FUNCTION__, __LINE__)) {
        // The record's name may lack its terminator: print only what was compared.
        DB_REPORT("cann't insert the plan , because the plan id(%d) or name(%.*s) is  exist\n", plan.id,
                  int(sizeof plan.name - 1), plan.name);
        op.rollback();
        return 4;
    }

    // A failed insert undoes the whole plan: a plan left without all its steps would also
    // refuse a retry under the same id and name.
    const auto stored = [&](Statement &insert) {
        if (insert.run() == SQLITE_OK)
            return true;
        DB_REPORT("%s \n", insert.sql());
        DB_REPORT("insert plan table error: %s !\n", insert.errorMessage());
        op.rollback();
        return false;
    };
    // Status is left to the column's default: a new plan is stopped.
    Statement insertPlan(op.db(), "INSERT INTO " + quoted(m_table) + " (id, name, user_id, wall_id) VALUES (?, ?, ?, ?)");
    if (!stored(insertPlan.bindInt(plan.id).bindText(plan.name, sizeof plan.name).bindInt(0).bindInt(plan.wall_id)))
        return 4;
    const std::string stepSql =
        "INSERT INTO " + quoted(m_planSceneTable) + " (wall_id, plan_id, scene_id, time) VALUES (?, ?, ?, ?)";
    const int steps = std::clamp(plan.scene_count, 0, kPlanMaxScenes);
    for (int i = 0; i < steps; ++i) {
        Statement insertStep(op.db(), stepSql);
        if (!stored(insertStep.bindInt(plan.wall_id).bindInt(plan.id).bindInt(plan.scenes[i].scene_id).bindInt(
                plan.scenes[i].time)))
            return 4;
    }
    return DB_FINISH(op, 4);
}

int WallPlanTable::updatePlanName(PlanInfo plan)
{
    DbOperation op(DbOperation::Autocommit);
    if (!op.isOpen())
        return 1;
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET name = ? WHERE id = ? AND wall_id = ?");
    return update.bindText(plan.name, sizeof plan.name).bindInt(plan.id).bindInt(plan.wall_id).run() == SQLITE_OK ? 0 : 3;
}

int WallPlanTable::deletePlan(int wallId, int planId, int userId)
{
    DbOperation op(DbOperation::Autocommit);
    if (!op.isOpen())
        return 1;
    Statement(op.db(), "DELETE FROM " + quoted(m_planSceneTable) + " WHERE plan_id = ? AND wall_id = ?")
        .bindInt(planId)
        .bindInt(wallId)
        .run();
    Statement remove(op.db(), "DELETE FROM " + quoted(m_table) + " WHERE id = ? AND wall_id = ? AND user_id = ?");
    return remove.bindInt(planId).bindInt(wallId).bindInt(userId).run() == SQLITE_OK ? 0 : 5;
}

int WallPlanTable::updateStatus(DbOperation &op, const char *function, const std::string &condition, const Binder &bind,
                                int status)
{
    Statement update(op.db(), "UPDATE " + quoted(m_table) + " SET status = ?" + (condition.empty() ? "" : " WHERE " + condition));
    update.bindInt(status);
    bind(update);
    if (update.run() != SQLITE_OK) {
        report(function, __LINE__, "%s \n", update.sql());
        report(function, __LINE__, "insert plan table error: %s !\n", update.errorMessage());
        return 4;
    }
    return op.finish(4, function, __LINE__);
}

int WallPlanTable::setPlanStatus(const char *function, int wallId, int planId, int userId, int status)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement plan(op.db(), "SELECT id FROM " + quoted(m_table) + " WHERE id = ? AND wall_id = ? AND user_id = ? LIMIT 1");
    plan.bindInt(planId).bindInt(wallId).bindInt(userId);
    if (!rowExists(plan, function, __LINE__)) {
        report(function, __LINE__, "cann't call the plan's information , because the wall(%d) plan(%d) is not exist\n",
               wallId, planId);
        return 8;
    }
    return updateStatus(op, function, "id = ? AND wall_id = ?", [&](Statement &update) { update.bindInt(planId).bindInt(wallId); },
                        status);
}

int WallPlanTable::startPlan(int wallId, int planId, int userId)
{
    return setPlanStatus(__PRETTY_FUNCTION__, wallId, planId, userId, 1);
}

int WallPlanTable::endPlan(int wallId, int planId, int userId)
{
    return setPlanStatus(__PRETTY_FUNCTION__, wallId, planId, userId, 0);
}

int WallPlanTable::endWallPlan(int wallId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return updateStatus(op, __PRETTY_FUNCTION__, "wall_id = ?", [wallId](Statement &update) { update.bindInt(wallId); }, 0);
}

int WallPlanTable::endAllWallPlan()
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    return updateStatus(op, __PRETTY_FUNCTION__, "", [](Statement &) {}, 0);
}

} // namespace SQLiteDB
