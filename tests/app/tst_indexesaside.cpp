// The start-up's step for a live database file without the client's indexes (left by
// another tool, a restore or an older build): the indexes are made off the GUI thread
// while a window says the database is being prepared, and exist once the step returns.
#include "app/startupprep.h"
#include "db/dbconnection.h"
#include "widgets/loading.h"

#include "dbtestutil.h"
#include "guihold.h"
#include "logcapture.h"
#include "tempdb.h"
#include "testenv.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

class TestIndexesAside : public QObject
{
    Q_OBJECT

private:
    TestEnv m_env;

    static int ownIndexes(const QString &path)
    {
        return TempDb::query(path, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")
            .value(0)
            .toInt();
    }

    // The windows of the preparing state shown now, and their text.
    static QStringList preparingShown()
    {
        QStringList texts;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<MyLoading *>(widget); window && window->isVisible())
                texts << window->tipText();
        }
        return texts;
    }

private slots:
    void initTestCase() { QVERIFY(m_env.isValid()); }

    // A main file of many window rows, all of the client's indexes dropped: the GUI thread
    // answers throughout (judged against its own idle waits in the same run), the window
    // shows while they are made and is gone after, and the file holds every index.
    void indexesAreMadeWhileTheGuiAnswers()
    {
        FreshDb db;
        const int own = ownIndexes(db.mainPath());
        QVERIFY(own > 0);
        const auto dropIndexes = [&](int) {
            const QStringList drops = TempDb::query(db.mainPath(), "SELECT 'DROP INDEX ' || name FROM sqlite_master WHERE "
                                                             "type = 'index' AND sql IS NOT NULL");
            QCOMPARE(db.mainExec(drops.join(';')), 0);
            QCOMPARE(ownIndexes(db.mainPath()), 0);
        };
        QCOMPARE(db.mainExec("BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600000) "
                             "INSERT INTO dp_wall_window (id, wall_id, user_id, left, top, width, height, level, "
                             "source_id, stream_type) SELECT i, i % 997, 0, i, 0, 960, 540, i % 7, "
                             "printf('source-%08d', i * 7919 % 600000), 1 FROM n; COMMIT"),
                 0);
        QStringList shownDuring;
        LogCapture log;
        GuiHoldCheck hold;
        const GuiHoldFigures figures = hold.measure(
            [&](int) {
                QTimer look;
                connect(&look, &QTimer::timeout, this, [&] { shownDuring << preparingShown(); });
                look.start(20);
                makeIndexesAside({{db.mainPath(), SQLiteDB::DbSchema::Main}, {db.logPath(), SQLiteDB::DbSchema::Log}});
            },
            dropIndexes);
        QVERIFY2(!figures.held(), qPrintable(figures.text()));
        QCOMPARE(ownIndexes(db.mainPath()), own);
        QVERIFY(!shownDuring.isEmpty());
        QVERIFY(shownDuring.contains(QStringLiteral("正在准备数据库，请稍候……")));
        QVERIFY(preparingShown().isEmpty());
        QVERIFY(log.contains(QStringLiteral("lacked %1 of the client's %1 indexes").arg(own)));
        QVERIFY(dbMutexFree());
    }

    // A file that lacks none: nothing shows, nothing is logged.
    void aFileWithItsIndexesShowsNothing()
    {
        FreshDb db;
        LogCapture log;
        int shown = 0;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] { shown += preparingShown().size(); });
        look.start(0);
        makeIndexesAside({{db.mainPath(), SQLiteDB::DbSchema::Main}, {db.logPath(), SQLiteDB::DbSchema::Log}});
        QCoreApplication::processEvents();
        QCOMPARE(shown, 0);
        QCOMPARE(log.count("indexes"), 0);
    }

    // The soft limit of open files goes up to the hard one; below what the caps may need,
    // one line says so.
    void openFileLimitRaised()
    {
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 64)
            QSKIP("the hard limit leaves no room to lower the soft one");
        rlimit lowered = limit;
        lowered.rlim_cur = 64;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        LogCapture log;
        raiseDescriptorLimit();
        rlimit now{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &now), 0);
        QCOMPARE(quint64(now.rlim_cur), quint64(limit.rlim_max));
        const bool below = limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 4096;
        QCOMPARE(log.count("open files: the process may hold"), below ? 1 : 0);
    }
};

QTEST_MAIN(TestIndexesAside)
#include "tst_indexesaside.moc"
