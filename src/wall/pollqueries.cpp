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

} // namespace PollQueries
