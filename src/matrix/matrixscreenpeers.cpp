// MatrixScreen: window and audio changes that other operator PCs made on this output,
// relayed by the management link, and the local close of a window. A peer's change only
// changes this PC's view: the PC that made it told the output, and the link has queued
// the window rows, so nothing is sent and no window row is written here.
#include "matrix/matrixscreen.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixwindowtable.h"
#include "matrix/matrixunitwindow.h"
#include "wall/pollqueries.h"
#include "wall/wallcanvasmodel.h"

#include <QDebug>

#include <cstring>

// Another PC's change comes in its turn: after a scene of the page still on its way, as
// the output and the rows took it.
void MatrixScreen::peerChange(PeerApply apply, const QJsonObject &obj, int wall_type, int wall_id, const QString &ip)
{
    if (wall_type == wallType && wall_id == wallId && ip == outputIp)
        inOrder([this, apply, copy = QJsonObject(obj), wall_type, wall_id, ip]() mutable {
            (this->*apply)(copy, wall_type, wall_id, ip);
        });
}

void MatrixScreen::onOpenWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip)
{
    peerChange(&MatrixScreen::applyOpenWindowProcess, obj, wall_type, wall_id, ip);
}

void MatrixScreen::onCloseWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip)
{
    peerChange(&MatrixScreen::applyCloseWindowProcess, obj, wall_type, wall_id, ip);
}

void MatrixScreen::onClearWindowsProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip)
{
    peerChange(&MatrixScreen::applyClearWindowsProcess, obj, wall_type, wall_id, ip);
}

void MatrixScreen::onAdjustAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip)
{
    peerChange(&MatrixScreen::applyAdjustAudioProcess, obj, wall_type, wall_id, ip);
}

void MatrixScreen::onOpenAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip)
{
    peerChange(&MatrixScreen::applyOpenAudioProcess, obj, wall_type, wall_id, ip);
}

void MatrixScreen::onCloseAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString ip)
{
    peerChange(&MatrixScreen::applyCloseAudioProcess, obj, wall_type, wall_id, ip);
}

bool MatrixScreen::acceptsPeerCommand(const QJsonObject &obj, int wall_type, int wall_id, const QString &ip,
                                      std::initializer_list<const char *> keys) const
{
    if (wall_type != wallType || wall_id != wallId || ip != outputIp)
        return false;
    for (const char *key : keys) {
        if (!obj.contains(QLatin1String(key)))
            return false;
    }
    return true;
}

void MatrixScreen::applyOpenWindowProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip)
{
    if (!peerWindowsOpen()
        || !acceptsPeerCommand(obj, wall_type, wall_id, ip,
                               {"id", "x", "y", "width", "height", "devid", "url", "suburl", "type", "level",
                                "wallid", "walltype"}))
        return;
    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = obj.value("id").toInt();
    row.left = obj.value("x").toInt();
    row.top = obj.value("y").toInt();
    row.width = obj.value("width").toInt();
    row.height = obj.value("height").toInt();
    row.level = obj.value("level").toInt();
    row.wall_id = obj.value("wallid").toInt();
    row.source_type = obj.value("type").toInt();
    row.input_id = obj.value("devid").toInt();
    // Any other stream flag than 0 is the sub stream, as the load rules count it.
    row.stream_type = obj.value("stream").toInt() != 0 ? 1 : 0;
    row.protocol = obj.value("protocol").toInt();
    row.b_server = obj.value("b_server").toInt();
    // Texts from another PC are cut to their fields without splitting a character.
    const QString url = obj.value("url").toString();
    setTextField(row.media_url, url.toUtf8());
    setTextField(row.sub_media_url, obj.value("suburl").toString().toUtf8());
    const QJsonValue givenId = obj.value("source_id");
    setTextField(row.source_id, (givenId.isString() ? givenId.toString() : md5Hex(url)).toUtf8());
    const QString sourceId = fieldText(row.source_id);
    const int stream = row.stream_type;

    MatrixUnitWindow *window = nullptr;
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows)) {
        if (entry.first->windowId == row.id) {
            window = entry.first;
            break;
        }
    }

    SourceInfo source;
    if (window) {
        if (fieldText(window->sourceInfo.id) == sourceId && window->sourceInfo.stream_type == stream)
            return;
        if (!findSource(sourceId, &source))
            return;
        source.stream_type = stream;
        // Never refused: the other PC decided; only a load that does not fit is not booked.
        replaceWindowLoad(window->sourceInfo, source);
        window->replaceSource(source);
        std::vector<SourceInfo> members;
        SourceInfo shown = PollQueries::pollingMember(source, &members, false);
        shown.stream_type = stream;
        if (source.type == 92)
            window->setSourceList(members);
        window->switchPreview(shown);
        selectWindowById(row.id);
        return;
    }

    if (!findSource(sourceId, &source) || !admitsPeerWindow())
        return;
    source.stream_type = stream;
    // The window comes even when its load does not fit; then nothing is booked. The
    // other PC told the output of the first window's move to its sub stream.
    bookWindowLoad(source);
    createWindowFromRow(fieldText(source.name), row, &source, false);
    selectWindowById(row.id);
}

