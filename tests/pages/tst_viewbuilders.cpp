// The builders of the page's views and lists: the wall stack, the scene strip, the
// source tab, the wall selector and the search box. The views they create show how they
// were set up; the page's signals are sent and what reaches each view is checked.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "pages/controlbuilders.h"
#include "pages/controltype.h"
#include "pages/pagewidget.h"
#include "scenes/scenelistframe.h"
#include "sources/previewframe.h"
#include "sources/sourcestackedwidget.h"
#include "sources/srcgrouplistwidget.h"
#include "wall/cursorposition.h"
#include "wall/mywallstackedwidget.h"
#include "wall/screenbuttonlistframe.h"
#include "wall/wallwidget.h"
#include "widgets/commonstackedwidget.h"
#include "widgets/myqbutton.h"
#include "widgets/searchwidget.h"

#include "fixturepages.h"
#include "grabprobe.h"
#include "logcapture.h"
#include "testenv.h"
#include "testfiles.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

// Page files here have no page element: design size = page size (800 x 576 on the
// offscreen screen), so positions and sizes are taken unscaled.
namespace {

// Wraps the comma-separated element texts in a "Control" array and writes them to p/page.json, so
// the page's own folder is p/ and pictures named by an element are looked for there. Callers put
// the commas between elements themselves. An empty path comes back when the file could not be
// written.
QString pageWith(const TestEnv &env, const QByteArray &elements)
{
    const QString file = env.path("p/page.json");
    return writeFile(file, "{\"Control\":[" + elements + "]}") ? file : QString();
}

// One line per registered control, in registration order, as type|group|owner|ref|name.
// "28|0|PageWidget|wallref|walls" is type 28 in group 0, owned by PageWidget, with ref "wallref"
// and name "walls"; an empty field leaves two bars side by side. Comparing the whole list also
// catches a control that is missing, extra or out of order.
QStringList recordsOf(const PageWidget &page)
{
    QStringList out;
    // The two numbers go in one at a time, the three strings in a single call. That way a "%"
    // followed by a digit inside a name is not taken for a further place to fill.
    for (const ControlRecord &r : page.controls())
        out.append(QString("%1|%2|%3|%4|%5").arg(r.type).arg(r.group).arg(r.ownerName, r.ref, r.name));
    return out;
}

// Looks a control up by its type number and casts it. The result is null both when nothing is
// found and when the widget is of another class, so tests check it before they use it.
template<typename T>
T *control(const PageWidget &page, int type)
{
    return qobject_cast<T *>(page.findControl(type));
}

// True when sender's signal was connected to receiver's slot (the connection is cut).
bool wasConnected(const QObject *sender, const char *signal, const QObject *receiver, const char *slot)
{
    // The string form of disconnect returns true only if something was cut, which is the whole
    // check. It has a side effect: a second call for the same pair gives false, and the signal no
    // longer arrives. Tests therefore send the signals they want to follow first and call this
    // afterwards. Duplicate connections are cut together, so they can't be told from a single one.
    return QObject::disconnect(sender, signal, receiver, slot);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row; init runs before each of
// these runs. The tests share nothing but the environment, and that is replaced every time.
class TestViewBuilders : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void virWall();
    void virWallRoutes();
    void virWallReports();
    void sceneList();
    void sceneListPlainContainer();
    void sourceTab();
    void sourceTabsHearThePage();
    void screenButtonGroup();
    void itemsPerPage_data();
    void itemsPerPage();
    void searchWidget_data();
    void searchWidget();
    void searchRelay();
    void noConnectWarnings_data();
    void noConnectWarnings();

private:
    // Owns the environment of the running test. Page files and pictures are written at paths it
    // hands out, so it has to outlive the page a test builds on the stack.
    QScopedPointer<TestEnv> m_env;
};

void TestViewBuilders::init()
{
    // The old environment is destroyed before the new one is made. With the second line alone, the
    // new one would be constructed while the old one still existed, because the argument is
    // evaluated before the pointer lets go of its object.
    m_env.reset();
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
}

// Checks the wall stack's record, its place on the page, the element it keeps and its background.
// The picture has to be on disk before the page is built, because the page already decodes it
// during construction.
void TestViewBuilders::virWall()
{
    QVERIFY(QDir().mkpath(m_env->path("p")));
    // At 4 x 4 pixels the file is much smaller than the stack, so a decoded size of 300 x 200
    // further down can only come from scaling.
    QVERIFY(writeSolidPicture(m_env->path("p/wallbg.png"), QSize(4, 4), Qt::blue));
    // The doubled backslash is a JSON escape: the value read is x\wallbg.png. The path expected
    // below is p/wallbg.png, so the folder part before the backslash is dropped and the file name
    // is looked up in the page's folder.
    const QByteArray element = R"({"type":"VirWall","name":"vw","x":10,"y":20,"w":300,"h":200,)"
                               R"("normalBkColor":"#101318","normal_image_path":"x\\wallbg.png","classify_index":3,)"
                               R"("normalColor":"#abcdef"})";
    PageWidget page(1, 0, pageWith(*m_env, element));
    QCOMPARE(recordsOf(page), QStringList{"29|0|PageWidget||vw"});
    auto *stack = control<MyWallStackedWidget>(page, CtVirWall);
    QVERIFY(stack);
    // The stack gets no object name. The source tab's stack is the same, and there it shows up as
    // an empty owner in the records of its children.
    QCOMPARE(stack->objectName(), QString());
    QCOMPARE(stack->parentWidget(), &page);
    // The whole element is kept on the stack, not just the keys read here, so the two JSON objects
    // have to be equal.
    QCOMPARE(stack->element, QJsonDocument::fromJson(element).object());
    QCOMPARE(stack->classifyIndex, 3);
    QCOMPARE(stack->geometry(), QRect(10, 20, 300, 200));
    QVERIFY(stack->isVisibleTo(&page));
    const QString picture = QFileInfo(m_env->path("p/wallbg.png")).absoluteFilePath();
    QCOMPARE(stack->backgroundColor, QString("#101318"));
    QCOMPARE(stack->background.path(), picture);
    // Decoded at the stack's size while the page was built.
    QCOMPARE(stack->backgroundPicture().size(), QSize(300, 200));
    QCOMPARE(stack->count(), 0); // pages come from the database, not from the builder
}

// Each of the 23 page commands reaches the stack's slot, which passes it on to its
// current page with that page's wall type and id (or the page itself); after the page's
// teardown nothing arrives.
void TestViewBuilders::virWallRoutes()
{
    PageWidget page(1, 0, pageWith(*m_env, R"({"type":"VirWall","name":"vw","w":100,"h":100})"));
    auto *stack = control<MyWallStackedWidget>(page, CtVirWall);
    QVERIFY(stack);
    // Type 1 and id 7 are the address used by the signals below. They differ from each other and
    // from the other arguments, so swapped values would show in the recorded text.
    auto *view = new WallWidget;
    view->wallType = 1;
    view->wallId = 7;
    stack->addPage(view, "v");
    // The strip drag ends over the page.
    WallCursor::setReader([stack] { return stack->mapToGlobal(QPoint(2, 2)); });
    // A failing QCOMPARE returns from the function at once, so the reader is reset by a guard
    // instead of by a last line. The guard is declared after the page and so runs before the page
    // and its stack are destroyed; the reader can't be left holding a dead pointer.
    const auto restoreCursor = qScopeGuard([] { WallCursor::setReader({}); });

    // What the stack passes on, in order; the page is named "view".
    QStringList heard;
    // Turns a widget pointer into text, so that signals carrying the page itself can be compared
    // in the same string list as those carrying type and id.
    const auto name = [view](QWidget *w) { return w == view ? QString("view") : QString("other"); };
    using S = MyWallStackedWidget;
    // Each of the following connections appends the signal's name and arguments to the one shared
    // list. A single comparison at the end then checks the values, the order, and that nothing was
    // sent twice.
    connect(stack, &S::signalGetAudioData, this, [&](int t, int i, int status, int mute, int vol, QString url) {
        heard << QString("signalGetAudioData(%1,%2,%3,%4,%5,%6)").arg(t).arg(i).arg(status).arg(mute).arg(vol).arg(url);
    });
    connect(stack, &S::signalGetAudioModeData, this,
            [&](int t, int i, int mode) { heard << QString("signalGetAudioModeData(%1,%2,%3)").arg(t).arg(i).arg(mode); });
    connect(stack, &S::signalGetCurrentNode, this,
            [&](QString ip, int model) { heard << QString("signalGetCurrentNode(%1,%2)").arg(ip).arg(model); });
    connect(stack, &S::signalSetMatixDiv, this, [&](int t, int i, int r, int c) {
        heard << QString("signalSetMatixDiv(%1,%2,%3,%4)").arg(t).arg(i).arg(r).arg(c);
    });
    connect(stack, &S::signalSetMatrixNext, this,
            [&](int t, int i, int n) { heard << QString("signalSetMatrixNext(%1,%2,%3)").arg(t).arg(i).arg(n); });
    connect(stack, &S::signalCleanScreen, this, [&](QWidget *w) { heard << "signalCleanScreen(" + name(w) + ")"; });
    connect(stack, &S::signalToTop, this,
            [&](QWidget *w, int raise) { heard << QString("signalToTop(%1,%2)").arg(name(w)).arg(raise); });
    connect(stack, &S::signalCleanAllScreen, this, [&](QWidget *w) { heard << "signalCleanAllScreen(" + name(w) + ")"; });
    connect(stack, &S::signalOpenAllScreen, this, [&](QWidget *w) { heard << "signalOpenAllScreen(" + name(w) + ")"; });
    connect(stack, &S::signalHideAllScreen, this, [&](QWidget *w) { heard << "signalHideAllScreen(" + name(w) + ")"; });
    // The two vectors arrive by reference and only their sizes are noted, next to the grid's rows
    // and columns.
    connect(stack, &S::signalSetWallGrid, this,
            [&](int t, int i, GridSettingData g, QVector<QRect> &rects, QVector<MarkInfo> &marks) {
                heard << QString("signalSetWallGrid(%1,%2,%3,%4,%5,%6)")
                             .arg(t).arg(i).arg(g.row).arg(g.col).arg(rects.size()).arg(marks.size());
            });
    connect(stack, &S::signalOpenAudio, this,
            [&](int t, int i) { heard << QString("signalOpenAudio(%1,%2)").arg(t).arg(i); });
    connect(stack, &S::signalAudioChange, this, [&](int t, int i, int e, int v) {
        heard << QString("signalAudioChange(%1,%2,%3,%4)").arg(t).arg(i).arg(e).arg(v);
    });
    connect(stack, &S::signalAudioModeChange, this,
            [&](int t, int i, int m) { heard << QString("signalAudioModeChange(%1,%2,%3)").arg(t).arg(i).arg(m); });
    connect(stack, &S::signalSetBackground, this, [&](int t, int i, QString ip, QString a, QString b) {
        heard << QString("signalSetBackground(%1,%2,%3,%4,%5)").arg(t).arg(i).arg(ip, a, b);
    });
    connect(stack, &S::signalClearBackground, this, [&](int t, int i, QString ip) {
        heard << QString("signalClearBackground(%1,%2,%3)").arg(t).arg(i).arg(ip);
    });
    // Makes a recorder for signals that carry type, id and one number. The signal's name is
    // captured by value because the parameter is gone once the factory returns, while the list is
    // captured by reference so that every recorder writes to the same one.
    const auto scene = [&](const char *signal) {
        return [&heard, signal](int t, int i, int n) { heard << QString("%1(%2,%3,%4)").arg(signal).arg(t).arg(i).arg(n); };
    };
    connect(stack, &S::signalCallScene, this, scene("signalCallScene"));
    // This command is heard on the wall page and not on the stack, hence the "page" prefix in its
    // recorded line.
    connect(view, &WallWidget::signalStopPollScenes, this,
            [&](int t, int i) { heard << QString("page signalStopPollScenes(%1,%2)").arg(t).arg(i); });
    connect(stack, &S::signalApplyScene, this, scene("signalApplyScene"));
    connect(stack, &S::signalSaveScene, this, scene("signalSaveScene"));
    connect(stack, &S::signalDeleteScene, this, scene("signalDeleteScene"));
    connect(stack, &S::signalApplyPlan, this, scene("signalApplyPlan"));
    // Only the address of this buffer matters. The recorder compares pointers, so "block" in the
    // text means the very same buffer came through and not a copy of it.
    char block[4] = {};
    connect(stack, &S::signalDragSignalEnd, this, [&](int t, int i, QRect r, char *fill, int size) {
        heard << QString("signalDragSignalEnd(%1,%2,%3 %4 %5x%6,%7,%8)")
                     .arg(t).arg(i).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                     .arg(fill == block ? "block" : "other").arg(size);
    });
    connect(stack, &S::signalCallPreLayout, this,
            [&](int t, int i) { heard << QString("signalCallPreLayout(%1,%2)").arg(t).arg(i); });
    connect(stack, &S::signalPreLayoutSelect, this,
            [&](int t, int i, int n) { heard << QString("signalPreLayoutSelect(%1,%2,%3)").arg(t).arg(i).arg(n); });

    // Four different numbers are used for rows, columns, rectangles and marks (2, 3, 4 and 1),
    // which gives signalSetWallGrid(1,7,2,3,4,1) and would reveal any mix-up.
    GridSettingData grid{};
    grid.row = 2;
    grid.col = 3;
    QVector<QRect> rects(4);
    QVector<MarkInfo> marks(1);
    // Selecting the wall accounts for the first three recorded lines: the audio data, the audio
    // mode and the current node. For this new page they carry zeros and empty strings. The other
    // 22 commands add one line each, which makes 25 in the expected list.
    emit page.signalWallChange(1, 7);
    QCOMPARE(stack->currentWidget(), view);
    // The names on the two sides are not always the same, so match them by position in the
    // expected list: signalSetMatrixDiv comes out as signalSetMatixDiv, signalOpenFullScreen as
    // signalOpenAllScreen and signalSignalDragEnd as signalDragSignalEnd.
    emit page.signalSetMatrixDiv(2, 3);
    emit page.signalSetMatrixNext(1);
    emit page.signalCleanScreen();
    emit page.signalToTop(1);
    emit page.signalCleanAllScreen();
    emit page.signalOpenFullScreen();
    emit page.signalHideAllScreen();
    emit page.signalSetWallGrid(grid, rects, marks);
    emit page.signalOpenAudio();
    emit page.signalAudioChange(1, 40);
    emit page.signalAudioModeChange(1);
    // From here to signalApplyPlan the caller names the wall itself. The commands before and after
    // this group carry no address and take type and id from the current page.
    emit page.signalSetBackground(1, 7, "10.0.0.1", "a.png", "b.png");
    emit page.signalClearBackground(1, 7, "10.0.0.1");
    emit page.signalCallScene(1, 7, 2);
    emit page.signalStopPollScenes(1, 7);
    emit page.signalApplyScene(1, 7, 3);
    emit page.signalSaveScene(1, 7, 4);
    emit page.signalDeleteScene(1, 7, 5);
    emit page.signalApplyPlan(1, 7, 6);
    // The cursor reader set above puts the pointer inside the stack, the case in which the drag is
    // passed on. The rectangle arrives unchanged, as "1 2 3x4".
    emit page.signalSignalDragEnd(QRect(1, 2, 3, 4), block, 4);
    emit page.signalCallPreLayout();
    emit page.signalPreLayoutSelect(2);
    const QStringList expected = {
        "signalGetAudioData(1,7,0,0,0,)",
        "signalGetAudioModeData(1,7,0)",
        "signalGetCurrentNode(,0)",
        "signalSetMatixDiv(1,7,2,3)",
        "signalSetMatrixNext(1,7,1)",
        "signalCleanScreen(view)",
        "signalToTop(view,1)",
        "signalCleanAllScreen(view)",
        "signalOpenAllScreen(view)",
        "signalHideAllScreen(view)",
        "signalSetWallGrid(1,7,2,3,4,1)",
        "signalOpenAudio(1,7)",
        "signalAudioChange(1,7,1,40)",
        "signalAudioModeChange(1,7,1)",
        "signalSetBackground(1,7,10.0.0.1,a.png,b.png)",
        "signalClearBackground(1,7,10.0.0.1)",
        "signalCallScene(1,7,2)",
        "page signalStopPollScenes(1,7)",
        "signalApplyScene(1,7,3)",
        "signalSaveScene(1,7,4)",
        "signalDeleteScene(1,7,5)",
        "signalApplyPlan(1,7,6)",
        "signalDragSignalEnd(1,7,1 2 3x4,block,4)",
        "signalCallPreLayout(1,7)",
        "signalPreLayoutSelect(1,7,2)",
    };
    QCOMPARE(heard, expected);
    // Addressed to another wall: the wall-named commands stop at the stack.
    heard.clear();
    // The first signal has the right type but the wrong id, the other two the right id but the
    // wrong type. Both parts have to match the current page before a command goes further.
    emit page.signalCallScene(1, 8, 2);
    emit page.signalStopPollScenes(0, 7);
    emit page.signalSetBackground(0, 7, "10.0.0.1", "a.png", "b.png");
    QVERIFY2(heard.isEmpty(), qPrintable(heard.join(' ')));
    // The page's teardown cuts them all.
    ControlBuilders::undoConnections(page, page.controls().first());
    emit page.signalCleanScreen();
    emit page.signalCallScene(1, 7, 2);
    QVERIFY2(heard.isEmpty(), qPrintable(heard.join(' ')));
}

// The stack's four reports reach the page's slots.
void TestViewBuilders::virWallReports()
{
    PageWidget page(1, 0, pageWith(*m_env, R"({"type":"VirWall","name":"vw","w":100,"h":100})"));
    auto *stack = control<MyWallStackedWidget>(page, CtVirWall);
    QVERIFY(stack);
    QVERIFY(wasConnected(stack, SIGNAL(signalGetCurrentNode(QString,int)), &page,
                         SLOT(slotGetCurrentNode(QString,int))));
    QVERIFY(wasConnected(stack, SIGNAL(signalGetAudioModeData(int,int,int)), &page,
                         SLOT(slotAudioModeData(int,int,int))));
    QVERIFY(wasConnected(stack, SIGNAL(signalGetAudioData(int,int,int,int,int,QString)), &page,
                         SLOT(slotAudioData(int,int,int,int,int,QString))));
    QVERIFY(wasConnected(stack, SIGNAL(signalGetPreLayoutData(int,int,int)), &page,
                         SLOT(slotGetPreLayoutData(int,int,int))));
}

// The scene strip is made of two controls, a container that carries position and background and
// the strip inside it. Most values in the element are short labels, each different, so that a
// colour or picture handed to the wrong button or state shows up in the comparisons.
void TestViewBuilders::sceneList()
{
    const QByteArray element =
        R"({"type":"SceneList","name":"scenes","x":30,"y":40,"w":500,"h":60,"direction":1,"show_item_num":6,)"
        R"("normalBkColor":"#232838","item_normalColor":"#c1","item_pressColor":"#c2","item_normalBkColor":"#c3",)"
        R"("item_pressBkColor":"#c4","item_normal_image_path":"i1.png","item_press_image_path":"i2.png",)"
        R"("prev_button_normalColor":"#p1","prev_button_pressColor":"#p2","prev_button_normalBkColor":"#p3",)"
        R"("prev_button_pressBkColor":"#p4","prev_button_normal_image_path":"p5.png",)"
        R"("prev_button_press_image_path":"p6.png","next_button_normalColor":"#n1","next_button_pressColor":"#n2",)"
        R"("next_button_normalBkColor":"#n3","next_button_pressBkColor":"#n4",)"
        R"("next_button_normal_image_path":"n5.png","next_button_press_image_path":"n6.png"})";
    // The texts as written, without the translation the settings installed.
    QTranslator *installed = UIData::instance()->getTranslator();
    if (installed)
        QCoreApplication::removeTranslator(installed);
    // The guard puts the translator back even when a check fails and returns early; otherwise
    // later tests would run without it. The pointer is captured by value and may be null, in which
    // case nothing was removed and nothing is installed.
    const auto reinstall = qScopeGuard([installed] {
        if (installed)
            QCoreApplication::installTranslator(installed);
    });
    PageWidget page(1, 0, pageWith(*m_env, element));
    // The container (32) is registered before the strip (31), and both carry the element's name.
    // The container is therefore taken by its position in the list and the strip by its type.
    QCOMPARE(recordsOf(page), QStringList({"32|0|PageWidget||scenes", "31|0|PageWidget||scenes"}));
    auto *container = qobject_cast<CommonStackedWidget *>(page.controls()[0].widget);
    auto *strip = control<SceneListFrame>(page, CtSceneList);
    QVERIFY(container && strip);
    QCOMPARE(container->parentWidget(), &page);
    QCOMPARE(container->objectName(), QString());
    QCOMPARE(container->bgColor(), QString("#232838"));
    QCOMPARE(container->styleSheet(), QString("background-color:transparent"));
    QCOMPARE(container->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(container->geometry(), QRect(30, 40, 500, 60));
    QVERIFY(container->isVisibleTo(&page));
    QCOMPARE(container->count(), 0); // the strip is a plain child, not a page of it
    QCOMPARE(strip->parentWidget(), container);
    QCOMPARE(strip->objectName(), QString("scenewidget"));
    // Relative to the container, which already stands at (30, 40) on the page. The strip fills it
    // from its own origin, so the offset is not applied twice.
    QCOMPARE(strip->geometry(), QRect(0, 0, 500, 60));
    QVERIFY(strip->isVisibleTo(&page));
    const QString dir = page.pageFolder() + '/';
    // Set up in the builder's order: sized, laid out in a column, six scenes a page.
    QCOMPARE(strip->frameSize(), QSize(500, 60));
    // Equal minimum and maximum mean that the size is fixed and a layout can't change it.
    QCOMPARE(strip->minimumSize(), QSize(500, 60));
    QCOMPARE(strip->maximumSize(), QSize(500, 60));
    QCOMPARE(strip->direction(), 1);
    QCOMPARE(strip->listWidget()->flow(), QListView::TopToBottom);
    QCOMPARE(strip->showItemNum(), 6);
    // The page buttons take the colours and pictures; their text is not shown.
    const MyQButton *prev = strip->prevBtn();
    const MyQButton *next = strip->nextBtn();
    // Picture names come back as full paths in the page's folder, while colours stay the strings
    // they were in the element.
    QCOMPARE(QStringList({prev->styledText(), prev->normalTextColor(), prev->pressedTextColor(),
                          prev->normalBackground(), prev->pressedBackground(), prev->normalPicturePath(),
                          prev->pressedPicturePath()}),
             QStringList({"", "#p1", "#p2", "#p3", "#p4", dir + "p5.png", dir + "p6.png"}));
    QCOMPARE(QStringList({next->styledText(), next->normalTextColor(), next->pressedTextColor(),
                          next->normalBackground(), next->pressedBackground(), next->normalPicturePath(),
                          next->pressedPicturePath()}),
             QStringList({"", "#n1", "#n2", "#n3", "#n4", dir + "n5.png", dir + "n6.png"}));

    // Type 0 and id 3 differ from each other, so swapped arguments would be noticed. These live
    // signals come before the wasConnected calls, which take connections apart.
    emit page.signalWallChange(0, 3);
    QCOMPARE(strip->wallType(), 0);
    QCOMPARE(strip->wallId(), 3);
    emit page.signalSceneSearch("lobby");
    QCOMPARE(strip->searchedText(), QString("lobby"));
    QVERIFY(wasConnected(&page, SIGNAL(signalUpdateScene()), strip, SLOT(onUpdateScene())));
    QVERIFY(wasConnected(&page, SIGNAL(signalPeerScenesChanged()), strip, SLOT(onPeerScenesChanged())));
    QVERIFY(wasConnected(strip, SIGNAL(signalScenePrevewShow(int,int)), &page,
                         SLOT(slotOnShowScenePreview(int,int))));
}

// Without a "normalBkColor" the strip's container stays transparent.
void TestViewBuilders::sceneListPlainContainer()
{
    PageWidget page(1, 0, pageWith(*m_env, R"({"type":"SceneList","name":"s","w":100,"h":40})"));
    QVERIFY(control<SceneListFrame>(page, CtSceneList));
    // An unset and an empty QString compare equal, so this means "no colour" and does not tell the
    // two apart.
    QCOMPARE(qobject_cast<CommonStackedWidget *>(page.controls()[0].widget)->bgColor(), QString());
}

// One element creates three controls: the stack and its two panels. The panels are checked by
// their index in the stack as well as by type, because page turns address them by index.
void TestViewBuilders::sourceTab()
{
    const QByteArray element =
        R"({"type":"SourceTab","name":"tab","x":20,"y":30,"w":300,"h":400,"direction":0,"classify_index":2,)"
        R"("show_item_num":4,"normalBkColor":"#232838","normalColor":"#c1","pressColor":"#c2",)"
        R"("prev_button_normalColor":"#p1","prev_button_normalBkColor":"#p3","next_button_normalBkColor":"#n3"})";
    PageWidget page(1, 0, pageWith(*m_env, element));
    // The strip and the tree are registered under the stack's object name, which is empty.
    QCOMPARE(recordsOf(page),
             QStringList({"33|0|PageWidget||tab", "34|0|||previewFrame", "35|0|||srcGroupWidget"}));
    auto *stack = control<SourceStackedWidget>(page, CtSourceTab);
    auto *strip = control<PreviewFrame>(page, CtPreviewFrame);
    auto *tree = control<SrcGroupListWidget>(page, CtSourceGroup);
    QVERIFY(stack && strip && tree);
    QCOMPARE(stack->parentWidget(), &page);
    QCOMPARE(stack->objectName(), QString());
    QCOMPARE(stack->bgColor(), QString("#232838"));
    QCOMPARE(stack->styleSheet(), QString("background-color:transparent"));
    QCOMPARE(stack->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(stack->geometry(), QRect(20, 30, 300, 400));
    QCOMPARE(stack->classifyIndex(), 2);
    QVERIFY(stack->isVisibleTo(&page));
    // Panel 0, shown first, is the preview strip; panel 1 the tree.
    QCOMPARE(stack->count(), 2);
    QCOMPARE(stack->widget(0), strip);
    QCOMPARE(stack->widget(1), tree);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(strip->objectName(), QString("previewFrame"));
    QCOMPARE(tree->objectName(), QString("srcGroupWidget"));
    QCOMPARE(strip->showItemNum(), 4);
    QCOMPARE(strip->direction(), 0);
    // The strip has the full size of the tab, 300 x 400.
    QCOMPARE(strip->size(), QSize(300, 400));
    // The strip's paging buttons carry no text.
    QCOMPARE(strip->prevBtn()->text(), QString());
    QCOMPARE(strip->nextBtn()->text(), QString());

    // The panels report straight to the page and not through the stack: drags and double clicks
    // come from the strip, the right-click menu from the tree.
    QVERIFY(wasConnected(strip, SIGNAL(dragStart(char*,int,QSize)), &page,
                         SLOT(slotOnSignalDragStart(char*,int,QSize))));
    QVERIFY(wasConnected(strip, SIGNAL(dragEnd(char*,int)), &page, SLOT(slotOnSignalDragEnd(char*,int))));
    QVERIFY(wasConnected(strip, SIGNAL(signalDoubleClick(SourceInfo)), &page,
                         SLOT(slotOnShowSourcePreview(SourceInfo))));
    QVERIFY(wasConnected(tree, SIGNAL(signalRightMenu()), &page, SLOT(slotOnSourceRightMenu())));
}

// A search or a page turn of the page reaches every source tab.
void TestViewBuilders::sourceTabsHearThePage()
{
    const QByteArray tab = R"({"type":"SourceTab","name":"t","w":200,"h":300})";
    PageWidget page(1, 0, pageWith(*m_env, tab + "," + tab));
    // Two tabs with three records each. Index 0 is the first stack and index 3 the second; a
    // search by type would not tell the two apart.
    QCOMPARE(page.controls().size(), 6);
    auto *first = qobject_cast<SourceStackedWidget *>(page.controls()[0].widget);
    auto *second = qobject_cast<SourceStackedWidget *>(page.controls()[3].widget);
    QVERIFY(first && second);
    QCOMPARE(first->bgColor(), QString()); // no "normalBkColor": transparent
    // The search is followed through the log: each tab writes one line when it hears the page, so
    // two tabs give a count of 2. The capture has to exist before the signal is sent.
    LogCapture log;
    emit page.signalSourceSearch("x");
    QCOMPARE(log.count("NewTabWidget::onSearch x"), 2);
    // Page 1 is the tree and page 0 the preview strip. Going there and back shows that both tabs
    // follow in both directions.
    emit page.signalPageTurn(1);
    QCOMPARE(first->currentIndex(), 1);
    QCOMPARE(second->currentIndex(), 1);
    emit page.signalPageTurn(0);
    QCOMPARE(first->currentIndex(), 0);
    QCOMPARE(second->currentIndex(), 0);
}

// Checks where each key of the element ends up. The font size and weight go to the entries and not
// to the arrows, and the direction is not taken over.
void TestViewBuilders::screenButtonGroup()
{
    const QByteArray element =
        R"({"type":"Screenbuttongroup","name":"walls","ref":"wallref","x":5,"y":6,"w":400,"h":50,"direction":1,)"
        R"("classify_index":2,"show_item_num":4,"fontsize":18,"bold":1,"normalBkColor":"#2a2f3d",)"
        R"("item_normalColor":"#c1","item_pressColor":"#c2","item_normalBkColor":"#c3","item_pressBkColor":"#c4",)"
        R"("prev_button_normalColor":"#p1","prev_button_pressColor":"#p2","prev_button_normalBkColor":"#p3",)"
        R"("prev_button_pressBkColor":"#p4","next_button_normalColor":"#n1","next_button_pressColor":"#n2",)"
        R"("next_button_normalBkColor":"#n3","next_button_pressBkColor":"#n4","next_button_normal_image_path":"n.png"})";
    PageWidget page(9, 0, pageWith(*m_env, element));
    QCOMPARE(recordsOf(page), QStringList{"28|0|PageWidget|wallref|walls"});
    auto *selector = control<ScreenButtonListFrame>(page, CtScreenButtonGroup);
    QVERIFY(selector);
    QCOMPARE(selector->parentWidget(), &page);
    QCOMPARE(selector->objectName(), QString("ScreenButtonListGroup"));
    QCOMPARE(selector->geometry(), QRect(5, 6, 400, 50));
    QCOMPARE(selector->classifyIndex, 2);
    QVERIFY(selector->isVisibleTo(&page));
    QCOMPARE(selector->size(), QSize(400, 50));
    QCOMPARE(QSize(selector->stripWidth(), selector->stripHeight()), QSize(400, 50));
    // The arrows: no text, the default font size, not bold, their two colours and pictures.
    const int defaultSize = GlobalData::instance()->getDefaultFontSize();
    // One row per arrow with the expected strings in the order text, pressed text, background,
    // pressed background, picture, pressed picture. A picture the element does not name stays
    // empty and does not turn into the bare folder path, as the second arrow's last field shows.
    const struct
    {
        MyQButton *arrow;
        QStringList looks;
    } arrows[] = {
        {selector->prevButton(), {"#p1", "#p2", "#p3", "#p4", "", ""}},
        {selector->nextButton(), {"#n1", "#n2", "#n3", "#n4", page.pageFolder() + "/n.png", ""}},
    };
    for (const auto &a : arrows) {
        QCOMPARE(a.arrow->styledText(), QString());
        QCOMPARE(a.arrow->fontSize(), defaultSize);
        QCOMPARE(a.arrow->bold(), 0);
        QCOMPARE(QStringList({a.arrow->normalTextColor(), a.arrow->pressedTextColor(), a.arrow->normalBackground(),
                              a.arrow->pressedBackground(), a.arrow->normalPicturePath(),
                              a.arrow->pressedPicturePath()}),
                 a.looks);
    }
    // The entry look; the panel colour, set after it, is also the normal background.
    const WallButtonStyle &look = selector->buttonStyle();
    QCOMPARE(look.fontSize, 18);
    QCOMPARE(look.bold, 1);
    // Third in the list is "#2a2f3d" and not the "#c3" given as item_normalBkColor, because the
    // panel colour overwrites it. If the builder set the two in the other order, "#c3" would stay.
    QCOMPARE(QStringList({look.normalTextColor, look.selectedTextColor, look.normalBkColor, look.selectedBkColor,
                          look.normalBkImage, look.selectedBkImage}),
             QStringList({"#c1", "#c2", "#2a2f3d", "#c4", "", ""}));
    QCOMPARE(selector->panelColor(), QString("#2a2f3d"));
    QCOMPARE(selector->vertical(), 0); // whatever the element says
    QCOMPARE(selector->placeId(), 9);  // the page's place
    QCOMPARE(selector->perPage(), 4);
    QVERIFY(wasConnected(selector, SIGNAL(signalsSelWall(int,int)), &page, SLOT(slotOnWallChange(int,int))));
}

// "show_item_num" that is missing, not positive or no number gives 5 items per page, for
// the scene strip, the wall selector and the preview strip alike.
void TestViewBuilders::itemsPerPage_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("expected");
    // The key text starts with its own comma so that it can be appended to an element that already
    // has keys. The empty row adds nothing, which leaves the JSON valid without the key.
    QTest::newRow("7") << QByteArray(R"(,"show_item_num":7)") << 7;
    QTest::newRow("1") << QByteArray(R"(,"show_item_num":1)") << 1;
    QTest::newRow("0") << QByteArray(R"(,"show_item_num":0)") << 5;
    QTest::newRow("-2") << QByteArray(R"(,"show_item_num":-2)") << 5;
    QTest::newRow("missing") << QByteArray() << 5;
    // A quoted "7" is a JSON string and is not converted, so it falls back to 5 like a missing
    // key.
    QTest::newRow("text") << QByteArray(R"(,"show_item_num":"7")") << 5;
}

// The three elements stand on one page and get the same key text, so each row checks all three
// builders against the same expected number.
void TestViewBuilders::itemsPerPage()
{
    QFETCH(QByteArray, key);
    QFETCH(int, expected);
    PageWidget page(1, 0,
                    pageWith(*m_env, R"({"type":"SceneList","w":10,"h":10)" + key + R"(},)"
                                     R"({"type":"Screenbuttongroup","w":10,"h":10)" + key + R"(},)"
                                     R"({"type":"SourceTab","w":200,"h":300)" + key + "}"));
    QCOMPARE(control<SceneListFrame>(page, CtSceneList)->showItemNum(), expected);
    QCOMPARE(control<ScreenButtonListFrame>(page, CtScreenButtonGroup)->perPage(), expected);
    // The wall selector's place is the page's first constructor argument, here 1; the selector's
    // own test uses 9, so the value can't be a constant.
    QCOMPARE(control<ScreenButtonListFrame>(page, CtScreenButtonGroup)->placeId(), 1);
    QCOMPARE(control<PreviewFrame>(page, CtPreviewFrame)->showItemNum(), expected);
}

// The button side comes from "layoutDirection", else "direction"; "btn_w" is taken
// unscaled and only when positive.
void TestViewBuilders::searchWidget_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("buttonWidth"); // -1: not fixed
    QTest::newRow("layoutDirection 1 over direction 0")
        << QByteArray(R"("layoutDirection":1,"direction":0,"btn_w":80)") << 1 << 80;
    QTest::newRow("layoutDirection 0 over direction 1")
        << QByteArray(R"("layoutDirection":0,"direction":1,"btn_w":80)") << 0 << 80;
    QTest::newRow("direction only") << QByteArray(R"("direction":1)") << 1 << 60;
    // The keys follow a comma in the element text, so a row can't be empty. The font size stands
    // in as a key that affects neither the side nor the width.
    QTest::newRow("neither, btn_w missing") << QByteArray(R"("fontsize":12)") << 0 << 60;
    // Zero and missing are different cases: a missing "btn_w" gives a fixed width of 60, a zero
    // leaves the width free.
    QTest::newRow("btn_w 0") << QByteArray(R"("btn_w":0)") << 0 << -1;
    // The side is kept as written, even though it is neither 0 nor 1, and the button still gets
    // its default width.
    QTest::newRow("side 2: no layout") << QByteArray(R"("layoutDirection":2)") << 2 << 60;
}

void TestViewBuilders::searchWidget()
{
    QFETCH(QByteArray, keys);
    QFETCH(int, side);
    QFETCH(int, buttonWidth);
    // A 1920 x 1080 design: positions are scaled, "btn_w" is not.
    const QByteArray elements =
        R"({"type":"Page","w":1600,"h":576},)"
        R"({"type":"SearchWidget","name":"find","ref":"sources","x":400,"y":10,"w":600,"h":40,"btn_text":"Go",)"
        R"("bold":1,"btn_normalColor":"#b1","btn_pressColor":"#b2","btn_normalBkColor":"#3d6fd1",)"
        R"("btn_pressBkColor":"#2c55a8","btn_normal_image_path":"b.png",)" + keys + "}";
    // Has to start before the page is built, because the line looked for at the end is written
    // during construction.
    LogCapture log;
    PageWidget page(1, 0, pageWith(*m_env, elements));
    QCOMPARE(recordsOf(page), QStringList{"37|0|PageWidget|sources|find"});
    auto *box = control<SearchWidget>(page, CtSearchWidget);
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), &page);
    QCOMPARE(box->objectName(), QString("SearchWidget"));
    // The design is 1600 wide and 576 high on an 800 x 576 page, so widths are halved and heights
    // stay: x 400 becomes 200, w 600 becomes 300, y 10 and h 40 are unchanged. A "btn_w" of 80
    // remains 80 below, where scaling would have made it 40.
    QCOMPARE(box->geometry(), QRect(200, 10, 300, 40));
    QVERIFY(box->isVisibleTo(&page));
    QCOMPARE(box->searchLayout(), side);
    // Zero and QWIDGETSIZE_MAX are Qt's own limits for a widget whose width was not set.
    if (buttonWidth < 0) {
        QCOMPARE(box->button()->minimumWidth(), 0);
        QCOMPARE(box->button()->maximumWidth(), QWIDGETSIZE_MAX);
    } else {
        QCOMPARE(box->button()->minimumWidth(), buttonWidth);
        QCOMPARE(box->button()->maximumWidth(), buttonWidth);
    }
    // The log line names the box by its address, so the expected text is made from the same
    // pointer. Printing with %p needs a void pointer, hence the cast.
    const QString address = QString::asprintf("%p", static_cast<void *>(box));
    QVERIFY2(log.lines().contains("SearchWidget:" + address), qPrintable(log.lines().join('\n')));
}

