#pragma once

#include "net/noderecords.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The binary node protocol: every datagram opens with a NetMsgHeader, a reply carries
// its request's command plus one. Pure functions over byte arrays, no sockets.
namespace NodeProtocol {

enum Command : quint32 {
    CmdSearch = 0x6598,
    CmdSearchReply = 0x6599,
    CmdUserDefInfo = 0x5002,
    CmdUserDefInfoReply = 0x5003,
    CmdViAttr = 0x679A,
    CmdViAttrReply = 0x679B,
    CmdVoAttr = 0x679C,
    CmdVoAttrReply = 0x679D,
    CmdVencAttrReport = 0x67BB,
    CmdInputState = 0x7646,
    CmdInputStateReply = 0x7647,
    CmdOnlineCheck = 0x7700,
    CmdOnlineAnswer = 0x7701,
};

// A request sent to one node's own address names it with these instead of its own.
extern const char kWildcardIp[];  // "255.255.255.255"
extern const char kWildcardMac[]; // "FF:FF:FF:FF:FF:FF"

// Request sizes on the wire.
constexpr int kSearchRequestSize = 36;
constexpr int kUserDefInfoRequestSize = 76;
constexpr int kQueryRequestSize = 156;
constexpr int kOnlineCheckSize = 25;
// Shortest replies that are read at all, and the search reply that carries the node ID.
constexpr int kViAttrReplyMin = 204;
constexpr int kVoAttrReplyMin = 168;
constexpr int kVencAttrReportMin = 60;
constexpr int kSearchReplyFull = 485;

QByteArray buildSearchRequest(quint32 unixTime);
QByteArray buildSearchRequest(); // stamped with the current time
QByteArray buildUserDefInfoRequest(const QString &ip, const QString &mac);
QByteArray buildViAttrRequest(const QString &ip, const QString &mac);
QByteArray buildVoAttrRequest(const QString &ip, const QString &mac);
QByteArray buildInputStateRequest(const QString &ip, const QString &mac);
QByteArray buildOnlineCheck();

// One datagram read from a node. Only the members of its kind are filled.
struct NodeReply
{
    enum Kind { Ignored, Search, UserDef, ViAttr, VoAttr, VencAttr, InputState, Online };
    Kind kind = Ignored;
    SearchNode search;       // Search (from_broadcast is the receiver's business)
    UserDefInfo userDef;     // UserDef
    ViAttrNode attr;         // ViAttr, VoAttr
    VencAttrNode venc;       // VencAttr (ip and mac left empty)
    QString ip;              // UserDef, InputState: the address written in the payload
    QString mac;             // UserDef, InputState
    int chn = 0;             // InputState
    int state = 0;           // InputState
};

// The command of a datagram, or 0 when it is shorter than 8 bytes.
quint32 commandOf(const QByteArray &datagram);

// Reads any reply of the protocol. Unknown commands, datagrams under 8 bytes and
// replies under their minimum size give Ignored. The reader never looks past the
// datagram: missing bytes count as zero, texts end at the datagram's end.
NodeReply readReply(const QByteArray &datagram);

} // namespace NodeProtocol
