// The page's relay of a preview-tile drag: the drag picture under the cursor, its one
// stream registration per drag, and the end of the drag handed to the wall stack and the
// audio label with the picture's global rectangle and the strip's own buffer.
#include "db/dbworker.h"
#include "pages/controltype.h"
#include "pages/pagewidget.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "sources/previewframe.h"
#include "sources/siganllistwidget.h"
#include "wall/mywallstackedwidget.h"
#include "wall/screen.h"
#include "wall/unitwindow.h"
#include "widgets/myaudiolabel.h"

#include "currentsource.h"
#include "pagefixturedb.h"
#include "plainvideoviews.h"
#include "testenv.h"
#include "testfiles.h"
#include "threadcount.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The audio label's control type id.
constexpr int kAudioLabelType = 4;

// One 256 x 144 I420 picture, the tiles' raw size, with a byte pattern of its own.
QByteArray tilePicture()
{
    QByteArray picture(256 * 144 * 3 / 2, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7 + 3) & 0xff);
    return picture;
}

VideoView *viewOf(const PageWidget &page)
{
    return dynamic_cast<VideoView *>(page.dragPicture());
}

// The picture the view would paint, as bytes; empty when it shows none.
QByteArray shownPicture(VideoView *view)
{
    QByteArray out;
    view->frames()->withPicture([&out](const unsigned char *data, int width, int height) {
        out = QByteArray(reinterpret_cast<const char *>(data), width * height * 3 / 2);
    });
    return out;
}

// The buffer a drag signal carried, as an address: it holds picture bytes, not a C string,
// so QCOMPARE must not compare two char pointers (it would compare them with strcmp).
const void *dragBuffer(const QVariant &argument)
{
    return *static_cast<char *const *>(argument.constData());
}

void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestPageDrag : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void placesPictureAtCursor_data();
    void placesPictureAtCursor();
    void registersOncePerDrag_data();
    void registersOncePerDrag();
    void previewOffShowsPayloadOnly();
    void clickWithoutMoveReportsHiddenPicture();
    void noCurrentSourceShowsNothing();
    void stripDragReachesStackAndAudioLabel();
    void stripDropOpensWindowUnderRelease();

private:
    QString pageFile(const QByteArray &elements) const;
    std::unique_ptr<PageWidget> emptyPage() const;
    void setPreview(int value);

    QScopedPointer<TestEnv> m_env;
    QScopedPointer<PageFixtureDb> m_db;
    QScopedPointer<PlainVideoViews> m_plainViews;
    QScopedPointer<CurrentSourceGuard> m_source;
    int m_previewBefore = 0;
    int m_threadsBefore = 0;
};

void TestPageDrag::initTestCase()
{
    qRegisterMetaType<char *>("char*");
    // Every cursor position below is given in global coordinates.
    QCursor::setPos(123, 45);
    if (QCursor::pos() != QPoint(123, 45))
        QSKIP("this platform does not keep the cursor position that is set");
}

void TestPageDrag::init()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    m_db.reset(new PageFixtureDb);
    QVERIFY(m_db->files.isValid());
    m_plainViews.reset(new PlainVideoViews);
    m_source.reset(new CurrentSourceGuard);
    m_previewBefore = UIData::instance()->getPreviewVal(0);
    // The database thread that stores what a drag opens lives as long as the process: it
    // is running before the count.
    DbWorker::instance()->post([] {});
    DbWorker::instance()->waitForQueued(true);
    m_threadsBefore = processThreadCount();
}

