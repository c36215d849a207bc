/*
 * Turns the elements of a page file into live widgets through a table indexed by control type id,
 * which holds a type's build function and, if it needs one, its undo function. A builder reads the
 * common keys, creates and styles the widget, connects it to the page and enters it in the page's
 * control records. Controls are wired to the page rather than to each other, so a wall choice or a
 * search travels from control to page to control. At teardown, undo finds the entry again by the
 * type id in the record.
 */
#include "pages/controlbuilders.h"

#include "base/helpers.h"
#include "pages/cmdbuilders.h"
#include "pages/controltype.h"
#include "pages/pagewidget.h"
#include "pages/panelbuilders.h"
#include "scenes/scenelistframe.h"
#include "sources/previewframe.h"
#include "sources/sourcestackedwidget.h"
#include "sources/srcgrouplistwidget.h"
#include "wall/mywallstackedwidget.h"
#include "wall/screenbuttonlistframe.h"
#include "widgets/commonstackedwidget.h"
#include "widgets/searchwidget.h"

#include <QCoreApplication>
#include <QDebug>

#include <array>

namespace {

using ControlBuilders::registerControl;

using Table = std::array<ControlBuilder, ControlBuilders::kSlots>;

// One string-based connection between the page and a control: from a page signal to the
// control, or from a control signal to the page.
struct Route
{
    bool fromPage;
    // SIGNAL and SLOT turn a signature into text that Qt looks up when connecting. After a slot is
    // renamed the route still compiles; connect then prints a warning at run time and the route
    // stays dead.
    const char *signal;
    const char *slot;
};

// N is deduced from the array, so a new route needs no count to adjust. Calling this twice for one
// control would connect each route twice, and its slots would run twice per signal.
template<size_t N>
void connectRoutes(PageWidget &page, QObject *control, const Route (&routes)[N],
                   Qt::ConnectionType type = Qt::AutoConnection)
{
    for (const Route &route : routes) {
        if (route.fromPage)
            QObject::connect(&page, route.signal, control, route.slot, type);
        else
            QObject::connect(control, route.signal, &page, route.slot, type);
    }
}

// "show_item_num": items per page, 5 unless the element gives a positive number.
int itemsPerPage(const QJsonObject &element, int start)
{
    // The callers start from 0 or 5, and a count left at either ends as 5. A configured 8 stays 8,
    // and -2 becomes 5.
    int count = start;
    jsonGetInt(element, QStringLiteral("show_item_num"), &count);
    return count < 1 ? 5 : count;
}

int classifyIndex(const QJsonObject &element)
{
    int index = 0;
    jsonGetInt(element, QStringLiteral("classify_index"), &index);
    return index;
}

// The wall stack hears every wall command of the page and reports its current page back.
const Route kVirWallRoutes[] = {
    {true, SIGNAL(signalWallChange(int,int)), SLOT(slotOnCurrentChanged(int,int))},
    {false, SIGNAL(signalGetCurrentNode(QString,int)), SLOT(slotGetCurrentNode(QString,int))},
    {true, SIGNAL(signalSetMatrixDiv(int,int)), SLOT(slotOnSetMatixDiv(int,int))},
    {true, SIGNAL(signalSetMatrixNext(int)), SLOT(slotOnSetMatrixNext(int))},
    {true, SIGNAL(signalCleanScreen()), SLOT(slotOnCleanScreen())},
    {true, SIGNAL(signalToTop(int)), SLOT(slotOnToTop(int))},
    {true, SIGNAL(signalCleanAllScreen()), SLOT(slotOnCleanAllScreen())},
    {true, SIGNAL(signalOpenFullScreen()), SLOT(slotOnOpenAllFullScreen())},
    {true, SIGNAL(signalHideAllScreen()), SLOT(slotOnHideAllScreen())},
    {true, SIGNAL(signalSetWallGrid(GridSettingData,QVector<QRect>&,QVector<MarkInfo>&)),
     SLOT(slotOnSetWallGrid(GridSettingData,QVector<QRect>&,QVector<MarkInfo>&))},
    {true, SIGNAL(signalOpenAudio()), SLOT(slotOnOpenAudio())},
    {true, SIGNAL(signalAudioChange(int,int)), SLOT(slotOnAudioChange(int,int))},
    {false, SIGNAL(signalGetAudioModeData(int,int,int)), SLOT(slotAudioModeData(int,int,int))},
    {true, SIGNAL(signalAudioModeChange(int)), SLOT(slotOnAudioModeChange(int))},
    {false, SIGNAL(signalGetAudioData(int,int,int,int,int,QString)), SLOT(slotAudioData(int,int,int,int,int,QString))},
    {true, SIGNAL(signalSetBackground(int,int,QString,QString,QString)),
     SLOT(slotOnSetBackground(int,int,QString,QString,QString))},
    {true, SIGNAL(signalClearBackground(int,int,QString)), SLOT(slotOnClearBackground(int,int,QString))},
    {true, SIGNAL(signalCallScene(int,int,int)), SLOT(slotOnCallScene(int,int,int))},
    {true, SIGNAL(signalStopPollScenes(int,int)), SLOT(slotOnStopPollScene(int,int))},
    {true, SIGNAL(signalApplyScene(int,int,int)), SLOT(slotOnApplyScene(int,int,int))},
    {true, SIGNAL(signalSaveScene(int,int,int)), SLOT(slotOnSaveScene(int,int,int))},
    {true, SIGNAL(signalDeleteScene(int,int,int)), SLOT(slotOnDeleteScene(int,int,int))},
    {true, SIGNAL(signalApplyPlan(int,int,int)), SLOT(slotOnApplyPlan(int,int,int))},
    {true, SIGNAL(signalSignalDragEnd(QRect,char*,int)), SLOT(slotOnDragSignalEnd(QRect,char*,int))},
    {true, SIGNAL(signalCallPreLayout()), SLOT(slotOnCallPreLayout())},
    {false, SIGNAL(signalGetPreLayoutData(int,int,int)), SLOT(slotGetPreLayoutData(int,int,int))},
    {true, SIGNAL(signalPreLayoutSelect(int)), SLOT(slotOnPreLayoutSelect(int))},
};

// The wall and matrix page stack. Its pages come from the database once every control
// of the page is built.
void buildVirWall(PageWidget &page, const QJsonObject &element)
{
    CommonKeys keys = PageWidget::startingKeys();
    page.readCommonKeys(element, &keys);
    const int classify = classifyIndex(element);

    auto *stack = new MyWallStackedWidget(&page);
    stack->element = element;
    // The widget itself carries no object name; the element's name goes only into the control
    // record, so a search by object name does not find this stack.
    stack->setObjectName(QString());
    stack->setBackground(keys.normalBkColor, keys.normalImagePath);
    stack->setGeometry(keys.x, keys.y, keys.w, keys.h);
    stack->classifyIndex = classify;
    stack->show();
    // The default connection type makes these direct calls within one thread. signalSetWallGrid
    // depends on that: it passes two vectors by non-const reference, so the stack works on the
    // emitter's own vectors, which a queued call could not offer.
    connectRoutes(page, stack, kVirWallRoutes);
    registerControl(page, stack, CtVirWall, keys.name);
}

// The previous-, next-button and item looks of a paged strip.
struct StripStyle
{
    StyleKeys prev;
    StyleKeys next;
    StyleKeys item;
};

// With withItems false the item part keeps its default values. buildSourceTab asks for that
// because it styles its items from the common keys.
StripStyle readStripStyle(const PageWidget &page, const QJsonObject &element, bool withItems = true)
{
    StripStyle style;
    page.readPrevButtonStyle(element, &style.prev);
    page.readNextButtonStyle(element, &style.next);
    if (withItems)
        page.readItemStyle(element, &style.item);
    return style;
}

// The strip's preview signal is not in this table because it needs a queued connection, and
// connectRoutes applies one connection type to all the routes it is given.
const Route kSceneStripRoutes[] = {
    {true, SIGNAL(signalWallChange(int,int)), SLOT(onScreenChange(int,int))},
    {true, SIGNAL(signalUpdateScene()), SLOT(onUpdateScene())},
    {true, SIGNAL(signalPeerScenesChanged()), SLOT(onPeerScenesChanged())},
    {true, SIGNAL(signalSceneSearch(QString)), SLOT(onSearch(QString))},
};

// The scene strip, inside a transparent container that paints the element's colour.
void buildSceneList(PageWidget &page, const QJsonObject &element)
{
    CommonKeys keys = PageWidget::startingKeys();
    page.readCommonKeys(element, &keys);
    const int items = itemsPerPage(element, 0);
    const StripStyle style = readStripStyle(page, element);

    auto *container = new CommonStackedWidget(&page);
    container->setStyleSheet(QStringLiteral("background-color:transparent"));
    if (!keys.normalBkColor.isEmpty())
        container->setBgColor(keys.normalBkColor);
    container->setContentsMargins(0, 0, 0, 0);
    container->setGeometry(keys.x, keys.y, keys.w, keys.h);
    container->show();
    // Container and strip become two records with the same name, so only the type ids, 32 here and
    // 31 for the strip, tell them apart.
    registerControl(page, container, CtSceneListContainer, keys.name);

    auto *strip = new SceneListFrame(container);
    const StyleKeys &item = style.item;
    strip->setItemStyle(item.normalColor, item.pressColor, item.normalBkColor, item.pressBkColor, item.normalImage,
                        item.pressImage);
    // Coordinates are relative to the container. For an element at x 100, y 50 the container sits
    // at (100, 50) on the page and the strip at (0, 0) inside it; using keys.x and keys.y here
    // would shift the strip twice.
    strip->setGeometry(0, 0, keys.w, keys.h);
    strip->setFrameSize(keys.w, keys.h);
    strip->setDirection(keys.direction);
    strip->setShowItemNum(items);
    const StyleKeys &prev = style.prev;
    const StyleKeys &next = style.next;
    // A free function has no tr() of its own, so the translation context is named by hand. It must
    // stay PageWidget for the texts to be found among that class's translations.
    strip->setPrevBtnText(QCoreApplication::translate("PageWidget", "上一页"), prev.normalColor, prev.pressColor);
    strip->setPrevBtnPicture(prev.normalBkColor, prev.pressBkColor, prev.normalImage, prev.pressImage);
    strip->setNextBtnText(QCoreApplication::translate("PageWidget", "下一页"), next.normalColor, next.pressColor);
    strip->setNextBtnPicture(next.normalBkColor, next.pressBkColor, next.normalImage, next.pressImage);
    strip->setObjectName(QStringLiteral("scenewidget"));
    strip->show();

    // The preview pop-up opens from the event loop, after the strip's click has returned.
    QObject::connect(strip, SIGNAL(signalScenePrevewShow(int,int)), &page, SLOT(slotOnShowScenePreview(int,int)),
                     Qt::QueuedConnection);
    connectRoutes(page, strip, kSceneStripRoutes);
    registerControl(page, strip, CtSceneList, keys.name);
}

const Route kSourceStackRoutes[] = {
    {true, SIGNAL(signalSourceSearch(QString)), SLOT(onSearch(QString))},
    {true, SIGNAL(signalPageTurn(int)), SLOT(onChnageIndex(int))},
};

const Route kPreviewStripRoutes[] = {
    {false, SIGNAL(dragStart(char*,int,QSize)), SLOT(slotOnSignalDragStart(char*,int,QSize))},
    {false, SIGNAL(dragEnd(char*,int)), SLOT(slotOnSignalDragEnd(char*,int))},
    {false, SIGNAL(signalDoubleClick(SourceInfo)), SLOT(slotOnShowSourcePreview(SourceInfo))},
};

// The source tab: the preview strip (panel 0, shown first) and the source tree (panel
// 1) in one stack. The two panels are registered under the stack's object name, which
// is never set.
void buildSourceTab(PageWidget &page, const QJsonObject &element)
{
    CommonKeys keys = PageWidget::startingKeys();
    page.readCommonKeys(element, &keys);
    const int classify = classifyIndex(element);
    const int items = itemsPerPage(element, 5);
    const StripStyle style = readStripStyle(page, element, false);

    auto *stack = new SourceStackedWidget(&page);
    // A search arrives in two hops: the search box raises the page's signalSourceSearch, and the
    // route here passes it to onSearch. Box and stack can therefore be built in either order.
    connectRoutes(page, stack, kSourceStackRoutes);
    stack->setStyleSheet(QStringLiteral("background-color:transparent"));
    if (!keys.normalBkColor.isEmpty())
        stack->setBgColor(keys.normalBkColor);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setGeometry(keys.x, keys.y, keys.w, keys.h);
    stack->setClassifyIndex(classify);
    registerControl(page, stack, CtSourceTab, keys.name);

    auto *strip = new PreviewFrame(stack);
    strip->setObjectName(QStringLiteral("previewFrame"));
    strip->setItemStyle(keys.normalColor, keys.pressColor, keys.fontsize, keys.bold);
    strip->setFrameSize(keys.w, keys.h);
    strip->setDirection(keys.direction);
    strip->setShowItemNum(items);
    // The strip's paging buttons carry pictures and colours, no text.
    const StyleKeys &prev = style.prev;
    const StyleKeys &next = style.next;
    strip->setPrevBtnText(QString(), prev.normalColor, prev.pressColor);
    strip->setPrevBtnPicture(prev.normalBkColor, prev.pressBkColor, prev.normalImage, prev.pressImage);
    strip->setNextBtnText(QString(), next.normalColor, next.pressColor);
    strip->setNextBtnPicture(next.normalBkColor, next.pressBkColor, next.normalImage, next.pressImage);
    stack->addWidget(strip);
    connectRoutes(page, strip, kPreviewStripRoutes);
    // registerControl is not used because it would enter the page as owner instead of the stack.
    // The record's name is read back from the widget, so setObjectName has to come first.
    page.addControl({strip, CtPreviewFrame, 0, stack->objectName(), QString(), strip->objectName()});

    auto *tree = new SrcGroupListWidget(stack);
    QObject::connect(tree, SIGNAL(signalRightMenu()), &page, SLOT(slotOnSourceRightMenu()));
    tree->setObjectName(QStringLiteral("srcGroupWidget"));
    stack->addWidget(tree);
    page.addControl({tree, CtSourceGroup, 0, stack->objectName(), QString(), tree->objectName()});
}

// The wall selector strip: always laid out in a row, whatever the element's direction.
void buildScreenButtonGroup(PageWidget &page, const QJsonObject &element)
{
    CommonKeys keys = PageWidget::startingKeys();
    page.readCommonKeys(element, &keys);
    const int classify = classifyIndex(element);
    const int items = itemsPerPage(element, 0);
    QString ref;
    jsonGetString(element, QStringLiteral("ref"), &ref);
    const StripStyle style = readStripStyle(page, element);

    auto *selector = new ScreenButtonListFrame(&page);
    selector->setObjectName(QStringLiteral("ScreenButtonListGroup"));
    selector->setGeometry(keys.x, keys.y, keys.w, keys.h);
    selector->setSize(keys.w, keys.h);
    selector->classifyIndex = classify;
    const StyleKeys &prev = style.prev;
    const StyleKeys &next = style.next;
    const StyleKeys &item = style.item;
    selector->setPrevBtnText(QString(), prev.normalColor, prev.pressColor);
    selector->setPrevBtnStyle(prev.normalBkColor, prev.pressBkColor, prev.normalImage, prev.pressImage);
    selector->setNextBtnText(QString(), next.normalColor, next.pressColor);
    selector->setNextBtnStyle(next.normalBkColor, next.pressBkColor, next.normalImage, next.pressImage);
    selector->setButtonStyle(keys.fontsize, keys.bold, item.normalColor, item.pressColor, item.normalBkColor,
                             item.pressBkColor, item.normalImage, item.pressImage);
    if (!keys.normalBkColor.isEmpty())
        selector->setPanelColor(keys.normalBkColor);
    selector->setDirection(0);
    selector->setPlaceId(page.placeId(), items);
    selector->show();
    // A click makes a round trip: slotOnWallChange emits signalWallChange, which comes back to
    // this selector through onWallShown. If that slot raised signalsSelWall again, the two would
    // call each other without end.
    QObject::connect(selector, SIGNAL(signalsSelWall(int,int)), &page, SLOT(slotOnWallChange(int,int)));
    // The entry of the page shown stays marked, whichever way it came to be shown.
    QObject::connect(&page, SIGNAL(signalWallChange(int,int)), selector, SLOT(onWallShown(int,int)));
    registerControl(page, selector, CtScreenButtonGroup, keys.name, ref);
}

// The search box; its search reaches every source tab of the page through the page.
void buildSearchWidget(PageWidget &page, const QJsonObject &element)
{
    CommonKeys keys = PageWidget::startingKeys();
    page.readCommonKeys(element, &keys);
    // "layoutDirection" overrides "direction" when present.
    SearchButtonKeys button;
    button.layoutDirection = keys.direction;
    button.btnW = 60;
    page.readSearchButtonKeys(element, &button);

    auto *box = new SearchWidget(&page);
    // This joins signal to signal: the page re-emits the text with no slot in between. Several
    // boxes on one page would all feed the same source tabs.
    QObject::connect(box, SIGNAL(signalSearch(QString)), &page, SIGNAL(signalSourceSearch(QString)));
    qDebug().nospace() << "SearchWidget:" << static_cast<const void *>(box);
    box->setObjectName(QStringLiteral("SearchWidget"));
    box->setSearchLayout(button.layoutDirection);
    box->setButtonWidth(button.btnW);
    const StyleKeys &look = button.style;
    box->setButtonTextStyle(button.btnText, keys.fontsize, keys.bold, look.normalColor, look.pressColor);
    box->setButtonBkStyle(look.normalBkColor, look.pressBkColor, look.normalImage, look.pressImage, 0);
    box->setGeometry(keys.x, keys.y, keys.w, keys.h);
    box->show();
    registerControl(page, box, CtSearchWidget, keys.name, button.ref);
}

// Matrix elements are read and dropped: matrices come from the database, not the page.
void readAndDropMatrix(PageWidget &page, const QJsonObject &element)
{
    CommonKeys unused = PageWidget::startingKeys();
    page.readCommonKeys(element, &unused);
}

// The builders that ship. A type whose entry is empty is ignored by the factory; the
// builders of the remaining types are entered here as their controls are written.
Table shippedTable()
{
    // The index is the type id itself, and a slot nobody fills keeps two empty functions. The
    // assignments below set only build, which leaves their types to the generic undo.
    // PanelBuilders::enter runs last, so an entry it sets replaces one made above.
    Table table;
    table[CtCmdButton].build = CmdBuilders::buildCmdButton;
    table[CtMatrixButton].build = CmdBuilders::buildMatrixButton;
    table[CtCmdStatusButton].build = CmdBuilders::buildCmdStatusButton;
    table[CtMatrix].build = readAndDropMatrix;
    table[CtScreenButtonGroup].build = buildScreenButtonGroup;
    table[CtVirWall].build = buildVirWall;
    table[CtSceneList].build = buildSceneList;
    table[CtSourceTab].build = buildSourceTab;
    table[CtSearchWidget].build = buildSearchWidget;
    PanelBuilders::enter(table);
    return table;
}

// The table is filled on the first call, and later calls return the same object. The reference is
// writable, which is how install and restoreDefaults change what entry returns.
Table &table()
{
    static Table entries = shippedTable();
    return entries;
}

// Ids 0 and 59 pass, -1 and 60 do not. The test has to come before the cast to size_t, which would
// turn -1 into a huge index.
bool inRange(int id)
{
    return id >= 0 && id < ControlBuilders::kSlots;
}

} // namespace

