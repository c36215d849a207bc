// Scene calls, pushing scenes, plans, clearing, hide/show and the full-output window of
// a matrix page. Twelve outputs, shown nine per page, are fake decoders on
// 127.0.75.41-52:6004; the management nodes' copies go to a recorder.
#include "matrix/matrix.h"

#include "base/helpers.h"
#include "base/hooks.h"
#include "base/notifier.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixoutputtable.h"
#include "db/matrixplantable.h"
#include "db/matrixscenetable.h"
#include "db/matrixtable.h"
#include "db/matrixwindowtable.h"
#include "db/outputtable.h"
#include "matrix/matrixscreen.h"
#include "matrix/matrixunitwindow.h"
#include "net/devsmantain.h"
#include "net/synctcpjsondataprocmanager.h"
#include "wall/commandmirror.h"
#include "wall/cursorposition.h"
#include "wall/mywallstackedwidget.h"
#include "wall/pacedcommands.h"
#include "wall/pollqueries.h"
#include "wall/sceneguard.h"
#include "wall/wallcommands.h"

#include "artifacts.h"
#include "canvasgestures.h"
#include "commandfence.h"
#include "currentsource.h"
#include "dbtestutil.h"
#include "decoderrows.h"
#include "fakemanagementnode.h"
#include "fakenode.h"
#include "guiprobe.h"
#include "hangguard.h"
#include "heldpeercall.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "netns.h"
#include "placedwindows.h"
#include "peercalledits.h"
#include "plainvideoviews.h"
#include "scenerows.h"
#include "streamchangecases.h"
#include "syncpeers.h"
#include "testenv.h"
#include "turnsampler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The output laid out again from its stored rows and audio, as a show after a hide does.
void restoreFromFile(MatrixScreen *cell)
{
    CanvasScreen::LiveRows rows;
    cell->liveRowsReader()(rows);
    cell->restoreWindows(rows.windows, rows.audio);
}

constexpr int kBlock = FakeNodeBlock::MatrixScenes;
constexpr int kMatrixId = 7;
constexpr int kFirst = 41;
constexpr int kLast = 52;
// The output off the first page that speaks protocol 2.
constexpr int kHiddenHost = 50;
// A large scene: this many windows on each of this many outputs.
constexpr int kLargeWindows = 100;
constexpr int kLargeOutputs = 4;
// An output's size, for the windows of a table written by place.
const QSize kOutput(1920, 1080);

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

std::string ipOf(int host)
{
    return addr(host).toStdString();
}

QStringList g_toasts;

class RecordingNotifier : public Notifier
{
public:
    void notify(const QString &title, const QString &body, const QVariantMap &) override
    {
        g_toasts << QStringLiteral("%1|%2|%3|%4").arg(title, body).arg(m_corner).arg(m_time);
    }
    void setPosition(int corner, int, int) override { m_corner = corner; }
    void setDisplayTime(int ms) override { m_time = ms; }
    void setNotifySize(int, int) override {}
    void setMaxCount(int) override {}
    void setStyleSheet(const QString &, const QString &) override {}

private:
    int m_corner = 0;
    int m_time = 0;
};

SourceInfo known(const char *id, int type = 1)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    s.dev_id = 30;
    std::strncpy(s.id, id, sizeof s.id - 1);
    std::strncpy(s.name, id, sizeof s.name - 1);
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

WindowInfo liveRow(int host, int id, QRect r, const char *sourceId, int level = 0)
{
    WindowInfo row = windowInfo(id, kMatrixId, level, sourceId);
    std::strncpy(row.ip, addr(host).toLatin1().constData(), sizeof row.ip - 1);
    row.left = r.x();
    row.top = r.y();
    row.width = r.width();
    row.height = r.height();
    return row;
}

QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QStringList cmds(const QStringList &texts)
{
    QStringList out;
    for (const QString &t : texts)
        out << json(t).value("cmd").toString();
    return out;
}

QVector<int> idsOf(const MatrixScreen *cell)
{
    QVector<int> out;
    for (const QPair<MatrixUnitWindow *, int> &e : cell->windows)
        out << e.first->windowId;
    return out;
}

int liveCount(int host)
{
    std::vector<WindowInfo> rows;
    SQLiteDB::MatrixWindowTable().Get_Windows(kMatrixId, ipOf(host), rows);
    return int(rows.size());
}

} // namespace

class TestMatrixScenes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void paceOfSceneCallsAndHideShow_data();
    void paceOfSceneCallsAndHideShow();
    void sceneCallTellsEveryOutputAndRebuildsShownOnes();
    void sceneChangesOnlyTheStream_data();
    void sceneChangesOnlyTheStream();
    void saveDeleteAndPushScenes();
    void stopPlan();
    void hideShowHide();
    void hideOnEmptyMatrixThenShow();
    void hiddenBeforeRestartShowsAgain_data();
    void hiddenBeforeRestartShowsAgain();
    void deletedHiddenMatrixComesBackShown();
    void clearedAfterShowStaysClearedAfterRestart_data();
    void clearedAfterShowStaysClearedAfterRestart();
    void hideIgnoredWhilePlanRuns();
    void clearAndOpenAll();
    void openAllBeforeFirstShow();
    void sceneCallEndToEnd();
    void peerSceneCallsAreCoalesced();
    void peerCallRebuildWaitsForItsRowsOffTheGuiThread();
    void sceneCallWaitsForAHeldFile();
    void planStepWaitsForACallUnderWay_data();
    void planStepWaitsForACallUnderWay();
    void slicedRebuildReadsNoRowWhileNoOneWrote();
    void slicedRebuildInterrupted_data();
    void slicedRebuildInterrupted();
    void editOnAWaitingOutput_data();
    void editOnAWaitingOutput();
    void editWhileAPeerCallWaits_data();
    void editWhileAPeerCallWaits();
    void oneOrderForEveryEdit_data();
    void oneOrderForEveryEdit();
    void layoutIsNotEnteredTwice();
    void sceneBeyondTheWindowLimit_data();
    void sceneBeyondTheWindowLimit();

private:
    void buildMatrix();
    // Scene sceneId holds kLargeWindows windows of ids sceneId * 1000 + n on each of the
    // first page's first kLargeOutputs outputs, whose canvases may hold that many.
    void addLargeScene(Matrix &m, int sceneId);
    // A page of 960 x 600 whose shown canvases have loaded their windows; the sends of
    // the loading are drained.
    void showPage(Matrix &m);
    // The stored matrix hidden on a page that then goes, as before a restart.
    void hideOnAPageThatGoes();
    QMap<int, QStringList> drain();
    QStringList mirror();
    // The matrix of buildMatrix linked to management and shown, with large scenes 1 and 2
    // (addLargeScene); large: the outputs they fill. False when a step failed.
    bool showTwoLargeScenesLinked(Matrix &m, FakeManagementNode &management, QList<MatrixScreen *> *large);
    MatrixScreen *cellFor(Matrix &m, int host);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<PlainVideoViews> m_views;
    std::vector<std::unique_ptr<FakeNode>> m_nodes;
    QVector<int> m_seen;
    QStringList m_mirror;
    QStringList m_planEnds;
    InfoPrompt m_prompt;
    qint64 m_now = 0;
    int m_previewStarts = 0;
};

void TestMatrixScenes::initTestCase()
{
    AppHooks::setNotifierFactory([](QObject *) -> Notifier * { return new RecordingNotifier; });
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    GlobalData::instance();
    UIData::instance()->setLanguage(0);
    Prompt::install(&m_prompt);
    m_views.reset(new PlainVideoViews);
    for (int host = kFirst; host <= kLast; ++host) {
        m_nodes.emplace_back(new FakeNode(addr(host)));
        QVERIFY(m_nodes.back()->listenCommands());
    }
    m_seen = QVector<int>(int(m_nodes.size()), 0);
}

void TestMatrixScenes::cleanupTestCase()
{
    Prompt::install(nullptr);
    m_nodes.clear();
    m_views.reset();
    m_env.reset();
    AppHooks::setNotifierFactory({});
}

void TestMatrixScenes::init()
{
    m_db.reset(new FreshDb);
    m_mirror.clear();
    m_planEnds.clear();
    m_prompt.shown.clear();
    g_toasts.clear();
    m_now = 1000000;
    m_previewStarts = 0;
    SceneGuard::setClock([this] { return m_now; });
    UIData::instance()->setPreviewVal(1, 1);
    CommandMirror::setSender([this](QJsonObject &obj, int, int, const QString &ip) {
        m_mirror << ip + QLatin1Char('|') + QString::fromUtf8(WallCommands::wireText(obj));
        return true;
    });
    CanvasWindow::setPreviewRegistry({[this](StreamView *, QString, QString, int, QString, int, bool) {
                                          ++m_previewStarts;
                                      },
                                      [](StreamView *, QString, QString, int, int, bool) {}});
    PollQueries::setPlanEnder([this](int type, int id) { m_planEnds << QStringLiteral("%1 %2").arg(type).arg(id); });
    *DevsMantain::instance()->sources() = {known("enc-1"), known("enc-2"), known("enc-3"), known("poll-1", 92)};
    drain();
}

void TestMatrixScenes::cleanup()
{
    SceneGuard::setClock({});
    CommandMirror::setSender({});
    CanvasWindow::setPreviewRegistry({});
    PollQueries::setPlanRunning({});
    PollQueries::setPlanEnder({});
    PollQueries::setCurrentSource({});
    DevsMantain::instance()->sources()->clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

void TestMatrixScenes::buildMatrix()
{
    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = kMatrixId;
    std::strcpy(matrix.name, "M7");
    matrix.row = 3;
    matrix.col = 3;
    // One transaction: a commit per row waits for the disk each time, seconds a row beside
    // another program's flushes.
    const int stored = inOneTransaction([&matrix] {
        if (const int rc = SQLiteDB::MatrixTable().insertOne(matrix))
            return rc;
        for (int host = kFirst; host <= kLast; ++host) {
            if (const int rc = storeOutputDecoder(addr(host), host))
                return rc;
            MatrixOutputInfo bind;
            std::memset(&bind, 0, sizeof bind);
            bind.id = 100 + host;
            bind.wall_id = kMatrixId;
            std::strcpy(bind.ip, addr(host).toLatin1().constData());
            bind.protocol = host == kHiddenHost ? 2 : 0;
            if (const int rc = SQLiteDB::MatrixOutputTable().bindOne(bind))
                return rc;
        }
        return 0;
    });
    QCOMPARE(stored, 0);
    // Binding made each output's audio row; a volume of its own shows it is kept.
    QCOMPARE(m_db->mainExec(QStringLiteral("UPDATE dp_matrix_audiostate SET volume = 40 WHERE wall_id = %1")
                                .arg(kMatrixId)),
             0);
}

void TestMatrixScenes::showPage(Matrix &m)
{
    MatrixInfo info;
    std::memset(&info, 0, sizeof info);
    QCOMPARE(SQLiteDB::MatrixTable().getOne(kMatrixId, info), 0);
    m.setMatrixInfo(info);
    m.resize(960, 600);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    for (MatrixScreen *cell : qAsConst(m.cells))
        QTRY_VERIFY(cell->windowsLoaded);
    drain();
    mirror();
}

void TestMatrixScenes::hideOnAPageThatGoes()
{
    {
        Matrix before;
        showPage(before);
        emit before.signalHideAllScreen(&before);
        settleDatabaseWrites();
        QTRY_VERIFY_WITH_TIMEOUT(!before.busy, kHangGuardMs);
        QVERIFY(before.hidden);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QMap<int, QStringList> TestMatrixScenes::drain()
{
    QMap<int, QStringList> out;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const QStringList got = commandsUntilFence(*m_nodes[i], &m_seen[int(i)]);
        if (!got.isEmpty())
            out.insert(kFirst + int(i), got);
    }
    return out;
}

QStringList TestMatrixScenes::mirror()
{
    const QStringList out = m_mirror;
    m_mirror.clear();
    return out;
}

MatrixScreen *TestMatrixScenes::cellFor(Matrix &m, int host)
{
    for (MatrixScreen *cell : qAsConst(m.cells))
        if (cell->outputIp == addr(host))
            return cell;
    return nullptr;
}

// Steps on one clock: each row is a request at a time after the previous accepted one;
// a refused one shows the toast and sends nothing.
void TestMatrixScenes::paceOfSceneCallsAndHideShow_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("call 400 ms after a call") << "call" << "call" << qint64(400) << false;
    QTest::newRow("call 500 ms after a call") << "call" << "call" << qint64(500) << true;
    QTest::newRow("hide 700 ms after a call") << "call" << "hide" << qint64(700) << false;
    QTest::newRow("hide 800 ms after a call") << "call" << "hide" << qint64(800) << true;
    QTest::newRow("call 499 ms after a hide") << "hide" << "call" << qint64(499) << false;
    QTest::newRow("plan step 200 ms after a call") << "call" << "step" << qint64(200) << false;
    QTest::newRow("call with the clock 1 h back") << "call" << "call" << qint64(-3600000) << true;
}

void TestMatrixScenes::paceOfSceneCallsAndHideShow()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(qint64, gap);
    QFETCH(bool, accepted);
    buildMatrix();
    Matrix m;
    showPage(m);
    const auto request = [&m](const QString &what) {
        if (what == QLatin1String("call"))
            emit m.signalCallScene(0, kMatrixId, 3);
        else if (what == QLatin1String("step"))
            emit PollEvents::instance()->wallPlanStep(0, kMatrixId, 3);
        else
            emit m.signalHideAllScreen(&m);
            settleDatabaseWrites();
            QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
        settleDatabaseWrites();
    };
    request(first);
    QVERIFY(g_toasts.isEmpty());
    drain();
    mirror();

    m_now += gap;
    request(second);
    const QMap<int, QStringList> sent = drain();
    if (accepted) {
        QVERIFY(g_toasts.isEmpty());
        QCOMPARE(sent.size(), kLast - kFirst + 1);
        QVERIFY(!mirror().isEmpty());
    } else {
        QCOMPARE(g_toasts, QStringList{QStringLiteral("提示|操作过快|1|1000")});
        QVERIFY(sent.isEmpty());
        QVERIFY(mirror().isEmpty());
        QVERIFY(!m.busy);
    }
}

