#pragma once

#include <QList>
#include <QObject>

class QThread;

// The process-wide plan runner: one worker thread per running plan of a wall or matrix.
// GUI thread only.
class PollManager : public QObject
{
    Q_OBJECT
public:
    static PollManager *instance();

    // Takes over the running worker of the plan on (wallType, wallId).
    void addWallPlan(int wallType, int wallId, QThread *worker);
    int runningPlanCount() const { return m_plans.size(); }

    // Stops every running plan: removes its entry, quits and waits for its worker,
    // disconnects it, emits signalEndWallPlan and deletes the worker.
    void endAllWallPlan();
    // Stops the plans running on (wallType, wallId) the same way, then emits
    // signalEndWallPlan once for the key, also when none ran.
    void endWallPlan(int wallType, int wallId);

signals:
    void signalEndWallPlan(int wallType, int wallId);

private:
    PollManager() = default;

    struct Plan
    {
        int wallType;
        int wallId;
        QThread *worker;
    };
    QList<Plan> m_plans;
};
