// The wall page stack: its wiring to wall and matrix pages, the guards of its slots
// (current page, wall type and id, sender), the reports of a page change, the end of a
// strip drag, the source of the selected window and its background.
#include "wall/mywallstackedwidget.h"

#include "wall/cursorposition.h"
#include "wall/screen.h"
#include "wall/unitwindow.h"

#include "dbtestutil.h"
#include "grabprobe.h"
#include "logcapture.h"
#include "sourcerows.h"
#include "testenv.h"

#include <QImage>
#include <QScopeGuard>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// A matrix page as the stack sees it: wall type 0 and the five answers about its
// current output, which the tests set directly. The stack never includes the matrix
// layer, so it must work with any page that answers these.
class MatrixPageDouble : public WallWidget
{
public:
    // The two records are plain C structs without constructors of their own values here, so they
    // are zeroed as bytes. A test then sets just the fields it needs, and an untouched source_url
    // reads as an empty string.
    MatrixPageDouble()
    {
        wallType = 0;
        std::memset(&audioData, 0, sizeof audioData);
        std::memset(&selectedSource, 0, sizeof selectedSource);
    }
    // Copies the record into the caller's buffer; a null buffer is ignored.
    void getAudioData(AudioStateInfo *out) override
    {
        if (out)
            *out = audioData;
    }
    int getAudioMode() const override { return audioMode; }
    QString getCurrentNodeIp() const override { return currentNodeIp; }
    int getCurrentNodeModel() const override { return currentNodeModel; }
    // Leaves the caller's record as it was when no source is selected. The stack therefore has to
    // zero the record before it asks, which currentWindowSource() checks.
    void getSelectedSourceInfo(SourceInfo *out) override
    {
        if (out && hasSelectedSource)
            *out = selectedSource;
    }

    AudioStateInfo audioData;
    int audioMode = 0;
    QString currentNodeIp;
    int currentNodeModel = 0;
    SourceInfo selectedSource;
    // Tells "nothing selected" apart from a selected source whose record happens to be zero.
    bool hasSelectedSource = false;
};

} // namespace

