// The wall stack of a page filled from the database: one canvas per wall, then one page
// per matrix (also one without outputs); the current wall follows the first page;
// refreshes empty and refill it (deleting the canvases they removed); re-layouts give the
// strips their new sizes; the panel's audio button follows a matrix output. Fake decoders
// listen on 127.0.77.x.
#include "core/uidata.h"
#include "db/matrixtable.h"
#include "db/matrixwindowtable.h"
#include "db/outputtable.h"
#include "db/wallnodetable.h"
#include "db/wallwindowtable.h"
#include "net/devsmantain.h"
#include "matrix/matrix.h"
#include "matrix/matrixscreen.h"
#include "matrix/matrixunitwindow.h"
#include "pages/controltype.h"
#include "pages/pageenv.h"
#include "pages/pagewidget.h"
#include "pages/panelbuttons.h"
#include "scenes/scenelistframe.h"
#include "sources/previewframe.h"
#include "wall/canvasscreen.h"
#include "wall/cursorposition.h"
#include "wall/mywallstackedwidget.h"
#include "wall/screen.h"
#include "wall/screenbuttonlistframe.h"
#include "wall/unitwindow.h"
#include "widgets/myqlabel.h"
#include "widgets/mystatusbutton.h"
#include "widgets/myswitchbutton.h"

#include "hangguard.h"
#include "logcapture.h"
#include "artifacts.h"
#include "commandfence.h"
#include "decoderrows.h"
#include "pagefixturedb.h"
#include "shownviews.h"
#include "sourcerows.h"
#include "plainvideoviews.h"
#include "testenv.h"
#include "testfiles.h"
#include "wallrows.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPointer>
#include <QResizeEvent>
#include <QSet>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const QByteArray kStack = R"({"type":"VirWall","name":"vw","x":10,"y":10,"w":400,"h":300,"normalColor":"#abcdef"})";
const QByteArray kSelector = R"({"type":"Screenbuttongroup","name":"sel","x":10,"y":320,"w":400,"h":40})";

MyWallStackedWidget *stackOf(const PageWidget &page)
{
    return qobject_cast<MyWallStackedWidget *>(page.findControl(CtVirWall));
}

// refresh(0): the database thread reads the walls and matrices, and the page set is
// rebuilt when they come.
bool refreshPages(PageWidget &page)
{
    page.refresh(0);
    return QTest::qWaitFor([&page] { return !page.pagesReading(); }, kHangGuardMs);
}

// The stack's page list as "position type id", checked against its widgets.
QStringList pageListOf(const MyWallStackedWidget *stack)
{
    QStringList out;
    for (const auto &entry : stack->pageList) {
        const auto *page = qobject_cast<const WallWidget *>(entry.first);
        const bool same = entry.second < stack->count() && stack->widget(entry.second) == entry.first;
        out.append(page && same ? QString("%1 %2 %3").arg(entry.second).arg(page->wallType).arg(page->wallId)
                                : QString("?"));
    }
    return out;
}

// The widgets of the stack, in order.
QList<QWidget *> widgetsOf(const MyWallStackedWidget *stack)
{
    QList<QWidget *> out;
    for (int i = 0; i < stack->count(); ++i)
        out.append(stack->widget(i));
    return out;
}

QString fakeAddr(int host)
{
    return FakeNode::address(FakeNodeBlock::PageWalls, host);
}

// A known encoder with a tiny decoding load.
SourceInfo tinySource(const char *id)
{
    SourceInfo s = windowSourceInfo(id, 16, 16, 30, 16, 16, 0);
    std::strcpy(s.ip, "127.0.0.41");
    s.type = 1;
    std::snprintf(s.media_url, sizeof s.media_url, "rtsp://127.0.0.41/%s/main", id);
    std::snprintf(s.sub_media_url, sizeof s.sub_media_url, "rtsp://127.0.0.41/%s/sub", id);
    return s;
}

// Binds a 1920 x 1080 decoder of model 53 at .host to the matrix.
bool bindOutput(int matrixId, int host)
{
    const QByteArray ip = fakeAddr(host).toLatin1();
    if (storeOutputDecoder(fakeAddr(host), host) != 0)
        return false;
    MatrixOutputInfo bind;
    std::memset(&bind, 0, sizeof bind);
    bind.id = 100 + host;
    bind.wall_id = matrixId;
    std::strcpy(bind.ip, ip.constData());
    return SQLiteDB::MatrixOutputTable().bindOne(bind) == 0;
}

// Strongly red pixels in a band across the middle of the picture: the notice of a matrix
// without outputs.
int redInTheMiddle(const QImage &shot)
{
    int red = 0;
    const QRect middle(0, shot.height() / 2 - 20, shot.width(), 40);
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    return red;
}

// The selector's marks, "0" for the selected look, in list order.
QString marksOf(const ScreenButtonListFrame *selector)
{
    QString out;
    for (int row = 0; row < selector->listWidget()->count(); ++row)
        out += selector->buttonAt(row) ? QString::number(selector->buttonAt(row)->status()) : QString("?");
    return out;
}

} // namespace

class TestPageWalls : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wallsThenMatrices();
    void matricesOnly();
    void landingPage_data();
    void landingPage();
    void noStackNoPages();
    void stripListsTheShownWall();
    void onlyTheFirstStackIsFilled();
    void unreadableDatabase();
    void refreshRefills();
    void refreshDeletesOldCanvases();
    void refreshDeletesOldMatrix();
    void selectorBringsWallToFront();
    void refreshOtherValues();
    void refreshReloadsPreviewStrip();
    void rotationResizesStrips();
    void pageFileCountsAreCut();
    void storedWallSizesCostWhatTheLargestWallDoes();
    void matrixWithoutOutputsHasItsPage();
    void audioButtonFollowsTheCanvas_data();
    void audioButtonFollowsTheCanvas();

