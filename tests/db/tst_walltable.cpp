// Walls: creation with cells, audio rows and grant, the readers, the single-setting
// updates, deletion with every dependent row, and writes that a busy file refuses.
#include "db/dboperation.h"
#include "db/hiddenstate.h"
#include "db/usertable.h"
#include "db/wallaudiostatetable.h"
#include "db/walltable.h"
#include "db/wallwindowtable.h"
#include "dbtestutil.h"
#include "logcapture.h"
#include "stdoutcapture.h"
#include "tempdb.h"

#include <QtTest>
#include <climits>
#include <functional>
#include <sqlite3.h>

using namespace SQLiteDB;

namespace {

// The defaults agree with each other: 3 columns of 1920 make ledw 5760 and 2 rows of 1080 make
// ledh 2160. Nothing here derives one from the other, so a caller that passes other rows or cols
// has to pass the matching ledw and ledh too, as in wall(1, "new", 1, 1, 1920, 1080).
WallData wall(int id, const char *name, int rows = 2, int cols = 3, int ledw = 5760, int ledh = 2160)
{
    WallData w;
    // Clearing the raw bytes, padding included, is what lets sameWall compare two records with
    // memcmp. It also leaves the last byte of name at zero, which strncpy would not write for a
    // text that fills the field.
    std::memset(&w, 0, sizeof w);
    w.id = id;
    std::strncpy(w.name, name, sizeof w.name - 1);
    w.rows = rows;
    w.cols = cols;
    w.unitw = 1920;
    w.unith = 1080;
    w.ledw = ledw;
    w.ledh = ledh;
    return w;
}

// Every field with its own value.
WallData fullWall()
{
    // The settings from timing to pic_mode run from 11 to 25 without a repeat, so a reader that
    // puts a column into the wrong one of these fields fails the comparison. The six sizes lie
    // within the bounds the readers apply, so they come back unchanged.
    WallData w;
    std::memset(&w, 0, sizeof w);
    w.id = 7;
    std::strcpy(w.name, "大厅 wall");
    w.sort = 2;
    w.screen_type = 3;
    w.layout_split_mode = 4;
    w.rows = 1;
    w.cols = 2;
    w.unitw = 1920;
    w.unith = 1080;
    w.hz = 60;
    w.ledw = 3840;
    w.ledh = 1080;
    w.timing = 11;
    w.place_id = 12;
    w.grid_standard = 13;
    w.grid_row = 14;
    w.grid_col = 15;
    w.grid_mode = 16;
    w.grid_tw = 17;
    w.grid_th = 18;
    w.audio_mode = 19;
    w.node_type = 20;
    w.protocol = 21;
    w.node_r_level = 22;
    w.open_protocol = 23;
    w.rotation = 24;
    w.pic_mode = 25;
    std::strcpy(w.pic_path, "bg/hall.png");
    std::strcpy(w.client_pic_path, "/home/op/hall.png");
    return w;
}

// Compares every byte, including padding and whatever follows the terminator in a text field. Both
// records must therefore have been cleared before they were filled; two walls with equal fields
// but different leftover bytes count as different.
bool sameWall(const WallData &a, const WallData &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Each test starts from its own database, calls the table classes the way a caller would, and then
// checks the outcome with plain SQL instead of the class's own readers, so an error in a reader
// cannot hide one in a writer. The readers in turn are mostly fed by SQL inserts.
class TestWallTable : public QObject
{
    Q_OBJECT
private:
    // Owns the database of the running test. It is empty before init and after cleanup, so rows
    // and exec may be used only in between.
    std::unique_ptr<FreshDb> m_db;

    // Gives one string per result row, which is why the queries join their columns with '|'. In
    // SQLite a NULL in any joined column makes the whole string NULL, so a column that may hold
    // one goes through quote().
    QStringList rows(const char *sql) const { return m_db->mainRows(sql); }
    // The text may hold several statements separated by semicolons. A failing QCOMPARE leaves only
    // this helper: the test is marked as failed but its next lines still run.
    void exec(const QString &sql) const { QCOMPARE(m_db->mainExec(sql), 0); }
    void addAdmin()
    {
        // The braces zero the remaining fields. The grants that insertOne adds for this account
        // show up in dp_user_wall with user_id 0.
        UserInfo admin{};
        std::strcpy(admin.name, "admin");
        QCOMPARE(UserTable().insertAdmin(&admin), 0);
    }

private slots:
    void init()
    {
        // Qt Test calls init before each data row as well as each plain test, so ids such as 1 or
        // 5 can be used again without meeting rows from an earlier run.
        m_db.reset(new FreshDb);
        QVERIFY(m_db->files.isValid());
    }
    void cleanup()
    {
        // The mutex check runs after every test and data row, so a table method that returned on
        // some path with the lock still held is reported against the test that took that path.
        m_db.reset();
        QVERIFY(dbMutexFree());
    }

    void cellsAreCreatedRowByRow_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("colCount");
        QTest::addColumn<int>("ledw");
        QTest::addColumn<int>("ledh");
        QTest::addColumn<QStringList>("cells");
        // The cells fill the led area exactly, so all six keep the full unit size.
        QTest::newRow("exact 2 x 3") << 2 << 3 << 5760 << 2160
                                     << QStringList{"0|0|1920|1080", "0|1|1920|1080", "0|2|1920|1080",
                                                    "1|0|1920|1080", "1|1|1920|1080", "1|2|1920|1080"};
        // The last column gets what is left of the width: 5000 - 2 * 1920 = 1160. The other
        // columns keep 1920, and the heights are not affected.
        QTest::newRow("narrower led") << 2 << 3 << 5000 << 2160
                                      << QStringList{"0|0|1920|1080", "0|1|1920|1080", "0|2|1160|1080",
                                                     "1|0|1920|1080", "1|1|1920|1080", "1|2|1160|1080"};
        // The same rule for the height: the second row gets 1500 - 1080 = 420.
        QTest::newRow("lower led") << 2 << 1 << 1920 << 1500 << QStringList{"0|0|1920|1080", "1|0|1920|420"};
        // With zero or negative counts there is nothing to loop over: the wall is still stored
        // with result 0, just without cells.
        QTest::newRow("no rows") << 0 << 3 << 5760 << 0 << QStringList{};
        QTest::newRow("negative cols") << 2 << -1 << 0 << 2160 << QStringList{};
    }
    void cellsAreCreatedRowByRow()
    {
        QFETCH(int, rowCount);
        QFETCH(int, colCount);
        QFETCH(int, ledw);
        QFETCH(int, ledh);
        QFETCH(QStringList, cells);
        const WallData w = wall(4, "w", rowCount, colCount, ledw, ledh);
        QCOMPARE(WallTable().insertOne(&w), 0);
        // Ordering by rowid shows the order of insertion, so this checks that the columns advance
        // within a row before the next row starts, not just that the right cells exist.
        QCOMPARE(rows("SELECT row || '|' || col || '|' || width || '|' || height FROM dp_wall_node ORDER BY rowid"), cells);
        // DISTINCT folds the cells into one line, which proves that all of them carry wall id 4
        // and an empty ip. quote() tells empty text ('') from NULL. A wall without cells would
        // give no line at all, hence the condition.
        if (!cells.isEmpty())
            QCOMPARE(rows("SELECT DISTINCT quote(ip) || '|' || wall_id FROM dp_wall_node"), QStringList{"''|4"});
    }

    void newWallGetsAudioRowsAndTheAdministratorGrant()
    {
        // The administrator has to exist before the wall is inserted, because insertOne adds the
        // grant only when it finds one.
        addAdmin();
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const WallData w = wall(3, "w");
        QCOMPARE(WallTable().insertOne(&w), 0);
        // Shared by both audio tables, since a new wall gets the same single row in each: win_id
        // -1, volume 100, the numeric states 0 and the texts empty, not NULL.
        const char *audio = "wall_id || '|' || quote(ip) || '|' || win_id || '|' || volume || '|' || mute || '|' || delay || "
                            "'|' || status || '|' || quote(source_id) || '|' || quote(source_url)";
        QCOMPARE(rows(QByteArray("SELECT ") + audio + " FROM dp_wall_audiostate"), QStringList{"3|''|-1|100|0|0|0|''|''"});
        QCOMPARE(rows(QByteArray("SELECT ") + audio + " FROM dp_wall_layout_audiostate"), QStringList{"3|''|-1|100|0|0|0|''|''"});
        QCOMPARE(rows("SELECT user_id || '|' || wall_id FROM dp_user_wall"), QStringList{"0|3"});
        const qint64 genTime = rows("SELECT gen_time FROM dp_wall").value(0).toLongLong();
        // gen_time is in whole seconds, so it is checked against the time before and after the
        // insert; a test that runs across a second boundary still passes.
        QVERIFY(genTime >= before && genTime <= QDateTime::currentSecsSinceEpoch());
    }

    void resultFollowsTheGrantOrTheLayoutAudioRow_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("grants");
        // With an administrator the result comes from the last step, the grant. Without one there
        // is no such step and the result of the layout audio row stands.
        QTest::newRow("admin") << true << QString() << 0 << "0|5";
        QTest::newRow("no admin") << false << QString() << 0 << "";
        QTest::newRow("no admin, layout audio fails") << false << "dp_wall_layout_audiostate" << SQLITE_CONSTRAINT << "";
        // The layout audio row fails first, but the grant that follows succeeds and its 0 replaces
        // the error. The caller is not told about the lost row.
        QTest::newRow("admin, layout audio fails") << true << "dp_wall_layout_audiostate" << 0 << "0|5";
        QTest::newRow("admin, grant fails") << true << "dp_user_wall" << SQLITE_CONSTRAINT << "";
        // A failing cell insert does not reach the result either, and the grant is still written.
        QTest::newRow("cells and audio fail") << true << "dp_wall_node" << 0 << "0|5";
    }
    void resultFollowsTheGrantOrTheLayoutAudioRow()
    {
        QFETCH(bool, admin);
        QFETCH(QString, failing);
        QFETCH(int, result);
        QFETCH(QString, grants);
        if (admin)
            addAdmin();
        // Set up after the administrator is stored, so the failure meets insertOne and not the
        // preparation.
        if (!failing.isEmpty())
            QVERIFY(TempDb::makeTableFail(m_db->mainPath(), failing));
        const WallData w = wall(5, "w");
        StdoutCapture out;
        QCOMPARE(WallTable().insertOne(&w), result);
        // These failures print nothing, so the return code is the only sign of them.
        QVERIFY(out.text().isEmpty());
        // The wall itself is stored whatever happened to the rows around it.
        QCOMPARE(rows("SELECT id || name FROM dp_wall"), QStringList{"5w"});
        // Joining turns an empty result into an empty string, which is how the data rows write "no
        // grant".
        QCOMPARE(rows("SELECT user_id || '|' || wall_id FROM dp_user_wall").join(','), grants);
    }

