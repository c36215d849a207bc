#pragma once

#include "net/syncworkers.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <functional>

class QTimer;
class SyncTcpJsonDataProc;

// How the GUI thread works through the received frames. Only tests change them.
struct SyncApplyTiming
{
    // A run of frames ends once this much time has passed, then the event loop goes on.
    int sliceMs = 20;
    // While another connection holds the database's write lock: the pause before the next
    // try (the database worker's; it tries for as long as the lock is held).
    int busyRetryMs = 100;
    // How long one try of the worker waits for another connection's lock (a reader
    // finishing before the commit) before it counts as busy.
    int busyWaitMs = 20;
};

// The process-wide link to the management nodes, which pass every persistent wall and
// matrix change on to the other operator PCs. One peer per configured node, kept in
// ascending order of the address text. All operations run on the GUI thread but
// enqueueFrame and waitForRoom, which the peers' receive threads call.
class SyncTcpJsonDataProcManager : public QObject
{
    Q_OBJECT
public:
    static SyncTcpJsonDataProcManager *instance();

    // Creates the peer (its threads run at once, its loops wait for start) unless one
    // with this address exists.
    void addManagerIp(const QString &ip);
    bool hasManagerIp(const QString &ip);
    // Releases every peer whose address is not listed.
    void removeManagerIpsNotIn(const QStringList &ips);
    // Makes ips the whole set of peers: drops every other one and adds the missing ones.
    void setManagerIps(const QStringList &ips);
    // The valid, distinct IPv4 addresses of the stored "manager_ip" list become the
    // peers and their links start (mode 0). False, and no peer left, when there is none.
    bool connectConfiguredManagers();
    // The valid, distinct IPv4 addresses of a ","-separated list, in its order.
    static QStringList validManagerIps(const QString &list);
    // 0: start the connection loops of peers not yet started; 1 push, 2 fetch, 3 fetch
    // when newer (the file worker's modes 0, 1, 2); other modes do nothing.
    bool start(int mode);
    // Adds "wallid", "walltype" (1 wall, 0 otherwise) and, for matrices, "outputip" to
    // obj and queues it to every peer. With no peer obj stays unchanged.
    bool sendJsonData(QJsonObject &obj, int wallId, int wallType, const QString &outputIp);

    // The receive loops stop reading while more than this many frames, or bytes, wait for
    // the GUI thread.
    static constexpr int kMaxWaitingFrames = 64;
    static constexpr qint64 kMaxWaitingBytes = 32 * 1024 * 1024;
    // The GUI thread takes no further frame while this many changes, or this many bytes of
    // messages, wait for the database worker to store and report them; the receive loops
    // then wait as above.
    static constexpr int kMaxWaitingWrites = 1024;
    static constexpr qint64 kMaxWaitingWriteBytes = 32 * 1024 * 1024;
    // How soon a queue held back by the worker is looked at again.
    static constexpr int kWriteWaitRetryMs = 10;
    // Entries of one "updatewinlevel" list that are applied; the rest is cut.
    static constexpr int kMaxWinLevelEntries = 1024;
    // Bytes of a message shown in its log line.
    static constexpr int kLoggedMessageBytes = 1024;

    // Called on a peer's receive thread with one whole frame: queues it for the GUI
    // thread, which runs the queue in slices (see SyncApplyTiming) and hands the writes to
    // the database worker; each change's signal follows once it is stored. Frames run in
    // arrival order.
    void enqueueFrame(const QString &ip, const QByteArray &frame);
    // Waits up to waitMs while the queue is over its bounds; true once there is room.
    bool waitForRoom(int waitMs);
    int waitingFrames() const;
    void setApplyTiming(const SyncApplyTiming &timing);
    SyncApplyTiming applyTiming() const { return m_applyTiming; }

    // 1 while the operator has accepted an incoming data update that is not yet fetched.
    int updatePending() const { return m_updatePending; }
    void setUpdatePending(int pending) { m_updatePending = pending; }

    // Cadences given to peers created from now on.
    void setTiming(const SyncLinkTiming &timing) { m_timing = timing; }
    SyncLinkTiming timing() const { return m_timing; }

