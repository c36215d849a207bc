// The binding grid of a wall and its cells: building the grid from the stored cells,
// binding a dropped decoder, freeing one by its cell's close button or all at once, and
// the wall set-up and default-matrix commands the decoders receive. Decoders are
// FakeNodes on 127.0.79.x on the node command port; the database is a fresh SQLite file.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/matrixtable.h"
#include "db/outputtable.h"
#include "db/wallnodetable.h"
#include "wall/cursorposition.h"
#include "wallsetup/bindnodedlg.h"
#include "wallsetup/cellframe.h"
#include "wallsetup/virwall1.h"

#include "artifacts.h"
#include "commandfence.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "hangguard.h"
#include "infoprompt.h"
#include "netns.h"
#include "testenv.h"
#include "wallrows.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

const int kWallId = 7;

QString at(int host)
{
    return FakeNode::address(FakeNodeBlock::WallBinding, host);
}

int storeDecoder(const QString &ip, int id, const char *name, int width, int height, int hz)
{
    OutputNode node;
    std::memset(&node, 0, sizeof node);
    std::strncpy(node.ip, ip.toUtf8().constData(), sizeof node.ip - 1);
    std::strncpy(node.name, name, sizeof node.name - 1);
    node.id = id;
    node.dev_type = 2;
    node.dev_model = 51;
    node.width = width;
    node.height = height;
    node.hz = hz;
    return SQLiteDB::OutputTable().insertNode(node);
}

// What a decoder receives when it is bound to a cell, newwall given whole.
QStringList bindSequence(const QString &newWall, int protocol, int streamDelay)
{
    return {R"({"cmd":"deletewall"})",
            R"({"cmd":"clearwindows"})",
            R"({"cmd":"closeaudio"})",
            R"({"cmd":"bindaudio"})",
            R"({"cmd":"clearscene"})",
            R"({"cmd":"clearwindows"})",
            R"({"cmd":"closeaudio"})",
            newWall,
            QStringLiteral(R"({"cmd":"setprotocol","protocol":%1})").arg(protocol),
            QStringLiteral(R"({"cmd":"setstreamdelay","streamdelay":%1})").arg(streamDelay),
            R"({"cmd":"setkeylock","lock":1})"};
}

// What a decoder receives when it is freed from wall 7; a known output then gets the
// default matrix's set-up with its own output size.
QStringList unbindSequence(bool known, int width = 0, int height = 0, int hz = 0)
{
    QStringList out{R"({"cmd":"unbindaudio"})", R"({"cmd":"deletewall","id":7})"};
    if (known)
        out << R"({"cmd":"newmatrix"})" << R"({"cmd":"setprotocol","protocol":0})"
            << QStringLiteral(R"({"chn":0,"cmd":"setvoattr","height":%2,"hz":%3,"width":%1})")
                   .arg(width)
                   .arg(height)
                   .arg(hz)
            << R"({"cmd":"setkeylock","lock":1})";
    return out;
}

// The newwall command of a list, parsed; empty when there is none.
QJsonObject newWallOf(const QStringList &commands)
{
    for (const QString &c : commands) {
        const QJsonObject o = QJsonDocument::fromJson(c.toUtf8()).object();
        if (o.value("cmd").toString() == "newwall")
            return o;
    }
    return {};
}

QPoint centreOf(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

} // namespace

