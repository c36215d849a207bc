// The background preview against a 2 x 2 wall of 1920 x 1080 cells bound to fake
// decoders on 127.0.81.11-.14 (pictures on TCP 9720, commands on UDP 6004) and a matrix
// output on .15: import refusals, the pieces each decoder receives, the stored paths,
// the result message after the last upload, clearing, stored paths from elsewhere and
// the drawing.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixoutputtable.h"
#include "db/outputtable.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "net/filetcpthread.h"
#include "net/uploadbatch.h"
#include "wall/wallvirscreen.h"
#include "widgets/progressdialog.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "infoprompt.h"
#include "lyingpicture.h"
#include "netns.h"
#include "residentsize.h"
#include "quadrantpicture.h"
#include "testenv.h"
#include "testfiles.h"
#include "threadcount.h"
#include "wallrows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// The block of loopback addresses given to this test. FakeNode::address combines it with a host
// number.
const int kBlock = FakeNodeBlock::WallBackground;
// The numbers 7 and 3 are also written out in the SQL texts and the expected file names below,
// such as wall_bk_7_ and matrix_bk_3_. Changing a constant means changing those too.
const int kWall = 7;
const int kOtherWall = 8;
const int kMatrix = 3;

QString host(int n)
{
    return FakeNode::address(kBlock, n);
}

// A function and not a constant: it creates GlobalData on first use, and GlobalData takes the user
// folder from HOME. It must therefore not run before initTestCase has set up the test environment.
QString bkDir()
{
    return GlobalData::instance()->userDir() + "/bk";
}

using QuadrantPicture::kQuadrant;
using QuadrantPicture::near;

// Counts the times a widget was shown.
class ShowCounter : public QObject
{
public:
    // Read by the tests after the action. Hiding the dialog does not lower it, so it still tells
    // whether the busy indicator appeared and was closed again meanwhile.
    int shows = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the Show event is counted; the event itself is passed on, so the watched widget
        // behaves as usual.
        if (event->type() == QEvent::Show)
            ++shows;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Each test starts from a new database with two 2 x 2 walls and ends with the user folder removed.
// A typical one starts fake nodes with addNode, binds cells to them, imports a picture, applies it
// under guarded(), and then compares messages, files, database rows and the bytes each node
// received.
class TestWallVirScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void widgetAndBoundaries();
    void importRefusals_data();
    void importRefusals();
    void applyRefusals_data();
    void applyRefusals();
    void applyOnTwoByTwoWall();
    void failedUploadIsReported();
    void largeWallIsHalved();
    void cellOfAnotherSize_data();
    void cellOfAnotherSize();
    void cellsWithoutAddress();
    void clearWall();
    void pictureNotCarriedOver();
    void storedPathsStayInUserFolder_data();
    void storedPathsStayInUserFolder();
    void matrixOutput();
    void matrixOutputWithInvalidAddress();
    void matrixOutputSizeBounded();
    void drawing();

private:
    // Type 1 opens a wall and type 0 a matrix output. The address is given only for an output,
    // which is found by matrix and address together.
    std::unique_ptr<WallVirScreen> screen(int type = 1, int id = kWall, const QString &ip = QString());
    // Binds cell (row, col) of the wall to host n.
    void bind(int wallId, int n, int row, int col);
    // The mode applies to the picture port only; the command port is opened in either mode.
    // NotListening stands for a decoder that refuses the upload.
    void addNode(int n, FakeNode::TcpMode mode = FakeNode::TcpMode::Listening);
    // Runs an action that may run the busy indicator modally; a bounded watchdog hides it
    // and reports false when it runs too long.
    bool guarded(WallVirScreen &s, const std::function<void()> &action);
    // Returns the prompts since the last call and forgets them, so each comparison sees only what
    // its own step caused.
    QStringList messages();
    // The picture files decoded from what node n received on its picture port. The node must have
    // been added before.
    QList<FakeFileFrame> files(int n) const;
    QStringList commands(int n) const;
    // A picture of four coloured quadrants, w x h, as a PNG file.
    QString picture(int w = 400, int h = 300);

    // Members are destroyed in reverse order, so the environment, declared first, outlives the
    // database and the nodes.
    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
    std::map<int, std::unique_ptr<FakeNode>> m_nodes;
    // Prompt holds a plain pointer to this member, which is why cleanupTestCase takes it out again
    // before the test object goes.
    InfoPrompt m_prompt;
};

void TestWallVirScreen::initTestCase()
{
    // The user folder is read once, from HOME, when GlobalData is made.
    m_env.reset(new TestEnv);
    // A failed check here makes Qt Test skip the test functions, so none of them runs without its
    // temporary environment.
    QVERIFY(m_env->isValid());
    // cleanup() deletes the user folder with everything in it. This comparison makes sure the
    // folder lies under the temporary home before a test can get that far.
    QCOMPARE(GlobalData::instance()->userDir().left(m_env->homeDir().size()), m_env->homeDir());
    // The expected messages are compared as Chinese texts, so the language is set here and not
    // left to a stored setting.
    UIData::instance()->setLanguage(0);
    // Prompts now go into a list and do not open a dialog, which would wait for a click.
    Prompt::install(&m_prompt);
}

