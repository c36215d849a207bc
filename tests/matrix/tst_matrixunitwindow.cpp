// The window of a matrix output: its children and second title, the drag that either
// throws it off the output or puts it back, touch and the double tap, the selection
// overlay, the attribute text, the decoded-picture signal, the menu slots, the end of its
// preview, and a screenshot of its title bar.
#include "matrix/matrixunitwindow.h"

#include "core/uidata.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"

#include "artifacts.h"
#include "doubletapcases.h"
#include "hangguard.h"
#include "logcapture.h"
#include "metasignals.h"
#include "plainvideoviews.h"
#include "testenv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTouchDevice>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Builds a source record for the tests. The memset leaves the fields not set here at zero, so
// b_server is 0 until a test sets it. strcpy checks no length, so id and name must fit their
// arrays with the closing zero. The fixed ip and the dev_id of 17 come back in the attribute text,
// the registry strings and the decode signal test.
SourceInfo namedSource(const char *id, const char *name, int type)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.id, id);
    std::strcpy(s.name, name);
    std::strcpy(s.ip, "10.0.0.7");
    s.dev_id = 17;
    s.type = type;
    return s;
}

// A mouse event with explicit buttons and global position: the offscreen platform may
// deliver no move event for QTest::mouseMove alone.
void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, global, button, buttons, Qt::NoModifier);
    // sendEvent delivers at once and returns after the handlers have run, so a caller may check
    // the window's state on the next line.
    QApplication::sendEvent(target, &event);
}

// A left-button drag by delta from a window point; the move and the release follow the
// pointer, not the moving window. Returns the window's place while it was dragged.
QPoint mouseDrag(MatrixUnitWindow *window, QPoint from, QPoint delta)
{
    // Both global points are fixed before the press. Once the window moves, mapToGlobal(from)
    // would give another point, and the drag would chase its own window.
    const QPoint globalFrom = window->mapToGlobal(from);
    const QPoint globalTo = globalFrom + delta;
    sendMouse(window, QEvent::MouseButtonPress, from, globalFrom, Qt::LeftButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseMove, window->mapFromGlobal(globalTo), globalTo, Qt::NoButton, Qt::LeftButton);
    // Read between the move and the release, because the release may put the window back and the
    // dragged place would be lost.
    const QPoint dragged = window->pos();
    // mapFromGlobal runs again here, since the window has moved by now. Grabbed at (50, 50) and
    // moved by delta, it again has the pointer at (50, 50) locally, while the global point stays
    // globalTo.
    sendMouse(window, QEvent::MouseButtonRelease, window->mapFromGlobal(globalTo), globalTo, Qt::LeftButton,
              Qt::NoButton);
    return dragged;
}

// Every signal of the window, by name, in the order emitted.
struct SignalLog
{
    // The lambdas hold this and are tied to no context object, so they stay connected as long as
    // the window lives. The log must therefore stay where it was built: a copy would not be
    // filled, and the window must emit nothing after the log is gone.
    explicit SignalLog(MatrixUnitWindow *w)
    {
        QObject::connect(w, &MatrixUnitWindow::windowRectChange, [this] { names << "windowRectChange"; });
        QObject::connect(w, &MatrixUnitWindow::signalDoubleClicked, [this] { names << "signalDoubleClicked"; });
        QObject::connect(w, &MatrixUnitWindow::signalClose, [this] { names << "signalClose"; });
        QObject::connect(w, &MatrixUnitWindow::signalWindowSelect, [this] { names << "signalWindowSelect"; });
        QObject::connect(w, &MatrixUnitWindow::signalSwitchSource,
                         [this](QString name) { names << "signalSwitchSource " + name; });
        // arg() turns the bool into a number, so switching on is logged as "signalAudioClicked 1".
        QObject::connect(w, &MatrixUnitWindow::signalAudioClicked,
                         [this](bool on) { names << QStringLiteral("signalAudioClicked %1").arg(on); });
        QObject::connect(w, &MatrixUnitWindow::signalLayerChange, [this](bool) { names << "signalLayerChange"; });
        QObject::connect(w, &MatrixUnitWindow::signalMenuShow, [this](int, int, bool) { names << "signalMenuShow"; });
    }
    // Without the selects, which every press brings.
    QStringList outcome() const
    {
        // Works on a copy, so names still holds the selects for tests that check the full order.
        QStringList out = names;
        out.removeAll(QStringLiteral("signalWindowSelect"));
        return out;
    }
    QStringList names;
};

// A shown 960 x 540 canvas.
std::unique_ptr<QWidget> canvasWidget()
{
    // The canvas is shown because a child counts as visible, and is found by childAt, only under a
    // shown parent. Touch events sent to it also need its native window.
    auto canvas = std::make_unique<QWidget>();
    canvas->resize(960, 540);
    canvas->show();
    return canvas;
}