class TestVirWall1 : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    InfoPrompt *m_prompt = nullptr;
    std::unique_ptr<FakeNode> m_nodes[4]; // .11 to .14
    int m_seen[4] = {0, 0, 0, 0};

    QStringList rows(const QString &sql) const { return m_db->mainRows(sql); }
    FakeNode &node(int host) { return *m_nodes[host - 11]; }
    // What the decoder at .host received since the last call.
    QStringList got(int host) { return commandsUntilFence(node(host), &m_seen[host - 11]); }

    // Wall 7, 2 x 2 of 1920 x 1080, with its four cells, and decoders .11 to .14 known to
    // dp_output_id (.14 without a name); no matrix 0.
    void wallFixture(WallData wall)
    {
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        QCOMPARE(storeDecoder(at(11), 21, "RX-A", 1920, 1080, 60), 0);
        QCOMPARE(storeDecoder(at(12), 22, "RX-B", 3840, 2160, 30), 0);
        QCOMPARE(storeDecoder(at(13), 23, "RX-C", 1280, 720, 50), 0);
        QCOMPARE(storeDecoder(at(14), 24, "", 1920, 1200, 60), 0);
    }

    void bindStored(int host, int row, int col)
    {
        const QByteArray ip = at(host).toUtf8();
        QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWallId, ip.constData(), row, col), 0);
        WallAudioNode audio;
        std::memset(&audio, 0, sizeof audio);
        audio.wall_id = kWallId;
        std::strncpy(audio.ip, ip.constData(), sizeof audio.ip - 1);
        QCOMPARE(SQLiteDB::WallAudioNodeTable().insertOne(&audio), 0);
    }

    // The grid of wall 7, shown so that cells have screen places.
    std::unique_ptr<VirWall1> shownGrid(int rows = 2, int cols = 2)
    {
        auto grid = std::make_unique<VirWall1>();
        grid->setWallId(kWallId);
        grid->setGrid(rows, cols, 1920, 1080, false);
        grid->resize(400, 300);
        grid->move(50, 60);
        grid->show();
        if (!QTest::qWaitForWindowExposed(grid.get()))
            return nullptr;
        return grid;
    }

    static void dropAt(VirWall1 &grid, QPoint cursor, const QString &ip, const QString &name)
    {
        WallCursor::setReader([cursor] { return cursor; });
        grid.onDragSignalEnd(QRect(1, 2, 3, 4), ip, name);
    }

    QStringList cellRows() const
    {
        return m_db->mainRows("SELECT row || '-' || col || '|' || ip FROM dp_wall_node WHERE wall_id = 7 "
                              "ORDER BY row, col");
    }

