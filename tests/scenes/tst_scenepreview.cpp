// The scene preview against real tables and the real stream registry, with the plain
// view stand-in: tile placement on walls and matrices by table, the title, the stream
// type and registration of each tile, the preview switch, the call and the ways out,
// teardown of every tile, and a screenshot of a 2 x 2 wall's preview.
#include "scenes/scenegeometry.h"
#include "scenes/scenepreviewframe.h"

#include "core/uidata.h"
#include "db/dboperation.h"
#include "db/matrixtable.h"
#include "db/walltable.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "sources/previewitemwidget.h"

#include "artifacts.h"
#include "costratio.h"
#include "dbtestutil.h"
#include "hangguard.h"
#include "logcapture.h"
#include "plainvideoviews.h"
#include "scenerows.h"
#include "threadcount.h"
#include "viewenv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <climits>
#include <memory>

using namespace SceneGeometry;

namespace {

QList<QRect> tileRects(const ScenesLayout &panel)
{
    QList<QRect> rects;
    for (PreviewItemWidget *tile : panel.tiles())
        rects.append(tile->parentWidget()->geometry());
    return rects;
}

int registered(const char *key)
{
    return VideoClientManager::instance()->views(QString::fromLatin1(key)).size();
}

} // namespace

class TestScenePreview : public QObject
{
    Q_OBJECT
    std::unique_ptr<ViewEnv> m_env;
    std::unique_ptr<PlainVideoViews> m_views;
    std::unique_ptr<FreshDb> m_db;

