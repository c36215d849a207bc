/*
 * Plays an ONVIF camera over HTTP and SOAP on a thread of its own. A connection collects one whole
 * request, which is parsed, checked against its password digest, logged and answered under the
 * mutex; the reply is then sent outside the lock, shaped by the delay, split, chunked, scripted
 * and endless settings. Setters and getters run on the caller's thread and share that state
 * through the mutex, while the server and its sockets are used only on the camera's thread. The
 * destructor takes the server down on that thread before stopping it.
 */
#include "fakeonvifcamera.h"

#include "loopbackguard.h"
#include "stallwait.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const char kPasswordDigestType[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";

// What the fake reads out of one SOAP request.
struct ParsedRequest
{
    QString name;
    QByteArray body;
    QString user;
    QString passwordType;
    QByteArray digest;
    QByteArray nonce; // decoded
    QByteArray created;
    QHash<QString, QString> texts;      // local name -> text of the body's elements (last wins)
    QHash<QString, QString> attributes; // "Element@attr" -> value
};

// Walks the XML once, keeping the names of the open elements on a stack: the envelope at 0, Header
// or Body at 1, the action at 2. Malformed XML ends the loop early, and what was read so far is
// returned.
ParsedRequest parseRequest(const QByteArray &xml)
{
    ParsedRequest r;
    QXmlStreamReader reader(xml);
    QStringList stack;
    int bodyStart = -1;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::StartElement) {
            // Only the local name is kept, so a client may choose its own namespace prefixes.
            const QString name = reader.name().toString();
            // The stack does not hold the new element yet, so a size of 2 with Body on top means a
            // direct child of Body. The first such child names the action.
            if (stack.size() >= 2 && stack.at(1) == QLatin1String("Body") && stack.size() == 2 && r.name.isEmpty()) {
                r.name = name;
                // This offset lies behind the start tag. The tag's own '<' is found later by
                // searching backwards from here.
                bodyStart = int(reader.characterOffset());
            }
            // For example, a Preset element with token="a" is stored as "Preset@token" with the
            // value "a".
            for (const QXmlStreamAttribute &a : reader.attributes())
                r.attributes.insert(name + '@' + a.name().toString(), a.value().toString());
            if (name == QLatin1String("Password"))
                r.passwordType = reader.attributes().value(QLatin1String("Type")).toString();
            stack.append(name);
        } else if (t == QXmlStreamReader::EndElement) {
            // The closing element is still on the stack, so the action element ends at size 3, one
            // more than when it started.
            if (stack.size() == 3 && stack.at(1) == QLatin1String("Body") && bodyStart >= 0) {
                // The whole first element of the body, as sent.
                const int start = xml.lastIndexOf('<', bodyStart - 1);
                r.body = xml.mid(start, int(reader.characterOffset()) - start);
            }
            stack.removeLast();
        } else if (t == QXmlStreamReader::Characters && !stack.isEmpty()) {
            // Text belongs to the innermost open element. The four credential fields are taken by
            // name at whatever depth they occur and do not go into texts.
            const QString name = stack.last();
            // Trimming turns the white space between elements into empty text, which is then not
            // stored for the parent element.
            const QString text = reader.text().toString().trimmed();
            if (name == QLatin1String("Username"))
                r.user = text;
            else if (name == QLatin1String("Password"))
                r.digest = text.toLatin1();
            else if (name == QLatin1String("Nonce"))
                r.nonce = QByteArray::fromBase64(text.toLatin1());
            else if (name == QLatin1String("Created"))
                r.created = text.toLatin1();
            else if (!text.isEmpty())
                r.texts.insert(name, text);
        }
    }
    return r;
}

QByteArray envelope(const QByteArray &body)
{
    // Declares the prefixes used by the replies, so the fragments passed in need not do so. The
    // body is inserted as it is and must already be finished XML.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
           "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
           "xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\" "
           "xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
           "xmlns:ter=\"http://www.onvif.org/ver10/error\">\n<env:Body>"
           + body + "</env:Body></env:Envelope>\n";
}

QByteArray fault(const char *subcode, const char *reason)
{
    // Only the SOAP part is made here; answer() sets the matching HTTP status separately.
    return envelope(QByteArray("<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>")
                    + subcode + "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">"
                    + reason + "</env:Text></env:Reason></env:Fault>");
}

} // namespace

