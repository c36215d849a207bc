#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Builds project packages for TCP 8861 byte by byte, with the tests' own code: a 76-byte
// header (name[64], type, count, packetSize) and entries (4 reserved bytes, name[64],
// length, data), every integer i32 little-endian. count, packetSize and each length
// follow the entries unless a test sets them to something else.
class PackageBuilder
{
public:
    explicit PackageBuilder(qint32 type, const QByteArray &project = "project");

    PackageBuilder &add(const QByteArray &name, const QByteArray &data);
    // The length word of entry index, in place of its data's size.
    PackageBuilder &setLength(int index, qint32 length);
    PackageBuilder &setCount(qint32 count);
    PackageBuilder &setPacketSize(qint32 packetSize);
    // Bytes after the entries, inside packetSize unless it is set.
    PackageBuilder &appendRaw(const QByteArray &bytes);

    QByteArray header() const;
    QByteArray body() const;
    QByteArray bytes() const { return header() + body(); }

    static QByteArray le32(qint32 value);

private:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        bool lengthSet = false;
        qint32 length = 0;
    };

    qint32 m_type;
    QByteArray m_project;
    QList<Entry> m_entries;
    QByteArray m_tail;
    bool m_countSet = false;
    qint32 m_count = 0;
    bool m_sizeSet = false;
    qint32 m_packetSize = 0;
};
