// The operator's gestures on a wall canvas: a source-tree item dropped (real tree mime
// data), a preview-strip tile dropped through the page's drag signal, and a band drawn
// with the left button; each opens a window or puts its source into the window hit.
#include "wall/screen.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/sourcetable.h"
#include "db/walltable.h"
#include "preview/yuvimage.h"
#include "sources/srcgrouplistwidget.h"
#include "wall/cursorposition.h"
#include "wall/mywallstackedwidget.h"
#include "wall/unitwindow.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "plainvideoviews.h"
#include "sourcerows.h"
#include "testenv.h"
#include "threadcount.h"
#include "wallrows.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// The id every wall of these tests is stored under. dragSignalEndFilters uses kWallId + 1 as a
// wall this canvas must not answer for.
constexpr int kWallId = 3;

// A 2 x 2 wall of 1920 x 1080 screens (3840 x 2160); split 2 x 2 when uniform.
WallData wallRecord(bool uniformSplit)
{
    // The cell size is set in both cases and grid_standard alone decides whether it counts. On a
    // canvas of 960 x 540 one canvas pixel is 4 wall pixels, so a cell of 1920 x 1080 shows as 480
    // x 270. The expected rectangles in the data tables rest on this factor.
    WallData wall = wall2x2(kWallId);
    wall.grid_standard = uniformSplit ? 1 : 0;
    wall.grid_tw = 1920;
    wall.grid_th = 1080;
    wall.audio_mode = 1; // the audio does not follow: no audio node commands
    return wall;
}

// init stores this row in the database and also turns it into a SourceInfo for m_sources. The tree
// item and the canvas's source list therefore carry the same id, which is what a tree drop is
// matched by.
DataQRM_Source_DevInfo sourceRow(const QByteArray &id)
{
    // type 1, 1920 x 1080 at 60, sub 640 x 360, in group 0
    DataQRM_Source_DevInfo row = encoderChannelRow(id, id, "127.0.40.2");
    row.group_id = 0;
    return row;
}

DevsMantainTiming fastTiming()
{
    // Fields not named here keep what the type gives them. The result goes to the source tree that
    // init builds anew for each test.
    DevsMantainTiming t;
    t.recvWaitMs = 20;
    t.recvIdleRounds = 10;
    t.slotWaitMs = 20;
    return t;
}

QString idOf(const SourceInfo &source)
{
    return QString::fromUtf8(source.id);
}

// "id:source id:stream" of every window, bottom to top.
QStringList windowsOf(const Screen &screen)
{
    // The order is that of the stack, not of the ids: a window whose source is replaced moves to
    // the end. Tests that do not care about the order sort the list, which then goes by id because
    // the id comes first in each string. Stream 0 is the main stream and 1 the sub stream.
    QStringList out;
    for (const auto &entry : screen.windows) {
        out << QStringLiteral("%1:%2:%3")
                   .arg(entry.first->windowId)
                   .arg(idOf(entry.first->sourceInfo))
                   .arg(entry.first->sourceInfo.stream_type);
    }
    return out;
}

} // namespace

// Each test gets a new database, source tree and source list from init. Most of them then call
// loadWall, make a gesture through drop, stripDrop or band, and compare the outcome in three
// places: the canvas's windows, the commands caught in m_mirror and the messages in m_prompt. The
// settings in UIData and the cursor reader outlive a test, so cleanup has to put them back.
class TestScreenInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void treeDropOpensCellUnderCursor_data();
    void treeDropOpensCellUnderCursor();
    void treeDropOnSplitLine();
    void treeDropIgnored_data();
    void treeDropIgnored();
    void treeDropOnShownSource_data();
    void treeDropOnShownSource();
    void treeDropOnOtherSourceReplaces();
    void overlappingWindows_data();
    void overlappingWindows();
    void brokenMimeData_data();
    void brokenMimeData();

    void stripDropPlacesTile_data();
    void stripDropPlacesTile();
    void stripDropWithoutCurrentSource();
    void stripDropOnWindow();
    void dragSignalEndFilters_data();
    void dragSignalEndFilters();

    void drawBand_data();
    void drawBand();
    void bandStartingOnWindowDrawsNothing();
    void pressAndReleaseWithoutMove();
    void bandWithoutCurrentSource();
    void drawingWhilePolling();

    void selectedWindowSource();

    void screenshotAfterDropAndDraw();

