/*
 * Small conversions between outside forms (ini files, hex and URL text, UTF-8 bytes, JSON) and the
 * program's own values. They keep no results between calls, apart from a compiled pattern and a
 * time buffer per thread. Two private helpers carry shared rules: utf8SequenceAt() judges one
 * character at a time for fitUtf8(), and findMember() gives the three JSON readers their result
 * codes. Output pointers may be null where the code tests them, so a caller can ask for just the
 * parts it needs.
 */
#include "base/helpers.h"

#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Hand-edited settings files hold UTF-8 text (application name, passwords).
void useUtf8(QSettings &settings)
{
    // Without a codec, Qt 5 does not take non-ASCII bytes in an ini file as UTF-8. It has to be
    // set before the first value is read or written.
    settings.setIniCodec("UTF-8");
}

// Two upper-case hex digits.
void appendHexByte(QString &text, unsigned char b)
{
    // b is unsigned, so b >> 4 stays within 0..15 and can index the table: 0xAF picks digits[10]
    // and digits[15], "AF".
    static const char digits[] = "0123456789ABCDEF";
    text += QLatin1Char(digits[b >> 4]);
    text += QLatin1Char(digits[b & 0x0F]);
}

} // namespace

int readIntSetting(const QString &filePath, const QString &key)
{
    QSettings settings(filePath, QSettings::IniFormat);
    useUtf8(settings);
    return settings.value(key).toInt();
}

QString readStringSetting(const QString &filePath, const QString &key)
{
    QSettings settings(filePath, QSettings::IniFormat);
    useUtf8(settings);
    const QVariant value = settings.value(key);
    // An unquoted value with commas reads as a list, whose toString() is empty: give the
    // text back (the reader drops spaces next to the commas).
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void writeIntSetting(const QString &filePath, const QString &key, int value)
{
    // The destructor of this local object writes the change to the file, which is why no sync()
    // call follows.
    QSettings settings(filePath, QSettings::IniFormat);
    useUtf8(settings);
    settings.setValue(key, value);
}

QString bytesToHexString(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() * 3);
    for (char c : bytes) {
        appendHexByte(text, static_cast<unsigned char>(c));
        text += QLatin1Char(' ');
    }
    return text;
}

QString urlEncode(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() * 3);
    for (char c : bytes) {
        // A plain char may be negative, which would upset the range tests. Multi-byte characters
        // are encoded byte by byte: the bytes C3 A4 become "%C3%A4".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-'
            || b == '_' || b == '.' || b == '~') {
            text += QLatin1Char(c);
        } else if (b == ' ') {
            text += QLatin1Char('+');
        } else {
            text += QLatin1Char('%');
            appendHexByte(text, b);
        }
    }
    return text;
}

QByteArray hexStringToByteArray(const QString &text)
{
    QByteArray bytes;
    // simplified() turns tabs, line ends and runs of spaces into single spaces, so the output of
    // bytesToHexString(), with its trailing space, reads back to the same bytes.
    const QStringList tokens = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        bool ok = false;
        // A token makes one byte however long it is: "1FF" is 0x1FF and keeps 0xFF, and "0A0B"
        // gives just 0x0B. Base 16 also accepts a "0x" prefix.
        const qulonglong value = token.toULongLong(&ok, 16);
        if (ok)
            bytes.append(static_cast<char>(value & 0xFF));
    }
    return bytes;
}

