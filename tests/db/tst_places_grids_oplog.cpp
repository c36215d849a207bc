// Places with their administrator grant, the operation log clear and the saved grid
// layouts.
#include "db/gridtable.h"
#include "db/placetable.h"
#include "db/usertable.h"
#include "dbtestutil.h"
#include "stdoutcapture.h"
#include "tempdb.h"

#include <QtTest>
#include <sqlite3.h>

using namespace SQLiteDB;

namespace {

// The record is zeroed and at most size minus one bytes are copied, so the name stays terminated
// even when it is cut.
PlaceInfo place(int id, const char *name, int sort)
{
    PlaceInfo p;
    std::memset(&p, 0, sizeof p);
    p.id = id;
    std::strncpy(p.name, name, sizeof p.name - 1);
    p.sort = sort;
    return p;
}

// The numbers all differ, so two columns that were mixed up would change the stored row. Sort 7
// and wall type 9 stand in the opposite order in the table.
GridSettingData grid(int id, const char *name)
{
    GridSettingData g;
    std::memset(&g, 0, sizeof g);
    g.id = id;
    std::strncpy(g.name, name, sizeof g.name - 1);
    g.standard = 1;
    g.mode = 2;
    g.row = 3;
    g.col = 4;
    g.tw = 1920;
    g.th = 1080;
    g.walltype = 9;
    g.sort = 7;
    return g;
}

// Position and size are parameters because the tests vary them; font, colours and opacity are
// fixed values that gridIsStoredWithRectanglesAndMarks() expects in the table.
MarkInfo mark(const char *text, int x, int y, int w, int h)
{
    MarkInfo m;
    std::memset(&m, 0, sizeof m);
    std::strncpy(m.text, text, sizeof m.text - 1);
    m.font = 12;
    m.x = x;
    m.y = y;
    m.w = w;
    m.h = h;
    std::strcpy(m.fcolor, "#ffffff");
    std::strcpy(m.bcolor, "#000000");
    m.opacity = 50;
    return m;
}

} // namespace

// Each test starts on new files, calls one of the table classes and checks the rows with separate
// queries. Storing a place also grants it to the administrator, and storing a grid also writes its
// rectangles and marks, so many tests check several tables after one call. Failures are reported
// differently: a place insert gives 4 and prints SQLite's code, while a grid insert or a log clear
// gives SQLite's code itself. An unopened database gives 1 throughout.
class TestPlacesGridsOpLog : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FreshDb> m_db;

    QStringList rows(const char *sql) const { return m_db->mainRows(sql); }
    void addAdmin()
    {
        // The braces zero the record, so the administrator has id 0; this is the user id the tests
        // expect in dp_user_place.
        UserInfo admin{};
        std::strcpy(admin.name, "admin");
        // A failed QCOMPARE returns from this helper, not from the test that called it; the test
        // is still marked as failed.
        QCOMPARE(UserTable().insertAdmin(&admin), 0);
    }