struct FakeOnvifCamera::Private
{
    QString address;
    QThread thread;
    // Lives on the camera's thread and is the target for run(), the timers and the server's
    // signal, so their code executes there.
    QObject *ctx = nullptr;
    QTcpServer *server = nullptr; // thread-owned
    // 0 until listen() has run.
    quint16 port = 0;

    // Guards the fields below, which the test changes while the camera's thread reads them.
    mutable QMutex mutex;
    QString user;
    QString password;
    bool imaging = true;
    int clockOffsetSecs = 0;
    int delayMs = 0;
    bool silent = false;
    // Action name -> raw reply bytes, and whether to close the connection after them.
    QHash<QString, QPair<QByteArray, bool>> scripted;
    int splitBytes = 0;
    bool chunked = false;
    FakeOnvifCamera::Endless endless = FakeOnvifCamera::Endless::Off;
    int replyAttributes = 0;
    QList<FakeOnvifAction> actions;
    QMap<QString, QString> presets; // name -> token
    int nextPreset = 1;

    // Runs f on the camera's thread and waits for it to finish, so f may capture the caller's
    // locals by reference. Calling it from the camera's thread itself would deadlock.
    template<typename F>
    void run(F f)
    {
        QMetaObject::invokeMethod(ctx, f, Qt::BlockingQueuedConnection);
    }

    QString base() const { return QStringLiteral("http://%1:%2").arg(address).arg(port); }

    // The caller holds the mutex, since the credentials and the clock offset are read here.
    bool authorized(const ParsedRequest &r) const
    {
        // The type must match exactly, so a password sent as plain text is refused, as is a
        // request without a nonce.
        if (r.user != user || r.passwordType != QLatin1String(kPasswordDigestType) || r.nonce.isEmpty())
            return false;
        // The hash runs over the decoded nonce bytes, then Created as sent, then the password, in
        // that order. The result is compared in Base64, the form in which the client sends it.
        const QByteArray expected = QCryptographicHash::hash(r.nonce + r.created + password.toUtf8(),
                                                             QCryptographicHash::Sha1)
                                        .toBase64();
        if (expected != r.digest)
            return false;
        const QDateTime created = QDateTime::fromString(QString::fromLatin1(r.created), Qt::ISODate);
        // Measured against the camera's shifted clock: with an offset of 600, a client that uses
        // the real time is 600 seconds off and refused, while one that adopted the camera's time
        // passes.
        const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(clockOffsetSecs);
        // The validity check is needed because secsTo() returns 0 for an invalid date, which would
        // count as exactly on time. The limit is 300 seconds either way.
        return created.isValid() && qAbs(created.secsTo(now)) <= 300;
    }

