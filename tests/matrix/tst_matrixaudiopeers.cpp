// The audio of a matrix output as the panel's controls and the windows' audio buttons
// drive it, windows closed on this PC, and the window and audio changes other operator
// PCs make, applied to this PC's view only. The outputs are fake decoders on
// 127.0.73.41 and .42 (which must stay silent); the end-to-end case receives the changes
// from a fake management node on .9.
#include "matrix/matrix.h"
#include "matrix/matrixscreen.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "core/uidata.h"
#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/matrixwindowtable.h"
#include "db/outputtable.h"
#include "db/sysconfigtable.h"
#include "matrix/matrixunitwindow.h"
#include "net/devsmantain.h"
#include "net/synctcpjsondataprocmanager.h"
#include "preview/videoclientmanager.h"
#include "wall/commandmirror.h"
#include "wall/pollqueries.h"
#include "wall/wallcommands.h"

#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "lockholder.h"
#include "fakemanagementnode.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "guihold.h"
#include "infoprompt.h"
#include "loadcycles.h"
#include "logcapture.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "syncpeers.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// The address block reserved for this test's fake outputs and management node. addr() turns a host
// number in it into a loopback address, so addr(41) is 127.0.73.41. Both ends of a check must go
// through addr(), because the canvas, the database rows and the fake nodes are matched on this
// text.
constexpr int kBlock = FakeNodeBlock::MatrixAudioPeers;
constexpr int kMatrixId = 6;
// Loads are counted in pixels per second: width x height x frame rate. The expected loads in the
// tests are built from these figures, so a change to the default size or rate in sourceRecord()
// has to be repeated here.
constexpr qint64 kMain = 62208000; // 1920 x 1080 x 30
constexpr qint64 kSub = 6912000;   // 640 x 360 x 30
constexpr qint64 kBig = 497664000; // 3840 x 2160 x 60
const char kStreamIp[] = "10.0.0.250";
// The URL of the source whose id is the MD5 of that URL. It is the one record a peer's change can
// still find when the message carries no usable source id.
const char kHashedUrl[] = "rtsp://10.0.0.7/hashed/main";

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

// Builds a source as the device list would hold it. The whole struct is zeroed first, so strncpy
// with one byte less than the field leaves a terminated text, and flags such as b_server start at
// 0. The sub stream is 640 x 360 whatever the main size is; the parameters steer only the main
// stream's load.
SourceInfo sourceRecord(const char *id, int type = 1, int width = 1920, int height = 1080, int fps = 30)
{
    SourceInfo s;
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

// A mirrored "openwindow" for output host of matrix kMatrixId with every required key.
QJsonObject peerOpen(int id, QRect r, const QString &sourceId, int stream = 0)
{
    // Both URLs are built the same way as in sourceRecord(), so the id and the URL name the same
    // source. Tests that need them to disagree overwrite "url" or take a key out afterwards.
    // "level" takes the window id, which gives windows with different ids different levels.
    return QJsonObject{{"cmd", "openwindow"},
                       {"id", id},
                       {"x", r.x()},
                       {"y", r.y()},
                       {"width", r.width()},
                       {"height", r.height()},
                       {"devid", 30},
                       {"source_id", sourceId},
                       {"url", QStringLiteral("rtsp://10.0.0.7/%1/main").arg(sourceId)},
                       {"suburl", QStringLiteral("rtsp://10.0.0.7/%1/sub").arg(sourceId)},
                       {"type", 0},
                       {"stream", stream},
                       {"level", id},
                       {"protocol", 0},
                       {"wallid", kMatrixId},
                       {"walltype", 0}};
}

using M = SyncTcpJsonDataProcManager;
using PeerSignal = void (M::*)(QJsonObject &, int, int, QString);

// Emits the link's signal as it does for a matrix output: type 0, the matrix, the address.
void deliver(PeerSignal signal, QJsonObject obj, int host = 41, int wallType = 0, int wallId = kMatrixId)
{
    (M::instance()->*signal)(obj, wallType, wallId, addr(host));
}

// "a, b, c" as one text column "a|b|c".
QString joined(const char *columns)
{
    // Turns "win_id, status" into win_id || '|' || status. The split looks for a comma followed by
    // one blank, so the column list must be written exactly that way. In SQL a NULL in one column
    // would make the whole text NULL, so a row is readable here only when its columns are filled.
    return QString::fromLatin1(columns).split(QStringLiteral(", ")).join(QStringLiteral(" || '|' || "));
}

} // namespace

// The fixture keeps two lifetimes apart. The environment, the preview views and both fake outputs
// live for the whole run, while the database and the recorded texts are renewed for each test row.
// Process-wide objects such as UIData, DevsMantain and the sync link outlive a test, so init() and
// cleanup() have to put back what a test may change in them.
class TestMatrixAudioPeers : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this pair once around the whole class, and init() and cleanup() around each
    // data row of each test. A test with five rows therefore gets five fresh databases but keeps
    // the same two listening outputs.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void peerOpenIgnored_data();
    void peerOpenIgnored();
    void peerOpenSourceId_data();
    void peerOpenSourceId();
    void peerWindowBesideOne_data();
    void peerWindowBesideOne();
    void subStreamMoveIsStoredOffTheGuiThread();
    void peerOpenOnAnExistingWindow_data();
    void peerOpenOnAnExistingWindow();
    void peerCloseClearAndIgnoredChanges();
    void localClose_data();
    void localClose();
    void peerAudio();
    void switchOn();
    void switchOff_data();
    void switchOff();
    void muteAndVolume_data();
    void muteAndVolume();
    void openAudioFromCurrentSource_data();
    void openAudioFromCurrentSource();
    void audioModeAndButton();
    void pageActsOnTheCurrentOutput();
    void peerWindowOverTheLink();
    void peerFloodKeepsTheGuiAnswering();
    void peerOpenBeforeFirstLayout();
    void peerOpenBeyondWindowLimit();
    void restoreStopsAtWindowLimit();
    void loadEndsAtZeroAfterOpenClose_data();
    void loadEndsAtZeroAfterOpenClose();
    void reloadNormalisesTheStreamFlag();

private:
    // A shown canvas of output host (1920 x 1080, the model given, 2 x 2 grid). Without
    // lay the canvas only takes its output and grid and is not laid out.
    void showCanvas(MatrixScreen &canvas, int host = 41, int model = 53, int audioMode = 0,
                    QSize size = QSize(480, 270), bool lay = true);
    // The stored live row of window id on output .41 showing sourceId at rect.
    void storeRow(int id, QRect rect, const char *sourceId, int stream = 0);
    // The link's part of a peer's openwindow: the row, then the signal.
    void peerOpenWithRow(const QJsonObject &obj);
    QList<QJsonObject> drain(int host = 41);
    QString audioRow(int host = 41);
    QString windowRow(int id);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<PlainVideoViews> m_views;
    std::unique_ptr<FakeNode> m_node41;
    std::unique_ptr<FakeNode> m_node42;
    // Read positions in the two outputs' command lists. drain() hands the matching one to the
    // fence helper, so a second drain reports only what came after the first. Each output needs
    // its own position, because the lists grow independently.
    int m_seen41 = 0;
    int m_seen42 = 0;
    // What the canvas would have told the other PCs, one text per command in the form "wall
    // id|wall type|output address|wire text". It is filled by the sender that init() installs, so
    // a test that replaces that sender sees nothing here.
    QStringList m_mirror;
    // Preview streams asked for and given up, as "start key" or "stop key" in the order of the
    // calls. showCanvas() does not clear this list, so a test interested in one step empties it
    // just before that step.
    QStringList m_registry;
    // Collects prompts in its shown list instead of opening them, so an empty list proves that the
    // operator was not asked or told anything. It stays installed between tests and is taken out
    // in cleanupTestCase() while the object still exists.
    InfoPrompt m_prompt;
};

void TestMatrixAudioPeers::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    UIData::instance()->setLanguage(0);
    m_views.reset(new PlainVideoViews);
    m_node41.reset(new FakeNode(addr(41)));
    QVERIFY(m_node41->listenCommands());
    m_node42.reset(new FakeNode(addr(42)));
    // Output .42 listens as well, although the tests expect it to hear nothing. A command sent
    // there by mistake is then received and shows up in drain(42), where a closed port would leave
    // no trace to check.
    QVERIFY(m_node42->listenCommands());
    Prompt::install(&m_prompt);
}

// The prompt hook goes first, since it points into this object. The outputs and views follow, and
// the environment that was created before them is the last to go.
void TestMatrixAudioPeers::cleanupTestCase()
{
    Prompt::install(nullptr);
    m_node41.reset();
    m_node42.reset();
    m_views.reset();
    m_env.reset();
}

