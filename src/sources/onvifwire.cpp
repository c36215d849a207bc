/*
 * Turns raw bytes into HTTP/1.x replies, builds SOAP 1.2 requests and picks values out of ONVIF
 * replies, doing no network input or output itself. HttpReplyReader gets the bytes as they come:
 * feed() buffers them, step() works through header and body phases until Done or Failed, and
 * finish() tells it the connection has closed. For requests, securityHeader() makes the
 * credentials that envelope() wraps together with a body. SoapReply::parse() stores the XML as a
 * flat list of elements linked by index, which the read functions search through child(), find()
 * and path(); an index of -1 means "not there".
 */
#include "sources/onvifwire.h"

#include "base/crypto.h"

#include <QCryptographicHash>
#include <QXmlStreamReader>

#include <cstdlib>
#include <cstring>

namespace OnvifWire {

namespace {

// parse() requires this namespace on both the root and its Body, so a SOAP 1.1 envelope is refused
// even though its element names are the same.
const char kSoapNs[] = "http://www.w3.org/2003/05/soap-envelope";
// A chunk-size line is a few hex digits and perhaps an extension; anything longer is junk.
const int kMaxLineBytes = 1024;
// Deeper nesting than any ONVIF reply has.
const int kMaxDepth = 64;

// The largest number of attributes (and namespace declarations) of one start tag, read
// from the bytes before the XML reader sees them: the reader checks each new attribute
// against all before it, so a reply of one tag with thousands of them would keep it busy
// for seconds. Comments, CDATA sections and processing instructions are passed over;
// malformed markup is left for the reader to refuse.
int mostAttributes(const QByteArray &xml)
{
    const char *p = xml.constData();
    const int n = xml.size();
    int most = 0;
    // The length test comes first so that memcmp never reads past the end when a tag prefix would
    // overrun the last bytes.
    auto opens = [&](int at, const char *tag) {
        const int length = int(qstrlen(tag));
        return n - at >= length && std::memcmp(p + at, tag, size_t(length)) == 0;
    };
    // Without an end marker this returns n, which ends the outer loop.
    auto skipTo = [&](int from, const char *end) {
        const int at = xml.indexOf(end, from);
        return at < 0 ? n : at + int(qstrlen(end));
    };
    for (int i = 0; i < n;) {
        if (p[i] != '<') {
            ++i;
            continue;
        }
        if (opens(i, "<!--")) {
            i = skipTo(i + 4, "-->");
            continue;
        }
        if (opens(i, "<![CDATA[")) {
            i = skipTo(i + 9, "]]>");
            continue;
        }
        // For closing tags and declarations only the two opening bytes are stepped over; the rest
        // is then passed as plain text up to the next '<'.
        if (i + 1 < n && (p[i + 1] == '?' || p[i + 1] == '!' || p[i + 1] == '/')) {
            i = p[i + 1] == '?' ? skipTo(i + 2, "?>") : i + 2;
            continue;
        }
        // Each '=' outside quotes counts as one attribute, and a '>' inside quotes does not end
        // the tag: <a x="1=2" y='>'> gives 2.
        int count = 0;
        char quote = 0;
        int k = i + 1;
        for (; k < n; ++k) {
            const char c = p[k];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                ++count;
            } else if (c == '>') {
                break;
            }
        }
        most = qMax(most, count);
        i = k + 1;
    }
    return most;
}

} // namespace

HttpReplyReader::HttpReplyReader(int maxBodyBytes, QDeadlineTimer deadline)
    : m_maxBody(maxBodyBytes), m_deadline(deadline)
{
}

// Failure is final: feed() and finish() return the state at once when it is no longer NeedMore.
// The buffer is emptied here, so pointers into it must not be used after a call.
HttpReplyReader::State HttpReplyReader::fail(const QString &why)
{
    m_state = Failed;
    m_error = why;
    m_buffer.clear();
    m_offset = 0;
    return m_state;
}

