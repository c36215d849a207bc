// Subtitles of walls and captions of matrix outputs: replacing, reading and deleting.
#include "db/matrixoutputosdtable.h"
#include "db/matrixoutputtable.h"
#include "db/wallosdtable.h"
#include "dbtestutil.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>
#include <cstring>
#include <memory>

using namespace SQLiteDB;

namespace {

// Sets nearly every number to a different value, so that a column written to or read from the
// wrong field shows up when text() is compared. The texts are copied without a length check, so
// callers must pass ones that fit their fields.
OSDInfo caption(int id, int wallId, const char *content, const char *ip = "")
{
    OSDInfo o;
    // Clears the whole record first, so that the text fields are zero behind their terminators and
    // no byte is left undefined.
    std::memset(&o, 0, sizeof o);
    o.id = id;
    o.wall_id = wallId;
    o.x = 10;
    o.y = 20;
    o.font_size = 30;
    o.width = 400;
    o.height = 50;
    o.font_id = 3;
    o.opacity = 80;
    o.action = 2;
    o.direction = 1;
    o.speed = 5;
    o.status = 1;
    std::strcpy(o.content, content);
    std::strcpy(o.color, "#ff0000");
    std::strcpy(o.bg_color, "#000000");
    std::strcpy(o.ip, ip);
    return o;
}

// Every field of a read record as one text, in the record's order.
QString text(const OSDInfo &o)
{
    // The thirteen single arg() calls fill %1 to %13, since each replaces the lowest marker left.
    // The four texts go in with one call, which replaces %14 to %17 in a single pass, so a caption
    // that itself holds something like "%1" is not expanded again.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13|%14|%15|%16|%17")
        .arg(o.id).arg(o.wall_id).arg(o.x).arg(o.y).arg(o.font_size).arg(o.width).arg(o.height).arg(o.font_id)
        .arg(o.opacity).arg(o.action).arg(o.direction).arg(o.speed).arg(o.status)
        .arg(QString::fromUtf8(o.content), QString::fromUtf8(o.color), QString::fromUtf8(o.bg_color),
             QString::fromUtf8(o.ip));
}

const char kMatrixRow[] = "id || '|' || wall_id || '|' || ip || '|' || content";

} // namespace

// Each test writes captions through the two table classes, or with plain SQL where a class could
// not produce the state, and then compares the stored rows or the records read back. The return
// codes are part of what is checked: 0 for success, 1 when the database cannot be opened, 5 for a
// failed delete, 7 for a null record, 8 for a read without rows or with a statement that cannot be
// prepared. A failed insert gives SQLite's own code.
class TestOsdTables : public QObject
{
    Q_OBJECT
private:
    // Holds the database files of the running test; init() fills it and cleanup() empties it.
    std::unique_ptr<FreshDb> m_db;

    // Rows come back in the order of their row ids. These tables have no key of their own, so a
    // caption that is replaced by delete and insert moves behind the rows that stayed.
    QStringList rows(const char *table, const char *columns) const
    {
        return m_db->mainRows(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columns, table));
    }
    // Replaces a caption through the table of the given name.
    static int insert(const QString &table, const OSDInfo &o)
    {
        // Any name other than dp_wall_osd selects the matrix output table, so the data rows must
        // spell the wall table exactly.
        return table == "dp_wall_osd" ? WallOsdTable().insertOne(&o) : MatrixOutputOsdTable().insertOne(&o);
    }

