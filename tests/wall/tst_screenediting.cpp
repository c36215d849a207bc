// Editing the windows of a wall canvas: move and resize, the double-click zoom, the
// stacking order, closing a window and switching its source. The wall is 2 x 2 screens
// of 1920 x 1080 on decoders 127.0.66.11-.14, its audio node .15, its canvas shown at
// 960 x 540 (a quarter of the wall); stored windows come back through the canvas's own
// restore when it first gets its size.
#include "wall/screen.h"

#include "base/hooks.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "db/tableslice.h"
#include "net/devsmantain.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/commandmirror.h"
#include "wall/unitwindow.h"
#include "widgets/notifymanager.h"
#include "widgets/notifywnd.h"

#include "commandfence.h"
#include "dbtestutil.h"
#include "fakemanagementnode.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QDialog>
#include <QDataStream>
#include <QJsonDocument>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

constexpr int kBlock = FakeNodeBlock::WallEditing;
constexpr int kWallId = 4;

QString q(const char *text)
{
    return QString::fromUtf8(text).replace('\'', '"');
}

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

// A known source: id (also its name), type and frame rate; main 1920 x 1080, sub 640 x 360.
SourceInfo sourceRecord(const char *id, int type = 1, int fps = 30)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    s.dev_id = 30;
    std::strncpy(s.id, id, sizeof s.id - 1);
    std::strncpy(s.name, id, sizeof s.name - 1);
    std::strcpy(s.ip, "10.0.0.7");
    s.type = type;
    s.width = 1920;
    s.height = 1080;
    s.fps = fps;
    s.sub_width = 640;
    s.sub_height = 360;
    std::snprintf(s.media_url, sizeof s.media_url, "rtsp://10.0.0.7/%s/main", id);
    std::snprintf(s.sub_media_url, sizeof s.sub_media_url, "rtsp://10.0.0.7/%s/sub", id);
    s.b_audio = 1;
    return s;
}

// A stored window row of this wall on the main stream.
struct Row
{
    int id;
    QRect rect;
    int level;
    const char *source;
};

QString changeText(int id, QRect r)
{
    return q("{'cmd':'changewindow','height':%1,'id':%2,'width':%3,'x':%4,'y':%5}")
        .arg(r.height())
        .arg(id)
        .arg(r.width())
        .arg(r.x())
        .arg(r.y());
}

QString levelsText(int raise, const QVector<QPair<int, int>> &levels)
{
    QStringList items;
    for (const QPair<int, int> &l : levels)
        items << q("{'id':%1,'level':%2}").arg(l.first).arg(l.second);
    return q("{'cmd':'updatewinlevel','list':[%1],'raise':%2}").arg(items.join(',')).arg(raise);
}

void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A left-button drag of the window by d canvas pixels, pressed at its middle: press,
// one move and the release, as the operator's mouse delivers them.
void dragWindow(UnitWindow *window, QPoint d)
{
    const QPoint from(window->width() / 2, window->height() / 2);
    const QPoint globalFrom = window->mapToGlobal(from);
    const QPoint globalTo = globalFrom + d;
    sendMouse(window, QEvent::MouseButtonPress, from, globalFrom, Qt::LeftButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseMove, window->mapFromGlobal(globalTo), globalTo, Qt::NoButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, window->mapFromGlobal(globalTo), globalTo, Qt::LeftButton,
              Qt::NoButton);
}

void doubleClick(UnitWindow *window)
{
    const QPoint p(window->width() / 2, window->height() / 2);
    sendMouse(window, QEvent::MouseButtonDblClick, p, window->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton);
}

// "<source id> <stream>" of each window the sent commands open.
QStringList openedWindows(const QStringList &sent)
{
    QStringList opened;
    for (const QString &text : sent) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        if (o.value("cmd").toString() == "openwindow")
            opened << QStringLiteral("%1 %2").arg(o.value("source_id").toString()).arg(o.value("stream").toInt());
    }
    return opened;
}

} // namespace

class TestScreenEditing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void edgeMapping_data();
    void edgeMapping();
    void moveOntoAnotherWindow_data();
    void moveOntoAnotherWindow();
    void moveOntoAFreeCellAsDrawn_data();
    void moveOntoAFreeCellAsDrawn();
    void geometryChanges_data();
    void geometryChanges();
    void refusalIsANoticeThatHoldsNothing_data();
    void refusalIsANoticeThatHoldsNothing();
    void releaseInPlaceSendsNothing();
    void doubleClickZoom();
    void doubleClickRefusals_data();
    void doubleClickRefusals();
    void layerChange_data();
    void layerChange();
    void selectWindow_data();
    void selectWindow();
    void toTopOnlyWhereWindowsMayOverlap();
    void dragOutsideCloses();
    void closeButtonAndAudio_data();
    void closeButtonAndAudio();
    void checkReplaceCapacity_data();
    void checkReplaceCapacity();
    void withoutStreamBalancing();
    void switchSourceByName_data();
    void switchSourceByName();
    void leftOutSourcesStayKnown();
    void sourceDroppedOnAWindow();
    void dragReachesNodesAndManagementNode();

private:
    // canvas: the canvas's size; gridSides: the split grid, that many cells a side.
    void loadWall(Screen &screen, const QVector<Row> &rows, int audioMode = 0, QSize canvas = QSize(960, 540),
                  int gridSides = 2);
    UnitWindow *windowOf(Screen &screen, int id);
    // What each decoder (.11-.14) and the audio node (.15) got since the last call.
    QList<QStringList> drain();
    // The same text at every decoder, nothing at the audio node.
    QList<QStringList> atDecoders(const QStringList &texts);
    QStringList mirrorTexts();
    QStringList prompts();
    QStringList storedRects();

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<PlainVideoViews> m_views;
    std::vector<std::unique_ptr<FakeNode>> m_nodes;
    QVector<int> m_seen;
    QStringList m_mirror;
    InfoPrompt m_prompt;
};

