/*
 * Fills in the system's endpoints: the group address is settled once, when standard() runs, while
 * the two address lists are callables that ask GlobalData again each time they are called.
 */
#include "net/discoveryendpoints.h"

#include "core/globaldata.h"
#include "core/uidata.h"

DiscoveryEndpoints DiscoveryEndpoints::standard()
{
    DiscoveryEndpoints e;
    e.groupAddress = UIData::instance()->getMcastVersion() != 0 ? QStringLiteral("224.0.1.0")
                                                                 : QStringLiteral("239.1.0.0");
    e.localIps = [] {
        QStringList list;
        GlobalData::instance()->getLocalIpList(list);
        return list;
    };
    e.broadcastList = [] {
        QStringList list;
        GlobalData::instance()->getLocalBroadcastList(list);
        return list;
    };
    return e;
}
