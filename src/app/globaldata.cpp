/*
 * Keeps the selected local address and the source of the card list, each behind its own mutex, and
 * binds sockets by them. Binding and both lists take a fresh card list from interfaces() and pass
 * its entries through addressEntryUsable. The conditions on the card itself, such as up and
 * running, apply to the local address list alone.
 */
#include "app/globaldata.h"

#include "app/uidata.h"

#include <QAbstractSocket>
#include <QMutexLocker>

// The parent counts only in the call that creates the object; later calls ignore it.
GlobalData *GlobalData::instance(QObject *parent)
{
    static GlobalData *self = new GlobalData(parent);
    return self;
}

GlobalData::GlobalData(QObject *parent) : QObject(parent) {}

QString GlobalData::getSelectedLocalIp() const
{
    QMutexLocker lock(&m_ipMutex);
    return m_selectedLocalIp;
}

void GlobalData::setSelectedLocalIp(const QString &ip)
{
    QMutexLocker lock(&m_ipMutex);
    m_selectedLocalIp = ip;
}

void GlobalData::setInterfaceProvider(NetInterfaceProvider provider)
{
    QMutexLocker lock(&m_providerMutex);
    m_interfaceProvider = std::move(provider);
}

QList<NetInterfaceInfo> GlobalData::interfaces() const
{
    NetInterfaceProvider provider;
    {
        // The provider is copied under the lock and called after its release, so a slow one blocks
        // no other thread and one that calls setInterfaceProvider cannot deadlock on this
        // non-recursive mutex.
        QMutexLocker lock(&m_providerMutex);
        provider = m_interfaceProvider;
    }
    return provider ? provider() : systemNetInterfaces();
}

bool GlobalData::addressEntryUsable(const NetAddressEntry &entry)
{
    // An entry without a broadcast address is dropped even if its IPv4 address is valid.
    if (entry.broadcast.isNull() || entry.ip.isNull())
        return false;
    if (entry.ip.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    return entry.ip != QHostAddress(QHostAddress::LocalHost);
}

bool GlobalData::bindToLocalIp(QAbstractSocket *socket)
{
    const QString selected = getSelectedLocalIp();
    const auto nics = interfaces();
    for (const NetInterfaceInfo &nic : nics) {
        for (const NetAddressEntry &entry : nic.addresses) {
            if (!addressEntryUsable(entry))
                continue;
            // Port 0 lets the system choose a free port. The first match ends the search, even
            // when its bind fails. An empty selection matches no entry, as a usable address has a
            // non-empty text.
            if (entry.ip.toString() == selected)
                return socket->bind(entry.ip, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        }
    }
    return false;
}

void GlobalData::bindToSelectedNic(QAbstractSocket *socket)
{
    if (UIData::instance()->getVlanMode() == 1)
        bindToLocalIp(socket);
}

void GlobalData::getLocalIpList(QStringList &list)
{
    const auto nics = interfaces();
    for (const NetInterfaceInfo &nic : nics) {
        const bool usable = nic.isUp && nic.isRunning && nic.canBroadcast && nic.canMulticast && !nic.isLoopBack
                            && !nic.humanName.contains(QLatin1String("VMware"));
        if (!usable)
            continue;
        for (const NetAddressEntry &entry : nic.addresses)
            if (addressEntryUsable(entry))
                list.append(entry.ip.toString());
    }
}

void GlobalData::getLocalBroadcastList(QStringList &list)
{
    const auto nics = interfaces();
    for (const NetInterfaceInfo &nic : nics)
        for (const NetAddressEntry &entry : nic.addresses)
            if (addressEntryUsable(entry) && entry.ip.toString() != QLatin1String("127.0.0.1"))
                list.append(entry.broadcast.toString());
}
