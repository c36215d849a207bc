/*
 * Runs the scene plans of walls, each on a thread with an event loop and a precise timer. A
 * manager on the GUI thread creates a worker, hands it its wall, steps and timing, and only then
 * starts it. The worker's timer emits one step after another; these cross to the manager's thread
 * as queued calls, where relayStep passes them on while the plan is still listed. Ending a plan
 * takes its entry off the list first, then joins the thread, then deletes the worker.
 */
#include "scenes/pollmanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <climits>
#include <cstring>
#include <utility>

PollWorker::PollWorker(QObject *parent) : QThread(parent)
{
}

PollWorker::~PollWorker()
{
    // A QThread object must not be destroyed while its thread runs, so the destructor joins it
    // first. After run has ended m_timer is null and the delete below does nothing.
    stopWork();
    delete m_timer; // only the idle timer of a test is left here
}

void PollWorker::setWall(int wallType, int wallID)
{
    m_wallType = wallType;
    m_wallID = wallID;
}

void PollWorker::setScenes(const std::vector<PlanSceneInfo> &steps)
{
    m_steps = steps;
}

void PollWorker::setTiming(const PlanTiming &timing)
{
    m_timing = timing;
}

void PollWorker::startWork()
{
    if (m_running)
        return;
    start(QThread::InheritPriority);
    m_running = true;
}

void PollWorker::requestStop()
{
    // m_running stays true here: the thread may still be finishing, and stopWork relies on the
    // flag to know that it has to wait.
    if (m_running)
        quit();
}

void PollWorker::stopWork()
{
    if (!m_running)
        return;
    quit();
    wait();
    m_running = false;
}

void PollWorker::createIdleTimer()
{
    if (m_timer)
        return;
    m_timer = new QTimer;
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setSingleShot(true);
}

int PollWorker::pendingIntervalMs() const
{
    // This is the interval the timer was started with, not the time left until it fires.
    return m_timer && m_timer->isActive() ? m_timer->interval() : -1;
}

int PollWorker::dwellIntervalMs(int dwell, int msPerDwellSecond)
{
    // The product is taken in 64 bits before it is limited. At 1000 ms per second a dwell of 0
    // gives 1000 ms, and one of 3000000 s gives 3000000000, which is cut to INT_MAX.
    const qint64 ms = qint64(qMax(dwell, 1)) * qMax(msPerDwellSecond, 1);
    return int(qMin<qint64>(ms, INT_MAX));
}

void PollWorker::run()
{
    // The timer is made, started, stopped and deleted inside run because a QTimer may be used only
    // from the thread it belongs to.
    m_timer = new QTimer;
    m_timer->setTimerType(Qt::PreciseTimer);
    // The PollWorker object belongs to the thread that created it, not to the one it runs. Without
    // the direct connection the slot would be queued to the creating thread and stop the timer
    // from there.
    connect(m_timer, &QTimer::timeout, this, &PollWorker::doCallNextScene, Qt::DirectConnection);
    m_timer->start(qMax(m_timing.firstStepMs, 0));
    exec();
    m_timer->stop();
    m_timer->disconnect();
    delete m_timer;
    m_timer = nullptr;
    qDebug("work poll task exit!!!!");
}

