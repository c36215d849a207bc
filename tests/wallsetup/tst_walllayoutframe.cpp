// The background page against a 2 x 2 wall of 1920 x 1080 cells bound to fake decoders
// on 127.0.82.2-.5 (pictures on TCP 9720, commands on UDP 6004) and a matrix output on
// .6: the frame's layout and presses, the relays, the import through the file prompt,
// apply and clear through the page's buttons, the node-type refusal, and screenshots of
// both page pop-ups on a 1920 x 1080 page.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/outputtable.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "net/filetcpthread.h"
#include "wall/wallvirscreen.h"
#include "wallsetup/allgridsettingframe.h"
#include "wallsetup/walllayoutframe.h"
#include "widgets/progressdialog.h"

#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "infoprompt.h"
#include "netns.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace {

const int kBlock = FakeNodeBlock::BackgroundPage;
const int kWall = 7;
const int kMatrix = 3;

QString host(int n)
{
    return FakeNode::address(kBlock, n);
}

// Signals and database rows carry paths relative to the user folder, such as "bk/wall_bk_7_.jpg";
// this gives the absolute folder for checking the files on disk.
QString bkDir()
{
    return GlobalData::instance()->userDir() + "/bk";
}

// Finds the button by object name and returns null when there is none. formAndLayout checks the
// three names; the other tests click the result directly.
QPushButton *button(WallLayoutFrame &frame, const char *name)
{
    return frame.layoutWidget()->findChild<QPushButton *>(name);
}

} // namespace

// QtTest runs init() before and cleanup() after every test slot, so each test starts with a new
// database holding the one wall and with no nodes, and none depends on the order of the others.
class TestWallLayoutFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void formAndLayout();
    void pressesOutsideClose();
    void wallInfoAndRelays();
    void importAsksForAPicture();
    void applyOnTwoByTwoWall();
    void clearSkipsUnboundCell();
    void matrixOutput();
    void nodeTypeRefused();
    void screenshots();

private:
    void bind(int n, int row, int col);
    void addNode(int n);
    // Clicks a button whose slot may run the busy indicator modally; a bounded watchdog
    // hides it and reports false when the uploads never report.
    bool clickGuarded(WallLayoutFrame &frame, QPushButton *b);
    QStringList messages();
    QList<FakeFileFrame> files(int n) const;
    QStringList commands(int n) const;
    // A picture of four coloured quadrants as a PNG file, written at test time.
    QString picture();

    // Declared first and so destroyed last, after the database, the nodes and the prompt.
    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
    std::map<int, std::unique_ptr<FakeNode>> m_nodes;
    InfoPrompt m_prompt;
};

void TestWallLayoutFrame::initTestCase()
{
    // The user folder is read once, from HOME, when GlobalData is made.
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    // Fails if GlobalData was made before TestEnv set up the home folder. This matters beyond the
    // paths: cleanup() deletes userDir() recursively, and a failure here keeps the tests, and with
    // them cleanup(), from running.
    QCOMPARE(GlobalData::instance()->userDir().left(m_env->homeDir().size()), m_env->homeDir());
    UIData::instance()->setLanguage(0);
    // From here on messages and file dialogs are recorded in m_prompt instead of waiting for a
    // user. The pointer is taken back in cleanupTestCase(), before the member is destroyed.
    Prompt::install(&m_prompt);
}

void TestWallLayoutFrame::init()
{
    m_db.reset(new FreshDb);
    WallData wall = wall2x2(kWall);
    // Import, apply and clear work for this type; nodeTypeRefused changes the stored row to 51 to
    // get the refusal.
    wall.node_type = 53;
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    // The prompt lives for the whole run, so records of the previous test have to go. An empty
    // fileAnswer stands for a cancelled file dialog.
    m_prompt.shown.clear();
    m_prompt.fileDialogs.clear();
    m_prompt.fileAnswer.clear();
}

