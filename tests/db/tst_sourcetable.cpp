// Sources: the readers into SourceInfo and full rows, add with its grant, delete with
// its dependent rows, and the writers by id and by address.
#include "db/sourcetable.h"
#include "db/usertable.h"
#include "dbtestutil.h"
#include "sourcerows.h"
#include "stdoutcapture.h"
#include "tempdb.h"

#include <QRegularExpression>
#include <QtTest>
#include <sqlite3.h>

using namespace SQLiteDB;

class TestSourceTable : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FreshDb> m_db;

    QStringList rows(const QString &sql) const { return m_db->mainRows(sql); }
    int exec(const QString &sql) const { return m_db->mainExec(sql); }
    void addAdmin()
    {
        UserInfo admin{};
        std::strcpy(admin.name, "admin");
        QCOMPARE(UserTable().insertAdmin(&admin), 0);
    }
    void addSource(const QByteArray &id, const QByteArray &name, const QByteArray &ip, qint64 sort, int type = 1)
    {
        DataQRM_Source_DevInfo row = encoderChannelRow(id, name, ip, sort);
        row.type = quint16(type);
        QCOMPARE(SourceTable().add(&row, 0), 0);
    }
    static QStringList names(const std::vector<SourceInfo> &list)
    {
        QStringList out;
        for (const SourceInfo &s : list)
            out << QString::fromUtf8(s.name);
        return out;
    }

