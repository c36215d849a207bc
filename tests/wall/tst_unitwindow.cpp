// The window widget: construction, its signals and selection, its title bar and labels,
// mouse and touch gestures, drops and the dragged picture.
#include "wall/unitwindow.h"

#include "base/hooks.h"
#include "core/uidata.h"
#include "preview/videoview.h"
#include "preview/yuvimage.h"

#include "artifacts.h"
#include "doubletapcases.h"
#include "metasignals.h"
#include "plainvideoviews.h"
#include "testenv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTouchDevice>
#include <QtTest>

#include <cstring>
#include <memory>

// Drives UnitWindow objects with synthetic mouse, touch and drag events, then checks geometry,
// child widgets and emitted signals. Qt Test runs the private slots in declaration order, with
// initTestCase before them and cleanupTestCase after; a slot with the suffix _data fills the rows
// that the slot of the same name fetches one at a time. The environment, the view setup, the touch
// device and the registration counter are shared across the run, while canvases and windows are
// local to a test. The helpers in the unnamed namespace build sources, events and spies, so a test
// reads as setup, gesture and expected result.
class TestUnitWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void construction();
    void childrenInOrder();
    void layoutFollowsTheSize();
    void attributeText();
    void audioButtonFollowsTheState();
    void titleButtonsReachTheirTargets();
    void hoverSetsEdgeAndCursor();
    void pressAndReleaseOnlySelects();
    void mouseMoveEnds_data();
    void mouseMoveEnds();
    void mouseResizeAlignsToTheWall();
    void touchBand_data();
    void touchBand();
    void doubleTap_data();
    void doubleTap();
    void twoFingersEndAPendingTap();
    void touchDragMoves();
    void pinchScalesWithoutDividingByZero();
    void drops_data();
    void drops();
    void draggedPictureShowsUntilTheWatchdog();
    void titleBarScreenshot();
    void registrationFollowsThePreviewSwitch();
    void signalsInOrder();
    void selectShowsOverlay();
    void selectRaisesOnlyWhenAsked();
    void setSourceTakesANewSource_data();
    void setSourceTakesANewSource();
    void setSourceOfTheSameSourceOnlyStoresIt();

private:
    // Created first and released last, so it spans the lifetime of m_views and of the windows the
    // tests make.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<PlainVideoViews> m_views;
    // Stays null until initTestCase sets it, and the touch tests pass it to QTest::touchEvent.
    // Nothing in this class deletes it.
    QTouchDevice *m_touch = nullptr;
    // A balance, not a total: the registry callbacks add one on registering and take one off on
    // leaving, so 0 means that nothing is left registered.
    int m_registrations = 0;
};

namespace {

SourceInfo namedSource(const char *id, const char *name, int type)
{
    SourceInfo s;
    // Clearing the whole struct gives the fields not set below, such as stream_type, a known value
    // of 0.
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.id, id);
    std::strcpy(s.name, name);
    std::strcpy(s.ip, "10.0.0.7");
    s.dev_id = 17;
    s.type = type;
    return s;
}

// Returns a marker text when the label is not found, so that a comparison fails with a readable
// message where a null pointer would crash the run.
QString titleOf(const UnitWindow &window)
{
    auto *label = window.findChild<QLabel *>(QStringLiteral("wintitle"));
    return label ? label->text() : QStringLiteral("<no title label>");
}

// A mouse event with explicit buttons and global position: the offscreen platform may
// deliver no move event for QTest::mouseMove alone.
void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // sendEvent delivers the event synchronously, so a test can check the window's state on the
    // very next line.
    QApplication::sendEvent(target, &event);
}

// A left-button drag from one window point to another (window coordinates at the
// press; the move and release follow the pointer, not the moving window).
void mouseDrag(UnitWindow *window, QPoint from, QPoint to)
{
    // Both global points are fixed before the press, while the window is still where the test put
    // it. With the window at canvas x 50, a drag from local x 150 to 170 runs from canvas x 200 to
    // 220.
    const QPoint globalFrom = window->mapToGlobal(from);
    const QPoint globalTo = globalFrom + (to - from);
    sendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move event names no changed button; the held left button appears only in the buttons
    // argument, as Qt reports a drag.
    QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(globalTo), globalTo, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    // The local position is computed again here because the move may have shifted the window. If
    // it went from x 50 to 70, the pointer at canvas x 220 is local x 150 now, not 170.
    QMouseEvent release(QEvent::MouseButtonRelease, window->mapFromGlobal(globalTo), globalTo, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &release);
}

// The item-model drag data of one item (row 0, column 0) whose display text is text, as
// a source tree sends it.
std::unique_ptr<QMimeData> itemMime(const QString &text)
{
    // The stream writes into this array, which is handed to the mime object only after the whole
    // record is in it.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    QMap<int, QVariant> roles;
    roles.insert(Qt::DisplayRole, text);
    roles.insert(Qt::UserRole + 1, QStringLiteral("src-9"));
    // One record is the row, the column and then the role map, in the order in which Qt's item
    // models encode dragged items. The literals must stay of type int, since the stream writes
    // each value at the width of its type.
    stream << 0 << 0 << roles;
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), bytes);
    return mime;
}

// The colour the views draw for the drag pictures' red (Y 81, U 90, V 240).
QColor drawnRed()
{
    // A 2 x 2 picture in I420 takes six bytes: four Y samples, then one U and one V shared by the
    // four pixels. Going through i420ToImage makes the expected colour follow the conversion's own
    // rounding.
    const unsigned char block[6] = {81, 81, 81, 81, 90, 240};
    return i420ToImage(block, 2, 2).pixelColor(0, 0);
}

// Accepts a difference of up to 8, inclusive, in each of red, green and blue; alpha is not
// compared.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

