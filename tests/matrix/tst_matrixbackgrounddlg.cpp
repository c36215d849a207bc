// The background dialog of matrix 4 against fake decoders on 127.0.84.41-.43 (search on
// UDP 7000, pictures on TCP 9720, commands on UDP 6004): the table of model-53 outputs,
// the online marks, the thumbnail grid, import, apply with its uploads, clear, unsafe
// stored addresses and paths, and the drawing.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixoutputtable.h"
#include "db/outputtable.h"
#include "matrix/matrixbackgrounddlg.h"
#include "matrix/matrixnodevirscreen.h"
#include "net/filetcpthread.h"
#include "net/uploadbatch.h"
#include "widgets/progressdialog.h"
#include "widgets/statecolors.h"

#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "infoprompt.h"
#include "lyingpicture.h"
#include "netns.h"
#include "residentsize.h"
#include "testenv.h"
#include "testfiles.h"
#include "threadcount.h"
#include "wallrows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

const int kBlock = FakeNodeBlock::MatrixBackground;
const int kMatrix = 4;

// The number is the last part of the address and mostly doubles as the node id, so host(41)
// belongs to id 41. headerClicks breaks this pairing on purpose.
QString host(int n)
{
    return FakeNode::address(kBlock, n);
}

// Picture paths are stored relative to the user folder, as "bk/name.jpg", so the tests look for
// the files here and compare the database text without this prefix.
QString bkDir()
{
    return GlobalData::instance()->userDir() + "/bk";
}

// The import colour and the empty thumbnail's fill are far apart in the red channel (30 against
// 210), so a pixel test cannot take one for the other even with the tolerance of near().
const QColor kPictureColor(30, 160, 60);
const QColor kFill(210, 226, 241);
// The state texts' colours, one pair for every node table.
const QColor kOnline = kOnlineTextColor;
const QColor kOffline = kOfflineTextColor;

// Compares channel by channel because JPEG changes colours slightly. With the default of 40, a
// green of 125 still matches 160 (a difference of 35) while 115 does not. White differs from the
// picture colour by 225 in red, so the two cannot be confused.
bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// One output node of the fixture.
struct Out
{
    // The defaults at the end let a fixture stop after the height, as headerClicks does, and get
    // state 1, 60 Hz and sort 0.
    QString ip;
    int id;
    int model;
    int width;
    int height;
    int state = 1;
    int hz = 60;
    int sort = 0;
};

// Counts the times a widget was shown.
class ShowCounter : public QObject
{
public:
    // Counts from the moment the filter is installed, so a test installs it just before the action
    // it wants to watch.
    int shows = 0;

protected:
    // Only looks at the event and passes on the base class's answer, which is false, so the
    // watched widget still receives its show event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Each test follows the same path: database rows first, then the fake nodes, then the dialog,
// which reads the rows and sends its first search while it is being made. Rows or nodes added
// after the dialog would miss that first pass. Results are read back from the widgets, the
// recorded prompts, the files in "bk", the database and what the nodes received.
class TestMatrixBackgroundDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void formAndTable();
    void headerClicks();
    void onlineMarksFollowAnswers();
    void stateTextsReadable();
    void checkRunsEveryThreeSeconds();
    void grid_data();
    void grid();
    void importRefusals_data();
    void importRefusals();
    void applyUploadsEachOutput();
    void failedUploadIsReported();
    void applyWithoutPicture();
    void applyWithNothingPicked();
    void zeroSizeAndUnsafeAddressSkipped();
    void storedOutputSizeBoundsThePicture();
    void clear_data();
    void clear();
    void storedPathsStayInUserFolder_data();
    void storedPathsStayInUserFolder();
    void drawing();

private:
    void addOutputs(const QList<Out> &outputs);
    // Outputs .41-.43 of model 53 at 1920x1080, 1280x720 and 1024x768, and .44 of model 51.
    void standardOutputs();
    // NotListening gives a node whose picture port refuses the upload, while its command and
    // search ports still work.
    void addNode(int n, FakeNode::TcpMode mode = FakeNode::TcpMode::Listening);
    // Ticks the rows of these addresses and picks them.
    void pick(MatrixBackgroundDlg &dlg, const QStringList &ips);
    int rowOf(MatrixBackgroundDlg &dlg, const QString &ip);
    QString stateText(MatrixBackgroundDlg &dlg, const QString &ip);
    bool guarded(MatrixBackgroundDlg &dlg, const std::function<void()> &action);
    QStringList messages();
    QList<FakeFileFrame> files(int n) const;
    QString picture(const QColor &colour = kPictureColor);

    // Members are destroyed in reverse order, so the environment declared first outlives the
    // database, the nodes and the prompt.
    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
    // Keyed by the number given to host(), so m_nodes[41] is the node at host(41).
    std::map<int, std::unique_ptr<FakeNode>> m_nodes;
    InfoPrompt m_prompt;
};

void TestMatrixBackgroundDlg::initTestCase()
{
    // The user folder is read once, from HOME, when GlobalData is made.
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    // cleanup() deletes the user folder with everything in it, so it must lie below the test's own
    // home. If this check fails, QtTest runs none of the test functions and the deletion is not
    // reached.
    QCOMPARE(GlobalData::instance()->userDir().left(m_env->homeDir().size()), m_env->homeDir());
    // The Chinese titles, states and messages expected in the tests are the texts of language 0.
    UIData::instance()->setLanguage(0);
    GlobalData::instance()->setSelectedLocalIp(QStringLiteral("127.0.0.1"));
    // From here on messages are collected in m_prompt.shown and file dialogs are answered from
    // m_prompt.fileAnswer, so no test waits for a user.
    Prompt::install(&m_prompt);
}

// Gives each test, and each data row, a new database and an empty prompt. An empty fileAnswer
// stands for a cancelled file dialog, so a test that imports has to set it after this point.
void TestMatrixBackgroundDlg::init()
{
    m_db.reset(new FreshDb);
    m_prompt.shown.clear();
    m_prompt.fileDialogs.clear();
    m_prompt.fileAnswer.clear();
}

