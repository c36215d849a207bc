// How a wall is built: its cells with their bound decoder nodes, its audio output
// nodes and its split-grid rectangles. Cells and audio rows are seeded with plain SQL,
// as the wall table creates them.
#include "db/wallnodetable.h"
#include "dbtestcase.h"
#include "dbtestutil.h"
#include "stdoutcapture.h"
#include "tempdb.h"

#include <QtTest>
#include <cstring>
#include <sqlite3.h>

using namespace SQLiteDB;

namespace {

QStringList cellTexts(const std::vector<WallNodeInfo> &list)
{
    QStringList out;
    for (const WallNodeInfo &c : list)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                   .arg(c.wall_id)
                   .arg(QString::fromUtf8(c.ip), QString::fromUtf8(c.name))
                   .arg(c.row)
                   .arg(c.col)
                   .arg(c.width)
                   .arg(c.height);
    return out;
}

QStringList audioTexts(const std::vector<WallAudioNode> &list)
{
    QStringList out;
    for (const WallAudioNode &a : list)
        out << QStringLiteral("%1|%2|%3").arg(a.wall_id).arg(a.id).arg(QString::fromUtf8(a.ip));
    return out;
}

QStringList gridTexts(const std::vector<WallGridInfo> &list)
{
    QStringList out;
    for (const WallGridInfo &g : list)
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(g.wall_id).arg(g.left).arg(g.top).arg(g.width).arg(g.height);
    return out;
}

WallAudioNode audioNode(int wallId, const char *ip)
{
    WallAudioNode node;
    std::memset(&node, 0, sizeof node);
    node.wall_id = wallId;
    std::strncpy(node.ip, ip, sizeof node.ip - 1);
    return node;
}

WallGridInfo rect(int wallId, int left, int top, int width, int height)
{
    return WallGridInfo{wallId, left, top, width, height};
}

const char *const kCellsSql = "SELECT wall_id || '|' || ip || '|' || row || '|' || col FROM dp_wall_node "
                              "ORDER BY wall_id, row, col";

} // namespace

class TestWallNodeTables : public DbTestCase
{
    Q_OBJECT
private:
    // Wall 1: 2 x 2 cells, inserted out of order; wall 2: one row of two cells. Two
    // decoder nodes; one output row with an empty address, which no cell may pick up.
    void seedWalls()
    {
        QCOMPARE(exec("INSERT INTO dp_wall_node (ip, wall_id, row, col, width, height) VALUES "
                      "('', 1, 1, 1, 1920, 1080), ('127.0.0.2', 1, 0, 1, 1920, 1080), ('127.0.0.9', 1, 1, 0, 1280, 720),"
                      "('127.0.0.3', 1, 0, 0, 3840, 2160), ('127.0.0.2', 2, 0, 0, 1920, 1080), ('', 2, 0, 1, 1920, 1080);"
                      "INSERT INTO dp_output_id (id, ip, name) VALUES (21, '127.0.0.2', '左屏'), (22, '127.0.0.3', 'right'),"
                      "(23, '', 'empty address');"),
                 0);
    }

private slots:
    // ---- cells ----

    void cellsOfAWallWithTheirNodeNames()
    {
        seedWalls();
        std::vector<WallNodeInfo> list(1);
        std::strcpy(list[0].name, "held");
        QCOMPARE(WallNodeTable().getWallNodeList(1, list), 0);
        QCOMPARE(cellTexts(list), (QStringList{"0||held|0|0|0|0", "1|127.0.0.3|right|0|0|3840|2160",
                                               "1|127.0.0.2|左屏|0|1|1920|1080", "1|127.0.0.9||1|0|1280|720",
                                               "1|||1|1|1920|1080"}));
    }

    void wallWithoutCellsListsNothingButSucceeds()
    {
        seedWalls();
        std::vector<WallNodeInfo> list;
        QCOMPARE(WallNodeTable().getWallNodeList(7, list), 0);
        QVERIFY(list.empty());
    }