HttpReplyReader::State HttpReplyReader::feed(const QByteArray &bytes)
{
    if (m_state != NeedMore)
        return m_state;
    // Drop what was read once it is most of the buffer; the copy then costs no more than
    // the bytes that made it.
    if (m_offset > 0 && m_offset >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
    return step();
}

// A close is a valid end only in the ToClose phase, where the reply gave neither a length nor
// chunking. In every other phase that still needs bytes, the reply was cut short.
HttpReplyReader::State HttpReplyReader::finish()
{
    if (m_state != NeedMore)
        return m_state;
    if (m_phase == ToClose) {
        m_state = Done;
        return m_state;
    }
    return fail(QStringLiteral("connection closed inside the reply"));
}

bool HttpReplyReader::appendBody(const char *bytes, int size)
{
    // The sum is made in 64 bits so that it cannot overflow int before the comparison with the
    // limit.
    if (m_body.size() + qint64(size) > m_maxBody) {
        fail(QStringLiteral("reply larger than %1 bytes").arg(m_maxBody));
        return false;
    }
    m_body.append(bytes, size);
    return true;
}

// Returns false for a malformed header. A body length over the limit returns true with the state
// already Failed, so that step() keeps the specific message instead of replacing it with
// "malformed reply header".
bool HttpReplyReader::parseHeader(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> statusParts = lines.value(0).trimmed().split(' ');
    if (statusParts.size() < 2 || !statusParts.at(0).startsWith("HTTP/1."))
        return false;
    bool ok = false;
    m_status = statusParts.at(1).toInt(&ok);
    if (!ok || m_status < 100 || m_status > 999)
        return false;

    qint64 length = -1;
    bool chunked = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            // Checking the digits by hand refuses signs, which toLongLong would accept. With at
            // most 12 digits, the value always fits in qint64.
            for (char c : value)
                if (c < '0' || c > '9')
                    return false;
            if (value.isEmpty() || value.size() > 12)
                return false;
            const qint64 parsed = value.toLongLong();
            if (length >= 0 && parsed != length)
                return false; // two lengths that disagree
            length = parsed;
        } else if (name == "transfer-encoding") {
            chunked = value.toLower().contains("chunked");
        }
    }
    if (m_status < 200) // interim reply: the real one follows
        return true;
    // Chunking takes precedence over a Content-Length, which is then ignored for the body.
    if (chunked) {
        m_phase = ChunkSize;
    } else if (length >= 0) {
        if (length > m_maxBody) {
            fail(QStringLiteral("reply larger than %1 bytes").arg(m_maxBody));
            return true;
        }
        m_remaining = length;
        m_phase = FixedBody;
    } else {
        m_phase = ToClose;
    }
    return true;
}

// Returns the offset of the separator from the read position, or -1 both when more bytes are
// needed and when the cap was exceeded. Callers tell the two apart by returning m_state, which is
// NeedMore or Failed.
int HttpReplyReader::findEnd(const char *separator, int cap, const char *what)
{
    // Only the first cap bytes and the separator are looked at, so a long run of
    // bytes without it is not searched again on every feed.
    const int window = int(qMin<qint64>(unread(), qint64(cap) + qint64(qstrlen(separator))));
    // fromRawData makes a view without copying, valid only while m_buffer stays unchanged; it is
    // used up within this statement.
    const int end = QByteArray::fromRawData(at(), window).indexOf(separator);
    if (end > cap || (end < 0 && unread() > cap)) {
        fail(QLatin1String(what) + QStringLiteral(" too long"));
        return -1;
    }
    return end;
}