private:
    // The wall stored and loaded into a shown canvas of 960 x 540 (or canvasWidth wide).
    void loadWall(Screen &screen, bool uniformSplit, int canvasWidth = 960);
    // The tree's mime data of the source item with that id.
    std::unique_ptr<QMimeData> treeMime(const QString &sourceId);
    // A drop of mime at the canvas point, with the cursor there.
    void drop(Screen &screen, QPoint canvasPoint, const QMimeData *mime);
    // A drag picture of pictureSize dropped with the cursor at the canvas point cursorAt.
    // The rectangle reported with it lies elsewhere, as after a release without a move:
    // the drop places the picture by the cursor, where the page showed it.
    void stripDrop(Screen &screen, QPoint cursorAt, QSize pictureSize);
    void setCurrent(const QByteArray &id);
    void band(Screen &screen, QPoint from, QPoint to);
    // Waits until the queued message boxes have been answered.
    QStringList messages();

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<SrcGroupListWidget> m_tree;
    std::unique_ptr<PlainVideoViews> m_views;
    // The canvas gets a pointer to this vector in loadWall, not a copy. It must stay in place and
    // filled for as long as a Screen of the test lives.
    std::vector<SourceInfo> m_sources;
    // The commands the canvas hands to its mirror sender, in the order sent. loadWall empties it
    // last, so a test sees just what its own gestures caused.
    QList<QJsonObject> m_mirror;
    InfoPrompt m_prompt;
    SourceInfo m_savedCurrent;
    int m_savedMode = 0;
    int m_savedPreview = 1;
    // Picture bytes passed along with a strip drop. Where the tile lands depends on the picture's
    // size and the cursor, so the content does not matter to the tests that use it.
    char m_block[16] = {};
};

void TestScreenInput::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    // Messages are checked in the source language (Simplified Chinese, 0), whatever the
    // machine's locale picks.
    UIData::instance()->setLanguage(0);
    Prompt::install(&m_prompt);
}

void TestScreenInput::cleanupTestCase()
{
    // The installed prompt is a member of this object, so it is taken out before the object goes.
    Prompt::install(nullptr);
    m_env.reset();
}

void TestScreenInput::init()
{
    // The database comes first because the source rows, and the tree made at the end of init, need
    // it.
    m_db.reset(new FreshDb);
    m_views.reset(new PlainVideoViews);
    m_mirror.clear();
    m_prompt.shown.clear();
    // UIData is one instance shared by all tests. What init is about to change is kept here for
    // cleanup to restore.
    m_savedCurrent = UIData::instance()->getCurrentSource();
    m_savedMode = UIData::instance()->getSourceMode();
    m_savedPreview = UIData::instance()->getPreviewVal(1);
    // Windows without live previews: no stream is started for them.
    UIData::instance()->setPreviewVal(1, 0);
    SourceInfo none;
    std::memset(&none, 0, sizeof none);
    // Every test starts with no current source. stripDropWithoutCurrentSource and
    // bandWithoutCurrentSource depend on that, and the others choose theirs through setCurrent.
    UIData::instance()->setCurrentSource(none);
    UIData::instance()->setSourceMode(0);
    // Answers true, as a sender that delivered would, and keeps the command for the test. The
    // lambda holds this object's address, so cleanup replaces it with an empty sender.
    Screen::setMirrorSender([this](QJsonObject &obj, int, int, const QString &) {
        m_mirror.append(obj);
        return true;
    });

    QCOMPARE(m_db->mainExec("INSERT INTO dp_user (id, name) VALUES (0, 'admin')"), 0);
    m_sources.clear();
    for (const QByteArray &id : {QByteArray("enc-1"), QByteArray("enc-2")}) {
        const DataQRM_Source_DevInfo row = sourceRow(id);
        QCOMPARE(SQLiteDB::SourceTable().add(&row, 0), 0);
        // Built from the very row just stored, so that the id in the tree's mime data and the id
        // in the canvas's list cannot drift apart.
        m_sources.push_back(SourceInfoUserData(row).info);
    }
    m_tree.reset(new SrcGroupListWidget(fastTiming(), nullptr));
}

void TestScreenInput::cleanup()
{
    // The order matters: the tree goes while its database is still there, and the pending
    // deletions run before the views and the database are taken away, because widgets waiting to
    // be deleted may still use both.
    m_tree.reset();
    WallCursor::setReader({});
    Screen::setMirrorSender({});
    UIData::instance()->setCurrentSource(m_savedCurrent);
    UIData::instance()->setSourceMode(m_savedMode);
    UIData::instance()->setPreviewVal(1, m_savedPreview);
    // Objects passed to deleteLater are not deleted by a plain call to processEvents at this
    // level, so their deletion is asked for by event type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_views.reset();
    m_db.reset();
    // A test that leaves the database mutex locked fails here, in its own cleanup, instead of
    // blocking the next one.
    QVERIFY(dbMutexFree());
}

void TestScreenInput::loadWall(Screen &screen, bool uniformSplit, int canvasWidth)
{
    const WallData wall = wallRecord(uniformSplit);
    // With its four screen cells, no node bound: nothing leaves the machine.
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    // Set before the wall is loaded, so the list is there from the first moment the canvas can
    // look up a dropped id.
    screen.encoderSources = &m_sources;
    screen.setWallInfo(wall);
    screen.setGeometry(40, 30, canvasWidth, 540);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // The expected rectangles are worked out for exactly this size. Should the window system grant
    // another one, the test stops here and not at a puzzling coordinate later.
    QCOMPARE(screen.canvasWidth, canvasWidth);
    QCOMPARE(screen.canvasHeight, 540);
    // Laid out once its stored windows are read by the database thread.
    QTRY_COMPARE(screen.restored, 1);
    m_mirror.clear(); // what loading the wall sent
}