void TestScreenEditing::initTestCase()
{
    // The program's toasts, as the start-up registers them before GlobalData is made.
    AppHooks::setNotifierFactory([](QObject *owner) -> Notifier * { return new NotifyManager(owner); });
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    UIData::instance()->setLanguage(0);
    m_views.reset(new PlainVideoViews);
    for (int host : {11, 12, 13, 14, 15}) {
        m_nodes.emplace_back(new FakeNode(addr(host)));
        QVERIFY(m_nodes.back()->listenCommands());
    }
    m_seen = QVector<int>(int(m_nodes.size()), 0);
    Prompt::install(&m_prompt);
}

void TestScreenEditing::cleanupTestCase()
{
    Prompt::install(nullptr);
    AppHooks::setNotifierFactory({});
    m_nodes.clear();
    m_views.reset();
    m_env.reset();
}

void TestScreenEditing::init()
{
    m_db.reset(new FreshDb);
    m_prompt.shown.clear();
    m_mirror.clear();
    UIData::instance()->setSourceMode(0);
    UIData::instance()->setPreviewVal(1, 1);
    Screen::setMirrorSender([this](QJsonObject &obj, int wallId, int wallType, const QString &outputIp) {
        if (wallId == kWallId && wallType == 1 && outputIp.isEmpty())
            m_mirror.append(QString::fromUtf8(WallCommands::wireText(obj)));
        else
            m_mirror.append(QStringLiteral("wrong target"));
        return true;
    });
    UnitWindow::setPreviewRegistry({[](StreamView *, QString, QString, int, QString, int, bool) {},
                                    [](StreamView *, QString, QString, int, int, bool) {}});
    *DevsMantain::instance()->sources() = {sourceRecord("enc-1"), sourceRecord("enc-2"), sourceRecord("fast", 1, 60),
                                           sourceRecord("cam-1", 5), sourceRecord("other", 3)};
    drain();
}

void TestScreenEditing::cleanup()
{
    Screen::setMirrorSender({});
    UnitWindow::setPreviewRegistry({});
    DevsMantain::instance()->sources()->clear();
    UIData::instance()->setSourceMode(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

void TestScreenEditing::loadWall(Screen &screen, const QVector<Row> &rows, int audioMode, QSize canvas, int gridSides)
{
    WallData wall = wall2x2(kWallId);
    wall.audio_mode = audioMode;
    wall.grid_row = wall.grid_col = gridSides;
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    int host = 11;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col)
            QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWallId, addr(host++).toLatin1().constData(), row, col), 0);
    }
    WallAudioNode audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = kWallId;
    std::strcpy(audio.ip, addr(15).toLatin1().constData());
    QCOMPARE(SQLiteDB::WallAudioNodeTable().insertOne(&audio), 0);
    for (const Row &r : rows) {
        const SourceInfo source = sourceRecord(r.source);
        WindowInfo info;
        std::memset(&info, 0, sizeof info);
        info.id = r.id;
        info.wall_id = kWallId;
        info.left = r.rect.x();
        info.top = r.rect.y();
        info.width = r.rect.width();
        info.height = r.rect.height();
        info.level = r.level;
        info.input_id = source.dev_id;
        std::strcpy(info.source_id, source.id);
        std::strcpy(info.media_url, source.media_url);
        std::strcpy(info.sub_media_url, source.sub_media_url);
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&info), 0);
    }
    screen.setWallInfo(wall);
    screen.setWindowFlag(Qt::FramelessWindowHint);
    screen.resize(canvas);
    screen.show();
    QTRY_COMPARE(screen.restored, 1);
    QCOMPARE(screen.windows.size(), rows.size());
    drain();
    mirrorTexts();
}

UnitWindow *TestScreenEditing::windowOf(Screen &screen, int id)
{
    for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows)) {
        if (entry.first->windowId == id)
            return entry.first;
    }
    return nullptr;
}

QList<QStringList> TestScreenEditing::drain()
{
    QList<QStringList> out;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        out << commandsUntilFence(*m_nodes[i], &m_seen[int(i)]);
    return out;
}

QList<QStringList> TestScreenEditing::atDecoders(const QStringList &texts)
{
    return {texts, texts, texts, texts, {}};
}

QStringList TestScreenEditing::mirrorTexts()
{
    const QStringList out = m_mirror;
    m_mirror.clear();
    return out;
}

QStringList TestScreenEditing::prompts()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QStringList out = m_prompt.shown;
    m_prompt.shown.clear();
    return out;
}

QStringList TestScreenEditing::storedRects()
{
    return m_db->mainRows(QStringLiteral("SELECT id || ':' || left || ',' || top || ',' || width || ',' || height "
                                         "|| ' level ' || level FROM dp_wall_window WHERE wall_id = %1 ORDER BY id")
                              .arg(kWallId));
}

// Canvas edges to wall pixels for the 3840-wide wall on canvases of several widths:
// rounded to nearest with halves upward, then cut to the step of 2 towards 0.
void TestScreenEditing::edgeMapping_data()
{
    QTest::addColumn<int>("canvasWidth");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("wallX");
    QTest::newRow("exact quarter") << 960 << 101 << 404;
    QTest::newRow("negative, exact") << 960 << -3 << -12;
    QTest::newRow("13 x 3.84 = 49.92: nearest") << 1000 << 13 << 50;
    QTest::newRow("4 x 3.84 = 15.36: odd, cut down") << 1000 << 4 << 14;
    QTest::newRow("-4 x 3.84 = -15.36: odd, cut towards 0") << 1000 << -4 << -14;
    QTest::newRow("1 x 1.5: a half goes up") << 2560 << 1 << 2;
    QTest::newRow("-1 x 1.5: a negative half goes up too") << 2560 << -1 << 0;
}

void TestScreenEditing::edgeMapping()
{
    QFETCH(int, canvasWidth);
    QFETCH(int, x);
    QFETCH(int, wallX);
    WallCanvasModel model;
    model.wallWidth = 3840;
    model.wallHeight = 2160;
    model.canvasWidth = canvasWidth;
    model.canvasHeight = 540;
    QCOMPARE(model.canvasToWallX(x), wallX);
    QCOMPARE(model.canvasToWallY(50), 200);
}