// Runs through as many phases as the buffered bytes allow, since one feed may hold the header,
// several chunks and the end together. A phase that lacks bytes returns NeedMore and resumes at
// the same place on the next feed.
HttpReplyReader::State HttpReplyReader::step()
{
    for (;;) {
        if (m_state != NeedMore)
            return m_state;
        // Checked on every round, so a reply made of many tiny chunks is bounded too. Bytes that
        // arrive after the deadline fail even if they would complete the reply.
        if (m_deadline.hasExpired())
            return fail(QStringLiteral("no complete reply in time"));
        switch (m_phase) {
        case Header: {
            const int end = findEnd("\r\n\r\n", kMaxHeaderBytes, "reply header");
            if (end < 0)
                return m_state;
            const QByteArray head(at(), end);
            m_offset += end + 4;
            if (!parseHeader(head))
                return fail(QStringLiteral("malformed reply header"));
            if (m_state == Failed)
                return m_state;
            break; // an interim reply leaves the phase at Header
        }
        // With a length of 0 this runs straight after the header, takes nothing and reaches Done
        // without waiting for another feed.
        case FixedBody: {
            const int take = int(qMin<qint64>(m_remaining, unread()));
            if (!appendBody(at(), take))
                return m_state;
            m_offset += take;
            m_remaining -= take;
            if (m_remaining == 0) {
                m_state = Done;
                return m_state;
            }
            return NeedMore;
        }
        case ChunkSize: {
            const int end = findEnd("\r\n", kMaxLineBytes, "chunk size line");
            if (end < 0)
                return m_state;
            QByteArray sizeText(at(), end);
            m_offset += end + 2;
            // Anything after ';' is a chunk extension and is dropped: "1a;x=y" becomes "1a", which
            // is 26 bytes.
            const int extension = sizeText.indexOf(';');
            if (extension >= 0)
                sizeText.truncate(extension);
            sizeText = sizeText.trimmed();
            bool ok = false;
            const qint64 size = sizeText.toLongLong(&ok, 16);
            // Eight hex digits give at most 4294967295, so the additions with the body size below
            // stay well inside qint64.
            if (!ok || size < 0 || sizeText.size() > 8)
                return fail(QStringLiteral("malformed chunk size"));
            // Refuses an oversized chunk from its announced size, before any of its data is
            // collected.
            if (m_body.size() + size > m_maxBody)
                return fail(QStringLiteral("reply larger than %1 bytes").arg(m_maxBody));
            m_remaining = size;
            m_phase = size == 0 ? Trailer : ChunkData;
            break;
        }
        case ChunkData: {
            const int take = int(qMin<qint64>(m_remaining, unread()));
            if (!appendBody(at(), take))
                return m_state;
            m_offset += take;
            m_remaining -= take;
            if (m_remaining > 0)
                return NeedMore;
            // No return here: the CRLF after the data may already be in the buffer, and the loop
            // goes on to check it.
            m_phase = ChunkEnd;
            break;
        }
        case ChunkEnd:
            if (unread() < 2)
                return NeedMore;
            if (at()[0] != '\r' || at()[1] != '\n')
                return fail(QStringLiteral("chunk not followed by CRLF"));
            m_offset += 2;
            m_phase = ChunkSize;
            break;
        // After the chunk of size 0, trailer lines are read and discarded one by one; an empty
        // line ends the reply.
        case Trailer: {
            const int end = findEnd("\r\n", kMaxLineBytes, "trailer line");
            if (end < 0)
                return m_state;
            m_offset += end + 2;
            if (end == 0) {
                m_state = Done;
                return m_state;
            }
            break;
        }
        case ToClose:
            if (!appendBody(at(), unread()))
                return m_state;
            // Marks everything as read, so the next feed() drops it from the buffer. The state
            // stays NeedMore until finish() is called.
            m_offset = m_buffer.size();
            return NeedMore;
        }
    }
}

// Base64 of SHA-1 over nonce, created time and password, in that order. The nonce goes in as raw
// bytes, not in its Base64 form; the 20-byte hash gives 28 characters.
QByteArray passwordDigest(const QByteArray &nonce, const QByteArray &created, const QByteArray &password)
{
    const QByteArray sha1 = QCryptographicHash::hash(nonce + created + password, QCryptographicHash::Sha1);
    char *encoded = base64Encode(sha1.constData(), sha1.size());
    const QByteArray digest(encoded ? encoded : "");
    // The encoder's buffer is released here after QByteArray has copied it; a null result gives an
    // empty digest.
    std::free(encoded);
    return digest;
}

QByteArray createdText(const QDateTime &utc)
{
    // The 'Z' is literal text in the format, so the conversion to UTC must come first for it to be
    // true.
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1();
}

// The nonce and created time must be the very values that went into the digest, because the
// receiver recomputes it from them. The password itself is never written out. The "s" prefix is
// declared by envelope(), so the result is only valid inside it.
QByteArray securityHeader(const QByteArray &user, const QByteArray &password, const QByteArray &nonce,
                          const QByteArray &created)
{
    QByteArray x;
    x += "<wsse:Security s:mustUnderstand=\"true\" "
         "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
         "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">";
    x += "<wsse:UsernameToken><wsse:Username>" + xmlEscape(QString::fromUtf8(user)) + "</wsse:Username>";
    x += "<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">";
    x += passwordDigest(nonce, created, password) + "</wsse:Password>";
    x += "<wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
         "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">";
    x += nonce.toBase64() + "</wsse:Nonce>";
    x += "<wsu:Created>" + created + "</wsu:Created></wsse:UsernameToken></wsse:Security>";
    return x;
}

