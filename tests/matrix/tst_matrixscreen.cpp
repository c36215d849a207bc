// The canvas of one matrix output: the model's limits, opening windows (count, overlap and
// capacity, the stored row, the audio that follows), the stored windows coming back on the
// first layout, the split grid and the drawing. The outputs are fake decoders on
// 127.0.70.41-43:6004.
#include "matrix/matrixscreen.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/matrixwindowtable.h"
#include "db/outputtable.h"
#include "matrix/matrixunitwindow.h"
#include "net/devsmantain.h"
#include "preview/videoclientmanager.h"
#include "wall/commandmirror.h"
#include "wall/pollqueries.h"
#include "wall/wallcommands.h"

#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// Picks this test's own address block, so its fake decoders do not share addresses with those of
// another block.
constexpr int kBlock = FakeNodeBlock::MatrixCanvas;
// Wall id used for each stored row and expected in the mirrored commands, whose texts begin with
// 5.
constexpr int kMatrixId = 5;

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

// A known source: id (also its name), type, main size and rate, sub size.
SourceInfo sourceRecord(const char *id, int type = 1, int width = 1920, int height = 1080, int fps = 30,
                        int subWidth = 640, int subHeight = 360)
{
    // The struct is cleared first because strncpy with size - 1 leaves the last byte alone; the
    // zero already there ends a cut id or name. It also makes the fields not set below, such as
    // b_server and stream_type, start at 0.
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    s.dev_id = 30;
    std::strncpy(s.id, id, sizeof s.id - 1);
    std::strncpy(s.name, id, sizeof s.name - 1);
    std::strcpy(s.ip, "10.0.0.7");
    s.type = type;
    s.width = width;
    s.height = height;
    s.fps = fps;
    s.sub_width = subWidth;
    s.sub_height = subHeight;
    std::snprintf(s.media_url, sizeof s.media_url, "rtsp://10.0.0.7/%s/main", id);
    std::snprintf(s.sub_media_url, sizeof s.sub_media_url, "rtsp://10.0.0.7/%s/sub", id);
    s.b_audio = 1;
    return s;
}

// A source whose load is tiny on both streams.
SourceInfo tinySource(const char *id)
{
    // Costs 16 x 16 x 30 = 7,680 on either stream, so even 32 such windows (245,760) stay far
    // below the smallest capacity of 124,416,000. Tests of count, overlap and ids therefore never
    // meet the capacity limit.
    return sourceRecord(id, 1, 16, 16, 30, 16, 16);
}

// "a, b, c" as one text column "a|b|c" (the row reader gives the first column only).
QString joined(const char *columns)
{
    // The split needs exactly a comma and one space between names. The || operator gives NULL as
    // soon as one operand is NULL, so an expected text with empty fields also shows that those
    // columns hold empty strings and not NULL.
    return QString::fromLatin1(columns).split(QStringLiteral(", ")).join(QStringLiteral(" || '|' || "));
}

} // namespace

// Fixture in two layers: the environment, views, fake decoders and prompt catcher last for the
// whole run, while the database, the source list and the two recording hooks are set up again for
// each test. The tests read the canvas's own members (windows, cells, currentLoad) directly.
// Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class TestMatrixScreen : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this pair once around the run and init()/cleanup() around each test function,
    // including each row of a _data table. A row thus starts with an empty window table.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void modelLimits_data();
    void modelLimits();
    void openOnAnEmptyOutput();
    void countLimit_data();
    void countLimit();
    void overlap_data();
    void overlap();
    void secondWindowMovesTheFirstToItsSubStream();
    void capacityBoundary_data();
    void capacityBoundary();
    void freedIdAndTopLevel();
    void typeNinetyOneClosesTheAudio();
    void pollingSourceWithoutMembersIsItself();
    void cells_data();
    void cells();
    void gridLinesOnce();
    void regularGridLines_data();
    void regularGridLines();
    void coordinates();
    void restoreOnFirstLayout();
    void manyLargeWindowsLoad();
    void outputWithoutNodeRow();
    void backgroundPicture_data();
    void backgroundPicture();
    void currentAndSelection();
    void destructionKeepsRows();
    void screenshot();

private:
    // Binds the output .host (model, size) to the matrix; withNode false leaves out its
    // dp_output_id row. Returns the output as the page reads it.
    MatrixOutputInfo addOutput(int host, int model, int width = 1920, int height = 1080, bool withNode = true,
                               int protocol = 1, const char *picPath = "");
    // A shown canvas of 480 x 270 on the output, after its first layout.
    void showCanvas(MatrixScreen &canvas, const MatrixOutputInfo &output);
    // Commands output .host got since the last call, parsed.
    QList<QJsonObject> drain(int host);
    // Hands over the mirrored texts gathered since the last call and empties the list, so a check
    // sees only what the steps in between caused.
    QStringList mirrorTexts();
    QStringList prompts();
    // The stored window row as one text, fields numbered from 0: left, top, width, height, level,
    // source_id, source_type, stream_type, protocol. Callers pick fields by position with
    // section(), such as 4 for the level and 7 for the stream, so the column order must stay.
    // Without a row the text is empty.
    QString rowText(int id, const QString &ip);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<PlainVideoViews> m_views;
    std::vector<std::unique_ptr<FakeNode>> m_nodes; // .41, .42, .43
    // One read position per fake decoder, in the same order as m_nodes; drain() passes its entry
    // on so that a command is returned once only.
    QVector<int> m_seen;
    // Mirrored commands, each as "wallId|wallType|outputIp|wire text".
    QStringList m_mirror;
    // Preview starts and stops in the order they happened, as "start key url" or "stop key".
    QStringList m_registry;
    InfoPrompt m_prompt;
};

void TestMatrixScreen::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    UIData::instance()->setLanguage(0);
    m_views.reset(new PlainVideoViews);
    // The order matters: drain() turns a host number into an index by subtracting 41, so .41 must
    // be entry 0, .42 entry 1 and .43 entry 2.
    for (int host : {41, 42, 43}) {
        m_nodes.emplace_back(new FakeNode(addr(host)));
        QVERIFY(m_nodes.back()->listenCommands());
    }
    // Sized from the node list, so it has to come after the loop that fills it.
    m_seen = QVector<int>(int(m_nodes.size()), 0);
    Prompt::install(&m_prompt);
}

void TestMatrixScreen::cleanupTestCase()
{
    // The prompt hook holds a pointer to a member of this object, so it is taken out before the
    // object goes.
    Prompt::install(nullptr);
    m_nodes.clear();
    m_views.reset();
    m_env.reset();
}

