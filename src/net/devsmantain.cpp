/*
 * Runs two polls on the GUI thread, one for node on-line states and one for encoder attributes.
 * Each is a loop of timer, request cycle and finish signal: the timer's slot stops it and starts a
 * cycle in a worker pair, and the cycle's finish slot arms it again unless the poll was stopped.
 * The state poll clears the states, lets replies set them and compares the result with a copy
 * taken beforehand. The encoder poll compares answers with the loaded sources and posts
 * differences to the database thread. Load a list before starting its poll, since an empty list
 * starts no cycle and so nothing arms the timer again.
 */
#include "net/devsmantain.h"

#include "db/dbworker.h"
#include "db/outputtable.h"
#include "db/sourcetable.h"
#include "db/tableslice.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

DevsMantain *DevsMantain::instance()
{
    static DevsMantain *self = new DevsMantain(DevsMantainProc::instance(), DevsMantainJsonProc::instance());
    return self;
}

DevsMantain::DevsMantain(DevsMantainProc *stateProc, DevsMantainJsonProc *encoderProc,
                         const DevsMantainTiming &timing, QObject *parent)
    : QObject(parent), m_stateProc(stateProc), m_encoderProc(encoderProc), m_timing(timing)
{
    // The worker pairs emit replies on their receive threads, so these connections are queued and
    // the slots run on the GUI thread. A cycle's finish is posted after its replies, so onFinish
    // sees the states they set.
    connect(m_stateProc, &DevsMantainProc::signalOnlineReturn, this, &DevsMantain::onlineReturn);
    connect(m_stateProc, &DevsMantainProc::finish, this, &DevsMantain::onFinish);
    connect(&m_stateTimer, &QTimer::timeout, this, &DevsMantain::onTimeOut);
    connect(m_encoderProc, &DevsMantainJsonProc::signalAllEncAttrReturn, this, &DevsMantain::onEncoderSourceAttr);
    connect(m_encoderProc, &DevsMantainJsonProc::finish, this, &DevsMantain::onEncoderSourceAttrFinish);
    connect(&m_encoderTimer, &QTimer::timeout, this, &DevsMantain::onEncoderTimeOut);
}

void DevsMantain::loadNodeList(int kind)
{
    emit pollOperation(QStringLiteral("loadNodeList(%1)").arg(kind));
    // The serial is taken before the read: a write that lands after it is read next time.
    const std::uint64_t serial = SQLiteDB::OutputTable().writeSerial();
    // A failed read leaves m_nodesRead false, so the next load reads again even when the serial
    // has not moved.
    if (!m_nodesRead || serial != m_nodeSerial) {
        // The first nodes in list order, as many as the lists show: a table grown by other
        // hands is cut, with one line for each read that cuts it.
        std::vector<OutputNode> nodes;
        int rc = 0;
        SQLiteDB::readNodeRows("DevsMantain", "decoders", nodes, [&rc](int limit, std::vector<OutputNode> &rows) {
            rc = SQLiteDB::OutputTable().getFirstNodes(limit, rows);
        });
        m_nodesRead = rc == 0;
        m_nodeSerial = serial;
        m_readStates.clear();
        m_readStates.reserve(int(nodes.size()));
        for (const OutputNode &node : nodes) {
            DevNetState state;
            std::strncpy(state.ip, node.ip, sizeof state.ip - 1);
            state.state = 0;
            m_readStates.append(state);
        }
        indexNodes();
        m_stateProc->clearIpList();
        for (const DevNetState &state : qAsConst(m_readStates))
            m_stateProc->addIp(QString::fromLatin1(state.ip));
        m_readNodeTargets = m_stateProc->targets();
    }
    // m_readStates keeps state 0 for each node and is not touched by a cycle, so a load from
    // memory also starts with the nodes off line. The vectors share their data until one is
    // changed.
    m_nodeStates = m_readStates;
    m_lastStates = m_nodeStates;
    m_nodeIndex = m_readIndex;
    m_stateProc->setTargets(m_readNodeTargets);
}

void DevsMantain::indexNodes()
{
    m_readIndex.clear();
    m_readIndex.reserve(m_readStates.size());
    for (int i = 0; i < m_readStates.size(); ++i) {
        const QByteArray ip(m_readStates.at(i).ip);
        // QHash::insert replaces an existing value, so without this test a repeated address would
        // point to its last row.
        if (!m_readIndex.contains(ip))
            m_readIndex.insert(ip, i);
    }
}

