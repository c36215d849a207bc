// The matrix page: outputs laid out page by page, page turns, division and split-grid
// changes, the current output and what the stack reads of it, strip drops, node states,
// backgrounds and a plan that already runs. The outputs are fake decoders on
// 127.0.72.41-50:6004.
#include "matrix/matrix.h"

#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixgridtable.h"
#include "db/matrixoutputtable.h"
#include "db/matrixplantable.h"
#include "db/matrixtable.h"
#include "db/matrixwindowtable.h"
#include "db/outputtable.h"
#include "matrix/matrixscreen.h"
#include "matrix/matrixunitwindow.h"
#include "preview/videoclientmanager.h"
#include "net/devsmantain.h"
#include "wall/commandmirror.h"
#include "wall/cursorposition.h"
#include "wall/mywallstackedwidget.h"
#include "wall/pollqueries.h"

#include "artifacts.h"
#include "costratio.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "hangguard.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "netns.h"
#include "plainvideoviews.h"
#include "syncpeers.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

constexpr int kBlock = FakeNodeBlock::MatrixPage;
constexpr int kMatrixId = 6;

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

QStringList ipsOf(const Matrix &m)
{
    QStringList out;
    for (MatrixScreen *cell : m.cells)
        out << cell->outputIp;
    return out;
}

// A known source with a tiny decoding load.
SourceInfo tinySource(const char *id)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.id, id);
    std::strcpy(s.name, id);
    std::strcpy(s.ip, "10.0.0.7");
    s.type = 1;
    s.width = s.sub_width = 16;
    s.height = s.sub_height = 16;
    s.fps = 30;
    std::snprintf(s.media_url, sizeof s.media_url, "rtsp://10.0.0.7/%s/main", id);
    std::snprintf(s.sub_media_url, sizeof s.sub_media_url, "rtsp://10.0.0.7/%s/sub", id);
    return s;
}

QStringList hosts(int from, int to)
{
    QStringList out;
    for (int h = from; h <= to; ++h)
        out << addr(h);
    return out;
}

} // namespace

class TestMatrix : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pagesOfTenOutputs();
    void divisionKeepsThePageOfTheCurrentOutput();
    void hugeDivisionsAreCut_data();
    void hugeDivisionsAreCut();
    void pageHoldsABoundedNumberOfOutputs();
    void shownOutputsCoverThePage_data();
    void shownOutputsCoverThePage();
    void zeroRowsCountAsOneAndEmptyNameShowsAddress();
    void currentOutputReportsInOrder();
    void splitGridOfTheCurrentOutput();
    void unreadSplitGridIsAskedForAgain();
    void stripDropHitsOnlyInsideACanvas();
    void nodeStatesReachShownCells();
    void rebuiltCellsStartWithTheLastKnownState();
    void backgroundOnlyForTheCurrentOutput();
    void planAlreadyRunningShowsTheOverlay();
    void emptyMatrixHasNoCells();
    void pollingStepsMoveThePreview();
    void screenshot();
    void throughThePageStack();

private:
    void addMatrix(int rows, int cols);
    // Binds output .host; its node sorts by sortValue.
    void addOutput(int host, int sortValue, const char *name = "dec");
    // Binds count outputs at loopback addresses nothing listens on, net.(i / 250).(i % 250
    // + 1) for output i, sorted in that order.
    void addOutputsAt(const QString &net, int count);
    // A shown page of 960 x 600.
    void show(Matrix &m);
    // What output .host received since the last call, in order.
    QList<QJsonObject> drain(int host);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<PlainVideoViews> m_views;
    std::vector<std::unique_ptr<FakeNode>> m_nodes;
    int m_seen[10] = {};
    QStringList m_planStarts;
    bool m_planRunning = false;
    InfoPrompt m_prompt;
};

void TestMatrix::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    UIData::instance()->setLanguage(0);
    m_views.reset(new PlainVideoViews);
    for (int host = 41; host <= 50; ++host) {
        m_nodes.emplace_back(new FakeNode(addr(host)));
        QVERIFY(m_nodes.back()->listenCommands());
    }
    Prompt::install(&m_prompt);
}

void TestMatrix::cleanupTestCase()
{
    Prompt::install(nullptr);
    m_nodes.clear();
    m_views.reset();
    m_env.reset();
}

void TestMatrix::init()
{
    m_db.reset(new FreshDb);
    m_planStarts.clear();
    m_planRunning = false;
    CommandMirror::setSender([](QJsonObject &, int, int, const QString &) { return true; });
    PollQueries::setPlanStarter([this](int type, int id, int planId, const std::vector<PlanSceneInfo> &steps) {
        m_planStarts << QStringLiteral("%1 %2 %3 %4").arg(type).arg(id).arg(planId).arg(steps.size());
    });
    PollQueries::setPlanRunning([this](int type, int id) { return m_planRunning && type == 0 && id == kMatrixId; });
}

void TestMatrix::cleanup()
{
    WallCursor::setReader({});
    CommandMirror::setSender({});
    PollQueries::setPlanStarter({});
    PollQueries::setPlanRunning({});
    DevsMantain::instance()->sources()->clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_db.reset();
    QVERIFY(dbMutexFree());
    QVERIFY(endAllSyncPeers());
}

void TestMatrix::addMatrix(int rows, int cols)
{
    MatrixInfo matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = kMatrixId;
    std::strcpy(matrix.name, "M6");
    matrix.row = rows;
    matrix.col = cols;
    QCOMPARE(SQLiteDB::MatrixTable().insertOne(matrix), 0);
}