void TestWallVirScreen::init()
{
    // The new database must be in place before the walls are inserted below. Inserting a wall also
    // creates its cells, still without addresses.
    m_db.reset(new FreshDb);
    WallData wall = wall2x2(kWall);
    // 53 is the model that the preview accepts for background pictures. The refusal tests
    // overwrite it with other numbers.
    wall.node_type = 53;
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    // The second wall has no picture; pictureNotCarriedOver switches to it.
    WallData other = wall2x2(kOtherWall, "other");
    other.node_type = 53;
    QCOMPARE(SQLiteDB::WallTable().insertOne(&other), 0);
    m_prompt.shown.clear();
}

void TestWallVirScreen::cleanup()
{
    // Objects released with deleteLater are destroyed only when this event is delivered. It is
    // done first, while the nodes and the database still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_nodes.clear();
    m_db.reset();
    // Pictures written by one test must not be found by the next, since several tests check that a
    // file does not exist.
    QDir(GlobalData::instance()->userDir()).removeRecursively();
}

void TestWallVirScreen::cleanupTestCase()
{
    // The installed prompt is a member of this object, so the pointer is removed before the object
    // is destroyed.
    Prompt::install(nullptr);
}

// setWallInfo reads the stored wall or output, including its picture paths. Database changes a
// test wants to see must therefore be made before this call, or be followed by another
// setWallInfo.
std::unique_ptr<WallVirScreen> TestWallVirScreen::screen(int type, int id, const QString &ip)
{
    std::unique_ptr<WallVirScreen> s(new WallVirScreen);
    s->setWallInfo(type, id, ip);
    return s;
}

// The cell already exists from the insertion of the wall and receives its address here. A failing
// QCOMPARE leaves only this helper: the test is marked as failed, but the calling function goes
// on.
void TestWallVirScreen::bind(int wallId, int n, int row, int col)
{
    QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(wallId, host(n).toLatin1().constData(), row, col), 0);
}

void TestWallVirScreen::addNode(int n, FakeNode::TcpMode mode)
{
    // The node enters the map only once both ports are open. If one of the checks fails there is
    // no entry, and files() or commands() for that number would throw.
    auto node = std::make_unique<FakeNode>(host(n));
    QVERIFY(node->listenTcp(9720, mode));
    QVERIFY(node->listenCommands());
    m_nodes[n] = std::move(node);
}

// The uploads are waited for in an event loop run by the busy indicator, so a lost report would
// block the whole test program. The timer can fire inside that loop and end it.
bool TestWallVirScreen::guarded(WallVirScreen &s, const std::function<void()> &action)
{
    bool timedOut = false;
    QTimer dog;
    dog.setSingleShot(true);
    // The lambda refers to a local variable. The timer is declared after that variable and so
    // destroyed before it, which ends the connection in time.
    connect(&dog, &QTimer::timeout, [&] {
        timedOut = true;
        // Hiding a modal dialog ends its event loop, so the action returns and the test fails on
        // the false result and does not hang.
        s.loadingDialog()->hide();
    });
    // The action returns when the uploads end; the watchdog only stops a hang, and a large
    // wall's pictures take long on a loaded machine.
    dog.start(120000);
    action();
    return !timedOut;
}

QStringList TestWallVirScreen::messages()
{
    // Prompts that are still queued as events are delivered first; without this, a late message
    // would turn up in the next call.
    QCoreApplication::processEvents();
    const QStringList shown = m_prompt.shown;
    m_prompt.shown.clear();
    return shown;
}

QList<FakeFileFrame> TestWallVirScreen::files(int n) const
{
    // Each connection is decoded separately and the results are joined in order, so a second
    // upload to the same decoder would show up as an additional entry.
    QList<FakeFileFrame> out;
    for (const FakeTcpConnection &c : m_nodes.at(n)->tcpConnections(9720))
        out += FakeNode::decodeFiles(c.bytes);
    return out;
}

QStringList TestWallVirScreen::commands(int n) const
{
    QStringList out;
    for (const FakeDatagram &d : m_nodes.at(n)->commands())
        out << QString::fromUtf8(d.bytes);
    return out;
}

// The picture is placed in the home folder and not in the user folder, so it does not count among
// the files that applying a background creates.
QString TestWallVirScreen::picture(int w, int h)
{
    return QuadrantPicture::file(m_env->homeDir(), w, h);
}

void TestWallVirScreen::widgetAndBoundaries()
{
    auto s = screen();
    QCOMPARE(s->objectName(), QStringLiteral("scenePreviewWidget"));
    QCOMPARE(s->size(), QSize(400, 300));
    // The lists hold the start of each row or column plus the end of the last: two rows of 1080
    // give 0, 1080, 2160.
    QCOMPARE(s->rowBoundaries(), (QList<int>{0, 1080, 2160}));
    QCOMPARE(s->columnBoundaries(), (QList<int>{0, 1920, 3840}));
    // Cells of other widths: the column starts follow row 0, the row starts column 0.
    QCOMPARE(m_db->mainExec("UPDATE dp_wall_node SET width = 1000 WHERE wall_id = 7 AND col = 0 AND row = 0;"
                            "UPDATE dp_wall_node SET height = 500 WHERE wall_id = 7 AND row = 1 AND col = 0"),
             0);
    // The boundaries are worked out from the stored cells when the wall is opened, so it has to be
    // opened again. Columns: 0, 1000, 1000 + 1920 = 2920. Rows: 0, 1080, 1080 + 500 = 1580.
    s->setWallInfo(1, kWall, QString());
    QCOMPARE(s->rowBoundaries(), (QList<int>{0, 1080, 1580}));
    QCOMPARE(s->columnBoundaries(), (QList<int>{0, 1000, 2920}));
}