void TestMatrixScreen::init()
{
    // reset() builds the new database before it deletes the old one. Two would exist for a moment
    // if cleanup() had not already dropped the previous one.
    m_db.reset(new FreshDb);
    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = kMatrixId;
    std::strcpy(matrix.name, "M5");
    matrix.row = 2;
    matrix.col = 2;
    QCOMPARE(SQLiteDB::MatrixTable().insertOne(matrix), 0);
    m_prompt.shown.clear();
    m_mirror.clear();
    m_registry.clear();
    UIData::instance()->setSourceMode(0);
    UIData::instance()->setPreviewVal(1, 1);
    // Replaces the real sender with one that records and reports success. The lambda holds this,
    // which is why cleanup() removes it again.
    CommandMirror::setSender([this](QJsonObject &obj, int wallId, int wallType, const QString &outputIp) {
        m_mirror << QStringLiteral("%1|%2|%3|%4")
                        .arg(wallId)
                        .arg(wallType)
                        .arg(outputIp, QString::fromUtf8(WallCommands::wireText(obj)));
        return true;
    });
    // The two callbacks are positional: the first records a preview start, the second a stop. They
    // stand in for real preview clients, so no stream is opened.
    CanvasWindow::setPreviewRegistry(
        {[this](StreamView *, QString, QString id, int, QString url, int streamType, bool) {
             m_registry << QStringLiteral("start %1 %2").arg(VideoClientManager::streamKey(id, streamType), url);
         },
         [this](StreamView *, QString, QString id, int, int streamType, bool) {
             m_registry << QStringLiteral("stop %1").arg(VideoClientManager::streamKey(id, streamType));
         }});
    // The source list is shared by the whole process, so it is replaced and not appended to.
    // Restoring looks stored ids up here: "enc-1" and "enc-2" are found, while an id such as
    // "gone" is deliberately absent.
    std::vector<SourceInfo> &sources = *DevsMantain::instance()->sources();
    sources = {sourceRecord("enc-1"), sourceRecord("enc-2"), sourceRecord("cam-1", 5), sourceRecord("t91", 91)};
    for (int host : {41, 42, 43})
        drain(host);
}

void TestMatrixScreen::cleanup()
{
    // The hooks go first, so that windows deleted further down no longer write into this fixture's
    // lists.
    CommandMirror::setSender({});
    CanvasWindow::setPreviewRegistry({});
    PollQueries::setCurrentSource({});
    DevsMantain::instance()->sources()->clear();
    UIData::instance()->setSourceMode(0);
    // Objects released with deleteLater() are normally deleted only when control returns to an
    // event loop. Sending these events now ends them while the database still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    // Fails the test that left the database lock held, instead of letting a later one hang on it.
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

// Stores the node row and the binding, then reads the output back instead of returning bind,
// because width, height and node name come from the node row. Without that row the size reads 0 x
// 0. Errors end the run with qFatal, since QVERIFY's plain return cannot be used in a function
// that returns a value.
MatrixOutputInfo TestMatrixScreen::addOutput(int host, int model, int width, int height, bool withNode,
                                             int protocol, const char *picPath)
{
    const QByteArray ip = addr(host).toLatin1();
    if (withNode) {
        OutputNode node;
        std::memset(&node, 0, sizeof node);
        std::strcpy(node.ip, ip.constData());
        std::snprintf(node.name, sizeof node.name, "dec%d", host);
        // The same 100 + host is used for the binding's id below, so .41 is 141 in both rows.
        node.id = 100 + host;
        node.dev_model = model;
        node.width = width;
        node.height = height;
        node.state = 1;
        node.sort = host;
        if (SQLiteDB::OutputTable().insertNode(node) != 0)
            qFatal("output node not stored");
    }
    MatrixOutputInfo bind;
    std::memset(&bind, 0, sizeof bind);
    bind.id = 100 + host;
    bind.wall_id = kMatrixId;
    std::strcpy(bind.ip, ip.constData());
    bind.grid_standard = 1;
    bind.grid_row = 2;
    bind.grid_col = 2;
    bind.protocol = protocol;
    if (SQLiteDB::MatrixOutputTable().bindOne(bind) != 0)
        qFatal("output not bound");
    // An empty path skips this step and leaves the output without a picture.
    if (picPath[0] != '\0' && SQLiteDB::MatrixOutputTable().updatePic(kMatrixId, ip.toStdString(), picPath, picPath) != 0)
        qFatal("picture not stored");
    MatrixOutputInfo out;
    std::memset(&out, 0, sizeof out);
    if (SQLiteDB::MatrixOutputTable().getOne(kMatrixId, ip.toStdString(), out) != 0)
        qFatal("output not read back");
    return out;
}

// Lays the canvas out at a quarter of a 1920 x 1080 output, which is where the expected canvas
// numbers in most tests come from. Stored windows are loaded by the first layout, so it waits for
// windowsLoaded; an output of width 0 returns at once and the caller waits itself. A timeout only
// leaves this helper: the test is marked failed but its next lines still run.
void TestMatrixScreen::showCanvas(MatrixScreen &canvas, const MatrixOutputInfo &output)
{
    canvas.setOutputInfo(output);
    canvas.setGridInfo(1, 0, 2, 2, 1920, 1080, {});
    canvas.resize(480, 270);
    canvas.show();
    QTRY_VERIFY(canvas.windowsLoaded || output.width == 0);
}

// Accepts hosts 41 to 43 only, as the index is the host minus 41. Reading up to a fence gives a
// definite end, so an empty list means that nothing was sent and not that it was read too early.
QList<QJsonObject> TestMatrixScreen::drain(int host)
{
    const int index = host - 41;
    QList<QJsonObject> out;
    for (const QString &text : commandsUntilFence(*m_nodes[size_t(index)], &m_seen[index]))
        out << QJsonDocument::fromJson(text.toUtf8()).object();
    return out;
}

QStringList TestMatrixScreen::mirrorTexts()
{
    const QStringList out = m_mirror;
    m_mirror.clear();
    return out;
}

QStringList TestMatrixScreen::prompts()
{
    // Posted and pending events are delivered first, so a prompt still waiting in the queue is
    // counted too.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QStringList out = m_prompt.shown;
    m_prompt.shown.clear();
    return out;
}

QString TestMatrixScreen::rowText(int id, const QString &ip)
{
    const QStringList rows = m_db->mainRows(
        QString("SELECT " + joined("left, top, width, height, level, source_id, source_type, stream_type, protocol") + " FROM dp_matrix_window WHERE id = %1 AND wall_id = %2 AND ip = '%3'")
            .arg(id)
            .arg(kMatrixId)
            .arg(ip));
    // value(0) gives an empty string when no row matches, so a lost row shows up as a failed
    // comparison and not as an index error.
    return rows.value(0);
}

// The capacities are pixels per second: 124,416,000 is 1920 x 1080 x 60, and the others are two
// and four times that. Windows and capacity vary separately: 51 and 53 share a capacity but not a
// count, 53 and 57 the reverse.
void TestMatrixScreen::modelLimits_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("maxWindows");
    QTest::addColumn<qint64>("capacity");
    QTest::newRow("49") << 49 << 4 << qint64(124416000);
    QTest::newRow("56") << 56 << 4 << qint64(124416000);
    QTest::newRow("51") << 51 << 32 << qint64(248832000);
    QTest::newRow("53") << 53 << 64 << qint64(248832000);
    QTest::newRow("57") << 57 << 64 << qint64(497664000);
    QTest::newRow("other") << 50 << 16 << qint64(124416000);
}

