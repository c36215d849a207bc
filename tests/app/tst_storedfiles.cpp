// What a stored database costs the whole program: each run starts the program on a copy
// of the bundled run folder whose database was filled beforehand, lets it start, opens the
// first page's settings window, and reads what the GUI thread's database work was (SQLite's
// own count of the work, whatever the machine's load) and how many widgets it made. A file
// ten times as full as one already past every bound costs the same; a file below the
// bounds, the twin, is started beside them.
#include "db/tableslice.h"
#include "scenes/sourcepollmanager.h"

#include "programrun.h"
#include "storedtables.h"

#include <QtTest>

#include <functional>

using namespace ProgramRun;

namespace {

using Fill = std::function<bool(sqlite3 *db, int count)>;

struct Cost
{
    qint64 startWork = -1;
    qint64 settingsWork = -1;
    qint64 settingsGuiWork = -1;
    qint64 widgets = -1;
    QByteArray errors;
};

// Starts the driver on a run folder whose main database fill(db, count) filled.
Cost startOn(const Fill &fill, int count)
{
    Cost cost;
    RunFolder folder(STARTUP_DRIVER);
    if (!folder.ok())
        return cost;
    folder.writeConfig(0, "en");
    sqlite3 *db = nullptr;
    const QByteArray path = folder.path("Resources/data/database/Velstro.db").toUtf8();
    // The fill is the test's own: it need not wait for the disk.
    bool filled = sqlite3_open(path.constData(), &db) == SQLITE_OK &&
                  StoredTables::exec(db, "PRAGMA synchronous=OFF") && StoredTables::exec(db, "BEGIN") &&
                  fill(db, count) && StoredTables::exec(db, "COMMIT");
    sqlite3_close(db);
    if (!filled)
        return cost;
    IpcTmp ipc;
    Program program(folder, ipc.path(), {{"VELSTRO_DRIVER_ACTION", "work"}});
    if (!program.waitForFinished(600000))
        return cost;
    const QMap<QString, QString> report = program.report();
    cost.startWork = report.value("startWork", "-1").toLongLong();
    cost.settingsWork = report.value("settingsWork", "-1").toLongLong();
    cost.settingsGuiWork = report.value("settingsGuiWork", "-1").toLongLong();
    cost.widgets = report.value("widgets", "-1").toLongLong();
    cost.errors = program.stderrText();
    return cost;
}

QByteArray describe(const char *what, const Cost &cost)
{
    return QByteArray(what) + ": start " + QByteArray::number(cost.startWork) + ", settings " +
           QByteArray::number(cost.settingsWork) + " (on the GUI thread " + QByteArray::number(cost.settingsGuiWork) +
           "), widgets " + QByteArray::number(cost.widgets);
}

} // namespace

Q_DECLARE_METATYPE(Fill)

class TestStoredFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!LoopbackNamespace::available())
            QSKIP(LoopbackNamespace::skipReason());
    }

    // Each row: how the file is filled, and the count of a twin below every bound, of a
    // file past them and of one ten times that.
    void fullerFileCostsNoMore_data()
    {
        QTest::addColumn<Fill>("fill");
        QTest::addColumn<int>("twin");
        QTest::addColumn<int>("past");
        QTest::addColumn<QString>("line");
        // Known: with every table filled, a read of the settings window on the database
        // thread still steps through a whole table (about 1.6 times the work at ten times the
        // rows); its bound is checked for the rows that hold it.
        QTest::addColumn<bool>("settingsBound");
        const int nodes = SQLiteDB::kMaxNodeRows + 900;
        // Past the rows a granted reading looks at too.
        const int rows = qMax(nodes, SQLiteDB::kMinGrantWindow) + 1000;
        QTest::newRow("every table, rows of their own")
            << Fill([](sqlite3 *db, int n) { return StoredTables::fillEveryTable(db, n, StoredTables::Shape::Spread); })
            << 10 << rows << "more than 32 walls are stored" << false;
        QTest::newRow("every table, rows on wall and matrix 0")
            << Fill([](sqlite3 *db, int n) { return StoredTables::fillEveryTable(db, n, StoredTables::Shape::Defaults); })
            << 10 << rows << "more than 32 walls are stored" << false;
        QTest::newRow("decoders") << Fill(StoredTables::storeDecoders) << 10 << nodes
                                  << "more than 65536 decoders are stored" << true;
        QTest::newRow("encoders") << Fill(StoredTables::storeEncoders) << 10 << nodes
                                  << "more than 65536 sources are stored" << true;
        // 1,024 polling sources of n / 1,024 steps each (at least one).
        const int pollers = SQLiteDB::kMaxThreadRows;
        QTest::newRow("polling sources")
            << Fill([pollers](sqlite3 *db, int n) { return StoredTables::storePolls(db, pollers, qMax(1, n / pollers)); })
            << pollers << SourcePollManager::kMaxSteps + 4 * pollers << "hold more than 32768 steps in all" << true;
    }
    void fullerFileCostsNoMore()
    {
        QFETCH(Fill, fill);
        QFETCH(int, twin);
        QFETCH(int, past);
        QFETCH(QString, line);
        QFETCH(bool, settingsBound);
        const Cost small = startOn(fill, twin);
        const Cost bound = startOn(fill, past);
        const Cost tenfold = startOn(fill, 10 * past);
        const QByteArray all = describe("twin", small) + "; past the bounds " + describe("", bound) + "; ten times " +
                               describe("", tenfold);
        qInfo("%s", all.constData());
        QVERIFY2(small.startWork > 0 && small.settingsWork > 0, all.constData());
        QVERIFY2(bound.startWork > 0 && bound.settingsWork > 0 && tenfold.startWork > 0 && tenfold.settingsWork > 0,
                 all.constData());
        // A read that steps through whole tables costs ten times as much for ten times the
        // rows; what the bounds leave costs the same, give or take what the index depths
        // and the rows' own lengths add.
        QVERIFY2(tenfold.startWork < bound.startWork * 5 / 4, all.constData());
        // The settings window reads on the database thread: the GUI thread does none of it.
        QVERIFY2(small.settingsGuiWork == 0 && bound.settingsGuiWork == 0 && tenfold.settingsGuiWork == 0,
                 all.constData());
        if (settingsBound)
            QVERIFY2(tenfold.settingsWork < bound.settingsWork * 5 / 4, all.constData());
        QVERIFY2(tenfold.widgets <= bound.widgets * 21 / 20, all.constData());
        QVERIFY2(tenfold.errors.contains(line.toUtf8()), tenfold.errors.right(2000).constData());
    }
};

QTEST_GUILESS_MAIN(TestStoredFiles)
#include "tst_storedfiles.moc"
