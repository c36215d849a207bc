#pragma once

#include "db/scenerows.h"
#include "db/tableslice.h"

#include <functional>
#include <string>
#include <vector>

// The operations that wall plans and matrix plans run alike. Each takes the calling
// operation's name (`function`, its __PRETTY_FUNCTION__) for the header of its reports.
// A plan is (wall_id, id), wall_id holding the matrix id for matrix plans.

namespace SQLiteDB {

// The plans of a family, their steps and the scenes the steps name.
struct PlanTables
{
    std::string planTable;
    std::string planSceneTable;
    std::string sceneTable;
};

// Empties the list, then lists the wall's user-0 plans that `condition` (" AND ...", or
// empty) selects, by name, then id, without their steps: the first `limit` when it is not
// negative. 0; SQLite's code when the query cannot be prepared; 1.
int readPlans(const char *function, const PlanTables &tables, const std::string &condition, int wallId,
              std::vector<PlanInfo> &out, int limit = -1);
// The wall's user-0 plans in the same order one slice at a time: at most `limit` of them
// after `after`, appended with their keys (see PagedRows). 0; SQLite's code when the
// query cannot be prepared; 1.
int readPlanPage(const char *function, const PlanTables &tables, int wallId, const SliceKey &after, int limit,
                 std::vector<PlanInfo> &out, std::vector<SliceKey> &keys);
// What a new plan of the wall meets, read without listing the plans: the number after the
// highest stored one (0 for none) and whether the wall holds `most` plans or more (not
// asked when most is 0).
// 0; 8 the query failed; 1.
int readPlanRoom(const char *function, const PlanTables &tables, int wallId, int most, int &nextId, bool &full);
// Empties the list, then lists the plan's steps in stored order with their scene's name
// (empty once the scene is gone), at most kPlanMaxScenes of them (a line for more).
// 0; SQLite's code when not prepared; 1.
int readPlanSteps(const char *function, const PlanTables &tables, int wallId, int planId, std::vector<PlanSceneInfo> &out);
// Whether a step of any plan of the wall names the scene: 0 yes; 11 no; 8 the query
// failed; 1.
int checkPlanScene(const char *function, const PlanTables &tables, int wallId, int sceneId);

// Creates the plan, stopped, with its first scene_count steps (at most kPlanMaxScenes).
// 0; 4 the wall is missing, the id or the name is taken on the wall, or an insert failed
// (nothing is stored); 7 empty name; 1.
int insertPlan(const char *function, const PlanTables &tables, const OwnerCheck &ownerExists, const PlanInfo &plan);
// Sets the name of the plan (id, wall_id) in autocommit: SQLite's code of the UPDATE; 1
// no database (reported through `noDatabase`, which SQLite's own 1 would not tell apart).
int renamePlan(const PlanTables &tables, const PlanInfo &plan, bool &noDatabase);
// Deletes the plan's steps, then the plan, in autocommit: 0; 5 the plan row could not be
// deleted; 1.
int deletePlanRows(const PlanTables &tables, int wallId, int planId, int userId);

// Marks the user's plan running (1) or stopped (0): 0; 8 no such plan; 4 the update
// failed; 1.
int setPlanStatus(const char *function, const PlanTables &tables, int wallId, int planId, int userId, int status);
// Stops the plans that `condition` (after WHERE, or empty for all) selects: 0; 4 the
// update failed; 1.
int stopPlans(const char *function, const PlanTables &tables, const std::string &condition,
              const std::function<void(Statement &)> &bind);

} // namespace SQLiteDB