void TestMatrixBackgroundDlg::cleanup()
{
    // processEvents() does not deliver deferred deletes, so they are sent explicitly. The null
    // receiver means every object, and it happens first, while the nodes and the database still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_nodes.clear();
    m_db.reset();
    // Pictures left in "bk" would upset the next test, since several tests compare the exact list
    // of files there.
    QDir(GlobalData::instance()->userDir()).removeRecursively();
}

void TestMatrixBackgroundDlg::cleanupTestCase()
{
    // The prompt is a member of this object, so it is uninstalled before the object goes away and
    // leaves a dangling pointer behind.
    Prompt::install(nullptr);
}

// Writes one matrix and then two rows for each output: the node itself and its binding to the
// matrix. A failed QCOMPARE leaves only this helper; the calling test goes on, already marked as
// failed.
void TestMatrixBackgroundDlg::addOutputs(const QList<Out> &outputs)
{
    MatrixInfo matrix;
    // The records are plain structs with character arrays. Zeroing them gives a defined value to
    // the fields that are not set below.
    std::memset(&matrix, 0, sizeof matrix);
    matrix.id = kMatrix;
    std::strcpy(matrix.name, "matrix");
    // The table calls return 0 for success, here and in the other direct database calls of the
    // tests.
    QCOMPARE(SQLiteDB::MatrixTable().insertOne(matrix), 0);
    for (const Out &o : outputs) {
        OutputNode node;
        std::memset(&node, 0, sizeof node);
        // At most size - 1 characters are copied, so the last byte keeps the zero from memset and
        // the address stays terminated even when it is cut.
        std::strncpy(node.ip, o.ip.toLatin1().constData(), sizeof node.ip - 1);
        node.id = o.id;
        node.dev_model = o.model;
        node.width = o.width;
        node.height = o.height;
        node.state = o.state;
        node.hz = o.hz;
        node.sort = o.sort;
        QCOMPARE(SQLiteDB::OutputTable().insertNode(node), 0);
        MatrixOutputInfo output;
        std::memset(&output, 0, sizeof output);
        // The field named wall_id takes the matrix number here; it ties the output to matrix 4.
        output.wall_id = kMatrix;
        std::strcpy(output.ip, node.ip);
        QCOMPARE(SQLiteDB::MatrixOutputTable().bindOne(output), 0);
    }
}

void TestMatrixBackgroundDlg::standardOutputs()
{
    // The rates 60, 50 and 0 make the resolution texts differ. The stored state 1 of .41 and .43
    // shows that the table does not take it for the online mark: both start as offline.
    addOutputs({{host(41), 41, 53, 1920, 1080, 1, 60, 1},
                {host(42), 42, 53, 1280, 720, 0, 50, 2},
                {host(43), 43, 53, 1024, 768, 1, 0, 3},
                {host(44), 44, 51, 1920, 1080, 1, 60, 4}});
}

// The listeners are opened before the node goes into the map, so a node found there has its ports
// set up. Call it before making the dialog when the first search must reach the node.
void TestMatrixBackgroundDlg::addNode(int n, FakeNode::TcpMode mode)
{
    auto node = std::make_unique<FakeNode>(host(n));
    QVERIFY(node->listenTcp(9720, mode));
    QVERIFY(node->listenCommands());
    QVERIFY(node->listenBinary());
    m_nodes[n] = std::move(node);
}

// Looks the row up by the address text in column 2, so it stays right after sorting. The result is
// -1 when the address is not listed, as for the model-51 output.
int TestMatrixBackgroundDlg::rowOf(MatrixBackgroundDlg &dlg, const QString &ip)
{
    for (int row = 0; row < dlg.table()->rowCount(); ++row)
        if (dlg.table()->item(row, 2)->text() == ip)
            return row;
    return -1;
}

// An unlisted address gives an empty text, so a comparison with a state fails cleanly instead of
// using a missing item.
QString TestMatrixBackgroundDlg::stateText(MatrixBackgroundDlg &dlg, const QString &ip)
{
    const int row = rowOf(dlg, ip);
    return row < 0 ? QString() : dlg.table()->item(row, 3)->text();
}

// Ticks are only added here. Rows ticked earlier stay ticked and are picked as well, so a test
// that wants a smaller second pick has to untick them first.
void TestMatrixBackgroundDlg::pick(MatrixBackgroundDlg &dlg, const QStringList &ips)
{
    for (const QString &ip : ips) {
        const int row = rowOf(dlg, ip);
        QVERIFY2(row >= 0, qPrintable(ip));
        dlg.table()->item(row, 0)->setCheckState(Qt::Checked);
    }
    dlg.findChild<QPushButton *>("addBtn")->click();
}

// Runs an action that blocks behind the busy indicator. After 30 s the timer hides the indicator
// so the wait can end, and the result is false; a lost upload report then fails the test instead
// of hanging it. The timer can fire only while the action runs an event loop.
bool TestMatrixBackgroundDlg::guarded(MatrixBackgroundDlg &dlg, const std::function<void()> &action)
{
    bool timedOut = false;
    QTimer dog;
    dog.setSingleShot(true);
    // The lambda holds references to locals, which is fine because the timer is a local too and
    // its connection ends with it on return.
    connect(&dog, &QTimer::timeout, [&] {
        timedOut = true;
        dlg.loadingDialog()->hide();
    });
    dog.start(30000);
    action();
    return !timedOut;
}

// Events are processed first so that queued messages are included. The list is then emptied, so
// each call returns only what came since the last one, and a second call can show that nothing
// followed.
QStringList TestMatrixBackgroundDlg::messages()
{
    QCoreApplication::processEvents();
    const QStringList shown = m_prompt.shown;
    m_prompt.shown.clear();
    return shown;
}

// Joins the frames of all connections to the picture port, so an unwanted second upload shows up
// in the count. The function is const, hence at(), which throws for a number without a node
// instead of adding an empty entry.
QList<FakeFileFrame> TestMatrixBackgroundDlg::files(int n) const
{
    QList<FakeFileFrame> out;
    for (const FakeTcpConnection &c : m_nodes.at(n)->tcpConnections(9720))
        out += FakeNode::decodeFiles(c.bytes);
    return out;
}

