/*
 * Turns calls on the stack's slots into signals that name their target page, and relays audio
 * reports from a page only while it is shown. Commands without an address go to currentPage();
 * those that bring a wall type and id pass matchingPage() and are dropped unless that page is the
 * current one. Opening all screens is the exception and addresses each listed page in turn.
 * addPage records the connections it makes so that clearPages can break exactly those.
 * slotOnCurrentChanged selects a page and then publishes its audio and node state, which brings
 * listeners in step with what is shown.
 */
#include "wall/mywallstackedwidget.h"

#include "wall/cursorposition.h"
#include "wall/screen.h"
#include "wall/wallwidget.h"

#include <QDebug>
#include <QPainter>

#include <algorithm>
#include <cstring>

MyWallStackedWidget::MyWallStackedWidget(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("MyWallStackedWidget"));
}

MyWallStackedWidget::~MyWallStackedWidget()
{
    // The wiring is broken here, while the object is still a MyWallStackedWidget; the pages
    // themselves are deleted later, as children, by the base class destructor.
    clearPages();
}

void MyWallStackedWidget::addPage(QWidget *page, const QString &name)
{
    Q_UNUSED(name); // the pages are found by their wall type and id
    if (!page)
        return;
    // Taken before the insertion, so it is both the append position and the index the page gets:
    // the third page is recorded with 2.
    const int position = count();
    insertWidget(position, page);
    pageList.emplace_back(page, position);

    // A page of another class is still shown and listed, but it gets no wiring, and currentPage()
    // returns null while it is current, so commands for the current page are then dropped.
    auto *view = qobject_cast<WallWidget *>(page);
    if (!view)
        return;
    // In the order of the wiring table: 21 commands down, 3 reports up.
    using S = MyWallStackedWidget;
    using W = WallWidget;
    // The commands are connected signal to signal: one emit on the stack makes every wired page
    // emit its own signal. The two audio reports go through slots instead, because those must
    // check which page sent them. The handles are stored under the page so that clearPages need
    // not repeat this list.
    m_wiring.insert(page, {
        connect(this, &S::signalSetMatixDiv, view, &W::signalSetMatrixDiv),
        connect(this, &S::signalSetMatrixNext, view, &W::signalSetMatrixNext),
        connect(this, &S::signalCleanScreen, view, &W::signalCleanScreen),
        connect(this, &S::signalCleanAllScreen, view, &W::signalCleanAllScreen),
        connect(this, &S::signalHideAllScreen, view, &W::signalHideAllScreen),
        connect(this, &S::signalOpenAllScreen, view, &W::signalOpenAllScreen),
        connect(this, &S::signalToTop, view, &W::signalToTop),
        connect(this, &S::signalSetWallGrid, view, &W::signalSetWallGrid),
        connect(this, &S::signalSetBackground, view, &W::signalSetBackground),
        connect(this, &S::signalClearBackground, view, &W::signalClearBackground),
        connect(this, &S::signalCallScene, view, &W::signalCallScene),
        connect(this, &S::signalApplyScene, view, &W::signalApplyScene),
        connect(this, &S::signalSaveScene, view, &W::signalSaveScene),
        connect(this, &S::signalDeleteScene, view, &W::signalDeleteScene),
        connect(this, &S::signalApplyPlan, view, &W::signalApplyPlan),
        connect(this, &S::signalDragSignalEnd, view, &W::signalDragSignalEnd),
        connect(this, &S::signalOpenAudio, view, &W::signalOpenAudio),
        connect(this, &S::signalAudioChange, view, &W::signalAudioChange),
        connect(this, &S::signalAudioModeChange, view, &W::signalAudioModeChange),
        connect(this, &S::signalCallPreLayout, view, &W::signalCallPreLayout),
        connect(this, &S::signalPreLayoutSelect, view, &W::signalPreLayoutSelect),
        connect(view, &W::signalGetAudioData, this, &S::slotOnGetAudioData),
        connect(view, &W::signalGetAudioModeData, this, &S::slotOnGetAudioModeData),
        connect(view, &W::signalGetCurrentNode, this, &S::signalGetCurrentNode),
    });
}

void MyWallStackedWidget::clearPages()
{
    // Each pass removes the page at index 0, so the count falls until the loop ends. The
    // connections go first, so that a page cannot report to the stack while it is being removed.
    // For a page without wiring, take() returns an empty list and the inner loop does nothing.
    while (count() > 0) {
        QWidget *page = widget(0);
        for (const QMetaObject::Connection &connection : m_wiring.take(page))
            disconnect(connection);
        removeWidget(page);
    }
    m_wiring.clear();
    pageList.clear();
}