    // The reply body for one request, or a fault; status is the HTTP status.
    QByteArray answer(const QString &path, const ParsedRequest &r, bool authOk, int *status)
    {
        *status = 200;
        const QString &n = r.name;
        // Answered before the authorization check, so a client can learn the camera's clock before
        // it has to build a Created time that will be accepted.
        if (n == QLatin1String("GetSystemDateAndTime")) {
            const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(clockOffsetSecs);
            return envelope(QStringLiteral("<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>"
                                           "<tt:DateTimeType>Manual</tt:DateTimeType><tt:DaylightSavings>false"
                                           "</tt:DaylightSavings><tt:TimeZone><tt:TZ>UTC0</tt:TZ></tt:TimeZone>"
                                           "<tt:UTCDateTime><tt:Time><tt:Hour>%1</tt:Hour><tt:Minute>%2</tt:Minute>"
                                           "<tt:Second>%3</tt:Second></tt:Time><tt:Date><tt:Year>%4</tt:Year>"
                                           "<tt:Month>%5</tt:Month><tt:Day>%6</tt:Day></tt:Date></tt:UTCDateTime>"
                                           "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>")
                                .arg(t.time().hour())
                                .arg(t.time().minute())
                                .arg(t.time().second())
                                .arg(t.date().year())
                                .arg(t.date().month())
                                .arg(t.date().day())
                                .toUtf8());
        }
        // Everything below needs valid credentials.
        if (!authOk) {
            *status = 400;
            return fault("ter:NotAuthorized", "Sender not Authorized");
        }
        const bool imagingPath = path == QLatin1String("/onvif/imaging_service");
        // With the service off, each authorized action on its path is refused, whatever its name;
        // GetCapabilities leaves the address out to match.
        if (imagingPath && !imaging) {
            *status = 400;
            return fault("ter:ActionNotSupported", "No imaging service");
        }
        // This action and GetProfiles are recognised by name alone, without regard to which
        // service the path belongs to.
        if (n == QLatin1String("GetCapabilities")) {
            QByteArray caps = "<tt:Device><tt:XAddr>" + base().toUtf8() + "/onvif/device_service</tt:XAddr></tt:Device>";
            caps += "<tt:Media><tt:XAddr>" + base().toUtf8() + "/onvif/media_service</tt:XAddr></tt:Media>";
            caps += "<tt:PTZ><tt:XAddr>" + base().toUtf8() + "/onvif/ptz_service</tt:XAddr></tt:PTZ>";
            if (imaging)
                caps += "<tt:Imaging><tt:XAddr>" + base().toUtf8() + "/onvif/imaging_service</tt:XAddr></tt:Imaging>";
            return envelope("<tds:GetCapabilitiesResponse><tds:Capabilities>" + caps
                            + "</tds:Capabilities></tds:GetCapabilitiesResponse>");
        }
        if (n == QLatin1String("GetProfiles")) {
            // Both profiles share one video source, but only the second has a PTZ configuration,
            // so a client that simply takes the first one ends up without PTZ.
            return envelope("<trt:GetProfilesResponse>"
                            "<trt:Profiles token=\"Profile_0\" fixed=\"true\"><tt:Name>sub</tt:Name>"
                            "<tt:VideoSourceConfiguration token=\"VSC_1\"><tt:Name>vs</tt:Name><tt:UseCount>2"
                            "</tt:UseCount><tt:SourceToken>VideoSource_1</tt:SourceToken>"
                            "</tt:VideoSourceConfiguration></trt:Profiles>"
                            "<trt:Profiles token=\"Profile_1\" fixed=\"true\"><tt:Name>main</tt:Name>"
                            "<tt:VideoSourceConfiguration token=\"VSC_1\"><tt:Name>vs</tt:Name><tt:UseCount>2"
                            "</tt:UseCount><tt:SourceToken>VideoSource_1</tt:SourceToken>"
                            "</tt:VideoSourceConfiguration><tt:PTZConfiguration token=\"PTZ_1\"><tt:Name>ptz"
                            "</tt:Name></tt:PTZConfiguration></trt:Profiles></trt:GetProfilesResponse>");
        }
        const bool ptz = path == QLatin1String("/onvif/ptz_service");
        // Checked once for the PTZ actions below, so none of them has to look at the profile
        // again.
        if (ptz && r.texts.value(QStringLiteral("ProfileToken")) != QLatin1String(kProfile)) {
            *status = 400;
            return fault("ter:NoProfile", "No such profile");
        }
        if (imagingPath && r.texts.value(QStringLiteral("VideoSourceToken")) != QLatin1String(kVideoSource)) {
            *status = 400;
            return fault("ter:NoSource", "No such video source");
        }
        if (ptz && n == QLatin1String("GetPresets")) {
            QByteArray list;
            // The map is sorted by key, so presets are listed by name, not in the order they were
            // set.
            for (auto it = presets.constBegin(); it != presets.constEnd(); ++it)
                list += "<tptz:Preset token=\"" + it.value().toUtf8() + "\"><tt:Name>" + it.key().toUtf8()
                        + "</tt:Name></tptz:Preset>";
            return envelope("<tptz:GetPresetsResponse>" + list + "</tptz:GetPresetsResponse>");
        }
        if (ptz && n == QLatin1String("SetPreset")) {
            const QString name = r.texts.value(QStringLiteral("PresetName"));
            QString token = r.texts.value(QStringLiteral("PresetToken"));
            // Without a token the first call gives tok1 and the next tok2. A name that is already
            // stored then takes the new token. A token the client sends is used as given.
            if (token.isEmpty())
                token = QStringLiteral("tok%1").arg(nextPreset++);
            presets.insert(name, token);
            return envelope("<tptz:SetPresetResponse><tptz:PresetToken>" + token.toUtf8()
                            + "</tptz:PresetToken></tptz:SetPresetResponse>");
        }
        if (ptz && n == QLatin1String("GotoPreset")) {
            // The map is keyed by name, so the token is looked for among the values. A known one
            // falls through to the common empty response below.
            if (!presets.values().contains(r.texts.value(QStringLiteral("PresetToken")))) {
                *status = 400;
                return fault("ter:NoToken", "No such preset");
            }
        }
        // Calls that need no result, only a response element named after them. Stop is in both
        // lists, so the path decides which service it belongs to.
        static const QStringList ptzCalls = {"ContinuousMove", "Stop", "GotoHomePosition", "GotoPreset"};
        static const QStringList imagingCalls = {"Move", "Stop", "SetImagingSettings"};
        if ((ptz && ptzCalls.contains(n)) || (imagingPath && imagingCalls.contains(n)))
            return envelope("<x:" + n.toUtf8() + "Response xmlns:x=\"urn:fake\"/>");
        *status = 400;
        return fault("ter:ActionNotSupported", "Unknown action");
    }