QString TestMatrixBackgroundDlg::picture(const QColor &colour)
{
    // The white corner is 40x30 of 400x300, a tenth of each side. Scaled to 1920x1080 it covers
    // 192x108, so a pixel at (2, 2) is white only when the top left of the picture is kept.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(colour);
    // A white top-left corner shows the picture is scaled whole, not cut.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixelColor(x, y, Qt::white);
    // The file is named after its colour, here import_1ea03c.png, and written only when it is not
    // there yet. PNG keeps the colours exact, so losses come only from later steps.
    const QString path = m_env->homeDir() + QStringLiteral("/import_%1.png").arg(colour.name().mid(1));
    if (!QFileInfo::exists(path))
        image.save(path, "PNG");
    return path;
}

// Only model-53 outputs, in the reader's order, with their item data; every row offline
// right after opening, since the check runs at once.
void TestMatrixBackgroundDlg::formAndTable()
{
    standardOutputs();
    MatrixBackgroundDlg dlg(kMatrix);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("底图设置"));
    QCOMPARE(dlg.size(), QSize(1200, 700));
    QTableWidget *t = dlg.table();
    QCOMPARE(t->columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << t->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"全选", "ID", "IP地址", "状态", "输出分辨率"}));
    QCOMPARE(t->rowCount(), 3);
    QCOMPARE(rowOf(dlg, host(44)), -1);
    const int ids[] = {41, 42, 43};
    const char *resolutions[] = {"1920x1080@60", "1280x720@50", "1024x768@0"};
    for (int row = 0; row < 3; ++row) {
        QTableWidgetItem *first = t->item(row, 0);
        QCOMPARE(first->checkState(), Qt::Unchecked);
        QCOMPARE(first->data(MatrixBackgroundDlg::RoleId).toUInt(), uint(ids[row]));
        QCOMPARE(first->data(MatrixBackgroundDlg::RoleIp).toString(), host(ids[row]));
        QCOMPARE(first->data(MatrixBackgroundDlg::RoleHz).toInt(), row == 0 ? 60 : row == 1 ? 50 : 0);
        // The item keeps the record as a bare void pointer, so nothing checks this cast: the type
        // named here must be the one the dialog stored.
        const auto *data =
            static_cast<const MatrixOutputUserData *>(first->data(MatrixBackgroundDlg::RoleUserData).value<void *>());
        QVERIFY(data);
        QCOMPARE(QString(data->output.ip), host(ids[row]));
        QCOMPARE(t->item(row, 1)->text(), QString::number(ids[row]));
        QCOMPARE(t->item(row, 2)->text(), host(ids[row]));
        QCOMPARE(t->item(row, 4)->text(), QString(resolutions[row]));
        QCOMPARE(t->item(row, 3)->text(), QStringLiteral("离线"));
        QCOMPARE(t->item(row, 3)->foreground().color(), kOffline);
        QCOMPARE(first->data(MatrixBackgroundDlg::RoleOnline).toInt(), 0);
    }
    QCOMPARE(t->item(0, 0)->data(MatrixBackgroundDlg::RoleWidth).toInt(), 1920);
    QCOMPARE(t->item(1, 0)->data(MatrixBackgroundDlg::RoleHeight).toInt(), 720);
    QCOMPARE(dlg.checkTimer()->interval(), 3000);
    QVERIFY(dlg.checkTimer()->isActive());
}

// Column 0 toggles every tick; other columns sort, the first click ascending, then the
// order flips.
void TestMatrixBackgroundDlg::headerClicks()
{
    // Addresses and ids are chosen so that text order and number order differ: as text, .10 comes
    // before .2 and "12" before "7". The expected orders below therefore need numeric comparison
    // in both columns.
    addOutputs({{host(9), 7, 53, 1920, 1080}, {host(10), 12, 53, 1920, 1080}, {host(2), 9, 53, 1920, 1080}});
    MatrixBackgroundDlg dlg(kMatrix);
    QTableWidget *t = dlg.table();
    auto column = [t](int c) {
        QStringList out;
        for (int row = 0; row < t->rowCount(); ++row)
            out << t->item(row, c)->text();
        return out;
    };
    auto ticks = [t] {
        int n = 0;
        for (int row = 0; row < t->rowCount(); ++row)
            n += t->item(row, 0)->checkState() == Qt::Checked;
        return n;
    };
    dlg.onTableWidgetHeadClicked1(0);
    QCOMPARE(ticks(), 3);
    // With two of three rows ticked, the next click clears them all instead of completing the set.
    t->item(1, 0)->setCheckState(Qt::Unchecked);
    dlg.onTableWidgetHeadClicked1(0);
    QCOMPARE(ticks(), 0);
    dlg.onTableWidgetHeadClicked1(2);
    QCOMPARE(column(2), (QStringList{host(2), host(9), host(10)}));
    dlg.onTableWidgetHeadClicked1(2);
    QCOMPARE(column(2), (QStringList{host(10), host(9), host(2)}));
    // Column 2 was left descending by its second click; the first click on column 1 starts
    // ascending again.
    dlg.onTableWidgetHeadClicked1(1);
    QCOMPARE(column(1), (QStringList{"7", "9", "12"}));
    // The row's record travels with its row.
    const auto *data =
        static_cast<const MatrixOutputUserData *>(t->item(2, 0)->data(MatrixBackgroundDlg::RoleUserData).value<void *>());
    // After sorting by id the last row is id 12, which was stored with address .10. A pointer left
    // behind by the sort would give another address here.
    QCOMPARE(QString(data->output.ip), host(10));
}

