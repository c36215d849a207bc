// A rebuild brings the run folder up to date and keeps what the program and the operator
// wrote there. The project is copied into a scratch folder, configured and its run folder
// built there, so the test may change sources without touching this tree or its build.
#include "tempdb.h"
#include "testenv.h"
#include "testfiles.h"

#include <QDateTime>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char kPages[] = "Resources/data/Project/config/en/";
const char kDatabases[] = "Resources/data/database/";

} // namespace

class TestRunFolderRebuild : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_output; // what the last command printed

    QString source(const QString &relative) const { return m_dir.path() + "/src/" + relative; }
    QString run(const QString &relative) const { return m_dir.path() + "/build/run/" + relative; }

    bool cmake(const QStringList &args, int timeoutMs)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Paths below the scratch folder hash alike from one run to the next.
        env.insert("CCACHE_BASEDIR", m_dir.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(m_dir.path());
        process.start(VELSTRO_CMAKE, args);
        const bool finished = process.waitForFinished(timeoutMs);
        if (!finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        m_output = QString::fromLocal8Bit(process.readAll());
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    bool rebuild() { return cmake({"--build", "build", "--target", "run_folder", "-j", "2"}, 400000); }

    // Gives every file of the copied Resources tree a new modification time.
    bool touchResources()
    {
        const QDateTime later = QDateTime::currentDateTime().addSecs(2);
        QDirIterator it(source("Resources"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(later, QFileDevice::FileModificationTime))
                return false;
        }
        return true;
    }
    bool appendToSchema(const QByteArray &sql)
    {
        QFile schema(source("src/db/schema_main.sql"));
        return schema.open(QIODevice::Append) && schema.write(sql) == sql.size();
    }
    QStringList tables(const QString &db) const
    {
        return TempDb::query(db, "SELECT name FROM sqlite_master WHERE name LIKE 'dp_probe%' ORDER BY name");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *entry : {"cmake", "tools", "src", "Resources", "scripts", "translations"})
            QVERIFY2(TestEnv::copyTree(TestEnv::sourceDir() + '/' + entry, source(entry)), entry);
        QVERIFY(QFile::copy(TestEnv::sourceDir() + "/CMakeLists.txt", source("CMakeLists.txt")));
        // No build type: the configuration a new user gets.
        QVERIFY2(cmake({"-S", "src", "-B", "build", "-DVELSTRO_TESTS=OFF"}, 300000), qPrintable(m_output));
        QVERIFY2(rebuild(), qPrintable(m_output));
        QVERIFY(QFile::exists(run(QString(kDatabases) + "Velstro.db")));
    }

    // Nothing in the run folder was changed since the build put it there: it all follows
    // the sources, and what went missing comes back.
    void untouchedFilesFollowTheSources()
    {
        QVERIFY(writeFile(source(QString(kPages) + "tools.json"), "{\"Control\":[]}\n"));
        QVERIFY(appendToSchema("CREATE TABLE dp_probe_a (x INTEGER);\n"));
        QVERIFY(QFile::remove(run(QString(kDatabases) + "Velstro_Log.db")));
        QVERIFY2(rebuild(), qPrintable(m_output));
        QCOMPARE(readFile(run(QString(kPages) + "tools.json")), QByteArray("{\"Control\":[]}\n"));
        QCOMPARE(tables(run(QString(kDatabases) + "Velstro.db")), QStringList{"dp_probe_a"});
        QCOMPARE(TempDb::query(run(QString(kDatabases) + "Velstro_Log.db"), "PRAGMA quick_check"),
                 QStringList{"ok"});
        QVERIFY2(!m_output.contains("Run folder: kept"), qPrintable(m_output));
    }

    void operatorDataSurvivesARebuild()
    {
        const QString db = run(QString(kDatabases) + "Velstro.db");
        QCOMPARE(TempDb::exec(db, "INSERT INTO dp_wall (id, name, rows, cols) VALUES (7, 'north', 2, 3)"), 0);
        QVERIFY(writeFile(run("config.ini"), "[log]\non=0\n"));
        QVERIFY(writeFile(run("tarvoxen_log/Templog.log"), "a line\n"));
        QVERIFY(writeFile(run(QString(kPages) + "main.json"), "{\"Control\":[{\"type\":\"Page\"}]}\n"));
        // The sources move on as well: a newer page file and a newer schema.
        QVERIFY(writeFile(source(QString(kPages) + "main.json"), "{}\n"));
        QVERIFY(appendToSchema("CREATE TABLE dp_probe_b (x INTEGER);\n"));
        QVERIFY(touchResources());

        QVERIFY2(rebuild(), qPrintable(m_output));
        QCOMPARE(TempDb::query(db, "SELECT id || '|' || name || '|' || rows || '|' || cols FROM dp_wall"),
                 QStringList{"7|north|2|3"});
        QCOMPARE(tables(db), QStringList{"dp_probe_a"});
        QCOMPARE(readFile(run("config.ini")), QByteArray("[log]\non=0\n"));
        QCOMPARE(readFile(run("tarvoxen_log/Templog.log")), QByteArray("a line\n"));
        QCOMPARE(readFile(run(QString(kPages) + "main.json")), QByteArray("{\"Control\":[{\"type\":\"Page\"}]}\n"));
        // Each kept file is named once, for the build's new version.
        QCOMPARE(m_output.count("Run folder: kept"), 2);
        QVERIFY2(m_output.contains("Resources/data/database/Velstro.db, which was changed there"), qPrintable(m_output));
        QVERIFY2(m_output.contains("Resources/data/Project/config/en/main.json, which was changed there"),
                 qPrintable(m_output));

        QVERIFY(touchResources());
        QVERIFY2(rebuild(), qPrintable(m_output));
        QCOMPARE(TempDb::query(db, "SELECT id || '|' || name FROM dp_wall"), QStringList{"7|north"});
        QVERIFY2(!m_output.contains("Run folder: kept"), qPrintable(m_output));

        // Once removed, the build's current version comes.
        QVERIFY(QFile::remove(db));
        QVERIFY2(rebuild(), qPrintable(m_output));
        QCOMPARE(tables(db), QStringList({"dp_probe_a", "dp_probe_b"}));
        QVERIFY(TempDb::query(db, "SELECT id FROM dp_wall").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRunFolderRebuild)
#include "tst_runfolderrebuild.moc"