namespace ControlBuilders {

// Returns the slot itself, so a reference held across install shows the new functions. Test build
// before calling it, since calling an empty std::function throws; an unknown type name, -1 from
// getControlType, ends up with such an entry.
const ControlBuilder &entry(int id)
{
    static const ControlBuilder none;
    return inRange(id) ? table()[size_t(id)] : none;
}

// The entry is replaced as a whole. Installing one with only build set also drops an earlier undo,
// and records of that type fall back to undoConnections.
void install(int id, ControlBuilder builder)
{
    if (inRange(id))
        table()[size_t(id)] = std::move(builder);
}

void restoreDefaults()
{
    table() = shippedTable();
}

void undoConnections(PageWidget &page, const ControlRecord &record)
{
    // Without this test a null widget would reach the second disconnect as its receiver, which Qt
    // reads as a wildcard, and all of the page's outgoing connections would be cut.
    if (!record.widget)
        return;
    // A null signal or slot matches any, so the route tables need not be repeated. Connections
    // that do not involve the page stay in place.
    QObject::disconnect(record.widget, nullptr, &page, nullptr);
    QObject::disconnect(&page, nullptr, record.widget, nullptr);
}

// The entry is looked up at teardown, so an undo installed after the control was built is the one
// that runs. It replaces the generic undo and must cut the page's connections itself or call
// undoConnections.
void undo(PageWidget &page, const ControlRecord &record)
{
    const ControlBuilder &builder = entry(record.type);
    if (builder.undo)
        builder.undo(page, record);
    else
        undoConnections(page, record);
}

// The owner is the page's object name as it is at this moment, so the page has to be named before
// its controls are built.
void registerControl(PageWidget &page, QWidget *widget, int type, const QString &name, const QString &ref)
{
    page.addControl({widget, type, 0, page.objectName(), ref, name});
}

} // namespace ControlBuilders
