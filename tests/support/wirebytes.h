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

// The 20-byte header {0, command, 0, length, 0} of a binary message or management-node
// frame.
inline QByteArray header(quint32 command, quint32 length)
{
    QByteArray b = frame(command, 20);
    for (int i = 0; i < 4; ++i)
        b[12 + i] = char((length >> (8 * i)) & 0xFF);
    return b;
}

// A whole management-node frame: the header with the body's length, then the body.
inline QByteArray framed(quint32 command, const QByteArray &body)
{
    return header(command, quint32(body.size())) + body;
}

// Writes text at offset, as far as the datagram reaches.
inline void putText(QByteArray &b, int offset, const QByteArray &text)
{
    for (int i = 0; i < text.size() && offset + i < b.size(); ++i)
        b[offset + i] = text.at(i);
}

} // namespace WireBytes
