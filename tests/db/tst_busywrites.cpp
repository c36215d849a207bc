// Writes while someone else reads the file: another connection (an operator's sqlite3
// shell, a backup) holding a read transaction makes COMMIT wait, and past the busy
// timeout fail. Every writing operation then reports it and returns its failure code
// with nothing stored; released in time, the write is stored and the operation
// succeeds. Never 0 with nothing stored.
#include "db/gridtable.h"
#include "db/placetable.h"
#include "db/sourcetable.h"
#include "db/sysconfigtable.h"
#include "db/usertable.h"
#include "busywaithook.h"
#include "dbtestutil.h"
#include "sourcerows.h"
#include "stdoutcapture.h"
#include "tempdb.h"

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>

using namespace SQLiteDB;

namespace {

// The test program starts itself with this first argument and a database path as the second;
// main() then acts as the lock holder instead of running the tests.
const char kHoldArgument[] = "--hold-read-transaction";

// One writing operation: what it finds, what it does, what it returns.
struct WriteCase
{
    // Becomes the first half of the data row's label; the reader's label is the second.
    const char *name;
    // Matched literally between "[" and ":" in the captured output, so it has to carry the
    // namespace and no parameter list.
    const char *operation; // qualified name in the report header
    // Selects the file for everything around the operation: the setup, the state query, the
    // reader's lock and the journal check.
    bool logDb;
    const char *setup;
    // The arguments are built inside the callable, so they stay alive until the operation returns
    // and nothing is written before the reader is in place.
    std::function<int()> run;
    // Not 0 for every case: adding a source that is already granted succeeds with 2.
    int success;
    // The code for a failed COMMIT differs by operation: 4 for most inserts, 5 for del, 6 for the
    // updates, and SQLITE_BUSY itself for the grid insert and the log clear.
    int failure;
    const char *state; // a query over what the operation changes
    // Checked twice: ahead of the operation, and again after a failed one to show that nothing was
    // stored.
    QStringList before;
    QStringList after;
};

// One source and its grant to user 0. The values differ from those the cases write (sort 1 becomes
// 9, "old" becomes "new"), so a write that was lost cannot look like one that was stored.
const char kSourceSetup[] =
    "INSERT INTO dp_source (id, name, ip, sort, width, height, fps, sub_width, sub_height)"
    " VALUES ('s1', 'old', '127.0.0.2', 1, 1920, 1080, 60, 640, 360);"
    "INSERT INTO dp_user_source (user_id, source_id) VALUES (0, 's1');";
// Joins main and sub sizes into one string, so an update of the main size alone also proves the
// sub size untouched: 1920x1080@60/640x360 becomes 1280x720@25/640x360.
const char kSourceSizes[] =
    "SELECT width || 'x' || height || '@' || fps || '/' || sub_width || 'x' || sub_height FROM dp_source";

// Shared by the insert and the update case of insertOne: the same row is new in an empty table,
// and replaces value 0 with 1 when the setup has stored the key already.
SysConfigInfo vlanModeRow()
{
    SysConfigInfo row{};
    std::strcpy(row.name, "sys_setting");
    std::strcpy(row.key, "vlan_mode");
    std::strcpy(row.value, "1");
    return row;
}

const std::vector<WriteCase> &writeCases()
{
    // Built once and kept for the whole run, because the data function hands out positions in this
    // list and the test function looks them up again later.
    static const std::vector<WriteCase> cases = {
        {"SysConfigTable::insertOne new", "SQLiteDB::SysConfigTable::insertOne", false, "",
         [] { return SysConfigTable().insertOne(vlanModeRow()); }, 0, 4,
         "SELECT name || '/' || \"key\" || '=' || value FROM dp_sys_config", {}, {"sys_setting/vlan_mode=1"}},
        {"SysConfigTable::insertOne update", "SQLiteDB::SysConfigTable::insertOne", false,
         "INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('sys_setting', 'vlan_mode', '0')",
         [] { return SysConfigTable().insertOne(vlanModeRow()); }, 0, 4,
         "SELECT name || '/' || \"key\" || '=' || value FROM dp_sys_config", {"sys_setting/vlan_mode=0"},
         {"sys_setting/vlan_mode=1"}},
        {"UserTable::insertAdmin", "SQLiteDB::UserTable::insertAdmin", false, "",
         [] {
             UserInfo user{};
             user.id = 4;
             std::strcpy(user.name, "operator");
             return UserTable().insertAdmin(&user);
         },
         0, 4, "SELECT id || name FROM dp_user ORDER BY rowid", {"0admin"}, {"0admin", "4operator"}},
        {"PlaceTable::insertOne", "SQLiteDB::PlaceTable::insertOne", false, "",
         [] {
             PlaceInfo place{};
             place.id = 1;
             std::strcpy(place.name, "p");
             return PlaceTable().insertOne(place);
         },
         0, 4, "SELECT 'place ' || id || name FROM dp_place UNION ALL SELECT 'grant ' || user_id || '/' || place_id FROM dp_user_place",
         {}, {"place 1p", "grant 0/1"}},
        {"GridTable::insertOne", "SQLiteDB::GridTable::insertOne", false, "",
         [] {
             GridSettingData grid{};
             grid.id = 1;
             std::strcpy(grid.name, "g");
             return GridTable().insertOne(grid, {QRect(0, 0, 4, 4)}, {});
         },
         0, SQLITE_BUSY, "SELECT 'grid ' || id || name FROM dp_grid UNION ALL SELECT 'cell ' || grid_id FROM dp_grid_layout",
         {}, {"grid 1g", "cell 1"}},
        {"SourceTable::add", "SQLiteDB::SourceTable::add", false, kSourceSetup,
         [] {
             const DataQRM_Source_DevInfo row = encoderChannelRow("s2", "ch2", "127.0.0.3");
             return SourceTable().add(&row, 0);
         },
         0, 4, "SELECT source_id FROM dp_user_source ORDER BY rowid", {"s1"}, {"s1", "s2"}},
        {"SourceTable::add granted already", "SQLiteDB::SourceTable::add", false,
         "INSERT INTO dp_user_source (user_id, source_id) VALUES (0, 's2')",
         [] {
             // The grant for s2 exists but its source row does not. The call still has to store
             // the source row, so the state query looks at dp_source, and success is 2 instead of
             // 0.
             const DataQRM_Source_DevInfo row = encoderChannelRow("s2", "ch2", "127.0.0.3");
             return SourceTable().add(&row, 0);
         },
         2, 4, "SELECT id FROM dp_source", {}, {"s2"}},
        {"SourceTable::del", "SQLiteDB::SourceTable::del", false, kSourceSetup, [] { return SourceTable().del("s1"); }, 0, 5,
         "SELECT 'source ' || id FROM dp_source UNION ALL SELECT 'grant ' || source_id FROM dp_user_source",
         {"source s1", "grant s1"}, {}},
        {"SourceTable::updateSort", "SQLiteDB::SourceTable::updateSort", false, kSourceSetup,
         [] { return SourceTable().updateSort("s1", 9); }, 0, 6, "SELECT sort FROM dp_source", {"1"}, {"9"}},
        {"SourceTable::updateSourceName", "SQLiteDB::SourceTable::updateSourceName", false, kSourceSetup,
         [] { return SourceTable().updateSourceName("s1", "new"); }, 0, 6, "SELECT name FROM dp_source", {"old"}, {"new"}},
        {"SourceTable::updateSourceNameByIP", "SQLiteDB::SourceTable::updateSourceNameByIP", false, kSourceSetup,
         [] { return SourceTable().updateSourceNameByIP("127.0.0.2", "new"); }, 0, 6, "SELECT name FROM dp_source", {"old"},
         {"new"}},
        {"SourceTable::updateSourceEncByIP", "SQLiteDB::SourceTable::updateSourceEncByIP", false, kSourceSetup,
         [] { return SourceTable().updateSourceEncByIP("127.0.0.2", 3840, 2160, 30, 960, 540); }, 0, 6, kSourceSizes,
         {"1920x1080@60/640x360"}, {"3840x2160@30/960x540"}},
        {"SourceTable::updateSourceEncMainByIP", "SQLiteDB::SourceTable::updateSourceEncMainByIP", false, kSourceSetup,
         [] { return SourceTable().updateSourceEncMainByIP("127.0.0.2", 1280, 720, 25); }, 0, 6, kSourceSizes,
         {"1920x1080@60/640x360"}, {"1280x720@25/640x360"}},
        {"OpLogTable::clear", "SQLiteDB::OpLogTable::clear", true, "INSERT INTO dp_op_log (action) VALUES ('a')",
         [] { return OpLogTable().clear(); }, 0, SQLITE_BUSY, "SELECT action FROM dp_op_log", {"a"}, {}},
    };
    return cases;
}

// Only ReleasedInTime lets the write through; the other two expect the failure code. The values
// travel through the test data as int, which needs no meta-type registration.
enum Reader { HeldInProcess, ReleasedInTime, HeldByAnotherProcess };

} // namespace

