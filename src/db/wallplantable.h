#pragma once

#include "db/planrows.h"

#include <string>
#include <vector>

namespace SQLiteDB {

// The plans of every wall, dp_wall_plan, and their steps, dp_wall_plan_scene: which scenes
// a wall cycles through and whether the plan is running. A plan is (wall_id, id); plans
// belong to user 0.
class WallPlanTable
{
public:
    WallPlanTable();

    // Empty the list, then list the wall's user-0 plans by name, then id, without their
    // steps (scene_count 0). 0; SQLite's code when the query cannot be prepared; 1.
    int Get_PlanInfo(int wallId, std::vector<PlanInfo> &out);
    // The same plans one slice at a time: at most `limit` after `after`, appended with
    // their keys (see PagedRows). 0; SQLite's code when not prepared; 1.
    int Get_PlanPage(int wallId, const SliceKey &after, int limit, std::vector<PlanInfo> &out,
                     std::vector<SliceKey> &keys);
    // The number after the wall's highest plan (0 for none) and whether it holds `most`
    // plans or more, without listing them: 0; 8 failed; 1.
    int Get_PlanRoom(int wallId, int most, int &nextId, bool &full);
    // Whether the first of the wall's plans, in the list's order, that has the id or the
    // name has the id (1) or the name (2); 0 none; 8 failed; 1.
    int findPlanClash(int wallId, int planId, const std::string &name);
    // The same for the running plans (status 1) only, the first `limit` of them when
    // limit is not negative.
    int Get_StartPlanInfo(int wallId, std::vector<PlanInfo> &out, int limit = -1);
    // Empties the list, then lists the plan's steps in stored order with their scene's name
    // (empty once the scene is gone). 0; SQLite's code when not prepared; 1.
    int Get_PlanScens(int wallId, int planId, std::vector<PlanSceneInfo> &out);
    // Whether a step of any plan of the wall names the scene: 0 yes; 11 no; 8 the query
    // failed; 1.
    int checkPlanSceneExist(int wallId, int sceneId);

    // Creates the plan, stopped, with its first scene_count steps (at most kPlanMaxScenes).
    // 0; 4 the wall is missing, the id or the name is taken on the wall, or an insert failed
    // (nothing is stored); 7 empty name; 1.
    int insertOne(PlanInfo plan);
    // Sets the plan's name, without a transaction: 0; 3 failed; 1.
    int updatePlanName(PlanInfo plan);
    // Deletes the plan's steps, then the plan, without a transaction: 0; 5 the plan row
    // could not be deleted; 1.
    int deletePlan(int wallId, int planId, int userId);

    // Mark the plan running or stopped: 0; 8 no such plan; 4 the update failed; 1.
    int startPlan(int wallId, int planId, int userId);
    int endPlan(int wallId, int planId, int userId);
    // Stop every plan of the wall, or of every wall: 0; 4 the update failed; 1.
    int endWallPlan(int wallId);
    int endAllWallPlan();

private:
    PlanTables tables() const;

    std::string m_table;
    std::string m_planSceneTable;
    std::string m_sceneTable;
};

} // namespace SQLiteDB
