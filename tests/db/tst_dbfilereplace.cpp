// Database files from another computer: what may replace the main or the log database,
// what is refused, and that a refused file leaves the old one byte for byte.
#include "db/dbconnection.h"
#include "db/dbfilecheck.h"
#include "db/dbfilereplace.h"

#include "dbtestutil.h"
#include "hotjournal.h"
#include "logcapture.h"
#include "peerdbfiles.h"
#include "tempdb.h"
#include "threadcpu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace SQLiteDB;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Where each case starts from before its SQL runs.
enum Base { MainSchema, LogSchema, EmptyFile, Garbage };

// A main-schema file with rows enough for several pages after the schema, whose last
// page is then scrambled: the schema reads, quick_check does not pass.
bool makeDamaged(const QString &path)
{
    if (!PeerDbFiles::makeFromMainSchema(path,
                                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                         "INSERT INTO dp_user (id, name) SELECT i, 'user ' || i FROM n;"))
        return false;
    QByteArray bytes = readAll(path);
    const int page = 4096;
    if (bytes.size() < 8 * page)
        return false;
    for (int i = bytes.size() - page; i < bytes.size() - page + 64; ++i)
        bytes[i] = char(bytes[i] ^ 0xA5);
    return writeAll(path, bytes);
}

} // namespace

Q_DECLARE_METATYPE(Base)

class TestDbFileReplace : public QObject
{
    Q_OBJECT

    QTemporaryDir m_peer;
    QString peerPath() const { return m_peer.path() + "/peer.db"; }

    bool makePeer(Base base, const QString &sql)
    {
        QFile::remove(peerPath());
        switch (base) {
        case MainSchema: return PeerDbFiles::makeFromMainSchema(peerPath(), sql);
        case LogSchema:
            return TempDb::createFromSchema(peerPath(), TempDb::logSchemaPath())
                   && (sql.isEmpty() || TempDb::exec(peerPath(), sql) == SQLITE_OK);
        case EmptyFile: return TempDb::exec(peerPath(), sql) == SQLITE_OK;
        case Garbage: {
            // A header as SQLite writes it (4096-byte pages, rollback journal) over garbage.
            QByteArray bytes(8192, '\x7f');
            bytes.replace(0, 20, QByteArray("SQLite format 3\0\x10\0\1\1", 20));
            return writeAll(peerPath(), bytes);
        }
        }
        return false;
    }

    // Files of the database folder other than the two databases: copies left behind.
    static QStringList leftovers(const QString &dir)
    {
        QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        names.removeAll("Velstro.db");
        names.removeAll("Velstro_Log.db");
        return names;
    }

private slots:
    void initTestCase() { QVERIFY(m_peer.isValid()); }