    // The peer of ip, or null. The pointer stays valid until the peer is removed.
    SyncTcpJsonDataProc *peer(const QString &ip);
    QStringList managerIps();

    // One message another operator PC caused (body: n bytes of compact JSON): queues the
    // change's write through the table classes to the database worker; the matching signal
    // below follows once it is stored. Messages that are not objects, carry a non-zero
    // "code" or no text "cmd" are dropped.
    void processJsonData(const QString &ip, const char *body, int len);
    // Checks one reply of a management node; it only logs.
    void processJsonRespData(const QString &ip, const char *body, int len);

signals:
    void sendDBFileFinish(bool ok);
    void recvDBFileFinish(int result);

    // Incoming changes, each with the message itself, the wall type (1 wall, 0 matrix),
    // the wall or matrix id and, for the matrix window and audio commands, the output
    // address (empty otherwise). Emitted on the GUI thread once the change is stored, in
    // the order the changes came.
    void signalOpenWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalCloseWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalChangeWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalClearWindowsProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalSwitchVideoProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalSyncUpdateWinLevelProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalAdjustAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalOpenAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalCloseAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalCallSceneProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalSaveSceneProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalDeleteSceneProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalClearScenesProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalSyncSceneProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);
    void signalSyncSceneFinishProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip);

public slots:
    void onSendDBFileFinish(bool ok);
    void onRecvDBFileFinish(int result);
    // Routes one frame at once. The peers' frames reach it through the queue.
    void onProcessData(QString ip, QByteArray ba, int len);

private:
    SyncTcpJsonDataProcManager();

    struct Pending
    {
        QString ip;
        QByteArray frame;
    };
    void postRun();
    void runQueue();
    bool takeFirst(Pending &out);
    bool queueEmpty() const;
    // The database worker holds as much as the GUI thread hands it.
    bool workerFull() const;
    void askUpdateDatabase();

    struct Message;
    using Handler = void (SyncTcpJsonDataProcManager::*)(Message &);
    struct Command
    {
        const char *cmd;
        Handler handler;
        // Keys that must be present; "wallid" and "walltype" are required by every
        // command but "updatedatabase".
        QStringList required;
    };
    static const QList<Command> &commands();
    void runCommand(const Command &command, QJsonObject &obj, const QString &from, int bytes);
    using ChangeSignal = void (SyncTcpJsonDataProcManager::*)(QJsonObject &, int, int, QString);
    // Queues write to the database worker; signal (none when null) follows once it is stored.
    void store(const Message &m, std::function<void()> write, ChangeSignal signal, const QString &signalIp);

    void onOpenWindow(Message &m);
    void onCloseWindow(Message &m);
    void onSwitchVideo(Message &m);
    void onChangeWindow(Message &m);
    void onClearWindows(Message &m);
    void onOpenAudio(Message &m);
    void onAdjustAudio(Message &m);
    void onCloseAudio(Message &m);
    void onSaveScene(Message &m);
    void onDeleteScene(Message &m);
    void onCallScene(Message &m);
    void onClearScenes(Message &m);
    void onSyncScene(Message &m);
    void onSyncSceneVideo(Message &m);
    void onSyncSceneAudio(Message &m);
    void onSyncSceneFinish(Message &m);
    void onUpdateWinLevel(Message &m);
    void onUpdateDatabase(Message &m);

    QMutex m_peerLock;
    QMap<QString, SyncTcpJsonDataProc *> m_peers;
    int m_updatePending = 0;
    SyncLinkTiming m_timing;

    mutable QMutex m_queueLock;
    QWaitCondition m_room;
    QQueue<Pending> m_queue;
    qint64 m_waitingBytes = 0;
    std::atomic<bool> m_runPosted{false};
    bool m_applying = false;
    QTimer *m_retryTimer = nullptr;
    SyncApplyTiming m_applyTiming;

    // The "updatedatabase" question is asked or about to be; the peers whose fetch it
    // started and that have not reported yet.
    bool m_askOpen = false;
    QSet<SyncTcpJsonDataProc *> m_fetchWaiting;
};
