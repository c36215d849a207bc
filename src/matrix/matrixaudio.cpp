// The audio of a matrix output: the panel's switch, volume, mute, audio mode and the
// current source heard without a window act on the current output's canvas, which
// sends the commands to its output, stores the state and tells the page what to show.
#include "matrix/matrix.h"
#include "matrix/matrixscreen.h"

#include "base/helpers.h"
#include "core/uidata.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixoutputtable.h"
#include "matrix/matrixunitwindow.h"

#include <QDebug>

#include <cstring>

namespace {

enum AudioEvent { AudioSwitch = 0, AudioVolume = 1, AudioMute = 2 };

} // namespace

void MatrixScreen::clearAudioSource()
{
    audioState.clearSource();
}

void MatrixScreen::onAudioChange(int event, int value)
{
    qDebug() << "MatrixScreen::onAudioChange" << event << value;
    SQLiteDB::MatrixAudioStateTable table;
    switch (event) {
    case AudioSwitch:
        if (value > 0) {
            // Already on: the operator switches off before choosing another window.
            if (audioState.status != 0)
                return;
            MatrixUnitWindow *chosen = nullptr;
            for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows)) {
                if (entry.first->selected) {
                    chosen = entry.first;
                    break;
                }
            }
            if (!chosen) {
                // Nothing to hear: the page puts its switch back.
                emit signalMatrixAudioChange(1);
                return;
            }
            followAudio(chosen->windowId, chosen->sourceInfo);
            return;
        }
        for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows)) {
            if (entry.first->windowId == audioState.win_id)
                entry.first->setAudioState(false);
        }
        if (audioState.status == 1)
            buildCloseAudioCmd(fieldText(audioState.source_url), audioState.win_id);
        if (audioState.status != 0) {
            clearAudioSource();
            table.updateStatus(audioState);
        }
        // The panel's audio controls show the output's state, not the switch's own toggle.
        emit signalMatrixAudioChange(1);
        return;
    case AudioVolume:
        if (value == audioState.volume)
            return;
        audioState.volume = value;
        buildAdjustAudioCmd(value, QString(), 0, 0);
        table.updateVolume(audioState);
        return;
    case AudioMute:
        if (value > 0) {
            if (audioState.mute != 0)
                return;
            audioState.mute = 1;
            // Audio heard without a window keeps playing; only a window's is closed.
            if (audioState.win_id >= 0)
                buildCloseAudioCmd(fieldText(audioState.source_url), audioState.win_id);
        } else {
            if (audioState.mute != 1)
                return;
            audioState.mute = 0;
            if (audioState.win_id >= 0)
                refreshAudioMarks(&audioState, true);
        }
        table.updateMute(audioState);
        return;
    default:
        return;
    }
}

void MatrixScreen::onAudioModeChange(int mode)
{
    qDebug() << "MatrixScreen::onAudioModeChange" << mode;
    if (mode == audioMode)
        return;
    audioMode = mode;
    outputInfo.audio_mode = mode;
    SQLiteDB::MatrixOutputTable().updateAudioMode(matrixId, outputIp.toStdString(), mode);
}

void MatrixScreen::onOpenAudio()
{
    const SourceInfo source = UIData::instance()->getCurrentSource();
    // Polling sources and groups carry no audio of their own.
    if (source.type == 91 || source.type == 92)
        return;
    followAudio(-1, source);
    emit signalMatrixAudioChange(1);
}

void MatrixScreen::onAudioBtnClicked(bool on)
{
    if (!on)
        return;
    // The button only marks the window meant; the switch turns the audio on.
    QObject *clicked = sender();
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows)) {
        if (entry.first != clicked)
            entry.first->setAudioState(false);
    }
}

// --- The page forwards to its current output ---

void Matrix::onAudioChange(int type, int id, int audioEvent, int value)
{
    if (isMine(type, id) && currentCell)
        currentCell->onAudioChange(audioEvent, value);
}

void Matrix::onAudioModeChange(int type, int id, int value)
{
    if (!isMine(type, id) || !currentCell)
        return;
    currentCell->onAudioModeChange(value);
    currentAudioMode = currentCell->audioMode;
}

void Matrix::onOpenAudio(int type, int id)
{
    if (!isMine(type, id) || !currentCell)
        return;
    currentCell->onOpenAudio();
    audio = currentCell->audioState;
    emit signalGetAudioData(0, audio.wall_id, audio.status == 1 ? 1 : 0, audio.mute, audio.volume,
                            fieldText(audio.source_url));
}

void Matrix::onWallAudioChange(int)
{
    if (!currentCell || sender() != currentCell)
        return;
    audio = currentCell->audioState;
    // Audio heard without a window (no window id) is on too: status alone says so.
    emit signalGetAudioData(0, audio.wall_id, audio.status == 1 ? 1 : 0, audio.mute, audio.volume,
                            fieldText(audio.source_url));
}