// A (0,0,800,400) is dragged right towards B (808,0,800,400): 2 canvas pixels make them
// touch, 3 overlap by 4 wall pixels but count as no move, 4 overlap and are refused
// with the message.
void TestScreenEditing::moveOntoAnotherWindow_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QRect>("stored");
    QTest::newRow("touching: accepted") << 2 << QString() << QRect(8, 0, 800, 400);
    QTest::newRow("3 px over: back, no message") << 3 << QString() << QRect(0, 0, 800, 400);
    QTest::newRow("4 px over: back with message") << 4 << QStringLiteral("提示|无法叠加！") << QRect(0, 0, 800, 400);
}

void TestScreenEditing::moveOntoAnotherWindow()
{
    QFETCH(int, dx);
    QFETCH(QString, message);
    QFETCH(QRect, stored);
    Screen screen;
    loadWall(screen, {{1, QRect(808, 0, 800, 400), 1, "enc-2"}, {2, QRect(0, 0, 800, 400), 2, "enc-1"}});
    UnitWindow *a = windowOf(screen, 2);
    screen.selectWindowById(2);

    dragWindow(a, QPoint(dx, 0));

    QCOMPARE(prompts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(a->wallRect, stored);
    QCOMPARE(a->geometry(), screen.toCanvasRect(stored));
    const bool moved = stored != QRect(0, 0, 800, 400);
    QCOMPARE(drain(), atDecoders(moved ? QStringList{changeText(2, stored)} : QStringList()));
    QCOMPARE(mirrorTexts(), moved ? QStringList{changeText(2, stored)} : QStringList());
    QCOMPARE(storedRects(), (QStringList{"1:808,0,800,400 level 1",
                                         QStringLiteral("2:%1,%2,800,400 level 2").arg(stored.x()).arg(stored.y())}));
}

// A quarter-screen window dragged where the canvas draws a free quarter cell between two
// windows lands on that cell, on canvases whose pixel spans 4, 3.2 and 3.83 wall pixels,
// split by the screens or in quarters: no canvas pixel is drawn at every cell edge, so
// the move takes the screen border or grid line among the positions drawn where it was
// dropped instead of landing a few wall pixels over the window beside.
void TestScreenEditing::moveOntoAFreeCellAsDrawn_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<int>("gridSides");
    QTest::addColumn<QRect>("cell");
    for (const QSize canvas : {QSize(960, 540), QSize(1200, 675), QSize(1003, 564)})
        for (int sides : {2, 4})
            for (const QRect cell : {QRect(960, 1080, 960, 540), QRect(1920, 540, 960, 540)})
                QTest::addRow("%dx%d, split %d, cell at %d,%d", canvas.width(), canvas.height(), sides, cell.x(),
                              cell.y())
                    << canvas << sides << cell;
}

void TestScreenEditing::moveOntoAFreeCellAsDrawn()
{
    QFETCH(QSize, canvas);
    QFETCH(int, gridSides);
    QFETCH(QRect, cell);
    // The cells above, below, left and right of it are taken; the window comes from the
    // top left corner.
    const QRect start(0, 0, 960, 540);
    QVector<Row> rows{{9, start, 9, "enc-1"}};
    int id = 1;
    for (const QPoint d : {QPoint(0, -540), QPoint(0, 540), QPoint(-960, 0), QPoint(960, 0)}) {
        const QRect neighbour = cell.translated(d);
        if (QRect(0, 0, 3840, 2160).contains(neighbour) && !neighbour.intersects(start))
            rows.append({id, neighbour, id, "enc-2"}), ++id;
    }
    Screen screen;
    loadWall(screen, rows, 0, canvas, gridSides);
    UnitWindow *moved = windowOf(screen, 9);
    QVERIFY(moved);

    dragWindow(moved, screen.toCanvasRect(cell).topLeft() - moved->geometry().topLeft());

    QCOMPARE(prompts(), QStringList());
    QCOMPARE(moved->wallRect, cell);
    QCOMPARE(drain(), atDecoders({changeText(9, cell)}));
}

// Geometry the widget reports after a gesture, turned into the wall rectangle that is
// sent and stored. The window sits at (402,200,800,400), shown at (101,50,200,100): its
// right edge, 1202, has no exact canvas pixel.
void TestScreenEditing::geometryChanges_data()
{
    QTest::addColumn<int>("resized");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QRect>("shown");
    QTest::newRow("move past the right edge: flush with the wall")
        << 0 << QRect(800, 50, 200, 100) << QRect(3040, 200, 800, 400) << QRect(800, 50, 200, 100);
    QTest::newRow("move past the bottom and left edges")
        << 0 << QRect(-5, 480, 200, 100) << QRect(0, 1760, 800, 400) << QRect(-5, 480, 200, 100);
    QTest::newRow("left edge only: the right edge stays at 1202")
        << 1 << QRect(91, 50, 210, 100) << QRect(364, 200, 838, 400) << QRect(91, 50, 210, 100);
    QTest::newRow("right edge only: the last pixel column") << 1 << QRect(101, 50, 220, 100)
                                                            << QRect(402, 200, 878, 400) << QRect(101, 50, 220, 100);
    QTest::newRow("top edge past the wall") << 1 << QRect(101, -10, 200, 160) << QRect(402, 0, 800, 600)
                                            << QRect(101, -10, 200, 160);
    // The right edge lands 36 wall pixels into the next screen; the piece rule takes it
    // back to the border, and the widget shows the fitted rectangle.
    QTest::newRow("resize into a thin piece of the next screen")
        << 1 << QRect(101, 50, 389, 100) << QRect(402, 200, 1518, 400) << QRect(101, 50, 380, 100);
}

