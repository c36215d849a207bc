/*
 * Runs the SQL for plans and their timed scene steps, with the table names supplied in PlanTables
 * so that the same code serves different sets of tables. A plan is one row in the plan table plus
 * one row per step in the step table, tied by plan and wall id. insertPlan writes both parts in
 * one transaction; readPlans and readPlanPage return only the plan rows, and readPlanSteps fetches
 * the steps of one plan. Result codes are not uniform: some functions pass on SQLite's own code,
 * others map failures to small numbers.
 */
#include "db/planrows.h"

#include "db/dboperation.h"
#include "db/tableslice.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace SQLiteDB {

namespace {

// On the operation's open transaction, one UPDATE of the status of the plans that
// `condition` (after WHERE, or empty for all) selects, then the commit: 0; 4 (reported).
int updateStatus(DbOperation &op, const char *function, const PlanTables &tables, const std::string &condition,
                 const std::function<void(Statement &)> &bind, int status)
{
    Statement update(op.db(), "UPDATE " + quoted(tables.planTable) + " SET status = ?" +
                                  (condition.empty() ? "" : " WHERE " + condition));
    // The status placeholder stands before those of the condition, so it must be bound first; bind
    // then continues with the second one.
    update.bindInt(status);
    bind(update);
    if (update.run() != SQLITE_OK) {
        report(function, __LINE__, "%s \n", update.sql());
        report(function, __LINE__, "insert plan table error: %s !\n", update.errorMessage());
        return 4;
    }
    return op.finish(4, function, __LINE__);
}

} // namespace

namespace {

// The condition is glued on after "user_id = 0", so it must be empty or begin with " AND ". It
// cannot carry placeholders of its own, as only the wall id is bound. Sorting by name and then id
// gives plans that share a name a fixed order, which paging needs to resume at the right row.
SliceQuery planQuery(const PlanTables &tables, const std::string &condition, int wallId)
{
    return {tables.planTable, "id, name, wall_id, status", "wall_id = ? AND user_id = 0" + condition,
            [wallId](Statement &statement) { statement.bindInt(wallId); }, {"name", "id"},
            [](const char *operation, const Statement &statement) {
                report(operation, __LINE__, "SQL:%s\n", statement.sql());
                report(operation, __LINE__, "Get user's plan error\n");
                return statement.prepareResult();
            }};
}

PlanInfo planRow(const Statement &row)
{
    PlanInfo plan;
    // Leaves scene_count at 0, because the plan query reads no steps.
    std::memset(&plan, 0, sizeof plan);
    plan.id = row.intValue("id");
    row.textValue("name", plan.name, sizeof plan.name);
    plan.wall_id = row.intValue("wall_id");
    plan.status = row.intValue("status");
    return plan;
}

} // namespace

// Empties the output and starts at the first row. readPlanPage differs in both: it appends to out
// and continues from the given key.
int readPlans(const char *function, const PlanTables &tables, const std::string &condition, int wallId,
              std::vector<PlanInfo> &out, int limit)
{
    out.clear();
    return readSlice(function, planQuery(tables, condition, wallId), SliceKey(), limit,
                     [&out](const Statement &row) { out.push_back(planRow(row)); });
}

// Uses the same query and order as readPlans, without an extra condition. The keys vector is
// handed to readSlice along with the rows, and a key of that kind is what `after` takes to
// continue.
int readPlanPage(const char *function, const PlanTables &tables, int wallId, const SliceKey &after, int limit,
                 std::vector<PlanInfo> &out, std::vector<SliceKey> &keys)
{
    return readSlice(function, planQuery(tables, "", wallId), after, limit,
                     [&out](const Statement &row) { out.push_back(planRow(row)); }, &keys);
}

// Yields the next free id and whether the wall has reached its limit. When the id cannot be read,
// its code is returned and full stays false.
int readPlanRoom(const char *function, const PlanTables &tables, int wallId, int most, int &nextId, bool &full)
{
    full = false;
    const int rc = readNextId(function, tables.planTable, wallId, nextId);
    if (rc != 0)
        return rc;
    // Asks for more than most - 1 rows, which means at least most: with a limit of 10, the tenth
    // plan makes it full. A limit of 0 or less means none, and the test before && also keeps a
    // negative count from being passed on.
    full = most > 0 && moreRowsThan(function,
                                    "SELECT id FROM " + quoted(tables.planTable) + " WHERE wall_id = ? AND user_id = 0",
                                    [wallId](Statement &statement) { statement.bindInt(wallId); }, most - 1);
    return 0;
}

