// The run folder the build lays out: paths the program reads, generated databases and
// pictures, translations, font links; and the loopback guard every fake relies on.
#include "loopbackguard.h"
#include "tempdb.h"
#include "testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <sqlite3.h>

namespace {

// "table(col1,col2,...)" for every table of a database file, in name order.
QStringList describeTables(const QString &path)
{
    // Names starting with sqlite_ belong to SQLite itself, such as sqlite_sequence, and are left
    // out. A database without other tables gives an empty list.
    QStringList out;
    const QStringList tables = TempDb::query(
        path, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    for (const QString &t : tables) {
        const QStringList cols = TempDb::query(path, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(t));
        out << t + '(' + cols.join(',') + ')';
    }
    return out;
}

} // namespace

class TestRunFolder : public QObject
{
    Q_OBJECT
private slots:
    void paths_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("main db") << "Resources/data/database/Velstro.db";
        QTest::newRow("log db") << "Resources/data/database/Velstro_Log.db";
        QTest::newRow("conf.ini") << "Resources/assets/etc/conf.ini";
        QTest::newRow("version") << "Resources/assets/etc/version.txt";
        QTest::newRow("style sheet") << "Resources/data/assets/qss/silvery.css";
        QTest::newRow("noinput") << "Resources/data/assets/img/yuv/noinput.yuv";
        QTest::newRow("offline") << "Resources/data/assets/img/yuv/offline.yuv";
        QTest::newRow("qm cn") << "Resources/assets/lang/language_cn.qm";
        QTest::newRow("qm zh_tw") << "Resources/assets/lang/language_zh_tw.qm";
        QTest::newRow("qm en") << "Resources/assets/lang/language_en.qm";
        QTest::newRow("qm ru") << "Resources/assets/lang/language_ru.qm";
        QTest::newRow("arial") << "Resources/assets/font/arial.ttf";
        QTest::newRow("msyh") << "Resources/assets/font/msyh.ttf";
        QTest::newRow("simkai") << "Resources/assets/font/simkai.ttf";
        QTest::newRow("stfansong") << "Resources/assets/font/stfansong.ttf";
        QTest::newRow("stxingka") << "Resources/assets/font/stxingka.ttf";
        QTest::newRow("executable") << "tarvoxen";
    }
    void paths()
    {
        QFETCH(QString, relative);
        const QFileInfo fi(TestEnv::runDir() + '/' + relative);
        // exists() follows symbolic links, so a link whose target is gone already fails here. The
        // size test below then refuses an empty target.
        QVERIFY2(fi.exists(), qPrintable(fi.filePath()));
        // Font links must lead to a real file.
        QVERIFY(QFileInfo(fi.canonicalFilePath()).size() > 0);
    }

