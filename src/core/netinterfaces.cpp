/*
 * Takes a snapshot of the host's network cards through Qt and copies it into plain structs, which
 * do not follow later changes of the cards.
 */
#include "core/netinterfaces.h"

#include <QNetworkInterface>

QList<NetInterfaceInfo> systemNetInterfaces()
{
    QList<NetInterfaceInfo> out;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : all) {
        NetInterfaceInfo info;
        info.humanName = nic.humanReadableName();
        info.name = nic.name();
        info.hardwareAddress = nic.hardwareAddress();
        const auto flags = nic.flags();
        info.isUp = flags.testFlag(QNetworkInterface::IsUp);
        info.isRunning = flags.testFlag(QNetworkInterface::IsRunning);
        info.canBroadcast = flags.testFlag(QNetworkInterface::CanBroadcast);
        info.canMulticast = flags.testFlag(QNetworkInterface::CanMulticast);
        info.isLoopBack = flags.testFlag(QNetworkInterface::IsLoopBack);
        const auto entries = nic.addressEntries();
        // A card may carry several addresses, IPv4 and IPv6 alike; they keep their order and lose
        // their netmask. A card without addresses is still listed.
        for (const QNetworkAddressEntry &e : entries)
            info.addresses.append({e.ip(), e.broadcast()});
        out.append(info);
    }
    return out;
}