void TestWallLayoutFrame::cleanup()
{
    // Objects handed to deleteLater() are destroyed now, while the nodes and the database still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_nodes.clear();
    m_db.reset();
    // Removes the generated pictures as well. nodeTypeRefused expects no wall_bk_7_.jpg, a file
    // that applyOnTwoByTwoWall writes.
    QDir(GlobalData::instance()->userDir()).removeRecursively();
}

void TestWallLayoutFrame::cleanupTestCase()
{
    Prompt::install(nullptr);
}

// Gives cell (row, col) of the wall to the decoder at host(n). A failed check returns only from
// this helper: the test is marked as failed, but its body goes on.
void TestWallLayoutFrame::bind(int n, int row, int col)
{
    QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWall, host(n).toLatin1().constData(), row, col), 0);
}

void TestWallLayoutFrame::addNode(int n)
{
    auto node = std::make_unique<FakeNode>(host(n));
    QVERIFY(node->listenTcp(9720));
    QVERIFY(node->listenCommands());
    // Stored only once both listeners are up, so after a failed check m_nodes has no entry for n.
    m_nodes[n] = std::move(node);
}

bool TestWallLayoutFrame::clickGuarded(WallLayoutFrame &frame, QPushButton *b)
{
    bool timedOut = false;
    QTimer dog;
    dog.setSingleShot(true);
    // The lambda captures locals by reference. That holds because dog is destroyed on return,
    // before timedOut, so it cannot fire later.
    connect(&dog, &QTimer::timeout, [&] {
        timedOut = true;
        // Hiding the busy dialog ends its modal loop, which lets click() return; otherwise a lost
        // upload would hang the whole run.
        frame.layoutWidget()->preview()->loadingDialog()->hide();
    });
    dog.start(30000);
    b->click();
    return !timedOut;
}

// Returns the messages since the last call as "title|text" and empties the record, so a test can
// check each step by itself. Events are processed first to let queued messages arrive.
QStringList TestWallLayoutFrame::messages()
{
    QCoreApplication::processEvents();
    const QStringList shown = m_prompt.shown;
    m_prompt.shown.clear();
    return shown;
}

// Decodes each connection by itself, so a frame has to be complete within one connection. Wait for
// the connection to close before calling this, or the bytes may still be partial. An n without a
// node makes at() throw.
QList<FakeFileFrame> TestWallLayoutFrame::files(int n) const
{
    QList<FakeFileFrame> out;
    for (const FakeTcpConnection &c : m_nodes.at(n)->tcpConnections(9720))
        out += FakeNode::decodeFiles(c.bytes);
    return out;
}

QStringList TestWallLayoutFrame::commands(int n) const
{
    QStringList out;
    for (const FakeDatagram &d : m_nodes.at(n)->commands())
        out << QString::fromUtf8(d.bytes);
    return out;
}

QString TestWallLayoutFrame::picture()
{
    const int w = 400;
    const int h = 300;
    QImage image(w, h, QImage::Format_RGB32);
    const QColor quadrant[2][2] = {{Qt::red, Qt::green}, {Qt::blue, Qt::yellow}};
    // Integer division picks the quadrant, row first: x = 199 gives 398 / 400 = 0 and x = 200
    // gives 1; y = 149 gives 298 / 300 = 0 and y = 150 gives 1. Each quadrant thus matches the
    // wall cell with the same row and column.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, quadrant[y * 2 / h][x * 2 / w]);
    const QString path = m_env->homeDir() + "/import.png";
    // The file is written once and reused by later tests. If saving fails the path is empty, which
    // the prompt treats like a cancelled dialog.
    if (!QFileInfo::exists(path) && !image.save(path, "PNG"))
        return QString();
    return path;
}