// Gives each test the same start: one matrix of one row and two columns, the streaming address
// setting, no current source, recording hooks and a known source list. No output is bound yet;
// showCanvas() or the page test does that.
void TestMatrixAudioPeers::init()
{
    m_db.reset(new FreshDb);
    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = kMatrixId;
    std::strcpy(matrix.name, "M6");
    matrix.row = 1;
    matrix.col = 2;
    QCOMPARE(SQLiteDB::MatrixTable().insertOne(matrix), 0);
    SysConfigInfo streamIp;
    std::memset(&streamIp, 0, sizeof streamIp);
    std::strcpy(streamIp.name, "sys_setting");
    std::strcpy(streamIp.key, "stream_ip");
    std::strcpy(streamIp.value, kStreamIp);
    QCOMPARE(SQLiteDB::SysConfigTable().insertOne(streamIp), 0);
    // The settings are read from the database into UIData here, so the stream_ip row has to be
    // inserted before this call. openAudioFromCurrentSource() later expects that very address in
    // the "ip" of its command.
    UIData::instance()->loadSysSettings();
    UIData::instance()->setVlanMode(0);
    UIData::instance()->setSourceMode(0);
    UIData::instance()->setPreviewVal(1, 1);
    SourceInfo none;
    std::memset(&none, 0, sizeof none);
    // UIData is shared by the whole process, and several tests choose a current source. An
    // all-zero record takes back the choice of the test before.
    UIData::instance()->setCurrentSource(none);
    m_prompt.shown.clear();
    m_mirror.clear();
    m_registry.clear();
    // Takes the place of the link to the other PCs. It records the command and reports success, so
    // the canvas goes on as if the change had been passed on, and nothing leaves the process.
    CommandMirror::setSender([this](QJsonObject &obj, int wallId, int wallType, const QString &outputIp) {
        m_mirror << QStringLiteral("%1|%2|%3|%4")
                        .arg(wallId)
                        .arg(wallType)
                        .arg(outputIp, QString::fromUtf8(WallCommands::wireText(obj)));
        return true;
    });
    // Previews are recorded instead of started. The text uses the same key function for starting
    // and stopping, a key made from the source id and the stream type, such as "enc-1_2", so a
    // start and its stop can be compared as text.
    CanvasWindow::setPreviewRegistry(
        {[this](StreamView *, QString, QString id, int, QString, int streamType, bool) {
             m_registry << QStringLiteral("start %1").arg(VideoClientManager::streamKey(id, streamType));
         },
         [this](StreamView *, QString, QString id, int, int streamType, bool) {
             m_registry << QStringLiteral("stop %1").arg(VideoClientManager::streamKey(id, streamType));
         }});
    // A source reached through another server. switchOn() and openAudioFromCurrentSource() check
    // what becomes of b_server and server_ip when its audio is opened.
    SourceInfo relayed = sourceRecord("rel");
    relayed.b_server = 1;
    std::strcpy(relayed.server_ip, "10.0.0.99");
    // Its id is computed from its own media URL. A peer message with a numeric or absent source_id
    // is looked up by the MD5 of its "url", and this record is the one such a lookup finds.
    SourceInfo hashed = sourceRecord("x");
    std::strncpy(hashed.id, md5Hex(QString::fromLatin1(kHashedUrl)).toLatin1().constData(), sizeof hashed.id - 1);
    std::strcpy(hashed.media_url, kHashedUrl);
    *DevsMantain::instance()->sources() = {sourceRecord("enc-1"), sourceRecord("enc-2"),
                                           sourceRecord("big", 1, 3840, 2160, 60),
                                           sourceRecord("full", 1, 1920, 1080, 60),
                                           sourceRecord("over", 1, 1921, 1080, 60), relayed, hashed,
                                           sourceRecord("t91", 91), sourceRecord("poll", 92)};
    // Reads away commands that the previous test left on the outputs, so the first drain of this
    // test starts from an empty list.
    drain(41);
    drain(42);
}

