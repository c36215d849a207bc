// What hangs off the sources: display offsets, cached camera service addresses, the
// source groups a user sees and the members of polling sources.
#include "db/dboperation.h"
#include "db/sourceextensiontable.h"
#include "db/sourcegrouptable.h"
#include "db/sourceplantable.h"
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

SourceExtensionInfo offset(const char *id, int x, int y)
{
    SourceExtensionInfo row;
    std::memset(&row, 0, sizeof row);
    std::strncpy(row.id, id, sizeof row.id - 1);
    row.rel_pos_x = x;
    row.rel_pos_y = y;
    return row;
}

SourceIpcExtensionInfo addresses(const char *id, const char *tag)
{
    SourceIpcExtensionInfo row;
    std::memset(&row, 0, sizeof row);
    std::strncpy(row.id, id, sizeof row.id - 1);
    std::snprintf(row.web_svc, sizeof row.web_svc, "http://127.0.0.5/onvif/device_service?%s", tag);
    std::snprintf(row.media_svc, sizeof row.media_svc, "http://127.0.0.5/onvif/media?%s", tag);
    std::snprintf(row.ptz_url, sizeof row.ptz_url, "http://127.0.0.5/onvif/ptz?%s", tag);
    std::snprintf(row.image_url, sizeof row.image_url, "http://127.0.0.5/onvif/imaging?%s", tag);
    return row;
}

QStringList groupTexts(const std::vector<SourceGroupData> &list)
{
    QStringList out;
    for (const SourceGroupData &g : list)
        out << QStringLiteral("%1|%2|%3|%4").arg(g.id).arg(QString::fromStdString(g.name)).arg(g.parent_id).arg(g.sort);
    return out;
}

} // namespace

class TestSourceExtras : public DbTestCase
{
    Q_OBJECT
private:
    // Groups 1..4 (3 with a null name); user 0 holds 1, 2 and 3, user 5 holds 4.
    void seedGroups()
    {
        QCOMPARE(exec("INSERT INTO dp_sourcegroup (id, name, parent_id, sort, gen_time) VALUES "
                      "(1, '楼层一', 0, 10, 1700000000), (2, 'east', 1, 20, 0), (3, NULL, 0, 30, 0), (4, 'hidden', 1, 40, 0);"
                      "INSERT INTO dp_user_sourcegroup (user_id, group_id) VALUES (0, 2), (0, 3), (0, 1), (5, 4);"),
                 0);
    }

private slots:
    // ---- display offsets ----

    void offsetIsStoredAndReplaced()
    {
        QCOMPARE(SourceExtensionTable().add(offset("src-1", 100, -50)), 0);
        QCOMPARE(SourceExtensionTable().add(offset("src-2", 1, 2)), 0);
        SourceExtensionInfo out = offset("junk", 7, 7);
        QCOMPARE(SourceExtensionTable().getOne("src-1", out), 0);
        QCOMPARE(out.id, "src-1");
        QCOMPARE(out.rel_pos_x, 100);
        QCOMPARE(out.rel_pos_y, -50);

        QCOMPARE(SourceExtensionTable().add(offset("src-1", -3, 4)), 0);
        QCOMPARE(rows("SELECT id || '|' || rel_pos_x || '|' || rel_pos_y FROM dp_source_extension ORDER BY id"),
                 (QStringList{"src-1|-3|4", "src-2|1|2"}));
    }

    void readersOfAMissingRowLeaveTheRecord()
    {
        QCOMPARE(SourceExtensionTable().add(offset("src-1", 100, -50)), 0);
        QCOMPARE(SourceIpcExtensionTable().add(addresses("cam-1", "a")), 0);
        SourceExtensionInfo out = offset("caller", 5, 6);
        const SourceExtensionInfo before = out;
        QCOMPARE(SourceExtensionTable().getOne("src-9", out), 8);
        QCOMPARE(std::memcmp(&before, &out, sizeof out), 0);
        SourceIpcExtensionInfo cam = addresses("caller", "b");
        const SourceIpcExtensionInfo camBefore = cam;
        QCOMPARE(SourceIpcExtensionTable().getOne("cam-9", cam), 8);
        QCOMPARE(std::memcmp(&camBefore, &cam, sizeof cam), 0);
    }