    void longNodeNameIsCutToTheCellsField()
    {
        QCOMPARE(exec("INSERT INTO dp_wall_node (ip, wall_id) VALUES ('127.0.0.2', 1);"
                      "INSERT INTO dp_output_id (ip, name) VALUES ('127.0.0.2', printf('%.200c', 'n'))"),
                 0);
        std::vector<WallNodeInfo> list;
        QCOMPARE(WallNodeTable().getWallNodeList(1, list), 0);
        QCOMPARE(QByteArray(list[0].name), QByteArray(127, 'n'));
    }

    void everyCellOfEveryWall()
    {
        seedWalls();
        std::vector<WallNodeInfo> list;
        QCOMPARE(WallNodeTable().getAllWallNodeList(list), 0);
        QCOMPARE(cellTexts(list), (QStringList{"1|127.0.0.3||0|0|3840|2160", "1|127.0.0.2||0|1|1920|1080",
                                               "1|127.0.0.9||1|0|1280|720", "1|||1|1|1920|1080",
                                               "2|127.0.0.2||0|0|1920|1080", "2|||0|1|1920|1080"}));
        std::vector<WallNodeInfo> none;
        QCOMPARE(exec("DELETE FROM dp_wall_node"), 0);
        QCOMPARE(WallNodeTable().getAllWallNodeList(none), 0);
        QVERIFY(none.empty());
    }

    // The bound cells of some walls, for more walls than one statement binds.
    void boundCellsOfSomeWalls()
    {
        seedWalls();
        std::vector<int> walls{2, 1};
        for (int id = 1000; id < 1600; ++id)
            walls.push_back(id);
        std::vector<WallNodeInfo> list;
        QCOMPARE(WallNodeTable().getBoundCells(walls, list), 0);
        QCOMPARE(cellTexts(list), (QStringList{"1|127.0.0.3||0|0|3840|2160", "1|127.0.0.2||0|1|1920|1080",
                                               "1|127.0.0.9||1|0|1280|720", "2|127.0.0.2||0|0|1920|1080"}));
        std::vector<WallNodeInfo> some;
        QCOMPARE(WallNodeTable().getBoundCells({2}, some), 0);
        QCOMPARE(cellTexts(some), QStringList{"2|127.0.0.2||0|0|1920|1080"});
        std::vector<WallNodeInfo> none;
        QCOMPARE(WallNodeTable().getBoundCells({}, none), 0);
        QVERIFY(none.empty());
    }

