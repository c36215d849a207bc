/*
 * Builds node commands and sends them as UDP datagrams. JSON commands leave through a socket that
 * exists for one call, while F5 frames are built as plain bytes and go out through the client the
 * caller supplies.
 */
#include "net/nodecommand.h"

#include "core/globaldata.h"
#include "net/udpclient.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QUdpSocket>
#include <QtDebug>

void sendJsonToNode(const QString &ip, const QJsonObject &command)
{
    QHostAddress address;
    if (!address.setAddress(ip) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    const QByteArray text = QJsonDocument(command).toJson(QJsonDocument::Compact);
    QUdpSocket socket;
    // Binding has to precede the write, since an unbound socket is given its local address by the
    // system on first send.
    GlobalData::instance()->bindToSelectedNic(&socket);
    socket.writeDatagram(text, address, kNodeCommandPort);
}

QByteArray buildF5Frame(quint8 command, quint8 subCommand, const QByteArray &data)
{
    if (data.size() > kF5MaxData) {
        qWarning("F5 frame %02x %02x refused: %d data bytes do not fit the length byte", command, subCommand,
                 data.size());
        return QByteArray();
    }
    QByteArray frame;
    frame.reserve(data.size() + 5);
    frame.append(char(0xF5));
    frame.append(char(command));
    frame.append(char(subCommand));
    // The size check above keeps this cast lossless. One zero data byte for 11 00 gives F5 11 00
    // 01 00 5F.
    frame.append(char(data.size()));
    frame.append(data);
    frame.append(char(0x5F));
    return frame;
}

void sendMatrixDeletionFrames(UDPClient &client, const QStringList &outputIps)
{
    const QByteArray first = buildF5Frame(0x11, 0x00, QByteArray(1, '\0'));
    const QByteArray second = buildF5Frame(0x03, 0x07, QByteArray(1, '\0'));
    for (const QString &ip : outputIps) {
        client.sendData(first.constData(), first.size(), ip, kNodeCommandPort);
        client.sendData(second.constData(), second.size(), ip, kNodeCommandPort);
    }
}