void DevsMantain::loadEncoderList(int kind)
{
    // Emitted before the lock is taken, so a directly connected slot does not run with m_mutex
    // held.
    emit pollOperation(QStringLiteral("loadEncoderList(%1)").arg(kind));
    QMutexLocker lock(&m_mutex);
    const std::uint64_t serial = SQLiteDB::SourceTable().writeSerial();
    if (!m_sourcesRead || serial != m_sourceSerial) {
        m_encoders.clear();
        m_sources.clear();
        // One read: the first sources in their list order, as many as the lists show, the
        // encoders among them in table order, the order the poll sends in.
        std::vector<std::int64_t> tableOrder;
        int rc = 0;
        m_sourcesLeftOut = SQLiteDB::readNodeRows(
            "DevsMantain", "sources", m_sources, [&rc, &tableOrder](int limit, std::vector<SourceInfo> &rows) {
                rc = SQLiteDB::SourceTable().getFirst(limit, rows, tableOrder);
            });
        // The row list may have been cut to the limit; equal lengths let one index serve both
        // vectors below.
        tableOrder.resize(m_sources.size());
        m_sourcesRead = rc == 0;
        m_sourceSerial = serial;
        // Positions are sorted instead of rows, so they still match tableOrder. Encoders at
        // positions 0, 2 and 3 with order values 7, 3 and 5 come out as 2, 3, 0.
        std::vector<size_t> encoders;
        for (size_t i = 0; i < m_sources.size(); ++i) {
            if (m_sources[i].type == 1)
                encoders.push_back(i);
        }
        std::sort(encoders.begin(), encoders.end(),
                  [&tableOrder](size_t a, size_t b) { return tableOrder[a] < tableOrder[b]; });
        m_encoders.reserve(encoders.size());
        for (size_t i : encoders)
            m_encoders.push_back(m_sources[i]);
        indexEncoders();
        m_encoderProc->clearIpList();
        for (const SourceInfo &source : m_encoders)
            m_encoderProc->addIp(QString::fromLatin1(source.ip));
        m_readEncoderTargets = m_encoderProc->targets();
    }
    m_encoderProc->setTargets(m_readEncoderTargets);
}

void DevsMantain::indexEncoders()
{
    m_encoderIndex.clear();
    m_encoderIndex.reserve(int(m_sources.size()));
    for (size_t i = 0; i < m_sources.size(); ++i) {
        if (m_sources[i].type != 1)
            continue;
        // qstrnlen stops at the end of the field, so an address that fills it without a terminator
        // is not read past. onEncoderSourceAttr builds its key the same way.
        const QByteArray ip(m_sources[i].ip, int(qstrnlen(m_sources[i].ip, sizeof m_sources[i].ip)));
        if (!m_encoderIndex.contains(ip))
            m_encoderIndex.insert(ip, i);
    }
}

// The copies from the last read stay, so a later loadNodeList can restore the list without reading
// the table. Replies still under way find no entry in the emptied index and are ignored.
void DevsMantain::clearNodeList()
{
    emit pollOperation(QStringLiteral("clearNodeList"));
    m_nodeStates.clear();
    m_lastStates.clear();
    m_nodeIndex.clear();
    m_stateProc->clearIpList();
}

// Only the send targets go. m_sources stays filled because views keep the pointer that sources()
// gave them.
void DevsMantain::clearEncoderList()
{
    emit pollOperation(QStringLiteral("clearEncoderList"));
    m_encoderProc->clearIpList();
}

void DevsMantain::startStatePoll()
{
    emit pollOperation(QStringLiteral("startStatePoll"));
    // A second start is ignored, so it cannot cut the wait between two cycles down to
    // firstCycleMs.
    if (!m_stateStopped)
        return;
    m_stateStopped = false;
    m_stateTimer.start(m_timing.firstCycleMs);
}

// A cycle in flight is not cancelled: its replies are still taken and onFinish still reports, but
// the flag keeps the timer from being armed again.
void DevsMantain::stopStatePoll()
{
    emit pollOperation(QStringLiteral("stopStatePoll"));
    m_stateStopped = true;
    m_stateTimer.stop();
}

