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

namespace {

enum AudioEvent { AudioSwitch = 0, AudioVolume = 1, AudioMute = 2 };

} // namespace

void Screen::clearAudioSource()
{
    audioState.clearSource();
}

void Screen::reportAudio(int status)
{
    emit signalGetAudioData(1, wallId, status, audioState.mute, audioState.volume, fieldText(audioState.source_url));
}

void Screen::onAudioChange(int wallType, int wallID, int audioEvent, int val)
{
    if (wallType != 1 || wallID != wallId)
        return;
    SQLiteDB::WallAudioStateTable table;
    switch (audioEvent) {
    case AudioSwitch:
        if (val > 0) {
            // Already on: the operator switches off before choosing another window.
            if (audioState.status == 1)
                return;
            UnitWindow *chosen = nullptr;
            for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
                if (entry.first->selected) {
                    chosen = entry.first;
                    break;
                }
            }
            if (!chosen) {
                // Nothing to hear: the page's switch goes back to off.
                reportAudio(0);
                return;
            }
            followAudio(chosen->windowId, chosen->sourceInfo);
            return;
        }
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
            if (entry.first->windowId == audioState.win_id)
                entry.first->setAudioState(false);
        }
        if (audioState.status == 1)
            sendCloseAudio(fieldText(audioState.source_url), audioState.win_id);
        if (audioState.status != 0) {
            clearAudioSource();
            table.updateStatus(&audioState);
        }
        return;
    case AudioVolume:
        if (val == audioState.volume)
            return;
        audioState.volume = val;
        sendAdjustAudio(val, QString(), 0, 0);
        table.updateVolume(&audioState);
        return;
    case AudioMute:
        if (val > 0) {
            if (audioState.mute == 1)
                return;
            audioState.mute = 1;
            // Audio heard from the source list keeps playing; only a window's is closed.
            if (audioState.win_id >= 0)
                sendCloseAudio(fieldText(audioState.source_url), audioState.win_id);
        } else {
            if (audioState.mute != 1)
                return;
            audioState.mute = 0;
            if (audioState.win_id >= 0)
                refreshAudioMarks(&audioState, true);
        }
        table.updateMute(&audioState);
        return;
    default:
        return;
    }
}

void Screen::onAudioModeChange(int wallType, int wallID, int val)
{
    if (wallType != 1 || wallID != wallId || val == audioMode)
        return;
    audioMode = val;
    wallData.audio_mode = val;
    SQLiteDB::WallTable().updateAudioMode(wallId, val);
}

void Screen::onOpenAudio(int wallType, int wallID)
{
    if (wallType != 1 || wallID != wallId)
        return;
    const SourceInfo source = UIData::instance()->getCurrentSource();
    // Polling sources and groups carry no audio of their own.
    if (source.type == 91 || source.type == 92)
        return;
    followAudio(-1, source);
}

void Screen::onAudioBtnClicked(bool on)
{
    qDebug() << "screen set audio:" << on;
    if (!on)
        return;
    QObject *clicked = sender();
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
        if (entry.first != clicked)
            entry.first->setAudioState(false);
    }
}

void Screen::onWallAudioChange()
{
    reportAudio(audioState.status);
}