void TestMatrix::addOutput(int host, int sortValue, const char *name)
{
    const QByteArray ip = addr(host).toLatin1();
    OutputNode node;
    std::memset(&node, 0, sizeof node);
    std::strcpy(node.ip, ip.constData());
    if (name[0] != '\0')
        std::snprintf(node.name, sizeof node.name, "%s%d", name, host);
    node.id = 100 + host;
    node.dev_model = 12;
    node.width = 1920;
    node.height = 1080;
    node.state = 1;
    node.sort = sortValue;
    QCOMPARE(SQLiteDB::OutputTable().insertNode(node), 0);
    MatrixOutputInfo bind;
    std::memset(&bind, 0, sizeof bind);
    bind.id = 100 + host;
    bind.wall_id = kMatrixId;
    std::strcpy(bind.ip, ip.constData());
    bind.grid_standard = 1;
    bind.grid_row = 1;
    bind.grid_col = 1;
    QCOMPARE(SQLiteDB::MatrixOutputTable().bindOne(bind), 0);
    // One split cell covering the output.
    QCOMPARE(SQLiteDB::MatrixOutputTable().updateGrid(ip.toStdString(), 1, 0, 1, 1, 1920, 1080), 0);
}

void TestMatrix::addOutputsAt(const QString &net, int count)
{
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                                .arg(count - 1);
    const QString ip = QStringLiteral("'%1.' || (i / 250) || '.' || (i % 250 + 1)").arg(net);
    QCOMPARE(m_db->mainExec(numbers + "INSERT INTO dp_output_id (id, ip, name, dev_type, dev_model, width, height, "
                                      "state, sort) SELECT 1000 + i, " + ip + ", 'out' || i, 2, 12, 1920, 1080, 1, i "
                                      "FROM n"),
             0);
    QCOMPARE(m_db->mainExec(numbers + "INSERT INTO dp_matrix_outputs (wall_id, ip, grid_standard, grid_row, grid_col) "
                                      "SELECT 6, " + ip + ", 1, 1, 1 FROM n"),
             0);
}

void TestMatrix::show(Matrix &m)
{
    m.resize(960, 600);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QCoreApplication::processEvents();
}

QList<QJsonObject> TestMatrix::drain(int host)
{
    const int index = host - 41;
    QList<QJsonObject> out;
    for (const QString &text : commandsUntilFence(*m_nodes[size_t(index)], &m_seen[index]))
        out << QJsonDocument::fromJson(text.toUtf8()).object();
    return out;
}

MatrixInfo matrixRow()
{
    MatrixInfo info;
    std::memset(&info, 0, sizeof info);
    SQLiteDB::MatrixTable().getOne(6, info);
    return info;
}

void TestMatrix::pagesOfTenOutputs()
{
    addMatrix(3, 3);
    // Stored in reverse; the nodes' sort value orders them.
    for (int host = 50; host >= 41; --host)
        addOutput(host, host);
    Matrix m;
    m.setMatrixInfo(matrixRow());
    QCOMPARE(ipsOf(m), hosts(41, 49));
    QVERIFY(m.prevButton->isHidden() && m.nextButton->isHidden());
    QCOMPARE(m.getCurrentNodeIp(), addr(41));
    QCOMPARE(m.captions.first()->text(), QString("dec41"));

    m.onSetMatrixNext(0, kMatrixId, 0); // previous on page 0
    QCOMPARE(m.page, 0);
    QCOMPARE(m.getCurrentNodeIp(), addr(41));
    m.onSetMatrixNext(0, 99, 1); // another matrix
    QCOMPARE(m.page, 0);

    m.onSetMatrixNext(0, kMatrixId, 1);
    QCOMPARE(m.page, 1);
    QCOMPARE(ipsOf(m), QStringList{addr(50)});
    QCOMPARE(m.captions.size(), 1);
    // No output is current after a turn.
    QCOMPARE(m.getCurrentNodeIp(), QString());
    QCOMPARE(m.getCurrentNodeModel(), 0);
    QCOMPARE(m.getSelectedWindowId(), -1);
    m.onSetMatrixNext(0, kMatrixId, 1); // next on the last page
    QCOMPARE(m.page, 1);
    QCOMPARE(ipsOf(m), QStringList{addr(50)});

    m.onPrevBtnClicked();
    QCOMPARE(m.page, 0);
    QCOMPARE(ipsOf(m), hosts(41, 49));
    // The cells of the turned-away pages are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m.findChildren<MatrixScreen *>().size(), 9);
}

void TestMatrix::divisionKeepsThePageOfTheCurrentOutput()
{
    addMatrix(3, 3);
    for (int host = 41; host <= 50; ++host)
        addOutput(host, host);
    Matrix m;
    m.setMatrixInfo(matrixRow());
    m.onNextBtnClicked();
    m.cells.first()->setCurrent(true); // output 10
    QCOMPARE(m.getCurrentNodeIp(), addr(50));

    m.onSetMatrixDiv(0, kMatrixId, 0, 2); // refused
    QCOMPARE(m.page, 1);
    m.onSetMatrixDiv(0, kMatrixId, 2, 2);
    QCOMPARE(m.page, 2);
    QCOMPARE(ipsOf(m), hosts(49, 50));
    QCOMPARE(m.getCurrentNodeIp(), QString());
    const MatrixInfo stored = matrixRow();
    QCOMPARE(stored.row, 2);
    QCOMPARE(stored.col, 2);
    m.onPrevBtnClicked();
    QCOMPARE(ipsOf(m), hosts(45, 48));
}

// A division beyond the 999 a side the operator's controls give, stored or received
// (a page file's division button), is cut with one log line; the page still holds the
// one output there is, and turning pages stays on it.
void TestMatrix::hugeDivisionsAreCut_data()
{
    QTest::addColumn<bool>("received");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");

    QTest::newRow("stored 100000 x 100000") << false << 100000 << 100000;
    QTest::newRow("stored INT_MAX x INT_MAX") << false << INT_MAX << INT_MAX;
    QTest::newRow("received 100000 x 100000") << true << 100000 << 100000;
    QTest::newRow("received INT_MAX x 2") << true << INT_MAX << 2;
}