private slots:
    void init()
    {
        m_db.reset(new FreshDb);
        QVERIFY(m_db->files.isValid());
        addAdmin();
    }
    void cleanup() { m_db.reset(); }

    void addRefusesInvalidRecords_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("type 92") << 0;
        QTest::newRow("type 19") << 1;
        QTest::newRow("empty id") << 2;
        QTest::newRow("empty name") << 3;
        QTest::newRow("empty media_url") << 4;
        QTest::newRow("encode_type 6") << 5;
        QTest::newRow("null record") << 6;
    }
    void addRefusesInvalidRecords()
    {
        QFETCH(int, fault);
        DataQRM_Source_DevInfo row = encoderChannelRow("a1", "ch1", "127.0.0.2");
        switch (fault) {
        case 0: row.type = 92; break;
        case 1: row.type = 19; break;
        case 2: row.id[0] = '\0'; break;
        case 3: row.name[0] = '\0'; break;
        case 4: row.media_url[0] = '\0'; break;
        case 5: row.encode_type = 6; break;
        }
        StdoutCapture out;
        QCOMPARE(SourceTable().add(fault == 6 ? nullptr : &row, 0), 7);
        QVERIFY(out.text().startsWith("[SQLiteDB::SourceTable::add:"));
        QVERIFY(out.text().endsWith("error:] DataQRM_Source_DevInfo param is invalid \n"));
        QCOMPARE(rows("SELECT count(*) FROM dp_source"), QStringList{"0"});
        QCOMPARE(rows("SELECT count(*) FROM dp_user_source"), QStringList{"0"});
    }

    void addStoresTheRowAndItsGrantOnce()
    {
        const DataQRM_Source_DevInfo row = distinctSourceRow("a1", "ch1", "127.0.0.2");
        QCOMPARE(SourceTable().add(&row, 0), 0);
        // Each column as stored, in the table's order, so the writer is checked on its own
        // (the round trip below would hide a swap made alike by writer and reader).
        QCOMPARE(rows("SELECT id || '|' || dev_id || '|' || name || '|' || type || '|' || ip || '|' || port || '|' || "
                      "m_multicast_ip || '|' || m_multicast_port || '|' || s_multicast_ip || '|' || s_multicast_port || '|' || "
                      "media_url || '|' || sub_media_url || '|' || width || '|' || height || '|' || sub_width || '|' || "
                      "sub_height || '|' || encode_type || '|' || fps || '|' || b_bframe || '|' || ref_frame || '|' || "
                      "b_audio || '|' || audio_type || '|' || audio_width || '|' || audio_mode || '|' || "
                      "audio_sample_rate || '|' || audio_frame_cnt || '|' || group_id || '|' || sort || '|' || "
                      "b_server || '|' || server_ip FROM dp_source"),
                 QStringList{"a1|1001|ch1|14|127.0.0.2|9705|239.231.5.20|1000|239.241.5.20|2000|"
                             "tcp://127.0.0.2:9705/channel=0|tcp://127.0.0.2:9705/channel=1|1920|1080|640|360|5|60|11|2|"
                             "12|3|4|6|48000|1024|8|5000000000|13|127.0.0.9"});
        QCOMPARE(rows("SELECT user_id || '|' || source_id || '|' || source_name || '|' || trans_type FROM dp_user_source"),
                 QStringList{"0|a1|ch1|7"});
        const QString genTime = rows("SELECT gen_time FROM dp_source").value(0);
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d $").match(genTime).hasMatch(), qPrintable(genTime));

        // Every column comes back through the full-row reader (trans_type has no column).
        std::vector<DataQRM_Source_DevInfo> back;
        QCOMPARE(SourceTable().getAll(back, 0), 0);
        QCOMPARE(back.size(), size_t(1));
        DataQRM_Source_DevInfo expected;
        std::memcpy(&expected, &row, sizeof expected); // padding included, as the builder zeroed it
        expected.trans_type = 0;
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&back[0]), sizeof back[0]),
                 QByteArray(reinterpret_cast<const char *>(&expected), sizeof expected));

        StdoutCapture out;
        QCOMPARE(SourceTable().add(&row, 0), 2);
        QVERIFY(out.text().isEmpty());
        QCOMPARE(rows("SELECT count(*) FROM dp_source"), QStringList{"1"});
        QCOMPARE(rows("SELECT count(*) FROM dp_user_source"), QStringList{"1"});
    }

    void addForAMissingUserWritesNothing()
    {
        const DataQRM_Source_DevInfo row = encoderChannelRow("a1", "ch1", "127.0.0.2");
        StdoutCapture out;
        QCOMPARE(SourceTable().add(&row, 5), 4);
        QVERIFY(out.text().endsWith("error:] cann't insert the source , because the user is not exist\n"));
        QCOMPARE(rows("SELECT count(*) FROM dp_source"), QStringList{"0"});
        QCOMPARE(rows("SELECT count(*) FROM dp_user_source"), QStringList{"0"});
    }

    void addOfAKnownIdOnlyGrants()
    {
        QCOMPARE(exec("INSERT INTO dp_user (id, name) VALUES (3, 'operator')"), 0);
        addSource("a1", "first name", "127.0.0.2", 1);
        DataQRM_Source_DevInfo again = encoderChannelRow("a1", "other name", "127.0.0.3", 9);
        QCOMPARE(SourceTable().add(&again, 3), 0);
        QCOMPARE(rows("SELECT name || '|' || ip || '|' || sort FROM dp_source"), QStringList{"first name|127.0.0.2|1"});
        QCOMPARE(rows("SELECT user_id || '|' || source_name FROM dp_user_source ORDER BY rowid"),
                 (QStringList{"0|first name", "3|other name"}));
    }

    void failedSourceInsertGrantsNothing()
    {
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_source"));
        DataQRM_Source_DevInfo row = encoderChannelRow("a1", "ch1", "127.0.0.2");
        SET_SOURCE_TEXT(row.media_url, "rtsp://viewer:pass-word@127.0.0.2/live");
        StdoutCapture out;
        QCOMPARE(SourceTable().add(&row, 0), 4);
        QVERIFY(out.text().contains("error:] insert source table error: made to fail !\n"));
        QVERIFY(out.text().contains("VALUES (?, ?, ?"));
        QVERIFY(!out.text().contains("pass-word"));
        QCOMPARE(rows("SELECT count(*) FROM dp_user_source"), QStringList{"0"});
        QVERIFY(dbMutexFree());
    }

    void failedGrantKeepsTheSource()
    {
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_user_source"));
        const DataQRM_Source_DevInfo row = encoderChannelRow("a1", "ch1", "127.0.0.2");
        StdoutCapture out;
        QCOMPARE(SourceTable().add(&row, 0), 4);
        QVERIFY(out.text().contains("error:] insert user_source table error: made to fail !\n"));
        QCOMPARE(rows("SELECT id FROM dp_source"), QStringList{"a1"});
    }

    void listsAreOrderedBySortThenName()
    {
        addSource("c", "Charlie", "127.0.0.2", 2);
        addSource("b", "Bravo", "127.0.0.3", 2);
        addSource("a", "Zulu", "127.0.0.4", 1);
        std::vector<SourceInfo> list;
        SourceInfo held{};
        std::strcpy(held.name, "held");
        list.push_back(held);
        QCOMPARE(SourceTable().getAll(list), 0);
        QCOMPARE(names(list), (QStringList{"held", "Zulu", "Bravo", "Charlie"}));
        QCOMPARE(list[1].id, "a");
        QCOMPARE(list[1].ip, "127.0.0.4");
        QCOMPARE(list[1].stream_type, 0);

        std::vector<DataQRM_Source_DevInfo> full;
        QCOMPARE(SourceTable().getAll(full, 0), 0);
        QCOMPARE(full.size(), size_t(3));
        QCOMPARE(full[1].name, "Bravo");
        QCOMPARE(SourceTable().getAll(full, 1), 0); // nothing granted to user 1
        QCOMPARE(full.size(), size_t(3));
    }

    void emptyTableListsNothingButSucceeds()
    {
        std::vector<SourceInfo> list;
        QCOMPARE(SourceTable().getAll(list), 0);
        QCOMPARE(SourceTable().getAllEncoder(list), 0);
        QCOMPARE(SourceTable().getList(list, 92, 100000), 0);
        QVERIFY(list.empty());
    }

    void searchByName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("part") << "ob" << QStringList{"Lobby"};
        QTest::newRow("everything") << "" << QStringList{"Hall_A", "it's", "Lobby"};
        QTest::newRow("quote") << "'" << QStringList{"it's"};
        QTest::newRow("injection stays text") << "' OR 1=1 --" << QStringList{};
        QTest::newRow("underscore is a wildcard") << "H_ll" << QStringList{"Hall_A"};
        QTest::newRow("percent is a wildcard") << "L%y" << QStringList{"Lobby"};
    }
    void searchByName()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        // Table order differs from the listing order (sort, then name).
        addSource("1", "Lobby", "127.0.0.2", 3);
        addSource("2", "it's", "127.0.0.4", 2);
        addSource("3", "Hall_A", "127.0.0.3", 2);
        std::vector<SourceInfo> list;
        QCOMPARE(SourceTable().getAll(list, text), 0);
        QCOMPARE(names(list), found);
    }

    void typeReadersKeepTableOrder()
    {
        addSource("z", "encoder z", "127.0.0.2", 1);
        addSource("cam", "camera", "127.0.0.3", 0, 5);
        addSource("a", "encoder a", "127.0.0.4", 0);
        QCOMPARE(exec("INSERT INTO dp_source (id, name, type, sort) VALUES ('p', 'poll', 92, 5), ('q', 'another poll', 92, 1)"), 0);
        std::vector<SourceInfo> list;
        QCOMPARE(SourceTable().getAllEncoder(list), 0);
        QCOMPARE(names(list), (QStringList{"encoder z", "encoder a"}));
        list.clear();
        QCOMPARE(SourceTable().getList(list, 92, 100000), 0);
        QCOMPARE(names(list), (QStringList{"poll", "another poll"}));
    }

    void getOneClearsThenFills()
    {
        const DataQRM_Source_DevInfo row = distinctSourceRow("a1", "ch1", "127.0.0.2");
        QCOMPARE(SourceTable().add(&row, 0), 0);
        QCOMPARE(exec("UPDATE dp_source SET dev_id = 77, server_ip = NULL WHERE id = 'a1'"), 0);
        SourceInfo out;
        std::memset(&out, 0x5a, sizeof out);
        QCOMPARE(SourceTable().getOne("a1", out), 0);
        QCOMPARE(out.dev_id, 77);
        QCOMPARE(out.ip, "127.0.0.2");
        QCOMPARE(out.name, "ch1");
        QCOMPARE(out.id, "a1");
        QCOMPARE(out.type, 14);
        QCOMPARE(out.width, 1920);
        QCOMPARE(out.height, 1080);
        QCOMPARE(out.sub_width, 640);
        QCOMPARE(out.sub_height, 360);
        QCOMPARE(out.fps, 60);
        QCOMPARE(out.b_audio, 12);
        QCOMPARE(int(out.b_server), 13);
        QCOMPARE(out.sort, 0);
        QCOMPARE(out.media_url, "tcp://127.0.0.2:9705/channel=0");
        QCOMPARE(out.sub_media_url, "tcp://127.0.0.2:9705/channel=1");
        QCOMPARE(out.server_ip, ""); // null reads as empty
        QCOMPARE(out.stream_type, 0);
        QCOMPARE(out.time, 0);

        SourceInfo byDev{};
        QCOMPARE(SourceTable().getOneByDevId(77, byDev), 0);
        QCOMPARE(byDev.id, "a1");

        SourceInfo untouched;
        std::memset(&untouched, 0x5a, sizeof untouched);
        const QByteArray before(reinterpret_cast<const char *>(&untouched), sizeof untouched);
        QCOMPARE(SourceTable().getOne("nope", untouched), 8);
        QCOMPARE(SourceTable().getOneByDevId(5, untouched), 8);
        QCOMPARE(SourceTable().getOne(nullptr, untouched), 8);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&untouched), sizeof untouched), before);
    }

    void longTextIsCutToEachRecordsField()
    {
        addSource("a1", "x", "127.0.0.2", 1);
        QCOMPARE(exec(QStringLiteral("UPDATE dp_source SET name = '%1'").arg(QString(300, 'n'))), 0);
        SourceInfo info{};
        QCOMPARE(SourceTable().getOne("a1", info), 0);
        QCOMPARE(QByteArray(info.name), QByteArray(255, 'n'));
        std::vector<DataQRM_Source_DevInfo> full;
        QCOMPARE(SourceTable().getAll(full, 0), 0);
        QCOMPARE(QByteArray(full.at(0).name), QByteArray(63, 'n'));
    }

    void delRemovesTheSourceAndWhatHangsOnIt()
    {
        addSource("a1", "ch1", "127.0.0.2", 1);
        addSource("b1", "other", "127.0.0.3", 2);
        QCOMPARE(exec("INSERT INTO dp_input_id (id, ip) VALUES (1, '127.0.0.2'), (2, '127.0.0.3');"
                      "INSERT INTO dp_source_extension (id, rel_pos_x) VALUES ('a1', 100), ('b1', 5);"
                      "INSERT INTO dp_wall_window (id, wall_id, source_id) VALUES (1, 1, 'a1');"),
                 0);
        QCOMPARE(SourceTable().del("a1"), 0);
        QCOMPARE(rows("SELECT id FROM dp_source"), QStringList{"b1"});
        QCOMPARE(rows("SELECT ip FROM dp_input_id"), QStringList{"127.0.0.3"});
        QCOMPARE(rows("SELECT source_id FROM dp_user_source"), QStringList{"b1"});
        QCOMPARE(rows("SELECT id FROM dp_source_extension"), QStringList{"b1"});
        QCOMPARE(rows("SELECT source_id FROM dp_wall_window"), QStringList{"a1"});
        QCOMPARE(SourceTable().del("unknown"), 0);
    }

    void delRefusesANullId()
    {
        StdoutCapture out;
        QCOMPARE(SourceTable().del(nullptr), 7);
        QVERIFY(out.text().endsWith("error:] devID param is invalid \n"));
    }

    void failedSourceDeleteKeepsItsGrants()
    {
        addSource("a1", "ch1", "127.0.0.2", 1);
        QCOMPARE(exec("INSERT INTO dp_input_id (id, ip) VALUES (1, '127.0.0.2')"), 0);
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_source"));
        StdoutCapture out;
        QCOMPARE(SourceTable().del("a1"), 5);
        QVERIFY(out.text().contains("error:] delete source by id (a1) error: made to fail !\n"));
        QCOMPARE(rows("SELECT id FROM dp_source"), QStringList{"a1"});
        QCOMPARE(rows("SELECT source_id FROM dp_user_source"), QStringList{"a1"});
        // The input row went in the statement before; the rollback brings it back.
        QCOMPARE(rows("SELECT ip FROM dp_input_id"), QStringList{"127.0.0.2"});
    }

    // A failed delete of the input row or of the grants is reported, the statements
    // after it still run, and the result stays 0: only the source row and the last
    // statement decide it.
    void delGoesOnPastAFailedInputOrGrantDelete_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("inputRows");
        QTest::addColumn<QStringList>("grantRows");
        QTest::newRow("input row") << "dp_input_id" << QStringList{"127.0.0.2"} << QStringList{};
        QTest::newRow("grants") << "dp_user_source" << QStringList{} << QStringList{"a1"};
    }
    void delGoesOnPastAFailedInputOrGrantDelete()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, inputRows);
        QFETCH(QStringList, grantRows);
        addSource("a1", "ch1", "127.0.0.2", 1);
        QCOMPARE(exec("INSERT INTO dp_input_id (id, ip) VALUES (1, '127.0.0.2');"
                      "INSERT INTO dp_source_extension (id) VALUES ('a1');"),
                 0);
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), failing));
        StdoutCapture out;
        QCOMPARE(SourceTable().del("a1"), 0);
        QVERIFY(out.text().startsWith("[SQLiteDB::SourceTable::del:"));
        QVERIFY(out.text().endsWith("error:] delete source by id (a1) error: made to fail !\n"));
        QCOMPARE(rows("SELECT count(*) FROM dp_source"), QStringList{"0"});
        QCOMPARE(rows("SELECT count(*) FROM dp_source_extension"), QStringList{"0"});
        QCOMPARE(rows("SELECT ip FROM dp_input_id"), inputRows);
        QCOMPARE(rows("SELECT source_id FROM dp_user_source"), grantRows);
    }

    void failedLastDeleteGivesFive()
    {
        addSource("a1", "ch1", "127.0.0.2", 1);
        QCOMPARE(exec("INSERT INTO dp_source_extension (id) VALUES ('a1')"), 0);
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_source_extension"));
        StdoutCapture out;
        QCOMPARE(SourceTable().del("a1"), 5);
        QCOMPARE(rows("SELECT count(*) FROM dp_source"), QStringList{"0"});
        QCOMPARE(rows("SELECT id FROM dp_source_extension"), QStringList{"a1"});
    }

    void maxSort()
    {
        QCOMPARE(SourceTable().getMaxSort(), qint64(0));
        addSource("a", "a", "127.0.0.2", 3);
        addSource("b", "b", "127.0.0.3", 5000000000LL);
        QCOMPARE(SourceTable().getMaxSort(), qint64(5000000000LL));
    }

    void writersById()
    {
        addSource("a1", "ch1", "127.0.0.2", 1);
        QCOMPARE(SourceTable().updateSort("a1", 6000000000LL), 0);
        QCOMPARE(SourceTable().updateSourceName("a1", "renamed"), 0);
        QCOMPARE(rows("SELECT name || '|' || sort FROM dp_source"), QStringList{"renamed|6000000000"});
        QCOMPARE(SourceTable().updateSort(nullptr, 1), 7);
        QCOMPARE(SourceTable().updateSourceName("a1", nullptr), 7);
        QCOMPARE(SourceTable().updateSourceName(nullptr, "x"), 7);
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_source"));
        StdoutCapture out;
        QCOMPARE(SourceTable().updateSort("a1", 2), 6);
        QCOMPARE(SourceTable().updateSourceName("a1", "secret-name"), 6);
        QVERIFY(out.text().contains("[SQLiteDB::SourceTable::updateSort:"));
        QVERIFY(out.text().contains("error:] SQL:UPDATE `dp_source` SET name = ? WHERE id = ?\n"));
        QVERIFY(!out.text().contains("secret-name"));
    }

    void writersByAddress()
    {
        addSource("a", "a", "127.0.0.2", 1);
        addSource("b", "b", "127.0.0.2", 2);
        addSource("c", "c", "127.0.0.3", 3);
        SourceTable table;
        QCOMPARE(table.updateSourceEncByIP("127.0.0.2", 3840, 2160, 0, 960, 540), 7);
        QCOMPARE(table.updateSourceEncByIP(nullptr, 3840, 2160, 30, 960, 540), 7);
        QCOMPARE(table.updateSourceEncMainByIP("127.0.0.2", 0, 2160, 30), 7);
        QCOMPARE(table.updateSourceNameByIP("127.0.0.2", nullptr), 7);
        QCOMPARE(table.updateSourceEncByIP("127.0.0.9", 3840, 2160, 30, 960, 540), 0);
        QCOMPARE(table.updateSourceNameByIP("127.0.0.9", "nobody"), 0);
        const QString query = "SELECT name || '|' || width || 'x' || height || '@' || fps || '|' || sub_width || 'x' || "
                              "sub_height FROM dp_source ORDER BY id";
        QCOMPARE(rows(query), (QStringList{"a|1920x1080@60|640x360", "b|1920x1080@60|640x360", "c|1920x1080@60|640x360"}));

        QCOMPARE(table.updateSourceEncByIP("127.0.0.2", 3840, 2160, 30, 960, 540), 0);
        QCOMPARE(table.updateSourceEncMainByIP("127.0.0.3", 1280, 720, 25), 0);
        QCOMPARE(table.updateSourceNameByIP("127.0.0.2", "TX-2"), 0);
        QCOMPARE(rows(query), (QStringList{"TX-2|3840x2160@30|960x540", "TX-2|3840x2160@30|960x540", "c|1280x720@25|640x360"}));

        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_source"));
        StdoutCapture out;
        QCOMPARE(table.updateSourceNameByIP("127.0.0.2", "x"), 6);
    }

    // Without the table every query fails to prepare: the list readers report it, the
    // single-row readers stay silent, and each gives its own code.
    void readersWhenTheQueryCannotBePrepared_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("reported");
        QTest::newRow("getAll") << 0 << 8 << true;
        QTest::newRow("getAll text") << 1 << 8 << true;
        QTest::newRow("getAllEncoder") << 2 << 8 << true;
        QTest::newRow("getList") << 3 << 8 << true;
        QTest::newRow("getAll full rows") << 4 << 8 << true;
        QTest::newRow("getOne") << 5 << 8 << false;
        QTest::newRow("getOneByDevId") << 6 << 8 << false;
        QTest::newRow("getMaxSort") << 7 << 0 << false;
        // The address check's own SQLite code: nothing is updated.
        QTest::newRow("updateSourceNameByIP") << 8 << int(SQLITE_ERROR) << true;
    }
    void readersWhenTheQueryCannotBePrepared()
    {
        QFETCH(int, reader);
        QFETCH(int, result);
        QFETCH(bool, reported);
        QCOMPARE(exec("DROP TABLE dp_source"), 0);
        SourceTable table;
        std::vector<SourceInfo> list;
        std::vector<DataQRM_Source_DevInfo> full;
        SourceInfo one{};
        StdoutCapture out;
        int rc = -100;
        switch (reader) {
        case 0: rc = table.getAll(list); break;
        case 1: rc = table.getAll(list, QString("x")); break;
        case 2: rc = table.getAllEncoder(list); break;
        case 3: rc = table.getList(list, 92, 100000); break;
        case 4: rc = table.getAll(full, 0); break;
        case 5: rc = table.getOne("a1", one); break;
        case 6: rc = table.getOneByDevId(1, one); break;
        case 7: rc = int(table.getMaxSort()); break;
        case 8: rc = table.updateSourceNameByIP("127.0.0.2", "n"); break;
        }
        QCOMPARE(rc, result);
        QVERIFY(list.empty() && full.empty());
        if (reported && reader != 8) {
            QVERIFY(out.text().contains("error:] SQL:SELECT "));
            QVERIFY(out.text().endsWith("error:] prepare error ret : 1, \n"));
        } else if (reported) {
            QVERIFY(out.text().contains("error:] SELECT ip FROM `dp_source` WHERE ip = ? LIMIT 1 \n"));
        } else {
            QVERIFY(out.text().isEmpty());
        }
        QVERIFY(dbMutexFree());
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        SourceTable table;
        std::vector<SourceInfo> list;
        std::vector<DataQRM_Source_DevInfo> full;
        SourceInfo one{};
        const DataQRM_Source_DevInfo row = encoderChannelRow("a1", "ch1", "127.0.0.2");
        QCOMPARE(table.getAll(list), 1);
        QCOMPARE(table.getAll(list, QString("x")), 1);
        QCOMPARE(table.getAllEncoder(list), 1);
        QCOMPARE(table.getList(list, 92, 100000), 1);
        QCOMPARE(table.getOne("a1", one), 1);
        QCOMPARE(table.getOneByDevId(1, one), 1);
        QCOMPARE(table.getAll(full, 0), 1);
        QCOMPARE(table.add(&row, 0), 1);
        QCOMPARE(table.del("a1"), 1);
        QCOMPARE(table.getMaxSort(), qint64(-1));
        QCOMPARE(table.updateSort("a1", 1), 1);
        QCOMPARE(table.updateSourceName("a1", "n"), 1);
        QCOMPARE(table.updateSourceNameByIP("127.0.0.2", "n"), 1);
        QCOMPARE(table.updateSourceEncByIP("127.0.0.2", 1, 1, 1, 1, 1), 1);
        QCOMPARE(table.updateSourceEncMainByIP("127.0.0.2", 1, 1, 1), 1);
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestSourceTable)
#include "tst_sourcetable.moc"