// Runs after the test's local canvases are gone. The hooks are cleared because they capture this
// fixture and would go on writing into its lists, and the poll hook because a test may have set
// one.
void TestMatrixAudioPeers::cleanup()
{
    CommandMirror::setSender({});
    CanvasWindow::setPreviewRegistry({});
    PollQueries::setCurrentSource({});
    DevsMantain::instance()->sources()->clear();
    // Widgets given up with deleteLater() wait for this event. They are destroyed here, before the
    // database below them is dropped, so no destructor runs against a database that no longer
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    // A test that leaves the database mutex held would block the next one. The check here puts the
    // failure on the test that caused it.
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

// Puts an output into the database, binds it to the matrix, and then reads the binding back, so
// the canvas receives the record as the table returns it. Node and binding share the id 100 +
// host. At the default size the canvas is a quarter of the 1920 x 1080 output in each direction,
// so output pixel 960 lies at canvas pixel 240.
void TestMatrixAudioPeers::showCanvas(MatrixScreen &canvas, int host, int model, int audioMode, QSize size,
                                      bool lay)
{
    const QByteArray ip = addr(host).toLatin1();
    OutputNode node;
    std::memset(&node, 0, sizeof node);
    std::strcpy(node.ip, ip.constData());
    std::snprintf(node.name, sizeof node.name, "dec%d", host);
    node.id = 100 + host;
    node.dev_model = model;
    node.width = 1920;
    node.height = 1080;
    QCOMPARE(SQLiteDB::OutputTable().insertNode(node), 0);
    MatrixOutputInfo bind;
    std::memset(&bind, 0, sizeof bind);
    bind.id = 100 + host;
    bind.wall_id = kMatrixId;
    std::strcpy(bind.ip, ip.constData());
    QCOMPARE(SQLiteDB::MatrixOutputTable().bindOne(bind), 0);
    // Written separately after the binding and before getOne(), so that the record handed to the
    // canvas already carries the audio mode of the test.
    QCOMPARE(SQLiteDB::MatrixOutputTable().updateAudioMode(kMatrixId, ip.toStdString(), audioMode), 0);
    MatrixOutputInfo output;
    QCOMPARE(SQLiteDB::MatrixOutputTable().getOne(kMatrixId, ip.toStdString(), output), 0);
    canvas.setOutputInfo(output);
    canvas.setGridInfo(1, 0, 2, 2, 1920, 1080, {});
    // Stops before the canvas has a size or is shown. Its stored windows are then not loaded and
    // windowsLoaded stays false, which lets a test change rows or limits before the first layout.
    if (!lay)
        return;
    canvas.resize(size);
    canvas.show();
    // The stored windows are loaded through the event loop after the canvas is shown, so this has
    // to wait. The drain that follows removes what the output was told meanwhile, and the test
    // starts from silence.
    QTRY_VERIFY(canvas.windowsLoaded);
    drain(host);
    m_mirror.clear();
}

// Writes the row straight into the table, without a signal or a canvas involved. The stream flag
// is stored exactly as given, even a value such as 2, because the tests need rows that another PC
// may have written.
void TestMatrixAudioPeers::storeRow(int id, QRect rect, const char *sourceId, int stream)
{
    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = id;
    row.wall_id = kMatrixId;
    row.level = id;
    setTextField(row.ip, addr(41).toLatin1());
    setTextField(row.source_id, sourceId);
    row.left = rect.x();
    row.top = rect.y();
    row.width = rect.width();
    row.height = rect.height();
    row.stream_type = stream;
    QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
}

// The row comes before the signal, since the canvas does not insert rows for windows opened
// elsewhere. Without it, a later move of this window to its sub stream would have no row to
// update. Position and size are left at 0 in the row, so it serves checks of the source and stream
// but not of the stored rectangle.
void TestMatrixAudioPeers::peerOpenWithRow(const QJsonObject &obj)
{
    WindowInfo row;
    std::memset(&row, 0, sizeof row);
    row.id = obj.value("id").toInt();
    row.wall_id = kMatrixId;
    setTextField(row.ip, addr(41).toLatin1());
    setTextField(row.source_id, obj.value("source_id").toString().toUtf8());
    row.stream_type = obj.value("stream").toInt();
    QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    deliver(&M::signalOpenWindowProcess, obj);
}

// Returns the commands the output has received since the last call, up to a fence, so an empty
// result means that nothing was sent rather than that nothing has arrived yet. Text that is not
// JSON becomes an empty object and still counts, so it cannot slip past a check for silence.
QList<QJsonObject> TestMatrixAudioPeers::drain(int host)
{
    QList<QJsonObject> out;
    FakeNode &node = host == 41 ? *m_node41 : *m_node42;
    for (const QString &text : commandsUntilFence(node, host == 41 ? &m_seen41 : &m_seen42))
        out << QJsonDocument::fromJson(text.toUtf8()).object();
    return out;
}

// Gives the output's stored audio as "window|status|mute|volume|source id". For example
// "-1|0|0|77|" is no window, off, not muted, volume 77 and an empty source id. Without a row the
// result is an empty text.
QString TestMatrixAudioPeers::audioRow(int host)
{
    return m_db
        ->mainRows(QString("SELECT " + joined("win_id, status, mute, volume, source_id") +
                           " FROM dp_matrix_audiostate WHERE ip = '%1'")
                       .arg(addr(host)))
        .value(0);
}

// Gives "source id|stream type" of one live window, or an empty text when no such row exists,
// which is how tests prove that a row was deleted or never written. The query does not filter on
// the output, so ids must not repeat across the outputs of the matrix.
QString TestMatrixAudioPeers::windowRow(int id)
{
    // A write the canvas left to the database thread is read once stored.
    settleDatabaseWrites();
    return m_db
        ->mainRows(QString("SELECT " + joined("source_id, stream_type") +
                           " FROM dp_matrix_window WHERE id = %1 AND wall_id = %2")
                       .arg(id)
                       .arg(kMatrixId))
        .value(0);
}

// Each row differs from an acceptable message in one point. The first three change only the
// address, matrix or type that comes with the signal, the next two take out one required key, and
// the last names a source whose id and URL are both unknown.
void TestMatrixAudioPeers::peerOpenIgnored_data()
{
    QTest::addColumn<QJsonObject>("obj");
    QTest::addColumn<int>("host");
    QTest::addColumn<int>("wallType");
    QTest::addColumn<int>("wallId");
    const QJsonObject good = peerOpen(0, QRect(0, 0, 960, 540), "enc-1");
    QTest::newRow("another output of the matrix") << good << 42 << 0 << kMatrixId;
    QTest::newRow("another matrix") << good << 41 << 0 << kMatrixId + 1;
    QTest::newRow("a wall") << good << 41 << 1 << kMatrixId;
    QJsonObject o = good;
    o.remove("walltype");
    QTest::newRow("no walltype") << o << 41 << 0 << kMatrixId;
    o = good;
    o.remove("url");
    QTest::newRow("no url") << o << 41 << 0 << kMatrixId;
    QTest::newRow("unknown source") << peerOpen(0, QRect(0, 0, 960, 540), "nobody") << 41 << 0 << kMatrixId;
}

// An ignored message must leave no trace at all: no window, no load, no command to either output
// and nothing passed on to other PCs.
void TestMatrixAudioPeers::peerOpenIgnored()
{
    QFETCH(QJsonObject, obj);
    QFETCH(int, host);
    QFETCH(int, wallType);
    QFETCH(int, wallId);
    MatrixScreen canvas;
    showCanvas(canvas);
    deliver(&M::signalOpenWindowProcess, obj, host, wallType, wallId);
    QCOMPARE(canvas.windows.size(), 0);
    QCOMPARE(canvas.currentLoad, qint64(0));
    QCOMPARE(drain(41), QList<QJsonObject>());
    QCOMPARE(drain(42), QList<QJsonObject>());
    QCOMPARE(m_mirror, QStringList());
}

// Only a text is taken as a source id. The number 5 does not become the id "5"; it is treated like
// an absent id, and both lead to the MD5 of the URL.
void TestMatrixAudioPeers::peerOpenSourceId_data()
{
    QTest::addColumn<QJsonValue>("sourceId");
    QTest::addColumn<QString>("expected");
    const QString hashed = md5Hex(QString::fromLatin1(kHashedUrl));
    QTest::newRow("text") << QJsonValue("enc-2") << QStringLiteral("enc-2");
    QTest::newRow("number") << QJsonValue(5) << hashed;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << hashed;
}

void TestMatrixAudioPeers::peerOpenSourceId()
{
    QFETCH(QJsonValue, sourceId);
    QFETCH(QString, expected);
    MatrixScreen canvas;
    showCanvas(canvas);
    QJsonObject obj = peerOpen(3, QRect(960, 540, 960, 540), "x");
    // The URL belongs to the hashed source in every row. In the text row the id still wins: the
    // window shows enc-2 although the URL names the other record.
    obj["url"] = QString::fromLatin1(kHashedUrl);
    obj.remove("source_id");
    if (!sourceId.isUndefined())
        obj["source_id"] = sourceId;
    deliver(&M::signalOpenWindowProcess, obj);
    QCOMPARE(canvas.windows.size(), 1);
    MatrixUnitWindow *window = canvas.windows[0].first;
    QCOMPARE(window->windowId, 3);
    QCOMPARE(fieldText(window->sourceInfo.id), expected);
    QCOMPARE(window->outputRect, QRect(960, 540, 960, 540));
    // outputRect is in output pixels and geometry in canvas pixels. With 480 x 270 for 1920 x 1080
    // everything is divided by 4, so (960, 540, 960, 540) becomes (240, 135, 240, 135).
    QCOMPARE(window->geometry(), QRect(240, 135, 240, 135));
    QCOMPARE(canvas.currentLoad, kMain);
    QCOMPARE(drain(41), QList<QJsonObject>());
    QCOMPARE(m_mirror, QStringList());
    // The link stores peer windows; the canvas writes none.
    QCOMPARE(windowRow(3), QString());
}

// The first window's move to its sub stream, made from inside another PC's change, is
// stored by the database thread: while another process holds the file the change is
// taken at once (a write of the GUI thread's own would wait on the file and then fail),
// and the row says so once the file is free.
void TestMatrixAudioPeers::subStreamMoveIsStoredOffTheGuiThread()
{
    MatrixScreen canvas;
    showCanvas(canvas, 41, 49);
    // The first window needs a real row here, because the test is about the later update of that
    // row.
    peerOpenWithRow(peerOpen(0, QRect(0, 0, 960, 540), "enc-1"));
    QCOMPARE(windowRow(0), QStringLiteral("enc-1|0"));
    {
        // The other process keeps the database file locked until the end of this block. The checks
        // inside it look only at the canvas, and the row is read after the block, once the waiting
        // write can go through.
        LockHolder holder(m_db->mainPath());
        QVERIFY(holder.waitLocked());
        deliver(&M::signalOpenWindowProcess, peerOpen(1, QRect(960, 0, 960, 540), "enc-2", 1));
        QCOMPARE(canvas.windows.size(), 2);
        // The first window moves to its sub stream because a second one came, not because capacity
        // ran out: 62,208,000 + 6,912,000 = 69,120,000 would still fit into the 124,416,000 of
        // model 49.
        QCOMPARE(canvas.windows[0].first->sourceInfo.stream_type, 1);
    }
    QCOMPARE(windowRow(0), QStringLiteral("enc-1|1"));
}

// With enc-2 both windows run at sub, 2 x 6,912,000 = 13,824,000. The "big" source alone needs
// 3840 x 2160 x 60 = 497,664,000, four times the capacity of model 49, so the load stays at the
// first window's 62,208,000.
void TestMatrixAudioPeers::peerWindowBesideOne_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("load");
    QTest::newRow("room for both at sub") << QStringLiteral("enc-2") << true << 2 * kSub;
    QTest::newRow("no room") << QStringLiteral("big") << false << kMain;
}

// A peer's window is shown whether or not it fits, since the other PC has already opened it. What
// depends on the room is the bookkeeping: only when it fits does the first window go to its sub
// stream, on the canvas and in its row, and only then is the new load counted.
void TestMatrixAudioPeers::peerWindowBesideOne()
{
    QFETCH(QString, second);
    QFETCH(bool, fits);
    QFETCH(qint64, load);
    MatrixScreen canvas;
    showCanvas(canvas, 41, 49); // 124,416,000 px/s
    peerOpenWithRow(peerOpen(0, QRect(0, 0, 960, 540), "enc-1"));
    QCOMPARE(canvas.currentLoad, kMain);
    QCOMPARE(windowRow(0), QStringLiteral("enc-1|0"));

    peerOpenWithRow(peerOpen(1, QRect(960, 0, 960, 540), second, fits ? 1 : 0));
    QCOMPARE(canvas.windows.size(), 2);
    QCOMPARE(canvas.windows[1].first->windowId, 1);
    QCOMPARE(fieldText(canvas.windows[1].first->sourceInfo.id), second);
    QCOMPARE(canvas.windows[0].first->sourceInfo.stream_type, fits ? 1 : 0);
    QCOMPARE(windowRow(0), fits ? QStringLiteral("enc-1|1") : QStringLiteral("enc-1|0"));
    QCOMPARE(canvas.currentLoad, load);
    // No switchvideo, no command at all: the other PC told the output.
    QCOMPARE(drain(41), QList<QJsonObject>());
    QCOMPARE(m_mirror, QStringList());
    QCOMPARE(m_prompt.shown, QStringList());
}