void TestScreenEditing::geometryChanges()
{
    QFETCH(int, resized);
    QFETCH(QRect, geometry);
    QFETCH(QRect, expected);
    QFETCH(QRect, shown);
    Screen screen;
    loadWall(screen, {{1, QRect(402, 200, 800, 400), 1, "enc-1"}});
    UnitWindow *window = windowOf(screen, 1);
    QCOMPARE(window->geometry(), QRect(101, 50, 200, 100));
    window->zoomState = 1;

    window->setGeometry(geometry);
    emit window->windowRectChange(resized);

    QCOMPARE(prompts(), QStringList());
    QCOMPARE(window->wallRect, expected);
    QCOMPARE(window->geometry(), shown);
    QCOMPARE(window->zoomState, 0);
    QCOMPARE(drain(), atDecoders({changeText(1, expected)}));
    QCOMPARE(mirrorTexts(), QStringList{changeText(1, expected)});
    QCOMPARE(storedRects(), QStringList{QStringLiteral("1:%1,%2,%3,%4 level 1")
                                            .arg(expected.x())
                                            .arg(expected.y())
                                            .arg(expected.width())
                                            .arg(expected.height())});
}

// A refused move is told in the operator's language by a notice that holds nothing: no
// box waits for a click, the toast takes neither key nor click from the page, and the
// operator's next drag is taken at once while it shows; its words read at the cores of
// their strokes.
void TestScreenEditing::refusalIsANoticeThatHoldsNothing_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("zh_cn") << 0 << QStringLiteral("提示") << QStringLiteral("无法叠加！");
    QTest::newRow("zh_tw") << 1 << QStringLiteral("提示") << QStringLiteral("無法疊加！");
    QTest::newRow("en") << 2 << QStringLiteral("Notice") << QStringLiteral("Windows cannot overlap!");
    QTest::newRow("ru") << 3 << QStringLiteral("Уведомление") << QStringLiteral("Окна не могут перекрываться!");
}

void TestScreenEditing::refusalIsANoticeThatHoldsNothing()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // The translations loaded anew for the row, the source texts back after it.
    UIData::instance()->setLanguage((language + 1) % 4);
    UIData::instance()->setLanguage(language);
    Prompt::install(nullptr);
    const auto restore = qScopeGuard([this] {
        Prompt::install(&m_prompt);
        UIData::instance()->setLanguage(0);
    });
    auto *toasts = dynamic_cast<NotifyManager *>(GlobalData::instance()->notifyManager());
    QVERIFY(toasts);
    Screen screen;
    loadWall(screen, {{1, QRect(808, 0, 800, 400), 1, "enc-2"}, {2, QRect(0, 0, 800, 400), 2, "enc-1"}});
    UnitWindow *a = windowOf(screen, 2);
    // A box that would wait for a click is written down and closed, so the test goes on.
    QStringList boxes;
    QTimer boxWatch;
    connect(&boxWatch, &QTimer::timeout, this, [&boxes] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            boxes << box->metaObject()->className();
            box->reject();
        }
    });
    boxWatch.start(20);

    dragWindow(a, QPoint(60, 0));

    QCOMPARE(a->wallRect, QRect(0, 0, 800, 400));
    const auto toastSaying = [toasts, &text]() -> NotifyWnd * {
        for (NotifyWnd *toast : toasts->shownWindows()) {
            const auto *body = toast->findChild<QLabel *>(QStringLiteral("notify-body"));
            if (toast->isVisible() && body && body->text() == text)
                return toast;
        }
        return nullptr;
    };
    QTRY_VERIFY(toastSaying());
    NotifyWnd *toast = toastSaying();
    QCOMPARE(toast->findChild<QLabel *>(QStringLiteral("notify-title"))->text(), title);
    QVERIFY(toast->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(!toast->isActiveWindow());

    // The next drag, while the toast shows: taken at once.
    dragWindow(a, QPoint(0, 150));
    QCOMPARE(a->wallRect, QRect(0, 600, 800, 400));
    QVERIFY(toastSaying());
    QCOMPARE(storedRects(), (QStringList{"1:808,0,800,400 level 1", "2:0,600,800,400 level 2"}));
    QCOMPARE(boxes, QStringList());

    const QImage shot = toast->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto *body = toast->findChild<QLabel *>(QStringLiteral("notify-body"));
    QColor back, ink;
    const double ratio = glyphCoreContrast(shot, QRect(body->mapTo(toast, QPoint(0, 0)), body->size()), &back, &ink);
    const QString figure = QStringLiteral("'%1': %2 on %3, strokes %4:1").arg(text, ink.name(), back.name()).arg(ratio, 0, 'f', 2);
    qInfo().noquote() << figure;
    QVERIFY2(ratio >= 4.5, qPrintable(figure));
}

void TestScreenEditing::releaseInPlaceSendsNothing()
{
    Screen screen;
    loadWall(screen, {{1, QRect(402, 200, 800, 400), 1, "enc-1"}});
    UnitWindow *window = windowOf(screen, 1);
    window->zoomState = 1;
    LogCapture log;
    emit window->windowRectChange(0);
    emit window->windowRectChange(1);
    QCOMPARE(log.count(QStringLiteral("no move or no resize")), 2);
    QCOMPARE(window->zoomState, 1);
    QCOMPARE(prompts(), QStringList());
    QCOMPARE(drain(), atDecoders({}));
    QCOMPARE(mirrorTexts(), QStringList());
}

// A window filling its split cell goes to the whole wall, then back to its cell; then
// a move sets the state back to 0 and the next double-click zooms from there.
void TestScreenEditing::doubleClickZoom()
{
    Screen screen;
    loadWall(screen, {{1, QRect(0, 0, 1920, 1080), 1, "enc-1"}});
    UnitWindow *window = windowOf(screen, 1);
    const QRect wall(0, 0, 3840, 2160);
    const QRect cell(0, 0, 1920, 1080);

    doubleClick(window);
    QCOMPARE(window->zoomState, 99);
    QCOMPARE(window->wallRect, wall);
    QCOMPARE(window->geometry(), QRect(0, 0, 960, 540));
    QCOMPARE(drain(), atDecoders({changeText(1, wall)}));
    QCOMPARE(mirrorTexts(), QStringList{changeText(1, wall)});
    QCOMPARE(storedRects(), QStringList{"1:0,0,3840,2160 level 1"});

    doubleClick(window);
    QCOMPARE(window->zoomState, 1);
    QCOMPARE(window->wallRect, cell);
    QCOMPARE(window->geometry(), QRect(0, 0, 480, 270));
    QCOMPARE(drain(), atDecoders({changeText(1, cell)}));
    QCOMPARE(mirrorTexts(), QStringList{changeText(1, cell)});
    QCOMPARE(storedRects(), QStringList{"1:0,0,1920,1080 level 1"});

    // Resized to part of its cell: state 0, and the next zoom fills the cell (state 1).
    window->setGeometry(0, 0, 240, 270);
    emit window->windowRectChange(1);
    QCOMPARE(window->wallRect, QRect(0, 0, 956, 1080));
    QCOMPARE(window->zoomState, 0);
    drain();
    mirrorTexts();
    doubleClick(window);
    QCOMPARE(window->zoomState, 1);
    QCOMPARE(window->wallRect, cell);
    QCOMPARE(drain(), atDecoders({changeText(1, cell)}));
    QCOMPARE(prompts(), QStringList());
}

