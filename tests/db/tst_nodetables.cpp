// Decoder nodes (dp_output_id), encoder nodes (dp_input_id) listed with their channels,
// and the display power commands per node (dp_node_cmd).
#include "db/inputtable.h"
#include "db/nodecmdtable.h"
#include "db/outputtable.h"
#include "db/sourcetable.h"
#include "db/usertable.h"
#include "dbtestcase.h"
#include "dbtestutil.h"
#include "sourcerows.h"
#include "stdoutcapture.h"
#include "tempdb.h"

#include <QtTest>
#include <cstring>
#include <sqlite3.h>

using namespace SQLiteDB;

namespace {

// Joins the twelve columns into one text, so a whole row is compared at once. In SQLite, || gives
// NULL as soon as one operand is NULL, so this query suits only rows in which each of the twelve
// columns is set.
const char *const kOutputColumns = "SELECT id || '|' || ip || '|' || name || '|' || dev_type || '|' || dev_model || '|' || "
                                   "width || '|' || height || '|' || state || '|' || hz || '|' || mac || '|' || sort || "
                                   "'|' || version FROM dp_output_id ORDER BY rowid";

// The fixed numbers (2, 3, 1920, 1080, 4, 60) all differ, so two columns swapped in a bind or a
// read show up as a wrong value.
OutputNode outputNode(int id, const char *ip, const char *name = "RX-1", int sort = 1)
{
    OutputNode node;
    // strncpy below copies at most size - 1 bytes and writes no terminator when the text is
    // longer, so the last byte must already be zero. Zeroing also gives unset bytes a known value
    // for the memcmp checks on whole nodes.
    std::memset(&node, 0, sizeof node);
    std::strncpy(node.ip, ip, sizeof node.ip - 1);
    std::strncpy(node.name, name, sizeof node.name - 1);
    node.id = id;
    node.dev_type = 2;
    node.dev_model = 3;
    node.width = 1920;
    node.height = 1080;
    node.state = 4;
    node.hz = 60;
    std::strcpy(node.mac, "00:11:22:33:44:55");
    node.sort = sort;
    std::strcpy(node.version, "V1.0.7");
    return node;
}

// Type 5 and model 6 differ from the 2 and 3 of outputNode, so the two kinds of node cannot be
// mistaken for each other in a comparison.
InputNodeInfo inputNode(int id, const char *ip, const char *name)
{
    InputNodeInfo node;
    std::memset(&node, 0, sizeof node);
    std::strncpy(node.ip, ip, sizeof node.ip - 1);
    std::strncpy(node.name, name, sizeof node.name - 1);
    node.id = id;
    node.dev_type = 5;
    node.dev_model = 6;
    std::strcpy(node.mac, "66:77:88:99:aa:bb");
    std::strcpy(node.version, "V2.3");
    return node;
}

// The texts come in the order address, on, off. Callers pass different on and off texts, so that
// an exchange of the two columns is noticed.
NodeCmdInfo nodeCmd(const char *ip, const char *on, const char *off, int type)
{
    NodeCmdInfo row;
    std::memset(&row, 0, sizeof row);
    row.type = type;
    std::strncpy(row.ip, ip, sizeof row.ip - 1);
    std::strncpy(row.on_cmd, on, sizeof row.on_cmd - 1);
    std::strncpy(row.off_cmd, off, sizeof row.off_cmd - 1);
    return row;
}

// Only inserts fail: the deletes in front of them still run.
QString failInserts(const char *table)
{
    // RAISE(ABORT) ends the INSERT with SQLite code 19, a constraint error, and the given text as
    // its message; the log checks look for both. ABORT undoes only the failing statement and
    // leaves the transaction open, so deletes that ran earlier come back only if the transaction
    // is rolled back.
    return QStringLiteral("CREATE TRIGGER f BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'made to fail'); END;")
        .arg(QLatin1String(table));
}

} // namespace

// Checks the three node tables by return code, printed log and the rows left behind. The codes
// expected are 0 for success, 1 without a database, 4 for a failed insert, 5 for a failed delete,
// 6 for a failed update, 7 for a refused argument and 8 for a read that finds nothing or cannot be
// prepared; getMaxSort returns its value instead. Qt runs the private slots as tests, and a slot
// ending in _data supplies the rows that its namesake reads with QFETCH, by column name and exact
// type.
class TestNodeTables : public DbTestCase
{
    Q_OBJECT
private slots:
    // ---- OutputTable ----