    // ---- camera service addresses ----

    void addressesAreStoredAndReplaced()
    {
        QCOMPARE(SourceIpcExtensionTable().add(addresses("cam-1", "old")), 0);
        QCOMPARE(SourceIpcExtensionTable().add(addresses("cam-1", "new")), 0);
        QCOMPARE(rows("SELECT count(*) FROM dp_source_ipc_extension"), QStringList{"1"});
        SourceIpcExtensionInfo out;
        std::memset(&out, 0, sizeof out);
        QCOMPARE(SourceIpcExtensionTable().getOne("cam-1", out), 0);
        QCOMPARE(out.id, "cam-1");
        QCOMPARE(out.web_svc, "http://127.0.0.5/onvif/device_service?new");
        QCOMPARE(out.media_svc, "http://127.0.0.5/onvif/media?new");
        QCOMPARE(out.ptz_url, "http://127.0.0.5/onvif/ptz?new");
        QCOMPARE(out.image_url, "http://127.0.0.5/onvif/imaging?new");
    }

    void addressesAreCutToTheirFields()
    {
        QCOMPARE(exec("INSERT INTO dp_source_ipc_extension (id, web_svc, media_svc, ptz_url, image_url) VALUES "
                      "(printf('%.60c', 'i'), printf('%.700c', 'w'), printf('%.300c', 'm'), printf('%.300c', 'p'), NULL)"),
                 0);
        SourceIpcExtensionInfo out = addresses("x", "y");
        QCOMPARE(SourceIpcExtensionTable().getOne(QByteArray(60, 'i').constData(), out), 0);
        QCOMPARE(QByteArray(out.id), QByteArray(39, 'i'));
        QCOMPARE(QByteArray(out.web_svc), QByteArray(511, 'w'));
        QCOMPARE(QByteArray(out.media_svc), QByteArray(255, 'm'));
        QCOMPARE(QByteArray(out.ptz_url), QByteArray(255, 'p'));
        QCOMPARE(out.image_url, ""); // a null column reads as empty
    }

    void addStoresAFullFieldCutToItsCapacity()
    {
        SourceIpcExtensionInfo row = addresses("cam-1", "");
        std::memset(row.web_svc, 'w', sizeof row.web_svc); // no terminator inside the field
        QCOMPARE(SourceIpcExtensionTable().add(row), 0);
        QCOMPARE(rows("SELECT length(web_svc) FROM dp_source_ipc_extension"), QStringList{"511"});
    }

    void failedAddKeepsTheOldRow_data()
    {
        QTest::addColumn<bool>("ipc");
        QTest::newRow("SourceExtensionTable") << false;
        QTest::newRow("SourceIpcExtensionTable") << true;
    }
    void failedAddKeepsTheOldRow()
    {
        QFETCH(bool, ipc);
        const QString table = ipc ? "dp_source_ipc_extension" : "dp_source_extension";
        QCOMPARE(ipc ? SourceIpcExtensionTable().add(addresses("s1", "old")) : SourceExtensionTable().add(offset("s1", 1, 1)), 0);
        QCOMPARE(exec(QStringLiteral("CREATE TRIGGER f BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'made to fail'); END;")
                          .arg(table)),
                 0);
        StdoutCapture out;
        QCOMPARE(ipc ? SourceIpcExtensionTable().add(addresses("s1", "new")) : SourceExtensionTable().add(offset("s1", 2, 2)), 4);
        const QByteArray header = ipc ? "[SQLiteDB::SourceIpcExtensionTable::add:" : "[SQLiteDB::SourceExtensionTable::add:";
        const QByteArray statement = ipc ? "INSERT INTO `dp_source_ipc_extension` (id, web_svc, media_svc, ptz_url, image_url) "
                                           "VALUES (?, ?, ?, ?, ?) \n"
                                         : "INSERT INTO `dp_source_extension` (id, rel_pos_x, rel_pos_y) VALUES (?, ?, ?) \n";
        QVERIFY(out.text().startsWith(header));
        QVERIFY(out.text().contains("error:] " + statement + header));
        QVERIFY(out.text().endsWith("error:] insert source table error: made to fail !\n"));
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM %1").arg(table)), QStringList{"1"});
        if (ipc)
            QCOMPARE(rows("SELECT ptz_url FROM dp_source_ipc_extension"), QStringList{"http://127.0.0.5/onvif/ptz?old"});
        else
            QCOMPARE(rows("SELECT rel_pos_x FROM dp_source_extension"), QStringList{"1"});
    }

