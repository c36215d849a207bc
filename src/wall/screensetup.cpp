// How the wall canvas wires itself up, resumes a stored plan, shows and clears its
// background, follows its nodes' on-line states and its polling sources' steps, changes
// and stores its split mode (with the decoders' labels) and paints itself.
#include "wall/screen.h"

#include "base/helpers.h"

#include "base/logtext.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/wallplantable.h"
#include "net/devsmantain.h"
#include "net/noderecords.h"
#include "net/projectpackage.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/canvashelpers.h"
#include "wall/pollqueries.h"
#include "wall/unitwindow.h"

#include <QApplication>
#include <QDebug>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Ascending positions of the uniform split lines (their y for rows, x for columns).
QVector<int> linePositions(const QVector<QLine> &lines, bool rows)
{
    QVector<int> out;
    for (const QLine &line : lines)
        out.append(rows ? line.y1() : line.x1());
    return out;
}

// One axis of the zoom target: the bands [start, end) touches. False ends the pass early
// (the window lies on the far edge of the lines). exact stays true only while both ends
// lie on lines.
bool bandSpan(const QVector<int> &lines, int start, int end, int *outStart, int *outLength, bool *exact)
{
    const int n = lines.size() - 1;
    for (int i = 0; i < n; ++i) {
        if (start == lines[n] || end == lines[0])
            return false;
        if (lines[i] <= start && start < lines[i + 1]) {
            *outStart = lines[i];
            if (start != lines[i])
                *exact = false;
        }
        if (lines[i] < end && end <= lines[i + 1]) {
            *outLength = lines[i + 1] - *outStart;
            if (end != lines[i + 1])
                *exact = false;
        }
    }
    return true;
}

} // namespace

void Screen::connectCanvasSignals()
{
    // Unique: a second record on the same canvas must not run every slot twice.
    constexpr auto kOnce = Qt::UniqueConnection;
    using W = WallWidget;
    connect(this, &W::signalSetWallGrid, this, &Screen::onSetGrid, kOnce);
    connect(this, &W::signalSetBackground, this, &Screen::onSetBackground, kOnce);
    connect(this, &W::signalClearBackground, this, &Screen::onClearBackground, kOnce);
    connect(this, &W::signalCallScene, this, &Screen::onCallScene, kOnce);
    connect(this, &W::signalApplyScene, this, &Screen::onApplyScene, kOnce);
    connect(this, &W::signalSaveScene, this, &Screen::onSaveScene, kOnce);
    connect(this, &W::signalDeleteScene, this, &Screen::onDeleteScene, kOnce);
    connect(this, &W::signalApplyPlan, this, &Screen::onApplyPlan, kOnce);
    connect(this, &W::signalDragSignalEnd, this, &Screen::onDragSignalEnd, kOnce);
    connect(this, &W::signalCleanScreen, this, &Screen::onClearScreen, kOnce);
    connect(this, &W::signalCleanAllScreen, this, &Screen::onCleanAllScreen, kOnce);
    connect(this, &W::signalHideAllScreen, this, &Screen::onHideAllScreen, kOnce);
    connect(this, &W::signalOpenAllScreen, this, &Screen::onOpenllScreen, kOnce);
    connect(this, &W::signalToTop, this, &Screen::onToTop, kOnce);
    connect(this, &W::signalOpenAudio, this, &Screen::onOpenAudio, kOnce);
    connect(this, &W::signalAudioChange, this, &Screen::onAudioChange, kOnce);
    connect(this, &W::signalAudioModeChange, this, &Screen::onAudioModeChange, kOnce);
    connect(this, &W::signalStopPollScenes, this, &Screen::onStopPollScene, kOnce);
    connect(this, &W::signalCallPreLayout, this, &Screen::onCallPreLayout, kOnce);

    PollEvents *events = PollEvents::instance();
    connect(events, &PollEvents::wallPlanStep, this, &Screen::onRunPollScene, kOnce);
    connect(DevsMantain::instance(), &DevsMantain::updateDevsState, this, &Screen::onUpdateDevState, kOnce);
    connect(events, &PollEvents::sourceStepped, this, &Screen::onPollSource, kOnce);

    using M = SyncTcpJsonDataProcManager;
    M *peers = M::instance();
    connect(peers, &M::signalOpenWindowProcess, this, &Screen::onOpenWindowProcess, kOnce);
    connect(peers, &M::signalCloseWindowProcess, this, &Screen::onCloseWindowProcess, kOnce);
    connect(peers, &M::signalChangeWindowProcess, this, &Screen::onChangeWindowProcess, kOnce);
    connect(peers, &M::signalClearWindowsProcess, this, &Screen::onClearWindowsProcess, kOnce);
    connect(peers, &M::signalSwitchVideoProcess, this, &Screen::onSwitchVideoProcess, kOnce);
    connect(peers, &M::signalSyncUpdateWinLevelProcess, this, &Screen::onSyncUpdateWinLevelProcess, kOnce);
    connect(peers, &M::signalAdjustAudioProcess, this, &Screen::onAdjustAudioProcess, kOnce);
    connect(peers, &M::signalOpenAudioProcess, this, &Screen::onOpenAudioProcess, kOnce);
    connect(peers, &M::signalCloseAudioProcess, this, &Screen::onCloseAudioProcess, kOnce);
    connect(peers, &M::signalCallSceneProcess, this, &Screen::onCallSceneProcess, kOnce);
}