namespace {

// One argument as a test reads it: pages by object name, vectors by size.
QString shown(int v) { return QString::number(v); }
QString shown(const QString &v) { return v; }
QString shown(QWidget *w) { return w ? w->objectName() : QStringLiteral("null"); }
// QRect(7, 8, 160, 90) becomes "7,8 160x90", the form the expected drag text uses.
QString shown(const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }
QString shown(const GridSettingData &g) { return QStringLiteral("grid %1x%2").arg(g.row).arg(g.col); }
// The size is enough for the command table, whose vectors hold default elements: 4 rectangles give
// "4 rects".
QString shown(const QVector<QRect> &v) { return QStringLiteral("%1 rects").arg(v.size()); }
QString shown(const QVector<MarkInfo> &v) { return QStringLiteral("%1 marks").arg(v.size()); }
// Prints the address and never reads the bytes, so equal texts mean that the same block was handed
// on. Without this overload a char * would convert to QString and be read as text.
QString shown(char *p) { return QStringLiteral("block@%1").arg(quintptr(p), 0, 16); }

// The overloads of shown() must stand above this template: for built-in types such as int and char
// * only the declarations visible here are considered. A signal without arguments gives an empty
// list and so an empty string.
template<typename... A>
QString joined(const A &...args)
{
    return QStringList{shown(args)...}.join(QLatin1Char(','));
}

// Appends "<prefix><name>(<args>)" to out whenever the signal is emitted.
template<typename Obj, typename... Args>
void record(Obj *sender, void (Obj::*signal)(Args...), const char *name, QStringList *out, const QString &prefix)
{
    // The sender is also the context object, so the connection ends with it. The list is captured
    // as a pointer and must outlive the emissions. Args keeps the signal's reference types, so the
    // grid's vectors arrive here as the emitter's own objects. The call is direct, which makes the
    // order in the list the order of emission.
    QObject::connect(sender, signal, sender, [=](Args... args) {
        out->append(prefix + QLatin1String(name) + QLatin1Char('(') + joined(args...) + QLatin1Char(')'));
    });
}

// One token gives both the member pointer and the recorded name, so the text in a list is the
// signal's exact spelling in its class.
#define RECORD(object, Class, sig, out, prefix) record(object, &Class::sig, #sig, out, prefix)

// Every command and report signal of a page, as "<page name>:<signal>(...)".
void recordPage(WallWidget *page, QStringList *out)
{
    // The name is read once, when the recorder is connected. A page has to get its object name
    // before it is passed here, or its entries start with a bare colon.
    const QString p = page->objectName() + QLatin1Char(':');
    // The page's signals run both ways: most are commands that the stack re-emits on the page,
    // while signalGetCurrentNode, signalGetAudioData and signalGetAudioModeData are reports from
    // the page to the stack.
    RECORD(page, WallWidget, signalSetMatrixDiv, out, p);
    RECORD(page, WallWidget, signalSetMatrixNext, out, p);
    RECORD(page, WallWidget, signalSetWallGrid, out, p);
    RECORD(page, WallWidget, signalGetCurrentNode, out, p);
    RECORD(page, WallWidget, signalSetBackground, out, p);
    RECORD(page, WallWidget, signalClearBackground, out, p);
    RECORD(page, WallWidget, signalCallScene, out, p);
    RECORD(page, WallWidget, signalApplyScene, out, p);
    RECORD(page, WallWidget, signalSaveScene, out, p);
    RECORD(page, WallWidget, signalDeleteScene, out, p);
    RECORD(page, WallWidget, signalApplyPlan, out, p);
    RECORD(page, WallWidget, signalDragSignalEnd, out, p);
    RECORD(page, WallWidget, signalCleanScreen, out, p);
    RECORD(page, WallWidget, signalCleanAllScreen, out, p);
    RECORD(page, WallWidget, signalHideAllScreen, out, p);
    RECORD(page, WallWidget, signalOpenAllScreen, out, p);
    RECORD(page, WallWidget, signalToTop, out, p);
    RECORD(page, WallWidget, signalOpenAudio, out, p);
    RECORD(page, WallWidget, signalAudioChange, out, p);
    RECORD(page, WallWidget, signalGetAudioData, out, p);
    RECORD(page, WallWidget, signalAudioModeChange, out, p);
    RECORD(page, WallWidget, signalGetAudioModeData, out, p);
    RECORD(page, WallWidget, signalStopPollScenes, out, p);
    RECORD(page, WallWidget, signalCallPreLayout, out, p);
    RECORD(page, WallWidget, signalPreLayoutSelect, out, p);
}

// Every signal of the stack, as "stack:<signal>(...)".
void recordStack(MyWallStackedWidget *stack, QStringList *out)
{
    const QString p = QStringLiteral("stack:");
    using S = MyWallStackedWidget;
    // This name is spelled differently from the page's signalSetMatrixDiv. Expected texts must
    // follow the class they were recorded from.
    RECORD(stack, S, signalSetMatixDiv, out, p);
    RECORD(stack, S, signalSetMatrixNext, out, p);
    RECORD(stack, S, signalCleanScreen, out, p);
    RECORD(stack, S, signalCleanAllScreen, out, p);
    RECORD(stack, S, signalHideAllScreen, out, p);
    RECORD(stack, S, signalOpenAllScreen, out, p);
    RECORD(stack, S, signalToTop, out, p);
    RECORD(stack, S, signalSetWallGrid, out, p);
    RECORD(stack, S, signalSetBackground, out, p);
    RECORD(stack, S, signalClearBackground, out, p);
    RECORD(stack, S, signalCallScene, out, p);
    RECORD(stack, S, signalApplyScene, out, p);
    RECORD(stack, S, signalSaveScene, out, p);
    RECORD(stack, S, signalDeleteScene, out, p);
    RECORD(stack, S, signalApplyPlan, out, p);
    RECORD(stack, S, signalDragSignalEnd, out, p);
    RECORD(stack, S, signalOpenAudio, out, p);
    RECORD(stack, S, signalAudioChange, out, p);
    RECORD(stack, S, signalAudioModeChange, out, p);
    RECORD(stack, S, signalCallPreLayout, out, p);
    RECORD(stack, S, signalPreLayoutSelect, out, p);
    RECORD(stack, S, signalGetAudioData, out, p);
    RECORD(stack, S, signalGetAudioModeData, out, p);
    RECORD(stack, S, signalGetCurrentNode, out, p);
    RECORD(stack, S, signalGetPreLayoutData, out, p);
}

// One panel command given to the stack, and what the pages hear of it while wall 3 is
// current: every page the same signal, or (stop polling) only the current page.
struct Command
{
    // Becomes the name of the data row, so a failure names the command.
    const char *tag;
    // Calls one slot with fixed arguments. Those that take a type and id pass 1 and 3, matching
    // wall 3, or the slot's guard would drop them.
    std::function<void(MyWallStackedWidget &)> call;
    // The text after "<page name>:". The type and id come first, then the slot's own arguments:
    // slotOnSetMatixDiv(2, 3) on wall 3 is heard as (1,3,2,3). Commands that carry the page itself
    // show its object name.
    const char *heard;
    bool everyPage;
};

// The whole struct is cleared before row and col are set, so no other field reaches the slot
// uninitialised.
GridSettingData gridOf(int row, int col)
{
    GridSettingData grid;
    std::memset(&grid, 0, sizeof grid);
    grid.row = row;
    grid.col = col;
    return grid;
}

// The table is built once and handed out by reference, so positions in it stay valid for the whole
// run. The data rows store such positions, and a test may hold a reference to an entry.
const std::vector<Command> &commands()
{
    // slotOnSetWallGrid takes its vectors by non-const reference, so they need to be named
    // objects. Being static, they outlive the call and can be used in a lambda without a capture.
    static QVector<QRect> rects(4);
    static QVector<MarkInfo> marks(1);
    static const std::vector<Command> list = {
        {"setMatixDiv", [](MyWallStackedWidget &s) { s.slotOnSetMatixDiv(2, 3); }, "signalSetMatrixDiv(1,3,2,3)", true},
        {"setMatrixNext", [](MyWallStackedWidget &s) { s.slotOnSetMatrixNext(1); }, "signalSetMatrixNext(1,3,1)", true},
        {"cleanScreen", [](MyWallStackedWidget &s) { s.slotOnCleanScreen(); }, "signalCleanScreen(wall3)", true},
        {"cleanAllScreen", [](MyWallStackedWidget &s) { s.slotOnCleanAllScreen(); }, "signalCleanAllScreen(wall3)",
         true},
        {"hideAllScreen", [](MyWallStackedWidget &s) { s.slotOnHideAllScreen(); }, "signalHideAllScreen(wall3)", true},
        {"toTop", [](MyWallStackedWidget &s) { s.slotOnToTop(0); }, "signalToTop(wall3,0)", true},
        {"setWallGrid", [](MyWallStackedWidget &s) { s.slotOnSetWallGrid(gridOf(2, 3), rects, marks); },
         "signalSetWallGrid(1,3,grid 2x3,4 rects,1 marks)", true},
        {"setBackground", [](MyWallStackedWidget &s) { s.slotOnSetBackground(1, 3, "10.0.0.1", "a.png", "b.png"); },
         "signalSetBackground(1,3,10.0.0.1,a.png,b.png)", true},
        {"clearBackground", [](MyWallStackedWidget &s) { s.slotOnClearBackground(1, 3, "10.0.0.1"); },
         "signalClearBackground(1,3,10.0.0.1)", true},
        {"callScene", [](MyWallStackedWidget &s) { s.slotOnCallScene(1, 3, 2); }, "signalCallScene(1,3,2)", true},
        {"applyScene", [](MyWallStackedWidget &s) { s.slotOnApplyScene(1, 3, 4); }, "signalApplyScene(1,3,4)", true},
        {"saveScene", [](MyWallStackedWidget &s) { s.slotOnSaveScene(1, 3, 5); }, "signalSaveScene(1,3,5)", true},
        {"deleteScene", [](MyWallStackedWidget &s) { s.slotOnDeleteScene(1, 3, 6); }, "signalDeleteScene(1,3,6)", true},
        {"applyPlan", [](MyWallStackedWidget &s) { s.slotOnApplyPlan(1, 3, 7); }, "signalApplyPlan(1,3,7)", true},
        {"stopPollScene", [](MyWallStackedWidget &s) { s.slotOnStopPollScene(1, 3); }, "signalStopPollScenes(1,3)",
         false},
        {"openAudio", [](MyWallStackedWidget &s) { s.slotOnOpenAudio(); }, "signalOpenAudio(1,3)", true},
        {"audioChange", [](MyWallStackedWidget &s) { s.slotOnAudioChange(2, 40); }, "signalAudioChange(1,3,2,40)", true},
        {"audioModeChange", [](MyWallStackedWidget &s) { s.slotOnAudioModeChange(1); },
         "signalAudioModeChange(1,3,1)", true},
        {"callPreLayout", [](MyWallStackedWidget &s) { s.slotOnCallPreLayout(); }, "signalCallPreLayout(1,3)", true},
        {"preLayoutSelect", [](MyWallStackedWidget &s) { s.slotOnPreLayoutSelect(2); }, "signalPreLayoutSelect(1,3,2)",
         true},
    };
    return list;
}

} // namespace

