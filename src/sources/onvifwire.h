#pragma once

// The wire pieces of the camera client, free of sockets so they can be tested alone:
// the reader of one HTTP/1.1 reply, the SOAP 1.2 envelope with its WS-Security
// UsernameToken, and the readers of the few replies the client needs.

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QVector>

namespace OnvifWire {

// Replies larger than this fail the call: a camera never needs more for these answers.
constexpr int kMaxReplyBytes = 256 * 1024;
// Status line and headers together.
constexpr int kMaxHeaderBytes = 16 * 1024;
// No ONVIF reply element carries more; the XML reader's cost grows with their square.
// Namespace declarations count as attributes.
constexpr int kMaxAttributes = 256;

// Reads one HTTP/1.1 reply fed in pieces as they arrive: Content-Length, chunked, or a
// body that ends when the peer closes. Interim 1xx replies are skipped. With a deadline,
// a reply that is not complete by then fails, also while a single feed is still being
// worked through (a peer sending endless interim replies or trailer lines).
class HttpReplyReader
{
public:
    enum State { NeedMore, Done, Failed };

    explicit HttpReplyReader(int maxBodyBytes = kMaxReplyBytes,
                             QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    State feed(const QByteArray &bytes);
    // The peer closed the connection: completes a body that runs to the close.
    State finish();

    State state() const { return m_state; }
    int status() const { return m_status; }
    const QByteArray &body() const { return m_body; }
    const QString &error() const { return m_error; }

private:
    enum Phase { Header, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailer, ToClose };

    State fail(const QString &why);
    State step();
    // Where separator begins in the unread bytes, counted from m_offset; -1 while it has
    // not come (the state stays NeedMore) or after failing because more than cap bytes
    // came before it.
    int findEnd(const char *separator, int cap, const char *what);
    bool parseHeader(const QByteArray &head);
    bool appendBody(const char *bytes, int size);
    int unread() const { return m_buffer.size() - m_offset; }
    const char *at() const { return m_buffer.constData() + m_offset; }

    int m_maxBody;
    QDeadlineTimer m_deadline;
    State m_state = NeedMore;
    Phase m_phase = Header;
    // Bytes before m_offset are read; they are dropped only now and then, so many small
    // pieces in one feed cost no copy each.
    QByteArray m_buffer;
    int m_offset = 0;
    QByteArray m_body;
    int m_status = 0;
    qint64 m_remaining = 0;
    QString m_error;
};

// PasswordDigest of the UsernameToken profile: Base64(SHA-1(nonce + created + password)).
QByteArray passwordDigest(const QByteArray &nonce, const QByteArray &created, const QByteArray &password);
// "2026-12-14T15:38:30Z" form of a UTC time, as the Created element carries it.
QByteArray createdText(const QDateTime &utc);
// The Security header with a UsernameToken whose password travels only as its digest.
QByteArray securityHeader(const QByteArray &user, const QByteArray &password, const QByteArray &nonce,
                          const QByteArray &created);
// A SOAP 1.2 envelope declaring the ONVIF prefixes (tds, trt, tptz, timg, tt) the bodies use.
QByteArray envelope(const QByteArray &header, const QByteArray &body);

// A SOAP reply as a small tree of elements, by local name (prefixes differ per camera).
struct Element
{
    QString name;      // local name
    QString namespaceUri;
    QVector<QPair<QString, QString>> attributes; // local name, value
    QString text;      // the element's own character data, trimmed
    int parent = -1;
    QVector<int> children;

    QString attribute(const QString &localName) const;
};

class SoapReply
{
public:
    // False for malformed XML, a document type declaration, a document that is not a
    // SOAP 1.2 envelope with a body, or a body that holds a Fault.
    bool parse(const QByteArray &xml);
    const QString &error() const { return m_error; }

    // The body element (valid after a successful parse).
    int body() const { return m_body; }
    const Element &at(int index) const { return m_elements.at(index); }
    // First child of parent with that local name, or -1.
    int child(int parent, const QString &name) const;
    // Children of parent with that local name, in document order.
    QVector<int> children(int parent, const QString &name) const;
    // First element under parent (at any depth) with that local name, or -1.
    int find(int parent, const QString &name) const;
    // Follows a path of local names from parent, each step to the first such child.
    int path(int parent, const QStringList &names) const;
    QString text(int index) const { return index < 0 ? QString() : m_elements.at(index).text; }

private:
    QVector<Element> m_elements;
    int m_body = -1;
    QString m_error;
};

// GetSystemDateAndTime: the camera's UTC clock; invalid when the reply has none.
QDateTime readSystemTime(const SoapReply &reply);
// GetCapabilities: the XAddr of one category ("Media", "PTZ", "Imaging"); empty when
// the camera offers none.
QString readCapabilityAddress(const SoapReply &reply, const QString &category);

// GetProfiles: the profile the PTZ and imaging calls name (the first one with a PTZ
// configuration, else the first one) and its video source.
struct ProfileTokens
{
    QString profile;
    QString videoSource;
};
bool readProfileTokens(const SoapReply &reply, ProfileTokens *tokens);

// GetPresets: token and name of each preset, in reply order.
struct Preset
{
    QString token;
    QString name;
};
QVector<Preset> readPresets(const SoapReply &reply);

// Text escaped for XML character data and attribute values.
QByteArray xmlEscape(const QString &text);

} // namespace OnvifWire