private:
    QString page(const QByteArray &elements) const;

    QScopedPointer<TestEnv> m_env;
    QScopedPointer<PageFixtureDb> m_db;
};

void TestPageWalls::init()
{
    m_db.reset();
    m_env.reset();
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    m_db.reset(new PageFixtureDb);
    QVERIFY(m_db->files.isValid());
}

void TestPageWalls::cleanup()
{
    m_db.reset();
    PageEnv::setPortraitProbe({});
}

QString TestPageWalls::page(const QByteArray &elements) const
{
    const QString file = m_env->path("p/page.json");
    return writeFile(file, "{\"Control\":[" + elements + "]}") ? file : QString();
}

// Walls first, by sort, then every matrix; names in the local code page.
void TestPageWalls::wallsThenMatrices()
{
    QTextCodec *codec = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    const auto restore = qScopeGuard([codec] { QTextCodec::setCodecForLocale(codec); });
    QVERIFY(PageFixtureDb::addWall(8, "墙 B", 2));
    QVERIFY(PageFixtureDb::addWall(7, "Wall A", 1));
    QVERIFY(PageFixtureDb::addMatrix(3, "Matrix M", "127.0.0.31"));
    QVERIFY(PageFixtureDb::addMatrix(4, "Matrix N", nullptr));

    PageWidget p(1, 0, page(kStack));
    MyWallStackedWidget *stack = stackOf(p);
    QVERIFY(stack);
    QCOMPARE(pagesOf(stack), QStringList({"1 7", "1 8", "0 3", "0 4"}));
    QCOMPARE(pageListOf(stack), QStringList({"0 1 7", "1 1 8", "2 0 3", "3 0 4"}));
    QCOMPARE(p.currentWallType(), 1);
    QCOMPARE(p.currentWallId(), 7);
    // The first page is the one shown.
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(stack->currentWidget(), stack->widget(0));
    auto *matrix = qobject_cast<Matrix *>(stack->widget(2));
    QVERIFY(matrix);
    QCOMPARE(matrix->wallId, 3);
    QCOMPARE(matrix->color, QString("#abcdef"));
    // The colour reached the cell, so the page set it before the outputs were laid out.
    QCOMPARE(matrix->cells.size(), 1);
    QCOMPARE(matrix->cells.first()->outputIp, QString("127.0.0.31"));
    QCOMPARE(matrix->cells.first()->textColor, QString("#abcdef"));
    auto *screen = qobject_cast<Screen *>(stack->widget(0));
    QVERIFY(screen);
    QCOMPARE(screen->wallData.rows, 2);
    QCOMPARE(screen->parentWidget(), stack);
    auto *second = qobject_cast<Screen *>(stack->widget(1));
    QVERIFY(second);
    QCOMPARE(QString::fromUtf8(second->wallData.name), QString("墙 B"));
}

void TestPageWalls::matricesOnly()
{
    QVERIFY(PageFixtureDb::addMatrix(4, "Matrix N", nullptr));
    QVERIFY(PageFixtureDb::addMatrix(3, "Matrix M", "127.0.0.31"));
    PageWidget p(1, 0, page(kStack));
    MyWallStackedWidget *stack = stackOf(p);
    // In table order, the one without an output too.
    QCOMPARE(pagesOf(stack), QStringList({"0 3", "0 4"}));
    QCOMPARE(p.currentWallType(), 0);
    QCOMPARE(p.currentWallId(), 3);
    QCOMPARE(pageListOf(stack), QStringList({"0 0 3", "1 0 4"}));
    QCOMPARE(stack->currentWidget(), stack->widget(0));
}

// The page the stack lands on, at the start and after a data refresh: the first wall,
// else the first matrix with outputs, else the first page; the selector marks it. A
// matrix without outputs passed over is shown, with its notice, when chosen.
void TestPageWalls::landingPage_data()
{
    QTest::addColumn<bool>("withWall");
    QTest::addColumn<QStringList>("matrices"); // "id" without outputs, "id ip" with one
    QTest::addColumn<QString>("landing");
    QTest::addColumn<int>("index");
    QTest::newRow("empty default matrix first") << false << QStringList{"1", "3 127.0.0.31"} << "0 3" << 1;
    QTest::newRow("no matrix has outputs") << false << QStringList{"1", "4"} << "0 1" << 0;
    QTest::newRow("every matrix has outputs") << false << QStringList{"1 127.0.0.32", "3 127.0.0.31"} << "0 1" << 0;
    QTest::newRow("a wall before them") << true << QStringList{"1", "3 127.0.0.31"} << "1 7" << 0;
}

void TestPageWalls::landingPage()
{
    QFETCH(bool, withWall);
    QFETCH(QStringList, matrices);
    QFETCH(QString, landing);
    QFETCH(int, index);
    if (withWall)
        QVERIFY(PageFixtureDb::addWall(PageFixtureDb::kWallId, "Wall A"));
    for (const QString &matrix : matrices) {
        const QStringList parts = matrix.split(' ');
        const QByteArray output = parts.value(1).toLatin1();
        QVERIFY(PageFixtureDb::addMatrix(parts[0].toInt(), "Matrix", parts.size() > 1 ? output.constData() : nullptr));
    }
    PageWidget p(1, 0, page(kStack + "," + kSelector));
    MyWallStackedWidget *stack = stackOf(p);
    auto *selector = qobject_cast<ScreenButtonListFrame *>(p.findControl(CtScreenButtonGroup));
    QVERIFY(stack && selector);
    QString marks(stack->count(), QLatin1Char('1'));
    marks[index] = QLatin1Char('0');

    for (const bool refreshed : {false, true}) {
        QSignalSpy changes(&p, &PageWidget::signalWallChange);
        if (refreshed) {
            QVERIFY(refreshPages(p));
            QCOMPARE(changes.count(), 1);
            QCOMPARE(QString("%1 %2").arg(changes[0][0].toInt()).arg(changes[0][1].toInt()), landing);
        }
        QCOMPARE(QString("%1 %2").arg(p.currentWallType()).arg(p.currentWallId()), landing);
        QCOMPARE(stack->currentIndex(), index);
        QCOMPARE(pagesOf(stack).value(index), landing);
        QCOMPARE(marksOf(selector), marks);
    }
    if (index == 0)
        return;

    // The first entry chosen: its page, which has no outputs, asks for one.
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QTest::mouseClick(selector->buttonAt(0), Qt::LeftButton);
    QCOMPARE(stack->currentIndex(), 0);
    auto *empty = qobject_cast<Matrix *>(stack->currentWidget());
    QVERIFY(empty);
    QVERIFY(empty->cells.isEmpty());
    QVERIFY(redInTheMiddle(empty->grab().toImage()) > 50);
    QCOMPARE(marksOf(selector), QString("01"));
    p.hide();
}

