// Putting sources on a matrix output: source-tree drops on the canvas, preview-strip drops
// the page routes to it, bands drawn with the mouse, source names dropped on a window, and
// the replacement of a window's source they lead to. The output is a fake decoder on
// 127.0.71.41:6004.
#include "matrix/matrixscreen.h"

#include "base/helpers.h"
#include "core/uidata.h"
#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/matrixwindowtable.h"
#include "db/outputtable.h"
#include "matrix/matrixunitwindow.h"
#include "net/devsmantain.h"
#include "preview/videoclientmanager.h"
#include "preview/videoview.h"
#include "wall/commandmirror.h"
#include "wall/cursorposition.h"
#include "wall/wallcommands.h"

#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "infoprompt.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "syncpeers.h"
#include "testenv.h"

#include <QApplication>
#include <QDataStream>
#include <QDropEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kBlock = FakeNodeBlock::MatrixDrops;
// init() stores the matrix under this id, showCanvas() binds the output to it and rowText()
// filters on it, so all three must use the same constant.
constexpr int kMatrixId = 6;
// The format Qt's item views give to their drags. itemBytes() writes the matching layout, and
// drop() uses this format unless told otherwise.
const char kModelList[] = "application/x-qabstractitemmodeldatalist";

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

// All records share one device and address and differ by id, type and main-stream size. The
// defaults make a main-stream load of 1920 x 1080 x 30 = 62,208,000, half the capacity of model
// 49, while the sub stream is 640 x 360 for every source, which replacementOnTwoWindows() depends
// on.
SourceInfo sourceRecord(const char *id, int type = 1, int width = 1920, int height = 1080, int fps = 30)
{
    SourceInfo s;
    // Zeroing comes first because strncpy writes no terminator when the id fills the length it is
    // given; the last byte left untouched then ends the string.
    std::memset(&s, 0, sizeof s);
    s.dev_id = 30;
    std::strncpy(s.id, id, sizeof s.id - 1);
    std::snprintf(s.name, sizeof s.name, "name-%s", id);
    std::strcpy(s.ip, "10.0.0.7");
    s.type = type;
    s.width = width;
    s.height = height;
    s.fps = fps;
    s.sub_width = 640;
    s.sub_height = 360;
    std::snprintf(s.media_url, sizeof s.media_url, "rtsp://10.0.0.7/%s/main", id);
    std::snprintf(s.sub_media_url, sizeof s.sub_media_url, "rtsp://10.0.0.7/%s/sub", id);
    s.b_audio = 1;
    return s;
}

// The bytes a source tree's drag carries: one item per entry, role 0 the name, role 256
// the id (left out when empty).
QByteArray itemBytes(const QStringList &ids)
{
    // An empty id still yields an item with a row, a column and role 0, so a test can send data
    // that parses well but names no source.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    int row = 0;
    for (const QString &id : ids) {
        QMap<int, QVariant> roles{{0, QStringLiteral("name-") + id}};
        if (!id.isEmpty())
            roles.insert(256, id);
        // Qt's own item drags write row, column and role map in this order for each item. The
        // column is 0 because a tree's name sits in the first one.
        out << row++ << 0 << roles;
    }
    return bytes;
}

// "a, b, c" as one text column "a|b|c" (the row reader gives the first column only).
QString joined(const char *columns)
{
    // "win_id, status" becomes "win_id || '|' || status". The split needs exactly a comma and a
    // space between names. In SQL a NULL in one column makes the whole text NULL, not just that
    // part.
    return QString::fromLatin1(columns).split(QStringLiteral(", ")).join(QStringLiteral(" || '|' || "));
}

} // namespace

// The environment, views and fake decoder live for the whole run, while the database and the
// recorded lists start afresh for each test. Every canvas is a local of its test function, so it
// is destroyed before cleanup() drops the database it worked on.
class TestMatrixScreenDrops : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void treeDropOnAFreeCell();
    void dropPoints_data();
    void dropPoints();
    void outputWithoutSplitGrid_data();
    void outputWithoutSplitGrid();
    void dropOnAWindow_data();
    void dropOnAWindow();
    void droppedDataThatOpensNothing_data();
    void droppedDataThatOpensNothing();
    void stripDrop();
    void band_data();
    void band();
    void bandWithoutCurrentSource();
    void pressOnAWindowDrawsNothing();
    void replacementOverCapacity();
    void replacementAtTheCapacity_data();
    void replacementAtTheCapacity();
    void replacementOnTwoWindows();
    void replacementFollowsTheAudio();
    void nameDroppedOnAWindow();
    void switchPreview();
    void screenshot();

private:
    // A shown canvas of canvasSize on a 1920 x 1080 output of model 53 with a 2 x 2 grid.
    void showCanvas(MatrixScreen &canvas, QSize canvasSize = QSize(1920, 1080), int model = 53);
    // Sends the enter and drop events straight to the canvas, with no real drag. canvasPoint is in
    // canvas pixels, which are output pixels only when the canvas is 1920 x 1080.
    void drop(MatrixScreen &canvas, const QByteArray &bytes, QPoint canvasPoint, const QString &format = kModelList);
    void mouse(MatrixScreen &canvas, QEvent::Type type, QPoint canvasPoint);
    QList<QJsonObject> drain();
    QStringList prompts();
    QString rowText(int id);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<PlainVideoViews> m_views;
    std::unique_ptr<FakeNode> m_node;
    // Handed to commandsUntilFence() on every drain. It lives as long as the node, so init()
    // leaves it alone.
    int m_seen = 0;
    // One "wallId|wallType|outputIp|json" entry per command the mirror sender was given, in call
    // order.
    QStringList m_mirror;
    // The preview calls in order: "start ip key url" or "stop key". The order matters to
    // switchPreview().
    QStringList m_registry;
    // Collects prompts as "title|text" instead of showing them. It is installed by address, so
    // cleanupTestCase() takes it out again before this object ends.
    InfoPrompt m_prompt;
    // The global position that the installed cursor reader reports in place of the real mouse;
    // drop() sets it.
    QPoint m_cursor;
};

