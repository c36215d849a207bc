// A matrix page turned, and a hidden matrix shown again, while the database file is held
// (another program reading or writing it, or a full disk) and a write of this PC waits:
// an output canvas is laid out only from rows read in order with the writes, and sends
// nothing before; its split grid too, so a drop opens on the grid's cell, never on the
// whole output; a show whose transaction runs again makes each window once. Afterwards
// the canvases, the rows, the decoders and a restart agree, and an open takes a free id.
// One output a page: 127.0.142.41 on the first, .42 on the second.
#include "matrix/matrix.h"

#include "base/hooks.h"
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/matrixoutputtable.h"
#include "db/matrixtable.h"
#include "db/gridsettingdata.h"
#include "db/matrixwindowtable.h"
#include "matrix/matrixscreen.h"
#include "matrix/matrixunitwindow.h"
#include "net/devsmantain.h"
#include "wall/commandmirror.h"
#include "wall/sceneguard.h"

#include "commandfence.h"
#include "decoderrows.h"
#include "fakenode.h"
#include "filehold.h"
#include "hangguard.h"
#include "infoprompt.h"
#include "plainvideoviews.h"
#include "smallfs.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <memory>

using namespace HeldFileCase;

namespace {

constexpr int kBlock = 142;
constexpr int kMatrixId = 7;
constexpr int kFirst = 41;
constexpr int kSecond = 42;
// Another matrix, whose page division is the write that waits.
constexpr int kOtherMatrix = 8;

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

WindowInfo liveRow(int host, int id, QRect r, const char *sourceId, int level)
{
    WindowInfo row = windowInfo(id, kMatrixId, level, sourceId);
    std::strncpy(row.ip, addr(host).toLatin1().constData(), sizeof row.ip - 1);
    row.left = r.x();
    row.top = r.y();
    row.width = r.width();
    row.height = r.height();
    return row;
}

// Windows ids 0 .. count - 1, one quarter of the output each.
void storeWindows(int host, int count)
{
    const char *sources[] = {"enc-1", "enc-2", "enc-3"};
    for (int id = 0; id < count; ++id) {
        const WindowInfo row = liveRow(host, id, QRect((id % 2) * 960, (id / 2) * 540, 960, 540), sources[id % 3], id);
        QCOMPARE(SQLiteDB::MatrixWindowTable().Create_Window(&row), 0);
    }
}

QStringList idsOf(const MatrixScreen *cell)
{
    QStringList out;
    for (const QPair<MatrixUnitWindow *, int> &entry : cell->windows)
        out << QString::number(entry.first->windowId);
    out.sort();
    return out;
}

} // namespace

class TestMatrixHeldFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pageTurnWaitsForItsRows_data();
    void pageTurnWaitsForItsRows();
    void showMakesEachWindowOnce_data();
    void showMakesEachWindowOnce();
    void splitGridWaitsForItsRows_data();
    void splitGridWaitsForItsRows();

private:
    // Matrix kMatrixId with its two outputs, one a page.
    void buildMatrix();
    // The matrix built, store run, and its first page shown; null when that failed.
    std::unique_ptr<Matrix> matrixShown(const std::function<void()> &store = {});
    // The hold taken, with a write of this PC waiting behind it (runs, when given, counts
    // the write's runs); null when it failed.
    std::unique_ptr<FileHold> heldWithAWriteWaiting(FileHoldKind hold,
                                                    std::shared_ptr<std::atomic<int>> *runs = nullptr);
    // The page shown, its canvases laid out, what that sent drained.
    void showPage(Matrix &m);
    // Per output host, what it received since the last drain.
    QMap<int, QStringList> drain();
    QStringList liveRows(int host) const;
    // A page built anew, as after a restart, turned to host's output: its windows.
    void afterRestart(int host, QStringList *windows);

    HeldFileFixture m_held;
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<PlainVideoViews> m_views;
    std::map<int, std::unique_ptr<FakeNode>> m_nodes;
    QMap<int, int> m_seen;
    InfoPrompt m_prompt;
    qint64 m_now = 0;
};

void TestMatrixHeldFile::initTestCase()
{
    AppHooks::setNotifierFactory([](QObject *) -> Notifier * { return new SilentNotifier; });
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    QVERIFY(m_held.setUp());
    GlobalData::instance();
    UIData::instance()->setLanguage(0);
    Prompt::install(&m_prompt);
    m_views.reset(new PlainVideoViews);
    for (int host : {kFirst, kSecond}) {
        m_nodes[host].reset(new FakeNode(addr(host)));
        QVERIFY(m_nodes[host]->listenCommands());
        m_seen[host] = 0;
    }
}

void TestMatrixHeldFile::cleanupTestCase()
{
    Prompt::install(nullptr);
    m_nodes.clear();
    m_views.reset();
    m_held.tearDown();
    m_env.reset();
    AppHooks::setNotifierFactory({});
}