void TestWallLayoutFrame::formAndLayout()
{
    QWidget page;
    page.resize(1000, 600);
    WallLayoutFrame frame(&page);
    QCOMPARE(frame.objectName(), QStringLiteral("WallLayoutFrame"));
    QVERIFY(frame.testAttribute(Qt::WA_TranslucentBackground));
    WallLayout *layout = frame.layoutWidget();
    QCOMPARE(layout->objectName(), QStringLiteral("PopWidget"));
    QCOMPARE(layout->preview()->objectName(), QStringLiteral("scenePreviewWidget"));
    QCOMPARE(layout->preview()->parentWidget(), static_cast<QWidget *>(layout));
    QStringList texts;
    for (const char *name : {"importBtn", "applyBtn", "clearBtn"}) {
        QPushButton *b = button(frame, name);
        QVERIFY(b);
        QCOMPARE(b->size(), QSize(100, 28));
        texts << b->text();
    }
    QCOMPARE(texts, (QStringList{"导入", "应用", "清除"}));
    QCOMPARE(layout->findChild<QLabel *>("titleLabel")->text(), QStringLiteral("背景设置"));
    auto *exit = layout->findChild<QToolButton *>("exitBtn");
    QVERIFY(exit && !exit->icon().isNull());
    QCOMPARE(exit->size(), QSize(28, 28));

    // Nine tenths of the frame, centred; the preview takes what the rows leave.
    frame.setGeometry(page.rect());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // 90 % of 1000 x 600 is 900 x 540, which leaves margins of 50 and 30.
    QCOMPARE(layout->geometry(), QRect(50, 30, 900, 540));
    // Odd sizes pin the rounding, which is downwards: 1728.9 x 972.9 becomes 1728 x 972, and the
    // offsets 96.5 and 54.5 become 96 and 54.
    frame.setGeometry(0, 0, 1921, 1081);
    QCOMPARE(layout->geometry(), QRect(96, 54, 1728, 972));
    QVERIFY(layout->preview()->height() > 700);
    QVERIFY(layout->preview()->width() > 1728 - 60);
}

// A press outside the page widget closes the frame; inside, edges included, nothing.
void TestWallLayoutFrame::pressesOutsideClose()
{
    QWidget page;
    page.resize(1000, 600);
    WallLayoutFrame frame(&page);
    frame.setGeometry(page.rect());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(frame.layoutWidget()->geometry(), QRect(50, 30, 900, 540));
    QSignalSpy exits(&frame, &WallLayoutFrame::signalExit);
    // The widget covers x 50 to 949 and y 30 to 569, so the first two points are its opposite
    // corner pixels and the third lies well inside.
    for (const QPoint &p : {QPoint(50, 30), QPoint(949, 569), QPoint(500, 300)})
        QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, p);
    QCOMPARE(exits.count(), 0);
    // One pixel left of the widget; the press at y = 570 below is one pixel under it.
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(49, 300));
    QCOMPARE(exits.count(), 1);
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(500, 570));
    QCOMPARE(exits.count(), 2);
    // The exit button ends in the same signal as a press outside.
    frame.layoutWidget()->findChild<QToolButton *>("exitBtn")->click();
    QCOMPARE(exits.count(), 3);
}

void TestWallLayoutFrame::wallInfoAndRelays()
{
    WallLayoutFrame frame;
    WallVirScreen *preview = frame.layoutWidget()->preview();
    frame.setWallInfo(1, kWall, QString());
    QCOMPARE(preview->wallType(), 1);
    QCOMPARE(preview->wallId(), kWall);
    // Type 1 loads the wall's row: two columns of 1920 give 3840, and 2 x 2 gives four cells.
    QCOMPARE(preview->wall().ledw, 3840);
    QCOMPARE(preview->cells().size(), size_t(4));
    frame.setWallInfo(0, kMatrix, "127.0.82.6");
    QCOMPARE(preview->wallType(), 0);
    QCOMPARE(preview->wallId(), kMatrix);
    QCOMPARE(preview->ip(), QStringLiteral("127.0.82.6"));

    QSignalSpy set(&frame, &WallLayoutFrame::signalSetBackground);
    QSignalSpy clear(&frame, &WallLayoutFrame::signalClearBackground);
    // Emitted by hand, so only the frame's relaying is tested, with no upload or command involved.
    // The arguments are type, id, address, full picture and display copy.
    emit preview->signalSetBackground(0, 3, "127.0.82.6", "bk/a.jpg", "bk/b.jpg");
    emit preview->signalClearBackground(1, 7, QString());
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.first(), (QList<QVariant>{0, 3, "127.0.82.6", "bk/a.jpg", "bk/b.jpg"}));
    QCOMPARE(clear.count(), 1);
    QCOMPARE(clear.first(), (QList<QVariant>{1, 7, QString()}));
}

