// The wall canvas's page-level features: the background picture the background pop-up
// sets and clears, the split modes with their stored rows and the decoders' split-grid
// labels, the previews that follow a polling source's steps, and the background-upload
// results. Decoders are fake nodes on 127.0.68.11-.14:6004.
#include "wall/screen.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "net/devsmantain.h"
#include "net/screenbgimgclient.h"
#include "preview/videoclientmanager.h"
#include "wall/pollqueries.h"
#include "wall/unitwindow.h"

#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "logcapture.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QImageReader>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

constexpr int kBlock = FakeNodeBlock::WallBackgroundDisplay;
constexpr int kWallId = 6;
const QColor kBackdrop(16, 19, 24);
const QColor kSplit(200, 200, 200);
// The quadrants of the background picture: top left, top right, bottom left, bottom right.
const QColor kQuadrant[4] = {QColor(220, 40, 40), QColor(40, 200, 60), QColor(40, 60, 220), QColor(230, 200, 40)};

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

// JSON text written with single quotes, for readability.
QString q(const char *text)
{
    return QString::fromUtf8(text).replace('\'', '"');
}

GridSettingData gridSetting(int standard, int mode, int row, int col, int tw, int th)
{
    GridSettingData g;
    std::memset(&g, 0, sizeof g);
    g.standard = standard;
    g.mode = mode;
    g.row = row;
    g.col = col;
    g.tw = tw;
    g.th = th;
    g.walltype = 1;
    return g;
}

MarkInfo mark(const char *text, int x, int y, int w, int h, int font, const char *fcolor, const char *bcolor,
              int transparent)
{
    MarkInfo m;
    std::memset(&m, 0, sizeof m);
    std::strncpy(m.text, text, sizeof m.text - 1);
    m.x = x;
    m.y = y;
    m.w = w;
    m.h = h;
    m.font = font;
    std::strncpy(m.fcolor, fcolor, sizeof m.fcolor - 1);
    std::strncpy(m.bcolor, bcolor, sizeof m.bcolor - 1);
    m.opacity = transparent;
    return m;
}

// A source record: id (also its name), type, 1920 x 1080 at 30 fps, sub stream 640 x 360.
SourceInfo sourceRecord(const char *id, int type)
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
    s.fps = 30;
    s.sub_width = 640;
    s.sub_height = 360;
    std::snprintf(s.media_url, sizeof s.media_url, "rtsp://10.0.0.7/%s/main", id);
    std::snprintf(s.sub_media_url, sizeof s.sub_media_url, "rtsp://10.0.0.7/%s/sub", id);
    return s;
}

// A picture of size whose four quadrants have the kQuadrant colours.
QImage quadrantPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    for (int i = 0; i < 4; ++i) {
        const QRect quarter((i % 2) * w, (i / 2) * h, w, h);
        for (int y = quarter.top(); y <= quarter.bottom(); ++y)
            for (int x = quarter.left(); x <= quarter.right(); ++x)
                picture.setPixelColor(x, y, kQuadrant[i]);
    }
    return picture;
}

QString userDir()
{
    return GlobalData::instance()->userDir();
}

} // namespace

class TestScreenBackground : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void setBackground_data();
    void setBackground();
    void setBackgroundWhileBusyIsDropped();
    void clearBackground_data();
    void clearBackground();
    void gridAppliedAndStored_data();
    void gridAppliedAndStored();
    void gridLabels_data();
    void gridLabels();
    void perScreenSplitComesBackAfterReload();
    void pollSourceSteps_data();
    void pollSourceSteps();
    void uploadResults();
    void backgroundOnTheCanvas();