// Returns null when the tree has no such item, which callers check. The mime data comes from the
// tree's own model, as in a real drag, and the model hands over ownership, hence the unique_ptr.
// The item found is left as the tree's current item.
std::unique_ptr<QMimeData> TestScreenInput::treeMime(const QString &sourceId)
{
    for (QTreeWidgetItem *item : m_tree->sourceItems()) {
        if (item->data(0, SrcGroupListWidget::RoleId).toString() == sourceId) {
            QTreeWidget *tree = m_tree->treeWidget();
            tree->setCurrentItem(item);
            return std::unique_ptr<QMimeData>(tree->model()->mimeData({tree->currentIndex()}));
        }
    }
    return nullptr;
}

void TestScreenInput::drop(Screen &screen, QPoint canvasPoint, const QMimeData *mime)
{
    // The cursor and the event name the same point. The reader keeps the point by value and stays
    // in force until the next drop or cleanup, so it is also valid after this function has
    // returned. The events do not own the mime data; the caller keeps it alive.
    const QPoint global = screen.mapToGlobal(canvasPoint);
    WallCursor::setReader([global] { return global; });
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(canvasPoint, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&screen, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(canvasPoint), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&screen, &event);
}

void TestScreenInput::stripDrop(Screen &screen, QPoint cursorAt, QSize pictureSize)
{
    // The picture is centred on the cursor: a cursor at (180, 95) with a picture of 160 x 90 gives
    // a tile starting at (180 - 80, 95 - 45) = (100, 50). The slot is called directly, past the
    // wall type and id that the page signal carries; dragSignalEndFilters covers that route.
    const QPoint global = screen.mapToGlobal(cursorAt);
    WallCursor::setReader([global] { return global; });
    screen.onDragSignalDrop(QRect(screen.mapToGlobal(QPoint(-500, -500)), pictureSize), m_block,
                            int(sizeof m_block));
}

void TestScreenInput::setCurrent(const QByteArray &id)
{
    // An id that is not in m_sources leaves the current source as it was.
    for (const SourceInfo &source : m_sources) {
        if (QByteArray(source.id) == id)
            UIData::instance()->setCurrentSource(source);
    }
}

void TestScreenInput::band(Screen &screen, QPoint from, QPoint to)
{
    QTest::mousePress(&screen, Qt::LeftButton, Qt::NoModifier, from);
    // A move has no button of its own, so the first button argument is NoButton and the second
    // says that the left one is held down. One move is enough to make a band; without it the
    // release opens nothing, as pressAndReleaseWithoutMove shows.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&screen, &move);
    QTest::mouseRelease(&screen, Qt::LeftButton, Qt::NoModifier, to);
}

QStringList TestScreenInput::messages()
{
    // The boxes are queued, so they appear in the list after the events have run. The list holds
    // all messages since init, each as "title|text", which lets a test compare the whole of it at
    // once.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return m_prompt.shown;
}

void TestScreenInput::treeDropOpensCellUnderCursor_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRect>("wallRect");
    QTest::addColumn<QRect>("canvasRect");
    // By the factor 4 the three points are (400, 400), (2800, 1600) and (1924, 4) on the wall. The
    // last is just right of the line at 1920, so it belongs to the second column.
    QTest::newRow("top left cell") << QPoint(100, 100) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 480, 270);
    QTest::newRow("bottom right cell") << QPoint(700, 400) << QRect(1920, 1080, 1920, 1080)
                                       << QRect(480, 270, 480, 270);
    QTest::newRow("first pixel past the line") << QPoint(481, 1) << QRect(1920, 0, 1920, 1080)
                                               << QRect(480, 0, 480, 270);
}

void TestScreenInput::treeDropOpensCellUnderCursor()
{
    QFETCH(QPoint, at);
    QFETCH(QRect, wallRect);
    QFETCH(QRect, canvasRect);
    Screen screen;
    loadWall(screen, true);
    // The second source is dropped, so a canvas that took the first of its list would be noticed.
    auto mime = treeMime("enc-2");
    QVERIFY(mime);
    drop(screen, at, mime.get());
    QCOMPARE(windowsOf(screen), QStringList{"0:enc-2:0"});
    UnitWindow *window = screen.windows.first().first;
    QCOMPARE(window->wallRect, wallRect);
    QCOMPARE(window->geometry(), canvasRect);
    QVERIFY(messages().isEmpty());
}

void TestScreenInput::treeDropOnSplitLine()
{
    Screen screen;
    loadWall(screen, true);
    auto mime = treeMime("enc-1");
    QVERIFY(mime);
    // 480 * 4 = 1920 falls in neither column, while x 481 in the table above lands in the right
    // one. Without a cell there is no size for a window, so the operator gets a message and the
    // wall keeps its cells.
    drop(screen, QPoint(480, 100), mime.get()); // wall x 1920: the split line
    QCOMPARE(messages(), QStringList{"提示|信源分辨率不能为空"});
    // QCOMPARE wants the same type on both sides, hence the cast.
    QCOMPARE(screen.cells.size(), std::size_t(4));
    QVERIFY(screen.windows.isEmpty());
}

void TestScreenInput::treeDropIgnored_data()
{
    // A key for the branches of the test, not always a source id. All these drops must be refused
    // silently: no window, no message, no command.
    QTest::addColumn<QString>("mimeCase");
    QTest::addColumn<int>("polling");
    QTest::newRow("plan polls the wall") << "enc-1" << 1;
    QTest::newRow("id not in the source list") << "unknown" << 0;
    QTest::newRow("empty role 256") << "empty" << 0;
    QTest::newRow("no role 256") << "none" << 0;
    QTest::newRow("no item records") << "text" << 0;
}

