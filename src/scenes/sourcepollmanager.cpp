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
#include <QTimer>

#include <cstring>
#include <memory>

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

SourcePollWorker::SourcePollWorker(QObject *parent) : QThread(parent)
{
    std::memset(&m_current, 0, sizeof m_current);
}

SourcePollWorker::~SourcePollWorker()
{
    stopWork();
    delete m_timer; // only the idle timer of a test is left here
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

void SourcePollWorker::startWork()
{
    if (m_running)
        return;
    start(QThread::InheritPriority);
    m_running = true;
}

void SourcePollWorker::stopWork()
{
    if (!m_running)
        return;
    quit();
    wait();
    m_running = false;
}

int SourcePollWorker::getCurrentSource(SourceInfo *out)
{
    if (m_steps.empty())
        return 0;
    QMutexLocker lock(&m_currentMutex);
    *out = m_current;
    return 1;
}

void SourcePollWorker::createIdleTimer()
{
    if (m_timer)
        return;
    m_timer = new QTimer;
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setSingleShot(true);
}

int SourcePollWorker::pendingIntervalMs() const
{
    return m_timer && m_timer->isActive() ? m_timer->interval() : -1;
}

void SourcePollWorker::run()
{
    m_timer = new QTimer;
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &SourcePollWorker::doCallNext, Qt::DirectConnection);
    m_timer->start(qMax(m_timing.firstStepMs, 0));
    exec();
    m_timer->stop();
    m_timer->disconnect();
    delete m_timer;
    m_timer = nullptr;
    qDebug("work poll task exit!!!!");
}

void SourcePollWorker::doCallNext()
{
    m_timer->stop();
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
    m_timer->start(PollWorker::dwellIntervalMs(member.time, m_timing.msPerDwellSecond));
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

void SourcePollManager::loadPlans()
{
    // A poller (a thread) a polling source: a table of more of them than an installation
    // holds polls the first ones.
    std::vector<SourceInfo> sources;
    SQLiteDB::readListedRows(
        "source polls", "polling sources", sources,
        [](int limit, std::vector<SourceInfo> &rows) { SQLiteDB::SourceTable().getList(rows, 92, limit); },
        SQLiteDB::kMaxThreadRows);
    // The steps of all of them come out of one total: each source takes at most an even
    // share of what is left (so one with fewer steps leaves more to those after it), and
    // at most what any one reader takes. One more step is asked, to know when it was cut.
    int left = kMaxSteps;
    int cut = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const int share = qMin(SQLiteDB::kMaxListedRows, left / int(sources.size() - i));
        std::vector<SourceInfo> members;
        SQLiteDB::SourcePlanTable().getFirst(sources[i].id, share + 1, members);
        if (SQLiteDB::keepAtMost(members, share))
            ++cut;
        left -= int(members.size());
        addPlan(fieldText(sources[i].id), members);
    }
    if (cut > 0)
        qWarning().noquote() << QStringLiteral("source polls: the polling sources hold more than %1 steps in all; %2 "
                                               "of %3 poll only their first ones")
                                    .arg(kMaxSteps)
                                    .arg(cut)
                                    .arg(sources.size());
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
    worker->startWork();
    m_plans.append({planSourceId, worker, serial, steps});
    // The windows kept in memory are only those of sources polled when they were read.
    m_targets.wallRead = false;
    m_targets.matrixRead = false;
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
    while (!m_plans.isEmpty()) {
        const SourcePollEntry entry = m_plans.takeFirst();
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
    return m_targets.wallRead && m_targets.matrixRead && m_targets.nodesRead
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
    DbWorker::instance()->post(
        [read, ids] {
            // Read afresh each run: a repeated transaction runs it again.
            *read = Targets();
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
        [this, read] {
            m_targetsReading = false;
            m_targets = std::move(*read);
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