private:
    // Wall kWallId, 2 x 2 screens of 1920 x 1080 split 2 x 2, of decoder model nodeType,
    // bound to the four fake decoders, loaded into screen and shown at 960 x 540 (on its
    // parent, when it has one); the first layout's commands are drained.
    void loadWall(Screen &screen, int nodeType);
    // What each decoder got since the last call, up to a fence.
    QList<QStringList> drain();
    // The backgrounds the tests load, below the user folder's "bk".
    void writePictures();

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<PlainVideoViews> m_views;
    std::vector<std::unique_ptr<FakeNode>> m_nodes;
    QVector<int> m_seen;
    QStringList m_registry;
    int m_showGrid = 0;
};

void TestScreenBackground::initTestCase()
{
    // Before GlobalData is first made: it takes its user folder from HOME.
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    QVERIFY(userDir().startsWith(QDir::homePath()));
    m_views.reset(new PlainVideoViews);
    for (int host : {11, 12, 13, 14}) {
        m_nodes.emplace_back(new FakeNode(addr(host)));
        QVERIFY(m_nodes.back()->listenCommands());
    }
    m_seen = QVector<int>(int(m_nodes.size()), 0);
    writePictures();
}

void TestScreenBackground::cleanupTestCase()
{
    m_nodes.clear();
    m_views.reset();
    m_env.reset();
}

void TestScreenBackground::init()
{
    m_db.reset(new FreshDb);
    m_registry.clear();
    UIData::instance()->setSourceMode(0);
    UIData::instance()->setPreviewVal(1, 1);
    // Only the split lines over the background: the screen-cell borders stay off.
    m_showGrid = UIData::instance()->getShowWallNodeGrid();
    UIData::instance()->setShowWallNodeGrid(0);
    Screen::setMirrorSender([](QJsonObject &, int, int, const QString &) { return true; });
    UnitWindow::setPreviewRegistry(
        {[this](StreamView *, QString, QString id, int, QString url, int streamType, bool) {
             m_registry << QStringLiteral("start %1 %2").arg(VideoClientManager::streamKey(id, streamType), url);
         },
         [this](StreamView *, QString, QString id, int, int streamType, bool) {
             m_registry << QStringLiteral("stop %1").arg(VideoClientManager::streamKey(id, streamType));
         }});
    drain();
}

void TestScreenBackground::cleanup()
{
    UIData::instance()->setShowWallNodeGrid(m_showGrid);
    Screen::setMirrorSender({});
    UnitWindow::setPreviewRegistry({});
    PollQueries::setCurrentSource({});
    DevsMantain::instance()->sources()->clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

void TestScreenBackground::writePictures()
{
    QVERIFY(QDir().mkpath(userDir() + "/bk"));
    QVERIFY(quadrantPicture(QSize(64, 36)).save(userDir() + "/bk/quad.png"));
    QVERIFY(writeSolidPicture(userDir() + "/bk/old.png", QSize(4, 4), Qt::green));
    // A real picture outside the user folder: a refused name must not reach it.
    QVERIFY(writeSolidPicture(userDir() + "/../x.jpg", QSize(4, 4), Qt::red));
}

namespace {

// The background the canvas shows, by the size of the file it comes from; 0 x 0 when it
// shows none.
QSize shownFileSize(Screen &screen)
{
    return screen.backgroundPicture().isNull() ? QSize(0, 0) : QImageReader(screen.bgImagePath).size();
}

} // namespace

void TestScreenBackground::loadWall(Screen &screen, int nodeType)
{
    WallData wall = wall2x2(kWallId);
    wall.node_type = nodeType;
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    const int cells[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWallId, addr(11 + i).toLatin1().constData(), cells[i][0],
                                                       cells[i][1]),
                 0);
    screen.setWallInfo(wall);
    screen.setGeometry(0, 0, 960, 540);
    QWidget *top = screen.parentWidget() ? screen.parentWidget() : &screen;
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    QTRY_COMPARE(screen.restored, 1);
    drain();
}

QList<QStringList> TestScreenBackground::drain()
{
    QList<QStringList> out;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        out << commandsUntilFence(*m_nodes[i], &m_seen[int(i)]);
    return out;
}