void TestPageDrag::cleanup()
{
    UIData::instance()->setPreviewVal(0, m_previewBefore);
    m_source.reset();
    m_plainViews.reset();
    m_db.reset();
    m_env.reset();
    // Every stream a drag registered has been let go, and its threads have ended.
    QTRY_COMPARE_WITH_TIMEOUT(VideoClientManager::instance()->streamCount(), 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(processThreadCount() <= m_threadsBefore, 5000);
}

QString TestPageDrag::pageFile(const QByteArray &elements) const
{
    const QString file = m_env->path("p/page.json");
    return writeFile(file, "{\"Control\":[" + elements + "]}") ? file : QString();
}

std::unique_ptr<PageWidget> TestPageDrag::emptyPage() const
{
    auto page = std::make_unique<PageWidget>(1, 0, pageFile(""));
    page->move(30, 20);
    return page;
}

void TestPageDrag::setPreview(int value)
{
    UIData::instance()->setPreviewVal(0, value);
}

void TestPageDrag::placesPictureAtCursor_data()
{
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<QPoint>("cursor"); // in page coordinates
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("200 x 112") << QSize(200, 112) << QPoint(500, 300) << QPoint(420, 255);
    QTest::newRow("201 x 113: the tile's size plays no part") << QSize(201, 113) << QPoint(500, 300)
                                                              << QPoint(420, 255);
    QTest::newRow("57 x 640: a tall tile") << QSize(57, 640) << QPoint(500, 300) << QPoint(420, 255);
    QTest::newRow("near the corner") << QSize(200, 112) << QPoint(10, 5) << QPoint(-70, -40);
}

// The first move shows the picture with the payload, centred on the cursor at its own
// 160 x 90 whatever the tile's size, where a drop on the wall puts the window.
void TestPageDrag::placesPictureAtCursor()
{
    QFETCH(QSize, tile);
    QFETCH(QPoint, cursor);
    QFETCH(QPoint, topLeft);
    setPreview(0);
    m_source->set(sourceRecord("cam-1", "127.0.0.61", 5, "rtsp://127.0.0.61:8554/live"));
    auto page = emptyPage();
    QByteArray picture = tilePicture();

    QCursor::setPos(page->mapToGlobal(cursor));
    page->slotOnSignalDragStart(picture.data(), picture.size(), tile);
    QWidget *drag = page->dragPicture();
    QVERIFY(!drag->isHidden());
    QCOMPARE(drag->geometry(), QRect(topLeft, QSize(160, 90)));
    QCOMPARE(shownPicture(viewOf(*page)), tilePicture());
}

void TestPageDrag::registersOncePerDrag_data()
{
    QTest::addColumn<int>("sourceType");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<bool>("viaServer");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("otherKey");
    QTest::newRow("camera: sub stream type") << 5 << QByteArray("rtsp://127.0.0.62:8554/live") << false << "src-a_1"
                                             << "src-a_2";
    QTest::newRow("encoder: stream type 2") << 1 << QByteArray("tcp://127.0.0.62:9705/channel=0") << true
                                            << "src-a_2" << "src-a_1";
}

// One drag of four moves: the stream is registered at the first, the picture follows
// the cursor at each, and the end lets the stream go and hides the picture.
void TestPageDrag::registersOncePerDrag()
{
    QFETCH(int, sourceType);
    QFETCH(QByteArray, url);
    QFETCH(bool, viaServer);
    QFETCH(QString, key);
    QFETCH(QString, otherKey);
    setPreview(1);
    m_source->set(sourceRecord("src-a", "127.0.0.62", sourceType, url, viaServer));
    auto page = emptyPage();
    VideoClientManager *registry = VideoClientManager::instance();
    QByteArray picture = tilePicture();
    QSignalSpy ends(page.get(), &PageWidget::signalSignalDragEnd);

    const QPoint path[] = {{300, 200}, {310, 204}, {330, 260}, {420, 300}};
    for (const QPoint &at : path) {
        QCursor::setPos(page->mapToGlobal(at));
        page->slotOnSignalDragStart(picture.data(), picture.size(), QSize(200, 112));
        QCOMPARE(page->dragPicture()->pos(), at - QPoint(80, 45));
        QCOMPARE(registry->views(key), QVector<StreamView *>{viewOf(*page)});
        QCOMPARE(registry->streamCount(), 1);
    }
    QVERIFY(registry->views(otherKey).isEmpty());
    QCOMPARE(ends.count(), 0);

    page->slotOnSignalDragEnd(picture.data(), picture.size());
    QVERIFY(registry->views(key).isEmpty());
    QCOMPARE(registry->streamCount(), 0);
    QVERIFY(page->dragPicture()->isHidden());
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends[0][0].toRect(), QRect(30 + 340, 20 + 255, 160, 90));
}

