// Screen: editing the windows that exist: move and resize, the double-click zoom, the
// stacking order, closing one window and switching its source by name.
#include "wall/screen.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/wallwindowtable.h"
#include "wall/canvashelpers.h"
#include "wall/unitwindow.h"

#include <QDebug>
#include <QMessageBox>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Carries out the operator's edits on windows already open, keeping the canvas widget, the stored
// wall rectangle, the database row and the other receivers in step. The slots, apart from the
// toolbar's raise and lower, take their window from sender(), so they work only when a window's
// signal calls them. They go on only if the scene is ready for editing and the shared windows
// list, which pairs each window with its level, holds the window. Moves and zooms are checked for
// overlap, size and capacity before anything is sent or stored.
int indexOf(const QVector<QPair<UnitWindow *, int>> &windows, const UnitWindow *window)
{
    for (int i = 0; i < windows.size(); ++i) {
        if (windows[i].first == window)
            return i;
    }
    return -1;
}

// Every window's level stored, and the list the other operator PCs take.
QVector<QPair<int, int>> storeLevels(Screen &screen)
{
    QVector<QPair<int, int>> levels;
    // With windows 7 and 9 at levels 1 and 2, both rows are written and the result is (7,1),
    // (9,2).
    for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows)) {
        screen.saveWindowLevel(entry.first->windowId, entry.second);
        levels.append(qMakePair(entry.first->windowId, entry.second));
    }
    return levels;
}

// The window to the top or bottom level: the nodes, the list, the rows, the other PCs.
void restack(Screen &screen, UnitWindow *window, bool raise)
{
    // moveWindowLevel has to run before storeLevels, which reads the levels from the list; the
    // other way round, the old order would be stored and sent.
    screen.sendTopBottom(window->windowId, raise ? 1 : 0);
    screen.moveWindowLevel(window->windowId, raise);
    screen.sendCopies(WallCommands::buildUpdateWinLevelCmd(raise ? 1 : 0, storeLevels(screen)));
}

} // namespace

void Screen::onWinRectChange(int resized)
{
    auto *window = qobject_cast<UnitWindow *>(sender());
    if (!window)
        return;
    // Checked against every window of a scene still being made; refused while a scene's
    // rows are on their way, the window back in its place.
    if (!readyForEdit()) {
        if (indexOf(windows, window) >= 0)
            window->setGeometry(toCanvasRect(window->wallRect));
        return;
    }
    // A window the scene does not hold is gone with it.
    if (indexOf(windows, window) < 0)
        return;
    const QRect geo = window->geometry();
    const QRect stored = window->wallRect;
    const QRect storedView = toCanvasRect(stored);
    // Compared in canvas coordinates: a stored rectangle that maps to the geometry on show counts
    // as unmoved, so converting it back cannot alter it.
    if (storedView == geo) {
        qDebug() << "no move or no resize" << geo << stored;
        return;
    }

    // The geometry is in canvas units and the stored rectangle in wall units. A move (resized 0)
    // and a resize are converted by different functions, each given the stored rectangle as well.
    const QRect candidate = resized == 0 ? movedWallRect(geo, stored) : resizedWallRect(geo, stored);
    QRect fitted;
    SourceInfo source = window->sourceInfo;
    if (fitCellPieces(&candidate, &fitted, &source, resized == 0 ? 1 : 2) != 0) {
        window->setGeometry(storedView);
        return;
    }
    // If the fit changed the rectangle, the widget has to follow it later; otherwise the dragged
    // geometry stays as it is.
    const QRect shown = fitted != candidate ? toCanvasRect(fitted) : geo;

    if (!overlapAllowed) {
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
            if (entry.first == window || !rectsOverlap(fitted, entry.first->wallRect))
                continue;
            // With the top unchanged, a drag from left 100 to 103 only snaps back, while one to
            // 104 also calls refuse.
            qWarning() << "Rect1OverlayRect2 fail " << fitted << entry.first->wallRect << windows.size();
            window->setGeometry(storedView);
            // A window nudged by a few pixels only snaps back: the operator meant no move.
            if (std::abs(storedView.left() - geo.left()) >= 4 || std::abs(storedView.top() - geo.top()) >= 4)
                refuse(QT_TR_NOOP("无法叠加！"));
            return;
        }
    }

    const int index = indexOf(windows, window);
    if (index < 0)
        return;
    if (fitted.width() <= 0 || fitted.height() <= 0) {
        window->setGeometry(storedView);
        refuse(QT_TR_NOOP("窗口大小不能是0!"));
        return;
    }
    if (capacityCheck) {
        // The two checks report differently: fitCapacityForMove returns 1 when the window does not
        // fit, moveWindowLoad returns false.
        const bool fits = streamBalancing ? fitCapacityForMove(fitted, window, 1) != 1 : moveWindowLoad(fitted, window);
        if (!fits) {
            window->setGeometry(storedView);
            refuse(QT_TR_NOOP("超过开窗能力上限"));
            return;
        }
    }

    // The fitted rectangle, not the dragged one, goes to the command, the row and wallRect alike,
    // so all three agree.
    sendChangeWindow(window->windowId, fitted);
    saveWindowRect(window->windowId, fitted);
    if (shown != geo)
        window->setGeometry(shown);
    window->wallRect = fitted;
    window->updateWinAttrInfo();
    // A manual move or resize ends the zoom cycle, so the next double-click asks zoomTarget again.
    window->zoomState = 0;
    qDebug("m_winVector[%d].level:%d \n", index, windows[index].second);
}

