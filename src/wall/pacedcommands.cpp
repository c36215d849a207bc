/*
 * Works through a list of functions in batches with a single-shot timer between them, then calls a
 * final function. runNext arms the timer after each batch, the last included, and the turn that
 * finds no steps left finishes the run. skipRest and runRest find a queue by name among the
 * owner's direct children and bring on that final turn early.
 */
#include "wall/pacedcommands.h"

// At least one step per turn: with zero, m_next would not advance and the timer would be armed
// again without end.
PacedCommands::PacedCommands(int gapMs, int perTurn, QObject *parent) : QObject(parent), m_perTurn(qMax(1, perTurn))
{
    // A precise timer never fires before its time: each gap is at least gapMs.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    m_timer.setInterval(gapMs);
    connect(&m_timer, &QTimer::timeout, this, &PacedCommands::runNext);
}

PacedCommands *PacedCommands::of(QObject *owner, const QString &name, int gapMs, int perTurn)
{
    // For an existing queue the gapMs and perTurn passed in are ignored.
    PacedCommands *queue = owner->findChild<PacedCommands *>(name, Qt::FindDirectChildrenOnly);
    if (!queue) {
        queue = new PacedCommands(gapMs, perTurn, owner);
        queue->setObjectName(name);
    }
    return queue;
}

bool PacedCommands::start(QVector<Step> steps, Step done)
{
    if (m_running)
        return false;
    m_steps = std::move(steps);
    m_done = std::move(done);
    m_next = 0;
    m_running = true;
    runNext();
    return true;
}

void PacedCommands::skipRest(QObject *owner, const QString &name)
{
    PacedCommands *queue = owner->findChild<PacedCommands *>(name, Qt::FindDirectChildrenOnly);
    if (!queue || !queue->m_running)
        return;
    // Stopped first, so that a pending timeout cannot call runNext again after the run has
    // finished.
    queue->m_timer.stop();
    queue->m_next = queue->m_steps.size();
    queue->runNext();
}

void PacedCommands::runRest(QObject *owner, const QString &name)
{
    PacedCommands *queue = owner->findChild<PacedCommands *>(name, Qt::FindDirectChildrenOnly);
    if (!queue || !queue->m_running)
        return;
    queue->m_timer.stop();
    while (queue->m_next < queue->m_steps.size()) {
        const Step step = queue->m_steps[queue->m_next++];
        step();
    }
    queue->runNext();
}

void PacedCommands::runNext()
{
    if (m_next < m_steps.size()) {
        for (int n = 0; n < m_perTurn && m_next < m_steps.size(); ++n) {
            // Taken out before it runs: a step may open a nested event loop.
            const Step step = m_steps[m_next++];
            step();
        }
        m_timer.start();
        return;
    }
    // The state is reset before done is called, so done may start this queue again. Five steps at
    // two per turn run as 2, 2 and 1, and the fourth turn gets here.
    const Step done = std::move(m_done);
    m_steps.clear();
    m_done = nullptr;
    m_running = false;
    if (done)
        done();
}
