#pragma once

#include <QHostAddress>
#include <QString>
#include <QUdpSocket>

// A UDP port free on ip right now and other than `other` (a test that needs two free
// ports asks twice); 0 when ip cannot be bound.
inline quint16 freeUdpPort(const QString &ip, quint16 other = 0)
{
    for (;;) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress(ip), 0))
            return 0;
        if (probe.localPort() != other)
            return probe.localPort();
    }
}