    void insertNodeLeavesOneRowPerAddressAndId_data()
    {
        QTest::addColumn<int>("secondId");
        QTest::addColumn<QString>("secondIp");
        QTest::addColumn<QStringList>("expected");
        // The first insert is always id 5 at 127.0.0.2. Here the id matches and the address does
        // not, and still the old row has to go; the next row is the reverse case.
        QTest::newRow("same id, new address") << 5 << "127.0.0.3" << QStringList{"5|127.0.0.3|second"};
        QTest::newRow("same address, new id") << 6 << "127.0.0.2" << QStringList{"6|127.0.0.2|second"};
        // Neither id nor address matches, so nothing is replaced and both rows stay.
        QTest::newRow("another node") << 6 << "127.0.0.3" << QStringList{"5|127.0.0.2|first", "6|127.0.0.3|second"};
    }
    void insertNodeLeavesOneRowPerAddressAndId()
    {
        QFETCH(int, secondId);
        QFETCH(QString, secondIp);
        QFETCH(QStringList, expected);
        QCOMPARE(OutputTable().insertNode(outputNode(5, "127.0.0.2", "first")), 0);
        // The temporary QByteArray lives until the end of this full expression, and outputNode
        // copies the text into the node, so no pointer outlives it.
        QCOMPARE(OutputTable().insertNode(outputNode(secondId, secondIp.toLatin1().constData(), "second")), 0);
        QCOMPARE(rows("SELECT id || '|' || ip || '|' || name FROM dp_output_id ORDER BY rowid"), expected);
    }

    void insertNodeStoresAllTwelveColumns()
    {
        // Sort 9 differs from the helper's default of 1, and the non-ASCII name shows that UTF-8
        // text reaches the column unchanged.
        QCOMPARE(OutputTable().insertNode(outputNode(5, "127.0.0.2", "解码器", 9)), 0);
        QCOMPARE(rows(kOutputColumns), QStringList{"5|127.0.0.2|解码器|2|3|1920|1080|4|60|00:11:22:33:44:55|9|V1.0.7"});
    }

    void insertNodeRefusesAnEmptyAddress()
    {
        StdoutCapture out;
        QCOMPARE(OutputTable().insertNode(outputNode(5, "")), 7);
        // Only the two ends of the message are compared; what stands between the method name and
        // "error:]" is left open.
        QVERIFY(out.text().startsWith("[SQLiteDB::OutputTable::insertNode:"));
        QVERIFY(out.text().endsWith("error:] param is invalid \n"));
        QCOMPARE(rows("SELECT count(*) FROM dp_output_id"), QStringList{"0"});
    }

    void failedInsertNodeKeepsTheOldRows()
    {
        QCOMPARE(OutputTable().insertNode(outputNode(5, "127.0.0.2", "old-by-ip")), 0);
        QCOMPARE(OutputTable().insertNode(outputNode(6, "127.0.0.3", "old-by-id")), 0);
        // The trigger goes in after the setup, because it would stop those inserts too.
        QCOMPARE(exec(failInserts("dp_output_id")), 0);
        StdoutCapture out;
        QCOMPARE(OutputTable().insertNode(outputNode(6, "127.0.0.2", "new")), 4);
        QVERIFY(out.text().startsWith("[SQLiteDB::OutputTable::insertNode:"));
        // The closing "\n[" shows that a second log entry follows: the first carries the SQL, the
        // second the SQLite message and code.
        QVERIFY(out.text().contains("error:] SQL:INSERT INTO `dp_output_id` (id, ip, name, dev_type, dev_model, width, height, "
                                    "state, hz, mac, sort, version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n["));
        QVERIFY(out.text().endsWith("error:] error: made to fail ,  error ret : 19, \n"));
        QCOMPARE(rows("SELECT name FROM dp_output_id ORDER BY rowid"), (QStringList{"old-by-ip", "old-by-id"}));
    }