// Each test builds its own stack, usually through fillStack(), calls slots or emits page signals,
// and compares two kinds of record: m_heard for what the pages emitted and a local list for what
// the stack emitted. The order of entries is part of most checks.
class TestMyWallStackedWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // QtTest runs init() and cleanup() around every data row as well, so each row starts with a
    // new FreshDb and an empty m_heard.
    void init();
    void cleanup();

    void emptyStackDoesNothing();
    void addPageParentsAndLists();
    // A slot ending in _data supplies the rows for the test of the same name; the two names have
    // to stay in step.
    void commandReachesEveryPage_data();
    void commandReachesEveryPage();
    void addressedCommandsNeedTypeAndId_data();
    void addressedCommandsNeedTypeAndId();
    void gridVectorsPassByReference();
    void openAllGoesToEveryPage();
    void changeToWallReportsInOrder();
    void changeToMatrixReportsItsOutput();
    void unknownPageChangesNothing();
    void reportsOnlyFromCurrentPage();
    void clearPagesUnwires();
    void audioChangesAreLogged();
    void dragEnd_data();
    void dragEnd();
    void currentWindowSource();
    void background_data();
    void background();

private:
    // Wall 3, matrix 3, wall 5 and matrix 8, in that order; wall 3 is current.
    void fillStack(MyWallStackedWidget &stack);

    // Declared before m_db so that the environment outlives the database should both still exist
    // when the object is destroyed.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    // The four page pointers are not owned here. The stack is the pages' parent and deletes them,
    // so the pointers are valid only while the stack passed to the last fillStack() lives.
    Screen *m_wall3 = nullptr;
    MatrixPageDouble *m_matrix3 = nullptr;
    Screen *m_wall5 = nullptr;
    MatrixPageDouble *m_matrix8 = nullptr;
    // Filled by the recorders of all four pages. Tests clear it after their setup so that they
    // compare only what the tested calls caused.
    QStringList m_heard;
};

