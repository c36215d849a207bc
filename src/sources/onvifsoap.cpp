/*
 * Drives cameras over ONVIF: builds SOAP envelopes, POSTs each over its own plain HTTP connection
 * and parses the reply. The soap_get_ functions find a camera's service addresses and write them
 * into the caller's buffers; the soap_do_ptz_ functions take those addresses back, open a session
 * (camera clock, then profile tokens) and send the action. Both kinds block their thread and
 * return 1 on success, 0 on failure. Cloned handles share the abort flag and the table of running
 * focus moves, while options and deadline belong to each handle. An abort, a passed deadline or a
 * time-out ends a call early through httpPost, which every exchange goes through.
 */
#include "sources/onvifsoap.h"

#include "base/logtext.h"
#include "sources/onvifwire.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

using namespace OnvifWire;

// What the handles of one client share across their threads.
struct SoapShared
{
    // Guards imagingMoves only and is never held during a camera call; aborted is atomic and is
    // read without it.
    QMutex mutex;
    // Focus moves started per camera (its media address): the imaging address and
    // video source they run on, so that a stop ends them too.
    QHash<QString, QPair<QString, QString>> imagingMoves;
    // Nothing sets this back to false, so after an abort every later call on any handle sharing it
    // fails at once.
    std::atomic<bool> aborted{false};
};

// One caller's handle. The options and the deadline are read without a lock, so a handle serves
// one thread at a time; a further thread needs a clone.
struct SoapLib
{
    SoapOptions options;
    std::shared_ptr<SoapShared> shared = std::make_shared<SoapShared>();
    // Without soap_lib_set_deadline only the time-outs in the options limit a call.
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
};