    void insertNodeWhoseCommitFailsReportsFour()
    {
        QCOMPARE(OutputTable().insertNode(outputNode(5, "127.0.0.2", "old")), 0);
        // The open read transaction keeps the writer's COMMIT from completing. The failure thus
        // comes after the delete and the insert have run, a later point than the trigger reaches.
        ReadTransaction reader(m_db->mainPath());
        QVERIFY(reader.holding());
        StdoutCapture out;
        QCOMPARE(OutputTable().insertNode(outputNode(5, "127.0.0.2", "new")), 4);
        QVERIFY(out.text().startsWith("[SQLiteDB::OutputTable::insertNode:"));
        QVERIFY(out.text().contains("error:] COMMIT "));
        // The failing path has to give the database mutex back, or later database calls would wait
        // for it.
        QVERIFY(dbMutexFree());
        QCOMPARE(rows("SELECT name FROM dp_output_id"), QStringList{"old"});
    }

    void getTableListOrdersBySortAndSkipsMac()
    {
        // The sort values go in as 3, 1, 2, so neither insertion order nor id order gives the
        // expected list.
        QCOMPARE(OutputTable().insertNode(outputNode(1, "127.0.0.2", "third", 3)), 0);
        QCOMPARE(OutputTable().insertNode(outputNode(2, "127.0.0.3", "first", 1)), 0);
        QCOMPARE(OutputTable().insertNode(outputNode(3, "127.0.0.4", "second", 2)), 0);
        // The list starts with one element to show that the reader appends and does not clear: one
        // held plus three read makes four.
        std::vector<OutputNode> list{outputNode(99, "127.0.0.99", "held")};
        QCOMPARE(OutputTable().getTableList(list), 0);
        QCOMPARE(list.size(), size_t(4));
        QCOMPARE(list[0].name, "held");
        QCOMPARE(list[1].name, "first");
        QCOMPARE(list[2].name, "second");
        QCOMPARE(list[3].name, "third");
        const OutputNode &n = list[1];
        QCOMPARE(n.id, 2);
        QCOMPARE(n.ip, "127.0.0.3");
        QCOMPARE(n.dev_type, 2);
        QCOMPARE(n.dev_model, 3);
        QCOMPARE(n.width, 1920);
        QCOMPARE(n.height, 1080);
        QCOMPARE(n.state, 4);
        QCOMPARE(n.hz, 60);
        // The row does hold a mac, but the reader's SELECT leaves that column out, so the field
        // stays empty.
        QCOMPARE(n.mac, "");
        QCOMPARE(n.sort, 1);
        QCOMPARE(n.version, "V1.0.7");
    }

    void getTableListOfAnEmptyTable()
    {
        std::vector<OutputNode> list;
        // An empty table is reported as 8, the same code as a failed query, and not as success
        // with an empty list.
        QCOMPARE(OutputTable().getTableList(list), 8);
        QVERIFY(list.empty());
    }

    void getTableListCutsLongTexts()
    {
        // SQLite's printf repeats a %c character as often as the precision says, so the name has
        // 300 characters and the version 200, more than the fields hold.
        QCOMPARE(exec("INSERT INTO dp_output_id (id, ip, name, version) VALUES (1, '127.0.0.200000000000000', "
                      "printf('%.300c', 'n'), printf('%.200c', 'v'))"),
                 0);
        std::vector<OutputNode> list;
        QCOMPARE(OutputTable().getTableList(list), 0);
        // The kept lengths are 19, 255 and 127 characters. Each cut text must still end in a zero
        // byte, since QByteArray reads up to the terminator.
        QCOMPARE(QByteArray(list[0].ip), QByteArray("127.0.0.20000000000"));
        QCOMPARE(QByteArray(list[0].name), QByteArray(255, 'n'));
        QCOMPARE(QByteArray(list[0].version), QByteArray(127, 'v'));
    }

