/*
 * Turns window, audio, scene and background records into JSON objects, each paired with the place
 * it goes to. The builders return lists of copies and leave the sending to send(), which walks a
 * list front to back, so the order in which a builder appends is the order in which the commands
 * leave. Helpers supply the recurring shapes: a bare command, a pair for decoder and mirror, and a
 * fan-out to several outputs. Nothing is remembered between calls, so a sequence such as clearing,
 * syncing and finishing scenes is up to the caller.
 */
#include "matrix/matrixcommands.h"

#include "base/helpers.h"

#include "net/nodecommand.h"
#include "wall/commandmirror.h"
#include "wall/wallcommands.h"

#include <QJsonArray>

#include <cstring>

namespace MatrixCommands {

namespace {

// The name is read as Latin-1, so keep to ASCII literals: each byte of a UTF-8 name would become a
// character of its own.
QJsonObject named(const char *cmd)
{
    return QJsonObject{{QStringLiteral("cmd"), QString::fromLatin1(cmd)}};
}

// The empty address in the first copy makes send() fall back to the output it is given. Both
// copies start from the same object but are separate values, so changing one later leaves the
// other alone.
Copies outputAndMirror(const QJsonObject &command)
{
    return {{Target::Output, command, QString()}, {Target::MirrorWithOutput, command, QString()}};
}

// Two addresses give three copies: one for each decoder, then the mirror's. With an empty list the
// mirror's copy is still made. As the decoder copies carry their own address, the caller can pass
// send() an empty output address, as the page does for scene calls.
Copies sceneToEveryOutput(const QJsonObject &command, const QStringList &outputIps)
{
    Copies copies;
    for (const QString &ip : outputIps)
        copies.append({Target::Output, command, ip});
    copies.append({Target::MirrorNoAddress, command, QString()});
    return copies;
}

QJsonObject audioCommand(const char *cmd, int windowId, const QString &url, int type)
{
    QJsonObject command = named(cmd);
    // 0 is a real window id and must be sent. A negative one, such as the -1 used for audio
    // without a window, leaves the key out altogether.
    if (windowId >= 0)
        command.insert(QStringLiteral("id"), windowId);
    command.insert(QStringLiteral("type"), type);
    command.insert(QStringLiteral("url"), url);
    return command;
}

} // namespace

Copies buildPageOpenWindowCmd(int windowId, QRect rect, const SourceInfo &source, int stream, int protocol,
                              int winType, const QString &streamIp)
{
    QJsonObject command = WallCommands::openWindowKeys(windowId, rect, source, stream, winType, streamIp);
    command.insert(QStringLiteral("protocol"), protocol);
    // The object is copied into the list here, so a key inserted into the command further down
    // would miss the decoder's copy.
    Copies copies{{Target::Output, command, QString()}};
    if (winType == 0)
        copies.append({Target::MirrorWithOutput, command, QString()});
    return copies;
}

Copies buildOpenWindowCmd(int windowId, QRect rect, const SourceInfo &source, int level, int winType,
                          const QString &streamIp)
{
    // A rect of 0 by 50 gives an empty list, for which send() does nothing, so callers need no
    // size check of their own. The page form has no such test and builds its command for whatever
    // rect it gets.
    if (rect.width() == 0 || rect.height() == 0)
        return {};
    QJsonObject command = WallCommands::openWindowKeys(windowId, rect, source, source.stream_type, winType, streamIp);
    command.insert(QStringLiteral("level"), level);
    Copies copies{{Target::Output, command, QString()}};
    if (winType == 0)
        copies.append({Target::MirrorWithOutput, command, QString()});
    return copies;
}

Copies buildPageCheckCmd(const std::vector<WindowInfo> &rows)
{
    QJsonObject command = named("check");
    QJsonArray ids;
    // Rows with ids 3 and 7 give "ids":[{"id":3},{"id":7}].
    for (const WindowInfo &row : rows)
        ids.append(QJsonObject{{QStringLiteral("id"), row.id}});
    if (!ids.isEmpty())
        command.insert(QStringLiteral("ids"), ids);
    return {{Target::Output, command, QString()}};
}

Copies buildCheckCmd(const std::vector<WindowInfo> &rows)
{
    QJsonObject command = named("check");
    QJsonArray ids;
    // The order of insertion here does not matter: QJsonObject keeps its keys sorted, so they are
    // written as h, id, w, x, y.
    for (const WindowInfo &row : rows)
        ids.append(QJsonObject{{QStringLiteral("id"), row.id},
                               {QStringLiteral("x"), row.left},
                               {QStringLiteral("y"), row.top},
                               {QStringLiteral("w"), row.width},
                               {QStringLiteral("h"), row.height}});
    if (!ids.isEmpty())
        command.insert(QStringLiteral("ids"), ids);
    return {{Target::Output, command, QString()}};
}

Copies buildCloseWindowCmd(int windowId)
{
    QJsonObject command = named("closewindow");
    command.insert(QStringLiteral("id"), windowId);
    return outputAndMirror(command);
}

Copies buildClearWindowsCmd(bool toOutput)
{
    const QJsonObject command = named("clearwindows");
    if (!toOutput)
        return {{Target::MirrorWithOutput, command, QString()}};
    return outputAndMirror(command);
}

Copies buildOpenAudioCmd(const AudioStateInfo &audio, const QString &streamIp)
{
    QJsonObject command = named("openaudio");
    if (audio.win_id >= 0)
        command.insert(QStringLiteral("id"), audio.win_id);
    command.insert(QStringLiteral("source_type"), audio.source_type);
    command.insert(QStringLiteral("url"), fieldText(audio.source_url));
    command.insert(QStringLiteral("vol"), audio.volume);
    // Runs before the pair is made, so whatever it changes in the command reaches the decoder and
    // the mirror alike. Only a b_server of exactly 1 counts as relayed.
    WallCommands::applyRelayRule(command, audio.b_server == 1, audio.source_type, streamIp);
    return outputAndMirror(command);
}

// The page also uses this with an empty url and window id -1 when it clears an output, which gives
// "closeaudio" with "type" 0, an empty "url" and no "id".
Copies buildPageCloseAudioCmd(const QString &url, int windowId)
{
    return {{Target::Output, audioCommand("closeaudio", windowId, url, 0), QString()}};
}

Copies buildCloseAudioCmd(const QString &url, int windowId)
{
    return outputAndMirror(audioCommand("closeaudio", windowId, url, 0));
}

// The type comes from the caller here, unlike the fixed 0 of the close commands.
Copies buildAdjustAudioCmd(int volume, const QString &url, int windowId, int type)
{
    QJsonObject command = audioCommand("adjustaudio", windowId, url, type);
    command.insert(QStringLiteral("vol"), volume);
    return outputAndMirror(command);
}

Copies buildSaveSceneCmd(const QStringList &outputIps, int sceneId, const QString &name)
{
    QJsonObject command = named("savescene");
    command.insert(QStringLiteral("id"), sceneId);
    command.insert(QStringLiteral("name"), name);
    return sceneToEveryOutput(command, outputIps);
}

Copies buildCallSceneCmd(const QStringList &outputIps, int sceneId)
{
    QJsonObject command = named("callscene");
    command.insert(QStringLiteral("id"), sceneId);
    return sceneToEveryOutput(command, outputIps);
}

Copies buildDeleteSceneCmd(const QStringList &outputIps, int sceneId)
{
    QJsonObject command = named("deletescene");
    command.insert(QStringLiteral("id"), sceneId);
    return sceneToEveryOutput(command, outputIps);
}

Copies buildClearScenesCmd()
{
    return {{Target::Output, named("clearscenes"), QString()}};
}

Copies buildMirrorClearScenesCmd()
{
    return {{Target::MirrorNoAddress, named("clearscenes"), QString()}};
}

Copies buildSyncSceneCmd(int sceneId, const QString &name)
{
    QJsonObject command = named("syncscene");
    command.insert(QStringLiteral("id"), sceneId);
    command.insert(QStringLiteral("name"), name);
    return {{Target::Output, command, QString()}};
}

Copies buildMirrorSyncSceneCmd(int sceneId, const QString &name)
{
    Copies copies = buildSyncSceneCmd(sceneId, name);
    // Index 0 is valid because buildSyncSceneCmd returns exactly one copy. If it ever returns
    // more, the others would keep their own target here.
    copies[0].target = Target::MirrorNoAddress;
    return copies;
}

// Some keys are named differently from the fields they carry: "devid" holds input_id and "stream"
// holds stream_type. The size goes out as "width" and "height", not as the "w" and "h" of
// buildCheckCmd.
Copies buildSyncSceneVideoCmd(const SceneWindowInfo &row, int protocol, const QString &streamIp)
{
    QJsonObject command = named("syncscenevideo");
    command.insert(QStringLiteral("b_server"), row.b_server);
    command.insert(QStringLiteral("devid"), row.input_id);
    command.insert(QStringLiteral("id"), row.id);
    command.insert(QStringLiteral("x"), row.left);
    command.insert(QStringLiteral("y"), row.top);
    command.insert(QStringLiteral("width"), row.width);
    command.insert(QStringLiteral("height"), row.height);
    command.insert(QStringLiteral("level"), row.level);
    command.insert(QStringLiteral("protocol"), protocol);
    command.insert(QStringLiteral("sceneid"), row.scene_id);
    command.insert(QStringLiteral("source_type"), row.source_type);
    command.insert(QStringLiteral("stream"), row.stream_type);
    command.insert(QStringLiteral("url"), fieldText(row.media_url));
    command.insert(QStringLiteral("suburl"), fieldText(row.sub_media_url));
    command.insert(QStringLiteral("ip"), fieldText(row.server_ip));
    // Must follow the insert of "ip" above: done earlier, the relay address would be overwritten
    // by the row's server_ip.
    if (row.b_server == 1)
        WallCommands::applyRelayAddress(command, streamIp);
    return outputAndMirror(command);
}

// Builds two separate objects instead of using outputAndMirror, because the decoder and the mirror
// get different keys and, for some rows, different commands. A row with status 0 and scene 5 sends
// the decoder "deletescene" with "sceneid" 5 and "type" 2, while the mirror still gets
// "syncsceneaudio" with "status" 0.
Copies buildSyncSceneAudioCmd(const AudioStateInfo &row, int protocol, const QString &streamIp)
{
    QJsonObject decoder;
    if (row.status == 1) {
        decoder = named("syncsceneaudio");
        if (row.win_id >= 0)
            decoder.insert(QStringLiteral("id"), row.win_id);
        decoder.insert(QStringLiteral("b_server"), row.b_server);
        decoder.insert(QStringLiteral("protocol"), protocol);
        decoder.insert(QStringLiteral("sceneid"), row.scene_id);
        decoder.insert(QStringLiteral("source_type"), row.source_type);
        decoder.insert(QStringLiteral("url"), fieldText(row.source_url));
        decoder.insert(QStringLiteral("vol"), row.volume);
        decoder.insert(QStringLiteral("ip"), fieldText(row.server_ip));
        // Applied to the decoder's object alone; the mirror's is built afresh below and so keeps
        // the row's own address.
        if (row.b_server == 1)
            WallCommands::applyRelayAddress(decoder, streamIp);
    } else {
        // The scene is named by "sceneid" here, whereas buildDeleteSceneCmd, which uses the same
        // command name, puts it under "id".
        decoder = named("deletescene");
        decoder.insert(QStringLiteral("sceneid"), row.scene_id);
        decoder.insert(QStringLiteral("type"), 2);
    }
    // Made for rows of every status, so "status" is what tells them apart. The source type travels
    // as "type" here but as "source_type" in the decoder's object.
    QJsonObject mirror = named("syncsceneaudio");
    if (row.win_id >= 0)
        mirror.insert(QStringLiteral("id"), row.win_id);
    mirror.insert(QStringLiteral("b_server"), row.b_server);
    mirror.insert(QStringLiteral("ip"), fieldText(row.server_ip));
    mirror.insert(QStringLiteral("protocol"), protocol);
    mirror.insert(QStringLiteral("sceneid"), row.scene_id);
    mirror.insert(QStringLiteral("status"), row.status);
    mirror.insert(QStringLiteral("type"), row.source_type);
    mirror.insert(QStringLiteral("url"), fieldText(row.source_url));
    mirror.insert(QStringLiteral("vol"), row.volume);
    return {{Target::Output, decoder, QString()}, {Target::MirrorWithOutput, mirror, QString()}};
}

Copies buildSyncSceneFinishCmd()
{
    return {{Target::MirrorNoAddress, named("syncscenefinish"), QString()}};
}

Copies buildClearBgImageCmd()
{
    return {{Target::Output, named("clearbgimage"), QString()}};
}

void send(const Copies &copies, const QString &outputIp, int matrixId)
{
    for (const Copy &copy : copies) {
        // The mirror adds its keys to the object it gets: each copy is its own.
        QJsonObject command = copy.object;
        // There is no default branch: a new Target needs its own case, or its copies would be
        // dropped without a word.
        switch (copy.target) {
        case Target::Output:
            sendJsonToNode(copy.address.isEmpty() ? outputIp : copy.address, command);
            break;
        case Target::MirrorWithOutput:
            CommandMirror::send(command, matrixId, 0, outputIp);
            break;
        case Target::MirrorNoAddress:
            // The outputIp given to send() is ignored for these copies, so a command for the whole
            // matrix never names a single output.
            CommandMirror::send(command, matrixId, 0, QString());
            break;
        }
    }
}

} // namespace MatrixCommands