// Qt Test calls init() and cleanup() around each data row, so each combination of operation and
// reader starts on new database files.
class TestBusyWrites : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FreshDb> m_db;

    // Usable only between init() and cleanup(), while m_db is set.
    QString path(const WriteCase &c) const { return c.logDb ? m_db->logPath() : m_db->mainPath(); }
    QStringList state(const WriteCase &c) const { return TempDb::query(path(c), QString::fromUtf8(c.state)); }

private slots:
    void init()
    {
        m_db.reset(new FreshDb);
        QVERIFY(m_db->files.isValid());
        // User 0 has to exist first: the grants in the cases belong to it, and the insertAdmin
        // case expects "0admin" ahead of its own row.
        QCOMPARE(m_db->mainExec("INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', '')"), SQLITE_OK);
    }
    void cleanup() { m_db.reset(); }

    // Crosses the 3 readers with the 14 cases, giving 42 rows. A row carries just the position of
    // its case and the reader.
    void writeWhileAnotherConnectionReads_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("reader");
        const struct
        {
            Reader reader;
            const char *label;
        } readers[] = {{HeldInProcess, "held past the timeout"},
                       {ReleasedInTime, "released within the timeout"},
                       {HeldByAnotherProcess, "held by another process"}};
        for (const auto &r : readers) {
            for (int i = 0; i < int(writeCases().size()); ++i)
                QTest::addRow("%s, %s", writeCases()[std::size_t(i)].name, r.label) << i << int(r.reader);
        }
    }
    void writeWhileAnotherConnectionReads()
    {
        QFETCH(int, index);
        QFETCH(int, reader);
        const WriteCase &c = writeCases()[std::size_t(index)];
        if (*c.setup)
            QCOMPARE(TempDb::exec(path(c), QString::fromUtf8(c.setup)), SQLITE_OK);
        // Proves the starting point, so that an "after" state found later can only come from the
        // operation.
        QCOMPARE(state(c), c.before);

        // No case returns -100, so a result that was never assigned matches neither the success
        // nor the failure code.
        int result = -100;
        QByteArray report;
        // File locks belong to a process on POSIX systems, and SQLite tracks connections within
        // one process by itself. A second process therefore tests the lock in the file, which the
        // in-process reader does not.
        if (reader == HeldByAnotherProcess) {
            QProcess holder;
            holder.start(QCoreApplication::applicationFilePath(), {kHoldArgument, path(c)});
            // Runs on each way out of this block, a failed check included. Closing the holder's
            // standard input asks it to end; if it has not ended in 5 seconds it is killed, and
            // the last wait collects it before QProcess is destroyed.
            auto stop = qScopeGuard([&] {
                holder.closeWriteChannel();
                if (!holder.waitForFinished(5000))
                    holder.kill();
                holder.waitForFinished(5000);
            });
            // Generous: a sanitized build on a busy machine takes seconds to start the holder.
            QVERIFY(holder.waitForStarted(30000));
            // The holder announces itself once it is ready. Without this handshake the write could
            // start ahead of the read transaction and succeed.
            QVERIFY(holder.waitForReadyRead(30000));
            QCOMPARE(holder.readAllStandardOutput(), QByteArray("ready\n"));
            StdoutCapture out;
            result = c.run();
            report = out.text();
        } else {
            ReadTransaction holder(path(c));
            QVERIFY(holder.holding());
            // Let go once the write has waited 50 ms of the 300 ms the operation waits,
            // counted as SQLite counts its wait: from inside that wait, as a thread of
            // the test could run too late on a loaded machine.
            BusyWaitHook hook([&holder, reader](int askedMicroseconds) {
                // With HeldInProcess the condition is never true, so the same hook just watches
                // and the write runs into its timeout.
                if (reader == ReleasedInTime && askedMicroseconds >= 50000)
                    holder.release();
            });
            // Without the hook the reader would never let go, and the released rows would fail for
            // a reason unrelated to the operation.
            QVERIFY(hook.isInstalled());
            StdoutCapture out;
            result = c.run();
            report = out.text();
        }

        // The reader has gone out of scope by now, in both branches, so the checks below see what
        // the operation left behind. The mutex has to be free after failure as well as success.
        QVERIFY(dbMutexFree());
        if (reader == ReleasedInTime) {
            QCOMPARE(result, c.success);
            QVERIFY2(!report.contains("COMMIT"), report.constData());
            QCOMPARE(state(c), c.after);
        } else {
            QCOMPARE(result, c.failure);
            // Ends at the colon because a source line number follows it in the header, and that
            // may change freely.
            const QByteArray expected = "[" + QByteArray(c.operation) + ":";
            QVERIFY2(report.contains(expected), report.constData());
            QVERIFY2(report.contains("error:] COMMIT database is locked\n"), report.constData());
            QCOMPARE(state(c), c.before);
        }
        // Nothing is left half-done: no journal stays behind.
        QVERIFY(!QFile::exists(path(c) + "-journal"));
    }

    // Reads are not held up by a reader, and a write that finds nothing to change
    // commits nothing that could fail.
    void readsAndEmptyWritesPassAReader()
    {
        QCOMPARE(m_db->mainExec(kSourceSetup), SQLITE_OK);
        ReadTransaction holder(m_db->mainPath());
        QVERIFY(holder.holding());
        StdoutCapture out;
        std::vector<SysConfigInfo> rows;
        // dp_sys_config has no rows here, and getList answers that with 8. The point is that it
        // answers at all while the reader is active.
        QCOMPARE(SysConfigTable().getList("sys_setting", rows), 8);
        QCOMPARE(UserTable().checkAdminExist(), 0);
        QCOMPARE(SourceTable().updateSourceNameByIP("127.0.0.9", "nobody"), 0);
        // A failed COMMIT would have been printed, so silence shows that none was attempted in
        // vain.
        QVERIFY2(out.text().isEmpty(), out.text().constData());
        QVERIFY(dbMutexFree());
    }
};

// Written out instead of using a Qt Test main macro, because the program has a second role as the
// lock holder.
int main(int argc, char *argv[])
{
    // Decided before any Qt object exists; the holder's return value becomes the exit code of the
    // child process.
    if (argc == 3 && std::strcmp(argv[1], kHoldArgument) == 0)
        return holdDatabaseUntilStdinEnds(argv[2], ReadTransaction::kSql);
    QCoreApplication app(argc, argv);
    TestBusyWrites test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_busywrites.moc"
