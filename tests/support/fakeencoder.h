#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "streamgen.h"

// One picture as the fake encoder sends it: the 40-byte header's fields and the body.
struct FakeEncoderPicture
{
    QByteArray body;
    quint32 frameType = 1; // 0 key picture
    quint32 fps = 25;
    quint16 width = 0;
    quint16 height = 0;
    quint8 codec = 0; // 1 HEVC
};

// An encoder's preview port on its own loopback address: it records the 32-byte request
// of every connection and answers with its playlist, each picture behind a 40-byte
// header (magic 44 33 22 11, body size at 16, frame type at 20, frame rate at 24, width
// and height at 28 and 30, codec byte at 32). Every connection plays the playlist from
// its start, paced at each picture's rate or as fast as the socket takes it, then stays
// open and silent. Pictures that come before the first key picture, or a codec byte that
// changes, are simply part of the playlist. It runs on threads of its own.
class FakeEncoder
{
public:
    // Dies (loopback guard) unless address is in 127.0.0.0/8.
    explicit FakeEncoder(const QString &address);
    ~FakeEncoder();
    FakeEncoder(const FakeEncoder &) = delete;
    FakeEncoder &operator=(const FakeEncoder &) = delete;

    static QList<FakeEncoderPicture> pictures(const QList<StreamGen::Packet> &packets, quint8 codec, int fps,
                                              int width, int height);

    bool listen(quint16 port = 9705);
    // Closes the listening socket and every connection; listen() resumes.
    void stopListening();
    QString ip() const;

    // --- set before the connection that should see them ---
    void setPlaylist(const QList<FakeEncoderPicture> &pictures);
    void setRepeat(bool on);
    void setPaced(bool on);
    // Accepts, reads the request and sends nothing.
    void setSilent(bool on);
    // While held, every connection waits after its request before the first picture; a
    // test holds the stream until the client's decoder has opened, so a paced playlist
    // does not fill the client's ring while its decoder starts. Applies at once.
    void setHeld(bool on);
    // Before each picture of a paced playlist, waits while the gate says no: a test of what
    // the client decodes keeps its ring from filling while a loaded machine holds back its
    // decoder (a full ring drops packets, as designed). Applies at once; empty: no gate.
    void setGate(std::function<bool()> mayGo);
    // Headers start with another magic.
    void setWrongMagic(bool on);
    // Headers announce this size whatever the body (negative: the body's own).
    void setAnnouncedSize(qint64 size);
    // Writes go out in pieces of this many bytes, gapMs apart (0: whole).
    void setSplit(int pieceBytes, int gapMs);
    // Inside picture index, after the header and bytes of its body: close, or stall for
    // stallMs (then go on). Negative index: off. Each applies to the next connection only.
    void setCloseInBody(int index, int bytes);
    void setStallInBody(int index, int bytes, int stallMs);

    // --- what happened ---
    QList<QByteArray> requests() const;
    int connections() const;
    // Accept times in ms on the fake's own monotonic clock (elapsedMs()).
    QList<qint64> acceptTimesMs() const;
    qint64 elapsedMs() const;
    // Whole pictures written over all connections.
    int picturesSent() const;
    bool waitConnections(int count, int timeoutMs) const;
    bool waitPicturesSent(int count, int timeoutMs) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