// sourceId and stream are what the peer sends for a window that already shows enc-1 at main. The
// columns after them are what the window records, the booked load, whether the window counts as
// changed, the source in the preview, and the start expected from the preview registry, empty for
// none.
void TestMatrixAudioPeers::peerOpenOnAnExistingWindow_data()
{
    QTest::addColumn<QString>("sourceId");
    QTest::addColumn<int>("stream");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<int>("shownStream");
    QTest::addColumn<qint64>("load");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("started");
    QTest::newRow("same source and stream") << "enc-1" << 0 << "enc-1" << 0 << kMain << false << "enc-1" << QString();
    // The same source keeps its stream running; the window's records take the sub stream.
    QTest::newRow("sub stream lowers the load") << "enc-1" << 1 << "enc-1" << 1 << kSub << true << "enc-1"
                                                << QString();
    QTest::newRow("stream 5 is the sub stream") << "enc-1" << 5 << "enc-1" << 1 << kSub << true << "enc-1"
                                                << QString();
    // The new load takes the place of the old one. The two enc sources cost the same, so the load
    // stays at 62,208,000; adding them up would give 124,416,000.
    QTest::newRow("another source") << "enc-2" << 0 << "enc-2" << 0 << kMain << true << "enc-2" << "start enc-2";
    QTest::newRow("past the capacity: replaced, load kept") << "big" << 0 << "big" << 0 << kMain << true << "big"
                                                            << "start big";
    // Model 49: 124,416,000 = 1920 x 1080 x 60.
    QTest::newRow("exactly the capacity: booked") << "full" << 0 << "full" << 0 << qint64(124416000) << true << "full"
                                                  << "start full";
    // 1921 x 1080 x 60 = 124,480,800, which is 64,800 above the capacity. Together with the row
    // before, this fixes the limit as inclusive: equal is booked, anything above is shown but not
    // counted.
    QTest::newRow("one column past the capacity: replaced, load kept")
        << "over" << 0 << "over" << 0 << kMain << true << "over" << "start over";
    QTest::newRow("unknown source") << "nobody" << 0 << "enc-1" << 0 << kMain << false << "enc-1" << QString();
    // The window's own record stays the polling source and its load is booked from that record,
    // while the preview runs the member m-1 that the test puts into the plan.
    QTest::newRow("polling source shows its first member") << "poll" << 0 << "poll" << 0 << kMain << true << "m-1"
                                                             << "start m-1";
}

void TestMatrixAudioPeers::peerOpenOnAnExistingWindow()
{
    QFETCH(QString, sourceId);
    QFETCH(int, stream);
    QFETCH(QString, shows);
    QFETCH(int, shownStream);
    QFETCH(qint64, load);
    QFETCH(bool, changed);
    QFETCH(QString, preview);
    QFETCH(QString, started);
    // The member and its place in the polling plan are stored before the window changes, because
    // the canvas has to find them while it handles the peer's message.
    QCOMPARE(m_db->mainExec("INSERT INTO dp_source (id, name, type, media_url, sub_media_url) VALUES "
                            "('m-1', 'm-1', 1, 'rtsp://m1', 'rtsp://m1/sub');"
                            "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) VALUES "
                            "('poll', 'm-1', 5, 0)"),
             0);
    MatrixScreen canvas;
    showCanvas(canvas, 41, 49); // 124,416,000 px/s
    canvas.setSelected(true);
    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(0, 0, 960, 540), "enc-1"));
    MatrixUnitWindow *window = canvas.windows[0].first;
    // Opening the first window may leave it selected. It is deselected here so that a selection
    // afterwards can only come from the second message, which makes it the sign that the window
    // was really changed.
    window->setSelected(false);
    m_registry.clear();

    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(0, 0, 960, 540), sourceId, stream));
    QCOMPARE(canvas.windows.size(), 1);
    QCOMPARE(fieldText(window->sourceInfo.id), shows);
    QCOMPARE(window->sourceInfo.stream_type, shownStream);
    QCOMPARE(fieldText(window->previewSource.id), preview);
    QCOMPARE(window->previewSource.stream_type, shownStream);
    QCOMPARE(canvas.currentLoad, load);
    QCOMPARE(window->selected, changed);
    // The match is anchored and ends in an underscore, the character that follows the id in a
    // stream key. "start m-1_" therefore cannot be satisfied by an id that merely begins with m-1.
    if (started.isEmpty())
        QCOMPARE(m_registry, QStringList());
    else
        QVERIFY2(!m_registry.filter(QRegularExpression("^" + started + "_")).isEmpty(), qPrintable(m_registry.join(", ")));
    if (sourceId == QLatin1String("poll"))
        QCOMPARE(int(window->memberSources.size()), 1);
    QCOMPARE(drain(41), QList<QJsonObject>());
    QCOMPARE(m_mirror, QStringList());
}

// Walks one canvas through the changes of another PC and separates those that act from those that
// do not. Closes and clears remove windows and their load; moves, stream switches and messages for
// another output or without an id leave everything in place.
void TestMatrixAudioPeers::peerCloseClearAndIgnoredChanges()
{
    MatrixScreen canvas;
    showCanvas(canvas);
    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(0, 0, 960, 540), "enc-1"));
    deliver(&M::signalOpenWindowProcess, peerOpen(1, QRect(960, 0, 960, 540), "enc-2", 1));
    deliver(&M::signalOpenWindowProcess, peerOpen(2, QRect(0, 540, 960, 540), "enc-2", 1));
    QCOMPARE(canvas.windows.size(), 3);
    const qint64 before = canvas.currentLoad;
    // Audio is put on window 0 first, so that the close of this very window further down can show
    // that the audio record is not touched by it.
    deliver(&M::signalOpenAudioProcess,
            QJsonObject{{"cmd", "openaudio"}, {"id", 0}, {"type", 1}, {"vol", 30}, {"url", "u"}, {"wallid", kMatrixId}});
    QVERIFY(canvas.windows[0].first->audioOn);

    // Moves and stream switches made elsewhere are not shown on an output.
    deliver(&M::signalChangeWindowProcess,
            QJsonObject{{"cmd", "changewindow"}, {"id", 1}, {"x", 0}, {"y", 540}, {"width", 960}, {"height", 540},
                        {"wallid", kMatrixId}, {"walltype", 0}});
    deliver(&M::signalSwitchVideoProcess, QJsonObject{{"cmd", "switchvideo"}, {"id", 1}, {"stream", 0}});
    QCOMPARE(canvas.windows[1].first->outputRect, QRect(960, 0, 960, 540));
    QCOMPARE(canvas.windows[1].first->sourceInfo.stream_type, 1);
    QCOMPARE(canvas.currentLoad, before);

    // A close of another output, then one without "id": nothing.
    deliver(&M::signalCloseWindowProcess, QJsonObject{{"cmd", "closewindow"}, {"id", 0}}, 42);
    // A JSON integer that is absent reads as 0. Window 0 is open at this point, so a handler that
    // skipped the check for "id" would close it and fail the count below.
    deliver(&M::signalCloseWindowProcess, QJsonObject{{"cmd", "closewindow"}});
    QCOMPARE(canvas.windows.size(), 3);

    // The guarded pointer turns null when the widget is destroyed. Closing only schedules that, so
    // the window leaves the list at once but the pointer is checked after the deferred deletes
    // have been delivered.
    QPointer<MatrixUnitWindow> closed = canvas.windows[0].first;
    deliver(&M::signalCloseWindowProcess, QJsonObject{{"cmd", "closewindow"}, {"id", 0}});
    QCOMPARE(canvas.windows.size(), 2);
    // Window 0 went to its sub stream when the second window came.
    QCOMPARE(canvas.currentLoad, before - kSub);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
    // The audio stays as it was: the other PC sends its own audio change.
    QCOMPARE(canvas.audioState.win_id, 0);
    QCOMPARE(canvas.audioState.status, 1);

    deliver(&M::signalClearWindowsProcess, QJsonObject{{"cmd", "clearwindows"}});
    QCOMPARE(canvas.windows.size(), 0);
    QCOMPARE(canvas.currentLoad, qint64(0));
    QCOMPARE(canvas.audioState.status, 1);
    QCOMPARE(drain(41), QList<QJsonObject>());
    QCOMPARE(m_mirror, QStringList());
}

// In mode 0 the audio goes with the window, so closing the window also sends closeaudio. In mode 1
// the operator switches audio separately and it survives the close. Throwing the window off the
// output has to act like its close button.
void TestMatrixAudioPeers::localClose_data()
{
    QTest::addColumn<int>("audioMode");
    QTest::addColumn<bool>("thrownOff");
    QTest::addColumn<bool>("closesAudio");
    QTest::newRow("close button, mode 0") << 0 << false << true;
    QTest::newRow("close button, mode 1") << 1 << false << false;
    QTest::newRow("thrown off the output, mode 0") << 0 << true << true;
}

