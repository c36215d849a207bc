#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A management node on 127.0.0.x: listens on its TCP port (6102 by default), parses the
// frames the client sends (20-byte little-endian header, then the body) with its own
// code, and can send frames, raw bytes or drop the link. Runs on the test's thread; every
// wait is bounded and spins the event loop.
class FakeManagementNode : public QObject
{
    Q_OBJECT
public:
    struct Frame
    {
        quint32 words[5] = {0, 0, 0, 0, 0}; // word 1 is the command, word 3 the body length
        QByteArray header;
        QByteArray body;
        qint64 arrivalMs = 0; // since the fake was made
        quint32 command() const { return words[1]; }
    };

    // Refuses (aborts the test) any address outside 127.0.0.0/8.
    explicit FakeManagementNode(const QString &ip, quint16 port = 6102, bool listening = true);
    ~FakeManagementNode() override;

    QString ip() const { return m_ip; }
    bool setListening(bool on);
    bool isListening() const;

    QList<Frame> frames() const { return m_frames; }
    void clearFrames() { m_frames.clear(); }
    bool waitForFrames(int count, int timeoutMs = 5000);

    int connectionCount() const { return m_clients.size(); }
    int acceptedCount() const { return m_accepted; }
    // When each connection was accepted, in ms since the fake was made.
    QList<qint64> acceptTimesMs() const { return m_acceptTimes; }
    QList<QHostAddress> peerAddresses() const { return m_peerAddresses; }
    bool waitForConnections(int accepted, int timeoutMs = 5000);
    bool waitForNoConnection(int timeoutMs = 5000);

    // One frame with command cmd; with splitAt inside the frame, the bytes go out in two
    // writes, the second one splitDelayMs later.
    void sendFrame(quint32 cmd, const QByteArray &body, int splitAt = -1, int splitDelayMs = 100);
    void sendRaw(const QByteArray &bytes);
    // Bytes written but not yet taken by the system, over every connection: a test that
    // sends much paces itself by it instead of buffering everything here.
    qint64 bytesToWrite() const;
    // Closes every open connection from this side.
    void dropConnection();
    // Off: connections accepted from now on are kept open but never read, so their bytes
    // pile up in the system buffers until the client's sends block.
    void setReading(bool on) { m_reading = on; }
    // Every connection accepted from now on first gets bytes; with hangUp it is then
    // closed from this side, like a node that hangs up at once.
    void setOnAccept(const QByteArray &bytes, bool hangUp)
    {
        m_onAccept = bytes;
        m_hangUpOnAccept = hangUp;
    }
    // What the fake answers on one connection: the i-th reply goes out once the
    // connection's i-th frame has arrived. Its writes go out one by one, pauseMs apart;
    // then, with hangUp, the connection is closed from this side. No reply for a frame
    // means silence: the connection stays open and quiet.
    struct Reply
    {
        QList<QByteArray> writes;
        int pauseMs = 0;
        bool hangUp = false;
    };
    // For every connection accepted from now on.
    void setScript(const QList<Reply> &replies) { m_script = replies; }

    // Bytes of the database transfer on port 6100: the 20-byte answer with its status in
    // word 2, the 88-byte file header, a whole frame.
    static QByteArray answer(quint32 status, quint32 command = 0x68A5);
    static QByteArray fileHeader(quint32 size, const QByteArray &name = "Velstro.db");
    static QByteArray frame(quint32 cmd, const QByteArray &body);

    // The system handles of the open connections.
    QList<qintptr> connectionDescriptors() const;

    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *client);
    void runReply(QTcpSocket *client, const Reply &reply);

    QString m_ip;
    quint16 m_port;
    QTcpServer *m_server;
    QList<QTcpSocket *> m_clients;
    QList<QByteArray> m_pending; // unparsed bytes, per client
    QList<int> m_clientFrames; // frames that arrived, per client
    QList<Reply> m_script;
    QList<Frame> m_frames;
    QList<QHostAddress> m_peerAddresses;
    QList<qint64> m_acceptTimes;
    int m_accepted = 0;
    bool m_reading = true;
    QByteArray m_onAccept;
    bool m_hangUpOnAccept = false;
    QElapsedTimer m_clock;
};