namespace {

// The namespaces end in a slash because soapCall appends the action name directly to form the
// action URI: kPtzNs and "Stop" give ".../ptz/wsdl/Stop".
const char kDeviceNs[] = "http://www.onvif.org/ver10/device/wsdl/";
const char kMediaNs[] = "http://www.onvif.org/ver10/media/wsdl/";
const char kPtzNs[] = "http://www.onvif.org/ver20/ptz/wsdl/";
const char kImagingNs[] = "http://www.onvif.org/ver20/imaging/wsdl/";
// The iris span the two iris codes spread their value over.
const double kIrisSpanDb = 10.0;

// A null pointer becomes an empty string, which usableUrl and deviceAddress then refuse, so
// callers need no null check of their own.
QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// An address we can POST to: plain http with a host, nothing that could break the
// request line or the headers.
bool usableUrl(const QString &address, QUrl *url)
{
    for (QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return false;
    *url = QUrl(address, QUrl::StrictMode);
    // Other schemes, https among them, are refused because httpPost writes to a bare TCP socket.
    // User info is refused because credentials travel in the SOAP header only.
    return url->isValid() && url->scheme() == QLatin1String("http") && !url->host().isEmpty()
           && url->userInfo().isEmpty();
}

// For log lines: the address without anything that could be a credential.
QString shown(const QString &address)
{
    return QUrl(address).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

// "http://<host>[:port]/onvif/device_service"; empty when host is not a host.
QString deviceAddress(const QString &host, quint16 port)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    // The default port is left out of the text; httpPost reads it back through url.port(80).
    if (port != 80)
        url.setPort(port);
    url.setPath(QStringLiteral("/onvif/device_service"));
    return url.toString(QUrl::FullyEncoded);
}

// Blocking waits are cut into slices this long, so that an abort ends a call within one.
constexpr int kSliceMs = 50;

int sliceOf(QDeadlineTimer by)
{
    // A deadline that never expires reports -1 and gets a full slice. Otherwise 120 ms left gives
    // 50, 20 gives 20, and 0 gives 1, so the result is never negative, which Qt would take as
    // waiting without limit. The caller's loop must test for expiry itself.
    const qint64 left = by.remainingTime();
    return int(left < 0 ? kSliceMs : qBound<qint64>(1, left, kSliceMs));
}

// Waits until the socket is connected, refused, or by passes or an abort comes. An event
// loop of its own: a timed-out waitForConnected would drop the attempt, so it cannot be
// cut into slices.
bool waitConnected(QTcpSocket &socket, QDeadlineTimer by, const std::atomic<bool> &aborted)
{
    auto settled = [&] {
        // The connection attempt has already been started here, so UnconnectedState means that it
        // failed, not that it has yet to begin.
        return socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::UnconnectedState
               || aborted.load() || by.hasExpired();
    };
    if (!settled()) {
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(kSliceMs);
        auto check = [&] {
            if (settled())
                loop.quit();
        };
        // A state change ends the loop at once. The abort flag and the deadline send no signal, so
        // the tick looks at them every slice; without it, a camera that stays silent would keep
        // the loop running past both.
        QObject::connect(&socket, &QAbstractSocket::stateChanged, &loop, check);
        QObject::connect(&tick, &QTimer::timeout, &loop, check);
        tick.start();
        loop.exec();
    }
    return socket.state() == QAbstractSocket::ConnectedState && !aborted.load();
}

// One POST and its whole reply body; false on any network failure, a status other
// than 200, a reply over the size cap, the handle's deadline or an abort.
bool httpPost(const SoapLib *lib, const QString &address, const QByteArray &action, const QByteArray &envelope,
              QByteArray *body, QString *error)
{
    const SoapOptions &options = lib->options;
    const std::atomic<bool> &aborted = lib->shared->aborted;
    QUrl url;
    if (!usableUrl(address, &url)) {
        *error = QStringLiteral("unusable address");
        return false;
    }
    const quint16 port = quint16(url.port(80));
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray hostHeader = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl::host() returns an IPv6 address without its brackets, but the Host header needs them to
    // tell the address from a port behind it.
    if (hostHeader.contains(':'))
        hostHeader = '[' + hostHeader + ']';
    if (port != 80)
        hostHeader += ':' + QByteArray::number(port);

    QByteArray request = "POST " + target + " HTTP/1.1\r\n";
    request += "Host: " + hostHeader + "\r\n";
    request += "Content-Type: application/soap+xml; charset=utf-8; action=\"" + action + "\"\r\n";
    request += "Content-Length: " + QByteArray::number(envelope.size()) + "\r\n";
    // Each exchange has its own socket, so the camera is asked to close it; a close is also
    // accepted below as a possible end of the reply.
    request += "Connection: close\r\n\r\n";
    request += envelope;

    const QString abortedText = QStringLiteral("aborted");
    // Tested before a socket is opened, so the calls left over in an aborted or overdue request
    // fail without any network traffic.
    if (aborted.load()) {
        *error = abortedText;
        return false;
    }
    if (lib->deadline.hasExpired()) {
        *error = QStringLiteral("request deadline passed");
        return false;
    }
    QTcpSocket socket;
    socket.connectToHost(url.host(), port);
    // The earlier limit wins: with a connect time-out of 3000 ms and 1200 ms left on the handle's
    // deadline, the wait ends after 1200 ms.
    if (!waitConnected(socket, std::min(QDeadlineTimer(options.connectTimeoutMs), lib->deadline), aborted)) {
        *error = aborted.load() ? abortedText
                 : socket.state() == QAbstractSocket::UnconnectedState
                     ? QStringLiteral("connect: ") + socket.errorString()
                     : QStringLiteral("connect: timed out");
        socket.abort();
        return false;
    }
    // This limit starts once connected and covers sending and receiving together; a slow send
    // leaves less time for the reply.
    const QDeadlineTimer by = std::min(QDeadlineTimer(options.requestTimeoutMs), lib->deadline);
    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        if (aborted.load() || by.hasExpired() || socket.state() != QAbstractSocket::ConnectedState) {
            *error = aborted.load() ? abortedText : QStringLiteral("send: ") + socket.errorString();
            socket.abort();
            return false;
        }
        // The return value is ignored on purpose: a slice that ran out is no failure, and the
        // loop's own tests decide whether to go on.
        socket.waitForBytesWritten(sliceOf(by));
    }
    HttpReplyReader reader(kMaxReplyBytes, by);
    while (reader.state() == HttpReplyReader::NeedMore) {
        if (aborted.load()) {
            *error = abortedText;
            socket.abort();
            return false;
        }
        // Buffered bytes are taken before the socket state is looked at. A camera may close right
        // after its reply, and testing the state first would lose the data that had already
        // arrived.
        if (socket.bytesAvailable() > 0) {
            reader.feed(socket.readAll()); // fails by itself once by has passed
            continue;
        }
        if (socket.state() != QAbstractSocket::ConnectedState) {
            reader.finish(); // closed by the camera
            break;
        }
        if (by.hasExpired()) {
            *error = QStringLiteral("no complete reply in time");
            socket.abort();
            return false;
        }
        socket.waitForReadyRead(sliceOf(by)); // the checks above tell what came of it
    }
    socket.abort();
    // A connection closed by the camera also ends up here, so the reader's state, not the end of
    // the loop, tells a complete reply from a cut one.
    if (reader.state() != HttpReplyReader::Done) {
        *error = reader.error();
        return false;
    }
    *body = reader.body();
    if (reader.status() != 200) {
        // An error reply usually carries a SOAP fault. It is parsed only for its text, so the
        // result of parse() does not matter here.
        SoapReply fault;
        fault.parse(*body);
        *error = QStringLiteral("HTTP status %1 %2").arg(reader.status()).arg(fault.error());
        return false;
    }
    return true;
}

// One SOAP exchange; header empty for calls without credentials.
bool soapCall(const SoapLib *lib, const QString &address, const char *ns, const char *action,
              const QByteArray &header, const QByteArray &body, SoapReply *reply)
{
    QByteArray bytes;
    QString error;
    const QByteArray actionUri = QByteArray(ns) + action;
    // A reply with status 200 can still fail in parse(). httpPost has then left error empty, and
    // the reason is taken from the reply instead.
    if (httpPost(lib, address, actionUri, envelope(header, body), &bytes, &error)
        && reply->parse(bytes))
        return true;
    if (error.isEmpty())
        error = reply->error();
    // The camera's fault text is outside input: one escaped, capped line.
    qDebug().noquote() << "onvif" << action << escapedForLog(shown(address).toUtf8(), 300) << "failed:"
                       << escapedForLog(error.toUtf8(), 300);
    return false;
}

// The credentials of one camera and the offset of its clock from ours.
struct Login
{
    QByteArray user;
    QByteArray password;
    // Positive when the camera's clock is ahead of ours.
    qint64 clockOffsetMs = 0;

