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

void MatrixScreen::onAudioChange(int event, int value)
{
    qDebug() << "MatrixScreen::onAudioChange" << event << value;
    applyAudioEvent(event, value);
}

void MatrixScreen::onAudioModeChange(int mode)
{
    qDebug() << "MatrixScreen::onAudioModeChange" << mode;
    if (mode == audioMode)
        return;
    audioMode = mode;
    outputInfo.audio_mode = mode;
    storeRows([matrix = matrixId, ip = outputIp.toStdString(), mode] {
        SQLiteDB::MatrixOutputTable().updateAudioMode(matrix, ip, mode);
    }, "audio mode");
}

void MatrixScreen::onOpenAudio()
{
    const SourceInfo source = UIData::instance()->getCurrentSource();
    // Polling sources and groups carry no audio of their own.
    if (source.type == 91 || source.type == 92)
        return;
    // A page command: it waits for a scene still on its way.
    pageCommand([this, source] {
        followAudio(-1, source);
        emit signalMatrixAudioChange(1);
    });
}

void MatrixScreen::storeAudio(AudioColumn column)
{
    storeRows(
        [row = audioState, column] {
            SQLiteDB::MatrixAudioStateTable table;
            if (column == AudioStatusColumn)
                table.updateStatus(row);
            else if (column == AudioVolumeColumn)
                table.updateVolume(row);
            else
                table.updateMute(row);
        },
        "audio");
}

void MatrixScreen::sendCloseAudioCommand(const QString &url, int windowId)
{
    buildCloseAudioCmd(url, windowId);
}

void MatrixScreen::sendVolumeCommand(int volume)
{
    buildAdjustAudioCmd(volume, QString(), 0, 0);
}

void MatrixScreen::audioSwitchRefused()
{
    emit signalMatrixAudioChange(1);
}

void MatrixScreen::audioSwitchedOff()
{
    // The panel's audio controls show the output's state, not the switch's own toggle.
    emit signalMatrixAudioChange(1);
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
