#include "wall/wallcommands.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace WallCommands {

namespace {

// A fixed-size text field up to its terminating zero (or its end), as UTF-8.
template <std::size_t N>
QString fieldText(const char (&field)[N])
{
    return QString::fromUtf8(field, int(strnlen(field, N)));
}

QJsonObject named(const char *cmd)
{
    return QJsonObject{{QStringLiteral("cmd"), QString::fromLatin1(cmd)}};
}

Copies sceneCommand(const char *cmd, int sceneId)
{
    QJsonObject wall = named(cmd);
    wall.insert(QStringLiteral("id"), sceneId);
    QJsonObject audio = wall;
    QJsonObject mirror = wall;
    wall.insert(QStringLiteral("type"), 1);
    audio.insert(QStringLiteral("type"), 2);
    return {{Target::Wall, wall}, {Target::AudioNodes, audio}, {Target::Mirror, mirror}};
}

} // namespace

QByteArray wireText(const QJsonObject &command)
{
    return QJsonDocument(command).toJson(QJsonDocument::Compact);
}

QStringList nodeTargets(const std::vector<WallNodeInfo> &nodes)
{
    QStringList ips;
    for (const WallNodeInfo &node : nodes) {
        const QString ip = fieldText(node.ip);
        if (!ip.isEmpty())
            ips.append(ip);
    }
    return ips;
}

QStringList audioTargets(const std::vector<WallAudioNode> &nodes)
{
    QStringList ips;
    for (const WallAudioNode &node : nodes) {
        const QString ip = fieldText(node.ip);
        if (!ip.isEmpty())
            ips.append(ip);
    }
    return ips;
}

Copies buildSwitchVideoCmd(int windowId, int stream)
{
    QJsonObject command = named("switchvideo");
    command.insert(QStringLiteral("id"), windowId);
    command.insert(QStringLiteral("stream"), stream);
    return {{Target::Wall, command}, {Target::Mirror, command}};
}

Copies buildClearWindowsCmd()
{
    const QJsonObject command = named("clearwindows");
    return {{Target::Wall, command}, {Target::Mirror, command}};
}

Copies buildCallSceneCmd(int sceneId)
{
    return sceneCommand("callscene", sceneId);
}

Copies buildDeleteSceneCmd(int sceneId)
{
    return sceneCommand("deletescene", sceneId);
}

Copies buildClearScenesCmd()
{
    QJsonObject wall = named("clearscenes");
    QJsonObject audio = wall;
    wall.insert(QStringLiteral("type"), 0);
    audio.insert(QStringLiteral("type"), 2);
    return {{Target::Wall, wall}, {Target::AudioNodes, audio}};
}

Copies buildAdjustAudioCmd(int volume, const QString &url, int windowId, int type)
{
    QJsonObject command = named("adjustaudio");
    if (windowId >= 0)
        command.insert(QStringLiteral("id"), windowId);
    command.insert(QStringLiteral("type"), type);
    command.insert(QStringLiteral("vol"), volume);
    command.insert(QStringLiteral("url"), url);
    return {{Target::AudioNodes, command}, {Target::Mirror, command}};
}

Copies buildCloseAudioCmd(const QString &url, int windowId)
{
    QJsonObject audio = named("closeaudio");
    if (windowId >= 0)
        audio.insert(QStringLiteral("id"), windowId);
    audio.insert(QStringLiteral("url"), url);
    QJsonObject mirror = audio;
    mirror.insert(QStringLiteral("id"), windowId);
    return {{Target::AudioNodes, audio}, {Target::Mirror, mirror}};
}

Copies buildCheckCmd(const std::vector<WindowInfo> &rows)
{
    QJsonObject command = named("check");
    if (!rows.empty()) {
        QJsonArray ids;
        for (const WindowInfo &row : rows) {
            ids.append(QJsonObject{{QStringLiteral("id"), row.id},
                                   {QStringLiteral("x"), row.left},
                                   {QStringLiteral("y"), row.top},
                                   {QStringLiteral("w"), row.width},
                                   {QStringLiteral("h"), row.height}});
        }
        command.insert(QStringLiteral("ids"), ids);
    }
    return {{Target::Wall, command}};
}

void applyRelayRule(QJsonObject &command, bool relayed, int sourceType, const QString &streamIp)
{
    if (relayed) {
        command.insert(QStringLiteral("port"), 9705);
        command.insert(QStringLiteral("ip"), streamIp);
        command.insert(QStringLiteral("type"), 1);
    } else {
        command.insert(QStringLiteral("type"), sourceType == 5 ? 2 : 0);
    }
}

Copies buildOpenWindowCmd(int windowId, QRect rect, const SourceInfo &source, int level, int winType, int protocol,
                          const QString &streamIp)
{
    QJsonObject command = named("openwindow");
    command.insert(QStringLiteral("id"), windowId);
    command.insert(QStringLiteral("x"), rect.x());
    command.insert(QStringLiteral("y"), rect.y());
    command.insert(QStringLiteral("width"), rect.width());
    command.insert(QStringLiteral("height"), rect.height());
    command.insert(QStringLiteral("devid"), source.dev_id);
    command.insert(QStringLiteral("source_id"), fieldText(source.id));
    command.insert(QStringLiteral("url"), fieldText(source.media_url));
    command.insert(QStringLiteral("suburl"), fieldText(source.sub_media_url));
    command.insert(QStringLiteral("stream"), source.stream_type);
    command.insert(QStringLiteral("wintype"), winType);
    command.insert(QStringLiteral("level"), level);
    command.insert(QStringLiteral("protocol"), protocol);
    command.insert(QStringLiteral("source_type"), source.type);
    applyRelayRule(command, source.b_server == 1, source.type, streamIp);
    Copies copies{{Target::Wall, command}};
    // A window re-created from its stored row is already known to the other PCs.
    if (winType == 0)
        copies.append({Target::Mirror, command});
    return copies;
}

Copies buildOpenAudioCmd(const AudioStateInfo &audio, const QString &streamIp)
{
    QJsonObject command = named("openaudio");
    if (audio.win_id >= 0)
        command.insert(QStringLiteral("id"), audio.win_id);
    command.insert(QStringLiteral("source_type"), audio.source_type);
    command.insert(QStringLiteral("vol"), audio.volume);
    command.insert(QStringLiteral("url"), fieldText(audio.source_url));
    applyRelayRule(command, audio.b_server == 1, audio.source_type, streamIp);
    QJsonObject mirror = command;
    mirror.insert(QStringLiteral("id"), audio.win_id);
    return {{Target::AudioNodes, command}, {Target::Mirror, mirror}};
}

Copies buildUpdateWinLevelCmd(int raise, const QVector<QPair<int, int>> &levels)
{
    QJsonObject command = named("updatewinlevel");
    command.insert(QStringLiteral("raise"), raise);
    QJsonArray list;
    for (const QPair<int, int> &entry : levels)
        list.append(QJsonObject{{QStringLiteral("id"), entry.first}, {QStringLiteral("level"), entry.second}});
    command.insert(QStringLiteral("list"), list);
    return {{Target::Mirror, command}};
}

} // namespace WallCommands