void TestScreenBackground::setBackground_data()
{
    QTest::addColumn<int>("wallId");
    QTest::addColumn<QString>("clientPath");
    QTest::addColumn<QSize>("shown");  // the picture on the canvas afterwards; 0 x 0: none
    QTest::addColumn<QString>("shownPath");
    QTest::addColumn<bool>("refused"); // a warning names the refused path

    QTest::newRow("a picture in bk") << kWallId << "bk/quad.png" << QSize(64, 36) << "bk/quad.png" << false;
    QTest::newRow("missing picture: none") << kWallId << "bk/none.png" << QSize(0, 0) << "bk/none.png" << false;
    QTest::newRow("up and out: none") << kWallId << "../x.jpg" << QSize(0, 0) << QString() << true;
    QTest::newRow("absolute: none") << kWallId << "/etc/x.jpg" << QSize(0, 0) << QString() << true;
    QTest::newRow("empty: none") << kWallId << "" << QSize(0, 0) << QString() << true;
    QTest::newRow("another wall: the old one stays") << kWallId + 1 << "bk/quad.png" << QSize(4, 4) << "bk/old.png"
                                                     << false;
}

// The picture the pop-up names is shown when it lies below the user folder; anything else
// leaves the canvas without a background. Both paths go into the wall record, cut to
// their fields.
void TestScreenBackground::setBackground()
{
    QFETCH(int, wallId);
    QFETCH(QString, clientPath);
    QFETCH(QSize, shown);
    QFETCH(QString, shownPath);
    QFETCH(bool, refused);

    Screen screen;
    loadWall(screen, 53);
    emit screen.signalSetBackground(1, kWallId, addr(11), "old.jpg", "bk/old.png");
    QCOMPARE(shownFileSize(screen), QSize(4, 4));

    const QString picPath = "node/" + QString(200, 'p') + ".jpg";
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("background picture refused"));
    emit screen.signalSetBackground(1, wallId, addr(11), picPath, clientPath);

    QCOMPARE(shownFileSize(screen), shown);
    QCOMPARE(screen.bgImagePath, shownPath.isEmpty() ? QString() : userDir() + "/" + shownPath);
    if (wallId != kWallId) {
        QCOMPARE(QByteArray(screen.wallData.pic_path), QByteArray("old.jpg"));
        QCOMPARE(QByteArray(screen.wallData.client_pic_path), QByteArray("bk/old.png"));
    } else {
        QCOMPARE(QByteArray(screen.wallData.pic_path), picPath.toUtf8().left(127));
        QCOMPARE(QByteArray(screen.wallData.client_pic_path), clientPath.toUtf8());
    }
    if (shown == QSize(64, 36))
        QCOMPARE(screen.bgPicture.at(QSize(64, 36)).toImage().pixelColor(63, 35), kQuadrant[3]);
    // Nothing goes to the decoders: uploads belong to the background page.
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {}}));
}

// While a scene call or another background call runs, a background call is dropped.
void TestScreenBackground::setBackgroundWhileBusyIsDropped()
{
    Screen screen;
    loadWall(screen, 53);
    screen.busy = true;
    emit screen.signalSetBackground(1, kWallId, addr(11), "quad.jpg", "bk/quad.png");
    QVERIFY(screen.backgroundPicture().isNull());
    QCOMPARE(screen.wallData.pic_path[0], '\0');
    QVERIFY(screen.busy);

    screen.busy = false;
    emit screen.signalSetBackground(1, kWallId, addr(11), "quad.jpg", "bk/quad.png");
    QCOMPARE(shownFileSize(screen), QSize(64, 36));
    QVERIFY(!screen.busy);

    screen.busy = true;
    emit screen.signalClearBackground(1, kWallId, addr(11));
    QCOMPARE(shownFileSize(screen), QSize(64, 36));
    QCOMPARE(QByteArray(screen.wallData.pic_path), QByteArray("quad.jpg"));
}

