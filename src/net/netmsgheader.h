#pragma once

#include <QByteArray>
#include <QtGlobal>

// The 20-byte little-endian header that opens every binary message to and from the nodes
// and the management nodes: {0, command, 0, length of what follows, 0}.
struct NetMsgHeader
{
    static constexpr int kSize = 20;

    quint32 word0 = 0;
    quint32 command = 0;
    quint32 word2 = 0;
    quint32 length = 0;
    quint32 word4 = 0;

    // The 20 header bytes for command with length bytes following; zero words stay zero.
    static QByteArray encode(quint32 command, quint32 length);
    // Reads the header at the start of data; false when fewer than 20 bytes are there.
    static bool decode(const QByteArray &data, NetMsgHeader &out);
    static bool decode(const char *data, int size, NetMsgHeader &out);
};