    void addWhoseCommitFailsReportsFour()
    {
        QCOMPARE(SourceExtensionTable().add(offset("s1", 1, 1)), 0);
        ReadTransaction reader(m_db->mainPath());
        QVERIFY(reader.holding());
        StdoutCapture out;
        QCOMPARE(SourceExtensionTable().add(offset("s1", 2, 2)), 4);
        QVERIFY(out.text().startsWith("[SQLiteDB::SourceExtensionTable::add:"));
        QVERIFY(out.text().contains("error:] COMMIT "));
        QVERIFY(dbMutexFree());
        QCOMPARE(rows("SELECT rel_pos_x FROM dp_source_extension"), QStringList{"1"});
    }

    void extensionReadersWhenTheQueryCannotBePrepared_data()
    {
        QTest::addColumn<bool>("ipc");
        QTest::newRow("SourceExtensionTable") << false;
        QTest::newRow("SourceIpcExtensionTable") << true;
    }
    void extensionReadersWhenTheQueryCannotBePrepared()
    {
        QFETCH(bool, ipc);
        QCOMPARE(exec(ipc ? "DROP TABLE dp_source_ipc_extension" : "DROP TABLE dp_source_extension"), 0);
        SourceExtensionInfo extension = offset("s", 1, 1);
        SourceIpcExtensionInfo cam = addresses("s", "t");
        StdoutCapture out;
        QCOMPARE(ipc ? SourceIpcExtensionTable().getOne("s", cam) : SourceExtensionTable().getOne("s", extension), 8);
        QVERIFY(out.text().startsWith(ipc ? "[SQLiteDB::SourceIpcExtensionTable::getOne:" : "[SQLiteDB::SourceExtensionTable::getOne:"));
        QVERIFY(out.text().contains(ipc ? "error:] SQL:SELECT id, web_svc, media_svc, ptz_url, image_url FROM `dp_source_ipc_extension` WHERE id = ? LIMIT 1\n"
                                        : "error:] SQL:SELECT id, rel_pos_x, rel_pos_y FROM `dp_source_extension` WHERE id = ? LIMIT 1\n"));
        QVERIFY(out.text().endsWith("error:] prepare error ret : 1, \n"));
    }

    // ---- source groups ----

    void groupsOfAUserByParent()
    {
        seedGroups();
        std::vector<SourceGroupData> list(1);
        list[0].id = 77;
        QCOMPARE(SourceGroupTable().getAll(list, 0), 0);
        QCOMPARE(groupTexts(list), (QStringList{"77||0|0", "1|楼层一|0|10", "3||0|30", "2|east|1|20"}));
    }

