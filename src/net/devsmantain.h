#pragma once

#include "db/sourceinfo.h"
#include "net/devsmantainproc.h"
#include "net/noderecords.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <cstdint>
#include <vector>

// Keeps the on-line state of the decoder nodes and the encoding attributes of the
// encoder sources current while the panel is up. Lives on the GUI thread; the views
// learn of changed node states through updateDevsState.
class DevsMantain : public QObject
{
    Q_OBJECT
public:
    // The program's poller over the program's two worker pairs.
    static DevsMantain *instance();
    // A poller over worker pairs of the caller's own, which outlive it.
    DevsMantain(DevsMantainProc *stateProc, DevsMantainJsonProc *encoderProc,
                const DevsMantainTiming &timing = DevsMantainTiming(), QObject *parent = nullptr);

    // The page manager passes which nodes to load. Each list takes the first
    // SQLiteDB::kMaxNodeRows rows of its table in list order, as the decoder and encoder
    // lists show them, with one line for each read that leaves rows out. A list
    // whose table no statement of this process wrote since the last load is taken as it
    // was read then (see tableWriteSerial): a restart of the polls after a search that
    // stored nothing new reads no row. Each table is read once per load.
    void loadEncoderList(int kind = -1);
    void loadNodeList(int kind = -1);
    void clearNodeList();
    void clearEncoderList();
    void startStatePoll();
    void stopStatePoll();
    void startEncoderPoll();
    void stopEncoderPoll();

    const QVector<DevNetState> &nodeStates() const { return m_nodeStates; }
    // The states as the last finished cycle left them (all off line before the first);
    // nodeStates() reads off line for every node while a cycle runs.
    const QVector<DevNetState> &lastStates() const { return m_lastStates; }
    const QVector<DevNetState> &changedStates() const { return m_changedStates; }
    // Read in place by the views on the GUI thread, which keep the pointer.
    std::vector<SourceInfo> *sources() { return &m_sources; }
    const std::vector<SourceInfo> &encoders() const { return m_encoders; }
    // Whether the last read of the sources left stored sources out of sources().
    bool sourcesLeftOut() const { return m_sourcesLeftOut; }

signals:
    void updateDevsState(QVector<DevNetState> &states);
    void sourceAttrFinish();
    // Each list and poll operation above, named as called ("loadNodeList(-1)",
    // "stopStatePoll", ...), so callers' sequences can be followed.
    void pollOperation(const QString &name);

public slots:
    void onlineReturn(QString ip);
    void onFinish();
    void onTimeOut();
    void onEncoderSourceAttr(AllVencAttrNode node);
    void onEncoderSourceAttrFinish();
    void onEncoderTimeOut();

private:
    void indexNodes();
    void indexEncoders();

    QVector<DevNetState> m_nodeStates;
    // Address to the index of its first entry in m_nodeStates, and the same for the list
    // m_prevStates copied: a reply and a cycle's end look nodes up here instead of
    // searching the list, so a cycle over 100,000 nodes costs the GUI thread no seconds.
    QHash<QByteArray, int> m_nodeIndex;
    QHash<QByteArray, int> m_prevIndex;
    QVector<DevNetState> m_prevStates;
    QVector<DevNetState> m_changedStates;
    QVector<DevNetState> m_lastStates;
    // The node list, its index and both target lists as the last read of each table left
    // them, and the table's write serial taken before that read; the source lists stay
    // between loads.
    QVector<DevNetState> m_readStates;
    QHash<QByteArray, int> m_readIndex;
    UdpPollProc::Targets m_readNodeTargets;
    UdpPollProc::Targets m_readEncoderTargets;
    bool m_nodesRead = false;
    std::uint64_t m_nodeSerial = 0;
    bool m_sourcesRead = false;
    bool m_sourcesLeftOut = false;
    std::uint64_t m_sourceSerial = 0;
    QTimer m_stateTimer;
    bool m_stateStopped = true;
    bool m_encoderStopped = true;
    std::vector<SourceInfo> m_sources;
    std::vector<SourceInfo> m_encoders;
    // Address to the index of the first encoder (type 1) of m_sources, for the same reason.
    QHash<QByteArray, size_t> m_encoderIndex;
    QTimer m_encoderTimer;
    QMutex m_mutex;
    DevsMantainProc *m_stateProc;
    DevsMantainJsonProc *m_encoderProc;
    DevsMantainTiming m_timing;
};
