// Matrix outputs: binding and unbinding addresses, the readers joined with the output
// nodes, the single-setting updates, and the split cells of each output.
#include "db/matrixaudiostatetable.h"
#include "db/matrixgridtable.h"
#include "db/matrixoutputtable.h"
#include "db/outputtable.h"
#include "db/tableslice.h"
#include "dbtestcase.h"
#include "logcapture.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>
#include <functional>
#include <sqlite3.h>

using namespace SQLiteDB;

namespace {

MatrixOutputInfo output(int matrixId, const char *ip, int sort = 0)
{
    MatrixOutputInfo o;
    std::memset(&o, 0, sizeof o);
    o.id = 77; // the node's id: not stored by a binding
    o.wall_id = matrixId;
    o.channel = 2;
    std::strncpy(o.ip, ip, sizeof o.ip - 1);
    std::strcpy(o.name, "not stored");
    o.sort = sort;
    std::strcpy(o.grid_mode_name, "2x2");
    o.grid_standard = 9; // not stored by a binding
    o.audio_mode = 1;
    o.protocol = 3;
    return o;
}

MatrixGridInfo cell(int matrixId, const char *ip, int channel, int left)
{
    MatrixGridInfo c;
    std::memset(&c, 0, sizeof c);
    c.wall_id = matrixId;
    std::strncpy(c.ip, ip, sizeof c.ip - 1);
    c.channel = channel;
    c.left = left;
    c.top = 10;
    c.width = 960;
    c.height = 540;
    return c;
}

const char *const kOutputRow =
    "wall_id || '|' || ip || '|' || channel || '|' || sort || '|' || grid_mode_name || '|' || grid_standard || '|' || "
    "grid_row || '|' || grid_col || '|' || grid_mode || '|' || grid_tw || '|' || grid_th || '|' || audio_mode || '|' || "
    "protocol || '|' || open_protocol || '|' || rotation || '|' || pic_path || '|' || client_pic_path";

} // namespace

class TestMatrixOutputTable : public DbTestCase
{
    Q_OBJECT
private:
    QStringList outputRows() const { return rows(QStringLiteral("SELECT %1 FROM dp_matrix_outputs ORDER BY rowid").arg(kOutputRow)); }
    QStringList audioRows() const
    {
        return rows(QStringLiteral("SELECT %1 FROM dp_matrix_audiostate ORDER BY rowid").arg(audioRowText()));
    }
    QStringList cellRows() const
    {
        return rows("SELECT wall_id || '|' || ip || '|' || channel || '|' || left || '|' || top || '|' || width || '|' || "
                    "height FROM dp_matrix_outputs_grid ORDER BY rowid");
    }
    // An output node of the node table.
    void addNode(int id, const char *ip, int sort) const
    {
        OutputNode node;
        std::memset(&node, 0, sizeof node);
        std::strcpy(node.ip, ip);
        std::snprintf(node.name, sizeof node.name, "node %d", id);
        node.id = id;
        node.dev_model = 53;
        node.width = 3840;
        node.height = 2160;
        node.state = 1;
        node.hz = 60;
        node.sort = sort;
        QCOMPARE(OutputTable().insertNode(node), 0);
    }

private slots:
    void bindingStoresTheOutputAndASilentAudioRow()
    {
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.5", 4)), 0);
        // Split mode, pictures, open_protocol and rotation keep the schema's defaults.
        QCOMPARE(outputRows(), QStringList{"1|10.0.0.5|2|4|2x2|0|0|0|0|0|0|1|3|0|0||"});
        QCOMPARE(audioRows(), QStringList{"1|10.0.0.5|-1|100|0|0|0|||0|0|"});
    }