// A window placed by the canvas at canvasRect (its output rectangle twice the size).
MatrixUnitWindow *placedWindow(QWidget *canvas, QRect canvasRect)
{
    // The canvas owns the window as its parent and deletes it, so the tests hold a bare pointer
    // that is valid only while the canvas lives.
    auto *window = new MatrixUnitWindow(1, QStringLiteral("Lobby"), QStringLiteral("Output A"), canvas);
    window->canvasRect = canvasRect;
    // Both the position and the size are doubled: (100, 100, 320, 180) on the canvas gives the
    // output rectangle (200, 200, 640, 360), which mouseDragEnds looks for in the attribute text.
    window->outputRect = QRect(canvasRect.topLeft() * 2, canvasRect.size() * 2);
    window->setGeometry(canvasRect);
    window->show();
    return window;
}

QStringList titleTexts(const MatrixUnitWindow &window)
{
    QStringList out;
    // The search goes through nested widgets too, so labels inside the title bar are found. The
    // order of the result is compared as well, the source title before the output's name.
    for (QLabel *label : window.findChildren<QLabel *>(QStringLiteral("wintitle")))
        out << label->text();
    return out;
}

} // namespace

// Qt Test runs these private slots in the order declared, with initTestCase first and
// cleanupTestCase last. A slot ending in _data fills the table for the slot of the same name,
// which then runs once for each row. Environment, views, touch device and preview callbacks are
// set up once and shared; each test builds its own canvas and windows.
class TestMatrixUnitWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void construction();
    void signalsInOrder();
    void titleLayout();
    void dragEnd_data();
    void dragEnd();
    void mouseDragEnds_data();
    void mouseDragEnds();
    void pressAndReleaseOnlySelects();
    void edgeShowsNoCursorAndDragsMove();
    void oneFingerTouchMoves();
    void touchReleasedOffTheCanvasCloses();
    void twoFingersChangeNothing();
    void doubleTap_data();
    void doubleTap();
    void doubleClickAndDrop();
    void selectShowsOverlayEveryTime();
    void attributeTextShowsTheOutputRectangle();
    void decodedPictureStopsTheNoSignalTimer();
    void menuSlotsEmitNothing();
    void destructionLeavesThePreview();
    void screenshot();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<PlainVideoViews> m_views;
    QTouchDevice *m_touch = nullptr;
    // The start and stop calls as text, in call order. It grows across tests, so a test that
    // compares it must clear it first.
    QStringList m_registry;
    // Points at a log local to destructionLeavesThePreview and is null at other times, so the stop
    // callback has to test it before use.
    LogCapture *m_log = nullptr;
};

void TestMatrixUnitWindow::initTestCase()
{
    // The environment is made before UIData and the views are first used, and cleanupTestCase
    // takes it down last.
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    UIData::instance()->setLanguage(0);
    m_views.reset(new PlainVideoViews);
    // Nothing starts a stream client: the calls are only recorded.
    CanvasWindow::setPreviewRegistry(
        {[this](StreamView *, QString ip, QString id, int type, QString, int streamType, bool viaServer) {
             // The two-string arg() fills %1 and %2 in one go, then the single ones fill %3 to %5:
             // type, stream type and the server flag as 0 or 1. The fourth parameter is left out
             // of the text.
             m_registry << QStringLiteral("start %1 %2 %3 %4 %5").arg(ip, id).arg(type).arg(streamType).arg(viaServer);
         },
         [this](StreamView *, QString ip, QString id, int type, int streamType, bool viaServer) {
             m_registry << QStringLiteral("stop %1 %2 %3 %4 %5").arg(ip, id).arg(type).arg(streamType).arg(viaServer);
             // Marks a stop that comes after the window destructor has logged its end line. The
             // extra entry makes the list comparison in destructionLeavesThePreview fail, so the
             // order is checked without a separate flag.
             if (m_log && m_log->contains(QStringLiteral("MatrixUnitWindow::~MatrixUnitWindow() end")))
                 m_registry << QStringLiteral("stopped after the end line");
         }});
    m_touch = QTest::createTouchDevice();
}

void TestMatrixUnitWindow::cleanupTestCase()
{
    // The callbacks hold this, so they are replaced by empty ones before the test object goes
    // away. The views and then the environment follow, in reverse order of their making.
    CanvasWindow::setPreviewRegistry({});
    m_views.reset();
    m_env.reset();
}

