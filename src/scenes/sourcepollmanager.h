#pragma once

#include "db/sourceinfo.h"
#include "db/windowinfo.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Intervals of the source pollers. Tests shorten them; the program keeps the defaults.
struct SourcePollTiming
{
    int firstStepMs = 1;         // from a poller's start to its first member
    int msPerDwellSecond = 1000; // one second of a member's dwell
};

// Steps one polling source (type 92) through its members on a thread of its own, each
// member shown for its own dwell, in a loop. The thread has no event loop: between steps
// it sleeps until the next one is due (or it is told to stop), so a waiting poller costs
// no processor time and holds no descriptor.
class SourcePollWorker : public QObject
{
    Q_OBJECT
public:
    explicit SourcePollWorker(QObject *parent = nullptr);
    ~SourcePollWorker() override;

    // Given before startWork and not changed afterwards.
    void setPlanSourceId(const QString &id);
    // Copies the members, starts again at the first and clears the current member.
    void setSteps(const std::vector<SourceInfo> &steps);
    void setTiming(const SourcePollTiming &timing);

    // Starts the thread; false (and one log line) when the system gives no thread.
    bool startWork();
    // Tells the thread to end and does not wait for it.
    void requestStop();
    // Tells it and waits until it has ended.
    void stopWork();
    bool isRunning() const { return m_thread.joinable(); }

    // 0 with no members; otherwise 1 with a copy of the member on show (all zero before
    // the first step). Any thread.
    int getCurrentSource(SourceInfo *out);

    // One step, as the thread takes it (tests call it without a running thread): the next
    // member goes on show and is announced; pendingIntervalMs is then its dwell, or -1
    // with no members.
    void doCallNext();
    int nextIndex() const { return m_index; }
    int stepCount() const { return int(m_steps.size()); }
    int pendingIntervalMs() const { return m_pendingMs; }

signals:
    void signalUpdateState(QString m_source_id, QString sub_source_id);

private:
    void run();

    QString m_id;
    std::vector<SourceInfo> m_steps;
    SourcePollTiming m_timing;
    int m_index = 0;
    int m_pendingMs = -1;
    std::thread m_thread;
    std::mutex m_stopLock;
    std::condition_variable m_stopped;
    bool m_stop = false;
    QMutex m_currentMutex;
    SourceInfo m_current;
};

// The process-wide source poller: one SourcePollWorker per polling source, read from the
// database on first use by the database thread, a batch of sources at a time, each batch's
// polls started as it arrives; their steps taken from one total (kMaxSteps). At every step it sends "openwindow" with the new member to the
// decoders of every window that shows the polling source. Those windows and the walls'
// decoders are kept in memory and read again only after their tables were written, so a
// step costs the GUI thread no database work. GUI thread only; it is never deleted.
class SourcePollManager : public QObject
{
    Q_OBJECT
public:
    // The steps all pollers hold together (each is a whole source record).
    static constexpr int kMaxSteps = 32768;

    // The first call loads and starts every polling source.
    static SourcePollManager *instance();

    // See SourcePollWorker::getCurrentSource; 0 for an id that is not polled.
    int getCurrentSource(const QString &planSourceId, SourceInfo *out);
    // The steps a polling source's worker holds; -1 for an id that is not polled.
    int stepCount(const QString &planSourceId) const;
    // The steps the source planSourceId is polled through, added to *out; false when it is
    // not polled.
    bool stepsOf(const QString &planSourceId, std::vector<SourceInfo> *out) const;

    // Reads the polling sources and their steps on the database thread and starts their
    // polls as they arrive; isLoading() until the last is started.
    void loadPlans();
    bool isLoading() const { return m_loading; }
    void addPlan(const QString &planSourceId, const std::vector<SourceInfo> &steps);

    // Sends one "openwindow" of window with member to ip:6004.
    void sendOpenWindow(const WindowInfo *window, const SourceInfo &member, const QString &ip);
    // That command: no "wintype" or "protocol"; "port" and "ip" (streamIp) only for a
    // member the stream server relays.
    static QJsonObject openWindowCommand(const WindowInfo &window, const SourceInfo &member, const QString &streamIp);

    // Stops every worker and empties the list; run at quit.
    void stopAll();
    // Applies to workers started afterwards.
    static void setTiming(const SourcePollTiming &timing);
    static SourcePollTiming timing();
    // Tests only: stops every worker, empties the list, restores the default timing, and
    // lets the next instance() load the database again.
    static void resetForTest();

signals:
    void signalStartSourcePlan(QString planSourceId);
    void signalUpdateState(QString planSourceId, QString subSourceId);
    // isLoading() turned false: every polling source read is polled (or the load stopped).
    void plansLoaded();

private:
    SourcePollManager() = default;
    static SourcePollManager *&self();

    struct SourcePollEntry
    {
        QString id;
        SourcePollWorker *worker;
        quint64 serial; // tells this entry from a later one with the same id
        std::vector<SourceInfo> steps; // as given to the worker
    };

    struct LoadBatch;
    // Posts the read of the steps of the next batch of polling sources.
    void readPlanBatch(const std::shared_ptr<LoadBatch> &from);
    void onUpdateState(quint64 serial, const QString &planSourceId, const QString &subSourceId);

    // What the steps send to: the windows of the polled sources and the decoders of each
    // wall, each part with the write serial of its table when it was read.
    struct Targets
    {
        bool wallRead = false;
        bool matrixRead = false;
        bool nodesRead = false;
        std::uint64_t wallSerial = 0;
        std::uint64_t matrixSerial = 0;
        std::uint64_t nodeSerial = 0;
        quint64 plans = 0; // m_plansVersion when read: the windows of the sources polled then
        QHash<QString, std::vector<WindowInfo>> wallWindows;   // by polling-source id
        QHash<QString, std::vector<WindowInfo>> matrixWindows; // by polling-source id
        QHash<int, QStringList> wallNodes; // bound addresses of each wall, by row and column
    };
    // No table behind m_targets was written since it was read.
    bool targetsFresh() const;
    // Reads m_targets on the database thread, then sends the steps that waited for it.
    void readTargets();
    // One step's "openwindow" to every window showing the polled source, as m_targets has
    // them; then the views hear of it.
    void sendStep(const QString &planSourceId, const SourceInfo &member, const QString &subSourceId);
    void forgetTargets();

    QVector<SourcePollEntry> m_plans;
    Targets m_targets;
    struct PendingStep
    {
        QString planSourceId;
        SourceInfo member;
        QString subSourceId;
    };
    QVector<PendingStep> m_pendingSteps;
    bool m_targetsReading = false;
    quint64 m_plansVersion = 0; // counts the polls started
    quint64 m_nextSerial = 1;
    bool m_loaded = false;
    bool m_loading = false;
    // Counts the loads and the stops: a read made before one (a batch of polls, the
    // windows they send to) is dropped when it comes back after it.
    quint64 m_loadSerial = 0;
    // A new load or a stop: what is on its way was read for the polls before it.
    void beginGeneration();
    bool isCurrent(quint64 load) const { return load == m_loadSerial; }
};