    void generatedDatabasesMatchSchema_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("schema");
        QTest::newRow("main") << "Velstro.db" << TempDb::mainSchemaPath();
        QTest::newRow("log") << "Velstro_Log.db" << TempDb::logSchemaPath();
    }
    // Builds a new database from the schema file and compares its description with that of the one
    // in the run folder, so a table or column added to only one side shows up.
    void generatedDatabasesMatchSchema()
    {
        QFETCH(QString, file);
        QFETCH(QString, schema);
        QTemporaryDir dir;
        const QString fresh = dir.path() + "/fresh.db";
        QVERIFY(TempDb::createFromSchema(fresh, schema));
        const QStringList expected = describeTables(fresh);
        // Without this, two databases with no tables would compare equal and the test would pass
        // on nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(describeTables(TestEnv::runDir() + "/Resources/data/database/" + file), expected);
    }

    void generatedDatabasesAreCleanSqlite()
    {
        for (const char *name : {"Velstro.db", "Velstro_Log.db"}) {
            const QString path = TestEnv::runDir() + "/Resources/data/database/" + name;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The header is 15 characters and a zero byte. The explicit length of 16 keeps that
            // zero, which a plain string conversion would drop.
            QCOMPARE(f.read(16), QByteArray("SQLite format 3\0", 16));
            // quick_check answers with the single row "ok" when it finds no damage, and with other
            // rows otherwise.
            QCOMPARE(TempDb::query(path, "PRAGMA quick_check"), QStringList{"ok"});
            // Write-ahead logging is recorded in the database file itself, so a file left in that
            // mode would answer "wal" here instead of "delete".
            QCOMPARE(TempDb::query(path, "PRAGMA journal_mode"), QStringList{"delete"});
        }
        // The operation log lives only in the log database.
        const QString main = TestEnv::runDir() + "/Resources/data/database/Velstro.db";
        // The query does not filter by type, so a view or an index of that name would fail the
        // test as well.
        QVERIFY(TempDb::query(main, "SELECT name FROM sqlite_master WHERE name='dp_op_log'").isEmpty());
    }

    void placeholderPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("noinput") << "noinput.yuv";
        QTest::newRow("offline") << "offline.yuv";
    }
    void placeholderPictures()
    {
        QFETCH(QString, name);
        QFile f(TestEnv::runDir() + "/Resources/data/assets/img/yuv/" + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray yuv = f.readAll();
        // 256 x 144 brightness bytes are 36864, and the colour data adds half as much again,
        // 18432, which makes 55296. The size is checked before luma() indexes into the data.
        QCOMPARE(yuv.size(), 55296);
        // Brightness is stored row by row, 256 bytes each, so luma(24, 72) reads byte 18456. The
        // cast matters where char is signed: a value above 127 would be negative and never exceed
        // 200.
        const auto luma = [&](int x, int y) { return quint8(yuv.at(y * 256 + x)); };
        // Black surround, white frame, and a caption brighter than its panel.
        QCOMPARE(luma(0, 0), quint8(16));
        QCOMPARE(luma(255, 143), quint8(16));
        // Row 72 is halfway down the 144 rows, where x = 24 falls on the left side of the frame.
        QVERIFY(luma(24, 72) > 200);
        int bright = 0;
        // Counts bright pixels along the same middle row for x from 40 to 215, which starts to the
        // right of the frame pixel tested above, so the frame's left side does not count as
        // caption.
        for (int x = 40; x < 216; ++x)
            bright += luma(x, 72) > 200 ? 1 : 0;
        QVERIFY2(bright > 10, "caption text missing");
    }

    // Both files pass the same checks in placeholderPictures(), so one picture stored under both
    // names is caught only here.
    void picturesDiffer()
    {
        QFile a(TestEnv::runDir() + "/Resources/data/assets/img/yuv/noinput.yuv");
        QFile b(TestEnv::runDir() + "/Resources/data/assets/img/yuv/offline.yuv");
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() != b.readAll());
    }

    void confIniCarriesSecuritySettings()
    {
        QSettings s(TestEnv::runDir() + "/Resources/assets/etc/conf.ini", QSettings::IniFormat);
        QCOMPARE(s.value("security/password_key").toString(), QString("5c00887f50ec970538343b56096186d6"));
        // value() also turns into an empty string when the key is missing, so contains() has to
        // show that the key is written in the file.
        QVERIFY(s.contains("security/admin_initial_password"));
        QVERIFY(s.value("security/admin_initial_password").toString().isEmpty());
    }

    void styleSheetIsAscii()
    {
        QFile f(TestEnv::runDir() + "/Resources/data/assets/qss/silvery.css");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray css = f.readAll();
        // The loop below would accept an empty file without testing a byte.
        QVERIFY(css.size() > 100);
        // Without the cast a signed char of 0x80 or more would be negative and pass the
        // comparison.
        for (char c : css)
            QVERIFY(quint8(c) < 0x80 && c != 0);
    }

    void testEnvIsPrivate()
    {
        // Taken before the TestEnv exists, to compare with once it is gone. The inner block ends
        // its lifetime, so the two checks after it test what its destructor puts back.
        const QByteArray home = qgetenv("HOME");
        const QString cwd = QDir::currentPath();
        {
            TestEnv env;
            QVERIFY(env.isValid());
            QCOMPARE(QDir::currentPath(), env.workDir());
            QCOMPARE(QString::fromLocal8Bit(qgetenv("HOME")), env.homeDir());
            // The relative path is resolved against the current folder, so this also shows that
            // the work folder has its own view of Resources.
            QVERIFY(QFile::exists("./Resources/data/database/Velstro.db"));
            QVERIFY(QFileInfo("./Resources/assets/font/arial.ttf").isSymLink());
        }
        QCOMPARE(qgetenv("HOME"), home);
        QCOMPARE(QDir::currentPath(), cwd);
    }

    // Runs the same INSERT twice, first refused and then accepted. The second result shows that
    // the refusal came from makeTableFail() and not from a constraint of the table itself.
    void failTrigger()
    {
        TempDb db;
        QVERIFY(db.isValid());
        QVERIFY(TempDb::makeTableFail(db.mainPath(), "dp_sys_config"));
        // KEY is an SQL keyword, hence the quotes around that column name.
        QCOMPARE(TempDb::exec(db.mainPath(), "INSERT INTO dp_sys_config(name,\"key\",value) VALUES('a','b','c')"),
                 SQLITE_CONSTRAINT);
        QVERIFY(TempDb::makeTableWork(db.mainPath(), "dp_sys_config"));
        QCOMPARE(TempDb::exec(db.mainPath(), "INSERT INTO dp_sys_config(name,\"key\",value) VALUES('a','b','c')"),
                 SQLITE_OK);
    }

    void loopbackGuard_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("10.0.0.1") << "10.0.0.1" << false;
        QTest::newRow("192.168.1.1") << "192.168.1.1" << false;
        QTest::newRow("broadcast") << "255.255.255.255" << false;
        QTest::newRow("multicast") << "239.1.0.0" << false;
        QTest::newRow("any") << "0.0.0.0" << false;
        // Text that does not parse as an address must be refused, not let through.
        QTest::newRow("garbage") << "not-an-address" << false;
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("127.0.0.2") << "127.0.0.2" << true;
        QTest::newRow("127.255.0.9") << "127.255.0.9" << true;
        QTest::newRow("::1") << "::1" << true;
    }
    void loopbackGuard()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(LoopbackGuard::isLoopback(address), allowed);
    }
};

QTEST_GUILESS_MAIN(TestRunFolder)
#include "tst_runfolder.moc"
