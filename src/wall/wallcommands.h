#pragma once

#include "db/gridsettingdata.h"
#include "db/sceneinfo.h"
#include "db/sourceinfo.h"
#include "db/wallnodetable.h"
#include "db/windowinfo.h"

#include <QByteArray>
#include <QJsonObject>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// The JSON commands a wall canvas sends, built without any widget: records in, the
// objects and where each one goes out. The canvas hands every copy, in order, to its
// senders; the nodes always hear a command before the management nodes, whose sender
// adds "wallid" and "walltype" to the object it gets.
namespace WallCommands {

enum class Target {
    Wall,       // every decoder node bound to a cell of the wall
    AudioNodes, // every audio output node of the wall
    Mirror      // the management nodes, which pass it on to the other operator PCs
};

struct Copy
{
    Target target;
    QJsonObject object;
};
using Copies = QVector<Copy>;

// The datagram text: compact JSON, keys in ascending order, UTF-8.
QByteArray wireText(const QJsonObject &command);

// Addresses of the cells (row, then column) or audio rows that have one, in list order.
// A node bound to several cells is listed once per cell.
QStringList nodeTargets(const std::vector<WallNodeInfo> &nodes);
QStringList audioTargets(const std::vector<WallAudioNode> &nodes);

// {"cmd":"switchvideo","id","stream"} to the wall, then the management nodes.
Copies buildSwitchVideoCmd(int windowId, int stream);
// {"cmd":"clearwindows"} to the wall, then the management nodes.
Copies buildClearWindowsCmd();
// "callscene" / "deletescene": "type" 1 to the wall, "type" 2 to the audio nodes, no
// "type" to the management nodes.
Copies buildCallSceneCmd(int sceneId);
Copies buildDeleteSceneCmd(int sceneId);
// "clearscenes": "type" 0 to the wall, "type" 2 to the audio nodes; nothing mirrored.
Copies buildClearScenesCmd();
// "adjustaudio" to the audio nodes and the same object to the management nodes; "id"
// only when windowId is 0 or more.
Copies buildAdjustAudioCmd(int volume, const QString &url, int windowId, int type);
// "closeaudio" to the audio nodes with "id" only when windowId is 0 or more; the
// management copy always carries "id".
Copies buildCloseAudioCmd(const QString &url, int windowId);
// "check" to the wall: "ids" holds {"h","id","w","x","y"} per row in the given order,
// and is left out when there are no rows.
Copies buildCheckCmd(const std::vector<WindowInfo> &rows);

// --- Window and audio forms ---
// The relay address of a relayed stream: "port" 9705 and "ip" = streamIp, replacing any
// "ip" set before.
void applyRelayAddress(QJsonObject &command, const QString &streamIp);
// The relay rule of the stream-carrying commands: a relayed source (relayed true) adds
// "port" 9705 and "ip" = streamIp and sets "type" 1; otherwise "type" is 2 for a camera
// source (type 5) and 0 for any other.
void applyRelayRule(QJsonObject &command, bool relayed, int sourceType, const QString &streamIp);
// The "openwindow" keys walls and matrix outputs share: the window's place, its source's
// addresses, the stream and window type, and the relay rule.
QJsonObject openWindowKeys(int windowId, QRect rect, const SourceInfo &source, int stream, int winType,
                           const QString &streamIp);
// "openwindow" to the wall; the management nodes get it only for winType 0 (a window the
// operator opens or changes), not for 1 (re-created from its stored row).
Copies buildOpenWindowCmd(int windowId, QRect rect, const SourceInfo &source, int level, int winType, int protocol,
                          const QString &streamIp);
// "openaudio" to the audio nodes ("id" only when the window id is 0 or more), then the
// same object with "id" always set to the management nodes.
Copies buildOpenAudioCmd(const AudioStateInfo &audio, const QString &streamIp);
// "updatewinlevel" to the management nodes only: "raise" and one {"id","level"} per
// (window id, level) pair in the given order.
Copies buildUpdateWinLevelCmd(int raise, const QVector<QPair<int, int>> &levels);
// --- End of the window and audio forms ---

// --- Window editing, scene and label forms ---
// {"cmd":"changewindow","id","x","y","width","height"} to the wall, then the management nodes.
Copies buildChangeWindowCmd(int windowId, QRect rect);
// {"cmd":"closewindow","id"} to the wall, then the management nodes.
Copies buildCloseWindowCmd(int windowId);
// "top" (raise non-zero) or "bottom" with "id", to the wall only.
Copies buildTopBottomCmd(int windowId, int raise);
// "savescene": "id", "name" and "type" 1 to the wall, "id" and "type" 2 to the audio
// nodes, "id" and "name" to the management nodes.
Copies buildSaveSceneCmd(int sceneId, const QString &name);
// One {"cmd":"syncscene","id","name","wall_id"} to the wall, the audio nodes and the
// management nodes.
Copies buildSyncSceneCmd(int wallId, int sceneId, const QString &name);
// "syncscenevideo" of a stored scene window to the wall, then the management nodes.
// The row's source_type is its stored code (1 relayed, 2 camera, 0 other), so a camera
// row that is not relayed gets "type" 2; a relayed row gets "port", "ip" = streamIp
// and "type" 1. "protocol" is the wall's.
Copies buildSyncSceneVideoCmd(const SceneWindowInfo &row, int protocol, const QString &streamIp);
// A stored scene audio row: "syncsceneaudio" to the audio nodes when its status is 1,
// else {"cmd":"deletescene","sceneid","type":2}; then in both cases a "syncsceneaudio"
// with "status" and "type" = the row's source type to the management nodes.
Copies buildSyncSceneAudioCmd(const AudioStateInfo &row, int protocol, const QString &streamIp);
// {"cmd":"clearscenes"} to the management nodes only (before the scenes are pushed again).
Copies buildMirrorClearScenesCmd();
// {"cmd":"syncscenefinish"} to the management nodes only.
Copies buildSyncSceneFinishCmd();
// {"cmd":"clearosdlabel","type":0} to the wall only.
Copies buildClearOsdLabelCmd();
// "setosdlabel" to the wall only, one entry of "data" per mark; nothing when there is no
// mark. Positions are scaled from the grid's reference size to the wall's (integer
// division, in 64 bits: stored layouts may come from other PCs); a reference side of 0
// or less leaves that coordinate unscaled.
Copies buildSetOsdLabelCmd(const QVector<MarkInfo> &marks, int wallWidth, int wallHeight, int referenceWidth,
                           int referenceHeight);
// The colour text a decoder reads: "#aarrggbb" with its "#" replaced by "0x".
QString osdColor(const QString &color);
// --- End of the window editing, scene and label forms ---

} // namespace WallCommands