void TestScreenEditing::doubleClickRefusals_data()
{
    QTest::addColumn<int>("zoomState");
    QTest::addColumn<QString>("message");
    QTest::newRow("to the whole wall over another window")
        << 1 << QStringLiteral("提示|窗口无法叠加，请先关闭其他窗口再进行双击放大!");
    QTest::newRow("back to an empty rectangle") << 99 << QStringLiteral("提示|窗口大小不能是0!");
}

void TestScreenEditing::doubleClickRefusals()
{
    QFETCH(int, zoomState);
    QFETCH(QString, message);
    Screen screen;
    loadWall(screen, {{1, QRect(0, 0, 1920, 1080), 1, "enc-1"}, {2, QRect(1920, 1080, 1920, 1080), 2, "enc-2"}});
    UnitWindow *window = windowOf(screen, 1);
    window->zoomState = zoomState;
    if (zoomState == 99) {
        // Alone on the wall, back to a rectangle of no size.
        screen.windows.removeAll(qMakePair(windowOf(screen, 2), 2));
        window->rectBeforeZoom = QRect(0, 0, 0, 1080);
    }
    doubleClick(window);
    QCOMPARE(prompts(), QStringList{message});
    QCOMPARE(window->zoomState, zoomState);
    QCOMPARE(window->wallRect, QRect(0, 0, 1920, 1080));
    QCOMPARE(window->geometry(), QRect(0, 0, 480, 270));
    QCOMPARE(drain(), atDecoders({}));
    QCOMPARE(mirrorTexts(), QStringList());

    // A window the canvas does not list.
    auto *stray = new UnitWindow(9, QStringLiteral("stray"), &screen);
    connect(stray, &UnitWindow::signalDoubleClicked, &screen, &Screen::onWinDoubleClicked);
    emit stray->signalDoubleClicked();
    QCOMPARE(prompts(), QStringList{"提示|窗口不存在"});
    QCOMPARE(drain(), atDecoders({}));
}

// Windows 1, 2, 3 at levels 1, 2, 3 (list order W1, W2, W3), raised or lowered from
// their own menu.
void TestScreenEditing::layerChange_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("raise");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QStringList>("mirror");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("lower W3") << 3 << false << QStringList{q("{'cmd':'bottom','id':3}")}
                              << QStringList{levelsText(0, {{3, 1}, {1, 2}, {2, 3}})}
                              << QStringList{"1 2", "2 3", "3 1"};
    QTest::newRow("raise W1") << 1 << true << QStringList{q("{'cmd':'top','id':1}")}
                              << QStringList{levelsText(1, {{2, 1}, {3, 2}, {1, 3}})}
                              << QStringList{"1 3", "2 1", "3 2"};
    // Already on top: the nodes still hear it, the levels stay as they are.
    QTest::newRow("raise W3") << 3 << true << QStringList{q("{'cmd':'top','id':3}")}
                              << QStringList{levelsText(1, {{1, 1}, {2, 2}, {3, 3}})}
                              << QStringList{"1 1", "2 2", "3 3"};
}

void TestScreenEditing::layerChange()
{
    QFETCH(int, id);
    QFETCH(bool, raise);
    QFETCH(QStringList, nodes);
    QFETCH(QStringList, mirror);
    QFETCH(QStringList, rows);
    Screen screen;
    loadWall(screen, {{1, QRect(0, 0, 800, 400), 1, "enc-1"},
                      {2, QRect(1920, 0, 800, 400), 2, "enc-2"},
                      {3, QRect(0, 1080, 800, 400), 3, "cam-1"}});
    UnitWindow *window = windowOf(screen, id);
    if (raise)
        window->onRaiseAction();
    else
        window->onLowerAction();
    QCOMPARE(drain(), atDecoders(nodes));
    QCOMPARE(mirrorTexts(), mirror);
    QCOMPARE(m_db->mainRows("SELECT id || ' ' || level FROM dp_wall_window ORDER BY id"), rows);
    // The list stays sorted by level: the window is now its last (top) or first entry.
    const int end = raise ? screen.windows.last().first->windowId : screen.windows.first().first->windowId;
    QCOMPARE(end, id);
    for (int i = 1; i < screen.windows.size(); ++i)
        QVERIFY(screen.windows[i - 1].second < screen.windows[i].second);
}

// A press on a window selects it (and raises it where it was below others).
void TestScreenEditing::selectWindow_data()
{
    QTest::addColumn<int>("windowCount");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("selectedBefore");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QStringList>("mirror");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("a lower window") << 3 << 1 << 3 << QStringList{q("{'cmd':'top','id':1}")}
                                    << QStringList{levelsText(1, {{2, 1}, {3, 2}, {1, 3}})}
                                    << QStringList{"1 3", "2 1", "3 2"};
    QTest::newRow("the top window, already selected")
        << 3 << 3 << 3 << QStringList() << QStringList() << QStringList{"1 1", "2 2", "3 3"};
    QTest::newRow("the top window, not selected") << 3 << 3 << 1 << QStringList()
                                                  << QStringList{levelsText(1, {{1, 1}, {2, 2}, {3, 3}})}
                                                  << QStringList{"1 1", "2 2", "3 3"};
    QTest::newRow("a single window") << 1 << 1 << -1 << QStringList() << QStringList() << QStringList{"1 1"};
}