void TestMyWallStackedWidget::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
}

void TestMyWallStackedWidget::cleanupTestCase()
{
    m_env.reset();
}

void TestMyWallStackedWidget::init()
{
    m_db.reset(new FreshDb);
    m_heard.clear();
}

void TestMyWallStackedWidget::cleanup()
{
    // Drops the reader a test installed, so its fixed cursor position does not carry over into the
    // next test.
    WallCursor::setReader({});
    // Objects given to deleteLater() are destroyed now, while the database still exists. The tests
    // run no event loop of their own that would be sure to do it before the reset below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    // A failed check in cleanup() counts against the test that has just run, so the culprit is
    // named and not a later test.
    QVERIFY(dbMutexFree());
}

// Wall 3 and matrix 3 share an id, so a lookup by id alone finds the wrong page. Ids 5 and 8 each
// exist for one type only, which gives the tests addresses such as wall 8 and matrix 5 that match
// no page.
void TestMyWallStackedWidget::fillStack(MyWallStackedWidget &stack)
{
    m_wall3 = new Screen;
    m_wall3->wallId = 3;
    m_wall3->setObjectName("wall3");
    m_matrix3 = new MatrixPageDouble;
    m_matrix3->wallId = 3;
    m_matrix3->setObjectName("matrix3");
    m_wall5 = new Screen;
    m_wall5->wallId = 5;
    m_wall5->setObjectName("wall5");
    m_matrix8 = new MatrixPageDouble;
    m_matrix8->wallId = 8;
    m_matrix8->setObjectName("matrix8");
    // The casts give the braced list a single element type; Screen * and MatrixPageDouble *
    // together would not deduce one.
    for (WallWidget *page : {static_cast<WallWidget *>(m_wall3), static_cast<WallWidget *>(m_matrix3),
                             static_cast<WallWidget *>(m_wall5), static_cast<WallWidget *>(m_matrix8)}) {
        // The order of these calls fixes the rest: the first page added becomes the current one,
        // and since Qt calls slots in the order they were connected, it is also the order in which
        // the pages hear a command.
        stack.addPage(page, page->objectName());
        recordPage(page, &m_heard);
    }
}

void TestMyWallStackedWidget::emptyStackDoesNothing()
{
    // With no page there is no current type or id to attach, so no slot may emit anything, not
    // even a signal with placeholder values.
    MyWallStackedWidget stack;
    QStringList emitted;
    recordStack(&stack, &emitted);
    for (const Command &command : commands())
        command.call(stack);
    char block[4] = {};
    // A fixed position keeps the result independent of where the real pointer is.
    WallCursor::setReader([] { return QPoint(10, 10); });
    stack.slotOnDragSignalEnd(QRect(0, 0, 4, 4), block, 4);
    stack.slotOnOpenAllFullScreen();
    stack.slotOnCurrentChanged(1, 3);
    QVERIFY2(emitted.isEmpty(), qPrintable(emitted.join('\n')));

    const SourceInfo source = stack.currentWindowSource();
    SourceInfo zero;
    std::memset(&zero, 0, sizeof zero);
    // Compares the records byte by byte, so a field left uninitialised anywhere in the result
    // would be noticed.
    QVERIFY(std::memcmp(&source, &zero, sizeof zero) == 0);
}

void TestMyWallStackedWidget::addPageParentsAndLists()
{
    MyWallStackedWidget stack;
    QCOMPARE(stack.objectName(), QString("MyWallStackedWidget"));
    fillStack(stack);
    QCOMPARE(stack.count(), 4);
    QCOMPARE(stack.currentIndex(), 0);
    QCOMPARE(stack.pageList.size(), std::size_t(4));
    // Each entry pairs a page with its position in the stack, counted from 0 in the order of
    // adding.
    const std::vector<std::pair<QWidget *, int>> expected = {{m_wall3, 0}, {m_matrix3, 1}, {m_wall5, 2}, {m_matrix8, 3}};
    QVERIFY(stack.pageList == expected);
    QCOMPARE(m_matrix8->parentWidget(), &stack);
    QCOMPARE(stack.widget(1), m_matrix3);
}

void TestMyWallStackedWidget::commandReachesEveryPage_data()
{
    // The rows carry a position in commands(), because a Command with its std::function is no type
    // QtTest has a column for.
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < commands().size(); ++i)
        QTest::newRow(commands()[i].tag) << int(i);
}

// With wall 3 current, the command carries wall 3's type and id (or the page itself)
// and reaches every page, whose own handlers decide; stop-polling is the page's own.
void TestMyWallStackedWidget::commandReachesEveryPage()
{
    QFETCH(int, index);
    const Command &command = commands()[std::size_t(index)];
    MyWallStackedWidget stack;
    fillStack(stack);
    command.call(stack);
    // For "cleanScreen" this builds four entries, from "wall3:signalCleanScreen(wall3)" to
    // "matrix8:signalCleanScreen(wall3)": the prefix is the page that heard it, the argument the
    // page it is meant for. For "stopPollScene" only the wall3 entry is built, so a broadcast
    // would fail the comparison.
    QStringList expected;
    for (const char *page : {"wall3", "matrix3", "wall5", "matrix8"}) {
        if (command.everyPage || QLatin1String(page) == QLatin1String("wall3"))
            expected << QLatin1String(page) + QLatin1Char(':') + QLatin1String(command.heard);
    }
    QCOMPARE(m_heard, expected);
}