void TestMatrix::hugeDivisionsAreCut()
{
    QFETCH(bool, received);
    QFETCH(int, rows);
    QFETCH(int, cols);

    addMatrix(received ? 2 : rows, received ? 2 : cols);
    addOutput(41, 1);
    LogCapture log;
    Matrix m;
    m.setMatrixInfo(matrixRow());
    show(m);
    if (received) {
        QCOMPARE(m.getCurrentNodeIp(), addr(41));
        m.onSetMatrixDiv(0, kMatrixId, rows, cols);
        const MatrixInfo stored = matrixRow();
        QCOMPARE(stored.row, std::min(rows, 999));
        QCOMPARE(stored.col, std::min(cols, 999));
    }
    QCOMPARE(log.count(QStringLiteral("cut to")), 1);
    QCOMPARE(m.matrixInfo.row, std::min(rows, 999));
    QCOMPARE(m.matrixInfo.col, std::min(cols, 999));
    QCOMPARE(ipsOf(m), QStringList{addr(41)});
    QCOMPARE(m.page, 0);
    m.onNextBtnClicked();
    m.onSetMatrixNext(0, kMatrixId, 1);
    QCOMPARE(m.page, 0);
    QCOMPARE(ipsOf(m), QStringList{addr(41)});
    QCoreApplication::processEvents();
    QVERIFY(m.cells.first()->isVisible());
}