void TestWallVirScreen::importRefusals_data()
{
    QTest::addColumn<int>("nodeType");
    QTest::addColumn<QString>("file"); // "good", "missing", "broken"
    QTest::addColumn<QString>("message");
    // Both the model and the file are wrong here, and the model's message is expected. This fixes
    // the order: the model is checked before the file.
    QTest::newRow("model not 53, missing file") << 50 << "missing" << "该节点类型不支持底图";
    QTest::newRow("missing file") << 53 << "missing" << "加载底图失败，文件不存在";
    QTest::newRow("not a picture") << 53 << "broken" << "加载底图失败，图片分辨率过大或者图片异常";
    // 765 bytes whose header claims 3.6 GB decoded, or one row past 64 Mpx: refused from
    // the header, nothing decoded.
    QTest::newRow("header claims 30000 x 30000") << 53 << "30000x30000" << "加载底图失败，图片分辨率过大或者图片异常";
    // 8192 x 8192 is 67108864 pixels; the additional row makes 67117056. The header must be
    // refused just past that limit, with the same message as a broken picture.
    QTest::newRow("header claims 8192 x 8193") << 53 << "8192x8193" << "加载底图失败，图片分辨率过大或者图片异常";
    QTest::newRow("good") << 53 << "good" << "";
}

void TestWallVirScreen::importRefusals()
{
    QFETCH(int, nodeType);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QCOMPARE(m_db->mainExec(QStringLiteral("UPDATE dp_wall SET node_type = %1 WHERE id = 7").arg(nodeType)), 0);
    // No file of this name is created, so the path serves the "missing" rows as it is.
    QString path = m_env->homeDir() + "/none.jpg";
    if (file == "broken") {
        path = m_env->homeDir() + "/broken.jpg";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content begins with the bytes of a JPEG file, so a check of the first bytes alone
        // would accept it. Only decoding shows that it is no picture.
        f.write("\xff\xd8\xff not really a picture");
    } else if (file == "good") {
        // This branch and the "broken" one come before the search for an "x", which marks the rows
        // that give a size as width x height.
        path = picture();
    } else if (file.contains('x')) {
        path = m_env->homeDir() + "/claims.jpg";
        const QByteArray bytes = jpegClaiming(file.section('x', 0, 0).toInt(), file.section('x', 1, 1).toInt());
        QVERIFY(!bytes.isEmpty());
        QVERIFY(writeFile(path, bytes));
    }
    auto s = screen();
    // Taken after the widget has been built, so that only the import counts towards the growth.
    const qint64 residentBefore = residentKb();
    const bool measured = resetPeakResident();
    s->setBackgroundImage(path);
    if (measured && kResidentSizeMeaningful) {
        // The limit is 200 MB. Decoding 8192 x 8193 at four bytes a pixel would need about 268 MB,
        // so even the smaller of the two false headers would exceed it if it were decoded.
        const qint64 grownKb = peakResidentKb() - residentBefore;
        QVERIFY2(grownKb < 200 * 1024, qPrintable(QString::number(grownKb)));
    }
    // The recorded prompts have the form title, bar, text. A good picture is imported without any
    // message.
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{"提示|" + message});
    // After a refusal neither the picture used for applying nor the one drawn in the preview may
    // be set; after a good import both are.
    QCOMPARE(s->sourcePicture().isNull(), !message.isEmpty());
    QCOMPARE(s->shownPicture().isNull(), !message.isEmpty());
}

void TestWallVirScreen::applyRefusals_data()
{
    QTest::addColumn<int>("nodeType");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QString>("message");
    QTest::newRow("no picture") << 53 << false << "背景图片不存在";
    // No picture is imported here either, yet the model's message is expected: applying also
    // checks the model first.
    QTest::newRow("model not 53") << 12 << false << "该节点类型不支持底图";
}

void TestWallVirScreen::applyRefusals()
{
    QFETCH(int, nodeType);
    QFETCH(bool, imported);
    QFETCH(QString, message);
    QCOMPARE(m_db->mainExec(QStringLiteral("UPDATE dp_wall SET node_type = %1 WHERE id = 7").arg(nodeType)), 0);
    auto s = screen();
    if (imported)
        s->setBackgroundImage(picture());
    QSignalSpy set(s.get(), &WallVirScreen::signalSetBackground);
    s->applyBackground();
    QCOMPARE(messages(), QStringList{"提示|" + message});
    QCOMPARE(set.count(), 0);
    // A refused apply must leave nothing behind: no signal, no file and no stored path.
    QVERIFY(!QFileInfo::exists(bkDir() + "/wall_bk_7_.jpg"));
    QCOMPARE(m_db->mainRows("SELECT pic_path FROM dp_wall WHERE id = 7"), QStringList{""});
}