void TestScreenInput::treeDropIgnored()
{
    QFETCH(QString, mimeCase);
    QFETCH(int, polling);
    Screen screen;
    loadWall(screen, true);
    std::unique_ptr<QMimeData> mime;
    const QString format = QStringLiteral("application/x-qabstractitemmodeldatalist");
    // Writes one record as Qt's item models do: row, column, then a map from role to value. The
    // source id is read from role 256, which is Qt::UserRole.
    auto records = [&](const QMap<int, QVariant> &roles) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << 0 << 0 << roles;
        mime.reset(new QMimeData);
        mime->setData(format, bytes);
    };
    if (mimeCase == "enc-1") {
        // This drop is good in every other respect, so the polling flag alone accounts for the
        // refusal.
        mime = treeMime("enc-1");
    } else if (mimeCase == "unknown") {
        records({{256, QStringLiteral("enc-9")}, {0, QStringLiteral("enc-9")}});
    } else if (mimeCase == "empty") {
        // The display text names a known source here and in the next case. It must not stand in
        // for the missing id.
        records({{256, QString()}, {0, QStringLiteral("enc-1")}});
    } else if (mimeCase == "none") {
        records({{0, QStringLiteral("enc-1")}, {257, 1}});
    } else {
        mime.reset(new QMimeData);
        // Even a drag with plain text has to be accepted on entry, since drop checks that. The
        // refusal comes at the drop itself.
        mime->setText(QStringLiteral("enc-1"));
    }
    QVERIFY(mime);
    screen.polling = polling;
    drop(screen, QPoint(100, 100), mime.get());
    QVERIFY(screen.windows.isEmpty());
    QVERIFY(messages().isEmpty());
    QVERIFY(m_mirror.isEmpty());
}

void TestScreenInput::treeDropOnShownSource_data()
{
    QTest::addColumn<int>("openMode");
    QTest::addColumn<int>("dropMode");
    QTest::addColumn<QString>("after");
    // Counts the first opening as well: 1 means that the second drop sent no open command, 2 that
    // the window was opened again.
    QTest::addColumn<int>("openCommands");
    QTest::newRow("same stream: nothing") << 0 << 0 << "0:enc-1:0" << 1;
    QTest::newRow("main to sub") << 0 << 1 << "0:enc-1:1" << 2;
    QTest::newRow("sub to main") << 1 << 0 << "0:enc-1:0" << 2;
    QTest::newRow("sub, same stream: nothing") << 1 << 1 << "0:enc-1:1" << 1;
}

// The window shows enc-1 on the stream source_mode named when it opened; dropping
// enc-1 on it again re-opens it only when source_mode now names the other stream.
void TestScreenInput::treeDropOnShownSource()
{
    QFETCH(int, openMode);
    QFETCH(int, dropMode);
    QFETCH(QString, after);
    QFETCH(int, openCommands);
    Screen screen;
    loadWall(screen, true);
    auto mime = treeMime("enc-1");
    QVERIFY(mime);
    UIData::instance()->setSourceMode(openMode);
    drop(screen, QPoint(100, 100), mime.get());
    QCOMPARE(windowsOf(screen), QStringList{QStringLiteral("0:enc-1:%1").arg(openMode)});

    UIData::instance()->setSourceMode(dropMode);
    // (200, 150) is another point of the cell of 480 x 270 that the first drop filled, so it hits
    // the window and not a free cell.
    drop(screen, QPoint(200, 150), mime.get());
    QCOMPARE(windowsOf(screen), QStringList{after});
    int opens = 0;
    for (const QJsonObject &command : qAsConst(m_mirror))
        opens += command.value("cmd").toString() == "openwindow";
    QCOMPARE(opens, openCommands);
    // The row is put together in the format of windowsOf, so one expected string serves both. A
    // leftover row of the first opening would show up as a second entry.
    QCOMPARE(m_db->mainRows("SELECT id || ':' || source_id || ':' || stream_type FROM dp_wall_window"),
             QStringList{after});
    QVERIFY(messages().isEmpty());
}

void TestScreenInput::treeDropOnOtherSourceReplaces()
{
    Screen screen;
    loadWall(screen, true);
    auto first = treeMime("enc-1");
    auto second = treeMime("enc-2");
    QVERIFY(first && second);
    drop(screen, QPoint(100, 100), first.get());
    drop(screen, QPoint(700, 100), second.get());
    // Window 0 now takes the source that window 1 already shows, which is allowed. It keeps its id
    // and its rectangle but goes to the top, so it is last in the list.
    drop(screen, QPoint(100, 100), second.get());
    QCOMPARE(windowsOf(screen), QStringList({"1:enc-2:0", "0:enc-2:0"}));
    QCOMPARE(screen.windows.last().first->wallRect, QRect(0, 0, 1920, 1080));
}

void TestScreenInput::overlappingWindows_data()
{
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QStringList>("after");
    // Window 0 (lowest) and window 1 (topmost) overlap at the drop point.
    QTest::newRow("tree drop: topmost") << false << QStringList({"0:enc-1:0", "1:enc-2:0"});
    QTest::newRow("strip drop: lowest") << true << QStringList({"0:enc-2:0", "1:enc-1:0"});
}