// A page shows at most 16 x 16 outputs whatever the division: 5,000 outputs under a
// stored 999 x 999 division once built a canvas for each at start. The first page now
// costs about what it costs under a 16 x 16 division (same run), with one log line;
// the page turns reach the rest, and a division received above the bound is shown the
// same way and stored as received.
void TestMatrix::pageHoldsABoundedNumberOfOutputs()
{
    constexpr int kOutputs = 5000;
    addMatrix(16, 16);
    addOutputsAt(QStringLiteral("127.73"), kOutputs);
    if (QTest::currentTestFailed())
        return;
    const auto outputIps = [](int from, int count) {
        QStringList out;
        for (int i = from; i < from + count; ++i)
            out << QStringLiteral("127.73.%1.%2").arg(i / 250).arg(i % 250 + 1);
        return out;
    };
    struct Built
    {
        qint64 ms;
        QStringList ips;
        int pageLines;
    };
    const auto build = [&](Matrix &m, int rows, int cols) {
        if (m_db->mainExec(QStringLiteral("UPDATE dp_matrix SET row = %1, col = %2").arg(rows).arg(cols)) != 0)
            return Built{-1, {}, -1};
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        m.setMatrixInfo(matrixRow());
        show(m);
        return Built{clock.elapsed(), ipsOf(m), log.count(QStringLiteral("outputs a page"))};
    };

    Matrix bounded;
    const Built own = build(bounded, 16, 16);
    const qint64 ownMs = longestOf(own.ms, 3, [&] {
        Matrix again;
        return build(again, 16, 16).ms;
    });
    Matrix m;
    const Built stored = build(m, 999, 999);
    qInfo("first page of %d outputs: %lld ms under a 16 x 16 division, %lld ms under a stored 999 x 999 one",
          kOutputs, own.ms, stored.ms);
    QCOMPARE(own.ips, outputIps(0, 256));
    QCOMPARE(own.pageLines, 0);
    QCOMPARE(stored.ips, own.ips);
    QCOMPARE(stored.pageLines, 1);
    QCOMPARE(m.matrixInfo.row, 999);
    QCOMPARE(m.matrixInfo.col, 999);
    // About the same cost (uncut: a canvas per output).
    const CostRatio cost = costAgainstBaseline(10, ownMs, stored.ms, [&] {
        Matrix again;
        return build(again, 999, 999).ms;
    });
    QVERIFY2(cost.within(), cost.text().constData());

    m.onSetMatrixNext(0, kMatrixId, 1);
    QCOMPARE(m.page, 1);
    QCOMPARE(ipsOf(m), outputIps(256, 256));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A received division above the bound: pages of 16 of its 20 rows, and the one shown
    // holds the current output (511); the division is stored as received.
    LogCapture log;
    m.cells.last()->setCurrent(true);
    m.onSetMatrixDiv(0, kMatrixId, 20, 3);
    QCOMPARE(log.count(QStringLiteral("outputs a page")), 1);
    QCOMPARE(m.page, 511 / 48);
    QCOMPARE(ipsOf(m), outputIps(511 / 48 * 48, 48));
    QCOMPARE(matrixRow().row, 20);
    QCOMPARE(matrixRow().col, 3);
    QCOMPARE(m.matrixInfo.row, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The outputs a page shows share the whole page between them, however many a side the
// division has: a division above 16 a side shows 16 of them, spread over the page as a
// 16 x 16 one is (no rows or columns kept empty for the outputs off the page).
void TestMatrix::shownOutputsCoverThePage_data()
{
    QTest::addColumn<bool>("received");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::newRow("received 16 x 16") << true << 16 << 16;
    QTest::newRow("received 20 x 20") << true << 20 << 20;
    QTest::newRow("received 20 x 3") << true << 20 << 3;
    QTest::newRow("stored 20 x 20") << false << 20 << 20;
}

void TestMatrix::shownOutputsCoverThePage()
{
    QFETCH(bool, received);
    QFETCH(int, rows);
    QFETCH(int, cols);
    addMatrix(received ? 2 : rows, received ? 2 : cols);
    addOutputsAt(QStringLiteral("127.74"), 400);
    if (QTest::currentTestFailed())
        return;
    Matrix m;
    m.setMatrixInfo(matrixRow());
    m.resize(1920, 1080);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    if (received)
        m.onSetMatrixDiv(0, kMatrixId, rows, cols);
    const int shownRows = std::min(rows, 16);
    const int shownCols = std::min(cols, 16);
    QCOMPARE(m.cells.size(), shownRows * shownCols);
    // The new canvases show from the event loop; then the page is laid out with them.
    QTRY_VERIFY(std::all_of(m.cells.cbegin(), m.cells.cend(), [](const MatrixScreen *cell) { return cell->isVisible(); }));
    m.layout()->activate();

    // Each output with its caption is one box of the grid.
    const auto box = [&m](int row, int col, int cols) {
        const int k = row * cols + col;
        return m.cells[k]->geometry().united(m.captions[k]->geometry());
    };
    QRect covered;
    for (int r = 0; r < shownRows; ++r)
        for (int c = 0; c < shownCols; ++c)
            covered = covered.united(box(r, c, shownCols));
    const QRect page = m.gridLayout->contentsRect();
    const auto near = [](int a, int b) { return qAbs(a - b) <= 1; };
    QVERIFY2(near(covered.left(), page.left()) && near(covered.top(), page.top())
                 && near(covered.right(), page.right()) && near(covered.bottom(), page.bottom()),
             qPrintable(QStringLiteral("outputs over (%1,%2 %3x%4), page (%5,%6 %7x%8)")
                            .arg(covered.x()).arg(covered.y()).arg(covered.width()).arg(covered.height())
                            .arg(page.x()).arg(page.y()).arg(page.width()).arg(page.height())));
    // No gaps: the boxes follow each other at the grid's spacing, in equal shares.
    const int spacing = m.gridLayout->spacing();
    for (int c = 1; c < shownCols; ++c) {
        QCOMPARE(box(0, c, shownCols).left(), box(0, c - 1, shownCols).right() + 1 + spacing);
        QVERIFY(near(box(0, c, shownCols).width(), box(0, 0, shownCols).width()));
    }
    for (int r = 1; r < shownRows; ++r) {
        QCOMPARE(box(r, 0, shownCols).top(), box(r - 1, 0, shownCols).bottom() + 1 + spacing);
        QVERIFY(near(box(r, 0, shownCols).height(), box(0, 0, shownCols).height()));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestMatrix::zeroRowsCountAsOneAndEmptyNameShowsAddress()
{
    addMatrix(0, 3);
    for (int host = 41; host <= 44; ++host)
        addOutput(host, host, host == 42 ? "" : "dec");
    Matrix m;
    m.setMatrixInfo(matrixRow());
    QCOMPARE(ipsOf(m), hosts(41, 43));
    QCOMPARE(m.captions[1]->text(), addr(42));
    QCOMPARE(m.captions[1]->styleSheet(), QString("color:#c4c4c4;"));
    m.onNextBtnClicked();
    QCOMPARE(ipsOf(m), QStringList{addr(44)});
}

void TestMatrix::currentOutputReportsInOrder()
{
    addMatrix(2, 2);
    addOutput(41, 1);
    addOutput(42, 2);
    // Output .42 plays audio without a window.
    AudioStateInfo audio;
    std::memset(&audio, 0, sizeof audio);
    Matrix m;
    m.setMatrixInfo(matrixRow());
    MatrixScreen *second = m.cells[1];
    second->audioState.wall_id = kMatrixId;
    second->audioState.win_id = -1;
    second->audioState.status = 1;
    second->audioState.volume = 40;
    std::strcpy(second->audioState.source_url, "rtsp://10.0.0.7/a");
    second->audioMode = 1;

    QStringList heard;
    connect(&m, &WallWidget::signalGetAudioModeData, &m,
            [&](int t, int id, int v) { heard << QStringLiteral("mode %1 %2 %3").arg(t).arg(id).arg(v); });
    connect(&m, &WallWidget::signalGetCurrentNode, &m,
            [&](QString ip, int model) { heard << QStringLiteral("node %1 %2").arg(ip).arg(model); });
    connect(&m, &WallWidget::signalGetAudioData, &m, [&](int t, int id, int on, int mute, int vol, QString url) {
        heard << QStringLiteral("audio %1 %2 %3 %4 %5 %6").arg(t).arg(id).arg(on).arg(mute).arg(vol).arg(url);
    });
    emit second->signalClicked();
    QCOMPARE(heard, QStringList({QString("mode 0 6 1"), QString("node %1 12").arg(addr(42)),
                                 QString("audio 0 6 1 0 40 rtsp://10.0.0.7/a")}));
    QVERIFY(second->current);
    QVERIFY(!m.cells[0]->current);
    QCOMPARE(m.getAudioMode(), 1);
    AudioStateInfo out;
    std::memset(&out, 0, sizeof out);
    m.getAudioData(&out);
    QCOMPARE(out.volume, 40);
    // A click on the current output again reports nothing.
    heard.clear();
    emit second->signalClicked();
    QVERIFY(heard.isEmpty());
}

// A split grid the database thread could not read (its table gone for a while) is no grid
// without cells: the output refuses a drop, saying it reads its windows, and reads the
// grid again until it can; then a drop opens on the cell it lands in.
void TestMatrix::unreadSplitGridIsAskedForAgain()
{
    addMatrix(1, 1);
    addOutput(41, 1);
    const std::string ip = addr(41).toStdString();
    QCOMPARE(SQLiteDB::MatrixOutputTable().updateGrid(ip, 0, 3, 1, 2, 1920, 1080), 0);
    std::vector<MatrixGridInfo> halves(2);
    for (int i = 0; i < 2; ++i) {
        std::memset(&halves[i], 0, sizeof halves[i]);
        halves[i].wall_id = kMatrixId;
        std::strcpy(halves[i].ip, ip.c_str());
        halves[i].left = 960 * i;
        halves[i].width = 960;
        halves[i].height = 1080;
    }
    QCOMPARE(SQLiteDB::MatrixGridTable().inserDataList(kMatrixId, ip, 0, halves), 0);
    QCOMPARE(m_db->mainExec("ALTER TABLE dp_matrix_outputs_grid RENAME TO grid_away"), 0);
    LogCapture log;
    Matrix m;
    m.setMatrixInfo(matrixRow());
    show(m);
    MatrixScreen *cell = m.cells.first();
    // Asked for twice, or (wrongly) taken as read.
    QTRY_VERIFY_WITH_TIMEOUT(log.count("split grid not read") >= 2 || cell->windowsLoaded, kHangGuardMs);
    *DevsMantain::instance()->sources() = {tinySource("enc-1")};
    UIData::instance()->setCurrentSource(tinySource("enc-1"));
    const QPoint rightHalf = cell->mapToGlobal(QPoint(cell->canvasWidth * 3 / 4, cell->canvasHeight / 2));
    m_prompt.notices.clear();
    cell->dropSource(QRect(), nullptr, 0, rightHalf);
    QVERIFY(cell->windows.isEmpty());
    QCOMPARE(m_prompt.notices, QStringList{"提示|正在读取窗口，请稍后再操作"});

    QCOMPARE(m_db->mainExec("ALTER TABLE grid_away RENAME TO dp_matrix_outputs_grid"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(cell->windowsLoaded, kHangGuardMs);
    QCOMPARE(cell->cells, (QVector<QRect>{QRect(0, 0, 960, 1080), QRect(960, 0, 960, 1080)}));
    cell->dropSource(QRect(), nullptr, 0, rightHalf);
    QCOMPARE(cell->windows.size(), 1);
    QCOMPARE(cell->windows.first().first->outputRect, QRect(960, 0, 960, 1080));
    UIData::instance()->setCurrentSource(SourceInfo{});
}

void TestMatrix::splitGridOfTheCurrentOutput()
{
    addMatrix(2, 2);
    addOutput(41, 1);
    addOutput(42, 2);
    Matrix m;
    m.setMatrixInfo(matrixRow());
    show(m);
    GridSettingData setting = customGrid(1, 2, 3840, 2160);
    QVector<QRect> rects{QRect(0, 0, 1921, 2160), QRect(1921, 0, 1919, 2160)};
    QVector<MarkInfo> marks;

    setting.walltype = 2; // refused
    m.onSetMatrixNodeDiv(0, kMatrixId, setting, rects, marks);
    std::vector<MatrixGridInfo> stored;
    SQLiteDB::MatrixGridTable().getList(kMatrixId, addr(41).toStdString(), 0, stored);
    QVERIFY(stored.empty());

    setting.walltype = 0;
    // What showing the page sent has arrived, so only the split's own sends remain.
    drain(41);
    m.onSetMatrixNodeDiv(0, kMatrixId, setting, rects, marks);
    MatrixScreen *cell = m.cells.first();
    QCOMPARE(cell->customCells, QVector<QRect>({QRect(0, 0, 960, 1080), QRect(960, 0, 959, 1080)}));
    SQLiteDB::MatrixGridTable().getList(kMatrixId, addr(41).toStdString(), 0, stored);
    QCOMPARE(int(stored.size()), 2);
    QCOMPARE(stored[1].left, 1921); // unscaled
    QCOMPARE(stored[1].width, 1919);
    QTest::qWait(100); // a send the split queued goes out meanwhile
    QCOMPARE(drain(41), QList<QJsonObject>()); // nothing sent

    // Turned away and back: the rebuilt cell shows the new grid.
    m.onSetMatrixDiv(0, kMatrixId, 1, 1);
    m.onNextBtnClicked();
    m.onPrevBtnClicked();
    // Its stored cells come from the database thread.
    QTRY_COMPARE_WITH_TIMEOUT(m.cells.first()->gridCols, 2, kHangGuardMs);
    QCOMPARE(m.cells.first()->customCells.size(), 2);
    QCOMPARE(m.cells.first()->customCells[1], QRect(960, 0, 959, 1080));

    // With no output current nothing changes.
    m.onNextBtnClicked();
    setting.col = 3;
    m.onSetMatrixNodeDiv(0, kMatrixId, setting, rects, marks);
    QCOMPARE(m.cells.first()->gridCols, 1);
}

void TestMatrix::stripDropHitsOnlyInsideACanvas()
{
    addMatrix(2, 2);
    for (int host = 41; host <= 44; ++host)
        addOutput(host, host);
    SourceInfo source;
    std::memset(&source, 0, sizeof source);
    std::strcpy(source.id, "enc-1");
    std::strcpy(source.name, "enc-1");
    std::strcpy(source.ip, "10.0.0.7");
    source.type = 1;
    source.width = source.sub_width = 16;
    source.height = source.sub_height = 16;
    source.fps = 30;
    *DevsMantain::instance()->sources() = {source};
    UIData::instance()->setCurrentSource(source);
    Matrix m;
    m.setMatrixInfo(matrixRow());
    show(m);
    QPoint cursor;
    WallCursor::setReader([&] { return cursor; });
    const auto windowsOn = [&] {
        int n = 0;
        for (MatrixScreen *cell : m.cells)
            n += cell->windows.size();
        return n;
    };
    const QRect g = m.cells[1]->geometry();
    const QRect captionBox = m.captions[1]->geometry();
    for (const QPoint &p : {g.topLeft(), QPoint(g.right(), g.center().y()), captionBox.center(),
                            QPoint(g.left() - 5, g.center().y())}) {
        cursor = m.mapToGlobal(p);
        m.onDragSignalEnd(0, kMatrixId, QRect(0, 0, 100, 60), nullptr, 0);
        QCOMPARE(windowsOn(), 0);
    }
    // During a plan nothing opens either.
    cursor = m.mapToGlobal(g.center());
    m.onStartPollScenes(0, kMatrixId);
    m.onDragSignalEnd(0, kMatrixId, QRect(0, 0, 100, 60), nullptr, 0);
    QCOMPARE(windowsOn(), 0);
    m.onEndPollScenes(0, kMatrixId);
    m.onDragSignalEnd(0, kMatrixId, QRect(0, 0, 100, 60), nullptr, 0);
    QCOMPARE(m.cells[1]->windows.size(), 1);
    QCOMPARE(windowsOn(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_nodes[1]->commands().isEmpty(), 5000);
}

void TestMatrix::nodeStatesReachShownCells()
{
    addMatrix(1, 2);
    for (int host = 41; host <= 43; ++host)
        addOutput(host, host);
    Matrix m;
    m.setMatrixInfo(matrixRow());
    QVector<DevNetState> states(2);
    std::strcpy(states[0].ip, addr(42).toLatin1().constData());
    states[0].state = 1;
    std::strcpy(states[1].ip, addr(43).toLatin1().constData());
    states[1].state = 1;
    emit DevsMantain::instance()->updateDevsState(states);
    QCOMPARE(m.cells[0]->nodeState, 0);
    QCOMPARE(m.cells[1]->nodeState, 1);
    m.onNextBtnClicked();
    // Not shown then, but a cell built later starts with its node's last known state.
    QCOMPARE(m.cells[0]->nodeState, 1);
}

// The poller reports only changes: a cell built after a report (a page turn, a division
// change, a restart) still shows its node's last known state, and a node never reported
// shows off line.
void TestMatrix::rebuiltCellsStartWithTheLastKnownState()
{
    addMatrix(1, 2);
    for (int host = 51; host <= 54; ++host)
        addOutput(host, host);
    Matrix m;
    m.setMatrixInfo(matrixRow());
    const QImage offline = QPixmap(QStringLiteral(":/Resources/img/icon/pc_offline.png")).toImage();
    const QImage online = QPixmap(QStringLiteral(":/Resources/img/icon/pc.png")).toImage();
    QVERIFY(!offline.isNull() && !online.isNull());
    auto report = [](int host, int state) {
        QVector<DevNetState> states(1);
        std::strcpy(states[0].ip, addr(host).toLatin1().constData());
        states[0].state = state;
        emit DevsMantain::instance()->updateDevsState(states);
    };
    // Silent from the start: never reported, off line.
    QCOMPARE(m.cells[0]->nodeState, 0);
    QCOMPARE(m.cells[0]->nodeIcon.toImage(), offline);
    report(51, 1);
    report(52, 1);
    report(52, 0); // fell silent
    report(53, 1); // on the next page
    QCOMPARE(m.cells[0]->nodeIcon.toImage(), online);
    QCOMPARE(m.cells[1]->nodeIcon.toImage(), offline);

    m.onNextBtnClicked();
    QCOMPARE(m.cells[0]->outputIp, addr(53));
    QCOMPARE(m.cells[0]->nodeState, 1);
    QCOMPARE(m.cells[0]->nodeIcon.toImage(), online);
    QCOMPARE(m.cells[1]->nodeState, 0);
    QCOMPARE(m.cells[1]->nodeIcon.toImage(), offline);
    m.onPrevBtnClicked();
    QCOMPARE(m.cells[0]->outputIp, addr(51));
    QCOMPARE(m.cells[0]->nodeState, 1);
    QCOMPARE(m.cells[0]->nodeIcon.toImage(), online);
    QCOMPARE(m.cells[1]->nodeState, 0);
    QCOMPARE(m.cells[1]->nodeIcon.toImage(), offline);
}

void TestMatrix::backgroundOnlyForTheCurrentOutput()
{
    addMatrix(1, 2);
    addOutput(41, 1);
    addOutput(42, 2);
    QDir home(GlobalData::instance()->userDir());
    QVERIFY(home.mkpath("bk"));
    QImage picture(32, 18, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(home.filePath("bk/one.png")));
    Matrix m;
    m.setMatrixInfo(matrixRow());
    const QString longPath = QString(140, QLatin1Char('p'));
    m.onSetBackground(0, kMatrixId, addr(42), longPath, "bk/one.png"); // not current
    // Each asked for at the picture's own size: the canvases are not laid out here.
    const QSize own(32, 18);
    QVERIFY(m.cells[1]->bgPicture.at(own).isNull());
    m.onSetBackground(0, 99, addr(41), longPath, "bk/one.png"); // other matrix
    QVERIFY(m.cells[0]->bgPicture.at(own).isNull());
    m.onSetBackground(0, kMatrixId, addr(41), longPath, "bk/one.png");
    QCOMPARE(m.cells[0]->bgPicture.at(own).toImage().pixelColor(16, 9), QColor(Qt::red));
    QCOMPARE(QString::fromUtf8(m.cells[0]->outputInfo.pic_path), QString(127, QLatin1Char('p')));
    // A name leading out of the user folder loads nothing.
    m.onSetBackground(0, kMatrixId, addr(41), "x", "../outside.png");
    QVERIFY(m.cells[0]->bgPicture.at(own).isNull());
    m.onSetBackground(0, kMatrixId, addr(41), "x", "bk/one.png");
    m.onClearBackground(0, kMatrixId, addr(41));
    QVERIFY(m.cells[0]->bgPicture.at(own).isNull());
    QCOMPARE(m.cells[0]->outputInfo.pic_path[0], '\0');
}

void TestMatrix::planAlreadyRunningShowsTheOverlay()
{
    addMatrix(1, 2);
    addOutput(41, 1);
    addOutput(42, 2);
    PlanInfo plan;
    std::memset(&plan, 0, sizeof plan);
    plan.id = 4;
    plan.wall_id = kMatrixId;
    std::strcpy(plan.name, "p");
    plan.scene_count = 2;
    plan.scenes[0].scene_id = 1;
    plan.scenes[1].scene_id = 2;
    QCOMPARE(SQLiteDB::MatrixPlanTable().insertOne(plan), 0);
    QCOMPARE(SQLiteDB::MatrixPlanTable().startPlan(kMatrixId, 4, 0), 0);
    m_planRunning = true; // the runner emits no start for a plan it runs already
    Matrix m;
    m.setMatrixInfo(matrixRow());
    QCOMPARE(m_planStarts, QStringList{"0 6 4 2"});
    QCOMPARE(m.polling, 1);
    QVERIFY(!m.planOverlay->isHidden());

    // A tile dropped on output 2 during that plan opens nothing and sends nothing.
    const SourceInfo source = tinySource("enc-1");
    *DevsMantain::instance()->sources() = {source};
    UIData::instance()->setCurrentSource(source);
    show(m);
    QTRY_VERIFY(m.cells[1]->windowsLoaded);
    drain(42);
    const QPoint cursor = m.cells[1]->mapToGlobal(m.cells[1]->rect().center());
    WallCursor::setReader([cursor] { return cursor; });
    m.onDragSignalEnd(0, kMatrixId, QRect(0, 0, 100, 60), nullptr, 0);
    QCOMPARE(m.cells[1]->windows.size(), 0);
    QCOMPARE(drain(42), QList<QJsonObject>());
    // Once the plan ends the same drop opens the window.
    m.onEndPollScenes(0, kMatrixId);
    m.onDragSignalEnd(0, kMatrixId, QRect(0, 0, 100, 60), nullptr, 0);
    QCOMPARE(m.cells[1]->windows.size(), 1);
}

void TestMatrix::emptyMatrixHasNoCells()
{
    addMatrix(2, 2);
    Matrix m;
    m.setMatrixInfo(matrixRow());
    QVERIFY(m.cells.isEmpty());
    show(m);
    const QImage shot = m.grab().toImage();
    int red = 0;
    for (int x = 300; x < 660; ++x)
        for (int y = 280; y < 320; ++y) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    QVERIFY2(red > 50, qPrintable(QString::number(red)));

    // The page's button bar, taken out of its layout, goes with the page.
    auto *other = new Matrix;
    other->setMatrixInfo(matrixRow());
    QPointer<QHBoxLayout> bar = other->buttonLayout;
    QVERIFY(bar && !bar->parent());
    delete other;
    QVERIFY(bar.isNull());
}

void TestMatrix::pollingStepsMoveThePreview()
{
    addMatrix(1, 1);
    addOutput(41, 1);
    Matrix m;
    m.setMatrixInfo(matrixRow());
    MatrixScreen *cell = m.cells.first();
    const auto record = [](const char *id, int type) {
        SourceInfo s;
        std::memset(&s, 0, sizeof s);
        std::strcpy(s.id, id);
        std::strcpy(s.name, id);
        s.type = type;
        std::snprintf(s.sub_media_url, sizeof s.sub_media_url, "rtsp://10.0.0.7/%s/sub", id);
        return s;
    };
    QStringList registry;
    CanvasWindow::setPreviewRegistry(
        {[&](StreamView *, QString, QString id, int, QString, int, bool) { registry << "start " + id; },
         [&](StreamView *, QString, QString id, int, int, bool) { registry << "stop " + id; }});
    const auto guard = qScopeGuard([] { CanvasWindow::setPreviewRegistry({}); });
    // Two windows show polling source "poll-1", one shows "poll-2".
    QVector<MatrixUnitWindow *> made;
    for (const char *group : {"poll-1", "poll-1", "poll-2"}) {
        auto *w = new MatrixUnitWindow(int(made.size()), group, "dec41", cell);
        w->sourceInfo = record(group, 92);
        w->memberSources = {record("m1", 1), record("m2", 1)};
        w->setPreviewEnabled(true);
        w->startPreview(record("m1", 1));
        cell->windows.append({w, int(made.size())});
        made << w;
    }
    registry.clear();

    emit PollEvents::instance()->sourceStepped("poll-1", "m1"); // already shown
    emit PollEvents::instance()->sourceStepped("poll-1", "m9"); // not a member
    QVERIFY2(registry.isEmpty(), qPrintable(registry.join('\n')));
    emit PollEvents::instance()->sourceStepped("poll-1", "m2");
    QCOMPARE(registry, QStringList({"stop m1", "start m2", "stop m1", "start m2"}));
    QCOMPARE(QString(made[0]->previewSource.id), QString("m2"));
    QCOMPARE(QString(made[1]->previewSource.id), QString("m2"));
    QCOMPARE(QString(made[2]->previewSource.id), QString("m1"));
    for (MatrixUnitWindow *w : made)
        w->setPreviewEnabled(false);
}

// 960 x 600 page of four outputs at 2 x 2, the second current, one stored window on
// output 1 (kept for CI as matrix_page.png).
void TestMatrix::screenshot()
{
    addMatrix(2, 2);
    for (int host = 41; host <= 44; ++host)
        addOutput(host, host);
    *DevsMantain::instance()->sources() = {tinySource("enc-1")};
    WindowInfo row = windowInfo(0, kMatrixId, 1, "enc-1");
    std::strcpy(row.ip, addr(41).toLatin1().constData());
    row.left = 0;
    row.top = 0;
    row.width = 960;
    row.height = 540;
    row.stream_type = 0;
    row.b_server = 0;
    QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    // Without previews the window shows its own fill.
    const int previews = UIData::instance()->getPreviewVal(1);
    UIData::instance()->setPreviewVal(1, 0);
    const auto restore = qScopeGuard([previews] { UIData::instance()->setPreviewVal(1, previews); });
    for (int host = 41; host <= 44; ++host)
        drain(host);

    Matrix m;
    m.setMatrixInfo(matrixRow());
    show(m);
    QTRY_VERIFY(m.cells[0]->windowsLoaded);
    QTest::mouseClick(m.cells[1], Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(m.getCurrentNodeIp(), addr(42));
    QCOMPARE(m.cells[0]->windows.size(), 1);

    const QImage shot = m.grab().toImage();
    QVERIFY(keepArtifact(shot, QStringLiteral("matrix_page.png")));
    const QColor green("#00FF00");
    for (int i = 0; i < 4; ++i) {
        const QRect g = m.cells[i]->geometry();
        QVERIFY2(g.width() > 100 && g.height() > 100, qPrintable(QString::number(i)));
        // The border: every corner and the middle of the left edge.
        for (const QPoint &p : {g.topLeft(), g.bottomRight(), QPoint(g.left(), g.center().y())})
            QVERIFY2((shot.pixelColor(p) == green) == (i == 1),
                     qPrintable(QString("cell %1 at %2,%3").arg(i).arg(p.x()).arg(p.y())));
        // Caption pixels: the text differs from the page behind it.
        const QRect c = m.captions[i]->geometry();
        QVERIFY(c.top() > g.bottom());
        const QRgb behind = shot.pixel(c.topLeft());
        int text = 0;
        for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.right(); ++x)
                text += shot.pixel(x, y) != behind;
        QVERIFY2(text >= 10, qPrintable(QString("caption %1: %2").arg(i).arg(text)));
    }
    // The window's blue fill over the top-left quarter of output 1, at the same place of
    // output 3 nothing of it.
    const auto blueness = [&](int cell) {
        const QRect g = m.cells[cell]->geometry();
        const QColor c = shot.pixelColor(g.left() + g.width() / 8, g.top() + g.height() * 3 / 8);
        return c.blue() - c.red();
    };
    QVERIFY2(blueness(0) > 40, qPrintable(QString::number(blueness(0))));
    QVERIFY2(qAbs(blueness(2)) < 10, qPrintable(QString::number(blueness(2))));

    // Output 1 heard its stored window: the check with it, then its openwindow at level 1.
    const QList<QJsonObject> got = drain(41);
    QStringList cmds;
    for (const QJsonObject &o : got)
        cmds << o["cmd"].toString();
    QVERIFY2(cmds.size() >= 2, qPrintable(cmds.join(',')));
    QCOMPARE(cmds.mid(0, 2), QStringList({"check", "openwindow"}));
    QCOMPARE(got[0]["ids"].toArray().size(), 1);
    QCOMPARE(got[1]["id"].toInt(), 0);
    QCOMPARE(got[1]["level"].toInt(), 1);
}

// The page inside the real page stack: the stack reads the current output's audio row,
// audio mode, address and model, and a strip drop over output 2 opens a window there.
void TestMatrix::throughThePageStack()
{
    addMatrix(2, 2);
    for (int host = 41; host <= 44; ++host)
        addOutput(host, host);
    QCOMPARE(SQLiteDB::MatrixOutputTable().updateAudioMode(kMatrixId, addr(42).toStdString(), 1), 0);
    AudioStateInfo audio;
    std::memset(&audio, 0, sizeof audio);
    audio.wall_id = kMatrixId;
    std::strcpy(audio.ip, addr(42).toLatin1().constData());
    audio.win_id = -1;
    audio.status = 1;
    audio.mute = 1;
    audio.volume = 55;
    std::strcpy(audio.source_url, "rtsp://10.0.0.7/a");
    QCOMPARE(SQLiteDB::MatrixAudioStateTable().updateOne(audio), 0);
    const SourceInfo source = tinySource("enc-1");
    *DevsMantain::instance()->sources() = {source};
    UIData::instance()->setCurrentSource(source);
    QStringList mirrored;
    CommandMirror::setSender([&](QJsonObject &obj, int wallId, int wallType, const QString &outputIp) {
        mirrored << QStringLiteral("%1 %2 %3 %4").arg(obj["cmd"].toString()).arg(wallId).arg(wallType).arg(outputIp);
        return true;
    });

    MyWallStackedWidget stack;
    auto *m = new Matrix;
    m->setMatrixInfo(matrixRow());
    stack.addPage(m, QStringLiteral("M6"));
    stack.resize(960, 600);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    for (MatrixScreen *cell : m->cells)
        QTRY_VERIFY(cell->windowsLoaded);
    QTest::mouseClick(m->cells[1], Qt::LeftButton, {}, QPoint(40, 40));

    QSignalSpy audioData(&stack, &MyWallStackedWidget::signalGetAudioData);
    QSignalSpy audioMode(&stack, &MyWallStackedWidget::signalGetAudioModeData);
    QSignalSpy node(&stack, &MyWallStackedWidget::signalGetCurrentNode);
    stack.slotOnCurrentChanged(0, kMatrixId);
    QCOMPARE(audioData.count(), 1);
    QCOMPARE(audioData[0], QVariantList({0, kMatrixId, 1, 1, 55, QString("rtsp://10.0.0.7/a")}));
    QCOMPARE(audioMode.count(), 1);
    QCOMPARE(audioMode[0], QVariantList({0, kMatrixId, 1}));
    QCOMPARE(node.count(), 1);
    QCOMPARE(node[0], QVariantList({addr(42), 12}));

    // A tile of the strip dropped with the cursor over output 2.
    for (int host = 41; host <= 44; ++host)
        drain(host);
    mirrored.clear();
    const QPoint cursor = m->cells[1]->mapToGlobal(m->cells[1]->rect().center());
    WallCursor::setReader([cursor] { return cursor; });
    stack.slotOnDragSignalEnd(QRect(0, 0, 100, 60), nullptr, 0);
    QCOMPARE(m->cells[1]->windows.size(), 1);
    for (int i : {0, 2, 3})
        QCOMPARE(m->cells[i]->windows.size(), 0);
    const QList<QJsonObject> got = drain(42);
    QStringList cmds;
    for (const QJsonObject &o : got)
        cmds << o["cmd"].toString();
    QVERIFY2(cmds.contains("openwindow"), qPrintable(cmds.join(',')));
    QCOMPARE(got[cmds.indexOf("openwindow")]["source_id"].toString(), QString("enc-1"));
    QVERIFY2(mirrored.contains(QString("openwindow %1 0 %2").arg(kMatrixId).arg(addr(42))),
             qPrintable(mirrored.join('\n')));
    // Nothing reached the other outputs.
    for (int host : {41, 43, 44})
        QCOMPARE(drain(host), QList<QJsonObject>());
}

VELSTRO_ISOLATED_TEST_MAIN(TestMatrix, QApplication)

#include "tst_matrix.moc"