// Each decoder receives its quarter of the picture under the picture command as
// "logo.jpg"; the files, the stored paths, the signal and one "设置成功" after the last.
void TestWallVirScreen::applyOnTwoByTwoWall()
{
    // The decoders listen before anything is applied, because the uploads start within
    // applyBackground.
    for (int n = 11; n <= 14; ++n)
        addNode(n);
    bind(kWall, 11, 0, 0);
    bind(kWall, 12, 0, 1);
    bind(kWall, 13, 1, 0);
    bind(kWall, 14, 1, 1);
    auto s = screen();
    s->setBackgroundImage(picture());
    QVERIFY(messages().isEmpty());
    ShowCounter shows;
    s->loadingDialog()->installEventFilter(&shows);
    QSignalSpy set(s.get(), &WallVirScreen::signalSetBackground);
    QVERIFY(guarded(*s, [&] { s->applyBackground(); }));
    // One showing for the whole batch of four uploads, not one per decoder.
    QCOMPARE(shows.shows, 1);
    QVERIFY(!s->loadingDialog()->isVisible());
    QCOMPARE(messages(), QStringList{"提示|设置成功"});

    // The main picture is stretched to the full wall, 2 x 1920 by 2 x 1080, whatever the size of
    // the import. The client copy below is the same shape at a width of 1280.
    QCOMPARE(QImage(bkDir() + "/wall_bk_7_.jpg").size(), QSize(3840, 2160));
    QCOMPARE(QImage(bkDir() + "/client_wall_bk_7_.jpg").size(), QSize(1280, 720));
    QCOMPARE(m_db->mainRows("SELECT pic_path || '|' || client_pic_path FROM dp_wall WHERE id = 7"),
             QStringList{"bk/wall_bk_7_.jpg|bk/client_wall_bk_7_.jpg"});
    QCOMPARE(set.count(), 1);
    // The arguments are type, id, address, main path and client path. The address is empty for a
    // wall, and the paths are relative to the user folder, just as they are stored.
    QCOMPARE(set.first(), (QList<QVariant>{1, kWall, QString(), QString("bk/wall_bk_7_.jpg"),
                                           QString("bk/client_wall_bk_7_.jpg")}));
    // The row and column of hosts 11 to 14, in the order of the bind calls above.
    const int rows[] = {0, 0, 1, 1};
    const int cols[] = {0, 1, 0, 1};
    for (int n = 11; n <= 14; ++n) {
        const int row = rows[n - 11];
        const int col = cols[n - 11];
        // The bytes are complete only once the sender has closed the connection, so decoding waits
        // for that.
        QVERIFY(m_nodes[n]->waitTcpClosed(9720, 1));
        const QList<FakeFileFrame> got = files(n);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].command, FileMsgHeader::kCmdPicture);
        QCOMPARE(got[0].name, QStringLiteral("logo.jpg"));
        const QString piecePath = bkDir() + QStringLiteral("/wall_bk_7_%1_%2_.jpg").arg(row).arg(col);
        QFile piece(piecePath);
        QVERIFY(piece.open(QIODevice::ReadOnly));
        // The decoder must receive the stored piece byte for byte; encoding it a second time for
        // the upload would give other bytes.
        QCOMPARE(got[0].content, piece.readAll());
        const QImage image = QImage::fromData(got[0].content, "JPG");
        QCOMPARE(image.size(), QSize(1920, 1080));
        // JPEG changes colours slightly, so they are compared with a tolerance. The centre and two
        // points 10 pixels inside the corners show that the piece was cut at the cell's edges and
        // holds no strip of its neighbour.
        QVERIFY2(near(image.pixelColor(960, 540), kQuadrant[row][col]), qPrintable(piecePath));
        QVERIFY(near(image.pixelColor(10, 10), kQuadrant[row][col]));
        QVERIFY(near(image.pixelColor(1910, 1070), kQuadrant[row][col]));
    }
}

// Three bound cells, one decoder not listening: one message after the third report,
// naming that decoder; the paths are stored all the same.
void TestWallVirScreen::failedUploadIsReported()
{
    addNode(11);
    addNode(12);
    // The node exists but its picture port is closed, so the connection is refused. The cell (1,
    // 1) is not bound at all, which is a different case: it takes no part in the upload.
    addNode(13, FakeNode::TcpMode::NotListening);
    bind(kWall, 11, 0, 0);
    bind(kWall, 12, 0, 1);
    bind(kWall, 13, 1, 0);
    auto s = screen();
    s->setBackgroundImage(picture());
    QSignalSpy reported(s->uploads(), &UploadBatch::reported);
    // Counted before the uploads start, as the number to which the process must return.
    const int threads = processThreadCount();
    QVERIFY(guarded(*s, [&] { s->applyBackground(); }));
    // One report for each bound cell, the failed one included. If a failure did not report, the
    // batch would never be complete.
    QCOMPARE(reported.count(), 3);
    // Every worker is released once it reported.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The threads end shortly after their reports, so the count is polled and not read once.
    QTRY_COMPARE_WITH_TIMEOUT(processThreadCount(), threads, 10000);
    QCOMPARE(messages(), QStringList{"提示|底图上传失败：" + host(13)});
    QCOMPARE(m_db->mainRows("SELECT pic_path FROM dp_wall WHERE id = 7"), QStringList{"bk/wall_bk_7_.jpg"});
    QVERIFY(m_nodes[11]->waitTcpClosed(9720, 1));
    QVERIFY(m_nodes[12]->waitTcpClosed(9720, 1));
    QCOMPARE(files(11).size(), 1);
    QCOMPARE(files(12).size(), 1);
    // No piece is cut for the cell without an address.
    QVERIFY(!QFileInfo::exists(bkDir() + "/wall_bk_7_1_1_.jpg"));
    // A later report changes nothing.
    s->sendFinish(true);
    // The batch is finished by now, so one more report must not show a second message.
    QVERIFY(messages().isEmpty());
}