    void cellListsWithoutDatabaseOrQuery_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("getWallNodeList") << false;
        QTest::newRow("getAllWallNodeList") << true;
    }
    void cellListsWithoutDatabaseOrQuery()
    {
        QFETCH(bool, all);
        const QByteArray header = all ? "[SQLiteDB::WallNodeTable::getAllWallNodeList:" : "[SQLiteDB::WallNodeTable::getWallNodeList:";
        std::vector<WallNodeInfo> list;
        const auto read = [&] { return all ? WallNodeTable().getAllWallNodeList(list) : WallNodeTable().getWallNodeList(1, list); };
        {
            QTemporaryDir dir;
            DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
            StdoutCapture out;
            QCOMPARE(read(), 8);
            QVERIFY(out.text().startsWith(header));
            QVERIFY(out.text().endsWith("error:] g_SqliteDb is NULL!\n"));
            QVERIFY(dbMutexFree());
        }
        QCOMPARE(exec("DROP TABLE dp_wall_node"), 0);
        StdoutCapture out;
        QCOMPARE(read(), 8);
        QVERIFY(out.text().startsWith(header));
        QVERIFY(out.text().contains(all ? "error:] SQL:SELECT wall_id, ip, row, col, width, height FROM `dp_wall_node` ORDER BY "
                                          "wall_id, row, col, rowid\n"
                                        : "error:] SQL:SELECT c.wall_id AS wall_id, c.ip AS ip, (SELECT o.name FROM"));
        QVERIFY(out.text().endsWith("error:] prepare error ret : 8, \n"));
        QVERIFY(list.empty());
    }

    void bindingFillsOneCell()
    {
        seedWalls();
        QCOMPARE(WallNodeTable().addWallNode(1, "127.0.0.4", 1, 1), 0);
        QCOMPARE(rows(kCellsSql), (QStringList{"1|127.0.0.3|0|0", "1|127.0.0.2|0|1", "1|127.0.0.9|1|0", "1|127.0.0.4|1|1",
                                               "2|127.0.0.2|0|0", "2||0|1"}));
    }

    // No stored cell took the node: a failure, so the caller does not take the node
    // out of its matrix for a binding no row holds.
    void bindingACellTheWallLacksFails()
    {
        seedWalls();
        const QStringList before = rows(kCellsSql);
        QCOMPARE(WallNodeTable().addWallNode(2, "127.0.0.4", 1, 1), 4);
        QCOMPARE(WallNodeTable().addWallNode(3, "127.0.0.4", 0, 0), 4);
        QCOMPARE(rows(kCellsSql), before);
    }

    void failedBindingReportsFour()
    {
        seedWalls();
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_wall_node"));
        StdoutCapture out;
        QCOMPARE(WallNodeTable().addWallNode(1, "127.0.0.4", 1, 1), 4);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallNodeTable::addWallNode:"));
        QVERIFY(out.text().contains("error:] UPDATE `dp_wall_node` SET ip = ? WHERE wall_id = ? AND row = ? AND col = ? \n"));
        QVERIFY(out.text().endsWith("error:] insert node table error: made to fail !\n"));
        QCOMPARE(rows("SELECT ip FROM dp_wall_node WHERE wall_id = 1 AND row = 1 AND col = 1"), QStringList{""});
    }

    void unbindFromOneWall()
    {
        seedWalls();
        QCOMPARE(exec("INSERT INTO dp_wall_node (ip, wall_id, row, col) VALUES ('127.0.0.2', 1, 2, 0);"
                      "INSERT INTO dp_wall_audiostate (wall_id, ip, volume) VALUES (1, '127.0.0.2', 100), (2, '127.0.0.2', 90)"),
                 0);
        StdoutCapture out;
        QCOMPARE(WallNodeTable().unbind(1, "127.0.0.2"), 0);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(rows(kCellsSql), (QStringList{"1|127.0.0.3|0|0", "1||0|1", "1|127.0.0.9|1|0", "1||1|1", "1||2|0",
                                               "2|127.0.0.2|0|0", "2||0|1"}));
        QCOMPARE(rows("SELECT wall_id || '|' || ip || '|' || volume FROM dp_wall_audiostate ORDER BY wall_id"),
                 (QStringList{"1||100", "2|127.0.0.2|90"}));
    }

    void unbindClearsTheWallsAudioRowWhateverItsAddress()
    {
        seedWalls();
        QCOMPARE(exec("INSERT INTO dp_wall_audiostate (wall_id, ip) VALUES (1, '127.0.0.3')"), 0);
        QCOMPARE(WallNodeTable().unbind(1, "127.0.0.2"), 0);
        QCOMPARE(rows("SELECT ip FROM dp_wall_audiostate"), QStringList{""});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_node WHERE ip = '127.0.0.3'"), QStringList{"1"});
    }

    void unbindFromEveryWall()
    {
        seedWalls();
        QCOMPARE(exec("INSERT INTO dp_wall_audiostate (wall_id, ip) VALUES (1, '127.0.0.2')"), 0);
        QCOMPARE(WallNodeTable().unbind("127.0.0.2"), 0);
        QCOMPARE(rows(kCellsSql), (QStringList{"1|127.0.0.3|0|0", "1||0|1", "1|127.0.0.9|1|0", "1||1|1", "2||0|0", "2||0|1"}));
        QCOMPARE(rows("SELECT ip FROM dp_wall_audiostate"), QStringList{"127.0.0.2"});
    }

    void failedUnbindReportsFour_data()
    {
        QTest::addColumn<bool>("oneWall");
        QTest::newRow("unbind(wall, ip)") << true;
        QTest::newRow("unbind(ip)") << false;
    }
    void failedUnbindReportsFour()
    {
        QFETCH(bool, oneWall);
        seedWalls();
        QCOMPARE(exec("INSERT INTO dp_wall_audiostate (wall_id, ip) VALUES (1, '127.0.0.2')"), 0);
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_wall_node"));
        StdoutCapture out;
        QCOMPARE(oneWall ? WallNodeTable().unbind(1, "127.0.0.2") : WallNodeTable().unbind("127.0.0.2"), 4);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_node WHERE ip = '127.0.0.2'"), QStringList{"2"});
    }

    void unbindWhoseCommitFailsReportsFour()
    {
        seedWalls();
        ReadTransaction reader(m_db->mainPath());
        QVERIFY(reader.holding());
        StdoutCapture out;
        QCOMPARE(WallNodeTable().unbind("127.0.0.2"), 4);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallNodeTable::unbind:"));
        QVERIFY(out.text().contains("error:] COMMIT "));
        QVERIFY(dbMutexFree());
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_node WHERE ip = '127.0.0.2'"), QStringList{"2"});
    }

    // ---- audio output nodes ----

    void audioNodesTakeTheirIdFromTheOutputTable()
    {
        seedWalls();
        const WallAudioNode first = audioNode(1, "127.0.0.3");
        QCOMPARE(WallAudioNodeTable().insertOne(&first), 0);
        const WallAudioNode unknown = audioNode(1, "127.0.0.8");
        const WallAudioNode other = audioNode(2, "127.0.0.2");
        const WallAudioNode known = audioNode(1, "127.0.0.2");
        QCOMPARE(WallAudioNodeTable().insertOne(&unknown), 0);
        QCOMPARE(WallAudioNodeTable().insertOne(&other), 0);
        QCOMPARE(WallAudioNodeTable().insertOne(&known), 0);
        QCOMPARE(rows("SELECT ip || '|' || wall_id FROM dp_wall_audio_node ORDER BY rowid"),
                 (QStringList{"127.0.0.3|1", "127.0.0.8|1", "127.0.0.2|2", "127.0.0.2|1"}));
        std::vector<WallAudioNode> list{audioNode(9, "held")};
        QCOMPARE(WallAudioNodeTable().getList(1, list), 0);
        QCOMPARE(audioTexts(list), (QStringList{"9|0|held", "1|22|127.0.0.3", "1|0|127.0.0.8", "1|21|127.0.0.2"}));
    }

    void wallWithoutAudioNodes()
    {
        const WallAudioNode node = audioNode(2, "127.0.0.2");
        QCOMPARE(WallAudioNodeTable().insertOne(&node), 0);
        std::vector<WallAudioNode> list{audioNode(9, "held")};
        QCOMPARE(WallAudioNodeTable().getList(1, list), 8);
        QCOMPARE(audioTexts(list), QStringList{"9|0|held"});
    }

    void insertOneRefusesANullRecord()
    {
        StdoutCapture out;
        QCOMPARE(WallAudioNodeTable().insertOne(nullptr), 7);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallAudioNodeTable::insertOne:"));
        QVERIFY(out.text().endsWith("error:] param is invalid \n"));
    }

    void failedAudioInsertReportsFour()
    {
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_wall_audio_node"));
        const WallAudioNode node = audioNode(1, "127.0.0.2");
        StdoutCapture out;
        QCOMPARE(WallAudioNodeTable().insertOne(&node), 4);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallAudioNodeTable::insertOne:"));
        QVERIFY(out.text().endsWith("error:] SQL:INSERT INTO `dp_wall_audio_node` (ip, wall_id) VALUES (?, ?), "
                                    "error: made to fail ,  error ret : 19, \n"));
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_audio_node"), QStringList{"0"});
    }

    void audioNodesAreDeleted()
    {
        QCOMPARE(exec("INSERT INTO dp_wall_audio_node (ip, wall_id) VALUES ('127.0.0.2', 1), ('127.0.0.3', 1), "
                      "('127.0.0.2', 2), ('127.0.0.2', 3), ('127.0.0.3', 3)"),
                 0);
        QCOMPARE(WallAudioNodeTable().deleteData(1, "127.0.0.2"), 0);
        QCOMPARE(rows("SELECT ip || '|' || wall_id FROM dp_wall_audio_node ORDER BY rowid"),
                 (QStringList{"127.0.0.3|1", "127.0.0.2|2", "127.0.0.2|3", "127.0.0.3|3"}));
        QCOMPARE(WallAudioNodeTable().deleteData("127.0.0.2"), 0);
        QCOMPARE(rows("SELECT ip || '|' || wall_id FROM dp_wall_audio_node ORDER BY rowid"),
                 (QStringList{"127.0.0.3|1", "127.0.0.3|3"}));
    }

    void failedAudioDeleteReportsFive_data()
    {
        QTest::addColumn<bool>("oneWall");
        QTest::newRow("deleteData(wall, ip)") << true;
        QTest::newRow("deleteData(ip)") << false;
    }
    void failedAudioDeleteReportsFive()
    {
        QFETCH(bool, oneWall);
        QCOMPARE(exec("INSERT INTO dp_wall_audio_node (ip, wall_id) VALUES ('127.0.0.2', 1)"), 0);
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_wall_audio_node"));
        StdoutCapture out;
        QCOMPARE(oneWall ? WallAudioNodeTable().deleteData(1, "127.0.0.2") : WallAudioNodeTable().deleteData("127.0.0.2"), 5);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_audio_node"), QStringList{"1"});
    }

    void audioListWhenTheQueryCannotBePrepared()
    {
        QCOMPARE(exec("DROP TABLE dp_output_id"), 0);
        std::vector<WallAudioNode> list;
        StdoutCapture out;
        QCOMPARE(WallAudioNodeTable().getList(1, list), 8);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallAudioNodeTable::getList:"));
        QVERIFY(out.text().contains("error:] SQL:SELECT a.wall_id AS wall_id, a.ip AS ip, (SELECT o.id FROM `dp_output_id`"));
        QVERIFY(out.text().endsWith("error:] prepare error ret : 1, \n"));
    }

    // ---- grid rectangles ----

    void gridIsReplacedInListOrder()
    {
        QCOMPARE(WallGridTable().inserDataList(1, {rect(1, 0, 0, 10, 10), rect(1, 10, 0, 10, 10)}), 0);
        QCOMPARE(WallGridTable().inserDataList(2, {rect(2, 5, 5, 5, 5)}), 0);
        // Each element keeps its own wall id; only the named wall's old grid goes.
        QCOMPARE(WallGridTable().inserDataList(1, {rect(1, 960, 0, 960, 540), rect(3, 1, 2, 3, 4), rect(1, 0, 0, 960, 540)}), 0);
        QCOMPARE(rows("SELECT wall_id || '|' || left || '|' || top || '|' || width || '|' || height FROM dp_wall_grid ORDER BY rowid"),
                 (QStringList{"2|5|5|5|5", "1|960|0|960|540", "3|1|2|3|4", "1|0|0|960|540"}));
        std::vector<WallGridInfo> list{rect(9, 9, 9, 9, 9)};
        QCOMPARE(WallGridTable().getList(1, list), 0);
        QCOMPARE(gridTexts(list), (QStringList{"9|9|9|9|9", "1|960|0|960|540", "1|0|0|960|540"}));
    }

    void emptyListRemovesTheGrid()
    {
        QCOMPARE(WallGridTable().inserDataList(1, {rect(1, 0, 0, 10, 10)}), 0);
        QCOMPARE(WallGridTable().inserDataList(1, {}), 0);
        std::vector<WallGridInfo> list;
        QCOMPARE(WallGridTable().getList(1, list), 8);
        QVERIFY(list.empty());
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_grid"), QStringList{"0"});
    }

    void failedGridInsertsAreReportedAndTheLoopGoesOn_data()
    {
        QTest::addColumn<int>("failingLeft");
        QTest::addColumn<int>("expected");
        QTest::newRow("middle fails") << 2 << 0;
        QTest::newRow("last fails") << 3 << 4;
    }
    void failedGridInsertsAreReportedAndTheLoopGoesOn()
    {
        QFETCH(int, failingLeft);
        QFETCH(int, expected);
        QCOMPARE(exec(QStringLiteral("CREATE TRIGGER f BEFORE INSERT ON dp_wall_grid WHEN NEW.left = %1 BEGIN "
                                     "SELECT RAISE(ABORT, 'made to fail'); END;")
                          .arg(failingLeft)),
                 0);
        StdoutCapture out;
        QCOMPARE(WallGridTable().inserDataList(1, {rect(1, 1, 0, 1, 1), rect(1, 2, 0, 1, 1), rect(1, 3, 0, 1, 1)}), expected);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallGridTable::inserDataList:"));
        QVERIFY(out.text().contains("error:] SQL:INSERT INTO `dp_wall_grid` (wall_id, left, top, width, height) VALUES "
                                    "(?, ?, ?, ?, ?)\n["));
        QVERIFY(out.text().endsWith("error:] error: made to fail ,  error ret : 19, \n"));
        QCOMPARE(out.text().count("made to fail"), 1);
        QCOMPARE(rows("SELECT left FROM dp_wall_grid ORDER BY rowid"),
                 failingLeft == 2 ? (QStringList{"1", "3"}) : (QStringList{"1", "2"}));
    }

    void gridListWhenTheQueryCannotBePrepared()
    {
        QCOMPARE(exec("DROP TABLE dp_wall_grid"), 0);
        std::vector<WallGridInfo> list;
        StdoutCapture out;
        QCOMPARE(WallGridTable().getList(1, list), 8);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallGridTable::getList:"));
        QVERIFY(out.text().contains("error:] SQL:SELECT wall_id, left, top, width, height FROM `dp_wall_grid` WHERE "
                                    "wall_id = ? ORDER BY rowid LIMIT ?\n"));
        QVERIFY(out.text().endsWith("error:] prepare error ret : 1, \n"));
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        const WallAudioNode node = audioNode(1, "127.0.0.2");
        std::vector<WallAudioNode> audio;
        std::vector<WallGridInfo> grid;
        QCOMPARE(WallNodeTable().addWallNode(1, "127.0.0.2", 0, 0), 1);
        QCOMPARE(WallNodeTable().unbind(1, "127.0.0.2"), 1);
        QCOMPARE(WallNodeTable().unbind("127.0.0.2"), 1);
        QCOMPARE(WallAudioNodeTable().getList(1, audio), 1);
        QCOMPARE(WallAudioNodeTable().insertOne(&node), 1);
        QCOMPARE(WallAudioNodeTable().deleteData(1, "127.0.0.2"), 1);
        QCOMPARE(WallAudioNodeTable().deleteData("127.0.0.2"), 1);
        QCOMPARE(WallGridTable().getList(1, grid), 1);
        QCOMPARE(WallGridTable().inserDataList(1, {rect(1, 0, 0, 1, 1)}), 1);
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestWallNodeTables)
#include "tst_wallnodetables.moc"