void TestMyWallStackedWidget::addressedCommandsNeedTypeAndId_data()
{
    // The address passed to the slots, to be compared with the current page's wallType and wallId.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("passed");
    // Matrix 3 is current.
    QTest::newRow("wall 3: same id, other type") << 1 << 3 << false;
    // There is no matrix 5 in the stack, but the guard needs no lookup: the id differs from the
    // current page's 3, and that is enough to drop the command.
    QTest::newRow("matrix 5: same type, other id") << 0 << 5 << false;
    QTest::newRow("matrix 3") << 0 << 3 << true;
}

void TestMyWallStackedWidget::addressedCommandsNeedTypeAndId()
{
    QFETCH(int, type);
    QFETCH(int, id);
    QFETCH(bool, passed);
    MyWallStackedWidget stack;
    fillStack(stack);
    stack.slotOnCurrentChanged(0, 3);
    QCOMPARE(stack.currentWidget(), m_matrix3);
    // Anything the pages emitted during the change is dropped, so the count at the end covers the
    // eight calls below alone.
    m_heard.clear();
    stack.slotOnSetBackground(type, id, "ip", "p", "c");
    stack.slotOnClearBackground(type, id, "ip");
    stack.slotOnCallScene(type, id, 1);
    stack.slotOnApplyScene(type, id, 1);
    stack.slotOnSaveScene(type, id, 1);
    stack.slotOnDeleteScene(type, id, 1);
    stack.slotOnApplyPlan(type, id, 1);
    stack.slotOnStopPollScene(type, id);
    if (!passed) {
        // One wrong entry from any of the eight slots fails the row, and the message lists which
        // ones got through.
        QVERIFY2(m_heard.isEmpty(), qPrintable(m_heard.join('\n')));
        return;
    }
    QCOMPARE(m_heard.filter("matrix3:"), QStringList({
                                             "matrix3:signalSetBackground(0,3,ip,p,c)",
                                             "matrix3:signalClearBackground(0,3,ip)",
                                             "matrix3:signalCallScene(0,3,1)",
                                             "matrix3:signalApplyScene(0,3,1)",
                                             "matrix3:signalSaveScene(0,3,1)",
                                             "matrix3:signalDeleteScene(0,3,1)",
                                             "matrix3:signalApplyPlan(0,3,1)",
                                             "matrix3:signalStopPollScenes(0,3)",
                                         }));
    // Seven of the commands reach all four pages and stop-polling only the current one: 7 * 4 + 1
    // = 29. The filter above looked at matrix 3 alone, so this total is what covers the other
    // pages.
    QCOMPARE(m_heard.size(), 7 * 4 + 1);
}

// The grid's two vectors are the panel's own: what a page writes into them is there
// when the slot returns.
void TestMyWallStackedWidget::gridVectorsPassByReference()
{
    MyWallStackedWidget stack;
    fillStack(stack);
    // The lambda must take the vectors as references, as the signal does. The whole chain from
    // slot to stack signal to page signal is called directly, so the writes are done before
    // slotOnSetWallGrid() returns; a copy or a queued connection on the way would lose them.
    connect(m_wall3, &WallWidget::signalSetWallGrid, this,
            [](int, int, GridSettingData, QVector<QRect> &rects, QVector<MarkInfo> &marks) {
                rects.append(QRect(1, 2, 3, 4));
                marks.resize(2);
            });
    // Both start empty, so the one rectangle and the two marks checked below can only come from
    // the page's handler.
    QVector<QRect> rects;
    QVector<MarkInfo> marks;
    stack.slotOnSetWallGrid(gridOf(1, 1), rects, marks);
    QCOMPARE(rects, QVector<QRect>{QRect(1, 2, 3, 4)});
    QCOMPARE(marks.size(), 2);
}

void TestMyWallStackedWidget::openAllGoesToEveryPage()
{
    MyWallStackedWidget stack;
    fillStack(stack);
    // Unlike the other commands, this one does not name the current page but each page in turn, so
    // every page finds itself as the target once.
    stack.slotOnOpenAllFullScreen();
    // Four emissions, one per page in list order, each heard by all four pages.
    QStringList expected;
    // The outer loop is the emission, the inner one the listener: 4 * 4 = 16 entries, beginning
    // with "wall3:signalOpenAllScreen(wall3)" and "matrix3:signalOpenAllScreen(wall3)".
    for (const char *target : {"wall3", "matrix3", "wall5", "matrix8"}) {
        for (const char *page : {"wall3", "matrix3", "wall5", "matrix8"})
            expected << QStringLiteral("%1:signalOpenAllScreen(%2)").arg(page, target);
    }
    QCOMPARE(m_heard, expected);
}