    void userWithoutGrantsHasNoGroups()
    {
        seedGroups();
        std::vector<SourceGroupData> list(1);
        list[0].name = "held";
        QCOMPARE(SourceGroupTable().getAll(list, 1), 8);
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list[0].name, std::string("held"));
    }

    void groupWorkerRunsOnTheCallersConnection()
    {
        seedGroups();
        std::vector<SourceGroupData> list;
        {
            DbOperation op;
            QVERIFY(op.isOpen());
            QCOMPARE(SourceGroupTable().getAll(op.db(), list, 5), 0);
            QCOMPARE(SourceGroupTable().getAll(op.db(), list, 1), 8);
        }
        QCOMPARE(groupTexts(list), QStringList{"4|hidden|1|40"});
        QCOMPARE(SourceGroupTable().getAll(nullptr, list, 0), 1);
    }

    void groupListWhenTheQueryCannotBePrepared()
    {
        QCOMPARE(exec("DROP TABLE dp_user_sourcegroup"), 0);
        std::vector<SourceGroupData> list;
        StdoutCapture out;
        QCOMPARE(SourceGroupTable().getAll(list, 0), 8);
        QVERIFY(out.text().startsWith("[SQLiteDB::SourceGroupTable::getAll:"));
        QVERIFY(out.text().contains("error:] SQL:SELECT id, name, parent_id, sort FROM `dp_sourcegroup` WHERE id IN "
                                    "(SELECT group_id FROM `dp_user_sourcegroup` WHERE user_id = ?) ORDER BY parent_id ASC, rowid\n"));
        QVERIFY(out.text().endsWith("error:] prepare error ret : 1, \n"));
        QVERIFY(list.empty());
    }

    // ---- polling source members ----

    void membersComeInPlanOrderWithTheirDwellTime()
    {
        UserInfo admin{};
        std::strcpy(admin.name, "admin");
        QCOMPARE(UserTable().insertAdmin(&admin), 0);
        DataQRM_Source_DevInfo m1 = distinctSourceRow("m1", "member one", "127.0.0.2");
        DataQRM_Source_DevInfo m2 = distinctSourceRow("m2", "member two", "127.0.0.3");
        QCOMPARE(SourceTable().add(&m1, 0), 0);
        QCOMPARE(SourceTable().add(&m2, 0), 0);
        QCOMPARE(exec("INSERT INTO dp_source_plan (source_id, sub_source_id, time, sort) VALUES "
                      "('poll', 'm1', 10, 2), ('poll', 'gone', 5, 0), ('other', 'm1', 99, 1), ('poll', 'm2', 20, 1)"),
                 0);
        std::vector<SourceInfo> list(1);
        std::strcpy(list[0].name, "held");
        QCOMPARE(SourcePlanTable().getList("poll", list), 0);
        QCOMPARE(list.size(), size_t(3));
        QCOMPARE(list[0].name, "held");
        QCOMPARE(list[1].id, "m2");
        QCOMPARE(list[1].time, 20);
        QCOMPARE(list[2].id, "m1");
        QCOMPARE(list[2].time, 10);
        // Read as the source readers read a row.
        const SourceInfo &m = list[2];
        QCOMPARE(m.dev_id, 1001);
        QCOMPARE(m.ip, "127.0.0.2");
        QCOMPARE(m.name, "member one");
        QCOMPARE(m.type, 14);
        QCOMPARE(m.media_url, "tcp://127.0.0.2:9705/channel=0");
        QCOMPARE(m.sub_media_url, "tcp://127.0.0.2:9705/channel=1");
        QCOMPARE(m.b_audio, 12);
        QCOMPARE(m.width, 1920);
        QCOMPARE(m.height, 1080);
        QCOMPARE(m.sub_width, 640);
        QCOMPARE(m.sub_height, 360);
        QCOMPARE(m.fps, 60);
        QCOMPARE(int(m.b_server), 13);
        QCOMPARE(m.server_ip, "127.0.0.9");
        QCOMPARE(m.sort, 0);
    }

    void emptyPlanAppendsNothing()
    {
        std::vector<SourceInfo> list(1);
        std::strcpy(list[0].name, "held");
        QCOMPARE(SourcePlanTable().getList("poll", list), 0);
        QCOMPARE(list.size(), size_t(1));
    }

    void planListWhenTheQueryCannotBePrepared()
    {
        QCOMPARE(exec("DROP TABLE dp_source_plan"), 0);
        std::vector<SourceInfo> list;
        StdoutCapture out;
        QCOMPARE(SourcePlanTable().getList("poll", list), 8);
        QVERIFY(out.text().isEmpty());
        QVERIFY(list.empty());
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        SourceExtensionInfo extension = offset("s", 1, 1);
        SourceIpcExtensionInfo cam = addresses("s", "t");
        std::vector<SourceGroupData> groups;
        std::vector<SourceInfo> members;
        QCOMPARE(SourceExtensionTable().add(extension), 1);
        QCOMPARE(SourceExtensionTable().getOne("s", extension), 1);
        QCOMPARE(SourceIpcExtensionTable().add(cam), 1);
        QCOMPARE(SourceIpcExtensionTable().getOne("s", cam), 1);
        QCOMPARE(SourceGroupTable().getAll(groups, 0), 1);
        QCOMPARE(SourcePlanTable().getList("poll", members), 1);
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestSourceExtras)
#include "tst_sourceextras.moc"