// Scene 1: output 41 keeps window 0 (moved) and its window 1 now shows a deleted source;
// output 42 is emptied; output 43's window 0 and output 50, off the page, show a polling
// source.
void TestMatrixScenes::sceneCallTellsEveryOutputAndRebuildsShownOnes()
{
    buildMatrix();
    QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_source (id, name, type) VALUES ('enc-2', 'enc-2', 1), "
                                           "('enc-3', 'enc-3', 1);"
                                           "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) "
                                           "VALUES ('poll-1', 'enc-2', 10, 1), ('poll-1', 'enc-3', 10, 2)")),
             0);
    for (const WindowInfo &row : {liveRow(41, 0, QRect(0, 0, 960, 540), "enc-1", 0),
                                  liveRow(41, 1, QRect(960, 0, 960, 540), "enc-2", 1),
                                  liveRow(42, 0, QRect(0, 0, 1920, 1080), "enc-1"),
                                  liveRow(43, 0, QRect(0, 0, 1920, 1080), "enc-1")})
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    QCOMPARE(addMatrixScene(kMatrixId, 1, "one",
                            {sceneWindow(0, kMatrixId, 1, QRect(960, 540, 960, 540), "enc-1", "127.0.75.41", 0),
                             sceneWindow(1, kMatrixId, 1, QRect(0, 0, 960, 540), "enc-gone", "127.0.75.41", 1),
                             sceneWindow(0, kMatrixId, 1, QRect(0, 0, 1920, 1080), "poll-1", "127.0.75.43", 0),
                             sceneWindow(0, kMatrixId, 1, QRect(0, 0, 1920, 1080), "poll-1", "127.0.75.50", 0)}),
             0);
    PollQueries::setCurrentSource([](const QString &id, SourceInfo *out) {
        if (id != QLatin1String("poll-1"))
            return 0;
        *out = known("enc-3");
        return 1;
    });

    Matrix m;
    showPage(m);
    QCOMPARE(m.cells.size(), 9);
    MatrixScreen *first = cellFor(m, 41);
    QCOMPARE(idsOf(first), (QVector<int>{0, 1}));
    MatrixUnitWindow *kept = first->windows[0].first;
    MatrixUnitWindow *switched = cellFor(m, 43)->windows.value(0).first;
    QVERIFY(switched);
    const int startsBefore = m_previewStarts;
    QVERIFY(startsBefore > 0);

    emit m.signalCallScene(0, kMatrixId, 1);
    settleDatabaseWrites();

    const QMap<int, QStringList> sent = drain();
    QCOMPARE(sent.size(), 12);
    const QString call = QStringLiteral("{\"cmd\":\"callscene\",\"id\":1}");
    for (int host = kFirst; host <= kLast; ++host) {
        QCOMPARE(sent.value(host).value(0), call);
        if (host != kHiddenHost && host != 43)
            QCOMPARE(sent.value(host).size(), 1);
    }
    // The polling window's output hears the member on show now, in the page's form.
    QCOMPARE(sent.value(kHiddenHost).size(), 2);
    const QJsonObject open = json(sent.value(kHiddenHost)[1]);
    QCOMPARE(open.value("cmd").toString(), QStringLiteral("openwindow"));
    QCOMPARE(open.value("id").toInt(), 0);
    // The row's protocol, not the output's.
    std::vector<WindowInfo> polledRows;
    SQLiteDB::MatrixWindowTable().Get_Windows(kMatrixId, ipOf(kHiddenHost), polledRows);
    QCOMPARE(int(polledRows.size()), 1);
    QVERIFY(polledRows[0].protocol != 2);
    QCOMPARE(open.value("protocol").toInt(), polledRows[0].protocol);
    QVERIFY(!open.contains("level"));
    QVERIFY(open.value("url").toString().contains("enc-3"));
    const QStringList mirrored = mirror();
    QCOMPARE(sent.value(43).size(), 2);
    QCOMPARE(mirrored.size(), 3);
    // The call first, as the outputs heard it; then the members on show.
    QCOMPARE(mirrored[0], QStringLiteral("|") + call);
    QCOMPARE(mirrored[1], addr(43) + "|" + sent.value(43)[1]);
    QCOMPARE(mirrored[2], addr(kHiddenHost) + "|" + sent.value(kHiddenHost)[1]);

    // Output 41: the kept window only moved; the window of the deleted source is gone
    // from the view and from the live table.
    QCOMPARE(idsOf(first), QVector<int>{0});
    QCOMPARE(first->windows[0].first, kept);
    QCOMPARE(kept->outputRect, QRect(960, 540, 960, 540));
    QCOMPARE(kept->geometry(), first->toCanvasRect(QRect(960, 540, 960, 540)));
    // Output 43: the same window now holds the polling source and previews its member
    // on show; only that preview started.
    QCOMPARE(cellFor(m, 43)->windows.value(0).first, switched);
    QCOMPARE(fieldText(switched->sourceInfo.id), QStringLiteral("poll-1"));
    QCOMPARE(int(switched->memberSources.size()), 2);
    QCOMPARE(fieldText(switched->previewSource.id), QStringLiteral("enc-3"));
    QCOMPARE(m_previewStarts, startsBefore + 1);
    QCOMPARE(liveCount(41), 1);
    QVERIFY(cellFor(m, 42)->windows.isEmpty());
    QCOMPARE(liveCount(kHiddenHost), 1);
    QVERIFY(!m.busy);

    // The same scene from another operator PC rebuilds and sends nothing.
    const WindowInfo extra = liveRow(42, 4, QRect(0, 0, 960, 540), "enc-2");
    QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&extra), 0);
    QJsonObject obj{{"cmd", "callscene"}, {"id", 1}};
    // It is paced by the same guard: within 500 ms of the call above it waits.
    emit SyncTcpJsonDataProcManager::instance()->signalCallSceneProcess(obj, 0, kMatrixId, QString());
    QVERIFY(idsOf(cellFor(m, 42)).isEmpty());
    m_now += 500;
    QTRY_COMPARE(idsOf(cellFor(m, 42)), QVector<int>{4});
    QVERIFY(drain().isEmpty());
    QVERIFY(mirror().isEmpty());
}

// A scene that differs from the output only in a window's stream (main 0, sub 1): the
// same window takes the scene's stream and the output books that stream's load; a window
// of a polling source tells its output the member on show, on the scene's stream.
void TestMatrixScenes::sceneChangesOnlyTheStream_data()
{
    addStreamChangeRows("poll-1");
}

void TestMatrixScenes::sceneChangesOnlyTheStream()
{
    QFETCH(QString, sourceId);
    QFETCH(int, from);
    QFETCH(int, to);
    // 1920 x 1080 x 30 on the main stream, 640 x 360 x 30 on the sub stream.
    const qint64 loads[2] = {62208000, 6912000};
    constexpr int kHost = 41;
    buildMatrix();
    QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_source (id, name, type) VALUES ('enc-2', 'enc-2', 1);"
                                           "INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) "
                                           "VALUES ('poll-1', 'enc-2', 10, 1)")),
             0);
    PollQueries::setCurrentSource([](const QString &id, SourceInfo *out) {
        if (id != QLatin1String("poll-1"))
            return 0;
        *out = known("enc-2");
        return 1;
    });
    const QByteArray id = sourceId.toLatin1();
    const QRect rect(0, 0, 1920, 1080);
    WindowInfo live = liveRow(kHost, 0, rect, id.constData());
    live.stream_type = from;
    QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&live), 0);
    SceneWindowInfo saved = sceneWindow(0, kMatrixId, 5, rect, id.constData(), ipOf(kHost).c_str(), 0);
    saved.stream_type = to;
    QCOMPARE(addMatrixScene(kMatrixId, 5, "stream", {saved}), 0);

    Matrix m;
    showPage(m);
    MatrixScreen *cell = cellFor(m, kHost);
    QVERIFY(cell);
    QCOMPARE(cell->windows.size(), 1);
    MatrixUnitWindow *window = cell->windows[0].first;
    QCOMPARE(window->sourceInfo.stream_type, from);
    QCOMPARE(cell->currentLoad, loads[from]);

    emit m.signalCallScene(0, kMatrixId, 5);
    settleDatabaseWrites();
    QTRY_VERIFY(!m.busy);
    QCOMPARE(cell->windows.size(), 1);
    QCOMPARE(cell->windows[0].first, window);
    QCOMPARE(fieldText(window->sourceInfo.id), sourceId);
    QCOMPARE(window->sourceInfo.stream_type, to);
    QCOMPARE(cell->currentLoad, loads[to]);
    const QStringList sent = drain().value(kHost);
    QCOMPARE(sent.value(0), QStringLiteral("{\"cmd\":\"callscene\",\"id\":5}"));
    if (sourceId == QLatin1String("poll-1")) {
        QCOMPARE(sent.size(), 2);
        checkMemberOpen(json(sent[1]), to);
    } else {
        QCOMPARE(sent.size(), 1);
    }
}

void TestMatrixScenes::saveDeleteAndPushScenes()
{
    buildMatrix();
    QCOMPARE(addMatrixScene(kMatrixId, 1, "one",
                            {sceneWindow(0, kMatrixId, 1, QRect(0, 0, 960, 540), "enc-1", "127.0.75.50", 0),
                             sceneWindow(1, kMatrixId, 1, QRect(960, 0, 960, 540), "enc-2", "127.0.75.50", 1)}),
             0);
    QCOMPARE(addMatrixScene(kMatrixId, 2, "two"), 0);
    AudioStateInfo audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = kMatrixId;
    audio.scene_id = 1;
    audio.win_id = 1;
    audio.status = 1;
    std::strcpy(audio.ip, "127.0.75.50");
    std::strcpy(audio.source_id, "enc-2");
    QCOMPARE(SQLiteDB::MatrixSceneAudioStateTable().insertOne(&audio), 0);
    Matrix m;
    showPage(m);

    emit m.signalSaveScene(0, kMatrixId, 1);
    settleDatabaseWrites();
    QMap<int, QStringList> sent = drain();
    QCOMPARE(sent.size(), 12);
    QCOMPARE(sent.value(52), QStringList{"{\"cmd\":\"savescene\",\"id\":1,\"name\":\"one\"}"});
    QCOMPARE(mirror(), QStringList{"|{\"cmd\":\"savescene\",\"id\":1,\"name\":\"one\"}"});
    emit m.signalDeleteScene(0, kMatrixId, 2);
    sent = drain();
    QCOMPARE(sent.size(), 12);
    QCOMPARE(sent.value(41), QStringList{"{\"cmd\":\"deletescene\",\"id\":2}"});
    QCOMPARE(mirror(), QStringList{"|{\"cmd\":\"deletescene\",\"id\":2}"});

    emit m.signalApplyScene(0, kMatrixId, 0);
    settleDatabaseWrites();
    sent = drain();
    QCOMPARE(sent.size(), 12);
    QCOMPARE(cmds(sent.value(41)), (QStringList{"clearscenes", "syncscene", "syncscene"}));
    QCOMPARE(cmds(sent.value(kHiddenHost)),
             (QStringList{"clearscenes", "syncscene", "syncscenevideo", "syncscenevideo", "syncsceneaudio",
                          "syncscene"}));
    // The output's own protocol goes with its scene windows.
    QCOMPARE(json(sent.value(kHiddenHost)[2]).value("protocol").toInt(), 2);
    QCOMPARE(json(sent.value(kHiddenHost)[5]).value("id").toInt(), 2);
    const QStringList mirrored = mirror();
    QCOMPARE(mirrored.mid(0, 3), (QStringList{"|{\"cmd\":\"clearscenes\"}",
                                              "|{\"cmd\":\"syncscene\",\"id\":1,\"name\":\"one\"}",
                                              "|{\"cmd\":\"syncscene\",\"id\":2,\"name\":\"two\"}"}));
    QCOMPARE(mirrored.last(), QStringLiteral("|{\"cmd\":\"syncscenefinish\"}"));
    // Two scene windows and the audio row of output 50, each mirrored with its address.
    QCOMPARE(mirrored.size(), 3 + 3 + 1);
    // The message is posted to the GUI thread; the fence does not turn its event loop.
    QTRY_COMPARE(m_prompt.shown.size(), 1);
    QVERIFY(m_prompt.shown.first().contains(QStringLiteral("设置成功")));
}

