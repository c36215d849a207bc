// The subtitle and corner-logo editors against a wall of 2 rows of 1080 and 3 columns,
// whose bound cells are fake decoders on 127.0.83.x (bitmaps on TCP 9720, commands on
// UDP 6004): ids, validation, the row an item goes to, the upload and the commands that
// follow it, one apply at a time, and a bitmap that cannot be written.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/wallnodetable.h"
#include "db/wallosdtable.h"
#include "db/dboperation.h"
#include "db/walltable.h"
#include "net/filetcpthread.h"
#include "net/uploadbatch.h"
#include "wallsetup/wallosdwidget.h"

#include "dbtestutil.h"
#include "fakenode.h"
#include "hangguard.h"
#include "logcapture.h"
#include "infoprompt.h"
#include "netns.h"
#include "testenv.h"
#include "threadcount.h"
#include "wallrows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const int kBlock = FakeNodeBlock::WallOsd;
const int kWall = 5;
const int kLedW = 5760;
const int kLedH = 2160;

// Cells: row 0 hosts 1, 2, 3; row 1 hosts 4, 5 and an unbound cell.
QString host(int n)
{
    return FakeNode::address(kBlock, n);
}

OSDInfo item(int id, int x, int y, int w, int h, int speed = 0)
{
    OSDInfo info;
    std::memset(&info, 0, sizeof info);
    info.id = id;
    info.wall_id = kWall;
    info.x = x;
    info.y = y;
    info.width = w;
    info.height = h;
    info.font_size = 40;
    info.speed = speed;
    std::strcpy(info.content, "Velstro");
    std::strcpy(info.color, "#FFFFFFFF");
    std::strcpy(info.bg_color, "#FF0000FF");
    return info;
}

bool store(const OSDInfo &info)
{
    return SQLiteDB::WallOsdTable().insertOne(&info) == 0;
}

// Answers colour dialogs with a set colour (invalid: cancelled).
class ColorPrompt : public InfoPrompt
{
public:
    QColor chooseColor(const QColor &initial, const QString &title, QColorDialog::ColorDialogOptions) override
    {
        asked << QStringLiteral("%1|%2").arg(title, colorToText(initial));
        return answer;
    }
    static QString colorToText(const QColor &c) { return c.name(QColor::HexArgb); }
    QColor answer;
    QStringList asked;
};

} // namespace

class TestWallOsdWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void idFieldAfterLoading_data();
    void idFieldAfterLoading();
    void idChecks_data();
    void idChecks();
    void storedItemsCostTheItemLimit_data();
    void storedItemsCostTheItemLimit();
    void formIsStored();
    void contentCutAtCharacter_data();
    void contentCutAtCharacter();
    void validation_data();
    void validation();
    void applyGoesToTheItemsRow_data();
    void applyGoesToTheItemsRow();
    void applyEndToEnd();
    void unboundCellCountsAndIsSkipped();
    void applyReadsTheStoredItem();
    void secondApplyRefused();
    void destroyedWhileUploading();
    void failedWriteUploadsNothing();
    void applyNeedsASelection();
    void speedHideAndShow();
    void colours();
    void storedColoursAreReadAsColours();
    void logoEditor();
    void fontFiles_data();
    void fontFiles();

private:
    // A fresh editor of the wall, loaded.
    std::unique_ptr<WallOsdWidget> editor(bool logos = false);
    void select(WallOsdWidget &e, int id);
    // Settles posted messages and returns them, clearing the list.
    QStringList messages();
    // The commands named cmd that node n received, as compact JSON.
    QStringList commands(int n, const QString &cmd) const;
    // The files node n received on 9720.
    QList<FakeFileFrame> files(int n) const;
    bool waitStatus(const QList<int> &nodes, int count = 1);

    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
    std::vector<std::unique_ptr<FakeNode>> m_nodes; // index n - 1 hosts host(n)
    ColorPrompt m_prompt;
};

