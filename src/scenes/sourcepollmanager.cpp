#include "scenes/sourcepollmanager.h"

#include "base/helpers.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/matrixwindowtable.h"
#include "db/sourceplantable.h"
#include "db/sourcetable.h"
#include "db/tableslice.h"
#include "db/wallnodetable.h"
#include "db/wallwindowtable.h"
#include "net/nodecommand.h"
#include "scenes/pollmanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <system_error>

#include <pthread.h>

namespace {

SourcePollTiming &sharedTiming()
{
    static SourcePollTiming timing;
    return timing;
}

// The window rows by the source they show, each source's in the order read.
QHash<QString, std::vector<WindowInfo>> bySource(const std::vector<WindowInfo> &rows)
{
    QHash<QString, std::vector<WindowInfo>> out;
    for (const WindowInfo &row : rows)
        out[fieldText(row.source_id)].push_back(row);
    return out;
}

} // namespace

SourcePollWorker::SourcePollWorker(QObject *parent) : QObject(parent)
{
    std::memset(&m_current, 0, sizeof m_current);
}

SourcePollWorker::~SourcePollWorker()
{
    stopWork();
}

void SourcePollWorker::setPlanSourceId(const QString &id)
{
    m_id = id;
}

void SourcePollWorker::setSteps(const std::vector<SourceInfo> &steps)
{
    m_steps = steps;
    m_index = 0;
    QMutexLocker lock(&m_currentMutex);
    std::memset(&m_current, 0, sizeof m_current);
}

void SourcePollWorker::setTiming(const SourcePollTiming &timing)
{
    m_timing = timing;
}

bool SourcePollWorker::startWork()
{
    if (m_thread.joinable())
        return true;
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_stop = false;
    }
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &error) {
        // A process or memory limit: this source is not polled, the others go on.
        qWarning().noquote() << QStringLiteral("source polls: polling source %1 is not polled: no thread can be "
                                               "started (%2)")
                                    .arg(m_id, QString::fromLocal8Bit(error.what()));
        return false;
    }
    return true;
}

void SourcePollWorker::requestStop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_stop = true;
    }
    m_stopped.notify_all();
}

void SourcePollWorker::stopWork()
{
    requestStop();
    if (m_thread.joinable())
        m_thread.join();
}

int SourcePollWorker::getCurrentSource(SourceInfo *out)
{
    if (m_steps.empty())
        return 0;
    QMutexLocker lock(&m_currentMutex);
    *out = m_current;
    return 1;
}

void SourcePollWorker::run()
{
    // The name the system lists the thread under (at most 15 characters).
    pthread_setname_np(pthread_self(), "SourcePollWorke");
    using Clock = std::chrono::steady_clock;
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(qMax(m_timing.firstStepMs, 0));
    std::unique_lock<std::mutex> lock(m_stopLock);
    for (;;) {
        // Asleep until the step is due or the stop comes; nothing wakes it in between.
        if (m_stopped.wait_until(lock, due, [this] { return m_stop; }))
            break;
        lock.unlock();
        doCallNext();
        lock.lock();
        if (m_pendingMs < 0) {
            m_stopped.wait(lock, [this] { return m_stop; });
            break;
        }
        due = Clock::now() + std::chrono::milliseconds(m_pendingMs);
    }
    lock.unlock();
    qDebug("work poll task exit!!!!");
}

void SourcePollWorker::doCallNext()
{
    m_pendingMs = -1;
    if (m_steps.empty())
        return;
    const SourceInfo &member = m_steps[std::size_t(m_index)];
    {
        QMutexLocker lock(&m_currentMutex);
        m_current = member;
    }
    emit signalUpdateState(m_id, fieldText(member.id));
    m_index = m_index < int(m_steps.size()) - 1 ? m_index + 1 : 0;
    if (member.time <= 0)
        qWarning() << "polling source" << m_id << ": member" << fieldText(member.id) << "dwells" << member.time
                   << "s, taken as 1 s";
    m_pendingMs = PollWorker::dwellIntervalMs(member.time, m_timing.msPerDwellSecond);
}

SourcePollManager *&SourcePollManager::self()
{
    static SourcePollManager *manager = nullptr;
    return manager;
}

SourcePollManager *SourcePollManager::instance()
{
    SourcePollManager *&manager = self();
    if (!manager) {
        manager = new SourcePollManager;
        // No polling thread may outlive the event loop.
        if (QCoreApplication *app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, manager, &SourcePollManager::stopAll);
    }
    if (!manager->m_loaded) {
        manager->m_loaded = true;
        manager->loadPlans();
    }
    return manager;
}