void TestMyWallStackedWidget::changeToWallReportsInOrder()
{
    MyWallStackedWidget stack;
    fillStack(stack);
    // For a wall page the reports are built from its plain fields, audioState, audioMode and
    // nodeType, which are set before the change because they are read during it.
    m_wall5->audioState.status = 1;
    m_wall5->audioState.mute = 1;
    m_wall5->audioState.volume = 35;
    std::strcpy(m_wall5->audioState.source_url, "rtsp://10.0.0.4/main");
    m_wall5->audioMode = 2;
    m_wall5->nodeType = 53;
    QStringList reports;
    // Connected after fillStack(), so the list holds the reports of the change and nothing from
    // adding the pages.
    recordStack(&stack, &reports);
    stack.slotOnCurrentChanged(1, 5);
    QCOMPARE(stack.currentWidget(), m_wall5);
    // The audio report lists type, id, status, mute, volume and source: 1,5,1,1,35 and the URL.
    // Then come the mode and the node. The text before the comma in "(,53)" is empty because no
    // node address was set on this page.
    QCOMPARE(reports, QStringList({
                          "stack:signalGetAudioData(1,5,1,1,35,rtsp://10.0.0.4/main)",
                          "stack:signalGetAudioModeData(1,5,2)",
                          "stack:signalGetCurrentNode(,53)",
                      }));
}

void TestMyWallStackedWidget::changeToMatrixReportsItsOutput()
{
    MyWallStackedWidget stack;
    fillStack(stack);
    // A matrix page is asked through its virtual getters instead of through fields. The inherited
    // audioState stays untouched here, so a report built from it would not show volume 70.
    m_matrix8->audioData.status = 1;
    m_matrix8->audioData.volume = 70;
    std::strcpy(m_matrix8->audioData.source_url, "tcp://10.0.0.6:9705/channel=0");
    m_matrix8->audioMode = 1;
    // These two come back as the arguments of signalGetCurrentNode, where a wall page gave an
    // empty address and its nodeType.
    m_matrix8->currentNodeIp = "10.0.0.7";
    m_matrix8->currentNodeModel = 12;
    QStringList reports;
    recordStack(&stack, &reports);
    stack.slotOnCurrentChanged(0, 8);
    QCOMPARE(stack.currentWidget(), m_matrix8);
    QCOMPARE(reports, QStringList({
                          "stack:signalGetAudioData(0,8,1,0,70,tcp://10.0.0.6:9705/channel=0)",
                          "stack:signalGetAudioModeData(0,8,1)",
                          "stack:signalGetCurrentNode(10.0.0.7,12)",
                      }));
}

void TestMyWallStackedWidget::unknownPageChangesNothing()
{
    MyWallStackedWidget stack;
    fillStack(stack);
    // Starting from a page other than the first shows that a failed lookup keeps the current page
    // and does not fall back to index 0.
    stack.slotOnCurrentChanged(0, 3);
    QStringList reports;
    recordStack(&stack, &reports);
    stack.slotOnCurrentChanged(1, 8); // matrix 8 exists, wall 8 does not
    // The reverse case: wall 5 exists, matrix 5 does not. Both parts of the address have to match
    // one page.
    stack.slotOnCurrentChanged(0, 5);
    QCOMPARE(stack.currentWidget(), m_matrix3);
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join('\n')));
}

void TestMyWallStackedWidget::reportsOnlyFromCurrentPage()
{
    MyWallStackedWidget stack;
    fillStack(stack);
    QStringList reports;
    recordStack(&stack, &reports);
    // Wall 3 is current, so the two audio reports of wall 5 are dropped even though their type and
    // id describe the sender correctly.
    emit m_wall5->signalGetAudioData(1, 5, 1, 0, 20, "u5");
    emit m_wall5->signalGetAudioModeData(1, 5, 1);
    // The node report is not bound to the current page: matrix 8 is in the background and its
    // report is still passed on, so it is first in the expected list.
    emit m_matrix8->signalGetCurrentNode("10.0.0.8", 4);
    emit m_wall3->signalGetAudioData(1, 3, 1, 0, 30, "u3");
    emit m_wall3->signalGetAudioModeData(1, 3, 0);
    QCOMPARE(reports, QStringList({
                          "stack:signalGetCurrentNode(10.0.0.8,4)",
                          "stack:signalGetAudioData(1,3,1,0,30,u3)",
                          "stack:signalGetAudioModeData(1,3,0)",
                      }));
    // A direct call has no page as sender.
    reports.clear();
    // The arguments are the ones accepted from wall 3 above. Only sender(), which is null outside
    // a signal, makes the difference, so these slots have to be reached through a connection.
    stack.slotOnGetAudioData(1, 3, 1, 0, 30, "u3");
    stack.slotOnGetAudioModeData(1, 3, 0);
    QVERIFY(reports.isEmpty());
}