void TestWallOsdWidget::initTestCase()
{
    // The user folder is read once, from HOME, when GlobalData is made.
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    QCOMPARE(GlobalData::instance()->userDir().left(m_env->homeDir().size()), m_env->homeDir());
    UIData::instance()->setLanguage(0);
    Prompt::install(&m_prompt);
    WallOsdWidget::setTiming(WallOsdTiming{50});
}

void TestWallOsdWidget::init()
{
    m_db.reset(new FreshDb);
    WallData wall = wall2x2(kWall);
    wall.cols = 3;
    wall.ledw = kLedW;
    wall.ledh = kLedH;
    wall.node_type = 53;
    SQLiteDB::WallTable().insertOne(&wall);
    const int rows[] = {0, 0, 0, 1, 1};
    const int cols[] = {0, 1, 2, 0, 1};
    for (int n = 1; n <= 5; ++n) {
        QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWall, host(n).toLatin1().constData(), rows[n - 1],
                                                         cols[n - 1]),
                 0);
        auto node = std::make_unique<FakeNode>(host(n));
        QVERIFY(node->listenTcp(9720));
        QVERIFY(node->listenCommands());
        m_nodes.push_back(std::move(node));
    }
    m_prompt.shown.clear();
    m_prompt.asked.clear();
    m_prompt.answer = QColor();
}

void TestWallOsdWidget::cleanup()
{
    m_nodes.clear();
    m_db.reset();
    QDir(GlobalData::instance()->userDir()).removeRecursively();
}

void TestWallOsdWidget::cleanupTestCase()
{
    WallOsdWidget::setTiming(WallOsdTiming());
    Prompt::install(nullptr);
}

std::unique_ptr<WallOsdWidget> TestWallOsdWidget::editor(bool logos)
{
    std::unique_ptr<WallOsdWidget> e(logos ? new WallTableLogoWidget : new WallOsdWidget);
    e->resize(1152, 648);
    e->setWallInfo(1, kWall, QString());
    return e;
}

void TestWallOsdWidget::select(WallOsdWidget &e, int id)
{
    auto *table = e.findChild<QTableWidget *>("osdTable");
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == QString::number(id)) {
            table->setCurrentCell(row, 0);
            return;
        }
    }
    QFAIL("no row of that id");
}

QStringList TestWallOsdWidget::messages()
{
    QCoreApplication::processEvents();
    const QStringList shown = m_prompt.shown;
    m_prompt.shown.clear();
    return shown;
}

QStringList TestWallOsdWidget::commands(int n, const QString &cmd) const
{
    QStringList out;
    for (const FakeDatagram &d : m_nodes[n - 1]->commands())
        if (d.json().value("cmd").toString() == cmd)
            out << QString::fromUtf8(d.bytes);
    return out;
}

QList<FakeFileFrame> TestWallOsdWidget::files(int n) const
{
    QList<FakeFileFrame> out;
    for (const FakeTcpConnection &c : m_nodes[n - 1]->tcpConnections(9720))
        out += FakeNode::decodeFiles(c.bytes);
    return out;
}

// Waits until each node has received count "setosd1status" commands.
bool TestWallOsdWidget::waitStatus(const QList<int> &nodes, int count)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kHangGuardMs) {
        bool all = true;
        for (int n : nodes)
            all = all && commands(n, "setosd1status").size() >= count;
        if (all)
            return true;
        QTest::qWait(20);
    }
    return false;
}

void TestWallOsdWidget::idFieldAfterLoading_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("next");
    QTest::newRow("none") << QList<int>{} << "0";
    QTest::newRow("0, 4 and 7") << QList<int>{0, 4, 7} << "8";
    QTest::newRow("-3 alone") << QList<int>{-3} << "0";
}

void TestWallOsdWidget::idFieldAfterLoading()
{
    QFETCH(QList<int>, ids);
    QFETCH(QString, next);
    for (int id : ids)
        QVERIFY(store(item(id, 0, 0, 100, 100)));
    auto e = editor();
    QCOMPARE(int(e->items().size()), ids.size());
    QCOMPARE(e->findChild<QTableWidget *>("osdTable")->rowCount(), ids.size());
    QCOMPARE(e->findChild<QLineEdit *>("idLineEdit")->text(), next);
}