// The environment is built before anything else touches UIData or the views, and cleanupTestCase()
// takes things down in the reverse order.
void TestMatrixScreenDrops::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    UIData::instance()->setLanguage(0);
    m_views.reset(new PlainVideoViews);
    m_node.reset(new FakeNode(addr(41)));
    QVERIFY(m_node->listenCommands());
    Prompt::install(&m_prompt);
    // The lambda reads m_cursor at each call, so a test only has to change the field. It holds
    // this object's pointer, which is why cleanupTestCase() replaces it with an empty reader.
    WallCursor::setReader([this] { return m_cursor; });
}

void TestMatrixScreenDrops::cleanupTestCase()
{
    WallCursor::setReader({});
    Prompt::install(nullptr);
    m_node.reset();
    m_views.reset();
    m_env.reset();
}

// Builds the state each test may count on: a new database holding one 1 x 1 matrix, empty records,
// source mode 0, previews on, no current source and four known sources.
void TestMatrixScreenDrops::init()
{
    m_db.reset(new FreshDb);
    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = kMatrixId;
    std::strcpy(matrix.name, "M6");
    matrix.row = 1;
    matrix.col = 1;
    QCOMPARE(SQLiteDB::MatrixTable().insertOne(matrix), 0);
    m_prompt.shown.clear();
    m_mirror.clear();
    m_registry.clear();
    // UIData is one shared instance, so whatever a test sets there would carry over. The preview
    // setting is restored here too, after screenshot() has turned it off.
    UIData::instance()->setSourceMode(0);
    UIData::instance()->setPreviewVal(1, 1);
    // A zeroed record stands for "no source selected"; bandWithoutCurrentSource() relies on this
    // without setting it itself.
    SourceInfo none;
    std::memset(&none, 0, sizeof none);
    UIData::instance()->setCurrentSource(none);
    // The sender only notes the command and reports success, so mirrored traffic can be compared
    // as text without a peer to receive it.
    CommandMirror::setSender([this](QJsonObject &obj, int wallId, int wallType, const QString &outputIp) {
        m_mirror << QStringLiteral("%1|%2|%3|%4")
                        .arg(wallId)
                        .arg(wallType)
                        .arg(outputIp, QString::fromUtf8(WallCommands::wireText(obj)));
        return true;
    });
    // The registry callbacks write down what would be started or stopped, so no video stream has
    // to exist for a preview to be checked.
    CanvasWindow::setPreviewRegistry(
        {[this](StreamView *, QString ip, QString id, int, QString url, int streamType, bool) {
             m_registry << QStringLiteral("start %1 %2 %3").arg(ip, VideoClientManager::streamKey(id, streamType), url);
         },
         [this](StreamView *, QString, QString id, int, int streamType, bool) {
             m_registry << QStringLiteral("stop %1").arg(VideoClientManager::streamKey(id, streamType));
         }});
    std::vector<SourceInfo> &sources = *DevsMantain::instance()->sources();
    // Drops by id and by name are looked up in this list. "nobody" is missing from it on purpose,
    // and "full" is too, since that record is passed straight to replaceWindowSource().
    sources = {sourceRecord("enc-1"), sourceRecord("enc-2"), sourceRecord("big", 1, 3840, 2160, 60),
               sourceRecord("t91", 91)};
    // Takes away commands left over from an earlier test, so the first count in the coming one
    // starts at zero.
    drain();
}