void TestMyWallStackedWidget::clearPagesUnwires()
{
    MyWallStackedWidget stack;
    fillStack(stack);
    QStringList reports;
    recordStack(&stack, &reports);
    // Removes the pages from the stack and the list and cuts the links in both directions, but
    // does not delete them, so the page pointers remain usable below.
    stack.clearPages();
    QCOMPARE(stack.count(), 0);
    QVERIFY(stack.pageList.empty());
    // The pages stay the stack's children, to be deleted with it.
    QCOMPARE(m_wall3->parent(), &stack);
    QCOMPARE(m_matrix8->parent(), &stack);

    m_heard.clear();
    reports.clear();
    // The commands are the same as for a stack that never had a page: none is current, so nothing
    // is emitted.
    for (const Command &command : commands())
        command.call(stack);
    stack.slotOnOpenAllFullScreen();
    emit stack.signalCallScene(1, 3, 1); // even the stack's own signal reaches no page
    emit m_wall3->signalGetCurrentNode("10.0.0.3", 1);
    emit m_wall3->signalGetAudioData(1, 3, 1, 0, 30, "u3");
    QCOMPARE(reports, QStringList{"stack:signalCallScene(1,3,1)"});
    // The pages' recorders still work, and so does the stack's in the line above. clearPages()
    // must therefore cut only the stack's own links; a blanket disconnect would silence other
    // listeners too.
    QCOMPARE(m_heard, QStringList({"wall3:signalGetCurrentNode(10.0.0.3,1)", "wall3:signalGetAudioData(1,3,1,0,30,u3)"}));

    // A page added again is wired once, not twice.
    stack.addPage(m_wall5, "again");
    // Wall 5 is now the only page and so the current one. A link left over from the first
    // addPage() would show as a second, identical entry.
    m_heard.clear();
    stack.slotOnCleanScreen();
    QCOMPARE(m_heard, QStringList{"wall5:signalCleanScreen(wall5)"});
}

void TestMyWallStackedWidget::audioChangesAreLogged()
{
    MyWallStackedWidget stack;
    fillStack(stack);
    stack.slotOnCurrentChanged(0, 8);
    // Created after the page change, so only lines logged by the two audio slots are captured.
    // Matrix 8 is current, which is where the wall_type 0 in the expected lines comes from.
    LogCapture log;
    stack.slotOnAudioChange(2, 40);
    stack.slotOnAudioModeChange(1);
    QVERIFY(log.lines().contains("MyWallStackedWidget::slotOnAudioChange wall_type: 0 audioEvent: 2 value: 40"));
    QVERIFY(log.lines().contains("MyWallStackedWidget::slotOnAudioChange wall_type: 0 audio_mode: 1"));
}

void TestMyWallStackedWidget::dragEnd_data()
{
    // The stack's top-left corner is at global (100, 50); the current page is 400 x 300.
    QTest::addColumn<QPoint>("cursor");
    // A drop counts only strictly inside the page: 100 < x < 500 and 50 < y < 350.
    QTest::addColumn<bool>("passed");
    QTest::newRow("inside") << QPoint(300, 200) << true;
    // The point (101, 51) is the first accepted one on both axes at once, just as (499, 349) below
    // is the last.
    QTest::newRow("one past the left edge") << QPoint(101, 51) << true;
    QTest::newRow("last inner pixel") << QPoint(499, 349) << true;
    // Here the rule is stricter than QRect::contains(), which would accept x = 100. Each of the
    // four edge rows breaks the rule on one axis only, so each comparison is tested by itself.
    QTest::newRow("on the left edge") << QPoint(100, 200) << false;
    QTest::newRow("on the top edge") << QPoint(300, 50) << false;
    QTest::newRow("x = gx + w") << QPoint(500, 200) << false;
    QTest::newRow("y = gy + h") << QPoint(300, 350) << false;
    QTest::newRow("far outside") << QPoint(-20, 900) << false;
}

