#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

class QThread;
class QUdpSocket;

// Lives on the receiver's own thread: one UDP socket, bound on request, whose every
// datagram is handed on whole as sigReceiveData.
class MyUDPServerWorker : public QObject
{
    Q_OBJECT
public:
    explicit MyUDPServerWorker(QObject *parent = nullptr);

signals:
    void sigReceiveData(QByteArray data);
    // The port the socket is bound to, after a successful bind.
    void sigBound(quint16 port);

public slots:
    void slotBind(quint16 port);
    void slotBind(QString address, quint16 port);
    void slotUnBind();
    void slotSendDatagram(QByteArray data, QHostAddress host, quint16 port);
    void slotReadyRead();

private:
    void bindTo(const QHostAddress &address, quint16 port);

    QUdpSocket *m_socket;
};

// A UDP receiver on a thread of its own. Lives on the GUI thread; requests travel to the
// worker and received datagrams come back as queued signals carrying copies of the bytes.
class MyUDPServerThread : public QObject
{
    Q_OBJECT
public:
    explicit MyUDPServerThread(QObject *parent = nullptr);
    // Stops the thread and waits for it.
    ~MyUDPServerThread() override;

    // Starts the worker's thread; requests emitted before are delivered once it runs.
    void start();
    // Ends the thread's event loop and waits until the thread has ended; the worker and
    // its socket go with it.
    void stop();
    bool isRunning() const;

signals:
    void sigBind(quint16 port);
    void sigBind(QString address, quint16 port);
    void sigUnBind();
    void sigSendDatagram(QByteArray data, QHostAddress host, quint16 port);
    void sigReceiveData(QByteArray data);
    // Repeats the worker's report of a successful bind.
    void sigBound(quint16 port);

public slots:
    void slotReceiveUdpData(QByteArray data);

private:
    QThread *m_thread;
    // Null once the ended thread took the worker with it.
    QPointer<MyUDPServerWorker> m_worker;
};