void TestWallOsdWidget::idChecks_data()
{
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("message"); // empty: stored
    QTest::newRow("add new") << false << "9" << "";
    QTest::newRow("add used") << false << "4" << "编号不能重复!";
    QTest::newRow("add empty") << false << "" << "编号不能为空!";
    QTest::newRow("add -3, no duplicate test") << false << "-3" << "";
    QTest::newRow("add not a number, as 0") << false << "x" << "";
    QTest::newRow("update used") << true << "4" << "";
    QTest::newRow("update unknown") << true << "9" << "编号不存在!";
    QTest::newRow("update empty") << true << "" << "编号不存在!";
}

void TestWallOsdWidget::idChecks()
{
    QFETCH(bool, update);
    QFETCH(QString, id);
    QFETCH(QString, message);
    QVERIFY(store(item(4, 0, 0, 100, 100)));
    auto e = editor();
    e->findChild<QLineEdit *>("idLineEdit")->setText(id);
    e->findChild<QTextEdit *>("textEdit")->setPlainText("changed");
    if (update)
        e->onUpdate();
    else
        e->onAdd();
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{"提示|" + message});
    const QStringList rows = m_db->mainRows("SELECT id || '|' || content FROM dp_wall_osd ORDER BY id");
    if (message.isEmpty())
        QVERIFY(rows.contains(QString::number(id.toInt()) + "|changed"));
    else
        QCOMPARE(rows, QStringList{"4|Velstro"});
}

// However many items a wall stores, the list reads and builds at most the items a wall
// may hold, says once that it left some out, and an item added beyond them is refused
// rather than stored beside the unread ones.
void TestWallOsdWidget::storedItemsCostTheItemLimit_data()
{
    QTest::addColumn<int>("stored");
    QTest::newRow("ten") << 10;
    QTest::newRow("a million") << 1000000;
}

void TestWallOsdWidget::storedItemsCostTheItemLimit()
{
    QFETCH(int, stored);
    constexpr int limit = WallOsdWidget::kMaxItems;
    QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                   QStringLiteral("INSERT INTO dp_wall_osd (id, wall_id, content) "
                                                  "VALUES (?1, %1, 'Item ' || ?1)")
                                       .arg(kWall),
                                   1, stored));
    LogCapture log;
    const quint64 before = SQLiteDB::Statement::rowsStepped();
    auto e = editor();
    const quint64 read = SQLiteDB::Statement::rowsStepped() - before;
    // The items and the one after them, the wall and its cells.
    QVERIFY2(read <= quint64(limit + 1 + 16), qPrintable(QString::number(read)));
    const bool cut = stored > limit;
    const int shown = std::min(stored, limit);
    auto *table = e->findChild<QTableWidget *>("osdTable");
    QCOMPARE(table->rowCount(), shown);
    QCOMPARE(table->item(0, 1)->text(), QString("Item 1"));
    QCOMPARE(table->item(shown - 1, 0)->text(), QString::number(shown));
    QCOMPARE(log.count("subtitles; the first"), cut ? 1 : 0);

    e->findChild<QLineEdit *>("idLineEdit")->setText(QString::number(stored + 1));
    e->onAdd();
    QCOMPARE(messages(), cut ? QStringList{"提示|超出数量!"} : QStringList());
    QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_wall_osd"), QStringList{QString::number(cut ? stored : stored + 1)});
}