void SourcePollManager::setTiming(const SourcePollTiming &timing)
{
    sharedTiming() = timing;
}

SourcePollTiming SourcePollManager::timing()
{
    return sharedTiming();
}

void SourcePollManager::resetForTest()
{
    sharedTiming() = SourcePollTiming();
    if (SourcePollManager *manager = self()) {
        manager->stopAll();
        manager->m_loaded = false;
    }
}

// What one read of the database thread brings: the steps of the next sources, and what
// is left of the total after them.
struct SourcePollManager::LoadBatch
{
    quint64 load = 0; // the m_loadSerial it was read for
    std::shared_ptr<const std::vector<SourceInfo>> sources; // null until read
    std::size_t first = 0; // the first source of this batch
    int left = kMaxSteps;
    int cut = 0; // sources so far that poll only their first steps
    std::vector<std::vector<SourceInfo>> steps; // of the sources from first on
};

void SourcePollManager::beginGeneration()
{
    ++m_loadSerial;
    // A read of the windows on its way is dropped: the next step reads them anew.
    m_targetsReading = false;
}

void SourcePollManager::loadPlans()
{
    m_loading = true;
    beginGeneration();
    auto start = std::make_shared<LoadBatch>();
    start->load = m_loadSerial;
    readPlanBatch(start);
}

void SourcePollManager::readPlanBatch(const std::shared_ptr<LoadBatch> &from)
{
    // Sources a read of the database thread takes: the GUI thread starts their polls while
    // the next ones are read, and other queued work goes on between the reads.
    constexpr std::size_t kSourcesPerRead = 16;
    LoadBatch given = *from;
    given.steps.clear();
    auto batch = std::make_shared<LoadBatch>();
    DbWorker::instance()->post(
        [batch, given] {
            // Built anew each time the job runs.
            *batch = given;
            if (!batch->sources) {
                // A poller (a thread) a polling source: a table of more of them than an
                // installation holds polls the first ones.
                auto sources = std::make_shared<std::vector<SourceInfo>>();
                SQLiteDB::readListedRows(
                    "source polls", "polling sources", *sources,
                    [](int limit, std::vector<SourceInfo> &rows) { SQLiteDB::SourceTable().getList(rows, 92, limit); },
                    SQLiteDB::kMaxThreadRows);
                batch->sources = sources;
            }
            // The steps of all of them come out of one total: each source takes at most an
            // even share of what is left (so one with fewer steps leaves more to those after
            // it), and at most what any one reader takes. One more step is asked, to know
            // when it was cut.
            const std::vector<SourceInfo> &sources = *batch->sources;
            const std::size_t end = std::min(sources.size(), batch->first + kSourcesPerRead);
            for (std::size_t i = batch->first; i < end; ++i) {
                const int share = qMin(SQLiteDB::kMaxListedRows, batch->left / int(sources.size() - i));
                std::vector<SourceInfo> members;
                SQLiteDB::SourcePlanTable().getFirst(sources[i].id, share + 1, members);
                if (SQLiteDB::keepAtMost(members, share))
                    ++batch->cut;
                batch->left -= int(members.size());
                batch->steps.push_back(std::move(members));
            }
        },
        this,
        [this, batch] {
            if (!isCurrent(batch->load) || !m_loading)
                return; // stopped (and perhaps started again) meanwhile: read for the polls before
            const std::vector<SourceInfo> &sources = *batch->sources;
            for (std::size_t k = 0; k < batch->steps.size(); ++k)
                addPlan(fieldText(sources[batch->first + k].id), batch->steps[k]);
            batch->first += batch->steps.size();
            if (batch->first < sources.size()) {
                readPlanBatch(batch);
                return;
            }
            m_loading = false;
            emit plansLoaded();
            if (batch->cut > 0)
                qWarning().noquote() << QStringLiteral("source polls: the polling sources hold more than %1 steps in "
                                                       "all; %2 of %3 poll only their first ones")
                                            .arg(kMaxSteps)
                                            .arg(batch->cut)
                                            .arg(sources.size());
        },
        QStringLiteral("steps of polling sources read"));
}