// Opens two windows, puts the audio on the second and closes that one here. Unlike a close from
// another PC, this one must tell the output, tell the other PCs, delete the row and, depending on
// the mode, end the audio.
void TestMatrixAudioPeers::localClose()
{
    QFETCH(int, audioMode);
    QFETCH(bool, thrownOff);
    QFETCH(bool, closesAudio);
    MatrixScreen canvas;
    showCanvas(canvas, 41, 53, audioMode);
    canvas.move(0, 0);
    SourceInfo source = sourceRecord("enc-1");
    canvas.openWindow(&source, QRect(0, 0, 960, 540), nullptr, 0);
    SourceInfo other = sourceRecord("enc-2");
    canvas.openWindow(&other, QRect(960, 0, 960, 540), nullptr, 0);
    QCOMPARE(canvas.windows.size(), 2);
    // In mode 0 opening the second window has already moved the audio to it. The other mode does
    // not do that, so the test selects the window and switches the audio on. Both ways end in the
    // same state, which the next two checks confirm.
    if (audioMode != 0) {
        canvas.windows[1].first->setSelected(true);
        canvas.onAudioChange(0, 1);
    }
    QCOMPARE(canvas.audioState.win_id, 1);
    QCOMPARE(canvas.audioState.status, 1);
    drain();
    m_mirror.clear();

    MatrixUnitWindow *window = canvas.windows[1].first;
    if (thrownOff) {
        // Dragged from its middle and let go below the canvas.
        const QPoint from = window->mapToGlobal(QPoint(100, 60));
        const QPoint to = from + QPoint(0, 400);
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(100, 60), from, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(window, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, window->mapFromGlobal(to), to, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &release);
    } else {
        // Emits the window's own signal by name, which is how the canvas hears of its close
        // button.
        QMetaObject::invokeMethod(window, "signalClose");
    }

    QCOMPARE(canvas.windows.size(), 1);
    QCOMPARE(canvas.windows[0].first->windowId, 0);
    // The second window's opening moved the first one to its sub stream, and closing the second
    // does not move it back. What remains is 6,912,000, and the stored row says stream 1 as well.
    QCOMPARE(canvas.currentLoad, kSub);
    QCOMPARE(windowRow(1), QString());
    QCOMPARE(windowRow(0), QStringLiteral("enc-1|1"));
    const QList<QJsonObject> got = drain();
    QVERIFY(got.size() >= 1);
    // The order matters to the output: the window is closed first and its audio afterwards. The
    // mirrored texts for the other PCs follow the same order.
    QCOMPARE(got[0]["cmd"].toString(), QStringLiteral("closewindow"));
    QCOMPARE(got[0]["id"].toInt(), 1);
    QVERIFY2(m_mirror.value(0).startsWith(QStringLiteral("%1|0|%2|{\"cmd\":\"closewindow\"").arg(kMatrixId).arg(addr(41))),
             qPrintable(m_mirror.join("\n")));
    if (closesAudio) {
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[1]["cmd"].toString(), QStringLiteral("closeaudio"));
        QCOMPARE(m_mirror.size(), 2);
        QVERIFY2(m_mirror[1].contains(QStringLiteral("\"cmd\":\"closeaudio\"")), qPrintable(m_mirror[1]));
        // The stored audio is back to its resting state: no window, off, not muted, volume 100 and
        // no source.
        QCOMPARE(audioRow(), QStringLiteral("-1|0|0|100|"));
    } else {
        QCOMPARE(got.size(), 1);
        QCOMPARE(m_mirror.size(), 1);
        QCOMPARE(canvas.audioState.status, 1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The closed window must be destroyed, not just hidden or dropped from the list, or each close
    // would leave a child widget on the canvas.
    QCOMPARE(canvas.findChildren<MatrixUnitWindow *>().size(), 1);
}

// Audio changes made elsewhere update the record, the marks on the windows and the page, but send
// nothing. The signal count goes up by one for each accepted change and stands still for refused
// ones, so it shows exactly which messages were taken.
void TestMatrixAudioPeers::peerAudio()
{
    MatrixScreen canvas;
    showCanvas(canvas);
    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(0, 0, 960, 540), "enc-1"));
    deliver(&M::signalOpenWindowProcess, peerOpen(1, QRect(960, 0, 960, 540), "enc-2", 1));
    // Set by hand to see what a closeaudio leaves alone: it clears the window, status and URL, but
    // the server fields keep their values.
    canvas.audioState.b_server = 1;
    std::strcpy(canvas.audioState.server_ip, "10.0.0.99");
    QSignalSpy changed(&canvas, &MatrixScreen::signalMatrixAudioChange);

    deliver(&M::signalAdjustAudioProcess, QJsonObject{{"cmd", "adjustaudio"}, {"vol", 77}, {"wallid", kMatrixId}});
    QCOMPARE(canvas.audioState.volume, 77);
    QCOMPARE(audioRow(), QStringLiteral("-1|0|0|77|"));
    QCOMPARE(changed.count(), 1);

    const QJsonObject open{{"cmd", "openaudio"}, {"id", 1}, {"type", 1}, {"vol", 60},
                           {"url", "rtsp://10.0.0.7/enc-2/main"}, {"wallid", kMatrixId}};
    // Without an id this message must be dropped, not read as window 0, which is open. The same
    // message for .42 must not reach this canvas either.
    QJsonObject noId = open;
    noId.remove("id");
    deliver(&M::signalOpenAudioProcess, noId);
    deliver(&M::signalOpenAudioProcess, open, 42);
    QCOMPARE(canvas.audioState.status, 0);
    QCOMPARE(changed.count(), 1);
    deliver(&M::signalOpenAudioProcess, open);
    QCOMPARE(canvas.audioState.win_id, 1);
    QCOMPARE(canvas.audioState.status, 1);
    QCOMPARE(canvas.audioState.volume, 60);
    // The message carries a URL but no source id, so the record holds the MD5 of that URL and not
    // "enc-2".
    QCOMPARE(fieldText(canvas.audioState.source_id), md5Hex("rtsp://10.0.0.7/enc-2/main"));
    QVERIFY(!canvas.windows[0].first->audioOn);
    QVERIFY(canvas.windows[1].first->audioOn);
    QCOMPARE(changed.count(), 2);
    // Only a volume is stored.
    QCOMPARE(audioRow(), QStringLiteral("-1|0|0|77|"));

    deliver(&M::signalCloseAudioProcess, QJsonObject{{"cmd", "closeaudio"}});
    QCOMPARE(canvas.audioState.win_id, -1);
    QCOMPARE(canvas.audioState.status, 0);
    QCOMPARE(fieldText(canvas.audioState.source_url), QString());
    QCOMPARE(canvas.audioState.b_server, 1);
    QCOMPARE(fieldText(canvas.audioState.server_ip), QStringLiteral("10.0.0.99"));
    QVERIFY(!canvas.windows[1].first->audioOn);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(drain(41), QList<QJsonObject>());
    QCOMPARE(m_mirror, QStringList());
}

// Event 0 with a nonzero value switches the output's audio on for the selected window. The test
// covers the three outcomes: no window to take it, a normal start, and a start when audio is
// already on.
void TestMatrixAudioPeers::switchOn()
{
    MatrixScreen canvas;
    showCanvas(canvas, 41, 53, 1);
    QSignalSpy changed(&canvas, &MatrixScreen::signalMatrixAudioChange);
    // Without a window (or a selected one) the page is only told to refresh.
    canvas.onAudioChange(0, 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(canvas.audioState.status, 0);

    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(0, 0, 960, 540), "enc-1"));
    deliver(&M::signalOpenWindowProcess, peerOpen(1, QRect(960, 0, 960, 540), "rel", 1));
    deliver(&M::signalOpenWindowProcess, peerOpen(2, QRect(0, 540, 960, 540), "enc-2", 1));
    // Both windows get selected one after the other, and the audio must go to the one selected
    // last. Picking the first or the newest window would fail the checks on win_id and on the
    // marks.
    canvas.windows[2].first->setSelected(true);
    canvas.windows[1].first->setSelected(true);
    changed.clear();
    canvas.onAudioChange(0, 1);
    // A successful start does not send this signal, while the call without a window does, as the
    // page then has to redraw its controls.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(canvas.audioState.win_id, 1);
    QCOMPARE(canvas.audioState.status, 1);
    QCOMPARE(canvas.audioState.b_server, 1);
    QCOMPARE(fieldText(canvas.audioState.server_ip), QStringLiteral("10.0.0.99"));
    QVERIFY(canvas.windows[1].first->audioOn);
    QVERIFY(!canvas.windows[2].first->audioOn);
    QList<QJsonObject> got = drain();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0]["cmd"].toString(), QStringLiteral("openaudio"));
    QCOMPARE(got[0]["id"].toInt(), 1);
    QCOMPARE(got[0]["url"].toString(), QStringLiteral("rtsp://10.0.0.7/rel/main"));
    QCOMPARE(m_mirror.size(), 1);
    QCOMPARE(audioRow(), QStringLiteral("1|1|0|100|rel"));

    // Already on: nothing.
    canvas.onAudioChange(0, 5);
    QCOMPARE(drain(), QList<QJsonObject>());
    QCOMPARE(canvas.audioState.win_id, 1);
}