void TestMatrixScreen::modelLimits()
{
    QFETCH(int, model);
    QFETCH(int, maxWindows);
    QFETCH(qint64, capacity);
    MatrixScreen canvas;
    // Before the output is known.
    QCOMPARE(canvas.maxWindows, 64);
    // The defaults equal the limits of model 53, so the 53 row alone could not show that
    // setOutputInfo() sets them; the other rows do.
    QCOMPARE(canvas.capacity, qint64(248832000));
    QCOMPARE(canvas.matrixId, -1);
    // 1280 x 720 and protocol 255 differ from addOutput()'s defaults, so the checks below show
    // that the values really come from the output passed in.
    const MatrixOutputInfo output = addOutput(41, model, 1280, 720, true, 255);
    canvas.setOutputInfo(output);
    QCOMPARE(canvas.maxWindows, maxWindows);
    QCOMPARE(canvas.capacity, capacity);
    QCOMPARE(canvas.wallType, 0);
    QCOMPARE(canvas.wallId, kMatrixId);
    QCOMPARE(canvas.outputIp, addr(41));
    QCOMPARE(canvas.outputWidth, 1280);
    QCOMPARE(canvas.outputHeight, 720);
    QCOMPARE(canvas.protocol, 255);
    QCOMPARE(canvas.nodeName, QStringLiteral("dec41"));
}

void TestMatrixScreen::openOnAnEmptyOutput()
{
    MatrixScreen canvas;
    showCanvas(canvas, addOutput(41, 53));
    // Makes the canvas current before the window opens; only then does opening also select the new
    // window. currentAndSelection() covers the other case.
    canvas.setSelected(true);
    // Showing the canvas may already have sent, mirrored or recorded something, so all three
    // records are emptied before the step under test.
    drain(41);
    mirrorTexts();
    m_registry.clear();
    QSignalSpy clicked(&canvas, &MatrixScreen::signalClicked);
    QSignalSpy audioChanged(&canvas, &MatrixScreen::signalMatrixAudioChange);

    SourceInfo source = sourceRecord("cam-1", 5);
    source.b_server = 1;
    std::strcpy(source.server_ip, "10.0.0.99");
    // The rectangle is in output pixels. On the 480 x 270 canvas it becomes 960 x 480 / 1920 = 240
    // and 540 x 270 / 1080 = 135, the geometry checked below, while outputRect keeps the unscaled
    // numbers.
    canvas.openWindow(&source, QRect(960, 540, 960, 540), nullptr, 0);

    QCOMPARE(prompts(), QStringList());
    QCOMPARE(canvas.windows.size(), 1);
    MatrixUnitWindow *window = canvas.windows[0].first;
    QCOMPARE(window->windowId, 0);
    QCOMPARE(canvas.windows[0].second, 0);
    QCOMPARE(window->geometry(), QRect(240, 135, 240, 135));
    QCOMPARE(window->outputRect, QRect(960, 540, 960, 540));
    QVERIFY(window->selected);
    QVERIFY(window->audioOn);
    QCOMPARE(window->titleText, QStringLiteral("dec41"));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(audioChanged.count(), 1);
    QCOMPARE(audioChanged[0][0].toInt(), 1);
    // 62,208,000: a single window is counted on its main stream, at the source's own size and
    // rate.
    QCOMPARE(canvas.currentLoad, qint64(1920) * 1080 * 30);

    const QList<QJsonObject> got = drain(41);
    // The order counts: the window is opened first and its audio second, both with id 0.
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0]["cmd"].toString(), QStringLiteral("openwindow"));
    QCOMPARE(got[0]["id"].toInt(), 0);
    QCOMPARE(got[0]["level"].toInt(), 0);
    QCOMPARE(got[0]["wintype"].toInt(), 0);
    QCOMPARE(got[0]["stream"].toInt(), 0);
    QCOMPARE(got[0]["x"].toInt(), 960);
    QCOMPARE(got[0]["width"].toInt(), 960);
    QCOMPARE(got[0]["source_id"].toString(), QStringLiteral("cam-1"));
    QVERIFY(!got[0].contains("protocol"));
    QCOMPARE(got[1]["cmd"].toString(), QStringLiteral("openaudio"));
    QCOMPARE(got[1]["id"].toInt(), 0);

    const QStringList mirrored = mirrorTexts();
    QCOMPARE(mirrored.size(), 2);
    // The mirrored text starts with matrix id, wall type 0 and output address, the format built by
    // the sender in init().
    const QString prefix = QStringLiteral("%1|0|%2|").arg(kMatrixId).arg(addr(41));
    QVERIFY2(mirrored[0].startsWith(prefix + "{\"cmd\":\"openwindow\""), qPrintable(mirrored[0]));
    QVERIFY2(mirrored[1].startsWith(prefix + "{\"cmd\":\"openaudio\""), qPrintable(mirrored[1]));

    // Relayed camera: relay kind 1; the output's protocol, not the source's.
    QCOMPARE(rowText(0, addr(41)), QStringLiteral("960|540|960|540|0|cam-1|1|0|1"));
    const QStringList audio = m_db->mainRows(
        QString("SELECT " + joined("win_id, status, source_id") + " FROM dp_matrix_audiostate WHERE ip = '%1'").arg(addr(41)));
    // The audio state follows the newly opened window: window 0, status 1 and its source.
    QCOMPARE(audio, QStringList{"0|1|cam-1"});
    QCOMPARE(m_registry.size(), 1);
    QVERIFY2(m_registry[0].startsWith("start "), qPrintable(m_registry[0]));
}

void TestMatrixScreen::countLimit_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("limit");
    QTest::newRow("model 49: 4") << 49 << 4;
    QTest::newRow("model 51: 32") << 51 << 32;
    // Model 60 has no limits of its own, so it gets the general ones, like model 50 in
    // modelLimits_data().
    QTest::newRow("any other: 16") << 60 << 16;
}

void TestMatrixScreen::countLimit()
{
    QFETCH(int, model);
    QFETCH(int, limit);
    MatrixScreen canvas;
    showCanvas(canvas, addOutput(41, model));
    for (int i = 0; i < limit; ++i) {
        SourceInfo source = tinySource("enc-1");
        // Windows stand side by side, 32 pixels apart and 32 wide, so they touch without
        // overlapping. With 32 of them the last ends at 31 x 32 + 32 = 1024, still inside the 1920
        // wide output.
        canvas.openWindow(&source, QRect(i * 32, 0, 32, 32), nullptr, 0);
    }
    QCOMPARE(prompts(), QStringList());
    QCOMPARE(canvas.windows.size(), limit);
    drain(41);

    SourceInfo one = tinySource("enc-1");
    // Placed in a free area at y = 500 with a tiny source, so neither overlap nor capacity can be
    // the cause: only the count refuses it.
    canvas.openWindow(&one, QRect(0, 500, 32, 32), nullptr, 0);
    QCOMPARE(prompts(), QStringList{"提示|开窗数量超过上限"});
    QCOMPARE(canvas.windows.size(), limit);
    QCOMPARE(drain(41), QList<QJsonObject>());
    // The table agrees with the canvas: the refused window left no row behind.
    QCOMPARE(m_db->mainRows("SELECT COUNT(*) FROM dp_matrix_window"), QStringList{QString::number(limit)});
}