    // Builds a new header for each call, with a fresh random nonce and the current time on the
    // camera's clock. Do not cache the result: cameras may reject a repeated nonce or a time too
    // far from their own.
    QByteArray header() const
    {
        if (user.isEmpty())
            return QByteArray(); // a camera without login
        QByteArray nonce(16, '\0');
        // Four 32-bit values fill exactly the 16 bytes of the nonce; the two sizes must change
        // together.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), 4);
        const QDateTime cameraNow = QDateTime::currentDateTimeUtc().addMSecs(clockOffsetMs);
        return securityHeader(user, password, nonce, createdText(cameraNow));
    }
};

// Asks the device service for the camera's clock (no credentials). A camera that
// answers without a UTC time is taken to run on ours.
bool askClock(const SoapLib *lib, const QString &device, qint64 *offsetMs)
{
    SoapReply reply;
    if (!soapCall(lib, device, kDeviceNs, "GetSystemDateAndTime", QByteArray(),
                  "<tds:GetSystemDateAndTime/>", &reply))
        return false;
    // If the camera says 10:00:05 when we have 10:00:00, the offset is 5000 ms, which
    // Login::header() adds to our time again.
    const QDateTime camera = readSystemTime(reply);
    *offsetMs = camera.isValid() ? QDateTime::currentDateTimeUtc().msecsTo(camera) : 0;
    return true;
}

// Sends no credentials: it keeps them and measures the clock, which header() needs to date them. A
// wrong password therefore shows only in the first call that carries the header. Null user or
// password counts as empty.
bool login(const SoapLib *lib, const QString &device, const char *user, const char *password, Login *out)
{
    out->user = QByteArray(user ? user : "");
    out->password = QByteArray(password ? password : "");
    return askClock(lib, device, &out->clockOffsetMs);
}

// Copies an address into the caller's buffer, which must hold it and its terminator.
int putAddress(const QString &address, char **out, int size)
{
    const QByteArray bytes = address.toUtf8();
    // The size is counted in UTF-8 bytes, and equality is refused to leave room for the
    // terminator: a buffer of 64 takes at most 63 bytes. On failure the buffer stays untouched.
    if (!out || !*out || bytes.size() >= size)
        return 0;
    // Clearing the whole buffer also supplies the terminator, since memcpy copies none.
    std::memset(*out, 0, size_t(size));
    std::memcpy(*out, bytes.constData(), size_t(bytes.size()));
    return 1;
}

// GetCapabilities of one category on the device service; an empty address when the
// camera has none and allowMissing.
int capabilityAddress(SoapLib *lib, const char *webServiceAddr, const char *user, const char *password,
                      const char *category, bool allowMissing, char **out)
{
    if (!lib)
        return 0;
    const QString device = text(webServiceAddr);
    Login who;
    if (!login(lib, device, user, password, &who))
        return 0;
    SoapReply reply;
    // The category goes into the XML unescaped, so callers must pass a plain literal.
    const QByteArray body = QByteArray("<tds:GetCapabilities><tds:Category>") + category
                            + "</tds:Category></tds:GetCapabilities>";
    if (!soapCall(lib, device, kDeviceNs, "GetCapabilities", who.header(), body, &reply))
        return 0;
    const QString address = readCapabilityAddress(reply, QLatin1String(category));
    // With allowMissing the caller gets an empty string and success, so a camera without that
    // service can still be set up; openSession later refuses the empty address.
    if (address.isEmpty())
        return allowMissing ? putAddress(QString(), out, kSoapServiceAddrSize) : 0;
    QUrl url;
    // The address comes from the camera, so it is tested before it is handed out and possibly
    // stored, not just when it is first called.
    if (!usableUrl(address, &url)) {
        qDebug().noquote() << "onvif GetCapabilities" << category << "gave an unusable address";
        return 0;
    }
    return putAddress(address, out, kSoapServiceAddrSize);
}

// A logged-in camera with its profile: what every PTZ and imaging call starts from.
struct Session
{
    SoapLib *lib = nullptr;
    Login who;
    ProfileTokens tokens;