void TestMatrixScenes::stopPlan()
{
    buildMatrix();
    PlanInfo plan;
    std::memset(&plan, 0, sizeof plan);
    plan.id = 4;
    plan.wall_id = kMatrixId;
    std::strcpy(plan.name, "p");
    plan.scene_count = 1;
    plan.scenes[0].scene_id = 1;
    QCOMPARE(SQLiteDB::MatrixPlanTable().insertOne(plan), 0);
    PollQueries::setPlanStarter([](int, int, int, const std::vector<PlanSceneInfo> &) {});
    QCOMPARE(SQLiteDB::MatrixPlanTable().startPlan(kMatrixId, 4, 0), 0);
    Matrix m;
    showPage(m);
    PollQueries::setPlanStarter({});

    emit m.signalApplyPlan(0, kMatrixId, 4);
    QVERIFY(drain().isEmpty());
    QVERIFY(mirror().isEmpty());

    emit m.signalStopPollScenes(0, kMatrixId + 1);
    QVERIFY(m_planEnds.isEmpty());
    emit m.signalStopPollScenes(0, kMatrixId);
    QCOMPARE(m_planEnds, QStringList{"0 7"});
    std::vector<PlanInfo> started;
    SQLiteDB::MatrixPlanTable().Get_StartPlanInfo(kMatrixId, started);
    QVERIFY(started.empty());
    QCOMPARE(m_db->mainRows(QStringLiteral("SELECT status FROM dp_matrix_plan WHERE wall_id = 7")),
             QStringList{"0"});
}

// Windows on output 41 (shown) and 50 (not shown): hide, show, hide.
void TestMatrixScenes::hideShowHide()
{
    buildMatrix();
    for (const WindowInfo &row : {liveRow(41, 0, QRect(0, 0, 960, 540), "enc-1", 0),
                                  liveRow(41, 1, QRect(960, 0, 960, 540), "enc-gone", 1),
                                  liveRow(kHiddenHost, 3, QRect(0, 0, 960, 540), "enc-2", 0),
                                  liveRow(kHiddenHost, 5, QRect(960, 0, 960, 540), "enc-gone", 1)})
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    AudioStateInfo audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = kMatrixId;
    audio.win_id = 3;
    audio.status = 1;
    std::strcpy(audio.ip, "127.0.75.50");
    std::strcpy(audio.source_id, "enc-2");
    std::strcpy(audio.source_url, "rtsp://10.0.0.7/enc-2/main");
    QCOMPARE(SQLiteDB::MatrixAudioStateTable().updateStatus(audio), 0);
    Matrix m;
    showPage(m);
    // Loading deleted the shown output's row of an unknown source; output 50 keeps its.
    QCOMPARE(liveCount(41), 1);
    QCOMPARE(liveCount(kHiddenHost), 2);

    emit m.signalHideAllScreen(&m);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
    QVERIFY(m.hidden);
    QMap<int, QStringList> sent = drain();
    QCOMPARE(sent.size(), 12);
    for (const QStringList &node : sent)
        QCOMPARE(node, (QStringList{"{\"cmd\":\"clearwindows\"}", "{\"cmd\":\"closeaudio\",\"type\":0,\"url\":\"\"}"}));
    QVERIFY(cellFor(m, 41)->windows.isEmpty());
    QCOMPARE(liveCount(41) + liveCount(kHiddenHost), 0);
    QCOMPARE(SQLiteDB::MatrixHideWindowTable().countWindows(kMatrixId), 3);
    mirror();

    m_now += 800;
    emit m.signalHideAllScreen(&m);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
    QVERIFY(!m.hidden);
    sent = drain();
    QCOMPARE(sent.size(), 12);
    // The output off the page: cleared, then its known rows again in the page's form and
    // its audio row.
    const QStringList off = sent.value(kHiddenHost);
    QCOMPARE(off.mid(0, 4), (QStringList{"{\"cmd\":\"clearwindows\"}",
                                         "{\"cmd\":\"closeaudio\",\"type\":0,\"url\":\"\"}",
                                         "{\"cmd\":\"closeaudio\",\"type\":0,\"url\":\"\"}",
                                         "{\"cmd\":\"check\",\"ids\":[{\"id\":3}]}"}));
    QCOMPARE(off.size(), 6);
    const QJsonObject open = json(off[4]);
    QCOMPARE(open.value("cmd").toString(), QStringLiteral("openwindow"));
    QCOMPARE(open.value("id").toInt(), 3);
    QCOMPARE(open.value("protocol").toInt(), 2);
    QCOMPARE(json(off[5]).value("cmd").toString(), QStringLiteral("openaudio"));
    QCOMPARE(json(off[5]).value("id").toInt(), 3);
    // The row of the unknown source stays for the output that is not shown.
    QCOMPARE(liveCount(kHiddenHost), 2);
    // The shown output: cleared, audio reset, check and its window again, audio sent.
    QCOMPARE(cmds(sent.value(41)), (QStringList{"clearwindows", "closeaudio", "closeaudio", "check", "openwindow",
                                                "closeaudio", "closeaudio"}));
    QCOMPARE(idsOf(cellFor(m, 41)), QVector<int>{0});
    QCOMPARE(cmds(sent.value(42)),
             (QStringList{"clearwindows", "closeaudio", "closeaudio", "check", "closeaudio", "closeaudio"}));
    const QStringList mirrored = mirror();
    QVERIFY(mirrored.contains(addr(kHiddenHost) + "|" + off[4]));

    m_now += 800;
    emit m.signalHideAllScreen(&m);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
    QVERIFY(m.hidden);
    QVERIFY(cellFor(m, 41)->windows.isEmpty());
    QCOMPARE(liveCount(kHiddenHost), 0);
    QCOMPARE(SQLiteDB::MatrixHideWindowTable().countWindows(kMatrixId), 3);
}

void TestMatrixScenes::hideOnEmptyMatrixThenShow()
{
    buildMatrix();
    Matrix m;
    showPage(m);
    QVERIFY(!m.hidden);
    emit m.signalHideAllScreen(&m);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
    QVERIFY(m.hidden);
    QCOMPARE(SQLiteDB::MatrixHideWindowTable().countWindows(kMatrixId), 0);
    drain();
    m_now += 800;
    emit m.signalHideAllScreen(&m);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
    QVERIFY(!m.hidden);
    for (MatrixScreen *cell : qAsConst(m.cells))
        QVERIFY(cell->windows.isEmpty());
    QCOMPARE(cmds(drain().value(kHiddenHost)), (QStringList{"clearwindows", "closeaudio", "closeaudio", "check",
                                                          "closeaudio"}));
}

// Also when the set was hidden by a build that stored no hidden flag.
void TestMatrixScenes::hiddenBeforeRestartShowsAgain_data()
{
    QTest::addColumn<bool>("withoutFlag");
    QTest::newRow("flag stored") << false;
    QTest::newRow("hidden by a build without the flag") << true;
}

void TestMatrixScenes::hiddenBeforeRestartShowsAgain()
{
    QFETCH(bool, withoutFlag);
    buildMatrix();
    for (const WindowInfo &row : {liveRow(41, 0, QRect(0, 0, 960, 540), "enc-1"),
                                  liveRow(kHiddenHost, 2, QRect(0, 0, 960, 540), "enc-2")})
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    hideOnAPageThatGoes();
    QCOMPARE(liveCount(41) + liveCount(kHiddenHost), 0);
    if (withoutFlag)
        QCOMPARE(m_db->mainExec("DELETE FROM dp_sys_config WHERE name = 'hidden_state'"), 0);

    // The program starts again: one press shows the hidden windows, to their outputs too.
    Matrix after;
    showPage(after);
    QVERIFY(after.hidden);
    m_now += 800;
    emit after.signalHideAllScreen(&after);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!after.busy, kHangGuardMs);
    QVERIFY(!after.hidden);
    QCOMPARE(idsOf(cellFor(after, 41)), QVector<int>{0});
    QCOMPARE(liveCount(kHiddenHost), 1);
    const QMap<int, QStringList> sent = drain();
    for (int host : {41, kHiddenHost})
        QCOMPARE(cmds(sent.value(host)).count("openwindow"), 1);
    QCOMPARE(m_db->mainRows("SELECT value FROM dp_sys_config WHERE name = 'hidden_state'"), QStringList{"0"});
    QCOMPARE(SQLiteDB::MatrixHideWindowTable().countWindows(kMatrixId), 2);

    // With live windows the flag stays clear after a restart: the press hides.
    Matrix third;
    showPage(third);
    QVERIFY(!third.hidden);
}

// A hidden matrix deleted, and a matrix made with its id: the new one starts shown, so
// its first press hides it (an empty matrix: the press stores its empty set).
void TestMatrixScenes::deletedHiddenMatrixComesBackShown()
{
    buildMatrix();
    const WindowInfo row = liveRow(41, 0, QRect(0, 0, 960, 540), "enc-1");
    QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    hideOnAPageThatGoes();
    QCOMPARE(SQLiteDB::MatrixTable().deleteOne(kMatrixId), 0);
    buildMatrix();

    Matrix after;
    showPage(after);
    QVERIFY(!after.hidden);
    m_now += 800;
    emit after.signalHideAllScreen(&after);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!after.busy, kHangGuardMs);
    QVERIFY(after.hidden);
    QCOMPARE(m_db->mainRows("SELECT value FROM dp_sys_config WHERE name = 'hidden_state'"), QStringList{"1"});
}

// Hidden, shown again, then emptied: a new page must not take the emptied matrix for a
// hidden one, so its first press brings nothing back and sends no window to any output.
void TestMatrixScenes::clearedAfterShowStaysClearedAfterRestart_data()
{
    QTest::addColumn<bool>("byHand");
    QTest::newRow("clear all") << false;
    QTest::newRow("every window closed by hand") << true;
}