// "导入" asks for a picture in the home folder; a cancelled dialog changes nothing, a
// chosen file becomes the preview's picture.
void TestWallLayoutFrame::importAsksForAPicture()
{
    WallLayoutFrame frame;
    frame.setWallInfo(1, kWall, QString());
    WallVirScreen *preview = frame.layoutWidget()->preview();
    // init() left fileAnswer empty, so this first click is the cancelled dialog.
    button(frame, "importBtn")->click();
    QCOMPARE(m_prompt.fileDialogs, QStringList{"选择图片|" + QDir::homePath() + "|" + Prompt::pictureFilter()});
    // The dialog starts in the temporary home, not in the home of the user running the tests.
    QCOMPARE(QDir::homePath(), m_env->homeDir());
    QVERIFY(preview->sourcePicture().isNull());
    QVERIFY(messages().isEmpty());
    m_prompt.fileAnswer = picture();
    button(frame, "importBtn")->click();
    QCOMPARE(m_prompt.fileDialogs.size(), 2);
    QCOMPARE(preview->sourcePicture().size(), QSize(400, 300));
    QVERIFY(!preview->shownPicture().isNull());
    QVERIFY(messages().isEmpty());
}

// Import and apply through the buttons: the full picture, the display copy, one piece of
// cell size per decoder under the picture command as "logo.jpg", the relayed signal and
// one "设置成功".
void TestWallLayoutFrame::applyOnTwoByTwoWall()
{
    // Each entry is the host number, the row and the column.
    const int cells[4][3] = {{2, 0, 0}, {3, 0, 1}, {4, 1, 0}, {5, 1, 1}};
    for (const auto &c : cells) {
        addNode(c[0]);
        bind(c[0], c[1], c[2]);
    }
    WallLayoutFrame frame;
    frame.setWallInfo(1, kWall, QString());
    m_prompt.fileAnswer = picture();
    button(frame, "importBtn")->click();
    QSignalSpy set(&frame, &WallLayoutFrame::signalSetBackground);
    // Guarded because applying runs the busy dialog until the uploads have reported.
    QVERIFY(clickGuarded(frame, button(frame, "applyBtn")));
    QCOMPARE(messages(), QStringList{"提示|设置成功"});
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.first(), (QList<QVariant>{1, kWall, QString(), "bk/wall_bk_7_.jpg", "bk/client_wall_bk_7_.jpg"}));
    // The full picture has the wall's size, 2 x 1920 by 2 x 1080, although the source was 400 x
    // 300. The display copy is a third of that each way.
    QCOMPARE(QImage(bkDir() + "/wall_bk_7_.jpg").size(), QSize(3840, 2160));
    QCOMPARE(QImage(bkDir() + "/client_wall_bk_7_.jpg").size(), QSize(1280, 720));
    const QColor quadrant[2][2] = {{Qt::red, Qt::green}, {Qt::blue, Qt::yellow}};
    for (const auto &c : cells) {
        const int n = c[0];
        // The decoder's connection must be closed before its bytes are decoded.
        QVERIFY(m_nodes[n]->waitTcpClosed(9720, 1));
        const QList<FakeFileFrame> got = files(n);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].command, quint32(0x6804));
        QCOMPARE(got[0].name, QStringLiteral("logo.jpg"));
        QFile piece(bkDir() + QStringLiteral("/wall_bk_7_%1_%2_.jpg").arg(c[1]).arg(c[2]));
        QVERIFY(piece.open(QIODevice::ReadOnly));
        // What the decoder received is byte for byte the piece saved on disk under its row and
        // column.
        QCOMPARE(got[0].content, piece.readAll());
        const QImage image = QImage::fromData(got[0].content, "JPG");
        QCOMPARE(image.size(), QSize(1920, 1080));
        // The centre of the piece lies far from the quadrant borders. JPEG is lossy, hence the
        // tolerance of 40 per channel; it still tells the four colours apart and so catches
        // swapped cells.
        const QColor centre = image.pixelColor(960, 540);
        const QColor want = quadrant[c[1]][c[2]];
        QVERIFY2(qAbs(centre.red() - want.red()) < 40 && qAbs(centre.green() - want.green()) < 40 &&
                     qAbs(centre.blue() - want.blue()) < 40,
                 qPrintable(piece.fileName()));
        // Applying uses the picture port alone; no UDP command goes out.
        QVERIFY(commands(n).isEmpty());
    }
    QCOMPARE(m_db->mainRows("SELECT pic_path || '|' || client_pic_path FROM dp_wall WHERE id = 7"),
             QStringList{"bk/wall_bk_7_.jpg|bk/client_wall_bk_7_.jpg"});
    QVERIFY(!frame.layoutWidget()->preview()->loadingDialog()->isVisible());
}