    void anAddressIsBoundOnce_data()
    {
        QTest::addColumn<int>("secondMatrix");
        QTest::newRow("same matrix") << 1;
        QTest::newRow("other matrix") << 2;
    }
    void anAddressIsBoundOnce()
    {
        QFETCH(int, secondMatrix);
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.5")), 0);
        QCOMPARE(exec("UPDATE dp_matrix_audiostate SET volume = 40, status = 1, win_id = 3"), 0);
        const QStringList outputs = outputRows();
        const QStringList audio = audioRows();
        {
            StdoutCapture out;
            QCOMPARE(MatrixOutputTable().bindOne(output(secondMatrix, "10.0.0.5", 8)), 4);
            QVERIFY(out.text().isEmpty());
        }
        QCOMPARE(outputRows(), outputs);
        QCOMPARE(audioRows(), audio);

        QCOMPARE(MatrixOutputTable().deleteNode("10.0.0.5"), 0);
        QCOMPARE(MatrixOutputTable().bindOne(output(secondMatrix, "10.0.0.5", 8)), 0);
        QCOMPARE(rows("SELECT wall_id || '|' || sort FROM dp_matrix_outputs"), QStringList{QString("%1|8").arg(secondMatrix)});
        AudioStateInfo read;
        std::memset(&read, 0x55, sizeof read);
        QCOMPARE(MatrixAudioStateTable().getOne(secondMatrix, "10.0.0.5", read), 0);
        QCOMPARE(read.wall_id, secondMatrix);
        QCOMPARE(read.win_id, -1);
        QCOMPARE(read.volume, 100);
        QCOMPARE(read.mute, 0);
        QCOMPARE(read.delay, 0);
        QCOMPARE(read.status, 0);
        QCOMPARE(read.wall_type, 0);
        QCOMPARE(QByteArray(read.source_id), QByteArray());
        QCOMPARE(QByteArray(read.source_url), QByteArray());
    }

