#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// One SOAP request the fake camera got, in arrival order.
struct FakeOnvifAction
{
    QString path;      // HTTP target, e.g. "/onvif/ptz_service"
    QString name;      // local name of the body's first element, e.g. "ContinuousMove"
    QByteArray body;   // the body's first element as XML text
    QByteArray raw;    // the whole HTTP request
    QString user;      // UsernameToken user, empty without one
    bool authorized = false; // the digest checked out (always true for the clock)
};

// An ONVIF camera on its own loopback address: device service (GetSystemDateAndTime,
// GetCapabilities pointing at itself), media (GetProfiles), PTZ (ContinuousMove, Stop,
// GotoHomePosition, GetPresets, SetPreset, GotoPreset) and imaging (Move, Stop,
// SetImagingSettings), SOAP 1.2 over HTTP. Every call but the clock needs a
// UsernameToken with a PasswordDigest whose Created lies within five minutes of the
// camera's clock; anything else gets a NotAuthorized fault. The server runs on a thread
// of its own, so the code under test may block the test thread.
class FakeOnvifCamera
{
public:
    // Profiles: "Profile_0" without PTZ, then "Profile_1" with PTZ, both on video
    // source "VideoSource_1"; calls must name Profile_1.
    static constexpr const char *kProfile = "Profile_1";
    static constexpr const char *kVideoSource = "VideoSource_1";

    // Dies (loopback guard) unless address is in 127.0.0.0/8.
    FakeOnvifCamera(const QString &address, const QString &user, const QString &password);
    ~FakeOnvifCamera();
    FakeOnvifCamera(const FakeOnvifCamera &) = delete;
    FakeOnvifCamera &operator=(const FakeOnvifCamera &) = delete;

    // Port 0 takes a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QString ip() const;

    // --- switches ---
    void setImagingService(bool on);
    void setCredentials(const QString &user, const QString &password);
    void setClockOffsetSecs(int seconds);
    // Every reply waits this long after its request arrived.
    void setReplyDelay(int ms);
    // Requests are read and recorded but never answered; the connection stays open.
    void setSilent(bool on);
    // The reply to the named action: these bytes exactly, then the connection is
    // closed (closeAfter) or left open without another byte (a stall).
    void setScriptedReply(const QString &action, const QByteArray &bytes, bool closeAfter);
    // Replies go out in pieces of this many bytes, 20 ms apart (0: at once).
    void setSplitReplies(int pieceBytes);
    // Replies use chunked transfer encoding instead of Content-Length.
    void setChunkedReplies(bool on);
    // Every request is answered with bytes that never complete a reply, sent as fast as
    // the client takes them until it closes: interim "100 Continue" replies one after
    // another, or a chunked reply whose trailer lines never end.
    enum class Endless { Off, InterimReplies, TrailerLines };
    void setEndlessReplies(Endless mode);
    // The element inside each reply's Body carries this many attributes (0: none).
    void setReplyAttributes(int count);

    QList<FakeOnvifAction> actions() const;
    QStringList actionNames() const;
    // Names of the actions other than the clock, which every call asks first.
    QStringList callNames() const;
    bool waitActions(int count, int timeoutMs = 5000) const;
    void clearActions();
    // Preset names the camera holds, with their tokens ("name=token").
    QStringList presets() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