// The box's search reaches every source tab through the page's own signal.
void TestViewBuilders::searchRelay()
{
    PageWidget page(1, 0, pageWith(*m_env, R"({"type":"SearchWidget","w":300,"h":40,"layoutDirection":1})"));
    auto *box = control<SearchWidget>(page, CtSearchWidget);
    QVERIFY(box);
    // There is no source tab on this page. The spy listens to the page's signal itself, the same
    // one that the source tabs hear in the test further up.
    QSignalSpy relayed(&page, &PageWidget::signalSourceSearch);
    box->lineEdit()->setText("cam");
    // Calls the button's handler directly, so no click or event loop is needed and the signal has
    // been counted when the call returns.
    box->onSearchBtnClicked();
    QCOMPARE(relayed.count(), 1);
    QCOMPARE(relayed[0][0].toString(), QString("cam"));
    ControlBuilders::undoConnections(page, page.controls().first());
    // The box can still search after the undo, but the page no longer passes it on, so the count
    // stays at 1 and does not go to 2.
    box->onSearchBtnClicked();
    QCOMPARE(relayed.count(), 1);
}

void TestViewBuilders::noConnectWarnings_data()
{
    QTest::addColumn<QString>("file");
    // The paths are relative to the test's environment, where copyFixturePages puts the files
    // before a page is built from them.
    QTest::newRow("main.json") << "Resources/data/Project/config/en/main.json";
    QTest::newRow("tools.json") << "Resources/data/Project/config/en/tools.json";
    QTest::newRow("all.json") << "fixtures/pages/en/all.json";
}

// Every signal and slot the builders name exists with the named arguments.
void TestViewBuilders::noConnectWarnings()
{
    QFETCH(QString, file);
    QVERIFY(!copyFixturePages(*m_env).isEmpty());
    // Wrong names in string connections are not found by the compiler. Qt reports them only at run
    // time, with a warning that begins with "QObject::", so the log is the place to look.
    LogCapture log;
    // Building and destroying in one statement covers the teardown as well: a wrong name in a
    // disconnect is reported in the same way as one in a connect.
    delete new PageWidget(1, 0, m_env->path(file));
    // No event loop runs here, so objects left to deleteLater would stay alive past the check.
    // Sending these events now destroys them while the log is still being captured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(log.count("QObject::") == 0, qPrintable(log.lines().join('\n')));
}

// Creates the application object and runs the class. The moc file is included after it because the
// Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestViewBuilders)
#include "tst_viewbuilders.moc"
