/*
 * Keeps named integers in one JSON object in memory and mirrors it to a file. The file is read at
 * construction; after that getInt and setValue work on memory alone, and slotSaveFile writes the
 * whole object back if setValue has run since the last save. Beside this store the class runs a
 * UDP receiver on demand, whose data end in the debug log and do not touch the store.
 */
#include "net/thirddatamanager.h"

#include "base/logtext.h"
#include "core/globaldata.h"
#include "net/myudpserverthread.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

ThirdDataManager *ThirdDataManager::instance()
{
    static ThirdDataManager *manager = new ThirdDataManager(nullptr);
    return manager;
}

ThirdDataManager::ThirdDataManager(QObject *parent)
    : QObject(parent), m_filePath(GlobalData::instance()->getMidCtrlJsonPath())
{
    loadFile();
}

ThirdDataManager::~ThirdDataManager()
{
    stopUdpServer();
}

void ThirdDataManager::startUdpServer(quint16 port)
{
    if (m_receiver)
        return;
    m_receiver = new MyUDPServerThread(this);
    // Connected before the thread starts, so that no early datagram is missed.
    connect(m_receiver, &MyUDPServerThread::sigReceiveData, this, &ThirdDataManager::onThirdPartyServerData);
    emit m_receiver->sigBind(port);
    m_receiver->start();
}

void ThirdDataManager::stopUdpServer()
{
    if (m_receiver)
        m_receiver->stop();
}

int ThirdDataManager::getInt(const QString &name) const
{
    // A missing name gives an undefined value, which is no double, so it reads as 0 just like text
    // or a bool. toInt converts whole numbers only: a stored 1.5 also gives 0.
    const QJsonValue value = m_store.value(name);
    return value.isDouble() ? value.toInt() : 0;
}

void ThirdDataManager::setValue(const QString &name, int value)
{
    m_store.insert(name, value);
    m_dirty = true;
}

void ThirdDataManager::loadFile()
{
    qDebug().noquote().nospace() << m_filePath;
    QFile file(m_filePath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // After a parse error the store stays empty, so getInt answers 0 until setValue fills it.
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote().nospace() << error.errorString();
        return;
    }
    if (doc.isObject())
        m_store = doc.object();
}

void ThirdDataManager::slotSaveFile()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    // The user folder exists only once the default data were copied there; without it
    // no switch state could ever be kept.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // Written aside and renamed over the old file, so a crash mid-write keeps the last
    // complete set of states.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    file.write(QJsonDocument(m_store).toJson(QJsonDocument::Indented));
    // The rename happens here; without the commit the new data would be discarded. If a write
    // failed, commit fails too and the old file stays.
    file.commit();
}

void ThirdDataManager::onThirdPartyServerData(QByteArray data)
{
    qDebug().noquote().nospace() << "onThirdPartyServerData: " + escapedForLog(data);
}