    bool call(const QString &address, const char *ns, const char *action, const QByteArray &body,
              SoapReply *reply = nullptr) const
    {
        // Callers that need only success or failure pass no reply; the answer is still parsed, so
        // an unparsable one counts as failure.
        SoapReply local;
        return soapCall(lib, address, ns, action, who.header(), body, reply ? reply : &local);
    }
};

// Limits a speed or value to 0..1: 1.7 becomes 1 and -0.2 becomes 0. Direction therefore comes
// from the control code alone, never from the sign of the input. NaN is handled first because it
// has no order to clamp by.
float clampUnit(float value)
{
    if (std::isnan(value))
        return 0.0f;
    return qBound(0.0f, value, 1.0f);
}

QByteArray number(double value)
{
    // Fixed notation with a dot in any locale and no exponent: 0.5 gives "0.500", and 0.0004 is
    // rounded to "0.000".
    return QByteArray::number(value, 'f', 3);
}

// Logs in at the device service of the camera that serves address, and reads the
// profile tokens from its media service.
bool openSession(SoapLib *lib, const char *address, const char *mediaServiceAddr, const char *user,
                 const char *password, Session *session)
{
    // An empty address is normal for imaging on a camera that has no such service; the call then
    // ends here without traffic.
    if (!lib || !address || !*address || !mediaServiceAddr || !*mediaServiceAddr)
        return false;
    QUrl url;
    if (!usableUrl(text(address), &url))
        return false;
    session->lib = lib;
    // Only the host is taken from the service address. The port is the handle's devicePort, since
    // the service may sit on another port than the device service.
    if (!login(lib, deviceAddress(url.host(), lib->options.devicePort), user, password, &session->who))
        return false;
    SoapReply reply;
    if (!session->call(text(mediaServiceAddr), kMediaNs, "GetProfiles", "<trt:GetProfiles/>", &reply))
        return false;
    return readProfileTokens(reply, &session->tokens);
}

QByteArray profileElement(const Session &s)
{
    // The token is text chosen by the camera, so it is escaped; a raw "&" or "<" would break the
    // envelope.
    return "<tptz:ProfileToken>" + xmlEscape(s.tokens.profile) + "</tptz:ProfileToken>";
}

QByteArray videoSourceElement(const Session &s)
{
    return "<timg:VideoSourceToken>" + xmlEscape(s.tokens.videoSource) + "</timg:VideoSourceToken>";
}

// The ContinuousMove velocity of each movement code: pan, tilt, zoom in units of speed.
struct MoveVector
{
    int code;
    int pan;
    int tilt;
    int zoom;
};
// The missing codes 5, 8 and 9 are stop and the two preset actions, which have functions of their
// own. Code 10 is left and up: at speed 0.5 it gives pan -0.500 and tilt 0.500.
const MoveVector kMoves[] = {
    {1, 0, 1, 0},   {2, 0, -1, 0},  {3, -1, 0, 0}, {4, 1, 0, 0},   {6, 0, 0, 1},
    {7, 0, 0, -1},  {10, -1, 1, 0}, {11, 1, 1, 0}, {12, -1, -1, 0}, {13, 1, -1, 0},
};

// The token of the preset named "<n>"; empty when none.
QString presetNamed(const QVector<Preset> &presets, quint8 preset)
{
    // The whole name must match, so preset 7 finds "7" but not "07"; the first match wins.
    const QString wanted = QString::number(preset);
    for (const Preset &p : presets)
        if (p.name == wanted)
            return p.token;
    return QString();
}

// A session on the camera of ptzAddr with the presets it holds.
bool openPresetSession(SoapLib *lib, const char *ptzAddr, const char *mediaServiceAddr, const char *user,
                       const char *password, Session *s, QVector<Preset> *presets)
{
    if (!openSession(lib, ptzAddr, mediaServiceAddr, user, password, s))
        return false;
    SoapReply reply;
    // The presets are read anew for each action and not kept, so tokens changed on the camera by
    // other means are picked up.
    if (!s->call(text(ptzAddr), kPtzNs, "GetPresets", "<tptz:GetPresets>" + profileElement(*s) + "</tptz:GetPresets>",
                 &reply))
        return false;
    *presets = readPresets(reply);
    return true;
}

} // namespace