void TestMatrixUnitWindow::construction()
{
    QWidget canvas;
    // Declared after the canvas and so destroyed before it, which takes it out of the canvas's
    // child list. The other way round, the canvas would delete an object that lives on the stack.
    MatrixUnitWindow window(0, QStringLiteral("Lobby"), QStringLiteral("Output A"), &canvas);
    QCOMPARE(window.objectName(), QStringLiteral("MatrixUnitWindow"));
    QCOMPARE(window.parentWidget(), &canvas);
    QCOMPARE(window.m_parent, &canvas);
    QCOMPARE(window.windowId, 0);
    QCOMPARE(window.sourceName, QStringLiteral("Lobby"));
    QCOMPARE(window.titleText, QStringLiteral("Output A"));
    QCOMPARE(titleTexts(window), (QStringList{"0-Lobby", "Output A"}));
    QVERIFY(window.acceptDrops());
    QVERIFY(window.testAttribute(Qt::WA_AcceptTouchEvents));
    QVERIFY(window.previewEnabled);
    QVERIFY(!window.selected);
    QCOMPARE(window.previewStreamType, 1);
    // A first character of zero means an empty id: a new window has neither a source nor a preview
    // source.
    QCOMPARE(window.sourceInfo.id[0], '\0');
    QCOMPARE(window.previewSource.id[0], '\0');
    QCOMPARE(window.gestureMode(), 0);
    // The output rectangle is the one rectangle field the attribute text shows.
    window.outputRect = QRect(1, 2, 3, 4);
    // No call stands between the write to outputRect and this check, so both names must reach the
    // same rectangle. A separate copy that some update refreshes later would fail here.
    QCOMPARE(window.wallRect, QRect(1, 2, 3, 4));

    QLabel *noSignal = nullptr;
    // The "No signal" label has no object name, so it is found as the nameless label directly
    // under the window. The empty name in the search matches any name, hence the test inside the
    // loop. If there were several nameless labels the last would win, so another one added to the
    // window can upset this test.
    for (QLabel *label : window.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (label->objectName().isEmpty())
            noSignal = label;
    QVERIFY(noSignal);
    QCOMPARE(noSignal->text(), QCoreApplication::translate("MatrixUnitWindow", "No signal"));
    QVERIFY(noSignal->isHidden());
}

void TestMatrixUnitWindow::signalsInOrder()
{
    // The list compares order and parameter types as well as names: moving a declaration or
    // changing a bool to an int fails here.
    QCOMPARE(declaredSignals(MatrixUnitWindow::staticMetaObject),
             QStringList({"windowRectChange()", "signalDoubleClicked()", "signalClose()", "signalWindowSelect()",
                          "signalSwitchSource(QString)", "signalAudioClicked(bool)", "signalLayerChange(bool)",
                          "signalMenuShow(int,int,bool)"}));
}

void TestMatrixUnitWindow::titleLayout()
{
    QWidget canvas;
    MatrixUnitWindow window(4, QStringLiteral("Gate"), QStringLiteral("127.0.0.41"), &canvas);
    auto *title = window.findChild<QWidget *>(QStringLiteral("titleWidget"));
    QVERIFY(title);
    auto *layout = qobject_cast<QHBoxLayout *>(title->layout());
    QVERIFY(layout);
    // Six items: the source title at 0, a spacer at 1, the output's name at 2 and the three
    // buttons at 3 to 5. The spacer pushes the two texts apart, and the screenshot test relies on
    // the free middle this leaves.
    QCOMPARE(layout->count(), 6);
    auto *first = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
    QVERIFY(first);
    QCOMPARE(first->text(), QStringLiteral("4-Gate"));
    QVERIFY(layout->itemAt(1)->spacerItem());
    auto *second = qobject_cast<QLabel *>(layout->itemAt(2)->widget());
    QVERIFY(second);
    QCOMPARE(second->objectName(), QStringLiteral("wintitle"));
    QCOMPARE(second->text(), QStringLiteral("127.0.0.41"));
    // Equal minimum and maximum fix the height at 30, the same 30 rows of bar that the screenshot
    // test measures.
    QCOMPARE(second->minimumHeight(), 30);
    QCOMPARE(second->maximumHeight(), 30);
    QCOMPARE(second->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    const char *buttons[] = {"windowFontBtn", "windowAudioBtn", "windowCloseBtn"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(layout->itemAt(3 + i)->widget()->objectName(), QLatin1String(buttons[i]));
        QVERIFY(layout->itemAt(3 + i)->widget()->isHidden());
    }

    // The close button asks to be closed.
    SignalLog log(&window);
    // click() needs an enabled button, not a visible one, so the hidden close button can still be
    // tried. The whole list is compared, so this click must not select the window either.
    window.findChild<QPushButton *>(QStringLiteral("windowCloseBtn"))->click();
    QCOMPARE(log.names, QStringList{"signalClose"});
}

void TestMatrixUnitWindow::dragEnd_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<bool>("outside");
    // A 960 x 540 canvas throughout.
    QTest::newRow("1 px left of the canvas") << QPoint(150, 150) << QPoint(-151, 0) << true;
    // 150 - 150 = 0 is still on the canvas, while the row before ends at -1 and is off it.
    QTest::newRow("onto the left edge") << QPoint(150, 150) << QPoint(-150, 0) << false;
    QTest::newRow("1 px above") << QPoint(150, 150) << QPoint(30, -151) << true;
    // 150 + 810 = 960 counts as inside, although the last pixel column of a 960 wide canvas is
    // 959. The limit is the width itself, so outside begins at 961, as the next row shows.
    QTest::newRow("onto the right edge") << QPoint(150, 150) << QPoint(810, 0) << false;
    QTest::newRow("1 px right of the canvas") << QPoint(150, 150) << QPoint(811, 0) << true;
    // Down to 150 + 391 = 541, past the height of 540. Across it ends at 130, well inside, so one
    // axis being off is enough.
    QTest::newRow("1 px below, drifting left") << QPoint(150, 150) << QPoint(-20, 391) << true;
    QTest::newRow("200 px right inside") << QPoint(150, 150) << QPoint(200, 0) << false;
    QTest::newRow("no movement") << QPoint(0, 0) << QPoint(0, 0) << false;
    // The pointer decides: pressed near the window's left edge and thrown far right, the
    // window is mostly off the output but the pointer is not.
    QTest::newRow("window off, pointer on") << QPoint(110, 150) << QPoint(840, 0) << false;
}

void TestMatrixUnitWindow::dragEnd()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, delta);
    QFETCH(bool, outside);
    // Tests the rule as a plain function of press point, way and canvas size, without any window.
    // The press is in canvas coordinates here, not in those of the window.
    QCOMPARE(MatrixWindowDrag::releasedOutside(press, delta, QSize(960, 540)), outside);
}