private slots:
    void init()
    {
        m_db.reset(new FreshDb);
        QVERIFY(m_db->files.isValid());
    }
    // Does not look at the mutex; the tests where a lock could be left behind check it themselves.
    void cleanup() { m_db.reset(); }

    // The second insert has the same id and must replace name and sort without adding a second
    // grant. The name with characters outside ASCII also shows that UTF-8 text survives the way
    // into the table.
    void placeStoredTwiceLeavesOnePlaceAndOneGrant()
    {
        addAdmin();
        // Taken before the inserts, so that the stored time can be bounded from both sides without
        // knowing the exact second.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(PlaceTable().insertOne(place(1, "old", 0)), 0);
        QCOMPARE(PlaceTable().insertOne(place(1, "场所_1", 3)), 0);
        QCOMPARE(rows("SELECT id || '|' || name || '|' || sort FROM dp_place"), QStringList{"1|场所_1|3"});
        QCOMPARE(rows("SELECT user_id || '|' || place_id FROM dp_user_place"), QStringList{"0|1"});
        // value(0) gives an empty string when there is no row. That converts to 0 and fails the
        // check below instead of reading past the list.
        const qint64 genTime = rows("SELECT gen_time FROM dp_place").value(0).toLongLong();
        QVERIFY(genTime >= before && genTime <= QDateTime::currentSecsSinceEpoch());
        // SQLite does the comparison and returns 1 for equal: a newly stored place has the same
        // creation and update time.
        QCOMPARE(rows("SELECT gen_time = update_time FROM dp_place"), QStringList{"1"});
    }

    // The grant depends on an administrator being present. Without one the place is still stored
    // and the call still succeeds.
    void withoutAdministratorThePlaceHasNoGrant()
    {
        QCOMPARE(PlaceTable().insertOne(place(2, "p", 0)), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_place"), QStringList{"1"});
        QCOMPARE(rows("SELECT count(*) FROM dp_user_place"), QStringList{"0"});
    }

    void failedPlaceInsertKeepsTheOldPlaceAndGrant()
    {
        addAdmin();
        QCOMPARE(PlaceTable().insertOne(place(1, "kept", 0)), 0);
        // Only the insert fails; the delete before it still works.
        QCOMPARE(TempDb::exec(m_db->mainPath(), "CREATE TRIGGER f BEFORE INSERT ON dp_place BEGIN SELECT RAISE(ABORT, 'made to fail'); END;"), 0);
        StdoutCapture out;
        // The result is the class's own 4; the SQLite code 19 appears just in the printed line,
        // together with the statement and the trigger's message.
        QCOMPARE(PlaceTable().insertOne(place(1, "new", 0)), 4);
        QVERIFY(out.text().contains("[SQLiteDB::PlaceTable::insertOne:"));
        QVERIFY(out.text().contains("VALUES (?, ?, ?, ?, ?), error: made to fail ,  error ret : 19, \n"));
        QCOMPARE(rows("SELECT name FROM dp_place"), QStringList{"kept"});
        // The grant must be back as well, so the place and its grant are restored together.
        QCOMPARE(rows("SELECT user_id || '|' || place_id FROM dp_user_place"), QStringList{"0|1"});
        QVERIFY(dbMutexFree());
    }

    void failedGrantStillStoresThePlace()
    {
        addAdmin();
        // Done after addAdmin(), so there is an administrator to grant to and the grant itself is
        // the step that fails.
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_user_place"));
        StdoutCapture out;
        // A failed grant does not undo the place and is neither returned nor printed. Callers
        // cannot learn from the result whether the place was granted.
        QCOMPARE(PlaceTable().insertOne(place(1, "p", 0)), 0);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(rows("SELECT name FROM dp_place"), QStringList{"p"});
        QCOMPARE(rows("SELECT count(*) FROM dp_user_place"), QStringList{"0"});
    }

    void getListWithoutItsTableReportsTheQuery()
    {
        // The dropped table is the one with the grants, while the printed statement begins with
        // dp_place: the query needs both tables and cannot be prepared without either.
        QCOMPARE(TempDb::exec(m_db->mainPath(), "DROP TABLE dp_user_place"), 0);
        std::vector<PlaceInfo> list;
        StdoutCapture out;
        QCOMPARE(PlaceTable().getList(list, 0), 8);
        // The line starts with the method's name and ends with the result of the prepare, with the
        // SQL text between them.
        QVERIFY(out.text().startsWith("[SQLiteDB::PlaceTable::getList:"));
        QVERIFY(out.text().contains("error:] SQL:SELECT id, name, sort FROM `dp_place`"));
        QVERIFY(out.text().endsWith("error:] prepare error ret : 1, \n"));
        QVERIFY(list.empty());
    }

    void getListReturnsTheUsersPlacesInTableOrder()
    {
        addAdmin();
        QCOMPARE(PlaceTable().insertOne(place(5, "five", 2)), 0);
        QCOMPARE(PlaceTable().insertOne(place(3, "three", 1)), 0);
        // Inserted past PlaceTable, so it has no grant and must be missing from the list of user
        // 0.
        QCOMPARE(TempDb::exec(m_db->mainPath(), "INSERT INTO dp_place (id, name) VALUES (9, 'not granted')"), 0);
        // getList() appends: the entry already held stays at index 0 and the two granted places
        // follow, which makes three.
        std::vector<PlaceInfo> list{place(100, "held", 0)};
        QCOMPARE(PlaceTable().getList(list, 0), 0);
        QCOMPARE(list.size(), size_t(3));
        // dp_place.id is the row id, so table order follows the ids.
        QCOMPARE(list[1].id, 3);
        QCOMPARE(list[1].name, "three");
        QCOMPARE(list[1].sort, 1);
        QCOMPARE(list[2].id, 5);
        std::vector<PlaceInfo> none;
        // User 1 has no grants. That gives 8 and an untouched list, not 0 with an empty one.
        QCOMPARE(PlaceTable().getList(none, 1), 8);
        QVERIFY(none.empty());
    }

    void opLogClear()
    {
        QCOMPARE(OpLogTable().clear(), 0); // empty table
        QCOMPARE(TempDb::exec(m_db->logPath(), "INSERT INTO dp_op_log (userid, action) VALUES (0, 'a'), (0, 'b')"), 0);
        QVERIFY(dbMutexFree());
        // Clears the two rows just added; the first call showed that an empty log is a success
        // too.
        QCOMPARE(OpLogTable().clear(), 0);
        QCOMPARE(TempDb::query(m_db->logPath(), "SELECT count(*) FROM dp_op_log"), QStringList{"0"});
        // The row must be there before the table is made to fail, so that clear() has something to
        // delete and the failure has something to preserve.
        QCOMPARE(TempDb::exec(m_db->logPath(), "INSERT INTO dp_op_log (action) VALUES ('c')"), 0);
        QVERIFY(TempDb::makeTableFail(m_db->logPath(), "dp_op_log"));
        QCOMPARE(OpLogTable().clear(), SQLITE_CONSTRAINT);
        QCOMPARE(TempDb::query(m_db->logPath(), "SELECT action FROM dp_op_log"), QStringList{"c"});
    }

    void opLogClearWithoutLogDatabase()
    {
        QTemporaryDir dir;
        // The main path stays valid, so the 1 shows that clear() depends on the log file.
        DbPaths paths(m_db->mainPath(), dir.path() + "/missing/Velstro_Log.db");
        QCOMPARE(OpLogTable().clear(), 1);
    }

    void gridIsStoredWithRectanglesAndMarks()
    {
        // QRect takes x, y, width and height, so the second rectangle is stored as left 960, top
        // 540, width 960, height 540. Two rectangles are accepted for a grid of 3 rows and 4
        // columns: their number is not checked against these.
        const std::vector<QRect> rects{QRect(0, 0, 960, 540), QRect(960, 540, 960, 540)};
        const std::vector<MarkInfo> marks{mark("A", 10, 20, 300, 40)};
        QCOMPARE(GridTable().insertOne(grid(4, "2x2"), rects, marks), 0);
        QCOMPARE(rows("SELECT id || '|' || name || '|' || grid_standard || '|' || grid_mode || '|' || grid_row || '|' || "
                      "grid_col || '|' || grid_tw || '|' || grid_th || '|' || sort || '|' || wall_type FROM dp_grid"),
                 QStringList{"4|2x2|1|2|3|4|1920|1080|7|9"});
        QCOMPARE(rows("SELECT grid_id || '|' || left || '|' || top || '|' || width || '|' || height FROM dp_grid_layout ORDER BY rowid"),
                 (QStringList{"4|0|0|960|540", "4|960|540|960|540"}));
        QCOMPARE(rows("SELECT grid_id || '|' || left || '|' || top || '|' || width || '|' || height || '|' || text || '|' || "
                      "font || '|' || fcolor || '|' || bcolor || '|' || opacity FROM dp_grid_mark"),
                 QStringList{"4|10|20|300|40|A|12|#ffffff|#000000|50"});
    }

    // Empty lists mean "no rectangles" and "no marks", not "leave them as they are". Storing grid
    // 4 again removes its old rectangle and mark, while the rectangle of grid 5 stays.
    void emptyListsLeaveOnlyTheGridRow()
    {
        QCOMPARE(GridTable().insertOne(grid(4, "old"), {QRect(0, 0, 10, 10)}, {mark("m", 1, 1, 1, 1)}), 0);
        QCOMPARE(GridTable().insertOne(grid(5, "other"), {QRect(0, 0, 10, 10)}, {}), 0);
        StdoutCapture out;
        QCOMPARE(GridTable().insertOne(grid(4, "new"), {}, {}), 0);
        // An empty list is a normal case and must not print an error.
        QVERIFY(out.text().isEmpty());
        QCOMPARE(rows("SELECT id || name FROM dp_grid ORDER BY id"), (QStringList{"4new", "5other"}));
        QCOMPARE(rows("SELECT grid_id FROM dp_grid_layout"), QStringList{"5"});
        QCOMPARE(rows("SELECT count(*) FROM dp_grid_mark"), QStringList{"0"});
    }

    void failedInsertKeepsTheOldLayout_data()
    {
        // The value is the table whose insert is refused, so that each of the two lists is tried
        // as the failing one.
        QTest::addColumn<QString>("failing");
        QTest::newRow("rectangle") << "dp_grid_layout";
        QTest::newRow("mark") << "dp_grid_mark";
    }
    void failedInsertKeepsTheOldLayout()
    {
        QFETCH(QString, failing);
        QCOMPARE(GridTable().insertOne(grid(4, "old"), {QRect(1, 2, 3, 4)}, {mark("m", 1, 1, 1, 1)}), 0);
        // An earlier insert fails while the last one (the other list is empty) would work.
        QCOMPARE(TempDb::exec(m_db->mainPath(), QStringLiteral("CREATE TRIGGER f BEFORE INSERT ON %1 BEGIN "
                                                               "SELECT RAISE(ABORT, 'made to fail'); END;").arg(failing)),
                 0);
        // When rectangles fail, the mark list is left empty so that no later insert can fail and
        // hide a lost error. When marks fail, two rectangles have already been written and must be
        // undone.
        const bool rectFails = failing == "dp_grid_layout";
        StdoutCapture out;
        const int rc = GridTable().insertOne(grid(4, "new"), {QRect(0, 0, 5, 5), QRect(5, 5, 5, 5)},
                                             rectFails ? std::vector<MarkInfo>{} : std::vector<MarkInfo>{mark("n", 2, 2, 2, 2)});
        QCOMPARE(rc, SQLITE_CONSTRAINT);
        QVERIFY(out.text().isEmpty());
        // The grid row, its rectangle and its mark are each compared with the old values, since a
        // partial rollback could leave a new name beside an old layout.
        QCOMPARE(rows("SELECT name FROM dp_grid"), QStringList{"old"});
        QCOMPARE(rows("SELECT left || ',' || top || ',' || width || ',' || height FROM dp_grid_layout"), QStringList{"1,2,3,4"});
        QCOMPARE(rows("SELECT text FROM dp_grid_mark"), QStringList{"m"});
        QVERIFY(dbMutexFree());
    }

    // With neither file available, each class has to stop at opening with 1, and the mutex must be
    // free afterwards.
    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        std::vector<PlaceInfo> list;
        QCOMPARE(PlaceTable().getList(list, 0), 1);
        QCOMPARE(PlaceTable().insertOne(place(1, "p", 0)), 1);
        QCOMPARE(GridTable().insertOne(grid(1, "g"), {}, {}), 1);
        QCOMPARE(OpLogTable().clear(), 1);
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestPlacesGridsOpLog)
#include "tst_places_grids_oplog.moc"
