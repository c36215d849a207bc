#include "net/nodeprotocol.h"

#include "base/helpers.h"
#include "db/walltable.h"
#include "net/netmsgheader.h"

#include <QDateTime>
#include <cctype>
#include <cstring>

namespace NodeProtocol {

const char kWildcardIp[] = "255.255.255.255";
const char kWildcardMac[] = "FF:FF:FF:FF:FF:FF";

namespace {

void putU32(QByteArray &buf, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        buf[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// Copies at most width - 1 bytes so the field always ends with a zero byte.
void putText(QByteArray &buf, int offset, int width, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const int n = qMin(bytes.size(), width - 1);
    std::memcpy(buf.data() + offset, bytes.constData(), size_t(qMax(n, 0)));
}

// A zeroed request of size bytes with its header filled.
QByteArray request(quint32 command, int size)
{
    QByteArray buf(size, '\0');
    const QByteArray header = NetMsgHeader::encode(command, quint32(size - NetMsgHeader::kSize));
    std::memcpy(buf.data(), header.constData(), size_t(header.size()));
    return buf;
}

QByteArray queryRequest(quint32 command, quint32 kind, const QString &ip, const QString &mac)
{
    QByteArray buf = request(command, kQueryRequestSize);
    putU32(buf, 20, kind);
    putText(buf, 24, 64, ip);
    putText(buf, 88, 64, mac);
    return buf;
}

// Reads a little-endian word; bytes past the datagram's end count as zero.
qint32 getI32(const QByteArray &d, int offset)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        if (offset + i < d.size())
            v |= quint32(quint8(d[offset + i])) << (8 * i);
    return qint32(v);
}

int getU8(const QByteArray &d, int offset)
{
    return offset < d.size() ? quint8(d[offset]) : 0;
}

int getU16(const QByteArray &d, int offset)
{
    return getU8(d, offset) | (getU8(d, offset + 1) << 8);
}

// The text that starts at offset: up to its first zero byte or the datagram's end,
// whichever comes first: a field filled to its last byte runs on into the next one,
// and only the record field it is kept in cuts it.
QByteArray getText(const QByteArray &d, int offset)
{
    if (offset >= d.size())
        return QByteArray();
    const char *begin = d.constData() + offset;
    const void *zero = std::memchr(begin, 0, size_t(d.size() - offset));
    const int len = zero ? int(static_cast<const char *>(zero) - begin) : d.size() - offset;
    return QByteArray(begin, len);
}

// A node's MAC as six hex pairs joined by ':' (or all by '-'); anything else reads as
// empty, so no stray bytes of a reply reach the database or a log line.
QByteArray macAt(const QByteArray &d, int offset)
{
    const QByteArray text = getText(d, offset);
    if (text.size() != 17)
        return QByteArray();
    const char separator = text.at(2);
    if (separator != ':' && separator != '-')
        return QByteArray();
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        const bool ok = i % 3 == 2 ? c == separator : std::isxdigit(static_cast<unsigned char>(c)) != 0;
        if (!ok)
            return QByteArray();
    }
    return text;
}

void readSearch(const QByteArray &d, SearchNode &n)
{
    n.dev_type = getI32(d, 28);
    setTextField(n.ip, getText(d, 34));
    setTextField(n.version, getText(d, 226));
    setTextField(n.mac, macAt(d, 286));
    n.dev_model = getU8(d, 414);
    n.id = d.size() >= kSearchReplyFull ? getU16(d, 483) : 0;
}

void readAttr(const QByteArray &d, ViAttrNode &a, bool input)
{
    a.type = getI32(d, 20);
    setTextField(a.ip, getText(d, 24));
    setTextField(a.mac, macAt(d, 88));
    if (input) {
        a.chn = getI32(d, 152);
        a.width = getI32(d, 156);
        a.height = getI32(d, 160);
        a.rate = getI32(d, 164);
    } else {
        a.width = getI32(d, 152);
        a.height = getI32(d, 156);
        a.rate = getI32(d, 160);
        a.chn = 1;
    }
}

} // namespace

QByteArray buildSearchRequest(quint32 unixTime)
{
    QByteArray buf = request(CmdSearch, kSearchRequestSize);
    putU32(buf, 20, unixTime);
    putU32(buf, 28, 3);
    return buf;
}

QByteArray buildSearchRequest()
{
    return buildSearchRequest(quint32(QDateTime::currentSecsSinceEpoch()));
}

QByteArray buildUserDefInfoRequest(const QString &ip, const QString &mac)
{
    QByteArray buf = request(CmdUserDefInfo, kUserDefInfoRequestSize);
    putText(buf, 20, 20, ip);
    putText(buf, 40, 36, mac);
    return buf;
}

QByteArray buildViAttrRequest(const QString &ip, const QString &mac)
{
    return queryRequest(CmdViAttr, 1, ip, mac);
}

QByteArray buildVoAttrRequest(const QString &ip, const QString &mac)
{
    return queryRequest(CmdVoAttr, 2, ip, mac);
}

QByteArray buildInputStateRequest(const QString &ip, const QString &mac)
{
    return queryRequest(CmdInputState, 3, ip, mac);
}

QByteArray buildOnlineCheck()
{
    QByteArray buf = request(CmdOnlineCheck, kOnlineCheckSize);
    buf[20] = 3;
    return buf;
}

quint32 commandOf(const QByteArray &datagram)
{
    return datagram.size() < 8 ? 0 : quint32(getI32(datagram, 4));
}

NodeReply readReply(const QByteArray &d)
{
    NodeReply r;
    switch (commandOf(d)) {
    case CmdSearchReply:
        readSearch(d, r.search);
        r.kind = NodeReply::Search;
        break;
    case CmdUserDefInfoReply:
        r.ip = QString::fromUtf8(getText(d, 20));
        r.mac = QString::fromLatin1(macAt(d, 40));
        setTextField(r.userDef.extra, getText(d, 72));
        setTextField(r.userDef.name, getText(d, 88));
        r.kind = NodeReply::UserDef;
        break;
    case CmdViAttrReply:
        if (d.size() >= kViAttrReplyMin) {
            readAttr(d, r.attr, true);
            r.kind = NodeReply::ViAttr;
        }
        break;
    case CmdVoAttrReply:
        if (d.size() >= kVoAttrReplyMin) {
            readAttr(d, r.attr, false);
            // The output's size is stored and pictures are scaled to it.
            SQLiteDB::boundOutputSize(r.attr.ip, r.attr.width, r.attr.height);
            r.kind = NodeReply::VoAttr;
        }
        break;
    case CmdVencAttrReport:
        if (d.size() >= kVencAttrReportMin) {
            r.venc.tag = getI32(d, 20);
            r.venc.param = getI32(d, 24);
            r.venc.width = getI32(d, 36);
            r.venc.height = getI32(d, 40);
            r.venc.fps = getI32(d, 44);
            r.kind = NodeReply::VencAttr;
        }
        break;
    case CmdInputStateReply:
        r.ip = QString::fromUtf8(getText(d, 24));
        r.mac = QString::fromLatin1(macAt(d, 88));
        r.chn = getI32(d, 152);
        r.state = getU8(d, 160);
        r.kind = NodeReply::InputState;
        break;
    case CmdOnlineAnswer:
        r.kind = NodeReply::Online;
        break;
    default:
        break;
    }
    return r;
}

} // namespace NodeProtocol