void MatrixScreen::applyCloseWindowProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip)
{
    if (!peerWindowsOpen() || !acceptsPeerCommand(obj, wall_type, wall_id, ip, {"id"}))
        return;
    const int id = obj.value("id").toInt();
    // The output's audio stays as it is: the PC that closed the window sends its own
    // audio change when there is one.
    for (int i = windows.size() - 1; i >= 0; --i) {
        MatrixUnitWindow *window = windows[i].first;
        if (window->windowId != id)
            continue;
        releaseWindowLoad(window);
        discardWindow(window);
        windows.removeAt(i);
    }
}

void MatrixScreen::onChangeWindowProcess(QJsonObject &, int, int, QString)
{
    // Moves and resizes made on another PC are not shown on a matrix output.
}

void MatrixScreen::onSwitchVideoProcess(QJsonObject &, int, int, QString)
{
    // Stream switches made on another PC are not shown on a matrix output.
}

void MatrixScreen::applyClearWindowsProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip)
{
    if (!peerWindowsOpen() || !acceptsPeerCommand(obj, wall_type, wall_id, ip, {}))
        return;
    dropRebuildSlices();
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        discardWindow(entry.first);
    windows.clear();
    releaseAllWindowLoads();
}

void MatrixScreen::applyAdjustAudioProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip)
{
    if (!acceptsPeerCommand(obj, wall_type, wall_id, ip, {"vol", "wallid"}))
        return;
    takePeerVolume(obj);
    emit signalMatrixAudioChange(1);
}

void MatrixScreen::applyOpenAudioProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip)
{
    if (!acceptsPeerCommand(obj, wall_type, wall_id, ip, {"id", "type", "vol", "url", "wallid"}))
        return;
    takePeerAudio(obj);
    emit signalMatrixAudioChange(1);
}

void MatrixScreen::applyCloseAudioProcess(QJsonObject &obj, int wall_type, int wall_id, const QString &ip)
{
    if (!acceptsPeerCommand(obj, wall_type, wall_id, ip, {}))
        return;
    takePeerAudioClose();
    emit signalMatrixAudioChange(1);
}

void MatrixScreen::onCloseOneWin()
{
    auto *window = qobject_cast<MatrixUnitWindow *>(sender());
    if (!readyForEdit())
        return;
    int index = -1;
    for (int i = 0; i < windows.size() && index < 0; ++i) {
        if (windows[i].first == window)
            index = i;
    }
    if (index < 0)
        return;
    const int id = window->windowId;
    sendToOutput(MatrixCommands::buildCloseWindowCmd(id));
    qDebug() << "deleteWindow" << id;
    storeRows([id, matrix = matrixId, ip = outputIp.toStdString()] {
        SQLiteDB::MatrixWindowTable().Delete_Window(id, matrix, ip);
    }, "window closed");
    if (id == audioState.win_id && audioMode == 0)
        closeAudio();
    releaseWindowLoad(window);
    discardWindow(window);
    windows.removeAt(index);
}