// A wall wider than 30720 (nine screens of 3840, as the creation dialog makes it): the
// picture is stored at half the width and height, the pieces are cut at half the
// coordinates and scaled back up to the cell size.
void TestWallVirScreen::largeWallIsHalved()
{
    addNode(11);
    addNode(12);
    // 9 x 3840 = 34560 pixels, past the limit of 30720. The four cells made with the wall are
    // deleted because their size and places no longer fit.
    QString sql = "UPDATE dp_wall SET rows = 1, cols = 9, ledw = 34560, ledh = 1080, unitw = 3840, unith = 1080"
                  " WHERE id = 7;"
                  "DELETE FROM dp_wall_node WHERE wall_id = 7;";
    for (int col = 0; col < 9; ++col)
        sql += QStringLiteral("INSERT INTO dp_wall_node (ip, wall_id, row, col, width, height)"
                              " VALUES ('', 7, 0, %1, 3840, 1080);")
                   .arg(col);
    QCOMPARE(m_db->mainExec(sql), 0);
    // Only the first and the last screen get an address, so just two pieces are cut and sent.
    bind(kWall, 11, 0, 0);
    bind(kWall, 12, 0, 8);
    auto s = screen();
    QCOMPARE(s->columnBoundaries().size(), 10);
    QCOMPARE(s->columnBoundaries().last(), 34560);
    s->setBackgroundImage(picture());
    QVERIFY(guarded(*s, [&] { s->applyBackground(); }));
    QCOMPARE(messages(), QStringList{"提示|设置成功"});
    // Half of 34560 x 1080. The client copy has no part in this check.
    QCOMPARE(QImage(bkDir() + "/wall_bk_7_.jpg").size(), QSize(17280, 540));
    // The first screen lies in the picture's left half, the last in its right half.
    const int cols[] = {0, 8};
    for (int half = 0; half < 2; ++half) {
        const QImage piece(bkDir() + QStringLiteral("/wall_bk_7_0_%1_.jpg").arg(cols[half]));
        // The piece is cut at 1920 x 540 from the halved picture and then enlarged, so the decoder
        // still gets its full screen size. Column 8 covers 30720 to 34560 of the wall, which is
        // 15360 to 17280 in the halved picture.
        QCOMPARE(piece.size(), QSize(3840, 1080));
        // The upper quarter of the piece is the picture's top row, the lower its bottom row.
        QVERIFY(near(piece.pixelColor(1920, 200), kQuadrant[0][half]));
        // The colours change at the middle of the height, 540; the points at 200 and 880 lie on
        // either side of it.
        QVERIFY(near(piece.pixelColor(1920, 880), kQuadrant[1][half]));
    }
}

void TestWallVirScreen::cellOfAnotherSize_data()
{
    QTest::addColumn<int>("timing");
    QTest::addColumn<QSize>("size");
    // With timing 0 the decoder gets a picture of the full unit size with the piece in it; with
    // timing 1 the picture is only as large as the cell.
    QTest::newRow("timing 0: a black unit") << 0 << QSize(1920, 1080);
    QTest::newRow("timing 1: the piece alone") << 1 << QSize(960, 540);
}

// A 960 x 540 cell of a wall whose unit is 1920 x 1080.
void TestWallVirScreen::cellOfAnotherSize()
{
    QFETCH(int, timing);
    QFETCH(QSize, size);
    addNode(11);
    // The wall shrinks to the single cell (0, 0). Its size is set to half the unit in both
    // directions, while the unit itself stays as the wall was made.
    QCOMPARE(m_db->mainExec(QStringLiteral("UPDATE dp_wall SET rows = 1, cols = 1, ledw = 960, ledh = 540, timing = %1 "
                                           "WHERE id = 7;"
                                           "DELETE FROM dp_wall_node WHERE wall_id = 7 AND (row = 1 OR col = 1);"
                                           "UPDATE dp_wall_node SET width = 960, height = 540 WHERE wall_id = 7")
                                .arg(timing)),
             0);
    bind(kWall, 11, 0, 0);
    auto s = screen();
    s->setBackgroundImage(picture());
    QVERIFY(guarded(*s, [&] { s->applyBackground(); }));
    QCOMPARE(messages(), QStringList{"提示|设置成功"});
    QVERIFY(m_nodes[11]->waitTcpClosed(9720, 1));
    // If nothing was received, value(0) gives an empty entry and the size check below fails, where
    // an index would end the program.
    const QImage piece = QImage::fromData(files(11).value(0).content, "JPG");
    QCOMPARE(piece.size(), size);
    // The whole picture sits in the top-left 960 x 540.
    QVERIFY(near(piece.pixelColor(100, 100), kQuadrant[0][0]));
    // The colours of the 960 x 540 area change at 480 and 270, so this point lies in the lower
    // right quadrant and shows that the picture was not cut off.
    QVERIFY(near(piece.pixelColor(860, 440), kQuadrant[1][1]));
    // The three points lie to the right of the piece, below it, and in the far corner. Anything
    // but black there would mean that the piece was stretched or repeated.
    if (timing == 0) {
        QVERIFY(near(piece.pixelColor(1500, 200), Qt::black));
        QVERIFY(near(piece.pixelColor(200, 900), Qt::black));
        QVERIFY(near(piece.pixelColor(1900, 1060), Qt::black));
    }
}

