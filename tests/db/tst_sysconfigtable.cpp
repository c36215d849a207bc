// Settings rows: one row per (group, key), values kept exactly, cut only when read.
#include "db/hiddenstate.h"
#include "db/sysconfigtable.h"
#include "dbtestutil.h"
#include "stdoutcapture.h"
#include "tempdb.h"

#include <QRegularExpression>
#include <QtTest>
#include <thread>

using SQLiteDB::SysConfigTable;

namespace {

// Builds a record from three texts. Each copy stops one byte short of its array, so a text that is
// too long is cut and the field still ends in a zero byte: a 300-byte value would keep its first
// 255 bytes.
SysConfigInfo setting(const QByteArray &group, const QByteArray &key, const QByteArray &value)
{
    SysConfigInfo row;
    // strncpy adds no terminator when the text fills the length it was given, so the last byte of
    // each field is zero only because of this fill.
    std::memset(&row, 0, sizeof row);
    std::strncpy(row.name, group.constData(), sizeof row.name - 1);
    std::strncpy(row.key, key.constData(), sizeof row.key - 1);
    std::strncpy(row.value, value.constData(), sizeof row.value - 1);
    return row;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of its _data()
// table, so rows written by one case are not seen by the next. SysConfigTable is built without a
// path, yet its rows are read back through m_db->mainPath(); the FreshDb therefore has to be alive
// whenever a table object is used. Direct SQL through TempDb or mainExec sets up or checks what
// the class itself would hide, such as uncut text.
class TestSysConfigTable : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FreshDb> m_db;

private slots:
    void init()
    {
        m_db.reset(new FreshDb);
        QVERIFY(m_db->files.isValid());
    }
    // Without this, the reset in init() would construct the next FreshDb before destroying the old
    // one, and the two would exist at once.
    void cleanup() { m_db.reset(); }

    void insertTwiceUpdatesTheOneRow()
    {
        SysConfigTable table;
        QCOMPARE(table.insertOne(setting("sys_setting", "language", "1")), 0);
        QCOMPARE(table.insertOne(setting("sys_setting", "language", "2")), 0);
        // Same key as the row above but in another group, so it has to become a second row and
        // leave that one's value at 2.
        QCOMPARE(table.insertOne(setting("config", "language", "3")), 0);
        QCOMPARE(TempDb::query(m_db->mainPath(), "SELECT name || '/' || \"key\" || '=' || value FROM dp_sys_config ORDER BY rowid"),
                 (QStringList{"sys_setting/language=2", "config/language=3"}));
    }

    void getOneWritesOnlyTheValue()
    {
        SysConfigTable table;
        QCOMPARE(table.insertOne(setting("sys_setting", "db_version", "1700000000")), 0);
        // The name and key differ from the ones asked for, so a getOne that filled them in would
        // show.
        SysConfigInfo out = setting("mine", "other", "old");
        QCOMPARE(table.getOne("sys_setting", "db_version", out), 0);
        QCOMPARE(out.name, "mine");
        QCOMPARE(out.key, "other");
        QCOMPARE(out.value, "1700000000");
    }

    void missingRowsLeaveTheCallersDataAlone()
    {
        SysConfigTable table;
        QCOMPARE(table.insertOne(setting("sys_setting", "language", "1")), 0);
        SysConfigInfo out = setting("a", "b", "unchanged");
        // 8 is returned when no row matches. A query that cannot be prepared gives 8 too (see
        // unpreparedQueryIsReported), so the result alone does not tell the two apart.
        QCOMPARE(table.getOne("sys_setting", "no_such_key", out), 8);
        QCOMPARE(out.value, "unchanged");
        std::vector<SysConfigInfo> list{setting("x", "y", "z")};
        QCOMPARE(table.getList("no_such_group", list), 8);
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list[0].value, "z");
    }

    void getListAppendsTheGroupInTableOrder()
    {
        SysConfigTable table;
        // The keys are stored out of alphabetical order, so a list sorted by key would differ from
        // one in rowid order.
        for (const char *key : {"zeta", "alpha", "mid"})
            QCOMPARE(table.insertOne(setting("sys_setting", key, key)), 0);
        QCOMPARE(table.insertOne(setting("config", "manager_ip", "127.0.0.2")), 0);
        // The entry already in the list has to stay in front: getList appends and does not clear.
        std::vector<SysConfigInfo> list{setting("held", "before", "x")};
        QCOMPARE(table.getList("sys_setting", list), 0);
        QStringList keys;
        for (const SysConfigInfo &row : list)
            keys << row.key;
        QCOMPARE(keys, (QStringList{"before", "zeta", "alpha", "mid"}));
        // Index 1 is the first appended row. Unlike getOne, getList fills in the name as well.
        QCOMPARE(list[1].name, "sys_setting");
    }

