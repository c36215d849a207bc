// The operator's ways of putting a source on a matrix output: a source-tree item dropped
// on the canvas, a preview-strip tile the matrix page routes here, a band drawn with the
// mouse and a source name dropped on a window; and the replacement of a window's source
// they lead to when they land on a window.
#include "matrix/matrixscreen.h"

#include "base/helpers.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixwindowtable.h"
#include "matrix/matrixunitwindow.h"
#include "net/devsmantain.h"
#include "wall/canvashelpers.h"
#include "wall/cursorposition.h"
#include "wall/dropdata.h"
#include "wall/pollqueries.h"
#include "wall/wallcanvasmodel.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>

bool MatrixScreen::showsAlready(const MatrixUnitWindow *window, const SourceInfo &source)
{
    return fieldText(window->sourceInfo.id) == fieldText(source.id)
           && window->sourceInfo.stream_type == UIData::instance()->getSourceMode();
}

const QRect *MatrixScreen::cellAt(QPoint outputPoint) const
{
    for (const QRect &cell : cells) {
        if (pointInRect(outputPoint, cell))
            return &cell;
    }
    return nullptr;
}

void MatrixScreen::openOnCell(SourceInfo *source, QPoint outputPoint, const char *picture, int pictureSize)
{
    const QRect *cell = cellAt(outputPoint);
    if (!cell || !cellInsideOutput(*cell))
        return;
    const QRect rect = *cell;
    openWindow(source, rect, picture, pictureSize);
}

void MatrixScreen::replaceWindowSource(SourceInfo *source, MatrixUnitWindow *window)
{
    if (!source || !window)
        return;
    source->stream_type = windows.size() > 1 ? 1 : 0;
    if (!replaceWindowLoad(window->sourceInfo, *source)) {
        refuse(QT_TR_NOOP("超过开窗能力上限"));
        return;
    }

    window->replaceSource(*source);
    window->setSourceList({});
    SourceInfo shown = *source;
    if (source->type == 92) {
        std::vector<SourceInfo> members;
        shown = PollQueries::pollingMember(*source, &members, false);
        window->setSourceList(members);
    }
    window->switchPreview(shown);
    shown.stream_type = source->stream_type;
    buildOpenWindowCmd(window->windowId, window->outputRect, shown, 0, 0);

    // A polling source is stored as itself. The row keeps the output's protocol, as an
    // opened window's row does: a later openwindow built from it must name the right
    // transport.
    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = window->windowId;
    row.wall_id = matrixId;
    setTextField(row.ip, outputIp.toLatin1());
    row.input_id = source->dev_id;
    fillRowSource(&row, *source, protocol);
    storeRows([row] { SQLiteDB::MatrixWindowTable().Modify_Window_Source(&row); }, "window source");

    emit signalClicked();
    if (audioMode == 0)
        followAudio(window->windowId, shown);
    emit signalMatrixAudioChange(1);
    selectWindowById(window->windowId);
}

void MatrixScreen::dropSource(QRect cellRect, const char *picture, int pictureSize, QPoint globalPos)
{
    Q_UNUSED(cellRect);
    SourceInfo source = UIData::instance()->getCurrentSource();
    if (fieldText(source.id).isEmpty())
        return;
    // Where the tile lands (a window or a free cell) is read from the scene's windows: an
    // output still waiting its turn in a scene call shows the scene before.
    if (!readyForEdit())
        return;
    const QPoint p = mapFromGlobal(globalPos);
    int x = 0;
    int y = 0;
    toOutputPoint(p.x(), p.y(), &x, &y);
    const QPoint outputPoint(x, y);
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows)) {
        if (pointInRect(outputPoint, entry.first->outputRect)) {
            if (!showsAlready(entry.first, source))
                replaceWindowSource(&source, entry.first);
            return;
        }
    }
    openOnCell(&source, outputPoint, picture, pictureSize);
}

void MatrixScreen::dropSourceAt(SourceInfo source, QPoint p)
{
    if (auto *hit = static_cast<MatrixUnitWindow *>(topWindowAt(p))) {
        if (!showsAlready(hit, source))
            replaceWindowSource(&source, hit);
        return;
    }
    int x = 0;
    int y = 0;
    toOutputPoint(p.x(), p.y(), &x, &y);
    openOnCell(&source, QPoint(x, y), nullptr, 0);
}

void MatrixScreen::mousePressEvent(QMouseEvent *event)
{
    qDebug() << "MatrixScreen::mousePressEvent";
    if (event->button() == Qt::LeftButton)
        startBand(event->pos());
    emit signalClicked();
    qDebug() << "WallWidget::mousePressEvent";
    QWidget::mousePressEvent(event);
}

void MatrixScreen::mouseMoveEvent(QMouseEvent *event)
{
    qDebug() << "MatrixScreen::mouseMoveEvent";
    if (!drawing)
        return;
    extendBand(event->pos(), canvasWidth, canvasHeight);
}

void MatrixScreen::mouseReleaseEvent(QMouseEvent *)
{
    qDebug() << "MatrixScreen::mouseReleaseEvent";
    if (!drawing || !bandMoved)
        return;
    if (canvasWidth > 0 && canvasHeight > 0) {
        const auto ox = [this](qint64 v) { return int(qint64(outputWidth) * v / canvasWidth); };
        const auto oy = [this](qint64 v) { return int(qint64(outputHeight) * v / canvasHeight); };
        int left = std::min(ox(std::max(bandRect.left(), 0)), outputWidth);
        int top = std::min(oy(std::max(bandRect.top(), 0)), outputHeight);
        int width = ox(bandRect.width());
        int height = oy(bandRect.height());
        if (left + width > outputWidth)
            width = outputWidth - left;
        if (top + height > outputHeight)
            height = outputHeight - top;
        if (width >= 64 && height >= 64) {
            SourceInfo source = UIData::instance()->getCurrentSource();
            if (fieldText(source.id).isEmpty()) {
                refuse(QT_TR_NOOP("未选择信号源！"));
            } else {
                int x = 0;
                int y = 0;
                toOutputPoint(pressPoint.x(), pressPoint.y(), &x, &y);
                openOnCell(&source, QPoint(x, y), nullptr, 0);
            }
        }
    }
    endBand();
}

void MatrixScreen::onWinSwitchSrc(QString name)
{
    auto *window = qobject_cast<MatrixUnitWindow *>(sender());
    // The window as the scene has it (moved, or gone), before its source is replaced.
    if (!readyForEdit())
        return;
    SourceInfo source;
    std::memset(&source, 0, sizeof source);
    if (!CanvasHelpers::findSourceByName(DevsMantain::instance()->sources(), name, &source))
        return;
    if (window && showsAlready(window, source))
        return;
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows)) {
        if (entry.first == window) {
            replaceWindowSource(&source, window);
            return;
        }
    }
}
