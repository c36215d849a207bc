#pragma once

#include "db/sourceinfo.h"

#include <QString>

#include <functional>

// What the canvases ask of the plan and source pollers, which live in higher layers:
// those register their answers at start-up; without them no plan runs and no polling
// source has a current member.
namespace PollQueries {

// True while a plan runs on that wall (wallType 1) or matrix.
using PlanRunning = std::function<bool(int wallType, int wallId)>;
void setPlanRunning(PlanRunning answer);
bool isWallPlanRunning(int wallType, int wallId);

// 1 after copying the member the polling source planSourceId shows now into *out (a
// zeroed record when it shows none yet); 0 when it is not polled or has no members.
using CurrentSource = std::function<int(const QString &planSourceId, SourceInfo *out)>;
void setCurrentSource(CurrentSource answer);
int getCurrentSource(const QString &planSourceId, SourceInfo *out);

} // namespace PollQueries