void SourcePollManager::addPlan(const QString &planSourceId, const std::vector<SourceInfo> &steps)
{
    for (const SourcePollEntry &entry : qAsConst(m_plans)) {
        if (entry.id == planSourceId)
            return;
    }
    auto *worker = new SourcePollWorker;
    worker->setPlanSourceId(planSourceId);
    worker->setSteps(steps);
    worker->setTiming(sharedTiming());
    const quint64 serial = m_nextSerial++;
    // Queued to the GUI thread; a step still posted when its worker has gone is dropped.
    connect(worker, &SourcePollWorker::signalUpdateState, this,
            [this, serial](const QString &id, const QString &sub) { onUpdateState(serial, id, sub); });
    if (!worker->startWork()) {
        delete worker; // not polled: the views read its members from the table
        return;
    }
    m_plans.append({planSourceId, worker, serial, steps});
    // The windows kept in memory are only those of sources polled when they were read.
    ++m_plansVersion;
    emit signalStartSourcePlan(planSourceId);
}

int SourcePollManager::getCurrentSource(const QString &planSourceId, SourceInfo *out)
{
    for (const SourcePollEntry &entry : qAsConst(m_plans)) {
        if (entry.id == planSourceId)
            return entry.worker->getCurrentSource(out);
    }
    return 0;
}

int SourcePollManager::stepCount(const QString &planSourceId) const
{
    for (const SourcePollEntry &entry : m_plans) {
        if (entry.id == planSourceId)
            return entry.worker->stepCount();
    }
    return -1;
}

bool SourcePollManager::stepsOf(const QString &planSourceId, std::vector<SourceInfo> *out) const
{
    for (const SourcePollEntry &entry : m_plans) {
        if (entry.id == planSourceId) {
            // Added to what out holds, as the table's reader does.
            out->insert(out->end(), entry.steps.begin(), entry.steps.end());
            return true;
        }
    }
    return false;
}

void SourcePollManager::stopAll()
{
    // A read still on its way starts nothing.
    const bool wasLoading = m_loading;
    m_loading = false;
    beginGeneration();
    if (wasLoading)
        emit plansLoaded();
    // All are told first, so their threads end together; joined one by one, a thousand
    // pollers on a loaded machine each waited for its turn to run.
    const QVector<SourcePollEntry> plans = std::exchange(m_plans, {});
    for (const SourcePollEntry &entry : plans)
        entry.worker->requestStop();
    for (const SourcePollEntry &entry : plans) {
        entry.worker->stopWork();
        entry.worker->disconnect(this);
        delete entry.worker;
    }
    forgetTargets();
}

void SourcePollManager::forgetTargets()
{
    m_targets = Targets();
    m_pendingSteps.clear();
}

bool SourcePollManager::targetsFresh() const
{
    return m_targets.wallRead && m_targets.matrixRead && m_targets.nodesRead && m_targets.plans == m_plansVersion
           && m_targets.wallSerial == SQLiteDB::WallWindowTable().writeSerial()
           && m_targets.matrixSerial == SQLiteDB::MatrixWindowTable().writeSerial()
           && m_targets.nodeSerial == SQLiteDB::WallNodeTable().writeSerial();
}

void SourcePollManager::readTargets()
{
    // Read by the database thread, after every write queued before: the step's commands go
    // to the windows the views were told of, and the GUI thread waits on no commit. Each
    // serial is taken before its read: a write that lands after it is seen at the next step.
    // A failed read sends nothing and is tried again at the next step.
    m_targetsReading = true;
    std::vector<std::string> ids;
    for (const SourcePollEntry &entry : qAsConst(m_plans))
        ids.push_back(entry.id.toStdString());
    auto read = std::make_shared<Targets>();
    const quint64 load = m_loadSerial;
    DbWorker::instance()->post(
        [read, ids, plans = m_plansVersion] {
            // Read afresh each run: a repeated transaction runs it again.
            *read = Targets();
            read->plans = plans;
            read->wallSerial = SQLiteDB::WallWindowTable().writeSerial();
            std::vector<WindowInfo> wallRows;
            read->wallRead = SQLiteDB::WallWindowTable().Get_Sources_Windows(ids, wallRows) == 0;
            read->wallWindows = bySource(wallRows);
            read->matrixSerial = SQLiteDB::MatrixWindowTable().writeSerial();
            std::vector<WindowInfo> matrixRows;
            read->matrixRead = SQLiteDB::MatrixWindowTable().Get_Sources_Windows(ids, matrixRows) == 0;
            read->matrixWindows = bySource(matrixRows);
            // Only the decoders of walls that show a polled source are kept.
            read->nodeSerial = SQLiteDB::WallNodeTable().writeSerial();
            QSet<int> wallSet;
            for (const WindowInfo &window : wallRows)
                wallSet.insert(window.wall_id);
            std::vector<int> walls(wallSet.cbegin(), wallSet.cend());
            std::vector<WallNodeInfo> nodes;
            read->nodesRead = SQLiteDB::WallNodeTable().getBoundCells(walls, nodes) == 0;
            if (read->nodesRead) {
                for (const WallNodeInfo &node : nodes)
                    read->wallNodes[node.wall_id] << fieldText(node.ip);
            }
        },
        this,
        [this, read, load] {
            if (!isCurrent(load))
                return; // read for the polls before a stop or a load
            m_targetsReading = false;
            m_targets = std::move(*read);
            // Polls started during the read (the start-up's later sources): their windows
            // are read before the waiting steps go out, or those steps would miss them.
            if (m_targets.plans != m_plansVersion) {
                readTargets();
                return;
            }
            const QVector<PendingStep> steps = std::move(m_pendingSteps);
            m_pendingSteps.clear();
            for (const PendingStep &step : steps)
                sendStep(step.planSourceId, step.member, step.subSourceId);
        },
        QStringLiteral("windows of %1 polled sources read").arg(ids.size()));
}