SourceInfo MyWallStackedWidget::currentWindowSource() const
{
    SourceInfo source;
    // Every early return below hands out this zeroed record. Clearing it bytewise requires
    // SourceInfo to stay a plain struct without members that manage memory, such as QString.
    std::memset(&source, 0, sizeof source);
    QWidget *current = currentWidget();
    if (!current)
        return source;
    // Only pages listed by addPage count; a widget put into the stack by another way yields the
    // zeroed record.
    const auto entry = std::find_if(pageList.begin(), pageList.end(),
                                    [current](const std::pair<QWidget *, int> &e) { return e.first == current; });
    if (entry == pageList.end())
        return source;
    auto *view = qobject_cast<WallWidget *>(current);
    if (!view)
        return source;
    // Pages of wall type 1 are asked through Screen, which has its own getter. If such a page is
    // not a Screen, the record stays zero.
    if (view->wallType == 1) {
        if (auto *screen = qobject_cast<Screen *>(view))
            screen->windowSourceInfo(&source);
    } else {
        view->getSelectedSourceInfo(&source);
    }
    return source;
}

WallWidget *MyWallStackedWidget::landingPage() const
{
    WallWidget *firstWithOutputs = nullptr;
    WallWidget *first = nullptr;
    // A page of wall type 1 ends the search at once, even behind other pages. For the types 0
    // without outputs, 0 with outputs and 1, the third page is returned; without that third page
    // it would be the second, and if neither had outputs, the first.
    for (int i = 0; i < count(); ++i) {
        auto *view = qobject_cast<WallWidget *>(widget(i));
        if (!view)
            continue;
        if (view->wallType == 1)
            return view;
        if (!firstWithOutputs && view->hasOutputs())
            firstWithOutputs = view;
        if (!first)
            first = view;
    }
    return firstWithOutputs ? firstWithOutputs : first;
}

void MyWallStackedWidget::setBackground(const QString &color, const QString &imagePath)
{
    backgroundColor = color;
    background.setPath(imagePath);
    // Only a repaint is requested: paintEvent asks for the picture at the size the stack has by
    // then.
    update();
}

void MyWallStackedWidget::preparePictures()
{
    // The returned picture is not needed here; the call is made so that the background holds it at
    // the present size.
    background.at(size());
}

void MyWallStackedWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap &picture = background.at(size());
    // The colour is a fallback only: once a picture is drawn, the fill below is not reached, so
    // the colour does not show through transparent parts of the picture.
    if (!picture.isNull()) {
        painter.drawPixmap(0, 0, backgroundCopy.at(picture, size(), Qt::SmoothTransformation));
        return;
    }
    // Without a transparent pen, drawRect would add an outline to the filled area.
    painter.setPen(Qt::transparent);
    // Qt reads eight hex digits as alpha first, so the default has alpha 0 and leaves what lies
    // behind the stack visible.
    painter.setBrush(QColor(backgroundColor.isEmpty() ? QStringLiteral("#00ffffff") : backgroundColor));
    painter.drawRect(rect());
}

WallWidget *MyWallStackedWidget::currentPage() const
{
    return qobject_cast<WallWidget *>(currentWidget());
}

WallWidget *MyWallStackedWidget::matchingPage(int wallType, int wallId) const
{
    WallWidget *page = currentPage();
    // Both values must match, since an id alone does not identify a page: type 0 with id 3 is a
    // different page from type 1 with id 3.
    if (page && page->wallType == wallType && page->wallId == wallId)
        return page;
    return nullptr;
}

