#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The few HTTP messages of the stream server's WebSocket upgrade.
class HttpMessage
{
public:
    virtual ~HttpMessage() = default;

    QString version() const { return m_version; }
    void setVersion(const QString &version) { m_version = version; }
    // Kept sorted by name, so requests write their headers in ascending byte order.
    const QMap<QString, QString> &headers() const { return m_headers; }
    QByteArray body() const { return m_body; }
    void setBody(const QByteArray &body) { m_body = body; }

protected:
    QString m_version;
    QMap<QString, QString> m_headers;
    QByteArray m_body;
};

class HttpRequest : public HttpMessage
{
public:
    explicit HttpRequest(const QString &method = QStringLiteral("GET"), const QString &path = QStringLiteral("/"));

    void setHeader(const QString &name, const QString &value);
    // The request line, one "name: value" line per header in name order, an empty line,
    // then the body.
    QByteArray toText() const;

private:
    QString m_method;
    QString m_path;
};

// What the server answered, as received.
class HttpResponse : public HttpMessage
{
public:
    HttpResponse(const char *data, int length);

    const char *data() const { return m_data.constData(); } // zero-terminated
    int length() const { return m_data.size(); }
    // The reply begins with "HTTP/1.1 101 " (case-sensitive); the accept key is not checked.
    bool isUpgradeAccepted() const;

private:
    QByteArray m_data;
};