void TestMatrixScreenDrops::cleanup()
{
    CommandMirror::setSender({});
    CanvasWindow::setPreviewRegistry({});
    DevsMantain::instance()->sources()->clear();
    UIData::instance()->setSourceMode(0);
    // Objects given to deleteLater() are destroyed here rather than at some later event loop,
    // while the database still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    // A database mutex still held after the test fails that test here, instead of blocking
    // whichever one runs next.
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

// Stores the decoder and its binding, then shows a canvas on it and waits until it has loaded. The
// checks in here return only from this helper when they fail, so the calling test goes on and its
// own checks fail after it.
void TestMatrixScreenDrops::showCanvas(MatrixScreen &canvas, QSize canvasSize, int model)
{
    const QByteArray ip = addr(41).toLatin1();
    OutputNode node;
    std::memset(&node, 0, sizeof node);
    std::strcpy(node.ip, ip.constData());
    std::strcpy(node.name, "dec41");
    // The node and its binding below carry the same id, 141, and the same address; together they
    // tie the decoder to the matrix.
    node.id = 141;
    node.dev_model = model;
    node.width = 1920;
    node.height = 1080;
    QCOMPARE(SQLiteDB::OutputTable().insertNode(node), 0);
    MatrixOutputInfo bind;
    std::memset(&bind, 0, sizeof bind);
    bind.id = 141;
    bind.wall_id = kMatrixId;
    std::strcpy(bind.ip, ip.constData());
    bind.protocol = 1;
    QCOMPARE(SQLiteDB::MatrixOutputTable().bindOne(bind), 0);
    // The binding is read back so that the canvas gets the record the database returns, not the
    // partly filled one built above.
    MatrixOutputInfo output;
    QCOMPARE(SQLiteDB::MatrixOutputTable().getOne(kMatrixId, ip.toStdString(), output), 0);
    canvas.setOutputInfo(output);
    // Two rows and two columns over 1920 x 1080 give cells of 960 x 540, the rectangles the tests
    // expect opened windows to have.
    canvas.setGridInfo(1, 0, 2, 2, 1920, 1080, {});
    // The canvas size sets the scale: 480 x 270 makes one canvas pixel four output pixels, and the
    // default size makes them equal.
    canvas.resize(canvasSize);
    canvas.move(0, 0);
    canvas.show();
    // Loading the stored windows finishes some time after show(), so the test waits for it. A drop
    // sent earlier would meet a canvas that is not ready.
    QTRY_VERIFY(canvas.windowsLoaded);
    // Whatever loading sent is thrown away, from the decoder's side and from the mirror, so a test
    // sees only the commands it caused.
    drain();
    m_mirror.clear();
}

void TestMatrixScreenDrops::drop(MatrixScreen &canvas, const QByteArray &bytes, QPoint canvasPoint,
                                 const QString &format)
{
    // The cursor is set to the same spot as the event, so the canvas finds one answer whether it
    // reads the event or the cursor.
    m_cursor = canvas.mapToGlobal(canvasPoint);
    auto *mime = new QMimeData;
    mime->setData(format, bytes);
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(canvasPoint, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &enter);
    // This holds for damaged or empty data as well, so a refusal tested through this helper
    // happens at the drop and not at the entry.
    QVERIFY(enter.isAccepted());
    QDropEvent event(canvasPoint, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
    // Drag and drop events only point at the mime data and never own it, so it is freed here after
    // both have been handled.
    delete mime;
}

void TestMatrixScreenDrops::mouse(MatrixScreen &canvas, QEvent::Type type, QPoint canvasPoint)
{
    // Follows Qt's rules for the two button arguments: a move names no button as its cause but has
    // the left one held, and a release names the left one but has none held any more.
    QMouseEvent event(type, canvasPoint, canvas.mapToGlobal(canvasPoint),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
}

// Returns the commands that arrived since the last call, parsed. Text that is not a JSON object
// becomes an empty object and still counts, so a size check notices it.
QList<QJsonObject> TestMatrixScreenDrops::drain()
{
    QList<QJsonObject> out;
    for (const QString &text : commandsUntilFence(*m_node, &m_seen))
        out << QJsonDocument::fromJson(text.toUtf8()).object();
    return out;
}

QStringList TestMatrixScreenDrops::prompts()
{
    // Posted events are delivered first so that a prompt raised from a queued call is in the list.
    // The list is then emptied, so the next call reports only newer prompts.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QStringList out = m_prompt.shown;
    m_prompt.shown.clear();
    return out;
}

// The fields come in the order of the column list, so section 4 is the source id, which the
// replacement tests pick out. A window without a row gives an empty string.
QString TestMatrixScreenDrops::rowText(int id)
{
    return m_db
        ->mainRows(QString("SELECT " + joined("left, top, width, height, source_id, source_type, stream_type, protocol") + " FROM dp_matrix_window WHERE id = %1 AND wall_id = %2")
                       .arg(id)
                       .arg(kMatrixId))
        .value(0);
}

void TestMatrixScreenDrops::treeDropOnAFreeCell()
{
    MatrixScreen canvas;
    showCanvas(canvas, QSize(480, 270));
    QSignalSpy clicked(&canvas, &MatrixScreen::signalClicked);
    // Canvas (360, 60) times 4 is output (1440, 240), inside the top-right cell. The window takes
    // the whole cell, wherever in it the drop lands.
    drop(canvas, itemBytes({"enc-1"}), QPoint(360, 60));

    QCOMPARE(prompts(), QStringList());
    QCOMPARE(canvas.windows.size(), 1);
    QCOMPARE(canvas.windows[0].first->outputRect, QRect(960, 0, 960, 540));
    QCOMPARE(clicked.count(), 1);
    const QList<QJsonObject> got = drain();
    // Opening a window takes two commands, openwindow and then openaudio, which is why other tests
    // here expect a count of 2.
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0]["cmd"].toString(), QStringLiteral("openwindow"));
    QCOMPARE(got[0]["x"].toInt(), 960);
    QCOMPARE(got[0]["y"].toInt(), 0);
    QCOMPARE(got[0]["width"].toInt(), 960);
    QCOMPARE(got[0]["height"].toInt(), 540);
    QCOMPARE(got[0]["level"].toInt(), 0);
    QCOMPARE(got[1]["cmd"].toString(), QStringLiteral("openaudio"));
    // The mirror gets the same two commands. The first entry starts with matrix 6, wall type 0 and
    // the decoder's address.
    QCOMPARE(m_mirror.size(), 2);
    QVERIFY2(m_mirror[0].startsWith(QStringLiteral("%1|0|%2|{\"cmd\":\"openwindow\"").arg(kMatrixId).arg(addr(41))),
             qPrintable(m_mirror[0]));
    // Read as left, top, width, height, source id, source type, stream 0 (main) and protocol 1,
    // the protocol given to the binding in showCanvas().
    QCOMPARE(rowText(0), QStringLiteral("960|0|960|540|enc-1|0|0|1"));
}

// The cell covers x 960 to 1919 and y 0 to 539. A point on its edge pixels opens nothing, neither
// there nor in the neighbouring cell; (961, 100) and (1918, 538) are already inside.
void TestMatrixScreenDrops::dropPoints_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("opens");
    // Canvas pixels are output pixels here; the top-right cell is (960, 0, 960, 540).
    QTest::newRow("first pixel column of the cell") << QPoint(960, 100) << false;
    QTest::newRow("last pixel column of the cell") << QPoint(1919, 100) << false;
    QTest::newRow("first row") << QPoint(1200, 0) << false;
    QTest::newRow("one in from the first column") << QPoint(961, 100) << true;
    QTest::newRow("one in from the last column") << QPoint(1918, 538) << true;
}