    void aFailedInsertBindsNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("statement");
        QTest::newRow("output row") << "dp_matrix_outputs" << QByteArray("INSERT INTO `dp_matrix_outputs` (wall_id, ip,");
        QTest::newRow("audio row") << "dp_matrix_audiostate" << QByteArray("INSERT INTO `dp_matrix_audiostate` (wall_id, ip, win_id,");
    }
    void aFailedInsertBindsNothing()
    {
        QFETCH(QString, table);
        QFETCH(QByteArray, statement);
        QCOMPARE(exec(QStringLiteral("CREATE TRIGGER f BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'made to fail'); END;").arg(table)), 0);
        {
            StdoutCapture out;
            QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.5")), 4);
            const QByteArray text = out.text();
            QVERIFY(text.startsWith("[SQLiteDB::MatrixOutputTable::bindOne:"));
            QVERIFY(text.contains("error:] SQL:" + statement));
            QVERIFY(text.endsWith(", error: made to fail ,  error ret : 19, \n"));
        }
        QCOMPARE(outputRows(), QStringList());
        QCOMPARE(audioRows(), QStringList());
        // Nothing half-bound refuses the next attempt.
        QCOMPARE(exec("DROP TRIGGER f"), 0);
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.5")), 0);
        QCOMPARE(outputRows().size(), 1);
        QCOMPARE(audioRows().size(), 1);
    }

    void unbindingRemovesTheAddressEverywhere()
    {
        const QStringList withAddress{"dp_matrix_outputs",    "dp_matrix_outputs_grid",     "dp_matrix_window",
                                      "dp_matrix_scene_window", "dp_matrix_audiostate",     "dp_matrix_scene_audiostate",
                                      "dp_matrix_hide_window", "dp_matrix_hide_audiostate", "dp_matrix_output_osd"};
        for (const QString &table : withAddress)
            QCOMPARE(exec(QStringLiteral("INSERT INTO %1 (wall_id, ip) VALUES (1, '10.0.0.5'), (1, '10.0.0.6'), (2, '10.0.0.5')").arg(table)), 0);
        const QStringList kept{"dp_matrix_layout_window", "dp_matrix_layout_audiostate"};
        for (const QString &table : kept)
            QCOMPARE(exec(QStringLiteral("INSERT INTO %1 (wall_id, ip) VALUES (1, '10.0.0.5')").arg(table)), 0);
        QCOMPARE(exec("INSERT INTO dp_matrix_scene (id, wall_id) VALUES (1, 1); INSERT INTO dp_matrix_plan (id, wall_id) VALUES (1, 1)"), 0);

        QCOMPARE(MatrixOutputTable().deleteNode("10.0.0.5"), 0);
        for (const QString &table : withAddress)
            QCOMPARE(rows(QStringLiteral("SELECT group_concat(wall_id || ip) FROM %1").arg(table)), QStringList{"110.0.0.6"});
        for (const QString &table : kept)
            QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM %1").arg(table)), QStringList{"1"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_scene"), QStringList{"1"});
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_plan"), QStringList{"1"});

        StdoutCapture out;
        QCOMPARE(MatrixOutputTable().deleteNode("10.0.0.9"), 0);
        QCOMPARE(MatrixOutputTable().deleteNode("x' OR '1'='1"), 0);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(outputRows().size(), 1);
    }

    void unbindingGoesOnWithoutSomeTables()
    {
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.5")), 0);
        QCOMPARE(exec("INSERT INTO dp_matrix_window (wall_id, ip) VALUES (1, '10.0.0.5');"
             "DROP TABLE dp_matrix_output_osd; DROP TABLE dp_matrix_scene_window"), 0);
        QCOMPARE(MatrixOutputTable().deleteNode("10.0.0.5"), 0);
        QCOMPARE(outputRows(), QStringList());
        QCOMPARE(audioRows(), QStringList());
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_window"), QStringList{"0"});
    }

    void aFailedUnbindKeepsTheWhole()
    {
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.5")), 0);
        QCOMPARE(exec("INSERT INTO dp_matrix_window (wall_id, ip) VALUES (1, '10.0.0.5')"), 0);
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_matrix_outputs"));
        QCOMPARE(MatrixOutputTable().deleteNode("10.0.0.5"), 5);
        QCOMPARE(outputRows().size(), 1);
        QCOMPARE(audioRows().size(), 1);
        QCOMPARE(rows("SELECT count(*) FROM dp_matrix_window"), QStringList{"1"});
    }

    void outputsFollowTheirNodesSortOrder()
    {
        // The bindings' own sort says 1, 2, 3; the nodes' sort says .7, then .6; the output
        // without a node row comes first (its sort is null).
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.6", 1)), 0);
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.7", 2)), 0);
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.9", 3)), 0);
        QCOMPARE(MatrixOutputTable().bindOne(output(2, "10.0.0.8", 0)), 0);
        addNode(16, "10.0.0.6", 2);
        addNode(17, "10.0.0.7", 1);
        addNode(18, "10.0.0.8", 0);
        QCOMPARE(exec("UPDATE dp_matrix_outputs SET grid_row = 2, grid_col = 3, grid_mode = 4, grid_tw = 960, grid_th = 540,"
             " open_protocol = 5, rotation = 90, pic_path = 'bg.png', client_pic_path = 'bg_s.png' WHERE ip = '10.0.0.7'"), 0);

        std::vector<MatrixOutputInfo> list{output(9, "held")};
        QCOMPARE(MatrixOutputTable().getList(1, list), 0);
        QCOMPARE(list.size(), size_t(4));
        QCOMPARE(QByteArray(list[0].ip), QByteArray("held"));
        QCOMPARE(QByteArray(list[1].ip), QByteArray("10.0.0.9"));
        QCOMPARE(QByteArray(list[2].ip), QByteArray("10.0.0.7"));
        QCOMPARE(QByteArray(list[3].ip), QByteArray("10.0.0.6"));

        MatrixOutputInfo noNode;
        std::memset(&noNode, 0, sizeof noNode);
        noNode.wall_id = 1;
        noNode.channel = 2;
        std::strcpy(noNode.ip, "10.0.0.9");
        noNode.sort = 3;
        noNode.audio_mode = 1;
        noNode.protocol = 3;
        QVERIFY(std::memcmp(&list[1], &noNode, sizeof noNode) == 0);

        MatrixOutputInfo full;
        std::memset(&full, 0, sizeof full);
        full.id = 17;
        full.wall_id = 1;
        full.channel = 2;
        std::strcpy(full.ip, "10.0.0.7");
        std::strcpy(full.name, "node 17");
        full.sort = 2;
        full.grid_row = 2;
        full.grid_col = 3;
        full.grid_mode = 4;
        full.width = 3840;
        full.height = 2160;
        full.grid_tw = 960;
        full.grid_th = 540;
        full.audio_mode = 1;
        full.protocol = 3;
        full.open_protocol = 5;
        full.rotation = 90;
        std::strcpy(full.pic_path, "bg.png");
        std::strcpy(full.client_pic_path, "bg_s.png");
        full.dev_model = 53;
        full.state = 1;
        full.hz = 60;
        QVERIFY(std::memcmp(&list[2], &full, sizeof full) == 0);

        // Both single readers clear the record: grid_mode_name reads empty.
        MatrixOutputInfo one = output(5, "junk");
        QCOMPARE(MatrixOutputTable().getOne(1, "10.0.0.7", one), 0);
        QVERIFY(std::memcmp(&one, &full, sizeof full) == 0);
        one = output(5, "junk");
        QCOMPARE(MatrixOutputTable().getOne("10.0.0.7", one), 0);
        QVERIFY(std::memcmp(&one, &full, sizeof full) == 0);
    }

    // A matrix's outputs are decoders: every one stored is read, in the nodes' order, up
    // to the id space; only a file holding more is cut, with one line.
    void outputsAreReadUpToTheIdSpace_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("read");
        QTest::newRow("5,000") << 5000 << 5000;
        QTest::newRow("the id space") << 65536 << 65536;
        QTest::newRow("one past the id space") << 65537 << 65536;
    }
    void outputsAreReadUpToTheIdSpace()
    {
        QFETCH(int, stored);
        QFETCH(int, read);
        // Output i on 10.x.y.z, its node sorted last first; another matrix's output beside.
        const QString address = QStringLiteral("'10.' || (?1 / 65536) || '.' || (?1 / 256 % 256) || '.' || (?1 % 256)");
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_matrix_outputs (wall_id, ip, channel) VALUES (1, " + address + ", 0)",
                                       1, stored));
        QVERIFY(TempDb::insertNumbered(m_db->mainPath(),
                                       "INSERT INTO dp_output_id (id, ip, sort) VALUES (?1, " + address + ", -?1)", 1,
                                       stored));
        QCOMPARE(MatrixOutputTable().bindOne(output(2, "10.200.0.1")), 0);
        LogCapture log;
        std::vector<MatrixOutputInfo> list;
        QCOMPARE(MatrixOutputTable().getList(1, list), 0);
        QCOMPARE(int(list.size()), read);
        // By their nodes' sort: the last stored first.
        if (stored == read) {
            QCOMPARE(list.front().id, read);
            QCOMPARE(list.back().id, 1);
        }
        QCOMPARE(log.count(QStringLiteral("a matrix: more than %1 outputs are stored; the first %1 are read")
                               .arg(read)),
                 stored > read ? 1 : 0);
    }

    // A decoder output's size is read no larger than the largest unit screen, from the
    // matrix outputs and from the node table alike, one line a read; pictures are scaled
    // to it. The stored row keeps its values.
    void storedOutputSizesReadBounded_data()
    {
        QTest::addColumn<QList<int>>("stored"); // width, height
        QTest::addColumn<QList<int>>("read");
        QTest::newRow("largest unit screen") << QList<int>{3840, 2160} << QList<int>{3840, 2160};
        QTest::newRow("ordinary") << QList<int>{1920, 1080} << QList<int>{1920, 1080};
        QTest::newRow("unknown stays for the readers to skip") << QList<int>{0, -5} << QList<int>{0, -5};
        QTest::newRow("one above") << QList<int>{3841, 2161} << QList<int>{3840, 2160};
        QTest::newRow("30000 square") << QList<int>{30000, 30000} << QList<int>{3840, 2160};
        QTest::newRow("INT_MAX wide") << QList<int>{INT_MAX, 1080} << QList<int>{3840, 1080};
    }
    void storedOutputSizesReadBounded()
    {
        QFETCH(QList<int>, stored);
        QFETCH(QList<int>, read);
        addNode(3, "10.0.0.5", 1);
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.5")), 0);
        QCOMPARE(exec(QStringLiteral("UPDATE dp_output_id SET width = %1, height = %2").arg(stored[0]).arg(stored[1])), 0);
        LogCapture log;
        MatrixOutputInfo one{};
        QCOMPARE(MatrixOutputTable().getOne(1, "10.0.0.5", one), 0);
        QCOMPARE((QList<int>{one.width, one.height}), read);
        std::vector<MatrixOutputInfo> list;
        QCOMPARE(MatrixOutputTable().getList(1, list), 0);
        QCOMPARE((QList<int>{list.at(0).width, list.at(0).height}), read);
        OutputNode node{};
        QCOMPARE(OutputTable().getOne("10.0.0.5", node), 0);
        QCOMPARE((QList<int>{node.width, node.height}), read);
        QCOMPARE(log.count("output 10.0.0.5: size"), stored == read ? 0 : 3);
        QCOMPARE(rows("SELECT width || 'x' || height FROM dp_output_id"),
                 QStringList{QStringLiteral("%1x%2").arg(stored[0]).arg(stored[1])});
    }

    void singleReadersOfAMissingOutput()
    {
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.5")), 0);
        const MatrixOutputInfo before = output(5, "junk");
        MatrixOutputInfo kept = before;
        QCOMPARE(MatrixOutputTable().getOne(2, "10.0.0.5", kept), 8);
        QCOMPARE(MatrixOutputTable().getOne("10.0.0.6", kept), 8);
        QVERIFY(std::memcmp(&kept, &before, sizeof kept) == 0);
        // The address alone finds the output whatever its matrix.
        QCOMPARE(MatrixOutputTable().getOne("10.0.0.5", kept), 0);
        QCOMPARE(kept.wall_id, 1);

        std::vector<MatrixOutputInfo> list;
        QCOMPARE(MatrixOutputTable().getList(2, list), 8);
        QVERIFY(list.empty());
        QCOMPARE(MatrixOutputTable().checkOutputExist(1), 0);
        QCOMPARE(MatrixOutputTable().checkOutputExist(2), 8);
    }

    void readersWithoutTheirTableReport()
    {
        QCOMPARE(exec("DROP TABLE dp_matrix_outputs"), 0);
        std::vector<MatrixOutputInfo> list;
        MatrixOutputInfo one = output(1, "kept");
        {
            StdoutCapture out;
            QCOMPARE(MatrixOutputTable().checkOutputExist(1), 8);
            QVERIFY(out.text().isEmpty());
        }
        StdoutCapture out;
        QCOMPARE(MatrixOutputTable().getList(1, list), 8);
        QCOMPARE(MatrixOutputTable().getOne(1, "10.0.0.5", one), 8);
        QCOMPARE(MatrixOutputTable().getOne("10.0.0.5", one), 8);
        const QByteArray text = out.text();
        QVERIFY(text.startsWith("[SQLiteDB::MatrixOutputTable::getList:"));
        QCOMPARE(text.count("error:] SQL:SELECT b.id AS id, a.wall_id AS wall_id, a.ip AS ip,"), 3);
        QVERIFY(text.contains(" FROM `dp_matrix_outputs` AS a WHERE a.wall_id = ? ORDER BY rowid LIMIT 65537) AS a LEFT JOIN"
                              " `dp_output_id` b ON b.rowid = (SELECT rowid FROM `dp_output_id` WHERE ip = a.ip ORDER BY"
                              " rowid LIMIT 1) ORDER BY b.sort ASC, a.rowid ASC\n"));
        QCOMPARE(text.count("error:] prepare error ret : 1, \n"), 3);
        QCOMPARE(text.count("[SQLiteDB::MatrixOutputTable::getOne:"), 4);
        QVERIFY(list.empty());
        QCOMPARE(QByteArray(one.ip), QByteArray("kept"));
    }

    void updatesChangeOneOutput_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("reported");
        QTest::newRow("audio mode") << "updateAudioMode" << "1|10.0.0.5|2|0|2x2|0|0|0|0|0|0|4|3|0|0|old.png|old_s.png" << true;
        QTest::newRow("grid") << "updateGrid" << "1|10.0.0.5|2|0|2x2|1|3|4|2|960|540|1|3|0|0|old.png|old_s.png" << false;
        QTest::newRow("picture") << "updatePic" << "1|10.0.0.5|2|0|2x2|0|0|0|0|0|0|1|3|0|0|a.png|a_s.png" << true;
        QTest::newRow("no picture") << "deletePic" << "1|10.0.0.5|2|0|2x2|0|0|0|0|0|0|1|3|0|0||" << true;
    }
    void updatesChangeOneOutput()
    {
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        QFETCH(bool, reported);
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.5")), 0);
        QCOMPARE(MatrixOutputTable().bindOne(output(1, "10.0.0.6")), 0);
        QCOMPARE(exec("UPDATE dp_matrix_outputs SET pic_path = 'old.png', client_pic_path = 'old_s.png'"), 0);
        const std::function<int()> run = [&]() {
            MatrixOutputTable table;
            if (operation == "updateAudioMode")
                return table.updateAudioMode(1, "10.0.0.5", 4);
            if (operation == "updateGrid")
                return table.updateGrid("10.0.0.5", 1, 2, 3, 4, 960, 540);
            if (operation == "updatePic")
                return table.updatePic(1, "10.0.0.5", "a.png", "a_s.png");
            return table.deletePic(1, "10.0.0.5");
        };
        const QString other = outputRows().value(1);
        QCOMPARE(run(), 0);
        QCOMPARE(outputRows(), (QStringList{expected, other}));

        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_matrix_outputs"));
        StdoutCapture out;
        QCOMPARE(run(), 6);
        if (reported) {
            QVERIFY(out.text().startsWith("[SQLiteDB::MatrixOutputTable::" + operation.toLatin1() + ':'));
            QVERIFY(out.text().contains("error:] SQL:UPDATE `dp_matrix_outputs` SET "));
            QVERIFY(out.text().endsWith(" WHERE wall_id = ? AND ip = ?, error: made to fail ,  error ret : 19, \n"));
        } else {
            QVERIFY(out.text().isEmpty());
        }
        QCOMPARE(outputRows(), (QStringList{expected, other}));
    }

    void gridFollowsTheAddressWhateverItsMatrix()
    {
        QCOMPARE(MatrixOutputTable().bindOne(output(3, "10.0.0.5")), 0);
        QCOMPARE(MatrixOutputTable().updateGrid("10.0.0.5", 1, 2, 3, 4, 5, 6), 0);
        QCOMPARE(rows("SELECT grid_standard || grid_mode || grid_row || grid_col || grid_tw || grid_th FROM dp_matrix_outputs"),
                 QStringList{"123456"});
        // An unknown address changes nothing and is no failure.
        QCOMPARE(MatrixOutputTable().updateGrid("10.0.0.6", 9, 9, 9, 9, 9, 9), 0);
        QCOMPARE(MatrixOutputTable().updatePic(3, "10.0.0.6", "a", "b"), 0);
        QCOMPARE(rows("SELECT grid_standard || pic_path FROM dp_matrix_outputs"), QStringList{"1"});
    }

    void cellsAreReadPerOutputAndChannel()
    {
        QCOMPARE(exec("INSERT INTO dp_matrix_outputs_grid (wall_id, ip, channel, left, top, width, height) VALUES"
             " (1, '10.0.0.5', 0, 960, 0, 960, 540), (1, '10.0.0.5', 1, 5, 5, 5, 5), (2, '10.0.0.5', 0, 6, 6, 6, 6),"
             " (1, '10.0.0.6', 0, 7, 7, 7, 7), (1, '10.0.0.5', 0, 0, 0, 960, 540)"), 0);
        std::vector<MatrixGridInfo> list{cell(9, "held", 0, 0)};
        QCOMPARE(MatrixGridTable().getList(1, "10.0.0.5", 0, list), 0);
        QCOMPARE(list.size(), size_t(3));
        QCOMPARE(QByteArray(list[0].ip), QByteArray("held"));
        const MatrixGridInfo first{1, "10.0.0.5", 0, 960, 0, 960, 540};
        QVERIFY(std::memcmp(&list[1], &first, sizeof first) == 0);
        QCOMPARE(list[2].left, 0);

        std::vector<MatrixGridInfo> none;
        QCOMPARE(MatrixGridTable().getList(1, "10.0.0.5", 2, none), 8);
        QVERIFY(none.empty());
        QCOMPARE(exec("DROP TABLE dp_matrix_outputs_grid"), 0);
        StdoutCapture out;
        QCOMPARE(MatrixGridTable().getList(1, "10.0.0.5", 0, none), 8);
        QVERIFY(out.text().startsWith("[SQLiteDB::MatrixGridTable::getList:"));
        QVERIFY(out.text().contains("error:] SQL:SELECT wall_id, ip, channel, left, top, width, height FROM `dp_matrix_outputs_grid`"));
        QVERIFY(out.text().endsWith("error:] prepare error ret : 1, \n"));
    }

    void cellsAreReplaced_data()
    {
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("reports");
        QTest::newRow("two cells") << QList<int>{0, 960} << 0
                                   << QStringList{"1|10.0.0.5|0|0|10|960|540", "1|10.0.0.5|0|960|10|960|540"} << 0;
        QTest::newRow("empty list") << QList<int>{} << 0 << QStringList{} << 0;
        QTest::newRow("first fails, last stored") << QList<int>{-1, 0, 960} << 0
                                                  << QStringList{"1|10.0.0.5|0|0|10|960|540", "1|10.0.0.5|0|960|10|960|540"} << 1;
        QTest::newRow("last fails") << QList<int>{0, -1} << 4 << QStringList{"1|10.0.0.5|0|0|10|960|540"} << 1;
        QTest::newRow("every one fails") << QList<int>{-1, -2} << 4 << QStringList{} << 2;
    }
    void cellsAreReplaced()
    {
        QFETCH(QList<int>, lefts);
        QFETCH(int, result);
        QFETCH(QStringList, added);
        QFETCH(int, reports);
        QCOMPARE(exec("INSERT INTO dp_matrix_outputs_grid (wall_id, ip, channel, left, top, width, height) VALUES"
             " (1, '10.0.0.5', 0, 100, 10, 960, 540), (1, '10.0.0.5', 1, 5, 10, 960, 540), (1, '10.0.0.6', 0, 6, 10, 960, 540)"), 0);
        QCOMPARE(exec("CREATE TRIGGER f BEFORE INSERT ON dp_matrix_outputs_grid WHEN NEW.left < 0"
             " BEGIN SELECT RAISE(ABORT, 'made to fail'); END;"), 0);
        std::vector<MatrixGridInfo> cells;
        for (int left : lefts)
            cells.push_back(cell(1, "10.0.0.5", 0, left));
        StdoutCapture out;
        QCOMPARE(MatrixGridTable().inserDataList(1, "10.0.0.5", 0, cells), result);
        const QByteArray text = out.text();
        QCOMPARE(text.count("error:] SQL:INSERT INTO `dp_matrix_outputs_grid` (wall_id, ip, channel, left, top, width, height)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?)\n"),
                 reports);
        QCOMPARE(text.count("error:] error: made to fail ,  error ret : 19, \n"), reports);
        // The other channel and the other output keep their cells.
        QCOMPARE(cellRows(), QStringList({"1|10.0.0.5|1|5|10|960|540", "1|10.0.0.6|0|6|10|960|540"}) + added);
    }

    // Each element is stored under its own keys, as the callers build them.
    void cellsKeepTheirOwnKeys()
    {
        QCOMPARE(MatrixGridTable().inserDataList(1, "10.0.0.5", 0, {cell(2, "10.0.0.7", 3, 4)}), 0);
        QCOMPARE(cellRows(), QStringList{"2|10.0.0.7|3|4|10|960|540"});
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        MatrixOutputInfo o = output(1, "10.0.0.5");
        std::vector<MatrixOutputInfo> list;
        MatrixOutputTable table;
        QCOMPARE(table.bindOne(o), 1);
        QCOMPARE(table.checkOutputExist(1), 1);
        QCOMPARE(table.deleteNode("10.0.0.5"), 1);
        QCOMPARE(table.getList(1, list), 1);
        QCOMPARE(table.getOne(1, "10.0.0.5", o), 1);
        QCOMPARE(table.getOne("10.0.0.5", o), 1);
        QCOMPARE(table.updateAudioMode(1, "10.0.0.5", 1), 1);
        QCOMPARE(table.updateGrid("10.0.0.5", 1, 1, 1, 1, 1, 1), 1);
        QCOMPARE(table.updatePic(1, "10.0.0.5", "a", "b"), 1);
        QCOMPARE(table.deletePic(1, "10.0.0.5"), 1);
        std::vector<MatrixGridInfo> cells;
        QCOMPARE(MatrixGridTable().getList(1, "10.0.0.5", 0, cells), 1);
        QCOMPARE(MatrixGridTable().inserDataList(1, "10.0.0.5", 0, cells), 1);
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestMatrixOutputTable)
#include "tst_matrixoutputtable.moc"