// Header and body are inserted as they are, so text in them must already be escaped. Bodies can
// use the prefixes declared here. An empty header leaves the Header element out, as for a request
// without credentials.
QByteArray envelope(const QByteArray &header, const QByteArray &body)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                   "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                   "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
                   "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
                   "xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\" "
                   "xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\" "
                   "xmlns:tt=\"http://www.onvif.org/ver10/schema\">";
    if (!header.isEmpty())
        x += "<s:Header>" + header + "</s:Header>";
    x += "<s:Body>" + body + "</s:Body></s:Envelope>";
    return x;
}

// Compares local names only, ignoring any prefix; the first match wins. An absent attribute gives
// a null string, which isEmpty() does not tell from an empty one.
QString Element::attribute(const QString &localName) const
{
    for (const auto &a : attributes)
        if (a.first == localName)
            return a.second;
    return QString();
}

// m_body is reset first and set only when every check has passed, so after a failure it stays -1,
// even if elements were already stored.
bool SoapReply::parse(const QByteArray &xml)
{
    m_elements.clear();
    m_body = -1;
    m_error.clear();
    if (xml.size() > kMaxReplyBytes) {
        m_error = QStringLiteral("reply too large");
        return false;
    }
    // Must run before the reader is created, as it guards the reader's own work.
    if (mostAttributes(xml) > kMaxAttributes) {
        m_error = QStringLiteral("an element with more than %1 attributes").arg(kMaxAttributes);
        return false;
    }
    QXmlStreamReader reader(xml);
    int current = -1;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // SOAP forbids them, and entity declarations could blow a small reply up.
            m_error = QStringLiteral("document type declaration in a SOAP reply");
            return false;
        case QXmlStreamReader::StartElement: {
            if (++depth > kMaxDepth) {
                m_error = QStringLiteral("reply nested too deeply");
                return false;
            }
            Element e;
            e.name = reader.name().toString();
            e.namespaceUri = reader.namespaceUri().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                e.attributes.append({a.name().toString(), a.value().toString()});
            e.parent = current;
            m_elements.append(e);
            // Parents and children refer to each other by index, not pointer, because appending
            // may move the elements in memory.
            const int index = m_elements.size() - 1;
            if (current >= 0)
                m_elements[current].children.append(index);
            current = index;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            m_elements[current].text = m_elements[current].text.trimmed();
            current = m_elements[current].parent;
            break;
        case QXmlStreamReader::Characters:
            // Text can arrive in several pieces, so it is appended and trimmed only at the end
            // tag. Characters outside the root have no element to go to.
            if (current >= 0)
                m_elements[current].text += reader.text();
            break;
        default:
            break;
        }
    }
    // Also catches a document that stops in the middle, which ends the loop with an error.
    if (reader.hasError()) {
        m_error = QStringLiteral("malformed XML: ") + reader.errorString();
        return false;
    }
    if (m_elements.isEmpty() || m_elements.at(0).name != QLatin1String("Envelope")
        || m_elements.at(0).namespaceUri != QLatin1String(kSoapNs)) {
        m_error = QStringLiteral("not a SOAP 1.2 envelope");
        return false;
    }
    const int body = child(0, QStringLiteral("Body"));
    if (body < 0 || m_elements.at(body).namespaceUri != QLatin1String(kSoapNs)) {
        m_error = QStringLiteral("SOAP envelope without a body");
        return false;
    }
    // A fault is well-formed SOAP but counts as failure here, with its reason text in the message.
    const int fault = child(body, QStringLiteral("Fault"));
    if (fault >= 0) {
        const int reason = find(fault, QStringLiteral("Text"));
        m_error = QStringLiteral("SOAP fault: ") + text(reason);
        return false;
    }
    m_body = body;
    return true;
}

// Looks at direct children only and compares local names without the namespace. A negative parent
// gives -1, which lets callers chain lookups and test just the final result.
int SoapReply::child(int parent, const QString &name) const
{
    if (parent < 0)
        return -1;
    for (int c : m_elements.at(parent).children)
        if (m_elements.at(c).name == name)
            return c;
    return -1;
}