void TestScreenInput::overlappingWindows()
{
    QFETCH(bool, strip);
    QFETCH(QStringList, after);
    Screen screen;
    loadWall(screen, false);
    // Without this the second band could not lie across the first window.
    screen.overlapAllowed = true;
    setCurrent("enc-1");
    band(screen, QPoint(100, 50), QPoint(420, 230));
    // Drawn backwards on purpose: (300, 100) lies inside the first window, and a press there would
    // start no band. The windows cover (100, 50) to (420, 230) and (300, 100) to (620, 280), so
    // the drop point (350, 200) is in both.
    band(screen, QPoint(620, 280), QPoint(300, 100));
    QCOMPARE(windowsOf(screen), QStringList({"0:enc-1:0", "1:enc-1:0"}));

    if (strip) {
        setCurrent("enc-2");
        stripDrop(screen, QPoint(350, 200), QSize(160, 90));
    } else {
        auto mime = treeMime("enc-2");
        QVERIFY(mime);
        drop(screen, QPoint(350, 200), mime.get());
    }
    // The window replaced is raised to the top.
    QStringList sorted = windowsOf(screen);
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted, after);
}

void TestScreenInput::brokenMimeData_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray whole;
    {
        // The inner block ends the stream before its bytes are cut up. Every damaged case has the
        // record layout of treeDropIgnored up to the point where its name says it breaks.
        QDataStream out(&whole, QIODevice::WriteOnly);
        out << 0 << 0 << QMap<int, QVariant>{{256, QStringLiteral("enc-2")}};
    }
    QTest::newRow("cut in the map") << whole.left(whole.size() - 3);
    QTest::newRow("cut after the row") << whole.left(4);
    QTest::newRow("whole record, then a broken one") << whole + QByteArray::fromHex("0000000000000000ffffffff");
    QTest::newRow("map count far beyond the data") << QByteArray::fromHex("0000000000000000 7fffffff 00000100");
    QTest::newRow("unknown variant type") << QByteArray::fromHex("0000000000000000 00000001 00000100 0000ffff 00");
}

// Mime data from outside the program: reading stops at the first broken record, and a
// drop acts only on a whole record that names a known source.
void TestScreenInput::brokenMimeData()
{
    QFETCH(QByteArray, bytes);
    Screen screen;
    loadWall(screen, true);
    QMimeData mime;
    mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), bytes);
    drop(screen, QPoint(100, 100), &mime);
    // The expectation hangs on the row's name: a row whose tag starts with "whole" must open
    // enc-2. Renaming rows changes what is checked.
    const bool wholeFirst = QByteArray(QTest::currentDataTag()).startsWith("whole");
    QCOMPARE(windowsOf(screen), wholeFirst ? QStringList{"0:enc-2:0"} : QStringList());
}

void TestScreenInput::stripDropPlacesTile_data()
{
    QTest::addColumn<QPoint>("cursorAt");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QRect>("canvasRect");
    QTest::addColumn<QRect>("wallRect");
    // Centring puts the picture at 900 - 160 = 740, and its right side at 1060 is past 960. It is
    // moved back to 640 at full size, which is 2560 on the wall.
    QTest::newRow("past the right edge")
        << QPoint(900, 110) << QSize(320, 180) << QRect(640, 20, 320, 180) << QRect(2560, 80, 1280, 720);
    QTest::newRow("inside") << QPoint(180, 95) << QSize(160, 90) << QRect(100, 50, 160, 90)
                            << QRect(400, 200, 640, 360);
    // Centring gives (-140, -80), which is moved to (0, 0). In the next row the tile would end at
    // 485 + 90 = 575, so it moves up to 540 - 90 = 450.
    QTest::newRow("before the left and top edges")
        << QPoint(20, 10) << QSize(320, 180) << QRect(0, 0, 320, 180) << QRect(0, 0, 1280, 720);
    QTest::newRow("past the bottom") << QPoint(180, 530) << QSize(160, 90) << QRect(100, 450, 160, 90)
                                     << QRect(400, 1800, 640, 360);
    // A picture too large to be moved into the canvas is cut to it in both directions.
    QTest::newRow("larger than the canvas")
        << QPoint(480, 270) << QSize(1200, 700) << QRect(0, 0, 960, 540) << QRect(0, 0, 3840, 2160);
}

void TestScreenInput::stripDropPlacesTile()
{
    QFETCH(QPoint, cursorAt);
    QFETCH(QSize, pictureSize);
    QFETCH(QRect, canvasRect);
    QFETCH(QRect, wallRect);
    Screen screen;
    loadWall(screen, false);
    setCurrent("enc-2");
    stripDrop(screen, cursorAt, pictureSize);
    QCOMPARE(windowsOf(screen), QStringList{"0:enc-2:0"});
    UnitWindow *window = screen.windows.first().first;
    QCOMPARE(window->wallRect, wallRect);
    QCOMPARE(window->geometry(), canvasRect);
    QVERIFY(messages().isEmpty());
}