    // A panel whose preview area is 400 x 300, as laid out before the scene is shown.
    static std::unique_ptr<ScenesLayout> panel()
    {
        auto p = std::make_unique<ScenesLayout>();
        p->previewArea()->resize(400, 300);
        return p;
    }

private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
        UIData::instance()->setLanguage(0);
        m_views.reset(new PlainVideoViews);
    }
    void init()
    {
        m_db.reset(new FreshDb);
        QCOMPARE(addAdministrator(), 0);
        QCOMPARE(addSource("enc-1"), 0);
        QCOMPARE(addSource("cam-2", true), 0);
        const WallData wall = wall2x2(7);
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        UIData::instance()->setPreviewVal(2, 1);
    }
    void cleanup()
    {
        m_db.reset();
        QCOMPARE(VideoClientManager::instance()->viewCount(), 0);
        // The stream threads the row started end within it: one still running would log,
        // or read settings, after the row.
        QTRY_COMPARE_WITH_TIMEOUT(liveClientThreads(), 0, kHangGuardMs);
    }
    void cleanupTestCase()
    {
        m_views.reset();
        m_env.reset();
    }

    void geometry_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::newRow("none") << 0 << 3 << 0 << 0;
        QTest::newRow("1 output") << 1 << 3 << 1 << 1;
        QTest::newRow("2 outputs, col 3") << 2 << 3 << 1 << 2;
        QTest::newRow("2 outputs, col 1") << 2 << 1 << 1 << 2;
        QTest::newRow("4 outputs, col 3") << 4 << 3 << 2 << 3;
        QTest::newRow("5 outputs, col 0") << 5 << 0 << 2 << 3;
        QTest::newRow("7 outputs, col 2") << 7 << 2 << 4 << 2;
    }
    void geometry()
    {
        QFETCH(int, outputs);
        QFETCH(int, col);
        QFETCH(int, rows);
        QFETCH(int, cols);
        const Grid grid = previewGrid(outputs, col);
        QCOMPARE(grid.rows, rows);
        QCOMPARE(grid.cols, cols);
    }

    void mappings()
    {
        QCOMPARE(mapToArea({1920, 0, 1920, 1080}, {3840, 2160}, {400, 300}), QRect(200, 0, 200, 150));
        QCOMPARE(mapToArea({1920, 0, 1920, 1080}, {0, 2160}, {400, 300}), QRect());
        // Row 1, column 0, top 540 of a 1080-line output.
        const SceneWindowInfo w = sceneWindow(1, 1, 1, {0, 540, 1920, 540}, "s");
        QCOMPARE(matrixVirtualRect(w, 1920, 1080, 1, 0), QRect(0, 1620, 1920, 540));
        // A 1280 x 720 output in column 2.
        QCOMPARE(matrixVirtualRect(w, 1280, 720, 0, 2), QRect(3840, 810, 2880, 810));
    }

    // A 2 x 2 wall: one tile per window whose source is stored, at the window's place.
    void wallScene()
    {
        QCOMPARE(addWallScene(7, 3, "Morning",
                              {sceneWindow(1, 7, 3, {1920, 0, 1920, 1080}, "enc-1", "", 1),
                               sceneWindow(2, 7, 3, {0, 1080, 1920, 1080}, "cam-2", "", 2),
                               sceneWindow(3, 7, 3, {0, 0, 100, 100}, "gone", "", 3)}),
                 0);
        auto p = panel();
        p->showScene(1, 7, 3);
        QCOMPARE(p->titleLabel()->text(), QString("调用场景: Morning"));
        QCOMPARE(p->previewArea()->rows(), 2);
        QCOMPARE(p->previewArea()->cols(), 2);
        QCOMPARE(p->previewArea()->wallSize(), QSize(3840, 2160));
        QCOMPARE(tileRects(*p), QList<QRect>({{200, 0, 200, 150}, {0, 150, 200, 150}}));
        PreviewItemWidget *encoder = p->tiles().at(0);
        PreviewItemWidget *camera = p->tiles().at(1);
        QCOMPARE(encoder->streamType(), 2);
        QCOMPARE(camera->streamType(), 1);
        QVERIFY(encoder->isSelected());
        QCOMPARE(encoder->objectName(), QString("SignalPreview"));
        QCOMPARE(encoder->parentWidget()->objectName(), QString("SceneWin"));
        QCOMPARE(encoder->view()->skipMode.load(), 0);
        QVERIFY(VideoClientManager::instance()->views("enc-1_2").contains(encoder->view()));
        QVERIFY(VideoClientManager::instance()->views("cam-2_1").contains(camera->view()));

        // The area's resize moves every tile from its wall rectangle (sent by hand: a
        // widget never shown gets its resize event only when shown).
        p->previewArea()->resize(800, 600);
        QResizeEvent resized(QSize(800, 600), QSize(400, 300));
        QApplication::sendEvent(p->previewArea(), &resized);
        QCOMPARE(tileRects(*p), QList<QRect>({{400, 0, 400, 300}, {0, 300, 400, 300}}));

        QPointer<QWidget> container = encoder->parentWidget();
        p->show();
        p->hide();
        QCOMPARE(registered("enc-1_2"), 0);
        QCOMPARE(registered("cam-2_1"), 0);
        QVERIFY(p->tiles().isEmpty());
        QCOMPARE(p->previewArea()->itemCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(container.isNull(), kHangGuardMs);
    }

    // A database from outside: a million stored sources and a scene of more windows than
    // a wall shows. The panel reads the sources its windows name (not the table) and
    // makes no more tiles than a wall shows windows, with one log line.
    void storedRowsCostWhatTheSceneShows()
    {
        UIData::instance()->setPreviewVal(2, 0);
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_source (id, name, type) VALUES ('far-' || ?1, 'f', 1)", 1,
                                       1000000));
        QCOMPARE(addWallScene(7, 3, "many"), 0);
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_wall_scene_window (id, wall_id, scene_id, left, top, width, "
                                       "height, level, source_id) VALUES (?1, 7, 3, 0, 0, 100, 100, ?1, "
                                       "CASE WHEN ?1 % 2 = 0 THEN 'enc-1' ELSE 'cam-2' END)",
                                       1, 600));
        LogCapture log;
        const quint64 before = SQLiteDB::Statement::rowsStepped();
        auto p = panel();
        p->showScene(1, 7, 3);
        const quint64 read = SQLiteDB::Statement::rowsStepped() - before;
        QVERIFY2(read < 1000, qPrintable(QString::number(read)));
        QCOMPARE(p->tiles().size(), 512);
        QCOMPARE(log.count("tiles; left out: 88"), 1);
    }

    // With the scene preview switched off the tiles are placed but play nothing.
    void previewOff()
    {
        UIData::instance()->setPreviewVal(2, 0);
        QCOMPARE(addWallScene(7, 3, "s", {sceneWindow(1, 7, 3, {1920, 0, 1920, 1080}, "enc-1")}), 0);
        auto p = panel();
        p->showScene(1, 7, 3);
        QCOMPARE(p->tiles().size(), 1);
        QVERIFY(!p->tiles().first()->previewEnabled());
        QVERIFY(p->tiles().first()->view()->widget()->isHidden());
        QCOMPARE(registered("enc-1_2"), 0);
    }

    void wallFailures_data()
    {
        QTest::addColumn<int>("wallId");
        QTest::addColumn<int>("ledw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<QRect>>("tiles");
        QTest::newRow("wall missing") << 9 << 3840 << "TextLabel" << QList<QRect>();
        // A stored width of 0 reads as the smallest the creation dialog makes, 1024.
        QTest::newRow("ledw 0") << 7 << 0 << "调用场景: s" << QList<QRect>{QRect(750, 0, 750, 150)};
    }
    void wallFailures()
    {
        QFETCH(int, wallId);
        QFETCH(int, ledw);
        QFETCH(QString, title);
        QFETCH(QList<QRect>, tiles);
        QCOMPARE(addWallScene(7, 3, "s", {sceneWindow(1, 7, 3, {1920, 0, 1920, 1080}, "enc-1")}), 0);
        m_db->mainExec(QString("UPDATE dp_wall SET ledw = %1").arg(ledw));
        ScenePreviewFrame frame;
        frame.resize(800, 600);
        frame.showScene(1, wallId, 3);
        QCOMPARE(frame.panel()->titleLabel()->text(), title);
        QCOMPARE(tileRects(*frame.panel()), tiles);
        // The call still goes out.
        QSignalSpy call(&frame, &ScenePreviewFrame::callScene);
        frame.panel()->submitButton()->click();
        QCOMPARE(call.count(), 1);
        QCOMPARE(call.first(), QVariantList({1, wallId, 3}));
    }

    void matrixScene_data()
    {
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QList<QRect>>("tiles");
        // Each case has a full-output window on every output; the area is 400 x 300.
        QTest::newRow("2 outputs") << QStringList({"127.0.0.31", "127.0.0.32"}) << 3 << 1 << 2
                                   << QList<QRect>({{0, 0, 200, 300}, {200, 0, 200, 300}});
        // 3 x 2 (virtual 5760 x 2160), the last two cells empty; row 1 from y 150.
        QTest::newRow("4 outputs") << QStringList({"127.0.0.31", "127.0.0.32", "127.0.0.33", "127.0.0.34"}) << 3 << 2
                                   << 3
                                   << QList<QRect>({{0, 0, 133, 150},
                                                    {133, 0, 133, 150},
                                                    {266, 0, 133, 150},
                                                    {0, 150, 133, 150}});
        // An output without an address and one without a decoder row get no tile; having no
        // decoder row, they list before the output that has one.
        QTest::newRow("no ip, no size") << QStringList({"127.0.0.31", "", "127.0.0.35"}) << 0 << 1 << 3
                                        << QList<QRect>({{266, 0, 133, 300}});
    }
    void matrixScene()
    {
        QFETCH(QStringList, outputs);
        QFETCH(int, col);
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(QList<QRect>, tiles);
        QCOMPARE(addMatrix(4, {}), 0);
        m_db->mainExec(QString("UPDATE dp_matrix SET col = %1 WHERE id = 4").arg(col));
        std::vector<QByteArray> ips;
        for (const QString &ip : outputs)
            ips.push_back(ip.toLatin1());
        for (const QByteArray &ip : ips) {
            MatrixOutputInfo output;
            std::memset(&output, 0, sizeof output);
            output.wall_id = 4;
            std::strncpy(output.ip, ip.constData(), sizeof output.ip - 1);
            QCOMPARE(SQLiteDB::MatrixOutputTable().bindOne(output), 0);
            if (ip != "127.0.0.35" && !ip.isEmpty())
                QCOMPARE(addDecoder(ip.constData(), 1920, 1080), 0);
        }
        QCOMPARE(addMatrixScene(4, 1, "m"), 0);
        int id = 1;
        for (const QByteArray &ip : ips) {
            const SceneWindowInfo w = sceneWindow(id++, 4, 1, {0, 0, 1920, 1080}, "enc-1", ip.constData());
            QCOMPARE(SQLiteDB::MatrixSceneWindowTable().insertSceneWindow(&w), 0);
        }
        auto p = panel();
        p->showScene(0, 4, 1);
        QCOMPARE(p->titleLabel()->text(), QString("调用场景: m"));
        QCOMPARE(p->previewArea()->rows(), rows);
        QCOMPARE(p->previewArea()->cols(), cols);
        QCOMPARE(p->previewArea()->wallSize(), QSize(cols * 1920, rows * 1080));
        QCOMPARE(tileRects(*p), tiles);
        QCOMPARE(registered("enc-1_2"), tiles.size());
    }

    // A stored wall of 2^31 - 1 rows and pixels high drew a grid line a row. Its preview
    // now costs about what the preview of the largest wall the creation dialog makes
    // does (20 x 20 screens of 3840 x 2160; same run), with one log line.
    void storedWallSizesCostWhatTheLargestWallDoes()
    {
        const WallData wall = largestDialogWall(8);
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        QCOMPARE(addWallScene(8, 3, "s", {sceneWindow(1, 8, 3, {3840, 2160, 3840, 2160}, "enc-1")}), 0);
        struct Shown
        {
            qint64 ms;
            int rows;
            int cols;
            QSize space;
            QList<QRect> tiles;
            int sizeLines;
        };
        const auto show = [] {
            LogCapture log;
            QElapsedTimer clock;
            clock.start();
            ScenePreviewFrame frame;
            frame.resize(800, 600);
            frame.showScene(1, 8, 3);
            // Drawn once: the grid's lines are the cost.
            frame.panel()->previewArea()->grab();
            return Shown{clock.elapsed(), frame.panel()->previewArea()->rows(), frame.panel()->previewArea()->cols(),
                         frame.panel()->previewArea()->wallSize(), tileRects(*frame.panel()),
                         log.count(QStringLiteral("wall 8: stored sizes"))};
        };
        const Shown largest = show();
        const qint64 largestMs = longestOf(largest.ms, 3, [&] { return show().ms; });
        QCOMPARE(largest.sizeLines, 0);
        QCOMPARE(largest.rows, 20);
        QCOMPARE(largest.space, QSize(76800, 43200));
        QCOMPARE(largest.tiles.size(), 1);

        QCOMPARE(m_db->mainExec("UPDATE dp_wall SET rows = 2147483647, ledh = 2147483647 WHERE id = 8"), 0);
        const Shown stored = show();
        qInfo("preview of the largest dialog-made wall: %lld ms; of stored rows and height 2^31 - 1: %lld ms",
              largest.ms, stored.ms);
        QCOMPARE(stored.sizeLines, 1);
        QCOMPARE(stored.rows, largest.rows);
        QCOMPARE(stored.cols, largest.cols);
        QCOMPARE(stored.space, largest.space);
        QCOMPARE(stored.tiles, largest.tiles);
        // About the same cost (uncut: 40 s a run).
        const CostRatio cost = costAgainstBaseline(10, largestMs, stored.ms, [&] { return show().ms; });
        QVERIFY2(cost.within(), cost.text().constData());
    }

    // A matrix's stored division is cut to 999 a side for its preview as for its page
    // (one log line): the grid of three outputs draws 999 columns, not 2^31 - 1, and its
    // virtual space is 999 x 1920 wide, which fits an int.
    void storedMatrixDivisionIsCut_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("cutLines");
        QTest::newRow("999") << 999 << 999 << 0;
        QTest::newRow("1000") << 1000 << 999 << 1;
        QTest::newRow("INT_MAX") << INT_MAX << 999 << 1;
    }
    void storedMatrixDivisionIsCut()
    {
        QFETCH(int, col);
        QFETCH(int, cols);
        QFETCH(int, cutLines);
        QCOMPARE(addMatrix(4, {}), 0);
        QCOMPARE(m_db->mainExec(QString("UPDATE dp_matrix SET col = %1 WHERE id = 4").arg(col)), 0);
        for (const char *ip : {"127.0.0.31", "127.0.0.32", "127.0.0.33"}) {
            MatrixOutputInfo output;
            std::memset(&output, 0, sizeof output);
            output.wall_id = 4;
            std::strncpy(output.ip, ip, sizeof output.ip - 1);
            QCOMPARE(SQLiteDB::MatrixOutputTable().bindOne(output), 0);
            QCOMPARE(addDecoder(ip, 1920, 1080), 0);
            const SceneWindowInfo w = sceneWindow(int(ip[9] - '0'), 4, 1, {0, 0, 1920, 1080}, "enc-1", ip);
            QCOMPARE(SQLiteDB::MatrixSceneWindowTable().insertSceneWindow(&w), 0);
        }
        QCOMPARE(addMatrixScene(4, 1, "m"), 0);
        LogCapture log;
        auto p = panel();
        p->showScene(0, 4, 1);
        p->previewArea()->grab();
        QCOMPARE(log.count(QStringLiteral("stored division of matrix 4")), cutLines);
        QCOMPARE(p->previewArea()->rows(), 1);
        QCOMPARE(p->previewArea()->cols(), cols);
        QCOMPARE(p->previewArea()->wallSize(), QSize(cols * 1920, 1080));
        // A tile for each output's window, in the first three of the 999 columns.
        QCOMPARE(tileRects(*p).size(), 3);
    }

    // "确定" calls, then closes; "取消" and a press outside only close.
    void callAndClose()
    {
        QCOMPARE(addWallScene(7, 3, "s", {sceneWindow(1, 7, 3, {1920, 0, 1920, 1080}, "enc-1")}), 0);
        QWidget page;
        page.resize(800, 600);
        auto *frame = new ScenePreviewFrame(&page);
        frame->setFixedSize(page.size());
        frame->showScene(1, 7, 3);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!frame->isWindow());
        // The panel is centred at 9/10 of the frame.
        QCOMPARE(frame->panel()->geometry(), QRect(40, 30, 720, 540));
        QCOMPARE(frame->panel()->objectName(), QString("PopWidget"));

        QStringList order;
        connect(frame, &ScenePreviewFrame::callScene, this,
                [&](int t, int w, int s) { order << QString("call %1 %2 %3").arg(t).arg(w).arg(s); });
        connect(frame, &ScenePreviewFrame::signalHide, this, [&] { order << "hide"; });
        frame->panel()->submitButton()->click();
        QCOMPARE(order, QStringList({"call 1 7 3", "hide"}));

        order.clear();
        frame->panel()->cancelButton()->click();
        QCOMPARE(order, QStringList{"hide"});

        order.clear();
        QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30)); // the panel's corner
        QVERIFY(order.isEmpty());
        QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, QPoint(39, 300));
        QCOMPARE(order, QStringList{"hide"});

        // The page hides it: the tiles stop.
        QCOMPARE(registered("enc-1_2"), 1);
        frame->hide();
        QCOMPARE(registered("enc-1_2"), 0);
        QVERIFY(frame->panel()->tiles().isEmpty());
    }

    // Losing the keyboard focus to something outside the panel closes the preview.
    void focusLoss()
    {
        QCOMPARE(addWallScene(7, 3, "s", {sceneWindow(1, 7, 3, {1920, 0, 1920, 1080}, "enc-1")}), 0);
        QWidget page;
        page.resize(800, 600);
        auto *elsewhere = new QLineEdit(&page);
        auto *frame = new ScenePreviewFrame(&page);
        frame->setFixedSize(page.size());
        frame->showScene(1, 7, 3);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTRY_VERIFY_WITH_TIMEOUT(frame->panel()->hasFocus(), kHangGuardMs);
        QSignalSpy hidden(frame, &ScenePreviewFrame::signalHide);
        // To one of its own buttons: it stays.
        frame->panel()->submitButton()->setFocus();
        QCOMPARE(hidden.count(), 0);
        frame->panel()->setFocus();
        elsewhere->setFocus();
        QCOMPARE(hidden.count(), 1);
        QVERIFY(frame->panel()->isHidden());
        QCOMPARE(registered("enc-1_2"), 0);
    }

    // A 2 x 2 wall's preview: the panel at 9/10 of the frame, the grid line in the middle
    // of a 400-wide area.
    void screenshot()
    {
        QCOMPARE(addWallScene(7, 3, "s", {sceneWindow(1, 7, 3, {1920, 0, 1920, 1080}, "enc-1")}), 0);
        QWidget page;
        page.resize(800, 600);
        page.setStyleSheet("background:#102030");
        page.setAutoFillBackground(true);
        auto *frame = new ScenePreviewFrame(&page);
        frame->setFixedSize(page.size());
        frame->showScene(1, 7, 3);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        const QImage shot = page.grab().toImage();
        QVERIFY(keepArtifact(shot, "scenepreview_wall.png"));
        const QColor panelColour(49, 67, 105);
        QCOMPARE(QColor(shot.pixel(41, 31)), panelColour);
        QCOMPARE(QColor(shot.pixel(758, 568)), panelColour);
        // Outside the panel the page shows through.
        QCOMPARE(QColor(shot.pixel(38, 28)), QColor("#102030"));
        QCOMPARE(QColor(shot.pixel(761, 300)), QColor("#102030"));

        ScenePreviewVirScreen area;
        area.setGrid(2, 2);
        area.resize(400, 300);
        const QImage grid = area.grab().toImage();
        QVERIFY(keepArtifact(grid, "scenepreview_grid.png"));
        QCOMPARE(QColor(grid.pixel(200, 75)), QColor(170, 255, 255));
        QCOMPARE(QColor(grid.pixel(100, 75)), QColor(210, 226, 241));
        QCOMPARE(QColor(grid.pixel(100, 150)), QColor(170, 255, 255));
    }
};

QTEST_MAIN(TestScenePreview)
#include "tst_scenepreview.moc"