void Screen::resumeStoredPlan()
{
    SQLiteDB::WallPlanTable plans;
    std::vector<PlanInfo> running;
    plans.Get_StartPlanInfo(wallId, running, 1); // the first resumes; the others stay stored
    if (running.empty())
        return;
    std::vector<PlanSceneInfo> steps;
    plans.Get_PlanScens(wallId, running.front().id, steps);
    PollQueries::startWallPlan(1, wallId, running.front().id, steps);
}

bool Screen::loadBackgroundPicture(const QString &clientPicPath)
{
    // The name comes from the database, which other operator PCs may have written: it
    // must stay inside the user folder. A refused name, like a picture that cannot be
    // read, leaves no background rather than the previous one.
    bgImagePath.clear();
    QString path;
    if (CanvasHelpers::resolveUserPicture(clientPicPath, QStringLiteral("wall %1").arg(wallId), &path))
        bgImagePath = path;
    bgPicture.setPath(bgImagePath);
    update();
    return !backgroundPicture().isNull();
}

void Screen::onSetBackground(int wallType, int wallID, QString ip, QString picPath, QString clientPicPath)
{
    Q_UNUSED(ip);
    if (wallType != this->wallType || wallID != wallId || busy)
        return;
    busy = true;
    setTextField(wallData.pic_path, picPath.toUtf8());
    setTextField(wallData.client_pic_path, clientPicPath.toUtf8());
    loadBackgroundPicture(clientPicPath);
    busy = false;
    update();
}

void Screen::onClearBackground(int wallType, int wallID, QString ip)
{
    Q_UNUSED(ip);
    if (wallType != this->wallType || wallID != wallId || busy)
        return;
    busy = true;
    if (wallData.pic_path[0] != '\0') {
        std::memset(wallData.pic_path, 0, sizeof wallData.pic_path);
        std::memset(wallData.client_pic_path, 0, sizeof wallData.client_pic_path);
        const bool shown = !bgPicture.held().isNull();
        bgPicture.setPath(QString());
        bgImagePath.clear();
        if (shown)
            update();
    }
    busy = false;
}

bool Screen::showsNode(const QString &ip) const
{
    return std::any_of(wallNodes.begin(), wallNodes.end(),
                       [&ip](const WallNodeInfo &node) { return fieldText(node.ip) == ip; });
}

void Screen::zoomTarget(int *state, QRect r, QRect *target) const
{
    if (!state || !target)
        return;
    const QRect wholeWall(0, 0, wallWidth, wallHeight);
    if (gridStandard == 1) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        bool exact = true;
        const int top = r.y();
        const int left = r.x();
        if (!bandSpan(linePositions(splitRowLines, true), top, top + r.height(), &y, &h, &exact)) {
            y = 0;
            h = 0;
        }
        // The column pass's early end clears the rows' part too, as the row pass does.
        if (!bandSpan(linePositions(splitColumnLines, false), left, left + r.width(), &x, &w, &exact)) {
            y = 0;
            h = 0;
        }
        *target = QRect(x, y, w, h);
        if (exact) {
            *target = wholeWall;
            *state = 99;
        } else {
            *state = *target == wholeWall ? 99 : 1;
        }
        return;
    }
    for (const QRect &cell : gridRects) {
        if (rectContains(cell, r)) {
            if (r == cell) {
                *target = wholeWall;
                *state = 99;
            } else {
                *target = cell;
                *state = 1;
            }
            return;
        }
    }
    *target = wholeWall;
    *state = 99;
}