// .41 answers, .42 stays silent: .41 turns online after its answer and offline at the
// second check after it stopped answering; .42 never turns online.
void TestMatrixBackgroundDlg::onlineMarksFollowAnswers()
{
    standardOutputs();
    addNode(41);
    addNode(42);
    // Set before the dialog is made, because the constructor already sends the first search.
    m_nodes[42]->setBinaryAnswering(false);
    MatrixBackgroundDlg dlg(kMatrix);
    // With the timer stopped, a check happens only when the test calls onTimeOut(), so the number
    // of checks does not depend on timing.
    dlg.checkTimer()->stop();
    QCOMPARE(stateText(dlg, host(41)), QStringLiteral("离线"));
    QVERIFY(m_nodes[41]->waitBinaryRequests(1));
    QVERIFY(m_nodes[42]->waitBinaryRequests(1));
    QCOMPARE(m_nodes[41]->binaryRequests().first().bytes.size(), 36);
    // The answer arrives through the event loop some time after the request, so the text is polled
    // instead of read once.
    QTRY_COMPARE_WITH_TIMEOUT(stateText(dlg, host(41)), QStringLiteral("在线"), 5000);
    const int row41 = rowOf(dlg, host(41));
    QCOMPARE(dlg.table()->item(row41, 3)->foreground().color(), kOnline);
    QCOMPARE(dlg.table()->item(row41, 0)->data(MatrixBackgroundDlg::RoleOnline).toInt(), 1);
    QCOMPARE(stateText(dlg, host(42)), QStringLiteral("离线"));
    QCOMPARE(stateText(dlg, host(43)), QStringLiteral("离线"));

    // Switched off before the check, since the check sends the next search and an answer to that
    // would keep the node online.
    m_nodes[41]->setBinaryAnswering(false);
    // Traced for .41: this check finds the answer to the first search, so the row stays online,
    // and it sends a second search. That one gets no answer, so the next check marks the row
    // offline.
    dlg.onTimeOut();
    // Answered since the last check: still online.
    QCOMPARE(stateText(dlg, host(41)), QStringLiteral("在线"));
    QVERIFY(m_nodes[41]->waitBinaryRequests(2));
    // Leaves time for a late answer to arrive, so the offline mark below is due to the node's
    // silence and not to a check made too soon.
    QTest::qWait(200);
    dlg.onTimeOut();
    QCOMPARE(stateText(dlg, host(41)), QStringLiteral("离线"));
    QCOMPARE(dlg.table()->item(row41, 3)->foreground().color(), kOffline);
    QCOMPARE(dlg.table()->item(row41, 0)->data(MatrixBackgroundDlg::RoleOnline).toInt(), 0);
    QCOMPARE(stateText(dlg, host(42)), QStringLiteral("离线"));
}