void TestMatrixScenes::clearedAfterShowStaysClearedAfterRestart()
{
    QFETCH(bool, byHand);
    buildMatrix();
    std::vector<WindowInfo> rows = {liveRow(41, 0, QRect(0, 0, 960, 540), "enc-1"),
                                    liveRow(42, 1, QRect(0, 0, 960, 540), "enc-2")};
    // An output off the page can only be emptied by "clear all".
    if (!byHand)
        rows.push_back(liveRow(kHiddenHost, 2, QRect(0, 0, 960, 540), "enc-3"));
    for (const WindowInfo &row : rows)
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    {
        Matrix before;
        showPage(before);
        emit before.signalHideAllScreen(&before);
        settleDatabaseWrites();
        QTRY_VERIFY_WITH_TIMEOUT(!before.busy, kHangGuardMs);
        QVERIFY(before.hidden);
        m_now += 800;
        emit before.signalHideAllScreen(&before);
        settleDatabaseWrites();
        QTRY_VERIFY_WITH_TIMEOUT(!before.busy, kHangGuardMs);
        QVERIFY(!before.hidden);
        QCOMPARE(liveCount(41) + liveCount(42) + liveCount(kHiddenHost), int(rows.size()));
        if (byHand) {
            for (MatrixScreen *cell : qAsConst(before.cells))
                while (!cell->windows.isEmpty())
                    emit cell->windows.first().first->signalClose();
        } else {
            emit before.signalCleanAllScreen(&before);
        }
        QCOMPARE(liveCount(41) + liveCount(42) + liveCount(kHiddenHost), 0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drain();
    mirror();

    Matrix after;
    showPage(after);
    m_now += 800;
    emit after.signalHideAllScreen(&after);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!after.busy, kHangGuardMs);
    QCOMPARE(liveCount(41) + liveCount(42) + liveCount(kHiddenHost), 0);
    for (MatrixScreen *cell : qAsConst(after.cells))
        QVERIFY(cell->windows.isEmpty());
    const QMap<int, QStringList> sent = drain();
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        const QStringList got = cmds(it.value());
        QVERIFY2(!got.contains("openwindow") && !got.contains("check") && !got.contains("openaudio"),
                 qPrintable(QString::number(it.key()) + ": " + got.join(' ')));
    }
    for (const QString &mirrored : mirror())
        QVERIFY2(!mirrored.contains(QLatin1String("\"openwindow\"")), qPrintable(mirrored));
    // The press hid the empty matrix; a rebuilt page knows that too.
    QVERIFY(after.hidden);
    Matrix third;
    showPage(third);
    QVERIFY(third.hidden);
}

void TestMatrixScenes::hideIgnoredWhilePlanRuns()
{
    buildMatrix();
    const WindowInfo row = liveRow(41, 0, QRect(0, 0, 960, 540), "enc-1");
    QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    Matrix m;
    showPage(m);
    m.onStartPollScenes(0, kMatrixId);
    QCOMPARE(m.polling, 1);
    emit m.signalHideAllScreen(&m);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
    QVERIFY(!m.hidden);
    QVERIFY(g_toasts.isEmpty());
    QVERIFY(drain().isEmpty());
    QCOMPARE(liveCount(41), 1);
    // Another page's request is not for this one.
    m.onEndPollScenes(0, kMatrixId);
    QWidget other;
    emit m.signalHideAllScreen(&other);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
    QVERIFY(!m.hidden);
}

void TestMatrixScenes::clearAndOpenAll()
{
    buildMatrix();
    const WindowInfo row = liveRow(41, 0, QRect(0, 0, 960, 540), "enc-1");
    QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    Matrix m;
    showPage(m);

    {
        CurrentSourceGuard none;
        none.set(sourceRecord("", "", 0, ""));
        emit m.signalOpenAllScreen(&m);
        settleDatabaseWrites();
        QVERIFY(drain().isEmpty());
        QCOMPARE(liveCount(41), 1);
    }

    {
        CurrentSourceGuard current;
        current.set(known("enc-3"));
        emit m.signalOpenAllScreen(&m);
        settleDatabaseWrites();
    }
    QMap<int, QStringList> sent = drain();
    QCOMPARE(sent.size(), 12);
    const QStringList off = sent.value(kHiddenHost);
    QCOMPARE(off.mid(0, 2), (QStringList{"{\"cmd\":\"closeaudio\",\"type\":0,\"url\":\"\"}",
                                         "{\"cmd\":\"check\",\"ids\":[{\"id\":0}]}"}));
    QCOMPARE(cmds(off), (QStringList{"closeaudio", "check", "openwindow", "openaudio"}));
    const QJsonObject open = json(off[2]);
    QCOMPARE(open.value("id").toInt(), 0);
    QCOMPARE(open.value("width").toInt(), 1920);
    QCOMPARE(open.value("height").toInt(), 1080);
    QCOMPARE(open.value("protocol").toInt(), 2);
    AudioStateInfo audio;
    std::memset(&audio, 0, sizeof audio);
    QCOMPARE(SQLiteDB::MatrixAudioStateTable().getOne(kMatrixId, ipOf(kHiddenHost), audio), 0);
    QCOMPARE(audio.status, 1);
    QCOMPARE(audio.win_id, 0);
    QCOMPARE(audio.volume, 40);
    QCOMPARE(fieldText(audio.source_id), QStringLiteral("enc-3"));
    std::vector<WindowInfo> rows;
    SQLiteDB::MatrixWindowTable().Get_Windows(kMatrixId, ipOf(kHiddenHost), rows);
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(QRect(rows[0].left, rows[0].top, rows[0].width, rows[0].height), QRect(0, 0, 1920, 1080));
    QCOMPARE(rows[0].protocol, 2);
    // A shown output: one window over the whole output.
    MatrixScreen *first = cellFor(m, 41);
    QCOMPARE(idsOf(first), QVector<int>{0});
    QCOMPARE(first->windows[0].first->outputRect, QRect(0, 0, 1920, 1080));
    QCOMPARE(fieldText(first->windows[0].first->sourceInfo.id), QStringLiteral("enc-3"));
    QCOMPARE(cmds(sent.value(41)), (QStringList{"closeaudio", "check", "openwindow", "openaudio"}));
    QCOMPARE(liveCount(41), 1);
    mirror();

    // Clear the current output.
    first->setCurrent(true);
    QCOMPARE(m.currentCell, first);
    emit m.signalCleanScreen(&m);
    sent = drain();
    QCOMPARE(sent.keys(), QList<int>{41});
    QCOMPARE(cmds(sent.value(41)), (QStringList{"clearwindows", "closeaudio"}));
    QVERIFY(first->windows.isEmpty());
    QCOMPARE(liveCount(41), 0);
    QCOMPARE(mirror().first(), addr(41) + "|{\"cmd\":\"clearwindows\"}");

    // Clear all.
    emit m.signalCleanAllScreen(&m);
    sent = drain();
    QCOMPARE(sent.size(), 12);
    QCOMPARE(liveCount(kHiddenHost), 0);
    QCOMPARE(SQLiteDB::MatrixAudioStateTable().getOne(kMatrixId, ipOf(kHiddenHost), audio), 0);
    QCOMPARE(audio.status, 0);
    QCOMPARE(audio.win_id, -1);

    // No output current after a page turn: clearing the current output does nothing.
    m.onNextBtnClicked();
    QVERIFY(!m.currentCell);
    // The new page's canvases load their windows first.
    for (MatrixScreen *cell : qAsConst(m.cells))
        QTRY_VERIFY(cell->windowsLoaded);
    drain();
    emit m.signalCleanScreen(&m);
    QVERIFY(drain().isEmpty());
}

// Through the page stack: a scene call reaches all twelve outputs, and the page shows
// the scene (kept as matrix_scene_called.png).
void TestMatrixScenes::sceneCallEndToEnd()
{
    buildMatrix();
    const WindowInfo row = liveRow(42, 0, QRect(0, 0, 1920, 1080), "enc-1");
    QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    QCOMPARE(addMatrixScene(kMatrixId, 1, "one",
                            {sceneWindow(0, kMatrixId, 1, QRect(480, 270, 960, 540), "enc-2", "127.0.75.41")}),
             0);
    MyWallStackedWidget stack;
    auto *m = new Matrix;
    stack.addPage(m, QStringLiteral("matrix"));
    stack.setCurrentWidget(m);
    stack.resize(960, 600);
    stack.show();
    showPage(*m);
    QCOMPARE(cellFor(*m, 42)->windows.size(), 1);
    const QImage before = m->grab().toImage();

    stack.slotOnCallScene(0, kMatrixId, 1);
    settleDatabaseWrites();
    const QMap<int, QStringList> sent = drain();
    QCOMPARE(sent.size(), 12);
    for (const QStringList &node : sent)
        QCOMPARE(node, QStringList{"{\"cmd\":\"callscene\",\"id\":1}"});
    QCOMPARE(idsOf(cellFor(*m, 41)), QVector<int>{0});
    QVERIFY(cellFor(*m, 42)->windows.isEmpty());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const QImage shot = m->grab().toImage();
    QVERIFY(keepArtifact(shot, QStringLiteral("matrix_scene_called.png")));
    MatrixScreen *one = cellFor(*m, 41);
    MatrixScreen *two = cellFor(*m, 42);
    MatrixScreen *three = cellFor(*m, 43);
    const QPoint inWindow = one->mapTo(m, one->windows[0].first->geometry().center());
    const QPoint inTwo = two->mapTo(m, QPoint(two->width() / 2, two->height() * 3 / 4));
    const QPoint inThree = three->mapTo(m, QPoint(three->width() / 2, three->height() * 3 / 4));
    // Output 2 now shows the canvas background, as an output that never had a window.
    QCOMPARE(shot.pixelColor(inTwo), shot.pixelColor(inThree));
    QVERIFY(before.pixelColor(inTwo) != before.pixelColor(inThree));
    QVERIFY(shot.pixelColor(inWindow) != shot.pixelColor(inThree));
}

bool TestMatrixScenes::showTwoLargeScenesLinked(Matrix &m, FakeManagementNode &management,
                                                QList<MatrixScreen *> *large)
{
    buildMatrix();
    if (!linkToManagement(management))
        return false;
    showPage(m);
    addLargeScene(m, 1);
    addLargeScene(m, 2);
    if (QTest::currentTestFailed())
        return false;
    for (int host = kFirst; host < kFirst + kLargeOutputs; ++host)
        *large << cellFor(m, host);
    return true;
}

void TestMatrixScenes::addLargeScene(Matrix &m, int sceneId)
{
    std::vector<SceneWindowInfo> rows;
    for (int host = kFirst; host < kFirst + kLargeOutputs; ++host) {
        MatrixScreen *cell = cellFor(m, host);
        QVERIFY(cell);
        // The output's own limit is lifted here: every row is to make a widget.
        cell->maxWindows = kLargeWindows;
        const QByteArray ip = addr(host).toLatin1();
        for (int w = 0; w < kLargeWindows; ++w)
            rows.push_back(sceneWindow(sceneId * 1000 + w, kMatrixId, sceneId,
                                       QRect((w % 10) * 192, (w / 10) * 108, 192, 108), "enc-1", ip.constData(), w));
    }
    QCOMPARE(addMatrixScene(kMatrixId, sceneId, "large", rows), 0);
}

// Another PC calls two large scenes in turn, ten calls in one read of the link. The
// calls go through the page's guard: the first is rebuilt at once, output after output,
// each row as it stands when its slice runs; the nine that come meanwhile are one,
// rebuilt in slices between which the GUI answers once the guard's 500 ms have passed;
// the last scene called is the one shown.
void TestMatrixScenes::peerSceneCallsAreCoalesced()
{
    FakeManagementNode management(addr(9));
    Matrix m;
    QList<MatrixScreen *> large;
    if (!showTwoLargeScenesLinked(m, management, &large))
        return;
    // The last output's audio is read at the end of each rebuild of the page.
    QSignalSpy rebuilds(large.last(), &MatrixScreen::signalMatrixAudioChange);
    const QByteArray frames = alternatingSceneCalls(0, kMatrixId, 10);
    const auto scenesOf = [](const MatrixScreen *cell) {
        QSet<int> scenes;
        for (const QPair<MatrixUnitWindow *, int> &e : cell->windows)
            scenes.insert(e.first->windowId / 1000);
        return scenes;
    };
    const auto shownScenes = [&large, &scenesOf] {
        QSet<int> scenes;
        for (const MatrixScreen *cell : qAsConst(large))
            scenes += scenesOf(cell);
        return scenes;
    };
    const auto everyOutputFull = [&large] {
        for (const MatrixScreen *cell : qAsConst(large))
            if (cell->windows.size() != kLargeWindows)
                return false;
        return true;
    };
    const auto shownWindows = [&large] {
        int n = 0;
        for (const MatrixScreen *cell : qAsConst(large))
            n += int(cell->windows.size());
        return n;
    };
    GuiProbe probe;
    probe.start();
    TurnSampler counts(shownWindows);
    QElapsedTimer run;
    run.start();
    // The first call, scene 1, is rebuilt at once, from the rows the database thread read
    // once it was stored; the others come once its first slice is made. Its rows not made
    // yet when the link stores the later calls are gone from the live table, and are not
    // made: the first output shows the call as far as its rows still stand when their
    // slice runs, the later ones when their turn comes.
    const QByteArray first = alternatingSceneCalls(0, kMatrixId, 1);
    management.sendRaw(first);
    QTRY_VERIFY_WITH_TIMEOUT(m.busy && !large.first()->windows.isEmpty(), 60000);
    management.sendRaw(frames.mid(first.size()));
    QTRY_COMPARE_WITH_TIMEOUT(rebuilds.count(), 1, 60000);
    const qint64 firstMs = run.elapsed();
    counts.stop();
    QVERIFY(!large.first()->windows.isEmpty());
    QCOMPARE(scenesOf(large.first()), QSet<int>{1});
    QVERIFY(shownScenes().subtract({1, 2}).isEmpty());
    // The others wait for the guard's 500 ms, then are one rebuild of the last call; the
    // GUI answers between its slices.
    TurnSampler secondCounts(shownWindows);
    m_now += 500;
    QTRY_COMPARE_WITH_TIMEOUT(rebuilds.count(), 2, 60000);
    secondCounts.stop();
    probe.stop();
    QVERIFY(probe.answered() > 1);
    // Rebuilt in one piece, the event loop never turned between the first new window and
    // the last. Counted in turns, not in time: on a loaded machine one turn can last
    // longer than all the others together.
    const int allWindows = kLargeOutputs * kLargeWindows;
    QVERIFY2(secondCounts.between(0, allWindows) >= 5,
             qPrintable(QString::number(secondCounts.between(0, allWindows))));
    QVERIFY(everyOutputFull());
    QCOMPARE(shownScenes(), QSet<int>{2});
    QVERIFY(!m.busy);
    // No call is left waiting for a third.
    QVERIFY(large.first()->order()->idle());
    // A peer's call sends nothing.
    QVERIFY(drain().isEmpty());
    qInfo("first rebuild %lld ms, %d and %d window counts seen, longest GUI wait %lld ms, %d probe calls", firstMs,
          int(counts.seen().size()), int(secondCounts.seen().size()), probe.maxLatencyMs(), probe.answered());
}