// Counts five of the window's signals at once, so that a test can also show which ones stayed
// silent. Counting begins at construction, so build it after the setup and before the gesture
// under test.
struct SpyAll
{
    explicit SpyAll(UnitWindow *w)
        : rect(w, &UnitWindow::windowRectChange), dbl(w, &UnitWindow::signalDoubleClicked),
          close(w, &UnitWindow::signalClose), select(w, &UnitWindow::signalWindowSelect),
          source(w, &UnitWindow::signalSwitchSource)
    {
    }
    QSignalSpy rect;
    QSignalSpy dbl;
    QSignalSpy close;
    QSignalSpy select;
    QSignalSpy source;
};

// A shown 960 x 540 canvas.
std::unique_ptr<QWidget> canvasWidget()
{
    // The caller owns the canvas, and windows created with it as parent are deleted along with it.
    // As the canvas is already visible, a child added later stays hidden until its own show(),
    // which is why the gesture tests call it.
    auto canvas = std::make_unique<QWidget>();
    canvas->resize(960, 540);
    canvas->show();
    return canvas;
}

} // namespace

void TestUnitWindow::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    // Set before the first window is built, because attributeText and childrenInOrder compare
    // label texts in the language in use.
    UIData::instance()->setLanguage(0);
    m_views.reset(new PlainVideoViews);
    // Nothing starts a stream client: registrations are only counted.
    UnitWindow::setPreviewRegistry(
        {[this](StreamView *, QString, QString, int, QString, int, bool) { ++m_registrations; },
         [this](StreamView *, QString, QString, int, int, bool) { --m_registrations; }});
    m_touch = QTest::createTouchDevice();
}

void TestUnitWindow::cleanupTestCase()
{
    // The registered callbacks capture this test object, so they are replaced with empty ones
    // before it goes away.
    UnitWindow::setPreviewRegistry({});
    m_views.reset();
    m_env.reset();
}

// The canvas is declared before the window so that the window is destroyed first and takes itself
// off its parent's child list. In the opposite order the canvas would delete a window that lives
// on the stack.
void TestUnitWindow::construction()
{
    QWidget canvas;
    UnitWindow window(5, QStringLiteral("camera 1"), &canvas);
    QCOMPARE(window.objectName(), QStringLiteral("UnitWindow"));
    QCOMPARE(window.parentWidget(), &canvas);
    QCOMPARE(window.m_parent, &canvas);
    QCOMPARE(window.windowId, 5);
    QCOMPARE(window.sourceName, QStringLiteral("camera 1"));
    // Without mouse tracking Qt sends move events only while a button is held, and the hover
    // cursor depends on moves with no button down.
    QVERIFY(window.hasMouseTracking());
    QVERIFY(window.acceptDrops());
    QVERIFY(window.testAttribute(Qt::WA_AcceptTouchEvents));
    QVERIFY(!window.autoFillBackground());
    QVERIFY(window.previewEnabled);
    QVERIFY(!window.selected);
    QCOMPARE(window.zoomState, 0);
    QCOMPARE(window.sourceInfo.stream_type, 0);
    QVERIFY(window.memberSources.empty());

    auto *overlay = window.findChild<QLabel *>(QStringLiteral("WinSelectLabel"));
    QVERIFY(overlay);
    QVERIFY(overlay->isHidden());
    // The overlay covers the window when it is selected, so it has to let mouse events through to
    // the window beneath it.
    QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The comparison covers names, argument types and order, so adding, renaming or moving a signal in
// the class fails here until this list is changed too.
void TestUnitWindow::signalsInOrder()
{
    QCOMPARE(declaredSignals(UnitWindow::staticMetaObject), QStringList({"windowRectChange(int)", "signalDoubleClicked()", "signalClose()",
                                 "signalWindowSelect()", "signalSwitchSource(QString)", "signalAudioClicked(bool)",
                                 "signalLayerChange(bool)", "signalMenuShow(int,int,bool)"}));
}

void TestUnitWindow::selectShowsOverlay()
{
    QWidget canvas;
    canvas.resize(400, 300);
    auto *window = new UnitWindow(0, QStringLiteral("a"), &canvas);
    window->setGeometry(10, 10, 120, 80);
    // Qt holds back resize events for a hidden widget until it is shown, so the canvas is shown
    // before the overlay's size is checked.
    canvas.show();
    auto *overlay = window->findChild<QLabel *>(QStringLiteral("WinSelectLabel"));
    QVERIFY(overlay);
    // The overlay is placed in the window's own coordinates: it starts at 0,0 although the window
    // sits at 10,10 on the canvas.
    QCOMPARE(overlay->geometry(), QRect(0, 0, 120, 80));

    window->setSelected(true, false);
    QVERIFY(window->selected);
    QVERIFY(overlay->isVisible());
    // Selecting a window that is already selected must leave the overlay showing, not toggle it.
    window->setSelected(true, false);
    QVERIFY(overlay->isVisible());
    window->setSelected(false, false);
    QVERIFY(!window->selected);
    QVERIFY(overlay->isHidden());
}

// Reads the stacking order from the parent's child list, where raise() moves a widget to the end.
// Only selected and raise both true bring the lower window up; deselecting with the raise flag set
// leaves the order alone.
void TestUnitWindow::selectRaisesOnlyWhenAsked()
{
    QWidget canvas;
    auto *lower = new UnitWindow(0, QStringLiteral("a"), &canvas);
    auto *upper = new UnitWindow(1, QStringLiteral("b"), &canvas);
    QCOMPARE(canvas.children().last(), upper);

    lower->setSelected(true, false);
    QCOMPARE(canvas.children().last(), upper);
    lower->setSelected(false, true);
    QCOMPARE(canvas.children().last(), upper);
    lower->setSelected(true, true);
    QCOMPARE(canvas.children().last(), lower);
}

// The viewShown column says whether a view that starts hidden is visible after setSource. Type 1
// shows it and type 91 does not.
void TestUnitWindow::setSourceTakesANewSource_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("previewOn");
    QTest::addColumn<bool>("viewShown");
    QTest::newRow("encoder, preview on") << 1 << true << true;
    QTest::newRow("type 91, preview on") << 91 << true << false;
    // With the preview off the view is left as it was (hidden here).
    QTest::newRow("encoder, preview off") << 1 << false << false;
}