void TestMatrixAudioPeers::switchOff_data()
{
    QTest::addColumn<bool>("windowLess");
    QTest::newRow("after window-less audio") << true;
    QTest::newRow("already off") << false;
}

// Covers two states of "off". With window-less audio running, a closeaudio goes out and the stored
// record is reset. With the status already 0, only the leftover mark on the window is cleared and
// nothing is sent.
void TestMatrixAudioPeers::switchOff()
{
    QFETCH(bool, windowLess);
    MatrixScreen canvas;
    showCanvas(canvas, 41, 53, 1);
    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(0, 0, 960, 540), "enc-1"));
    if (windowLess) {
        UIData::instance()->setCurrentSource(sourceRecord("enc-2"));
        canvas.onOpenAudio();
        QCOMPARE(canvas.audioState.win_id, -1);
        QCOMPARE(canvas.audioState.status, 1);
        drain();
        m_mirror.clear();
    } else {
        // Builds the second state by hand: a window marked as sounding and a record naming it,
        // while the status says off.
        canvas.windows[0].first->setAudioState(true);
        canvas.audioState.win_id = 0;
    }
    QSignalSpy changed(&canvas, &MatrixScreen::signalMatrixAudioChange);
    canvas.onAudioChange(0, 0);
    // The page hears of it at once, so the panel's audio controls show off.
    QCOMPARE(changed.count(), 1);
    const QList<QJsonObject> got = drain();
    if (windowLess) {
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0]["cmd"].toString(), QStringLiteral("closeaudio"));
        // This audio was opened from a source and belongs to no window, so the command has no id
        // and names what to stop by its URL.
        QVERIFY(!got[0].contains("id"));
        QCOMPARE(got[0]["url"].toString(), QStringLiteral("rtsp://10.0.0.7/enc-2/main"));
        QCOMPARE(m_mirror.size(), 1);
        QCOMPARE(audioRow(), QStringLiteral("-1|0|0|100|"));
        QCOMPARE(fieldText(canvas.audioState.source_url), QString());
    } else {
        QCOMPARE(got, QList<QJsonObject>());
        QVERIFY(!canvas.windows[0].first->audioOn);
        QCOMPARE(canvas.audioState.win_id, 0); // status 0: the record is left as it is
    }
    QCOMPARE(canvas.audioState.status, 0);
}

// Muting a window's audio is done by closing it on the output, and unmuting by opening it again.
// For window-less audio the flag is only stored and no command is sent.
void TestMatrixAudioPeers::muteAndVolume_data()
{
    QTest::addColumn<bool>("onWindow");
    QTest::addColumn<QStringList>("muteSends");
    QTest::addColumn<QStringList>("unmuteSends");
    QTest::newRow("window-less audio") << false << QStringList() << QStringList();
    QTest::newRow("a window's audio") << true << QStringList{"closeaudio"} << QStringList{"openaudio"};
}

// The first argument of onAudioChange() chooses the control: 0 switches, 1 sets the volume, 2
// mutes. A value equal to the present state is swallowed, so repeated requests do not reach the
// output again.
void TestMatrixAudioPeers::muteAndVolume()
{
    QFETCH(bool, onWindow);
    QFETCH(QStringList, muteSends);
    QFETCH(QStringList, unmuteSends);
    MatrixScreen canvas;
    showCanvas(canvas, 41, 53, 1);
    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(0, 0, 960, 540), "enc-1"));
    if (onWindow) {
        canvas.windows[0].first->setSelected(true);
        canvas.onAudioChange(0, 1);
    } else {
        UIData::instance()->setCurrentSource(sourceRecord("enc-2"));
        canvas.onOpenAudio();
    }
    drain();
    const auto cmds = [this] {
        QStringList out;
        for (const QJsonObject &o : drain())
            out << o["cmd"].toString();
        return out;
    };
    canvas.onAudioChange(2, 1);
    QCOMPARE(cmds(), muteSends);
    QCOMPARE(audioRow().section('|', 2, 2), QStringLiteral("1"));
    canvas.onAudioChange(2, 1); // already muted
    QCOMPARE(cmds(), QStringList());
    canvas.onAudioChange(2, 0);
    QCOMPARE(cmds(), unmuteSends);
    QCOMPARE(audioRow().section('|', 2, 2), QStringLiteral("0"));
    // A negative value counts as unmuted. The audio is unmuted already, so nothing may be sent;
    // treating every nonzero value as "muted" would produce a closeaudio for the window case.
    canvas.onAudioChange(2, -3); // already unmuted
    QCOMPARE(cmds(), QStringList());

    // The same volume twice gives one adjustaudio. The drain is taken after both calls so that a
    // second command would be seen.
    canvas.onAudioChange(1, 45);
    canvas.onAudioChange(1, 45);
    const QList<QJsonObject> got = drain();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0]["cmd"].toString(), QStringLiteral("adjustaudio"));
    QCOMPARE(got[0]["vol"].toInt(), 45);
    QCOMPARE(audioRow().section('|', 3, 3), QStringLiteral("45"));
    canvas.onAudioChange(7, 1); // no such event
    QCOMPARE(cmds(), QStringList());
}

void TestMatrixAudioPeers::openAudioFromCurrentSource_data()
{
    QTest::addColumn<QString>("sourceId");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("opens");
    QTest::newRow("relayed") << "rel" << 1 << true;
    QTest::newRow("type 91") << "t91" << 91 << false;
    QTest::newRow("polling source") << "poll" << 92 << false;
}

// Opens audio straight from the current source, without a window. Sources of type 91 and 92 are
// turned away before anything changes: no command, no signal, status still 0.
void TestMatrixAudioPeers::openAudioFromCurrentSource()
{
    QFETCH(QString, sourceId);
    QFETCH(int, type);
    QFETCH(bool, opens);
    MatrixScreen canvas;
    showCanvas(canvas, 41, 53, 1);
    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(0, 0, 960, 540), "enc-1"));
    // Marks a window as sounding beforehand. Window-less audio takes over from it, so the mark has
    // to be gone after a successful start.
    canvas.windows[0].first->setAudioState(true);
    SourceInfo source = sourceRecord(sourceId.toLatin1().constData(), type);
    if (sourceId == QLatin1String("rel")) {
        source.b_server = 1;
        std::strcpy(source.server_ip, "10.0.0.99");
    }
    // The flag is set only in memory. It survives the start there, while the stored row checked at
    // the end still shows 0 for mute, because this test never stored it.
    canvas.audioState.mute = 1;
    UIData::instance()->setCurrentSource(source);
    QSignalSpy changed(&canvas, &MatrixScreen::signalMatrixAudioChange);
    canvas.onOpenAudio();
    const QList<QJsonObject> got = drain();
    if (!opens) {
        QCOMPARE(got, QList<QJsonObject>());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(canvas.audioState.status, 0);
        return;
    }
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0]["cmd"].toString(), QStringLiteral("openaudio"));
    QCOMPARE(got[0]["type"].toInt(), 1);
    // The address is the stream_ip setting that init() stored, not the relay's 10.0.0.99.
    QCOMPARE(got[0]["ip"].toString(), QString::fromLatin1(kStreamIp));
    QCOMPARE(got[0]["port"].toInt(), 9705);
    QVERIFY(!got[0].contains("id"));
    QCOMPARE(m_mirror.size(), 1);
    QVERIFY(!canvas.windows[0].first->audioOn);
    QCOMPARE(canvas.audioState.mute, 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(audioRow(), QStringLiteral("-1|1|0|100|rel"));
}

// Changing the mode has to reach both the canvas and the table, since the canvas takes its mode
// from the stored record when it gets its output. The second half checks that the audio button of
// a window only moves a mark between windows.
void TestMatrixAudioPeers::audioModeAndButton()
{
    MatrixScreen canvas;
    showCanvas(canvas);
    canvas.onAudioModeChange(2);
    QCOMPARE(canvas.audioMode, 2);
    MatrixOutputInfo stored;
    QCOMPARE(SQLiteDB::MatrixOutputTable().getOne(kMatrixId, addr(41).toStdString(), stored), 0);
    QCOMPARE(stored.audio_mode, 2);

    deliver(&M::signalOpenWindowProcess, peerOpen(0, QRect(0, 0, 960, 540), "enc-1"));
    deliver(&M::signalOpenWindowProcess, peerOpen(1, QRect(960, 0, 960, 540), "enc-2", 1));
    MatrixUnitWindow *first = canvas.windows[0].first;
    MatrixUnitWindow *second = canvas.windows[1].first;
    first->setAudioState(true);
    // The button marks the window meant; the audio itself is untouched.
    QMetaObject::invokeMethod(second, "onAudioBtnClicked");
    QVERIFY(second->audioOn);
    QVERIFY(!first->audioOn);
    QCOMPARE(canvas.audioState.status, 0);
    // A second click takes the mark off this window. It does not give it back to the first one,
    // and still no command is sent.
    QMetaObject::invokeMethod(second, "onAudioBtnClicked"); // off: nothing else changes
    QVERIFY(!second->audioOn);
    QCOMPARE(drain(), QList<QJsonObject>());
    QCOMPARE(m_mirror, QStringList());
}