// Under the program's style sheet, kept for CI: .41 answered and shows "在线" in blue,
// .42 and .43 "离线" in red, each at least 4.5:1 on the dark table.
void TestMatrixBackgroundDlg::stateTextsReadable()
{
    standardOutputs();
    GlobalData::instance()->loadStyleSheet();
    // The style sheet belongs to the whole application. The guard removes it even when a failed
    // check returns early, so the later tests run unstyled.
    const auto unstyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    QVERIFY(!qApp->styleSheet().isEmpty());
    MatrixBackgroundDlg dlg(kMatrix);
    dlg.checkTimer()->stop();
    // Stands in for a node's answer, so no fake node is needed here.
    dlg.onSignalGetNode(host(41), QString(), 0, 53);
    QCOMPARE(stateText(dlg, host(41)), QStringLiteral("在线"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTableWidget *t = dlg.table();
    // A selected row could be painted in the selection colours, and the contrast measured would
    // then not be that of the normal state text.
    t->clearSelection();
    flushEvents();
    const QImage grab = dlg.grab().toImage();
    QVERIFY(keepArtifact(grab, "matrixbackgrounddlg-states.png"));
    for (int n : {41, 42, 43}) {
        const int row = rowOf(dlg, host(n));
        QVERIFY(row >= 0);
        // visualItemRect() counts from the table's viewport, while the grab shows the whole
        // dialog, so the corner is mapped to the dialog before measuring.
        const QRect cell = t->visualItemRect(t->item(row, 3));
        QColor back, ink;
        const double ratio =
            inkContrast(grab, QRect(t->viewport()->mapTo(&dlg, cell.topLeft()), cell.size()), &back, &ink);
        const QString figure = QStringLiteral("%1 %2: %3 on %4, %5:1")
                                   .arg(host(n), t->item(row, 3)->text(), ink.name(), back.name())
                                   .arg(ratio, 0, 'f', 2);
        qInfo().noquote() << figure;
        QVERIFY2(ratio >= 4.5, qPrintable(figure));
        // Contrast alone would pass with the two colours swapped, so the measured ink must also
        // lean clearly to blue for the online row and to red for the others.
        if (n == 41)
            QVERIFY2(ink.blue() > ink.red() + 60, qPrintable(figure));
        else
            QVERIFY2(ink.red() > ink.blue() + 60, qPrintable(figure));
    }
}

// The timer at its real timing: a further search to the node about 3 s after the first.
void TestMatrixBackgroundDlg::checkRunsEveryThreeSeconds()
{
    standardOutputs();
    addNode(41);
    MatrixBackgroundDlg dlg(kMatrix);
    QVERIFY(m_nodes[41]->waitBinaryRequests(1));
    QVERIFY(m_nodes[41]->waitBinaryRequests(2, 10000));
    const QList<FakeDatagram> requests = m_nodes[41]->binaryRequests();
    // A coarse timer may fire up to 5 % early, and a loaded machine may deliver the first
    // request late: far above any shorter period all the same.
    const qint64 gap = requests[1].msecs - requests[0].msecs;
    // Five per cent early would be 2850 ms; the remaining room down to 2500 ms allows for a first
    // request that arrived late.
    QVERIFY2(gap >= 2500, qPrintable(QString::number(gap)));
    QTRY_COMPARE_WITH_TIMEOUT(stateText(dlg, host(41)), QStringLiteral("在线"), 5000);
}

// Columns are the rounded root and rows are what the count then needs. For 5 the root is 2.24, so
// 2 columns and 3 rows; for 7 it is 2.65, so 3 columns and 3 rows. The pair 2 and 3 lies on both
// sides of the rounding, with roots 1.41 and 1.73.
void TestMatrixBackgroundDlg::grid_data()
{
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("1") << 1 << 1 << 1;
    QTest::newRow("2") << 2 << 1 << 2;
    QTest::newRow("3") << 3 << 2 << 2;
    QTest::newRow("5") << 5 << 2 << 3;
    QTest::newRow("7") << 7 << 3 << 3;
}

// Picking n outputs (plus a model-51 output that cannot be picked) fills a grid of
// round(sqrt n) columns, row by row, in table order; picking again replaces the grid.
void TestMatrixBackgroundDlg::grid()
{
    QFETCH(int, picked);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QList<Out> outputs;
    for (int n = 0; n < 7; ++n)
        outputs << Out{host(50 + n), 50 + n, 53, 1920, 1080, 0, 60, n};
    outputs << Out{host(60), 60, 51, 1920, 1080, 0, 60, 9};
    addOutputs(outputs);
    MatrixBackgroundDlg dlg(kMatrix);
    QCOMPARE(dlg.table()->rowCount(), 7);
    // A first pick of one output fills the grid, so the second pick below has something to
    // replace.
    pick(dlg, {host(52)});
    QCOMPARE(dlg.thumbnails().size(), 1);
    // The tick stays after a pick. Left set, the row "1" would pick .50 and .52 and show two
    // thumbnails instead of one.
    dlg.table()->item(rowOf(dlg, host(52)), 0)->setCheckState(Qt::Unchecked);
    QStringList ips;
    for (int n = 0; n < picked; ++n)
        ips << host(50 + n);
    pick(dlg, ips);
    QCOMPARE(dlg.gridColumns(), columns);
    QCOMPARE(dlg.gridRows(), rows);
    QCOMPARE(dlg.pickedOutputs().size(), picked);
    QCOMPARE(dlg.thumbnails().size(), picked);
    auto *grid = qobject_cast<QGridLayout *>(dlg.previewArea()->layout());
    QVERIFY(grid);
    QCOMPARE(grid->count(), picked);
    for (int i = 0; i < picked; ++i) {
        MatrixNodeVirScreen *thumb = dlg.thumbnails().at(i);
        QCOMPARE(thumb->parentWidget(), dlg.previewArea());
        QCOMPARE(QString(thumb->output().ip), host(50 + i));
        int r, c, rs, cs;
        grid->getItemPosition(grid->indexOf(thumb), &r, &c, &rs, &cs);
        // Filled row by row: of 7 outputs in 3 columns, the one with index 5 sits in row 1, column
        // 2.
        QCOMPARE(r, i / columns);
        QCOMPARE(c, i % columns);
    }
    for (int r = 0; r < rows; ++r)
        QCOMPARE(grid->rowStretch(r), columns);
    for (int c = 0; c < columns; ++c)
        QCOMPARE(grid->columnStretch(c), rows);
    // The thumbnails of the first pick are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Thumbnails handed to deleteLater() remain children of the area until the deferred deletes
    // are sent, which is why the line above comes before this count.
    QCOMPARE(dlg.previewArea()->findChildren<MatrixNodeVirScreen *>().size(), picked);
}

void TestMatrixBackgroundDlg::importRefusals_data()
{
    QTest::addColumn<QString>("file"); // "good", "missing", "broken", "" (cancelled)
    QTest::addColumn<QString>("message");
    QTest::newRow("cancelled") << "" << "";
    QTest::newRow("missing file") << "missing" << "加载底图失败，文件不存在";
    QTest::newRow("not a picture") << "broken" << "加载底图失败，图片分辨率过大或者图片异常";
    // A few hundred bytes whose header claims 3.6 GB decoded: refused from the header.
    QTest::newRow("header claims 30000 x 30000") << "30000x30000" << "加载底图失败，图片分辨率过大或者图片异常";
    QTest::newRow("good") << "good" << "";
}

void TestMatrixBackgroundDlg::importRefusals()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    standardOutputs();
    // The word selects the file to offer. "cancelled" matches no branch and leaves fileAnswer
    // empty as init() set it; a text with an "x" gives the width and height to claim.
    if (file == "missing") {
        m_prompt.fileAnswer = m_env->homeDir() + "/none.jpg";
    } else if (file == "broken") {
        m_prompt.fileAnswer = m_env->homeDir() + "/broken.jpg";
        QFile f(m_prompt.fileAnswer);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first three bytes are those of a real JPEG, so the name and the signature both look
        // right and only reading the picture can fail.
        f.write("\xff\xd8\xff not really a picture");
    } else if (file == "good") {
        m_prompt.fileAnswer = picture();
    } else if (file.contains('x')) {
        m_prompt.fileAnswer = m_env->homeDir() + "/claims.jpg";
        const QByteArray bytes = jpegClaiming(file.section('x', 0, 0).toInt(), file.section('x', 1, 1).toInt());
        QVERIFY(!bytes.isEmpty());
        QVERIFY(writeFile(m_prompt.fileAnswer, bytes));
    }
    MatrixBackgroundDlg dlg(kMatrix);
    pick(dlg, {host(41), host(42)});
    // The baseline is taken and the peak reset just before the import, so the growth covers the
    // import alone. Decoding the claimed 30000x30000 at 4 bytes a pixel would need about 3.6 GB,
    // far over the 200 MB limit.
    const qint64 residentBefore = residentKb();
    const bool measured = resetPeakResident();
    dlg.findChild<QPushButton *>("importBtn")->click();
    if (measured && kResidentSizeMeaningful) {
        const qint64 grownKb = peakResidentKb() - residentBefore;
        QVERIFY2(grownKb < 200 * 1024, qPrintable(QString::number(grownKb)));
    }
    // The dialog is asked for exactly once in every case, refused files included, and starts in
    // the home folder.
    QCOMPARE(m_prompt.fileDialogs,
             QStringList{"选择图片|" + QDir::homePath() + "|" + Prompt::pictureFilter()});
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{"提示|" + message});
    const bool loaded = file == "good";
    // A refused file must leave neither a picture in the dialog nor one in a thumbnail, although
    // two outputs are picked.
    QCOMPARE(!dlg.picture().isNull(), loaded);
    for (MatrixNodeVirScreen *thumb : dlg.thumbnails())
        QCOMPARE(!thumb->image().isNull(), loaded);
}