void TestUnitWindow::setSourceTakesANewSource()
{
    QFETCH(int, type);
    QFETCH(bool, previewOn);
    QFETCH(bool, viewShown);
    QWidget canvas;
    UnitWindow window(3, QStringLiteral("old"), &canvas);
    auto *view = new QWidget(&window);
    // An explicitly hidden child stays hidden when its parents are shown, so if the view is
    // visible at the end, setSource made it so.
    view->hide();
    window.videoView = view;
    window.previewEnabled = previewOn;
    // isVisible() is true only while the parents are visible too, so the canvas has to be shown
    // for the last check to mean anything.
    canvas.show();

    window.setSource(namedSource("src-1", "Lobby", type));
    // The title is the window id, a hyphen and the source name, here 3 and Lobby.
    QCOMPARE(titleOf(window), QStringLiteral("3-Lobby"));
    QCOMPARE(window.sourceName, QStringLiteral("Lobby"));
    QCOMPARE(window.sourceIp, QStringLiteral("10.0.0.7"));
    QCOMPARE(window.sourceDevId, 17);
    QCOMPARE(QString::fromLatin1(window.sourceInfo.id), QStringLiteral("src-1"));
    QCOMPARE(view->isVisible(), viewShown);
}

// The second source keeps the id src-1 but changes name, type, stream and device number. The
// stored sourceInfo takes the new values, while the title, sourceName, sourceDevId and the view's
// visibility stay as the first call left them.
void TestUnitWindow::setSourceOfTheSameSourceOnlyStoresIt()
{
    QWidget canvas;
    UnitWindow window(3, QStringLiteral("old"), &canvas);
    window.setSource(namedSource("src-1", "Lobby", 1));
    auto *view = new QWidget(&window);
    window.videoView = view;
    canvas.show();

    // Type 91 leaves the view hidden when it arrives with a new source, so a view still visible
    // below shows that this path did not touch it.
    SourceInfo sub = namedSource("src-1", "Renamed", 91);
    sub.stream_type = 1;
    sub.dev_id = 99;
    window.setSource(sub);
    QCOMPARE(window.sourceInfo.stream_type, 1);
    QCOMPARE(QString::fromLatin1(window.sourceInfo.name), QStringLiteral("Renamed"));
    QCOMPARE(titleOf(window), QStringLiteral("3-Lobby"));
    QCOMPARE(window.sourceName, QStringLiteral("Lobby"));
    QCOMPARE(window.sourceDevId, 17);
    QVERIFY(view->isVisible());
}

