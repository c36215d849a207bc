/*
 * Calls on the builder only record entries, overrides and trailing bytes; encoding waits until
 * header() or body() runs. Both read the current state, so a builder can be altered and encoded
 * again.
 */
#include "packagebuilder.h"

namespace {

// A zero-filled field of width bytes holding the text's first bytes.
QByteArray field(const QByteArray &text, int width)
{
    // Text of width bytes or more is cut and leaves no terminating zero: a 64-byte name fills its
    // field.
    QByteArray out(width, '\0');
    for (int i = 0; i < text.size() && i < width; ++i)
        out[i] = text.at(i);
    return out;
}

} // namespace

PackageBuilder::PackageBuilder(qint32 type, const QByteArray &project) : m_type(type), m_project(project) {}

PackageBuilder &PackageBuilder::add(const QByteArray &name, const QByteArray &data)
{
    m_entries.append(Entry{name, data, false, 0});
    return *this;
}

PackageBuilder &PackageBuilder::setLength(int index, qint32 length)
{
    // The entry must already have been added; its data stays whole, so the two can disagree.
    m_entries[index].lengthSet = true;
    m_entries[index].length = length;
    return *this;
}

PackageBuilder &PackageBuilder::setCount(qint32 count)
{
    m_countSet = true;
    m_count = count;
    return *this;
}

PackageBuilder &PackageBuilder::setPacketSize(qint32 packetSize)
{
    m_sizeSet = true;
    m_packetSize = packetSize;
    return *this;
}

PackageBuilder &PackageBuilder::appendRaw(const QByteArray &bytes)
{
    m_tail += bytes;
    return *this;
}

QByteArray PackageBuilder::le32(qint32 value)
{
    // Unsigned, so a negative value shifts in zeros: -2 gives FE FF FF FF.
    const quint32 v = quint32(value);
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((v >> (8 * i)) & 0xFF);
    return out;
}

QByteArray PackageBuilder::header() const
{
    const qint32 count = m_countSet ? m_count : qint32(m_entries.size());
    // One entry of 10 data bytes plus a 3-byte tail gives 72 + 10 + 3 = 85, with count 1.
    const qint32 size = m_sizeSet ? m_packetSize : qint32(body().size());
    return field(m_project, 64) + le32(m_type) + le32(count) + le32(size);
}

QByteArray PackageBuilder::body() const
{
    QByteArray out;
    for (const Entry &e : m_entries) {
        out += QByteArray("\xA5\xA5\xA5\xA5", 4); // reserved: never read
        out += field(e.name, 64);
        out += le32(e.lengthSet ? e.length : qint32(e.data.size()));
        out += e.data;
    }
    return out + m_tail;
}