// Starts with shared state of its own. The caller owns the handle and gives it back with
// soap_lib_release.
SoapLib *soap_lib_init()
{
    return new SoapLib;
}

SoapLib *soap_lib_clone(const SoapLib *handle)
{
    if (!handle)
        return nullptr;
    // The deadline is not copied, so a clone starts without one. Options are copied as they are
    // now; later changes to the original do not reach the clone.
    SoapLib *clone = new SoapLib;
    clone->options = handle->options;
    clone->shared = handle->shared;
    return clone;
}

// May be called from another thread while calls are running: it touches only the atomic flag,
// which the blocking waits check at least once per slice. It stops every handle that shares the
// state, for good.
void soap_lib_abort(SoapLib *handle)
{
    if (handle)
        handle->shared->aborted.store(true);
}

// Applies to all following calls on this handle until it is replaced, so one deadline can span the
// several exchanges of a request. Set it between calls, from the thread that uses the handle.
void soap_lib_set_deadline(SoapLib *handle, QDeadlineTimer deadline)
{
    if (handle)
        handle->deadline = deadline;
}

// The shared state goes with the last handle that holds it, so clones may be released in any
// order. No call may still be running on this handle.
void soap_lib_release(SoapLib *handle)
{
    delete handle;
}

void soap_lib_set_options(SoapLib *handle, const SoapOptions &options)
{
    if (handle)
        handle->options = options;
}

int soap_get_web_service_addr(SoapLib *handle, const char *host, char **webServiceAddr)
{
    if (!handle || !host || !*host)
        return 0;
    const QString device = deviceAddress(text(host), handle->options.devicePort);
    qint64 offset = 0;
    // The clock question serves as a probe: it needs no login, and an answer shows that a device
    // service exists at that address. The offset itself is not used.
    if (device.isEmpty() || !askClock(handle, device, &offset))
        return 0;
    return putAddress(device, webServiceAddr, kSoapWebServiceAddrSize);
}

int soap_get_meida_service_addr(SoapLib *handle, const char *webServiceAddr, const char *user,
                                const char *password, char **mediaServiceAddr)
{
    return capabilityAddress(handle, webServiceAddr, user, password, "Media", false, mediaServiceAddr);
}

int soap_get_ptz_uri(SoapLib *handle, const char *webServiceAddr, const char *user, const char *password,
                     char **ptzAddr)
{
    return capabilityAddress(handle, webServiceAddr, user, password, "PTZ", false, ptzAddr);
}

int soap_get_imaging_uri(SoapLib *handle, const char *webServiceAddr, const char *user, const char *password,
                         char **imagingAddr)
{
    // The only category that may be missing: success with an empty address means that the camera
    // offers no imaging service.
    return capabilityAddress(handle, webServiceAddr, user, password, "Imaging", true, imagingAddr);
}

