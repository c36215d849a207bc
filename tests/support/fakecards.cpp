/*
 * Fills made-up card records and wraps a list of them in a provider, which holds its own copy and
 * returns that on each call.
 */
#include "fakecards.h"

NetInterfaceInfo fakeCard(const QString &name, const QString &ip, const QString &broadcast, bool usable)
{
    NetInterfaceInfo nic;
    nic.humanName = name;
    nic.isUp = nic.isRunning = nic.canBroadcast = nic.canMulticast = usable;
    nic.addresses.append({QHostAddress(ip), broadcast.isEmpty() ? QHostAddress() : QHostAddress(broadcast)});
    return nic;
}

NetInterfaceProvider fakeCardProvider(const QList<NetInterfaceInfo> &cards)
{
    return [cards] { return cards; };
}