// No cell has an address: the paths are stored and the signal goes, but there is nothing
// to upload, so no busy indicator and no message.
void TestWallVirScreen::cellsWithoutAddress()
{
    // No cell is bound, so the addresses stay as empty as init() left them.
    auto s = screen();
    s->setBackgroundImage(picture());
    ShowCounter shows;
    s->loadingDialog()->installEventFilter(&shows);
    QSignalSpy set(s.get(), &WallVirScreen::signalSetBackground);
    QVERIFY(guarded(*s, [&] { s->applyBackground(); }));
    QCOMPARE(set.count(), 1);
    QCOMPARE(m_db->mainRows("SELECT pic_path || '|' || client_pic_path FROM dp_wall WHERE id = 7"),
             QStringList{"bk/wall_bk_7_.jpg|bk/client_wall_bk_7_.jpg"});
    // With nothing to upload no report would ever arrive, so an indicator shown here would have
    // nothing to close it.
    QCOMPARE(shows.shows, 0);
    QVERIFY(messages().isEmpty());
    QVERIFY(!QFileInfo::exists(bkDir() + "/wall_bk_7_0_0_.jpg"));
}

void TestWallVirScreen::clearWall()
{
    for (int n = 11; n <= 14; ++n)
        addNode(n);
    bind(kWall, 11, 0, 0);
    bind(kWall, 12, 0, 1);
    bind(kWall, 13, 1, 0);
    bind(kWall, 14, 1, 1);
    // The paths are written straight to the database. The files need not exist, as the test only
    // follows the two columns.
    QCOMPARE(SQLiteDB::WallTable().updatePic(kWall, "bk/a.jpg", "bk/b.jpg"), 0);
    auto s = screen();
    s->setBackgroundImage(picture());
    QSignalSpy cleared(s.get(), &WallVirScreen::signalClearBackground);
    s->clearBackground();
    QCOMPARE(messages(), QStringList{"提示|清除成功"});
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(cleared.first(), (QList<QVariant>{1, kWall, QString()}));
    // A lone bar means that both columns are empty texts. If one were NULL, SQLite would make the
    // whole joined value NULL and the bar would be missing.
    QCOMPARE(m_db->mainRows("SELECT pic_path || '|' || client_pic_path FROM dp_wall WHERE id = 7"), QStringList{"|"});
    QVERIFY(s->sourcePicture().isNull());
    QVERIFY(s->shownPicture().isNull());
    for (int n = 11; n <= 14; ++n) {
        // The command travels as a datagram and may arrive after clearBackground has returned, so
        // the test waits before reading it.
        QVERIFY(m_nodes[n]->waitCommands(1));
        // The comparison is with the whole list, so a command sent twice would fail as well.
        QCOMPARE(commands(n), QStringList{R"({"cmd":"clearbgimage"})"});
    }
}

// Opening a wall without a picture after one with a picture shows none.
void TestWallVirScreen::pictureNotCarriedOver()
{
    // QImage::save does not create folders, and cleanup() has removed the user folder after the
    // test before.
    QVERIFY(QDir().mkpath(bkDir()));
    QImage image(picture());
    QVERIFY(image.save(bkDir() + "/wall_bk_7_.jpg"));
    // The client copy is made half as wide so that the two checks below can tell which stored file
    // went into which picture.
    QVERIFY(image.scaledToWidth(200).save(bkDir() + "/client_wall_bk_7_.jpg"));
    QCOMPARE(SQLiteDB::WallTable().updatePic(kWall, "bk/wall_bk_7_.jpg", "bk/client_wall_bk_7_.jpg"), 0);
    auto s = screen();
    QCOMPARE(s->sourcePicture().size(), QSize(400, 300));
    QCOMPARE(s->shownPicture().size(), QSize(200, 150));
    // The same widget is used again on purpose: a new one would have no old picture to keep.
    s->setWallInfo(1, kOtherWall, QString());
    QVERIFY(s->sourcePicture().isNull());
    QVERIFY(s->shownPicture().isNull());
}

void TestWallVirScreen::storedPathsStayInUserFolder_data()
{
    QTest::addColumn<QString>("stored"); // %1: the user folder
    QTest::addColumn<bool>("loaded");
    QTest::newRow("below the user folder") << "bk/x.jpg" << true;
    QTest::newRow("parent folder") << "../x.jpg" << false;
    // This path starts inside the permitted folder and leaves it later, so looking only at its
    // beginning would not be enough.
    QTest::newRow("through bk") << "bk/../../x.jpg" << false;
    // The absolute path names the very file that the first row loads. It is refused for its form,
    // not for its place.
    QTest::newRow("absolute") << "%1/bk/x.jpg" << false;
}

