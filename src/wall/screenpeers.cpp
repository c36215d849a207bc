// Screen: window and audio changes that other operator PCs made, relayed by the
// management link. They change this PC's view only: the PC that made them has told the
// nodes, and the link has queued their rows, so nothing is sent and no window row is
// written here.
#include "wall/screen.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "db/wallaudiostatetable.h"
#include "wall/pollqueries.h"
#include "wall/unitwindow.h"

#include <QJsonArray>

#include <cstring>

namespace {

// A value that is missing or not a number reads as 0 here, so the callers first check that the
// four keys are present.
QRect rectOf(const QJsonObject &obj)
{
    return QRect(obj.value("x").toInt(), obj.value("y").toInt(), obj.value("width").toInt(),
                 obj.value("height").toInt());
}

} // namespace

// Another PC's change comes in its turn: after a scene still on its way, as the nodes and
// the rows took it.
void Screen::peerChange(PeerApply apply, const QJsonObject &obj, int wall_type, int wall_id)
{
    // Changes for other walls are dropped before they take a turn in the queue. The object is
    // captured by copy because the caller's reference may be gone when the turn comes, and the
    // lambda is mutable because the apply methods take a non-const reference.
    if (wall_type == 1 && wall_id == wallId)
        inOrder([this, apply, copy = QJsonObject(obj), wall_type, wall_id]() mutable { (this->*apply)(copy, wall_type, wall_id); });
}

// This slot and the eight after it only pair a signal of the link with its apply method. The work
// is done there, when peerChange gives the change its turn; the last argument is not used.
void Screen::onOpenWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString)
{
    peerChange(&Screen::applyOpenWindowProcess, obj, wall_type, wall_id);
}

void Screen::onCloseWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString)
{
    peerChange(&Screen::applyCloseWindowProcess, obj, wall_type, wall_id);
}

void Screen::onChangeWindowProcess(QJsonObject &obj, int wall_type, int wall_id, QString)
{
    peerChange(&Screen::applyChangeWindowProcess, obj, wall_type, wall_id);
}

void Screen::onClearWindowsProcess(QJsonObject &obj, int wall_type, int wall_id, QString)
{
    peerChange(&Screen::applyClearWindowsProcess, obj, wall_type, wall_id);
}

void Screen::onSwitchVideoProcess(QJsonObject &obj, int wall_type, int wall_id, QString)
{
    peerChange(&Screen::applySwitchVideoProcess, obj, wall_type, wall_id);
}

void Screen::onSyncUpdateWinLevelProcess(QJsonObject &obj, int wall_type, int wall_id, QString)
{
    peerChange(&Screen::applySyncUpdateWinLevelProcess, obj, wall_type, wall_id);
}

void Screen::onAdjustAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString)
{
    peerChange(&Screen::applyAdjustAudioProcess, obj, wall_type, wall_id);
}

void Screen::onOpenAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString)
{
    peerChange(&Screen::applyOpenAudioProcess, obj, wall_type, wall_id);
}

void Screen::onCloseAudioProcess(QJsonObject &obj, int wall_type, int wall_id, QString)
{
    peerChange(&Screen::applyCloseAudioProcess, obj, wall_type, wall_id);
}

// The overload for a window that may be null: nothing moves then. The swapped argument order in
// the inner call selects the overload that works on the capacity record.
void Screen::moveCapacity(QRect rect, UnitWindow *window)
{
    if (window)
        moveCapacity(capacityWindow(window), rect);
}

void Screen::changeSourceCapacity(const SourceInfo &source, UnitWindow *window)
{
    if (window)
        changeSourceCapacity(source, capacityWindow(window));
}

void Screen::releaseCapacityPlain(UnitWindow *window)
{
    if (window)
        releaseCapacityPlain(capacityWindow(window));
}

// Only the presence of the keys is tested, not their types: a text under "x" passes and is later
// read as 0. An empty list leaves just the wall check.
bool Screen::acceptsPeerCommand(const QJsonObject &obj, int wall_type, int wall_id,
                                std::initializer_list<const char *> keys) const
{
    if (wall_type != 1 || wall_id != wallId)
        return false;
    for (const char *key : keys) {
        if (!obj.contains(QLatin1String(key)))
            return false;
    }
    return true;
}

// The window keeps the source itself, while the preview shows the member that pollingMember picks.
// The member is given the source's stream, so the preview plays the stream the other PC chose
// rather than one from the member's own record.
void Screen::showPeerSource(UnitWindow *window, const SourceInfo &source)
{
    window->setSource(source);
    std::vector<SourceInfo> members;
    SourceInfo shown = PollQueries::pollingMember(source, &members, false);
    shown.stream_type = source.stream_type;
    window->setSourceList(members);
    window->switchPreview(shown);
}