void TestMatrixScreenDrops::dropPoints()
{
    QFETCH(QPoint, point);
    QFETCH(bool, opens);
    MatrixScreen canvas;
    showCanvas(canvas);
    drop(canvas, itemBytes({"enc-1"}), point);
    QCOMPARE(canvas.windows.size(), opens ? 1 : 0);
    QCOMPARE(drain().size(), opens ? 2 : 0);
}

void TestMatrixScreenDrops::outputWithoutSplitGrid_data()
{
    QTest::addColumn<QVector<QRect>>("custom");
    QTest::addColumn<QRect>("opened");
    // A freshly bound output is stored with no split grid: it takes windows over the
    // whole output until the operator splits it.
    QTest::newRow("no cells stored") << QVector<QRect>{} << QRect(0, 0, 1920, 1080);
    // One rectangle starts at a negative x and the other has no width. Neither counts as a cell,
    // so the output behaves as if none were stored.
    QTest::newRow("only refused cells") << QVector<QRect>{QRect(-1, 0, 100, 100), QRect(10, 10, 0, 50)}
                                        << QRect(0, 0, 1920, 1080);
    // One valid cell is enough to end the whole-output rule. The drop at (1500, 800) lies outside
    // it, and the null rectangle means that no window opens.
    QTest::newRow("a cell elsewhere") << QVector<QRect>{QRect(0, 0, 960, 540)} << QRect();
}

void TestMatrixScreenDrops::outputWithoutSplitGrid()
{
    QFETCH(QVector<QRect>, custom);
    QFETCH(QRect, opened);
    MatrixScreen canvas;
    showCanvas(canvas);
    // Replaces the 2 x 2 grid from showCanvas() with zero rows and columns, leaving the custom
    // list as the only possible source of cells.
    canvas.setGridInfo(0, 0, 0, 0, 1920, 1080, custom);
    drop(canvas, itemBytes({"enc-1"}), QPoint(1500, 800));
    QCOMPARE(canvas.windows.size(), opened.isNull() ? 0 : 1);
    if (opened.isNull()) {
        QCOMPARE(drain().size(), 0);
        return;
    }
    QCOMPARE(canvas.windows[0].first->outputRect, opened);
    const QList<QJsonObject> got = drain();
    QVERIFY(!got.isEmpty());
    QCOMPARE(got[0]["cmd"].toString(), QStringLiteral("openwindow"));
    QCOMPARE(got[0]["width"].toInt(), 1920);
    QCOMPARE(got[0]["height"].toInt(), 1080);
}

void TestMatrixScreenDrops::dropOnAWindow_data()
{
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<int>("sourceMode");
    QTest::addColumn<bool>("sent");
    // The window shows enc-1 on its main stream (0).
    QTest::newRow("same source, source_mode stream") << "enc-1" << 0 << false;
    // Source mode 1 differs from the window's stream 0, so the same source counts as a change and
    // is sent again.
    QTest::newRow("same source, other stream") << "enc-1" << 1 << true;
    QTest::newRow("another source") << "enc-2" << 0 << true;
}

void TestMatrixScreenDrops::dropOnAWindow()
{
    QFETCH(QString, dropped);
    QFETCH(int, sourceMode);
    QFETCH(bool, sent);
    MatrixScreen canvas;
    showCanvas(canvas);
    SourceInfo first = sourceRecord("enc-1");
    canvas.openWindow(&first, QRect(0, 0, 960, 540), nullptr, 0);
    // This is the starting point the data rows rest on: a lone window shows its source's main
    // stream.
    QCOMPARE(canvas.windows[0].first->sourceInfo.stream_type, 0);
    drain();
    UIData::instance()->setSourceMode(sourceMode);
    drop(canvas, itemBytes({dropped}), QPoint(100, 100));
    // Still one window: the drop changes the source of the one that is there and does not stack a
    // second on top of it.
    QCOMPARE(canvas.windows.size(), 1);
    const QList<QJsonObject> got = drain();
    if (!sent) {
        QCOMPARE(got, QList<QJsonObject>());
        return;
    }
    QCOMPARE(got.value(0)["cmd"].toString(), QStringLiteral("openwindow"));
    // The command reuses the window's id, so the decoder is told about the same window with
    // another source.
    QCOMPARE(got.value(0)["id"].toInt(), 0);
    QCOMPARE(got.value(0)["source_id"].toString(), dropped);
    // One window: the main stream.
    QCOMPARE(got.value(0)["stream"].toInt(), 0);
    QCOMPARE(fieldText(canvas.windows[0].first->sourceInfo.id), dropped);
}