// Preview setting 0: nothing is registered, the payload is shown, and the end still
// lets go of whatever the view might hold: a tile's registration of the same stream
// stays, the drag picture's own is dropped.
void TestPageDrag::previewOffShowsPayloadOnly()
{
    setPreview(0);
    m_source->set(sourceRecord("src-b", "127.0.0.63", 1, "tcp://127.0.0.63:9705/channel=0"));
    auto page = emptyPage();
    VideoClientManager *registry = VideoClientManager::instance();
    QByteArray picture = tilePicture();

    QCursor::setPos(page->mapToGlobal(QPoint(400, 300)));
    page->slotOnSignalDragStart(picture.data(), picture.size(), QSize(200, 112));
    QVERIFY(!page->dragPicture()->isHidden());
    QCOMPARE(registry->streamCount(), 0);
    QCOMPARE(shownPicture(viewOf(*page)), tilePicture());

    // A registration the end must remove, as if a setting change had let one through.
    registry->startVideo(viewOf(*page), "127.0.0.63", "src-b", 1, "tcp://127.0.0.63:9705/channel=0", 2, false);
    QCOMPARE(registry->streamCount(), 1);
    page->slotOnSignalDragEnd(picture.data(), picture.size());
    QCOMPARE(registry->streamCount(), 0);
    QVERIFY(page->dragPicture()->isHidden());
}

// A release without a drag reports the hidden picture's last rectangle and passes the
// strip's buffer and size on as they are; nothing is shown.
void TestPageDrag::clickWithoutMoveReportsHiddenPicture()
{
    setPreview(0);
    m_source->set(sourceRecord("cam-2", "127.0.0.64", 5, "rtsp://127.0.0.64:8554/live"));
    auto page = emptyPage();
    QSignalSpy ends(page.get(), &PageWidget::signalSignalDragEnd);
    QByteArray picture = tilePicture();

    QCursor::setPos(page->mapToGlobal(QPoint(500, 300)));
    page->slotOnSignalDragStart(picture.data(), picture.size(), QSize(200, 112));
    page->slotOnSignalDragEnd(picture.data(), picture.size());
    QCOMPARE(ends.count(), 1);

    QCursor::setPos(page->mapToGlobal(QPoint(700, 500)));
    page->slotOnSignalDragEnd(picture.data() + 16, 1234);
    QVERIFY(page->dragPicture()->isHidden());
    QCOMPARE(ends.count(), 2);
    QCOMPARE(ends[1][0].toRect(), QRect(30 + 420, 20 + 255, 160, 90));
    QCOMPARE(dragBuffer(ends[1][1]), static_cast<const void *>(picture.data() + 16));
    QCOMPARE(ends[1][2].toInt(), 1234);

    page->slotOnSignalDragEnd(nullptr, 0);
    QCOMPARE(ends.count(), 3);
    QCOMPARE(dragBuffer(ends[2][1]), static_cast<const void *>(nullptr));
}

// No thumbnail pressed yet: the moves show and register nothing; the end is reported.
void TestPageDrag::noCurrentSourceShowsNothing()
{
    setPreview(1);
    m_source->set(sourceRecord("", "127.0.0.65", 1, "tcp://127.0.0.65:9705/channel=0"));
    auto page = emptyPage();
    QSignalSpy ends(page.get(), &PageWidget::signalSignalDragEnd);
    QByteArray picture = tilePicture();
    for (int x : {300, 320, 340}) {
        QCursor::setPos(page->mapToGlobal(QPoint(x, 200)));
        page->slotOnSignalDragStart(picture.data(), picture.size(), QSize(200, 112));
        QVERIFY(page->dragPicture()->isHidden());
    }
    QCOMPARE(VideoClientManager::instance()->streamCount(), 0);
    QVERIFY(!viewOf(*page)->frames()->hasPicture());
    page->slotOnSignalDragEnd(picture.data(), picture.size());
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends[0][0].toRect(), QRect(page->mapToGlobal(QPoint(0, 0)), QSize(160, 90)));
}