// Every field of the form reaches the row; "行楷" stores 2; the row lists it and the id
// field moves on.
void TestWallOsdWidget::formIsStored()
{
    auto e = editor();
    e->findChild<QLineEdit *>("idLineEdit")->setText("3");
    e->findChild<QTextEdit *>("textEdit")->setPlainText("Hello");
    e->findChild<QLineEdit *>("xEdit")->setText("10");
    e->findChild<QLineEdit *>("yEdit")->setText("20");
    e->findChild<QLineEdit *>("wEdit")->setText("300");
    e->findChild<QLineEdit *>("hEdit")->setText("90");
    e->findChild<QLineEdit *>("fontEdit")->setText("30");
    e->findChild<QComboBox *>("m_fontSelBox")->setCurrentIndex(2);
    e->findChild<QCheckBox *>("checkBox")->setChecked(true);
    e->findChild<QSlider *>("speedSlider")->setValue(6);
    e->onAdd();
    QCOMPARE(messages(), QStringList());
    QCOMPARE(m_db->mainRows("SELECT id || '|' || wall_id || '|' || x || '|' || y || '|' || font_size || '|' || width || "
                            "'|' || height || '|' || font_id || '|' || opacity || '|' || action || '|' || direction || "
                            "'|' || speed || '|' || status || '|' || content || '|' || color || '|' || bg_color "
                            "FROM dp_wall_osd"),
             QStringList{"3|5|10|20|30|300|90|2|1|0|0|6|0|Hello|#FFFFFFFF|#FF0000FF"});
    auto *table = e->findChild<QTableWidget *>("osdTable");
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Hello"));
    QCOMPARE(e->findChild<QLineEdit *>("idLineEdit")->text(), QStringLiteral("4"));
}

void TestWallOsdWidget::contentCutAtCharacter_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("stored");
    QTest::newRow("300 ASCII bytes") << QString(300, 'a') << QString(255, 'a');
    // 100 three-byte characters: 85 whole ones fit 255 bytes.
    QTest::newRow("300 bytes of 3-byte characters") << QString(100, QChar(0x5B57)) << QString(85, QChar(0x5B57));
    // 128 two-byte characters: 127 fit, the half of the 128th does not.
    QTest::newRow("256 bytes of 2-byte characters") << QString(128, QChar(0xE9)) << QString(127, QChar(0xE9));
}

void TestWallOsdWidget::contentCutAtCharacter()
{
    QFETCH(QString, content);
    QFETCH(QString, stored);
    auto e = editor();
    e->findChild<QTextEdit *>("textEdit")->setPlainText(content);
    e->onAdd();
    std::vector<OSDInfo> list;
    SQLiteDB::WallOsdTable().getList(kWall, &list);
    QCOMPARE(int(list.size()), 1);
    QCOMPARE(QString::fromUtf8(list[0].content), stored);
    QVERIFY(QByteArray(list[0].content).size() <= 255);
}

void TestWallOsdWidget::validation_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QString>("message");
    QTest::newRow("inside row 0") << 0 << 980 << 400 << 100 << "";
    QTest::newRow("across rows") << 0 << 1000 << 400 << 100 << "字幕不允许跨行，请更改字幕显示位置或者显示大小！";
    QTest::newRow("top of row 1") << 0 << 1080 << 400 << 100 << "";
    QTest::newRow("bottom edge") << 0 << 2060 << 400 << 100 << "";
    QTest::newRow("x = ledw, width 0") << kLedW << 0 << 0 << 100 << "";
    QTest::newRow("x = ledw - 10, width 11") << kLedW - 10 << 0 << 11 << 100
                                            << "字幕过长导致无法显示，请更改字幕显示位置或者显示大小！";
    QTest::newRow("x below 0") << -1 << 0 << 10 << 10 << "字幕x位置不正确";
    QTest::newRow("y beyond ledh") << 0 << kLedH + 1 << 10 << 10 << "字幕y位置不正确";
    QTest::newRow("width beyond ledw") << 0 << 0 << kLedW + 1 << 10 << "字幕宽度不正确";
    QTest::newRow("height below 0") << 0 << 0 << 10 << -1 << "字幕高度不正确";
    QTest::newRow("whole wall height") << 0 << 0 << 10 << kLedH << "字幕不允许跨行，请更改字幕显示位置或者显示大小！";
}

void TestWallOsdWidget::validation()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QString, message);
    auto e = editor();
    OSDInfo info = item(1, x, y, w, h);
    QCOMPARE(e->checkOSDInfoValid(info), message.isEmpty() ? 0 : 1);
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{"提示|" + message});
}

