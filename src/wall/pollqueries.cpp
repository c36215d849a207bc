#include "wall/pollqueries.h"

namespace PollQueries {
namespace {
PlanRunning &planRunning()
{
    static PlanRunning answer;
    return answer;
}
CurrentSource &currentSource()
{
    static CurrentSource answer;
    return answer;
}
PlanStarter &planStarter()
{
    static PlanStarter starter;
    return starter;
}
PlanEnder &planEnder()
{
    static PlanEnder ender;
    return ender;
}
} // namespace

void setPlanRunning(PlanRunning answer)
{
    planRunning() = std::move(answer);
}

bool isWallPlanRunning(int wallType, int wallId)
{
    return planRunning() ? planRunning()(wallType, wallId) : false;
}

void setCurrentSource(CurrentSource answer)
{
    currentSource() = std::move(answer);
}

int getCurrentSource(const QString &planSourceId, SourceInfo *out)
{
    return currentSource() ? currentSource()(planSourceId, out) : 0;
}

void setPlanStarter(PlanStarter starter)
{
    planStarter() = std::move(starter);
}

void startWallPlan(int wallType, int wallId, int planId, const std::vector<PlanSceneInfo> &steps)
{
    if (planStarter())
        planStarter()(wallType, wallId, planId, steps);
}

void setPlanEnder(PlanEnder ender)
{
    planEnder() = std::move(ender);
}

void endWallPlan(int wallType, int wallId)
{
    if (planEnder())
        planEnder()(wallType, wallId);
}

} // namespace PollQueries

PollEvents *PollEvents::instance()
{
    // Kept for the life of the process, like the pollers it relays.
    static PollEvents *self = new PollEvents;
    return self;
}