void TestScreenEditing::selectWindow()
{
    QFETCH(int, windowCount);
    QFETCH(int, pressed);
    QFETCH(int, selectedBefore);
    QFETCH(QStringList, nodes);
    QFETCH(QStringList, mirror);
    QFETCH(QStringList, rows);
    QVector<Row> stored{{1, QRect(0, 0, 800, 400), 1, "enc-1"},
                        {2, QRect(1920, 0, 800, 400), 2, "enc-2"},
                        {3, QRect(0, 1080, 800, 400), 3, "cam-1"}};
    stored.resize(windowCount);
    Screen screen;
    loadWall(screen, stored);
    screen.selectWindowById(selectedBefore);
    UnitWindow *window = windowOf(screen, pressed);
    const QPoint p(40, 40);
    sendMouse(window, QEvent::MouseButtonPress, p, window->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, p, window->mapToGlobal(p), Qt::LeftButton, Qt::NoButton);

    QCOMPARE(drain(), atDecoders(nodes));
    QCOMPARE(mirrorTexts(), mirror);
    QCOMPARE(m_db->mainRows("SELECT id || ' ' || level FROM dp_wall_window ORDER BY id"), rows);
    QCOMPARE(screen.selectedWindowId(), pressed);
    for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows))
        QCOMPARE(entry.first->selected, entry.first == window);
}

void TestScreenEditing::toTopOnlyWhereWindowsMayOverlap()
{
    Screen screen;
    loadWall(screen, {{1, QRect(0, 0, 800, 400), 1, "enc-1"}, {2, QRect(1920, 0, 800, 400), 2, "enc-2"}});
    screen.selectWindowById(1);

    // A wall: the page's raise and lower change nothing.
    emit screen.signalToTop(&screen, 1);
    screen.onToTop(&screen, 0);
    QCOMPARE(drain(), atDecoders({}));
    QCOMPARE(mirrorTexts(), QStringList());
    QCOMPARE(screen.windows.last().first->windowId, 2);

    // A canvas that allows overlapping: the selected window goes up; another page's
    // request is not for this canvas.
    screen.overlapAllowed = true;
    QWidget other;
    screen.onToTop(&other, 1);
    QCOMPARE(drain(), atDecoders({}));
    emit screen.signalToTop(&screen, 1);
    QCOMPARE(drain(), atDecoders({q("{'cmd':'top','id':1}")}));
    QCOMPARE(mirrorTexts(), QStringList{levelsText(1, {{2, 1}, {1, 2}})});
    QCOMPARE(m_db->mainRows("SELECT id || ' ' || level FROM dp_wall_window ORDER BY id"),
             (QStringList{"1 2", "2 1"}));
    screen.onToTop(&screen, 0);
    QCOMPARE(drain(), atDecoders({q("{'cmd':'bottom','id':1}")}));
    QCOMPARE(mirrorTexts(), QStringList{levelsText(0, {{1, 1}, {2, 2}})});
}

// The operator drags a window more than a third of its width off the left of the wall:
// the window closes everywhere, and the load it held leaves its cell.
void TestScreenEditing::dragOutsideCloses()
{
    Screen screen;
    loadWall(screen, {{1, QRect(0, 0, 800, 400), 1, "enc-1"}, {2, QRect(1920, 0, 800, 400), 2, "enc-2"}});
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(62208000));
    QPointer<UnitWindow> window = windowOf(screen, 1);
    screen.selectWindowById(2);
    dragWindow(window, QPoint(-150, 0));
    // Pressing it raised it first (top to the nodes, the levels to the other PCs).
    QCOMPARE(drain(), atDecoders({q("{'cmd':'top','id':1}"), q("{'cmd':'closewindow','id':1}")}));
    QCOMPARE(mirrorTexts(), (QStringList{levelsText(1, {{2, 1}, {1, 2}}), q("{'cmd':'closewindow','id':1}")}));
    QCOMPARE(storedRects(), QStringList{"2:1920,0,800,400 level 1"});
    QCOMPARE(screen.windows.size(), 1);
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(0));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(62208000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QCOMPARE(prompts(), QStringList());
}

// The close button of the window playing the wall's audio: with audio following the
// video (mode 0) the audio closes too; in mode 1 it plays on.
void TestScreenEditing::closeButtonAndAudio_data()
{
    QTest::addColumn<int>("audioMode");
    QTest::newRow("audio mode 0") << 0;
    QTest::newRow("audio mode 1") << 1;
}

void TestScreenEditing::closeButtonAndAudio()
{
    QFETCH(int, audioMode);
    Screen screen;
    loadWall(screen, {});
    SourceInfo source = sourceRecord("enc-1");
    screen.openWindow(source, QRect(0, 0, 1920, 1080), nullptr, 0);
    QCOMPARE(screen.audioState.win_id, 0);
    drain();
    mirrorTexts();
    screen.audioMode = audioMode;
    const QStringList audioBefore = m_db->mainRows("SELECT win_id || '|' || status FROM dp_wall_audiostate");
    QCOMPARE(audioBefore, QStringList{"0|1"});

    UnitWindow *window = screen.windows.first().first;
    auto *close = window->findChild<QPushButton *>(QStringLiteral("windowCloseBtn"));
    QVERIFY(close);
    close->click();

    const QString closeWindow = q("{'cmd':'closewindow','id':0}");
    const QString closeAudio = q("{'cmd':'closeaudio','id':0,'url':'rtsp://10.0.0.7/enc-1/main'}");
    QList<QStringList> expected = atDecoders({closeWindow});
    if (audioMode == 0)
        expected[4] = QStringList{closeAudio};
    QCOMPARE(drain(), expected);
    const QStringList mirrored = audioMode == 0 ? QStringList{closeWindow, closeAudio} : QStringList{closeWindow};
    QCOMPARE(mirrorTexts(), mirrored);
    QCOMPARE(storedRects(), QStringList());
    QCOMPARE(screen.windows.size(), 0);
    QCOMPARE(m_db->mainRows("SELECT win_id || '|' || status FROM dp_wall_audiostate"),
             audioMode == 0 ? QStringList{"-1|0"} : audioBefore);
    QCOMPARE(screen.audioState.win_id, audioMode == 0 ? -1 : 0);
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(0));
}

