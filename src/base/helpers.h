#pragma once

// Free helper functions shared by every layer: settings files, hex text, stream
// addresses, IPv4 and the encoder multicast rule, time texts, typed JSON member readers
// and file and folder operations. None keeps state of its own and none talks to the
// operator; failures come back through the result (and a debug log line where noted).

#include <QByteArray>
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <QVector>

#include <cstddef>
#include <cstring>
#include <string>

class QColor;

// ---- Settings files (Qt's ini format; "/log/on" is key "on" of section "log") ----

// The key's value as an integer; 0 when the key is missing or not a number.
int readIntSetting(const QString &filePath, const QString &key);
// The key's value as text; empty when the key is missing.
QString readStringSetting(const QString &filePath, const QString &key);
// Stores value under key. Other readers in this process see it at once; the file is
// written when the call returns.
void writeIntSetting(const QString &filePath, const QString &key, int value);

// ---- Text and bytes ----

// Each byte as two upper-case hex digits and one space: 0x0A 0xFF -> "0A FF ".
QString bytesToHexString(const QByteArray &bytes);
// One byte (low 8 bits) per white-space separated hex token; other tokens are skipped.
QByteArray hexStringToByteArray(const QString &text);
// "#rrggbb", or "#aarrggbb" with withAlpha, lower-case.
QString colorToHexText(const QColor &color, bool withAlpha);
// True when every character is 0..9 (an empty text too).
bool isAllDigits(const QString &text);
// Copies at most size - 1 bytes of the zero-terminated src and writes NO terminator:
// callers clear dst first. Returns dst.
void *copyCString(void *dst, unsigned size, const void *src);
// Text from outside (datagrams, frames, files) made fit for a field of maxBytes bytes:
// every byte that is not part of a well-formed UTF-8 sequence and every control character
// (U+0000..U+001F, U+007F..U+009F) becomes U+FFFD, then the text ends after the last whole
// character that fits, so no character is ever split.
QByteArray fitUtf8(const QByteArray &text, int maxBytes);
// Fills a record's text field: zeros first, then the text as fitUtf8 makes it fit
// capacity - 1 bytes.
// A record's text field up to its first zero byte (or its whole capacity), as UTF-8.
template<std::size_t N>
QString fieldText(const char (&field)[N])
{
    return QString::fromUtf8(field, static_cast<int>(strnlen(field, N)));
}

template<std::size_t N>
void setTextField(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    const QByteArray fitted = fitUtf8(text, int(N) - 1);
    std::memcpy(field, fitted.constData(), static_cast<std::size_t>(fitted.size()));
}
// Euclid's greatest common divisor; gcd(a, 0) is a.
int gcd(int a, int b);

// ---- Stream addresses ----

// True for the address form of an encoder channel stream (contains ":9705/channel=").
bool isTxStreamUrl(const QString &url);
// Splits an "rtsp://" (protocol 0) or "rtmp://" (protocol 1) address into user name,
// password, host and port (554 when none is given). Each text field receives at most
// its capacity - 1 bytes and a terminator; longer parts are cut. Returns 0, or -1 for a
// null address or another scheme (then nothing is written).
int parseStreamUrl(const char *url, char *user, std::size_t userSize, char *password,
                   std::size_t passwordSize, char *host, std::size_t hostSize, int *port,
                   int *protocol);
// The same for fixed-size character arrays, whose sizes are taken as the capacities.
template<std::size_t U, std::size_t P, std::size_t H>
int parseStreamUrl(const char *url, char (&user)[U], char (&password)[P], char (&host)[H],
                   int *port, int *protocol)
{
    return parseStreamUrl(url, user, U, password, P, host, H, port, protocol);
}
// Letters, digits and - _ . ~ stay, a space becomes "+", every other byte "%XX".
QString urlEncode(const QByteArray &bytes);
// The address with its user name and password percent-encoded, so the stream library
// reads them whole; an address without both comes back unchanged.
std::string encodeUrlCredentials(const std::string &url);
// The text with the user name and password of every address in it ("scheme://user:pass@")
// replaced by "***", for log lines. Everything up to the last "@" before the next white
// space counts as credentials, so a password holding "/" or "@" is hidden whole.
QString maskUrlCredentials(const QString &text);

// ---- IPv4 and the encoder multicast rule ----

// Dotted-quad IPv4 text, first number 1..255, the others 0..255, no leading zeros.
bool isValidIpv4(const QString &text);
// Group 239.(230 + channel).c.d, port 1000 for the main stream; 239.(240 + channel).c.d,
// port 2000 for the sub stream. The group is a host-order number, 239 in the top byte.
void makeTxMulticastAddr(const char *ip, unsigned channel, int subStream,
                         unsigned *groupAddress, int *port);

// ---- Time ----

qint64 currentMSecsSinceEpoch();
quint32 currentUnixTime();
// Local time as "YYYY-MM-DD hh:mm:ss " (one trailing space). The text lives in a
// buffer of the calling thread that its next call overwrites.
const char *currentTimeText();
// "1920x1080P60" -> 1920, 1080, 60; "1920P60" -> 0, 0, 60. False, and nothing written,
// unless the text splits at "P" into exactly two parts.
bool parseResolutionText(const QString &text, int *width, int *height, int *rate);

// ---- JSON members: 0 found, 1 key missing, 2 wrong type; *value changes only on 0 ----

int jsonGetInt(const QJsonObject &obj, const QString &key, int *value);
int jsonGetString(const QJsonObject &obj, const QString &key, QString *value);
// Appends one rectangle per object element of the array member ("x", "y", "w", "h",
// each applied when present, numeric and not negative); other elements are skipped.
int jsonGetRectList(const QJsonObject &obj, const QString &key, QVector<QRect> *rects);

// ---- Files and folders ----

bool copyFile(const QString &srcPath, const QString &destPath);
// Creates every missing level of a "/"-separated path (relative or absolute).
bool generateDirectorys(const QString &path);
// Removes the folder and everything in it. Symbolic links are removed as links, never
// followed; a path that is itself a link loses only the link.
bool removeDirRecursively(const QString &path);
// As removeDirRecursively, but the folder itself stays. A path that is itself a link to
// a folder loses the link; the folder it points to is not emptied.
bool clearDirectory(const QString &path);
// Removes the file when it exists; always true.
bool removeFileIfExists(const QString &path);