void SourcePollManager::onUpdateState(quint64 serial, const QString &planSourceId, const QString &subSourceId)
{
    SourcePollWorker *worker = nullptr;
    for (const SourcePollEntry &entry : qAsConst(m_plans)) {
        if (entry.serial == serial)
            worker = entry.worker;
    }
    if (!worker)
        return;
    SourceInfo member;
    std::memset(&member, 0, sizeof member);
    if (!worker->getCurrentSource(&member))
        std::memset(&member, 0, sizeof member);

    // Steps that come while the targets are read go out after the read, in order.
    if (m_targetsReading || !targetsFresh()) {
        m_pendingSteps.append({planSourceId, member, subSourceId});
        if (!m_targetsReading)
            readTargets();
    } else {
        sendStep(planSourceId, member, subSourceId);
    }
}

void SourcePollManager::sendStep(const QString &planSourceId, const SourceInfo &member, const QString &subSourceId)
{
    const auto wallWindows = m_targets.wallWindows.constFind(planSourceId);
    if (wallWindows != m_targets.wallWindows.constEnd()) {
        for (const WindowInfo &window : *wallWindows) {
            for (const QString &ip : m_targets.wallNodes.value(window.wall_id)) {
                qDebug().noquote() << QStringLiteral("open video ") + ip
                                   << maskUrlCredentials(fieldText(member.media_url)) << fieldText(member.id);
                sendOpenWindow(&window, member, ip);
            }
        }
    }
    const auto matrixWindows = m_targets.matrixWindows.constFind(planSourceId);
    if (matrixWindows != m_targets.matrixWindows.constEnd()) {
        for (const WindowInfo &window : *matrixWindows)
            sendOpenWindow(&window, member, fieldText(window.ip));
    }
    // The views hear of the step once the decoders have.
    qDebug().noquote() << QStringLiteral("signalUpdateState ") + planSourceId << subSourceId;
    emit signalUpdateState(planSourceId, subSourceId);
}

QJsonObject SourcePollManager::openWindowCommand(const WindowInfo &window, const SourceInfo &member,
                                                 const QString &streamIp)
{
    QJsonObject obj;
    obj.insert(QStringLiteral("cmd"), QStringLiteral("openwindow"));
    obj.insert(QStringLiteral("id"), window.id);
    obj.insert(QStringLiteral("x"), window.left);
    obj.insert(QStringLiteral("y"), window.top);
    obj.insert(QStringLiteral("width"), window.width);
    obj.insert(QStringLiteral("height"), window.height);
    obj.insert(QStringLiteral("devid"), member.dev_id);
    obj.insert(QStringLiteral("source_id"), fieldText(member.id));
    obj.insert(QStringLiteral("url"), fieldText(member.media_url));
    obj.insert(QStringLiteral("suburl"), fieldText(member.sub_media_url));
    obj.insert(QStringLiteral("stream"), window.stream_type);
    obj.insert(QStringLiteral("level"), window.level);
    obj.insert(QStringLiteral("source_type"), member.type);
    int type = 0;
    if (member.b_server == 1) {
        obj.insert(QStringLiteral("port"), 9705);
        obj.insert(QStringLiteral("ip"), streamIp);
        type = 1;
    } else if (member.type == 5) {
        type = 2;
    }
    obj.insert(QStringLiteral("type"), type);
    return obj;
}

void SourcePollManager::sendOpenWindow(const WindowInfo *window, const SourceInfo &member, const QString &ip)
{
    if (!window)
        return;
    sendJsonToNode(ip, openWindowCommand(*window, member, UIData::instance()->getStreamIp()));
}
