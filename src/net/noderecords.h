#pragma once

#include <QMetaType>
#include <cstdint>

// Node descriptions and attributes read from the binary node protocol. Plain records,
// copied by value through queued signals; texts are zero-terminated UTF-8 and always
// end inside their field.

// One node found by a search.
struct SearchNode
{
    char ip[20] = {};
    char mac[20] = {};
    int32_t dev_type = 0;  // bit 0 encoder, bit 1 decoder, as on the wire
    int32_t dev_model = 0;
    int32_t id = 0;        // 0 when the reply was too short to carry it
    char version[32] = {};
    int32_t from_broadcast = 0;
};

// A node's user-defined information; the node's IP and MAC travel beside it.
struct UserDefInfo
{
    char name[64] = {};
    char extra[16] = {};
};

// Video input attributes; video output attributes use the same record.
struct ViAttrNode
{
    char ip[20] = {};
    char mac[20] = {};
    int32_t type = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t chn = 0;
    int32_t rate = 0;
};
using VoAttrNode = ViAttrNode;

// Video encoder attributes reported by a node.
struct VencAttrNode
{
    char ip[20] = {};
    char mac[20] = {};
    int32_t param = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t fps = 0;
    int32_t tag = 0;
};

// The on-line state of one decoder node as the poller keeps it.
struct DevNetState
{
    char ip[20] = {};
    int32_t state = 0; // 1 on line, 0 not
};

// The encoding attributes one encoder reported to the encoder poll; a stream the
// reply did not describe keeps zeros.
struct AllVencAttrNode
{
    char ip[40] = {}; // the reply's sender
    int32_t width = 0;
    int32_t height = 0;
    int32_t fps = 0;
    int32_t sub_width = 0;
    int32_t sub_height = 0;
    int32_t sub_rate = 0;
};

Q_DECLARE_METATYPE(SearchNode)
Q_DECLARE_METATYPE(UserDefInfo)
Q_DECLARE_METATYPE(ViAttrNode)
Q_DECLARE_METATYPE(VencAttrNode)
Q_DECLARE_METATYPE(DevNetState)
Q_DECLARE_METATYPE(AllVencAttrNode)