void TestScreenInput::stripDropWithoutCurrentSource()
{
    Screen screen;
    loadWall(screen, false);
    // Nothing is said to the operator here, unlike the band drawn without a source in
    // bandWithoutCurrentSource.
    stripDrop(screen, QPoint(150, 80), QSize(160, 90));
    QVERIFY(screen.windows.isEmpty());
    QVERIFY(messages().isEmpty());
    QVERIFY(m_mirror.isEmpty());
}

void TestScreenInput::stripDropOnWindow()
{
    Screen screen;
    loadWall(screen, false);
    setCurrent("enc-1");
    // The window takes (260 - 160, 140 - 90, 320, 180) = (100, 50, 320, 180). The later drops at
    // (200, 100) are inside it.
    stripDrop(screen, QPoint(260, 140), QSize(320, 180));
    QCOMPARE(windowsOf(screen), QStringList{"0:enc-1:0"});
    const int commands = m_mirror.size();

    // The same source on the same stream: nothing at all.
    stripDrop(screen, QPoint(200, 100), QSize(320, 180));
    QCOMPARE(windowsOf(screen), QStringList{"0:enc-1:0"});
    QCOMPARE(m_mirror.size(), commands);

    // Another source goes into the window; no second window opens.
    setCurrent("enc-2");
    stripDrop(screen, QPoint(200, 100), QSize(320, 180));
    QCOMPARE(windowsOf(screen), QStringList{"0:enc-2:0"});
    // The dropped picture alone would have started at (40, 10). The window keeps its place, so
    // just the source has changed.
    QCOMPARE(screen.windows.first().first->geometry(), QRect(100, 50, 320, 180));
}

void TestScreenInput::dragSignalEndFilters_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("polling");
    QTest::addColumn<bool>("opened");
    // Type 1 stands for a wall and 0 for a matrix. The two can have equal ids, so the canvas has
    // to check both values.
    QTest::newRow("this wall") << 1 << kWallId << 0 << true;
    QTest::newRow("matrix of the same id") << 0 << kWallId << 0 << false;
    QTest::newRow("another wall") << 1 << kWallId + 1 << 0 << false;
    QTest::newRow("a plan polls the wall") << 1 << kWallId << 1 << false;
}

// The canvas hears its own page signal (connected when the wall is loaded).
void TestScreenInput::dragSignalEndFilters()
{
    QFETCH(int, type);
    QFETCH(int, id);
    QFETCH(int, polling);
    QFETCH(bool, opened);
    Screen screen;
    loadWall(screen, false);
    screen.setWallInfo(wallRecord(false)); // loading twice still connects once
    setCurrent("enc-1");
    screen.polling = polling;
    const QPoint global = screen.mapToGlobal(QPoint(180, 95));
    WallCursor::setReader([global] { return global; });
    // The windows are compared straight after the signal, with no event loop in between. The
    // rectangle here agrees with the cursor: (180 - 80, 95 - 45) is (100, 50).
    emit screen.signalDragSignalEnd(type, id, QRect(screen.mapToGlobal(QPoint(100, 50)), QSize(160, 90)), m_block,
                                    int(sizeof m_block));
    QCOMPARE(windowsOf(screen), opened ? QStringList{"0:enc-1:0"} : QStringList());
    if (opened)
        QCOMPARE(screen.windows.first().first->wallRect, QRect(400, 200, 640, 360));
}

void TestScreenInput::drawBand_data()
{
    QTest::addColumn<int>("canvasWidth");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("wallRect"); // empty: nothing opens
    // A band of 320 x 180 from (100, 50) becomes 1280 x 720 from (400, 200). The direction it is
    // drawn in makes no difference.
    QTest::newRow("left to right") << 960 << QPoint(100, 50) << QPoint(420, 230) << QRect(400, 200, 1280, 720);
    QTest::newRow("right to left, bottom to top")
        << 960 << QPoint(420, 230) << QPoint(100, 50) << QRect(400, 200, 1280, 720);
    // The end at 1000 is cut to the canvas width of 960, which leaves 160 pixels, or 640 on the
    // wall.
    QTest::newRow("past the right edge") << 960 << QPoint(800, 50) << QPoint(1000, 230) << QRect(3200, 200, 640, 720);
    // 16 canvas pixels are 64 on the wall, which is just wide enough to open.
    QTest::newRow("64 wall pixels wide") << 960 << QPoint(100, 50) << QPoint(116, 230) << QRect(400, 200, 64, 720);
    // At 960 wide the wall width changes in steps of 4, so 62 cannot be drawn. With 1240, 20
    // pixels are 20 * 3840 / 1240, about 62, which falls below the limit of 64.
    QTest::newRow("62 wall pixels wide") << 1240 << QPoint(100, 50) << QPoint(120, 230) << QRect();
    // 15 canvas pixels are 60 on the wall. The height has a lower limit as well as the width.
    QTest::newRow("60 wall pixels high") << 960 << QPoint(100, 50) << QPoint(420, 65) << QRect();
}

