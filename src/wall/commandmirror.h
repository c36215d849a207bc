#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

// The one road of mirrored commands to the management nodes, shared by walls and
// matrices: SyncTcpJsonDataProcManager::sendJsonData unless a test records the calls.
// The default sender adds "wallid", "walltype" and, for wall type 0, "outputip" to the
// object it gets.
namespace CommandMirror {

using Sender = std::function<bool(QJsonObject &obj, int wallId, int wallType, const QString &outputIp)>;

// An empty function restores the default sender.
void setSender(Sender sender);
bool send(QJsonObject &command, int wallId, int wallType, const QString &outputIp);

} // namespace CommandMirror
