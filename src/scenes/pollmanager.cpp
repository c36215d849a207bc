#include "scenes/pollmanager.h"

#include <QThread>

PollManager *PollManager::instance()
{
    static PollManager *self = new PollManager;
    return self;
}

void PollManager::addWallPlan(int wallType, int wallId, QThread *worker)
{
    m_plans.append({wallType, wallId, worker});
}

void PollManager::endAllWallPlan()
{
    while (!m_plans.isEmpty()) {
        const Plan plan = m_plans.takeFirst();
        plan.worker->quit();
        plan.worker->wait();
        plan.worker->disconnect();
        emit signalEndWallPlan(plan.wallType, plan.wallId);
        delete plan.worker;
    }
}

void PollManager::endWallPlan(int wallType, int wallId)
{
    for (int i = m_plans.size() - 1; i >= 0; --i) {
        const Plan plan = m_plans.at(i);
        if (plan.wallType != wallType || plan.wallId != wallId)
            continue;
        m_plans.removeAt(i);
        plan.worker->quit();
        plan.worker->wait();
        plan.worker->disconnect();
        delete plan.worker;
    }
    emit signalEndWallPlan(wallType, wallId);
}