    // Writes the reply whole or in timed pieces. It runs on the camera's thread without the mutex,
    // which it takes only to read the piece size.
    void send(QTcpSocket *socket, const QByteArray &bytes, bool close)
    {
        int piece;
        {
            QMutexLocker lock(&mutex);
            piece = splitBytes;
        }
        if (piece <= 0) {
            socket->write(bytes);
            // Closes only after the pending bytes have been written.
            if (close)
                socket->disconnectFromHost();
            return;
        }
        QPointer<QTcpSocket> guard(socket);
        // With 10 bytes and a piece size of 4, parts of 4, 4 and 2 bytes go out after 0, 20 and 40
        // ms; the third is the last since 8 + 4 reaches 10.
        for (int at = 0, n = 0; at < bytes.size(); at += piece, ++n) {
            const QByteArray part = bytes.mid(at, piece);
            const bool last = at + piece >= bytes.size();
            // The socket deletes itself when the client disconnects, which can happen between two
            // pieces, so each timer checks the guard first.
            QTimer::singleShot(20 * n, ctx, [guard, part, last, close] {
                if (!guard)
                    return;
                guard->write(part);
                if (last && close)
                    guard->disconnectFromHost();
            });
        }
    }

    // Writes the start, then the unit over and over while the client keeps reading.
    void sendEndless(QTcpSocket *socket, const QByteArray &start, const QByteArray &unit)
    {
        socket->write(start);
        QByteArray block;
        // The block is made of whole units, so repeated blocks join without a break. A 25-byte
        // unit is repeated 10486 times, giving 262150 bytes.
        while (block.size() < 256 * 1024)
            block += unit;
        // Being a child of the socket, the timer ends with it.
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, block] {
            // Another block is added only while less than 512 KiB is waiting, so a client that
            // stops reading cannot make the buffer grow without end.
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 512 * 1024)
                socket->write(block);
        });
        timer->start(10);
    }

    // The reply with count attributes on the element inside its Body.
    static QByteArray withAttributes(QByteArray reply, int count)
    {
        const int body = reply.indexOf("<env:Body>");
        if (body < 0 || count <= 0)
            return reply;
        // Skips the 10 characters of the Body tag and the '<' of the element inside it. The loop
        // then moves to the end of that element's name.
        int at = body + 10 + 1;
        while (at < reply.size() && reply.at(at) != ' ' && reply.at(at) != '>' && reply.at(at) != '/')
            ++at;
        QByteArray attributes;
        // The names are numbered because XML forbids the same attribute twice on one element. A
        // count of 2 adds a0 and a1.
        for (int i = 0; i < count; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        reply.insert(at, attributes);
        return reply;
    }

    // Handles one complete request on the camera's thread. The log entry, the reply and the
    // settings are all taken under one lock; sending comes afterwards.
    void onRequest(QTcpSocket *socket, const QByteArray &head, const QByteArray &body)
    {
        // The path is the second word of the request line: "POST /onvif/ptz_service HTTP/1.1"
        // gives "/onvif/ptz_service". It is empty when there is no second word.
        const QString path = QString::fromLatin1(head.left(head.indexOf('\r')).split(' ').value(1));
        const ParsedRequest r = parseRequest(body);
        FakeOnvifAction action;
        action.path = path;
        action.name = r.name;
        action.body = r.body;
        // Puts back the blank line that was cut out when the head was separated from the body.
        action.raw = head + "\r\n\r\n" + body;
        action.user = r.user;
        QByteArray reply;
        int status = 200;
        int delay;
        bool quiet;
        QPair<QByteArray, bool> script;
        bool scriptedReply;
        bool chunkedReply;
        FakeOnvifCamera::Endless endlessReply;
        {
            QMutexLocker lock(&mutex);
            // The clock request counts as authorized whatever credentials it carries, in line with
            // answer().
            action.authorized = r.name == QLatin1String("GetSystemDateAndTime") || authorized(r);
            // Logged before the reply is chosen, so requests that are refused or met with silence
            // appear too.
            actions.append(action);
            // Runs even if its reply is not used, so SetPreset still stores its preset in silent
            // or scripted mode.
            reply = answer(path, r, action.authorized, &status);
            delay = delayMs;
            quiet = silent;
            // Asked separately, because an empty script is a valid entry and could not be told
            // from a missing one by its value.
            scriptedReply = scripted.contains(r.name);
            script = scripted.value(r.name);
            chunkedReply = chunked;
            endlessReply = endless;
            reply = withAttributes(reply, replyAttributes);
        }
        // The connection stays open, so the client is left waiting for a reply.
        if (quiet)
            return;
        // The endless modes come before the script and the delay, and neither of those applies to
        // them.
        if (endlessReply == FakeOnvifCamera::Endless::InterimReplies) {
            // Only interim replies are sent, so the client never gets a final status.
            sendEndless(socket, QByteArray(), "HTTP/1.1 100 Continue\r\n\r\n");
            return;
        }
        if (endlessReply == FakeOnvifCamera::Endless::TrailerLines) {
            // The reply is complete up to its zero-size chunk, but the trailer lines after it go
            // on and the blank line that would end the message never comes.
            sendEndless(socket,
                        "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nTransfer-Encoding: chunked\r\n\r\n"
                            + QByteArray::number(reply.size(), 16) + "\r\n" + reply + "\r\n0\r\n",
                        "X-Pad: 0123456789\r\n");
            return;
        }
        QByteArray bytes;
        if (scriptedReply) {
            // Sent exactly as given, so a script has to supply its own status line and headers.
            bytes = script.first;
        } else {
            bytes = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Bad Request")
                    + "\r\nServer: fake-camera\r\nContent-Type: application/soap+xml; charset=utf-8\r\n";
            if (chunkedReply) {
                bytes += "Transfer-Encoding: chunked\r\n\r\n";
                // Splits the reply in two, each part led by its size in hexadecimal: 25 bytes
                // become chunks of 12 and 13, marked c and d. Neither half may be empty, as a size
                // of 0 would end the message.
                const int half = reply.size() / 2;
                for (const QByteArray &c : {reply.left(half), reply.mid(half)})
                    bytes += QByteArray::number(c.size(), 16) + "\r\n" + c + "\r\n";
                bytes += "0\r\n\r\n";
            } else {
                bytes += "Content-Length: " + QByteArray::number(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply;
            }
        }
        // A normal reply closes the connection; a scripted one follows its own flag.
        const bool close = !scriptedReply || script.second;
        QPointer<QTcpSocket> guard(socket);
        // Captures by value, because with a delay it runs after this method has returned, and the
        // socket may be gone by then.
        auto go = [this, guard, bytes, close] {
            if (guard)
                send(guard, bytes, close);
        };
        if (delay > 0)
            QTimer::singleShot(delay, ctx, go);
        else
            go();
    }

    void onConnection()
    {
        // One signal can stand for several waiting connections, so they are all taken.
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            LoopbackGuard::require(socket->peerAddress());
            // Held by the readyRead handler, so buffer and flag last as long as the socket's
            // connection to it.
            auto buffer = std::make_shared<QByteArray>();
            auto done = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Data arrives in arbitrary pieces; each call adds what came and returns until the
            // head and the announced body are complete.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, done] {
                buffer->append(socket->readAll());
                // One request is served per connection; later bytes are collected but start
                // nothing.
                if (*done)
                    return;
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = buffer->left(end);
                int length = 0;
                // Header names ignore case, hence the lower-casing; trimming removes the '\r' left
                // by the split. Without a Content-Length line the body counts as empty.
                for (const QByteArray &line : head.split('\n')) {
                    const QByteArray l = line.trimmed().toLower();
                    if (l.startsWith("content-length:"))
                        length = l.mid(15).trimmed().toInt();
                }
                // The 4 is the blank line: with the head ending at 100 and a length of 50, 154
                // bytes are needed.
                if (buffer->size() < end + 4 + length)
                    return;
                *done = true;
                onRequest(socket, head, buffer->mid(end + 4, length));
            });
        }
    }
};

