// Emptying the whole main database and carrying a changed node address or source into
// every table that names it.
#include "db/dbmaintenance.h"
#include "dbtestutil.h"
#include "maintenancefixture.h"
#include "tempdb.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

namespace {

// Every row of every table as "table: a|b|c", for comparing whole files.
QStringList dump(const QString &path)
{
    // The table names come from TempDb::query() on the path, the rows from the connection opened
    // here. Tables are sorted by name, but rows keep the order in which SQLite scans them, so two
    // dumps are equal only when the row order matches as well. A file that cannot be opened gives
    // an empty list.
    QStringList out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const QStringList tables = TempDb::query(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        for (const QString &table : tables) {
            sqlite3_stmt *st = nullptr;
            // The name is quoted so that SQLite reads it as an identifier whatever characters it
            // holds. A failed prepare leaves st null, so skipping the table leaves nothing to
            // finalize.
            if (sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM \"%1\"").arg(table).toUtf8().constData(), -1, &st,
                                   nullptr) != SQLITE_OK)
                continue;
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList values;
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    // The pointer belongs to SQLite and lasts only until the next step or
                    // finalize, so fromUtf8() copies the text at once. A NULL column becomes
                    // "<null>", while an empty text leaves nothing between the bars; the two stay
                    // distinct in a comparison.
                    const auto *t = sqlite3_column_text(st, i);
                    values << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("<null>"));
                }
                out << table + ": " + values.join('|');
            }
            sqlite3_finalize(st);
        }
    }
    // Also reached when the open failed: SQLite usually hands back a handle even then, and it has
    // to be closed. Closing a null handle does nothing.
    sqlite3_close(db);
    return out;
}

QStringList replaced(QStringList rows, const QString &from, const QString &to)
{
    for (QString &row : rows)
        row.replace(from, to);
    return rows;
}

// The tables the clear empties, as a file of this program holds them (dp_op_log lives in
// the log file).
const QStringList kClearedTables = {
    "dp_user_wall", "dp_wall_scene", "dp_wall_scene_window", "dp_wall_scene_audiostate", "dp_wall_hide_window",
    "dp_wall_hide_audiostate", "dp_wall_window", "dp_wall_node", "dp_wall_audio_node", "dp_wall_grid", "dp_wallpic",
    "dp_wall_audiostate", "dp_wall_plan_scene", "dp_wall_plan", "dp_wall_layout_window", "dp_wall_layout_audiostate",
    "dp_wall_layout", "dp_wall_osd", "dp_wall", "dp_user_matrix", "dp_matrix_scene", "dp_matrix_scene_window",
    "dp_matrix_scene_audiostate", "dp_matrix_hide_window", "dp_matrix_hide_audiostate", "dp_matrix_window",
    "dp_matrix_outputs", "dp_matrix_outputs_grid", "dp_matrix_output_osd", "dp_matrix_audiostate",
    "dp_matrix_plan_scene", "dp_matrix_plan", "dp_matrix_layout_window", "dp_matrix_layout_audiostate",
    "dp_matrix_layout", "dp_matrix", "dp_user_source", "dp_source", "dp_user_sourcegroup", "dp_sourcegroup",
    "dp_source_extension", "dp_source_ipc_extension", "dp_source_plan", "dp_user_place", "dp_place",
    "dp_place_source", "dp_input_id", "dp_output_id", "dp_matrix_output_osd_mark", "dp_wall_osd_mark",
    "dp_grid_mark", "dp_grid_layout", "dp_grid", "dp_node_cmd", "dp_thirdparty_data", "dp_login_state", "dp_user"};

DataQRM_Source_DevInfo movedSource()
{
    // Device id 31 is the one src-A has in the fixture, so the dp_input_id row 31 is expected to
    // follow to the new address. The URLs and multicast addresses are set to values of their own,
    // so that each can be recognised in the column it lands in.
    DataQRM_Source_DevInfo row = MaintenanceFixture::sourceRow("src-N", 31, "10.0.3.9");
    SET_SOURCE_TEXT(row.media_url, "rtsp://10.0.3.9/main");
    SET_SOURCE_TEXT(row.sub_media_url, "rtsp://10.0.3.9/sub");
    SET_SOURCE_TEXT(row.m_multicast_ip, "239.0.0.9");
    SET_SOURCE_TEXT(row.s_multicast_ip, "239.0.0.10");
    return row;
}

} // namespace