void TestPageWalls::noStackNoPages()
{
    QVERIFY(m_db->fill());
    PageWidget p(1, 0, page(R"({"type":"SceneList","name":"s","w":100,"h":40})"));
    QCOMPARE(p.currentWallType(), -1);
    QCOMPARE(p.currentWallId(), -1);
    auto *strip = qobject_cast<SceneListFrame *>(p.findControl(CtSceneList));
    QVERIFY(strip);
    // Never told of a wall: it lists nothing (wall 7 has two scenes).
    QCOMPARE(strip->wallId(), -1);
    QCOMPARE(strip->listWidget()->count(), 0);
}

// The strip lists the scenes of the wall the page shows first.
void TestPageWalls::stripListsTheShownWall()
{
    QVERIFY(m_db->fill());
    PageWidget p(1, 0, page(kStack + R"(,{"type":"SceneList","name":"s","x":10,"y":320,"w":400,"h":90})"));
    auto *strip = qobject_cast<SceneListFrame *>(p.findControl(CtSceneList));
    QVERIFY(strip);
    QCOMPARE(strip->wallType(), 1);
    QCOMPARE(strip->wallId(), 7);
    // Read by the database thread.
    QTRY_VERIFY_WITH_TIMEOUT(!strip->reading(), kHangGuardMs);
    QCOMPARE(strip->listWidget()->count(), 2);
    QCOMPARE(strip->labelAt(0)->text(), QString("Scene 1"));
    QCOMPARE(strip->labelAt(1)->text(), QString("Scene 2"));
    QCOMPARE(strip->pageCount(), 1);
}

void TestPageWalls::onlyTheFirstStackIsFilled()
{
    QVERIFY(m_db->fill());
    PageWidget p(1, 0, page(kStack + "," + kStack));
    QCOMPARE(p.controls().size(), 2);
    auto *first = qobject_cast<MyWallStackedWidget *>(p.controls()[0].widget);
    auto *second = qobject_cast<MyWallStackedWidget *>(p.controls()[1].widget);
    QVERIFY(first && second);
    QCOMPARE(pagesOf(first), QStringList({"1 7", "0 3", "0 4"}));
    QCOMPARE(first->currentWidget(), first->widget(0));
    // The second one has no page to show.
    QCOMPARE(second->count(), 0);
    QVERIFY(second->pageList.empty());
    QCOMPARE(second->currentWidget(), nullptr);
}

void TestPageWalls::unreadableDatabase()
{
    QVERIFY(m_db->fill());
    DbPaths missing(m_env->path("none/Velstro.db"), m_env->path("none/Velstro_Log.db"));
    PageWidget p(1, 0, page(kStack));
    QCOMPARE(stackOf(p)->count(), 0);
    QCOMPARE(p.currentWallType(), -1);
    QCOMPARE(p.currentWallId(), -1);
    // Not read is not "no walls": the page set is read again, and built once the file
    // can be read.
    QVERIFY(p.pagesReading());
    QVERIFY(QDir().mkpath(m_env->path("none")));
    QVERIFY(QFile::copy(m_db->mainPath(), m_env->path("none/Velstro.db")));
    QTRY_VERIFY_WITH_TIMEOUT(!p.pagesReading(), kHangGuardMs);
    QCOMPARE(pagesOf(stackOf(p)), QStringList({"1 7", "0 3", "0 4"}));
    QCOMPARE(p.currentWallId(), PageFixtureDb::kWallId);
}