    void failedWallInsertKeepsTheOldWall()
    {
        addAdmin();
        // Two rows of three columns, hence the six cells expected at the end.
        const WallData old = wall(1, "old");
        QCOMPARE(WallTable().insertOne(&old), 0);
        // Only the insert fails; the delete before it still runs.
        exec("CREATE TRIGGER f BEFORE INSERT ON dp_wall BEGIN SELECT RAISE(ABORT, 'made to fail'); END;");
        // The replacement has the same id but only one cell. Finding the old name and six cells
        // afterwards shows that the delete was rolled back together with the failed insert, and
        // that the new wall's cells, audio rows and grant were not attempted on top of it.
        const WallData replacement = wall(1, "new", 1, 1, 1920, 1080);
        QCOMPARE(WallTable().insertOne(&replacement), SQLITE_CONSTRAINT);
        QCOMPARE(rows("SELECT name FROM dp_wall"), QStringList{"old"});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_node"), QStringList{"6"});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_audiostate"), QStringList{"1"});
        QCOMPARE(rows("SELECT user_id || '|' || wall_id FROM dp_user_wall"), QStringList{"0|1"});
    }

    void nullRecordIsRefused()
    {
        StdoutCapture out;
        // A null record has its own code, 7, and unlike a refused row it is reported on stdout.
        // The text between the method name and "error:]" is left unchecked.
        QCOMPARE(WallTable().insertOne(nullptr), 7);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallTable::insertOne:"));
        QVERIFY(out.text().endsWith("error:] param is invalid \n"));
    }

    void everyFieldReadsBack()
    {
        const WallData stored = fullWall();
        QCOMPARE(WallTable().insertOne(&stored), 0);

        // getAll is the only one of the three readers that fills place_id, so its record must
        // equal the stored one byte for byte.
        std::vector<WallData> all;
        QCOMPARE(WallTable().getAll(all), 0);
        QCOMPARE(all.size(), size_t(1));
        QVERIFY(sameWall(all[0], stored));

        // getList and getOne leave place_id at 0. Their results are compared with a copy in which
        // only that field is cleared, so a difference in any other field still fails.
        WallData withoutPlace = fullWall();
        withoutPlace.place_id = 0;
        std::vector<WallData> list;
        QCOMPARE(WallTable().getList(list), 0);
        QCOMPARE(list.size(), size_t(1));
        QVERIFY(sameWall(list[0], withoutPlace));

        WallData one;
        std::memset(&one, 0x7f, sizeof one); // cleared before it is filled
        QCOMPARE(WallTable().getOne(7, one), 0);
        QVERIFY(sameWall(one, withoutPlace));
    }

    void longTextsAreCutToTheirFields()
    {
        const QString name(300, QLatin1Char('n'));
        const QString path(200, QLatin1Char('p'));
        // Written with SQL because a WallData could not carry texts this long. The NULL path
        // covers a column that was never filled.
        exec(QStringLiteral("INSERT INTO dp_wall (id, name, pic_path, client_pic_path) VALUES (1, '%1', '%2', NULL)").arg(name, path));
        WallData w;
        QCOMPARE(WallTable().getOne(1, w), 0);
        // One byte of each field is kept for the terminator: 255 of the 300 name characters remain
        // and 127 of the 200 path characters. w starts uninitialised, so the terminators must come
        // from getOne itself.
        QCOMPARE(QByteArray(w.name), QByteArray(255, 'n'));
        QCOMPARE(QByteArray(w.pic_path), QByteArray(127, 'p'));
        QCOMPARE(QByteArray(w.client_pic_path), QByteArray());
    }

    void listsAreOrderedAndAppended()
    {
        // The rows go in as 3, 1, 2, an order that neither reader returns. getList goes by sort
        // and then id, giving 2, 3, 1; getAll goes by id alone, giving 1, 2, 3.
        exec("INSERT INTO dp_wall (id, name, sort, place_id) VALUES (3, 'c', 1, 9), (1, 'a', 2, 8), (2, 'b', 1, 7)");
        // The record already in the vector must stay in front: the readers append and do not
        // clear, so a caller that reuses a vector has to empty it first.
        std::vector<WallData> list{wall(99, "held")};
        QCOMPARE(WallTable().getList(list), 0);
        QCOMPARE(list.size(), size_t(4));
        QCOMPARE(list[0].id, 99);
        QCOMPARE(list[1].id, 2);
        QCOMPARE(list[2].id, 3);
        QCOMPARE(list[3].id, 1);
        QCOMPARE(list[1].place_id, 0);

        std::vector<WallData> all;
        QCOMPARE(WallTable().getAll(all), 0);
        QCOMPARE(all.size(), size_t(3));
        QCOMPARE(all[0].id, 1);
        QCOMPARE(all[0].place_id, 8);
        QCOMPARE(all[2].id, 3);
        QCOMPARE(all[2].place_id, 9);
    }

    // A stored wall's own sizes read as what the creation dialog can make (1 to 20
    // screens a side of 1024 x 720 to 3840 x 2160; 0 or below the smallest), through
    // every reader, with one log line per read that cut; the other fields as stored.
    void storedSizesReadBounded_data()
    {
        QTest::addColumn<QVector<int>>("stored"); // rows, cols, unitw, unith, ledw, ledh
        QTest::addColumn<QVector<int>>("read");
        // The led limits are the product of the others: 20 * 3840 = 76800 and 20 * 2160 = 43200.
        const QVector<int> largest{20, 20, 3840, 2160, 76800, 43200};
        QTest::newRow("largest the dialog makes") << largest << largest;
        QTest::newRow("smallest the dialog makes") << QVector<int>{1, 1, 1024, 720, 1024, 720}
                                                   << QVector<int>{1, 1, 1024, 720, 1024, 720};
        // Only zero and negative values are raised to the smallest size. A positive value below
        // it, such as a width of 100, is kept.
        QTest::newRow("small sizes no dialog makes stay") << QVector<int>{1, 2, 100, 50, 200, 50}
                                                          << QVector<int>{1, 2, 100, 50, 200, 50};
        QTest::newRow("rows and ledh INT_MAX") << QVector<int>{INT_MAX, 2, 3840, 2160, 7680, INT_MAX}
                                               << QVector<int>{20, 2, 3840, 2160, 7680, 43200};
        // Each size is just one past its limit, which pins the exact edge of all six bounds.
        QTest::newRow("one above each") << QVector<int>{21, 21, 3841, 2161, 76801, 43201} << largest;
        // ledw becomes the smallest width, 1024, and not 2 * 1920 = 3840: each size is bounded by
        // itself and is not recalculated from the others.
        QTest::newRow("ledw INT_MIN") << QVector<int>{2, 2, 1920, 1080, INT_MIN, 2160}
                                      << QVector<int>{2, 2, 1920, 1080, 1024, 2160};
        QTest::newRow("zeros") << QVector<int>{0, 0, 0, 0, 0, 0} << QVector<int>{1, 1, 1024, 720, 1024, 720};
        QTest::newRow("negatives") << QVector<int>{-1, INT_MIN, -1920, INT_MIN, -1, -5}
                                   << QVector<int>{1, 1, 1024, 720, 1024, 720};
    }
    void storedSizesReadBounded()
    {
        QFETCH(QVector<int>, stored);
        QFETCH(QVector<int>, read);
        WallData w = fullWall();
        QCOMPARE(WallTable().insertOne(&w), 0);
        // The sizes are set with SQL after a normal insert, so that the out-of-range values are
        // certain to be what the file holds.
        exec(QStringLiteral("UPDATE dp_wall SET rows = %1, cols = %2, unitw = %3, unith = %4, ledw = %5, ledh = %6")
                 .arg(stored[0])
                 .arg(stored[1])
                 .arg(stored[2])
                 .arg(stored[3])
                 .arg(stored[4])
                 .arg(stored[5]));
        const bool cut = stored != read;
        const auto sizes = [](const WallData &x) {
            return QVector<int>{x.rows, x.cols, x.unitw, x.unith, x.ledw, x.ledh};
        };
        // Everything else reads as stored.
        const auto restOf = [&](WallData x) {
            // Puts the six sizes and place_id back to those of w, so sameWall then compares
            // everything else. place_id is included because getOne reads it as 0. The record is
            // taken by value, so the caller's copy keeps what was read.
            x.rows = w.rows, x.cols = w.cols, x.unitw = w.unitw, x.unith = w.unith, x.ledw = w.ledw, x.ledh = w.ledh;
            x.place_id = w.place_id;
            return x;
        };

        // Must start before the first reader, as the count further down covers all three reads.
        LogCapture log;
        WallData one;
        QCOMPARE(WallTable().getOne(7, one), 0);
        QCOMPARE(sizes(one), read);
        QVERIFY(sameWall(restOf(one), w));
        std::vector<WallData> list;
        QCOMPARE(WallTable().getList(list), 0);
        QCOMPARE(sizes(list.at(0)), read);
        std::vector<WallData> all;
        QCOMPARE(WallTable().getAll(all), 0);
        QCOMPARE(sizes(all.at(0)), read);
        QVERIFY(sameWall(restOf(all.at(0)), w));
        // One line for each of getOne, getList and getAll, even when a read cut several sizes, as
        // in the row of zeros where all six change.
        QCOMPARE(log.count(QStringLiteral("wall 7: stored sizes")), cut ? 3 : 0);
        if (cut)
            qInfo().noquote() << log.lines().first();
        // Nothing stored changed.
        QCOMPARE(rows("SELECT rows || ' ' || cols || ' ' || unitw || ' ' || unith || ' ' || ledw || ' ' || ledh "
                      "FROM dp_wall"),
                 QStringList{QStringLiteral("%1 %2 %3 %4 %5 %6")
                                 .arg(stored[0])
                                 .arg(stored[1])
                                 .arg(stored[2])
                                 .arg(stored[3])
                                 .arg(stored[4])
                                 .arg(stored[5])});

        // A record handed over whole passes the same bound.
        WallData given = w;
        given.rows = stored[0], given.cols = stored[1], given.unitw = stored[2], given.unith = stored[3];
        given.ledw = stored[4], given.ledh = stored[5];
        // boundWallSizes changes the record in place and returns true when it had nothing to cut.
        QCOMPARE(boundWallSizes(given), !cut);
        QCOMPARE(sizes(given), read);
    }

    void readersOfAnEmptyTable()
    {
        std::vector<WallData> list{wall(99, "held")};
        // Finding no row is code 8 for the list readers and getOne, and the vector or record
        // passed in stays as it was.
        QCOMPARE(WallTable().getList(list), 8);
        QCOMPARE(WallTable().getAll(list), 8);
        QCOMPARE(list.size(), size_t(1));

        WallData kept = wall(42, "kept");
        QCOMPARE(WallTable().getOne(1, kept), 8);
        QVERIFY(sameWall(kept, wall(42, "kept")));
        // Differs from the other readers: an empty table is a success here and the record is left
        // alone. A caller cannot tell this case by the result and has to set the id beforehand.
        QCOMPARE(WallTable().getMaxWallWall(kept), 0);
        QVERIFY(sameWall(kept, wall(42, "kept")));
    }

    void maxWallIdClearsTheRecord()
    {
        exec("INSERT INTO dp_wall (id, name) VALUES (3, 'a'), (7, 'b'), (5, 'c')");
        WallData max = wall(42, "kept");
        // Once there is a wall, the whole record is cleared and only the id is filled in, so even
        // the name of wall 7 is not returned. The largest id sits in the middle of the insert, so
        // taking the first or last row would fail.
        QCOMPARE(WallTable().getMaxWallWall(max), 0);
        WallData expected;
        std::memset(&expected, 0, sizeof expected);
        expected.id = 7;
        QVERIFY(sameWall(max, expected));
    }

    void readerWithoutItsTableReportsTheQuery_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("getAll") << "getAll";
        QTest::newRow("getList") << "getList";
        QTest::newRow("getOne") << "getOne";
        QTest::newRow("getMaxWallWall") << "getMaxWallWall";
    }
    void readerWithoutItsTableReportsTheQuery()
    {
        QFETCH(QString, operation);
        // Without the table the statement cannot be prepared. The code is 8, the same as for no
        // rows; only the printed text tells the two apart.
        exec("DROP TABLE dp_wall");
        std::vector<WallData> list;
        WallData w = wall(1, "kept");
        StdoutCapture out;
        int rc = -1;
        if (operation == "getAll")
            rc = WallTable().getAll(list);
        else if (operation == "getList")
            rc = WallTable().getList(list);
        else if (operation == "getOne")
            rc = WallTable().getOne(1, w);
        else
            rc = WallTable().getMaxWallWall(w);
        QCOMPARE(rc, 8);
        const QByteArray text = out.text();
        // The data row's operation doubles as the method name expected in the printed prefix, so
        // the two must be spelled alike.
        QVERIFY(text.startsWith("[SQLiteDB::WallTable::" + operation.toLatin1() + ':'));
        QVERIFY(text.contains("error:] SQL:SELECT id"));
        QVERIFY(text.contains(" FROM `dp_wall`"));
        QVERIFY(text.endsWith("error:] prepare error ret : 1, \n"));
        QVERIFY(list.empty());
        QVERIFY(sameWall(w, wall(1, "kept")));
    }

    void deleteRemovesEveryDependentRow()
    {
        // The tables whose wall_id rows go with the wall. dp_wall_layout is left out on purpose of
        // the check below: its id 1 belongs to a layout, not to wall 1, and that row must stay.
        const QStringList dependents{"dp_user_wall",       "dp_wall_scene",          "dp_wall_scene_window",
                                     "dp_wall_scene_audiostate", "dp_wall_hide_window", "dp_wall_hide_audiostate",
                                     "dp_wall_window",     "dp_wall_node",           "dp_wall_audio_node",
                                     "dp_wall_grid",       "dp_wallpic",             "dp_wall_audiostate",
                                     "dp_wall_plan_scene", "dp_wall_layout_window",  "dp_wall_layout_audiostate",
                                     "dp_wall_plan",       "dp_wall_osd"};
        exec("INSERT INTO dp_wall (id) VALUES (1), (2); INSERT INTO dp_wall_layout (id) VALUES (1)");
        // Wall 1 gets two rows and wall 2 one in every table, so a remaining "2" shows that all
        // rows of the deleted wall went and the neighbour's did not.
        for (const QString &table : dependents)
            exec(QStringLiteral("INSERT INTO %1 (wall_id) VALUES (1), (2), (1)").arg(table));

        // Hidden flags of both walls and of the matrix that shares the id 1.
        exec("INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('hidden_state', 'wall_1', '1'), "
             "('hidden_state', 'wall_2', '1'), ('hidden_state', 'matrix_1', '1'), ('sys_setting', 'wall_1', 'x')");

        QCOMPARE(WallTable().deleteOne(1), 0);
        for (const QString &table : dependents)
            QCOMPARE(TempDb::query(m_db->mainPath(), QStringLiteral("SELECT group_concat(wall_id) FROM %1").arg(table)),
                     QStringList{"2"});
        QCOMPARE(rows("SELECT id FROM dp_wall"), QStringList{"2"});
        // Only the entry matching both the name hidden_state and the key wall_1 may go. The inner
        // query fixes the order in which group_concat joins the rest.
        QCOMPARE(rows("SELECT group_concat(name || '/' || \"key\", ' ') FROM (SELECT name, \"key\" FROM dp_sys_config ORDER BY rowid)"),
                 QStringList{"hidden_state/wall_2 hidden_state/matrix_1 sys_setting/wall_1"});
        QCOMPARE(rows("SELECT id FROM dp_wall_layout"), QStringList{"1"});

        StdoutCapture out;
        // Deleting an id that does not exist counts as success and prints nothing.
        QCOMPARE(WallTable().deleteOne(9), 0);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(rows("SELECT id FROM dp_wall"), QStringList{"2"});
    }

    void deleteGoesOnWithoutSomeDependentTables()
    {
        // A missing dependent table is passed over: the delete still returns 0 and clears the
        // tables that exist, here dp_wall_window and dp_wall.
        exec("INSERT INTO dp_wall (id) VALUES (1); INSERT INTO dp_wall_window (wall_id) VALUES (1);"
             "DROP TABLE dp_wall_osd; DROP TABLE dp_wallpic");
        QCOMPARE(WallTable().deleteOne(1), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_wall"), QStringList{"0"});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
    }

    void failedWallDeleteKeepsTheWhole()
    {
        addAdmin();
        const WallData w = wall(1, "w");
        QCOMPARE(WallTable().insertOne(&w), 0);
        QCOMPARE(SQLiteDB::storeHiddenState(1, 1, true), 0);
        // Comes after the insert, which needs a working dp_wall. From here the delete fails on the
        // wall's own row, and that, unlike a missing dependent table, gives code 5 and undoes
        // everything: the hidden flag, six cells, grant and audio row are all still there.
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_wall"));
        QCOMPARE(WallTable().deleteOne(1), 5);
        QCOMPARE(rows("SELECT count(*) FROM dp_wall"), QStringList{"1"});
        QVERIFY(SQLiteDB::readHiddenState(1, 1));
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_node"), QStringList{"6"});
        QCOMPARE(rows("SELECT count(*) FROM dp_user_wall"), QStringList{"1"});
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_audiostate"), QStringList{"1"});
    }

    void singleSettingUpdates_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("failure");
        // A refused row gives code 4 for the name, audio mode and grid, while the two picture
        // methods pass on SQLite's own code.
        QTest::newRow("name") << "updateName" << "name" << "新名字" << 4;
        QTest::newRow("audio mode") << "updateAudioMode" << "audio_mode" << "3" << 4;
        // The columns are listed in the order of updateGrid's arguments after the id, which puts
        // grid_mode second, unlike the field order in fullWall.
        QTest::newRow("grid") << "updateGrid" << "grid_standard, grid_mode, grid_row, grid_col, grid_tw, grid_th"
                              << "1|2|3|4|960|540" << 4;
        QTest::newRow("picture") << "updatePic" << "pic_path, client_pic_path" << "a.png|/tmp/a.png" << SQLITE_CONSTRAINT;
        // Both paths become empty text. Had they been set to NULL, the joined result would be NULL
        // instead of "|".
        QTest::newRow("no picture") << "deletePic" << "pic_path, client_pic_path" << "|" << SQLITE_CONSTRAINT;
    }
    void singleSettingUpdates()
    {
        QFETCH(QString, operation);
        QFETCH(QString, columns);
        QFETCH(QString, expected);
        QFETCH(int, failure);
        // Wall 2 starts with the same values as wall 1, so an update that ignored the id would
        // show on it.
        exec("INSERT INTO dp_wall (id, name, audio_mode, pic_path, client_pic_path, grid_tw) VALUES "
             "(1, 'one', 1, 'x.png', 'y.png', 7), (2, 'two', 1, 'x.png', 'y.png', 7)");
        // Kept as a function because the same call is made twice, first to succeed and later
        // against a table that refuses writes.
        const std::function<int()> run = [&]() {
            if (operation == "updateName")
                return WallTable().updateName({1, "新名字"});
            if (operation == "updateAudioMode")
                return WallTable().updateAudioMode(1, 3);
            if (operation == "updateGrid")
                return WallTable().updateGrid(1, 1, 2, 3, 4, 960, 540);
            if (operation == "updatePic")
                return WallTable().updatePic(1, "a.png", "/tmp/a.png");
            return WallTable().deletePic(1);
        };
        // Turns "pic_path, client_pic_path" into one joined expression. QString::arg fills the
        // lowest number left, so %1 takes the columns here and %2 remains for the wall id given
        // later.
        const QString select = QStringLiteral("SELECT %1 FROM dp_wall WHERE id = %2").arg(QString(columns).replace(", ", " || '|' || "));
        const QStringList otherBefore = TempDb::query(m_db->mainPath(), select.arg(2));
        QCOMPARE(run(), 0);
        QCOMPARE(TempDb::query(m_db->mainPath(), select.arg(1)), QStringList{expected});
        QCOMPARE(TempDb::query(m_db->mainPath(), select.arg(2)), otherBefore);

        // Moves the settings away from what the first run wrote; otherwise a second run that did
        // write would leave the same values and go unnoticed.
        exec("UPDATE dp_wall SET name = 'one', audio_mode = 1, pic_path = 'x.png', client_pic_path = 'y.png', "
             "grid_standard = 0, grid_mode = 0, grid_row = 0, grid_col = 0, grid_tw = 7, grid_th = 0");
        const QStringList before = TempDb::query(m_db->mainPath(), select.arg(1));
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_wall"));
        StdoutCapture out;
        QCOMPARE(run(), failure);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(TempDb::query(m_db->mainPath(), select.arg(1)), before);
    }

    void checkWallExistOnTheCallersConnection()
    {
        exec("INSERT INTO dp_wall (id) VALUES (4)");
        // No connection reads as "does not exist", not as an error.
        QVERIFY(!WallTable().checkWallExist(nullptr, 4));
        // checkWallExist works on the connection it is given, so the caller's DbOperation has to
        // stay alive during the calls.
        DbOperation op;
        QVERIFY(op.isOpen());
        QVERIFY(WallTable().checkWallExist(op.db(), 4));
        QVERIFY(!WallTable().checkWallExist(op.db(), 5));
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        // The folder "missing" does not exist and SQLite does not create folders, so no connection
        // can be opened and every call below returns 1. The paths are declared after the directory
        // and so are destroyed before it is removed.
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        std::vector<WallData> list;
        WallData w = wall(1, "w");
        QCOMPARE(WallTable().getAll(list), 1);
        QCOMPARE(WallTable().getList(list), 1);
        QCOMPARE(WallTable().getOne(1, w), 1);
        QCOMPARE(WallTable().getMaxWallWall(w), 1);
        QCOMPARE(WallTable().insertOne(&w), 1);
        QCOMPARE(WallTable().deleteOne(1), 1);
        QCOMPARE(WallTable().updateName({1, "n"}), 1);
        QCOMPARE(WallTable().updateAudioMode(1, 1), 1);
        QCOMPARE(WallTable().updateGrid(1, 1, 1, 1, 1, 1, 1), 1);
        QCOMPARE(WallTable().updatePic(1, "a", "b"), 1);
        QCOMPARE(WallTable().deletePic(1), 1);
        // Checked here as well as in cleanup: eleven calls in a row failed to open, and none may
        // have kept the lock.
        QVERIFY(dbMutexFree());
    }

    // While another process reads the file no write of the wall tables can commit: each
    // says so with its failure code and a COMMIT line, and nothing is stored.
    void writesThatCannotCommitFail_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("failure");
        // The code tells the kind of write: 4 for creating, updating, saving and calling back, 5
        // for the deletes and 6 for the audio state.
        for (const char *name : {"insertOne", "updateName", "updateAudioMode", "updateGrid", "updatePic", "deletePic",
                                 "Create_Window", "Modify_Window_Rect", "callWindows", "saveWindows"})
            QTest::newRow(name) << name << 4;
        for (const char *name : {"deleteOne", "Delete_Window", "Clear_Wall_Windows"})
            QTest::newRow(name) << name << 5;
        for (const char *name : {"updateVolume", "updateOne"})
            QTest::newRow(name) << name << 6;
    }
    void writesThatCannotCommitFail()
    {
        QFETCH(QString, operation);
        QFETCH(int, failure);
        const WallData first = wall(1, "w", 1, 1, 1920, 1080);
        QCOMPARE(WallTable().insertOne(&first), 0);
        // Gives each operation something to change: a visible window to move, delete or save, a
        // hidden one to call back, and a hidden volume of 30 that differs from the wall's 100.
        exec("INSERT INTO dp_wall_window (id, wall_id, level) VALUES (1, 1, 5);"
             "INSERT INTO dp_wall_hide_window (id, wall_id, level) VALUES (2, 1, 6);"
             "INSERT INTO dp_wall_hide_audiostate (wall_id, ip, volume) VALUES (1, '', 30)");
        // Joins the state of five tables into one string to compare before and after. group_concat
        // over no rows is NULL and would blank the whole string, which is why the setup leaves a
        // row in each of them.
        const char *snapshot = "SELECT (SELECT group_concat(id || name || pic_path || audio_mode || grid_tw) FROM dp_wall) || '/' ||"
                               " (SELECT count(*) FROM dp_wall_node) || '/' ||"
                               " (SELECT group_concat(id || ',' || left || ',' || level) FROM dp_wall_window) || '/' ||"
                               " (SELECT group_concat(id) FROM dp_wall_hide_window) || '/' ||"
                               " (SELECT group_concat(volume) FROM dp_wall_audiostate)";
        const QStringList before = rows(snapshot);

        WindowInfo window;
        std::memset(&window, 0, sizeof window);
        window.id = 1;
        window.wall_id = 1;
        // 99 here and the volume 7 below differ from the stored values, so a write that got
        // through would alter the snapshot.
        window.left = 99;
        AudioStateInfo audio;
        std::memset(&audio, 0, sizeof audio);
        audio.wall_id = 1;
        audio.volume = 7;
        const WallData second = wall(2, "w2");

        // Begins only after the setup, which could not commit either while the reader holds its
        // lock. The writer can still run its statements; it is the COMMIT that needs the file to
        // itself.
        ReadTransaction reader(m_db->mainPath());
        QVERIFY(reader.holding());
        StdoutCapture out;
        int rc = -1;
        if (operation == "insertOne")
            rc = WallTable().insertOne(&second);
        else if (operation == "updateName")
            rc = WallTable().updateName({1, "n"});
        else if (operation == "updateAudioMode")
            rc = WallTable().updateAudioMode(1, 9);
        else if (operation == "updateGrid")
            rc = WallTable().updateGrid(1, 1, 1, 1, 1, 1, 1);
        else if (operation == "updatePic")
            rc = WallTable().updatePic(1, "a", "b");
        else if (operation == "deletePic")
            rc = WallTable().deletePic(1);
        else if (operation == "deleteOne")
            rc = WallTable().deleteOne(1);
        else if (operation == "Create_Window")
            rc = WallWindowTable().Create_Window(&window);
        else if (operation == "Modify_Window_Rect")
            rc = WallWindowTable().Modify_Window_Rect(&window);
        else if (operation == "Delete_Window")
            rc = WallWindowTable().Delete_Window(1, 1, 0);
        else if (operation == "Clear_Wall_Windows")
            rc = WallWindowTable().Clear_Wall_Windows(1);
        else if (operation == "saveWindows")
            rc = WallHideWindowTable().saveWindows(1);
        else if (operation == "callWindows")
            rc = WallHideWindowTable().callWindows(1);
        else if (operation == "updateVolume")
            rc = WallAudioStateTable().updateVolume(&audio);
        else
            rc = WallAudioStateTable().updateOne(&audio);
        QCOMPARE(rc, failure);
        QVERIFY(out.text().contains("error:] COMMIT database is locked\n"));
        QVERIFY(dbMutexFree());
        // Reads while the other reader is still open, which is allowed, so the snapshot shows what
        // is really in the file after the refused commit.
        QCOMPARE(rows(snapshot), before);
        QCOMPARE(rows("SELECT count(*) FROM dp_wall_hide_audiostate"), QStringList{"1"});
    }
};

// The tests need an event-capable application object but no display, so this main also runs on a
// machine without a screen.
QTEST_GUILESS_MAIN(TestWallTable)
#include "tst_walltable.moc"
