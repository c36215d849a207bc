#pragma once

#include "app/netinterfaces.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class QAbstractSocket;

// The process-wide environment object: paths, version, screen metrics, the network
// card chosen for node traffic, message boxes and notifications.
class GlobalData : public QObject
{
    Q_OBJECT
public:
    static GlobalData *instance(QObject *parent = nullptr);

    // The selected card's dotted IPv4 address. Written on the GUI thread, read by
    // workers that bind their sockets, hence the lock.
    QString getSelectedLocalIp() const;
    void setSelectedLocalIp(const QString &ip);

    // Binds socket to the selected card when vlan_mode is 1; otherwise leaves it alone.
    void bindToSelectedNic(QAbstractSocket *socket);
    // The same without the vlan_mode condition; false when no card carries the address.
    bool bindToLocalIp(QAbstractSocket *socket);
    // Appends the IPv4 address of every usable card.
    void getLocalIpList(QStringList &list);
    // Appends the broadcast address of every IPv4 address entry (duplicates kept).
    void getLocalBroadcastList(QStringList &list);

    // Tests replace the host's card list; an empty provider restores the real one.
    void setInterfaceProvider(NetInterfaceProvider provider);
    QList<NetInterfaceInfo> interfaces() const;

private:
    explicit GlobalData(QObject *parent);
    // The address entry step-2 filter shared by binding and both lists.
    static bool addressEntryUsable(const NetAddressEntry &entry);

    mutable QMutex m_ipMutex;
    QString m_selectedLocalIp;
    mutable QMutex m_providerMutex;
    NetInterfaceProvider m_interfaceProvider;
};