// refresh(0): the selector rebuilds its list, the stack is emptied with the current wall
// at -1, then refilled; the new first wall becomes current.
void TestPageWalls::refreshRefills()
{
    QVERIFY(m_db->fill());
    PageWidget p(1, 0, page(kStack + "," + kSelector));
    MyWallStackedWidget *stack = stackOf(p);
    auto *selector = qobject_cast<ScreenButtonListFrame *>(p.findControl(CtScreenButtonGroup));
    QVERIFY(stack && selector);
    QCOMPARE(pagesOf(stack), QStringList({"1 7", "0 3", "0 4"}));
    QCOMPARE(selector->entries().size(), 3);
    QVERIFY(PageFixtureDb::addWall(9, "Wall C", -1));

    const QList<QWidget *> before = widgetsOf(stack);
    QVector<int> seen; // the page's current wall id whenever the stack changes its page
    const QMetaObject::Connection watch =
        connect(stack, &QStackedWidget::currentChanged, this, [&] { seen.append(p.currentWallId()); });
    // The stack's pages whenever it reports a current page: it reports once, when every
    // page is in and it has chosen the one to land on.
    QStringList reported;
    const QMetaObject::Connection report = connect(stack, &MyWallStackedWidget::signalGetAudioModeData, this,
                                                   [&](int type, int id) {
                                                       reported.append(QString("%1 %2 of %3").arg(type).arg(id).arg(
                                                           stack->count()));
                                                   });
    QSignalSpy removed(stack, &QStackedWidget::widgetRemoved);
    QSignalSpy changes(&p, &PageWidget::signalWallChange);
    QVERIFY(refreshPages(p));
    disconnect(watch);
    disconnect(report);

    // The selector lists every wall and matrix again, the new wall first.
    QStringList entries;
    for (const WallButtonEntry &e : selector->entries())
        entries.append(QString("%1 %2 %3").arg(e.wallType).arg(e.id).arg(e.name));
    QCOMPARE(entries, QStringList({"1 9 Wall C", "1 7 Wall A", "0 3 Matrix M", "0 4 Matrix N"}));
    QCOMPARE(selector->listWidget()->count(), 4);
    QCOMPARE(selector->buttonAt(0)->text(), QString("Wall C"));
    // The old pages left the stack, and none of them came back.
    QCOMPARE(removed.count(), 3);
    for (QWidget *old : before)
        QVERIFY(!widgetsOf(stack).contains(old));
    QCOMPARE(reported, QStringList{"1 9 of 4"});
    QCOMPARE(pageListOf(stack), QStringList({"0 1 9", "1 1 7", "2 0 3", "3 0 4"}));
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen, QVector<int>(seen.size(), -1));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes[0], QVariantList({1, 9}));
    QCOMPARE(p.currentWallType(), 1);
    QCOMPARE(p.currentWallId(), 9);
    QCOMPARE(pagesOf(stack), QStringList({"1 9", "1 7", "0 3", "0 4"}));
    QCOMPARE(stack->currentIndex(), 0);
}

// The canvases refresh(0) removed go: a stale one would keep answering plan steps and
// peer changes, and its windows would keep their previews registered.
void TestPageWalls::refreshDeletesOldCanvases()
{
    QVERIFY(m_db->fill());
    PlainVideoViews plainViews;
    UIData::instance()->setPreviewVal(1, 1);
    std::vector<SourceInfo> &known = *DevsMantain::instance()->sources();
    const std::vector<SourceInfo> saved = known;
    QSet<StreamView *> registered;
    UnitWindow::setPreviewRegistry(
        {[&](StreamView *view, QString, QString, int, QString, int, bool) { registered.insert(view); },
         [&](StreamView *view, QString, QString, int, int, bool) { registered.remove(view); }});
    auto restore = qScopeGuard([&] {
        UnitWindow::setPreviewRegistry({});
        known = saved;
    });
    for (int n : {1, 2}) {
        SourceInfo source;
        std::memset(&source, 0, sizeof source);
        std::snprintf(source.id, sizeof source.id, "src-%d", n);
        std::snprintf(source.name, sizeof source.name, "Encoder %d", n);
        std::snprintf(source.ip, sizeof source.ip, "127.0.0.%d", 40 + n);
        source.type = 1;
        source.width = 1920;
        source.height = 1080;
        source.fps = 30;
        std::snprintf(source.media_url, sizeof source.media_url, "rtsp://127.0.0.%d/main", 40 + n);
        std::snprintf(source.sub_media_url, sizeof source.sub_media_url, "rtsp://127.0.0.%d/sub", 40 + n);
        known.push_back(source);
        WindowInfo row = windowInfo(n, PageFixtureDb::kWallId, n, source.id);
        row.left = (n - 1) * 1920;
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
    }

    PageWidget p(1, 0, page(kStack + "," + kSelector));
    MyWallStackedWidget *stack = stackOf(p);
    QVERIFY(stack);
    QPointer<Screen> old = qobject_cast<Screen *>(stack->widget(0));
    QVERIFY(old);
    QResizeEvent layout(QSize(400, 300), QSize(0, 0));
    QCoreApplication::sendEvent(old, &layout);
    // Laid out once the database thread has read its rows.
    QTRY_COMPARE(old->windows.size(), 2);
    const QSet<StreamView *> oldViews = registered;
    QCOMPARE(oldViews.size(), 2);

    QVERIFY(refreshPages(p));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    QVERIFY((registered & oldViews).isEmpty());
    // The new canvas of the same wall is in the stack.
    QVERIFY(qobject_cast<Screen *>(stack->widget(0)));
}

// The same for a matrix page: the old Matrix goes with its output canvases and their
// windows, whose previews leave the registry; the stack shows a new one of that matrix.
void TestPageWalls::refreshDeletesOldMatrix()
{
    QVERIFY(m_db->fill());
    PlainVideoViews plainViews;
    const int previews = UIData::instance()->getPreviewVal(1);
    UIData::instance()->setPreviewVal(1, 1);
    std::vector<SourceInfo> &known = *DevsMantain::instance()->sources();
    const std::vector<SourceInfo> saved = known;
    QSet<StreamView *> registered;
    CanvasWindow::setPreviewRegistry(
        {[&](StreamView *view, QString, QString, int, QString, int, bool) { registered.insert(view); },
         [&](StreamView *view, QString, QString, int, int, bool) { registered.remove(view); }});
    auto restore = qScopeGuard([&] {
        CanvasWindow::setPreviewRegistry({});
        known = saved;
        UIData::instance()->setPreviewVal(1, previews);
    });
    SourceInfo source;
    std::memset(&source, 0, sizeof source);
    std::strcpy(source.id, "src-1");
    std::strcpy(source.name, "Encoder 1");
    std::strcpy(source.ip, "127.0.0.41");
    source.type = 1;
    source.width = 1920;
    source.height = 1080;
    source.fps = 30;
    std::strcpy(source.media_url, "rtsp://127.0.0.41/main");
    std::strcpy(source.sub_media_url, "rtsp://127.0.0.41/sub");
    known.push_back(source);
    for (int id : {0, 1}) {
        WindowInfo row = windowInfo(id, PageFixtureDb::kMatrixWithOutput, id + 1, source.id);
        std::strcpy(row.ip, "127.0.0.31");
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    }

    PageWidget p(1, 0, page(kStack));
    MyWallStackedWidget *stack = stackOf(p);
    QVERIFY(stack);
    QCOMPARE(pagesOf(stack), QStringList({"1 7", "0 3", "0 4"}));
    QPointer<Matrix> old = qobject_cast<Matrix *>(stack->widget(1));
    QVERIFY(old);
    QCOMPARE(old->cells.size(), 1);
    QPointer<MatrixScreen> oldCell = old->cells.first();
    QResizeEvent layout(QSize(200, 120), QSize(0, 0));
    QCoreApplication::sendEvent(oldCell, &layout);
    QTRY_COMPARE(oldCell->windows.size(), 2);
    QPointer<MatrixUnitWindow> oldWindow = oldCell->windows.first().first;
    const QSet<StreamView *> oldViews = registered;
    QCOMPARE(oldViews.size(), 2);

    QVERIFY(refreshPages(p));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    QVERIFY(oldCell.isNull());
    QVERIFY(oldWindow.isNull());
    QVERIFY((registered & oldViews).isEmpty());
    auto *fresh = qobject_cast<Matrix *>(stack->widget(1));
    QVERIFY(fresh);
    QCOMPARE(fresh->wallId, PageFixtureDb::kMatrixWithOutput);
    QCOMPARE(fresh->cells.size(), 1);
}

