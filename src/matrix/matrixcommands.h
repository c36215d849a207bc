#pragma once

#include "db/sceneinfo.h"
#include "db/sourceinfo.h"
#include "db/windowinfo.h"

#include <QJsonObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// The JSON commands a matrix sends to its decoder outputs, built without any widget:
// records in, the objects and where each one goes out, in sending order. The decoder
// copy always comes before the management nodes' copy, so a decoder never sees the
// keys the mirror adds ("wallid", "walltype", "outputip").
namespace MatrixCommands {

enum class Target {
    Output,           // the output's decoder (the copy's address, else the output sent to)
    MirrorWithOutput, // the management nodes, naming the output's address
    MirrorNoAddress   // the management nodes, for the whole matrix (empty address)
};

struct Copy
{
    Target target;
    QJsonObject object;
    // For Output copies: an explicit decoder address; empty means the output given to send.
    QString address;
};
using Copies = QVector<Copy>;

// --- Window commands ---
// "openwindow" as the matrix page sends it: "protocol", no "level"; "stream" as given.
// Mirrored (with the output address) for window type 0.
Copies buildPageOpenWindowCmd(int windowId, QRect rect, const SourceInfo &source, int stream, int protocol,
                              int winType, const QString &streamIp);
// "openwindow" as an output canvas sends it: "level", no "protocol"; "stream" from the
// record's stream_type. Mirrored for window type 0. Nothing at all for an empty size.
Copies buildOpenWindowCmd(int windowId, QRect rect, const SourceInfo &source, int level, int winType,
                          const QString &streamIp);
// "check" as the page sends it: "ids" of {"id"} per row; not mirrored.
Copies buildPageCheckCmd(const std::vector<WindowInfo> &rows);
// "check" as a canvas sends it: "ids" of {"h","id","w","x","y"} per row; not mirrored.
// Both forms leave "ids" out when there are no rows.
Copies buildCheckCmd(const std::vector<WindowInfo> &rows);
// {"cmd":"closewindow","id"} to the output, then mirrored.
Copies buildCloseWindowCmd(int windowId);
// {"cmd":"clearwindows"} to the output (toOutput) and mirrored; without toOutput only
// mirrored (the decoder hears check and openwindow instead).
Copies buildClearWindowsCmd(bool toOutput = true);

// --- Audio commands ---
// "openaudio" from an audio record ("id" only for a window id of 0 or more), to the
// output, then mirrored.
Copies buildOpenAudioCmd(const AudioStateInfo &audio, const QString &streamIp);
// "closeaudio" with "type" 0 and "id" only for a window id of 0 or more. The page form
// goes to the output only; the canvas form is also mirrored.
Copies buildPageCloseAudioCmd(const QString &url, int windowId);
Copies buildCloseAudioCmd(const QString &url, int windowId);
// "adjustaudio" ("id" only for a window id of 0 or more) to the output, then mirrored.
Copies buildAdjustAudioCmd(int volume, const QString &url, int windowId, int type);

// --- Scene commands ---
// "savescene" / "callscene" / "deletescene": one copy to each output in the given order,
// then one mirrored copy without an address.
Copies buildSaveSceneCmd(const QStringList &outputIps, int sceneId, const QString &name);
Copies buildCallSceneCmd(const QStringList &outputIps, int sceneId);
Copies buildDeleteSceneCmd(const QStringList &outputIps, int sceneId);
// {"cmd":"clearscenes"} to the output at the start of its push; the mirror's copy, once
// before the pushes, is buildMirrorClearScenesCmd.
Copies buildClearScenesCmd();
Copies buildMirrorClearScenesCmd();
// {"cmd":"syncscene","id","name"} to the output; the mirror's copy, once per scene
// before the pushes, is buildMirrorSyncSceneCmd.
Copies buildSyncSceneCmd(int sceneId, const QString &name);
Copies buildMirrorSyncSceneCmd(int sceneId, const QString &name);
// "syncscenevideo" of a saved scene window to the output, then mirrored. "ip" is the
// row's server_ip, or the relay address when the row is relayed; no "type".
Copies buildSyncSceneVideoCmd(const SceneWindowInfo &row, int protocol, const QString &streamIp);
// A saved scene audio row: "syncsceneaudio" to the output when its status is 1, else
// {"cmd":"deletescene","sceneid","type":2}; then always a separate "syncsceneaudio" with
// "status", "type" (the row's source type) and the row's own server_ip for the mirror.
Copies buildSyncSceneAudioCmd(const AudioStateInfo &row, int protocol, const QString &streamIp);
// {"cmd":"syncscenefinish"}, mirrored only, after all pushes.
Copies buildSyncSceneFinishCmd();

// --- Background ---
// {"cmd":"clearbgimage"} to the output only.
Copies buildClearBgImageCmd();

// Sends the copies in order: Output copies through sendJsonToNode (to the copy's own
// address, else outputIp), mirrored copies through CommandMirror with matrixId, wall
// type 0 and outputIp (MirrorWithOutput) or an empty address (MirrorNoAddress).
void send(const Copies &copies, const QString &outputIp, int matrixId);

} // namespace MatrixCommands