// Three picked outputs: each gets the whole picture at its own size as "logo.jpg" under
// the picture command, the files and the stored paths; the busy indicator runs once
// and no message follows.
void TestMatrixBackgroundDlg::applyUploadsEachOutput()
{
    standardOutputs();
    for (int n = 41; n <= 43; ++n)
        addNode(n);
    m_prompt.fileAnswer = picture();
    MatrixBackgroundDlg dlg(kMatrix);
    pick(dlg, {host(41), host(42), host(43)});
    dlg.findChild<QPushButton *>("importBtn")->click();
    // Declared after the dialog, so it is destroyed first; Qt then drops the filter by itself.
    ShowCounter shows;
    dlg.loadingDialog()->installEventFilter(&shows);
    // Counted before the uploads begin. Worker threads may still be ending after their last
    // report, so the comparison below polls until the count is back to this value.
    const int threads = processThreadCount();
    QVERIFY(guarded(dlg, [&] { dlg.findChild<QPushButton *>("applyBtn")->click(); }));
    QCOMPARE(shows.shows, 1);
    QVERIFY(!dlg.loadingDialog()->isVisible());
    QCOMPARE(dlg.uploads()->pending(), 0);
    QVERIFY(messages().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_COMPARE_WITH_TIMEOUT(processThreadCount(), threads, 10000);

    const QSize sizes[] = {QSize(1920, 1080), QSize(1280, 720), QSize(1024, 768)};
    QStringList stored;
    for (int n = 41; n <= 43; ++n) {
        const QSize size = sizes[n - 41];
        const QString main = QStringLiteral("matrix_bk_4_%1_.jpg").arg(host(n));
        const QString client = QStringLiteral("client_matrix_bk_4_%1_.jpg").arg(host(n));
        QCOMPARE(QImage(bkDir() + "/" + main).size(), size);
        // The client copy is 1280 wide with the height in proportion: 720 for 1920x1080 and
        // 1280x720, and 960 for 1024x768, which is enlarged. Multiplying before dividing keeps the
        // integer result exact.
        QCOMPARE(QImage(bkDir() + "/" + client).size(), QSize(1280, 1280 * size.height() / size.width()));
        stored << host(n) + "|bk/" + main + "|bk/" + client;
        // The frames are decoded only after the connection has closed, when all bytes have
        // arrived.
        QVERIFY(m_nodes[n]->waitTcpClosed(9720, 1));
        const QList<FakeFileFrame> got = files(n);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].command, FileMsgHeader::kCmdPicture);
        QCOMPARE(got[0].name, QStringLiteral("logo.jpg"));
        QFile file(bkDir() + "/" + main);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The node must receive the stored main file byte for byte, not a second encoding of the
        // same picture.
        QCOMPARE(got[0].content, file.readAll());
        const QImage image = QImage::fromData(got[0].content, "JPG");
        QCOMPARE(image.size(), size);
        // Three points show that the whole picture was scaled: the middle and the bottom right
        // have its colour, and the top left has the white corner.
        QVERIFY(near(image.pixelColor(size.width() / 2, size.height() / 2), kPictureColor));
        QVERIFY(near(image.pixelColor(2, 2), Qt::white));
        QVERIFY(near(image.pixelColor(size.width() - 3, size.height() - 3), kPictureColor));
    }
    QCOMPARE(m_db->mainRows("SELECT ip || '|' || pic_path || '|' || client_pic_path FROM dp_matrix_outputs "
                            "WHERE pic_path != '' ORDER BY ip"),
             stored);
}

// One of three outputs is not listening: the indicator ends after the third report and
// one message names that output; a later report changes nothing.
void TestMatrixBackgroundDlg::failedUploadIsReported()
{
    standardOutputs();
    addNode(41);
    addNode(42);
    addNode(43, FakeNode::TcpMode::NotListening);
    m_prompt.fileAnswer = picture();
    MatrixBackgroundDlg dlg(kMatrix);
    pick(dlg, {host(41), host(42), host(43)});
    dlg.onImportBtnClicked();
    // Created before apply so that it sees every report. The count of 3 below includes the failed
    // upload, since the indicator can end only when that one has reported too.
    QSignalSpy reported(dlg.uploads(), &UploadBatch::reported);
    QVERIFY(guarded(dlg, [&] { dlg.onApplyBtnClicked(); }));
    QCOMPARE(reported.count(), 3);
    QVERIFY(!dlg.loadingDialog()->isVisible());
    QCOMPARE(messages(), QStringList{"提示|底图上传失败：" + host(43)});
    QVERIFY(m_nodes[41]->waitTcpClosed(9720, 1));
    QVERIFY(m_nodes[42]->waitTcpClosed(9720, 1));
    // One refused connection must not keep the other two outputs from getting their picture.
    QCOMPARE(files(41).size(), 1);
    QCOMPARE(files(42).size(), 1);
    // Another report after the batch has ended must not bring up the message again.
    dlg.sendFinish(true);
    QVERIFY(messages().isEmpty());
}

// Thumbnails showing stored pictures do not make a picture to apply.
void TestMatrixBackgroundDlg::applyWithoutPicture()
{
    standardOutputs();
    addNode(41);
    QVERIFY(QDir().mkpath(bkDir()));
    // Only the client file exists on disk. The thumbnail loads from the client path, so it shows a
    // picture although "bk/main.jpg" is missing.
    QVERIFY(QImage(picture()).save(bkDir() + "/client.jpg"));
    QCOMPARE(SQLiteDB::MatrixOutputTable().updatePic(kMatrix, host(41).toStdString(), "bk/main.jpg", "bk/client.jpg"),
             0);
    MatrixBackgroundDlg dlg(kMatrix);
    pick(dlg, {host(41)});
    QVERIFY(!dlg.thumbnails().first()->image().isNull());
    QVERIFY(guarded(dlg, [&] { dlg.onApplyBtnClicked(); }));
    QCOMPARE(messages(), QStringList{"提示|背景图片不存在"});
    // Nothing was added to the folder, so apply gave up before writing any file.
    QCOMPARE(QDir(bkDir()).entryList(QDir::Files), QStringList{"client.jpg"});
    QCOMPARE(m_nodes[41]->tcpConnections(9720).size(), 0);
}