void TestMatrixHeldFile::init()
{
    QVERIFY(m_held.freshDb());
    m_prompt.shown.clear();
    m_prompt.notices.clear();
    m_now = 1000000;
    SceneGuard::setClock([this] { return m_now; });
    UIData::instance()->setPreviewVal(1, 1);
    CommandMirror::setSender([](QJsonObject &, int, int, const QString &) { return true; });
    CanvasWindow::setPreviewRegistry({[](StreamView *, QString, QString, int, QString, int, bool) {},
                                      [](StreamView *, QString, QString, int, int, bool) {}});
    *DevsMantain::instance()->sources() = {source("enc-1"), source("enc-2"), source("enc-3")};
    drain();
}

void TestMatrixHeldFile::cleanup()
{
    SceneGuard::setClock({});
    CommandMirror::setSender({});
    CanvasWindow::setPreviewRegistry({});
    DevsMantain::instance()->sources()->clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_held.dropDb();
}

void TestMatrixHeldFile::buildMatrix()
{
    for (int id : {kMatrixId, kOtherMatrix}) {
        MatrixInfo matrix;
        std::memset(&matrix, 0, sizeof matrix);
        matrix.id = id;
        std::strcpy(matrix.name, "M");
        matrix.row = 1;
        matrix.col = 1;
        QCOMPARE(SQLiteDB::MatrixTable().insertOne(matrix), 0);
    }
    for (int host : {kFirst, kSecond}) {
        QCOMPARE(storeOutputDecoder(addr(host), host), 0);
        MatrixOutputInfo bind;
        std::memset(&bind, 0, sizeof bind);
        bind.id = 100 + host;
        bind.wall_id = kMatrixId;
        std::strcpy(bind.ip, addr(host).toLatin1().constData());
        QCOMPARE(SQLiteDB::MatrixOutputTable().bindOne(bind), 0);
    }
}

std::unique_ptr<Matrix> TestMatrixHeldFile::matrixShown(const std::function<void()> &store)
{
    buildMatrix();
    if (QTest::currentTestFailed())
        return nullptr;
    if (store)
        store();
    auto m = std::make_unique<Matrix>();
    showPage(*m);
    if (QTest::currentTestFailed())
        return nullptr;
    return m;
}

std::unique_ptr<FileHold> TestMatrixHeldFile::heldWithAWriteWaiting(FileHoldKind hold,
                                                                  std::shared_ptr<std::atomic<int>> *runs)
{
    std::unique_ptr<FileHold> held = m_held.hold(hold);
    if (!held->start())
        return nullptr;
    const auto written = queueOneWrite([] { SQLiteDB::MatrixTable().updateDiv(kOtherMatrix, 2, 2); });
    if (runs)
        *runs = written;
    if (!waitUntilHeld(hold, *written, kHangGuardMs))
        return nullptr;
    return held;
}

void TestMatrixHeldFile::showPage(Matrix &m)
{
    MatrixInfo info;
    std::memset(&info, 0, sizeof info);
    QCOMPARE(SQLiteDB::MatrixTable().getOne(kMatrixId, info), 0);
    m.setMatrixInfo(info);
    m.resize(960, 600);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QCOMPARE(m.cells.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m.cells.first()->windowsLoaded, kHangGuardMs);
    drain();
}

QMap<int, QStringList> TestMatrixHeldFile::drain()
{
    QMap<int, QStringList> out;
    for (auto &node : m_nodes)
        out[node.first] = commandsUntilFence(*node.second, &m_seen[node.first]);
    return out;
}

QStringList TestMatrixHeldFile::liveRows(int host) const
{
    return m_held.mainRows(
        QStringLiteral("SELECT id FROM dp_matrix_window WHERE wall_id = %1 AND ip = '%2' ORDER BY id").arg(kMatrixId).arg(addr(host)));
}

void TestMatrixHeldFile::afterRestart(int host, QStringList *windows)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Matrix m;
    showPage(m);
    if (host == kSecond) {
        m.onNextBtnClicked();
        QTRY_VERIFY_WITH_TIMEOUT(m.cells.size() == 1 && m.cells.first()->windowsLoaded, kHangGuardMs);
    }
    *windows = idsOf(m.cells.first());
}

void TestMatrixHeldFile::pageTurnWaitsForItsRows_data()
{
    addFileHoldRows("matrix page turned");
}