void TestMatrixScreen::overlap_data()
{
    QTest::addColumn<QRect>("second");
    QTest::addColumn<bool>("opens");
    // The first window covers (0, 0, 960, 540).
    QTest::newRow("shares the right edge") << QRect(960, 0, 960, 540) << true;
    QTest::newRow("shares the bottom edge") << QRect(0, 540, 960, 540) << true;
    // The first window covers columns 0 to 959, so starting at 959 shares one column and is
    // refused, whereas starting at 960 only touches.
    QTest::newRow("one pixel column over") << QRect(959, 0, 960, 540) << false;
    QTest::newRow("one pixel row over") << QRect(0, 539, 960, 540) << false;
    QTest::newRow("inside") << QRect(100, 100, 10, 10) << false;
}

void TestMatrixScreen::overlap()
{
    QFETCH(QRect, second);
    QFETCH(bool, opens);
    MatrixScreen canvas;
    showCanvas(canvas, addOutput(41, 53));
    SourceInfo first = tinySource("enc-1");
    canvas.openWindow(&first, QRect(0, 0, 960, 540), nullptr, 0);
    drain(41);
    SourceInfo source = tinySource("enc-2");
    canvas.openWindow(&source, second, nullptr, 0);
    QCOMPARE(prompts(), opens ? QStringList() : QStringList{"提示|禁止叠加"});
    QCOMPARE(canvas.windows.size(), opens ? 2 : 1);
    // An accepted window sends openwindow and openaudio; a refused one sends nothing.
    QCOMPARE(drain(41).size(), opens ? 2 : 0);
}

// Model 51: a main-stream 1920 x 1080 @ 60 window, then a second one. The first is
// counted (and stored) on its sub stream from then on, without a command; closing it
// later takes off what it costs now.
void TestMatrixScreen::secondWindowMovesTheFirstToItsSubStream()
{
    MatrixScreen canvas;
    showCanvas(canvas, addOutput(41, 51));
    drain(41);
    SourceInfo big = sourceRecord("enc-1", 1, 1920, 1080, 60, 960, 540);
    canvas.openWindow(&big, QRect(0, 0, 960, 540), nullptr, 0);
    // 1920 x 1080 x 60, half of model 51's 248,832,000. Two such main streams would add up to
    // exactly the capacity, and yet the second window brings both to their sub streams.
    QCOMPARE(canvas.currentLoad, qint64(124416000));
    QCOMPARE(rowText(0, addr(41)).section('|', 7, 7), QStringLiteral("0"));
    drain(41);

    SourceInfo other = sourceRecord("enc-2", 1, 1920, 1080, 60, 640, 360);
    canvas.openWindow(&other, QRect(960, 0, 960, 540), nullptr, 0);
    QCOMPARE(prompts(), QStringList());
    QCOMPARE(canvas.windows.size(), 2);
    // A sub stream is counted at 30 frames per second even though both sources run at 60: 960 x
    // 540 x 30 = 15,552,000 and 640 x 360 x 30 = 6,912,000, together 22,464,000.
    const qint64 firstSub = qint64(960) * 540 * 30;
    const qint64 secondSub = qint64(640) * 360 * 30;
    QCOMPARE(canvas.currentLoad, firstSub + secondSub);
    // openWindow() writes the chosen stream back into the caller's struct, which is why it takes a
    // pointer; a struct used for a second call carries the earlier choice.
    QCOMPARE(other.stream_type, 1);
    MatrixUnitWindow *first = canvas.windows[0].first;
    QCOMPARE(first->sourceInfo.stream_type, 1);
    QCOMPARE(rowText(0, addr(41)).section('|', 7, 7), QStringLiteral("1"));
    QCOMPARE(rowText(1, addr(41)).section('|', 7, 7), QStringLiteral("1"));

    const QList<QJsonObject> got = drain(41);
    QStringList cmds;
    for (const QJsonObject &o : got)
        cmds << o["cmd"].toString() + ":" + QString::number(o["id"].toInt());
    // Both commands belong to window 1. The change of window 0 shows only in the load, its
    // sourceInfo and its row.
    QCOMPARE(cmds, (QStringList{"openwindow:1", "openaudio:1"}));
    QCOMPARE(got[0]["stream"].toInt(), 1);
    QCOMPARE(got[0]["level"].toInt(), 0);

    // The first call takes off the sub stream's 15,552,000 and leaves 6,912,000; taking off the
    // main stream's 124,416,000 would have emptied the total. The second call would give 6,912,000
    // - 15,552,000, a negative number, and is held at 0.
    canvas.releaseWindowLoad(first);
    QCOMPARE(canvas.currentLoad, secondSub);
    // Never below 0.
    canvas.releaseWindowLoad(first);
    QCOMPARE(canvas.currentLoad, qint64(0));
}

void TestMatrixScreen::capacityBoundary_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("opens");
    // Model 49: 124,416,000 = 1920 x 1080 x 60.
    QTest::newRow("exactly the capacity") << 1920 << true;
    // 1921 x 1080 x 60 = 124,480,800, which is 64,800 over. The limit itself is still allowed.
    QTest::newRow("one column more") << 1921 << false;
}

void TestMatrixScreen::capacityBoundary()
{
    QFETCH(int, width);
    QFETCH(bool, opens);
    MatrixScreen canvas;
    showCanvas(canvas, addOutput(41, 49));
    drain(41);
    SourceInfo source = sourceRecord("enc-1", 1, width, 1080, 60);
    canvas.openWindow(&source, QRect(0, 0, 960, 540), nullptr, 0);
    QCOMPARE(prompts(), opens ? QStringList() : QStringList{"提示|超过开窗能力上限"});
    QCOMPARE(canvas.windows.size(), opens ? 1 : 0);
    // A refused window must not leave its cost in the total, or later windows would be refused too
    // early.
    QCOMPARE(canvas.currentLoad, opens ? qint64(124416000) : qint64(0));
    QCOMPARE(drain(41).size(), opens ? 2 : 0);
}

void TestMatrixScreen::freedIdAndTopLevel()
{
    MatrixScreen canvas;
    showCanvas(canvas, addOutput(41, 53));
    for (int i = 0; i < 3; ++i) {
        SourceInfo source = tinySource("enc-1");
        canvas.openWindow(&source, QRect(i * 100, 0, 100, 100), nullptr, 0);
    }
    QCOMPARE(canvas.windows.size(), 3);
    // Window 1 goes (as a close would take it away).
    MatrixUnitWindow *gone = canvas.windows[1].first;
    // The load is taken off while the window still exists, since its cost is worked out from its
    // source. The list entry goes before the delete, so the canvas never holds a dangling pointer.
    canvas.releaseWindowLoad(gone);
    canvas.windows.remove(1);
    delete gone;
    // The lowest free id is used: 0 and 2 are taken, so the gap at 1 comes before 3.
    QCOMPARE(canvas.nextWindowId(), 1);
    drain(41);

    SourceInfo source = tinySource("enc-2");
    canvas.openWindow(&source, QRect(500, 500, 100, 100), nullptr, 0);
    QCOMPARE(canvas.windows.last().first->windowId, 1);
    // Ids are reused but levels keep rising: the highest level left is 2, so the new window gets
    // 3. Counting the two remaining windows would give 2 and tie with the top one.
    QCOMPARE(canvas.windows.last().second, 3);
    const QList<QJsonObject> got = drain(41);
    QCOMPARE(got.value(0)["id"].toInt(), 1);
    // The command always carries level 0; the row keeps the stacking level.
    QCOMPARE(got.value(0)["level"].toInt(), 0);
    QCOMPARE(rowText(1, addr(41)).section('|', 4, 4), QStringLiteral("3"));
}