int readPlanSteps(const char *function, const PlanTables &tables, int wallId, int planId, std::vector<PlanSceneInfo> &out)
{
    out.clear();
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The LEFT JOIN keeps a step whose scene no longer exists; its name is then NULL, while
    // scene_id and time are still returned. The join compares the wall as well, since a scene id
    // alone does not settle which wall's scene is meant. insertPlan stores no position, so rowid
    // is what puts the steps in order.
    Statement query(op.db(), "SELECT step.scene_id AS scene_id, step.time AS time, scene.name AS name FROM " +
                                 quoted(tables.planSceneTable) + " AS step LEFT JOIN " + quoted(tables.sceneTable) +
                                 " AS scene ON scene.id = step.scene_id AND scene.wall_id = step.wall_id"
                                 " WHERE step.plan_id = ? AND step.wall_id = ? ORDER BY step.rowid LIMIT ?");
    if (!query.isPrepared()) {
        report(function, __LINE__, "SQL:%s\n", query.sql());
        report(function, __LINE__, "Get user's plan error\n");
        return query.prepareResult();
    }
    // The client stores at most kPlanMaxScenes steps a plan; one more tells a file that
    // holds more, whose steps beyond them are left out.
    query.bindInt(planId).bindInt(wallId).bindInt(kPlanMaxScenes + 1);
    while (query.step() == SQLITE_ROW) {
        // Tested before the row is stored: with a maximum of 3, the fourth row finds three steps
        // in out, is reported and dropped.
        if (out.size() == static_cast<std::size_t>(kPlanMaxScenes)) {
            report(function, __LINE__, "plan %d holds more than %d steps: the rest are left out\n", planId,
                   kPlanMaxScenes);
            break;
        }
        PlanSceneInfo step;
        std::memset(&step, 0, sizeof step);
        step.scene_id = query.intValue("scene_id");
        step.time = query.intValue("time");
        query.textValue("name", step.name, sizeof step.name);
        out.push_back(step);
    }
    return 0;
}

// Tells whether a plan of the wall uses the scene: 0 when at least one step does, 11 when none
// does, and 8 when the query ends in anything else. One matching row is enough, hence LIMIT 1.
int checkPlanScene(const char *function, const PlanTables &tables, int wallId, int sceneId)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    Statement query(op.db(), "SELECT scene_id FROM " + quoted(tables.planSceneTable) +
                                 " WHERE wall_id = ? AND scene_id = ? LIMIT 1");
    query.bindInt(wallId).bindInt(sceneId);
    const int rc = query.step();
    if (rc == SQLITE_ROW)
        return 0;
    if (rc == SQLITE_DONE)
        return 11;
    report(function, __LINE__, "%s \n", query.sql());
    return 8;
}

// Checks first, then writes: the name, the wall, and a clash of id or name. The checks that need
// the database share the transaction with the inserts, and each refusal after it has begun rolls
// back before returning 4.
int insertPlan(const char *function, const PlanTables &tables, const OwnerCheck &ownerExists, const PlanInfo &plan)
{
    if (plan.name[0] == '\0') {
        report(function, __LINE__, "name param is invalid \n");
        return 7;
    }
    DbOperation op;
    if (!op.isOpen())
        return 1;
    if (!ownerExists(op.db(), plan.wall_id)) {
        report(function, __LINE__, "cann't insert the plan , because the wall(%d) is not exist\n", plan.wall_id);
        op.rollback();
        return 4;
    }
    // Id and name each have to be unique within a wall. If wall 1 has plan 3 named "Evening", a
    // new plan there with id 3 or with that name is refused, while wall 2 may use both. user_id is
    // not compared, so plans of other users count too.
    Statement taken(op.db(), "SELECT id FROM " + quoted(tables.planTable) +
                                 " WHERE wall_id = ? AND (id = ? OR name = ?) LIMIT 1");
    taken.bindInt(plan.wall_id).bindInt(plan.id).bindText(plan.name, sizeof plan.name);
    if (rowExists(taken, function, __LINE__)) {
        // The record's name may lack its terminator: print only what was compared.
        report(function, __LINE__, "cann't insert the plan , because the plan id(%d) or name(%.*s) is  exist\n", plan.id,
               int(sizeof plan.name - 1), plan.name);
        op.rollback();
        return 4;
    }

    // A failed insert undoes the whole plan: a plan left without all its steps would also
    // refuse a retry under the same id and name.
    const auto stored = [&](Statement &insert) {
        if (insert.run() == SQLITE_OK)
            return true;
        report(function, __LINE__, "%s \n", insert.sql());
        report(function, __LINE__, "insert plan table error: %s !\n", insert.errorMessage());
        op.rollback();
        return false;
    };
    // Status is left to the column's default: a new plan is stopped.
    Statement insertPlan(op.db(), "INSERT INTO " + quoted(tables.planTable) +
                                      " (id, name, user_id, wall_id) VALUES (?, ?, ?, ?)");
    // The user is fixed at 0, the value planQuery filters on; a plan stored under another user
    // would not show up in readPlans.
    if (!stored(insertPlan.bindInt(plan.id).bindText(plan.name, sizeof plan.name).bindInt(0).bindInt(plan.wall_id)))
        return 4;
    const std::string stepSql =
        "INSERT INTO " + quoted(tables.planSceneTable) + " (wall_id, plan_id, scene_id, time) VALUES (?, ?, ?, ?)";
    // A negative count becomes 0 and stores a plan without steps; a count above kPlanMaxScenes is
    // cut to it, which is also as many as readPlanSteps returns.
    const int steps = std::clamp(plan.scene_count, 0, kPlanMaxScenes);
    for (int i = 0; i < steps; ++i) {
        Statement insertStep(op.db(), stepSql);
        if (!stored(insertStep.bindInt(plan.wall_id).bindInt(plan.id).bindInt(plan.scenes[i].scene_id).bindInt(
                plan.scenes[i].time)))
            return 4;
    }
    return op.finish(4, function, __LINE__);
}

