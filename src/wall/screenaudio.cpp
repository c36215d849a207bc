// Screen: the wall's audio as the page's audio controls and the windows' audio buttons
// drive it (switch, volume, mute, audio mode, the current source as audio).
#include "wall/screen.h"

#include "base/helpers.h"
#include "core/uidata.h"
#include "db/wallaudiostatetable.h"
#include "db/walltable.h"
#include "wall/unitwindow.h"

#include <QDebug>

#include <cstring>

void Screen::reportAudio(int status)
{
    emit signalGetAudioData(1, wallId, status, audioState.mute, audioState.volume, fieldText(audioState.source_url));
}

void Screen::onAudioChange(int wallType, int wallID, int audioEvent, int val)
{
    if (wallType != 1 || wallID != wallId)
        return;
    applyAudioEvent(audioEvent, val);
}

void Screen::onAudioModeChange(int wallType, int wallID, int val)
{
    if (wallType != 1 || wallID != wallId || val == audioMode)
        return;
    audioMode = val;
    wallData.audio_mode = val;
    storeRows([id = wallId, val] { SQLiteDB::WallTable().updateAudioMode(id, val); }, "audio mode");
}

void Screen::onOpenAudio(int wallType, int wallID)
{
    if (wallType != 1 || wallID != wallId)
        return;
    const SourceInfo source = UIData::instance()->getCurrentSource();
    // Polling sources and groups carry no audio of their own.
    if (source.type == 91 || source.type == 92)
        return;
    // A page command: it waits for a scene still on its way.
    pageCommand([this, source] { followAudio(-1, source); });
}

void Screen::onWallAudioChange()
{
    reportAudio(audioState.status);
}

// --- What the shared canvas asks of the wall's audio ---

void Screen::storeAudio(AudioColumn column)
{
    storeRows(
        [row = audioState, column]() mutable {
            SQLiteDB::WallAudioStateTable table;
            if (column == AudioStatusColumn)
                table.updateStatus(&row);
            else if (column == AudioVolumeColumn)
                table.updateVolume(&row);
            else
                table.updateMute(&row);
        },
        "audio");
}

void Screen::sendCloseAudioCommand(const QString &url, int windowId)
{
    sendCloseAudio(url, windowId);
}

void Screen::sendVolumeCommand(int volume)
{
    sendAdjustAudio(volume, QString(), 0, 0);
}

void Screen::audioSwitchRefused()
{
    reportAudio(0);
}

void Screen::audioFollowed()
{
    reportAudio(audioState.status);
}

void Screen::audioSwitchedOff()
{
    // The panel's audio controls show the wall's state, not the switch's own toggle.
    reportAudio(audioState.status);
}