void TestScreenBackground::clearBackground_data()
{
    QTest::addColumn<QString>("picPath");    // set through the slot first; empty: nothing set
    QTest::addColumn<QString>("clientPath");
    QTest::addColumn<int>("wallId");
    QTest::addColumn<bool>("cleared");       // the record's paths are empty afterwards
    QTest::addColumn<bool>("repainted");

    QTest::newRow("a shown picture") << "quad.jpg" << "bk/quad.png" << kWallId << true << true;
    QTest::newRow("no picture") << "" << "" << kWallId << true << false;
    QTest::newRow("a picture that did not load") << "none.jpg" << "bk/none.png" << kWallId << true << false;
    QTest::newRow("another wall") << "quad.jpg" << "bk/quad.png" << kWallId + 1 << false << false;
}

// Clearing drops both paths and the picture, and repaints only when a picture was shown.
void TestScreenBackground::clearBackground()
{
    QFETCH(QString, picPath);
    QFETCH(QString, clientPath);
    QFETCH(int, wallId);
    QFETCH(bool, cleared);
    QFETCH(bool, repainted);

    PaintCounting<Screen> screen;
    loadWall(screen, 53);
    if (!picPath.isEmpty())
        emit screen.signalSetBackground(1, kWallId, addr(11), picPath, clientPath);
    const qint64 before = screen.backgroundPicture().cacheKey();
    // Settled: the first layout's input guard is gone and every asked repaint is done.
    QTRY_VERIFY_WITH_TIMEOUT(screen.inputGuard->isHidden(), 5000);
    flushEvents();
    const int paints = screen.paints;

    emit screen.signalClearBackground(1, wallId, addr(11));
    flushEvents();
    QCOMPARE(screen.paints > paints, repainted);
    if (cleared) {
        QVERIFY(screen.backgroundPicture().isNull());
        QVERIFY(screen.bgImagePath.isEmpty());
        QCOMPARE(screen.wallData.pic_path[0], '\0');
        QCOMPARE(screen.wallData.client_pic_path[0], '\0');
    } else {
        QCOMPARE(screen.backgroundPicture().cacheKey(), before);
        QCOMPARE(QByteArray(screen.wallData.pic_path), picPath.toUtf8());
    }
    QVERIFY(!screen.busy);
}

void TestScreenBackground::gridAppliedAndStored_data()
{
    QTest::addColumn<int>("wallType");
    QTest::addColumn<int>("wallId");
    QTest::addColumn<GridSettingData>("grid");
    QTest::addColumn<QVector<QRect>>("rects");
    QTest::addColumn<QString>("storedWall"); // grid_standard|grid_mode|grid_row|grid_col|grid_tw|grid_th
    QTest::addColumn<QStringList>("storedCells"); // dp_wall_grid rows of the wall: left|top|width|height
    QTest::addColumn<QVector<QRect>>("gridRects"); // the canvas's split cells, wall pixels
    QTest::addColumn<int>("bands");          // uniform split: rows x 100 + columns; 0 custom

    const QVector<QRect> halves{QRect(0, 0, 960, 1080), QRect(960, 0, 960, 1080)};
    const QStringList untouchedCells{"1|1|1|1"};
    QTest::newRow("custom, reference 0 x 0 taken as 1920 x 1080")
        << 1 << kWallId << gridSetting(0, 0, 1, 2, 0, 0) << halves << "0|0|1|2|1920|1080"
        << QStringList{"0|0|960|1080", "960|0|960|1080"}
        << QVector<QRect>{QRect(0, 0, 1920, 2160), QRect(1920, 0, 1920, 2160)} << 0;
    QTest::newRow("custom, reference 1000 x 500")
        << 1 << kWallId << gridSetting(0, 0, 1, 2, 1000, 500)
        << QVector<QRect>{QRect(0, 0, 500, 500), QRect(500, 0, 500, 500), QRect(0, 0, 0, 10)} << "0|0|1|2|1000|500"
        << QStringList{"0|0|500|500", "500|0|500|500", "0|0|0|10"}
        << QVector<QRect>{QRect(0, 0, 1920, 2160), QRect(1920, 0, 1920, 2160)} << 0;
    QTest::newRow("uniform 3 x 3") << 1 << kWallId << gridSetting(1, 0, 3, 3, 1920, 1080) << QVector<QRect>()
                                   << "1|0|3|3|1920|1080" << QStringList() << QVector<QRect>() << 303;
    // Shown as a uniform split of every screen; stored with standard 1, so that a reload
    // shows the same bands.
    QTest::newRow("every screen split 2 x 3, standard 0")
        << 1 << kWallId << gridSetting(0, 1, 2, 3, 1920, 1080) << QVector<QRect>() << "1|1|2|3|1920|1080"
        << QStringList() << QVector<QRect>() << 406;
    QTest::newRow("another wall") << 1 << kWallId + 1 << gridSetting(1, 0, 3, 3, 1920, 1080) << QVector<QRect>()
                                  << "1|0|2|2|0|0" << untouchedCells << QVector<QRect>() << 202;
    QTest::newRow("a matrix of the same id") << 0 << kWallId << gridSetting(1, 0, 3, 3, 1920, 1080)
                                             << QVector<QRect>() << "1|0|2|2|0|0" << untouchedCells
                                             << QVector<QRect>() << 202;
}