void MyWallStackedWidget::slotOnCurrentChanged(int wallType, int wallID)
{
    WallWidget *page = nullptr;
    // The search stops at the first match. The page is made current before anything is emitted, so
    // a listener that asks the stack for its current page during the signals below gets the new
    // one.
    for (int i = 0; i < count() && !page; ++i) {
        auto *view = qobject_cast<WallWidget *>(widget(i));
        if (view && view->wallId == wallID && view->wallType == wallType) {
            setCurrentIndex(i);
            page = view;
        }
    }
    if (!page)
        return;

    AudioStateInfo record;
    // If a page of wall type 1 is not a Screen, nothing fills the record, and zeros with an empty
    // address are reported. AudioStateInfo must stay a plain struct for this.
    std::memset(&record, 0, sizeof record);
    int audioMode = 0;
    QString nodeIp;
    int nodeModel = 0;
    // For wall type 1 only the node model is read, so the node address is reported as an empty
    // string.
    if (page->wallType == 1) {
        if (auto *screen = qobject_cast<Screen *>(page)) {
            screen->getAudioInfo(&record);
            audioMode = screen->audioMode;
            nodeModel = screen->nodeType;
        }
    } else {
        page->getAudioData(&record);
        audioMode = page->getAudioMode();
        nodeIp = page->getCurrentNodeIp();
        nodeModel = page->getCurrentNodeModel();
    }
    // The field may be filled to its last byte without a terminator, so the length is capped at
    // the array size. This relies on source_url being an array: with a pointer, sizeof would give
    // the pointer's size.
    const QString url = QString::fromUtf8(record.source_url, int(strnlen(record.source_url, sizeof record.source_url)));
    // Emitted even when the page was already current, so choosing it again refreshes the
    // listeners. These are the stack's own signals and need no sender check.
    emit signalGetAudioData(page->wallType, page->wallId, record.status, record.mute, record.volume, url);
    emit signalGetAudioModeData(page->wallType, page->wallId, audioMode);
    emit signalGetCurrentNode(nodeIp, nodeModel);
}

void MyWallStackedWidget::slotOnSetMatixDiv(int row, int col)
{
    // With no wall page current the command is dropped without a report; the other slots that use
    // currentPage() do the same.
    if (WallWidget *page = currentPage())
        emit signalSetMatixDiv(page->wallType, page->wallId, row, col);
}

void MyWallStackedWidget::slotOnSetMatrixNext(int next)
{
    if (WallWidget *page = currentPage())
        emit signalSetMatrixNext(page->wallType, page->wallId, next);
}

void MyWallStackedWidget::slotOnCleanScreen()
{
    // The page pointer is the address here, in place of wall type and id.
    if (WallWidget *page = currentPage())
        emit signalCleanScreen(page);
}

void MyWallStackedWidget::slotOnToTop(int raise)
{
    if (WallWidget *page = currentPage())
        emit signalToTop(page, raise);
}

void MyWallStackedWidget::slotOnCleanAllScreen()
{
    if (WallWidget *page = currentPage())
        emit signalCleanAllScreen(page);
}

void MyWallStackedWidget::slotOnOpenAllFullScreen()
{
    // A copy: a page's handler may not change the list, but the loop must not care.
    const std::vector<std::pair<QWidget *, int>> pages = pageList;
    // Each emit reaches every wired page, so three wired pages make nine deliveries, three of
    // which carry the receiver's own pointer.
    for (const std::pair<QWidget *, int> &entry : pages)
        emit signalOpenAllScreen(entry.first);
}

void MyWallStackedWidget::slotOnHideAllScreen()
{
    if (WallWidget *page = currentPage())
        emit signalHideAllScreen(page);
}

void MyWallStackedWidget::slotOnSetWallGrid(GridSettingData gridSettingData, QVector<QRect> &vecRect,
                                            QVector<MarkInfo> &vecMark)
{
    // Both vectors travel as non-const references, so a handler works on the caller's own vectors.
    // This depends on direct connections; a queued one could not carry such references.
    if (WallWidget *page = currentPage())
        emit signalSetWallGrid(page->wallType, page->wallId, gridSettingData, vecRect, vecMark);
}

void MyWallStackedWidget::slotOnOpenAudio()
{
    if (WallWidget *page = currentPage())
        emit signalOpenAudio(page->wallType, page->wallId);
}

void MyWallStackedWidget::slotOnAudioChange(int audioEvent, int value)
{
    WallWidget *page = currentPage();
    if (!page)
        return;
    qDebug().noquote() << QStringLiteral("MyWallStackedWidget::slotOnAudioChange wall_type: %1 audioEvent: %2 value: %3")
                              .arg(page->wallType)
                              .arg(audioEvent)
                              .arg(value);
    emit signalAudioChange(page->wallType, page->wallId, audioEvent, value);
}

void MyWallStackedWidget::slotOnAudioModeChange(int mode)
{
    WallWidget *page = currentPage();
    if (!page)
        return;
    qDebug().noquote() << QStringLiteral("MyWallStackedWidget::slotOnAudioChange wall_type: %1 audio_mode: %2")
                              .arg(page->wallType)
                              .arg(mode);
    emit signalAudioModeChange(page->wallType, page->wallId, mode);
}