// The whole road: a tile pressed and dragged in the page's own preview strip and
// released over the wall stack reaches the stack within the release; released over the
// audio label, the label asks for the audio.
void TestPageDrag::stripDragReachesStackAndAudioLabel()
{
    QVERIFY(m_db->fill());
    setPreview(0);
    auto page = std::make_unique<PageWidget>(
        1, 0,
        pageFile(R"({"type":"VirWall","name":"vw","x":300,"y":50,"w":400,"h":300},)"
                 R"({"type":"SourceTab","name":"t","x":20,"y":50,"w":200,"h":500,"show_item_num":3},)"
                 R"({"type":"AudioLabel","name":"al","x":300,"y":400,"w":200,"h":40})"));
    page->move(0, 0);
    auto *stack = qobject_cast<MyWallStackedWidget *>(page->findControl(CtVirWall));
    auto *strip = qobject_cast<PreviewFrame *>(page->findControl(CtPreviewFrame));
    QVERIFY(stack && strip);
    auto *label = qobject_cast<MyAudioLabel *>(page->findControl(kAudioLabelType));
    if (!label) {
        // Until pages build audio labels: one placed and wired as its builder does.
        label = new MyAudioLabel(page.get());
        label->setGeometry(300, 400, 200, 40);
        QVERIFY(QObject::connect(page.get(), SIGNAL(signalSignalDragEnd(QRect,char*,int)), label,
                                 SLOT(slotOnDragSignalEnd(QRect,char*,int))));
    }
    QSignalSpy audio(label, &MyAudioLabel::signalOpenAudio);
    auto *list = strip->findChild<SiganlListWidget *>();
    QVERIFY(list);
    QVERIFY(list->count() > 0);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));

    const auto dragTo = [&](QPoint pagePoint) {
        QWidget *viewport = list->viewport();
        const QPoint press = list->visualItemRect(list->item(0)).center();
        QCursor::setPos(viewport->mapToGlobal(press));
        sendMouse(viewport, QEvent::MouseButtonPress, press, Qt::LeftButton);
        for (QPoint step : {QPoint(40, 0), QPoint(150, 20)}) {
            QCursor::setPos(viewport->mapToGlobal(press + step));
            sendMouse(viewport, QEvent::MouseMove, press + step, Qt::LeftButton);
        }
        const bool shown = !page->dragPicture()->isHidden();
        QCursor::setPos(page->mapToGlobal(pagePoint));
        sendMouse(viewport, QEvent::MouseMove, viewport->mapFromGlobal(QCursor::pos()), Qt::LeftButton);
        const QPoint followed = page->dragPicture()->pos();
        sendMouse(viewport, QEvent::MouseButtonRelease, viewport->mapFromGlobal(QCursor::pos()), Qt::NoButton);
        return shown && followed != QPoint(0, 0);
    };

    // The press made the tile's source current.
    auto *wall = qobject_cast<WallWidget *>(stack->currentWidget());
    QVERIFY(wall);
    QSignalSpy drops(stack, &MyWallStackedWidget::signalDragSignalEnd);
    QVERIFY(dragTo(QPoint(500, 200))); // well inside the stack
    QCOMPARE(QByteArray(UIData::instance()->getCurrentSource().id), QByteArray("src-1"));
    // Within the release itself, before any event is processed, the stack passed the
    // drop on to its current wall.
    QCOMPARE(drops.count(), 1);
    QCOMPARE(drops[0][0].toInt(), wall->wallType);
    QCOMPARE(drops[0][1].toInt(), wall->wallId);
    QVERIFY(!drops[0][2].toRect().isEmpty());
    QCOMPARE(audio.count(), 0);
    QVERIFY(page->dragPicture()->isHidden());

    QVERIFY(dragTo(QPoint(400, 420))); // on the audio label
    QCOMPARE(audio.count(), 1);
    // Outside the wall: nothing more for the wall.
    QCOMPARE(drops.count(), 1);
}