void TestMatrixScreenDrops::droppedDataThatOpensNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("polling");
    const QByteArray good = itemBytes({"enc-1"});
    QByteArray huge;
    {
        QDataStream out(&huge, QIODevice::WriteOnly);
        out << 0 << 0 << quint32(0x7fffffff); // a role map claiming 2^31 entries
    }
    QTest::newRow("while a plan runs") << good << QString(kModelList) << true;
    // Losing three bytes ends the stream inside the last stored text, after a row, a column and
    // the start of a role map have been read normally.
    QTest::newRow("cut in the middle") << good.left(good.size() - 3) << QString(kModelList) << false;
    QTest::newRow("endless role map") << huge << QString(kModelList) << false;
    QTest::newRow("no role 256") << itemBytes({""}) << QString(kModelList) << false;
    // The data is well formed here, and only the lookup among the known sources finds nothing.
    QTest::newRow("unknown source") << itemBytes({"nobody"}) << QString(kModelList) << false;
    QTest::newRow("empty") << QByteArray() << QString(kModelList) << false;
}

void TestMatrixScreenDrops::droppedDataThatOpensNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    QFETCH(bool, polling);
    MatrixScreen canvas;
    showCanvas(canvas);
    canvas.polling = polling ? 1 : 0;
    // Output (1200, 200) is well inside a free cell, so the position would allow a window and only
    // the data or the running plan can prevent it.
    drop(canvas, bytes, QPoint(1200, 200), format);
    QCOMPARE(canvas.windows.size(), 0);
    QCOMPARE(drain(), QList<QJsonObject>());
    // The refusal is silent: bad data brings up no prompt.
    QCOMPARE(prompts(), QStringList());
}

// The page routes a strip drop: the panel's current source, windows by output rectangle in
// list order, then the cell under the point with the dragged picture.
void TestMatrixScreenDrops::stripDrop()
{
    MatrixScreen canvas;
    showCanvas(canvas, QSize(480, 270));
    UIData::instance()->setCurrentSource(sourceRecord("enc-2"));
    QImage picture(64, 36, QImage::Format_RGB888);
    picture.fill(Qt::red);
    // 64 x 36 pixels at 3 bytes make rows of 192 bytes, a multiple of 4, so the image has no
    // padding and the block is 6912 bytes.
    const QByteArray block(reinterpret_cast<const char *>(picture.constBits()), int(picture.sizeInBytes()));
    // The point is passed in global coordinates. Canvas (100, 200) is output (400, 800), which
    // falls in the bottom-left cell.
    canvas.dropSource(QRect(0, 0, 480, 270), block.constData(), block.size(), canvas.mapToGlobal(QPoint(100, 200)));
    QCOMPARE(canvas.windows.size(), 1);
    QCOMPARE(canvas.windows[0].first->outputRect, QRect(0, 540, 960, 540));
    QCOMPARE(drain().value(0)["source_id"].toString(), QStringLiteral("enc-2"));

    // On the window: its source is replaced.
    UIData::instance()->setCurrentSource(sourceRecord("enc-1"));
    // The same point now lies on the window just opened. Replacing a source needs neither a
    // rectangle nor a picture, so both are left empty.
    canvas.dropSource(QRect(), nullptr, 0, canvas.mapToGlobal(QPoint(100, 200)));
    QCOMPARE(canvas.windows.size(), 1);
    QCOMPARE(fieldText(canvas.windows[0].first->sourceInfo.id), QStringLiteral("enc-1"));
    QCOMPARE(drain().value(0)["source_id"].toString(), QStringLiteral("enc-1"));

    // Without a current source nothing happens.
    SourceInfo none;
    std::memset(&none, 0, sizeof none);
    UIData::instance()->setCurrentSource(none);
    // Output (1200, 240) is in a free cell, so the missing current source is the only thing that
    // stops a window from opening.
    canvas.dropSource(QRect(), nullptr, 0, canvas.mapToGlobal(QPoint(300, 60)));
    QCOMPARE(canvas.windows.size(), 1);
    QCOMPARE(drain(), QList<QJsonObject>());
}

void TestMatrixScreenDrops::band_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QRect>("opened");
    // Canvas 480 x 270 of 1920 x 1080: 4 output pixels per canvas pixel.
    QTest::newRow("63 output pixels wide") << QPoint(10, 150) << QPoint(25, 250) << QRect();
    // (26 - 10) x 4 and (166 - 150) x 4 are both 64, the smallest band that opens a window. It
    // lies in the bottom-left cell, and the window fills that cell rather than the band.
    QTest::newRow("64 x 64") << QPoint(10, 150) << QPoint(26, 166) << QRect(0, 540, 960, 540);
    // The release at y 400 is cut to the canvas, which ends at 270. About 30 canvas rows, or 120
    // output rows, remain and are enough.
    QTest::newRow("down past the bottom edge") << QPoint(300, 240) << QPoint(400, 400) << QRect(960, 540, 960, 540);
    // Only about 10 canvas rows are left below y 260, some 40 output rows, so the cut band is too
    // low although the mouse went much further.
    QTest::newRow("cut at the bottom under 64") << QPoint(300, 260) << QPoint(400, 400) << QRect();
    // The press is the lower right corner here. The corners have to be put in order before the
    // size is measured, or width and height would come out negative.
    QTest::newRow("drawn up and left") << QPoint(400, 100) << QPoint(300, 20) << QRect(960, 0, 960, 540);
}