// Child order is also stacking order, with later children drawn on top. The video view must
// therefore come first, or it would cover the title bar and the labels.
void TestUnitWindow::childrenInOrder()
{
    QWidget canvas;
    UnitWindow window(5, QStringLiteral("camera 1"), &canvas);
    // Only widgets are collected, because children() also lists plain objects that a window may
    // own.
    QList<QWidget *> children;
    for (QObject *child : window.children()) {
        if (auto *w = qobject_cast<QWidget *>(child))
            children << w;
    }
    QCOMPARE(children.size(), 5);
    QCOMPARE(children[0], window.videoView);
    QCOMPARE(children[1]->objectName(), QStringLiteral("titleWidget"));
    QCOMPARE(children[2]->objectName(), QStringLiteral("winAttrInfoLabel"));
    QCOMPARE(children[3]->objectName(), QStringLiteral("WinSelectLabel"));
    auto *noSignal = qobject_cast<QLabel *>(children[4]);
    QVERIFY(noSignal);
    // In the language in use (the Simplified Chinese file translates this English source).
    QCOMPARE(noSignal->text(), QCoreApplication::translate("CanvasWindow", "No signal"));
    QCOMPARE(noSignal->alignment(), Qt::AlignCenter);
    // Indexes 2 to 4 are the three labels lying over the picture. They start hidden, and mouse
    // events pass through them so that drags and hovering still reach the window.
    for (int i = 2; i < 5; ++i) {
        QVERIFY(children[i]->isHidden());
        QVERIFY(children[i]->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(children[i]->hasMouseTracking());
    }

    QWidget *title = children[1];
    // Equal minimum and maximum heights pin the bar at 30 pixels whatever the window's height.
    QCOMPARE(title->minimumHeight(), 30);
    QCOMPARE(title->maximumHeight(), 30);
    QVERIFY(title->hasMouseTracking());
    auto *layout = qobject_cast<QHBoxLayout *>(title->layout());
    QVERIFY(layout);
    QCOMPARE(layout->objectName(), QStringLiteral("horizontalLayout"));
    QCOMPARE(layout->spacing(), 10);
    QCOMPARE(layout->contentsMargins(), QMargins(5, 0, 10, 0));
    // The five items are the title label, a stretching spacer and three buttons. The spacer pushes
    // the buttons to the right, and they are therefore read from index 2 onward.
    QCOMPARE(layout->count(), 5);
    QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("wintitle"));
    QVERIFY(layout->itemAt(1)->spacerItem());
    QCOMPARE(layout->itemAt(1)->spacerItem()->sizeHint(), QSize(40, 20));
    QCOMPARE(layout->itemAt(1)->spacerItem()->expandingDirections(), Qt::Horizontal);
    const char *buttons[] = {"windowFontBtn", "windowAudioBtn", "windowCloseBtn"};
    // The close button draws its cross (no picture file); the others show their pictures.
    const char *icons[] = {":/Resources/img/icon/font.png", ":/Resources/img/icon/audio_1.png", nullptr};
    for (int i = 0; i < 3; ++i) {
        auto *button = qobject_cast<QPushButton *>(layout->itemAt(2 + i)->widget());
        QVERIFY(button);
        QCOMPARE(button->objectName(), QLatin1String(buttons[i]));
        QCOMPARE(button->size(), QSize(20, 20));
        QCOMPARE(button->iconSize(), QSize(20, 20));
        QVERIFY(button->testAttribute(Qt::WA_AcceptTouchEvents));
        QVERIFY(button->isHidden());
        QVERIFY(!button->icon().pixmap(20, 20).isNull());
        if (!icons[i])
            continue;
        // The pictures come from the compiled resources.
        QVERIFY2(QFile::exists(QLatin1String(icons[i])), icons[i]);
        // QIcon has no comparison operator, so both icons are rendered at 20 x 20 and their pixels
        // compared.
        QCOMPARE(button->icon().pixmap(20, 20).toImage(), QIcon(QLatin1String(icons[i])).pixmap(20, 20).toImage());
    }
    QCOMPARE(titleOf(window), QStringLiteral("5-camera 1"));
    auto *titleLabel = window.findChild<QLabel *>(QStringLiteral("wintitle"));
    QCOMPARE(titleLabel->maximumHeight(), 30);
    QCOMPARE(titleLabel->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // 10 is the edge band without a touch; touchBand shows it widening during a touch and
    // returning to this value.
    QCOMPARE(window.edgeBand(), 10);
    QCOMPARE(window.gestureMode(), 0);
}

void TestUnitWindow::layoutFollowsTheSize()
{
    QWidget canvas;
    canvas.resize(960, 540);
    auto *window = new UnitWindow(1, QStringLiteral("a"), &canvas);
    window->setGeometry(10, 10, 320, 180);
    canvas.show();
    QCOMPARE(window->videoView->geometry(), QRect(0, 0, 320, 180));
    QCOMPARE(window->findChild<QWidget *>(QStringLiteral("titleWidget"))->geometry(), QRect(0, 0, 320, 30));
    // The label is inset by 5 from the left and by 35 from the top, 5 below the 30-pixel title
    // bar. It fills what remains of 320 x 180, which is 315 x 145.
    QCOMPARE(window->findChild<QWidget *>(QStringLiteral("winAttrInfoLabel"))->geometry(), QRect(5, 35, 315, 145));
    QCOMPARE(window->findChild<QWidget *>(QStringLiteral("WinSelectLabel"))->geometry(), QRect(0, 0, 320, 180));
    // The last label has no object name to search for, so it is found by position among the direct
    // children. Searching deeper would also bring in the label inside the title bar.
    QList<QLabel *> labels = window->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.last()->geometry(), QRect(0, 30, 320, 180));
}

void TestUnitWindow::attributeText()
{
    QWidget canvas;
    UnitWindow window(3, QStringLiteral("Lobby"), &canvas);
    SourceInfo source = namedSource("src-1", "Lobby", 1);
    std::strcpy(source.ip, "127.0.0.50");
    window.setSourceInfo(source, false);
    auto *label = window.findChild<QLabel *>(QStringLiteral("winAttrInfoLabel"));
    QCOMPARE(label->text(), QStringLiteral("窗口ID:3\n输入源ID:17\n输入源IP:127.0.0.50\n窗口位置：( 0,0,0,0 )\n"));
    // Assigning wallRect does not change the label by itself; updateWinAttrInfo has to be called
    // to rebuild the text.
    window.wallRect = QRect(0, 0, 1920, 1080);
    window.updateWinAttrInfo();
    QCOMPARE(label->text(),
             QStringLiteral("窗口ID:3\n输入源ID:17\n输入源IP:127.0.0.50\n窗口位置：( 0,0,1920,1080 )\n"));

    // The canvas is never shown here, so isVisible() would be false in every state. isHidden()
    // still tells whether the label itself was shown or hidden.
    QVERIFY(label->isHidden());
    window.onWinAttrShow();
    QVERIFY(window.infoShown);
    QVERIFY(!label->isHidden());
    // Menu action 3 works on the same infoShown flag as onWinAttrShow, and while the label is
    // showing it hides it again.
    window.onMenuActionClicked(3);
    QVERIFY(!window.infoShown);
    QVERIFY(label->isHidden());
}

void TestUnitWindow::audioButtonFollowsTheState()
{
    QWidget canvas;
    UnitWindow window(3, QStringLiteral("Lobby"), &canvas);
    auto *button = window.findChild<QPushButton *>(QStringLiteral("windowAudioBtn"));
    const QImage playing = QIcon(QStringLiteral(":/Resources/img/icon/audio_1.png")).pixmap(20, 20).toImage();
    const QImage silent = QIcon(QStringLiteral(":/Resources/img/icon/audio_2.png")).pixmap(20, 20).toImage();
    // Guards the checks below: if both pictures rendered alike, they would pass no matter which
    // icon the button had.
    QVERIFY(playing != silent);

    window.setAudioState(true);
    QVERIFY(window.audioOn);
    QVERIFY(!button->isHidden());
    QCOMPARE(button->icon().pixmap(20, 20).toImage(), playing);
    window.setAudioState(false);
    QVERIFY(!window.audioOn);
    QVERIFY(button->isHidden());
    QCOMPARE(button->icon().pixmap(20, 20).toImage(), silent);

    QSignalSpy clicked(&window, &UnitWindow::signalAudioClicked);
    // The sound is off at this point, so the click reports the state it switches to, true, and the
    // button comes back into view.
    window.onAudioBtnClicked();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toBool(), true);
    QVERIFY(!button->isHidden());
}

