/*
 * Builds the escaped text byte by byte.
 */
#include "base/logtext.h"

QString escapedForLog(const QByteArray &bytes, int maxBytes)
{
    static const char hex[] = "0123456789ABCDEF";
    // A negative limit counts as 0, which leaves just the length note for non-empty input.
    const int shown = qMin(bytes.size(), qMax(maxBytes, 0));
    QByteArray out;
    out.reserve(shown + 32);
    for (int i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes.at(i));
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            // A line feed becomes "\x0A", while those four characters in the input become
            // "\x5Cx0A".
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    if (shown < bytes.size())
        out += "... (" + QByteArray::number(bytes.size()) + " bytes)";
    return QString::fromLatin1(out);
}