QString colorToHexText(const QColor &color, bool withAlpha)
{
    // Pads to two digits, so 10 becomes "0a" and each channel keeps its fixed place in the text.
    auto hex2 = [](int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')); };
    QString text = QStringLiteral("#");
    if (withAlpha)
        text += hex2(color.alpha());
    text += hex2(color.red()) + hex2(color.green()) + hex2(color.blue());
    return text;
}

bool isAllDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

void *copyCString(void *dst, unsigned size, const void *src)
{
    // A size of 0 has to leave here: size - 1 would wrap round to the largest unsigned value and
    // lift the limit on the copy.
    if (!dst || !src || size == 0)
        return dst;
    // strnlen: never read the source beyond what may be copied.
    const std::size_t n = strnlen(static_cast<const char *>(src), size - 1);
    std::memcpy(dst, src, n);
    return dst;
}

namespace {

// The length of the well-formed UTF-8 sequence at bytes[i] and its code point; 0 when
// the bytes there are not one (stray continuation, overlong form, surrogate, beyond
// U+10FFFF, cut short).
int utf8SequenceAt(const QByteArray &bytes, int i, char32_t *codePoint)
{
    const auto byteAt = [&](int k) { return static_cast<unsigned char>(bytes.at(k)); };
    const unsigned char lead = byteAt(i);
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    // The lead byte gives the length, the first payload bits and the smallest code point that
    // needs this length. C0 and C1 could only start overlong forms and F5 upwards only values
    // beyond Unicode, so they fall through to 0.
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Has to come before the loop, which reads up to bytes[i + length - 1].
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byteAt(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        value = (value << 6) | (next & 0x3F);
    }
    // Catches what the lead byte alone cannot show: E0 80 80 yields 0, below the minimum 0x800,
    // and ED A0 80 yields the surrogate 0xD800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

} // namespace

QByteArray fitUtf8(const QByteArray &text, int maxBytes)
{
    static const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD
    QByteArray out;
    if (maxBytes <= 0)
        return out;
    // Only a first guess: a single bad byte grows to three, so the result can be longer than the
    // input, though not than maxBytes.
    out.reserve(qMin(text.size(), maxBytes));
    int i = 0;
    while (i < text.size()) {
        char32_t codePoint = 0;
        int length = utf8SequenceAt(text, i, &codePoint);
        const bool control = length > 0 && (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F));
        const bool replaced = length == 0 || control;
        const int outLength = replaced ? 3 : length;
        // Tested before anything is appended, with the length as written. With maxBytes 4, "ab"
        // and a three-byte character would make 5, so the result is "ab". Stopping here, not
        // skipping, keeps later shorter characters from closing up behind a gap.
        if (out.size() + outLength > maxBytes)
            break;
        if (replaced)
            out.append(kReplacement, 3);
        else
            out.append(text.constData() + i, length);
        // After a malformed byte the search moves on by one, as the next byte may start a good
        // character. A two-byte control such as C2 85 is passed whole and leaves one replacement.
        i += length == 0 ? 1 : length;
    }
    return out;
}

int gcd(int a, int b)
{
    // The larger number need not come first: for 12 and 18 the first round swaps them, then 18, 12
    // becomes 12, 6 and 6, 0. Two zeros give 0, so a caller that divides by the result must rule
    // that out.
    while (b != 0) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

bool isTxStreamUrl(const QString &url)
{
    return !url.isEmpty() && url.contains(QLatin1String(":9705/channel="));
}

bool isValidIpv4(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^((25[0-5]|2[0-4]\\d|1\\d{2}|[1-9]\\d|[1-9])\\.)((25[0-5]|2[0-4]\\d|1\\d{2}|[1-9]?\\d)"
        "\\.){2}(25[0-5]|2[0-4]\\d|1\\d{2}|[1-9]?\\d)$"));
    // QRegularExpression's "$" would also match before a final line feed.
    return !text.endsWith(QLatin1Char('\n')) && re.match(text).hasMatch();
}

void makeTxMulticastAddr(const char *ip, unsigned channel, int subStream, unsigned *groupAddress,
                         int *port)
{
    // Numbers the text does not hold count as 0.
    int a = 0, b = 0, c = 0, d = 0;
    if (ip)
        std::sscanf(ip, "%d.%d.%d.%d", &a, &b, &c, &d);
    const unsigned second = ((subStream ? 240u : 230u) + channel) & 0xFFu;
    if (groupAddress)
        *groupAddress = (239u << 24) | (second << 16) | ((unsigned(c) & 0xFFu) << 8)
                        | (unsigned(d) & 0xFFu);
    if (port)
        *port = subStream ? 2000 : 1000;
}

qint64 currentMSecsSinceEpoch()
{
    return QDateTime::currentMSecsSinceEpoch();
}

quint32 currentUnixTime()
{
    return static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
}

const char *currentTimeText()
{
    // Table operations call this on several threads: one buffer per thread.
    thread_local char buffer[256];
    // localtime_r fills this call's own record, where localtime would use one shared by all
    // threads.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

bool parseResolutionText(const QString &text, int *width, int *height, int *rate)
{
    const QStringList parts = text.split(QLatin1Char('P'));
    if (parts.size() != 2)
        return false;
    const QStringList size = parts.at(0).split(QLatin1Char('x'));
    // A bad size is not a failure: the result is still true, with 0 for both sides, and a number
    // that does not parse is 0 too. Callers must check the values as well as the result.
    const bool twoNumbers = size.size() == 2;
    if (width)
        *width = twoNumbers ? size.at(0).toInt() : 0;
    if (height)
        *height = twoNumbers ? size.at(1).toInt() : 0;
    if (rate)
        *rate = parts.at(1).toInt();
    return true;
}

namespace {

// 1 when the key is missing, 2 when its member fails isType, else 0 and *member.
int findMember(const QJsonObject &obj, const QString &key, bool (QJsonValue::*isType)() const,
               QJsonValue *member)
{
    const auto it = obj.constFind(key);
    if (it == obj.constEnd())
        return 1;
    // The test is passed in as a member function, so one search serves every type. A JSON null is
    // present but of the wrong type, so it gives 2, not 1.
    if (!(it.value().*isType)())
        return 2;
    *member = it.value();
    return 0;
}

} // namespace

int jsonGetInt(const QJsonObject &obj, const QString &key, int *value)
{
    QJsonValue member;
    const int result = findMember(obj, key, &QJsonValue::isDouble, &member);
    // JSON numbers are doubles, and toInt() gives 0 for one that is not whole, so 1.5 counts as
    // found with value 0.
    if (result == 0 && value)
        *value = member.toInt();
    return result;
}

int jsonGetString(const QJsonObject &obj, const QString &key, QString *value)
{
    QJsonValue member;
    const int result = findMember(obj, key, &QJsonValue::isString, &member);
    if (result == 0 && value)
        *value = member.toString();
    return result;
}

int jsonGetRectList(const QJsonObject &obj, const QString &key, QVector<QRect> *rects)
{
    QJsonValue member;
    const int result = findMember(obj, key, &QJsonValue::isArray, &member);
    if (result != 0)
        return result;
    const QJsonArray array = member.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        QRect rect(0, 0, 0, 0);
        // Leaves *out alone when it returns false, so a missing or negative member never reaches
        // the rectangle and v can be reused.
        auto readField = [&item](const char *name, int *out) {
            const QJsonValue v = item.value(QLatin1String(name));
            if (!v.isDouble() || v.toDouble() < 0)
                return false;
            *out = v.toInt();
            return true;
        };
        // The corner goes before the size because setLeft() and setTop() keep the opposite edge
        // and so change the width and height. With x 10 and w 5, setWidth() then counts from 10
        // and the right edge is 14.
        int v = 0;
        if (readField("x", &v))
            rect.setLeft(v);
        if (readField("y", &v))
            rect.setTop(v);
        if (readField("w", &v))
            rect.setWidth(v);
        if (readField("h", &v))
            rect.setHeight(v);
        if (rects)
            rects->append(rect);
    }
    return 0;
}