void MyWallStackedWidget::slotOnSetBackground(int wall_type, int wall_id, QString ip, QString pic_path,
                                              QString client_pic_path)
{
    // An address that is not the current page's drops the command, even if another page in the
    // stack has it. The scene and plan slots below follow the same rule.
    if (WallWidget *page = matchingPage(wall_type, wall_id))
        emit signalSetBackground(page->wallType, page->wallId, ip, pic_path, client_pic_path);
}

void MyWallStackedWidget::slotOnClearBackground(int wall_type, int wall_id, QString ip)
{
    if (WallWidget *page = matchingPage(wall_type, wall_id))
        emit signalClearBackground(page->wallType, page->wallId, ip);
}

void MyWallStackedWidget::slotOnCallScene(int wall_type, int wall_id, int sceneID)
{
    if (WallWidget *page = matchingPage(wall_type, wall_id))
        emit signalCallScene(page->wallType, page->wallId, sceneID);
}

void MyWallStackedWidget::slotOnStopPollScene(int wall_type, int wall_id)
{
    // The page itself tells its handler; the stack has no such signal.
    if (WallWidget *page = matchingPage(wall_type, wall_id))
        emit page->signalStopPollScenes(page->wallType, page->wallId);
}

void MyWallStackedWidget::slotOnApplyScene(int wall_type, int wall_id, int sceneID)
{
    if (WallWidget *page = matchingPage(wall_type, wall_id))
        emit signalApplyScene(page->wallType, page->wallId, sceneID);
}

void MyWallStackedWidget::slotOnSaveScene(int wall_type, int wall_id, int sceneID)
{
    if (WallWidget *page = matchingPage(wall_type, wall_id))
        emit signalSaveScene(page->wallType, page->wallId, sceneID);
}

void MyWallStackedWidget::slotOnDeleteScene(int wall_type, int wall_id, int sceneID)
{
    if (WallWidget *page = matchingPage(wall_type, wall_id))
        emit signalDeleteScene(page->wallType, page->wallId, sceneID);
}

void MyWallStackedWidget::slotOnApplyPlan(int wall_type, int wall_id, int planID)
{
    if (WallWidget *page = matchingPage(wall_type, wall_id))
        emit signalApplyPlan(page->wallType, page->wallId, planID);
}

void MyWallStackedWidget::slotOnDragSignalEnd(QRect rect, char *fillStream, int size)
{
    WallWidget *page = currentPage();
    if (!page)
        return;
    // The slot receives no drop position, so the cursor is read now and compared in global
    // coordinates, with the stack's corner mapped to match.
    const QPoint cursor = WallCursor::globalPos();
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    // With the corner at (100, 50) and a page of 800 by 600, a drop counts for x from 101 to 899
    // and y from 51 to 649.
    const int w = page->width();
    const int h = page->height();
    // Strictly inside: a drag ending on the stack's edge is not a drop on the wall.
    const bool inside = corner.x() < cursor.x() && cursor.x() < corner.x() + w && corner.y() < cursor.y()
                        && cursor.y() < corner.y() + h;
    // The stream pointer is passed on as it is, neither copied nor freed here, so the caller must
    // keep the buffer valid until the slot returns.
    if (inside)
        emit signalDragSignalEnd(page->wallType, page->wallId, rect, fillStream, size);
}

void MyWallStackedWidget::slotOnCallPreLayout()
{
    if (WallWidget *page = currentPage())
        emit signalCallPreLayout(page->wallType, page->wallId);
}

void MyWallStackedWidget::slotOnPreLayoutSelect(int index)
{
    if (WallWidget *page = currentPage())
        emit signalPreLayoutSelect(page->wallType, page->wallId, index);
}

void MyWallStackedWidget::slotOnGetAudioData(int wallType, int wallID, int status, int mute, int volume,
                                             QString sourceUrl)
{
    // sender() is the page whose signal called this slot, and null when the slot is called
    // directly, in which case nothing is passed on. A report from a hidden page is dropped, which
    // loses nothing for good because slotOnCurrentChanged reads the state again when that page is
    // shown.
    auto *from = qobject_cast<WallWidget *>(sender());
    if (from && from == currentWidget())
        emit signalGetAudioData(wallType, wallID, status, mute, volume, sourceUrl);
}

void MyWallStackedWidget::slotOnGetAudioModeData(int wall_type, int wall_id, int audioMode)
{
    auto *from = qobject_cast<WallWidget *>(sender());
    // The sender is compared as an object, not by the type and id in the report.
    if (from && from == currentWidget())
        emit signalGetAudioModeData(wall_type, wall_id, audioMode);
}