FakeOnvifCamera::FakeOnvifCamera(const QString &address, const QString &user, const QString &password)
    : d(new Private)
{
    LoopbackGuard::require(address);
    d->address = address;
    d->user = user;
    d->password = password;
    // Has no parent, because an object with a parent cannot be moved to another thread.
    d->ctx = new QObject;
    d->ctx->moveToThread(&d->thread);
    d->thread.start();
}

FakeOnvifCamera::~FakeOnvifCamera()
{
    // The server and its sockets belong to the camera's thread and have to be destroyed there,
    // while its event loop still runs.
    d->run([this] {
        // Accepted connections are the server's children and go with it.
        if (d->server)
            for (QTcpSocket *s : d->server->findChildren<QTcpSocket *>())
                s->abort();
        delete d->server;
        d->server = nullptr;
    });
    d->thread.quit();
    d->thread.wait();
    // Deleted only after the thread has finished, when no handler can be running on it.
    delete d->ctx;
}

bool FakeOnvifCamera::listen(quint16 port)
{
    bool ok = false;
    d->run([&] {
        d->server = new QTcpServer;
        ok = d->server->listen(QHostAddress(d->address), port);
        // Port 0 lets the system choose, so the real number is read back here. It is 0 if
        // listening failed.
        d->port = d->server->serverPort();
        QObject::connect(d->server, &QTcpServer::newConnection, d->ctx, [this] { d->onConnection(); });
    });
    return ok;
}