// A split mode is applied to the canvas and stored with the wall (its cell rows replaced);
// a wall whose decoders draw no labels is sent nothing.
void TestScreenBackground::gridAppliedAndStored()
{
    QFETCH(int, wallType);
    QFETCH(int, wallId);
    QFETCH(GridSettingData, grid);
    QFETCH(QVector<QRect>, rects);
    QFETCH(QString, storedWall);
    QFETCH(QStringList, storedCells);
    QFETCH(QVector<QRect>, gridRects);
    QFETCH(int, bands);

    Screen screen;
    loadWall(screen, 51);
    QCOMPARE(m_db->mainExec("INSERT INTO dp_wall_grid (wall_id, left, top, width, height) VALUES "
                            "(6, 1, 1, 1, 1), (99, 2, 2, 2, 2)"),
             0);
    QVector<MarkInfo> marks{mark("A", 10, 10, 100, 40, 12, "#ffffffff", "#ff000000", 0)};
    emit screen.signalSetWallGrid(wallType, wallId, grid, rects, marks);

    QCOMPARE(m_db->mainRows("SELECT grid_standard || '|' || grid_mode || '|' || grid_row || '|' || grid_col || '|' || "
                            "grid_tw || '|' || grid_th FROM dp_wall WHERE id = 6"),
             QStringList{storedWall});
    QCOMPARE(m_db->mainRows("SELECT left || '|' || top || '|' || width || '|' || height FROM dp_wall_grid "
                            "WHERE wall_id = 6 ORDER BY rowid"),
             storedCells);
    QCOMPARE(m_db->mainRows("SELECT left FROM dp_wall_grid WHERE wall_id = 99"), QStringList{"2"});
    QCOMPARE(screen.gridRects, gridRects);
    QCOMPARE(screen.gridStandard == 1 ? (screen.splitRowLines.size() - 1) * 100 + screen.splitColumnLines.size() - 1
                                      : 0,
             bands);
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {}}));
}