    void singleReadersFillNineFieldsAndKeepTheRest_data()
    {
        QTest::addColumn<bool>("byId");
        QTest::newRow("getOne") << false;
        QTest::newRow("getOneById") << true;
    }
    void singleReadersFillNineFieldsAndKeepTheRest()
    {
        QFETCH(bool, byId);
        // This row comes first, so a reader that ignored its key and took the first row would
        // return "other".
        QCOMPARE(OutputTable().insertNode(outputNode(7, "127.0.0.2", "other")), 0);
        QCOMPARE(OutputTable().insertNode(outputNode(8, "127.0.0.3", "wanted", 4)), 0);
        // The caller's node is filled with values that differ from the stored row. The fields the
        // query does not select, mac, sort and version, must come back as they were: sort stays 55
        // although the row has 4.
        OutputNode out = outputNode(1, "127.0.0.99", "caller's", 55);
        std::strcpy(out.mac, "kept-mac");
        std::strcpy(out.version, "kept-version");
        const int rc = byId ? OutputTable().getOneById(8, out) : OutputTable().getOne("127.0.0.3", out);
        QCOMPARE(rc, 0);
        QCOMPARE(out.id, 8);
        QCOMPARE(out.ip, "127.0.0.3");
        QCOMPARE(out.name, "wanted");
        QCOMPARE(out.dev_type, 2);
        QCOMPARE(out.dev_model, 3);
        QCOMPARE(out.width, 1920);
        QCOMPARE(out.height, 1080);
        QCOMPARE(out.state, 4);
        QCOMPARE(out.hz, 60);
        QCOMPARE(out.mac, "kept-mac");
        QCOMPARE(out.sort, 55);
        QCOMPARE(out.version, "kept-version");

        // The copy is taken after the successful read. A lookup for a missing id or address must
        // then return 8 without changing a single byte of the node.
        const OutputNode before = out;
        QCOMPARE(byId ? OutputTable().getOneById(9, out) : OutputTable().getOne("127.0.0.9", out), 8);
        QCOMPARE(std::memcmp(&before, &out, sizeof out), 0);
    }

    void singleReaderEmptiesANullName()
    {
        // NULL in a selected column is different from a column that is not selected: the caller's
        // old name must be overwritten with an empty text, not kept.
        QCOMPARE(exec("INSERT INTO dp_output_id (id, ip, name) VALUES (3, '127.0.0.2', NULL)"), 0);
        OutputNode out = outputNode(1, "127.0.0.99", "caller's");
        QCOMPARE(OutputTable().getOneById(3, out), 0);
        QCOMPARE(out.name, "");
        QCOMPARE(out.ip, "127.0.0.2");
    }

    void maxSort()
    {
        // With no rows, SQL's max() gives NULL, and the expected result is 0.
        QCOMPARE(OutputTable().getMaxSort(), 0);
        QCOMPARE(OutputTable().insertNode(outputNode(1, "127.0.0.2", "a", 4)), 0);
        // The largest value sits in the middle row, so taking the first or the last row would not
        // give 9.
        QCOMPARE(OutputTable().insertNode(outputNode(2, "127.0.0.3", "b", 9)), 0);
        QCOMPARE(OutputTable().insertNode(outputNode(3, "127.0.0.4", "c", 2)), 0);
        QCOMPARE(OutputTable().getMaxSort(), 9);
        QCOMPARE(exec("DROP TABLE dp_output_id"), 0);
        // A failed query also gives 0, so a caller cannot tell it from an empty table. A database
        // that cannot be opened gives -1 instead, as noDatabase checks.
        QCOMPARE(OutputTable().getMaxSort(), 0);
    }

    void renameByAddress()
    {
        QCOMPARE(OutputTable().insertNode(outputNode(1, "127.0.0.2", "old")), 0);
        QCOMPARE(OutputTable().insertNode(outputNode(2, "127.0.0.3", "other")), 0);
        QCOMPARE(OutputTable().updateNodeNameByIP("127.0.0.2", "新名字"), 0);
        // An UPDATE that matches no row is no error in SQL, so renaming an unknown address returns
        // 0. A return of 0 does not prove that a node was renamed.
        QCOMPARE(OutputTable().updateNodeNameByIP("127.0.0.9", "nobody"), 0);
        QCOMPARE(rows("SELECT ip || '|' || name FROM dp_output_id ORDER BY rowid"),
                 (QStringList{"127.0.0.2|新名字", "127.0.0.3|other"}));
    }

    void renameRefusesNullArguments_data()
    {
        QTest::addColumn<bool>("nullIp");
        QTest::newRow("null ip") << true;
        QTest::newRow("null name") << false;
    }
    void renameRefusesNullArguments()
    {
        QFETCH(bool, nullIp);
        StdoutCapture out;
        // Just one argument is null in each run, so each of the two checks is tested separately.
        QCOMPARE(OutputTable().updateNodeNameByIP(nullIp ? nullptr : "127.0.0.2", nullIp ? "n" : nullptr), 7);
        QVERIFY(out.text().startsWith("[SQLiteDB::OutputTable::updateNodeNameByIP:"));
        QVERIFY(out.text().endsWith("error:] param is invalid \n"));
    }