void TestMatrixScreen::typeNinetyOneClosesTheAudio()
{
    MatrixScreen canvas;
    showCanvas(canvas, addOutput(41, 53));
    SourceInfo first = sourceRecord("enc-1");
    canvas.openWindow(&first, QRect(0, 0, 960, 540), nullptr, 0);
    QVERIFY(canvas.windows[0].first->audioOn);
    drain(41);
    mirrorTexts();

    SourceInfo t91 = sourceRecord("t91", 91);
    // Unlike other sources, type 91 causes no openwindow command here. The one command sent closes
    // the audio that window 0 had, though the window itself is added and stored.
    canvas.openWindow(&t91, QRect(960, 0, 960, 540), nullptr, 0);
    QCOMPARE(canvas.windows.size(), 2);
    const QList<QJsonObject> got = drain(41);
    QCOMPARE(got.size(), 1);
    // The whole object is compared, so an extra or missing key fails as well.
    QCOMPARE(got[0], (QJsonObject{{"cmd", "closeaudio"}, {"type", 0}, {"url", ""}}));
    QCOMPARE(mirrorTexts().size(), 1);
    QVERIFY(!canvas.windows[0].first->audioOn);
    QCOMPARE(canvas.audioState.win_id, -1);
    const QStringList audio = m_db->mainRows(
        QString("SELECT " + joined("win_id, status, source_id, source_url") + " FROM dp_matrix_audiostate WHERE ip = '%1'")
            .arg(addr(41)));
    // Window -1 and status 0 mean no audio window; source id and url are emptied along with them,
    // so a later canvas finds no audio to bring back.
    QCOMPARE(audio, QStringList{"-1|0||"});
    // The row is stored all the same.
    QCOMPARE(rowText(1, addr(41)).section('|', 5, 5), QStringLiteral("t91"));
}

void TestMatrixScreen::pollingSourceWithoutMembersIsItself()
{
    MatrixScreen canvas;
    showCanvas(canvas, addOutput(41, 53));
    drain(41);
    // Type 92 with no member rows in the fresh database: the command and the stored row fall back
    // to the id of the group itself.
    SourceInfo group = sourceRecord("poll-1", 92);
    canvas.openWindow(&group, QRect(0, 0, 960, 540), nullptr, 0);
    const QList<QJsonObject> got = drain(41);
    QCOMPARE(got.value(0)["source_id"].toString(), QStringLiteral("poll-1"));
    QCOMPARE(rowText(0, addr(41)).section('|', 5, 5), QStringLiteral("poll-1"));
}

void TestMatrixScreen::cells_data()
{
    QTest::addColumn<int>("outputWidth");
    QTest::addColumn<int>("standard");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<QVector<QRect>>("custom");
    QTest::addColumn<QVector<QRect>>("expected");
    QTest::newRow("3 x 3 on 1920 x 1080")
        << 1920 << 1 << 3 << 3 << QVector<QRect>()
        << QVector<QRect>{QRect(0, 0, 640, 360),    QRect(640, 0, 640, 360),    QRect(1280, 0, 640, 360),
                          QRect(0, 360, 640, 360),  QRect(640, 360, 640, 360),  QRect(1280, 360, 640, 360),
                          QRect(0, 720, 640, 360),  QRect(640, 720, 640, 360),  QRect(1280, 720, 640, 360)};
    // A column is 1366 / 3 = 455 wide, giving edges at 0, 455, 910 and 1365, each rounded down to
    // an even number: 0, 454, 910 and 1364. The middle cell is therefore 456 wide and the others
    // 454, without gaps between them.
    QTest::newRow("3 columns on 1366")
        << 1366 << 1 << 1 << 3 << QVector<QRect>()
        << QVector<QRect>{QRect(0, 0, 454, 1080), QRect(454, 0, 456, 1080), QRect(910, 0, 454, 1080)};
    // A count of 0 on one side is taken as 1 as long as the other side has a count.
    QTest::newRow("rows 0, 3 columns") << 1920 << 1 << 0 << 3 << QVector<QRect>()
                                       << QVector<QRect>{QRect(0, 0, 640, 1080), QRect(640, 0, 640, 1080),
                                                         QRect(1280, 0, 640, 1080)};
    // In a custom cell each of the four numbers is rounded down to even by itself: 301 becomes
    // 300. Rounding the right edge instead, 101 + 301 = 402, would give a width of 302.
    QTest::newRow("custom, rounded down")
        << 1920 << 0 << 0 << 0 << QVector<QRect>{QRect(101, 51, 301, 201)} << QVector<QRect>{QRect(100, 50, 300, 200)};
    // A negative corner or an empty width drops that cell only; the usable one after it is kept.
    QTest::newRow("custom, unusable skipped")
        << 1920 << 0 << 0 << 0
        << QVector<QRect>{QRect(-1, 0, 100, 100), QRect(0, 0, 0, 100), QRect(10, 10, 20, 20)}
        << QVector<QRect>{QRect(10, 10, 20, 20)};
}

void TestMatrixScreen::cells()
{
    QFETCH(int, outputWidth);
    QFETCH(int, standard);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(QVector<QRect>, custom);
    QFETCH(QVector<QRect>, expected);
    MatrixScreen canvas;
    canvas.setOutputInfo(addOutput(41, 53, outputWidth, 1080));
    canvas.resize(480, 270);
    canvas.setGridInfo(standard, 0, rows, cols, 1920, 1080, custom);
    QCOMPARE(canvas.cells, expected);
    // A cell's last columns lie outside; past 3 x 454 on 1366 nothing is a cell.
    for (const QRect &cell : qAsConst(canvas.cells))
        QVERIFY(canvas.cellInsideOutput(cell));
    // rows 0, columns 0, standard 1: nothing changes.
    canvas.setGridInfo(1, 0, 0, 0, 1920, 1080, {});
    QCOMPARE(canvas.cells, expected);
    // The call is ignored as a whole: the standard flag also keeps its old value, which the custom
    // rows show, as they had 0 and the call passed 1.
    QCOMPARE(canvas.gridStandard, standard);
}

// Bottom and right edge of each cell, an equal line once; the same line set after the
// canvas changes size, scaled.
void TestMatrixScreen::gridLinesOnce()
{
    MatrixScreen canvas;
    canvas.setOutputInfo(addOutput(41, 53));
    canvas.resize(480, 270);
    canvas.show();
    // Lines are scaled to the canvas, so the layout must have taken the 480 pixels before they can
    // be compared.
    QTRY_COMPARE(canvas.canvasWidth, 480);
    canvas.setGridInfo(0, 0, 0, 0, 1920, 1080, {QRect(0, 0, 960, 540), QRect(0, 0, 960, 540)});
    QCOMPARE(canvas.cells.size(), 2);
    // 960 becomes 240 and 540 becomes 135 on the canvas, and a line runs on a cell's last pixel,
    // so 239 and 134. Both equal cells are kept, but their four edges give two lines.
    QCOMPARE(canvas.gridLines, (QVector<QLine>{QLine(0, 134, 239, 134), QLine(239, 0, 239, 134)}));
}

