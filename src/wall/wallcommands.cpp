/*
 * Turns records and plain values into JSON command objects, each paired with the receivers it goes
 * to. The builders keep no state and send nothing. They start from an object holding "cmd", add
 * their keys and return the copies in sending order, with the management copy last wherever there
 * are others. Where receivers need different keys, the object is copied at the moment it holds
 * just the shared ones, so the order of inserts and copies decides who gets which key. The window,
 * audio and scene forms that carry a stream share one relay rule, and wireText makes the final
 * bytes from an object.
 */
#include "wall/wallcommands.h"
#include "base/helpers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace WallCommands {

namespace {

// Gives a builder its starting object. The command word is read as Latin-1, so cmd has to be a
// plain literal like those used here.
QJsonObject named(const char *cmd)
{
    return QJsonObject{{QStringLiteral("cmd"), QString::fromLatin1(cmd)}};
}

// Shared body of the call and delete commands, which differ only in the command word. For scene 7
// the wall gets id 7 with type 1, the audio nodes id 7 with type 2, and the management nodes id 7
// alone.
Copies sceneCommand(const char *cmd, int sceneId)
{
    QJsonObject wall = named(cmd);
    wall.insert(QStringLiteral("id"), sceneId);
    // Both copies are taken before "type" goes in. Copied later, the management object would carry
    // the wall's type, which it must not have.
    QJsonObject audio = wall;
    QJsonObject mirror = wall;
    wall.insert(QStringLiteral("type"), 1);
    audio.insert(QStringLiteral("type"), 2);
    return {{Target::Wall, wall}, {Target::AudioNodes, audio}, {Target::Mirror, mirror}};
}

} // namespace

// QJsonObject keeps its keys sorted, so the order of the insert calls in the builders has no
// effect on the text. The compact form adds no spaces or line breaks.
QByteArray wireText(const QJsonObject &command)
{
    return QJsonDocument(command).toJson(QJsonDocument::Compact);
}

// Rows without an address are skipped, so a position in the result need not match the position in
// nodes: with addresses A, none, B the second entry is B.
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

// Same filter as nodeTargets, for the audio rows; an empty result means no row has an address.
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

// One object serves both receivers, so a key added here reaches the wall and the management nodes
// alike.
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

// Not built through sceneCommand because there is no scene id and the wall's type is 0 instead of
// 1. The management nodes get their own form from buildMirrorClearScenesCmd.
Copies buildClearScenesCmd()
{
    QJsonObject wall = named("clearscenes");
    QJsonObject audio = wall;
    wall.insert(QStringLiteral("type"), 0);
    audio.insert(QStringLiteral("type"), 2);
    return {{Target::Wall, wall}, {Target::AudioNodes, audio}};
}

// A negative windowId stands for audio without a window and leaves "id" out of both copies, unlike
// buildCloseAudioCmd. The type is the caller's value as given; the relay rule is not applied.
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
    // The management copy starts as the audio object, and insert then adds "id" or overwrites it
    // with the same value. With windowId -1 the audio nodes see no "id" while the management nodes
    // see -1.
    QJsonObject mirror = audio;
    mirror.insert(QStringLiteral("id"), windowId);
    return {{Target::AudioNodes, audio}, {Target::Mirror, mirror}};
}