void TestScreenEditing::checkReplaceCapacity_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("stream");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("load");
    QTest::newRow("new 124,416,000: over") << 1920 << 1080 << 60 << 0 << false << qint64(200000000);
    QTest::newRow("new 100,000,000: fits") << 1000 << 1000 << 100 << 0 << true << qint64(237792000);
    // The sub stream counts sub width x sub height x 30: 640 x 360 x 30 = 6,912,000.
    QTest::newRow("sub stream of a large source") << 7680 << 4320 << 60 << 1 << true << qint64(144704000);
    // Exactly the capacity fits: 1388 x 1000 x 80 = 111,040,000.
    QTest::newRow("up to the capacity") << 1388 << 1000 << 80 << 0 << true << qint64(248832000);
}

// The window (enc-1 on main, 62,208,000) covers screens 0_0 and 0_1; 0_0 already
// carries 200,000,000 in all, 0_1 only the window.
void TestScreenEditing::checkReplaceCapacity()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fps);
    QFETCH(int, stream);
    QFETCH(bool, fits);
    QFETCH(qint64, load);
    Screen screen;
    loadWall(screen, {{1, QRect(1000, 0, 1840, 400), 1, "enc-1"}});
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(62208000));
    screen.cellLoads["0_0"] = 200000000;
    SourceInfo source = sourceRecord("big", 1, fps);
    source.width = width;
    source.height = height;
    source.stream_type = stream;
    QCOMPARE(screen.checkReplaceCapacity(source, windowOf(screen, 1)), fits);
    QCOMPARE(screen.cellLoads.value("0_0"), load);
    QCOMPARE(screen.cellLoads.value("0_1"), fits ? load - 200000000 + 62208000 : qint64(62208000));
    QCOMPARE(screen.cellLoads.value("1_0"), qint64(0));
    QCOMPARE(screen.checkReplaceCapacity(source, nullptr), false);

    // A lighter source lowers the loads, never below 0.
    screen.cellLoads["0_0"] = 10;
    SourceInfo light = sourceRecord("light", 1, 1);
    light.width = 2;
    light.height = 2;
    UnitWindow *window = windowOf(screen, 1);
    window->sourceInfo = sourceRecord("enc-1");
    QVERIFY(screen.checkReplaceCapacity(light, window));
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(0));
}

// With the stream balancing cleared no other window is moved to its sub stream: a source
// or a move over the capacity is simply refused.
void TestScreenEditing::withoutStreamBalancing()
{
    Screen screen;
    // Screen 0_1 is full: two 60 fps windows of 124,416,000 each.
    loadWall(screen, {{1, QRect(1920, 0, 960, 540), 1, "fast"},
                      {2, QRect(2880, 0, 960, 540), 2, "fast"},
                      {3, QRect(0, 0, 800, 400), 3, "enc-1"},
                      {4, QRect(1920, 1080, 800, 400), 4, "enc-1"}});
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(248832000));
    screen.streamBalancing = false;

    // Switching window 1 to a lighter source fits; its screen then has room for no more.
    UnitWindow *one = windowOf(screen, 1);
    emit one->signalSwitchSource(QStringLiteral("enc-2"));
    QCOMPARE(prompts(), QStringList());
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(124416000 + 62208000));
    drain();
    mirrorTexts();

    // Window 4 (screen 1_1) to the 60 fps source: its screen has room.
    UnitWindow *four = windowOf(screen, 4);
    emit four->signalSwitchSource(QStringLiteral("fast"));
    QCOMPARE(prompts(), QStringList());
    QCOMPARE(four->sourceInfo.stream_type, 0);
    QCOMPARE(screen.cellLoads.value("1_1"), qint64(124416000));
    drain();
    mirrorTexts();

    // Window 1 back to 60 fps: 186,624,000 + 62,208,000 = 248,832,000 still fits. Then
    // moving window 3 into the full screen 0_1 is refused and put back, no stream switched.
    emit one->signalSwitchSource(QStringLiteral("fast"));
    QCOMPARE(prompts(), QStringList());
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(248832000));
    drain();
    mirrorTexts();

    UnitWindow *three = windowOf(screen, 3);
    three->setGeometry(screen.toCanvasRect(QRect(1920, 540, 800, 400)));
    emit three->windowRectChange(0);
    QCOMPARE(prompts(), QStringList{"提示|超过开窗能力上限"});
    QCOMPARE(three->wallRect, QRect(0, 0, 800, 400));
    QCOMPARE(three->geometry(), screen.toCanvasRect(QRect(0, 0, 800, 400)));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(248832000));
    QCOMPARE(screen.cellLoads.value("0_0"), qint64(62208000));

    // A source over the capacity: refused with the message, nothing switched or sent.
    // (Window 2 shows the 60 fps source; 1920 x 1080 at 90 fps needs 62,208,000 more.)
    SourceInfo heavy = sourceRecord("heavy", 1, 90);
    DevsMantain::instance()->sources()->push_back(heavy);
    UnitWindow *two = windowOf(screen, 2);
    emit two->signalSwitchSource(QStringLiteral("heavy"));
    QCOMPARE(prompts(), QStringList{"提示|超过开窗能力上限"});
    QCOMPARE(QString::fromLatin1(two->sourceInfo.id), QStringLiteral("fast"));
    QCOMPARE(screen.cellLoads.value("0_1"), qint64(248832000));
    QCOMPARE(drain(), atDecoders({}));
    QCOMPARE(mirrorTexts(), QStringList());
    for (const QPair<UnitWindow *, int> &entry : qAsConst(screen.windows))
        QCOMPARE(entry.first->sourceInfo.stream_type, 0);
}

