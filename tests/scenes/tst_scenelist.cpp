// The scene strip against real scene tables: the thumbnail geometry rules by table, the
// sizes by direction, paging over the items of the first page, the click that names the
// scene, the search, the reload on a wall change, and a screenshot of a strip of seven
// scenes whose window fill is probed inside a thumbnail's mapped rectangle; a wall or
// matrix with a million stored scenes, whose strip reads and builds only its page.
#include "scenes/scenegeometry.h"
#include "scenes/scenelistframe.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dboperation.h"
#include "db/dbworker.h"
#include "db/walltable.h"
#include "db/wallscenetable.h"
#include "widgets/myqbutton.h"
#include "widgets/myqlabel.h"

#include "artifacts.h"
#include "grabprobe.h"
#include "hangguard.h"
#include "lockholder.h"
#include "logcapture.h"
#include "scenerows.h"
#include "shownviews.h"
#include "viewenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QThread>
#include <QListWidgetItem>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace SceneGeometry;

namespace {

SceneWindowInfo win(QRect rect, const char *ip = "")
{
    return sceneWindow(1, 1, 1, rect, "src", ip);
}

MatrixOutputInfo output(const char *ip, int width = 1920, int height = 1080)
{
    MatrixOutputInfo o;
    std::memset(&o, 0, sizeof o);
    std::strncpy(o.ip, ip, sizeof o.ip - 1);
    o.width = width;
    o.height = height;
    return o;
}

std::vector<MatrixOutputInfo> outputs(int n)
{
    std::vector<MatrixOutputInfo> out;
    for (int i = 0; i < n; ++i)
        out.push_back(output(QByteArray("10.0.0." + QByteArray::number(i + 1)).constData()));
    return out;
}

QList<int> roleScenes(const SceneListFrame &strip)
{
    QList<int> scenes;
    for (int row = 0; row < strip.listWidget()->count(); ++row)
        scenes.append(strip.listWidget()->item(row)->data(SceneListFrame::kSceneRole).toInt());
    return scenes;
}

// The strip's rows are read by the database thread: the strip shows them once they come.
bool readDone(const SceneListFrame &strip)
{
    return QTest::qWaitFor([&strip] { return !strip.reading(); }, kHangGuardMs);
}

// The strip turned to a wall or matrix, or reloaded, once it shows what it read.
bool turnTo(SceneListFrame &strip, int wallType, int wallId)
{
    strip.onScreenChange(wallType, wallId);
    return readDone(strip);
}

bool reload(SceneListFrame &strip)
{
    strip.onUpdateScene();
    return readDone(strip);
}

// The page builder's calls, in its order.
std::unique_ptr<SceneListFrame> makeStrip(int perPage, int direction, QSize frame)
{
    auto strip = std::make_unique<SceneListFrame>();
    strip->setItemStyle("#ffffff", "#c0c0c0", "#203040", "#304050", QString(), QString());
    strip->setGeometry(0, 0, frame.width(), frame.height());
    strip->setFrameSize(frame.width(), frame.height());
    strip->setDirection(direction);
    strip->setShowItemNum(perPage);
    strip->setPrevBtnText("上一页", "#ffffff", "#00ff00");
    strip->setPrevBtnPicture("#405060", "#506070", QString(), QString());
    strip->setNextBtnText("下一页", "#ffffff", "#00ff00");
    strip->setNextBtnPicture("#607080", "#708090", QString(), QString());
    return strip;
}

QStringList sceneNames(int first, int count)
{
    QStringList names;
    for (int id = first; id < first + count; ++id)
        names << QStringLiteral("Scene %1").arg(id);
    return names;
}

bool near(QRgb a, QColor b, int tolerance = 3)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance &&
           qAbs(qBlue(a) - b.blue()) <= tolerance;
}

} // namespace

class TestSceneList : public QObject
{
    Q_OBJECT
    std::unique_ptr<ViewEnv> m_env;
    std::unique_ptr<FreshDb> m_db;

