/*
 * Packs and unpacks the fixed message header at set byte offsets, converting each word explicitly
 * so the wire form does not depend on the host's byte order.
 */
#include "net/netmsgheader.h"

#include <QtEndian>

QByteArray NetMsgHeader::encode(quint32 command, quint32 length)
{
    QByteArray out(kSize, '\0');
    // Words lie 4 bytes apart; offsets 0, 8 and 16 keep their zero fill.
    qToLittleEndian<quint32>(command, out.data() + 4);
    qToLittleEndian<quint32>(length, out.data() + 12);
    return out;
}

bool NetMsgHeader::decode(const char *data, int size, NetMsgHeader &out)
{
    if (!data || size < kSize)
        return false;
    out.word0 = qFromLittleEndian<quint32>(data);
    out.command = qFromLittleEndian<quint32>(data + 4);
    out.word2 = qFromLittleEndian<quint32>(data + 8);
    out.length = qFromLittleEndian<quint32>(data + 12);
    out.word4 = qFromLittleEndian<quint32>(data + 16);
    return true;
}

bool NetMsgHeader::decode(const QByteArray &data, NetMsgHeader &out)
{
    return decode(data.constData(), data.size(), out);
}