// A source switched in by name (a source-tree item dropped on the window): the shown
// source on the stream source_mode names does nothing; the shown source with the other
// mode moves the window to that stream.
void TestScreenEditing::switchSourceByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sourceMode");
    QTest::addColumn<QString>("opened");
    QTest::newRow("shown source, same mode") << "enc-1" << 0 << QString();
    QTest::newRow("shown source, sub mode") << "enc-1" << 1 << "enc-1 1";
    QTest::newRow("another encoder") << "enc-2" << 0 << "enc-2 0";
    QTest::newRow("a camera in sub mode") << "cam-1" << 1 << "cam-1 1";
    QTest::newRow("another type stays on main") << "other" << 1 << "other 0";
    QTest::newRow("no such name") << "nothing" << 0 << QString();
}

void TestScreenEditing::switchSourceByName()
{
    QFETCH(QString, name);
    QFETCH(int, sourceMode);
    QFETCH(QString, opened);
    Screen screen;
    loadWall(screen, {{1, QRect(0, 0, 1920, 1080), 1, "enc-1"}});
    UIData::instance()->setSourceMode(sourceMode);
    UnitWindow *window = windowOf(screen, 1);
    emit window->signalSwitchSource(name);
    QCOMPARE(prompts(), QStringList());

    QCOMPARE(openedWindows(drain().first()), opened.isEmpty() ? QStringList() : QStringList{opened});
    const QStringList stored = m_db->mainRows("SELECT source_id || ' ' || stream_type FROM dp_wall_window");
    QCOMPARE(stored, QStringList{opened.isEmpty() ? QStringLiteral("enc-1 0") : opened});
}

// The source tree's drag data dropped on a window puts that source in.
void TestScreenEditing::sourceDroppedOnAWindow()
{
    Screen screen;
    loadWall(screen, {{1, QRect(0, 0, 1920, 1080), 1, "enc-1"}});
    UnitWindow *window = windowOf(screen, 1);

    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    QMap<int, QVariant> roles;
    roles.insert(Qt::DisplayRole, QStringLiteral("enc-2"));
    stream << 0 << 0 << roles;
    QMimeData mime;
    mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), bytes);
    QDragEnterEvent enter(QPoint(20, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(20, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);

    QCOMPARE(QString::fromLatin1(window->sourceInfo.id), QStringLiteral("enc-2"));
    QCOMPARE(m_db->mainRows("SELECT source_id FROM dp_wall_window"), QStringList{"enc-2"});
    const QStringList sent = drain().first();
    QCOMPARE(sent.size(), 1);
    QVERIFY2(sent.first().contains(q("'cmd':'openwindow'")) && sent.first().contains(q("'source_id':'enc-2'")),
             qPrintable(sent.first()));
}

// End to end: a real mouse drag from the middle of the window, the default mirror to a
// management node over its TCP link.
void TestScreenEditing::dragReachesNodesAndManagementNode()
{
    Screen screen;
    loadWall(screen, {{1, QRect(400, 200, 800, 400), 1, "enc-1"}});
    UnitWindow *window = windowOf(screen, 1);
    CommandMirror::setSender({});
    FakeManagementNode management(addr(9));
    SyncTcpJsonDataProcManager::instance()->addManagerIp(addr(9));
    SyncTcpJsonDataProcManager::instance()->start(0);

    dragWindow(window, QPoint(200, 150));

    const QRect expected(1200, 800, 800, 400);
    QCOMPARE(window->geometry(), QRect(300, 200, 200, 100));
    QCOMPARE(drain(), atDecoders({changeText(1, expected)}));
    QVERIFY(management.waitForFrames(1));
    QTest::qWait(200);
    QCOMPARE(management.frames().size(), 1);
    QCOMPARE(management.frames().first().command(), quint32(0x6300));
    QCOMPARE(QString::fromUtf8(management.frames().first().body),
             q("{'cmd':'changewindow','height':400,'id':1,'wallid':4,'walltype':1,'width':800,'x':1200,'y':800}"));
    QCOMPARE(storedRects(), QStringList{"1:1200,800,800,400 level 1"});
    QCOMPARE(prompts(), QStringList());
}

VELSTRO_ISOLATED_TEST_MAIN(TestScreenEditing, QApplication)
// More sources stored than the poller's list takes: a source it left out is still known.
// A stored window of it is restored, and a drop of its name switches a window to it.
void TestScreenEditing::leftOutSourcesStayKnown()
{
    constexpr int cap = SQLiteDB::kMaxNodeRows;
    QVERIFY(TempDb::insertNumbered(
        m_db->mainPath(),
        "INSERT INTO dp_source (id, dev_id, name, type, ip, width, height, fps, sub_width, sub_height, media_url, "
        "sub_media_url, b_audio, sort) VALUES ('src-' || ?1, 30, 'src-' || ?1, 1, '10.0.0.7', 1920, 1080, 30, 640, "
        "360, 'rtsp://10.0.0.7/src-' || ?1 || '/main', 'rtsp://10.0.0.7/src-' || ?1 || '/sub', 1, ?1)",
        1, cap + 10));
    DevsMantain *poller = DevsMantain::instance();
    const auto uncut = qScopeGuard([this, poller] {
        // A new database counts as written: the cases after start from an uncut list.
        m_db.reset();
        m_db.reset(new FreshDb);
        poller->loadEncoderList(-1);
    });
    poller->loadEncoderList(-1);
    QVERIFY(poller->sourcesLeftOut());
    QCOMPARE(int(poller->sources()->size()), cap);
    const QByteArray restored = "src-" + QByteArray::number(cap + 5);
    const QByteArray dropped = "src-" + QByteArray::number(cap + 7);

    Screen screen;
    loadWall(screen, {{1, QRect(0, 0, 1920, 1080), 1, restored.constData()}});
    UnitWindow *window = windowOf(screen, 1);
    QVERIFY(window);
    QCOMPARE(QByteArray(window->sourceInfo.id), restored);
    drain();
    emit window->signalSwitchSource(QString::fromLatin1(dropped));
    QCOMPARE(prompts(), QStringList());
    QCOMPARE(openedWindows(drain().first()), QStringList{QString::fromLatin1(dropped) + " 0"});
}

#include "tst_screenediting.moc"