void TestMatrixUnitWindow::mouseDragEnds_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("delta");
    // The expected signals without the selects. One entry means the window is put back, two mean
    // it was thrown off, and mouseDragEnds uses that length to choose its further checks.
    QTest::addColumn<QStringList>("outcome");
    // The window sits at (100, 100); the press is at (50, 50) in it, (150, 150) on the canvas.
    QTest::newRow("released 1 px left of the canvas")
        << QPoint(50, 50) << QPoint(-151, 0) << QStringList{"signalClose", "windowRectChange"};
    QTest::newRow("released 1 px below the canvas")
        << QPoint(50, 50) << QPoint(0, 391) << QStringList{"signalClose", "windowRectChange"};
    QTest::newRow("dragged 200 px right inside") << QPoint(50, 50) << QPoint(200, 0) << QStringList{"windowRectChange"};
    // The press is at (110, 150) on the canvas, so the pointer ends at x = 950, inside. The
    // window's left edge goes to 940, leaving only 20 of its 320 pixels on the canvas, and it
    // still must not close.
    QTest::newRow("thrown half off, pointer inside")
        << QPoint(10, 50) << QPoint(840, 0) << QStringList{"windowRectChange"};
}

void TestMatrixUnitWindow::mouseDragEnds()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, delta);
    QFETCH(QStringList, outcome);
    auto canvas = canvasWidget();
    MatrixUnitWindow *window = placedWindow(canvas.get(), QRect(100, 100, 320, 180));
    SignalLog log(window);
    const QPoint dragged = mouseDrag(window, from, delta);
    // The drag moved it without limits while the button was held.
    QCOMPARE(dragged, QPoint(100, 100) + delta);
    // The press selects before the drag reports anything. outcome() drops the selects, so their
    // place is checked on the full list.
    QCOMPARE(log.names.first(), QStringLiteral("signalWindowSelect"));
    QCOMPARE(log.outcome(), outcome);
    QCOMPARE(window->gestureMode(), 0);
    // Only for the rows that put the window back. signalClose merely asks: nothing here acts on
    // it, so the window still exists after the thrown-off rows too.
    if (outcome.size() == 1) {
        QCOMPARE(window->geometry(), QRect(100, 100, 320, 180));
        // The attribute text followed it back.
        auto *attr = window->findChild<QLabel *>(QStringLiteral("winAttrInfoLabel"));
        // The numbers are the doubled ones from placedWindow, so the text must show the output
        // rectangle and not the canvas rectangle (100, 100, 320, 180).
        QVERIFY(attr->text().contains(QStringLiteral("( 200,200,640,360 )")));
    }
}

void TestMatrixUnitWindow::pressAndReleaseOnlySelects()
{
    auto canvas = canvasWidget();
    MatrixUnitWindow *window = placedWindow(canvas.get(), QRect(100, 100, 320, 180));
    SignalLog log(window);
    const QPoint at(60, 60);
    sendMouse(window, QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, at, window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton);
    // Another button does not even select.
    sendMouse(window, QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::RightButton, Qt::RightButton);
    // A 90 pixel way with the right button held, far more than a slip of the hand, so it shows
    // that the button and not the distance decides.
    sendMouse(window, QEvent::MouseMove, at + QPoint(90, 0), window->mapToGlobal(at + QPoint(90, 0)), Qt::NoButton,
              Qt::RightButton);
    sendMouse(window, QEvent::MouseButtonRelease, at + QPoint(90, 0), window->mapToGlobal(at + QPoint(90, 0)),
              Qt::RightButton, Qt::NoButton);
    // Compares names, not outcome(): exactly one select, from the left press. A press and release
    // without a move reports no rectangle change.
    QCOMPARE(log.names, QStringList{"signalWindowSelect"});
    QCOMPARE(window->geometry(), QRect(100, 100, 320, 180));
}