void TestMatrixHeldFile::pageTurnWaitsForItsRows()
{
    QFETCH(FileHoldKind, hold);
    if (!HeldFileFixture::canMake(hold))
        QSKIP(SmallFileSystem::skipReason());
    std::unique_ptr<Matrix> m = matrixShown([] { storeWindows(kSecond, 3); });
    QVERIFY(m);

    std::shared_ptr<std::atomic<int>> runs;
    const std::unique_ptr<FileHold> held = heldWithAWriteWaiting(hold, &runs);
    QVERIFY(held);
    m->onNextBtnClicked();
    QCOMPARE(m->cells.size(), 1);
    MatrixScreen *cell = m->cells.first();
    QCOMPARE(cell->outputIp, addr(kSecond));
    // The held file keeps the rows from the canvas for as long as it is held.
    const int before = *runs;
    QVERIFY(QTest::qWaitFor([&] { return hold == FileHoldKind::Writer || *runs >= before + 2; }, kHangGuardMs));
    QTest::qWait(200);
    QVERIFY(!cell->windowsLoaded);
    QVERIFY(cell->layoutWaits());
    QVERIFY(cell->windows.isEmpty());
    QVERIFY2(drain().value(kSecond).isEmpty(), qPrintable(drain().value(kSecond).join(' ')));
    // An open now would take an id before the stored ones are known: refused, with why.
    SourceInfo encoder = source("enc-1");
    cell->openWindow(&encoder, QRect(960, 540, 960, 540), nullptr, 0);
    QVERIFY(cell->windows.isEmpty());
    QVERIFY2(saysItWaitsForWindows(m_prompt.notices), qPrintable(m_prompt.notices.join('/')));

    held->release();
    QTRY_VERIFY_WITH_TIMEOUT(cell->windowsLoaded, kHangGuardMs);
    QCOMPARE(idsOf(cell), numbers(3));
    settleDatabaseWrites();
    QCOMPARE(liveRows(kSecond), numbers(3));
    QMap<int, QStringList> sent = drain();
    QCOMPARE(sentIds(sent.value(kSecond), "check"), numbers(3));
    QCOMPARE(sentIds(sent.value(kSecond), "openwindow"), numbers(3));
    QVERIFY(sent.value(kFirst).isEmpty());

    // The next open takes the first id no stored window has.
    cell->openWindow(&encoder, QRect(960, 540, 960, 540), nullptr, 0);
    QCOMPARE(idsOf(cell), numbers(4));
    settleDatabaseWrites();
    QCOMPARE(liveRows(kSecond), numbers(4));
    QCOMPARE(sentIds(drain().value(kSecond), "openwindow"), QStringList{"3"});

    m.reset();
    QStringList restartedSecond;
    afterRestart(kSecond, &restartedSecond);
    QCOMPARE(restartedSecond, numbers(4));
}

void TestMatrixHeldFile::showMakesEachWindowOnce_data()
{
    addFileHoldRows("hidden matrix shown");
}

void TestMatrixHeldFile::showMakesEachWindowOnce()
{
    QFETCH(FileHoldKind, hold);
    if (!HeldFileFixture::canMake(hold))
        QSKIP(SmallFileSystem::skipReason());
    std::unique_ptr<Matrix> m = matrixShown([] {
        storeWindows(kFirst, 2);
        storeWindows(kSecond, 3);
    });
    QVERIFY(m);
    MatrixScreen *cell = m->cells.first();
    QCOMPARE(idsOf(cell), numbers(2));
    emit m->signalHideAllScreen(m.get());
    settleDatabaseWrites();
    QTRY_VERIFY_WITH_TIMEOUT(!m->busy, kHangGuardMs);
    // The hide's own writes are queued once its read is in: stored before the hold.
    settleDatabaseWrites();
    QVERIFY(m->hidden);
    QVERIFY(cell->windows.isEmpty());
    drain();

    // The show's own transaction (the hidden copy called back and read) is the one the
    // file refuses, and it runs again until the file takes it: the file is taken from
    // inside it, before its commit, by a job queued with the show's first command. A
    // writer's hold cannot be taken beside the thread's own write: it holds the file from
    // before the show, which then waits whole. One more write waits behind.
    const std::unique_ptr<FileHold> held = m_held.hold(hold);
    auto showRuns = std::make_shared<std::atomic<int>>(0);
    if (hold == FileHoldKind::Writer) {
        QVERIFY(held->start());
    } else {
        FileHold *taker = held.get();
        auto armed = std::make_shared<bool>(true);
        CommandMirror::setSender([taker, armed, showRuns](QJsonObject &, int, int, const QString &) {
            if (*armed) {
                *armed = false;
                DbWorker::instance()->post([taker, showRuns] {
                    if (++*showRuns == 1)
                        taker->start();
                });
            }
            return true;
        });
    }
    m_now += 1000;
    emit m->signalHideAllScreen(m.get());
    QVERIFY(m->busy);
    QTRY_VERIFY_WITH_TIMEOUT(DbWorker::instance()->state() != DbWorker::State::Storing, kHangGuardMs);
    const auto runs = queueOneWrite([] { SQLiteDB::MatrixTable().updateDiv(kOtherMatrix, 2, 2); });
    QVERIFY(QTest::qWaitFor([&] { return hold == FileHoldKind::Writer || *showRuns >= 3; }, kHangGuardMs));
    QTest::qWait(200);
    QVERIFY(m->busy);
    QVERIFY(cell->windows.isEmpty());

    held->release();
    QTRY_VERIFY_WITH_TIMEOUT(!m->busy, kHangGuardMs);
    CommandMirror::setSender([](QJsonObject &, int, int, const QString &) { return true; });
    QVERIFY(!m->hidden);
    QCOMPARE(idsOf(cell), numbers(2));
    settleDatabaseWrites();
    QVERIFY(*runs >= 1);
    QCOMPARE(liveRows(kFirst), numbers(2));
    QCOMPARE(liveRows(kSecond), numbers(3));
    const QMap<int, QStringList> sent = drain();
    // Each output hears each of its windows once: the shown one and the one off the page.
    QCOMPARE(sentIds(sent.value(kFirst), "check"), numbers(2));
    QCOMPARE(sentIds(sent.value(kFirst), "openwindow"), numbers(2));
    QCOMPARE(sentIds(sent.value(kSecond), "check"), numbers(3));
    QCOMPARE(sentIds(sent.value(kSecond), "openwindow"), numbers(3));

    m.reset();
    QStringList restartedFirst;
    afterRestart(kFirst, &restartedFirst);
    QCOMPARE(restartedFirst, numbers(2));
    QStringList restartedSecond;
    afterRestart(kSecond, &restartedSecond);
    QCOMPARE(restartedSecond, numbers(3));
}

