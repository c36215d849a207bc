#pragma once

#include "db/sceneinfo.h"
#include "db/sourceinfo.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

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

// True after adding the steps the poller takes the polling source planSourceId through
// to *out; false when it does not poll it (the steps are then read from the table).
using PollSteps = std::function<bool(const QString &planSourceId, std::vector<SourceInfo> *out)>;
void setPollSteps(PollSteps answer);

// Starts the plan planId on that wall or matrix with its steps; the plan runner then
// announces it through PollEvents. Nothing happens until a starter is registered.
using PlanStarter = std::function<void(int wallType, int wallId, int planId, const std::vector<PlanSceneInfo> &steps)>;
void setPlanStarter(PlanStarter starter);
void startWallPlan(int wallType, int wallId, int planId, const std::vector<PlanSceneInfo> &steps);

// The record a window plays for source: a polling source (type 92) reads its members
// into members and plays the poller's current member, else its first member, else
// itself; emptyAnswerIsGroup keeps the group when the poller has no member on show yet.
// Any other source plays itself and leaves members as they are.
SourceInfo pollingMember(const SourceInfo &source, std::vector<SourceInfo> *members, bool emptyAnswerIsGroup);
// The record a window plays for source after a scene rebuild: a polling source reads its
// members into members and plays the member the poller shows now, else its first member,
// else itself; an empty answer (the poller before its first step) is no member, so an
// empty record is never shown or sent. Any other source plays itself.
SourceInfo memberOnShow(const SourceInfo &source, std::vector<SourceInfo> *members);

// Stops the plan of that wall or matrix; nothing happens until an ender is registered.
using PlanEnder = std::function<void(int wallType, int wallId)>;
void setPlanEnder(PlanEnder ender);
void endWallPlan(int wallType, int wallId);

} // namespace PollQueries

// The plan and source pollers' announcements, relayed to the views of the wall layer:
// the start-up connects the pollers' signals to these once. GUI thread only; the
// pollers' own queued signals bring their events here.
class PollEvents : public QObject
{
    Q_OBJECT
public:
    static PollEvents *instance();

signals:
    // A plan began, or ended, on that wall (wallType 1) or matrix.
    void wallPlanStarted(int wallType, int wallId);
    void wallPlanEnded(int wallType, int wallId);
    // The running plan of that wall or matrix calls its scene sceneId now.
    void wallPlanStep(int wallType, int wallId, int sceneId);
    // The polling source pollingId shows its member memberId now.
    void sourceStepped(QString pollingId, QString memberId);

private:
    PollEvents() = default;
};