// Another PC's call is rebuilt from rows the database worker reads right after the call's
// write: while another process holds the file, every output keeps the scene it shows and
// the GUI thread goes on (a read of its own would wait on the file, then find nothing and
// empty the outputs); once the file is free, the called scene is shown on every output.
void TestMatrixScenes::peerCallRebuildWaitsForItsRowsOffTheGuiThread()
{
    FakeManagementNode management(addr(9));
    Matrix m;
    QList<MatrixScreen *> large;
    if (!showTwoLargeScenesLinked(m, management, &large))
        return;
    QSignalSpy rebuilds(large.last(), &MatrixScreen::signalMatrixAudioChange);
    const auto shown = [&large] {
        QSet<int> scenes;
        int windows = 0;
        for (const MatrixScreen *cell : qAsConst(large)) {
            for (const QPair<MatrixUnitWindow *, int> &e : cell->windows)
                scenes.insert(e.first->windowId / 1000);
            windows += int(cell->windows.size());
        }
        return qMakePair(scenes, windows);
    };
    const QByteArray calls = alternatingSceneCalls(0, kMatrixId, 2);
    const QByteArray first = alternatingSceneCalls(0, kMatrixId, 1);
    management.sendRaw(first);
    QTRY_COMPARE_WITH_TIMEOUT(rebuilds.count(), 1, kHangGuardMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
    const auto whole = qMakePair(QSet<int>{1}, kLargeOutputs * kLargeWindows);
    QCOMPARE(shown(), whole);
    m_now += SceneGuard::kCallPaceMs;
    QVERIFY(callWhileTheFileIsHeld(
        m_db->mainPath(),
        [&] {
            management.sendRaw(calls.mid(first.size()));
            QTRY_VERIFY_WITH_TIMEOUT(large.first()->order()->waitsForPeerCall(), kHangGuardMs);
        },
        [&] {
            QVERIFY(large.first()->order()->waitsForPeerCall());
            QCOMPARE(shown(), whole);
            QCOMPARE(rebuilds.count(), 1);
        }));
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(rebuilds.count(), 2, kHangGuardMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
    QCOMPARE(shown(), qMakePair(QSet<int>{2}, kLargeOutputs * kLargeWindows));
    // A peer's call sends nothing.
    QVERIFY(drain().isEmpty());
}

// This PC's call while another process keeps the file locked: the outputs hear the call at
// once; the page waits for the scene's rows (busy, its windows as they were), and an
// operator's drop meanwhile is refused with the reason and sends nothing. Once the file
// is free the scene is shown on every output and the next call is taken.
void TestMatrixScenes::sceneCallWaitsForAHeldFile()
{
    Matrix m;
    buildMatrix();
    showPage(m);
    addLargeScene(m, 1);
    addLargeScene(m, 2);
    if (QTest::currentTestFailed())
        return;
    MatrixScreen *cell = cellFor(m, kFirst);
    QVERIFY(cell);
    CurrentSourceGuard current;
    current.set(known("enc-2"));
    drain();
    QVERIFY(callWhileTheFileIsHeld(
        m_db->mainPath(), [&m] { emit m.signalCallScene(0, kMatrixId, 1); },
        [&] {
            QVERIFY(m.busy);
            QVERIFY(cell->windows.isEmpty());
            cell->dropSource(QRect(), nullptr, 0, cell->mapToGlobal(QPoint(2, 2)));
            QVERIFY(cell->windows.isEmpty());
            QTRY_COMPARE(m_prompt.shown, QStringList{QStringLiteral("提示|正在调用场景，请稍后再操作")});
        }));
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
    QCOMPARE(int(cell->windows.size()), kLargeWindows);
    QStringList heard;
    for (const QStringList &node : drain())
        for (const QString &text : node)
            heard << QJsonDocument::fromJson(text.toUtf8()).object().value("cmd").toString();
    heard.removeDuplicates();
    QCOMPARE(heard, QStringList{QStringLiteral("callscene")});
    m_now += 500;
    emit m.signalCallScene(0, kMatrixId, 2);
    QVERIFY(m.busy);
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
    QCOMPARE(int(cell->windows.size()), kLargeWindows);
}

// A plan's step that comes while the last step's rows are still on their way (another
// process holds the file) waits for them and is called in its turn, not refused: the
// outputs hear the plan's scenes in its order. One whose plan ended while it waited is
// dropped.
void TestMatrixScenes::planStepWaitsForACallUnderWay_data()
{
    QTest::addColumn<bool>("planEnds");
    QTest::newRow("plan still running") << false;
    QTest::newRow("plan ended meanwhile") << true;
}

void TestMatrixScenes::planStepWaitsForACallUnderWay()
{
    QFETCH(bool, planEnds);
    Matrix m;
    buildMatrix();
    showPage(m);
    QCOMPARE(addMatrixScene(kMatrixId, 1, "one"), 0);
    QCOMPARE(addMatrixScene(kMatrixId, 2, "two"), 0);
    bool running = true;
    PollQueries::setPlanRunning([&running](int type, int id) { return running && type == 0 && id == kMatrixId; });
    drain();
    QVERIFY(callWhileTheFileIsHeld(
        m_db->mainPath(), [] { emit PollEvents::instance()->wallPlanStep(0, kMatrixId, 1); },
        [&] {
            QVERIFY(m.busy);
            // The plan's next step, a dwell later.
            m_now += 1000;
            emit PollEvents::instance()->wallPlanStep(0, kMatrixId, 2);
            running = !planEnds;
        }));
    // The outputs share the page's order.
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy && m.cells.first()->order()->idle(), kHangGuardMs);
    settleDatabaseWrites();
    QVERIFY2(g_toasts.isEmpty(), qPrintable(g_toasts.join('\n')));
    const QMap<int, QStringList> heard = drain();
    QCOMPARE(heard.size(), kLast - kFirst + 1);
    for (const QStringList &texts : heard) {
        QList<int> called;
        for (const QString &text : texts) {
            const QJsonObject obj = QJsonDocument::fromJson(text.toUtf8()).object();
            if (obj.value("cmd").toString() == QLatin1String("callscene"))
                called << obj.value("id").toInt();
        }
        QCOMPARE(called, planEnds ? QList<int>{1} : QList<int>({1, 2}));
    }
}

// The slices of a large scene take the rows the database thread read while no one wrote
// the windows since: another process holding the file from the first slice on does not
// hold them up, and every output shows the whole scene.
void TestMatrixScenes::slicedRebuildReadsNoRowWhileNoOneWrote()
{
    Matrix m;
    buildMatrix();
    showPage(m);
    addLargeScene(m, 1);
    if (QTest::currentTestFailed())
        return;
    emit m.signalCallScene(0, kMatrixId, 1);
    settleDatabaseWrites();
    QVERIFY(m.busy);
    {
        LockHolder holder(m_db->mainPath());
        QVERIFY(holder.waitLocked());
        QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
        for (int host = kFirst; host < kFirst + kLargeOutputs; ++host)
            QCOMPARE(int(cellFor(m, host)->windows.size()), kLargeWindows);
    }
}

// The operator calls a large scene: the first output's windows are made in slices. What
// happens between two slices: clearing that output drops its slices and the others are
// still rebuilt, and the other operator PCs hear the call before the clear; clearing
// every output ends the call; turning the page deletes the canvases under the rebuild
// and ends it; a peer's change waits for the rebuild and comes after it (a window it opens
// is made once, one it closes is gone at the end, a move it makes is not shown on a matrix
// output, as outside a rebuild); a drop on the place of a window not made yet brings the
// call to its end first and lands on that window.
void TestMatrixScenes::slicedRebuildInterrupted_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("clear the output") << "clear";
    QTest::newRow("clear every output") << "clear all";
    QTest::newRow("page turned") << "turn";
    QTest::newRow("peer opens a window of the scene") << "peer open";
    QTest::newRow("peer closes a queued window") << "peer close";
    QTest::newRow("peer moves a queued window") << "peer move";
    QTest::newRow("drop on a queued window's cell") << "drop";
}