Copies buildCheckCmd(const std::vector<WindowInfo> &rows)
{
    // An empty list leaves out the "ids" key itself, so the receiver gets a bare "check" and not
    // an empty array. Sizes go under "w" and "h" here, not "width" and "height" as in the open and
    // change commands.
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

// insert replaces a key that already exists, so this has to run after any other "ip" was set.
// buildSyncSceneVideoCmd relies on that to put streamIp in place of the row's own address.
void applyRelayAddress(QJsonObject &command, const QString &streamIp)
{
    command.insert(QStringLiteral("port"), 9705);
    command.insert(QStringLiteral("ip"), streamIp);
}

// The stream is a separate argument, so a caller can send another one than the source record
// names. Both addresses, main and sub, go along whichever stream is chosen.
QJsonObject openWindowKeys(int windowId, QRect rect, const SourceInfo &source, int stream, int winType,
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
    command.insert(QStringLiteral("stream"), stream);
    command.insert(QStringLiteral("wintype"), winType);
    // Only the exact value 1 counts as relayed; any other b_server value takes the direct branch.
    applyRelayRule(command, source.b_server == 1, source.type, streamIp);
    return command;
}

// The relay test comes first, so a relayed camera (type 5) gets type 1, not 2. In the direct
// branch "port" and "ip" are left untouched, so an "ip" the caller set earlier stays in the
// command.
void applyRelayRule(QJsonObject &command, bool relayed, int sourceType, const QString &streamIp)
{
    if (relayed) {
        applyRelayAddress(command, streamIp);
        command.insert(QStringLiteral("type"), 1);
    } else {
        command.insert(QStringLiteral("type"), sourceType == 5 ? 2 : 0);
    }
}

Copies buildOpenWindowCmd(int windowId, QRect rect, const SourceInfo &source, int level, int winType, int protocol,
                          const QString &streamIp)
{
    // The source's own stream flag is sent as the stream. "type" comes from the relay rule while
    // "source_type" below is the raw record value: a direct camera goes out with type 2 and
    // source_type 5.
    QJsonObject command = openWindowKeys(windowId, rect, source, source.stream_type, winType, streamIp);
    command.insert(QStringLiteral("level"), level);
    command.insert(QStringLiteral("protocol"), protocol);
    command.insert(QStringLiteral("source_type"), source.type);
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
    // Copied after the relay rule ran, so the management nodes get the same type, port and address
    // as the audio nodes; only "id" can differ.
    QJsonObject mirror = command;
    mirror.insert(QStringLiteral("id"), audio.win_id);
    return {{Target::AudioNodes, command}, {Target::Mirror, mirror}};
}

// In each pair first is the window id and second its level; swapping them still compiles. An empty
// list is sent as an empty "list" array, not left out.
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

// Position and size are sent exactly as rect holds them. Scaling, alignment and limits have to be
// applied before the call.
Copies buildChangeWindowCmd(int windowId, QRect rect)
{
    QJsonObject command = named("changewindow");
    command.insert(QStringLiteral("id"), windowId);
    command.insert(QStringLiteral("x"), rect.x());
    command.insert(QStringLiteral("y"), rect.y());
    command.insert(QStringLiteral("width"), rect.width());
    command.insert(QStringLiteral("height"), rect.height());
    return {{Target::Wall, command}, {Target::Mirror, command}};
}

Copies buildCloseWindowCmd(int windowId)
{
    QJsonObject command = named("closewindow");
    command.insert(QStringLiteral("id"), windowId);
    return {{Target::Wall, command}, {Target::Mirror, command}};
}

// The direction is carried by the command word alone; any non-zero raise, negative ones included,
// gives "top".
Copies buildTopBottomCmd(int windowId, int raise)
{
    QJsonObject command = named(raise != 0 ? "top" : "bottom");
    command.insert(QStringLiteral("id"), windowId);
    return {{Target::Wall, command}};
}

Copies buildSaveSceneCmd(int sceneId, const QString &name)
{
    QJsonObject wall = named("savescene");
    wall.insert(QStringLiteral("id"), sceneId);
    // The copies are taken in stages: audio before "name" is added, the management copy after
    // "name" but before "type". Moving either line changes which keys that receiver gets.
    QJsonObject audio = wall;
    wall.insert(QStringLiteral("name"), name);
    QJsonObject mirror = wall;
    wall.insert(QStringLiteral("type"), 1);
    audio.insert(QStringLiteral("type"), 2);
    return {{Target::Wall, wall}, {Target::AudioNodes, audio}, {Target::Mirror, mirror}};
}

// The scene goes under "id" and the wall under "wall_id". All three receivers get the same object,
// without the "type" that tells wall and audio apart in the save command.
Copies buildSyncSceneCmd(int wallId, int sceneId, const QString &name)
{
    QJsonObject command = named("syncscene");
    command.insert(QStringLiteral("id"), sceneId);
    command.insert(QStringLiteral("wall_id"), wallId);
    command.insert(QStringLiteral("name"), name);
    return {{Target::Wall, command}, {Target::AudioNodes, command}, {Target::Mirror, command}};
}

// b_server, not the stored source_type, decides whether the row is relayed. A direct camera row
// has code 2, is passed to the relay rule as 5 and comes back as type 2; without that mapping it
// would be sent as type 0. "source_type" itself keeps the stored code.
Copies buildSyncSceneVideoCmd(const SceneWindowInfo &row, int protocol, const QString &streamIp)
{
    QJsonObject command = named("syncscenevideo");
    command.insert(QStringLiteral("id"), row.id);
    command.insert(QStringLiteral("sceneid"), row.scene_id);
    command.insert(QStringLiteral("x"), row.left);
    command.insert(QStringLiteral("y"), row.top);
    command.insert(QStringLiteral("width"), row.width);
    command.insert(QStringLiteral("height"), row.height);
    command.insert(QStringLiteral("source_type"), row.source_type);
    command.insert(QStringLiteral("devid"), row.input_id);
    command.insert(QStringLiteral("url"), fieldText(row.media_url));
    command.insert(QStringLiteral("suburl"), fieldText(row.sub_media_url));
    command.insert(QStringLiteral("stream"), row.stream_type);
    command.insert(QStringLiteral("protocol"), protocol);
    command.insert(QStringLiteral("level"), row.level);
    // Holds for direct rows only: when the row is relayed, the relay rule below overwrites this
    // with streamIp.
    command.insert(QStringLiteral("ip"), fieldText(row.server_ip));
    command.insert(QStringLiteral("b_server"), row.b_server);
    // Scene rows store the camera code 2 where a source record has type 5.
    applyRelayRule(command, row.b_server == 1, row.source_type == 2 ? 5 : row.source_type, streamIp);
    return {{Target::Wall, command}, {Target::Mirror, command}};
}

Copies buildSyncSceneAudioCmd(const AudioStateInfo &row, int protocol, const QString &streamIp)
{
    // Filled with one of two different commands: a row with status 1 is pushed to the audio nodes,
    // and any other status tells them to delete instead.
    QJsonObject audio;
    if (row.status == 1) {
        audio = named("syncsceneaudio");
        if (row.win_id >= 0)
            audio.insert(QStringLiteral("id"), row.win_id);
        audio.insert(QStringLiteral("sceneid"), row.scene_id);
        audio.insert(QStringLiteral("source_type"), row.source_type);
        audio.insert(QStringLiteral("vol"), row.volume);
        audio.insert(QStringLiteral("url"), fieldText(row.source_url));
        audio.insert(QStringLiteral("protocol"), protocol);
        audio.insert(QStringLiteral("ip"), fieldText(row.server_ip));
        audio.insert(QStringLiteral("b_server"), row.b_server);
        applyRelayRule(audio, row.b_server == 1, row.source_type, streamIp);
    } else {
        audio = named("deletescene");
        audio.insert(QStringLiteral("sceneid"), row.scene_id);
        audio.insert(QStringLiteral("type"), 2);
    }
    // Built anew and not copied, because the keys mean something else here: "type" is the raw
    // source type, there is no "source_type" or "port", and "ip" stays the row's server address
    // even when it is relayed. The status goes along, so inactive rows reach the management nodes
    // too.
    QJsonObject mirror = named("syncsceneaudio");
    if (row.win_id >= 0)
        mirror.insert(QStringLiteral("id"), row.win_id);
    mirror.insert(QStringLiteral("sceneid"), row.scene_id);
    mirror.insert(QStringLiteral("type"), row.source_type);
    mirror.insert(QStringLiteral("vol"), row.volume);
    mirror.insert(QStringLiteral("url"), fieldText(row.source_url));
    mirror.insert(QStringLiteral("protocol"), protocol);
    mirror.insert(QStringLiteral("status"), row.status);
    mirror.insert(QStringLiteral("ip"), fieldText(row.server_ip));
    mirror.insert(QStringLiteral("b_server"), row.b_server);
    return {{Target::AudioNodes, audio}, {Target::Mirror, mirror}};
}

Copies buildMirrorClearScenesCmd()
{
    return {{Target::Mirror, named("clearscenes")}};
}

Copies buildSyncSceneFinishCmd()
{
    return {{Target::Mirror, named("syncscenefinish")}};
}

Copies buildClearOsdLabelCmd()
{
    QJsonObject command = named("clearosdlabel");
    command.insert(QStringLiteral("type"), 0);
    return {{Target::Wall, command}};
}

// Drops the first character whatever it is, so "#ff102030" becomes "0xff102030". Text without the
// leading "#" would lose a digit, and empty text gives just "0x".
QString osdColor(const QString &color)
{
    return QStringLiteral("0x") + color.mid(1);
}

namespace {

// value x wall side / reference side, in 64 bits; unscaled without a reference side.
qint64 scaled(int value, int wallSide, int referenceSide)
{
    // Also keeps the division below from dividing by zero.
    if (referenceSide <= 0)
        return value;
    // Multiplying first keeps the precision: 100 on a 1920 reference and a 3840 wall gives 384000
    // / 1920 = 200, while dividing first would give 0. The fraction is cut off towards 0.
    return qint64(value) * qint64(wallSide) / qint64(referenceSide);
}

} // namespace

// Only the positions are scaled; width, height and font size go out as stored, whatever the wall's
// size.
Copies buildSetOsdLabelCmd(const QVector<MarkInfo> &marks, int wallWidth, int wallHeight, int referenceWidth,
                           int referenceHeight)
{
    if (marks.isEmpty())
        return {};
    QJsonArray data;
    for (int i = 0; i < marks.size(); ++i) {
        const MarkInfo &mark = marks[i];
        QJsonObject label;
        label.insert(QStringLiteral("type"), 0);
        label.insert(QStringLiteral("status"), 1);
        // The id is the mark's place in the list, counted from 0, so reordering or removing marks
        // changes the ids of those after them.
        label.insert(QStringLiteral("id"), i);
        label.insert(QStringLiteral("x"), scaled(mark.x, wallWidth, referenceWidth));
        label.insert(QStringLiteral("y"), scaled(mark.y, wallHeight, referenceHeight));
        label.insert(QStringLiteral("width"), mark.w);
        label.insert(QStringLiteral("height"), mark.h);
        label.insert(QStringLiteral("fontsize"), mark.font);
        label.insert(QStringLiteral("text"), fieldText(mark.text));
        label.insert(QStringLiteral("fcolor"), osdColor(fieldText(mark.fcolor)));
        // An opacity of exactly 1 keeps this value, whose alpha digits are 00, and the mark's own
        // background colour is ignored. Any other opacity takes the stored colour with the alpha
        // it contains; the opacity number itself is not sent.
        QString background = QStringLiteral("0x00000000");
        if (mark.opacity != 1) {
            background = osdColor(fieldText(mark.bcolor));
            // Opaque black goes out as 0xff010101.
            if (background == QLatin1String("0xff000000"))
                background = QStringLiteral("0xff010101");
        }
        label.insert(QStringLiteral("bcolor"), background);
        data.append(label);
    }
    QJsonObject command = named("setosdlabel");
    command.insert(QStringLiteral("data"), data);
    return {{Target::Wall, command}};
}

} // namespace WallCommands