// Cell (0, 1) has no decoder: "clearbgimage" reaches the three others only.
void TestWallLayoutFrame::clearSkipsUnboundCell()
{
    const int cells[3][3] = {{2, 0, 0}, {4, 1, 0}, {5, 1, 1}};
    for (const auto &c : cells) {
        addNode(c[0]);
        bind(c[0], c[1], c[2]);
    }
    addNode(3); // listening, but bound to no cell
    // Puts paths in the row first, so that finding them empty later proves that clearing did it.
    QCOMPARE(SQLiteDB::WallTable().updatePic(kWall, "bk/x.jpg", "bk/y.jpg"), 0);
    WallLayoutFrame frame;
    frame.setWallInfo(1, kWall, QString());
    QSignalSpy cleared(&frame, &WallLayoutFrame::signalClearBackground);
    button(frame, "clearBtn")->click();
    QCOMPARE(messages(), QStringList{"提示|清除成功"});
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(cleared.first(), (QList<QVariant>{1, kWall, QString()}));
    for (const auto &c : cells) {
        QVERIFY(m_nodes[c[0]]->waitCommands(1));
        QCOMPARE(commands(c[0]), QStringList{R"({"cmd":"clearbgimage"})"});
    }
    int seen = 0;
    // Host 3 could have received the command, so an empty list shows that clearing goes by the
    // cell bindings.
    QCOMPARE(commandsUntilFence(*m_nodes[3], &seen), QStringList());
    // In SQL, NULL || text is NULL, so a lone "|" means that both columns hold empty strings.
    QCOMPARE(m_db->mainRows("SELECT pic_path || '|' || client_pic_path FROM dp_wall WHERE id = 7"), QStringList{"|"});
    QVERIFY(frame.layoutWidget()->preview()->sourcePicture().isNull());
}