    void failedUpdatesGiveSix_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("updateNodeNameByIP") << true;
        QTest::newRow("updateSort") << false;
    }
    void failedUpdatesGiveSix()
    {
        QFETCH(bool, rename);
        QCOMPARE(OutputTable().insertNode(outputNode(1, "127.0.0.2", "old", 3)), 0);
        // The row has to be stored first, because updates to this table fail from here on. Reading
        // still works, which the last check needs.
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_output_id"));
        StdoutCapture out;
        QCOMPARE(rename ? OutputTable().updateNodeNameByIP("127.0.0.2", "new") : OutputTable().updateSort("127.0.0.2", 8), 6);
        // For a failed update the log ends with the SQL text; no SQLite message follows, unlike
        // after a failed insert.
        const QByteArray expected = rename ? "error:] SQL:UPDATE `dp_output_id` SET name = ? WHERE ip = ?\n"
                                           : "error:] SQL:UPDATE `dp_output_id` SET sort = ? WHERE ip = ?\n";
        QVERIFY(out.text().startsWith(rename ? "[SQLiteDB::OutputTable::updateNodeNameByIP:" : "[SQLiteDB::OutputTable::updateSort:"));
        QVERIFY(out.text().endsWith(expected));
        QCOMPARE(rows("SELECT name || '|' || sort FROM dp_output_id"), QStringList{"old|3"});
    }

    void updateSortMovesOneNode()
    {
        QCOMPARE(OutputTable().insertNode(outputNode(1, "127.0.0.2", "a", 1)), 0);
        QCOMPARE(OutputTable().insertNode(outputNode(2, "127.0.0.3", "b", 2)), 0);
        // Moving the first node from 1 to 3 leaves the other at 2: sort values are set one by one
        // and the rest are not renumbered.
        QCOMPARE(OutputTable().updateSort("127.0.0.2", 3), 0);
        QCOMPARE(rows("SELECT ip || '|' || sort FROM dp_output_id ORDER BY rowid"), (QStringList{"127.0.0.2|3", "127.0.0.3|2"}));
    }

    // ---- deletes by address, shared shape ----

    void deleteByAddress_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("OutputTable::deleteNode") << "dp_output_id";
        QTest::newRow("InputTable::deleteNode") << "dp_input_id";
        QTest::newRow("NodeCmdTable::deleteData") << "dp_node_cmd";
    }
    void deleteByAddress()
    {
        QFETCH(QString, table);
        QCOMPARE(exec(QStringLiteral("INSERT INTO %1 (ip) VALUES ('127.0.0.2'), ('127.0.0.3')").arg(table)), 0);
        // Picks the class by table name. A name that is not listed falls through to NodeCmdTable,
        // so a new data row also needs a branch here.
        const auto remove = [&](const char *ip) {
            if (table == "dp_output_id")
                return OutputTable().deleteNode(ip);
            if (table == "dp_input_id")
                return InputTable().deleteNode(ip);
            return NodeCmdTable().deleteData(ip);
        };
        QCOMPARE(remove("127.0.0.2"), 0);
        QCOMPARE(rows(QStringLiteral("SELECT ip FROM %1").arg(table)), QStringList{"127.0.0.3"});
        {
            // The inner block ends this capture before the next one starts, so the message about
            // the null argument cannot get into the check for silence below.
            StdoutCapture out;
            QCOMPARE(remove(nullptr), 7);
            QVERIFY(out.text().endsWith("error:] param is invalid \n"));
        }
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), table));
        StdoutCapture out;
        QCOMPARE(remove("127.0.0.3"), 5);
        // A delete whose statement fails returns 5 and prints nothing, whereas a refused argument
        // does print a message.
        QVERIFY(out.text().isEmpty());
        QCOMPARE(rows(QStringLiteral("SELECT ip FROM %1").arg(table)), QStringList{"127.0.0.3"});
    }

    void deleteWhoseCommitFailsGivesFive()
    {
        QCOMPARE(NodeCmdTable().insertOne(nodeCmd("127.0.0.2", "on", "off", 1)), 0);
        // Here the DELETE itself works and only the COMMIT is blocked by the reader. The code is
        // again 5, but this time a message is printed, and the row must still be there afterwards.
        ReadTransaction reader(m_db->mainPath());
        QVERIFY(reader.holding());
        StdoutCapture out;
        QCOMPARE(NodeCmdTable().deleteData("127.0.0.2"), 5);
        QVERIFY(out.text().startsWith("[SQLiteDB::NodeCmdTable::deleteData:"));
        QVERIFY(out.text().contains("error:] COMMIT "));
        QVERIFY(dbMutexFree());
        QCOMPARE(rows("SELECT count(*) FROM dp_node_cmd"), QStringList{"1"});
    }

    // ---- InputTable ----

    void encodersAreListedOncePerChannel()
    {
        UserInfo admin{};
        std::strcpy(admin.name, "admin");
        QCOMPARE(UserTable().insertAdmin(&admin), 0);
        QCOMPARE(InputTable().inserNode(inputNode(11, "127.0.0.2", "node A")), 0);
        QCOMPARE(InputTable().inserNode(inputNode(12, "127.0.0.3", "node B")), 0);
        // Channel 2 is added before channel 1, so the expected order of the two cannot come from
        // the order of insertion.
        DataQRM_Source_DevInfo second = encoderChannelRow("a-ch2", "A channel 2", "127.0.0.2", 2);
        DataQRM_Source_DevInfo first = encoderChannelRow("a-ch1", "A channel 1", "127.0.0.2", 1);
        QCOMPARE(SourceTable().add(&second, 0), 0);
        QCOMPARE(SourceTable().add(&first, 0), 0);

        std::vector<InputNodeInfo> list{inputNode(99, "127.0.0.99", "held")};
        QCOMPARE(InputTable().getSourceTableList(list), 0);
        // One held entry, node A twice for its two channels and node B once make four.
        QCOMPARE(list.size(), size_t(4));
        QCOMPARE(list[0].name, "held");
        QCOMPARE(list[1].ip, "127.0.0.3");
        QCOMPARE(list[1].name, ""); // no source: no name, and its null sort comes first
        QCOMPARE(list[1].id, 12);
        QCOMPARE(list[2].ip, "127.0.0.2");
        // The listed name is that of the channel's source; the encoder's own name, "node A", does
        // not appear.
        QCOMPARE(list[2].name, "A channel 1");
        QCOMPARE(list[3].ip, "127.0.0.2");
        QCOMPARE(list[3].name, "A channel 2");
        const InputNodeInfo &a = list[3];
        // Id, type, model, mac and version come from the encoder's row and are repeated for each
        // of its channels.
        QCOMPARE(a.id, 11);
        QCOMPARE(a.dev_type, 5);
        QCOMPARE(a.dev_model, 6);
        QCOMPARE(a.mac, "66:77:88:99:aa:bb");
        QCOMPARE(a.version, "V2.3");
    }

    void encoderListOfAnEmptyTable()
    {
        std::vector<InputNodeInfo> list;
        QCOMPARE(InputTable().getSourceTableList(list), 8);
        QVERIFY(list.empty());
    }

    void inserNodeReplacesTheAddressRow()
    {
        QCOMPARE(InputTable().inserNode(inputNode(11, "127.0.0.2", "old")), 0);
        QCOMPARE(InputTable().inserNode(inputNode(11, "127.0.0.3", "kept")), 0);
        // The id differs from that of the old row, so it is the address that decides which row is
        // replaced. The new row is stored behind "kept", which the order by rowid shows.
        QCOMPARE(InputTable().inserNode(inputNode(13, "127.0.0.2", "编码器")), 0);
        QCOMPARE(rows("SELECT id || '|' || ip || '|' || name || '|' || dev_type || '|' || dev_model || '|' || mac || '|' || "
                      "version FROM dp_input_id ORDER BY rowid"),
                 (QStringList{"11|127.0.0.3|kept|5|6|66:77:88:99:aa:bb|V2.3", "13|127.0.0.2|编码器|5|6|66:77:88:99:aa:bb|V2.3"}));
    }

    void failedInserNodeKeepsTheOldRow()
    {
        QCOMPARE(InputTable().inserNode(inputNode(11, "127.0.0.2", "old")), 0);
        QCOMPARE(exec(failInserts("dp_input_id")), 0);
        StdoutCapture out;
        // The new node has another id but the same address, so the old row is deleted before the
        // INSERT fails and has to be restored.
        QCOMPARE(InputTable().inserNode(inputNode(12, "127.0.0.2", "new")), 4);
        QVERIFY(out.text().startsWith("[SQLiteDB::InputTable::inserNode:"));
        QVERIFY(out.text().contains("error:] SQL:INSERT INTO `dp_input_id` (id, ip, name, dev_type, dev_model, mac, version) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)\n["));
        QVERIFY(out.text().endsWith("error:] error: made to fail ,  error ret : 19, \n"));
        QCOMPARE(rows("SELECT name FROM dp_input_id"), QStringList{"old"});
    }

    // ---- NodeCmdTable ----

    void insertOneTwiceKeepsTheSecondCommands()
    {
        QCOMPARE(NodeCmdTable().insertOne(nodeCmd("127.0.0.2", "AA 01", "AA 00", 2)), 0);
        QCOMPARE(NodeCmdTable().insertOne(nodeCmd("127.0.0.3", "on3", "off3", 1)), 0);
        QCOMPARE(NodeCmdTable().insertOne(nodeCmd("127.0.0.2", "power on", "power off", 1)), 0);
        std::vector<NodeCmdInfo> list;
        QCOMPARE(NodeCmdTable().getList(&list), 0);
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0].ip, "127.0.0.3");
        QCOMPARE(list[1].ip, "127.0.0.2");
        QCOMPARE(list[1].on_cmd, "power on");
        QCOMPARE(list[1].off_cmd, "power off");
        QCOMPARE(list[1].type, 1);
    }

    void failedInsertOneKeepsTheOldCommands()
    {
        QCOMPARE(NodeCmdTable().insertOne(nodeCmd("127.0.0.2", "old on", "old off", 2)), 0);
        QCOMPARE(exec(failInserts("dp_node_cmd")), 0);
        StdoutCapture out;
        QCOMPARE(NodeCmdTable().insertOne(nodeCmd("127.0.0.2", "on", "off", 1)), 4);
        QVERIFY(out.text().startsWith("[SQLiteDB::NodeCmdTable::insertOne:"));
        // Here the SQL and the SQLite error stand in one log entry, separated by a comma;
        // insertNode and inserNode print two entries.
        QVERIFY(out.text().endsWith("error:] SQL:INSERT INTO `dp_node_cmd` (ip, on_cmd, off_cmd, type) VALUES (?, ?, ?, ?), "
                                    "error: made to fail ,  error ret : 19, \n"));
        QCOMPARE(rows("SELECT on_cmd || '|' || off_cmd || '|' || type FROM dp_node_cmd"), QStringList{"old on|old off|2"});
    }

    void deleteDataRefusesAnEmptyAddress()
    {
        // A row with an empty address is stored on purpose. If the call ran its DELETE, this row
        // would match and vanish, so the count of 1 proves that the argument was refused
        // beforehand.
        QCOMPARE(exec("INSERT INTO dp_node_cmd (ip, on_cmd) VALUES ('', 'x')"), 0);
        StdoutCapture out;
        QCOMPARE(NodeCmdTable().deleteData(""), 7);
        QVERIFY(out.text().startsWith("[SQLiteDB::NodeCmdTable::deleteData:"));
        QVERIFY(out.text().endsWith("error:] param is invalid \n"));
        QCOMPARE(rows("SELECT count(*) FROM dp_node_cmd"), QStringList{"1"});
    }

    // ---- all three ----

    void readersWhenTheQueryCannotBePrepared_data()
    {
        // The number selects the case in the switch of the test below, so both must be changed
        // together.
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("statement");
        QTest::newRow("getTableList") << 0 << "dp_output_id" << "SQLiteDB::OutputTable::getTableList"
                                      << "SELECT id, ip, name, dev_type, dev_model, width, height, state, hz, sort, version "
                                         "FROM `dp_output_id` ORDER BY sort ASC, rowid";
        QTest::newRow("getOne") << 1 << "dp_output_id" << "SQLiteDB::OutputTable::getOne"
                                << "SELECT id, ip, name, dev_type, dev_model, width, height, state, hz FROM `dp_output_id` "
                                   "WHERE ip = ? ORDER BY rowid LIMIT 1";
        QTest::newRow("getOneById") << 2 << "dp_output_id" << "SQLiteDB::OutputTable::getOneById"
                                    << "SELECT id, ip, name, dev_type, dev_model, width, height, state, hz FROM "
                                       "`dp_output_id` WHERE id = ? ORDER BY rowid LIMIT 1";
        // The source table is dropped here, not dp_input_id, because the query takes address and
        // name from it. Only the start of the statement is given, which is enough since the log is
        // searched with contains.
        QTest::newRow("getSourceTableList") << 3 << "dp_source" << "SQLiteDB::InputTable::getSourceTableList"
                                            << "SELECT s.ip AS ip, s.name AS name";
    }
    void readersWhenTheQueryCannotBePrepared()
    {
        QFETCH(int, reader);
        QFETCH(QString, table);
        QFETCH(QString, header);
        QFETCH(QString, statement);
        QCOMPARE(exec("DROP TABLE " + table), 0);
        std::vector<OutputNode> outputs;
        std::vector<InputNodeInfo> inputs;
        OutputNode node = outputNode(1, "127.0.0.9");
        const OutputNode before = node;
        StdoutCapture out;
        // A reader number without a case leaves -1 here and fails the comparison with 8, so a
        // forgotten case does not pass unnoticed.
        int rc = -1;
        switch (reader) {
        case 0: rc = OutputTable().getTableList(outputs); break;
        case 1: rc = OutputTable().getOne("127.0.0.2", node); break;
        case 2: rc = OutputTable().getOneById(1, node); break;
        case 3: rc = InputTable().getSourceTableList(inputs); break;
        }
        // The code is the same as for an empty result; only the printed message tells the two
        // apart.
        QCOMPARE(rc, 8);
        QVERIFY(out.text().startsWith("[" + header.toLatin1() + ":"));
        QVERIFY(out.text().contains("error:] SQL:" + statement.toUtf8()));
        // SQLite finds the missing table while preparing the statement and reports its general
        // error code, 1, before a single row is read.
        QVERIFY(out.text().endsWith("error:] prepare error ret : 1, \n"));
        QVERIFY(outputs.empty() && inputs.empty());
        QCOMPARE(std::memcmp(&before, &node, sizeof node), 0);
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        // The "missing" directory is never created. SQLite can create a database file but not its
        // directory, so opening fails.
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        OutputNode node = outputNode(1, "127.0.0.2");
        std::vector<OutputNode> outputs;
        QCOMPARE(OutputTable().getTableList(outputs), 1);
        QCOMPARE(OutputTable().getOne("127.0.0.2", node), 1);
        QCOMPARE(OutputTable().getOneById(1, node), 1);
        // getMaxSort cannot return 1 as the error code, since 1 is also a possible sort value; it
        // reports the failure as -1.
        QCOMPARE(OutputTable().getMaxSort(), -1);
        QCOMPARE(OutputTable().insertNode(node), 1);
        QCOMPARE(OutputTable().deleteNode("127.0.0.2"), 1);
        QCOMPARE(OutputTable().updateNodeNameByIP("127.0.0.2", "n"), 1);
        QCOMPARE(OutputTable().updateSort("127.0.0.2", 1), 1);
        std::vector<InputNodeInfo> inputs;
        QCOMPARE(InputTable().getSourceTableList(inputs), 1);
        QCOMPARE(InputTable().inserNode(inputNode(1, "127.0.0.3", "n")), 1);
        QCOMPARE(InputTable().deleteNode("127.0.0.3"), 1);
        std::vector<NodeCmdInfo> cmds;
        QCOMPARE(NodeCmdTable().getList(&cmds), 1);
        QCOMPARE(NodeCmdTable().insertOne(nodeCmd("127.0.0.2", "a", "b", 1)), 1);
        QCOMPARE(NodeCmdTable().deleteData("127.0.0.2"), 1);
        // Checked after calls to all three tables, so a mutex kept by one of the early returns
        // would be noticed here.
        QVERIFY(dbMutexFree());
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. Because the Q_OBJECT class
// is defined in this source file, the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestNodeTables)
#include "tst_nodetables.moc"
