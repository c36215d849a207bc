// Stream addresses of cameras and stream servers: splitting and credential encoding.
#include "base/helpers.h"

#include <climits>
#include <cstring>

namespace {

// Writes at most size - 1 bytes of [begin, begin + length) and a terminator.
void putField(char *field, std::size_t size, const char *begin, std::size_t length)
{
    if (!field || size == 0)
        return;
    const std::size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(field, begin, n);
    field[n] = '\0';
}

// The leading decimal digits as a number (0 when there are none), capped at INT_MAX.
int leadingNumber(const char *begin, const char *end)
{
    long long value = 0;
    for (const char *p = begin; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

const std::size_t kSchemeLength = 7; // "rtsp://" and "rtmp://"

} // namespace

int parseStreamUrl(const char *url, char *user, std::size_t userSize, char *password,
                   std::size_t passwordSize, char *host, std::size_t hostSize, int *port,
                   int *protocol)
{
    if (!url)
        return -1;
    int kind;
    if (std::strncmp(url, "rtsp://", kSchemeLength) == 0)
        kind = 0;
    else if (std::strncmp(url, "rtmp://", kSchemeLength) == 0)
        kind = 1;
    else
        return -1;

    // The parts are found in the address itself and only then cut to their fields, so
    // a part that does not fit never shifts the others.
    const char *rest = url + kSchemeLength;
    const char *hostPart = rest;
    if (const char *at = std::strchr(rest, '@')) {
        const char *colon = static_cast<const char *>(std::memchr(rest, ':', at - rest));
        if (colon) {
            putField(user, userSize, rest, colon - rest);
            putField(password, passwordSize, colon + 1, at - colon - 1);
        } else {
            putField(user, userSize, rest, at - rest);
            putField(password, passwordSize, "", 0);
        }
        hostPart = at + 1;
    } else {
        putField(user, userSize, "", 0);
        putField(password, passwordSize, "", 0);
    }

    const char *slash = std::strchr(hostPart, '/');
    const char *hostEnd = slash ? slash : hostPart + std::strlen(hostPart);
    const char *colon = static_cast<const char *>(std::memchr(hostPart, ':', hostEnd - hostPart));
    if (colon) {
        putField(host, hostSize, hostPart, colon - hostPart);
        if (port)
            *port = leadingNumber(colon + 1, hostEnd);
    } else {
        putField(host, hostSize, hostPart, hostEnd - hostPart);
        if (port)
            *port = 554;
    }
    if (protocol)
        *protocol = kind;
    return 0;
}

std::string encodeUrlCredentials(const std::string &url)
{
    char user[64] = {};
    char password[64] = {};
    char host[32] = {};
    int port = 0;
    int protocol = 0;
    if (parseStreamUrl(url.c_str(), user, password, host, &port, &protocol) != 0)
        return url;
    const std::size_t userLen = std::strlen(user);
    const std::size_t passwordLen = std::strlen(password);
    if (userLen == 0 || passwordLen == 0)
        return url;
    // The user name follows the scheme and the password follows "user:". A search for
    // their texts would also find them inside the scheme or inside the user name.
    const std::size_t passwordPos = kSchemeLength + userLen + 1;
    const std::size_t restPos = passwordPos + passwordLen;
    // A part cut to its field would leave the address inconsistent: keep it as it is.
    if (restPos >= url.size() || url[restPos] != '@')
        return url;
    std::string encoded = url.substr(0, kSchemeLength);
    encoded += urlEncode(QByteArray(user, int(userLen))).toStdString();
    encoded += ':';
    encoded += urlEncode(QByteArray(password, int(passwordLen))).toStdString();
    encoded += url.substr(restPos);
    return encoded;
}

QString maskUrlCredentials(const QString &text)
{
    // Built front to back, and each address searched only within itself: a long text of
    // many addresses (a peer's message) costs linear time, not quadratic.
    QString masked;
    int copied = 0;
    int from = 0;
    for (;;) {
        const int scheme = text.indexOf(QLatin1String("://"), from);
        if (scheme < 0)
            break;
        const int start = scheme + 3;
        int end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const int at = text.midRef(start, end - start).lastIndexOf(QLatin1Char('@'));
        if (at >= 0) {
            masked += text.midRef(copied, start - copied);
            masked += QLatin1String("***");
            copied = start + at;
        }
        from = end;
    }
    if (copied == 0)
        return text;
    masked += text.midRef(copied);
    return masked;
}