void TestWallLayoutFrame::matrixOutput()
{
    addNode(6);
    OutputNode node;
    // Zeroes the fields that are not set below, so the inserted row does not depend on stack
    // contents.
    std::memset(&node, 0, sizeof node);
    std::strcpy(node.ip, host(6).toLatin1().constData());
    node.id = 6;
    node.dev_model = 53;
    node.width = 1920;
    node.height = 1080;
    QCOMPARE(SQLiteDB::OutputTable().insertNode(node), 0);
    QCOMPARE(addMatrix(kMatrix, {node.ip}), 0);
    WallLayoutFrame frame;
    // Type 0 needs the address as well as the id, because the background belongs to one output of
    // the matrix.
    frame.setWallInfo(0, kMatrix, host(6));
    m_prompt.fileAnswer = picture();
    button(frame, "importBtn")->click();
    QSignalSpy set(&frame, &WallLayoutFrame::signalSetBackground);
    QVERIFY(clickGuarded(frame, button(frame, "applyBtn")));
    QCOMPARE(messages(), QStringList{"提示|设置成功"});
    // The address is part of the file name, so two outputs of one matrix do not overwrite each
    // other's pictures.
    const QString main = QStringLiteral("matrix_bk_3_%1_.jpg").arg(host(6));
    const QString client = QStringLiteral("client_matrix_bk_3_%1_.jpg").arg(host(6));
    QCOMPARE(main, QStringLiteral("matrix_bk_3_127.0.82.6_.jpg"));
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.first(), (QList<QVariant>{0, kMatrix, host(6), "bk/" + main, "bk/" + client}));
    // The picture has the size of the single output, 1920 x 1080, and goes out as one file.
    QCOMPARE(QImage(bkDir() + "/" + main).size(), QSize(1920, 1080));
    QCOMPARE(QImage(bkDir() + "/" + client).size(), QSize(1280, 720));
    QVERIFY(m_nodes[6]->waitTcpClosed(9720, 1));
    const QList<FakeFileFrame> got = files(6);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].name, QStringLiteral("logo.jpg"));

    QSignalSpy cleared(&frame, &WallLayoutFrame::signalClearBackground);
    button(frame, "clearBtn")->click();
    QCOMPARE(messages(), QStringList{"提示|清除成功"});
    QCOMPARE(cleared.first(), (QList<QVariant>{0, kMatrix, host(6)}));
    QVERIFY(m_nodes[6]->waitCommands(1));
    QCOMPARE(commands(6), QStringList{R"({"cmd":"clearbgimage"})"});
}

// A wall of node type 51: import, apply and clear are each refused and change nothing.
void TestWallLayoutFrame::nodeTypeRefused()
{
    // Has to run before the frame is made and setWallInfo() is called, so the frame meets the
    // changed type.
    QCOMPARE(m_db->mainExec("UPDATE dp_wall SET node_type = 51 WHERE id = 7"), 0);
    addNode(2);
    bind(2, 0, 0);
    QCOMPARE(SQLiteDB::WallTable().updatePic(kWall, "bk/x.jpg", "bk/y.jpg"), 0);
    WallLayoutFrame frame;
    frame.setWallInfo(1, kWall, QString());
    QSignalSpy set(&frame, &WallLayoutFrame::signalSetBackground);
    QSignalSpy cleared(&frame, &WallLayoutFrame::signalClearBackground);
    // A valid picture is on offer, so the import can fail only because of the node type.
    m_prompt.fileAnswer = picture();
    for (const char *name : {"importBtn", "applyBtn", "clearBtn"}) {
        QVERIFY(clickGuarded(frame, button(frame, name)));
        QCOMPARE(messages(), QStringList{"提示|该节点类型不支持底图"});
    }
    QVERIFY(frame.layoutWidget()->preview()->sourcePicture().isNull());
    QCOMPARE(set.count(), 0);
    QCOMPARE(cleared.count(), 0);
    QVERIFY(!QFileInfo::exists(bkDir() + "/wall_bk_7_.jpg"));
    // The paths stored above are still there: the refused clear did not touch the row.
    QCOMPARE(m_db->mainRows("SELECT pic_path || '|' || client_pic_path FROM dp_wall WHERE id = 7"),
             QStringList{"bk/x.jpg|bk/y.jpg"});
    int seen = 0;
    // Cell (0, 0) is bound and its decoder listening, so silence on both ports comes from the
    // refusal and not from a missing target.
    QCOMPARE(commandsUntilFence(*m_nodes[2], &seen), QStringList());
    QVERIFY(m_nodes[2]->tcpConnections(9720).isEmpty());
}