void TestWallVirScreen::storedPathsStayInUserFolder()
{
    QFETCH(QString, stored);
    QFETCH(bool, loaded);
    const QString user = GlobalData::instance()->userDir();
    QVERIFY(QDir().mkpath(bkDir()));
    const QImage image(picture());
    QVERIFY(image.save(bkDir() + "/x.jpg"));
    // A real picture is placed outside the folder. Without it, the refused rows would also pass
    // simply because the file was missing.
    QVERIFY(image.save(user + "/../x.jpg"));
    const QString path = stored.contains("%1") ? stored.arg(user) : stored;
    if (!loaded) {
        // One line per refused path: the main picture and the client copy.
        const QString line = "background picture not loaded, missing or outside the user folder: " + path;
        // The expected warnings must be announced before the screen loads the paths. Qt Test fails
        // the function if an announced message does not come, so both lines are required and not
        // merely tolerated.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    }
    QCOMPARE(m_db->mainExec(QStringLiteral("UPDATE dp_wall SET pic_path = '%1', client_pic_path = '%1' WHERE id = 7")
                                .arg(path)),
             0);
    // The paths are loaded while the screen is being opened, so the database row had to be changed
    // before this.
    auto s = screen();
    QCOMPARE(!s->sourcePicture().isNull(), loaded);
    QCOMPARE(!s->shownPicture().isNull(), loaded);
    // The file lies beside the user folder, where the removal in cleanup() does not reach it.
    QFile::remove(user + "/../x.jpg");
}

// The whole picture scaled to the output, one upload, the output's row and the signal of
// type 0; clearing tells the output and empties the row.
void TestWallVirScreen::matrixOutput()
{
    addNode(15);
    OutputNode node;
    // Fields not set below stay zero. As with the wall structs, this relies on the node being
    // plain data.
    std::memset(&node, 0, sizeof node);
    std::strcpy(node.ip, host(15).toLatin1().constData());
    node.id = 15;
    node.dev_model = 53;
    node.width = 1920;
    node.height = 1200;
    QCOMPARE(SQLiteDB::OutputTable().insertNode(node), 0);
    // The output is stored in two places: as a node with its model and size, and as a member of
    // the matrix, whose row receives the picture paths.
    QCOMPARE(addMatrix(kMatrix, {node.ip}), 0);
    auto s = screen(0, kMatrix, host(15));
    // Shows that the node was found by its address; the model is what permits a background at all.
    QCOMPARE(s->output().dev_model, 53);
    s->setBackgroundImage(picture());
    QSignalSpy set(s.get(), &WallVirScreen::signalSetBackground);
    QVERIFY(guarded(*s, [&] { s->applyBackground(); }));
    QCOMPARE(messages(), QStringList{"提示|设置成功"});
    const QString main = QStringLiteral("matrix_bk_3_%1_.jpg").arg(host(15));
    const QString client = QStringLiteral("client_matrix_bk_3_%1_.jpg").arg(host(15));
    QCOMPARE(QImage(bkDir() + "/" + main).size(), QSize(1920, 1200));
    // The client copy keeps the shape of the output: at a width of 1280 the height is 1200 * 1280
    // / 1920 = 800.
    QCOMPARE(QImage(bkDir() + "/" + client).size(), QSize(1280, 800));
    QCOMPARE(set.count(), 1);
    // Type 0 marks an output, and here the address is filled in, because the matrix id alone does
    // not tell which output is meant.
    QCOMPARE(set.first(), (QList<QVariant>{0, kMatrix, host(15), "bk/" + main, "bk/" + client}));
    QCOMPARE(m_db->mainRows("SELECT pic_path || '|' || client_pic_path FROM dp_matrix_outputs"),
             QStringList{"bk/" + main + "|bk/" + client});
    QVERIFY(m_nodes[15]->waitTcpClosed(9720, 1));
    const QList<FakeFileFrame> got = files(15);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].command, FileMsgHeader::kCmdPicture);
    QCOMPARE(got[0].name, QStringLiteral("logo.jpg"));
    QFile file(bkDir() + "/" + main);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // As for a wall, the stored file itself is sent. An output has no separate pieces, so this is
    // the main picture.
    QCOMPARE(got[0].content, file.readAll());

    // Clearing is tested on the same widget right after applying, so there are a picture and
    // stored paths to remove.
    QSignalSpy cleared(s.get(), &WallVirScreen::signalClearBackground);
    s->clearBackground();
    QCOMPARE(messages(), QStringList{"提示|清除成功"});
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(cleared.first(), (QList<QVariant>{0, kMatrix, host(15)}));
    QVERIFY(m_nodes[15]->waitCommands(1));
    QCOMPARE(commands(15), QStringList{R"({"cmd":"clearbgimage"})"});
    QCOMPARE(m_db->mainRows("SELECT pic_path || '|' || client_pic_path FROM dp_matrix_outputs"), QStringList{"|"});
    QVERIFY(s->sourcePicture().isNull());
    QVERIFY(s->shownPicture().isNull());
}