void DevsMantain::startEncoderPoll()
{
    emit pollOperation(QStringLiteral("startEncoderPoll"));
    if (!m_encoderStopped)
        return;
    m_encoderStopped = false;
    m_encoderTimer.start(m_timing.firstCycleMs);
}

void DevsMantain::stopEncoderPoll()
{
    emit pollOperation(QStringLiteral("stopEncoderPoll"));
    m_encoderStopped = true;
    m_encoderTimer.stop();
}

void DevsMantain::onTimeOut()
{
    m_stateTimer.stop();
    // The loop below detaches m_nodeStates, so this copy keeps the old states. The index is copied
    // too, because a load during the cycle may replace m_nodeStates and m_nodeIndex while onFinish
    // still needs positions in the old list.
    m_prevStates = m_nodeStates;
    m_prevIndex = m_nodeIndex;
    for (DevNetState &state : m_nodeStates)
        state.state = 0;
    if (!m_nodeStates.isEmpty())
        m_stateProc->queryOnline();
}

void DevsMantain::onlineReturn(QString ip)
{
    const auto found = m_nodeIndex.constFind(ip.toLatin1());
    if (found != m_nodeIndex.constEnd())
        m_nodeStates[found.value()].state = 1;
}

// Reports nodes whose state differs from before the cycle: 1 then silent gives 0 and is reported,
// 1 then answered is not. A node missing from the earlier list, as after a load in mid-cycle, is
// left out.
void DevsMantain::onFinish()
{
    m_lastStates = m_nodeStates;
    m_changedStates.clear();
    for (const DevNetState &current : qAsConst(m_nodeStates)) {
        // fromRawData wraps the address without copying it, which is enough for a lookup that ends
        // before the entry changes.
        const auto prev = m_prevIndex.constFind(QByteArray::fromRawData(current.ip, int(std::strlen(current.ip))));
        if (prev != m_prevIndex.constEnd() && m_prevStates.at(prev.value()).state != current.state)
            m_changedStates.append(current);
    }
    // Emitted with an empty list too. The stop flag is read afterwards, so a slot that stops the
    // poll here prevents the next cycle.
    emit updateDevsState(m_changedStates);
    if (!m_stateStopped)
        m_stateTimer.start(m_timing.stateIntervalMs);
}

void DevsMantain::onEncoderTimeOut()
{
    m_encoderTimer.stop();
    if (m_encoders.empty())
        return;
    m_encoderProc->queryEncoderAttr();
}

void DevsMantain::onEncoderSourceAttr(AllVencAttrNode node)
{
    // A zero in any of these five figures rejects the whole answer, so a source is not overwritten
    // with half a result. Answers that arrive after a stop are dropped as well.
    if (node.ip[0] == '\0' || node.width == 0 || node.height == 0 || node.fps == 0 || node.sub_width == 0
        || node.sub_height == 0 || m_encoderStopped)
        return;
    QMutexLocker lock(&m_mutex);
    const auto found = m_encoderIndex.constFind(QByteArray(node.ip, int(qstrnlen(node.ip, sizeof node.ip))));
    if (found == m_encoderIndex.constEnd())
        return;
    SourceInfo &source = m_sources[found.value()];
    if (source.width == node.width && source.height == node.height && source.sub_width == node.sub_width
        && source.sub_height == node.sub_height && source.fps == node.fps)
        return;
    // The row in memory changes before the store is done, so the same figures in the next cycle
    // compare equal and post nothing more.
    source.width = node.width;
    source.height = node.height;
    source.sub_width = node.sub_width;
    source.sub_height = node.sub_height;
    source.fps = node.fps;
    // Stored by the database thread: an encoder's new attributes cost the GUI thread no
    // commit. The answers of one poll that come while it is busy are stored together.
    const QByteArray ip(node.ip, int(qstrnlen(node.ip, sizeof node.ip)));
    // The address and node are captured by value because the job may run after this slot has
    // returned.
    DbWorker::instance()->post(
        [ip, node] {
            SQLiteDB::SourceTable().updateSourceEncByIP(ip.constData(), node.width, node.height, node.fps,
                                                        node.sub_width, node.sub_height);
        },
        nullptr, {}, QStringLiteral("stream attributes of encoder %1").arg(QString::fromLatin1(ip)));
}

void DevsMantain::onEncoderSourceAttrFinish()
{
    emit sourceAttrFinish();
    if (!m_encoderStopped)
        m_encoderTimer.start(m_timing.encoderIntervalMs);
}
