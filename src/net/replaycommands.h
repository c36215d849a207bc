#pragma once

#include "base/helpers.h"
#include "db/sceneinfo.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "db/windowinfo.h"

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstring>
#include <vector>

// The JSON commands that bring a node back to the stored state of its wall or matrix
// output: set-up, saved scenes, live windows and audio. Values are JSON numbers unless
// a key carries text.
namespace ReplayCommands {

// Port of the stream server that relays a window's or audio's stream.
constexpr int kRelayPort = 9705;
// Port the decoders of a wall take its multicast on.
constexpr int kWallMulticastPort = 1100;

// {"cmd": name} and nothing else ("newmatrix", "clearscene", "clearwindows", "closeaudio").
QJsonObject plain(const char *name);
QJsonObject setProtocol(int protocol);
// "chn" 0 and the output's size and refresh rate.
QJsonObject setVoAttr(int width, int height, int hz);
// "lock" 1.
QJsonObject setKeyLock();
// "streamdelay" (level + 8) * 10000.
QJsonObject setStreamDelay(int nodeRLevel);

// "239.1.A.B" with A = (wall id >> 8) + 1 and B the id's lowest 8 bits.
QString wallMulticastAddress(int wallId);
// The set-up of the decoder in `cell` for its wall; `cells` is the wall's whole cell list,
// bound or not, in row-then-column order.
QJsonObject newWall(const WallData &wall, const WallNodeInfo &cell, const std::vector<WallNodeInfo> &cells);

QJsonObject syncScene(const SceneInfo &scene);
QJsonObject syncSceneVideo(const SceneWindowInfo &window, int protocol);
// "syncsceneaudio" for a saved row whose status is 1, otherwise "deletescene".
QJsonObject syncSceneAudio(const AudioStateInfo &audio, int protocol);

// streamIp is the address of the stream server that relays windows and audio with
// b_server 1.
QJsonObject openWindow(const WindowInfo &window, int protocol, const QString &streamIp);
QJsonObject openAudio(const AudioStateInfo &audio, const QString &streamIp);

} // namespace ReplayCommands
