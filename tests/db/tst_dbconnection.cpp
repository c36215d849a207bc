// The connection helpers, the operation frame and the statement helper every table
// class is built on.
#include "db/dbconnection.h"
#include "db/dboperation.h"
#include "db/sysconfigtable.h"
#include "dbtestutil.h"
#include "stdoutcapture.h"
#include "tempdb.h"

#include <QDir>
#include <QScopeGuard>
#include <QtTest>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace SQLiteDB;

namespace {

// Runs f on a thread of its own and waits at most a few seconds for its result, so a
// lock left held shows as a failure instead of a hung test. The thread is detached: a
// std::async future would wait for a blocked call in its destructor.
template<typename F>
std::optional<std::invoke_result_t<F>> resultInTime(F f)
{
    using Result = std::invoke_result_t<F>;
    // Shared with the thread, because after a timeout this function returns while the thread may
    // still be running the task. For the same reason f must not refer to the caller's locals.
    auto task = std::make_shared<std::packaged_task<Result()>>(f);
    std::future<Result> done = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    // A timeout gives an empty optional, which equals neither true nor false nor a return code, so
    // comparisons in the callers fail instead of mistaking it for an answer.
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        return std::nullopt;
    // Ready by now, so this does not block; an exception thrown by f is rethrown here.
    return done.get();
}

// Whether g_dbMutex is free, asked from another thread: the test's own thread may hold it.
std::optional<bool> mutexFreeSeenFromAnotherThread()
{
    // Calling try_lock() on a std::mutex the same thread already owns is undefined behaviour, so
    // the question has to come from another thread whenever this one may be the owner.
    return resultInTime([] { return dbMutexFree(); });
}

} // namespace

// The tests share the global connections, path buffers and mutex, and there is no init() to reset
// them. Each test therefore has to close what it opens and leave g_dbMutex free, or the next one
// starts from a wrong state.
class TestDbConnection : public QObject
{
    Q_OBJECT
private slots:
    void openAndCloseHoldTheLockBetween()
    {
        TempDb db;
        QVERIFY(db.isValid());
        // Declared after the files, so it is destroyed first: the path buffers are cleared before
        // the files they name go away.
        DbPaths paths(db);
        QCOMPARE(openDatabase(), 0);
        auto close = qScopeGuard([] { closeDatabase(); }); // a failed check leaves no lock held
        QVERIFY(g_SqliteDb);
        QCOMPARE(mutexFreeSeenFromAnotherThread(), std::optional<bool>(false));
        // The guard closes once more at the end of the test; with no connection open that call
        // returns 0 and changes nothing.
        QCOMPARE(closeDatabase(), 0);
        QVERIFY(!g_SqliteDb);
        QVERIFY(dbMutexFree());
    }

    // SQLite creates a missing file but not a missing folder, so the open fails. The lock taken
    // for it has to be given back on that path too.
    void missingFolderFailsAndReleasesTheLock()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/no-such-folder/Velstro.db", dir.path() + "/no-such-folder/Velstro_Log.db");
        QCOMPARE(openDatabase(), 1);
        QVERIFY(!g_SqliteDb);
        QVERIFY(dbMutexFree());

        // Every operation gives 1, and the one after does not wait on a lock left held.
        SysConfigTable table;
        std::vector<SysConfigInfo> list;
        SysConfigInfo row{};
        QCOMPARE(table.getList("sys_setting", list), 1);
        QCOMPARE(table.getOne("sys_setting", "language", row), 1);
        QCOMPARE(table.insertOne(row), 1);
        // Runs on its own thread so that a lock left behind by the calls above shows as an empty
        // result after 5 seconds, which differs from the expected 1.
        const std::optional<int> next = resultInTime([] {
            SysConfigInfo r{};
            return SysConfigTable().insertOne(r);
        });
        QCOMPARE(next, std::optional<int>(1));
        QVERIFY(dbMutexFree());

