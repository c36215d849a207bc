#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class UDPClient;

// The node command channel: every command reaches a node as one UDP datagram on its
// port 6004, either compact JSON or a short F5 frame. One-way: no reply is read.

constexpr quint16 kNodeCommandPort = 6004;

// Sends command as compact JSON (keys in ascending order, UTF-8, no terminator) in one
// datagram to ip:6004, from a fresh socket bound to the selected card when vlan_mode
// asks for it. An address that is not dotted IPv4 sends nothing; nothing is reported.
void sendJsonToNode(const QString &ip, const QJsonObject &command);

// F5 frame: F5, command, sub-command, data length n, n data bytes, 5F. The length is
// one byte, so more than 255 data bytes are refused (empty result, one warning).
constexpr int kF5MaxData = 255;
QByteArray buildF5Frame(quint8 command, quint8 subCommand, const QByteArray &data = QByteArray());

// Deleting a matrix: each output node gets F5 11 00 {00}, then F5 03 07 {00}, each as
// its own datagram to port 6004.
void sendMatrixDeletionFrames(UDPClient &client, const QStringList &outputIps);