void TestMatrixScreenDrops::band()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(QRect, opened);
    MatrixScreen canvas;
    showCanvas(canvas, QSize(480, 270));
    UIData::instance()->setCurrentSource(sourceRecord("enc-1"));
    QSignalSpy clicked(&canvas, &MatrixScreen::signalClicked);
    mouse(canvas, QEvent::MouseButtonPress, press);
    // The press alone reports the click, before it is known whether a band will follow.
    QCOMPARE(clicked.count(), 1);
    mouse(canvas, QEvent::MouseMove, release);
    QVERIFY(canvas.bandLabel->isVisible());
    // While drawing, the visible band must also stay within the canvas, even when the mouse is
    // below it.
    QVERIFY(canvas.bandLabel->geometry().bottom() < 270);
    mouse(canvas, QEvent::MouseButtonRelease, release);
    QVERIFY(!canvas.bandLabel->isVisible());
    // A band that is too small is dropped without a prompt, unlike one drawn with no source
    // selected.
    QCOMPARE(prompts(), QStringList());
    QCOMPARE(canvas.windows.size(), opened.isNull() ? 0 : 1);
    if (!opened.isNull())
        QCOMPARE(canvas.windows[0].first->outputRect, opened);
    QCOMPARE(drain().size(), opened.isNull() ? 0 : 2);

    // A release without a press and a move does nothing.
    mouse(canvas, QEvent::MouseButtonRelease, release);
    QCOMPARE(canvas.windows.size(), opened.isNull() ? 0 : 1);
}

void TestMatrixScreenDrops::bandWithoutCurrentSource()
{
    MatrixScreen canvas;
    showCanvas(canvas, QSize(480, 270));
    mouse(canvas, QEvent::MouseButtonPress, QPoint(10, 10));
    mouse(canvas, QEvent::MouseMove, QPoint(100, 100));
    // The band covers 360 x 360 output pixels within a free cell, so its size and place are fine
    // and only the source is missing.
    mouse(canvas, QEvent::MouseButtonRelease, QPoint(100, 100));
    QCOMPARE(prompts(), QStringList{"提示|未选择信号源！"});
    QVERIFY(!canvas.bandLabel->isVisible());
    QCOMPARE(canvas.windows.size(), 0);
}

void TestMatrixScreenDrops::pressOnAWindowDrawsNothing()
{
    MatrixScreen canvas;
    showCanvas(canvas, QSize(480, 270));
    SourceInfo first = sourceRecord("enc-1");
    canvas.openWindow(&first, QRect(0, 0, 960, 540), nullptr, 0);
    // A different source is selected so that a band, if one were drawn, would have something to
    // open, and the result would show in the window count and the commands.
    UIData::instance()->setCurrentSource(sourceRecord("enc-2"));
    drain();
    QSignalSpy clicked(&canvas, &MatrixScreen::signalClicked);
    mouse(canvas, QEvent::MouseButtonPress, QPoint(50, 50));
    QCOMPARE(clicked.count(), 1);
    // The mouse goes on to a free cell. What decides is where the press was, on the window, not
    // where the release happens.
    mouse(canvas, QEvent::MouseMove, QPoint(400, 250));
    QVERIFY(!canvas.bandLabel->isVisible());
    mouse(canvas, QEvent::MouseButtonRelease, QPoint(400, 250));
    QCOMPARE(canvas.windows.size(), 1);
    QCOMPARE(drain(), QList<QJsonObject>());
}

void TestMatrixScreenDrops::replacementOverCapacity()
{
    MatrixScreen canvas;
    showCanvas(canvas, QSize(480, 270), 49); // 124,416,000
    SourceInfo first = sourceRecord("enc-1");
    canvas.openWindow(&first, QRect(0, 0, 960, 540), nullptr, 0);
    // Kept for comparison: a refused replacement must leave the load as it was, with the old
    // source still counted.
    const qint64 load = canvas.currentLoad;
    drain();
    m_mirror.clear();
    // 3840 x 2160 x 60 = 497,664,000, four times what model 49 can carry.
    SourceInfo big = sourceRecord("big", 1, 3840, 2160, 60);
    canvas.replaceWindowSource(&big, canvas.windows[0].first);
    QCOMPARE(prompts(), QStringList{"提示|超过开窗能力上限"});
    // From here on each place a half-done replacement could show is checked: load, window record,
    // decoder, mirror and database row.
    QCOMPARE(canvas.currentLoad, load);
    QCOMPARE(fieldText(canvas.windows[0].first->sourceInfo.id), QStringLiteral("enc-1"));
    QCOMPARE(drain(), QList<QJsonObject>());
    QCOMPARE(m_mirror, QStringList());
    QCOMPARE(rowText(0).section('|', 4, 4), QStringLiteral("enc-1"));
}

// A replacement whose load is exactly the output's capacity fits; one column more does
// not. Model 49: 124,416,000 = 1920 x 1080 x 60.
void TestMatrixScreenDrops::replacementAtTheCapacity_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("fits");
    QTest::newRow("exactly the capacity") << 1920 << true;
    // 1921 x 1080 x 60 = 124,480,800, which is 64,800 over the limit.
    QTest::newRow("one column more") << 1921 << false;
}

