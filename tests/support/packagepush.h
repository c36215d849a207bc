#pragma once

#include "piececlient.h"
#include "stallwait.h"

#include <QByteArray>
#include <QSignalSpy>
#include <QTest>

// Sends a project package to the receiver at port from a fresh loopback client; true
// once the receiver has let the client go and installed or refused the database files
// it prepares aside, by when a complete package's files are written. Receiver is the
// package receiver's class (kept out of this library's links).
template <class Receiver>
bool pushPackage(Receiver &receiver, quint16 port, const QByteArray &bytes)
{
    QSignalSpy gone(&receiver, &Receiver::disconnected);
    PieceClient client;
    if (!client.connectTo(port) || !client.send(bytes))
        return false;
    return waitBeyondStalls([&] { return !gone.isEmpty(); }, 5000)
           && waitBeyondStalls([&] { return receiver.databasesPending() == 0; }, 60000);
}