void TestWallOsdWidget::applyGoesToTheItemsRow_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("ledh"); // of the wall, when its rows fall short of it
    QTest::addColumn<QList<int>>("row");
    QTest::addColumn<QString>("message");
    QTest::newRow("row 0") << 980 << kLedH << QList<int>{1, 2, 3} << "";
    QTest::newRow("row 1") << 1080 << kLedH << QList<int>{4, 5} << "";
    QTest::newRow("across rows") << 1000 << kLedH << QList<int>{}
                                 << "字幕不允许跨行，请更改字幕显示位置或者显示大小！";
    QTest::newRow("below the last row") << 2200 << 2400 << QList<int>{} << "";
}

// An item goes to the decoders of its own row of cells only; one that crosses rows is
// refused before anything is rendered; one below the rows goes nowhere, silently.
void TestWallOsdWidget::applyGoesToTheItemsRow()
{
    QFETCH(int, y);
    QFETCH(int, ledh);
    QFETCH(QList<int>, row);
    QFETCH(QString, message);
    QCOMPARE(m_db->mainExec(QStringLiteral("UPDATE dp_wall SET ledh = %1 WHERE id = %2").arg(ledh).arg(kWall)), 0);
    const OSDInfo info = item(2, 40, y, 400, 100, 3);
    QVERIFY(store(info));
    auto e = editor();
    QCOMPARE(e->wall().ledh, ledh);
    select(*e, 2);
    e->onApply();
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{"提示|" + message});
    if (row.isEmpty()) {
        QVERIFY(!e->isApplying());
        if (!message.isEmpty())
            QVERIFY(!QFileInfo::exists(e->bitmapPath(info)));
        QTest::qWait(100);
        for (int n = 1; n <= 5; ++n) {
            QVERIFY(m_nodes[n - 1]->tcpConnections(9720).isEmpty());
            QVERIFY(m_nodes[n - 1]->commands().isEmpty());
        }
        return;
    }
    QVERIFY(waitStatus({1, 2, 3, 4, 5}));
    QVERIFY(!e->isApplying());
    const QString position = QStringLiteral(R"({"cmd":"setosd1info","step":3,"x":40,"y":%1})").arg(y);
    for (int n = 1; n <= 5; ++n) {
        const bool inRow = row.contains(n);
        if (inRow)
            QVERIFY(m_nodes[n - 1]->waitTcpClosed(9720, 1));
        QCOMPARE(files(n).size(), inRow ? 1 : 0);
        QCOMPARE(commands(n, "setosd1info"), inRow ? QStringList{position} : QStringList());
        QCOMPARE(commands(n, "setosd1status"), QStringList{R"({"cmd":"setosd1status","status":1})"});
    }
}

// At the real one-second wait: each decoder of row 0 receives the bitmap as "osd.bmp"
// under the bitmap command, readable at the item's size with the item's background,
// then the position and the status.
void TestWallOsdWidget::applyEndToEnd()
{
    WallOsdWidget::setTiming(WallOsdTiming());
    auto restore = qScopeGuard([] { WallOsdWidget::setTiming(WallOsdTiming{50}); });
    QVERIFY(store(item(1, 0, 0, 1920, 200, 2)));
    auto e = editor();
    select(*e, 1);
    QSignalSpy reports(e->findChild<UploadBatch *>(), &UploadBatch::allReported);
    e->onApply();
    QVERIFY(e->isApplying());
    QVERIFY(reports.wait(10000));
    QVERIFY(e->isApplying()); // waiting to send the position
    QVERIFY(waitStatus({1, 2, 3, 4, 5}));
    QVERIFY(!e->isApplying());
    QVERIFY(messages().isEmpty());
    for (int n : {1, 2, 3}) {
        QVERIFY(m_nodes[n - 1]->waitTcpClosed(9720, 1));
        const QList<FakeFileFrame> got = files(n);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].command, FileMsgHeader::kCmdBitmap);
        QCOMPARE(got[0].name, QStringLiteral("osd.bmp"));
        const QImage bitmap = QImage::fromData(got[0].content, "BMP");
        QCOMPARE(bitmap.size(), QSize(1920, 200));
        QCOMPARE(bitmap.pixelColor(0, 0), QColor(0, 0, 255));
        QCOMPARE(commands(n, "setosd1info"), QStringList{R"({"cmd":"setosd1info","step":2,"x":0,"y":0})"});
        // The position comes before the status.
        const QList<FakeDatagram> all = m_nodes[n - 1]->commands();
        QCOMPARE(all.first().json().value("cmd").toString(), QStringLiteral("setosd1info"));
    }
    QVERIFY(files(4).isEmpty() && files(5).isEmpty());
    QVERIFY(QFileInfo(GlobalData::instance()->userDir() + "/wall_osd_1_5.bmp").isFile());
}