void TestMatrixUnitWindow::edgeShowsNoCursorAndDragsMove()
{
    auto canvas = canvasWidget();
    MatrixUnitWindow *window = placedWindow(canvas.get(), QRect(100, 100, 320, 180));
    SignalLog log(window);
    // One pixel from the left edge, the bottom right corner pixel, and one row above the bottom
    // edge: places where a resizable window would change its cursor.
    for (const QPoint edge : {QPoint(1, 90), QPoint(319, 179), QPoint(160, 178)}) {
        sendMouse(window, QEvent::MouseMove, edge, window->mapToGlobal(edge), Qt::NoButton, Qt::NoButton);
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        // The shape alone could be an arrow that someone set. The attribute tells that the window
        // has no cursor of its own and takes its parent's.
        QVERIFY(!window->testAttribute(Qt::WA_SetCursor));
    }
    // From the right edge: the window moves whole, its size stays.
    const QPoint dragged = mouseDrag(window, QPoint(319, 90), QPoint(40, 30));
    QCOMPARE(dragged, QPoint(140, 130));
    QCOMPARE(window->size(), QSize(320, 180));
    QCOMPARE(log.outcome(), QStringList{"windowRectChange"});
    QCOMPARE(window->pos(), QPoint(100, 100));
}

void TestMatrixUnitWindow::oneFingerTouchMoves()
{
    // Taken from Qt instead of written as a number, since the platform may set it and the limit is
    // checked one pixel short and exactly on it.
    const int distance = QApplication::startDragDistance();
    auto canvas = canvasWidget();
    MatrixUnitWindow *window = placedWindow(canvas.get(), QRect(100, 100, 320, 180));
    SignalLog log(window);
    const QPoint start(200, 150);
    // Touches go to the canvas in its coordinates, and Qt passes them to the window under the
    // finger. The points thus stay put while the window moves. Each touchEvent() is a temporary
    // that sends its points when the statement ends.
    QTest::touchEvent(canvas.get(), m_touch).press(0, start, canvas.get());
    QCOMPARE(log.names, QStringList{"signalWindowSelect"});
    // Short of the drag distance: nothing.
    QTest::touchEvent(canvas.get(), m_touch).move(0, start + QPoint(distance - 1, 0), canvas.get());
    QCOMPARE(window->gestureMode(), 0);
    QCOMPARE(window->pos(), QPoint(100, 100));
    // Passing it starts the drag, but this update moves nothing yet.
    QTest::touchEvent(canvas.get(), m_touch).move(0, start + QPoint(distance, 5), canvas.get());
    QCOMPARE(window->gestureMode(), 1);
    QCOMPARE(window->pos(), QPoint(100, 100));
    // The next one moves by the whole way from the touch start.
    QTest::touchEvent(canvas.get(), m_touch).move(0, start + QPoint(30, 20), canvas.get());
    // (100, 100) + (30, 20). Measured from where the drag began, with a distance of 10, it would
    // be only (120, 115).
    QCOMPARE(window->pos(), QPoint(130, 120));
    QCOMPARE(log.outcome(), QStringList());
    QTest::touchEvent(canvas.get(), m_touch).release(0, start + QPoint(30, 20), canvas.get());
    QCOMPARE(window->pos(), QPoint(100, 100));
    // The rectangle change is reported once, at the release, after the window has gone back. The
    // updates during the drag reported nothing.
    QCOMPARE(log.outcome(), QStringList{"windowRectChange"});
    QCOMPARE(window->gestureMode(), 0);
}

void TestMatrixUnitWindow::touchReleasedOffTheCanvasCloses()
{
    auto canvas = canvasWidget();
    MatrixUnitWindow *window = placedWindow(canvas.get(), QRect(100, 100, 320, 180));
    SignalLog log(window);
    QTest::touchEvent(canvas.get(), m_touch).press(0, QPoint(200, 150), canvas.get());
    // 20 pixels to the left only start the drag. The next update is the one that moves the window.
    QTest::touchEvent(canvas.get(), m_touch).move(0, QPoint(180, 150), canvas.get());
    QTest::touchEvent(canvas.get(), m_touch).move(0, QPoint(50, 150), canvas.get());
    // The last update was still on the canvas at x = 50, so it is the release point, x = -1, that
    // makes this a throw.
    QTest::touchEvent(canvas.get(), m_touch).release(0, QPoint(-1, 150), canvas.get());
    QCOMPARE(log.outcome(), (QStringList{"signalClose", "windowRectChange"}));
    // A touch without a drag reports nothing.
    log.names.clear();
    // Without the wait the next tap could join the first touch as a double tap, and
    // signalDoubleClicked would show up in a list that must be empty.
    QTest::qWait(300); // the first tap's double-tap time runs out
    QTest::touchEvent(canvas.get(), m_touch).press(0, QPoint(200, 150), canvas.get());
    QTest::touchEvent(canvas.get(), m_touch).release(0, QPoint(200, 150), canvas.get());
    QCOMPARE(log.outcome(), QStringList());
}