void TestUnitWindow::titleButtonsReachTheirTargets()
{
    QWidget canvas;
    UnitWindow window(3, QStringLiteral("Lobby"), &canvas);
    window.setSourceInfo(namedSource("src-1", "Lobby", 1), false);
    QStringList opened;
    // The opener is held globally and refers to the local list, so it is cleared again before this
    // function returns.
    AppHooks::setEncoderCaptionDialogOpener([&opened](const QString &address) { opened << address; });
    QSignalSpy closed(&window, &UnitWindow::signalClose);
    // click() works on a hidden button as well, so the title buttons need not be shown first.
    window.findChild<QPushButton *>(QStringLiteral("windowFontBtn"))->click();
    window.findChild<QPushButton *>(QStringLiteral("windowCloseBtn"))->click();
    AppHooks::setEncoderCaptionDialogOpener({});
    QCOMPARE(opened, QStringList{"10.0.0.7"});
    QCOMPARE(closed.count(), 1);
    // Without a registered dialog the font button does nothing.
    window.onEncoderFontSet();
}

// The window is 100 x 100 with an edge band of 10. The point 3,97 is within 10 of both the left
// and the bottom edge and gives code 6 with the diagonal cursor; 50,5 is near the top alone and
// gives 1; the centre gives 0 and the plain arrow.
void TestUnitWindow::hoverSetsEdgeAndCursor()
{
    auto canvas = canvasWidget();
    auto *window = new UnitWindow(1, QStringLiteral("a"), canvas.get());
    window->setGeometry(100, 100, 100, 100);
    window->show();
    sendMouse(window, QEvent::MouseMove, QPoint(3, 97), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window->edgeCode(), 6);
    QCOMPARE(window->cursor().shape(), Qt::SizeBDiagCursor);
    sendMouse(window, QEvent::MouseMove, QPoint(50, 5), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window->edgeCode(), 1);
    QCOMPARE(window->cursor().shape(), Qt::SizeVerCursor);
    sendMouse(window, QEvent::MouseMove, QPoint(50, 50), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window->edgeCode(), 0);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

void TestUnitWindow::pressAndReleaseOnlySelects()
{
    auto canvas = canvasWidget();
    auto *window = new UnitWindow(1, QStringLiteral("a"), canvas.get());
    window->setGeometry(100, 100, 200, 100);
    window->show();
    SpyAll spies(window);
    sendMouse(window, QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton, Qt::RightButton);
    sendMouse(window, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::RightButton, Qt::NoButton);
    QCOMPARE(spies.select.count(), 0);
    sendMouse(window, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(spies.select.count(), 1);
    // Adding up the other counts checks in one line that none of these signals fired, since a
    // count cannot be negative.
    QCOMPARE(spies.rect.count() + spies.close.count() + spies.dbl.count() + spies.source.count(), 0);
    QCOMPARE(window->geometry(), QRect(100, 100, 200, 100));
}

void TestUnitWindow::mouseMoveEnds_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("closed");
    // A 300 x 180 window at x 50: a third of it is 100.
    QTest::newRow("left to -100") << -150 << QRect(0, 100, 300, 180) << false;
    // One pixel beyond a third closes: 50 - 151 is -101, and the window is not pulled back. At
    // -150 it stands exactly at -100, which still counts as inside the limit, so it is moved to x
    // 0.
    QTest::newRow("left to -101: stays where dropped") << -151 << QRect(-101, 100, 300, 180) << true;
    QTest::newRow("inside") << 20 << QRect(70, 100, 300, 180) << false;
    // 50 + 710 puts the left edge at 760 and the right edge at 1060, 100 beyond the canvas. That
    // is exactly a third, so the window is moved back to 960 - 300 = 660.
    QTest::newRow("right, a third out") << 710 << QRect(660, 100, 300, 180) << false;
}

void TestUnitWindow::mouseMoveEnds()
{
    QFETCH(int, dx);
    QFETCH(QRect, geometry);
    QFETCH(bool, closed);
    auto canvas = canvasWidget();
    auto *window = new UnitWindow(1, QStringLiteral("a"), canvas.get());
    window->setGeometry(50, 100, 300, 180);
    window->show();
    SpyAll spies(window);
    // The press at 150,90 is the middle of the window, far from the 10-pixel edge band, so the
    // drag moves the window and does not resize it.
    mouseDrag(window, QPoint(150, 90), QPoint(150 + dx, 90));
    QCOMPARE(window->geometry(), geometry);
    QCOMPARE(spies.close.count(), closed ? 1 : 0);
    // A drop ends in exactly one of two reports: signalClose when too much of the window is
    // outside, otherwise windowRectChange with 0, the value for a move.
    QCOMPARE(spies.rect.count(), closed ? 0 : 1);
    if (!closed)
        QCOMPARE(spies.rect.at(0).at(0).toInt(), 0);
    QCOMPARE(window->gestureMode(), 0);
}

void TestUnitWindow::mouseResizeAlignsToTheWall()
{
    auto canvas = canvasWidget();
    auto *window = new UnitWindow(1, QStringLiteral("a"), canvas.get());
    // A wall of 2 x 2 cells of 1920 x 1080 on the 960 x 540 canvas.
    window->cellWidth = 1920;
    window->cellHeight = 1080;
    // 3840 wall pixels on 960 canvas pixels give a factor of 4, and 2160 on 540 gives the same
    // vertically.
    window->wallWidth = 3840;
    window->wallHeight = 2160;
    window->setGeometry(480, 50, 145, 100);
    window->show();
    SpyAll spies(window);
    // Hovering 2 pixels inside the left edge selects edge code 4, so the drag that follows resizes
    // from the left.
    sendMouse(window, QEvent::MouseMove, QPoint(2, 50), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window->edgeCode(), 4);
    QCOMPARE(window->cursor().shape(), Qt::SizeHorCursor);
    // The left edge to canvas x 470 (wall 1880): 40 wall pixels in the first column
    // become 64, so the left edge lands on 1856 (canvas 464).
    mouseDrag(window, QPoint(2, 50), QPoint(-10, 50));
    // The right edge stays where it was, at 480 + 145 = 625, so the width becomes 625 - 464 = 161.
    // Height and top are unchanged because only the left edge was held.
    QCOMPARE(window->geometry(), QRect(464, 50, 161, 100));
    QCOMPARE(spies.rect.count(), 1);
    // 1 marks a resize, where a plain move reports 0.
    QCOMPARE(spies.rect.at(0).at(0).toInt(), 1);
    QCOMPARE(spies.close.count(), 0);
    QCOMPARE(window->edgeCode(), 0);
}

// The band is not one fixed share of the width: 25 is a quarter of 100, but 40 is only a twentieth
// of 800.
void TestUnitWindow::touchBand_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("band");
    QTest::newRow("100 wide") << 100 << 25;
    QTest::newRow("800 wide") << 800 << 40;
}

