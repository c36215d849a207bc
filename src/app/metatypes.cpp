#include "app/metatypes.h"

#include "sources/respmsg.h"

#include <QList>
#include <QMetaType>
#include <QString>

void registerMetaTypes()
{
    // Keep this order: the lists of texts, the node records of the binary device
    // protocol (SearchNode, UserDefInfo, ViAttrNode, VoAttrNode as a second name of
    // ViAttrNode, VencAttrNode), the camera client's reply, then AllVencAttrNode.
    qRegisterMetaType<QList<QString>>("QList<QString>");
    qRegisterMetaType<RespMsg>("RespMsg");
}