void TestMatrixHeldFile::splitGridWaitsForItsRows_data()
{
    addFileHoldRows("split grid set, page turned away and back");
}

// The operator splits the second output in two halves while the file is held (the write
// waits), turns the page away and back: the output built anew waits for its grid as for
// its windows, refusing a drop meanwhile with why, then drops open on the half they land
// in.
void TestMatrixHeldFile::splitGridWaitsForItsRows()
{
    QFETCH(FileHoldKind, hold);
    if (!HeldFileFixture::canMake(hold))
        QSKIP(SmallFileSystem::skipReason());
    std::unique_ptr<Matrix> m = matrixShown();
    QVERIFY(m);
    m->onNextBtnClicked();
    QTRY_VERIFY_WITH_TIMEOUT(m->cells.size() == 1 && m->cells.first()->windowsLoaded, kHangGuardMs);
    m->cells.first()->setCurrent(true);
    QCOMPARE(m->currentCell, m->cells.first());
    const QVector<QRect> halves{QRect(0, 0, 960, 1080), QRect(960, 0, 960, 1080)};

    const std::unique_ptr<FileHold> held = heldWithAWriteWaiting(hold);
    QVERIFY(held);
    GridSettingData setting = customGrid(1, 2, 1920, 1080);
    QVector<QRect> rects = halves;
    QVector<MarkInfo> marks;
    m->onSetMatrixNodeDiv(0, kMatrixId, setting, rects, marks);
    QCOMPARE(m->cells.first()->cells, halves);
    m->onPrevBtnClicked();
    m->onNextBtnClicked();
    MatrixScreen *cell = m->cells.first();
    QCOMPARE(cell->outputIp, addr(kSecond));
    QTest::qWait(200);
    UIData::instance()->setCurrentSource(source("enc-2"));
    const QPoint rightHalf = cell->mapToGlobal(QPoint(cell->canvasWidth * 3 / 4, cell->canvasHeight / 2));
    m_prompt.notices.clear();
    cell->dropSource(QRect(), nullptr, 0, rightHalf);
    QVERIFY(cell->windows.isEmpty());
    QVERIFY2(saysItWaitsForWindows(m_prompt.notices), qPrintable(m_prompt.notices.join('/')));

    held->release();
    QTRY_VERIFY_WITH_TIMEOUT(cell->windowsLoaded, kHangGuardMs);
    QCOMPARE(cell->cells, halves);
    QCOMPARE(cell->gridCols, 2);
    cell->dropSource(QRect(), nullptr, 0, rightHalf);
    QCOMPARE(cell->windows.size(), 1);
    QCOMPARE(cell->windows.first().first->outputRect, halves.at(1));
    settleDatabaseWrites();
    QCOMPARE(m_held.mainRows(QStringLiteral("SELECT left || ' ' || width FROM dp_matrix_outputs_grid WHERE ip = '%1' "
                                            "ORDER BY rowid")
                                 .arg(addr(kSecond))),
             (QStringList{"0 960", "960 960"}));
    UIData::instance()->setCurrentSource(SourceInfo{});
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rerun = SmallFileSystem::rerunInMountNamespace();
    if (rerun >= 0)
        return rerun;
    TestMatrixHeldFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_matrixheldfile.moc"