private slots:
    void initTestCase()
    {
        UIData::instance()->setLanguage(0);
        if (QTranslator *t = UIData::instance()->getTranslator())
            QCoreApplication::removeTranslator(t);
        GlobalData::instance();
    }

    void init()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        QCOMPARE(m_db->mainExec("INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', '')"), 0);
        m_prompt = new InfoPrompt;
        Prompt::install(m_prompt);
        for (int i = 0; i < 4; ++i) {
            m_nodes[i] = std::make_unique<FakeNode>(at(11 + i));
            QVERIFY(m_nodes[i]->listenCommands());
            m_seen[i] = 0;
        }
    }

    void cleanup()
    {
        WallCursor::setReader({});
        Prompt::install(nullptr);
        delete m_prompt;
        m_prompt = nullptr;
        for (auto &n : m_nodes)
            n.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dbMutexFree());
        m_db.reset();
        m_env.reset();
    }

    // A cell alone: its node text and close button follow the binding; a press reports
    // its position, the close button asks for the unbind.
    void cellFrame()
    {
        CellFrame cell;
        QCOMPARE(cell.cellWidth, 1920);
        QCOMPARE(cell.cellHeight, 1080);
        auto *close = cell.findChild<QPushButton *>("pushButton");
        auto *nodeLabel = cell.findChild<QLabel *>("label_2");
        QVERIFY(close && nodeLabel);
        QVERIFY(close->isHidden());
        // The node's text is red (the shade that reads on the dialog is the binding dialog's test).
        const QColor nodeColour(nodeLabel->styleSheet().section(':', 1).remove(';').trimmed());
        QVERIFY2(nodeColour.isValid() && nodeColour.hsvHue() == 0 && nodeColour.hsvSaturation() > 200,
                 qPrintable(nodeLabel->styleSheet()));

        cell.setNode("10.0.0.5", "");
        QCOMPARE(nodeLabel->text(), QString("10.0.0.5"));
        QVERIFY(!close->isHidden());
        cell.setNode("10.0.0.5", "Left");
        QCOMPARE(nodeLabel->text(), QString("Left"));
        QCOMPARE(cell.ip() + "|" + cell.name(), QString("10.0.0.5|Left"));
        cell.setNode("", "");
        QCOMPARE(nodeLabel->text(), QString());
        QVERIFY(close->isHidden());

        cell.setIndexText("1-2");
        cell.setResolutionText("1280x720");
        QCOMPARE(cell.findChild<QLabel *>("label")->text(), QString("1-2"));
        QCOMPARE(cell.findChild<QLabel *>("label_3")->text(), QString("1280x720"));

        cell.setRowCol(1, 2);
        cell.resize(200, 150);
        QSignalSpy clicked(&cell, &CellFrame::signalClicked);
        QSignalSpy unbind(&cell, &CellFrame::signalUnbindClicked);
        QTest::mousePress(&cell, Qt::LeftButton, {}, QPoint(100, 140));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt() * 10 + clicked.at(0).at(1).toInt(), 12);
        cell.setNode("10.0.0.5", "Left");
        close->click();
        QCOMPARE(unbind.count(), 1);
    }

    // A highlight repaints only when it changes and highlighting is on.
    void highlightRepaints()
    {
        PaintCounting<CellFrame> cell;
        cell.resize(100, 100);
        cell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        QTRY_VERIFY_WITH_TIMEOUT(cell.paints > 0, kHangGuardMs);
        // Nothing pending: a later paint is one the highlight asked for.
        QCoreApplication::processEvents();
        cell.paints = 0;
        cell.setHighlight(2);
        QCoreApplication::processEvents();
        QCOMPARE(cell.paints, 0);
        QCOMPARE(cell.highlight(), 2);
        cell.setHighlightEnabled(true);
        cell.setHighlight(2);
        QCoreApplication::processEvents();
        QCOMPARE(cell.paints, 0);
        cell.setHighlight(1);
        QTRY_VERIFY_WITH_TIMEOUT(cell.paints > 0, kHangGuardMs);
    }

    // Every cell shows its position, its bound node and the size its column and row
    // take; stored cells outside the grid are counted but set no size.
    void setGridPlacesCellsAndSizes()
    {
        wallFixture(wall2x2(kWallId));
        bindStored(11, 0, 1);
        bindStored(14, 1, 0);
        // Sizes that differ per cell, so each column and row shows which cell set it last.
        QCOMPARE(m_db->mainExec("UPDATE dp_wall_node SET width = 1000 * (1 + 2 * row + col), "
                                "height = 100 * (1 + 2 * row + col) WHERE wall_id = 7"),
                 0);
        QCOMPARE(m_db->mainExec("INSERT INTO dp_wall_node (ip, wall_id, row, col, width, height) VALUES "
                                "('', 7, 2, 0, 9999, 9999), ('', 7, 0, 5, 8888, 8888)"),
                 0);
        VirWall1 grid;
        QCOMPARE(grid.objectName(), QString("VirWall1"));
        QCOMPARE(grid.size(), QSize(508, 383));
        auto *layout = qobject_cast<QGridLayout *>(grid.layout());
        QVERIFY(layout);
        QCOMPARE(layout->spacing(), 0);
        QCOMPARE(layout->contentsMargins(), QMargins());

        grid.setWallId(kWallId);
        QCOMPARE(grid.setGrid(2, 2, 1, 1, false), 6);
        QStringList shown;
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 2; ++c) {
                CellFrame *cell = grid.cellAt(r, c);
                QVERIFY(cell);
                QCOMPARE(layout->itemAtPosition(r, c)->widget(), cell);
                QVERIFY(cell->minimumWidth() >= 30 && cell->minimumHeight() >= 30);
                shown << QStringList{cell->findChild<QLabel *>("label")->text(), cell->ip(),
                                     cell->findChild<QLabel *>("label_2")->text(),
                                     cell->findChild<QLabel *>("label_3")->text(),
                                     QStringLiteral("%1x%2").arg(cell->cellWidth).arg(cell->cellHeight)}
                             .join('|');
            }
        }
        QCOMPARE(shown, (QStringList{"0-0|||3000x200|3000x200", "0-1|127.0.79.11|RX-A|4000x200|4000x200",
                                     "1-0|127.0.79.14|127.0.79.14|3000x400|3000x400",
                                     "1-1|||4000x400|4000x400"}));
        QVERIFY(!grid.cellAt(2, 0));
    }

    // Cells highlight the clicked one and its row and column; the click is reported
    // with the cell's size.
    void cellClickHighlights()
    {
        wallFixture(wall2x2(kWallId));
        VirWall1 grid;
        grid.setWallId(kWallId);
        grid.setGrid(2, 3, 0, 0, true);
        QSignalSpy click(&grid, &VirWall1::signalCellClick);
        grid.cellAt(1, 1)->cellWidth = 1280;
        QTest::mousePress(grid.cellAt(1, 1), Qt::LeftButton, {}, QPoint(5, 5));
        QString states;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                states += QString::number(grid.cellAt(r, c)->highlight());
        QCOMPARE(states, QString("010121"));
        QCOMPARE(click.count(), 1);
        QCOMPARE(click.at(0), (QList<QVariant>{1, 1, 1280, 1080}));
    }

    // A decoder of matrix 0 dropped on an empty cell: stored in the cell and as an audio
    // node, out of the matrix, and sent its release and the wall's set-up in order.
    void bindDroppedNode()
    {
        WallData wall = wall2x2(kWallId);
        wall.protocol = 2;
        wall.node_r_level = 1;
        wall.screen_type = 3;
        wallFixture(wall);
        // Cells of their own sizes, stored in reverse: "allres" follows row, then column.
        QCOMPARE(m_db->mainExec("DELETE FROM dp_wall_node"), 0);
        QCOMPARE(m_db->mainExec("INSERT INTO dp_wall_node (ip, wall_id, row, col, width, height) VALUES "
                                "('', 7, 1, 1, 1280, 720), ('', 7, 1, 0, 1920, 720), "
                                "('', 7, 0, 1, 1280, 1080), ('', 7, 0, 0, 1920, 1080)"),
                 0);
        QCOMPARE(addMatrix(0, {"127.0.79.12"}), 0);
        auto grid = shownGrid();
        QVERIFY(grid);
        QSignalSpy bound(grid.get(), &VirWall1::bindNode);
        QSignalSpy unbound(grid.get(), &VirWall1::unBindNode);
        dropAt(*grid, centreOf(grid->cellAt(1, 0)), at(12), "RX-B");

        const QString newWall =
            R"({"allres":[{"col":0,"height":1080,"row":0,"width":1920},{"col":1,"height":1080,"row":0,"width":1280},)"
            R"({"col":0,"height":720,"row":1,"width":1920},{"col":1,"height":720,"row":1,"width":1280}],)"
            R"("cmd":"newwall","col":0,"cols":2,"h":1080,"hz":60,"id":7,"ledh":2160,"ledw":3840,)"
            R"("multiaddr":"239.1.1.7","multiport":1100,"row":1,"rows":2,"timing":0,"type":3,"w":1920})";
        QCOMPARE(got(12), bindSequence(newWall, 2, 90000));
        for (int host : {11, 13, 14})
            QVERIFY(got(host).isEmpty());
        QCOMPARE(bound.count(), 1);
        QCOMPARE(bound.at(0), (QList<QVariant>{at(12), "RX-B"}));
        QCOMPARE(unbound.count(), 0);
        QCOMPARE(grid->cellAt(1, 0)->ip(), at(12));
        QCOMPARE(grid->cellAt(1, 0)->findChild<QLabel *>("label_2")->text(), QString("RX-B"));
        QCOMPARE(cellRows(), (QStringList{"0-0|", "0-1|", "1-0|127.0.79.12", "1-1|"}));
        QCOMPARE(rows("SELECT wall_id || '|' || ip FROM dp_wall_audio_node"), QStringList{"7|127.0.79.12"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_outputs"), QStringList{"0"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_audiostate WHERE ip = '127.0.79.12'"), QStringList{"0"});
        QVERIFY(m_prompt->shown.isEmpty());
    }

    // The keys of "newwall" that follow the wall record, and the stream delay.
    void newWallKeys_data()
    {
        QTest::addColumn<int>("wallId");
        QTest::addColumn<int>("timing");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("multiaddr");
        QTest::addColumn<QString>("size"); // w x h @ hz
        QTest::addColumn<int>("delay");
        QTest::newRow("id 5, unit timing") << 5 << 0 << 0 << "239.1.1.5" << "1920x1080@60" << 80000;
        QTest::newRow("id 300, own timing") << 300 << 1 << 3 << "239.1.2.44" << "1280x720@50" << 110000;
        QTest::newRow("id 0") << 0 << 0 << 3 << "239.1.1.0" << "1920x1080@60" << 110000;
    }
    void newWallKeys()
    {
        QFETCH(int, wallId);
        QFETCH(int, timing);
        QFETCH(int, level);
        QFETCH(QString, multiaddr);
        QFETCH(QString, size);
        QFETCH(int, delay);
        WallData wall = wall2x2(wallId);
        wall.timing = timing;
        wall.hz = 50;
        wall.node_r_level = level;
        QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
        QCOMPARE(m_db->mainExec(QStringLiteral("UPDATE dp_wall_node SET width = 1280, height = 720 "
                                               "WHERE wall_id = %1 AND row = 1 AND col = 1")
                                    .arg(wallId)),
                 0);
        auto grid = std::make_unique<VirWall1>();
        grid->setWallId(wallId);
        grid->setGrid(2, 2, 1920, 1080, false);
        grid->resize(400, 300);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        dropAt(*grid, centreOf(grid->cellAt(1, 1)), at(13), "RX-C");
        const QStringList commands = got(13);
        QCOMPARE(commands.size(), 11);
        const QJsonObject o = newWallOf(commands);
        QCOMPARE(o.value("id").toInt(), wallId);
        QCOMPARE(o.value("multiaddr").toString(), multiaddr);
        QCOMPARE(o.value("multiport").toInt(), 1100);
        QCOMPARE(QStringLiteral("%1x%2@%3").arg(o.value("w").toInt()).arg(o.value("h").toInt()).arg(o.value("hz").toInt()),
                 size);
        QCOMPARE(o.value("timing").toInt(), timing);
        QCOMPARE(o.value("allres").toArray().size(), 4);
        QCOMPARE(commands.at(9), QStringLiteral(R"({"cmd":"setstreamdelay","streamdelay":%1})").arg(delay));
    }

    // A cell the stored wall lacks (a grid larger than the record) has no row to hold a
    // node: the drop is refused with "绑定失败" and the node is told nothing.
    void cellWithoutStoredRowRefused()
    {
        WallData wall = wall2x2(kWallId);
        wall.timing = 1;
        wall.hz = 30;
        wall.unitw = 1600;
        wall.unith = 900;
        wallFixture(wall);
        auto grid = shownGrid(2, 3);
        QVERIFY(grid);
        QSignalSpy bound(grid.get(), &VirWall1::bindNode);
        dropAt(*grid, centreOf(grid->cellAt(0, 2)), at(11), "RX-A");
        QTRY_COMPARE(m_prompt->shown, QStringList{"提示|绑定失败"});
        QCOMPARE(got(11), QStringList());
        QCOMPARE(bound.count(), 0);
        QVERIFY(grid->cellAt(0, 2)->ip().isEmpty());
    }

    // Points on an edge belong to nothing: the frame's and those between cells.
    void dropOnEdgesBindsNothing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("frame's left edge") << "frameLeft";
        QTest::newRow("frame's bottom edge") << "frameBottom";
        QTest::newRow("outside the frame") << "outside";
        QTest::newRow("between two columns") << "columnEdge";
        QTest::newRow("between two rows") << "rowEdge";
    }
    void dropOnEdgesBindsNothing()
    {
        QFETCH(QString, where);
        wallFixture(wall2x2(kWallId));
        auto grid = shownGrid();
        QVERIFY(grid);
        const QRect frame(grid->mapToGlobal(QPoint(0, 0)), grid->size());
        const QRect cell01(grid->cellAt(0, 1)->mapToGlobal(QPoint(0, 0)), grid->cellAt(0, 1)->size());
        const QRect cell10(grid->cellAt(1, 0)->mapToGlobal(QPoint(0, 0)), grid->cellAt(1, 0)->size());
        QPoint p;
        if (where == "frameLeft")
            p = QPoint(frame.left(), frame.center().y());
        else if (where == "frameBottom")
            p = QPoint(frame.center().x(), frame.top() + frame.height());
        else if (where == "outside")
            p = frame.topLeft() - QPoint(10, 10);
        else if (where == "columnEdge")
            p = QPoint(cell01.left(), cell01.center().y());
        else
            p = QPoint(cell10.center().x(), cell10.top());
        QSignalSpy bound(grid.get(), &VirWall1::bindNode);
        dropAt(*grid, p, at(11), "RX-A");
        QVERIFY(got(11).isEmpty());
        QCOMPARE(bound.count(), 0);
        QCOMPARE(cellRows(), (QStringList{"0-0|", "0-1|", "1-0|", "1-1|"}));
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_audio_node"), QStringList{"0"});

        // One pixel inside the frame's first cell binds.
        dropAt(*grid, frame.topLeft() + QPoint(1, 1), at(11), "RX-A");
        QCOMPARE(got(11).size(), 11);
        QCOMPARE(grid->cellAt(0, 0)->ip(), at(11));
    }

    // A drop on the cell of node A frees A first (its whole sequence before any of B's),
    // then binds B there.
    void dropOnOccupiedCell()
    {
        wallFixture(wall2x2(kWallId));
        bindStored(11, 0, 0);
        auto grid = shownGrid();
        QVERIFY(grid);
        QCOMPARE(grid->cellAt(0, 0)->ip(), at(11));
        QStringList atUnbind;
        connect(grid.get(), &VirWall1::unBindNode, this, [&] { atUnbind = got(11) + QStringList{"|"} + got(12); });
        QSignalSpy bound(grid.get(), &VirWall1::bindNode);
        QSignalSpy unbound(grid.get(), &VirWall1::unBindNode);
        dropAt(*grid, centreOf(grid->cellAt(0, 0)), at(12), "RX-B");

        QCOMPARE(atUnbind, unbindSequence(true, 1920, 1080, 60) + QStringList{"|"});
        QCOMPARE(got(12).size(), 11);
        QCOMPARE(unbound.count(), 1);
        QCOMPARE(unbound.at(0), (QList<QVariant>{at(11), "RX-A"}));
        QCOMPARE(bound.count(), 1);
        QCOMPARE(bound.at(0), (QList<QVariant>{at(12), "RX-B"}));
        QCOMPARE(cellRows(), (QStringList{"0-0|127.0.79.12", "0-1|", "1-0|", "1-1|"}));
        QCOMPARE(rows("SELECT ip FROM dp_wall_audio_node"), QStringList{"127.0.79.12"});
        QCOMPARE(rows("SELECT wall_id || '|' || ip FROM dp_matrix_outputs"), QStringList{"0|127.0.79.11"});
    }

    // A wall the table does not hold reads as a record without rows: it binds nothing and
    // says so. (A stored wall of 0 rows reads as 1 row, the fewest the creation dialog makes.)
    void wallWithoutRows()
    {
        wallFixture(wall2x2(kWallId));
        QCOMPARE(m_db->mainExec("DELETE FROM dp_wall"), 0);
        auto grid = shownGrid();
        QVERIFY(grid);
        QSignalSpy bound(grid.get(), &VirWall1::bindNode);
        dropAt(*grid, centreOf(grid->cellAt(0, 0)), at(11), "RX-A");
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->shown, QStringList{"提示|屏组数据错误，无法绑定!"}, kHangGuardMs);
        QVERIFY(got(11).isEmpty());
        QCOMPARE(bound.count(), 0);
        QVERIFY(grid->cellAt(0, 0)->ip().isEmpty());
    }

    // The cell cannot be stored: the operator is told, the node stays a free output of
    // matrix 0, nothing is sent and the cell stays as it was.
    void failedCellWrite_data()
    {
        QTest::addColumn<bool>("occupied");
        QTest::newRow("empty cell") << false;
        QTest::newRow("cell of another node") << true;
    }
    void failedCellWrite()
    {
        QFETCH(bool, occupied);
        wallFixture(wall2x2(kWallId));
        if (occupied)
            bindStored(11, 0, 0);
        QCOMPARE(addMatrix(0, {"127.0.79.12"}), 0);
        auto grid = shownGrid();
        QVERIFY(grid);
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_wall_node"));
        QSignalSpy bound(grid.get(), &VirWall1::bindNode);
        QSignalSpy unbound(grid.get(), &VirWall1::unBindNode);
        dropAt(*grid, centreOf(grid->cellAt(0, 0)), at(12), "RX-B");
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->shown, QStringList{"提示|绑定失败"}, kHangGuardMs);
        QVERIFY(got(11).isEmpty());
        QVERIFY(got(12).isEmpty());
        QCOMPARE(bound.count() + unbound.count(), 0);
        QCOMPARE(grid->cellAt(0, 0)->ip(), occupied ? at(11) : QString());
        QCOMPARE(rows("SELECT wall_id || '|' || ip FROM dp_matrix_outputs"), QStringList{"0|127.0.79.12"});
        QCOMPARE(rows("SELECT ip FROM dp_wall_audio_node"), occupied ? QStringList{"127.0.79.11"} : QStringList());
    }

    // Freeing a cell: the node leaves the wall's rows and joins the default matrix,
    // which is created first; a node dp_output_id does not know joins no matrix.
    void unbindByCloseButton_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("known output") << true;
        QTest::newRow("unknown to dp_output_id") << false;
    }
    void unbindByCloseButton()
    {
        QFETCH(bool, known);
        wallFixture(wall2x2(kWallId));
        if (!known)
            QCOMPARE(SQLiteDB::OutputTable().deleteNode("127.0.79.13"), 0);
        bindStored(13, 1, 1);
        bindStored(11, 0, 0);
        auto grid = shownGrid();
        QVERIFY(grid);
        QSignalSpy unbound(grid.get(), &VirWall1::unBindNode);
        grid->cellAt(1, 1)->findChild<QPushButton *>("pushButton")->click();

        QCOMPARE(got(13), unbindSequence(known, 1280, 720, 50));
        QVERIFY(got(11).isEmpty());
        QCOMPARE(unbound.count(), 1);
        QCOMPARE(unbound.at(0), (QList<QVariant>{at(13), known ? "RX-C" : ""}));
        QVERIFY(grid->cellAt(1, 1)->ip().isEmpty());
        QVERIFY(grid->cellAt(1, 1)->findChild<QPushButton *>("pushButton")->isHidden());
        QCOMPARE(cellRows(), (QStringList{"0-0|127.0.79.11", "0-1|", "1-0|", "1-1|"}));
        QCOMPARE(rows("SELECT ip FROM dp_wall_audio_node"), QStringList{"127.0.79.11"});
        QCOMPARE(rows("SELECT name || '|' || row || '|' || col || '|' || audio_mode || '|' || protocol FROM dp_matrix "
                      "WHERE id = 0"),
                 QStringList{"Matrix|3|3|0|0"});
        QCOMPARE(rows("SELECT wall_id || '|' || ip FROM dp_matrix_outputs"),
                 known ? QStringList{"0|127.0.79.13"} : QStringList());
        QVERIFY(m_prompt->shown.isEmpty());
    }

    void unbindEmptyCell()
    {
        wallFixture(wall2x2(kWallId));
        auto grid = shownGrid();
        QVERIFY(grid);
        QSignalSpy unbound(grid.get(), &VirWall1::unBindNode);
        emit grid->cellAt(0, 1)->signalUnbindClicked();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->shown, QStringList{"提示|IP为空，解绑失败!"}, kHangGuardMs);
        QCOMPARE(unbound.count(), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix"), QStringList{"0"});
    }

    // Clearing the wall frees each bound node in cell order and reports them; an empty
    // wall reports nothing and sends nothing.
    void removeAllNodes()
    {
        wallFixture(wall2x2(kWallId));
        {
            auto grid = shownGrid();
            QVERIFY(grid);
            QVector<WallNodeInfo> out;
            QVERIFY(!grid->removeAllNodes(out));
            QVERIFY(out.isEmpty());
            for (int host : {11, 12, 13, 14})
                QVERIFY(got(host).isEmpty());
            QCOMPARE(rows("SELECT count(*) FROM dp_matrix"), QStringList{"0"});
        }
        bindStored(14, 1, 1);
        bindStored(12, 0, 1);
        auto grid = shownGrid();
        QVERIFY(grid);
        QSignalSpy unbound(grid.get(), &VirWall1::unBindNode);
        QVector<WallNodeInfo> out;
        QVERIFY(grid->removeAllNodes(out));
        QStringList freed;
        for (const WallNodeInfo &n : out)
            freed << QString::fromUtf8(n.ip) + "|" + QString::fromUtf8(n.name);
        QCOMPARE(freed, (QStringList{"127.0.79.12|RX-B", "127.0.79.14|"}));
        QCOMPARE(got(12), unbindSequence(true, 3840, 2160, 30));
        QCOMPARE(got(14), unbindSequence(true, 1920, 1200, 60));
        QCOMPARE(unbound.count(), 0);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                QVERIFY(grid->cellAt(r, c)->ip().isEmpty());
        QCOMPARE(cellRows(), (QStringList{"0-0|", "0-1|", "1-0|", "1-1|"}));
        QCOMPARE(rows("SELECT wall_id || '|' || ip FROM dp_matrix_outputs ORDER BY ip"),
                 (QStringList{"0|127.0.79.12", "0|127.0.79.14"}));
    }

    // The binding dialog shows the wall's grid; a bound cell's close button, clicked
    // there, frees its node. The picture is kept for CI, and its colours probed: the
    // node's red and the close button show in the bound cell only.
    void bindingDialog()
    {
        wallFixture(wall2x2(kWallId));
        bindStored(12, 0, 1);
        BindNodeDlg dialog;
        dialog.setWall(kWallId, 51);
        dialog.setGrid(2, 2, 1920, 1080);
        auto *frame = dialog.findChild<VirWall1 *>("frame");
        QVERIFY(frame);
        QCOMPARE(frame, dialog.frame());
        QCOMPARE(frame->wallId(), kWallId);
        QCOMPARE(frame->gridRows() * 10 + frame->gridCols(), 22);
        dialog.resize(800, 560);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        const QImage picture = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(keepArtifact(picture, "bindnodedlg-2x2.png"));
        QString probes;
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 2; ++c) {
                CellFrame *cell = frame->cellAt(r, c);
                const QRect area(cell->mapTo(&dialog, QPoint(0, 0)), cell->size());
                int red = 0;
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x) {
                        const QColor p = picture.pixelColor(x, y);
                        red += p.red() - qMax(p.green(), p.blue()) > 120 ? 1 : 0;
                    }
                auto *close = cell->findChild<QPushButton *>("pushButton");
                const bool closeShown = close->isVisible() && area.contains(QRect(close->mapTo(&dialog, QPoint(0, 0)),
                                                                                 close->size()));
                probes += QStringLiteral("%1%2 ").arg(red > 0 ? "R" : "-").arg(closeShown ? "X" : "-");
            }
        }
        QCOMPARE(probes, QString("-- RX -- -- "));

        frame->cellAt(0, 1)->findChild<QPushButton *>("pushButton")->click();
        QCOMPARE(got(12), unbindSequence(true, 3840, 2160, 30));
        QVERIFY(frame->cellAt(0, 1)->ip().isEmpty());
        QCOMPARE(cellRows(), (QStringList{"0-0|", "0-1|", "1-0|", "1-1|"}));
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestVirWall1, QApplication)
#include "tst_virwall1.moc"