QVector<int> SoapReply::children(int parent, const QString &name) const
{
    QVector<int> found;
    if (parent < 0)
        return found;
    for (int c : m_elements.at(parent).children)
        if (m_elements.at(c).name == name)
            found.append(c);
    return found;
}

// Searches the whole subtree and returns the first match in document order.
int SoapReply::find(int parent, const QString &name) const
{
    if (parent < 0)
        return -1;
    // Elements are stored in document order, so a parent's descendants follow it.
    for (int i = parent + 1; i < m_elements.size(); ++i) {
        int up = m_elements.at(i).parent;
        // A parent's index is always smaller than its child's, so climbing stops at or below
        // parent. For parent 2, an element under 3 climbs to 3, then 2, and is inside; one whose
        // parent is 1 is outside, and so is all that follows.
        while (up > parent)
            up = m_elements.at(up).parent;
        if (up != parent)
            break;
        if (m_elements.at(i).name == name)
            return i;
    }
    return -1;
}

// Follows one direct child per name. Once a step is missing, the index stays -1 through the
// remaining names.
int SoapReply::path(int parent, const QStringList &names) const
{
    int at = parent;
    for (const QString &name : names)
        at = child(at, name);
    return at;
}

// Uses only the UTC time, not a local one. Without it, or with an impossible value such as hour
// 24, the result is an invalid QDateTime that the caller must test for.
QDateTime readSystemTime(const SoapReply &reply)
{
    const int utc = reply.find(reply.body(), QStringLiteral("UTCDateTime"));
    const int time = reply.child(utc, QStringLiteral("Time"));
    const int date = reply.child(utc, QStringLiteral("Date"));
    if (time < 0 || date < 0)
        return QDateTime();
    auto number = [&](int parent, const char *name) {
        bool ok = false;
        const int v = reply.text(reply.child(parent, QLatin1String(name))).toInt(&ok);
        return ok ? v : -1;
    };
    const QDate d(number(date, "Year"), number(date, "Month"), number(date, "Day"));
    const QTime t(number(time, "Hour"), number(time, "Minute"), number(time, "Second"));
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t, Qt::UTC);
}

QString readCapabilityAddress(const SoapReply &reply, const QString &category)
{
    const int capabilities = reply.find(reply.body(), QStringLiteral("Capabilities"));
    return reply.text(reply.path(capabilities, {category, QStringLiteral("XAddr")}));
}

// Takes the first profile that has a PTZConfiguration, or else the first one: with three profiles
// of which only the second has it, the second is chosen. Without profiles, tokens is left
// untouched. Success depends on the profile token alone, so videoSource may be empty.
bool readProfileTokens(const SoapReply &reply, ProfileTokens *tokens)
{
    const int response = reply.child(reply.body(), QStringLiteral("GetProfilesResponse"));
    const QVector<int> profiles = reply.children(response, QStringLiteral("Profiles"));
    if (profiles.isEmpty())
        return false;
    int chosen = profiles.first();
    for (int p : profiles) {
        if (reply.child(p, QStringLiteral("PTZConfiguration")) >= 0) {
            chosen = p;
            break;
        }
    }
    tokens->profile = reply.at(chosen).attribute(QStringLiteral("token"));
    tokens->videoSource = reply.text(
        reply.path(chosen, {QStringLiteral("VideoSourceConfiguration"), QStringLiteral("SourceToken")}));
    return !tokens->profile.isEmpty();
}

// Keeps the order of the reply. An absent response element gives an empty list, the same as a
// camera without presets.
QVector<Preset> readPresets(const SoapReply &reply)
{
    QVector<Preset> presets;
    const int response = reply.child(reply.body(), QStringLiteral("GetPresetsResponse"));
    for (int p : reply.children(response, QStringLiteral("Preset")))
        presets.append({reply.at(p).attribute(QStringLiteral("token")), reply.text(reply.child(p, QStringLiteral("Name")))});
    return presets;
}

QByteArray xmlEscape(const QString &text)
{
    return text.toHtmlEscaped().toUtf8(); // & < > " ; ' is never inside a double-quoted value
}

} // namespace OnvifWire