// A click on the selector's second button (the matrix with an output) brings its page to
// the front of the stack; the first button then brings the wall back.
void TestPageWalls::selectorBringsWallToFront()
{
    QVERIFY(m_db->fill());
    PageWidget p(1, 0, page(kStack + "," + kSelector));
    MyWallStackedWidget *stack = stackOf(p);
    auto *selector = qobject_cast<ScreenButtonListFrame *>(p.findControl(CtScreenButtonGroup));
    QVERIFY(stack && selector);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QVERIFY(selector->isVisible());
    QCOMPARE(stack->currentIndex(), 0);
    QSignalSpy changes(&p, &PageWidget::signalWallChange);

    QTest::mouseClick(selector->buttonAt(1), Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes[0], QVariantList({0, PageFixtureDb::kMatrixWithOutput}));
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(p.currentWallType(), 0);
    QCOMPARE(p.currentWallId(), PageFixtureDb::kMatrixWithOutput);
    QCOMPARE(marksOf(selector), QString("101"));

    // The current entry clicked again: no page change, and it stays marked.
    QTest::mouseClick(selector->buttonAt(1), Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(marksOf(selector), QString("101"));

    QTest::mouseClick(selector->buttonAt(0), Qt::LeftButton);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(p.currentWallId(), PageFixtureDb::kWallId);
    QCOMPARE(marksOf(selector), QString("011"));
}

void TestPageWalls::refreshOtherValues()
{
    QVERIFY(m_db->fill());
    PageWidget p(1, 0, page(kStack));
    MyWallStackedWidget *stack = stackOf(p);
    const QList<QWidget *> before = widgetsOf(stack);
    QWidget *shown = stack->currentWidget();
    QSignalSpy removed(stack, &QStackedWidget::widgetRemoved);
    QSignalSpy reports(stack, &MyWallStackedWidget::signalGetAudioModeData);
    QSignalSpy changes(&p, &PageWidget::signalWallChange);
    p.refresh(1); // no preview strip on this page
    p.refresh(2);
    p.refresh(-1);
    // The stack is left alone: same pages, same one shown, nothing announced.
    QCOMPARE(widgetsOf(stack), before);
    QCOMPARE(stack->currentWidget(), shown);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(reports.count(), 0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(p.currentWallId(), 7);
    QCOMPARE(stack->count(), 3);
}

// refresh(1) rebuilds the preview strip's tiles from the source table; the walls stay.
void TestPageWalls::refreshReloadsPreviewStrip()
{
    PlainVideoViews plainViews;
    QCOMPARE(m_db->mainExec("INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', 'x')"), 0);
    QVERIFY(PageFixtureDb::addWall(7, "Wall A"));
    PageWidget p(1, 0, page(kStack + R"(,{"type":"SourceTab","name":"t","w":300,"h":400,"show_item_num":4})"));
    auto *strip = qobject_cast<PreviewFrame *>(p.findControl(CtPreviewFrame));
    QVERIFY(strip);
    QCOMPARE(strip->tileCount(), 0);
    for (int n = 1; n <= 3; ++n) {
        const DataQRM_Source_DevInfo row = PageFixtureDb::encoderRow(n);
        QCOMPARE(SQLiteDB::SourceTable().add(&row, 0), 0);
    }
    MyWallStackedWidget *stack = stackOf(p);
    const QList<QWidget *> before = widgetsOf(stack);
    QSignalSpy removed(stack, &QStackedWidget::widgetRemoved);
    QSignalSpy reports(stack, &MyWallStackedWidget::signalGetAudioModeData);
    p.refresh(1);
    QCOMPARE(strip->tileCount(), 3);
    QCOMPARE(widgetsOf(stack), before);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(reports.count(), 0);
    QCOMPARE(p.currentWallId(), 7);
}

// A 1920 x 1080 design on the 800 x 576 page, turned to 576 x 800: the strips take
// their scaled geometry and then their new sizes (the preview strip keeps the frame size
// it is given).
void TestPageWalls::rotationResizesStrips()
{
    bool portrait = false;
    PageEnv::setPortraitProbe([&portrait] { return portrait; });
    PageWidget p(1, 0,
                 page(R"({"type":"Page","w":1920,"h":1080},)"
                      R"({"type":"SceneList","name":"s","x":350,"y":840,"w":1200,"h":90},)"
                      R"({"type":"Screenbuttongroup","name":"g","x":20,"y":70,"w":1400,"h":50},)"
                      R"({"type":"SourceTab","name":"t","x":20,"y":180,"w":310,"h":650})"));
    auto *container = p.controls()[0].widget;
    auto *strip = qobject_cast<SceneListFrame *>(p.findControl(CtSceneList));
    auto *selector = qobject_cast<ScreenButtonListFrame *>(p.findControl(CtScreenButtonGroup));
    QVERIFY(strip && selector);
    QCOMPARE(container->geometry(), QRect(145, 448, 500, 48));
    QCOMPARE(strip->geometry(), QRect(0, 0, 500, 48));
    QCOMPARE(selector->geometry(), QRect(8, 37, 583, 26));
    auto *preview = qobject_cast<PreviewFrame *>(p.findControl(CtPreviewFrame));
    QVERIFY(preview);
    QCOMPARE(preview->size(), QSize(129, 346));
    QCOMPARE(QSize(selector->itemWidth(), selector->itemHeight()), QSize(105, 26));
    QCOMPARE(strip->frameSize(), QSize(500, 48));

    portrait = true;
    p.onAvailableGeometryChanged(QRect(0, 0, 800, 600));
    QCOMPARE(container->geometry(), QRect(104, 622, 360, 67));
    QCOMPARE(strip->geometry(), QRect(0, 0, 360, 67));
    // The strip's frame size and the thumbnail size computed from it (a column: width
    // 360 - 2 * 5, height (67 + 2 - 70) / 5 - 1).
    QCOMPARE(strip->frameSize(), QSize(360, 67));
    // Across the flow an item is the list's height less the list's 2 px item inset on
    // each side.
    QCOMPARE(strip->thumbSize(), strip->direction() ? QSize(350, -1) : QSize((360 - 78) / 5 - 1, 57 - 2 * 2));
    // The selector's new size and the entry size computed from it: (420 - 2 * 5 - 40) / 5 - 1.
    QCOMPARE(QSize(selector->stripWidth(), selector->stripHeight()), QSize(420, 36));
    QCOMPARE(QSize(selector->itemWidth(), selector->itemHeight()), QSize(73, 36));
    QCOMPARE(selector->listWidget()->size(), QSize(370, 36));
    QCOMPARE(selector->geometry(), QRect(6, 51, 420, 36));
    QCOMPARE(p.findControl(CtSourceTab)->geometry(), QRect(6, 133, 93, 481));
    QCOMPARE(preview->size(), QSize(93, 481)); // the strip's frame size
}

// A page file's split button and division button with counts of 100000, one click each:
// the wall's split grid and the matrix's division are cut to the 999 a side the
// operator's controls give (one log line each), and the matrix page still shows its one
// output.
void TestPageWalls::pageFileCountsAreCut()
{
    QVERIFY(m_db->fill());
    const QByteArray split = R"({"type":"GridSettingButton","name":"split","x":10,"y":370,"w":50,"h":20,)"
                             R"("grid_layout":{"standard":1,"gridmode":0,"row":100000,"col":100000}})";
    const QByteArray division = R"({"type":"MatrixDivBtn","name":"div","x":70,"y":370,"w":50,"h":20,)"
                                R"("row":100000,"col":100000})";
    PageWidget p(1, 0, page(kStack + "," + split + "," + division));
    MyWallStackedWidget *stack = stackOf(p);
    QVERIFY(stack);
    auto *screen = qobject_cast<Screen *>(stack->widget(0));
    auto *matrix = qobject_cast<Matrix *>(stack->widget(1));
    QVERIFY(screen && matrix);
    const QList<GridSettingButton *> splitButtons = p.findChildren<GridSettingButton *>();
    const QList<ShowNumButton *> divisionButtons = p.findChildren<ShowNumButton *>();
    QCOMPARE(splitButtons.size(), 1);
    QCOMPARE(divisionButtons.size(), 1);
    QCOMPARE(divisionButtons.first()->row, 100000);
    screen->resize(400, 300);
    QResizeEvent layout(QSize(400, 300), QSize(0, 0));
    QCoreApplication::sendEvent(screen, &layout);

    LogCapture log;
    QCOMPARE(p.currentWallType(), 1);
    splitButtons.first()->click();
    QCOMPARE(screen->gridRows, 999);
    QCOMPARE(screen->gridCols, 999);
    QVERIFY(screen->splitRowLines.size() <= 1000);
    QVERIFY(screen->splitColumnLines.size() <= 1000);
    QCOMPARE(log.count(QStringLiteral("cut to")), 1);

    emit p.signalWallChange(0, PageFixtureDb::kMatrixWithOutput);
    QCOMPARE(stack->currentWidget(), matrix);
    divisionButtons.first()->click();
    QCOMPARE(matrix->matrixInfo.row, 999);
    QCOMPARE(matrix->matrixInfo.col, 999);
    QCOMPARE(matrix->cells.size(), 1);
    QCOMPARE(matrix->cells.first()->outputIp, QString("127.0.0.31"));
    QCOMPARE(log.count(QStringLiteral("cut to")), 2);
}

namespace {

// The largest wall the creation dialog makes, split 999 x 999 on every screen.
WallData largestWall(int id)
{
    WallData wall = largestDialogWall(id, "Largest");
    wall.grid_mode = 1;
    wall.grid_row = wall.grid_col = 999;
    return wall;
}

struct WallPageBuild
{
    qint64 ms = -1;
    int rowLines = 0;
    int columnLines = 0;
    QSize wallSize;
    int sizeLines = 0; // log lines of the cut stored sizes
};

} // namespace

// A stored wall of 2^31 - 1 rows and pixels high, split 999 x 999 on every screen, once
// built 2^31 split bands at every start. Its page now costs about what the page of the
// largest wall the creation dialog makes does (measured in the same run), with one log
// line, and that wall's page is as before.
void TestPageWalls::storedWallSizesCostWhatTheLargestWallDoes()
{
    constexpr int kWall = 12;
    WallData wall = largestWall(kWall);
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    const auto build = [this] {
        WallPageBuild out;
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        PageWidget p(1, 0, page(kStack));
        MyWallStackedWidget *stack = stackOf(p);
        auto *screen = stack ? qobject_cast<Screen *>(stack->widget(0)) : nullptr;
        if (!screen)
            return out;
        p.show();
        // A hang guard only: the largest wall's page takes under a second.
        if (!QTest::qWaitFor([screen] { return !screen->splitColumnLines.isEmpty(); }, 240000))
            return out;
        out.ms = clock.elapsed();
        out.rowLines = screen->splitRowLines.size();
        out.columnLines = screen->splitColumnLines.size();
        out.wallSize = QSize(screen->wallWidth, screen->wallHeight);
        out.sizeLines = log.count(QStringLiteral("wall 12: stored sizes"));
        return out;
    };

    const WallPageBuild largest = build();
    QVERIFY(largest.ms >= 0);
    QCOMPARE(largest.wallSize, QSize(76800, 43200));
    QCOMPARE(largest.sizeLines, 0);
    // 20 x 999 bands, every 2 pixels high; those near a screen border meet on it.
    QVERIFY2(largest.rowLines > 10000 && largest.rowLines <= 20 * 999 + 1, qPrintable(QString::number(largest.rowLines)));

    QVERIFY(m_db->mainExec("UPDATE dp_wall SET rows = 2147483647, ledh = 2147483647 WHERE id = 12") == 0);
    const WallPageBuild stored = build();
    QVERIFY(stored.ms >= 0);
    qInfo("largest dialog-made wall page: %lld ms; stored rows and height 2^31 - 1: %lld ms", largest.ms, stored.ms);
    QCOMPARE(stored.sizeLines, 1);
    QCOMPARE(stored.wallSize, largest.wallSize);
    QCOMPARE(stored.rowLines, largest.rowLines);
    QCOMPARE(stored.columnLines, largest.columnLines);
    // About the same cost (uncut: minutes); the factor leaves room for a loaded machine.
    QVERIFY2(stored.ms <= 10 * std::max<qint64>(largest.ms, 1),
             qPrintable(QStringLiteral("%1 ms against %2 ms").arg(stored.ms).arg(largest.ms)));
}

// A matrix without outputs gets its own page, which asks in red for an output to be
// bound. Chosen in the selector, it is the page the panel's clear buttons reach: the wall
// shown before hears nothing and keeps its windows. Once an output is bound, the page the
// refresh builds shows it.
void TestPageWalls::matrixWithoutOutputsHasItsPage()
{
    PlainVideoViews plainViews;
    const int previews = UIData::instance()->getPreviewVal(1);
    UIData::instance()->setPreviewVal(1, 0);
    std::vector<SourceInfo> &known = *DevsMantain::instance()->sources();
    const std::vector<SourceInfo> saved = known;
    known = {tinySource("src-1")};
    auto restore = qScopeGuard([&] {
        known = saved;
        UIData::instance()->setPreviewVal(1, previews);
    });
    std::vector<std::unique_ptr<FakeNode>> decoders;
    int seen[4] = {};
    for (int host = 11; host <= 14; ++host) {
        decoders.emplace_back(new FakeNode(fakeAddr(host)));
        QVERIFY(decoders.back()->listenCommands());
    }
    const auto drainDecoders = [&] {
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << commandsUntilFence(*decoders[size_t(i)], &seen[i]);
        return out;
    };
    constexpr int kWall = 9;
    WallData wall = wall2x2(kWall, "Wall Z");
    wall.place_id = 1;
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    for (int cell = 0; cell < 4; ++cell)
        QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWall, fakeAddr(11 + cell).toLatin1().constData(), cell / 2,
                                                       cell % 2),
                 0);
    for (int id : {0, 1}) {
        WindowInfo row = windowInfo(id, kWall, id + 1, "src-1");
        row.left = id * 1920;
        QCOMPARE(SQLiteDB::WallWindowTable().Create_Window(&row), 0);
    }
    QVERIFY(PageFixtureDb::addMatrix(PageFixtureDb::kMatrixWithoutOutput, "Matrix N", nullptr));
    const QByteArray clearButtons = R"(,{"type":"FeatureButton","name":"clear","x":420,"y":10,"w":60,"h":30,)"
                                    R"("feature_type":11},)"
                                    R"({"type":"FeatureButton","name":"clearAll","x":420,"y":50,"w":60,"h":30,)"
                                    R"("feature_type":12})";
    PageWidget p(1, 0, page(kStack + "," + kSelector + clearButtons));
    MyWallStackedWidget *stack = stackOf(p);
    auto *selector = qobject_cast<ScreenButtonListFrame *>(p.findControl(CtScreenButtonGroup));
    QVERIFY(stack && selector);
    QCOMPARE(pagesOf(stack), QStringList({"1 9", "0 4"}));
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    auto *screen = qobject_cast<Screen *>(stack->widget(0));
    QVERIFY(screen);
    QTRY_COMPARE(screen->restored, 1);
    QCOMPARE(screen->windows.size(), 2);
    drainDecoders();

    QTest::mouseClick(selector->buttonAt(1), Qt::LeftButton);
    QCOMPARE(p.currentWallType(), 0);
    QCOMPARE(p.currentWallId(), PageFixtureDb::kMatrixWithoutOutput);
    auto *matrix = qobject_cast<Matrix *>(stack->currentWidget());
    QVERIFY(matrix);
    QCOMPARE(matrix->wallId, PageFixtureDb::kMatrixWithoutOutput);
    QVERIFY(matrix->cells.isEmpty());

    // The notice, red, over the middle of the page.
    const QImage shot = matrix->grab().toImage();
    QVERIFY(keepArtifact(shot, QStringLiteral("matrix_without_outputs.png")));
    const int red = redInTheMiddle(shot);
    QVERIFY2(red > 50, qPrintable(QString::number(red)));

    QStringList pressed;
    for (const ControlRecord &record : p.controls()) {
        if (record.name == QLatin1String("clear") || record.name == QLatin1String("clearAll")) {
            QTest::mouseClick(record.widget, Qt::LeftButton);
            pressed << record.name;
        }
    }
    QCOMPARE(pressed, QStringList({"clear", "clearAll"}));
    QCOMPARE(drainDecoders(), QStringList());
    QCOMPARE(screen->windows.size(), 2);
    std::vector<WindowInfo> rows;
    SQLiteDB::WallWindowTable().Get_Windows(kWall, 0, rows);
    QCOMPARE(int(rows.size()), 2);

    QVERIFY(bindOutput(PageFixtureDb::kMatrixWithoutOutput, 31));
    QVERIFY(refreshPages(p));
    QCOMPARE(pagesOf(stack), QStringList({"1 9", "0 4"}));
    auto *fresh = qobject_cast<Matrix *>(stack->widget(1));
    QVERIFY(fresh);
    QCOMPARE(fresh->cells.size(), 1);
    QCOMPARE(fresh->cells.first()->outputIp, fakeAddr(31));
    p.hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A drop on the canvas turns its audio on; the page's switch turns it off: the node that
// plays it hears closeaudio and the panel's "Audio on" button shows off at once, on a
// matrix output as on a wall.
void TestPageWalls::audioButtonFollowsTheCanvas_data()
{
    QTest::addColumn<bool>("wall");
    QTest::newRow("matrix output") << false;
    QTest::newRow("wall") << true;
}

void TestPageWalls::audioButtonFollowsTheCanvas()
{
    QFETCH(bool, wall);
    PlainVideoViews plainViews;
    const int previews = UIData::instance()->getPreviewVal(1);
    UIData::instance()->setPreviewVal(1, 0);
    std::vector<SourceInfo> &known = *DevsMantain::instance()->sources();
    const std::vector<SourceInfo> saved = known;
    // A wall cell takes a source of at least 64 pixels a side.
    SourceInfo source = tinySource("src-1");
    if (wall) {
        source.width = source.sub_width = 1280;
        source.height = source.sub_height = 720;
    }
    known = {source};
    UIData::instance()->setCurrentSource(source);
    auto restore = qScopeGuard([&] {
        known = saved;
        UIData::instance()->setPreviewVal(1, previews);
        WallCursor::setReader({});
    });
    // The matrix output's decoder plays its audio; a wall's audio goes to its audio node.
    FakeNode player(fakeAddr(wall ? 33 : 32));
    QVERIFY(player.listenCommands());
    int seen = 0;
    if (wall) {
        QVERIFY(PageFixtureDb::addWall(PageFixtureDb::kWallId, "Wall A"));
        WallAudioNode audio;
        std::memset(&audio, 0, sizeof audio);
        audio.wall_id = PageFixtureDb::kWallId;
        std::strcpy(audio.ip, player.ip().toLatin1().constData());
        QCOMPARE(SQLiteDB::WallAudioNodeTable().insertOne(&audio), 0);
    } else {
        QVERIFY(PageFixtureDb::addMatrix(PageFixtureDb::kMatrixWithOutput, "Matrix M", nullptr));
        QVERIFY(bindOutput(PageFixtureDb::kMatrixWithOutput, 32));
    }
    const QByteArray audioControls = R"(,{"type":"AudioButton","name":"a","x":420,"y":10,"w":100,"h":40},)"
                                     R"({"type":"WallAudioSwitchWidget","name":"s","x":420,"y":60,"w":100,"h":40})";
    PageWidget p(1, 0, page(kStack + audioControls));
    MyWallStackedWidget *stack = stackOf(p);
    QVERIFY(stack);
    auto *button = qobject_cast<MyStatusButton *>(p.findControl(40));
    auto *toggle = qobject_cast<MySwitchButton *>(p.findControl(39));
    QVERIFY(button && toggle);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    CanvasScreen *canvas = nullptr;
    std::function<int()> windowCount;
    if (wall) {
        auto *screen = qobject_cast<Screen *>(stack->currentWidget());
        QVERIFY(screen);
        QTRY_COMPARE(screen->restored, 1);
        canvas = screen;
        windowCount = [screen] { return int(screen->windows.size()); };
    } else {
        auto *matrix = qobject_cast<Matrix *>(stack->currentWidget());
        QVERIFY(matrix);
        QCOMPARE(matrix->cells.size(), 1);
        MatrixScreen *cell = matrix->cells.first();
        QTRY_VERIFY(cell->windowsLoaded);
        QCOMPARE(matrix->currentCell, cell);
        canvas = cell;
        windowCount = [cell] { return int(cell->windows.size()); };
    }
    commandsUntilFence(player, &seen);

    const QPoint cursor = canvas->mapToGlobal(canvas->rect().center());
    WallCursor::setReader([cursor] { return cursor; });
    stack->slotOnDragSignalEnd(QRect(0, 0, 100, 60), nullptr, 0);
    QCOMPARE(windowCount(), 1);
    QCOMPARE(canvas->audioState.status, 1);
    QCOMPARE(button->status(), 1);
    QVERIFY(toggle->isChecked());
    commandsUntilFence(player, &seen);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->isChecked());
    QCOMPARE(canvas->audioState.status, 0);
    QCOMPARE(button->status(), 0);
    QStringList cmds;
    for (const QString &text : commandsUntilFence(player, &seen))
        cmds << QJsonDocument::fromJson(text.toUtf8()).object().value("cmd").toString();
    QCOMPARE(cmds, QStringList{"closeaudio"});
    p.hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestPageWalls)
#include "tst_pagewalls.moc"
