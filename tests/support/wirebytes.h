#pragma once

#include <QByteArray>
#include <QtGlobal>

// Byte helpers of the tests' own for the binary node protocol: little-endian words and
// zero-ended texts at fixed offsets, never the production codec.
namespace WireBytes {

inline quint32 u32At(const QByteArray &b, int offset)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(b.at(offset + i))) << (8 * i);
    return v;
}

// The text of a field: up to its first zero byte or its width.
inline QByteArray textAt(const QByteArray &b, int offset, int width)
{
    const QByteArray field = b.mid(offset, width);
    const int zero = field.indexOf('\0');
    return zero < 0 ? field : field.left(zero);
}

// A zeroed datagram of size bytes whose command word is command (as far as it fits).
inline QByteArray frame(quint32 command, int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < 4 && 4 + i < size; ++i)
        b[4 + i] = char((command >> (8 * i)) & 0xFF);
    return b;
}

// Writes text at offset, as far as the datagram reaches.
inline void putText(QByteArray &b, int offset, const QByteArray &text)
{
    for (int i = 0; i < text.size() && offset + i < b.size(); ++i)
        b[offset + i] = text.at(i);
}

} // namespace WireBytes