void TestMatrixScreenDrops::replacementAtTheCapacity()
{
    QFETCH(int, width);
    QFETCH(bool, fits);
    MatrixScreen canvas;
    showCanvas(canvas, QSize(480, 270), 49);
    SourceInfo first = sourceRecord("enc-1");
    canvas.openWindow(&first, QRect(0, 0, 960, 540), nullptr, 0);
    const qint64 before = canvas.currentLoad;
    drain();
    m_mirror.clear();
    SourceInfo full = sourceRecord("full", 1, width, 1080, 60);
    canvas.replaceWindowSource(&full, canvas.windows[0].first);
    const QList<QJsonObject> got = drain();
    if (fits) {
        QCOMPARE(prompts(), QStringList());
        // The old load is taken off before the new one is compared and added. Simply adding would
        // give 62,208,000 + 124,416,000 = 186,624,000 and refuse a source that fits.
        QCOMPARE(canvas.currentLoad, qint64(124416000));
        QCOMPARE(fieldText(canvas.windows[0].first->sourceInfo.id), QStringLiteral("full"));
        QCOMPARE(got.value(0)["cmd"].toString(), QStringLiteral("openwindow"));
        QCOMPARE(got.value(0)["source_id"].toString(), QStringLiteral("full"));
        QCOMPARE(rowText(0).section('|', 4, 4), QStringLiteral("full"));
    } else {
        QCOMPARE(prompts(), QStringList{"提示|超过开窗能力上限"});
        QCOMPARE(canvas.currentLoad, before);
        QCOMPARE(fieldText(canvas.windows[0].first->sourceInfo.id), QStringLiteral("enc-1"));
        QCOMPARE(got, QList<QJsonObject>());
        QCOMPARE(m_mirror, QStringList());
        QCOMPARE(rowText(0).section('|', 4, 4), QStringLiteral("enc-1"));
    }
}

void TestMatrixScreenDrops::replacementOnTwoWindows()
{
    MatrixScreen canvas;
    showCanvas(canvas, QSize(480, 270));
    SourceInfo a = sourceRecord("enc-1");
    canvas.openWindow(&a, QRect(0, 0, 960, 540), nullptr, 0);
    SourceInfo b = sourceRecord("enc-2");
    canvas.openWindow(&b, QRect(960, 0, 960, 540), nullptr, 0);
    const qint64 before = canvas.currentLoad;
    drain();
    QSignalSpy clicked(&canvas, &MatrixScreen::signalClicked);
    QSignalSpy audio(&canvas, &MatrixScreen::signalMatrixAudioChange);

    // With two windows open the sub streams are used, so this source, far too heavy for some
    // outputs on its main stream, is judged by its 640 x 360 one.
    SourceInfo big = sourceRecord("big", 1, 3840, 2160, 60);
    canvas.replaceWindowSource(&big, canvas.windows[0].first);
    QCOMPARE(prompts(), QStringList());
    // The replacement writes the chosen stream into the caller's record, which is why a local,
    // changeable copy is passed by pointer.
    QCOMPARE(big.stream_type, 1);
    // enc-1 was counted on its sub stream, so is big.
    QCOMPARE(canvas.currentLoad, before);
    const QList<QJsonObject> got = drain();
    QCOMPARE(got.value(0)["cmd"].toString(), QStringLiteral("openwindow"));
    QCOMPARE(got.value(0)["stream"].toInt(), 1);
    // The window keeps its level: a new source does not raise it above the second window.
    QCOMPARE(got.value(0)["level"].toInt(), 0);
    QCOMPARE(got.value(1)["cmd"].toString(), QStringLiteral("openaudio"));
    QCOMPARE(got.value(1)["id"].toInt(), 0);
    // The output's protocol (1), as an opened window's row.
    QCOMPARE(rowText(0), QStringLiteral("0|0|960|540|big|0|1|1"));
    QCOMPARE(clicked.count(), 1);
    // The audio goes to the window whose source changed, announced once by signal and kept in
    // audioState.
    QCOMPARE(audio.count(), 1);
    QCOMPARE(canvas.audioState.win_id, 0);
}

// Unlike opening, a type-91 source replacing a window's takes the audio like any other.
void TestMatrixScreenDrops::replacementFollowsTheAudio()
{
    MatrixScreen canvas;
    showCanvas(canvas, QSize(480, 270));
    SourceInfo a = sourceRecord("enc-1");
    canvas.openWindow(&a, QRect(0, 0, 960, 540), nullptr, 0);
    drain();
    SourceInfo t91 = sourceRecord("t91", 91);
    canvas.replaceWindowSource(&t91, canvas.windows[0].first);
    const QList<QJsonObject> got = drain();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[1]["cmd"].toString(), QStringLiteral("openaudio"));
    // Exactly one audio row is expected: window 0, status 1, with the new source's id.
    QCOMPARE(m_db->mainRows(QString("SELECT " + joined("win_id, status, source_id") + " FROM dp_matrix_audiostate")),
             QStringList{"0|1|t91"});
}

void TestMatrixScreenDrops::nameDroppedOnAWindow()
{
    MatrixScreen canvas;
    showCanvas(canvas, QSize(480, 270));
    SourceInfo a = sourceRecord("enc-1");
    canvas.openWindow(&a, QRect(0, 0, 960, 540), nullptr, 0);
    drain();
    MatrixUnitWindow *window = canvas.windows[0].first;
    // The signal is emitted by hand in place of a real drop on the window. It carries a source's
    // name, not its id, and the canvas finds the record by that name.
    emit window->signalSwitchSource(QStringLiteral("name-enc-1")); // shows it already
    QCOMPARE(drain(), QList<QJsonObject>());
    emit window->signalSwitchSource(QStringLiteral("nobody"));
    QCOMPARE(drain(), QList<QJsonObject>());
    emit window->signalSwitchSource(QStringLiteral("name-enc-2"));
    QCOMPARE(fieldText(window->sourceInfo.id), QStringLiteral("enc-2"));
    QCOMPARE(drain().value(0)["source_id"].toString(), QStringLiteral("enc-2"));

    // A window of another canvas is not this canvas's to change.
    MatrixUnitWindow stranger(5, "x", "y", nullptr);
    // This connection is made here only so that the signal reaches the canvas slot. The name is a
    // valid one, so it is the sender, absent from the canvas's windows, that makes the slot do
    // nothing.
    QObject::connect(&stranger, &MatrixUnitWindow::signalSwitchSource, &canvas, &MatrixScreen::onWinSwitchSrc);
    emit stranger.signalSwitchSource(QStringLiteral("name-enc-1"));
    QCOMPARE(drain(), QList<QJsonObject>());
}