void TestMyWallStackedWidget::dragEnd()
{
    QFETCH(QPoint, cursor);
    QFETCH(bool, passed);
    QWidget window;
    // The window's origin plus the stack's position inside it gives the global corner: 60 + 40 =
    // 100 and 30 + 20 = 50. The stack is a child of the local window and is deleted with it.
    window.setGeometry(60, 30, 700, 500);
    auto *stack = new MyWallStackedWidget(&window);
    stack->setGeometry(40, 20, 400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The rows hold absolute screen positions, so a platform that moved the window would make them
    // meaningless. The test stops here in that case.
    QCOMPARE(stack->mapToGlobal(QPoint(0, 0)), QPoint(100, 50));
    fillStack(*stack);
    stack->slotOnCurrentChanged(1, 5);
    // The bounds are those of the current page, so its size has to be settled before the cursor is
    // tested against it.
    QCOMPARE(m_wall5->size(), QSize(400, 300));
    m_heard.clear();

    // The cursor is captured by value because the reader stays installed until cleanup(), after
    // this function's variables are gone.
    WallCursor::setReader([cursor] { return cursor; });
    char block[16] = {};
    stack->slotOnDragSignalEnd(QRect(7, 8, 160, 90), block, 16);
    if (!passed) {
        QVERIFY2(m_heard.isEmpty(), qPrintable(m_heard.join('\n')));
        return;
    }
    // The picture block is handed on as it is, not copied.
    const QString heard = "signalDragSignalEnd(1,5,7,8 160x90," + shown(block) + ",16)";
    // The type and id are those of wall 5, which is current, and the signal still goes to all four
    // pages in list order.
    QCOMPARE(m_heard, QStringList({"wall3:" + heard, "matrix3:" + heard, "wall5:" + heard, "matrix8:" + heard}));
}

void TestMyWallStackedWidget::currentWindowSource()
{
    MyWallStackedWidget stack;
    fillStack(stack);
    // The windows are children of the page and are deleted with it. Their differing ids and sizes
    // show which of them answered.
    auto *first = new UnitWindow(0, "a", m_wall3);
    first->sourceInfo = windowSourceInfo("src-a", 1920, 1080, 30, 640, 360, 0);
    auto *second = new UnitWindow(1, "b", m_wall3);
    second->sourceInfo = windowSourceInfo("src-b", 1280, 720, 25, 640, 360, 1);
    second->selected = true;
    auto *third = new UnitWindow(2, "c", m_wall3);
    third->sourceInfo = windowSourceInfo("src-c", 1280, 720, 25, 640, 360, 1);
    third->selected = true;
    // The order of this list decides between several selected windows, here the second and the
    // third.
    m_wall3->windows = {{first, 0}, {second, 1}, {third, 2}};
    // Declared after the stack, so it runs before the stack and its pages are destroyed, also when
    // a failed check returns early. The page then goes with an empty list, and the windows are
    // deleted as its children.
    const auto release = qScopeGuard([this] { m_wall3->windows.clear(); });

    // The first selected window in list order.
    SourceInfo source = stack.currentWindowSource();
    QCOMPARE(QByteArray(source.id), QByteArray("src-b"));
    QCOMPARE(source.width, 1280);
    QCOMPARE(source.stream_type, 1);

    // No selected window: all zero.
    second->selected = false;
    third->selected = false;
    source = stack.currentWindowSource();
    QCOMPARE(QByteArray(source.id), QByteArray());
    QCOMPARE(source.width, 0);

    // A matrix answers with its selected window, or leaves the record zero.
    stack.slotOnCurrentChanged(0, 3);
    source = stack.currentWindowSource();
    QCOMPARE(source.width, 0);
    m_matrix3->selectedSource = windowSourceInfo("src-m", 3840, 2160, 30, 960, 540, 0);
    // The record set above is not handed out until this flag is true.
    m_matrix3->hasSelectedSource = true;
    source = stack.currentWindowSource();
    QCOMPARE(QByteArray(source.id), QByteArray("src-m"));
    QCOMPARE(source.height, 2160);
}

void TestMyWallStackedWidget::background_data()
{
    // An empty colour means none is set. withPicture decides whether the file is really written,
    // so a row can name a picture that does not exist.
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QColor>("expected");
    // The backdrop under the stack is grey (128, 128, 128); the picture is blue.
    QTest::newRow("no colour: transparent") << QString() << false << QString() << QColor(128, 128, 128);
    QTest::newRow("colour") << "#ff0000" << false << QString() << QColor(255, 0, 0);
    QTest::newRow("missing picture: colour") << "#00ff00" << false << "missing.png" << QColor(0, 255, 0);
    QTest::newRow("missing picture, no colour") << QString() << false << "missing.png" << QColor(128, 128, 128);
    // Both are usable in this row, so it alone settles which one takes precedence.
    QTest::newRow("picture wins over colour") << "#ff0000" << true << "blue.png" << QColor(0, 0, 255);
}

void TestMyWallStackedWidget::background()
{
    QFETCH(QString, color);
    QFETCH(bool, withPicture);
    QFETCH(QString, picture);
    QFETCH(QColor, expected);
    QString path;
    // An empty name stays an empty path, meaning no picture at all, and is not turned into the
    // path of the test directory.
    if (!picture.isEmpty())
        path = m_env->path(picture);
    if (withPicture) {
        // The picture is much smaller than the 120 x 90 widget, so blue at all three probes means
        // it is made to cover the whole area.
        QImage blue(8, 6, QImage::Format_RGB32);
        blue.fill(QColor(0, 0, 255));
        QVERIFY(blue.save(path));
    }
    Staged<MyWallStackedWidget> staged(QColor(128, 128, 128), QSize(200, 150), QRect(10, 10, 120, 90));
    staged.widget->setBackground(color, path);
    staged.widget->preparePictures();
    // A missing file has to leave a null picture, since that is what lets the colour or the
    // backdrop show instead.
    QCOMPARE(staged.widget->backgroundPicture().isNull(), !withPicture);
    QVERIFY(QTest::qWaitForWindowExposed(staged.backdrop.data()));
    const QImage image = staged.grab();
    // One pixel inside two opposite corners and the middle of the 120 x 90 widget, so a background
    // covering only part of it is noticed.
    for (const QPoint &probe : {QPoint(1, 1), QPoint(60, 45), QPoint(118, 88)})
        QCOMPARE(image.pixelColor(probe), expected);
}

// Provides main() with the application object that widgets need. The .moc include after it is
// required because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMyWallStackedWidget)
#include "tst_mywallstackedwidget.moc"