private slots:
    void init()
    {
        // reset() builds the new object before it destroys the old one. Since cleanup() has
        // already emptied the pointer, two sets of files never exist side by side.
        m_db.reset(new FreshDb);
        QVERIFY(m_db->files.isValid());
    }
    void cleanup()
    {
        m_db.reset();
        // Qt Test calls cleanup() after failed tests too. An operation that returned with the
        // database mutex still locked is caught here, in the test that caused it, before the next
        // one starts.
        QVERIFY(dbMutexFree());
    }

    // A wall caption is identified by id and wall together. Of the four inserts, the second
    // replaces the first, while (2, 4) shares just the wall and (1, 5) just the id, so both are
    // stored as rows of their own.
    void wallInsertTwiceKeepsOneRowWithTheSecondValues()
    {
        QCOMPARE(insert("dp_wall_osd", caption(1, 4, "first")), 0);
        OSDInfo second = caption(1, 4, "second", "10.0.0.1");
        second.x = 77;
        std::strcpy(second.color, "#00ff00");
        QCOMPARE(WallOsdTable().insertOne(&second), 0);
        QCOMPARE(insert("dp_wall_osd", caption(2, 4, "other wall row")), 0);
        QCOMPARE(insert("dp_wall_osd", caption(1, 5, "same id, other wall")), 0);

        std::vector<OSDInfo> list;
        QCOMPARE(WallOsdTable().getList(4, &list), 0);
        // Wall 4 has (1, 4) and (2, 4); the caption of wall 5 with the same id must not be listed.
        QCOMPARE(int(list.size()), 2);
        // ip is not stored for walls, so it reads back empty.
        QCOMPARE(text(list[0]), QString("1|4|77|20|30|400|50|3|80|2|1|5|1|second|#00ff00|#000000|"));
        QCOMPARE(text(list[1]), QString("2|4|10|20|30|400|50|3|80|2|1|5|1|other wall row|#ff0000|#000000|"));
    }

    void wallReadCutsTextsToTheirFields()
    {
        const QString content(300, QChar('c'));
        // Written with plain SQL, because a 300 character text does not fit the record that
        // insertOne() takes.
        QCOMPARE(m_db->mainExec(QStringLiteral("INSERT INTO dp_wall_osd (id, wall_id, content, color, bg_color)"
                                               " VALUES (1, 4, '%1', '#123456789abcdef', '#abcdefabcdefab')")
                                    .arg(content)),
                 0);
        // The table holds all 300 characters, which shows that the shortening happens while
        // reading.
        QCOMPARE(rows("dp_wall_osd", "length(content)"), QStringList{"300"});
        std::vector<OSDInfo> list;
        QCOMPARE(WallOsdTable().getList(4, &list), 0);
        QCOMPARE(list.size(), size_t(1));
        // Reading keeps 255 bytes of the content and 11 of each colour, and the result is still
        // terminated: the 16 characters of "#123456789abcdef" become "#123456789a".
        QCOMPARE(QByteArray(list[0].content), QByteArray(255, 'c'));
        QCOMPARE(QByteArray(list[0].color), QByteArray("#123456789a"));
        QCOMPARE(QByteArray(list[0].bg_color), QByteArray("#abcdefabcd"));
        QCOMPARE(QByteArray(list[0].ip), QByteArray());
    }

    void getListWithoutRowsGives8AndKeepsTheList()
    {
        // This row matches matrix 1 but has another ip, so the second read below finds nothing
        // because of the address, not because the table is empty.
        QCOMPARE(m_db->mainExec("INSERT INTO dp_matrix_output_osd (id, wall_id, ip) VALUES (1, 1, '10.0.0.2')"), 0);
        // The list starts with one entry to prove that a read without result neither clears it nor
        // adds to it.
        std::vector<OSDInfo> list{caption(9, 9, "kept")};
        QCOMPARE(WallOsdTable().getList(4, &list), 8);
        QCOMPARE(MatrixOutputOsdTable().getList(1, &list, "10.0.0.1"), 8);
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(QByteArray(list[0].content), QByteArray("kept"));
    }

    void missingTableIsReportedAndGives8()
    {
        QCOMPARE(m_db->mainExec("DROP TABLE dp_wall_osd; DROP TABLE dp_matrix_output_osd;"), 0);
        std::vector<OSDInfo> list;
        StdoutCapture out;
        // A missing table gives the same 8 as a table without matching rows, so the printed line
        // is what tells the two apart. The capture has to exist before these calls.
        QCOMPARE(WallOsdTable().getList(4, &list), 8);
        QCOMPARE(MatrixOutputOsdTable().getList(1, &list, "10.0.0.1"), 8);
        const QByteArray printed = out.text();
        QVERIFY2(printed.contains("[SQLiteDB::WallOsdTable::getList:"), printed.constData());
        QVERIFY2(printed.contains("[SQLiteDB::MatrixOutputOsdTable::getList:"), printed.constData());
        // 1 is SQLITE_ERROR, which SQLite returns when a statement names a table that does not
        // exist.
        QVERIFY(printed.contains("prepare error ret : 1, \n"));
    }

    void nullRecordIsRefused()
    {
        // The database is valid here, so 7 can come from nothing but the null pointer.
        QCOMPARE(WallOsdTable().insertOne(nullptr), 7);
        QCOMPARE(MatrixOutputOsdTable().insertOne(nullptr), 7);
    }

    void failedInsertKeepsTheOldCaption_data()
    {
        // Runs the same test once per table class; insert() picks the class by this name.
        QTest::addColumn<QString>("table");
        QTest::newRow("wall") << "dp_wall_osd";
        QTest::newRow("matrix output") << "dp_matrix_output_osd";
    }
    void failedInsertKeepsTheOldCaption()
    {
        QFETCH(QString, table);
        // The old caption has to be stored before the trigger exists, since the trigger refuses
        // every later insert.
        QCOMPARE(insert(table, caption(1, 1, "old", "10.0.0.1")), 0);
        // Only the insert fails: the delete before it still runs.
        QCOMPARE(m_db->mainExec(QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON %1"
                                               " BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                    .arg(table)),
                 0);
        // RAISE(ABORT) undoes just the statement that failed, not the delete that ran before it.
        // "old" can therefore be there afterwards only if insertOne() rolls back both steps as one
        // transaction.
        QCOMPARE(insert(table, caption(1, 1, "new", "10.0.0.1")), 19); // SQLITE_CONSTRAINT
        QCOMPARE(m_db->mainRows(QStringLiteral("SELECT content FROM %1").arg(table)), QStringList{"old"});
    }

    // Qt Test finds the data of a test by its name plus "_data", so this forwards to the same two
    // table names.
    void failedDeleteGives5_data() { failedInsertKeepsTheOldCaption_data(); }
    void failedDeleteGives5()
    {
        QFETCH(QString, table);
        QCOMPARE(insert(table, caption(1, 1, "old", "10.0.0.1")), 0);
        // Must follow the insert, so that there is a caption whose delete can fail.
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), table));
        const int rc = table == "dp_wall_osd" ? WallOsdTable().deleteOne(1, 1)
                                              : MatrixOutputOsdTable().deleteOne(1, 1, "10.0.0.1");
        QCOMPARE(rc, 5);
        QCOMPARE(m_db->mainRows(QStringLiteral("SELECT content FROM %1").arg(table)), QStringList{"old"});
    }

    void wallDeleteRemovesOnlyItsKey()
    {
        QCOMPARE(insert("dp_wall_osd", caption(1, 4, "a")), 0);
        QCOMPARE(insert("dp_wall_osd", caption(2, 4, "b")), 0);
        QCOMPARE(insert("dp_wall_osd", caption(1, 5, "c")), 0);
        QCOMPARE(WallOsdTable().deleteOne(1, 4), 0);
        QCOMPARE(WallOsdTable().deleteOne(8, 4), 0); // nothing to delete is no failure
        // "b" shares the wall of the deleted caption and "c" its id, so a delete that compared one
        // of the two columns would take one of them along.
        QCOMPARE(rows("dp_wall_osd", "id || '|' || wall_id || '|' || content"), (QStringList{"2|4|b", "1|5|c"}));
    }

    // For matrix outputs the ip belongs to the key as well: the three captions share id 1 and wall
    // 1, and the third replaces the first because their addresses agree.
    void outputsOfOneMatrixKeepTheirCaptionsApart()
    {
        MatrixOutputOsdTable table;
        QCOMPARE(insert("dp_matrix_output_osd", caption(1, 1, "out 1", "10.0.0.1")), 0);
        QCOMPARE(insert("dp_matrix_output_osd", caption(1, 1, "out 2", "10.0.0.2")), 0);
        QCOMPARE(insert("dp_matrix_output_osd", caption(1, 1, "out 1 again", "10.0.0.1")), 0);
        // "out 2" comes first because the replaced caption was deleted and inserted again with a
        // higher row id.
        QCOMPARE(rows("dp_matrix_output_osd", kMatrixRow), (QStringList{"1|1|10.0.0.2|out 2", "1|1|10.0.0.1|out 1 again"}));

        std::vector<OSDInfo> list;
        QCOMPARE(table.getList(1, &list, "10.0.0.2"), 0);
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(text(list[0]), QString("1|1|10|20|30|400|50|3|80|2|1|5|1|out 2|#ff0000|#000000|10.0.0.2"));

        QCOMPARE(table.deleteOne(1, 1, "10.0.0.2"), 0);
        QCOMPARE(rows("dp_matrix_output_osd", kMatrixRow), QStringList{"1|1|10.0.0.1|out 1 again"});
    }

    void unbindingAnOutputRemovesItsCaptions()
    {
        QCOMPARE(addMatrix(1, {"10.0.0.1", "10.0.0.2"}), 0);
        QCOMPARE(insert("dp_matrix_output_osd", caption(1, 1, "out 1", "10.0.0.1")), 0);
        QCOMPARE(insert("dp_matrix_output_osd", caption(2, 1, "out 1, second", "10.0.0.1")), 0);
        QCOMPARE(insert("dp_matrix_output_osd", caption(1, 1, "out 2", "10.0.0.2")), 0);
        // Removing the output has to take both of its captions, ids 1 and 2, and leave the one of
        // the other output, although it has the same id and wall as the first.
        QCOMPARE(MatrixOutputTable().deleteNode("10.0.0.1"), 0);

        std::vector<OSDInfo> list;
        QCOMPARE(MatrixOutputOsdTable().getList(1, &list, "10.0.0.1"), 8);
        QVERIFY(list.empty());
        QCOMPARE(MatrixOutputOsdTable().getList(1, &list, "10.0.0.2"), 0);
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(QByteArray(list[0].content), QByteArray("out 2"));
        QCOMPARE(rows("dp_matrix_output_osd", kMatrixRow), QStringList{"1|1|10.0.0.2|out 2"});
    }

    void withoutDatabaseEveryOperationGives1()
    {
        QTemporaryDir dir;
        // SQLite creates a missing file but not a missing folder, so opening fails. The object is
        // declared after the temporary folder and so is destroyed before it.
        DbPaths paths(dir.path() + "/no-such-folder/Velstro.db", dir.path() + "/no-such-folder/Velstro_Log.db");
        std::vector<OSDInfo> list;
        const OSDInfo o = caption(1, 1, "x", "10.0.0.1");
        QCOMPARE(WallOsdTable().getList(1, &list), 1);
        QCOMPARE(WallOsdTable().insertOne(&o), 1);
        QCOMPARE(WallOsdTable().deleteOne(1, 1), 1);
        QCOMPARE(MatrixOutputOsdTable().getList(1, &list, "10.0.0.1"), 1);
        QCOMPARE(MatrixOutputOsdTable().insertOne(&o), 1);
        QCOMPARE(MatrixOutputOsdTable().deleteOne(1, 1, "10.0.0.1"), 1);
        // Checked while the wrong paths are still in force: the early return after a failed open
        // has to release the mutex too.
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestOsdTables)
#include "tst_osdtables.moc"
