#include "net/synctcpjsondataproc.h"

#include "base/hooks.h"
#include "core/globaldata.h"
#include "db/dbconnection.h"
#include "db/dbfilereplace.h"
#include "db/matrixplantable.h"
#include "db/wallplantable.h"
#include "net/syncfilework.h"

#include <QDebug>
#include <QFile>

#include <QJsonObject>
#include <QThread>
#include <QTimer>

SyncTcpJsonDataProc::SyncTcpJsonDataProc(const SyncLinkTiming &timing)
{
    m_link = new SyncLink;

    m_recvWork = new SyncTCPRecvWork(m_link, timing, [this](const QByteArray &frame) { deliverFrame(frame); });
    m_recvThread = new QThread;
    m_recvWork->moveToThread(m_recvThread);
    connect(m_recvWork, &SyncTCPRecvWork::finish, this, &SyncTcpJsonDataProc::finish);
    connect(this, &SyncTcpJsonDataProc::startRecv, m_recvWork, &SyncTCPRecvWork::doWork);
    m_recvThread->start();

    m_sendWork = new SyncTCPSendWork(m_link, timing);
    m_sendThread = new QThread;
    m_sendWork->moveToThread(m_sendThread);
    connect(this, &SyncTcpJsonDataProc::startSend, m_sendWork, &SyncTCPSendWork::doWork);
    m_sendThread->start();

    m_fileWork = new SyncFileWork(timing);
    m_fileThread = new QThread;
    m_fileWork->moveToThread(m_fileThread);
    connect(this, &SyncTcpJsonDataProc::startFile, m_fileWork, &SyncFileWork::doWork);
    connect(m_fileWork, &SyncFileWork::signalSendWorkState, this, &SyncTcpJsonDataProc::onSendDBFileState);
    connect(m_fileWork, &SyncFileWork::signalRecvWorkState, this, &SyncTcpJsonDataProc::onRecvDBFileState);
    m_fileThread->start();

    m_keepAliveTimer = new QTimer(this);
    connect(m_keepAliveTimer, &QTimer::timeout, this, &SyncTcpJsonDataProc::onTimerOut);
    m_keepAliveTimer->start(timing.keepAliveMs);
}

SyncTcpJsonDataProc::~SyncTcpJsonDataProc()
{
    // A node that accepted the link but stopped reading leaves the send loop blocked in a
    // write, holding the link's lock that the receive loop may be waiting for: shutting the
    // connection down first makes both return, so neither wait below can hang.
    m_recvWork->stop();
    m_link->shutdown();
    m_recvThread->quit();
    m_recvThread->wait();
    delete m_recvThread;
    disconnect(m_recvWork, &SyncTCPRecvWork::finish, this, &SyncTcpJsonDataProc::finish);
    delete m_recvWork;

    m_sendWork->stop();
    // Again for a connection the receive loop made before it saw its flag.
    m_link->shutdown();
    m_sendThread->quit();
    m_sendThread->wait();
    delete m_sendThread;
    disconnect(this, &SyncTcpJsonDataProc::startSend, m_sendWork, &SyncTCPSendWork::doWork);
    delete m_sendWork;

    m_fileWork->stop();
    m_fileThread->quit();
    m_fileThread->wait();
    delete m_fileThread;
    disconnect(this, &SyncTcpJsonDataProc::startFile, m_fileWork, &SyncFileWork::doWork);
    delete m_fileWork;

    m_link->socket.close();
    delete m_link;
}

void SyncTcpJsonDataProc::setAddress(const QString &ip)
{
    m_ip = ip;
    m_recvWork->setPeer(ip, SyncFrame::kJsonPort);
    m_tempPath = tempFilePath(ip);
    m_fileWork->setPeer(ip, SyncFrame::kFilePort, mainDbPath(), m_tempPath);
}

void SyncTcpJsonDataProc::setReceiveGate(SyncTCPRecvWork::RoomGate gate)
{
    m_recvWork->setRoomGate(std::move(gate));
}

QString SyncTcpJsonDataProc::mainDbPath()
{
    const QByteArray set(g_dbFilePath, int(qstrnlen(g_dbFilePath, sizeof g_dbFilePath)));
    return set.isEmpty() ? GlobalData::getDbPath() : QFile::decodeName(set);
}

QString SyncTcpJsonDataProc::tempFilePath(const QString &ip)
{
    // One file per node, so fetches from several nodes never write the same file; the
    // address only names it and cannot lead out of the user folder.
    QString name = ip;
    for (QChar &c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '.' && c != '-')
            c = '_';
    }
    return GlobalData::instance()->userDir() + "/db_temp_" + name + ".db";
}

bool SyncTcpJsonDataProc::queueFrame(const QByteArray &frame)
{
    if (!m_sendThread->isRunning() && m_sendThread->isFinished())
        return false;
    return m_sendWork->enqueue(frame);
}

int SyncTcpJsonDataProc::queuedFrameCount() const
{
    return m_sendWork->queueSize();
}

void SyncTcpJsonDataProc::deliverFrame(const QByteArray &frame)
{
    emit signalProcessData(m_ip, frame, frame.size());
}

void SyncTcpJsonDataProc::onSendDBFileState(int result)
{
    emit sendDBFileFinish(result == 0);
}

void SyncTcpJsonDataProc::onRecvDBFileState(int result)
{
    if (result == 0) {
        // The file worker has copied and checked the file beside the main one; only the
        // swap is left. Running plans stop first, as they were built from the old data.
        const std::unique_ptr<SQLiteDB::DatabaseReplacement> file = m_fileWork->takeReceivedFile();
        result = file ? file->install([] { AppHooks::stopRunningPlans(); }) : 3;
        if (result == 0) {
            SQLiteDB::WallPlanTable().endAllWallPlan();
            SQLiteDB::MatrixPlanTable().endAllWallPlan();
        } else {
            qWarning().noquote() << QStringLiteral("SyncTcpJsonDataProc: database file from %1 not installed: %2")
                                        .arg(m_ip, file ? file->problem() : QStringLiteral("no checked file"));
        }
    }
    emit recvDBFileFinish(result);
}

void SyncTcpJsonDataProc::onTimerOut()
{
    QJsonObject keepAlive;
    keepAlive.insert("cmd", "keepalive");
    keepAlive.insert("msgtype", 1);
    queueFrame(SyncFrame::build(keepAlive));
}