void TestUnitWindow::touchBand()
{
    QFETCH(int, width);
    QFETCH(int, band);
    auto canvas = canvasWidget();
    auto *window = new UnitWindow(1, QStringLiteral("a"), canvas.get());
    window->setGeometry(50, 100, width, 200);
    window->show();
    SpyAll spies(window);
    // Touch points are given in canvas coordinates. 100,200 is local 50,100, which lies inside
    // both the 100 and the 800 wide window. The temporary sequence sends its event at the end of
    // the statement, so each such statement is one touch event.
    QTest::touchEvent(canvas.get(), m_touch).press(0, QPoint(100, 200), canvas.get());
    QCOMPARE(window->edgeBand(), band);
    QCOMPARE(spies.select.count(), 1);
    QTest::touchEvent(canvas.get(), m_touch).release(0, QPoint(100, 200), canvas.get());
    QCOMPARE(window->edgeBand(), 10);
    // A touch that never passed the drag distance reports nothing at its end.
    QCOMPARE(spies.rect.count() + spies.close.count(), 0);
}

void TestUnitWindow::doubleTap_data()
{
    addDoubleTapRows();
}

void TestUnitWindow::doubleTap()
{
    auto canvas = canvasWidget();
    auto *window = new UnitWindow(1, QStringLiteral("a"), canvas.get());
    window->setGeometry(50, 100, 300, 200);
    window->show();
    checkDoubleTap(canvas.get(), window, m_touch);
}

// A two-finger touch, then a tap within the double-tap time of the touch's begin: the
// two fingers ended the tap their touch began, so the tap is a first tap of its own and
// no double tap (the canvas's zoom) comes of the pair; a further tap makes one.
void TestUnitWindow::twoFingersEndAPendingTap()
{
    auto canvas = canvasWidget();
    auto *window = new UnitWindow(1, QStringLiteral("a"), canvas.get());
    window->setGeometry(50, 100, 300, 200);
    window->show();
    // Tap times come from this clock, which moves only when the test advances it, so a slow
    // machine cannot stretch the gap between two taps.
    HeldTapClock clock;
    SpyAll spies(window);
    const QPoint at = window->geometry().center();
    const QPoint left = at - QPoint(20, 0);
    const QPoint right = at + QPoint(20, 0);
    QTest::touchEvent(canvas.get(), m_touch).press(0, left, canvas.get()).press(1, right, canvas.get());
    // One finger moves by a single pixel, so the window gets a touch update with two points
    // between the begin and the end.
    QTest::touchEvent(canvas.get(), m_touch).move(0, left - QPoint(1, 0), canvas.get()).move(1, right, canvas.get());
    QTest::touchEvent(canvas.get(), m_touch).release(0, left - QPoint(1, 0), canvas.get()).release(1, right,
                                                                                                  canvas.get());
    // The next tap starts 100 ms after the two-finger touch on the held clock. If that touch still
    // counted as a first tap, this one would complete a double tap.
    clock.now += 100;
    QTest::touchEvent(canvas.get(), m_touch).press(0, at, canvas.get());
    QTest::touchEvent(canvas.get(), m_touch).release(0, at, canvas.get());
    // Real time: a double tap would be reported by the click timer's 10 ms run.
    QTest::qWait(TapClock::kDoubleTapMs + 100);
    QCOMPARE(spies.dbl.count(), 0);

    clock.now += 50;
    QTest::touchEvent(canvas.get(), m_touch).press(0, at, canvas.get());
    QTest::touchEvent(canvas.get(), m_touch).release(0, at, canvas.get());
    // The signal may already have arrived during the release, and wait() returns true only for a
    // new emission, so the count is tested first.
    QVERIFY(spies.dbl.count() == 1 || spies.dbl.wait(10000));
    QCOMPARE(spies.dbl.count(), 1);
    // One selection for each touch begin: the two-finger touch and the two taps.
    QCOMPARE(spies.select.count(), 3);
}

