#pragma once

#include "streamgen.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A camera's RTSP server on its own loopback address: RTSP text over TCP (OPTIONS,
// DESCRIBE with an SDP from av_sdp_create, SETUP reading the client's UDP ports, PLAY,
// GET_PARAMETER, TEARDOWN; Basic authentication when credentials are set) and RTP over
// UDP to the client's ports through libavformat's "rtp" muxer. Every session plays its
// clip from the start (or, continuous, where the last one stopped), paced at the clip's
// rate, and loops it; an optional PCMU audio track sends silence beside it. It runs on a thread of its own and sends only to
// loopback.
class FakeRtspServer
{
public:
    enum Mode {
        Serve,       // answer and stream
        Silent,      // accept, read and never answer
        CloseAtOnce, // accept and close straight away (a camera that refuses)
    };

    // Dies (loopback guard) unless address is in 127.0.0.0/8.
    FakeRtspServer(const QString &address, quint16 port);
    ~FakeRtspServer();
    FakeRtspServer(const FakeRtspServer &) = delete;
    FakeRtspServer &operator=(const FakeRtspServer &) = delete;

    // --- set before the session that should see them ---
    void setClip(const QList<StreamGen::Packet> &packets, AVCodecID codec, int fps);
    void setVideo(bool on); // false: an audio track only (needs setAudio)
    void setAudio(bool on);
    void setCredentials(const QByteArray &user, const QByteArray &password);
    void setMode(Mode mode);
    // The next session closes its connection and stops sending after this many video
    // packets (negative: off).
    void setCloseAfter(int videoPackets);
    // Like a live camera: a new session goes on with the picture the previous one would
    // have sent next instead of starting the clip again, so a player that reopens the
    // stream waits for the camera's next key picture.
    void setContinuous(bool on);

    bool listen();
    // Closes the listening socket and every session; listen() resumes.
    void stopListening();
    QString address() const;
    quint16 port() const;

    // --- what happened ---
    int connections() const;
    // Accept times in ms on the server's own monotonic clock (elapsedMs()).
    QList<qint64> acceptTimesMs() const;
    qint64 elapsedMs() const;
    // "METHOD url" of every request, in order.
    QStringList requests() const;
    int sessionsPlayed() const;
    int videoPacketsSent() const;
    int audioPacketsSent() const;
    // Requests refused for missing or wrong credentials.
    int unauthorized() const;
    bool waitConnections(int count, int timeoutMs) const;
    bool waitVideoPacketsSent(int count, int timeoutMs) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
