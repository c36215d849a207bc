/*
 * Builds the text of an HTTP upgrade request and recognises a reply that accepts it.
 */
#include "preview/httpmessage.h"

#include <cstring>

HttpRequest::HttpRequest(const QString &method, const QString &path)
    : m_method(method), m_path(path)
{
    m_version = QStringLiteral("HTTP/1.1");
}

void HttpRequest::setHeader(const QString &name, const QString &value)
{
    // Setting a name again replaces its earlier value.
    m_headers.insert(name, value);
}

QByteArray HttpRequest::toText() const
{
    QByteArray text = m_method.toLatin1() + ' ' + m_path.toLatin1() + ' ' + m_version.toLatin1() + "\r\n";
    for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it)
        text += it.key().toLatin1() + ": " + it.value().toLatin1() + "\r\n";
    text += "\r\n";
    text += m_body;
    return text;
}

// A negative length would make QByteArray measure data up to its zero byte; here it gives an empty
// reply.
HttpResponse::HttpResponse(const char *data, int length)
    : m_data(data, length > 0 ? length : 0) // QByteArray keeps the terminating zero
{
}

bool HttpResponse::isUpgradeAccepted() const
{
    static const char kAccepted[] = "HTTP/1.1 101 ";
    // sizeof counts the closing zero, so 14 - 1 leaves 13 bytes to compare.
    const int size = int(sizeof kAccepted) - 1;
    return m_data.size() >= size && std::memcmp(m_data.constData(), kAccepted, size_t(size)) == 0;
}