void TestUnitWindow::touchDragMoves()
{
    auto canvas = canvasWidget();
    auto *window = new UnitWindow(1, QStringLiteral("a"), canvas.get());
    window->setGeometry(50, 100, 300, 180);
    window->show();
    SpyAll spies(window);
    QTest::touchEvent(canvas.get(), m_touch).press(0, QPoint(200, 190), canvas.get());
    QTest::touchEvent(canvas.get(), m_touch).move(0, QPoint(220, 205), canvas.get());
    QCOMPARE(window->gestureMode(), 1);
    // The finger went 20 right and 15 down, so the window's corner goes from 50,100 to 70,115
    // while the touch is still held.
    QCOMPARE(window->geometry(), QRect(70, 115, 300, 180));
    QTest::touchEvent(canvas.get(), m_touch).move(0, QPoint(240, 220), canvas.get());
    QTest::touchEvent(canvas.get(), m_touch).release(0, QPoint(240, 220), canvas.get());
    // The offset is measured over the whole drag: 40 right and 30 down from the press gives
    // 90,130. Both moves together produce a single windowRectChange at the release.
    QCOMPARE(window->geometry(), QRect(90, 130, 300, 180));
    QCOMPARE(spies.rect.count(), 1);
    QCOMPARE(spies.rect.at(0).at(0).toInt(), 0);
    QCOMPARE(spies.close.count(), 0);
    QCOMPARE(window->gestureMode(), 0);
}

void TestUnitWindow::pinchScalesWithoutDividingByZero()
{
    auto canvas = canvasWidget();
    auto *window = new UnitWindow(1, QStringLiteral("a"), canvas.get());
    window->setGeometry(100, 100, 200, 100);
    window->show();
    SpyAll spies(window);
    // Two fingers one above the other: the same x before and after.
    QTest::touchEvent(canvas.get(), m_touch).press(0, QPoint(150, 140), canvas.get()).press(1, QPoint(150, 190),
                                                                                            canvas.get());
    // Both fingers shift down by one pixel, so their distance stays 50 and the following move
    // starts from an unchanged scale.
    QTest::touchEvent(canvas.get(), m_touch).move(0, QPoint(150, 141), canvas.get()).move(1, QPoint(150, 191),
                                                                                          canvas.get());
    QTest::touchEvent(canvas.get(), m_touch).move(0, QPoint(150, 121), canvas.get()).move(1, QPoint(150, 221),
                                                                                          canvas.get());
    // Mode 2 is the pinch, where a one-finger drag reads 1. The fingers are now 100 apart instead
    // of 50, a vertical factor of 2; their horizontal distance is 0 throughout and gives no usable
    // ratio.
    QCOMPARE(window->gestureMode(), 2);
    // The height doubles about the centre; the width keeps factor 1.
    QCOMPARE(window->geometry(), QRect(100, 50, 200, 200));
    QTest::touchEvent(canvas.get(), m_touch).release(0, QPoint(150, 121), canvas.get()).release(1, QPoint(150, 221),
                                                                                                canvas.get());
    QCOMPARE(spies.rect.count(), 1);
    QCOMPARE(spies.rect.at(0).at(0).toInt(), 1);
    QCOMPARE(spies.close.count(), 0);
    // A pinch cancels the double tap its touch began.
    QVERIFY(!spies.dbl.wait(300));
}

// A switch is expected only when the data holds an item record with a display text that is not
// empty.
void TestUnitWindow::drops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("itemData");
    QTest::addColumn<QStringList>("switched");
    QTest::newRow("empty display text") << QString() << true << QStringList();
    QTest::newRow("source name") << QStringLiteral("Lobby") << true << QStringList{"Lobby"};
    QTest::newRow("plain text, no records") << QStringLiteral("Lobby") << false << QStringList();
}

void TestUnitWindow::drops()
{
    QFETCH(QString, text);
    QFETCH(bool, itemData);
    QFETCH(QStringList, switched);
    auto canvas = canvasWidget();
    auto *window = new UnitWindow(1, QStringLiteral("a"), canvas.get());
    window->setGeometry(50, 100, 300, 180);
    window->show();
    SpyAll spies(window);
    // The drag events keep only a pointer to the mime data, so it has to outlive both the enter
    // and the drop event.
    std::unique_ptr<QMimeData> mime = itemData ? itemMime(text) : std::make_unique<QMimeData>();
    if (!itemData)
        mime->setText(text);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    // Entering is accepted in all three rows, even for plain text; whether a source is switched is
    // decided at the drop.
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    QStringList got;
    for (const QList<QVariant> &args : qAsConst(spies.source))
        got << args.at(0).toString();
    QCOMPARE(got, switched);
}

void TestUnitWindow::draggedPictureShowsUntilTheWatchdog()
{
    QWidget canvas;
    canvas.resize(960, 540);
    auto *window = new UnitWindow(1, QStringLiteral("a"), &canvas);
    window->setGeometry(0, 0, 256, 144);
    VideoFrameStore *frames = window->previewView->frames();
    // Set before the canvas is shown and the picture is fed, so the watchdog runs at the test's
    // pace within the 5 second limit below.
    frames->setWatchdogTiming(200, 50);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QSignalSpy ticks(frames, &VideoFrameStore::nosignal);

    // The strip's drag picture: red (BT.601 Y 81, U 90, V 240).
    QByteArray picture(256 * 144, char(81));
    // The colour planes have half the width and half the height, so each is a quarter of the Y
    // plane: 36864 bytes of Y and 9216 each of U and V, 55296 in all.
    picture.append(QByteArray(256 * 144 / 4, char(90)));
    picture.append(QByteArray(256 * 144 / 4, char(240)));
    window->fillPicture(picture.constData(), picture.size());
    QCOMPARE(frames->signalState(), int(VideoFrameStore::Live));
    QCOMPARE(frames->placeholderRequest(), int(VideoFrameStore::NotRequested));
    // Drops ticks from before the picture, so that the first one left in the spy is the first
    // after it was shown.
    ticks.clear();
    // Row 100 lies well below the 30-row title bar, so the pixel comes from the video view.
    const QColor shown = window->grab().toImage().pixelColor(128, 100);
    QVERIFY2(near(shown, drawnRed()), qPrintable(shown.name()));

    // Without live pictures: the first tick only marks it waiting, the second brings
    // the no-input picture back.
    QTRY_VERIFY_WITH_TIMEOUT(!ticks.isEmpty() && ticks.last().at(0).toBool(), 5000);
    QVERIFY(ticks.size() >= 2);
    QCOMPARE(ticks.first().at(0).toBool(), false);
    QCOMPARE(frames->signalState(), int(VideoFrameStore::NoSignal));
    QCOMPARE(frames->placeholderRequest(), int(VideoFrameStore::ByWatchdog));

    // A refused picture (not the length of the one held) changes nothing.
    window->fillPicture(picture.constData(), 100);
    QCOMPARE(frames->signalState(), int(VideoFrameStore::NoSignal));
}

