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
PollSteps &pollSteps()
{
    static PollSteps answer;
    return answer;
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

void setPollSteps(PollSteps answer)
{
    pollSteps() = std::move(answer);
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

namespace {

// What a polling source's window plays when the poller answers an empty record (before
// its first step).
enum class EmptyAnswer { Kept, Group, FirstStep };

SourceInfo memberFor(const SourceInfo &source, std::vector<SourceInfo> *members, EmptyAnswer empty)
{
    if (source.type != 92)
        return source;
    // The steps the poller holds cost the GUI thread no read; a source it does not poll is
    // read from the table.
    if (!pollSteps() || !pollSteps()(fieldText(source.id), members))
        SQLiteDB::SourcePlanTable().getList(source.id, *members);
    SourceInfo current;
    std::memset(&current, 0, sizeof current);
    if (getCurrentSource(fieldText(source.id), &current)) {
        if (current.id[0] != '\0' || empty == EmptyAnswer::Kept)
            return current;
        if (empty == EmptyAnswer::Group)
            return source;
    }
    return members->empty() ? source : members->front();
}

} // namespace

SourceInfo pollingMember(const SourceInfo &source, std::vector<SourceInfo> *members, bool emptyAnswerIsGroup)
{
    return memberFor(source, members, emptyAnswerIsGroup ? EmptyAnswer::Group : EmptyAnswer::Kept);
}

SourceInfo memberOnShow(const SourceInfo &source, std::vector<SourceInfo> *members)
{
    return memberFor(source, members, EmptyAnswer::FirstStep);
}

} // namespace PollQueries

PollEvents *PollEvents::instance()
{
    // Kept for the life of the process, like the pollers it relays.
    static PollEvents *self = new PollEvents;
    return self;
}