void PollWorker::doCallNextScene()
{
    qDebug() << "doCallNextScene() threadid:" << QThread::currentThreadId();
    m_timer->stop();
    // An empty plan leaves the timer stopped; the thread then idles in exec until it is told to
    // quit.
    if (m_steps.empty())
        return;
    // The index wraps on the next call, not after the increment. With 3 steps it goes 0, 1, 2,
    // then stands at 3 until this line returns it to 0.
    if (m_index >= int(m_steps.size()))
        m_index = 0;
    const PlanSceneInfo &step = m_steps[std::size_t(m_index)];
    const QString name = QString::fromUtf8(step.name, int(strnlen(step.name, sizeof step.name)));
    // One pass, so a scene name holding "%1" stays as it is.
    qDebug().noquote() << QStringLiteral("call scene wallType: %1 wallID : %2 sceneID : %3 scnenNam : %4 playTime: %5 %6")
                              .arg(QString::number(m_wallType), QString::number(m_wallID),
                                   QString::number(step.scene_id), name, QString::number(step.time),
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    if (step.time <= 0)
        qWarning("plan of wall %d/%d: step of scene %d dwells %d s, taken as 1 s", m_wallType, m_wallID,
                 step.scene_id, step.time);
    emit signalUpdateWindow(m_wallType, m_wallID, step.scene_id);
    ++m_index;
    // The dwell counts from the emit, not from the moment the views have shown the scene.
    m_timer->start(dwellIntervalMs(step.time, m_timing.msPerDwellSecond));
}

PollManager *PollManager::instance()
{
    static PollManager *self = [] {
        auto *manager = new PollManager;
        // No plan thread may outlive the event loop.
        if (QCoreApplication *app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, manager, &PollManager::endAllWallPlan);
        return manager;
    }();
    return self;
}

void PollManager::startWallPlan(int wallType, int wallID, int planID, std::vector<PlanSceneInfo> steps)
{
    if (isWallPlanRunning(wallType, wallID))
        return;
    auto *worker = new PollWorker;
    worker->setWall(wallType, wallID);
    worker->setScenes(steps);
    worker->setTiming(m_timing);
    const quint64 serial = m_nextSerial++;
    // Each step goes through relayStep, which drops it once the entry is gone: a step
    // already posted when the plan stops would otherwise call one more scene.
    connect(worker, &PollWorker::signalUpdateWindow, this,
            [this, serial](int type, int id, int scene) { relayStep(serial, type, id, scene); });
    worker->startWork();
    // Appending after the start is in time: a step reaches relayStep through this thread's event
    // loop, which cannot run before this method returns.
    m_plans.append({wallType, wallID, planID, worker, serial});
    emit signalStartWallPlan(wallType, wallID);
}

void PollManager::stopEntry(const WallPlanEntry &entry)
{
    entry.worker->stopWork();
    entry.worker->disconnect(this);
}

void PollManager::endWallPlan(int wallType, int wallID)
{
    for (int i = 0; i < m_plans.size();) {
        if (m_plans[i].wallType != wallType || m_plans[i].wallID != wallID) {
            ++i;
            continue;
        }
        const WallPlanEntry entry = m_plans.takeAt(i);
        stopEntry(entry);
        delete entry.worker;
        // Removal shifts the entries, so the scan starts over; it ends once a whole pass finds no
        // entry of this wall.
        i = 0;
    }
    emit signalEndWallPlan(wallType, wallID);
}

void PollManager::endAllWallPlan()
{
    // All are told first, then each is waited for: their threads end together rather
    // than each in its turn.
    const QVector<WallPlanEntry> plans = std::exchange(m_plans, {});
    for (const WallPlanEntry &entry : plans)
        entry.worker->requestStop();
    // The list was emptied beforehand, so a slot of signalEndWallPlan sees no old plan as running,
    // and a plan it starts goes into m_plans without disturbing this loop.
    for (const WallPlanEntry &entry : plans) {
        stopEntry(entry);
        emit signalEndWallPlan(entry.wallType, entry.wallID);
        delete entry.worker;
    }
}

bool PollManager::isWallPlanRunning(int wallType, int wallID) const
{
    for (const WallPlanEntry &entry : m_plans) {
        if (entry.wallType == wallType && entry.wallID == wallID)
            return true;
    }
    return false;
}

void PollManager::resetForTest()
{
    const QVector<WallPlanEntry> plans = std::exchange(m_plans, {});
    for (const WallPlanEntry &entry : plans)
        entry.worker->requestStop();
    for (const WallPlanEntry &entry : plans) {
        stopEntry(entry);
        delete entry.worker;
    }
    // m_nextSerial is not reset, so a step still queued from a stopped plan cannot match one
    // started later.
    m_timing = PlanTiming();
}

void PollManager::relayStep(quint64 serial, int wallType, int wallID, int sceneID)
{
    for (const WallPlanEntry &entry : qAsConst(m_plans)) {
        if (entry.serial == serial) {
            emit signalUpdateWindow(wallType, wallID, sceneID);
            // Returning at once also means the loop never touches m_plans again after a slot may
            // have changed it.
            return;
        }
    }
}