void Screen::applyGridSetting(int standard, int mode, int row, int col, int referenceWidth, int referenceHeight,
                              QVector<QRect> &rects)
{
    customGridRects.clear();
    gridRefWidth = referenceWidth > 0 ? referenceWidth : 1920;
    gridRefHeight = referenceHeight > 0 ? referenceHeight : 1080;
    if (mode == 1) {
        // The wall's own counts come from its stored record: held in 64 bits.
        const auto times = [](int a, int b) { return int(std::clamp<qint64>(qint64(a) * b, INT_MIN, INT_MAX)); };
        gridStandard = 1;
        gridMode = 0;
        gridRows = times(wallRows, row);
        gridCols = times(wallCols, col);
    } else {
        gridStandard = standard;
        gridMode = mode;
        gridRows = row;
        gridCols = col;
        for (const QRect &rect : qAsConst(rects)) {
            if (usableGridRect(rect.x(), rect.y(), rect.width(), rect.height()))
                customGridRects.append(scaleGridRect(rect.x(), rect.y(), rect.width(), rect.height()));
        }
    }
    // A resize to the same size sends no resize event: lay out directly.
    relayout();
    update();
}

void Screen::onSetGrid(int wallType, int wallID, GridSettingData gridSettingData, QVector<QRect> &vecRect,
                       QVector<MarkInfo> &vecMark)
{
    if (wallType != this->wallType || wallID != wallId)
        return;
    // Shown and stored cut, so the next start reads what the canvas shows.
    boundGridSides(&gridSettingData.row, &gridSettingData.col, QStringLiteral("split grid of wall %1").arg(wallId));
    const int tw = gridSettingData.tw < 1 ? 1920 : gridSettingData.tw;
    const int th = gridSettingData.th < 1 ? 1080 : gridSettingData.th;
    const GridSettingData &g = gridSettingData;
    applyGridSetting(g.standard, g.mode, g.row, g.col, tw, th, vecRect);

    // A per-screen split (mode 1) is shown as a uniform one; a reload multiplies its rows
    // and columns by the wall's only under standard 1, so it is stored that way.
    const int storedStandard = g.mode == 1 ? 1 : g.standard;
    std::vector<WallGridInfo> rows;
    rows.reserve(std::size_t(vecRect.size()));
    for (const QRect &rect : qAsConst(vecRect))
        rows.push_back(WallGridInfo{wallId, rect.x(), rect.y(), rect.width(), rect.height()});
    storeRows(
        [id = wallId, storedStandard, mode = g.mode, row = g.row, col = g.col, tw, th, rows]() mutable {
            SQLiteDB::WallTable().updateGrid(id, storedStandard, mode, row, col, tw, th);
            SQLiteDB::WallGridTable().inserDataList(id, rows);
        },
        "split grid");

    // Only this decoder board draws split-grid labels.
    if (nodeType != 53)
        return;
    sendClearOsdLabel();
    if (!vecMark.isEmpty())
        sendSetOsdLabel(vecMark, tw, th);
}

void Screen::onPollSource(QString pollingId, QString memberId)
{
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        followPolledMember(entry.first, pollingId, memberId);
}

void Screen::relayout()
{
    buildCells();
    if (canvasWidth < 1 || canvasHeight < 1)
        return;
    for (const QPair<UnitWindow *, int> &entry : qAsConst(windows))
        entry.first->setGeometry(toCanvasRect(entry.first->wallRect));
}

void Screen::paintOverBackground(QPainter &painter, const QRect &)
{
    painter.setPen(QPen(QColor(200, 200, 200), 1, Qt::DashLine));
    if (gridStandard == 1) {
        painter.drawLines(splitRowLinesView);
        painter.drawLines(splitColumnLinesView);
    } else {
        painter.drawLines(gridEdgesView);
    }

    if (UIData::instance()->getShowWallNodeGrid()) {
        painter.setPen(QPen(QColor(100, 100, 100, 200), 1, Qt::SolidLine));
        painter.drawLines(rowLinesView);
        painter.drawLines(columnLinesView);
    }

    painter.setPen(QColor(labelColor));
    QFont font = QApplication::font();
    if (labelFontSize > 0)
        font.setPointSize(labelFontSize);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    for (const ScreenCell &cell : cells) {
        const QString ip = fieldText(cell.ip);
        if (ip.isEmpty())
            continue;
        const QString name = fieldText(cell.name);
        const QRect cellRect(cell.viewX, cell.viewY, cell.viewWidth, cell.viewHeight);
        painter.drawText(cellRect, Qt::AlignCenter, name.isEmpty() ? ip : name);
        const QPixmap &icon = nodeState(ip) == 1 ? nodeOnlineIcon : nodeOfflineIcon;
        if (!icon.isNull() && cellRect.width() > 40 && cellRect.height() > 40)
            painter.drawPixmap(QRect(cellRect.left() + 5, cellRect.top() + 5, 32, 32), icon);
    }
}

// No behaviour belongs to a pre-layout call on a wall.
void Screen::onCallPreLayout(int, int) {}
