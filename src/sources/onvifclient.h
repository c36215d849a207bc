#pragma once

#include "sources/onvifsoap.h"
#include "sources/ptzrequest.h"
#include "sources/reqmsg.h"
#include "sources/respmsg.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// The workers that drive IP cameras over ONVIF. PTZ buttons post requests; a worker
// takes the oldest one whose camera source no other worker is serving, so the requests
// of one source are made in posting order and a camera that does not answer holds one
// worker, not every camera. A worker finds the camera's service addresses (asked for
// once per source, then read from dp_source_ipc_extension) and makes the call. Nothing
// waits for the outcome: a failure only writes its debug line.
class OnvifClient : public QThread
{
    Q_OBJECT
public:
    static constexpr int kPtzRequestType = 111;
    static constexpr int kStopControl = 5;
    // A post is dropped while more than this many requests wait; a stop never is (it
    // replaces the requests its own source still waits for, else the oldest waiting one).
    static constexpr int kMaxWaiting = 50;
    // Requests of different sources served at the same time; this thread is one of them.
    static constexpr int kWorkers = 4;
    // The calls of one request together; the calls still left when it passes are skipped.
    static constexpr int kRequestDeadlineMs = 8000;

    // The one client, created and started on the first call.
    static OnvifClient *instance();
    // Ends the workers (the calls in progress are aborted, waiting requests are dropped),
    // waits for their threads and releases the client; the next instance() starts
    // afresh. Runs at exit, and in tests.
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
    struct Waiting
    {
        ReqMsg msg;
        QByteArray source; // the request's source id; empty for one that calls nothing
        bool stop = false;
    };

    OnvifClient();

    // One worker's loop, on its own handle.
    void serve(SoapLib *lib);
    // Under m_queueMutex: takes the oldest request whose source is not being served.
    bool takeNext(Waiting *next);
    void handle(SoapLib *lib, const ReqMsg &msg);
    void ptz_control(SoapLib *lib, const PtzRequest &request);

    SoapLib *m_lib = nullptr;
    QList<Waiting> m_queue;
    QSet<QByteArray> m_busy; // sources a worker is serving
    QMutex m_queueMutex;
    QWaitCondition m_wake;
    std::atomic<bool> m_running{true};
};