// Row 1: two bound cells and an unbound one. Three uploads start; the unbound one fails
// and still counts, so the position follows; the status goes only to valid addresses.
void TestWallOsdWidget::unboundCellCountsAndIsSkipped()
{
    QVERIFY(store(item(1, 0, 1080, 400, 100, 4)));
    auto e = editor();
    QCOMPARE(e->collectRowNodes(item(1, 0, 1080, 400, 100)), (QStringList{host(4), host(5), QString()}));
    select(*e, 1);
    auto *batch = e->findChild<UploadBatch *>();
    QSignalSpy reported(batch, &UploadBatch::reported);
    e->onApply();
    QCOMPARE(batch->pending(), 3);
    QVERIFY(waitStatus({1, 2, 3, 4, 5}));
    QCOMPARE(reported.count(), 3);
    int failed = 0;
    for (const QList<QVariant> &r : reported)
        failed += r.first().toBool() ? 0 : 1;
    QCOMPARE(failed, 1);
    for (int n : {4, 5}) {
        QVERIFY(m_nodes[n - 1]->waitTcpClosed(9720, 1));
        QCOMPARE(files(n).size(), 1);
        QCOMPARE(commands(n, "setosd1info").size(), 1);
    }
}

// "应用" renders what was last stored, not the form being edited.
void TestWallOsdWidget::applyReadsTheStoredItem()
{
    QVERIFY(store(item(1, 0, 0, 400, 100)));
    auto e = editor();
    select(*e, 1);
    e->findChild<QLineEdit *>("yEdit")->setText("1080");
    e->findChild<QLineEdit *>("wEdit")->setText("800");
    e->onApply();
    QVERIFY(waitStatus({1, 2, 3, 4, 5}));
    QCOMPARE(files(4).size(), 0);
    QVERIFY(m_nodes[0]->waitTcpClosed(9720, 1));
    QCOMPARE(QImage::fromData(files(1).value(0).content, "BMP").size(), QSize(400, 100));
}

// While the uploads of an apply run, or its position waits, a second apply is refused.
void TestWallOsdWidget::secondApplyRefused()
{
    QVERIFY(store(item(1, 0, 0, 400, 100)));
    auto e = editor();
    select(*e, 1);
    e->onApply();
    QVERIFY(e->isApplying());
    e->onApply();
    QCOMPARE(messages(), QStringList{"提示|正在上传，请稍候"});
    QVERIFY(waitStatus({1, 2, 3, 4, 5}));
    QVERIFY(m_nodes[0]->waitTcpClosed(9720, 1));
    QCOMPARE(files(1).size(), 1);
    // Once the first is done, the next one goes.
    e->onApply();
    QVERIFY(waitStatus({1, 2, 3, 4, 5}, 2));
    QVERIFY(m_nodes[0]->waitTcpClosed(9720, 2));
    QCOMPARE(files(1).size(), 2);
    QVERIFY(messages().isEmpty());
}

// An editor that goes while its uploads run stops them: no worker thread is left, and
// no position follows.
void TestWallOsdWidget::destroyedWhileUploading()
{
    QVERIFY(store(item(1, 0, 0, 400, 100)));
    auto e = editor();
    select(*e, 1);
    const int threads = processThreadCount();
    e->onApply();
    QVERIFY(e->isApplying());
    e.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_COMPARE_WITH_TIMEOUT(processThreadCount(), threads, 10000);
    QTest::qWait(200);
    for (int n = 1; n <= 5; ++n)
        QVERIFY(commands(n, "setosd1info").isEmpty());
}