// A regular split grid draws one line per band (the cells' bottom and right edges
// joined), built from its counts. Counts beyond the 999 a side the operator's controls
// give, as a stored row may hold, are cut with one log line.
void TestMatrixScreen::regularGridLines_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("cellCount");
    QTest::addColumn<QVector<QLine>>("lines"); // empty: only counted
    QTest::addColumn<int>("cutLines");

    QTest::newRow("2 x 2") << 2 << 2 << 4
                           << QVector<QLine>{QLine(0, 134, 479, 134), QLine(0, 269, 479, 269), QLine(239, 0, 239, 269),
                                             QLine(479, 0, 479, 269)}
                           << 0;
    // 999 a side is the largest grid taken uncut: 998,001 cells and no log line.
    QTest::newRow("999 x 999") << 999 << 999 << 999 * 999 << QVector<QLine>() << 0;
    // Both sides are cut here, yet one log line covers them.
    QTest::newRow("stored 50000 x 50000") << 50000 << 50000 << 999 * 999 << QVector<QLine>() << 1;
    // Each side is cut separately, so the 3 columns stay and 2,997 cells result. The cut has to
    // come before rows and columns are multiplied, as INT_MAX x 3 does not fit an int.
    QTest::newRow("stored INT_MAX x 3") << INT_MAX << 3 << 999 * 3 << QVector<QLine>() << 1;
}

void TestMatrixScreen::regularGridLines()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, cellCount);
    QFETCH(QVector<QLine>, lines);
    QFETCH(int, cutLines);

    MatrixScreen canvas;
    canvas.setOutputInfo(addOutput(41, 53));
    canvas.resize(480, 270);
    canvas.show();
    QTRY_COMPARE(canvas.canvasWidth, 480);
    // Created just before the call under test, so it counts the lines of setGridInfo() and of the
    // resize further down.
    LogCapture log;
    canvas.setGridInfo(1, 0, rows, cols, 1920, 1080, {});
    QCOMPARE(log.count(QStringLiteral("cut to")), cutLines);
    QCOMPARE(canvas.gridRows, std::min(rows, 999));
    QCOMPARE(canvas.gridCols, std::min(cols, 999));
    QCOMPARE(canvas.cells.size(), cellCount);
    if (!lines.isEmpty())
        QCOMPARE(canvas.gridLines, lines);
    // An upper bound and not an equality: 999 columns on 480 pixels cannot each have a pixel
    // column of their own, and equal lines are drawn once.
    QVERIFY(canvas.gridLines.size() <= std::min(rows, 999) + std::min(cols, 999));
    // Every line lies on the canvas.
    for (const QLine &line : qAsConst(canvas.gridLines))
        QVERIFY(QRect(0, 0, 480, 270).contains(line.p1()) && QRect(0, 0, 480, 270).contains(line.p2()));
    // Laid out again at another size, still one line per band at most.
    canvas.resize(960, 540);
    QTRY_COMPARE(canvas.canvasWidth, 960);
    QVERIFY(canvas.gridLines.size() <= std::min(rows, 999) + std::min(cols, 999));
    // The cut is logged when the grid is set, not again on each layout.
    QCOMPARE(log.count(QStringLiteral("cut to")), cutLines);
}

void TestMatrixScreen::coordinates()
{
    MatrixScreen canvas;
    canvas.setOutputInfo(addOutput(41, 53, 1366, 768));
    canvas.resize(500, 300);
    canvas.show();
    QTRY_COMPARE(canvas.canvasWidth, 500);
    // 683 x 500 / 1366 = 250; 384 x 300 / 768 = 150; truncated toward zero.
    QCOMPARE(canvas.toCanvasRect(QRect(683, 384, 455, 257)), QRect(250, 150, 166, 100));
    int x = -1;
    int y = -1;
    // 499 x 1366 / 500 = 1363.3 and 299 x 768 / 300 = 765.4, both truncated. The last canvas pixel
    // thus does not reach the output's last pixel (1365, 767).
    canvas.toOutputPoint(499, 299, &x, &y);
    QCOMPARE(QPoint(x, y), QPoint(1363, 765));

    // The test is strict on all four sides: the border pixels 10 and 14 are outside, unlike with
    // QRect::contains(), which counts them in.
    const QRect r(10, 10, 5, 5); // pixels 10..14
    QVERIFY(MatrixScreen::pointInRect(QPoint(11, 11), r));
    QVERIFY(MatrixScreen::pointInRect(QPoint(13, 13), r));
    QVERIFY(!MatrixScreen::pointInRect(QPoint(10, 12), r));
    QVERIFY(!MatrixScreen::pointInRect(QPoint(14, 12), r));
    QVERIFY(!MatrixScreen::pointInRect(QPoint(12, 14), r));

    QVERIFY(canvas.cellInsideOutput(QRect(0, 0, 1366, 768)));
    // The cell would end at 2 + 1366 = 1368, past the output's 1366.
    QVERIFY(!canvas.cellInsideOutput(QRect(2, 0, 1366, 768)));
    QVERIFY(!canvas.cellInsideOutput(QRect(-2, 0, 10, 10)));
}