void TestUnitWindow::titleBarScreenshot()
{
    const QString sheet = TestEnv::sourceDir() + QStringLiteral("/Resources/data/assets/qss/silvery.css");
    QFile file(sheet);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The sheet applies to the whole application, so it is removed right after the grab, before
    // the pixel checks can end the test early.
    qApp->setStyleSheet(QString::fromLatin1(file.readAll()));
    QWidget canvas;
    canvas.resize(960, 540);
    canvas.setAutoFillBackground(true);
    QPalette palette = canvas.palette();
    // A known canvas colour makes the result of the translucent window fill computable further
    // down.
    palette.setColor(QPalette::Window, QColor(0x20, 0x30, 0x40));
    canvas.setPalette(palette);
    auto *window = new UnitWindow(3, QStringLiteral("Lobby"), &canvas);
    window->setGeometry(100, 100, 320, 180);
    window->setPreviewEnabled(false);
    window->setSelected(true, false);
    // Set ahead of setSourceInfo, which builds the attribute text, so the label shows this
    // rectangle.
    window->wallRect = QRect(0, 0, 1920, 1080);
    SourceInfo source = namedSource("src-1", "Lobby", 1);
    std::strcpy(source.ip, "127.0.0.50");
    window->setSourceInfo(source, false);
    window->setPreviewEnabled(false);
    window->onWinAttrShow();
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    // Delivers layout and style events still waiting in the queue, so the grab sees the final
    // arrangement.
    QCoreApplication::sendPostedEvents();
    const QImage shot = canvas.grab().toImage();
    qApp->setStyleSheet(QString());
    QVERIFY(keepArtifact(shot, QStringLiteral("unitwindow_titlebar.png")));

    // The title bar covers the window's first 30 rows, right of its text.
    const int x = 100 + 280;
    const QColor bar = shot.pixelColor(x, 100 + 15);
    QCOMPARE(shot.pixelColor(x, 100 + 3), bar);
    QCOMPARE(shot.pixelColor(x, 100 + 29), bar);
    QVERIFY(shot.pixelColor(x, 100 + 30) != bar);
    // Below it, free of text and frame: the window's fill over the canvas.
    const QColor inner = shot.pixelColor(100 + 250, 100 + 150);
    const QColor under(0x20, 0x30, 0x40);
    // Source-over blending with alpha 80 of 255. Over the canvas colour 32,48,64 the fill
    // 0,110,255 gives 21,67,123; the integer division cuts off fractions, and the tolerance of 2
    // absorbs such rounding.
    const auto blend = [](int fill, int base) { return (fill * 80 + base * (255 - 80)) / 255; };
    QVERIFY2(qAbs(inner.red() - blend(0, under.red())) <= 2 && qAbs(inner.green() - blend(110, under.green())) <= 2
                 && qAbs(inner.blue() - blend(255, under.blue())) <= 2,
             qPrintable(inner.name()));
    // A point outside the window must keep the exact canvas colour, which shows that the fill
    // stays within the window.
    QCOMPARE(shot.pixelColor(5, 5), under);
}

void TestUnitWindow::registrationFollowsThePreviewSwitch()
{
    QWidget canvas;
    // Other tests share this counter, so it starts from 0 here. The inner blocks then destroy each
    // window before the count is read again.
    m_registrations = 0;
    {
        // Disabled before the start: nothing registered, nothing to undo at the end.
        UnitWindow window(1, QStringLiteral("a"), &canvas);
        window.setPreviewEnabled(false);
        window.startPreview(namedSource("src-1", "a", 1));
        QCOMPARE(m_registrations, 0);
    }
    QCOMPARE(m_registrations, 0);
    {
        UnitWindow window(2, QStringLiteral("b"), &canvas);
        window.startPreview(namedSource("src-1", "b", 1));
        QCOMPARE(m_registrations, 1);
        QCOMPARE(window.previewStreamType, 2);
        // Another source: left, then registered again.
        window.switchPreview(namedSource("src-2", "c", 5));
        // Leaving src-1 takes one off and registering src-2 adds one, so the balance stays 1. A
        // switch that skipped the leaving step would show 2.
        QCOMPARE(m_registrations, 1);
        // The preview stream follows the source type: 2 for the type 1 source above, 1 for this
        // one of type 5.
        QCOMPARE(window.previewStreamType, 1);
    }
    // Destroying the window gave its registration back without an explicit stop.
    QCOMPARE(m_registrations, 0);
}

// Supplies main() with a QApplication, which must exist before a widget is created. The moc output
// is included below because a class with Q_OBJECT is declared in this source file, not in a
// header.
QTEST_MAIN(TestUnitWindow)
#include "tst_unitwindow.moc"