    // A file of an older client holds none of the lookups' indexes, and a file from
    // elsewhere may hold an index of our name that indexes something else: each gets the
    // client's indexes before it replaces ours (one line), and at start as the live file
    // (one line); an object of another kind under an index's name is left as it is.
    void ownIndexesMade_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("made");
        QTest::newRow("none of them") << "SELECT 'DROP INDEX ' || name || ';' FROM sqlite_master WHERE type = 'index' "
                                         "AND sql IS NOT NULL" << -2;
        QTest::newRow("the steps' index on another column")
            << "SELECT 'DROP INDEX dp_source_plan_source; CREATE INDEX dp_source_plan_source ON dp_source_plan (time);'"
            << 1;
        QTest::newRow("renamed with its table, in upper case")
            << "SELECT 'ALTER TABLE dp_source_plan RENAME TO x; ALTER TABLE x RENAME TO DP_SOURCE_PLAN;'" << 0;
        QTest::newRow("a table of an index's name")
            << "SELECT 'DROP INDEX dp_user_name; CREATE TABLE DP_USER_NAME (a);'" << 0;
    }
    void ownIndexesMade()
    {
        QFETCH(QString, sql);
        QFETCH(int, made);
        // The case's statements, written by a query over the schema itself.
        QTemporaryDir dir;
        const QString probe = dir.path() + "/schema.db";
        QVERIFY(TempDb::createFromSchema(probe, TempDb::mainSchemaPath()));
        const QString statements = TempDb::query(probe, sql).join(QString());
        const int own = TempDb::query(probe, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")
                            .value(0)
                            .toInt();
        const int expected = made == -2 ? own : made;
        const QString plan = "EXPLAIN QUERY PLAN SELECT sub_source_id FROM dp_source_plan WHERE source_id = 'p' "
                             "ORDER BY sort";
        const auto usesStepIndex = [&plan](const QString &path) {
            QString details;
            sqlite3 *db = nullptr;
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
                && sqlite3_prepare_v2(db, plan.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW)
                    details += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))) + ';';
            }
            sqlite3_finalize(stmt);
            sqlite3_close(db);
            return details;
        };
        for (bool atStart : {false, true}) {
            FreshDb db;
            QVERIFY(db.files.isValid());
            QVERIFY(makePeer(MainSchema, statements));
            LogCapture log;
            if (atStart) {
                QVERIFY(QFile::remove(db.mainPath()) && QFile::copy(peerPath(), db.mainPath()));
                readyLiveDatabase(db.mainPath(), DbSchema::Main);
            } else {
                QCOMPARE(SQLiteDB::replaceMainDatabase(peerPath()), 0);
            }
            QVERIFY(dbMutexFree());
            QCOMPARE(log.count(QStringLiteral("lacked %1 of the client's %2 indexes").arg(expected).arg(own)),
                     expected > 0 ? 1 : 0);
            QVERIFY2(usesStepIndex(db.mainPath()).contains("USING INDEX dp_source_plan_source (source_id=?)"),
                     qPrintable(usesStepIndex(db.mainPath())));
            const bool table = QByteArray(QTest::currentDataTag()).contains("a table");
            QCOMPARE(log.count("cannot be made"), table ? 1 : 0);
            QCOMPARE(db.mainRows("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")
                         .value(0)
                         .toInt(),
                     table ? own - 1 : own);
        }
    }

    void replaceMainDatabase_data()
    {
        QTest::addColumn<Base>("base");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reason");
        QTest::newRow("sound") << MainSchema << PeerDbFiles::shapeSql(PeerDbFiles::Sound) << 0 << QString();
        QTest::newRow("newer client: more tables, columns and indexes")
            << MainSchema
            << PeerDbFiles::shapeSql(PeerDbFiles::Sound)
                   + "ALTER TABLE dp_wall ADD COLUMN tilt INTEGER DEFAULT 0;"
                     "CREATE TABLE dp_future (id INTEGER PRIMARY KEY, note TEXT);"
                     "CREATE INDEX dp_future_note ON dp_future (note);"
            << 0 << QString();
        QTest::newRow("view in place of dp_sys_config")
            << MainSchema << PeerDbFiles::shapeSql(PeerDbFiles::LoopingView) << 3
            << "it holds the view \"dp_sys_config\"";
        QTest::newRow("trigger on dp_wall_window")
            << MainSchema << PeerDbFiles::shapeSql(PeerDbFiles::WipingTrigger) << 3
            << "it holds the trigger \"dp_wall_window_added\"";
        QTest::newRow("none of the client's tables")
            << EmptyFile << PeerDbFiles::shapeSql(PeerDbFiles::ForeignTables) << 3 << "is missing";
        QTest::newRow("a column missing") << MainSchema << "ALTER TABLE dp_wall DROP COLUMN hz;" << 3
                                          << "the table \"dp_wall\" lacks the column \"hz\"";
        QTest::newRow("virtual table in place of dp_user")
            << MainSchema
            << "DROP TABLE dp_user; CREATE VIRTUAL TABLE dp_user USING fts5(id, name, pwd, token, gen_time, "
               "login_time, last_login_time, login_cnt);"
            << 3 << "it holds the virtual table \"dp_user\"";
        // Names as SQLite matches them: ASCII letters in any case, nothing more.
        QTest::newRow("window table in upper case")
            << MainSchema
            << PeerDbFiles::shapeSql(PeerDbFiles::Sound)
                   + "ALTER TABLE dp_wall_window RENAME TO spelled; ALTER TABLE spelled RENAME TO DP_WALL_WINDOW;"
            << 0 << QString();
        QTest::newRow("a table spelled with the Kelvin sign")
            << MainSchema << QString::fromUtf8("ALTER TABLE dp_grid_mark RENAME TO \"dp_grid_mar\u212A\";") << 3
            << "the table \"dp_grid_mark\" is missing";
        QTest::newRow("a column spelled with the Kelvin sign")
            << MainSchema << QString::fromUtf8("ALTER TABLE dp_sys_config RENAME COLUMN \"key\" TO \"\u212Aey\";") << 3
            << "the table \"dp_sys_config\" lacks the column \"key\"";
        QTest::newRow("write-ahead log") << MainSchema << "PRAGMA journal_mode=WAL;" << 3 << "write-ahead";
        QTest::newRow("the log database") << LogSchema << QString() << 3 << "is missing";
        QTest::newRow("header over garbage") << Garbage << QString() << 3 << "its schema cannot be read";
    }
    void replaceMainDatabase()
    {
        QFETCH(Base, base);
        QFETCH(QString, sql);
        QFETCH(int, result);
        QFETCH(QString, reason);

        FreshDb db;
        QVERIFY(db.files.isValid());
        QVERIFY(makePeer(base, sql));
        const QByteArray before = readAll(db.mainPath());

        LogCapture log;
        QCOMPARE(SQLiteDB::replaceMainDatabase(peerPath()), result);
        QVERIFY(dbMutexFree());
        QCOMPARE(leftovers(db.files.dir()), QStringList());
        if (result == 0) {
            QCOMPARE(readAll(db.mainPath()), readAll(peerPath()));
            QCOMPARE(db.mainRows("SELECT value FROM dp_sys_config WHERE \"key\" = 'marker'"), QStringList{"sound"});
            QCOMPARE(log.count("replaceMainDatabase: "), 0);
        } else {
            QCOMPARE(readAll(db.mainPath()), before);
            QCOMPARE(log.count("replaceMainDatabase: "), 1);
            QVERIFY2(log.contains(reason), qPrintable(log.lines().join('\n')));
        }
    }

    void damagedPagesFailTheQuickCheck()
    {
        FreshDb db;
        QVERIFY(makeDamaged(peerPath()));
        const QByteArray before = readAll(db.mainPath());
        LogCapture log;
        QCOMPARE(SQLiteDB::replaceMainDatabase(peerPath()), 3);
        QCOMPARE(readAll(db.mainPath()), before);
        QVERIFY2(log.contains("quick_check"), qPrintable(log.lines().join('\n')));
    }

    // The log database is judged against its own schema.
    void logDatabaseAgainstItsOwnSchema()
    {
        FreshDb db;
        const QByteArray before = readAll(db.logPath());

        QVERIFY(PeerDbFiles::make(peerPath(), PeerDbFiles::Sound));
        DatabaseReplacement wrong(db.logPath(), DbSchema::Log);
        QVERIFY(!wrong.prepareFrom(peerPath()));
        QCOMPARE(wrong.problem(), QString("the table \"dp_op_log\" is missing"));
        QCOMPARE(wrong.install(), 3);
        QCOMPARE(readAll(db.logPath()), before);

        QVERIFY(makePeer(LogSchema, "INSERT INTO dp_op_log (id, action) VALUES (1, 'from the peer');"));
        DatabaseReplacement right(db.logPath(), DbSchema::Log);
        QVERIFY2(right.prepareFrom(peerPath()), qPrintable(right.problem()));
        QCOMPARE(right.install(), 0);
        QCOMPARE(TempDb::query(db.logPath(), "SELECT action FROM dp_op_log"), QStringList{"from the peer"});
        QCOMPARE(leftovers(db.files.dir()), QStringList());
    }

    // A prepared copy that is never installed goes with its object; the target stays.
    void abandonedCopyIsRemoved()
    {
        FreshDb db;
        const QByteArray before = readAll(db.mainPath());
        QVERIFY(PeerDbFiles::make(peerPath(), PeerDbFiles::Sound));
        {
            DatabaseReplacement file(db.mainPath(), DbSchema::Main);
            QVERIFY(file.prepareFrom(peerPath()));
            QCOMPARE(leftovers(db.files.dir()).size(), 1);
        }
        QCOMPARE(leftovers(db.files.dir()), QStringList());
        QCOMPARE(readAll(db.mainPath()), before);
    }

    // Copies a close left while a received file was being prepared (named as the program
    // names them, one with the journal its indexing left) are removed at the start with one
    // line per live file; names that only resemble them, a link and a folder at such a
    // name, and what the link leads to, stay.
    void copiesLeftByAnEarlierRunAreRemovedAtStart()
    {
        FreshDb db;
        const QString dir = db.files.dir();
        QStringList stale;
        for (const QString &live : {db.mainPath(), db.logPath()}) {
            // As many as make every kind of character the names take likely to appear.
            for (int i = 0; i < 20; ++i) {
                QTemporaryFile copy(QFileInfo(live).absolutePath() + "/." + QFileInfo(live).fileName() + ".XXXXXX");
                QVERIFY(copy.open());
                copy.setAutoRemove(false);
                QVERIFY(copy.write(QByteArray(1000, 'c')) == 1000);
                stale << QFileInfo(copy.fileName()).fileName();
            }
        }
        QVERIFY(writeAll(dir + "/" + stale.first() + "-journal", "journal"));
        stale << stale.first() + "-journal";
        const QStringList foreign{".Velstro.db.notes", "Velstro.db.abc123", ".Velstro.db.abc123.bak",
                                  "x.Velstro.db.abc123", ".Velstro.db.ab_123", ".Velstro.db.abc1234",
                                  ".Other.db.abc123"};
        for (const QString &name : foreign)
            QVERIFY(writeAll(dir + "/" + name, "kept"));
        QVERIFY(writeAll(m_peer.path() + "/elsewhere.db", "elsewhere"));
        QVERIFY(QFile::link(m_peer.path() + "/elsewhere.db", dir + "/.Velstro.db.LINK01"));
        QVERIFY(QDir().mkdir(dir + "/.Velstro.db.DIR001"));
        QVERIFY(writeAll(dir + "/.Velstro.db.DIR001/x", "kept"));

        LogCapture log;
        readyLiveDatabase(db.mainPath(), DbSchema::Main, false);
        readyLiveDatabase(db.logPath(), DbSchema::Log, false);
        for (const QString &name : stale)
            QVERIFY2(!QFileInfo::exists(dir + "/" + name), qPrintable(name));
        for (const QString &name : foreign)
            QCOMPARE(readAll(dir + "/" + name), QByteArray("kept"));
        QVERIFY(QFileInfo(dir + "/.Velstro.db.LINK01").isSymLink());
        QCOMPARE(readAll(m_peer.path() + "/elsewhere.db"), QByteArray("elsewhere"));
        QCOMPARE(readAll(dir + "/.Velstro.db.DIR001/x"), QByteArray("kept"));
        QCOMPARE(log.count("database: removed 21 unfinished copies an earlier run left beside " + db.mainPath()), 1);
        QCOMPARE(log.count("database: removed 20 unfinished copies an earlier run left beside " + db.logPath()), 1);
        QCOMPARE(log.count("unfinished copies"), 2);
        QCOMPARE(db.mainRows("PRAGMA quick_check"), QStringList{"ok"});

        // Nothing left to say at the next start.
        readyLiveDatabase(db.mainPath(), DbSchema::Main, false);
        QCOMPARE(log.count("unfinished copies"), 2);
        QFile::remove(dir + "/.Velstro.db.LINK01");
    }

    // Opened as a peer's file, nothing stored in it runs: the endless view answers with
    // an error at once instead of spinning.
    void peerFileOpensGuarded()
    {
        QVERIFY(PeerDbFiles::make(peerPath(), PeerDbFiles::LoopingView));
        sqlite3 *db = openPeerDatabase(peerPath());
        QVERIFY(db);
        int defensive = -1, trusted = -1;
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
        QCOMPARE(defensive, 1);
        QCOMPARE(trusted, 0);
        // In CPU time of this thread: a spin costs it, a loaded machine does not.
        const qint64 startUs = threadCpuUs();
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM dp_sys_config", -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        QVERIFY(rc != SQLITE_OK && rc != SQLITE_ROW);
        QVERIFY(threadCpuUs() - startUs < 5000 * 1000);
    }

    // Every connection of the program to its files runs defensive with the schema
    // untrusted: the schema itself cannot be written through it.
    void liveConnectionsAreGuarded_data()
    {
        QTest::addColumn<bool>("log");
        QTest::newRow("main") << false;
        QTest::newRow("log") << true;
    }
    void liveConnectionsAreGuarded()
    {
        QFETCH(bool, log);
        FreshDb files;
        QCOMPARE(log ? openLogDatabase() : openDatabase(), 0);
        sqlite3 *db = log ? g_SqliteLogDb : g_SqliteDb;
        int defensive = -1, trusted = -1;
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
        const int rc = sqlite3_exec(db, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = sql", nullptr, nullptr, nullptr);
        if (log)
            closeLogDatabase();
        else
            closeDatabase();
        QCOMPARE(defensive, 1);
        QCOMPARE(trusted, 0);
        QVERIFY(rc != SQLITE_OK);
    }

    // Files SQLite would read beside the replaced file as part of the new one are gone
    // after the swap, whether the old file is still there or not: a hot journal of the
    // old file never plays into the new one.
    void staleFilesBesideTheTarget_data()
    {
        QTest::addColumn<bool>("targetThere");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("hot journal, old file there") << true << "-journal";
        QTest::newRow("hot journal, no old file") << false << "-journal";
        QTest::newRow("write-ahead log and index") << false << "-wal";
        QTest::newRow("super-journal") << false << "-mj0A1B2C9D3";
    }
    void staleFilesBesideTheTarget()
    {
        QFETCH(bool, targetThere);
        QFETCH(QString, suffix);
        FreshDb db;
        QCOMPARE(db.mainExec("INSERT INTO dp_wall (id, name) VALUES (1, 'hall')"), 0);
        QString why;
        const QByteArray journal = HotJournal::make(db.mainPath(), &why);
        QVERIFY2(!journal.isEmpty(), qPrintable(why));
        // The same file comes back: the one whose pages the journal fits.
        QFile::remove(peerPath());
        QVERIFY(QFile::copy(db.mainPath(), peerPath()));
        if (!targetThere)
            QVERIFY(QFile::remove(db.mainPath()));
        QVERIFY(writeAll(db.mainPath() + suffix, suffix == "-journal" ? journal : QByteArray(4096, '\x5a')));
        if (suffix == "-wal")
            QVERIFY(writeAll(db.mainPath() + "-shm", QByteArray(32768, '\0')));

        DatabaseReplacement file(db.mainPath(), DbSchema::Main);
        QVERIFY2(file.prepareFrom(peerPath()), qPrintable(file.problem()));
        QCOMPARE(file.install(), 0);
        const QStringList beside = leftovers(db.files.dir());
        QCOMPARE(HotJournal::plantedState(db.mainPath()), QString("|hall|0"));
        QCOMPARE(db.mainRows("PRAGMA quick_check"), QStringList{"ok"});
        QCOMPARE(beside, QStringList());
    }

    // What is no plain file at a companion name of the target (a folder, a link, a fifo)
    // fails the old file's lock and every use of the new one: it goes aside, renamed
    // beside the target with one line, never deleted, and the replacement is installed.
    void oddThingsBesideTheTarget_data()
    {
        QTest::addColumn<bool>("targetThere");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder at the journal's name") << true << "-journal" << "folder";
        QTest::newRow("folder at the journal's name, no old file") << false << "-journal" << "folder";
        QTest::newRow("folder at the write-ahead log's name") << true << "-wal" << "folder";
        QTest::newRow("link to a folder at the journal's name") << true << "-journal" << "link";
        QTest::newRow("fifo at the journal's name") << true << "-journal" << "fifo";
    }
    void oddThingsBesideTheTarget()
    {
        QFETCH(bool, targetThere);
        QFETCH(QString, suffix);
        QFETCH(QString, kind);
        FreshDb db;
        QVERIFY(makePeer(MainSchema, "INSERT INTO dp_wall (id, name) VALUES (1, 'from the peer')"));
        if (!targetThere)
            QVERIFY(QFile::remove(db.mainPath()));
        const QString odd = db.mainPath() + suffix;
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(odd));
            QVERIFY(writeAll(odd + "/x", "kept"));
        } else if (kind == "link") {
            QVERIFY(QDir().mkdir(m_peer.path() + "/elsewhere"));
            QVERIFY(QFile::link(m_peer.path() + "/elsewhere", odd));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
        }
        auto tidy = qScopeGuard([&] { QDir(m_peer.path() + "/elsewhere").removeRecursively(); });

        LogCapture log;
        DatabaseReplacement file(db.mainPath(), DbSchema::Main);
        QVERIFY2(file.prepareFrom(peerPath()), qPrintable(file.problem()));
        QCOMPARE(file.install(), 0);
        QCOMPARE(db.mainRows("SELECT name FROM dp_wall"), QStringList{"from the peer"});
        QCOMPARE(db.mainExec("INSERT INTO dp_wall (id, name) VALUES (2, 'written after')"), 0);
        QVERIFY(!QFileInfo(odd).exists() && !QFileInfo(odd).isSymLink());
        const QStringList aside = QDir(db.files.dir())
                                      .entryList({QFileInfo(odd).fileName() + ".aside-*"},
                                                 QDir::AllEntries | QDir::System | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
        if (kind == "folder")
            QCOMPARE(readAll(db.files.dir() + "/" + aside.first() + "/x"), QByteArray("kept"));
        QCOMPARE(log.count("moved aside"), 1);
    }
};

QTEST_GUILESS_MAIN(TestDbFileReplace)
#include "tst_dbfilereplace.moc"
