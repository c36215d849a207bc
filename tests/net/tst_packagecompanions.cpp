// Project packages that carry a file SQLite keeps beside a database (a rollback journal,
// a write-ahead log and its index, a super-journal), or name one as a folder: never
// written, whatever the spelling, folder or package type, so no package changes or blinds
// a live database past the checked replacement; ordinary files of the same packages are
// written as before. And what a start does with a live file: what is no plain file at a
// companion name goes aside, stored code the client does not make is dropped.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbconnection.h"
#include "db/wallwindowtable.h"
#include "net/dataserver.h"

#include "hotjournal.h"
#include "logcapture.h"
#include "packagebuilder.h"
#include "packagepush.h"
#include "tempdb.h"
#include "testenv.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>

namespace {

const char kLive[] = "Resources/data/database/Velstro.db";

QStringList tree(const QString &root)
{
    QStringList out = fileTree(root).values();
    out.sort();
    return out;
}

QString folderOfType(int type)
{
    switch (type) {
    case 2: return QStringLiteral("Resources/data/Project/config/en");
    case 3: return QStringLiteral("Resources/data/assets/img");
    default: return QStringLiteral("Resources/data");
    }
}

} // namespace

class TestPackageCompanions : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<DataServer> m_server;
    quint16 m_port = 0;

    QString work(const QString &relative) const { return m_env->path(relative); }

    bool push(const QByteArray &bytes) { return pushPackage(*m_server, m_port, bytes); }

    // What a restart does to the live file: the program's connection opens it again
    // and reads it (SQLite plays a hot journal lying beside it at that first read).
    static bool reopenLive()
    {
        if (openDatabase() != 0)
            return false;
        const bool read = sqlite3_exec(g_SqliteDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr)
                          == SQLITE_OK;
        closeDatabase();
        return read;
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        QVERIFY(GlobalData::instance()->checkDbFiles());
        UIData::instance()->setLanguage(2); // English page folder
        QCOMPARE(TempDb::exec(work(kLive), "INSERT INTO dp_wall (id, name) VALUES (1, 'hall')"), 0);
    }
    void cleanupTestCase()
    {
        g_dbFilePath[0] = '\0';
        g_logDbFilePath[0] = '\0';
        m_env.reset();
    }
    void init()
    {
        m_server = std::make_unique<DataServer>();
        m_server->setPort(0);
        m_server->openServer();
        QVERIFY(m_server->isListening());
        m_port = m_server->serverPort();
    }
    void cleanup()
    {
        m_server.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The journal is a real hot journal: beside a copy of the live file, the copy's next
    // open plays it and the plant is there.
    void theJournalPlants()
    {
        QString why;
        const QByteArray journal = HotJournal::make(work(kLive), &why);
        QVERIFY2(!journal.isEmpty(), qPrintable(why));
        QTemporaryDir dir;
        const QString copy = dir.path() + "/Velstro.db";
        QVERIFY(QFile::copy(work(kLive), copy));
        QCOMPARE(HotJournal::plantedState(copy), QString("|hall|0"));
        QVERIFY(writeFile(copy + "-journal", journal));
        QCOMPARE(HotJournal::plantedState(copy), QString("planted|renamed|1"));
        QCOMPARE(TempDb::query(copy, "PRAGMA quick_check"), QStringList{"ok"});
    }

    // The journal package, then a restart: the live file holds nothing of the plant,
    // and the package's ordinary file is written.
    void journalPackageThenRestart()
    {
        QString why;
        const QByteArray journal = HotJournal::make(work(kLive), &why);
        QVERIFY2(!journal.isEmpty(), qPrintable(why));
        auto tidy = qScopeGuard([&] { QFile::remove(work("Resources/data/database/notes.txt")); });
        LogCapture log;
        QVERIFY(push(PackageBuilder(4)
                         .add("database/Velstro.db-journal", journal)
                         .add("database/notes.txt", "ordinary")
                         .bytes()));
        const bool journalBeside = QFile::exists(work(kLive) + "-journal");
        QCOMPARE(readFile(work("Resources/data/database/notes.txt")), QByteArray("ordinary"));

        QVERIFY(GlobalData::instance()->checkDbFiles());
        QVERIFY(reopenLive());
        QCOMPARE(HotJournal::plantedState(work(kLive)), QString("|hall|0"));
        QCOMPARE(TempDb::query(work(kLive), "PRAGMA quick_check"), QStringList{"ok"});
        QVERIFY(!journalBeside);
        QCOMPARE(log.count("DataServer: entry \"database/Velstro.db-journal\" refused"), 1);
    }

    // Each companion name, in every spelling, folder and package type: refused with one
    // line and nothing made for it; the package's ordinary file is still written. Names
    // that only look alike are ordinary files.
    void companionNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("refused");

        QTest::newRow("journal") << 4 << QByteArray("database/Velstro.db-journal") << true;
        QTest::newRow("write-ahead log") << 4 << QByteArray("database/Velstro.db-wal") << true;
        QTest::newRow("its index") << 4 << QByteArray("database/Velstro.db-shm") << true;
        QTest::newRow("super-journal") << 4 << QByteArray("database/Velstro.db-mj1A2B3C9D4") << true;
        QTest::newRow("upper-case suffix") << 4 << QByteArray("database/Velstro.db-JOURNAL") << true;
        QTest::newRow("upper-case name") << 4 << QByteArray("database/VELSTRO.DB-WAL") << true;
        QTest::newRow("nested folder") << 4 << QByteArray("database/old/Velstro.db-journal") << true;
        QTest::newRow("top of the data folder") << 4 << QByteArray("Velstro.db-journal") << true;
        QTest::newRow("log database journal") << 4 << QByteArray("database/Velstro_Log.db-journal") << true;
        QTest::newRow("log database wal, mixed case") << 4 << QByteArray("database/velstro_log.DB-Wal") << true;
        QTest::newRow("picture package") << 3 << QByteArray("Velstro.db-journal") << true;
        QTest::newRow("picture package, sub-folder") << 3 << QByteArray("icons/Velstro_Log.db-shm") << true;
        QTest::newRow("page package") << 2 << QByteArray("Velstro.db-wal") << true;
        // A folder of a companion's name would blind the database as surely as a file.
        QTest::newRow("journal's name as a folder") << 4 << QByteArray("database/Velstro.db-journal/x") << true;
        QTest::newRow("journal's name as a folder, nothing in it") << 4 << QByteArray("database/Velstro.db-journal/")
                                                                   << true;
        QTest::newRow("write-ahead log's name as a folder") << 4 << QByteArray("database/Velstro.db-wal/x") << true;
        QTest::newRow("deeper, upper case") << 4 << QByteArray("a/VELSTRO.DB-SHM/b/c") << true;
        QTest::newRow("picture package, folder") << 3 << QByteArray("Velstro_Log.db-journal/x.png") << true;
        QTest::newRow("a folder named like a journal's copy") << 4 << QByteArray("database/Velstro.db-journal.d/x")
                                                              << false;
        QTest::newRow("another file's journal") << 4 << QByteArray("database/notes-journal") << false;
        QTest::newRow("a journal's copy") << 4 << QByteArray("database/Velstro.db-journal.txt") << false;
        QTest::newRow("no hex after -mj") << 4 << QByteArray("database/Velstro.db-mjz") << false;
        QTest::newRow("a database's copy") << 4 << QByteArray("database/Velstro.db.bak") << false;
    }
    void companionNames()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, name);
        QFETCH(bool, refused);

        const QString folder = folderOfType(type);
        const QString file = folder + "/" + QString::fromUtf8(name);
        const QString control = folder + "/control.txt";
        // Folders the name would make, so a failing row leaves none for the next.
        QStringList madeFolders;
        const QStringList parts = QString::fromUtf8(name).split('/', Qt::SkipEmptyParts);
        for (int n = 1; n < parts.size(); ++n) {
            const QString level = work(folder + "/" + parts.mid(0, n).join('/'));
            if (!QFileInfo::exists(level))
                madeFolders.prepend(level);
        }
        if (name.endsWith('/'))
            madeFolders.prepend(work(file));
        auto tidy = qScopeGuard([&] {
            QFile::remove(work(control));
            QFile::remove(work(file));
            for (const QString &level : madeFolders)
                QDir(level).removeRecursively();
        });
        const QStringList before = tree(work(folder));
        const QByteArray live = readFile(work(kLive));
        QSignalSpy errors(m_server.get(), &DataServer::writeDataError);
        LogCapture log;
        QVERIFY(push(PackageBuilder(type).add(name, "companion").add("control.txt", "control").bytes()));

        QCOMPARE(readFile(work(control)), QByteArray("control"));
        QCOMPARE(log.count("DataServer: entry \"" + QString::fromUtf8(name) + "\" refused"), refused ? 1 : 0);
        if (refused) {
            QStringList expected = type == 2 ? QStringList() : before;
            expected << "control.txt";
            expected.sort();
            QCOMPARE(tree(work(folder)), expected);
            QCOMPARE(errors.count(), 1);
            QCOMPARE(errors.at(0).at(0).toString(), "Open file failed: " + QString::fromUtf8(name));
        } else {
            QCOMPARE(readFile(work(file)), QByteArray("companion"));
            QCOMPARE(errors.count(), 0);
        }
        QCOMPARE(readFile(work(kLive)), live);
    }

    // What a start finds at a companion name beside the live file that is no plain file
    // (left by an older build, or made by hand): moved aside with one line, never
    // deleted, and the database works: a write is stored, a replacement is accepted.
    void oddThingBesideTheLiveFileAtStart_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder at the journal's name") << "-journal" << "folder";
        QTest::newRow("folder at the write-ahead log's name") << "-wal" << "folder";
        QTest::newRow("folder at the super-journal's name") << "-mj0A1B2C" << "folder";
        QTest::newRow("link to a folder at the journal's name") << "-journal" << "link";
        QTest::newRow("link to nowhere at the write-ahead log's name") << "-wal" << "dangling";
        QTest::newRow("fifo at the journal's name") << "-journal" << "fifo";
    }
    void oddThingBesideTheLiveFileAtStart()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, kind);
        const QString live = work(kLive);
        const QString odd = live + suffix;
        const QString elsewhere = work("Resources/data/elsewhere");
        QDir folder = QFileInfo(live).absoluteDir();
        const auto aside = [&] {
            return folder.entryList({QFileInfo(odd).fileName() + ".aside-*"},
                                    QDir::AllEntries | QDir::System | QDir::Hidden);
        };
        auto tidy = qScopeGuard([&] {
            for (const QString &name : aside()) {
                if (!QFile::remove(folder.filePath(name)))
                    QDir(folder.filePath(name)).removeRecursively();
            }
            QDir(elsewhere).removeRecursively();
            TempDb::exec(live, "UPDATE dp_wall SET name = 'hall' WHERE id = 1; DELETE FROM dp_source WHERE id = 'odd'");
        });
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(odd));
            QVERIFY(writeFile(odd + "/x", "kept"));
        } else if (kind == "link") {
            QVERIFY(QDir().mkdir(elsewhere));
            QVERIFY(QFile::link(elsewhere, odd));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(work("Resources/data/nowhere"), odd));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
        }

        LogCapture log;
        QVERIFY(GlobalData::instance()->checkDbFiles());
        QVERIFY(!QFileInfo(odd).exists() && !QFileInfo(odd).isSymLink());
        QCOMPARE(aside().size(), 1);
        if (kind == "folder")
            QCOMPARE(readFile(folder.filePath(aside().first()) + "/x"), QByteArray("kept"));
        QCOMPARE(log.count("moved aside"), 1);

        // A write through the program's own connection is stored.
        QCOMPARE(openDatabase(), 0);
        const int written = sqlite3_exec(g_SqliteDb, "INSERT INTO dp_source (id, name) VALUES ('odd', 'stored')",
                                         nullptr, nullptr, nullptr);
        closeDatabase();
        QCOMPARE(written, SQLITE_OK);
        QCOMPARE(TempDb::query(live, "SELECT name FROM dp_source WHERE id = 'odd'"), QStringList{"stored"});

        // A checked replacement from a package is accepted.
        QTemporaryDir dir;
        const QString copy = dir.path() + "/Velstro.db";
        QVERIFY(QFile::copy(live, copy));
        QCOMPARE(TempDb::exec(copy, "UPDATE dp_wall SET name = 'replaced' WHERE id = 1"), 0);
        QVERIFY(push(PackageBuilder(4).add("database/Velstro.db", readFile(copy)).bytes()));
        QCOMPARE(TempDb::query(live, "SELECT name FROM dp_wall WHERE id = 1"), QStringList{"replaced"});
        QCOMPARE(log.count("not installed"), 0);
    }

    // A view, trigger or virtual table the client does not make, in either live file,
    // is dropped at start with one line each; the client's own schema stays. Then the
    // ordinary delete of a peer's close deletes the window and nothing else.
    void foreignCodeDroppedAtStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("plant");
        QTest::addColumn<int>("objects");
        QTest::newRow("trigger deleting every source")
            << kLive << "CREATE TRIGGER wipe AFTER DELETE ON dp_wall_window BEGIN DELETE FROM dp_source; END" << 1;
        QTest::newRow("trigger in upper case, quoted name")
            << kLive << "CREATE TRIGGER \"Wi\"\"pe\" AFTER DELETE ON DP_WALL_WINDOW BEGIN DELETE FROM DP_SOURCE; END" << 1;
        QTest::newRow("view, trigger and virtual table")
            << kLive
            << "CREATE VIEW v AS SELECT id FROM dp_source;"
               "CREATE TRIGGER t INSTEAD OF DELETE ON v BEGIN DELETE FROM dp_source; END;"
               "CREATE TRIGGER wipe AFTER DELETE ON dp_wall_window BEGIN DELETE FROM dp_source; END;"
               "CREATE VIRTUAL TABLE r USING rtree(id, x0, x1)"
            << 4;
        QTest::newRow("log database") << QString("Resources/data/database/Velstro_Log.db")
                                      << "CREATE TRIGGER wipe AFTER INSERT ON dp_op_log BEGIN DELETE FROM dp_op_log; END"
                                      << 1;
    }
    void foreignCodeDroppedAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, plant);
        QFETCH(int, objects);
        const QString path = work(file);
        const QString live = work(kLive);
        auto tidy = qScopeGuard([&] {
            // Whatever a failing row left planted goes, so the next row starts clean.
            const QStringList left = TempDb::query(
                path, "SELECT CASE WHEN type = 'table' THEN 'TABLE' ELSE upper(type) END || ' \"' || "
                      "replace(name, '\"', '\"\"') || '\"' FROM sqlite_master "
                      "WHERE type IN ('trigger', 'view') OR sql LIKE 'CREATE VIRTUAL%'");
            for (const QString &object : left)
                TempDb::exec(path, "DROP " + object);
            TempDb::exec(live, "DELETE FROM dp_source WHERE id LIKE 'kept%'; DELETE FROM dp_wall_window");
        });
        const QString schemaOf = "SELECT type, name FROM sqlite_master ORDER BY type, name";
        const QStringList own = TempDb::query(path, schemaOf);
        QCOMPARE(TempDb::exec(live, "INSERT INTO dp_source (id, name) VALUES ('kept1', 'a'), ('kept2', 'b');"
                                    "INSERT INTO dp_wall_window (id, wall_id, source_id) VALUES (2, 1, 'kept1')"),
                 0);
        QCOMPARE(TempDb::exec(path, plant), 0);
        QVERIFY(TempDb::query(path, schemaOf) != own);

        LogCapture log;
        QVERIFY(GlobalData::instance()->checkDbFiles());

        // A peer closes the window: its row goes, the sources stay.
        QCOMPARE(SQLiteDB::WallWindowTable().Delete_Window(2, 1, 0), 0);
        QCOMPARE(TempDb::query(live, "SELECT count(*) FROM dp_wall_window"), QStringList{"0"});
        QCOMPARE(TempDb::query(live, "SELECT id FROM dp_source WHERE id LIKE 'kept%' ORDER BY id"),
                 (QStringList{"kept1", "kept2"}));

        QCOMPARE(log.count("is not the client's own; dropped"), objects);
        QCOMPARE(TempDb::query(path, schemaOf), own);
        QCOMPARE(TempDb::query(path, "PRAGMA quick_check"), QStringList{"ok"});
        // A second start finds nothing more to drop.
        log.clear();
        QVERIFY(GlobalData::instance()->checkDbFiles());
        QCOMPARE(log.count("dropped"), 0);
    }
};

QTEST_GUILESS_MAIN(TestPackageCompanions)
#include "tst_packagecompanions.moc"