// The page passes requests from the panel to its current output only, and passes audio changes of
// that output back to the panel. Two outputs are bound so that a request or report reaching the
// wrong one can be noticed.
void TestMatrixAudioPeers::pageActsOnTheCurrentOutput()
{
    // Both outputs bound before the page reads them; the canvases are the page's.
    for (int host : {41, 42}) {
        const QByteArray ip = addr(host).toLatin1();
        OutputNode node;
        std::memset(&node, 0, sizeof node);
        std::strcpy(node.ip, ip.constData());
        node.id = 100 + host;
        node.dev_model = 53;
        node.width = 1920;
        node.height = 1080;
        // The sort value follows the host number, which puts .41 in cells[0] and .42 in cells[1].
        // The rest of the test relies on that order.
        node.sort = host;
        QCOMPARE(SQLiteDB::OutputTable().insertNode(node), 0);
        MatrixOutputInfo bind;
        std::memset(&bind, 0, sizeof bind);
        bind.id = 100 + host;
        bind.wall_id = kMatrixId;
        std::strcpy(bind.ip, ip.constData());
        QCOMPARE(SQLiteDB::MatrixOutputTable().bindOne(bind), 0);
    }
    MatrixInfo info;
    QCOMPARE(SQLiteDB::MatrixTable().getOne(kMatrixId, info), 0);
    Matrix page;
    page.setMatrixInfo(info);
    page.resize(960, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(page.cells.size() == 2 && page.cells[0]->windowsLoaded && page.cells[1]->windowsLoaded);
    QCOMPARE(page.currentCell, page.cells[0]);
    drain(41);
    drain(42);
    m_mirror.clear();
    QSignalSpy reports(&page, &WallWidget::signalGetAudioData);

    // The first two arguments say which wall the request is for: type 0 and this matrix's id. Each
    // of these three calls is wrong in one of them and must stop at the page.
    page.onAudioChange(1, kMatrixId, 1, 40); // a wall's request
    page.onAudioChange(0, kMatrixId + 1, 1, 40);
    page.onAudioModeChange(1, kMatrixId, 3);
    QCOMPARE(drain(41), QList<QJsonObject>());
    page.onAudioChange(0, kMatrixId, 1, 40);
    page.onAudioModeChange(0, kMatrixId, 3);
    const QList<QJsonObject> got = drain(41);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0]["cmd"].toString(), QStringLiteral("adjustaudio"));
    QCOMPARE(page.cells[0]->audioMode, 3);
    QCOMPARE(page.cells[1]->audioMode, 0);
    QCOMPARE(page.getAudioMode(), 3);

    UIData::instance()->setCurrentSource(sourceRecord("enc-2"));
    reports.clear();
    page.onOpenAudio(0, kMatrixId);
    QVERIFY(reports.count() >= 1);
    // In the report, positions 0 and 1 are the wall type and matrix id, 2 tells whether audio is
    // on, 4 is the volume and 5 the URL. The checks go by position, so reordering the signal's
    // parameters means changing them here.
    QCOMPARE(reports.last().at(2).toInt(), 1);
    QCOMPARE(reports.last().at(5).toString(), QStringLiteral("rtsp://10.0.0.7/enc-2/main"));
    QCOMPARE(drain(41).size(), 1);

    // Another audio change of that output: window-less audio is still reported on.
    reports.clear();
    deliver(&M::signalAdjustAudioProcess, QJsonObject{{"cmd", "adjustaudio"}, {"vol", 12}, {"wallid", kMatrixId}});
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports[0].at(0).toInt(), 0);
    QCOMPARE(reports[0].at(1).toInt(), kMatrixId);
    QCOMPARE(reports[0].at(2).toInt(), 1);
    QCOMPARE(reports[0].at(4).toInt(), 12);
    // A change of an output that is not current is not reported.
    deliver(&M::signalAdjustAudioProcess, QJsonObject{{"cmd", "adjustaudio"}, {"vol", 13}, {"wallid", kMatrixId}},
            42);
    QCOMPARE(reports.count(), 1);
    // The other output's canvas still takes the new volume, so its state is right when it becomes
    // the current one. Only the report to the panel is held back.
    QCOMPARE(page.cells[1]->audioState.volume, 13);
    QCOMPARE(drain(42), QList<QJsonObject>());
}