// A canvas made again for the same output: the stored windows come back with their ids,
// levels and streams and are sent again (level 1); a row whose source is gone is deleted
// for this output only; a zero size and a later resize only lay the windows out.
void TestMatrixScreen::restoreOnFirstLayout()
{
    const MatrixOutputInfo output = addOutput(41, 53);
    addOutput(42, 53);
    auto storeRow = [](int id, const char *ip, int level, const char *source, int stream, QRect r) {
        WindowInfo row = windowInfo(id, kMatrixId, level, source);
        std::strcpy(row.ip, ip);
        row.left = r.x();
        row.top = r.y();
        row.width = r.width();
        row.height = r.height();
        row.stream_type = stream;
        row.b_server = 0;
        return SQLiteDB::MatrixWindowTable().Create_Window(&row);
    };
    const QByteArray ip41 = addr(41).toLatin1();
    const QByteArray ip42 = addr(42).toLatin1();
    // Ids 0 and 2 and levels 4 and 7 have gaps on purpose: a restore that numbered the windows
    // anew would be noticed.
    QCOMPARE(storeRow(0, ip41, 4, "enc-1", 0, QRect(0, 0, 960, 540)), 0);
    QCOMPARE(storeRow(2, ip41, 7, "enc-2", 2, QRect(960, 0, 960, 540)), 0);
    QCOMPARE(storeRow(1, ip41, 9, "gone", 0, QRect(0, 540, 960, 540)), 0);
    // The same id and the same unknown source on another output. It has to survive, which shows
    // that the deletion goes by address as well as by id.
    QCOMPARE(storeRow(1, ip42, 1, "gone", 0, QRect(0, 540, 960, 540)), 0);
    AudioStateInfo audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = kMatrixId;
    std::strcpy(audio.ip, ip41.constData());
    // The stored audio window is 2, so the restore must select window 2 and open its audio, and
    // not the first window's.
    audio.win_id = 2;
    audio.status = 1;
    std::strcpy(audio.source_id, "enc-2");
    std::strcpy(audio.source_url, "rtsp://10.0.0.7/enc-2/main");
    QCOMPARE(SQLiteDB::MatrixAudioStateTable().updateStatus(audio), 0);

    MatrixScreen canvas;
    QSignalSpy audioChanged(&canvas, &MatrixScreen::signalMatrixAudioChange);
    canvas.setOutputInfo(output);
    // Done before the first layout, because the restore selects the audio window only on a current
    // canvas. That is why the steps of showCanvas() are written out here.
    canvas.setSelected(true);
    canvas.setGridInfo(1, 0, 2, 2, 1920, 1080, {});
    canvas.resize(480, 270);
    canvas.show();
    QTRY_VERIFY(canvas.windowsLoaded);

    QCOMPARE(canvas.windows.size(), 2);
    QCOMPARE(canvas.windows[0].first->windowId, 0);
    QCOMPARE(canvas.windows[0].second, 4);
    QCOMPARE(canvas.windows[1].first->windowId, 2);
    QCOMPARE(canvas.windows[1].second, 7);
    QCOMPARE(canvas.windows[0].first->sourceInfo.stream_type, 0);
    // Any non-zero stored flag counts as the sub stream.
    QCOMPARE(canvas.windows[1].first->sourceInfo.stream_type, 1);
    QCOMPARE(canvas.windows[1].first->geometry(), QRect(240, 0, 240, 135));
    // 62,208,000 for the main stream of enc-1 and 6,912,000 for the sub stream of enc-2. The
    // restore keeps each stored stream, whereas opening a second window moves the first to its sub
    // stream.
    QCOMPARE(canvas.currentLoad, qint64(1920) * 1080 * 30 + qint64(640) * 360 * 30);
    QVERIFY(canvas.windows[1].first->selected);
    QVERIFY(canvas.windows[1].first->audioOn);
    QVERIFY(audioChanged.count() >= 1);

    QList<QJsonObject> got = drain(41);
    QStringList cmds;
    for (const QJsonObject &o : got)
        cmds << o["cmd"].toString();
    QCOMPARE(cmds, (QStringList{"check", "openwindow", "openwindow", "openaudio"}));
    // Three ids although two windows come back: the row whose source is gone is still counted in
    // the check command.
    QCOMPARE(got[0]["ids"].toArray().size(), 3);
    QCOMPARE(got[1]["level"].toInt(), 1);
    QCOMPARE(got[1]["wintype"].toInt(), 0);
    QCOMPARE(got[2]["id"].toInt(), 2);
    QCOMPARE(got[2]["level"].toInt(), 1);
    QCOMPARE(got[3]["id"].toInt(), 2);
    QCOMPARE(mirrorTexts().size(), 3); // both openwindows and the openaudio
    QCOMPARE(m_db->mainRows(QString("SELECT " + joined("ip, id") + " FROM dp_matrix_window ORDER BY ip, id")),
             (QStringList{addr(41) + "|0", addr(41) + "|2", addr(42) + "|1"}));

    // Width 0: nothing changes. Another size: the windows move, nothing is sent.
    canvas.resize(0, 270);
    // A zero width is ignored and the last good size stays, so the cells and window rectangles are
    // not scaled to nothing.
    QCOMPARE(canvas.canvasWidth, 480);
    QCOMPARE(canvas.cells.size(), 4);
    canvas.resize(960, 540);
    QCOMPARE(canvas.windows.size(), 2);
    QCOMPARE(canvas.windows[1].first->geometry(), QRect(480, 0, 480, 270));
    QCOMPARE(drain(41), QList<QJsonObject>());
    QCOMPARE(mirrorTexts(), QStringList());
}

// 64 main-stream windows of 3840 x 2160 at 60 add up past 2^31.
void TestMatrixScreen::manyLargeWindowsLoad()
{
    // One such window costs 497,664,000, all that model 57 allows. Stored windows are restored
    // without the capacity check, so all 64 come back.
    DevsMantain::instance()->sources()->push_back(sourceRecord("uhd", 1, 3840, 2160, 60));
    const MatrixOutputInfo output = addOutput(41, 57);
    for (int i = 0; i < 64; ++i) {
        WindowInfo row = windowInfo(i, kMatrixId, i, "uhd");
        std::strcpy(row.ip, addr(41).toLatin1().constData());
        // Eight columns of 240 fill the 1920 width and eight rows of 134 end at 1072, inside 1080,
        // so no two windows overlap.
        row.left = (i % 8) * 240;
        row.top = (i / 8) * 134;
        row.width = 240;
        row.height = 134;
        row.stream_type = 0;
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    }
    MatrixScreen canvas;
    showCanvas(canvas, output);
    QCOMPARE(canvas.windows.size(), 64);
    // 31,850,496,000. The leading qint64 makes the whole product 64-bit; in int it would already
    // overflow at the fifth window (2,488,320,000).
    QCOMPARE(canvas.currentLoad, qint64(64) * 3840 * 2160 * 60);
}

// An output whose decoder has no node row reads 0 x 0: no cells, empty window rectangles.
void TestMatrixScreen::outputWithoutNodeRow()
{
    const MatrixOutputInfo output = addOutput(43, 53, 1920, 1080, false);
    QCOMPARE(output.width, 0);
    WindowInfo row = windowInfo(0, kMatrixId, 0, "enc-1");
    std::strcpy(row.ip, addr(43).toLatin1().constData());
    QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    MatrixScreen canvas;
    showCanvas(canvas, output);
    // showCanvas() does not wait when the output's width is 0, so the wait for the stored windows
    // is here.
    QTRY_VERIFY(canvas.windowsLoaded);
    QCOMPARE(canvas.cells.size(), 0);
    QCOMPARE(canvas.gridLines.size(), 0);
    QCOMPARE(canvas.windows.size(), 1);
    QCOMPARE(canvas.windows[0].first->geometry().size(), QSize(0, 0));
    // With an output of 0 x 0 there is nothing to divide by, so the conversion returns an empty
    // rectangle instead of scaling.
    QCOMPARE(canvas.toCanvasRect(QRect(0, 0, 100, 100)), QRect());
    canvas.resize(200, 100);
    // Painting is run as well, since it uses the same sizes of 0.
    QVERIFY(!canvas.grab().isNull());
}

void TestMatrixScreen::backgroundPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("leaves the user folder") << "../x.jpg" << false;
    QTest::newRow("inside it") << "bk/a.jpg" << true;
}