// A bitmap that cannot be written after an earlier apply of the same item: the earlier
// file is not uploaded in its place.
void TestWallOsdWidget::failedWriteUploadsNothing()
{
    QVERIFY(store(item(1, 0, 0, 400, 100)));
    auto e = editor();
    select(*e, 1);
    e->onApply();
    QVERIFY(waitStatus({1, 2, 3, 4, 5}));
    const QString path = GlobalData::instance()->userDir() + "/wall_osd_1_5.bmp";
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path + "/inside")); // a folder in its place, not empty
    e->onApply();
    QCOMPARE(messages(), QStringList{"提示|字幕文件写入失败，文件不存在"});
    QVERIFY(!e->isApplying());
    QTest::qWait(100);
    QCOMPARE(files(1).size(), 1);
    QCOMPARE(commands(1, "setosd1info").size(), 1);
}

void TestWallOsdWidget::applyNeedsASelection()
{
    auto e = editor();
    e->onApply();
    QCOMPARE(messages(), QStringList{"提示|请先选中字幕先"});
}

// The slider and a selected row with another speed send the step to every valid cell;
// "隐藏" clears the overlay there.
void TestWallOsdWidget::speedHideAndShow()
{
    QVERIFY(store(item(1, 0, 0, 400, 100, 5)));
    auto e = editor();
    auto *table = e->findChild<QTableWidget *>("osdTable");
    e->onCellItemClicked(table->item(0, 1));
    QCOMPARE(e->findChild<QSlider *>("speedSlider")->value(), 5);
    for (int n = 1; n <= 5; ++n) {
        QVERIFY(m_nodes[n - 1]->waitCommands(1));
        QCOMPARE(commands(n, "setosd1step"), QStringList{R"({"cmd":"setosd1step","step":5})"});
    }
    e->onHide();
    for (int n = 1; n <= 5; ++n) {
        QVERIFY(m_nodes[n - 1]->waitCommands(2));
        QCOMPARE(commands(n, "clearosd1"), QStringList{R"({"cmd":"clearosd1"})"});
    }
    e->onShow();
    QVERIFY(waitStatus({1, 2, 3, 4, 5}));
}

// The colour buttons ask the prompt, preset to their colour; a chosen colour becomes the
// button's text, a cancelled dialog changes nothing.
void TestWallOsdWidget::colours()
{
    auto e = editor();
    auto *text = e->findChild<QPushButton *>("pushButton_2");
    auto *background = e->findChild<QPushButton *>("pushButton_3");
    e->onColorBtnClicked();
    QCOMPARE(text->text(), QStringLiteral("#FFFFFFFF"));
    m_prompt.answer = QColor(0x10, 0x20, 0x30, 0x40);
    e->onColorBtnClicked();
    e->onColorBtnClicked1();
    QCOMPARE(m_prompt.asked, (QStringList{"设置字体颜色|#ffffffff", "设置字体颜色|#ffffffff", "设置背景颜色|#ff0000ff"}));
    QCOMPARE(text->text(), QStringLiteral("#40102030"));
    QCOMPARE(background->text(), QStringLiteral("#40102030"));
    QVERIFY(background->styleSheet().contains("rgba(16, 32, 48, 64)"));
    e->onAdd();
    QCOMPARE(m_db->mainRows("SELECT color || '|' || bg_color FROM dp_wall_osd"), QStringList{"#40102030|#40102030"});
}

// A stored colour reaches the button's style sheet as a colour's numbers: text that is no
// colour adds no declaration of its own (the buttons' sheets take no other stored text).
void TestWallOsdWidget::storedColoursAreReadAsColours()
{
    OSDInfo osd = item(1, 0, 0, 400, 100);
    std::strcpy(osd.color, "#0f0;}*{a:b");
    std::strcpy(osd.bg_color, "#FF0000FF");
    QVERIFY(store(osd));
    auto e = editor();
    e->onCellItemClicked(e->findChild<QTableWidget *>("osdTable")->item(0, 0));
    auto *text = e->findChild<QPushButton *>("pushButton_2");
    auto *background = e->findChild<QPushButton *>("pushButton_3");
    QCOMPARE(text->text(), QStringLiteral("#0f0;}*{a:b"));
    QCOMPARE(text->styleSheet(), QStringLiteral("QPushButton{color:#000000;}"));
    QCOMPARE(background->styleSheet(), QStringLiteral("QPushButton{background-color:rgba(0, 0, 255, 255);color:#ffffff;}"));
}