void TestScreenInput::drawBand()
{
    QFETCH(int, canvasWidth);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, wallRect);
    Screen screen;
    loadWall(screen, false, canvasWidth);
    setCurrent("enc-1");
    band(screen, from, to);
    // A band that is too small is dropped without a message. In either case the release must leave
    // no drawing state and no visible band behind.
    if (wallRect.isNull()) {
        QVERIFY(screen.windows.isEmpty());
    } else {
        QCOMPARE(windowsOf(screen), QStringList{"0:enc-1:0"});
        QCOMPARE(screen.windows.first().first->wallRect, wallRect);
    }
    QVERIFY(messages().isEmpty());
    QVERIFY(!screen.drawing);
    QVERIFY(!screen.bandMoved);
    QVERIFY(screen.selectionBand->isHidden());
}

void TestScreenInput::bandStartingOnWindowDrawsNothing()
{
    Screen screen;
    loadWall(screen, false);
    setCurrent("enc-1");
    band(screen, QPoint(100, 50), QPoint(420, 230));
    QCOMPARE(screen.windows.size(), 1);
    // From inside the window (100, 50, 320, 180) to a free part of the canvas.
    QTest::mousePress(&screen, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    QVERIFY(!screen.drawing);
    QMouseEvent move(QEvent::MouseMove, QPointF(800, 400), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&screen, &move);
    QVERIFY(screen.selectionBand->isHidden());
    QTest::mouseRelease(&screen, Qt::LeftButton, Qt::NoModifier, QPoint(800, 400));
    QCOMPARE(screen.windows.size(), 1);

    // The window's border pixels are not on it: a band may start there.
    for (const QPoint &border : {QPoint(100, 50), QPoint(419, 229), QPoint(200, 50), QPoint(419, 100)}) {
        QTest::mousePress(&screen, Qt::LeftButton, Qt::NoModifier, border);
        QVERIFY(screen.drawing);
        QTest::mouseRelease(&screen, Qt::LeftButton, Qt::NoModifier, border);
    }
    // One pixel in from the corner counts as the window. The drawing flag is still set from the
    // last border click, as a release without a move leaves it, so this press has to clear it.
    QTest::mousePress(&screen, Qt::LeftButton, Qt::NoModifier, QPoint(101, 51));
    QVERIFY(!screen.drawing);
    QTest::mouseRelease(&screen, Qt::LeftButton, Qt::NoModifier, QPoint(101, 51));
}

void TestScreenInput::pressAndReleaseWithoutMove()
{
    Screen screen;
    loadWall(screen, false);
    setCurrent("enc-1");
    QTest::mousePress(&screen, Qt::RightButton, Qt::NoModifier, QPoint(100, 50));
    QVERIFY(!screen.drawing);
    QTest::mouseRelease(&screen, Qt::RightButton, Qt::NoModifier, QPoint(100, 50));

    QTest::mousePress(&screen, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QTest::mouseRelease(&screen, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    // A release without a move does not end the drawing state; it opens nothing because bandMoved
    // is false. Code that reads the drawing flag must allow for it being set with no button down.
    QVERIFY(screen.drawing);
    QVERIFY(!screen.bandMoved);
    QVERIFY(screen.windows.isEmpty());

    // The next press starts a new band from its own point.
    band(screen, QPoint(500, 300), QPoint(820, 480));
    QCOMPARE(windowsOf(screen), QStringList{"0:enc-1:0"});
    // 500 * 4 and 300 * 4. Had the first press still counted, the window would start at (400,
    // 200).
    QCOMPARE(screen.windows.first().first->wallRect, QRect(2000, 1200, 1280, 720));
}

void TestScreenInput::bandWithoutCurrentSource()
{
    Screen screen;
    loadWall(screen, false);
    band(screen, QPoint(100, 50), QPoint(420, 230));
    // The message is queued, so it is waited for. Each try calls messages again, which runs the
    // events.
    QTRY_COMPARE(messages(), QStringList{"提示|未选择信号源！"});
    QVERIFY(screen.windows.isEmpty());
    QVERIFY(screen.selectionBand->isHidden());
    QVERIFY(!screen.drawing);
}

void TestScreenInput::drawingWhilePolling()
{
    Screen screen;
    loadWall(screen, false);
    // Polling by a plan turns away drops from the tree and the strip, but not a window drawn by
    // hand.
    screen.polling = 1;
    setCurrent("enc-1");
    band(screen, QPoint(100, 50), QPoint(420, 230));
    QCOMPARE(windowsOf(screen), QStringList{"0:enc-1:0"});
}

void TestScreenInput::selectedWindowSource()
{
    Screen screen;
    // No wall is loaded: the two windows are made as children of the canvas and put into its list
    // by hand.
    auto *a = new UnitWindow(0, "a", &screen);
    a->sourceInfo = ::windowSourceInfo("src-a", 1920, 1080, 30, 640, 360, 0);
    auto *b = new UnitWindow(1, "b", &screen);
    b->sourceInfo = ::windowSourceInfo("src-b", 1280, 720, 25, 640, 360, 1);
    screen.windows = {{a, 1}, {b, 0}};
    // Declared after the canvas, so it runs before the canvas is destroyed. That finds its list
    // empty, and the windows are deleted as its child widgets.
    const auto release = qScopeGuard([&screen] { screen.windows.clear(); });

    SourceInfo out = ::windowSourceInfo("untouched", 1, 2, 3, 4, 5, 0);
    screen.windowSourceInfo(&out);
    // With no window selected the caller's data stays untouched.
    QCOMPARE(QByteArray(out.id), QByteArray("untouched"));
    b->selected = true;
    a->selected = true;
    screen.windowSourceInfo(&out);
    // With both selected the answer is the window that comes first in the list.
    QCOMPARE(QByteArray(out.id), QByteArray("src-a"));
    // A null target has to be accepted; the test passes if the call returns.
    screen.windowSourceInfo(nullptr);
}

// The stack with one wall page after a strip drop (through the stack, with a red drag
// picture) and a drawn window, as the operator sees it; kept for CI.
void TestScreenInput::screenshotAfterDropAndDraw()
{
    // The threads the drop and the drawing start are counted: the fixture's source tree,
    // unused here, starts its poll's threads a second after it was made, which on a loaded
    // machine falls inside this test.
    m_tree.reset();
    const int threadsBefore = processThreadCount();
    // Unlike the other tests this one wants live previews, so that the windows have pictures to
    // draw. cleanup restores the setting.
    UIData::instance()->setPreviewVal(1, 1);
    const WallData wall = wallRecord(false);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);

    auto backdrop = std::make_unique<QWidget>();
    backdrop->setGeometry(30, 20, 1000, 600);
    // The backdrop owns the stack, so resetting it at the end takes down the whole page.
    auto *stack = new MyWallStackedWidget(backdrop.get());
    stack->setGeometry(20, 30, 960, 540);
    stack->setBackground("#203040", QString());
    auto *screen = new Screen;
    screen->encoderSources = &m_sources;
    screen->setWallInfo(wall);
    stack->addPage(screen, "wall");
    backdrop->show();
    QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));
    QCOMPARE(screen->canvasWidth, 960);
    QTRY_COMPARE(screen->restored, 1);

    // The strip's drag picture: a 256 x 144 I420 tile of pure red (BT.601: Y 81, U 90,
    // V 240), handed on by the stack to the new window.
    QByteArray picture(256 * 144, char(81));
    picture.append(QByteArray(256 * 144 / 4, char(90)));
    picture.append(QByteArray(256 * 144 / 4, char(240)));
    setCurrent("enc-2");
    // The picture is centred on the cursor: its 320 x 180 starts at (600, 300).
    const QPoint cursor = screen->mapToGlobal(QPoint(760, 390));
    WallCursor::setReader([cursor] { return cursor; });
    LogCapture log;
    // Goes through the stack, which has to pass the drop and its bytes on to the page. The log
    // line shows that the whole picture arrived at the new window.
    stack->slotOnDragSignalEnd(QRect(screen->mapToGlobal(QPoint(600, 300)), QSize(320, 180)), picture.data(),
                               picture.size());
    QVERIFY(log.contains("fill stream size: 55296"));
    setCurrent("enc-1");
    band(*screen, QPoint(100, 50), QPoint(420, 230));
    QCOMPARE(windowsOf(*screen), QStringList({"0:enc-2:0", "1:enc-1:0"}));
    QCOMPARE(screen->windows[0].first->geometry(), QRect(600, 300, 320, 180));
    QCOMPARE(screen->windows[1].first->geometry(), QRect(100, 50, 320, 180));

    QCoreApplication::sendPostedEvents();
    // The page fills the stack, so canvas points can be used as they are in the picture.
    const QImage shot = stack->grab().toImage();
    QVERIFY(keepArtifact(shot, QStringLiteral("wallstack_drop_and_draw.png")));
    // The stack's colour where the canvas is free; each window draws its own picture.
    const QColor background(0x20, 0x30, 0x40);
    // The last two points lie just outside the dropped window, which covers (600, 300) to (919,
    // 479). A window drawn too large or out of place would cover one of them.
    for (const QPoint &free : {QPoint(800, 100), QPoint(40, 500), QPoint(590, 290), QPoint(921, 481)})
        QCOMPARE(shot.pixelColor(free), background);
    // The centre and a point near a corner of each window. (419, 229) is the very last pixel of
    // the drawn one.
    for (const QPoint &inside : {QPoint(760, 390), QPoint(601, 301), QPoint(260, 140), QPoint(419, 229)})
        QVERIFY2(shot.pixelColor(inside) != background, qPrintable(shot.pixelColor(inside).name()));
    // The dropped window shows the drag picture below its title bar until its stream
    // delivers: its red as the views draw it, within 8 per channel.
    const unsigned char red[6] = {81, 81, 81, 81, 90, 240};
    const QColor expected = i420ToImage(red, 2, 2).pixelColor(0, 0);
    const QColor dropped = shot.pixelColor(760, 390);
    QVERIFY2(qAbs(dropped.red() - expected.red()) <= 8 && qAbs(dropped.green() - expected.green()) <= 8
                 && qAbs(dropped.blue() - expected.blue()) <= 8,
             qPrintable(dropped.name()));

    backdrop.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Stream threads end some time after their windows are gone, so the count is waited for. It
    // must come back to exactly the number before the drop.
    QTRY_COMPARE_WITH_TIMEOUT(processThreadCount(), threadsBefore, 10000);
}

// Supplies main with the application object that the widgets need.
QTEST_MAIN(TestScreenInput)
#include "tst_screeninput.moc"