    void valuesRoundTripAndAreCutWhenRead_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("read");
        QTest::newRow("quotes") << QByteArray("it's \"quoted\"; --") << QByteArray("it's \"quoted\"; --");
        QTest::newRow("utf-8") << QByteArray("场所_1") << QByteArray("场所_1");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        // The value field holds 255 bytes and a terminator, so 300 stored bytes come back as the
        // first 255.
        QTest::newRow("300 bytes") << QByteArray(300, 'v') << QByteArray(255, 'v');
    }
    // Goes both ways: text put in by plain SQL is read by getOne, then written by insertOne under
    // group g2 and read again. Single quotes are doubled only for the SQL literal, so "it's" is
    // stored as it was.
    void valuesRoundTripAndAreCutWhenRead()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, read);
        // Stored outside the class, since a record holds at most 255 bytes itself.
        QCOMPARE(TempDb::exec(m_db->mainPath(), QStringLiteral("INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('g', 'k', '%1')")
                                                   .arg(QString::fromUtf8(stored).replace('\'', "''"))),
                 0);
        SysConfigInfo out{};
        QCOMPARE(SysConfigTable().getOne("g", "k", out), 0);
        QCOMPARE(QByteArray(out.value), read);
        // And the class writes the same text back unchanged.
        SysConfigInfo row = setting("g2", "k", read);
        QCOMPARE(SysConfigTable().insertOne(row), 0);
        QCOMPARE(SysConfigTable().getOne("g2", "k", out), 0);
        QCOMPARE(QByteArray(out.value), read);
    }

    void longGroupAndKeyAreCutWhenRead()
    {
        QCOMPARE(TempDb::exec(m_db->mainPath(), QStringLiteral("INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('%1', '%2', 'v')")
                                                   .arg(QString(40, 'g'), QString(40, 'k'))),
                 0);
        std::vector<SysConfigInfo> list;
        // The lookup needs all 40 letters because the stored name is compared whole; only the copy
        // in the record is cut. The 31-letter name that comes back would not find this row again.
        QCOMPARE(SysConfigTable().getList(QByteArray(40, 'g').constData(), list), 0);
        QCOMPARE(QByteArray(list.at(0).name), QByteArray(31, 'g'));
        QCOMPARE(QByteArray(list.at(0).key), QByteArray(31, 'k'));
    }

    void fieldWithoutTerminatorStaysInside()
    {
        SysConfigInfo row;
        // With no zero byte in the record, reading a field as an ordinary C string would run on
        // into the next field and past the end of the record.
        std::memset(&row, 'n', sizeof row); // no terminator in any field
        QCOMPARE(SysConfigTable().insertOne(row), 0);
        QCOMPARE(TempDb::query(m_db->mainPath(), "SELECT length(name) || ',' || length(\"key\") || ',' || length(value) FROM dp_sys_config"),
                 QStringList{"31,31,255"}); // each field's text capacity, as readers cut it
    }

    // insertOne updates when the pair is already stored and inserts otherwise, so rowExists
    // selects which of the two statements fails.
    void failedWriteIsReportedWithoutValues_data()
    {
        QTest::addColumn<bool>("rowExists");
        QTest::addColumn<QByteArray>("statement");
        QTest::newRow("insert") << false << QByteArray("INSERT INTO `dp_sys_config` (name, \"key\", value) VALUES (?, ?, ?)");
        QTest::newRow("update") << true << QByteArray("UPDATE `dp_sys_config` SET value = ? WHERE name = ? AND \"key\" = ?");
    }
    void failedWriteIsReportedWithoutValues()
    {
        QFETCH(bool, rowExists);
        QFETCH(QByteArray, statement);
        // The old row has to be stored before the table is made to fail, or this setup write would
        // fail as well.
        if (rowExists)
            QCOMPARE(SysConfigTable().insertOne(setting("config", "manager_ip", "old-value")), 0);
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_sys_config"));
        // Capture starts after the setup, so the text holds only what the failing insertOne
        // prints.
        StdoutCapture out;
        QCOMPARE(SysConfigTable().insertOne(setting("config", "manager_ip", "secret-value")), 4);
        const QByteArray text = out.text();
        // One header, then the one detail line, and nothing else.
        const QRegularExpression line(QStringLiteral("^\\[SQLiteDB::SysConfigTable::insertOne:\\d+ error:\\] (.*)\n$"),
                                      QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
        QVERIFY2(match.hasMatch(), text.constData());
        // The dot also matches line breaks in this pattern, so an extra output line would land in
        // the capture and break this comparison. 19 is SQLite's constraint error; the statement is
        // printed with its ? marks in place of the bound values.
        QCOMPARE(match.captured(1).toUtf8(), "SQL:" + statement + ", error: made to fail ,  error ret : 19, ");
        QVERIFY(!text.contains("secret-value"));
        QVERIFY(!text.contains("manager_ip"));
        QVERIFY(dbMutexFree());
        QVERIFY(TempDb::makeTableWork(m_db->mainPath(), "dp_sys_config"));
        QCOMPARE(TempDb::query(m_db->mainPath(), "SELECT value FROM dp_sys_config"),
                 rowExists ? QStringList{"old-value"} : QStringList());
    }

    void unpreparedQueryIsReported_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QByteArray>("statement");
        QTest::newRow("getList") << true << QByteArray("getList")
                                 << QByteArray("SELECT name, \"key\", value FROM `dp_sys_config` WHERE name = ? ORDER BY rowid");
        QTest::newRow("getOne") << false << QByteArray("getOne")
                                << QByteArray("SELECT value FROM `dp_sys_config` WHERE name = ? AND \"key\" = ? ORDER BY rowid LIMIT 1");
    }
    void unpreparedQueryIsReported()
    {
        QFETCH(bool, list);
        QFETCH(QByteArray, operation);
        QFETCH(QByteArray, statement);
        // With the table gone, preparing the SELECT fails before any row can be read.
        QCOMPARE(m_db->mainExec("DROP TABLE dp_sys_config"), 0);
        StdoutCapture out;
        std::vector<SysConfigInfo> rows{setting("held", "before", "x")};
        SysConfigInfo row = setting("a", "b", "unchanged");
        // Only one of the two calls runs per data row, so of the two checks below, the one for the
        // chosen call is the telling one.
        QCOMPARE(list ? SysConfigTable().getList("sys_setting", rows) : SysConfigTable().getOne("sys_setting", "language", row), 8);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(row.value, "unchanged");
        // Header and statement, then header and SQLite's code (1: no such table).
        const QString header = QStringLiteral("\\[SQLiteDB::SysConfigTable::%1:\\d+ error:\\] ").arg(QString::fromUtf8(operation));
        const QRegularExpression lines("^" + header + "SQL:(.*)\n" + header + "prepare error ret : 1, \n$");
        const QRegularExpressionMatch match = lines.match(QString::fromUtf8(out.text()));
        QVERIFY2(match.hasMatch(), out.text().constData());
        // The statement is compared as plain text, since its ? marks and other signs would have a
        // meaning inside the pattern.
        QCOMPARE(match.captured(1).toUtf8(), statement);
        QVERIFY(dbMutexFree());
    }

    void twoThreadsWriteEveryRow()
    {
        // Counts failures and returns them, leaving the checks to the main thread. Each thread has
        // its own SysConfigTable, and the keys do not overlap: 1000 to 1199 for the first thread,
        // 2000 to 2199 for the second, hence 400 rows.
        auto writer = [](int thread) {
            int failures = 0;
            SysConfigTable table;
            for (int i = 0; i < 200; ++i)
                failures += table.insertOne(setting("sys_setting", QByteArray::number(thread * 1000 + i), "v")) != 0;
            return failures;
        };
        // Each thread writes only its own element, and both are read after the joins, so the array
        // needs no lock. The -1 would show a writer that never stored its result.
        int failures[2] = {-1, -1};
        std::thread a([&] { failures[0] = writer(1); });
        std::thread b([&] { failures[1] = writer(2); });
        a.join();
        b.join();
        QCOMPARE(failures[0], 0);
        QCOMPARE(failures[1], 0);
        QCOMPARE(TempDb::query(m_db->mainPath(), "SELECT count(*) FROM dp_sys_config"), QStringList{"400"});
        QVERIFY(dbMutexFree());
    }

    // The hidden flag of a wall and of a matrix with the same id are separate rows; a
    // wall never hidden reads as shown (and keeps that answer as its row), and storing
    // again updates the one row.
    void hiddenStatePerWallAndMatrix()
    {
        // The first argument is 1 for a wall and 0 for a matrix. This read already creates the row
        // wall_3=0.
        QVERIFY(!SQLiteDB::readHiddenState(1, 3));
        QCOMPARE(SQLiteDB::storeHiddenState(1, 3, true), 0);
        QVERIFY(SQLiteDB::readHiddenState(1, 3));
        QVERIFY(!SQLiteDB::readHiddenState(0, 3));
        QVERIFY(!SQLiteDB::readHiddenState(1, 4));
        QCOMPARE(SQLiteDB::storeHiddenState(0, 3, true), 0);
        QCOMPARE(SQLiteDB::storeHiddenState(1, 3, false), 0);
        QVERIFY(!SQLiteDB::readHiddenState(1, 3));
        QVERIFY(SQLiteDB::readHiddenState(0, 3));
        settleDatabaseWrites();
        // Rows stand in the order they were first written. Reading matrix 3 made its row before
        // wall 4 was read, and the later stores changed values in place: wall_3 went 0, 1, 0 and
        // matrix_3 went 0, 1.
        QCOMPARE(TempDb::query(m_db->mainPath(), "SELECT \"key\" || '=' || value FROM dp_sys_config "
                                                  "WHERE name = 'hidden_state' ORDER BY rowid"),
                 (QStringList{"wall_3=0", "matrix_3=1", "wall_4=0"}));
    }

    // A wall or matrix without a flag row (stored by a build that kept none) is read from
    // its tables once: hidden only with no live window and a non-empty hidden copy. The
    // answer is stored and holds after the tables change.
    void hiddenStateWithoutRow_data()
    {
        QTest::addColumn<int>("wallType");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("hidden");
        // Both kinds get the same four cases; only a copy without live windows is expected to be
        // hidden.
        for (int type : {1, 0}) {
            const char *kind = type == 1 ? "wall" : "matrix";
            QTest::addRow("%s: hidden copy only", kind) << type << false << true << true;
            QTest::addRow("%s: live windows and a copy", kind) << type << true << true << false;
            QTest::addRow("%s: live windows only", kind) << type << true << false << false;
            QTest::addRow("%s: nothing", kind) << type << false << false << false;
        }
    }
    void hiddenStateWithoutRow()
    {
        QFETCH(int, wallType);
        QFETCH(bool, live);
        QFETCH(bool, copy);
        QFETCH(bool, hidden);
        const QString prefix = wallType == 1 ? "dp_wall" : "dp_matrix";
        // Rows of the wall 3, and a hidden copy of wall 4 that must not count.
        QCOMPARE(m_db->mainExec(QString("INSERT INTO %1_hide_window (id, wall_id, user_id, scene_id) "
                                        "VALUES (0, 4, 0, 0)").arg(prefix)),
                 0);
        if (live)
            QCOMPARE(m_db->mainExec(QString("INSERT INTO %1_window (id, wall_id, user_id) VALUES (0, 3, 0)").arg(prefix)),
                     0);
        if (copy)
            QCOMPARE(m_db->mainExec(QString("INSERT INTO %1_hide_window (id, wall_id, user_id, scene_id) "
                                            "VALUES (0, 3, 0, 0), (1, 3, 0, 0)").arg(prefix)),
                     0);
        const QString key = QString("%1_3").arg(wallType == 1 ? "wall" : "matrix");
        const QString flagSql = "SELECT \"key\" || '=' || value FROM dp_sys_config WHERE name = 'hidden_state'";

        QCOMPARE(SQLiteDB::readHiddenState(wallType, 3), hidden);
        // The row left by the read has to have reached the file before the direct query looks for
        // it.
        settleDatabaseWrites();
        QCOMPARE(TempDb::query(m_db->mainPath(), flagSql), QStringList{key + (hidden ? "=1" : "=0")});
        // From now on the row answers, whatever the tables hold.
        QCOMPARE(m_db->mainExec(QString("DELETE FROM %1_window; DELETE FROM %1_hide_window;"
                                        "INSERT INTO %1_hide_window (id, wall_id, user_id, scene_id) VALUES (5, 3, 0, 0)")
                                    .arg(prefix)),
                 0);
        // The tables now hold a hidden copy and no live window, which by themselves would read as
        // hidden. In the three cases that expect false, only the stored row can give that answer.
        QCOMPARE(SQLiteDB::readHiddenState(wallType, 3), hidden);
        QCOMPARE(TempDb::query(m_db->mainPath(), flagSql), QStringList{key + (hidden ? "=1" : "=0")});
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below belongs
// here because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestSysConfigTable)
#include "tst_sysconfigtable.moc"