void TestMatrixScreen::backgroundPicture()
{
    QFETCH(QString, name);
    QFETCH(bool, drawn);
    const QString userDir = GlobalData::instance()->userDir();
    QVERIFY(QDir().mkpath(userDir + "/bk"));
    QImage red(64, 36, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QVERIFY(red.save(userDir + "/bk/a.jpg", "JPG"));
    // The outside picture really exists, so the refused row fails because of its path and not
    // because the file cannot be found.
    QVERIFY(red.save(userDir + "/../x.jpg", "JPG"));

    LogCapture log;
    MatrixScreen canvas;
    showCanvas(canvas, addOutput(41, 53, 1920, 1080, true, 1, name.toUtf8().constData()));
    // Two more layouts after the first: the refusal must still be logged once only.
    canvas.resize(400, 200);
    canvas.resize(480, 270);
    QCOMPARE(!canvas.backgroundPicture().isNull(), drawn);
    QCOMPARE(log.count("background picture refused"), drawn ? 0 : 1);
    const QImage shot = canvas.grab().toImage();
    QVERIFY(keepArtifact(shot, QStringLiteral("matrix_canvas_background_%1.png").arg(drawn ? "drawn" : "refused")));
    // A point in the upper left cell, clear of the grid lines at 239 and 134 and of the node icon.
    // The colour limits are loose because JPEG does not keep pure red exactly.
    const QColor centre = shot.pixelColor(100, 60);
    QCOMPARE(centre.red() > 200 && centre.green() < 60, drawn);
}

void TestMatrixScreen::currentAndSelection()
{
    MatrixScreen canvas;
    showCanvas(canvas, addOutput(41, 53));
    for (int i = 0; i < 2; ++i) {
        SourceInfo source = tinySource("enc-1");
        canvas.openWindow(&source, QRect(i * 960, 0, 960, 540), nullptr, 0);
    }
    // Not current: opening selects nothing.
    QVERIFY(!canvas.windows[0].first->selected);
    QVERIFY(!canvas.windows[1].first->selected);
    // The audio follows the last window opened even while the canvas is not current; only the
    // selection depends on that.
    QCOMPARE(canvas.audioState.win_id, 1);

    QSignalSpy clicked(&canvas, &MatrixScreen::signalClicked);
    // setCurrent(true) only reports a click and leaves the state alone. The change comes through
    // setSelected(), so that the page can release the previous canvas first.
    canvas.setCurrent(true);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!canvas.current); // the page makes it current
    canvas.setSelected(true);
    QVERIFY(canvas.current);
    QVERIFY(canvas.windows[1].first->selected); // the audio window
    QVERIFY(!canvas.windows[0].first->selected);
    canvas.selectWindowById(0);
    QVERIFY(canvas.windows[0].first->selected);
    // Must not jump back to the audio window 1: a repeated call would otherwise undo the
    // operator's own choice of window 0.
    canvas.setSelected(true); // already current: nothing
    QVERIFY(canvas.windows[0].first->selected);
    QVERIFY(!canvas.windows[1].first->selected);

    canvas.setCurrent(false);
    QVERIFY(!canvas.current);
    QVERIFY(!canvas.windows[0].first->selected);
    canvas.selectWindowById(1);
    QVERIFY(!canvas.windows[1].first->selected);

    // A window's own selection works whether or not the output is current.
    emit canvas.windows[1].first->signalWindowSelect();
    QVERIFY(canvas.windows[1].first->selected);
    // One click from setCurrent(true) and one from the window's own selection; setSelected(),
    // selectWindowById() and setCurrent(false) report none.
    QCOMPARE(clicked.count(), 2);

    // A double click and a drag send and store nothing.
    drain(41);
    // The rows are read before and after, so that the comparison covers position and level of both
    // windows.
    const QStringList before = m_db->mainRows("SELECT " + joined("id, left, top, level") + " FROM dp_matrix_window ORDER BY id");
    emit canvas.windows[0].first->signalDoubleClicked();
    emit canvas.windows[0].first->windowRectChange();
    QCOMPARE(drain(41), QList<QJsonObject>());
    QCOMPARE(m_db->mainRows("SELECT " + joined("id, left, top, level") + " FROM dp_matrix_window ORDER BY id"), before);
}

void TestMatrixScreen::destructionKeepsRows()
{
    // Declared outside the block so that it outlives the canvas; QPointer turns null when the
    // window is deleted.
    QPointer<MatrixUnitWindow> window;
    {
        MatrixScreen canvas;
        showCanvas(canvas, addOutput(41, 53));
        SourceInfo source = tinySource("enc-1");
        canvas.openWindow(&source, QRect(0, 0, 960, 540), nullptr, 0);
        window = canvas.windows[0].first;
        // Drops the start recorded on opening, so the one entry left afterwards is the stop caused
        // by destruction.
        m_registry.clear();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QCOMPARE(m_registry.size(), 1);
    QVERIFY2(m_registry[0].startsWith("stop "), qPrintable(m_registry.join(',')));
    // Destroying a canvas is not closing its windows: the row stays, and the next canvas for this
    // output restores from it.
    QCOMPARE(m_db->mainRows("SELECT COUNT(*) FROM dp_matrix_window"), QStringList{"1"});
}

// 480 x 270 canvas of a 1920 x 1080 output of model 53, 2 x 2 grid, two windows in the
// bottom row; current, then not.
void TestMatrixScreen::screenshot()
{
    // The other tests run with 1 as the second value; here it is 0 for the picture comparison.
    UIData::instance()->setPreviewVal(1, 0);
    MatrixScreen canvas;
    showCanvas(canvas, addOutput(41, 53));
    canvas.setColor(QStringLiteral("#ffffff"));
    canvas.setNodeState(1);
    SourceInfo a = tinySource("enc-1");
    canvas.openWindow(&a, QRect(0, 540, 960, 540), nullptr, 0);
    SourceInfo b = tinySource("enc-2");
    canvas.openWindow(&b, QRect(960, 540, 960, 540), nullptr, 0);
    canvas.setSelected(true);
    QCOMPARE(canvas.windows.size(), 2);

    const QImage shot = canvas.grab().toImage();
    QVERIFY(keepArtifact(shot, QStringLiteral("matrix_output_canvas.png")));
    // The outermost pixel shows the state: green while the canvas is current, black once it is
    // not, as checked at the end.
    QCOMPARE(shot.pixelColor(0, 0), QColor("#00FF00"));
    bool gridSeen = false;
    // x = 239 is the right edge of the first column. Rows 40 to 129 lie below the node icon and
    // above the windows, which start at y = 135, so only grid and background are there. One
    // matching pixel is enough.
    for (int y = 40; y < 130; ++y)
        gridSeen = gridSeen || shot.pixelColor(239, y) == QColor(100, 100, 100);
    QVERIFY(gridSeen);
    // The node icon lies inside (5, 5, 32, 32): it differs from a canvas without one
    // only there.
    MatrixScreen bare;
    showCanvas(bare, addOutput(42, 53));
    // A null pixmap takes the icon away; the same layout and selection keep the rest of the
    // compared area equal.
    bare.nodeIcon = QPixmap();
    bare.setSelected(true);
    const QImage plain = bare.grab().toImage();
    QRect changed;
    // The label (middle rows) names another node on the second canvas: left out.
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Each differing pixel widens the rectangle, so it ends as the bounding box of all
            // differences. One stray pixel outside the icon area is enough to fail the check
            // below.
            if (shot.pixel(x, y) != plain.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    // Needed besides the containment check: without any difference the icon would not have been
    // drawn at all.
    QVERIFY(!changed.isEmpty());
    QVERIFY2(QRect(5, 5, 32, 32).contains(changed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(changed.x())
                                                                   .arg(changed.y())
                                                                   .arg(changed.width())
                                                                   .arg(changed.height())));

    canvas.setSelected(false);
    const QImage notCurrent = canvas.grab().toImage();
    QCOMPARE(notCurrent.pixelColor(0, 0), QColor(0, 0, 0));
}

// The tests create and grab real widgets, which need a QApplication and not just a
// QCoreApplication.
VELSTRO_ISOLATED_TEST_MAIN(TestMatrixScreen, QApplication)

#include "tst_matrixscreen.moc"
