#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

// The host's network cards as GlobalData sees them. Production reads them from
// QNetworkInterface; tests install their own list (fake cards on 127.0.0.x).
struct NetAddressEntry
{
    QHostAddress ip;
    QHostAddress broadcast; // null for point-to-point links and loopback
};

struct NetInterfaceInfo
{
    QString humanName;
    QString name;            // the system's name, used to find the card again
    QString hardwareAddress;
    bool isUp = false;
    bool isRunning = false;
    bool canBroadcast = false;
    bool canMulticast = false;
    bool isLoopBack = false;
    QList<NetAddressEntry> addresses;
};

using NetInterfaceProvider = std::function<QList<NetInterfaceInfo>()>;

// The real cards of the host, in the order the system lists them.
QList<NetInterfaceInfo> systemNetInterfaces();