void TestMatrixUnitWindow::twoFingersChangeNothing()
{
    auto canvas = canvasWidget();
    MatrixUnitWindow *window = placedWindow(canvas.get(), QRect(100, 100, 320, 180));
    SignalLog log(window);
    HeldTapClock clock; // no time goes by between the taps, however slow the machine
    // A two-finger touch spread apart: no scale, no move.
    QTest::touchEvent(canvas.get(), m_touch).press(0, QPoint(150, 140), canvas.get()).press(1, QPoint(250, 190),
                                                                                            canvas.get());
    // Both fingers are chained in one statement and so arrive in one event. Sent in two
    // statements, they would be two updates with one finger moving in each.
    QTest::touchEvent(canvas.get(), m_touch).move(0, QPoint(140, 120), canvas.get()).move(1, QPoint(280, 230),
                                                                                          canvas.get());
    QTest::touchEvent(canvas.get(), m_touch).move(0, QPoint(120, 110), canvas.get()).move(1, QPoint(300, 260),
                                                                                          canvas.get());
    QCOMPARE(window->geometry(), QRect(100, 100, 320, 180));
    QCOMPARE(window->gestureMode(), 0);
    QTest::touchEvent(canvas.get(), m_touch).release(0, QPoint(120, 110), canvas.get()).release(1, QPoint(300, 260),
                                                                                                canvas.get());
    QCOMPARE(window->geometry(), QRect(100, 100, 320, 180));
    // It was the first tap of a double tap, which the two fingers did not cancel.
    QTest::touchEvent(canvas.get(), m_touch).press(0, QPoint(200, 150), canvas.get());
    QTest::touchEvent(canvas.get(), m_touch).release(0, QPoint(200, 150), canvas.get());
    // Waits, since the double click may come from the event loop after the release. The full
    // outcome is compared, so a rectangle change from the two-finger part would fail here too.
    QTRY_COMPARE_WITH_TIMEOUT(log.outcome(), QStringList{"signalDoubleClicked"}, kHangGuardMs);
}

void TestMatrixUnitWindow::doubleTap_data()
{
    addDoubleTapRows();
}

void TestMatrixUnitWindow::doubleTap()
{
    auto canvas = canvasWidget();
    MatrixUnitWindow *window = placedWindow(canvas.get(), QRect(50, 100, 300, 200));
    // The rows and the check both come from doubletapcases.h, and this test adds only the window
    // under test. Changes to the cases belong there.
    checkDoubleTap(canvas.get(), window, m_touch);
}

void TestMatrixUnitWindow::doubleClickAndDrop()
{
    auto canvas = canvasWidget();
    MatrixUnitWindow *window = placedWindow(canvas.get(), QRect(100, 100, 320, 180));
    SignalLog log(window);
    sendMouse(window, QEvent::MouseButtonDblClick, QPoint(40, 40), window->mapToGlobal(QPoint(40, 40)), Qt::LeftButton,
              Qt::LeftButton);
    QCOMPARE(log.outcome(), QStringList{"signalDoubleClicked"});

    // A source tree's item: its display text names the source.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    QMap<int, QVariant> roles;
    roles.insert(Qt::DisplayRole, QStringLiteral("Gate"));
    // The layout in which Qt's item models write dragged items: row, column, then the map of roles
    // to values. The types matter, as the reader takes two ints and a QMap<int, QVariant> from the
    // stream in this order.
    stream << 0 << 0 << roles;
    QMimeData mime;
    mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), bytes);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // QApplication passes a drop to the widget that accepted the drag enter, so this has to come
    // first. Without it the drop below would reach no window.
    QApplication::sendEvent(window, &enter);
    // A drag enter event starts out ignored, so being accepted now is the window's own doing.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    // Plain text is no source.
    QMimeData text;
    text.setText(QStringLiteral("Gate"));
    QDropEvent plain(QPointF(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &plain);
    QCOMPARE(log.outcome(), (QStringList{"signalDoubleClicked", "signalSwitchSource Gate"}));
}