quint16 FakeOnvifCamera::port() const
{
    return d->port;
}

QString FakeOnvifCamera::ip() const
{
    return d->address;
}

void FakeOnvifCamera::setImagingService(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->imaging = on;
}

void FakeOnvifCamera::setCredentials(const QString &user, const QString &password)
{
    // One lock covers both values, so no request is checked against a new user with an old
    // password.
    QMutexLocker lock(&d->mutex);
    d->user = user;
    d->password = password;
}

void FakeOnvifCamera::setClockOffsetSecs(int seconds)
{
    QMutexLocker lock(&d->mutex);
    // A positive value puts the camera's clock ahead, both in its time reply and in the check of
    // Created.
    d->clockOffsetSecs = seconds;
}

void FakeOnvifCamera::setReplyDelay(int ms)
{
    QMutexLocker lock(&d->mutex);
    d->delayMs = ms;
}

void FakeOnvifCamera::setSilent(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->silent = on;
}

void FakeOnvifCamera::setScriptedReply(const QString &action, const QByteArray &bytes, bool closeAfter)
{
    QMutexLocker lock(&d->mutex);
    // Replaces an earlier script for the same action and applies to each later request with that
    // name.
    d->scripted.insert(action, {bytes, closeAfter});
}

void FakeOnvifCamera::setSplitReplies(int pieceBytes)
{
    QMutexLocker lock(&d->mutex);
    // Read at the moment of sending, so it also affects a reply that is still waiting out its
    // delay.
    d->splitBytes = pieceBytes;
}

void FakeOnvifCamera::setChunkedReplies(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->chunked = on;
}

void FakeOnvifCamera::setEndlessReplies(Endless mode)
{
    QMutexLocker lock(&d->mutex);
    d->endless = mode;
}

void FakeOnvifCamera::setReplyAttributes(int count)
{
    QMutexLocker lock(&d->mutex);
    d->replyAttributes = count;
}

QList<FakeOnvifAction> FakeOnvifCamera::actions() const
{
    QMutexLocker lock(&d->mutex);
    // Returns a copy, which the caller can go through without holding the lock.
    return d->actions;
}

QStringList FakeOnvifCamera::actionNames() const
{
    QStringList names;
    // actions() takes the mutex itself. Locking it here as well would deadlock, as it is not
    // recursive.
    for (const FakeOnvifAction &a : actions())
        names.append(a.name);
    return names;
}

QStringList FakeOnvifCamera::callNames() const
{
    QStringList names = actionNames();
    // Removes each clock request and keeps the order of the others.
    names.removeAll(QStringLiteral("GetSystemDateAndTime"));
    return names;
}

bool FakeOnvifCamera::waitActions(int count, int timeoutMs) const
{
    // Counts what was logged since the last clearActions(), with clock requests and refused calls
    // included. The lock is taken anew for each check, so requests can still come in between.
    return waitBeyondStalls([&] { return actions().size() >= count; }, timeoutMs);
}

void FakeOnvifCamera::clearActions()
{
    QMutexLocker lock(&d->mutex);
    d->actions.clear();
}

QStringList FakeOnvifCamera::presets() const
{
    QMutexLocker lock(&d->mutex);
    QStringList list;
    // Each entry reads name=token, such as "door=tok1", sorted by name.
    for (auto it = d->presets.constBegin(); it != d->presets.constEnd(); ++it)
        list.append(it.key() + '=' + it.value());
    return list;
}
