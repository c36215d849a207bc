#pragma once

#include "db/sceneinfo.h"

#include <QObject>
#include <QThread>
#include <QVector>
#include <QtGlobal>

#include <atomic>
#include <vector>

class QTimer;

// Intervals of the plan runner. Tests shorten them; the program keeps the defaults.
struct PlanTiming
{
    int firstStepMs = 100;       // from a plan's start to its first scene
    int msPerDwellSecond = 1000; // one second of a step's dwell
};

// Runs one plan of a wall or matrix on a thread of its own: calls its steps one after
// another, each followed by its own dwell, and starts again after the last one.
class PollWorker : public QThread
{
    Q_OBJECT
public:
    explicit PollWorker(QObject *parent = nullptr);
    ~PollWorker() override;

    // Given before startWork and not changed afterwards.
    void setWall(int wallType, int wallID);
    void setScenes(const std::vector<PlanSceneInfo> &steps);
    void setTiming(const PlanTiming &timing);

    void startWork();
    // Quits the worker's event loop and does not wait.
    void requestStop();
    // Quits the worker's event loop and waits for the thread to end.
    void stopWork();

    // For tests of the stepping without a running thread: the step timer made in the
    // calling thread but not started; then doCallNextScene may be called directly.
    void createIdleTimer();
    int nextIndex() const { return m_index; }
    // The interval of the pending step; -1 while the timer is stopped.
    int pendingIntervalMs() const;

    // The timer interval of a step that dwells `dwell` seconds: a dwell below 1 s is
    // taken as 1 s (a zero interval would flood the views), and the product is held
    // below the timer's limit.
    static int dwellIntervalMs(int dwell, int msPerDwellSecond);

public slots:
    void doCallNextScene();

signals:
    void signalUpdateWindow(int wallType, int wallID, int sceneID);

protected:
    void run() override;

private:
    int m_wallType = 0;
    int m_wallID = 0;
    std::vector<PlanSceneInfo> m_steps;
    PlanTiming m_timing;
    int m_index = 0;
    std::atomic<bool> m_running{false};
    QTimer *m_timer = nullptr;
};

// The process-wide plan runner: at most one running plan per wall key (wall type, wall
// id), each on its own PollWorker. GUI thread only; it is never deleted.
class PollManager : public QObject
{
    Q_OBJECT
public:
    static PollManager *instance();

    // Starts the plan unless that wall already runs one (then nothing happens).
    void startWallPlan(int wallType, int wallID, int planID, std::vector<PlanSceneInfo> steps);
    // Stops the wall's plan, if any, and emits signalEndWallPlan once in every case.
    void endWallPlan(int wallType, int wallID);
    // Stops every running plan, with one signalEndWallPlan each; also run at quit.
    void endAllWallPlan();
    bool isWallPlanRunning(int wallType, int wallID) const;

    // Applies to plans started afterwards.
    void setTiming(const PlanTiming &timing) { m_timing = timing; }
    PlanTiming timing() const { return m_timing; }

    // Tests only: stops every plan without a signal, empties the list and restores the
    // default timing.
    void resetForTest();

signals:
    void signalStartWallPlan(int wallType, int wallID);
    void signalEndWallPlan(int wallType, int wallID);
    void signalUpdateWindow(int wallType, int wallID, int scendID);

private:
    PollManager() = default;

    struct WallPlanEntry
    {
        int wallType;
        int wallID;
        int planID;
        PollWorker *worker;
        quint64 serial; // tells this entry from a later one on the same wall
    };

    void stopEntry(const WallPlanEntry &entry);
    void relayStep(quint64 serial, int wallType, int wallID, int sceneID);

    QVector<WallPlanEntry> m_plans;
    PlanTiming m_timing;
    quint64 m_nextSerial = 1;
};
