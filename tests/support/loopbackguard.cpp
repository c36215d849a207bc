/*
 * Tells loopback addresses from others by value and ends the process through qFatal for the
 * others.
 */
#include "loopbackguard.h"

#include <QtGlobal>

namespace LoopbackGuard {

bool isLoopback(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (ok)
        return (v4 >> 24) == 127;
    return address == QHostAddress(QHostAddress::LocalHostIPv6);
}

bool isLoopback(const QString &address)
{
    QHostAddress parsed;
    // Text that does not parse, such as a host name, counts as not loopback.
    return parsed.setAddress(address) && isLoopback(parsed);
}

void require(const QHostAddress &address)
{
    if (!isLoopback(address))
        qFatal("loopback guard: refusing non-loopback address %s", qPrintable(address.toString()));
}

void require(const QString &address)
{
    if (!isLoopback(address))
        qFatal("loopback guard: refusing non-loopback address '%s'", qPrintable(address));
}

} // namespace LoopbackGuard