void TestScreenBackground::gridLabels_data()
{
    QTest::addColumn<int>("nodeType");
    QTest::addColumn<GridSettingData>("grid");
    QTest::addColumn<QVector<MarkInfo>>("marks");
    QTest::addColumn<QStringList>("sent"); // to every decoder, in order

    const QString clear = q("{'cmd':'clearosdlabel','type':0}");
    const QVector<MarkInfo> two{mark("North", 100, 50, 300, 60, 24, "#ffffffff", "#ff000000", 0),
                                mark("South", 960, 1079, 200, 40, 16, "#ff00ff00", "#ff123456", 1)};
    QTest::newRow("model 53, no marks") << 53 << gridSetting(1, 0, 2, 2, 1920, 1080) << QVector<MarkInfo>()
                                        << QStringList{clear};
    QTest::newRow("model 53, two marks, reference 0 x 0")
        << 53 << gridSetting(1, 0, 2, 2, 0, 0) << two
        << QStringList{clear, q("{'cmd':'setosdlabel','data':["
                                "{'bcolor':'0xff010101','fcolor':'0xffffffff','fontsize':24,'height':60,'id':0,"
                                "'status':1,'text':'North','type':0,'width':300,'x':200,'y':100},"
                                "{'bcolor':'0x00000000','fcolor':'0xff00ff00','fontsize':16,'height':40,'id':1,"
                                "'status':1,'text':'South','type':0,'width':200,'x':1920,'y':2158}]}")};
    QTest::newRow("model 53, reference 1000 x 1000, truncated")
        << 53 << gridSetting(1, 0, 2, 2, 1000, 1000)
        << QVector<MarkInfo>{mark("中", 333, 333, 50, 20, 12, "#80102030", "#ff102030", 0)}
        << QStringList{clear, q("{'cmd':'setosdlabel','data':["
                                "{'bcolor':'0xff102030','fcolor':'0x80102030','fontsize':12,'height':20,'id':0,"
                                "'status':1,'text':'中','type':0,'width':50,'x':1278,'y':719}]}")};
    QTest::newRow("model 51, marks") << 51 << gridSetting(1, 0, 2, 2, 1920, 1080) << two << QStringList();
    QTest::newRow("model 0, marks") << 0 << gridSetting(1, 0, 2, 2, 1920, 1080) << two << QStringList();
}

// On model 53 the decoders get their labels cleared, then the marks (in wall pixels) in
// one command, which also goes to the debug log.
void TestScreenBackground::gridLabels()
{
    QFETCH(int, nodeType);
    QFETCH(GridSettingData, grid);
    QFETCH(QVector<MarkInfo>, marks);
    QFETCH(QStringList, sent);

    Screen screen;
    loadWall(screen, nodeType);
    QVector<QRect> rects;
    LogCapture log;
    emit screen.signalSetWallGrid(1, kWallId, grid, rects, marks);
    QCOMPARE(drain(), (QList<QStringList>{sent, sent, sent, sent}));
    QCOMPARE(log.count("setosdlabel"), sent.size() > 1 ? 1 : 0);
    if (sent.size() > 1)
        QVERIFY2(log.contains(sent[1]), qPrintable(log.lines().join('\n')));
    // The split is stored whatever the board.
    QCOMPARE(m_db->mainRows("SELECT grid_row FROM dp_wall WHERE id = 6"), QStringList{"2"});
}

// A split of every screen comes back after a restart with the same bands it had.
void TestScreenBackground::perScreenSplitComesBackAfterReload()
{
    QVector<QLine> rows;
    QVector<QLine> columns;
    {
        Screen screen;
        loadWall(screen, 51);
        QVector<QRect> rects{QRect(0, 0, 1920, 1080)};
        QVector<MarkInfo> marks;
        emit screen.signalSetWallGrid(1, kWallId, gridSetting(0, 1, 2, 3, 1920, 1080), rects, marks);
        rows = screen.splitRowLines;
        columns = screen.splitColumnLines;
        QCOMPARE(rows.size(), 5);
        QCOMPARE(columns.size(), 7);
    }
    WallData stored;
    std::memset(&stored, 0, sizeof stored);
    QCOMPARE(SQLiteDB::WallTable().getOne(kWallId, stored), 0);
    Screen reloaded;
    reloaded.setWallInfo(stored);
    reloaded.resize(960, 540);
    reloaded.show();
    QTRY_COMPARE(reloaded.restored, 1);
    QCOMPARE(reloaded.gridStandard, 1);
    QCOMPARE(reloaded.splitRowLines, rows);
    QCOMPARE(reloaded.splitColumnLines, columns);
    drain();
}