void TestMatrixBackgroundDlg::applyWithNothingPicked()
{
    standardOutputs();
    addNode(41);
    m_prompt.fileAnswer = picture();
    MatrixBackgroundDlg dlg(kMatrix);
    // The picture is loaded, so an empty pick is the only reason left for apply to do nothing. It
    // does so silently: no message, no indicator, no file and no stored path.
    dlg.onImportBtnClicked();
    QVERIFY(!dlg.picture().isNull());
    ShowCounter shows;
    dlg.loadingDialog()->installEventFilter(&shows);
    QVERIFY(guarded(dlg, [&] { dlg.onApplyBtnClicked(); }));
    QVERIFY(messages().isEmpty());
    QCOMPARE(shows.shows, 0);
    // This also holds when the folder was never made, as the list of a missing folder is empty.
    QVERIFY(QDir(bkDir()).entryList(QDir::Files).isEmpty());
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_matrix_outputs WHERE pic_path != ''"), QStringList{"0"});
}

// An output of zero size and one whose stored address is "../x" are picked with a good
// one: only the good one gets files, an upload and stored paths; nothing is written
// outside "bk".
void TestMatrixBackgroundDlg::zeroSizeAndUnsafeAddressSkipped()
{
    addOutputs({{host(41), 41, 53, 1920, 1080, 1, 60, 1},
                {host(42), 42, 53, 0, 0, 1, 60, 2},
                {"../x", 77, 53, 1920, 1080, 1, 60, 3}});
    addNode(41);
    addNode(42);
    m_prompt.fileAnswer = picture();
    MatrixBackgroundDlg dlg(kMatrix);
    QCOMPARE(dlg.table()->rowCount(), 3);
    // Both odd outputs can be listed and picked like any other; they are left out only when the
    // pictures are applied.
    pick(dlg, {host(41), host(42), "../x"});
    QCOMPARE(dlg.pickedOutputs().size(), 3);
    dlg.onImportBtnClicked();
    QVERIFY(guarded(dlg, [&] { dlg.onApplyBtnClicked(); }));
    QVERIFY(messages().isEmpty());
    // entryList() sorts by name, so the client file comes before the main one.
    QCOMPARE(QDir(bkDir()).entryList(QDir::Files),
             (QStringList{"client_matrix_bk_4_" + host(41) + "_.jpg", "matrix_bk_4_" + host(41) + "_.jpg"}));
    const QString user = GlobalData::instance()->userDir();
    // The user folder and its parent are checked as well, because the ".." in the address could
    // lead a file name built from it out of "bk".
    QVERIFY(QDir(user).entryList({"*.jpg"}, QDir::Files).isEmpty());
    QVERIFY(QDir(user + "/..").entryList({"*.jpg"}, QDir::Files).isEmpty());
    QCOMPARE(m_db->mainRows("SELECT ip FROM dp_matrix_outputs WHERE pic_path != ''"), QStringList{host(41)});
    QVERIFY(m_nodes[41]->waitTcpClosed(9720, 1));
    QCOMPARE(m_nodes[42]->tcpConnections(9720).size(), 0);
}

// An output stored far larger than any screen gets a picture of the largest unit screen;
// its ordinary twin gets its own size.
void TestMatrixBackgroundDlg::storedOutputSizeBoundsThePicture()
{
    addOutputs({{host(41), 41, 53, 30000, 30000, 1, 60, 1}, {host(42), 42, 53, 1920, 1080, 1, 60, 2}});
    addNode(41);
    addNode(42);
    m_prompt.fileAnswer = picture();
    MatrixBackgroundDlg dlg(kMatrix);
    pick(dlg, {host(41), host(42)});
    dlg.onImportBtnClicked();
    QVERIFY(guarded(dlg, [&] { dlg.onApplyBtnClicked(); }));
    QVERIFY(messages().isEmpty());
    // The stored size is square but the result is 3840x2160: the limit applies to width and height
    // separately, and the stored proportions are not kept.
    QCOMPARE(QImage(bkDir() + "/matrix_bk_4_" + host(41) + "_.jpg").size(), QSize(3840, 2160));
    QCOMPARE(QImage(bkDir() + "/matrix_bk_4_" + host(42) + "_.jpg").size(), QSize(1920, 1080));
    QVERIFY(m_nodes[41]->waitTcpClosed(9720, 1));
    QVERIFY(m_nodes[42]->waitTcpClosed(9720, 1));
}

void TestMatrixBackgroundDlg::clear_data()
{
    QTest::addColumn<bool>("picked");
    QTest::newRow("two picked") << true;
    QTest::newRow("nothing picked") << false;
}

// Clearing tells each picked output and empties its stored paths and the thumbnails;
// with nothing picked nothing is sent or said, but the picture is dropped.
void TestMatrixBackgroundDlg::clear()
{
    QFETCH(bool, picked);
    standardOutputs();
    addNode(41);
    addNode(42);
    addNode(43);
    // All three outputs get stored paths although at most two are picked, so .43 shows that
    // clearing leaves the others alone.
    for (int n = 41; n <= 43; ++n)
        QCOMPARE(SQLiteDB::MatrixOutputTable().updatePic(kMatrix, host(n).toStdString(), "bk/a.jpg", "bk/b.jpg"), 0);
    m_prompt.fileAnswer = picture();
    MatrixBackgroundDlg dlg(kMatrix);
    if (picked)
        pick(dlg, {host(41), host(42)});
    // Imported after the pick, so the thumbnails hold a picture that clearing has to remove.
    dlg.onImportBtnClicked();
    QVERIFY(!dlg.picture().isNull());
    dlg.findChild<QPushButton *>("clearBtn")->click();
    QVERIFY(dlg.picture().isNull());
    for (MatrixNodeVirScreen *thumb : dlg.thumbnails())
        QVERIFY(thumb->image().isNull());
    if (picked) {
        QCOMPARE(messages(), QStringList{"提示|清除成功"});
        for (int n : {41, 42}) {
            QVERIFY(m_nodes[n]->waitCommands(1));
            QCOMPARE(m_nodes[n]->commands().size(), 1);
            // The command is compared as exact bytes, so a changed key order or an added space
            // would fail here.
            QCOMPARE(m_nodes[n]->commands().first().bytes, QByteArray(R"({"cmd":"clearbgimage"})"));
        }
        QCOMPARE(m_db->mainRows("SELECT ip || '|' || pic_path || '|' || client_pic_path FROM dp_matrix_outputs "
                                "ORDER BY ip"),
                 (QStringList{host(41) + "||", host(42) + "||", host(43) + "|bk/a.jpg|bk/b.jpg", host(44) + "||"}));
    } else {
        QVERIFY(messages().isEmpty());
        // Without a pick the stored paths of all three outputs must survive, even though the
        // loaded picture is gone.
        QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_matrix_outputs WHERE pic_path = 'bk/a.jpg'"),
                 QStringList{"3"});
    }
    // Nothing reached the output that was not picked (nor any, with none picked).
    int seen43 = 0;
    QCOMPARE(commandsUntilFence(*m_nodes[43], &seen43), QStringList());
    if (!picked) {
        int seen41 = 0;
        QCOMPARE(commandsUntilFence(*m_nodes[41], &seen41), QStringList());
    }
}

