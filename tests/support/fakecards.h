#pragma once

#include "core/netinterfaces.h"

#include <QList>
#include <QString>

// Network cards made up for GlobalData's interface provider, so that binding to the
// selected card can be tried on 127.0.0.x addresses.

// One card with one address entry. A usable card is up, running and can broadcast and
// multicast; an empty broadcast text leaves the entry without a broadcast address.
NetInterfaceInfo fakeCard(const QString &name, const QString &ip, const QString &broadcast, bool usable = true);

// A provider that lists cards, for GlobalData::setInterfaceProvider.
NetInterfaceProvider fakeCardProvider(const QList<NetInterfaceInfo> &cards);