void TestMatrixUnitWindow::selectShowsOverlayEveryTime()
{
    auto canvas = canvasWidget();
    MatrixUnitWindow *window = placedWindow(canvas.get(), QRect(100, 100, 320, 180));
    auto *overlay = window->findChild<QLabel *>(QStringLiteral("WinSelectLabel"));
    QVERIFY(overlay);
    window->setSelected(true);
    window->setSelected(true);
    QVERIFY(window->selected);
    // isVisible() also needs the parents shown, hence the shown canvas here. The second call with
    // the same value must not switch the overlay off.
    QVERIFY(overlay->isVisible());
    window->setSelected(false);
    QVERIFY(!window->selected);
    QVERIFY(overlay->isHidden());
    // The flag already set but the overlay hidden: the call still shows it.
    window->selected = true;
    // A setSelected that returned early on an unchanged flag would leave the overlay hidden and
    // fail here.
    window->setSelected(true);
    QVERIFY(overlay->isVisible());
}

void TestMatrixUnitWindow::attributeTextShowsTheOutputRectangle()
{
    QWidget canvas;
    MatrixUnitWindow window(6, QStringLiteral("Gate"), QStringLiteral("Output A"), &canvas);
    window.setSourceInfo(namedSource("src-1", "Gate", 1), false);
    window.outputRect = QRect(960, 0, 960, 540);
    // Writing outputRect is a plain assignment that refreshes no label, so the text has to be
    // rebuilt by hand. The 6 comes from the constructor and the 17 from namedSource.
    window.updateWinAttrInfo();
    auto *attr = window.findChild<QLabel *>(QStringLiteral("winAttrInfoLabel"));
    QCOMPARE(attr->text(), QStringLiteral("窗口ID:6\n输入源ID:17\n输入源IP:10.0.0.7\n窗口位置：( 960,0,960,540 )\n"));
}

void TestMatrixUnitWindow::decodedPictureStopsTheNoSignalTimer()
{
    QWidget canvas;
    auto *window = new MatrixUnitWindow(6, QStringLiteral("Gate"), QStringLiteral("Output A"), &canvas);
    window->setSourceInfo(namedSource("src-1", "Gate", 1), false);
    auto *timer = window->findChild<QTimer *>(QStringLiteral("noSignalTimer"));
    QVERIFY(timer);
    // A minute is far longer than the checks below take, so a timer found stopped was stopped by
    // the signal and not by running out.
    timer->start(60000);
    // Another source's ip: the picture must leave this window's timer running. The image is empty,
    // as the ip alone tells the two cases apart.
    emit VideoClientManager::instance()->signalGotDecodeImage(QStringLiteral("10.0.0.8"), QImage());
    QVERIFY(timer->isActive());
    emit VideoClientManager::instance()->signalGotDecodeImage(QStringLiteral("10.0.0.7"), QImage());
    QVERIFY(!timer->isActive());
    // Its own time-out stops it too.
    timer->start(1);
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), kHangGuardMs);
    // A gone window hears nothing more.
    delete window;
    emit VideoClientManager::instance()->signalGotDecodeImage(QStringLiteral("10.0.0.7"), QImage());
}

void TestMatrixUnitWindow::menuSlotsEmitNothing()
{
    auto canvas = canvasWidget();
    MatrixUnitWindow *first = placedWindow(canvas.get(), QRect(0, 0, 320, 180));
    MatrixUnitWindow *second = placedWindow(canvas.get(), QRect(100, 100, 320, 180));
    SignalLog log(first);
    // (150, 150) lies in both windows, so childAt tells which is on top. It returns the deepest
    // widget there, maybe a label, and so the checks ask for the ancestor. At first the second
    // window wins, being the later child of the canvas.
    const auto topmost = [&canvas] { return canvas->childAt(150, 150); };
    QVERIFY(topmost() && second->isAncestorOf(topmost()));
    first->onRaiseAction();
    QVERIFY(first->isAncestorOf(topmost()));
    first->onLowerAction();
    QVERIFY(second->isAncestorOf(topmost()));
    // Menu numbers 1 and 2 raise and lower like the two slots above, 3 shows the attribute text,
    // and 0, tried last, asks to close.
    first->onMenuActionClicked(1);
    QVERIFY(first->isAncestorOf(topmost()));
    first->onMenuActionClicked(2);
    QVERIFY(second->isAncestorOf(topmost()));
    first->onMenuActionClicked(3);
    QVERIFY(first->findChild<QLabel *>(QStringLiteral("winAttrInfoLabel"))->isVisible());
    // The full list, selects included: raising, lowering and showing the text must be silent. Only
    // the audio button and menu number 0 add entries below.
    QCOMPARE(log.names, QStringList());
    first->onAudioBtnClicked();
    first->onMenuActionClicked(0);
    QCOMPARE(log.names, (QStringList{"signalAudioClicked 1", "signalClose"}));
}

