#include "app/metatypes.h"

#include "net/noderecords.h"
#include "sources/reqmsg.h"
#include "sources/respmsg.h"

#include <QList>
#include <QMetaType>
#include <QString>

void registerMetaTypes()
{
    // Keep this order: the lists of texts, the node records of the binary device
    // protocol (SearchNode, UserDefInfo, ViAttrNode, VoAttrNode as a second name of
    // ViAttrNode, VencAttrNode), the camera client's reply and request, then AllVencAttrNode.
    qRegisterMetaType<QList<QString>>("QList<QString>");
    qRegisterMetaType<SearchNode>("SearchNode");
    qRegisterMetaType<UserDefInfo>("UserDefInfo");
    qRegisterMetaType<ViAttrNode>("ViAttrNode");
    qRegisterMetaType<VoAttrNode>("VoAttrNode");
    qRegisterMetaType<VencAttrNode>("VencAttrNode");
    qRegisterMetaType<RespMsg>("RespMsg");
    qRegisterMetaType<ReqMsg>("ReqMsg");
    qRegisterMetaType<AllVencAttrNode>("AllVencAttrNode");
}