void TestMatrixScenes::slicedRebuildInterrupted()
{
    QFETCH(QString, what);
    buildMatrix();
    Matrix m;
    showPage(m);
    addLargeScene(m, 1);
    if (QTest::currentTestFailed())
        return;
    QList<QPointer<MatrixScreen>> large;
    for (int host = kFirst; host < kFirst + kLargeOutputs; ++host)
        large << cellFor(m, host);
    MatrixScreen *first = large.first();
    first->setCurrent(true);
    QCOMPARE(m.currentCell, first);

    emit m.signalCallScene(0, kMatrixId, 1);
    settleDatabaseWrites();
    QVERIFY(m.busy);
    QVERIFY(!first->windows.isEmpty());
    QVERIFY(first->windows.size() < kLargeWindows);
    QCOMPARE(liveCount(kFirst), kLargeWindows);
    const auto sliced = [](MatrixScreen *cell) {
        const auto *slices = cell->findChild<PacedCommands *>(kRebuildSlicesName);
        return slices && slices->isRunning();
    };
    QVERIFY(sliced(first));

    if (what == QLatin1String("clear")) {
        emit m.signalCleanScreen(&m);
        QVERIFY(first->windows.isEmpty());
        QVERIFY(!sliced(first));
        // The other outputs are still brought in line, then the call ends.
        QTRY_VERIFY_WITH_TIMEOUT(!m.busy, 60000);
        QVERIFY(first->windows.isEmpty());
        QCOMPARE(liveCount(kFirst), 0);
        for (int i = 1; i < kLargeOutputs; ++i)
            QCOMPARE(large[i]->windows.size(), kLargeWindows);
        // The other operator PCs hear the call before the clear that followed it.
        const QStringList mirrored = cmds(mirror().replaceInStrings(QRegularExpression("^[^|]*\\|"), QString()));
        QCOMPARE(mirrored.count(QStringLiteral("callscene")), 1);
        QCOMPARE(mirrored.count(QStringLiteral("clearwindows")), 1);
        QVERIFY2(mirrored.indexOf(QStringLiteral("callscene")) < mirrored.indexOf(QStringLiteral("clearwindows")),
                 qPrintable(mirrored.join(QLatin1Char(' '))));
    } else if (what == QLatin1String("clear all")) {
        emit m.signalCleanAllScreen(&m);
        QVERIFY(!m.busy);
        for (const QPointer<MatrixScreen> &cell : qAsConst(large)) {
            QVERIFY(cell->windows.isEmpty());
            QVERIFY(!sliced(cell));
        }
        QCOMPARE(liveCount(kFirst), 0);
    } else if (what == QLatin1String("turn")) {
        m.onNextBtnClicked();
        QVERIFY(!m.busy);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<MatrixScreen> &cell : qAsConst(large))
            QVERIFY(!cell);
        // The new page lays out its outputs; the rows of the scene stay stored.
        for (MatrixScreen *cell : qAsConst(m.cells))
            QTRY_VERIFY(cell->windowsLoaded);
        QCOMPARE(liveCount(kFirst), kLargeWindows);
        // The guard's pause over, the next call is taken again.
        m_now += 500;
        emit m.signalCallScene(0, kMatrixId, 1);
        settleDatabaseWrites();
        QVERIFY(g_toasts.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!m.busy, 60000);
    } else if (what == QLatin1String("peer close") || what == QLatin1String("peer move")) {
        // Window 1099, the last of the scene on the first output, is closed or moved by a
        // peer before its slice.
        const bool close = what == QLatin1String("peer close");
        QJsonObject command{{"cmd", close ? "closewindow" : "changewindow"}, {"id", 1099}, {"wallid", kMatrixId},
                            {"walltype", 0}, {"outputip", addr(kFirst)}};
        if (!close) {
            command.insert("x", 0);
            command.insert("y", 540);
            command.insert("width", 960);
            command.insert("height", 540);
        }
        commandFromPeer(addr(9), command);
        QTRY_VERIFY_WITH_TIMEOUT(!m.busy, 60000);
        if (close) {
            QCOMPARE(first->windows.size(), kLargeWindows - 1);
            QVERIFY(!idsOf(first).contains(1099));
            QCOMPARE(liveCount(kFirst), kLargeWindows - 1);
        } else {
            QCOMPARE(first->windows.size(), kLargeWindows);
            // A matrix output does not show another PC's move: the window stands where the
            // scene put it, as outside a rebuild.
            const int index = idsOf(first).indexOf(1099);
            QVERIFY(index >= 0);
            QCOMPARE(first->windows[index].first->outputRect, QRect(1728, 972, 192, 108));
        }
        for (int i = 1; i < kLargeOutputs; ++i)
            QCOMPARE(large[i]->windows.size(), kLargeWindows);
    } else if (what == QLatin1String("drop")) {
        // Four cells; the windows made so far lie in the top rows of the first one. The
        // output may take one more window than the scene holds.
        first->setGridInfo(1, 0, 2, 2, 1920, 1080, {});
        QCOMPARE(first->cells.size(), 4);
        first->maxWindows = kLargeWindows + 1;
        // What the output's decode capacity allows is not this row's question.
        first->capacity = std::numeric_limits<qint64>::max() / 4;
        CurrentSourceGuard current;
        current.set(known("enc-2"));
        // On the last window of the scene, in the bottom right cell.
        const QRect last(1728, 972, 192, 108);
        const QPoint at = first->toCanvasRect(last).center();
        first->dropSource(QRect(), nullptr, 0, first->mapToGlobal(at));
        // The call was brought to its end first: the drop landed on that window.
        QVERIFY(!m.busy);
        QVERIFY(m_prompt.shown.isEmpty());
        QCOMPARE(first->windows.size(), kLargeWindows);
        for (const QPair<MatrixUnitWindow *, int> &e : qAsConst(first->windows))
            QCOMPARE(fieldText(e.first->sourceInfo.id),
                     e.first->windowId == 1099 ? QStringLiteral("enc-2") : QStringLiteral("enc-1"));
        QCOMPARE(liveCount(kFirst), kLargeWindows);
        std::vector<WindowInfo> row;
        SQLiteDB::MatrixWindowTable().Get_Window(kMatrixId, ipOf(kFirst), 1099, row);
        QCOMPARE(int(row.size()), 1);
        QCOMPARE(fieldText(row.front().source_id), QStringLiteral("enc-2"));
        QCOMPARE(QRect(row.front().left, row.front().top, row.front().width, row.front().height), last);
        QJsonObject opened;
        for (const QString &text : drain().value(kFirst))
            if (json(text).value("cmd").toString() == QLatin1String("openwindow"))
                opened = json(text);
        QCOMPARE(opened.value("id").toInt(), 1099);
        QCOMPARE(QRect(opened.value("x").toInt(), opened.value("y").toInt(), opened.value("width").toInt(),
                       opened.value("height").toInt()),
                 last);
    } else {
        // Window 1099, the last of the scene on the first output, comes from a peer first.
        const QJsonObject open{{"cmd", "openwindow"}, {"id", 1099}, {"x", 0}, {"y", 0}, {"width", 192},
                               {"height", 108}, {"devid", 30}, {"source_id", "enc-1"},
                               {"url", "rtsp://10.0.0.7/enc-1/main"}, {"suburl", "rtsp://10.0.0.7/enc-1/sub"},
                               {"type", 1}, {"level", 99}, {"wallid", kMatrixId}, {"walltype", 0}};
        QJsonObject obj = open;
        emit SyncTcpJsonDataProcManager::instance()->signalOpenWindowProcess(obj, 0, kMatrixId, addr(kFirst));
        // It waits for the scene being made, in the order it came.
        QVERIFY(!idsOf(first).contains(1099));
        QTRY_VERIFY_WITH_TIMEOUT(!m.busy, 60000);
        QCOMPARE(first->windows.size(), kLargeWindows);
        const QVector<int> ids = idsOf(first);
        QCOMPARE(QSet<int>(ids.cbegin(), ids.cend()).size(), kLargeWindows);
        for (int i = 1; i < kLargeOutputs; ++i)
            QCOMPARE(large[i]->windows.size(), kLargeWindows);
    }
}

// An operator's edit while a scene call is being rebuilt output after output: output 41
// is made in slices, output 42 still waits its turn and shows the scene before (window 1
// in the bottom left quarter). Every edit on 42 brings the whole page to the scene first,
// at once: a drop (preview strip or source tree) lands on the scene's window 0 there and
// replaces its source, a name dropped on the old window 1 replaces the source of window 1
// where the scene puts it, a band over the scene's window 0 is refused. The canvas, the
// stored rows and what the decoder heard agree.
void TestMatrixScenes::editOnAWaitingOutput_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("drop on a waiting output") << "strip drop";
    QTest::newRow("tree drop on a waiting output") << "tree drop";
    QTest::newRow("replace on a waiting output") << "replace";
    QTest::newRow("band on a waiting output") << "band";
}

void TestMatrixScenes::editOnAWaitingOutput()
{
    QFETCH(QString, what);
    constexpr int kSliced = 40;
    constexpr int kWaiting = kFirst + 1;
    buildMatrix();
    Matrix m;
    showPage(m);
    MatrixScreen *first = cellFor(m, kFirst);
    MatrixScreen *waiting = cellFor(m, kWaiting);
    QVERIFY(first && waiting);
    // Scene 5: 40 windows on output 41; on output 42 two windows, each a quarter of a cell.
    std::vector<SceneWindowInfo> saved;
    const QByteArray firstIp = addr(kFirst).toLatin1();
    for (int w = 0; w < kSliced; ++w)
        saved.push_back(sceneWindow(100 + w, kMatrixId, 5, QRect((w % 10) * 192, (w / 10) * 108, 192, 108), "enc-1",
                                   firstIp.constData(), w));
    const QByteArray waitingIp = addr(kWaiting).toLatin1();
    const QRect sceneZero(0, 0, 480, 270);
    const QRect sceneOne(960, 0, 480, 270);
    saved.push_back(sceneWindow(0, kMatrixId, 5, sceneZero, "enc-1", waitingIp.constData(), 0));
    saved.push_back(sceneWindow(1, kMatrixId, 5, sceneOne, "enc-1", waitingIp.constData(), 1));
    QCOMPARE(addMatrixScene(kMatrixId, 5, "five", saved), 0);
    // Before the call output 42 shows window 1 in the bottom left quarter.
    const QRect oldOne(0, 540, 960, 540);
    const WindowInfo old = liveRow(kWaiting, 1, oldOne, "enc-3");
    QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&old), 0);
    restoreFromFile(waiting);
    waiting->setGridInfo(1, 0, 2, 2, 1920, 1080, {});
    QCOMPARE(idsOf(waiting), QVector<int>{1});
    const QPointer<MatrixUnitWindow> oldWindow = waiting->windows[0].first;
    drain();
    mirror();

    // From the call to the edit the event loop does not turn: the call is still running.
    emit m.signalCallScene(0, kMatrixId, 5);
    settleDatabaseWrites();
    QVERIFY(m.busy);
    const auto *slices = first->findChild<PacedCommands *>(kRebuildSlicesName);
    QVERIFY(slices && slices->isRunning());
    QVERIFY(first->windows.size() < kSliced);
    QCOMPARE(idsOf(waiting), QVector<int>{1});
    QCOMPARE(oldWindow->outputRect, oldOne);

    CurrentSourceGuard current;
    current.set(known("enc-2"));
    const auto canvasPoint = [waiting](QPoint outputPoint) {
        return waiting->toCanvasRect(QRect(outputPoint, QSize(2, 2))).topLeft();
    };
    if (what == QLatin1String("strip drop")) {
        waiting->dropSource(QRect(), nullptr, 0, waiting->mapToGlobal(canvasPoint(sceneZero.center())));
    } else if (what == QLatin1String("tree drop")) {
        const QPoint at = canvasPoint(sceneZero.center());
        const QPoint global = waiting->mapToGlobal(at);
        WallCursor::setReader([global] { return global; });
        treeDrop(waiting, at, QStringLiteral("enc-2"));
        WallCursor::setReader({});
    } else if (what == QLatin1String("replace")) {
        emit oldWindow->signalSwitchSource(QStringLiteral("enc-2"));
    } else {
        // From a free place of the top left quarter, beside the scene's window 0.
        const QPoint from = canvasPoint(QPoint(720, 300));
        const QPoint to = canvasPoint(QPoint(900, 500));
        drawBand(waiting, from, to);
    }
    // The whole call ended with the edit: every output shows the scene.
    const bool endedWithTheEdit = !m.busy;
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, 60000);
    if (what == QLatin1String("band"))
        QTRY_COMPARE(m_prompt.shown, QStringList{QStringLiteral("提示|禁止叠加")});
    else
        QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(first->windows.size(), kSliced);
    QCOMPARE(idsOf(waiting), (QVector<int>{0, 1}));
    const QString dropped = what == QLatin1String("band") ? QString() : QStringLiteral("enc-2");
    const int replacedId = what == QLatin1String("replace") ? 1 : 0;
    std::vector<WindowInfo> rows;
    SQLiteDB::MatrixWindowTable().Get_Windows(kMatrixId, ipOf(kWaiting), rows);
    QCOMPARE(int(rows.size()), 2);
    for (const WindowInfo &row : rows) {
        const MatrixUnitWindow *window = waiting->windows[idsOf(waiting).indexOf(row.id)].first;
        const QRect rect(row.left, row.top, row.width, row.height);
        QCOMPARE(rect, row.id == 0 ? sceneZero : sceneOne);
        QCOMPARE(window->outputRect, rect);
        const QString shown = row.id == replacedId && !dropped.isEmpty() ? dropped : QStringLiteral("enc-1");
        QCOMPARE(fieldText(row.source_id), shown);
        QCOMPARE(fieldText(window->sourceInfo.id), shown);
    }
    // The decoder heard the source put into the window it shows, at the scene's place.
    QStringList opened;
    for (const QString &text : drain().value(kWaiting)) {
        const QJsonObject command = json(text);
        if (command.value("cmd").toString() != QLatin1String("openwindow"))
            continue;
        opened << QStringLiteral("%1 %2,%3 %4x%5 %6")
                      .arg(command.value("id").toInt())
                      .arg(command.value("x").toInt())
                      .arg(command.value("y").toInt())
                      .arg(command.value("width").toInt())
                      .arg(command.value("height").toInt())
                      .arg(command.value("source_id").toString());
    }
    if (dropped.isEmpty()) {
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(QLatin1String("; "))));
    } else {
        const QRect at = replacedId == 0 ? sceneZero : sceneOne;
        QCOMPARE(opened, QStringList{QStringLiteral("%1 %2,%3 %4x%5 enc-2")
                                         .arg(replacedId)
                                         .arg(at.x())
                                         .arg(at.y())
                                         .arg(at.width())
                                         .arg(at.height())});
    }
    QVERIFY(endedWithTheEdit);
}

