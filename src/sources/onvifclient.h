#pragma once

#include "sources/onvifsoap.h"
#include "sources/ptzrequest.h"
#include "sources/reqmsg.h"
#include "sources/respmsg.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// The one worker that drives IP cameras over ONVIF. PTZ buttons post requests; the
// worker takes them in posting order, finds the camera's service addresses (asked for
// once per source, then read from dp_source_ipc_extension) and makes the call. Nothing
// waits for the outcome: a failure only writes its debug line.
class OnvifClient : public QThread
{
    Q_OBJECT
public:
    static constexpr int kPtzRequestType = 111;
    // A post is dropped while more than this many requests wait.
    static constexpr int kMaxWaiting = 50;

    // The one client, created and started on the first call.
    static OnvifClient *instance();
    // Ends the worker (a call in progress is finished, waiting requests are dropped),
    // waits for its thread and releases the client; the next instance() starts afresh.
    // Runs at exit, and in tests.
    static void shutdown();
    // Time-outs and the cameras' device port for clients created afterwards (tests).
    static void setSoapOptions(const SoapOptions &options);

    ~OnvifClient() override;

    void postReqMsg(const ReqMsg &msg);

signals:
    void signalRespMsg(int type, RespMsg msg);
    void signalFinishProbIPs();
    void signalShowTextProgress(QString text);

public slots:
    void slotReqMsg(ReqMsg msg);

protected:
    void run() override;

private:
    OnvifClient();

    void handle(const ReqMsg &msg);
    void ptz_control(const PtzRequest &request);

    SoapLib *m_lib = nullptr;
    QList<ReqMsg> m_queue;
    QMutex m_queueMutex;
    QWaitCondition m_wake;
    std::atomic<bool> m_running{true};
};
