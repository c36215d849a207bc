#pragma once

#include "fakenode.h"
#include "net/nodecommand.h"

#include <QJsonObject>
#include <QStringList>

// Sends {"cmd":"fence"} to the node's command port and returns the texts it received
// from index *seen up to that fence, so that everything sent to it before has arrived;
// *seen moves past the fence. {"no fence"} when the fence does not come within 3 s.
inline QStringList commandsUntilFence(FakeNode &node, int *seen)
{
    const QByteArray fence = R"({"cmd":"fence"})";
    sendJsonToNode(node.ip(), QJsonObject{{"cmd", "fence"}});
    for (int tries = 0; tries < 300; ++tries) {
        const QList<FakeDatagram> got = node.commands();
        for (int k = *seen; k < got.size(); ++k) {
            if (got[k].bytes == fence) {
                QStringList out;
                for (int i = *seen; i < k; ++i)
                    out << QString::fromUtf8(got[i].bytes);
                *seen = k + 1;
                return out;
            }
        }
        node.waitCommands(got.size() + 1, 10);
    }
    return {QStringLiteral("no fence")};
}