// The corner-logo editor: its own defaults and no scroll controls; it applies an item of
// the subtitle editor with that item's speed, and storing it here writes speed and
// direction 0. Its 200 x 120 box takes font size 105, not 106.
void TestWallOsdWidget::logoEditor()
{
    OSDInfo scrolling = item(1, 0, 0, 400, 100, 7);
    scrolling.direction = 1;
    QVERIFY(store(scrolling));
    auto e = editor(true);
    QVERIFY(!e->findChild<QSlider *>());
    QCOMPARE(e->findChild<QLineEdit *>("wEdit")->text(), QStringLiteral("200"));
    QCOMPARE(e->findChild<QLineEdit *>("hEdit")->text(), QStringLiteral("120"));
    select(*e, 1);
    e->onApply();
    QVERIFY(waitStatus({1, 2, 3, 4, 5}));
    QCOMPARE(commands(1, "setosd1info"), QStringList{R"({"cmd":"setosd1info","step":7,"x":0,"y":0})"});

    e->onCellItemClicked(e->findChild<QTableWidget *>("osdTable")->item(0, 0));
    QTest::qWait(100);
    QVERIFY(commands(1, "setosd1step").isEmpty());
    e->onUpdate();
    QCOMPARE(m_db->mainRows("SELECT speed || '|' || direction FROM dp_wall_osd"), QStringList{"0|0"});

    // The default box and the font-size limit, in a fresh form.
    auto fresh = editor(true);
    QCOMPARE(fresh->findChild<QLineEdit *>("idLineEdit")->text(), QStringLiteral("2"));
    fresh->findChild<QLineEdit *>("fontEdit")->setText("106");
    fresh->onAdd();
    select(*fresh, 2);
    fresh->onApply();
    QCOMPARE(messages(), QStringList{"提示|字体高度不能超过 :105"});
    fresh->findChild<QLineEdit *>("idLineEdit")->setText("2");
    fresh->findChild<QLineEdit *>("fontEdit")->setText("105");
    fresh->onUpdate();
    select(*fresh, 2);
    fresh->onApply();
    QVERIFY(waitStatus({1, 2, 3, 4, 5}, 2));
    QVERIFY(messages().isEmpty());
    QVERIFY(m_nodes[0]->waitTcpClosed(9720, 2));
    QCOMPARE(QImage::fromData(files(1).value(1).content, "BMP").size(), QSize(200, 120));

    // The subtitle editor of the wall lists the item stored here, and refuses its id.
    auto subtitles = editor();
    QCOMPARE(subtitles->findChild<QTableWidget *>("osdTable")->rowCount(), 2);
    subtitles->findChild<QLineEdit *>("idLineEdit")->setText("2");
    subtitles->onAdd();
    QCOMPARE(messages(), QStringList{"提示|编号不能重复!"});
}

void TestWallOsdWidget::fontFiles_data()
{
    QTest::addColumn<int>("fontId");
    QTest::addColumn<QString>("file");
    QTest::newRow("Arail") << 0 << "arial.ttf";
    QTest::newRow("楷体") << 1 << "simkai.ttf";
    QTest::newRow("行楷 stores 2") << 2 << "stfansong.ttf";
    QTest::newRow("3") << 3 << "stxingka.ttf";
    QTest::newRow("other") << 9 << "arial.ttf";
}

void TestWallOsdWidget::fontFiles()
{
    QFETCH(int, fontId);
    QFETCH(QString, file);
    QCOMPARE(WallOsdWidget::fontFile(fontId), "./Resources/assets/font/" + file);
}

VELSTRO_ISOLATED_TEST_MAIN(TestWallOsdWidget, QApplication)
#include "tst_wallosdwidget.moc"