void TestScreenBackground::pollSourceSteps_data()
{
    QTest::addColumn<QString>("pollingId");
    QTest::addColumn<QString>("memberId");
    QTest::addColumn<QStringList>("registry"); // preview registrations the step makes
    QTest::addColumn<QStringList>("shown");    // the member each window plays afterwards

    QTest::newRow("the member already shown") << "grp" << "m-1" << QStringList() << QStringList{"m-1", "m-1", "m-1"};
    QTest::newRow("a member not in the list") << "grp" << "m-9" << QStringList() << QStringList{"m-1", "m-1", "m-1"};
    QTest::newRow("another polling source") << "grp-x" << "m-2" << QStringList()
                                            << QStringList{"m-1", "m-1", "m-1"};
    QTest::newRow("both windows of the source switch")
        << "grp" << "m-2"
        << QStringList{"stop m-1_2", "start m-2_2 rtsp://m2/sub", "stop m-1_2", "start m-2_2 rtsp://m2/sub"}
        << QStringList{"m-2", "m-2", "m-1"};
}

// A polling source's step moves the previews of the windows showing it to the new member;
// the decoders hear nothing from the canvas.
void TestScreenBackground::pollSourceSteps()
{
    QFETCH(QString, pollingId);
    QFETCH(QString, memberId);
    QFETCH(QStringList, registry);
    QFETCH(QStringList, shown);

    QCOMPARE(m_db->mainExec("INSERT INTO dp_source (id, name, type, media_url, sub_media_url) VALUES "
                            "('m-1', 'm-1', 1, 'rtsp://m1', 'rtsp://m1/sub'),"
                            "('m-2', 'm-2', 1, 'rtsp://m2', 'rtsp://m2/sub'),"
                            "('m-9', 'm-9', 1, 'rtsp://m9', 'rtsp://m9/sub');"
                            "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) VALUES "
                            "('grp', 'm-1', 5, 0), ('grp', 'm-2', 5, 1),"
                            "('grp-2', 'm-1', 5, 0), ('grp-2', 'm-2', 5, 1)"),
             0);
    // Every polling source shows its first member when a window opens on it.
    PollQueries::setCurrentSource([](const QString &, SourceInfo *out) {
        *out = sourceRecord("m-1", 1);
        std::strcpy(out->sub_media_url, "rtsp://m1/sub");
        return 1;
    });
    Screen screen;
    loadWall(screen, 53);
    const char *groups[3] = {"grp", "grp", "grp-2"};
    for (int i = 0; i < 3; ++i) {
        SourceInfo group = sourceRecord(groups[i], 92);
        screen.openWindow(group, QRect(1920 * (i % 2), 1080 * (i / 2), 1920, 1080), nullptr, 0);
    }
    QCOMPARE(screen.windows.size(), 3);
    drain();
    m_registry.clear();

    emit PollEvents::instance()->sourceStepped(pollingId, memberId);

    QCOMPARE(m_registry, registry);
    QStringList playing;
    for (const auto &entry : qAsConst(screen.windows)) {
        playing << QString::fromUtf8(entry.first->previewSource.id);
        // The window keeps showing the polling source.
        QCOMPARE(entry.first->sourceInfo.type, 92);
    }
    QCOMPARE(playing, shown);
    QCOMPARE(drain(), (QList<QStringList>{{}, {}, {}, {}}));
}