void Screen::onWinDoubleClicked()
{
    qDebug() << "void Screen::onWinDoubleClicked()";
    auto *window = qobject_cast<UnitWindow *>(sender());
    if (!window || !readyForEdit())
        return;
    const int state = window->zoomState;
    if (indexOf(windows, window) < 0) {
        refuse(QT_TR_NOOP("窗口不存在"));
        return;
    }

    QRect target;
    int newState = 0;
    // State 1 leads to the whole wall and state 99, and state 99 leads back to rectBeforeZoom and
    // state 1. On a 3840 by 2160 wall, a window in state 1 gets (0, 0, 3840, 2160), and the next
    // double-click restores its earlier rectangle. In any other state zoomTarget picks both the
    // target and the next state.
    if (state == 99) {
        target = window->rectBeforeZoom;
        newState = 1;
    } else if (state == 1) {
        target = QRect(0, 0, wallWidth, wallHeight);
        newState = 99;
    } else {
        zoomTarget(&newState, window->wallRect, &target);
    }

    // The checks work on target and newState alone, so a refusal here leaves the window's
    // rectangle and zoom state as they were.
    if (!overlapAllowed) {
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
            if (entry.first != window && rectsOverlap(target, entry.first->wallRect)) {
                refuse(QT_TR_NOOP("窗口无法叠加，请先关闭其他窗口再进行双击放大!"));
                return;
            }
        }
    }
    if (target.width() <= 0 || target.height() <= 0) {
        refuse(QT_TR_NOOP("窗口大小不能是0!"));
        return;
    }
    if (capacityCheck) {
        const bool fits = streamBalancing ? fitCapacityForMove(target, window, newState == 99 ? 0 : 1) != 1
                                          : moveWindowLoad(target, window);
        if (!fits) {
            refuse(QT_TR_NOOP("超过开窗能力上限"));
            return;
        }
    }

    window->zoomState = newState;
    // Taken before wallRect is overwritten, because the way back from state 99 depends on it.
    const QRect before = window->wallRect;
    window->setGeometry(toCanvasRect(target));
    window->wallRect = target;
    window->updateWinAttrInfo();
    window->rectBeforeZoom = before;
    sendChangeWindow(window->windowId, target);
    saveWindowRect(window->windowId, target);
    qDebug() << "void Screen::onWinDoubleClicked() end" << target;
}

void Screen::onSelectWindow()
{
    auto *window = qobject_cast<UnitWindow *>(sender());
    // Selecting raises: the levels are those of the scene.
    if (!window || !readyForEdit() || indexOf(windows, window) < 0)
        return;
    auto markSelection = [this, window] {
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
            entry.first->setSelected(entry.first == window, true);
    };
    // A single window has no order to change, so it is only marked and no command is sent.
    if (windows.size() <= 1) {
        markSelection();
        return;
    }
    // The last entry of the list counts as the top window. If it is already selected there is
    // nothing to do; otherwise its levels are sent as they stand, with no row written, since the
    // order does not change.
    if (windows.last().first == window) {
        if (window->selected)
            return;
        markSelection();
        QVector<QPair<int, int>> levels;
        for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
            levels.append(qMakePair(entry.first->windowId, entry.second));
        sendCopies(WallCommands::buildUpdateWinLevelCmd(1, levels));
        return;
    }
    sendTopBottom(window->windowId, 1);
    moveWindowLevel(window->windowId, true);
    markSelection();
    sendCopies(WallCommands::buildUpdateWinLevelCmd(1, storeLevels(*this)));
}