// Returns the update's SQLite code. noDatabase is needed because SQLITE_ERROR is also 1, so the
// number alone cannot tell a failed statement from a database that is not open.
int renamePlan(const PlanTables &tables, const PlanInfo &plan, bool &noDatabase)
{
    DbOperation op(DbOperation::Autocommit);
    noDatabase = !op.isOpen();
    if (noDatabase)
        return 1;
    Statement update(op.db(), "UPDATE " + quoted(tables.planTable) + " SET name = ? WHERE id = ? AND wall_id = ?");
    return update.bindText(plan.name, sizeof plan.name).bindInt(plan.id).bindInt(plan.wall_id).run();
}

int deletePlanRows(const PlanTables &tables, int wallId, int planId, int userId)
{
    DbOperation op(DbOperation::Autocommit);
    if (!op.isOpen())
        return 1;
    Statement(op.db(), "DELETE FROM " + quoted(tables.planSceneTable) + " WHERE plan_id = ? AND wall_id = ?")
        .bindInt(planId)
        .bindInt(wallId)
        .run();
    // A DELETE that matches nothing still succeeds, so a plan that does not exist gives 0 as well.
    Statement remove(op.db(), "DELETE FROM " + quoted(tables.planTable) + " WHERE id = ? AND wall_id = ? AND user_id = ?");
    return remove.bindInt(planId).bindInt(wallId).bindInt(userId).run() == SQLITE_OK ? 0 : 5;
}

int setPlanStatus(const char *function, const PlanTables &tables, int wallId, int planId, int userId, int status)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The lookup is what makes 8 possible: an UPDATE that matches no row reports success, so a
    // missing plan would otherwise look like a changed one.
    Statement plan(op.db(), "SELECT id FROM " + quoted(tables.planTable) +
                                " WHERE id = ? AND wall_id = ? AND user_id = ? LIMIT 1");
    plan.bindInt(planId).bindInt(wallId).bindInt(userId);
    if (!rowExists(plan, function, __LINE__)) {
        report(function, __LINE__, "cann't call the plan's information , because the wall(%d) plan(%d) is not exist\n",
               wallId, planId);
        return 8;
    }
    // The user is left out of this condition because the lookup above has already compared it.
    return updateStatus(op, function, tables, "id = ? AND wall_id = ?",
                        [&](Statement &update) { update.bindInt(planId).bindInt(wallId); }, status);
}

int stopPlans(const char *function, const PlanTables &tables, const std::string &condition,
              const std::function<void(Statement &)> &bind)
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // Status 0 is the stopped state. An empty condition stops every plan in the table.
    // updateStatus calls bind in any case, so even then it must hold a callable, as an empty
    // std::function throws when called. The condition comes without the word WHERE, and bind
    // supplies only its own values.
    return updateStatus(op, function, tables, condition, bind, 0);
}

} // namespace SQLiteDB