// Works as open or update: a window that already has the id is brought to the sent rectangle,
// source and level, and a second one is never made for it. Only an unknown id leads to a new
// window.
void Screen::applyOpenWindowProcess(QJsonObject &obj, int wall_type, int wall_id)
{
    if (!peerWindowsOpen()
        || !acceptsPeerCommand(obj, wall_type, wall_id,
                               {"id", "x", "y", "width", "height", "devid", "url", "suburl", "type", "level", "wallid",
                                "walltype"}))
        return;
    const int id = obj.value("id").toInt();
    const QRect rect = rectOf(obj);
    const int level = obj.value("level").toInt();
    // Not among the required keys, so a message without it means stream 0. The same holds for
    // "protocol" and "b_server" below.
    const int stream = obj.value("stream").toInt();
    // Texts from another PC are cut to their fields without splitting a character.
    const QString url = obj.value("url").toString();
    const QJsonValue givenId = obj.value("source_id");
    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    setTextField(row.media_url, url.toUtf8());
    setTextField(row.sub_media_url, obj.value("suburl").toString().toUtf8());
    // Without a text under "source_id", the MD5 of the full url serves as the id, taken before the
    // url is cut to its field.
    setTextField(row.source_id, (givenId.isString() ? givenId.toString() : md5Hex(url)).toUtf8());
    // Read back from the field, so that the comparison and the lookups below use the id as cut,
    // the same one the row carries.
    const QString sourceId = fieldText(row.source_id);

    UnitWindow *window = nullptr;
    // The level is kept in the list's pair and not in the window, so the position is needed as
    // well. It holds only until the list is sorted.
    int index = -1;
    for (int i = 0; i < windows.size() && !window; ++i) {
        if (windows[i].first->windowId == id) {
            window = windows[i].first;
            index = i;
        }
    }

    if (window) {
        if (window->wallRect != rect) {
            // The loads follow the window too, so the next local edit is checked against
            // what the wall really holds.
            if (capacityCheck)
                moveCapacity(rect, window);
            window->setGeometry(toCanvasRect(rect));
            // A zoom state belongs to the rectangle it was set for, so it ends when another PC
            // sends a new one.
            window->zoomState = 0;
            window->wallRect = rect;
            window->updateWinAttrInfo();
        }
        if (fieldText(window->sourceInfo.id) != sourceId || window->sourceInfo.stream_type != stream) {
            SourceInfo source;
            // A source this PC does not know leaves the window on its old one; the new rectangle
            // and level still apply.
            if (findSource(sourceId, &source)) {
                source.stream_type = stream;
                if (capacityCheck)
                    changeSourceCapacity(source, window);
                showPeerSource(window, source);
            }
        }
        if (windows[index].second != level) {
            windows[index].second = level;
            sortWindowsByLevel();
            // Raising from the new level upwards, in list order, also places a lowered window.
            // With levels 1, 3 and 5, setting the last to 2 gives 1, 2, 3: the window at 2 is
            // raised first, then the one at 3 goes over it.
            for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
                if (entry.second >= level)
                    entry.first->raise();
            }
            // Raised windows must not cover a running plan's overlay.
            raisePlanOverlay();
        }
    } else {
        SourceInfo source;
        // With an unknown source or no admission, no window is made and no load is added.
        if (findSource(sourceId, &source) && admitsPeerWindow()) {
            source.stream_type = stream;
            if (capacityCheck)
                addWindowLoad(&source, id, rect);
            row.id = id;
            row.wall_id = obj.value("wallid").toInt();
            row.user_id = 0;
            row.left = rect.x();
            row.top = rect.y();
            row.width = rect.width();
            row.height = rect.height();
            row.input_id = obj.value("devid").toInt();
            row.level = level;
            row.source_type = obj.value("type").toInt();
            row.stream_type = stream;
            row.protocol = obj.value("protocol").toInt();
            row.b_server = obj.value("b_server").toInt();
            createWindowFromRow(fieldText(source.name), row, &source, false);
        }
    }
    // Reached on every path, even when no window was made for the id.
    selectWindowById(id);
}

void Screen::applyCloseWindowProcess(QJsonObject &obj, int wall_type, int wall_id)
{
    if (!peerWindowsOpen() || !acceptsPeerCommand(obj, wall_type, wall_id, {"id"}))
        return;
    const int id = obj.value("id").toInt();
    // The wall audio stays as it is: the PC that closed the window sends its own
    // audio change when there is one.
    for (int i = windows.size() - 1; i >= 0; --i) {
        // Walking from the end keeps the positions still to be visited valid after removeAt. The
        // walk goes on after a match, so every entry with this id is removed.
        UnitWindow *window = windows[i].first;
        if (window->windowId != id)
            continue;
        // The load is given back while the window still exists, since the capacity record is found
        // through it.
        if (capacityCheck)
            releaseCapacityPlain(window);
        discardWindow(window);
        windows.removeAt(i);
    }
}