// Each test works on its own freshly built main file, so tests may drop tables or move rows
// without affecting one another. The tests compare query results or whole dumps from before and
// after one DbMaintenance call, together with its return code. SQLITE_ERROR is 1, the same number
// the calls give without a database, so the code alone does not tell these two cases apart.
class TestDbMaintenance : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FreshDb> m_db;

    QStringList rows(const QString &sql) const { return m_db->mainRows(sql); }
    int count(const QString &table) const
    {
        // No answer at all counts as 0 too, since value(0) then gives an empty string and toInt()
        // turns that into 0. A zero therefore proves a table was emptied only if it was seen to
        // hold rows before.
        return rows(QStringLiteral("SELECT count(*) FROM %1").arg(table)).value(0).toInt();
    }

private slots:
    void init()
    {
        // The new object is constructed before reset() would delete an old one; cleanup() has
        // already emptied the pointer, so two of them never overlap.
        m_db.reset(new FreshDb);
        QVERIFY(m_db->files.isValid());
        QVERIFY(MaintenanceFixture::build(m_db->mainPath()));
    }
    void cleanup()
    {
        // The files go first, then the mutex is checked after each test, so an operation that
        // returns with it still locked fails in the test that called it rather than blocking a
        // later one.
        m_db.reset();
        QVERIFY(dbMutexFree());
    }

    void clearEmptiesEveryTableButTheRememberedAccount()
    {
        // A row in the log file shows at the end that clearing the main database leaves the log
        // database alone.
        QCOMPARE(TempDb::exec(m_db->logPath(), "INSERT INTO dp_op_log (id, action) VALUES (1, 'kept')"), 0);
        // Without rows beforehand, finding a table empty after the clear would prove nothing. A
        // table added to the list therefore needs rows in the fixture too.
        for (const QString &table : kClearedTables)
            QVERIFY2(count(table) > 0, qPrintable(table + " is not part of the fixture"));
        // SQLite keeps the highest id handed out for each AUTOINCREMENT table in sqlite_sequence.
        // Emptying such a table leaves its entry there, and the next id would go on from the old
        // value unless the entry is cleared as well.
        QCOMPARE(rows("SELECT count(*) FROM sqlite_sequence"), QStringList{"1"});
        // Without auto-vacuum, deleting rows only marks their pages as free and the file keeps its
        // length, so the size tells whether the clear also vacuumed.
        const qint64 sizeBefore = QFileInfo(m_db->mainPath()).size();

        QCOMPARE(DbMaintenance().clearAllData(), 0);

        for (const QString &table : kClearedTables)
            QVERIFY2(count(table) == 0, qPrintable(table + " still holds rows"));
        QCOMPARE(rows("SELECT name || '|' || \"key\" || '|' || value FROM dp_sys_config"),
                 QStringList{"remember_account|account|admin"});
        QCOMPARE(rows("SELECT count(*) FROM sqlite_sequence"), QStringList{"0"});
        // Vacuumed: no larger than a file of the bare schema and the one kept row's page.
        QTemporaryDir bare;
        QVERIFY(TempDb::createFromSchema(bare.path() + "/bare.db", TempDb::mainSchemaPath()));
        const qint64 after = QFileInfo(m_db->mainPath()).size();
        QVERIFY2(after < sizeBefore && after <= QFileInfo(bare.path() + "/bare.db").size() + 4096,
                 qPrintable(QStringLiteral("the file did not shrink: %1 of %2").arg(after).arg(sizeBefore)));
        QCOMPARE(TempDb::query(m_db->logPath(), "SELECT action FROM dp_op_log"), QStringList{"kept"});
        // Counters start again.
        QCOMPARE(m_db->mainExec("INSERT INTO dp_matrix_outputs (wall_id, ip) VALUES (1, '10.0.2.1')"), 0);
        QCOMPARE(rows("SELECT id FROM dp_matrix_outputs"), QStringList{"1"});
    }

    void clearGoesOnPastAMissingTable_data()
    {
        // The cases take the first entry of kClearedTables, one from its middle and its last.
        // dp_sys_config is not in that list, so in its case the loop below checks every table of
        // the list.
        QTest::addColumn<QString>("dropped");
        QTest::newRow("first") << "dp_user_wall";
        QTest::newRow("layout") << "dp_matrix_layout";
        QTest::newRow("settings") << "dp_sys_config";
        QTest::newRow("last") << "dp_user";
    }
    void clearGoesOnPastAMissingTable()
    {
        QFETCH(QString, dropped);
        QCOMPARE(m_db->mainExec("DROP TABLE " + dropped), 0);
        // The missing table neither stops the clear nor shows in its result.
        QCOMPARE(DbMaintenance().clearAllData(), 0);
        for (const QString &table : kClearedTables) {
            if (table != dropped)
                QVERIFY2(count(table) == 0, qPrintable(table + " still holds rows"));
        }
    }

    // Unlike a missing table, a failed commit undoes the whole clear: the caller gets 5 and every
    // row is still there.
    void clearThatCannotCommitRemovesNothing()
    {
        const QStringList before = dump(m_db->mainPath());
        {
            // With a rollback journal, a commit needs the file to itself, and the open read
            // transaction denies it that. The inner block ends the transaction before the file is
            // dumped again.
            ReadTransaction reader(m_db->mainPath());
            QVERIFY(reader.holding());
            QCOMPARE(DbMaintenance().clearAllData(), 5);
        }
        QCOMPARE(dump(m_db->mainPath()), before);
    }

    void newOutputAddressWithUnknownOldOneMovesOnlyTheNode()
    {
        const QStringList before = dump(m_db->mainPath());
        QCOMPARE(DbMaintenance().updateOutputNodeIp(21, "10.0.7.7", "10.0.9.1", "cc:00:00:00:00:01"), 0);
        QStringList expected = before;
        expected.replaceInStrings("dp_output_id: 21|10.0.2.1|out 1|0|0|0|0|0|0|aa:00:00:00:02:01",
                                  "dp_output_id: 21|10.0.9.1|out 1|0|0|0|0|0|0|cc:00:00:00:00:01");
        // If the fixture's row were spelled differently, the replacement above would find nothing
        // and the test would wrongly ask for an unchanged file.
        QVERIFY(expected != before);
        QCOMPARE(dump(m_db->mainPath()), expected);
    }

    void newOutputAddressMovesEveryRowOfTheOldOne_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("oldIp");
        QTest::addColumn<QString>("oldMac");
        QTest::addColumn<int>("rowsMoved"); // besides the node row itself
        QTest::newRow("matrix output") << 21 << "10.0.2.1" << "aa:00:00:00:02:01" << 16;
        QTest::newRow("wall cell with audio") << 11 << "10.0.1.1" << "aa:00:00:00:01:01" << 7;
    }
    void newOutputAddressMovesEveryRowOfTheOldOne()
    {
        QFETCH(int, id);
        QFETCH(QString, oldIp);
        QFETCH(QString, oldMac);
        QFETCH(int, rowsMoved);
        const QStringList before = dump(m_db->mainPath());
        // Kept apart from the dump because replaced() rewrites the old address anywhere in a row,
        // even inside a URL. This pins down that the windows' stream URLs and source ids do not
        // move with an output node.
        const QStringList wallWindows = rows("SELECT media_url || '|' || source_id FROM dp_wall_window ORDER BY rowid");
        // The temporary byte array lives until the whole expression is done, so the pointer is
        // valid throughout the call.
        QCOMPARE(DbMaintenance().updateOutputNodeIp(id, oldIp.toUtf8().constData(), "10.0.9.9", "cc:09"), 0);

        const QStringList after = dump(m_db->mainPath());
        // Every row that named the old address names the new one, and nothing else changed.
        QCOMPARE(after, replaced(replaced(before, oldIp, "10.0.9.9"), oldMac, "cc:09"));
        // Guards against a fixture with too few rows, where the comparison above would pass with
        // little moved. For the matrix output, 16 rows and the node row make 17; a row counts once
        // however often it names the address.
        QCOMPARE(after.filter("10.0.9.9").size(), rowsMoved + 1);
        QCOMPARE(rows("SELECT media_url || '|' || source_id FROM dp_wall_window ORDER BY rowid"), wallWindows);
    }

    // Tables missing in the middle of either cascade are passed over: the result is still 0 and
    // tables other than the dropped ones are updated.
    void cascadesGoOnPastAMissingTable()
    {
        QCOMPARE(m_db->mainExec("DROP TABLE dp_matrix_window; DROP TABLE dp_wall_scene_window;"), 0);
        QCOMPARE(DbMaintenance().updateOutputNodeIp(21, "10.0.2.1", "10.0.9.1", "cc:01"), 0);
        QCOMPARE(rows("SELECT ip FROM dp_node_cmd ORDER BY rowid"), (QStringList{"10.0.1.1", "10.0.9.1"}));
        QCOMPARE(rows("SELECT ip FROM dp_matrix_audiostate"), QStringList{"10.0.9.1"});
        QCOMPARE(DbMaintenance().updateSourceId("src-A", movedSource()), 0);
        QCOMPARE(rows("SELECT source_id FROM dp_wall_window_plan"), QStringList{"src-N"});
        QCOMPARE(rows("SELECT source_id FROM dp_wall_layout_audiostate"), QStringList{"src-N"});
    }

    // The dropped tables are the ones whose updates run last, dp_node_cmd for an address and
    // dp_wall_layout_audiostate for a source. Their failure becomes the result, yet the earlier
    // updates stay in the file, so an error here does not mean that nothing changed. A statement
    // added after them would change what is returned.
    void lastStatementsCodeIsTheResult()
    {
        QCOMPARE(m_db->mainExec("DROP TABLE dp_node_cmd; DROP TABLE dp_wall_layout_audiostate;"), 0);
        QCOMPARE(DbMaintenance().updateOutputNodeIp(21, "10.0.2.1", "10.0.9.1", "cc:01"), SQLITE_ERROR);
        QCOMPARE(rows("SELECT ip FROM dp_matrix_window ORDER BY rowid"), (QStringList{"10.0.9.1", "10.0.2.2"}));
        QCOMPARE(DbMaintenance().updateSourceId("src-A", movedSource()), SQLITE_ERROR);
        QCOMPARE(rows("SELECT source_id FROM dp_wall_audiostate"), QStringList{"src-N"});
    }

    void changedSourceIsCarriedEverywhere()
    {
        QCOMPARE(DbMaintenance().updateSourceId("src-A", movedSource()), 0);

        const QString moved = "src-N|rtsp://10.0.3.9/main|rtsp://10.0.3.9/sub";
        for (const char *table : {"dp_matrix_window", "dp_matrix_scene_window", "dp_matrix_hide_window",
                                  "dp_matrix_layout_window", "dp_matrix_window_plan", "dp_matrix_scene_window_plan",
                                  "dp_wall_window", "dp_wall_scene_window", "dp_wall_hide_window",
                                  "dp_wall_layout_window", "dp_wall_window_plan", "dp_wall_scene_window_plan"}) {
            // Leaving out just src-B keeps any row still naming src-A in the answer, so a row that
            // was missed fails the comparison instead of being filtered away.
            QCOMPARE(rows(QStringLiteral("SELECT source_id || '|' || media_url || '|' || sub_media_url FROM %1"
                                         " WHERE source_id <> 'src-B' ORDER BY rowid")
                              .arg(table)),
                     QStringList{moved});
        }
        for (const char *table : {"dp_matrix_audiostate", "dp_matrix_scene_audiostate", "dp_matrix_hide_audiostate",
                                  "dp_matrix_layout_audiostate", "dp_wall_audiostate", "dp_wall_scene_audiostate",
                                  "dp_wall_hide_audiostate", "dp_wall_layout_audiostate"}) {
            // Audio rows carry a single URL, and it takes the main stream's address, not the sub
            // stream's.
            QCOMPARE(rows(QStringLiteral("SELECT source_id || '|' || source_url FROM %1").arg(table)),
                     QStringList{"src-N|rtsp://10.0.3.9/main"});
        }
        // The window of the other source keeps its own.
        QCOMPARE(rows("SELECT source_id || '|' || media_url || '|' || sub_media_url FROM dp_wall_window WHERE id = 2"),
                 QStringList{"src-B|tcp://10.0.3.2:9705/channel=0|tcp://10.0.3.2:9705/channel=1"});
        QCOMPARE(rows("SELECT source_id || '|' || media_url FROM dp_matrix_window WHERE ip = '10.0.2.2'"),
                 QStringList{"src-B|tcp://10.0.3.2:9705/channel=0"});

        // By rowid the moved source still comes before src-B, so its row is updated in place
        // rather than deleted and added again. Its name stays "camera src-A" although the id is
        // now src-N.
        QCOMPARE(rows("SELECT id || '|' || ip || '|' || media_url || '|' || sub_media_url || '|' || m_multicast_ip || '|'"
                      " || s_multicast_ip || '|' || name || '|' || dev_id FROM dp_source ORDER BY rowid"),
                 (QStringList{"src-N|10.0.3.9|rtsp://10.0.3.9/main|rtsp://10.0.3.9/sub|239.0.0.9|239.0.0.10|camera src-A|31",
                              "src-B|10.0.3.2|tcp://10.0.3.2:9705/channel=0|tcp://10.0.3.2:9705/channel=1|239.231.5.20|"
                              "239.241.5.20|camera src-B|32"}));
        QCOMPARE(rows("SELECT id || '|' || ip FROM dp_input_id ORDER BY rowid"), (QStringList{"31|10.0.3.9", "32|10.0.3.2"}));
        QCOMPARE(rows("SELECT id FROM dp_source_extension ORDER BY rowid"), (QStringList{"src-N", "src-B"}));
        QCOMPARE(rows("SELECT source_id FROM dp_place_source"), QStringList{"src-N"});
        QCOMPARE(rows("SELECT source_id FROM dp_user_source ORDER BY rowid"), (QStringList{"src-N", "src-B"}));
        // This table is not part of the cascade: its row keeps the old id.
        QCOMPARE(rows("SELECT id FROM dp_source_ipc_extension"), QStringList{"src-A"});
        // Nothing else still names the old id.
        QCOMPARE(dump(m_db->mainPath()).filter(QRegularExpression("(: |\\|)src-A(\\||$)")),
                 QStringList{"dp_source_ipc_extension: src-A|http://10.0.3.1/web|||"});
    }

    void invalidAddressChangesNothing()
    {
        const QStringList before = dump(m_db->mainPath());
        // A null address and, below, an empty one are both refused with 7 before anything is
        // written.
        QCOMPARE(DbMaintenance().updateOutputNodeIp(21, "10.0.2.1", nullptr, "cc:01"), 7);
        DataQRM_Source_DevInfo row = movedSource();
        std::memset(row.ip, 0, sizeof row.ip);
        QCOMPARE(DbMaintenance().updateSourceId("src-A", row), 7);
        QCOMPARE(dump(m_db->mainPath()), before);
    }

    void withoutDatabaseEveryOperationGives1()
    {
        QTemporaryDir dir;
        // SQLite creates a missing file but not a missing folder, so opening either path fails.
        DbPaths paths(dir.path() + "/no-such-folder/Velstro.db", dir.path() + "/no-such-folder/Velstro_Log.db");
        QCOMPARE(DbMaintenance().clearAllData(), 1);
        QCOMPARE(DbMaintenance().updateOutputNodeIp(21, "10.0.2.1", "10.0.9.1", "cc:01"), 1);
        QCOMPARE(DbMaintenance().updateSourceId("src-A", movedSource()), 1);
        QVERIFY(dbMutexFree());
    }
};

// Runs on a core application without a display. The moc output is included below because a class
// with Q_OBJECT is defined in this source file itself.
QTEST_GUILESS_MAIN(TestDbMaintenance)
#include "tst_dbmaintenance.moc"
