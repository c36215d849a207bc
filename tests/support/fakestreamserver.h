#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// One WebSocket frame as the fake stream server sends it. By default FIN is set, the
// payload is not masked and the length takes the shortest form; a test may force the
// 16- or 64-bit form, announce another length than the payload's, mask the payload, or
// cut the frame after some of its bytes and close the connection there.
struct FakeWsFrame
{
    int opcode = 2;
    QByteArray payload;
    bool fin = true;
    bool masked = false;
    int lengthBits = 0;        // 0 shortest, else 7, 16 or 64
    bool announce = false;     // write announced into the header instead of the payload's length
    quint64 announced = 0;
    int cutAfter = -1;         // bytes of the encoded frame sent before closing; -1 all
    int delayMs = 0;           // pause before this frame

    static FakeWsFrame text(const QByteArray &json) { return {1, json}; }
    static FakeWsFrame binary(const QByteArray &data) { return {2, data}; }
    static FakeWsFrame ping(const QByteArray &data = "hello") { return {9, data}; }
    static FakeWsFrame close() { return {8, QByteArray("\x03\xe8", 2)}; }
    // The encoded bytes (masking key 0x37 0xfa 0x21 0x3d when masked).
    QByteArray encode() const;
};

// A frame the client sent, as read.
struct FakeWsClientFrame
{
    int connection = 0; // index of the connection it came on
    int opcode = 0;
    bool fin = false;
    bool masked = false;
    QByteArray payload; // unmasked
};

// The stream server's WebSocket port on its own loopback address, as a plain TCP
// listener (a standard WebSocket server would refuse the client's unmasked frames and
// its request without an "Upgrade" header). Every connection: read the request up to the
// empty line and record it, answer with the status line (101 by default, then the
// usual upgrade headers; the greeting may follow in the same write), then read the
// client's frames, recording each and noting any
// that is masked or lacks FIN; once the client's second frame has come, send the
// greeting frames, and after them whatever send() queues, in order. It runs on threads of
// its own.
class FakeStreamServer
{
public:
    // Dies (loopback guard) unless address is in 127.0.0.0/8.
    explicit FakeStreamServer(const QString &address);
    ~FakeStreamServer();
    FakeStreamServer(const FakeStreamServer &) = delete;
    FakeStreamServer &operator=(const FakeStreamServer &) = delete;

    bool listen(quint16 port = 9788);
    // Closes the listening socket and every connection; listen() resumes.
    void stopListening();
    QString ip() const;

    // --- switches, for the connections that follow ---
    // The reply's first line without "\r\n" ("HTTP/1.1 101 Switching Protocols"); an
    // empty line sends no reply at all.
    void setStatusLine(const QByteArray &line);
    // After the upgrade nothing is sent (client frames are still read).
    void setSilent(bool on);
    // Sent to every connection once the client's two request frames came.
    void setGreeting(const QList<FakeWsFrame> &frames);
    // Frames go out in pieces of this many bytes, gapMs apart (0: whole); the upgrade
    // reply always goes whole.
    void setSplit(int pieceBytes, int gapMs);
    // Pause after every frame sent.
    void setFrameGapMs(int ms);
    // Text and binary frames longer than this go out as a message in pieces: a first
    // frame without FIN, continuation frames, the last one with FIN, each of up to this
    // many bytes, and a ping between the first two pieces (0: whole frames).
    void setFragmentBytes(int bytes);
    // The greeting goes out in the same write as the upgrade reply, before the client's
    // requests have come (as a server may legally do).
    void setGreetingWithReply(bool on);
    // The upgrade reply carries one more header line, "X-Padding", of this many bytes.
    void setReplyPadding(int bytes);

    // Queues frames for the newest connection (sent after its greeting).
    void send(const QList<FakeWsFrame> &frames);
    // Closes every open connection at once (no close frame).
    void dropConnections();

    // --- what happened ---
    int connections() const;
    // Accept times in ms on the fake's own monotonic clock (elapsedMs()).
    QList<qint64> acceptTimesMs() const;
    qint64 elapsedMs() const;
    // The request text of every connection, up to and with the empty line.
    QList<QByteArray> requests() const;
    QList<FakeWsClientFrame> clientFrames() const;
    // Client frames that were masked or lacked FIN, described.
    QStringList violations() const;
    // Frames sent whole over all connections (greeting and queued).
    int framesSent() const;
    // Connections whose peer has closed them.
    int closedByPeer() const;
    bool waitConnections(int count, int timeoutMs) const;
    bool waitClientFrames(int count, int timeoutMs) const;
    bool waitFramesSent(int count, int timeoutMs) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