int soap_do_ptz_goto_home(SoapLib *handle, const char *ptzAddr, const char *mediaServiceAddr, const char *user,
                          const char *password, float speed)
{
    Session s;
    if (!openSession(handle, ptzAddr, mediaServiceAddr, user, password, &s))
        return 0;
    // One magnitude serves pan, tilt and zoom alike, as the camera itself works out the direction
    // to its home position.
    const QByteArray v = number(clampUnit(speed));
    const QByteArray body = "<tptz:GotoHomePosition>" + profileElement(s) + "<tptz:Speed><tt:PanTilt x=\"" + v
                            + "\" y=\"" + v + "\"/><tt:Zoom x=\"" + v + "\"/></tptz:Speed></tptz:GotoHomePosition>";
    return s.call(text(ptzAddr), kPtzNs, "GotoHomePosition", body) ? 1 : 0;
}

int soap_do_ptz_move(SoapLib *handle, const char *ptzAddr, const char *mediaServiceAddr, const char *user,
                     const char *password, quint8 direction, float speed)
{
    // The code is looked up before the session is opened, so an unknown one costs no exchange with
    // the camera.
    const MoveVector *move = nullptr;
    for (const MoveVector &m : kMoves)
        if (m.code == direction)
            move = &m;
    if (!move)
        return 0;
    Session s;
    if (!openSession(handle, ptzAddr, mediaServiceAddr, user, password, &s))
        return 0;
    const double v = clampUnit(speed);
    QByteArray velocity;
    // Only the axes that move are sent: code 6 at speed 0.5 gives a Zoom of 0.500 and no PanTilt
    // element. No duration is sent either; the movement is meant to be ended by soap_do_ptz_stop.
    if (move->pan || move->tilt)
        velocity += "<tt:PanTilt x=\"" + number(move->pan * v) + "\" y=\"" + number(move->tilt * v) + "\"/>";
    if (move->zoom)
        velocity += "<tt:Zoom x=\"" + number(move->zoom * v) + "\"/>";
    const QByteArray body = "<tptz:ContinuousMove>" + profileElement(s) + "<tptz:Velocity>" + velocity
                            + "</tptz:Velocity></tptz:ContinuousMove>";
    return s.call(text(ptzAddr), kPtzNs, "ContinuousMove", body) ? 1 : 0;
}

int soap_do_ptz_stop(SoapLib *handle, const char *ptzAddr, const char *mediaServiceAddr, const char *user,
                     const char *password)
{
    Session s;
    if (!openSession(handle, ptzAddr, mediaServiceAddr, user, password, &s))
        return 0;
    const QByteArray body = "<tptz:Stop>" + profileElement(s)
                            + "<tptz:PanTilt>true</tptz:PanTilt><tptz:Zoom>true</tptz:Zoom></tptz:Stop>";
    // A failure here does not return early, so a running focus move is still stopped; the result
    // is 1 only if every stop that was sent succeeded.
    bool ok = s.call(text(ptzAddr), kPtzNs, "Stop", body);
    const QString camera = text(mediaServiceAddr);
    bool focusing = false;
    QPair<QString, QString> focus;
    {
        // The entry is copied out under the lock, which is released before the network call;
        // otherwise one slow camera would hold up the focus actions of the others.
        QMutexLocker lock(&handle->shared->mutex);
        const auto found = handle->shared->imagingMoves.constFind(camera);
        if (found != handle->shared->imagingMoves.constEnd()) {
            focusing = true;
            focus = *found;
        }
    }
    if (focusing) {
        const QByteArray stop = "<timg:Stop><timg:VideoSourceToken>" + xmlEscape(focus.second)
                                + "</timg:VideoSourceToken></timg:Stop>";
        const bool stopped = s.call(focus.first, kImagingNs, "Stop", stop);
        // The entry goes only after the camera has confirmed, so a failed focus stop is tried
        // again with the next stop.
        if (stopped) {
            QMutexLocker lock(&handle->shared->mutex);
            handle->shared->imagingMoves.remove(camera);
        }
        ok = ok && stopped;
    }
    return ok ? 1 : 0;
}