// Another PC calls a scene while this page's own call is not 500 ms old: the link queues
// the call's write, the rows are read right after it, and the page's rebuild waits for its
// pace. Every operator edit road on an output brings a call whose rows are in to the scene
// first and is checked against it; while the rows are still on their way (another process
// holds the file) an edit on the output is refused with the reason and a page command
// waits for the scene. Each row runs the same edit while the call waits for its pace, while
// its rows are on their way, as its control after it was applied, and while this page's
// own call is on its way.
// Either way output 42 ends as after: its windows, their stored rows and what its decoder
// holds (the scene the peer called, then the commands this PC sent) agree, and no two
// windows overlap. (A matrix window is not moved: the replacement of its source is the
// edit that reads where the window is.)
void TestMatrixScenes::editWhileAPeerCallWaits_data()
{
    const QString before = windowZeroAlone();
    // Window 2 a quarter of the top left quarter.
    const QString besideBand = QStringLiteral("0 BL enc-1; 1 TR enc-1; 2 0,0,480,270 enc-1");
    // With the rows both canvases share.
    addPeerCallEdits({
        // A band opens its window on the whole quarter where it starts, beside the scene's
        // window 2 there.
        {"band over a window of the scene", "band", before, besideBand, besideBand, "", "提示|禁止叠加"},
    });
}

void TestMatrixScenes::editWhileAPeerCallWaits()
{
    const auto [edit, before, scene, after, sent, refusal, sceneAudio, audio, stage] = fetchPeerCallEdit();
    constexpr int kScene = 5;
    constexpr int kOutputHost = kFirst + 1;
    buildMatrix();
    Matrix m;
    showPage(m);
    MatrixScreen *cell = cellFor(m, kOutputHost);
    QVERIFY(cell);
    // The output is split in four: a band snaps to its quarters.
    cell->setGridInfo(1, 0, 2, 2, 1920, 1080, {});
    int level = 0;
    for (const PlacedWindow &w : placedWindows(before, kOutput)) {
        const WindowInfo row = liveRow(kOutputHost, w.id, w.rect, w.source.toLatin1().constData(), level++);
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    }
    restoreFromFile(cell);
    QCOMPARE(addMatrixScene(kMatrixId, kScene, "peer"), 0);
    const QByteArray ip = addr(kOutputHost).toLatin1();
    const QVector<PlacedWindow> sceneWindows = placedWindows(scene, kOutput);
    level = 0;
    for (const PlacedWindow &w : sceneWindows) {
        const SceneWindowInfo row =
            sceneWindow(w.id, kMatrixId, kScene, w.rect, w.source.toLatin1().constData(), ip.constData(), level++);
        QCOMPARE(SQLiteDB::MatrixSceneWindowTable().insertSceneWindow(&row), 0);
    }
    const QStringList heard = sceneAudioOf(sceneAudio);
    QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_matrix_scene_audiostate (wall_id, scene_id, ip, win_id, "
                                           "status, source_id, source_url) VALUES (%1, %2, '%3', %4, %5, 'enc-1', "
                                           "'rtsp://10.0.0.7/enc-1/main')")
                                .arg(kMatrixId)
                                .arg(kScene)
                                .arg(addr(kOutputHost))
                                .arg(heard.value(1).toInt())
                                .arg(heard.value(0).toInt())),
             0);
    if (QTest::currentTestFailed())
        return;
    const auto shown = [cell] {
        QStringList out;
        for (const QPair<MatrixUnitWindow *, int> &entry : cell->windows)
            out << placedText(entry.first->windowId, entry.first->outputRect, fieldText(entry.first->sourceInfo.id),
                              kOutput);
        return out.join(QLatin1String("; "));
    };
    QCOMPARE(shown(), before);
    const int editedId = edit == QLatin1String("switch") ? 1 : edit == QLatin1String("close") ? 3 : 0;
    // The window is taken before the call: the call may move it or let it go.
    QPointer<MatrixUnitWindow> edited;
    for (const QPair<MatrixUnitWindow *, int> &entry : cell->windows)
        if (entry.first->windowId == editedId)
            edited = entry.first;
    QVERIFY(edited);

    // This PC called a scene a moment ago: the peer's call waits for its pace. Where it is
    // still with the worker, nothing turns the event loop until the edit: its report
    // cannot run before. Where the call is this PC's own, the last one is long enough ago.
    const bool own = stage == PeerCallStage::OwnQueued;
    const bool onItsWay = stage == PeerCallStage::Queued || own;
    m.lastAccepted = own ? m_now - SceneGuard::kCallPaceMs : m_now;
    // The call's rows are kept on their way by another process holding the file.
    std::unique_ptr<LockHolder> holder;
    if (onItsWay) {
        drain();
        mirror();
        holder = std::make_unique<LockHolder>(m_db->mainPath());
        QVERIFY(holder->waitLocked());
    }
    if (own) {
        emit m.signalCallScene(0, kMatrixId, kScene);
        QVERIFY(m.busy);
    } else {
        commandFromPeer(addr(kFirst),
                        QJsonObject{{"cmd", "callscene"}, {"id", kScene}, {"wallid", kMatrixId}, {"walltype", 0}});
        if (!onItsWay)
            settleDatabaseWrites();
    }
    QVERIFY(!cell->order()->idle());
    QCOMPARE(cell->order()->waitsForPeerCall(), !own);
    QCOMPARE(shown(), before);
    const auto callDone = [&m, cell] { return !m.busy && cell->order()->idle(); };
    if (stage == PeerCallStage::Applied) {
        m_now += SceneGuard::kCallPaceMs;
        QTRY_VERIFY_WITH_TIMEOUT(callDone(), 30000);
    }
    if (stage != PeerCallStage::Queued && !own) {
        drain();
        mirror();
    }

    CurrentSourceGuard current;
    current.set(known("enc-2"));
    const auto canvasPoint = [cell](QPoint outputPoint) {
        return cell->toCanvasRect(QRect(outputPoint, QSize(2, 2))).topLeft();
    };
    const QPoint topLeft = canvasPoint(placeRect(QStringLiteral("TL"), kOutput).center());
    const QPoint global = cell->mapToGlobal(topLeft);
    if (edit == QLatin1String("band")) {
        // From a free place of the top left quarter.
        const QPoint from = canvasPoint(QPoint(600, 350));
        const QPoint to = canvasPoint(QPoint(940, 530));
        drawBand(cell, from, to);
    } else if (edit == QLatin1String("tree drop")) {
        WallCursor::setReader([global] { return global; });
        treeDrop(cell, topLeft, QStringLiteral("enc-2"));
        WallCursor::setReader({});
    } else if (edit == QLatin1String("strip drop")) {
        cell->dropSource(QRect(), nullptr, 0, global);
    } else if (edit == QLatin1String("switch")) {
        emit edited->signalSwitchSource(QStringLiteral("enc-2"));
    } else if (edit == QLatin1String("close")) {
        // After the call the window is no longer on the output; its widget may still be.
        if (edited)
            emit edited->signalClose();
    } else if (edit == QLatin1String("audio switch")) {
        // Window 0 is the one selected.
        for (const QPair<MatrixUnitWindow *, int> &entry : cell->windows)
            entry.first->setSelected(entry.first == edited);
        cell->onAudioChange(0, 1);
    } else if (edit == QLatin1String("audio button")) {
        emit edited->signalAudioClicked(true);
    } else if (edit == QLatin1String("open audio")) {
        cell->onOpenAudio();
    }
    // The edit brought the call in: nothing of it is left to come.
    const bool broughtIn = callDone();
    holder.reset();
    m_now += SceneGuard::kCallPaceMs;
    QTRY_VERIFY_WITH_TIMEOUT(callDone(), 30000);
    // Waiting for what the nodes received turns the event loop: a refusal shows meanwhile.
    QStringList received = drain().value(kOutputHost);
    // The decoders call the scene themselves: this PC's own call tells them so once.
    const int sceneCalls = int(received.size());
    received.erase(std::remove_if(received.begin(), received.end(),
                                  [](const QString &text) {
                                      return QJsonDocument::fromJson(text.toUtf8()).object().value("cmd") ==
                                             QLatin1String("callscene");
                                  }),
                   received.end());
    QCOMPARE(sceneCalls - int(received.size()), own ? 1 : 0);

    if (refusal.isEmpty())
        QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.shown.join(QLatin1String("; "))));
    else
        QTRY_COMPARE(m_prompt.shown, QStringList{refusal});
    QCOMPARE(shown(), after);
    for (const QPair<MatrixUnitWindow *, int> &entry : cell->windows)
        QCOMPARE(entry.first->geometry(), cell->toCanvasRect(entry.first->outputRect));
    // The stored rows, in level order.
    std::vector<WindowInfo> rows;
    SQLiteDB::MatrixWindowTable().Get_Windows(kMatrixId, ipOf(kOutputHost), rows);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const WindowInfo &a, const WindowInfo &b) { return a.level < b.level; });
    QStringList stored;
    for (const WindowInfo &row : rows)
        stored << placedText(row.id, QRect(row.left, row.top, row.width, row.height), fieldText(row.source_id),
                             kOutput);
    QCOMPARE(stored.join(QLatin1String("; ")), after);

    // What the decoder holds: the scene the peer called, then what this PC sent it.
    QVector<PlacedWindow> held = sceneWindows;
    QStringList commands;
    for (const QString &text : received) {
        const QString command = applyWindowCommand(&held, json(text));
        // Audio commands are looked at through the audio column.
        if (!command.contains(QLatin1String("audio")))
            commands << command;
    }
    QCOMPARE(commands.join(QLatin1String(", ")), sent);
    QCOMPARE(placedList(held, kOutput), after);
    for (int i = 0; i < cell->windows.size(); ++i)
        for (int j = i + 1; j < cell->windows.size(); ++j)
            QVERIFY(!cell->windows[i].first->outputRect.intersects(cell->windows[j].first->outputRect));
    if (!audio.isEmpty()) {
        QStringList marked;
        for (const QPair<MatrixUnitWindow *, int> &entry : cell->windows)
            if (entry.first->audioOn)
                marked << QString::number(entry.first->windowId);
        QCOMPARE(QStringLiteral("%1 %2 [%3]")
                     .arg(cell->audioState.status)
                     .arg(cell->audioState.win_id)
                     .arg(marked.join(QLatin1Char(' '))),
                 audio);
        AudioStateInfo row;
        std::memset(&row, 0, sizeof row);
        QCOMPARE(SQLiteDB::MatrixAudioStateTable().getOne(kMatrixId, ipOf(kOutputHost), row), 0);
        QCOMPARE(QStringLiteral("%1 %2").arg(row.status).arg(row.win_id), audio.section(QLatin1Char(' '), 0, 1));
    }
    QCOMPARE(broughtIn, !onItsWay);
}

// A hook reached while an output makes its windows from its rows (a receiver of the
// audio report that asks for them again) is refused with one log line: every window is
// made once, and nothing waits on a lock held by the same thread.
void TestMatrixScenes::layoutIsNotEnteredTwice()
{
    int hooks = 0;
    buildMatrix();
    Matrix m;
    showPage(m);
    MatrixScreen *cell = cellFor(m, kFirst);
    QVERIFY(cell);
    const WindowInfo rows[] = {liveRow(kFirst, 0, QRect(0, 0, 960, 540), "enc-1"),
                               liveRow(kFirst, 1, QRect(960, 0, 960, 540), "enc-2", 1)};
    for (const WindowInfo &row : rows)
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    connect(cell, &MatrixScreen::signalMatrixAudioChange, cell, [cell, &hooks] {
        if (hooks++ == 0)
            restoreFromFile(cell);
    });
    LogCapture log;
    restoreFromFile(cell);
    QCOMPARE(idsOf(cell), (QVector<int>{0, 1}));
    QCOMPARE(log.count(QStringLiteral("refused: the canvas is already making its windows from its rows")), 1);
}

// A scene holding more windows than the output's model may show (a peer's scene): the
// rebuild stops at the limit, the rows beyond stay stored, one line says so. A scene
// within the limit is made whole, without that line.
void TestMatrixScenes::sceneBeyondTheWindowLimit_data()
{
    QTest::addColumn<int>("beyond");
    QTest::newRow("limit + 100") << 100;
    QTest::newRow("below the limit") << -1;
}

void TestMatrixScenes::sceneBeyondTheWindowLimit()
{
    QFETCH(int, beyond);
    buildMatrix();
    Matrix m;
    showPage(m);
    MatrixScreen *cell = cellFor(m, kFirst);
    QVERIFY(cell);
    const int limit = cell->maxWindows;
    QVERIFY(limit > 0);
    const int rows = limit + beyond;
    const QByteArray ip = addr(kFirst).toLatin1();
    std::vector<SceneWindowInfo> saved;
    for (int w = 0; w < rows; ++w)
        saved.push_back(sceneWindow(w, kMatrixId, 1, QRect((w % 10) * 192, (w / 10 % 10) * 108, 192, 108), "enc-1",
                                    ip.constData(), w));
    QCOMPARE(addMatrixScene(kMatrixId, 1, "large", saved), 0);
    LogCapture log;
    emit m.signalCallScene(0, kMatrixId, 1);
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy, 60000);
    QCOMPARE(cell->windows.size(), qMin(rows, limit));
    QCOMPARE(log.count(QStringLiteral("beyond the window limit")), beyond > 0 ? 1 : 0);
    if (beyond > 0)
        QVERIFY(log.contains(QStringLiteral("stay stored, not shown: %1").arg(beyond)));
    QCOMPARE(liveCount(kFirst), rows);
}

