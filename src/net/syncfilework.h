#pragma once

#include "net/mytcpsocket.h"

#include <QObject>
#include <QString>

#include <atomic>

// Database file transfers with one management node, one at a time, each over a new
// connection. Until the transfers land, doWork accepts a request and does nothing.
class SyncFileWork : public QObject
{
    Q_OBJECT
public:
    SyncFileWork() = default;

    void setPeer(const QString &ip, int port);
    // Stops a running file receive at its next wait.
    void stop() { m_run.store(false); }

signals:
    void signalSendWorkState(int result);
    void signalRecvWorkState(int result);

public slots:
    // mode 0 push, 1 fetch, any other: fetch when the node's version is newer.
    void doWork(int mode);

private:
    MyTcpSocket m_socket;
    QString m_ip;
    int m_port = 0;
    std::atomic<bool> m_run{false};
};
