/*
 * Turns stored walls, scenes, windows and audio rows into the JSON objects that describe them to a
 * node. Each builder starts from plain, which sets "cmd", and adds its own keys; live and saved
 * windows share one helper for the keys they have in common. The functions keep no state and send
 * nothing, so the order in which commands go out is the caller's business. Inside a builder order
 * does matter where a relay is involved, because the relay keys replace ones set before.
 */
#include "net/replaycommands.h"

#include <QJsonArray>

namespace ReplayCommands {

namespace {

// A relayed stream is fetched from the stream server instead of its source.
void addRelay(QJsonObject &object, int bServer, const QString &streamIp)
{
    // Any value but 1 leaves the object untouched, without "port" and "ip" keys.
    if (bServer != 1)
        return;
    object.insert(QStringLiteral("port"), kRelayPort);
    object.insert(QStringLiteral("ip"), streamIp);
    // insert replaces the value of an existing key, so this overrides the "type" that openWindow
    // or openAudio has set. Called before them, it would lose its own value instead.
    object.insert(QStringLiteral("type"), 1);
}

// The keys a live and a saved window share: its id, rectangle, stream addresses and
// which of them plays.
template<class Window>
void addWindow(QJsonObject &object, const Window &window)
{
    object.insert(QStringLiteral("id"), window.id);
    object.insert(QStringLiteral("x"), window.left);
    object.insert(QStringLiteral("y"), window.top);
    object.insert(QStringLiteral("width"), window.width);
    object.insert(QStringLiteral("height"), window.height);
    object.insert(QStringLiteral("url"), fieldText(window.media_url));
    object.insert(QStringLiteral("suburl"), fieldText(window.sub_media_url));
    object.insert(QStringLiteral("stream"), window.stream_type);
}

} // namespace

QJsonObject plain(const char *name)
{
    QJsonObject object;
    object.insert(QStringLiteral("cmd"), QLatin1String(name));
    return object;
}

QJsonObject setProtocol(int protocol)
{
    QJsonObject object = plain("setprotocol");
    object.insert(QStringLiteral("protocol"), protocol);
    return object;
}

QJsonObject setVoAttr(int width, int height, int hz)
{
    QJsonObject object = plain("setvoattr");
    object.insert(QStringLiteral("chn"), 0);
    object.insert(QStringLiteral("width"), width);
    object.insert(QStringLiteral("height"), height);
    object.insert(QStringLiteral("hz"), hz);
    return object;
}

QJsonObject setKeyLock()
{
    QJsonObject object = plain("setkeylock");
    object.insert(QStringLiteral("lock"), 1);
    return object;
}

QJsonObject setStreamDelay(int nodeRLevel)
{
    QJsonObject object = plain("setstreamdelay");
    // Widened before the sum and the product: level 2 gives 100000, while level 214741 gives
    // 2147490000, which no longer fits a 32-bit int.
    object.insert(QStringLiteral("streamdelay"), (qint64(nodeRLevel) + 8) * 10000);
    return object;
}

QString wallMulticastAddress(int wallId)
{
    const unsigned id = static_cast<unsigned>(wallId);
    return QString::asprintf("%u.%u.%u.%u", 239u, 1u, (id >> 8) + 1, id & 0xFFu);
}

QJsonObject newWall(const WallData &wall, const WallNodeInfo &cell, const std::vector<WallNodeInfo> &cells)
{
    // The whole cell list goes into the command for every decoder of the wall; the top-level "row"
    // and "col" tell the receiver which of these cells is its own.
    QJsonArray allres;
    for (const WallNodeInfo &each : cells) {
        QJsonObject res;
        res.insert(QStringLiteral("col"), each.col);
        res.insert(QStringLiteral("row"), each.row);
        res.insert(QStringLiteral("width"), each.width);
        res.insert(QStringLiteral("height"), each.height);
        allres.append(res);
    }
    QJsonObject object = plain("newwall");
    object.insert(QStringLiteral("id"), wall.id);
    object.insert(QStringLiteral("row"), cell.row);
    object.insert(QStringLiteral("col"), cell.col);
    object.insert(QStringLiteral("type"), wall.screen_type);
    object.insert(QStringLiteral("rows"), wall.rows);
    object.insert(QStringLiteral("cols"), wall.cols);
    object.insert(QStringLiteral("ledw"), wall.ledw);
    object.insert(QStringLiteral("ledh"), wall.ledh);
    object.insert(QStringLiteral("allres"), allres);
    object.insert(QStringLiteral("timing"), wall.timing);
    // With timing 0 every decoder runs the wall's unit size at 60 Hz; otherwise its own
    // cell size at the wall's rate.
    const bool ownTiming = wall.timing != 0;
    // With a unit width of 1920 and a cell width of 1280, timing 0 sends 1920 and ignores wall.hz,
    // while any other timing sends 1280 and wall.hz.
    object.insert(QStringLiteral("w"), ownTiming ? cell.width : wall.unitw);
    object.insert(QStringLiteral("h"), ownTiming ? cell.height : wall.unith);
    object.insert(QStringLiteral("hz"), ownTiming ? wall.hz : 60);
    object.insert(QStringLiteral("multiport"), kWallMulticastPort);
    // Depends on the wall id alone, so all decoders of one wall are given the same group and port.
    object.insert(QStringLiteral("multiaddr"), wallMulticastAddress(wall.id));
    return object;
}

QJsonObject syncScene(const SceneInfo &scene)
{
    QJsonObject object = plain("syncscene");
    object.insert(QStringLiteral("id"), scene.id);
    object.insert(QStringLiteral("name"), fieldText(scene.name));
    return object;
}

QJsonObject syncSceneVideo(const SceneWindowInfo &window, int protocol)
{
    QJsonObject object = plain("syncscenevideo");
    addWindow(object, window);
    object.insert(QStringLiteral("sceneid"), window.scene_id);
    // The source type goes out as stored here; openWindow renumbers it for live windows.
    object.insert(QStringLiteral("type"), window.source_type);
    object.insert(QStringLiteral("protocol"), protocol);
    return object;
}

QJsonObject syncSceneAudio(const AudioStateInfo &audio, int protocol)
{
    // A row with any other status turns into a removal that names only the scene and type 2; its
    // window, volume and address are not sent.
    if (audio.status != 1) {
        QJsonObject object = plain("deletescene");
        object.insert(QStringLiteral("sceneid"), audio.scene_id);
        object.insert(QStringLiteral("type"), 2);
        return object;
    }
    QJsonObject object = plain("syncsceneaudio");
    // A negative win_id means the "id" key is left out altogether; 0 is a valid id and is sent.
    if (audio.win_id >= 0)
        object.insert(QStringLiteral("id"), audio.win_id);
    object.insert(QStringLiteral("sceneid"), audio.scene_id);
    object.insert(QStringLiteral("type"), audio.source_type);
    object.insert(QStringLiteral("vol"), audio.volume);
    object.insert(QStringLiteral("url"), fieldText(audio.source_url));
    object.insert(QStringLiteral("protocol"), protocol);
    return object;
}

QJsonObject openWindow(const WindowInfo &window, int protocol, const QString &streamIp)
{
    QJsonObject object = plain("openwindow");
    addWindow(object, window);
    object.insert(QStringLiteral("devid"), window.input_id);
    object.insert(QStringLiteral("source_id"), fieldText(window.source_id));
    object.insert(QStringLiteral("wintype"), 0);
    object.insert(QStringLiteral("protocol"), protocol);
    // Source types as the decoders number them: encoder channels 0, stream-server
    // sources 2, the rest as stored.
    int type = window.source_type;
    // The else keeps the two mappings apart: 1 becomes 0, 5 becomes 2, and 3, for example, stays
    // 3.
    if (type == 1)
        type = 0;
    else if (type == 5)
        type = 2;
    object.insert(QStringLiteral("type"), type);
    // Has to follow the "type" insert above: a relayed window of source type 5 first gets 2 and
    // ends up with 1.
    addRelay(object, window.b_server, streamIp);
    return object;
}

QJsonObject openAudio(const AudioStateInfo &audio, const QString &streamIp)
{
    QJsonObject object = plain("openaudio");
    if (audio.win_id >= 0)
        object.insert(QStringLiteral("id"), audio.win_id);
    object.insert(QStringLiteral("source_type"), audio.source_type);
    object.insert(QStringLiteral("vol"), audio.volume);
    object.insert(QStringLiteral("url"), fieldText(audio.source_url));
    // Differs from openWindow, which passes other source types through: here a source type of 3
    // gives 0. The stored number still travels in "source_type".
    object.insert(QStringLiteral("type"), audio.source_type == 5 ? 2 : 0);
    addRelay(object, audio.b_server, streamIp);
    return object;
}

} // namespace ReplayCommands