// Works on a window with no canvas, so only the window's own preview handling runs.
void TestMatrixScreenDrops::switchPreview()
{
    MatrixUnitWindow window(3, "enc-1", "dec", nullptr);
    window.resize(320, 180);
    SourceInfo a = sourceRecord("enc-1");
    window.setSourceInfo(a, false);
    window.startPreview(a);
    // Remembered because switching the preview must not change which source the window itself
    // belongs to.
    const int devId = window.sourceDevId;
    const QString ip = window.sourceIp;
    // A picture on show before the switch.
    QByteArray picture(64 * 36 * 3 / 2, char(90));
    window.previewView->setYuvSize(64, 36);
    window.fillPicture(picture.constData(), picture.size());
    QCOMPARE(window.previewView->frames()->signalState(), int(VideoFrameStore::Live));
    // Drops the start that startPreview() caused, so the list below holds only the switch.
    m_registry.clear();

    SourceInfo b = sourceRecord("enc-2", 5);
    b.dev_id = 77;
    std::strcpy(b.ip, "10.0.0.8");
    window.switchPreview(b);
    QCOMPARE(m_registry, (QStringList{"stop " + VideoClientManager::streamKey("enc-1", 2),
                                      "start 10.0.0.8 " + VideoClientManager::streamKey("enc-2", 1)
                                          + " rtsp://10.0.0.7/enc-2/sub"}));
    QCOMPARE(window.sourceDevId, devId);
    QCOMPARE(window.sourceIp, ip);
    QCOMPARE(fieldText(window.previewSource.id), QStringLiteral("enc-2"));
    // The waiting picture replaces the old source's.
    QCOMPARE(window.previewView->frames()->signalState(), int(VideoFrameStore::NoSignal));

    // The same source again only takes the record.
    m_registry.clear();
    // The id stays the same and only the stream number differs, so the running preview is neither
    // stopped nor started again.
    b.stream_type = 1;
    window.switchPreview(b);
    QCOMPARE(m_registry, QStringList());
    QCOMPARE(window.previewSource.stream_type, 1);

    // replaceSource: a new source renames the title; the same id only takes the record.
    window.replaceSource(b);
    // replaceSource() does change the window's own device and name, which switchPreview() had left
    // alone.
    QCOMPARE(window.sourceDevId, 77);
    QCOMPARE(window.sourceName, QStringLiteral("name-enc-2"));
    bool titled = false;
    // The title is the window id, a dash and the source name. All labels are searched because the
    // test does not depend on which one shows it.
    for (const QLabel *label : window.findChildren<QLabel *>())
        titled = titled || label->text() == QStringLiteral("3-name-enc-2");
    QVERIFY(titled);
}

// 480 x 270 canvas of 1920 x 1080, 2 x 2 grid, previews off: a tree drop opened a window
// on the top-right cell, a band is being drawn over the bottom-left cell.
void TestMatrixScreenDrops::screenshot()
{
    UIData::instance()->setPreviewVal(1, 0);
    MatrixScreen canvas;
    showCanvas(canvas, QSize(480, 270));
    drop(canvas, itemBytes({"enc-1"}), QPoint(360, 60));
    QCOMPARE(canvas.windows.size(), 1);
    // The band runs from (20, 150) to (220, 260), inside the bottom-left cell, and stays
    // unreleased so that the grab below catches it.
    mouse(canvas, QEvent::MouseButtonPress, QPoint(20, 150));
    mouse(canvas, QEvent::MouseMove, QPoint(220, 260));
    const QImage shot = canvas.grab().toImage();
    QVERIFY(keepArtifact(shot, QStringLiteral("matrix_output_drops.png")));
    // The probes at (360, 67), (120, 67) and (120, 205) sit near the middle of the top-right,
    // top-left and bottom-left cells, away from borders.
    const QColor window = shot.pixelColor(360, 67);
    QVERIFY2(window.blue() > window.red() + 40, qPrintable(window.name()));
    const QColor empty = shot.pixelColor(120, 67);
    QCOMPARE(empty, canvas.palette().color(QPalette::Window));
    // The band colour (0, 110, 255) at alpha 80 over the canvas background.
    const QColor band = shot.pixelColor(120, 205);
    // Usual alpha mixing in whole numbers. Over a background value of 240, green gives (110 x 80 +
    // 240 x 175) / 255 = 199. The checks allow 3 either way for rounding in the painter.
    const auto blend = [](int over, int under) { return (over * 80 + under * (255 - 80)) / 255; };
    QVERIFY2(std::abs(band.red() - blend(0, empty.red())) <= 3 && std::abs(band.green() - blend(110, empty.green())) <= 3
                 && std::abs(band.blue() - blend(255, empty.blue())) <= 3,
             qPrintable(band.name()));
    // Ends the band after the picture is taken. No source is selected here, so the release leads
    // to a prompt, not a window.
    mouse(canvas, QEvent::MouseButtonRelease, QPoint(220, 260));
}

VELSTRO_ISOLATED_TEST_MAIN(TestMatrixScreenDrops, QApplication)

#include "tst_matrixscreendrops.moc"
