// Operator accounts: the administrator check and insert, and the id lookups that other
// tables run inside their own transactions.
#include "db/dboperation.h"
#include "db/usertable.h"
#include "dbtestutil.h"
#include "stdoutcapture.h"
#include "tempdb.h"

#include <QRegularExpression>
#include <QtTest>

using namespace SQLiteDB;

namespace {

UserInfo user(int id, const char *name, const char *pwd)
{
    UserInfo u;
    std::memset(&u, 0, sizeof u);
    u.id = id;
    std::strncpy(u.name, name, sizeof u.name - 1);
    std::strncpy(u.pwd, pwd, sizeof u.pwd - 1);
    return u;
}

const char *const kPwd = "6F EA D8 B0 78 B4 5F 7F 70 A2 B7 EE 7F AD C6 4A ";

} // namespace

class TestUserTable : public QObject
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
    void cleanup() { m_db.reset(); }

    void administratorIsCreatedOnce()
    {
        UserTable table;
        const UserInfo admin = user(0, "admin", kPwd);
        QCOMPARE(table.checkAdminExist(), 3);
        QCOMPARE(table.insertAdmin(&admin), 0);
        QCOMPARE(table.checkAdminExist(), 0);
        StdoutCapture out;
        QCOMPARE(table.insertAdmin(&admin), 2);
        QVERIFY(out.text().endsWith("error:] cannot insert , user (admin)\texit !\n"));
        QVERIFY(!out.text().contains("6F EA"));

        QCOMPARE(TempDb::query(m_db->mainPath(), "SELECT count(*) FROM dp_user"), QStringList{"1"});
        const QString mainPath = m_db->mainPath();
        QCOMPARE(TempDb::query(mainPath, "SELECT id || '|' || name || '|' || pwd || '|' || login_cnt FROM dp_user"),
                 QStringList{QString("0|admin|%1|0").arg(kPwd)});
        QCOMPARE(TempDb::query(mainPath, "SELECT login_time FROM dp_user"), QStringList{"<null>"});
        QCOMPARE(TempDb::query(mainPath, "SELECT last_login_time FROM dp_user"), QStringList{"<null>"});
        const QString genTime = TempDb::query(mainPath, "SELECT gen_time FROM dp_user").value(0);
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d $").match(genTime).hasMatch(), qPrintable(genTime));
    }

    void adminCheckLooksForTheNameOnly()
    {
        UserTable table;
        const UserInfo other = user(0, "operator", kPwd);
        QCOMPARE(table.insertAdmin(&other), 0);
        QCOMPARE(table.checkAdminExist(), 3);
    }

    void nullRecordIsRefused()
    {
        StdoutCapture out;
        QCOMPARE(UserTable().insertAdmin(nullptr), 7);
        QVERIFY(out.text().endsWith("param is invalid \n"));
    }

    void failedInsertKeepsThePasswordOffTheOutput()
    {
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_user"));
        StdoutCapture out;
        const UserInfo admin = user(0, "admin", "SECRET-PASSWORD-TEXT");
        QCOMPARE(UserTable().insertAdmin(&admin), 4);
        QVERIFY(out.text().contains("SQL:INSERT INTO `dp_user` (id, name, pwd, gen_time, login_time, last_login_time, login_cnt)"
                                    " VALUES (?, ?, ?, ?, NULL, NULL, 0), error: made to fail ,  error ret : 19, \n"));
        QVERIFY(!out.text().contains("SECRET"));
        QVERIFY(dbMutexFree());
    }

    void getOneReadsIdAndNameOnly()
    {
        UserTable table;
        const UserInfo admin = user(0, "admin", kPwd);
        QCOMPARE(table.insertAdmin(&admin), 0);
        UserInfo out = user(99, "previous", "kept");
        QCOMPARE(table.getOne(0, out), 0);
        QCOMPARE(out.id, 0);
        QCOMPARE(out.name, "admin");
        QCOMPARE(out.pwd, "kept");
        UserInfo untouched = user(5, "five", "p");
        QCOMPARE(table.getOne(7, untouched), 8);
        QCOMPARE(untouched.id, 5);
        QCOMPARE(untouched.name, "five");
    }

    void longNameIsCutWhenRead()
    {
        QCOMPARE(TempDb::exec(m_db->mainPath(), "INSERT INTO dp_user (id, name) VALUES (3, 'a-rather-long-user-name')"), 0);
        UserInfo out{};
        QCOMPARE(UserTable().getOne(3, out), 0);
        QCOMPARE(QByteArray(out.name), QByteArray("a-rather-long-u"));
    }

    void getUserID()
    {
        UserTable table;
        const UserInfo admin = user(0, "admin", kPwd);
        QCOMPARE(table.insertAdmin(&admin), 0);
        const UserInfo other = user(4, "operator", kPwd);
        QCOMPARE(table.insertAdmin(&other), 0);
        int id = 123;
        QCOMPARE(table.getUserID("operator", &id), 0);
        QCOMPARE(id, 4);
        QCOMPARE(table.getUserID("admin", &id), 0);
        QCOMPARE(id, 0);
        QCOMPARE(table.getUserID("nobody", &id), 8);
        QCOMPARE(id, -1);
        QCOMPARE(table.getUserID("admin", nullptr), 0);
    }

    void workersRunOnTheCallersConnection()
    {
        UserTable table;
        const UserInfo admin = user(0, "admin", kPwd);
        QCOMPARE(table.insertAdmin(&admin), 0);
        {
            // Inside an open operation: the workers take no lock of their own.
            DbOperation op;
            int id = 55;
            QCOMPARE(table.getUserID(op.db(), "admin", &id), 0);
            QCOMPARE(id, 0);
            QCOMPARE(table.getUserID(op.db(), "nobody", &id), 8);
            QCOMPARE(id, -1);
            QCOMPARE(table.userIsExsit(op.db(), 0), 2);
            QCOMPARE(table.userIsExsit(op.db(), 1), 3);
        }
        int id = 55;
        QCOMPARE(table.userIsExsit(nullptr, 0), 1);
        QCOMPARE(table.getUserID(nullptr, "admin", &id), 8);
        QCOMPARE(id, -1);
        QVERIFY(dbMutexFree());
    }

    void missingTableCountsAsMissing()
    {
        QCOMPARE(TempDb::exec(m_db->mainPath(), "DROP TABLE dp_user"), 0);
        StdoutCapture out;
        QCOMPARE(UserTable().checkAdminExist(), 3);
        QVERIFY(out.text().contains("[SQLiteDB::UserTable::checkAdminExist:"));
        QVERIFY(out.text().contains("error:] SQL: SQL logic error \n"));
        QVERIFY(out.text().contains("error:] SQL: SELECT id FROM `dp_user` WHERE name = 'admin' LIMIT 1 \n"));
        DbOperation op;
        StdoutCapture workerOut;
        QCOMPARE(UserTable().userIsExsit(op.db(), 0), 3);
        QVERIFY(workerOut.text().startsWith("[SQLiteDB::UserTable::userIsExsit:"));
        QVERIFY(workerOut.text().contains("error:] SQL: SQL logic error \n"));
        QVERIFY(workerOut.text().endsWith("error:] SQL: SELECT id FROM `dp_user` WHERE id = ? LIMIT 1 \n"));
        StdoutCapture lookupOut;
        int id = 5;
        QCOMPARE(UserTable().getUserID(op.db(), "admin", &id), 8);
        QCOMPARE(id, -1);
        QVERIFY(lookupOut.text().contains("error:] SQL:SELECT id FROM `dp_user` WHERE name = ? ORDER BY rowid LIMIT 1\n"));
        QVERIFY(lookupOut.text().endsWith("error:] prepare error ret : 1, \n"));
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        UserTable table;
        const UserInfo admin = user(0, "admin", kPwd);
        UserInfo out{};
        int id = 9;
        QCOMPARE(table.checkAdminExist(), 1);
        QCOMPARE(table.insertAdmin(&admin), 1);
        QCOMPARE(table.getOne(0, out), 1);
        QCOMPARE(table.getUserID("admin", &id), 1);
        QCOMPARE(id, -1);
    }
};

QTEST_GUILESS_MAIN(TestUserTable)
#include "tst_usertable.moc"
