/*
 * Hands each mirrored command to a replaceable function kept in one process-wide static, or to the
 * TCP manager singleton while that function is empty, and returns the callee's result.
 */
#include "wall/commandmirror.h"

#include "net/synctcpjsondataprocmanager.h"

namespace CommandMirror {

namespace {

Sender &sender()
{
    static Sender current;
    return current;
}

} // namespace

void setSender(Sender next)
{
    sender() = std::move(next);
}

bool send(QJsonObject &command, int wallId, int wallType, const QString &outputIp)
{
    if (sender())
        return sender()(command, wallId, wallType, outputIp);
    return SyncTcpJsonDataProcManager::instance()->sendJsonData(command, wallId, wallType, outputIp);
}

} // namespace CommandMirror
