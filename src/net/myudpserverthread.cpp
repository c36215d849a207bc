/*
 * Keeps UDP traffic on a separate thread. The outer object owns the thread but touches no socket:
 * its request signals are connected to the worker's slots, and because the worker lives on the
 * other thread, Qt queues each request to that thread's event loop. Received bytes travel back the
 * same way, from the worker's signal to the outer object. Requests emitted before the thread
 * starts wait in the queue.
 */
#include "net/myudpserverthread.h"

#include <QThread>
#include <QUdpSocket>

MyUDPServerWorker::MyUDPServerWorker(QObject *parent)
    : QObject(parent), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &MyUDPServerWorker::slotReadyRead);
}

void MyUDPServerWorker::bindTo(const QHostAddress &address, quint16 port)
{
    // A port already taken fails without a report: no datagram will arrive.
    if (m_socket->bind(address, port))
        emit sigBound(m_socket->localPort());
}

void MyUDPServerWorker::slotBind(quint16 port)
{
    bindTo(QHostAddress::Any, port);
}

void MyUDPServerWorker::slotBind(QString address, quint16 port)
{
    bindTo(QHostAddress(address), port);
}

void MyUDPServerWorker::slotUnBind()
{
    m_socket->abort();
}

void MyUDPServerWorker::slotSendDatagram(QByteArray data, QHostAddress host, quint16 port)
{
    m_socket->writeDatagram(data, host, port);
}

void MyUDPServerWorker::slotReadyRead()
{
    // One readyRead can stand for several datagrams, and Qt does not repeat it while unread ones
    // remain, so the loop empties the socket.
    while (m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        QByteArray data(int(qMax<qint64>(size, 0)), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 got = m_socket->readDatagram(data.data(), data.size(), &sender, &senderPort);
        if (got < 0)
            break;
        data.resize(int(got));
        emit sigReceiveData(data);
    }
}

MyUDPServerThread::MyUDPServerThread(QObject *parent)
    : QObject(parent), m_thread(new QThread(this)), m_worker(new MyUDPServerWorker)
{
    qRegisterMetaType<QHostAddress>("QHostAddress");
    // The worker was created without a parent because Qt will not move an object that has one; its
    // socket is its child and moves along.
    m_worker->moveToThread(m_thread);
    connect(this, qOverload<quint16>(&MyUDPServerThread::sigBind), m_worker,
            qOverload<quint16>(&MyUDPServerWorker::slotBind));
    connect(this, qOverload<QString, quint16>(&MyUDPServerThread::sigBind), m_worker,
            qOverload<QString, quint16>(&MyUDPServerWorker::slotBind));
    connect(this, &MyUDPServerThread::sigUnBind, m_worker, &MyUDPServerWorker::slotUnBind);
    connect(this, &MyUDPServerThread::sigSendDatagram, m_worker, &MyUDPServerWorker::slotSendDatagram);
    // The deferred delete is carried out as the thread ends, so the worker is gone before wait()
    // in stop() returns.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &MyUDPServerWorker::sigReceiveData, this, &MyUDPServerThread::slotReceiveUdpData);
    connect(m_worker, &MyUDPServerWorker::sigBound, this, &MyUDPServerThread::sigBound);
}

MyUDPServerThread::~MyUDPServerThread()
{
    stop();
    // A thread that never ran never deleted its worker.
    delete m_worker.data();
}

void MyUDPServerThread::start()
{
    m_thread->start(QThread::InheritPriority);
}

void MyUDPServerThread::stop()
{
    if (!m_thread->isRunning())
        return;
    m_thread->quit();
    m_thread->wait();
}

bool MyUDPServerThread::isRunning() const
{
    return m_thread->isRunning();
}

void MyUDPServerThread::slotReceiveUdpData(QByteArray data)
{
    emit sigReceiveData(data);
}