int soap_do_ptz_set_preset(SoapLib *handle, const char *ptzAddr, const char *mediaServiceAddr, const char *user,
                           const char *password, quint8 preset)
{
    Session s;
    QVector<Preset> presets;
    if (!openPresetSession(handle, ptzAddr, mediaServiceAddr, user, password, &s, &presets))
        return 0;
    // Overwrite the preset of that number when the camera has one already.
    const QString token = presetNamed(presets, preset);
    QByteArray body = "<tptz:SetPreset>" + profileElement(s) + "<tptz:PresetName>" + QByteArray::number(preset)
                      + "</tptz:PresetName>";
    // With a token the camera replaces that preset; without one it creates a new preset named
    // after the number, which presetNamed finds later.
    if (!token.isEmpty())
        body += "<tptz:PresetToken>" + xmlEscape(token) + "</tptz:PresetToken>";
    body += "</tptz:SetPreset>";
    return s.call(text(ptzAddr), kPtzNs, "SetPreset", body) ? 1 : 0;
}

int soap_do_ptz_goto_preset(SoapLib *handle, const char *ptzAddr, const char *mediaServiceAddr, const char *user,
                            const char *password, quint8 preset)
{
    Session s;
    QVector<Preset> presets;
    if (!openPresetSession(handle, ptzAddr, mediaServiceAddr, user, password, &s, &presets))
        return 0;
    // By name, else a camera's own preset whose token is the number.
    QString token = presetNamed(presets, preset);
    // The test for an empty token lets a name win over a token: for preset 3, one named "3" is
    // taken even if another has the token "3".
    for (const Preset &p : presets)
        if (token.isEmpty() && p.token == QString::number(preset))
            token = p.token;
    if (token.isEmpty()) {
        qDebug().noquote() << "onvif GotoPreset: the camera has no preset" << preset;
        return 0;
    }
    const QByteArray body = "<tptz:GotoPreset>" + profileElement(s) + "<tptz:PresetToken>" + xmlEscape(token)
                            + "</tptz:PresetToken></tptz:GotoPreset>";
    return s.call(text(ptzAddr), kPtzNs, "GotoPreset", body) ? 1 : 0;
}

int soap_do_ptz_imaging_setting(SoapLib *handle, const char *imagingAddr, const char *mediaServiceAddr,
                                const char *user, const char *password, quint8 setting, float value)
{
    if (setting < 14 || setting > 17)
        return 0;
    Session s;
    if (!openSession(handle, imagingAddr, mediaServiceAddr, user, password, &s))
        return 0;
    const double v = clampUnit(value);
    const QString imaging = text(imagingAddr);
    if (setting == 14 || setting == 15) {
        // Setting 14 sends the negative speed and 15 the positive one, so 0.5 becomes -0.500 or
        // 0.500.
        const QByteArray body = "<timg:Move>" + videoSourceElement(s) + "<timg:Focus><tt:Continuous><tt:Speed>"
                                + number(setting == 14 ? -v : v)
                                + "</tt:Speed></tt:Continuous></timg:Focus></timg:Move>";
        if (!s.call(imaging, kImagingNs, "Move", body))
            return 0;
        // Recorded only once the camera has accepted the move. The key must be the same media
        // address that soap_do_ptz_stop looks up, or the focus would run on; a second move on that
        // camera replaces the entry.
        QMutexLocker lock(&handle->shared->mutex);
        handle->shared->imagingMoves.insert(text(mediaServiceAddr), {imaging, s.tokens.videoSource});
        return 1;
    }
    // Both settings map 0..1 onto -10..0 dB, in opposite directions: 0.75 gives -2.5 for 16 and
    // -7.5 for 17.
    const double iris = setting == 16 ? -(1.0 - v) * kIrisSpanDb : -v * kIrisSpanDb;
    // The exposure mode is set to MANUAL along with the iris, since automatic exposure would
    // choose the iris itself. This is a setting and not a movement, so nothing is recorded for a
    // later stop.
    const QByteArray body = "<timg:SetImagingSettings>" + videoSourceElement(s)
                            + "<timg:ImagingSettings><tt:Exposure><tt:Mode>MANUAL</tt:Mode><tt:Iris>" + number(iris)
                            + "</tt:Iris></tt:Exposure></timg:ImagingSettings>"
                              "<timg:ForcePersistence>false</timg:ForcePersistence></timg:SetImagingSettings>";
    return s.call(imaging, kImagingNs, "SetImagingSettings", body) ? 1 : 0;
}