// The whole road: a management node relays another PC's window on output .41 over the
// real link; the canvas shows it, the link stores its row, and the output hears nothing.
void TestMatrixAudioPeers::peerWindowOverTheLink()
{
    CommandMirror::setSender({});
    UIData::instance()->setPreviewVal(1, 0);
    SyncLinkTiming timing;
    // Ten minutes, longer than the test runs, so no keep-alive falls between the frames under
    // test.
    timing.keepAliveMs = 600000;
    M::instance()->setTiming(timing);
    // The fake node has to exist before the link is started, and the wait below makes sure that
    // the connection stands before the first frame is sent.
    FakeManagementNode management(addr(9));
    M::instance()->addManagerIp(addr(9));
    M::instance()->start(0);
    QVERIFY(management.waitForConnections(1));

    MatrixScreen canvas;
    showCanvas(canvas);
    flushEvents();
    // Taken before the window arrives. The same pixel is compared with this picture twice: it must
    // differ while the window is open and match again after the close.
    const QImage empty = canvas.grab().toImage();
    // The window covers output columns 960 to 1920 and rows 0 to 540. Divided by 4 that is 240 to
    // 480 and 0 to 135 on the canvas, with its middle at about (360, 67).
    const QPoint inCell(360, 67); // middle of the top-right cell on the canvas

    const QString open = QStringLiteral(
                             "{'cmd':'openwindow','id':2,'x':960,'y':0,'width':960,'height':540,'devid':30,"
                             "'source_id':'enc-1','url':'rtsp://10.0.0.7/enc-1/main',"
                             "'suburl':'rtsp://10.0.0.7/enc-1/sub','type':0,'stream':0,'level':0,'protocol':0,"
                             "'wallid':%1,'walltype':0,'outputip':'%2'}")
                             .arg(kMatrixId)
                             .arg(addr(41))
                             .replace('\'', '"');
    management.sendFrame(0x6300, open.toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(canvas.windows.size(), 1, 10000);
    QCOMPARE(canvas.windows[0].first->windowId, 2);
    // The canvas showing the window does not mean that its row is already written, so the row gets
    // a wait of its own.
    QTRY_COMPARE_WITH_TIMEOUT(windowRow(2), QStringLiteral("enc-1|0"), 5000);
    flushEvents();
    const QImage shot = canvas.grab().toImage();
    QVERIFY(keepArtifact(shot, QStringLiteral("matrix_peer_window.png")));
    const QColor fill = shot.pixelColor(inCell);
    QVERIFY2(fill != empty.pixelColor(inCell) && fill.blue() > fill.red() + 40, qPrintable(describePixel(shot, inCell)));

    const QString close = QStringLiteral("{'cmd':'closewindow','id':2,'wallid':%1,'walltype':0,'outputip':'%2'}")
                              .arg(kMatrixId)
                              .arg(addr(41))
                              .replace('\'', '"');
    management.sendFrame(0x6300, close.toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(canvas.windows.size(), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(windowRow(2), QString(), 5000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    flushEvents();
    QCOMPARE(canvas.grab().toImage().pixelColor(inCell), empty.pixelColor(inCell));
    QCOMPARE(drain(41), QList<QJsonObject>());
    QCOMPARE(drain(42), QList<QJsonObject>());
    QVERIFY(endAllSyncPeers());
}

// Thousands of windows opened by another PC at once: each becomes a widget on the
// canvas, and the link hands them over in slices, so the GUI keeps answering.
void TestMatrixAudioPeers::peerFloodKeepsTheGuiAnswering()
{
    CommandMirror::setSender({});
    UIData::instance()->setPreviewVal(1, 0);
    SyncLinkTiming timing;
    timing.keepAliveMs = 600000;
    M::instance()->setTiming(timing);
    FakeManagementNode management(addr(9));
    M::instance()->addManagerIp(addr(9));
    M::instance()->start(0);
    QVERIFY(management.waitForConnections(1));

    MatrixScreen canvas;
    showCanvas(canvas);
    flushEvents();
    // Thousands of debug lines (a few per frame) would time the terminal, not the canvas.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // Restores the logging rules on every way out, including the early returns of failed checks.
    auto restoreDebug = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    constexpr int kWindows = 2000;
    // The output's own limit is lifted here: every frame is to make a widget.
    canvas.maxWindows = kWindows;
    const QString clear = QStringLiteral("{'cmd':'clearwindows','wallid':%1,'walltype':0,'outputip':'%2'}")
                              .arg(kMatrixId)
                              .arg(addr(41))
                              .replace('\'', '"');
    // A flood handled in one pass holds one call for all of it. In slices the GUI thread
    // is busy most of the flood too, each wait a slice and the canvas's work for it (some
    // tens to a few hundred times an idle wait, the more the busier the machine); a wait
    // above a hundred idle ones is a hold.
    GuiHoldCheck hold(100);
    // The first function waits for the flood to finish and the second starts it. A measurement may
    // be repeated; from the second attempt on, the canvas is cleared first, otherwise the old
    // windows would already satisfy the wait.
    const GuiHoldFigures figures = hold.measure(
        [&](int) { QTRY_COMPARE_WITH_TIMEOUT(canvas.windows.size(), kWindows, 120000); },
        [&](int attempt) {
            if (attempt > 0) {
                management.sendFrame(0x6300, clear.toUtf8());
                QTRY_COMPARE_WITH_TIMEOUT(canvas.windows.size(), 0, 20000);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            for (int id = 100; id < 100 + kWindows; ++id) {
                // arg() fills the lowest remaining number, in every place where it occurs, so the
                // calls follow the numbers and not the positions in the text. %3 stands for both
                // the id and the level.
                const QString open = QStringLiteral(
                                         "{'cmd':'openwindow','id':%3,'x':0,'y':0,'width':960,'height':540,'devid':30,"
                                         "'source_id':'enc-1','url':'rtsp://10.0.0.7/enc-1/main',"
                                         "'suburl':'rtsp://10.0.0.7/enc-1/sub','type':0,'stream':1,'level':%3,"
                                         "'protocol':0,'wallid':%1,'walltype':0,'outputip':'%2'}")
                                         .arg(kMatrixId)
                                         .arg(addr(41))
                                         .arg(id)
                                         .replace('\'', '"');
                management.sendFrame(0x6300, open.toUtf8());
            }
        });
    // A failed check inside the functions above returns only from that function. Without this line
    // the test would go on and judge figures from an incomplete flood.
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!figures.held(), qPrintable(figures.text()));
    // Windows past the capacity are shown but not booked, so the exact load depends on the model.
    // What must hold is that it never goes below 0, and that it is exactly 0 after the clear.
    QVERIFY(canvas.currentLoad >= 0);

    management.sendFrame(0x6300, clear.toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(canvas.windows.size(), 0, 20000);
    QCOMPARE(canvas.currentLoad, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(drain(41), QList<QJsonObject>());
    QVERIFY(endAllSyncPeers());
}

// The tests that follow are defined after this line, which makes no difference to the run: Qt Test
// goes by the order of the slots in the class declaration.
VELSTRO_ISOLATED_TEST_MAIN(TestMatrixAudioPeers, QApplication)

#include "tst_matrixaudiopeers.moc"

// Before its first layout an output has no windows of its own: a peer's window comes with
// its stored row at the first layout, once, with one preview and its load booked once.
void TestMatrixAudioPeers::peerOpenBeforeFirstLayout()
{
    MatrixScreen canvas;
    showCanvas(canvas, 41, 53, 0, QSize(480, 270), false);
    QVERIFY(!canvas.windowsLoaded);
    // Stores the row and emits the signal while the canvas has no layout. The signal alone must
    // not create a window; if it did, the layout would load the same row again and book its load
    // twice.
    peerOpenWithRow(peerOpen(3, QRect(0, 0, 960, 540), "enc-1"));
    QVERIFY(canvas.windows.isEmpty());
    QCOMPARE(m_registry, QStringList());

    canvas.resize(480, 270);
    canvas.show();
    QTRY_VERIFY(canvas.windowsLoaded);
    QCOMPARE(canvas.windows.size(), 1);
    QCOMPARE(canvas.windows[0].first->windowId, 3);
    // Exactly one start and no stop: the preview was opened once and not restarted.
    QCOMPARE(m_registry, QStringList{"start enc-1_2"});
    QCOMPARE(canvas.currentLoad, kMain);
}

// A peer's new windows stop at the output's own window limit: the one beyond it is
// ignored with one log line.
void TestMatrixAudioPeers::peerOpenBeyondWindowLimit()
{
    MatrixScreen canvas;
    showCanvas(canvas);
    canvas.maxWindows = 3;
    LogCapture log;
    // Ids 0 to 3 are four windows against a limit of three, so the message with id 3 is the one
    // refused. The log is captured only from here on, which keeps lines from setting up the canvas
    // out of the count.
    for (int id = 0; id < 4; ++id)
        deliver(&M::signalOpenWindowProcess, peerOpen(id, QRect(100 * id, 0, 100, 100), "enc-1"));
    QCOMPARE(canvas.windows.size(), 3);
    QCOMPARE(log.count(QStringLiteral("window limit")), 1);
}

// Stored rows beyond the limit stay stored and are logged once; the first ones come back.
void TestMatrixAudioPeers::restoreStopsAtWindowLimit()
{
    MatrixScreen canvas;
    showCanvas(canvas, 41, 53, 0, QSize(480, 270), false);
    canvas.maxWindows = 3;
    // Thirteen rows against a limit of three leave ten that cannot be shown, yet the log gets one
    // line and not ten. The limit is lowered before the first layout, because that is when the
    // rows are read.
    for (int id = 0; id < 13; ++id)
        storeRow(id, QRect(10 * id, 0, 10, 10), "enc-1");
    LogCapture log;
    canvas.resize(480, 270);
    canvas.show();
    QTRY_VERIFY(canvas.windowsLoaded);
    QCOMPARE(canvas.windows.size(), 3);
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_matrix_window"), QStringList{"13"});
    QCOMPARE(log.count(QStringLiteral("window limit")), 1);
}

void TestMatrixAudioPeers::loadEndsAtZeroAfterOpenClose_data()
{
    // The rows come from a helper in loadcycles.h and supply the columns sourceMode and sourceId
    // that the test fetches.
    addLoadCycleRows();
}

// Open and close three times on an empty output of model 53: nothing is refused and the
// load ends at 0, whatever the source mode and source.
void TestMatrixAudioPeers::loadEndsAtZeroAfterOpenClose()
{
    QFETCH(int, sourceMode);
    QFETCH(QString, sourceId);
    // The member on show costs another load than the polling source's own record.
    PollQueries::setCurrentSource([](const QString &, SourceInfo *out) {
        *out = sourceRecord("big", 1, 3840, 2160, 60);
        return 1;
    });
    UIData::instance()->setSourceMode(sourceMode);
    MatrixScreen canvas;
    showCanvas(canvas);
    // Each round must return to 0 by itself, so a remainder is caught in the round that left it.
    // The later rounds show that a close leaves nothing behind that changes the next opening.
    for (int round = 0; round < 3; ++round) {
        SourceInfo source;
        QVERIFY(canvas.findSource(sourceId, &source));
        canvas.openWindow(&source, QRect(0, 0, 960, 540), nullptr, 0);
        QCOMPARE(canvas.windows.size(), 1);
        QMetaObject::invokeMethod(canvas.windows[0].first, "signalClose");
        QCOMPARE(canvas.windows.size(), 0);
        QCOMPARE(canvas.currentLoad, qint64(0));
    }
    QCOMPARE(m_prompt.shown, QStringList());
}

// The canvas made equal to its stored rows, as after a scene call.
static void reloadFromFile(MatrixScreen &canvas)
{
    CanvasScreen::LiveRows rows;
    // The reader fetches the rows and reloadFrom() then applies them to the widgets. Here both
    // steps run one after the other on the test's thread.
    canvas.liveRowsReader()(rows);
    canvas.reloadFrom(rows);
}

// A live row with stream flag 2 (another PC's sub stream) read back after a scene: the
// window plays and counts its sub stream, as loading and the peer handler take it.
void TestMatrixAudioPeers::reloadNormalisesTheStreamFlag()
{
    MatrixScreen canvas;
    showCanvas(canvas);
    // The flag 2 is stored as it is. Only reading it back turns it into 1, the value the canvas
    // works with, and the load is then 6,912,000 rather than the main stream's 62,208,000.
    storeRow(0, QRect(0, 0, 960, 540), "enc-1", 2);
    reloadFromFile(canvas);
    QCOMPARE(canvas.windows.size(), 1);
    QCOMPARE(canvas.windows[0].first->sourceInfo.stream_type, 1);
    QCOMPARE(canvas.currentLoad, kSub);
    // The same row again with another flag of the sub stream changes nothing.
    QCOMPARE(m_db->mainExec("UPDATE dp_matrix_window SET stream_type = 5"), 0);
    // Emptied so that the list shows the second reload alone. Flags 2 and 5 both mean the sub
    // stream; comparing the raw values would see a change and restart the preview for nothing.
    m_registry.clear();
    reloadFromFile(canvas);
    QCOMPARE(m_registry, QStringList());
    QCOMPARE(canvas.currentLoad, kSub);
}