void Screen::onWinLayerChanged(bool raise)
{
    auto *window = qobject_cast<UnitWindow *>(sender());
    if (!window || !readyForEdit() || indexOf(windows, window) < 0)
        return;
    restack(*this, window, raise);
}

void Screen::onToTop(QWidget *page, int raise)
{
    // Only a canvas whose windows may overlap has an order worth changing; a wall's
    // windows never do.
    if (page != this || !overlapAllowed || !readyForEdit())
        return;
    UnitWindow *selected = nullptr;
    // There is no sending window here, so the target is found by its selected flag; if several
    // carry it, the last in the list wins.
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
        if (entry.first->selected)
            selected = entry.first;
    }
    if (!selected)
        return;
    // The widget's own stacking is changed here, before restack deals with the command, the list
    // and the rows.
    if (raise)
        selected->raise();
    else
        selected->lower();
    restack(*this, selected, raise != 0);
}

void Screen::onCloseOneWin()
{
    auto *window = qobject_cast<UnitWindow *>(sender());
    if (!readyForEdit())
        return;
    // A null sender or a window already taken off the list gives -1 and ends the call before the
    // window is used.
    const int index = indexOf(windows, window);
    if (index < 0)
        return;
    // The id is copied because the database job may run after the window has been discarded.
    const int id = window->windowId;
    sendCloseWindow(id);
    storeRows([id, wall = wallId] { SQLiteDB::WallWindowTable().Delete_Window(id, wall, 0); }, "window closed");
    if (audioState.win_id == id && audioMode == 0)
        closeWallAudio();
    // The capacity is released while the window still exists, since releaseCapacity takes the
    // window itself.
    if (capacityCheck)
        releaseCapacity(window);
    discardWindow(window);
    windows.remove(index);
}

void Screen::onWinSwitchSrc(QString name)
{
    auto *window = qobject_cast<UnitWindow *>(sender());
    if (!readyForEdit())
        return;
    const int index = indexOf(windows, window);
    if (index < 0 || !encoderSources)
        return;
    const int sourceMode = UIData::instance()->getSourceMode();
    // A copy: a replacement may reach code that refreshes the known sources. A source the
    // poller's list left out is found in the table.
    std::vector<SourceInfo> sources = *encoderSources;
    // The table is searched only if no known source has the name; a hit then replaces the whole
    // list, so the loop below sees just that source.
    SourceInfo leftOut;
    if (std::none_of(sources.begin(), sources.end(), [&](const SourceInfo &s) { return fieldText(s.name) == name; })
        && CanvasHelpers::findSourceByName(encoderSources, name, &leftOut))
        sources.assign(1, leftOut);
    for (SourceInfo source : sources) {
        if (fieldText(source.name) != name)
            continue;
        // A source already shown on the wanted stream is skipped. The comparison is bounded by the
        // size of the id field, so it cannot run past the array.
        if (std::strncmp(source.id, window->sourceInfo.id, sizeof source.id) == 0
            && window->sourceInfo.stream_type == sourceMode)
            continue;
        // The stream is chosen as for a new window, so the shown source can move to the
        // other stream.
        source.stream_type = source.type == 1 || source.type == 5 ? sourceMode : 0;
        // The window's place is looked up anew for each match, as an earlier replacement may have
        // changed the list; level 0 is passed if it is no longer there.
        const int current = indexOf(windows, window);
        replaceWindowSource(source, window, current < 0 ? 0 : windows[current].second, 1);
    }
}

void Screen::onWinNotityMenuShow(int x, int y, bool isShow)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(isShow);
}

bool Screen::checkReplaceCapacity(const SourceInfo &source, UnitWindow *window)
{
    // A null window counts as not fitting; any other is turned into its capacityWindow form for
    // the overload that does the check.
    if (!window)
        return false;
    return checkReplaceCapacity(source, capacityWindow(window));
}