// Both pop-ups over a 1920 x 1080 page, kept as pictures for CI: the split panel in its
// place with the page showing around it, and the background preview's fill and grid.
void TestWallLayoutFrame::screenshots()
{
    QWidget page;
    page.resize(1920, 1080);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    // A colour unlike those of the pop-ups, so pixels where the page shows through can be
    // recognised.
    palette.setColor(QPalette::Window, QColor(20, 90, 40));
    page.setPalette(palette);

    AllGridSettingFrame split(&page);
    split.setGeometry(page.rect());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // 60 % of the width and 80 % of the height, centred: (1920 - 1152) / 2 = 384 and (1080 - 864)
    // / 2 = 108.
    QCOMPARE(split.panel()->geometry(), QRect(384, 108, 1152, 864));
    const QImage splitShot = page.grab().toImage();
    QVERIFY(keepArtifact(splitShot, "splitmodes-1920x1080.png"));
    // Around the panel the page shows through; on the panel, its own fill.
    QCOMPARE(splitShot.pixelColor(200, 540), QColor(20, 90, 40));
    QCOMPARE(splitShot.pixelColor(960, 1050), QColor(20, 90, 40));
    // Six pixels in from the panel's top left corner at (384, 108).
    QCOMPARE(splitShot.pixelColor(390, 114), QColor(36, 41, 51));
    // The frame alone draws nothing there.
    QCOMPARE(qAlpha(split.grab().toImage().pixel(200, 540)), 0);
    // Hidden so that the second screenshot shows the background page alone.
    split.hide();

    WallLayoutFrame background(&page);
    background.setGeometry(page.rect());
    background.setWallInfo(1, kWall, QString());
    // The page is already visible, and a child made after that stays hidden until it is shown
    // explicitly.
    background.show();
    QCoreApplication::processEvents();
    const QImage shot = page.grab().toImage();
    QVERIFY(keepArtifact(shot, "background-1920x1080.png"));
    QCOMPARE(background.layoutWidget()->geometry(), QRect(96, 54, 1728, 972));
    // The cover is all but invisible over the page.
    const QColor cover = shot.pixelColor(40, 540);
    QVERIFY2(qAbs(cover.red() - 20) <= 1 && qAbs(cover.green() - 90) <= 1 && qAbs(cover.blue() - 40) <= 1,
             qPrintable(cover.name()));
    // An alpha of 1 out of 255 can move a channel by one step at most, hence the tolerance above.
    // The point x = 40 lies left of the page widget, which starts at 96.
    QCOMPARE(qAlpha(background.grab().toImage().pixel(40, 540)), 1);
    WallVirScreen *preview = background.layoutWidget()->preview();
    const QSize size = preview->size();
    // The screenshot is of the whole page, so preview coordinates are mapped to the page before a
    // pixel is read.
    auto at = [&](int x, int y) { return shot.pixelColor(preview->mapTo(&page, QPoint(x, y))); };
    // Fill inside each cell, grid lines at the cells' edges (half the width and height).
    QCOMPARE(at(size.width() / 4, size.height() / 4), QColor(210, 226, 241));
    QCOMPARE(at(size.width() * 3 / 4, size.height() * 3 / 4), QColor(210, 226, 241));
    // Half the width at a quarter of the height meets only the vertical grid line; the next check
    // meets only the horizontal one.
    QCOMPARE(at(size.width() / 2, size.height() / 4), QColor(170, 255, 255));
    QCOMPARE(at(size.width() / 4, size.height() / 2), QColor(170, 255, 255));
}

VELSTRO_ISOLATED_TEST_MAIN(TestWallLayoutFrame, QApplication)
#include "tst_walllayoutframe.moc"