        QCOMPARE(openLogDatabase(), 1);
        QVERIFY(!g_SqliteLogDb);
        // Neither open may create the folder as a side effect.
        QVERIFY(!QFileInfo::exists(dir.path() + "/no-such-folder"));
    }

    void missingFileInExistingFolderIsCreatedEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/Velstro.db";
        DbPaths paths(path, dir.path() + "/Velstro_Log.db");
        std::vector<SysConfigInfo> list;
        QCOMPARE(SysConfigTable().getList("sys_setting", list), 8); // no such table
        QVERIFY(QFileInfo::exists(path));
        // Opening creates the file but no tables, so the schema list stays empty.
        QVERIFY(TempDb::query(path, "SELECT name FROM sqlite_master").isEmpty());
    }

    // SQLite opens an empty file name as a private temporary database without tables. The reads
    // therefore report 8 and the insert 4, rather than the 1 of a failed open.
    void emptyPathsTouchNoFile()
    {
        QTemporaryDir dir;
        const QString oldCwd = QDir::currentPath();
        // A file created under a relative name would land in this new folder, where the last check
        // finds it.
        QVERIFY(QDir::setCurrent(dir.path()));
        auto back = qScopeGuard([&] { QDir::setCurrent(oldCwd); });
        // Braces are needed: with parentheses this would declare a function taking two functions,
        // and the buffers would not be cleared.
        DbPaths empty{QString(), QString()};

        std::vector<SysConfigInfo> list;
        SysConfigInfo row{};
        std::strcpy(row.name, "sys_setting");
        QCOMPARE(SysConfigTable().getList("sys_setting", list), 8);
        QCOMPARE(SysConfigTable().getOne("sys_setting", "language", row), 8);
        {
            StdoutCapture out; // the insert fails on the empty private database
            QCOMPARE(SysConfigTable().insertOne(row), 4);
        }
        QCOMPARE(openLogDatabase(), 0);
        closeLogDatabase();
        QVERIFY(list.empty());
        QVERIFY(dbMutexFree());
        // The old directory is restored by hand before the folder is inspected, so the guard is no
        // longer needed; it covers just the earlier exits.
        back.dismiss();
        QDir::setCurrent(oldCwd);
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void closeWithoutConnectionChangesNothing()
    {
        QVERIFY(!g_SqliteDb);
        QCOMPARE(closeDatabase(), 0);
        QVERIFY(dbMutexFree());
        {
            // Held by someone else: a stray close must not release it. The guard gives
            // it back whatever the checks find.
            std::lock_guard<std::mutex> heldElsewhere(g_dbMutex);
            // Closing has to go by whether a connection is open, not by whether the mutex is
            // locked, or it would unlock what somebody else holds.
            QCOMPARE(closeDatabase(), 0);
            QCOMPARE(mutexFreeSeenFromAnotherThread(), std::optional<bool>(false));
        }
        QVERIFY(dbMutexFree());
        closeLogDatabase();
        QVERIFY(!g_SqliteLogDb);
    }

    // The log connection stands apart from g_dbMutex: the mutex stays free while the log is open,
    // and the log's own transaction helpers do the commit.
    void logConnectionTakesNoLock()
    {
        TempDb db;
        DbPaths paths(db);
        QCOMPARE(openLogDatabase(), 0);
        auto close = qScopeGuard([] { closeLogDatabase(); });
        QVERIFY(dbMutexFree());
        QCOMPARE(beginLogTransaction(), SQLITE_OK);
        QCOMPARE(sqlite3_exec(g_SqliteLogDb, "INSERT INTO dp_op_log (action) VALUES ('x')", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(commitLogTransaction(), SQLITE_OK);
        // Closed before the file is read back, so the row found there was stored by the commit;
        // the guard's later call finds no connection.
        closeLogDatabase();
        QVERIFY(!g_SqliteLogDb);
        QCOMPARE(TempDb::query(db.logPath(), "SELECT action FROM dp_op_log"), QStringList{"x"});
    }

    // The rows that expect 0 start with the flag at 1, so a callback that left the flag alone
    // would fail them. The others start at 0 and have to be raised.
    void rowExistsCallback_data()
    {
        QTest::addColumn<int>("start");
        // One entry per column of the result row, true where the column is NULL.
        QTest::addColumn<QList<bool>>("nulls");
        QTest::addColumn<int>("expected");
        QTest::newRow("one value") << 0 << QList<bool>{false} << 1;
        QTest::newRow("null then value") << 0 << QList<bool>{true, false} << 1;
        QTest::newRow("only nulls") << 1 << QList<bool>{true, true} << 0;
        QTest::newRow("no columns") << 1 << QList<bool>{} << 0;
    }
    void rowExistsCallback()
    {
        QFETCH(int, start);
        QFETCH(QList<bool>, nulls);
        QFETCH(int, expected);
        char value[] = "v";
        char name[] = "c";
        std::vector<char *> values, names;
        for (bool isNull : nulls) {
            // SQLite hands a NULL column to an exec callback as a null pointer, which is imitated
            // here.
            values.push_back(isNull ? nullptr : value);
            names.push_back(name);
        }
        int flag = start;
        // The leading :: reaches the global function, which this method's own name would hide. It
        // has to return 0, since any other value makes sqlite3_exec stop the query. With no
        // columns the arrays have no elements to read.
        QCOMPARE(::rowExistsCallback(&flag, int(values.size()), values.data(), names.data()), 0);
        QCOMPARE(flag, expected);
    }

    // Leaving the scope of a DbOperation ends its transaction: by default with a commit, after
    // rollback() with nothing stored. The inner braces matter, because the checks need that end to
    // have happened.
    void frameCommitsOrRollsBackAndAlwaysUnlocks()
    {
        TempDb db;
        DbPaths paths(db);
        {
            DbOperation op;
            QVERIFY(op.isOpen());
            QCOMPARE(Statement(op.db(), "INSERT INTO dp_sys_config (name) VALUES ('kept')").run(), SQLITE_OK);
        }
        QVERIFY(dbMutexFree());
        {
            DbOperation op;
            QCOMPARE(Statement(op.db(), "INSERT INTO dp_sys_config (name) VALUES ('undone')").run(), SQLITE_OK);
            op.rollback();
        }
        QVERIFY(dbMutexFree());
        QCOMPARE(TempDb::query(db.mainPath(), "SELECT name FROM dp_sys_config"), QStringList{"kept"});
    }

    // A batch: the operations inside share one transaction, one that fails undoes only
    // its own writes, other threads wait for the whole batch, and its end releases all.
    void batchIsOneTransactionOfSavepoints()
    {
        TempDb db;
        DbPaths paths(db);
        // Makes one insert fail on demand: the name 'bad' is refused, other names pass.
        QVERIFY(TempDb::addFailingTrigger(db.mainPath(), "BEFORE INSERT ON dp_sys_config WHEN new.name = 'bad'"));
        {
            DbBatch batch;
            QVERIFY(batch.isOpen());
            {
                DbOperation op;
                QCOMPARE(Statement(op.db(), "INSERT INTO dp_sys_config (name) VALUES ('first')").run(), SQLITE_OK);
            }
            {
                DbOperation op;
                QCOMPARE(Statement(op.db(), "INSERT INTO dp_sys_config (name) VALUES ('undone')").run(), SQLITE_OK);
                // Only this statement is refused; 'undone' was written successfully before it. It
                // takes the rollback below to remove that row as well, while 'first' from the
                // earlier operation stays.
                QVERIFY(Statement(op.db(), "INSERT INTO dp_sys_config (name) VALUES ('bad')").run() != SQLITE_OK);
                op.rollback();
            }
            {
                DbOperation op;
                QCOMPARE(Statement(op.db(), "INSERT INTO dp_sys_config (name) VALUES ('last')").run(), SQLITE_OK);
            }
            // Nothing is in the file before the batch commits, and other threads wait.
            QCOMPARE(mutexFreeSeenFromAnotherThread(), std::optional<bool>(false));
            // commit() returns false on success, hence the negation.
            QVERIFY(!batch.commit(__PRETTY_FUNCTION__, __LINE__));
        }
        QVERIFY(dbMutexFree());
        // 'first' and 'last' come from operations that ended normally, and 'undone' went with its
        // own rollback. Ordering by rowid also shows they were stored in the order written.
        QCOMPARE(TempDb::query(db.mainPath(), "SELECT name FROM dp_sys_config ORDER BY rowid"),
                 (QStringList{"first", "last"}));

        // A table operation of the program inside a batch, and no second batch inside one.
        {
            DbBatch batch;
            QVERIFY(batch.isOpen());
            // A second batch on the same thread does not open, and its end must not disturb the
            // outer one: the insert below still succeeds and is stored.
            DbBatch inner;
            QVERIFY(!inner.isOpen());
            SysConfigInfo row{};
            std::strcpy(row.name, "g");
            std::strcpy(row.key, "k");
            std::strcpy(row.value, "v");
            // No commit() follows. The value is found in the file afterwards, so leaving the scope
            // commits a batch that was not committed explicitly.
            QCOMPARE(SysConfigTable().insertOne(row), 0);
        }
        QVERIFY(dbMutexFree());
        QCOMPARE(TempDb::query(db.mainPath(), "SELECT value FROM dp_sys_config WHERE name = 'g'"), QStringList{"v"});
    }

    // Both outcomes give false, but they differ in what is printed: a row that is simply absent is
    // silent, while a failed query reports itself.
    void existenceCheckFailureCountsAsMissing()
    {
        TempDb db;
        DbPaths paths(db);
        DbOperation op;
        Statement found(op.db(), "SELECT name FROM dp_sys_config WHERE name = ?");
        found.bindText("none");
        Statement broken(op.db(), "SELECT name FROM dp_no_such_table WHERE name = ?");
        StdoutCapture out;
        QVERIFY(!rowExists(found, __PRETTY_FUNCTION__, __LINE__));
        QVERIFY(out.text().isEmpty());
        // The optional last argument is the format of the message; its %s receives SQLite's error
        // text, as the check for "no such table" shows.
        QVERIFY(!rowExists(broken, __PRETTY_FUNCTION__, __LINE__, "check error: %s !\n"));
        QVERIFY(out.text().contains("dp_no_such_table"));
        QVERIFY(out.text().contains("check error: no such table"));
    }

    void columnsAreReadByName()
    {
        // A file whose table declares the columns in another order still reads right.
        QTemporaryDir dir;
        const QString path = dir.path() + "/Velstro.db";
        // The columns are declared as value, key, name. Code that took the first column for the
        // name would read 'v' where 'g' is expected.
        QCOMPARE(TempDb::exec(path, "CREATE TABLE dp_sys_config (value TEXT, \"key\" TEXT, name TEXT);"
                                    "INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('g', 'k', 'v');"),
                 SQLITE_OK);
        DbPaths paths(path, dir.path() + "/log.db");
        std::vector<SysConfigInfo> list;
        QCOMPARE(SysConfigTable().getList("g", list), 0);
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list[0].name, "g");
        QCOMPARE(list[0].key, "k");
        QCOMPARE(list[0].value, "v");
    }

    void textIsCutToCapacity()
    {
        TempDb db;
        DbPaths paths(db);
        DbOperation op;
        Statement query(op.db(), "SELECT 'abcdef' AS t, NULL AS n");
        QCOMPARE(query.step(), SQLITE_ROW);
        char field[4];
        // Filled with 'x' so that the terminator can only come from textValue: 'abcdef' in a field
        // of 4 has to become 'abc' and a zero byte.
        std::memset(field, 'x', sizeof field);
        query.textValue("t", field, sizeof field);
        // The explicit length of 4 brings the terminator into the comparison; as a plain C string
        // it would be left out.
        QCOMPARE(QByteArray(field, 4), QByteArray("abc\0", 4));
        char empty[4] = {};
        query.textValue("n", empty, sizeof empty);
        QCOMPARE(empty[0], '\0');
        QVERIFY(query.isNull("n"));
    }

    // The size passed to bindText is the capacity of the field, with its last byte reserved for a
    // terminator. Four letters without one are therefore stored as 'abc', and nothing beyond the
    // array is read.
    void unterminatedFieldIsStoredCutToCapacity()
    {
        TempDb db;
        DbPaths paths(db);
        {
            DbOperation op;
            const char field[4] = {'a', 'b', 'c', 'd'}; // no terminator
            Statement insert(op.db(), "INSERT INTO dp_sys_config (name) VALUES (?)");
            insert.bindText(field, sizeof field);
            QCOMPARE(insert.run(), SQLITE_OK);
        }
        QCOMPARE(TempDb::query(db.mainPath(), "SELECT name FROM dp_sys_config"), QStringList{"abc"});
    }

    void qualifiedName_data()
    {
        QTest::addColumn<QString>("pretty");
        QTest::addColumn<QString>("name");
        QTest::newRow("member") << "int SQLiteDB::SysConfigTable::insertOne(const SysConfigInfo&)"
                                << "SQLiteDB::SysConfigTable::insertOne";
        // The return type contains spaces of its own, so the name cannot be found by cutting at
        // the first space: that would start in the middle of the template arguments.
        QTest::newRow("template return") << "std::vector<int, std::allocator<int> > SQLiteDB::X::f(int)"
                                         << "SQLiteDB::X::f";
        // A constructor has no return type, so the name starts at the beginning of the text.
        QTest::newRow("no return type") << "SQLiteDB::X::X()" << "SQLiteDB::X::X";
    }
    void qualifiedName()
    {
        QFETCH(QString, pretty);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(SQLiteDB::qualifiedName(pretty.toUtf8().constData())), name);
    }

    void reportHeaderThenDetail()
    {
        StdoutCapture out;
        // The first argument is shortened to its qualified name and joined with the line number in
        // the header; the rest is formatted as with printf.
        SQLiteDB::report("int SQLiteDB::T::op(int)", 42, "SQL:%s\n", "SELECT ?");
        QCOMPARE(out.text(), QByteArray("[SQLiteDB::T::op:42 error:] SQL:SELECT ?\n"));
    }

    // The second open is expected to abort the process, so it is made in a forked child and the
    // parent examines how that child ended.
    void nestedOpenAbortsInDebugBuilds()
    {
#ifdef NDEBUG
        QSKIP("the nested-open check exists in Debug builds only");
#else
        TempDb db;
        DbPaths paths(db);
        // Output still buffered at the fork would exist in both processes and could be printed
        // twice.
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child holds the database and opens it again on the same thread.
            const int devnull = ::open("/dev/null", O_WRONLY);
            // Keeps the expected abort message out of the test's own output.
            dup2(devnull, 2);
            openDatabase();
            openDatabase();
            // Reached only if the second open returned. It ends the child without running exit
            // handlers or destructors copied from the parent, and a normal exit then fails the
            // signal check.
            _exit(0);
        }
        int status = 0;
        pid_t done = 0;
        // Polls for at most 500 times 10 ms, about 5 seconds, since a second open that waits on
        // its own lock would never end.
        for (int i = 0; i < 500 && done == 0; ++i) {
            done = waitpid(child, &status, WNOHANG);
            if (done == 0)
                QTest::qWait(10);
        }
        if (done == 0) {
            // The hung child is killed and then waited for, so it neither runs on nor stays behind
            // as a zombie.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            QFAIL("a nested open hung instead of aborting");
        }
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGABRT);
#endif
    }
};

QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_dbconnection.moc"