// A tile dragged from the page's strip and released over the wall opens its window where
// the operator saw the drag picture: the window's rectangle, snapped to the split cells
// the picture's edges lie in, holds the wall point under the release. The strip here is
// horizontal in a tall box, so its tiles are far taller than the picture.
void TestPageDrag::stripDropOpensWindowUnderRelease()
{
    QVERIFY(m_db->fill());
    setPreview(0);
    // The windows open without live previews.
    const int windowPreviews = UIData::instance()->getPreviewVal(1);
    UIData::instance()->setPreviewVal(1, 0);
    auto restore = qScopeGuard([windowPreviews] { UIData::instance()->setPreviewVal(1, windowPreviews); });
    auto page = std::make_unique<PageWidget>(
        1, 0,
        pageFile(R"({"type":"VirWall","name":"vw","x":300,"y":50,"w":480,"h":400},)"
                 R"({"type":"SourceTab","name":"t","x":20,"y":50,"w":200,"h":500,"show_item_num":3})"));
    page->move(0, 0);
    auto *stack = qobject_cast<MyWallStackedWidget *>(page->findControl(CtVirWall));
    auto *strip = qobject_cast<PreviewFrame *>(page->findControl(CtPreviewFrame));
    QVERIFY(stack && strip);
    auto *list = strip->findChild<SiganlListWidget *>();
    QVERIFY(list && list->count() > 0);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    auto *canvas = qobject_cast<Screen *>(stack->currentWidget());
    QVERIFY(canvas);
    QTRY_VERIFY_WITH_TIMEOUT(canvas->canvasWidth > 0 && canvas->canvasHeight > 0, 5000);
    // Laid out once the database thread has read its rows.
    QTRY_COMPARE(canvas->restored, 1);
    QVERIFY(canvas->windows.isEmpty());
    QVERIFY(strip->tileSize().height() > 2 * 90);

    // The middle of the bottom-right split cell of the 3840 x 2160 wall.
    const QPoint wallPoint(2880, 1620);
    const QPoint canvasPoint(wallPoint.x() * canvas->canvasWidth / canvas->wallWidth,
                             wallPoint.y() * canvas->canvasHeight / canvas->wallHeight);
    const QPoint release = canvas->mapToGlobal(canvasPoint);

    QWidget *viewport = list->viewport();
    const QPoint press = list->visualItemRect(list->item(0)).center();
    QCursor::setPos(viewport->mapToGlobal(press));
    sendMouse(viewport, QEvent::MouseButtonPress, press, Qt::LeftButton);
    for (QPoint step : {QPoint(40, 0), QPoint(150, 20)}) {
        QCursor::setPos(viewport->mapToGlobal(press + step));
        sendMouse(viewport, QEvent::MouseMove, press + step, Qt::LeftButton);
    }
    QCursor::setPos(release);
    sendMouse(viewport, QEvent::MouseMove, viewport->mapFromGlobal(release), Qt::LeftButton);
    // The operator sees the picture around the cursor.
    const QRect seen(page->dragPicture()->mapToGlobal(QPoint(0, 0)), page->dragPicture()->size());
    QVERIFY(seen.contains(release));
    sendMouse(viewport, QEvent::MouseButtonRelease, viewport->mapFromGlobal(release), Qt::NoButton);

    QCOMPARE(canvas->windows.size(), 1);
    const UnitWindow *window = canvas->windows.first().first;
    QVERIFY2(window->wallRect.contains(wallPoint),
             qPrintable(QString("%1,%2 %3x%4").arg(window->wallRect.x()).arg(window->wallRect.y())
                            .arg(window->wallRect.width()).arg(window->wallRect.height())));
    QCOMPARE(window->wallRect, QRect(1920, 1080, 1920, 1080));
}

QTEST_MAIN(TestPageDrag)
#include "tst_pagedrag.moc"
