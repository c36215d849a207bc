// Project packages that carry a file SQLite keeps beside a database (a rollback journal,
// a write-ahead log and its index, a super-journal): never written, whatever the
// spelling, folder or package type, so no package changes a live database past the
// checked replacement; ordinary files of the same packages are written as before.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/dbconnection.h"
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
        auto tidy = qScopeGuard([&] {
            QFile::remove(work(control));
            QFile::remove(work(file));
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
};

QTEST_GUILESS_MAIN(TestPackageCompanions)
#include "tst_packagecompanions.moc"