    // Wall 7 (2 x 2, 3840 x 2160) with scenes 1 to count named "Scene 1" ...; scene 1 has a
    // window over the wall's right half.
    void addScenes(int count)
    {
        for (int i = 1; i <= count; ++i) {
            const QByteArray name = "Scene " + QByteArray::number(i);
            if (i == 1)
                QCOMPARE(addWallScene(7, i, name.constData(), {sceneWindow(1, 7, 1, {1920, 0, 1920, 2160}, "s")}), 0);
            else
                QCOMPARE(addWallScene(7, i, name.constData()), 0);
        }
    }

private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
    }
    void init()
    {
        m_db.reset(new FreshDb);
        const WallData wall = wall2x2(7);
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    }
    void cleanup() { m_db.reset(); }
    void cleanupTestCase() { m_env.reset(); }

    void wallThumbnails_data()
    {
        QTest::addColumn<int>("ledw");
        QTest::addColumn<int>("ledh");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QVector<QRect>>("expected");
        QTest::newRow("whole wall") << 3840 << 2160 << QRect(0, 0, 3840, 2160) << QSize(103, 61)
                                    << QVector<QRect>{QRect(0, 0, 100, 60)};
        // 1919 * 100 / 3840 = 49 (multiplied first; 1919 / 3840 * 100 would be 0).
        QTest::newRow("multiply first") << 3840 << 2160 << QRect(1919, 1079, 1921, 1081) << QSize(103, 61)
                                        << QVector<QRect>{QRect(49, 29, 50, 30)};
        QTest::newRow("ledw 0") << 0 << 2160 << QRect(0, 0, 10, 10) << QSize(103, 61) << QVector<QRect>{};
        QTest::newRow("ledh 0") << 3840 << 0 << QRect(0, 0, 10, 10) << QSize(103, 61) << QVector<QRect>{};
    }
    void wallThumbnails()
    {
        QFETCH(int, ledw);
        QFETCH(int, ledh);
        QFETCH(QRect, window);
        QFETCH(QSize, widget);
        QFETCH(QVector<QRect>, expected);
        WallData wall = wall2x2(1);
        wall.ledw = ledw;
        wall.ledh = ledh;
        const ThumbnailRects rects = wallThumbnail(wall, {win(window)}, widget);
        QCOMPARE(rects.windows, expected);
        QVERIFY(rects.cells.isEmpty());
    }

    void matrixGrid_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::newRow("1") << 1 << 1 << 1;
        QTest::newRow("3") << 3 << 2 << 2;
        QTest::newRow("4") << 4 << 2 << 2;
        QTest::newRow("5") << 5 << 2 << 3;
        QTest::newRow("7") << 7 << 3 << 3;
    }
    void matrixGrid()
    {
        QFETCH(int, outputs);
        QFETCH(int, cols);
        QFETCH(int, rows);
        // 203 x 301: W 200, H 300.
        const ThumbnailRects rects = matrixThumbnail(::outputs(outputs), {}, QSize(203, 301));
        QCOMPARE(rects.cells.size(), outputs);
        const int cellW = 200 / cols;
        const int cellH = 300 / rows;
        QCOMPARE(rects.cells.first(), QRect(0, 0, cellW, cellH));
        const int last = outputs - 1;
        QCOMPARE(rects.cells.last(), QRect(last % cols * cellW, last / cols * cellH, cellW, cellH));
    }

    // A window lies in its output's cell; an output of no size keeps its cell only.
    void matrixWindows()
    {
        std::vector<MatrixOutputInfo> outs = {output("10.0.0.1"), output("10.0.0.2"), output("10.0.0.3", 0, 1080)};
        const ThumbnailRects rects =
            matrixThumbnail(outs,
                            {win({960, 540, 960, 540}, "10.0.0.2"), win({0, 0, 1920, 1080}, "10.0.0.3"),
                             win({0, 0, 1920, 1080}, "10.0.0.9")},
                            QSize(203, 101));
        // 3 outputs: 2 x 2 cells of 100 x 50.
        QCOMPARE(rects.cells, (QVector<QRect>{{0, 0, 100, 50}, {100, 0, 100, 50}, {0, 50, 100, 50}}));
        QCOMPARE(rects.windows, QVector<QRect>{QRect(150, 25, 50, 25)});
        QVERIFY(matrixThumbnail({}, {win({0, 0, 10, 10})}, QSize(100, 100)).windows.isEmpty());
    }

    void sizes_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("list");
        QTest::addColumn<QSize>("thumb");
        // Vertical: list height = 500 - 78, thumbnail height = 422 / 5 - 1, thumbnail width
        // the list's less its spacing (2) on both sides.
        QTest::newRow("vertical") << 1 << QSize(200, 500) << QSize(190, 422) << QSize(186, 83);
        // Horizontal: list width = 1000 - 78, thumbnail width = 922 / 5 - 1, thumbnail
        // height the list's less its spacing on both sides.
        QTest::newRow("horizontal") << 0 << QSize(1000, 150) << QSize(922, 140) << QSize(183, 136);
    }
    void sizes()
    {
        QFETCH(int, direction);
        QFETCH(QSize, frame);
        QFETCH(QSize, list);
        QFETCH(QSize, thumb);
        addScenes(2);
        auto strip = makeStrip(5, direction, frame);
        QVERIFY(turnTo(*strip, 1, 7));
        QCOMPARE(strip->direction(), direction);
        QCOMPARE(strip->listWidget()->size(), list);
        QCOMPARE(strip->thumbSize(), thumb);
        QCOMPARE(strip->listWidget()->flow(), direction ? QListView::TopToBottom : QListView::LeftToRight);
        QCOMPARE(strip->listWidget()->spacing(), 2);
        QCOMPARE(strip->listWidget()->item(0)->sizeHint(), thumb);

        // The page's new geometry: every item follows.
        strip->setFrameSize(frame.width() * 2, frame.height() * 2);
        strip->updateItemSize();
        QVERIFY(strip->thumbSize() != thumb);
        QCOMPARE(strip->listWidget()->item(1)->sizeHint(), strip->thumbSize());
        QCOMPARE(strip->listWidget()->itemWidget(strip->listWidget()->item(1))->size(), strip->thumbSize());

        // No count below 1 is taken.
        strip->setShowItemNum(0);
        strip->setShowItemNum(-3);
        QCOMPARE(strip->showItemNum(), 5);
    }

    void paging()
    {
        addScenes(7);
        auto strip = makeStrip(5, 0, QSize(1000, 150));
        QVERIFY(turnTo(*strip, 1, 7));
        strip->show(); // the thumbnails map their windows when laid out
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        QCOMPARE(strip->listWidget()->count(), 5);
        QCOMPARE(strip->pageCount(), 2);
        QCOMPARE(shownNames(*strip), QStringList({"Scene 1", "Scene 2", "Scene 3", "Scene 4", "Scene 5"}));
        QCOMPARE(strip->prevBtn()->contentHidden(), 1);
        QCOMPARE(strip->nextBtn()->contentHidden(), 0);
        QCOMPARE(strip->thumbAt(0)->windowRects().size(), 1);

        MySceneItemWidget *first = strip->thumbAt(0);
        strip->nextBtn()->click();
        QVERIFY(readDone(*strip));
        QCOMPARE(strip->currentPage(), 1);
        QCOMPARE(shownNames(*strip), QStringList({"Scene 6", "Scene 7"}));
        QCOMPARE(roleScenes(*strip), QList<int>({6, 7, -1, -1, -1}));
        QCOMPARE(strip->labelAt(3)->text(), QString());
        QCOMPARE(strip->thumbAt(0), first); // the items are reused
        QCOMPARE(strip->thumbAt(0)->sceneId(), 6);
        QVERIFY(strip->thumbAt(0)->windowRects().isEmpty()); // scene 6 has no window
        QCOMPARE(strip->prevBtn()->contentHidden(), 0);
        QCOMPARE(strip->nextBtn()->contentHidden(), 1);
        // The last page stays.
        strip->nextBtn()->click();
        QCOMPARE(strip->currentPage(), 1);

        strip->prevBtn()->click();
        QVERIFY(readDone(*strip));
        QCOMPARE(strip->currentPage(), 0);
        QCOMPARE(roleScenes(*strip), QList<int>({1, 2, 3, 4, 5}));
        QCOMPARE(strip->thumbAt(0)->windowRects().size(), 1);
        QCOMPARE(strip->prevBtn()->contentHidden(), 1);
        QCOMPARE(strip->nextBtn()->contentHidden(), 0);
        strip->prevBtn()->click();
        QCOMPARE(strip->currentPage(), 0);

        // Another wall without scenes: nothing to page.
        QCOMPARE(addWall(8), 0);
        QVERIFY(turnTo(*strip, 1, 8));
        QCOMPARE(strip->listWidget()->count(), 0);
        QCOMPARE(strip->pageCount(), 0);
        QCOMPARE(strip->prevBtn()->contentHidden(), 1);
        QCOMPARE(strip->nextBtn()->contentHidden(), 1);

        // A new scene shows on the next scene update.
        QCOMPARE(addWallScene(8, 4, "late"), 0);
        QVERIFY(reload(*strip));
        QCOMPARE(shownNames(*strip), QStringList{"late"});
        QCOMPARE(strip->pageCount(), 1);
        QCOMPARE(strip->nextBtn()->contentHidden(), 1);
    }

    // Another operator PC changed the scenes: the strip is read by the database worker.
    // While another process holds the file, the strip keeps what it shows and the GUI
    // thread goes on (a read of its own would wait on the file, then find nothing and empty
    // the strip); a hundred changes meanwhile make one more read, not a hundred; once the
    // file is free the strip shows what a reload of its own shows.
    void peerChangesAreReadOffTheGuiThread()
    {
        addScenes(7);
        QCOMPARE(addWallScene(7, 8, "Scene 8", {sceneWindow(2, 7, 8, {0, 0, 1920, 1080}, "s")}), 0);
        auto strip = makeStrip(5, 0, QSize(1000, 150));
        QVERIFY(turnTo(*strip, 1, 7));
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        const QStringList before{"Scene 1", "Scene 2", "Scene 3", "Scene 4", "Scene 5"};
        QCOMPARE(shownNames(*strip), before);
        QCOMPARE(SQLiteDB::WallSceneTable().Delete_Scene(7, 1, 0), 0);
        QCOMPARE(SQLiteDB::WallSceneTable().Delete_Scene(7, 2, 0), 0);
        QCOMPARE(SQLiteDB::WallSceneTable().Delete_Scene(7, 3, 0), 0);
        QSignalSpy built(strip->listWidget()->model(), &QAbstractItemModel::rowsInserted);
        {
            LockHolder holder(m_db->mainPath());
            QVERIFY(holder.waitLocked());
            for (int i = 0; i < 100; ++i)
                strip->onPeerScenesChanged();
            // Longer than a table operation waits for another connection's lock.
            QTest::qWait(1000);
            QCOMPARE(shownNames(*strip), before);
            QCOMPARE(built.count(), 0);
        }
        const QStringList after{"Scene 4", "Scene 5", "Scene 6", "Scene 7", "Scene 8"};
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(*strip), after, kHangGuardMs);
        settleDatabaseWrites();
        QCoreApplication::processEvents();
        QVERIFY2(built.count() <= 2 * 5, qPrintable(QString::number(built.count())));
        QCOMPARE(strip->pageCount(), 1);
        QCOMPARE(strip->thumbAt(4)->sceneId(), 8);
        QCOMPARE(strip->thumbAt(4)->windowRects().size(), 1);
        const QVector<QRect> readByTheWorker = strip->thumbAt(4)->windowRects();
        QVERIFY(reload(*strip));
        QCOMPARE(shownNames(*strip), after);
        QCOMPARE(strip->thumbAt(4)->windowRects(), readByTheWorker);
    }

    // This PC deletes a scene and the strip is read again at once, while a read made
    // earlier for another PC's change is still on its way from the database thread: that
    // older read is not shown over the newer one, and the deleted scene stays deleted. When
    // the strip's own read meets a file another program holds, the strip is read again
    // once the file is free.
    void readBeforeALocalChangeIsNotShownAfterIt_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("file free") << false;
        QTest::newRow("file held when the strip reads again") << true;
    }
    void readBeforeALocalChangeIsNotShownAfterIt()
    {
        QFETCH(bool, held);
        addScenes(7);
        auto strip = makeStrip(5, 0, QSize(1000, 150));
        QVERIFY(turnTo(*strip, 1, 7));
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        QCOMPARE(shownNames(*strip), (QStringList{"Scene 1", "Scene 2", "Scene 3", "Scene 4", "Scene 5"}));
        const QStringList after{"Scene 2", "Scene 3", "Scene 4", "Scene 5", "Scene 6"};
        if (held) {
            // This PC deletes scene 1; then another PC's change is heard while another
            // program holds the file, and the strip's own read meets that file.
            QCOMPARE(SQLiteDB::WallSceneTable().Delete_Scene(7, 1, 0), 0);
            LockHolder holder(m_db->mainPath());
            QVERIFY(holder.waitLocked());
            strip->onPeerScenesChanged();
            strip->onUpdateScene();
        } else {
            // Another PC changed the scenes: a read is made; its answer waits for the event
            // loop. Then this PC deletes scene 1, as the scene editor does, and the strip
            // reads again at once.
            strip->onPeerScenesChanged();
            DbWorker::instance()->waitForQueued(true);
            QCOMPARE(SQLiteDB::WallSceneTable().Delete_Scene(7, 1, 0), 0);
            QVERIFY(reload(*strip));
            QCOMPARE(shownNames(*strip), after);
            // The older read's answer comes now: not shown.
            settleDatabaseWrites();
            QCOMPARE(shownNames(*strip), after);
        }
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(*strip), after, kHangGuardMs);
        settleDatabaseWrites();
        QCoreApplication::processEvents();
        QCOMPARE(shownNames(*strip), after);
    }

    // Scenes the database thread could not read (their table gone for a while) are no
    // empty page: the strip keeps what it shows, reads again until it can, then shows them.
    void unreadScenesAreAskedForAgain_data()
    {
        QTest::addColumn<bool>("turn");
        QTest::newRow("reload") << false;
        QTest::newRow("next page") << true;
    }
    void unreadScenesAreAskedForAgain()
    {
        QFETCH(bool, turn);
        addScenes(7);
        auto strip = makeStrip(5, 0, QSize(1000, 150));
        QVERIFY(turnTo(*strip, 1, 7));
        QCOMPARE(m_db->mainExec("ALTER TABLE dp_wall_scene RENAME TO scenes_away"), 0);
        LogCapture log;
        if (turn)
            strip->nextBtn()->click();
        else
            strip->onUpdateScene();
        // Asked for twice, or (wrongly) taken as read.
        QTRY_VERIFY_WITH_TIMEOUT(log.count("scenes not read") >= 2 || !strip->reading(), kHangGuardMs);
        QCOMPARE(shownNames(*strip), sceneNames(1, 5));
        QCOMPARE(strip->nextBtn()->contentHidden(), 0);
        QVERIFY(strip->reading());
        QCOMPARE(m_db->mainExec("ALTER TABLE scenes_away RENAME TO dp_wall_scene"), 0);
        QVERIFY(readDone(*strip));
        QCOMPARE(shownNames(*strip), turn ? sceneNames(6, 2) : sceneNames(1, 5));
        QCOMPARE(strip->currentPage(), turn ? 1 : 0);
    }

    // The strip reads and builds the page it shows: a million stored scenes cost what ten
    // do (one page of thumbnails, a page of rows and the one after it, which tells whether
    // a next page follows), and the first pages show the same scenes in the same order.
    // Paging on and back reads a page again, never the table.
    void storedScenesCostAPage_data()
    {
        QTest::addColumn<int>("wallType");
        QTest::addColumn<int>("stored");
        QTest::newRow("wall, none") << 1 << 0;
        QTest::newRow("wall, ten") << 1 << 10;
        QTest::newRow("wall, a million") << 1 << 1000000;
        QTest::newRow("matrix, ten") << 0 << 10;
        QTest::newRow("matrix, a million") << 0 << 1000000;
    }

    void storedScenesCostAPage()
    {
        QFETCH(int, wallType);
        QFETCH(int, stored);
        constexpr int perPage = 5;
        const int wallId = wallType == 1 ? 7 : 3;
        if (wallType == 0)
            QCOMPARE(addMatrix(3, {"127.0.0.31", "127.0.0.32"}), 0);
        QVERIFY(storeSceneRows(m_db->mainPath(), wallType == 1 ? "dp_wall_scene" : "dp_matrix_scene", wallId, 1,
                               stored));
        // What one page may read: its rows and the one after them, the wall's row or the
        // matrix outputs, and the thumbnails' windows (none stored here).
        const quint64 pageRows = perPage + 1 + 2;
        auto strip = makeStrip(perPage, 0, QSize(1000, 150));
        const auto readBy = [](const std::function<void()> &step) {
            const quint64 before = SQLiteDB::Statement::rowsStepped();
            step();
            return SQLiteDB::Statement::rowsStepped() - before;
        };

        const quint64 first = readBy([&] { QVERIFY(turnTo(*strip, wallType, wallId)); });
        QVERIFY2(first <= pageRows, qPrintable(QString::number(first)));
        QCOMPARE(shownNames(*strip), sceneNames(1, std::min(stored, perPage)));
        QCOMPARE(roleScenes(*strip).size(), std::min(stored, perPage));
        QCOMPARE(strip->findChildren<MySceneItemWidget *>().size(), std::min(stored, perPage));
        QCOMPARE(strip->nextBtn()->contentHidden(), stored > perPage ? 0 : 1);
        if (stored == 0) {
            QCOMPARE(strip->pageCount(), 0);
            return;
        }

        const quint64 second = readBy([&] {
            strip->nextBtn()->click();
            QVERIFY(readDone(*strip));
        });
        QVERIFY2(second <= pageRows, qPrintable(QString::number(second)));
        QCOMPARE(strip->currentPage(), 1);
        QCOMPARE(shownNames(*strip), sceneNames(6, 5));
        QCOMPARE(roleScenes(*strip), QList<int>({6, 7, 8, 9, 10}));
        // Ten scenes end on the second page; a million do not.
        QCOMPARE(strip->nextBtn()->contentHidden(), stored > 10 ? 0 : 1);
        QCOMPARE(strip->pageCount(), stored > 10 ? 3 : 2);
        QCOMPARE(strip->findChildren<MySceneItemWidget *>().size(), perPage);

        const quint64 back = readBy([&] {
            strip->prevBtn()->click();
            QVERIFY(readDone(*strip));
        });
        QVERIFY2(back <= pageRows, qPrintable(QString::number(back)));
        QCOMPARE(strip->currentPage(), 0);
        QCOMPARE(roleScenes(*strip), QList<int>({1, 2, 3, 4, 5}));
        QCOMPARE(strip->prevBtn()->contentHidden(), 1);
        QCOMPARE(strip->nextBtn()->contentHidden(), 0);
    }

    // Matrix scenes list from the matrix tables, their thumbnails with the output cells.
    void matrixScenes()
    {
        QCOMPARE(addMatrix(3, {"127.0.0.31", "127.0.0.32", "127.0.0.33"}), 0);
        for (const char *ip : {"127.0.0.31", "127.0.0.32", "127.0.0.33"})
            QCOMPARE(addDecoder(ip, 1920, 1080), 0);
        QCOMPARE(addMatrixScene(3, 2, "m2", {sceneWindow(1, 3, 2, {0, 0, 1920, 1080}, "s", "127.0.0.32")}), 0);
        auto strip = makeStrip(5, 0, QSize(1000, 150));
        QVERIFY(turnTo(*strip, 0, 3));
        QCOMPARE(shownNames(*strip), QStringList{"m2"});
        MySceneItemWidget *thumb = strip->thumbAt(0);
        QCOMPARE(thumb->wallType(), 0);
        QCOMPARE(thumb->wallId(), 3);
        thumb->resize(203, 101);
        thumb->updateRects(); // never shown: no resize event
        QCOMPARE(thumb->cellRects().size(), 3);
        QCOMPARE(thumb->windowRects(), QVector<QRect>{QRect(100, 0, 100, 50)});
    }

    // A click names the strip's wall and the scene the item shows; a click on a list that
    // was rebuilt before the click arrived is dropped.
    void click()
    {
        addScenes(7);
        auto strip = makeStrip(5, 0, QSize(1000, 150));
        QVERIFY(turnTo(*strip, 1, 7));
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        QSignalSpy shown(strip.get(), &SceneListFrame::signalScenePrevewShow);
        QListWidget *list = strip->listWidget();
        const QPoint second = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QCOMPARE(shown.count(), 0); // queued
        QVERIFY(shown.wait(kHangGuardMs));
        QCOMPARE(shown.first(), QVariantList({7, 2}));

        strip->nextBtn()->click();
        QVERIFY(readDone(*strip));
        const QPoint first = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first);
        QVERIFY(shown.wait(kHangGuardMs));
        QCOMPARE(shown.last(), QVariantList({7, 6}));

        // A reload whose rows are on their way to the GUI thread before the click: they
        // rebuild the items first, and the click on the old list is dropped.
        std::atomic<bool> committed{false};
        QObject context;
        connect(DbWorker::instance(), &DbWorker::committed, &context, [&committed] { committed = true; },
                Qt::DirectConnection);
        strip->onUpdateScene();
        // Without turning the event loop: the rows must not be shown before the click.
        DbWorker::instance()->waitForQueued(true);
        QElapsedTimer waited;
        waited.start();
        while (!committed && waited.elapsed() < kHangGuardMs)
            QThread::msleep(1);
        QVERIFY(committed);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first);
        QVERIFY(readDone(*strip));
        QTest::qWait(50);
        QCOMPARE(shown.count(), 2);
    }

    void search()
    {
        QCOMPARE(addWallScene(7, 1, "Lobby EAST"), 0);
        QCOMPARE(addWallScene(7, 2, "hall"), 0);
        QCOMPARE(addWallScene(7, 3, "lobby west"), 0);
        auto strip = makeStrip(5, 0, QSize(1000, 150));
        QVERIFY(turnTo(*strip, 1, 7));
        strip->onSearch("east"); // stored only
        QCOMPARE(strip->searchedText(), QString("east"));
        QCOMPARE(shownNames(*strip).size(), 3);
        strip->searchText("LOBBY");
        QCOMPARE(shownNames(*strip), QStringList({"Lobby EAST", "lobby west"}));
        strip->searchText("east");
        QCOMPARE(shownNames(*strip), QStringList{"Lobby EAST"});
        strip->searchText(QString());
        QCOMPARE(shownNames(*strip).size(), 3);
    }

    // A name longer than its thumbnail is wide wraps inside its label onto whole lines, as
    // many as the label holds (two), never a line cut by the strip's edge; a name that
    // needs more ends in an elision and shows whole in the tool tip. (The shipped main
    // page's strip is probed in tst_shippedpages.)
    void longNameWraps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("stripWidth");
        QTest::addColumn<bool>("mustElide");
        const QString en = "Morning briefing layout with all cameras and lobby screens 012x";
        const QString zh = QStringLiteral("早间简报布局包含所有摄像机和大厅屏幕012x");
        QTest::newRow("en two lines") << en << 600 << false;
        QTest::newRow("zh two lines") << zh << 600 << false;
        QTest::newRow("en elided") << en << 320 << true;
        QTest::newRow("zh elided") << zh << 320 << true;
    }

    void longNameWraps()
    {
        QFETCH(QString, name);
        QFETCH(int, stripWidth);
        QFETCH(bool, mustElide);
        QCOMPARE(addWallScene(7, 1, name.toUtf8().constData()), 0);
        QScopedPointer<QWidget> backdrop(makeBackdrop(QColor("#101820"), QSize(stripWidth, 90)));
        auto strip = makeStrip(6, 0, QSize(stripWidth, 90));
        strip->setParent(backdrop.data());
        QVERIFY(turnTo(*strip, 1, 7));
        backdrop->show();
        QVERIFY(QTest::qWaitForWindowExposed(backdrop.data()));
        flushEvents();
        const MyQLabel *label = strip->labelAt(0);
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->text(), name);
        const QRect box(label->mapTo(backdrop.data(), QPoint(0, 0)), label->size());
        const QImage image = backdrop->grab().toImage();
        QVERIFY(keepArtifact(image, QStringLiteral("scenelist_long_name_%1.png").arg(QTest::currentDataTag()).replace(' ', '_')));
        // Ink: what stands out from the label's background, blended glyph edges included.
        const QColor back = dominantColor(image, box);
        const QRect ink = inkBounds(image, [&back](const QColor &c) { return contrastRatio(c, back) > 2; }, box);
        QVERIFY(!ink.isEmpty());
        const QString where = QStringLiteral("ink %1,%2 %3x%4 in %5,%6 %7x%8")
                                  .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                  .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
        qInfo().noquote() << where;
        // No glyph touches an edge of the label: no line is cut.
        QVERIFY2(ink.left() > box.left() && ink.right() < box.right(), qPrintable(where));
        QVERIFY2(ink.top() > box.top() && ink.bottom() < box.bottom(), qPrintable(where));
        QFont font = QApplication::font();
        font.setPixelSize(int(12 * GlobalData::instance()->sizeRatio()));
        // Taller than one line of the name's font: two lines are shown.
        QVERIFY2(ink.height() > QFontMetrics(font).height(),
                 qPrintable(where + QStringLiteral(", line %1").arg(QFontMetrics(font).height())));
        // Shortened or not, nothing of the name is lost to the operator.
        if (mustElide)
            QCOMPARE(label->toolTip(), name);
        else
            QVERIFY2(label->toolTip().isEmpty() || label->toolTip() == name, qPrintable(label->toolTip()));
    }

    // Seven scenes, the first with a window over the wall's right half: its fill shows
    // inside the mapped rectangle and the item colour outside it.
    void screenshot()
    {
        addScenes(7);
        auto strip = makeStrip(5, 0, QSize(1000, 150));
        QVERIFY(turnTo(*strip, 1, 7));
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        QApplication::processEvents();
        const QImage image = strip->grab().toImage();
        QVERIFY(keepArtifact(image, "scenelist_strip.png"));
        MySceneItemWidget *thumb = strip->thumbAt(0);
        QCOMPARE(thumb->windowRects().size(), 1);
        const QRect window = thumb->windowRects().first();
        // The wall's right half: from W / 2 across, the whole height.
        QCOMPARE(window.x(), (thumb->width() - 3) / 2);
        const QPoint inside = thumb->mapTo(strip.get(), window.center());
        const QPoint outside = thumb->mapTo(strip.get(), QPoint(window.x() / 2, window.center().y()));
        // (0, 110, 255) at alpha 80 over #203040.
        const QColor fill(qRound(32 * 175 / 255.0), qRound((110 * 80 + 48 * 175) / 255.0),
                          qRound((255 * 80 + 64 * 175) / 255.0));
        QVERIFY2(near(image.pixel(inside), fill), qPrintable(QColor(image.pixel(inside)).name()));
        QVERIFY2(near(image.pixel(outside), QColor("#203040")), qPrintable(QColor(image.pixel(outside)).name()));
        QVERIFY(near(image.pixel(thumb->mapTo(strip.get(), window.topLeft())), QColor("#ff0000")));
    }
};

QTEST_MAIN(TestSceneList)
#include "tst_scenelist.moc"