void TestMatrixUnitWindow::destructionLeavesThePreview()
{
    QWidget canvas;
    LogCapture log;
    m_log = &log;
    // Drops what earlier tests recorded, since the whole list is compared at the end.
    m_registry.clear();
    {
        MatrixUnitWindow window(2, QStringLiteral("Gate"), QStringLiteral("Output A"), &canvas);
        SourceInfo relayed = namedSource("src-2", "Gate", 1);
        // Gives the expected 1 at the end of both registry lines. The 2 before it is the stream
        // type used for this source, though a new window starts with 1.
        relayed.b_server = 1;
        window.startPreview(relayed);
    }
    {
        // Disabled: nothing registered, nothing left.
        MatrixUnitWindow window(3, QStringLiteral("Gate"), QStringLiteral("Output A"), &canvas);
        window.setPreviewEnabled(false);
        window.startPreview(namedSource("src-3", "Gate", 5));
    }
    // Reset while the local log still exists, because the stop callback would otherwise keep a
    // pointer to an object that is gone.
    m_log = nullptr;
    // The stop must name the same ip, id, type, stream type and server flag as the start. It also
    // has to come before the end line: a stop left to a base class destructor would run later and
    // add a third entry.
    QCOMPARE(m_registry, (QStringList{"start 10.0.0.7 src-2 1 2 1", "stop 10.0.0.7 src-2 1 2 1"}));
    QCOMPARE(log.count(QStringLiteral("MatrixUnitWindow::~MatrixUnitWindow() end")), 2);
}

void TestMatrixUnitWindow::screenshot()
{
    const QString sheet = TestEnv::sourceDir() + QStringLiteral("/Resources/data/assets/qss/silvery.css");
    QFile file(sheet);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The style sheet applies to the whole application, so it is taken off again straight after
    // the grab, before the pixel checks can end the test early.
    qApp->setStyleSheet(QString::fromLatin1(file.readAll()));
    QWidget canvas;
    canvas.resize(960, 540);
    canvas.setAutoFillBackground(true);
    QPalette palette = canvas.palette();
    // A known solid colour behind the window, so that the blended colour below the bar can be
    // worked out.
    const QColor under(0x20, 0x30, 0x40);
    palette.setColor(QPalette::Window, under);
    canvas.setPalette(palette);
    const QPoint at(100, 100);
    auto *window = new MatrixUnitWindow(0, QStringLiteral("Lobby"), QStringLiteral("Output A"), &canvas);
    window->setPreviewEnabled(false);
    window->setGeometry(QRect(at, QSize(320, 180)));
    window->setSelected(false);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    // Delivers posted layout and style events, so the grab shows the finished title bar.
    QCoreApplication::sendPostedEvents();
    const QImage shot = canvas.grab().toImage();
    qApp->setStyleSheet(QString());
    // Done before the pixel checks, so that a run which fails them still has its picture to look
    // at.
    QVERIFY(keepArtifact(shot, QStringLiteral("matrix_window.png")));

    // Rows 0-29 of the window are the bar: in its middle, free of text, one colour down
    // to row 29 and another at row 30.
    const int middle = at.x() + 160;
    // The window starts at y = 100, so the bar covers image rows 100 to 129 and row 130 must
    // differ. This pixel, from the middle of the bar, is the reference for the text count too.
    const QColor bar = shot.pixelColor(middle, at.y() + 15);
    for (int row = 0; row < 30; ++row)
        QCOMPARE(shot.pixelColor(middle, at.y() + row), bar);
    QVERIFY(shot.pixelColor(middle, at.y() + 30) != bar);
    // Text left and right of the middle: the source title and the output's name.
    const auto textPixels = [&](int fromX, int toX) {
        int count = 0;
        for (int y = at.y(); y < at.y() + 30; ++y)
            for (int x = fromX; x < toX; ++x)
                if (qGray(shot.pixel(x, y)) > qGray(bar.rgb()) + 60)
                    ++count;
        return count;
    };
    QVERIFY2(textPixels(at.x(), middle) > 20, "no title text left of the middle");
    QVERIFY2(textPixels(middle, at.x() + 320) > 20, "no output name right of the middle");
    // Below the bar: the translucent blue fill over the canvas.
    const QColor inner = shot.pixelColor(at.x() + 250, at.y() + 150);
    // The usual mix for an alpha of 80 out of 255. Over the canvas colour (32, 48, 64) the fill
    // (0, 110, 255) gives 21, 67 and 123 in whole numbers. The tolerance of 2 allows for other
    // rounding in the painter.
    const auto blend = [](int fill, int base) { return (fill * 80 + base * (255 - 80)) / 255; };
    QVERIFY2(qAbs(inner.red() - blend(0, under.red())) <= 2 && qAbs(inner.green() - blend(110, under.green())) <= 2
                 && qAbs(inner.blue() - blend(255, under.blue())) <= 2,
             qPrintable(inner.name()));
}

// QTEST_MAIN supplies main() and the QApplication the widgets need. The class is declared in a
// .cpp file, so moc's output has to be included after it, or the code behind Q_OBJECT would be
// missing at link time.
QTEST_MAIN(TestMatrixUnitWindow)
#include "tst_matrixunitwindow.moc"