VELSTRO_ISOLATED_TEST_MAIN(TestMatrixScenes, QApplication)
#include "tst_matrixscenes.moc"

// Open-all on a page never shown writes the rows and audio rows as for an output without
// a canvas; the first show brings one window 0 and the stored audio (with its stored
// volume), and no closeaudio.
void TestMatrixScenes::openAllBeforeFirstShow()
{
    buildMatrix();
    Matrix m;
    MatrixInfo info;
    std::memset(&info, 0, sizeof info);
    QCOMPARE(SQLiteDB::MatrixTable().getOne(kMatrixId, info), 0);
    m.setMatrixInfo(info);
    MatrixScreen *cell = cellFor(m, 41);
    QVERIFY(cell);
    QVERIFY(!cell->windowsLoaded);
    {
        CurrentSourceGuard current;
        current.set(known("enc-3"));
        emit m.signalOpenAllScreen(&m);
    }
    QVERIFY(cell->windows.isEmpty());
    // In its turn, after the output's stored split grid is read.
    QTRY_COMPARE_WITH_TIMEOUT(liveCount(41), 1, kHangGuardMs);
    AudioStateInfo audio;
    std::memset(&audio, 0, sizeof audio);
    QCOMPARE(SQLiteDB::MatrixAudioStateTable().getOne(kMatrixId, ipOf(41), audio), 0);
    QCOMPARE(audio.status, 1);
    QCOMPARE(audio.win_id, 0);
    QCOMPARE(audio.volume, 40);
    drain();
    mirror();

    m.resize(960, 600);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QTRY_VERIFY(cell->windowsLoaded);
    QCOMPARE(idsOf(cell), QVector<int>{0});
    QCOMPARE(liveCount(41), 1);
    const QStringList sent = drain().value(41);
    QVERIFY(!cmds(sent).contains(QStringLiteral("closeaudio")));
    const int openAudio = cmds(sent).indexOf(QStringLiteral("openaudio"));
    QVERIFY(openAudio >= 0);
    QCOMPARE(json(sent[openAudio]).value("vol").toInt(), 40);
    QCOMPARE(cell->audioState.status, 1);
    QCOMPARE(cell->audioState.win_id, 0);
    QCOMPARE(SQLiteDB::MatrixAudioStateTable().getOne(kMatrixId, ipOf(41), audio), 0);
    QCOMPARE(audio.status, 1);
}

// A clear (of the current output or of every one), a hide or an edit made while a scene
// call or another PC's change is still on its way (another process holds the file, or the
// call waits for its pace) comes after it, as the outputs take it: once everything is
// stored, output 42's windows, its stored rows, what its decoder holds (the scene it
// called, the other PC's commands as it sent them, then this PC's) and a page built anew
// from the file, as after a restart, agree.
void TestMatrixScenes::oneOrderForEveryEdit_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("after");
    const QString scene = sceneOfThree();
    QTest::newRow("clear the output while this PC's call is on its way") << "clear own call" << QString();
    QTest::newRow("clear the output while this PC's call is behind 1,000 changes of another PC")
        << "clear own call behind peers" << QString();
    QTest::newRow("clear the output while another PC's call waits only for its pace")
        << "clear paced peer call" << QString();
    QTest::newRow("clear the output while another PC's openwindow is on its way") << "clear peer open" << QString();
    QTest::newRow("clear every output while this PC's call is on its way") << "clear all own call" << QString();
    QTest::newRow("clear every output while another PC's openwindow is on its way")
        << "clear all peer open" << QString();
    QTest::newRow("hide while another PC's openwindow is on its way, then show")
        << "hide peer open" << QStringLiteral("0 BL enc-3; 5 TR enc-2");
    QTest::newRow("drop on a window another PC's openwindow on its way changed")
        << "drop after peer open" << QStringLiteral("0 BL enc-1");
    QTest::newRow("drop while this PC's call is on its way") << "drop during own call" << scene;
}

void TestMatrixScenes::oneOrderForEveryEdit()
{
    QFETCH(QString, what);
    QFETCH(QString, after);
    constexpr int kScene = 5;
    constexpr int kOutputHost = kFirst + 1;
    buildMatrix();
    Matrix m;
    showPage(m);
    MatrixScreen *cell = cellFor(m, kOutputHost);
    QVERIFY(cell);
    cell->setGridInfo(1, 0, 2, 2, 1920, 1080, {});
    cell->setCurrent(true);
    emit cell->signalClicked();
    QCOMPARE(m.currentCell, cell);
    const QString before = windowZeroAlone();
    int level = 0;
    for (const PlacedWindow &w : placedWindows(before, kOutput)) {
        const WindowInfo row = liveRow(kOutputHost, w.id, w.rect, w.source.toLatin1().constData(), level++);
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    }
    restoreFromFile(cell);
    QCOMPARE(addMatrixScene(kMatrixId, kScene, "s"), 0);
    const QByteArray ip = addr(kOutputHost).toLatin1();
    const QVector<PlacedWindow> sceneWindows = placedWindows(sceneOfThree(), kOutput);
    level = 0;
    for (const PlacedWindow &w : sceneWindows) {
        const SceneWindowInfo row =
            sceneWindow(w.id, kMatrixId, kScene, w.rect, w.source.toLatin1().constData(), ip.constData(), level++);
        QCOMPARE(SQLiteDB::MatrixSceneWindowTable().insertSceneWindow(&row), 0);
    }
    if (QTest::currentTestFailed())
        return;
    drain();
    mirror();

    // What the output's decoder holds: the output before, then every command as it came.
    QVector<PlacedWindow> decoder = placedWindows(before, kOutput);
    const auto heard = [&] {
        for (const QString &text : drain().value(kOutputHost)) {
            const QJsonObject command = json(text);
            if (command.value("cmd").toString() == QLatin1String("callscene"))
                decoder = sceneWindows;
            else
                applyWindowCommand(&decoder, command);
        }
    };
    // Another PC's change: it told the output itself, then its link told this PC.
    const auto fromPeer = [&](QJsonObject command) {
        command.insert("wallid", kMatrixId);
        command.insert("walltype", 0);
        if (command.value("cmd").toString() == QLatin1String("callscene")) {
            decoder = sceneWindows;
        } else {
            command.insert("outputip", addr(kOutputHost));
            applyWindowCommand(&decoder, command);
        }
        commandFromPeer(addr(9), command);
    };
    const auto peerOpen = [](int id, QRect r, const char *source) {
        return QJsonObject{{"cmd", "openwindow"}, {"id", id}, {"x", r.x()}, {"y", r.y()}, {"width", r.width()},
                           {"height", r.height()}, {"devid", 30}, {"source_id", source},
                           {"url", QStringLiteral("rtsp://10.0.0.7/%1/main").arg(source)},
                           {"suburl", QStringLiteral("rtsp://10.0.0.7/%1/sub").arg(source)}, {"type", 1},
                           {"level", id}};
    };
    const QRect topRight = placeRect(QStringLiteral("TR"), kOutput);
    const QRect bottomLeft = placeRect(QStringLiteral("BL"), kOutput);

    auto holder = std::make_unique<LockHolder>(m_db->mainPath());
    QVERIFY(holder->waitLocked());
    const auto letGo = [&holder] { holder.reset(); };
    const auto ownCall = [&] {
        m.lastAccepted = m_now - SceneGuard::kCallPaceMs;
        emit m.signalCallScene(0, kMatrixId, kScene);
        QVERIFY(m.busy);
        heard();
    };
    if (what == QLatin1String("clear own call") || what == QLatin1String("clear own call behind peers")
        || what == QLatin1String("clear all own call")) {
        if (what.endsWith(QLatin1String("peers"))) {
            // The output and the rows follow them: a window opened and closed again.
            for (int i = 0; i < 500; ++i) {
                fromPeer(peerOpen(9, topRight, "enc-2"));
                fromPeer(QJsonObject{{"cmd", "closewindow"}, {"id", 9}});
            }
        }
        ownCall();
        if (what.startsWith(QLatin1String("clear all")))
            emit m.signalCleanAllScreen(&m);
        else
            emit m.signalCleanScreen(&m);
        heard();
        letGo();
    } else if (what == QLatin1String("clear paced peer call")) {
        letGo();
        m.lastAccepted = m_now;
        fromPeer(QJsonObject{{"cmd", "callscene"}, {"id", kScene}});
        settleDatabaseWrites();
        QVERIFY(cell->order()->waitsForPeerCall());
        // Its pace is over; the event loop has not turned since.
        m_now += SceneGuard::kCallPaceMs;
        emit m.signalCleanScreen(&m);
        heard();
    } else if (what == QLatin1String("clear peer open") || what == QLatin1String("clear all peer open")) {
        fromPeer(peerOpen(5, topRight, "enc-2"));
        if (what.startsWith(QLatin1String("clear all")))
            emit m.signalCleanAllScreen(&m);
        else
            emit m.signalCleanScreen(&m);
        heard();
        letGo();
    } else if (what == QLatin1String("hide peer open")) {
        fromPeer(peerOpen(5, topRight, "enc-2"));
        emit m.signalHideAllScreen(&m);
        heard();
        letGo();
        settleDatabaseWrites();
        QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
        QVERIFY(cell->windows.isEmpty());
        m_now += 800;
        emit m.signalHideAllScreen(&m);
        settleDatabaseWrites();
        QTRY_VERIFY_WITH_TIMEOUT(!m.busy, kHangGuardMs);
        heard();
    } else if (what == QLatin1String("drop after peer open")) {
        fromPeer(peerOpen(0, bottomLeft, "enc-2"));
        CurrentSourceGuard current;
        current.set(known("enc-1"));
        cell->dropSource(QRect(), nullptr, 0, cell->mapToGlobal(cell->toCanvasRect(bottomLeft).center()));
        heard();
        letGo();
    } else if (what == QLatin1String("drop during own call")) {
        ownCall();
        CurrentSourceGuard current;
        current.set(known("enc-2"));
        cell->dropSource(QRect(), nullptr, 0, cell->mapToGlobal(cell->toCanvasRect(topRight).center()));
        QTRY_COMPARE(m_prompt.shown, QStringList{QStringLiteral("提示|正在调用场景，请稍后再操作")});
        heard();
        letGo();
    }
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!m.busy && cell->order()->idle(), kHangGuardMs);
    settleDatabaseWrites();
    heard();

    const auto sorted = [](QStringList list) {
        list.sort();
        return list.join(QLatin1String("; "));
    };
    const auto windowsOf = [](const MatrixScreen *output) {
        QStringList out;
        for (const QPair<MatrixUnitWindow *, int> &entry : output->windows)
            out << placedText(entry.first->windowId, entry.first->outputRect, fieldText(entry.first->sourceInfo.id),
                              kOutput);
        return out;
    };
    std::vector<WindowInfo> rows;
    SQLiteDB::MatrixWindowTable().Get_Windows(kMatrixId, ipOf(kOutputHost), rows);
    QStringList stored;
    for (const WindowInfo &row : rows)
        stored << placedText(row.id, QRect(row.left, row.top, row.width, row.height), fieldText(row.source_id),
                             kOutput);
    QStringList held;
    for (const PlacedWindow &w : decoder)
        held << placedText(w.id, w.rect, w.source, kOutput);
    const QString expected = after.isEmpty() ? QString() : sorted(after.split(QLatin1String("; ")));
    QCOMPARE(sorted(windowsOf(cell)), expected);
    QCOMPARE(sorted(stored), expected);
    QCOMPARE(sorted(held), expected);
    if (what.startsWith(QLatin1String("clear all"))) {
        for (int host = kFirst; host <= kLast; ++host)
            QCOMPARE(liveCount(host), 0);
    }
    Matrix restarted;
    showPage(restarted);
    MatrixScreen *again = cellFor(restarted, kOutputHost);
    QVERIFY(again);
    QCOMPARE(sorted(windowsOf(again)), expected);
}