void TestMatrixBackgroundDlg::storedPathsStayInUserFolder_data()
{
    QTest::addColumn<QString>("stored"); // %1: the user folder
    QTest::addColumn<bool>("loaded");
    QTest::newRow("below the user folder") << "bk/x.jpg" << true;
    QTest::newRow("parent folder") << "../x.jpg" << false;
    // Starts with "bk/" but resolves to "../x.jpg", so a check of the prefix alone would let it
    // through.
    QTest::newRow("through bk") << "bk/../../x.jpg" << false;
    // Refused even though it names the same existing file as the first row: only relative paths
    // are taken.
    QTest::newRow("absolute") << "%1/bk/x.jpg" << false;
}

void TestMatrixBackgroundDlg::storedPathsStayInUserFolder()
{
    QFETCH(QString, stored);
    QFETCH(bool, loaded);
    standardOutputs();
    const QString user = GlobalData::instance()->userDir();
    QVERIFY(QDir().mkpath(bkDir()));
    const QImage image(picture());
    QVERIFY(image.save(bkDir() + "/x.jpg"));
    // A readable picture really lies outside the user folder, so the refusal comes from the path
    // and not from a missing file.
    QVERIFY(image.save(user + "/../x.jpg"));
    // arg() prints a warning when the text has no place marker, so it is used only for the row
    // that has one.
    const QString path = stored.contains("%1") ? stored.arg(user) : stored;
    if (!loaded)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("background picture not loaded, missing or outside the user folder: " + path));
    QCOMPARE(SQLiteDB::MatrixOutputTable().updatePic(kMatrix, host(41).toStdString(), "bk/main.jpg",
                                                     path.toStdString()),
             0);
    MatrixBackgroundDlg dlg(kMatrix);
    pick(dlg, {host(41)});
    QCOMPARE(!dlg.thumbnails().first()->image().isNull(), loaded);
    // cleanup() removes only the user folder, and this file lies beside it.
    QFile::remove(user + "/../x.jpg");
}

// The dialog with three thumbnails, kept for CI: the fill and the blue address before the
// import, the picture's colour after it.
void TestMatrixBackgroundDlg::drawing()
{
    standardOutputs();
    m_prompt.fileAnswer = picture();
    MatrixBackgroundDlg dlg(kMatrix);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    pick(dlg, {host(41), host(42), host(43)});
    QCOMPARE(dlg.gridColumns(), 2);
    QCOMPARE(dlg.gridRows(), 2);
    // Lets the layout give the new thumbnails their size and place before the grab.
    QCoreApplication::processEvents();
    // Cuts one thumbnail out of the dialog's grab, so what is tested is the picture as it appears
    // in the dialog. The thumbnail's corner is mapped to the dialog's coordinates first.
    auto probe = [&](MatrixNodeVirScreen *thumb, const QImage &grab) {
        const QPoint origin = thumb->mapTo(&dlg, QPoint(0, 0));
        return grab.copy(QRect(origin, thumb->size()));
    };
    QImage grab = dlg.grab().toImage();
    QVERIFY(keepArtifact(grab, "matrixbackgrounddlg-empty.png"));
    for (MatrixNodeVirScreen *thumb : dlg.thumbnails()) {
        // The sample points lie up to 15 pixels from an edge or the centre, so a thumbnail that
        // was not laid out yet must fail here and not at some odd pixel.
        QVERIFY(thumb->width() > 100 && thumb->height() > 60);
        const QImage t = probe(thumb, grab);
        QCOMPARE(t.pixelColor(12, 12), kFill);
        QCOMPARE(t.pixelColor(1, t.height() / 2), QColor(100, 100, 100));
        // The address: blue pixels around the centre.
        int blue = 0;
        // Searches 30 lines around the middle for pure blue. Smoothed letter edges have mixed
        // colours and do not count, so the test asks for more than 20 pixels and not for an exact
        // number.
        for (int y = t.height() / 2 - 15; y < t.height() / 2 + 15; ++y)
            for (int x = 0; x < t.width(); ++x)
                blue += t.pixelColor(x, y) == QColor("#0000ff");
        QVERIFY2(blue > 20, qPrintable(QString::number(blue)));
    }
    dlg.onImportBtnClicked();
    QCoreApplication::processEvents();
    grab = dlg.grab().toImage();
    QVERIFY(keepArtifact(grab, "matrixbackgrounddlg-three.png"));
    for (MatrixNodeVirScreen *thumb : dlg.thumbnails()) {
        const QImage t = probe(thumb, grab);
        // The bottom right must show the picture's colour and the top left its white corner, so
        // the thumbnail also shows the picture whole. The tolerance is 10 instead of the 40 used
        // for the JPEG files.
        QVERIFY(near(t.pixelColor(t.width() - 12, t.height() - 12), kPictureColor, 10));
        QVERIFY(near(t.pixelColor(6, 6), Qt::white, 10));
    }
}

VELSTRO_ISOLATED_TEST_MAIN(TestMatrixBackgroundDlg, QApplication)
#include "tst_matrixbackgrounddlg.moc"
