// The operator's ways of putting a source on the wall: a source-tree item dropped on
// the canvas, a preview-strip tile dropped through the page stack, and a band drawn
// with the mouse. Each ends in Screen::openWindow or Screen::replaceWindowSource.
#include "wall/screen.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "wall/cursorposition.h"
#include "wall/dropdata.h"
#include "wall/unitwindow.h"

#include <QDataStream>
#include <QDebug>
#include <QDropEvent>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

QString idText(const SourceInfo &source)
{
    return QString::fromUtf8(source.id, int(strnlen(source.id, sizeof source.id)));
}

// The stream a new window of this source starts on: the source_mode setting for
// encoders (1) and cameras (5), the main stream for everything else.
int startStream(const SourceInfo &source)
{
    return source.type == 1 || source.type == 5 ? UIData::instance()->getSourceMode() : 0;
}

} // namespace

void Screen::windowSourceInfo(SourceInfo *out)
{
    if (!out)
        return;
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
        if (entry.first->selected) {
            *out = entry.first->sourceInfo;
            return;
        }
    }
}

UnitWindow *Screen::windowAt(QPoint p, bool topmostFirst) const
{
    // Strict on every side, with right and bottom inclusive: a border pixel is outside.
    auto hit = [p](const UnitWindow *window) { return pointInside(p, window->geometry()); };
    if (topmostFirst) {
        for (int i = windows.size() - 1; i >= 0; --i) {
            if (hit(windows[i].first))
                return windows[i].first;
        }
    } else {
        for (const QPair<UnitWindow *, int> &entry : windows) {
            if (hit(entry.first))
                return entry.first;
        }
    }
    return nullptr;
}

void Screen::dropOnWindow(SourceInfo source, UnitWindow *window)
{
    const int sourceMode = UIData::instance()->getSourceMode();
    if (idText(window->sourceInfo) == idText(source) && window->sourceInfo.stream_type == sourceMode)
        return;
    int level = 0;
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows)) {
        if (entry.first == window)
            level = entry.second;
    }
    // The stream the window should play, chosen as for a new window: replacing compares
    // it with the window's own, so the shown source can move to the other stream.
    source.stream_type = startStream(source);
    replaceWindowSource(source, window, level, 1);
}

void Screen::dropSourceAt(SourceInfo source, QPoint p)
{
    if (UnitWindow *window = windowAt(p, true)) {
        dropOnWindow(source, window);
        return;
    }
    // A canvas without a size has no cell to drop on.
    if (canvasWidth <= 0 || canvasHeight <= 0)
        return;
    const int x = int(qint64(wallWidth) * p.x() / canvasWidth);
    const int y = int(qint64(wallHeight) * p.y() / canvasHeight);
    openWindow(source, dropRectAt(x, y), nullptr, 0);
}

void Screen::onDragSignalEnd(int type, int id, QRect rect, char *fillStream, int size)
{
    if (polling)
        return;
    if (type != wallType || id != wallId)
        return;
    onDragSignalDrop(rect, fillStream, size);
}

void Screen::onDragSignalDrop(QRect rect, char *fillStream, int size)
{
    SourceInfo source = UIData::instance()->getCurrentSource();
    if (idText(source).isEmpty())
        return;
    // Where the tile lands (a window or a free place) is read from the scene's windows.
    if (!readyForEdit())
        return;

    if (UnitWindow *window = windowAt(mapFromGlobal(WallCursor::globalPos()), false)) {
        dropOnWindow(source, window);
        return;
    }

    // The window takes the drag picture's size where the operator sees it, kept on the canvas.
    const QPoint p = mapFromGlobal(WallCursor::pictureRect(rect.size()).topLeft());
    const int w = std::min(rect.width(), canvasWidth);
    const int h = std::min(rect.height(), canvasHeight);
    int x = std::max(p.x(), 0);
    int y = std::max(p.y(), 0);
    if (x + w > canvasWidth)
        x = canvasWidth - w;
    if (y + h > canvasHeight)
        y = canvasHeight - h;
    QRect wallRect;
    toCellRect(QRect(x, y, w, h), &wallRect);
    openWindow(source, wallRect, fillStream, size);
}

void Screen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    startBand(event->pos());
}

void Screen::mouseMoveEvent(QMouseEvent *event)
{
    if (!drawing)
        return;
    qDebug() << "Screen::mouseMoveEvent";
    extendBand(event->pos(), canvasWidth, canvasHeight);
}

void Screen::mouseReleaseEvent(QMouseEvent *)
{
    qDebug() << "Screen::mouseReleaseEvent";
    if (!drawing || !bandMoved)
        return;
    QRect r;
    toCellRect(bandRect, &r);
    if (r.width() >= minWidth && r.height() >= minHeight) {
        SourceInfo source = UIData::instance()->getCurrentSource();
        if (idText(source).isEmpty())
            refuse(QT_TR_NOOP("未选择信号源！"));
        else
            openWindow(source, r, nullptr, 0);
    }
    endBand();
}
