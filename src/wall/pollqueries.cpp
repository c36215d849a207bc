#include "wall/pollqueries.h"

#include "base/helpers.h"
#include "db/sourceplantable.h"

#include <cstring>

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

SourceInfo pollingMember(const SourceInfo &source, std::vector<SourceInfo> *members, bool emptyAnswerIsGroup)
{
    if (source.type != 92)
        return source;
    SQLiteDB::SourcePlanTable().getList(source.id, *members);
    SourceInfo current;
    std::memset(&current, 0, sizeof current);
    if (getCurrentSource(fieldText(source.id), &current)) {
        // The poller answers with a cleared record before its first step.
        if (emptyAnswerIsGroup && current.id[0] == '\0')
            return source;
        return current;
    }
    return members->empty() ? source : members->front();
}

} // namespace PollQueries

PollEvents *PollEvents::instance()
{
    // Kept for the life of the process, like the pollers it relays.
    static PollEvents *self = new PollEvents;
    return self;
}