// A stored output size far beyond any screen: the picture is scaled to the largest unit
// screen, not to the stored size.
void TestWallVirScreen::matrixOutputSizeBounded()
{
    addNode(15);
    OutputNode node;
    std::memset(&node, 0, sizeof node);
    std::strcpy(node.ip, host(15).toLatin1().constData());
    node.id = 15;
    node.dev_model = 53;
    node.width = 40000;
    node.height = 30000;
    QCOMPARE(SQLiteDB::OutputTable().insertNode(node), 0);
    QCOMPARE(addMatrix(kMatrix, {node.ip}), 0);
    auto s = screen(0, kMatrix, host(15));
    // The limit already applies to the output data read on opening, before a picture is imported.
    // Width and height are each cut to their own maximum, so the 4 : 3 shape of the stored size is
    // not kept.
    QCOMPARE(s->output().width, 3840);
    QCOMPARE(s->output().height, 2160);
    s->setBackgroundImage(picture());
    QVERIFY(guarded(*s, [&] { s->applyBackground(); }));
    QCOMPARE(messages(), QStringList{"提示|设置成功"});
    const QString main = QStringLiteral("matrix_bk_3_%1_.jpg").arg(host(15));
    // At the stored size of 40000 x 30000 a picture with four bytes a pixel would take 4.8 GB.
    QCOMPARE(QImage(bkDir() + "/" + main).size(), QSize(3840, 2160));
    QVERIFY(m_nodes[15]->waitTcpClosed(9720, 1));
}

// An output whose address is not IPv4: apply does nothing and says nothing; clear only
// empties the preview.
void TestWallVirScreen::matrixOutputWithInvalidAddress()
{
    OutputNode node;
    std::memset(&node, 0, sizeof node);
    std::strcpy(node.ip, "10.0.0");
    node.id = 20;
    // The model is the accepted one, so the address is the only reason left for refusing.
    node.dev_model = 53;
    node.width = 1920;
    node.height = 1080;
    QCOMPARE(SQLiteDB::OutputTable().insertNode(node), 0);
    QCOMPARE(addMatrix(kMatrix, {"10.0.0"}), 0);
    // Paths are stored beforehand so that the last check can show that neither applying nor
    // clearing touched the row.
    QCOMPARE(m_db->mainExec("UPDATE dp_matrix_outputs SET pic_path = 'bk/p.jpg', client_pic_path = 'bk/c.jpg'"), 0);
    auto s = screen(0, kMatrix, "10.0.0");
    s->setBackgroundImage(picture());
    QSignalSpy set(s.get(), &WallVirScreen::signalSetBackground);
    QSignalSpy cleared(s.get(), &WallVirScreen::signalClearBackground);
    QVERIFY(guarded(*s, [&] { s->applyBackground(); }));
    QVERIFY(messages().isEmpty());
    QCOMPARE(set.count(), 0);
    // The list is also empty if the folder was never created, so both outcomes count as nothing
    // written.
    QVERIFY(QDir(bkDir()).entryList(QDir::Files).isEmpty());
    s->clearBackground();
    QVERIFY(messages().isEmpty());
    QCOMPARE(cleared.count(), 0);
    QVERIFY(s->sourcePicture().isNull());
    // The preview is empty by now, but the stored path stays, since clearing did not get as far as
    // the database.
    QCOMPARE(m_db->mainRows("SELECT pic_path FROM dp_matrix_outputs"), QStringList{"bk/p.jpg"});
}

// A 2 x 2 wall without a picture in 400 x 300: the fill, the grid at x 200 and y 150, and
// the frame; the grab is kept for CI.
void TestWallVirScreen::drawing()
{
    auto s = screen();
    // Grabbing renders the widget without showing it, at its default size of 400 x 300.
    const QImage grab = s->grab().toImage();
    QVERIFY(keepArtifact(grab, "wallvirscreen-2x2.png"));
    QCOMPARE(grab.size(), QSize(400, 300));
    // This point and the next are the centres of two opposite cells, away from grid and frame.
    QCOMPARE(grab.pixelColor(100, 75), QColor(210, 226, 241));
    QCOMPARE(grab.pixelColor(300, 225), QColor(210, 226, 241));
    // The wall is scaled to the widget: the column boundary at 1920 of 3840 falls on x = 200, and
    // the row boundary at 1080 of 2160 on y = 150. Each line is checked on both sides of the
    // crossing.
    QCOMPARE(grab.pixelColor(200, 75), QColor(170, 255, 255));
    QCOMPARE(grab.pixelColor(200, 225), QColor(170, 255, 255));
    QCOMPARE(grab.pixelColor(100, 150), QColor(170, 255, 255));
    QCOMPARE(grab.pixelColor(300, 150), QColor(170, 255, 255));
    // The frame lies on the outermost pixels, 0 and 399 across and 0 and 299 down, so a frame
    // drawn one pixel too large would lose its right and bottom sides.
    QCOMPARE(grab.pixelColor(0, 75), QColor(100, 100, 100));
    QCOMPARE(grab.pixelColor(100, 0), QColor(100, 100, 100));
    QCOMPARE(grab.pixelColor(399, 75), QColor(100, 100, 100));
    QCOMPARE(grab.pixelColor(100, 299), QColor(100, 100, 100));
    // Off the grid lines: fill.
    QCOMPARE(grab.pixelColor(205, 75), QColor(210, 226, 241));
    // Five pixels beside a line the fill must be back, which limits how thick the grid may be
    // drawn.
    QCOMPARE(grab.pixelColor(100, 155), QColor(210, 226, 241));
}

// The preview and its dialog are widgets, so a full QApplication is needed here, unlike in the
// test of the command texts.
VELSTRO_ISOLATED_TEST_MAIN(TestWallVirScreen, QApplication)
#include "tst_wallvirscreen.moc"