// Changes the rectangle only; source, level and stacking stay. An id that no window has changes
// nothing.
void Screen::applyChangeWindowProcess(QJsonObject &obj, int wall_type, int wall_id)
{
    if (!peerWindowsOpen()
        || !acceptsPeerCommand(obj, wall_type, wall_id, {"id", "x", "y", "width", "height", "wallid"}))
        return;
    const int id = obj.value("id").toInt();
    const QRect rect = rectOf(obj);
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
        UnitWindow *window = entry.first;
        if (window->windowId != id)
            continue;
        if (capacityCheck)
            moveCapacity(rect, window);
        window->zoomState = 0;
        window->setGeometry(toCanvasRect(rect));
        window->wallRect = rect;
        window->updateWinAttrInfo();
    }
}

void Screen::applyClearWindowsProcess(QJsonObject &obj, int wall_type, int wall_id)
{
    if (!peerWindowsOpen() || !acceptsPeerCommand(obj, wall_type, wall_id, {}))
        return;
    // Comes first: slices of a scene rebuild still to run would otherwise put windows on the wall
    // just cleared.
    dropRebuildSlices();
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        discardWindow(entry.first);
    windows.clear();
    // With no window left, the loads are reset as a whole instead of being released window by
    // window.
    if (capacityCheck)
        resetCellLoads();
}

void Screen::applySwitchVideoProcess(QJsonObject &obj, int wall_type, int wall_id)
{
    if (!peerWindowsOpen() || !acceptsPeerCommand(obj, wall_type, wall_id, {"id", "stream"}))
        return;
    const int id = obj.value("id").toInt();
    const int stream = obj.value("stream").toInt();
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
        UnitWindow *window = entry.first;
        if (window->windowId != id || window->sourceInfo.stream_type == stream)
            continue;
        // A copy, so the window still holds its old stream while the loads are changed;
        // showPeerSource then hands it the new one.
        SourceInfo source = window->sourceInfo;
        source.stream_type = stream;
        if (capacityCheck)
            changeSourceCapacity(source, window);
        showPeerSource(window, source);
    }
}

void Screen::applySyncUpdateWinLevelProcess(QJsonObject &obj, int wall_type, int wall_id)
{
    if (!peerWindowsOpen() || !acceptsPeerCommand(obj, wall_type, wall_id, {"list", "wallid", "walltype"})
        || !obj.value("list").isArray())
        return;
    // A message without "raise" counts as a raise; a value other than 1 lowers.
    const int raise = obj.contains("raise") ? obj.value("raise").toInt() : 1;
    // The sender lists its windows lowest level first: the last entry is the one raised,
    // the first the one lowered. The levels themselves are the sender's, not ours.
    int id = -1;
    bool found = false;
    for (const QJsonValue &value : obj.value("list").toArray()) {
        const QJsonObject entry = value.toObject();
        if (!value.isObject() || !entry.contains("id") || !entry.contains("level"))
            continue;
        // For ids 4, 7, 9 a raise overwrites the id each time and ends on 9, while a lowering
        // takes 4 and then keeps it. Entries without an id or level are skipped, so the first and
        // last usable ones count.
        if (raise == 1 || !found)
            id = entry.value("id").toInt();
        found = true;
    }
    // Tested by the flag and not by the id, because the id is whatever number the sender gave.
    if (!found)
        return;
    moveWindowLevel(id, raise == 1);
    selectWindowById(id);
}

// The audio changes do not ask peerWindowsOpen, unlike the window changes above, so they apply
// even when that refuses windows.
void Screen::applyAdjustAudioProcess(QJsonObject &obj, int wall_type, int wall_id)
{
    if (!acceptsPeerCommand(obj, wall_type, wall_id, {"vol", "wallid"}))
        return;
    takePeerVolume(obj);
    // A volume change does not switch the audio on or off, so the status held after it is
    // reported, where opening reports 1 and closing 0.
    reportAudio(audioState.status);
}

void Screen::applyOpenAudioProcess(QJsonObject &obj, int wall_type, int wall_id)
{
    if (!acceptsPeerCommand(obj, wall_type, wall_id, {"type", "vol", "url", "wallid"}))
        return;
    takePeerAudio(obj);
    reportAudio(1);
}

void Screen::applyCloseAudioProcess(QJsonObject &obj, int wall_type, int wall_id)
{
    // No key is required: the wall alone says which audio to close.
    if (!acceptsPeerCommand(obj, wall_type, wall_id, {}))
        return;
    takePeerAudioClose();
    reportAudio(0);
}