// Every canvas hears every upload result: the result is logged, its node no longer waited
// for, and the canvas reports when none is left.
void TestScreenBackground::uploadResults()
{
    Screen screen;
    loadWall(screen, 53);
    QSignalSpy done(&screen, &Screen::signalBackImageSetOK);
    ScreenBGImgClientManager *uploads = ScreenBGImgClientManager::instance();
    LogCapture log;

    // Nothing waited for: the list is already empty.
    emit uploads->signalResult(addr(20), 0);
    QCOMPARE(done.count(), 1);
    QVERIFY2(log.contains(QStringLiteral("set bg image \"%1\" 0").arg(addr(20))), qPrintable(log.lines().join('\n')));

    screen.bgHosts = {addr(11), addr(12)};
    emit uploads->signalResult(addr(11), 0);
    QCOMPARE(done.count(), 1);
    emit uploads->signalResult(addr(30), 0);
    QCOMPARE(done.count(), 1);
    QCOMPARE(screen.bgHosts, QVector<QString>{addr(12)});
    // A failed upload ends the wait as well.
    emit uploads->signalResult(addr(12), -1);
    QCOMPARE(done.count(), 2);
    QVERIFY(screen.bgHosts.isEmpty());
    QVERIFY(log.contains(QStringLiteral("set bg image \"%1\" -1").arg(addr(12))));
}

// As the operator sees it: the background under the split lines, a new split over it, and
// the page behind once the background is cleared. The split picture is kept.
void TestScreenBackground::backgroundOnTheCanvas()
{
    QScopedPointer<QWidget> backdrop(makeBackdrop(kBackdrop, QSize(960, 540)));
    auto *screen = new Screen(backdrop.data());
    loadWall(*screen, 51);
    QTRY_VERIFY_WITH_TIMEOUT(screen->inputGuard->isHidden(), 5000);

    // Probe points inside each quadrant, off the split lines, labels and node icons.
    const QPoint probes[4] = {QPoint(150, 220), QPoint(810, 220), QPoint(150, 480), QPoint(810, 480)};
    emit screen->signalSetBackground(1, kWallId, addr(11), "quad.jpg", "bk/quad.png");
    flushEvents();
    QImage shot = backdrop->grab().toImage();
    for (int i = 0; i < 4; ++i)
        QVERIFY2(shot.pixelColor(probes[i]) == kQuadrant[i], qPrintable(describePixel(shot, probes[i])));

    QVector<QRect> rects;
    QVector<MarkInfo> marks;
    emit screen->signalSetWallGrid(1, kWallId, gridSetting(1, 0, 3, 3, 1920, 1080), rects, marks);
    flushEvents();
    shot = backdrop->grab().toImage();
    QVERIFY(keepArtifact(shot, "wall_canvas_background.png"));
    // The line at a third of the width: dashes over the picture's left quadrants.
    int dashes = 0;
    int picture = 0;
    int oldLine = 0;
    for (int y = 2; y < 538; ++y) {
        const QColor at = shot.pixelColor(320, y);
        dashes += at == kSplit;
        picture += at == kQuadrant[y < 270 ? 0 : 2];
        // The 2 x 2 split's line at the middle is gone (the new rows cross it).
        if (y != 180 && y != 360)
            oldLine += shot.pixelColor(480, y) == kSplit;
    }
    QVERIFY2(dashes > 100, qPrintable(QString::number(dashes)));
    QVERIFY2(picture > 100, qPrintable(QString::number(picture)));
    QCOMPARE(oldLine, 0);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(shot.pixelColor(probes[i]) == kQuadrant[i], qPrintable(describePixel(shot, probes[i])));

    emit screen->signalClearBackground(1, kWallId, addr(11));
    flushEvents();
    shot = backdrop->grab().toImage();
    for (const QPoint &probe : probes)
        QVERIFY2(shot.pixelColor(probe) == kBackdrop, qPrintable(describePixel(shot, probe)));
    // The split lines stay, with the page between their dashes.
    dashes = 0;
    int page = 0;
    for (int y = 2; y < 538; ++y) {
        dashes += shot.pixelColor(320, y) == kSplit;
        page += shot.pixelColor(320, y) == kBackdrop;
    }
    QVERIFY2(dashes > 100, qPrintable(QString::number(dashes)));
    QVERIFY2(page > 100, qPrintable(QString::number(page)));
}

VELSTRO_ISOLATED_TEST_MAIN(TestScreenBackground, QApplication)
#include "tst_screenbackground.moc"
