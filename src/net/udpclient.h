#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QUdpSocket;

// A UDP socket for raw requests and replies: bound at construction (to the selected
// card when vlan_mode is 1, else any IPv4 address on a free port); every datagram that
// arrives is handed on whole.
class UDPClient : public QObject
{
    Q_OBJECT
public:
    explicit UDPClient(QObject *parent = nullptr);
    ~UDPClient() override;

    // One datagram to ip:port; an ip text that is no address sends nothing.
    void sendData(const char *data, int length, const QString &ip, quint16 port);

signals:
    // ip is the sender's dotted address, empty when the sender is not IPv4.
    void recvData(QString ip, QByteArray ba);

public slots:
    void dataReceived();

private:
    QUdpSocket *m_socket = nullptr;
};
